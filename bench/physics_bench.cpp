// What the engine adds on top of Box2D: the fixed steps of a headless level
// or fixture world, next to raw Box2D stepping a copy of the very same
// b2World (every body and fixture, edges as edges, the layer filter,
// kinematic bodies moved step by step as the engine moves them).
//
// Each iteration is a batch of one second of play started from the same
// state; a repetition times a fixed number of batches, and bench/run takes
// the medians of five repetitions.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "backend/headless/headless_backend.hpp"
#include "engine/bench_access.hpp"
#include "engine/engine.hpp"
#include "platform/physics.hpp"
#include "platform/registry.hpp"

namespace {

namespace fs = std::filesystem;
using namespace bankshot;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr float kStep = 0.02f;
constexpr int kFramesPerBatch = 60;  // one second: 50 physics steps
constexpr int kStepsPerBatch = 50;
constexpr int kLevelOne = 5;
constexpr int kLevelFour = 8;

const fs::path kContent = BANKSHOT_CONTENT_DIR;

fs::path make_temp_dir(const char* what) {
    std::string pattern = (fs::temp_directory_path() / (std::string("bankshot-") + what + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// ---- fixture worlds ------------------------------------------------------------

struct FixtureShape {
    const char* name;
    int balls, statics, moving;
};

// A level-sized world and two sizes with the same mix. None is larger than
// a scene may be (128 colliders): a bigger world is one the game refuses.
constexpr std::array<FixtureShape, 3> kFixtures{{
    {"bricks_51", 1, 40, 10},
    {"bodies_10", 1, 7, 2},
    {"bodies_100", 2, 78, 20},
}};

json vec(double x, double y) { return json::array({x, y}); }

// A grid of cells, one in five a brick shuttling on its slider, the rest
// fixed pegs, with balls dropped from above: the ball keeps meeting both.
json fixture_scene(const FixtureShape& f, int index) {
    json objects = json::array();
    const int cells = f.statics + f.moving;
    const int columns = std::max(5, int(std::lround(std::sqrt(double(cells)))));
    const double pitch = 0.9;
    const double left = -pitch * (columns - 1) / 2.0;
    int statics = 0, moving = 0;
    for (int i = 0; i < cells; ++i) {
        const double x = left + pitch * (i % columns), y = -pitch * (i / columns);
        const bool is_brick = moving < f.moving && (i % 5 == 2 || statics == f.statics);
        if (is_brick) {
            const std::string slider = "Slider" + std::to_string(moving++);
            objects.push_back(
                {{"name", slider},
                 {"position", vec(x, y)},
                 {"children",
                  {{{"name", "Brick"},
                    {"tag", "brick"},
                    {"layer", 9},
                    {"collider", {{"shape", "box"}, {"size", vec(0.5, 0.15)}, {"friction", 0.2}}},
                    {"body", {{"type", "kinematic"}}},
                    {"behaviours",
                     {{{"class", "brick"},
                       {"fields",
                        {{"blast", "blast"},
                         {"theobjectToIgnore", nullptr},
                         {"speed", 1.6},
                         {"childtransform", slider + "/Brick"},
                         {"transformB", slider + "/B"}}}}}}},
                   {{"name", "B"}, {"position", vec(0.3, 0.0)}}}}});
        } else {
            ++statics;
            objects.push_back({{"name", "Peg" + std::to_string(i)},
                               {"position", vec(x, y)},
                               {"rotation", (i % 3) * 15},
                               {"collider", {{"shape", "box"}, {"size", vec(0.5, 0.15)}}}});
        }
    }
    for (int b = 0; b < f.balls; ++b)
        objects.push_back({{"name", "Ball" + std::to_string(b)},
                           {"position", vec(left + pitch * 0.37 + 0.61 * b, 1.0 + 0.3 * (b % 3))},
                           {"collider",
                            {{"shape", "circle"}, {"radius", 0.18}, {"restitution", 0.7}, {"friction", 0.05}}},
                           {"body", {{"type", "dynamic"}, {"bullet", true}}}});
    return {{"name", f.name}, {"index", index}, {"objects", objects}};
}

// A content directory holding the fixtures as scenes 0.. next to the real templates.
struct FixtureContent {
    fs::path dir = make_temp_dir("fixtures");
    FixtureContent() {
        if (dir.empty()) return;
        fs::create_directories(dir / "scenes");
        fs::create_directory_symlink(kContent / "templates", dir / "templates");
        if (fs::exists(kContent / "sounds.json")) fs::create_symlink(kContent / "sounds.json", dir / "sounds.json");
        for (std::size_t i = 0; i < kFixtures.size(); ++i) {
            char file[64];
            std::snprintf(file, sizeof file, "%02zu_%s.json", i, kFixtures[i].name);
            std::ofstream(dir / "scenes" / file) << fixture_scene(kFixtures[i], int(i)).dump(1);
        }
    }
    ~FixtureContent() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

const FixtureContent& fixtures() {
    static FixtureContent content;
    return content;
}

// ---- the engine ----------------------------------------------------------------

struct Game {
    fs::path data = make_temp_dir("bench-data");
    headless::HeadlessBackend backend;
    std::unique_ptr<engine::Engine> engine;
    int scene;
    bool level;

    Game(const fs::path& content, int scene_index, bool is_level) : scene(scene_index), level(is_level) {
        reset_class_fields();
        engine::EngineOptions options;
        options.content_dir = content;
        options.data_dir = data;
        options.screen_width = 540;
        options.screen_height = 960;
        engine = std::make_unique<engine::Engine>(options, backend);
        std::vector<engine::ContentError> errors;
        if (!engine->scenes().load_content(errors)) {
            for (auto& e : errors) std::cerr << e.to_string() << "\n";
            engine.reset();
        }
    }
    ~Game() {
        engine.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }

    // The scene afresh, a ball in flight where it is a level, and two
    // physics steps run.
    bool restart() {
        if (!engine->scenes().load(scene)) return false;
        if (level) {
            // A drag down-right launches the ball up-left; it banks off the
            // walls for more than a second.
            const Vec2 centre{270.0f, 480.0f}, drag{150.0f, -200.0f};
            engine->frame(kFrame);
            engine->drag(centre, drag, 12, kFrame);
            for (int i = 0; i < 2; ++i) engine->frame(kFrame);
        } else {
            for (int i = 0; i < 3; ++i) engine->frame(kFrame);
        }
        return !level || engine->objects().count("ballbrefab(Clone)") == 1;
    }
};

// ---- the same world by hand ------------------------------------------------------

// The engine's layer matrix, judged on layers kept in the fixtures' user data.
class LayerFilter : public b2ContactFilter {
public:
    std::array<std::uint32_t, 32> ignored{};
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        const auto la = a->GetUserData().pointer, lb = b->GetUserData().pointer;
        if ((ignored[la] >> lb) & 1u) return false;
        return b2ContactFilter::ShouldCollide(a, b);
    }
};

struct RawWorld {
    std::unique_ptr<b2World> world;
    std::unique_ptr<LayerFilter> filter = std::make_unique<LayerFilter>();
    int bodies = 0;
    int fixtures = 0;
};

// Box2D lists bodies newest first; these are oldest first, the order in
// which copy_world creates them.
std::vector<b2Body*> bodies_oldest_first(b2World& world) {
    std::vector<b2Body*> out;
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) out.push_back(b);
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<b2Body*> kinematic_bodies(b2World& world) {
    auto all = bodies_oldest_first(world);
    std::erase_if(all, [](b2Body* b) { return b->GetType() != b2_kinematicBody; });
    return all;
}

void copy_world(const b2World& from, RawWorld& to, engine::Engine* engine) {
    to.world = std::make_unique<b2World>(from.GetGravity());
    if (engine) {
        for (int a = 0; a < 32; ++a)
            for (int b = 0; b < 32; ++b)
                if (engine->world().physics().layer_collision_ignored(a, b))
                    to.filter->ignored[std::size_t(a)] |= 1u << b;
    }
    to.world->SetContactFilter(to.filter.get());
    to.bodies = to.fixtures = 0;
    // Box2D lists bodies and fixtures newest first: created oldest first, the
    // copy lists them in the same order, and its broad phase is built in the
    // order the engine's was.
    for (b2Body* b : bodies_oldest_first(const_cast<b2World&>(from))) {
        b2BodyDef d;
        d.type = b->GetType();
        d.position = b->GetPosition();
        d.angle = b->GetAngle();
        d.linearVelocity = b->GetLinearVelocity();
        d.angularVelocity = b->GetAngularVelocity();
        d.linearDamping = b->GetLinearDamping();
        d.angularDamping = b->GetAngularDamping();
        d.allowSleep = b->IsSleepingAllowed();
        d.awake = b->IsAwake();
        d.fixedRotation = b->IsFixedRotation();
        d.bullet = b->IsBullet();
        d.enabled = b->IsEnabled();
        d.gravityScale = b->GetGravityScale();
        // A copy keeps the layer of the engine's object in each fixture.
        const int layer = engine ? bankshot::engine::BenchAccess::box2d_layer(*engine, b) & 31 : -1;
        b2Body* copy = to.world->CreateBody(&d);
        ++to.bodies;
        std::vector<b2Fixture*> fixtures;
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
        for (auto f_it = fixtures.rbegin(); f_it != fixtures.rend(); ++f_it) {
            b2Fixture* f = *f_it;
            b2FixtureDef fd;
            fd.shape = f->GetShape();  // CreateFixture clones it
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.restitutionThreshold = f->GetRestitutionThreshold();
            fd.density = f->GetDensity();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            fd.userData.pointer = layer >= 0 ? std::uintptr_t(layer) : f->GetUserData().pointer;
            copy->CreateFixture(&fd);
            ++to.fixtures;
        }
        // Mass as the engine's body has it (CreateFixture recomputes it from density).
        if (d.type == b2_dynamicBody) {
            b2MassData m;
            b->GetMassData(&m);
            copy->SetMassData(&m);
        }
    }
}

// ---- the benchmarks ------------------------------------------------------------------

struct Subject {
    fs::path content;
    int scene;
    bool level;
};

Subject subject_of(int id) {
    if (id == -1) return {kContent, kLevelOne, true};
    if (id == -4) return {kContent, kLevelFour, true};
    return {fixtures().dir, id, false};
}

// The engine's fixed steps alone, as the engine times them: the behaviours'
// fixed steps, the physics step with its write-back and the collision
// notices. The frame's own work around them (per-frame calls, timed
// sequences) is not a step's and is left out.
void BM_Game(benchmark::State& state) {
    const Subject s = subject_of(int(state.range(0)));
    Game game(s.content, s.scene, s.level);
    if (!game.engine || !game.restart()) {
        state.SkipWithError("the scene did not load or the ball did not launch");
        return;
    }
    engine::BenchAccess::time_fixed_steps(*game.engine, true);
    for (auto _ : state) {
        if (!game.restart()) {
            state.SkipWithError("restart failed");
            break;
        }
        const double before = engine::BenchAccess::fixed_step_seconds(*game.engine);
        for (int i = 0; i < kFramesPerBatch; ++i) game.engine->frame(kFrame);
        state.SetIterationTime(engine::BenchAccess::fixed_step_seconds(*game.engine) - before);
    }
    state.counters["steps"] = kStepsPerBatch;  // the time shown is of a whole batch
}

void BM_RawBox2d(benchmark::State& state) {
    const Subject s = subject_of(int(state.range(0)));
    Game game(s.content, s.scene, s.level);
    if (!game.engine || !game.restart()) {
        state.SkipWithError("the scene did not load or the ball did not launch");
        return;
    }
    b2World& engine_world = engine::BenchAccess::box2d_world(*game.engine);
    RawWorld snapshot;
    copy_world(engine_world, snapshot, game.engine.get());

    // The kinematic bodies go on as the engine moves them: its bricks
    // shuttle and turn back. The engine plays on one step a frame, and each
    // step's motion becomes the velocities the raw world is given before
    // that step, as a game on bare Box2D would give them.
    const std::vector<b2Body*> engine_kinematic = kinematic_bodies(engine_world);
    std::vector<std::vector<std::pair<b2Vec2, float>>> motion(kStepsPerBatch + 1);
    for (auto& step : motion) {
        std::vector<std::pair<b2Vec2, float>> before;
        for (b2Body* b : engine_kinematic) before.emplace_back(b->GetPosition(), b->GetAngle());
        game.engine->frame(kStep);
        for (std::size_t k = 0; k < engine_kinematic.size(); ++k)
            step.emplace_back((1.0f / kStep) * (engine_kinematic[k]->GetPosition() - before[k].first),
                              (engine_kinematic[k]->GetAngle() - before[k].second) / kStep);
    }
    game.engine.reset();  // only the copy remains

    auto drive = [](const std::vector<b2Body*>& bodies, const std::vector<std::pair<b2Vec2, float>>& step) {
        for (std::size_t k = 0; k < bodies.size(); ++k) {
            bodies[k]->SetLinearVelocity(step[k].first);
            bodies[k]->SetAngularVelocity(step[k].second);
        }
    };
    int bodies = 0;
    for (auto _ : state) {
        RawWorld raw;
        copy_world(*snapshot.world, raw, nullptr);
        raw.filter->ignored = snapshot.filter->ignored;
        const std::vector<b2Body*> kinematic = kinematic_bodies(*raw.world);
        if (kinematic.size() != engine_kinematic.size()) {
            state.SkipWithError("the copy lost kinematic bodies");
            break;
        }
        drive(kinematic, motion[0]);
        raw.world->Step(kStep, 8, 3);  // contacts found, as in the engine's world
        // Each step timed on its own, as the engine times its steps, so that
        // both sides pay the same for the clock.
        std::chrono::duration<double> took{};
        for (int i = 1; i <= kStepsPerBatch; ++i) {
            const auto t0 = Clock::now();
            drive(kinematic, motion[std::size_t(i)]);
            raw.world->Step(kStep, 8, 3);
            took += Clock::now() - t0;
        }
        state.SetIterationTime(took.count());
        bodies = raw.bodies;
        state.counters["fixtures"] = raw.fixtures;
    }
    state.counters["bodies"] = bodies;
    state.counters["steps"] = kStepsPerBatch;  // the time shown is of a whole batch
}

// A frame of level 1 with its ball in flight, in an engine that has loaded
// the level `range(0)` times: nothing it keeps may grow with the loads and
// cost the frames. Each repetition is an engine of its own.
void BM_FrameAfterLoads(benchmark::State& state) {
    Game game(kContent, kLevelOne, true);
    for (long long i = 1; game.engine && i < state.range(0); ++i)
        if (!game.engine->scenes().load(kLevelOne)) break;
    if (!game.engine || !game.restart()) {
        state.SkipWithError("level 1 did not load or the ball did not launch");
        return;
    }
    for (auto _ : state) {
        const auto t0 = Clock::now();
        game.engine->frame(kFrame);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}

// Negative ids are level scenes, the others fixture scenes. Each batch
// begins with an untimed restart of its scene (for a level that writes saved
// keys to disk), so a repetition plays a fixed number of batches: a minimum
// of timed time would cost many times that in restarts.
struct Batches {
    int id;
    int batches;
};
constexpr std::array<Batches, 5> kWorlds{{{-1, 300}, {-4, 300}, {0, 300}, {1, 300}, {2, 150}}};

}  // namespace

int main(int argc, char** argv) {
    for (auto [name, bench] : {std::pair{"BM_Game", &BM_Game}, std::pair{"BM_RawBox2d", &BM_RawBox2d}})
        for (const Batches& w : kWorlds)
            benchmark::RegisterBenchmark(name, bench)
                ->Arg(w.id)
                ->Iterations(w.batches)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
    // The ball flies for well over these frames.
    for (long long loads : {1, 3000})
        benchmark::RegisterBenchmark("BM_FrameAfterLoads", &BM_FrameAfterLoads)
            ->Arg(loads)
            ->Iterations(100)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
