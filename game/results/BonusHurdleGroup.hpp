// A falling group of hurdles; its parts handle their own contacts.
#pragma once

#include "results/FallingObject.hpp"

namespace bankshot::game {

class BonusHurdleGroup : public FallingObject {
public:
    float speed = 0.8f;  // fall rate factor

    void update() override;
};

}  // namespace bankshot::game
