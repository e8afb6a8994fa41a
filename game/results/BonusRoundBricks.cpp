/*
 * Drops one hurdle until it leaves the view, touches the ground or hits the player. A hit on the
 * player sets the controller's shared Lose flag, which hurdles of this type poll in update(), so
 * one collision clears them all.
 */
#include "results/BonusRoundBricks.hpp"

#include "results/BonusRound_Controller.hpp"
#include "results/out_of_sight.hpp"
#include "state/keys.hpp"
#include "platform/registry.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {
constexpr float kRemoveAfterGround = 1.0f;
}  // namespace

void BonusRoundBricks::start() { out_of_sight_ = out_of_sight_below(main_camera()); }

void BonusRoundBricks::update() {
    Object self = object();
    Vec3 p = self.position();
    // Deliberately the fixed step, not the frame time: the fall per second
    // follows the frame rate.
    p.y -= speed * time().fixed_delta_time();
    self.set_position(p);

    if (BonusRound_Controller::shared.Lose || p.y < out_of_sight_) destroy(self);
}

void BonusRoundBricks::collision_begin(Object other) {
    if (!other.exists()) return;
    const std::string tag = other.tag();
    if (tag == tags::kGround) {
        log().info("Collided");
        // The hurdle stays for a second after touching the ground, and update() keeps lowering it
        // meanwhile.
        destroy(object(), kRemoveAfterGround);
    }
    if (tag == tags::kPlayer) {
        BonusRound_Controller::shared.Lose = true;
        destroy(object());
        destroy(other);
    }
}

BANKSHOT_REGISTER(BonusRoundBricks) { c.field("speed", &BonusRoundBricks::speed); }

}  // namespace bankshot::game
