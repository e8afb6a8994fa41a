// Turns the player's single-pointer drag into the launcher's aim input.
#pragma once

#include "platform/input.hpp"
#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::game {

class InputManager : public Behaviour {
public:
    bool release = false;
    bool hold = false;
    // Pixels from the press point to the pointer; the launcher zeroes it after a launch.
    Vec2 drag;
    float speed = 0.01f;
    Object tutorial_hand;          // level 1's tutorial hand
    Object pointer_hint;  // level 4's pointer hint
    int level = 0;

    void start() override;
    void update() override;

    // Forgets the drag held or waiting for the launcher (a loss cancels it).
    void drop_drag();

private:
    void keys_step();
    void pointer_step(Pointer& p);
    void begin_hold();
    void let_go();

    Vec2 press_point;
    long long aim_press_ = -1;     // the pointer's number of the press being aimed with
    long long key_launches_ = 0;   // the keys' launches seen so far
    bool key_held_ = false;        // the hold is the keys'
    bool key_release_ = false;     // a drag the keys let go waits for the launcher
};

}  // namespace bankshot::game
