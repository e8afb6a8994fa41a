// The bonus round's falling coins and hurdles only ever move down: once wholly
// below the view they can never be seen again, and they are removed, so a long
// round does not pile up everything the player let fall by.
#pragma once

#include <limits>

#include "platform/drawing.hpp"

namespace bankshot::game {

// More than half the height of any coin (0.46) or hurdle (0.36).
inline constexpr float kOutOfSightMargin = 0.3f;

// The world height under which a falling object is out of sight for good;
// with no camera, nothing is.
inline float out_of_sight_below(const Camera& cam) {
    if (!cam) return -std::numeric_limits<float>::infinity();
    const float depth = cam.object().position().z;
    return cam.screen_to_world({0.0f, 0.0f, depth}).y - kOutOfSightMargin;
}

}  // namespace bankshot::game
