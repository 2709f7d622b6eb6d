// The dialog watchdog of the window tests (dialog_watchdog.h).
#include "tests/support/dialog_watchdog.h"

#include <cstring>

namespace qwt {

DialogWatchdog::DialogWatchdog(std::vector<int> controls, int button, DWORD timeout_ms)
    : ui_thread_(GetCurrentThreadId()), controls_(std::move(controls)), button_(button), timeout_(timeout_ms)
{
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

DialogWatchdog::DialogWatchdog(std::vector<int> controls, int button, std::function<void(HWND)> act,
                               DWORD timeout_ms)
    : ui_thread_(GetCurrentThreadId()), controls_(std::move(controls)), button_(button), act_(std::move(act)),
      timeout_(timeout_ms)
{
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

DialogWatchdog::~DialogWatchdog() { Wait(); }

bool DialogWatchdog::Wait()
{
    if (thread_) {
        // The UI thread keeps its messages moving while it waits (the watch reads the dialog's
        // controls through them). The watch ends by itself within its time, and this object must
        // outlive it: a wait with a bound of its own, which a loaded machine can reach first, let
        // the object go while the watch still wrote into it.
        while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    return seen_;
}

DialogWatchdog::ControlState DialogWatchdog::Control(int id) const
{
    auto it = states_.find(id);
    return it == states_.end() ? ControlState{} : it->second;
}

DWORD WINAPI DialogWatchdog::Run(void* self)
{
    static_cast<DialogWatchdog*>(self)->Watch();
    return 0;
}

namespace {
struct Found {
    HWND dialog = nullptr;
};
BOOL CALLBACK findDialog(HWND window, LPARAM found)
{
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "#32770") == 0 && IsWindowVisible(window)) {
        reinterpret_cast<Found*>(found)->dialog = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace

void DialogWatchdog::Watch()
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeout_) {
        Found found;
        EnumThreadWindows(ui_thread_, findDialog, reinterpret_cast<LPARAM>(&found));
        if (found.dialog) {
            if (act_)
                act_(found.dialog);
            char text[1024] = {};
            GetWindowTextA(found.dialog, text, sizeof text);
            caption_ = text;
            for (int id : controls_) {
                ControlState state;
                if (HWND control = GetDlgItem(found.dialog, id)) {
                    state.exists = true;
                    state.visible = IsWindowVisible(control) != FALSE;
                    state.enabled = IsWindowEnabled(control) != FALSE;
                    state.checked = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
                    char value[1024] = {};
                    GetWindowTextA(control, value, sizeof value);
                    state.text = value;
                }
                states_[id] = state;
            }
            owner_ = GetWindow(found.dialog, GW_OWNER);
            owner_enabled_ = owner_ && IsWindowEnabled(owner_);
            seen_ = true;
            PostMessageA(found.dialog, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED), 0);
            return;
        }
        Sleep(20);
    }
}

} // namespace qwt
