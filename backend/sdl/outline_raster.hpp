// Anti-aliased coverage of glyph outlines: the exact area of each pixel
// inside the outline (nonzero rule), curves flattened to lines first.
#pragma once

#include <cstdint>
#include <vector>

#include "backend/sdl/glyph_font.hpp"

namespace bankshot::sdl {

// Coverage 0-255 of `w` x `h` pixels, rows from the top; its top-left
// pixel is `left` pixels right of and `top` pixels below the pen on the
// baseline (so `top` is negative for ink above the baseline).
struct GlyphCoverage {
    int left = 0, top = 0, w = 0, h = 0;
    std::vector<std::uint8_t> alpha;
};

// Signed areas of line segments, accumulated per pixel and summed along
// each row at the end: a segment adds its height to the pixels it crosses,
// split by how much of each lies to its right.
class OutlineRaster {
public:
    // An empty area of `w` x `h` pixels, coordinates in pixels, y down.
    void begin(int w, int h);
    void line(float x0, float y0, float x1, float y1);
    // A quadratic curve from (x0, y0) through control (cx, cy) to (x1, y1).
    void quad(float x0, float y0, float cx, float cy, float x1, float y1);
    // The coverage of what was drawn since begin().
    void finish(std::vector<std::uint8_t>& alpha);

private:
    void cell_row(int row, float xa, float xb, float d);
    int w_ = 0, h_ = 0, stride_ = 0;
    std::vector<float> acc_;
};

// `g` at `scale` pixels per font unit, its origin `dx` pixels (0 <= dx < 1)
// right of a pixel's left edge. A glyph with no outline (a space) gives an
// empty coverage.
void rasterise_glyph(const GlyphFace& face, const GlyphOutline& g, float scale, float dx, OutlineRaster& raster,
                     GlyphCoverage& out);

}  // namespace bankshot::sdl
