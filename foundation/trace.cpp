// The trace channel: output, enabled levels, active switch, line header and indent, written one
// line at a time under the channel's lock; the per-thread current channel, checked against the
// live channels once any channel has been closed; developer tracing, whose lines go to the debug
// console when the current channel does not take them; the debug console itself.
// Relies on: storage contexts for the channel record, the C runtime's streams, kernel32 consoles.
#include "foundation/trace.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/sync.h"

namespace {

constexpr uint32_t kChannelMagic = 0x51574443;  // "QWDC"
constexpr int kIndentStep = 2;
constexpr int kMaxIndent = 100;
constexpr size_t kLineMax = 4096;
constexpr const char* kOutNul = "nul";
constexpr const char* kOutStdout = "stdout";
constexpr const char* kOutStderr = "stderr";

}  // namespace

struct sh_dbg_channel {
    sh_dbg_channel_head head;  // the magic, and the state word the hot roads read (trace.h)
    qwstg_context* context;
    qw::CriticalSection lock;
    char output[MAX_PATH];
    FILE* file;
    bool file_tried;
    int levels[SH_DBG_MAX_LEVELS];
    int level_count;
    // Read without the lock by the queries, so that a channel that is off, or a level that is off,
    // costs no lock: the active switch, and bit n for each enabled level n below 64 (kept in step
    // with the sorted levels under the lock).
    std::atomic<bool> active;
    std::atomic<uint64_t> low_levels;
    bool header;
    bool line_start;
    int indent;
    unsigned long serial;  // its number among the live channels: every channel made gets its own
};

namespace {

bool valid(const sh_dbg_channel* ch) { return ch && ch->head.magic == kChannelMagic; }

// A thread's current channel, with its number and the count of channels closed when it was made
// current. Another thread may close the channel and end its storage; while no channel has been
// closed since, it is live, else it is looked for among the live channels (by place and number,
// since a channel made later may take its place) before it is read.
struct Current {
    sh_dbg_channel* channel;
    unsigned long serial;
    unsigned long closes;
};
thread_local Current t_current = {nullptr, 0, 0};

// The live channels by place and number, read without touching a channel: a channel whose storage
// ended without its close leaves its row until a channel is made in its place. The rows and their
// lock are never destroyed: a channel may be closed while the module's statics are being destroyed.
struct LiveChannel {
    const sh_dbg_channel* channel;
    unsigned long serial;
};
qw::CriticalSection& live_lock() {
    static qw::CriticalSection* lock = new qw::CriticalSection;
    return *lock;
}
std::vector<LiveChannel>& live_channels() {
    static std::vector<LiveChannel>* rows = new std::vector<LiveChannel>;
    return *rows;
}
unsigned long g_serial = 0;
std::atomic<unsigned long> g_closes{0};

bool is_live(const sh_dbg_channel* ch, unsigned long serial) {
    for (const LiveChannel& row : live_channels())
        if (row.channel == ch && row.serial == serial)
            return true;
    return false;
}

// The count of closes is read before the channel is checked: a close on another thread after the
// check then moves the count, and the next read looks the channel up among the live ones.
unsigned long closes_now() { return g_closes.load(std::memory_order_acquire); }

void make_current(sh_dbg_channel* ch, unsigned long closes) { t_current = {ch, ch ? ch->serial : 0, closes}; }

sh_dbg_channel* current() {
    Current& c = t_current;
    if (!c.channel)
        return nullptr;
    const unsigned long closes = closes_now();
    if (c.closes != closes) {
        qw::Lock lock(live_lock());
        if (!is_live(c.channel, c.serial)) {
            c = {nullptr, 0, closes};
            return nullptr;
        }
        c.closes = closes;
    }
    return c.channel;
}

constexpr int kLowLevels = 64;

// False when the level is surely off on the channel, read without its lock; true for an active
// channel with a level of 64 or above, which the sorted levels decide.
bool may_be_on(const sh_dbg_channel* ch, int level) {
    if (!ch->active.load(std::memory_order_acquire))
        return false;
    if (level >= 0 && level < kLowLevels)
        return (ch->low_levels.load(std::memory_order_acquire) >> level) & 1u;
    return true;
}

void set_low_bit(sh_dbg_channel* ch, int level, bool on) {
    if (level < 0 || level >= kLowLevels)
        return;
    const uint64_t bit = uint64_t{1} << level;
    if (on)
        ch->low_levels.fetch_or(bit, std::memory_order_release);
    else
        ch->low_levels.fetch_and(~bit, std::memory_order_release);
}

// The bits of the state word, each set or cleared atomically (on and off change the active bit
// without the lock, set and del the levels bit under it).
void set_state(sh_dbg_channel* ch, long bits, bool on) {
    if (on)
        __atomic_fetch_or(&ch->head.state, bits, __ATOMIC_RELEASE);
    else
        __atomic_fetch_and(&ch->head.state, ~bits, __ATOMIC_RELEASE);
}

bool enabled(const sh_dbg_channel* ch, int level) {
    int lo = 0, hi = ch->level_count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (ch->levels[mid] == level)
            return true;
        if (ch->levels[mid] < level)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return false;
}

void close_output(sh_dbg_channel* ch) {
    if (ch->file && ch->file != stdout && ch->file != stderr)
        fclose(ch->file);
    ch->file = nullptr;
    ch->file_tried = false;
}

// The stream of the channel's output (opened at the first line); null for "nul".
FILE* stream(sh_dbg_channel* ch) {
    if (ch->file || ch->file_tried)
        return ch->file;
    ch->file_tried = true;
    if (_stricmp(ch->output, kOutStdout) == 0)
        ch->file = stdout;
    else if (_stricmp(ch->output, kOutStderr) == 0)
        ch->file = stderr;
    else if (ch->output[0] && _stricmp(ch->output, kOutNul) != 0)
        ch->file = fopen(ch->output, "ab");
    return ch->file;
}

// Rewrites format with %I replaced by the indent (a %I followed by 32 or 64 is printf's own
// integer size and stays).
void expand_indent(const char* format, int indent, char* out, size_t size) {
    size_t w = 0;
    for (const char* p = format; *p && w + 1 < size; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            if (w + 2 >= size)
                break;
            out[w++] = *p++;
            out[w++] = *p;
            continue;
        }
        if (p[0] == '%' && p[1] == 'I' && !(p[2] == '6' && p[3] == '4') && !(p[2] == '3' && p[3] == '2')) {
            for (int i = 0; i < indent * kIndentStep && w + 1 < size; ++i)
                out[w++] = ' ';
            ++p;
            continue;
        }
        out[w++] = *p;
    }
    out[w] = '\0';
}

void write_text(sh_dbg_channel* ch, const char* text) {
    FILE* f = stream(ch);
    if (!f)
        return;
    for (const char* p = text; *p;) {
        if (ch->line_start && ch->header) {
            SYSTEMTIME t;
            GetLocalTime(&t);
            fprintf(f, "%02u:%02u:%02u.%03u %5lu ", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                    GetCurrentThreadId());
        }
        const char* nl = strchr(p, '\n');
        size_t n = nl ? static_cast<size_t>(nl - p + 1) : strlen(p);
        fwrite(p, 1, n, f);
        ch->line_start = nl != nullptr;
        p += n;
    }
    fflush(f);
}

void vformat(char* line, int indent, const char* format, va_list args) {
    char expanded[kLineMax];
    expand_indent(format, indent, expanded, sizeof expanded);
    vsnprintf(line, kLineMax, expanded, args);
    line[kLineMax - 1] = '\0';
}

// The line of an entry or exit whose level may be on: apart from the check below, so that a call
// with the level off (every routine call runs a few) does not set up the line's room first.
[[gnu::noinline]] void write_named_line(sh_dbg_channel* ch, int level, const char* verb, const char* name,
                                        int indent_change) {
    qw::Lock lock(ch->lock);
    if (!(ch->active && enabled(ch, level)))
        return;
    if (indent_change < 0 && ch->indent > 0)
        --ch->indent;
    char line[kLineMax];
    snprintf(line, sizeof line, "%*s%s %s\r\n", ch->indent * kIndentStep, "", verb, name ? name : "");
    write_text(ch, line);
    if (indent_change > 0 && ch->indent < kMaxIndent)
        ++ch->indent;
}

inline void write_named(sh_dbg_channel* ch, int level, const char* verb, const char* name, int indent_change) {
    if (valid(ch) && may_be_on(ch, level))
        write_named_line(ch, level, verb, name, indent_change);
}

// ---- debug console

struct Console {
    qw::CriticalSection lock;
    HANDLE out = INVALID_HANDLE_VALUE;
};

Console& console() {
    static Console c;
    return c;
}

}  // namespace

extern "C" {

sh_dbg_channel* QWAPI sh_dbg_init(qwstg_context* context) {
    void* mem = qwstg_alc(context, sizeof(sh_dbg_channel), nullptr);
    if (!mem)
        return nullptr;
    sh_dbg_channel* ch = new (mem) sh_dbg_channel{};
    ch->head.magic = kChannelMagic;
    ch->context = context;
    strcpy(ch->output, kOutNul);
    ch->header = true;
    ch->line_start = true;
    qw::Lock lock(live_lock());
    ch->serial = ++g_serial;
    std::vector<LiveChannel>& rows = live_channels();
    // A row of the same place is a channel gone without its close.
    std::erase_if(rows, [ch](const LiveChannel& row) { return row.channel == ch; });
    try {
        rows.push_back({ch, ch->serial});
    } catch (...) {
        // Without its row the channel is current only until a channel is closed.
    }
    return ch;
}

void QWAPI sh_dbg_close(sh_dbg_channel* channel) {
    if (!valid(channel))
        return;
    if (t_current.channel == channel)
        t_current = {nullptr, 0, 0};
    {
        qw::Lock lock(live_lock());
        std::erase_if(live_channels(), [channel](const LiveChannel& row) { return row.channel == channel; });
        g_closes.fetch_add(1, std::memory_order_acq_rel);
    }
    {
        qw::Lock lock(channel->lock);
        close_output(channel);
        channel->head.magic = 0;
        set_state(channel, ~0L, false);
    }
    qwstg_context* context = channel->context;
    channel->~sh_dbg_channel();
    qwstg_fee(context, channel);
}

void QWAPI sh_dbg_outfile(sh_dbg_channel* channel, const char* name) {
    if (!valid(channel))
        return;
    qw::Lock lock(channel->lock);
    close_output(channel);
    lstrcpynA(channel->output, name ? name : kOutNul, sizeof channel->output);
    channel->line_start = true;
}

void QWAPI sh_dbg_set(sh_dbg_channel* channel, int level) {
    if (!valid(channel))
        return;
    qw::Lock lock(channel->lock);
    if (enabled(channel, level) || channel->level_count >= SH_DBG_MAX_LEVELS)
        return;
    int i = channel->level_count;
    while (i > 0 && channel->levels[i - 1] > level) {
        channel->levels[i] = channel->levels[i - 1];
        --i;
    }
    channel->levels[i] = level;
    ++channel->level_count;
    set_low_bit(channel, level, true);
    set_state(channel, SH_DBG_STATE_LEVELS, true);
}

void QWAPI sh_dbg_del(sh_dbg_channel* channel, int level) {
    if (!valid(channel))
        return;
    qw::Lock lock(channel->lock);
    for (int i = 0; i < channel->level_count; ++i) {
        if (channel->levels[i] == level) {
            memmove(channel->levels + i, channel->levels + i + 1,
                    static_cast<size_t>(channel->level_count - i - 1) * sizeof(int));
            --channel->level_count;
            set_low_bit(channel, level, false);
            if (channel->level_count == 0)
                set_state(channel, SH_DBG_STATE_LEVELS, false);
            return;
        }
    }
}

void QWAPI sh_dbg_on(sh_dbg_channel* channel) {
    const unsigned long closes = closes_now();
    if (!valid(channel))
        return;
    channel->active = true;
    set_state(channel, SH_DBG_STATE_ACTIVE, true);
    make_current(channel, closes);
}

void QWAPI sh_dbg_off(sh_dbg_channel* channel) {
    if (!valid(channel))
        return;
    channel->active = false;
    set_state(channel, SH_DBG_STATE_ACTIVE, false);
}

void QWAPI sh_dbg_header(sh_dbg_channel* channel, int flag) {
    if (valid(channel))
        channel->header = flag != 0;
}

void QWAPI sh_dbg_set_this(sh_dbg_channel* channel) {
    const unsigned long closes = closes_now();
    make_current(valid(channel) ? channel : nullptr, closes);
}

sh_dbg_channel* QWAPI sh_dbg_get_this(void) {
    sh_dbg_channel* ch = current();
    return valid(ch) ? ch : nullptr;
}

int QWAPI sh_dbg_query(sh_dbg_channel* channel, int level) {
    if (!valid(channel) || !may_be_on(channel, level))
        return 0;
    if (level >= 0 && level < kLowLevels)
        return 1;
    qw::Lock lock(channel->lock);
    return channel->active && enabled(channel, level) ? 1 : 0;
}

namespace {

// One formatted line to the channel, or to the debug console without one: apart from the level
// check of _sh_dbg_out, so that a call with the level off does not set up the line's room.
[[gnu::noinline]] void write_formatted(sh_dbg_channel* ch, int indent, const char* format, va_list args) {
    char line[kLineMax];
    vformat(line, indent, format, args);
    if (ch)
        write_text(ch, line);
    else
        os_console_puts(line);
}

}  // namespace

void __cdecl _sh_dbg_out(int level, const char* format, ...) {
    if (!format)
        return;
    sh_dbg_channel* ch = sh_dbg_get_this();
    if (ch && may_be_on(ch, level)) {
        qw::Lock lock(ch->lock);
        if (ch->active && enabled(ch, level)) {
            va_list args;
            va_start(args, format);
            write_formatted(ch, ch->indent, format, args);
            va_end(args);
            return;
        }
    }
    if (QWDevDbgTraceActive()) {
        va_list args;
        va_start(args, format);
        write_formatted(nullptr, ch ? ch->indent : 0, format, args);
        va_end(args);
    }
}

void QWAPI sh_dbg_enter(sh_dbg_channel* channel, int level, const char* name) {
    write_named(channel, level, "Entering", name, +1);
}

void QWAPI sh_dbg_leave(sh_dbg_channel* channel, int level, const char* name) {
    write_named(channel, level, "Leaving", name, -1);
}

void QWAPI sh_dbg_start_indent(sh_dbg_channel* channel) {
    if (!valid(channel))
        return;
    qw::Lock lock(channel->lock);
    if (channel->indent < kMaxIndent)
        ++channel->indent;
}

void QWAPI sh_dbg_end_indent(sh_dbg_channel* channel) {
    if (!valid(channel))
        return;
    qw::Lock lock(channel->lock);
    if (channel->indent > 0)
        --channel->indent;
}

int QWAPI QWDevDbgTraceActive(void) {
    static const int active = [] {
        char buf[8];
        DWORD n = GetEnvironmentVariableA("QW_DEVDBGTRACE", buf, sizeof buf);
        // A value too long for buf (n is then the size it needs) is set, and cannot be "0".
        return n > 0 && (n >= sizeof buf || strcmp(buf, "0") != 0) ? 1 : 0;
    }();
    return active;
}

void QWAPI os_console_init(void) { console(); }

void QWAPI os_console_puts(const char* text) {
    if (!text)
        return;
    Console& c = console();
    qw::Lock lock(c.lock);
    if (c.out == INVALID_HANDLE_VALUE) {
        AllocConsole();  // fails harmlessly when the process has a console already
        c.out = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
        if (c.out == INVALID_HANDLE_VALUE)
            return;
    }
    DWORD written = 0;
    WriteFile(c.out, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

void QWAPI os_console_lock(void) { console().lock.enter(); }

void QWAPI os_console_unlock(void) { console().lock.leave(); }

}  // extern "C"
