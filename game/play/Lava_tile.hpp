// A lava tile: burns a plain ball and raises the loss.
#pragma once

#include "platform/audio.hpp"
#include "platform/objects.hpp"

namespace bankshot::game {

class Lava_tile : public Behaviour {
public:
    // Set in the scene.
    AudioSource aud;
    Template ps_prefab;

    void collision_begin(Object other) override;
};

}  // namespace bankshot::game
