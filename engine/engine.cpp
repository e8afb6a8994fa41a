/*
 * Gives the engine's public calls their bodies by passing each to a Core held behind a private
 * pointer. Results and error texts come back from the core as they are; no state or check is added
 * on the way. The core is made with the engine and goes with it.
 */
#include "engine/engine.hpp"

#include "engine/core.hpp"

namespace bankshot::engine {

// Keeps Core out of the public header, so code that uses Engine need not include it.
struct Engine::Impl {
    Impl(EngineOptions options, Backend& backend) : core(std::move(options), backend) {}
    Core core;
};

Engine::Engine(EngineOptions options, Backend& backend) : impl_(std::make_unique<Impl>(std::move(options), backend)) {}
// Must stand below Impl: deleting through unique_ptr needs the complete type.
Engine::~Engine() = default;

bool Engine::load_content(std::vector<ContentError>& errors) { return impl_->core.load_content(errors); }
bool Engine::load_scene(int build_index, std::string* error) { return impl_->core.load_scene(build_index, error); }
bool Engine::load_scene_by_name(const std::string& name, std::string* error) {
    return impl_->core.load_scene_by_name(name, error);
}
bool Engine::has_scene(int build_index) const { return impl_->core.has_scene(build_index); }
SceneInfo Engine::scene() const { return impl_->core.scene_info(); }
void Engine::frame(double unscaled_dt) { impl_->core.frame(unscaled_dt); }
long long Engine::frame_number() const { return impl_->core.frame_number(); }
// The three pointer calls share one entry in the core, told apart by a number: 0 for down, 1 for
// move, 2 for up. The numbers must match what pointer_event expects.
void Engine::pointer_down(Vec2 pixels) { impl_->core.pointer_event(0, pixels); }
void Engine::pointer_move(Vec2 pixels) { impl_->core.pointer_event(1, pixels); }
// A release has no place of its own, so an empty position is passed.
void Engine::pointer_up() { impl_->core.pointer_event(2, {}); }
void Engine::set_screen_size(int width, int height) { impl_->core.set_screen_size(width, height); }
int Engine::screen_width() const { return impl_->core.screen_width(); }
int Engine::screen_height() const { return impl_->core.screen_height(); }
Object Engine::find(const std::string& name) const { return impl_->core.find_object(name); }
int Engine::count(const std::string& name) const { return impl_->core.count(name); }
bool Engine::muted() const { return impl_->core.muted(); }
Object Engine::object_at(const std::string& name_or_path) const { return impl_->core.find_any(name_or_path); }
std::vector<Object> Engine::tagged(const std::string& tag) const { return impl_->core.tagged(tag); }
bool Engine::press(const std::string& class_operation, std::string* error) {
    return impl_->core.press(class_operation, error);
}
bool Engine::back() { return impl_->core.back(); }
Object Engine::button_at(Vec2 pixels) const { return impl_->core.button_at(pixels); }
Preferences& Engine::prefs() { return impl_->core.prefs(); }
EngineLog& Engine::log() { return impl_->core.engine_log(); }
FileAnalytics& Engine::analytics() { return impl_->core.file_analytics(); }
SimulatedAds& Engine::ads() { return impl_->core.ads(); }
// The core is the World itself, so the reference must not be kept beyond the engine's life.
World& Engine::world() { return impl_->core; }
void Engine::build_draw_list(DrawList& out) const { impl_->core.build_draw_list(out); }
bool Engine::quit_requested() const { return impl_->core.quit_requested(); }

}  // namespace bankshot::engine
