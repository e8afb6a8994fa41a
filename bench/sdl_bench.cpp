// What the window costs: drawing a level frame in software, the CPU time of
// a whole frame of play (game and drawing) at the phone's two sizes, and
// opening the window up to the first picture. In a real window where there
// is a display (bench/run uses Xvfb), otherwise on SDL's offscreen driver.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <ctime>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "backend/sdl/sdl_backend.hpp"
#include "engine/engine.hpp"
#include "platform/registry.hpp"

namespace {

namespace fs = std::filesystem;
using namespace bankshot;

constexpr int kLevelOneScene = 5;
constexpr int kLevelFourScene = 8;
constexpr int kLevelTwelveScene = 16;
constexpr int kLevelFortyOneScene = 45;
constexpr int kLevelFortyFiveScene = 49;
constexpr int kLevelFortyEightScene = 52;
constexpr int kBonusRoundScene = 55;
constexpr const char* kBallInFlight = "ballbrefab(Clone)";

struct Game {
    fs::path data = fs::temp_directory_path() / ("bankshot_sdl_bench_" + std::to_string(::getpid()));
    std::unique_ptr<sdl::SdlBackend> backend;
    std::unique_ptr<engine::Engine> engine;

    explicit Game(int width = 540, int height = 960) {
        reset_class_fields();
        fs::create_directories(data);
        sdl::WindowOptions w;
        w.width = width;
        w.height = height;
        const char* display = std::getenv("DISPLAY");
        w.offscreen = !display || !*display;
        w.glyph_file = BANKSHOT_GLYPH_FILE;
        backend = std::make_unique<sdl::SdlBackend>(w);
        // For a figure of the renderer's own triangles, as the window drew them before.
        if (const char* v = std::getenv("BANKSHOT_BENCH_SDL_TRIANGLES"); v && *v == '1') backend->set_sdl_triangles(true);
        engine::EngineOptions o;
        o.content_dir = BANKSHOT_CONTENT_DIR;
        o.data_dir = data;
        o.screen_width = backend->game_width();
        o.screen_height = backend->game_height();
        engine = std::make_unique<engine::Engine>(o, *backend);
        std::vector<engine::ContentError> errors;
        ok = backend->ok() && engine->scenes().load_content(errors);
    }
    ~Game() {
        engine.reset();
        backend.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }

    // A level with a ball launched straight up by a downward drag.
    bool launch(int scene) {
        if (!engine->scenes().load(scene)) return false;
        const float w = float(backend->game_width()), h = float(backend->game_height());
        engine->frame(1.0 / 60.0);
        // Level 12 opens with the bomb-ball introduction over the field.
        std::string no_intro;
        if (engine->buttons().press("BombBallIntro.play", &no_intro))
            for (int i = 0; i < 40; ++i) engine->frame(1.0 / 60.0);
        engine->drag({w * 0.5f, h * 0.6f}, {0.0f, -h * 0.3f}, 1, 1.0 / 60.0);
        for (int i = 0; i < 9 && engine->objects().count(kBallInFlight) == 0; ++i) engine->frame(1.0 / 60.0);
        return engine->objects().count(kBallInFlight) > 0;
    }

    bool ok = false;
};

// Drawing alone: the same level frame, forced to be drawn every time.
void BM_DrawLevelFrame(benchmark::State& state) {
    Game g;
    if (!g.ok || !g.launch(int(state.range(0)))) {
        state.SkipWithError("the level did not start");
        return;
    }
    engine::DrawList frames[2];
    g.engine->build_draw_list(frames[0]);
    frames[1] = frames[0];
    frames[1].camera_center.x += 0.001f;  // a different picture, so neither is skipped
    int i = 0;
    for (auto _ : state) g.backend->present(frames[i++ & 1]);
    state.counters["items"] = double(frames[0].items.size());
}
BENCHMARK(BM_DrawLevelFrame)->Arg(kLevelOneScene)->Arg(kLevelTwelveScene)->Unit(benchmark::kMicrosecond);

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One frame of play, its CPU time recorded as the iteration's; a ball that
// has landed (or a level that has ended) is launched again untimed.
void play_frame(Game& g, int scene, benchmark::State& state) {
    if (g.engine->objects().count(kBallInFlight) == 0 || g.engine->scenes().current().index != scene) {
        state.PauseTiming();
        g.launch(scene);
        state.ResumeTiming();
    }
    const double t0 = cpu_seconds();
    g.backend->poll(*g.engine);
    g.engine->frame(1.0 / 60.0);
    state.SetIterationTime(cpu_seconds() - t0);
}

// The CPU time of a frame of play while the ball flies: window events (as
// the window's loop and bare_sdl read them), game, physics, draw list,
// drawing and presenting, in a window of the given size.
void BM_PlayLevelFrame(benchmark::State& state) {
    Game g(int(state.range(1)), int(state.range(2)));
    const int scene = int(state.range(0));
    if (!g.ok || !g.launch(scene)) {
        state.SkipWithError("the level did not start");
        return;
    }
    const long long before = g.backend->frames_drawn();
    for (auto _ : state) {
        play_frame(g, scene, state);
    }
    state.counters["drawn"] = benchmark::Counter(double(g.backend->frames_drawn() - before), benchmark::Counter::kAvgIterations);
    state.counters["layered"] = double(g.backend->layered_items());
}
BENCHMARK(BM_PlayLevelFrame)
    ->Args({kLevelOneScene, 540, 960})
    ->Args({kLevelOneScene, 1080, 1920})
    ->Args({kLevelTwelveScene, 540, 960})
    ->Args({kLevelFortyOneScene, 540, 960})
    ->Args({kLevelFortyOneScene, 1080, 1920})
    ->Iterations(1500)  // a frame's CPU time is small next to what it waits for the display
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// What a level's recorded solution does, frame by frame: where the pointer
// goes down, moves or lifts before each frame.
struct PlayStep {
    enum class Pointer { None, Down, Move, Up } pointer = Pointer::None;
    Vec2 at;
};

// The solution of the level in `scene` (plain frames for a scene without
// one, such as the bonus round), its drags scaled from the 540-pixel-wide
// game it was recorded in to this one, as the driver plays it.
std::vector<PlayStep> solution_plan(const Game& g, int scene) {
    std::vector<PlayStep> plan;
    const int level = scene - kLevelOneScene + 1;
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.txt", level);
    std::ifstream in(fs::path(BANKSHOT_CONTENT_DIR) / "solutions" / name);
    const float scale = float(g.backend->game_width()) / 540.0f;
    const Vec2 from{float(g.backend->game_width()) * 0.5f, float(g.backend->game_height()) * 0.5f};
    std::string line;
    while (in && std::getline(in, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "frames") {
            int n = 0;
            words >> n;
            plan.insert(plan.end(), std::size_t(std::max(n, 0)), PlayStep{});
        } else if (command == "drag") {
            float dx = 0, dy = 0, seconds = 0.2f;
            words >> dx >> dy;
            if (!(words >> seconds)) seconds = 0.2f;
            const int steps = std::max(1, int(std::lround(seconds * 60.0f)));
            const Vec2 delta{dx * scale, dy * scale};
            plan.push_back({PlayStep::Pointer::Down, from});
            for (int i = 1; i <= steps; ++i)
                plan.push_back({PlayStep::Pointer::Move, from + delta * (float(i) / float(steps))});
            plan.push_back({PlayStep::Pointer::Up, from});
        }
    }
    if (plan.empty()) plan.assign(600, PlayStep{});
    return plan;
}

// The CPU time of a frame of real play at the window's own pace, a frame
// every 1/60 s with the sleep in between: the level's recorded solution
// played from its start (window events, game, physics, drawing and
// presenting, every frame counted, the aiming drags too). When the plan
// ends the level starts again, untimed.
void BM_PacedLevelFrame(benchmark::State& state) {
    Game g(int(state.range(1)), int(state.range(2)));
    const int scene = int(state.range(0));
    if (!g.ok || !g.engine->scenes().load(scene)) {
        state.SkipWithError("the level did not start");
        return;
    }
    const std::vector<PlayStep> plan = solution_plan(g, scene);
    std::size_t next_step = 0;
    using Clock = std::chrono::steady_clock;
    const auto tick = std::chrono::microseconds(16667);
    auto next = Clock::now();
    for (auto _ : state) {
        if (next_step == plan.size()) {
            state.PauseTiming();
            g.engine->scenes().load(scene);
            next_step = 0;
            state.ResumeTiming();
        }
        const PlayStep& step = plan[next_step++];
        const double t0 = cpu_seconds();
        g.backend->poll(*g.engine);
        if (step.pointer == PlayStep::Pointer::Down) g.engine->pointer_down(step.at);
        if (step.pointer == PlayStep::Pointer::Move) g.engine->pointer_move(step.at);
        if (step.pointer == PlayStep::Pointer::Up) g.engine->pointer_up();
        g.engine->frame(1.0 / 60.0);
        state.SetIterationTime(cpu_seconds() - t0);
        next += tick;
        std::this_thread::sleep_until(next);
    }
    state.counters["layered"] = double(g.backend->layered_items());
}
BENCHMARK(BM_PacedLevelFrame)
    ->Args({kLevelOneScene, 540, 960})
    ->Args({kLevelOneScene, 1080, 1920})
    ->Args({kLevelFortyOneScene, 540, 960})
    ->Args({kLevelFortyOneScene, 1080, 1920})
    ->Args({kLevelFortyFiveScene, 540, 960})
    ->Args({kLevelFortyFiveScene, 1080, 1920})
    ->Args({kLevelFortyEightScene, 540, 960})
    ->Args({kLevelFortyEightScene, 1080, 1920})
    ->Args({kBonusRoundScene, 540, 960})
    ->Args({kBonusRoundScene, 1080, 1920})
    ->Iterations(180)  // three seconds of play
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// From an input event to the frame that reads it, in the window's own loop:
// another thread pushes a pointer move at a random moment of the tick, in
// level 1 at rest (the window asleep, arg 1) or in level 4 with its brick
// moving (awake, arg 0), and the loop notes when it has polled it.
void BM_InputToFrame(benchmark::State& state) {
    const bool idle = state.range(0) == 1;
    Game g;
    if (!g.ok || !g.engine->scenes().load(idle ? kLevelOneScene : kLevelFourScene)) {
        state.SkipWithError("the level did not load");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::atomic<long long> pushed_at{0}, read_at{0};
    std::atomic<bool> done{false};
    auto now_ns = [] { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); };
    std::vector<double> waits;
    std::thread pusher([&] {
        std::mt19937 random(7);
        const int rounds = int(state.max_iterations);
        for (int i = 0; i < rounds; ++i) {
            // Long enough for the window to fall asleep, then a random phase.
            std::this_thread::sleep_for(std::chrono::milliseconds(idle ? 700 : 100) +
                                        std::chrono::microseconds(random() % 16667));
            read_at = 0;
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.x = 100 + i;
            e.motion.y = 500;
            pushed_at = now_ns();
            SDL_PushEvent(&e);
            while (read_at == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
            waits.push_back(double(read_at - pushed_at) * 1e-9);
        }
        done = true;
        SDL_Event q{};
        q.type = SDL_QUIT;
        SDL_PushEvent(&q);
    });
    g.backend->run(*g.engine, [&] {
        if (pushed_at != 0 && read_at == 0) read_at = now_ns();
    });
    pusher.join();
    std::size_t i = 0;
    for (auto _ : state) state.SetIterationTime(i < waits.size() ? waits[i++] : 0.0);
}
BENCHMARK(BM_InputToFrame)->Arg(1)->Arg(0)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// From nothing to the first picture of the start screen: SDL, the window,
// fonts, content, the scene and one drawn frame.
void BM_OpenToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        Game g;
        if (!g.ok || !g.engine->scenes().load(1)) {
            state.SkipWithError("the start screen did not load");
            return;
        }
        g.engine->frame(1.0 / 60.0);
        benchmark::DoNotOptimize(g.backend->frames_drawn());
    }
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
