// Conversions of PSH_DEC records to and from integers, binary floating point, text and the packed
// (BCD) form. Binary values go through digit texts with an exponent and no decimal point, so the
// process C locale (which the run start sets from the system) never changes a result.
// Relies on decimal_internal.h and the C runtime's correctly rounded strtod/snprintf.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "values/decimal.h"
#include "values/decimal_internal.h"

namespace qwv {
namespace {

constexpr int kDigitsBuffer = 100;  // digits of a 320-bit value, with room to spare

// The decimal digits of a magnitude, most significant first, at least "0"; answers the count.
int magnitude_digits(const BigUnsigned& mag, char* out)
{
    // Nine digits per division by 10^9; the last group without its leading zeros.
    char reversed[kDigitsBuffer + 9];
    // The loop tests n before each group of nine, so n can pass kDigitsBuffer by up to eight
    // digits; the nine spare places hold them.
    int n = 0;
    BigUnsigned m = mag;
    // A do loop so that a zero magnitude still runs once and yields the single digit "0".
    do {
        uint32_t group = m.divide_small(BigUnsigned::kPow10Small[9]);
        bool last = m.is_zero();
        for (int k = 0; k < 9; ++k) {
            reversed[n++] = static_cast<char>('0' + group % 10);
            group /= 10;
            // Only the top group stops early; lower groups keep their inner zeros. 1000000005
            // first gives all nine digits of 000000005, then just the 1.
            if (last && group == 0)
                break;
        }
    } while (!m.is_zero() && n < kDigitsBuffer);
    for (int i = 0; i < n; ++i)
        out[i] = reversed[n - 1 - i];
    return n;
}

// "<digits>e-<scale>": a text strtod reads the same under every locale.
void exponent_text(const DecValue& v, char* out, size_t size)
{
    char digits[kDigitsBuffer + 1];
    int n = magnitude_digits(v.mag, digits);
    digits[n] = '\0';
    // The value -12.50 becomes "-1250e-2". Scale 0 gives "e-0", which is still a valid exponent.
    snprintf(out, size, "%s%se-%d", v.negative ? "-" : "", digits, v.scale);
}

constexpr size_t kExponentText = kDigitsBuffer + 16;

// The integer part of the value, and whether it lies within [-negative_limit, positive_limit].
bool integer_part(const PSH_DEC* value, uint64_t negative_limit, uint64_t positive_limit, bool& negative,
                  uint64_t& magnitude)
{
    DecValue v;
    if (!dec_load(value, v))
        return false;
    BigUnsigned q, rem;
    // Dividing the bare magnitude truncates toward zero for both signs, since the sign is kept
    // apart.
    v.mag.divide(pow10_big(v.scale), q, rem);
    // Must come before low64, which would otherwise drop the higher bits and let a huge value look
    // small.
    if (!q.fits_bits(64))
        return false;
    magnitude = q.low64();
    // A fraction that truncates to 0 loses its sign, so -0.7 passes even where negative_limit is
    // 0, while -1 fails there.
    negative = v.negative && magnitude != 0;
    return magnitude <= (negative ? negative_limit : positive_limit);
}

template <class T>
int to_integer(T* out, const PSH_DEC* value, uint64_t negative_limit, uint64_t positive_limit)
{
    if (out == nullptr)
        return 0;
    bool negative = false;
    uint64_t magnitude = 0;
    if (!integer_part(value, negative_limit, positive_limit, negative, magnitude)) {
        *out = 0;
        return 0;
    }
    // Two's-complement negation of the magnitude, then narrowing: exact within the limits.
    uint64_t bits = negative ? ~magnitude + 1 : magnitude;
    *out = static_cast<T>(bits);
    return 1;
}

// Takes sign and magnitude apart, so the lowest signed integers need no positive counterpart in a
// signed type.
int store_exact(PSH_DEC* result, bool negative, uint64_t magnitude)
{
    if (result == nullptr)
        return 0;
    DecValue v;
    v.negative = negative;
    v.mag = BigUnsigned(magnitude);
    dec_store(v, result);
    return 1;
}

int store_double(PSH_DEC* result, double x, int significant_digits)
{
    if (result == nullptr)
        return 0;
    DecValue v;
    if (!dec_from_double(x, significant_digits, v)) {
        dec_store_zero(result, 0);
        return 0;
    }
    dec_store(v, result);
    return 1;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits of a decimal text, split at the point.
struct ParsedNumber {
    // Twenty-five digits may still exceed 80 bits; this bound only limits storage, and
    // ConvAsciiToDecimal tests the real magnitude.
    static constexpr int kIntDigits = kDecMaxDigits;
    static constexpr int kFracDigits = kDecMaxScale + 1;  // the 29th decides the rounding
    bool negative = false;
    char int_digits[kIntDigits];
    int int_count = 0;              // significant integer digits (leading zeros dropped)
    char frac_digits[kFracDigits];
    int frac_count = 0;             // fraction digits given (all of them, kept or not)
};

// May leave n partly filled when it answers false, so the caller must use n only after true.
bool parse_number(const char* p, ParsedNumber& n)
{
    while (is_blank(*p))
        ++p;
    if (*p == '+' || *p == '-')
        n.negative = *p++ == '-';
    bool any_digit = false;
    for (; is_digit(*p); ++p) {
        any_digit = true;
        // Leading zeros take no space but have already set any_digit, so "000" is a valid zero and
        // long zero runs never hit the digit limit.
        if (n.int_count == 0 && *p == '0')
            continue;
        if (n.int_count == ParsedNumber::kIntDigits)
            return false;  // beyond 80 bits whatever follows
        n.int_digits[n.int_count++] = *p;
    }
    if (*p == '.') {
        for (++p; is_digit(*p); ++p) {
            any_digit = true;
            // Digits past the 29th are checked and counted but not stored: with at most 28 kept,
            // they cannot change a rounding decided by the first dropped digit.
            if (n.frac_count < ParsedNumber::kFracDigits)
                n.frac_digits[n.frac_count] = *p;
            ++n.frac_count;
        }
    }
    while (is_blank(*p))
        ++p;
    // A digit on either side of the point is enough: "5." and ".5" pass, "." alone fails.
    return any_digit && *p == '\0';
}

// The magnitude of the first `scale` fraction digits, rounded by the next one.
BigUnsigned number_magnitude(const ParsedNumber& n, int scale)
{
    // Needs scale to be at most both frac_count and 28, or frac_digits would be read past what was
    // stored. "12.345" at scale 2 builds 1234, then the following 5 makes it 1235, that is 12.35.
    BigUnsigned m;
    for (int i = 0; i < n.int_count; ++i) {
        m.multiply_small(10);
        m.add_small(static_cast<uint32_t>(n.int_digits[i] - '0'));
    }
    for (int i = 0; i < scale; ++i) {
        m.multiply_small(10);
        m.add_small(static_cast<uint32_t>(n.frac_digits[i] - '0'));
    }
    if (scale < n.frac_count && n.frac_digits[scale] >= '5')
        m.add_small(1);
    return m;
}

constexpr uint8_t kBcdNegative = 0x80;
constexpr uint8_t kBcdScaleMask = 0x7F;
// Above 9, so the reader can tell the pad from a digit.
constexpr uint8_t kBcdPad = 12;

}  // namespace

bool dec_from_double(double x, int significant_digits, DecValue& r)
{
    r = DecValue();
    if (!isfinite(x))
        return false;
    // Catches -0.0 too, and guarantees a non-zero leading digit for the steps below.
    if (x == 0)
        return true;
    // d.ddd...e+XX: the digits before "e" (whatever the point character is) and the exponent.
    char text[64];
    snprintf(text, sizeof text, "%.*e", significant_digits - 1, fabs(x));
    uint64_t digits = 0;
    int count = 0;
    const char* p = text;
    for (; *p != '\0' && *p != 'e' && *p != 'E'; ++p) {
        if (is_digit(*p)) {
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
            ++count;
        }
    }
    if (*p == '\0')
        return false;
    // Moves the point behind the last digit read. For 0.1 at 15 digits the text has
    // 100000000000000 and e-01, so the exponent is -1 - 14 = -15; stripping zeros later leaves 1
    // at scale 1.
    int exponent = atoi(p + 1) - (count - 1);
    r.negative = x < 0;
    r.mag = BigUnsigned(digits);
    if (exponent >= 0) {
        // The digits are not zero here, so more than 25 added zeros can never fit 80 bits; testing
        // that first also keeps the multiplication small.
        if (exponent > kDecMaxDigits || !r.mag.multiply_pow10(exponent))
            return false;
        return dec_fit(r, 0);
    }
    // The scale may pass 28 for a moment; dec_fit drops the surplus. 1e-20 at 15 digits starts at
    // scale 34, loses six digits and is stripped to 1 at scale 20. A tiny value such as 1e-300
    // rounds to zero and still succeeds.
    r.scale = -exponent;
    if (!dec_fit(r, r.scale - kDecMaxScale))
        return false;
    dec_strip_zeros(r);
    return true;
}

double dec_to_double(const DecValue& v)
{
    char text[kExponentText];
    exponent_text(v, text, sizeof text);
    return strtod(text, nullptr);
}

}  // namespace qwv

using namespace qwv;

extern "C" {

int QWAPI ConvIntToDecimal(PSH_DEC* result, short value)
{
    return store_exact(result, value < 0, static_cast<uint64_t>(value < 0 ? -static_cast<int64_t>(value) : value));
}

int QWAPI ConvUnsToDecimal(PSH_DEC* result, unsigned short value)
{
    return store_exact(result, false, value);
}

int QWAPI ConvLongToDecimal(PSH_DEC* result, long value)
{
    int64_t v = value;
    return store_exact(result, v < 0, static_cast<uint64_t>(v < 0 ? -v : v));
}

int QWAPI ConvUnsLongToDecimal(PSH_DEC* result, unsigned long value)
{
    return store_exact(result, false, value);
}

int QWAPI ConvLonglongToDecimal(PSH_DEC* result, const int64_t* value)
{
    if (value == nullptr) {
        if (result != nullptr)
            dec_store_zero(result, 0);
        return 0;
    }
    // Negating in unsigned arithmetic keeps the lowest 64-bit value defined: its magnitude comes
    // out as 2^63.
    uint64_t bits = static_cast<uint64_t>(*value);
    bool negative = *value < 0;
    return store_exact(result, negative, negative ? ~bits + 1 : bits);
}

int QWAPI ConvFloatToDecimal(PSH_DEC* result, const float* value)
{
    // NaN takes the failure path of dec_from_double, so a null pointer stores zero and answers 0.
    if (value == nullptr)
        return store_double(result, NAN, kFloatDigits);
    // Seven digits hide the widening to double: 0.1f widens to about 0.10000000149 and still gives
    // 0.1.
    return store_double(result, *value, kFloatDigits);
}

int QWAPI ConvDoubleToDecimal(PSH_DEC* result, const double* value)
{
    if (value == nullptr)
        return store_double(result, NAN, kDoubleDigits);
    return store_double(result, *value, kDoubleDigits);
}

int QWAPI ConvDecToInt(short* out, const PSH_DEC* value)
{
    // The limits apply after truncation, so -32768.9 is accepted as -32768.
    return to_integer(out, value, 32768u, 32767u);
}

int QWAPI ConvDecToUns(unsigned short* out, const PSH_DEC* value)
{
    return to_integer(out, value, 0u, 65535u);
}

int QWAPI ConvDecToLong(long* out, const PSH_DEC* value)
{
    // The limits are fixed at 32 bits rather than taken from the type, so the accepted range does
    // not change with the width of long.
    return to_integer(out, value, 2147483648u, 2147483647u);
}

int QWAPI ConvDecToUnsLong(unsigned long* out, const PSH_DEC* value)
{
    return to_integer(out, value, 0u, 4294967295u);
}

int QWAPI ConvDecToLonglong(int64_t* out, const PSH_DEC* value)
{
    return to_integer(out, value, 9223372036854775808ull, 9223372036854775807ull);
}

int QWAPI ConvDecToFloat(float* out, const PSH_DEC* value)
{
    if (out == nullptr)
        return 0;
    DecValue v;
    if (!dec_load(value, v)) {
        *out = 0;
        return 0;
    }
    // Read straight into a float; going through dec_to_double would round twice and could miss the
    // nearest float.
    char text[kExponentText];
    exponent_text(v, text, sizeof text);
    *out = strtof(text, nullptr);
    return 1;
}

int QWAPI ConvDecToDouble(double* out, const PSH_DEC* value)
{
    if (out == nullptr)
        return 0;
    DecValue v;
    if (!dec_load(value, v)) {
        *out = 0;
        return 0;
    }
    *out = dec_to_double(v);
    return 1;
}

long double QWAPI ConvDecToLongDouble(const PSH_DEC* value)
{
    DecValue v;
    if (!dec_load(value, v))
        return 0;
    char text[kExponentText];
    exponent_text(v, text, sizeof text);
    return strtold(text, nullptr);
}

int QWAPI ConvAsciiToDecimal(PSH_DEC* result, const char* text)
{
    if (result == nullptr || text == nullptr)
        return 0;
    ParsedNumber n;
    if (!parse_number(text, n))
        return 0;
    // All the fraction digits given (at most 28), fewer while the magnitude needs more than 80 bits.
    int scale = n.frac_count < kDecMaxScale ? n.frac_count : kDecMaxScale;
    // Each pass rebuilds the magnitude from the parsed digits, so rounding happens once, not on an
    // already rounded value. "1000000000000000000000000.55" is too large at scales 2 and 1, and at
    // scale 0 the first 5 rounds it up to end in 001.
    for (;; --scale) {
        DecValue v;
        v.negative = n.negative;
        v.scale = scale;
        v.mag = number_magnitude(n, scale);
        if (v.mag.fits_bits(kDecMagBits)) {
            dec_store(v, result);
            return 1;
        }
        if (scale == 0)
            return 0;
    }
}

int QWAPI ConvDecimalToAscii(char* buffer, const PSH_DEC* value)
{
    static const char kNullText[] = "(null)";
    if (buffer == nullptr)
        return 0;
    DecValue v;
    if (!dec_load(value, v)) {
        memcpy(buffer, kNullText, sizeof kNullText);
        return 0;
    }
    char digits[kDigitsBuffer];
    int n = magnitude_digits(v.mag, digits);
    char* out = buffer;
    if (v.negative && !v.mag.is_zero())
        *out++ = '-';
    // Zero or negative when the digits do not reach the point. Magnitude 5 at scale 2 gives -1:
    // "0.", one filling zero, then "5". Magnitude 1250 at scale 2 gives 2: "12", ".", "50".
    int int_digits = n - v.scale;
    if (int_digits <= 0) {
        *out++ = '0';
    } else {
        memcpy(out, digits, static_cast<size_t>(int_digits));
        out += int_digits;
    }
    if (v.scale > 0) {
        *out++ = '.';
        for (int i = int_digits; i < 0; ++i)
            *out++ = '0';
        int first = int_digits > 0 ? int_digits : 0;
        memcpy(out, digits + first, static_cast<size_t>(n - first));
        out += n - first;
    }
    *out = '\0';
    return 1;
}

int QWAPI shDecToBCD(unsigned char* buffer, int* length, const PSH_DEC* value)
{
    // Cleared before any check, so a failed call also reports length 0.
    if (length != nullptr)
        *length = 0;
    DecValue v;
    if (buffer == nullptr || !dec_load(value, v))
        return 0;
    char digits[kDigitsBuffer];
    int n = magnitude_digits(v.mag, digits);
    int count = 0;
    // A scale of at most 28 leaves the top bit free for the sign. -12.50 packs as 82 12 50 in hex,
    // and 0.05 as 02 5C.
    buffer[count++] = static_cast<unsigned char>(v.scale | (v.negative && !v.mag.is_zero() ? kBcdNegative : 0));
    for (int i = 0; i < n; i += 2) {
        unsigned hi = static_cast<unsigned>(digits[i] - '0');
        unsigned lo = i + 1 < n ? static_cast<unsigned>(digits[i + 1] - '0') : kBcdPad;
        buffer[count++] = static_cast<unsigned char>(hi << 4 | lo);
    }
    if (length != nullptr)
        *length = count;
    return count;
}

int QWAPI shBCDToDec(const unsigned char* bytes, int length, PSH_DEC* result)
{
    if (bytes == nullptr || result == nullptr || length < 2)
        return 0;
    DecValue v;
    v.negative = (bytes[0] & kBcdNegative) != 0;
    v.scale = bytes[0] & kBcdScaleMask;
    if (v.scale > kDecMaxScale)
        return 0;
    int nibbles = (length - 1) * 2;
    for (int i = 0; i < nibbles; ++i) {
        unsigned char b = bytes[1 + i / 2];
        unsigned nibble = i % 2 == 0 ? b >> 4 : b & 0x0F;
        // The pad counts only in the very last nibble; anywhere else it fails the digit test
        // below.
        if (nibble == kBcdPad && i == nibbles - 1)
            break;
        if (nibble > 9)
            return 0;
        v.mag.multiply_small(10);
        v.mag.add_small(nibble);
        // Testing after each digit stops long input before the wide magnitude could overflow;
        // leading zeros pass.
        if (!v.mag.fits_bits(kDecMagBits))
            return 0;
    }
    // The only write to the result, reached after every nibble has been accepted.
    dec_store(v, result);
    return 1;
}

}  // extern "C"
