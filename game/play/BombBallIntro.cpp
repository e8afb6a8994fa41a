/*
 * Hides the goal's sprite and the covered objects while the panel is up. Closing the panel through
 * play starts a short timed sequence, and uncover then undoes what start hid.
 */
#include "play/BombBallIntro.hpp"

#include "platform/drawing.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

namespace {
// The covered objects come back only after the panel has gone.
constexpr float kRestoreDelay = 0.5f;
}  // namespace

void BombBallIntro::start() {
    intro_panel.set_active(true);
    // Just the sprite is switched off here, whereas the covered objects are deactivated whole;
    // uncover must mirror both.
    goal.sprite().set_enabled(false);
    for (Object& o : covered) o.set_active(false);
}

void BombBallIntro::play() {
    intro_panel.set_active(false);
    start_sequence(restore_later());
}

Sequence BombBallIntro::restore_later() {
    co_await wait(kRestoreDelay);
    uncover();
}

void BombBallIntro::uncover() {
    goal.sprite().set_enabled(true);
    for (Object& o : covered) o.set_active(true);
}

BANKSHOT_REGISTER(BombBallIntro) {
    c.field("objects_to_close", &BombBallIntro::covered);
    c.field("objs_on_intro", &BombBallIntro::intro_panel);
    c.field("goal_get", &BombBallIntro::goal);
    c.op("play", &BombBallIntro::play);
}

}  // namespace bankshot::game
