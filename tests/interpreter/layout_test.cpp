// Records whose layout other code and stored forms depend on (i686).
#include <gtest/gtest.h>

#include <cstddef>

#include "tests/support/pcode_asm.h"

namespace {

// Pins sizes and member offsets for 32-bit builds, so that a reordered, widened or added member
// fails here first.
TEST(Layout, NodeStackEntryAndSlots)
{
    EXPECT_EQ(sizeof(OT_DATA_NODE), 8u);
    EXPECT_EQ(offsetof(OT_DATA_NODE, data), 0u);
    EXPECT_EQ(offsetof(OT_DATA_NODE, flags), 4u);
    EXPECT_EQ(offsetof(OT_DATA_NODE, type), 6u);
    EXPECT_EQ(sizeof(OT_STACK_ENTRY), 28u);
    EXPECT_EQ(offsetof(OT_STACK_ENTRY, inline_area), 8u);
    EXPECT_EQ(offsetof(OT_STACK_ENTRY, group_id), 24u);
    EXPECT_EQ(offsetof(OT_STACK_ENTRY, lvalue), 26u);
    // Same offsets as in a stack entry: the area after the 8-byte node ends at the group id.
    EXPECT_EQ(offsetof(OT_RETURN_VAL, buffer), 8u);
    EXPECT_EQ(offsetof(OT_RETURN_VAL, group_id), 24u);
    EXPECT_EQ(sizeof(OB_DYNARRAY), 32u);
    EXPECT_EQ(offsetof(OB_NARRAY, bounds), 32u);
}

}  // namespace
