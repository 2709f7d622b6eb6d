// The TLS index of each kind of the event road's per-thread rows, and the rows a thread made,
// freed when the thread ends.
#include "windows/events/thread_rows.h"

#include <pthread.h>

#include <new>

namespace qw::windows {
namespace {

// The rows a thread made, a chain kept as the value of one threads-library key, whose destructor
// the threads library runs when the thread ends (a thread_local record's destructor is no such
// place here: it may run after the library has freed the thread's thread_local storage).
struct Made {
    DWORD index;
    void* rows;
    void (*free)(void*);
    Made* next;
};

void free_made(void* value)
{
    for (Made* m = static_cast<Made*>(value); m;) {
        Made* next = m->next;
        TlsSetValue(m->index, nullptr);
        m->free(m->rows);
        delete m;
        m = next;
    }
}

// The key, made once; false when none could be made.
bool made_key(pthread_key_t& key)
{
    static pthread_key_t k;
    static const bool made = pthread_key_create(&k, free_made) == 0;
    key = k;
    return made;
}

// The slot's index, made by the first thread that asks (a thread that loses the race frees its own).
DWORD slot_index(ThreadRowsSlot& slot)
{
    const auto index = static_cast<DWORD>(slot.index);
    if (index != TLS_OUT_OF_INDEXES)
        return index;
    const DWORD made = TlsAlloc();
    if (made == TLS_OUT_OF_INDEXES)
        return made;
    const auto before = static_cast<DWORD>(
        InterlockedCompareExchange(&slot.index, static_cast<LONG>(made), static_cast<LONG>(TLS_OUT_OF_INDEXES)));
    if (before != TLS_OUT_OF_INDEXES) {
        TlsFree(made);
        return before;
    }
    return made;
}

}  // namespace

void* make_thread_rows(ThreadRowsSlot& slot, void* (*make)(), void (*free)(void*))
{
    const DWORD error = GetLastError();
    void* rows = nullptr;
    pthread_key_t key;
    const DWORD index = made_key(key) ? slot_index(slot) : TLS_OUT_OF_INDEXES;
    if (index != TLS_OUT_OF_INDEXES && !(rows = thread_slot_value(index))) {
        auto* m = new (std::nothrow) Made{index, nullptr, free, static_cast<Made*>(pthread_getspecific(key))};
        if (m && (m->rows = make()) && TlsSetValue(index, m->rows) && pthread_setspecific(key, m) == 0) {
            rows = m->rows;
        } else if (m) {
            TlsSetValue(index, nullptr);
            if (m->rows)
                free(m->rows);
            delete m;
        }
    }
    SetLastError(error);
    return rows;
}

}  // namespace qw::windows
