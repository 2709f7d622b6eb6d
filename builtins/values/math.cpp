// The math built-ins: absolute value, rounding and integer parts, Mod, Max and Min in the common
// type of their arguments, sign, factorial, random numbers, logarithms, roots and trigonometry.
// Most answer a double whatever the argument's type; Int, Sign, IntHigh and IntLow answer an
// integer, Rand a long, Round and Truncate a decimal. Sqrt, Log and LogTen raise 20505 for
// arguments outside their domain, Mod raises 20501 for a zero divisor.
// Relies on the frame's argument readers and result builders, the interpreter's conversions, its
// random generator (ot_randomize, ot_rand) and the decimal operations of the values.
#include <windows.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "builtins/values/builtins.h"

using namespace qw::builtins;

namespace {

// Exp raises this constant to its argument with pow, while Pi multiplies its argument by kPi, so
// Pi(2) answers about 6.283.
constexpr double kE = 2.718281828459045;
constexpr double kPi = 3.141592653589793;
// Fact of anything above this overflows a double.
constexpr long kFactLimit = 170;

// The low 16 bits of the integer part of a whole double, as a signed integer (0 for NaN and the
// infinities): exact for any magnitude, where a conversion to a 64-bit integer is not.
long low16_of_whole(double whole)
{
    // Tested first because fmod of an infinity is NaN, and converting NaN to an integer type is
    // undefined.
    if (!std::isfinite(whole))
        return 0;
    // fmod is exact and keeps the sign of the dividend, so r lies strictly between -65536 and
    // 65536: 70000 leaves 4464 and -1 leaves -1.
    double r = std::fmod(whole, 65536.0);
    // Moves a negative remainder into 0 to 65535, where the cast to unsigned short is defined. For
    // -1 this gives 65535, which the cast to short turns back into -1; 40000 comes out as -25536.
    if (r < 0)
        r += 65536.0;
    return static_cast<short>(static_cast<unsigned short>(r));
}

// The value of a decimal node as a double (false when it does not convert).
bool dec_as_double(obthis* s, OT_DATA_NODE* node, double& out)
{
    // The decimal read here belongs to this function and goes back to the session's storage
    // whether or not it converts. A false answer covers both a missing decimal and a failed
    // conversion, and the caller picks the fallback value.
    PSH_DEC* dec = ot_get_dec_value(s, node);
    const bool ok = dec && ConvDecToDouble(&out, dec);
    if (dec)
        qwstg_fee(s->storage, dec);
    return ok;
}

// NaN fails both comparisons and so counts as 0.
int sign_of(double v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Sqrt, Log and LogTen: the function's value where it is defined, else 20505 and the argument.
template <typename F>
long one_double(obthis* s, F f)
{
    // Shared body of the trigonometric functions, Exp and Pi. A null argument gives a null double
    // and f is not called.
    double x = 0;
    int null = 0;
    ot_get_doublearg(s, &x, &null);
    if (null)
        return return_double(s, 0, true);
    return return_double(s, f(x), false);
}

// Raises the error but still leaves a result: the offending argument itself, not null. The return
// value is that of return_double, not the one from rt_error.
long negative_value(obthis* s, double x)
{
    rt_error(s, kErrNegativeValue);
    return return_double(s, x, false);
}

// Max and Min: the chosen one of the two values in their common type, as a double.
long max_min(obthis* s, bool max)
{
    // The readers are constructed in argument order, and both before the null test, so one null
    // argument makes the answer null whichever side it is on.
    NodeArg a(s);
    NodeArg b(s);
    if (a.null() || b.null())
        return return_double(s, 0, true);
    // The comparison runs in the common type and only the chosen value becomes a double, so two
    // long longs are compared exactly even where the answer is then rounded. On a tie, or when
    // either value is NaN, x is chosen for both Max and Min.
    auto pick = [max](auto x, auto y) { return static_cast<double>(max ? (x < y ? y : x) : (y < x ? y : x)); };
    OT_DATA_NODE *x = a.node(), *y = b.node();
    double answer = 0;
    // The cases must read both nodes with the same getter, or pick would compare values of
    // different types. A common type without a case answers 0, not null.
    switch (ot_math_type_convert(a.type(), b.type())) {
    case OT_TYPE_INT:
        // The cast to short restores the sign of a 16-bit value, so the bits 0xFFFF compare as -1
        // and not as 65535.
        answer = pick(static_cast<short>(ot_get_int_value(s, x)), static_cast<short>(ot_get_int_value(s, y)));
        break;
    case OT_TYPE_LONG:
        answer = pick(ot_get_long_value(s, x), ot_get_long_value(s, y));
        break;
    case OT_TYPE_REAL:
        answer = pick(ot_get_float_value(s, x), ot_get_float_value(s, y));
        break;
    case OT_TYPE_DOUBLE:
        answer = pick(ot_get_double_value(s, x), ot_get_double_value(s, y));
        break;
    // Decimals are compared as doubles, so two that differ only beyond a double's precision count
    // as equal. If either fails to convert, the answer stays 0.
    case OT_TYPE_DEC: {
        double dx = 0, dy = 0;
        if (dec_as_double(s, x, dx) && dec_as_double(s, y, dy))
            answer = pick(dx, dy);
        break;
    }
    case OT_TYPE_UINT:
    case OT_TYPE_ULONG:
        answer = pick(ot_get_ulong_value(s, x), ot_get_ulong_value(s, y));
        break;
    case OT_TYPE_LONGLONG:
        answer = pick(ot_get_longlong_value(s, x), ot_get_longlong_value(s, y));
        break;
    default:
        break;
    }
    return return_double(s, answer, false);
}

// The integer remainder with the sign of the dividend, or the zero-divisor error.
template <typename T>
bool remainder_of(T x, T y, double& answer)
{
    // Must come before the division, because an integer % by zero is undefined. The answer is left
    // untouched and the caller raises the error.
    if (y == 0)
        return false;
    // The one signed quotient that overflows (the most negative value by -1) has remainder 0.
    if constexpr (std::is_signed_v<T>)
        if (y == T(-1)) {
            answer = 0;
            return true;
        }
    // The % operator truncates toward zero, so -7 by 3 gives -1 and 7 by -3 gives 1. The inner
    // cast brings a short back from the int it was promoted to.
    answer = static_cast<double>(static_cast<T>(x % y));
    return true;
}

// Round and Truncate differ only in the decimal operation they pass in. It gets the same decimal
// as target and source, so the argument's own decimal becomes the result.
long round_or_truncate(obthis* s, int(QWAPI* operation)(PSH_DEC*, const PSH_DEC*, int))
{
    int null = 0, places_null = 0;
    PSH_DEC* dec = ot_get_decarg(s, &null);
    // Read even when the first argument is null, so both arguments are taken from the frame on
    // each path.
    const long places = ot_get_intarg(s, &places_null);
    // With no decimal to hold a result, the answer is a null without a value.
    if (!dec) {
        ot_set_return_dec(s, nullptr, 1);
        return 1;
    }
    // The operation runs only when neither argument is null; if it fails, the answer is null as
    // well.
    const bool ok = !null && !places_null && operation(dec, dec, static_cast<int>(places));
    // Clears the decimal so that a null answer does not carry the unrounded argument along.
    if (!ok)
        ZeroDecimal(dec);
    ot_set_return_dec(s, dec, ok ? 0 : 1);
    return 1;
}

}  // namespace

extern "C" {

long QWAPI fnAbs(obthis* s, unsigned long)
{
    NodeArg a(s);
    if (a.null())
        return return_double(s, 0, true);
    OT_DATA_NODE* n = a.node();
    switch (a.type()) {
    case OT_TYPE_INT:
    case OT_TYPE_LONG:
        // Widened to double before the sign is dropped: -2147483648 has no positive counterpart in
        // a long, but as a double it gives 2147483648.
        return return_double(s, std::fabs(static_cast<double>(ot_get_long_value(s, n))), false);
    case OT_TYPE_UINT:
    case OT_TYPE_ULONG:
        return return_double(s, static_cast<double>(ot_get_ulong_value(s, n)), false);
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE:
        return return_double(s, std::fabs(ot_get_double_value(s, n)), false);
    case OT_TYPE_LONGLONG:
        // The conversion to double rounds magnitudes beyond 2^53 that a double can't hold exactly.
        return return_double(s, std::fabs(static_cast<double>(ot_get_longlong_value(s, n))), false);
    case OT_TYPE_DEC: {
        PSH_DEC* dec = ot_get_dec_value(s, n);
        double d = 0;
        // Works in place on the decimal read above, which is released right after. A failure at
        // any of the three steps answers null, where Ceiling, Int and Sign answer 0.
        const bool ok = dec && AbsoluteDecimal(dec, dec) && ConvDecToDouble(&d, dec);
        if (dec)
            qwstg_fee(s->storage, dec);
        return return_double(s, ok ? d : 0, !ok);
    }
    default:
        return return_double(s, 0, false);
    }
}

long QWAPI fnCeiling(obthis* s, unsigned long)
{
    NodeArg a(s);
    if (a.null())
        return return_double(s, 0, true);
    double d = 0;
    // A decimal is rounded up as a double. One that does not convert, or an argument that is no
    // number, answers a non-null 0. Ceiling of -1.5 is -1.
    if (a.type() == OT_TYPE_DEC)
        d = dec_as_double(s, a.node(), d) ? std::ceil(d) : 0;
    else if (is_number_type(a.type()))
        d = std::ceil(ot_get_double_value(s, a.node()));
    return return_double(s, d, false);
}

long QWAPI fnInt(obthis* s, unsigned long)
{
    NodeArg a(s);
    if (a.null())
        return return_int(s, 0, true);
    OT_DATA_NODE* n = a.node();
    double d = 0;
    switch (a.type()) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
        // The 16-bit value is taken straight from the node's data; the mask drops whatever the
        // upper half holds.
        return return_int(s, static_cast<long>(n->data & 0xFFFF), false);
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        // Only the low 16 bits survive, without an overflow error: 70000 gives 4464.
        return return_int(s, static_cast<long>(ot_get_ulong_value(s, n) & 0xFFFF), false);
    case OT_TYPE_LONGLONG:
        return return_int(s, static_cast<long>(ot_get_longlong_value(s, n) & 0xFFFF), false);
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE:
        // Int rounds down rather than toward zero, so -1.5 gives -2. The floor must come first,
        // since low16_of_whole expects a whole number.
        return return_int(s, low16_of_whole(std::floor(ot_get_double_value(s, n))), false);
    case OT_TYPE_DEC:
        return return_int(s, dec_as_double(s, n, d) ? low16_of_whole(std::floor(d)) : 0, false);
    default:
        return return_int(s, 0, false);
    }
}

long QWAPI fnSign(obthis* s, unsigned long)
{
    NodeArg a(s);
    if (a.null())
        return return_int(s, 0, true);
    OT_DATA_NODE* n = a.node();
    double d = 0;
    switch (a.type()) {
    case OT_TYPE_INT:
    case OT_TYPE_LONG:
        // A 32-bit long converts to double exactly, so its sign can't change on the way.
        return return_int(s, sign_of(static_cast<double>(ot_get_long_value(s, n))), false);
    case OT_TYPE_UINT:
    case OT_TYPE_ULONG:
        return return_int(s, ot_get_ulong_value(s, n) ? 1 : 0, false);
    case OT_TYPE_LONGLONG: {
        const long long v = ot_get_longlong_value(s, n);
        return return_int(s, v < 0 ? -1 : v > 0 ? 1 : 0, false);
    }
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE:
        return return_int(s, sign_of(ot_get_double_value(s, n)), false);
    case OT_TYPE_DEC:
        return return_int(s, dec_as_double(s, n, d) ? sign_of(d) : 0, false);
    default:
        return return_int(s, 0, false);
    }
}

long QWAPI fnIntHigh(obthis* s, unsigned long)
{
    int null = 0;
    const long v = ot_get_longarg(s, &null);
    // The signed shift keeps the sign: 0x00020003 gives 2 and -1 gives -1. A null argument answers
    // a null integer whose data is 0xFFFF.
    return null ? return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1))
                : return_int(s, v >> 16, false);
}

long QWAPI fnIntLow(obthis* s, unsigned long)
{
    int null = 0;
    const long v = ot_get_longarg(s, &null);
    return null ? return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1))
                : return_int(s, static_cast<short>(v & 0xFFFF), false);
}

long QWAPI fnArcCos(obthis* s, unsigned long)
{
    return one_double(s, [](double x) { return std::acos(x); });
}
long QWAPI fnArcSin(obthis* s, unsigned long)
{
    return one_double(s, [](double x) { return std::asin(x); });
}
long QWAPI fnArcTan(obthis* s, unsigned long)
{
    // With a positive second argument atan2 equals the plain arc tangent, from -pi/2 to pi/2.
    return one_double(s, [](double x) { return std::atan2(x, 1.0); });
}
long QWAPI fnCos(obthis* s, unsigned long)
{
    return one_double(s, [](double x) { return std::cos(x); });
}
long QWAPI fnSin(obthis* s, unsigned long)
{
    return one_double(s, [](double x) { return std::sin(x); });
}
long QWAPI fnTan(obthis* s, unsigned long)
{
    return one_double(s, [](double x) { return std::tan(x); });
}
long QWAPI fnExp(obthis* s, unsigned long)
{
    return one_double(s, [](double x) { return std::pow(kE, x); });
}
long QWAPI fnPi(obthis* s, unsigned long)
{
    return one_double(s, [](double x) { return x * kPi; });
}

long QWAPI fnSqrt(obthis* s, unsigned long)
{
    double x = 0;
    int null = 0;
    ot_get_doublearg(s, &x, &null);
    if (null)
        return return_double(s, 0, true);
    // Zero is within the domain here, unlike in Log.
    return x < 0 ? negative_value(s, x) : return_double(s, std::sqrt(x), false);
}

long QWAPI fnLog(obthis* s, unsigned long)
{
    double x = 0;
    int null = 0;
    ot_get_doublearg(s, &x, &null);
    if (null)
        return return_double(s, 0, true);
    // Zero is refused along with the negatives, because its logarithm is minus infinity. Log(0)
    // therefore raises the error and leaves 0 as its result.
    return x <= 0 ? negative_value(s, x) : return_double(s, std::log(x), false);
}

// Unlike Log, the base-10 logarithm of 0 is 0, without an error.
long QWAPI fnLogTen(obthis* s, unsigned long)
{
    double x = 0;
    int null = 0;
    ot_get_doublearg(s, &x, &null);
    if (null)
        return return_double(s, 0, true);
    if (x < 0)
        return negative_value(s, x);
    return return_double(s, x == 0 ? 0 : std::log10(x), false);
}

long QWAPI fnFact(obthis* s, unsigned long)
{
    int null = 0;
    const long n = ot_get_intarg(s, &null);
    // An argument above the limit answers null without raising an error.
    if (null || n > kFactLimit)
        return return_double(s, 0, true);
    long double product = 1;
    // Starting at 2 makes 0, 1 and negative arguments answer 1, as the loop body does not run; 4
    // gives 2 * 3 * 4 = 24.
    for (long i = 2; i <= n; ++i)
        product *= i;
    return return_double(s, static_cast<double>(product), false);
}

long QWAPI fnMax(obthis* s, unsigned long) { return max_min(s, true); }
long QWAPI fnMin(obthis* s, unsigned long) { return max_min(s, false); }

long QWAPI fnMod(obthis* s, unsigned long)
{
    NodeArg a(s);
    NodeArg b(s);
    if (a.null() || b.null())
        return return_double(s, 0, true);
    OT_DATA_NODE *x = a.node(), *y = b.node();
    double answer = 0;
    // Starts true so that a common type without a case answers 0 instead of raising the
    // zero-divisor error.
    bool divided = true;
    switch (ot_math_type_convert(a.type(), b.type())) {
    case OT_TYPE_INT:
        divided = remainder_of<short>(static_cast<short>(ot_get_int_value(s, x)),
                                      static_cast<short>(ot_get_int_value(s, y)), answer);
        break;
    case OT_TYPE_LONG:
        divided = remainder_of<long>(ot_get_long_value(s, x), ot_get_long_value(s, y), answer);
        break;
    case OT_TYPE_UINT:
    case OT_TYPE_ULONG:
        divided = remainder_of<unsigned long>(ot_get_ulong_value(s, x), ot_get_ulong_value(s, y), answer);
        break;
    case OT_TYPE_LONGLONG:
        divided = remainder_of<long long>(ot_get_longlong_value(s, x), ot_get_longlong_value(s, y), answer);
        break;
    case OT_TYPE_REAL: {
        const float fx = ot_get_float_value(s, x), fy = ot_get_float_value(s, y);
        // A floating fmod by zero would give NaN instead of trapping, so zero is tested here to
        // raise the same error as the integer cases. Otherwise fmod keeps the dividend's sign:
        // -7.5 by 2 gives -1.5.
        divided = fy != 0;
        answer = divided ? std::fmod(fx, fy) : 0;
        break;
    }
    case OT_TYPE_DOUBLE: {
        const double dx = ot_get_double_value(s, x), dy = ot_get_double_value(s, y);
        divided = dy != 0;
        answer = divided ? std::fmod(dx, dy) : 0;
        break;
    }
    case OT_TYPE_DEC: {
        PSH_DEC* dx = ot_get_dec_value(s, x);
        PSH_DEC* dy = ot_get_dec_value(s, y);
        PSH_DEC zero;
        ConvIntToDecimal(&zero, 0);
        // A divisor that could not be read is not treated as zero: no error is raised and the
        // answer stays 0.
        divided = !dy || CompareDecimal(dy, &zero) != 0;
        PSH_DEC r;
        if (divided && dx && dy && ModuloDecimal(&r, dx, dy))
            ConvDecToDouble(&answer, &r);
        // Both operands came from the session's storage and are released whether or not the
        // division took place; zero and r are locals and need no release.
        for (PSH_DEC* d : {dx, dy})
            if (d)
                qwstg_fee(s->storage, d);
        break;
    }
    default:
        break;
    }
    if (!divided) {
        // The error's code is kept because return_double has a return value of its own. The script
        // result becomes null, while the function returns the code.
        const long raised = rt_error(s, kErrDivideByZero);
        return_double(s, 0, true);
        return raised;
    }
    return return_double(s, answer, false);
}

long QWAPI fnRand(obthis* s, unsigned long)
{
    NodeArg a(s);
    if (a.null())
        return return_long(s, 0, true);
    // One draw of the generator's 15 bits, 0 to 32767.
    auto draw = [s] { return static_cast<unsigned long>(ot_rand(s, OT_RAND_MASK + 1) - 1); };
    OT_DATA_NODE* n = a.node();
    switch (a.type()) {
    case OT_TYPE_INT:
    case OT_TYPE_LONG: {
        const long limit = ot_get_long_value(s, n);
        // The limit is tested before the modulo, which also rules out a zero divisor. Limit 6 with
        // a draw of 32767 gives 32767 % 6 + 1 = 2. As a draw ends at 32767, the answer never
        // exceeds 32768 however large the limit.
        return return_long(s, limit > 0 ? static_cast<long>(draw() % static_cast<unsigned long>(limit)) + 1 : 0,
                           false);
    }
    case OT_TYPE_UINT:
    case OT_TYPE_ULONG: {
        const unsigned long limit = ot_get_ulong_value(s, n);
        return return_long(s, limit ? static_cast<long>(draw() % limit + 1) : 0, false);
    }
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE:
    case OT_TYPE_DEC: {
        double limit = 0;
        if (a.type() == OT_TYPE_DEC)
            dec_as_double(s, n, limit);
        else
            limit = ot_get_double_value(s, n);
        // The fraction goes before the test, so 6.8 acts as 6, and 0.9 becomes 0 and answers 0
        // without drawing a number.
        limit = std::trunc(limit);
        return return_long(s, limit > 0 ? static_cast<long>(std::fmod(static_cast<double>(draw()), limit) + 1) : 0,
                           false);
    }
    default:
        return return_long(s, 0, false);
    }
}

// Seeds the generator of this thread; a seed of 0 takes the milliseconds since system start.
long QWAPI fnRandomize(obthis* s, unsigned long)
{
    int null = 0;
    unsigned long seed = ot_get_uintarg(s, &null);
    // A null seed leaves the generator as it was and answers a null integer.
    if (null)
        return return_null_with(s, OT_TYPE_INT, 1);
    if (seed == 0)
        seed = GetTickCount();
    ot_randomize(s, seed);
    return return_int(s, 1, false);
}

long QWAPI fnRound(obthis* s, unsigned long) { return round_or_truncate(s, RoundDecimal); }
long QWAPI fnTruncate(obthis* s, unsigned long) { return round_or_truncate(s, TruncateDecimal); }

}  // extern "C"
