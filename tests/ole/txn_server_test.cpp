// The transaction-server bridge: the exports forward to the context services a host installs
// (recording services of this test), answer 0 without them, find the server's object context only
// in a module that is already loaded (the stand-in mtxex.dll of standins/txnserver), and the
// transaction-context automation object makes its objects in, commits and aborts its transaction
// context; the host context of automation-served sessions makes the ContextKeyword and
// ContextInformation objects.
#include "tests/builtins/builtin_call.h"

#include <windows.h>

#include <string>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "ole/dispatcher.h"
#include "ole/messages.h"
#include "ole/ole.h"
#include "ole/runtime.h"
#include "ole/txn_server.h"
#include "sessions/sessions.h"
#include "standins/txnserver/txn_server.h"

using namespace qw::ole;

namespace {

// The recording services append here and TearDown empties it, so a test can compare the whole list
// with the calls it made.
std::vector<std::string> g_calls;

// Each method has an answer of its own, 11 to 16, so an export forwarding to the wrong method
// shows in its result as well as in the recorded name. destroy does nothing, because the object is
// a local of the test and must not be freed.
struct Transaction final : TransactionContextService {
    long kind = 2;
    long __stdcall server_code() override { return kind; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall SetComplete() override { return Note("SetComplete", 11); }
    long __stdcall SetAbort() override { return Note("SetAbort", 12); }
    long __stdcall EnableCommit() override { return Note("EnableCommit", 13); }
    long __stdcall DisableCommit() override { return Note("DisableCommit", 14); }
    long __stdcall IsInTransaction() override { return Note("IsInTransaction", 15); }
    long __stdcall IsTransactionAborted() override { return Note("IsTransactionAborted", 16); }
    static long Note(const char* call, long answer)
    {
        g_calls.push_back(call);
        return answer;
    }
};

// Records the text exactly as it arrives, so a test sees how the export joined its two arguments.
struct Logging final : LoggingContextService {
    long __stdcall server_code() override { return 1; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall WriteLog(const char* text) override
    {
        g_calls.push_back(text);
        return 7;
    }
};

// The flag is worked into the answer so that its source can be told: with answer 3 and flag 1 this
// service gives 103, which no default answer would.
struct Check final : ConnectionCheckContextService {
    long answer = 0;
    long __stdcall server_code() override { return 0; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall Check1() override { return 0; }
    long __stdcall Check2() override { return 0; }
    long __stdcall Check3() override { return 0; }
    long __stdcall IsServerConnection(void*, long flag) override { return answer + flag * 100; }
};

struct Cache final : ConnectionCacheContextService {
    long owns = 0;
    long __stdcall server_code() override { return 0; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall GetCacheByName(void* a, void* b) override { return Sum({a, b}); }
    long __stdcall GetCacheByUser(void* a, void* b, void* c, void* d, void* e) override { return Sum({a, b, c, d, e}); }
    long __stdcall GetConnection(void* a, void* b, void* c, void* d, void* e, void* f, void* g, void* h) override
    {
        return Sum({a, b, c, d, e, f, g, h});
    }
    long __stdcall GetProxyConnection(void* a, void* b, void* c, void* d, void* e, void* f, void* g, void* h) override
    {
        // GetConnection takes the same eight arguments, so the minus sign is what tells the two
        // methods apart.
        return -Sum({a, b, c, d, e, f, g, h});
    }
    long __stdcall ReleaseConnection(void* a, void* b, void* c, void* d, void* e, void* f, void* g) override
    {
        return Sum({a, b, c, d, e, f, g});
    }
    long __stdcall IsServerConnection(void*, long) override { return owns; }
    // The arguments as digits in order (1, 2, 3 ... give 123...), so that order and count show.
    static long Sum(std::initializer_list<void*> args)
    {
        // This works for arguments from 0 to 9, one digit each. The longest call has eight
        // arguments and gives at most 99999999, which fits a 32-bit long.
        long n = 0;
        for (void* a : args)
            n = n * 10 + static_cast<long>(reinterpret_cast<intptr_t>(a));
        return n;
    }
};

// Makes marker pointers out of small numbers. They point to nothing, so a service or export may
// pass them on but must not read through them.
void* P(intptr_t n) { return reinterpret_cast<void*>(n); }

class TxnServer : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The slots belong to the process and not to the fixture, and the services put there are
        // locals of a test body. Restoring them keeps a later test from calling an object that no
        // longer exists.
        for (long kind = 1; kind <= 5; ++kind)
            QW_SetContextService(kind, saved_[kind]);
        RecordHostingKind(0);
        g_calls.clear();
    }
    void install(long kind, ContextService* service) { QW_SetContextService(kind, service); }

    // Indexed by service kind, with slot 0 unused. The values are read when the fixture is
    // constructed, before a test can install something.
    ContextService* saved_[6] = {nullptr, QW_GetContextService(1), QW_GetContextService(2), QW_GetContextService(3),
                                 QW_GetContextService(4), QW_GetContextService(5)};
};

// Without a host's services every forwarding export answers 0 (the default objects are not
// asked: the default transaction service would call every transaction doomed).
TEST_F(TxnServer, WithoutServicesEverythingAnswersZero)
{
    const long answers[] = {QWROI_TxnServerWhich(), QWROI_IsInServer(), QWROI_IsJavaVMHostByServer(),
                            QWROI_IsTxnServerNativeSupported(), QWROI_TxnServerSetComplete(), QWROI_TxnServerSetAbort(),
                            QWROI_TxnServerEnableCommit(), QWROI_TxnServerDisableCommit(), QWROI_TxnServerIsInTxn(),
                            QWROI_TxnServerIsTxnDoomed(), QWROI_TxnServerGetCachebyName(P(1), P(2)),
                            QWROI_TxnServerGetConnection(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8)),
                            QWROI_ZorvanWriteLog("abc", "def"), QWROI_TxnServerOwnsConnection(P(1), 0)};
    for (long a : answers)
        EXPECT_EQ(a, 0);
    // Checked apart from the others because this export also records the kind it finds, which
    // TearDown sets back to 0.
    EXPECT_EQ(QWROI_TxnServerFigureOutWhich(), 0);
}

// The hosting kind's tests, and the votes passed to the transaction service with its answers.
TEST_F(TxnServer, TransactionServiceAnswersAndKinds)
{
    Transaction t;
    install(1, &t);
    // Kinds 1, 2 and 3 count as running in a server, with 1 and 3 hosting a Java VM and 1 and 2
    // supporting native components. Kinds 4 and 5 are reported by QWROI_TxnServerWhich but count
    // as no server.
    const struct {
        long kind, in_server, java, native;
    } kinds[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 1, 0, 1}, {3, 1, 1, 0}, {4, 0, 0, 0}, {5, 0, 0, 0}};
    for (const auto& k : kinds) {
        t.kind = k.kind;
        EXPECT_EQ(QWROI_TxnServerWhich(), k.kind);
        EXPECT_EQ(QWROI_IsInServer(), k.in_server) << k.kind;
        EXPECT_EQ(QWROI_IsJavaVMHostByServer(), k.java) << k.kind;
        EXPECT_EQ(QWROI_IsTxnServerNativeSupported(), k.native) << k.kind;
    }
    // The loop left the kind at 5. A kind of 2 gives the recording checks below a value that
    // differs from the initial 0.
    t.kind = 2;
    EXPECT_EQ(RecordedHostingKind(), 0) << "asking does not record";
    EXPECT_EQ(QWROI_TxnServerFigureOutWhich(), 2);
    EXPECT_EQ(RecordedHostingKind(), 2);
    EXPECT_EQ(QWROI_TxnServerSetComplete(), 11);
    EXPECT_EQ(QWROI_TxnServerSetAbort(), 12);
    EXPECT_EQ(QWROI_TxnServerEnableCommit(), 13);
    EXPECT_EQ(QWROI_TxnServerDisableCommit(), 14);
    EXPECT_EQ(QWROI_TxnServerIsInTxn(), 15);
    EXPECT_EQ(QWROI_TxnServerIsTxnDoomed(), 16);
    // One entry for each export in call order shows that none of them calls the service twice or
    // asks a second method on the way.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"SetComplete", "SetAbort", "EnableCommit", "DisableCommit",
                                                 "IsInTransaction", "IsTransactionAborted"}));
}

// Connection services get their arguments in order; a server owns a connection when the cache
// service says 1, else the check service's answer counts (the default answer standing in for a
// missing cache service).
TEST_F(TxnServer, ConnectionServicesAndLog)
{
    Cache cache;
    Check check;
    Logging log;
    // The check service, kind 4, is left out at first, so that the ownership checks can begin with
    // the cache service alone.
    install(3, &log);
    install(5, &cache);
    EXPECT_EQ(QWROI_TxnServerGetCachebyName(P(1), P(2)), 12);
    EXPECT_EQ(QWROI_TxnServerGetCachebyUser(P(1), P(2), P(3), P(4), P(5)), 12345);
    EXPECT_EQ(QWROI_TxnServerGetConnection(P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8)), 12345678);
    // The arguments run from 8 down to 1, so the digits differ from those of GetConnection in
    // order as well as in sign.
    EXPECT_EQ(QWROI_TxnServerGetProxyConnection(P(8), P(7), P(6), P(5), P(4), P(3), P(2), P(1)), -87654321);
    EXPECT_EQ(QWROI_TxnServerReleaseConnection(P(1), P(2), P(3), P(4), P(5), P(6), P(7)), 1234567);

    cache.owns = 1;
    EXPECT_EQ(QWROI_TxnServerOwnsConnection(P(9), 0), 1);
    cache.owns = 0;
    EXPECT_EQ(QWROI_TxnServerOwnsConnection(P(9), 0), 0) << "no check service";
    install(4, &check);
    check.answer = 3;
    EXPECT_EQ(QWROI_TxnServerOwnsConnection(P(9), 0), 3) << "the check service's answer";
    // Takes the cache service away again. With flag 1 the result is 1 and not the 103 the check
    // service would give, so that service's answer was not used. With flag 0 the result falls
    // through to the check service: 3 + 0 * 100 = 3.
    install(5, saved_[5]);
    EXPECT_EQ(QWROI_TxnServerOwnsConnection(P(9), 1), 1) << "the default answer 1 counts without a cache service";
    EXPECT_EQ(QWROI_TxnServerOwnsConnection(P(9), 0), 3);

    EXPECT_EQ(QWROI_ZorvanWriteLog("abc", "def"), 7);
    // A null second text counts as empty and the separating space is still written, which is why
    // the recorded line is a single space.
    EXPECT_EQ(QWROI_ZorvanWriteLog("", nullptr), 7);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"abc def", " "}));
}

// The object context only from a module the server loaded, by the recorded kind.
TEST_F(TxnServer, ObjectContextComesFromTheLoadedModule)
{
    // Starts as a non-null value, so that the failing call must itself set it to null.
    void* context = reinterpret_cast<void*>(1);
    RecordHostingKind(2);
    ASSERT_EQ(GetModuleHandleA("mtxex.dll"), nullptr);
    // If something in the process has already loaded comsvcs.dll, the object context may come from
    // there and a failure cannot be expected, so the check is skipped.
    if (!GetModuleHandleA("comsvcs.dll")) {
        EXPECT_EQ(QWROI_TxnServerObjectContext(&context), E_FAIL) << "neither module loaded";
        EXPECT_EQ(context, nullptr);
    }
    HMODULE server = LoadLibraryA("mtxex.dll");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(QWROI_TxnServerObjectContext(&context), S_OK);
    ASSERT_NE(context, nullptr);
    // The caller receives a reference of its own and has to release it. That happens before
    // FreeLibrary, because the object's code lives in the module.
    static_cast<IUnknown*>(context)->Release();
    RecordHostingKind(1);
    EXPECT_EQ(QWROI_TxnServerObjectContext(&context), E_FAIL) << "the application server's module is not loaded";
    RecordHostingKind(3);
    EXPECT_EQ(QWROI_TxnServerObjectContext(&context), E_FAIL);
    FreeLibrary(server);
}

// The transaction-context automation object of a loaded system type group: its objects are made
// in the object context under MTS, else in its own transaction context (made once, kept in field
// 3); its commit and abort built-ins answer 1, or -1 without a context.
class ClientTransactions : public qwt::BuiltinTest {
protected:
    void SetUp() override
    {
        // The type group has to be open before the system object is instantiated, as its class
        // comes from there. The dispatcher comes last, because it is made for that instance.
        char full[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(s(), full, "_typedef.grp", 0), 1);
        ASSERT_EQ(QWROI_Init(), 0);
        server_ = LoadLibraryA("mtxex.dll");
        ASSERT_NE(server_, nullptr);
        install_ = reinterpret_cast<QWS_TXN_INSTALL_FN>(reinterpret_cast<void*>(GetProcAddress(server_, "QWS_TxnInstall")));
        log_ = reinterpret_cast<QWS_TXN_LOG_FN>(reinterpret_cast<void*>(GetProcAddress(server_, "QWS_TxnLog")));
        ASSERT_TRUE(install_ && log_);
        ASSERT_GE(ob_instantiate_system_object(s(), 16515, &object_), 0);
        ASSERT_NE(object_, nullptr);
        ASSERT_EQ(CreateDispatcher(s(), object_, &dispatcher_), 0);
    }
    // gtest runs this even when SetUp stopped at an assertion, hence the null checks. The
    // dispatcher goes before the object it was made for, and QWROI_Term comes after both.
    void TearDown() override
    {
        if (dispatcher_)
            QWROI_DispatcherDestroy(dispatcher_);
        if (object_)
            ob_destroy_obinst(s(), object_);
        if (install_)
            install_(0, 0);
        RecordHostingKind(0);
        QWROI_Term();
    }
    std::string log() const
    {
        char text[2048] = {};
        log_(text, sizeof text);
        return text;
    }
    // The field holds the address of the transaction context, and 0 means that none has been made.
    unsigned long context_field() { return ob_get_field_data(s(), object_, kClientTxnContextField)->data; }
    short vote(qwt::Builtin builtin) { return as_int(qwt::call_builtin(s(), builtin, {}, object_)); }

    HMODULE server_ = nullptr;
    QWS_TXN_INSTALL_FN install_ = nullptr;
    QWS_TXN_LOG_FN log_ = nullptr;
    OB_RTINST* object_ = nullptr;
    Dispatcher* dispatcher_ = nullptr;
};

constexpr char kDictionary[] = "Scripting.Dictionary";
constexpr char kDictionaryClass[] = "{EE09B103-97E0-11CF-978F-00A02463E06F}";

TEST_F(ClientTransactions, ObjectsAreMadeInTheTransactionContext)
{
    EXPECT_EQ(vote(QWROI_ClientTxnCommit), -1) << "no context yet";
    // The first argument makes the context class available, and the second, when 1, makes its
    // object creation fail.
    ASSERT_EQ(install_(1, 0), S_OK);
    ASSERT_EQ(dispatcher_->OpenNew(kDictionary), 0);
    EXPECT_EQ(log(), std::string("txn.made\ntxn.CreateInstance ") + kDictionaryClass + "\n");
    // An unchanged field after the second object shows that the context was kept and not made
    // anew.
    const unsigned long kept = context_field();
    EXPECT_NE(kept, 0u);
    ASSERT_EQ(dispatcher_->OpenNew(kDictionary), 0);
    EXPECT_EQ(context_field(), kept) << "the context is used again";
    EXPECT_EQ(vote(QWROI_ClientTxnCommit), 1);
    // The abort also answers 1 after a commit, so committing does not drop the context: without
    // one the answer would be -1.
    EXPECT_EQ(vote(QWROI_ClientTxnAbort), 1);
    // The log also holds the lines of the two creations, so the test searches for the votes in
    // their order and does not compare the whole text.
    EXPECT_NE(log().find("txn.Commit\ntxn.Abort\n"), std::string::npos);
}

TEST_F(ClientTransactions, UnderMtsTheObjectContextComesFirst)
{
    // Both contexts are available here, so the log shows a choice and not a fallback: with kind 2
    // recorded, the object context makes the object and no "txn.made" line appears.
    ASSERT_EQ(install_(1, 0), S_OK);
    RecordHostingKind(2);
    ASSERT_EQ(dispatcher_->OpenNew(kDictionary), 0);
    EXPECT_EQ(log(), std::string("ctx.CreateInstance ") + kDictionaryClass + "\n");
    EXPECT_EQ(context_field(), 0u) << "no transaction context was needed";
}

TEST_F(ClientTransactions, FailuresOfTheTransactionContext)
{
    // No class has been installed yet, so the context itself cannot be made. The failure is not
    // remembered: after the install below the same call gets further and fails at the creation
    // instead.
    EXPECT_EQ(dispatcher_->OpenNew(kDictionary), kTxnContextFailed) << "no transaction context class";
    ASSERT_EQ(install_(1, 1), S_OK);
    EXPECT_EQ(dispatcher_->OpenNew(kDictionary), kCreateFailed) << "the context could not make it";
    // This object can have new objects made in its context, but opening by name through Open is
    // refused with a code of its own.
    EXPECT_EQ(dispatcher_->Open(nullptr, kDictionary), kTxnContextClass);
}

// The host context of an automation-served session: Keyword (any case) and ContextInformation
// objects, the latter answering the component kind's names; anything else fails.
class HostContexts : public qwt::BuiltinTest {
protected:
    void SetUp() override
    {
        char full[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(s(), full, "_typedef.grp", 0), 1);
        // The provider makes instances of system classes, so the type group is opened first.
        provider_ = CreateContextProvider();
        ASSERT_NE(provider_, nullptr);
    }
    void TearDown() override
    {
        provider_->Release();
        QW_SetContextService(1, saved_);
    }
    OB_SERVICE_FACTORY* provider_ = nullptr;
    // Kind 1 is the one service this fixture's test replaces, so it is the one saved and put back.
    ContextService* saved_ = QW_GetContextService(1);
};

TEST_F(HostContexts, MakesKeywordAndInformationObjects)
{
    // Starts as a non-null value, so that the failing request below must clear it.
    OB_RTINST* made = reinterpret_cast<OB_RTINST*>(1);
    EXPECT_EQ(provider_->CreateService(s(), "Internet", nullptr, &made), E_FAIL);
    EXPECT_EQ(made, nullptr);

    ASSERT_EQ(provider_->CreateService(s(), "KEYWORD", nullptr, &made), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ob_get_obinst_system_class(s(), made), 16614) << "ContextKeyword";
    // A keyword object has no native host behind it, so field 2 stays 0. In a ContextInformation
    // object the same field holds the host's address.
    EXPECT_EQ(ob_get_field_data(s(), made, 2)->data, 0u);
    ob_destroy_obinst(s(), made);

    Transaction t;
    // The names the information object answers depend on this kind, and 2 selects the MTS ones.
    t.kind = 2;
    QW_SetContextService(1, &t);
    ASSERT_EQ(provider_->CreateService(s(), "ContextInformation", nullptr, &made), 0);
    EXPECT_EQ(ob_get_obinst_system_class(s(), made), 16616);
    // The pointer is read out of the instance without taking a reference, so it is used before the
    // instance is destroyed and not after.
    auto* host = reinterpret_cast<ContextInformationHost*>(ob_get_field_data(s(), made, 2)->data);
    ASSERT_NE(host, nullptr);
    const char* text = nullptr;
    EXPECT_EQ(host->GetName(s(), &text), 0);
    EXPECT_STREQ(text, "Quillenworks MTS Component");
    EXPECT_EQ(host->GetShortName(s(), &text), 0);
    EXPECT_STREQ(text, "QWMTS");
    // A name the host does not offer gives E_NOTIMPL, while a missing host object gives E_FAIL, so
    // a caller can tell the two apart.
    EXPECT_EQ(host->GetCompanyName(s(), &text), E_NOTIMPL);
    OB_RTINST* object = nullptr;
    EXPECT_EQ(host->GetHostObject(s(), &object), E_FAIL);
    ob_destroy_obinst(s(), made);
}

} // namespace
