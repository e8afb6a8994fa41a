// Back and forth between where an object starts and a marker beside it: the
// path of a moving goal and of a moving brick.
#pragma once

#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::game {

class Shuttle {
public:
    // An end counts as reached within this distance.
    static constexpr double kArriveDistance = 0.1;

    // Sets out from where `mover` stands towards `far_end`, which shares its parent.
    void begin(const Object& mover, const Object& far_end) {
        start_point_ = mover.local_position();
        end_point_ = far_end.local_position();
        heading_to_ = end_point_;
    }

    // Moves `mover` at most `step` towards the end it heads for, and turns
    // it round once it is there.
    void move(Object mover, float step) {
        const Vec3 now = move_towards(mover.local_position(), heading_to_, step);
        mover.set_local_position(now);
        if (distance(now, heading_to_) <= kArriveDistance) {
            heading_to_ = (heading_to_ == start_point_) ? end_point_ : start_point_;
        }
    }

private:
    Vec3 start_point_;
    Vec3 end_point_;
    Vec3 heading_to_;
};

}  // namespace bankshot::game
