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

    // Finds the content: the scene files by their names, the templates and
    // parts. Nothing is read further until a scene loads, which is when its
    // mistakes are found. False when there is no content directory. Called
    // again, it looks afresh (a scene loaded after it is read anew).
    bool load_content(std::vector<ContentError>& errors);
    // Reads and checks all of the content, keeping none of it: every scene,
    // template, part and sound, and that every scene the game loads (as it
    // declared them) is there under its name. False with every mistake
    // appended.
    bool check_content(std::vector<ContentError>& errors) const;

    // Reads, checks and loads a scene now (between frames). False, with a
    // message, if there is no such scene or it has mistakes (then in
    // `mistakes` too); the current scene then stays.
    bool load_scene(int build_index, std::string* error = nullptr, std::vector<ContentError>* mistakes = nullptr);
    bool load_scene_by_name(const std::string& name, std::string* error = nullptr);
    // Whether content holds a scene file with this build index.
    bool has_scene(int build_index) const;
    // The files the scene on show was read from: its own, the parts and
    // templates it uses and the parts they use.
    std::vector<std::string> scene_files() const;
    SceneInfo scene() const;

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

    // Pointer input in screen pixels (origin bottom-left), seen by the next frame.
    void pointer_down(Vec2 pixels) override;
    void pointer_move(Vec2 pixels) override;
    void pointer_up() override;
    // Gestures as a finger makes them, each step followed by one frame of
    // `frame_seconds`; they return the frames run. A tap is a press and a
    // release; a drag presses at `from`, moves along `delta` in `steps`
    // equal moves and releases where it ends.
    long long tap(Vec2 at, double frame_seconds);
    long long drag(Vec2 from, Vec2 delta, long long steps, double frame_seconds);
    void set_screen_size(int width, int height) override;

    // Ends the showing ad as a player or the platform would. False with a
    // message when none shows.
    bool end_ad(AdEnd how, std::string* error) override;
    AdOverlay ad_overlay() const override;

    // Everything given from now on is told to `recorder` too (nullptr: no
    // one); it must outlive the engine or be unset first.
    void set_recorder(InputRecorder* recorder);

    // The keyboard and the gamepad, in the scene's own terms:
    // arrows and Confirm aim and launch, or move the focus and press.
    void key_down(Key key, int pick = 0) override;  // `pick`: the number of a Key::Pick
    void key_up(Key key) override;
    void aim_toward(Vec2 direction) override;  // the stick, screen axes, y up
    bool keys_aim() const override;   // whether the arrows aim now, rather than move the focus
    float aim_degrees() const;        // the keys' aim, clockwise from straight up
    Object focused() const;           // the button the focus is drawn on, if any
    int screen_width() const override;
    int screen_height() const override;

    // Queries for the driver and tests; searches see active objects only.
    Object find(const std::string& name) const;
    int count(const std::string& name) const;
    std::vector<Object> tagged(const std::string& tag) const;
    // Hidden objects too: by a path of names from the scene root ("HUD/BallsLeft"),
    // or by name, a shown object first.
    Object object_at(const std::string& name_or_path) const;
    // Whether sound is off: no shown object has an enabled audio listener.
    bool muted() const;

    // Presses the button bound to "Class.operation" that is shown and
    // interactable. False with a message if there is none.
    bool press(const std::string& class_operation, std::string* error);

    // The platform's back action (Esc, a phone's back key): presses the
    // shown, interactable button that the scene marks as "back", the topmost
    // where there are several. False when the scene has none or an ad shows.
    bool back();

    // The topmost shown button under a screen point, for backends that draw
    // pressed looks.
    Object button_at(Vec2 pixels) const;

    SavedPreferences& prefs();
    EngineLog& log();
    FileAnalytics& analytics();
    SimulatedAds& ads();
    World& world();

    void build_draw_list(DrawList& out) const;
    bool quit_requested() const override;

private:
    friend struct BenchAccess;  // the benchmarks' way below the face (bench_access.hpp)
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bankshot::engine
