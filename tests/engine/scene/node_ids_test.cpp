// Generation ids: an id outlives its node only as an id that finds nothing.
#include <gtest/gtest.h>

#include "scene/node.hpp"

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

}  // namespace
}  // namespace bankshot::testing
