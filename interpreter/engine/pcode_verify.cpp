// The check of a routine's p-code when its group is read from a library: the engine trusts the
// code it runs (opcodes index the dispatch table, operands index variables and name jump
// targets, the value stack is grown once for the depth the block states), so code from a file is
// checked once, here, before anything runs it. What each operand means is derived from the one
// opcode list: the variable pushes name their index in operand 1, the jumps their target, the
// constant pushes and the creations the pool index of what they read in operands 1 and 2.
// Relies on the opcode table (interpreter/engine/opcodes.def) and its stack effects.
#include "interpreter/interpreter.h"

#include <string_view>
#include <vector>

namespace {

enum OperandKind : unsigned char { kPlain, kLocalIndex, kSharedIndex, kJump, kTryTargets, kConstant, kRefused };

constexpr bool starts(std::string_view name, std::string_view prefix)
{
    return name.substr(0, prefix.size()) == prefix;
}

// The bytes an instruction reads at the pool index of its operands 1 and 2 (0: it reads none): the
// value pushed, or the part of the creation record it takes (the class name's index, the class id).
constexpr unsigned long constant_bytes(std::string_view name)
{
    if (name == "SM_PUSH_CONST_DOUBLE" || name == "SM_PUSH_CONST_LONGLONG")
        return 8;
    if (name == "SM_PUSH_CONST_DEC")
        return sizeof(PSH_DEC);
    if (name == "SM_PUSH_CONST_DATE" || name == "SM_PUSH_CONST_TIME")
        return sizeof(PSH_TIME);
    if (name == "SM_PUSH_CONST_STRING")
        return 1;
    if (name == "SM_CREATE")
        return 4;
    if (name == "SM_CREATE_EXT_OBJ")
        return 6;
    return 0;
}

constexpr OperandKind kind_of(std::string_view name)
{
    // The integer divisions do nothing and leave the stack one entry deeper than the compiler
    // assumes: compiled code never holds them.
    if (name == "SM_DIV_INT" || name == "SM_DIV_UINT" || name == "SM_DIV_LONG" || name == "SM_DIV_ULONG" ||
        name == "SM_DIV_LONGLONG")
        return kRefused;
    if (name == "SM_JUMP" || name == "SM_JUMPTRUE" || name == "SM_JUMPFALSE" || name == "SM_GOSUB")
        return kJump;
    if (name == "SM_PUSH_TRY")
        return kTryTargets;
    if (constant_bytes(name) != 0)
        return kConstant;
    // A local's global reference is an entry of the group's variables, as the shared ones are.
    if (starts(name, "SM_PUSH_LOCAL_GLOBREF") || starts(name, "SM_PUSH_SHARED_"))
        return kSharedIndex;
    if (starts(name, "SM_PUSH_LOCAL_"))
        return kLocalIndex;
    return kPlain;
}

#define QW_OPCODE(number, name, operands, effect, handler) kind_of(#name),
constexpr OperandKind kKinds[] = {
#include "interpreter/engine/opcodes.def"
};
#undef QW_OPCODE
#define QW_OPCODE(number, name, operands, effect, handler) constant_bytes(#name),
constexpr unsigned long kConstantBytes[] = {
#include "interpreter/engine/opcodes.def"
};
#undef QW_OPCODE
static_assert(sizeof kKinds / sizeof kKinds[0] == RT_OPCODE_COUNT, "a kind per opcode");
static_assert(kKinds[SM_JUMP] == kJump && kKinds[SM_PUSH_LOCAL_VAR] == kLocalIndex &&
                  kKinds[SM_PUSH_LOCAL_GLOBREF] == kSharedIndex &&
                  kKinds[SM_PUSH_SHARED_VAR] == kSharedIndex && kKinds[SM_DIV_LONG] == kRefused &&
                  kKinds[SM_PUSH_CONST_DOUBLE] == kConstant && kKinds[SM_CREATE] == kConstant,
              "operand kinds follow the names");

constexpr unsigned short kNoTarget = 0xFFFF;
constexpr unsigned long kGroupPoolBit = 0x80000000ul;

}  // namespace

long rt_verify_pcode(obthis* s, const OB_PCODE_BLK* block, unsigned long locals, unsigned long shared,
                     unsigned long routine_pool, unsigned long group_pool)
{
    try {
        if (!block)
            return 0;
        const unsigned long bytes = block->code_length;
        if (bytes == 0)
            return 1;
        if (!block->code || bytes % 2)
            return 0;
        const unsigned long words = bytes / 2;
        // First pass: every instruction in the table and inside the code; its start marked.
        std::vector<bool> starts_here(words + 1, false);
        long depth = 0, deepest = 0;
        for (unsigned long w = 0; w < words;) {
            const unsigned opcode = block->code[w];
            const long operands = rt_semfun_args_index(opcode);
            if (operands < 0 || kKinds[opcode] == kRefused || w + 1 + static_cast<unsigned long>(operands) > words)
                return 0;
            starts_here[w] = true;
            const unsigned short* ins = &block->code[w];
            switch (kKinds[opcode]) {
            case kLocalIndex:
                if (operands < 1 || ins[1] >= locals)
                    return 0;
                break;
            case kSharedIndex:
                if (operands < 1 || ins[1] >= shared)
                    return 0;
                break;
            case kConstant: {
                if (operands < 2)
                    return 0;
                const unsigned long index = ins[1] | (static_cast<unsigned long>(ins[2]) << 16);
                const unsigned long pool = (index & kGroupPoolBit) ? group_pool : routine_pool;
                const unsigned long offset = index & ~kGroupPoolBit;
                if (offset > pool || pool - offset < kConstantBytes[opcode])
                    return 0;
                break;
            }
            default:
                break;
            }
            depth += ob_get_pcode_stack_effect(s, ins);
            if (depth > deepest)
                deepest = depth;
            w += 1 + static_cast<unsigned long>(operands);
        }
        starts_here[words] = true;  // a jump to the end leaves the routine
        if (deepest > static_cast<long>(block->stack_depth))
            return 0;
        // Second pass: jump targets are byte offsets of instruction starts.
        const auto target_sound = [&](unsigned short target) {
            return target % 2 == 0 && target / 2u <= words && starts_here[target / 2u];
        };
        for (unsigned long w = 0; w < words;
             w += 1 + static_cast<unsigned long>(rt_semfun_args_index(block->code[w]))) {
            const unsigned short* ins = &block->code[w];
            const OperandKind kind = kKinds[ins[0]];
            if (kind == kJump && !target_sound(ins[1]))
                return 0;
            if (kind == kTryTargets)
                for (int k = 1; k <= 2; ++k)
                    if (ins[k] != kNoTarget && ins[k] != 0 && !target_sound(ins[k]))
                        return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}
