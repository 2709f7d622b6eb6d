// The windows-dispatch handler a run installs in its session for each nested loop, and its pump:
// one Windows message taken and translated or dispatched, WM_QUIT and a pending loop exit ending
// the loop.
// Relies on the sessions layer's dispatch loop and the mouse-wheel filter of the foundation.
#include "windows/launch/run_cycle.h"

#include <new>

#include "sessions/sessions.h"

namespace qw::windows {

namespace {

bool is_input(UINT message)
{
    return (message >= WM_KEYFIRST && message <= 0x108) || (message >= WM_MOUSEFIRST && message <= 0x209);
}

}  // namespace

struct DispatchHandler final : FN_DISPATCH_HANDLER {
    explicit DispatchHandler(long stop_on_user) : stop_on_user_(stop_on_user) {}
    void __stdcall destroy() override { delete this; }
    void __stdcall attach(obthis* s) override { session_ = s; }
    long __stdcall pump(long* got_message, long* exit_loop) override
    {
        return FN_DispatchPump(this, got_message, exit_loop);
    }
    long __stdcall idle() override { return 0; }

    obthis* session_ = nullptr;
    long stop_on_user_;
};

FN_DISPATCH_HANDLER* new_dispatch_handler(long stop_on_user)
{
    return new (std::nothrow) DispatchHandler(stop_on_user);
}

long run_nested_loop(obthis* s, long stop_on_user)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec) // a session without the window layer (a minimum runtime) serves its queue alone
        return ob_run_dispatch_loop(s, 0, 0);
    ++rec->loop_nesting;
    FN_DISPATCH_HANDLER* handler = new_dispatch_handler(stop_on_user);
    FN_DISPATCH_HANDLER* previous = handler ? ob_set_windows_dispatch_handler(s, handler) : nullptr;
    if (handler) {
        ob_run_dispatch_loop(s, 0, 0);
        ob_set_windows_dispatch_handler(s, previous);
        handler->destroy();
    }
    --rec->loop_nesting;
    return 0;
}

}  // namespace qw::windows

using namespace qw::windows;

extern "C" long QWAPI FN_DispatchPump(FN_DISPATCH_HANDLER* base, long* got_message, long* exit_loop)
{
    auto* handler = static_cast<DispatchHandler*>(base);
    long got = 0, exit = 0;
    FN_RUNTIME_REC* rec = handler ? record_of(handler->session_) : nullptr;
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        got = 1;
        if (msg.hwnd && is_input(msg.message) && rec && rec->idle_armed)
            rec->last_input_tick = GetTickCount();
        if (msg.message == WM_QUIT) {
            exit = 1;
        } else if (!msg.hwnd && msg.message == FN_WM_POSTED_ROUTINE) {
            // A posted routine call that found no window: it is dropped, the call does not run.
        } else if (!msg.hwnd && msg.message == WM_USER && handler && handler->stop_on_user_) {
            exit = 1;
        } else if (shMouseWheelMessageFilter(&msg)) {
        } else if (fn_layer_hooks().ole_pretranslate_message && fn_layer_hooks().ole_pretranslate_message(&msg)) {
        } else if (rec && rec->frame_window && rec->accelerators &&
                   TranslateAcceleratorA(rec->frame_window, rec->accelerators, &msg)) {
        } else if (rec && rec->mdi_client && TranslateMDISysAccel(rec->mdi_client, &msg)) {
        } else {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (rec && rec->pending_loop_exits > 0) {
        --rec->pending_loop_exits;
        exit = 1;
    }
    if (got_message)
        *got_message = got;
    if (exit_loop)
        *exit_loop = exit;
    return 0;
}
