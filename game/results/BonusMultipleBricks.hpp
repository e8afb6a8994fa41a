// A falling group of hurdles; its parts handle their own contacts.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class BonusMultipleBricks : public Behaviour {
public:
    float speed = 0.8f;  // fall rate factor

    void start() override;
    void update() override;

private:
    float out_of_sight_ = 0.0f;
};

}  // namespace bankshot::game
