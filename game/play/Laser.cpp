/*
 * Runs a timed warning-and-beam sequence that starts itself again at its end. The update method
 * cuts in on flags shared with the floor's code: a retry restarts the cycle, a loss just hides the
 * beam.
 */
#include "play/Laser.hpp"

#include "play/Floor.hpp"
#include "platform/animation.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

void Laser::start() {
    shared.restart_all = false;
    cycle_ = start_sequence(laser_cycle());
}

void Laser::update() {
    // Both flags are one-shot: the first laser to see one handles it alone.
    if (shared.restart_all) {
        // Without this stop the old cycle would run on beside the new one, both switching the same
        // beam.
        stop_sequence(cycle_);
        beam.set_active(false);
        cycle_ = start_sequence(laser_cycle());
        shared.restart_all = false;
    }
    if (Floor::shared.level_lost) {
        // The cycle itself keeps running, so the beam returns at its next firing.
        beam.set_active(false);
        Floor::shared.level_lost = false;
    }
}

void Laser::show_effects(bool shown) {
    warning_effect_1.set_active(shown);
    warning_effect_2.set_active(shown);
}

Sequence Laser::laser_cycle() {
    const float w = blink_seconds;
    co_await wait(w);
    // Three blinks warn of the beam.
    for (int blink = 0; blink < 3; ++blink) {
        show_effects(true);
        co_await wait(w);
        show_effects(false);
        co_await wait(w);
    }
    show_effects(true);
    // With blink_seconds at 0.5 the beam comes on after 7 waits, 3.5 s, and stays 0.5 + 5 + 2 =
    // 7.5 s.
    beam.set_active(true);
    co_await wait(w);
    show_effects(false);
    co_await wait(kBeamSeconds);
    beam.animator().play(kCloseAnimation);
    co_await wait(kClosingSeconds);
    restart_cycle();
}

void Laser::restart_cycle() {
    cycle_ = start_sequence(laser_cycle());
    beam.set_active(false);
}

BANKSHOT_REGISTER_AS(Laser, "Laser_Operator") {
    c.field("ps1", &Laser::warning_effect_1);
    c.field("ps2", &Laser::warning_effect_2);
    c.field("laser", &Laser::beam);
    c.field("waittertimer", &Laser::blink_seconds);
    c.reset([] { Laser::shared = {}; });
}

}  // namespace bankshot::game
