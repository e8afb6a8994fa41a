/*
 * Turns content descriptions into a tree of nodes and runs that tree frame by frame. A scene is
 * built, wired, given physics bodies and only then woken, while templates are built once per
 * content load and cloned, wired and woken the same way on spawn. Each frame takes input first,
 * then runs fixed steps, pending starts, updates, animator clocks and sequences. Destroying or
 * removing something during a frame only marks it: the node or slot stays in memory until
 * reclaim() near the end of the frame, so loops and raw pointers further up the stack stay valid.
 * A requested scene change is applied after that, because it frees every node at once.
 */
#include "engine/core.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui.hpp"

namespace bankshot::engine {

using detail::Node;

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr double kShakeSeconds = 0.3;
// Slack for comparing scene time with a due time. A wait of 0.1f widens to about 0.1000000015,
// which would miss a clock standing at 0.1 by a hair and slip a whole frame.
constexpr double kClockTolerance = 1e-6;
constexpr int kMaxStepsPerFrame = 8;  // beyond this a stalled frame is let go

// Asked again before each callback and not once per node, because the callback before it may have
// destroyed or hidden the node or removed the next behaviour.
bool callable(const Node& n, const detail::BehaviourSlot& s) {
    return !n.destroyed && !s.behaviour->removed() && n.active_in_hierarchy();
}

}  // namespace

// ---- Node ---------------------------------------------------------------

}  // namespace bankshot::engine

namespace bankshot::detail {

// Climbs to the root, turning the local offset by the parent's world rotation in degrees and
// adding the parent's position. With a parent at (2, 0) turned by 90, a local (1, 0) lands at (2,
// 1). Depth is only added, and no scale takes part.
Vec3 Node::world_position() const {
    if (!parent) return local_position;
    const Vec3 base = parent->world_position();
    const float r = parent->world_rotation() * (std::numbers::pi_v<float> / 180.0f);
    const float c = std::cos(r), s = std::sin(r);
    return {base.x + c * local_position.x - s * local_position.y, base.y + s * local_position.x + c * local_position.y,
            base.z + local_position.z};
}

// The inverse of world_position(): takes the offset from the parent and turns it back by the
// negated angle. World (2, 1) under a parent at (2, 0) turned by 90 gives local (1, 0) again. Only
// the local position changes here; a physics body follows through Core::moved().
void Node::set_world_position(Vec3 world) {
    if (!parent) {
        local_position = world;
        return;
    }
    const Vec3 base = parent->world_position();
    const float r = -parent->world_rotation() * (std::numbers::pi_v<float> / 180.0f);
    const float c = std::cos(r), s = std::sin(r);
    const Vec3 d = world - base;
    local_position = {c * d.x - s * d.y, s * d.x + c * d.y, d.z};
}

}  // namespace bankshot::detail

namespace bankshot::engine {

// ---- services -----------------------------------------------------------

float TimeService::delta_time() const { return core_.frame_delta(); }
double TimeService::time() const { return core_.scaled_time(); }
float TimeService::time_scale() const { return core_.time_scale_value(); }
void TimeService::set_time_scale(float scale) { core_.set_time_scale_value(scale); }

void PhysicsService::ignore_layer_collision(int a, int b, bool ignore) {
    core_.physics_impl().ignore_layers(a, b, ignore);
}
bool PhysicsService::layer_collision_ignored(int a, int b) const {
    return core_.physics_impl().layers_ignored(a, b);
}

int ScreenService::width() const { return core_.screen_width(); }
int ScreenService::height() const { return core_.screen_height(); }

// An unknown index is logged and dropped, so the running scene simply goes on. A known one is only
// requested here, because the caller is usually a behaviour whose own node the change will free.
void ScenesService::load(int build_index) {
    if (!core_.has_scene(build_index)) {
        core_.log().warning("Scene " + std::to_string(build_index) + " does not exist");
        return;
    }
    core_.request_load(build_index);
}
void ScenesService::load(const std::string& name) {
    // There is no content until load_content() has succeeded, so a name looked up before that
    // counts as a missing scene.
    const SceneDesc* s = core_.content_ ? core_.content_->scene(name) : nullptr;
    if (!s) {
        core_.log().warning("Scene " + name + " does not exist");
        return;
    }
    core_.request_load(s->index);
}
bool ScenesService::has_scene(int build_index) const { return core_.has_scene(build_index); }
bool ScenesService::has_scene(const std::string& name) const { return core_.has_scene(name); }
int ScenesService::current_index() const { return core_.current_index(); }
std::string ScenesService::current_name() const { return core_.current_name(); }

void DeviceService::vibrate() { core_.vibrate(); }
void DeviceService::open_url(const std::string& url) { core_.open_url(url); }
void DeviceService::quit() { core_.quit(); }

// ---- construction -------------------------------------------------------

Core::Core(EngineOptions options, Backend& backend)
    : options_(std::move(options)),
      backend_(backend),
      log_(options_.data_dir.empty() ? std::filesystem::path{} : options_.data_dir / "bankshot.log", options_.verbose),
      random_(options_.seed) {
    // An empty data_dir is passed on as an empty path. Joining the file name to it would give a
    // relative path, and so a file in the working directory.
    analytics_ = std::make_unique<FileAnalytics>(
        options_.data_dir.empty() ? std::filesystem::path{} : options_.data_dir / "analytics.jsonl", log_,
        [this] { return scene_time_; });
    prefs_ = std::make_unique<SqlitePreferences>(
        options_.data_dir.empty() ? std::filesystem::path{} : options_.data_dir / "prefs.sqlite3", log_);
    ads_ = std::make_unique<SimulatedAds>(options_.ads, log_, queue_);
    screen_w_ = options_.screen_width;
    screen_h_ = options_.screen_height;
}

Core::~Core() {
    // Sequences are destroyed and voices stopped while the backend, the physics world and the
    // nodes they refer to are still there.
    end_scene();
    templates_.clear();
}

// Replaces content and templates only once the new content has loaded; on failure the old ones
// stay in use and `errors` tells why.
bool Core::load_content(std::vector<ContentError>& errors) {
    auto content = engine::load_content(options_.content_dir, errors);
    if (!content) return false;
    // Nodes of the running scene keep raw pointers into their descriptions (desc, button and
    // animator), so replaced content has to stay alive with them.
    if (content_) retired_content_.push_back(content_);
    content_ = content;
    templates_.clear();
    // Templates are not wired here. They refer to each other by id, and wire() looks the ids up at
    // spawn time, so the order of building does not matter.
    for (auto& [id, t] : content_->templates) templates_[id] = build_node(t.root, nullptr, true);
    return true;
}

// ---- building -------------------------------------------------------------

std::shared_ptr<Node> Core::build_node(const ObjectDesc& d, Node* parent, bool is_template) {
    // Builds one node and, recursively, its children. References to other nodes are left open,
    // since the target may not be built yet; wire() fills them in once the whole tree stands.
    auto n = std::make_shared<Node>();
    n->core = this;
    // Not owned: the description must outlive the node. add_behaviours() and wire() read it again
    // later.
    n->desc = &d;
    n->name = d.name;
    n->tag = d.tag;
    n->layer = d.layer;
    n->active = d.active;
    n->is_template = is_template;
    n->parent = parent;
    n->local_position = d.position;
    n->euler = d.euler;
    if (d.sprite) n->sprite = detail::SpriteState{*d.sprite, d.sprite->enabled};
    n->colliders = d.colliders;
    // Colliders without a body still need something to hang on in the physics world, so such a
    // node gets a static one.
    if (d.body || !d.colliders.empty()) {
        detail::BodyState b;
        if (d.body) b.desc = *d.body;
        else b.desc.type = BodyType::Static;
        n->body = b;
    }
    if (d.label) n->label = detail::LabelState{*d.label, d.label->text};
    if (d.button) n->button = detail::ButtonState{&*d.button, d.button->size, d.button->interactable, false, {}};
    if (d.animator) n->animator = detail::AnimatorState{&*d.animator, d.animator->default_state, 0.0};
    // Voice 0 means that nothing has been started; play_audio() stores the backend's handle here.
    if (d.audio) n->audio = detail::AudioState{*d.audio, 0};
    n->listener = d.listener;
    n->camera = d.camera;
    // A template carries no behaviours of its own. clone_node() creates them anew for each copy
    // from the shared description.
    if (!is_template) add_behaviours(*n);
    n->children.reserve(d.children.size());
    for (auto& c : d.children) n->children.push_back(build_node(c, n.get(), is_template));
    return n;
}

// Makes a live node from a template node. Settings are copied, but run-time state starts afresh:
// no physics body, an unpressed button without targets, the animator at the start of its default
// state and no voice.
std::shared_ptr<Node> Core::clone_node(const Node& src, Node* parent) {
    auto n = std::make_shared<Node>();
    n->core = this;
    n->desc = src.desc;
    n->name = src.name;
    n->tag = src.tag;
    n->layer = src.layer;
    n->active = src.active;
    n->parent = parent;
    n->local_position = src.local_position;
    n->euler = src.euler;
    n->sprite = src.sprite;
    n->colliders = src.colliders;
    if (src.body) {
        // The body pointer must not be copied, or two nodes would share one physics body.
        // create_bodies() makes the copy its own.
        n->body = detail::BodyState{src.body->desc, nullptr, false};
    }
    n->label = src.label;
    if (src.button) n->button = detail::ButtonState{src.button->desc, src.button->size, src.button->interactable, false, {}};
    if (src.animator) n->animator = detail::AnimatorState{src.animator->desc, src.animator->desc->default_state, 0.0};
    if (src.audio) n->audio = detail::AudioState{src.audio->desc, 0};
    n->listener = src.listener;
    n->camera = src.camera;
    add_behaviours(*n);
    n->children.reserve(src.children.size());
    for (auto& c : src.children) n->children.push_back(clone_node(*c, n.get()));
    return n;
}

// Creates behaviours in the order of the description. wire() depends on this, since it pairs slot
// i with the fields of description i. No callback runs yet.
void Core::add_behaviours(Node& n) {
    if (!n.desc) return;
    n.behaviours.reserve(n.desc->behaviours.size());
    for (auto& bd : n.desc->behaviours) {
        detail::BehaviourSlot slot;
        slot.cls = bd.cls;
        slot.behaviour = bd.cls->create();
        // weak_from_this() only works on a node that a shared_ptr already owns, so the node must
        // come from make_shared, as in both callers.
        detail::Access::attach(*slot.behaviour, this, n.weak_from_this());
        n.behaviours.push_back(std::move(slot));
    }
}

// Follows child indices down the tree. With a root set, all steps count from it, and no steps at
// all means the root itself. Without one, the first step picks a scene root: [2, 0] is the first
// child of the third root. An index out of range gives null. The indices follow the order in the
// description, so they hold only until children are added or swept away.
Node* Core::Resolver::resolve(const Locator& loc) const {
    Node* n = root;
    std::size_t i = 0;
    if (!n) {
        if (!roots || loc.steps.empty()) return nullptr;
        const int first = loc.steps[0];
        if (first < 0 || std::size_t(first) >= roots->size()) return nullptr;
        n = (*roots)[std::size_t(first)].get();
        i = 1;
    }
    for (; i < loc.steps.size(); ++i) {
        const int s = loc.steps[i];
        if (s < 0 || std::size_t(s) >= n->children.size()) return nullptr;
        n = n->children[std::size_t(s)].get();
    }
    return n;
}

// Hands each behaviour its field values and each button its targets. All nodes and behaviours that
// can be referred to must exist by now, and created() must not have run, as it may already use
// these fields.
void Core::wire(Node& n, const Resolver& r) {
    auto object_of = [&](const Locator& loc) {
        Node* t = r.resolve(loc);
        return t ? Object(t->weak_from_this()) : Object();
    };
    auto template_of = [&](const std::string& id) {
        auto it = templates_.find(id);
        return it == templates_.end() ? Template() : Template(it->second);
    };
    if (n.desc) {
        for (std::size_t i = 0; i < n.behaviours.size() && i < n.desc->behaviours.size(); ++i) {
            for (const FieldDesc& fd : n.desc->behaviours[i].fields) {
                // A copy, because the targets added below belong to this one node while the
                // description is shared by all clones.
                FieldValue v = fd.value;
                switch (fd.info->kind) {
                    case FieldKind::Bool:
                    case FieldKind::Int:
                    case FieldKind::Float:
                    case FieldKind::String:
                    case FieldKind::Vec2:
                    case FieldKind::Vec3:
                    case FieldKind::Color: break;
                    case FieldKind::Template:
                        if (!fd.none) v.tmpl = template_of(fd.template_id);
                        break;
                    case FieldKind::TemplateList:
                        // An unknown id still adds an empty Template, so the list keeps its length
                        // and its positions.
                        for (auto& id : fd.template_ids) v.templates.push_back(template_of(id));
                        break;
                    case FieldKind::ObjectList:
                        for (auto& loc : fd.targets) v.objects.push_back(object_of(loc));
                        break;
                    case FieldKind::Behaviour:
                        if (!fd.none) {
                            if (Node* t = r.resolve(fd.target)) {
                                // The reference names a node, so the first behaviour on it whose
                                // type the field accepts is taken.
                                for (auto& s : t->behaviours)
                                    if (fd.info->accepts && fd.info->accepts(*s.behaviour)) {
                                        v.behaviour = s.behaviour;
                                        break;
                                    }
                            }
                        }
                        break;
                    default:
                        if (!fd.none) v.object = object_of(fd.target);
                        break;
                }
                // Also called when the target is missing; the field then gets the value without
                // that reference.
                fd.info->set(*n.behaviours[i].behaviour, v);
            }
        }
    }
    if (n.button && n.button->desc) {
        n.button->targets.clear();
        // One target per binding, empty when unresolved: click() pairs the two lists by index, and
        // a skipped entry would shift all later ones.
        for (auto& b : n.button->desc->on_click) {
            Node* t = r.resolve(b.target);
            n.button->targets.push_back(t ? t->weak_from_this() : std::weak_ptr<Node>());
        }
    }
    for (auto& c : n.children) wire(*c, r);
}

// Runs before awaken(), so that created() finds bodies, animators and listeners already in place.
void Core::create_bodies(Node& n) {
    physics_.create_body(n);
    register_node(n);
    for (auto& c : n.children) create_bodies(*c);
}

// These lists hold raw pointers. reclaim() and end_scene() must take a node out of them when it is
// freed.
void Core::register_node(Node& n) {
    if (n.animator) animators_.push_back(&n);
    if (n.listener) listeners_.push_back(&n);
}

// Calls created() from the parent down and skips hidden branches, which set_active() wakes when
// they are shown. A node that is already awake is still walked through, as a child may have been
// hidden until now.
void Core::awaken(Node& n) {
    if (n.destroyed || !n.active_in_hierarchy()) return;
    if (!n.awoken) {
        n.awoken = true;
        if (n.audio && n.audio->desc.play_on_awake) play_audio(n);
        // Every behaviour is created even when an earlier one's created() hides
        // the object: they start once it is shown again. Only a destroy stops this.
        for (std::size_t i = 0; i < n.behaviours.size() && !n.destroyed; ++i) {
            auto& s = n.behaviours[i];
            if (s.created || s.behaviour->removed()) continue;
            // Set before the call: created() can hide and show its own object, which comes back
            // into awaken() and would otherwise create this behaviour twice.
            s.created = true;
            starts_pending_ = true;
            auto keep = s.behaviour;
            keep->created();
        }
        // A created() above may have hidden or destroyed the node. Its children then wait until it
        // is shown again.
        if (n.destroyed || !n.active_in_hierarchy()) return;
    }
    for (std::size_t i = 0; i < n.children.size(); ++i) awaken(*n.children[i]);
}

// ---- scenes -------------------------------------------------------------

bool Core::has_scene(int build_index) const { return content_ && content_->scene(build_index); }
bool Core::has_scene(const std::string& name) const { return content_ && content_->scene(name); }

SceneInfo Core::scene_info() const { return SceneInfo{scene_index_, scene_name_, time_scale_}; }

// Switches at once, unlike ScenesService::load(), which waits for the end of the frame. It frees
// all nodes, so it must not be called from inside a behaviour or a walk over the tree.
bool Core::load_scene(int build_index, std::string* error) {
    const SceneDesc* s = content_ ? content_->scene(build_index) : nullptr;
    if (!s) {
        if (error) *error = "Scene " + std::to_string(build_index) + " does not exist";
        return false;
    }
    apply_scene(*s);
    return true;
}

bool Core::load_scene_by_name(const std::string& name, std::string* error) {
    const SceneDesc* s = content_ ? content_->scene(name) : nullptr;
    if (!s) {
        if (error) *error = "Scene " + name + " does not exist";
        return false;
    }
    apply_scene(*s);
    return true;
}

// Takes the scene down without telling the behaviours. Sequences go first, since their frames may
// refer to nodes that are about to be freed. Bodies are not destroyed one by one, as the physics
// reset at the end drops them together.
void Core::end_scene() {
    for (auto& e : sequences_) kill(*e);
    sequences_.clear();
    auto mark = [this](Node& n) {
        n.destroyed = true;
        if (n.audio && n.audio->voice) {
            backend_.stop_sound(n.audio->voice);
            n.audio->voice = 0;
        }
        if (n.body) n.body->body = nullptr;  // the world goes with them
    };
    for (auto& r : roots_) walk_node_all(r.get(), mark);
    roots_.clear();
    animators_.clear();
    listeners_.clear();
    delayed_.clear();
    delivering_.clear();
    physics_.reset();
}

// The stages run over the whole scene one after another: an object may refer to any other, so all
// are built before the first is wired, and all are wired and have bodies before the first
// created() runs.
void Core::apply_scene(const SceneDesc& scene) {
    end_scene();
    pending_load_.reset();
    pointer_queue_.clear();
    // A finger still held from the old scene counts as up in the new one, and its later release is
    // ignored by apply_pointer().
    pointer_ = PointerService{};
    pressed_button_.reset();
    time_scale_ = 1.0f;
    scene_time_ = 0.0;
    accumulator_ = 0.0;
    frame_dt_ = 0.0f;
    scene_index_ = scene.index;
    scene_name_ = scene.name;

    std::vector<std::shared_ptr<Node>> built;
    built.reserve(scene.objects.size());
    for (auto& d : scene.objects) built.push_back(build_node(d, nullptr, false));
    Resolver r{&built, nullptr};
    for (auto& n : built) wire(*n, r);
    for (auto& n : built) create_bodies(*n);
    roots_ = built;
    // By index, because created() may spawn and so grow roots_. A spawned object is reached again
    // here, but its awoken flag keeps it from being created twice.
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        Node* n = roots_[i].get();
        awaken(*n);
    }
    update_mute();
}

// ---- searches -----------------------------------------------------------

namespace {
// Depth-first search over active objects that stops at the first match.
template <class P>
Node* first_active(const std::vector<std::shared_ptr<Node>>& roots, P pred) {
    struct Rec {
        P& pred;
        Node* go(Node* n) {
            // Testing each node's own flag on the way down is enough: a hidden parent ends the
            // search of its branch, so no climb to the root is needed.
            if (n->destroyed || !n->active) return nullptr;
            if (pred(*n)) return n;
            for (auto& c : n->children)
                if (Node* r = go(c.get())) return r;
            return nullptr;
        }
    } rec{pred};
    for (auto& r : roots)
        if (Node* n = rec.go(r.get())) return n;
    return nullptr;
}
}  // namespace

Object Core::find(std::string_view name) { return find_object(name); }

Object Core::find_object(std::string_view name) const {
    Node* n = first_active(roots_, [&](const Node& x) { return x.name == name; });
    return n ? Object(n->weak_from_this()) : Object();
}

// A plain name prefers a visible object and falls back to a hidden one. A name with slashes is a
// path from the scene roots and ignores visibility: "Menu/Panel" is the child Panel of the root
// Menu. A trailing slash changes nothing.
Object Core::find_any(std::string_view name_or_path) const {
    if (name_or_path.find('/') == std::string_view::npos) {
        if (Object shown = find_object(name_or_path); shown.exists()) return shown;
        Node* found = nullptr;
        walk_all([&](Node& n) {
            if (!found && n.name == name_or_path) found = &n;
        });
        return found ? Object(found->weak_from_this()) : Object();
    }
    const std::vector<std::shared_ptr<Node>>* level = &roots_;
    Node* at = nullptr;
    std::string_view rest = name_or_path;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        at = nullptr;
        // The first living node with the name is taken and the search does not come back to try a
        // second one, so siblings on a path should have distinct names.
        for (auto& c : *level)
            if (!c->destroyed && c->name == part) {
                at = c.get();
                break;
            }
        if (!at) return {};
        level = &at->children;
    }
    return at ? Object(at->weak_from_this()) : Object();
}

Object Core::find_with_tag(std::string_view tag) {
    Node* n = first_active(roots_, [&](const Node& x) { return x.tag == tag; });
    return n ? Object(n->weak_from_this()) : Object();
}

std::vector<Object> Core::find_all_with_tag(std::string_view tag) { return tagged(tag); }

std::vector<Object> Core::tagged(std::string_view tag) const {
    std::vector<Object> out;
    walk_active([&](Node& n) {
        if (n.tag == tag) out.emplace_back(n.weak_from_this());
    });
    return out;
}

int Core::count(std::string_view name) const {
    int c = 0;
    walk_active([&](Node& n) { c += n.name == name ? 1 : 0; });
    return c;
}

// A visible camera tagged MainCamera wins; otherwise the first visible camera in tree order
// serves, and null means there is none.
const Node* Core::main_camera_node() const {
    const Node* tagged_cam = first_active(roots_, [](const Node& n) { return n.camera && n.tag == "MainCamera"; });
    if (tagged_cam) return tagged_cam;
    return first_active(roots_, [](const Node& n) { return n.camera.has_value(); });
}

Camera Core::main_camera() {
    const Node* n = main_camera_node();
    return n ? Camera(std::const_pointer_cast<Node>(n->shared_from_this())) : Camera();
}

// The camera's size is half the visible height. With size 5 and a screen 1000 pixels high, one
// pixel is 0.01 units, and y = 1000 lies 5 units above the camera. The camera's rotation is not
// considered and z passes through. The lower bound of 1 avoids dividing by a zero height.
Vec3 Core::screen_to_world(const Node& cam, Vec3 s) const {
    const float size = cam.camera ? cam.camera->size : 5.0f;
    const float units_per_px = 2.0f * size / float(std::max(1, screen_h_));
    const Vec3 c = cam.world_position();
    return {c.x + (s.x - float(screen_w_) / 2.0f) * units_per_px, c.y + (s.y - float(screen_h_) / 2.0f) * units_per_px,
            s.z};
}

// The inverse of screen_to_world(): with the same numbers, a point 3 units above the camera comes
// out at 3 * 100 + 500 = 800 pixels.
Vec3 Core::world_to_screen(const Node& cam, Vec3 w) const {
    const float size = cam.camera ? cam.camera->size : 5.0f;
    const float px_per_unit = float(std::max(1, screen_h_)) / (2.0f * size);
    const Vec3 c = cam.world_position();
    return {(w.x - c.x) * px_per_unit + float(screen_w_) / 2.0f, (w.y - c.y) * px_per_unit + float(screen_h_) / 2.0f,
            w.z};
}

// ---- spawning and destroying ----------------------------------------------

Object Core::spawn(const Template& tmpl, Vec3 position) {
    auto src = detail::Access::node(tmpl).lock();
    // Gives an empty object when the template is gone or the handle leads to a live node.
    if (!src || !src->is_template) return {};
    auto copy = clone_node(*src, nullptr);
    copy->name = src->name + "(Clone)";
    copy->local_position = position;
    copy->euler = {};
    // Locators inside a template count from its own root, so references within it lead to this
    // copy and not to the template or another clone.
    wire(*copy, Resolver{nullptr, copy.get()});
    create_bodies(*copy);
    // Added before waking, so that created() can already find the object by name or tag.
    roots_.push_back(copy);
    awaken(*copy);
    if (copy->listener) update_mute();
    return Object(copy);
}

// With a delay the object lives on until scene time reaches the due moment, so a time scale of 0
// holds it back. Without one it is marked at once. Templates and objects already destroyed are
// ignored.
void Core::destroy(const Object& object, float delay) {
    auto n = detail::Access::node(object).lock();
    if (!n || n->destroyed || n->is_template) return;
    if (delay > 0.0f) {
        delayed_.push_back({n, scene_time_ + double(delay)});
        return;
    }
    destroy_now(*n);
}

// Marks the whole subtree and releases what it holds outside the tree: sequences, bodies and
// voices. The nodes themselves stay in memory until reclaim(), as the caller may be a behaviour on
// one of them.
void Core::destroy_now(Node& root) {
    bool had_listener = false;
    auto mark = [&](Node& n) {
        n.destroyed = true;
        for (auto& s : n.behaviours)
            for (auto& e : sequences_)
                if (e->owner == s.behaviour.get()) kill(*e);
        physics_.destroy_body(n);
        if (n.audio && n.audio->voice) {
            backend_.stop_sound(n.audio->voice);
            n.audio->voice = 0;
        }
        had_listener = had_listener || n.listener.has_value();
    };
    // Children first would be just as good; marking top-down keeps the walk simple.
    std::vector<Node*> stack{&root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // A node destroyed earlier had its whole branch marked then, so the branch can be skipped.
        if (n->destroyed) continue;
        mark(*n);
        for (auto& c : n->children) stack.push_back(c.get());
    }
    reclaim_pending_ = true;
    // Must follow the marking, because update_mute() passes over destroyed listeners.
    if (had_listener) update_mute();
}

// The slot stays in its node until reclaim(), so loops that go through behaviours by index are not
// shifted under their feet.
void Core::remove_behaviour(Behaviour& b) {
    if (b.removed()) return;
    detail::Access::mark_removed(b);
    stop_all_sequences(b);
    reclaim_pending_ = true;
}

void Core::process_delayed_destroys() {
    if (delayed_.empty()) return;
    for (std::size_t i = 0; i < delayed_.size();) {
        if (delayed_[i].due <= scene_time_ + kClockTolerance) {
            auto n = delayed_[i].node.lock();
            // Taken off the list before destroying, and the index stays put because the next entry
            // has moved into its place.
            delayed_.erase(delayed_.begin() + std::ptrdiff_t(i));
            if (n && !n->destroyed) destroy_now(*n);
        } else {
            ++i;
        }
    }
}

// Frees what was only marked. It must run when no walk over the tree and no callback is in
// progress; frame() calls it after the updates, sequences and delayed destroys. A sequence that is
// still running keeps its entry.
void Core::reclaim() {
    std::erase_if(sequences_, [](const std::unique_ptr<SequenceEntry>& e) { return e->dead && !e->running; });
    if (!reclaim_pending_) return;
    reclaim_pending_ = false;
    // These lists are cleaned first: the test reads the node, which the sweep below may free.
    std::erase_if(animators_, [](Node* n) { return n->destroyed; });
    std::erase_if(listeners_, [](Node* n) { return n->destroyed; });
    struct Sweep {
        static void go(std::vector<std::shared_ptr<Node>>& list) {
            // Dropping a node frees its branch with it, so only the surviving nodes are searched
            // further.
            std::erase_if(list, [](const std::shared_ptr<Node>& n) { return n->destroyed; });
            for (auto& n : list) {
                std::erase_if(n->behaviours, [](const detail::BehaviourSlot& s) { return s.behaviour->removed(); });
                go(n->children);
            }
        }
    };
    Sweep::go(roots_);
}

// ---- activation, movement, components ---------------------------------------

void Core::set_active(Node& n, bool active) {
    if (n.destroyed || n.active == active) return;
    // The node's own flag is not the whole story: switching on a child of a hidden parent shows
    // nothing yet, so nothing may wake until the parent is shown.
    const bool was = n.active_in_hierarchy();
    n.active = active;
    std::vector<Node*> stack{&n};
    bool has_listener = false;
    while (!stack.empty()) {
        Node* x = stack.back();
        stack.pop_back();
        // Whether a body takes part depends on all its ancestors, so every node below has to be
        // refreshed too.
        physics_.refresh_enabled(*x);
        if (!active && x->button) x->button->pressed = false;
        has_listener = has_listener || x->listener.has_value();
        for (auto& c : x->children) stack.push_back(c.get());
    }
    if (!was && n.active_in_hierarchy() && !n.is_template) {
        // Needed for behaviours that were created earlier but hidden before their start();
        // awaken() does not touch those again.
        starts_pending_ = true;
        awaken(n);
    }
    if (has_listener) update_mute();
}

// Children are placed relative to their parent, so moving one node moves the bodies of the whole
// branch.
void Core::moved(Node& n) {
    if (n.is_template) return;
    std::vector<Node*> stack{&n};
    while (!stack.empty()) {
        Node* x = stack.back();
        stack.pop_back();
        physics_.teleport(*x);
        for (auto& c : x->children) stack.push_back(c.get());
    }
}

void Core::set_simulated(Node& n, bool simulated) {
    if (!n.body) return;
    n.body->desc.simulated = simulated;
    physics_.refresh_enabled(n);
}

void Core::move_body(Node& n, Vec2 target) { physics_.move_to(n, target); }

void Core::play_audio(Node& n) {
    if (!n.audio || n.destroyed || n.is_template) return;
    // A node has one voice. Playing again restarts the sound, and without the stop the old voice
    // would play on with nobody holding its handle.
    if (n.audio->voice) backend_.stop_sound(n.audio->voice);
    n.audio->voice = backend_.play_sound(n.audio->desc.sound, n.audio->desc.volume, n.audio->desc.loop);
}

void Core::stop_audio(Node& n) {
    if (!n.audio || !n.audio->voice) return;
    backend_.stop_sound(n.audio->voice);
    n.audio->voice = 0;
}

// A voice handle stays set after a sound has run out, so the backend has the last word.
bool Core::audio_playing(const Node& n) const {
    return n.audio && n.audio->voice && backend_.sound_playing(n.audio->voice);
}

// Sound is on while at least one enabled listener is visible. The backend hears of it only when
// the answer changes.
void Core::update_mute() {
    bool heard = false;
    for (Node* n : listeners_)
        if (!n->destroyed && n->listener && *n->listener && n->active_in_hierarchy()) heard = true;
    const bool muted = !heard;
    if (muted_ != muted) {
        muted_ = muted;
        backend_.set_muted(muted);
    }
}

void Core::play_animation(Node& n, const std::string& state) {
    if (!n.animator || !n.animator->desc) return;
    if (!n.animator->desc->states.count(state)) {
        log_.warning("Animator on " + n.name + " has no state " + state);
        return;
    }
    // Asking for the current state lets it run on, so a behaviour may call this every frame
    // without freezing the animation at its start.
    if (n.animator->state == state) return;
    n.animator->state = state;
    n.animator->time = 0.0;
}

// ---- device ---------------------------------------------------------------

void Core::vibrate() {
    log_.info("vibrate");
    // Where the device cannot vibrate, a short shake stands in. It is timed in real time, so it
    // also ends while the time scale is 0.
    if (!backend_.vibrate()) shake_until_ = real_time_ + kShakeSeconds;
}

void Core::open_url(const std::string& url) {
    log_.info("open url " + url);
    backend_.open_url(url);
}

void Core::quit() {
    quit_ = true;
    backend_.quit();
}

// ---- sequences --------------------------------------------------------------

SequenceId Core::start_sequence(Behaviour& owner, Sequence sequence) {
    // Runs the sequence at once up to its first wait. An id is returned even if it finishes in
    // that first run. An invalid sequence or a removed owner gives an empty id.
    if (!sequence.valid() || !owner.exists()) return {};
    auto entry = std::make_unique<SequenceEntry>();
    entry->id = ++last_sequence_id_;
    entry->owner = &owner;
    // From here on the entry owns the coroutine, and kill() or finish_resume() must destroy it.
    // The clock is set before the first resume, as the first wait needs it.
    entry->handle = sequence.release();
    entry->handle.promise().clock = this;
    // The entry's address is stable even if the sequence starts others and the vector grows,
    // because the vector holds pointers.
    SequenceEntry* e = entry.get();
    sequences_.push_back(std::move(entry));
    // While this is set, kill() only marks the entry. Destroying a coroutine whose code is still
    // on the stack would be undefined.
    e->running = true;
    ++resume_depth_;
    e->handle.resume();
    --resume_depth_;
    e->running = false;
    const SequenceId id{e->id};
    finish_resume(*e);
    return id;
}

// Runs after each resume, once `running` is cleared, and destroys a coroutine that has finished or
// was killed during its own run.
void Core::finish_resume(SequenceEntry& e) {
    if (e.handle && (e.dead || e.handle.done())) {
        e.handle.destroy();
        e.handle = {};
        e.dead = true;
    }
}

void Core::kill(SequenceEntry& e) {
    if (e.dead) return;
    e.dead = true;
    // A sequence that stops itself is finished by whoever resumed it.
    if (!e.running && e.handle) {
        e.handle.destroy();
        e.handle = {};
    }
}

// The owner has to match as well, so a behaviour cannot stop a sequence of another with a stray
// id.
void Core::stop_sequence(Behaviour& owner, SequenceId id) {
    for (auto& e : sequences_)
        if (e->id == id.value && e->owner == &owner) kill(*e);
}

void Core::stop_all_sequences(Behaviour& owner) {
    for (std::size_t i = 0; i < sequences_.size(); ++i)
        if (sequences_[i]->owner == &owner) kill(*sequences_[i]);
}

// Gives each waiting sequence at most one resume per frame: one that suspends in frame 10 is next
// considered in frame 11, even if its wait was zero.
void Core::resume_sequences() {
    // Entries started while resuming are appended; they began waiting this
    // frame and are skipped by the frame check.
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        SequenceEntry* e = sequences_[i].get();
        if (e->dead || e->running || !e->handle) continue;
        const auto& p = e->handle.promise();
        // The tolerance absorbs float waits and summed frame times, so a wait
        // that ends on a frame boundary ends in that frame and not the next.
        if (p.resume_at > scene_time_ + kClockTolerance || p.suspended_frame >= frame_) continue;
        // Hiding an object does not pause its sequences: only its destruction
        // or the end of its scene stops them, and both kill them outright.
        e->running = true;
        ++resume_depth_;
        e->handle.resume();
        --resume_depth_;
        e->running = false;
        finish_resume(*e);
    }
}

// ---- the loop ---------------------------------------------------------------

void Core::run_pending_starts() {
    int rounds = 0;
    // A start() may spawn or show objects, which sets the flag again and asks for another round.
    // The cap ends a chain in which each start brings a new one; the flag then stays set and the
    // rest follow at the next call.
    while (starts_pending_ && rounds++ < 16) {
        starts_pending_ = false;
        walk_active([](Node& n) {
            for (std::size_t i = 0; i < n.behaviours.size(); ++i) {
                auto& s = n.behaviours[i];
                if (!s.created || s.started || !callable(n, s)) continue;
                // Set before the call, so that nothing start() triggers can start the same
                // behaviour again.
                s.started = true;
                s.behaviour->start();
            }
        });
    }
}

// Starts come first, so fixed_update() only reaches started behaviours. Contacts are passed on
// after the physics step and still count as part of the fixed step.
void Core::fixed_step() {
    run_pending_starts();
    in_fixed_ = true;
    walk_active([](Node& n) {
        for (std::size_t i = 0; i < n.behaviours.size(); ++i) {
            auto& s = n.behaviours[i];
            if (s.started && callable(n, s)) s.behaviour->fixed_update();
        }
    });
    physics_.step();
    deliver_contacts();
    in_fixed_ = false;
}

void Core::deliver_contacts() {
    // Takes the list away from the physics world, so contacts recorded while callbacks run do not
    // disturb this loop.
    delivering_.swap(physics_.contacts());
    for (auto [a, b] : delivering_) {
        auto deliver = [](Node& self, Node& other) {
            for (std::size_t i = 0; i < self.behaviours.size(); ++i) {
                auto& s = self.behaviours[i];
                // Checked before each behaviour, because the previous one may have destroyed or
                // hidden the other object, as when a ball is collected.
                if (other.destroyed || !other.active_in_hierarchy()) return;
                if (!s.created || !callable(self, s)) continue;
                // An object spawned or shown after the pending starts ran can touch something in
                // this very step. It is started here, so start() still comes before the first
                // collision.
                if (!s.started) {
                    s.started = true;
                    s.behaviour->start();
                    if (!callable(self, s)) continue;
                }
                s.behaviour->collision_begin(Object(other.weak_from_this()));
            }
        };
        if (a->destroyed || b->destroyed || !a->active_in_hierarchy() || !b->active_in_hierarchy()) continue;
        deliver(*a, *b);
        // The first object's callbacks may have removed it, and then the second is not told of the
        // contact. The second object's own state is checked inside deliver.
        if (a->destroyed || !a->active_in_hierarchy()) continue;
        deliver(*b, *a);
    }
    delivering_.clear();
}

// The order matters: input comes before the time scale is read, so a click that pauses the game
// already holds in this frame. Real time ignores the scale, scene time follows it. A negative dt
// counts as zero.
void Core::frame(double dt) {
    if (dt < 0) dt = 0;
    ++frame_;
    real_time_ += dt;
    queue_.drain();
    ads_->update(dt);
    apply_pointer();

    const double scaled = dt * double(time_scale_);
    frame_dt_ = float(scaled);
    scene_time_ += scaled;
    accumulator_ += scaled;
    int steps = 0;
    // Pays off the owed time in fixed steps. A frame that owes 12 steps runs 8 and drops 4, yet
    // all 12 are taken off the accumulator, so the backlog does not carry over. The small addend
    // keeps rounding from delaying a step that is due.
    while (accumulator_ + 1e-9 >= PhysicsWorld::kStep) {
        accumulator_ -= PhysicsWorld::kStep;
        if (steps++ < kMaxStepsPerFrame) fixed_step();
    }

    // A frame may be too short for any fixed step, so starts are run here as well, before the
    // first update().
    run_pending_starts();
    walk_active([](Node& n) {
        for (std::size_t i = 0; i < n.behaviours.size(); ++i) {
            auto& s = n.behaviours[i];
            if (s.started && callable(n, s)) s.behaviour->update();
        }
    });

    for (Node* n : animators_) {
        // The clock of a hidden animator stands still and goes on from the same point when it is
        // shown.
        if (n->destroyed || !n->animator->desc || n->animator->state.empty() || !n->active_in_hierarchy()) continue;
        n->animator->time += double(frame_dt_);
    }

    resume_sequences();
    process_delayed_destroys();
    reclaim();
    if (pending_load_) {
        // The request is cleared before the switch. One made by a created() in the new scene is
        // set afterwards and waits for the next frame.
        const int index = *pending_load_;
        pending_load_.reset();
        if (const SceneDesc* s = content_ ? content_->scene(index) : nullptr) apply_scene(*s);
    }
    if (backend_.wants_frames()) {
        build_draw_list(draw_list_);
        backend_.present(draw_list_);
    }
}

// ---- pointer and buttons ------------------------------------------------------

void Core::pointer_event(int kind, Vec2 pixels) { pointer_queue_.push_back({kind, pixels}); }

// Consumes moves up to and including one press or release per frame and leaves the rest queued. If
// a move, a press and a release arrive together, this frame takes the first two and the next one
// the release, so a quick tap is seen both as pressed and as released.
void Core::apply_pointer() {
    pointer_.pressed = false;
    pointer_.released = false;
    if (ads_->showing()) {
        // The ad covers the screen: the game sees no touch at all meanwhile.
        pointer_queue_.clear();
        pointer_.down = false;
        if (auto b = pressed_button_.lock(); b && b->button) b->button->pressed = false;
        pressed_button_.reset();
        return;
    }
    std::size_t used = 0;
    for (; used < pointer_queue_.size(); ++used) {
        const PointerEvent ev = pointer_queue_[used];
        if (ev.kind == 1) {
            pointer_.pos = ev.pos;
            continue;
        }
        if (ev.kind == 0) {
            pointer_.pos = ev.pos;
            // A second press while the pointer is down only moves it.
            if (pointer_.down) continue;
            pointer_.down = true;
            pointer_.pressed = true;
            ++pointer_.presses;
            // Counts buttons that are not interactable too, so a touch on a disabled button is
            // still known to be on a control.
            pointer_.on_control = button_under(ev.pos, false) != nullptr;
            if (Node* b = button_under(ev.pos)) {
                b->button->pressed = true;
                pressed_button_ = b->weak_from_this();
            }
            ++used;
            break;
        }
        // A release without a press, as after an ad or a scene change has reset the pointer, is
        // skipped.
        if (!pointer_.down) continue;
        pointer_.down = false;
        pointer_.released = true;
        auto pressed = pressed_button_.lock();
        pressed_button_.reset();
        if (pressed && pressed->button) {
            pressed->button->pressed = false;
            // Clicks only if the pointer is still over the button that was pressed; sliding off
            // cancels it. The position is that of the last press or move, since a release does not
            // update it.
            if (button_under(pointer_.pos) == pressed.get()) click(*pressed);
        }
        ++used;
        break;
    }
    pointer_queue_.erase(pointer_queue_.begin(), pointer_queue_.begin() + std::ptrdiff_t(used));
}

Node* Core::button_under(Vec2 pixels, bool interactable_only) const {
    const Node* cam = main_camera_node();
    Vec3 w;
    if (cam) {
        w = screen_to_world(*cam, {pixels.x, pixels.y, 0});
    } else {
        // Without a camera the blank node makes screen_to_world() fall back to a size of 5.
        Node none;
        w = screen_to_world(none, {pixels.x, pixels.y, 0});
    }
    Node* best = nullptr;
    int best_order = 0;
    walk_active([&](Node& n) {
        if (!n.button || (interactable_only && !n.button->interactable)) return;
        const Vec3 c = n.world_position();
        // The area is an upright box around the node's centre, edges included, whatever the
        // rotation. A 2 by 1 button at (3, 0) takes x from 2 to 4 and y from -0.5 to 0.5.
        if (std::fabs(w.x - c.x) > n.button->size.x / 2 || std::fabs(w.y - c.y) > n.button->size.y / 2) return;
        const int order = n.sprite ? n.sprite->desc.order : n.label ? n.label->desc.order : 0;
        // The highest order wins, and on a tie the button later in the walk does.
        if (!best || order >= best_order) {
            best = &n;
            best_order = order;
        }
    });
    return best;
}

Object Core::button_at(Vec2 pixels) const {
    Node* n = button_under(pixels);
    return n ? Object(n->weak_from_this()) : Object();
}

// Carries out the bindings in their order. Each may hide or destroy objects, this button included,
// so the node is held, the targets are copied and each one is checked just before its turn.
void Core::click(Node& button) {
    if (!button.button || !button.button->desc) return;
    auto keep = button.shared_from_this();
    const auto& bindings = button.button->desc->on_click;
    const auto targets = button.button->targets;
    for (std::size_t i = 0; i < bindings.size() && i < targets.size(); ++i) {
        auto t = targets[i].lock();
        if (!t || t->destroyed) continue;
        const BindingDesc& b = bindings[i];
        if (!b.is_call) {
            set_active(*t, b.value);
            continue;
        }
        for (std::size_t k = 0; k < t->behaviours.size(); ++k) {
            auto& s = t->behaviours[k];
            // The class must be exactly the bound one, and only the first such behaviour on the
            // target is called.
            if (s.cls != b.cls || s.behaviour->removed()) continue;
            auto target = s.behaviour;
            b.op->call(*target);
            break;
        }
    }
}

// Clicks the topmost visible, interactable button marked for back, by the same order rule as
// button_under(). False tells the caller that nothing took the key, which is also the answer while
// an ad is showing.
bool Core::back() {
    if (ads_->showing()) return false;
    Node* best = nullptr;
    int best_order = 0;
    walk_active([&](Node& n) {
        if (!n.button || !n.button->desc || !n.button->desc->back || !n.button->interactable) return;
        const int order = n.sprite ? n.sprite->desc.order : n.label ? n.label->desc.order : 0;
        if (!best || order >= best_order) {
            best = &n;
            best_order = order;
        }
    });
    if (!best) return false;
    click(*best);
    return true;
}

bool Core::press(const std::string& class_operation, std::string* error) {
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    if (ads_->showing()) return fail("an ad is showing");
    std::vector<Node*> bound;
    // Hidden buttons are collected too, so that the error can tell a button that is missing from
    // one that is hidden or not interactable.
    walk_all([&](Node& n) {
        if (!n.button || !n.button->desc) return;
        for (auto& b : n.button->desc->on_click)
            if (b.is_call && b.class_operation == class_operation) {
                bound.push_back(&n);
                return;
            }
    });
    if (bound.empty()) return fail("no button is bound to " + class_operation);
    bool shown = false;
    for (Node* n : bound) {
        if (!n->active_in_hierarchy()) continue;
        shown = true;
        if (!n->button->interactable) continue;
        // Returning right after the click matters: it may change the tree, and the remaining
        // entries were gathered before that.
        click(*n);
        return true;
    }
    return fail(shown ? "the button bound to " + class_operation + " is not interactable"
                      : "the button bound to " + class_operation + " is hidden");
}

}  // namespace bankshot::engine
