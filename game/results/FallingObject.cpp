#include "results/FallingObject.hpp"

#include <limits>

#include "platform/drawing.hpp"

namespace bankshot::game {

void FallingObject::start() {
    const Camera cam = main_camera();
    if (!cam) {
        out_of_sight_ = -std::numeric_limits<float>::infinity();
        return;
    }
    const float depth = cam.object().position().z;
    out_of_sight_ = cam.screen_to_world({0.0f, 0.0f, depth}).y - kOutOfSightMargin;
}

bool FallingObject::fall(float speed) {
    Object self = object();
    Vec3 p = self.position();
    // Deliberately the fixed step, not the frame time: the fall per second
    // follows the frame rate.
    p.y -= speed * time().fixed_delta_time();
    self.set_position(p);
    if (p.y >= out_of_sight_) return false;
    destroy(self);
    return true;
}

}  // namespace bankshot::game
