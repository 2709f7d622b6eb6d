// Deep equality of arrays and structures: two arrays item by item, two structure or object values
// field by field, and the comparison of two value nodes beneath both. Objects compare by identity
// unless one of them is a structure (an autoinstantiated class), which compares by content. A null
// value on either side sets the caller's null flag and ends the comparison.
//
// Items of arrays of any are compared by their own types, pair by pair; items of different types
// are unequal (reading one as the other could take a number for an address).
// Relies on the instances' field slots, the decimal and date comparisons of the values layer and
// the session's string comparison.
#include "interpreter/interpreter.h"

#include <cstring>

namespace {

constexpr const char* kSource = "otquery";
constexpr const char* kValueNotHandled = "Value comparison: type not handled";

bool is_object(const OT_DATA_NODE* n)
{
    return ot_type_is_class(n->type) && ot_node_style(n) == OT_STYLE_APART && !ot_node_is_array(n) &&
           !ot_node_is_byref(n);
}

bool is_enum(const OT_DATA_NODE* n) { return ot_type_is_class(n->type) && ot_node_style(n) != OT_STYLE_APART; }

bool is_structure(const OT_DATA_NODE* n) { return (n->flags & OT_FLAG_AUTOINST) != 0; }

template <typename T>
T value_of(obthis* s, OT_DATA_NODE* n)
{
    T v{};
    if (const void* p = ot_get_valptr(s, n))
        memcpy(&v, p, sizeof v);
    return v;
}

float real_of(const OT_DATA_NODE* n)
{
    float f;
    memcpy(&f, &n->data, sizeof f);
    return f;
}

void not_handled(obthis* s)
{
    rt_trace(s, 0, "Internal Error: %s\n", kValueNotHandled);
    osAssert(kValueNotHandled, kSource, __LINE__);
}

// Two nodes of matched kinds, neither null.
bool values_equal(obthis* s, OT_DATA_NODE* a, OT_DATA_NODE* b, long* null_flag)
{
    if (is_object(a)) {
        if (is_structure(a) || is_structure(b))
            return ot_is_struct_eq(s, a, b, null_flag) != 0;
        return a->data == b->data;
    }
    if (is_enum(a))
        return (a->data & 0xFFFF) == (b->data & 0xFFFF);
    switch (a->type) {
    case OT_TYPE_INT:
    case OT_TYPE_BOOL:
    case OT_TYPE_UINT:
    case OT_TYPE_CHAR:
    case OT_TYPE_OBJHANDLE:
        return (a->data & 0xFFFF) == (b->data & 0xFFFF);
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        return a->data == b->data;
    case OT_TYPE_REAL:
        return real_of(a) == real_of(b);
    case OT_TYPE_DOUBLE:
        return value_of<double>(s, a) == value_of<double>(s, b);
    case OT_TYPE_LONGLONG:
        return value_of<long long>(s, a) == value_of<long long>(s, b);
    case OT_TYPE_DEC: {
        const auto* x = static_cast<const PSH_DEC*>(ot_get_valptr(s, a));
        const auto* y = static_cast<const PSH_DEC*>(ot_get_valptr(s, b));
        return x && y && CompareDecimal(x, y) == 0;
    }
    case OT_TYPE_STRING: {
        const auto* x = static_cast<const char*>(ot_get_valptr(s, a));
        const auto* y = static_cast<const char*>(ot_get_valptr(s, b));
        return ot_ansi_strcmp(s, x ? x : "", y ? y : "") == 0;
    }
    case OT_TYPE_BLOB: {
        const void* x = ot_get_valptr(s, a);
        const void* y = ot_get_valptr(s, b);
        if (!x || !y)
            return x == y;
        const unsigned long n = ob_blob_length(x);
        return n == ob_blob_length(y) &&
               memcmp(static_cast<const unsigned char*>(x) + OB_BLOB_COUNT_SIZE,
                      static_cast<const unsigned char*>(y) + OB_BLOB_COUNT_SIZE, n) == 0;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        const auto* x = static_cast<const PSH_TIME*>(ot_get_valptr(s, a));
        const auto* y = static_cast<const PSH_TIME*>(ot_get_valptr(s, b));
        if (!x || !y)
            return x == y;
        const bool date = a->type != OT_TYPE_TIME ? shdtDiffDate(x, y) == 0 : true;
        const bool time = a->type != OT_TYPE_DATE ? shdtDiffTime(x, y) == 0 : true;
        return date && time;
    }
    default:
        not_handled(s);
        return true;
    }
}

// Whether the pair is of one kind: objects with objects (both structures or neither),
// enumerations with enumerations, otherwise the same type code.
bool same_kind(const OT_DATA_NODE* a, const OT_DATA_NODE* b)
{
    if (is_object(a))
        return is_object(b) && is_structure(a) == is_structure(b);
    if (is_enum(a))
        return is_enum(b);
    return a->type == b->type && ot_node_is_array(a) == ot_node_is_array(b);
}

long items_equal(obthis* s, OB_NARRAY* left, OB_NARRAY* right, long* null_flag)
{
    const unsigned long n = ob_narray_item_count(left);
    for (unsigned long i = 0; i < n && !*null_flag; ++i) {
        OT_DATA_NODE* a = ot_array_index(s, left, i);
        OT_DATA_NODE* b = ot_array_index(s, right, i);
        if (!a || !b)
            return a == b ? 1 : 0;
        if (!same_kind(a, b))
            return 0;
        if (!ot_compare_node_values(s, a, b, null_flag))
            return 0;
    }
    return 1;
}

bool array_of_any(const OB_NARRAY* a) { return a->class_handle == ((static_cast<unsigned long>(OT_TYPE_ANY) << 16) | OB_NO_GROUP); }

}  // namespace

extern "C" {

long QWAPI ot_compare_node_values(obthis* s, OT_DATA_NODE* a, OT_DATA_NODE* b, long* null_flag)
{
    long ignored = 0;
    long* flag = null_flag ? null_flag : &ignored;
    if (!s || !a || !b)
        return 0;
    if (ot_node_is_null(a) || ot_node_is_null(b)) {
        *flag = 1;
        return 0;
    }
    if (ot_node_is_array(a))
        return ot_node_is_array(b) ? ot_is_array_eq(s, ot_node_ptr(a), ot_node_ptr(b), flag) : 0;
    return values_equal(s, a, b, flag) ? 1 : 0;
}

long QWAPI ot_is_array_items_eq(obthis* s, OB_NARRAY* left, OB_NARRAY* right, long* null_flag)
{
    long ignored = 0;
    return s && left && right ? items_equal(s, left, right, null_flag ? null_flag : &ignored) : 0;
}

long QWAPI ot_is_any_array_eq(obthis* s, OB_NARRAY* left, OB_NARRAY* right, long* null_flag)
{
    // Pair by pair by the items' own types, as for typed arrays.
    return ot_is_array_items_eq(s, left, right, null_flag);
}

long QWAPI ot_is_array_eq(obthis* s, void* left, void* right, long* null_flag)
{
    if (!s)
        return 0;
    auto* a = static_cast<OB_NARRAY*>(left);
    auto* b = static_cast<OB_NARRAY*>(right);
    if (!a || !b)
        return a == b ? 1 : 0;
    if (ob_narray_item_count(a) != ob_narray_item_count(b))
        return 0;
    return array_of_any(a) && array_of_any(b) ? ot_is_any_array_eq(s, a, b, null_flag)
                                              : ot_is_array_items_eq(s, a, b, null_flag);
}

long QWAPI ot_is_struct_eq(obthis* s, OT_DATA_NODE* left, OT_DATA_NODE* right, long* null_flag)
{
    long ignored = 0;
    long* flag = null_flag ? null_flag : &ignored;
    if (!s || !left || !right)
        return 0;
    auto* a = static_cast<OB_RTINST*>(ot_node_ptr(left));
    auto* b = static_cast<OB_RTINST*>(ot_node_ptr(right));
    if (!a || !b)
        return a == b ? 1 : 0;
    if (a == b)
        return 1;
    unsigned long na = 0, nb = 0;
    if (a->getFieldCount(&na) < 0 || b->getFieldCount(&nb) < 0 || na != nb)
        return 0;
    for (unsigned long i = 0; i < na && !*flag; ++i) {
        OT_DATA_NODE x = {}, y = {};
        if (a->getField(i, &x) < 0 || b->getField(i, &y) < 0)
            return 0;
        const long equal = ot_node_is_array(&x) ? (ot_node_is_array(&y) && !ot_node_is_null(&x) && !ot_node_is_null(&y)
                                                       ? ot_is_array_eq(s, ot_node_ptr(&x), ot_node_ptr(&y), flag)
                                                       : ot_compare_node_values(s, &x, &y, flag))
                                                : (same_kind(&x, &y) ? ot_compare_node_values(s, &x, &y, flag) : 0);
        if (!equal)
            return 0;
    }
    return 1;
}

}  // extern "C"
