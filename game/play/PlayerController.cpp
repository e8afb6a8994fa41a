#include "play/PlayerController.hpp"

#include "play/Floor.hpp"
#include "state/keys.hpp"
#include "platform/drawing.hpp"
#include "platform/input.hpp"
#include "platform/physics.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

namespace {
constexpr int kLaunchSpeed = 13;
constexpr float kSpawnInterval = 0.1f;
}  // namespace

void PlayerController::start() {
    speed = kLaunchSpeed;
    arrow().set_active(false);
}

void PlayerController::fixed_update() {
    InputManager* input = aim_input.get();
    if (!input) return;  // a launcher without its aim input cannot do anything

    if (!input->hold) arrow().set_active(false);

    ball_moving = ball_in_flight();
    if (ball_moving) {
        object().sprite().set_enabled(false);
    } else {
        object().sprite().set_enabled(true);
        aim_from_drag();
    }

    if (shared.launch_pending) {
        // Zeroing the drag ends the aim input's held release, so one drag launches once.
        input->drag = Vec2{};
        start_sequence(launch_balls());
        shared.launch_pending = false;
    }
}

// Keys and the stick turn the arrow in the frame they act; a drag by hand
// turns it at the fixed step, which follows the aim input's frame.
void PlayerController::update() {
    const KeyAim& keys = key_aim();
    if (!keys.held() || ball_moving) return;
    InputManager* input = aim_input.get();
    if (!input || !input->object().active_in_hierarchy()) return;
    const Vec2 drag = keys.drag();
    const Vec3 d{-drag.x, -drag.y, 0.0f};
    if (d == Vec3{} || drag.y > 0.0f) return;
    arrow().set_up(d.normalized());
    arrow().set_active(true);
}

bool PlayerController::ball_in_flight() {
    // Names never change, so the ball found last time answers for the search
    // for as long as it stays in play.
    if (flying_.active_in_hierarchy()) return true;
    flying_ = find(names::kBallInFlight);
    return flying_.exists();
}

void PlayerController::aim_from_drag() {
    InputManager* input = aim_input.get();
    const Vec2 drag = input->drag;
    const Vec3 d{-drag.x, -drag.y, 0.0f};
    if (d == Vec3{}) return;
    if (drag.y > 0.0f) {
        arrow().set_active(false);
        return;
    }

    const Vec3 dir = d.normalized();
    arrow().set_up(dir);
    arrow().set_active(true);

    if (input->release) {
        arrow().set_active(false);
        launch_direction = dir;
        // Copies inherit the template's flag.
        ball_template.root().body().set_simulated(true);
        shared.launch_pending = true;
    }
}

Sequence PlayerController::launch_balls() {
    for (int i = 1; i <= balls_per_launch; ++i) {
        Object copy = spawn(ball_template, object().position());
        const float s = float(speed);
        copy.body().set_velocity(Vec2{launch_direction.x * s, launch_direction.y * s});
        co_await wait(kSpawnInterval);
    }
}

BANKSHOT_REGISTER(PlayerController) {
    c.field("wrapper", &PlayerController::wrapper);
    c.field("InputInstance", &PlayerController::aim_input);
    c.field("balldirection", &PlayerController::launch_direction);
    c.field("Balllandingposition", &PlayerController::landing_position);
    c.field("BallMoving", &PlayerController::ball_moving);
    c.field("Ballamount", &PlayerController::balls_per_launch);
    c.field("speed", &PlayerController::speed);
    c.field("groundinstance", &PlayerController::floor);
    c.field("ballprefab", &PlayerController::ball_template);
    c.reset([] { PlayerController::shared = {}; });
}

}  // namespace bankshot::game
