#include "play/GoalSlider.hpp"

#include "platform/registry.hpp"

namespace bankshot::game {

namespace {
constexpr double kArrivedWithin = 0.1;
}  // namespace

void GoalSlider::start() {
    start_point = mover.local_position();
    end_point = far_end.local_position();
    heading_to = end_point;
}

void GoalSlider::update() { move(); }

void GoalSlider::move() {
    const Vec3 now = move_towards(mover.local_position(), heading_to, speed * time().delta_time());
    mover.set_local_position(now);
    if (distance(now, heading_to) <= kArrivedWithin) turn_back();
}

void GoalSlider::turn_back() { heading_to = (heading_to == start_point) ? end_point : start_point; }

BANKSHOT_REGISTER_AS(GoalSlider, "Goal_Movement") {
    c.field("speed", &GoalSlider::speed);
    c.field("childtransform", &GoalSlider::mover);
    c.field("transformB", &GoalSlider::far_end);
}

}  // namespace bankshot::game
