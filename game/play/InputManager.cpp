#include "play/InputManager.hpp"

#include "platform/animation.hpp"
#include "platform/input.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

namespace {
constexpr int kTutorialLevel = 1;
constexpr int kHintLevel = 4;
}  // namespace

void InputManager::update() {
    Pointer& p = pointer();
    release = false;

    // Only a press seen here, and not on a button or a panel, is an aim. One
    // missed while this was hidden (the Retry tap that shows it again) is not,
    // and a drag whose release went unseen is dropped rather than fired.
    const bool own_press = p.press_number() == aim_press_;
    if (hold && (!own_press || (!p.held() && !p.released_this_frame()))) {
        hold = false;
        swipeDelta = Vec2{};
    }

    if (p.pressed_this_frame()) {
        if (!p.press_on_control()) {
            aim_press_ = p.press_number();
            initpostion = p.position();
            if (Level == kTutorialLevel) hand.set_active(true);
            hold = true;
        }
    } else if (p.released_this_frame() && hold) {
        if (Level == kTutorialLevel) hand.set_active(false);
        if (Level == kHintLevel) pointinhhand.set_active(false);
        release = true;
        hold = false;
        swipeDelta = p.position() - initpostion;
    }

    if (hold) {
        swipeDelta = p.position() - initpostion;
        if (Level == kTutorialLevel) hand.animator().play("movinngfinger");
        return;
    }

    if (Level == kTutorialLevel) hand.set_active(true);
    // The launcher runs on fixed steps, which may not fall between the release
    // frame and the next one: keep a pending downward or leftward drag released.
    if (swipeDelta.x < 0.0f || swipeDelta.y < 0.0f) {
        if (Level == kTutorialLevel) hand.animator().play("rutorialanim");
        release = true;
    }
}

BANKSHOT_REGISTER(InputManager) {
    c.field("release", &InputManager::release);
    c.field("hold", &InputManager::hold);
    c.field("swipeDelta", &InputManager::swipeDelta);
    c.field("speed", &InputManager::speed);
    c.field("hand", &InputManager::hand);
    c.field("pointinhhand", &InputManager::pointinhhand);
    c.field("Level", &InputManager::Level);
}

}  // namespace bankshot::game
