/*
 * Lowers a hurdle each frame; touching the player destroys both and sets the controller's shared
 * lost flag, on which the other hurdles remove themselves in their next update.
 */
#include "results/BonusHurdle.hpp"

#include "results/BonusRoundController.hpp"
#include "state/keys.hpp"
#include "platform/registry.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {
constexpr float kRemoveAfterGround = 1.0f;
}  // namespace

void BonusHurdle::update() {
    // A true result means fall() has already destroyed the object, so the loss check is skipped.
    if (!fall(speed) && BonusRoundController::shared.lost) destroy(object());
}

void BonusHurdle::collision_begin(Object other) {
    if (!other.exists()) return;
    const std::string tag = other.tag();
    if (tag == tags::kGround) {
        log().info("Collided");
        destroy(object(), kRemoveAfterGround);
    }
    if (tag == tags::kPlayer) {
        BonusRoundController::shared.lost = true;
        destroy(object());
        destroy(other);
    }
}

BANKSHOT_REGISTER_AS(BonusHurdle, "BonusRoundBricks") { c.field("speed", &BonusHurdle::speed); }

}  // namespace bankshot::game
