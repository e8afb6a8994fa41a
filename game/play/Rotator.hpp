// Turns its object steadily about its own axes.
#pragma once

#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::game {

class Rotator : public Behaviour {
public:
    Vec3 speed;  // degrees per second about x, y and z; set in the scene

    void update() override;
};

}  // namespace bankshot::game
