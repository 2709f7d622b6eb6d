// Waiting in a test for what another thread or program does: until a condition holds (a window
// shown, a message seen, an event recorded), with this thread's messages kept moving meanwhile,
// and a bound generous for a machine whose every core is busy; never a fixed sleep, which is too
// short under load and wasted otherwise.
//
//     HWND box = nullptr;
//     ASSERT_TRUE(qwt::WaitUntil([&] { return (box = FindWindowA("#32770", "Title")) != nullptr; }));
#ifndef QW_TESTS_SUPPORT_WAIT_UNTIL_H
#define QW_TESTS_SUPPORT_WAIT_UNTIL_H

#include <windows.h>

namespace qwt {

// A minute: what a loaded run may take for a dialog to come up or a helper thread to answer.
constexpr DWORD kWaitBound = 60000;

// True once the condition holds; false when the bound went by without it. The thread's queue is
// dispatched between the checks, so that a condition waiting on this thread's own windows (a paint,
// a posted message, a dialog of this thread) is reached.
template <class Condition> bool WaitUntil(Condition condition, DWORD bound_ms = kWaitBound)
{
    const DWORD end = GetTickCount() + bound_ms;
    while (!condition()) {
        if (static_cast<LONG>(end - GetTickCount()) <= 0)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

}  // namespace qwt

#endif
