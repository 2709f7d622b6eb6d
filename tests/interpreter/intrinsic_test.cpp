// Intrinsic function instructions: numeric functions with their domains, modulo, minimum and
// maximum with nulls and zero divisors, string functions, lengths and type tests.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/interpreter/instruction_cases.h"
#include "tests/interpreter/test_hooks.h"

using namespace qwt;

namespace {

// Tables of one-instruction checks for the intrinsic functions, each row pushing its operands and
// naming the value and error left behind. The rows go through run_cases, so both ways of executing
// a listing are covered. What a table cannot express, such as a tolerance, a value that is not a
// number or a message box, is tested with run directly.
TEST(Intrinsic, NumericFunctions)
{
    // SM_INT rounds down before the 16-bit range counts: 32767.9 gives 32767, while -32768.5
    // becomes -32769 and so gives 0. The absolute value of the smallest long stays as it is, since
    // its positive has no 32-bit form. SM_PI multiplies its operand by pi. The factorial of 171 is
    // null because it exceeds the largest double. A domain error leaves the operand as the result,
    // yet SM_LOGTEN answers 0 for 0 without one. 65538 is 0x10002, hence high word 1 and low word
    // 2. A null operand gives a null of the result's type, not the operand's.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_DOUBLE double(-2.5); SM_INT", "i-3", 0},
        {"SM_PUSH_CONST_DOUBLE double(32767.9); SM_INT", "i32767", 0},
        {"SM_PUSH_CONST_DOUBLE double(32768.0); SM_INT", "i0", 0},
        {"SM_PUSH_CONST_DOUBLE double(-32768.5); SM_INT", "i0", 0},
        {"SM_PUSH_CONST_LONG -2147483648L; SM_ABS_LONG", "l-2147483648", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(-9); SM_ABS_LONGLONG", "ll9", 0},
        {"SM_PUSH_CONST_DOUBLE double(-3); SM_ABS_DOUBLE", "d3", 0},
        {"SM_PUSH_CONST_DEC dec(-1.25); SM_ABS_DEC", "m1.25", 0},
        {"SM_PUSH_CONST_DOUBLE double(-2.5); SM_CEILING", "d-2", 0},
        {"SM_PUSH_CONST_DOUBLE double(2); SM_PI", "d6.2831853071795862", 0},
        {"SM_PUSH_CONST_DOUBLE double(0); SM_EXP", "d1", 0},
        {"SM_PUSH_NULL 4; SM_TAN", "null d", 0},
        {"SM_PUSH_CONST_INT 5; SM_FACT", "d120", 0},
        {"SM_PUSH_CONST_INT -5; SM_FACT", "d1", 0},
        {"SM_PUSH_CONST_INT 171; SM_FACT", "null d", 0},
        {"SM_PUSH_CONST_DOUBLE double(1); SM_LOG", "d0", 0},
        {"SM_PUSH_CONST_DOUBLE double(0); SM_LOG", "d0", 20505},
        {"SM_PUSH_CONST_DOUBLE double(0); SM_LOGTEN", "d0", 0},
        {"SM_PUSH_CONST_DOUBLE double(-10); SM_LOGTEN", "d-10", 20505},
        {"SM_PUSH_CONST_DOUBLE double(1000); SM_LOGTEN", "d3", 0},
        {"SM_PUSH_CONST_DOUBLE double(-1); SM_SQRT", "d-1", 20505},
        {"SM_PUSH_CONST_DOUBLE double(2.25); SM_SQRT", "d1.5", 0},
        {"SM_PUSH_CONST_LONG 65538L; SM_INTHIGH", "i1", 0},
        {"SM_PUSH_CONST_LONG 65538L; SM_INTLOW", "i2", 0},
        {"SM_PUSH_NULL 2; SM_INTLOW", "null i", 0},
        {"SM_PUSH_CONST_LONG 1L; SM_RAND_LONG", "l1", 0},
        {"SM_PUSH_CONST_LONG 0L; SM_RAND_LONG", "l0", 0},
    };
    run_cases(cases);
}

TEST(Intrinsic, ModuloMinimumMaximum)
{
    // The remainder takes the sign of the dividend, so -7 modulo 3 is -1. The smallest long modulo
    // -1 must be 0 although the quotient, 2147483648, does not fit a long; a plain division
    // instruction faults on it on x86. A zero divisor raises 20501 and leaves the dividend, except
    // for decimals, which leave 0.00. A null dividend is answered before the divisor is looked at,
    // so null modulo 0 raises nothing. The unsigned rows use 4294967295, which a signed comparison
    // would take for -1 and order the other way.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_LONG -7L; SM_PUSH_CONST_LONG 3L; SM_MOD_LONG", "l-1", 0},
        {"SM_PUSH_CONST_ULONG 4294967289L; SM_PUSH_CONST_ULONG 5L; SM_MOD_ULONG", "ul4", 0},
        {"SM_PUSH_CONST_LONG -2147483648L; SM_PUSH_CONST_LONG -1L; SM_MOD_LONG", "l0", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(-9223372036854775808); SM_PUSH_CONST_LONGLONG longlong(-1); SM_MOD_LONGLONG",
         "ll0", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(-7); SM_PUSH_CONST_LONGLONG longlong(3); SM_MOD_LONGLONG", "ll-1", 0},
        {"SM_PUSH_CONST_LONG 7L; SM_PUSH_CONST_LONG 0L; SM_MOD_LONG", "l7", 20501},
        {"SM_PUSH_CONST_DOUBLE double(-7.5); SM_PUSH_CONST_DOUBLE double(2); SM_MOD_DOUBLE", "d-1.5", 0},
        {"SM_PUSH_CONST_DOUBLE double(7.5); SM_PUSH_CONST_DOUBLE double(0); SM_MOD_DOUBLE", "d7.5", 20501},
        {"SM_PUSH_CONST_DEC dec(7.5); SM_PUSH_CONST_DEC dec(2); SM_MOD_DEC", "m1.5", 0},
        {"SM_PUSH_CONST_DEC dec(7.5); SM_PUSH_CONST_DEC dec(0); SM_MOD_DEC", "m0.00", 20501},
        {"SM_PUSH_NULL 2; SM_PUSH_CONST_LONG 0L; SM_MOD_LONG", "null l", 0},
        {"SM_PUSH_CONST_LONG 3L; SM_PUSH_CONST_LONG -2L; SM_MIN_LONG", "l-2", 0},
        {"SM_PUSH_CONST_ULONG 1L; SM_PUSH_CONST_ULONG 4294967295L; SM_MAX_ULONG", "ul4294967295", 0},
        {"SM_PUSH_CONST_ULONG 1L; SM_PUSH_CONST_ULONG 4294967295L; SM_MIN_ULONG", "ul1", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(5); SM_PUSH_CONST_LONGLONG longlong(-5); SM_MAX_LONGLONG", "ll5", 0},
        {"SM_PUSH_CONST_DOUBLE double(2); SM_PUSH_CONST_DOUBLE double(-1); SM_MIN_DOUBLE", "d-1", 0},
        {"SM_PUSH_CONST_DEC dec(1.5); SM_PUSH_CONST_DEC dec(2); SM_MAX_DEC", "m2", 0},
        {"SM_PUSH_CONST_LONG 3L; SM_PUSH_NULL 2; SM_MAX_LONG", "null l", 0},
    };
    run_cases(cases);
}

TEST(Intrinsic, StringsLengthsAndTests)
{
    // SM_ISNULL answers a null with true, whereas the other tests and the conversions here pass
    // the null on in their result type. Dates are checked against the calendar: 29 February is
    // valid in 2024, a leap year, and not in 2023. The time 10:61 fails on its minutes.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_STRING string(  a b  ); SM_TRIM 0", "s'a b'", 0},
        {"SM_PUSH_CONST_STRING string(\ta \t); SM_TRIM 0", "s'\ta \t'", 0},  // spaces only
        {"SM_PUSH_CONST_STRING string(  a ); SM_LEFTTRIM 0", "s'a '", 0},
        {"SM_PUSH_CONST_STRING string(  a ); SM_RIGHTTRIM 0", "s'  a'", 0},
        {"SM_PUSH_CONST_STRING string(AbC); SM_LOWER 0", "s'abc'", 0},
        {"SM_PUSH_CONST_STRING string(AbC); SM_UPPER 0", "s'ABC'", 0},
        {"SM_PUSH_NULL 6; SM_UPPER 1", "null s", 0},
        {"SM_PUSH_CONST_STRING string(abc); SM_LEN_STRING 0", "l3", 0},
        {"SM_PUSH_NULL 6; SM_LEN_STRING 0", "null l", 0},
        {"SM_PUSH_CONST_STRING string(abc); SM_BLOB 0; SM_LEN_BINARY 1", "l3", 0},
        {"SM_PUSH_CONST_STRING string(A); SM_ASC 0", "i65", 0},
        {"SM_PUSH_CONST_STRING string(); SM_ASC 0", "i0", 0},
        {"SM_PUSH_NULL 6; SM_ASC 0", "null i", 0},
        {"SM_PUSH_NULL 2; SM_ISNULL", "b1", 0},
        {"SM_PUSH_CONST_LONG 1L; SM_ISNULL", "b0", 0},
        {"SM_PUSH_CONST_STRING string(12.5); SM_ISNUMBER 0", "b1", 0},
        {"SM_PUSH_CONST_STRING string(); SM_ISNUMBER 0", "b0", 0},
        {"SM_PUSH_CONST_STRING string(x1); SM_ISNUMBER 0", "b0", 0},
        {"SM_PUSH_CONST_STRING string(2024-02-29); SM_ISDATE 0", "b1", 0},
        {"SM_PUSH_CONST_STRING string(2023-02-29); SM_ISDATE 0", "b0", 0},
        {"SM_PUSH_CONST_STRING string(10:30:00); SM_ISTIME 0", "b1", 0},
        {"SM_PUSH_CONST_STRING string(10:61); SM_ISTIME 0", "b0", 0},
        {"SM_PUSH_NULL 6; SM_ISDATE 0", "null b", 0},
        {"SM_PUSH_NULL 16384; SM_ISVALID", "null b", 0},
    };
    run_cases(cases);
}

TEST(Intrinsic, ExtremesOfDoubles)
{
    TestSession s;
    RunResult fact = run(s, "SM_PUSH_CONST_INT 170\n SM_FACT\n SM_RETURN 1 0");
    // 170 is the last factorial a double can hold. The ratio is compared with 1, because at about
    // 7e306 an absolute tolerance would mean nothing.
    EXPECT_NEAR(fact.as_double() / 7.257415615307999e306, 1.0, 1e-12);
    // A value that is not a number: the minimum takes the second, the maximum the first.
    RunResult min = run(s, "SM_PUSH_CONST_DOUBLE double(2)\n SM_PUSH_CONST_DOUBLE double(nan)\n SM_MIN_DOUBLE\n SM_RETURN 1 0");
    // A value that is not a number is unequal even to itself, so an equality check could not pass
    // here.
    EXPECT_TRUE(std::isnan(min.as_double()));
    RunResult max = run(s, "SM_PUSH_CONST_DOUBLE double(2)\n SM_PUSH_CONST_DOUBLE double(nan)\n SM_MAX_DOUBLE\n SM_RETURN 1 0");
    EXPECT_EQ(max.as_double(), 2.0);
}

TEST(Intrinsic, RandomDoublesAreNeverGenerated)
{
    TestSession s;
    // Has to exist before the run, so that the box the instruction shows is recorded.
    Recorder recorder;
    RunResult r = run(s, "SM_PUSH_CONST_LONG 9L\n SM_RAND_DOUBLE\n SM_RETURN 1 0");
    EXPECT_EQ(r.as_long(), 9);  // the stack is unchanged
    // Stops the test when no box was shown, as the next line reads the first one.
    ASSERT_EQ(g_recorded.boxes.size(), 1u);
    EXPECT_NE(g_recorded.boxes[0].find("RAND_DOUBLE should not be generated"), std::string::npos);
}

}  // namespace
