/*
 * Scales the turn by the frame time, so the rate holds at any frame rate.
 */
#include "play/rotating_goal.hpp"

#include "platform/registry.hpp"

namespace bankshot::game {

void rotating_goal::update() { object().rotate(speed * time().delta_time()); }

BANKSHOT_REGISTER(rotating_goal) { c.field("speed", &rotating_goal::speed); }

}  // namespace bankshot::game
