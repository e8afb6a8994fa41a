#include "play/brick.hpp"

#include "play/Ballcontroller.hpp"
#include "state/keys.hpp"
#include "platform/drawing.hpp"
#include "platform/physics.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

namespace {
// The blast shows before the brick goes.
constexpr float kVanishSeconds = 0.5f;
}  // namespace

void brick::start() {
    aud = object().audio();
    posA = childtransform.local_position();
    posB = transformB.local_position();
    nextpos = posB;
}

void brick::update() {
    const Vec3 moved = move_towards(childtransform.local_position(), nextpos, speed * time().delta_time());
    childtransform.set_local_position(moved);
    if (distance(moved, nextpos) <= kArriveDistance) nextpos = (nextpos == posA) ? posB : posA;

    // Global and never switched back: once an invisible ball has been chosen,
    // it passes through bricks for the rest of the run.
    if (Ballcontroller::shared.invisibleball_active) physics().ignore_layer_collision(kInvisibleBallLayer, kBrickLayer);
}

void brick::collision_begin(Object other) {
    if (other.tag() != tags::kBombBall) return;
    aud.play();
    object().sprite().set_enabled(false);
    start_sequence(vanish_then_destroy());
    spawn(blast, object().position());
    destroy(other);
    Ballcontroller::end_bomb_ball();
}

Sequence brick::vanish_then_destroy() {
    co_await wait(kVanishSeconds);
    destroy(object());
}

BANKSHOT_REGISTER(brick) {
    c.field("blast", &brick::blast);
    c.field("theobjectToIgnore", &brick::theobjectToIgnore);
    c.field("speed", &brick::speed);
    c.field("childtransform", &brick::childtransform);
    c.field("transformB", &brick::transformB);
}

}  // namespace bankshot::game
