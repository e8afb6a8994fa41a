// A falling group of hurdles; its parts handle their own contacts.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class BonusMultipleBricks : public Behaviour {
public:
    float speed = 0.8f;  // fall rate factor

    void update() override;
};

}  // namespace bankshot::game
