// Gamepads through SDL's game-controller API, plugged in or out at any
// time: the left stick aims (or, on menus, steps the focus), the d-pad is the
// arrow keys, A is Enter, B, Back and Start are "back", the shoulders step
// through the special balls.
#pragma once

#include <SDL.h>

#include <map>
#include <vector>

#include "engine/key_input.hpp"
#include "platform/types.hpp"

namespace bankshot::sdl {

class Gamepads {
public:
    struct Action {
        bool aim = false;          // the stick's direction (screen axes, y up)...
        Vec2 direction;
        engine::Key key{};         // ...or a key going down or up
        bool down = false;
    };

    Gamepads() = default;
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;
    ~Gamepads() { stop(); }

    // Starts SDL's game-controller part; those already plugged in arrive as
    // device-added events.
    void start();
    void stop();
    int count() const { return static_cast<int>(open_.size()); }

    // What an event means; nothing for events of other kinds. `aiming`:
    // the engine's keys aim now, so the stick aims rather than steps.
    std::vector<Action> handle(const SDL_Event& e, bool aiming);

private:
    std::vector<Action> stick(SDL_JoystickID id, bool aiming);

    bool started_ = false;
    std::map<SDL_JoystickID, SDL_GameController*> open_;
    std::map<SDL_JoystickID, Vec2> sticks_;
    std::map<SDL_JoystickID, int> stepping_;  // the arrow the stick holds down on menus, -1 none
};

}  // namespace bankshot::sdl
