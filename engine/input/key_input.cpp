#include "input/key_input.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/core.hpp"
#include "engine/key_names.hpp"
#include "engine/sim_ads.hpp"
#include "scene/node.hpp"

namespace bankshot::engine {

using detail::Node;

namespace {

// The key drag's length, as a share of the screen's height: any length aims
// the same, this one keeps the pointer on the screen.
constexpr float kDragLength = 0.2f;
// How far the stick must lean before it aims.
constexpr float kStickDeadZone = 0.5f;

float area(Vec2 size) { return std::fabs(size.x * size.y); }

}  // namespace

bool parse_key(const std::string& name, Key& key, int& pick) {
    static const std::pair<const char*, Key> kNames[] = {
        {"left", Key::Left},   {"right", Key::Right},       {"up", Key::Up},
        {"down", Key::Down},   {"enter", Key::Confirm},     {"space", Key::Confirm},
        {"escape", Key::Back}, {"tab", Key::NextPick},      {"backtab", Key::PreviousPick},
    };
    pick = 0;
    for (const auto& [n, k] : kNames) {
        if (name != n) continue;
        key = k;
        return true;
    }
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') {
        key = Key::Pick;
        pick = name[0] - '0';
        return true;
    }
    return false;
}

std::string key_name(Key key, int pick) {
    switch (key) {
        case Key::Left: return "left";
        case Key::Right: return "right";
        case Key::Up: return "up";
        case Key::Down: return "down";
        case Key::Confirm: return "enter";
        case Key::Back: return "escape";
        case Key::NextPick: return "tab";
        case Key::PreviousPick: return "backtab";
        case Key::Pick: return std::to_string(pick);
    }
    return {};
}

// ---- the keys ----------------------------------------------------------------

bool KeyInput::aiming_now() const {
    if (core_.services().ads().showing() || core_.input().control_at(centre())) return false;
    // Where a press in the middle would land on a panel, a hand would not be
    // aiming either.
    bool marked = false;
    core_.tree().walk_active([&](Node& n) {
        if (n.desc && n.desc->aim_keys) marked = true;
    });
    return marked;
}

bool KeyInput::aiming() const { return aiming_now(); }

Vec2 KeyInput::centre() const {
    return {static_cast<float>(core_.services().width()) * 0.5f, static_cast<float>(core_.services().height()) * 0.5f};
}

// The launcher aims away from the drag, so aiming up is a drag down. Worked
// out as a hand's drag is, from a point on the screen to the press point, so
// that fully left or right the drag lies level.
Vec2 KeyInput::drag() const {
    const float length = static_cast<float>(core_.services().height()) * kDragLength;
    const float a = to_radians(angle_);
    return (centre() + Vec2{-std::sin(a), -std::cos(a)} * length) - centre();
}

void KeyInput::start_drag() {
    if (dragging_ || core_.input().held()) return;
    KeyAimState& aim = core_.input().key_aim();
    aim.holding = true;
    aim.aim = drag();
    sent_angle_ = angle_;
    dragging_ = true;
}

// A launch lets go of the drag the aim makes; giving way lets go without a launch.
void KeyInput::end_drag(bool launch) {
    if (!dragging_) return;
    KeyAimState& aim = core_.input().key_aim();
    aim.holding = false;
    if (launch) {
        aim.aim = drag();
        ++aim.launched;
    }
    dragging_ = false;
}

void KeyInput::turn(float degrees) { angle_ = std::clamp(angle_ + degrees, -kMaxTurn, kMaxTurn); }

void KeyInput::reset_for_scene() {
    scene_ = core_.input().resets();
    angle_ = 0.0f;
    dragging_ = false;  // the load dropped the pointer and its queue
    held_[0] = held_[1] = false;
    focus_.reset();
    last_pick_ = 0;
}

void KeyInput::key_down(Key key, int number) {
    if (scene_ != core_.input().resets()) reset_for_scene();
    if (core_.services().ads().showing()) return;
    const bool was_shown = show_focus_;
    show_focus_ = true;  // a player at the keys sees where they are
    switch (key) {
        case Key::Back: core_.input().back(); return;
        case Key::Pick: pick(number); return;
        case Key::NextPick: next_pick(1); return;
        case Key::PreviousPick: next_pick(-1); return;
        default: break;
    }
    if (aiming_now()) {
        if (key == Key::Left || key == Key::Right) {
            const int i = key == Key::Left ? 0 : 1;
            if (!held_[i]) {
                held_[i] = true;
                held_for_[i] = 0.0;
                turn(i == 0 ? -kTapTurn : kTapTurn);
            }
            if (dragging_) core_.input().key_aim().aim = drag();
            else start_drag();
            sent_angle_ = angle_;
        } else if (key == Key::Confirm) {
            start_drag();
            end_drag(true);
        }
        return;
    }
    switch (key) {
        case Key::Left: move_focus({-1.0f, 0.0f}); break;
        case Key::Right: move_focus({1.0f, 0.0f}); break;
        case Key::Up: move_focus({0.0f, 1.0f}); break;
        case Key::Down: move_focus({0.0f, -1.0f}); break;
        case Key::Confirm:
            // The first press shows where the focus is; the next one presses it.
            if (was_shown && !focus_.expired() && core_.input().click_shown(focus_)) break;
            move_focus({});
            break;
        default:
            break;
    }
}

void KeyInput::key_up(Key key) {
    if (key == Key::Left) held_[0] = false;
    if (key == Key::Right) held_[1] = false;
}

void KeyInput::aim_toward(Vec2 direction) {
    if (scene_ != core_.input().resets()) reset_for_scene();
    if (std::hypot(direction.x, direction.y) < kStickDeadZone || !aiming_now()) return;
    // Below the horizon the stick aims along it, on its own side.
    const float degrees = to_degrees(std::atan2(direction.x, direction.y));
    angle_ = std::clamp(degrees, -kMaxTurn, kMaxTurn);
    if (dragging_) core_.input().key_aim().aim = drag();
    else start_drag();
    sent_angle_ = angle_;
}

bool KeyInput::pick(int number) {
    for (const auto& b : core_.input().shown_buttons()) {
        if (b.pick != number || !core_.input().click_shown(b.node)) continue;
        last_pick_ = number;
        return true;
    }
    return false;
}

bool KeyInput::next_pick(int step) {
    std::vector<int> picks;
    for (const auto& b : core_.input().shown_buttons())
        if (b.pick > 0) picks.push_back(b.pick);
    if (picks.empty()) return false;
    std::sort(picks.begin(), picks.end());
    picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
    // The first pick after (or before) the last one pressed, round the end.
    auto it = std::upper_bound(picks.begin(), picks.end(), last_pick_);
    int next = 0;
    if (step >= 0) {
        next = it == picks.end() ? picks.front() : *it;
    } else {
        auto lower = std::lower_bound(picks.begin(), picks.end(), last_pick_);
        next = lower == picks.begin() ? picks.back() : *std::prev(lower);
    }
    return pick(next);
}

void KeyInput::pointer_pressed() {
    show_focus_ = false;
    end_drag(false);
}

// Nearest button whose centre lies that way, off-line ones counting double;
// with no direction, or no focus yet, the button marked to take it first,
// else the largest (the screen's main action, as a rule).
void KeyInput::move_focus(Vec2 direction) {
    const auto buttons = core_.input().shown_buttons();
    show_focus_ = true;
    if (buttons.empty()) return;
    const auto current = focus_.lock();
    const InputRouter::ButtonSpot* from = nullptr;
    for (const auto& b : buttons)
        if (b.node.lock() == current) from = &b;
    if (!from || (direction.x == 0.0f && direction.y == 0.0f)) {
        if (from) return;
        const auto marked = std::find_if(buttons.begin(), buttons.end(), [](const auto& b) { return b.focus; });
        if (marked != buttons.end()) {
            focus_ = marked->node;
            return;
        }
        const auto largest = std::max_element(buttons.begin(), buttons.end(), [](const auto& a, const auto& b) {
            return area(a.size) < area(b.size);
        });
        focus_ = largest->node;
        return;
    }
    const InputRouter::ButtonSpot* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (const auto& b : buttons) {
        if (&b == from) continue;
        const Vec2 v = b.center - from->center;
        const float along = v.x * direction.x + v.y * direction.y;
        if (along <= 0.01f) continue;
        const float across = std::fabs(v.x * direction.y - v.y * direction.x);
        const float score = along + 2.0f * across;
        if (score < best_score) {
            best_score = score;
            best = &b;
        }
    }
    if (best) focus_ = best->node;
}

Object KeyInput::focused() const {
    if (!show_focus_ || aiming_now()) return {};
    auto n = focus_.lock();
    if (!n || n->destroyed || !n->active_in_hierarchy()) return {};
    return Object(focus_);
}

void KeyInput::before_frame(double dt) {
    if (scene_ != core_.input().resets()) reset_for_scene();
    core_.overlay_items.clear();
    // With no key at work and no focus drawn there is nothing to keep up, and
    // the look for an aim (a walk of the tree) is skipped on every frame.
    if (!dragging_ && !held_[0] && !held_[1] && !show_focus_) return;
    if (aiming_now()) {
        for (int i = 0; i < 2; ++i) {
            if (!held_[i]) continue;
            held_for_[i] += dt;
            if (held_for_[i] > kHoldDelay) turn(static_cast<float>((i == 0 ? -kTurnSpeed : kTurnSpeed) * dt));
        }
        if (dragging_ && angle_ != sent_angle_) {
            core_.input().key_aim().aim = drag();
            sent_angle_ = angle_;
        }
        return;
    }
    // A panel came up, or the aim went away: let go without aiming.
    end_drag(false);
    held_[0] = held_[1] = false;

    if (!show_focus_) return;
    const auto buttons = core_.input().shown_buttons();
    // A new screen or panel: the focus goes to its main button.
    const auto current = focus_.lock();
    if (std::none_of(buttons.begin(), buttons.end(), [&](const auto& b) { return b.node.lock() == current; }))
        move_focus({});
    for (const auto& b : buttons) {
        if (b.node.lock() != focus_.lock()) continue;
        DrawItem ring;
        ring.shape = ShapeKind::RoundedRect;
        ring.center = b.center;
        ring.rotation = b.rotation;
        ring.size = {std::fabs(b.size.x) + 0.2f, std::fabs(b.size.y) + 0.2f};
        ring.corner_radius = std::min(0.25f, std::min(ring.size.x, ring.size.y) * 0.5f);
        ring.fill = {1.0f, 1.0f, 1.0f, 0.0f};
        ring.outline = {1.0f, 0.89f, 0.36f, 1.0f};
        ring.outline_width = 0.07f;
        ring.order = std::numeric_limits<int>::max();
        core_.overlay_items.push_back(ring);
    }
}

}  // namespace bankshot::engine
