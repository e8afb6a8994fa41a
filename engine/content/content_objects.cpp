// The object pass: the tree of objects and their components, as written.
#include <algorithm>
#include <cmath>
#include <utility>

#include "content/content_passes.hpp"

namespace bankshot::engine::content {

namespace {

// What Box2D and the picture can take. Box2D asserts (and aborts) on values
// outside these, so the content check refuses them instead.
constexpr float kFarthest = 10000.0f;    // positions
constexpr float kMostDegrees = 3600.0f;  // rotations and angles: ten turns
constexpr float kLargestShape = 1000.0f; // collider sizes, offsets and points
constexpr float kSmallestShape = 0.01f;  // below this Box2D's shapes degenerate
constexpr float kMostDamping = 1000.0f;
// A dynamic body's turning inertia is summed and then re-centred in floats:
// a collider much farther from its object than its own size leaves nothing.
constexpr float kFarthestForItsSize = 100.0f;

double cross(Vec2 o, Vec2 a, Vec2 b) {
    return double(a.x - o.x) * double(b.y - o.y) - double(a.y - o.y) * double(b.x - o.x);
}

// Why Box2D would not take `pts` as one convex polygon; empty when it would.
std::string polygon_problem(const std::vector<Vec2>& pts) {
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = i + 1; k < n; ++k)
            if ((pts[i] - pts[k]).length() < kSmallestShape)
                return "points " + std::to_string(i) + " and " + std::to_string(k) + " are closer than " +
                       content::plain_number(kSmallestShape);
    double area2 = 0;
    for (std::size_t i = 0; i < n; ++i) area2 += cross({0, 0}, pts[i], pts[(i + 1) % n]);
    if (std::abs(area2) / 2 < double(kSmallestShape) * kSmallestShape)
        return "the polygon has no area to speak of: its points are in a line or too close together";
    const double sign = area2 > 0 ? 1.0 : -1.0;
    // Every point on the inner side of every edge: convex, and not wound twice.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < n; ++k)
            if (sign * cross(pts[i], pts[(i + 1) % n], pts[k]) < -1e-6)
                return "the polygon is not convex: point " + std::to_string(k) + " lies outside the edge from point " +
                       std::to_string(i);
    return {};
}

// How far a collider reaches from its object, and its smallest extent.
std::pair<float, float> reach_and_size(const ColliderDesc& c) {
    switch (c.shape) {
        case ColliderShape::Circle: return {c.offset.length() + c.radius, c.radius};
        case ColliderShape::Box:
            return {c.offset.length() + Vec2{c.size.x, c.size.y}.length() / 2, std::min(c.size.x, c.size.y)};
        default: {
            float reach = 0, lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
            for (Vec2 p : c.points) {
                reach = std::max(reach, p.length());
                lo_x = std::min(lo_x, p.x), hi_x = std::max(hi_x, p.x);
                lo_y = std::min(lo_y, p.y), hi_y = std::max(hi_y, p.y);
            }
            return {reach, std::max(hi_x - lo_x, hi_y - lo_y)};
        }
    }
}

}  // namespace

void ObjectPass::parse_object(const json& j, const std::string& ptr, ObjectDesc& d, int depth) {
    if (!r_.is_object(j, ptr)) return;
    if (depth > kMaxObjectDepth) {
        error(ptr, "objects nest more than " + std::to_string(kMaxObjectDepth) + " levels deep here");
        return;
    }
    r_.check_keys(j, ptr, {"name", "tag", "layer", "active", "position", "rotation", "sprite", "collider",
                        "colliders", "body", "label", "button", "animator", "audio", "listener", "camera",
                        "aim_keys", "behaviours", "children"});
    if (auto it = j.find("name"); it == j.end()) error(ptr, "an object needs a \"name\"");
    else r_.read(*it, at(ptr, "name"), d.name);
    r_.opt(j, "tag", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, d.tag); });
    r_.opt(j, "layer", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, d.layer) && (d.layer < 0 || d.layer > 31)) error(p, "a layer is 0..31");
    });
    r_.opt(j, "active", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, d.active); });
    r_.opt(j, "position", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, d.position))
            for (float c : {d.position.x, d.position.y, d.position.z}) r_.within(p, c, -kFarthest, kFarthest, "a position");
    });
    r_.opt(j, "rotation", ptr, [&](const json& v, const std::string& p) {
        float z = 0;
        if (v.is_number() && r_.read(v, p, z)) d.euler = {0, 0, z};
        else if (v.is_array()) r_.read(v, p, d.euler);
        else if (!v.is_number()) return error(p, "expected degrees or [x, y, z]");
        for (float c : {d.euler.x, d.euler.y, d.euler.z}) r_.within(p, c, -kMostDegrees, kMostDegrees, "a rotation");
    });
    r_.opt(j, "sprite", ptr, [&](const json& v, const std::string& p) { d.sprite = parse_sprite(v, p); });
    r_.opt(j, "collider", ptr, [&](const json& v, const std::string& p) {
        d.colliders.push_back(parse_collider(v, p));
    });
    std::vector<std::string> collider_ptrs(d.colliders.size(), at(ptr, "collider"));
    r_.opt(j, "colliders", ptr, [&](const json& v, const std::string& p) {
        if (!v.is_array()) return error(p, "expected a list of colliders");
        if (v.size() + d.colliders.size() > kMaxCollidersPerObject)
            return error(p, "an object has at most " + std::to_string(kMaxCollidersPerObject) + " colliders, not " +
                                std::to_string(v.size() + d.colliders.size()));
        for (std::size_t i = 0; i < v.size(); ++i) {
            d.colliders.push_back(parse_collider(v[i], at(p, i)));
            collider_ptrs.push_back(at(p, i));
        }
    });
    // Each piece of an edge is a collider of its own to Box2D.
    std::size_t shapes = 0;
    for (std::size_t i = 0; i < d.colliders.size(); ++i) {
        const ColliderDesc& c = d.colliders[i];
        const std::size_t n = c.shape != ColliderShape::Edge ? 1
                              : c.loop && c.points.size() > 2 ? c.points.size()
                                                              : std::max<std::size_t>(c.points.size(), 2) - 1;
        if ((shapes += n) > kMaxCollidersPerObject) {
            error(collider_ptrs[i], "an object has at most " + std::to_string(kMaxCollidersPerObject) +
                                        " colliders, each piece of an edge counted; this one brings it to " +
                                        std::to_string(shapes));
            break;
        }
        if (colliders_ <= kMaxColliders && colliders_ + n > kMaxColliders)
            error(collider_ptrs[i], "a scene or template has at most " + std::to_string(kMaxColliders) +
                                        " colliders, each piece of an edge counted; this one passes that");
        colliders_ += n;
    }
    r_.opt(j, "aim_keys", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, d.aim_keys); });
    r_.opt(j, "body", ptr, [&](const json& v, const std::string& p) {
        d.body = parse_body(v, p);
        if (d.body->type == BodyType::Dynamic && ++dynamic_bodies_ == kMaxDynamicBodies + 1)
            error(p, "a scene or template has at most " + std::to_string(kMaxDynamicBodies) +
                         " dynamic bodies; this one is one more");
    });
    if (d.body && d.body->type == BodyType::Dynamic && !d.body->fixed_rotation) {
        for (std::size_t i = 0; i < d.colliders.size(); ++i) {
            const auto [reach, size] = reach_and_size(d.colliders[i]);
            if (reach > size * kFarthestForItsSize)
                error(collider_ptrs[i], "a collider of a turning dynamic body must lie within " +
                                            content::plain_number(kFarthestForItsSize) +
                                            " times its own size of its object");
        }
    }
    r_.opt(j, "label", ptr, [&](const json& v, const std::string& p) { d.label = parse_label(v, p); });
    r_.opt(j, "button", ptr, [&](const json& v, const std::string& p) { d.button = parse_button(v, p); });
    r_.opt(j, "animator", ptr, [&](const json& v, const std::string& p) { d.animator = parse_animator(v, p); });
    r_.opt(j, "audio", ptr, [&](const json& v, const std::string& p) { d.audio = parse_audio(v, p); });
    r_.opt(j, "listener", ptr, [&](const json& v, const std::string& p) {
        bool enabled = true;
        if (r_.is_object(v, p)) {
            r_.check_keys(v, p, {"enabled"});
            r_.opt(v, "enabled", p, [&](const json& e, const std::string& ep) { r_.read(e, ep, enabled); });
        }
        d.listener = enabled;
    });
    r_.opt(j, "camera", ptr, [&](const json& v, const std::string& p) { d.camera = parse_camera(v, p); });
    r_.opt(j, "behaviours", ptr, [&](const json& v, const std::string& p) {
        if (!v.is_array()) return error(p, "expected a list of behaviours");
        d.behaviours.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) d.behaviours.push_back(parse_behaviour_class(v[i], at(p, i)));
    });
    r_.opt(j, "children", ptr, [&](const json& v, const std::string& p) {
        if (!v.is_array()) return error(p, "expected a list of objects");
        d.children.resize(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) parse_object(v[i], at(p, i), d.children[i], depth + 1);
    });
}

SpriteDesc ObjectPass::parse_sprite(const json& j, const std::string& ptr) {
    SpriteDesc s;
    if (!r_.is_object(j, ptr)) return s;
    r_.check_keys(j, ptr, {"shape", "size", "radius", "points", "color", "gradient", "outline", "order", "enabled"});
    r_.opt(j, "shape", ptr, [&](const json& v, const std::string& p) {
        std::string shape;
        if (!r_.read(v, p, shape)) return;
        if (shape == "rect") s.shape = ShapeKind::Rect;
        else if (shape == "rounded") s.shape = ShapeKind::RoundedRect;
        else if (shape == "circle") s.shape = ShapeKind::Circle;
        else if (shape == "polygon") s.shape = ShapeKind::Polygon;
        else if (shape == "capsule") s.shape = ShapeKind::Capsule;
        else error(p, "unknown shape " + in_quotes(shape));
    });
    r_.opt(j, "size", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, s.size); });
    r_.opt(j, "radius", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, s.radius); });
    r_.opt(j, "points", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, s.points); });
    r_.opt(j, "color", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, s.color); });
    r_.opt(j, "gradient", ptr, [&](const json& v, const std::string& p) {
        s.has_gradient = r_.read(v, p, s.gradient);
    });
    r_.opt(j, "outline", ptr, [&](const json& v, const std::string& p) {
        if (!r_.is_object(v, p)) return;
        r_.check_keys(v, p, {"color", "width"});
        s.outline_width = 0.04f;
        r_.opt(v, "color", p, [&](const json& e, const std::string& ep) { r_.read(e, ep, s.outline); });
        r_.opt(v, "width", p, [&](const json& e, const std::string& ep) { r_.read(e, ep, s.outline_width); });
    });
    r_.opt(j, "order", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, s.order); });
    r_.opt(j, "enabled", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, s.enabled); });
    if (s.shape == ShapeKind::Polygon && s.points.size() < 3) error(ptr, "a polygon sprite needs 3 or more points");
    return s;
}

ColliderDesc ObjectPass::parse_collider(const json& j, const std::string& ptr) {
    ColliderDesc c;
    if (!r_.is_object(j, ptr)) return c;
    std::string shape;
    if (auto it = j.find("shape"); it == j.end()) {
        error(ptr, "a collider needs a \"shape\"");
        return c;
    } else if (!r_.read(*it, at(ptr, "shape"), shape)) {
        return c;
    }
    const std::string shape_ptr = at(ptr, "shape");
    if (shape == "circle") {
        c.shape = ColliderShape::Circle;
        r_.check_keys(j, ptr, {"shape", "radius", "offset", "friction", "restitution", "density"});
    } else if (shape == "box") {
        c.shape = ColliderShape::Box;
        r_.check_keys(j, ptr, {"shape", "size", "offset", "angle", "friction", "restitution", "density"});
    } else if (shape == "polygon") {
        c.shape = ColliderShape::Polygon;
        r_.check_keys(j, ptr, {"shape", "points", "friction", "restitution", "density"});
    } else if (shape == "edge") {
        c.shape = ColliderShape::Edge;
        r_.check_keys(j, ptr, {"shape", "points", "loop", "friction", "restitution", "density"});
    } else {
        error(shape_ptr, "unknown collider shape " + in_quotes(shape));
        return c;
    }
    r_.opt(j, "radius", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, c.radius)) r_.within(p, c.radius, kSmallestShape, kLargestShape, "a radius");
    });
    r_.opt(j, "size", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, c.size))
            for (float e : {c.size.x, c.size.y}) r_.within(p, e, kSmallestShape, kLargestShape, "a size");
    });
    r_.opt(j, "offset", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, c.offset))
            for (float e : {c.offset.x, c.offset.y}) r_.within(p, e, -kLargestShape, kLargestShape, "an offset");
    });
    r_.opt(j, "angle", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, c.angle)) r_.within(p, c.angle, -kMostDegrees, kMostDegrees, "an angle");
    });
    bool points_read = false;
    r_.opt(j, "points", ptr, [&](const json& v, const std::string& p) {
        points_read = r_.read(v, p, c.points);
        for (std::size_t i = 0; points_read && i < c.points.size(); ++i)
            for (float e : {c.points[i].x, c.points[i].y})
                points_read = r_.within(at(p, i), e, -kLargestShape, kLargestShape, "a point") && points_read;
    });
    r_.opt(j, "loop", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, c.loop); });
    r_.opt(j, "friction", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, c.friction)) r_.within(p, c.friction, 0.0f, 100.0f, "friction");
    });
    r_.opt(j, "restitution", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, c.restitution)) r_.within(p, c.restitution, 0.0f, 100.0f, "restitution");
    });
    r_.opt(j, "density", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, c.density)) r_.within(p, c.density, 0.0f, 100000.0f, "a density");
    });
    if (c.shape == ColliderShape::Polygon) {
        if (c.points.size() < 3 || c.points.size() > 8) error(ptr, "a polygon collider needs 3 to 8 points");
        else if (points_read)
            if (auto why = polygon_problem(c.points); !why.empty()) error(at(ptr, "points"), why);
    }
    if (c.shape == ColliderShape::Edge) {
        if (c.points.size() < 2) error(ptr, "an edge collider needs 2 or more points");
        for (std::size_t i = 0; points_read && i + 1 < c.points.size(); ++i)
            if ((c.points[i] - c.points[i + 1]).length() < kSmallestShape)
                error(at(at(ptr, "points"), i + 1), "points of an edge must be " + content::plain_number(kSmallestShape) +
                                                        " or more apart");
    }
    return c;
}

BodyDesc ObjectPass::parse_body(const json& j, const std::string& ptr) {
    BodyDesc b;
    if (!r_.is_object(j, ptr)) return b;
    r_.check_keys(j, ptr, {"type", "gravity_scale", "simulated", "fixed_rotation", "bullet", "linear_damping",
                        "angular_damping"});
    r_.opt(j, "type", ptr, [&](const json& v, const std::string& p) {
        std::string type;
        if (!r_.read(v, p, type)) return;
        if (type == "dynamic") b.type = BodyType::Dynamic;
        else if (type == "kinematic") b.type = BodyType::Kinematic;
        else if (type == "static") b.type = BodyType::Static;
        else error(p, "unknown body type " + in_quotes(type));
    });
    r_.opt(j, "gravity_scale", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, b.gravity_scale)) r_.within(p, b.gravity_scale, -kMostDamping, kMostDamping, "a gravity scale");
    });
    r_.opt(j, "simulated", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, b.simulated); });
    r_.opt(j, "fixed_rotation", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, b.fixed_rotation); });
    r_.opt(j, "bullet", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, b.bullet); });
    // Box2D takes no negative damping.
    r_.opt(j, "linear_damping", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, b.linear_damping)) r_.within(p, b.linear_damping, 0.0f, kMostDamping, "a damping");
    });
    r_.opt(j, "angular_damping", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, b.angular_damping)) r_.within(p, b.angular_damping, 0.0f, kMostDamping, "a damping");
    });
    return b;
}

LabelDesc ObjectPass::parse_label(const json& j, const std::string& ptr) {
    LabelDesc l;
    if (!r_.is_object(j, ptr)) return l;
    r_.check_keys(j, ptr, {"text", "size", "color", "align", "bold", "order"});
    r_.opt(j, "text", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, l.text); });
    r_.opt(j, "size", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, l.size)) r_.within(p, l.size, 0.0f, 100.0f, "a text size");
    });
    r_.opt(j, "color", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, l.color); });
    r_.opt(j, "align", ptr, [&](const json& v, const std::string& p) {
        std::string align;
        if (!r_.read(v, p, align)) return;
        if (align == "center") l.align = TextAlign::Center;
        else if (align == "left") l.align = TextAlign::Left;
        else if (align == "right") l.align = TextAlign::Right;
        else error(p, "unknown alignment " + in_quotes(align));
    });
    r_.opt(j, "bold", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, l.bold); });
    r_.opt(j, "order", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, l.order); });
    return l;
}

ButtonDesc ObjectPass::parse_button(const json& j, const std::string& ptr) {
    ButtonDesc b;
    if (!r_.is_object(j, ptr)) return b;
    r_.check_keys(j, ptr, {"size", "interactable", "back", "pick", "focus", "on_click"});
    r_.opt(j, "size", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, b.size); });
    r_.opt(j, "interactable", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, b.interactable); });
    r_.opt(j, "back", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, b.back); });
    r_.opt(j, "focus", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, b.focus); });
    r_.opt(j, "pick", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, b.pick) && (b.pick < 1 || b.pick > 9)) error(p, "a pick is a number key, 1..9");
    });
    // on_click is read in the second pass, when every path can be resolved.
    return b;
}

AnimatorDesc ObjectPass::parse_animator(const json& j, const std::string& ptr) {
    AnimatorDesc a;
    if (!r_.is_object(j, ptr)) return a;
    r_.check_keys(j, ptr, {"default", "states"});
    r_.opt(j, "default", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, a.default_state); });
    r_.opt(j, "states", ptr, [&](const json& v, const std::string& p) {
        if (!r_.is_object(v, p)) return;
        for (auto it = v.begin(); it != v.end(); ++it) a.states[it.key()] = parse_state(*it, at(p, it.key()));
    });
    if (!a.default_state.empty() && !a.states.count(a.default_state))
        error(at(ptr, "default"), "no state named " + in_quotes(a.default_state));
    return a;
}

AnimState ObjectPass::parse_state(const json& j, const std::string& ptr) {
    AnimState s;
    if (!r_.is_object(j, ptr)) return s;
    r_.check_keys(j, ptr, {"duration", "loop", "keys"});
    r_.opt(j, "duration", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, s.duration) && !(s.duration > 0)) error(p, "a duration must be above 0");
    });
    r_.opt(j, "loop", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, s.loop); });
    r_.opt(j, "keys", ptr, [&](const json& v, const std::string& p) {
        if (!v.is_array()) return error(p, "expected a list of keys");
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string kp = at(p, i);
            if (!r_.is_object(v[i], kp)) continue;
            r_.check_keys(v[i], kp, {"t", "offset", "scale", "alpha", "rotation"});
            AnimKey k;
            r_.opt(v[i], "t", kp, [&](const json& e, const std::string& ep) { r_.read(e, ep, k.t); });
            r_.opt(v[i], "offset", kp, [&](const json& e, const std::string& ep) {
                Vec2 o;
                if (r_.read(e, ep, o)) k.offset = o;
            });
            auto number = [&](const char* key, std::optional<float>& out) {
                r_.opt(v[i], key, kp, [&](const json& e, const std::string& ep) {
                    float f = 0;
                    if (r_.read(e, ep, f)) out = f;
                });
            };
            number("scale", k.scale);
            number("alpha", k.alpha);
            number("rotation", k.rotation);
            s.keys.push_back(k);
        }
    });
    std::stable_sort(s.keys.begin(), s.keys.end(), [](const AnimKey& a, const AnimKey& b) { return a.t < b.t; });
    return s;
}

AudioDesc ObjectPass::parse_audio(const json& j, const std::string& ptr) {
    AudioDesc a;
    if (!r_.is_object(j, ptr)) return a;
    r_.check_keys(j, ptr, {"sound", "volume", "loop", "play_on_awake"});
    if (auto it = j.find("sound"); it == j.end()) {
        error(ptr, "an audio source needs a \"sound\"");
    } else if (r_.read(*it, at(ptr, "sound"), a.sound) && !sounds_.count(a.sound)) {
        error(at(ptr, "sound"), sounds_known_ ? "unknown sound " + in_quotes(a.sound)
                                              : "unknown sound " + in_quotes(a.sound) + " (there is no sounds.json)");
    }
    r_.opt(j, "volume", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, a.volume); });
    r_.opt(j, "loop", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, a.loop); });
    r_.opt(j, "play_on_awake", ptr, [&](const json& v, const std::string& p) { r_.read(v, p, a.play_on_awake); });
    return a;
}

CameraDesc ObjectPass::parse_camera(const json& j, const std::string& ptr) {
    CameraDesc c;
    if (!r_.is_object(j, ptr)) return c;
    r_.check_keys(j, ptr, {"size", "background", "background_bottom"});
    r_.opt(j, "size", ptr, [&](const json& v, const std::string& p) {
        if (r_.read(v, p, c.size) && !(c.size > 0 && c.size <= kLargestShape))
            error(p, "a camera size must be above 0 and at most " + content::plain_number(kLargestShape));
    });
    r_.opt(j, "background", ptr, [&](const json& v, const std::string& p) {
        Color col;
        if (r_.read(v, p, col)) c.background = col;
    });
    r_.opt(j, "background_bottom", ptr, [&](const json& v, const std::string& p) {
        Color col;
        if (r_.read(v, p, col)) c.background_bottom = col;
    });
    return c;
}

BehaviourDesc ObjectPass::parse_behaviour_class(const json& j, const std::string& ptr) {
    BehaviourDesc b;
    if (!r_.is_object(j, ptr)) return b;
    r_.check_keys(j, ptr, {"class", "fields"});
    std::string name;
    if (auto it = j.find("class"); it == j.end()) {
        error(ptr, "a behaviour needs a \"class\"");
    } else if (r_.read(*it, at(ptr, "class"), name)) {
        b.cls = Registry::instance().find(name);
        if (!b.cls) error(at(ptr, "class"), "unknown behaviour class " + in_quotes(name));
    }
    if (auto it = j.find("fields"); it != j.end() && !it->is_object()) error(at(ptr, "fields"), "expected an object");
    return b;
}

}  // namespace bankshot::engine::content
