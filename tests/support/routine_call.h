// Calls a routine of a system class's built-in table as the interpreter does: the object made the
// current instance, the arguments as the argument list, the routine's answer checked (1), the
// return slot taken back. For the tests of system classes whose routines are native.
#ifndef QW_TESTS_SUPPORT_ROUTINE_CALL_H
#define QW_TESTS_SUPPORT_ROUTINE_CALL_H

#include <gtest/gtest.h>

#include <vector>

#include "interpreter/interpreter.h"

namespace qwt {

using NativeRoutine = long(QWAPI*)(obthis*, unsigned long);

inline OT_RETURN_VAL call_routine(obthis* s, NativeRoutine routine, OB_RTINST* on,
                                  std::vector<OT_DATA_NODE> args = {})
{
    ob_set_curr_rtinst_and_return(s, on);
    ot_set_arglist(s, args.empty() ? nullptr : args.data(), nullptr);
    EXPECT_EQ(routine(s, static_cast<unsigned long>(args.size())), 1);
    ob_unset_curr_rtinst_and_return(s);
    unsigned short group;
    return *ot_take_return_val(s, &group);
}

}  // namespace qwt

#endif
