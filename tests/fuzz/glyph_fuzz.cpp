// A glyph file, as the fuzzer writes it, through the reader; every glyph of
// a file it accepts is then rasterised and kerned against the next. A crash
// or an out-of-bounds read here is a damaged file that the checks let through
// and the window's texts cannot draw.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backend/sdl/glyph_font.hpp"
#include "backend/sdl/outline_raster.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace bankshot::sdl;
    GlyphFile file;
    std::string error;
    if (!file.parse(data, size, error)) return 0;
    OutlineRaster raster;
    GlyphCoverage ink;
    for (int f = 0; f < glyph_format::kFaces; ++f) {
        const GlyphFace& face = *file.face(f);
        // A large label's size, at a pen position between pixels.
        const float scale = 90.0f / static_cast<float>(face.units_per_em);
        for (std::size_t g = 0; g < face.glyphs.size(); ++g) {
            rasterise_glyph(face, face.glyphs[g], scale, 0.3f, raster, ink);
            if (g + 1 < face.glyphs.size()) (void)face.kern(face.glyphs[g], face.glyphs[g + 1]);
            if (face.find(face.glyphs[g].code_point) != &face.glyphs[g]) __builtin_trap();
        }
    }
    return 0;
}
