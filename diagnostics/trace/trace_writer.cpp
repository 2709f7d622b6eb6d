// The session's trace file: open, close, begin and end of a traced run, the enabled activity
// kinds and the writer of one activity record. The producers (routine calls, lines, embedded SQL,
// objects, errors) test the begun flag and the kind's bit through the session's trace-event
// options, which point at the enabled kinds of the open file; the begun flag is the session's
// trace-event switch.
#include "diagnostics/diagnostics.h"
#include "diagnostics/trace/trace_format.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Writes a session's binary trace file through one heap record that the session owns from a
// successful open until detach. Opening puts down a provisional header, begin and end bracket a
// run with their own records, and each activity is appended by write_record. Closing adds the
// group and library tables after the last record and then overwrites the header with the final
// counts and offsets. Enabled kinds can change only while the file is open and no run is begun. A
// failed record write detaches the trace at once, so the record must not be used after it.
struct OB_TRACE_RECORD {
    FILE* file;
    unsigned long enabled;
    long timer_kind;
    unsigned long activity_count;
    HANDLE process;
    HANDLE thread;
    uint64_t skew;
    uint64_t ticks_per_second;
};

namespace {

constexpr size_t kStreamBuffer = 32768;
constexpr unsigned long kOnlyUserEvents = 1ul << OB_ACT_USER;

// Joins the two halves into one count of 100-nanosecond units: high 1 and low 5 give 4294967301.
uint64_t filetime_ticks(const FILETIME& t)
{
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The clock timer reads the performance counter; the process and thread timers add kernel and user
// time, so they advance only with processor use. No timer, or a failed query, reads as 0.
uint64_t read_timer(const OB_TRACE_RECORD* r)
{
    FILETIME created, exited, kernel, user;
    switch (r->timer_kind) {
    case OB_TIMER_CLOCK: {
        LARGE_INTEGER now;
        return QueryPerformanceCounter(&now) ? static_cast<uint64_t>(now.QuadPart) : 0;
    }
    case OB_TIMER_PROCESS:
        return GetProcessTimes(r->process, &created, &exited, &kernel, &user)
                   ? filetime_ticks(kernel) + filetime_ticks(user)
                   : 0;
    case OB_TIMER_THREAD:
        return GetThreadTimes(r->thread, &created, &exited, &kernel, &user)
                   ? filetime_ticks(kernel) + filetime_ticks(user)
                   : 0;
    default:
        return 0;
    }
}

// The put functions ignore fwrite's result because a stream's error flag stays set; write_record
// and ob_close_trace test it with ferror.
void put_u16(FILE* f, uint16_t v) { fwrite(&v, sizeof v, 1, f); }
void put_u32(FILE* f, uint32_t v) { fwrite(&v, sizeof v, 1, f); }
// Text is stored as a 32-bit length and then its bytes, with no terminator: "abc" takes 7 bytes.
// Null and empty text both become a bare length of 0.
void put_text(FILE* f, const char* text)
{
    const uint32_t length = text ? static_cast<uint32_t>(strlen(text)) : 0;
    put_u32(f, length);
    if (length)
        fwrite(text, 1, length, f);
}

void text_field(char (&field)[OB_TRACE_TEXT_FIELD], const char* text, size_t length)
{
    // The zero fill pads short text; text that fills the field or is cut to it has no terminating
    // zero, so a reader must stop at the field's size.
    memset(field, 0, sizeof field);
    memcpy(field, text, length < sizeof field ? length : sizeof field);
}

// The application's entry name up to its first period.
void application_field(char (&field)[OB_TRACE_TEXT_FIELD], const char* entry)
{
    if (!entry)
        entry = "";
    // "sales.main" gives "sales"; an entry without a period is taken whole.
    const char* dot = strchr(entry, '.');
    text_field(field, entry, dot ? static_cast<size_t>(dot - entry) : strlen(entry));
}

// Every session pointer to the record is cleared before the record is freed. The options pointer
// leads into the record itself, so it would dangle, but it is cleared only if it still points at
// this record's mask.
void detach(obthis* s)
{
    OB_TRACE_RECORD* r = s->trace_record;
    if (s->trace_event_options == &r->enabled)
        s->trace_event_options = nullptr;
    s->trace_event_switch = 0;
    s->trace_begun = 0;
    s->trace_record = nullptr;
    if (r->file)
        fclose(r->file);
    qwstg_fee(s->storage, r);
}

// Keeps the switch that producers test equal to the begun flag; change both through here.
void set_begun(obthis* s, bool begun)
{
    s->trace_begun = begun ? 1 : 0;
    s->trace_event_switch = s->trace_begun;
}

void write_tables(obthis* s, OB_TRACE_HEADER& h)
{
    FILE* f = s->trace_record->file;
    fseek(f, 0, SEEK_END);
    h.group_table_offset = static_cast<uint32_t>(ftell(f));
    // Unnamed slots are skipped, so each entry carries its slot number. With five slots of which
    // two are named, group_count becomes 2 while group_max is 5.
    for (unsigned long slot = 0; s->group_table && slot < s->group_count; ++slot) {
        const OB_GROUP_ENTRY& e = s->group_table[slot];
        if (!e.entry_name)
            continue;
        put_u16(f, static_cast<uint16_t>(slot));
        put_u32(f, static_cast<uint32_t>(e.modified));
        put_text(f, e.entry_name);
        ++h.group_count;
    }
    h.group_max = static_cast<uint32_t>(s->group_count);
    h.library_table_offset = static_cast<uint32_t>(ftell(f));
    if (s->liblist) {
        // The runtime's own library heads every list and is left out.
        const long count = shlist_get_count(s->liblist);
        auto* entry = static_cast<LibraryListEntry*>(shlist_get_first(s->liblist));
        for (long i = 0; entry && i < count; ++i, entry = static_cast<LibraryListEntry*>(shlist_get_next(s->liblist))) {
            if (i == 0)
                continue;
            put_text(f, entry->name);
            ++h.library_count;
        }
    }
}

OB_TRACE_HEADER opening_header(obthis* s, const OB_TRACE_RECORD* r)
{
    OB_TRACE_HEADER h = {};
    text_field(h.magic, OB_TRACE_MAGIC, strlen(OB_TRACE_MAGIC));
    text_field(h.version, OB_TRACE_VERSION, strlen(OB_TRACE_VERSION));
    application_field(h.application_name, s->appl_entry);
    h.timer_kind = static_cast<uint32_t>(r->timer_kind);
    h.ticks_per_second = r->ticks_per_second;
    return h;
}

OB_TRACE_RESULT write_record(obthis* s, long kind, long sub_kind, va_list args)
{
    OB_TRACE_RECORD* r = s->trace_record;
    FILE* f = r->file;
    // The stamp leaves out the time spent writing earlier records, which skew has accumulated.
    const uint64_t t1 = read_timer(r) - r->skew;
    ++r->activity_count;
    fputc(static_cast<unsigned char>(kind), f);
    fputc(static_cast<unsigned char>(sub_kind), f);
    // Without a timer the stamp is omitted altogether, so the header's timer_kind decides the size
    // of each record.
    if (r->timer_kind != OB_TIMER_NONE)
        fwrite(&t1, sizeof t1, 1, f);
    if (kind == OB_ACT_USER || kind == OB_ACT_ERROR) {
        put_u32(f, va_arg(args, uint32_t));
        put_text(f, va_arg(args, const char*));
    } else if (kind == OB_ACT_BEGIN) {
        // Only the entry record carries a label; ob_end_trace passes no further argument, so none
        // may be read for the exit.
        if (sub_kind == OB_ACT_ENTRY)
            put_text(f, va_arg(args, const char*));
    } else if (kind >= 0 && kind <= OB_TRACE_MAX_KIND) {
        // The caller must pass at least as many 32-bit values as the table gives for this kind;
        // further ones are ignored.
        for (unsigned i = 0; i < ob_trace_payload_words[kind]; ++i)
            put_u32(f, va_arg(args, uint32_t));
    }
    if (ferror(f)) {
        // This frees r, so the function has to return before the second timer reading.
        detach(s);
        return OB_TRACE_WRITE_ERROR;
    }
    const uint64_t t2 = read_timer(r) - r->skew;
    // Example: timer 1000 with skew 40 stamps 960; if the timer reads 1015 after the write, t2 is
    // 975 and skew grows to 55. An event at 1100 is then stamped 1045.
    r->skew += t2 - t1;
    return OB_TRACE_OK;
}

OB_TRACE_RESULT write_event(obthis* s, long kind, long sub_kind, ...)
{
    va_list args;
    va_start(args, sub_kind);
    const OB_TRACE_RESULT result = write_record(s, kind, sub_kind, args);
    va_end(args);
    return result;
}

}  // namespace

extern "C" {

OB_TRACE_RESULT QWAPI ob_open_trace(obthis* s, const char* file_name, long timer_kind)
{
    try {
        if (!s)
            return OB_TRACE_NOT_OPEN;
        if (s->trace_record)
            return OB_TRACE_ALREADY_OPEN;
        // Only the four timers are known: another kind would make records the reader cannot size.
        if (timer_kind < OB_TIMER_NONE || timer_kind > OB_TIMER_THREAD)
            return OB_TRACE_BAD_ARGUMENTS;
        if (!file_name)
            return OB_TRACE_OPEN_ERROR;
        auto* r = static_cast<OB_TRACE_RECORD*>(qwstg_alc(s->storage, sizeof(OB_TRACE_RECORD), nullptr));
        if (!r)
            return OB_TRACE_OPEN_ERROR;
        memset(r, 0, sizeof *r);
        r->enabled = kOnlyUserEvents;
        r->timer_kind = timer_kind;
        r->process = GetCurrentProcess();
        // Both calls return pseudo handles, which need no closing. The thread's one means
        // whichever thread uses it, so the thread timer measures the thread that writes the
        // record.
        r->thread = GetCurrentThread();
        if (timer_kind == OB_TIMER_CLOCK) {
            LARGE_INTEGER frequency;
            r->ticks_per_second = QueryPerformanceFrequency(&frequency) ? frequency.QuadPart : 0;
        } else if (timer_kind != OB_TIMER_NONE) {
            // Process and thread times count in 100-nanosecond units, ten million to the second.
            r->ticks_per_second = 10000000;
        }
        // An existing file is emptied. Binary mode prevents newline translation, which would alter
        // the records and shift the table offsets.
        r->file = fopen(file_name, "w+b");
        if (!r->file) {
            qwstg_fee(s->storage, r);
            return OB_TRACE_OPEN_ERROR;
        }
        // The buffer has to be set before the first read or write on the stream.
        setvbuf(r->file, nullptr, _IOFBF, kStreamBuffer);
        // This header reserves the space at the start of the file; its counts and offsets stay
        // zero until ob_close_trace replaces it.
        const OB_TRACE_HEADER h = opening_header(s, r);
        if (fwrite(&h, sizeof h, 1, r->file) != 1 || ferror(r->file)) {
            fclose(r->file);
            qwstg_fee(s->storage, r);
            return OB_TRACE_OPEN_ERROR;
        }
        // The session receives the record only after the header write succeeded, so the failure
        // paths above can free it without touching the session.
        s->trace_record = r;
        s->trace_event_options = &r->enabled;
        set_begun(s, false);
        return OB_TRACE_OK;
    } catch (...) {
        return OB_TRACE_OPEN_ERROR;
    }
}

OB_TRACE_RESULT QWAPI ob_close_trace(obthis* s)
{
    try {
        if (!s || !s->trace_record)
            return OB_TRACE_NOT_OPEN;
        if (s->trace_begun && ob_end_trace(s) == OB_TRACE_WRITE_ERROR)
            return OB_TRACE_CLOSE_ERROR;  // the failed write closed the trace already
        OB_TRACE_RECORD* r = s->trace_record;
        r->enabled = 0;
        OB_TRACE_RESULT result = OB_TRACE_OK;
        if (ferror(r->file)) {
            result = OB_TRACE_CLOSE_ERROR;
        } else {
            // A fresh header starts its counts at zero, as write_tables needs, since it increments
            // them.
            OB_TRACE_HEADER h = opening_header(s, r);
            write_tables(s, h);
            h.time_skew = r->skew;
            h.activity_count = static_cast<uint32_t>(r->activity_count);
            fseek(r->file, 0, SEEK_SET);
            fwrite(&h, sizeof h, 1, r->file);
            fseek(r->file, 0, SEEK_END);
            // Flushing here brings out errors of still buffered data; detach ignores what fclose
            // returns.
            if (fflush(r->file) != 0 || ferror(r->file))
                result = OB_TRACE_CLOSE_ERROR;
        }
        // The trace is closed whatever the result, so a caller cannot retry after a close error.
        detach(s);
        return result;
    } catch (...) {
        return OB_TRACE_CLOSE_ERROR;
    }
}

OB_TRACE_RESULT QWAPI ob_begin_trace(obthis* s, const char* label)
{
    try {
        if (!s || !s->trace_record)
            return OB_TRACE_NOT_OPEN;
        if (s->trace_begun)
            return OB_TRACE_BEGUN;
        // Set before the write, so that a failed write, which detaches, leaves the flag cleared.
        // After an end, a further begin appends another run to the same file.
        set_begun(s, true);
        return write_event(s, OB_ACT_BEGIN, OB_ACT_ENTRY, label ? label : "");
    } catch (...) {
        return OB_TRACE_WRITE_ERROR;
    }
}

OB_TRACE_RESULT QWAPI ob_end_trace(obthis* s)
{
    try {
        if (!s || !s->trace_record)
            return OB_TRACE_NOT_OPEN;
        if (!s->trace_begun)
            return OB_TRACE_NOT_BEGUN;
        const OB_TRACE_RESULT result = write_event(s, OB_ACT_BEGIN, OB_ACT_EXIT);
        // Safe after a failed write too, because it touches only the session and not the freed
        // record.
        set_begun(s, false);
        return result;
    } catch (...) {
        return OB_TRACE_WRITE_ERROR;
    }
}

OB_TRACE_RESULT QWAPI ob_enable_event_trace(obthis* s, long kind)
{
    if (!s || !s->trace_record)
        return OB_TRACE_NOT_OPEN;
    if (s->trace_begun)
        return OB_TRACE_BEGUN;
    unsigned long& enabled = s->trace_record->enabled;
    // The remainder keeps the shift inside the 32-bit mask; kind 33 would land on bit 1. Producers
    // see the change at once, as their options pointer leads to this mask.
    enabled |= 1ul << (static_cast<unsigned long>(kind) % 32);
    if (kind == OB_ACT_LINE)
        enabled |= 1ul << OB_ACT_ROUTINE;  // lines are told apart by the routine they run in
    return OB_TRACE_OK;
}

OB_TRACE_RESULT QWAPI ob_disable_event_trace(obthis* s, long kind)
{
    if (!s || !s->trace_record)
        return OB_TRACE_NOT_OPEN;
    if (s->trace_begun)
        return OB_TRACE_BEGUN;
    unsigned long& enabled = s->trace_record->enabled;
    enabled &= ~(1ul << (static_cast<unsigned long>(kind) % 32));
    // Mirrors the enabling rule: line records cannot stay on without routine records, while
    // disabling lines leaves routines enabled.
    if (kind == OB_ACT_ROUTINE)
        enabled &= ~(1ul << OB_ACT_LINE);
    return OB_TRACE_OK;
}

// Tests neither the begun flag nor the kind's bit: a call with a valid kind writes a record
// whenever a file is open, so the caller must test both first. The variable arguments must match
// what write_record reads for the kind.
OB_TRACE_RESULT __cdecl _ob_trace_event(obthis* s, long kind, long sub_kind, ...)
{
    try {
        if (!s || !s->trace_record)
            return OB_TRACE_NOT_OPEN;
        // Producers pass kinds 1 to 10; another kind has no payload the readers could size.
        if (kind < 1 || kind > OB_TRACE_MAX_KIND)
            return OB_TRACE_BAD_ARGUMENTS;
        va_list args;
        va_start(args, sub_kind);
        const OB_TRACE_RESULT result = write_record(s, kind, sub_kind, args);
        va_end(args);
        return result;
    } catch (...) {
        return OB_TRACE_WRITE_ERROR;
    }
}

}  // extern "C"
