// The services behind platform/ that do not belong to the scene: the log,
// analytics, preferences, random numbers, the simulated ad networks, the
// screen size and the device (vibration, URLs, quitting), plus the small
// adapters through which behaviours reach the engine's clock and scenes.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "engine/analytics.hpp"
#include "engine/backend.hpp"
#include "engine/content_error.hpp"
#include "engine/engine_options.hpp"
#include "engine/log.hpp"
#include "engine/main_thread_queue.hpp"
#include "engine/sim_ads.hpp"
#include "physics/physics_world.hpp"
#include "platform/device.hpp"
#include "platform/drawing.hpp"
#include "platform/objects.hpp"
#include "platform/physics.hpp"
#include "platform/scene_loading.hpp"
#include "saves/prefs_sqlite.hpp"
#include "services/random.hpp"

namespace bankshot::engine {

class Core;

class Services : public Device, public Screen {
public:
    // `scene_clock` stamps analytics events with the scene's time.
    Services(const EngineOptions& options, Backend& backend, std::function<double()> scene_clock);

    EngineLog& log() { return log_; }
    FileAnalytics& analytics() { return *analytics_; }
    SqlitePreferences& prefs() { return *prefs_; }
    SeededRandom& random() { return random_; }
    SimulatedAds& ads() { return *ads_; }
    const SimulatedAds& ads() const { return *ads_; }

    // The start of a frame: real time passes; then (advance) work posted
    // from other threads runs and the ad networks move on.
    void pass_time(double unscaled_dt) { real_time_ += unscaled_dt; }
    void advance(double unscaled_dt);
    // Real seconds since the engine started, as frames have told them.
    double real_time() const { return real_time_; }
    // The screen shakes for a while after a vibration without a haptic device.
    bool shaking() const { return real_time_ < shake_until_; }
    bool quit_requested() const { return quit_; }
    // Real seconds until one of these services changes the game or the
    // picture on its own (a posted task, an ad event, the end of a shake);
    // infinity for never.
    double seconds_to_next_change();

    // ---- Screen ----
    int width() const override { return screen_w_; }
    int height() const override { return screen_h_; }
    void set_screen_size(int w, int h) {
        screen_w_ = w;
        screen_h_ = h;
    }

    // ---- Device ----
    void vibrate() override;
    void open_url(const std::string& url) override;
    void quit() override;

private:
    Backend& backend_;
    EngineLog log_;
    std::unique_ptr<FileAnalytics> analytics_;
    std::unique_ptr<SqlitePreferences> prefs_;
    SeededRandom random_;
    MainThreadQueue queue_;
    std::unique_ptr<SimulatedAds> ads_;
    int screen_w_ = 1080;
    int screen_h_ = 1920;
    double real_time_ = 0.0;
    double shake_until_ = -1.0;
    bool quit_ = false;
};

class TimeService : public Time {
public:
    explicit TimeService(Core& core) : core_(core) {}
    float delta_time() const override;
    float fixed_delta_time() const override { return PhysicsWorld::kStep; }
    double time() const override;
    float time_scale() const override;
    void set_time_scale(float scale) override;

private:
    Core& core_;
};

class PhysicsService : public Physics {
public:
    explicit PhysicsService(PhysicsWorld& world) : world_(world) {}
    void ignore_layer_collision(int layer_a, int layer_b, bool ignore) override {
        world_.ignore_layers(layer_a, layer_b, ignore);
    }
    bool layer_collision_ignored(int layer_a, int layer_b) const override {
        return world_.layers_ignored(layer_a, layer_b);
    }

private:
    PhysicsWorld& world_;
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

}  // namespace bankshot::engine
