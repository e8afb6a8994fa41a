/*
 * Runs the game's SDL drawing, input and sound code inside a web page. Frames are drawn into an
 * in-memory window surface, and the rectangles that changed are copied from there as RGBA bytes to
 * the page's canvas. Page events take the other direction: they are rebuilt as SDL events and
 * handed straight to the input code, without passing through SDL's queue. The frame history in
 * `shown` joins the two, since input, resizing and reading a frame back can mark it dirty for the
 * next present(). Once `ok` is false, drawing and input calls return without doing anything.
 */
#include "backend/web/web_backend.hpp"

#include <SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "backend/sdl/canvas.hpp"
#include "backend/sdl/input.hpp"
#include "backend/sdl/sound.hpp"
#include "backend/sdl/text_cache.hpp"
#include "backend/sdl/window.hpp"
#include "engine/backend.hpp"
#include "engine/sounds.hpp"

// The page's side (backend/web/page/bankshot_library.js).
extern "C" {
// `rgba` holds w * h * 4 bytes with no padding between rows. It points into a buffer that the next
// blit overwrites, so the page must have used or copied it by the time this returns.
void bankshot_page_blit(const std::uint8_t* rgba, int x, int y, int w, int h, int canvas_w, int canvas_h);
int bankshot_page_vibrate(int ms);
void bankshot_page_open_url(const char* url);
}

namespace bankshot::web {

namespace {

// DOM key codes as the SDL keys the window's input reads.
SDL_Keycode keycode_of(const std::string& code) {
    static const std::map<std::string, SDL_Keycode> keys = {
        {"ArrowLeft", SDLK_LEFT},   {"ArrowRight", SDLK_RIGHT}, {"ArrowUp", SDLK_UP},
        {"ArrowDown", SDLK_DOWN},   {"Enter", SDLK_RETURN},     {"NumpadEnter", SDLK_KP_ENTER},
        {"Space", SDLK_SPACE},      {"Escape", SDLK_ESCAPE},    {"Backspace", SDLK_AC_BACK},
        {"BrowserBack", SDLK_AC_BACK}, {"Tab", SDLK_TAB},
    };
    if (auto it = keys.find(code); it != keys.end()) return it->second;
    // "Digit7" has six characters and ends in '7', giving SDLK_0 + 7. The length test comes first,
    // so code[5] exists when it is read.
    if (code.size() == 6 && code.compare(0, 5, "Digit") == 0 && code[5] >= '0' && code[5] <= '9')
        return SDLK_0 + (code[5] - '0');
    return SDLK_UNKNOWN;
}

}  // namespace

struct WebBackend::Impl {
    WebOptions options;
    // Set once start() has a window, and cleared for good if a later layout loses the surface;
    // `error` then holds the reason.
    bool ok = false;
    std::string error;

    sdl::Window window;
    sdl::TextCache texts;
    // Built from the window and the texts, so it must stay declared after both: members are made
    // in this order and destroyed in reverse.
    sdl::Canvas canvas{window, texts};
    sdl::Input input;
    bool sound_started = false;

    sdl::FrameHistory shown;  // what the canvas shows
    std::vector<std::uint8_t> scratch;  // RGBA rows for the page

    void start() {
        sdl::WindowOptions w;
        w.width = options.width;
        w.height = options.height;
        w.offscreen = true;  // a surface in memory: the page shows it
        if (!window.open(w, error)) return;
        texts.open(options.glyph_file);
        ok = true;
    }

    // Copies a part of the window's surface to the canvas.
    void blit(const sdl::PixelRect& r) {
        if (r.w <= 0 || r.h <= 0) return;
        const sdl::PixelLanes& lanes = window.lanes();
        // Kept between calls so that its memory is reused; old contents don't matter, as the loop
        // writes every byte.
        scratch.resize(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h) * 4);
        const std::uint8_t* src = window.pixels();
        const int pitch = window.pitch();
        std::uint8_t* dst = scratch.data();
        for (int y = 0; y < r.h; ++y) {
            // Rows are stepped by pitch, which may be more than the width times 4. With r.x = 10,
            // r.y = 20 and a pitch of 2160, the first row starts at byte 20 * 2160 + 40 = 43240.
            // Nothing is clipped here, so `r` must lie inside the surface.
            const std::uint8_t* row = src + static_cast<std::ptrdiff_t>(r.y + y) * pitch + r.x * 4;
            for (int x = 0; x < r.w; ++x, row += 4, dst += 4) {
                dst[0] = row[lanes.r];
                dst[1] = row[lanes.g];
                dst[2] = row[lanes.b];
                dst[3] = 255;
            }
        }
        bankshot_page_blit(scratch.data(), r.x, r.y, r.w, r.h, window.drawable_width(), window.drawable_height());
    }

    void follow_layout(engine::EnginePort& engine) {
        // layout() returns false both when nothing changed and when it failed, so only the error
        // text tells the two apart.
        if (window.layout(error)) shown.dirty = true;
        if (!error.empty()) ok = false;
        const sdl::PixelRect& area = window.area();
        if (area.w > 0 && area.h > 0 && (engine.screen_width() != area.w || engine.screen_height() != area.h))
            engine.set_screen_size(area.w, area.h);
    }
};

WebBackend::WebBackend(const WebOptions& options) : impl_(std::make_unique<Impl>()) {
    // The options must be in place before start(), which reads the size and glyph file from them.
    // A failure is not thrown but left for ok() and error().
    impl_->options = options;
    impl_->start();
}

WebBackend::~WebBackend() {
    if (!impl_->ok) return;
    // Before the window, whose close() destroys the renderer.
    impl_->texts.close();
    impl_->window.close();
    SDL_Quit();
}

bool WebBackend::ok() const { return impl_->ok; }
const std::string& WebBackend::error() const { return impl_->error; }
int WebBackend::game_width() const { return impl_->window.area().w; }
int WebBackend::game_height() const { return impl_->window.area().h; }
long long WebBackend::frames_drawn() const { return impl_->shown.frames_drawn; }
int WebBackend::idle_frames() const { return impl_->shown.idle_frames; }

void WebBackend::resize(engine::EnginePort& engine, int width, int height) {
    Impl& d = *impl_;
    if (!d.ok || width <= 0 || height <= 0) return;
    SDL_SetWindowSize(d.window.sdl_window(), width, height);
    d.follow_layout(engine);
    d.shown.dirty = true;
}

void WebBackend::pointer(engine::EnginePort& engine, PointerAction action, int finger, float x, float y) {
    Impl& d = *impl_;
    if (!d.ok) return;
    SDL_Event e{};
    // A negative finger number means the mouse, whose position goes on in whole window units.
    if (finger < 0) {
        if (action == PointerAction::Move) {
            e.type = SDL_MOUSEMOTION;
            e.motion.x = static_cast<int>(x);
            e.motion.y = static_cast<int>(y);
        } else {
            e.type = action == PointerAction::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(x);
            e.button.y = static_cast<int>(y);
        }
    } else {
        e.type = action == PointerAction::Down ? SDL_FINGERDOWN
                 : action == PointerAction::Move ? SDL_FINGERMOTION
                                                 : SDL_FINGERUP;
        e.tfinger.fingerId = finger;
        // SDL gives finger positions as fractions of the window: x = 270 on a width of 540 becomes
        // 0.5, which the window later scales back up. The max keeps a zero width from dividing.
        e.tfinger.x = x / static_cast<float>(std::max(d.window.drawable_width(), 1));
        e.tfinger.y = y / static_cast<float>(std::max(d.window.drawable_height(), 1));
    }
    const sdl::Input::Effect effect = d.input.handle(engine, e, d.window);
    if (effect.redraw) d.shown.dirty = true;
    d.shown.idle_frames = 0;
}

void WebBackend::key(engine::EnginePort& engine, const std::string& code, bool down, bool shift, bool repeat) {
    Impl& d = *impl_;
    if (!d.ok) return;
    const SDL_Keycode sym = keycode_of(code);
    // Keys the game doesn't know leave before the idle count is reset.
    if (sym == SDLK_UNKNOWN) return;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
    const sdl::Input::Effect effect = d.input.handle(engine, e, d.window);
    if (effect.redraw) d.shown.dirty = true;
    d.shown.idle_frames = 0;
}

void WebBackend::stick(engine::EnginePort& engine, float x, float y) {
    if (!impl_->ok || !engine.keys_aim()) return;
    engine.aim_toward({x, -y});  // screen axes, y up
    impl_->shown.idle_frames = 0;
}

int WebBackend::sample_rate() const { return sdl::kSampleRate; }

void WebBackend::start_sound() {
    Impl& d = *impl_;
    if (d.sound_started) return;
    // Set before the work, so later calls return at once. Content problems are only printed, and
    // whatever was read is still used.
    d.sound_started = true;
    engine::SoundBook book;
    std::vector<engine::ContentError> problems;
    if (!d.options.content_dir.empty()) engine::read_sounds(d.options.content_dir, book, problems);
    for (const auto& p : problems) std::fprintf(stderr, "warning: %s\n", p.to_string().c_str());
    // Made at the same rate that sample_rate() reports, so the page must play at that rate to keep
    // the pitch right.
    mixer_.set_sounds(sdl::synthesise_sounds(book, sdl::kSampleRate));
}

void WebBackend::mix(float* out, int frames) { mixer_.mix(out, frames, 1); }

void WebBackend::present(const engine::DrawList& frame) {
    Impl& d = *impl_;
    if (!d.ok) return;
    const sdl::FrameHistory::Drawn drawn = d.shown.draw(d.canvas, frame);
    if (drawn == sdl::FrameHistory::Drawn::Nothing) return;
    // SDL's renderer queues its drawing; without the flush, blit() could read surface bytes from
    // before this frame.
    SDL_RenderFlush(d.window.renderer());
    if (drawn == sdl::FrameHistory::Drawn::Parts) {
        for (const sdl::PixelRect& r : d.shown.parts) d.blit(r);
    } else {
        // The whole surface, including the margins around the game area.
        d.blit({0, 0, d.window.drawable_width(), d.window.drawable_height()});
    }
}

bool WebBackend::read_frame(int& width, int& height, std::vector<std::uint8_t>& rgba) {
    Impl& d = *impl_;
    if (!d.ok || !d.shown.has_last) return false;
    // Draws over the surface without sending it to the page, so surface and canvas may differ
    // until the next present().
    d.canvas.draw(d.shown.last, d.shown.shake_step, false);  // every pixel afresh: the reference
    const sdl::PixelRect& area = d.window.area();
    width = area.w;
    height = area.h;
    rgba.assign(static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h) * 4, 0);
    const SDL_Rect rect{area.x, area.y, area.w, area.h};
    const bool read =
        SDL_RenderReadPixels(d.window.renderer(), &rect, SDL_PIXELFORMAT_RGBA32, rgba.data(), area.w * 4) == 0;
    d.shown.dirty = true;  // the canvas is put right at the next frame
    return read;
}

bool WebBackend::vibrate() { return bankshot_page_vibrate(400) != 0; }

void WebBackend::open_url(const std::string& url) { bankshot_page_open_url(url.c_str()); }

// A page is closed by its player, not by the game.
void WebBackend::quit() {}

}  // namespace bankshot::web
