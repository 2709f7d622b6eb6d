// The argument converters: the matrix, indexed [type of the actual argument][declared type] over
// the simple types, of the converters with which routine execution brings an argument to its
// parameter's type. A converter rewrites the node in place (type, flags, data), keeps its null
// bit and answers 1; the node's old data is not released (argument data lives on the value stack
// or in a constant pool). The matrix is derived from one row per type saying how the type
// converts; numbers convert among themselves, strings and characters into one another, and a few
// types only to themselves.
// Relies on the value nodes, the object manager's copies of 8- and 16-byte data and the decimal
// conversions of values.
#include "interpreter/interpreter.h"

#include <array>
#include <cstring>

namespace {

constexpr unsigned kTypes = OT_TYPE_LONGLONG + 1;

// How a type converts: a number, a text or character, a type that converts only to itself, or
// none at all (void, boolean, any).
enum class Family { kNone, kNumber, kText, kSelf };
constexpr Family kFamily[kTypes] = {
    Family::kNone, Family::kNumber, Family::kNumber, Family::kNumber, Family::kNumber, Family::kNumber,
    Family::kText, Family::kNone,   Family::kNone,   Family::kNumber, Family::kNumber, Family::kSelf,
    Family::kSelf, Family::kSelf,   Family::kSelf,   Family::kSelf,   Family::kSelf,   Family::kSelf,
    Family::kText, Family::kSelf,   Family::kNumber,
};

// A number read from a node of its own type: the integer or floating value, or the decimal.
struct Number {
    long long integer = 0;  // integer types: sign- or zero-extended by the type
    double real = 0;        // real and double
    PSH_DEC dec = {};       // decimal
    bool floating = false, decimal = false, unsigned_long = false;
};

Number read(obthis* s, const OT_DATA_NODE* n)
{
    Number v;
    const void* data = n->data ? ot_get_valptr(s, const_cast<OT_DATA_NODE*>(n)) : nullptr;
    switch (n->type) {
    case OT_TYPE_INT:
        v.integer = static_cast<short>(n->data);
        break;
    case OT_TYPE_UINT:
        v.integer = static_cast<unsigned short>(n->data);
        break;
    case OT_TYPE_LONG:
        v.integer = static_cast<long>(n->data);
        break;
    case OT_TYPE_ULONG:
        v.integer = static_cast<unsigned long>(n->data);
        v.unsigned_long = true;
        break;
    case OT_TYPE_LONGLONG:
        if (data)
            std::memcpy(&v.integer, data, sizeof v.integer);
        break;
    case OT_TYPE_REAL: {
        float f = 0;
        std::memcpy(&f, &n->data, sizeof f);
        v.real = f;
        v.floating = true;
        break;
    }
    case OT_TYPE_DOUBLE:
        if (data)
            std::memcpy(&v.real, data, sizeof v.real);
        v.floating = true;
        break;
    case OT_TYPE_DEC:
        if (data)
            std::memcpy(&v.dec, data, sizeof v.dec);
        v.decimal = true;
        break;
    default:
        break;
    }
    return v;
}

// Floating values are truncated toward zero (0 for one beyond every integer, or not a number); the
// integer types then keep their low bits.
long long whole(const Number& v)
{
    if (!v.floating)
        return v.integer;
    return v.real > -9.2e18 && v.real < 9.2e18 ? static_cast<long long>(v.real) : 0;
}

void set(OT_DATA_NODE* n, unsigned short type, unsigned short flags, unsigned long data)
{
    n->flags = static_cast<unsigned short>(flags | (n->flags & OT_FLAG_NULL));
    n->type = type;
    n->data = data;
}

template <unsigned short To>
long QWAPI to_number(obthis* s, OT_DATA_NODE* n)
{
    const Number v = read(s, n);
    switch (To) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT: {
        unsigned short low = static_cast<unsigned short>(whole(v));
        if (v.decimal) {
            short i = 0;
            unsigned short u = 0;
            low = To == OT_TYPE_INT ? (ConvDecToInt(&i, &v.dec), static_cast<unsigned short>(i))
                                    : (ConvDecToUns(&u, &v.dec), u);
        }
        set(n, To, OT_FLAGS_INLINE16, low);
        break;
    }
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG: {
        unsigned long low = static_cast<unsigned long>(whole(v));
        if (v.decimal) {
            long l = 0;
            unsigned long u = 0;
            low = To == OT_TYPE_LONG ? (ConvDecToLong(&l, &v.dec), static_cast<unsigned long>(l))
                                     : (ConvDecToUnsLong(&u, &v.dec), u);
        }
        set(n, To, OT_FLAGS_INLINE32, low);
        break;
    }
    case OT_TYPE_REAL: {
        float f = v.floating ? static_cast<float>(v.real) : static_cast<float>(v.integer);
        if (v.decimal)
            ConvDecToFloat(&f, &v.dec);
        unsigned long bits = 0;
        std::memcpy(&bits, &f, sizeof f);
        set(n, To, OT_FLAGS_REAL, bits);
        break;
    }
    case OT_TYPE_DOUBLE: {
        double d = v.floating ? v.real : static_cast<double>(v.integer);
        if (v.decimal)
            ConvDecToDouble(&d, &v.dec);
        set(n, To, OT_FLAGS_APART, reinterpret_cast<unsigned long>(ob_dup_double(s, &d)));
        break;
    }
    case OT_TYPE_LONGLONG: {
        long long i = whole(v);
        if (v.decimal) {
            int64_t d = 0;
            ConvDecToLonglong(&d, &v.dec);
            i = d;
        }
        set(n, To, OT_FLAGS_APART, reinterpret_cast<unsigned long>(ob_dup_longlong(s, &i)));
        break;
    }
    case OT_TYPE_DEC: {
        PSH_DEC d = {};
        if (n->type == OT_TYPE_REAL) {
            const float f = static_cast<float>(v.real);
            ConvFloatToDecimal(&d, &f);
        } else if (v.floating) {
            ConvDoubleToDecimal(&d, &v.real);
        } else {
            const int64_t i = v.integer;
            ConvLonglongToDecimal(&d, &i);
        }
        set(n, To, OT_FLAGS_APART, reinterpret_cast<unsigned long>(ob_dup_dec(s, &d)));
        break;
    }
    default:
        break;
    }
    return 1;
}

long QWAPI string_to_char(obthis* s, OT_DATA_NODE* n)
{
    const char* text = n->data ? static_cast<const char*>(ot_get_valptr(s, n)) : nullptr;
    set(n, OT_TYPE_CHAR, OT_FLAGS_INLINE16, text ? static_cast<unsigned char>(text[0]) : 0);
    return 1;
}

long QWAPI char_to_string(obthis* s, OT_DATA_NODE* n)
{
    const char text[2] = {static_cast<char>(n->data), '\0'};
    set(n, OT_TYPE_STRING, OT_FLAGS_APART,
        ot_node_is_null(n) ? 0 : reinterpret_cast<unsigned long>(ob_dup_string(s, text)));
    return 1;
}

long QWAPI unchanged(obthis*, OT_DATA_NODE*) { return 1; }

constexpr OT_ARG_CONVERTER number_converter(unsigned to)
{
    switch (to) {
    case OT_TYPE_INT:
        return &to_number<OT_TYPE_INT>;
    case OT_TYPE_LONG:
        return &to_number<OT_TYPE_LONG>;
    case OT_TYPE_REAL:
        return &to_number<OT_TYPE_REAL>;
    case OT_TYPE_DOUBLE:
        return &to_number<OT_TYPE_DOUBLE>;
    case OT_TYPE_DEC:
        return &to_number<OT_TYPE_DEC>;
    case OT_TYPE_UINT:
        return &to_number<OT_TYPE_UINT>;
    case OT_TYPE_ULONG:
        return &to_number<OT_TYPE_ULONG>;
    case OT_TYPE_LONGLONG:
        return &to_number<OT_TYPE_LONGLONG>;
    default:
        return nullptr;
    }
}

constexpr OT_ARG_CONVERTER entry(unsigned from, unsigned to)
{
    if (kFamily[from] == Family::kNumber && kFamily[to] == Family::kNumber)
        return from == to ? nullptr : number_converter(to);
    if (from == OT_TYPE_STRING && to == OT_TYPE_CHAR)
        return &string_to_char;
    if (from == OT_TYPE_CHAR && to == OT_TYPE_STRING)
        return &char_to_string;
    if (from == to && kFamily[from] == Family::kSelf)
        return &unchanged;
    return nullptr;
}

using Matrix = std::array<std::array<OT_ARG_CONVERTER, kTypes>, kTypes>;

constexpr Matrix build()
{
    Matrix m{};
    for (unsigned from = 0; from < kTypes; ++from)
        for (unsigned to = 0; to < kTypes; ++to)
            m[from][to] = entry(from, to);
    return m;
}

constexpr Matrix kMatrix = build();

}  // namespace

extern "C" OT_ARG_CONVERTER QWAPI ot_arg_converter(unsigned short from, unsigned short to)
{
    return from < kTypes && to < kTypes ? kMatrix[from][to] : nullptr;
}
