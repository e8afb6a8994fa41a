/*
 * Converts positions between an object's parent and the world, going up through the parents;
 * setting reverses the steps of reading.
 */
#include "scene/node.hpp"

namespace bankshot::detail {

// With a parent at (10, 0) turned 90, local (2, 0) becomes (10, 2).
Vec3 Node::world_position() const {
    if (!parent) return local_position;
    const Vec3 base = parent->world_position();
    const Vec2 turned = rotated(local_position.xy(), parent->world_rotation());
    return {base.x + turned.x, base.y + turned.y, base.z + local_position.z};
}

void Node::set_world_position(Vec3 world) {
    if (!parent) {
        local_position = world;
        return;
    }
    const Vec3 d = world - parent->world_position();
    const Vec2 local = rotated(d.xy(), -parent->world_rotation());
    local_position = {local.x, local.y, d.z};
}

}  // namespace bankshot::detail
