// CORBACurrent over a transaction-service servant of the stand-in ORB client library: the look-up
// of the current (the ORB's option, its failures), begin, commit, rollback, status, name, time-out,
// suspend and resume with the service's exceptions as codes, and every routine without a current.
#include "tests/builtins/builtin_call.h"

#include <windows.h>

#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "remote/remote.h"
#include "standins/orb/orb_standin.h"

namespace {

constexpr char kCurrentId[] = "IDL:omg.org/CosTransactions/Current:1.0";

// The service: one transaction at most; a suspended one is handed out as the control "control:1".
struct Service {
    bool active = false;
    // Operations in order of arrival, with the argument added for commit and set_timeout, for
    // example "commit(1)".
    std::vector<std::string> calls;
};

// Replies with a user exception: the exception is opened first, then its repository id is written,
// then the status is set. NoTransaction, for example, goes out as
// "IDL:omg.org/CosTransactions/NoTransaction:1.0".
void raise(ZorStream* s, const char* name)
{
    s->ops->begin_user_exception(s);
    s->ops->write_string(s, (std::string("IDL:omg.org/CosTransactions/") + name + ":1.0").c_str(), 0);
    s->status = ZOR_USER_EXCEPTION;
}

void serve(void* context, const char* operation, ZorStream* s)
{
    // The context is the address of the fixture's service_, handed over when the servant was
    // activated.
    auto* service = static_cast<Service*>(context);
    const std::string op = operation;
    // Recorded before the operation is judged, so refused calls appear in the list too.
    service->calls.push_back(op);
    const ZorStreamOps* o = s->ops;
    if (op == "begin") {
        if (service->active)
            return raise(s, "SubtransactionsUnavailable");
        service->active = true;
    } else if (op == "commit" || op == "rollback" || op == "rollback_only") {
        // The flag must be read and noted before the check for a transaction, so that a refused
        // commit still shows its argument.
        if (op == "commit")
            service->calls.back() += o->read_boolean(s) ? "(1)" : "(0)";
        if (!service->active)
            return raise(s, "NoTransaction");
        service->active = false;
    } else if (op == "get_status") {
        // These are the service's own numbers, 0 for active and 6 for no transaction. The built-in
        // reports one more, so the tests expect 1 and 7.
        o->write_ulong(s, service->active ? 0 : 6);
    } else if (op == "get_transaction_name") {
        o->write_string(s, "txn-1", 0);
    } else if (op == "set_timeout") {
        service->calls.back() += "(" + std::to_string(o->read_ulong(s)) + ")";
    } else if (op == "suspend") {
        long code = 0;
        ZorObjectRef* control = new_ZorObjectRef(&code, "control:1");
        o->write_object(s, control);
        // The servant gives up its own reference once the reply is written; one kept here would
        // upset the reference count checked in TearDown.
        delete_ZorObjectRef(control);
        service->active = false;
    } else if (op == "resume") {
        ZorObjectRef* control = o->read_object(s);
        // The comparison has to come before the delete, since it reads the reference's text; a
        // null reference counts as unknown.
        const bool known = control && std::string(ZorObjectRef_str(control)) == "control:1";
        delete_ZorObjectRef(control);
        if (!known)
            return raise(s, "InvalidControl");
        service->active = true;
    }
}

class CorbaCurrent : public qwt::BuiltinTest {
protected:
    void SetUp() override
    {
        char full[MAX_PATH];
        // The type group is opened by full path, which Windows builds from the current directory,
        // so the test depends on where it is started.
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(s(), full, "_typedef.grp", 0), 1);
        ZorTest_Reset();
        ZorTest_Activate("TransactionCurrent", kCurrentId, serve, &service_);
        ASSERT_GE(ob_instantiate_system_object(s(), 16628, &current_), 0);
        ASSERT_NE(current_, nullptr);
        run(fnCORBACurrentCreate);
        // The baseline is taken after Create, so references that already exist at this point are
        // not mistaken for leaks later.
        references_ = ZorTest_Live(2);
    }
    void TearDown() override
    {
        // Destroy must run before the count, because a test may end with a current still held; the
        // count is then expected to be back at the baseline.
        run(fnCORBACurrentDestroy);
        EXPECT_EQ(ZorTest_Live(2), references_) << "no reference left behind";
        ob_destroy_obinst(s(), current_);
        ZorTest_Reset();
    }
    // Calls a built-in on the fixture's object. The optional answer receives the call's own
    // verdict, which is separate from the value returned.
    OT_RETURN_VAL run(qwt::Builtin b, std::vector<OT_DATA_NODE> args = {}, long* answer = nullptr)
    {
        return qwt::call_builtin(s(), b, std::move(args), current_, answer);
    }
    long code(qwt::Builtin b, std::vector<OT_DATA_NODE> args = {}) { return as_int(run(b, std::move(args))); }
    bool yes(qwt::Builtin b, std::vector<OT_DATA_NODE> args = {}) { return run(b, std::move(args)).node.data != 0; }
    std::string orb_arguments()
    {
        char text[256] = {};
        ZorTest_OrbArguments(text, sizeof text);
        return text;
    }

    Service service_;
    OB_RTINST* current_ = nullptr;
    long references_ = 0;
};

// Init without an argument fails with -2 here, so no current is ever obtained. Each routine then
// gives its own failure value: -1, false, an empty name or a zero handle. The empty call list
// proves that none of them reached the service.
TEST_F(CorbaCurrent, WithoutACurrent)
{
    EXPECT_EQ(code(fnCORBACurrentInit), -2) << "outside the application server";
    EXPECT_FALSE(yes(fnCORBACurrentBeginTransaction));
    EXPECT_EQ(code(fnCORBACurrentCommitTransaction, {int_(0)}), -1);
    EXPECT_EQ(code(fnCORBACurrentRollbackTransaction), -1);
    EXPECT_EQ(code(fnCORBACurrentRollbackOnly), -1);
    EXPECT_EQ(code(fnCORBACurrentResumeTransaction, {ulong_(1)}), -1);
    EXPECT_EQ(code(fnCORBACurrentGetStatus), -1);
    EXPECT_EQ(text(run(fnCORBACurrentGetTransactionName)), "");
    EXPECT_FALSE(yes(fnCORBACurrentSetTimeout, {ulong_(30)}));
    EXPECT_EQ(run(fnCORBACurrentSuspendTransaction).node.data, 0u);
    EXPECT_TRUE(service_.calls.empty());
}

TEST_F(CorbaCurrent, LookupOfTheCurrent)
{
    // Starts at 1 so that the 0 expected below must have been written by the refused call.
    long answer = 1;
    run(fnCORBACurrentInit, {int_(5)}, &answer);
    EXPECT_EQ(answer, 0) << "an argument of another type is refused";
    run(fnCORBACurrentInit, {string_("a"), string_("b")}, &answer);
    EXPECT_EQ(answer, 0);

    EXPECT_EQ(code(fnCORBACurrentInit, {string_("ns.example:2809")}), 0);
    EXPECT_EQ(orb_arguments(), "1: -ORBNameServiceURL ns.example:2809") << "a string is used as given";
    EXPECT_EQ(code(fnCORBACurrentInit, {string_("iiop://ns:1")}), 0) << "a second look-up releases the first";
    // Two successful look-ups leave just one reference above the baseline, so the first current
    // was let go.
    EXPECT_EQ(ZorTest_Live(2), references_ + 1);

    // The same name now leads to an object with another interface id, so the look-up finds
    // something but must reject it. That gives -5, the same code as for a name that is not active.
    ZorTest_Activate("TransactionCurrent", "IDL:Other:1.0", serve, &service_);
    EXPECT_EQ(code(fnCORBACurrentInit, {string_("iiop://ns:1")}), -5) << "not a current";
    // The earlier look-ups had succeeded, so -1 shows that the old current was dropped and not
    // kept as a fallback.
    EXPECT_EQ(code(fnCORBACurrentGetStatus), -1) << "a failed look-up leaves no current";
    ZorTest_Deactivate("TransactionCurrent");
    EXPECT_EQ(code(fnCORBACurrentInit, {string_("iiop://ns:1")}), -5) << "no such object";
    ZorTest_SetOrbFailure(17);  // INITIALIZE
    EXPECT_EQ(code(fnCORBACurrentInit, {string_("iiop://ns:1")}), -3) << "no ORB";
}

TEST_F(CorbaCurrent, TransactionsThroughTheCurrent)
{
    ASSERT_EQ(code(fnCORBACurrentInit, {string_("iiop://ns:1")}), 0);
    EXPECT_EQ(code(fnCORBACurrentGetStatus), 7) << "no transaction";
    EXPECT_TRUE(yes(fnCORBACurrentBeginTransaction));
    EXPECT_FALSE(yes(fnCORBACurrentBeginTransaction)) << "no nested transactions";
    EXPECT_EQ(code(fnCORBACurrentGetStatus), 1) << "active";
    EXPECT_EQ(text(run(fnCORBACurrentGetTransactionName)), "txn-1");
    EXPECT_TRUE(yes(fnCORBACurrentSetTimeout, {ulong_(30)}));

    // Suspending hands out a number that stands for the service's control; the script passes that
    // number back to resume.
    const unsigned long handle = run(fnCORBACurrentSuspendTransaction).node.data;
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(code(fnCORBACurrentGetStatus), 7);
    // Refused on the client side: of the three resume calls here, the list at the end holds a
    // single "resume", the one with the valid handle.
    EXPECT_EQ(code(fnCORBACurrentResumeTransaction, {ulong_(12345)}), -1) << "no handle of this process";
    EXPECT_EQ(code(fnCORBACurrentResumeTransaction, {ulong_(handle)}), 0);
    EXPECT_EQ(code(fnCORBACurrentResumeTransaction, {ulong_(handle)}), -1) << "a handle is used once";
    EXPECT_EQ(code(fnCORBACurrentCommitTransaction, {int_(1)}), 0);
    // -2 means that the service answered NoTransaction, while -1 in the other tests means that
    // there was no current to ask.
    EXPECT_EQ(code(fnCORBACurrentCommitTransaction, {int_(0)}), -2) << "no transaction to commit";
    EXPECT_EQ(code(fnCORBACurrentRollbackTransaction), -2);
    // The commit ended the first transaction, so a new one is needed for rollback_only to succeed.
    EXPECT_TRUE(yes(fnCORBACurrentBeginTransaction));
    EXPECT_EQ(code(fnCORBACurrentRollbackOnly), 0);
    // The second begin, commit(0) and rollback are in the list although they failed, which shows
    // that the service refused them and not the built-ins.
    EXPECT_EQ(service_.calls,
              (std::vector<std::string>{"get_status", "begin", "begin", "get_status", "get_transaction_name",
                                        "set_timeout(30)", "suspend", "get_status", "resume", "commit(1)",
                                        "commit(0)", "rollback", "begin", "rollback_only"}));
}

}  // namespace
