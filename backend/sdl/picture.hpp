// The window's geometry, kept free of SDL so it can be checked on its own:
// where the 9:16 game area sits in the window, how window points become game
// pixels, how a draw item becomes triangles, and whether two frames look alike.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/draw_list.hpp"
#include "platform/types.hpp"

namespace bankshot::sdl {

// A rectangle in drawable pixels, origin top-left.
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool operator==(const PixelRect&) const = default;
};

// The largest 9:16 rectangle centred in a drawable of this size.
PixelRect letterbox(int drawable_w, int drawable_h);

// A window point (SDL's mouse coordinates, in window units) as game pixels
// with the origin at the game area's bottom-left. `scale_x`/`scale_y` turn
// window units into drawable pixels (2 on a double-density display).
Vec2 window_to_game(float window_x, float window_y, float scale_x, float scale_y, const PixelRect& area);

// Laid out to match SDL_Vertex, so a buffer of these can be handed to
// SDL_RenderGeometry as is.
struct Vertex {
    float x = 0.0f;
    float y = 0.0f;
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    float u = 0.0f;
    float v = 0.0f;
};

std::uint8_t to_byte(float channel);

// World units to drawable pixels for one frame.
struct WorldView {
    float origin_x = 0.0f;  // drawable pixel of the camera centre
    float origin_y = 0.0f;
    float pixels_per_unit = 96.0f;
    Vec2 camera;

    static WorldView make(const PixelRect& area, const engine::DrawList& frame, float offset_x = 0.0f,
                          float offset_y = 0.0f);
    Vec2 to_pixels(Vec2 world) const {
        return {origin_x + (world.x - camera.x) * pixels_per_unit, origin_y - (world.y - camera.y) * pixels_per_unit};
    }
};

// The background's colour in row `y` of a game area `h` rows high.
void background_row(const engine::DrawList& frame, int h, int y, std::uint8_t c[3]);

// A plain filled shape, to add outline, gradient or turn to.
engine::DrawItem shape_item(engine::ShapeKind kind, Vec2 center, Vec2 size, Color fill);

// Appends the triangles of a shape item (fill, gradient, outline, alpha,
// rotation and scale applied) to `out`. Text items add nothing.
void tessellate(const engine::DrawItem& item, const WorldView& view, std::vector<Vertex>& out);

// One run of pixels [x0, x1) of row y in a single colour.
struct ColourSpan {
    int y = 0;
    int x0 = 0;
    int x1 = 0;
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The fast way for the software renderer: a shape as rows of pixels, which
// it fills far quicker than triangles. Covers convex shapes at any turn, and
// gradients on upright ones; false (and nothing added) for the rest, which
// go through tessellate(). Rows are clipped to `clip`.
bool rasterise_spans(const engine::DrawItem& item, const WorldView& view, const PixelRect& clip,
                     std::vector<ColourSpan>& out);
// Whether rasterise_spans() takes this shape, at any view.
bool drawn_as_spans(const engine::DrawItem& item);

// Where each colour sits among the four bytes of a pixel in memory; `a` is
// -1 when the pixels have no alpha byte.
struct PixelLanes {
    int r = 0;
    int g = 1;
    int b = 2;
    int a = 3;
};

// Writes spans straight into 32-bit pixels (`pitch` bytes a row): opaque
// spans fill, translucent ones blend source-over as SDL's renderer does.
void write_spans(const std::vector<ColourSpan>& spans, const PixelLanes& lanes, std::uint8_t* pixels, int pitch);

// Triangulates a simple polygon (either winding) into index triples; a
// polygon that cannot be cut into ears falls back to a fan.
void triangulate(const std::vector<Vec2>& polygon, std::vector<int>& indices);

// The part of the ad overlay that shows: the countdown in whole seconds,
// not the running clock, so an ad only redraws when its numbers change.
struct AdView {
    bool showing = false;
    bool closable = false;
    int seconds_left = 0;
    bool banner = false;
    friend bool operator==(const AdView&, const AdView&) = default;
};
AdView ad_view(const engine::AdOverlay& overlay);

// True when both frames would put the same pixels on screen.
bool same_picture(const engine::DrawList& a, const engine::DrawList& b);
// The parts of that comparison.
bool same_colour(const Color& a, const Color& b);
bool same_item(const engine::DrawItem& a, const engine::DrawItem& b);
bool same_ad(const engine::AdOverlay& a, const engine::AdOverlay& b);
// The view, the background and the ad: all of a frame but its items and its shake.
bool same_backdrop(const engine::DrawList& a, const engine::DrawList& b);

}  // namespace bankshot::sdl
