/*
 * Hides the level's objects behind an introduction panel and brings them back half a second after
 * play() closes it.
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
    objs_on_intro.set_active(true);
    // Only the goal's sprite is switched off, whereas the listed objects are deactivated as a
    // whole.
    goal_get.sprite().set_enabled(false);
    for (Object& o : objects_to_close) o.set_active(false);
}

void BombBallIntro::play() {
    objs_on_intro.set_active(false);
    start_sequence(restore_later());
}

Sequence BombBallIntro::restore_later() {
    co_await wait(kRestoreDelay);
    thisfunction();
}

// Undoes what start() hid, so anything added there needs its counterpart here. The listed objects
// all end up active, whatever their state was before.
void BombBallIntro::thisfunction() {
    goal_get.sprite().set_enabled(true);
    for (Object& o : objects_to_close) o.set_active(true);
}

BANKSHOT_REGISTER(BombBallIntro) {
    c.field("objects_to_close", &BombBallIntro::objects_to_close);
    c.field("objs_on_intro", &BombBallIntro::objs_on_intro);
    c.field("goal_get", &BombBallIntro::goal_get);
    c.op("play", &BombBallIntro::play);
}

}  // namespace bankshot::game
