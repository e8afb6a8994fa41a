// The boxed parts of objects behave as values: a copy has a part of its own.
#include <gtest/gtest.h>

#include "content/content.hpp"

namespace bankshot::engine {
namespace {

TEST(Boxed, ACopyOwnsItsPartAndAnAbsentPartStaysAbsent) {
    ObjectDesc original;
    original.label.emplace().text = "Level 1";
    ObjectDesc copy = original;
    copy.label->text = "Level 2";
    EXPECT_EQ(original.label->text, "Level 1");
    EXPECT_FALSE(copy.button);

    ObjectDesc assigned;
    assigned.label.emplace().text = "old";
    assigned = original;
    ASSERT_TRUE(assigned.label);
    EXPECT_EQ(assigned.label->text, "Level 1");
    assigned = ObjectDesc{};
    EXPECT_FALSE(assigned.label);
    EXPECT_EQ(original.label->text, "Level 1");
}

}  // namespace
}  // namespace bankshot::engine
