// The window: SDL2 drawing, text, pointer and touch, sound, vibration,
// open-URL and quit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/sdl/picture.hpp"
#include "backend/sdl/sound.hpp"
#include "engine/window_backend.hpp"

namespace bankshot::engine {
class EnginePort;
}

namespace bankshot::sdl {

using engine::WindowOptions;

// The game area of a frame as 8-bit RGBA, rows from the top.
struct FramePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Writes RGBA pixels as a PNG. False with a message on error.
bool write_png(const FramePixels& pixels, const std::string& file, std::string* error);

class SdlBackend : public MixingBackend<engine::WindowBackend> {
public:
    explicit SdlBackend(const WindowOptions& options);
    ~SdlBackend() override;

    // False, with a readable message, when no window could be made.
    bool ok() const override;
    const std::string& error() const override;

    // The game area inside the window (letterboxed 9:16), in game pixels.
    int game_width() const override;
    int game_height() const override;

    // Hands window events to the engine (pointer, touch, Esc, resize).
    // False once the window was closed.
    bool poll(engine::EnginePort& engine);

    // Writes the last presented frame as a PNG. False with a message on error.
    bool save_png(const std::string& file, std::string* error) override;
    // The last presented frame's pixels. False with a message before the first frame.
    bool read_frame(FramePixels& out, std::string* error);
    // The pixels the window holds now, as the frames drawn so far left them
    // (on the software path a frame redraws only what changed).
    bool read_shown(FramePixels& out, std::string* error);

    // Frames actually drawn: a frame that would show what is already on
    // screen is skipped.
    long long frames_drawn() const;
    // Items of the last frame drawn from the still layer rather than afresh.
    int layered_items() const;
    // Triangles through SDL's own renderer rather than the game's rows of
    // pixels (which give the same picture): for checking the one by the other.
    void set_sdl_triangles(bool on);
    // What the last frame drawn redrew and put on screen: empty when it was
    // drawn whole.
    const std::vector<PixelRect>& redrawn_parts() const;

    // Runs the game in real time until the window closes or the game quits;
    // `between_frames`, when given, is called before each frame.
    int run(engine::EnginePort& engine, const std::function<void()>& between_frames = {}) override;

    bool wants_frames() const override { return true; }
    void present(const engine::DrawList& frame) override;
    bool vibrate() override;
    void open_url(const std::string& url) override;
    void quit() override;
    void raise() override;
    void follow_window(engine::EnginePort& engine) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bankshot::sdl
