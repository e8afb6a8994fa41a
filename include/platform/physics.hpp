// 2-D physics as the game sees it: a body on an object, and the global
// switch that ignores collisions between two physics layers.
#pragma once

#include <memory>

#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot {

// The rigid body of an object (or of a template, whose settings its copies
// inherit). Empty when the object has no body or is gone.
class Body : public detail::PartHandle<detail::Part::Body> {
public:
    using PartHandle::PartHandle;

    Vec2 velocity() const;
    void set_velocity(Vec2 v);
    Vec2 position() const;
    void set_position(Vec2 p);
    // Moves a body to `p` over the coming physics step (kinematic move).
    void move_position(Vec2 p);
    bool simulated() const;
    void set_simulated(bool simulated);
    // True while the physics engine has put the body to sleep.
    bool asleep() const;
};

class Physics {
public:
    virtual ~Physics() = default;
    // Global for the run; takes effect at the next physics step, also on
    // contacts that already touch.
    virtual void ignore_layer_collision(int layer_a, int layer_b, bool ignore = true) = 0;
    virtual bool layer_collision_ignored(int layer_a, int layer_b) const = 0;
};

}  // namespace bankshot
