// The threads of this process that have not ended: for tests that a line's close leaves none of its
// own behind, and for the end of every test program (thread_starts.cpp).
#ifndef QW_TESTS_SUPPORT_PROCESS_THREADS_H
#define QW_TESTS_SUPPORT_PROCESS_THREADS_H

#include <windows.h>
#include <tlhelp32.h>

#include <set>

inline std::set<DWORD> process_threads()
{
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            // A thread that has ended but whose handle is still open is listed too: ask it.
            HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, entry.th32ThreadID);
            if (!thread || WaitForSingleObject(thread, 0) != WAIT_OBJECT_0)
                ids.insert(entry.th32ThreadID);
            if (thread)
                CloseHandle(thread);
        }
    CloseHandle(snapshot);
    return ids;
}

// The threads of `now` that `before` did not have.
inline std::set<DWORD> threads_added(const std::set<DWORD>& before, const std::set<DWORD>& now)
{
    std::set<DWORD> added;
    for (DWORD id : now)
        if (!before.count(id))
            added.insert(id);
    return added;
}

#endif
