// A global function reached the way scripts reach it: the routine row of the system functions
// class in the system type group that qwcore.dll carries, bound by the entry name the row gives,
// so that the row and the module's export of that name are shown to agree.
#include "tests/builtins/builtin_call.h"

#include <windows.h>

namespace qwt {
namespace {

class RoutineRows : public BuiltinTest {
protected:
    void SetUp() override
    {
        char full[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(s(), full, "_typedef.grp", 0), 1);
        ASSERT_NE(s()->system_group, nullptr);
    }
    unsigned long system_functions() const
    {
        return (static_cast<unsigned long>(OB_SYSTEM_FUNCTIONS_CLASS) << 16) | s()->system_group_id;
    }
};

TEST_F(RoutineRows, IntegerRowReachesFnInteger)
{
    constexpr unsigned long kIntegerRow = 109;
    rtData args[] = {long_(70000)};
    ASSERT_EQ(rtRoutineExec(s(), system_functions(), nullptr, RT_BY_CLASS, 0, args, 1, kIntegerRow, 0, 1), RT_RAN);
    rtData* r = rtReturnValGet(s());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, OT_TYPE_INT);
    EXPECT_EQ(r->flags, 0x0500);
    EXPECT_EQ(static_cast<short>(r->data), 4464);
}

}  // namespace
}  // namespace qwt
