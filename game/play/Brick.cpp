#include "play/Brick.hpp"

#include "play/SpecialBallSelector.hpp"
#include "state/keys.hpp"
#include "platform/drawing.hpp"
#include "platform/physics.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

namespace {
// The blast shows before the brick goes.
constexpr float kVanishSeconds = 0.5f;
}  // namespace

void Brick::start() {
    blast_sound = object().audio();
    path_.begin(mover, far_end);
}

void Brick::update() {
    path_.move(mover, speed * time().delta_time());

    // Global and never switched back: once an invisible ball has been chosen,
    // it passes through bricks for the rest of the run.
    if (SpecialBallSelector::shared.invisible_ball_chosen) physics().ignore_layer_collision(kInvisibleBallLayer, kBrickLayer);
}

void Brick::collision_begin(Object other) {
    if (other.tag() != tags::kBombBall) return;
    blast_sound.play();
    object().sprite().set_enabled(false);
    start_sequence(vanish_then_destroy());
    spawn(blast, object().position());
    destroy(other);
    SpecialBallSelector::end_bomb_ball();
}

Sequence Brick::vanish_then_destroy() {
    co_await wait(kVanishSeconds);
    destroy(object());
}

BANKSHOT_REGISTER_AS(Brick, "brick") {
    c.field("blast", &Brick::blast);
    c.field("theobjectToIgnore", &Brick::ignored_object);
    c.field("speed", &Brick::speed);
    c.field("childtransform", &Brick::mover);
    c.field("transformB", &Brick::far_end);
}

}  // namespace bankshot::game
