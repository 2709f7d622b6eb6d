// Operators on the any type through the _ANY instructions: the common type of two numbers (never
// int), division into doubles, powers, Mod, Min and Max, concatenation, comparisons across types,
// logical operators, the unary operators, and the errors of wrong types and arrays.
#include <gtest/gtest.h>

#include "tests/interpreter/instruction_cases.h"

using namespace qwt;

namespace {

// Runs short instruction sequences through run_cases and compares what is left on top of the
// stack. A row holds the instructions, the expected value as text and the expected error number, 0
// for none. The prefix of the text names the result type (l long, ul unsigned long, m decimal, d
// double), so a right number in the wrong type fails. Rows with an error still state a value,
// since the instruction leaves one behind.
TEST(AnyOperators, ArithmeticInTheCommonType)
{
    // Int and uint meet in unsigned long: -1 becomes 4294967295, and adding 1 wraps to ul0.
    // Overflow is reported for doubles, but the sum of two reals turns into infinity without an
    // error. A zero divisor leaves the left operand for division (i7) but a null for Mod. Mod
    // takes the sign of the dividend, so -7 by 3 is -1. The smallest long by -1 must give 0, a
    // case where the plain C++ remainder overflows. The character array row pops its leftover and
    // pushes 0, so just the error is checked.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_INT 32767; SM_PUSH_CONST_INT 1; SM_ADD_ANY", "l32768", 0},
        {"SM_PUSH_CONST_LONG 2147483647L; SM_PUSH_CONST_LONG 1L; SM_ADD_ANY", "l-2147483648", 0},
        {"SM_PUSH_CONST_INT -1; SM_PUSH_CONST_UINT 1; SM_ADD_ANY", "ul0", 0},
        {"SM_PUSH_CONST_DEC dec(1.5); SM_PUSH_CONST_INT 2; SM_ADD_ANY", "m3.5", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(5); SM_PUSH_CONST_LONG -7L; SM_MULT_ANY", "ll-35", 0},
        {"SM_PUSH_CONST_DOUBLE double(1e308); SM_PUSH_CONST_DOUBLE double(10); SM_MULT_ANY", "dinf", 20525},
        {"SM_PUSH_CONST_FLOAT 0x7F61B1E6L; SM_PUSH_CONST_FLOAT 0x7F61B1E6L; SM_ADD_ANY", "rinf", 0},
        {"SM_PUSH_CONST_INT 7; SM_PUSH_CONST_INT 2; SM_DIV_ANY", "d3.5", 0},
        {"SM_PUSH_CONST_INT 7; SM_PUSH_CONST_INT 0; SM_DIV_ANY", "i7", 20501},
        {"SM_PUSH_CONST_INT 7; SM_PUSH_NULL 1; SM_DIV_ANY", "null d", 0},
        {"SM_PUSH_CONST_DOUBLE double(-8); SM_PUSH_CONST_DOUBLE double(0.5); SM_POWER_ANY", "d-8", 20527},
        {"SM_PUSH_CONST_DOUBLE double(-2); SM_PUSH_CONST_DOUBLE double(2); SM_POWER_ANY", "d4", 0},
        {"SM_PUSH_CONST_LONG 2L; SM_PUSH_CONST_LONG -1L; SM_POWER_ANY", "l0", 0},  // truncated, not rounded
        {"SM_PUSH_CONST_LONG 7L; SM_PUSH_CONST_LONG 0L; SM_MOD_ANY", "null l", 20501},
        {"SM_PUSH_CONST_INT -7; SM_PUSH_CONST_INT 3; SM_MOD_ANY", "l-1", 0},
        {"SM_PUSH_CONST_LONG -2147483648L; SM_PUSH_CONST_LONG -1L; SM_MOD_ANY", "l0", 0},
        {"SM_PUSH_CONST_LONG 1L; SM_PUSH_CONST_DOUBLE double(1); SM_MIN_ANY", "d1", 0},
        {"SM_PUSH_CONST_LONG 3L; SM_PUSH_CONST_INT 9; SM_MAX_ANY", "l9", 0},
        {"SM_PUSH_CONST_STRING string(abc); SM_PUSH_CONST_STRING string(def); SM_ADD_ANY", "s'abcdef'", 0},
        {"SM_PUSH_CONST_STRING string(abc); SM_PUSH_NULL 6; SM_ADD_ANY", "null s", 0},
        // Wrong types leave the left operand as the result.
        {"SM_PUSH_CONST_STRING string(abc); SM_PUSH_CONST_INT 1; SM_ADD_ANY", "s'abc'", 20540},
        {"SM_PUSH_CONST_BOOL 1; SM_PUSH_CONST_INT 1; SM_MOD_ANY", "b1", 20540},
        {"SM_PUSH_CONST_STRING string(ab); SM_CNV_STRING_TO_CHARARRAY 1 0; SM_PUSH_CONST_LONG 1L; SM_ADD_ANY; SM_POP;"
         " SM_PUSH_CONST_INT 0", "i0", 20529},
    };
    run_cases(cases);
}

TEST(AnyOperators, ComparisonsAcrossTypes)
{
    const char* char_a = "SM_PUSH_CONST_STRING string(a); SM_CNV_STRING_TO_CHAR 1 0;";
    // The rows below keep c_str() pointers into these two strings, so both must be named variables
    // that live until run_cases returns.
    const std::string eq_char = std::string("SM_PUSH_CONST_STRING string(abc); ") + char_a + " SM_EQ_ANY";
    const std::string gt_char = std::string("SM_PUSH_CONST_STRING string(abc); ") + char_a + " SM_GT_ANY";
    // In the rows with error 20540, b1 is the untouched left operand and not a verdict; the error
    // number is what tells them from a true comparison. A null operand gives a null boolean even
    // for "not equal". Times one microsecond apart compare as equal, and a character array equals
    // the string with the same text.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_INT 2; SM_PUSH_CONST_DOUBLE double(2); SM_EQ_ANY", "b1", 0},
        {"SM_PUSH_CONST_LONG -1L; SM_PUSH_CONST_ULONG 1L; SM_LT_ANY", "b0", 0},  // as ulong: 4294967295
        {"SM_PUSH_CONST_DEC dec(1.10); SM_PUSH_CONST_DEC dec(1.1); SM_GE_ANY", "b1", 0},
        {"SM_PUSH_NULL 2; SM_PUSH_CONST_LONG 1L; SM_NE_ANY", "null b", 0},
        {eq_char.c_str(), "b1", 0},  // only the first byte of the string counts
        {gt_char.c_str(), "b0", 0},
        {"SM_PUSH_CONST_STRING string(abc); SM_PUSH_CONST_STRING string(abd); SM_LT_ANY", "b1", 0},
        {"SM_PUSH_CONST_DATE time(2024-01-02); SM_PUSH_CONST_DATE time(2024-01-01); SM_GT_ANY", "b1", 0},
        {"SM_PUSH_CONST_TIME time(10:00:00.000001); SM_PUSH_CONST_TIME time(10:00:00.000002); SM_EQ_ANY", "b1", 0},
        {"SM_PUSH_CONST_BOOL 1; SM_PUSH_CONST_BOOL 1; SM_EQ_ANY", "b1", 0},
        {"SM_PUSH_CONST_BOOL 1; SM_PUSH_CONST_INT 1; SM_EQ_ANY", "b1", 20540},
        {"SM_PUSH_CONST_BOOL 1; SM_PUSH_CONST_BOOL 0; SM_GT_ANY", "b1", 20540},  // booleans do not order
        {"SM_PUSH_CONST_STRING string(ab); SM_CNV_STRING_TO_CHARARRAY 1 0; SM_PUSH_CONST_STRING string(ab); SM_EQ_ANY",
         "b1", 0},
    };
    run_cases(cases);
}

TEST(AnyOperators, LogicalAndUnaryOperators)
{
    // Wrong types raise 20541 here, where the arithmetic and comparison operators raise 20540, and
    // again the left or single operand stays. Unary operators keep the operand's type and do not
    // widen it: negating the uint 1 wraps in 16 bits to 65535. Ceiling goes towards positive
    // infinity, so -2.5 becomes -2 and 2.1 becomes 3.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_BOOL 1; SM_PUSH_NULL 7; SM_AND_ANY", "null b", 0},
        {"SM_PUSH_CONST_BOOL 0; SM_PUSH_CONST_BOOL 1; SM_OR_ANY", "b1", 0},
        {"SM_PUSH_CONST_BOOL 0; SM_NOT_ANY", "b1", 0},
        {"SM_PUSH_CONST_BOOL 1; SM_PUSH_CONST_INT 1; SM_OR_ANY", "b1", 20541},
        {"SM_PUSH_CONST_INT 1; SM_NOT_ANY", "i1", 20541},
        {"SM_PUSH_CONST_UINT 1; SM_NEGATE_ANY", "u65535", 0},
        {"SM_PUSH_CONST_DOUBLE double(2.5); SM_NEGATE_ANY", "d-2.5", 0},
        {"SM_PUSH_CONST_LONG -5L; SM_ABS_ANY", "l5", 0},
        {"SM_PUSH_CONST_ULONG 4294967295L; SM_ABS_ANY", "ul4294967295", 0},
        {"SM_PUSH_CONST_DEC dec(-1.25); SM_ABS_ANY", "m1.25", 0},
        {"SM_PUSH_CONST_DOUBLE double(-2.5); SM_CEILING_ANY", "d-2", 0},
        {"SM_PUSH_CONST_DEC dec(2.1); SM_CEILING_ANY", "m3", 0},
        {"SM_PUSH_CONST_STRING string(x); SM_ABS_ANY", "s'x'", 20541},
    };
    run_cases(cases);
}

// The typed instructions read a double result of an any operation from the entry's inline area.
TEST(AnyOperators, ResultsFeedTypedInstructions)
{
    // The first row divides 7 by 2 into the double 3.5 and adds 0.5 to get 4. The second adds a
    // decimal and an int to the decimal 2, which the typed multiplication then doubles to 4.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_INT 7; SM_PUSH_CONST_INT 2; SM_DIV_ANY; SM_PUSH_CONST_DOUBLE double(0.5); SM_ADD_DOUBLE", "d4", 0},
        {"SM_PUSH_CONST_DEC dec(1); SM_PUSH_CONST_INT 1; SM_ADD_ANY; SM_PUSH_CONST_DEC dec(2); SM_MULT_DEC", "m4", 0},
    };
    run_cases(cases);
}

}  // namespace
