// The end of an error's road: the unhandled-error path at call depth 0 (the application's
// SystemError event, else the host error hook, the error box or the log entry, and the end of the
// application), the script's own errors (rt_user_error), the errors of native-extension calls, the
// record of the global error object, and the error box itself.
// Relies on the session's exception, guard, host-call and mode fields, the class entry of the
// application class (its vtable row of SystemError), the global error object of the runtime
// instances, the hook rows of the window layer (terminate, suspend), the services (logging_state),
// the OLE layer (write_log) and the exception objects, ot_halt, and osMessageBox (whose hook tests
// install so that no box blocks).
#include "interpreter/interpreter.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr long kFirstFatal = 25000;
constexpr int kTraceShutdown = 32;
constexpr unsigned long kNoBoxBits = 0x00000005ul;  // bits 0 and 2 of the root's security word
constexpr unsigned kBoxStyle = MB_TASKMODAL | MB_ICONERROR | MB_OK;
constexpr long kActionNoHalt = 1;
constexpr long kActionHaltWithoutClose = 2;
constexpr size_t kTextSize = RT_ERROR_TEXT_MAX + 1;

// Fields of the exception classes and of the global error object, by index.
enum { kExcText = 1, kExcWindow = 2, kExcObject = 3, kExcRoutine = 4, kExcLine = 5, kExcNumber = 6 };

bool appl_class_valid(const obthis* s) { return (s->appl_class >> 16) != OB_NO_CLASS; }

// The application class has a script for its SystemError event (a routine in that vtable row).
bool has_system_error_script(obthis* s)
{
    if (!appl_class_valid(s))
        return false;
    OB_GROUP* group = rt_group_by_id(s, static_cast<unsigned short>(s->appl_class & 0xFFFF));
    unsigned short class_id = static_cast<unsigned short>(s->appl_class >> 16);
    const OB_CLASS_ENTRY* entry = group ? ob_get_class_entry(s, &group, &class_id) : nullptr;
    if (!entry || !entry->record || !entry->vtable || entry->record->vtable_rows <= RT_SYSTEM_ERROR_EVENT)
        return false;
    return entry->vtable[RT_SYSTEM_ERROR_EVENT].routine != OB_NO_INDEX;
}

void fill_error_object(obthis* s, const RT_ERROR_STRUCT* r)
{
    const OB_ERROR_OBJECT_FIELDS fields = {r->number, r->text, r->window, r->object, r->routine, r->line};
    if (rt_hooks().set_error_object)
        rt_hooks().set_error_object(s, &fields);
}

// True when a component session may show an error: only into the log.
bool logging_active(obthis* s) { return rt_hooks().logging_state && rt_hooks().logging_state(s) > 0; }

void show_if_asked(obthis* s, long answer, const RT_ERROR_STRUCT* r)
{
    if (answer == 1 && (!(s->flags & OB_FLAG_COMPONENT) || logging_active(s)))
        rt_show_error(s, r->text, r->number);
}

// A text field of an exception object, copied into the buffer ("" when it cannot be read). The
// node getField gives is the field itself, not a copy: it stays the object's, freed with it.
void text_field(obthis* s, OB_RTINST* exception, unsigned long field, char* buffer, size_t size)
{
    OT_DATA_NODE value = {};
    buffer[0] = '\0';
    if (exception && exception->getField(field, &value) >= 0)
        if (const char* text = ot_node_is_null(&value) ? nullptr : ot_get_string_value(s, &value))
            snprintf(buffer, size, "%s", text);
}

long number_field(obthis* s, OB_RTINST* exception, unsigned long field)
{
    OT_DATA_NODE value = {};
    if (!exception || exception->getField(field, &value) < 0)
        return 0;
    return ot_node_is_null(&value) ? 0 : ot_get_long_value(s, &value);
}

// True when the exception object is a RuntimeError or of a class descending from it.
bool is_runtime_error(obthis* s, OB_RTINST* exception)
{
    unsigned short group_id = OB_NO_GROUP, class_id = OB_NO_CLASS;
    if (!ob_get_rtinst_class_id(s, exception, &group_id, &class_id))
        return false;
    return ob_find_type_ancestor(s, s->system_group, RT_RUNTIME_ERROR_CLASS_ID, rt_group_by_id(s, group_id),
                                 class_id) == 1;
}

// The record of what is pending: the fields of a RuntimeError, 20596 for another thrown object,
// or the error kept without an exception object. Owned by the session's storage.
RT_ERROR_STRUCT* take_pending(obthis* s)
{
    RT_ERROR_STRUCT* kept = s->pending_error;
    s->pending_error = nullptr;
    if (!s->pending_exception)
        return kept;
    // The session lets go of the exception; its fields are read under a hold of this function's.
    struct Held {
        Held(obthis* session, OB_RTINST* instance) : s(session), exception(instance)
        {
            ob_insert_inst_ref_dbg(s, exception, &exception, "rt_take_pending", 0);
        }
        ~Held() { ob_clear_instance_ref_no_del(s, &exception); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        obthis* s;
        OB_RTINST* exception;
    } held(s, s->pending_exception);
    OB_RTINST* exception = held.exception;
    ob_set_pending_exception(s, nullptr);
    if (kept)
        rt_free_error_struct(s, kept);
    if (!is_runtime_error(s, exception))
        return _rt_build_error_struct(s, RT_ERR_NOT_HANDLED);
    char text[kTextSize], window[kTextSize], object[kTextSize], routine[kTextSize];
    text_field(s, exception, kExcText, text, sizeof text);
    text_field(s, exception, kExcWindow, window, sizeof window);
    text_field(s, exception, kExcObject, object, sizeof object);
    text_field(s, exception, kExcRoutine, routine, sizeof routine);
    RT_ERROR_STRUCT fields = {s,
                              text,
                              static_cast<unsigned short>(number_field(s, exception, kExcNumber)),
                              static_cast<unsigned short>(number_field(s, exception, kExcLine)),
                              window,
                              object,
                              routine};
    return rt_copy_error_struct(s, &fields);
}

void end_application(obthis* s)
{
    if (rt_hooks().terminate)
        rt_hooks().terminate(s, 1);
    rt_trace(s, kTraceShutdown, "Terminating shutdown code\n");
}

}  // namespace

void rt_show_error(obthis* s, const char* text, long number)
{
    char format[kTextSize], caption[kTextSize], message[kTextSize];
    rt_message_text(number >= kFirstFatal ? RT_MSG_FATAL_CAPTION : RT_MSG_CAPTION, format, sizeof format);
    snprintf(caption, sizeof caption, format, static_cast<int>(number));
    rt_trace(s, 0, "%s\n", text ? text : "");
    if (ob_root_session(s)->security & kNoBoxBits)
        return;
    if (logging_active(s)) {
        if (rt_hooks().write_log)
            rt_hooks().write_log(caption, text ? text : "");
        return;
    }
    rt_message_text(RT_MSG_TERMINATED, format, sizeof format);
    snprintf(message, sizeof message, format, text ? text : "");
    // A quit message already waiting would close the box at once: it waits until the box is gone,
    // then goes back with the application's own exit code.
    MSG quit;
    const bool had_quit = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    osMessageBox(message, caption, kBoxStyle);
    if (had_quit)
        PostQuitMessage(static_cast<int>(quit.wParam));
}

long rt_ask_host_hook(obthis* s, RT_ERROR_STRUCT* record, bool allow_halt)
{
    auto hook = reinterpret_cast<RT_HOST_ERROR_HOOK>(s->host_error_hook);
    if (!hook)
        return 1;
    RT_ERROR_STRUCT only_session = {};
    only_session.session = s;
    long answer = 0, action = 0;
    hook(record ? record : &only_session, &answer, &action);
    if (allow_halt && action != kActionNoHalt)
        ot_halt(s, action == kActionHaltWithoutClose ? 0 : 1);
    return answer;
}

extern "C" {

RT_ERROR_STRUCT* QWAPI rt_take_pending_error(obthis* s)
{
    try {
        if (!s || (!s->pending_exception && !s->pending_error))
            return nullptr;
        return take_pending(s);
    } catch (...) {
        return nullptr;
    }
}

void QWAPI rt_unhandled_error(obthis* s)
{
    if (!s || (!s->pending_exception && !s->pending_error))
        return;
    const bool debugger = rt_debugger_attached(s);
    RT_ERROR_STRUCT* record = take_pending(s);
    if (!record)
        return;
    const bool script = record->number < kFirstFatal && has_system_error_script(s);
    if (script && !s->host_call && !s->system_error_guard && s->appl_object) {
        s->system_error_guard = 1;
        fill_error_object(s, record);
        rt_run_appl_event(s, s->appl_object, RT_SYSTEM_ERROR_EVENT);
        rt_ask_host_hook(s, record, true);
        s->system_error_guard = 0;
    } else if (!s->host_call) {
        if (record->number < kFirstFatal && appl_class_valid(s) && s->appl_object)
            fill_error_object(s, record);
        if (rt_hooks().suspend)
            rt_hooks().suspend(s, 1);
        show_if_asked(s, rt_ask_host_hook(s, record, true), record);
        rt_trace(s, kTraceShutdown, "Initiating shutdown code\n");
        if (!debugger)
            end_application(s);
        s->halt = 1;
    } else if (s->mode != OB_MODE_DEBUG && s->mode != OB_MODE_NO_EVENTS) {
        if (record->number < kFirstFatal && appl_class_valid(s) && s->appl_object)
            fill_error_object(s, record);
        show_if_asked(s, rt_ask_host_hook(s, record, true), record);
        end_application(s);
    }
    rt_free_error_struct(s, record);
}

long QWAPI rt_user_error(obthis* s, long number, const char* text, long run_flag)
{
    if (!s)
        return 0;
    if (rt_trace_event_wanted(s, RT_TRACE_ERRORS) && rt_hooks().trace_event)
        rt_hooks().trace_event(s, RT_ACTIVITY_ERROR, 3, static_cast<unsigned long>(number),
                               reinterpret_cast<unsigned long>(text ? text : ""), 0);
    const bool script = has_system_error_script(s);
    if (run_flag && !script) {
        RT_ERROR_STRUCT bare = {};
        bare.session = s;
        bare.text = const_cast<char*>(text ? text : "");
        bare.number = static_cast<unsigned short>(number);
        rt_ask_host_hook(s, &bare, false);
        return 1;
    }
    // The record of the number and text as the script gave them (the callers keep numbers raw).
    RT_ERROR_LOCATION location;
    rt_error_location(s, &location);
    char composed[kTextSize];
    RT_ERROR_STRUCT record = {s, composed, static_cast<unsigned short>(number),
                              static_cast<unsigned short>(location.line), const_cast<char*>(location.window),
                              const_cast<char*>(location.object), const_cast<char*>(location.routine)};
    if (s->flags & OB_FLAG_RAW_ERRORS) {
        snprintf(composed, sizeof composed, "%s", text ? text : "");
    } else {
        record.number = static_cast<unsigned short>(rt_normalize_error_id(s, number));
        rt_compose_error_text(s, number, text ? text : "", &location, composed, sizeof composed);
    }
    fill_error_object(s, &record);
    rt_ask_host_hook(s, &record, false);
    if (run_flag == 1 && s->appl_object)
        return rt_run_appl_event(s, s->appl_object, RT_SYSTEM_ERROR_EVENT);
    return 1;
}

void QWAPI rt_raise_ext_error(obthis* s, long message_id, const char* extension, const char* object,
                              const char* routine)
{
    if (!s)
        return;
    char text[kTextSize];
    rt_message_text(message_id, text, sizeof text);
    RT_ERROR_STRUCT record = {s, text, 0, 0, const_cast<char*>(extension ? extension : ""),
                              const_cast<char*>(object ? object : ""), const_cast<char*>(routine ? routine : "")};
    if (OB_RTINST* exception = rt_create_error_exception(s, &record, RT_CLASS_EXTENSION_ERROR))
        ob_set_pending_exception(s, exception);
}

RT_ERROR_STRUCT* QWAPI _rt_get_current_error_struct(obthis* s, obthis* target)
{
    if (!s || !target)
        return nullptr;
    OB_ERROR_OBJECT_FIELDS fields = {};
    if (!rt_hooks().get_error_object || !rt_hooks().get_error_object(s, &fields) || fields.number == 0)
        return nullptr;
    const RT_ERROR_STRUCT from = {target,
                                  const_cast<char*>(fields.text),
                                  static_cast<unsigned short>(fields.number),
                                  static_cast<unsigned short>(fields.line),
                                  const_cast<char*>(fields.window),
                                  const_cast<char*>(fields.object),
                                  const_cast<char*>(fields.routine)};
    return rt_copy_error_struct(target, &from);
}

}  // extern "C"
