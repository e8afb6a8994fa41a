// A collectable coin of the bonus round: falls, then flies to the counter.
#pragma once

#include <vector>

#include "platform/audio.hpp"
#include "platform/objects.hpp"
#include "platform/physics.hpp"
#include "results/FallingObject.hpp"

namespace bankshot::game {

class BonusCoin : public FallingObject {
public:
    float fall_speed = 0.8f;  // fall rate factor before collection
    float fly_speed = 10.0f;         // fly speed after collection, units per second
    Vec2 target;                 // overwritten with the counter's place at start
    Vec2 position;
    bool collected = false;
    Body body_;
    int bonus_total = 0;
    // Set in the scene: the pickup sound.
    AudioSource pickup_sound;

    // Where the bonus counter stands.
    static constexpr Vec2 kCounterPoint{1.95f, 4.15f};
    static constexpr int kValue = 10;

    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        // Coins caught and still on their way to the counter: what the round
        // owes beyond what has arrived.
        std::vector<Ref<BonusCoin>> flying;
    };
    static Shared shared;

    // Pays what the caught coins still flying are worth, once: they are
    // taken off the screen and count no more.
    static int take_flying();

    void start() override;
    void update() override;
    void collision_begin(Object other) override;
};

inline BonusCoin::Shared BonusCoin::shared;

}  // namespace bankshot::game
