#include "play/Lava_tile.hpp"

#include "play/ground.hpp"
#include "state/keys.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

void Lava_tile::collision_begin(Object other) {
    // Special balls are immune.
    if (other.tag() != tags::kBall) return;
    aud.play();
    spawn(ps_prefab, other.position());
    destroy(other);
    // The ground turns this into the loss panel; nothing waiting to be
    // launched fires meanwhile.
    ground::shared.gamelose = true;
    if (ground* g = ground::shared.instance.get()) g->drop_queued_shot();
}

BANKSHOT_REGISTER(Lava_tile) {
    c.field("aud", &Lava_tile::aud);
    c.field("ps_prefab", &Lava_tile::ps_prefab);
}

}  // namespace bankshot::game
