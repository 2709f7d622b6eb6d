// Stand-in for the value comparison of arrays and structures until the runtime instances land:
// the comparison cannot be made, so it raises "Mismatched ANY data types in expression" and
// answers a null "not equal".
// Relies on raising runtime errors only.
#include "interpreter/interpreter.h"

namespace {

constexpr long kErrMismatchedTypes = 20540;

long not_available(obthis* s, long* null_flag)
{
    if (null_flag)
        *null_flag = 1;
    rt_error(s, kErrMismatchedTypes);
    return 0;
}

}  // namespace

extern "C" {

long QWAPI ot_is_array_eq(obthis* s, void*, void*, long* null_flag) { return not_available(s, null_flag); }

long QWAPI ot_is_struct_eq(obthis* s, OT_DATA_NODE*, OT_DATA_NODE*, long* null_flag)
{
    return not_available(s, null_flag);
}

}  // extern "C"
