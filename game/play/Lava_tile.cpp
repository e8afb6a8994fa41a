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
    // The ground turns this into the loss panel.
    ground::shared.gamelose = true;
}

BANKSHOT_REGISTER(Lava_tile) {
    c.field("aud", &Lava_tile::aud);
    c.field("ps_prefab", &Lava_tile::ps_prefab);
}

}  // namespace bankshot::game
