// Draws a frame's draw list into the window: the background, shapes as
// rows of pixels or triangles, and texts from the cache.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backend/sdl/picture.hpp"
#include "backend/sdl/text_cache.hpp"
#include "backend/sdl/window.hpp"
#include "engine/draw_list.hpp"

namespace bankshot::sdl {

class Canvas {
public:
    Canvas(Window& window, TextCache& texts) : window_(window), texts_(texts) {}
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Every frame that is to be drawn comes here first, with the frame drawn
    // before it (null for none): which items stayed the same, and whether the
    // still layer (the background and the items that have not changed for a
    // while, drawn once for this size) holds for this frame or is drawn anew.
    void follow(const engine::DrawList& frame, const engine::DrawList* before);

    // The whole frame; `shake_step` picks the offset of a shaking frame.
    // Without `from_layer` every pixel is drawn afresh (the reference a
    // screenshot reads).
    void draw(const engine::DrawList& frame, int shake_step, bool from_layer = true);
    // Only the parts of `frame` (just followed from `before`, which the
    // window still shows) that differ; false (nothing drawn) when that is not
    // worth it or not possible, and then the whole frame is to be drawn.
    // `parts` are what was redrawn, to be shown. A shaking frame qualifies
    // when it sits where the frame before it did.
    bool draw_changes(const engine::DrawList& frame, const engine::DrawList& before, int shake_step,
                      std::vector<PixelRect>& parts);

    // Boxes and texts in game-area pixels from the top-left, for what the
    // window itself puts over the game.
    void screen_box(float x, float y, float w, float h, Color fill, float radius = 0.0f);
    void screen_text(const std::string& text, float x, float y, float size, Color colour, bool bold);

    // Frames drawn so far, counting redraws made for reading pixels.
    long long frames() const { return frames_; }
    // Items of the last followed frame that come from the still layer.
    int layered_items() const;

    // Triangles through SDL's renderer rather than as rows of pixels: the
    // reference those rows are checked against.
    void set_sdl_triangles(bool on) { sdl_triangles_ = on; }

private:
    // What an item of the last followed frame has been through.
    struct Mark {
        int age = 0;           // frames it has stayed the same
        bool layered = false;  // drawn in the still layer
        bool banned = false;   // spoilt the layer once: kept out of it
    };
    // The still layer and what it was drawn for: each row of the game area
    // as runs of one pixel value, in the window's pixel format. The rows are
    // kept in bands, each exactly as long as it needs, so drawing a layer anew
    // never holds a whole layer's runs twice.
    struct Layer {
        struct Run {
            int x1 = 0;  // the run ends here; it starts where the one before ended
            std::uint32_t pixel = 0;
        };
        static constexpr int kBand = 64;  // rows
        std::vector<std::vector<Run>> bands;
        std::vector<std::uint32_t> row_end;  // per row, the end of its runs in its band
        Uint32 format = 0;
        bool valid = false;
        int items = 0;
        bool triangles = false;  // holds shapes filled as triangles
        PixelRect area;
        Vec2 camera;
        float camera_height = 0.0f;
        Color top, bottom;
        long long built = 0;  // frames_ then
    };

    void paint(const engine::DrawList& f, int shake_step, const PixelRect& clip, bool from_layer);
    // Whole pixels a frame is moved by.
    std::pair<int, int> offset(const engine::DrawList& f, int shake_step) const;
    PixelRect bounds(const engine::DrawItem& item, const WorldView& view);
    void fill_background(const engine::DrawList& f);
    void copy_layer();
    // `box`, when the caller has it, is the shape's bounds(): not worked out again.
    void draw_shape(const engine::DrawItem& item, const WorldView& view, const PixelRect* box = nullptr);
    void draw_text(const engine::DrawItem& item, const WorldView& view);
    void fill_spans();
    void draw_triangles(const engine::DrawItem& item, const WorldView& view);
    bool layerable(const engine::DrawItem& item) const;
    void shift_spans();
    void flush();
    WorldView screen_view() const;
    bool layer_fits(const engine::DrawList& f) const;
    bool layer_usable(const engine::DrawList& f) const;
    void check_layer(const engine::DrawList& f);
    void take_layer_items(const engine::DrawList& f, const WorldView& view, std::vector<std::size_t>& taken);
    void build_layer(const engine::DrawList& f);

    Window& window_;
    TextCache& texts_;
    long long frames_ = 0;
    bool sdl_triangles_ = false;
    std::vector<Vertex> vertices_;
    std::vector<ColourSpan> spans_;
    std::vector<SDL_Rect> rects_;
    PixelRect clip_;  // what this drawing may change
    int shift_x_ = 0, shift_y_ = 0;  // from where an item is drawn to where it shows
    std::pair<int, int> shown_offset_;  // of the picture the window holds

    std::vector<Mark> marks_;             // per item of the last followed frame
    std::vector<int> match_;              // its items' places in the frame before, or -1
    std::vector<PixelRect> boxes_;        // its items' bounds
    PixelRect boxes_area_;                // the game area they were found in
    std::vector<PixelRect> boxes_before_;  // those of the frame before
    std::vector<char> kept_before_;       // items of the frame before that were matched
    int view_age_ = 0;                    // followed frames seen from the same place
    Layer layer_;
};

// What a backend keeps of the frames it has put on screen: the last one, and
// whether the next may be drawn as its changes alone. The window and the page
// both draw through it.
struct FrameHistory {
    engine::DrawList last;
    bool has_last = false;
    std::vector<PixelRect> parts;  // redrawn by the last frame drawn, when not whole
    bool dirty = true;       // the screen needs a fresh frame whatever the draw list says
    int idle_frames = 0;     // frames in a row that put nothing new on screen
    int shake_step = 0;      // picks a shaking frame's offset
    int shaken = 0;          // shaking frames in a row
    long long frames_drawn = 0;

    enum class Drawn { Nothing, Parts, Whole };
    // Draws `frame` with `canvas`, unless it shows what is on screen already;
    // what was drawn (`parts`, or the whole) is then to be put on screen.
    Drawn draw(Canvas& canvas, const engine::DrawList& frame);
};

}  // namespace bankshot::sdl
