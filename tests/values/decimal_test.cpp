// Decimal records: text in and out against hand-written records, arithmetic and rounding against
// hand-computed results, the integer, binary and packed conversions and their refusals.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "values/values.h"

namespace {

// A record from its parts, magnitude given as up to 64 bits.
PSH_DEC Rec(bool negative, int scale, uint64_t mag, uint16_t top_word = 0)
{
    // Zeroing first keeps pad at 0, which ExpectRecord and the comparisons of whole records depend
    // on.
    PSH_DEC d = {};
    d.sign = negative ? 1 : 0;
    // Taken without a check, so that tests can build malformed records, such as one of scale 29.
    d.scale = static_cast<uint16_t>(scale);
    // The lowest 16 bits go first: 70000 is stored as 4464 and 1. The 64 bits fill four words, and
    // the fifth can only be set through top_word.
    for (int i = 0; i < 4; ++i)
        d.mag[i] = static_cast<uint16_t>(mag >> (16 * i));
    d.mag[4] = top_word;
    return d;
}

// 2^80 - 1, the largest magnitude.
PSH_DEC MaxRec(bool negative, int scale)
{
    // Four words of ones from the 64 bits and the fifth from top_word make up the 80 bits.
    return Rec(negative, scale, UINT64_MAX, 0xFFFF);
}

// Operands of the later tests are read with the parser, which the DecimalText tests check field by
// field.
PSH_DEC D(const char* text)
{
    PSH_DEC d;
    // An ASSERT macro returns without a value and cannot be used in a function that returns a
    // record, so a failure is noted here and the test goes on.
    EXPECT_NE(ConvAsciiToDecimal(&d, text), 0) << text;
    return d;
}

std::string Text(const PSH_DEC& d)
{
    char buf[QW_DEC_TEXT_SIZE + 8];
    // The buffer is longer than the allowed size and filled with a visible character, so a text
    // that is one or a few characters too long is caught by the length check below.
    memset(buf, 'x', sizeof buf);
    ConvDecimalToAscii(buf, &d);
    EXPECT_LT(strlen(buf), static_cast<size_t>(QW_DEC_TEXT_SIZE));
    return buf;
}

// Fields are checked one by one, so a failure tells which one is wrong. Any sign other than zero
// counts as negative, and the magnitude is compared across all five words.
void ExpectRecord(const PSH_DEC& d, bool negative, int scale, uint64_t mag, uint16_t top_word = 0)
{
    EXPECT_EQ(d.sign != 0, negative);
    EXPECT_EQ(d.scale, scale);
    PSH_DEC want = Rec(negative, scale, mag, top_word);
    EXPECT_EQ(memcmp(d.mag, want.mag, sizeof d.mag), 0);
    EXPECT_EQ(d.pad, 0);
}

TEST(DecimalText, ParsesIntoTheRecordFields)
{
    struct Case {
        const char* text;
        bool negative;
        int scale;
        uint64_t mag;
    };
    // The scale counts the fraction digits as written, trailing zeros included, so "-12.50" is
    // 1250 at scale 2. In the long rows the 28th place decides: 1.5 units round to 2, 1.49 to 1,
    // and 0.4 to 0, which then loses its minus sign.
    const Case cases[] = {
        {"  -12.50", true, 2, 1250},
        {"0", false, 0, 0},
        {"+7.", false, 0, 7},
        {".5", false, 1, 5},
        {"000123.000\t ", false, 3, 123000},
        {"-0.00", false, 2, 0},  // zero is written positive
        // more than 28 fraction digits: rounded to 28
        {"0.00000000000000000000000000015", false, 28, 2},
        {"-0.000000000000000000000000000149", true, 28, 1},
        {"-0.00000000000000000000000000004", false, 28, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PSH_DEC d;
        ASSERT_NE(ConvAsciiToDecimal(&d, c.text), 0);
        ExpectRecord(d, c.negative, c.scale, c.mag);
    }
}

TEST(DecimalText, TheWidestMagnitudeParsesAndOneMoreFails)
{
    PSH_DEC d;
    ASSERT_NE(ConvAsciiToDecimal(&d, "1208925819614629174706175"), 0);
    ExpectRecord(d, false, 0, UINT64_MAX, 0xFFFF);
    EXPECT_EQ(ConvAsciiToDecimal(&d, "1208925819614629174706176"), 0);
    // Fraction digits that the 80 bits cannot hold are rounded away instead.
    ASSERT_NE(ConvAsciiToDecimal(&d, "1.2345678901234567890123456789"), 0);
    // With 24 places the digits would make about 1.23e24, above the limit of about 1.209e24, so 23
    // places are kept. The digits cut off start with 5, and the last 4 becomes 5.
    EXPECT_EQ(Text(d), "1.23456789012345678901235");
}

TEST(DecimalText, BadTextFailsAndLeavesTheRecordUntouched)
{
    const char* bad[] = {"", "   ", "-", ".", "+.", "1,5", "1e3", "12a", "--1", "1 2", "- 1", "0x10",
                         "99999999999999999999999999"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        PSH_DEC d;
        // The check afterwards goes byte by byte, so it also covers pad and shows that nothing is
        // written before the text is known to be good.
        memset(&d, 0xAB, sizeof d);
        EXPECT_EQ(ConvAsciiToDecimal(&d, text), 0);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&d);
        for (size_t i = 0; i < sizeof d; ++i)
            ASSERT_EQ(bytes[i], 0xAB);
    }
    PSH_DEC d;
    EXPECT_EQ(ConvAsciiToDecimal(&d, nullptr), 0);
}

TEST(DecimalText, OverlongTextsAreBoundedNotTrusted)
{
    PSH_DEC d;
    std::string zeros(5000, '0');
    // Only digits after the leading zeros count toward the limit, so any number of zeros may stand
    // in front.
    ASSERT_NE(ConvAsciiToDecimal(&d, (zeros + "7.25").c_str()), 0);  // leading zeros carry no digits
    EXPECT_EQ(Text(d), "7.25");
    ASSERT_NE(ConvAsciiToDecimal(&d, ("0." + zeros + "9").c_str()), 0);  // rounded away to 28 places
    EXPECT_EQ(Text(d), "0.0000000000000000000000000000");
    // The same zeros after a 1 are significant and cannot be rounded away, so the text overflows.
    EXPECT_EQ(ConvAsciiToDecimal(&d, ("1" + zeros).c_str()), 0);
}

TEST(DecimalText, WritesSignPointAndLeadingZero)
{
    struct Case {
        PSH_DEC d;
        const char* text;
        int answer;
    };
    // The point is placed by the scale, with zeros filled in where the digits run out: 5 at scale
    // 3 is written 0.005. A record whose scale is above 28 answers 0 but still gets a text, so the
    // caller's buffer is a valid string either way.
    const Case cases[] = {
        {Rec(true, 2, 1250), "-12.50", 1},
        {Rec(false, 3, 5), "0.005", 1},
        {Rec(true, 2, 0), "0.00", 1},  // negative zero
        {Rec(false, 0, 0), "0", 1},
        {Rec(false, 0, 1234567), "1234567", 1},
        {MaxRec(true, 28), "-0.0001208925819614629174706175", 1},  // 31 characters
        {MaxRec(false, 0), "1208925819614629174706175", 1},
        {Rec(false, 29, 5), "(null)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buf[QW_DEC_TEXT_SIZE];
        EXPECT_EQ(ConvDecimalToAscii(buf, &c.d), c.answer);
        EXPECT_STREQ(buf, c.text);
    }
    char buf[QW_DEC_TEXT_SIZE];
    EXPECT_EQ(ConvDecimalToAscii(buf, nullptr), 0);
    EXPECT_STREQ(buf, "(null)");
}

using BinaryOp = int(__stdcall*)(PSH_DEC*, const PSH_DEC*, const PSH_DEC*);

struct BinaryCase {
    const char* name;
    // All the two-operand functions share this signature, result first, which lets one table drive
    // them all.
    BinaryOp op;
    const char* a;
    const char* b;
    const char* result;  // null: the operation fails and leaves a zero
};

TEST(DecimalArithmetic, MatchesHandComputedResults)
{
    // Results that outgrow 80 bits lose fraction digits first and fail only when none are left to
    // drop. In "add rounds to fit" the exact sum ends in .45; with two places it is too large,
    // with one place it becomes .5 and is exactly the largest magnitude. 1 / 3 stops at 24 places
    // because a 25th digit would not fit. A product has the scales added, so -1.5 times 0.00 has
    // three places.
    const BinaryCase cases[] = {
        {"add", AddDecimal, "1.5", "2.25", "3.75"},
        {"add keeps the wider scale", AddDecimal, "1.50", "-1.50", "0.00"},
        {"add", AddDecimal, "-3", "-2", "-5"},
        {"add rounds to fit", AddDecimal, "120892581961462917470617.4", "0.05", "120892581961462917470617.5"},
        {"add overflows", AddDecimal, "1208925819614629174706175", "1", nullptr},
        {"subtract", SubtractDecimal, "0.1", "0.3", "-0.2"},
        {"subtract", SubtractDecimal, "-1", "-1.25", "0.25"},
        {"multiply", MultiplyDecimal, "1.5", "-2.25", "-3.375"},
        {"multiply at the limit", MultiplyDecimal, "1000000000000", "1000000000000", "1000000000000000000000000"},
        {"multiply across 32-bit words", MultiplyDecimal, "4294967296", "4294967297", "18446744078004518912"},
        {"multiply by zero is positive at the summed scale", MultiplyDecimal, "-1.5", "0.00", "0.000"},
        {"multiply drops 22 places to fit", MultiplyDecimal, "1234567890.1234567890123", "-9876543210.9876543210987",
         "-12193263113702179522.6180"},
        {"multiply overflows", MultiplyDecimal, "10000000000000", "1000000000000", nullptr},
        {"multiply rounds to 28 places", MultiplyDecimal, "0.000000000000025", "0.00000000000007",
         "0.0000000000000000000000000018"},
        {"divide", DivideDecimal, "333333", "1000000", "0.333333"},
        {"divide", DivideDecimal, "1", "3", "0.333333333333333333333333"},
        {"divide rounds half away", DivideDecimal, "-2", "3", "-0.666666666666666666666667"},
        {"divide strips zeros", DivideDecimal, "10.00", "4", "2.5"},
        {"divide", DivideDecimal, "1.5", "0.5", "3"},
        {"divide by zero", DivideDecimal, "1", "0.00", nullptr},
        {"divide overflows", DivideDecimal, "1208925819614629174706175", "0.1", nullptr},
        {"modulo", ModuloDecimal, "7", "3", "1"},
        {"modulo takes the dividend's sign", ModuloDecimal, "-7", "3", "-1"},
        {"modulo", ModuloDecimal, "7", "-3", "1"},
        {"modulo", ModuloDecimal, "7.5", "2", "1.5"},
        {"modulo by zero", ModuloDecimal, "7", "0", nullptr},
        {"power", PowerDecimal, "2", "10", "1024"},
        {"power", PowerDecimal, "-2", "3", "-8"},
        {"power", PowerDecimal, "1.5", "2", "2.25"},
        {"power negative", PowerDecimal, "2", "-2", "0.25"},
        {"power reciprocal first", PowerDecimal, "10", "-25", "0.0000000000000000000000001"},
        {"power zero", PowerDecimal, "0", "0", "1"},
        {"power fractional", PowerDecimal, "4", "0.5", "2"},
        {"power negative base fractional", PowerDecimal, "-8", "0.5", nullptr},
        {"power of zero negative", PowerDecimal, "0", "-1", nullptr},
        {"minimum", MinimumDecimal, "1.5", "-2", "-2"},
        {"maximum", MaximumDecimal, "1.5", "-2", "1.5"},
        {"maximum of equals keeps the first", MaximumDecimal, "2.0", "2.00", "2.0"},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.a + ", " + c.b);
        PSH_DEC a = D(c.a), b = D(c.b), r;
        // The pattern proves that a failed operation really writes its zero and does not merely
        // leave the result alone.
        memset(&r, 0xAB, sizeof r);
        int answer = c.op(&r, &a, &b);
        if (c.result == nullptr) {
            EXPECT_EQ(answer, 0);
            // The zero left by a failure has scale 0, whatever the scales of the operands.
            ExpectRecord(r, false, 0, 0);
        } else {
            EXPECT_NE(answer, 0);
            // Comparing texts also fixes the scale, since "0.00" and "0" are equal in value but
            // not as text.
            EXPECT_EQ(Text(r), c.result);
        }
    }
}

TEST(DecimalArithmetic, ResultMayBeAnOperand)
{
    PSH_DEC a = D("1"), b = D("0.5");
    EXPECT_NE(AddDecimal(&a, &a, &b), 0);
    EXPECT_EQ(Text(a), "1.5");
    // All three pointers are the same, so both operands must be read in full before the result is
    // written: 1.5 * 1.5 = 2.25.
    EXPECT_NE(MultiplyDecimal(&a, &a, &a), 0);
    EXPECT_EQ(Text(a), "2.25");
    // 1 + 500000 / 1000000, as the timer values compute it.
    PSH_DEC one = D("1"), m = D("500000"), per = D("1000000");
    EXPECT_NE(DivideDecimal(&m, &m, &per), 0);
    // Here the result is the second operand, the case that the additions above leave out.
    EXPECT_NE(AddDecimal(&m, &one, &m), 0);
    EXPECT_EQ(Text(m), "1.5");
}

TEST(DecimalArithmetic, MalformedOperandsFail)
{
    // Scale 29 is one past the largest allowed; the operand is refused even though its magnitude
    // is only 1.
    PSH_DEC bad = Rec(false, 29, 1), one = D("1"), r;
    EXPECT_EQ(AddDecimal(&r, &bad, &one), 0);
    ExpectRecord(r, false, 0, 0);
    EXPECT_EQ(MultiplyDecimal(&r, &one, nullptr), 0);
    // Without a place for the result the call can only answer 0.
    EXPECT_EQ(AbsoluteDecimal(nullptr, &one), 0);
}

TEST(DecimalArithmetic, SignAndAbsolute)
{
    PSH_DEC r, v = D("-12.50"), zero = D("0.0");
    EXPECT_NE(ChangeSignDecimal(&r, &v), 0);
    EXPECT_EQ(Text(r), "12.50");
    EXPECT_NE(AbsoluteDecimal(&r, &v), 0);
    EXPECT_EQ(Text(r), "12.50");
    EXPECT_NE(ChangeSignDecimal(&r, &zero), 0);
    // Changing the sign of zero must not make a negative zero, and the scale of 1 is kept.
    ExpectRecord(r, false, 1, 0);
}

TEST(DecimalRounding, RoundsHalfAwayAndTruncatesTowardZero)
{
    struct Case {
        const char* value;
        int places;
        const char* rounded;
        const char* truncated;
    };
    // Negative places count to the left of the point: 1250.5 to -2 looks at 50.5 out of 100, more
    // than half, and gives 1300, while 1249 goes down to 1200. The result keeps the places asked
    // for, so 99.96 to one place is 100.0, but a value with fewer places is not widened.
    const Case cases[] = {
        {"12.345", 2, "12.35", "12.34"},
        {"-12.345", 2, "-12.35", "-12.34"},
        {"12.5", 0, "13", "12"},
        {"-12.5", 0, "-13", "-12"},
        {"0.4", 0, "0", "0"},
        {"12.3", 5, "12.3", "12.3"},  // no zero padding
        {"1250.5", -2, "1300", "1200"},
        {"-1249", -2, "-1200", "-1200"},
        {"99.96", 1, "100.0", "99.9"},
        {"123", -100, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " to " + std::to_string(c.places));
        PSH_DEC v = D(c.value), r;
        EXPECT_NE(RoundDecimal(&r, &v, c.places), 0);
        EXPECT_EQ(Text(r), c.rounded);
        EXPECT_NE(TruncateDecimal(&r, &v, c.places), 0);
        EXPECT_EQ(Text(r), c.truncated);
    }
    // Rounding left of the point can leave the 80 bits.
    PSH_DEC max = MaxRec(false, 0), r;
    // The largest magnitude ends in 175, and rounding to tens would make that 180, which no longer
    // fits.
    EXPECT_EQ(RoundDecimal(&r, &max, -1), 0);
}

TEST(DecimalCompare, ByValueWhateverTheScale)
{
    struct Case {
        PSH_DEC a, b;
        int expected;
    };
    // A negative zero equals zero. The last row holds the same digits at scales 0 and 28; bringing
    // both to one scale takes a factor of 10^28, far beyond 80 bits, so the comparison has to work
    // with wider numbers than a record can hold.
    const Case cases[] = {
        {D("1.50"), D("1.5"), 0},
        {Rec(true, 2, 0), D("0"), 0},
        {D("-1"), D("0.5"), -1},
        {D("2"), D("10"), -1},
        {D("-2"), D("-10"), 1},
        {D("0.0000000000000000000000000001"), D("0"), 1},
        {MaxRec(false, 0), MaxRec(false, 28), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.a) + " vs " + Text(c.b));
        EXPECT_EQ(CompareDecimal(&c.a, &c.b), c.expected);
        // Swapping the operands must turn the sign of the answer, and for equal values 0 stays 0.
        EXPECT_EQ(CompareDecimal(&c.b, &c.a), -c.expected);
    }
}

TEST(DecimalRecord, ZeroAndPrecision)
{
    PSH_DEC r;
    memset(&r, 0xFF, sizeof r);
    EXPECT_EQ(ZeroDecimal(&r), &r);
    // This zero has two places, "0.00", unlike the one of scale 0 that failed arithmetic leaves.
    ExpectRecord(r, false, 2, 0);
    EXPECT_EQ(ZeroDecimal(nullptr), nullptr);

    struct Case {
        const char* text;
        int precision;
    };
    // Trailing zeros count, so 12.50 has 4 digits. 0.05 has 2 although its magnitude is the single
    // digit 5, because the zero after the point counts and the one before it does not. Zero itself
    // has 1.
    const Case cases[] = {{"12.50", 4}, {"0.05", 2}, {"0", 1}, {"123456", 6}, {"-1.5", 2}};
    for (const Case& c : cases) {
        PSH_DEC d = D(c.text);
        EXPECT_EQ(DecimalPrecision(&d), c.precision) << c.text;
    }
    PSH_DEC max = MaxRec(false, 3);
    // 2^80 - 1 has 25 digits, more than its three places, so the scale adds nothing.
    EXPECT_EQ(DecimalPrecision(&max), 25);
}

TEST(DecimalIntegers, ExactIntoTheRecord)
{
    PSH_DEC d;
    // The lowest value of each signed type has no positive counterpart in that type, so the
    // magnitude must be formed in a wider or unsigned one: -32768 is stored as 32768 with the sign
    // set.
    EXPECT_NE(ConvIntToDecimal(&d, -32768), 0);
    ExpectRecord(d, true, 0, 32768);
    EXPECT_NE(ConvUnsToDecimal(&d, 65535), 0);
    ExpectRecord(d, false, 0, 65535);
    // Written as a subtraction because 2147483648 by itself does not fit a 32-bit long.
    EXPECT_NE(ConvLongToDecimal(&d, -2147483647 - 1), 0);
    ExpectRecord(d, true, 0, 2147483648u);
    EXPECT_NE(ConvUnsLongToDecimal(&d, 4294967295u), 0);
    ExpectRecord(d, false, 0, 4294967295u);
    int64_t min64 = INT64_MIN;
    EXPECT_NE(ConvLonglongToDecimal(&d, &min64), 0);
    ExpectRecord(d, true, 0, 9223372036854775808ull);
}

TEST(DecimalIntegers, IntegerPartInRangeElseZero)
{
    struct Case {
        const char* text;
        int ok16;
        short int16;
        int oku16;
        unsigned short uint16;
        int ok32;
        long int32;
        int oku32;
        unsigned long uint32;
    };
    // The fraction is cut off toward zero before the range is checked. So -32768.7 still fits a
    // short, 4294967295.99 still fits an unsigned long, and -0.5 becomes 0 even for the unsigned
    // types, whereas -12.9 is refused there.
    const Case cases[] = {
        {"12.9", 1, 12, 1, 12, 1, 12, 1, 12},
        {"-12.9", 1, -12, 0, 0, 1, -12, 0, 0},
        {"40000", 0, 0, 1, 40000, 1, 40000, 1, 40000},
        {"-32768.7", 1, -32768, 0, 0, 1, -32768, 0, 0},
        {"32768", 0, 0, 1, 32768, 1, 32768, 1, 32768},
        {"-0.5", 1, 0, 1, 0, 1, 0, 1, 0},
        {"-2147483648", 0, 0, 0, 0, 1, -2147483647L - 1, 0, 0},
        {"4294967295.99", 0, 0, 0, 0, 0, 0, 1, 4294967295u},
        {"4294967296", 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PSH_DEC d = D(c.text);
        // Starting at 99 shows that a refused conversion writes 0 and does not leave the old value
        // standing.
        short i16 = 99;
        unsigned short u16 = 99;
        long i32 = 99;
        unsigned long u32 = 99;
        EXPECT_EQ(ConvDecToInt(&i16, &d) != 0, c.ok16 != 0);
        EXPECT_EQ(i16, c.int16);
        EXPECT_EQ(ConvDecToUns(&u16, &d) != 0, c.oku16 != 0);
        EXPECT_EQ(u16, c.uint16);
        EXPECT_EQ(ConvDecToLong(&i32, &d) != 0, c.ok32 != 0);
        EXPECT_EQ(i32, c.int32);
        EXPECT_EQ(ConvDecToUnsLong(&u32, &d) != 0, c.oku32 != 0);
        EXPECT_EQ(u32, c.uint32);
    }
    int64_t v = 1;
    // The same cut at 64 bits: without its .9 this is exactly the lowest value, while one more
    // than the highest fails below and gives 0.
    PSH_DEC d = D("-9223372036854775808.9");
    EXPECT_NE(ConvDecToLonglong(&v, &d), 0);
    EXPECT_EQ(v, INT64_MIN);
    d = D("9223372036854775808");
    EXPECT_EQ(ConvDecToLonglong(&v, &d), 0);
    EXPECT_EQ(v, 0);
}

TEST(DecimalBinary, DoublesBecomeTheirShortDecimal)
{
    struct Case {
        double value;
        const char* text;  // null: refused
    };
    // A double is taken at 15 significant digits, which turns the inexact binary 0.1 back into
    // "0.1" and ends 1 / 3 after fifteen threes. 2.5e-30 is less than half a unit of the 28th
    // place and becomes 0. 1e30 is above the largest magnitude, about 1.2e24, and is refused.
    const Case cases[] = {
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {-123456789.125, "-123456789.125"},
        {2.5e-30, "0"},
        {1e20, "100000000000000000000"},
        {-0.0, "0"},
        {1e30, nullptr},
        {NAN, nullptr},
        {INFINITY, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        PSH_DEC d;
        int answer = ConvDoubleToDecimal(&d, &c.value);
        if (c.text == nullptr) {
            EXPECT_EQ(answer, 0);
        } else {
            EXPECT_NE(answer, 0);
            EXPECT_EQ(Text(d), c.text);
        }
    }
    // Widened to a double, this float is about 0.100000001490116, so it needs fewer digits than a
    // double to come out as "0.1".
    float f = 0.1f;
    PSH_DEC d;
    EXPECT_NE(ConvFloatToDecimal(&d, &f), 0);
    EXPECT_EQ(Text(d), "0.1");
    f = 3.4e38f;
    EXPECT_EQ(ConvFloatToDecimal(&d, &f), 0);
}

TEST(DecimalBinary, DecimalsBecomeTheNearestBinaryValue)
{
    struct Case {
        PSH_DEC d;
        double value;
    };
    // A double holds 53 bits, so larger magnitudes must be rounded once and correctly. 2^53 + 1
    // lies halfway between two doubles and goes to the even one, 2^53. The comparison below is
    // exact, so an error in the last bit fails the test.
    const Case cases[] = {
        {D("0.1"), 0.1},
        {D("-12.50"), -12.5},
        {D("0.0000000000000000000000000001"), 1e-28},
        {MaxRec(false, 0), ldexp(1.0, 80)},  // 2^80 - 1 rounds to 2^80
        {D("9007199254740993"), 9007199254740992.0},  // 2^53 + 1: ties to even
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.d));
        double x = 0;
        EXPECT_NE(ConvDecToDouble(&x, &c.d), 0);
        EXPECT_EQ(x, c.value);
    }
    PSH_DEC tenth = D("0.1");
    float f = 0;
    EXPECT_NE(ConvDecToFloat(&f, &tenth), 0);
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(ConvDecToLongDouble(&tenth), 0.1L);
    PSH_DEC bad = Rec(false, 30, 1);
    double x = 5;
    EXPECT_EQ(ConvDecToDouble(&x, &bad), 0);
    // A refused record overwrites the old 5 with 0.
    EXPECT_EQ(x, 0);
}

TEST(DecimalPacked, PacksScaleSignAndDigits)
{
    struct Case {
        PSH_DEC d;
        std::basic_string<unsigned char> bytes;
    };
    // The first byte holds the scale, with its top bit set for a negative value: 0x82 is minus at
    // scale 2. Digits follow two to a byte, and an odd count is closed by the nibble C, so 5
    // becomes 0x5C. The largest magnitude has 25 digits and takes 13 bytes after the first.
    const Case cases[] = {
        {D("-12.50"), {0x82, 0x12, 0x50}},
        {D("5"), {0x00, 0x5C}},
        {D("0.000"), {0x03, 0x0C}},
        {MaxRec(false, 28),
         {0x1C, 0x12, 0x08, 0x92, 0x58, 0x19, 0x61, 0x46, 0x29, 0x17, 0x47, 0x06, 0x17, 0x5C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.d));
        unsigned char buf[QW_DEC_BCD_MAX];
        int length = -1;
        int n = shDecToBCD(buf, &length, &c.d);
        EXPECT_EQ(n, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(length, n);
        EXPECT_EQ(std::basic_string<unsigned char>(buf, buf + n), c.bytes);
        PSH_DEC back;
        EXPECT_NE(shBCDToDec(buf, n, &back), 0);
        // The whole record is compared, so scale, sign and pad must survive the way there and
        // back, along with the digits.
        EXPECT_EQ(memcmp(&back, &c.d, sizeof back), 0);
    }
}

TEST(DecimalPacked, MalformedBytesAreRefused)
{
    // The allowed scale ends at 28, or 0x1C, so 0x1D is one too many. The nines are well formed
    // but go past the 80 bits, whose largest value has only 25 digits.
    const std::basic_string<unsigned char> bad[] = {
        {0x00},                    // no digits
        {0x00, 0x5A},              // nibble 10
        {0x00, 0xC5},              // pad before a digit
        {0x1D, 0x5C},              // scale 29
        {0x00, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99},  // 26 nines
    };
    for (const auto& bytes : bad) {
        PSH_DEC r;
        memset(&r, 0xAB, sizeof r);
        EXPECT_EQ(shBCDToDec(bytes.data(), static_cast<int>(bytes.size()), &r), 0);
        // The 16-bit sign still shows the fill pattern, so a refused input leaves the caller's
        // record alone.
        EXPECT_EQ(r.sign, 0xABAB);
    }
    PSH_DEC bad_rec = Rec(false, 29, 1);
    unsigned char buf[QW_DEC_BCD_MAX];
    int length = 7;
    EXPECT_EQ(shDecToBCD(buf, &length, &bad_rec), 0);
    // The length is set to 0 on failure, so the 7 from before cannot be taken for a count of valid
    // bytes.
    EXPECT_EQ(length, 0);
}

}  // namespace
