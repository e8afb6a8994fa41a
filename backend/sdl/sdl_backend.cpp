#include "backend/sdl/sdl_backend.hpp"

#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend/sdl/canvas.hpp"
#include "backend/sdl/input.hpp"
#include "backend/sdl/sound.hpp"
#include "backend/sdl/text_cache.hpp"
#include "backend/sdl/window.hpp"
#include "engine/backend.hpp"
#include "engine/file_io.hpp"

namespace bankshot::sdl {

namespace {

// A thread that SDL makes, so that SDL frees what it keeps for each thread
// (the text of its last error) when the thread ends; it would leak on a
// thread of the standard library. Runs the work at once if no thread can be
// made.
class SdlThread {
public:
    SdlThread() = default;
    SdlThread(const SdlThread&) = delete;
    SdlThread& operator=(const SdlThread&) = delete;
    ~SdlThread() { join(); }

    void start(const char* name, std::function<void()> work) {
        join();
        work_ = std::move(work);
        thread_ = SDL_CreateThread(
            [](void* self) {
                static_cast<SdlThread*>(self)->work_();
                return 0;
            },
            name, this);
        if (!thread_) work_();
    }
    void join() {
        if (thread_) SDL_WaitThread(thread_, nullptr);
        thread_ = nullptr;
    }

private:
    SDL_Thread* thread_ = nullptr;
    std::function<void()> work_;
};

}  // namespace

struct SdlBackend::Impl {
    WindowOptions options;
    bool ok = false;
    std::string error;

    Window window;
    TextCache texts;
    Canvas canvas{window, texts};
    Input input;
    FrameHistory shown;  // what the window shows

    // Opening a sound device can take a tenth of a second or more (SDL tries
    // PulseAudio, then ALSA), so it opens on a thread of its own while the
    // first frames are drawn; sounds started meanwhile wait in the mixer.
    SDL_AudioDeviceID audio = 0;  // written by the opener, read once it is joined
    SdlThread audio_opener;
    std::atomic<bool> audio_tried{false};  // the opener is done, the device open or not
    bool first_frame_shown = false;
    Uint64 next_gamepad_look = 0;  // SDL ticks
    Mixer& mixer;  // the backend's

    explicit Impl(Mixer& backend_mixer) : mixer(backend_mixer) {}

    bool haptic_tried = false;
    SDL_Haptic* haptic = nullptr;

    bool quit = false;
    bool closed = false;

    ~Impl() { audio_settled(); }

    void start() {
        window.before_renderer_gone = [this] {
            texts.drop();
            shown.dirty = true;
        };
#ifdef __GLIBC__
        // Each thread that allocates would get a malloc arena of its own, a
        // heap that stays for good: the sound thread here, and the
        // ones SDL's sound start-up makes. The game allocates on one thread,
        // so one arena serves it all.
        mallopt(M_ARENA_MAX, 1);
#endif
        if (!window.open(options, error)) return;
        // A read of some tens of kilobytes: no thread is worth starting for it.
        texts.open(options.glyph_file);
        if (options.offscreen) mixer.give_up();
        ok = true;
    }

    // What the first frame need not wait for, begun once it is on screen and
    // the frame has returned: at the next poll or frame.
    void after_first_frame() {
        if (first_frame_shown || shown.frames_drawn == 0) return;
        first_frame_shown = true;
        if (options.offscreen) return;
        window.set_icon();
        input.start_gamepads();
        // Started once no other SDL subsystem is being set up: SDL's count of
        // them is not guarded against two threads.
        audio_opener.start("bankshot sound", [this] {
            start_audio();
            audio_tried = true;
        });
    }

    // Waits for the sound device to be open (or to have failed), before SDL
    // is set up or shut down any further.
    void audio_settled() { audio_opener.join(); }

    void start_audio() {
        // Unless the player named a driver, only those that could play here
        // are tried: each one tried loads its libraries for the whole run.
        const char* named = std::getenv("SDL_AUDIODRIVER");
        if (named == nullptr || *named == '\0') {
            std::vector<std::string> drivers;
            for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) drivers.emplace_back(SDL_GetAudioDriver(i));
            const std::string reachable = reachable_audio_drivers(
                drivers,
                [](const std::string& path) { return engine::path_exists(path); },
                [](const char* name) { return static_cast<const char*>(std::getenv(name)); });
            if (reachable.empty()) {
                std::fprintf(stderr, "warning: no audio device (no sound server or sound card here): running silent\n");
                mixer.give_up();
                return;
            }
            SDL_SetHint(SDL_HINT_AUDIODRIVER, reachable.c_str());
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "warning: no audio device (%s): running silent\n", SDL_GetError());
            mixer.give_up();
            return;
        }
        SDL_AudioSpec want{};
        SDL_AudioSpec have{};
        want.freq = kSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 1024;
        want.callback = [](void* user, Uint8* stream, int len) {
            static_cast<Mixer*>(user)->mix(reinterpret_cast<float*>(stream),
                                           len / static_cast<int>(sizeof(float)), 1);
        };
        want.userdata = &mixer;
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audio == 0) {
            std::fprintf(stderr, "warning: no audio device (%s): running silent\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            mixer.give_up();
            return;
        }
        // The sounds are synthesised only now that there is a device to play them.
        // Described wrongly, a sound is left out; the check and the game's
        // loading of scenes tell the same mistakes.
        engine::SoundBook book;
        std::vector<engine::ContentError> problems;
        if (!options.content_dir.empty()) engine::read_sounds(options.content_dir, book, problems);
        for (const auto& p : problems) std::fprintf(stderr, "warning: %s\n", p.to_string().c_str());
        mixer.set_sounds(synthesise_sounds(book, kSampleRate));
        SDL_PauseAudioDevice(audio, 0);
    }

    void stop() {
        audio_settled();
        if (audio) SDL_CloseAudioDevice(audio);
        audio = 0;
        if (haptic) SDL_HapticClose(haptic);
        haptic = nullptr;
        input.stop_gamepads();
        texts.close();
        window.close();
        SDL_Quit();
    }

    void follow_layout(engine::EnginePort& engine) {
        if (window.layout(error)) shown.dirty = true;
        if (!error.empty()) ok = false;
        const PixelRect& area = window.area();
        if (area.w > 0 && area.h > 0 && (engine.screen_width() != area.w || engine.screen_height() != area.h)) {
            engine.set_screen_size(area.w, area.h);
        }
    }

    void handle(engine::EnginePort& engine, const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                closed = true;
                return;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    follow_layout(engine);
                }
                if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    window.note_geometry();
                shown.dirty = true;  // exposed, shown, restored: the old picture may be gone
                return;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_F11) {
                    if (!e.key.repeat) window.toggle_fullscreen();
                    return;
                }
                break;
            default:
                break;
        }
        const Input::Effect effect = input.handle(engine, e, window);
        if (effect.player_active) shown.idle_frames = 0;
        if (effect.redraw) shown.dirty = true;
    }

    bool read(FramePixels& out, std::string* message, bool redraw = true) {
        if (!ok) {
            if (message) *message = error;
            return false;
        }
        if (!shown.has_last) {
            if (message) *message = "no frame has been drawn yet";
            return false;
        }
        // Pixels can be read only before the frame is shown, so draw it again
        // (unless what is on the window's surface is wanted as it stands).
        if (redraw) canvas.draw(shown.last, shown.shake_step, false);  // every pixel afresh: the reference
        const PixelRect& area = window.area();
        out.width = area.w;
        out.height = area.h;
        out.rgba.assign(static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h) * 4, 0);
        const SDL_Rect rect{area.x, area.y, area.w, area.h};
        const int result =
            SDL_RenderReadPixels(window.renderer(), &rect, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), area.w * 4);
        if (redraw) window.show();
        if (result != 0) {
            if (message) *message = std::string("reading the frame: ") + SDL_GetError();
            return false;
        }
        return true;
    }
};

SdlBackend::SdlBackend(const WindowOptions& options) : impl_(std::make_unique<Impl>(mixer_)) {
    impl_->options = options;
    impl_->start();
    if (!impl_->ok) impl_->stop();
}

SdlBackend::~SdlBackend() {
    if (impl_->ok) impl_->stop();
}

bool SdlBackend::ok() const { return impl_->ok; }
const std::string& SdlBackend::error() const { return impl_->error; }
int SdlBackend::game_width() const { return impl_->window.area().w; }
int SdlBackend::game_height() const { return impl_->window.area().h; }

bool SdlBackend::poll(engine::EnginePort& engine) {
    if (!impl_->ok) return false;
    impl_->after_first_frame();
    // A gamepad plugged in is found within half a second, but not while the
    // sound device opens: starting SDL's gamepad part then would race it.
    if (const Uint64 now = SDL_GetTicks64(); impl_->audio_tried && now >= impl_->next_gamepad_look) {
        impl_->next_gamepad_look = now + 500;
        impl_->input.look_for_gamepads();
    }
    impl_->follow_layout(engine);
    SDL_Event e;
    while (SDL_PollEvent(&e)) impl_->handle(engine, e);
    return !impl_->closed;
}

bool SdlBackend::save_png(const std::string& file, std::string* error) {
    FramePixels frame;
    return impl_->read(frame, error) && write_png(frame, file, error);
}

bool SdlBackend::read_frame(FramePixels& out, std::string* error) { return impl_->read(out, error); }
bool SdlBackend::read_shown(FramePixels& out, std::string* error) { return impl_->read(out, error, false); }

long long SdlBackend::frames_drawn() const { return impl_->shown.frames_drawn; }
int SdlBackend::layered_items() const { return impl_->canvas.layered_items(); }
void SdlBackend::set_sdl_triangles(bool on) { impl_->canvas.set_sdl_triangles(on); }
const std::vector<PixelRect>& SdlBackend::redrawn_parts() const { return impl_->shown.parts; }

namespace {

// Sleeps until an event comes (true) or `ms` have passed (false). SDL waits
// on the display connection, except with a joystick open, where it polls
// every millisecond: polling every 10 ms is a tenth of that work and still
// quick to answer.
bool wait_for_event(int ms) {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 || SDL_NumJoysticks() == 0) return SDL_WaitEventTimeout(nullptr, ms) == 1;
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms);
    for (;;) {
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
        const Uint64 now = SDL_GetTicks64();
        if (now >= end) return false;
        SDL_Delay(static_cast<Uint32>(std::min<Uint64>(10, end - now)));
    }
}

}  // namespace

int SdlBackend::run(engine::EnginePort& engine, const std::function<void()>& between_frames) {
    if (!impl_->ok) return 1;
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    using Seconds = std::chrono::duration<double>;
    // At most 60 frames a second, each at most 0.05 s of game time (the
    // longest step the game takes). Once the picture has stood still for half
    // a second the window sleeps until input comes or the engine has
    // something due, but at least every 0.16 s (eight fixed steps, so none is
    // dropped) for what behaviours do on their own; the frame after a sleep
    // takes all the time slept, so waits and ads keep time. Input ends the
    // wait, busy or idle: its frame comes at once, though never sooner than
    // half a tick after the one before (a stream of pointer moves does not
    // drive the game at its own rate).
    constexpr auto kTick = std::chrono::microseconds(16667);
    constexpr auto kSoonest = kTick / 2;
    constexpr double kLongestStep = 0.05;
    constexpr double kIdleTick = 0.16;
    constexpr int kIdleAfter = 30;
    auto last = Clock::now();
    bool slept = false;
    while (!impl_->quit) {
        const auto start = Clock::now();
        if (!poll(engine)) break;
        if (between_frames) between_frames();
        const double dt = impl_->options.steady_frames
                              ? 1.0 / 60.0
                              : std::clamp(Seconds(start - last).count(), 0.0, slept ? kIdleTick : kLongestStep);
        last = start;
        slept = false;
        engine.frame(dt);
        if (impl_->quit || engine.quit_requested()) break;
        auto until = start + std::chrono::duration_cast<Clock::duration>(kTick);
        if (impl_->shown.idle_frames >= kIdleAfter && !impl_->options.steady_frames) {
            const double due = std::min(kIdleTick, engine.seconds_to_next_change());
            const auto idle_until = start + std::chrono::duration_cast<Clock::duration>(Seconds(due));
            if (idle_until > until) {
                until = idle_until;
                slept = true;
            }
        }
        const auto left = std::chrono::ceil<milliseconds>(until - Clock::now()).count();
        if (left > 0 && wait_for_event(static_cast<int>(left))) {
            // A recording counts 1/60 s of game time a frame: its frames keep the tick.
            const auto gap = impl_->options.steady_frames ? std::chrono::duration_cast<Clock::duration>(kTick)
                                                          : std::chrono::duration_cast<Clock::duration>(kSoonest);
            const auto soonest = std::chrono::ceil<milliseconds>(start + gap - Clock::now()).count();
            if (soonest > 0) SDL_Delay(static_cast<Uint32>(soonest));
        }
    }
    return 0;
}

void SdlBackend::present(const engine::DrawList& frame) {
    Impl& d = *impl_;
    if (!d.ok) return;
    d.after_first_frame();
    switch (d.shown.draw(d.canvas, frame)) {
        case FrameHistory::Drawn::Nothing: break;
        case FrameHistory::Drawn::Parts: d.window.show(d.shown.parts); break;
        case FrameHistory::Drawn::Whole: d.window.show(); break;
    }
}

bool SdlBackend::vibrate() {
    Impl& d = *impl_;
    if (!d.haptic_tried) {
        // Only a pad can rumble here, so with none on the machine SDL's
        // haptic part (and the device library it loads) is not started;
        // the next call asks again.
        if (!d.input.gamepads_started()) return false;
        // Looked for on first use: scanning for devices slows the start.
        d.haptic_tried = true;
        d.audio_settled();
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
            d.haptic = SDL_HapticOpen(0);
            if (d.haptic && SDL_HapticRumbleInit(d.haptic) != 0) {
                SDL_HapticClose(d.haptic);
                d.haptic = nullptr;
            }
        }
    }
    return d.haptic && SDL_HapticRumblePlay(d.haptic, 0.75f, 400) == 0;
}

void SdlBackend::open_url(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) std::fprintf(stderr, "warning: cannot open %s: %s\n", url.c_str(), SDL_GetError());
}

void SdlBackend::quit() { impl_->quit = true; }

void SdlBackend::follow_window(engine::EnginePort& engine) {
    Impl& d = *impl_;
    if (!d.ok) return;
    d.after_first_frame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) d.closed = true;
        if (e.type == SDL_WINDOWEVENT) d.handle(engine, e);
    }
    d.follow_layout(engine);
}

void SdlBackend::raise() {
    if (impl_->ok) impl_->window.raise();
}

}  // namespace bankshot::sdl
