// Number masks: [GENERAL], placeholders, grouping, rounding at the mask's places, scientific form,
// sections (negative with and without its own section, zero, null), colours, the locale's
// separators and [CURRENCY], for doubles, reals, decimals and long longs.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "tests/values_formats/formats_fixture.h"

using namespace formats_test;

namespace {

// Formats numbers through compiled masks and compares the text, and in some tests the colour, with
// fixed expectations. The helpers compile the mask afresh on each call and format one value, so a
// change of settings through use holds for the calls after it. Tables of cases run through these
// helpers, while the tests of null pointers, long longs, reals and buffer sizes call the format
// functions directly with a compiled Mask. The fixture puts the US settings in force before each
// test.
Shown show_double(const char* mask, double value, int is_null = 0) {
    return shown(shformatCmplNumericMask, mask, [&](char* out, int size, const void* m) {
        return shformatDouble(out, size, m, value, is_null);
    });
}

// The lambda borrows d by reference, which holds because shown runs it before returning. A text
// that does not convert is reported with its value, but formatting still goes on.
Shown show_decimal(const char* mask, const char* value) {
    PSH_DEC d;
    EXPECT_NE(ConvAsciiToDecimal(&d, value), 0) << value;
    return shown(shformatCmplNumericMask, mask,
                 [&](char* out, int size, const void* m) { return shformatDecimal(out, size, m, &d, 0); });
}

// The expected text assumes the US settings of the fixture; the colour is not compared here.
struct DoubleCase {
    const char* mask;
    double value;
    const char* expected;
};

using NumberFormats = Formats;

// Rounding goes in two steps. The double nearest 2.675 is about 2.6749999999999998, which cut
// straight to two places would give 2.67; taken first to 15 digits it is 2.67500000000000, and the
// half then goes up to 2.68. A value that rounds to nothing loses its sign, so -0.001 shows as
// 0.00.
TEST_F(NumberFormats, DoublesThroughMasks) {
    // Digits beyond the placeholders are not lost but go in front of the first one, so 123456789
    // through ###-#### gives 12345-6789. In scientific form the integer placeholders set how many
    // digits stand before the point: ##0.0e+0 shows 12345 as 123.5e+2. A carry moves the exponent,
    // as 9.999 at two places becomes 1.00e+01. An empty section shows nothing, while a missing
    // zero section falls back to the first.
    const DoubleCase cases[] = {
        // [GENERAL]: 15 significant digits, trailing zeros gone, %.15g's switch to exponents
        {"[GENERAL]", 5.0, "5"},
        {"[General]", -5.0, "-5"},
        {"[general]", 12.5, "12.5"},
        {"[GENERAL]", 0.1 + 0.2, "0.3"},
        {"[GENERAL]", DBL_MAX, "1.79769313486232e+308"},
        {"[GENERAL]", 123456789012345.0, "123456789012345"},
        {"[GENERAL]", 1e15, "1e+15"},
        {"[GENERAL]", 0.0001, "0.0001"},
        {"[GENERAL]", 0.00001234, "1.234e-05"},
        {"[GENERAL]", 0.0, "0"},
        {"[GENERAL] kg", 2.5, "2.5 kg"},
        // currency masks with and without a negative section
        {"$#,##0.00;($#,##0.00)", -5.0, "($5.00)"},
        {"$#,##0.00;($#,##0.00)", 1234567.891, "$1,234,567.89"},
        {"$#,##0.00", -5.0, "-$5.00"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        // rounding half away from zero at the mask's places, after 15 significant digits
        {"0.00", 2.675, "2.68"},
        {"0.00", 1.005, "1.01"},
        {"0.00000", 0.000015, "0.00002"},  // 1.49999999999999993e-05 is 1.50000000000000e-05
        {"0.00", 99999999999999.99, "100000000000000.00"},  // the 15 digits carry into a 16th
        {"0.0000000000", 0.3, "0.3000000000"},
        {"0.00", 1234.5678, "1234.57"},
        {"0.00", 123456.785, "123456.79"},
        {"0", 0.5, "1"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.00", -0.001, "0.00"},
        {"0.0#", 1.255, "1.26"},
        {"0.00e+00", 9.999, "1.00e+01"},
        // placeholders and literals
        {"#.##", 0.5, ".5"},
        {"#.##", 5.0, "5"},
        {"0.", 5.0, "5."},
        {"0.0#", 1.5, "1.5"},
        {"#", 0.0, ""},
        {"0,000", 5.0, "0,005"},
        {"#,##0", 999.0, "999"},
        {"#,##0", 1234567890123.0, "1,234,567,890,123"},
        {".00", 12.5, "12.50"},
        {"###-####", 5551234.0, "555-1234"},
        {"(###) ###-####", 6175551234.0, "(617) 555-1234"},
        {"###-####", 123456789.0, "12345-6789"},
        {"Rs. 0.00", 5.0, "Rs. 5.00"},
        {"0, \"units\"", 5.0, "5, units"},
        {"\"#\"0", 7.0, "#7"},
        {"0\\%", 5.0, "5%"},
        {"0%", 0.125, "13%"},
        {"0.0%", 0.5, "50.0%"},
        // scientific form
        {"0.00e+00", 12345.0, "1.23e+04"},
        {"0.00E-00", 0.00012345, "1.23E-04"},
        {"0.00e-00", 12345.0, "1.23e04"},
        {"0.0##############e+##0", 12345.0, "1.2345e+4"},
        {"0.0##############e+##0", 3e9, "3.0e+9"},
        {"0.00e+00", 0.0, "0.00e+00"},
        {"##0.0e+0", 12345.0, "123.5e+2"},
        {"0e", 5.0, "5e"},
        // sections
        {"0;-0;\"zero\"", 0.0, "zero"},
        {"0;(0);\"zero\"", -3.0, "(3)"},
        {"0;(0)", 0.0, "0"},
        {"0;;", -3.0, ""},
        {"0;;", 0.0, ""},
        {"\"positive\";\"negative\"", -3.0, "negative"},
        {"\"constant\"", -3.0, "constant"},
        // NaN and infinities have no text
        {"0.00", std::nan(""), ""},
        {"[GENERAL]", HUGE_VAL, ""},
    };
    for (const DoubleCase& c : cases) {
        // Names the mask and value in a failure, since all rows share one expectation and the loop
        // goes on after a mismatch.
        SCOPED_TRACE(::testing::Message() << c.mask << " of " << c.value);
        EXPECT_EQ(show_double(c.mask, c.value).text, c.expected);
    }
}

// The null flag outranks the value: 12.0 is passed throughout, yet placeholders in the fourth
// section show zeros, so the second case gives 0.00 and not 12.00.
TEST_F(NumberFormats, NullTakesTheFourthSectionOrNothing) {
    EXPECT_EQ(show_double("0;-0;\"zero\";\"null\"", 12.0, 1).text, "null");
    EXPECT_EQ(show_double("0;-0;\"zero\";\"n/a \"0.00", 12.0, 1).text, "n/a 0.00");
    EXPECT_EQ(show_double("#,##0;-#,##0;0", 12.0, 1).text, "");
    EXPECT_EQ(show_double("[GENERAL]", 12.0, 1).text, "");

    // The functions that take a pointer treat a null pointer as a null value even though the flag
    // is 0.
    Mask m(shformatCmplNumericMask, "0;-0;0;\"null\"");
    char out[kOutSize];
    shformatDecimal(out, sizeof out, m.bytes, nullptr, 0);
    EXPECT_STREQ(out, "null");
    shformatLonglong(out, sizeof out, m.bytes, nullptr, 0);
    EXPECT_STREQ(out, "null");
    shformatReal(out, sizeof out, m.bytes, nullptr, 0);
    EXPECT_STREQ(out, "null");
    // Every field is zero but the scale; the test expects a scale of 29 to count as null.
    PSH_DEC malformed = {};
    malformed.scale = 29;
    shformatDecimal(out, sizeof out, m.bytes, &malformed, 0);
    EXPECT_STREQ(out, "null");
}

// Colours hold red in the low byte and blue in the third, so [RED] is 0x0000FF, the same as the
// numeric [255]. A section without a colour answers 0.
TEST_F(NumberFormats, SectionsAnswerTheirColour) {
    const char* mask = "[RED]0;[Blue]-0;[255]\"zero\";[GREEN][16777215]\"null\"";
    EXPECT_EQ(show_double(mask, 5.0).colour, 0x0000FF);
    EXPECT_EQ(show_double(mask, -5.0).colour, 0xFF0000);
    EXPECT_EQ(show_double(mask, 0.0).colour, 255);
    Shown null = show_double(mask, 0.0, 1);
    EXPECT_EQ(null.text, "null");
    EXPECT_EQ(null.colour, 0xFFFFFF);  // the last colour of a section wins
    EXPECT_EQ(show_double("0", 5.0).colour, 0);
    // The full 32 bits come back unchanged, which is -1 where long has 32 bits, as on Windows.
    EXPECT_EQ(show_double("[4294967295]0", 5.0).colour, static_cast<long>(0xFFFFFFFFu));
}

// Decimals do not pass through the 15 digits of a double: the 25-digit integer, which is 2 to the
// 80th less 1, must come out whole, and 28 decimal places stay without an exponent. Ties are exact
// here, so -0.005 gives -0.01.
TEST_F(NumberFormats, DecimalsKeepTheirDigits) {
    struct Case {
        const char* mask;
        const char* value;
        const char* expected;
    } cases[] = {
        {"[GENERAL]", "12.50", "12.5"},
        {"[GENERAL]", "-0.50", "-0.5"},
        {"[GENERAL]", "0.00", "0"},
        {"[GENERAL]", "1208925819614629174706175", "1208925819614629174706175"},
        {"[GENERAL]", "0.0000000000000000000000000001", "0.0000000000000000000000000001"},
        {"#,##0.00", "1234.565", "1,234.57"},
        {"0.00", "-0.005", "-0.01"},
        {"0.00", "-0.004", "0.00"},
        {"0.000", "2.5", "2.500"},
        {"$#,##0.00;($#,##0.00)", "-5", "($5.00)"},
        {"0;-0;\"zero\"", "-0.00", "zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mask << " of " << c.value);
        EXPECT_EQ(show_decimal(c.mask, c.value).text, c.expected);
    }
}

TEST_F(NumberFormats, LonglongsAndReals) {
    Mask general(shformatCmplNumericMask, "[GENERAL]");
    Mask grouped(shformatCmplNumericMask, "#,##0");
    Mask places(shformatCmplNumericMask, "0.00");
    char out[kOutSize];

    // The magnitude of this value is one more than the largest int64_t, so a plain negation would
    // overflow.
    int64_t smallest = INT64_MIN;
    shformatLonglong(out, sizeof out, general.bytes, &smallest, 0);
    EXPECT_STREQ(out, "-9223372036854775808");
    int64_t largest = INT64_MAX;
    shformatLonglong(out, sizeof out, grouped.bytes, &largest, 0);
    EXPECT_STREQ(out, "9,223,372,036,854,775,807");

    // reals show their 7 significant digits, not the noise of the widened double
    float tenth = 0.1f;
    // Widened, 0.1f is about 0.10000000149, which 15 digits would show.
    shformatReal(out, sizeof out, general.bytes, &tenth, 0);
    EXPECT_STREQ(out, "0.1");
    float big = 16777216.0f;
    // The value has eight digits, one more than a real keeps, so it is rounded and switches to an
    // exponent.
    shformatReal(out, sizeof out, general.bytes, &big, 0);
    EXPECT_STREQ(out, "1.677722e+07");
    float money = 2.675f;
    shformatReal(out, sizeof out, places.bytes, &money, 0);
    EXPECT_STREQ(out, "2.68");
}

// Positive and negative amounts take their forms from separate settings: with the European ones a
// positive amount has a blank before kr and a negative one has none.
TEST_F(NumberFormats, LocaleSeparatorsAndCurrency) {
    EXPECT_EQ(show_double("[CURRENCY]", -5.0).text, "($5.00)");
    EXPECT_EQ(show_double("[currency]", 1234.5).text, "$1,234.50");

    use(european_settings());
    EXPECT_EQ(show_double("[GENERAL]", 12.5).text, "12,5");
    EXPECT_EQ(show_double("[GENERAL]", 1.5e-7).text, "1,5e-07");
    EXPECT_EQ(show_double("#,##0.00", 1234.5).text, "1.234,50");
    EXPECT_EQ(show_double("[CURRENCY]", 1234.5).text, "1.234,50 kr");
    EXPECT_EQ(show_double("[CURRENCY]", -1234.5).text, "-1.234,50kr");
    EXPECT_EQ(show_decimal("[GENERAL]", "12.50").text, "12,5");

    // the currency text stays literal even when it holds mask characters
    QWSHR_INTL swiss = us_settings();
    // The point in this text could be read as a decimal placeholder. With no currency digits,
    // 1234.5 rounds to 1,235.
    std::strcpy(swiss.sCurrency, "Fr.");
    swiss.iCurrency = 2;
    swiss.iCurrDigits = 0;
    swiss.iNegCurr = 5;
    use(swiss);
    EXPECT_EQ(show_double("[CURRENCY]", 1234.5).text, "Fr. 1,235");
    EXPECT_EQ(show_double("[CURRENCY]", -1234.5).text, "-1,235Fr.");

    swiss.iCurrency = 9;  // out of range: the first form
    swiss.iNegCurr = 12;
    use(swiss);
    EXPECT_EQ(show_double("[CURRENCY]", -7.0).text, "(Fr.7)");
    EXPECT_EQ(show_double("[CURRENCY]", 7.0).text, "Fr.7");
}

TEST_F(NumberFormats, OutputIsCutToTheBuffer) {
    Mask m(shformatCmplNumericMask, "[RED]#,##0");
    char out[8];
    std::memset(out, 'x', sizeof out);
    // Four bytes hold three characters and the terminator. The colour is still answered when the
    // text is cut, and below even without a buffer.
    EXPECT_EQ(shformatDouble(out, 4, m.bytes, 1234567.0, 0), 255);
    EXPECT_STREQ(out, "1,2");
    EXPECT_EQ(out[4], 'x');
    shformatDouble(out, 1, m.bytes, 1234567.0, 0);
    EXPECT_STREQ(out, "");
    std::memset(out, 'x', sizeof out);
    // A size of 0 leaves no room for a terminator, so nothing may be written.
    shformatDouble(out, 0, m.bytes, 1234567.0, 0);
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(shformatDouble(nullptr, 10, m.bytes, 5.0, 0), 255);
    EXPECT_EQ(shformatDouble(out, sizeof out, nullptr, 5.0, 0), 0);
    EXPECT_STREQ(out, "");
}

}  // namespace
