// The description area's built-ins: a described output value read by its position, and an input
// parameter set by position. Positions count from 1; below 1 or beyond the bound is out of range.
// Relies on the built-in frame (builtins/values) and the description area's arrays.
#include <string.h>

#include "builtins/values/builtins.h"
#include "database/esql/description_area.h"

namespace qw::esql {

using namespace qw::builtins;

namespace {

// The object the built-in was called on, or null when that expression is null. The built-ins here
// take it after reading their arguments.
OB_RTINST* current_area(obthis* s)
{
    OB_RTINST* area = nullptr;
    int null = 0;
    ot_get_curr_obinst_expr(s, &area, &null);
    return null ? nullptr : area;
}

// The position argument: 0 with *null set for a null, else the position.
long position_arg(obthis* s, bool* null)
{
    int is_null = 0;
    const long position = ot_get_intarg(s, &is_null);
    *null = is_null != 0;
    return position;
}

// The lower bound is tested first, so the cast never sees a negative number; -1 would turn into a
// huge unsigned value. With bound 3, positions 1 to 3 pass while 0 and 4 fail, and a bound of 0
// rejects everything.
bool in_range(long position, unsigned long bound) { return position >= 1 && static_cast<unsigned long>(position) <= bound; }

const PSH_TIME kBaseDate = {0, 0, 0, 1, 0, 0, 0, 0};  // 1900-01-01 00:00:00.000000

// A null position, a missing area or a null item returns a null, while a position out of range
// returns the base date as a non-null value. The requested type picks the array, not the column's
// described type.
long date_value(obthis* s, long result_type)
{
    bool null_position = false;
    const long position = position_arg(s, &null_position);
    OB_RTINST* area = current_area(s);
    PSH_TIME result = kBaseDate;
    if (null_position || !area)
        return return_time(s, static_cast<unsigned short>(result_type), &result, true);
    if (!in_range(position, area_count(s, area, RTDB_DA_OUTPUT_TYPES)))
        return return_time(s, static_cast<unsigned short>(result_type), &result, false);
    const long code = result_type == OT_TYPE_DATE ? RTDB_PT_DATE : result_type == OT_TYPE_TIME ? RTDB_PT_TIME
                                                                                             : RTDB_PT_DATETIME;
    // DATE is code 10 and reads field 26, TIME reads field 27 and DATETIME field 28.
    const OT_DATA_NODE* item = area_item(s, area, RTDB_DA_OUTPUT_BASE + code, static_cast<unsigned long>(position));
    // The node's data is a pointer to a PSH_TIME; zero counts as null, so the memcpy below never
    // reads through it.
    if (!item || ot_node_is_null(item) || !item->data)
        return return_time(s, static_cast<unsigned short>(result_type), &result, true);
    memcpy(&result, ot_node_ptr(item), sizeof result);
    // A date marks its time part as absent and a time marks its date part as absent; a datetime is
    // returned as stored.
    if (result_type == OT_TYPE_DATE) {
        result.hour = PSH_TIME_NO_TIME;
    } else if (result_type == OT_TYPE_TIME) {
        result.year = PSH_TIME_NO_DATE;
        result.spare = 0;
    }
    return return_time(s, static_cast<unsigned short>(result_type), &result, false);
}

}  // namespace

}  // namespace qw::esql

using namespace qw::esql;
using namespace qw::builtins;

QW_EXTERN_C_BEGIN

long QWAPI fnGetDynamicNumber(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    bool null_position = false;
    const long position = position_arg(s, &null_position);
    OB_RTINST* area = current_area(s);
    if (null_position || !area)
        return return_double(s, 0, true);
    if (!in_range(position, area_count(s, area, RTDB_DA_OUTPUT_TYPES)))
        return return_double(s, 0, false);
    const unsigned long at = static_cast<unsigned long>(position);
    const OT_DATA_NODE* type = area_item(s, area, RTDB_DA_OUTPUT_TYPES, at);
    const long code = type && !ot_node_is_null(type) ? static_cast<short>(type->data & 0xFFFF) : 0;
    // The described type picks the array, so LONG (2) reads field 18. A code outside this list, 0
    // included, falls back to the double array, field 20.
    const long field = code == RTDB_PT_INTEGER || code == RTDB_PT_LONG || code == RTDB_PT_BOOLEAN ||
                               code == RTDB_PT_REAL || code == RTDB_PT_DECIMAL || code == RTDB_PT_UINT ||
                               code == RTDB_PT_ULONG
                           ? RTDB_DA_OUTPUT_BASE + code
                           : RTDB_DA_OUTPUT_BASE + RTDB_PT_DOUBLE;
    OT_DATA_NODE* item = area_item(s, area, static_cast<unsigned long>(field), at);
    if (!item || ot_node_is_null(item))
        return return_double(s, 0, true);
    double value = 0;
    // The cases must agree with the field chosen above; default reads the double array. INTEGER is
    // cut to a signed word and UINT to an unsigned one, so a low word of 0xFFFF gives -1 for the
    // first and 65535 for the second.
    switch (code) {
    case RTDB_PT_INTEGER: value = static_cast<short>(ot_get_int_value(s, item)); break;
    case RTDB_PT_LONG: value = ot_get_long_value(s, item); break;
    case RTDB_PT_BOOLEAN: value = ot_get_int_value(s, item) ? 1 : 0; break;
    case RTDB_PT_REAL: value = ot_get_float_value(s, item); break;
    case RTDB_PT_DECIMAL: value = ot_get_double_value(s, item); break;
    case RTDB_PT_UINT: value = ot_get_uint_value(s, item) & 0xFFFF; break;
    case RTDB_PT_ULONG: value = ot_get_ulong_value(s, item); break;
    default: value = ot_get_double_value(s, item); break;
    }
    return return_double(s, value, false);
}

long QWAPI fnGetDynamicString(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    bool null_position = false;
    const long position = position_arg(s, &null_position);
    OB_RTINST* area = current_area(s);
    // The string array, field 22, supplies both the bound and the value. The described type is not
    // consulted and nothing is converted.
    const unsigned long field = RTDB_DA_OUTPUT_BASE + RTDB_PT_STRING;
    if (null_position || !area)
        return return_string(s, "", true);
    if (!in_range(position, area_count(s, area, field)))
        return return_string(s, "", false);
    const OT_DATA_NODE* item = area_item(s, area, field, static_cast<unsigned long>(position));
    if (!item || ot_node_is_null(item))
        return return_string(s, "", true);
    return return_string(s, static_cast<const char*>(ot_node_ptr(item)), false);
}

long QWAPI FN_GetDynamicDateValue(obthis* s, unsigned long, long result_type)
{
    return s ? date_value(s, result_type) : 0;
}

long QWAPI fnGetDynamicDate(obthis* s, unsigned long n) { return FN_GetDynamicDateValue(s, n, OT_TYPE_DATE); }
long QWAPI fnGetDynamicTime(obthis* s, unsigned long n) { return FN_GetDynamicDateValue(s, n, OT_TYPE_TIME); }
long QWAPI fnGetDynamicDateTime(obthis* s, unsigned long n) { return FN_GetDynamicDateValue(s, n, OT_TYPE_DATETIME); }

// Answers 1 when the value is stored and -1 when it is refused; the -1 is flagged null only for a
// null position or a missing area. The position must be taken before the value, as the arguments
// are read in order.
long QWAPI fnSetDynamicParm(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    bool null_position = false;
    const long position = position_arg(s, &null_position);
    OT_DATA_NODE* value = ot_get_next_evaled_arg(s);
    OB_RTINST* area = current_area(s);
    if (null_position || !area)
        return return_int(s, -1, true);
    // The integer array's length stands for that of all the input arrays. An array value is
    // refused because a position holds a single value.
    if (!in_range(position, area_count(s, area, RTDB_DA_INPUT_BASE + RTDB_PT_INTEGER)) || !value ||
        ot_node_is_array(value))
        return return_int(s, -1, false);
    const unsigned long at = static_cast<unsigned long>(position);
    const long code = parameter_code_of(value->type);
    OT_DATA_NODE* type = area_item(s, area, RTDB_DA_INPUT_TYPES, at);
    if (type) {
        // The code is recorded even when it is 0, before the refusal below; area_inputs then
        // passes a null string for this position.
        type->data = static_cast<unsigned long>(code);
        type->flags = static_cast<unsigned short>(type->flags & ~OT_FLAG_NULL);
    }
    if (!code)
        return return_int(s, -1, false);
    // Only the array of the new type is written. A value set earlier under another type stays in
    // its own array but is passed over, because area_inputs follows the type entry.
    OT_DATA_NODE* item = area_item(s, area, RTDB_DA_INPUT_BASE + code, at);
    if (!item)
        return return_int(s, -1, false);
    OT_DATA_NODE copy = *value;
    // The pass flags are dropped so that the area holds a plain value and not a by-reference
    // argument; working on copy leaves the argument's own node unchanged.
    copy.flags = static_cast<unsigned short>(copy.flags & ~OT_PASS_MASK);
    ot_copy_node_value(s, OB_NO_GROUP, &copy, 1, 0, 0);
    // The old content is released only after the new value is ready, and before the assignment
    // overwrites the node that refers to it.
    ot_free_out_node(s, item);
    *item = copy;
    return return_int(s, 1, false);
}

QW_EXTERN_C_END
