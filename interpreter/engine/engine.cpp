// The p-code engine: one activation of rt_execute_pcode per script routine run. It saves and
// restores the session's execution state around the routine, grows the value stack once for the
// routine's depth, runs the fast or the debug loop, repairs the stack on exit, and is the one
// place where a halt from outside (rt_external_halt) leaves a running routine.
//
// The halt travels as a C++ exception (RtHaltUnwind) from rt_external_halt to the innermost
// activation of the same thread, whose record task slot 0 holds. It is thrown only when it can
// reach that activation through frames of this module alone: no foreign call (RtForeignCallScope)
// may be open in the activation, and a walk of the unwinder over the frames between
// rt_external_halt and the activation must find every one of them in this module (a frame of the
// system, of another DLL or without unwind information ends the walk). Otherwise the halt flags
// alone stop the loop after the current instruction; the exception never leaves the module.
//
// Relies on the opcode table, the session's execution fields and task slot 0 of the foundation,
// the exception dispatch of the try stacks, and the debugger's per-instruction check and
// instruction trace.
#include "interpreter/interpreter.h"
#include "interpreter/engine/call_road.h"
#include "interpreter/engine/cells.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/array_bodies.h"
#include "interpreter/instructions/hot_bodies.h"
#include "foundation/task_slots.h"

#include <unwind.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kTraceRoutines = 30;
constexpr int kTraceInstructions = 31;
constexpr int kTraceInstructionsFull = 34;
constexpr int kTraceCalls = 32;
constexpr int kTraceEvents = 33;

// The engine activation of task slot 0: the outer one it replaced, and the foreign calls open in
// this one.
struct RtActivation {
    RtActivation* outer;
    long foreign_calls;
};

struct RtHaltUnwind {
    RtActivation* target;
};

RtActivation* innermost() { return static_cast<RtActivation*>(qw::foundation::task_info(RT_TASK_INFO_JMPBUF)); }

// True when the address lies in the module that holds this code (qwcore, or a test executable).
bool in_this_module(const void* address)
{
    static const HMODULE self = [] {
        HMODULE m = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&innermost), &m);
        return m;
    }();
    HMODULE m = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &m))
        return false;
    return m && m == self;
}

// Makes room for `need` entries above the current depth. The array moves when it grows, so every
// data word that pointed into the old array (the inline areas of entries 4, 5 and 20) is moved
// with it. False when memory runs out; the stack is then unchanged.
[[gnu::noinline]] bool grow_stack_to(obthis* s, unsigned long need);

// Whether the stack, `depth` entries deep now, has room for `need` more (else grow_stack_to).
inline bool stack_has_room(const obthis* s, unsigned long depth, unsigned long need)
{
    return s->stack_base && s->stack_capacity >= depth + need;
}

// The growth itself, out of the way of every routine's entry.
bool grow_stack_to(obthis* s, unsigned long need)
{
    const unsigned long depth = ot_stack_depth(s);
    const unsigned long capacity = s->stack_capacity + (need > RT_STACK_MIN_GROWTH ? need : RT_STACK_MIN_GROWTH);
    const unsigned long long bytes = static_cast<unsigned long long>(capacity) * sizeof(OT_STACK_ENTRY);
    if (bytes > 0x7FFFFFFFull)
        return false;
    const auto old_begin = reinterpret_cast<unsigned long>(s->stack_base);
    const unsigned long old_end = old_begin + s->stack_capacity * sizeof(OT_STACK_ENTRY);
    auto* grown = static_cast<OT_STACK_ENTRY*>(
        qwstg_realc(s->storage, s->stack_base, static_cast<size_t>(bytes), s->lvalue_pool));
    if (!grown)
        return false;
    const auto new_begin = reinterpret_cast<unsigned long>(grown);
    if (old_begin && new_begin != old_begin)
        for (unsigned long i = 0; i < depth; ++i) {
            OT_DATA_NODE& n = grown[i].node;
            if (n.data >= old_begin && n.data < old_end)
                n.data = n.data - old_begin + new_begin;
        }
    s->stack_base = grown;
    s->stack_capacity = capacity;
    s->stack_top = grown + depth;
    return true;
}

// The room a run leaves on its thread's stack for what it calls through the handlers' roads (each
// of which may start a run of its own) and for raising an error there: a run that would start with
// less does not start, so that a recursion without end fails its innermost call instead of
// overflowing the stack.
constexpr uintptr_t kStackKept = 64 * 1024;

// A word of the running thread's environment block.
inline uintptr_t environment_word(unsigned long offset)
{
    uintptr_t word;
    asm("movl %%fs:(%1), %0" : "=r"(word) : "r"(offset));
    return word;
}

bool stack_room_left()
{
    // The thread's stack as its environment block describes it: the top (word 1) and the lowest
    // address of its reserve (the deallocation word). A stack it does not describe is not checked.
    const uintptr_t top = environment_word(0x04), floor = environment_word(0xE0C);
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return !(floor < here && here <= top) || here - floor > kStackKept;
}

// Inline: asked at every routine's run, where the channel's word and the options are all it reads
// while nothing traces.
[[gnu::always_inline]] inline bool instruction_tracing_wanted(const obthis* s)
{
    if (sh_dbg_wanted(s->trace) &&
        (sh_dbg_query(s->trace, kTraceInstructions) || sh_dbg_query(s->trace, kTraceInstructionsFull)))
        return true;
    return s->trace_event_switch && s->trace_event_options &&
           *static_cast<const unsigned long*>(s->trace_event_options) != 0;
}

// The unwinder's walk from rt_external_halt towards the activation's frame, which holds `record`.
// A frame's CFA is the stack address just above it, so the first frame whose CFA lies above the
// record is the one that holds it.
struct HaltWalk {
    uintptr_t record;
    bool reachable;
};

_Unwind_Reason_Code walk_frame(_Unwind_Context* context, void* argument)
{
    auto* walk = static_cast<HaltWalk*>(argument);
    if (_Unwind_GetCFA(context) > walk->record) {
        walk->reachable = true;
        return _URC_END_OF_STACK;
    }
    if (!in_this_module(reinterpret_cast<const void*>(_Unwind_GetIP(context))))
        return _URC_END_OF_STACK;
    return _URC_NO_REASON;
}

// True when an exception thrown here would reach the activation through frames of this module
// only; the unwinder walks the same frames the throw would unwind.
bool unwinds_to(const RtActivation* activation)
{
    if (activation->foreign_calls != 0)
        return false;
    HaltWalk walk = {reinterpret_cast<uintptr_t>(activation), false};
    _Unwind_Backtrace(walk_frame, &walk);
    return walk.reachable;
}

// The size in bytes of each instruction (the opcode word and its operand words), as constants
// the fast loop steps by.
#define CMP 0
#define QW_OPCODE(number, name, operands, effect, handler) 2u + 2u * (operands),
constexpr unsigned long kSize[] = {
#include "interpreter/engine/opcodes.def"
};
#undef QW_OPCODE
#undef CMP
static_assert(kSize[SM_PUSH_LOCAL_VAR] == kSize[SM_PUSH_LOCAL_VAR_LV], "the two local pushes step alike");

// True when nothing wants to see a call as its own activation sees it: no debugger, no trace
// of routines, calls or instructions. Asked at every call, so that a trace switched on reaches
// the next one. `traced` says whether the trace channel may write at all (sh_dbg_wanted): a call
// it may write about opens its layers, whose frame writes its own lines.
inline bool calls_unwatched(const obthis* s, bool& traced)
{
    if (s->breakpoints || s->watchpoints || s->step_mode || s->debugger_started || s->remote_debugging ||
        s->mode == OB_MODE_SAVE_NATIVE || s->trace_dev)
        return false;
    // The channel's levels are asked only while it may write at all (a word read without its lock).
    traced = sh_dbg_wanted(s->trace);
    if (traced &&
        (sh_dbg_query(s->trace, kTraceInstructions) || sh_dbg_query(s->trace, kTraceInstructionsFull) ||
         sh_dbg_query(s->trace, kTraceRoutines) || sh_dbg_query(s->trace, kTraceCalls) ||
         sh_dbg_query(s->trace, kTraceEvents)))
        return false;
    return !(s->trace_event_switch && s->trace_event_options &&
             *static_cast<const unsigned long*>(s->trace_event_options) != 0);
}

bool switches(unsigned opcode) { return opcode == SM_EVENTCALL || opcode == SM_CLASS_CALL || opcode == SM_DOTFUNCCALL; }

// SM_RETURN of one value whose node holds it (not an array, a value held apart, a double, a
// longlong or a decimal), with a return slot to take it: SM_RETURN's handler copies the node and
// its group into the slot and marks the value returned, and has nothing more to do for it.
// The value's half, for a return of one value (a Return cell's, whose operands its decoding read).
inline bool returns_value_in_place_node(const OT_DATA_NODE& n)
{
    return !(n.flags & OT_FLAG_ARRAY) && ot_node_style(&n) != OT_STYLE_APART && n.type != OT_TYPE_DOUBLE &&
           n.type != OT_TYPE_LONGLONG && n.type != OT_TYPE_DEC;
}

inline bool returns_value_in_place(const obthis* s, const OT_STACK_ENTRY* top)
{
    return s->return_slot && returns_value_in_place_node(top[-1].node);
}

inline bool returns_in_place(const obthis* s, const unsigned short* ins, const OT_STACK_ENTRY* top)
{
    return rt_operand(ins, 2) == 0 && rt_operand(ins, 1) != 0 && returns_value_in_place(s, top);
}

inline void return_in_place(obthis* s, const OT_STACK_ENTRY* value)
{
    OT_RETURN_VAL* slot = s->return_slot;
    slot->node = value->node;
    slot->group_id = value->group_id;
    s->value_returned = 1;
    s->return_flag = 1;
}

class Activation {
public:
    Activation(obthis* s, OB_PCODE_BLK* block) : s_(s)
    {
        // The result entry cleared word by word: its initializer made a loop of stores.
        result_.node = {0, 0, 0};
        memset(result_.inline_area, 0, sizeof result_.inline_area);
        result_.group_id = 0;
        result_.lvalue = 0;
        base_.block = block;
    }
    ~Activation()
    {
        if (frames_) {
            while (used_)
                frame(--used_).~Frame();
            ::operator delete(frames_);
        }
    }

    // `opened`: the block is the running one of a routine frame just opened (its counter 0), whose
    // close gives the session its caller's counter and block back, so that the run neither saves
    // nor restores them.
    template <bool opened = false>
    unsigned long run(OB_CLASS_ENTRY* class_entry);

private:
    // What a routine's run saves at its entry and gives back at its end.
    struct Entry {
        unsigned long depth;
        unsigned long pc;
        unsigned long class_handle;
        OB_PCODE_BLK* block;
    };
    // What the activation keeps of a routine running in it: its block, its exception dispatches,
    // and its decoded form, taken at the first backward jump from the block, which keeps it once a
    // run of the routine has jumped back kHotJumps times; a routine that keeps leaving it
    // (kMaxLeaves) goes on in the instruction loop alone. Where the block keeps none (a block
    // outside the storage layer, or code that changed under a kept form) the activation owns it.
    struct Routine {
        OB_PCODE_BLK* block;
        unsigned long dispatches = 0;
        bool dispatch_declined = false;
        qw::engine::CellTable cells;
        std::unique_ptr<qw::engine::Cells> own_cells;
        unsigned long back_jumps = 0;
        unsigned long leaves = 0;
        bool no_cells = false;
    };
    // A routine called by a routine of this activation and run in it (a script-to-script call
    // switched here instead of through the call's layers and an activation of its own): the
    // call's layers, the called routine's entry and its own state, and where its caller goes on.
    struct Frame {
        qw::engine::SwitchedCall call;
        Entry entry;
        Routine callee;
        // The caller's cell after the call, where its run goes on when the call returns to the
        // offset after it (null for a call from the instruction loop).
        const qw::engine::Cell* resume;
        // The caller's locals as its cells held them, and the routine instance they are of: the
        // view stands while that instance is the running one again.
        qw::instructions::LocalsView locals;
        const OB_ROUTINE_INST* routine_inst;
        // The called routine's first cell, where its decoded form has one.
        const qw::engine::Cell* first;
    };
    static constexpr unsigned kFrames = 32;
    // Leaf: the call ran its routine as a leaf (leaf_call) and the caller goes on after it.
    enum class Switch { Declined, Entered, Done, Leaf };

    // `opened`: the routine's frame was opened by a call switched here, which set the session's
    // counter (0) and block (the running routine's) already.
    template <bool opened = false>
    bool begin(unsigned short class_id, Entry& e, unsigned long& result, long& last);
    // `switched`: the end of a routine a call switched in, whose frame's close gives the session
    // its caller's counter and block back.
    template <bool switched = false>
    unsigned long end(const Entry& e, unsigned long result, long last);
    Frame& frame(unsigned i) { return frames_[i]; }
    // `hot`: the call is made from the caller's decoded form, so that a routine called there is
    // decoded too (kept with its block) if it is not yet.
    // `traced`: calls_unwatched's answer of whether the trace channel may write.
    Switch switch_in(const unsigned short* ins, long& last, bool hot, const qw::engine::Cell* resume, bool traced);
    [[gnu::noinline]] Switch open_switched(const qw::engine::ScriptCall& call, long& last, bool hot,
                                           const qw::engine::Cell* resume);
    long leave_switched(unsigned long exec_result);
    long return_to_caller(long last);
    long resume(long last);

    // How the decoded loop hands the routine back: to the instruction loop at pc and top, to its
    // end (pc and top still to be written), or with the session's pc and top already written.
    enum class CellExit { Instructions, Done, Written };

    // The instruction loop keeps its counter, stack top, locals view and answer in registers where
    // it can: a variable whose address a call outside the loop takes lives in memory, and every
    // instruction would wait for the last one's store of it. The calls that take them by reference
    // get copies: these two, inline around the calls, and switch_in's answer at its call.
    long fast_loop(bool resumed = false);
    [[gnu::always_inline]] CellExit cells(const qw::engine::Cell* c, unsigned long& pc, OT_STACK_ENTRY*& top,
                                          qw::instructions::LocalsView& locals, bool& native_save, long& last)
    {
        unsigned long p = pc;
        OT_STACK_ENTRY* t = top;
        qw::instructions::LocalsView l = locals;
        bool n = native_save;
        long a = last;
        const CellExit exit = cell_loop(c, p, t, l, n, a);
        pc = p;
        top = t;
        locals = l;
        native_save = n;
        last = a;
        return exit;
    }
    [[gnu::always_inline]] bool after_instruction_kept(long& last)
    {
        long a = last;
        const bool go_on = after_instruction(a);
        last = a;
        return go_on;
    }
    // Whether a call just switched a routine in, which the loop then runs from its first
    // instruction; the mark is taken.
    bool took_switch()
    {
        const bool was = switched_;
        switched_ = false;
        return was;
    }
    CellExit cell_loop(const qw::engine::Cell* c, unsigned long& pc, OT_STACK_ENTRY*& top, qw::instructions::LocalsView& locals,
                       bool& native_save, long& last);
    bool decode();
    long debug_loop();
    // Steps 4c and 4d after a handler: exception dispatch and the halt flag. False ends the loop.
    bool after_instruction(long& last);
    bool fetch(const unsigned short*& instruction, unsigned& opcode, long& last);
    void repair_stack(long last, unsigned long entry_depth);

    obthis* s_;
    OT_STACK_ENTRY result_;
    // The routine the activation was made for, and the one running now: that one or the innermost
    // switched in (the caller's state stays where it is while its call runs).
    Routine base_;
    Routine* r_ = &base_;
    // The routines switched in, innermost last, in a block of the heap made at the first switch
    // (not in this frame of the C++ stack, which a deep recursion on the other roads repeats);
    // their records do not move while they run (a call's hold on its instance is a slot inside
    // one). Set when a loop hands the activation a routine just switched in.
    Frame* frames_ = nullptr;
    unsigned short used_ = 0;  // at most kFrames
    bool switched_ = false;
};

constexpr unsigned long kHotJumps = 64;
constexpr unsigned long kMaxLeaves = 4096;

bool Activation::fetch(const unsigned short*& instruction, unsigned& opcode, long& last)
{
    instruction = r_->block->code + s_->pc / 2;
    opcode = *instruction;
    if (opcode >= RT_OPCODE_COUNT) {
        // Code from a library file that the loader has not vouched for: end cleanly. The counter
        // stands past the opcode word, as for every raising instruction, so the error's line is
        // this instruction's.
        s_->pc += 2;
        rt_error(s_, RT_ERR_NOOP);
        last = 0;
        return false;
    }
    return true;
}

bool Activation::after_instruction(long& last)
{
    if (s_->pending_exception) {
        ++r_->dispatches;
        if (!rt_exception_dispatch(s_)) {
            r_->dispatch_declined = true;
            last = 1;
            return false;
        }
    }
    if (s_->halt)
        last = 0;
    return true;
}

// The loop of a routine run without debugger or instruction trace. The program counter, the
// stack top and the locals live in local variables and go to the session only around what can
// look at them (a handler, the exception dispatch, the end of the loop). The instructions every
// expression and loop runs (long, int, uint and boolean constants, a variable's reference, their
// arithmetic and comparisons, an int made a long, jumps, pushes of locals, assignment and increment
// of a long, int or uint variable's own node, a call's result pushed in place of its arguments, the
// return of a value its node holds) run here from their inline bodies, each stepping the counter by
// its own fixed size. Those bodies raise nothing and set no flag (but the
// return's, which ends the routine or goes on with the caller a call switched in), so nothing is
// tested after them; the others, and the cases the bodies leave to their
// handlers (mode 3, reference packs, a zero divisor), are called through the dispatch rows, and
// only after such a call are the return flag, a pending exception and the halt flag looked at. A
// halt set from another thread is seen at the next call or backward jump.
long Activation::fast_loop(bool resumed)
{
    using namespace qw::instructions;
    obthis* const s = s_;
    OT_STACK_ENTRY* const result = &result_;
    long last;
    const unsigned short* code;
    unsigned long end;
    unsigned long pc;
    OT_STACK_ENTRY* top;
    LocalsView locals;
    bool native_save;
    OB_PCODE_BLK* block;
    // The running routine from the session's counter and stack top: at the loop's start, and
    // when a call switches a routine in or a switched routine returns into its caller here.
enter:
    block = r_->block;
    code = r_->block->code;
    end = code ? r_->block->work_code_length : 0;
    last = 1;
    pc = s->pc;
    top = s->stack_top;
    // The locals as the running routine holds them, and whether the session saves a native
    // library; a handler may run other routines or change the mode, so both are read again
    // after each.
    locals = locals_of(s);
    native_save = s->mode == OB_MODE_SAVE_NATIVE;
    if (s->return_flag)
        return last;
    // A caller whose call returned goes on in its cells where it was in them.
    if (resumed && r_->cells.cells && !native_save && !r_->no_cells)
        if (const qw::engine::Cell* c = r_->cells.starting_at(pc))
            switch (cells(c, pc, top, locals, native_save, last)) {
            case CellExit::Instructions:
                if (r_->block != block)
                    goto moved;
                break;
            case CellExit::Done: goto done;
            case CellExit::Written:
                if (!took_switch())
                    return last;
                resumed = false;
                goto enter;
            }
    for (;;) {
        if (pc >= end)
            break;
        const unsigned short* ins = code + pc / 2;
        const unsigned opcode = *ins;
        switch (opcode) {
        case SM_PUSH_LOCAL_VAR:
        case SM_PUSH_LOCAL_VAR_LV:
            if (native_save)
                goto call;
            pc += kSize[SM_PUSH_LOCAL_VAR];
            if (!push_local(locals, top, rt_operand(ins, 1), opcode == SM_PUSH_LOCAL_VAR_LV)) {
                last = 0;
                goto done;
            }
            continue;
        case SM_PUSH_CONST_LONG:
            pc += kSize[SM_PUSH_CONST_LONG];
            push_inline32(top, rt_operand32(ins, 1), OT_FLAGS_INLINE32, OT_TYPE_LONG);
            continue;
        case SM_ADD_LONG: pc += kSize[SM_ADD_LONG]; integer_binary<Int32, Add>(top); continue;
        case SM_SUB_LONG: pc += kSize[SM_SUB_LONG]; integer_binary<Int32, Sub>(top); continue;
        case SM_MULT_LONG: pc += kSize[SM_MULT_LONG]; integer_binary<Int32, Mul>(top); continue;
        case SM_MOD_LONG:
            if (Int32::get(top - 1) == 0)
                goto call;
            pc += kSize[SM_MOD_LONG];
            modulo_integer<Int32>(s, top);
            continue;
        case SM_EQ_LONG: pc += kSize[SM_EQ_LONG]; numeric<Int32, Eq>(top); continue;
        case SM_NE_LONG: pc += kSize[SM_NE_LONG]; numeric<Int32, Ne>(top); continue;
        case SM_LT_LONG: pc += kSize[SM_LT_LONG]; numeric<Int32, Lt>(top); continue;
        case SM_LE_LONG: pc += kSize[SM_LE_LONG]; numeric<Int32, Le>(top); continue;
        case SM_GT_LONG: pc += kSize[SM_GT_LONG]; numeric<Int32, Gt>(top); continue;
        case SM_GE_LONG: pc += kSize[SM_GE_LONG]; numeric<Int32, Ge>(top); continue;
        case SM_PUSH_CONST_INT:
            pc += kSize[SM_PUSH_CONST_INT];
            push_inline16(top, rt_operand(ins, 1), OT_TYPE_INT);
            continue;
        case SM_PUSH_CONST_UINT:
            pc += kSize[SM_PUSH_CONST_UINT];
            push_inline16(top, rt_operand(ins, 1), OT_TYPE_UINT);
            continue;
        case SM_PUSH_CONST_BOOL:
            pc += kSize[SM_PUSH_CONST_BOOL];
            push_inline16(top, rt_operand(ins, 1), OT_TYPE_BOOL);
            continue;
        case SM_ADD_INT: pc += kSize[SM_ADD_INT]; integer_binary<Int16, Add>(top); continue;
        case SM_SUB_INT: pc += kSize[SM_SUB_INT]; integer_binary<Int16, Sub>(top); continue;
        case SM_MULT_INT: pc += kSize[SM_MULT_INT]; integer_binary<Int16, Mul>(top); continue;
        case SM_ADD_UINT: pc += kSize[SM_ADD_UINT]; integer_binary<UInt16, Add>(top); continue;
        case SM_SUB_UINT: pc += kSize[SM_SUB_UINT]; integer_binary<UInt16, Sub>(top); continue;
        case SM_MULT_UINT: pc += kSize[SM_MULT_UINT]; integer_binary<UInt16, Mul>(top); continue;
        case SM_EQ_INT:
        case SM_EQ_BOOL: pc += kSize[SM_EQ_INT]; numeric<Int16, Eq>(top); continue;
        case SM_NE_INT:
        case SM_NE_BOOL: pc += kSize[SM_NE_INT]; numeric<Int16, Ne>(top); continue;
        case SM_LT_INT: pc += kSize[SM_LT_INT]; numeric<Int16, Lt>(top); continue;
        case SM_LE_INT: pc += kSize[SM_LE_INT]; numeric<Int16, Le>(top); continue;
        case SM_GT_INT: pc += kSize[SM_GT_INT]; numeric<Int16, Gt>(top); continue;
        case SM_GE_INT: pc += kSize[SM_GE_INT]; numeric<Int16, Ge>(top); continue;
        case SM_EQ_UINT: pc += kSize[SM_EQ_UINT]; numeric<UInt16, Eq>(top); continue;
        case SM_NE_UINT: pc += kSize[SM_NE_UINT]; numeric<UInt16, Ne>(top); continue;
        case SM_LT_UINT: pc += kSize[SM_LT_UINT]; numeric<UInt16, Lt>(top); continue;
        case SM_LE_UINT: pc += kSize[SM_LE_UINT]; numeric<UInt16, Le>(top); continue;
        case SM_GT_UINT: pc += kSize[SM_GT_UINT]; numeric<UInt16, Gt>(top); continue;
        case SM_GE_UINT: pc += kSize[SM_GE_UINT]; numeric<UInt16, Ge>(top); continue;
        case SM_CNV_INT_TO_LONG:
            pc += kSize[SM_CNV_INT_TO_LONG];
            int_to_long(top, rt_operand(ins, 1));
            continue;
        case SM_POP_N_TIMES:
            // The arguments of the call just made give way to its result.
            pc += kSize[SM_POP_N_TIMES];
            top -= rt_operand(ins, 1);
            ot_stack_copy(top++, result);
            continue;
        case SM_RETURN:
            if (native_save || !returns_in_place(s, ins, top))
                goto call;
            s->pc = pc + kSize[SM_RETURN];
            s->stack_top = top - 1;
            return_in_place(s, top - 1);
            if (!used_)
                return last;
            // A routine switched in returns into its caller, which goes on here as it goes on
            // after its call instruction's handler (what run() and resume() do otherwise).
            last = return_to_caller(last);
            if (s->pending_exception || s->halt)
                if (!after_instruction_kept(last))
                    return last;
            if (!last || s->return_flag)
                return last;
            resumed = true;
            goto enter;
        case SM_JUMP: {
            const unsigned long target = rt_operand(ins, 1);
            if (target <= pc) {
                if (s->halt) {
                    last = 0;
                    goto done;
                }
                pc = target;
                goto back_jump;
            }
            pc = target;
            continue;
        }
        case SM_JUMPTRUE:
        case SM_JUMPFALSE: {
            const bool taken = opcode == SM_JUMPTRUE ? jumps_on_true(--top) : jumps_on_false(--top);
            if (!taken) {
                pc += kSize[SM_JUMPTRUE];
                continue;
            }
            const unsigned long target = rt_operand(ins, 1);
            if (target <= pc) {
                if (s->halt) {
                    last = 0;
                    goto done;
                }
                pc = target;
                goto back_jump;
            }
            pc = target;
            continue;
        }
#define QW_ASSIGN_OWN_NODE(OPCODE, T)                                                              \
    case OPCODE: {                                                                                 \
        if (rt_operand(ins, 1) != 0)                                                               \
            goto call;                                                                             \
        pc += kSize[OPCODE];                                                                       \
        const OT_STACK_ENTRY* value = --top;                                                       \
        auto* n = static_cast<OT_DATA_NODE*>(ot_node_ptr(&(--top)->node));                         \
        if (!n) {                                                                                  \
            last = 0;                                                                              \
            goto done;                                                                             \
        }                                                                                          \
        assign_node<T>(n, value);                                                                  \
        continue;                                                                                  \
    }
#define QW_INCR_OWN_NODE(OPCODE, T)                                                                \
    case OPCODE: {                                                                                 \
        if (rt_operand(ins, 1) != 0)                                                               \
            goto call;                                                                             \
        pc += kSize[OPCODE];                                                                       \
        auto* n = static_cast<OT_DATA_NODE*>(ot_node_ptr(&(--top)->node));                         \
        if (!n) {                                                                                  \
            last = 0;                                                                              \
            goto done;                                                                             \
        }                                                                                          \
        step_node<T>(n, 1);                                                                        \
        continue;                                                                                  \
    }
        QW_ASSIGN_OWN_NODE(SM_ASSIGN_LONG, Int32)
        QW_ASSIGN_OWN_NODE(SM_ASSIGN_INT, Int16)
        QW_ASSIGN_OWN_NODE(SM_ASSIGN_UINT, UInt16)
        QW_INCR_OWN_NODE(SM_INCR_LONG, Int32)
        QW_INCR_OWN_NODE(SM_INCR_INT, Int16)
        QW_INCR_OWN_NODE(SM_INCR_UINT, UInt16)
#undef QW_ASSIGN_OWN_NODE
#undef QW_INCR_OWN_NODE
        default:
            if (opcode >= RT_OPCODE_COUNT) {
                // Code from a library file that the loader has not vouched for: end cleanly (the
                // counter past the opcode word, so the error's line is this instruction's).
                s->pc = pc + 2;
                s->stack_top = top;
                rt_error(s, RT_ERR_NOOP);
                return 0;
            }
            if (opcode == SM_PUSH_CONST_REF) {
                // sm_push_const_ref's body: the variable's address as a reference (no flags, the
                // entry's type word left as it is) in the current group.
                pc += kSize[SM_PUSH_CONST_REF];
                top->node.data = rt_operand32(ins, 1);
                top->node.flags = 0;
                top->group_id = rt_current_group_id(s);
                top->lvalue = 0;
                ++top;
                continue;
            }
        call:
            s->pc = pc + rt_dispatch_rows[opcode].advance;
            s->stack_top = top;
            bool traced = false;
            if (switches(opcode) && used_ < kFrames && calls_unwatched(s, traced)) {
                long answer = last;
                const Switch taken = switch_in(ins, answer, false, nullptr, traced);
                last = answer;
                if (taken == Switch::Entered) {
                    // The called routine runs here from its first instruction, in its cells where
                    // it has its decoded form.
                    took_switch();
                    resumed = r_->cells.cells != nullptr;
                    goto enter;
                }
                if (taken == Switch::Done || taken == Switch::Leaf)
                    goto called;
            }
            last = rt_dispatch_rows[opcode].handler(s, ins, s, result, 0);
        called:
            if (s->pending_exception || s->halt) {
                const bool go_on = after_instruction_kept(last);
                pc = s->pc;
                top = s->stack_top;
                if (!go_on)
                    return last;
            }
            pc = s->pc;
            top = s->stack_top;
            locals = locals_of(s);
            native_save = s->mode == OB_MODE_SAVE_NATIVE;
            if (!last || s->return_flag)
                return last;
            continue;
        }
    back_jump:
        // A loop turns: once it is hot, the rest of the run goes through the decoded form.
        if (native_save || r_->no_cells)
            continue;
        if (!r_->cells.cells &&
            ((++r_->back_jumps < kHotJumps && !__atomic_load_n(&r_->block->decoded, __ATOMIC_RELAXED)) ||
             !decode()))
            continue;
        if (const qw::engine::Cell* c = r_->cells.starting_at(pc)) {
            switch (cells(c, pc, top, locals, native_save, last)) {
            case CellExit::Instructions:
                if (r_->block != block)
                    goto moved;
                continue;
            case CellExit::Done: goto done;
            case CellExit::Written:
                if (!took_switch())
                    return last;
                resumed = false;
                goto enter;
            }
        }
    }
done:
    s->pc = pc;
    s->stack_top = top;
    return last;
moved:
    // The cells left off in another routine than this loop's (one they switched in, or a caller
    // they returned to): the instruction loop goes on with it where they left it.
    s->pc = pc;
    s->stack_top = top;
    resumed = false;
    goto enter;
}

// The decoded form a block keeps, when it was made for the block's code as it stands.
const qw::engine::KeptCells* kept_cells(OB_PCODE_BLK* block)
{
    const auto* kept = static_cast<const qw::engine::KeptCells*>(__atomic_load_n(&block->decoded, __ATOMIC_ACQUIRE));
    return kept && kept->code == block->code && kept->end == block->work_code_length ? kept : nullptr;
}

bool Activation::decode()
{
    using namespace qw::engine;
    Routine& r = *r_;
    OB_PCODE_BLK* const block = r.block;
    if (const KeptCells* kept = kept_cells(block)) {
        r.cells = kept->table;
        return true;
    }
    auto made = std::make_unique<Cells>();
    decode_cells(block->code, block->work_code_length, *made);
    r.cells = made->table();
    unsigned long pc = 0;
    OT_STACK_ENTRY* top = nullptr;
    qw::instructions::LocalsView locals;
    bool native_save = false;
    long last = 1;
    cell_loop(nullptr, pc, top, locals, native_save, last);  // the places of the cells
    // Kept in the block's own storage, which frees it with the block; another session that made
    // its own at the same time keeps the first.
    if (!block->decoded)
        if (void* memory = qw::storage::alc_beside(block, kept_size(*made))) {
            KeptCells* kept = keep_cells(*made, block->code, block->work_code_length, memory);
            void* none = nullptr;
            if (__atomic_compare_exchange_n(&block->decoded, &none, kept, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
                r.cells = kept->table;
                return true;
            }
            qwstg_fee(s_->storage, memory);
            if (const KeptCells* first = kept_cells(block)) {
                r.cells = first->table;
                return true;
            }
        }
    r.own_cells = std::move(made);
    return true;
}

// The decoded loop: the same bodies as the instruction loop, one indirect jump from cell to cell.
// A cell that meets what its bodies leave to a handler, or the halt flag at a backward jump,
// changes nothing and hands the routine to the instruction loop at its own first offset, which
// runs the instructions one by one from there.
Activation::CellExit Activation::cell_loop(const qw::engine::Cell* c, unsigned long& pc, OT_STACK_ENTRY*& top_out,
                                           qw::instructions::LocalsView& locals_out, bool& native_save, long& last)
{
    using namespace qw::instructions;
    using qw::engine::CellKind;
    static const void* const ops[] = {
        &&call, &&push_local, &&push_local_lv, &&push_const,
        &&add, &&sub, &&mul, &&mod,
        &&eq, &&ne, &&lt, &&le, &&gt, &&ge,
        &&jump, &&jump_true, &&jump_false,
        &&assign, &&incr,
        &&local_const_add, &&local_const_sub, &&local_const_mul, &&local_const_mod,
        &&add_assign, &&sub_assign, &&mul_assign, &&mod_assign,
        &&local_incr, &&local_lv_local,
        &&eq_true, &&eq_false, &&ne_true, &&ne_false, &&lt_true, &&lt_false,
        &&le_true, &&le_false, &&gt_true, &&gt_false, &&ge_true, &&ge_false,
        &&local_append_const, &&local_length,
        &&push_const16,
        &&add_int, &&sub_int, &&mul_int, &&add_uint, &&sub_uint, &&mul_uint,
        &&eq_int, &&ne_int, &&lt_int, &&le_int, &&gt_int, &&ge_int,
        &&eq_uint, &&ne_uint, &&lt_uint, &&le_uint, &&gt_uint, &&ge_uint,
        &&assign_int, &&assign_uint, &&incr_int, &&incr_uint,
        &&int_to_long,
        &&local_const_add_int, &&local_const_sub_int, &&local_const_mul_int,
        &&local_const_add_uint, &&local_const_sub_uint, &&local_const_mul_uint,
        &&eq_int_true, &&eq_int_false, &&ne_int_true, &&ne_int_false, &&lt_int_true, &&lt_int_false,
        &&le_int_true, &&le_int_false, &&gt_int_true, &&gt_int_false, &&ge_int_true, &&ge_int_false,
        &&eq_uint_true, &&eq_uint_false, &&ne_uint_true, &&ne_uint_false, &&lt_uint_true, &&lt_uint_false,
        &&le_uint_true, &&le_uint_false, &&gt_uint_true, &&gt_uint_false, &&ge_uint_true, &&ge_uint_false,
        &&add_assign_int, &&sub_assign_int, &&mul_assign_int, &&add_assign_uint, &&sub_assign_uint,
        &&mul_assign_uint,
        &&local_self_add_int, &&local_self_sub_int, &&local_self_mul_int,
        &&local_self_add_uint, &&local_self_sub_uint, &&local_self_mul_uint,
        &&local_set_int, &&local_set_uint,
        &&local_int_to_long,
        &&local_add_local, &&local_add_local_int,
        &&pop_n_times,
        &&unbounded_bound, &&simple_bound, &&index_lv, &&index,
        &&top_eq_true, &&top_eq_false, &&top_ne_true, &&top_ne_false, &&top_lt_true, &&top_lt_false,
        &&top_le_true, &&top_le_false, &&top_gt_true, &&top_gt_false, &&top_ge_true, &&top_ge_false,
        &&locals_eq_true, &&locals_eq_false, &&locals_ne_true, &&locals_ne_false, &&locals_lt_true,
        &&locals_lt_false, &&locals_le_true, &&locals_le_false, &&locals_gt_true, &&locals_gt_false,
        &&locals_ge_true, &&locals_ge_false,
        &&ret,
        &&pop_assign,
        &&end, &&leave,
    };
    static_assert(sizeof ops / sizeof ops[0] == static_cast<unsigned>(CellKind::Count), "one place per cell kind");
    if (!c) {
        // Only the places: done once, before the cells are run or kept.
        for (unsigned long i = 0; i < r_->cells.count; ++i)
            r_->cells.cells[i].op = ops[static_cast<unsigned>(r_->cells.cells[i].kind)];
        return CellExit::Instructions;
    }
    obthis* const s = s_;
    OT_STACK_ENTRY* const result = &result_;
    OT_STACK_ENTRY* t;
    // Kept in registers here, handed back on every way out.
    OT_STACK_ENTRY* top = top_out;
    qw::instructions::LocalsView locals = locals_out;

#define QW_EXIT(how)                                                                               \
    do {                                                                                           \
        top_out = top;                                                                             \
        locals_out = locals;                                                                       \
        return how;                                                                                \
    } while (0)
#define QW_NEXT(to)                                                                                \
    do {                                                                                           \
        c = (to);                                                                                  \
        goto* c->op;                                                                               \
    } while (0)
#define QW_LEAVE_HERE()                                                                            \
    do {                                                                                           \
        pc = c->pc;                                                                                \
        if (++r_->leaves >= kMaxLeaves)                                                            \
            r_->no_cells = true;                                                                   \
        QW_EXIT(CellExit::Instructions);                                                           \
    } while (0)
    // A taken jump from the stack top t: backward with the halt flag set, the instruction loop
    // stops the routine; a target where no cell starts goes back to the instruction loop.
#define QW_TAKE()                                                                                  \
    do {                                                                                           \
        if (c->target_pc <= c->jump_pc && s->halt)                                                 \
            QW_LEAVE_HERE();                                                                       \
        top = t;                                                                                   \
        if (!c->target) {                                                                          \
            pc = c->target_pc;                                                                     \
            QW_EXIT(CellExit::Instructions);                                                       \
        }                                                                                          \
        QW_NEXT(c->target);                                                                        \
    } while (0)
#define QW_LOCAL_OR_LEAVE()                                                                        \
    do {                                                                                           \
        if (c->x >= locals.count)                                                                  \
            QW_LEAVE_HERE();                                                                       \
    } while (0)
    // A local compared with a constant, the jump on the answer: what the local's push, the
    // constant's, the compare and the jump do, read from the local's node. The compare's answer is
    // null with the local; SM_JUMPTRUE jumps only on a true that is not null, SM_JUMPFALSE on
    // anything else.
#define QW_COMPARE_JUMP_AS(T, R, on_true)                                                          \
    do {                                                                                           \
        QW_LOCAL_OR_LEAVE();                                                                       \
        const OT_DATA_NODE* n = reinterpret_cast<const OT_DATA_NODE*>(&locals.entries[c->x].data); \
        const bool holds = !ot_node_is_null(n) && R::of(node_value<T>(n), static_cast<typename T::V>(c->k)); \
        t = top;                                                                                   \
        if (on_true ? !holds : holds)                                                              \
            QW_NEXT(c + 1);                                                                        \
        QW_TAKE();                                                                                 \
    } while (0)
#define QW_COMPARE_JUMP(R, on_true) QW_COMPARE_JUMP_AS(Int32, R, on_true)
    // The value on the top compared with a long constant, or two long locals compared, and the
    // jump on the answer, as the compare and the jump do: null with either operand.
#define QW_TOP_CONST_JUMP(R, on_true)                                                              \
    do {                                                                                           \
        t = top - 1;                                                                               \
        const bool holds = !is_null(t) && R::of(Int32::get(t), static_cast<long>(c->k));           \
        if (on_true ? !holds : holds) {                                                            \
            top = t;                                                                               \
            QW_NEXT(c + 1);                                                                        \
        }                                                                                          \
        QW_TAKE();                                                                                 \
    } while (0)
#define QW_LOCALS_JUMP(R, on_true)                                                                 \
    do {                                                                                           \
        if (c->x >= locals.count || c->y >= locals.count)                                          \
            QW_LEAVE_HERE();                                                                       \
        const OT_DATA_NODE* a = reinterpret_cast<const OT_DATA_NODE*>(&locals.entries[c->x].data); \
        const OT_DATA_NODE* b = reinterpret_cast<const OT_DATA_NODE*>(&locals.entries[c->y].data); \
        const bool holds = !ot_node_is_null(a) && !ot_node_is_null(b) &&                           \
                           R::of(node_value<Int32>(a), node_value<Int32>(b));                      \
        t = top;                                                                                   \
        if (on_true ? !holds : holds)                                                              \
            QW_NEXT(c + 1);                                                                        \
        QW_TAKE();                                                                                 \
    } while (0)
#define QW_COMPARE_JUMP16(T, R, on_true) QW_COMPARE_JUMP_AS(T, R, on_true)
#define QW_OPERATOR_ASSIGN_AS(T, ...)                                                              \
    do {                                                                                           \
        auto* n = static_cast<OT_DATA_NODE*>(ot_node_ptr(&(top - 3)->node));                       \
        if (!n)                                                                                    \
            QW_LEAVE_HERE();                                                                       \
        __VA_ARGS__;                                                                               \
        const OT_STACK_ENTRY* value = --top;                                                       \
        --top;                                                                                     \
        assign_node<T>(n, value);                                                                  \
        QW_NEXT(c + 1);                                                                            \
    } while (0)
#define QW_OPERATOR_ASSIGN(...) QW_OPERATOR_ASSIGN_AS(Int32, __VA_ARGS__)

    // A local and a long constant pushed, then the operator.
#define QW_LOCAL_CONST(...)                                                                        \
    do {                                                                                           \
        QW_LOCAL_OR_LEAVE();                                                                       \
        push_local(locals, top, c->x, false);                                                      \
        push_inline32(top, c->k, OT_FLAGS_INLINE32, OT_TYPE_LONG);                                 \
        __VA_ARGS__;                                                                               \
        QW_NEXT(c + 1);                                                                            \
    } while (0)
    // A local and a 16-bit constant pushed, then the operator.
#define QW_LOCAL_CONST16(...)                                                                      \
    do {                                                                                           \
        QW_LOCAL_OR_LEAVE();                                                                       \
        push_local(locals, top, c->x, false);                                                      \
        push_inline16(top, static_cast<unsigned short>(c->k), c->y);                              \
        __VA_ARGS__;                                                                               \
        QW_NEXT(c + 1);                                                                            \
    } while (0)
    // "v = v op constant" on the local's own node: the value wraps as the operator's, and the
    // null bit stays (the sum is null with v, and the assignment gives v the sum's).
#define QW_LOCAL_SELF(T, OP)                                                                       \
    do {                                                                                           \
        QW_LOCAL_OR_LEAVE();                                                                       \
        using U = typename Unsigned<T>::U;                                                         \
        auto* n = reinterpret_cast<OT_DATA_NODE*>(&locals.entries[c->x].data);                     \
        set_node_value<T>(n, static_cast<typename T::V>(OP::apply(                                 \
                                 static_cast<U>(node_value<T>(n)), static_cast<U>(static_cast<typename T::V>(c->k))))); \
        QW_NEXT(c + 1);                                                                            \
    } while (0)
    // "v = constant": the value, and the null bit cleared.
#define QW_LOCAL_SET(T)                                                                            \
    do {                                                                                           \
        QW_LOCAL_OR_LEAVE();                                                                       \
        auto* n = reinterpret_cast<OT_DATA_NODE*>(&locals.entries[c->x].data);                     \
        set_node_value<T>(n, static_cast<typename T::V>(c->k));                                    \
        set_null_bit(n, false);                                                                    \
        QW_NEXT(c + 1);                                                                            \
    } while (0)
    // "a = a + b" on long a's own node, b long or an int made a long: the sum wraps, and is null
    // with either.
#define QW_LOCAL_ADD_LOCAL(B)                                                                      \
    do {                                                                                           \
        if (c->x >= locals.count || c->y >= locals.count)                                          \
            QW_LEAVE_HERE();                                                                       \
        auto* a = reinterpret_cast<OT_DATA_NODE*>(&locals.entries[c->x].data);                     \
        const auto* b = reinterpret_cast<const OT_DATA_NODE*>(&locals.entries[c->y].data);         \
        const bool null = ot_node_is_null(a) || ot_node_is_null(b);                                \
        set_node_value<Int32>(a, static_cast<long>(static_cast<uint32_t>(node_value<Int32>(a)) +   \
                                                   static_cast<uint32_t>(static_cast<long>(node_value<B>(b))))); \
        set_null_bit(a, null);                                                                     \
        QW_NEXT(c + 1);                                                                            \
    } while (0)

    goto* (c->op ? c->op : ops[static_cast<unsigned>(c->kind)]);

push_local:
    QW_LOCAL_OR_LEAVE();
    push_local(locals, top, c->x, false);
    QW_NEXT(c + 1);
push_local_lv:
    QW_LOCAL_OR_LEAVE();
    push_local(locals, top, c->x, true);
    QW_NEXT(c + 1);
push_const:
    push_inline32(top, c->k, OT_FLAGS_INLINE32, OT_TYPE_LONG);
    QW_NEXT(c + 1);
add: integer_binary<Int32, Add>(top); QW_NEXT(c + 1);
sub: integer_binary<Int32, Sub>(top); QW_NEXT(c + 1);
mul: integer_binary<Int32, Mul>(top); QW_NEXT(c + 1);
mod:
    if (Int32::get(top - 1) == 0)
        QW_LEAVE_HERE();
    modulo_integer<Int32>(s, top);
    QW_NEXT(c + 1);
eq: numeric<Int32, Eq>(top); QW_NEXT(c + 1);
ne: numeric<Int32, Ne>(top); QW_NEXT(c + 1);
lt: numeric<Int32, Lt>(top); QW_NEXT(c + 1);
le: numeric<Int32, Le>(top); QW_NEXT(c + 1);
gt: numeric<Int32, Gt>(top); QW_NEXT(c + 1);
ge: numeric<Int32, Ge>(top); QW_NEXT(c + 1);
jump:
    t = top;
    QW_TAKE();
jump_true:
    t = top - 1;
    if (!jumps_on_true(t)) {
        top = t;
        QW_NEXT(c + 1);
    }
    QW_TAKE();
jump_false:
    t = top - 1;
    if (!jumps_on_false(t)) {
        top = t;
        QW_NEXT(c + 1);
    }
    QW_TAKE();
assign: {
    auto* n = static_cast<OT_DATA_NODE*>(ot_node_ptr(&(top - 2)->node));
    if (!n)
        QW_LEAVE_HERE();
    assign_node<Int32>(n, top - 1);
    top -= 2;
    QW_NEXT(c + 1);
}
incr: {
    auto* n = static_cast<OT_DATA_NODE*>(ot_node_ptr(&(top - 1)->node));
    if (!n)
        QW_LEAVE_HERE();
    step_node<Int32>(n, 1);
    --top;
    QW_NEXT(c + 1);
}
local_const_add: QW_LOCAL_CONST(integer_binary<Int32, Add>(top));
local_const_sub: QW_LOCAL_CONST(integer_binary<Int32, Sub>(top));
local_const_mul: QW_LOCAL_CONST(integer_binary<Int32, Mul>(top));
local_const_mod: QW_LOCAL_CONST(modulo_integer<Int32>(s, top));
add_assign: QW_OPERATOR_ASSIGN(integer_binary<Int32, Add>(top));
sub_assign: QW_OPERATOR_ASSIGN(integer_binary<Int32, Sub>(top));
mul_assign: QW_OPERATOR_ASSIGN(integer_binary<Int32, Mul>(top));
mod_assign:
    if (Int32::get(top - 1) == 0)
        QW_LEAVE_HERE();
    QW_OPERATOR_ASSIGN(modulo_integer<Int32>(s, top));
local_incr:
    QW_LOCAL_OR_LEAVE();
    step_node<Int32>(reinterpret_cast<OT_DATA_NODE*>(&locals.entries[c->x].data), 1);
    QW_NEXT(c + 1);
local_lv_local:
    if (c->x >= locals.count || c->y >= locals.count)
        QW_LEAVE_HERE();
    push_local(locals, top, c->x, true);
    push_local(locals, top, c->y, false);
    QW_NEXT(c + 1);
eq_true: QW_COMPARE_JUMP(Eq, true);
eq_false: QW_COMPARE_JUMP(Eq, false);
ne_true: QW_COMPARE_JUMP(Ne, true);
ne_false: QW_COMPARE_JUMP(Ne, false);
lt_true: QW_COMPARE_JUMP(Lt, true);
lt_false: QW_COMPARE_JUMP(Lt, false);
le_true: QW_COMPARE_JUMP(Le, true);
le_false: QW_COMPARE_JUMP(Le, false);
gt_true: QW_COMPARE_JUMP(Gt, true);
gt_false: QW_COMPARE_JUMP(Gt, false);
ge_true: QW_COMPARE_JUMP(Ge, true);
ge_false: QW_COMPARE_JUMP(Ge, false);
local_append_const:
    QW_LOCAL_OR_LEAVE();
    if (!append_constant_string(s, reinterpret_cast<OT_DATA_NODE*>(&locals.entries[c->x].data), c->k, result))
        QW_LEAVE_HERE();
    QW_NEXT(c + 1);
local_length:
    QW_LOCAL_OR_LEAVE();
    push_local(locals, top, c->x, false);
    put<Int32>(top - 1, string_length(s, top - 1), is_null(top - 1));
    QW_NEXT(c + 1);
push_const16:
    push_inline16(top, static_cast<unsigned short>(c->k), c->y);
    QW_NEXT(c + 1);
add_int: integer_binary<Int16, Add>(top); QW_NEXT(c + 1);
sub_int: integer_binary<Int16, Sub>(top); QW_NEXT(c + 1);
mul_int: integer_binary<Int16, Mul>(top); QW_NEXT(c + 1);
add_uint: integer_binary<UInt16, Add>(top); QW_NEXT(c + 1);
sub_uint: integer_binary<UInt16, Sub>(top); QW_NEXT(c + 1);
mul_uint: integer_binary<UInt16, Mul>(top); QW_NEXT(c + 1);
eq_int: numeric<Int16, Eq>(top); QW_NEXT(c + 1);
ne_int: numeric<Int16, Ne>(top); QW_NEXT(c + 1);
lt_int: numeric<Int16, Lt>(top); QW_NEXT(c + 1);
le_int: numeric<Int16, Le>(top); QW_NEXT(c + 1);
gt_int: numeric<Int16, Gt>(top); QW_NEXT(c + 1);
ge_int: numeric<Int16, Ge>(top); QW_NEXT(c + 1);
eq_uint: numeric<UInt16, Eq>(top); QW_NEXT(c + 1);
ne_uint: numeric<UInt16, Ne>(top); QW_NEXT(c + 1);
lt_uint: numeric<UInt16, Lt>(top); QW_NEXT(c + 1);
le_uint: numeric<UInt16, Le>(top); QW_NEXT(c + 1);
gt_uint: numeric<UInt16, Gt>(top); QW_NEXT(c + 1);
ge_uint: numeric<UInt16, Ge>(top); QW_NEXT(c + 1);
#define QW_ASSIGN_CELL(T)                                                                          \
    do {                                                                                           \
        auto* n = static_cast<OT_DATA_NODE*>(ot_node_ptr(&(top - 2)->node));                       \
        if (!n)                                                                                    \
            QW_LEAVE_HERE();                                                                       \
        assign_node<T>(n, top - 1);                                                                \
        top -= 2;                                                                                  \
        QW_NEXT(c + 1);                                                                            \
    } while (0)
#define QW_INCR_CELL(T)                                                                            \
    do {                                                                                           \
        auto* n = static_cast<OT_DATA_NODE*>(ot_node_ptr(&(top - 1)->node));                       \
        if (!n)                                                                                    \
            QW_LEAVE_HERE();                                                                       \
        step_node<T>(n, 1);                                                                        \
        --top;                                                                                     \
        QW_NEXT(c + 1);                                                                            \
    } while (0)
assign_int: QW_ASSIGN_CELL(Int16);
assign_uint: QW_ASSIGN_CELL(UInt16);
incr_int: QW_INCR_CELL(Int16);
incr_uint: QW_INCR_CELL(UInt16);
#undef QW_ASSIGN_CELL
#undef QW_INCR_CELL
int_to_long:
    int_to_long(top, c->x);
    QW_NEXT(c + 1);
local_const_add_int: QW_LOCAL_CONST16(integer_binary<Int16, Add>(top));
local_const_sub_int: QW_LOCAL_CONST16(integer_binary<Int16, Sub>(top));
local_const_mul_int: QW_LOCAL_CONST16(integer_binary<Int16, Mul>(top));
local_const_add_uint: QW_LOCAL_CONST16(integer_binary<UInt16, Add>(top));
local_const_sub_uint: QW_LOCAL_CONST16(integer_binary<UInt16, Sub>(top));
local_const_mul_uint: QW_LOCAL_CONST16(integer_binary<UInt16, Mul>(top));
eq_int_true: QW_COMPARE_JUMP16(Int16, Eq, true);
eq_int_false: QW_COMPARE_JUMP16(Int16, Eq, false);
ne_int_true: QW_COMPARE_JUMP16(Int16, Ne, true);
ne_int_false: QW_COMPARE_JUMP16(Int16, Ne, false);
lt_int_true: QW_COMPARE_JUMP16(Int16, Lt, true);
lt_int_false: QW_COMPARE_JUMP16(Int16, Lt, false);
le_int_true: QW_COMPARE_JUMP16(Int16, Le, true);
le_int_false: QW_COMPARE_JUMP16(Int16, Le, false);
gt_int_true: QW_COMPARE_JUMP16(Int16, Gt, true);
gt_int_false: QW_COMPARE_JUMP16(Int16, Gt, false);
ge_int_true: QW_COMPARE_JUMP16(Int16, Ge, true);
ge_int_false: QW_COMPARE_JUMP16(Int16, Ge, false);
eq_uint_true: QW_COMPARE_JUMP16(UInt16, Eq, true);
eq_uint_false: QW_COMPARE_JUMP16(UInt16, Eq, false);
ne_uint_true: QW_COMPARE_JUMP16(UInt16, Ne, true);
ne_uint_false: QW_COMPARE_JUMP16(UInt16, Ne, false);
lt_uint_true: QW_COMPARE_JUMP16(UInt16, Lt, true);
lt_uint_false: QW_COMPARE_JUMP16(UInt16, Lt, false);
le_uint_true: QW_COMPARE_JUMP16(UInt16, Le, true);
le_uint_false: QW_COMPARE_JUMP16(UInt16, Le, false);
gt_uint_true: QW_COMPARE_JUMP16(UInt16, Gt, true);
gt_uint_false: QW_COMPARE_JUMP16(UInt16, Gt, false);
ge_uint_true: QW_COMPARE_JUMP16(UInt16, Ge, true);
ge_uint_false: QW_COMPARE_JUMP16(UInt16, Ge, false);
add_assign_int: QW_OPERATOR_ASSIGN_AS(Int16, integer_binary<Int16, Add>(top));
sub_assign_int: QW_OPERATOR_ASSIGN_AS(Int16, integer_binary<Int16, Sub>(top));
mul_assign_int: QW_OPERATOR_ASSIGN_AS(Int16, integer_binary<Int16, Mul>(top));
add_assign_uint: QW_OPERATOR_ASSIGN_AS(UInt16, integer_binary<UInt16, Add>(top));
sub_assign_uint: QW_OPERATOR_ASSIGN_AS(UInt16, integer_binary<UInt16, Sub>(top));
mul_assign_uint: QW_OPERATOR_ASSIGN_AS(UInt16, integer_binary<UInt16, Mul>(top));
local_self_add_int: QW_LOCAL_SELF(Int16, Add);
local_self_sub_int: QW_LOCAL_SELF(Int16, Sub);
local_self_mul_int: QW_LOCAL_SELF(Int16, Mul);
local_self_add_uint: QW_LOCAL_SELF(UInt16, Add);
local_self_sub_uint: QW_LOCAL_SELF(UInt16, Sub);
local_self_mul_uint: QW_LOCAL_SELF(UInt16, Mul);
local_set_int: QW_LOCAL_SET(Int16);
local_set_uint: QW_LOCAL_SET(UInt16);
local_add_local: QW_LOCAL_ADD_LOCAL(Int32);
local_add_local_int: QW_LOCAL_ADD_LOCAL(Int16);
local_int_to_long:
    QW_LOCAL_OR_LEAVE();
    push_local(locals, top, c->x, false);
    int_to_long(top, 1);
    QW_NEXT(c + 1);
pop_n_times:
    top -= c->x;
    ot_stack_copy(top++, result);
    QW_NEXT(c + 1);
top_eq_true: QW_TOP_CONST_JUMP(Eq, true);
top_eq_false: QW_TOP_CONST_JUMP(Eq, false);
top_ne_true: QW_TOP_CONST_JUMP(Ne, true);
top_ne_false: QW_TOP_CONST_JUMP(Ne, false);
top_lt_true: QW_TOP_CONST_JUMP(Lt, true);
top_lt_false: QW_TOP_CONST_JUMP(Lt, false);
top_le_true: QW_TOP_CONST_JUMP(Le, true);
top_le_false: QW_TOP_CONST_JUMP(Le, false);
top_gt_true: QW_TOP_CONST_JUMP(Gt, true);
top_gt_false: QW_TOP_CONST_JUMP(Gt, false);
top_ge_true: QW_TOP_CONST_JUMP(Ge, true);
top_ge_false: QW_TOP_CONST_JUMP(Ge, false);
locals_eq_true: QW_LOCALS_JUMP(Eq, true);
locals_eq_false: QW_LOCALS_JUMP(Eq, false);
locals_ne_true: QW_LOCALS_JUMP(Ne, true);
locals_ne_false: QW_LOCALS_JUMP(Ne, false);
locals_lt_true: QW_LOCALS_JUMP(Lt, true);
locals_lt_false: QW_LOCALS_JUMP(Lt, false);
locals_le_true: QW_LOCALS_JUMP(Le, true);
locals_le_false: QW_LOCALS_JUMP(Le, false);
locals_gt_true: QW_LOCALS_JUMP(Gt, true);
locals_gt_false: QW_LOCALS_JUMP(Gt, false);
locals_ge_true: QW_LOCALS_JUMP(Ge, true);
locals_ge_false: QW_LOCALS_JUMP(Ge, false);
unbounded_bound:
    if (!subscript_in_bounds(top - 1, nullptr))
        goto call;
    QW_NEXT(c + 1);
simple_bound: {
    const long upper = static_cast<long>(c->k);
    if (!subscript_in_bounds(top - 1, &upper))
        goto call;
    QW_NEXT(c + 1);
}
index_lv: {
    OT_DATA_NODE* item = item_held(top - 1);
    if (!item || sh_dbg_wanted(s->trace))
        goto call;
    --top;
    put_item_lvalue(top - 1, item);
    QW_NEXT(c + 1);
}
index: {
    const OT_DATA_NODE* item = item_held(top - 1);
    if (!item || sh_dbg_wanted(s->trace))
        goto call;
    --top;
    put_item_value(top - 1, item);
    QW_NEXT(c + 1);
}
pop_assign: {
    // The arguments popped and the call's result assigned to the lvalue below them, as the pop
    // and the assignment do (the pop's copy of the result is the value the assignment reads).
    t = top - c->x;
    auto* n = static_cast<OT_DATA_NODE*>(ot_node_ptr(&(t - 1)->node));
    if (!n)
        QW_LEAVE_HERE();
    assign_node<Int32>(n, result);
    top = t - 1;
    QW_NEXT(c + 1);
}
ret:
    // The return of a value its node holds, as the instruction loop runs it; into a caller that
    // a call switched in, which goes on in its own cells after its call where it has them.
    if (!returns_value_in_place(s, top))
        goto call;
    s->pc = c->next;
    s->stack_top = top - 1;
    return_in_place(s, top - 1);
    if (!used_)
        QW_EXIT(CellExit::Written);
    {
        const Frame& f = frame(used_ - 1);
        const qw::engine::Cell* const resume = f.resume;
        const OB_ROUTINE_INST* const caller = f.routine_inst;
        const LocalsView caller_locals = f.locals;
        last = return_to_caller(last);
        if (s->pending_exception || s->halt)
            if (!after_instruction(last))
                QW_EXIT(CellExit::Written);
        if (!last || s->return_flag)
            QW_EXIT(CellExit::Written);
        pc = s->pc;
        top = s->stack_top;
        // The caller's locals as they were at its call, while its routine instance runs again.
        locals = caller && s->routine_inst == caller ? caller_locals : locals_of(s);
        native_save = s->mode == OB_MODE_SAVE_NATIVE;
        if (!native_save && !r_->no_cells && r_->cells.cells) {
            // The caller's cell after its call, where the call returned as it does.
            if (resume && pc == resume->pc)
                QW_NEXT(resume);
            if (const qw::engine::Cell* to = r_->cells.starting_at(pc))
                QW_NEXT(to);
        }
    }
    QW_EXIT(CellExit::Instructions);
end:
    pc = c->pc;
    QW_EXIT(CellExit::Done);
leave:
    pc = c->pc;
    QW_EXIT(CellExit::Instructions);
call: {
    const unsigned opcode = *c->ins;
    s->pc = c->next;
    s->stack_top = top;
    bool traced = false;
    if (switches(opcode) && used_ < kFrames && calls_unwatched(s, traced)) {
        const OB_ROUTINE_INST* const caller = s->routine_inst;
        const Switch taken = switch_in(c->ins, last, true, c + 1, traced);
        if (taken == Switch::Entered) {
            Frame& f = frame(used_ - 1);
            f.locals = locals;
            f.routine_inst = caller;
            // The called routine from its first cell where it has its decoded form, else from its
            // first instruction in the instruction loop.
            const qw::engine::Cell* first = f.first;
            if (!first)
                QW_EXIT(CellExit::Written);
            switched_ = false;
            top = s->stack_top;
            locals = locals_of(s);
            QW_NEXT(first);
        }
        if (taken == Switch::Leaf && !s->pending_exception && !s->halt && s->mode != OB_MODE_SAVE_NATIVE) {
            // A leaf changed neither the caller's locals nor its place: the next cell at once.
            native_save = false;
            top = s->stack_top;
            QW_NEXT(c + 1);
        }
        if (taken == Switch::Done || taken == Switch::Leaf)
            goto cell_called;
    }
    last = rt_dispatch_rows[opcode].handler(s, c->ins, s, result, 0);
cell_called:
    if (s->pending_exception || s->halt) {
        if (!after_instruction(last))
            QW_EXIT(CellExit::Written);
    }
    top = s->stack_top;
    locals = locals_of(s);
    native_save = s->mode == OB_MODE_SAVE_NATIVE;
    if (!last || s->return_flag)
        QW_EXIT(CellExit::Written);
    if (s->pc == c->next && !native_save)
        QW_NEXT(c + 1);
    pc = s->pc;
    const qw::engine::Cell* to = native_save ? nullptr : r_->cells.starting_at(pc);
    if (!to)
        QW_EXIT(CellExit::Instructions);
    QW_NEXT(to);
}
#undef QW_EXIT
#undef QW_NEXT
#undef QW_LEAVE_HERE
#undef QW_TAKE
#undef QW_LOCAL_OR_LEAVE
#undef QW_COMPARE_JUMP
#undef QW_COMPARE_JUMP16
#undef QW_TOP_CONST_JUMP
#undef QW_LOCALS_JUMP
#undef QW_COMPARE_JUMP_AS
#undef QW_LOCAL_ADD_LOCAL
#undef QW_OPERATOR_ASSIGN
#undef QW_OPERATOR_ASSIGN_AS
#undef QW_LOCAL_CONST
#undef QW_LOCAL_CONST16
#undef QW_LOCAL_SELF
#undef QW_LOCAL_SET
}

long Activation::debug_loop()
{
    long last = 1;
    const unsigned long end = r_->block->code ? r_->block->work_code_length : 0;
    const bool tracing = instruction_tracing_wanted(s_);
    while (!s_->return_flag && last && s_->pc < end) {
        const unsigned short* instruction;
        unsigned opcode;
        if (!fetch(instruction, opcode, last))
            break;
        if (tracing)
            rt_trace_instruction(s_, instruction);
        if ((s_->breakpoints || s_->watchpoints) && r_->block->work_line_count) {
            last = rt_debug_check(s_, instruction);
            if (!last)
                break;
        }
        if (s_->jump_target != RT_NO_JUMP) {
            // The debugger moved the next statement: take it before anything runs.
            s_->pc = static_cast<unsigned long>(s_->jump_target);
            s_->jump_target = RT_NO_JUMP;
            continue;
        }
        s_->pc += 2 + 2 * static_cast<unsigned long>(rt_pcode_operand_words(opcode));
        ++s_->instruction_count;
        const unsigned long debug_line = s_->debug_line;
        last = rt_pcode_dispatch(opcode)(s_, instruction, s_, &result_, 0);
        s_->debug_line = debug_line;
        if (!after_instruction(last))
            break;
    }
    return last;
}

// Cutting only moves the top down; the values above are not freed. A stack that shrank below
// the entry depth is left as it is rather than exposing stale entries.
void cut_to(obthis* s, unsigned long depth)
{
    if (ot_stack_depth(s) > depth)
        s->stack_top = s->stack_base + depth;
}

void Activation::repair_stack(long last, unsigned long entry_depth)
{
    const unsigned long depth = ot_stack_depth(s_);
    if (last && depth != entry_depth) {
        if (r_->dispatches && !r_->dispatch_declined) {
            // A try block of this routine took the exception.
            cut_to(s_, entry_depth);
            rt_pop_level_records(s_);
        } else {
            if (s_->pending_exception)
                cut_to(s_, entry_depth);
            rt_trace(s_, kTraceRoutines, "stack size changed during a routine call\n");
        }
    } else if (!last && s_->halt_in_progress) {
        cut_to(s_, entry_depth);
    }
}

// Steps 1 and 2 of a routine's run: what nested runs share saved, the class handle formed, the
// stack grown once for the routine's whole depth. False when the routine does not run (a halt on
// entry, or no room), `result` and `last` then its answers.
template <bool opened>
[[gnu::always_inline]] inline bool Activation::begin(unsigned short class_id, Entry& e, unsigned long& result,
                                                     long& last)
{
    // Read once: the stores to the session below could be to it as far as the compiler knows. A
    // run's own begin is its activation's, before any call switched a routine in. A switched
    // routine's end gives back no counter and block (its frame's close does), so its entry keeps
    // none, and its depth read once serves the stack's growth too.
    OB_PCODE_BLK* const block = opened ? r_->block : base_.block;
    const unsigned long depth = opened ? ot_stack_depth(s_) : 0;
    if (opened) {
        e.depth = depth;
        e.class_handle = s_->class_handle;
    } else {
        e = {ot_stack_depth(s_), s_->pc, s_->class_handle, s_->pcode};
    }
    s_->debug_line = RT_NO_LINE;
    s_->trace_line = RT_NO_LINE;
    s_->line_index = 0;
    s_->class_handle = rt_current_group_id(s_) | (static_cast<unsigned long>(class_id) << 16);
    result = RT_EXEC_OK;
    last = 1;
    if (!s_->halt_in_progress && s_->halt) {
        result = RT_EXEC_HALTED_ON_ENTRY;
        return false;
    }
    if (!opened) {
        s_->pc = 0;
        s_->pcode = block;
    }
    s_->jump_target = RT_NO_JUMP;
    s_->return_flag = 0;
    if (!stack_has_room(s_, opened ? depth : ot_stack_depth(s_), block->stack_depth) &&
        !grow_stack_to(s_, block->stack_depth)) {
        last = 0;
        return false;
    }
    return true;
}

// Steps 6 and 7: the result, what the entry saved given back, the stack repaired.
template <bool switched>
[[gnu::always_inline]] inline unsigned long Activation::end(const Entry& e, unsigned long result, long last)
{
    if (!last)
        result = RT_EXEC_FAILED;
    s_->return_flag = 0;
    if (!switched) {
        s_->pc = e.pc;
        s_->pcode = e.block;
    }
    s_->class_handle = e.class_handle;
    // Nothing to repair for a switched routine that ended well at the depth it began at.
    if (!switched || !last || ot_stack_depth(s_) != e.depth)
        repair_stack(last, e.depth);
    return result;
}

// The most locals a leaf call holds (on the C++ stack).
constexpr unsigned long kLeafLocals = 8;

// What a routine's entry and its frame's pop leave in the session, for a leaf run without them:
// the line and jump state as the entry sets it, the innermost frame and its routine instance as
// the routine stack holds them.
[[gnu::always_inline]] inline void left_as_after_a_routine(obthis* s)
{
    s->debug_line = RT_NO_LINE;
    s->trace_line = RT_NO_LINE;
    s->line_index = 0;
    s->jump_target = RT_NO_JUMP;
    s->return_flag = 0;
    shlist* const frames = s->routine_stack;
    frames->current = frames->last;
    auto* const caller = frames->last ? static_cast<OB_ROUTINE_FRAME*>(frames->last->data) : nullptr;
    s->top_frame = caller;
    s->routine_inst = caller ? caller->routine : nullptr;
}

// A call of a leaf: a routine whose decoded form, from its start, pushes locals and constants,
// works out long, int and uint arithmetic and compares on them, jumps only forward and returns one
// value its node holds, with no loop, no call and nothing that can raise (a path that meets
// anything else makes the block no leaf for the site). Its run changes nothing but its own locals and the
// value stack above the caller's top, so it runs here on a copy of its locals made from the
// record's image and the arguments, before any of the call's layers is opened; the layers are then
// left as the whole call leaves them: the current-instance record above the caller's holding the
// returned value's place, the value in the result entry, the session's line and jump state as a
// routine's entry sets it, the call depth and the routine stack as they were. Taken only where
// that whole call would do nothing more: no halt, no watchpoint, no return to a level's depth, a
// current-instance record to reuse, arguments and locals that hold no value apart. False with
// nothing changed (the call goes its whole way).
[[gnu::flatten]] bool leaf_call(obthis* s, qw::engine::CallSite& site, const OT_STACK_ENTRY* args, unsigned long argc,
                                OT_STACK_ENTRY* result)
{
    using namespace qw::instructions;
    using qw::engine::CellKind;
    const qw::engine::FoundRoutine& r = site.row.routine;
    if (s->halt || !qw::frames::still_routine(r.entry, r.module))
        return false;
    const OB_ROUTINE_REC* record = r.module.record;
    OB_PCODE_BLK* const block = record->pcode;
    if (!block || block == site.not_leaf)
        return false;
    const qw::engine::KeptCells* kept = kept_cells(block);
    if (!kept || !kept->first)
        return false;
    const OB_LOOKUP* image = record->locals.lookup;
    const unsigned long used = image ? image->used : 0;
    if (used > kLeafLocals || argc > used || (used && !image->entries))
        return false;
    // Neither the frame's pop nor the dispatch's end may reach depth 0 or the level's.
    const long depth = s->call_depth;
    const long level = qw::frames::level_depth(s);
    if (depth < 1 || depth == level || depth + 1 == level)
        return false;
    if (const obthis* watcher = s->link ? s->link : s; watcher->watchpoints)
        return false;
    shlist* const instances = s->instance_stack;
    shlist_node* const above = instances ? (instances->current ? instances->current->next : instances->first) : nullptr;
    if (!above || !above->data || !s->routine_stack)
        return false;
    OT_STACK_ENTRY* const base = s->stack_top;
    if (!stack_has_room(s, ot_stack_depth(s), block->stack_depth))
        return false;
    // The locals' values as the frame's block would hold them: the node of each (all a leaf's
    // cells read of a local), copied word by word, for so few words the string copy the compiler
    // would make of a whole entry takes longer than the rest of the call.
    // The arguments first, each into a local that takes one over, then the others' values.
    OB_LOOKUP_ENTRY locals_copy[kLeafLocals];
    for (unsigned long i = 0; i < argc; ++i) {
        OB_LOOKUP_ENTRY& to = locals_copy[i];
        if (!ob_local_taken_over(image->entries[i]))
            return false;
        qw::frames::take_argument(to, reinterpret_cast<const unsigned long*>(&args[i].node));
        if (qw::frames::holds_apart(to))
            return false;
    }
    for (unsigned long i = argc; i < used; ++i) {
        const OB_LOOKUP_ENTRY& from = image->entries[i];
        OB_LOOKUP_ENTRY& to = locals_copy[i];
        if (ob_local_gets_initial_value(from, i, 0))
            return false;
        to.data = from.data;
        to.flags = from.flags;
        to.type = from.type;
        if (qw::frames::holds_apart(to))
            return false;
    }
    const LocalsView locals{locals_copy, used, r.group ? r.group->id : static_cast<unsigned short>(OB_NO_GROUP)};
    OT_STACK_ENTRY* top = base;
    // A local's node, as the decoded loop reads it for its compares.
    const auto node_of = [&](unsigned short x) { return reinterpret_cast<const OT_DATA_NODE*>(&locals_copy[x].data); };
    // A relation's answer for the compare runs, in their order: equal, unequal, less, at most,
    // greater, at least.
    const auto holds = []<class V>(unsigned relation, V a, V b) {
        switch (relation) {
        case 0: return Eq::of(a, b);
        case 1: return Ne::of(a, b);
        case 2: return Lt::of(a, b);
        case 3: return Le::of(a, b);
        case 4: return Gt::of(a, b);
        default: return Ge::of(a, b);
        }
    };
    // Only forward jumps to a cell: a leaf has no loop, so that its run ends, with nothing for the
    // halt flag to stop.
    const auto forward = [](const qw::engine::Cell* cell) { return cell->target && cell->target_pc > cell->jump_pc; };
    const qw::engine::Cell* c = kept->first;
    for (;;) {
        // The compare runs: which of the twelve (a relation, then whether the jump goes on true).
        unsigned run = 0;
        bool answer = false;
        switch (c->kind) {
        case CellKind::PushLocal:
            if (c->x >= used)
                return false;
            push_local(locals, top, c->x, false);
            ++c;
            continue;
        case CellKind::PushConst: push_inline32(top, c->k, OT_FLAGS_INLINE32, OT_TYPE_LONG); ++c; continue;
        case CellKind::PushConst16: push_inline16(top, static_cast<unsigned short>(c->k), c->y); ++c; continue;
        case CellKind::Add: integer_binary<Int32, Add>(top); ++c; continue;
        case CellKind::Sub: integer_binary<Int32, Sub>(top); ++c; continue;
        case CellKind::Mul: integer_binary<Int32, Mul>(top); ++c; continue;
        case CellKind::AddInt: integer_binary<Int16, Add>(top); ++c; continue;
        case CellKind::SubInt: integer_binary<Int16, Sub>(top); ++c; continue;
        case CellKind::MulInt: integer_binary<Int16, Mul>(top); ++c; continue;
        case CellKind::AddUint: integer_binary<UInt16, Add>(top); ++c; continue;
        case CellKind::SubUint: integer_binary<UInt16, Sub>(top); ++c; continue;
        case CellKind::MulUint: integer_binary<UInt16, Mul>(top); ++c; continue;
        case CellKind::Eq: numeric<Int32, Eq>(top); ++c; continue;
        case CellKind::Ne: numeric<Int32, Ne>(top); ++c; continue;
        case CellKind::Lt: numeric<Int32, Lt>(top); ++c; continue;
        case CellKind::Le: numeric<Int32, Le>(top); ++c; continue;
        case CellKind::Gt: numeric<Int32, Gt>(top); ++c; continue;
        case CellKind::Ge: numeric<Int32, Ge>(top); ++c; continue;
        case CellKind::EqInt: numeric<Int16, Eq>(top); ++c; continue;
        case CellKind::NeInt: numeric<Int16, Ne>(top); ++c; continue;
        case CellKind::LtInt: numeric<Int16, Lt>(top); ++c; continue;
        case CellKind::LeInt: numeric<Int16, Le>(top); ++c; continue;
        case CellKind::GtInt: numeric<Int16, Gt>(top); ++c; continue;
        case CellKind::GeInt: numeric<Int16, Ge>(top); ++c; continue;
        case CellKind::EqUint: numeric<UInt16, Eq>(top); ++c; continue;
        case CellKind::NeUint: numeric<UInt16, Ne>(top); ++c; continue;
        case CellKind::LtUint: numeric<UInt16, Lt>(top); ++c; continue;
        case CellKind::LeUint: numeric<UInt16, Le>(top); ++c; continue;
        case CellKind::GtUint: numeric<UInt16, Gt>(top); ++c; continue;
        case CellKind::GeUint: numeric<UInt16, Ge>(top); ++c; continue;
        // The local's push, the constant's and the operator, worked out on the local's node: the
        // long that integer_binary makes of the two, null with the local, in the local's place.
        case CellKind::LocalConstAdd:
        case CellKind::LocalConstSub:
        case CellKind::LocalConstMul: {
            if (c->x >= used)
                return false;
            const OT_DATA_NODE* const n = node_of(c->x);
            const unsigned long a = n->data;
            const unsigned long v = c->kind == CellKind::LocalConstAdd   ? a + c->k
                                    : c->kind == CellKind::LocalConstSub ? a - c->k
                                                                         : a * c->k;
            OT_STACK_ENTRY* const e = top++;
            e->node.data = v;
            e->node.flags = static_cast<unsigned short>(OT_FLAGS_INLINE32 | (n->flags & OT_FLAG_NULL));
            e->node.type = OT_TYPE_LONG;
            e->group_id = locals.group_id;
            e->lvalue = 0;
            ++c;
            continue;
        }
        // The jumps, each as the decoded loop takes it: SM_JUMPTRUE only on a true that is not
        // null, SM_JUMPFALSE on anything else; a compare is null with either operand.
        case CellKind::Jump:
            answer = true;
            break;
        case CellKind::JumpTrue: answer = jumps_on_true(--top); break;
        case CellKind::JumpFalse: answer = jumps_on_false(--top); break;
        case CellKind::LocalConstEqTrue ... CellKind::LocalConstGeFalse:
            if (c->x >= used)
                return false;
            run = static_cast<unsigned>(c->kind) - static_cast<unsigned>(CellKind::LocalConstEqTrue);
            answer = !ot_node_is_null(node_of(c->x)) &&
                     holds(run / 2, node_value<Int32>(node_of(c->x)), static_cast<long>(c->k));
            break;
        case CellKind::LocalConstEqIntTrue ... CellKind::LocalConstGeIntFalse:
            if (c->x >= used)
                return false;
            run = static_cast<unsigned>(c->kind) - static_cast<unsigned>(CellKind::LocalConstEqIntTrue);
            answer = !ot_node_is_null(node_of(c->x)) &&
                     holds(run / 2, node_value<Int16>(node_of(c->x)), static_cast<short>(c->k));
            break;
        case CellKind::LocalConstEqUintTrue ... CellKind::LocalConstGeUintFalse:
            if (c->x >= used)
                return false;
            run = static_cast<unsigned>(c->kind) - static_cast<unsigned>(CellKind::LocalConstEqUintTrue);
            answer = !ot_node_is_null(node_of(c->x)) &&
                     holds(run / 2, node_value<UInt16>(node_of(c->x)), static_cast<unsigned short>(c->k));
            break;
        case CellKind::TopConstEqTrue ... CellKind::TopConstGeFalse:
            run = static_cast<unsigned>(c->kind) - static_cast<unsigned>(CellKind::TopConstEqTrue);
            --top;
            answer = !is_null(top) && holds(run / 2, Int32::get(top), static_cast<long>(c->k));
            break;
        case CellKind::LocalLocalEqTrue ... CellKind::LocalLocalGeFalse:
            if (c->x >= used || c->y >= used)
                return false;
            run = static_cast<unsigned>(c->kind) - static_cast<unsigned>(CellKind::LocalLocalEqTrue);
            answer = !ot_node_is_null(node_of(c->x)) && !ot_node_is_null(node_of(c->y)) &&
                     holds(run / 2, node_value<Int32>(node_of(c->x)), node_value<Int32>(node_of(c->y)));
            break;
        case CellKind::Return: break;
        default: site.not_leaf = block; return false;
        }
        if (c->kind == CellKind::Return)
            break;
        // A jump: taken where the answer is the one it jumps on (a compare run's, the relation's
        // holding where it jumps on true, its failing where on false).
        if (run % 2 == 1)
            answer = !answer;
        if (!answer) {
            ++c;
            continue;
        }
        if (!forward(c)) {
            site.not_leaf = block;
            return false;
        }
        c = c->target;
    }
    // The one value returned, as the Return cell and the switched call's end take it.
    if (top != base + 1)
        return false;
    // The flags and the type read as the half words the arithmetic wrote them (read as one word
    // just after, they would wait for both writes to reach the cache).
    OT_DATA_NODE n;
    n.data = base->node.data;
    n.flags = __atomic_load_n(&base->node.flags, __ATOMIC_RELAXED);
    n.type = __atomic_load_n(&base->node.type, __ATOMIC_RELAXED);
    if (!returns_value_in_place_node(n) || n.type == OT_TYPE_REAL)
        return false;
    // The current-instance record the call's layers would have used, left as their enter and
    // leave leave it: its slot the returned value's place (the value taken), and the session's
    // current instance and arguments the caller's again (as they are). What the enter keeps of
    // the caller in the record is not written: a record above the top is free, read by nothing
    // (the marks and holds stop at the top) until the next enter writes it whole.
    OB_RTINST_FRAME* const record_above = qw::calls::rtinst_record(above);
    OT_RETURN_VAL* const slot = &record_above->slot;
    slot->node = {0, n.flags, n.type};
    static_assert(sizeof slot->buffer == 4 * sizeof(unsigned long), "the slot's buffer is four words");
    for (unsigned i = 0; i < 4; ++i)
        __atomic_store_n(reinterpret_cast<unsigned long*>(slot->buffer) + i, 0ul, __ATOMIC_RELAXED);
    slot->group_id = base->group_id;
    slot->reserved = 0;
    OB_RTINST_FRAME* const below = qw::calls::rtinst_record(instances->current);
    s->return_slot = below ? &below->slot : nullptr;
    s->returned_slot = slot;
    s->value_returned = 0;
    result->node = n;
    result->group_id = base->group_id;
    result->lvalue = OT_ENTRY_TEMPORARY;
    left_as_after_a_routine(s);
    return true;
}

// A call instruction taken on the switched road: the call's layers entered, the caller's state
// kept in a frame, the called routine's run begun in this activation. Entered: the loop hands
// the routine back to run(), which runs the called routine from its first instruction. A call of
// a leaf runs here; the opening of the layers is out of its way.
Activation::Switch Activation::switch_in(const unsigned short* ins, long& last, bool hot,
                                        const qw::engine::Cell* resume, bool traced)
{
    if (!frames_ && !(frames_ = static_cast<Frame*>(::operator new(kFrames * sizeof(Frame), std::nothrow))))
        return Switch::Declined;
    qw::engine::ScriptCall call;
    if (!qw::engine::find_script_call(s_, ins, call))
        return Switch::Declined;
    // A routine that only works out a value from its locals and constants, where nothing is
    // watching: run without opening its layers, which it would leave as they were.
    if (!traced && leaf_call(s_, *call.site, call.first, call.argc, &result_)) {
        last = 1;
        return Switch::Leaf;
    }
    return open_switched(call, last, hot, resume);
}

// The rest of switch_in for a call that opens its routine's layers.
Activation::Switch Activation::open_switched(const qw::engine::ScriptCall& call, long& last, bool hot,
                                            const qw::engine::Cell* resume)
{
    // The frame made when the call opens its layers: the call's and the entry's fields not zeroed
    // (each is written before it is read), the called routine's state made fresh.
    bool made = false;
    const auto make_frame = [this, &made]() -> qw::engine::SwitchedCall& {
        made = true;
        return (new (&frame(used_)) Frame)->call;
    };
    // A whole word: the call writes it and the entry reads it at once (a half word written and a
    // whole one read back would wait for the write to reach the cache).
    const unsigned long class_id = call.site->entry_class;
    const qw::engine::SwitchStep step = qw::engine::open_found_call(s_, call, make_frame, &result_, last);
    if (step != qw::engine::SwitchStep::Entered) {
        if (made)
            frame(used_).~Frame();
        return step == qw::engine::SwitchStep::Done ? Switch::Done : Switch::Declined;
    }
    Frame& f = frame(used_);
    ++used_;
    f.resume = resume;
    f.routine_inst = nullptr;
    // The called routine's own activation state, fresh as the frame's making left it, its block
    // the one the open set. The caller's result entry is not kept: the call's own result is
    // written into it on the way back, and nothing reads it before that (a failed call ends the
    // caller or goes to its exception dispatch).
    f.callee.block = s_->pcode;
    r_ = &f.callee;
    // A fresh activation's result entry is void; its inline area is read only through a node that
    // points into it.
    result_.node = {0, 0, OT_TYPE_VOID};
    result_.group_id = 0;
    result_.lvalue = 0;
    unsigned long result = RT_EXEC_FAILED;
    long ran = 0;
    if (r_->block && begin<true>(static_cast<unsigned short>(class_id), f.entry, result, ran)) {
        switched_ = true;
        // The decoded form the block keeps, made now for a call from a decoded form where the
        // block can keep it (a form of this call's own would be made again at every call).
        if (const qw::engine::KeptCells* kept = kept_cells(r_->block)) {
            r_->cells = kept->table;
            f.first = kept->first;
            return Switch::Entered;
        }
        if (hot && qw::storage::pool_of(r_->block)) {
            try {
                decode();
            } catch (...) {
                // No room for the form: the routine runs from its instructions.
                r_->cells = {};
            }
        }
        f.first = r_->cells.cells ? r_->cells.starting_at(0) : nullptr;
        return Switch::Entered;
    }
    if (r_->block)
        result = end<true>(f.entry, result, ran);
    last = leave_switched(result);
    return Switch::Done;
}

// The innermost switched routine's run answered `exec_result`: its caller the running routine
// again, the call's layers left. The call instruction's answer.
long Activation::leave_switched(unsigned long exec_result)
{
    Frame& f = frame(used_ - 1);
    r_ = used_ > 1 ? &frame(used_ - 2).callee : &base_;
    const long answer = qw::engine::leave_script_call(s_, f.call, exec_result, &result_);
    f.~Frame();
    --used_;
    return answer;
}

// The innermost switched routine ended with `last`: its run's end, then the return into the caller.
long Activation::return_to_caller(long last)
{
    return leave_switched(end<true>(frame(used_ - 1).entry, RT_EXEC_OK, last));
}

// The caller after its call instruction's answer, as its loop goes on after a handler.
long Activation::resume(long last)
{
    if (s_->pending_exception || s_->halt)
        if (!after_instruction(last))
            return last;
    if (!last || s_->return_flag)
        return last;
    return fast_loop(true);
}

template <bool opened>
unsigned long Activation::run(OB_CLASS_ENTRY* class_entry)
{
    Entry base;
    unsigned long result = RT_EXEC_OK;
    long last = 1;
    if (begin<opened>(class_entry ? ob_class_entry_id(class_entry) : OT_NO_CLASS, base, result, last)) {
        // 3. The loop, with this activation in task slot 0 for rt_external_halt.
        // The record lives in this frame, the one that catches the halt (see unwinds_to).
        RtActivation record = {innermost(), 0};
        qw::foundation::set_task_info(RT_TASK_INFO_JMPBUF, &record);
        const bool debug = instruction_tracing_wanted(s_) || s_->breakpoints || s_->watchpoints;
        bool resuming = false;
        for (;;) {
            try {
                last = debug ? debug_loop() : resuming ? resume(last) : fast_loop();
            } catch (const RtHaltUnwind&) {
                last = 0;
            } catch (...) {
                // A handler failed with an exception of its own: the routine fails, nothing escapes.
                last = 0;
            }
            resuming = false;
            if (switched_) {
                // A routine switched in: its first instruction next.
                switched_ = false;
                continue;
            }
            if (!used_)
                break;
            // Back into the caller, inside the guard as the loops are: an exception on the way
            // fails the caller (whose frame the next turn closes) instead of leaving this loop
            // with the switched calls open and the record still in task slot 0.
            try {
                last = return_to_caller(last);
            } catch (...) {
                last = 0;
            }
            resuming = true;
        }
        // The outer activation is innermost again, so a halt after this call still finds it.
        qw::foundation::set_task_info(RT_TASK_INFO_JMPBUF, record.outer);
    }
    return end<opened>(base, result, last);
}

}  // namespace

unsigned long qw::engine::execute_opened(obthis* s, OB_CLASS_ENTRY* class_entry)
{
    OB_PCODE_BLK* const block = s ? s->pcode : nullptr;
    if (s && s->pc != 0)
        return rt_execute_pcode(s, class_entry, block);
    if (!block || !stack_room_left())
        return RT_EXEC_FAILED;
    try {
        Activation activation(s, block);
        return activation.run<true>(class_entry);
    } catch (...) {
        return RT_EXEC_FAILED;
    }
}

RtForeignCallScope::RtForeignCallScope()
{
    if (RtActivation* a = innermost())
        ++a->foreign_calls;
}

RtForeignCallScope::~RtForeignCallScope()
{
    if (RtActivation* a = innermost())
        --a->foreign_calls;
}

extern "C" {

unsigned long QWAPI rt_execute_pcode(obthis* s, OB_CLASS_ENTRY* class_entry, OB_PCODE_BLK* block)
{
    if (!s || !block || !stack_room_left())
        return RT_EXEC_FAILED;
    try {
        Activation activation(s, block);
        return activation.run(class_entry);
    } catch (...) {
        return RT_EXEC_FAILED;
    }
}

long QWAPI rt_external_halt(void)
{
    auto* s = static_cast<obthis*>(rt_get_current_this());
    if (!s)
        return RT_HALT_NO_SESSION;
    RtActivation* activation = innermost();
    if (!activation)
        return RT_HALT_NO_ENGINE;
    if (rt_hooks().terminate)
        rt_hooks().terminate(s, 0);
    s->halt = 1;
    s->halt_in_progress = 1;
    if (unwinds_to(activation))
        throw RtHaltUnwind{activation};
    return RT_HALT_DEFERRED;
}

}  // extern "C"

namespace {

// The most increments an event leaf makes.
constexpr unsigned kEventLeafSteps = 4;

// Whether an instruction is one an event leaf runs (the increments only after the constant
// reference that designates their variable, the jumps only forward, as the run itself asks).
bool event_leaf_instruction(unsigned opcode)
{
    switch (opcode) {
    case SM_PUSH_LOCAL_VAR: case SM_PUSH_CONST_LONG: case SM_PUSH_CONST_INT: case SM_PUSH_CONST_UINT:
    case SM_PUSH_CONST_BOOL: case SM_PUSH_CONST_REF: case SM_INCR_LONG: case SM_INCR_INT: case SM_INCR_UINT:
    case SM_ADD_LONG: case SM_SUB_LONG: case SM_MULT_LONG: case SM_ADD_INT: case SM_SUB_INT: case SM_MULT_INT:
    case SM_ADD_UINT: case SM_SUB_UINT: case SM_MULT_UINT:
    case SM_EQ_LONG: case SM_NE_LONG: case SM_LT_LONG: case SM_LE_LONG: case SM_GT_LONG: case SM_GE_LONG:
    case SM_EQ_INT: case SM_NE_INT: case SM_LT_INT: case SM_LE_INT: case SM_GT_INT: case SM_GE_INT:
    case SM_EQ_UINT: case SM_NE_UINT: case SM_LT_UINT: case SM_LE_UINT: case SM_GT_UINT: case SM_GE_UINT:
    case SM_EQ_BOOL: case SM_NE_BOOL: case SM_CNV_INT_TO_LONG:
    case SM_JUMP: case SM_JUMPTRUE: case SM_JUMPFALSE: case SM_RETURN: return true;
    default: return false;
    }
}

}  // namespace

bool qw::engine::may_run_as_event_leaf(const OB_ROUTINE_REC* record)
{
    const OB_PCODE_BLK* const block = record ? record->pcode : nullptr;
    const unsigned short* const code = block ? block->code : nullptr;
    const OB_LOOKUP* const image = record ? record->locals.lookup : nullptr;
    if (!code || (image && image->used > kLeafLocals))
        return false;
    const unsigned long end = block->work_code_length;
    bool returns = false;
    for (unsigned long pc = 0; pc < end;) {
        const unsigned short* const ins = code + pc / 2;
        const unsigned opcode = *ins;
        if (!event_leaf_instruction(opcode) ||
            ((opcode == SM_JUMP || opcode == SM_JUMPTRUE || opcode == SM_JUMPFALSE) && rt_operand(ins, 1) <= pc))
            return false;
        returns = returns || opcode == SM_RETURN;
        pc += kSize[opcode];
    }
    return returns;
}

// An event's routine run as a leaf: a routine whose p-code, from its start, pushes locals and
// constants, works out long, int and uint arithmetic and compares on them, makes an int a long,
// increments a variable it reaches by a constant reference, jumps only forward and returns one
// value its node holds, with no loop, no call and nothing that can raise. Nothing it does is seen
// while it runs, so it runs here on a copy of its locals made from the record's image and the
// arguments, and its increments are kept until its return: it either ends as the frame's open,
// the routine's run and the frame's close end it (the increments made, the value in the return
// slot, the session's line and jump state as a routine's entry sets them, the running block the
// caller's, the routine stack and the depth as they were) or leaves everything as it was (false:
// the event goes its whole way). Taken only where that whole way would do nothing more: nothing
// watching (no debugger, trace or watchpoint), no halt, no return to a level's depth at the
// frame's pop, room on the stacks, arguments and locals that hold no value apart and that the
// frame would take as they are.
bool qw::engine::run_event_leaf(obthis* s, OB_GROUP* group, const OB_CLASS_ENTRY* entry,
                                const OB_MODULE_ROUTINE& found, const OT_DATA_NODE* args, unsigned long count)
{
    using namespace qw::instructions;
    bool traced = false;
    if (s->halt || !calls_unwatched(s, traced) || traced || !s->return_slot || !s->routine_stack)
        return false;
    if (const obthis* watcher = s->link ? s->link : s; watcher->watchpoints)
        return false;
    // The frame's pop may not return to the level's depth.
    if (s->call_depth == 0 || s->call_depth == qw::frames::level_depth(s))
        return false;
    if (!qw::frames::still_routine(entry, found))
        return false;
    const OB_ROUTINE_REC* const record = found.record;
    OB_PCODE_BLK* const block = record->pcode;
    const unsigned short* const code = block ? block->code : nullptr;
    if (!code)
        return false;
    const OB_LOOKUP* const image = record->locals.lookup;
    const unsigned long used = image ? image->used : 0;
    if (used > kLeafLocals || (used && !image->entries))
        return false;
    if (count > used)
        return false;
    if (!stack_room_left() || !stack_has_room(s, ot_stack_depth(s), block->stack_depth))
        return false;
    // The locals as the frame's block would hold them: the arguments first, each into a local that
    // takes one over, then the others' values.
    OB_LOOKUP_ENTRY locals_copy[kLeafLocals];
    for (unsigned long i = 0; i < count; ++i) {
        if (!ob_local_taken_over(image->entries[i]))
            return false;
        qw::frames::take_argument(locals_copy[i], reinterpret_cast<const unsigned long*>(&args[i]));
        if (qw::frames::holds_apart(locals_copy[i]))
            return false;
    }
    for (unsigned long i = count; i < used; ++i) {
        const OB_LOOKUP_ENTRY& from = image->entries[i];
        if (ob_local_gets_initial_value(from, i, 0) || qw::frames::holds_apart(from))
            return false;
        locals_copy[i].data = from.data;
        locals_copy[i].flags = from.flags;
        locals_copy[i].type = from.type;
    }
    const unsigned short group_id = group ? group->id : static_cast<unsigned short>(OB_NO_GROUP);
    const LocalsView locals{locals_copy, used, group_id};
    // The increments, made at the return: nothing in the run reads what they write.
    struct Step {
        OT_DATA_NODE* node;
        unsigned opcode;
    };
    Step steps[kEventLeafSteps];
    unsigned step_count = 0;
    OT_STACK_ENTRY* const base = s->stack_top;
    OT_STACK_ENTRY* top = base;
    // Each instruction steps forward (a jump only forward): the run ends within the block.
    const unsigned short* ins = code;
    const unsigned short* const stop = code + block->work_code_length / 2;
    for (;;) {
        if (ins >= stop)
            return false;
        const unsigned opcode = *ins;
        switch (opcode) {
        case SM_PUSH_LOCAL_VAR:
            if (!push_local(locals, top, rt_operand(ins, 1), false))
                return false;
            break;
        case SM_PUSH_CONST_LONG: push_inline32(top, rt_operand32(ins, 1), OT_FLAGS_INLINE32, OT_TYPE_LONG); break;
        case SM_PUSH_CONST_INT: push_inline16(top, rt_operand(ins, 1), OT_TYPE_INT); break;
        case SM_PUSH_CONST_UINT: push_inline16(top, rt_operand(ins, 1), OT_TYPE_UINT); break;
        case SM_PUSH_CONST_BOOL: push_inline16(top, rt_operand(ins, 1), OT_TYPE_BOOL); break;
        case SM_PUSH_CONST_REF: {
            // Only with the increment of the variable it designates at once (lvalue mode 0):
            // sm_push_const_ref's body as the instruction loop runs it (the entry stays above the
            // top, as there), then the increment's, kept for the return.
            const unsigned short* const next = ins + kSize[SM_PUSH_CONST_REF] / 2;
            const unsigned step = next < stop ? *next : 0;
            auto* const node = reinterpret_cast<OT_DATA_NODE*>(rt_operand32(ins, 1));
            if ((step != SM_INCR_LONG && step != SM_INCR_INT && step != SM_INCR_UINT) || rt_operand(next, 1) != 0 ||
                !node || step_count == kEventLeafSteps)
                return false;
            top->node.data = rt_operand32(ins, 1);
            top->node.flags = 0;
            top->group_id = group_id;
            top->lvalue = 0;
            steps[step_count++] = {node, step};
            ins = next + kSize[SM_INCR_LONG] / 2;
            continue;
        }
        // The arithmetic and the compares of the three integer kinds (a boolean's compares are an
        // int's: `eq` and `ne` their labels).
#define QW_LEAF_INTEGER(T, KIND, eq, ne)                                                           \
    case SM_ADD_##KIND: integer_binary<T, Add>(top); break;                                        \
    case SM_SUB_##KIND: integer_binary<T, Sub>(top); break;                                        \
    case SM_MULT_##KIND: integer_binary<T, Mul>(top); break;                                       \
    eq case SM_EQ_##KIND: numeric<T, Eq>(top); break;                                              \
    ne case SM_NE_##KIND: numeric<T, Ne>(top); break;                                              \
    case SM_LT_##KIND: numeric<T, Lt>(top); break;                                                 \
    case SM_LE_##KIND: numeric<T, Le>(top); break;                                                 \
    case SM_GT_##KIND: numeric<T, Gt>(top); break;                                                 \
    case SM_GE_##KIND: numeric<T, Ge>(top); break;
        QW_LEAF_INTEGER(Int32, LONG, , )
        QW_LEAF_INTEGER(Int16, INT, case SM_EQ_BOOL:, case SM_NE_BOOL:)
        QW_LEAF_INTEGER(UInt16, UINT, , )
#undef QW_LEAF_INTEGER
        case SM_CNV_INT_TO_LONG:
            if (static_cast<unsigned long>(top - base) < rt_operand(ins, 1))
                return false;
            int_to_long(top, rt_operand(ins, 1));
            break;
        case SM_JUMP:
        case SM_JUMPTRUE:
        case SM_JUMPFALSE: {
            const bool taken = opcode == SM_JUMP        ? true
                               : opcode == SM_JUMPTRUE ? jumps_on_true(--top)
                                                       : jumps_on_false(--top);
            if (!taken)
                break;
            const unsigned short* const target = code + rt_operand(ins, 1) / 2;
            // Only forward: a leaf has no loop, so that its run ends with nothing for the halt
            // flag to stop.
            if (target <= ins)
                return false;
            ins = target;
            continue;
        }
        case SM_RETURN: {
            // The one value returned in place, as the instruction loop returns it.
            if (top != base + 1 || !returns_in_place(s, ins, top))
                return false;
            for (unsigned i = 0; i < step_count; ++i) {
                OT_DATA_NODE* const node = steps[i].node;
                if (steps[i].opcode == SM_INCR_LONG)
                    step_node<Int32>(node, 1);
                else if (steps[i].opcode == SM_INCR_INT)
                    step_node<Int16>(node, 1);
                else
                    step_node<UInt16>(node, 1);
            }
            OT_RETURN_VAL* const slot = s->return_slot;
            slot->node = base->node;
            slot->group_id = base->group_id;
            s->value_returned = 1;
            // The running block the caller's again, the routine's own where the caller had none
            // (as the frame's push keeps it), and the rest as after any routine.
            if (!s->pcode)
                s->pcode = record->pcode;
            left_as_after_a_routine(s);
            return true;
        }
        default: return false;
        }
        ins += kSize[opcode] / 2;
    }
}
