// The table through which the component objects created on one thread share one session:
// 256 rows {thread id, session, use count}, found by a scan from the first row. The table takes no
// reference on a session; the objects that use it hold theirs. A row whose use count falls to 0 is
// emptied, so that the thread's next object starts a session of its own.
//
// Two locks: the factory mutex orders the uses against object creation (a use is added while the
// creating thread holds it, and dropped under it before the object gives up its reference on the
// session, so that no creation can find a session that is about to go); the table's own critical
// section guards the rows' fields, and is the one lock that thread detach takes: it runs under the
// loader's lock, where waiting for the factory mutex (held by a creation that may be loading a
// library) could deadlock, while the critical section is held only for a few stores.
#include "webgrid/server/server.h"

namespace qw::webgrid {
namespace {

struct Row {
    DWORD thread;
    QWISession* session;
    LONG uses;
};
Row g_rows[kThreadRows];

struct TableLock {
    CRITICAL_SECTION section;
    TableLock() { InitializeCriticalSection(&section); }
};
CRITICAL_SECTION& table_lock()
{
    static TableLock lock;
    return lock.section;
}

class RowGuard {
public:
    RowGuard() { EnterCriticalSection(&table_lock()); }
    ~RowGuard() { LeaveCriticalSection(&table_lock()); }
    RowGuard(const RowGuard&) = delete;
    RowGuard& operator=(const RowGuard&) = delete;
};

Row* row_of(DWORD thread)
{
    for (Row& r : g_rows)
        if (r.thread == thread && thread != 0)
            return &r;
    return nullptr;
}

}  // namespace

void ClearThreadSessions()
{
    RowGuard rows;
    for (Row& r : g_rows)
        r = Row{};
}

// The caller holds the factory mutex.
HRESULT FindSession(DWORD thread, QWISession** out)
{
    if (!out)
        return E_FAIL;
    *out = nullptr;
    RowGuard rows;
    Row* r = row_of(thread);
    if (!r || r->uses <= 0)
        return S_FALSE;
    *out = r->session;
    return S_OK;
}

HRESULT RegisterSession(DWORD thread, QWISession* session)
{
    if (!session)
        return E_FAIL;
    FactoryMutex guard;  // taken again without blocking inside CreateInstance
    if (!guard.held())
        return kMutexWaitRanOut;
    RowGuard rows;
    Row* r = row_of(thread);
    if (!r)
        for (Row& free : g_rows)
            if (free.thread == 0) {
                r = &free;
                break;
            }
    if (!r)
        return S_FALSE;  // every row belongs to another thread: this session is not shared
    *r = Row{thread, session, 1};
    return S_OK;
}

HRESULT AddSessionUse(DWORD thread)
{
    FactoryMutex guard;
    if (!guard.held())
        return kMutexWaitRanOut;
    RowGuard rows;
    Row* r = row_of(thread);
    if (!r)
        return E_FAIL;
    ++r->uses;
    return S_OK;
}

HRESULT DropSessionUse(DWORD thread, QWISession* session)
{
    FactoryMutex guard;
    if (!guard.held())
        return kMutexWaitRanOut;
    RowGuard rows;
    Row* r = row_of(thread);
    if (!r || (session && r->session != session))
        return E_FAIL;
    if (--r->uses <= 0)
        *r = Row{};
    return S_OK;
}

void ClearThread(DWORD thread)
{
    RowGuard rows;
    if (Row* r = row_of(thread))
        *r = Row{};
}

}  // namespace qw::webgrid
