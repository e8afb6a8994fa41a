// Draws a frame's draw list into the window: the background, shapes as
// rows of pixels or triangles, and texts from the cache.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "backend/sdl/picture.hpp"
#include "backend/sdl/text_cache.hpp"
#include "backend/sdl/window.hpp"
#include "engine/draw_list.hpp"

namespace bankshot::sdl {

class Canvas {
public:
    Canvas(Window& window, TextCache& texts) : window_(window), texts_(texts) {}

    // The whole frame; `shake_step` picks the offset of a shaking frame.
    void draw(const engine::DrawList& frame, int shake_step);
    // Only the part of `frame` that differs from `before`, which the window
    // still shows; false (nothing drawn) when that is not worth it or not
    // possible, and then the whole frame is to be drawn. `part` is what was
    // redrawn, to be shown.
    bool draw_changes(const engine::DrawList& frame, const engine::DrawList& before, PixelRect& part);

    // Boxes and texts in game-area pixels from the top-left, for what the
    // window itself puts over the game.
    void screen_box(float x, float y, float w, float h, Color fill, float radius = 0.0f);
    void screen_text(const std::string& text, float x, float y, float size, Color colour, bool bold);

    // Frames drawn so far, counting redraws made for reading pixels.
    long long frames() const { return frames_; }

private:
    void paint(const engine::DrawList& f, int shake_step, const PixelRect& clip);
    PixelRect bounds(const engine::DrawItem& item, const WorldView& view);
    void fill_background(const engine::DrawList& f);
    void draw_shape(const engine::DrawItem& item, const WorldView& view);
    void draw_text(const engine::DrawItem& item, const WorldView& view);
    void fill_spans();
    void flush();
    WorldView screen_view() const;

    Window& window_;
    TextCache& texts_;
    long long frames_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<ColourSpan> spans_;
    std::vector<SDL_Rect> rects_;
    PixelRect clip_;  // what this drawing may change
};

}  // namespace bankshot::sdl
