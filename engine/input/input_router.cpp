/*
 * Turns queued pointer events into per-frame pointer state and button clicks. Events wait in the
 * queue until apply() plays them into pointer_; a release over the button that took the press ends
 * in click(). The back action, presses by binding and clicks from the keys skip the queue but
 * reach the same click(), which runs the button's bindings against its targets. Hit tests go
 * through button_under(), which turns pixels into world units with the main camera. The pressed
 * button is held weakly, so a node that goes away before the release simply gets no click.
 */
#include "input/input_router.hpp"

#include <cmath>

#include "core/core.hpp"

namespace bankshot::engine {

using detail::Node;

void InputRouter::reset() {
    // KeyInput compares this count with the one it saved to notice a new scene and drop its own
    // aim and focus.
    ++resets_;
    queue_.clear();
    pointer_ = PointerState{};
    // The launches by key go on being numbered for the run.
    key_aim_.holding = false;
    key_aim_.aim = {};
    pressed_button_.reset();
}

void InputRouter::apply(bool ad_showing) {
    // These two flags last one frame, so they are cleared before anything else, even under an ad;
    // `down` carries over.
    pointer_.pressed = false;
    pointer_.released = false;
    if (ad_showing) {
        // Touches made on the ad are thrown away, not saved for later, and a held press ends
        // without `released` or a click.
        queue_.clear();
        pointer_.down = false;
        if (auto b = pressed_button_.lock(); b && b->button) b->button->pressed = false;
        pressed_button_.reset();
        return;
    }
    // Moves are folded together up to the first press or release. With Move, Down, Move, Up
    // queued, this frame takes the first two and the next frame the rest.
    std::size_t used = 0;
    for (; used < queue_.size(); ++used) {
        const Event ev = queue_[used];
        if (ev.action == PointerAction::Move) {
            pointer_.pos = ev.pos;
            continue;
        }
        if (ev.action == PointerAction::Down) {
            pointer_.pos = ev.pos;
            if (pointer_.down) continue;
            pointer_.down = true;
            pointer_.pressed = true;
            ++pointer_.presses;
            // Locked buttons count here, while the lookup below passes over them.
            pointer_.on_control = button_under(ev.pos, false) != nullptr;
            if (Node* b = button_under(ev.pos)) {
                b->button->pressed = true;
                pressed_button_ = b->weak_from_this();
            }
            ++used;
            break;
        }
        // An Up whose press was dropped by an ad or a reset is ignored.
        if (!pointer_.down) continue;
        pointer_.down = false;
        pointer_.released = true;
        auto pressed = pressed_button_.lock();
        pressed_button_.reset();
        if (pressed && pressed->button) {
            pressed->button->pressed = false;
            // Sliding off the button before letting go cancels the click; sliding back onto it
            // does not.
            if (button_under(pointer_.pos) == pressed.get()) click(*pressed);
        }
        ++used;
        break;
    }
    queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(used));
}

// Of the shown buttons that `pred` accepts, the one drawn on top (the last
// in scene order among equals).
template <class Pred>
Node* InputRouter::topmost_button(Pred pred) const {
    Node* best = nullptr;
    int best_order = 0;
    core_.tree().walk_active([&](Node& n) {
        if (!n.button || !pred(n)) return;
        const int order = n.sprite ? n.sprite->desc.order : n.label ? n.label->desc.order : 0;
        // `!best` lets the first button in even when its order is negative; the starting 0 is no
        // floor.
        if (!best || order >= best_order) {
            best = &n;
            best_order = order;
        }
    });
    return best;
}

Node* InputRouter::button_under(Vec2 pixels, bool interactable_only) const {
    const Vec3 w = core_.screen_to_world(core_.tree().main_camera(), {pixels.x, pixels.y, 0});
    return topmost_button([&](const Node& n) {
        if (interactable_only && !n.button->interactable) return false;
        const Vec3 c = n.world_position();
        // The box is centred on the node, edges included, and ignores rotation: a width of 2 at x
        // = 5 covers 4 to 6.
        return std::fabs(w.x - c.x) <= n.button->size.x / 2 && std::fabs(w.y - c.y) <= n.button->size.y / 2;
    });
}

Object InputRouter::button_at(Vec2 pixels) const {
    Node* n = button_under(pixels);
    return n ? Object(n->weak_from_this()) : Object();
}

void InputRouter::click(Node& button) {
    if (!button.button || !button.button->desc) return;
    // A binding may remove the button itself; this keeps the node alive until the loop is done.
    auto keep = button.shared_from_this();
    const auto& bindings = button.button->desc->on_click;
    const auto targets = button.button->targets;
    // Binding i acts on target i. A target that is gone, perhaps through an earlier binding, is
    // skipped and the rest still run.
    for (std::size_t i = 0; i < bindings.size() && i < targets.size(); ++i) {
        auto t = targets[i].lock();
        if (!t || t->destroyed) continue;
        const BindingDesc& b = bindings[i];
        if (!b.is_call) {
            core_.set_active(*t, b.value);
            continue;
        }
        for (std::size_t k = 0; k < t->behaviours.size(); ++k) {
            auto& s = t->behaviours[k];
            // The first live behaviour of the bound class takes the call, and the search stops
            // there.
            if (s.cls != b.cls || s.behaviour->removed()) continue;
            auto target = s.behaviour;
            b.op->call(*target);
            break;
        }
    }
}

// Only a back button a hand could reach counts: a panel that offers no way
// back covers the screen's own, and back then does nothing under it.
bool InputRouter::back() {
    if (core_.services().ads().showing()) return false;
    const Node* cam = core_.tree().main_camera();
    Node* best = topmost_button([&](const Node& n) {
        if (!n.button->desc || !n.button->desc->back || !n.button->interactable) return false;
        // Only the centre is tested, and locked buttons count as cover.
        return button_under(core_.world_to_screen(cam, n.world_position()).xy(), false) == &n;
    });
    if (!best) return false;
    click(*best);
    return true;
}

bool InputRouter::press(const std::string& class_operation, std::string* error) {
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    if (core_.services().ads().showing()) return fail("an ad is showing");
    std::vector<Node*> bound;
    // Hidden buttons are gathered too, so that the error can tell a hidden button from a missing
    // binding. Clicking waits until the walk is over, since a click can change the tree.
    core_.tree().walk_all([&](Node& n) {
        if (!n.button || !n.button->desc) return;
        for (auto& b : n.button->desc->on_click)
            if (b.is_call && b.class_operation == class_operation) {
                bound.push_back(&n);
                return;
            }
    });
    if (bound.empty()) return fail("no button is bound to " + class_operation);
    bool shown = false;
    for (Node* n : bound) {
        if (!n->active_in_hierarchy()) continue;
        shown = true;
        if (!n->button->interactable) continue;
        click(*n);
        return true;
    }
    return fail(shown ? "the button bound to " + class_operation + " is not interactable"
                      : "the button bound to " + class_operation + " is hidden");
}

// What the keys and the gamepad see of the buttons.
std::vector<InputRouter::ButtonSpot> InputRouter::shown_buttons() const {
    std::vector<ButtonSpot> out;
    const Node* cam = core_.tree().main_camera();
    core_.tree().walk_active([&](Node& n) {
        // A button without bindings is not listed, yet it still covers those beneath it in the
        // test below.
        if (!n.button || !n.button->desc || !n.button->interactable || n.button->desc->on_click.empty()) return;
        const Vec3 at = core_.world_to_screen(cam, n.world_position());
        if (button_under(at.xy(), false) != &n) return;
        out.push_back({n.weak_from_this(), n.world_position().xy(), n.button->size, n.world_rotation(),
                       n.button->desc->pick, n.button->desc->focus});
    });
    return out;
}

bool InputRouter::click_shown(const std::weak_ptr<Node>& button) {
    if (core_.services().ads().showing()) return false;
    auto n = button.lock();
    // The handle may come from an earlier list, so its state is checked again; cover is not.
    if (!n || n->destroyed || !n->button || !n->button->interactable || !n->active_in_hierarchy()) return false;
    click(*n);
    return true;
}

}  // namespace bankshot::engine
