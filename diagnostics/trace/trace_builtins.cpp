// The script's global trace functions: open and close the session's trace file, begin and end a
// traced run, enable and disable activity kinds, record user and error events, dump a file. Each
// answers a trace result of the system enumerated type and never raises a runtime error.
#include "builtins/values/builtins.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/trace/trace_format.h"
#include "interpreter/interpreter.h"

#include <iterator>

namespace {

using qw::builtins::return_enum;

// The system pseudo-routine that encloses a traced run.
constexpr unsigned long kSystemClassWord = 0xFFFFFFFFul, kSystemRoutine = 0xFFFF;
// Kind groups of the enable function: the statement, routine, collection and object kinds, and
// the same with user and error events.
constexpr long kGroupObjects = 200, kGroupAll = 201;

long answer(obthis* s, long result) { return return_enum(s, OB_TRACE_RESULT_TYPE, result, false); }
long answer_null(obthis* s) { return return_enum(s, OB_TRACE_RESULT_TYPE, 0, true); }

// Tests one bit of the option mask, numbered by the kind: kind 3 looks at 1 << 3, which is 8.
// Before a trace has begun, or without a mask, each kind counts as disabled.
bool kind_enabled(const obthis* s, long kind)
{
    return s->trace_begun && s->trace_event_options &&
           (*static_cast<const unsigned long*>(s->trace_event_options) & (1ul << kind)) != 0;
}

// Folds two forms of null into one flag: an argument flagged null and a null pointer both leave
// is_null non-zero. Callers test the flag, not the pointer.
const char* text_arg(obthis* s, int& is_null)
{
    is_null = 0;
    const char* text = static_cast<const char*>(ot_get_valptr_arg(s, &is_null));
    if (!text)
        is_null = 1;
    return text;
}

// A user or error event with its number and message.
long trace_event_builtin(obthis* s, unsigned long count, long kind)
{
    // The count is checked before any argument is taken, because the next two calls each fetch
    // one.
    if (count != 2)
        return answer(s, OB_TRACE_BAD_ARGUMENTS);
    int null_number = 0, null_text = 0;
    // Arguments are fetched in order, the number and then the text. Both are taken before either
    // null flag is tested.
    const unsigned long number = ot_get_uintarg(s, &null_number);
    const char* text = text_arg(s, null_text);
    if (null_number || null_text)
        return answer_null(s);
    // A disabled kind, or a trace that has not begun, is reported as bad arguments rather than
    // silently ignored. A null argument was answered before this, with a null result.
    if (!kind_enabled(s, kind))
        return answer(s, OB_TRACE_BAD_ARGUMENTS);
    return answer(s, _ob_trace_event(s, kind, OB_ACT_SINGLE, number, text));
}

}  // namespace

extern "C" {

long QWAPI FN_OpenTrace(obthis* s, unsigned long count)
{
    // Exceptions are turned into a trace result here, so that none crosses the C interface into
    // the interpreter. The other functions below do the same, each with the error code that suits
    // its work.
    try {
        // A secured session is turned away before the arguments are looked at, so it gets this
        // answer even with a wrong argument count.
        if (ob_session_is_secured(s))
            return answer(s, OB_TRACE_SECURED);
        if (count != 2)
            return answer(s, OB_TRACE_BAD_ARGUMENTS);
        int null_name = 0, null_kind = 0;
        const char* name = text_arg(s, null_name);
        const long timer = ot_get_simple_intarg(s, &null_kind);
        if (null_name || null_kind)
            return answer_null(s);
        return answer(s, ob_open_trace(s, name, timer));
    } catch (...) {
        return answer(s, OB_TRACE_OPEN_ERROR);
    }
}

long QWAPI FN_CloseTrace(obthis* s, unsigned long count)
{
    try {
        // With any argument the call is rejected and the trace stays open.
        return answer(s, count ? OB_TRACE_BAD_ARGUMENTS : ob_close_trace(s));
    } catch (...) {
        return answer(s, OB_TRACE_CLOSE_ERROR);
    }
}

long QWAPI FN_BeginTrace(obthis* s, unsigned long count)
{
    try {
        if (count != 1)
            return answer(s, OB_TRACE_BAD_ARGUMENTS);
        int is_null = 0;
        const char* label = text_arg(s, is_null);
        // A null label is accepted and becomes an empty one, unlike a null file name in
        // FN_OpenTrace, which gives a null answer.
        OB_TRACE_RESULT result = ob_begin_trace(s, is_null ? "" : label);
        // Has to follow ob_begin_trace, since kind_enabled is false until the trace has begun. The
        // entry record opens the pseudo-routine that encloses the run, and the result of writing
        // it replaces that of the begin.
        if (result == OB_TRACE_OK && kind_enabled(s, OB_ACT_ROUTINE))
            result = _ob_trace_event(s, OB_ACT_ROUTINE, OB_ACT_ENTRY, kSystemClassWord, kSystemRoutine, 0ul);
        return answer(s, result);
    } catch (...) {
        return answer(s, OB_TRACE_WRITE_ERROR);
    }
}

long QWAPI FN_EndTrace(obthis* s, unsigned long count)
{
    try {
        if (count)
            return answer(s, OB_TRACE_BAD_ARGUMENTS);
        // Not open is told apart from not begun, in that order, before anything is written.
        if (!s->trace_record)
            return answer(s, OB_TRACE_NOT_OPEN);
        if (!s->trace_begun)
            return answer(s, OB_TRACE_NOT_BEGUN);
        // Counterpart of the entry record in FN_BeginTrace. It must be written before
        // ob_end_trace, while the trace still counts as begun; if the write fails, the function
        // returns without reaching ob_end_trace.
        if (kind_enabled(s, OB_ACT_ROUTINE) &&
            _ob_trace_event(s, OB_ACT_ROUTINE, OB_ACT_EXIT, kSystemClassWord, kSystemRoutine, 0ul) != OB_TRACE_OK)
            return answer(s, OB_TRACE_WRITE_ERROR);
        return answer(s, ob_end_trace(s));
    } catch (...) {
        return answer(s, OB_TRACE_WRITE_ERROR);
    }
}

long QWAPI FN_EnableEventTrace(obthis* s, unsigned long count)
{
    try {
        int is_null = 0;
        // The argument is fetched only when there is exactly one. A null kind is answered as bad
        // arguments here, not with a null result.
        const long kind = count == 1 ? ot_get_simple_intarg(s, &is_null) : 0;
        if (count != 1 || is_null)
            return answer(s, OB_TRACE_BAD_ARGUMENTS);
        static const long objects[] = {OB_ACT_ESQL, OB_ACT_ROUTINE, OB_ACT_GARBAGE_COLLECT, OB_ACT_OBJECT_CREATE,
                                       OB_ACT_OBJECT_DESTROY};
        static const long all[] = {OB_ACT_ESQL,  OB_ACT_ROUTINE,       OB_ACT_GARBAGE_COLLECT, OB_ACT_USER,
                                   OB_ACT_ERROR, OB_ACT_OBJECT_CREATE, OB_ACT_OBJECT_DESTROY};
        // A single kind is treated as a list of one through its address, so groups and single
        // kinds share the loop: 200 enables five kinds, 201 seven, and any other number is passed
        // on alone.
        const long* kinds = kind == kGroupObjects ? objects : kind == kGroupAll ? all : &kind;
        const size_t n = kind == kGroupObjects ? std::size(objects) : kind == kGroupAll ? std::size(all) : 1;
        for (size_t i = 0; i < n; ++i) {
            const OB_TRACE_RESULT result = ob_enable_event_trace(s, kinds[i]);
            // Stops at the first kind that is refused; the kinds enabled before it are not taken
            // back.
            if (result != OB_TRACE_OK)
                return answer(s, result);
        }
        return answer(s, OB_TRACE_OK);
    } catch (...) {
        return answer(s, OB_TRACE_BAD_ARGUMENTS);
    }
}

long QWAPI FN_DisableEventTrace(obthis* s, unsigned long count)
{
    try {
        int is_null = 0;
        const long kind = count == 1 ? ot_get_simple_intarg(s, &is_null) : 0;
        if (count != 1 || is_null)
            return answer(s, OB_TRACE_BAD_ARGUMENTS);
        // The number goes on as it is: the group numbers 200 and 201 are not expanded into their
        // kinds here as they are in FN_EnableEventTrace.
        return answer(s, ob_disable_event_trace(s, kind));
    } catch (...) {
        return answer(s, OB_TRACE_BAD_ARGUMENTS);
    }
}

long QWAPI FN_TraceUserEvent(obthis* s, unsigned long count)
{
    try {
        return trace_event_builtin(s, count, OB_ACT_USER);
    } catch (...) {
        return answer(s, OB_TRACE_WRITE_ERROR);
    }
}

long QWAPI FN_TraceErrorEvent(obthis* s, unsigned long count)
{
    try {
        return trace_event_builtin(s, count, OB_ACT_ERROR);
    } catch (...) {
        return answer(s, OB_TRACE_WRITE_ERROR);
    }
}

long QWAPI FN_DumpTrace(obthis* s, unsigned long count)
{
    try {
        if (ob_session_is_secured(s))
            return answer(s, OB_TRACE_SECURED);
        if (count != 2)
            return answer(s, OB_TRACE_BAD_ARGUMENTS);
        int null_in = 0, null_out = 0;
        const char* in = text_arg(s, null_in);
        const char* out = text_arg(s, null_out);
        // A null file name counts as bad arguments here, where FN_OpenTrace answers null.
        if (null_in || null_out)
            return answer(s, OB_TRACE_BAD_ARGUMENTS);
        return answer(s, ob_dump_trace(s, in, out));
    } catch (...) {
        return answer(s, OB_TRACE_READ_ERROR);
    }
}

}  // extern "C"
