// Pushes of the current object and its parents, with test instances whose parent chain is
// child -> parent -> none.
#include <gtest/gtest.h>

#include "tests/interpreter/test_hooks.h"
#include "tests/support/test_instance.h"

using namespace qwt;

namespace {

TestInstance g_parent;
TestInstance g_child(&g_parent);
OB_RTINST* const kChild = &g_child;
OB_RTINST* const kParent = &g_parent;

RT_HOOKS chain_hooks()
{
    RT_HOOKS h = rt_hooks();
    h.create_error_exception = [](obthis*, RT_ERROR_STRUCT*, const char*) -> OB_RTINST* { return nullptr; };
    return h;
}

// Runs the listing with `current` as the current object.
RunResult run_in(obthis* s, OB_RTINST* current, const std::string& listing)
{
    auto routine = assemble(s, listing);
    RunResult r;
    ob_set_curr_rtinst_and_return(s, current);
    r.code = rt_execute_pcode(s, nullptr, routine->block());
    ob_unset_curr_rtinst_and_return(s);
    if (OT_RETURN_VAL* slot = ot_take_return_val(s, &r.group_id)) {
        r.has_slot = true;
        r.slot = *slot;
    }
    return r;
}

TEST(ObjectPushes, CurrentObjectAndParents)
{
    TestSession s;
    HookScope hooks(chain_hooks());
    RaisedErrors raised;
    // Without a current object THIS is a non-null entry without a class.
    RunResult none = run_in(s, nullptr, "SM_PUSH_THIS\n SM_RETURN 1 0");
    EXPECT_EQ(none.node().data, 0u);
    EXPECT_EQ(none.node().flags, OT_FLAGS_APART);
    EXPECT_EQ(none.node().type, OT_NO_CLASS);

    struct Case { OB_RTINST* current; const char* push; unsigned long data; unsigned short flags; long number; unsigned long code; } cases[] = {
        {kChild, "SM_PUSH_THIS", word_of(kChild), OT_FLAGS_APART, 0, RT_EXEC_OK},
        {kChild, "SM_PUSH_PARENT", word_of(kParent), OT_FLAGS_APART, 0, RT_EXEC_OK},
        {kChild, "SM_PUSH_NTH_PARENT 0", word_of(kChild), OT_FLAGS_APART, 0, RT_EXEC_OK},
        {kChild, "SM_PUSH_NTH_PARENT 1", word_of(kParent), OT_FLAGS_APART, 0, RT_EXEC_OK},
        // A missing parent: a null object keeps the stack's shape while the error is pending.
        {kParent, "SM_PUSH_PARENT", 0, OT_FLAGS_APART | OT_FLAG_NULL, 43, RT_EXEC_OK},
    };
    for (const Case& c : cases) {
        RunResult r = run_in(s, c.current, std::string(c.push) + "\n SM_RETURN 1 0");
        EXPECT_EQ(r.code, c.code) << c.push;
        EXPECT_EQ(r.node().data, c.data) << c.push;
        EXPECT_EQ(r.node().flags, c.flags) << c.push;
        EXPECT_EQ(r.node().type, OT_NO_CLASS) << c.push;  // the stand-in instances have no class
        EXPECT_EQ(raised.take_number(), c.number) << c.push;
    }
    // Past the end of the chain, or without a current object: 20502 and the routine ends.
    for (const char* push : {"SM_PUSH_NTH_PARENT 2", "SM_PUSH_PARENT", "SM_PUSH_PRIMARY"}) {
        OB_RTINST* current = std::string(push) == "SM_PUSH_NTH_PARENT 2" ? kChild : nullptr;
        EXPECT_EQ(run_in(s, current, std::string(push) + "\n SM_RETURN 1 0").code, RT_EXEC_FAILED) << push;
        EXPECT_EQ(raised.take_number(), 2) << push;
    }
}

}  // namespace

namespace {

// The class of a global function: the system function class by its fixed id, whatever operand 1
// says; a running class that has no class entry cannot be followed and ends the routine.
TEST(ObjectPushes, FunctionClass)
{
    TestSession s;
    RunResult system = run(s, "SM_PUSH_FUNC_CLASS 7 16569\n SM_RETURN 1 0");
    EXPECT_EQ(system.code, RT_EXEC_OK);
    EXPECT_EQ(system.node().type, 16569);
    EXPECT_EQ(system.node().flags, OT_FLAGS_APART);
    EXPECT_EQ(run(s, "SM_PUSH_FUNC_CLASS 7 0\n SM_RETURN 1 0").code, RT_EXEC_FAILED);
}

}  // namespace
