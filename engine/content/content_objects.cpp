// The object pass: the tree of objects and their components, as written.
#include <algorithm>
#include <cmath>
#include <utility>

#include "content/content_passes.hpp"

namespace bankshot::engine::content {

namespace {

// Reads the JSON of objects and their components into descriptors and reports mistakes at the
// pointer where they stand. parse_object hands an object to its schema, and read_children sends
// each nested object back to parse_object, with depth_ carrying the level between them. Colliders
// have an order to keep: they are read into the object first, then count_colliders notes their
// pointers and adds up their pieces, and read_body uses both. The counts of colliders and dynamic
// bodies run on from object to object, because their limits are for a whole scene or template.
constexpr float kSmallestShape = ObjectPass::kSmallestShape;
// A dynamic body's turning inertia is summed and then re-centred in floats:
// a collider much farther from its object than its own size leaves nothing.
constexpr float kFarthestForItsSize = 100.0f;

// Twice the signed area of the triangle o, a, b: above 0 when b lies to the left of the line from
// o to a, with y pointing up. For o (0, 0), a (1, 0) and b (0, 1) it is 1 * 1 - 0 * 0 = 1.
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
    // The shoelace sum, twice the signed area: the corners (0, 0), (1, 0), (1, 1), (0, 1) add 0 +
    // 1 + 1 + 0 = 2, an area of 1.
    double area2 = 0;
    for (std::size_t i = 0; i < n; ++i) area2 += cross({0, 0}, pts[i], pts[(i + 1) % n]);
    if (std::abs(area2) / 2 < double(kSmallestShape) * kSmallestShape)
        return "the polygon has no area to speak of: its points are in a line or too close together";
    // Multiplying by the winding's sign lets clockwise and counterclockwise points pass the same
    // test. The -1e-6 leaves room for a point on the line of an edge.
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
        // Half the diagonal covers the box however it is turned about its centre: 6 by 8 at an
        // offset of length 10 reaches 10 + 5 = 15, with a size of 6.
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

// A value that is no object gives a D with its defaults, so callers get a descriptor back either
// way.
template <class D>
D ObjectPass::read_component(const Schema<D>& schema, const json& j, const std::string& ptr) {
    D d;
    if (r_.is_object(j, ptr)) schema.read(*this, r_, j, ptr, d);
    return d;
}

void ObjectPass::parse_object(const json& j, const std::string& ptr, ObjectDesc& d, int depth) {
    if (!r_.is_object(j, ptr)) return;
    // This bound ends the recursion through read_children; an object exactly at kMaxObjectDepth is
    // still read.
    if (depth > kMaxObjectDepth) {
        error(ptr, "objects nest more than " + std::to_string(kMaxObjectDepth) + " levels deep here");
        return;
    }
    // read_children is given no depth and finds it in depth_. A nested object sets its own, and
    // putting the outer one back lets whatever is read after the children see this object's level
    // again.
    const int outer = depth_;
    depth_ = depth;
    object_schema().read(*this, r_, j, ptr, d);
    depth_ = outer;
}

bool ObjectPass::is_list(const json& v, const std::string& ptr, const char* of) {
    if (v.is_array()) return true;
    error(ptr, std::string("expected a list of ") + of);
    return false;
}

bool ObjectPass::read_collider(const json& v, const std::string& ptr, ObjectDesc& d) {
    // A collider with mistakes is added all the same, so that count_colliders can still match
    // entries to pointers by index.
    d.colliders.push_back(parse_collider(v, ptr));
    return true;
}

bool ObjectPass::read_colliders(const json& list, const std::string& ptr, ObjectDesc& d) {
    if (!is_list(list, ptr, "colliders")) return false;
    if (list.size() + d.colliders.size() > kMaxCollidersPerObject) {
        error(ptr, "an object has at most " + std::to_string(kMaxCollidersPerObject) + " colliders, not " +
                       std::to_string(list.size() + d.colliders.size()));
        return false;
    }
    for (std::size_t i = 0; i < list.size(); ++i) d.colliders.push_back(parse_collider(list[i], at(ptr, i)));
    return true;
}

void ObjectPass::count_colliders(const json& j, const std::string& ptr, const ObjectDesc& d) {
    // `collider` comes first, then `colliders`.
    const bool single = j.contains("collider");
    // Entry i is the pointer of d.colliders[i]. The list is refilled for each object, so read_body
    // must use it before another object is counted. With both keys present, index 2 is entry 2 - 1
    // = 1 of the list.
    collider_ptrs_.clear();
    for (std::size_t i = 0; i < d.colliders.size(); ++i)
        collider_ptrs_.push_back(single && i == 0 ? at(ptr, "collider") : at(at(ptr, "colliders"), i - single));
    // Each piece of an edge is a collider of its own to Box2D.
    std::size_t shapes = 0;
    for (std::size_t i = 0; i < d.colliders.size(); ++i) {
        const ColliderDesc& c = d.colliders[i];
        // An edge of 4 points has 3 pieces, or 4 when it loops. The max keeps an edge of 0 or 1
        // points from wrapping the unsigned subtraction: it counts as 2 - 1 = 1.
        const std::size_t n = c.shape != ColliderShape::Edge ? 1
                              : c.loop && c.points.size() > 2 ? c.points.size()
                                                              : std::max<std::size_t>(c.points.size(), 2) - 1;
        if ((shapes += n) > kMaxCollidersPerObject) {
            error(collider_ptrs_[i], "an object has at most " + std::to_string(kMaxCollidersPerObject) +
                                         " colliders, each piece of an edge counted; this one brings it to " +
                                         std::to_string(shapes));
            break;
        }
        // Reported once, at the crossing: were the limit 100, going from 98 by 3 would report, and
        // going on from 101 would not.
        if (colliders_ <= kMaxColliders && colliders_ + n > kMaxColliders)
            error(collider_ptrs_[i], "a scene or template has at most " + std::to_string(kMaxColliders) +
                                         " colliders, each piece of an edge counted; this one passes that");
        colliders_ += n;
    }
}

bool ObjectPass::read_body(const json& v, const std::string& ptr, ObjectDesc& d) {
    d.body = read_component(body_schema(), v, ptr);
    if (d.body->type != BodyType::Dynamic) return true;
    if (++dynamic_bodies_ == kMaxDynamicBodies + 1)
        error(ptr, "a scene or template has at most " + std::to_string(kMaxDynamicBodies) +
                       " dynamic bodies; this one is one more");
    // Without rotation there is no turning inertia to lose, so the distance check does not apply.
    if (d.body->fixed_rotation) return true;
    for (std::size_t i = 0; i < d.colliders.size(); ++i) {
        const auto [reach, size] = reach_and_size(d.colliders[i]);
        // A circle of radius 0.5 at an offset of 60 reaches 60.5, beyond 0.5 * 100 = 50, and is
        // refused.
        if (reach > size * kFarthestForItsSize)
            error(collider_ptrs_[i], "a collider of a turning dynamic body must lie within " +
                                         content::plain_number(kFarthestForItsSize) + " times its own size of its object");
    }
    return true;
}

// Whether it hears; a listener written wrong is still one.
bool ObjectPass::read_listener(const json& v, const std::string& ptr, ObjectDesc& d) {
    d.listener = read_component(listener_schema(), v, ptr).enabled;
    return true;
}

bool ObjectPass::read_behaviours(const json& v, const std::string& ptr, ObjectDesc& d) {
    if (!is_list(v, ptr, "behaviours")) return false;
    d.behaviours.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        d.behaviours.push_back(read_component(behaviour_schema(), v[i], at(ptr, i)));
    return true;
}

bool ObjectPass::read_children(const json& v, const std::string& ptr, ObjectDesc& d) {
    if (!is_list(v, ptr, "objects")) return false;
    // Sized before the loop, so the reference passed down to parse_object stays valid while deeper
    // levels fill in their own lists.
    d.children.resize(v.size());
    const int depth = depth_ + 1;
    for (std::size_t i = 0; i < v.size(); ++i) parse_object(v[i], at(ptr, i), d.children[i], depth);
    return true;
}

SpriteDesc ObjectPass::parse_sprite(const json& j, const std::string& ptr) {
    if (!r_.is_object(j, ptr)) return {};
    SpriteDesc s;
    sprite_schema().read(*this, r_, j, ptr, s);
    if (s.shape == ShapeKind::Polygon && s.points.size() < 3) error(ptr, "a polygon sprite needs 3 or more points");
    return s;
}

ColliderDesc ObjectPass::parse_collider(const json& j, const std::string& ptr) {
    ColliderDesc c;
    if (!r_.is_object(j, ptr)) return c;
    const Schema<ColliderDesc>& schema = collider_schema();
    // The shape says which other keys it takes.
    auto it = j.find("shape");
    if (it == j.end()) {
        error(ptr, schema.needs("shape"));
        return c;
    }
    const Key<ColliderDesc>& shape = *schema.find("shape");
    // The shape is read ahead of the rest because the schema needs its name below. Stopping here
    // on failure matters, as the get of a string throws on a value that is none.
    if (!shape.read(*this, shape, *it, at(ptr, "shape"), c)) return c;
    // The set that comes back is taken as the keys that failed. The geometry checks run when
    // points is not among them, so unreadable points draw no second complaint.
    const bool points_read = !schema.read(*this, r_, j, ptr, c, it->get<std::string>()).count("points");
    if (c.shape == ColliderShape::Polygon) {
        if (c.points.size() < 3 || c.points.size() > 8) error(ptr, "a polygon collider needs 3 to 8 points");
        else if (points_read)
            if (auto why = polygon_problem(c.points); !why.empty()) error(at(ptr, "points"), why);
    }
    if (c.shape == ColliderShape::Edge) {
        if (c.points.size() < 2) error(ptr, "an edge collider needs 2 or more points");
        // Writing i + 1 < size rather than i < size - 1 matters for an empty list, where the
        // unsigned size would wrap.
        for (std::size_t i = 0; points_read && i + 1 < c.points.size(); ++i)
            if ((c.points[i] - c.points[i + 1]).length() < kSmallestShape)
                error(at(at(ptr, "points"), i + 1), "points of an edge must be " + content::plain_number(kSmallestShape) +
                                                        " or more apart");
    }
    return c;
}

LabelDesc ObjectPass::parse_label(const json& j, const std::string& ptr) {
    return read_component(label_schema(), j, ptr);
}

// on_click is read in the second pass, when every path can be resolved.
ButtonDesc ObjectPass::parse_button(const json& j, const std::string& ptr) {
    return read_component(button_schema(), j, ptr);
}

AnimatorDesc ObjectPass::parse_animator(const json& j, const std::string& ptr) {
    if (!r_.is_object(j, ptr)) return {};
    AnimatorDesc a;
    animator_schema().read(*this, r_, j, ptr, a);
    if (!a.default_state.empty() && !a.states.count(a.default_state))
        error(at(ptr, "default"), "no state named " + in_quotes(a.default_state));
    return a;
}

AnimState ObjectPass::parse_state(const json& j, const std::string& ptr) {
    AnimState s = read_component(state_schema(), j, ptr);
    // Keys may be written out of order. The stable sort keeps those with the same t as written:
    // times 0, 1a, 1b, 0.5 become 0, 0.5, 1a, 1b.
    std::stable_sort(s.keys.begin(), s.keys.end(), [](const AnimKey& a, const AnimKey& b) { return a.t < b.t; });
    return s;
}

AudioDesc ObjectPass::parse_audio(const json& j, const std::string& ptr) {
    return read_component(audio_schema(), j, ptr);
}

bool ObjectPass::check_sound(const std::string& sound, const std::string& ptr) {
    if (sounds_.count(sound)) return true;
    error(ptr, sounds_known_ ? "unknown sound " + in_quotes(sound)
                             : "unknown sound " + in_quotes(sound) + " (there is no sounds.json)");
    return false;
}

CameraDesc ObjectPass::parse_camera(const json& j, const std::string& ptr) {
    return read_component(camera_schema(), j, ptr);
}

}  // namespace bankshot::engine::content
