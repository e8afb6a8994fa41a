// A body that follows the held pointer sideways.
#pragma once

#include "platform/drawing.hpp"
#include "platform/objects.hpp"
#include "platform/physics.hpp"

namespace bankshot::game {

class MovingPlayer : public Behaviour {
public:
    // Set in the scene.
    float movement_speed = 4.5f;  // unused
    Body body;
    float speed = 0.0f;          // fraction of the remaining distance per second

    Vec2 target;  // target: x follows the pointer, y keeps the start height

    void start() override;
    void update() override;
    void fixed_update() override;

private:
    Camera camera_;
    bool following_ = false;
};

}  // namespace bankshot::game
