/*
 * Keeps a Box2D world and the scene's nodes in step with each other. A body carries its node's
 * packed id, not a pointer, so the way back from Box2D goes through the node table and a freed
 * node reads as null. A step re-judges contacts if the layer rules changed, gives following bodies
 * the velocity that takes them where their objects are heading, runs Box2D, takes lent velocities
 * back and writes moved bodies to their nodes. Contacts are queued during the step and read after
 * it.
 */
#include "physics/physics_world.hpp"

#include <cmath>

#include <box2d/box2d.h>

namespace bankshot::engine {

namespace {

using BodyUserWord = decltype(b2BodyUserData::pointer);
static_assert(sizeof(BodyUserWord) >= sizeof(std::uint64_t), "a node id must fit in Box2D's user data");

NodeId id_of(b2Fixture* f) { return NodeId::unpack(f->GetBody()->GetUserData().pointer); }

b2Vec2 to_b2(Vec2 v) { return {v.x, v.y}; }

// Used both when a body is made and when it is refreshed, so a new body starts in the state a
// later refresh would give it.
bool wants_enabled(const detail::Node& n) {
    return !n.destroyed && n.body && n.body->desc.simulated && n.active_in_hierarchy();
}

}  // namespace

class PhysicsWorld::Listener : public b2ContactListener {
public:
    explicit Listener(PhysicsWorld& owner) : owner_(owner) {}
    void BeginContact(b2Contact* contact) override {
        // Bodies may not be touched here (the world is locked): only note the pair.
        owner_.contacts_.emplace_back(id_of(contact->GetFixtureA()), id_of(contact->GetFixtureB()));
    }

private:
    PhysicsWorld& owner_;
};

class PhysicsWorld::Filter : public b2ContactFilter {
public:
    explicit Filter(PhysicsWorld& owner) : owner_(owner) {}
    // The layer matrix can only forbid a pair; what it lets through still has to pass Box2D's own
    // category, mask and group test. A body whose node is gone skips the layer test.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        const detail::Node* na = owner_.node_of(a->GetBody());
        const detail::Node* nb = owner_.node_of(b->GetBody());
        if (na && nb && owner_.layers_ignored(na->layer, nb->layer)) return false;
        return b2ContactFilter::ShouldCollide(a, b);
    }

private:
    PhysicsWorld& owner_;
};

// The listener and filter only store the reference here, before nodes_ is bound. reset() has to
// come after both exist, because it hands them to the new world.
PhysicsWorld::PhysicsWorld(const NodeTable& nodes)
    : listener_(std::make_unique<Listener>(*this)), filter_(std::make_unique<Filter>(*this)), nodes_(nodes) {
    reset();
}

detail::Node* PhysicsWorld::node_of(b2Body* body) const {
    return nodes_.get(NodeId::unpack(body->GetUserData().pointer));
}

int PhysicsWorld::layer_of(b2Body* body) const {
    const detail::Node* n = node_of(body);
    return n ? n->layer : 0;
}

PhysicsWorld::~PhysicsWorld() = default;

// The layer matrix is kept, so ignored pairs outlast a scene load. A pending refilter can be
// dropped, since the new world has no contacts to judge again. Nodes are not touched: body
// pointers they got from the old world must not be used afterwards.
void PhysicsWorld::reset() {
    world_ = std::make_unique<b2World>(b2Vec2(0.0f, -9.81f));
    world_->SetContactListener(listener_.get());
    world_->SetContactFilter(filter_.get());
    contacts_.clear();
    moving_.clear();
    followers_.clear();
    movable_.clear();
    refilter_ = false;
}

void PhysicsWorld::create_body(detail::Node& node) {
    if (!node.body || node.body->body) return;
    const BodyDesc& d = node.body->desc;
    const Vec3 pos = node.world_position();
    b2BodyDef def;
    def.type = d.type == BodyType::Dynamic ? b2_dynamicBody : d.type == BodyType::Kinematic ? b2_kinematicBody
                                                                                           : b2_staticBody;
    def.position = {pos.x, pos.y};
    def.angle = to_radians(node.world_rotation());
    def.gravityScale = d.gravity_scale;
    def.fixedRotation = d.fixed_rotation;
    def.bullet = d.bullet;
    def.linearDamping = d.linear_damping;
    def.angularDamping = d.angular_damping;
    def.enabled = wants_enabled(node);
    def.userData.pointer = static_cast<BodyUserWord>(node.id.packed());
    b2Body* body = world_->CreateBody(&def);
    node.body->body = body;
    // Static bodies stay out of the list because a step doesn't move them, which spares write_back
    // from looking at them.
    if (def.type != b2_staticBody) movable_.push_back(node.id);

    for (const ColliderDesc& c : node.colliders) {
        b2FixtureDef fd;
        fd.friction = c.friction;
        fd.restitution = c.restitution;
        fd.density = c.density;
        switch (c.shape) {
            case ColliderShape::Circle: {
                b2CircleShape s;
                s.m_radius = c.radius;
                s.m_p = to_b2(c.offset);
                // CreateFixture clones the shape, so it may point at a local that ends with this
                // case.
                fd.shape = &s;
                body->CreateFixture(&fd);
                break;
            }
            case ColliderShape::Box: {
                b2PolygonShape s;
                // SetAsBox takes half extents: a size of 4 by 2 goes in as 2 and 1.
                s.SetAsBox(c.size.x / 2, c.size.y / 2, to_b2(c.offset), to_radians(c.angle));
                fd.shape = &s;
                body->CreateFixture(&fd);
                break;
            }
            case ColliderShape::Polygon: {
                b2Vec2 pts[b2_maxPolygonVertices];
                // Points past Box2D's vertex limit are dropped, which also keeps the loop inside
                // pts.
                const int n = int(std::min<std::size_t>(c.points.size(), b2_maxPolygonVertices));
                for (int i = 0; i < n; ++i) pts[i] = to_b2(c.points[std::size_t(i)]);
                b2PolygonShape s;
                s.Set(pts, n);
                fd.shape = &s;
                body->CreateFixture(&fd);
                break;
            }
            case ColliderShape::Edge: {
                // Separate two-sided segments: Box2D's chains collide from one side only.
                const std::size_t n = c.points.size();
                // Four points give three segments when open and four as a loop, where the modulo
                // below joins point 3 back to point 0. A loop of two points would only lay the
                // same segment twice, hence n > 2.
                const std::size_t segments = c.loop && n > 2 ? n : n - 1;
                for (std::size_t i = 0; i < segments; ++i) {
                    const Vec2 a = c.points[i], b = c.points[(i + 1) % n];
                    // Two points that nearly coincide would make an edge with no usable direction.
                    if ((a - b).length() < 1e-4f) continue;
                    b2EdgeShape s;
                    s.SetTwoSided(to_b2(a), to_b2(b));
                    fd.shape = &s;
                    body->CreateFixture(&fd);
                }
                break;
            }
        }
    }
}

// The id leaves the step's lists first, and the body's type is read while the body still exists.
// Clearing the pointer at the end lets create_body make a new one.
void PhysicsWorld::destroy_body(detail::Node& node) {
    if (!node.body || !node.body->body) return;
    std::erase(moving_, node.id);
    stop_following(node);
    if (node.body->body->GetType() != b2_staticBody) std::erase(movable_, node.id);
    world_->DestroyBody(node.body->body);
    node.body->body = nullptr;
}

void PhysicsWorld::refresh_enabled(detail::Node& node) {
    if (!node.body || !node.body->body) return;
    const bool want = wants_enabled(node);
    if (node.body->body->IsEnabled() != want) node.body->body->SetEnabled(want);
}

void PhysicsWorld::teleport(detail::Node& node) {
    if (!node.body || !node.body->body) return;
    if (node.body->body->GetType() == b2_kinematicBody && node.body->body->IsEnabled()) {
        if (!node.body->follows) {
            node.body->follows = true;
            // Unseen, so the next drive() takes the object's place as a starting point instead of
            // working out a speed from an old position.
            node.body->seen = false;
            followers_.push_back(node.id);
        }
        node.body->driven = true;
        return;
    }
    place(node);
}

void PhysicsWorld::stop_following(detail::Node& node) {
    if (!node.body) return;
    if (node.body->follows) std::erase(followers_, node.id);
    node.body->follows = false;
    node.body->driven = false;
    node.body->seen = false;
}

// Has no check of its own: both callers, teleport and drive, have made sure that the node has a
// body.
void PhysicsWorld::place(detail::Node& node) {
    b2Body* body = node.body->body;
    const Vec3 pos = node.world_position();
    body->SetTransform({pos.x, pos.y}, to_radians(node.world_rotation()));
    body->SetAwake(true);
    // A static or sleeping neighbour would not notice the move on its own.
    for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) e->other->SetAwake(true);
}

void PhysicsWorld::move_to(detail::Node& node, Vec2 target) {
    if (!node.body || !node.body->body) return;
    b2Body* body = node.body->body;
    if (body->GetType() == b2_staticBody) {
        // A static body takes no velocity, so its object is moved at once and the body placed
        // after it; z is kept because Box2D knows only x and y.
        const Vec3 cur = node.world_position();
        node.set_world_position({target.x, target.y, cur.z});
        teleport(node);
        return;
    }
    const b2Vec2 delta = to_b2(target) - body->GetPosition();
    // With a step of 0.02, a target 0.1 units away needs 5 units per second.
    b2Vec2 v = (1.0f / kStep) * delta;
    if (body->GetType() == b2_dynamicBody) {
        // The step adds gravity and then damps before it moves the body; start
        // from the velocity that comes out of both as the one that lands on target.
        v *= 1.0f + kStep * body->GetLinearDamping();
        // With damping 1 a wanted speed of 5 has become 5.1 above. At gravity scale 1 this line
        // then adds 0.1962 to y, which the step's gravity takes away again.
        v -= (kStep * body->GetGravityScale()) * world_->GetGravity();
    }
    body->SetLinearVelocity(v);
    body->SetAwake(true);
    // The flag keeps the id in moving_ once, however often move_to is called before a step; the
    // last target wins, as each call overwrites the velocity.
    if (!node.body->moving) {
        node.body->moving = true;
        moving_.push_back(node.id);
    }
}

void PhysicsWorld::ignore_layers(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    // Both halves of the matrix are kept equal, so the order of a pair doesn't matter: ignoring 3
    // and 5 sets bit 5 in row 3 and bit 3 in row 5.
    const std::uint32_t bit_b = 1u << b, bit_a = 1u << a;
    const bool was = layers_ignored(a, b);
    if (ignore) {
        ignore_[std::size_t(a)] |= bit_b;
        ignore_[std::size_t(b)] |= bit_a;
    } else {
        ignore_[std::size_t(a)] &= ~bit_b;
        ignore_[std::size_t(b)] &= ~bit_a;
    }
    // Only a real change asks for a refilter, since that walks the fixtures of the whole world.
    if (was != ignore) refilter_ = true;
}

bool PhysicsWorld::layers_ignored(int a, int b) const {
    // A layer outside 0 to 31 has no row in the matrix and so is never ignored.
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (ignore_[std::size_t(a)] >> b) & 1u;
}

void PhysicsWorld::step(double step_end, double objects_time) {
    if (refilter_) {
        // Contacts that already touch are only re-judged after Refilter().
        for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext())
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
        refilter_ = false;
    }
    // Cleared here and not after the step, so the pairs stay readable until the next step starts.
    contacts_.clear();
    drive(step_end, objects_time);
    world_->Step(kStep, 8, 3);
    for (NodeId id : moving_) {
        detail::Node* n = nodes_.get(id);
        if (!n || !n->body) continue;
        // The velocity move_to gave was meant for this one step; left in place, it would carry the
        // body on past its target.
        if (n->body->body) n->body->body->SetLinearVelocity({0.0f, 0.0f});
        n->body->moving = false;
    }
    moving_.clear();
    write_back();
    end_drive();
}

namespace {
// Farther than this in one step is a jump, not a motion: Box2D would clamp
// the velocity (2 units or a quarter turn a step) and fall short.
constexpr float kMaxDrive = 1.0f;
// A quarter of Box2D's quarter turn: 22.5 degrees in one step.
constexpr float kMaxDriveTurn = 0.25f * b2_maxRotation;
}  // namespace

void PhysicsWorld::drive(double step_end, double objects_time) {
    // Once these are gone, the loop below can use the node and its body without checking them
    // again.
    std::erase_if(followers_, [&](NodeId id) {
        const detail::Node* n = nodes_.get(id);
        return !n || !n->body || !n->body->body || !n->body->follows;
    });
    for (NodeId id : followers_) {
        detail::Node& n = *nodes_.get(id);
        detail::BodyState& s = *n.body;
        b2Body* body = s.body;
        // Saved before the drive is added on top; end_drive puts it back.
        const b2Vec2 own = body->GetLinearVelocity();
        s.own_velocity = {own.x, own.y};
        s.own_spin = body->GetAngularVelocity();
        if (!body->IsEnabled()) {
            s.seen = false;  // shown again, it starts from where it is then
            continue;
        }
        const Vec2 at = n.world_position().xy();
        const float angle = to_radians(n.world_rotation());
        // Once a frame: how fast the object went since the frame before. Its
        // behaviour moves it per frame, so between frames it is on its way.
        if (!s.seen || objects_time > s.seen_time) {
            if (s.seen) {
                // More than zero here, because a body already seen only gets in with a later
                // objects_time. Further steps in the same frame reuse the motion worked out in the
                // first.
                const float span = float(objects_time - s.seen_time);
                s.motion = (at - s.seen_at) * (1.0f / span);
                s.turning = (angle - s.seen_angle) / span;
            } else {
                s.seen = true;
                s.motion = {};
                s.turning = 0.0f;
            }
            s.seen_at = at;
            s.seen_angle = angle;
            s.seen_time = objects_time;
        }
        // Where that motion has it when the step ends.
        const float ahead = float(step_end - objects_time);
        // An object doing 3 units per second, with the step ending 0.01 seconds after its frame,
        // is aimed 0.03 units ahead of where it stands.
        const Vec2 target = at + s.motion * ahead;
        const float target_angle = angle + s.turning * ahead;
        const b2Vec2 delta = to_b2(target) - body->GetPosition();
        const float turn = target_angle - body->GetAngle();
        if (delta.Length() > kMaxDrive || std::fabs(turn) > kMaxDriveTurn) {
            // A jump, not a motion: put there, and the motion starts afresh.
            place(n);
            s.motion = {};
            s.turning = 0.0f;
            continue;
        }
        // Already in place: it keeps its own velocity, and a sleeping body is not woken for
        // nothing.
        if (delta.x == 0.0f && delta.y == 0.0f && turn == 0.0f) continue;
        // On top of a velocity of its own, which goes on moving it as a teleport would.
        body->SetLinearVelocity(own + (1.0f / kStep) * delta);
        body->SetAngularVelocity(s.own_spin + turn / kStep);
        body->SetAwake(true);
    }
}

// Takes the drive's share off again. Otherwise the next drive() would read it as the body's own
// velocity and add to it step after step.
void PhysicsWorld::end_drive() {
    for (NodeId id : followers_) {
        detail::Node* n = nodes_.get(id);
        if (!n || !n->body || !n->body->follows) continue;
        n->body->driven = false;
        if (b2Body* body = n->body->body; body && body->IsEnabled()) {
            body->SetLinearVelocity(to_b2(n->body->own_velocity));
            body->SetAngularVelocity(n->body->own_spin);
        }
    }
}

namespace {
// Box2D knows nothing of the node tree, so bodies below a moved node must be told. Children
// without a body are still walked through, as there may be bodies further down.
void teleport_children(PhysicsWorld& physics, detail::Node& node) {
    for (auto& c : node.children) {
        physics.teleport(*c);
        teleport_children(physics, *c);
    }
}
}  // namespace

void PhysicsWorld::write_back() {
    // Teleporting children in this loop can add to followers_ but leaves movable_ alone, so the
    // iterator stays valid.
    for (auto it = movable_.rbegin(); it != movable_.rend(); ++it) {
        detail::Node* n = nodes_.get(*it);
        b2Body* b = n && n->body ? n->body->body : nullptr;
        // A sleeping or disabled body did not move in the step, so its object already stands where
        // it should.
        if (!b || !b->IsEnabled() || !b->IsAwake()) continue;
        // A following body with no velocity of its own went where its object's
        // motion takes it; the object keeps the place its behaviour gives it.
        const bool follows = n->body && n->body->follows;
        if (follows && n->body->own_velocity == Vec2{} && n->body->own_spin == 0.0f) continue;
        const b2Vec2 p = b->GetPosition();
        const Vec3 cur = n->world_position();
        n->set_world_position({p.x, p.y, cur.z});
        const float parent_rot = n->parent ? n->parent->world_rotation() : 0.0f;
        // The body's angle is in world terms and euler.z is relative to the parent: 90 degrees
        // under a parent turned by 30 is stored as 60.
        n->euler.z = to_degrees(b->GetAngle()) - parent_rot;
        if (follows) {
            // Its own velocity moved it: only what its behaviour adds counts as its object's motion.
            n->body->seen_at = {p.x, p.y};
            n->body->seen_angle = b->GetAngle();
        }
        if (!n->children.empty()) teleport_children(*this, *n);
    }
}

}  // namespace bankshot::engine
