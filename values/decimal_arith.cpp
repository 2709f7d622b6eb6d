// Decimal arithmetic, rounding and comparison on PSH_DEC records. Every operation works on the
// exact wide value (decimal_internal.h) and rounds once, half away from zero, when it writes the
// result back into 80 bits. Relies on decimal_internal.h and the double conversions of
// decimal_conv.cpp (for powers with a fractional exponent).
#include <math.h>

#include "values/decimal.h"
#include "values/decimal_internal.h"

namespace qwv {
namespace {

// Both magnitudes at the larger of the two scales.
void align(const DecValue& a, const DecValue& b, BigUnsigned& ma, BigUnsigned& mb, int& scale)
{
    scale = a.scale > b.scale ? a.scale : b.scale;
    ma = a.mag;
    mb = b.mag;
    ma.multiply_pow10(scale - a.scale);  // at most 2^80 * 10^28: no overflow in 320 bits
    mb.multiply_pow10(scale - b.scale);
}

bool add_values(const DecValue& a, const DecValue& b, bool subtract, DecValue& r)
{
    BigUnsigned ma, mb;
    align(a, b, ma, mb, r.scale);
    bool b_negative = b.negative != subtract;
    if (a.negative == b_negative) {
        ma.add(mb);
        r.mag = ma;
        r.negative = a.negative;
    } else if (ma.compare(mb) >= 0) {
        ma.subtract(mb);
        r.mag = ma;
        r.negative = a.negative;
    } else {
        mb.subtract(ma);
        r.mag = mb;
        r.negative = b_negative;
    }
    return dec_fit(r, 0);
}

bool multiply_values(const DecValue& a, const DecValue& b, DecValue& r)
{
    r.mag.set_product(a.mag, b.mag);  // 160 bits at most
    r.scale = a.scale + b.scale;
    r.negative = a.negative != b.negative;
    return dec_fit(r, r.scale - kDecMaxScale);
}

bool divide_values(const DecValue& a, const DecValue& b, DecValue& r)
{
    if (b.mag.is_zero())
        return false;
    // The quotient at scale 28 is a * 10^(28 - sa + sb) / b; the exponent is 0 to 56.
    BigUnsigned n = a.mag;
    n.multiply_pow10(kDecMaxScale - a.scale + b.scale);
    BigUnsigned q, rem;
    n.divide(b.mag, q, rem);
    r.negative = a.negative != b.negative;

    BigUnsigned twice = rem;
    twice.add(rem);
    BigUnsigned candidate = q;
    if (twice.compare(b.mag) >= 0)
        candidate.add_small(1);
    bool fitted = candidate.fits_bits(kDecMagBits);
    int scale = kDecMaxScale;
    // Fewer places until it fits: the first digit dropped from q decides the rounding, since the
    // remainder below it is smaller than one unit of that digit.
    while (!fitted && scale > 0) {
        uint32_t first_dropped = q.divide_small(10);
        --scale;
        candidate = q;
        if (first_dropped >= 5)
            candidate.add_small(1);
        fitted = candidate.fits_bits(kDecMagBits);
    }
    if (!fitted)
        return false;
    r.mag = candidate;
    r.scale = scale;
    dec_strip_zeros(r);
    return true;
}

bool modulo_values(const DecValue& a, const DecValue& b, DecValue& r)
{
    if (b.mag.is_zero())
        return false;
    BigUnsigned ma, mb, q;
    align(a, b, ma, mb, r.scale);
    ma.divide(mb, q, r.mag);  // below both aligned operands, so it fits 80 bits
    r.negative = a.negative;
    return dec_fit(r, 0);
}

int compare_values(const DecValue& a, const DecValue& b)
{
    bool a_neg = a.negative && !a.mag.is_zero();
    bool b_neg = b.negative && !b.mag.is_zero();
    if (a_neg != b_neg)
        return a_neg ? -1 : 1;
    BigUnsigned ma, mb;
    int scale;
    align(a, b, ma, mb, scale);
    int c = ma.compare(mb);
    return a_neg ? -c : c;
}

// Rounds (or cuts) to `places`; negative places work left of the point and give scale 0.
bool round_values(const DecValue& v, int places, bool rounding, DecValue& r)
{
    r = v;
    if (places >= v.scale)
        return true;
    constexpr int kBeyondAnyDigit = 40;  // more digits than a magnitude of 80 bits has, plus 28
    if (places < -kBeyondAnyDigit)
        places = -kBeyondAnyDigit;
    int drop = v.scale - places;
    if (rounding)
        dec_round_digits(r.mag, drop);
    else
        dec_truncate_digits(r.mag, drop);
    if (places >= 0) {
        r.scale = places;
        return true;
    }
    r.scale = 0;
    r.mag.multiply_pow10(-places);  // zero or at most 26 digits here: no overflow in 320 bits
    return dec_fit(r, 0);
}

// The exponent as a 32-bit integer when it is integral and in range.
bool integral_exponent(const DecValue& e, int32_t& n)
{
    BigUnsigned q, rem;
    e.mag.divide(pow10_big(e.scale), q, rem);
    if (!rem.is_zero() || !q.fits_bits(31))
        return false;
    n = static_cast<int32_t>(q.low64());
    if (e.negative)
        n = -n;
    return true;
}

bool power_unsigned(const DecValue& base, uint32_t n, DecValue& r)
{
    DecValue result;
    result.mag = BigUnsigned(1);
    DecValue square = base;
    while (n != 0) {
        if (n & 1u) {
            DecValue t;
            if (!multiply_values(result, square, t))
                return false;
            result = t;
        }
        n >>= 1;
        if (n != 0) {
            DecValue t;
            if (!multiply_values(square, square, t))
                return false;
            square = t;
        }
    }
    r = result;
    return true;
}

bool power_values(const DecValue& base, const DecValue& exponent, DecValue& r)
{
    int32_t n;
    if (!integral_exponent(exponent, n)) {
        if (base.negative && !base.mag.is_zero())
            return false;
        double x = pow(dec_to_double(base), dec_to_double(exponent));
        return dec_from_double(x, kDoubleDigits, r);
    }
    if (n >= 0)
        return power_unsigned(base, static_cast<uint32_t>(n), r);
    DecValue one;
    one.mag = BigUnsigned(1);
    uint32_t m = static_cast<uint32_t>(-static_cast<int64_t>(n));
    DecValue p;
    if (power_unsigned(base, m, p))
        return divide_values(one, p, r);
    // base^m itself is too large, its reciprocal need not be: take the reciprocal first.
    DecValue inverse;
    return divide_values(one, base, inverse) && power_unsigned(inverse, m, r);
}

void fail_into(PSH_DEC* result)
{
    if (result != nullptr)
        dec_store_zero(result, 0);
}

int finish(PSH_DEC* result, bool ok, const DecValue& r)
{
    if (result == nullptr)
        return 0;
    if (!ok) {
        fail_into(result);
        return 0;
    }
    dec_store(r, result);
    return 1;
}

// The product at machine width when it needs no rounding: both scales add up to 28 or less and
// the product of the two 80-bit magnitudes fits 80 bits, so the exact path would keep every digit
// and write the same record. False (nothing written) for every other case.
bool multiply_exact_fit(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b)
{
    if (a == nullptr || b == nullptr || a->scale + b->scale > kDecMaxScale)
        return false;
    auto limbs = [](const PSH_DEC* d, uint32_t* out) {
        out[0] = d->mag[0] | (static_cast<uint32_t>(d->mag[1]) << 16);
        out[1] = d->mag[2] | (static_cast<uint32_t>(d->mag[3]) << 16);
        out[2] = d->mag[4];
    };
    uint32_t x[3], y[3];
    limbs(a, x);
    limbs(b, y);
    // Schoolbook over 32-bit limbs; the 80-bit result is limbs 0, 1 and the low half of 2.
    uint32_t p[6] = {};
    for (int i = 0; i < 3; ++i) {
        if (x[i] == 0)
            continue;
        uint64_t carry = 0;
        for (int j = 0; j < 3; ++j) {
            const uint64_t t = static_cast<uint64_t>(x[i]) * y[j] + p[i + j] + carry;
            p[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        p[i + 3] = static_cast<uint32_t>(carry);
    }
    if ((p[2] >> 16) != 0 || p[3] != 0 || p[4] != 0 || p[5] != 0)
        return false;
    const bool zero = (p[0] | p[1] | p[2]) == 0;
    result->sign = !zero && ((a->sign != PSH_DEC_SIGN_POSITIVE) != (b->sign != PSH_DEC_SIGN_POSITIVE))
                       ? PSH_DEC_SIGN_NEGATIVE
                       : PSH_DEC_SIGN_POSITIVE;
    result->scale = static_cast<uint16_t>(a->scale + b->scale);
    result->mag[0] = static_cast<uint16_t>(p[0]);
    result->mag[1] = static_cast<uint16_t>(p[0] >> 16);
    result->mag[2] = static_cast<uint16_t>(p[1]);
    result->mag[3] = static_cast<uint16_t>(p[1] >> 16);
    result->mag[4] = static_cast<uint16_t>(p[2]);
    result->pad = 0;
    return true;
}

template <class Op>
int binary(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b, Op op)
{
    DecValue va, vb, r;
    bool ok = dec_load(a, va) && dec_load(b, vb) && op(va, vb, r);
    return finish(result, ok, r);
}

template <class Op>
int unary(PSH_DEC* result, const PSH_DEC* value, Op op)
{
    DecValue v, r;
    bool ok = dec_load(value, v) && op(v, r);
    return finish(result, ok, r);
}

}  // namespace
}  // namespace qwv

using namespace qwv;

extern "C" {

int QWAPI AddDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b)
{
    return binary(result, a, b, [](auto& x, auto& y, auto& r) { return add_values(x, y, false, r); });
}

int QWAPI SubtractDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b)
{
    return binary(result, a, b, [](auto& x, auto& y, auto& r) { return add_values(x, y, true, r); });
}

int QWAPI MultiplyDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b)
{
    if (result != nullptr && multiply_exact_fit(result, a, b))
        return 1;
    return binary(result, a, b, multiply_values);
}

int QWAPI DivideDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b)
{
    return binary(result, a, b, divide_values);
}

int QWAPI ModuloDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b)
{
    return binary(result, a, b, modulo_values);
}

int QWAPI PowerDecimal(PSH_DEC* result, const PSH_DEC* base, const PSH_DEC* exponent)
{
    return binary(result, base, exponent, power_values);
}

int QWAPI ChangeSignDecimal(PSH_DEC* result, const PSH_DEC* value)
{
    return unary(result, value, [](const DecValue& v, DecValue& r) {
        r = v;
        r.negative = !v.negative;
        return true;
    });
}

int QWAPI AbsoluteDecimal(PSH_DEC* result, const PSH_DEC* value)
{
    return unary(result, value, [](const DecValue& v, DecValue& r) {
        r = v;
        r.negative = false;
        return true;
    });
}

int QWAPI MinimumDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b)
{
    return binary(result, a, b, [](const DecValue& x, const DecValue& y, DecValue& r) {
        r = compare_values(y, x) < 0 ? y : x;
        return true;
    });
}

int QWAPI MaximumDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b)
{
    return binary(result, a, b, [](const DecValue& x, const DecValue& y, DecValue& r) {
        r = compare_values(y, x) > 0 ? y : x;
        return true;
    });
}

int QWAPI RoundDecimal(PSH_DEC* result, const PSH_DEC* value, int places)
{
    return unary(result, value, [places](const DecValue& v, DecValue& r) { return round_values(v, places, true, r); });
}

int QWAPI TruncateDecimal(PSH_DEC* result, const PSH_DEC* value, int places)
{
    return unary(result, value, [places](const DecValue& v, DecValue& r) { return round_values(v, places, false, r); });
}

int QWAPI CompareDecimal(const PSH_DEC* a, const PSH_DEC* b)
{
    DecValue va, vb;
    if (!dec_load(a, va))
        va = DecValue();
    if (!dec_load(b, vb))
        vb = DecValue();
    return compare_values(va, vb);
}

PSH_DEC* QWAPI ZeroDecimal(PSH_DEC* result)
{
    constexpr int kZeroScale = 2;
    if (result != nullptr)
        dec_store_zero(result, kZeroScale);
    return result;
}

int QWAPI DecimalPrecision(const PSH_DEC* value)
{
    DecValue v;
    if (!dec_load(value, v))
        return 0;
    int digits = 0;
    for (BigUnsigned m = v.mag; !m.is_zero(); m.divide_small(10))
        ++digits;
    int precision = digits > v.scale ? digits : v.scale;
    return precision > 0 ? precision : 1;
}

}  // extern "C"
