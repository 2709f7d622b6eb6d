// Pushes of variables in a routine instance with locals (and a shared block of the current group):
// the value (a string is the variable's own), the typed pushes into the inline area (a null reads
// zero), the any push as the stack's own copy, lvalues, reference packs, by-reference arguments
// followed through their packs, a variable that does not exist, and the two loops the engine's
// speed is measured by, shortened.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/interpreter/instruction_cases.h"
#include "tests/interpreter/test_hooks.h"

using namespace qwt;

namespace {

TEST(VariablePushes, TheIntegerLoop)
{
    TestSession s;
    Locals locals(s, {kNullLongLocal, kNullLongLocal});
    for (bool handlers : {false, true}) {
        RunResult r = handlers ? run_by_handlers(s, integer_loop_listing(1000)) : run(s, integer_loop_listing(1000));
        EXPECT_EQ(r.code, RT_EXEC_OK);
        EXPECT_EQ(value_text(r), "l3003");
        EXPECT_EQ(locals[1].data, 1001u);
    }
}

// The string loop, 1,050 times: fifty characters are left after the last emptying.
TEST(VariablePushes, TheStringLoop)
{
    TestSession s;
    Locals locals(s, {{0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING}, kNullLongLocal});
    RunResult r = run(s, string_loop_listing(1050));
    EXPECT_EQ(r.code, RT_EXEC_OK);
    EXPECT_EQ(value_text(r), "l50");
    EXPECT_EQ(std::string(static_cast<const char*>(ot_node_ptr(&locals[0]))), std::string(50, 'x'));
    ot_free_val_ptr(s, &locals[0]);
}

TEST(VariablePushes, ValuesAndTypedValues)
{
    TestSession s;
    static const char text[] = "own";
    const double seven = 7.5;
    Locals locals(s, {{reinterpret_cast<unsigned long>(text), OT_FLAGS_APART, OT_TYPE_STRING},
                      {reinterpret_cast<unsigned long>(&seven), OT_FLAGS_APART, OT_TYPE_DOUBLE},
                      {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_DEC},
                      {reinterpret_cast<unsigned long>(&seven), OT_FLAGS_APART, OT_TYPE_ANY}});
    // The value push designates the variable's own string.
    RunResult str = run(s, "SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
    EXPECT_EQ(str.node().data, reinterpret_cast<unsigned long>(text));
    // A typed push copies the value: changing the variable afterwards does not change it.
    RunResult d = run(s, "SM_PUSH_LOCAL_VAR_DOUBLE 1\n SM_PUSH_CONST_DOUBLE double(1)\n SM_ADD_DOUBLE\n SM_RETURN 1 0");
    EXPECT_EQ(value_text(d), "d8.5");
    // A null decimal reads zero and stays null through arithmetic.
    RunResult m = run(s, "SM_PUSH_LOCAL_VAR_DEC 2\n SM_PUSH_CONST_DEC dec(1)\n SM_ADD_DEC\n SM_RETURN 1 0");
    EXPECT_EQ(value_text(m), "null m");
    // An any that holds a double goes inline with its own type.
    locals[3].type = OT_TYPE_DOUBLE;
    RunResult a = run(s, "SM_PUSH_LOCAL_VAR_ANY 3\n SM_RETURN 1 0");
    EXPECT_EQ(value_text(a), "d7.5");
}

// The copy a plain push makes of a local's string designates the variable's text: a release
// through that copy, as a built-in releases its argument or SM_FREE its entry, leaves the text to
// the variable (whose assignment frees it later), in the decoded loop and by handlers alike.
TEST(VariablePushes, AReleaseThroughALocalsPushedStringLeavesItToTheVariable)
{
    TestSession s;
    const std::string text(45, 'd');
    auto* own = static_cast<char*>(qwstg_alc(s.get()->storage, text.size() + 1, nullptr));
    ASSERT_NE(own, nullptr);
    memcpy(own, text.c_str(), text.size() + 1);
    Locals locals(s, {{reinterpret_cast<unsigned long>(own), OT_FLAGS_APART, OT_TYPE_STRING}});
    for (bool handlers : {false, true}) {
        const std::string listing = "SM_PUSH_LOCAL_VAR 0\n SM_FREE\n SM_PUSH_CONST_LONG 1 0\n SM_RETURN 1 0";
        RunResult r = handlers ? run_by_handlers(s, listing) : run(s, listing);
        EXPECT_EQ(r.code, RT_EXEC_OK);
        // A block of the text's size is another one while the variable still holds the text.
        void* probe = qwstg_alc(s.get()->storage, text.size() + 1, nullptr);
        EXPECT_NE(probe, own) << (handlers ? "by handlers" : "decoded");
        qwstg_fee(s.get()->storage, probe);
        EXPECT_EQ(locals[0].data, reinterpret_cast<unsigned long>(own));
        EXPECT_EQ(std::string(own), text);
        if (probe == own) {
            locals[0].data = 0;  // freed already
            break;
        }
    }
    ot_free_val_ptr(s, &locals[0]);
}

TEST(VariablePushes, AnyStringIsTheStacksOwnCopy)
{
    TestSession s;
    static const char text[] = "abc";
    Locals locals(s, {{reinterpret_cast<unsigned long>(text), OT_FLAGS_APART, OT_TYPE_STRING}});
    RunResult r = run(s, "SM_PUSH_LOCAL_VAR_ANY 0\n SM_RETURN 1 0");
    EXPECT_EQ(value_text(r), "s'abc'");
    EXPECT_NE(r.node().data, reinterpret_cast<unsigned long>(text));
    EXPECT_EQ(r.node().flags & ~OT_FLAG_BORROWED, OT_FLAGS_APART);
}

TEST(VariablePushes, LvaluesPacksAndArguments)
{
    TestSession s;
    OT_DATA_NODE target = {5, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    OT_REFPAK* argument = ot_build_simple_refpak(s, &target, OB_NO_GROUP);
    Locals locals(s, {{1, OT_FLAGS_INLINE32, OT_TYPE_LONG},
                      {reinterpret_cast<unsigned long>(argument), 0x1D80, OT_TYPE_LONG}});
    // Through a new pack (released by the assignment) and through the argument's own pack.
    RunResult r = run(s, R"(
        SM_PUSH_LOCAL_VAR_RP 0
        SM_PUSH_CONST_LONG 40L
        SM_ASSIGN_LONG 2
        SM_PUSH_LOCAL_ARGREF_RP 1
        SM_PUSH_CONST_LONG 2L
        SM_ADDASSIGN_LONG 1 0
        SM_PUSH_LOCAL_ARGREF 1
        SM_PUSH_LOCAL_VAR 0
        SM_ADD_LONG
        SM_RETURN 1 0)");
    EXPECT_EQ(r.code, RT_EXEC_OK);
    EXPECT_EQ(value_text(r), "l47");
    EXPECT_EQ(locals[0].data, 40u);
    EXPECT_EQ(target.data, 7u);
    // The argument's lvalue push is its own slot: the pack's address, no lvalue mark.
    RunResult slot = run(s, "SM_PUSH_LOCAL_ARGREF_LV 1\n SM_RETURN 1 0");
    EXPECT_EQ(slot.node().data, reinterpret_cast<unsigned long>(argument));
    ot_free_refpak(s, argument);
}

TEST(VariablePushes, SharedVariablesAndMissingOnes)
{
    TestSession s;
    Locals locals(s, {kNullLongLocal});
    // A local beyond the block, a shared variable of a group without a block, a global reference
    // that does not resolve: the routine ends.
    for (const char* push : {"SM_PUSH_LOCAL_VAR 3", "SM_PUSH_SHARED_VAR 0", "SM_PUSH_LOCAL_GLOBREF 0",
                             "SM_PUSH_SHARED_GLOBREF_LV 0"}) {
        RunResult r = run(s, std::string(push) + "\n SM_RETURN 1 0");
        EXPECT_EQ(r.code, RT_EXEC_FAILED) << push;
    }
}

}  // namespace
