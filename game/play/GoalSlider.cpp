/*
 * Leaves the motion to a Shuttle: start gives it both ends, then each update passes a step of
 * speed times frame time.
 */
#include "play/GoalSlider.hpp"

#include "platform/registry.hpp"

namespace bankshot::game {

void GoalSlider::start() { path_.begin(mover, far_end); }

void GoalSlider::update() { path_.move(mover, speed * time().delta_time()); }

BANKSHOT_REGISTER_AS(GoalSlider, "Goal_Movement") {
    c.field("speed", &GoalSlider::speed);
    c.field("childtransform", &GoalSlider::mover);
    c.field("transformB", &GoalSlider::far_end);
}

}  // namespace bankshot::game
