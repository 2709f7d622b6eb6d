// The table through which the component objects created on one thread share one session:
// 256 rows {thread id, session, use count}, found by a scan from the first row. The table takes no
// reference on a session; the objects that use it hold theirs.
#include "webgrid/server/server.h"

namespace qw::webgrid {
namespace {

struct Row {
    DWORD thread;
    QWISession* session;
    LONG uses;
};
Row g_rows[kThreadRows];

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
    for (Row& r : g_rows)
        r = Row{};
}

// The caller holds the factory mutex.
HRESULT FindSession(DWORD thread, QWISession** out)
{
    if (!out)
        return E_FAIL;
    *out = nullptr;
    Row* r = row_of(thread);
    if (!r || r->uses == 0)
        return S_FALSE;
    *out = r->session;
    return S_OK;
}

HRESULT RegisterSession(DWORD thread, QWISession* session)
{
    if (!session)
        return E_FAIL;
    FactoryMutex guard;  // taken again without blocking inside CreateInstance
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
    Row* r = row_of(thread);
    if (!r)
        return E_FAIL;
    ++r->uses;
    return S_OK;
}

HRESULT DropSessionUse(DWORD thread)
{
    Row* r = row_of(thread);
    if (!r)
        return E_FAIL;
    --r->uses;
    return S_OK;
}

void ClearThread(DWORD thread)
{
    if (Row* r = row_of(thread))
        *r = Row{};
}

}  // namespace qw::webgrid
