// What the benchmarks reach below the engine's face: the scene's Box2D world,
// to step a copy of it, and the time the fixed steps take. Only bench/ has
// this header on its include path.
#pragma once

class b2Body;
class b2World;

namespace bankshot::engine {

class Engine;

struct BenchAccess {
    // The loaded scene's Box2D world.
    static b2World& box2d_world(Engine& engine);
    // The physics layer of the object a body of that world belongs to.
    static int box2d_layer(const Engine& engine, b2Body* body);
    // While on, frames time their fixed steps alone (the behaviours' fixed
    // steps, the physics step, its collision notices) and add up the seconds.
    static void time_fixed_steps(Engine& engine, bool on);
    static double fixed_step_seconds(const Engine& engine);
};

}  // namespace bankshot::engine
