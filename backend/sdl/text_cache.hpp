// Rendered texts as textures, kept while they are on screen: a label is
// drawn by TTF once, not every frame.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>
#include <unordered_map>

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

    // Opens TTF and the fonts; without them texts are simply not drawn.
    void open();
    void close();

    // The texture of `text` at `pixels` of line height, made with
    // `renderer` on first use; null when it cannot be made. `now` counts
    // frames drawn and marks the entry as seen.
    Entry* get(SDL_Renderer* renderer, const std::string& text, int pixels, bool bold, const Color& colour,
               long long now);

    // Frees every texture (before their renderer goes).
    void drop();
    // Frees the textures not seen for a while.
    void prune(long long now);

private:
    struct Font {
        TTF_Font* font = nullptr;
        float points_per_pixel = 1.0f;  // of line height
        int size = 0;                   // the point size now set
    };
    void open_font(Font& f, const std::string& path);

    bool ttf_ = false;
    Font fonts_[2];  // regular, bold
    std::unordered_map<std::string, Entry> texts_;
};

}  // namespace bankshot::sdl
