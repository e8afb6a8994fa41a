// Ids of nodes that carry a generation, as Box2D's ids do: the engine's own
// lists (animators, listeners, moving bodies, contacts) hold these rather
// than pointers, and an id whose node has been freed looks up as null, so no
// way of freeing a node can leave a list pointing at freed memory.
#pragma once

#include <cstdint>
#include <vector>

namespace bankshot::detail {
struct Node;
}

namespace bankshot::engine {

struct NodeId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0: no node
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(NodeId, NodeId) = default;

    // As one integer, for Box2D's user data.
    std::uint64_t packed() const { return (std::uint64_t(generation) << 32) | index; }
    static NodeId unpack(std::uint64_t v) { return {std::uint32_t(v & 0xFFFFFFFFu), std::uint32_t(v >> 32)}; }
};

class NodeTable {
public:
    NodeId add(detail::Node& node) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = std::uint32_t(slots_.size());
            slots_.push_back({});
        }
        slots_[index].node = &node;
        return {index, slots_[index].generation};
    }

    // Called as the node is freed; every id of it then looks up as null.
    void release(NodeId id) {
        if (!get(id)) return;
        Slot& s = slots_[id.index];
        s.node = nullptr;
        if (++s.generation == 0) s.generation = 1;
        free_.push_back(id.index);
    }

    detail::Node* get(NodeId id) const {
        if (!id || id.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.index];
        return s.generation == id.generation ? s.node : nullptr;
    }

private:
    struct Slot {
        detail::Node* node = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

}  // namespace bankshot::engine
