// The request queue's notify window: its class, registered once per process with the notify
// message, and its window procedure.
#include "sessions/queue/notify_window.h"

#include "sessions/queue/request_queue.h"

namespace qw::sessions {
namespace {

UINT g_notify_message = 0;
bool g_class_ok = false;

HINSTANCE runtime_instance()
{
    HMODULE module = nullptr;
    // Looking the module up by an address inside it finds the one holding this code, even if that
    // is a DLL; no reference is taken, so none is owed.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&runtime_instance), &module);
    return module;
}

LRESULT OnCreate(HWND window, const CREATESTRUCTA* create)
{
    // The queue pointer is the last argument of CreateWindowExA, kept without a reference.
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return 0;
}

LRESULT OnNotify(HWND window)
{
    // Null once destroy_notify_window has cleared it, so a notify still waiting in the message
    // queue does nothing.
    auto* queue = reinterpret_cast<OB_REQUEST_QUEUE*>(GetWindowLongPtrA(window, 0));
    if (queue)
        queue->notify_window_message();
    return 0;
}

LRESULT CALLBACK NotifyWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        return OnCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lparam));
    default:
        // The zero test keeps WM_NULL, which is message 0, from matching if registration failed.
        if (message == g_notify_message && g_notify_message != 0)
            return OnNotify(window);
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

bool register_class()
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = NotifyWndProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = runtime_instance();
    wc.lpszClassName = OB_NOTIFY_CLASS;
    // A class that already exists counts as success.
    g_class_ok = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    g_notify_message = RegisterWindowMessageA(OB_NOTIFY_MESSAGE);
    return true;
}

}  // namespace

UINT notify_message()
{
    // Concurrent first callers wait here until registration ends; a failure is not retried.
    static const bool registered = register_class();  // once per process
    (void)registered;
    return g_notify_message;
}

HWND create_notify_window(OB_REQUEST_QUEUE* queue)
{
    // notify_message must run first, since it sets g_class_ok.
    if (!notify_message() || !g_class_ok)
        return nullptr;
    return CreateWindowExA(0, OB_NOTIFY_CLASS, OB_NOTIFY_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, runtime_instance(), queue);
}

void destroy_notify_window(HWND window)
{
    if (!window || !IsWindow(window))
        return;
    SetWindowLongPtrA(window, 0, 0);
    // DestroyWindow works only on the window's own thread; elsewhere WM_CLOSE is posted, and
    // DefWindowProcA destroys the window when that thread dispatches it.
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        DestroyWindow(window);
    else
        PostMessageA(window, WM_CLOSE, 0, 0);
}

}  // namespace qw::sessions
