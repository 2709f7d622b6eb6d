// The TLS index of each kind of the event road's per-thread rows, and the rows a thread made,
// freed when the thread ends.
#include "windows/events/thread_rows.h"

#include <vector>

namespace qw::windows {
namespace {

struct Made {
    DWORD index;
    void* rows;
    void (*free)(void*);
};

// The rows this thread made; their slots cleared and the rows freed when the thread ends. A
// thread reads this only when it makes rows, a few times in its life.
struct ThreadOwned {
    std::vector<Made> made;
    ~ThreadOwned()
    {
        for (const Made& m : made) {
            TlsSetValue(m.index, nullptr);
            m.free(m.rows);
        }
    }
};
thread_local ThreadOwned t_owned;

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
    try {
        const DWORD index = slot_index(slot);
        if (index != TLS_OUT_OF_INDEXES && !(rows = thread_slot_value(index))) {
            ThreadOwned& owned = t_owned;
            owned.made.reserve(owned.made.size() + 1);
            rows = make();
            if (rows && TlsSetValue(index, rows)) {
                owned.made.push_back({index, rows, free});
            } else if (rows) {
                free(rows);
                rows = nullptr;
            }
        }
    } catch (...) {
        rows = nullptr;
    }
    SetLastError(error);
    return rows;
}

}  // namespace qw::windows
