/* The busy out-of-process server (busy_server.h): a single-threaded local server whose class
 * factory COM reaches through LocalServer32, whose message filter answers incoming calls while
 * a rejection time runs with SERVERCALL_RETRYLATER, and which ends when its last object and lock
 * are gone. */
#include "standins/busyserver/busy_server.h"

#include <ole2.h>
#include <olectl.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "standins/com/dispatch_members.h"
#include "standins/com/registration.h"

namespace {

// Runs a COM local server on one apartment thread and makes it look busy on demand. main installs
// the Filter, registers the Factory and pumps messages; each incoming call passes
// Filter::HandleInComingCall before it reaches a Busy object. RejectFor sets the globals that the
// filter reads, so they hold for the whole process and not for one object. The object and lock
// counts decide the lifetime: when both reach zero, maybeQuit ends the message loop.
DWORD g_reject_until = 0; /* tick count; rejecting while now is before it */
bool g_rejecting = false;
LONG g_rejections = 0;
LONG g_blocks = 0;
LONG g_objects = 0, g_locks = 0;

// PostQuitMessage acts on the calling thread, so this must run on the thread that pumps in main,
// where the apartment delivers its calls.
void maybeQuit()
{
    if (g_objects == 0 && g_locks == 0)
        PostQuitMessage(0);
}

bool stillRejecting()
{
    // The signed difference survives the wrap of the tick count: with an end at 0x10 and a present
    // tick of 0xFFFFFFF8 it is -24, so rejecting goes on. Clearing the flag on expiry keeps a
    // later wrap from starting it again.
    if (g_rejecting && static_cast<LONG>(GetTickCount() - g_reject_until) >= 0)
        g_rejecting = false;
    return g_rejecting;
}

class Filter final : public IMessageFilter {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMessageFilter)) {
            *out = static_cast<IMessageFilter*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The filter lives on main's stack, so the counts are fixed and no Release deletes it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override
    {
        if (!stillRejecting())
            return SERVERCALL_ISHANDLED;
        // Counts attempts, not client calls: a call refused three times before it gets in adds 3.
        ++g_rejections;
        return SERVERCALL_RETRYLATER;
    }
    // For calls going out of this process, -1 gives up at once instead of trying again.
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override { return static_cast<DWORD>(-1); }
    DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override { return PENDINGMSG_WAITDEFPROCESS; }
};

const qws::com::Member kMembers[] = {{L"RejectFor", QWS_BUSY_REJECT_FOR},
                {L"Rejections", QWS_BUSY_REJECTIONS},
                {L"Echo", QWS_BUSY_ECHO},
                {L"Block", QWS_BUSY_BLOCK},
                {L"Blocks", QWS_BUSY_BLOCKS}};

class Busy final : public IDispatch {
public:
    Busy() { ++g_objects; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        return qws::com::queryDispatch(this, riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --count_;
        if (!left) {
            // The object count falls before maybeQuit looks at it, so the release of the last
            // object can end the server.
            delete this;
            --g_objects;
            maybeQuit();
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return qws::com::idsOfNames(kMembers, names, count, ids);
    }
    // Converts the single argument first, checks the count against the id, then answers with a
    // VT_I4. The flags are ignored, so Rejections and Blocks can be called as methods or read as
    // properties.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                     UINT*) override
    {
        const UINT n = params ? params->cArgs : 0;
        LONG argument = 0;
        if (n) {
            VARIANT v;
            VariantInit(&v);
            // Numbers in other types and numeric texts are accepted as well: "25" becomes 25. What
            // cannot be converted fails before the id is looked at.
            if (FAILED(VariantChangeType(&v, &params->rgvarg[n - 1], 0, VT_I4)))
                return DISP_E_TYPEMISMATCH;
            argument = v.lVal;
        }
        const bool needs_argument = id != QWS_BUSY_REJECTIONS && id != QWS_BUSY_BLOCKS;
        // The range test takes QWS_BUSY_REJECT_FOR as the lowest id and QWS_BUSY_BLOCKS as the
        // highest, so a new member must keep to that order. Echo without an argument gives
        // DISP_E_BADPARAMCOUNT, an id outside the range DISP_E_MEMBERNOTFOUND.
        if (needs_argument != (n == 1))
            return id < QWS_BUSY_REJECT_FOR || id > QWS_BUSY_BLOCKS ? DISP_E_MEMBERNOTFOUND : DISP_E_BADPARAMCOUNT;
        LONG answer = 0;
        switch (id) {
        case QWS_BUSY_REJECT_FOR:
            /* counted from the end of this call, which the filter has let in already */
            g_rejections = 0;
            // Zero or a negative number switches rejecting off; a new call replaces the running
            // time and starts the count of rejections again.
            g_rejecting = argument > 0;
            g_reject_until = GetTickCount() + static_cast<DWORD>(argument);
            break;
        case QWS_BUSY_REJECTIONS: answer = g_rejections; break;
        case QWS_BUSY_ECHO: answer = argument; break;
        case QWS_BUSY_BLOCK: {
            // Counted before the wait, so the number includes a Block that is still running.
            ++g_blocks;
            /* the caller's event when it made one, else one nobody sets: the whole time */
            HANDLE release = CreateEventA(nullptr, FALSE, FALSE, QWS_BUSY_RELEASE);
            if (release) {
                // This wait handles no messages, so the only apartment thread serves no other call
                // until the event is set or the time is over.
                WaitForSingleObject(release, static_cast<DWORD>(argument));
                CloseHandle(release);
            } else {
                Sleep(static_cast<DWORD>(argument));
            }
            // The answer is the requested time, whether the event or the timeout ended the wait.
            answer = argument;
            break;
        }
        case QWS_BUSY_BLOCKS: answer = g_blocks; break;
        default: return DISP_E_MEMBERNOTFOUND;
        }
        if (result) {
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = answer;
        }
        return S_OK;
    }

private:
    ULONG count_ = 1;
};

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Like the filter, the factory is a local of main and is not counted; locks are kept in
    // g_locks instead.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* busy = new Busy;
        const HRESULT hr = busy->QueryInterface(riid, out);
        busy->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock) {
            ++g_locks;
        } else {
            // An unlock can end the server just as the last object's release can.
            --g_locks;
            maybeQuit();
        }
        return S_OK;
    }
};

std::string classIdText()
{
    wchar_t wide[40];
    StringFromGUID2(CLSID_QwsBusy, wide, 40);
    char text[40];
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

bool registerServer()
{
    char path[MAX_PATH];
    // A null module means the running executable, which is the path COM has to start.
    if (!GetModuleFileNameA(nullptr, path, sizeof path))
        return false;
    const std::string id = classIdText(), key = "CLSID\\" + id;
    using qws::com::setClassKey;
    // The chain stops at the first key that fails and leaves the keys already written in place.
    return setClassKey(key, nullptr, "Busy Stand-in") && setClassKey(key + "\\LocalServer32", nullptr, path) &&
           setClassKey(key + "\\ProgID", nullptr, QWS_BUSY_PROGID) && setClassKey(QWS_BUSY_PROGID, nullptr, "Busy Stand-in") &&
           setClassKey(std::string(QWS_BUSY_PROGID) + "\\CLSID", nullptr, id);
}

} // namespace

int main(int argc, char** argv)
{
    // The registration switches finish before COM is started, so such a run never serves a class.
    if (argc > 1 && (_stricmp(argv[1], "/regserver") == 0 || _stricmp(argv[1], "-regserver") == 0))
        return registerServer() ? 0 : 1;
    if (argc > 1 && (_stricmp(argv[1], "/unregserver") == 0 || _stricmp(argv[1], "-unregserver") == 0)) {
        qws::com::unregisterClass(classIdText(), QWS_BUSY_PROGID);
        return 0;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    Filter filter;
    IMessageFilter* previous = nullptr;
    // Installed before the class is registered, so that the first client call already meets the
    // filter. It needs the single-threaded apartment entered above.
    CoRegisterMessageFilter(&filter, &previous);
    Factory factory;
    DWORD cookie = 0;
    // REGCLS_MULTIPLEUSE lets this one process serve every client, which is how they come to share
    // the counters.
    if (FAILED(CoRegisterClassObject(CLSID_QwsBusy, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
        CoUninitialize();
        return 1;
    }
    MSG m;
    // COM hands calls to this apartment as window messages, so the objects work only while this
    // loop runs. It ends on the quit message from maybeQuit, or on an error, where GetMessageA
    // gives -1.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    // COM still holds pointers to the two locals, so the class and the filter are withdrawn before
    // COM closes and main returns.
    CoRevokeClassObject(cookie);
    CoRegisterMessageFilter(nullptr, nullptr);
    CoUninitialize();
    return 0;
}
