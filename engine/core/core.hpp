// The engine's inside: the life of a scene and of its objects, and the
// frame. The parts it is made of each have a file of their own: the scene
// tree and its searches, building objects from content, the sequence
// scheduler, input and buttons, and the services. Engine (engine.hpp) is its
// public face.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/content.hpp"
#include "engine/backend.hpp"
#include "engine/content_error.hpp"
#include "engine/engine_options.hpp"
#include "input/input_router.hpp"
#include "physics/physics_world.hpp"
#include "platform/objects.hpp"
#include "platform/sequence.hpp"
#include "saves/save_notice_board.hpp"
#include "scene/node.hpp"
#include "scene/node_ids.hpp"
#include "scene/object_host.hpp"
#include "scene/scene_builder.hpp"
#include "scene/scene_tree.hpp"
#include "scene/scheduler.hpp"
#include "services/services.hpp"

namespace bankshot::engine {

class Core : public World, public SequenceClock, public ObjectHost {
public:
    Core(EngineOptions options, Backend& backend);
    ~Core() override;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // ---- the parts ----
    SceneTree& tree() { return tree_; }
    const SceneTree& tree() const { return tree_; }
    SequenceScheduler& scheduler() override { return scheduler_; }
    InputRouter& input() { return input_; }
    const InputRouter& input() const { return input_; }
    Services& services() { return services_; }
    const Services& services() const { return services_; }
    PhysicsWorld& physics_world() { return physics_; }
    // Expires with the engine: what class-wide references check.
    std::weak_ptr<const void> life() const { return life_; }

    // ---- World ----
    Object find(std::string_view name) override;
    Object find_with_tag(std::string_view tag) override;
    std::vector<Object> find_all_with_tag(std::string_view tag) override { return tree_.all_with_tag(tag); }
    Object spawn(const Template& tmpl, Vec3 position) override;
    void destroy(const Object& object, float delay) override;
    Camera main_camera() override;
    std::optional<WorldRect> main_view() override;
    Time& time() override { return time_; }
    Physics& physics() override { return physics_service_; }
    Screen& screen() override { return services_; }
    Pointer& pointer() override { return input_.pointer(); }
    KeyAim& key_aim() override { return input_.key_aim(); }
    Scenes& scenes() override { return scenes_; }
    Preferences& prefs() override { return services_.prefs(); }
    Analytics& analytics() override { return services_.analytics(); }
    Device& device() override { return services_; }
    Random& random() override { return services_.random(); }
    Log& log() override { return services_.log(); }
    PrimaryAdNetwork& primary_ads() override { return services_.ads().primary(); }
    SecondaryAdNetwork& secondary_ads() override { return services_.ads().secondary(); }

    // ---- SequenceClock ----
    double scaled_time() const override { return scene_time_; }
    long long frame_number() const override { return frame_; }

    // ---- content and scenes ----
    const std::string& content_dir() const { return options_.content_dir; }
    // Finds the content's files; scenes are read when they are loaded.
    bool load_content(std::vector<ContentError>& errors);
    bool has_scene(int build_index) const { return library_ && library_->has_scene(build_index); }
    bool has_scene(const std::string& name) const { return library_ && !library_->indices_named(name).empty(); }
    // Reads a scene to load. Null when there is none such or it has
    // mistakes: `why` says which, and `mistakes` has them.
    std::shared_ptr<const LoadedScene> read_scene(int build_index, std::string& why,
                                                  std::vector<ContentError>& mistakes);
    std::shared_ptr<const LoadedScene> read_scene(const std::string& name, std::string& why,
                                                  std::vector<ContentError>& mistakes);
    // Ends the scene on show and builds this one in its place, now.
    void apply_scene(const std::shared_ptr<const LoadedScene>& scene);
    // The scene shown, with what it was read from; null before the first.
    const LoadedScene* loaded_scene() const { return loaded_.get(); }
    SceneInfo scene_info() const { return SceneInfo{scene_index_, scene_name_, time_scale_}; }
    // Loaded once the frame's destruction is done.
    void request_load(std::shared_ptr<const LoadedScene> scene) { pending_load_ = std::move(scene); }

    // ---- the frame ----
    void frame(double unscaled_dt);
    double seconds_to_next_change();
    void build_draw_list(DrawList& out) const;
    // Drawn over everything else: the keyboard focus.
    std::vector<DrawItem> overlay_items;
    float frame_delta() const { return in_fixed_ ? PhysicsWorld::kStep : frame_dt_; }
    // For benchmarks: while on, the fixed steps alone (not the frame around
    // them) are timed and their seconds added up.
    void time_fixed_steps(bool on) { time_steps_ = on; }
    double fixed_step_seconds() const { return step_seconds_; }
    float time_scale() const { return time_scale_; }
    void set_time_scale(float s) { time_scale_ = s > 0.0f ? s : 0.0f; }

    // ---- the life of objects and behaviours: ObjectHost ----
    void remove_behaviour(Behaviour& behaviour) override;
    void set_active(detail::Node& node, bool active) override;
    void moved(detail::Node& node) override;
    void set_simulated(detail::Node& node, bool simulated) override;
    void move_body(detail::Node& node, Vec2 target) override { physics_.move_to(node, target); }
    void play_audio(detail::Node& node) override;
    void stop_audio(detail::Node& node) override;
    bool audio_playing(const detail::Node& node) const override;
    void listener_changed() override { update_mute(); }
    // Whether sound is off: no shown object has an enabled audio listener.
    bool muted() const { return muted_.value_or(false); }
    void play_animation(detail::Node& node, const std::string& state) override;
    Vec3 screen_to_world(const detail::Node* camera, Vec3 screen) const override;
    Vec3 world_to_screen(const detail::Node* camera, Vec3 world) const override;
    WorldRect view(const detail::Node* camera) const override;

private:
    // A camera's place and scale, for turning screen pixels into world units.
    struct Lens {
        Vec3 centre;
        float units_per_px;
        float half_w, half_h;  // half the screen, in pixels
        Vec3 to_world(Vec3 screen) const;
    };
    Lens lens(const detail::Node* camera) const;

    struct DelayedDestroy {
        std::weak_ptr<detail::Node> node;
        double due = 0.0;
    };

    void adopt(std::shared_ptr<detail::Node> root);
    void register_bodies(detail::Node& node);
    void awaken(detail::Node& node);
    void end_scene();
    void destroy_now(detail::Node& node);
    void stop_voice(detail::Node& node);
    void run_pending_starts();
    void fixed_step(double step_end, double objects_time);
    void deliver_contacts();
    void process_delayed_destroys();
    void update_mute();

    // Declared first so that it outlives every node, which gives its id back.
    NodeTable ids_;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);  // see life()
    EngineOptions options_;
    Backend& backend_;
    Services services_;
    // News about saving, drawn over every frame while it is up.
    SaveNoticeBoard save_notices_;
    PhysicsWorld physics_;
    SceneTree tree_;
    SceneBuilder builder_;
    SequenceScheduler scheduler_;
    InputRouter input_;
    TimeService time_{*this};
    PhysicsService physics_service_{physics_};
    ScenesService scenes_{*this};

    std::unique_ptr<ContentLibrary> library_;
    std::shared_ptr<const LoadedScene> loaded_;  // objects built from it keep their parts of it too

    int scene_index_ = -1;
    std::string scene_name_;
    double scene_time_ = 0.0;
    double accumulator_ = 0.0;
    float frame_dt_ = 0.0f;
    float time_scale_ = 1.0f;
    long long frame_ = 0;
    bool in_fixed_ = false;
    bool time_steps_ = false;
    double step_seconds_ = 0.0;

    std::vector<DelayedDestroy> delayed_;
    std::vector<std::pair<NodeId, NodeId>> delivering_;
    bool starts_pending_ = false;
    bool sweep_pending_ = false;
    std::shared_ptr<const LoadedScene> pending_load_;
    std::optional<bool> muted_;
    DrawList draw_list_;  // kept between frames so its storage is reused
};

}  // namespace bankshot::engine
