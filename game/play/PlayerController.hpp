// The ball launcher: aims its arrow against the drag and launches balls.
#pragma once

#include "play/InputManager.hpp"
#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::game {

class ground;

class PlayerController : public Behaviour {
public:
    static constexpr float maximumpull = 160.0f;

    // Set in the scene.
    Object wrapper;
    Ref<InputManager> InputInstance;
    int Ballamount = 1;
    Ref<ground> groundinstance;
    Template ballprefab;

    Vec3 balldirection;  // unit launch direction, overwritten at each launch
    Vec3 Balllandingposition;
    bool BallMoving = false;
    int speed = 13;      // forced to 13 at start, whatever the scene gives

    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        bool Ballrelease = false;  // a launch was triggered and its sequence has not begun yet
    };
    static Shared shared;

    void start() override;
    void update() override;
    void fixed_update() override;

private:
    void ControlPlayer();
    bool ball_in_flight();
    Sequence launch_balls();
    // The arrow is the parent of the wrapper set in the scene.
    Object flying_;  // the ball in flight found last, if any
    Object arrow() const { return wrapper.parent(); }
};

inline PlayerController::Shared PlayerController::shared;

}  // namespace bankshot::game
