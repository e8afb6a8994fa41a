/*
 * Moves the group down each frame through the inherited fall(), which destroys it below the view.
 */
#include "results/BonusHurdleGroup.hpp"

#include "platform/registry.hpp"

namespace bankshot::game {

void BonusHurdleGroup::update() { fall(speed); }

BANKSHOT_REGISTER_AS(BonusHurdleGroup, "BonusMultipleBricks") { c.field("speed", &BonusHurdleGroup::speed); }

}  // namespace bankshot::game
