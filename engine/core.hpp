// The engine's inside: the scene tree, the loop, sequences and the services
// behind platform/. Engine (engine.hpp) is its public face.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/analytics.hpp"
#include "engine/backend.hpp"
#include "engine/content.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/main_thread_queue.hpp"
#include "engine/node.hpp"
#include "engine/physics_world.hpp"
#include "engine/prefs_sqlite.hpp"
#include "engine/random.hpp"
#include "engine/sim_ads.hpp"
#include "platform/device.hpp"
#include "platform/drawing.hpp"
#include "platform/input.hpp"
#include "platform/objects.hpp"
#include "platform/physics.hpp"
#include "platform/scene_loading.hpp"
#include "platform/sequence.hpp"

namespace bankshot::engine {

// The service classes below store a Core& and are also members of Core, so the name has to be
// declared before either side is complete.
class Core;

class TimeService : public Time {
public:
    explicit TimeService(Core& core) : core_(core) {}
    float delta_time() const override;
    // The step length is constant whatever the time scale: a slower game runs fewer steps per real
    // second, each still kStep long.
    float fixed_delta_time() const override { return PhysicsWorld::kStep; }
    double time() const override;
    float time_scale() const override;
    void set_time_scale(float scale) override;

private:
    Core& core_;
};

class PhysicsService : public Physics {
public:
    explicit PhysicsService(Core& core) : core_(core) {}
    void ignore_layer_collision(int layer_a, int layer_b, bool ignore) override;
    bool layer_collision_ignored(int layer_a, int layer_b) const override;

private:
    Core& core_;
};

class ScreenService : public Screen {
public:
    explicit ScreenService(Core& core) : core_(core) {}
    int width() const override;
    int height() const override;

private:
    Core& core_;
};

// Holds no Core reference, unlike its neighbours. The getters hand back the public fields as they
// stand, so whoever holds the PointerService itself sets the state that users of Pointer can
// merely read.
class PointerService : public Pointer {
public:
    bool pressed_this_frame() const override { return pressed; }
    bool held() const override { return down; }
    bool released_this_frame() const override { return released; }
    Vec2 position() const override { return pos; }
    long long press_number() const override { return presses; }
    bool press_on_control() const override { return on_control; }

    long long presses = 0;
    bool on_control = false;
    bool pressed = false;
    bool down = false;
    bool released = false;
    Vec2 pos;
};

class ScenesService : public Scenes {
public:
    explicit ScenesService(Core& core) : core_(core) {}
    void load(int build_index) override;
    void load(const std::string& name) override;
    bool has_scene(int build_index) const override;
    bool has_scene(const std::string& name) const override;
    int current_index() const override;
    std::string current_name() const override;

private:
    Core& core_;
};

class DeviceService : public Device {
public:
    explicit DeviceService(Core& core) : core_(core) {}
    void vibrate() override;
    void open_url(const std::string& url) override;
    void quit() override;

private:
    Core& core_;
};

// Serves game code as World and sequences as SequenceClock. The backend is kept by reference and
// must outlive this object, because the destructor still stops sounds through it.
class Core : public World, public SequenceClock {
public:
    Core(EngineOptions options, Backend& backend);
    ~Core() override;

    // ---- World ----
    Object find(std::string_view name) override;
    Object find_with_tag(std::string_view tag) override;
    std::vector<Object> find_all_with_tag(std::string_view tag) override;
    // The copy's created() calls have run by the time this returns, if the copy is shown; start()
    // follows later. The result is empty when the template no longer exists.
    Object spawn(const Template& tmpl, Vec3 position) override;
    // The delay counts scaled seconds, so it stretches in slow motion and stands still at a time
    // scale of 0. Zero or less destroys at once.
    void destroy(const Object& object, float delay) override;
    Camera main_camera() override;
    Time& time() override { return time_; }
    Physics& physics() override { return physics_service_; }
    Screen& screen() override { return screen_; }
    Pointer& pointer() override { return pointer_; }
    Scenes& scenes() override { return scenes_; }
    Preferences& prefs() override { return *prefs_; }
    Analytics& analytics() override { return *analytics_; }
    Device& device() override { return device_; }
    Random& random() override { return random_; }
    Log& log() override { return log_; }
    PrimaryAdNetwork& primary_ads() override { return ads_->primary(); }
    SecondaryAdNetwork& secondary_ads() override { return ads_->secondary(); }

    // ---- for Behaviour ----
    SequenceId start_sequence(Behaviour& owner, Sequence sequence);
    void stop_sequence(Behaviour& owner, SequenceId id);
    void stop_all_sequences(Behaviour& owner);
    void remove_behaviour(Behaviour& behaviour);

    // ---- SequenceClock ----
    double scaled_time() const override { return scene_time_; }
    // Keeps counting across scene loads, unlike scaled_time().
    long long frame_number() const override { return frame_; }

    // ---- for Engine ----
    bool load_content(std::vector<ContentError>& errors);
    bool load_scene(int build_index, std::string* error);
    bool load_scene_by_name(const std::string& name, std::string* error);
    bool has_scene(int build_index) const;
    bool has_scene(const std::string& name) const;
    SceneInfo scene_info() const;
    void frame(double unscaled_dt);
    void pointer_event(int kind, Vec2 pixels);  // 0 down, 1 move, 2 up
    // Takes the numbers unchecked; the camera maths raises a height below 1 to 1 before dividing
    // by it.
    void set_screen_size(int w, int h) {
        screen_w_ = w;
        screen_h_ = h;
    }
    int screen_width() const { return screen_w_; }
    int screen_height() const { return screen_h_; }
    Object find_object(std::string_view name) const;
    Object find_any(std::string_view name_or_path) const;
    int count(std::string_view name) const;
    std::vector<Object> tagged(std::string_view tag) const;
    bool press(const std::string& class_operation, std::string* error);
    bool back();
    Object button_at(Vec2 pixels) const;
    EngineLog& engine_log() { return log_; }
    FileAnalytics& file_analytics() { return *analytics_; }
    SimulatedAds& ads() { return *ads_; }
    void build_draw_list(DrawList& out) const;
    bool quit_requested() const { return quit_; }
    PhysicsWorld& physics_world() { return physics_; }

    // ---- for the handles ----
    void set_active(detail::Node& node, bool active);
    void moved(detail::Node& node);  // after a change of position or rotation
    void set_simulated(detail::Node& node, bool simulated);
    void move_body(detail::Node& node, Vec2 target);
    void play_audio(detail::Node& node);
    void stop_audio(detail::Node& node);
    bool audio_playing(const detail::Node& node) const;
    void listener_changed() { update_mute(); }
    // Until update_mute() has run once the state is unknown, which reads as not muted here.
    bool muted() const { return muted_.value_or(false); }
    void play_animation(detail::Node& node, const std::string& state);
    Vec3 screen_to_world(const detail::Node& camera, Vec3 screen) const;
    Vec3 world_to_screen(const detail::Node& camera, Vec3 world) const;

    // ---- for the services ----
    float frame_delta() const { return in_fixed_ ? PhysicsWorld::kStep : frame_dt_; }
    float time_scale_value() const { return time_scale_; }
    // Negative values become 0, and so does NaN, since NaN > 0 is false. At 0 scaled time stops,
    // but frames and update() go on.
    void set_time_scale_value(float s) { time_scale_ = s > 0.0f ? s : 0.0f; }
    // Just notes the wish. frame() acts on it at its end, when no behaviour of the old scene is
    // still running; a second request before then replaces the first.
    void request_load(int build_index) { pending_load_ = build_index; }
    int current_index() const { return scene_index_; }
    const std::string& current_name() const { return scene_name_; }
    void vibrate();
    void open_url(const std::string& url);
    void quit();
    PhysicsWorld& physics_impl() { return physics_; }

private:
    struct SequenceEntry {
        unsigned long long id = 0;
        Behaviour* owner = nullptr;
        Sequence::Handle handle;
        bool running = false;
        bool dead = false;
    };
    // The weak pointer lets the node go earlier by another way; the entry then finds nothing and
    // is dropped. `due` is a moment on the scene clock: a delay of 2 asked for at 5.0 gives 7.0.
    struct DelayedDestroy {
        std::weak_ptr<detail::Node> node;
        double due = 0.0;
    };
    struct PointerEvent {
        int kind = 0;
        Vec2 pos;
    };
    // Both pointers are borrowed, so a Resolver must not outlive the list and the node it was
    // given.
    struct Resolver {
        const std::vector<std::shared_ptr<detail::Node>>* roots = nullptr;
        detail::Node* root = nullptr;
        detail::Node* resolve(const Locator& loc) const;
    };

    // building
    std::shared_ptr<detail::Node> build_node(const ObjectDesc& desc, detail::Node* parent, bool is_template);
    std::shared_ptr<detail::Node> clone_node(const detail::Node& src, detail::Node* parent);
    void add_behaviours(detail::Node& node);
    void wire(detail::Node& node, const Resolver& resolver);
    void create_bodies(detail::Node& node);
    void register_node(detail::Node& node);
    void awaken(detail::Node& node);

    // lifecycle and phases
    void end_scene();
    void apply_scene(const SceneDesc& scene);
    void destroy_now(detail::Node& node);
    void run_pending_starts();
    void fixed_step();
    void deliver_contacts();
    void resume_sequences();
    void process_delayed_destroys();
    void reclaim();
    void kill(SequenceEntry& e);
    void finish_resume(SequenceEntry& e);
    void update_mute();
    void apply_pointer();
    void click(detail::Node& button);
    // The topmost shown button under a point; `interactable_only` skips locked ones.
    detail::Node* button_under(Vec2 pixels, bool interactable_only = true) const;
    const detail::Node* main_camera_node() const;

    template <class F>
    void walk_active(F&& f) const;
    template <class F>
    void walk_all(F&& f) const;

    // These two may use Core's private members; the other services have to go through its public
    // methods.
    friend class TimeService;
    friend class ScenesService;

    EngineOptions options_;
    Backend& backend_;
    EngineLog log_;
    std::unique_ptr<FileAnalytics> analytics_;
    std::unique_ptr<SqlitePreferences> prefs_;
    SeededRandom random_;
    MainThreadQueue queue_;
    std::unique_ptr<SimulatedAds> ads_;

    // These receive *this while Core is still being constructed. Their constructors just store the
    // reference and must not call through it, as later members do not exist yet.
    TimeService time_{*this};
    PhysicsService physics_service_{*this};
    ScreenService screen_{*this};
    PointerService pointer_;
    ScenesService scenes_{*this};
    DeviceService device_{*this};

    // Declared ahead of templates_ and roots_, and therefore destroyed after them: nodes that
    // point into the content are gone before the content is.
    std::shared_ptr<Content> content_;
    std::vector<std::shared_ptr<Content>> retired_content_;  // copies still point into it
    std::map<std::string, std::shared_ptr<detail::Node>> templates_;

    PhysicsWorld physics_;
    // -1 stands for no scene applied yet.
    int scene_index_ = -1;
    std::string scene_name_;
    std::vector<std::shared_ptr<detail::Node>> roots_;
    // Plain pointers into the tree that roots_ owns, here and in listeners_. An entry has to leave
    // these lists before its node is freed.
    std::vector<detail::Node*> animators_;
    std::vector<detail::Node*> listeners_;

    // Kept as double because small frame times are added to it for as long as a scene lasts. Near
    // 10000 seconds neighbouring floats lie about 0.001 apart, a visible part of a frame.
    double scene_time_ = 0.0;
    double real_time_ = 0.0;
    // Scaled time not yet covered by fixed steps. After a frame less than one step is left, and
    // rounding slack can put it a hair below zero.
    double accumulator_ = 0.0;
    float frame_dt_ = 0.0f;
    float time_scale_ = 1.0f;
    long long frame_ = 0;
    bool in_fixed_ = false;

    // Each entry has its own allocation, so a reference to one stays good when a running sequence
    // starts another and the vector grows.
    std::vector<std::unique_ptr<SequenceEntry>> sequences_;
    unsigned long long last_sequence_id_ = 0;
    int resume_depth_ = 0;
    std::vector<DelayedDestroy> delayed_;
    std::vector<std::pair<detail::Node*, detail::Node*>> delivering_;

    // Lets run_pending_starts() return at once in frames where nothing new has been created or
    // shown.
    bool starts_pending_ = false;
    bool reclaim_pending_ = false;
    std::optional<int> pending_load_;

    std::vector<PointerEvent> pointer_queue_;
    // Weak, so remembering a pressed button does not keep its node in memory.
    std::weak_ptr<detail::Node> pressed_button_;

    int screen_w_ = 1080;
    int screen_h_ = 1920;
    // Empty until first worked out. An empty optional differs from both true and false, so the
    // first update_mute() is sure to reach the backend.
    std::optional<bool> muted_;
    DrawList draw_list_;  // kept between frames so its storage is reused
    double shake_until_ = -1.0;
    bool quit_ = false;
};

// Pre-order walks by index: objects spawned meanwhile are appended and
// reached, destroyed ones stay in place until the end of the frame.
template <class F>
void walk_node(detail::Node* n, F& f) {
    if (n->destroyed || !n->active_in_hierarchy()) return;
    f(*n);
    // The size and the child are read afresh on each pass because `f` may append children and move
    // the vector's storage, which would break a range-for.
    for (std::size_t i = 0; i < n->children.size(); ++i) walk_node(n->children[i].get(), f);
}

// Differs from walk_node in that hidden nodes and what lies below them are visited too.
template <class F>
void walk_node_all(detail::Node* n, F& f) {
    if (n->destroyed) return;
    f(*n);
    for (std::size_t i = 0; i < n->children.size(); ++i) walk_node_all(n->children[i].get(), f);
}

template <class F>
void Core::walk_active(F&& f) const {
    // `f` is handed on as an lvalue, so one function object, with whatever it has gathered, serves
    // all the roots.
    for (std::size_t i = 0; i < roots_.size(); ++i) walk_node(roots_[i].get(), f);
}

template <class F>
void Core::walk_all(F&& f) const {
    for (std::size_t i = 0; i < roots_.size(); ++i) walk_node_all(roots_[i].get(), f);
}

}  // namespace bankshot::engine
