// Comparison instructions of the typed families: a boolean result in the left operand's entry,
// null when either operand is null. Numbers compare by their bits in the type's width, decimals
// by value, texts case-sensitively with trailing blanks counted, blobs by length then bytes,
// dates, times and datetimes by their fields (only the NE of times looks at microseconds).
// The text, blob and date-like comparisons release the operands their operand words name
// (word 1 the right one, word 2 the left one), also when an operand was null.
// Relies on the typed entry views of operands.h, value storage (ot_get_valptr, ot_free_val_ptr),
// the decimal and date operations of the values core and the foundation's text comparisons.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"
#include "interpreter/instructions/hot_bodies.h"

#include <windows.h>

#include <mbstring.h>

using namespace qw::instructions;

namespace {

template <class R>
long decimal(obthis* s)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    bool value = false;
    const bool null = either_null(a, b);
    if (!null) {
        const PSH_DEC x = Decimal::get(a), y = Decimal::get(b);
        value = R::sign(static_cast<short>(CompareDecimal(&x, &y)));
    }
    set_boolean(a, value, null);
    return 1;
}

template <class R>
long character(obthis* s)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    bool value = false;
    const bool null = either_null(a, b);
    if (!null)
        value = R::sign(qwstg_lchrcmp(low16(a) & 0xFF, low16(b) & 0xFF));
    set_boolean(a, value, null);
    return 1;
}

// The three-way comparisons of values held apart: the relation is read from their answer.
long compare_text(const void* a, const void* b)
{
    const char* x = a ? static_cast<const char*>(a) : "";
    const char* y = b ? static_cast<const char*>(b) : "";
    if (IsDBCS())
        return _mbscmp(reinterpret_cast<const unsigned char*>(x), reinterpret_cast<const unsigned char*>(y));
    return lstrcmpA(x, y);
}

// Blobs are equal or not (0 or 1); one without data counts as empty.
long compare_blob(const void* a, const void* b)
{
    unsigned long la = 0, lb = 0;
    if (a)
        memcpy(&la, a, sizeof la);
    if (b)
        memcpy(&lb, b, sizeof lb);
    if (la != lb)
        return 1;
    if (la == 0)
        return 0;
    return qwstg_huge_memcmp(static_cast<const char*>(a) + 4, static_cast<const char*>(b) + 4, la) != 0;
}

long compare_date(const void* a, const void* b)
{
    return shdtDiffDate(static_cast<const PSH_TIME*>(a), static_cast<const PSH_TIME*>(b));
}

long compare_time(const void* a, const void* b)
{
    return shdtDiffTime(static_cast<const PSH_TIME*>(a), static_cast<const PSH_TIME*>(b));
}

// Times for NE: the seconds first, then the microseconds.
long compare_time_exact(const void* a, const void* b)
{
    const long t = compare_time(a, b);
    return t ? t : shdtDiffMSec(static_cast<const PSH_TIME*>(a), static_cast<const PSH_TIME*>(b));
}

long compare_datetime(const void* a, const void* b)
{
    if (const long d = compare_date(a, b))
        return d;
    return compare_time_exact(a, b);
}

template <class R, long (*Compare)(const void*, const void*)>
long apart(obthis* s, const unsigned short* ins)
{
    OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    bool value = false;
    const bool null = either_null(a, b);
    if (!null)
        value = R::sign(Compare(ot_get_valptr(s, &a->node), ot_get_valptr(s, &b->node)));
    if (rt_operand(ins, 1))
        ot_free_val_ptr(s, &b->node);
    if (rt_operand(ins, 2))
        ot_free_val_ptr(s, &a->node);
    set_boolean(a, value, null);
    return 1;
}

template <bool kEqual>
long object_instance(obthis* s)
{
    OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    if (either_null(a, b)) {
        set_boolean(a, true, true);
        return 1;
    }
    bool equal;
    long null = 0;
    if ((a->node.flags | b->node.flags) & OT_FLAG_AUTOINST)
        equal = ot_is_struct_eq(s, &a->node, &b->node, &null) != 0;
    else
        equal = a->node.data == b->node.data;
    set_boolean(a, equal == kEqual, null != 0);
    return 1;
}

template <bool kEqual>
long array(obthis* s)
{
    OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    long null = 0;
    const bool equal = ot_is_array_eq(s, ot_node_ptr(&a->node), ot_node_ptr(&b->node), &null) != 0;
    set_boolean(a, equal == kEqual, null != 0);
    return 1;
}

}  // namespace

#define QW_CMP(name, body)                                                                                  \
    long QWAPI name(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)  \
    {                                                                                                       \
        (void)ins;                                                                                          \
        return body;                                                                                        \
    }

// One row of handlers per relation: int (also boolean, enumerated and char for EQ and NE), uint,
// long, ulong, longlong, decimal, real, double, char ordering, string, blob, date, time, datetime.
#define QW_CMP_NUMERIC(rel, R)                                          \
    QW_CMP(sm_##rel##_int, (numeric<Int16, R>(s)))                      \
    QW_CMP(sm_##rel##_uint, (numeric<UInt16, R>(s)))                    \
    QW_CMP(sm_##rel##_long, (numeric<Int32, R>(s)))                     \
    QW_CMP(sm_##rel##_ulong, (numeric<UInt32, R>(s)))                   \
    QW_CMP(sm_##rel##_longlong, (numeric<Int64, R>(s)))                 \
    QW_CMP(sm_##rel##_dec, decimal<R>(s))                               \
    QW_CMP(sm_##rel##_float, (numeric<Real, R>(s)))                     \
    QW_CMP(sm_##rel##_double, (numeric<Double, R>(s)))                  \
    QW_CMP(sm_##rel##_string, (apart<R, compare_text>(s, ins)))         \
    QW_CMP(sm_##rel##_date, (apart<R, compare_date>(s, ins)))           \
    QW_CMP(sm_##rel##_datetime, (apart<R, compare_datetime>(s, ins)))

QW_CMP_NUMERIC(eq, Eq)
QW_CMP_NUMERIC(ne, Ne)
QW_CMP_NUMERIC(gt, Gt)
QW_CMP_NUMERIC(lt, Lt)
QW_CMP_NUMERIC(ge, Ge)
QW_CMP_NUMERIC(le, Le)

QW_CMP(sm_eq_time, (apart<Eq, compare_time>(s, ins)))
QW_CMP(sm_ne_time, (apart<Ne, compare_time_exact>(s, ins)))
QW_CMP(sm_gt_time, (apart<Gt, compare_time>(s, ins)))
QW_CMP(sm_lt_time, (apart<Lt, compare_time>(s, ins)))
QW_CMP(sm_ge_time, (apart<Ge, compare_time>(s, ins)))
QW_CMP(sm_le_time, (apart<Le, compare_time>(s, ins)))

QW_CMP(sm_gt_char, character<Gt>(s))
QW_CMP(sm_lt_char, character<Lt>(s))
QW_CMP(sm_ge_char, character<Ge>(s))
QW_CMP(sm_le_char, character<Le>(s))

QW_CMP(sm_eq_binary, (apart<Eq, compare_blob>(s, ins)))
QW_CMP(sm_ne_binary, (apart<Ne, compare_blob>(s, ins)))
QW_CMP(sm_eq_obinst, object_instance<true>(s))
QW_CMP(sm_ne_obinst, object_instance<false>(s))
QW_CMP(sm_eq_array, array<true>(s))
QW_CMP(sm_ne_array, array<false>(s))

QW_CMP(sm_eq_any, any_binary<ot_eq_any>(s))
QW_CMP(sm_ne_any, any_binary<ot_ne_any>(s))
QW_CMP(sm_gt_any, any_binary<ot_gt_any>(s))
QW_CMP(sm_lt_any, any_binary<ot_lt_any>(s))
QW_CMP(sm_ge_any, any_binary<ot_ge_any>(s))
QW_CMP(sm_le_any, any_binary<ot_le_any>(s))
