// The web grid server in a process that the transaction server hosts (the stand-in of the server's
// library, standins/txnserver, loaded first): the context services installed at load and handed
// back at unload, and what each answers through the server's object context.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <string>

#include "sessions/services/context_services.h"
#include "standins/txnserver/txn_server.h"

// The security service's slots as the server's library fills them.
struct SecurityService : public ContextService {
    virtual long __stdcall IsCallerInRole(const char* role) = 0;
    virtual long __stdcall ImpersonateClient() = 0;
    virtual long __stdcall RevertToSelf() = 0;
    virtual long __stdcall IsImpersonating() = 0;
    virtual long __stdcall IsSecurityEnabled() = 0;
    virtual long __stdcall CreateObjectInstance(void*, void*, void*) = 0;
    virtual long __stdcall Lookup(void*, void*, void*) = 0;
};

namespace {

template <class F>
F entry(HMODULE m, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

typedef ContextService*(WINAPI* GetServiceFn)(long);

TEST(HostedServer, ServicesReachTheObjectContextAndGoBackAtUnload)
{
    HMODULE core = LoadLibraryA("qwcore.dll");
    ASSERT_NE(core, nullptr);
    auto get_service = entry<GetServiceFn>(core, "QW_GetContextService");
    ASSERT_NE(get_service, nullptr);
    ContextService* before[4] = {nullptr, get_service(1), get_service(2), get_service(3)};

    // Not hosted: nothing is installed.
    HMODULE server = LoadLibraryA("qwrfweb.dll");
    ASSERT_NE(server, nullptr);
    for (long kind = 1; kind <= 3; ++kind)
        EXPECT_EQ(get_service(kind), before[kind]) << kind;
    FreeLibrary(server);

    HMODULE mtx = LoadLibraryA("mtxex.dll");
    ASSERT_NE(mtx, nullptr);
    auto install = entry<QWS_TXN_INSTALL_FN>(mtx, "QWS_TxnInstall");
    auto log_of = entry<QWS_TXN_LOG_FN>(mtx, "QWS_TxnLog");
    auto set_context = entry<QWS_TXN_SET_CONTEXT_FN>(mtx, "QWS_TxnSetContext");
    ASSERT_TRUE(install && log_of && set_context);
    server = LoadLibraryA("qwrfweb.dll");
    ASSERT_NE(server, nullptr);
    auto* t = static_cast<TransactionContextService*>(get_service(QW_CONTEXT_TRANSACTION));
    auto* sec = static_cast<SecurityService*>(get_service(QW_CONTEXT_SECURITY));
    auto* log = static_cast<LoggingContextService*>(get_service(QW_CONTEXT_LOGGING));
    ASSERT_NE(t, before[1]);
    ASSERT_NE(sec, before[2]);
    ASSERT_NE(log, before[3]);
    for (ContextService* s :
         {static_cast<ContextService*>(t), static_cast<ContextService*>(sec), static_cast<ContextService*>(log)})
        EXPECT_EQ(s->server_code(), 2);

    install(0, 0);  // empties the log; this thread's context is the first asked for
    EXPECT_EQ(t->SetComplete(), 1);
    EXPECT_EQ(t->SetAbort(), 1);
    EXPECT_EQ(t->EnableCommit(), 1);
    EXPECT_EQ(t->DisableCommit(), 1);
    EXPECT_EQ(t->IsInTransaction(), 1);
    char text[1024] = {};
    log_of(text, sizeof text);
    EXPECT_STREQ(text, "ctx.SetComplete 1\nctx.SetAbort 1\nctx.EnableCommit 1\nctx.DisableCommit 1\n");
    // A vote on another thread reaches that thread's context.
    struct Other {
        TransactionContextService* t;
        long answer = 0;
        static DWORD WINAPI run(void* p)
        {
            auto* o = static_cast<Other*>(p);
            o->answer = o->t->SetComplete();
            return 0;
        }
    } other{t};
    HANDLE thread = CreateThread(nullptr, 0, &Other::run, &other, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(other.answer, 1);
    log_of(text, sizeof text);
    EXPECT_STREQ(text,
                 "ctx.SetComplete 1\nctx.SetAbort 1\nctx.EnableCommit 1\nctx.DisableCommit 1\nctx.SetComplete 2\n");
    // The votes answer what the context answered: its failures are 0.
    set_context(1, 1, 0);
    for (auto vote : {&TransactionContextService::SetComplete, &TransactionContextService::SetAbort,
                      &TransactionContextService::EnableCommit, &TransactionContextService::DisableCommit})
        EXPECT_EQ((t->*vote)(), 0);
    // Whether the transaction aborted is the context state's vote.
    set_context(1, 0, 0);
    EXPECT_EQ(t->IsTransactionAborted(), 0);
    set_context(1, 0, 1);
    EXPECT_EQ(t->IsTransactionAborted(), 1);
    // Without a context every question answers 0.
    set_context(0, 0, 1);
    EXPECT_EQ(t->SetComplete(), 0);
    EXPECT_EQ(t->IsInTransaction(), 0);
    EXPECT_EQ(t->IsTransactionAborted(), 0);
    EXPECT_EQ(sec->IsCallerInRole("Managers"), 0);
    install(0, 0);
    EXPECT_EQ(sec->IsCallerInRole("Managers"), 1);
    EXPECT_EQ(sec->IsCallerInRole(nullptr), 0);
    EXPECT_EQ(sec->IsSecurityEnabled(), 0);
    // No COM call is under way: there is no call context to impersonate.
    EXPECT_EQ(sec->ImpersonateClient(), 0);
    EXPECT_EQ(sec->IsImpersonating(), 0);
    EXPECT_EQ(sec->Lookup(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(sec->CreateObjectInstance(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(log->WriteLog("a line of the component"), 0);

    // A component's votes reach the object context: a page request ends with SetComplete.
    CoInitialize(nullptr);
    const CLSID clsid = {0x9EDE9371, 0xD7D7, 0x11D5, {0xA2, 0x1D, 0x00, 0xC0, 0x4F, 0x60, 0xFA, 0x75}};
    typedef HRESULT(WINAPI * GetClassObjectFn)(REFCLSID, REFIID, void**);
    auto get = entry<GetClassObjectFn>(server, "DllGetClassObject");
    IClassFactory* factory = nullptr;
    ASSERT_EQ(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IDispatch* grid = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&grid)), S_OK);
    factory->Release();
    install(0, 0);
    for (const wchar_t* method : {L"rowcount", L"generate"}) {
        LPOLESTR name = const_cast<LPOLESTR>(method);
        DISPID id = 0;
        ASSERT_EQ(grid->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(
            grid->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            S_OK);
        VariantClear(&result);
    }
    log_of(text, sizeof text);
    EXPECT_STREQ(text, "ctx.EnableCommit 1\nctx.SetComplete 1\n");
    grid->Release();
    CoUninitialize();

    // Unloaded, the library puts back what was installed before.
    FreeLibrary(server);
    for (long kind = 1; kind <= 3; ++kind)
        EXPECT_EQ(get_service(kind), before[kind]) << kind;
    FreeLibrary(mtx);
    FreeLibrary(core);
}

}  // namespace
