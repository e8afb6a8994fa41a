// The SDL window and what it draws with: the renderer, and on the software
// path the window's own surface, plus where the 9:16 game area sits in it.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "backend/sdl/picture.hpp"
#include "backend/sdl/sdl_backend.hpp"

namespace bankshot::sdl {

class Window {
public:
    // Called before the renderer is replaced or destroyed, while textures
    // made with it can still be freed.
    std::function<void()> before_renderer_gone;

    // False with `error` set when no window or renderer could be made.
    bool open(const WindowOptions& options, std::string& error);
    // The game's icon, for the task bar and the window list: drawn once the
    // first frame is on screen, which need not wait for it.
    void set_icon();
    void close();

    // Follows the window's size. True when the game area changed; false
    // with `error` set (and the window unusable) when the surface is lost.
    bool layout(std::string& error);

    void show();
    // Puts only these parts of the window's surface on screen (the software path).
    void show(const std::vector<PixelRect>& parts);
    // Whether the window keeps what was drawn between frames, so a frame may
    // redraw only what changed.
    bool keeps_pixels() const { return surface_ != nullptr; }

    // F11: full screen and back.
    void toggle_fullscreen();
    // To the front, out of the task bar if it was minimised.
    void raise();
    // Follows moves and resizes so the windowed place can be kept while full screen.
    void note_geometry();

    SDL_Window* sdl_window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // Rows of pixels may be written straight into the window's surface.
    bool direct() const { return direct_; }
    std::uint8_t* pixels() const { return static_cast<std::uint8_t*>(surface_->pixels); }
    int pitch() const { return surface_->pitch; }
    const PixelLanes& lanes() const { return lanes_; }
    Uint32 pixel_format() const { return surface_ ? surface_->format->format : Uint32{SDL_PIXELFORMAT_UNKNOWN}; }

    const PixelRect& area() const { return area_; }
    int drawable_width() const { return drawable_w_; }
    int drawable_height() const { return drawable_h_; }
    // Window units (mouse coordinates) as game pixels from the bottom-left.
    Vec2 to_game(float window_x, float window_y) const {
        return window_to_game(window_x, window_y, scale_x_, scale_y_, area_);
    }
    // A finger's position (0..1 of the window) as game pixels.
    Vec2 finger_to_game(float nx, float ny) const;

private:
    bool attach_surface();
    void save_geometry() const;
    void drop_renderer();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;             // the window's, on the software path
    int surface_for_w_ = 0, surface_for_h_ = 0;  // the window's size in pixels when it was taken
    bool direct_ = false;
    PixelLanes lanes_;

    int drawable_w_ = 0, drawable_h_ = 0;
    float scale_x_ = 1.0f, scale_y_ = 1.0f;
    PixelRect area_;

    std::string geometry_file_;
    SDL_Rect windowed_{};  // the last size and place out of full screen
    // A window manager puts the corner of its frame where the window was
    // asked to go, and the window inside it: the place kept is the frame's,
    // so that the next run asks for the same one. Measured as where the
    // window first showed against where it was asked to go.
    SDL_Point asked_{};
    bool seen_windowed_ = false;  // else the place asked for is kept as it was
    SDL_Point frame_{};
    bool frame_known_ = false;
    Uint64 placing_until_ = 0;  // SDL ticks
};

}  // namespace bankshot::sdl
