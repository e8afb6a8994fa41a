// What a frame shows: sprites and labels of shown objects, in sorting order
// then scene order, with animation applied on top of the game's positions.
#include <algorithm>
#include <cmath>

#include "core/core.hpp"

namespace bankshot::engine {

using detail::Node;

namespace {

// What an animation adds to an object at one moment. The defaults change nothing, so an object
// without a running state can use this as it stands.
struct Pose {
    Vec2 offset;
    float scale = 1.0f;
    float alpha = 1.0f;
    float rotation = 0.0f;
};

template <class T, class Get>
T sample(const std::vector<AnimKey>& keys, float t, T fallback, Get get) {
    const AnimKey* before = nullptr;
    const AnimKey* after = nullptr;
    for (const AnimKey& k : keys) {
        const auto v = get(k);
        if (!v) continue;
        if (k.t <= t) before = &k;
        if (k.t >= t && !after) after = &k;
    }
    if (!before && !after) return fallback;
    if (!before) return *get(*after);
    // A time exactly on a key makes both pointers meet there, and two keys sharing that time give
    // equal times. Both cases return the later key's value, and u below never divides by zero.
    if (!after || after == before || after->t <= before->t) return *get(*before);
    const float u = (t - before->t) / (after->t - before->t);
    const T a = *get(*before), b = *get(*after);
    return a + (b - a) * u;
}

Pose pose_of(const detail::AnimatorState& a) {
    Pose p;
    if (!a.desc || a.state.empty()) return p;
    auto it = a.desc->states.find(a.state);
    if (it == a.desc->states.end()) return p;
    const AnimState& s = it->second;
    // Kept as a double until it is wrapped or capped, so a loop that has run for long loses no
    // precision before the narrowing to float. With a duration of 2, time 5 becomes 1 in a loop
    // and 2 otherwise, which holds the last pose.
    double t = a.time;
    if (s.loop) t = std::fmod(t, double(s.duration));
    else t = std::min(t, double(s.duration));
    const float ft = float(t);
    p.offset = sample<Vec2>(s.keys, ft, Vec2{}, [](const AnimKey& k) { return k.offset; });
    p.scale = sample<float>(s.keys, ft, 1.0f, [](const AnimKey& k) { return k.scale; });
    p.alpha = sample<float>(s.keys, ft, 1.0f, [](const AnimKey& k) { return k.alpha; });
    p.rotation = sample<float>(s.keys, ft, 0.0f, [](const AnimKey& k) { return k.rotation; });
    return p;
}

Color darker(Color c) { return {c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, c.a}; }

// What the main camera shows: its place, its height and its background.
void take_camera(DrawList& out, const Node* cam) {
    // The list is reused between frames, so the defaults are put back first; otherwise the last
    // camera's values would stay.
    out.camera_center = {};
    out.camera_height = 10.0f;
    out.background_top = DrawList{}.background_top;
    out.background_bottom = DrawList{}.background_bottom;
    if (!cam) return;
    out.camera_center = cam->world_position().xy();
    // The camera's size is half the height shown: 5 shows 10 units.
    out.camera_height = cam->camera->size * 2.0f;
    if (cam->camera->background) {
        out.background_top = *cam->camera->background;
        // A top colour alone fills both ends, which makes the background flat.
        out.background_bottom = cam->camera->background_bottom.value_or(*cam->camera->background);
    } else if (cam->camera->background_bottom) {
        out.background_bottom = *cam->camera->background_bottom;
    }
}

// Where an object is drawn: its place, turn, scale and fade with the
// animation of the object and of every parent applied, innermost first,
// and the look of a button on it. A sprite and a label of one object are
// placed alike: they stand, turn and fade together.
DrawItem placed(const Node& n) {
    Vec2 center = n.world_position().xy();
    float rotation = n.world_rotation();
    float scale = 1.0f, alpha = 1.0f;
    Vec2 turn{1.0f, 1.0f};
    for (const Node* a = &n; a; a = a->parent) {
        // A turn about the y or x axis is drawn flat, as a narrowing by its cosine: 60 degrees
        // halves the width and 180 mirrors it. This counts for parents without an animator too.
        turn.x *= std::cos(to_radians(a->euler.y));
        turn.y *= std::cos(to_radians(a->euler.x));
        if (!a->animator) continue;
        const Pose p = pose_of(*a->animator);
        const Vec2 pivot = a->world_position().xy();
        // The pose turns and scales about the animated object's own place. A centre 2 to the right
        // of the pivot, with scale 0.5 and offset (0, 1), lands at (1, 1) from it.
        center = pivot + p.offset + rotated(center - pivot, p.rotation) * p.scale;
        rotation += p.rotation;
        scale *= p.scale;
        alpha *= p.alpha;
    }
    const float look_alpha = n.button && !n.button->interactable ? 0.5f : 1.0f;
    DrawItem item;
    item.center = center;
    item.rotation = rotation;
    item.scale = {scale * turn.x, scale * turn.y};
    item.alpha = alpha * look_alpha;
    return item;
}

DrawItem sprite_item(const Node& n, const DrawItem& at) {
    const SpriteDesc& d = n.sprite->desc;
    const bool pressed = n.button && n.button->pressed;
    DrawItem item = at;
    item.kind = DrawItem::Kind::Shape;
    item.order = d.order;
    item.shape = d.shape;
    item.size = d.size;
    item.corner_radius = d.radius;
    item.points = d.points;
    // A pressed button darkens its fill and gradient but keeps its outline.
    item.fill = pressed ? darker(d.color) : d.color;
    item.has_gradient = d.has_gradient;
    item.gradient_bottom = pressed ? darker(d.gradient) : d.gradient;
    item.outline_width = d.outline_width;
    item.outline = d.outline;
    return item;
}

DrawItem label_item(const Node& n, const DrawItem& at) {
    const LabelDesc& d = n.label->desc;
    DrawItem item = at;
    item.kind = DrawItem::Kind::Text;
    item.order = d.order;
    item.text = n.label->text;
    item.text_size = d.size;
    item.align = d.align;
    item.bold = d.bold;
    item.text_color = d.color;
    return item;
}

}  // namespace

void Core::build_draw_list(DrawList& out) const {
    out.items.clear();
    take_camera(out, tree_.main_camera());
    out.ad = services_.ads().overlay();
    out.shake = services_.shaking();
    tree_.walk_active([&](Node& n) {
        const bool has_sprite = n.sprite && n.sprite->enabled;
        if (!has_sprite && !n.label) return;
        const DrawItem at = placed(n);
        if (has_sprite) out.items.push_back(sprite_item(n, at));
        if (n.label) out.items.push_back(label_item(n, at));
    });
    // The sort must be stable: items of equal order keep the order of the walk, and a label pushed
    // after its own sprite stays on top of it.
    std::stable_sort(out.items.begin(), out.items.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.order < b.order; });
    // Added after the sort, so their own order values cannot put them below the scene.
    out.items.insert(out.items.end(), overlay_items.begin(), overlay_items.end());
    // What the player must hear about saving, over everything else.
    save_notices_.draw(out, services_.real_time(),
                       float(services_.width()) / float(std::max(services_.height(), 1)));
}

}  // namespace bankshot::engine
