// A brick: shuttles between two ends, blows up under a bomb ball and lets
// the invisible ball through.
#pragma once

#include "platform/audio.hpp"
#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::game {

class brick : public Behaviour {
public:
    // The physics layers of the invisible ball and of bricks.
    static constexpr int kInvisibleBallLayer = 8;
    static constexpr int kBrickLayer = 9;
    // An end counts as reached within this distance.
    static constexpr double kArriveDistance = 0.1;

    Vec3 posA;
    Vec3 posB;
    Vec3 nextpos;

    // Set in the scene.
    Template blast;
    Object theobjectToIgnore;
    float speed = 0.0f;
    Object childtransform;
    Object transformB;

    AudioSource aud;

    void start() override;
    void update() override;
    void collision_begin(Object other) override;

private:
    Sequence vanish_then_destroy();
};

}  // namespace bankshot::game
