#include "results/BonusMultipleBricks.hpp"

#include "platform/registry.hpp"

namespace bankshot::game {

void BonusMultipleBricks::update() {
    Object self = object();
    Vec3 p = self.position();
    p.y -= speed * time().fixed_delta_time();
    self.set_position(p);
}

BANKSHOT_REGISTER(BonusMultipleBricks) { c.field("speed", &BonusMultipleBricks::speed); }

}  // namespace bankshot::game
