/* The debug trace channel of a session, the debug console and internal assertions.
 * A channel has an output ("stdout", "stderr", "nul" or a file name), a sorted set of at most 50
 * enabled levels, an active switch, a line-header switch (time and thread id) and an indent.
 * The current channel is per thread. Levels: 0 errors, 30 routine calls, 31 failures of generated
 * code, 32 entry, exit and shutdown, 33 events, 38 sessions and request queues. */
#ifndef QW_FOUNDATION_TRACE_H
#define QW_FOUNDATION_TRACE_H

#include "foundation/qwapi.h"
#include "foundation/storage.h"

QW_EXTERN_C_BEGIN

typedef struct sh_dbg_channel sh_dbg_channel;

#define SH_DBG_MAX_LEVELS 50

/* The first two words of every channel record. The state word is SH_DBG_STATE_WANTED while the
 * channel is active and has at least one level enabled; set, del, on, off and close keep it in
 * step, and it is read without the channel's lock, so that the hot roads (every routine call) ask
 * it once before any query and pay nothing more while tracing is off. */
typedef struct sh_dbg_channel_head {
    unsigned long magic;
    long state;
} sh_dbg_channel_head;
#define SH_DBG_STATE_ACTIVE 1
#define SH_DBG_STATE_LEVELS 2
#define SH_DBG_STATE_WANTED (SH_DBG_STATE_ACTIVE | SH_DBG_STATE_LEVELS)

/* Non-zero when the channel may write a line at some level: when it answers 0, every query of
 * the channel answers 0 and enter, leave and the line writers write nothing. */
static inline int sh_dbg_wanted(const sh_dbg_channel* channel)
{
    return channel && __atomic_load_n(&((const sh_dbg_channel_head*)channel)->state, __ATOMIC_ACQUIRE) ==
                          SH_DBG_STATE_WANTED;
}

/* A new channel in the context: header on, no levels, inactive, output "nul". */
sh_dbg_channel* QWAPI sh_dbg_init(qwstg_context* context);
/* Closes the channel's output and frees it (it stops being current on the calling thread). */
void QWAPI sh_dbg_close(sh_dbg_channel* channel);
/* Sets the output; a file is opened (appending) at the first line written. */
void QWAPI sh_dbg_outfile(sh_dbg_channel* channel, const char* name);
/* Enables / disables a level; a 51st level is ignored. */
void QWAPI sh_dbg_set(sh_dbg_channel* channel, int level);
void QWAPI sh_dbg_del(sh_dbg_channel* channel, int level);
/* On also makes the channel current on the calling thread. */
void QWAPI sh_dbg_on(sh_dbg_channel* channel);
void QWAPI sh_dbg_off(sh_dbg_channel* channel);
void QWAPI sh_dbg_header(sh_dbg_channel* channel, int flag);
/* Makes the channel (or none) current on the calling thread. */
void QWAPI sh_dbg_set_this(sh_dbg_channel* channel);
sh_dbg_channel* QWAPI sh_dbg_get_this(void);
/* Non-zero when the channel is active and the level enabled. */
int QWAPI sh_dbg_query(sh_dbg_channel* channel, int level);
/* Writes one line on the current channel when the level is enabled there. printf format plus %I,
 * which inserts the indent of the current depth. */
void __cdecl _sh_dbg_out(int level, const char* format, ...);
/* "Entering %s\r\n" / "Leaving %s\r\n" and one indent step up / down, only when the level is on. */
void QWAPI sh_dbg_enter(sh_dbg_channel* channel, int level, const char* name);
void QWAPI sh_dbg_leave(sh_dbg_channel* channel, int level, const char* name);
void QWAPI sh_dbg_start_indent(sh_dbg_channel* channel);
void QWAPI sh_dbg_end_indent(sh_dbg_channel* channel);
/* Non-zero when developer tracing is on for the process (environment variable QW_DEVDBGTRACE set
 * and not "0"). Traced code writes when the session's channel is active or this is non-zero. */
int QWAPI QWDevDbgTraceActive(void);

/* The debug console: allocated at the first text written. */
void QWAPI os_console_init(void);
void QWAPI os_console_puts(const char* text);
void QWAPI os_console_lock(void);
void QWAPI os_console_unlock(void);

/* Shows "%s,\nfile %s, line %u\n\nAbort, Debug Break, Ignore?" captioned "Assertion Failure"
 * (MB_ABORTRETRYIGNORE, through osMessageBox, so a test's message-box hook answers in its place):
 * Abort ends the process, Retry calls DebugBreak, Ignore returns. */
void QWAPI osAssert(const char* message, const char* source, unsigned int line);

#define QW_ASSERT(expr) ((expr) ? (void)0 : osAssert(#expr, __FILE__, __LINE__))

QW_EXTERN_C_END

#endif
