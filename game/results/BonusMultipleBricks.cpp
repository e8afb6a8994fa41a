/*
 * Moves the group down by a fixed-step distance on every update and destroys it once it drops
 * below the limit that start() takes from the main camera.
 */
#include "results/BonusMultipleBricks.hpp"

#include "results/out_of_sight.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

void BonusMultipleBricks::start() { out_of_sight_ = out_of_sight_below(main_camera()); }

void BonusMultipleBricks::update() {
    Object self = object();
    Vec3 p = self.position();
    p.y -= speed * time().fixed_delta_time();
    self.set_position(p);
    if (p.y < out_of_sight_) destroy(self);
}

BANKSHOT_REGISTER(BonusMultipleBricks) { c.field("speed", &BonusMultipleBricks::speed); }

}  // namespace bankshot::game
