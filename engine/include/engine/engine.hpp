// The engine as the program, the scripted driver and the tests see it; a
// backend sees only its EnginePort (backend.hpp). Behaviours never see this
// class; they see platform/.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/backend.hpp"
#include "engine/content_error.hpp"
#include "engine/draw_list.hpp"
#include "engine/engine_options.hpp"
#include "engine/engine_parts.hpp"
#include "engine/input_recorder.hpp"
#include "engine/saved_preferences.hpp"
#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::engine {

class EngineLog;
class FileAnalytics;
class SimulatedAds;

class Engine final : public EnginePort {
public:
    // `backend` must outlive the engine.
    Engine(EngineOptions options, Backend& backend);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Its parts, as the program, the driver and tests reach them.
    SceneLibrary& scenes();
    const SceneLibrary& scenes() const;
    const Objects& objects() const;
    Buttons& buttons();
    const Keys& keys() const;
    SavedPreferences& prefs();
    EngineLog& log();
    FileAnalytics& analytics();
    SimulatedAds& ads();
    World& world();

    // One frame of `unscaled_dt` seconds: fixed steps, updates, sequences,
    // destruction, a requested scene load, then present() to the backend.
    void frame(double unscaled_dt) override;
    long long frame_number() const;
    // Real seconds until the engine itself has something due that changes
    // the game: a wait of a timed sequence or a delayed destroy ending, an
    // animation running (0), an ad network's event, a scene to load (0).
    // Infinity when nothing is known to come; behaviours' own per-frame
    // code may still change things, so an idle window keeps a slow frame.
    double seconds_to_next_change() override;
    bool quit_requested() const override;
    // What the next frame would show.
    void build_draw_list(DrawList& out) const;

    // Input, seen by the next frame (backend.hpp says what each means).
    void pointer_down(Vec2 pixels) override;
    void pointer_move(Vec2 pixels) override;
    void pointer_up() override;
    void key_down(Key key, int pick = 0) override;
    void key_up(Key key) override;
    void aim_toward(Vec2 direction) override;
    bool keys_aim() const override;
    void set_screen_size(int width, int height) override;
    int screen_width() const override;
    int screen_height() const override;
    // Gestures as a finger makes them, each step followed by one frame of
    // `frame_seconds`; they return the frames run. A tap is a press and a
    // release; a drag presses at `from`, moves along `delta` in `steps`
    // equal moves and releases where it ends.
    long long tap(Vec2 at, double frame_seconds);
    long long drag(Vec2 from, Vec2 delta, long long steps, double frame_seconds);

    // Ends the showing ad as a player or the platform would. False with a
    // message when none shows.
    bool end_ad(AdEnd how, std::string* error) override;
    AdOverlay ad_overlay() const override;

    // Everything given from now on is told to `recorder` too (nullptr: no
    // one); it must outlive the engine or be unset first.
    void set_recorder(InputRecorder* recorder);

private:
    friend struct BenchAccess;  // the benchmarks' way below the face (bench_access.hpp)
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bankshot::engine
