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

    if (p.pressed_this_frame()) {
        initpostion = p.position();
        if (Level == kTutorialLevel) hand.set_active(true);
        hold = true;
    } else if (p.released_this_frame()) {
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
