// The TransactionServer and ErrorLogging built-ins forward to the context services a host installs
// (recording services here) and answer their fixed defaults without them; the CORBA proxy's
// creation routine raises its error.
#include "tests/builtins/builtin_call.h"

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "remote/remote.h"
#include "sessions/sessions.h"

namespace {

// Shared by the three services below, so one list shows the order of calls across them. It
// outlives a test, hence the clear in SetUp.
std::vector<std::string> g_calls;

// Records the call and passes the answer through, so that an override can do both in one
// expression.
long note(const std::string& call, long answer)
{
    g_calls.push_back(call);
    return answer;
}

struct Transaction final : TransactionContextService {
    // Answered by server_code, which leaves no entry in g_calls.
    long kind = 1;
    // The answer of the four votes and of IsInTransaction; tests change it between calls.
    // IsTransactionAborted ignores it and answers 0.
    long answer = 1;
    long __stdcall server_code() override { return kind; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall SetComplete() override { return note("SetComplete", answer); }
    long __stdcall SetAbort() override { return note("SetAbort", answer); }
    long __stdcall EnableCommit() override { return note("EnableCommit", answer); }
    long __stdcall DisableCommit() override { return note("DisableCommit", answer); }
    long __stdcall IsInTransaction() override { return note("IsInTransaction", answer); }
    long __stdcall IsTransactionAborted() override { return note("IsTransactionAborted", 0); }
};

struct Security final : SecurityContextService {
    // Chooses the road that creation and look-up take; the hosting-kind test sets it to 1, 2 and 3
    // in turn.
    long kind = 3;
    // The session pointer of the latest CreateInstance or Lookup, kept so that a test can compare
    // it with the extension session object.
    void* ext = nullptr;
    long __stdcall server_code() override { return kind; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall IsCallerInRole(const char* role) override { return note(std::string("role ") + role, 1); }
    // 7, 8, 42 and 43 are distinct so that a result seen by the caller can be traced to the method
    // that gave it.
    long __stdcall ImpersonateClient() override { return note("impersonate", 7); }
    long __stdcall RevertToSelf() override { return note("revert", 8); }
    long __stdcall IsImpersonating() override { return note("impersonating", 1); }
    long __stdcall IsSecurityEnabled() override { return note("enabled", 1); }
    long __stdcall CreateInstance(void* session, long zero, const char* name) override
    {
        ext = session;
        // The second argument goes into the text, so a value other than 0 would show in the
        // recorded call.
        return note("create " + std::to_string(zero) + " " + name, 42);
    }
    long __stdcall Lookup(void* session, long zero, const char* name) override
    {
        ext = session;
        return note("lookup " + std::to_string(zero) + " " + name, 43);
    }
};

struct Logging final : LoggingContextService {
    long __stdcall server_code() override { return 1; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall WriteLog(const char* text) override { return note(std::string("log ") + text, 1); }
};

constexpr unsigned short kTransactionServerClass = 16617;

class TxnBuiltins : public qwt::BuiltinTest {
protected:
    void SetUp() override
    {
        g_calls.clear();
        char full[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(s(), full, "_typedef.grp", 0), 1);
    }
    // The installed services are members of this fixture, so the earlier ones are put back before
    // the fixture is destroyed and its pointers go stale.
    void TearDown() override
    {
        for (long kind = 1; kind <= 3; ++kind)
            QW_SetContextService(kind, saved_[kind]);
    }
    // A by-reference argument to a variable of the system class.
    OT_DATA_NODE reference(unsigned short class_code)
    {
        // The variable starts as a null reference, which lets a test see whether a call assigned
        // it. It sits in a deque because the pack built next keeps its address, and further pushes
        // must not move it.
        variables_.push_back({0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), class_code});
        OT_REFPAK* pack = ot_build_simple_refpak(s(), &variables_.back(), s()->system_group_id);
        return {reinterpret_cast<unsigned long>(pack), static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF),
                class_code};
    }
    // The type is checked even for a null result, since a null long is still a long. When null is
    // given it is overwritten on each call, so one variable can serve several calls.
    long long_of(qwt::Builtin b, std::vector<OT_DATA_NODE> args, bool* null = nullptr)
    {
        const OT_RETURN_VAL r = call(b, std::move(args));
        EXPECT_EQ(r.node.type, OT_TYPE_LONG);
        if (null)
            *null = is_null(r);
        return as_long(r);
    }

    Transaction transaction_;
    Security security_;
    Logging logging_;
    std::deque<OT_DATA_NODE> variables_;
    // Filled while the fixture is constructed, before a test can install its own services. The
    // index is the service kind; slot 0 is unused.
    ContextService* saved_[4] = {nullptr, QW_GetContextService(1), QW_GetContextService(2), QW_GetContextService(3)};
};

// Relies on no service being installed when the test starts. The empty call list at the end
// confirms that the recording services took no part.
TEST_F(TxnBuiltins, WithoutServicesTheFixedAnswers)
{
    EXPECT_EQ(as_int(call(fn_txnservice_which_server, {})), 0);
    for (qwt::Builtin vote : {fn_txnservice_set_complete, fn_txnservice_set_abort, fn_txnservice_enable_commit,
                              fn_txnservice_disable_commit, fn_txnservice_impersonate_client,
                              fn_txnservice_revert_to_self})
        EXPECT_EQ(as_int(call(vote, {})), -1);
    for (qwt::Builtin question : {fn_txnservice_is_in_txn, fn_txnservice_is_txn_aborted,
                                  fn_txnservice_is_security_enabled, fn_txnservice_is_impersonating}) {
        const OT_RETURN_VAL r = call(question, {});
        EXPECT_EQ(r.node.type, OT_TYPE_BOOL);
        EXPECT_EQ(r.node.data, 0u);
    }
    EXPECT_EQ(call(fn_txnservice_is_caller_in_role, {string_("teller")}).node.data, 0u);
    const OT_RETURN_VAL null_role = call(fn_txnservice_is_caller_in_role, {null_of(OT_TYPE_STRING)});
    EXPECT_TRUE(is_null(null_role)) << "a null role answers a null boolean";
    EXPECT_EQ(long_of(fn_txnservice_create_instance, {reference(kTransactionServerClass), string_("bank/teller")}), -1);
    // The look-up is called without a name here and still gives its fixed -1.
    EXPECT_EQ(long_of(fn_txnservice_lookup, {reference(kTransactionServerClass)}), -1);
    EXPECT_EQ(long_of(fn_txnservice_log_create, {}), 0);
    // Nothing is expected of the result; the point is that a report without a logging service
    // passes quietly.
    call(fn_txnservice_log_report, {string_("dropped")});
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(TxnBuiltins, VotesAndQuestionsGoToTheServices)
{
    // Slot 1 takes the transaction service, slot 2 security and slot 3 logging.
    QW_SetContextService(1, &transaction_);
    QW_SetContextService(2, &security_);
    QW_SetContextService(3, &logging_);
    EXPECT_EQ(as_int(call(fn_txnservice_which_server, {})), 1);
    EXPECT_EQ(as_int(call(fn_txnservice_set_complete, {})), 1);
    transaction_.answer = 0;
    EXPECT_EQ(as_int(call(fn_txnservice_set_abort, {})), -1) << "only the answer 1 counts as done";
    // The answer stays 2 for the next two calls, which treat it differently: the vote demands
    // exactly 1 and gives -1, while the question takes a non-zero answer as true.
    transaction_.answer = 2;
    EXPECT_EQ(as_int(call(fn_txnservice_enable_commit, {})), -1);
    EXPECT_EQ(call(fn_txnservice_is_in_txn, {}).node.data, 1u) << "any non-zero answer is true";
    EXPECT_EQ(call(fn_txnservice_is_caller_in_role, {string_("teller")}).node.data, 1u);
    // 7 and 8 come through unchanged; these two calls are not reduced to 1 or -1 as the votes are.
    EXPECT_EQ(as_int(call(fn_txnservice_impersonate_client, {})), 7);
    EXPECT_EQ(as_int(call(fn_txnservice_revert_to_self, {})), 8);
    EXPECT_EQ(call(fn_txnservice_is_security_enabled, {}).node.data, 1u);
    call(fn_txnservice_log_report, {string_("audit line")});
    // The null text has no entry in the list below, so it was dropped before reaching the service.
    call(fn_txnservice_log_report, {null_of(OT_TYPE_STRING)});
    // The list has to match in full, so an extra call, a missing one or a changed order fails
    // here.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"SetComplete", "SetAbort", "EnableCommit", "IsInTransaction",
                                                 "role teller", "impersonate", "revert", "enabled",
                                                 "log audit line"}));
}

// Create and look-up by the hosting kind: another host's security service gets the extension
// session object, 0 and the component name (the proxy's class name for a look-up); the application
// server's in-server road fails here (no server); MTS refuses a look-up at once.
TEST_F(TxnBuiltins, CreateAndLookupByHostingKind)
{
    QW_SetContextService(2, &security_);
    security_.kind = 3;
    EXPECT_EQ(long_of(fn_txnservice_create_instance, {reference(kTransactionServerClass), string_("bank/teller")}), 42);
    // Checked before the look-up, which stores its own session pointer in the same field.
    EXPECT_EQ(security_.ext, ob_get_ext_session(s()));
    EXPECT_EQ(long_of(fn_txnservice_lookup, {reference(kTransactionServerClass), string_("bank/tellerhome")}), 43);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"create 0 bank/teller", "lookup 0 transactionserver"}));

    bool null = false;
    long_of(fn_txnservice_create_instance, {reference(kTransactionServerClass), null_of(OT_TYPE_STRING)}, &null);
    EXPECT_TRUE(null) << "a null name marks the result null";

    g_calls.clear();
    security_.kind = 2;
    // The flag is still true from the null name above, so the false expected next must come from
    // this call. The cleared list stays empty to the end, which shows that neither kind 2 nor kind
    // 1 asked the security service.
    EXPECT_EQ(long_of(fn_txnservice_lookup, {reference(kTransactionServerClass), string_("x")}, &null), -1);
    EXPECT_FALSE(null);
    security_.kind = 1;
    // reference() pushes its variable last, so variables_.back() below is the one this node refers
    // to.
    OT_DATA_NODE ref = reference(kTransactionServerClass);
    EXPECT_EQ(long_of(fn_txnservice_create_instance, {ref, string_("bank/teller")}), -1);
    EXPECT_TRUE(ot_node_is_null(&variables_.back())) << "a failed creation leaves the reference unchanged";
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(TxnBuiltins, CorbaObjectsAreNotCreatedLocally)
{
    EXPECT_EQ(as_int(call(fnLocalCorbaObjectError, {})), -1);
    EXPECT_EQ(take_errors(), (std::vector<long>{95})) << "20595 as scripts see it";
    // The comparison covers the beginning of the message alone; further text may follow it.
    EXPECT_EQ(last_error_text().rfind("CORBA Objects may not be created locally.", 0), 0u);
}

}  // namespace
