// Arithmetic instructions of the typed families: add, subtract, multiply, divide, power and
// negate for int, uint, long, ulong, longlong, real, double and decimal. Integer results wrap in
// their width and never raise; real and double results that reach the type's largest finite value
// raise 20525, a zero divisor 20501, a negative base with a fractional exponent 20527. A null
// operand gives a null result (a zero decimal for decimals) and raises nothing.
// Relies on the typed entry views of operands.h and the decimal operations of the values core.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"
#include "interpreter/instructions/hot_bodies.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

using namespace qw::instructions;

namespace {

// Largest finite value of each floating type: a result whose magnitude is not below it overflowed.
template <class T> constexpr double kLargest = 0;
template <> constexpr double kLargest<Real> = FLT_MAX;
template <> constexpr double kLargest<Double> = DBL_MAX;

bool overflowed(double r, double largest) { return !(std::fabs(r) < largest); }

// Writes a floating result and raises `error` (0 for none) after it; the entry keeps the result.
template <class T>
long finish_float(obthis* s, OT_STACK_ENTRY* a, double r, bool null, long error)
{
    put<T>(a, static_cast<typename T::V>(r), null);
    return error ? rt_error(s, error) : 1;
}

// Real add and subtract make no overflow test; every other floating operation does.
template <class T, class Op, bool kTested>
long float_binary(obthis* s)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    const double x = T::get(a), y = T::get(b);
    if (either_null(a, b)) {
        put<T>(a, 0, true);
        return 1;
    }
    if constexpr (std::is_same_v<Op, Div>)
        if (y == 0.0) {
            if (!rt_error(s, kErrDivideByZero))
                return 0;
            put<T>(a, 0, false);
            return 1;
        }
    const double r = Op::apply(x, y);
    return finish_float<T>(s, a, r, false, kTested && overflowed(r, kLargest<T>) ? kErrOverflow : 0);
}

template <class Op>
long decimal_binary(obthis* s)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    const bool null = either_null(a, b);
    PSH_DEC r = zero_decimal();
    if (!null) {
        const PSH_DEC x = Decimal::get(a), y = Decimal::get(b);
        if (std::is_same_v<Op, Div> && CompareDecimal(&y, &r) == 0) {
            if (!rt_error(s, kErrDivideByZero))
                return 0;
        } else {
            Op::dec(&r, &x, &y);
        }
    }
    put<Decimal>(a, r, null);
    return 1;
}

// Rounds half away from zero.
double round_half_away(double x) { return x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

template <class T>
long integer_power(obthis* s)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    if (either_null(a, b)) {
        put<T>(a, 0, true);
        return 1;
    }
    const double x = std::pow(static_cast<double>(T::get(a)), static_cast<double>(T::get(b)));
    const auto r = static_cast<uint64_t>(to_int64(round_half_away(x)));
    put<T>(a, static_cast<typename T::V>(static_cast<typename Unsigned<T>::U>(r)), false);
    return 1;
}

// An exponent is integral when it equals its value cut to a 32-bit integer.
bool integral_exponent(double e)
{
    return e >= -2147483648.0 && e <= 2147483647.0 && e == static_cast<double>(static_cast<int32_t>(e));
}

template <class T>
long float_power(obthis* s)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    if (either_null(a, b)) {
        put<T>(a, 0, true);
        return 1;
    }
    const double x = T::get(a), y = T::get(b);
    if (x < 0 && !integral_exponent(y))
        return finish_float<T>(s, a, 0.0, false, kErrNegativePower);
    const double r = std::pow(x, y);
    return finish_float<T>(s, a, r, false, overflowed(r, kLargest<T>) ? kErrOverflow : 0);
}

long decimal_power(obthis* s)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    PSH_DEC r = zero_decimal();
    const bool null = either_null(a, b);
    long answer = 1;
    if (!null) {
        const PSH_DEC x = Decimal::get(a), y = Decimal::get(b);
        double base = 0, exponent = 0;
        ConvDecToDouble(&base, &x);
        ConvDecToDouble(&exponent, &y);
        if (base < 0 && !integral_exponent(exponent)) {
            answer = rt_error(s, kErrNegativePower);
            if (!answer)
                return 0;
        } else {
            PowerDecimal(&r, &x, &y);
        }
    }
    put<Decimal>(a, r, null);
    return answer;
}

// Negation in place: flags and type stay as they are, the null bit is not looked at.
template <class T>
long negate(obthis* s)
{
    using U = typename Unsigned<T>::U;
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    T::raw(a, static_cast<typename T::V>(static_cast<U>(U(0) - static_cast<U>(T::get(a)))));
    return 1;
}

template <class T>
long negate_float(obthis* s)
{
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    T::raw(a, -T::get(a));
    return 1;
}

long negate_decimal(obthis* s)
{
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    PSH_DEC r = zero_decimal();
    if (!is_null(a)) {
        const PSH_DEC x = Decimal::get(a);
        ChangeSignDecimal(&r, &x);
    }
    Decimal::raw(a, r);
    return 1;
}

}  // namespace

#define QW_ARITH(name, body)                                                                          \
    long QWAPI name(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long) \
    {                                                                                                 \
        return body(s);                                                                               \
    }

QW_ARITH(sm_add_int, (integer_binary<Int16, Add>))
QW_ARITH(sm_add_uint, (integer_binary<UInt16, Add>))
QW_ARITH(sm_add_long, (integer_binary<Int32, Add>))
QW_ARITH(sm_add_ulong, (integer_binary<UInt32, Add>))
QW_ARITH(sm_add_longlong, (integer_binary<Int64, Add>))
QW_ARITH(sm_add_dec, decimal_binary<Add>)
QW_ARITH(sm_add_float, (float_binary<Real, Add, false>))
QW_ARITH(sm_add_double, (float_binary<Double, Add, true>))

QW_ARITH(sm_sub_int, (integer_binary<Int16, Sub>))
QW_ARITH(sm_sub_uint, (integer_binary<UInt16, Sub>))
QW_ARITH(sm_sub_long, (integer_binary<Int32, Sub>))
QW_ARITH(sm_sub_ulong, (integer_binary<UInt32, Sub>))
QW_ARITH(sm_sub_longlong, (integer_binary<Int64, Sub>))
QW_ARITH(sm_sub_dec, decimal_binary<Sub>)
QW_ARITH(sm_sub_float, (float_binary<Real, Sub, false>))
QW_ARITH(sm_sub_double, (float_binary<Double, Sub, true>))

QW_ARITH(sm_mult_int, (integer_binary<Int16, Mul>))
QW_ARITH(sm_mult_uint, (integer_binary<UInt16, Mul>))
QW_ARITH(sm_mult_long, (integer_binary<Int32, Mul>))
QW_ARITH(sm_mult_ulong, (integer_binary<UInt32, Mul>))
QW_ARITH(sm_mult_longlong, (integer_binary<Int64, Mul>))
QW_ARITH(sm_mult_dec, decimal_binary<Mul>)
QW_ARITH(sm_mult_float, (float_binary<Real, Mul, true>))
QW_ARITH(sm_mult_double, (float_binary<Double, Mul, true>))

QW_ARITH(sm_div_dec, decimal_binary<Div>)
QW_ARITH(sm_div_float, (float_binary<Real, Div, true>))
QW_ARITH(sm_div_double, (float_binary<Double, Div, true>))

QW_ARITH(sm_power_int, integer_power<Int16>)
QW_ARITH(sm_power_uint, integer_power<UInt16>)
QW_ARITH(sm_power_long, integer_power<Int32>)
QW_ARITH(sm_power_ulong, integer_power<UInt32>)
QW_ARITH(sm_power_longlong, integer_power<Int64>)
QW_ARITH(sm_power_dec, decimal_power)
QW_ARITH(sm_power_float, float_power<Real>)
QW_ARITH(sm_power_double, float_power<Double>)

QW_ARITH(sm_negate_int, negate<Int16>)
QW_ARITH(sm_negate_uint, negate<UInt16>)
QW_ARITH(sm_negate_long, negate<Int32>)
QW_ARITH(sm_negate_ulong, negate<UInt32>)
QW_ARITH(sm_negate_longlong, negate<Int64>)
QW_ARITH(sm_negate_dec, negate_decimal)
QW_ARITH(sm_negate_float, negate_float<Real>)
QW_ARITH(sm_negate_double, negate_float<Double>)

// Integer division: the language divides integers as doubles or decimals (the compiler converts
// the operands first), so these opcodes do nothing; the loader's stack check sees their effect.
long QWAPI sm_div_integer(obthis*, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long) { return 1; }

QW_ARITH(sm_add_any, any_binary<ot_add_any>)
QW_ARITH(sm_sub_any, any_binary<ot_sub_any>)
QW_ARITH(sm_mult_any, any_binary<ot_mul_any>)
QW_ARITH(sm_div_any, any_binary<ot_div_any>)
QW_ARITH(sm_power_any, any_binary<ot_pow_any>)
QW_ARITH(sm_negate_any, any_unary<ot_neg_any>)
