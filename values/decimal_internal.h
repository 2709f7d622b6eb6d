// The working form of a decimal inside values/: sign, scale and a wide magnitude, with the
// conversion from and to the 16-byte PSH_DEC record (foundation/records.h) and the rounding step
// that brings an exact intermediate result back into 80 bits. Shared by the arithmetic and the
// conversion files; relies on bignum.h.
#ifndef QW_VALUES_DECIMAL_INTERNAL_H
#define QW_VALUES_DECIMAL_INTERNAL_H

#include "foundation/foundation.h"
#include "values/bignum.h"

namespace qwv {

constexpr int kDecMaxScale = PSH_DEC_MAX_SCALE;
constexpr int kDecMagBits = PSH_DEC_MAG_WORDS * 16;  // 80
constexpr int kDecMaxDigits = 25;                    // 2^80 - 1 has 25 decimal digits

struct DecValue {
    bool negative = false;
    int scale = 0;
    BigUnsigned mag;
};

// Reads a record; false for a null record or a scale above 28.
inline bool dec_load(const PSH_DEC* d, DecValue& v)
{
    if (d == nullptr || d->scale > kDecMaxScale)
        return false;
    v.negative = d->sign != PSH_DEC_SIGN_POSITIVE;
    v.scale = d->scale;
    v.mag = BigUnsigned();
    for (int i = 0; i < PSH_DEC_MAG_WORDS; i += 2) {
        uint32_t lo = d->mag[i];
        uint32_t hi = i + 1 < PSH_DEC_MAG_WORDS ? d->mag[i + 1] : 0;
        v.mag.set_word(i / 2, lo | (hi << 16));
    }
    return true;
}

// Writes a value that fits (magnitude of 80 bits, scale 0 to 28); zero is written positive.
inline void dec_store(const DecValue& v, PSH_DEC* d)
{
    d->sign = (v.negative && !v.mag.is_zero()) ? PSH_DEC_SIGN_NEGATIVE : PSH_DEC_SIGN_POSITIVE;
    d->scale = static_cast<uint16_t>(v.scale);
    for (int i = 0; i < PSH_DEC_MAG_WORDS; ++i) {
        uint32_t w = v.mag.word(i / 2);
        d->mag[i] = static_cast<uint16_t>(i % 2 == 0 ? w : w >> 16);
    }
    d->pad = 0;
}

inline void dec_store_zero(PSH_DEC* d, int scale)
{
    DecValue z;
    z.scale = scale;
    dec_store(z, d);
}

// Drops `drop` fraction digits, rounding half away from zero (the first dropped digit decides).
inline void dec_round_digits(BigUnsigned& mag, int drop)
{
    uint32_t first_dropped = 0;
    for (int i = 0; i < drop; ++i)
        first_dropped = mag.divide_small(10);
    if (first_dropped >= 5)
        mag.add_small(1);
}

inline void dec_truncate_digits(BigUnsigned& mag, int drop)
{
    for (int i = 0; i < drop; ++i)
        mag.divide_small(10);
}

// Brings an exact result into the record's range: drops at least min_drop fraction digits, and
// more while the magnitude needs more than 80 bits, rounding once from the exact value. False
// when even scale 0 does not fit (overflow).
inline bool dec_fit(DecValue& v, int min_drop)
{
    if (min_drop <= 0 && v.mag.fits_bits(kDecMagBits))
        return true;
    // Fewer dropped digits cannot make it fit: a magnitude of b bits is at least 2^(b - 1), so d
    // digits leave at least 2^80 while 10^d <= 2^(b - 81) (log10 2 taken a little low).
    const int bits = v.mag.bit_length();
    if (bits > kDecMagBits + 1) {
        const int least = (bits - kDecMagBits - 1) * 30102 / 100000;
        if (least > min_drop)
            min_drop = least;
    }
    BigUnsigned q = v.mag;
    // The digits below the one that decides the rounding go up to nine at a time.
    int k = 0;
    while (k < min_drop - 1) {
        int step = min_drop - 1 - k > 9 ? 9 : min_drop - 1 - k;
        q.divide_small(BigUnsigned::kPow10Small[step]);
        k += step;
    }
    while (++k <= v.scale) {
        uint32_t first_dropped = q.divide_small(10);
        BigUnsigned candidate = q;
        if (first_dropped >= 5)
            candidate.add_small(1);
        if (candidate.fits_bits(kDecMagBits)) {
            v.mag = candidate;
            v.scale -= k;
            return true;
        }
    }
    return false;
}

// Removes trailing zeros of the fraction.
inline void dec_strip_zeros(DecValue& v)
{
    while (v.scale > 0 && !v.mag.is_zero()) {
        BigUnsigned q = v.mag;
        if (q.divide_small(10) != 0)
            break;
        v.mag = q;
        --v.scale;
    }
    if (v.mag.is_zero())
        v.scale = 0;
}

// Significant digits kept when a binary value becomes a decimal (decimal_conv.cpp).
constexpr int kFloatDigits = 7;
constexpr int kDoubleDigits = 15;

// The decimal nearest to x with that many significant digits, trailing fraction zeros removed;
// false for NaN, infinities and magnitudes beyond 80 bits.
bool dec_from_double(double x, int significant_digits, DecValue& r);
// The double nearest to the value.
double dec_to_double(const DecValue& v);

}  // namespace qwv

#endif
