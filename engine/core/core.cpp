/*
 * Brings scenes up, moves them forward frame by frame and takes them down. load_content() has to
 * succeed before any scene can be read; apply_scene() then ends the old scene, resets the clocks,
 * builds the nodes and awakens them, which calls created() at once and leaves start() for later.
 * frame() fixes the order of a tick: input, fixed steps with their contacts, starts, update(),
 * animators, sequences, delayed destroys, then a waiting scene load and drawing. Behaviours may
 * destroy, hide or spawn objects during any of this, so destroying just flags nodes, and the sweep
 * near the frame's end removes them.
 */
#include "core/core.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/ui.hpp"

namespace bankshot::engine {

using detail::Node;

namespace {
// Slack for rounding in the summed clock. Ten frames of 0.1 s add up to 0.9999999999999999, and
// without it a destroy due at 1.0 would wait one frame more.
constexpr double kClockTolerance = 1e-6;
constexpr int kMaxStepsPerFrame = 8;  // beyond this a stalled frame is let go

// Asked right before a call, not once per node, because the behaviour called just before may have
// destroyed or hidden the node or removed its neighbour.
bool callable(const Node& n, const detail::BehaviourSlot& s) {
    return !n.destroyed && !s.behaviour->removed() && n.active_in_hierarchy();
}

// Runs `f` on `root` and everything below it that is not destroyed.
template <class F>
void each_below(Node& root, F&& f) {
    if (root.destroyed) return;
    f(root);
    if (root.children.empty()) return;  // the common case, without the walk's stack
    // Siblings come out last to first: children A, B, C are visited as C, B, A. Callers must not
    // rely on order, and `f` must not free nodes, since the stack holds plain pointers.
    std::vector<Node*> stack;
    for (auto& c : root.children) stack.push_back(c.get());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->destroyed) continue;
        f(*n);
        for (auto& c : n->children) stack.push_back(c.get());
    }
}

}  // namespace

// ---- construction and content ---------------------------------------------

Core::Core(EngineOptions options, Backend& backend)
    : options_(std::move(options)),
      backend_(backend),
      services_(options_, backend, [this] { return scene_time_; }),
      physics_(ids_),
      tree_(ids_),
      builder_(*this, ids_),
      scheduler_(*this),
      input_(*this) {}

// The body runs before any member is destroyed, so end_scene() still has the scheduler, the
// physics world and the backend to work with.
Core::~Core() {
    life_.reset();  // class-wide references read empty from here on
    end_scene();
    builder_.clear_templates();
}

// Works on a local library and swaps it in on success, so a failed reload leaves the earlier
// content in use.
bool Core::load_content(std::vector<ContentError>& errors) {
    auto library = std::make_unique<ContentLibrary>();
    if (!library->open(options_.content_dir, errors)) return false;
    library_ = std::move(library);
    return true;
}

// ---- scenes -----------------------------------------------------------------

std::shared_ptr<const LoadedScene> Core::read_scene(int build_index, std::string& why,
                                                    std::vector<ContentError>& mistakes) {
    // The caller's list may already hold entries, so growth is what counts: 2 before and 2 after
    // means there is no such scene, 2 before and 3 after means it has mistakes.
    const std::size_t before = mistakes.size();
    auto scene = library_ ? library_->load(build_index, mistakes) : nullptr;
    if (!scene)
        why = "Scene " + std::to_string(build_index) +
              (mistakes.size() == before ? " does not exist" : " cannot be loaded: its content has mistakes");
    return scene;
}

std::shared_ptr<const LoadedScene> Core::read_scene(const std::string& name, std::string& why,
                                                    std::vector<ContentError>& mistakes) {
    // File names stand for names only up to spaces and underscores.
    if (library_)
        for (int index : library_->indices_named(name)) {
            // Several scenes can match loosely, so one that loads under a different exact name is
            // passed over. One that fails to load ends the search, and `why` keeps its reason.
            auto scene = read_scene(index, why, mistakes);
            if (!scene || scene->scene->name == name) return scene;
        }
    why = "Scene " + name + " does not exist";
    return nullptr;
}
void Core::end_scene() {
    scheduler_.stop_everything();
    for (auto& r : tree_.roots()) {
        each_below(*r, [this](Node& n) {
            // A handle can keep a node alive after the tree is cleared. The flag tells it the
            // object is gone, and the cleared body pointer keeps it from reaching into the reset
            // physics world.
            n.destroyed = true;
            stop_voice(n);
            if (n.body) n.body->body = nullptr;  // the world goes with them
        });
    }
    tree_.clear();
    delayed_.clear();
    delivering_.clear();
    physics_.reset();
}

// `loaded` must not be null. No behaviour of the old scene may be on the call stack, because
// end_scene() lets go of its nodes.
void Core::apply_scene(const std::shared_ptr<const LoadedScene>& loaded) {
    const SceneDesc& scene = *loaded->scene;
    // What the new scene's objects write as they are made is saved at once.
    SqlitePreferences::Hold hold(services_.prefs());
    // A level won loads the win screen, so this keeps a copy of every win.
    services_.prefs().keep_last_good_copy();
    end_scene();
    // Cleared before the new objects awaken, so a load that one of their created() calls asks for
    // survives and is done at the end of the next frame.
    pending_load_.reset();
    input_.reset();
    // A scene left while paused at scale 0 would otherwise leave the next one frozen.
    time_scale_ = 1.0f;
    scene_time_ = 0.0;
    accumulator_ = 0.0;
    frame_dt_ = 0.0f;
    scene_index_ = scene.index;
    scene_name_ = scene.name;

    // The scene before goes with its objects (and any handle still holding one).
    loaded_ = loaded;
    builder_.use_templates(loaded->templates);
    auto built = builder_.build_scene(loaded->scene);
    // Three separate passes: every body and every root is in place before the first created()
    // runs, so it can find objects that come later in the scene too.
    for (auto& n : built) register_bodies(*n);
    for (auto& n : built) tree_.add_root(n);
    for (std::size_t i = 0; i < built.size(); ++i) awaken(*built[i]);
    update_mute();
}

// Hidden nodes are registered as well; showing one later merely refreshes its body and does not
// create it.
void Core::register_bodies(Node& n) {
    physics_.create_body(n);
    tree_.watch(n);
    for (auto& c : n.children) register_bodies(*c);
}

// Hidden nodes are passed by and get their turn from set_active(). A node already awoken still
// leads on to its children, as one of them may have been switched on while this parent was hidden.
void Core::awaken(Node& n) {
    if (n.destroyed || !n.active_in_hierarchy()) return;
    if (!n.awoken) {
        // Set before any created() runs: one that hides and shows its own object comes back here
        // and must not begin the loop a second time.
        n.awoken = true;
        if (n.audio && n.audio->desc.play_on_awake) play_audio(n);
        // Every behaviour is created even when an earlier one's created() hides
        // the object: they start once it is shown again. Only a destroy stops this.
        for (std::size_t i = 0; i < n.behaviours.size() && !n.destroyed; ++i) {
            auto& s = n.behaviours[i];
            if (s.created || s.behaviour->removed()) continue;
            s.created = true;
            starts_pending_ = true;
            // The copy holds the behaviour through its own created(). `s` is not touched after the
            // call, since the slot list may have changed by then.
            auto keep = s.behaviour;
            keep->created();
        }
        if (n.destroyed || !n.active_in_hierarchy()) return;
    }
    for (std::size_t i = 0; i < n.children.size(); ++i) awaken(*n.children[i]);
}

// ---- searches and the camera --------------------------------------------------

Object Core::find(std::string_view name) {
    Node* n = tree_.find(name);
    return n ? Object(n->ref()) : Object();
}

Object Core::find_with_tag(std::string_view tag) {
    Node* n = tree_.find_with_tag(tag);
    return n ? Object(n->ref()) : Object();
}

Camera Core::main_camera() {
    const Node* n = tree_.main_camera();
    return n ? Camera(const_cast<Node*>(n)->ref()) : Camera();
}

// Tells a missing camera apart, where view() would quietly fall back to size 5 at the origin.
std::optional<WorldRect> Core::main_view() {
    const Node* n = tree_.main_camera();
    if (!n || n->destroyed || !n->camera) return std::nullopt;
    return view(n);
}

// The camera size is half the visible height in world units, so width does not affect the scale.
// With size 5 at the origin on 1080 x 1920, a pixel is 10/1920 units and pixel (540, 1920) lands
// on (0, 5); y grows upwards in both spaces.
Core::Lens Core::lens(const Node* cam) const {
    const float size = cam && cam->camera ? cam->camera->size : 5.0f;
    const int h = services_.height();
    return {cam ? cam->world_position() : Vec3{}, 2.0f * size / float(std::max(1, h)),
            float(services_.width()) / 2.0f, float(h) / 2.0f};
}

Vec3 Core::Lens::to_world(Vec3 s) const {
    return {centre.x + (s.x - half_w) * units_per_px, centre.y + (s.y - half_h) * units_per_px, s.z};
}

Vec3 Core::screen_to_world(const Node* cam, Vec3 s) const { return lens(cam).to_world(s); }

WorldRect Core::view(const Node* cam) const {
    // The camera's place and scale read once for both corners.
    const Lens l = lens(cam);
    return {l.to_world({0.0f, 0.0f, 0.0f}).xy(), l.to_world({float(services_.width()), float(services_.height()), 0.0f}).xy()};
}

// The inverse of screen_to_world(). For the same camera there are 192 pixels per unit, so (0, 5)
// goes back to (540, 1920). The camera size must not be 0, as it is divided by.
Vec3 Core::world_to_screen(const Node* cam, Vec3 p) const {
    const float size = cam && cam->camera ? cam->camera->size : 5.0f;
    const int w = services_.width(), h = services_.height();
    const float px_per_unit = float(std::max(1, h)) / (2.0f * size);
    const Vec3 c = cam ? cam->world_position() : Vec3{};
    return {(p.x - c.x) * px_per_unit + float(w) / 2.0f, (p.y - c.y) * px_per_unit + float(h) / 2.0f, p.z};
}

// ---- spawning and destroying ----------------------------------------------

void Core::adopt(std::shared_ptr<Node> root) {
    // Bodies and the tree entry come before awaken(), so created() can already find its own object
    // and meet it in the physics world.
    register_bodies(*root);
    tree_.add_root(root);
    awaken(*root);
    if (root->listener) update_mute();
}

Object Core::spawn(const Template& tmpl, Vec3 position) {
    auto src = detail::Access::node(tmpl).lock();
    if (!src || !src->is_template) return {};
    auto copy = builder_.copy(*src);
    copy->name = src->name + "(Clone)";
    copy->local_position = position;
    // The template's own rotation is not kept: a spawned copy starts unturned.
    copy->euler = {};
    adopt(copy);
    return Object(copy);
}

void Core::destroy(const Object& object, float delay) {
    auto n = detail::Access::node(object).lock();
    // Destroying twice does nothing, and a template cannot be destroyed this way.
    if (!n || n->destroyed || n->is_template) return;
    if (delay > 0.0f) {
        delayed_.push_back({n, scene_time_ + double(delay)});
        return;
    }
    destroy_now(*n);
}

void Core::destroy_now(Node& root) {
    tree_.shown_or_hidden();
    bool had_listener = false;
    each_below(root, [&](Node& n) {
        n.destroyed = true;
        for (auto& s : n.behaviours) scheduler_.stop_all(*s.behaviour);
        physics_.destroy_body(n);
        stop_voice(n);
        had_listener = had_listener || n.listener.has_value();
    });
    // The flagged nodes stay in the tree for now, because a loop further up the call stack may be
    // standing on one of them.
    sweep_pending_ = true;
    if (had_listener) update_mute();
}

// The behaviour is marked and its slot left in place, so loops that go through the slots by index
// do not skip its neighbour.
void Core::remove_behaviour(Behaviour& b) {
    if (b.removed()) return;
    detail::Access::mark_removed(b);
    scheduler_.stop_all(b);
    sweep_pending_ = true;
}

void Core::process_delayed_destroys() {
    for (std::size_t i = 0; i < delayed_.size();) {
        if (delayed_[i].due <= scene_time_ + kClockTolerance) {
            auto n = delayed_[i].node.lock();
            // Erased before destroy_now(), and `i` stays put because the next entry slides into
            // this place. With A, B, C and A due, B is at index 0 next.
            delayed_.erase(delayed_.begin() + std::ptrdiff_t(i));
            if (n && !n->destroyed) destroy_now(*n);
        } else {
            ++i;
        }
    }
}

// ---- activation, movement, components ---------------------------------------

void Core::set_active(Node& n, bool active) {
    if (n.destroyed || n.active == active) return;
    const bool was = n.active_in_hierarchy();
    n.active = active;
    tree_.shown_or_hidden();
    bool has_listener = false;
    each_below(n, [&](Node& x) {
        physics_.refresh_enabled(x);
        if (!active && x.button) x.button->pressed = false;
        has_listener = has_listener || x.listener.has_value();
    });
    // Acts when the node has really come into view. Switching on a child of a hidden parent
    // changes nothing yet; showing the parent later awakens both. Starts are asked for again
    // because behaviours hidden before their start() still wait for it.
    if (!was && n.active_in_hierarchy() && !n.is_template) {
        starts_pending_ = true;
        awaken(n);
    }
    if (has_listener) update_mute();
}

void Core::moved(Node& n) {
    if (n.is_template) return;
    // Children move with their parent, so each body below has to be set to its new place, not just
    // this node's.
    each_below(n, [this](Node& x) { physics_.teleport(x); });
}

void Core::set_simulated(Node& n, bool simulated) {
    if (!n.body) return;
    n.body->desc.simulated = simulated;
    physics_.refresh_enabled(n);
}

void Core::play_audio(Node& n) {
    if (!n.audio || n.destroyed || n.is_template) return;
    // A node has one voice, so playing again cuts the sound off and restarts it. A voice of 0
    // means none.
    if (n.audio->voice) backend_.stop_sound(n.audio->voice);
    n.audio->voice = backend_.play_sound(n.audio->desc.sound, n.audio->desc.volume, n.audio->desc.loop);
}

void Core::stop_voice(Node& n) {
    if (!n.audio || !n.audio->voice) return;
    backend_.stop_sound(n.audio->voice);
    n.audio->voice = 0;
}

void Core::stop_audio(Node& n) { stop_voice(n); }

bool Core::audio_playing(const Node& n) const {
    // The voice number stays set when a sound runs out by itself, so the backend has to be asked
    // as well.
    return n.audio && n.audio->voice && backend_.sound_playing(n.audio->voice);
}

void Core::update_mute() {
    bool heard = false;
    tree_.each_listener([&](const Node& n) {
        // The first test asks whether the node has a listener, the second whether it is switched
        // on.
        if (n.listener && *n.listener && n.active_in_hierarchy()) heard = true;
    });
    const bool muted = !heard;
    if (muted_ != muted) {
        muted_ = muted;
        backend_.set_muted(muted);
    }
}

void Core::play_animation(Node& n, const std::string& state) {
    if (!n.animator || !n.animator->desc) return;
    if (!n.animator->desc->states.count(state)) {
        services_.log().warning("Animator on " + n.name + " has no state " + state);
        return;
    }
    // Asking for the current state does not restart it, so a behaviour may ask every frame.
    if (n.animator->state == state) return;
    n.animator->state = state;
    n.animator->time = 0.0;
}

// ---- the frame ----------------------------------------------------------------

void Core::run_pending_starts() {
    int rounds = 0;
    // A start() may spawn or show objects that need starting too, which sets the flag again and
    // calls for another round. After 16 rounds an endless chain is cut; the flag stays set and the
    // rest go on at the next call.
    while (starts_pending_ && rounds++ < 16) {
        starts_pending_ = false;
        tree_.each_with_behaviours([](Node& n) {
            for (std::size_t i = 0; i < n.behaviours.size(); ++i) {
                auto& s = n.behaviours[i];
                if (!s.created || s.started || !callable(n, s)) continue;
                s.started = true;
                s.behaviour->start();
            }
        });
    }
}

void Core::fixed_step(double step_end, double objects_time) {
    // Objects made by the step before get their start() ahead of their first fixed_update(). This
    // runs before in_fixed_ is set, so these starts still see the frame's delta.
    run_pending_starts();
    in_fixed_ = true;
    tree_.each_call(SceneTree::Calls::FixedUpdate, [](Node& n, detail::BehaviourSlot& s) {
        if (s.started && callable(n, s)) s.behaviour->fixed_update();
    });
    physics_.step(step_end, objects_time);
    deliver_contacts();
    in_fixed_ = false;
}

void Core::deliver_contacts() {
    // Swapped out so that contacts arising from the calls below go into the other list and not
    // into the one being walked. It was emptied last time, so the physics world gets an empty list
    // back.
    delivering_.swap(physics_.contacts());
    auto deliver = [](Node& self, Node& other) {
        for (std::size_t i = 0; i < self.behaviours.size(); ++i) {
            auto& s = self.behaviours[i];
            if (other.destroyed || !other.active_in_hierarchy()) return;
            if (!s.created || !callable(self, s)) continue;
            // An object spawned during this step can touch something before its turn to start.
            // start() is run first, so collision_begin() does not meet a behaviour that is not set
            // up.
            if (!s.started) {
                s.started = true;
                s.behaviour->start();
                if (!callable(self, s)) continue;
            }
            if (s.cls->has_collision_begin) s.behaviour->collision_begin(Object(other.ref()));
        }
    };
    for (auto [id_a, id_b] : delivering_) {
        // Contacts carry ids, looked up afresh for each pair, since delivering an earlier pair may
        // have removed either object.
        Node* a = ids_.get(id_a);
        Node* b = ids_.get(id_b);
        if (!a || !b || a->destroyed || b->destroyed || !a->active_in_hierarchy() || !b->active_in_hierarchy())
            continue;
        deliver(*a, *b);
        // Both sides are told, `a` first. If its reaction destroys or hides `a`, `b` hears nothing
        // of the contact.
        if (a->destroyed || !a->active_in_hierarchy()) continue;
        deliver(*b, *a);
    }
    delivering_.clear();
}

// Gives the shortest real-time wait before something is due, with 0 for right now. A clip that
// does not loop and has reached its end counts as still.
double Core::seconds_to_next_change() {
    if (pending_load_ || save_notices_.showing(services_.real_time())) return 0.0;
    double next = services_.seconds_to_next_change();
    bool animating = false;
    tree_.each_animator([&](Node& n) {
        const detail::AnimatorState& a = *n.animator;
        if (animating || !a.desc || a.state.empty() || !n.active_in_hierarchy()) return;
        const auto it = a.desc->states.find(a.state);
        animating = it != a.desc->states.end() && (it->second.loop || a.time < double(it->second.duration));
    });
    if (animating) return 0.0;
    // While paused, scaled waits are left out because they cannot come due. Otherwise 3 scaled
    // seconds at scale 2 are 1.5 real ones, and an overdue wait counts as 0.
    if (time_scale_ > 0.0f) {
        // Scaled waits end sooner in real time when the game runs fast.
        double scaled = scheduler_.next_resume();
        for (const DelayedDestroy& d : delayed_) scaled = std::min(scaled, d.due);
        next = std::min(next, std::max(scaled - scene_time_, 0.0) / double(time_scale_));
    }
    return next;
}

void Core::frame(double dt) {
    if (dt < 0) dt = 0;
    // The frame's writes are saved at once, before it is shown.
    SqlitePreferences::Hold hold(services_.prefs());
    ++frame_;
    services_.pass_time(dt);
    save_notices_.update(services_.prefs(), services_.real_time());
    services_.advance(dt);
    input_.apply(services_.ads().showing());

    const double scaled = dt * double(time_scale_);
    frame_dt_ = float(scaled);
    // The objects stand where the last frame put them.
    const double objects_time = scene_time_;
    scene_time_ += scaled;
    accumulator_ += scaled;
    int steps = 0;
    while (accumulator_ + 1e-9 >= PhysicsWorld::kStep) {
        accumulator_ -= PhysicsWorld::kStep;
        // Time beyond the limit is still taken off but not simulated, so a stall does not pile up
        // work for later frames. A frame worth 12 steps runs 8 and drops 4, while scene_time_
        // moves on by all 12.
        if (steps++ >= kMaxStepsPerFrame) continue;
        // The scene time at which this step ends. With the clock at 1.05 and 0.03 still to cover
        // after this step, it is 1.02.
        const double step_end = scene_time_ - accumulator_;
        if (!time_steps_) {
            fixed_step(step_end, objects_time);
            continue;
        }
        const auto t0 = std::chrono::steady_clock::now();
        fixed_step(step_end, objects_time);
        step_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    // Needed again after the steps: a short frame may have had none, and contacts in the last one
    // may have spawned objects.
    run_pending_starts();
    tree_.each_call(SceneTree::Calls::Update, [](Node& n, detail::BehaviourSlot& s) {
        if (s.started && callable(n, s)) s.behaviour->update();
    });

    tree_.each_animator([&](Node& n) {
        if (!n.animator->desc || n.animator->state.empty() || !n.active_in_hierarchy()) return;
        n.animator->time += double(frame_dt_);
    });

    // Sequences resume after every update(), so they see this frame's changes. Sweeping waits
    // until the walks above are over, when no loop still stands on a destroyed node.
    scheduler_.resume_due();
    process_delayed_destroys();
    scheduler_.reclaim();
    if (sweep_pending_) {
        sweep_pending_ = false;
        tree_.sweep();
    }
    if (pending_load_) {
        // Moved to a local first, because apply_scene() clears pending_load_ while it still needs
        // the scene.
        const auto scene = std::move(pending_load_);
        pending_load_.reset();
        apply_scene(scene);
    }
    hold.release();
    if (backend_.wants_frames()) {
        build_draw_list(draw_list_);
        backend_.present(draw_list_);
    }
}

}  // namespace bankshot::engine
