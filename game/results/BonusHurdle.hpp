// A falling hurdle of the bonus round.
#pragma once

#include "results/FallingObject.hpp"

namespace bankshot::game {

class BonusHurdle : public FallingObject {
public:
    float speed = 0.8f;  // fall rate factor

    void update() override;
    void collision_begin(Object other) override;
};

}  // namespace bankshot::game
