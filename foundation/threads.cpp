// Thread binding of the session and the task-information slots, on five thread-local slots that
// the library's load routine makes; code linked without that routine (tests, hosts of the static
// library) gets them made at first use. Also the process-wide sequence counter.
// Relies on: kernel32 thread-local storage, osMessageBox for the load-failure box.
#include <windows.h>

#include "foundation/process.h"
#include "foundation/sync.h"
#include "foundation/threads.h"
#include "foundation/thread_records.h"
#include "foundation/task_slots.h"

namespace qw::foundation {

DWORD task_slot_indexes[kTaskSlotIndexes] = {TLS_OUT_OF_INDEXES, TLS_OUT_OF_INDEXES, TLS_OUT_OF_INDEXES,
                                             TLS_OUT_OF_INDEXES, TLS_OUT_OF_INDEXES};
volatile LONG task_slots_ready = 0;

}  // namespace qw::foundation

namespace {

constexpr int kSlots = qw::foundation::kTaskSlotIndexes;  // the session, then the four task slots
constexpr const char* kTlsFailureText = "Could not allocate five Thread Local Storage Variables";
constexpr const char* kTlsFailureCaption = "Load Failure";

DWORD (&g_slot)[kSlots] = qw::foundation::task_slot_indexes;
volatile LONG& g_ready = qw::foundation::task_slots_ready;
volatile LONG g_sequence = 0;

qw::CriticalSection& slot_lock() {
    static qw::CriticalSection cs;
    return cs;
}

void free_slots() {
    for (DWORD& s : g_slot) {
        if (s != TLS_OUT_OF_INDEXES)
            TlsFree(s);
        s = TLS_OUT_OF_INDEXES;
    }
}

// Makes all five slots or none.
bool alloc_slots() {
    for (DWORD& s : g_slot) {
        s = TlsAlloc();
        if (s == TLS_OUT_OF_INDEXES) {
            free_slots();
            return false;
        }
    }
    return true;
}

bool ready() {
    if (g_ready)
        return true;
    qw::Lock lock(slot_lock());
    if (!g_ready && alloc_slots())
        InterlockedExchange(&g_ready, 1);
    return g_ready != 0;
}

// The engine asks for its slot at every routine run: the first 64 slots are read and written in
// the thread's block (thread_records.h). A read clears the thread's last error, as TlsGetValue's
// does.
constexpr unsigned kLastErrorOffset = 0x34;  // in the 32-bit thread block (fs)

void* get(int i) {
    if (!ready())
        return nullptr;
    const DWORD index = g_slot[i];
    if (index >= qw::foundation::kThreadBlockSlots)
        return TlsGetValue(index);
    asm volatile("movl $0, %%fs:%c0" : : "i"(kLastErrorOffset) : "memory");
    return qw::foundation::thread_slot_value(index);
}

void set(int i, void* v) {
    if (ready())
        qw::foundation::set_thread_slot_value(g_slot[i], v);
}

void clear_tasks() {
    for (int i = 1; i < kSlots; ++i)
        set(i, nullptr);
}

}  // namespace

extern "C" {

int QWAPI os_process_tls_alloc(void) {
    qw::Lock lock(slot_lock());
    if (g_ready)
        return 1;
    if (!alloc_slots()) {
        osMessageBox(kTlsFailureText, kTlsFailureCaption, MB_OK | MB_ICONSTOP);
        return 0;
    }
    InterlockedExchange(&g_ready, 1);
    return 1;
}

void QWAPI os_process_tls_free(void) {
    qw::Lock lock(slot_lock());
    free_slots();
    InterlockedExchange(&g_ready, 0);
}

void* QWAPI rt_get_current_this(void) { return get(0); }

void QWAPI rt_add_task(void* session) { set(0, session); }

void QWAPI rt_move_thread(void* session) {
    set(0, session);
    clear_tasks();
}

void QWAPI rt_clear_thread(void) {
    set(0, nullptr);
    clear_tasks();
}

void QWAPI rt_set_current_task_info(int slot, void* value) {
    if (slot >= 0 && slot < RT_TASK_INFO_SLOTS)
        set(1 + slot, value);
}

void* QWAPI rt_get_current_task_info(int slot) {
    return slot >= 0 && slot < RT_TASK_INFO_SLOTS ? get(1 + slot) : nullptr;
}

long QWAPI sh_get_next_sequence_number(void) { return InterlockedIncrement(&g_sequence); }

}  // extern "C"
