// Rendered texts as textures, kept while they are on screen: a label is
// drawn once, not every frame. Glyphs come straight from FreeType: the
// labels need no shaping beyond kerning, and a shaping library with its
// dependencies would cost more memory than all the game's own code.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/types.hpp"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace bankshot::sdl {

// The files of the regular and the bold face: the first of `candidates`
// (pairs of regular and bold) whose two files can be opened, else what
// fontconfig picks for DejaVu Sans. "" where neither finds one.
struct FontFiles {
    std::string regular;
    std::string bold;
};
FontFiles find_font_files(const std::vector<FontFiles>& candidates);
// Where DejaVu Sans lives on the common distributions.
const std::vector<FontFiles>& known_font_files();

class TextCache {
public:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
        long long used = 0;
    };

    // Opens FreeType and the fonts; without them texts are simply not drawn.
    void open(const FontFiles& files = find_font_files(known_font_files()));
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
        FT_Face face = nullptr;
        float ppem_per_pixel = 1.0f;  // of line height
        int ppem = 0;                 // the size now set
        int ascent = 0, height = 0, line_skip = 0;  // pixels at that size
    };
    void open_font(Font& f, const std::string& path);
    void set_size(Font& f, int ppem);
    SDL_Surface* render(Font& f, const std::string& text, const SDL_Color& c);
    void erase(std::unordered_map<std::string, Entry>::iterator it);
    void keep_within_budget(long long now);

    FT_Library library_ = nullptr;
    Font fonts_[2];  // regular, bold
    std::unordered_map<std::string, Entry> texts_;
    std::size_t bytes_ = 0;
};

}  // namespace bankshot::sdl
