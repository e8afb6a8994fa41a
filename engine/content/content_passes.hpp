// The two passes over a content file. The object pass builds the tree of
// objects and their components; the reference pass, once every tree is
// known, resolves what names other objects: behaviour fields and button
// bindings. Only the content loader's own files include this.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/content.hpp"
#include "content/content_schema.hpp"
#include "content/content_values.hpp"
#include "engine/sounds.hpp"

namespace bankshot::engine::content {

// Reads the sounds of a sounds.json into `out`, each described without a
// mistake; the rest are told. The names of all of them, for audio to name.
std::set<std::string> read_sound_book(const json& j, ValueReader& r, SoundBook& out);

// What a tone's keys are read with: the reader, when the sound that holds it
// starts, and whether it has a wave (then it needs a freq and a duration).
struct ToneReading {
    ValueReader& r;
    double start = 0.0;
    bool tone = false;
};
const Schema<SoundPart, ToneReading>& tone_schema();

class ObjectPass {
public:
    ObjectPass(ValueReader& reader, const std::set<std::string>& sounds, bool sounds_known)
        : r_(reader), sounds_(sounds), sounds_known_(sounds_known) {}

    // Deeper nesting is a mistake; it would only be a way to exhaust the stack.
    static constexpr int kMaxObjectDepth = 64;

    // What one object, and one scene or template, may ask of the physics:
    // Box2D's pairs and its solving of fast moving bodies grow with the
    // square of these. A piece of an edge counts as a collider.
    static constexpr std::size_t kMaxCollidersPerObject = 8;
    static constexpr std::size_t kMaxColliders = 128;
    static constexpr std::size_t kMaxDynamicBodies = 32;
    // Below this Box2D's shapes degenerate.
    static constexpr float kSmallestShape = 0.01f;

    // Starts the count of a scene's or template's colliders and bodies.
    void begin_file() {
        colliders_ = 0;
        dynamic_bodies_ = 0;
    }

    void parse_object(const json& j, const std::string& ptr, ObjectDesc& d, int depth = 0);

    // What the tables of content_schema.cpp call to read a key.
    ValueReader& reader() { return r_; }
    // Whether `v` is a list; it is a mistake if not.
    bool is_list(const json& v, const std::string& ptr, const char* of);
    bool read_collider(const json& v, const std::string& ptr, ObjectDesc& d);
    bool read_colliders(const json& v, const std::string& ptr, ObjectDesc& d);
    // After an object's colliders: the count of their pieces, on it and in the file.
    void count_colliders(const json& j, const std::string& ptr, const ObjectDesc& d);
    bool read_body(const json& v, const std::string& ptr, ObjectDesc& d);
    bool read_listener(const json& v, const std::string& ptr, ObjectDesc& d);
    bool read_behaviours(const json& v, const std::string& ptr, ObjectDesc& d);
    bool read_children(const json& v, const std::string& ptr, ObjectDesc& d);
    SpriteDesc parse_sprite(const json& j, const std::string& ptr);
    ColliderDesc parse_collider(const json& j, const std::string& ptr);
    LabelDesc parse_label(const json& j, const std::string& ptr);
    ButtonDesc parse_button(const json& j, const std::string& ptr);
    AnimatorDesc parse_animator(const json& j, const std::string& ptr);
    AnimState parse_state(const json& j, const std::string& ptr);
    AudioDesc parse_audio(const json& j, const std::string& ptr);
    bool check_sound(const std::string& sound, const std::string& ptr);
    CameraDesc parse_camera(const json& j, const std::string& ptr);

private:
    void error(const std::string& ptr, const std::string& message) { r_.error(ptr, message); }
    // Reads `j` as the object of `schema`, when it is an object.
    template <class D>
    D read_component(const Schema<D>& schema, const json& j, const std::string& ptr);

    ValueReader& r_;
    const std::set<std::string>& sounds_;
    bool sounds_known_;
    std::size_t colliders_ = 0;
    std::size_t dynamic_bodies_ = 0;
    int depth_ = 0;
    std::vector<std::string> collider_ptrs_;  // of the object being read, for the body's checks
};

// Where paths of one file are resolved: the scene's roots, or a template root.
struct Scope {
    const std::vector<ObjectDesc>* roots = nullptr;
    const ObjectDesc* root = nullptr;
};

class ReferencePass {
public:
    // `template_known` tells whether a template id names a template file.
    ReferencePass(ValueReader& reader, std::function<bool(const std::string&)> template_known)
        : r_(reader), template_known_(std::move(template_known)) {}

    // `j` is the object `d` was parsed from.
    void parse_refs(const json& j, const std::string& ptr, ObjectDesc& d, const Scope& scope);

private:
    void error(const std::string& ptr, const std::string& message) { r_.error(ptr, message); }

    const ObjectDesc* resolve(const std::string& path, const std::string& ptr, const Scope& scope, Locator& out);
    bool carries_accepted(const ObjectDesc& o, const FieldInfo& info);
    bool check_template(const std::string& id, const std::string& ptr);
    bool parse_field(const json& v, const std::string& ptr, const FieldInfo& info, FieldDesc& fd, const Scope& scope);
    bool parse_reference_field(const json& v, const std::string& ptr, const FieldInfo& info, FieldDesc& fd,
                               const Scope& scope, const std::string& expects);
    bool parse_binding(const json& j, const std::string& ptr, BindingDesc& bd, const Scope& scope);

    ValueReader& r_;
    std::function<bool(const std::string&)> template_known_;
    std::map<const ClassInfo*, std::shared_ptr<Behaviour>> prototypes_;
};

}  // namespace bankshot::engine::content
