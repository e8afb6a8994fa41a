// The engine's side of an object: what a handle points at. Only engine
// sources include this.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/content.hpp"
#include "platform/objects.hpp"
#include "platform/registry.hpp"
#include "scene/node_ids.hpp"
#include "scene/object_host.hpp"

class b2Body;

namespace bankshot::detail {

struct Node;

struct SpriteState {
    engine::SpriteDesc desc;
    bool enabled = true;
};

struct LabelState {
    engine::LabelDesc desc;
    std::string text;
};

struct ButtonState {
    const engine::ButtonDesc* desc = nullptr;
    Vec2 size;
    bool interactable = true;
    bool pressed = false;  // held down by the pointer, for its look
    std::vector<std::weak_ptr<Node>> targets;  // of desc->on_click, resolved when built
};

struct AnimatorState {
    const engine::AnimatorDesc* desc = nullptr;
    std::string state;
    double time = 0.0;
};

struct AudioState {
    engine::AudioDesc desc;
    int voice = 0;
};

struct BodyState {
    engine::BodyDesc desc;        // `simulated` is kept current here
    b2Body* body = nullptr;       // null for template nodes and destroyed objects
    bool moving = false;          // a move_position velocity to take back after the step
    bool driven = false;          // its object moved since the last step, which takes the body there
    bool follows = false;         // kinematic, moved by its object: the body follows the object's motion
    Vec2 own_velocity;            // a following body's own velocity, given back after the step
    float own_spin = 0.0f;
    // The object's place when the frame began, the scaled time it stood for,
    // and how fast it had moved over the frame before (per scaled second).
    bool seen = false;
    Vec2 seen_at;
    float seen_angle = 0.0f;
    double seen_time = 0.0;
    Vec2 motion;
    float turning = 0.0f;
};

struct BehaviourSlot {
    std::shared_ptr<Behaviour> behaviour;
    const ClassInfo* cls = nullptr;
    bool created = false;
    bool started = false;
};

struct Node : std::enable_shared_from_this<Node> {
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node() {
        if (ids) ids->release(id);
    }

    engine::ObjectHost* host = nullptr;  // what its handles ask
    engine::NodeTable* ids = nullptr;  // where `id` was given out
    engine::NodeId id;
    // What it was built from (behaviours of copies are built from it); it
    // keeps the scene or template description alive, which the button and
    // animator descriptions below point into.
    std::shared_ptr<const engine::ObjectDesc> desc;
    std::string name;
    std::string tag;
    int layer = 0;
    bool active = true;
    bool destroyed = false;
    bool is_template = false;
    bool awoken = false;  // created() has been dispatched (first active)
    Node* parent = nullptr;
    std::vector<std::shared_ptr<Node>> children;

    Vec3 local_position;
    Vec3 euler;  // local degrees; z is the physics turn

    std::optional<SpriteState> sprite;
    std::vector<engine::ColliderDesc> colliders;
    std::optional<BodyState> body;  // present whenever colliders or a body are
    engine::Boxed<LabelState> label;
    engine::Boxed<ButtonState> button;
    engine::Boxed<AnimatorState> animator;
    engine::Boxed<AudioState> audio;
    std::optional<bool> listener;  // enabled flag
    engine::Boxed<engine::CameraDesc> camera;

    std::vector<BehaviourSlot> behaviours;

    bool alive() const { return !destroyed; }
    // A handle's reference to this object, made without a strong one.
    WeakRef<Node> ref() { return {weak_from_this(), this}; }
    bool active_in_hierarchy() const {
        for (const Node* n = this; n; n = n->parent)
            if (!n->active) return false;
        return true;
    }
    float world_rotation() const {
        float r = 0.0f;
        for (const Node* n = this; n; n = n->parent) r += n->euler.z;
        return r;
    }
    Vec3 world_position() const;
    // Sets the local position so that the world position becomes `world`.
    void set_world_position(Vec3 world);
};

// The engine's way into the private parts of a behaviour.
class Access {
public:
    static void attach(Behaviour& b, World* world, Node& node, std::weak_ptr<const void> engine) {
        b.world_ = world;
        b.node_ = node.ref();
        b.engine_ = std::move(engine);
    }
    static void mark_removed(Behaviour& b) { b.removed_ = true; }
    static const std::weak_ptr<Node>& node(const Behaviour& b) { return b.node_.weak(); }
    static const std::weak_ptr<Node>& node(const Object& o) { return o.node_.weak(); }
    static const std::weak_ptr<Node>& node(const Template& t) { return t.node_.weak(); }
    // The object itself, without a strong reference (null once it is gone).
    static Node* peek(const Object& o) { return o.node_.get(); }
};

}  // namespace bankshot::detail
