// CONNECT, DISCONNECT, COMMIT and ROLLBACK of transaction objects on the recording driver: the
// requests that reach the driver, the status fields, the connection record, autocommit and DBParm
// updates, connections registered from outside, the transaction pool and the run end.
#include "tests/esql/fixture.h"

#include "builtins/system/system_builtins.h"
#include "interpreter/interpreter.h"

using namespace esqltest;

namespace {

// Each test runs the interpreter's connect, disconnect, commit and rollback operators on
// transaction objects and compares three views of the outcome: the requests the recording driver
// logged, the status fields of the object, and the connection record that rtdb_transaction_resolve
// finds, or null when there is none. A reset of the recorder separates preparation from the part
// being measured, so counts after it leave out what the connect sent. Scripted driver answers
// therefore have to be set after the reset and before the statement that meets them.
class Connections : public EsqlTest {
protected:
    // SetTransPool(minimum, maximum, wait seconds), the application's built-in.
    long set_pool(obthis*, long minimum, long maximum, long wait)
    {
        qwt::TestInstance application;
        OT_RETURN_VAL r = call_builtin(rtdb_set_trans_pool, &application, {integer(minimum), integer(maximum), integer(wait)});
        // The result is a 16-bit integer in the low word of the node. The cast to short restores
        // its sign: 0xFFFF becomes -1, the refusal the pool tests expect, where the bare mask
        // would give 65535.
        return static_cast<short>(r.node.data & 0xFFFF);
    }
};

// Runtime errors are recorded by their number as shown: 20502 is error 2.
constexpr long kNullObjectShown = 2;

TEST_F(Connections, ConnectAsksTheDriverAndASecondConnectKeepsTheConnection)
{
    // The arguments after the request are the native code, the status code, a value and the error
    // text. The value 1 answered to these two requests must arrive in bind_style and positioned of
    // the connection record.
    tst.answer(DBIREQ_BIND_STYLE, 0, 0, 1, nullptr);
    tst.answer(DBIREQ_CAN_POSITIONED, 0, 0, 1, nullptr);
    OB_RTINST* t = transaction();
    EXPECT_EQ(statement("SM_DBSTART", t).code, RT_EXEC_OK);
    EXPECT_EQ(code(t), 0);
    EXPECT_EQ(err(t), "");
    // The order matters: login, connect, the questions about the driver's abilities, and the start
    // of a transaction last, which is sent because autocommit is off.
    const std::vector<long> expected = {DBIREQ_LOGIN,          DBIREQ_CONNECT,        DBIREQ_CONNECTED,
                                        DBIREQ_CAN_POSITIONED, DBIREQ_ATTR_86,        DBIREQ_CURSOR_SHARES,
                                        DBIREQ_DEFER_DESCRIBE, DBIREQ_NEEDS_EXECUTE, DBIREQ_BIND_STYLE,
                                        DBIREQ_START_TRAN};
    // Requests outside the expected list are dropped, so the driver may be asked other things in
    // between. Repeats of listed ones are kept, so a request sent twice fails the comparison.
    std::vector<long> seen;
    for (long r : tst.requests())
        if (std::find(expected.begin(), expected.end(), r) != expected.end())
            seen.push_back(r);
    EXPECT_EQ(seen, expected);
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, t, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->bind_style, 1);
    EXPECT_EQ(c->positioned, 1);
    EXPECT_EQ(c->autocommit, 0);
    EXPECT_STREQ(c->blank_text, " ");

    // The login count is taken before the second connect. Finding it unchanged afterwards shows
    // that the refusal comes before the driver is asked to log in.
    const long logins = tst.times(DBIREQ_LOGIN);
    EXPECT_EQ(statement("SM_DBSTART", t).code, RT_EXEC_OK);
    EXPECT_EQ(code(t), -1);
    EXPECT_EQ(err(t), "Transaction already connected");
    EXPECT_EQ(tst.times(DBIREQ_LOGIN), logins);
    // Status -1 does not mean unconnected here: the same record must still be attached after the
    // refused connect.
    EXPECT_EQ(rtdb_transaction_resolve(s, t, 1), c);
}

TEST_F(Connections, StatementsOfAnUnconnectedObjectOnlySetTheStatus)
{
    OB_RTINST* t = transaction();
    for (const char* op : {"SM_DBCOMMIT", "SM_DBROLLBACK", "SM_DBSTOP"}) {
        // A stale text is planted before each operator, so a message left over from the previous
        // round cannot pass for a new one.
        set_text(t, RTDB_TR_TEXT, "old");
        EXPECT_EQ(statement(op, t).code, RT_EXEC_OK) << op;
        EXPECT_EQ(code(t), -1) << op;
        EXPECT_EQ(err(t), "Transaction not connected") << op;
    }
    // A missing connection is reported through the status fields alone: no runtime error is raised
    // and no request reaches the driver.
    EXPECT_TRUE(raised().empty());
    EXPECT_EQ(tst.count(), 0);
}

TEST_F(Connections, ANullTransactionObjectRaisesNullObjectReference)
{
    for (const char* op : {"SM_DBSTART", "SM_DBSTOP", "SM_DBCOMMIT", "SM_DBROLLBACK"}) {
        // The list of raised errors grows from round to round. Without clearing it, the second
        // operator would be compared with two entries instead of one.
        raised().clear();
        sql(std::string("SM_PUSH_CONST_REF 0L\n ") + op);
        EXPECT_EQ(raised(), std::vector<long>{kNullObjectShown}) << op;
    }
}

TEST_F(Connections, AFailedConnectReportsTheDriverAndLeavesNoRecord)
{
    // The driver refuses the connect step with native code 1234, status -1 and a text, and all
    // three must reach the object's fields unchanged.
    tst.answer(DBIREQ_CONNECT, 1234, -1, 0, "08001 no server");
    OB_RTINST* t = transaction();
    statement("SM_DBSTART", t);
    EXPECT_EQ(code(t), -1);
    EXPECT_EQ(native(t), 1234);
    EXPECT_EQ(err(t), "08001 no server");
    EXPECT_EQ(rtdb_transaction_resolve(s, t, 1), nullptr);
    EXPECT_EQ(tst.times(DBIREQ_START_TRAN), 0);
}

TEST_F(Connections, CommitStartsTheNextTransactionOnlyWithoutAutocommit)
{
    struct Case {
        long autocommit, start_trans_after_commit;
    } cases[] = {{0, 1}, {1, 0}};
    for (const Case& c : cases) {
        tst.reset();
        OB_RTINST* t = transaction("TST", "", c.autocommit);
        statement("SM_DBSTART", t);
        // The connect with autocommit off has already sent one START_TRAN. Without this second
        // reset the first case would count 2 instead of 1.
        tst.reset();
        tst.answer(DBIREQ_ROWS, 0, 0, 3, nullptr);
        statement("SM_DBCOMMIT", t);
        EXPECT_EQ(tst.times(DBIREQ_COMMIT), 1);
        EXPECT_EQ(tst.times(DBIREQ_START_TRAN), c.start_trans_after_commit) << c.autocommit;
        EXPECT_EQ(code(t), 0);
        EXPECT_EQ(rows(t), 3);
        statement("SM_DBSTOP", t);
    }
}

TEST_F(Connections, CommitReportsTheCommitsOutcomeNotTheNextTransactions)
{
    OB_RTINST* t = transaction();
    statement("SM_DBSTART", t);
    // Both requests are scripted to fail with different codes, so the status shows which one it
    // came from. It must hold 77 from the commit; 88 would mean that the following START_TRAN had
    // overwritten it.
    tst.answer(DBIREQ_COMMIT, 77, -1, 0, "commit refused");
    tst.answer(DBIREQ_START_TRAN, 88, -1, 0, "begin refused");
    statement("SM_DBCOMMIT", t);
    EXPECT_EQ(code(t), -1);
    EXPECT_EQ(native(t), 77);
    EXPECT_EQ(err(t), "commit refused");
}

TEST_F(Connections, DisconnectCommitsOrRollsBackAsTheDBParmSays)
{
    // An empty DBParm behaves like CommitOnDisconnect='Yes': one commit and no rollback before the
    // disconnect.
    struct Case {
        const char* dbparm;
        long commits, rollbacks;
    } cases[] = {{"", 1, 0}, {"CommitOnDisconnect='No'", 0, 1}, {"CommitOnDisconnect='Yes'", 1, 0}};
    for (const Case& c : cases) {
        OB_RTINST* t = transaction("TST", c.dbparm);
        statement("SM_DBSTART", t);
        tst.reset();
        statement("SM_DBSTOP", t);
        EXPECT_EQ(tst.times(DBIREQ_COMMIT), c.commits) << c.dbparm;
        EXPECT_EQ(tst.times(DBIREQ_ROLLBACK), c.rollbacks) << c.dbparm;
        EXPECT_EQ(tst.times(DBIREQ_DISCONNECT), 1) << c.dbparm;
        EXPECT_EQ(code(t), 0);
        EXPECT_EQ(rtdb_transaction_resolve(s, t, 1), nullptr);
        // The record must also leave the session's list, beyond no longer being found through the
        // object.
        EXPECT_EQ(s.get()->connections, nullptr);
    }
}

TEST_F(Connections, TheRunEndEndsEveryConnectionThroughTheInterpreterHook)
{
    OB_RTINST* keep = transaction("TST", "");
    OB_RTINST* drop = transaction("TST", "CommitOnDisconnect='No'");
    statement("SM_DBSTART", keep);
    statement("SM_DBSTART", drop);
    tst.reset();
    // No disconnect statement runs in this test. The two connections carry opposite settings, so
    // one commit and one rollback show that each is ended by its own DBParm.
    rt_stop_run(s);
    EXPECT_EQ(tst.times(DBIREQ_COMMIT), 1);
    EXPECT_EQ(tst.times(DBIREQ_ROLLBACK), 1);
    EXPECT_EQ(tst.times(DBIREQ_DISCONNECT), 2);
    EXPECT_EQ(s.get()->connections, nullptr);
}

TEST_F(Connections, AutocommitAndDBParmUpdatesOfAConnectedObject)
{
    OB_RTINST* t = transaction();
    statement("SM_DBSTART", t);
    tst.reset();
    // Switching autocommit on commits the open transaction; off again starts one.
    ob_set_int_field(s, t, RTDB_TR_AUTOCOMMIT, 1);
    rtdb_transaction_field_update(s, t, RTDB_TR_AUTOCOMMIT);
    EXPECT_EQ(tst.requests(), std::vector<long>{DBIREQ_COMMIT});
    // Announcing the field again with its value unchanged must send nothing, so the count stays at
    // 1. A second commit here would mean that the update acts on the announcement rather than on a
    // change.
    rtdb_transaction_field_update(s, t, RTDB_TR_AUTOCOMMIT);
    EXPECT_EQ(tst.count(), 1);
    ob_set_int_field(s, t, RTDB_TR_AUTOCOMMIT, 0);
    rtdb_transaction_field_update(s, t, RTDB_TR_AUTOCOMMIT);
    EXPECT_EQ(tst.times(DBIREQ_START_TRAN), 1);
    set_text(t, RTDB_TR_DBPARM, "SQLCache=5");
    rtdb_transaction_field_update(s, t, RTDB_TR_DBPARM);
    EXPECT_EQ(tst.times(DBIREQ_NEW_DBPARM), 1);
    // Other fields and unconnected objects are left alone.
    const long before = tst.count();
    rtdb_transaction_field_update(s, t, RTDB_TR_LOGIN_A);
    rtdb_transaction_field_update(s, transaction(), RTDB_TR_AUTOCOMMIT);
    EXPECT_EQ(tst.count(), before);
}

// A script's assignment to sqlca.autocommit or sqlca.dbparm announces the field through the
// interpreter's field-update row, which the window layer hands on to the transaction's session
// (no window runs here).
TEST_F(Connections, FieldUpdatesOfATransactionObjectReachItsSession)
{
    OB_RTINST* t = system_object(kTransactionClass);
    ASSERT_NE(t, nullptr);
    set_text(t, RTDB_TR_DBMS, "TST");
    statement("SM_DBSTART", t);
    ASSERT_EQ(code(t), 0) << err(t);
    tst.reset();
    // The next calls go through this pointer, so the test stops here if the row is not filled.
    ASSERT_NE(rt_hooks().field_update, nullptr);
    ob_set_int_field(s, t, RTDB_TR_AUTOCOMMIT, 1);
    rt_hooks().field_update(s, t, RTDB_TR_AUTOCOMMIT, 0);
    EXPECT_EQ(tst.requests(), std::vector<long>{DBIREQ_COMMIT});
    set_text(t, RTDB_TR_DBPARM, "SQLCache=5");
    rt_hooks().field_update(s, t, RTDB_TR_DBPARM, 0);
    EXPECT_EQ(tst.times(DBIREQ_NEW_DBPARM), 1);
    // Another class's field 13 is no autocommit.
    const long before = tst.count();
    rt_hooks().field_update(s, area(), RTDB_TR_AUTOCOMMIT, 0);
    EXPECT_EQ(tst.count(), before);
    statement("SM_DBSTOP", t);
}

TEST_F(Connections, AConnectionFromOutsideIsNeverDisconnectedHere)
{
    DBI_SESSION* session = nullptr;
    // The session is opened directly on the driver interface, so the transaction object knows
    // nothing of it until rtdb_set_transaction attaches it.
    DBI_LogIn(s.get()->storage, "TST", "a", "b", "c", "", 0, &session);
    ASSERT_NE(session, nullptr);
    OB_RTINST* t = transaction();
    rtdb_set_transaction(s, t, session, 1);
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, t, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->outside, 1);
    EXPECT_EQ(c->session, session);
    tst.reset();
    statement("SM_DBSTOP", t);
    EXPECT_EQ(tst.times(DBIREQ_DISCONNECT), 0);
    EXPECT_EQ(rtdb_transaction_resolve(s, t, 1), nullptr);
    // The record is already gone after the disconnect. Detaching again, with the session or with
    // null, must be harmless and leave nothing to resolve.
    rtdb_set_transaction(s, t, session, 0);
    rtdb_set_transaction(s, t, nullptr, 0);
    EXPECT_EQ(rtdb_transaction_resolve(s, t, 1), nullptr);
    // Whoever opened the session ends it: SM_DBSTOP dropped the record but left the session open,
    // so the test disconnects it.
    DBI_Disconnect(session);
}


TEST_F(Connections, SetTransPoolChecksItsArguments)
{
    // Refused are a minimum of 0, a minimum above the maximum, and then valid numbers while a
    // transaction is connected. The same valid call succeeds once that transaction has
    // disconnected.
    EXPECT_EQ(set_pool(s, 0, 2, 1), -1);
    EXPECT_EQ(set_pool(s, 2, 1, 1), -1);
    OB_RTINST* t = transaction();
    statement("SM_DBSTART", t);
    EXPECT_EQ(set_pool(s, 1, 2, 1), -1);
    statement("SM_DBSTOP", t);
    EXPECT_EQ(set_pool(s, 1, 2, 1), 1);
    // A new pool replaces the old one, whose idle sessions are disconnected.
    statement("SM_DBSTART", t);
    statement("SM_DBSTOP", t);
    // The disconnect above left its session idle in the pool, so replacing the pool must add
    // exactly one driver disconnect.
    const long disconnects = tst.times(DBIREQ_DISCONNECT);
    EXPECT_EQ(set_pool(s, 1, 1, 1), 1);
    EXPECT_EQ(tst.times(DBIREQ_DISCONNECT), disconnects + 1);
    statement("SM_DBSTART", t);
    EXPECT_EQ(code(t), 0);
}

TEST_F(Connections, ThePoolReusesSessionsOfTheSameCredentialsOnly)
{
    ASSERT_EQ(set_pool(s, 1, 2, 1), 1);
    OB_RTINST* t = transaction();
    statement("SM_DBSTART", t);
    // The session's address is kept to be compared after the reconnect. It stays meaningful
    // because a pooled disconnect returns the session instead of ending it.
    DBI_SESSION* first = rtdb_transaction_resolve(s, t, 1)->session;
    statement("SM_DBSTOP", t);
    EXPECT_EQ(tst.times(DBIREQ_POOL_RETURN), 1);
    EXPECT_EQ(tst.times(DBIREQ_DISCONNECT), 0);
    statement("SM_DBSTART", t);
    EXPECT_EQ(code(t), 0);
    EXPECT_EQ(rtdb_transaction_resolve(s, t, 1)->session, first);
    // The count still stands at the first connect's login: taking a session from the pool sends
    // POOL_REUSE in place of a new login.
    EXPECT_EQ(tst.times(DBIREQ_LOGIN), 1);
    EXPECT_EQ(tst.times(DBIREQ_POOL_REUSE), 1);
    statement("SM_DBSTOP", t);

    // Another password gets a session of its own, never the pooled one.
    set_text(t, RTDB_TR_LOGIN_C, "LOGPASS");
    statement("SM_DBSTART", t);
    EXPECT_EQ(code(t), 0);
    // The maximum of 2 leaves room for a second session beside the idle one, so the connect
    // succeeds with a login of its own.
    EXPECT_NE(rtdb_transaction_resolve(s, t, 1)->session, first);
    EXPECT_EQ(tst.times(DBIREQ_LOGIN), 2);
    EXPECT_EQ(tst.times(DBIREQ_POOL_REUSE), 1);
}

TEST_F(Connections, AnExhaustedPoolFailsAfterTheWait)
{
    // The pool holds at most two sessions and waits one second, so the connects of a and b fill it
    // and the one of c has to wait.
    ASSERT_EQ(set_pool(s, 1, 2, 1), 1);
    OB_RTINST* a = transaction();
    OB_RTINST* b = transaction();
    OB_RTINST* c = transaction();
    statement("SM_DBSTART", a);
    statement("SM_DBSTART", b);
    ASSERT_EQ(code(b), 0);
    const DWORD before = GetTickCount();
    statement("SM_DBSTART", c);
    // The bound is a little under the 1000 ms wait because GetTickCount advances in coarse steps.
    // The unsigned difference stays right even if the counter wraps in between.
    EXPECT_GE(GetTickCount() - before, 900u);
    EXPECT_EQ(code(c), -1);
    // The failed connect gives code 999 with an empty text. The cause is spelled out by the next
    // statement on the object, whose "not connected" message gains the pool limit.
    EXPECT_EQ(native(c), 999);
    EXPECT_EQ(err(c), "");
    EXPECT_EQ(rtdb_transaction_resolve(s, c, 1), nullptr);
    statement("SM_DBCOMMIT", c);
    EXPECT_EQ(err(c), "Transaction not connected. Transaction Pool limit exceeded");
    statement("SM_DBSTOP", a);
    statement("SM_DBSTOP", b);
}

}  // namespace

namespace {

// DBHandle([kind]) on a transaction object: the driver's native handle of its connection.
TEST_F(Connections, DBHandleAnswersTheConnectionsHandleOfEachKind)
{
    OB_RTINST* t = transaction();
    set_text(t, RTDB_TR_TEXT, "old");
    OT_RETURN_VAL r = call_builtin(fnDBHandle, t, {});
    // Without a connection the result is a plain 0, not null, and the reason is found in the
    // status fields.
    EXPECT_EQ(r.node.data, 0u) << "no connection: 0";
    EXPECT_EQ(r.node.flags & OT_FLAG_NULL, 0);
    EXPECT_EQ(code(t), -1);
    EXPECT_EQ(err(t), "Transaction not connected");
    EXPECT_EQ(tst.count(), 0);

    ASSERT_EQ(statement("SM_DBSTART", t).code, RT_EXEC_OK);
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, t, 1);
    ASSERT_NE(c, nullptr);
    const long requests = tst.times(DBIREQ_DB_HANDLE);
    // kind 100 is the session block itself, without asking the driver
    EXPECT_EQ(call_builtin(fnDBHandle, t, {integer(100, OT_TYPE_UINT)}).node.data, reinterpret_cast<unsigned long>(c->session));
    EXPECT_EQ(tst.times(DBIREQ_DB_HANDLE), requests);
    // another kind asks the driver, which answers in place of the block's address
    EXPECT_EQ(call_builtin(fnDBHandle, t, {integer(7, OT_TYPE_UINT)}).node.data, reinterpret_cast<unsigned long>(c->session));
    ASSERT_EQ(tst.times(DBIREQ_DB_HANDLE), requests + 1);
    // The kind passed by the script must reach the driver unchanged in the request block.
    EXPECT_EQ(tst.last(DBIREQ_DB_HANDLE)->block.arg_int, 7);
    // kind 0 (the default) is the driver's native handle
    c->session->native_handle = 0x5150;
    // Leaving the argument out and passing 0 must agree; both give the value just stored in the
    // session.
    EXPECT_EQ(call_builtin(fnDBHandle, t, {}).node.data, 0x5150u);
    EXPECT_EQ(call_builtin(fnDBHandle, t, {integer(0, OT_TYPE_UINT)}).node.data, 0x5150u);
    // The node holds data 0 together with the null flag. The flag has to be tested before the
    // data, or the call would be taken for kind 0 and answer 0x5150.
    EXPECT_NE(call_builtin(fnDBHandle, t, {OT_DATA_NODE{0, static_cast<unsigned short>(OT_FLAGS_INLINE16 | OT_FLAG_NULL), OT_TYPE_UINT}}).node.flags & OT_FLAG_NULL, 0)
        << "a null kind gives null";
}

}  // namespace
