// Type conversion instructions: numeric conversions that never raise (low bits, truncation
// toward zero, the most negative 64-bit integer out of range, decimals with a null as zero),
// conversions at a depth below the top, characters and strings, and the any conversions with
// their errors.
#include <gtest/gtest.h>

#include "tests/interpreter/instruction_cases.h"

using namespace qwt;

namespace {

TEST(Conversion, NumbersNeverRaise)
{
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_INT -1; SM_CNV_INT_TO_ULONG 1", "ul4294967295", 0},
        {"SM_PUSH_CONST_INT -1; SM_CNV_INT_TO_LONGLONG 1", "ll-1", 0},
        {"SM_PUSH_CONST_UINT 65535; SM_CNV_UINT_TO_LONG 1", "l65535", 0},
        {"SM_PUSH_CONST_UINT 65535; SM_CNV_UINT_TO_INT 1", "i-1", 0},
        {"SM_PUSH_CONST_LONG 70000L; SM_CNV_LONG_TO_INT 1", "i4464", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(65537); SM_CNV_LONGLONG_TO_UINT 1", "u1", 0},
        {"SM_PUSH_CONST_LONGLONG longlong(-4294967297); SM_CNV_LONGLONG_TO_LONG 1", "l-1", 0},
        {"SM_PUSH_CONST_DOUBLE double(-2.7); SM_CNV_DOUBLE_TO_INT 1", "i-2", 0},
        {"SM_PUSH_CONST_DOUBLE double(40000.5); SM_CNV_DOUBLE_TO_INT 1", "i-25536", 0},
        {"SM_PUSH_CONST_DOUBLE double(1e20); SM_CNV_DOUBLE_TO_LONG 1", "l0", 0},
        {"SM_PUSH_CONST_DOUBLE double(1e20); SM_CNV_DOUBLE_TO_LONGLONG 1", "ll-9223372036854775808", 0},
        {"SM_PUSH_CONST_DOUBLE double(-1); SM_CNV_DOUBLE_TO_ULONG 1", "ul4294967295", 0},
        {"SM_PUSH_CONST_FLOAT 0xC0300000L; SM_CNV_FLOAT_TO_LONG 1", "l-2", 0},  // -2.75
        {"SM_PUSH_CONST_FLOAT 0x3FC00000L; SM_CNV_FLOAT_TO_DOUBLE 1", "d1.5", 0},
        {"SM_PUSH_CONST_DOUBLE double(0.1); SM_CNV_DOUBLE_TO_FLOAT 1", "r0.100000001", 0},
        {"SM_PUSH_CONST_ULONG 4294967295L; SM_CNV_ULONG_TO_DOUBLE 1", "d4294967295", 0},
        {"SM_PUSH_CONST_LONG -5L; SM_CNV_LONG_TO_DEC 1", "m-5", 0},
        {"SM_PUSH_CONST_DOUBLE double(2.5); SM_CNV_DOUBLE_TO_DEC 1", "m2.5", 0},
        {"SM_PUSH_CONST_DEC dec(40000); SM_CNV_DEC_TO_INT 1", "i0", 0},
        {"SM_PUSH_CONST_DEC dec(-7.9); SM_CNV_DEC_TO_LONG 1", "l-7", 0},
        {"SM_PUSH_CONST_DEC dec(2.25); SM_CNV_DEC_TO_DOUBLE 1", "d2.25", 0},
        {"SM_PUSH_NULL 1; SM_CNV_INT_TO_DEC 1", "null m", 0},
        {"SM_PUSH_NULL 2; SM_CNV_LONG_TO_DOUBLE 1", "null d", 0},
        // The depth reaches below the top: the left operand of a binary operation.
        {"SM_PUSH_CONST_INT 5; SM_PUSH_CONST_LONG 1L; SM_CNV_INT_TO_LONG 2; SM_ADD_LONG", "l6", 0},
    };
    run_cases(cases);
}

TEST(Conversion, CharactersAndStrings)
{
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_STRING string(hello); SM_CNV_STRING_TO_CHAR 1 0", "c104", 0},
        {"SM_PUSH_NULL 6; SM_CNV_STRING_TO_CHAR 1 1", "null c", 0},
        {"SM_PUSH_CONST_INT 65; SM_CNV_CHAR_TO_STRING 1", "s'A'", 0},
        {"SM_PUSH_NULL 18; SM_CNV_CHAR_TO_STRING 1", "null s", 0},
        {"SM_PUSH_CONST_STRING string(abc); SM_CNV_STRING_TO_CHARARRAY 1 0; SM_CNV_CHARARRAY_TO_STRING 1", "s'abc'", 0},
        // A string without data gives an empty array, not a null one.
        {"SM_PUSH_NULL 6; SM_CNV_STRING_TO_CHARARRAY 1 0; SM_CNV_CHARARRAY_TO_STRING 1", "s''", 0},
        // Bounds 1 to 2 (upper below lower on the stack) keep two characters.
        {"SM_PUSH_CONST_STRING string(abc); SM_PUSH_CONST_LONG 2L; SM_PUSH_CONST_LONG 1L;"
         " SM_CNV_STRING_TO_BOUNDED_CHARARRAY 3 0; SM_CNV_CHARARRAY_TO_STRING 1", "s'ab'", 0},
    };
    run_cases(cases);
}

// The entry holds a value whose static type is any: its type word is the run-time type.
TEST(Conversion, AnyValuesByRuntimeType)
{
    const InstructionCase cases[] = {
        {"SM_PUSH_CONST_LONG 70000L; SM_CNV_ANY_TO_INT 1", "i4464", 0},
        {"SM_PUSH_CONST_DEC dec(12.9); SM_CNV_ANY_TO_LONG 1", "l12", 0},
        {"SM_PUSH_CONST_DOUBLE double(-2.5); SM_CNV_ANY_TO_LONGLONG 1", "ll-2", 0},
        {"SM_PUSH_CONST_INT -3; SM_CNV_ANY_TO_DEC 1", "m-3", 0},
        {"SM_PUSH_CONST_ULONG 4294967295L; SM_CNV_ANY_TO_DOUBLE 1", "d4294967295", 0},
        {"SM_PUSH_CONST_INT 7; SM_CNV_ANY_TO_INT 1", "i7", 0},
        {"SM_PUSH_CONST_STRING string(xyz); SM_CNV_ANY_TO_CHAR 1", "c120", 0},
        {"SM_PUSH_CONST_STRING string(xyz); SM_CNV_ANY_TO_STRING 1", "s'xyz'", 0},
        {"SM_PUSH_CONST_BOOL 1; SM_CNV_ANY_TO_BOOL 1", "b1", 0},
        // Errors leave the entry as it was.
        {"SM_PUSH_NULL 8; SM_CNV_ANY_TO_INT 1", "null any", 20591},
        {"SM_PUSH_CONST_STRING string(1); SM_CNV_ANY_TO_INT 1", "s'1'", 20519},
        {"SM_PUSH_CONST_STRING string(1); SM_CNV_ANY_TO_LONGLONG 1", "s'1'", 20519},
        {"SM_PUSH_CONST_INT 1; SM_CNV_ANY_TO_BOOL 1", "i1", 20519},
        {"SM_PUSH_CONST_INT 1; SM_CNV_ANY_TO_ENUM 1 16400", "i1", 20519},
        {"SM_PUSH_CONST_INT 1; SM_CNV_ANY_TO_STRING 1", "i1", 20519},
        {"SM_PUSH_NULL 0; SM_CNV_ANY_TO_LONG 1; SM_POP; SM_PUSH_CONST_INT 0", "i0", 20563},
    };
    run_cases(cases);
}

TEST(Conversion, AnArrayInAnAnyIsRefused)
{
    const InstructionCase cases[] = {
        // A character array converts to a string; as a number it is refused.
        {"SM_PUSH_CONST_STRING string(ab); SM_CNV_STRING_TO_CHARARRAY 1 0; SM_CNV_ANY_TO_STRING 1", "s'ab'", 0},
        {"SM_PUSH_CONST_STRING string(ab); SM_CNV_STRING_TO_CHARARRAY 1 0; SM_CNV_ANY_TO_LONG 1; SM_POP;"
         " SM_PUSH_CONST_INT 0", "i0", 20529},
    };
    run_cases(cases);
}

}  // namespace
