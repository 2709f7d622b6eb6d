// The opcode table: every row answers, names are unique, the rows that share the 25010 handler,
// and the stack effects computed from operands.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/pcode_asm.h"
#include "interpreter/engine/handlers.h"

namespace {

TEST(OpcodeTable, AnswersEveryRowAndNothingBeyond)
{
    std::set<std::string> names;
    long computed = 0;
    for (unsigned long op = 0; op < RT_OPCODE_COUNT; ++op) {
        const char* name = rt_pcode_name_index(op);
        ASSERT_NE(name, nullptr) << op;
        EXPECT_EQ(std::string(name).rfind("SM_", 0), 0u) << name;
        EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
        const long words = rt_semfun_args_index(op);
        EXPECT_GE(words, 0) << name;
        EXPECT_LE(words, 5) << name;
        EXPECT_NE(rt_pcode_handler_index(op), nullptr) << name;
        computed += rt_pcode_stack_effect_index(op) == RT_STACK_EFFECT_COMPUTED;
    }
    EXPECT_EQ(computed, 24);
    EXPECT_EQ(rt_pcode_name_index(RT_OPCODE_COUNT), nullptr);
    EXPECT_EQ(rt_semfun_args_index(RT_OPCODE_COUNT), -1);
    EXPECT_EQ(rt_pcode_handler_index(0xFFFF), nullptr);
}

TEST(OpcodeTable, RowsKeepTheirNumbersNamesAndOperands)
{
    struct Row { unsigned op; const char* name; long words; long effect; } rows[] = {
        {0, "SM_RETURN", 2, RT_STACK_EFFECT_COMPUTED},
        {3, "SM_JUMP", 1, 0},
        {15, "SM_DBSELECT", 4, RT_STACK_EFFECT_COMPUTED},
        {18, "SM_EVENTCALL", 5, 0},
        {21, "SM_DBPREPARE", 0, -3},
        {41, "SM_DOTFUNCCALL", 4, 0},
        {49, "SM_PUSH_CONST_LONG", 2, 1},
        {124, "SM_ASSIGN_ARRAY", 1, -2},
        {195, "SM_GT_INT", 0, -1},
        {291, "SM_FREE", 0, 0},
        {439, "SM_ARRAY_BOUND_INFO", 4, 2},
        {511, "SM_PUSH_CONST_LONGLONG", 2, 1},
        {546, "SM_INDEX_ERR_CHK_LONGLONG", 0, -1},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(rt_pcode_name_index(r.op), r.name) << r.op;
        EXPECT_EQ(rt_semfun_args_index(r.op), r.words) << r.name;
        EXPECT_EQ(rt_pcode_stack_effect_index(r.op), r.effect) << r.name;
    }
}

TEST(OpcodeTable, TwentyOneRowsShareTheNoopHandler)
{
    const std::set<std::string> expected = {
        "SM_GLOBFUNCCALL", "SM_SYSFUNCCALL", "SM_DLLFUNCCALL", "SM_ARRAYLIST", "SM_CONV_TO_LVALUE",
        "SM_NOOP", "SM_GLOBFUNCCALL_DOUBLE", "SM_GLOBFUNCCALL_DEC", "SM_SYSFUNCCALL_DOUBLE",
        "SM_SYSFUNCCALL_DEC", "SM_DLLFUNCCALL_DOUBLE", "SM_DLLFUNCCALL_DEC", "SM_GLOBFUNCCALL_ANY",
        "SM_SYSFUNCCALL_ANY", "SM_DLLFUNCCALL_ANY", "SM_CONV_TO_REFPAK",
        "SM_TRANSFORM_ARRAYLIST_TO_UNBOUNDED", "SM_TRANSFORM_ARRAYLIST_TO_BOUNDED",
        "SM_GLOBFUNCCALL_LONGLONG", "SM_SYSFUNCCALL_LONGLONG", "SM_DLLFUNCCALL_LONGLONG"};
    std::set<std::string> sharing;
    for (unsigned long op = 0; op < RT_OPCODE_COUNT; ++op)
        if (rt_pcode_handler_index(op) == rt_pcode_unsupported)
            sharing.insert(rt_pcode_name_index(op));
    EXPECT_EQ(sharing, expected);
}

// Every row runs its instruction's handler, or the shared one of the rows compiled code never
// contains, and the fast loop dispatches each row as the table says: to the same handler, stepping
// over the opcode word and the row's operand words.
TEST(OpcodeTable, EveryRowRunsItsHandlerInBothLoops)
{
    for (unsigned long op = 0; op < RT_OPCODE_COUNT; ++op) {
        const char* name = rt_pcode_name_index(op);
        const RT_PCODE_HANDLER handler = rt_pcode_handler_index(op);
        ASSERT_NE(handler, nullptr) << name;
        EXPECT_EQ(rt_pcode_dispatch(op), handler) << name;
        EXPECT_EQ(rt_dispatch_rows[op].handler, handler) << name;
        EXPECT_EQ(rt_dispatch_rows[op].advance, 2u + 2u * static_cast<unsigned long>(rt_semfun_args_index(op))) << name;
    }
}

TEST(OpcodeTable, StackEffectsComputedFromOperands)
{
    struct Case { unsigned short words[6]; long effect; } cases[] = {
        {{SM_RETURN, 0, 0}, 0},
        {{SM_RETURN, 1, 0}, -1},
        {{SM_DBOPEN, 3}, -5},
        {{SM_DBEXECUTE, 0}, -2},
        {{SM_DBDELETE, 7, 0, 2}, -3},
        {{SM_DBINSERT, 7, 0, 4}, -5},
        {{SM_DBUPDATE, 7, 0, 3}, -4},
        {{SM_DBEXECUTEDYN, 7, 0, 1}, -2},
        {{SM_DBOPENDYN, 7, 0, 3}, -5},
        {{SM_DBEXECDYNPROC, 7, 0, 0}, -2},
        {{SM_DBUPDATEBLOB, 7, 0, 2}, -4},
        {{SM_DBDELETEWITHCURS, 7, 0, 5}, -7},
        {{SM_DBFETCH, 7, 0, 2}, -4},
        {{SM_DBUPDATEWITHCURS, 7, 0, 1}, -3},
        {{SM_DBSELECT, 7, 0, 2, 3}, -6},
        {{SM_DBSELECTBLOB, 7, 0, 0, 1}, -2},
        {{SM_POP_N_TIMES, 4}, -3},
        {{SM_POP_N_TIMES, 0}, 1},
        {{SM_TRANSFORM_BOUNDED_TO_BOUNDED, 0, 3, 0, 0, 0}, -6},
        {{SM_TRANSFORM_UNBOUNDED_TO_BOUNDED, 0, 2, 0, 0}, -4},
        {{SM_TRANSFORM_ANY_TO_BOUNDED, 0, 1, 0, 0}, -2},
        {{SM_CALC_COMPLEX_ARRAY_BOUND, 0, 0, 0}, -2},
        {{SM_CALC_COMPLEX_ARRAY_BOUND, 0, 0, 1}, -3},
        {{SM_BUILD_BOUNDED_ARRAYLIST, 0, 0, 5, 0, 0}, -4},
        {{SM_BUILD_UNBOUNDED_ARRAYLIST, 0, 0, 2}, -1},
        {{SM_LOWERBOUND, 2}, -1},
        {{SM_UPPERBOUND, 1}, 0},
        {{SM_PUSH_CONST_INT, 9}, 1},  // a stored effect
        {{SM_DBPREPARE}, -3},
    };
    qwt::TestSession s;
    for (const Case& c : cases)
        EXPECT_EQ(ob_get_pcode_stack_effect(s, c.words), c.effect) << rt_pcode_name_index(c.words[0]);
}

}  // namespace
