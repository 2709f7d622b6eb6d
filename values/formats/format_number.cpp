// Formatters of numbers (shformatDouble, shformatReal, shformatDecimal, shformatLonglong):
// choice of section, placeholders, grouping, rounding, scientific and [GENERAL] forms.
// Relies on: digits.h for the digit strings, render.h for sections and output, intl.h for the
// separators in force when the value is formatted.
#include <cstdlib>

#include "values/formats/digits.h"
#include "values/formats/intl.h"
#include "values/formats/render.h"

namespace qw::formats {

namespace {

// Renders a number by laying its decimal digit string over the placeholders of one mask section.
// Each exported formatter fills a Number and calls format_number inside guarded; that function
// picks the section, reads its Layout, shifts and rounds a copy of the digits, and lets
// SectionWriter write them. The section is read twice because the rounding and the power of ten of
// the leftmost place depend on the count of all placeholders. The sign is settled before the
// writer runs, which sees only the magnitude.
constexpr int kDoubleDigits = 15;
constexpr int kRealDigits = 7;
constexpr int kGroupSize = 3;
constexpr int kMinGeneralExponentDigits = 2;
constexpr int kNullSection = 3;
constexpr int kZeroSection = 2;
constexpr int kNegativeSection = 1;

// Copies of the two separators, always NUL-terminated, so they do not depend on the reference from
// intl_in_force, which lasts only until the next call on the thread.
struct Separators {
    char decimal[sizeof(QWSHR_INTL::sDecimal)];
    char thousand[sizeof(QWSHR_INTL::sThousand)];
};

Separators separators() {
    const QWSHR_INTL& intl = intl_in_force();
    Separators s{};
    for (std::size_t i = 0; i + 1 < sizeof s.decimal && intl.sDecimal[i]; ++i)
        s.decimal[i] = intl.sDecimal[i];
    if (!s.decimal[0])
        s.decimal[0] = '.';  // an empty decimal separator would run the digits together
    // An empty thousands separator is kept as it is; grouping then adds nothing between digits.
    for (std::size_t i = 0; i + 1 < sizeof s.thousand && intl.sThousand[i]; ++i)
        s.thousand[i] = intl.sThousand[i];
    return s;
}

// A number ready for a mask: its digits and how [GENERAL] writes it (significant digits before
// the scientific form, 0 for never).
struct Number {
    Digits digits;
    // False for NaN and infinities; format_number then returns 0 unless the value is null.
    bool valid = true;
    int general_digits = 0;
};

// The placeholders of one section, read before it is written.
struct Layout {
    int integer_places = 0;
    int fraction_places = 0;
    int last_zero_fraction = -1;  // index of the last '0' among the fraction places
    bool grouping = false;
    int percent = 0;
    unsigned char exponent = 0;   // its code, 0 for none
    int exponent_zeros = 0;
    bool general = false;

    // False for a section of literals alone; format_number then puts no minus sign before it.
    bool shows_value() const { return general || integer_places + fraction_places > 0; }
};

// Counts the placeholders without writing. For #,##0.0# the result is four integer places, two
// fraction places, last_zero_fraction 0 and grouping on.
Layout read_layout(const Section& s) {
    Layout l;
    bool fraction = false;
    SectionReader r(s, Operand::Escaped);
    unsigned char code, operand;
    while (r.next(&code, &operand)) {
        switch (code) {
        case SHFMT_NUM_ZERO:
        case SHFMT_NUM_DIGIT:
            // After the exponent letter a '0' sets the minimum number of exponent digits and a '#'
            // counts for nothing; neither adds to the places of the number itself.
            if (l.exponent) {
                if (code == SHFMT_NUM_ZERO)
                    ++l.exponent_zeros;
            } else if (fraction) {
                if (code == SHFMT_NUM_ZERO)
                    l.last_zero_fraction = l.fraction_places;
                ++l.fraction_places;
            } else {
                ++l.integer_places;
            }
            break;
        case SHFMT_NUM_POINT: fraction = true; break;
        // A grouping code anywhere in the section turns grouping on for the whole integer part.
        case SHFMT_NUM_GROUP: l.grouping = true; break;
        case SHFMT_NUM_PERCENT: ++l.percent; break;
        case SHFMT_NUM_EXP_LOWER_PLUS:
        case SHFMT_NUM_EXP_LOWER_MINUS:
        case SHFMT_NUM_EXP_UPPER_PLUS:
        case SHFMT_NUM_EXP_UPPER_MINUS: l.exponent = code; break;
        case SHFMT_GENERAL: l.general = true; break;
        default: break;
        }
    }
    return l;
}

void general_text(OutText& out, const Digits& v, int significant, const Separators& seps) {
    if (v.zero()) {
        out.put('0');
        return;
    }
    int exponent = v.point - 1;
    // The scientific form depends on the power of ten of the first digit. With 15 significant
    // digits, 0.0001 (exponent -4) is written out and 0.00001 becomes 1e-05; 1e14 is written out
    // and 1e15 becomes 1e+15. Decimals and 64-bit integers pass 0 and are written out in full.
    if (significant > 0 && (exponent < -4 || exponent >= significant)) {
        out.put(v.d[0]);
        if (v.n > 1) {
            out.text(seps.decimal);
            for (int i = 1; i < v.n; ++i)
                out.put(v.d[i]);
        }
        out.put('e');
        out.put(exponent < 0 ? '-' : '+');
        put_unsigned(out, static_cast<unsigned>(std::abs(exponent)), kMinGeneralExponentDigits);
        return;
    }
    // 0.0025 is held as digits 25 with point -2: after "0" and the separator come two zeros, then
    // 25.
    if (v.point <= 0) {
        out.put('0');
        out.text(seps.decimal);
        out.repeat('0', -v.point);
        for (int i = 0; i < v.n; ++i)
            out.put(v.d[i]);
        return;
    }
    // Runs to the longer of integer part and digits: 1200 is digits 12 with point 4 and gains two
    // zeros, while 12.5 is digits 125 with point 2 and takes the separator before its third digit.
    for (int i = 0; i < v.point || i < v.n; ++i) {
        if (i == v.point)
            out.text(seps.decimal);
        out.put(i < v.n ? v.d[i] : '0');
    }
}

// Writes one section from digits that are already rounded. It holds references, so its arguments
// must outlive it; the temporary from separators() in format_number does, because write() is
// called in the same full expression.
class SectionWriter {
public:
    SectionWriter(OutText& out, const Section& s, const Layout& l, const Digits& v, int exponent,
                  int general_digits, const Separators& seps)
        : out_(out), s_(s), l_(l), v_(v), exponent_(exponent), general_digits_(general_digits), seps_(seps) {
        // The last fraction place that shows: every '0' place, and '#' places up to the last
        // non-zero digit.
        shown_fraction_ = l.last_zero_fraction;
        // With the mask 0.0### and 1.25 the scan starts at place 3 and stops at the 5 in place 1,
        // so places 0 and 1 show and the last two '#' write nothing.
        for (int j = l.fraction_places - 1; j > shown_fraction_; --j) {
            if (v.at(-(j + 1)) != '0') {
                shown_fraction_ = j;
                break;
            }
        }
    }

    void write() {
        SectionReader r(s_, Operand::Escaped);
        unsigned char code, operand;
        int integer_index = 0;
        int fraction_index = 0;
        bool fraction = false;
        bool exponent_part = false;
        int integer_length = v_.integer_length();
        while (r.next(&code, &operand)) {
            switch (code) {
            case SHFMT_NUM_ZERO:
            case SHFMT_NUM_DIGIT:
                if (exponent_part)
                    break;  // the exponent was written whole at its letter
                if (fraction) {
                    if (code == SHFMT_NUM_ZERO || fraction_index <= shown_fraction_)
                        out_.put(v_.at(-(fraction_index + 1)));
                    ++fraction_index;
                    break;
                }
                {
                    // The power of ten of this placeholder: in #,##0 the first place has p = 3 and
                    // the last p = 0.
                    int p = l_.integer_places - 1 - integer_index;
                    // 12345 in #,##0 has a digit at power 4 that no place covers, so the first
                    // place writes the 1 before its own 2. Without this the number would lose its
                    // high digits.
                    if (integer_index == 0)
                        for (int q = integer_length - 1; q > p; --q)
                            integer_digit(q);  // digits beyond the leftmost place go there
                    // Above the number's own digits a '#' writes nothing and a '0' pads, with
                    // separators too when grouping is on: 12 in 0,000 gives 0,012.
                    if (p < integer_length || code == SHFMT_NUM_ZERO)
                        integer_digit(p);
                    ++integer_index;
                }
                break;
            case SHFMT_NUM_POINT:
                fraction = true;
                // With no place before the point, the integer digits have not been written yet and
                // go out here: 12.5 in .00 gives 12.50, and 0.5 gives .50.
                if (l_.integer_places == 0)
                    for (int q = integer_length - 1; q >= 0; --q)
                        integer_digit(q);
                // The separator is left out when the section has fraction places but none shows: 5
                // in 0.## gives 5, while the mask 0. keeps its point.
                if (l_.fraction_places == 0 || shown_fraction_ >= 0)
                    out_.text(seps_.decimal);
                break;
            case SHFMT_NUM_EXP_LOWER_PLUS:
            case SHFMT_NUM_EXP_LOWER_MINUS:
            case SHFMT_NUM_EXP_UPPER_PLUS:
            case SHFMT_NUM_EXP_UPPER_MINUS:
                exponent_part = true;
                out_.put(code == SHFMT_NUM_EXP_UPPER_PLUS || code == SHFMT_NUM_EXP_UPPER_MINUS ? 'E' : 'e');
                // A negative exponent shows its sign under all four codes; a plus needs one of the
                // two PLUS codes.
                if (exponent_ < 0)
                    out_.put('-');
                else if (code == SHFMT_NUM_EXP_LOWER_PLUS || code == SHFMT_NUM_EXP_UPPER_PLUS)
                    out_.put('+');
                put_unsigned(out_, static_cast<unsigned>(std::abs(exponent_)), l_.exponent_zeros);
                break;
            case SHFMT_NUM_PERCENT: out_.put('%'); break;
            case SHFMT_NUM_GROUP: break;
            case SHFMT_GENERAL: general_text(out_, v_, general_digits_, seps_); break;
            case SHFMT_ESCAPE: out_.put(static_cast<char>(operand)); break;
            default:
                if (code >= SHFMT_LITERAL_FIRST)
                    out_.put(static_cast<char>(code));
                break;
            }
        }
    }

private:
    // The separator follows a digit whose power is a positive multiple of three, so none trails
    // the units: 1234567 gets one after powers 6 and 3.
    void integer_digit(int p) {
        out_.put(v_.at(p));
        if (l_.grouping && p > 0 && p % kGroupSize == 0)
            out_.text(seps_.thousand);
    }

    OutText& out_;
    const Section& s_;
    const Layout& l_;
    const Digits& v_;
    int exponent_;
    int general_digits_;
    const Separators& seps_;
    int shown_fraction_;
};

// Returns the colour of the section written, or 0 when there is no mask, no valid number or no
// section for the value.
long format_number(char* out, int size, const void* mask, const Number& number, bool is_null) {
    OutText text(out, size);
    const unsigned char* m = static_cast<const unsigned char*>(mask);
    if (!m || (!is_null && !number.valid))
        return 0;
    int count = section_count(m, Operand::Escaped);
    Digits v = number.digits;
    bool minus = false;
    int index = 0;
    if (is_null) {
        if (count <= kNullSection)
            return 0;
        index = kNullSection;
        // Digits already taken from the value are dropped, so placeholders in the null section see
        // zero.
        v = Digits{};
    } else if (v.zero()) {
        // The section is chosen before rounding: 0.001 uses the first section even if its mask
        // then shows 0.00.
        index = count > kZeroSection ? kZeroSection : 0;
    } else if (v.negative) {
        // A negative section supplies its own sign or brackets; the automatic minus is only for a
        // negative number that falls back to the first section.
        if (count > kNegativeSection)
            index = kNegativeSection;
        else
            minus = true;
    }
    Section s;
    if (!find_section(m, index, Operand::Escaped, &s))
        return 0;
    Layout l = read_layout(s);
    // Each percent code multiplies by 100, and must do so before rounding: 0.256 in 0% becomes
    // 25.6 and then 26.
    v.point += 2 * l.percent;
    int exponent = 0;
    if (l.general) {
        // written as it is
    } else if (l.exponent) {
        if (!v.zero()) {
            // Rounding comes before the exponent because a carry moves the point. 12345 in
            // 0.00E+00 keeps three digits, 123 with point 5, so the exponent is 5 - 1 = 4 and the
            // text 1.23E+04; 9.999 carries to 10 and gives 1.00E+01.
            v.round_significant(l.integer_places + l.fraction_places);
            exponent = v.point - l.integer_places;
            v.point = l.integer_places;
        }
    } else {
        v.round_places(l.fraction_places);
    }
    // Tested after rounding, so -0.001 in 0.00 gives 0.00 without a minus.
    if (minus && !v.zero() && l.shows_value())
        text.put('-');
    SectionWriter(text, s, l, v, exponent, number.general_digits, separators()).write();
    return s.colour;
}

}  // namespace

}  // namespace qw::formats

using qw::formats::Number;

long QWAPI shformatDouble(char* out, int size, const void* mask, double value, int is_null) {
    return qw::formats::guarded(out, size, [&] {
        Number n;
        n.general_digits = qw::formats::kDoubleDigits;
        n.valid = qw::formats::digits_of_double(value, qw::formats::kDoubleDigits, &n.digits);
        return qw::formats::format_number(out, size, mask, n, is_null != 0);
    });
}

long QWAPI shformatReal(char* out, int size, const void* mask, const float* value, int is_null) {
    return qw::formats::guarded(out, size, [&] {
        Number n;
        // A float widened to double has noise beyond seven digits: at 15 digits 0.1f would show as
        // 0.100000001490116.
        n.general_digits = qw::formats::kRealDigits;
        if (value)
            n.valid = qw::formats::digits_of_double(*value, qw::formats::kRealDigits, &n.digits);
        return qw::formats::format_number(out, size, mask, n, is_null != 0 || !value);
    });
}

long QWAPI shformatDecimal(char* out, int size, const void* mask, const PSH_DEC* value, int is_null) {
    return qw::formats::guarded(out, size, [&] {
        Number n;
        // A malformed record is treated as null, so a fourth section can still write it.
        bool known = value && qw::formats::digits_of_decimal(value, &n.digits);
        return qw::formats::format_number(out, size, mask, n, is_null != 0 || !known);
    });
}

long QWAPI shformatLonglong(char* out, int size, const void* mask, const int64_t* value, int is_null) {
    return qw::formats::guarded(out, size, [&] {
        Number n;
        if (value)
            qw::formats::digits_of_int64(*value, &n.digits);
        return qw::formats::format_number(out, size, mask, n, is_null != 0 || !value);
    });
}
