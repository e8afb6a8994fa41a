/*
 * Builds the log, analytics, preferences, random numbers and ads from the engine options, and
 * passes the game's time and scene calls on to Core. A scene load reads the scene first and
 * requests the switch only if that succeeded; otherwise the reasons go to the log.
 */
#include "services/services.hpp"

#include "core/core.hpp"
#include "engine/file_io.hpp"

namespace bankshot::engine {

namespace {

constexpr double kShakeSeconds = 0.3;

// With no data directory the name stays empty, which the log and analytics take as no file.
std::string in_data_dir(const EngineOptions& o, const char* file) {
    return o.data_dir.empty() ? std::string() : join_path(o.data_dir, file);
}

}  // namespace

// Members are constructed in the order the class declares them, so log_ must be declared before
// analytics_, whose constructor may already write a warning to it.
Services::Services(const EngineOptions& options, Backend& backend, std::function<double()> scene_clock)
    : backend_(backend),
      log_(in_data_dir(options, "bankshot.log"), options.verbose),
      analytics_(std::make_unique<FileAnalytics>(in_data_dir(options, "analytics.jsonl"), log_, std::move(scene_clock))),
      prefs_(std::make_unique<SqlitePreferences>(in_data_dir(options, "prefs.sqlite3"), log_, &standard_error())),
      random_(options.seed),
      ads_(std::make_unique<SimulatedAds>(options.ads, log_, queue_)),
      screen_w_(options.screen_width),
      screen_h_(options.screen_height) {}

void Services::advance(double dt) {
    // Drained before the ads move on, so anything their update adds to the queue waits for the
    // next advance; seconds_to_next_change returns 0 while such work is pending.
    queue_.drain();
    ads_->update(dt);
}

double Services::seconds_to_next_change() {
    if (!queue_.empty() || shaking()) return 0.0;
    return ads_->seconds_to_next_event();
}

void Services::vibrate() {
    log_.info("vibrate");
    // The shake stands in when the backend reports no vibration. At real time 10.0 it lasts until
    // 10.3; another call at 10.2 moves the end to 10.5 instead of adding a full 0.3.
    if (!backend_.vibrate()) shake_until_ = real_time_ + kShakeSeconds;
}

void Services::open_url(const std::string& url) {
    log_.info("open url " + url);
    backend_.open_url(url);
}

void Services::quit() {
    quit_ = true;
    backend_.quit();
}

float TimeService::delta_time() const { return core_.frame_delta(); }
double TimeService::time() const { return core_.scaled_time(); }
float TimeService::time_scale() const { return core_.time_scale(); }
void TimeService::set_time_scale(float scale) { core_.set_time_scale(scale); }

namespace {
// A scene that cannot be read leaves the game where it is, with why in the log.
void request(Core& core, std::shared_ptr<const LoadedScene> scene, const std::string& why,
             const std::vector<ContentError>& mistakes) {
    if (scene) return core.request_load(std::move(scene));
    core.services().log().warning(why);
    for (const auto& m : mistakes) core.services().log().warning(m.to_string());
}
}  // namespace

void ScenesService::load(int build_index) {
    std::string why;
    std::vector<ContentError> mistakes;
    auto scene = core_.read_scene(build_index, why, mistakes);
    request(core_, std::move(scene), why, mistakes);
}

void ScenesService::load(const std::string& name) {
    std::string why;
    std::vector<ContentError> mistakes;
    auto scene = core_.read_scene(name, why, mistakes);
    request(core_, std::move(scene), why, mistakes);
}

bool ScenesService::has_scene(int build_index) const { return core_.has_scene(build_index); }
bool ScenesService::has_scene(const std::string& name) const { return core_.has_scene(name); }
int ScenesService::current_index() const { return core_.scene_info().index; }
std::string ScenesService::current_name() const { return core_.scene_info().name; }

}  // namespace bankshot::engine
