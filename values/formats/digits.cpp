// Digit strings of doubles, reals, long longs and decimals, and their rounding.
// Relies on: exact integer arithmetic for the significant digits of most doubles, snprintf's %e
// for the rest (only to the 15 or 7 significant digits asked for, well inside the precision every
// C runtime converts exactly) and ConvDecimalToAscii of the values core.
#include "values/formats/digits.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "values/values.h"

namespace qw::formats {

namespace {

// Longest decimal text: sign, "0." and 28 digits, with room to spare.
constexpr int kDecimalText = 64;

// Appends the digits of a text such as "1234" or "12.50" (no sign) to out.
void parse_plain(const char* text, Digits* out) {
    out->n = 0;
    out->point = 0;
    bool before_point = true;
    bool leading = true;
    for (const char* p = text; *p; ++p) {
        if (*p == '.') {
            before_point = false;
            continue;
        }
        if (*p < '0' || *p > '9')
            break;
        if (leading && *p == '0') {
            if (!before_point)
                --out->point;  // a zero right after the point only moves the point
            continue;
        }
        leading = false;
        if (out->n < Digits::kMax)
            out->d[out->n++] = *p;
        if (before_point)
            ++out->point;
    }
    out->trim();
}

// 10^n for n up to 19, in 64 bits.
constexpr uint64_t kPow10[20] = {1ull,
                                10ull,
                                100ull,
                                1000ull,
                                10000ull,
                                100000ull,
                                1000000ull,
                                10000000ull,
                                100000000ull,
                                1000000000ull,
                                10000000000ull,
                                100000000000ull,
                                1000000000000ull,
                                10000000000000ull,
                                100000000000000ull,
                                1000000000000000ull,
                                10000000000000000ull,
                                100000000000000000ull,
                                1000000000000000000ull,
                                10000000000000000000ull};

// 10^k for k from -22 to 21, the decimal exponents a double of 1 to 15 digits can be read with.
constexpr int kTenRange = 22;
constexpr double kPowersOfTen[2 * kTenRange] = {
    1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8,
    1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,  1e7,
    1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21};

// The significant digits of x > 0 as %.*e writes them, by exact integer arithmetic: x = m * 2^e
// with m below 2^53, and N = x * 10^s rounded to the nearest integer, s chosen so that N has
// `significant` digits. False, and the caller asks snprintf, where 10^s does not fit 64 bits, on
// an exact tie (left to the C runtime's own rule), or when the estimate of the exponent was off.
bool exact_digits(double x, int significant, Digits* out) {
    if (significant < 1 || significant > 15)
        return false;
    // x = m / 2^shift from the bits of the double (a subnormal is left to snprintf).
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF)
        return false;
    uint64_t m = (bits & ((1ull << 52) - 1)) | (1ull << 52);
    int shift = 1075 - biased;
    // The decimal exponent: estimated from the binary one, then set by comparing with the powers of
    // ten (a miss by one near a power shows in the digit count below, which then asks snprintf).
    int e10 = ((biased - 1023) * 78913) >> 18; /* floor(e2 * log10(2)) for the exponents of doubles */
    if (e10 < -kTenRange || e10 >= kTenRange)
        return false;
    while (e10 + 1 < kTenRange && x >= kPowersOfTen[e10 + 1 + kTenRange])
        ++e10;
    while (e10 > -kTenRange && x < kPowersOfTen[e10 + kTenRange])
        --e10;
    int s = significant - 1 - e10;
    if (s < 0 || s > 19 || shift <= 0 || shift > 100)
        return false;
    // P = m * 10^s in four 32-bit words, least significant first.
    uint64_t p10 = kPow10[s];
    uint32_t a[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
    uint32_t b[2] = {static_cast<uint32_t>(p10), static_cast<uint32_t>(p10 >> 32)};
    uint32_t w[7] = {}; /* P below 2^117: the words from 4 up stay 0, and N's read may pass word 4 */
    for (int i = 0; i < 2; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < 2; ++j) {
            uint64_t t = static_cast<uint64_t>(a[i]) * b[j] + w[i + j] + carry;
            w[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        w[i + 2] = static_cast<uint32_t>(carry);
    }
    auto bit = [&](int k) { return k < 128 && ((w[k / 32] >> (k % 32)) & 1u) != 0; };
    // N = P >> shift (below 2^64 here), read a word at a time, then the bits below decide the rounding.
    const int word = shift / 32, offset = shift % 32;
    const uint64_t low64 = w[word] | (static_cast<uint64_t>(w[word + 1]) << 32);
    uint64_t n = offset == 0 ? low64 : (low64 >> offset) | (static_cast<uint64_t>(w[word + 2]) << (64 - offset));
    bool half = bit(shift - 1);
    bool below = false;
    for (int k = 0; k < shift - 1 && !below; k += 32) {
        uint32_t word = w[k / 32];
        int bits = shift - 1 - k;
        below = (bits >= 32 ? word : word & ((1u << bits) - 1u)) != 0;
    }
    if (half && !below)
        return false;  // an exact tie
    if (half)
        ++n;
    if (n < kPow10[significant - 1] || n >= kPow10[significant])
        return false;
    // The digits of n: two groups of eight so that only one division is a 64-bit one.
    uint32_t high = static_cast<uint32_t>(n / 100000000u), low = static_cast<uint32_t>(n % 100000000u);
    char text[16];
    for (int i = 15; i >= 8; --i, low /= 10)
        text[i] = static_cast<char>('0' + low % 10);
    for (int i = 7; i >= 0; --i, high /= 10)
        text[i] = static_cast<char>('0' + high % 10);
    out->n = significant;
    for (int i = 0; i < significant; ++i)
        out->d[i] = text[16 - significant + i];
    out->point = e10 + 1;
    out->trim();
    return true;
}


// The digits of a whole number above 0, trailing zeros moved into the point.
void digits_of_whole(uint64_t whole, Digits* out) {
    char text[24];
    int i = sizeof text;
    while (whole != 0) {
        text[--i] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    }
    out->n = 0;
    out->point = static_cast<int>(sizeof text) - i;
    for (; i < static_cast<int>(sizeof text); ++i)
        out->d[out->n++] = text[i];
    out->trim();
}

}  // namespace

void Digits::trim() {
    while (n > 0 && d[n - 1] == '0')
        --n;
    if (n == 0)
        point = 0;
}

void Digits::round_at(int k) {
    if (k >= n)
        return;
    if (k < 0) {
        n = 0;
        point = 0;
        return;
    }
    bool up = d[k] >= '5';
    n = k;
    if (up) {
        int i = n - 1;
        while (i >= 0 && d[i] == '9')
            --i;
        if (i < 0) {
            d[0] = '1';
            n = 1;
            ++point;
        } else {
            ++d[i];
            n = i + 1;
        }
    }
    trim();
}

bool digits_of_double(double value, int significant, Digits* out) {
    if (!std::isfinite(value))
        return false;
    out->negative = std::signbit(value) && value != 0.0;
    out->n = 0;
    out->point = 0;
    if (value == 0.0)
        return true;
    // A whole number of at most `significant` digits is its own digit string (the whole numbers of
    // integer columns, shown through doubles, are most of the values formatted), read from the bits.
    const double magnitude = std::fabs(value);
    uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int e2 = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    if (significant >= 1 && significant <= 15 && e2 >= 0 && e2 < 52) {
        const uint64_t m = (bits & ((1ull << 52) - 1)) | (1ull << 52);
        const int drop = 52 - e2;
        if ((m & ((1ull << drop) - 1)) == 0 && (m >> drop) < kPow10[significant]) {
            digits_of_whole(m >> drop, out);
            return true;
        }
    }
    if (exact_digits(magnitude, significant, out))
        return true;
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", significant - 1, std::fabs(value));
    const char* p = text;
    for (; *p && *p != 'e' && *p != 'E'; ++p)
        if (*p >= '0' && *p <= '9' && out->n < Digits::kMax)
            out->d[out->n++] = *p;
    int exponent = *p ? std::atoi(p + 1) : 0;
    out->point = exponent + 1;
    out->trim();
    return true;
}

void digits_of_int64(int64_t value, Digits* out) {
    out->negative = value < 0;
    unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char text[24];
    int i = sizeof text - 1;
    text[i] = '\0';
    do {
        text[--i] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    parse_plain(text + i, out);
}

bool digits_of_decimal(const PSH_DEC* value, Digits* out) {
    char text[kDecimalText];
    if (!ConvDecimalToAscii(text, value))
        return false;
    out->negative = text[0] == '-';
    parse_plain(text + (out->negative ? 1 : 0), out);
    return true;
}

}  // namespace qw::formats
