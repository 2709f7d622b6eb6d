// Raising runtime errors: the message texts, the error record with its text and location, the
// checks that decide whether an error stops the run, is captured, or becomes the pending
// exception, and the normalised numbers. The exception object of a record is made above this
// floor (the hook row create_error_exception); without it the error is still recorded.
// Relies on the session's mode, flags, halt flag and exception fields, the string table of the
// module that holds this code (qwcore, or a test program), the trace-event hook, and for the
// location the routine frames, the group and class records and the line tables.
#include "interpreter/interpreter.h"
#include "interpreter/values/native_routine.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr long kFirstFatalId = 25000;
constexpr long kRuntimeBase = 20500;
constexpr long kFatalBase = 24999;
constexpr long kErrorEvent = 3;  // sub-kind of the error record of the trace file
constexpr size_t kTextSize = RT_ERROR_TEXT_MAX + 1;

struct MessageRow {
    long id;
    const char* text;
};
#define QW_RT_MESSAGE_ROW(id, text) {id, text},
constexpr MessageRow kMessages[] = {RT_MESSAGE_TABLE(QW_RT_MESSAGE_ROW)};
#undef QW_RT_MESSAGE_ROW

constexpr bool sorted_by_id()
{
    for (size_t i = 1; i < sizeof kMessages / sizeof kMessages[0]; ++i)
        if (kMessages[i - 1].id >= kMessages[i].id)
            return false;
    return true;
}
static_assert(sorted_by_id(), "the message table is listed by increasing id");

const char* compiled_text(long id)
{
    const auto* end = kMessages + sizeof kMessages / sizeof kMessages[0];
    const auto* row = std::lower_bound(kMessages, end, id, [](const MessageRow& r, long v) { return r.id < v; });
    return row != end && row->id == id ? row->text : "";
}

HMODULE this_module()
{
    static const HMODULE module = [] {
        HMODULE m = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&compiled_text), &m);
        return m;
    }();
    return module;
}

// Appends a formatted piece, cutting at the buffer's end.
void append(char* buffer, size_t size, const char* format, ...)
{
    const size_t used = strlen(buffer);
    if (used + 1 >= size)
        return;
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer + used, size - used, format, arguments);
    va_end(arguments);
}

bool names_equal(const char* a, const char* b)
{
    if (IsDBCS())
        return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
    return lstrcmpiA(a, b) == 0;
}

char* copy(obthis* s, const char* text) { return qwstg_strdup(s->storage, text ? text : "", s->lvalue_pool); }

// Fills a record from a message text already formatted: the number as shown and the full text.
void fill_record(obthis* s, long message_id, const char* message, const RT_ERROR_LOCATION& location,
                 RT_ERROR_STRUCT& record, char* text)
{
    record.session = s;
    record.line = static_cast<unsigned short>(location.line);
    record.window = const_cast<char*>(location.window);
    record.object = const_cast<char*>(location.object);
    record.routine = const_cast<char*>(location.routine);
    if (s->flags & OB_FLAG_RAW_ERRORS) {
        record.number = static_cast<unsigned short>(message_id);
        snprintf(text, kTextSize, "%s", message);
    } else {
        record.number = static_cast<unsigned short>(rt_normalize_error_id(s, message_id));
        rt_compose_error_text(s, message_id, message, &location, text, kTextSize);
    }
    record.text = text;
}

// Steps of raising a record: trace, the session's mode, capture and halt, the exception.
long raise(obthis* s, RT_ERROR_STRUCT* record, const char* class_name)
{
    if (rt_trace_event_wanted(s, RT_TRACE_ERRORS) && rt_hooks().trace_event)
        rt_hooks().trace_event(s, RT_ACTIVITY_ERROR, kErrorEvent, record->number,
                               reinterpret_cast<unsigned long>(record->text ? record->text : ""), 0);
    if (s->mode == OB_MODE_SAVE_NATIVE) {
        if (rt_hooks().terminate)
            rt_hooks().terminate(s, 1);
        return 0;
    }
    if (s->error_capture)
        return 1;
    if (s->halt)
        return 0;
    const bool debugger = rt_debugger_attached(s);
    ob_set_pending_exception(s, rt_create_error_exception(s, record, class_name));
    // Without an exception object the error would be lost while the caller is told it is pending:
    // the record is kept for the unhandled-error path (the first one, the one that started it).
    if (!s->pending_exception && !s->pending_error)
        s->pending_error = rt_copy_error_struct(s, record);
    if (debugger && rt_hooks().debug_error_stop)
        rt_hooks().debug_error_stop(s);
    return 1;
}

long raise_formatted(obthis* s, long message_id, va_list arguments)
{
    char format[kTextSize];
    char message[kTextSize];
    rt_message_text(message_id, format, sizeof format);
    vsnprintf(message, sizeof message, format, arguments);
    RT_ERROR_LOCATION location;
    rt_error_location(s, &location);
    RT_ERROR_STRUCT record = {};
    char text[kTextSize];
    fill_record(s, message_id, message, location, record, text);
    return raise(s, &record, nullptr);
}

}  // namespace

void rt_message_text(long message_id, char* buffer, size_t size)
{
    if (!buffer || !size)
        return;
    const int limit = static_cast<int>(std::min(size, kTextSize));
    if (message_id > 0 && LoadStringA(this_module(), static_cast<UINT>(message_id), buffer, limit) > 0)
        return;
    snprintf(buffer, static_cast<size_t>(limit), "%s", compiled_text(message_id));
}

void rt_error_location(obthis* s, RT_ERROR_LOCATION* location)
{
    location->window = "<no group>";
    location->object = "<no class>";
    location->routine = "<no rout>";
    location->kind = RT_ROUTINE_OBJECT_FUNCTION;
    location->line = 0;
    // Generated code keeps no routine frame of its own: its record says where it runs.
    if (s && s->machine_code && s->native_routine) {
        const auto* native = static_cast<const RT_NATIVE_ROUTINE*>(s->native_routine);
        location->line = native->line;
        if (native->routine)
            location->routine = native->routine;
        OB_GROUP* group = native->group_id != OB_NO_GROUP ? ob_types_group(s, native->group_id) : nullptr;
        if (!group)
            return;
        if (const char* name = ob_types_group_name(group))
            location->window = name;
        if (const char* name = ob_type_slot_name(s, group, native->class_id))
            location->object = name;
        return;
    }
    const OB_ROUTINE_FRAME* frame = s ? s->top_frame : nullptr;
    if (!frame)
        return;
    // The frame's opener word says what runs: 0 a global function, 2 an event, else a function.
    location->kind = frame->caller[0] == RT_ROUTINE_GLOBAL_FUNCTION ? RT_ROUTINE_GLOBAL_FUNCTION
                     : frame->caller[0] == RT_ROUTINE_EVENT         ? RT_ROUTINE_EVENT
                                                                    : RT_ROUTINE_OBJECT_FUNCTION;
    // The program counter is past the instruction being run by then: its line is the line of the
    // byte before (an instruction is at least one word long).
    // The line table is in ascending order of offsets; the entry at or before the byte wins.
    if (const OB_PCODE_BLK* block = s->pcode; block && block->lines && block->work_line_count) {
        const unsigned long at = s->pc ? s->pc - 1 : 0;
        location->line = block->lines[0].line;
        for (unsigned long i = 1; i < block->work_line_count && block->lines[i].offset <= at; ++i)
            location->line = block->lines[i].line;
    }
    OB_GROUP* group = frame->group_id != OB_NO_GROUP ? ob_types_group(s, frame->group_id) : nullptr;
    if (!group)
        return;
    if (const char* name = ob_types_group_name(group))
        location->window = name;
    if (const char* name = ob_type_slot_name(s, group, frame->class_id))
        location->object = name;
    unsigned short class_id = frame->class_id;
    OB_GROUP* defining = group;
    const OB_CLASS_ENTRY* entry = ob_get_class_entry(s, &defining, &class_id);
    const OB_ROUTINE_HEADER* header = frame->routine ? frame->routine->header : nullptr;
    if (entry && entry->protos && entry->record && header && header->proto < entry->record->protos)
        if (const char* name = ob_proto_name(defining, entry->protos[header->proto])) {
            location->routine = name[0] == '+' ? name + 1 : name;
            if (name[0] == '+')
                location->kind = RT_ROUTINE_EVENT;
        }
}

void rt_compose_error_text(obthis*, long message_id, const char* message, const RT_ERROR_LOCATION* location,
                           char* buffer, size_t size)
{
    if (!buffer || !size)
        return;
    snprintf(buffer, size, "%s", message ? message : "");
    if (message_id >= kFirstFatalId || !location)
        return;
    char piece[kTextSize];
    const bool event = location->kind == RT_ROUTINE_EVENT;
    rt_message_text(event ? RT_MSG_AT_EVENT : RT_MSG_AT_FUNCTION, piece, sizeof piece);
    append(buffer, size, piece, static_cast<int>(location->line), location->routine);
    if (location->kind == RT_ROUTINE_GLOBAL_FUNCTION)
        return;
    if (names_equal(location->object, location->window)) {
        rt_message_text(RT_MSG_OF_OBJECT, piece, sizeof piece);
        append(buffer, size, piece, location->object);
    } else {
        rt_message_text(RT_MSG_OF_OBJECT_OF, piece, sizeof piece);
        append(buffer, size, piece, location->object, location->window);
    }
}

RT_ERROR_STRUCT* rt_copy_error_struct(obthis* s, const RT_ERROR_STRUCT* from)
{
    auto* record = static_cast<RT_ERROR_STRUCT*>(qwstg_alc(s->storage, sizeof(RT_ERROR_STRUCT), s->lvalue_pool));
    if (!record)
        return nullptr;
    *record = *from;
    record->session = s;
    record->text = copy(s, from->text);
    record->window = copy(s, from->window);
    record->object = copy(s, from->object);
    record->routine = copy(s, from->routine);
    return record;
}

const char* rt_exception_class_for(long number)
{
    switch (number) {
    case 20501 - kRuntimeBase: return "DivideByZeroError";
    case 20502 - kRuntimeBase: return "NullObjectError";
    case 20569 - kRuntimeBase: return "RFRuntimeError";
    default: return "RuntimeError";
    }
}

extern "C" {

long QWAPI rt_normalize_error_id(obthis*, long message_id)
{
    return message_id >= kFirstFatalId ? message_id - kFatalBase : message_id - kRuntimeBase;
}

char* QWAPI rt_load_message_text(obthis* s, long message_id, qwstg_subpool* pool)
{
    if (!s)
        return nullptr;
    char text[kTextSize];
    rt_message_text(message_id, text, sizeof text);
    return qwstg_strdup(s->storage, text, pool);
}

long QWAPI rt_error(obthis* s, long message_id)
{
    if (!s)
        return 0;
    if (s->mode == OB_MODE_SAVE_NATIVE && (s->breakpoints || s->watchpoints) && s->top_frame)
        return 0;
    char message[kTextSize];
    rt_message_text(message_id, message, sizeof message);
    RT_ERROR_LOCATION location;
    rt_error_location(s, &location);
    RT_ERROR_STRUCT record = {};
    char text[kTextSize];
    fill_record(s, message_id, message, location, record, text);
    return raise(s, &record, nullptr);
}

long QWAPI rt_formatted_error_v(obthis* s, long message_id, va_list arguments)
{
    return s ? raise_formatted(s, message_id, arguments) : 0;
}

long __cdecl _rt_formatted_error(obthis* s, long message_id, ...)
{
    va_list arguments;
    va_start(arguments, message_id);
    const long answer = rt_formatted_error_v(s, message_id, arguments);
    va_end(arguments);
    return answer;
}

long QWAPI rt_error_using_struct(obthis* s, RT_ERROR_STRUCT* record, const char* class_name)
{
    return s && record ? raise(s, record, class_name) : 0;
}

RT_ERROR_STRUCT* QWAPI rt_build_error_struct_v(obthis* s, long message_id, va_list arguments)
{
    if (!s)
        return nullptr;
    char format[kTextSize];
    char message[kTextSize];
    rt_message_text(message_id, format, sizeof format);
    vsnprintf(message, sizeof message, format, arguments);
    RT_ERROR_LOCATION location;
    rt_error_location(s, &location);
    RT_ERROR_STRUCT borrowed = {};
    char text[kTextSize];
    fill_record(s, message_id, message, location, borrowed, text);
    return rt_copy_error_struct(s, &borrowed);
}

RT_ERROR_STRUCT* __cdecl _rt_build_error_struct(obthis* s, long message_id, ...)
{
    va_list arguments;
    va_start(arguments, message_id);
    RT_ERROR_STRUCT* record = rt_build_error_struct_v(s, message_id, arguments);
    va_end(arguments);
    return record;
}

void QWAPI rt_free_error_struct(obthis* s, RT_ERROR_STRUCT* record)
{
    if (!s || !record)
        return;
    for (char* text : {record->text, record->window, record->object, record->routine})
        if (text)
            qwstg_fee(s->storage, text);
    qwstg_fee(s->storage, record);
}

OB_RTINST* QWAPI rt_create_error_exception(obthis* s, RT_ERROR_STRUCT* record, const char* class_name)
{
    if (!s || !record || !rt_hooks().create_error_exception)
        return nullptr;
    return rt_hooks().create_error_exception(s, record, class_name ? class_name : rt_exception_class_for(record->number));
}

}  // extern "C"
