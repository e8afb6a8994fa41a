/*
 * Steps towards target by speed times the frame time on each update and puts the object at z 0,
 * whatever depth it had.
 */
#include "results/CoinPicker.hpp"

#include "platform/registry.hpp"

namespace bankshot::game {

void CoinPicker::start() { position = object().position().xy(); }

void CoinPicker::update() {
    Object self = object();
    const Vec2 next = move_towards(self.position().xy(), target, speed * time().delta_time());
    self.set_position({next.x, next.y, 0.0f});
}

BANKSHOT_REGISTER(CoinPicker) { c.field("speed", &CoinPicker::speed); }

}  // namespace bankshot::game
