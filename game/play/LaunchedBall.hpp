// A launched ball: plays its bounce sound, and makes sure that a ball which can
// no longer reach anything still ends the attempt.
#pragma once

#include "platform/audio.hpp"
#include "platform/objects.hpp"
#include "platform/physics.hpp"

namespace bankshot::game {

class PlayerController;

class LaunchedBall : public Behaviour {
public:
    // Set in the scene.
    Body rigid_body;
    float speed = 0.0f;
    AudioSource bounce_sound;

    // Below this speed for kRestSeconds of scaled time a ball counts as at rest.
    static constexpr float kRestSpeed = 0.05f;
    static constexpr float kRestSeconds = 3.0f;

    void start() override;
    void fixed_update() override;
    void collision_begin(Object other) override;

private:
    void record_landing();
    bool at_rest();
    bool out_of_play_area() const;

    Ref<PlayerController> launcher;
    Body body_;  // this ball's own body, kept from start
    float slow_time_ = 0.0f;
    bool reported_ = false;
};

}  // namespace bankshot::game
