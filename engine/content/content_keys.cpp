// The tables of the components' keys: what each takes, its range and its
// default, and what reads it.
#include <limits>

#include "content/content_passes.hpp"
#include "content/content_schema.hpp"

namespace bankshot::engine::content {

namespace {

// What Box2D and the picture can take. Box2D asserts (and aborts) on values
// outside these, so the content check refuses them instead.
constexpr float kFarthest = 10000.0f;    // positions
constexpr float kMostDegrees = 3600.0f;  // rotations and angles: ten turns
// Also the upper bound of a camera's size in camera_schema, so changing it for colliders changes
// which cameras are accepted too.
constexpr float kLargestShape = 1000.0f; // collider sizes, offsets and points
// Gravity scale borrows this limit on both sides, -1000 to 1000, while the two dampings use it
// from 0 up.
constexpr float kMostDamping = 1000.0f;
// The upper end for a range that has only a lower one, such as a state's duration: above 0 and as
// long as wanted.
constexpr float kNoLimit = std::numeric_limits<float>::infinity();

// A component key: its value is read by the pass into `member` (an
// optional or a box of the component).
template <class D, class C, class M>
Key<D> component(const char* name, const char* value, const char* meaning,
                 C (ObjectPass::*parse)(const json&, const std::string&), M D::*member) {
    // Both member pointers are captured by value, so the key can be used long after this call has
    // returned. The result of `parse` is stored and the key counts as read without a test, even
    // when parsing reported mistakes. C and M may differ: the parser returns the plain
    // description, and the assignment puts it into the optional or box that marks the component as
    // present.
    return custom<D>(name, value, "none", meaning,
                     [parse, member](ObjectPass& o, const Key<D>&, const json& v, const std::string& p, D& d) {
                         d.*member = (o.*parse)(v, p);
                         return true;
                     });
}

// A key of an object that the pass reads with code of its own.
Key<ObjectDesc> by_pass(const char* name, const char* value, const char* fallback, const char* meaning,
                        bool (ObjectPass::*read)(const json&, const std::string&, ObjectDesc&)) {
    // Unlike component(), this hands the reader the whole ObjectDesc and returns the reader's own
    // bool. That suits keys that fill a list, share a member with another key or can be refused.
    return custom<ObjectDesc>(name, value, fallback, meaning,
                              [read](ObjectPass& o, const Key<ObjectDesc>&, const json& v, const std::string& p,
                                     ObjectDesc& d) { return (o.*read)(v, p, d); });
}

// Keys read by the reference pass, once every path can be resolved: listed
// here for the check of unknown keys and for the docs.
template <class D>
bool read_later(ObjectPass&, const Key<D>&, const json&, const std::string&, D&) {
    // Accepts whatever value the key holds and leaves the description untouched, so a key listed
    // with it gets no check of type or range at this point.
    return true;
}

}  // namespace

// The table is built on the first call and kept until the program ends, so callers may hold the
// reference. Being inside a function also frees the schemas from the order in which globals are
// initialised: a reader that needs another table calls its function when it runs, as the outline
// reader does with outline_schema(). The other schema functions here work the same way.
const Schema<ObjectDesc>& object_schema() {
    static const Schema<ObjectDesc> s{
        "object", "an object",
        {
            plain("name", &ObjectDesc::name, "found by it, and a path's step").needed(),
            plain("tag", &ObjectDesc::tag, "what the game compares"),
            plain("layer", &ObjectDesc::layer, "physics layer", Range::span(0, 31, "a layer is")),
            plain("active", &ObjectDesc::active, "shown"),
            plain("position", &ObjectDesc::position, "local to the parent",
                  Range::between(-kFarthest, kFarthest, "a position")),
            custom<ObjectDesc>(
                "rotation", "degrees about z, or [x, y, z]", "0", "",
                [](ObjectPass& o, const Key<ObjectDesc>& k, const json& v, const std::string& p, ObjectDesc& d) {
                    // Rotation has a reader of its own because one key takes two forms, and both
                    // must end up in `euler` as three angles.
                    ValueReader& r = o.reader();
                    float z = 0;
                    // A lone number turns about z, so 90 gives euler {0, 0, 90}. The last branch
                    // tests is_number() again because a number that fails to read also falls
                    // through to it; without that test it would be told that degrees were
                    // expected, though it is a number.
                    if (v.is_number() && r.read(v, p, z)) d.euler = {0, 0, z};
                    else if (v.is_array()) r.read(v, p, d.euler);
                    else if (!v.is_number()) {
                        // Text, flags, objects and null end here. Returning now leaves `euler` as
                        // it was and skips the range check.
                        r.error(p, "expected degrees or [x, y, z]");
                        return false;
                    }
                    // Both forms meet here and are held to the range given with the key below, so
                    // the limit is written once. 720 passes as [0, 0, 720], while 4000 is past the
                    // 3600 allowed.
                    return check_range(r, k.range, p, d.euler);
                },
                Range::between(-kMostDegrees, kMostDegrees, "a rotation")),
            component("sprite", "[SPRITE](#sprite)", "how it is drawn", &ObjectPass::parse_sprite, &ObjectDesc::sprite),
            by_pass("collider", "[COLLIDER](#collider-and-body)", "none", "a solid shape", &ObjectPass::read_collider),
            by_pass("colliders", "[COLLIDER, ...]", "none", "several; with `collider`, that one comes first",
                    &ObjectPass::read_colliders)
                .then([](ObjectPass& o, const json& j, const std::string& p, ObjectDesc& d) {
                    o.count_colliders(j, p, d);
                }),
            plain("aim_keys", &ObjectDesc::aim_keys, "while shown, the arrow keys and the stick aim"),
            by_pass("body", "[BODY](#collider-and-body)", "static, with colliders", "", &ObjectPass::read_body),
            component("label", "[LABEL](#label)", "a line of text", &ObjectPass::parse_label, &ObjectDesc::label),
            component("button", "[BUTTON](#button)", "", &ObjectPass::parse_button, &ObjectDesc::button),
            component("animator", "[ANIMATOR](#animator)", "", &ObjectPass::parse_animator, &ObjectDesc::animator),
            component("audio", "[AUDIO](#audio)", "a sound it plays", &ObjectPass::parse_audio, &ObjectDesc::audio),
            by_pass("listener", "[LISTENER](#listener-and-camera)", "none", "where sounds are heard",
                    &ObjectPass::read_listener),
            component("camera", "[CAMERA](#listener-and-camera)", "", &ObjectPass::parse_camera, &ObjectDesc::camera),
            by_pass("behaviours", "[BEHAVIOUR, ...]", "none", "the game's logic on it", &ObjectPass::read_behaviours),
            by_pass("children", "[OBJECT, ...]", "none", "placed relative to it", &ObjectPass::read_children),
        }};
    return s;
}

// The gradient and the outline are each one key in content but two members in SpriteDesc, hence
// their own readers. A gradient sets its colour and the flag that says there is one, and the flag
// is simply whether the colour could be read.
const Schema<SpriteDesc>& sprite_schema() {
    static const Schema<SpriteDesc> s{
        "sprite", "a sprite",
        {
            choice("shape", &SpriteDesc::shape,
                   {{"rect", ShapeKind::Rect},
                    {"rounded", ShapeKind::RoundedRect},
                    {"circle", ShapeKind::Circle},
                    {"polygon", ShapeKind::Polygon},
                    {"capsule", ShapeKind::Capsule}},
                   "shape", ""),
            plain("size", &SpriteDesc::size, "rect, rounded, capsule; a circle's is [d, d]"),
            plain("radius", &SpriteDesc::radius, "corner radius (rounded)"),
            plain("points", &SpriteDesc::points, "a polygon's, local; 3 or more"),
            plain("color", &SpriteDesc::color, "the fill"),
            custom<SpriteDesc>("gradient", "colour", "none", "the fill fades from `color` (top) to this (bottom)",
                               [](ObjectPass& o, const Key<SpriteDesc>&, const json& v, const std::string& p,
                                  SpriteDesc& d) { return d.has_gradient = o.reader().read(v, p, d.gradient); }),
            custom<SpriteDesc>("outline", "[OUTLINE](#sprite)", "none", "a line round the shape",
                               [](ObjectPass& o, const Key<SpriteDesc>&, const json& v, const std::string& p,
                                  SpriteDesc& d) {
                                   // Leaving before the width is set keeps outline_width at 0 for
                                   // a value that is no object.
                                   if (!o.reader().is_object(v, p)) return false;
                                   // This must come before the read: SpriteDesc starts with width
                                   // 0, and an outline that gives only a colour should still show.
                                   // {"color": "#FF0000"} keeps 0.04, while {"width": 0.1}
                                   // overwrites it with 0.1. The text "0.04" in outline_schema
                                   // repeats this number, so change the two together.
                                   d.outline_width = 0.04f;
                                   return outline_schema().read(o, o.reader(), v, p, d).empty();
                               }),
            plain("order", &SpriteDesc::order, "sorting order, lower drawn first"),
            plain("enabled", &SpriteDesc::enabled, "drawn"),
        }};
    return s;
}

// An outline has no description type of its own: its keys write straight into the sprite that
// holds it. The default width is given as text because the member's own default, 0, is not what an
// outline without a width gets.
const Schema<SpriteDesc>& outline_schema() {
    static const Schema<SpriteDesc> s{"outline", "an outline",
                                      {
                                          plain("color", &SpriteDesc::outline, ""),
                                          plain("width", &SpriteDesc::outline_width, "in world units")
                                              .by_default("0.04"),
                                      }};
    return s;
}

// for_kinds ties a key to the shapes that use it, by the same names the shape choice lists: a
// circle takes radius and offset, a box size, offset and angle, a polygon points, an edge points
// and loop. Friction, restitution and density name no kind, so they go with all four. A new shape
// needs its name in the choice and in the for_kinds of its keys. The range on points limits how
// far out they lie; their number and convexity are only described here.
const Schema<ColliderDesc>& collider_schema() {
    static const Schema<ColliderDesc> s{
        "collider", "a collider",
        {
            choice("shape", &ColliderDesc::shape,
                   {{"circle", ColliderShape::Circle},
                    {"box", ColliderShape::Box},
                    {"polygon", ColliderShape::Polygon},
                    {"edge", ColliderShape::Edge}},
                   "collider shape", "")
                .needed(),
            plain("radius", &ColliderDesc::radius, "",
                  Range::between(ObjectPass::kSmallestShape, kLargestShape, "a radius"))
                .for_kinds({"circle"}),
            plain("size", &ColliderDesc::size, "", Range::between(ObjectPass::kSmallestShape, kLargestShape, "a size"))
                .for_kinds({"box"}),
            plain("offset", &ColliderDesc::offset, "its centre, from the object's",
                  Range::between(-kLargestShape, kLargestShape, "an offset"))
                .for_kinds({"circle", "box"}),
            plain("angle", &ColliderDesc::angle, "degrees", Range::between(-kMostDegrees, kMostDegrees, "an angle"))
                .for_kinds({"box"}),
            plain("points", &ColliderDesc::points, "local; a polygon's 3 to 8, convex; an edge's 2 or more",
                  Range::between(-kLargestShape, kLargestShape, "a point"))
                .for_kinds({"polygon", "edge"}),
            plain("loop", &ColliderDesc::loop, "the last point joins the first").for_kinds({"edge"}),
            plain("friction", &ColliderDesc::friction, "", Range::between(0, 100, "friction")),
            plain("restitution", &ColliderDesc::restitution, "bounce", Range::between(0, 100, "restitution")),
            plain("density", &ColliderDesc::density, "", Range::between(0, 100000, "a density")),
        }};
    return s;
}

// A body that gives no type is dynamic, from BodyDesc, whereas an object with colliders and no
// body is static. A negative gravity scale is allowed and makes the body fall upwards; a negative
// damping is not.
const Schema<BodyDesc>& body_schema() {
    static const Schema<BodyDesc> s{
        "body", "a body",
        {
            choice("type", &BodyDesc::type,
                   {{"dynamic", BodyType::Dynamic}, {"kinematic", BodyType::Kinematic}, {"static", BodyType::Static}},
                   "body type", ""),
            plain("gravity_scale", &BodyDesc::gravity_scale, "",
                  Range::between(-kMostDamping, kMostDamping, "a gravity scale")),
            plain("simulated", &BodyDesc::simulated, "takes part in physics"),
            plain("fixed_rotation", &BodyDesc::fixed_rotation, "never turns"),
            plain("bullet", &BodyDesc::bullet, "does not pass through thin shapes when fast"),
            // Box2D takes no negative damping.
            plain("linear_damping", &BodyDesc::linear_damping, "", Range::between(0, kMostDamping, "a damping")),
            plain("angular_damping", &BodyDesc::angular_damping, "", Range::between(0, kMostDamping, "a damping")),
        }};
    return s;
}

// A label's order starts at 10 and a sprite's at 0, and lower is drawn first, so text lies over
// sprites when neither sets an order.
const Schema<LabelDesc>& label_schema() {
    static const Schema<LabelDesc> s{
        "label", "a label",
        {
            plain("text", &LabelDesc::text, ""),
            plain("size", &LabelDesc::size, "the line height in world units", Range::between(0, 100, "a text size")),
            plain("color", &LabelDesc::color, ""),
            choice("align", &LabelDesc::align,
                   {{"center", TextAlign::Center}, {"left", TextAlign::Left}, {"right", TextAlign::Right}}, "alignment",
                   "about the object"),
            plain("bold", &LabelDesc::bold, ""),
            plain("order", &LabelDesc::order, "sorting order, as a sprite's"),
        }};
    return s;
}

// A pick of 0 in ButtonDesc means no number key. It lies outside the 1 to 9 that content may
// write, so the default is given as "none" instead of the member's 0.
const Schema<ButtonDesc>& button_schema() {
    static const Schema<ButtonDesc> s{
        "button", "a button",
        {
            plain("size", &ButtonDesc::size, "the pressable area, centred on the object"),
            plain("interactable", &ButtonDesc::interactable, "a press calls its bindings"),
            plain("back", &ButtonDesc::back, "the platform's back action (Esc) presses it"),
            plain("focus", &ButtonDesc::focus, "the keys' focus starts on it when its screen or panel comes up"),
            plain("pick", &ButtonDesc::pick, "the number key that presses it; Tab steps through picks",
                  Range::span(1, 9, "a pick is a number key,"))
                .by_default("none"),
            custom<ButtonDesc>("on_click", "[BINDING, ...]", "none", "what a press does, in order",
                               read_later<ButtonDesc>),
        }};
    return s;
}

// None of these keys is read through this table: it lists them, and BindingDesc is filled by the
// reference pass. So "required" on the target is only text, without needed(), and the rule that a
// binding has either `call` or `set_active` is not enforced here either.
const Schema<BindingDesc>& binding_schema() {
    static const Schema<BindingDesc> s{
        "binding", "a binding",
        {
            custom<BindingDesc>("target", "a path", "required", "the object it acts on", read_later<BindingDesc>),
            custom<BindingDesc>("call", "\"Class.operation\"", "none",
                                "an operation of a behaviour of that class on the target", read_later<BindingDesc>),
            custom<BindingDesc>("set_active", "flag", "none", "shows or hides the target; a binding has this or `call`",
                                read_later<BindingDesc>),
        }};
    return s;
}

// That `default` names one of `states` is only described here. The table reads each key by itself
// and does not compare the two.
const Schema<AnimatorDesc>& animator_schema() {
    static const Schema<AnimatorDesc> s{
        "animator", "an animator",
        {
            plain("default", &AnimatorDesc::default_state, "the state it plays from the start; one of `states`"),
            custom<AnimatorDesc>("states", "{name: STATE, ...}", "none", "what the game plays by name",
                                 [](ObjectPass& o, const Key<AnimatorDesc>&, const json& v, const std::string& p,
                                    AnimatorDesc& d) {
                                     if (!o.reader().is_object(v, p)) return false;
                                     // Each state is read at its own pointer, so a mistake is
                                     // shown inside that state and not at `states`. The result is
                                     // stored without a test, so a state's name is in the map even
                                     // if its contents had mistakes.
                                     for (auto it = v.begin(); it != v.end(); ++it)
                                         d.states[it.key()] = o.parse_state(*it, at(p, it.key()));
                                     return true;
                                 }),
        }};
    return s;
}

// Keys are appended in the order written, so the order by `t` that AnimState::keys promises has to
// be made after this read.
const Schema<AnimState>& state_schema() {
    static const Schema<AnimState> s{
        "state", "a state",
        {
            plain("duration", &AnimState::duration, "seconds", Range::above(0, kNoLimit, "a duration")),
            plain("loop", &AnimState::loop, "starts again at its end"),
            custom<AnimState>("keys", "[KEY, ...]", "none", "in any order of `t`",
                              [](ObjectPass& o, const Key<AnimState>&, const json& v, const std::string& p,
                                 AnimState& d) {
                                  if (!o.is_list(v, p, "keys")) return false;
                                  for (std::size_t i = 0; i < v.size(); ++i) {
                                      const std::string kp = at(p, i);
                                      // One bad entry does not stop the rest, so a single check
                                      // can tell the mistakes of them all. Pointers keep the index
                                      // in the file: of three entries with the middle one a
                                      // number, two keys are stored, but the last is still
                                      // reported under index 2.
                                      if (!o.reader().is_object(v[i], kp)) continue;
                                      // A new key for each entry keeps the optional members of one
                                      // from carrying over into the next.
                                      AnimKey k;
                                      // The outcome of the read is not looked at: a key with
                                      // mistakes in it is still appended, with defaults where
                                      // nothing could be read.
                                      key_schema().read(o, o.reader(), v[i], kp, k);
                                      d.keys.push_back(k);
                                  }
                                  return true;
                              }),
        }};
    return s;
}

// Apart from `t`, the members are optionals, so a key left out stays empty and differs from one
// written as 0. A key with only `alpha` says nothing about offset, scale or rotation.
const Schema<AnimKey>& key_schema() {
    static const Schema<AnimKey> s{"key", "a key",
                                   {
                                       plain("t", &AnimKey::t, "seconds into the state"),
                                       plain("offset", &AnimKey::offset, "drawn this far from its place"),
                                       plain("scale", &AnimKey::scale, ""),
                                       plain("alpha", &AnimKey::alpha, "0 clear, 1 opaque"),
                                       plain("rotation", &AnimKey::rotation, "degrees"),
                                   }};
    return s;
}

// The sound's name is looked up only after it was read as text: && stops at a failed read, so
// check_sound never sees a name that did not come from this value.
const Schema<AudioDesc>& audio_schema() {
    static const Schema<AudioDesc> s{
        "audio", "an audio source",
        {
            custom<AudioDesc>("sound", "text", "", "a sound of `content/sounds.json`",
                              [](ObjectPass& o, const Key<AudioDesc>&, const json& v, const std::string& p,
                                 AudioDesc& d) { return o.reader().read(v, p, d.sound) && o.check_sound(d.sound, p); })
                .needed(),
            plain("volume", &AudioDesc::volume, ""),
            plain("loop", &AudioDesc::loop, ""),
            plain("play_on_awake", &AudioDesc::play_on_awake, "plays when its object is first shown"),
        }};
    return s;
}

// ListenerDesc serves for reading; ObjectDesc keeps just the flag, in an optional whose emptiness
// means there is no listener.
const Schema<ListenerDesc>& listener_schema() {
    static const Schema<ListenerDesc> s{"listener", "a listener",
                                        {plain("enabled", &ListenerDesc::enabled, "sounds are heard")}};
    return s;
}

// The size is half the height, so the default of 5 shows 10 world units from top to bottom. Zero
// is refused, as it would show nothing. Both colours are optionals and stay empty when not given;
// the table does not check that background_bottom comes with a background.
const Schema<CameraDesc>& camera_schema() {
    static const Schema<CameraDesc> s{
        "camera", "a camera",
        {
            plain("size", &CameraDesc::size, "half the height shown, in world units",
                  Range::above(0, kLargestShape, "a camera size")),
            plain("background", &CameraDesc::background, "fills the screen behind everything"),
            plain("background_bottom", &CameraDesc::background_bottom, "with `background`: the fill fades to this"),
        }};
    return s;
}

// Only the class is stored from here. For `fields` the table checks no more than that the value is
// an object, and BehaviourDesc::fields is left as it was.
const Schema<BehaviourDesc>& behaviour_schema() {
    static const Schema<BehaviourDesc> s{
        "behaviour", "a behaviour",
        {
            custom<BehaviourDesc>("class", "text", "", "a class the game registers",
                                  [](ObjectPass& o, const Key<BehaviourDesc>&, const json& v, const std::string& p,
                                     BehaviourDesc& d) {
                                      std::string name;
                                      // Without this return, a value that is not text would go on
                                      // to the lookup and also be called an unknown class.
                                      if (!o.reader().read(v, p, name)) return false;
                                      // Classes must be registered before content is read, since
                                      // the lookup happens now. The description keeps the pointer
                                      // to the registered class, not its name.
                                      d.cls = Registry::instance().find(name);
                                      if (!d.cls) o.reader().error(p, "unknown behaviour class " + in_quotes(name));
                                      // An unknown class leaves `cls` null and the key refused,
                                      // with the mistake reported at the key's own pointer.
                                      return d.cls != nullptr;
                                  })
                .needed(),
            custom<BehaviourDesc>("fields", "{field: value, ...}", "none", "see \"Behaviour fields\"",
                                  [](ObjectPass& o, const Key<BehaviourDesc>&, const json& v, const std::string& p,
                                     BehaviourDesc&) { return o.reader().is_object(v, p); }),
        }};
    return s;
}

// Gives one pair for each schema: its name and its table of keys as text, made from the same
// entries that read the content, so the docs and the reader agree. The list is kept by hand: a new
// schema that is not added below is absent from the result.
std::vector<std::pair<std::string, std::string>> key_tables() {
    std::vector<std::pair<std::string, std::string>> out;
    // A generic lambda, because each schema is a Schema of a different type and they could not be
    // put in one array to loop over.
    auto add = [&](const auto& schema) { out.emplace_back(schema.name, key_table(schema)); };
    // The result keeps the order of these calls, with nested tables after the one that holds them:
    // outline after sprite, binding after button, state and key after animator.
    add(object_schema());
    add(sprite_schema());
    add(outline_schema());
    add(collider_schema());
    add(body_schema());
    add(label_schema());
    add(button_schema());
    add(binding_schema());
    add(animator_schema());
    add(state_schema());
    add(key_schema());
    add(audio_schema());
    add(listener_schema());
    add(camera_schema());
    add(behaviour_schema());
    add(tone_schema());
    return out;
}

}  // namespace bankshot::engine::content
