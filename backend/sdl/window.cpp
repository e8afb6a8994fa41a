#include "backend/sdl/window.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace bankshot::sdl {

namespace {

// The byte of a pixel in memory that holds the 8 bits at `shift`.
int byte_lane(Uint8 shift) {
    const Uint32 mask = 0xFFu << shift;
    Uint8 bytes[4];
    std::memcpy(bytes, &mask, 4);
    for (int i = 0; i < 4; ++i) {
        if (bytes[i] != 0) return i;
    }
    return 0;
}

}  // namespace

bool Window::open(const WindowOptions& options, std::string& error) {
    if (options.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    const char* choice = std::getenv("BANKSHOT_RENDERER");
    const bool hardware = choice && std::string(choice) == "hardware";
    // Without a GPU SDL's default (OpenGL through Mesa) is slow and large;
    // the plain window surface is the fast path.
    if (!hardware) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Bankshot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!window_) {
        error = std::string("SDL window: ") + SDL_GetError();
        return false;
    }
    if (hardware) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    } else if (!attach_surface()) {
        error = std::string("SDL renderer: ") + SDL_GetError();
        return false;
    }
    layout(error);
    return error.empty();
}

void Window::close() {
    drop_renderer();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    surface_ = nullptr;
}

void Window::drop_renderer() {
    if (!renderer_) return;
    if (before_renderer_gone) before_renderer_gone();
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
}

// The software path draws into the window's own surface: SDL's renderer
// for triangles and text, and plain loops for rows of pixels, which SDL
// fills slowly. A resize replaces the surface, and with it the renderer.
bool Window::attach_surface() {
    drop_renderer();
    SDL_GetWindowSizeInPixels(window_, &surface_for_w_, &surface_for_h_);
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return false;
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) return false;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    const SDL_PixelFormat* f = surface_->format;
    auto whole_byte = [](Uint8 shift, Uint8 loss) { return loss == 0 && shift % 8 == 0; };
    direct_ = f->BytesPerPixel == 4 && !SDL_MUSTLOCK(surface_) && whole_byte(f->Rshift, f->Rloss) &&
              whole_byte(f->Gshift, f->Gloss) && whole_byte(f->Bshift, f->Bloss) &&
              (f->Amask == 0 || whole_byte(f->Ashift, f->Aloss));
    if (direct_) {
        lanes_ = {byte_lane(f->Rshift), byte_lane(f->Gshift), byte_lane(f->Bshift),
                  f->Amask == 0 ? -1 : byte_lane(f->Ashift)};
    }
    return true;
}

bool Window::layout(std::string& error) {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    bool replaced = false;
    if (surface_) {
        int pw = 0, ph = 0;
        SDL_GetWindowSizeInPixels(window_, &pw, &ph);
        if (pw != surface_for_w_ || ph != surface_for_h_) {
            if (!attach_surface()) {
                error = std::string("SDL window surface: ") + SDL_GetError();
                return false;
            }
            replaced = true;
        }
        dw = surface_->w;
        dh = surface_->h;
    } else {
        SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    }
    SDL_GetWindowSize(window_, &ww, &wh);
    scale_x_ = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    scale_y_ = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
    const PixelRect next = letterbox(dw, dh);
    const bool changed = replaced || dw != drawable_w_ || dh != drawable_h_ || next.w != area_.w || next.h != area_.h ||
                         next.x != area_.x || next.y != area_.y;
    drawable_w_ = dw;
    drawable_h_ = dh;
    area_ = next;
    return changed;
}

Vec2 Window::finger_to_game(float nx, float ny) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    return to_game(nx * static_cast<float>(ww), ny * static_cast<float>(wh));
}

void Window::show() {
    if (surface_) {
        SDL_RenderFlush(renderer_);
        SDL_UpdateWindowSurface(window_);
    } else {
        SDL_RenderPresent(renderer_);
    }
}

}  // namespace bankshot::sdl
