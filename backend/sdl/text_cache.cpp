#include "backend/sdl/text_cache.hpp"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "backend/sdl/picture.hpp"

namespace bankshot::sdl {

namespace {

constexpr long long kKeepFrames = 120;  // a text unseen for this long is dropped

bool readable(const std::string& path) { return !path.empty() && std::ifstream(path).good(); }

// Fontconfig is asked only when no known file is there: its configuration
// and caches take megabytes, and it is loaded for the question alone.
FontFiles ask_fontconfig() {
    FontFiles files;
    void* lib = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return files;
    auto fn = [lib](auto& f, const char* name) {
        f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(lib, name));
        return f != nullptr;
    };
    decltype(&FcInit) init = nullptr;
    decltype(&FcFini) fini = nullptr;
    decltype(&FcNameParse) parse = nullptr;
    decltype(&FcConfigSubstitute) substitute = nullptr;
    decltype(&FcDefaultSubstitute) defaults = nullptr;
    decltype(&FcFontMatch) match = nullptr;
    decltype(&FcPatternGetString) get_string = nullptr;
    decltype(&FcPatternDestroy) destroy = nullptr;
    if (fn(init, "FcInit") && fn(fini, "FcFini") && fn(parse, "FcNameParse") && fn(substitute, "FcConfigSubstitute") &&
        fn(defaults, "FcDefaultSubstitute") && fn(match, "FcFontMatch") && fn(get_string, "FcPatternGetString") &&
        fn(destroy, "FcPatternDestroy") && init()) {
        // DejaVu Sans where it is installed, else the system's sans-serif.
        auto file = [&](const char* pattern) {
            std::string path;
            FcPattern* want = parse(reinterpret_cast<const FcChar8*>(pattern));
            if (!want) return path;
            substitute(nullptr, want, FcMatchPattern);
            defaults(want);
            FcResult result = FcResultNoMatch;
            if (FcPattern* found = match(nullptr, want, &result)) {
                FcChar8* p = nullptr;
                if (get_string(found, FC_FILE, 0, &p) == FcResultMatch && p) path = reinterpret_cast<const char*>(p);
                destroy(found);
            }
            destroy(want);
            return path;
        };
        files.regular = file("DejaVu Sans:style=Book");
        files.bold = file("DejaVu Sans:style=Bold");
        // Nothing of fontconfig stays behind once the paths are known.
        fini();
    }
    dlclose(lib);
    return files;
}

// The next code point of UTF-8 `s` from `i`, moving `i` past it; a broken
// sequence reads as U+FFFD.
char32_t next_code_point(const std::string& s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i++);
    if (b < 0x80) return b;
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0 || b >= 0xF8) return U'\uFFFD';
    char32_t cp = b & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return U'\uFFFD';
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

// FreeType's 26.6 fixed point to whole pixels, upwards.
int ceil_pixels(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }  // arithmetic shift floors negatives too

// FreeType maps a font file it opens by name, and then the whole file
// counts as resident; read through a stream it keeps only the tables and
// glyphs it asks for.
unsigned long read_font(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    std::FILE* file = static_cast<std::FILE*>(stream->descriptor.pointer);
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return count == 0 ? 1 : 0;  // nonzero: failed seek
    return count == 0 ? 0 : std::fread(buffer, 1, count, file);
}

void close_font(FT_Stream stream) {
    std::fclose(static_cast<std::FILE*>(stream->descriptor.pointer));
    delete stream;
}

struct Glyph {
    int x = 0, y = 0, w = 0, h = 0;  // in the line's box, y from the top
    std::vector<unsigned char> coverage;
};

}  // namespace

const std::vector<FontFiles>& known_font_files() {
    static const std::vector<FontFiles> files = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
        {"/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf", "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans-Bold.ttf"},
        {"/usr/share/fonts/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"},
        {"/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"},
    };
    return files;
}

FontFiles find_font_files(const std::vector<FontFiles>& candidates) {
    for (const FontFiles& f : candidates) {
        if (readable(f.regular) && readable(f.bold)) return f;
    }
    return ask_fontconfig();
}

void TextCache::open(const FontFiles& files) {
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        std::fprintf(stderr, "warning: no text: FreeType could not start\n");
        return;
    }
    open_font(fonts_[0], files.regular);
    open_font(fonts_[1], files.bold);
}

void TextCache::open_font(Font& f, const std::string& path) {
    if (path.empty()) {
        std::fprintf(stderr, "warning: no text: no font found\n");
        return;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    long size = -1;
    if (file && std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size <= 0) {
        if (file) std::fclose(file);
        std::fprintf(stderr, "warning: no text: cannot read the font %s\n", path.c_str());
        return;
    }
    auto* stream = new FT_StreamRec{};
    stream->size = static_cast<unsigned long>(size);
    stream->descriptor.pointer = file;
    stream->read = read_font;
    stream->close = close_font;  // FreeType calls it, failed open included
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    if (FT_Open_Face(library_, &args, 0, &f.face) != 0) {
        f.face = nullptr;
        std::fprintf(stderr, "warning: no text: cannot open the font %s\n", path.c_str());
        return;
    }
    constexpr int kProbe = 64;
    set_size(f, kProbe);
    f.ppem_per_pixel = f.height > 0 ? static_cast<float>(kProbe) / static_cast<float>(f.height) : 1.0f;
}

void TextCache::set_size(Font& f, int ppem) {
    if (f.ppem == ppem) return;
    FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(ppem));
    f.ppem = ppem;
    const FT_Fixed scale = f.face->size->metrics.y_scale;
    f.ascent = ceil_pixels(FT_MulFix(f.face->ascender, scale));
    f.height = std::max(1, ceil_pixels(FT_MulFix(f.face->ascender - f.face->descender, scale)));
    f.line_skip = std::max(1, ceil_pixels(FT_MulFix(f.face->height, scale)));
}

void TextCache::close() {
    drop();
    for (Font& f : fonts_) {
        if (f.face) FT_Done_Face(f.face);
        f = Font{};
    }
    if (library_) FT_Done_FreeType(library_);
    library_ = nullptr;
}

void TextCache::drop() {
    for (auto& [key, entry] : texts_) SDL_DestroyTexture(entry.texture);
    texts_.clear();
    bytes_ = 0;
}

void TextCache::erase(std::unordered_map<std::string, Entry>::iterator it) {
    SDL_DestroyTexture(it->second.texture);
    bytes_ -= std::size_t(it->second.w) * std::size_t(it->second.h) * 4;
    texts_.erase(it);
}

void TextCache::prune(long long now) {
    if (now % kKeepFrames != 0) return;
    for (auto it = texts_.begin(); it != texts_.end();) {
        auto next = std::next(it);
        if (now - it->second.used > kKeepFrames) erase(it);
        it = next;
    }
}

void TextCache::keep_within_budget(long long now) {
    if (bytes_ <= kBudgetBytes) return;
    std::vector<std::unordered_map<std::string, Entry>::iterator> old;
    for (auto it = texts_.begin(); it != texts_.end(); ++it) {
        if (it->second.used < now) old.push_back(it);
    }
    std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a->second.used < b->second.used; });
    for (auto it : old) {
        if (bytes_ <= kBudgetBytes) break;
        erase(it);
    }
}

// Hinted glyphs at whole-pixel pen positions with the font's kerning, in
// the text's colour with coverage as alpha; every line as wide as its ink
// and advance, centred in the widest.
SDL_Surface* TextCache::render(Font& f, const std::string& text, const SDL_Color& c) {
    struct Line {
        std::vector<Glyph> glyphs;
        int left = 0, right = 0;
    };
    std::vector<Line> lines(1);
    const bool kerning = FT_HAS_KERNING(f.face);
    FT_UInt previous = 0;
    FT_Pos pen = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        if (cp == U'\n') {
            lines.emplace_back();
            previous = 0;
            pen = 0;
            continue;
        }
        const FT_UInt index = FT_Get_Char_Index(f.face, cp);
        if (kerning && previous && index) {
            FT_Vector delta{};
            if (FT_Get_Kerning(f.face, previous, index, FT_KERNING_DEFAULT, &delta) == 0) pen += delta.x;
        }
        previous = index;
        if (FT_Load_Glyph(f.face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) continue;
        FT_GlyphSlot slot = f.face->glyph;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
        Line& line = lines.back();
        const FT_Bitmap& bm = slot->bitmap;
        Glyph g;
        g.x = static_cast<int>((pen + 32) >> 6) + slot->bitmap_left;
        g.y = f.ascent - slot->bitmap_top;
        g.w = static_cast<int>(bm.width);
        g.h = static_cast<int>(bm.rows);
        pen += slot->advance.x;
        line.right = std::max(line.right, static_cast<int>((pen + 32) >> 6));
        if (g.w > 0 && g.h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            g.coverage.resize(std::size_t(g.w) * std::size_t(g.h));
            for (int y = 0; y < g.h; ++y) {
                std::copy_n(bm.buffer + std::ptrdiff_t(y) * bm.pitch, g.w, g.coverage.begin() + std::ptrdiff_t(y) * g.w);
            }
            line.left = std::min(line.left, g.x);
            line.right = std::max(line.right, g.x + g.w);
            line.glyphs.push_back(std::move(g));
        }
    }
    int width = 0;
    for (const Line& l : lines) width = std::max(width, l.right - l.left);
    const int height = (static_cast<int>(lines.size()) - 1) * f.line_skip + f.height;
    if (width <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    // Transparent pixels carry the colour too, so a scaled copy fades to it
    // rather than to black.
    const Uint32 rgb = (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | Uint32(c.b);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + std::ptrdiff_t(y) * s->pitch);
        std::fill_n(row, width, rgb);
    }
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Line& l = lines[n];
        const int dx = (width - (l.right - l.left)) / 2 - l.left;
        const int dy = static_cast<int>(n) * f.line_skip;
        for (const Glyph& g : l.glyphs) {
            for (int y = 0; y < g.h; ++y) {
                const int py = dy + g.y + y;
                if (py < 0 || py >= height) continue;
                auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + std::ptrdiff_t(py) * s->pitch);
                for (int x = 0; x < g.w; ++x) {
                    const int px = dx + g.x + x;
                    const Uint32 a = g.coverage[std::size_t(y) * std::size_t(g.w) + std::size_t(x)];
                    if (px < 0 || px >= width || a == 0) continue;
                    // Where two glyphs overlap the darker ink wins, as on paper.
                    row[px] = std::max(row[px] >> 24, a) << 24 | rgb;
                }
            }
        }
    }
    return s;
}

TextCache::Entry* TextCache::get(SDL_Renderer* renderer, const std::string& text, int pixels, bool bold,
                                 const Color& colour, long long now) {
    Font& font = fonts_[bold ? 1 : 0];
    if (!font.face) return nullptr;
    const SDL_Color c{to_byte(colour.r), to_byte(colour.g), to_byte(colour.b), 255};
    std::string key = text;
    key.push_back('\0');
    key += std::to_string(pixels);
    key.push_back(bold ? 'b' : 'r');
    key.append(reinterpret_cast<const char*>(&c), 3);
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.used = now;
        return &it->second;
    }
    set_size(font, std::max(1, static_cast<int>(std::lround(static_cast<float>(pixels) * font.ppem_per_pixel))));
    SDL_Surface* rendered = render(font, text, c);
    if (!rendered) return nullptr;
    Entry entry;
    entry.texture = SDL_CreateTextureFromSurface(renderer, rendered);
    entry.w = rendered->w;
    entry.h = rendered->h;
    entry.used = now;
    SDL_FreeSurface(rendered);
    if (!entry.texture) return nullptr;
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    bytes_ += std::size_t(entry.w) * std::size_t(entry.h) * 4;
    Entry* kept = &texts_.emplace(std::move(key), entry).first->second;
    keep_within_budget(now);  // leaves this frame's entries, and so `kept`, alone
    return kept;
}

}  // namespace bankshot::sdl
