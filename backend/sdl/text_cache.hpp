// Rendered texts as textures, kept while they are on screen: a label is
// drawn once, not every frame. Glyphs are the game's own outlines, read
// from the glyph file made at build time and rasterised here: the labels
// need no shaping beyond kerning, and no font library is loaded to draw
// them.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/sdl/glyph_font.hpp"
#include "platform/types.hpp"

namespace bankshot::sdl {

class TextCache {
public:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
        long long used = 0;
    };

    // Reads the glyph file; without it texts are simply not drawn (with a
    // warning).
    void open(const std::string& glyph_file);
    void close();

    // The texture of `text` at `pixels` of line height, made with
    // `renderer` on first use; null when it cannot be made. `now` counts
    // frames drawn and marks the entry as seen. Lines are split at '\n'
    // and centred on each other.
    Entry* get(SDL_Renderer* renderer, const std::string& text, int pixels, bool bold, const Color& colour,
               long long now);

    // Frees every texture (before their renderer goes).
    void drop();
    // Frees the textures not seen for a while.
    void prune(long long now);

    // Pixels held in textures, in bytes. A text that changes every frame
    // (a counter) must not pile up a texture per value until the next
    // prune: past this budget the least recently seen go first, never
    // those of the frame being drawn.
    static constexpr std::size_t kBudgetBytes = 2u << 20;
    std::size_t bytes() const { return bytes_; }

private:
    struct Font {
        const GlyphFace* face = nullptr;
        const GlyphFace* replacement_face = nullptr;  // the face of:
        const GlyphOutline* replacement = nullptr;    // for code points the file lacks
        float ppem_per_pixel = 1.0f;                // of line height
        int ppem = 0;                               // the size now set
        float scale = 0.0f;                         // pixels per font unit at that size
        int ascent = 0, height = 0, line_skip = 0;  // pixels at that size
    };
    void open_font(Font& f, const GlyphFace* face, GlyphFace& box);
    void set_size(Font& f, int ppem);
    // The glyph of `cp` and its face: the replacement, with a warning the
    // first time, where the file has none.
    std::pair<const GlyphFace*, const GlyphOutline*> glyph(const Font& f, char32_t cp);
    SDL_Surface* render(Font& f, const std::string& text, const SDL_Color& c);
    void erase(std::unordered_map<std::string, Entry>::iterator it);
    void keep_within_budget(long long now);

    GlyphFile file_;
    GlyphFace boxes_[glyph_format::kFaces];  // the replacements where the file has none
    Font fonts_[glyph_format::kFaces];       // regular, bold
    std::vector<char32_t> missing_;  // code points already warned about
    std::unordered_map<std::string, Entry> texts_;
    std::size_t bytes_ = 0;
};

}  // namespace bankshot::sdl
