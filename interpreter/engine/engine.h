/* The value stack and the p-code engine: the stack entry OT_STACK_ENTRY, the routine's p-code
 * block, the instruction handler contract, rt_execute_pcode with its fast and debug loops, the
 * opcode table accessors and the run life cycle of a session. Part of the interpreter's front
 * door (interpreter/interpreter.h); include that.
 *
 * Relies on the value nodes (interpreter/values/nodes.h), the session record's execution fields
 * (objects/objects.h) and the per-thread task slot 0 of the foundation. */
#ifndef QW_INTERPRETER_ENGINE_ENGINE_H
#define QW_INTERPRETER_ENGINE_ENGINE_H

#include <stddef.h>
#include <string.h>

#include "interpreter/values/nodes.h"
#include "objects/objects.h"

/* A value-stack entry: a value node, a 16-byte inline area that holds a double, decimal or
 * longlong belonging to the entry, the group id of the value (0xFFFF none) and the lvalue mark.
 * Whenever an entry of type 4, 5 or 20 without the array bit is written into a slot, its data word
 * addresses the inline area of the slot it now occupies: copy entries with ot_stack_copy. */
#define OT_INLINE_SIZE 16
struct OT_STACK_ENTRY {
    OT_DATA_NODE node;
    unsigned char inline_area[OT_INLINE_SIZE];
    unsigned short group_id;
    unsigned short lvalue;   /* the entry's mark, OT_ENTRY_* */
};
/* Marks of an entry. A plain push of a variable's value shares the variable's own data, so an
 * entry is taken for a temporary only where it was made as one: the result of a call, a join or
 * a conversion, or a copy made for the entry. An instruction that consumes a string without a
 * free operand (the SQL text of PREPARE and EXECUTE IMMEDIATE) releases only those. */
#define OT_ENTRY_VALUE 0u     /* a value, perhaps sharing a variable's data */
#define OT_ENTRY_LVALUE 1u    /* the data word holds a variable's node or a reference pack */
#define OT_ENTRY_TEMPORARY 2u /* a value of the entry's own that nothing else refers to */
static_assert(sizeof(OT_STACK_ENTRY) == 28 && sizeof(OT_STACK_ENTRY) == OT_STACK_ENTRY_SIZE,
              "OT_STACK_ENTRY is 28 bytes");
static_assert(offsetof(OT_STACK_ENTRY, inline_area) == 8 && offsetof(OT_STACK_ENTRY, group_id) == 24 &&
                  offsetof(OT_STACK_ENTRY, lvalue) == 26,
              "OT_STACK_ENTRY: node, inline area, group id, lvalue mark");

/* True for a node whose value lives in the inline area that follows it (types 4, 5, 20 that are
 * not arrays). */
inline bool ot_type_is_inline_held(const OT_DATA_NODE* n)
{
    return !(n->flags & OT_FLAG_ARRAY) &&
           (n->type == OT_TYPE_DOUBLE || n->type == OT_TYPE_DEC || n->type == OT_TYPE_LONGLONG);
}
/* Points the data word of an entry that holds its value inline at its own inline area. */
inline void ot_stack_repoint(OT_STACK_ENTRY* e)
{
    if (ot_type_is_inline_held(&e->node))
        ot_node_set_ptr(&e->node, e->inline_area);
}
/* Copies a whole entry (node, inline area, group id, lvalue mark), keeping the invariant. The
 * entry goes over a word at a time: a copy of the whole (28 bytes) is made through SSE registers,
 * and the one the engine's loops make of a call's result then needs a 16-byte stack slot, which
 * makes them realign their frame and so lose a register for the loop's state. */
inline void ot_stack_copy(OT_STACK_ENTRY* to, const OT_STACK_ENTRY* from)
{
    if (to != from) {
        static_assert(sizeof *to % 4 == 0, "an entry is whole words");
        unsigned char* const d = (unsigned char*)to;
        const unsigned char* const f = (const unsigned char*)from;
        for (unsigned i = 0; i < sizeof *to; i += 4) {
            unsigned long word;
            memcpy(&word, f + i, 4);
            memcpy(d + i, &word, 4);
        }
    }
    ot_stack_repoint(to);
}

/* Stack access for handlers: the engine has grown the stack for the routine's depth, so pushes
 * never check for room. */
inline OT_STACK_ENTRY* ot_stack_top(obthis* s, unsigned long down) { return s->stack_top - down; }
inline OT_STACK_ENTRY* ot_stack_pop(obthis* s) { return --s->stack_top; }
inline OT_STACK_ENTRY* ot_stack_push(obthis* s) { return s->stack_top++; }
inline unsigned long ot_stack_depth(const obthis* s)
{
    return s->stack_base ? (unsigned long)(s->stack_top - s->stack_base) : 0;
}

/* OB_PCODE_BLK, the compiled code of one routine, belongs to the group layer (objects/objects.h). */

/* The handler contract: (session, its own instruction, session of the value stack, the engine
 * activation's result slot, 0) -> 1 to continue, 0 to end the routine with failure. When it runs
 * the program counter already points at the next instruction. */
typedef long(QWAPI* RT_PCODE_HANDLER)(obthis* s, const unsigned short* instruction,
                                      obthis* stack_session, OT_STACK_ENTRY* result,
                                      unsigned long extra);

/* Operand k (1-based) of an instruction, and a 32-bit operand made of words k (low) and k + 1. */
inline unsigned short rt_operand(const unsigned short* instruction, unsigned k) { return instruction[k]; }
inline unsigned long rt_operand32(const unsigned short* instruction, unsigned k)
{
    return (unsigned long)instruction[k] | ((unsigned long)instruction[k + 1] << 16);
}

/* Answers of rt_execute_pcode. */
#define RT_EXEC_OK 0ul
#define RT_EXEC_FAILED 0x80040C61ul        /* a handler answered 0, a halt, or growth failed */
#define RT_EXEC_HALTED_ON_ENTRY 0x80040C62ul
#define RT_STACK_MIN_GROWTH 20ul
#define RT_NO_LINE 0xFFFFul
#define RT_NO_JUMP (-1L)
#define RT_OPCODE_COUNT 547
#define RT_STACK_EFFECT_COMPUTED 256

/* Answers of rt_external_halt that do not leave the engine. */
#define RT_HALT_NO_SESSION (-1L)
#define RT_HALT_NO_ENGINE (-2L)
#define RT_HALT_DEFERRED 0L   /* flags set; the engine stops after the current instruction */

/* Message ids raised by the engine itself. */
#define RT_ERR_NOOP 25010        /* "Internal Runtime Engine failure ... (NOOP)" */

QW_EXTERN_C_BEGIN

unsigned long QWAPI rt_execute_pcode(obthis* s, OB_CLASS_ENTRY* class_entry, OB_PCODE_BLK* block);

/* Opcode table: operand word count, name, handler, stored stack effect (256 for the computed
 * rows); out-of-table opcodes answer -1, null or 0. */
long QWAPI rt_semfun_args_index(unsigned long opcode);
const char* QWAPI rt_pcode_name_index(unsigned long opcode);
RT_PCODE_HANDLER QWAPI rt_pcode_handler_index(unsigned long opcode);
long QWAPI rt_pcode_stack_effect_index(unsigned long opcode);
/* Calls the opcode's handler with the five handler arguments; 0 for an opcode outside the table. */
long QWAPI rt_pcode_call_handler(unsigned long opcode, obthis* s, const unsigned short* instruction,
                                 obthis* stack_session, OT_STACK_ENTRY* result, unsigned long extra);
/* The stack effect of an instruction, computed from its operands for the rows that need it. */
long QWAPI ob_get_pcode_stack_effect(obthis* s, const unsigned short* instruction);

/* ---- run life cycle */
obthis* QWAPI rt_init(obthis* s, qwstg_context* storage);
long QWAPI rt_start_run(obthis* s);
long QWAPI rt_stop_run(obthis* s);
void QWAPI rt_set_class_handle(obthis* s, unsigned long class_handle, OB_RTINST* application);
long QWAPI rt_external_halt(void);

QW_EXTERN_C_END

/* rt_external_halt unwinds to the innermost engine activation only through frames of this
 * module (it walks them first: a frame of the system or of another DLL makes it only set the halt
 * flags, and the engine stops after the current instruction). Code whose callees must not be
 * unwound even where the unwinder could pass (external functions, COM, callbacks of other code)
 * brackets the call with this scope to the same effect. */
class RtForeignCallScope {
public:
    RtForeignCallScope();
    ~RtForeignCallScope();
    RtForeignCallScope(const RtForeignCallScope&) = delete;
    RtForeignCallScope& operator=(const RtForeignCallScope&) = delete;
};

/* The check of a routine's code read from a library, before anything runs it: every opcode in the
 * table (the integer divisions refused), every instruction inside the code, jump and try targets
 * on instruction starts (or the end), local and shared variable indexes below the counts given,
 * constants read from the routine's pool (or, with bit 31 of the index, the group's) whole inside
 * it, and the running sum of the stack effects within the depth the block states. 1 sound, 0 not. */
long rt_verify_pcode(obthis* s, const OB_PCODE_BLK* block, unsigned long locals, unsigned long shared,
                     unsigned long routine_pool, unsigned long group_pool);

/* ---- try and gosub stacks (with the try instructions, interpreter/instructions/try_stacks.cpp) */
/* States of a try record: in the try block, in the catch clauses, in the finally block, done. */
enum { RT_TRY_IN_TRY = 0, RT_TRY_IN_CATCH = 1, RT_TRY_IN_FINALLY = 2, RT_TRY_DONE = 3 };
/* A try statement: its catch and finally locations (byte offsets of the routine's code), the call
 * depth and value-stack depth when it began, and its state. */
struct OB_TRY_RECORD {
    unsigned long catch_location;
    unsigned long finally_location;
    long level;
    unsigned long depth;
    long state;
};
/* A finally block entered through SM_GOSUB: where to return, and the call depth. */
struct OB_GOSUB_RECORD {
    unsigned long return_location;
    long level;
};

QW_EXTERN_C_BEGIN
/* Push a record (1, or 0 when memory runs out); pop the top record and answer the new top (null
 * for none). ob_pop_exception passes a caught exception that no clause consumed on as pending. */
long QWAPI ob_push_exception(obthis* s, unsigned long catch_location, unsigned long finally_location);
OB_TRY_RECORD* QWAPI ob_pop_exception(obthis* s);
long QWAPI ob_push_gosub(obthis* s, unsigned long return_location);
OB_GOSUB_RECORD* QWAPI ob_pop_gosub(obthis* s);
QW_EXTERN_C_END

/* The top record when it belongs to the current call depth, else null. */
OB_TRY_RECORD* rt_current_try(obthis* s);
OB_GOSUB_RECORD* rt_current_gosub(obthis* s);
/* Pops every try and gosub record of the current call depth. */
void rt_pop_level_records(obthis* s);
/* The dispatch of a pending exception after an instruction: 1 when a try record of the routine
 * took it (the program counter moved to its catch or finally block), 0 when the routine leaves
 * with the exception pending and a null any as its value. */
long rt_exception_dispatch(obthis* s);

/* The shared handler of the opcodes that compiled code never contains: raises 25010. */
long QWAPI rt_pcode_unsupported(obthis* s, const unsigned short* instruction, obthis* stack_session,
                                OT_STACK_ENTRY* result, unsigned long extra);

#endif
