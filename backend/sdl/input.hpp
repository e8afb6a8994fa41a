// The player's hands: the mouse's left button or the first finger as the
// game's one pointer; the keys as the engine's keys (arrows, Enter and Space,
// Esc as "back", Tab and the number keys for picks); and the gamepads.
// Presses on the ad overlay and the banner stay with the window.
#pragma once

#include <SDL.h>

#include "backend/sdl/gamepad.hpp"
#include "backend/sdl/window.hpp"

#include "engine/backend.hpp"

namespace bankshot::engine {
class EnginePort;
}

namespace bankshot::sdl {

class Input {
public:
    struct Effect {
        bool player_active = false;  // the player is at it: run at full speed
        bool redraw = false;         // the window's picture changed (an ad was closed)
    };

    // Handles one pointer, touch, key or gamepad event; other events change nothing.
    Effect handle(engine::EnginePort& engine, const SDL_Event& e, const Window& window);

    // Gamepads: looked for from now on, plugged in or out while the game
    // runs; SDL's part for them starts once the machine shows one.
    void start_gamepads() { gamepads_.start_when_plugged(); }
    void look_for_gamepads() { gamepads_.look(); }
    void stop_gamepads() { gamepads_.stop(); }
    bool gamepads_started() const { return gamepads_.started(); }

private:
    // `game` is in game pixels, origin bottom-left. False when the press
    // went to the ad overlay or the banner rather than the game.
    bool press(engine::EnginePort& engine, Vec2 game, const PixelRect& area, Effect& effect);
    void escape(engine::EnginePort& engine, Effect& effect);
    void key(engine::EnginePort& engine, const SDL_KeyboardEvent& e, Effect& effect);
    void act(engine::EnginePort& engine, engine::Key key, int pick, bool down, Effect& effect);

    bool mouse_held_ = false;
    bool finger_held_ = false;
    SDL_FingerID finger_ = 0;
    Gamepads gamepads_;
};

}  // namespace bankshot::sdl
