// A hosting transaction server (a fake installed through the interface's hook rows), the DB
// control object and the statement cache.
#include "tests/database/fixture.h"

using dbtest::DbiTest;

namespace {

// The fake's answers are settable fields and its votes are counters, so a test can change what the
// host says and then check what the interface asked of it. The hook lambdas capture nothing, which
// is why this state lives in the global g_server. ServerTest installs the hooks around each test
// and puts the previous ones back. The tests on the DB control object and the statement cache
// below do without the fake and work on the real objects.
struct FakeServer {
    long hosts = 1;
    long in_txn = 1;
    long owns = 1;
    int disabled = 0, enabled = 0, completed = 0, aborted = 0;
};
FakeServer g_server;

class ServerTest : public DbiTest {
protected:
    void SetUp() override
    {
        DbiTest::SetUp();
        // The counters are global and would carry over from one test to the next. By default a
        // server hosts the process, a transaction is running and the connection is owned by it.
        g_server = FakeServer{};
        DBI_TXN_SERVER_HOOKS fake{};
        fake.which = [] { return g_server.hosts; };
        fake.is_in_txn = [] { return g_server.in_txn; };
        fake.disable_commit = [] { ++g_server.disabled; };
        fake.enable_commit = [] { ++g_server.enabled; };
        fake.set_complete = [] { ++g_server.completed; };
        fake.set_abort = [] { ++g_server.aborted; };
        fake.owns_connection = [](const char*, long) { return g_server.owns; };
        previous = dbi_exchange_txn_server_hooks(fake);
    }
    void TearDown() override
    {
        // The previous hooks must be back before other fixtures run, or their log-ins would also
        // appear to be hosted.
        dbi_exchange_txn_server_hooks(previous);
        DbiTest::TearDown();
    }
    DBI_TXN_SERVER_HOOKS previous{};
};

TEST_F(ServerTest, DriverWithoutServerTransactionsFailsTheLogIn)
{
    DBI_SESSION* s = login("CacheName='pool'");
    // A refused log-in still returns a session that carries the error, so it has to be terminated
    // like a good one. The single recorded request shows that the log-in stopped before anything
    // else was sent.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->status, 999);
    EXPECT_EQ(s->return_code, -1);
    EXPECT_STREQ(s->message, "Database does not support the transaction server");
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_SERVER_TRANSACTIONS}));
    EXPECT_EQ(g_server.disabled, 1);
    DBI_TerminateSQL(s);
}

TEST_F(ServerTest, CommitBecomesAVoteOrIsRefusedWithUseContextObject)
{
    tst.answer(DBIREQ_SERVER_TRANSACTIONS, 0, 0, 1, "");
    DBI_SESSION* s = login("");
    ASSERT_EQ(s->status, 0);
    EXPECT_EQ(g_server.disabled, 1);  // for the duration of the log-in
    EXPECT_EQ(g_server.enabled, 1);
    tst.reset();
    // The reset has dropped the answer, and both the commit and the rollback ask the driver again
    // whether it supports server transactions.
    tst.answer(DBIREQ_SERVER_TRANSACTIONS, 0, 0, 1, "");
    DBI_Commit(s);
    DBI_RollBack(s);
    // The commit became set_complete and the rollback set_abort. The request list confirms that no
    // commit or rollback went to the driver.
    EXPECT_EQ(g_server.completed, 1);
    EXPECT_EQ(g_server.aborted, 1);
    EXPECT_EQ(s->server_controlled, 1);
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_SERVER_TRANSACTIONS, DBIREQ_SERVER_TRANSACTIONS}));
    DBI_StartTran(s);
    // The count is still 2: under server control, starting a transaction sends nothing.
    EXPECT_EQ(tst.count(), 2);
    DBI_TerminateSQL(s);

    tst.reset();
    tst.answer(DBIREQ_SERVER_TRANSACTIONS, 0, 0, 1, "");
    s = login("UseContextObject='Yes'");
    EXPECT_EQ(s->server_controlled, 1);
    DBI_Commit(s);
    EXPECT_EQ(s->status, 999);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the message and leaves the rest open.
    EXPECT_EQ(std::string(s->message).rfind("Use of COMMIT/ROLLBACK is not supported", 0), 0u);
    EXPECT_EQ(tst.last(DBIREQ_COMMIT), nullptr);
    DBI_TerminateSQL(s);
}

TEST_F(ServerTest, OutsideAServerTransactionRequestsGoToTheDriver)
{
    // No answer for server transactions is prepared here, and the log-in succeeds all the same,
    // since the host reports no running transaction.
    g_server.in_txn = 0;
    DBI_SESSION* s = login("");
    ASSERT_EQ(s->status, 0);
    DBI_Commit(s);
    EXPECT_NE(tst.last(DBIREQ_COMMIT), nullptr);
    DBI_TerminateSQL(s);
}

TEST_F(ServerTest, PrivateLibraryReferenceIsNotKeptUnderAServer)
{
    tst.answer(DBIREQ_SERVER_TRANSACTIONS, 0, 0, 1, "");
    DBI_SESSION* s = nullptr;
    DBI_LogIn(storage, "TST", "a", "b", "c", "", DBI_FLAG_PRIVATE_LIBRARY | 0x4, &s);
    ASSERT_NE(s, nullptr);
    // Only the private library bit is removed; the other flag passed in must survive.
    EXPECT_EQ(s->flags, 0x4u);
    DBI_TerminateSQL(s);
}

TEST(DbControl, InterfaceReferencesAndKinds)
{
    IUnknown* control = nullptr;
    ASSERT_EQ(QW_CreateDBControl(0, "one", nullptr, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_NE(control, nullptr);
    const GUID iid = {0x9E025260, 0xF401, 0x11D1, {0xAC, 0x3D, 0x00, 0x60, 0x97, 0x55, 0x8E, 0x28}};
    void* same = nullptr;
    // The successful query adds a reference, while the refused one for IDispatch does not. The
    // count is thus 2 before the release, which leaves 1.
    EXPECT_EQ(control->QueryInterface(iid, &same), S_OK);
    EXPECT_EQ(same, control);
    EXPECT_EQ(control->QueryInterface(IID_IDispatch, &same), E_NOINTERFACE);
    EXPECT_EQ(control->Release(), 1u);

    typedef HRESULT(WINAPI * GetKindFn)(IUnknown*, long*);
    typedef HRESULT(WINAPI * MakeKind2Fn)(IUnknown*, long);
    typedef HRESULT(WINAPI * GetStringFn)(IUnknown*, IUnknown**);
    // The first word of a COM object points to its function table, whose slots 0 to 2 belong to
    // IUnknown. The methods are called by slot number with the object as explicit first argument,
    // so reordering them in the interface would break these calls.
    void** table = *reinterpret_cast<void***>(control);
    auto get_kind = reinterpret_cast<GetKindFn>(table[5]);
    auto make_kind2 = reinterpret_cast<MakeKind2Fn>(table[12]);
    auto get_string2 = reinterpret_cast<GetStringFn>(table[7]);
    long kind = -1;
    EXPECT_EQ(get_kind(control, nullptr), E_INVALIDARG);
    EXPECT_EQ(make_kind2(control, 0), E_INVALIDARG);
    EXPECT_EQ(make_kind2(control, 9), S_OK);
    EXPECT_EQ(get_kind(control, &kind), S_OK);
    EXPECT_EQ(kind, 2);
    // The variable starts out non-null, so the null afterwards shows that the call wrote it and
    // reports success even without a string.
    IUnknown* text = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(get_string2(control, &text), S_OK);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(control->Release(), 0u);
}

TEST_F(DbiTest, StatementCacheKeepsTheMostRecentlyGivenBack)
{
    DBI_SESSION* s = login("SQLCache=2");
    auto* cache = static_cast<DBI_SQLCACHE*>(s->sql_cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_STREQ(DBI_SQLCacheStatistics(s, 0), "");
    for (const char* sql : {"  select a", "select b", "\tselect c"}) {
        DBI_SQLCACHE_ENTRY* entry = nullptr;
        DBI_SQLCacheRegisterSQLStatement(s, sql, nullptr, &entry);
        DBI_SQLCacheMakeSQLStatementAvailable(s, entry, cache);
    }
    ASSERT_EQ(cache->entries->count, 2);
    // The entry given back last stands first, and leading blanks and tabs are not part of the
    // stored text. With room for two, the third statement pushes out the oldest.
    EXPECT_STREQ(static_cast<DBI_SQLCACHE_ENTRY*>(cache->entries->first->data)->sql, "select c");
    EXPECT_STREQ(static_cast<DBI_SQLCACHE_ENTRY*>(cache->entries->last->data)->sql, "select b");
    EXPECT_EQ(tst.last(DBIREQ_247) != nullptr, true);  // a was discarded through the driver

    DBI_SQLCACHE_ENTRY* hit = nullptr;
    // The leading blank does not prevent the match. A hit also takes the entry out of the cache,
    // so it belongs to the caller until it is given back or discarded.
    DBI_SQLCacheRequestSqlStatement(s, cache, " select b", &hit);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->uses, 1u);
    DBI_SQLCACHE_ENTRY* miss = reinterpret_cast<DBI_SQLCACHE_ENTRY*>(1);
    DBI_SQLCacheRequestSqlStatement(s, cache, "select d", &miss);
    EXPECT_EQ(miss, nullptr);
    DBI_SQLCacheRequestSqlStatement(s, cache, "SELECT C", &miss);
    EXPECT_EQ(miss, nullptr);  // exact and case-sensitive
    // The hit is "select b", and the misses are "select d" and "SELECT C". One entry is left
    // because the hit was taken out of the two.
    EXPECT_STREQ(DBI_SQLCacheStatistics(s, 1), "1 Cache Hits,2 Cache Misses,1 entries in Cache");
    EXPECT_EQ(s->return_data, DBI_SQLCacheStatistics(s, 0));

    // A statement given back without an entry is reported to the driver; the block is kept.
    s->request = 23;
    s->status = 5;
    DBI_SQLCacheMakeSQLStatementAvailable(s, nullptr, cache);
    EXPECT_STREQ(reinterpret_cast<const char*>(tst.last(DBIREQ_241)->block.arg_ptr),
                 "assertion failed! pEntry && pListqwdbi6");
    EXPECT_EQ(s->request, 23);
    EXPECT_EQ(s->status, 5);
    // This entry was not given back, so the cache's list no longer reaches it and it is discarded
    // separately before the session ends.
    DBI_SQLCacheDiscardEntry(s, hit, 1);
    DBI_Disconnect(s);
}

TEST_F(DbiTest, StatementCacheWithoutSizeKeepsOnlyTheLast)
{
    DBI_SESSION* s = login("");
    auto* cache = static_cast<DBI_SQLCACHE*>(s->sql_cache);
    for (const char* sql : {"select a", "select b"}) {
        DBI_SQLCACHE_ENTRY* entry = nullptr;
        DBI_SQLCacheRegisterSQLStatement(s, sql, nullptr, &entry);
        DBI_SQLCacheMakeSQLStatementAvailable(s, entry, cache);
    }
    // Without SQLCache in the parameters there is still a cache, but giving back the second
    // statement pushes out the first.
    ASSERT_EQ(cache->entries->count, 1);
    EXPECT_STREQ(static_cast<DBI_SQLCACHE_ENTRY*>(cache->entries->first->data)->sql, "select b");
    DBI_Disconnect(s);
}

TEST_F(DbiTest, CachedDescribeRebuildsTheColumnRecords)
{
    DBI_SESSION* s = login("SQLCache=1");
    shlist* columns = shlist_new(storage, nullptr);
    auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(storage, sizeof(DBI_COLUMN), nullptr));
    memset(c, 0, sizeof *c);
    c->name = qwstg_strdup(storage, "id", nullptr);
    c->length = 44;
    c->type = 5;
    c->nulls = 21;
    c->word_122 = 9;
    // Pointing the field at the record itself makes it non-null, so the null in the rebuilt record
    // below proves that it was dropped.
    c->data = c;  // not kept
    shlist_insert(columns, c);
    DBI_SQLCACHE_ENTRY* entry = nullptr;
    DBI_SQLCacheRegisterSQLStatement(s, "select id from t", nullptr, &entry);
    DBI_SQLCacheRegisterDescribe(s, entry, columns);
    shlist* rebuilt = DBI_SQLCacheRequestDescribe(s, entry);
    ASSERT_NE(rebuilt, nullptr);
    auto* r = static_cast<DBI_COLUMN*>(rebuilt->first->data);
    EXPECT_STREQ(r->name, "id");
    // The name must be a copy at another address; the described columns and the rebuilt ones do
    // not share their strings.
    EXPECT_NE(r->name, c->name);
    EXPECT_EQ(r->length, 44);
    EXPECT_EQ(r->type, 5);
    EXPECT_EQ(r->nulls, 21);
    EXPECT_EQ(r->word_122, 9);
    EXPECT_EQ(r->data, nullptr);
    // The entry was registered but never given back to the cache, so the test discards it itself.
    DBI_SQLCacheDiscardEntry(s, entry, 1);
    DBI_Disconnect(s);
}

} // namespace
