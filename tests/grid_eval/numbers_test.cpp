/* The number evaluator: operators with the null number, the mathematical functions, conversions
 * from text, text measures, date parts and the numeric references, each against a value worked out
 * by hand. */
#include <gtest/gtest.h>
#include <math.h>
#include "tests/grid_eval/eval_fixture.h"

namespace {

// Serves as a mark in the tables below, which works because expectNumbers can recognise it with
// ==; a NaN would not equal itself.
constexpr double kNull = RF_NULL_NUMBER;

struct NumberCase {
    const char* text;
    double expected; /* kNull: the null number */
};

// Runs a table of texts against one row. A failed ASSERT leaves this helper and skips the
// remaining cases, but the calling test carries on after it.
void expectNumbers(EvalGrid& g, const NumberCase* cases, size_t count, int32_t row = 0)
{
    for (size_t i = 0; i < count; i++) {
        const NumberCase& c = cases[i];
        // Parsed once here just to report the parser's message; number() parses the text again for
        // itself. Without this check a syntax error could be taken for a null result.
        ASSERT_NE(g.parse(c.text), nullptr) << c.text << ": " << g.message;
        std::optional<double> v = g.number(c.text, row);
        if (c.expected == kNull) {
            EXPECT_FALSE(v.has_value()) << c.text << " gave " << (v ? *v : 0);
        } else {
            ASSERT_TRUE(v.has_value()) << c.text << " gave null";
            // The tolerance grows with the expected value, about 1.2e-9 for 1200, and the added
            // 1e-12 leaves some room when the expected value is 0.
            EXPECT_NEAR(*v, c.expected, fabs(c.expected) * 1e-12 + 1e-12) << c.text;
        }
    }
}

TEST(NumberEvaluator, OperatorsAndMathematicalFunctions)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    // Several rows pin down choices that are easy to upset. Halves round away from zero, and 1.005
    // gives 1.01 although the nearest double lies just below it. Powers group from the left, so 2
    // ^ 3 ^ 2 is 8 ^ 2 = 64, and a minus sign binds tighter than ^, so -2 ^ 2 is 4. A negative
    // base accepts 1/3 but not 1/2 or 0.3. truncate goes towards zero and int goes down: -2.7
    // becomes -2, -2.1 becomes -3. Red is the low byte of rgb, and a component of 256 wraps to 0.
    const NumberCase kCases[] = {
        {"round(2.5, 0)", 3},
        {"round(-2.5, 0)", -3},
        {"round(1.005, 2)", 1.01},
        {"round(1234.5678, -2)", 1200},
        {"truncate(-2.7, 0)", -2},
        {"truncate(2.789, 2)", 2.78},
        {"(-8) ^ (1/3)", -2},
        {"(-8) ^ (1/2)", kNull},
        {"(-8) ^ 0.3", kNull},
        {"(-8) ^ 2", 64},
        {"2 ^ 3 ^ 2", 64},
        {"-2 ^ 2", 4},
        {"7 / 0", kNull},
        {"0 / 7", 0},
        {"1 + 2 * 3 - 4", 3},
        {"-(5)", -5},
        {"fact(0)", kNull},
        {"fact(1)", 1},
        {"fact(5)", 120},
        {"fact(2.5)", kNull},
        {"fact(171)", kNull},
        {"abs(-3.5)", 3.5},
        {"ceiling(2.1)", 3},
        {"ceiling(-2.1)", -2},
        {"int(-2.1)", -3},
        {"sign(-4)", -1},
        {"sign(0)", 0},
        {"sign(9)", 1},
        {"cos(0)", 1},
        {"sin(0)", 0},
        {"tan(0)", 0},
        {"atan(1)", 0.7853981633974483},
        {"asin(1)", 1.5707963267948966},
        {"acos(1)", 0},
        {"exp(1)", 2.718281828459045},
        {"log(exp(2))", 2},
        {"logten(1000)", 3},
        {"sqrt(-1)", kNull},
        {"sqrt(0)", 0},
        {"sqrt(16)", 4},
        {"pi(2)", 6.283185307179586},
        {"mod(7, 3)", 1},
        {"mod(-7, 3)", -1},
        {"rgb(255, 0, 0)", 255},
        {"rgb(0, 0, 256)", 0},
        {"rgb(1, 2, 3)", 1 + 2 * 256 + 3 * 65536},
        {"rand(0)", kNull},
    };
    expectNumbers(g, kCases, sizeof kCases / sizeof kCases[0]);
    // 170 is the largest factorial a double can hold, hence the null for 171 in the table. The
    // margin of 1e294 is about one part in 1e13 of the value.
    EXPECT_NEAR(*g.number("fact(170)"), 7.257415615307994e306, 1e294);
    // The draws are random, so the range and wholeness are checked over 50 of them instead of one
    // fixed value.
    for (int i = 0; i < 50; i++) {
        double r = *g.number("rand(6)");
        EXPECT_TRUE(r >= 0 && r <= 6 && r == floor(r)) << r;
    }
}

TEST(NumberEvaluator, ConversionsAndTextMeasures)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    // Conversions fail in two ways: long gives null for '1.5' and '1e3', but 0 for 'abc' and for
    // 3000000000, which does not fit 32 bits; integer likewise gives 0 for 40000, beyond 16 bits.
    // number reads the longest valid prefix, so '12.5xyz' is 12.5. Positions count from 1 over the
    // whole text even with a start argument, and lastpos with 5 searches 'abcab' and finds 3. Days
    // of the week run from Sunday = 1. secondsafter drops fractions first, so 10:00:00.9 to
    // 10:00:01 is 1.
    const NumberCase kCases[] = {
        {"long('12')", 12},
        {"long('1.5')", kNull},
        {"long('1e3')", kNull},
        {"long('abc')", 0},
        {"long('3000000000')", 0},
        {"integer('40000')", 0},
        {"integer('-123')", -123},
        {"number('abc')", 0},
        {"number('12.5xyz')", 12.5},
        {"number('1,234.5')", 1234.5},
        {"real('abc')", 0},
        {"real('2.5e2')", 250},
        {"asc('A')", 65},
        {"asc('')", 0},
        {"len('abcd')", 4},
        {"pos('abcabc', 'c')", 3},
        {"pos('abcabc', 'c', 4)", 6},
        {"pos('abc', 'x')", 0},
        {"pos('abc', '')", 0},
        {"pos('abc', 'c', 9)", 0},
        {"lastpos('abcabc', 'c')", 6},
        {"lastpos('abcabc', 'c', 5)", 3},
        {"lastpos('aaa', 'aa')", 2},
        {"lastpos('abc', 'x')", 0},
        {"day(date('2024-02-29'))", 29},
        {"month(date('2024-02-29'))", 2},
        {"year(date('2024-02-29'))", 2024},
        {"daynumber(date('1899-01-01'))", 1},
        {"daynumber(date('2024-06-01'))", 7},
        {"daysafter(date('2024-02-28'), date('2024-03-01'))", 2},
        {"daysafter(date('2023-02-28'), date('2023-03-01'))", 1},
        {"daysafter(date('2024-03-01'), date('2024-02-28'))", -2},
        {"daysafter(date('1999-12-31'), date('2000-01-01'))", 1},
        {"secondsafter(time('23:59:59'), time('00:00:00'))", -86399},
        {"secondsafter(time('10:00:00.9'), time('10:00:01'))", 1},
        {"hour(date('2024-01-01'))", kNull},
        {"hour(datetime(date('2024-01-01'), time('10:30:00')))", 10},
        {"minute(time('10:30:45'))", 30},
        {"second(time('10:30:45'))", 45},
    };
    expectNumbers(g, kCases, sizeof kCases / sizeof kCases[0]);
    /* a null text is null for every conversion and measure */
    g.addRow();
    // The new row has had no text set, so s is null. That must stay null and not turn into the 0
    // that unreadable or empty text gives in the table above.
    for (const char* text : {"number(s)", "real(s)", "long(s)", "integer(s)", "len(s)", "asc(s)", "pos(s, 'a')",
                             "lastpos('a', s)"}) {
        ASSERT_NE(g.parse(text), nullptr) << text;
        EXPECT_FALSE(g.number(text).has_value()) << text;
    }
}

TEST(NumberEvaluator, TextLongerThanAWorkCopyIsNoNumber)
{
    /* item texts can be far longer than a number: the conversions copy them whole */
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    // A thousand sevens lie far beyond the largest double, about 1.8e308, so infinity or a huge
    // number is accepted. A copy cut at 100 characters would give about 7.8e99 and fail.
    std::string digits(1000, '7');
    std::string text = "number('" + digits + "')";
    std::optional<double> v = g.number(text.c_str());
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(std::isinf(*v) || *v > 1e300) << "the longest prefix is the whole text";
    std::string junk = "long('" + std::string(600, 'x') + "')";
    EXPECT_EQ(g.number(junk.c_str()), 0.0);
    // The 400 decimals go far past a double's precision; they must neither break the conversion
    // nor move the result away from 14/9.
    std::string fraction = "real('1." + std::string(400, '5') + "')";
    EXPECT_NEAR(*g.number(fraction.c_str()), 1.5555555555555556, 1e-15);
}

TEST(NumberEvaluator, ColumnsComputedFieldsAndNullPropagation)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.addRow();
    g.setNumber(0, 2, 10);
    g.setLong(0, 3, -4);
    g.setNumber(0, 7, 12.25);
    g.setNumber(0, 9, 1.5);
    g.setLong(0, 10, 7);
    g.addRow();
    g.setNumber(1, 2, 20);
    // Evaluated at index 1, the second row. A bracket is an offset from that row: n[-1] reads the
    // 10 of the first row, and n[1] points past the end and is null. twice + l[-1] is 40 - 4 = 36.
    // l was not set in this row, so any arithmetic with it is null. getrow() counts from 1.
    const NumberCase kRow1[] = {
        {"n", 20},
        {"n[-1]", 10},
        {"n[1]", kNull},
        {"twice", 40},
        {"twice + l[-1]", 36},
        {"l", kNull},
        {"l + 1", kNull},
        {"n * l * 2", kNull},
        {"getrow()", 2},
        {"rowcount()", 2},
    };
    expectNumbers(g, kRow1, sizeof kRow1 / sizeof kRow1[0], 1);
    // r + u + l mixes three storage types: 1.5 + 7 - 4 = 4.5. In the case expression n is 10,
    // which misses 1 to 3 and meets > 4, giving 2.
    const NumberCase kRow0[] = {
        {"n[-1]", kNull},
        {"dec * 2", 24.5},
        {"r + u + l", 4.5},
        {"if(n > 5, n, 0)", 10},
        {"if(n > 50, n, l)", -4},
        {"case(n when 1 to 3 then 1 when is > 4 then 2 else 3)", 2},
    };
    expectNumbers(g, kRow0, sizeof kRow0 / sizeof kRow0[0], 0);
    /* currentrow is the definition's current row, 1-based */
    g.inst->definition->current_row = 1;
    // The evaluation itself is for row 0, so the 2 shows that currentrow() does not follow the
    // evaluated row.
    EXPECT_EQ(g.number("currentrow()"), 2.0);
    // Index 5 lies outside the two rows, and the answer is null instead of a row number that does
    // not exist.
    g.inst->definition->current_row = 5;
    EXPECT_FALSE(g.number("currentrow()").has_value());
}

TEST(NumberEvaluator, OriginalValuesAndDiskStorage)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.addRow();
    // Stored directly, which keeps no original; the rfRowSetItem call below is what makes 10 the
    // original and 11 the current value.
    g.setNumber(0, 2, 10);
    void* value = qwstg_alc(g.inst->stg, sizeof(double), g.inst->stg_pool);
    *static_cast<double*>(value) = 11;
    ASSERT_EQ(rfRowSetItem(g.inst, 0, 2, value), 1);
    EXPECT_EQ(g.number("n"), 11.0);
    EXPECT_EQ(g.number("#2.original"), 10.0);
    EXPECT_EQ(g.number("#3.original"), std::nullopt) << "no original kept: the current (null) item";
    /* the same values read back from the disk storage */
    ASSERT_EQ(rfDiskStorageSetMode(g.inst, RF_STORAGE_DISK), 1);
    EXPECT_EQ(g.number("n"), 11.0);
    // 10 + 1 = 11. Reading the current value by mistake would give 12, so the check still tells
    // the two apart after the move to disk.
    EXPECT_EQ(g.number("#2.original + 1"), 11.0);
}

} // namespace
