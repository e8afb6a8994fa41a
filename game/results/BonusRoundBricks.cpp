/*
 * Lowers a hurdle each frame and reacts to contacts by tag: ground starts a delayed removal, the
 * player ends the round through the controller's shared Lose flag, which update() reads.
 */
#include "results/BonusRoundBricks.hpp"

#include "results/BonusRound_Controller.hpp"
#include "state/keys.hpp"
#include "platform/registry.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {
constexpr float kRemoveAfterGround = 1.0f;
}  // namespace

void BonusRoundBricks::update() {
    if (!fall(speed) && BonusRound_Controller::shared.Lose) destroy(object());
}

void BonusRoundBricks::collision_begin(Object other) {
    if (!other.exists()) return;
    const std::string tag = other.tag();
    if (tag == tags::kGround) {
        log().info("Collided");
        // The hurdle stays for one second, and until then a touch by the player still sets Lose.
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
