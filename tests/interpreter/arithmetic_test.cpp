// Typed arithmetic instructions: wrap-around in the integer widths, null propagation, the zero
// divisor, overflow of reals and doubles, powers and negation.
#include <gtest/gtest.h>

#include "tests/interpreter/instruction_cases.h"

using namespace qwt;

namespace {

// Runs the typed arithmetic instructions, where both operands already have the instruction's type
// and the result keeps it, so nothing is widened. Each row gives the instructions, the expected
// top of the stack with a type prefix, and the expected error number or 0. The number after
// SM_PUSH_NULL selects the type of the null, which has to match the instruction that follows. Rows
// that raise an error also pin down the value left on the stack.
TEST(Arithmetic, IntegerWidthsWrap)
{
    // Results keep the low bits of their width: 300 * 300 is 90000, less 65536 leaves 24464, and
    // 65536 * 65536 is 2 to the power 32, whose low 32 bits are 0. Crossing the top of a signed
    // type lands at its bottom, so 32767 + 1 is -32768. None of this raises an error.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_INT 32767; SM_PUSH_CONST_INT 1; SM_ADD_INT", "i-32768", 0},
        {"SM_PUSH_CONST_UINT 65535; SM_PUSH_CONST_UINT 1; SM_ADD_UINT", "u0", 0},
        {"SM_PUSH_CONST_UINT 0; SM_PUSH_CONST_UINT 1; SM_SUB_UINT", "u65535", 0},
        {"SM_PUSH_CONST_INT 300; SM_PUSH_CONST_INT 300; SM_MULT_INT", "i24464", 0},
        {"SM_PUSH_CONST_LONG 65536L; SM_PUSH_CONST_LONG 65536L; SM_MULT_LONG", "l0", 0},
        {"SM_PUSH_CONST_LONG 2147483647L; SM_PUSH_CONST_LONG 1L; SM_ADD_LONG", "l-2147483648", 0},
        {"SM_PUSH_CONST_ULONG 0L; SM_PUSH_CONST_ULONG 1L; SM_SUB_ULONG", "ul4294967295", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(9223372036854775807); SM_PUSH_CONST_LONGLONG longlong(1); SM_ADD_LONGLONG",
         "ll-9223372036854775808", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(-5); SM_PUSH_CONST_LONGLONG longlong(3); SM_MULT_LONGLONG", "ll-15", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(-5); SM_PUSH_CONST_LONGLONG longlong(3); SM_SUB_LONGLONG", "ll-8", 0},
        // A null operand makes the result null, whichever side it is on.
        {"SM_PUSH_NULL 2; SM_PUSH_CONST_LONG 1L; SM_ADD_LONG", "null l", 0},
        {"SM_PUSH_CONST_INT 1; SM_PUSH_NULL 1; SM_SUB_INT", "null i", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(2); SM_PUSH_NULL 20; SM_MULT_LONGLONG", "null ll", 0},
    };
    run_cases(cases);
}

TEST(Arithmetic, RealsDoublesAndDecimals)
{
    // Null wins over the zero divisor: null / 0 is null without an error, while 1 / 0 raises
    // 20501. The overflow test for doubles also catches the largest finite double, so adding 0 to
    // it keeps the value but raises 20525. Reals differ by operation: doubling 3e38 by addition
    // passes silently as infinity, but a multiplication that overflows raises 20525.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_DOUBLE double(7); SM_PUSH_CONST_DOUBLE double(2); SM_DIV_DOUBLE", "d3.5", 0},
        {"SM_PUSH_CONST_DOUBLE double(1.5); SM_PUSH_CONST_DOUBLE double(2.25); SM_ADD_DOUBLE", "d3.75", 0},
        {"SM_PUSH_CONST_DOUBLE double(1); SM_PUSH_CONST_DOUBLE double(0); SM_DIV_DOUBLE", "d0", 20501},
        {"SM_PUSH_CONST_DOUBLE double(1); SM_PUSH_NULL 4; SM_DIV_DOUBLE", "null d", 0},
        {"SM_PUSH_NULL 4; SM_PUSH_CONST_DOUBLE double(0); SM_DIV_DOUBLE", "null d", 0},
        {"SM_PUSH_CONST_DOUBLE double(1e308); SM_PUSH_CONST_DOUBLE double(10); SM_MULT_DOUBLE", "dinf", 20525},
        {"SM_PUSH_CONST_DOUBLE double(1.7976931348623157e308); SM_PUSH_CONST_DOUBLE double(0); SM_ADD_DOUBLE",
         "d1.7976931348623157e+308", 20525},
        // Reals: 3e38 (0x7F61B1E6) added to itself makes no test and gives infinity; 1.5 * 2.
        {"SM_PUSH_CONST_FLOAT 0x7F61B1E6L; SM_PUSH_CONST_FLOAT 0x7F61B1E6L; SM_ADD_FLOAT", "rinf", 0},
        {"SM_PUSH_CONST_FLOAT 0x7F61B1E6L; SM_PUSH_CONST_FLOAT 0x7F61B1E6L; SM_MULT_FLOAT", "rinf", 20525},
        {"SM_PUSH_CONST_FLOAT 0x3FC00000L; SM_PUSH_CONST_FLOAT 0x40000000L; SM_MULT_FLOAT", "r3", 0},
        {"SM_PUSH_CONST_FLOAT 0x3FC00000L; SM_PUSH_CONST_FLOAT 0L; SM_DIV_FLOAT", "r0", 20501},
        {"SM_PUSH_CONST_DEC dec(1.25); SM_PUSH_CONST_DEC dec(2.5); SM_ADD_DEC", "m3.75", 0},
        {"SM_PUSH_CONST_DEC dec(1.25); SM_PUSH_CONST_DEC dec(2.5); SM_SUB_DEC", "m-1.25", 0},
        {"SM_PUSH_CONST_DEC dec(1.5); SM_PUSH_CONST_DEC dec(3); SM_MULT_DEC", "m4.5", 0},
        {"SM_PUSH_CONST_DEC dec(1); SM_PUSH_CONST_DEC dec(4); SM_DIV_DEC", "m0.25", 0},
        {"SM_PUSH_CONST_DEC dec(1); SM_PUSH_CONST_DEC dec(0.00); SM_DIV_DEC", "m0.00", 20501},
        {"SM_PUSH_CONST_DEC dec(1); SM_PUSH_NULL 5; SM_DIV_DEC", "null m", 0},
    };
    run_cases(cases);
}

TEST(Arithmetic, PowersAndNegation)
{
    // Integer powers are rounded and then cut to the width: 2 to the power -1 is 0.5 and becomes
    // 1, 3 to the power -1 is about 0.33 and becomes 0, and 2 to the power 15 is 32768, which
    // wraps to -32768. The any version of the operator truncates instead. A negative base is
    // accepted with a whole exponent, so -2 cubed is -8, but -8 to the power 0.5 raises 20527.
    // Negating -32768 returns it unchanged, since 32768 does not fit in an int.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_INT 2; SM_PUSH_CONST_INT 15; SM_POWER_INT", "i-32768", 0},
        {"SM_PUSH_CONST_INT 2; SM_PUSH_CONST_INT -1; SM_POWER_INT", "i1", 0},  // 0.5 rounds away from zero
        {"SM_PUSH_CONST_INT 3; SM_PUSH_CONST_INT -1; SM_POWER_INT", "i0", 0},
        {"SM_PUSH_CONST_LONG -3L; SM_PUSH_CONST_LONG 3L; SM_POWER_LONG", "l-27", 0},
        {"SM_PUSH_CONST_ULONG 2L; SM_PUSH_CONST_ULONG 32L; SM_POWER_ULONG", "ul0", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(10); SM_PUSH_CONST_LONGLONG longlong(18); SM_POWER_LONGLONG",
         "ll1000000000000000000", 0},
        {"SM_PUSH_NULL 1; SM_PUSH_CONST_INT 2; SM_POWER_INT", "null i", 0},
        {"SM_PUSH_CONST_DOUBLE double(2); SM_PUSH_CONST_DOUBLE double(0.5); SM_POWER_DOUBLE", "d1.4142135623730951", 0},
        {"SM_PUSH_CONST_DOUBLE double(-8); SM_PUSH_CONST_DOUBLE double(0.5); SM_POWER_DOUBLE", "d0", 20527},
        {"SM_PUSH_CONST_DOUBLE double(-2); SM_PUSH_CONST_DOUBLE double(3); SM_POWER_DOUBLE", "d-8", 0},
        {"SM_PUSH_CONST_DOUBLE double(10); SM_PUSH_CONST_DOUBLE double(400); SM_POWER_DOUBLE", "dinf", 20525},
        {"SM_PUSH_CONST_DEC dec(-2); SM_PUSH_CONST_DEC dec(3); SM_POWER_DEC", "m-8", 0},
        {"SM_PUSH_CONST_DEC dec(-8); SM_PUSH_CONST_DEC dec(0.5); SM_POWER_DEC", "m0.00", 20527},
        {"SM_PUSH_CONST_INT -32768; SM_NEGATE_INT", "i-32768", 0},
        {"SM_PUSH_CONST_LONG 5L; SM_NEGATE_LONG", "l-5", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(7); SM_NEGATE_LONGLONG", "ll-7", 0},
        {"SM_PUSH_CONST_DOUBLE double(2.5); SM_NEGATE_DOUBLE", "d-2.5", 0},
        {"SM_PUSH_CONST_FLOAT 0x3FC00000L; SM_NEGATE_FLOAT", "r-1.5", 0},
        {"SM_PUSH_CONST_DEC dec(1.25); SM_NEGATE_DEC", "m-1.25", 0},
        {"SM_PUSH_NULL 5; SM_NEGATE_DEC", "null m", 0},
        {"SM_PUSH_NULL 1; SM_NEGATE_INT", "null i", 0},
    };
    run_cases(cases);
}

// Neither row yields the quotient 3. In the first, SM_POP removes the divisor 2 and uncovers the
// 7; in the second, nothing is popped and the divisor 2 is what the top of the stack shows. Code
// that relies on these two instructions must count two entries after them, where the other binary
// operators leave one.
TEST(Arithmetic, IntegerDivisionLeavesTheStackAlone)
{
    // The operands stay: the entry below the divisor is still there to return.
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_INT 7; SM_PUSH_CONST_INT 2; SM_DIV_INT; SM_POP", "i7", 0},
        {"SM_PUSH_CONST_LONG 7L; SM_PUSH_CONST_LONG 2L; SM_DIV_LONG", "l2", 0},
    };
    run_cases(cases);
}

}  // namespace
