// A backend with a window, as the program sees it. The window backend lives
// in a module of its own that the program opens only when a window is asked
// for, so a run without one never loads the window's libraries; this header
// is all the two sides share.
#pragma once

#include <functional>
#include <string>

#include "engine/backend.hpp"

namespace bankshot::engine {

struct WindowOptions {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    bool offscreen = false;          // SDL's offscreen video driver (screenshots: no display, no sound)
    // Where the window's size, position and full-screen state are kept
    // between runs; empty for none. `size_given`: width and height were
    // asked for and win over the kept size.
    std::string geometry_file;
    bool size_given = false;
    // Every frame is 1/60 s of game time, never slowed when the picture
    // stands still: what a recording needs to replay the same.
    bool steady_frames = false;
    std::string content_dir;  // for sounds.json
    std::string glyph_file;   // the outlines texts are drawn with
};

class WindowBackend : public Backend {
public:
    // False, with a readable message, when no window could be made.
    virtual bool ok() const = 0;
    virtual const std::string& error() const = 0;

    // The game area inside the window (letterboxed 9:16), in game pixels.
    virtual int game_width() const = 0;
    virtual int game_height() const = 0;

    // Runs the game in real time until the window closes or the game quits;
    // `between_frames`, when given, is called before each frame.
    virtual int run(EnginePort& engine, const std::function<void()>& between_frames = {}) = 0;

    // Writes the last presented frame as a PNG. False with a message on error.
    virtual bool save_png(const std::string& file, std::string* error) = 0;

    // Brings the window to the front (another launch asked for it).
    virtual void raise() = 0;

    // Between the frames of a script played in the window: follows resizes
    // and redraws what was uncovered. The player's input is not taken while
    // a script plays; a closed window ends the run once the script is done.
    virtual void follow_window(EnginePort& engine) = 0;
};

// The module's one entry point, looked up by this name. The program passes
// the interface version and the game version it was built with; a module
// built otherwise returns null rather than hand over an object whose layout
// may differ. Raise the interface version whenever this header changes.
inline constexpr int kWindowModuleInterface = 5;
inline constexpr const char* kWindowModuleEntry = "bankshot_open_window";
using OpenWindowFunction = WindowBackend* (*)(int interface_version, const char* game_version,
                                              const WindowOptions* options);

// The module's other entry point: a message box for the player, with no
// window of the game's own (a refusal to start). 0 once the player closed
// it; non-zero when none could be shown.
inline constexpr const char* kMessageBoxEntry = "bankshot_message_box";
using MessageBoxFunction = int (*)(int interface_version, const char* title, const char* text);

}  // namespace bankshot::engine
