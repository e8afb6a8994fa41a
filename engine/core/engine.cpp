/*
 * Carries out the engine's public calls on a Core and on the small helpers around it for keys,
 * scene loading and object lookup. Pointer events are queued on the input router and key events go
 * to the key handling; a frame then runs the keys first and the core after them. When a recorder
 * is set, it hears of input, frames and screen sizes before they are acted on. A scene is read in
 * full before it replaces the one on show, so a failed read leaves that one in place.
 */
#include "engine/engine.hpp"

#include <algorithm>

#include "core/core.hpp"
#include "engine/bench_access.hpp"
#include "engine/sim_ads.hpp"
#include "input/key_input.hpp"
#include "platform/registry.hpp"

namespace bankshot::engine {

namespace {

// A null node becomes an empty Object, which is how a lookup that found nothing is told to the
// caller.
Object object_of(detail::Node* n) { return n ? Object(n->ref()) : Object(); }

// The common end of both ways to load. Without a scene, `error` is overwritten with the reason and
// then one line for each mistake; on success it is left untouched. `error` may be null.
bool load_read(Core& core, const std::shared_ptr<const LoadedScene>& scene, const std::string& why,
               const std::vector<ContentError>& mistakes, std::string* error) {
    if (!scene) {
        if (error) {
            *error = why;
            for (const auto& m : mistakes) error->append("\n").append(m.to_string());
        }
        return false;
    }
    // Takes effect at once, unlike Core::request_load, which waits for the end of the frame's
    // destruction.
    core.apply_scene(scene);
    return true;
}

// Scene calls passed to the core. It keeps only a reference, so the core must outlive it.
class SceneLoading final : public SceneLibrary {
public:
    explicit SceneLoading(Core& core) : core_(core) {}

    bool load_content(std::vector<ContentError>& errors) override { return core_.load_content(errors); }
    bool check(std::vector<ContentError>& errors) const override;
    bool load(int build_index, std::string* error, std::vector<ContentError>* mistakes) override {
        std::string why;
        std::vector<ContentError> found;
        auto scene = core_.read_scene(build_index, why, found);
        // Added behind whatever the caller's list already holds, whether or not a scene came out
        // of the reading.
        if (mistakes) mistakes->insert(mistakes->end(), found.begin(), found.end());
        return load_read(core_, scene, why, found, error);
    }
    bool load(const std::string& name, std::string* error) override {
        std::string why;
        std::vector<ContentError> found;
        auto scene = core_.read_scene(name, why, found);
        return load_read(core_, scene, why, found, error);
    }
    bool has(int build_index) const override { return core_.has_scene(build_index); }
    std::vector<std::string> files() const override;
    SceneInfo current() const override { return core_.scene_info(); }

private:
    Core& core_;
};

// The files that the shown scene and its templates were read from, each named once; empty before
// the first scene. Sorting comes first because std::unique drops only neighbours: b, a, b becomes
// a, b, b and then a, b.
std::vector<std::string> SceneLoading::files() const {
    std::vector<std::string> out;
    const LoadedScene* loaded = core_.loaded_scene();
    if (!loaded) return out;
    out = loaded->scene->sources;
    for (const auto& [id, t] : loaded->templates) out.insert(out.end(), t->sources.begin(), t->sources.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Holds the content against the scenes that the registry says the game loads. It reads the
// directory afresh into a library of its own, so the core's library and the scene on show are not
// changed.
bool SceneLoading::check(std::vector<ContentError>& errors) const {
    // The namespace is spelled out because the member function of the same name would hide this
    // one.
    const auto content = engine::load_content(core_.content_dir(), errors);
    if (!content) return false;
    // The caller's list may already have entries, so the result is judged by whether it grows from
    // here on.
    const std::size_t before = errors.size();
    for (const auto& need : Registry::instance().needed_scenes()) {
        const std::string index = std::to_string(need.index);
        const SceneDesc* s = content->scene(need.index);
        if (!s) {
            errors.push_back({"scenes/", "", "the game loads scene " + index + " (" + need.what +
                                                 ") and there is no scene with that build index"});
        } else if (!need.name.empty() && s->name != need.name) {
            // Only a need that gives a name gets here; one with an empty name accepts whatever the
            // scene is called.
            errors.push_back({s->file, "/name", "the game loads " + need.what + " by the name \"" + need.name +
                                                    "\", so scene " + index + " must have that name, not \"" +
                                                    s->name + "\""});
        }
    }
    return errors.size() == before;
}

// Lookups for callers outside the game. Each call asks the core's tree again and nothing is kept,
// so answers follow a change of scene.
class SceneObjects final : public Objects {
public:
    explicit SceneObjects(Core& core) : core_(core) {}

    Object find(const std::string& name) const override { return object_of(core_.tree().find(name)); }
    int count(const std::string& name) const override { return core_.tree().count(name); }
    std::vector<Object> tagged(const std::string& tag) const override { return core_.tree().all_with_tag(tag); }
    Object at(const std::string& name_or_path) const override {
        return object_of(core_.tree().find_any(name_or_path));
    }
    bool muted() const override { return core_.muted(); }

private:
    Core& core_;
};

}  // namespace

// The core is declared first because the helpers hold references to it: it is built before them
// and destroyed after them. The recorder is borrowed, and null while nothing is recorded.
struct Engine::Impl {
    Impl(EngineOptions options, Backend& backend) : core(std::move(options), backend) {}
    Core core;
    KeyInput keys{core};
    SceneLoading scenes{core};
    SceneObjects objects{core};
    InputRecorder* recorder = nullptr;
};

Engine::Engine(EngineOptions options, Backend& backend) : impl_(std::make_unique<Impl>(std::move(options), backend)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Engine::~Engine() = default;

SceneLibrary& Engine::scenes() { return impl_->scenes; }
const SceneLibrary& Engine::scenes() const { return impl_->scenes; }
const Objects& Engine::objects() const { return impl_->objects; }
Buttons& Engine::buttons() { return impl_->core.input(); }
const Keys& Engine::keys() const { return impl_->keys; }

double Engine::seconds_to_next_change() { return impl_->core.seconds_to_next_change(); }

// The keys go before the core, so that what they do for this frame is in place when the core runs
// it.
void Engine::frame(double unscaled_dt) {
    if (impl_->recorder) impl_->recorder->frame(unscaled_dt);
    impl_->keys.before_frame(unscaled_dt);
    impl_->core.frame(unscaled_dt);
}
long long Engine::frame_number() const { return impl_->core.frame_number(); }

void Engine::pointer_down(Vec2 pixels) {
    if (impl_->recorder) impl_->recorder->pointer_down(pixels);
    // Only a press is told to the key handling; moves and releases go to the queue alone.
    impl_->keys.pointer_pressed();
    impl_->core.input().queue(PointerAction::Down, pixels);
}
void Engine::pointer_move(Vec2 pixels) {
    if (impl_->recorder) impl_->recorder->pointer_move(pixels);
    impl_->core.input().queue(PointerAction::Move, pixels);
}
void Engine::pointer_up() {
    if (impl_->recorder) impl_->recorder->pointer_up();
    impl_->core.input().queue(PointerAction::Up, {});
}
// Press and release each get a frame of their own, so the game sees the button held for one frame.
// Returns the number of frames run. Built from the public calls, it is recorded as those calls.
long long Engine::tap(Vec2 at, double frame_seconds) {
    pointer_down(at);
    frame(frame_seconds);
    pointer_up();
    frame(frame_seconds);
    return 2;
}

// One frame for the press, one for each move and one for the release, hence steps + 2. With a
// delta of (8, 0) and 4 steps, the pointer goes to 2, 4, 6 and 8 from the start in 6 frames.
long long Engine::drag(Vec2 from, Vec2 delta, long long steps, double frame_seconds) {
    // At least one move is needed, or the pointer would be released where it was pressed.
    steps = std::max(1LL, steps);
    pointer_down(from);
    frame(frame_seconds);
    for (long long i = 1; i <= steps; ++i) {
        // Worked out from the start each time, so rounding does not add up and the last step uses
        // the whole delta.
        pointer_move(from + delta * (float(i) / float(steps)));
        frame(frame_seconds);
    }
    pointer_up();
    frame(frame_seconds);
    return steps + 2;
}


void Engine::key_down(Key key, int pick) {
    if (impl_->recorder) impl_->recorder->key_down(key, pick);
    impl_->keys.key_down(key, pick);
}
void Engine::key_up(Key key) {
    if (impl_->recorder) impl_->recorder->key_up(key);
    impl_->keys.key_up(key);
}
void Engine::aim_toward(Vec2 direction) {
    if (impl_->recorder) impl_->recorder->aim_toward(direction);
    impl_->keys.aim_toward(direction);
}
// The recorder is not owned: it must stay alive until it is replaced or set to null, which stops
// the recording.
void Engine::set_recorder(InputRecorder* recorder) { impl_->recorder = recorder; }
bool Engine::end_ad(AdEnd how, std::string* error) {
    SimulatedAds& ads = impl_->core.services().ads();
    bool ended = false;
    switch (how) {
        case AdEnd::Finish: ended = ads.finish(error); break;
        case AdEnd::Skip: ended = ads.skip(error); break;
        case AdEnd::Close: ended = ads.close(error); break;
        case AdEnd::Fail: ended = ads.fail(error); break;
    }
    // Recorded after the fact, unlike the input calls, so an end that the ads refused leaves no
    // trace in the recording.
    if (ended && impl_->recorder) impl_->recorder->ad_ended(how);
    return ended;
}
AdOverlay Engine::ad_overlay() const { return impl_->core.services().ads().overlay(); }
bool Engine::keys_aim() const { return impl_->keys.aiming(); }

void Engine::set_screen_size(int width, int height) {
    if (impl_->recorder) impl_->recorder->screen_size(width, height);
    impl_->core.services().set_screen_size(width, height);
}
int Engine::screen_width() const { return impl_->core.services().width(); }
int Engine::screen_height() const { return impl_->core.services().height(); }


SavedPreferences& Engine::prefs() { return impl_->core.services().prefs(); }
EngineLog& Engine::log() { return impl_->core.services().log(); }
FileAnalytics& Engine::analytics() { return impl_->core.services().analytics(); }
SimulatedAds& Engine::ads() { return impl_->core.services().ads(); }
// The core is itself the World that the game's code sees, so this reference lasts only as long as
// the engine.
World& Engine::world() { return impl_->core; }
void Engine::build_draw_list(DrawList& out) const { impl_->core.build_draw_list(out); }
bool Engine::quit_requested() const { return impl_->core.services().quit_requested(); }

// The benchmark calls reach past the public face through impl_, which is why they stand where Impl
// is complete.
b2World& BenchAccess::box2d_world(Engine& engine) { return engine.impl_->core.physics_world().world(); }
int BenchAccess::box2d_layer(const Engine& engine, b2Body* body) {
    return engine.impl_->core.physics_world().layer_of(body);
}
void BenchAccess::time_fixed_steps(Engine& engine, bool on) { engine.impl_->core.time_fixed_steps(on); }
double BenchAccess::fixed_step_seconds(const Engine& engine) { return engine.impl_->core.fixed_step_seconds(); }

}  // namespace bankshot::engine
