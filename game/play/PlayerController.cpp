#include "play/PlayerController.hpp"

#include "play/ground.hpp"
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
    InputManager* input = InputInstance.get();
    if (!input) return;  // a launcher without its aim input cannot do anything

    if (!input->hold) arrow().set_active(false);

    BallMoving = ball_in_flight();
    if (BallMoving) {
        object().sprite().set_enabled(false);
    } else {
        object().sprite().set_enabled(true);
        ControlPlayer();
    }

    if (shared.Ballrelease) {
        // Zeroing the drag ends the aim input's held release, so one drag launches once.
        input->swipeDelta = Vec2{};
        start_sequence(launch_balls());
        shared.Ballrelease = false;
    }
}

// Keys and the stick turn the arrow in the frame they act; a drag by hand
// turns it at the fixed step, which follows the aim input's frame.
void PlayerController::update() {
    const KeyAim& keys = key_aim();
    if (!keys.held() || BallMoving) return;
    InputManager* input = InputInstance.get();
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

void PlayerController::ControlPlayer() {
    InputManager* input = InputInstance.get();
    const Vec2 drag = input->swipeDelta;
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
        balldirection = dir;
        // Copies inherit the template's flag.
        ballprefab.root().body().set_simulated(true);
        shared.Ballrelease = true;
    }
}

Sequence PlayerController::launch_balls() {
    for (int i = 1; i <= Ballamount; ++i) {
        Object copy = spawn(ballprefab, object().position());
        const float s = float(speed);
        copy.body().set_velocity(Vec2{balldirection.x * s, balldirection.y * s});
        co_await wait(kSpawnInterval);
    }
}

BANKSHOT_REGISTER(PlayerController) {
    c.field("wrapper", &PlayerController::wrapper);
    c.field("InputInstance", &PlayerController::InputInstance);
    c.field("balldirection", &PlayerController::balldirection);
    c.field("Balllandingposition", &PlayerController::Balllandingposition);
    c.field("BallMoving", &PlayerController::BallMoving);
    c.field("Ballamount", &PlayerController::Ballamount);
    c.field("speed", &PlayerController::speed);
    c.field("groundinstance", &PlayerController::groundinstance);
    c.field("ballprefab", &PlayerController::ballprefab);
    c.reset([] { PlayerController::shared = {}; });
}

}  // namespace bankshot::game
