// Flies its object to the world origin and leaves it there.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class CoinPicker : public Behaviour {
public:
    float speed = 10.0f;  // units per second of frame time
    Vec2 target;          // the world origin
    Vec2 position;

    void start() override;
    void update() override;
};

}  // namespace bankshot::game
