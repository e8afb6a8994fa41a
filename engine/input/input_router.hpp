// The pointer and the buttons: pointer events queued between frames and
// applied at the start of the next, presses that land on buttons, and the
// driver's and the platform's ways of pressing a button by its binding or
// by the scene's "back" mark.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/engine_parts.hpp"
#include "platform/input.hpp"
#include "scene/node.hpp"

namespace bankshot::engine {

class Core;

enum class PointerAction { Down, Move, Up };

class PointerState : public Pointer {
public:
    bool pressed_this_frame() const override { return pressed; }
    bool held() const override { return down; }
    bool released_this_frame() const override { return released; }
    Vec2 position() const override { return pos; }
    long long press_number() const override { return presses; }
    bool press_on_control() const override { return on_control; }

    long long presses = 0;
    bool on_control = false;
    bool pressed = false;
    bool down = false;
    bool released = false;
    Vec2 pos;
};

// What the keys aim, kept by KeyInput; the scene's aim input reads it.
class KeyAimState : public KeyAim {
public:
    bool held() const override { return holding; }
    Vec2 drag() const override { return aim; }
    long long launches() const override { return launched; }

    bool holding = false;
    Vec2 aim;
    long long launched = 0;
};

class InputRouter final : public Buttons {
public:
    explicit InputRouter(Core& core) : core_(core) {}

    Pointer& pointer() { return pointer_; }
    KeyAimState& key_aim() { return key_aim_; }
    void queue(PointerAction action, Vec2 pixels) { queue_.push_back({action, pixels}); }
    // A new scene: nothing held, nothing queued.
    void reset();
    // The start of a frame: at most one press or release takes effect per
    // frame, so a quick tap is still seen as a press and then a release.
    // While an ad covers the screen the game sees no touch at all.
    void apply(bool ad_showing);

    // The topmost shown button under a screen point.
    Object button_at(Vec2 pixels) const override;
    // Presses the shown, interactable button bound to "Class.operation".
    bool press(const std::string& class_operation, std::string* error) override;
    // Presses the topmost shown, interactable button marked "back".
    bool back() override;

    // ---- for the keys and the gamepad (key_input.cpp) ----
    struct ButtonSpot {
        std::weak_ptr<detail::Node> node;
        Vec2 center;  // world units
        Vec2 size;
        float rotation = 0.0f;
        int pick = 0;
        bool focus = false;  // marked to take the focus first
    };
    // Shown, interactable buttons that do something and that a hand could
    // reach (no other button or panel over them), in scene order.
    std::vector<ButtonSpot> shown_buttons() const;
    // Clicks the button if it is still shown and interactable and no ad shows.
    bool click_shown(const std::weak_ptr<detail::Node>& button);
    // Whether a press at this point would land on a button or a panel.
    bool control_at(Vec2 pixels) const { return button_under(pixels, false) != nullptr; }
    bool held() const { return pointer_.down; }
    // Counts the resets, one a scene.
    long long resets() const { return resets_; }

private:
    struct Event {
        PointerAction action = PointerAction::Move;
        Vec2 pos;
    };
    template <class Pred>
    detail::Node* topmost_button(Pred pred) const;
    // The topmost shown button under a point; `interactable_only` skips locked ones.
    detail::Node* button_under(Vec2 pixels, bool interactable_only = true) const;
    void click(detail::Node& button);

    Core& core_;
    PointerState pointer_;
    KeyAimState key_aim_;
    std::vector<Event> queue_;
    std::weak_ptr<detail::Node> pressed_button_;
    long long resets_ = 0;
};

}  // namespace bankshot::engine
