// Turns the player's single-pointer drag into the launcher's aim input.
#pragma once

#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::game {

class InputManager : public Behaviour {
public:
    bool release = false;
    bool hold = false;
    // Pixels from the press point to the pointer; the launcher zeroes it after a launch.
    Vec2 swipeDelta;
    float speed = 0.01f;
    Object hand;          // level 1's tutorial hand
    Object pointinhhand;  // level 4's pointer hint
    int Level = 0;

    void update() override;

private:
    Vec2 initpostion;
    long long aim_press_ = -1;  // the pointer's number of the press being aimed with
};

}  // namespace bankshot::game
