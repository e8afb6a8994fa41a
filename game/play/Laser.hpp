// A laser that blinks, fires its beam and closes, in an endless cycle.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class Laser : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        bool restart_all = false;
    };
    static Shared shared;

    // Set in the scene.
    Object warning_effect_1;
    Object warning_effect_2;
    Object beam;
    float blink_seconds = 0.5f;

    static constexpr float kBeamSeconds = 5.0f;
    static constexpr float kClosingSeconds = 2.0f;
    static constexpr const char* kCloseAnimation = "lasecloseanim";

    void start() override;
    void update() override;

private:
    Sequence laser_cycle();
    void restart_cycle();
    void show_effects(bool shown);

    // The one cycle running on this laser.
    SequenceId cycle_;
};

inline Laser::Shared Laser::shared;

}  // namespace bankshot::game
