// A lava tile: burns a plain ball and raises the loss.
#pragma once

#include "platform/audio.hpp"
#include "platform/objects.hpp"

namespace bankshot::game {

class LavaTile : public Behaviour {
public:
    // Set in the scene.
    AudioSource burn_sound;
    Template burn_effect;

    void collision_begin(Object other) override;
};

}  // namespace bankshot::game
