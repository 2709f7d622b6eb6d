// Operators on the any type: the operation is chosen by the operands' run-time types. Numbers are
// combined in their common type (ot_math_type_convert: never in int or uint), texts and blobs
// concatenate, comparisons give booleans, logical operators need booleans. Results are new value
// nodes: long, ulong and real in the data word, double, decimal, longlong, strings and blobs in
// new storage of the lvalue sub-pool. A null operand gives a null result of the result type. A
// wrong pair of types raises 20540, a wrong single type 20541, an array 20529; operators answer 1
// or the answer of the error they raised.
// Relies on the value nodes and simple types, value storage and strings, the decimal and date
// operations of the values core, the object manager's value allocations and the class queries.
#include "interpreter/interpreter.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

constexpr long kErrDivideByZero = 20501;
constexpr long kErrStringTooLong = 20516;
constexpr long kErrOverflow = 20525;
constexpr long kErrNegativePower = 20527;
constexpr long kErrNonArrayExpected = 20529;
constexpr long kErrMismatched = 20540;  // "Mismatched ANY data types in expression: %s, %s"
constexpr long kErrIllegal = 20541;     // "Illegal ANY data type in expression: %s"
// One flag set for each way a result is held: Inline16 for boolean, int and uint, Inline32 for
// long and ulong, Real for real, and Apart where the data word is the address of a value. set_node
// adds the null flag on top.
constexpr unsigned short kResultFlagsInline16 = 0x0500, kResultFlagsReal = 0x0900, kResultFlagsApart = 0x0D00,
                         kResultFlagsInline32 = 0x1D00;

// The array test comes first because an array node carries its elements' type: an array of long
// would otherwise pass as a number.
bool numeric(const OT_DATA_NODE* n) { return !ot_node_is_array(n) && ot_type_attr(n->type) == OT_ATTR_NUMERIC; }
bool is_null(const OT_DATA_NODE* n) { return ot_node_is_null(n); }

OB_GROUP* running_group(obthis* s) { return rt_group_by_id(s, rt_current_group_id(s)); }
const char* name_of(obthis* s, const OT_DATA_NODE* n) { return ot_get_class_name(s, running_group(s), n->type); }

long mismatched(obthis* s, const OT_DATA_NODE* a, const OT_DATA_NODE* b)
{
    return _rt_formatted_error(s, kErrMismatched, name_of(s, a), name_of(s, b));
}
long illegal(obthis* s, const OT_DATA_NODE* n) { return _rt_formatted_error(s, kErrIllegal, name_of(s, n)); }

// A numeric operand, read once: integers as a 64-bit value, reals and doubles as a double,
// decimals as a record.
struct Number {
    // Tells which of the three value members counts; the others keep their zero defaults, so
    // Number{OT_TYPE_INT} is an integer 0.
    unsigned short type;
    long long i = 0;
    double d = 0;
    PSH_DEC dec = {};
};

// Takes the value out of the node without looking at its null flag, so callers test for null
// themselves. Types held apart are reached through ot_get_valptr, and a missing value reads as
// zero.
Number read(obthis* s, OT_DATA_NODE* n)
{
    Number v{n->type};
    const void* p = nullptr;
    switch (n->type) {
    // The cast decides the sign: a low half of 0xFFFF reads as -1 for int and as 65535 for uint.
    // The upper half of the data word is ignored.
    case OT_TYPE_INT: v.i = static_cast<short>(n->data & 0xFFFF); break;
    case OT_TYPE_UINT: v.i = static_cast<unsigned short>(n->data & 0xFFFF); break;
    case OT_TYPE_LONG: v.i = static_cast<long>(n->data); break;
    case OT_TYPE_ULONG: v.i = static_cast<long long>(n->data); break;
    case OT_TYPE_REAL: {
        float f;
        // The data word holds the float's bit pattern, so the bytes are copied; a cast would
        // convert the integer instead.
        memcpy(&f, &n->data, sizeof f);
        v.d = f;
        break;
    }
    case OT_TYPE_LONGLONG:
        if ((p = ot_get_valptr(s, n)))
            memcpy(&v.i, p, sizeof v.i);
        break;
    case OT_TYPE_DOUBLE:
        if ((p = ot_get_valptr(s, n)))
            memcpy(&v.d, p, sizeof v.d);
        break;
    case OT_TYPE_DEC:
        if ((p = ot_get_valptr(s, n)))
            memcpy(&v.dec, p, sizeof v.dec);
        else
            ZeroDecimal(&v.dec);
        break;
    default: break;
    }
    return v;
}

bool is_floating(unsigned short t) { return t == OT_TYPE_REAL || t == OT_TYPE_DOUBLE; }

long long to_int64(const Number& v)
{
    if (v.type == OT_TYPE_DEC) {
        int64_t x = 0;
        ConvDecToLonglong(&x, &v.dec);
        return x;
    }
    if (is_floating(v.type)) {
        // Converting an out-of-range double to an integer is undefined in C++, so such values
        // answer INT64_MIN. The condition is written negated so that a NaN, which fails both
        // comparisons, lands here too. The upper bound is exclusive because 2^63 itself does not
        // fit.
        if (!(v.d >= -9223372036854775808.0 && v.d < 9223372036854775808.0))
            return INT64_MIN;
        return static_cast<long long>(v.d);
    }
    return v.i;
}

double to_double(const Number& v)
{
    if (v.type == OT_TYPE_DEC) {
        double d = 0;
        ConvDecToDouble(&d, &v.dec);
        return d;
    }
    return is_floating(v.type) ? v.d : static_cast<double>(v.i);
}

PSH_DEC to_dec(const Number& v)
{
    PSH_DEC r;
    ZeroDecimal(&r);
    if (v.type == OT_TYPE_DEC)
        return v.dec;
    if (v.type == OT_TYPE_REAL) {
        // The real was widened to double when read. Narrowing it back is exact and lets the float
        // conversion see a real rather than the extra digits of its double form, such as
        // 0.10000000149 for 0.1.
        const float f = static_cast<float>(v.d);
        ConvFloatToDecimal(&r, &f);
    } else if (v.type == OT_TYPE_DOUBLE) {
        ConvDoubleToDecimal(&r, &v.d);
    } else {
        const int64_t x = v.i;
        ConvLonglongToDecimal(&r, &x);
    }
    return r;
}

// Overwrites all three fields and frees nothing that out held before. Since out may be one of the
// operands, callers must have finished reading them by now.
void set_node(OT_DATA_NODE* out, unsigned long data, unsigned short flags, unsigned short type, bool null)
{
    out->data = data;
    out->flags = static_cast<unsigned short>(flags | (null ? OT_FLAG_NULL : 0));
    out->type = type;
}

// The result writers of each common type.
void put_integer(obthis* s, OT_DATA_NODE* out, unsigned short type, long long v, bool null)
{
    // A longlong does not fit the 32-bit data word, so it gets its own storage and the word holds
    // the address. Other integer types keep their low 32 bits in the word: -1 becomes 0xFFFFFFFF.
    if (type == OT_TYPE_LONGLONG) {
        long long* p = ob_alloc_longlong(s);
        if (p)
            *p = v;
        set_node(out, reinterpret_cast<unsigned long>(p), kResultFlagsApart, type, null);
    } else {
        set_node(out, static_cast<unsigned long>(static_cast<uint64_t>(v)), kResultFlagsInline32, type, null);
    }
}
void put_floating(obthis* s, OT_DATA_NODE* out, unsigned short type, double v, bool null)
{
    if (type == OT_TYPE_REAL) {
        const float f = static_cast<float>(v);
        unsigned long bits;
        memcpy(&bits, &f, sizeof bits);
        set_node(out, bits, kResultFlagsReal, type, null);
    } else {
        double* p = ob_alloc_double(s);
        if (p)
            *p = v;
        set_node(out, reinterpret_cast<unsigned long>(p), kResultFlagsApart, type, null);
    }
}
void put_decimal(obthis* s, OT_DATA_NODE* out, const PSH_DEC& v, bool null)
{
    PSH_DEC* p = ob_alloc_dec(s);
    if (p)
        *p = v;
    set_node(out, reinterpret_cast<unsigned long>(p), kResultFlagsApart, OT_TYPE_DEC, null);
}
void put_boolean(OT_DATA_NODE* out, bool v, bool null) { set_node(out, v ? 1 : 0, kResultFlagsInline16, OT_TYPE_BOOL, null); }

// The negated comparison makes infinity and NaN count as overflow, and also a magnitude exactly
// equal to the type's maximum.
bool overflowed(unsigned short type, double r) { return !(std::fabs(r) < (type == OT_TYPE_REAL ? FLT_MAX : DBL_MAX)); }

enum class Op { Add, Sub, Mul, Div, Pow, Mod, Min, Max };

// The arithmetic of two numbers in their common type. The result is written before an error on
// overflow (the instruction's fallback), not before a zero divisor.
long arithmetic(obthis* s, OT_DATA_NODE* out, OT_DATA_NODE* a, OT_DATA_NODE* b, Op op)
{
    // The common type fixes both the way of calculating and the type of the result, also when the
    // result is null.
    unsigned short type = ot_math_type_convert(a->type, b->type);
    // Whole numbers divide as doubles, so 7 / 2 gives 3.5 and not 3. The integer switch at the end
    // therefore has nothing to do for Div.
    if (op == Op::Div && (type == OT_TYPE_LONG || type == OT_TYPE_ULONG || type == OT_TYPE_LONGLONG))
        type = OT_TYPE_DOUBLE;
    // The null state and both values are taken before any result is written, which keeps the
    // calculation right when out is the same node as a or b.
    const bool null = is_null(a) || is_null(b);
    const Number x = read(s, a), y = read(s, b);
    // Null is settled before the divisor is looked at: null / 0 gives a null result and no error
    // 20501. The null node still carries a zero of the common type.
    if (null) {
        if (type == OT_TYPE_DEC)
            put_decimal(s, out, to_dec(Number{OT_TYPE_INT}), true);
        else if (is_floating(type))
            put_floating(s, out, type, 0, true);
        else
            put_integer(s, out, type, 0, true);
        return 1;
    }
    if (type == OT_TYPE_DEC) {
        const PSH_DEC p = to_dec(x), q = to_dec(y);
        PSH_DEC zero, r;
        ZeroDecimal(&zero);
        ZeroDecimal(&r);
        // A zero divisor returns here with out untouched, for the remainder as well as for the
        // division.
        if ((op == Op::Div || op == Op::Mod) && CompareDecimal(&zero, &q) == 0)
            return rt_error(s, kErrDivideByZero);
        if (op == Op::Pow) {
            const double base = to_double(x), exponent = to_double(y);
            // A negative base needs a whole exponent, tested by a round trip through a 32-bit
            // integer: -8 to the power 2 passes, while -8 to the power 0.5 comes back as 0 and
            // raises 20527.
            if (base < 0 && exponent != static_cast<double>(static_cast<int32_t>(exponent)))
                return rt_error(s, kErrNegativePower);
        }
        switch (op) {
        case Op::Add: AddDecimal(&r, &p, &q); break;
        case Op::Sub: SubtractDecimal(&r, &p, &q); break;
        case Op::Mul: MultiplyDecimal(&r, &p, &q); break;
        case Op::Div: DivideDecimal(&r, &p, &q); break;
        case Op::Pow: PowerDecimal(&r, &p, &q); break;
        case Op::Mod: ModuloDecimal(&r, &p, &q); break;
        case Op::Min: MinimumDecimal(&r, &q, &p); break;  // the right one when equal
        case Op::Max: MaximumDecimal(&r, &q, &p); break;
        }
        put_decimal(s, out, r, false);
        return 1;
    }
    if (is_floating(type)) {
        // Both operands are calculated as doubles even when the common type is real; the rounding
        // to real comes after the operation.
        const double p = to_double(x), q = to_double(y);
        double r = 0;
        switch (op) {
        case Op::Add: r = p + q; break;
        case Op::Sub: r = p - q; break;
        case Op::Mul: r = p * q; break;
        case Op::Div:
            if (q == 0)
                return rt_error(s, kErrDivideByZero);
            r = p / q;
            break;
        case Op::Pow:
            if (p < 0 && q != static_cast<double>(static_cast<int32_t>(q)))
                return rt_error(s, kErrNegativePower);
            r = std::pow(p, q);
            break;
        case Op::Mod:
            // Unlike the floating division above, the remainder leaves a null zero in out before
            // it raises the error.
            if (q == 0) {
                put_floating(s, out, type, 0, true);
                return rt_error(s, kErrDivideByZero);
            }
            // The result takes the sign of the left operand: -7 mod 3 gives -1.
            r = std::fmod(p, q);
            break;
        // When the operands are equal, or one is a NaN, the comparison is false and the right
        // operand is the result. Max follows the same rule.
        case Op::Min: r = q > p ? p : q; break;
        case Op::Max: r = q < p ? p : q; break;
        }
        // Rounding comes before the overflow test so that the test sees the value that will be
        // stored: 1e30 * 1e30 is fine as a double but becomes infinite as a real.
        if (type == OT_TYPE_REAL)
            r = static_cast<float>(r);
        // Real sums and differences are not checked.
        const bool checked = type == OT_TYPE_DOUBLE || (op != Op::Add && op != Op::Sub);
        // Remainder, minimum and maximum are left out of the test. A double product such as 1e308
        // * 10 is stored as infinity and then raises 20525.
        const bool overflow = checked && (op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Div || op == Op::Pow) &&
                              overflowed(type, r);
        put_floating(s, out, type, r, false);
        return overflow ? rt_error(s, kErrOverflow) : 1;
    }
    // long, ulong, longlong: wrap in the width; the power goes through double and truncates.
    const bool wide = type == OT_TYPE_LONGLONG;
    const bool is_unsigned = type == OT_TYPE_ULONG;
    // Brings a 64-bit value back to the width and sign of the result type. For long, 2147483647 +
    // 1 becomes -2147483648; for ulong, 4294967295 + 1 becomes 0. A longlong passes unchanged.
    auto narrow = [&](long long v) -> long long {
        if (wide)
            return v;
        return is_unsigned ? static_cast<long long>(static_cast<uint32_t>(v))
                           : static_cast<long long>(static_cast<int32_t>(static_cast<uint32_t>(v)));
    };
    // The operands are narrowed too, so in a ulong operation an operand of -1 takes part as
    // 4294967295.
    const long long p = narrow(to_int64(x)), q = narrow(to_int64(y));
    // Sums, differences and products use the unsigned copies because unsigned arithmetic wraps by
    // definition, while overflow of a signed integer is undefined in C++.
    const uint64_t up = static_cast<uint64_t>(p), uq = static_cast<uint64_t>(q);
    long long r = 0;
    switch (op) {
    case Op::Add: r = static_cast<long long>(up + uq); break;
    case Op::Sub: r = static_cast<long long>(up - uq); break;
    case Op::Mul: r = static_cast<long long>(up * uq); break;
    case Op::Pow: {
        // 2 to the power -1 is 0.5 and truncates to 0. A power beyond 64 bits becomes INT64_MIN in
        // to_int64, whose low 32 bits are 0, so 10 to the power 20 gives 0 as a long.
        const double v = std::pow(static_cast<double>(p), static_cast<double>(q));
        r = to_int64(Number{OT_TYPE_DOUBLE, 0, v});
        break;
    }
    case Op::Mod:
        // As with the floating remainder, out receives a null zero before the error is raised.
        if (q == 0) {
            put_integer(s, out, type, 0, true);
            return rt_error(s, kErrDivideByZero);
        }
        // The most negative value mod -1 would trap the processor; the remainder is 0.
        r = q == -1 ? 0 : (is_unsigned ? static_cast<long long>(up % uq) : p % q);
        break;
    case Op::Min: r = q > p ? p : q; break;
    case Op::Max: r = q < p ? p : q; break;
    case Op::Div: break;  // divides as double above
    }
    put_integer(s, out, type, narrow(r), false);
    return 1;
}

// The types whose values consume may release. Objects, decimals, doubles and longlongs are not
// among them and stay as they are.
bool consumed(unsigned short t)
{
    return t == OT_TYPE_STRING || t == OT_TYPE_BLOB || t == OT_TYPE_DATE || t == OT_TYPE_TIME || t == OT_TYPE_DATETIME;
}

// Frees what a comparison or concatenation consumed (never pool or stack data).
void consume(obthis* s, OT_DATA_NODE* n)
{
    // The array test matters because an array of strings also has the type string, and its data is
    // an array, not a string. A null node has nothing to give up.
    if (!ot_node_is_array(n) && consumed(n->type) && !is_null(n))
        ot_free_val_ptr(s, n);
}

long concatenate(obthis* s, OT_DATA_NODE* out, OT_DATA_NODE* a, OT_DATA_NODE* b)
{
    const bool null = is_null(a) || is_null(b);
    void* result = nullptr;
    long answer = 1;
    if (!null) {
        // Looking at one operand is enough, since binary comes here only when both have the same
        // type, string or blob.
        if (a->type == OT_TYPE_STRING) {
            const char* x = static_cast<const char*>(ot_get_valptr(s, a));
            const char* y = static_cast<const char*>(ot_get_valptr(s, b));
            const unsigned long long total = strlen(x ? x : "") + strlen(y ? y : "") + 1ull;
            if (total > 0xFFFFFFFFull)
                answer = rt_error(s, kErrStringTooLong);
            else
                result = ot_string_cat(s, x ? x : "", y ? y : "");
        } else {
            result = ot_binary_cat(s, ot_get_valptr(s, a), ot_get_valptr(s, b));
        }
    }
    const unsigned short type = a->type;
    // The joined value already exists, so both operands are given up, even when an error was
    // raised. A string is then flagged null so that its released address is not used as a value
    // again; if a and b are one node, the second round finds it null and skips it.
    for (OT_DATA_NODE* n : {a, b}) {
        consume(s, n);
        if (type == OT_TYPE_STRING)
            n->flags |= OT_FLAG_NULL;
    }
    // Written after the operands were flagged: if out is one of them, this replaces its null flag
    // with the result's own flags. After an error out is not written here.
    if (answer == 1)
        set_node(out, reinterpret_cast<unsigned long>(result), kResultFlagsApart, type, null);
    return answer;
}

long binary(obthis* s, OT_DATA_NODE* out, OT_DATA_NODE* a, OT_DATA_NODE* b, Op op)
{
    if (!s || !out || !a || !b)
        return 0;
    // Arrays are refused before the types are compared, so an array of long plus a long raises
    // 20529 and not 20540.
    if (ot_node_is_array(a) || ot_node_is_array(b))
        return rt_error(s, kErrNonArrayExpected);
    if (numeric(a) && numeric(b))
        return arithmetic(s, out, a, b, op);
    // Both types must be identical: a string plus a char goes on to the mismatch error, as does
    // any operation but Add on two strings.
    if (op == Op::Add && a->type == b->type && (a->type == OT_TYPE_STRING || a->type == OT_TYPE_BLOB))
        return concatenate(s, out, a, b);
    return mismatched(s, a, b);
}

// A three-way answer (-1, 0, 1), or 2 for operands that do not order (a value that is not a number).
constexpr int kUnordered = 2;
template <class V>
int three_way(V a, V b)
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    // With a NaN all three comparisons fail, and the answer is kUnordered.
    return a == b ? 0 : kUnordered;
}

int compare_numbers(obthis* s, OT_DATA_NODE* a, OT_DATA_NODE* b)
{
    // Values are compared as the common type sees them, not as they were stored, so the conversion
    // can change the outcome.
    const unsigned short type = ot_math_type_convert(a->type, b->type);
    const Number x = read(s, a), y = read(s, b);
    switch (type) {
    case OT_TYPE_DEC: {
        const PSH_DEC p = to_dec(x), q = to_dec(y);
        const int c = CompareDecimal(&p, &q);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // At real precision some different numbers coincide: 16777217 and 16777216 both round to
    // 16777216 and compare equal.
    case OT_TYPE_REAL: return three_way(static_cast<float>(to_double(x)), static_cast<float>(to_double(y)));
    case OT_TYPE_DOUBLE: return three_way(to_double(x), to_double(y));
    // A negative operand wraps before the comparison: -1 counts as 4294967295 and is greater than
    // 1.
    case OT_TYPE_ULONG:
        return three_way(static_cast<uint32_t>(to_int64(x)), static_cast<uint32_t>(to_int64(y)));
    case OT_TYPE_LONGLONG: return three_way(to_int64(x), to_int64(y));
    default:
        return three_way(static_cast<int32_t>(static_cast<uint32_t>(to_int64(x))),
                         static_cast<int32_t>(static_cast<uint32_t>(to_int64(y))));
    }
}

// Comparison functions may answer any positive or negative number, while holds tests for exactly 1
// and -1. A difference of 30 must become 1 here.
int sign(long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

const PSH_TIME* time_of(obthis* s, OT_DATA_NODE* n) { return static_cast<const PSH_TIME*>(ot_get_valptr(s, n)); }

bool orderable(unsigned short t)
{
    return t == OT_TYPE_STRING || t == OT_TYPE_CHAR || t == OT_TYPE_DATE || t == OT_TYPE_TIME || t == OT_TYPE_DATETIME;
}

// Expects two non-null operands that compare has already matched by type. For types without an
// order the answer 1 means only "different"; compare has refused the ordering relations for them
// beforehand.
int compare_same(obthis* s, OT_DATA_NODE* a, OT_DATA_NODE* b, bool ordering)
{
    switch (a->type) {
    case OT_TYPE_STRING: {
        const char* x = static_cast<const char*>(ot_get_valptr(s, a));
        const char* y = static_cast<const char*>(ot_get_valptr(s, b));
        return sign(ot_ansi_strcmp(s, x ? x : "", y ? y : ""));
    }
    case OT_TYPE_CHAR:
        // Ordering goes through the character comparison of the storage layer on one byte, while
        // equality compares the low 16 bits as they are.
        return ordering ? sign(qwstg_lchrcmp(a->data & 0xFF, b->data & 0xFF)) : three_way(a->data & 0xFFFF, b->data & 0xFFFF);
    case OT_TYPE_DATE: return sign(shdtDiffDate(time_of(s, a), time_of(s, b)));
    case OT_TYPE_TIME: return sign(shdtDiffTime(time_of(s, a), time_of(s, b)));
    case OT_TYPE_DATETIME: {
        // The time of day decides only when the dates agree: 23:00 on one day is before 01:00 on
        // the next.
        const long d = shdtDiffDate(time_of(s, a), time_of(s, b));
        return d ? sign(d) : sign(shdtDiffTime(time_of(s, a), time_of(s, b)));
    }
    default: break;
    }
    if (a->type == OT_TYPE_BLOB) {
        const void* x = ot_get_valptr(s, a);
        const void* y = ot_get_valptr(s, b);
        // A blob starts with its 4-byte length, and the contents follow at offset 4. A missing
        // blob keeps length 0, and the test for 0 below keeps the byte comparison away from null
        // pointers.
        unsigned long lx = 0, ly = 0;
        if (x)
            memcpy(&lx, x, sizeof lx);
        if (y)
            memcpy(&ly, y, sizeof ly);
        return lx == ly && (lx == 0 || qwstg_huge_memcmp(static_cast<const char*>(x) + 4, static_cast<const char*>(y) + 4, lx) == 0)
                   ? 0
                   : 1;
    }
    // For a 16-bit inline value the upper half is ignored, so 0x00010001 equals 0x00000001.
    // Otherwise the whole word counts, which for objects held by address means the same instance,
    // not equal contents.
    const unsigned long mask = ot_node_style(a) == OT_STYLE_INLINE16 ? 0xFFFFul : 0xFFFFFFFFul;
    return (a->data & mask) == (b->data & mask) ? 0 : 1;
}

enum class Rel { Eq, Ne, Gt, Lt, Ge, Le };

// Unordered operands (2) satisfy Ne and no other relation: a NaN differs from itself, yet is
// neither less nor greater than anything.
bool holds(Rel r, int c)
{
    switch (r) {
    case Rel::Eq: return c == 0;
    case Rel::Ne: return c != 0;
    case Rel::Gt: return c == 1;
    case Rel::Lt: return c == -1;
    case Rel::Ge: return c == 1 || c == 0;
    case Rel::Le: return c == -1 || c == 0;
    }
    return false;
}

bool is_char_array(const OT_DATA_NODE* n) { return ot_node_is_array(n) && n->type == OT_TYPE_CHAR; }

long compare(obthis* s, OT_DATA_NODE* out, OT_DATA_NODE* a, OT_DATA_NODE* b, Rel rel)
{
    if (!s || !out || !a || !b)
        return 0;
    const bool ordering = rel != Rel::Eq && rel != Rel::Ne;
    const bool null = is_null(a) || is_null(b);
    if (ot_node_is_array(a) || ot_node_is_array(b)) {
        // A null beside an array gives a null boolean at once, before asking whether the two could
        // be compared at all.
        if (null) {
            put_boolean(out, false, true);
            return 1;
        }
        OT_DATA_NODE* array = ot_node_is_array(a) ? a : b;
        OT_DATA_NODE* other = array == a ? b : a;
        if (is_char_array(array) && !ot_node_is_array(other) && other->type == OT_TYPE_STRING) {
            char* text = ot_get_string_from_chararray(s, static_cast<OB_NARRAY*>(ot_node_ptr(array)));
            const char* t = static_cast<const char*>(ot_get_valptr(s, other));
            int c = sign(ot_ansi_strcmp(s, text ? text : "", t ? t : ""));
            // The comparison put the array's text first, so the answer is turned round when the
            // array is the right operand. For "abc" < array "abd", comparing "abd" with "abc"
            // gives 1, which becomes -1, and Lt holds.
            if (array == b)
                c = -c;
            // The text built from the array is a temporary that belongs to this function; it is
            // freed once the comparison is done.
            if (text)
                qwstg_fee(s->storage, text);
            consume(s, other);
            put_boolean(out, holds(rel, c), false);
            return 1;
        }
        if (!ordering && ot_node_is_array(a) && ot_node_is_array(b)) {
            long array_null = 0;
            const bool equal = ot_is_array_eq(s, ot_node_ptr(a), ot_node_ptr(b), &array_null) != 0;
            // For Eq the answer is passed on, for Ne it is inverted. When array_null comes back
            // set, the boolean is null whatever its value.
            put_boolean(out, equal == (rel == Rel::Eq), array_null != 0);
            return 1;
        }
        // What remains is an ordering of two arrays, or an array beside a single value other than
        // the char array and string pair.
        return rt_error(s, kErrNonArrayExpected);
    }
    int c = 0;
    if (numeric(a) && numeric(b)) {
        c = null ? 0 : compare_numbers(s, a, b);
    } else if ((a->type == OT_TYPE_STRING && b->type == OT_TYPE_CHAR) ||
               (a->type == OT_TYPE_CHAR && b->type == OT_TYPE_STRING)) {
        // Only the string's first byte counts.
        OT_DATA_NODE* text = a->type == OT_TYPE_STRING ? a : b;
        OT_DATA_NODE* ch = text == a ? b : a;
        if (!null) {
            const char* t = static_cast<const char*>(ot_get_valptr(s, text));
            // An empty or missing string counts as character 0. Thus "Apple" equals 'A', and an
            // empty string differs from it.
            const unsigned first = t ? static_cast<unsigned char>(t[0]) : 0;
            const unsigned other = ch->data & 0xFF;
            c = ordering ? sign(qwstg_lchrcmp(first, other)) : (first == other ? 0 : 1);
            // The comparison was made string first, so a string on the right needs the opposite
            // sign. Ne is unaffected, as it asks only for a value other than 0.
            if (text == b)
                c = c == 1 ? -1 : c == -1 ? 1 : c;
        }
        consume(s, text);
    } else {
        // Copies, because resolving a class overwrites the handle it is given; the nodes keep
        // their own types.
        unsigned short ta = a->type, tb = b->type;
        if (ta != tb && !ordering &&
            ((ta & OT_CLASS_SPACE_MASK) == OT_CLASS_SYSTEM) != ((tb & OT_CLASS_SPACE_MASK) == OT_CLASS_SYSTEM)) {
            // One system-class handle: the other is resolved to its defining class once.
            OB_GROUP* group = running_group(s);
            if ((ta & OT_CLASS_SPACE_MASK) == OT_CLASS_SYSTEM)
                ob_class_indirect(s, &group, &tb);
            else
                ob_class_indirect(s, &group, &ta);
        }
        if (ta != tb)
            return mismatched(s, a, b);
        // Ordering booleans, blobs, objects and the like has no meaning: refused as a mismatch.
        if (ordering && !orderable(a->type))
            return mismatched(s, a, b);
        if (!null)
            c = compare_same(s, a, b, ordering);
        // Released only after the comparison has read them. The mismatch returns above leave both
        // operands unreleased.
        consume(s, a);
        consume(s, b);
    }
    // With a null operand c is still 0, which Eq, Ge and Le would accept; the null test keeps the
    // data word of a null result at false.
    put_boolean(out, !null && holds(rel, c), null);
    return 1;
}

bool is_boolean(const OT_DATA_NODE* n) { return !ot_node_is_array(n) && n->type == OT_TYPE_BOOL; }


enum class Unary { Neg, Abs, Ceiling };

// Negation, Abs and Ceiling in the operand's own type.
long unary(obthis* s, OT_DATA_NODE* out, OT_DATA_NODE* a, Unary op)
{
    if (!s || !out || !a)
        return 0;
    if (ot_node_is_array(a))
        return rt_error(s, kErrNonArrayExpected);
    if (!numeric(a))
        return illegal(s, a);
    const bool null = is_null(a);
    // The value is copied out before out is written, so a node can be negated into itself.
    const Number x = read(s, a);
    const unsigned short type = a->type;
    switch (type) {
    case OT_TYPE_DEC: {
        PSH_DEC r;
        ZeroDecimal(&r);
        if (!null) {
            if (op == Unary::Neg)
                ChangeSignDecimal(&r, &x.dec);
            else if (op == Unary::Abs)
                AbsoluteDecimal(&r, &x.dec);
            else {
                // The decimal ceiling is taken through double: 2.1 gives 3 and -2.1 gives -2. A
                // null operand skips all this and yields a null zero.
                const double c = std::ceil(to_double(x));
                ConvDoubleToDecimal(&r, &c);
            }
        }
        put_decimal(s, out, r, null);
        return 1;
    }
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE: {
        const double r = op == Unary::Neg ? -x.d : op == Unary::Abs ? std::fabs(x.d) : std::ceil(x.d);
        put_floating(s, out, type, r, null);
        return 1;
    }
    default: break;
    }
    // Integers: Ceiling leaves them, Abs leaves the unsigned ones; negation wraps in the width.
    long long r = x.i;
    const bool is_unsigned = type == OT_TYPE_UINT || type == OT_TYPE_ULONG;
    // Subtracting from an unsigned 0 wraps instead of overflowing. For an int of -32768 the result
    // 32768 is cut to 16 bits and is -32768 again; a uint of 1 becomes 65535.
    if (op == Unary::Neg || (op == Unary::Abs && !is_unsigned && x.i < 0))
        r = static_cast<long long>(0ull - static_cast<uint64_t>(x.i));
    // Here int and uint keep their own type, whereas two-operand arithmetic widens them.
    if (type == OT_TYPE_INT || type == OT_TYPE_UINT)
        set_node(out, static_cast<unsigned short>(r), kResultFlagsInline16, type, null);
    else if (type == OT_TYPE_LONGLONG)
        put_integer(s, out, type, r, null);
    else
        set_node(out, static_cast<unsigned long>(static_cast<uint64_t>(r)), kResultFlagsInline32, type, null);
    return 1;
}


// Adds delta (+1 or -1) to a numeric node in place; a null node stays as it is.
long step(obthis* s, OT_DATA_NODE* n, int delta)
{
    if (!s || !n)
        return 0;
    if (ot_node_is_array(n))
        return rt_error(s, kErrNonArrayExpected);
    // Tested before the type, so a null node of a non-numeric type also answers 1 instead of
    // raising 20541.
    if (is_null(n))
        return 1;
    if (!numeric(n))
        return illegal(s, n);
    const Number x = read(s, n);
    switch (n->type) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
        // Only the low half changes and the upper half is kept. The value wraps in 16 bits: an int
        // goes from 32767 to -32768, a uint from 0 down to 65535.
        n->data = (n->data & 0xFFFF0000ul) | static_cast<unsigned short>(x.i + delta);
        return 1;
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG: n->data = static_cast<unsigned long>(static_cast<uint64_t>(x.i + delta)); return 1;
    case OT_TYPE_REAL: {
        // The sum is rounded to real, so from 16777216 on a step of 1 can vanish: 16777216 + 1
        // stays 16777216. No overflow is raised for a real.
        const float f = static_cast<float>(x.d) + static_cast<float>(delta);
        memcpy(&n->data, &f, sizeof f);
        return 1;
    }
    case OT_TYPE_DOUBLE: {
        const double r = x.d + delta;
        // Raised before the node is touched, so it keeps its old value; arithmetic, in contrast,
        // stores the overflowed result first.
        if (!(std::fabs(r) < DBL_MAX))
            return rt_error(s, kErrOverflow);
        // The new value goes into new storage and the node is pointed at it. The old storage is
        // not modified, so another node that refers to it still reads the old number. Longlong and
        // decimal steps work the same way.
        put_floating(s, n, OT_TYPE_DOUBLE, r, false);
        return 1;
    }
    case OT_TYPE_LONGLONG:
        // The delta is widened with its sign before it becomes unsigned, so -1 turns into 2^64 -
        // 1, and adding that subtracts one with defined wrapping.
        put_integer(s, n, OT_TYPE_LONGLONG, static_cast<long long>(static_cast<uint64_t>(x.i) + static_cast<uint64_t>(static_cast<long long>(delta))), false);
        return 1;
    default: {
        PSH_DEC one, r;
        ConvIntToDecimal(&one, static_cast<short>(delta));
        AddDecimal(&r, &x.dec, &one);
        put_decimal(s, n, r, false);
        return 1;
    }
    }
}

}  // namespace

extern "C" {

long QWAPI ot_add_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return binary(s, r, a, b, Op::Add); }
long QWAPI ot_sub_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return binary(s, r, a, b, Op::Sub); }
long QWAPI ot_mul_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return binary(s, r, a, b, Op::Mul); }
long QWAPI ot_div_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return binary(s, r, a, b, Op::Div); }
long QWAPI ot_pow_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return binary(s, r, a, b, Op::Pow); }
long QWAPI ot_mod_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return binary(s, r, a, b, Op::Mod); }
long QWAPI ot_min_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return binary(s, r, a, b, Op::Min); }
long QWAPI ot_max_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return binary(s, r, a, b, Op::Max); }

long QWAPI ot_eq_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return compare(s, r, a, b, Rel::Eq); }
long QWAPI ot_ne_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return compare(s, r, a, b, Rel::Ne); }
// The four ordering relations take numbers, strings, chars, dates, times and datetimes, a string
// with a char, and a string with a char array. Booleans, blobs and objects raise 20540 here,
// although Eq and Ne accept them.
long QWAPI ot_gt_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return compare(s, r, a, b, Rel::Gt); }
long QWAPI ot_lt_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return compare(s, r, a, b, Rel::Lt); }
long QWAPI ot_ge_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return compare(s, r, a, b, Rel::Ge); }
long QWAPI ot_le_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b) { return compare(s, r, a, b, Rel::Le); }

// The three logical operators read their operands at once, without the null pointer test of the
// other operators, so callers must pass real nodes.
long QWAPI ot_and_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b)
{
    if (!is_boolean(a) || !is_boolean(b))
        return mismatched(s, a, b);
    // A null on either side makes the result null, even when the other side alone would decide it:
    // false and null is null, not false.
    put_boolean(r, (a->data & 0xFFFF) && (b->data & 0xFFFF), is_null(a) || is_null(b));
    return 1;
}

long QWAPI ot_or_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a, OT_DATA_NODE* b)
{
    // Raises 20541 for the first operand that is not a boolean, where ot_and_any raises 20540 and
    // names both types.
    if (!is_boolean(a) || !is_boolean(b))
        return illegal(s, is_boolean(a) ? b : a);
    // The same null rule as for "and": true or null is null.
    put_boolean(r, (a->data & 0xFFFF) || (b->data & 0xFFFF), is_null(a) || is_null(b));
    return 1;
}

long QWAPI ot_not_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a)
{
    if (!is_boolean(a))
        return illegal(s, a);
    put_boolean(r, !(a->data & 0xFFFF), is_null(a));
    return 1;
}

long QWAPI ot_neg_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a) { return unary(s, r, a, Unary::Neg); }
long QWAPI ot_abs_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a) { return unary(s, r, a, Unary::Abs); }
long QWAPI ot_ceiling_any(obthis* s, OT_DATA_NODE* r, OT_DATA_NODE* a) { return unary(s, r, a, Unary::Ceiling); }

// Gives a node its own copy of data it may share: arrays, strings, blobs, dates and times.
long QWAPI ot_duplicate_any(obthis* s, OT_DATA_NODE* n)
{
    if (!s || !n || is_null(n))
        return 1;
    void* copy = nullptr;
    // Asked before the type, since an array of strings would otherwise be copied as a single
    // string.
    if (ot_node_is_array(n)) {
        copy = ot_copy_array(s, static_cast<OB_NARRAY*>(ot_node_ptr(n)));
    } else if (ot_type_is_class(n->type)) {
        // Objects are not duplicated; the node goes on referring to the same instance.
        return 1;
    } else {
        const void* value = ot_get_valptr(s, n);
        switch (n->type) {
        case OT_TYPE_STRING: copy = value ? ob_dup_string(s, static_cast<const char*>(value)) : nullptr; break;
        case OT_TYPE_BLOB: copy = value ? ob_dup_blob(s, value) : nullptr; break;
        case OT_TYPE_DATE:
        case OT_TYPE_TIME:
        case OT_TYPE_DATETIME: copy = value ? ob_dup_time(s, static_cast<const PSH_TIME*>(value)) : nullptr; break;
        case OT_TYPE_BASICTYPE:
        case OT_TYPE_OBJHANDLE:
            rt_trace(s, 0, "Internal Error: Invalid type in ot_duplicate_any\n");
            osAssert("Invalid type in ot_duplicate_any", "otany", __LINE__);
            return 1;
        // The other types leave the node unchanged, including double, decimal and longlong, whose
        // storage is not copied here.
        default: return 1;
        }
    }
    // Without a copy, because the value was missing or no copy was made, the node keeps its old
    // pointer and flags.
    if (copy) {
        ot_node_set_ptr(n, copy);
        // The node now refers to its own copy, so the borrowed mark must go; the style becomes
        // apart because the data word is an address. The remaining flags are kept.
        n->flags = static_cast<unsigned short>((n->flags & ~(OT_FLAG_BORROWED | OT_STYLE_MASK)) | OT_STYLE_FLAGS(OT_STYLE_APART));
    }
    return 1;
}

long QWAPI ot_incr_any(obthis* s, OT_DATA_NODE* node) { return step(s, node, 1); }
long QWAPI ot_decr_any(obthis* s, OT_DATA_NODE* node) { return step(s, node, -1); }

}  // extern "C"
