/*
 * Turns strings into SDL textures and keeps them for reuse, keyed by text, size, weight and
 * colour. A request that misses the map sets the font's pixel metrics, decodes the UTF-8, places
 * and rasterises glyph after glyph into a surface, and uploads that as a texture. Until a glyph
 * file has been loaded the fonts have no face and requests yield null. The caller's frame numbers
 * decide which textures are old enough to discard, and a running byte count has to follow every
 * insertion and removal.
 */
#include "backend/sdl/text_cache.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "backend/sdl/outline_raster.hpp"
#include "backend/sdl/picture.hpp"

namespace bankshot::sdl {

namespace {

constexpr long long kKeepFrames = 120;  // a text unseen for this long is dropped

// The next code point of UTF-8 `s` from `i`, moving `i` past it; a broken
// sequence reads as U+FFFD.
char32_t next_code_point(const std::string& s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i++);
    if (b < 0x80) return b;
    // Counts the bytes that should follow the lead byte; -1 marks a stray continuation byte (0x80
    // to 0xBF). The lead byte is already consumed, so even broken input moves the caller's loop
    // on.
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0 || b >= 0xF8) return U'\uFFFD';
    // Keeps the payload bits of the lead byte. For C3 A9, `more` is 1 and the mask 0x1F: 0xC3
    // gives 3, then 3 << 6 | 0x29 is 0xE9.
    char32_t cp = b & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        // The offending byte is not consumed: it is read afresh as the next code point, so a
        // newline after a cut-off sequence still breaks the line.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return U'\uFFFD';
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

// A hollow box as wide as a digit and as high as a capital, in the units
// of `face`: what a code point with no glyph looks like when the file has
// no replacement glyph either.
void make_box(const GlyphFace& face, GlyphFace& box) {
    const auto u = [&](double em) { return static_cast<std::int16_t>(std::lround(em * face.units_per_em)); };
    box = GlyphFace{};
    box.units_per_em = face.units_per_em;
    const std::int16_t x0 = u(0.1), x1 = u(0.55), y0 = 0, y1 = u(0.73), t = u(0.06);
    // Outer box one way round, the hole the other.
    box.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0},
                  {std::int16_t(x0 + t), std::int16_t(y0 + t)}, {std::int16_t(x0 + t), std::int16_t(y1 - t)},
                  {std::int16_t(x1 - t), std::int16_t(y1 - t)}, {std::int16_t(x1 - t), std::int16_t(y0 + t)},
                  {std::int16_t(x0 + t), std::int16_t(y0 + t)}};
    // Five points each, because both rectangles repeat their first point to close.
    box.contour_first = {0, 5};
    box.contour_points = {5, 5};
    box.glyphs = {GlyphOutline{U'\uFFFD', u(0.65), 0, 2}};
}

struct Glyph {
    int x = 0, y = 0, w = 0, h = 0;  // in the line's box, y from the top
    std::vector<unsigned char> coverage;
};

}  // namespace

void TextCache::open(const std::string& glyph_file) {
    std::string error;
    if (glyph_file.empty()) {
        std::fprintf(stderr, "warning: no text: no glyph file was given\n");
        return;
    }
    if (!file_.load(glyph_file, error)) {
        std::fprintf(stderr, "warning: no text: %s\n", error.c_str());
        return;
    }
    for (int f = 0; f < glyph_format::kFaces; ++f) open_font(fonts_[f], file_.face(f), boxes_[f]);
}

void TextCache::open_font(Font& f, const GlyphFace* face, GlyphFace& box) {
    f.face = face;
    f.replacement_face = face;
    // The file's own U+FFFD is preferred; otherwise the font points into `box`, which must
    // therefore stay in place as long as the font is used.
    f.replacement = face->find(U'\uFFFD');
    if (!f.replacement) {
        make_box(*face, box);
        f.replacement_face = &box;
        f.replacement = &box.glyphs.front();
    }
    constexpr int kProbe = 64;
    // Measures the line height at a trial size to learn the ratio `get` needs. If 64 ppem gives a
    // height of 75, the ratio is 0.853, and a request for 30 pixels becomes 26 ppem.
    set_size(f, kProbe);
    f.ppem_per_pixel = static_cast<float>(kProbe) / static_cast<float>(f.height);
}

void TextCache::set_size(Font& f, int ppem) {
    if (f.ppem == ppem) return;
    f.ppem = ppem;
    f.scale = static_cast<float>(ppem) / static_cast<float>(f.face->units_per_em);
    const auto ceil_pixels = [&](int units) { return static_cast<int>(std::ceil(static_cast<float>(units) * f.scale)); };
    f.ascent = ceil_pixels(f.face->ascender);
    // The descender is subtracted, so a negative one adds the depth below the baseline. At least
    // 1, since `open_font` divides by this height.
    f.height = std::max(1, ceil_pixels(f.face->ascender - f.face->descender));
    f.line_skip = std::max(1, ceil_pixels(f.face->height));
}

std::pair<const GlyphFace*, const GlyphOutline*> TextCache::glyph(const Font& f, char32_t cp) {
    if (const GlyphOutline* g = f.face->find(cp)) return {f.face, g};
    // The list is shared by both fonts and outlives `close`, so a code point is reported once per
    // cache, not once per weight.
    if (std::find(missing_.begin(), missing_.end(), cp) == missing_.end()) {
        std::fprintf(stderr, "warning: no glyph for U+%04X; a replacement is drawn\n", static_cast<unsigned>(cp));
        missing_.push_back(cp);
    }
    return {f.replacement_face, f.replacement};
}

void TextCache::close() {
    drop();
    // Also puts `ppem` back to 0; otherwise `set_size` could return early for a newly opened face
    // and leave the old face's metrics.
    for (Font& f : fonts_) f = Font{};
    file_ = GlyphFile{};
}

void TextCache::drop() {
    for (auto& [key, entry] : texts_) SDL_DestroyTexture(entry.texture);
    texts_.clear();
    bytes_ = 0;
}

void TextCache::erase(std::unordered_map<std::string, Entry>::iterator it) {
    SDL_DestroyTexture(it->second.texture);
    // Must mirror the sum added in `get`: the count is unsigned and would wrap below zero.
    bytes_ -= std::size_t(it->second.w) * std::size_t(it->second.h) * 4;
    texts_.erase(it);
}

void TextCache::prune(long long now) {
    // Sweeps on multiples of 120 alone, so a text last used in frame 1 survives frame 120 (119
    // frames old) and goes at 240.
    if (now % kKeepFrames != 0) return;
    for (auto it = texts_.begin(); it != texts_.end();) {
        // Taken before the erase, which invalidates `it` but no other iterator.
        auto next = std::next(it);
        if (now - it->second.used > kKeepFrames) erase(it);
        it = next;
    }
}

void TextCache::keep_within_budget(long long now) {
    if (bytes_ <= kBudgetBytes) return;
    std::vector<std::unordered_map<std::string, Entry>::iterator> old;
    for (auto it = texts_.begin(); it != texts_.end(); ++it) {
        // Texts of the current frame are not candidates, so the total can stay over budget when
        // they alone exceed it.
        if (it->second.used < now) old.push_back(it);
    }
    std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a->second.used < b->second.used; });
    for (auto it : old) {
        if (bytes_ <= kBudgetBytes) break;
        erase(it);
    }
}

// Unhinted glyphs at their exact pen positions with the font's kerning,
// in the text's colour with coverage as alpha; every line as wide as its
// ink and advance, centred in the widest.
SDL_Surface* TextCache::render(Font& f, const std::string& text, const SDL_Color& c) {
    struct Line {
        std::vector<Glyph> glyphs;
        // Both start at 0, so the extent includes the pen's origin even when the ink begins to the
        // right of it.
        int left = 0, right = 0;
    };
    std::vector<Line> lines(1);
    std::pair<const GlyphFace*, const GlyphOutline*> previous{nullptr, nullptr};
    float pen = 0.0f;
    GlyphCoverage ink;
    // For this text alone: a large glyph's cells are not kept after it.
    OutlineRaster raster;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        if (cp == U'\n') {
            lines.emplace_back();
            previous = {nullptr, nullptr};
            pen = 0.0f;
            continue;
        }
        const auto [face, outline] = glyph(f, cp);
        // Kerning applies just between two glyphs of the font's own face; the made-up box belongs
        // to another face and is skipped.
        if (previous.first == face && face == f.face) pen += static_cast<float>(face->kern(*previous.second, *outline)) * f.scale;
        previous = {face, outline};
        // Splits the pen into a whole pixel and a fraction from 0 up to 1 for the rasteriser: 12.3
        // gives 12 and 0.3. Floor keeps the fraction positive for a negative pen too.
        const float whole = std::floor(pen);
        rasterise_glyph(*face, *outline, f.scale, pen - whole, raster, ink);
        pen += static_cast<float>(outline->advance) * f.scale;
        Line& line = lines.back();
        // The advance counts towards the width, so trailing spaces do as well; ink that overhangs
        // it widens the line further below.
        line.right = std::max(line.right, static_cast<int>(std::lround(pen)));
        if (ink.w > 0 && ink.h > 0) {
            Glyph g;
            g.x = static_cast<int>(whole) + ink.left;
            g.y = f.ascent + ink.top;
            g.w = ink.w;
            g.h = ink.h;
            g.coverage = std::move(ink.alpha);
            line.left = std::min(line.left, g.x);
            line.right = std::max(line.right, g.x + g.w);
            line.glyphs.push_back(std::move(g));
        }
    }
    int width = 0;
    for (const Line& l : lines) width = std::max(width, l.right - l.left);
    const int height = (static_cast<int>(lines.size()) - 1) * f.line_skip + f.height;
    // Empty text ends here, and `get` then returns null without storing anything.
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
        // Centres the line and cancels its left overhang. With width 100, left -2 and right 58, dx
        // is 22, so the line spans 20 to 80.
        const int dx = (width - (l.right - l.left)) / 2 - l.left;
        const int dy = static_cast<int>(n) * f.line_skip;
        for (const Glyph& g : l.glyphs) {
            for (int y = 0; y < g.h; ++y) {
                const int py = dy + g.y + y;
                // Ink may reach beyond the font's ascent or depth; such rows are cut off rather
                // than written outside the surface.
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
    Font& font = fonts_[bold ? glyph_format::kBold : glyph_format::kRegular];
    if (!font.face) return nullptr;
    const SDL_Color c{to_byte(colour.r), to_byte(colour.g), to_byte(colour.b), 255};
    // The zero byte and the letter after the digits separate the parts. The size is the requested
    // one, so a hit needs no change to the font.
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
    // Has to come before `render`, which reads the scale and line metrics left in the font by this
    // call.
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
    // Map nodes do not move on a rehash, so the pointer holds until this entry itself is erased or
    // the cache dropped.
    Entry* kept = &texts_.emplace(std::move(key), entry).first->second;
    keep_within_budget(now);  // leaves this frame's entries, and so `kept`, alone
    return kept;
}

}  // namespace bankshot::sdl
