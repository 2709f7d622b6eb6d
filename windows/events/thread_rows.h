// The event road's caches kept per thread (a session runs its events on its own thread), read
// through one of the thread's TLS slots straight from its thread block. A thread_local variable
// is no such read here: every access asks the threads library for the variable's block under its
// lock, and every event reads its caches. Inside the window layer's event files only.
// Relies on the thread block's TLS slots and the threads library's keys, whose destructors free a
// thread's rows when it ends.
#ifndef QW_WINDOWS_EVENTS_THREAD_ROWS_H
#define QW_WINDOWS_EVENTS_THREAD_ROWS_H

#include <windows.h>

#include <new>

namespace qw::windows {

// A TLS index shared by every thread, made on first use; TLS_OUT_OF_INDEXES while none is made.
struct ThreadRowsSlot {
    volatile LONG index;
};

// The calling thread's value of the slot: straight from the thread block for the first 64
// indexes, through TlsGetValue (with the thread's last error kept) beyond.
inline void* thread_slot_value(DWORD index)
{
    constexpr DWORD kBlockSlots = 64;
    constexpr unsigned kSlotsOffset = 0xE10;  // TlsSlots in the 32-bit thread block (fs)
    if (index < kBlockSlots) {
        void* value;
        asm volatile("movl %%fs:%c1(,%2,4), %0" : "=r"(value) : "i"(kSlotsOffset), "r"(index));
        return value;
    }
    const DWORD error = GetLastError();
    void* value = TlsGetValue(index);
    SetLastError(error);
    return value;
}

// The thread's rows of the slot made (zeroed by `make`), kept and freed with `free` when the
// thread ends; null where no index or memory is left.
void* make_thread_rows(ThreadRowsSlot& slot, void* (*make)(), void (*free)(void*));

// The calling thread's rows of type Rows (a plain record, all zero when made), or null.
template <class Rows>
Rows* thread_rows()
{
    static ThreadRowsSlot slot = {static_cast<LONG>(TLS_OUT_OF_INDEXES)};
    const auto index = static_cast<DWORD>(slot.index);
    if (index != TLS_OUT_OF_INDEXES)
        if (void* rows = thread_slot_value(index))
            return static_cast<Rows*>(rows);
    return static_cast<Rows*>(make_thread_rows(
        slot, []() -> void* { return new (std::nothrow) Rows(); },
        [](void* rows) { delete static_cast<Rows*>(rows); }));
}

}  // namespace qw::windows

#endif
