// Intrinsic function instructions: the built-in functions the compiler turns into single
// instructions (numeric functions, trimming and case of strings, lengths, type tests, minimum,
// maximum and modulo), working on the top one or two entries in place. Unary numbers compute on
// the bits of a null operand and keep its null flag; two-operand forms with a null operand keep
// the first operand with the null flag; string forms give a null of their result type for a null
// operand. Errors: 20501 for a zero modulo divisor, 20505 for logarithms and roots of values
// outside their domain; the fallback values keep the stack's shape.
// Relies on the typed entry views of operands.h, value storage (ot_get_valptr, ot_free_val_ptr),
// the decimal and date operations of the values core, the foundation's text helpers, the
// interpreter's random generator (ot_rand) and blob storage of the object manager.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"
#include "interpreter/instructions/hot_bodies.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

using namespace qw::instructions;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kLargestFactorial = 170;  // 171! does not fit in a double
constexpr int kParseDate = 2, kParseTime = 3;

#define QW_INTRINSIC(name)                                                                          \
    long QWAPI name(obthis* s, [[maybe_unused]] const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)

// A double function of the top entry in place, computed whatever its null bit.
template <double (*F)(double)>
long unary_double(obthis* s)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    put<Double>(e, F(Double::get(e)), is_null(e));
    return 1;
}

double absolute(double x) { return std::fabs(x); }
double ceiling(double x) { return std::ceil(x); }
double cosine(double x) { return std::cos(x); }
double sine(double x) { return std::sin(x); }
double times_pi(double x) { return x * kPi; }
// e to the power x, with e taken as 2 to the power log2 e.
double exponential(double x) { return std::pow(std::exp2(1.4426950408889634), x); }

template <class T>
long absolute_integer(obthis* s)
{
    using U = typename Unsigned<T>::U;
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    const typename T::V v = T::get(e);
    // The most negative value negates to itself, computed without overflow.
    put<T>(e, v < 0 ? static_cast<typename T::V>(U(0) - static_cast<U>(v)) : v, is_null(e));
    return 1;
}

// A domain-checked logarithm or root: outside the domain the operand stays, after the error.
enum class Domain { Positive, PositiveZeroKept, NotNegative };
template <double (*F)(double), Domain D>
long checked_double(obthis* s)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    if (is_null(e))
        return 1;
    const double x = Double::get(e);
    if constexpr (D == Domain::PositiveZeroKept) {
        if (x == 0.0 || std::isnan(x))
            return 1;
    }
    const bool inside = D == Domain::NotNegative ? x >= 0.0 : x > 0.0;  // false for NaN
    if (!inside)
        return rt_error(s, kErrNegativeInFunction);
    put<Double>(e, F(x), false);
    return 1;
}
double natural_log(double x) { return std::log(x); }
double log_ten(double x) { return std::log10(x); }
double square_root(double x) { return std::sqrt(x); }

// The text of a string operand: "" for one without text, null for a null string.
const char* text_of(obthis* s, OT_STACK_ENTRY* e)
{
    if (is_null(e))
        return nullptr;
    const char* text = e->node.data ? static_cast<const char*>(ot_get_valptr(s, &e->node)) : nullptr;
    return text ? text : "";
}

void release_if(obthis* s, OT_STACK_ENTRY* e, const unsigned short* ins)
{
    if (rt_operand(ins, 1) && !is_null(e))
        ot_free_val_ptr(s, &e->node);
}

void put_apart(OT_STACK_ENTRY* e, void* data, unsigned short type, bool null)
{
    ot_node_set_ptr(&e->node, null ? nullptr : data);
    e->node.flags = static_cast<unsigned short>(OT_FLAGS_APART | (null ? OT_FLAG_NULL : 0));
    e->node.type = type;
    e->lvalue = 0;
}

void put_int(OT_STACK_ENTRY* e, short v, bool null) { put<Int16>(e, v, null); }

// A new string made from the operand's text by `make` (trimming or case).
template <class Make>
long string_to_string(obthis* s, const unsigned short* ins, Make make)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    const char* text = text_of(s, e);
    if (!text) {
        put_apart(e, nullptr, OT_TYPE_STRING, true);
        return 1;
    }
    char* result = make(s, text);
    release_if(s, e, ins);
    put_apart(e, result, OT_TYPE_STRING, false);
    return 1;
}

char* trimmed(obthis* s, const char* text, bool left, bool right)
{
    const char* begin = text;
    const char* end = text + strlen(text);
    if (left)
        while (*begin == ' ')
            ++begin;
    if (right)
        while (end > begin && end[-1] == ' ')
            --end;
    const std::string kept(begin, end);
    return qwstg_strdup(s->storage, kept.c_str(), nullptr);
}

char* cased(obthis* s, const char* text, bool upper)
{
    char* copy = qwstg_strdup(s->storage, text, nullptr);
    if (!copy)
        return nullptr;
    if (IsDBCS())
        upper ? fjstrupr(copy) : fjstrlwr(copy);
    else
        upper ? CharUpperA(copy) : CharLowerA(copy);
    return copy;
}

// A type test of a string operand: false with the null flag for a null operand.
template <class Test>
long string_test(obthis* s, const unsigned short* ins, Test test)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    const char* text = text_of(s, e);
    const bool null = !text;
    const bool value = text && test(text);
    release_if(s, e, ins);
    set_boolean(e, value, null);
    return 1;
}

bool parses(const char* text, int mode)
{
    PSH_TIME t;
    return shdtParse(&t, text, mode) == 0;
}

long modulo_double(obthis* s)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    if (null_pair(a, b))
        return 1;
    const double y = Double::get(b);
    if (y == 0.0 || std::isnan(y))
        return rt_error(s, kErrDivideByZero);
    Double::raw(a, std::fmod(Double::get(a), y));
    return 1;
}

long modulo_decimal(obthis* s)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    if (null_pair(a, b))
        return 1;
    const PSH_DEC x = Decimal::get(a), y = Decimal::get(b);
    PSH_DEC r = zero_decimal();
    long answer = 1;
    if (CompareDecimal(&y, &r) == 0)
        answer = rt_error(s, kErrDivideByZero);
    else
        ModuloDecimal(&r, &x, &y);
    if (answer)
        Decimal::raw(a, r);
    return answer;
}

// Minimum and maximum: the second value on a tie; with a value that is not a number the minimum
// takes the second and the maximum the first.
template <class T, bool kMin>
long extreme(obthis* s)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    if (null_pair(a, b))
        return 1;
    const typename T::V x = T::get(a), y = T::get(b);
    const bool second = kMin ? !(y > x) : (y >= x);
    const typename T::V r = second ? y : x;
    if constexpr (std::is_same_v<T, Int32> || std::is_same_v<T, UInt32>) {
        put<T>(a, r, false);
    } else {
        T::raw(a, r);
        a->lvalue = 0;
    }
    return 1;
}

template <bool kMin>
long extreme_decimal(obthis* s)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    if (null_pair(a, b))
        return 1;
    const PSH_DEC x = Decimal::get(a), y = Decimal::get(b);
    PSH_DEC r;
    kMin ? MinimumDecimal(&r, &x, &y) : MaximumDecimal(&r, &x, &y);
    Decimal::raw(a, r);
    a->lvalue = 0;
    return 1;
}

long never_generated(obthis* s, const char* what, unsigned line)
{
    rt_trace(s, 0, "Internal Error: %s should not be generated\n", what);
    const std::string message = std::string(what) + " should not be generated";
    osAssert(message.c_str(), "sfintfun", line);
    return 1;
}

}  // namespace

QW_INTRINSIC(sm_int)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    const double f = std::floor(Double::get(e));
    put_int(e, f >= -32768.0 && f <= 32767.0 ? static_cast<short>(f) : 0, is_null(e));
    return 1;
}

QW_INTRINSIC(sm_abs_long) { return absolute_integer<Int32>(s); }
QW_INTRINSIC(sm_abs_longlong) { return absolute_integer<Int64>(s); }
QW_INTRINSIC(sm_abs_double) { return unary_double<absolute>(s); }
QW_INTRINSIC(sm_ceiling) { return unary_double<ceiling>(s); }
QW_INTRINSIC(sm_cos) { return unary_double<cosine>(s); }
QW_INTRINSIC(sm_sin) { return unary_double<sine>(s); }
QW_INTRINSIC(sm_exp) { return unary_double<exponential>(s); }
QW_INTRINSIC(sm_pi) { return unary_double<times_pi>(s); }

QW_INTRINSIC(sm_tan)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    if (!is_null(e))
        put<Double>(e, std::tan(Double::get(e)), false);
    return 1;
}

QW_INTRINSIC(sm_abs_dec)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    const PSH_DEC x = Decimal::get(e);
    PSH_DEC r = zero_decimal();
    AbsoluteDecimal(&r, &x);
    put<Decimal>(e, r, is_null(e));
    return 1;
}

QW_INTRINSIC(sm_log) { return checked_double<natural_log, Domain::Positive>(s); }
QW_INTRINSIC(sm_logten) { return checked_double<log_ten, Domain::PositiveZeroKept>(s); }
QW_INTRINSIC(sm_sqrt) { return checked_double<square_root, Domain::NotNegative>(s); }

QW_INTRINSIC(sm_fact)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    const short n = Int16::get(e);
    if (is_null(e) || n > kLargestFactorial) {
        put<Double>(e, 0.0, true);
        return 1;
    }
    long double product = 1.0L;
    for (int k = 2; k <= n; ++k)
        product *= k;
    put<Double>(e, static_cast<double>(product), false);
    return 1;
}

// The high or low 16 bits of a long; a null gives -1 with the null flag.
QW_INTRINSIC(sm_inthigh)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    const bool null = is_null(e);
    put_int(e, null ? -1 : static_cast<short>(e->node.data >> 16), null);
    return 1;
}

QW_INTRINSIC(sm_intlow)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    const bool null = is_null(e);
    put_int(e, null ? -1 : static_cast<short>(e->node.data & 0xFFFF), null);
    return 1;
}

QW_INTRINSIC(sm_isnull)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    set_boolean(e, is_null(e), false);
    return 1;
}

QW_INTRINSIC(sm_isvalid)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    const bool null = is_null(e);
    const bool valid = !null && ot_type_is_class(e->node.type) && ot_node_style(&e->node) == OT_STYLE_APART &&
                       e->node.data != 0;
    set_boolean(e, valid, null);
    return 1;
}

QW_INTRINSIC(sm_asc)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    const char* text = text_of(s, e);
    if (!text) {
        put_int(e, -1, true);
        return 1;
    }
    const short first = static_cast<unsigned char>(text[0]);
    release_if(s, e, ins);
    put_int(e, first, false);
    return 1;
}

QW_INTRINSIC(sm_blob)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    const char* text = text_of(s, e);
    if (!text) {
        put_apart(e, nullptr, OT_TYPE_BLOB, true);
        return 1;
    }
    const unsigned long length = static_cast<unsigned long>(strlen(text));
    auto* blob = static_cast<unsigned char*>(ob_realloc_blob(s, nullptr, length));
    if (blob)
        memcpy(blob + sizeof(unsigned long), text, length);
    release_if(s, e, ins);
    put_apart(e, blob, OT_TYPE_BLOB, false);
    return 1;
}

QW_INTRINSIC(sm_len_string)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    const bool null = is_null(e);
    const long length = string_length(s, e);
    release_if(s, e, ins);
    put<Int32>(e, length, null);
    return 1;
}

QW_INTRINSIC(sm_len_binary)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    const bool null = is_null(e);
    const void* blob = null || !e->node.data ? nullptr : ot_get_valptr(s, &e->node);
    unsigned long length = 0;
    if (blob)
        memcpy(&length, blob, sizeof length);
    release_if(s, e, ins);
    put<Int32>(e, blob ? static_cast<long>(length) : -1, null);
    return 1;
}

QW_INTRINSIC(sm_lefttrim)
{
    return string_to_string(s, ins, [](obthis* t, const char* x) { return trimmed(t, x, true, false); });
}
QW_INTRINSIC(sm_righttrim)
{
    return string_to_string(s, ins, [](obthis* t, const char* x) { return trimmed(t, x, false, true); });
}
QW_INTRINSIC(sm_trim)
{
    return string_to_string(s, ins, [](obthis* t, const char* x) { return trimmed(t, x, true, true); });
}
QW_INTRINSIC(sm_lower)
{
    return string_to_string(s, ins, [](obthis* t, const char* x) { return cased(t, x, false); });
}
QW_INTRINSIC(sm_upper)
{
    return string_to_string(s, ins, [](obthis* t, const char* x) { return cased(t, x, true); });
}

QW_INTRINSIC(sm_isdate)
{
    return string_test(s, ins, [](const char* x) { return parses(x, kParseDate); });
}
QW_INTRINSIC(sm_istime)
{
    return string_test(s, ins, [](const char* x) { return parses(x, kParseTime); });
}
QW_INTRINSIC(sm_isnumber)
{
    return string_test(s, ins, [](const char* x) { return *x && shIsValidReal(x); });
}

QW_INTRINSIC(sm_rand_long)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    put<Int32>(e, ot_rand(s, Int32::get(e)), is_null(e));
    return 1;
}
QW_INTRINSIC(sm_rand_double) { return never_generated(s, "RAND_DOUBLE", 1244); }
QW_INTRINSIC(sm_rand_longlong) { return never_generated(s, "RAND_LONGLONG", 1268); }

QW_INTRINSIC(sm_mod_long) { return modulo_integer<Int32>(s); }
QW_INTRINSIC(sm_mod_ulong) { return modulo_integer<UInt32>(s); }
QW_INTRINSIC(sm_mod_longlong) { return modulo_integer<Int64>(s); }
QW_INTRINSIC(sm_mod_double) { return modulo_double(s); }
QW_INTRINSIC(sm_mod_dec) { return modulo_decimal(s); }

QW_INTRINSIC(sm_min_long) { return extreme<Int32, true>(s); }
QW_INTRINSIC(sm_min_ulong) { return extreme<UInt32, true>(s); }
QW_INTRINSIC(sm_min_longlong) { return extreme<Int64, true>(s); }
QW_INTRINSIC(sm_min_double) { return extreme<Double, true>(s); }
QW_INTRINSIC(sm_min_dec) { return extreme_decimal<true>(s); }
QW_INTRINSIC(sm_max_long) { return extreme<Int32, false>(s); }
QW_INTRINSIC(sm_max_ulong) { return extreme<UInt32, false>(s); }
QW_INTRINSIC(sm_max_longlong) { return extreme<Int64, false>(s); }
QW_INTRINSIC(sm_max_double) { return extreme<Double, false>(s); }
QW_INTRINSIC(sm_max_dec) { return extreme_decimal<false>(s); }

QW_INTRINSIC(sm_abs_any) { return any_unary<ot_abs_any>(s); }
QW_INTRINSIC(sm_ceiling_any) { return any_unary<ot_ceiling_any>(s); }
QW_INTRINSIC(sm_mod_any) { return any_binary<ot_mod_any>(s); }
QW_INTRINSIC(sm_min_any) { return any_binary<ot_min_any>(s); }
QW_INTRINSIC(sm_max_any) { return any_binary<ot_max_any>(s); }
