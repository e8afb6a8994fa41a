// The cost of one headless frame of level 1 with a ball flying, next to the
// same Box2D world stepped by hand: what the engine adds on top of physics.
// Prints the ratio of the two at the end.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backend/headless/headless_backend.hpp"
#include "engine/engine.hpp"
#include "platform/objects.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Has to be the same level as the scene file BM_RawBox2dStep reads, or the ratio would set two
// different worlds against each other.
constexpr int kLevelScene = 5;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kStep = 0.02f;
// A drag up-left that keeps the ball bouncing between the walls for more
// than a second before it lands.
constexpr bankshot::Vec2 kDrag{150.0f, -200.0f};
// Used by the raw world alone; on the engine's side the launch comes out of the simulated drag.
constexpr float kLaunchSpeed = 13.0f;
// 60 frames of 1/60 s make one second, the same span as the 50 steps of 0.02 s after which the raw
// world relaunches.
constexpr int kFramesPerLaunch = 60;

const fs::path kContent = BANKSHOT_CONTENT_DIR;

// ---- the engine ------------------------------------------------------------

struct Game {
    // Declared before the engine that is built on it: members are destroyed in reverse order, so
    // the backend outlives the engine.
    bankshot::headless::HeadlessBackend backend;
    std::unique_ptr<bankshot::engine::Engine> engine;

    // When the content fails to load, the errors go to stderr and engine is left null, so callers
    // must test it before calling launch().
    explicit Game(const fs::path& data_dir) {
        bankshot::engine::EngineOptions options;
        options.content_dir = kContent;
        options.data_dir = data_dir;
        options.screen_width = 540;
        options.screen_height = 960;
        engine = std::make_unique<bankshot::engine::Engine>(options, backend);
        std::vector<bankshot::engine::ContentError> errors;
        if (!engine->load_content(errors)) {
            for (auto& e : errors) std::cerr << e.to_string() << "\n";
            engine.reset();
        }
    }

    // Starts the level afresh and launches a ball, as a player would.
    bool launch() {
        if (!engine->load_scene(kLevelScene)) return false;
        const bankshot::Vec2 centre{270.0f, 480.0f};
        engine->frame(kFrame);
        engine->pointer_down(centre);
        engine->frame(kFrame);
        // The pointer travels in twelve equal moves with a frame after each: i = 3 is at (307.5,
        // 430) and i = 12 ends the drag at (420, 280).
        for (int i = 1; i <= 12; ++i) {
            engine->pointer_move(centre + kDrag * (float(i) / 12.0f));
            engine->frame(kFrame);
        }
        engine->pointer_up();
        for (int i = 0; i < 3; ++i) engine->frame(kFrame);
        // Exactly one clone counts as a launch; none, or more than one, is reported as failure.
        return engine->count("ballbrefab(Clone)") == 1;
    }
};

void BM_EngineFrame(benchmark::State& state) {
    // mkdtemp writes the chosen name over the X's in place, so it needs a mutable string, which
    // then holds the real path.
    std::string pattern = (fs::temp_directory_path() / "bankshot-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const fs::path data = pattern;
    Game game(data);
    if (!game.engine || !game.launch()) {
        state.SkipWithError("level 1 did not load or launch");
        return;
    }
    int frames = 0;
    int launches = 0, still_flying = 0;
    for (auto _ : state) {
        game.engine->frame(kFrame);
        if (++frames == kFramesPerLaunch) {
            // A relaunch reloads the scene and runs 17 frames of its own (1 + 1 + 12 + 3), which
            // must stay out of the time per frame.
            state.PauseTiming();
            // Counted before launch(), which loads the scene afresh and would replace the ball
            // being checked.
            still_flying += game.engine->count("ballbrefab(Clone)") == 1;
            ++launches;
            if (!game.launch()) state.SkipWithError("relaunch failed");
            frames = 0;
            state.ResumeTiming();
        }
    }
    // Share of the relaunches at which the ball was still in flight (should be 1).
    if (launches > 0) state.counters["flying"] = double(still_flying) / launches;
    fs::remove_all(data);
}

// ---- the same world by hand -----------------------------------------------

b2Vec2 vec(const json& j) { return {j.at(0).get<float>(), j.at(1).get<float>()}; }

// A rotation is either a plain number or an array whose third element is the turn in the plane:
// both 90 and [0, 0, 90] give 90. Without one the result is 0.
float degrees_of(const json& o) {
    if (!o.contains("rotation")) return 0.0f;
    const json& r = o["rotation"];
    return r.is_array() ? r.at(2).get<float>() : r.get<float>();
}

// The three shapes are declared up front because fd.shape points at one of them until
// CreateFixture, which clones it; after that the locals may go. An unknown shape name adds no
// fixture and leaves the body as it was.
void add_fixture(b2Body* body, const json& c) {
    b2FixtureDef fd;
    fd.friction = c.value("friction", 0.4f);
    fd.restitution = c.value("restitution", 0.0f);
    fd.density = c.value("density", 1.0f);
    const std::string shape = c.at("shape");
    const b2Vec2 offset = c.contains("offset") ? vec(c["offset"]) : b2Vec2(0, 0);
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2ChainShape chain;
    if (shape == "circle") {
        circle.m_radius = c.at("radius").get<float>();
        circle.m_p = offset;
        fd.shape = &circle;
    } else if (shape == "box") {
        const b2Vec2 size = vec(c.at("size"));
        // SetAsBox takes half extents and radians, while the content holds full sizes and degrees:
        // a size of (2, 0.5) becomes 1 and 0.25.
        polygon.SetAsBox(size.x / 2, size.y / 2, offset, c.value("angle", 0.0f) * b2_pi / 180.0f);
        fd.shape = &polygon;
    } else if (shape == "polygon") {
        std::vector<b2Vec2> pts;
        for (auto& p : c.at("points")) pts.push_back(vec(p));
        polygon.Set(pts.data(), int(pts.size()));
        fd.shape = &polygon;
    } else if (shape == "edge") {
        std::vector<b2Vec2> pts;
        for (auto& p : c.at("points")) pts.push_back(vec(p));
        // A loop joins its last point to the first by itself. An open chain also needs a ghost
        // vertex at each end, for which its own end points are passed, so the list must not be
        // empty.
        if (c.value("loop", false)) chain.CreateLoop(pts.data(), int(pts.size()));
        else chain.CreateChain(pts.data(), int(pts.size()), pts.front(), pts.back());
        fd.shape = &chain;
    } else {
        return;
    }
    body->CreateFixture(&fd);
}

// An object without a "body" entry keeps the b2BodyDef default and becomes static; one whose entry
// gives no type becomes dynamic.
b2Body* add_body(b2World& world, const json& o, b2Vec2 position, float degrees) {
    b2BodyDef bd;
    bd.position = position;
    bd.angle = degrees * b2_pi / 180.0f;
    if (o.contains("body")) {
        const json& b = o["body"];
        const std::string type = b.value("type", "dynamic");
        bd.type = type == "static" ? b2_staticBody : type == "kinematic" ? b2_kinematicBody : b2_dynamicBody;
        bd.gravityScale = b.value("gravity_scale", 1.0f);
        bd.fixedRotation = b.value("fixed_rotation", false);
        bd.bullet = b.value("bullet", false);
        bd.linearDamping = b.value("linear_damping", 0.0f);
        bd.angularDamping = b.value("angular_damping", 0.0f);
    }
    b2Body* body = world.CreateBody(&bd);
    if (o.contains("collider")) add_fixture(body, o["collider"]);
    if (o.contains("colliders"))
        for (auto& c : o["colliders"]) add_fixture(body, c);
    return body;
}

// The shown objects of the scene with colliders or bodies, at their world transforms.
int add_objects(b2World& world, const json& objects, b2Vec2 origin, float parent_degrees,
                std::map<std::string, b2Vec2>& positions) {
    int bodies = 0;
    for (const json& o : objects) {
        // Skipping here leaves out the object's children as well, since the recursion comes later
        // in the loop.
        if (!o.value("active", true)) continue;  // hidden objects take no part in physics
        const b2Vec2 local = o.contains("position") ? vec(o["position"]) : b2Vec2(0, 0);
        const float a = parent_degrees * b2_pi / 180.0f;
        // The local position is turned by the parent's angle and then shifted by its origin: with
        // the parent at 90 degrees, a local (1, 0) lands at origin + (0, 1).
        const b2Vec2 p{origin.x + std::cos(a) * local.x - std::sin(a) * local.y,
                       origin.y + std::sin(a) * local.x + std::cos(a) * local.y};
        const float degrees = parent_degrees + degrees_of(o);
        // Recorded for objects without a collider or body too, so a mere marker can be looked up.
        // Of several objects with one name, the last visited wins.
        positions[o.at("name").get<std::string>()] = p;
        if (o.contains("collider") || o.contains("colliders") || o.contains("body")) {
            add_body(world, o, p, degrees);
            ++bodies;
        }
        if (o.contains("children")) bodies += add_objects(world, o["children"], p, degrees, positions);
    }
    return bodies;
}

// A file that is missing or malformed makes json::parse throw, which BM_RawBox2dStep turns into a
// skipped benchmark.
json read_json(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

void BM_RawBox2dStep(benchmark::State& state) {
    json scene, ball;
    try {
        scene = read_json(kContent / "scenes" / "05_Level_1.json");
        ball = read_json(kContent / "templates" / "ballbrefab.json");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    b2World world(b2Vec2(0.0f, -9.81f));
    std::map<std::string, b2Vec2> positions;
    const int bodies = add_objects(world, scene["objects"], b2Vec2(0, 0), 0.0f, positions);
    // The launcher is the object tagged "Player"; level 1 calls it "ball".
    const b2Vec2 start = positions.count("ball") ? positions["ball"] : b2Vec2(0.0f, -3.6f);
    b2Body* flying = add_body(world, ball, start, 0.0f);
    // The ball flies opposite to the drag: (150, -200) has length 250, so dir is (-0.6, 0.8) and
    // the velocity at speed 13 is (-7.8, 10.4).
    b2Vec2 dir(-kDrag.x, -kDrag.y);
    dir.Normalize();
    const b2Vec2 velocity = kLaunchSpeed * dir;
    flying->SetLinearVelocity(velocity);

    int steps = 0;
    for (auto _ : state) {
        world.Step(kStep, 8, 3);
        // Relaunch once a second, as the engine benchmark does.
        if (++steps == 50) {
            // Resets the ball alone; the other bodies carry on from where they are. Unlike the
            // engine's relaunch, these few calls are cheap enough to sit inside the timed loop.
            flying->SetTransform(start, 0.0f);
            flying->SetLinearVelocity(velocity);
            flying->SetAngularVelocity(0.0f);
            flying->SetAwake(true);
            steps = 0;
        }
    }
    // The extra one is the ball, which add_objects did not count.
    state.counters["bodies"] = bodies + 1;
}

// The function names double as the keys RatioReporter looks up, and both benchmarks must share a
// time unit for the division to mean anything.
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBox2dStep)->Unit(benchmark::kMicrosecond);

// Keeps the per-iteration times so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregates such as means and failed runs are passed over. With repetitions, each run
        // overwrites the one before, so the last one's time is kept.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        // Hands the runs on to the base class, which prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratio() const {
        auto frame = times_.find("BM_EngineFrame");
        auto raw = times_.find("BM_RawBox2dStep");
        // Prints nothing when a filter or an error left out either benchmark. Otherwise, with a
        // frame at 3 and a raw step at 1.8, the two figures are 1.67 and 3 / 1.5 = 2.
        if (frame == times_.end() || raw == times_.end() || raw->second <= 0.0) return;
        // A 60 Hz frame runs 5/6 of a 50 Hz physics step on average.
        std::cout << "ratio: one headless frame costs " << frame->second / raw->second
                  << " raw Box2D steps of the same world; per physics step it runs, "
                  << frame->second / (raw->second * 5.0 / 6.0) << "\n";
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Takes the flags it knows out of argv, so whatever is left for the next check is a mistake on
    // the command line.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the run, during which ReportRuns fills in the times.
    reporter.print_ratio();
    benchmark::Shutdown();
    return 0;
}
