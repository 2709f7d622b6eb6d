// The check the engine's debug loop runs before each instruction while breakpoints or watchpoints
// exist: the current line, breakpoint matches with their conditions and pass counts, changed
// watchpoints, the step modes, and the stops reported to the debugger's event callback; the stop
// after a runtime error, the debug-break and export built-ins (the latter starts a helper
// application through the window layer), the instruction trace, and the switches of the trace
// channel. Conditions are evaluated by the compiler library, the count of active responses
// comes from the window layer and the transaction server's presence from the OLE layer: all three
// through rows of the interpreter's hook table.
#include <windows.h>

#include "interpreter/interpreter.h"
#include "interpreter/engine/debug_internal.h"

#include <string.h>

#include <string>

namespace qw::engine {

namespace {

constexpr long kNoLine = -1;
// What the export built-in starts: the helper application and its library beside the executable.
constexpr char kExportHelper[] = "beep";
constexpr char kExportHelperLibrary[] = "beep.qwl";

// The step-target opcodes: the instructions that call routines.
bool calls_a_routine(unsigned opcode)
{
    return opcode == 18 || (opcode >= 38 && opcode <= 41) || (opcode >= 324 && opcode <= 331) ||
           (opcode >= 363 && opcode <= 366) || (opcode >= 445 && opcode <= 448) || (opcode >= 536 && opcode <= 540);
}

// The vtable id of the routine of the session's top routine frame (0xFFFF without one).
unsigned short running_vtable_id(obthis* s)
{
    const OB_ROUTINE_FRAME* frame = s->top_frame;
    if (!frame)
        return OB_NO_INDEX;
    OB_GROUP* group = rt_group_by_id(s, frame->group_id);
    unsigned short class_id = frame->class_id;
    OB_CLASS_ENTRY* entry = group ? ob_get_class_entry(s, &group, &class_id) : nullptr;
    OB_ROUTINE_REC* record = entry ? ob_fetch_routine(entry, frame->routine_id, nullptr) : nullptr;
    if (!record || !record->header || !entry->record || record->header->proto >= entry->record->protos)
        return OB_NO_INDEX;
    const unsigned short index = record->header->proto;
    const OB_PROTO* proto = entry->proto_rows && entry->proto_rows[index].proto ? entry->proto_rows[index].proto
                                                                                : &entry->protos[index];
    return proto->vtable_id;
}

// The message of a condition that gave no boolean, kept for the debugger with the stop.
void condition_message(obthis* s, const char* text) { s->debug_message = text; }

// A breakpoint's condition and pass count let it stop here.
bool holds(obthis* s, RT_STOP_RECORD* b)
{
    if (b->condition) {
        OT_DATA_NODE value = {};
        const char* error = nullptr;
        const auto& evaluate = rt_hooks().evaluate_expression;
        const long evaluated = evaluate ? evaluate(s, b->condition, &value, &error) : 0;
        if (!evaluated) {
            condition_message(s, error && *error ? error : kIllegalCondition);
        } else if (value.type != OT_TYPE_BOOL || ot_node_is_array(&value)) {
            condition_message(s, kNonBooleanCondition);
        } else if (ot_node_is_null(&value) || (value.data & 0xFFFF) == 0) {
            return false;
        }
    }
    if (b->pass_count > 0) {
        if (++b->hit_count < b->pass_count)
            return false;
        b->hit_count = 0;
    }
    return true;
}

bool place_matches(const RT_STOP_RECORD* b, unsigned long handle, unsigned short routine)
{
    const unsigned short class_id = static_cast<unsigned short>(b->class_handle >> 16);
    return class_id == static_cast<unsigned short>(handle >> 16) &&
           (class_id == OT_NO_CLASS || (b->class_handle & 0xFFFF) == (handle & 0xFFFF)) && b->routine == routine;
}

// The first breakpoint of the list that stops at line L (or between L and the next line N).
RT_STOP_RECORD* matching_breakpoint(obthis* s, unsigned long handle, unsigned short routine, long line, long next)
{
    for (shlist_node* n = s->breakpoints ? s->breakpoints->first : nullptr; n; n = n->next) {
        auto* b = static_cast<RT_STOP_RECORD*>(n->data);
        if (!place_matches(b, handle, routine))
            continue;
        const bool here = b->line == line || (next != kNoLine && b->line > line && b->line < next);
        if (here && holds(s, b))
            return b;
    }
    return nullptr;
}

bool breakpoint_at(obthis* s, unsigned long handle, unsigned short routine, long line)
{
    for (shlist_node* n = s->breakpoints ? s->breakpoints->first : nullptr; n; n = n->next) {
        auto* b = static_cast<RT_STOP_RECORD*>(n->data);
        if (place_matches(b, handle, routine) && b->line == line)
            return true;
    }
    return false;
}

long response_count(obthis* s) { return rt_hooks().response_count ? rt_hooks().response_count(s) : 0; }
bool transaction_server() { return rt_hooks().txn_server_which && rt_hooks().txn_server_which() != 0; }

long call_event(obthis* s, RT_STOP_RECORD* stop)
{
    RT_DEBUG_EVENT_FN callback = event_callback(s);
    if (!callback)
        return RT_DEBUG_CONTINUE;
    RtForeignCallScope foreign;
    return callback(stop, s->debug_context);
}

// The notice that execution returns out of the debugged code: an all-zero stop.
void return_notice(obthis* s)
{
    const long over = s->call_depth - response_count(s);
    if (over != 0 && over != 1)
        return;
    RT_STOP_RECORD notice = {};
    call_event(s, &notice);
    s->step_mode = RT_STEP_RUN;
}

// The step mode an answer of the event callback asks for (-1: it changes nothing).
long mode_of_answer(long answer)
{
    switch (answer) {
    case RT_DEBUG_CONTINUE: return RT_STEP_RUN;
    case RT_DEBUG_STEP_INTO: return RT_STEP_INTO;
    case RT_DEBUG_STEP_OVER: return RT_STEP_OVER;
    case RT_DEBUG_STEP_OUT: return RT_STEP_OUT;
    case RT_DEBUG_RUN_TO_LINE: return RT_STEP_TO_LINE;
    default: return -1;
    }
}

}  // namespace

}  // namespace qw::engine

using namespace qw::engine;

long rt_debug_check(obthis* s, const unsigned short* instruction)
{
    const unsigned opcode = instruction[0];
    const bool returning = opcode == SM_RETURN;
    // a. Where the instruction stands and where stepping is heading.
    const long line = rt_get_current_line(s);
    const long next = rt_get_next_line(s);
    const unsigned long handle = s->class_handle;
    const unsigned short routine = running_vtable_id(s);
    void* const activation = rt_get_current_task_info(RT_TASK_INFO_JMPBUF);
    long target = next;
    switch (s->step_mode) {
    case RT_STEP_OVER:
        if (calls_a_routine(opcode)) {
            if (breakpoint_at(s, handle, routine, next))
                s->step_mode = RT_STEP_RUN;
            else if (next == kNoLine && s->last_stop_depth >= s->call_depth)
                s->step_mode = RT_STEP_OUT;
        }
        break;
    case RT_STEP_OUT:
        target = kNoLine;
        if (returning && s->last_stop_depth >= s->call_depth)
            s->step_mode = RT_STEP_INTO;
        break;
    case RT_STEP_TO_LINE:
        target = static_cast<long>(s->run_to_line);
        break;
    default:
        break;
    }
    // b. The same line of the same activation reports nothing again.
    if (static_cast<unsigned long>(line) == s->debug_line && activation == s->last_checked_activation)
        return 1;
    // c. The run-to line is reached.
    if (s->step_mode == RT_STEP_TO_LINE && line == target) {
        s->step_mode = RT_STEP_OVER;
        s->run_to_line = 0;
    }
    s->debug_message = nullptr;
    // d, e. A changed watchpoint, else a breakpoint.
    RT_STOP_RECORD* stop = nullptr;
    bool owned = false;
    const bool stepping = s->step_mode != RT_STEP_RUN;
    if (RT_WATCHPOINT* changed = changed_watchpoint(s)) {
        stop = new_stop(s, handle, routine, line, -changed->id);
        if (stop)
            stop->watchpoint = changed;
        owned = true;
        s->step_mode = RT_STEP_RUN;
    } else if (RT_STOP_RECORD* b = matching_breakpoint(s, handle, routine, line, next)) {
        const bool on_debug_line = static_cast<unsigned long>(b->line) == s->debug_line;
        if (!on_debug_line ||
            (s->call_depth != s->last_stop_depth && (stepping || s->call_depth >= s->last_stop_depth))) {
            stop = b;
            s->step_mode = RT_STEP_RUN;
        }
    }
    // f. Stepping stops, and the notice that the debugged code is left.
    bool notice = false;
    if (!stop) {
        const long mode = s->step_mode;
        const long limit = transaction_server() ? 0 : 1;
        if (((mode != RT_STEP_RUN && returning) || mode == RT_STEP_OUT || mode == RT_STEP_TO_LINE) &&
            s->call_depth - response_count(s) <= limit) {
            notice = true;
        } else if (mode == RT_STEP_INTO) {
            stop = new_stop(s, handle, routine, line, RT_STEP_STOP_ID);
            owned = true;
        }
        if (!stop && !notice && mode == RT_STEP_OVER && s->last_stop_depth == s->call_depth &&
            static_cast<unsigned long>(line) != s->debug_line) {
            stop = new_stop(s, handle, routine, target == kNoLine ? line : target, RT_STEP_STOP_ID);
            owned = true;
        }
    }
    // g. Report.
    long answer = RT_DEBUG_CONTINUE;
    if (stop || notice) {
        RT_STOP_RECORD zero = {};
        answer = call_event(s, notice ? &zero : stop);
        const bool step_stop = s->step_mode != RT_STEP_RUN;
        if (owned && stop && (step_stop || stop->watchpoint))
            release_stop(s, stop);
        if (step_stop)
            s->step_mode = RT_STEP_RUN;
        s->last_stop_depth = s->call_depth;
        if (const long mode = mode_of_answer(answer); mode >= 0)
            s->step_mode = mode;
        if (answer == RT_DEBUG_STEP_OUT ||
            (returning && (answer == RT_DEBUG_STEP_INTO || answer == RT_DEBUG_STEP_OVER || answer == RT_DEBUG_RUN_TO_LINE)))
            return_notice(s);
    }
    // h.
    s->debug_line = static_cast<unsigned long>(line);
    s->last_checked_activation = activation;
    return answer == RT_DEBUG_END_ROUTINE ? 0 : 1;
}

void rt_debug_error_stop(obthis* s)
{
    if (!s || !s->top_frame || !event_callback(s))
        return;
    const OB_ROUTINE_FRAME* frame = s->top_frame;
    const unsigned long handle = frame->group_id | (static_cast<unsigned long>(frame->class_id) << 16);
    // The raising instruction's handler runs with the program counter on the next instruction.
    const unsigned long pc = s->pc;
    if (s->pc)
        --s->pc;
    const long line = rt_get_current_line(s);
    s->pc = pc;
    RT_STOP_RECORD* stop = new_stop(s, handle, running_vtable_id(s), line, 0);
    if (!stop)
        return;
    const long saved_mode = ob_get_mode(s);
    ob_set_mode(s, OB_MODE_DEBUG);
    const long answer = call_event(s, stop);
    ob_set_mode(s, saved_mode);
    release_stop(s, stop);
    if (const long mode = mode_of_answer(answer); mode >= 0)
        s->step_mode = mode;
}

void rt_trace_instruction(obthis* s, const unsigned short* instruction)
{
    const long line = rt_get_current_line(s);
    if (rt_trace_on(s, kTraceInstructionsFull)) {
        const unsigned opcode = instruction[0];
        const long count = rt_semfun_args_index(opcode);
        const char* name = rt_pcode_name_index(opcode);
        const int pc = static_cast<int>(s->pc);
        const int n = static_cast<int>(line);
        const unsigned short* w = instruction;
        switch (count) {
        case 0: rt_trace(s, kTraceInstructionsFull, kPcodeTrace[0], pc, name, n); break;
        case 1: rt_trace(s, kTraceInstructionsFull, kPcodeTrace[1], pc, name, w[1], n); break;
        case 2: rt_trace(s, kTraceInstructionsFull, kPcodeTrace[2], pc, name, w[1], w[2], n); break;
        case 3: rt_trace(s, kTraceInstructionsFull, kPcodeTrace[3], pc, name, w[1], w[2], w[3], n); break;
        case 4: rt_trace(s, kTraceInstructionsFull, kPcodeTrace[4], pc, name, w[1], w[2], w[3], w[4], n); break;
        default:
            rt_trace(s, kTraceInstructionsFull, kPcodeTrace[5], pc, name, w[1], w[2], w[3], w[4], w[5], n);
            break;
        }
    } else if (static_cast<unsigned long>(line) != s->trace_line) {
        rt_trace(s, kTraceLines, kInstructionAtLine, static_cast<int>(line));
        if (rt_trace_event_wanted(s, RT_TRACE_LINES) && rt_hooks().trace_event)
            rt_hooks().trace_event(s, RT_ACTIVITY_LINE, 3, static_cast<unsigned long>(line), 0, 0);
    }
    s->trace_line = static_cast<unsigned long>(line);
}

extern "C" {

long QWAPI rt_debug_export(obthis* s, unsigned long)
{
    try {
        if (!s)
            return 0;
        char path[MAX_PATH] = "";
        if (s->exe_file && strlen(s->exe_file) < sizeof path)
            strcpy(path, s->exe_file);
        else
            GetModuleFileNameA(nullptr, path, sizeof path);
        std::string library = path;
        const size_t cut = library.find_last_of("\\/");
        library.erase(cut == std::string::npos ? 0 : cut + 1);
        library += kExportHelperLibrary;
        if (const auto run = rt_hooks().run_helper_app) {
            char* libraries[] = {library.data()};
            run(s, kExportHelper, libraries, 1);
        }
        OT_DATA_NODE zero = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        ot_set_return_val(s, &zero);
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI rt_debug_break(obthis* s, unsigned long)
{
    try {
        if (!s)
            return 0;
        if (event_callback(s)) {
            s->step_mode = RT_STEP_INTO;
            rt_debug_error_stop(s);
        }
        ot_no_return_val(s);
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"

namespace {

sh_dbg_channel* thread_channel()
{
    auto* s = static_cast<obthis*>(rt_get_current_this());
    return s ? s->trace : nullptr;
}

}  // namespace

extern "C" {

void QWAPI rt_dbg_outfile(const char* name)
{
    if (sh_dbg_channel* channel = thread_channel())
        sh_dbg_outfile(channel, name);
}
void QWAPI rt_dbg_set(long level)
{
    if (sh_dbg_channel* channel = thread_channel())
        sh_dbg_set(channel, static_cast<int>(level));
}
void QWAPI rt_dbg_del(long level)
{
    if (sh_dbg_channel* channel = thread_channel())
        sh_dbg_del(channel, static_cast<int>(level));
}
void QWAPI rt_dbg_on(void)
{
    if (sh_dbg_channel* channel = thread_channel())
        sh_dbg_on(channel);
}
void QWAPI rt_dbg_off(void)
{
    if (sh_dbg_channel* channel = thread_channel())
        sh_dbg_off(channel);
}

}  // extern "C"
