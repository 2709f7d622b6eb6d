// Synchronisation wrappers of the runtime's C++ code: a critical section, its scoped lock and an
// event, as small RAII classes over the Win32 objects, and the reference taken unless it is gone. Header-only and not exported: each module
// that uses them builds its own copy.
#ifndef QW_FOUNDATION_SYNC_H
#define QW_FOUNDATION_SYNC_H

#include <windows.h>

namespace qw {

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&cs_); }
    ~CriticalSection() { DeleteCriticalSection(&cs_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void enter() { EnterCriticalSection(&cs_); }
    void leave() { LeaveCriticalSection(&cs_); }

private:
    CRITICAL_SECTION cs_;
};

// The lock held for a scope: a critical section's, or any other lock with enter and leave.
template <class Lockable = CriticalSection>
class Lock {
public:
    explicit Lock(Lockable& lock) : lock_(lock) { lock_.enter(); }
    ~Lock() { lock_.leave(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    Lockable& lock_;
};

class Event {
public:
    // A manual-reset event stays signalled until reset; an auto-reset one releases one waiter.
    explicit Event(bool manual_reset = false, bool signalled = false)
        : handle_(CreateEventA(nullptr, manual_reset, signalled, nullptr)) {}
    ~Event() {
        if (handle_)
            CloseHandle(handle_);
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    bool valid() const { return handle_ != nullptr; }
    void set() { SetEvent(handle_); }
    void reset() { ResetEvent(handle_); }
    // true when signalled within the time-out (INFINITE waits for good).
    bool wait(DWORD timeout_ms = INFINITE) { return WaitForSingleObject(handle_, timeout_ms) == WAIT_OBJECT_0; }
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_;
};

// Takes a reference on a count unless it has already reached 0: an object whose last release is
// under way on another thread is not handed out again.
inline bool add_ref_unless_gone(volatile LONG& refs)
{
    LONG n = refs;
    while (n > 0) {
        const LONG seen = InterlockedCompareExchange(&refs, n + 1, n);
        if (seen == n)
            return true;
        n = seen;
    }
    return false;
}

}  // namespace qw

#endif
