// A brick: shuttles between two ends, blows up under a bomb ball and lets
// the invisible ball through.
#pragma once

#include "play/Shuttle.hpp"
#include "platform/audio.hpp"
#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::game {

class Brick : public Behaviour {
public:
    // The physics layers of the invisible ball and of bricks.
    static constexpr int kInvisibleBallLayer = 8;
    static constexpr int kBrickLayer = 9;
    // Set in the scene.
    Template blast;
    Object ignored_object;
    float speed = 0.0f;
    Object mover;
    Object far_end;

    AudioSource blast_sound;

    void start() override;
    void update() override;
    void collision_begin(Object other) override;

private:
    Sequence vanish_then_destroy();

    Shuttle path_;
};

}  // namespace bankshot::game
