// The keyboard and the gamepad as a player expects them. In a scene that
// asks for it (an object marked "aim_keys"), the arrow keys or the stick turn
// an aim that starts straight up, and Space, Enter or the A button launch; they
// hold and let go the drag a hand would make (the World's KeyAim), which the
// scene's aim input reads beside the pointer, so the launcher's rules stay
// its own. On every other screen, and where a panel covers the middle of the
// screen, the arrows move a drawn focus between the buttons and Enter presses
// the focused one. Number keys and Tab press the buttons marked "pick".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/backend.hpp"
#include "engine/engine_parts.hpp"
#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::detail {
struct Node;
}

namespace bankshot::engine {

class Core;

class KeyInput final : public Keys {
public:
    // Degrees a tap of Left or Right turns the aim; held, it turns on at kTurnSpeed.
    static constexpr float kTapTurn = 1.0f;
    static constexpr float kTurnSpeed = 40.0f;  // degrees a second
    static constexpr double kHoldDelay = 0.25;  // seconds held before it turns on its own
    static constexpr float kMaxTurn = 90.0f;    // from straight up, either way

    explicit KeyInput(Core& core) : core_(core) {}

    void key_down(Key key, int pick = 0);
    void key_up(Key key);
    // The stick: aims along `direction` (screen axes, y up) once it is pushed
    // far enough; a stick at rest changes nothing.
    void aim_toward(Vec2 direction);
    // A real pointer was pressed: the focus hides and a key drag gives way.
    void pointer_pressed();

    // Before each frame: turning, the drag's pointer events, the focus drawing.
    void before_frame(double unscaled_dt);

    // Whether the keys aim now (otherwise they move the focus).
    bool aiming() const override;
    float aim_degrees() const override { return angle_; }
    // The focused button while the focus is drawn; empty otherwise.
    Object focused() const override;

private:
    // Presses the shown button marked with this pick number. False if none.
    bool pick(int number);
    // Presses the next (or, for a negative step, the previous) shown pick
    // after the one pressed last. False if none.
    bool next_pick(int step);
    bool aiming_now() const;
    Vec2 centre() const;
    // The drag that the aim stands for, in pixels.
    Vec2 drag() const;
    void start_drag();
    void end_drag(bool launch);
    void turn(float degrees);
    void move_focus(Vec2 direction);
    void reset_for_scene();

    Core& core_;
    long long scene_ = -1;
    float angle_ = 0.0f;
    bool dragging_ = false;
    float sent_angle_ = 0.0f;
    bool held_[2] = {false, false};  // Left, Right
    double held_for_[2] = {0.0, 0.0};
    std::weak_ptr<detail::Node> focus_;
    bool show_focus_ = false;
    int last_pick_ = 0;
};

}  // namespace bankshot::engine
