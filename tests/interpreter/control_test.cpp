// Control-flow, logical and stack instructions, and the flag words the constant pushes write.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pcode_asm.h"

using namespace qwt;

namespace {

// An operand of the logical tests: "T", "F", "N" (null boolean) or "2" (a boolean whose low word is 2).
std::string push(char operand)
{
    switch (operand) {
    case 'N': return "SM_PUSH_NULL 7\n";
    case 'T': return "SM_PUSH_CONST_BOOL 1\n";
    case '2': return "SM_PUSH_CONST_BOOL 2\n";
    default: return "SM_PUSH_CONST_BOOL 0\n";
    }
}

// "T", "F" or "N" for a boolean result.
char outcome(const RunResult& r)
{
    EXPECT_EQ(r.node().type, OT_TYPE_BOOL);
    EXPECT_EQ(r.node().flags & ~OT_FLAG_NULL, OT_FLAGS_INLINE16);
    return r.is_null() ? 'N' : r.as_int() ? 'T' : 'F';
}

TEST(Logical, AndOrNotWithNulls)
{
    TestSession s;
    struct Case { const char* op; char a, b, result; } cases[] = {
        {"SM_AND", 'T', 'T', 'T'}, {"SM_AND", 'T', 'F', 'F'}, {"SM_AND", 'F', 'N', 'N'}, {"SM_AND", 'N', 'N', 'N'},
        {"SM_OR", 'F', 'F', 'F'},  {"SM_OR", 'F', 'N', 'F'},  {"SM_OR", 'T', 'N', 'T'},  {"SM_OR", 'N', 'N', 'N'},
        {"SM_NOT", 'T', 0, 'F'},   {"SM_NOT", 'F', 0, 'T'},   {"SM_NOT", 'N', 0, 'N'},
    };
    for (const Case& c : cases) {
        std::string listing = push(c.a) + (c.b ? push(c.b) : "") + c.op + "\nSM_RETURN 1 0";
        EXPECT_EQ(outcome(run(s, listing)), c.result) << c.op << " " << c.a << " " << c.b;
    }
}

TEST(Logical, ConditionalJumpsTestTheNullBitFirst)
{
    TestSession s;
    struct Case { const char* jump; char operand; bool jumps; } cases[] = {
        {"SM_JUMPTRUE", 'T', true},   {"SM_JUMPTRUE", 'F', false}, {"SM_JUMPTRUE", 'N', false},
        {"SM_JUMPTRUE", '2', false},  {"SM_JUMPFALSE", 'F', true}, {"SM_JUMPFALSE", 'N', true},
        {"SM_JUMPFALSE", '2', false}, {"SM_JUMPFALSE", 'T', false},
    };
    for (const Case& c : cases) {
        std::string listing = push(c.operand) + c.jump +
                              " taken\n SM_PUSH_CONST_INT 0\n SM_RETURN 1 0\n taken:\n SM_PUSH_CONST_INT 1\n SM_RETURN 1 0";
        EXPECT_EQ(run(s, listing).as_int(), c.jumps ? 1 : 0) << c.jump << " " << c.operand;
    }
}

TEST(StackInstructions, PopsAndTheResultSlot)
{
    TestSession s;
    // SM_POP_N_TIMES 0 removes nothing and pushes the result slot.
    auto r = assemble(s, "SM_PUSH_CONST_INT 5\n SM_POP_N_TIMES 0\n SM_POP\n SM_RETURN 1 0");
    EXPECT_EQ(run(s, r->block()).as_int(), 5);
    EXPECT_EQ(r->max_depth(), 2);
    // Three entries popped, one pushed: the one below them is returned.
    EXPECT_EQ(run(s, "SM_PUSH_CONST_INT 9\n SM_PUSH_CONST_INT 1\n SM_PUSH_CONST_INT 2\n SM_PUSH_CONST_INT 3\n"
                     "SM_POP_N_TIMES 3\n SM_POP\n SM_RETURN 1 0").as_int(), 9);
    EXPECT_EQ(run(s, "SM_PUSH_CONST_INT 9\n SM_PUSH_CONST_INT 1\n SM_PUSH_CONST_INT 2\n"
                     "SM_FREE_FREE\n SM_POP\n SM_RETURN 1 0").as_int(), 9);
    // SM_FREE_NODE_N frees in place: the top stays where it is.
    EXPECT_EQ(run(s, "SM_PUSH_CONST_INT 4\n SM_PUSH_CONST_LONG 7L\n SM_FREE_NODE_N 1\n SM_POP\n SM_RETURN 1 0").as_int(), 4);
    // A routine that returns nothing leaves type 0 for its caller.
    RunResult nothing = run(s, "SM_RETURN 0 0\n SM_PUSH_CONST_INT 1");
    EXPECT_EQ(nothing.code, RT_EXEC_OK);
    EXPECT_EQ(nothing.node().type, OT_TYPE_VOID);
}

TEST(ConstantPushes, FlagWordsAndValues)
{
    TestSession s;
    s.get()->system_group_id = 0;
    struct Case { const char* push; unsigned short flags, type; unsigned long data; } cases[] = {
        {"SM_PUSH_CONST_INT -2", 0x0500, OT_TYPE_INT, 0xFFFE},
        {"SM_PUSH_CONST_UINT 65535", 0x0500, OT_TYPE_UINT, 0xFFFF},
        {"SM_PUSH_CONST_BOOL 1", 0x0500, OT_TYPE_BOOL, 1},
        {"SM_PUSH_CONST_LONG 2 1", 0x1D00, OT_TYPE_LONG, 65538},
        {"SM_PUSH_CONST_ULONG 4294967295L", 0x1D00, OT_TYPE_ULONG, 0xFFFFFFFF},
        {"SM_PUSH_CONST_FLOAT 0x3FC00000L", 0x0900, OT_TYPE_REAL, 0x3FC00000},  // 1.5
        {"SM_PUSH_CONST_ENUM 3 16400", 0x0502, 16400, 3},
        {"SM_PUSH_NULL 6", 0x0001, OT_TYPE_STRING, 0},
    };
    for (const Case& c : cases) {
        RunResult r = run(s, std::string(c.push) + "\nSM_RETURN 1 0");
        EXPECT_EQ(r.code, RT_EXEC_OK) << c.push;
        EXPECT_EQ(r.node().flags, c.flags) << c.push;
        EXPECT_EQ(r.node().type, c.type) << c.push;
        EXPECT_EQ(r.node().data & (c.flags == 0x0500 || c.flags == 0x0502 ? 0xFFFFu : 0xFFFFFFFFu), c.data) << c.push;
    }
    RunResult e = run(s, "SM_PUSH_CONST_ENUM 3 16400\nSM_RETURN 1 0");
    EXPECT_EQ(e.group_id, 0);  // an enumeration value belongs to the system type group
}

}  // namespace

namespace {

// String, date and time constants stay in the pool: the entry borrows them (0x0D00 and the
// borrowed mark), and freeing the entry leaves the pool's text alone.
TEST(ConstantPushes, PoolConstantsAreBorrowed)
{
    TestSession s;
    auto first = assemble(s, "SM_PUSH_CONST_STRING string(kept)\n SM_FREE\n SM_RETURN 0 0");
    const std::vector<unsigned short>& words = first->words();
    ASSERT_EQ(run(s, first->block()).code, RT_EXEC_OK);
    // The same pool index, pushed again after the free.
    RunResult again = run(s, "SM_PUSH_CONST_STRING " + std::to_string(words[1]) + " " + std::to_string(words[2]) +
                                 "\n SM_RETURN 1 0");
    EXPECT_STREQ(again.as_text(), "kept");
    EXPECT_EQ(again.node().flags & ~OT_FLAG_BORROWED, OT_FLAGS_APART);
    EXPECT_TRUE(again.node().flags & OT_FLAG_BORROWED);
    for (const char* push : {"SM_PUSH_CONST_DATE time(2024-01-02)", "SM_PUSH_CONST_TIME time(10:00:00)"})
        EXPECT_EQ(run(s, std::string(push) + "\n SM_RETURN 1 0").node().flags, OT_FLAGS_APART | OT_FLAG_BORROWED);
}

}  // namespace
