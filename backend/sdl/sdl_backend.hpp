// The window: SDL2 drawing, text, pointer and touch, sound, vibration,
// open-URL and quit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend.hpp"

namespace bankshot::engine {
class Engine;
}

namespace bankshot::sdl {

struct WindowOptions {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    bool offscreen = false;          // SDL's offscreen video driver (screenshots: no display, no sound)
    // Where the window's size, position and full-screen state are kept
    // between runs; empty for none. `size_given`: width and height were
    // asked for and win over the kept size.
    std::filesystem::path geometry_file;
    bool size_given = false;
    // Every frame is 1/60 s of game time, never slowed when the picture
    // stands still: what a recording needs to replay the same.
    bool steady_frames = false;
    std::filesystem::path content_dir;  // for sounds.json
};

// The game area of a frame as 8-bit RGBA, rows from the top.
struct FramePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Writes RGBA pixels as a PNG. False with a message on error.
bool write_png(const FramePixels& pixels, const std::filesystem::path& file, std::string* error);

class SdlBackend : public engine::Backend {
public:
    explicit SdlBackend(const WindowOptions& options);
    ~SdlBackend() override;

    // False, with a readable message, when no window could be made.
    bool ok() const;
    const std::string& error() const;

    // The game area inside the window (letterboxed 9:16), in game pixels.
    int game_width() const;
    int game_height() const;

    // Hands window events to the engine (pointer, touch, Esc, resize).
    // False once the window was closed.
    bool poll(engine::Engine& engine);

    // Writes the last presented frame as a PNG. False with a message on error.
    bool save_png(const std::filesystem::path& file, std::string* error);
    // The last presented frame's pixels. False with a message before the first frame.
    bool read_frame(FramePixels& out, std::string* error);
    // The pixels the window holds now, as the frames drawn so far left them
    // (on the software path a frame redraws only what changed).
    bool read_shown(FramePixels& out, std::string* error);

    // Frames actually drawn: a frame that would show what is already on
    // screen is skipped.
    long long frames_drawn() const;

    // Runs the game in real time until the window closes or the game quits;
    // `between_frames`, when given, is called before each frame.
    int run(engine::Engine& engine, const std::function<void()>& between_frames = {});

    bool wants_frames() const override { return true; }
    void present(const engine::DrawList& frame) override;
    int play_sound(const std::string& sound, float volume, bool loop) override;
    void stop_sound(int voice) override;
    bool sound_playing(int voice) const override;
    void set_muted(bool muted) override;
    bool vibrate() override;
    void open_url(const std::string& url) override;
    void quit() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bankshot::sdl
