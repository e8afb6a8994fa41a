// Gamepads through SDL's game-controller API, plugged in or out at any
// time: the left stick aims (or, on menus, steps the focus), the d-pad is the
// arrow keys, A is Enter, B, Back and Start are "back", the shoulders step
// through the special balls.
#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend.hpp"
#include "platform/types.hpp"

namespace bankshot::sdl {

// Whether the input devices listed in `sys_input` (the kernel's
// /sys/class/input) show a joystick or gamepad: a joystick device node, or
// an event device with a joystick's or gamepad's buttons.
bool gamepad_listed(const std::string& sys_input);

// Watches for a gamepad to show up, without SDL: SDL's game-controller part
// keeps its whole database of pad mappings (over 100 KB) from the moment it
// starts, which a machine with no gamepad need never pay for.
class GamepadWatch {
public:
    GamepadWatch(std::string dev_input, std::string sys_input);
    ~GamepadWatch();
    GamepadWatch(const GamepadWatch&) = delete;
    GamepadWatch& operator=(const GamepadWatch&) = delete;

    // True once a gamepad is listed: at once if one already is, else after a
    // device node has come in `dev_input` (or `dev_input` itself has come).
    // Also true when devices cannot be watched here, so that SDL looks itself.
    bool seen();

private:
    void watch();

    std::string dev_input_, sys_input_;
    int fd_ = -1;
    int dev_watch_ = -1;
    bool seen_ = false;
};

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
    // Starts it once a gamepad shows up on this machine (look() checks).
    void start_when_plugged();
    void look();
    void stop();
    bool started() const { return started_; }
    int count() const { return static_cast<int>(open_.size()); }

    // What an event means; nothing for events of other kinds. `aiming`:
    // the engine's keys aim now, so the stick aims rather than steps.
    std::vector<Action> handle(const SDL_Event& e, bool aiming);

private:
    std::vector<Action> stick(SDL_JoystickID id, bool aiming);

    bool started_ = false;
    std::unique_ptr<GamepadWatch> watch_;
    std::map<SDL_JoystickID, SDL_GameController*> open_;
    std::map<SDL_JoystickID, Vec2> sticks_;
    std::map<SDL_JoystickID, int> stepping_;  // the arrow the stick holds down on menus, -1 none
};

}  // namespace bankshot::sdl
