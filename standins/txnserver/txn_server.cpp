/* A stand-in for a transaction server's object context and its client transaction context. Both
 * make the objects they are asked for with CoCreateInstance and record every call, so that a test
 * can see which road the runtime took: "ctx.CreateInstance {class}", "ctx.SetComplete 1", ...,
 * "txn.CreateInstance {class}", "txn.Commit", "txn.Abort". Each thread has an object context of
 * its own, numbered in the order the threads first asked for one (a vote's line ends with the
 * number of the context it reached); the context also answers the context-state face with the
 * transaction vote the test set. */
#include "standins/txnserver/txn_server.h"

#include <comsvcs.h>
#undef GetObjectContext  /* the SDK's macro over CoGetObjectContext; the entry is a module's own */

#include <map>
#include <string>

namespace {

const IID kObjectContextId = {0x51372ae0, 0xcae7, 0x11cf, {0xbe, 0x81, 0x00, 0xaa, 0x00, 0xa2, 0xfa, 0x25}};
const IID kTransactionContextExId = {0x7999fc22, 0xd3c6, 0x11cf, {0xac, 0xab, 0x00, 0xa0, 0x24, 0xa5, 0x5a, 0xef}};
const CLSID kTransactionContextExClass = {0x5cb66670, 0xd3d4, 0x11cf, {0xac, 0xab, 0x00, 0xa0, 0x24, 0xa5, 0x5a, 0xef}};
const IID kContextStateId = {0x3c05e54b, 0xa42a, 0x11d2, {0xaf, 0xc4, 0x00, 0xc0, 0x4f, 0x8e, 0xe1, 0xc4}};

std::string g_log;
bool g_fail_create = false;
// The registration cookie of the class factory; zero means that nothing is registered and there is
// nothing to revoke.
DWORD g_cookie = 0;
// What the object contexts do (QWS_TxnSetContext).
bool g_give_context = true;
bool g_fail_calls = false;
bool g_vote_abort = false;

// Appends one line to the log. The default id, GUID_NULL, stands for "no class", so a line such as
// "txn.Commit" gets no braces after it.
void Record(const char* line, REFCLSID id = GUID_NULL)
{
    g_log += line;
    if (id != GUID_NULL) {
        // The braced text of a GUID has 38 characters and a terminator, so 40 is enough for both
        // buffers.
        wchar_t text[40] = {};
        StringFromGUID2(id, text, 40);
        char ansi[40] = {};
        WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, nullptr, nullptr);
        g_log += " ";
        g_log += ansi;
    }
    g_log += "\n";
}

// Shared by both contexts' CreateInstance, so g_fail_create fails either one. The callers record
// before they come here, which leaves a failed creation in the log as well.
HRESULT Make(REFCLSID id, REFIID iid, void** out)
{
    if (g_fail_create) {
        *out = nullptr;
        return E_FAIL;
    }
    return CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, iid, out);
}

// Reference counting and identity for an object with one main interface. The count starts at 1,
// and that reference belongs to whoever created the object; Release deletes the object when the
// last one goes.
template <typename Interface>
class Counted : public Interface {
public:
    explicit Counted(REFIID id) : id_(id) {}
    // Virtual because Release deletes through this base, and the derived object has to be
    // destroyed as a whole.
    virtual ~Counted() = default;
    HRESULT WINAPI QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == id_) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return InterlockedIncrement(&references_); }
    ULONG WINAPI Release() override
    {
        // The result is kept in a local because references_ no longer exists once the object has
        // been deleted.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

private:
    IID id_;
    LONG references_ = 1;
};

// One object with two interfaces and a single reference count. The votes are logged with the
// context's number but not remembered: GetMyTransactionVote follows g_vote_abort, whatever
// SetComplete or SetAbort was called before.
class StandinObjectContext final : public Counted<IObjectContext>, public IContextState {
public:
    explicit StandinObjectContext(int number) : Counted(kObjectContextId), number_(number) {}
    HRESULT WINAPI QueryInterface(REFIID iid, void** out) override
    {
        // IContextState is the second base and has its own address inside the object, so the cast
        // has to come before the store into a void pointer. Other ids go to the base class.
        if (iid == kContextStateId) {
            *out = static_cast<IContextState*>(this);
            AddRef();
            return S_OK;
        }
        return Counted::QueryInterface(iid, out);
    }
    // Both bases declare AddRef and Release. These overrides lead calls through either interface
    // to the one count in Counted.
    ULONG WINAPI AddRef() override { return Counted::AddRef(); }
    ULONG WINAPI Release() override { return Counted::Release(); }
    HRESULT WINAPI CreateInstance(REFCLSID id, REFIID iid, LPVOID* out) override
    {
        Record("ctx.CreateInstance", id);
        return Make(id, iid, out);
    }
    HRESULT WINAPI SetComplete() override { return Note("ctx.SetComplete"); }
    HRESULT WINAPI SetAbort() override { return Note("ctx.SetAbort"); }
    HRESULT WINAPI EnableCommit() override { return Note("ctx.EnableCommit"); }
    HRESULT WINAPI DisableCommit() override { return Note("ctx.DisableCommit"); }
    WINBOOL WINAPI IsInTransaction() override { return TRUE; }
    WINBOOL WINAPI IsSecurityEnabled() override { return FALSE; }
    HRESULT WINAPI IsCallerInRole(BSTR, WINBOOL* in_role) override
    {
        if (in_role)
            *in_role = TRUE;
        return S_OK;
    }
    // The context state: the vote the test set.
    HRESULT WINAPI SetDeactivateOnReturn(VARIANT_BOOL) override { return S_OK; }
    HRESULT WINAPI GetDeactivateOnReturn(VARIANT_BOOL* out) override
    {
        if (out)
            *out = VARIANT_FALSE;
        return S_OK;
    }
    // Accepted and dropped; a later GetMyTransactionVote still gives the test's setting.
    HRESULT WINAPI SetMyTransactionVote(TransactionVote) override { return S_OK; }
    HRESULT WINAPI GetMyTransactionVote(TransactionVote* vote) override
    {
        if (!vote)
            return E_POINTER;
        *vote = g_vote_abort ? TxAbort : TxCommit;
        return S_OK;
    }

private:
    HRESULT Note(const char* line) const
    {
        // The line reads, for example, "ctx.SetComplete 2" for the second context made since the
        // last reset.
        Record((std::string(line) + " " + std::to_string(number_)).c_str());
        return g_fail_calls ? E_FAIL : S_OK;
    }
    int number_;
};

// The object context of each thread, made on the thread's first request; the stand-in holds one
// reference on each.
struct Contexts {
    // Guards of_thread, which calls from several threads look up and extend.
    CRITICAL_SECTION lock;
    std::map<DWORD, StandinObjectContext*> of_thread;
    Contexts() { InitializeCriticalSection(&lock); }
};
// Built on first use, so the critical section is initialized before a caller can enter it.
Contexts& contexts()
{
    static Contexts c;
    return c;
}

void ForgetContexts()
{
    EnterCriticalSection(&contexts().lock);
    for (auto& [thread, context] : contexts().of_thread)
        context->Release();
    contexts().of_thread.clear();
    LeaveCriticalSection(&contexts().lock);
}

class StandinTransactionContext final : public Counted<ITransactionContextEx> {
public:
    StandinTransactionContext() : Counted(kTransactionContextExId) {}
    HRESULT WINAPI CreateInstance(REFCLSID id, REFIID iid, void** out) override
    {
        Record("txn.CreateInstance", id);
        return Make(id, iid, out);
    }
    HRESULT WINAPI Commit() override
    {
        Record("txn.Commit");
        return S_OK;
    }
    HRESULT WINAPI Abort() override
    {
        Record("txn.Abort");
        return S_OK;
    }
};

// The class factory behind kTransactionContextExClass. Its one instance is a global, so AddRef and
// Release return fixed numbers and nothing is counted or deleted.
class Factory final : public IClassFactory {
public:
    HRESULT WINAPI QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return 2; }
    ULONG WINAPI Release() override { return 1; }
    HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        Record("txn.made");
        StandinTransactionContext* context = new StandinTransactionContext();
        // QueryInterface adds the caller's reference, and the Release below drops the one from
        // construction. If iid is not supported, that Release takes the count to zero and deletes
        // the object.
        const HRESULT hr = context->QueryInterface(iid, out);
        context->Release();
        return hr;
    }
    HRESULT WINAPI LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

} // namespace

extern "C" {

HRESULT WINAPI GetObjectContext(void** context)
{
    if (!context)
        return E_POINTER;
    *context = nullptr;
    // Tested before the map is touched, so a refused request uses up no number.
    if (!g_give_context)
        return CONTEXT_E_NOCONTEXT;
    EnterCriticalSection(&contexts().lock);
    // Indexing inserts a null entry for a new thread before size() is read below. The first thread
    // therefore gets number 1 and the second 2.
    StandinObjectContext*& mine = contexts().of_thread[GetCurrentThreadId()];
    if (!mine)
        mine = new StandinObjectContext(static_cast<int>(contexts().of_thread.size()));
    // The map keeps the reference from construction; this one is the caller's to release.
    mine->AddRef();
    *context = static_cast<IObjectContext*>(mine);
    LeaveCriticalSection(&contexts().lock);
    return S_OK;
}

// Contexts already handed out are affected too, because they read these flags at each call.
HRESULT WINAPI QWS_TxnSetContext(int give_context, int fail_calls, int vote_abort)
{
    g_give_context = give_context != 0;
    g_fail_calls = fail_calls != 0;
    g_vote_abort = vote_abort != 0;
    return S_OK;
}

// The reset runs for install and revoke alike, and an earlier registration is revoked before a new
// one is made, so repeated installs do not pile up.
HRESULT WINAPI QWS_TxnInstall(int install, int fail_create)
{
    g_log.clear();
    g_fail_create = fail_create != 0;
    // Restores the defaults, so a test has to call QWS_TxnSetContext after the install, not before
    // it.
    QWS_TxnSetContext(1, 0, 0);
    ForgetContexts();
    if (g_cookie) {
        CoRevokeClassObject(g_cookie);
        g_cookie = 0;
    }
    if (!install)
        return S_OK;
    // COM has to be initialized on the calling thread. Multiple use lets the one registration
    // serve repeated creations.
    return CoRegisterClassObject(kTransactionContextExClass, &g_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                 &g_cookie);
}

// The copy is cut to size - 1 characters and a terminator, but the answer is the full length: with
// 20 characters logged and a size of 8, 7 are copied and 20 is returned. A null buffer just asks
// for the length. Reading does not empty the log.
long WINAPI QWS_TxnLog(char* buffer, long size)
{
    if (buffer && size > 0)
        lstrcpynA(buffer, g_log.c_str(), size);
    return static_cast<long>(g_log.size());
}

} // extern "C"

/* The entries have the signatures the tests call them with. */
[[maybe_unused]] static constexpr QWS_TXN_INSTALL_FN kInstallCheck = QWS_TxnInstall;
// These constants stop the build if an entry's signature drifts from the function type that
// callers cast to.
[[maybe_unused]] static constexpr QWS_TXN_LOG_FN kLogCheck = QWS_TxnLog;
[[maybe_unused]] static constexpr QWS_TXN_SET_CONTEXT_FN kSetContextCheck = QWS_TxnSetContext;
