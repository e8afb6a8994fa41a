#include "play/LavaTile.hpp"

#include "play/Floor.hpp"
#include "state/keys.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

void LavaTile::collision_begin(Object other) {
    // Special balls are immune.
    if (other.tag() != tags::kBall) return;
    burn_sound.play();
    spawn(burn_effect, other.position());
    destroy(other);
    // The ground turns this into the loss panel; nothing waiting to be
    // launched fires meanwhile.
    Floor::shared.lava_loss_pending = true;
    if (Floor* g = Floor::shared.instance.get()) g->drop_queued_shot();
}

BANKSHOT_REGISTER_AS(LavaTile, "Lava_tile") {
    c.field("aud", &LavaTile::burn_sound);
    c.field("ps_prefab", &LavaTile::burn_effect);
}

}  // namespace bankshot::game
