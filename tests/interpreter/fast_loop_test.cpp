// The instructions the engine's fast loop runs from inline bodies give what their handlers give
// (every case runs both ways): long arithmetic and its wrap-around, null operands, the zero divisor
// left to the handler, comparisons, the jumps on booleans that are null or hold 2, the int, uint
// and boolean forms, a variable's reference, and pushes, assignments and increments of a local.
// Loops that turn often enough run in the decoded form with its joined runs: they give what the handlers give too, also
// where a jump lands inside what would be a run, a divisor becomes zero, a local is null or the
// halt flag is set from outside; so do the array subscripts and item fetches, and the appends to a
// string that grows in its own block while a copy taken earlier stays as it was. The decoded form
// a block keeps for later runs is used only for the code it was made from. The length of a text, which the string runs and SM_LEN_STRING read
// in aligned blocks, is right from every start in a block and for a text that ends a page.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "interpreter/instructions/hot_bodies.h"
#include "tests/interpreter/instruction_cases.h"
#include "tests/support/guarded_page.h"
#include "tests/interpreter/test_hooks.h"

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
        // The 16-bit forms wrap at their own width, compare signed or unsigned, and pass nulls on.
        {"SM_PUSH_CONST_INT 32767; SM_PUSH_CONST_INT 1; SM_ADD_INT", "i-32768", 0},
        {"SM_PUSH_CONST_INT 300; SM_PUSH_CONST_INT 300; SM_MULT_INT", "i24464", 0},
        {"SM_PUSH_CONST_INT 3; SM_PUSH_CONST_INT 5; SM_SUB_INT", "i-2", 0},
        {"SM_PUSH_CONST_UINT 0; SM_PUSH_CONST_UINT 1; SM_SUB_UINT", "u65535", 0},
        {"SM_PUSH_CONST_UINT 65535; SM_PUSH_CONST_UINT 2; SM_ADD_UINT", "u1", 0},
        {"SM_PUSH_CONST_UINT 256; SM_PUSH_CONST_UINT 257; SM_MULT_UINT", "u256", 0},
        {"SM_PUSH_NULL 1; SM_PUSH_CONST_INT 1; SM_ADD_INT", "null i", 0},
        {"SM_PUSH_CONST_INT 65535; SM_PUSH_CONST_INT 1; SM_GT_INT", "b0", 0},
        {"SM_PUSH_CONST_UINT 65535; SM_PUSH_CONST_UINT 1; SM_GT_UINT", "b1", 0},
        {"SM_PUSH_CONST_INT 3; SM_PUSH_CONST_INT 3; SM_LE_INT", "b1", 0},
        {"SM_PUSH_CONST_INT 65535; SM_PUSH_CONST_INT 0; SM_LT_INT", "b1", 0},
        {"SM_PUSH_CONST_UINT 2; SM_PUSH_CONST_UINT 3; SM_GE_UINT", "b0", 0},
        {"SM_PUSH_CONST_UINT 2; SM_PUSH_CONST_UINT 2; SM_EQ_UINT", "b1", 0},
        {"SM_PUSH_CONST_INT 2; SM_PUSH_NULL 1; SM_NE_INT", "null b", 0},
        {"SM_PUSH_CONST_BOOL 1; SM_PUSH_CONST_BOOL 0; SM_NE_BOOL", "b1", 0},
        {"SM_PUSH_CONST_BOOL 1; SM_PUSH_CONST_BOOL 1; SM_EQ_BOOL", "b1", 0},
        {"SM_PUSH_CONST_INT 65535; SM_CNV_INT_TO_LONG 1", "l-1", 0},
        {"SM_PUSH_CONST_INT 5; SM_PUSH_CONST_LONG 7L; SM_CNV_INT_TO_LONG 2; SM_ADD_LONG", "l12", 0},
        {"SM_PUSH_NULL 1; SM_CNV_INT_TO_LONG 1", "null l", 0},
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

// A variable's reference pushed from the instruction's address: the address with no flags, the
// current group's id, and the entry's type word as the value last held there left it (here the
// boolean the jump took away), on both roads; the variable it designates then incremented.
TEST(FastLoop, AReferenceConstantIsPushedAsItsHandlerPushesIt)
{
    TestSession s;
    OT_DATA_NODE counter = {41, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    const std::string ref = "SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(&counter)) + "L\n";
    const std::string listing = ref + "SM_INCR_LONG 0 0\n SM_PUSH_CONST_BOOL 0\n SM_JUMPTRUE t\n t:\n" + ref +
                                "SM_RETURN 1 0";
    for (bool handlers : {false, true}) {
        RunResult r = handlers ? run_by_handlers(s, listing) : run(s, listing);
        const char* how = handlers ? " (handlers)" : "";
        ASSERT_EQ(r.code, RT_EXEC_OK) << how;
        EXPECT_EQ(r.node().data, reinterpret_cast<unsigned long>(&counter)) << how;
        EXPECT_EQ(r.node().flags, 0u) << how;
        EXPECT_EQ(r.node().type, OT_TYPE_BOOL) << how;
        EXPECT_EQ(r.group_id, kTestGroupId) << how;
    }
    EXPECT_EQ(counter.data, 43u);
}

// Listings over locals 0, 1 and 2 (long), whose loops turn far more often than the decoded form
// needs to be made, each with its value worked out by hand.
struct HotLoop {
    const char* what;
    std::string listing;
    const char* expected;
    long error;
};

// Runs each loop over locals of its own, in the fast loop and by the handlers, and compares the
// value and the error with the loop's own.
template <size_t N>
void run_hot_loops(const HotLoop (&loops)[N], std::initializer_list<OT_DATA_NODE> initial)
{
    for (const HotLoop& loop : loops) {
        for (bool handlers : {false, true}) {
            TestSession s;
            RaisedErrors errors;
            Locals locals(s, initial);
            RunResult r = handlers ? run_by_handlers(s, loop.listing) : run(s, loop.listing);
            const char* how = handlers ? " (handlers)" : "";
            EXPECT_EQ(r.code, RT_EXEC_OK) << loop.what << how;
            EXPECT_EQ(value_text(r), loop.expected) << loop.what << how;
            EXPECT_EQ(errors.take_number(), loop.error ? rt_normalize_error_id(s, loop.error) : 0) << loop.what << how;
        }
    }
}

TEST(FastLoop, HotLoopsGiveWhatTheHandlersGive)
{
    const HotLoop loops[] = {
        // sum of i mod 7 for i = 1 to 1000: 142 whole weeks of 21, then 1 to 6.
        {"the integer loop", integer_loop_listing(1000), "l3003", 0},
        // s = 1 - 3 * (100 + 99 + ... + 1), counting i down while i > 0.
        {"multiply, subtract, count down", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_LONG 1L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 100L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 3L
            SM_MULT_LONG
            SM_SUB_LONG
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 1L
            SM_SUB_LONG
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 0L
            SM_GT_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_RETURN 1 0)", "l-15149", 0},
        // The odd i of 1 to 300 summed: 150 squared. The loop test jumps on false, forward.
        {"odd numbers, jumps forward and back", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 300L
            SM_GE_LONG
            SM_JUMPFALSE body
            SM_JUMP out
        body:
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 2L
            SM_MOD_LONG
            SM_JUMPTRUE odd
            SM_JUMP loop
        odd:
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_LOCAL_VAR 1
            SM_ADD_LONG
            SM_ASSIGN_LONG 0
            SM_JUMP loop
        out:
            SM_PUSH_LOCAL_VAR 0
            SM_RETURN 1 0)", "l22500", 0},
        // A jump lands on the constant of "s + 10": odd i add 10, even i add 10 - 3; i = 0 to 99.
        {"a jump into the middle of a run", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 2L
            SM_MOD_LONG
            SM_JUMPFALSE even
            SM_PUSH_LOCAL_VAR 0
        ten:
            SM_PUSH_CONST_LONG 10L
            SM_ADD_LONG
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 100L
            SM_LT_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_RETURN 1 0
        even:
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 3L
            SM_SUB_LONG
            SM_JUMP ten)", "l850", 0},
        // s = s + 1000 mod (i - 150) for i = 1 to 200: at i = 150 the divisor is zero, the error
        // is raised and 1000 stands as the remainder.
        {"a divisor that becomes zero", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 1L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 1000L
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 150L
            SM_SUB_LONG
            SM_MOD_LONG
            SM_ADD_LONG
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 200L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_RETURN 1 0)", "l7107", 20501},
        // s = (31 s + i) mod p for i = 1 to 500, p = 1000003 in local 2.
        {"a remainder assigned at once", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 1L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_CONST_LONG 1000003L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 31L
            SM_MULT_LONG
            SM_PUSH_LOCAL_VAR 1
            SM_ADD_LONG
            SM_PUSH_LOCAL_VAR 2
            SM_MOD_LONG
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 500L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_RETURN 1 0)", "l266653", 0},
        // Local 0 stays null: "s < 5" never jumps on true, "s >= 5" always jumps on false, so t
        // (local 2) counts each of the 100 turns once.
        {"a null local compared", R"(
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 5L
            SM_LT_LONG
            SM_JUMPTRUE skip
            SM_PUSH_LOCAL_VAR_LV 2
            SM_INCR_LONG 0 0
        skip:
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 5L
            SM_GE_LONG
            SM_JUMPFALSE next
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_LONG 1000L
            SM_ADD_LONG
            SM_ASSIGN_LONG 0
        next:
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 100L
            SM_LT_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 2
            SM_RETURN 1 0)", "l100", 0},
        // s = s + i for i = 1 to 1000, one local added to another: 1000 * 1001 / 2.
        {"a local added to a local", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 1L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_LOCAL_VAR 1
            SM_ADD_LONG
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 1000L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_RETURN 1 0)", "l500500", 0},
        // Compares of two locals and of a value on the top with a constant, each with its jump, for
        // i = 1 to 100 with local 2 null: "i > null" never jumps on true (100 times 1 added),
        // "null <> i" and "null + 1 = 1" always jump on false (no 1000, no 5), "i mod 3 = 0" adds
        // 10000 33 times, "i >= i" always jumps on true (no 100000): 330100.
        {"locals and a top compared, null among them", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 1L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_LOCAL_VAR 2
            SM_GT_LONG
            SM_JUMPTRUE a
            SM_PUSH_LOCAL_VAR_LV 0
            SM_INCR_LONG 0 0
        a:
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_LOCAL_VAR 1
            SM_NE_LONG
            SM_JUMPFALSE b
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 1000L
            SM_ADD_LONG
            SM_ASSIGN_LONG 0
        b:
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_LONG 1L
            SM_ADD_LONG
            SM_PUSH_CONST_LONG 1L
            SM_EQ_LONG
            SM_JUMPFALSE c
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 5L
            SM_ADD_LONG
            SM_ASSIGN_LONG 0
        c:
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 3L
            SM_MOD_LONG
            SM_PUSH_CONST_LONG 0L
            SM_EQ_LONG
            SM_JUMPFALSE d
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 10000L
            SM_ADD_LONG
            SM_ASSIGN_LONG 0
        d:
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_LOCAL_VAR 1
            SM_GE_LONG
            SM_JUMPTRUE e
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 100000L
            SM_ADD_LONG
            SM_ASSIGN_LONG 0
        e:
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 100L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_RETURN 1 0)", "l330100", 0},
        // Calls through the dispatch rows inside the loop: 1000 "x" appended, emptied at 100.
        {"the string loop", string_loop_listing(1000), "l0", 0},
    };
    run_hot_loops(loops, {kNullLongLocal, kNullLongLocal, kNullLongLocal});
}

// A local assigned null and a value by turns in a hot loop takes the null bit with each: t is null
// for odd i and i for even i (1 to 200), and "t >= 0" jumps on false on a null, so the even turns
// alone are counted (200 with the bit never set, none with it never cleared).
TEST(FastLoop, AssignmentsByTurnsGiveTheNullBitAndTakeItAway)
{
    const HotLoop loops[] = {
        {"null and a value by turns", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 1L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 2L
            SM_MOD_LONG
            SM_JUMPFALSE even
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_NULL 2
            SM_ASSIGN_LONG 0
            SM_JUMP test
        even:
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_LOCAL_VAR 1
            SM_ASSIGN_LONG 0
        test:
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_LONG 0L
            SM_GE_LONG
            SM_JUMPFALSE next
            SM_PUSH_LOCAL_VAR_LV 0
            SM_INCR_LONG 0 0
        next:
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 200L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_RETURN 1 0)", "l100", 0},
    };
    run_hot_loops(loops, {kNullLongLocal, kNullLongLocal, kNullLongLocal});
}

// Hot loops over the long locals 0 and 1, the int local 2 and the uint local 3, in the decoded
// form as the handlers run them, each value worked out by hand.
TEST(FastLoop, HotLoopsOfIntsGiveWhatTheHandlersGive)
{
    const HotLoop loops[] = {
        // k = k + 1, back to 0 past 6, added to s for i = 1 to 1000: k is i mod 7, s is 3003.
        {"an int counter added to a long", int_loop_listing(1000), "l3003", 0},
        // An int incremented 40000 times from 0 wraps past 32767: 40000 - 65536.
        {"an int incremented past its range", R"(
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_CONST_INT 0
            SM_ASSIGN_INT 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 1L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR_LV 2
            SM_INCR_INT 0 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 40000L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 2
            SM_RETURN 1 0)", "i-25536", 0},
        // u = u - 3 from 0 wraps to 65533, 65530, ...: above 65000 unsigned in each of the 100
        // turns (a signed compare would find none), so c counts 100; u ends at 65236.
        {"a uint below zero compared unsigned", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 3
            SM_PUSH_CONST_UINT 0
            SM_ASSIGN_UINT 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 1L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR_LV 3
            SM_PUSH_LOCAL_VAR 3
            SM_PUSH_CONST_UINT 3
            SM_SUB_UINT
            SM_ASSIGN_UINT 0
            SM_PUSH_LOCAL_VAR 3
            SM_PUSH_CONST_UINT 65000
            SM_GT_UINT
            SM_JUMPFALSE next
            SM_PUSH_LOCAL_VAR_LV 0
            SM_INCR_LONG 0 0
        next:
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 100L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 100000L
            SM_MULT_LONG
            SM_PUSH_LOCAL_VAR 3
            SM_CNV_UINT_TO_LONG 1
            SM_ADD_LONG
            SM_RETURN 1 0)", "l10065236", 0},
        // k = k + 1 for k = 1 to 201, with relations of k against constants jumping on true and on
        // false: 4 turns below 5, 200 not at 10 (100 each), 187 from 15 on (10000 each).
        {"int relations jumping either way", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_CONST_INT 0
            SM_ASSIGN_INT 0
        loop:
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_INT 1
            SM_ADD_INT
            SM_ASSIGN_INT 0
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_INT 5
            SM_LT_INT
            SM_JUMPFALSE ten
            SM_PUSH_LOCAL_VAR_LV 0
            SM_INCR_LONG 0 0
        ten:
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_INT 10
            SM_EQ_INT
            SM_JUMPTRUE fifteen
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 100L
            SM_ADD_LONG
            SM_ASSIGN_LONG 0
        fifteen:
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_INT 15
            SM_GE_INT
            SM_JUMPFALSE next
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 10000L
            SM_ADD_LONG
            SM_ASSIGN_LONG 0
        next:
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_INT 200
            SM_LE_INT
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_RETURN 1 0)", "l1890004", 0},
        // k = k * 3 a hundred times from 1 wraps to 3^100 mod 65536 = 5073; k = k + k is 10146, and
        // k * 7 = 71022 wraps to 5486, made a long.
        {"an int product wrapping, doubled and made a long", R"(
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_CONST_INT 1
            SM_ASSIGN_INT 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 1L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_INT 3
            SM_MULT_INT
            SM_ASSIGN_INT 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 100L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_LOCAL_VAR 2
            SM_ADD_INT
            SM_ASSIGN_INT 0
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_INT 7
            SM_MULT_INT
            SM_CNV_INT_TO_LONG 1
            SM_RETURN 1 0)", "l5486", 0},
        // A null int stays null through k = k + 1, and its compare with 0 is null, which
        // SM_JUMPTRUE does not take: s counts all 100 turns (a k counting up would count none).
        {"a null int through its own sum and a compare", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 1L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_INT 1
            SM_ADD_INT
            SM_ASSIGN_INT 0
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_INT 0
            SM_NE_INT
            SM_JUMPTRUE next
            SM_PUSH_LOCAL_VAR_LV 0
            SM_INCR_LONG 0 0
        next:
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 100L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_RETURN 1 0)", "l100", 0},
    };
    constexpr OT_DATA_NODE kNullInt = {0, OT_FLAGS_INLINE16 | OT_FLAG_NULL, OT_TYPE_INT};
    constexpr OT_DATA_NODE kNullUint = {0, OT_FLAGS_INLINE16 | OT_FLAG_NULL, OT_TYPE_UINT};
    run_hot_loops(loops, {kNullLongLocal, kNullLongLocal, kNullInt, kNullUint});
}

// Hot loops over a string local 0 and a long local 1 (from 1): "s = s + constant" and len(s) run
// as joined runs where they can, and give what the handlers give where they cannot.
TEST(FastLoop, StringRunsGiveWhatTheHandlersGive)
{
    std::string ab;
    for (int i = 0; i < 120; ++i)
        ab += "ab";
    static const char kBorrowed[] = "base:";
    const struct {
        const char* what;
        const char* listing;
        std::string expected;
        OT_DATA_NODE first = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING};
    } loops[] = {
        // "ab" appended for i = 1 to 170; at i = 50 the length is 100 and s becomes "x", after
        // which the length stays odd: "x" and 120 times "ab".
        {"appended, emptied, appended", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_STRING string()
            SM_COPY_CONST_STRING 1
            SM_ASSIGN_STRING 0
        loop:
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_STRING string(ab)
            SM_CAT_STRING
            SM_POP_POP
            SM_ASSIGN_STRING 0
            SM_PUSH_LOCAL_VAR 0
            SM_LEN_STRING 0
            SM_PUSH_CONST_LONG 100L
            SM_EQ_LONG
            SM_JUMPFALSE next
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_STRING string(x)
            SM_COPY_CONST_STRING 1
            SM_ASSIGN_STRING 0
        next:
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 170L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_COPY_LVALUE_STRING 1
            SM_RETURN 1 0)", "s'x" + ab + "'"},
        // A null string stays null however often it is appended to; its length is null too.
        {"a null string appended to", R"(
        loop:
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_STRING string(ab)
            SM_CAT_STRING
            SM_POP_POP
            SM_ASSIGN_STRING 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 200L
            SM_LT_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_LEN_STRING 0
            SM_RETURN 1 0)", "null l"},
        // The even turns jump onto the join with "b" pushed instead of "a": i = 1 to 100 gives
        // 50 times "ab".
        {"a jump onto the join", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_STRING string()
            SM_COPY_CONST_STRING 1
            SM_ASSIGN_STRING 0
        loop:
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 2L
            SM_MOD_LONG
            SM_JUMPFALSE even
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_STRING string(a)
        join:
            SM_CAT_STRING
            SM_POP_POP
            SM_ASSIGN_STRING 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 100L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_COPY_LVALUE_STRING 1
            SM_RETURN 1 0
        even:
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_STRING string(b)
            SM_JUMP join)", "s'" + ab.substr(0, 100) + "'"},
        // Text the variable does not own (read-only here) is joined into a new text, never
        // grown or freed: "base:" and 100 times "ab" (i = 1 to 100).
        {"a borrowed text appended to", R"(
        loop:
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_STRING string(ab)
            SM_CAT_STRING
            SM_POP_POP
            SM_ASSIGN_STRING 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 100L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_COPY_LVALUE_STRING 1
            SM_RETURN 1 0)", "s'base:" + ab.substr(0, 200) + "'",
         {reinterpret_cast<unsigned long>(kBorrowed), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_STRING}},
        // t = s at i = 50, after which s grows in its block 50 times more: t keeps its 50 "ab".
        {"a copy taken before more appends", R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_STRING string()
            SM_COPY_CONST_STRING 1
            SM_ASSIGN_STRING 0
        loop:
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_STRING string(ab)
            SM_CAT_STRING
            SM_POP_POP
            SM_ASSIGN_STRING 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 50L
            SM_NE_LONG
            SM_JUMPTRUE next
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_LOCAL_VAR 0
            SM_ASSIGN_STRING 0
        next:
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG 100L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 2
            SM_COPY_LVALUE_STRING 1
            SM_RETURN 1 0)", "s'" + ab.substr(0, 100) + "'"},
    };
    for (const auto& loop : loops) {
        for (bool handlers : {false, true}) {
            TestSession s;
            RaisedErrors errors;
            Locals locals(s, {loop.first, {1, OT_FLAGS_INLINE32, OT_TYPE_LONG},
                              {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING}});
            RunResult r = handlers ? run_by_handlers(s, loop.listing) : run(s, loop.listing);
            const char* how = handlers ? " (handlers)" : "";
            EXPECT_EQ(r.code, RT_EXEC_OK) << loop.what << how;
            EXPECT_EQ(value_text(r), loop.expected) << loop.what << how;
            EXPECT_EQ(errors.take_number(), 0) << loop.what << how;
        }
    }
    EXPECT_STREQ(kBorrowed, "base:");
}

// Hot loops over an array in local 0 and a long local 1 (from 1): the subscript made an index and
// the item fetched as an lvalue or a value run in the decoded form where the array holds the item,
// and by the handlers where it must grow or the subscript is out of bounds or null.
TEST(FastLoop, ArrayRunsGiveWhatTheHandlersGive)
{
    constexpr unsigned long kLongs = static_cast<unsigned long>(OT_TYPE_LONG) << 16 | OB_NO_GROUP;
    // a[i mod 10 + 1] = a[i mod 10 + 1] + i for i = 1 to 300 with the subscripts made indexes by
    // `bound`, `grown` after it in the loop, `end` after the loop.
    const auto loop = [](const std::string& bound, const std::string& grown, const std::string& end) {
        const std::string item = "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 1\n SM_PUSH_CONST_LONG 10L\n SM_MOD_LONG\n"
                                 " SM_PUSH_CONST_LONG 1L\n SM_ADD_LONG\n" + bound + "\n";
        return "SM_PUSH_LOCAL_VAR_LV 1\n SM_PUSH_CONST_LONG 1L\n SM_ASSIGN_LONG 0\nloop:\n" + item +
               " SM_INDEX_LV\n" + item + " SM_INDEX\n SM_PUSH_LOCAL_VAR 1\n SM_ADD_LONG\n SM_ASSIGN_LONG 0\n" + grown +
               " SM_PUSH_LOCAL_VAR_LV 1\n SM_INCR_LONG 0 0\n SM_PUSH_LOCAL_VAR 1\n SM_PUSH_CONST_LONG 300L\n"
               " SM_LE_LONG\n SM_JUMPTRUE loop\n" + end + " SM_RETURN 1 0";
    };
    // a[10 + i] = i: one item past the end each turn.
    const std::string grow = "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 1\n SM_PUSH_CONST_LONG 10L\n SM_ADD_LONG\n"
                             " SM_CALC_UNBOUNDED_ARRAY_BOUND\n SM_INDEX_LV\n SM_PUSH_LOCAL_VAR 1\n SM_ASSIGN_LONG 0\n";
    const auto read = [](long at, const std::string& bound) {
        return "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG " + std::to_string(at) + "L\n" + bound + "\n SM_INDEX\n";
    };
    const std::string unbounded = "SM_CALC_UNBOUNDED_ARRAY_BOUND", bounded = "SM_CALC_SIMPLE_ARRAY_BOUND 10 0";
    const struct {
        const char* what;
        bool bounded;
        std::string listing;
        const char* expected;
        long error;
    } loops[] = {
        // a[1] is 10 + 10 * (1 + ... + 30) = 4660; a[310] is 300: 4660 + 10000 * 300.
        {"an unbounded array grown at its end", false,
         loop(unbounded, grow, read(1, unbounded) + read(310, unbounded) + " SM_PUSH_CONST_LONG 10000L\n SM_MULT_LONG\n SM_ADD_LONG\n"),
         "l3004660", 0},
        // a[7] is 70 + 30 * 6 + 10 * (0 + ... + 29) = 4600.
        {"an item of an unbounded array read back", false, loop(unbounded, "", read(7, unbounded)), "l4600", 0},
        // a[10] is 100 + 30 * 9 + 10 * (0 + ... + 29) = 4720; a[11] of an array of ten raises the
        // bound error once the loop is over and gives null.
        {"a bounded array's last item", true, loop(bounded, "", read(10, bounded)), "l4720", 0},
        {"a subscript past the bound", true, loop(bounded, "", read(10, bounded) + read(11, bounded) + " SM_ADD_LONG\n"),
         "null l", 20503},
        // A null subscript gives no item and the null subscript error.
        {"a null subscript", false,
         loop(unbounded, "", "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_NULL 2\n SM_CALC_UNBOUNDED_ARRAY_BOUND\n SM_INDEX\n"), "null l",
         20508},
    };
    for (const auto& l : loops) {
        for (bool handlers : {false, true}) {
            TestSession s;
            RaisedErrors errors;
            // Ten longs 10, 20, ..., 100.
            const OB_ARRAY_BOUND bound = {1, 10};
            OB_NARRAY* a = l.bounded ? ot_array_create_bounded(s, 10, kLongs, OT_FLAGS_INLINE32, 1, &bound)
                                     : ot_array_create_unbounded(s, kLongs, OT_FLAGS_INLINE32);
            for (unsigned long i = 0; i < 10; ++i)
                *ot_array_index(s, a, i) = {10 * (i + 1), OT_FLAGS_INLINE32, OT_TYPE_LONG};
            Locals locals(s, {{reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, OT_TYPE_LONG}, kNullLongLocal});
            RunResult r = handlers ? run_by_handlers(s, l.listing) : run(s, l.listing);
            const char* how = handlers ? " (handlers)" : "";
            EXPECT_EQ(r.code, RT_EXEC_OK) << l.what << how;
            EXPECT_EQ(value_text(r), l.expected) << l.what << how;
            EXPECT_EQ(errors.take_number(), l.error ? rt_normalize_error_id(s, l.error) : 0) << l.what << how;
        }
    }
}

// Texts of 0 to 40 bytes from each of the 16 places in an aligned block, and texts whose end is
// the last byte before a page the process may not read (a read past it would fault).
TEST(FastLoop, TextLengthsFromEveryPlaceInABlockAndAtAPageEnd)
{
    alignas(16) char buffer[96];
    for (size_t start = 0; start < 16; ++start)
        for (size_t length = 0; length <= 40; ++length) {
            memset(buffer, 'x', sizeof buffer);
            buffer[start + length] = 0;
            EXPECT_EQ(qw::instructions::text_length(buffer + start), length) << start << " " << length;
        }
    const qwt::GuardedPage page;
    ASSERT_TRUE(page.ok());
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 100u})
        EXPECT_EQ(qw::instructions::text_length(page.at_end(std::string(length, 'y') + '\0')), length) << length;
}

// A loop without end stops once the halt flag is set from another thread, at a backward jump.
TEST(FastLoop, HotLoopStopsOnTheHaltFlag)
{
    TestSession s;
    Locals locals(s, {kNullLongLocal});
    locals[0] = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    std::atomic<bool> started{false};
    std::thread watcher([&] {
        while (std::atomic_ref<unsigned long>(locals[0].data).load() < 100000)
            std::this_thread::yield();
        started = true;
        std::atomic_ref<long>(s.get()->halt).store(1);
    });
    RunResult r = run(s, R"(
        loop:
            SM_PUSH_LOCAL_VAR_LV 0
            SM_INCR_LONG 0 0
            SM_JUMP loop
            SM_PUSH_LOCAL_VAR 0
            SM_RETURN 1 0)");
    watcher.join();
    EXPECT_TRUE(started);
    EXPECT_EQ(r.code, RT_EXEC_FAILED);
    EXPECT_GE(locals[0].data, 100000u);
    s.get()->halt = 0;
}

// The decoded form a block keeps is the form of the code the block holds: code put in its place
// (as a library read again puts it), or a block emptied and filled again in the same storage,
// runs as it now reads.
TEST(FastLoop, TheKeptFormIsOnlyUsedForTheCodeItWasMadeFrom)
{
    TestSession s;
    Locals locals(s, {kNullLongLocal, kNullLongLocal});
    // Sums of i mod 7: 1000 turns give 3003; 2000 turns 285 weeks of 21 and then 1 to 5, 6000.
    auto thousand = assemble(s, integer_loop_listing(1000));
    auto two_thousand = assemble(s, integer_loop_listing(2000));
    ASSERT_EQ(thousand->bytes(), two_thousand->bytes());
    EXPECT_EQ(value_text(run(s, thousand->block())), "l3003");
    ASSERT_NE(thousand->block()->decoded, nullptr) << "a hot loop leaves its block a kept form";
    EXPECT_EQ(value_text(run(s, thousand->block())), "l3003");
    unsigned short* const own_code = thousand->block()->code;
    thousand->block()->code = two_thousand->block()->code;
    EXPECT_EQ(value_text(run(s, thousand->block())), "l6000");
    thousand->block()->code = own_code;

    // A block of the groups' own, emptied and filled with other code of the same length.
    OB_PCODE_BLK* block = ob_init_pcode_blk(s, 0, 0, nullptr);
    ASSERT_NE(block, nullptr);
    const auto fill = [&](const Routine& from) {
        block->code = static_cast<unsigned short*>(qwstg_alc(s.get()->storage, from.bytes(), nullptr));
        memcpy(block->code, from.words().data(), from.bytes());
        block->code_length = static_cast<unsigned short>(from.bytes());
        block->work_code_length = from.bytes();
        block->stack_depth = static_cast<unsigned short>(from.max_depth() + kDepthMargin);
    };
    fill(*thousand);
    EXPECT_EQ(value_text(run(s, block)), "l3003");
    ASSERT_NE(block->decoded, nullptr);
    ob_clear_pcode_blk(s, block);
    EXPECT_EQ(block->decoded, nullptr);
    fill(*two_thousand);
    EXPECT_EQ(value_text(run(s, block)), "l6000");
    EXPECT_EQ(value_text(run(s, block)), "l6000");
    ob_del_pcode_blk(s, block);
}

}  // namespace
