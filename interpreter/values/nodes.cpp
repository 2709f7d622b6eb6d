// Value nodes: initialisation by storage style, the data pointer of a node (resolving constant-pool
// references), and the typed getters and converters that read a native number, decimal, text or
// character out of any node.
// Relies on the session's constant pools (ob_get_const, ob_get_const_data_ptr), the decimal
// conversions of values/, and value storage (ot_free_val_ptr and the character-array strings).
#include "interpreter/interpreter.h"

#include <cmath>
#include <cstring>

namespace {

// The internal errors of this file: trace line at level 0, then the assertion box.
constexpr const char* kSource = "ottools";
constexpr unsigned kLineObinstStyle = 444;
constexpr unsigned kLineCharValue = 1556;
constexpr unsigned kLineStringValue = 1600;
constexpr const char* kObinstStyle = "OBINST_STYLE obsolete now, In ot_init_data_node";
constexpr const char* kNonStringChar = "Non string type in ot_get_char_value";
constexpr const char* kNonStringString = "Non string type in ot_get_string_value";

void internal_error(obthis* s, const char* message, unsigned line)
{
    rt_trace(s, 0, "Internal Error: %s", message);
    osAssert(message, kSource, line);
}

unsigned short low16(const OT_DATA_NODE* n) { return static_cast<unsigned short>(n->data & 0xFFFF); }

float real_of(const OT_DATA_NODE* n)
{
    float f;
    memcpy(&f, &n->data, sizeof f);
    return f;
}

// The processor's truncating conversions, without the undefined behaviour of out-of-range casts:
// a value outside the target gives the "integer indefinite" pattern the FPU answers.
long trunc_long(double v)
{
    if (std::isnan(v) || v <= -2147483649.0 || v >= 2147483648.0)
        return static_cast<long>(0x80000000ul);
    return static_cast<long>(v);
}
long long trunc_longlong(double v)
{
    if (std::isnan(v) || v < -9223372036854775808.0 || v >= 9223372036854775808.0)
        return static_cast<long long>(0x8000000000000000ull);
    return static_cast<long long>(v);
}
// Unsigned targets take the low 32 bits of the 64-bit truncation.
unsigned long trunc_ulong(double v) { return static_cast<unsigned long>(trunc_longlong(v)); }

const double* double_of(obthis* s, OT_DATA_NODE* n) { return static_cast<const double*>(ot_get_valptr(s, n)); }
const PSH_DEC* dec_of(obthis* s, OT_DATA_NODE* n) { return static_cast<const PSH_DEC*>(ot_get_valptr(s, n)); }
long long longlong_of(obthis* s, OT_DATA_NODE* n)
{
    const void* p = ot_get_valptr(s, n);
    long long v = 0;
    if (p)
        memcpy(&v, p, sizeof v);
    return v;
}

// The 32-bit getters share one reading; `width` picks the decimal conversion.
enum class Width { Int, Uint, Long, Ulong };

unsigned long get32(obthis* s, OT_DATA_NODE* n, Width width)
{
    const bool null = ot_node_is_null(n);
    switch (n->type) {
    case OT_TYPE_INT:
        return static_cast<unsigned long>(static_cast<long>(static_cast<short>(low16(n))));
    case OT_TYPE_BOOL:
        return low16(n);
    case OT_TYPE_UINT:
        return low16(n);
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        return n->data;
    case OT_TYPE_REAL:
        return width == Width::Ulong || width == Width::Uint ? trunc_ulong(real_of(n))
                                                             : static_cast<unsigned long>(trunc_long(real_of(n)));
    case OT_TYPE_DOUBLE: {
        const double* d = null ? nullptr : double_of(s, n);
        if (!d)
            return 0;
        return width == Width::Ulong || width == Width::Uint ? trunc_ulong(*d)
                                                             : static_cast<unsigned long>(trunc_long(*d));
    }
    case OT_TYPE_DEC: {
        const PSH_DEC* d = null ? nullptr : dec_of(s, n);
        if (!d)
            return 0;
        switch (width) {
        case Width::Int: {
            short v = 0;
            ConvDecToInt(&v, d);
            return static_cast<unsigned long>(static_cast<long>(v));
        }
        case Width::Uint: {
            unsigned short v = 0;
            ConvDecToUns(&v, d);
            return v;
        }
        case Width::Long: {
            long v = 0;
            ConvDecToLong(&v, d);
            return static_cast<unsigned long>(v);
        }
        case Width::Ulong: {
            unsigned long v = 0;
            ConvDecToUnsLong(&v, d);
            return v;
        }
        }
        return 0;
    }
    case OT_TYPE_LONGLONG:
        return null ? 0 : static_cast<unsigned long>(longlong_of(s, n));
    default:
        return 0;
    }
}

double get_double(obthis* s, OT_DATA_NODE* n)
{
    const bool null = ot_node_is_null(n);
    switch (n->type) {
    case OT_TYPE_INT:
        return static_cast<short>(low16(n));
    case OT_TYPE_UINT:
        return low16(n);
    case OT_TYPE_LONG:
        return static_cast<long>(n->data);
    case OT_TYPE_ULONG:
        return n->data;
    case OT_TYPE_REAL:
        return real_of(n);
    case OT_TYPE_DOUBLE: {
        const double* d = null ? nullptr : double_of(s, n);
        return d ? *d : 0.0;
    }
    case OT_TYPE_DEC: {
        const PSH_DEC* d = null ? nullptr : dec_of(s, n);
        double v = 0.0;
        if (d)
            ConvDecToDouble(&v, d);
        return v;
    }
    case OT_TYPE_LONGLONG:
        return null ? 0.0 : static_cast<double>(longlong_of(s, n));
    default:
        return 0.0;
    }
}

// The converters: the value read first, then the node's separately stored data released.
template <typename T>
T released(obthis* s, OT_DATA_NODE* node, T value)
{
    ot_free_val_ptr(s, node);
    return value;
}

}  // namespace

extern "C" {

void QWAPI ot_init_data_node(obthis* s, OT_DATA_NODE* node, unsigned short type, unsigned short flags)
{
    if (!node)
        return;
    node->flags = flags;
    node->type = type;
    node->data = 0;
    switch (ot_node_style(node)) {
    case OT_STYLE_INLINE16_INIT:
    case OT_STYLE_INLINE16_INIT5:
        node->data = 0xFFFF;
        break;
    case OT_STYLE_OBINST:
        internal_error(s, kObinstStyle, kLineObinstStyle);
        break;
    default:
        break;
    }
}

void* QWAPI ot_get_valptr(obthis* s, OT_DATA_NODE* node)
{
    if (!node)
        return nullptr;
    if (ot_node_style(node) == OT_STYLE_CONST)
        return s ? ob_get_const(s, s->current_group, node->data) : nullptr;
    return ot_node_ptr(node);
}

void* QWAPI ot_get_node_data(obthis* s, OT_DATA_NODE* node, unsigned short group_id)
{
    if (!node)
        return nullptr;
    if (ot_node_style(node) == OT_STYLE_CONST)
        return s ? ob_get_const_data_ptr(s, group_id, static_cast<long>(node->data)) : nullptr;
    return ot_node_ptr(node);
}

long QWAPI ot_get_int_value(obthis* s, OT_DATA_NODE* node)
{
    return node ? static_cast<long>(get32(s, node, Width::Int)) : 0;
}

unsigned long QWAPI ot_get_uint_value(obthis* s, OT_DATA_NODE* node)
{
    return node ? get32(s, node, Width::Uint) : 0;
}

long QWAPI ot_get_long_value(obthis* s, OT_DATA_NODE* node)
{
    return node ? static_cast<long>(get32(s, node, Width::Long)) : 0;
}

unsigned long QWAPI ot_get_ulong_value(obthis* s, OT_DATA_NODE* node)
{
    return node ? get32(s, node, Width::Ulong) : 0;
}

float QWAPI ot_get_float_value(obthis* s, OT_DATA_NODE* node)
{
    if (!node)
        return 0.0f;
    if (node->type == OT_TYPE_DEC && !ot_node_is_null(node)) {
        float v = 0.0f;
        if (const PSH_DEC* d = dec_of(s, node))
            ConvDecToFloat(&v, d);
        return v;
    }
    return static_cast<float>(get_double(s, node));
}

double QWAPI ot_get_double_value(obthis* s, OT_DATA_NODE* node)
{
    return node ? get_double(s, node) : 0.0;
}

long long QWAPI ot_get_longlong_value(obthis* s, OT_DATA_NODE* node)
{
    if (!node)
        return 0;
    const bool null = ot_node_is_null(node);
    switch (node->type) {
    case OT_TYPE_INT:
        return static_cast<short>(low16(node));
    case OT_TYPE_UINT:
        return low16(node);
    case OT_TYPE_LONG:
        return static_cast<long>(node->data);
    case OT_TYPE_ULONG:
        return node->data;
    case OT_TYPE_REAL:
        return trunc_longlong(real_of(node));
    case OT_TYPE_DOUBLE: {
        const double* d = null ? nullptr : double_of(s, node);
        return d ? trunc_longlong(*d) : 0;
    }
    case OT_TYPE_DEC: {
        const PSH_DEC* d = null ? nullptr : dec_of(s, node);
        int64_t v = 0;
        if (d)
            ConvDecToLonglong(&v, d);
        return v;
    }
    case OT_TYPE_LONGLONG:
        return null ? 0 : longlong_of(s, node);
    default:
        return 0;
    }
}

PSH_DEC* QWAPI ot_get_dec_value(obthis* s, OT_DATA_NODE* node)
{
    if (!s || !node || ot_node_is_null(node))
        return nullptr;
    auto* dec = static_cast<PSH_DEC*>(qwstg_alc(s->storage, sizeof(PSH_DEC), nullptr));
    if (!dec)
        return nullptr;
    ZeroDecimal(dec);
    switch (node->type) {
    case OT_TYPE_INT:
        ConvIntToDecimal(dec, static_cast<short>(low16(node)));
        break;
    case OT_TYPE_UINT:
        ConvUnsToDecimal(dec, low16(node));
        break;
    case OT_TYPE_LONG:
        ConvLongToDecimal(dec, static_cast<long>(node->data));
        break;
    case OT_TYPE_ULONG:
        ConvUnsLongToDecimal(dec, node->data);
        break;
    case OT_TYPE_REAL: {
        float f = real_of(node);
        ConvFloatToDecimal(dec, &f);
        break;
    }
    case OT_TYPE_DOUBLE:
        if (const double* d = double_of(s, node))
            ConvDoubleToDecimal(dec, d);
        break;
    case OT_TYPE_DEC:
        if (const PSH_DEC* d = dec_of(s, node))
            *dec = *d;
        break;
    case OT_TYPE_LONGLONG: {
        int64_t v = longlong_of(s, node);
        ConvLonglongToDecimal(dec, &v);
        break;
    }
    default:
        break;
    }
    return dec;
}

long QWAPI ot_convert_to_int(obthis* s, OT_DATA_NODE* node) { return released(s, node, ot_get_int_value(s, node)); }
unsigned long QWAPI ot_convert_to_uint(obthis* s, OT_DATA_NODE* node) { return released(s, node, ot_get_uint_value(s, node)); }
long QWAPI ot_convert_to_long(obthis* s, OT_DATA_NODE* node) { return released(s, node, ot_get_long_value(s, node)); }
unsigned long QWAPI ot_convert_to_ulong(obthis* s, OT_DATA_NODE* node)
{
    return released(s, node, ot_get_ulong_value(s, node));
}
float QWAPI ot_convert_to_float(obthis* s, OT_DATA_NODE* node) { return released(s, node, ot_get_float_value(s, node)); }
double QWAPI ot_convert_to_double(obthis* s, OT_DATA_NODE* node)
{
    return released(s, node, ot_get_double_value(s, node));
}
long long QWAPI ot_convert_to_longlong(obthis* s, OT_DATA_NODE* node)
{
    return released(s, node, ot_get_longlong_value(s, node));
}
PSH_DEC* QWAPI ot_convert_to_dec(obthis* s, OT_DATA_NODE* node) { return released(s, node, ot_get_dec_value(s, node)); }

char* QWAPI ot_get_string_value(obthis* s, OT_DATA_NODE* node)
{
    if (!node)
        return nullptr;
    if (node->type == OT_TYPE_STRING)
        return static_cast<char*>(ot_get_valptr(s, node));
    if (node->type == OT_TYPE_CHAR) {
        if (ot_node_is_array(node))
            return ot_node_ptr(node) ? ot_get_string_from_chararray(s, static_cast<OB_NARRAY*>(ot_node_ptr(node)))
                                     : nullptr;
        return ot_get_string_from_char(s, low16(node) & 0xFF);
    }
    internal_error(s, kNonStringString, kLineStringValue);
    return nullptr;
}

int QWAPI ot_get_char_value(obthis* s, OT_DATA_NODE* node)
{
    if (!node)
        return 0;
    if (node->type == OT_TYPE_CHAR)
        return low16(node);
    if (node->type == OT_TYPE_STRING) {
        const auto* text = static_cast<const unsigned char*>(ot_get_valptr(s, node));
        return text ? text[0] : 0;
    }
    internal_error(s, kNonStringChar, kLineCharValue);
    return 0;
}

}  // extern "C"
