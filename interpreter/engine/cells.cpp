// The decoded form of a routine's p-code: one pass finds the instructions and the jump targets,
// a second makes a cell of each instruction, joining the short runs the loop runs most (a local
// and a constant with an operator or a compare and a jump, an operator and its assignment, an
// lvalue and its increment, an lvalue and a local's value, a call's result and its assignment, a
// string local with a constant appended and assigned back, a string local's length, and the same runs of int and uint values with an
// int or uint local changed by or set to a constant and an int local made a long) wherever no jump
// lands inside the run.
#include "interpreter/engine/cells.h"

#include "interpreter/engine/handlers.h"

#include <cstring>

namespace qw::engine {
namespace {

// Bits of one mark per code word. They are or-ed together because a word can both start an
// instruction and be landed on.
constexpr unsigned char kStarts = 1;   // an instruction starts at the word
constexpr unsigned char kLanding = 2;  // a jump lands on the word

bool is_jump(unsigned op) { return op == SM_JUMP || op == SM_JUMPTRUE || op == SM_JUMPFALSE; }

// Picks the cell kind for an instruction that joined no run. The long, int and uint assignments
// and increments get their own kind only when the operand word is zero, and a return only when its
// first operand is nonzero and its second is zero. Other forms, like opcodes with no kind of their
// own, become Call. Bool equality shares the int kinds.
CellKind single_kind(const unsigned short* ins)
{
    switch (ins[0]) {
    case SM_PUSH_LOCAL_VAR: return CellKind::PushLocal;
    case SM_PUSH_LOCAL_VAR_LV: return CellKind::PushLocalLv;
    case SM_PUSH_CONST_LONG: return CellKind::PushConst;
    case SM_ADD_LONG: return CellKind::Add;
    case SM_SUB_LONG: return CellKind::Sub;
    case SM_MULT_LONG: return CellKind::Mul;
    case SM_MOD_LONG: return CellKind::Mod;
    case SM_EQ_LONG: return CellKind::Eq;
    case SM_NE_LONG: return CellKind::Ne;
    case SM_LT_LONG: return CellKind::Lt;
    case SM_LE_LONG: return CellKind::Le;
    case SM_GT_LONG: return CellKind::Gt;
    case SM_GE_LONG: return CellKind::Ge;
    case SM_JUMP: return CellKind::Jump;
    case SM_JUMPTRUE: return CellKind::JumpTrue;
    case SM_JUMPFALSE: return CellKind::JumpFalse;
    case SM_ASSIGN_LONG: return ins[1] == 0 ? CellKind::Assign : CellKind::Call;
    case SM_INCR_LONG: return ins[1] == 0 ? CellKind::Incr : CellKind::Call;
    case SM_PUSH_CONST_INT:
    case SM_PUSH_CONST_UINT:
    case SM_PUSH_CONST_BOOL: return CellKind::PushConst16;
    case SM_ADD_INT: return CellKind::AddInt;
    case SM_SUB_INT: return CellKind::SubInt;
    case SM_MULT_INT: return CellKind::MulInt;
    case SM_ADD_UINT: return CellKind::AddUint;
    case SM_SUB_UINT: return CellKind::SubUint;
    case SM_MULT_UINT: return CellKind::MulUint;
    case SM_EQ_INT:
    case SM_EQ_BOOL: return CellKind::EqInt;
    case SM_NE_INT:
    case SM_NE_BOOL: return CellKind::NeInt;
    case SM_LT_INT: return CellKind::LtInt;
    case SM_LE_INT: return CellKind::LeInt;
    case SM_GT_INT: return CellKind::GtInt;
    case SM_GE_INT: return CellKind::GeInt;
    case SM_EQ_UINT: return CellKind::EqUint;
    case SM_NE_UINT: return CellKind::NeUint;
    case SM_LT_UINT: return CellKind::LtUint;
    case SM_LE_UINT: return CellKind::LeUint;
    case SM_GT_UINT: return CellKind::GtUint;
    case SM_GE_UINT: return CellKind::GeUint;
    case SM_ASSIGN_INT: return ins[1] == 0 ? CellKind::AssignInt : CellKind::Call;
    case SM_ASSIGN_UINT: return ins[1] == 0 ? CellKind::AssignUint : CellKind::Call;
    case SM_INCR_INT: return ins[1] == 0 ? CellKind::IncrInt : CellKind::Call;
    case SM_INCR_UINT: return ins[1] == 0 ? CellKind::IncrUint : CellKind::Call;
    case SM_CNV_INT_TO_LONG: return CellKind::IntToLong;
    case SM_POP_N_TIMES: return CellKind::PopNTimes;
    case SM_CALC_UNBOUNDED_ARRAY_BOUND: return CellKind::UnboundedBound;
    case SM_CALC_SIMPLE_ARRAY_BOUND: return CellKind::SimpleBound;
    case SM_INDEX_LV: return CellKind::IndexLv;
    case SM_INDEX: return CellKind::Index;
    case SM_RETURN: return ins[1] != 0 && ins[2] == 0 ? CellKind::Return : CellKind::Call;
    default: return CellKind::Call;
    }
}

// The relation of a long compare as the first of its pair of run kinds (taken on true), or Count.
CellKind compare_run(unsigned op)
{
    switch (op) {
    case SM_EQ_LONG: return CellKind::LocalConstEqTrue;
    case SM_NE_LONG: return CellKind::LocalConstNeTrue;
    case SM_LT_LONG: return CellKind::LocalConstLtTrue;
    case SM_LE_LONG: return CellKind::LocalConstLeTrue;
    case SM_GT_LONG: return CellKind::LocalConstGtTrue;
    case SM_GE_LONG: return CellKind::LocalConstGeTrue;
    default: return CellKind::Count;
    }
}

// A long compare and the conditional jump after it as the offset of their run kind from the
// first of its twelve (equal, taken on true).
int relation_of(unsigned compare, unsigned jump)
{
    return static_cast<int>(compare_run(compare)) - static_cast<int>(CellKind::LocalConstEqTrue) +
           (jump == SM_JUMPTRUE ? 0 : 1);
}

// Maps a long operator into whichever family of four kinds the caller passes, so the constant runs
// and the assigning runs share one switch. Count means the opcode is none of the four.
CellKind operator_run(unsigned op, CellKind add, CellKind sub, CellKind mul, CellKind mod)
{
    switch (op) {
    case SM_ADD_LONG: return add;
    case SM_SUB_LONG: return sub;
    case SM_MULT_LONG: return mul;
    case SM_MOD_LONG: return mod;
    default: return CellKind::Count;
    }
}

// The 32-bit operand that begins at word 1, right after the opcode.
unsigned long joined(const unsigned short* ins) { return rt_operand32(ins, 1); }

bool is_const16(unsigned op) { return op == SM_PUSH_CONST_INT || op == SM_PUSH_CONST_UINT || op == SM_PUSH_CONST_BOOL; }

// Expects one of the three opcodes is_const16 accepts; whatever is neither int nor uint is taken
// as bool.
unsigned short const16_type(unsigned op)
{
    return op == SM_PUSH_CONST_INT ? OT_TYPE_INT : op == SM_PUSH_CONST_UINT ? OT_TYPE_UINT : OT_TYPE_BOOL;
}

// The 16-bit operators: 0 to 2 for add, subtract and multiply of int, 3 to 5 of uint; -1 for
// another instruction.
int operator16(unsigned op)
{
    switch (op) {
    case SM_ADD_INT: return 0;
    case SM_SUB_INT: return 1;
    case SM_MULT_INT: return 2;
    case SM_ADD_UINT: return 3;
    case SM_SUB_UINT: return 4;
    case SM_MULT_UINT: return 5;
    default: return -1;
    }
}

// The assignment that takes a 16-bit operator's result: the int one for int operators.
unsigned assignment16(int op) { return op < 3 ? SM_ASSIGN_INT : SM_ASSIGN_UINT; }

// The 16-bit compares: the relation (0 to 5: eq, ne, lt, le, gt, ge) plus 6 for uint; -1 for another
// instruction.
int compare16(unsigned op)
{
    switch (op) {
    case SM_EQ_INT:
    case SM_EQ_BOOL: return 0;
    case SM_NE_INT:
    case SM_NE_BOOL: return 1;
    case SM_LT_INT: return 2;
    case SM_LE_INT: return 3;
    case SM_GT_INT: return 4;
    case SM_GE_INT: return 5;
    case SM_EQ_UINT: return 6;
    case SM_NE_UINT: return 7;
    case SM_LT_UINT: return 8;
    case SM_LE_UINT: return 9;
    case SM_GT_UINT: return 10;
    case SM_GE_UINT: return 11;
    default: return -1;
    }
}

CellKind plus(CellKind first, int n) { return static_cast<CellKind>(static_cast<int>(first) + n); }

}  // namespace

// Rebuilds out from the p-code. Positions such as end, pc and jump targets are byte offsets, while
// code is indexed by 16-bit word, hence the halving throughout. Marking must finish before any
// joining, since a later jump may land backward inside what would otherwise become a run.
void decode_cells(const unsigned short* code, unsigned long end, Cells& out)
{
    out.cells.clear();
    // One word more than the code holds, so that a jump to end itself has a mark: an end of 12
    // gives 7 words, and index 6 stands for the end.
    const unsigned long words = end / 2 + 1;
    std::vector<unsigned char> marks(words, 0);
    std::vector<unsigned long> starts;
    unsigned long pc = 0;
    bool unknown = false;
    while (pc < end) {
        const unsigned op = code[pc / 2];
        marks[pc / 2] |= kStarts;
        starts.push_back(pc);
        // The row table has no entry for such an opcode, so its length can't be found and the walk
        // stops. It stays in starts as the last entry, and the later steps leave it out of the
        // runs.
        if (op >= RT_OPCODE_COUNT) {
            unknown = true;
            break;
        }
        if (is_jump(op)) {
            const unsigned long target = code[pc / 2 + 1];
            // A target beyond the marks is not recorded; its cell gets a null target at the end.
            if (target / 2 < words)
                marks[target / 2] |= kLanding;
        }
        pc += rt_dispatch_rows[op].advance;
    }
    // May lie past end if the last instruction's advance crosses it, which is why later uses as an
    // index are checked against words.
    const unsigned long stop = pc;  // where the End cell (or the unknown opcode) sits

    // A follower may join a run when it is an instruction of the walk that no jump lands on.
    auto follower = [&](std::size_t i) -> const unsigned short* {
        if (i >= starts.size() || (unknown && i + 1 == starts.size()))
            return nullptr;
        // Only the followers are barred from being landed on. The first instruction of a run may
        // be a target, because the cell starts there.
        if (marks[starts[i] / 2] & kLanding)
            return nullptr;
        return code + starts[i] / 2;
    };

    // Joining only lowers the number of cells, so this covers the worst case of one per
    // instruction plus the closing cell.
    out.cells.reserve(starts.size() + 1);
    std::size_t i = 0;
    const std::size_t known = unknown ? starts.size() - 1 : starts.size();
    while (i < known) {
        const unsigned short* ins = code + starts[i] / 2;
        Cell c = {};
        c.ins = ins;
        c.pc = starts[i];
        std::size_t used = 1;
        const unsigned op = ins[0];
        // n2 and n3 are looked up even if a nearer follower is null, so each branch below has to
        // test the nearer ones it reads first. The branches are also ordered: the longer runs that
        // open with an lvalue and a value come before the two-instruction LocalLvLocal, which
        // would otherwise take their first half.
        const unsigned short* n1 = follower(i + 1);
        const unsigned short* n2 = follower(i + 2);
        const unsigned short* n3 = follower(i + 3);
        const unsigned short* n4 = n3 ? follower(i + 4) : nullptr;
        const unsigned short* n5 = n4 ? follower(i + 5) : nullptr;
        // The lvalue and the value of the same local pushed together, the opening of x = x op
        // something.
        const bool self_value = op == SM_PUSH_LOCAL_VAR_LV && n1 && n1[0] == SM_PUSH_LOCAL_VAR && n1[1] == ins[1];
        if (self_value && n2 && n2[0] == SM_PUSH_LOCAL_VAR && n3 && n4 &&
            ((n3[0] == SM_ADD_LONG && n4[0] == SM_ASSIGN_LONG && n4[1] == 0) ||
             (n3[0] == SM_CNV_INT_TO_LONG && n3[1] == 1 && n4[0] == SM_ADD_LONG && n5 && n5[0] == SM_ASSIGN_LONG &&
              n5[1] == 0))) {
            // x = x + y takes five instructions when y is a long: lvalue, x, y, add, assign. When
            // y is an int, a conversion before the add makes six.
            const bool of_int = n3[0] == SM_CNV_INT_TO_LONG;
            c.kind = of_int ? CellKind::LocalAddLocalInt : CellKind::LocalAddLocal;
            c.x = ins[1];
            c.y = n2[1];
            used = of_int ? 6 : 5;
        } else if (self_value && n2 &&
            is_const16(n2[0]) && n3 && operator16(n3[0]) >= 0 && n4 && n4[0] == assignment16(operator16(n3[0])) &&
            n4[1] == 0) {
            // For a uint x = x - 3, operator16 gives 4, so the kind is the fifth from
            // LocalSelfAddInt, with k = 3 and used = 5. The constant's own type goes in y, since
            // the kind tells only the operator's type.
            c.kind = plus(CellKind::LocalSelfAddInt, operator16(n3[0]));
            c.x = ins[1];
            c.k = n2[1];
            c.y = const16_type(n2[0]);
            used = 5;
        } else if (op == SM_PUSH_LOCAL_VAR_LV && n1 && is_const16(n1[0]) && n2 &&
                   (n2[0] == SM_ASSIGN_INT || n2[0] == SM_ASSIGN_UINT) && n2[1] == 0) {
            c.kind = n2[0] == SM_ASSIGN_INT ? CellKind::LocalSetInt : CellKind::LocalSetUint;
            c.x = ins[1];
            c.k = n1[1];
            c.y = const16_type(n1[0]);
            used = 3;
        } else if (op == SM_PUSH_LOCAL_VAR && n1 && is_const16(n1[0]) && n2 &&
                   (compare16(n2[0]) >= 0 || operator16(n2[0]) >= 0)) {
            c.x = ins[1];
            c.k = n1[1];
            c.y = const16_type(n1[0]);
            if (compare16(n2[0]) >= 0 && n3 && (n3[0] == SM_JUMPTRUE || n3[0] == SM_JUMPFALSE)) {
                // Each relation owns two kinds, true then false. SM_LT_UINT before SM_JUMPFALSE
                // gives 2 * 8 + 1 = 17. A compare with no conditional jump joined to it leaves
                // used at 1, and the local is then decoded on its own.
                c.kind = plus(CellKind::LocalConstEqIntTrue, 2 * compare16(n2[0]) + (n3[0] == SM_JUMPTRUE ? 0 : 1));
                // The jump's own position, which in a run differs from the pc of the cell.
                c.jump_pc = starts[i + 3];
                c.target_pc = n3[1];
                used = 4;
            } else if (operator16(n2[0]) >= 0) {
                c.kind = plus(CellKind::LocalConstAddInt, operator16(n2[0]));
                used = 3;
            }
        } else if (op == SM_PUSH_LOCAL_VAR && n1 && n1[0] == SM_PUSH_LOCAL_VAR && n2 &&
                   compare_run(n2[0]) != CellKind::Count && n3 && (n3[0] == SM_JUMPTRUE || n3[0] == SM_JUMPFALSE)) {
            c.kind = plus(CellKind::LocalLocalEqTrue, relation_of(n2[0], n3[0]));
            c.x = ins[1];
            c.y = n1[1];
            c.jump_pc = starts[i + 3];
            c.target_pc = n3[1];
            used = 4;
        } else if (op == SM_PUSH_CONST_LONG && n1 && compare_run(n1[0]) != CellKind::Count && n2 &&
                   (n2[0] == SM_JUMPTRUE || n2[0] == SM_JUMPFALSE)) {
            // The left operand is whatever an earlier cell left on the stack; only the constant,
            // the compare and the jump are joined.
            c.kind = plus(CellKind::TopConstEqTrue, relation_of(n1[0], n2[0]));
            c.k = joined(ins);
            c.jump_pc = starts[i + 2];
            c.target_pc = n2[1];
            used = 3;
        } else if (op == SM_PUSH_LOCAL_VAR && n1 && n1[0] == SM_CNV_INT_TO_LONG && n1[1] == 1) {
            c.kind = CellKind::LocalIntToLong;
            c.x = ins[1];
            used = 2;
        } else if (op == SM_PUSH_LOCAL_VAR && n1 && n1[0] == SM_PUSH_CONST_LONG && n2) {
            const CellKind compare = compare_run(n2[0]);
            const CellKind arith = operator_run(n2[0], CellKind::LocalConstAdd, CellKind::LocalConstSub,
                                                CellKind::LocalConstMul, CellKind::LocalConstMod);
            if (compare != CellKind::Count && n3 && (n3[0] == SM_JUMPTRUE || n3[0] == SM_JUMPFALSE)) {
                // compare is already the true kind of its pair in this family, so the false kind
                // is one further and no offset is needed.
                c.kind = static_cast<CellKind>(static_cast<int>(compare) + (n3[0] == SM_JUMPTRUE ? 0 : 1));
                c.x = ins[1];
                c.k = joined(n1);
                c.jump_pc = starts[i + 3];
                c.target_pc = n3[1];
                used = 4;
            } else if (arith != CellKind::Count && !(arith == CellKind::LocalConstMod && joined(n1) == 0)) {
                // A modulo by a constant zero never gets here. It keeps used at 1, so the local,
                // the constant and the operator are decoded separately.
                c.kind = arith;
                c.x = ins[1];
                c.k = joined(n1);
                used = 3;
            }
        } else if (op == SM_PUSH_LOCAL_VAR_LV && n1 && n1[0] == SM_PUSH_LOCAL_VAR && n1[1] == ins[1] && n2 &&
                   n2[0] == SM_PUSH_CONST_STRING && n3 && n3[0] == SM_CAT_STRING && n4 && n4[0] == SM_POP_POP && n5 &&
                   n5[0] == SM_ASSIGN_STRING && n5[1] == 0) {
            c.kind = CellKind::LocalAppendConst;
            c.x = ins[1];
            // The string constant's 32-bit operand, kept as it stands in the code.
            c.k = joined(n2);
            used = 6;
        } else if (op == SM_PUSH_LOCAL_VAR && n1 && n1[0] == SM_LEN_STRING && n1[1] == 0) {
            c.kind = CellKind::LocalLength;
            c.x = ins[1];
            used = 2;
        } else if (op == SM_PUSH_LOCAL_VAR_LV && n1 && n1[0] == SM_INCR_LONG && n1[1] == 0) {
            c.kind = CellKind::LocalIncr;
            c.x = ins[1];
            used = 2;
        } else if (op == SM_PUSH_LOCAL_VAR_LV && n1 && n1[0] == SM_PUSH_LOCAL_VAR &&
                   !(n2 && n2[0] == SM_PUSH_CONST_LONG)) {
            // Not where the value starts a run of its own with a constant.
            c.kind = CellKind::LocalLvLocal;
            c.x = ins[1];
            c.y = n1[1];
            used = 2;
        } else if (op == SM_POP_N_TIMES && n1 && n1[0] == SM_ASSIGN_LONG && n1[1] == 0) {
            c.kind = CellKind::PopAssign;
            c.x = ins[1];
            used = 2;
        } else if (n1 && n1[0] == SM_ASSIGN_LONG && n1[1] == 0) {
            // Any opcode may precede the assignment here, so Count is the usual way out for those
            // that are not long operators, and the instruction is then decoded alone.
            const CellKind run = operator_run(op, CellKind::AddAssign, CellKind::SubAssign, CellKind::MulAssign,
                                              CellKind::ModAssign);
            if (run != CellKind::Count) {
                c.kind = run;
                used = 2;
            }
        } else if (operator16(op) >= 0 && n1 && n1[0] == assignment16(operator16(op)) && n1[1] == 0) {
            c.kind = plus(CellKind::AddAssignInt, operator16(op));
            used = 2;
        }
        // Reached both when no branch matched and when a branch matched but found no complete run.
        if (used == 1) {
            c.kind = single_kind(ins);
            switch (c.kind) {
            case CellKind::PushLocal:
            case CellKind::PushLocalLv: c.x = ins[1]; break;
            case CellKind::PushConst:
            case CellKind::SimpleBound: c.k = joined(ins); break;
            case CellKind::PushConst16:
                // The word is stored without sign extension, so an int constant of -1 arrives as
                // 65535; y says which type it has, because three opcodes share this kind.
                c.k = ins[1];
                c.y = ins[0] == SM_PUSH_CONST_INT ? OT_TYPE_INT : ins[0] == SM_PUSH_CONST_UINT ? OT_TYPE_UINT : OT_TYPE_BOOL;
                break;
            case CellKind::IntToLong:
            case CellKind::PopNTimes: c.x = ins[1]; break;
            case CellKind::Jump:
            case CellKind::JumpTrue:
            case CellKind::JumpFalse:
                c.jump_pc = c.pc;
                c.target_pc = ins[1];
                break;
            default: break;
            }
        }
        // The position after the whole run, not after its first instruction. An unknown opcode is
        // still in starts, so the cell before it points to the Leave cell.
        c.next = i + used < starts.size() ? starts[i + used] : stop;
        out.cells.push_back(c);
        i += used;
    }
    // The closing cell is present even for empty code, where it is the only one. Leave keeps a
    // pointer to the unknown opcode; End has no instruction to point to.
    Cell last = {};
    last.pc = stop;
    last.next = stop;
    last.ins = unknown ? code + stop / 2 : nullptr;
    last.kind = unknown ? CellKind::Leave : CellKind::End;
    out.cells.push_back(last);

    // Maps a code word to the index of the cell that starts there. Operand words and the
    // instructions swallowed by a run stay at -1: a four-instruction run at pc 0 sets only at[0].
    out.at.assign(words, -1);
    for (std::size_t k = 0; k < out.cells.size(); ++k)
        if (out.cells[k].pc / 2 < words)
            out.at[out.cells[k].pc / 2] = static_cast<long>(k);
    // Targets are resolved only now, because a forward jump needs cells that did not exist when it
    // was decoded, and because the lookup goes through at. The pointers refer to the storage of
    // out.cells and hold only while that storage stays in place.
    for (Cell& c : out.cells) {
        // These tests rely on the order of the enum: a kind placed inside one of the ranges is
        // treated as a jump. The last range spans both the TopConst and the LocalLocal families.
        const bool jumps = (c.kind >= CellKind::Jump && c.kind <= CellKind::JumpFalse) ||
                           (c.kind >= CellKind::LocalConstEqTrue && c.kind <= CellKind::LocalConstGeFalse) ||
                           (c.kind >= CellKind::LocalConstEqIntTrue && c.kind <= CellKind::LocalConstGeUintFalse) ||
                           (c.kind >= CellKind::TopConstEqTrue && c.kind <= CellKind::LocalLocalGeFalse);
        if (jumps)
            c.target = c.target_pc < stop ? out.table().starting_at(c.target_pc) : nullptr;
    }
}

// Must add up the same three pieces that keep_cells lays out: the header, the cells, then the
// index.
unsigned long kept_size(const Cells& cells)
{
    return static_cast<unsigned long>(sizeof(KeptCells) + cells.cells.size() * sizeof(Cell) +
                                      cells.at.size() * sizeof(long));
}

// Packs the decoded form into one block supplied by the caller, which must hold at least kept_size
// bytes and be aligned for KeptCells. The returned pointer is that block. The cells' ins pointers
// are copied unchanged, so they still point into the code that was decoded, which must outlive the
// block.
KeptCells* keep_cells(const Cells& cells, const unsigned short* code, unsigned long end, void* memory)
{
    auto* kept = static_cast<KeptCells*>(memory);
    auto* copy = reinterpret_cast<Cell*>(kept + 1);
    auto* at = reinterpret_cast<long*>(copy + cells.cells.size());
    std::memcpy(copy, cells.cells.data(), cells.cells.size() * sizeof(Cell));
    std::memcpy(at, cells.at.data(), cells.at.size() * sizeof(long));
    // The copied targets still point into the vector, so each is moved to the same index in the
    // block: a jump to cell 3 becomes copy + 3. Null targets stay null.
    for (std::size_t i = 0; i < cells.cells.size(); ++i)
        if (const Cell* target = cells.cells[i].target)
            copy[i].target = copy + (target - cells.cells.data());
    kept->code = code;
    kept->end = end;
    kept->table = {copy, cells.cells.size(), at, cells.at.size()};
    // Looked up through the table, so the table has to be filled in first.
    kept->first = kept->table.starting_at(0);
    return kept;
}

}  // namespace qw::engine
