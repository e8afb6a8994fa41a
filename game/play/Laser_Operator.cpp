/*
 * Runs the laser as a timed sequence that warns, fires, closes and then starts its successor,
 * while update() reacts to the flags that the ground raises on a retry and on a loss.
 */
#include "play/Laser_Operator.hpp"

#include "play/ground.hpp"
#include "platform/animation.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

void Laser_Operator::start() {
    shared.retry = false;
    cycle_ = start_sequence(laser_cycle());
}

void Laser_Operator::update() {
    // Both flags are one-shot: the first laser to see one handles it alone.
    if (shared.retry) {
        // Stopping the old cycle first keeps two sequences from switching the same objects.
        stop_sequence(cycle_);
        laser.set_active(false);
        cycle_ = start_sequence(laser_cycle());
        shared.retry = false;
    }
    if (ground::shared.lostthegame) {
        // Only the beam is hidden; the cycle runs on and switches it on again in its turn.
        laser.set_active(false);
        ground::shared.lostthegame = false;
    }
}

void Laser_Operator::show_effects(bool shown) {
    ps1.set_active(shown);
    ps2.set_active(shown);
}

Sequence Laser_Operator::laser_cycle() {
    const float w = waittertimer;
    // With w at 0.5 the beam starts after 0.5 + 3 * 1.0 = 3.5 seconds and stays for 0.5 + 5 + 2 =
    // 7.5, so a pass takes 11.
    co_await wait(w);
    // Three blinks warn of the beam.
    for (int blink = 0; blink < 3; ++blink) {
        show_effects(true);
        co_await wait(w);
        show_effects(false);
        co_await wait(w);
    }
    show_effects(true);
    laser.set_active(true);
    co_await wait(w);
    show_effects(false);
    co_await wait(kBeamSeconds);
    laser.animator().play(kCloseAnimation);
    co_await wait(kClosingSeconds);
    restart_cycle();
}

void Laser_Operator::restart_cycle() {
    cycle_ = start_sequence(laser_cycle());
    laser.set_active(false);
}

BANKSHOT_REGISTER(Laser_Operator) {
    c.field("ps1", &Laser_Operator::ps1);
    c.field("ps2", &Laser_Operator::ps2);
    c.field("laser", &Laser_Operator::laser);
    c.field("waittertimer", &Laser_Operator::waittertimer);
    c.reset([] { Laser_Operator::shared = {}; });
}

}  // namespace bankshot::game
