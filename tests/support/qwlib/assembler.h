// The builder's p-code assembler, the one listing parser of the tests. It knows the opcodes from
// the runtime's own table (interpreter/engine/opcodes.def: number, name, operand words, stack
// effect; the handler column is ignored) and nothing else of qwcore.
//
// A listing, one instruction or directive a line (";" starts a comment):
//     SM_PUSH_CONST_INT 7          mnemonic (or opcode number) and operand words, one per token
//     SM_PUSH_CONST_LONG 65538L    a 32-bit operand ("L" suffix): two words, low word first
//     SM_JUMPFALSE else            a label: one word, the byte offset of the label in the code
//     SM_PUSH_CONST_DOUBLE double(2.5)    a pool constant: two words, the 32-bit index the
//     SM_PUSH_CONST_STRING string(abc)    constant sink answers (also dec(12.50), longlong(-5),
//                                  time(2024-02-29 10:00:00.000001), with the date or the time left out,
//                                  field(title 10): a field reference by name and field index,
//                                  call(18 c000 name): a call record, vtable id, class in hex, name,
//                                  hex(414243): a text given as its bytes in hex, for texts that
//                                  hold ";", ")" or line ends; hex_text(text) writes one)
//   else:                          a label
//     .line 10                     a line-table entry {10, offset of the next instruction}
// Every mnemonic and operand count is checked against the table; a mistake throws
// std::invalid_argument naming the line.
#ifndef QW_TESTS_SUPPORT_QWLIB_ASSEMBLER_H
#define QW_TESTS_SUPPORT_QWLIB_ASSEMBLER_H

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qwlib {

// The constant hex(...) of a text, and the text of its body back.
std::string hex_text(const std::string& text);
std::string unhex(const std::string& digits);

// Entries added to the assembled stack depth: some handlers move the stack differently from
// their row (SM_FREE pops one entry while its row says 0).
constexpr unsigned kDepthMargin = 2;

struct OpcodeRow {
    unsigned number;
    const char* name;
    int operands;
    int effect;     // meaningful unless computed
    bool computed;  // the effect depends on the operands
};
// The 547 rows, indexed by opcode.
const std::vector<OpcodeRow>& opcode_rows();
// The net stack effect of one instruction (the computed rows read their operands).
long stack_effect(const uint16_t* instruction);

// Adds a constant of kind "double", "longlong", "string", "dec", "time", "field" or "call" with the text between the
// parentheses; answers its 32-bit index, or throws std::invalid_argument when it cannot.
using ConstantSink = std::function<uint32_t(const std::string& kind, const std::string& body)>;

struct Assembled {
    std::vector<uint16_t> code;
    std::vector<std::pair<uint16_t, uint16_t>> lines;  // {line, byte offset}
    long max_depth = 0;                                // the largest running sum of effects
    uint16_t stack_depth = 0;                          // max_depth plus the margin
};

Assembled assemble(const std::string& listing, const ConstantSink& constants, unsigned margin = kDepthMargin);

}  // namespace qwlib

#endif
