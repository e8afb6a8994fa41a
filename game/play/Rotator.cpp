/*
 * Turns the object by its rate times the frame time, whatever the frame rate.
 */
#include "play/Rotator.hpp"

#include "platform/registry.hpp"

namespace bankshot::game {

void Rotator::update() { object().rotate(speed * time().delta_time()); }

BANKSHOT_REGISTER_AS(Rotator, "rotating_goal") { c.field("speed", &Rotator::speed); }

}  // namespace bankshot::game
