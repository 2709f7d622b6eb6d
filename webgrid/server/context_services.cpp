// The transaction server's context services of a hosted component: when the library is loaded
// into a process that the transaction server hosts (its library already loaded, never loaded
// here), start-up installs a transaction, a security and a logging service into the runtime, so
// that the script's transaction, security and logging functions reach the server, and teardown
// puts back the services installed before. The server's entries are found by name at each use.
//
// The services are process-wide, but the server's object context belongs to the object that is
// running, on the thread that runs it: every operation asks for the context of the calling thread
// and releases it afterwards.
#include <stdlib.h>

#include <new>

#include "sessions/sessions.h"
#include "webgrid/server/server.h"

namespace qw::webgrid {

// The faces of the server's objects, named outside the unnamed namespace: there the compiler would
// take an interface that nothing in this file implements for one that no object has, and drop
// the calls through it.
// The transaction server's object context, in its slot order.
struct ObjectContext : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(REFCLSID, REFIID, void**) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetComplete() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAbort() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableCommit() = 0;
    virtual HRESULT STDMETHODCALLTYPE DisableCommit() = 0;
    virtual BOOL STDMETHODCALLTYPE IsInTransaction() = 0;
    virtual BOOL STDMETHODCALLTYPE IsSecurityEnabled() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsCallerInRole(BSTR role, BOOL* in_role) = 0;
};

// COM+'s context state: the vote of the current object on its transaction.
struct ContextState : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetDeactivateOnReturn(VARIANT_BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeactivateOnReturn(VARIANT_BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMyTransactionVote(long vote) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMyTransactionVote(long* vote) = 0;
};

// The COM call context's security face.
struct ServerSecurity : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryBlanket(DWORD*, DWORD*, OLECHAR**, DWORD*, DWORD*, void**, DWORD*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ImpersonateClient() = 0;
    virtual HRESULT STDMETHODCALLTYPE RevertToSelf() = 0;
    virtual BOOL STDMETHODCALLTYPE IsImpersonating() = 0;
};

namespace {

constexpr const char* kServerLibraries[] = {"mtxex.dll", "comsvcs.dll"};
constexpr const char* kEventSource = "QW UserObject";
constexpr long kCOMTransactionServer = 2;
constexpr long kVoteAbort = 1;  // TxAbort
const IID kServerSecurity = {0x0000013E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kContextState = {0x3C05E54B, 0xA42A, 0x11D2, {0xAF, 0xC4, 0x00, 0xC0, 0x4F, 0x8E, 0xE1, 0xC4}};

template <class F>
F entry(const char* module, const char* name)
{
    HMODULE m = GetModuleHandleA(module);
    return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

HMODULE server_library()
{
    for (const char* name : kServerLibraries)
        if (HMODULE m = GetModuleHandleA(name))
            return m;
    return nullptr;
}

// The object context the server gives the calling thread, a counted reference, or null.
ObjectContext* FindObjectContext()
{
    HMODULE m = server_library();
    typedef HRESULT(WINAPI * GetObjectContextFn)(ObjectContext**);
    auto get = m ? reinterpret_cast<GetObjectContextFn>(
                       reinterpret_cast<void*>(GetProcAddress(m, "GetObjectContext")))
                 : nullptr;
    ObjectContext* context = nullptr;
    if (!get || get(&context) != 0)
        return nullptr;
    return context;
}

// The answer of `ask` on the calling thread's object context, or `none` without one.
template <class Ask>
long with_object_context(long none, Ask ask)
{
    ObjectContext* context = FindObjectContext();
    if (!context)
        return none;
    const long answer = ask(context);
    context->Release();
    return answer;
}

// A vote answers 1 only when the context took it.
long vote(HRESULT (STDMETHODCALLTYPE ObjectContext::*call)())
{
    return with_object_context(0, [&](ObjectContext* c) { return SUCCEEDED((c->*call)()) ? 1L : 0L; });
}

// The call context of the current COM call, or null.
ServerSecurity* call_context()
{
    typedef HRESULT(WINAPI * GetCallContextFn)(REFIID, void**);
    auto get = entry<GetCallContextFn>("ole32.dll", "CoGetCallContext");
    ServerSecurity* security = nullptr;
    if (!get || FAILED(get(kServerSecurity, reinterpret_cast<void**>(&security))))
        return nullptr;
    return security;
}

class CQWX_MtsTransaction final : public TransactionContextService {
public:
    long __stdcall server_code() override { return kCOMTransactionServer; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override { delete this; }
    long __stdcall SetComplete() override { return vote(&ObjectContext::SetComplete); }
    long __stdcall SetAbort() override { return vote(&ObjectContext::SetAbort); }
    long __stdcall EnableCommit() override { return vote(&ObjectContext::EnableCommit); }
    long __stdcall DisableCommit() override { return vote(&ObjectContext::DisableCommit); }
    long __stdcall IsInTransaction() override
    {
        return with_object_context(0, [](ObjectContext* c) { return static_cast<long>(c->IsInTransaction()); });
    }
    // The context state's vote, where the server gives one: 1 for an abort, else 0.
    long __stdcall IsTransactionAborted() override
    {
        return with_object_context(0, [](ObjectContext* c) {
            ContextState* state = nullptr;
            if (FAILED(c->QueryInterface(kContextState, reinterpret_cast<void**>(&state))) || !state)
                return 0L;
            long v = 0;
            const bool aborted = SUCCEEDED(state->GetMyTransactionVote(&v)) && v == kVoteAbort;
            state->Release();
            return aborted ? 1L : 0L;
        });
    }
};

// The security service's slots as the runtime's host contract orders them.
class CQWX_MtsSecurityService final : public ContextService {
public:
    long __stdcall server_code() override { return kCOMTransactionServer; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override { delete this; }
    virtual long __stdcall IsCallerInRole(const char* role)
    {
        if (!role)
            return 0;
        const size_t n = mbstowcs(nullptr, role, 0);
        if (n == static_cast<size_t>(-1))
            return 0;
        BSTR name = SysAllocStringLen(nullptr, static_cast<UINT>(n));
        if (!name)
            return 0;
        mbstowcs(name, role, n + 1);
        const long answer = with_object_context(0, [&](ObjectContext* c) {
            BOOL in_role = FALSE;
            return SUCCEEDED(c->IsCallerInRole(name, &in_role)) ? static_cast<long>(in_role) : 0L;
        });
        SysFreeString(name);
        return answer;
    }
    virtual long __stdcall ImpersonateClient() { return with_call_context(kImpersonate); }
    virtual long __stdcall RevertToSelf() { return with_call_context(kRevert); }
    virtual long __stdcall IsImpersonating() { return with_call_context(kIsImpersonating); }
    virtual long __stdcall IsSecurityEnabled()
    {
        return with_object_context(0, [](ObjectContext* c) { return static_cast<long>(c->IsSecurityEnabled()); });
    }
    virtual long __stdcall CreateObjectInstance(void*, void*, void*) { return 0; }
    virtual long __stdcall Lookup(void*, void*, void*) { return -1; }

private:
    enum CallOperation { kImpersonate, kRevert, kIsImpersonating };
    static long with_call_context(CallOperation operation)
    {
        ServerSecurity* c = call_context();
        if (!c)
            return 0;
        long answer = 0;
        switch (operation) {
        case kImpersonate:
            answer = SUCCEEDED(c->ImpersonateClient()) ? 1 : 0;
            break;
        case kRevert:
            answer = SUCCEEDED(c->RevertToSelf()) ? 1 : 0;
            break;
        default:
            answer = c->IsImpersonating();
            break;
        }
        c->Release();
        return answer;
    }
};

class CQWX_MtsLoggingService final : public LoggingContextService {
public:
    CQWX_MtsLoggingService()
    {
        typedef HANDLE(WINAPI * RegisterFn)(const char*, const char*);
        if (auto reg = entry<RegisterFn>("advapi32.dll", "RegisterEventSourceA"))
            source_ = reg(nullptr, kEventSource);
    }
    long __stdcall server_code() override { return kCOMTransactionServer; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override
    {
        typedef BOOL(WINAPI * DeregisterFn)(HANDLE);
        if (source_)
            if (auto dereg = entry<DeregisterFn>("advapi32.dll", "DeregisterEventSource"))
                dereg(source_);
        delete this;
    }
    long __stdcall WriteLog(const char* text) override
    {
        typedef BOOL(WINAPI * ReportFn)(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, const char**, void*);
        if (source_ && text)
            if (auto report = entry<ReportFn>("advapi32.dll", "ReportEventA")) {
                const char* strings[1] = {text};
                report(source_, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
            }
        return 0;
    }

private:
    HANDLE source_ = nullptr;
};

// The services installed before this library's, by kind 1 to 3.
ContextService* g_saved[4] = {};
bool g_installed = false;

ContextService* make(long kind)
{
    switch (kind) {
    case QW_CONTEXT_TRANSACTION:
        return new (std::nothrow) CQWX_MtsTransaction;
    case QW_CONTEXT_SECURITY:
        return new (std::nothrow) CQWX_MtsSecurityService;
    default:
        return new (std::nothrow) CQWX_MtsLoggingService;
    }
}

}  // namespace

bool QWCOMIsTransactionServer() { return server_library() != nullptr; }

void QWCOMInstallServices()
{
    if (!QWCOMIsTransactionServer())
        return;
    for (long kind : {QW_CONTEXT_LOGGING, QW_CONTEXT_TRANSACTION, QW_CONTEXT_SECURITY})
        g_saved[kind] = QW_SetContextService(kind, make(kind));
    g_installed = true;
}

void QWCOMUninstallServices()
{
    if (!g_installed)
        return;
    for (long kind : {QW_CONTEXT_TRANSACTION, QW_CONTEXT_SECURITY, QW_CONTEXT_LOGGING}) {
        if (ContextService* ours = QW_SetContextService(kind, g_saved[kind]))
            ours->destroy(1);
        g_saved[kind] = nullptr;
    }
    g_installed = false;
}

}  // namespace qw::webgrid
