// Records kept per thread, read through one of the thread's TLS slots straight from its thread
// block. A thread_local variable is no such read with this toolchain: every access asks the
// threads library for the variable's block (its last error saved, a spin lock taken), which shows
// on the roads that read one per value, per event or per call.
// Header-only and not exported: each module that uses it builds its own copy, with its own TLS
// indexes and its own threads-library key, whose destructor frees a thread's records when the
// thread ends (a thread_local record's destructor is no such place here: it may run after the
// library has freed the thread's thread_local storage).
#ifndef QW_FOUNDATION_THREAD_RECORDS_H
#define QW_FOUNDATION_THREAD_RECORDS_H

#include <pthread.h>
#include <windows.h>

#include <new>

namespace qw::foundation {

// A TLS index shared by every thread, made on first use; TLS_OUT_OF_INDEXES while none is made.
struct ThreadRecordSlot {
    volatile LONG index;
};

// The first 64 thread-local slots lie in the 32-bit thread block (fs), its TlsSlots, where
// TlsGetValue and TlsSetValue read and write them.
constexpr DWORD kThreadBlockSlots = 64;
constexpr unsigned kThreadBlockSlotsOffset = 0xE10;

// The calling thread's value of the slot: straight from the thread block for the first 64
// indexes, through TlsGetValue (with the thread's last error kept) beyond.
inline void* thread_slot_value(DWORD index)
{
    if (index < kThreadBlockSlots) {
        void* value;
        asm volatile("movl %%fs:%c1(,%2,4), %0" : "=r"(value) : "i"(kThreadBlockSlotsOffset), "r"(index));
        return value;
    }
    const DWORD error = GetLastError();
    void* value = TlsGetValue(index);
    SetLastError(error);
    return value;
}

// Sets the calling thread's value of the slot: straight into the thread block for the first 64
// indexes, through TlsSetValue beyond.
inline void set_thread_slot_value(DWORD index, void* value)
{
    if (index < kThreadBlockSlots) {
        asm volatile("movl %0, %%fs:%c1(,%2,4)" : : "r"(value), "i"(kThreadBlockSlotsOffset), "r"(index) : "memory");
        return;
    }
    TlsSetValue(index, value);
}

namespace thread_records {

// The records a thread made, a chain kept as the value of the module's threads-library key.
struct Made {
    DWORD index;
    void* record;
    void (*free)(void*);
    Made* next;
};

inline void free_made(void* value)
{
    for (Made* m = static_cast<Made*>(value); m;) {
        Made* next = m->next;
        TlsSetValue(m->index, nullptr);
        m->free(m->record);
        delete m;
        m = next;
    }
}

// The module's key, made once; false when none could be made.
inline bool made_key(pthread_key_t& key)
{
    static pthread_key_t k;
    static const bool made = pthread_key_create(&k, free_made) == 0;
    key = k;
    return made;
}

// The slot's index, made by the first thread that asks (a thread that loses the race frees its own).
inline DWORD slot_index(ThreadRecordSlot& slot)
{
    const auto index = static_cast<DWORD>(slot.index);
    if (index != TLS_OUT_OF_INDEXES)
        return index;
    const DWORD made = TlsAlloc();
    if (made == TLS_OUT_OF_INDEXES)
        return made;
    const auto before = static_cast<DWORD>(InterlockedCompareExchange(
        &slot.index, static_cast<LONG>(made), static_cast<LONG>(TLS_OUT_OF_INDEXES)));
    if (before != TLS_OUT_OF_INDEXES) {
        TlsFree(made);
        return before;
    }
    return made;
}

}  // namespace thread_records

// The thread's record of the slot made (zeroed by `make`), kept and freed with `free` when the
// thread ends; null where no index or memory is left. The thread's last error stays as it was.
[[gnu::noinline]] inline void* make_thread_record(ThreadRecordSlot& slot, void* (*make)(), void (*free)(void*))
{
    using thread_records::Made;
    const DWORD error = GetLastError();
    void* record = nullptr;
    pthread_key_t key;
    const DWORD index = thread_records::made_key(key) ? thread_records::slot_index(slot) : TLS_OUT_OF_INDEXES;
    if (index != TLS_OUT_OF_INDEXES && !(record = thread_slot_value(index))) {
        auto* m = new (std::nothrow) Made{index, nullptr, free, static_cast<Made*>(pthread_getspecific(key))};
        if (m && (m->record = make()) && TlsSetValue(index, m->record) && pthread_setspecific(key, m) == 0) {
            record = m->record;
        } else if (m) {
            TlsSetValue(index, nullptr);
            if (m->record)
                free(m->record);
            delete m;
        }
    }
    SetLastError(error);
    return record;
}

// The slot of records of type Record: one per type and module.
template <class Record>
inline ThreadRecordSlot thread_record_slot = {static_cast<LONG>(TLS_OUT_OF_INDEXES)};

// The calling thread's record of type Record (a plain record, value-initialised when made: all
// zero but for its members' own initialisers), or null where no index or memory is left.
template <class Record>
Record* thread_record()
{
    const auto index = static_cast<DWORD>(thread_record_slot<Record>.index);
    if (index != TLS_OUT_OF_INDEXES)
        if (void* record = thread_slot_value(index))
            return static_cast<Record*>(record);
    return static_cast<Record*>(make_thread_record(
        thread_record_slot<Record>, []() -> void* { return new (std::nothrow) Record(); },
        [](void* record) { delete static_cast<Record*>(record); }));
}

// The calling thread's record of type Record if the thread made one, else null; makes none (for
// a place that must not allocate, as an exception handler).
template <class Record>
Record* thread_record_if_made()
{
    const auto index = static_cast<DWORD>(thread_record_slot<Record>.index);
    return index == TLS_OUT_OF_INDEXES ? nullptr : static_cast<Record*>(thread_slot_value(index));
}

}  // namespace qw::foundation

#endif
