/*
 * Lowers the group by one fall(speed) step each frame, with speed exposed through registration.
 */
#include "results/BonusMultipleBricks.hpp"

#include "platform/registry.hpp"

namespace bankshot::game {

void BonusMultipleBricks::update() { fall(speed); }

BANKSHOT_REGISTER(BonusMultipleBricks) { c.field("speed", &BonusMultipleBricks::speed); }

}  // namespace bankshot::game
