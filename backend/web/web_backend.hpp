// The browser: the window's own rasteriser draws each frame into a pixel
// buffer, of which the page puts what changed on its <canvas>; pointer,
// touch and keys come from the page's events; sound goes out through Web
// Audio, vibration through navigator.vibrate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/sdl/sound.hpp"
#include "engine/backend.hpp"

namespace bankshot::engine {
class EnginePort;
}

namespace bankshot::web {

struct WebOptions {
    int width = 540;   // the canvas's backing store, device pixels
    int height = 960;
    std::string content_dir;  // for sounds.json
    std::string glyph_file;   // the outlines texts are drawn with
};

// What a pointer did, as the page tells it.
enum class PointerAction { Down = 0, Move = 1, Up = 2 };

class WebBackend : public sdl::MixingBackend<engine::Backend> {
public:
    explicit WebBackend(const WebOptions& options);
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    bool ok() const;
    const std::string& error() const;
    int game_width() const;
    int game_height() const;

    // The canvas now has this many device pixels.
    void resize(engine::EnginePort& engine, int width, int height);
    // A mouse or a pen (`finger` < 0) or a finger, at device pixels of the
    // canvas from its top-left.
    void pointer(engine::EnginePort& engine, PointerAction action, int finger, float x, float y);
    // A key by its DOM `code` ("ArrowLeft", "Enter", "Digit1", ...).
    void key(engine::EnginePort& engine, const std::string& code, bool down, bool shift, bool repeat);
    // A gamepad's left stick (x right, y down, -1..1): it aims while the keys aim.
    void stick(engine::EnginePort& engine, float x, float y);
    // The page's audio graph asks for `frames` samples (mono, at `rate`).
    void mix(float* out, int frames);
    int sample_rate() const;
    // The page's audio may start now (the player touched it): sounds are synthesised.
    void start_sound();

    // The game area's pixels of the last frame, drawn afresh, as RGBA rows
    // from the top. False before the first frame.
    bool read_frame(int& width, int& height, std::vector<std::uint8_t>& rgba);
    long long frames_drawn() const;
    // Frames in a row that put nothing new on the canvas, with no input
    // between them: the page then slows down.
    int idle_frames() const;

    bool wants_frames() const override { return true; }
    void present(const engine::DrawList& frame) override;
    bool vibrate() override;
    void open_url(const std::string& url) override;
    void quit() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bankshot::web
