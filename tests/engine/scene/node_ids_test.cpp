// Generation ids: an id outlives its node only as an id that finds nothing.
#include <gtest/gtest.h>

#include "scene/node.hpp"
#include "scene/scene_tree.hpp"

namespace bankshot::testing {
namespace {

using engine::NodeId;
using engine::NodeTable;

TEST(NodeIds, AnIdOfAFreedNodeFindsNothingEvenWhenItsSlotIsReused) {
    NodeTable table;
    EXPECT_EQ(table.get(NodeId{}), nullptr);
    NodeId first;
    {
        detail::Node a;
        a.ids = &table;
        a.id = first = table.add(a);
        EXPECT_EQ(table.get(first), &a);
    }  // freeing the node gives its id back
    EXPECT_EQ(table.get(first), nullptr);

    detail::Node b;
    b.ids = &table;
    b.id = table.add(b);
    EXPECT_EQ(b.id.index, first.index) << "the slot is reused";
    EXPECT_EQ(table.get(first), nullptr) << "but the old id is not revived";
    EXPECT_EQ(table.get(b.id), &b);
    EXPECT_EQ(NodeId::unpack(b.id.packed()), b.id);
}

std::shared_ptr<detail::Node> node_in(NodeTable& table, const std::string& name) {
    auto n = std::make_shared<detail::Node>();
    n->ids = &table;
    n->id = table.add(*n);
    n->name = name;
    return n;
}

// The tree keeps what it found last (the main camera, the objects of the
// name asked for last) as ids: once those objects are freed, by whatever
// way, what it kept reads empty instead of pointing at freed memory.
TEST(NodeIds, TheTreeForgetsACameraFreedBehindItsBack) {
    NodeTable table;
    engine::SceneTree tree(table);
    auto camera = node_in(table, "Main Camera");
    camera->camera.emplace();
    tree.add_root(camera);
    ASSERT_EQ(tree.main_camera(), camera.get());
    ASSERT_EQ(tree.find("Main Camera"), camera.get());

    // Freed with no word to the tree: the roots dropped in place.
    tree.roots().clear();
    camera.reset();
    auto other = node_in(table, "Ball");  // takes the freed slot
    EXPECT_EQ(tree.main_camera(), nullptr);
    EXPECT_EQ(tree.find("Main Camera"), nullptr);

    auto second = node_in(table, "Second Camera");
    second->camera.emplace();
    tree.add_root(second);
    EXPECT_EQ(tree.main_camera(), second.get()) << "a camera added later is found";
}

}  // namespace
}  // namespace bankshot::testing
