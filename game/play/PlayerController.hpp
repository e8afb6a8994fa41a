// The ball launcher: aims its arrow against the drag and launches balls.
#pragma once

#include "play/InputManager.hpp"
#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::game {

class Floor;

class PlayerController : public Behaviour {
public:
    static constexpr float kMaximumPull = 160.0f;

    // Set in the scene.
    Object wrapper;
    Ref<InputManager> aim_input;
    int balls_per_launch = 1;
    Ref<Floor> floor;
    Template ball_template;

    Vec3 launch_direction;  // unit launch direction, overwritten at each launch
    Vec3 landing_position;
    bool ball_moving = false;
    int speed = 13;      // forced to 13 at start, whatever the scene gives

    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        bool launch_pending = false;  // a launch was triggered and its sequence has not begun yet
    };
    static Shared shared;

    void start() override;
    void update() override;
    void fixed_update() override;

private:
    void aim_from_drag();
    bool ball_in_flight();
    Sequence launch_balls();
    // The arrow is the parent of the wrapper set in the scene.
    Object flying_;  // the ball in flight found last, if any
    Object arrow() const { return wrapper.parent(); }
};

inline PlayerController::Shared PlayerController::shared;

}  // namespace bankshot::game
