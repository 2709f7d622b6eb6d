// Digit strings of doubles, reals, long longs and decimals, and their rounding.
// Relies on: snprintf's %e (only to the 15 or 7 significant digits asked for, well inside the
// precision every C runtime converts exactly) and ConvDecimalToAscii of the values core.
#include "values/formats/digits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
