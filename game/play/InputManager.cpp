#include "play/InputManager.hpp"

#include "platform/animation.hpp"
#include "platform/input.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

namespace {
constexpr int kTutorialLevel = 1;
constexpr int kHintLevel = 4;
}  // namespace

void InputManager::start() { key_launches_ = key_aim().launches(); }

void InputManager::update() {
    Pointer& p = pointer();
    release = false;

    keys_step();
    if (!key_held_) pointer_step(p);

    if (hold) {
        if (!key_held_) drag = p.position() - press_point;
        if (level == kTutorialLevel) tutorial_hand.animator().play("movinngfinger");
        return;
    }

    if (level == kTutorialLevel) tutorial_hand.set_active(true);
    // The launcher runs on fixed steps, which may not fall between the release
    // frame and the next one: keep a pending downward or leftward drag
    // released, and any drag a key let go, until the launcher takes it.
    if (drag == Vec2{}) key_release_ = false;
    if (drag.x < 0.0f || drag.y < 0.0f || key_release_) {
        if (level == kTutorialLevel) tutorial_hand.animator().play("rutorialanim");
        release = true;
    }
}

// The keys hold an aim as a hand holds a drag, and Enter lets it go; a drag
// by hand comes first (the keys make none while the pointer is held).
void InputManager::keys_step() {
    const KeyAim& keys = key_aim();
    const bool launched = keys.launches() != key_launches_;
    key_launches_ = keys.launches();
    if (hold && !key_held_) return;
    if (launched || keys.held()) {
        if (!hold) begin_hold();
        key_held_ = true;
        hold = true;
        drag = keys.drag();
        if (launched) {
            let_go();
            key_release_ = true;
        }
    } else if (key_held_) {
        // The keys gave way (a panel, a press by hand): nothing is launched.
        key_held_ = false;
        hold = false;
        drag = Vec2{};
    }
}

void InputManager::pointer_step(Pointer& p) {
    // Only a press seen here, and not on a button or a panel, is an aim. One
    // missed while this was hidden (the Retry tap that shows it again) is not,
    // and a drag whose release went unseen is dropped rather than fired.
    const bool own_press = p.press_number() == aim_press_;
    if (hold && (!own_press || (!p.held() && !p.released_this_frame()))) {
        hold = false;
        drag = Vec2{};
    }

    if (p.pressed_this_frame()) {
        if (!p.press_on_control()) {
            aim_press_ = p.press_number();
            press_point = p.position();
            begin_hold();
            hold = true;
        }
    } else if (p.released_this_frame() && hold) {
        drag = p.position() - press_point;
        let_go();
    }
}

void InputManager::begin_hold() {
    key_release_ = false;
    if (level == kTutorialLevel) tutorial_hand.set_active(true);
}

void InputManager::let_go() {
    if (level == kTutorialLevel) tutorial_hand.set_active(false);
    if (level == kHintLevel) pointer_hint.set_active(false);
    release = true;
    hold = false;
    key_held_ = false;
}

void InputManager::drop_drag() {
    hold = false;
    key_held_ = false;
    key_release_ = false;
    release = false;
    drag = Vec2{};
}

BANKSHOT_REGISTER(InputManager) {
    c.field("release", &InputManager::release);
    c.field("hold", &InputManager::hold);
    c.field("swipeDelta", &InputManager::drag);
    c.field("speed", &InputManager::speed);
    c.field("hand", &InputManager::tutorial_hand);
    c.field("pointinhhand", &InputManager::pointer_hint);
    c.field("Level", &InputManager::level);
}

}  // namespace bankshot::game
