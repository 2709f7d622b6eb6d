// The table form of the instruction tests: a short listing whose last instruction leaves one
// value, the value it must leave written as text, and the runtime error it must raise (0 none).
#ifndef QW_TESTS_INTERPRETER_INSTRUCTION_CASES_H
#define QW_TESTS_INTERPRETER_INSTRUCTION_CASES_H

#include <string>

#include "tests/support/pcode_asm.h"

namespace qwt {

struct InstructionCase {
    const char* listing;   // instructions, ";" between them; SM_RETURN 1 0 follows
    const char* expected;  // see value_text
    long error;            // message id raised, 0 for none
};

// A returned value as text: "null <type>" for a null, else the type's letter and the value:
// "i-3" int, "u3" uint, "l3" long, "ul3" ulong, "ll3" longlong, "r1.5" real, "d2.5" double
// (%.17g), "m1.50" decimal, "b1" boolean, "s'abc'" string.
std::string value_text(const RunResult& r);

// Runs every case in a session of its own and compares the value and the error.
void run_cases(const InstructionCase* cases, size_t count);
template <size_t N>
void run_cases(const InstructionCase (&cases)[N])
{
    run_cases(cases, N);
}

}  // namespace qwt

#endif
