// The thread's message filter: a call rejected by a busy server is retried at once for 300 ms,
// then every 300 ms until the automation call time-out runs out, and then cancelled; while an
// outgoing call waits, paint messages are dispatched, input that piles up after 3 s is thrown
// away, and a top-level call that outlasts the time-out is cancelled. A filter registered before
// this one, while it and its code stay there, answers for pending messages instead.
#include "ole/runtime.h"

#include "ole/messages.h"

namespace qw::ole {
namespace {

constexpr DWORD kRetryAtOnceMs = 300;
constexpr DWORD kRetryEveryMs = 300;
constexpr DWORD kCancelCall = static_cast<DWORD>(-1);
constexpr DWORD kDiscardInputAfterMs = 3000;
constexpr UINT kLastKeyMessage = 0x108;
constexpr LPARAM kKeyWasDown = 1 << 30;

// Whether user input waits in the thread's queue, looked at without taking anything.
bool InputWaiting()
{
    static const UINT kKinds[] = {WM_KEYDOWN,       WM_SYSKEYDOWN,    WM_LBUTTONDOWN,   WM_RBUTTONDOWN,
                                  WM_MBUTTONDOWN,   WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN,
                                  WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_NCLBUTTONDBLCLK,
                                  WM_NCRBUTTONDBLCLK, WM_NCMBUTTONDBLCLK};
    MSG m;
    for (UINT kind : kKinds)
        if (PeekMessageA(&m, nullptr, kind, kind, PM_NOREMOVE | PM_NOYIELD)) {
            if ((kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN) && (m.lParam & kKeyWasDown))
                continue;  // an auto-repeat alone is no new input
            return true;
        }
    return false;
}

// Asks the filter that was there before; a fault inside it counts as "wait, do not process".
DWORD AskPrevious(IMessageFilter* previous, HTASK callee, DWORD elapsed, DWORD pending_type)
{
    DWORD answer = PENDINGMSG_WAITNOPROCESS;
    try {
        answer = previous->MessagePending(callee, elapsed, pending_type);
    } catch (...) {
        answer = PENDINGMSG_WAITNOPROCESS;
    }
    return answer;
}

// Whether a filter's code is still there: the filter and its table readable and its AddRef in a
// loaded module (a filter of a library unloaded since, such as another copy of this layer, is
// never called again).
bool CodeLoaded(IMessageFilter* filter)
{
    if (!filter || IsBadReadPtr(filter, sizeof(void*)))
        return false;
    void* const* table = *reinterpret_cast<void* const* const*>(filter);
    // a null AddRef would pass the lookup below: a null address names the program itself
    if (!table || IsBadReadPtr(table, 3 * sizeof(void*)) || !table[1])
        return false;
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCSTR>(table[1]), &module) &&
           module;
}

// The filters of this layer registered on this thread and not revoked yet.
thread_local MessageFilter* t_registered = nullptr;

} // namespace

MessageFilter::MessageFilter(ApplicationData* o) : owner(o)
{
    if (FAILED(CoRegisterMessageFilter(this, &previous))) {
        previous = nullptr;
        return;
    }
    registered = true;
    replaced = previous;
    next_registered = t_registered;
    t_registered = this;
}

// The thread gets back the filter it had before this one (unless its code went), so that neither
// a host's own filter is lost nor COM keeps calling code that may be unloaded next. A filter
// registered over this one stays where it is; one of another copy of this layer, or a host's, may
// hold this one to put it back at its own end: this one then keeps the filter it replaced, to
// answer as that one once it is back.
void MessageFilter::Revoke()
{
    if (!registered)
        return;
    registered = false;
    revoked = true;
    previous = nullptr;
    for (MessageFilter** link = &t_registered; *link; link = &(*link)->next_registered)
        if (*link == this) {
            *link = next_registered;
            break;
        }
    next_registered = nullptr;
    // A filter of this layer registered over this one takes over the filter this one replaced, with
    // the reference to it: it puts that one back at its own end, where it would otherwise put back
    // this one. The reference it held to this one goes (never the last: the owner holds its own).
    for (MessageFilter* over = t_registered; over; over = over->next_registered)
        if (over->replaced == this) {
            if (over->previous == this)
                over->previous = replaced;
            over->replaced = replaced;
            replaced = nullptr;
            InterlockedDecrement(&references);
        }
    IMessageFilter* current = nullptr;
    if (FAILED(CoRegisterMessageFilter(nullptr, &current)))
        return;  // OLE has ended on the thread, and let go of every filter
    if (current && current != this && CodeLoaded(current)) {
        IMessageFilter* none = nullptr;
        CoRegisterMessageFilter(current, &none);
        current->Release();
        return;
    }
    IMessageFilter* before = CodeLoaded(replaced) ? replaced : nullptr;
    replaced = nullptr;
    IMessageFilter* none = nullptr;
    CoRegisterMessageFilter(before, &none);
    if (current == this)
        InterlockedDecrement(&references);  // COM's, handed back; the owner still holds its own
    if (before)
        before->Release();
}

MessageFilter::~MessageFilter()
{
    Revoke();
    if (CodeLoaded(replaced))
        replaced->Release();
    replaced = nullptr;
}

ULONG STDMETHODCALLTYPE MessageFilter::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references)); }

ULONG STDMETHODCALLTYPE MessageFilter::Release()
{
    const LONG left = InterlockedDecrement(&references);
    if (left == 0) {
        this->~MessageFilter();
        QwHeap_free(this);
    }
    return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE MessageFilter::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMessageFilter)) {
        *out = static_cast<IMessageFilter*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// A filter put back after it was revoked answers as the one it had replaced, or as a thread
// without a filter (every call handled, a rejected call failed at once, messages left to COM).
DWORD STDMETHODCALLTYPE MessageFilter::HandleInComingCall(DWORD call_type, HTASK caller, DWORD tick, LPINTERFACEINFO info)
{
    if (revoked)
        return CodeLoaded(replaced) ? replaced->HandleInComingCall(call_type, caller, tick, info)
                                    : static_cast<DWORD>(SERVERCALL_ISHANDLED);
    return SERVERCALL_ISHANDLED;
}

DWORD STDMETHODCALLTYPE MessageFilter::RetryRejectedCall(HTASK callee, DWORD elapsed, DWORD reject_type)
{
    if (revoked)
        return CodeLoaded(replaced) ? replaced->RetryRejectedCall(callee, elapsed, reject_type) : kCancelCall;
    if (elapsed <= kRetryAtOnceMs)
        return 0;
    return static_cast<long>(elapsed) > owner->call_timeout ? kCancelCall : kRetryEveryMs;
}

DWORD STDMETHODCALLTYPE MessageFilter::MessagePending(HTASK callee, DWORD elapsed, DWORD pending_type)
{
    if (revoked)
        return CodeLoaded(replaced) ? AskPrevious(replaced, callee, elapsed, pending_type)
                                    : static_cast<DWORD>(PENDINGMSG_WAITDEFPROCESS);
    if (previous && CodeLoaded(previous))
        return AskPrevious(previous, callee, elapsed, pending_type);
    if (static_cast<long>(elapsed) > owner->call_timeout && pending_type == PENDINGTYPE_TOPLEVEL) {
        busy = 0;  // the layer's debug output of kFilterCancelled goes nowhere
        return PENDINGMSG_CANCELCALL;
    }
    MSG last = {};
    MSG m;
    if (elapsed > kDiscardInputAfterMs && !busy && InputWaiting()) {
        busy = 1;
        while (PeekMessageA(&m, nullptr, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE | PM_NOYIELD))
            last = m;
        while (PeekMessageA(&m, nullptr, WM_KEYDOWN, kLastKeyMessage, PM_REMOVE | PM_NOYIELD))
            last = m;
        busy = 0;
    }
    if (busy)
        return PENDINGMSG_WAITDEFPROCESS;
    while (PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_NOYIELD)) {
        DispatchMessageA(&m);
        last = m;
    }
    if (last.hwnd)
        PostMessageA(last.hwnd, WM_PAINT, 0, 0);
    return PENDINGMSG_WAITNOPROCESS;
}

} // namespace qw::ole
