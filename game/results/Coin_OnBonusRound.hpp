// A collectable coin of the bonus round: falls, then flies to the counter.
#pragma once

#include "platform/audio.hpp"
#include "platform/objects.hpp"
#include "platform/physics.hpp"

namespace bankshot::game {

class Coin_OnBonusRound : public Behaviour {
public:
    float speedfortrans = 0.8f;  // fall rate factor before collection
    float speed = 10.0f;         // fly speed after collection, units per second
    Vec2 target;                 // overwritten with the counter's place at start
    Vec2 position;
    Object targetposs;           // unused
    bool collected = false;
    Body rbb;
    int coins = 0;
    // Set in the scene: the pickup sound.
    AudioSource audd;

    // Where the bonus counter stands.
    static constexpr Vec2 kCounterPoint{1.95f, 4.15f};

    void start() override;
    void update() override;
    void collision_begin(Object other) override;

private:
    float out_of_sight_ = 0.0f;
};

}  // namespace bankshot::game
