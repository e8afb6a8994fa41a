/*
 * Samples the held pointer each frame in update() and moves the body on fixed steps, with poss
 * carrying the target from one to the other.
 */
#include "play/MovingPlayer.hpp"

#include <algorithm>

#include "platform/input.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

void MovingPlayer::start() {
    cam = main_camera();
    poss = rigidbody.position();
}

void MovingPlayer::update() {
    isMoving = pointer().held();
    if (!isMoving) return;
    const Vec2 px = pointer().position();
    poss.x = cam.screen_to_world({px.x, px.y, 0.0f}).x;
}

void MovingPlayer::fixed_update() {
    if (!isMoving) {
        rigidbody.set_velocity({0.0f, 0.0f});
        return;
    }
    const Vec2 p = rigidbody.position();
    // A speed of 5 and a step of 0.02 s cover 0.1 of the gap; the cap at 1 keeps a large speed
    // from overshooting.
    const float t = std::clamp(speed * time().fixed_delta_time(), 0.0f, 1.0f);
    rigidbody.move_position(p + (poss - p) * t);
}

BANKSHOT_REGISTER(MovingPlayer) {
    c.field("movementspeed", &MovingPlayer::movementspeed);
    c.field("rigidbody", &MovingPlayer::rigidbody);
    c.field("speed", &MovingPlayer::speed);
}

}  // namespace bankshot::game
