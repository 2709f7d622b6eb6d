/* Inside the engine: the decoded form of a routine's p-code that the fast loop runs once a loop of
 * the routine has turned often enough in one run, kept with the p-code block for every later run. Each cell is one instruction, or a short run of
 * instructions the loop runs without dispatching between them, with its operands decoded (local
 * indexes, joined 32-bit constants, jump targets as cells) and the p-code offsets it covers, so
 * that every handler, error and the debugger still see the program counter of the p-code.
 *
 * A cell's run is the same inline bodies in the same order as the single instructions, or, for
 * the runs that read locals and constants and write a local or jump, the same values worked out
 * on the variables' nodes without the stack entries between; a cell that meets a case its bodies
 * leave to a handler changes nothing and hands the routine back to the instruction loop at its own
 * first offset. Runs are formed only where no jump lands inside them. */
#ifndef QW_INTERPRETER_ENGINE_CELLS_H
#define QW_INTERPRETER_ENGINE_CELLS_H

#include <vector>

namespace qw::engine {

enum class CellKind : unsigned char {
    Call,          // through the opcode's dispatch row
    PushLocal,     // x: the local
    PushLocalLv,   // x: the local
    PushConst,     // k: the long
    Add, Sub, Mul, Mod,
    Eq, Ne, Lt, Le, Gt, Ge,
    Jump, JumpTrue, JumpFalse,
    Assign,        // lvalue mode 0
    Incr,          // lvalue mode 0
    // Runs: a local and a long constant with an operator (k: the constant; a zero divisor is
    // never formed into Mod).
    LocalConstAdd, LocalConstSub, LocalConstMul, LocalConstMod,
    // An operator whose result is assigned at once (lvalue mode 0).
    AddAssign, SubAssign, MulAssign, ModAssign,
    // A local's lvalue incremented at once.
    LocalIncr,
    // A local's lvalue, then a local's value (x, then y): the start of "a = a op ...".
    LocalLvLocal,
    // A local compared with a long constant and a conditional jump on the answer: the relation,
    // then whether the jump is taken on true.
    LocalConstEqTrue, LocalConstEqFalse, LocalConstNeTrue, LocalConstNeFalse,
    LocalConstLtTrue, LocalConstLtFalse, LocalConstLeTrue, LocalConstLeFalse,
    LocalConstGtTrue, LocalConstGtFalse, LocalConstGeTrue, LocalConstGeFalse,
    // "s = s + constant" on a string local: its lvalue, its value, a string constant (k: the pool
    // index), the join, the pop of both for the result and the assignment (lvalue mode 0).
    LocalAppendConst,
    // A local string's length (the text not released).
    LocalLength,
    // The 16-bit forms: a constant (k: its value, y: int, uint or boolean), the int and uint
    // arithmetic and compares (the boolean compares are the int ones), assignment and increment
    // of a variable's own node (lvalue mode 0), and an int made a long (x: its depth).
    PushConst16,
    AddInt, SubInt, MulInt, AddUint, SubUint, MulUint,
    EqInt, NeInt, LtInt, LeInt, GtInt, GeInt,
    EqUint, NeUint, LtUint, LeUint, GtUint, GeUint,
    AssignInt, AssignUint, IncrInt, IncrUint,
    IntToLong,
    // The 16-bit runs, as the long ones (k: the constant, y: its type): a local and a constant
    // with an int or uint operator; the same compared, with the conditional jump (the boolean
    // compares are the int ones); an operator whose result is assigned at once (lvalue mode 0).
    LocalConstAddInt, LocalConstSubInt, LocalConstMulInt, LocalConstAddUint, LocalConstSubUint, LocalConstMulUint,
    LocalConstEqIntTrue, LocalConstEqIntFalse, LocalConstNeIntTrue, LocalConstNeIntFalse,
    LocalConstLtIntTrue, LocalConstLtIntFalse, LocalConstLeIntTrue, LocalConstLeIntFalse,
    LocalConstGtIntTrue, LocalConstGtIntFalse, LocalConstGeIntTrue, LocalConstGeIntFalse,
    LocalConstEqUintTrue, LocalConstEqUintFalse, LocalConstNeUintTrue, LocalConstNeUintFalse,
    LocalConstLtUintTrue, LocalConstLtUintFalse, LocalConstLeUintTrue, LocalConstLeUintFalse,
    LocalConstGtUintTrue, LocalConstGtUintFalse, LocalConstGeUintTrue, LocalConstGeUintFalse,
    AddAssignInt, SubAssignInt, MulAssignInt, AddAssignUint, SubAssignUint, MulAssignUint,
    // "v = v op constant" on an int or uint local's own node: its lvalue, its value, the constant,
    // the operator and the assignment (lvalue mode 0).
    LocalSelfAddInt, LocalSelfSubInt, LocalSelfMulInt, LocalSelfAddUint, LocalSelfSubUint, LocalSelfMulUint,
    // "v = constant" on an int or uint local's own node: its lvalue, the constant, the assignment.
    LocalSetInt, LocalSetUint,
    // An int local's value made a long at once (x: the local).
    LocalIntToLong,
    // "a = a + b" on a long local's own node, b a long local or an int local made a long: a's
    // lvalue, a's value, b's value (made a long), the sum and the assignment (x: a, y: b).
    LocalAddLocal, LocalAddLocalInt,
    // A call's arguments popped and its result pushed in their place (x: the count).
    PopNTimes,
    // A one-dimensional subscript made a flat index, unbounded or within the upper bound k; an
    // item the array holds fetched as an lvalue or a value. What their bodies leave (a subscript
    // out of bounds, an item past the end, a trace wanted) goes through the opcode's dispatch row.
    UnboundedBound, SimpleBound, IndexLv, Index,
    // A long constant compared with the value on the top (k: the constant), and two long locals
    // compared (x with y), each with the conditional jump on the answer, as the local and constant
    // runs above.
    TopConstEqTrue, TopConstEqFalse, TopConstNeTrue, TopConstNeFalse,
    TopConstLtTrue, TopConstLtFalse, TopConstLeTrue, TopConstLeFalse,
    TopConstGtTrue, TopConstGtFalse, TopConstGeTrue, TopConstGeFalse,
    LocalLocalEqTrue, LocalLocalEqFalse, LocalLocalNeTrue, LocalLocalNeFalse,
    LocalLocalLtTrue, LocalLocalLtFalse, LocalLocalLeTrue, LocalLocalLeFalse,
    LocalLocalGtTrue, LocalLocalGtFalse, LocalLocalGeTrue, LocalLocalGeFalse,
    // SM_RETURN of one value (its operands 1 and 0, a Call cell otherwise): a value its node holds
    // returned in place, into the caller a call switched in where there is one; any other value
    // through the opcode's dispatch row.
    Return,
    // A call's arguments popped and its long result assigned at once to the lvalue below them
    // (lvalue mode 0; x: the count).
    PopAssign,
    End,           // the end of the code: the routine's run is over
    Leave,         // an opcode outside the table: the instruction loop reports it
    Count
};

struct Cell {
    const void* op;                // where the loop runs the cell (filled in by the loop)
    const unsigned short* ins;     // the first instruction
    unsigned long pc;              // its p-code offset
    unsigned long next;            // the p-code offset after the cell
    unsigned long jump_pc;         // a jump's own offset (the last instruction of a run)
    unsigned long target_pc;       // a jump's target offset
    const Cell* target;            // its cell; null where no cell starts there
    unsigned long k;               // a long constant
    unsigned short x;              // a local's index
    unsigned short y;              // a second local's index
    CellKind kind;
};

/* A decoded form as the loop reads it: the cells in p-code order, the End cell last, and per
 * 16-bit word of the code the cell starting there, or -1. */
struct CellTable {
    Cell* cells = nullptr;
    unsigned long count = 0;
    const long* at = nullptr;
    unsigned long words = 0;

    /* The cell starting at the p-code offset, or null. */
    const Cell* starting_at(unsigned long pc) const
    {
        const unsigned long word = pc / 2;
        if ((pc & 1) || word >= words || at[word] < 0)
            return nullptr;
        return &cells[static_cast<unsigned long>(at[word])];
    }
};

/* A decoded form while it is made, and where a block keeps none. */
struct Cells {
    std::vector<Cell> cells;               // in p-code order, the End cell last
    std::vector<long> at;                  // per 16-bit word of the code: the cell starting there, or -1

    CellTable table() { return {cells.data(), cells.size(), at.data(), at.size()}; }
};

/* The decoded form a p-code block keeps (OB_PCODE_BLK::decoded): one piece of memory holding this
 * head, the cells and the word index, made for the code and length it names. */
struct KeptCells {
    const unsigned short* code;
    unsigned long end;
    CellTable table;
    const Cell* first;  // the cell at the code's start (where a call begins the routine), or null
};

/* The bytes a kept copy of the cells takes. */
unsigned long kept_size(const Cells& cells);
/* Copies the cells into `memory` (kept_size bytes) as the kept form of the code up to `end`; the
 * cells' jump targets are moved to the copy. */
KeptCells* keep_cells(const Cells& cells, const unsigned short* code, unsigned long end, void* memory);

/* Decodes the code up to `end` bytes. The cells' op fields are left null. */
void decode_cells(const unsigned short* code, unsigned long end, Cells& out);

}  // namespace qw::engine

#endif
