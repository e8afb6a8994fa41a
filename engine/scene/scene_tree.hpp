// The objects of the loaded scene: its roots, the walks over them, the
// searches, and the engine's lists of objects that need a look every frame
// (animators, audio listeners), kept as generation ids.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scene/node.hpp"
#include "scene/node_ids.hpp"

namespace bankshot::engine {

// Pre-order walks by index: objects spawned meanwhile are appended and
// reached, destroyed ones stay in place until the end of the frame.
template <class F>
void walk_node(detail::Node* n, F& f) {
    if (n->destroyed || !n->active_in_hierarchy()) return;
    f(*n);
    for (std::size_t i = 0; i < n->children.size(); ++i) walk_node(n->children[i].get(), f);
}

template <class F>
void walk_node_all(detail::Node* n, F& f) {
    if (n->destroyed) return;
    f(*n);
    for (std::size_t i = 0; i < n->children.size(); ++i) walk_node_all(n->children[i].get(), f);
}

class SceneTree {
public:
    explicit SceneTree(const NodeTable& ids) : ids_(ids) {}

    std::vector<std::shared_ptr<detail::Node>>& roots() { return roots_; }
    void add_root(std::shared_ptr<detail::Node> root);

    // Shown objects only.
    template <class F>
    void walk_active(F&& f) const {
        for (std::size_t i = 0; i < roots_.size(); ++i) walk_node(roots_[i].get(), f);
    }
    // Hidden objects too; destroyed ones are skipped.
    template <class F>
    void walk_all(F&& f) const {
        for (std::size_t i = 0; i < roots_.size(); ++i) walk_node_all(roots_[i].get(), f);
    }

    // The objects with behaviours, shown or not, in the order of walk_active:
    // the frame's calls go down these lists instead of down the tree. Objects
    // spawned meanwhile are appended and reached; the caller checks that an
    // object is shown and not destroyed when it comes to it.
    template <class F>
    void each_with_behaviours(F&& f) {
        if (stale_) rebuild();
        for (std::size_t i = 0; i < with_behaviours_.size() && !stale_; ++i)
            if (detail::Node* n = ids_.get(with_behaviours_[i])) f(*n);
    }
    // The behaviours that have a per-frame or a fixed-step call of their own,
    // in the same order: f(object, behaviour's slot).
    enum class Calls { Update, FixedUpdate, Count };
    template <class F>
    void each_call(Calls calls, F&& f) {
        if (stale_) rebuild();
        const std::vector<Call>& list = calls_[std::size_t(calls)];
        for (std::size_t i = 0; i < list.size() && !stale_; ++i)
            if (detail::Node* n = ids_.get(list[i].node); n && list[i].slot < n->behaviours.size())
                f(*n, n->behaviours[list[i].slot]);
    }

    // Searches of shown objects.
    detail::Node* find(std::string_view name) const;
    detail::Node* find_with_tag(std::string_view tag) const;
    std::vector<Object> all_with_tag(std::string_view tag) const;
    int count(std::string_view name) const;
    // Hidden objects too: a path of names from a root ("HUD/BallsLeft"), or
    // a name, a shown object first.
    detail::Node* find_any(std::string_view name_or_path) const;
    // The shown camera tagged "MainCamera", else the first shown camera.
    // Kept until an object is shown, hidden, destroyed or added (the game
    // asks for it on every fixed step).
    const detail::Node* main_camera() const;
    void shown_or_hidden() { camera_known_ = false; }

    // Objects with an animator or an audio listener, for the frame's
    // animation step and the mute.
    void watch(detail::Node& node);
    template <class F>
    void each_animator(F&& f) const {
        for (NodeId id : animators_)
            if (detail::Node* n = ids_.get(id); n && !n->destroyed) f(*n);
    }
    template <class F>
    void each_listener(F&& f) const {
        for (NodeId id : listeners_)
            if (detail::Node* n = ids_.get(id); n && !n->destroyed) f(*n);
    }

    // Drops destroyed objects and removed behaviours (the end of a frame).
    void sweep();
    // Drops everything (the end of the scene).
    void clear();

private:
    void rebuild() const;
    void list(detail::Node& root) const;
    const std::vector<NodeId>* named(std::string_view name) const;

    const NodeTable& ids_;
    // Kept between frames, rebuilt after a sweep or clear: the objects with
    // behaviours and the objects by name, in walk order, as ids (a
    // freed object reads null). Names never change once an object is in the tree.
    // A behaviour by its object and its place among the object's behaviours
    // (which only change at a sweep, when the lists are rebuilt).
    struct Call {
        NodeId node;
        std::uint32_t slot = 0;
    };
    mutable std::vector<NodeId> with_behaviours_;
    mutable std::array<std::vector<Call>, std::size_t(Calls::Count)> calls_;
    // The objects of each name, found through by_name_ (hashed: the game
    // looks names up on every fixed step).
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    mutable std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> by_name_;
    mutable std::vector<std::vector<NodeId>> named_;
    // Counts every change of the lists above: an answer kept from another
    // count reads empty, so nothing kept can point into lists since rebuilt.
    mutable std::uint64_t lists_version_ = 1;
    // The name asked for last and what it found (its place in named_, or
    // kNotNamed): the game asks for the same name on every fixed step.
    static constexpr std::uint32_t kNotNamed = ~std::uint32_t(0);
    mutable std::string last_name_;
    mutable std::uint32_t last_found_ = kNotNamed;
    mutable std::uint64_t last_version_ = 0;
    mutable bool stale_ = true;
    // The main camera as last found; an id, so a camera freed since reads
    // empty and is looked for again.
    mutable NodeId camera_;
    mutable bool camera_known_ = false;
    std::vector<std::shared_ptr<detail::Node>> roots_;
    std::vector<NodeId> animators_;
    std::vector<NodeId> listeners_;
};

}  // namespace bankshot::engine
