// The arrays of the dynamic description area: field 2 and 16 hold the input and output types (of
// the parameter-type enumeration), fields 3 to 14 and 17 to 28 the values of each parameter type.
// Relies on the local objects' array fields and the interpreter's array values.
#include "database/esql/description_area.h"

namespace qw::esql {

namespace {

constexpr unsigned short kScriptTypes[RTDB_PT_COUNT + 1] = {
    0,           OT_TYPE_INT, OT_TYPE_LONG, OT_TYPE_REAL, OT_TYPE_DOUBLE, OT_TYPE_DEC,
    OT_TYPE_STRING, OT_TYPE_BOOL, OT_TYPE_UINT, OT_TYPE_ULONG, OT_TYPE_DATE, OT_TYPE_TIME,
    OT_TYPE_DATETIME};

unsigned long item_type_handle(unsigned long field)
{
    unsigned short type = 0;
    if (field == RTDB_DA_INPUT_TYPES || field == RTDB_DA_OUTPUT_TYPES)
        type = RTDB_PARAMETER_TYPE_ENUM;
    else if (field > RTDB_DA_OUTPUT_BASE && field <= RTDB_DA_OUTPUT_BASE + RTDB_PT_COUNT)
        type = kScriptTypes[field - RTDB_DA_OUTPUT_BASE];
    else if (field > RTDB_DA_INPUT_BASE && field <= RTDB_DA_INPUT_BASE + RTDB_PT_COUNT)
        type = kScriptTypes[field - RTDB_DA_INPUT_BASE];
    return (static_cast<unsigned long>(type) << 16) | OB_NO_GROUP;
}

void resize(obthis* s, OB_RTINST* area, unsigned long field, unsigned long count)
{
    OB_NARRAY* a = area_array(s, area, field);
    if (!a)
        return;
    ot_clear_array_items(s, a, 1);
    if (count)
        ob_array_index(s, a, count, nullptr);
}

}  // namespace

unsigned short script_type_of(long parameter_type)
{
    return parameter_type >= 1 && parameter_type <= RTDB_PT_COUNT ? kScriptTypes[parameter_type] : 0;
}

long parameter_code_of(unsigned short script_type)
{
    for (long code = 1; code <= RTDB_PT_COUNT; ++code)
        if (kScriptTypes[code] == script_type)
            return code;
    return 0;
}

OB_NARRAY* area_array(obthis* s, OB_RTINST* area, unsigned long field)
{
    // The class declares these fields as arrays; any other field is no part of a description area.
    OT_DATA_NODE* node = ob_checked_field_data(area, field);
    if (!node || !ot_node_is_array(node))
        return nullptr;
    if (node->data)
        return static_cast<OB_NARRAY*>(ot_node_ptr(node));
    // A null array (the area was made without the field's definition): an empty one of its type.
    const unsigned long handle = item_type_handle(field);
    OB_NARRAY* a = ot_array_create_unbounded(s, handle, ot_get_array_item_style(s, handle));
    if (a)
        ob_set_array_field(s, area, field, a);
    return a;
}

unsigned long area_count(obthis* s, OB_RTINST* area, unsigned long field)
{
    OT_DATA_NODE* node = ob_checked_field_data(area, field);
    if (!node || !ot_node_is_array(node) || !node->data)
        return 0;
    return ot_array_num_items(s, static_cast<OB_NARRAY*>(ot_node_ptr(node)));
}

void resize_inputs(obthis* s, OB_RTINST* area, unsigned long count)
{
    resize(s, area, RTDB_DA_INPUT_TYPES, count);
    for (long t = 1; t <= RTDB_PT_COUNT; ++t)
        resize(s, area, RTDB_DA_INPUT_BASE + t, count);
}

void resize_outputs(obthis* s, OB_RTINST* area, unsigned long count)
{
    resize(s, area, RTDB_DA_OUTPUT_TYPES, count);
    for (long t = 1; t <= RTDB_PT_COUNT; ++t)
        resize(s, area, RTDB_DA_OUTPUT_BASE + t, count);
}

OT_DATA_NODE* area_item(obthis* s, OB_RTINST* area, unsigned long field, unsigned long i)
{
    if (i == 0)
        return nullptr;
    OB_NARRAY* a = area_array(s, area, field);
    return a ? ob_array_index(s, a, i, nullptr) : nullptr;
}

}  // namespace qw::esql
