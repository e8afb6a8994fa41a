/*
 * Answers searches and per-frame walks over the scene's objects, mostly from lists of ids filled
 * on demand. add_root extends the lists while they are current; sweep and clear mark them stale,
 * and the next name lookup or behaviour walk rebuilds them from roots_ in pre-order. Name searches
 * go through named(), which remembers its last answer, while tag and camera searches walk the tree
 * itself. The lists also hold hidden objects and may hold destroyed ones, so a reader checks each
 * object's state when it reaches it.
 */
#include "scene/scene_tree.hpp"

namespace bankshot::engine {

using detail::Node;

namespace {

// Depth-first search over shown objects that stops at the first match.
template <class P>
Node* first_active(const std::vector<std::shared_ptr<Node>>& roots, P pred) {
    struct Rec {
        P& pred;
        Node* go(Node* n) {
            // The node's own flag is enough here: a hidden parent ends the descent before its
            // children are reached.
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

void SceneTree::add_root(std::shared_ptr<Node> root) {
    roots_.push_back(std::move(root));
    // The new tree may hold a tagged camera that outranks the one kept, or the first camera at
    // all.
    camera_known_ = false;
    // Stale lists are left alone, since rebuild will walk roots_ with this root in it.
    if (!stale_) list(*roots_.back());
}

void SceneTree::list(Node& root) const {
    // A name remembered as not found may arrive with this root, so the kept answer has to lapse.
    ++lists_version_;
    auto add = [this](Node& n) {
        if (!n.behaviours.empty()) with_behaviours_.push_back(n.id);
        for (std::uint32_t i = 0; i < n.behaviours.size(); ++i) {
            const ClassInfo& cls = *n.behaviours[i].cls;
            if (cls.has_update) calls_[std::size_t(Calls::Update)].push_back({n.id, i});
            if (cls.has_fixed_update) calls_[std::size_t(Calls::FixedUpdate)].push_back({n.id, i});
        }
        // The index offered is used only for a new name. Names A, B, A give A place 0 and B place
        // 1; the third finds 0 again, so named_[0] ends with two ids.
        const auto [it, added] = by_name_.try_emplace(n.name, std::uint32_t(named_.size()));
        if (added) named_.emplace_back();
        named_[it->second].push_back(n.id);
    };
    walk_node_all(&root, add);
}

void SceneTree::rebuild() const {
    ++lists_version_;
    with_behaviours_.clear();
    for (auto& list : calls_) list.clear();
    by_name_.clear();
    named_.clear();
    stale_ = false;
    for (auto& r : roots_) list(*r);
}

const std::vector<NodeId>* SceneTree::named(std::string_view name) const {
    if (stale_) rebuild();
    // Misses are remembered too, as kNotNamed. The version starts at 1 and last_version_ at 0, so
    // the first call always looks the name up.
    if (last_version_ != lists_version_ || name != last_name_) {
        auto it = by_name_.find(name);
        last_found_ = it == by_name_.end() ? kNotNamed : it->second;
        last_name_.assign(name);
        last_version_ = lists_version_;
    }
    return last_found_ == kNotNamed ? nullptr : &named_[last_found_];
}

Node* SceneTree::find(std::string_view name) const {
    if (const auto* all = named(name))
        for (NodeId id : *all)
            if (Node* n = ids_.get(id); n && !n->destroyed && n->active_in_hierarchy()) return n;
    return nullptr;
}

Node* SceneTree::find_with_tag(std::string_view tag) const {
    return first_active(roots_, [&](const Node& x) { return x.tag == tag; });
}

std::vector<Object> SceneTree::all_with_tag(std::string_view tag) const {
    std::vector<Object> out;
    walk_active([&](Node& n) {
        if (n.tag == tag) out.emplace_back(n.ref());
    });
    return out;
}

int SceneTree::count(std::string_view name) const {
    int c = 0;
    if (const auto* all = named(name))
        for (NodeId id : *all)
            if (const Node* n = ids_.get(id)) c += !n->destroyed && n->active_in_hierarchy() ? 1 : 0;
    return c;
}

Node* SceneTree::find_any(std::string_view name_or_path) const {
    if (name_or_path.find('/') == std::string_view::npos) {
        if (Node* shown = find(name_or_path)) return shown;
        // walk_all cannot stop early, so the null check keeps the first match from being
        // overwritten.
        Node* found = nullptr;
        walk_all([&](Node& n) {
            if (!found && n.name == name_or_path) found = &n;
        });
        return found;
    }
    const std::vector<std::shared_ptr<Node>>* level = &roots_;
    Node* at = nullptr;
    std::string_view rest = name_or_path;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        at = nullptr;
        // Only the first sibling of a given name is followed: if the rest of the path is not under
        // it, the result is null, even when a later sibling has it.
        for (auto& c : *level)
            if (!c->destroyed && c->name == part) {
                at = c.get();
                break;
            }
        if (!at) return nullptr;
        level = &at->children;
    }
    return at;
}

const Node* SceneTree::main_camera() const {
    if (camera_known_) {
        const Node* kept = ids_.get(camera_);
        // A null camera_ is a kept answer as well, meaning no camera was shown, and saves
        // repeating both searches.
        if (!camera_ || (kept && !kept->destroyed)) return kept;
    }
    const Node* found = first_active(roots_, [](const Node& n) { return n.camera && n.tag == "MainCamera"; });
    if (!found) found = first_active(roots_, [](const Node& n) { return n.camera.has_value(); });
    camera_ = found ? found->id : NodeId{};
    camera_known_ = true;
    return found;
}

// Looks at this node only, not its children, and does not check for duplicates: a second call
// would list the node twice.
void SceneTree::watch(Node& n) {
    if (n.animator) animators_.push_back(n.id);
    if (n.listener) listeners_.push_back(n.id);
}

void SceneTree::sweep() {
    auto gone = [this](NodeId id) {
        const Node* n = ids_.get(id);
        return !n || n->destroyed;
    };
    std::erase_if(animators_, gone);
    std::erase_if(listeners_, gone);
    // Erasing behaviours below shifts the slots that calls_ refers to, so the lists must be
    // rebuilt. The flag also ends any list walk in progress.
    stale_ = true;
    camera_known_ = false;
    struct Sweep {
        static void go(std::vector<std::shared_ptr<Node>>& list) {
            std::erase_if(list, [](const std::shared_ptr<Node>& n) { return n->destroyed; });
            for (auto& n : list) {
                std::erase_if(n->behaviours, [](const detail::BehaviourSlot& s) { return s.behaviour->removed(); });
                go(n->children);
            }
        }
    };
    Sweep::go(roots_);
}

void SceneTree::clear() {
    stale_ = true;
    ++lists_version_;
    camera_known_ = false;
    with_behaviours_.clear();
    for (auto& list : calls_) list.clear();
    by_name_.clear();
    named_.clear();
    roots_.clear();
    animators_.clear();
    listeners_.clear();
}

}  // namespace bankshot::engine
