// Type conversion instructions: one value-stack entry converted in place at the depth of the
// first operand word (1 = the top). Between the numeric types nothing ever raises: integers keep
// the low bits of the target width, reals and doubles are truncated toward zero through a 64-bit
// integer (out of range gives the most negative one), decimals go through the values core's
// conversions with a null taken as zero. The any conversions check the run-time type and raise
// 20529 (an array), 20563 (no value at all), 20591 (an empty any) or 20519 (any other type).
// Relies on the typed entry views of operands.h, the decimal conversions of the values core, the
// string and character-array operations of value storage and the class queries of the hooks.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"

#include <type_traits>

using namespace qw::instructions;

namespace {

constexpr long kErrCannotConvert = 20519;      // "Cannot convert %s in Any variable to %s"
constexpr long kErrNonArrayExpected = 20529;   // "Non-array expected in ANY variable"
constexpr long kErrNoReturnValue = 20563;      // "Function/event with no return value used in expression"
constexpr long kErrUninitialized = 20591;      // "... Possible cause uninitialized value."

OT_STACK_ENTRY* at_depth(obthis* s, const unsigned short* ins) { return ot_stack_top(s, rt_operand(ins, 1)); }

// The decimal conversions of the values core, by the C type on the other side.
void to_dec(PSH_DEC* r, short v) { ConvIntToDecimal(r, v); }
void to_dec(PSH_DEC* r, unsigned short v) { ConvUnsToDecimal(r, v); }
void to_dec(PSH_DEC* r, long v) { ConvLongToDecimal(r, v); }
void to_dec(PSH_DEC* r, unsigned long v) { ConvUnsLongToDecimal(r, v); }
void to_dec(PSH_DEC* r, long long v)
{
    const int64_t x = v;
    ConvLonglongToDecimal(r, &x);
}
void to_dec(PSH_DEC* r, float v) { ConvFloatToDecimal(r, &v); }
void to_dec(PSH_DEC* r, double v) { ConvDoubleToDecimal(r, &v); }
void from_dec(short* out, const PSH_DEC* d) { ConvDecToInt(out, d); }
void from_dec(unsigned short* out, const PSH_DEC* d) { ConvDecToUns(out, d); }
void from_dec(long* out, const PSH_DEC* d) { ConvDecToLong(out, d); }
void from_dec(unsigned long* out, const PSH_DEC* d) { ConvDecToUnsLong(out, d); }
void from_dec(long long* out, const PSH_DEC* d)
{
    int64_t x = 0;
    ConvDecToLonglong(&x, d);
    *out = x;
}
void from_dec(float* out, const PSH_DEC* d) { ConvDecToFloat(out, d); }
void from_dec(double* out, const PSH_DEC* d) { ConvDecToDouble(out, d); }

// Converts a value of type From (its C value, or its decimal) to type To's C value.
template <class From, class To>
typename To::V convert_value(const typename From::V& v, bool null)
{
    using F = typename From::V;
    using T = typename To::V;
    if constexpr (std::is_same_v<To, Decimal>) {
        PSH_DEC r = zero_decimal();
        if constexpr (std::is_same_v<From, Decimal>)
            r = v;
        else if (!null)
            to_dec(&r, v);
        return r;
    } else if constexpr (std::is_same_v<From, Decimal>) {
        T out = 0;
        if (!null)
            from_dec(&out, &v);
        return out;
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else if constexpr (std::is_floating_point_v<F>) {
        return low_bits<To>(to_int64(static_cast<double>(v)));
    } else {
        return low_bits<To>(static_cast<long long>(v));
    }
}

template <class From, class To>
long numeric(obthis* s, const unsigned short* ins)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    const bool null = is_null(e);
    put<To>(e, convert_value<From, To>(From::get(e), null), null);
    return 1;
}

// The value of an any entry as type From: 16- and 32-bit values in the data word, the others
// where the data word points (or the entry's inline area).
template <class From>
typename From::V any_value(obthis* s, OT_STACK_ENTRY* e)
{
    if constexpr (std::is_same_v<From, Int64> || std::is_same_v<From, Double> || std::is_same_v<From, Decimal>) {
        typename From::V v{};
        if (const void* p = ot_get_valptr(s, &e->node))
            memcpy(&v, p, sizeof v);
        return v;
    } else {
        return From::get(e);
    }
}

template <class From, class To>
void any_numeric(obthis* s, OT_STACK_ENTRY* e)
{
    const bool null = is_null(e);
    put<To>(e, convert_value<From, To>(any_value<From>(s, e), null), null);
}

// The error of an any that holds a type the conversion does not take, naming the held type (in
// the group of the running routine) and the target.
long conversion_error(obthis* s, unsigned short source, unsigned short target)
{
    OB_GROUP* group = rt_group_by_id(s, static_cast<unsigned short>(s->class_handle & 0xFFFF));
    return _rt_formatted_error(s, source == OT_TYPE_ANY ? kErrUninitialized : kErrCannotConvert,
                               ot_get_class_name(s, group, source), ot_get_class_name(s, group, target));
}

// The checks every any conversion makes before it looks at the type: an array, or no value.
// Answers -1 when the conversion may go on, else the answer of the error raised.
long any_precheck(obthis* s, const OT_STACK_ENTRY* e, bool char_arrays_allowed)
{
    if (ot_node_is_array(&e->node) && !(char_arrays_allowed && e->node.type == OT_TYPE_CHAR))
        return rt_error(s, kErrNonArrayExpected);
    if (e->node.type == OT_TYPE_VOID)
        return rt_error(s, kErrNoReturnValue);
    return -1;
}

template <class To>
long any_to_number(obthis* s, const unsigned short* ins)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    if (const long answer = any_precheck(s, e, false); answer >= 0)
        return answer;
    if (e->node.type == To::type)
        return 1;  // already the target: untouched, flags included
    switch (e->node.type) {
    case OT_TYPE_INT: any_numeric<Int16, To>(s, e); return 1;
    case OT_TYPE_UINT: any_numeric<UInt16, To>(s, e); return 1;
    case OT_TYPE_LONG: any_numeric<Int32, To>(s, e); return 1;
    case OT_TYPE_ULONG: any_numeric<UInt32, To>(s, e); return 1;
    case OT_TYPE_LONGLONG: any_numeric<Int64, To>(s, e); return 1;
    case OT_TYPE_REAL: any_numeric<Real, To>(s, e); return 1;
    case OT_TYPE_DOUBLE: any_numeric<Double, To>(s, e); return 1;
    case OT_TYPE_DEC: any_numeric<Decimal, To>(s, e); return 1;
    default: return conversion_error(s, e->node.type, To::type);
    }
}

// The any conversions that take their target type only.
long any_to_same(obthis* s, const unsigned short* ins, unsigned short target)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    if (const long answer = any_precheck(s, e, false); answer >= 0)
        return answer;
    return e->node.type == target ? 1 : conversion_error(s, e->node.type, target);
}

// A string entry's text (null for a null string or one without data).
const char* text_of(obthis* s, OT_STACK_ENTRY* e)
{
    return is_null(e) || !e->node.data ? nullptr : static_cast<const char*>(ot_get_valptr(s, &e->node));
}

void set_char(OT_STACK_ENTRY* e, unsigned char ch, bool null)
{
    e->node.data = ch;
    e->node.flags = static_cast<unsigned short>(OT_FLAGS_INLINE16 | (null ? OT_FLAG_NULL : 0));
    e->node.type = OT_TYPE_CHAR;
    e->lvalue = 0;
}

void set_string(OT_STACK_ENTRY* e, char* text, bool null)
{
    ot_node_set_ptr(&e->node, null ? nullptr : text);
    e->node.flags = static_cast<unsigned short>(OT_FLAGS_APART | (null ? OT_FLAG_NULL : 0));
    e->node.type = OT_TYPE_STRING;
    e->lvalue = OT_ENTRY_TEMPORARY;
}

}  // namespace

#define QW_CNV(name, body)                                                                                 \
    long QWAPI name(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long) \
    {                                                                                                      \
        return body;                                                                                       \
    }

// The numeric conversions of the opcode table.
QW_CNV(sm_cnv_int_to_uint, (numeric<Int16, UInt16>(s, ins)))
QW_CNV(sm_cnv_int_to_long, (numeric<Int16, Int32>(s, ins)))
QW_CNV(sm_cnv_int_to_ulong, (numeric<Int16, UInt32>(s, ins)))
QW_CNV(sm_cnv_int_to_longlong, (numeric<Int16, Int64>(s, ins)))
QW_CNV(sm_cnv_int_to_float, (numeric<Int16, Real>(s, ins)))
QW_CNV(sm_cnv_int_to_double, (numeric<Int16, Double>(s, ins)))
QW_CNV(sm_cnv_int_to_dec, (numeric<Int16, Decimal>(s, ins)))
QW_CNV(sm_cnv_uint_to_int, (numeric<UInt16, Int16>(s, ins)))
QW_CNV(sm_cnv_uint_to_long, (numeric<UInt16, Int32>(s, ins)))
QW_CNV(sm_cnv_uint_to_ulong, (numeric<UInt16, UInt32>(s, ins)))
QW_CNV(sm_cnv_uint_to_longlong, (numeric<UInt16, Int64>(s, ins)))
QW_CNV(sm_cnv_uint_to_float, (numeric<UInt16, Real>(s, ins)))
QW_CNV(sm_cnv_uint_to_double, (numeric<UInt16, Double>(s, ins)))
QW_CNV(sm_cnv_uint_to_dec, (numeric<UInt16, Decimal>(s, ins)))
QW_CNV(sm_cnv_long_to_int, (numeric<Int32, Int16>(s, ins)))
QW_CNV(sm_cnv_long_to_uint, (numeric<Int32, UInt16>(s, ins)))
QW_CNV(sm_cnv_long_to_ulong, (numeric<Int32, UInt32>(s, ins)))
QW_CNV(sm_cnv_long_to_longlong, (numeric<Int32, Int64>(s, ins)))
QW_CNV(sm_cnv_long_to_float, (numeric<Int32, Real>(s, ins)))
QW_CNV(sm_cnv_long_to_double, (numeric<Int32, Double>(s, ins)))
QW_CNV(sm_cnv_long_to_dec, (numeric<Int32, Decimal>(s, ins)))
QW_CNV(sm_cnv_ulong_to_int, (numeric<UInt32, Int16>(s, ins)))
QW_CNV(sm_cnv_ulong_to_uint, (numeric<UInt32, UInt16>(s, ins)))
QW_CNV(sm_cnv_ulong_to_long, (numeric<UInt32, Int32>(s, ins)))
QW_CNV(sm_cnv_ulong_to_longlong, (numeric<UInt32, Int64>(s, ins)))
QW_CNV(sm_cnv_ulong_to_float, (numeric<UInt32, Real>(s, ins)))
QW_CNV(sm_cnv_ulong_to_double, (numeric<UInt32, Double>(s, ins)))
QW_CNV(sm_cnv_ulong_to_dec, (numeric<UInt32, Decimal>(s, ins)))
QW_CNV(sm_cnv_longlong_to_int, (numeric<Int64, Int16>(s, ins)))
QW_CNV(sm_cnv_longlong_to_uint, (numeric<Int64, UInt16>(s, ins)))
QW_CNV(sm_cnv_longlong_to_long, (numeric<Int64, Int32>(s, ins)))
QW_CNV(sm_cnv_longlong_to_ulong, (numeric<Int64, UInt32>(s, ins)))
QW_CNV(sm_cnv_longlong_to_float, (numeric<Int64, Real>(s, ins)))
QW_CNV(sm_cnv_longlong_to_double, (numeric<Int64, Double>(s, ins)))
QW_CNV(sm_cnv_longlong_to_dec, (numeric<Int64, Decimal>(s, ins)))
QW_CNV(sm_cnv_float_to_int, (numeric<Real, Int16>(s, ins)))
QW_CNV(sm_cnv_float_to_uint, (numeric<Real, UInt16>(s, ins)))
QW_CNV(sm_cnv_float_to_long, (numeric<Real, Int32>(s, ins)))
QW_CNV(sm_cnv_float_to_ulong, (numeric<Real, UInt32>(s, ins)))
QW_CNV(sm_cnv_float_to_longlong, (numeric<Real, Int64>(s, ins)))
QW_CNV(sm_cnv_float_to_double, (numeric<Real, Double>(s, ins)))
QW_CNV(sm_cnv_float_to_dec, (numeric<Real, Decimal>(s, ins)))
QW_CNV(sm_cnv_double_to_int, (numeric<Double, Int16>(s, ins)))
QW_CNV(sm_cnv_double_to_uint, (numeric<Double, UInt16>(s, ins)))
QW_CNV(sm_cnv_double_to_long, (numeric<Double, Int32>(s, ins)))
QW_CNV(sm_cnv_double_to_ulong, (numeric<Double, UInt32>(s, ins)))
QW_CNV(sm_cnv_double_to_longlong, (numeric<Double, Int64>(s, ins)))
QW_CNV(sm_cnv_double_to_float, (numeric<Double, Real>(s, ins)))
QW_CNV(sm_cnv_double_to_dec, (numeric<Double, Decimal>(s, ins)))
QW_CNV(sm_cnv_dec_to_int, (numeric<Decimal, Int16>(s, ins)))
QW_CNV(sm_cnv_dec_to_uint, (numeric<Decimal, UInt16>(s, ins)))
QW_CNV(sm_cnv_dec_to_long, (numeric<Decimal, Int32>(s, ins)))
QW_CNV(sm_cnv_dec_to_ulong, (numeric<Decimal, UInt32>(s, ins)))
QW_CNV(sm_cnv_dec_to_longlong, (numeric<Decimal, Int64>(s, ins)))
QW_CNV(sm_cnv_dec_to_float, (numeric<Decimal, Real>(s, ins)))
QW_CNV(sm_cnv_dec_to_double, (numeric<Decimal, Double>(s, ins)))

// An entry whose value already sits in its inline area becomes a proper node of its type.
template <class T>
long inline_pointer(obthis* s, const unsigned short* ins)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    put<T>(e, T::get(e), is_null(e));
    return 1;
}
QW_CNV(sm_conv_dbl_rvalue_to_ptr, inline_pointer<Double>(s, ins))
QW_CNV(sm_conv_longlong_rvalue_to_ptr, inline_pointer<Int64>(s, ins))
QW_CNV(sm_conv_dec_rvalue_to_ptr, inline_pointer<Decimal>(s, ins))

long QWAPI sm_cnv_string_to_char(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    const bool null = is_null(e);
    const char* text = text_of(s, e);
    const unsigned char ch = text ? static_cast<unsigned char>(text[0]) : 0;
    if (text && rt_operand(ins, 2))
        ot_free_val_ptr(s, &e->node);
    set_char(e, ch, null);
    return 1;
}

long QWAPI sm_cnv_char_to_string(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    const bool null = is_null(e);
    set_string(e, null ? nullptr : ot_get_string_from_char(s, low16(e) & 0xFF), null);
    return 1;
}

long QWAPI sm_cnv_string_to_chararray(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    // The null bit is not looked at: a string without data gives an empty array.
    const char* text = e->node.data ? static_cast<const char*>(ot_get_valptr(s, &e->node)) : "";
    OT_DATA_NODE array = {};
    ot_create_chararray_from_string(s, text ? text : "", &array);
    if (e->node.data && rt_operand(ins, 2))
        ot_free_val_ptr(s, &e->node);
    e->node = array;
    e->lvalue = OT_ENTRY_TEMPORARY;
    return 1;
}

long QWAPI sm_cnv_string_to_bounded_chararray(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*,
                                              unsigned long)
{
    // The depth counts the two bound entries above the string.
    OT_STACK_ENTRY* e = at_depth(s, ins);
    const OT_STACK_ENTRY* lower = ot_stack_pop(s);
    const OT_STACK_ENTRY* upper = ot_stack_pop(s);
    const long bounds[2] = {static_cast<long>(lower->node.data), static_cast<long>(upper->node.data)};
    const char* text = text_of(s, e);
    OT_DATA_NODE array = {};
    ot_create_bounded_chararray_from_string(s, text, bounds, &array);
    if (e->node.data && rt_operand(ins, 2))
        ot_free_val_ptr(s, &e->node);
    e->node = array;
    e->lvalue = OT_ENTRY_TEMPORARY;
    return 1;
}

long QWAPI sm_cnv_chararray_to_string(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    const bool null = is_null(e);
    set_string(e, null ? nullptr : ot_get_string_from_chararray(s, static_cast<OB_NARRAY*>(ot_node_ptr(&e->node))),
               null);
    return 1;
}

QW_CNV(sm_cnv_any_to_int, any_to_number<Int16>(s, ins))
QW_CNV(sm_cnv_any_to_uint, any_to_number<UInt16>(s, ins))
QW_CNV(sm_cnv_any_to_long, any_to_number<Int32>(s, ins))
QW_CNV(sm_cnv_any_to_ulong, any_to_number<UInt32>(s, ins))
QW_CNV(sm_cnv_any_to_longlong, any_to_number<Int64>(s, ins))
QW_CNV(sm_cnv_any_to_float, any_to_number<Real>(s, ins))
QW_CNV(sm_cnv_any_to_double, any_to_number<Double>(s, ins))
QW_CNV(sm_cnv_any_to_dec, any_to_number<Decimal>(s, ins))
QW_CNV(sm_cnv_any_to_bool, any_to_same(s, ins, OT_TYPE_BOOL))
QW_CNV(sm_cnv_any_to_binary, any_to_same(s, ins, OT_TYPE_BLOB))
QW_CNV(sm_cnv_any_to_date, any_to_same(s, ins, OT_TYPE_DATE))
QW_CNV(sm_cnv_any_to_time, any_to_same(s, ins, OT_TYPE_TIME))
QW_CNV(sm_cnv_any_to_datetime, any_to_same(s, ins, OT_TYPE_DATETIME))
QW_CNV(sm_cnv_any_to_handle, any_to_same(s, ins, OT_TYPE_OBJHANDLE))

long QWAPI sm_cnv_any_to_string(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    if (const long answer = any_precheck(s, e, true); answer >= 0)
        return answer;
    const bool null = is_null(e);
    if (ot_node_is_array(&e->node)) {
        set_string(e, null ? nullptr : ot_get_string_from_chararray(s, static_cast<OB_NARRAY*>(ot_node_ptr(&e->node))),
                   null);
        return 1;
    }
    switch (e->node.type) {
    case OT_TYPE_STRING: return 1;
    case OT_TYPE_CHAR: set_string(e, null ? nullptr : ot_get_string_from_char(s, low16(e) & 0xFF), null); return 1;
    default: return conversion_error(s, e->node.type, OT_TYPE_STRING);
    }
}

long QWAPI sm_cnv_any_to_char(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    if (const long answer = any_precheck(s, e, false); answer >= 0)
        return answer;
    switch (e->node.type) {
    case OT_TYPE_CHAR: return 1;
    case OT_TYPE_STRING: {
        const char* text = text_of(s, e);
        set_char(e, text ? static_cast<unsigned char>(text[0]) : 0, is_null(e));
        return 1;
    }
    default: return conversion_error(s, e->node.type, OT_TYPE_CHAR);
    }
}

// An enumerated value converts only to its own enumeration: both types resolved to their
// defining class (the entry's from the system type group when its handle says so).
long QWAPI sm_cnv_any_to_enum(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    if (const long answer = any_precheck(s, e, false); answer >= 0)
        return answer;
    const unsigned short type = e->node.type, target = rt_operand(ins, 2);
    if (ot_type_is_class(type) && ot_node_style(&e->node) != OT_STYLE_APART) {
        OB_GROUP* group = (type & OT_CLASS_SPACE_MASK) == OT_CLASS_SYSTEM ? s->system_group : s->current_group;
        OB_GROUP* target_group = s->current_group;
        unsigned short id = type, target_id = target;
        ob_class_indirect(s, &group, &id);
        ob_class_indirect(s, &target_group, &target_id);
        if (group == target_group && (id & OT_CLASS_SLOT_MASK) == (target_id & OT_CLASS_SLOT_MASK))
            return 1;
    }
    return conversion_error(s, type, target);
}

// An any holding an object converts to the class or one of its ancestors (an autoinstantiated
// instance is copied); a one-dimensional array becomes a new instance whose user fields take its
// items.
long QWAPI sm_cnv_any_to_object(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    constexpr long kErrArrayDimensions = 20561;  // "Invalid conversion of %d dimensional array to object"
    OT_STACK_ENTRY* e = at_depth(s, ins);
    const unsigned short target = rt_operand(ins, 2);
    OT_DATA_NODE& n = e->node;
    if (ot_node_is_array(&n)) {
        auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(&n));
        const long dimensions = array ? array->dimensions : 0;
        if (dimensions != 1)
            return _rt_formatted_error(s, kErrArrayDimensions, dimensions);
        OB_RTINST* instance = ot_convert_array_to_object(s, array, static_cast<unsigned long>(target) << 16);
        if (!instance)
            return 0;
        ob_narray_free_values(s, array);
        ot_node_set_ptr(&n, instance);
        n.flags = static_cast<unsigned short>(OT_FLAGS_APART | (n.flags & OT_FLAG_NULL));
        n.type = target;
        return 1;
    }
    if (n.type == OT_TYPE_VOID)
        return rt_error(s, kErrNoReturnValue);
    if (!ot_type_is_class(n.type) || ot_node_style(&n) != OT_STYLE_APART)
        return conversion_error(s, n.type, target);
    auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(&n));
    if (is_null(e) || !instance)
        return 1;
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(instance);
    OB_GROUP* target_group = (target & OT_CLASS_SPACE_MASK) == OT_CLASS_SYSTEM ? s->system_group : s->current_group;
    unsigned short target_id = target;
    if (target_group)
        ob_class_indirect(s, &target_group, &target_id);
    if (!cls || !target_group || ob_find_type_ancestor(s, target_group, target_id, cls->group, cls->class_id) != 1) {
        OB_GROUP* group = rt_group_by_id(s, static_cast<unsigned short>(s->class_handle & 0xFFFF));
        return _rt_formatted_error(s, kErrCannotConvert, ob_rtinst_class_name(instance),
                                   ot_get_class_name(s, group, target));
    }
    OB_GROUP* g = cls->group;
    unsigned short id = cls->class_id;
    OB_CLASS_ENTRY* entry = ob_get_class_entry(s, &g, &id);
    if (entry && entry->slot && (entry->slot->flags & OB_SLOT_AUTOINSTANTIATE))
        ot_node_set_ptr(&n, ob_copy_rtinst(s, instance));
    return 1;
}
