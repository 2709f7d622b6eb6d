// The instructions the engine's fast loop runs from inline bodies give what their handlers give
// (every case runs both ways): long arithmetic and its wrap-around, null operands, the zero divisor
// left to the handler, comparisons, the jumps on booleans that are null or hold 2, and pushes,
// assignments and increments of a local.
#include <gtest/gtest.h>

#include "tests/interpreter/instruction_cases.h"

using namespace qwt;

namespace {

TEST(FastLoop, InlineBodiesAgreeWithTheHandlers)
{
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_LONG 2147483647L; SM_PUSH_CONST_LONG 1L; SM_ADD_LONG", "l-2147483648", 0},
        {"SM_PUSH_CONST_LONG -5L; SM_PUSH_CONST_LONG 7L; SM_SUB_LONG", "l-12", 0},
        {"SM_PUSH_CONST_LONG 65536L; SM_PUSH_CONST_LONG 65536L; SM_MULT_LONG", "l0", 0},
        {"SM_PUSH_NULL 2; SM_PUSH_CONST_LONG 1L; SM_ADD_LONG", "null l", 0},
        {"SM_PUSH_CONST_LONG -7L; SM_PUSH_CONST_LONG 3L; SM_MOD_LONG", "l-1", 0},
        {"SM_PUSH_CONST_LONG -2147483648L; SM_PUSH_CONST_LONG -1L; SM_MOD_LONG", "l0", 0},
        {"SM_PUSH_CONST_LONG 7L; SM_PUSH_CONST_LONG 0L; SM_MOD_LONG", "l7", 20501},
        {"SM_PUSH_CONST_LONG 7L; SM_PUSH_NULL 2; SM_MOD_LONG", "null l", 0},
        {"SM_PUSH_CONST_LONG 3L; SM_PUSH_CONST_LONG 3L; SM_LE_LONG", "b1", 0},
        {"SM_PUSH_CONST_LONG -1L; SM_PUSH_CONST_LONG 0L; SM_GT_LONG", "b0", 0},
        {"SM_PUSH_CONST_LONG 1L; SM_PUSH_NULL 2; SM_EQ_LONG", "null b", 0},
        {"SM_PUSH_CONST_LONG 1L; SM_PUSH_CONST_LONG 2L; SM_NE_LONG", "b1", 0},
        {"SM_PUSH_CONST_LONG 1L; SM_PUSH_CONST_LONG 2L; SM_LT_LONG", "b1", 0},
        {"SM_PUSH_CONST_LONG 1L; SM_PUSH_CONST_LONG 2L; SM_GE_LONG", "b0", 0},
        // A boolean of 2 makes neither jump jump; a null one makes JUMPFALSE jump.
        {"SM_PUSH_CONST_BOOL 2; SM_JUMPTRUE t; SM_PUSH_CONST_LONG 1L; SM_JUMP e; t:; SM_PUSH_CONST_LONG 2L; e:", "l1", 0},
        {"SM_PUSH_CONST_BOOL 2; SM_JUMPFALSE t; SM_PUSH_CONST_LONG 1L; SM_JUMP e; t:; SM_PUSH_CONST_LONG 2L; e:", "l1", 0},
        {"SM_PUSH_NULL 7; SM_JUMPFALSE t; SM_PUSH_CONST_LONG 1L; SM_JUMP e; t:; SM_PUSH_CONST_LONG 2L; e:", "l2", 0},
        {"SM_PUSH_NULL 7; SM_JUMPTRUE t; SM_PUSH_CONST_LONG 1L; SM_JUMP e; t:; SM_PUSH_CONST_LONG 2L; e:", "l1", 0},
    };
    run_cases(cases);
}

TEST(FastLoop, LocalsAssignedAndIncremented)
{
    TestSession s;
    Locals locals(s, {kNullLongLocal});
    const std::string listing = R"(
        SM_PUSH_LOCAL_VAR_LV 0
        SM_PUSH_NULL 2
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR_LV 0
        SM_INCR_LONG 0 0
        SM_PUSH_LOCAL_VAR 0
        SM_RETURN 1 0)";
    // A null assigned stays null through the increment, whose bits still count up.
    for (bool handlers : {false, true}) {
        locals[0].data = 41;
        RunResult r = handlers ? run_by_handlers(s, listing) : run(s, listing);
        EXPECT_EQ(value_text(r), "null l");
        EXPECT_EQ(locals[0].data, 1u);
    }
}

}  // namespace
