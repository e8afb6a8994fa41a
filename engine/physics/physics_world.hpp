// Box2D underneath the objects: one world per loaded scene, a global layer
// matrix, and collision-begin notices queued during a step.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "scene/node.hpp"

class b2Body;
class b2World;

namespace bankshot::engine {

class PhysicsWorld {
public:
    static constexpr float kStep = 0.02f;

    explicit PhysicsWorld(const NodeTable& nodes);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Drops every body and starts an empty world (scene load).
    void reset();

    // Gives a node with colliders or a body its Box2D body, at its world transform.
    void create_body(detail::Node& node);
    void destroy_body(detail::Node& node);
    // Enabled while the object is shown, exists and is simulated.
    void refresh_enabled(detail::Node& node);
    // After the object moved: a shown kinematic body follows its object's
    // motion by velocity from the next step on, as kinematic bodies are meant
    // to move; any other body is put there at once and woken (with what
    // touches it).
    void teleport(detail::Node& node);
    // Sets the velocity that reaches `target` in one step; taken back after it.
    void move_to(detail::Node& node, Vec2 target);

    // One step, ending at scaled time `step_end`; the objects stand where
    // they were put for scaled time `objects_time` (the last frame's). A
    // following body is driven to where its object's motion puts it at the
    // step's end, so it moves at its object's speed whatever the frame rate.
    // Then writes moved bodies back to their objects. The collision-begin
    // pairs of the step are in contacts() afterwards.
    void step(double step_end, double objects_time);
    std::vector<std::pair<NodeId, NodeId>>& contacts() { return contacts_; }

    void ignore_layers(int a, int b, bool ignore);
    bool layers_ignored(int a, int b) const;

    b2World& world() { return *world_; }
    // The layer of the object a body belongs to (0 when it has none).
    int layer_of(b2Body* body) const;

private:
    class Listener;
    class Filter;
    void write_back();
    void place(detail::Node& node);
    void drive(double step_end, double objects_time);
    void end_drive();
    void stop_following(detail::Node& node);
    detail::Node* node_of(b2Body* body) const;

    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<Filter> filter_;
    std::array<std::uint32_t, 32> ignore_{};  // bit b of ignore_[a]: layers a and b don't collide
    bool refilter_ = false;
    const NodeTable& nodes_;
    std::vector<std::pair<NodeId, NodeId>> contacts_;
    std::vector<NodeId> moving_;
    std::vector<NodeId> followers_;  // kinematic bodies moved by their objects
    // The objects whose bodies can move (not static), oldest first: the
    // step's write-back reads only these, newest first as Box2D lists them.
    // Ids: an object freed meanwhile reads empty and is passed over.
    std::vector<NodeId> movable_;
};

}  // namespace bankshot::engine
