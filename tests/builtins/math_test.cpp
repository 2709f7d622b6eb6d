// The math built-ins: the type-examining functions, the functions of one double with their
// domain errors, Max, Min and Mod in the common type of their arguments, Fact, Round and
// Truncate, and the random numbers.
#include <cmath>

#include "tests/builtins/builtin_call.h"

namespace qwt {
namespace {

// Runs the math built-ins over argument types and edge values, checking the result type, the null
// flag and the number. Failures show up in two ways: a raised runtime error, collected by the
// fixture and fetched with take_errors, or a quiet null or 0. Fetching empties the collection, so
// a test can expect exactly one error per call, or none after a whole table. The random numbers
// are checked through reseeding and ranges instead of fixed values.
class Math : public BuiltinTest {};

// Runtime errors as scripts see their numbers (the message id less 20500).
constexpr long kDivideByZero = 1, kNegativeValue = 5;

constexpr double kPi = 3.141592653589793;

// The expected value is a double whatever the arguments are, because the functions in this table
// answer a double even for integers and decimals.
struct DoubleCase {
    const char* what;
    Builtin fn;
    std::vector<OT_DATA_NODE> args;
    double expected;
};

TEST_F(Math, DoubleResultsByArgumentType)
{
    // 4000000000 does not fit a signed long; read as one it would be -294967296, and Max would
    // pick 1. Mod truncates as C does: -7 is -2 * 3 - 1, so the result is -1. The most negative
    // long by -1 is a row because its quotient, 2147483648, overflows a long and the processor's
    // division can trap. It is written as -2147483647L - 1 since 2147483648 is too large for a
    // long literal. Types without a numeric meaning here, a date or a string, give 0 and not null.
    const DoubleCase cases[] = {
        {"Abs of an integer", fnAbs, {int_(-5)}, 5},
        {"Abs of a long", fnAbs, {long_(-70000)}, 70000},
        {"Abs of an unsigned long", fnAbs, {ulong_(4000000000u)}, 4000000000.0},
        {"Abs of a double", fnAbs, {double_(-2.5)}, 2.5},
        {"Abs of a real", fnAbs, {real_(-1.5f)}, 1.5},
        {"Abs of a decimal", fnAbs, {dec_("-3.25")}, 3.25},
        {"Abs of a longlong", fnAbs, {longlong_(-9000000000LL)}, 9000000000.0},
        {"Abs of a date is 0", fnAbs, {time_(OT_TYPE_DATE, 2000, 1, 1)}, 0},
        {"Ceiling", fnCeiling, {double_(1.2)}, 2},
        {"Ceiling of a negative", fnCeiling, {double_(-1.2)}, -1},
        {"Ceiling of a decimal", fnCeiling, {dec_("2.01")}, 3},
        {"Ceiling of a string is 0", fnCeiling, {string_("3")}, 0},
        {"Max of integer and double", fnMax, {int_(2), double_(3.5)}, 3.5},
        {"Min of integer and double", fnMin, {int_(2), double_(3.5)}, 2},
        {"Max of equal values", fnMax, {long_(4), int_(4)}, 4},
        {"Min of longs", fnMin, {long_(-1), long_(1)}, -1},
        {"Max compares unsigned", fnMax, {ulong_(4000000000u), ulong_(1)}, 4000000000.0},
        {"Max of reals", fnMax, {real_(1.5f), int_(1)}, 1.5},
        {"Min of decimals", fnMin, {dec_("1.25"), dec_("1.5")}, 1.25},
        {"Max of longlongs", fnMax, {longlong_(5000000000LL), longlong_(3)}, 5000000000.0},
        {"Mod with the sign of the dividend", fnMod, {int_(-7), int_(3)}, -1},
        {"Mod of longs", fnMod, {long_(100000), long_(7)}, 100000 % 7},
        {"Mod of doubles", fnMod, {double_(7.5), int_(2)}, 1.5},
        {"Mod of reals", fnMod, {real_(-7.5f), real_(2.0f)}, -1.5},
        {"Mod of decimals", fnMod, {dec_("7.5"), dec_("2")}, 1.5},
        {"Mod unsigned", fnMod, {ulong_(4000000001u), ulong_(2)}, 1},
        {"Mod of longlongs", fnMod, {longlong_(1000000000001LL), longlong_(10)}, 1},
        {"Mod of the most negative long by -1", fnMod, {long_(-2147483647L - 1), long_(-1)}, 0},
        {"Fact", fnFact, {int_(5)}, 120},
        {"Fact of 1 or less", fnFact, {int_(-3)}, 1},
        {"Sqrt", fnSqrt, {int_(16)}, 4},
        {"Log", fnLog, {double_(2.718281828459045)}, 1},
        {"LogTen", fnLogTen, {long_(1000)}, 3},
        {"LogTen of 0 is 0", fnLogTen, {int_(0)}, 0},
        {"Exp", fnExp, {int_(1)}, 2.718281828459045},
        {"Exp of 0", fnExp, {double_(0)}, 1},
        {"Pi", fnPi, {int_(2)}, 2 * kPi},
        {"ArcTan", fnArcTan, {int_(1)}, kPi / 4},
        {"ArcSin", fnArcSin, {int_(1)}, kPi / 2},
        {"ArcCos", fnArcCos, {int_(1)}, 0},
        {"Cos", fnCos, {double_(kPi)}, -1},
        {"Sin", fnSin, {int_(0)}, 0},
        {"Tan", fnTan, {double_(kPi / 4)}, 1},
    };
    for (const DoubleCase& c : cases) {
        OT_RETURN_VAL r = call(c.fn, c.args);
        EXPECT_EQ(r.node.type, OT_TYPE_DOUBLE) << c.what;
        EXPECT_FALSE(is_null(r)) << c.what;
        // The tolerance is relative for large values and absolute below 1: 4000000000 may be off
        // by 0.004, while an expected 0 still gets 1e-12. A purely relative bound would demand an
        // exact 0 there.
        EXPECT_NEAR(as_double(r), c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected))) << c.what;
    }
    // Checked once for the whole table, so LogTen of 0 must stay silent too, although Log of 0
    // raises an error.
    EXPECT_TRUE(take_errors().empty());
    // 170 is the largest argument that still gives a value; the ratio to the known factorial keeps
    // the comparison near 1.
    EXPECT_NEAR(as_double(call(fnFact, {int_(170)})) / 7.257415615307994e306, 1.0, 1e-12);
}

TEST_F(Math, IntegerResults)
{
    // Int rounds down, so -2.5 gives -3 and -0.5 gives -1. Larger values lose their upper bits:
    // 70000 - 65536 = 4464, for a long and a double alike. The halves of a long come back signed:
    // -65536 is FFFF0000 in hex, whose high word FFFF reads as -1, and the low word of 1234FFFF is
    // -1 for the same reason.
    struct Case {
        const char* what;
        Builtin fn;
        std::vector<OT_DATA_NODE> args;
        short expected;
    } cases[] = {
        {"Int floors", fnInt, {double_(-2.5)}, -3},
        {"Int keeps the low 16 bits", fnInt, {long_(70000)}, 4464},
        {"Int of a double above 16 bits", fnInt, {double_(70000.7)}, 4464},
        {"Int of an integer", fnInt, {int_(-7)}, -7},
        {"Int of a decimal", fnInt, {dec_("-0.5")}, -1},
        {"Int of a string is 0", fnInt, {string_("5")}, 0},
        {"Sign of -0.0", fnSign, {double_(-0.0)}, 0},
        {"Sign of an unsigned", fnSign, {uint_(5)}, 1},
        {"Sign of an integer", fnSign, {int_(-3)}, -1},
        {"Sign of a decimal", fnSign, {dec_("-0.01")}, -1},
        {"Sign of a date is 0", fnSign, {time_(OT_TYPE_DATE, 2000, 1, 1)}, 0},
        {"IntHigh", fnIntHigh, {long_(0x12345678)}, 0x1234},
        {"IntHigh shifts arithmetically", fnIntHigh, {long_(-65536)}, -1},
        {"IntLow", fnIntLow, {long_(0x1234FFFF)}, -1},
        {"IntLow of a small long", fnIntLow, {long_(0x00010002)}, 2},
    };
    for (const auto& c : cases) {
        OT_RETURN_VAL r = call(c.fn, c.args);
        EXPECT_EQ(r.node.type, OT_TYPE_INT) << c.what;
        EXPECT_EQ(r.node.flags, OT_FLAGS_INLINE16) << c.what;
        EXPECT_EQ(as_int(r), c.expected) << c.what;
    }
}

TEST_F(Math, DomainErrorsAnswerTheArgument)
{
    // Zero is outside the domain of Log, but LogTen and Sqrt are tried with a negative number.
    struct Case {
        Builtin fn;
        double x;
    } cases[] = {{fnSqrt, -1}, {fnLog, 0}, {fnLog, -2}, {fnLogTen, -1}};
    for (const Case& c : cases) {
        OT_RETURN_VAL r = call(c.fn, {double_(c.x)});
        // Exactly one error is expected; taking it leaves the list empty for the next round.
        EXPECT_EQ(take_errors(), std::vector<long>{kNegativeValue});
        EXPECT_FALSE(is_null(r));
        // The argument itself comes back, so Sqrt of -1 answers -1 without the null flag.
        EXPECT_EQ(as_double(r), c.x);
    }
}

TEST_F(Math, ModByZeroRaisesAndGivesNull)
{
    // The pairs lead Mod through its different common types, including the mix of uint and ulong.
    // The decimal divisor is written 0.00 so that a zero with decimal places is recognised as
    // well.
    const std::vector<OT_DATA_NODE> zero_divisors[] = {
        {int_(7), int_(0)},    {long_(7), long_(0)},      {double_(7), int_(0)},        {real_(7), real_(0)},
        {uint_(7), ulong_(0)}, {dec_("7"), dec_("0.00")}, {longlong_(7), longlong_(0)},
    };
    for (size_t i = 0; i < std::size(zero_divisors); ++i) {
        OT_RETURN_VAL r = call(fnMod, zero_divisors[i]);
        EXPECT_EQ(take_errors(), std::vector<long>{kDivideByZero}) << i;
        EXPECT_TRUE(is_null(r)) << i;
        // The null keeps the type double even when both arguments are integers or decimals.
        EXPECT_EQ(r.node.type, OT_TYPE_DOUBLE) << i;
    }
    // The call answers what raising answered: a halted session fails it.
    long answer = 1;
    // The variable starts at 1, so reading 0 afterwards proves that the call reported its failure.
    s()->halt = 1;
    EXPECT_TRUE(is_null(call(fnMod, {int_(7), int_(0)}, &answer)));
    EXPECT_EQ(answer, 0);
    // The flag lives in the session and outlasts the call, so it is cleared once the check is
    // done.
    s()->halt = 0;
}

TEST_F(Math, NullArguments)
{
    for (Builtin fn : {fnAbs, fnCeiling, fnSqrt, fnLog, fnLogTen, fnCos, fnExp, fnPi, fnFact}) {
        OT_RETURN_VAL r = call(fn, {null_of(OT_TYPE_DOUBLE)});
        EXPECT_TRUE(is_null(r));
        EXPECT_EQ(r.node.type, OT_TYPE_DOUBLE);
    }
    for (Builtin fn : {fnMax, fnMin, fnMod}) {
        // The null stands first in this call and second in the next, with a different type each
        // time.
        EXPECT_TRUE(is_null(call(fn, {null_of(OT_TYPE_INT), int_(1)})));
        EXPECT_TRUE(is_null(call(fn, {int_(1), null_of(OT_TYPE_DOUBLE)})));
    }
    for (Builtin fn : {fnInt, fnSign}) {
        OT_RETURN_VAL r = call(fn, {null_of(OT_TYPE_DOUBLE)});
        EXPECT_TRUE(is_null(r));
        EXPECT_EQ(r.node.type, OT_TYPE_INT);
    }
    for (Builtin fn : {fnIntHigh, fnIntLow}) {
        OT_RETURN_VAL r = call(fn, {null_of(OT_TYPE_LONG)});
        EXPECT_TRUE(is_null(r));
        // A valid IntLow of 1234FFFF is -1 too, so the null flag alone tells the two apart.
        EXPECT_EQ(as_int(r), -1);
    }
    // 171! is about 1.24e309, beyond the largest double of about 1.8e308.
    EXPECT_TRUE(is_null(call(fnFact, {int_(171)}))) << "above 170 the product overflows";
    // Neither the null arguments nor the overflowing factorial may raise an error.
    EXPECT_TRUE(take_errors().empty());
}

TEST_F(Math, RoundAndTruncateDecimals)
{
    // Halves round away from zero, so -2.5 becomes -3, while Truncate just drops digits and gives
    // -2. Negative places count to the left of the point: 1234 at -2 becomes 1200. Values are kept
    // as text because 2.345 has no exact binary form.
    struct Case {
        Builtin fn;
        const char* value;
        short places;
        const char* expected;
    } cases[] = {
        {fnRound, "2.345", 2, "2.35"}, {fnTruncate, "2.345", 2, "2.34"}, {fnRound, "-2.5", 0, "-3"},
        {fnTruncate, "-2.5", 0, "-2"}, {fnRound, "1234", -2, "1200"},
    };
    for (const Case& c : cases) {
        OT_RETURN_VAL r = call(c.fn, {dec_(c.value), int_(c.places)});
        EXPECT_FALSE(is_null(r)) << c.value;
        EXPECT_EQ(dec_text(r), c.expected) << c.value;
    }
    for (Builtin fn : {fnRound, fnTruncate}) {
        OT_RETURN_VAL r = call(fn, {null_of(OT_TYPE_DEC), int_(2)});
        EXPECT_TRUE(is_null(r));
        EXPECT_EQ(r.node.type, OT_TYPE_DEC);
        // A null number of places also makes the result null, and its decimal still reads as 0.
        r = call(fn, {dec_("1.5"), null_of(OT_TYPE_INT)});
        EXPECT_TRUE(is_null(r));
        EXPECT_EQ(dec_text(r), "0");
    }
}

TEST_F(Math, RandomNumbers)
{
    // Checks the result type on each draw, so the loops below need only look at the number.
    auto rand_of = [this](OT_DATA_NODE n) {
        OT_RETURN_VAL r = call(fnRand, {n});
        EXPECT_EQ(r.node.type, OT_TYPE_LONG);
        return as_long(r);
    };
    OT_RETURN_VAL seeded = call(fnRandomize, {uint_(17)});
    EXPECT_EQ(seeded.node.type, OT_TYPE_INT);
    EXPECT_EQ(as_int(seeded), 1);
    std::vector<long> first;
    for (int i = 0; i < 10; ++i)
        first.push_back(rand_of(long_(1000)));
    // The same seed must restart the sequence, whatever was drawn since the first seeding.
    call(fnRandomize, {uint_(17)});
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rand_of(long_(1000)), first[i]) << "the same seed, the same sequence";

    // The checks are gathered in one flag so that a faulty range gives one failure instead of
    // hundreds.
    bool in_range = true;
    for (int i = 0; i < 200; ++i) {
        in_range = in_range && rand_of(int_(1)) == 1;
        // A bound of 100000 still yields no more than 32768.
        const long big = rand_of(long_(100000));
        in_range = in_range && big >= 1 && big <= 32768;
        const long six = rand_of(uint_(6));
        in_range = in_range && six >= 1 && six <= 6;
        // The bound loses its fraction, so 2.9 acts as 2 and a 3 must not appear.
        const long two = rand_of(double_(2.9));
        in_range = in_range && two >= 1 && two <= 2;
    }
    EXPECT_TRUE(in_range);
    // Bounds below 1 leave nothing to draw and answer 0, not null; 0.5 falls here because it
    // truncates to 0.
    EXPECT_EQ(rand_of(int_(0)), 0);
    EXPECT_EQ(rand_of(long_(-5)), 0);
    EXPECT_EQ(rand_of(ulong_(0)), 0);
    EXPECT_EQ(rand_of(double_(0.5)), 0);
    EXPECT_EQ(rand_of(string_("9")), 0);
    EXPECT_TRUE(is_null(call(fnRand, {null_of(OT_TYPE_LONG)})));

    OT_RETURN_VAL null_seed = call(fnRandomize, {null_of(OT_TYPE_UINT)});
    EXPECT_TRUE(is_null(null_seed));
    EXPECT_EQ(as_int(null_seed), 1);
    // Only the answer is compared here, as the sequence that follows depends on the moment of the
    // run.
    EXPECT_EQ(as_int(call(fnRandomize, {uint_(0)})), 1) << "seeded from the tick count";
}

}  // namespace
}  // namespace qwt
