/*
 * Samples the pointer once per frame and moves the body at the fixed step; the target and the
 * following flag carry the result from one to the other.
 */
#include "play/MovingPlayer.hpp"

#include <algorithm>

#include "platform/input.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

void MovingPlayer::start() {
    camera_ = main_camera();
    target = body.position();
}

void MovingPlayer::update() {
    following_ = pointer().held();
    if (!following_) return;
    const Vec2 px = pointer().position();
    target.x = camera_.screen_to_world({px.x, px.y, 0.0f}).x;
}

void MovingPlayer::fixed_update() {
    if (!following_) {
        body.set_velocity({0.0f, 0.0f});
        return;
    }
    const Vec2 p = body.position();
    // At speed 5 and a 0.02 s step, t is 0.1, a tenth of the remaining gap. The clamp stops a
    // large speed from overshooting the target.
    const float t = std::clamp(speed * time().fixed_delta_time(), 0.0f, 1.0f);
    body.move_position(p + (target - p) * t);
}

BANKSHOT_REGISTER(MovingPlayer) {
    c.field("movementspeed", &MovingPlayer::movement_speed);
    c.field("rigidbody", &MovingPlayer::body);
    c.field("speed", &MovingPlayer::speed);
}

}  // namespace bankshot::game
