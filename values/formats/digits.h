// Decimal digit strings of the numbers a number mask shows, and their rounding (half away from
// zero). One form for every value type, so that placeholders, grouping and rounding are written
// once. Relies on: the C runtime's %e conversion for doubles and ConvDecimalToAscii of the
// values core for decimals.
#ifndef QW_VALUES_FORMATS_DIGITS_H
#define QW_VALUES_FORMATS_DIGITS_H

#include <cstdint>

#include "foundation/foundation.h"

namespace qw::formats {

// A magnitude 0.d[0]d[1]...d[n-1] x 10^point with no leading or trailing zero digits; n == 0 is
// zero. The sign is kept apart.
struct Digits {
    static constexpr int kMax = 40;
    char d[kMax];
    int n = 0;
    int point = 0;
    bool negative = false;

    bool zero() const { return n == 0; }
    // The digit at the power of ten p (0 units, -1 tenths, ...).
    char at(int p) const {
        int i = point - 1 - p;
        return i >= 0 && i < n ? d[i] : '0';
    }
    // Digits left of the point.
    int integer_length() const { return n == 0 || point < 0 ? 0 : point; }
    void round_places(int places) { round_at(point + places); }
    void round_significant(int count) { round_at(count); }

    // Keeps the first k digits, rounding half away from zero by digit k.
    void round_at(int k);
    void trim();
};

// Significant digits of a double (15 for doubles, 7 for reals); false for NaN and infinities.
bool digits_of_double(double value, int significant, Digits* out);
void digits_of_int64(int64_t value, Digits* out);
// False for a malformed record (a scale above 28).
bool digits_of_decimal(const PSH_DEC* value, Digits* out);

}  // namespace qw::formats

#endif
