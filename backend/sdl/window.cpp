#include "backend/sdl/window.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "backend/sdl/icon.hpp"
#include "engine/file_io.hpp"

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

// A kept window place, if it is sound and still lies on a display: a
// monitor unplugged since must not leave the window out of sight.
struct Geometry {
    SDL_Rect rect{};
    bool fullscreen = false;
};

bool read_geometry(const std::string& file, Geometry& g) {
    // A few dozen bytes when the game wrote it: anything else is not ours.
    const auto text = engine::read_small_file(file, 4096);
    if (!text) return false;
    const auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) return false;
    auto whole = [&](const char* key, int& out, int lo, int hi) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number_integer()) return false;
        const auto v = it->get<long long>();
        if (v < lo || v > hi) return false;
        out = static_cast<int>(v);
        return true;
    };
    if (!whole("x", g.rect.x, -100000, 100000) || !whole("y", g.rect.y, -100000, 100000) ||
        !whole("width", g.rect.w, 90, 16384) || !whole("height", g.rect.h, 160, 16384))
        return false;
    const auto fs = j.find("fullscreen");
    g.fullscreen = fs != j.end() && fs->is_boolean() && fs->get<bool>();
    return true;
}

bool on_a_display(const SDL_Rect& r) {
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect d{};
        if (SDL_GetDisplayBounds(i, &d) != 0) continue;
        // Enough of the window on this display to take hold of it.
        SDL_Rect seen{};
        if (SDL_IntersectRect(&r, &d, &seen) && seen.w >= 60 && seen.h >= 60) return true;
    }
    return false;
}

// The usable area of the display that shows most of `r`, else of the first.
SDL_Rect usable_area(const SDL_Rect& r) {
    SDL_Rect best{0, 0, 0, 0};
    int most = -1;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect d{}, seen{};
        if (SDL_GetDisplayUsableBounds(i, &d) != 0 || d.w <= 0 || d.h <= 0) continue;
        const int area = SDL_IntersectRect(&r, &d, &seen) ? seen.w * seen.h : 0;
        if (area > most) {
            most = area;
            best = d;
        }
    }
    return best;
}

}  // namespace

void Window::set_icon() {
    if (!window_) return;
    FramePixels icon;
    std::string error;
    if (!draw_icon(64, icon, &error)) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), icon.width, icon.height, 32,
                                                        icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
}

bool Window::open(const WindowOptions& options, std::string& error) {
    if (options.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    const char* choice = std::getenv("BANKSHOT_RENDERER");
    const bool hardware = choice && std::string(choice) == "hardware";
    // Without a GPU SDL's default (OpenGL through Mesa) is slow and large;
    // the plain window surface is the fast path.
    if (!hardware) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL drops a click that it reads within 10 ms of the window taking focus:
    // the press that brings the game back (or, on a busy machine, any press
    // read together with a focus change) would be lost, and with it the drag.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");

    // SDL opens an X input method, which parses the locale's whole table of
    // compose sequences (half a megabyte kept for the run); the game takes
    // no typed text, so it gets an empty table unless the player named one.
    const bool compose_given = std::getenv("XCOMPOSEFILE") != nullptr;
    if (!compose_given) setenv("XCOMPOSEFILE", "/dev/null", 0);
    const int video = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (!compose_given) unsetenv("XCOMPOSEFILE");  // not for the programs the game starts (the URL opener)
    if (video != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }

    SDL_Rect place{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                   std::max(options.width, 1), std::max(options.height, 1)};
    bool fullscreen = options.fullscreen;
    geometry_file_ = options.offscreen ? std::string() : options.geometry_file;
    Geometry kept;
    if (!geometry_file_.empty() && read_geometry(geometry_file_, kept)) {
        if (!options.size_given) {
            // No larger than the display can show: a kept size may come from
            // a bigger monitor, or from a damaged file.
            const SDL_Rect usable = usable_area(kept.rect);
            place.w = usable.w > 0 ? std::min(kept.rect.w, usable.w) : kept.rect.w;
            place.h = usable.h > 0 ? std::min(kept.rect.h, usable.h) : kept.rect.h;
            fullscreen = fullscreen || kept.fullscreen;
        }
        if (on_a_display({kept.rect.x, kept.rect.y, place.w, place.h})) {
            place.x = kept.rect.x;
            place.y = kept.rect.y;
        }
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Bankshot", place.x, place.y, place.w, place.h, flags);
    if (!window_) {
        error = std::string("SDL window: ") + SDL_GetError();
        return false;
    }
    windowed_ = place;
    // Before any event: where SDL asked for it (a centred place worked out).
    SDL_GetWindowPosition(window_, &asked_.x, &asked_.y);
    if (!SDL_WINDOWPOS_ISCENTERED(place.x)) asked_ = {place.x, place.y};
    placing_until_ = SDL_GetTicks64() + 2000;
    if (!fullscreen) note_geometry();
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
    save_geometry();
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
    const bool changed = replaced || dw != drawable_w_ || dh != drawable_h_ || next != area_;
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

void Window::raise() {
    if (!window_) return;
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
}

void Window::toggle_fullscreen() {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full) note_geometry();
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!full) return;
    // With no window manager to give the old size back, the window would
    // stay as large as the display, and that would be kept as its size.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w != windowed_.w || h != windowed_.h) SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
}

void Window::note_geometry() {
    if (!window_ || (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                                                    SDL_WINDOW_MINIMIZED)) != 0)
        return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    seen_windowed_ = true;
    // The first move, soon after the window opened, is the window manager
    // putting it inside its frame; a larger one is a place of its own choosing.
    if (!frame_known_ && SDL_GetTicks64() < placing_until_ &&
        (windowed_.x != asked_.x || windowed_.y != asked_.y)) {
        const SDL_Point moved{windowed_.x - asked_.x, windowed_.y - asked_.y};
        if (moved.x >= 0 && moved.x <= 64 && moved.y >= 0 && moved.y <= 128) frame_ = moved;
        frame_known_ = true;
    }
}

// Written whole to a new file that then replaces the old one, so a crash
// mid-write leaves the old place rather than half a file.
void Window::save_geometry() const {
    if (!window_ || geometry_file_.empty()) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_Point frame = frame_;
    int top = 0, left = 0, bottom = 0, right = 0;
    // Not seen placed (it opened full screen): the frame the manager says it draws.
    if (!frame_known_ && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) frame = {left, top};
    const SDL_Point corner =
        seen_windowed_ ? SDL_Point{windowed_.x - frame.x, windowed_.y - frame.y} : asked_;
    const nlohmann::json j = {{"x", corner.x},         {"y", corner.y},          {"width", windowed_.w},
                              {"height", windowed_.h}, {"fullscreen", full}};
    const std::string tmp = geometry_file_ + ".new";
    engine::remove_path(tmp);  // whatever stands there (a pipe would hold the write up) is made anew
    if (!engine::write_file(tmp, j.dump() + '\n')) {
        std::fprintf(stderr, "warning: cannot keep the window's place in %s\n", geometry_file_.c_str());
        return;
    }
    if (const int err = engine::rename_path(tmp, geometry_file_)) {
        std::fprintf(stderr, "warning: cannot keep the window's place in %s: %s\n", geometry_file_.c_str(),
                     std::strerror(err));
        engine::remove_path(tmp);
    }
}

void Window::show(const std::vector<PixelRect>& parts) {
    if (!surface_) {
        show();
        return;
    }
    SDL_RenderFlush(renderer_);
    if (parts.empty()) return;
    thread_local std::vector<SDL_Rect> rects;
    rects.clear();
    for (const PixelRect& p : parts) rects.push_back({p.x, p.y, p.w, p.h});
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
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
