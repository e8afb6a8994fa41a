// What the bonus round drops, hurdles and coins alike: it falls straight down
// and, once wholly below the view, can never be seen again and is removed, so
// a long round does not pile up everything the player let fall by.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class FallingObject : public Behaviour {
public:
    // More than half the height of any coin (0.46) or hurdle (0.36).
    static constexpr float kOutOfSightMargin = 0.3f;

    void start() override;

protected:
    // One frame's fall at `speed`; true when that took the object out of
    // sight, and it is destroyed.
    bool fall(float speed);

private:
    float out_of_sight_ = 0.0f;  // the height below which it is; with no camera, none
};

}  // namespace bankshot::game
