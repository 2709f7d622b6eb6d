// What the debugger's files share: stop records, the code block of a vtable row, the watchpoint
// comparison, the callbacks, and the debugger's texts. Inside interpreter/engine only.
#ifndef QW_INTERPRETER_ENGINE_DEBUG_INTERNAL_H
#define QW_INTERPRETER_ENGINE_DEBUG_INTERNAL_H

#include "interpreter/engine/debugger.h"

namespace qw::engine {

// Texts of a breakpoint condition that gives no boolean, and of the instruction trace.
constexpr char kNonBooleanCondition[] = "Unexpected Non-Boolean Expression";
constexpr char kIllegalCondition[] = "Illegal Boolean Expression";
constexpr char kInstructionAtLine[] = "Executing instruction at line %d\n";
constexpr const char* kPcodeTrace[] = {
    "Executing pcode #%d (%s) at line %d\n",
    "Executing pcode #%d (%s %d) at\tline %d\n",
    "Executing pcode #%d (%s %d\t%d)\tat line\t%d\n",
    "Executing pcode #%d (%s %d\t%d %d) at line %d\n",
    "Executing pcode #%d (%s %d\t%d %d %d) at line %d\n",
    "Executing pcode #%d (%s %d\t%d %d %d %d) at line %d\n",
};
constexpr int kTraceLines = 31;
constexpr int kTraceInstructionsFull = 34;

// The next value of the process-wide stop counter (first 1).
long next_stop_id();
// A new stop record in the session's storage (id 0 takes the next counter value); null on
// exhaustion. release_stop frees it with its condition.
RT_STOP_RECORD* new_stop(obthis* s, unsigned long handle, unsigned short routine, long line, long id);
void release_stop(obthis* s, RT_STOP_RECORD* record);
// The code block of a class's vtable row, or null.
OB_PCODE_BLK* routine_block(obthis* s, unsigned long handle, unsigned short routine);

// The first watchpoint whose value changed since it was saved, with the new value saved; null for
// none. Watchpoints on fields of instances that are gone are reported out of scope and deleted.
RT_WATCHPOINT* changed_watchpoint(obthis* s);

// The debugger's callbacks as the session holds them.
inline RT_DEBUG_EVENT_FN event_callback(const obthis* s)
{
    return reinterpret_cast<RT_DEBUG_EVENT_FN>(s->debug_event_callback);
}
inline RT_DEBUG_SCOPE_FN scope_callback(const obthis* s)
{
    return reinterpret_cast<RT_DEBUG_SCOPE_FN>(s->debug_scope_callback);
}

}  // namespace qw::engine

#endif
