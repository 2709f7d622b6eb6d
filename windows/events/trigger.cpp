// Posting and triggering events: the trigger record (the object, the event by name or by
// enumerated value, the word and long parameters), its resolution against the object's class,
// its run on the session's owner thread, the posted-event and deferred-send requests of the
// session's queue, the built-ins PostEvent and TriggerEvent with their tab forms, and the private
// messages that carry a record, a posted call or a menu: acted on only when this session queued
// the pointer they carry.
// Relies on the interpreter's argument readers and routine execution, the class layer's event
// lookups, the sessions layer's request queue and the layer's records.
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "foundation/foundation.h"
#include "foundation/thread_records.h"
#include "interpreter/interpreter.h"
#include "sessions/sessions.h"
#include "windows/events/run.h"
#include "windows/messages.h"
#include "windows/records/layer_state.h"
#include "windows/records/object_fields.h"
#include "windows/windowlayer.h"

using namespace qw::windows;

namespace qw::windows {
namespace {

// The Message object's word and long parameters are written as a pair.
static_assert(FN_MSG_FIELD_LONG == FN_MSG_FIELD_WORD + 1);

constexpr long kReferenceLine = 3;
constexpr unsigned char kFlagParameters = 0x01;  // word and long parameters given
constexpr unsigned char kFlagLongText = 0x02;    // the long parameter is a text the record owns

// The rows of the enumerated-event table, packed (10 bytes a row): a system class's script events
// in slot order with the values of their names in the enumeration of script events. The rows are
// made by the system type group's generator from the group's description.
#pragma pack(push, 1)
struct EnumeratedEvent {
    unsigned long class_code;
    unsigned long value;
    unsigned short slot;
};
#pragma pack(pop)
static_assert(sizeof(EnumeratedEvent) == 10);
constexpr EnumeratedEvent kEnumeratedEvents[] = {
#define FN_ENUMERATED_EVENT(class_code, value, slot) {class_code, value, slot},
#include "windows/events/enumerated_events.inc"
#undef FN_ENUMERATED_EVENT
};

// ---- what a session queued behind its private messages

struct Queued {
    std::map<obthis*, std::set<const void*>> by_session[3];
};
qw::CriticalSection g_queued_lock;

Queued& queued()
{
    static Queued q;
    return q;
}
long kind_index(UINT message)
{
    return message == FN_WM_TRIGGER_EVENT ? 0 : message == FN_WM_POSTED_ROUTINE ? 1 : 2;
}

void remember(obthis* s, UINT message, const void* pointer)
{
    qw::Lock lock(g_queued_lock);
    queued().by_session[kind_index(message)][s].insert(pointer);
}

// True (and forgotten) when the session queued the pointer with that message.
bool take(obthis* s, UINT message, const void* pointer)
{
    qw::Lock lock(g_queued_lock);
    auto& sessions = queued().by_session[kind_index(message)];
    auto it = sessions.find(s);
    if (it == sessions.end() || !it->second.erase(pointer))
        return false;
    if (it->second.empty())
        sessions.erase(it);
    return true;
}

// The session that queued a trigger record with message 2053, or null.
obthis* take_any_trigger(const void* pointer)
{
    qw::Lock lock(g_queued_lock);
    auto& sessions = queued().by_session[0];
    for (auto it = sessions.begin(); it != sessions.end(); ++it)
        if (it->second.erase(pointer)) {
            obthis* s = it->first;
            if (it->second.empty())
                sessions.erase(it);
            return s;
        }
    return nullptr;
}

char* copy_text(obthis* s, const char* text)
{
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(qwstg_alc(s->storage, length + 1, s->lvalue_pool));
    if (copy)
        memcpy(copy, text, length + 1);
    return copy;
}

// The lower-case form of an event name (multibyte-aware where the code page is).
void lower_case(char* text)
{
    if (IsDBCS())
        CharLowerBuffA(text, static_cast<DWORD>(strlen(text)));
    else
        for (char* p = text; *p; ++p)
            if (*p >= 'A' && *p <= 'Z')
                *p = static_cast<char>(*p - 'A' + 'a');
}

// What a trigger needs of the routine in a class's slot, kept per thread (a session runs its
// events on its own thread) while the count of class-table changes and the count of declarations
// stand where they stood (a group made, removed or freed, a routine or class declared, replaced or
// deleted moves one of them) and the session's application class is the same: whether there is a
// routine, the system event of its name, its declared arguments (up to kKeptArguments) with the
// group they belong to, and what routine execution keeps of it for an event's runs.
constexpr unsigned kKeptArguments = 8;
struct RoutineRow {
    const obthis* s;
    unsigned long epoch;
    unsigned long declarations;
    unsigned long appl_class;
    unsigned long handle;
    unsigned short slot;
    bool known;
    bool kept;  // the arguments are kept here (no more than kKeptArguments)
    unsigned short event_id;
    unsigned short group_id;
    unsigned long arg_count;
    rtData args[kKeptArguments];
    RT_EVENT_ROUTINE routine;  // where the handle is known
};
constexpr unsigned kRoutineRows = 32;  // a power of two

// The event name a trigger resolved to a slot of a class, kept as the routine rows are. Names
// longer than a row holds are looked up every time.
constexpr size_t kKeptName = 48;
struct NameRow {
    const obthis* s;
    unsigned long epoch;
    unsigned long handle;
    unsigned short slot;
    char name[kKeptName];
};
constexpr unsigned kNameRows = 32;  // a power of two

// The same rows kept for the name as the call gave it (in `name`), found by where its text lies (a
// call site hands over the same constant at every call) and taken only when the text is the same:
// a trigger whose name was resolved before neither lower-cases nor hashes it. Beside it, the
// routine row of the slot it resolved to (under the routine rows' own keys), so that the run
// finds its routine where the name was found.
constexpr unsigned kGivenRows = 32;  // a power of two
struct GivenRow {
    NameRow name;
    RoutineRow routine;
};

// Whether the zero-ended text is the name of a given row (whose bytes after its end are zeros), as
// strcmp would answer, four bytes at a time once the text's address is a multiple of four. Each
// word read is aligned and holds at least one byte of the text (those before it matched the name's
// and none was its end), so it never reaches into another page.
inline bool is_given_name(const char* text, const char (&name)[kKeptName])
{
    size_t i = 0;
    for (; (reinterpret_cast<uintptr_t>(text + i) & 3) != 0; ++i) {
        if (text[i] != name[i])
            return false;
        if (!text[i])
            return true;
    }
    for (; i + 4 <= kKeptName; i += 4) {
        uint32_t word, kept;
        memcpy(&word, text + i, 4);
        memcpy(&kept, name + i, 4);
        // The lowest flag marks the text's first zero byte, if the word holds one.
        const uint32_t zeros = (word - 0x01010101u) & ~word & 0x80808080u;
        if (!zeros) {
            if (word != kept)
                return false;
            continue;
        }
        // The bytes up to and including that zero (all four when it is the last).
        const uint32_t through = ((zeros & (0u - zeros)) << 1) - 1;
        return ((word ^ kept) & through) == 0;
    }
    for (; i < kKeptName; ++i) {
        if (text[i] != name[i])
            return false;
        if (!text[i])
            return true;
    }
    return false;  // longer than any name a row holds
}

// The caches of a thread, reached through one read of its slots.
struct TriggerRows {
    RoutineRow routines[kRoutineRows];
    NameRow names[kNameRows];
    GivenRow given[kGivenRows];
};

unsigned long text_hash(const char* text)
{
    unsigned long h = 2166136261u;
    for (; *text; ++text)
        h = (h ^ static_cast<unsigned char>(*text)) * 16777619u;
    return h;
}

// The lower-case form of an event name shorter than a name row holds, written to `name` with its
// length and text_hash (one pass where the code page has no double-byte characters); false for a
// longer name.
bool kept_lower_case(const char* text, char (&name)[kKeptName], size_t& length, unsigned long& hash)
{
    if (IsDBCS()) {
        length = strlen(text);
        if (length >= kKeptName)
            return false;
        memcpy(name, text, length + 1);
        lower_case(name);
        hash = text_hash(name);
        return true;
    }
    unsigned long h = 2166136261u;
    size_t n = 0;
    for (; text[n]; ++n) {
        if (n + 1 >= kKeptName)
            return false;
        const char c = text[n] >= 'A' && text[n] <= 'Z' ? static_cast<char>(text[n] - 'A' + 'a') : text[n];
        name[n] = c;
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    name[n] = 0;
    length = n;
    hash = h;
    return true;
}

void refill_routine_row(RoutineRow& row, obthis* s, OB_RTINST* object, unsigned long handle, unsigned short slot);

// The routine row of the class's slot, looked up again when it no longer holds: the one at
// `place` where the caller has one (the given name's), else the thread's row of the slot; `own`
// where the thread has no rows.
inline const RoutineRow& routine_row(obthis* s, OB_RTINST* object, unsigned long handle, unsigned short slot,
                              RoutineRow& own, RoutineRow* place)
{
    const unsigned long epoch = ob_class_tables_epoch(), declarations = ob_declarations_generation();
    TriggerRows* rows = place ? nullptr : qw::foundation::thread_record<TriggerRows>();
    RoutineRow& row = place  ? *place
                      : rows ? rows->routines[(handle ^ (handle >> 13) ^ (slot * 0x9E37u)) & (kRoutineRows - 1)]
                             : own;
    if (handle && row.s == s && row.handle == handle && row.slot == slot && row.epoch == epoch &&
        row.declarations == declarations && row.appl_class == s->appl_class)
        return row;
    refill_routine_row(row, s, object, handle, slot);
    return row;
}

// The routine row filled for the class's slot.
[[gnu::noinline]] void refill_routine_row(RoutineRow& row, obthis* s, OB_RTINST* object, unsigned long handle,
                                          unsigned short slot)
{
    RT_ROUTINE_INFO info = {};
    row.s = nullptr;
    row.known = rtRoutineInfo(s, 0, object, RT_BY_INSTANCE, 0, slot, &info) != 0;
    row.event_id = OB_NO_INDEX;
    row.kept = false;
    row.arg_count = 0;
    row.group_id = info.group_id;
    if (row.known) {
        unsigned short named_slot = OB_NO_INDEX;
        if (info.name)
            row.event_id = ob_get_event_token_id(s, handle, info.name, &named_slot);
        row.arg_count = info.arg_count;
        row.kept = info.arg_count <= kKeptArguments;
        for (unsigned long i = 0; row.kept && i < info.arg_count; ++i)
            row.args[i] = info.args[i];
        rt_free_call_info_values(s, &info);
    }
    rt_find_event(s, handle, slot, &row.routine);
    // The lookups may have loaded a group: the row holds from the counts as they are now.
    row.s = s;
    row.epoch = ob_class_tables_epoch();
    row.declarations = ob_declarations_generation();
    row.appl_class = s->appl_class;
    row.handle = handle;
    row.slot = slot;
}

// A routine that is no system event, called with its declared arguments: each by value a null
// value of its type, each by reference a reference to a null value of its own, released with
// whatever the routine wrote into it once the call is over.
long run_plain_routine(obthis* s, OB_RTINST* object, unsigned short slot, RT_ROUTINE_INFO& info)
{
    if (!rtInitializeInfoForCall(s, &info)) {
        rtCleanupInfoAfterCall(s, &info);
        return RT_FAILED;
    }
    const long result = rtRoutineExec(s, 0, object, 0, 0, info.arg_count ? info.args : nullptr, info.arg_count, slot, 1, 0);
    rtCleanupInfoAfterCall(s, &info);
    return result;
}

// The same with the arguments of the routine row: their descriptions copied onto the stack.
long run_plain_routine(obthis* s, OB_RTINST* object, unsigned short slot, const RoutineRow& row)
{
    if (!row.kept) {
        RT_ROUTINE_INFO info = {};
        if (!rtRoutineInfo(s, 0, object, RT_BY_INSTANCE, 0, slot, &info))
            return RT_NOTHING_RAN;
        const long result = run_plain_routine(s, object, slot, info);
        rt_free_call_info_values(s, &info);
        return result;
    }
    rtData args[kKeptArguments];
    RT_ROUTINE_INFO info = {};
    info.group_id = row.group_id;
    info.arg_count = row.arg_count;
    info.args = args;
    for (unsigned long i = 0; i < row.arg_count; ++i)
        args[i] = row.args[i];
    return run_plain_routine(s, object, slot, info);
}

// What a built-in's arguments give a trigger record (see FN_TrigParse): false when the object,
// the event or a given parameter is null. The texts are the evaluated arguments' own, alive until
// the call returns.
struct ParsedTrigger {
    OB_RTINST* object = nullptr;
    const char* name = nullptr;
    long value = 0;
    bool by_name = false, parameters = false, long_text = false;
    long word = 0;
    unsigned long long_value = 0;
    const char* text_value = nullptr;
};

inline bool parse_trigger(obthis* s, unsigned long argc, ParsedTrigger& p)
{
    int object_flag = 0;
    ot_get_curr_obinst_expr(s, &p.object, &object_flag);
    OT_DATA_NODE* event = ot_get_next_evaled_arg(s);
    const bool event_null = !event || ot_node_is_null(event);
    p.by_name = event && event->type == OT_TYPE_STRING;
    if (!event_null) {
        if (p.by_name)
            p.name = static_cast<const char*>(ot_node_ptr(event)) ? static_cast<const char*>(ot_node_ptr(event))
                                                                  : "";
        else
            p.value = static_cast<short>(event->data & 0xFFFF);
    }
    bool parameter_null = false;
    if (argc > 1) {
        p.parameters = true;
        int is_null = 0;
        p.word = ot_get_longarg(s, &is_null);
        parameter_null = is_null != 0;
        OT_DATA_NODE* l = ot_get_next_evaled_arg(s);
        if (!l || ot_node_is_null(l)) {
            parameter_null = true;
        } else if (l->type == OT_TYPE_STRING) {
            p.long_text = true;
            p.text_value = static_cast<const char*>(ot_node_ptr(l)) ? static_cast<const char*>(ot_node_ptr(l))
                                                                    : "";
        } else {
            p.long_value = ot_node_style(l) == OT_STYLE_INLINE16
                               ? static_cast<unsigned long>(static_cast<short>(l->data))
                               : l->data;
        }
    }
    return p.object && !event_null && !parameter_null;
}

// The record made from what was parsed, its counted reference to the object taken where it lies.
// `borrow_name`: the record points at the argument's own event name instead of a copy of it, for a
// record that lives no longer than the call (released by release_record, never FN_TrigFree).
inline void fill_record(obthis* s, FN_TRIGGER_REC* record, const ParsedTrigger& p, bool borrow_name)
{
    memset(record, 0, sizeof *record);
    record->session = s;
    record->object = p.object;
    ob_insert_inst_ref_dbg(s, record->object, &record->object, text::kTriggerReferenceSource, kReferenceLine);
    record->enumerated_event = p.by_name ? 0 : p.value;
    record->event_name = !p.by_name ? nullptr : borrow_name ? const_cast<char*>(p.name) : copy_text(s, p.name);
    if (p.parameters) {
        record->flags |= kFlagParameters;
        record->word_parameter = static_cast<unsigned long>(p.word);
        if (p.long_text) {
            // The event may write back into the text (a by-reference argument): always the record's copy.
            record->flags |= kFlagLongText;
            record->long_parameter = reinterpret_cast<unsigned long>(copy_text(s, p.text_value));
        } else {
            record->long_parameter = p.long_value;
        }
    }
}

// What a record holds, let go: the object's reference, the texts it owns.
inline void release_record(FN_TRIGGER_REC* record, bool borrowed_name)
{
    obthis* s = record->session;
    if (record->object)
        ob_clear_instance_ref(s, &record->object);
    if (record->event_name && !borrowed_name)
        qwstg_fee(s->storage, record->event_name);
    if ((record->flags & kFlagLongText) && record->long_parameter)
        qwstg_fee(s->storage, reinterpret_cast<void*>(record->long_parameter));
}

// FN_TrigResolve without the record's free on failure; `handle` the class handle of the
// record's object where the event is given by name. `place` (may be null): where the routine row
// of the slot lies for the run (run_record), when the given name's row holds it.
bool resolve_looked_up(obthis* s, FN_TRIGGER_REC* record, unsigned long handle, TriggerRows* rows, NameRow* given);

[[gnu::always_inline]] inline bool resolve_record(obthis* s, FN_TRIGGER_REC* record, unsigned long handle, RoutineRow** place = nullptr)
{
    TriggerRows* rows = nullptr;
    NameRow* given = nullptr;
    if (record->object && record->event_name) {
        const char* text = record->event_name;
        rows = handle ? qw::foundation::thread_record<TriggerRows>() : nullptr;
        if (rows) {
            const auto at = reinterpret_cast<unsigned long>(text);
            GivenRow& kept = rows->given[(handle ^ (handle >> 13) ^ (at >> 2) ^ (at >> 9)) & (kGivenRows - 1)];
            given = &kept.name;
            if (place)
                *place = &kept.routine;
            if (given->s == s && given->handle == handle && given->epoch == ob_class_tables_epoch() &&
                is_given_name(text, given->name)) {
                if (given->slot == OB_NO_INDEX)
                    return false;
                record->slot = given->slot;
                return true;
            }
        }
    }
    return resolve_looked_up(s, record, handle, rows, given);
}

// resolve_record where the given name's row does not hold: the name looked up (and kept in
// `given`, where the thread has rows), or the enumerated event's slot.
[[gnu::noinline]] bool resolve_looked_up(obthis* s, FN_TRIGGER_REC* record, unsigned long handle, TriggerRows* rows,
                                         NameRow* given)
{
    unsigned short slot = OB_NO_INDEX;
    if (record->object && record->event_name) {
        const char* text = record->event_name;
        const unsigned long epoch = ob_class_tables_epoch();
        char name[kKeptName];
        size_t length = 0;
        unsigned long hash = 0;
        if (handle && kept_lower_case(text, name, length, hash)) {
            NameRow own;
            own.s = nullptr;
            NameRow& row = rows ? rows->names[(handle ^ (handle >> 13) ^ hash) & (kNameRows - 1)] : own;
            if (row.s == s && row.handle == handle && row.epoch == epoch && strcmp(row.name, name) == 0) {
                slot = row.slot;
            } else {
                row.s = nullptr;
                ob_get_event_token_id(s, handle, name, &slot);
                row = {s, ob_class_tables_epoch(), handle, slot, {}};
                memcpy(row.name, name, length + 1);
            }
            // The given text is as long as its lower-case form.
            if (given) {
                given->s = s;
                given->epoch = row.epoch;
                given->handle = handle;
                given->slot = slot;
                memset(given->name, 0, sizeof given->name);  // is_given_name compares whole words
                memcpy(given->name, text, length + 1);
            }
        } else if (char* name = copy_text(s, record->event_name)) {
            lower_case(name);
            ob_get_event_token_id(s, handle, name, &slot);
            qwstg_fee(s->storage, name);
        }
    } else if (record->object) {
        slot = enumerated_event_slot(ob_get_obinst_system_class(s, record->object), record->enumerated_event);
    }
    if (slot == OB_NO_INDEX)
        return false;
    record->slot = slot;
    return true;
}

// The Message object's word and long fields, where the session's runtime record has one
// (FN_SetMessageParms; inline on a trigger's road).
inline void set_message_fields(FN_RUNTIME_REC* rec, WPARAM wparam, LPARAM lparam)
{
    if (rec && rec->message_object)
        set_object_long_fields_inline(rec->message_object, FN_MSG_FIELD_WORD, static_cast<long>(wparam),
                                      static_cast<long>(lparam));
}

// FN_TrigRun without the record's free: the run of the record's object's routine in its slot,
// `handle` the object's class handle; `place` where its routine row lies (resolve_record), or null.
[[gnu::always_inline]] inline long run_record(FN_TRIGGER_REC* record, unsigned long handle, RoutineRow* place = nullptr)
{
    obthis* s = record->session;
    FN_RUNTIME_REC* rec = record_of(s);
    if ((rec && rec->suspended) || !record->object)
        return 0;
    OB_RTINST* object = record->object;
    CTLDATA* control = FN_CtlFromObInst(s, object);
    HWND saved = rec ? rec->event_window : nullptr;
    if (rec && control)
        rec->event_window = (control->class_code & 0xFFFF) == FN_CLASS_WINDOW ? control->hwnd
                                                                              : control->owner_window;
    // The routine in the slot, and the system event of its name when it is one.
    RoutineRow own;
    own.s = nullptr;
    const RoutineRow& row = routine_row(s, object, handle, record->slot, own, place);
    const bool known = row.known;
    const unsigned short event_id = row.event_id;
    // The row is the thread's, which what runs on the way could refill.
    const RT_EVENT_ROUTINE routine = row.routine;
    long result = RT_NOTHING_RAN;
    if (known && (record->flags & kFlagParameters)) {
        set_message_fields(rec, record->word_parameter, static_cast<LPARAM>(record->long_parameter));
        if (event_id != OB_NO_INDEX)
            result = run_event_inline(s, object, control, record->word_parameter,
                                      static_cast<LPARAM>(record->long_parameter), event_id, record->slot, handle,
                                      handle ? &routine : nullptr);
        else
            result = run_plain_routine(s, object, record->slot, row);
    } else if (known) {
        result = run_plain_routine(s, object, record->slot, row);
    }
    if (rec && control)
        rec->event_window = saved;
    return result;
}

// run_record out of line, for a record run from the session's queue or a private message: the
// inline body is the built-in's.
[[gnu::noinline]] long run_queued_record(FN_TRIGGER_REC* record, unsigned long handle)
{
    return run_record(record, handle);
}

// A record that lives on the stack for the length of a built-in's call, its name borrowed from the
// call's argument; what it holds is let go at the end of its scope, however the call ends.
class CallRecord {
public:
    CallRecord(obthis* s, const ParsedTrigger& p) { fill_record(s, &record_, p, true); }
    ~CallRecord() { release_record(&record_, true); }
    CallRecord(const CallRecord&) = delete;
    CallRecord& operator=(const CallRecord&) = delete;
    FN_TRIGGER_REC* get() { return &record_; }

private:
    FN_TRIGGER_REC record_;
};

// The event posted to a session's queue: the queue's reference is its only one.
class PostedEventRequest final : public OB_REQUEST {
public:
    explicit PostedEventRequest(FN_TRIGGER_REC* record) : record_(record) {}
    long __stdcall execute(obthis*) override
    {
        FN_TRIGGER_REC* record = record_;
        record_ = nullptr;
        FN_TrigRun(record);
        return 0;
    }
    long __stdcall abort(obthis*) override
    {
        drop();
        return 0;
    }
    long __stdcall cancel(obthis*) override
    {
        drop();
        return 0;
    }
    long __stdcall is_synchronous() override { return 0; }
    long __stdcall is_local() override { return 1; }
    long __stdcall is_reply() override { return 0; }

private:
    void drop()
    {
        FN_TrigFree(record_);
        record_ = nullptr;
    }
    FN_TRIGGER_REC* record_;
};

// A message sent once the current work is done.
class DeferredSendRequest final : public OB_REQUEST {
public:
    DeferredSendRequest(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
        : window_(window), message_(message), wparam_(wparam), lparam_(lparam)
    {
    }
    long __stdcall execute(obthis*) override
    {
        SendMessageA(window_, message_, wparam_, lparam_);
        return 0;
    }
    long __stdcall abort(obthis*) override { return 0; }
    long __stdcall cancel(obthis*) override { return 0; }
    long __stdcall is_synchronous() override { return 0; }
    long __stdcall is_local() override { return 1; }
    long __stdcall is_reply() override { return 0; }

private:
    HWND window_;
    UINT message_;
    WPARAM wparam_;
    LPARAM lparam_;
};

void set_boolean_result(obthis* s, bool value)
{
    OT_DATA_NODE node = {value ? 1ul : 0ul, static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_BOOL};
    ot_set_return_val(s, &node);
}

void set_int_result(obthis* s, long value)
{
    OT_DATA_NODE node = {static_cast<unsigned long>(value) & 0xFFFF, static_cast<unsigned short>(OT_FLAGS_INLINE16),
                         OT_TYPE_INT};
    ot_set_return_val(s, &node);
}

// The modes in which TriggerEvent returns at once.
bool triggers_skipped(long mode)
{
    return mode == 1 || mode == 5 || mode == 6 || mode == 8 || mode == 9;
}

// The pages of a tab, in child order, each with the record copied onto it.
template <typename Each>
void for_each_page(FN_TRIGGER_REC* record, Each each)
{
    CTLDATA* tab = FN_CtlFromObInst(record->session, record->object);
    for (CTLDATA* page = tab ? tab->first_child : nullptr; page; page = page->next_sibling) {
        if (!page->object)
            continue;
        FN_TRIGGER_REC* copy = FN_TrigCopy(record);
        if (!copy)
            continue;
        copy->object = page->object;
        ob_insert_inst_ref_dbg(record->session, copy->object, &copy->object, text::kTriggerReferenceSource,
                               kReferenceLine);
        each(copy);
    }
}

// A built-in of the trigger record: the record parsed from the call's arguments (a null result
// of the type when an argument is null), then the body; 0 when the call failed.
template <typename Body>
long run_builtin(obthis* s, unsigned long argc, unsigned short result_type, Body body)
{
    try {
        FN_TRIGGER_REC* record = FN_TrigParse(s, argc);
        if (!record)
            ot_set_null_return_val(s, result_type);
        else
            body(record);
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // namespace

long enumerated_event_count()
{
    return static_cast<long>(std::size(kEnumeratedEvents));
}

unsigned short enumerated_event_slot(unsigned short system_class, long value)
{
    for (const EnumeratedEvent& row : kEnumeratedEvents)
        if ((row.class_code & 0xFFFF) == system_class && row.value == static_cast<unsigned long>(value))
            return row.slot;
    return OB_NO_INDEX;
}

void forget_private_messages(obthis* s)
{
    qw::Lock lock(g_queued_lock);
    for (auto& sessions : queued().by_session)
        sessions.erase(s);
}

}  // namespace qw::windows

extern "C" {

FN_TRIGGER_REC* QWAPI FN_TrigParse(obthis* s, unsigned long argc)
{
    ParsedTrigger p;
    if (!s || !parse_trigger(s, argc, p))
        return nullptr;
    auto* record = static_cast<FN_TRIGGER_REC*>(qwstg_alc(s->storage, sizeof(FN_TRIGGER_REC), s->lvalue_pool));
    if (!record)
        return nullptr;
    fill_record(s, record, p, false);
    return record;
}

void QWAPI FN_TrigFree(FN_TRIGGER_REC* record)
{
    if (!record)
        return;
    release_record(record, false);
    qwstg_fee(record->session->storage, record);
}

FN_TRIGGER_REC* QWAPI FN_TrigCopy(const FN_TRIGGER_REC* record)
{
    if (!record)
        return nullptr;
    obthis* s = record->session;
    auto* copy = static_cast<FN_TRIGGER_REC*>(qwstg_alc(s->storage, sizeof(FN_TRIGGER_REC), s->lvalue_pool));
    if (!copy)
        return nullptr;
    *copy = *record;
    copy->object = nullptr;  // the caller puts its object in, with a reference of its own
    copy->event_name = record->event_name ? copy_text(s, record->event_name) : nullptr;
    if ((record->flags & kFlagLongText) && record->long_parameter)
        copy->long_parameter =
            reinterpret_cast<unsigned long>(copy_text(s, reinterpret_cast<const char*>(record->long_parameter)));
    return copy;
}

long QWAPI FN_TrigResolve(obthis* s, FN_TRIGGER_REC* record)
{
    if (!record)
        return 0;
    if (!s)
        s = record->session;
    const unsigned long handle = record->object && record->event_name ? class_handle_of(record->object) : 0;
    if (!resolve_record(s, record, handle)) {
        FN_TrigFree(record);
        return 0;
    }
    return 1;
}

void QWAPI FN_SetMessageParms(obthis* s, WPARAM wparam, LPARAM lparam)
{
    set_message_fields(record_of(s), wparam, lparam);
}

long QWAPI FN_TrigRun(FN_TRIGGER_REC* record)
{
    if (!record)
        return 2;
    const long result = record->object ? run_queued_record(record, class_handle_of(record->object)) : 0;
    FN_TrigFree(record);
    return result;
}

long QWAPI FN_TrigQueue(obthis* s, FN_TRIGGER_REC* record)
{
    if (!s || !record)
        return 0;
    auto* request = new (std::nothrow) PostedEventRequest(record);
    if (!request)
        return 0;
    if (ob_add_request(s, request) < 0) {
        // The queue refused it and holds no reference: the request goes, the caller keeps the record.
        delete request;
        return 0;
    }
    return 1;
}

long QWAPI fnPostEvent(obthis* s, unsigned long argc)
{
    return run_builtin(s, argc, OT_TYPE_BOOL, [&](FN_TRIGGER_REC* record) {
        bool queued_ok = false;
        if (FN_TrigResolve(s, record)) {
            queued_ok = FN_TrigQueue(s, record) == 1;
            if (!queued_ok)
                FN_TrigFree(record);
        }
        set_boolean_result(s, queued_ok);
    });
}

long QWAPI fnTriggerEvent(obthis* s, unsigned long argc)
{
    if (triggers_skipped(ob_session_mode(s)))
        return 1;
    // The record lives on the stack for the call: the event runs before the built-in returns.
    try {
        ParsedTrigger p;
        if (!s || !parse_trigger(s, argc, p)) {
            ot_set_null_return_val(s, OT_TYPE_INT);
            return 1;
        }
        bool ran = false;
        {
            CallRecord record(s, p);
            FN_TRIGGER_REC* r = record.get();
            const unsigned long handle = class_handle_of(r->object);
            RoutineRow* place = nullptr;
            ran = resolve_record(s, r, handle, &place) && run_record(r, handle, place) == 0;
        }
        set_int_result(s, ran ? 1 : -1);
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI fnTCTabPostEvent(obthis* s, unsigned long argc)
{
    return run_builtin(s, argc, OT_TYPE_BOOL, [&](FN_TRIGGER_REC* record) {
        bool last = false;
        for_each_page(record, [&](FN_TRIGGER_REC* copy) {
            if (!FN_TrigResolve(s, copy))
                return;
            last = FN_TrigQueue(s, copy) == 1;
            if (!last)
                FN_TrigFree(copy);
        });
        FN_TrigFree(record);
        set_boolean_result(s, last);
    });
}

long QWAPI fnTCTabTriggerEvent(obthis* s, unsigned long argc)
{
    return run_builtin(s, argc, OT_TYPE_INT, [&](FN_TRIGGER_REC* record) {
        bool ran = false;
        for_each_page(record, [&](FN_TRIGGER_REC* copy) {
            if (FN_TrigResolve(s, copy) && FN_TrigRun(copy) == 0)
                ran = true;
        });
        FN_TrigFree(record);
        set_int_result(s, ran ? 1 : -1);
    });
}

long QWAPI FN_TrigPost(obthis* s, HWND window, FN_TRIGGER_REC* record)
{
    if (!s || !record)
        return 0;
    remember(s, FN_WM_TRIGGER_EVENT, record);
    if (PostMessageA(window, FN_WM_TRIGGER_EVENT, 0, reinterpret_cast<LPARAM>(record)))
        return 1;
    take(s, FN_WM_TRIGGER_EVENT, record);
    return 0;
}

long QWAPI fnHandleTriggerEventMsg(FN_TRIGGER_REC* record)
{
    // Only a record that a session of this process queued is run; any other pointer is ignored.
    if (!record || !take_any_trigger(record))
        return 2;
    return FN_TrigRun(record);
}

long QWAPI FN_PostedRoutine(obthis* s, OB_RTINST* object, void* call)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec)
        return 0;
    HWND target = nullptr;
    if (CTLDATA* control = object ? FN_CtlFromObInst(s, object) : nullptr)
        target = (control->class_code & 0xFFFF) == FN_CLASS_WINDOW ? control->hwnd
                 : control->owner_window                           ? control->owner_window
                                                                   : control->hwnd;
    if (!target)
        target = rec->frame_window;
    remember(s, FN_WM_POSTED_ROUTINE, call);
    if (target && IsWindow(target))
        PostMessageA(target, FN_WM_POSTED_ROUTINE, 0, reinterpret_cast<LPARAM>(call));
    else
        PostThreadMessageA(GetCurrentThreadId(), FN_WM_POSTED_ROUTINE, 0, reinterpret_cast<LPARAM>(call));
    return 1;
}

long QWAPI FN_MenuDestroyLater(obthis* s, HWND window, HMENU menu)
{
    if (!s || !menu)
        return 0;
    remember(s, FN_WM_DESTROY_MENU, menu);
    if (PostMessageA(window, FN_WM_DESTROY_MENU, 0, reinterpret_cast<LPARAM>(menu)))
        return 1;
    take(s, FN_WM_DESTROY_MENU, menu);
    return 0;
}

long QWAPI FN_HandlePrivateMessage(HWND window, UINT message, WPARAM, LPARAM lparam, LRESULT* result)
{
    obthis* s = FN_RtFromHwnd(window);
    const void* pointer = reinterpret_cast<const void*>(lparam);
    if (result)
        *result = 0;
    switch (message) {
    case FN_WM_TRIGGER_EVENT:
        if (s && take(s, message, pointer) && result)
            *result = FN_TrigRun(reinterpret_cast<FN_TRIGGER_REC*>(lparam));
        return 1;
    case FN_WM_POSTED_ROUTINE:
        // The posted call itself is the interpreter's and is not run from here.
        if (s && take(s, message, pointer) && result)
            *result = 2;
        return 1;
    case FN_WM_DESTROY_MENU:
        if (s && take(s, message, pointer))
            DestroyMenu(reinterpret_cast<HMENU>(lparam));
        return 1;
    default:
        return 0;
    }
}

long QWAPI FN_DeferSendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    obthis* s = FN_RtFromHwnd(window);
    if (!s)
        return PostMessageA(window, message, wparam, lparam) ? 1 : 0;
    auto* request = new (std::nothrow) DeferredSendRequest(window, message, wparam, lparam);
    if (!request)
        return 0;
    if (ob_add_request(s, request) < 0) {
        delete request;
        return 0;
    }
    return 1;
}

}  // extern "C"
