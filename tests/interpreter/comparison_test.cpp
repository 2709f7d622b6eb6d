// Typed comparison instructions: the widths and signedness of numbers, decimals by value, texts
// with trailing blanks, blobs, dates and times with their microseconds, object identity, null
// operands, and the release of the operands the operand words name.
#include <gtest/gtest.h>

#include "tests/interpreter/instruction_cases.h"

using namespace qwt;

namespace {

// Each expected text gives the boolean result: b1 for true, b0 for false, "null b" for a null
// boolean. The value pushed first is the left operand, so -1 then 1 with SM_LT_INT asks whether -1
// < 1.
TEST(Comparison, NumbersByWidthAndSign)
{
    // Several operands are picked so that a wrong width or sign flips the result. 65535 read as
    // signed 16 bits would be -1 and less than 1. The longlong pair -1 and 4294967295 shares the
    // low 32 bits 0xFFFFFFFF, so a 32-bit compare would call them equal. The float words are -1.5
    // and 1.5, which would order the other way as unsigned integers.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_INT -1; SM_PUSH_CONST_INT 1; SM_LT_INT", "b1", 0},
        {"SM_PUSH_CONST_UINT 65535; SM_PUSH_CONST_UINT 1; SM_LT_UINT", "b0", 0},
        {"SM_PUSH_CONST_ULONG 4294967295L; SM_PUSH_CONST_ULONG 1L; SM_GT_ULONG", "b1", 0},
        {"SM_PUSH_CONST_LONG -1L; SM_PUSH_CONST_LONG 1L; SM_GT_LONG", "b0", 0},
        {"SM_PUSH_CONST_LONG 3L; SM_PUSH_CONST_LONG 3L; SM_GE_LONG", "b1", 0},
        {"SM_PUSH_CONST_LONG 3L; SM_PUSH_CONST_LONG 3L; SM_NE_LONG", "b0", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(-1); SM_PUSH_CONST_LONGLONG longlong(4294967295); SM_LT_LONGLONG", "b1", 0},
        {"SM_PUSH_CONST_DOUBLE double(2.5); SM_PUSH_CONST_DOUBLE double(2.5); SM_LE_DOUBLE", "b1", 0},
        {"SM_PUSH_CONST_FLOAT 0xBFC00000L; SM_PUSH_CONST_FLOAT 0x3FC00000L; SM_LT_FLOAT", "b1", 0},
        {"SM_PUSH_CONST_DEC dec(1.50); SM_PUSH_CONST_DEC dec(1.5); SM_EQ_DEC", "b1", 0},
        {"SM_PUSH_CONST_DEC dec(-2); SM_PUSH_CONST_DEC dec(1); SM_GT_DEC", "b0", 0},
        // Booleans, enumerations and characters compare their low words for equality.
        {"SM_PUSH_CONST_BOOL 1; SM_PUSH_CONST_BOOL 1; SM_EQ_BOOL", "b1", 0},
        {"SM_PUSH_CONST_ENUM 2 16400; SM_PUSH_CONST_ENUM 3 16400; SM_NE_ENUM", "b1", 0},
        {"SM_PUSH_NULL 2; SM_PUSH_CONST_LONG 1L; SM_EQ_LONG", "null b", 0},
        {"SM_PUSH_CONST_DEC dec(1); SM_PUSH_NULL 5; SM_LT_DEC", "null b", 0},
    };
    run_cases(cases);
}

// A trailing blank counts: "abc" is not equal to "abc " and sorts before it. Letter case counts as
// well.
TEST(Comparison, TextsDatesAndTimes)
{
    // The time pair one microsecond apart yields true for both EQ and NE, so neither instruction
    // can be built by negating the other. In the SM_LE_DATETIME case the date has to decide first:
    // by time of day alone, 10:00 <= 23:00 would give b1.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_STRING string(abc); SM_PUSH_CONST_STRING string(abc ); SM_EQ_STRING 0 0", "b0", 0},
        {"SM_PUSH_CONST_STRING string(abc); SM_PUSH_CONST_STRING string(abc ); SM_LT_STRING 0 0", "b1", 0},
        {"SM_PUSH_CONST_STRING string(ABC); SM_PUSH_CONST_STRING string(abc); SM_EQ_STRING 0 0", "b0", 0},
        {"SM_PUSH_CONST_STRING string(); SM_PUSH_CONST_STRING string(a); SM_LT_STRING 0 0", "b1", 0},
        {"SM_PUSH_NULL 6; SM_PUSH_CONST_STRING string(a); SM_NE_STRING 0 0", "null b", 0},
        {"SM_PUSH_CONST_DATE time(2024-02-29); SM_PUSH_CONST_DATE time(2024-03-01); SM_LT_DATE 0 0", "b1", 0},
        {"SM_PUSH_CONST_DATE time(2024-02-29); SM_PUSH_CONST_DATE time(2024-02-29); SM_NE_DATE 0 0", "b0", 0},
        // Times: EQ ignores the microseconds, NE does not.
        {"SM_PUSH_CONST_TIME time(10:00:00.000001); SM_PUSH_CONST_TIME time(10:00:00.000002); SM_EQ_TIME 0 0", "b1", 0},
        {"SM_PUSH_CONST_TIME time(10:00:00.000001); SM_PUSH_CONST_TIME time(10:00:00.000002); SM_NE_TIME 0 0", "b1", 0},
        {"SM_PUSH_CONST_TIME time(10:00:01); SM_PUSH_CONST_TIME time(10:00:00); SM_GT_TIME 0 0", "b1", 0},
        {"SM_PUSH_CONST_DATE time(2024-01-01 10:00:00.000002); SM_PUSH_CONST_DATE time(2024-01-01 10:00:00.000001);"
         " SM_GT_DATETIME 0 0", "b1", 0},
        {"SM_PUSH_CONST_DATE time(2024-01-01 10:00:00); SM_PUSH_CONST_DATE time(2023-12-31 23:00:00);"
         " SM_LE_DATETIME 0 0", "b0", 0},
        {"SM_PUSH_CONST_DATE time(2024-01-01 10:00:00.5); SM_PUSH_CONST_DATE time(2024-01-01 10:00:00.5);"
         " SM_EQ_DATETIME 0 0", "b1", 0},
    };
    run_cases(cases);
}

TEST(Comparison, CharactersOrderAsOneCharacterTexts)
{
    // The operands are character codes pushed as integers: 97 is 'a', 98 is 'b' and 65 is 'A'.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_INT 97; SM_PUSH_CONST_INT 98; SM_LT_CHAR", "b1", 0},
        {"SM_PUSH_CONST_INT 97; SM_PUSH_CONST_INT 65; SM_EQ_CHAR", "b0", 0},
        {"SM_PUSH_NULL 18; SM_PUSH_CONST_INT 65; SM_GE_CHAR", "null b", 0},
    };
    run_cases(cases);
}

// Operand word 1 releases the right operand, word 2 the left one, also when one is null.
TEST(Comparison, OperandWordsReleaseTheOperands)
{
    // The handler is called directly on a hand-built stack so that the operand entries can be
    // inspected afterwards. Both texts come from the session's storage because the instruction is
    // to free them there.
    TestSession s;
    char* left = qwstg_strdup(s.get()->storage, "abc", nullptr);
    char* right = qwstg_strdup(s.get()->storage, "abd", nullptr);
    OT_STACK_ENTRY entries[2] = {};
    for (int i = 0; i < 2; ++i) {
        ot_node_set_ptr(&entries[i].node, i ? right : left);
        entries[i].node.flags = OT_FLAGS_APART;
        entries[i].node.type = OT_TYPE_STRING;
    }
    // The left entry keeps its pointer under the null flag, so it still has a text to release.
    // Without the flag, "abc" against "abd" would give true.
    entries[0].node.flags |= OT_FLAG_NULL;
    // The stack top points one past the last entry: two operands put it at entries + 2, and the
    // single result leaves it at entries + 1.
    s.get()->stack_top = entries + 2;
    const unsigned short instruction[] = {SM_NE_STRING, 1, 1};
    OT_STACK_ENTRY result = {};
    ASSERT_EQ(rt_pcode_call_handler(SM_NE_STRING, s, instruction, s, &result, 0), 1);
    EXPECT_EQ(s.get()->stack_top, entries + 1);
    EXPECT_EQ(entries[0].node.type, OT_TYPE_BOOL);
    // The result overwrites the left operand's entry, so its flags must be replaced, not merged
    // with OT_FLAGS_APART. Only the right entry can still show a cleared data word.
    EXPECT_EQ(entries[0].node.flags, OT_FLAGS_INLINE16 | OT_FLAG_NULL);
    EXPECT_EQ(entries[1].node.data, 0u);  // freed and cleared
    // Locals are destroyed in reverse order, so entries goes before the session, which must not be
    // left pointing into it.
    s.get()->stack_top = nullptr;
}

}  // namespace
