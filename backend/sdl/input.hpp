// The player's hands: the mouse's left button or the first finger as the
// game's one pointer, and Esc as "back". Presses on the ad overlay and the
// banner stay with the window.
#pragma once

#include <SDL.h>

#include "backend/sdl/window.hpp"

namespace bankshot::engine {
class Engine;
}

namespace bankshot::sdl {

class Input {
public:
    struct Effect {
        bool player_active = false;  // the player is at it: run at full speed
        bool redraw = false;         // the window's picture changed (an ad was closed)
    };

    // Handles one pointer, touch or key event; other events change nothing.
    Effect handle(engine::Engine& engine, const SDL_Event& e, const Window& window);

private:
    // `game` is in game pixels, origin bottom-left. False when the press
    // went to the ad overlay or the banner rather than the game.
    bool press(engine::Engine& engine, Vec2 game, const PixelRect& area, Effect& effect);
    void escape(engine::Engine& engine, Effect& effect);

    bool mouse_held_ = false;
    bool finger_held_ = false;
    SDL_FingerID finger_ = 0;
};

}  // namespace bankshot::sdl
