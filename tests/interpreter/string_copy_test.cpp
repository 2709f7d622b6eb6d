// String joins into the result slot, the copies that give an entry its own value, and the
// duplicate of an lvalue's value below the top.
#include <gtest/gtest.h>

#include "tests/interpreter/instruction_cases.h"

using namespace qwt;

namespace {

// Runs short instruction scripts and compares the value they leave with an expected text, for
// string and blob joins and for the copy instructions. A null operand makes a joined string null,
// and blobs of 2 and 3 bytes join to a length of 5. Later tests check what a printed value cannot
// show: that a copied constant has its own storage, and that duplicating an lvalue puts the new
// entry under the top one.
TEST(StringCopy, JoinsAndCopies)
{
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_STRING string(ab); SM_PUSH_CONST_STRING string(cd); SM_CAT_STRING; SM_FREE_FREE", "s'abcd'", 0},
        {"SM_PUSH_NULL 6; SM_PUSH_CONST_STRING string(cd); SM_CAT_STRING; SM_POP_POP", "null s", 0},
        {"SM_PUSH_CONST_STRING string(ab); SM_BLOB 0; SM_PUSH_CONST_STRING string(cde); SM_BLOB 0; SM_CAT_BINARY;"
         " SM_FREE_FREE; SM_LEN_BINARY 1", "l5", 0},
        {"SM_PUSH_CONST_DOUBLE double(2.5); SM_COPY_CONST_DOUBLE 1", "d2.5", 0},
        {"SM_PUSH_CONST_DEC dec(1.25); SM_PUSH_CONST_INT 0; SM_COPY_CONST_DEC 2; SM_POP", "m1.25", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(-3); SM_COPY_EXPR_LONGLONG 1", "ll-3", 0},
        {"SM_PUSH_NULL 4; SM_COPY_LVALUE_DOUBLE 1", "null d", 0},
        {"SM_PUSH_NULL 6; SM_COPY_LVALUE_STRING 1", "null s", 0},
        {"SM_PUSH_CONST_STRING string(xy); SM_COPY_LVALUE_ANY 1", "s'xy'", 0},
        {"SM_PUSH_CONST_DATE time(2024-01-02); SM_COPY_CONST_DATE 1; SM_PUSH_CONST_DATE time(2024-01-02); SM_EQ_DATE 1 1",
         "b1", 0},
    };
    run_cases(cases);
}

// A copied constant is the entry's own: not borrowed, not the pool's text.
TEST(StringCopy, CopiedConstantsAreOwned)
{
    TestSession s;
    RunResult pooled = run(s, "SM_PUSH_CONST_STRING string(own)\n SM_RETURN 1 0");
    // Run in the same session and group as the script above, so both start from the same text and
    // a different address means the copy instruction made new storage.
    RunResult copied = run(s, "SM_PUSH_CONST_STRING string(own)\n SM_COPY_CONST_STRING 1\n SM_RETURN 1 0");
    EXPECT_STREQ(copied.as_text(), "own");
    EXPECT_EQ(copied.node().flags, OT_FLAGS_APART);
    EXPECT_NE(copied.node().data, pooled.node().data);
}

TEST(StringCopy, DuplicateOfAStackedLvalue)
{
    TestSession s;
    OT_DATA_NODE variable = {41, OT_FLAGS_INLINE16, OT_TYPE_INT};
    OT_STACK_ENTRY entries[3] = {};
    // The entry holds the variable's address and not its value, so the handler has to follow it to
    // find 41.
    ot_node_set_ptr(&entries[0].node, &variable);
    entries[0].group_id = 3;
    entries[0].lvalue = 1;
    entries[1].node = {9, OT_FLAGS_INLINE16, OT_TYPE_INT};
    // The top points one past the last live entry. Two entries are live, and the third is room for
    // the 9 to move up into when the duplicate takes its place.
    s.get()->stack_top = entries + 2;
    const unsigned short instruction[] = {SM_DUP_STACKED_LVALUE, 0};
    OT_STACK_ENTRY result = {};
    ASSERT_EQ(rt_pcode_call_handler(SM_DUP_STACKED_LVALUE, s, instruction, s, &result, 0), 1);
    EXPECT_EQ(s.get()->stack_top, entries + 3);
    EXPECT_EQ(entries[1].node.data, 41u);  // the variable's value, below the top
    EXPECT_EQ(entries[1].group_id, 3);
    EXPECT_EQ(entries[1].lvalue, 1);
    EXPECT_EQ(entries[2].node.data, 9u);
    // The entries are a local array that is gone before the session closes, so the session must
    // not keep a pointer into it.
    s.get()->stack_top = nullptr;
}

}  // namespace
