// A falling hurdle of the bonus round.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class BonusRoundBricks : public Behaviour {
public:
    float speed = 0.8f;  // fall rate factor

    void start() override;
    void update() override;
    void collision_begin(Object other) override;

private:
    float out_of_sight_ = 0.0f;
};

}  // namespace bankshot::game
