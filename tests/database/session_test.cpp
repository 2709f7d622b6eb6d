// Driver binding and the session lifecycle against the recording driver.
#include "tests/database/fixture.h"
#include "tests/support/file_bytes.h"

using dbtest::DbiTest;
using dbtest::u32_at;

namespace {

// The kind's first three characters are taken with their case kept and the rest dropped, so "Trace
// ODBC" gives "Tra". A shorter kind is used whole without padding: "DB" gives qwDB90.dll and "X"
// gives qwX90.dll.
TEST(DbiBinding, LibraryNameIsQwThenThreeCharactersOfTheKindThen90)
{
    struct Case {
        const char* kind;
        const char* name;
    } cases[] = {{"ODBC", "qwODB90.dll"}, {"Trace ODBC", "qwTra90.dll"}, {"DB", "qwDB90.dll"},
                 {"X", "qwX90.dll"}, {"SQLite", "qwSQL90.dll"}};
    for (const Case& c : cases) {
        // The longest name is 2 + 3 + 2 + 4 = 11 characters plus the terminator, so 32 bytes leave
        // ample room.
        char buffer[32] = {};
        DBI_LibraryName(nullptr, 0, buffer, c.kind, nullptr);
        EXPECT_STREQ(buffer, c.name) << c.kind;
    }
}

TEST(DbiBinding, EntryIsQwDbRoutExceptForTheTraceDriver)
{
    HMODULE module = LoadLibraryA("qwTST90.dll");
    ASSERT_NE(module, nullptr);
    // The name must be a writable array, because the call lowercases it in place, as the second
    // check shows. A string literal here would be undefined behaviour.
    char name[] = "qwTST90.DLL";
    EXPECT_EQ(QWGetDBIProc(name, module), reinterpret_cast<void*>(GetProcAddress(module, "QW_DB_Rout")));
    EXPECT_STREQ(name, "qwtst90.dll");
    // The file name alone decides which export is looked up, and its case does not matter. There
    // is no fallback to QW_DB_Rout when the trace export is absent.
    char trace[] = "QWTRA90.DLL";
    EXPECT_EQ(QWGetDBIProc(trace, module), nullptr);  // the recording driver has no TraceMainDispatcher
    FreeLibrary(module);
}

// The prefix is matched without regard to case, while the message repeats the kind as the caller
// spelled it. A session is still handed back so that the caller can read the error, and the caller
// has to end it.
TEST_F(DbiTest, KindsBeginningWithSqlAreNotSupportedAndLoadNothing)
{
    for (const char* kind : {"SQLite", "sqlserver"}) {
        DBI_SESSION* s = nullptr;
        DBI_LogIn(storage, kind, "a", "b", "c", nullptr, 0, &s);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->status, 999);
        EXPECT_EQ(s->return_code, -1);
        EXPECT_EQ(std::string(s->message), std::string("DBMS ") + kind + " is not supported in your current installation.");
        EXPECT_EQ(s->module, nullptr);
        DBI_TerminateSQL(s);
    }
    // Neither the refused log-in nor ending a session without a module sends a request.
    EXPECT_EQ(tst.count(), 0);
}

// This kind passes the prefix check and fails only when its library is loaded, yet the caller sees
// the same status and message. The test relies on no library of the derived name, qwNOP90.dll,
// being found.
TEST_F(DbiTest, MissingLibraryIsNotSupported)
{
    DBI_SESSION* s = nullptr;
    DBI_LogIn(storage, "NOPE", "a", "b", "c", nullptr, 0, &s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->status, 999);
    EXPECT_STREQ(s->message, "DBMS NOPE is not supported in your current installation.");
    DBI_TerminateSQL(s);
}

// The driver reads the block by byte offset, so these numbers are a binary contract: moving a
// field in the session breaks it. Pointers are read as 32-bit values, which holds only in a 32-bit
// build.
TEST_F(DbiTest, LogInSendsTheTextsAtTheirOffsetsAndConnectKeepsEarlierTexts)
{
    DBI_SESSION* s = login("SQLCache=3", "srv", "id", "pw");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->status, 0);
    const TST_RECORD* r = tst.last(DBIREQ_LOGIN);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(u32_at(&r->block, 255), 35u);
    // The offsets do not follow the argument order: the second log-in text lies at 407, before the
    // first at 411.
    EXPECT_STREQ(reinterpret_cast<const char*>(u32_at(&r->block, 411)), "srv");
    EXPECT_STREQ(reinterpret_cast<const char*>(u32_at(&r->block, 407)), "id");
    EXPECT_STREQ(reinterpret_cast<const char*>(u32_at(&r->block, 415)), "pw");
    EXPECT_STREQ(reinterpret_cast<const char*>(u32_at(&r->block, 439)), "SQLCache=3");
    EXPECT_STREQ(reinterpret_cast<const char*>(&r->block) + 279, "TST");
    EXPECT_EQ(u32_at(&r->block, 271), reinterpret_cast<uintptr_t>(GetProcAddress(tst.module, "QW_DB_Rout")));
    // The statement cache starts at log-in with the DBParm's size.
    ASSERT_NE(s->sql_cache, nullptr);
    EXPECT_EQ(static_cast<DBI_SQLCACHE*>(s->sql_cache)->maximum, 3u);

    DBI_Connect(s, "db", "user", "dbpass", "extra");
    r = tst.last(DBIREQ_CONNECT);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(u32_at(&r->block, 423)), "db");
    EXPECT_STREQ(reinterpret_cast<const char*>(u32_at(&r->block, 431)), "user");
    EXPECT_STREQ(reinterpret_cast<const char*>(u32_at(&r->block, 427)), "dbpass");
    EXPECT_STREQ(reinterpret_cast<const char*>(u32_at(&r->block, 435)), "extra");
    // A null argument keeps the text of the earlier connect, so only "db" is replaced and the
    // driver is sent "user" again.
    DBI_Connect(s, "db2", nullptr, nullptr, nullptr);
    r = tst.last(DBIREQ_CONNECT);
    EXPECT_STREQ(r->text[TST_CONNECT_A], "db2");
    EXPECT_STREQ(r->text[TST_CONNECT_B], "user");

    // Disconnecting sends the terminate request as well and ends the session, so no
    // DBI_TerminateSQL may follow it.
    DBI_Disconnect(s);
    std::vector<long> codes = tst.requests();
    std::vector<long> tail(codes.end() - 2, codes.end());
    EXPECT_EQ(tail, (std::vector<long>{DBIREQ_DISCONNECT, DBIREQ_TERMINATE}));
}

// The key is matched without regard to case, and a DBParm that lacks it still means commit:
// "SQLCache=2" and the empty text both give 1. A null DBParm is a case of its own and gives 0.
TEST_F(DbiTest, CommitOnDisconnectFollowsTheDbParm)
{
    struct Case {
        const char* dbparm;
        int expected;
    } cases[] = {
        {"commitondisconnect='No'", 0},
        {"CommitOnDisconnect='no',SQLCache=2", 0},
        {"COMMITONDISCONNECT='Yes'", 1},
        {"SQLCache=2", 1},
        {"", 1},
        {nullptr, 0},
        {"CommitOnDisconnect=No", 0},   // an unquoted word is a text value too
        {"CommitOnDisconnect=0", 0},
    };
    for (const Case& c : cases) {
        DBI_SESSION* s = login(c.dbparm);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->commit_on_disconnect, c.expected) << (c.dbparm ? c.dbparm : "(null)");
        DBI_TerminateSQL(s);
    }
}

TEST_F(DbiTest, FailedLogInKeepsTheDriverOutcomeAndTerminateEndsIt)
{
    // The arguments after the request are the status, the return code, the answer value and the
    // message.
    tst.answer(DBIREQ_LOGIN, 18456, -1, 0, "login failed");
    DBI_SESSION* s = login();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->status, 18456);
    EXPECT_EQ(s->return_code, -1);
    EXPECT_STREQ(s->message, "login failed");
    // The statement cache starts only after a successful log-in. The driver is bound by then,
    // though, so ending the session still sends a terminate request, with no disconnect before it.
    EXPECT_EQ(s->sql_cache, nullptr);
    DBI_TerminateSQL(s);
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_LOGIN, DBIREQ_TERMINATE}));
}

TEST_F(DbiTest, StorageIsReturnedAfterASessionEnds)
{
    qwstg_statistics before{}, after{};
    // The first count is taken before the log-in, so every block the session itself needs must be
    // back at the end too.
    qwstg_stat(storage, &before);
    DBI_SESSION* s = login("SQLCache=2,CacheName='x'");
    DBI_Connect(s, "a", "b", "c", "d");
    // These three blocks pass into the session's ownership: nothing here frees them, so the counts
    // match only if the disconnect does.
    s->work = qwstg_alc(storage, 100, nullptr);
    s->work2 = qwstg_alc(storage, 100, nullptr);
    s->extra_text = qwstg_strdup(storage, "extra", nullptr);
    DBI_SESSION* cursor = nullptr;
    tst.answer(DBIREQ_CURSOR_SHARES, 0, 0, 1, "");
    DBI_CursorConnect(s, &cursor);
    ASSERT_NE(cursor, nullptr);
    // The cursor ends first, while the parent it was cloned from still exists.
    DBI_Disconnect(cursor);
    DBI_Disconnect(s);
    qwstg_stat(storage, &after);
    EXPECT_EQ(after.used_blocks, before.used_blocks);
    EXPECT_EQ(after.bytes_in_use, before.bytes_in_use);
}

TEST_F(DbiTest, CursorConnectClonesWhenTheDriverSharesTheConnection)
{
    DBI_SESSION* s = login();
    DBI_Connect(s, "a", "b", "c", "d");
    // A nonzero handle lets the check below tell a copied value from a field that was merely
    // cleared.
    s->native_handle = 0x1234;
    // The parent gets a work block so that the null check on the clone proves something. A copied
    // pointer would be freed by both disconnects.
    s->work = qwstg_alc(storage, 16, nullptr);
    tst.reset();
    tst.answer(DBIREQ_CURSOR_SHARES, 0, 0, 1, "");
    DBI_SESSION* cursor = nullptr;
    DBI_CursorConnect(s, &cursor);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_CURSOR_BEGIN, DBIREQ_CURSOR_SHARES, DBIREQ_CURSOR_ATTACH,
                                                 DBIREQ_CONNECT, DBIREQ_CURSOR_CONNECTED}));
    const TST_RECORD* attach = tst.last(DBIREQ_CURSOR_ATTACH);
    // The attach request is sent on the clone's block, with the parent passed in arg_ptr.
    EXPECT_EQ(attach->address, cursor);
    EXPECT_EQ(attach->block.arg_ptr, reinterpret_cast<uintptr_t>(s));
    EXPECT_EQ(cursor->parent, s);
    EXPECT_EQ(cursor->native_handle, 0x1234u);
    EXPECT_EQ(cursor->work, nullptr);  // each allocation has one owner
    EXPECT_STREQ(cursor->connect_b, "b");
    // The text is equal but its address differs: the clone holds its own duplicate, so each
    // session can free its texts independently.
    EXPECT_NE(cursor->connect_b, s->connect_b);
    DBI_Disconnect(cursor);
    DBI_Disconnect(s);
}

// No answer is set for the share question, so the driver's reply counts as no. A log-in then takes
// the place of the attach, repeats the parent's DBParm, and leaves the new session without a
// parent.
TEST_F(DbiTest, CursorConnectLogsInAfreshWhenTheDriverDoesNotShare)
{
    DBI_SESSION* s = login("A=1");
    DBI_Connect(s, "a", "b", "c", "d");
    tst.reset();
    DBI_SESSION* cursor = nullptr;
    DBI_CursorConnect(s, &cursor);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_CURSOR_BEGIN, DBIREQ_CURSOR_SHARES, DBIREQ_LOGIN,
                                                 DBIREQ_CONNECT, DBIREQ_CURSOR_CONNECTED}));
    EXPECT_STREQ(tst.last(DBIREQ_LOGIN)->text[TST_DBPARM], "A=1");
    EXPECT_EQ(cursor->parent, nullptr);
    DBI_Disconnect(cursor);
    DBI_Disconnect(s);
}

TEST_F(DbiTest, GridCursorSessionFollowsTheDriverAnswers)
{
    DBI_SESSION* s = login();
    DBI_Connect(s, "a", "b", "c", "d");
    // The pointer starts as a non-null dummy, so the null below can only have been written by the
    // call.
    DBI_SESSION* cursor = reinterpret_cast<DBI_SESSION*>(1);
    DBI_RFCursorConnect(s, &cursor);
    EXPECT_EQ(cursor, nullptr);  // the driver offers no cursor session: the grid uses the session

    tst.reset();
    tst.answer(DBIREQ_CAN_CURSOR_SESSION, 0, 0, 1, "");
    tst.answer(DBIREQ_SHARE_CONNECTION, 0, 0, 1, "");
    // Both questions must be answered with 1 to get a clone. Unlike DBI_CursorConnect, this path
    // sends no begin or connected request around the attach and connect.
    DBI_RFCursorConnect(s, &cursor);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_CAN_CURSOR_SESSION, DBIREQ_SHARE_CONNECTION,
                                                 DBIREQ_CURSOR_ATTACH, DBIREQ_CONNECT}));
    DBI_Disconnect(cursor);

    // A failed attach drops the clone.
    tst.answer(DBIREQ_CURSOR_ATTACH, 7, -1, 0, "no");
    // The two yes answers given earlier still apply, so only the attach fails. The variable still
    // holds the address of the session just ended, and the call must overwrite it with null.
    DBI_RFCursorConnect(s, &cursor);
    EXPECT_EQ(cursor, nullptr);
    DBI_Disconnect(s);
}

// The driver is never asked about sharing here. The new session logs in and connects with the
// texts and DBParm of the given one.
TEST_F(DbiTest, BlobSessionIsAFreshConnectionOrNone)
{
    DBI_SESSION* s = login("P=1");
    DBI_Connect(s, "a", "b", "c", "d");
    DBI_SESSION* blob = nullptr;
    DBI_GetBlobConnect(s, &blob);
    ASSERT_NE(blob, nullptr);
    EXPECT_NE(blob, s);
    EXPECT_STREQ(blob->connect_a, "a");
    EXPECT_STREQ(blob->dbparm, "P=1");
    DBI_Disconnect(blob);

    tst.answer(DBIREQ_CONNECT, 5, -1, 0, "locked");
    tst.reset();
    tst.answer(DBIREQ_CONNECT, 5, -1, 0, "locked");
    DBI_GetBlobConnect(s, &blob);
    EXPECT_EQ(blob, nullptr);
    // After the failed connect the half-open session is disconnected and terminated inside the
    // call, so the caller gets null and has nothing to end.
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_LOGIN, DBIREQ_CONNECT, DBIREQ_DISCONNECT, DBIREQ_TERMINATE}));
    DBI_Disconnect(s);
}

TEST_F(DbiTest, DummyConnectBindsWithoutARequest)
{
    DBI_SESSION* s = nullptr;
    DBI_DummyConnect(storage, 0, "TST", nullptr, &s);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->entry, nullptr);
    EXPECT_STREQ(s->dbms, "TST");
    // The library is loaded and its entry found, but the driver has not been called. The count is
    // read before the session is ended.
    EXPECT_EQ(tst.count(), 0);
    DBI_TerminateSQL(s);
    // An unsupported kind gives a null session here, whereas DBI_LogIn returns one with status
    // 999.
    DBI_DummyConnect(storage, 0, "SQLite", nullptr, &s);
    EXPECT_EQ(s, nullptr);
}

TEST_F(DbiTest, DialogConnectSendsTheConnectRecord)
{
    // The record is filled by byte offset: the kind at 4, three log-in texts at 8 to 16, three
    // connect texts at 20 to 28, the fourth connect text at 42, the DBParm at 46 and the storage
    // handle at 50. The last three offsets are not multiples of four, hence memcpy.
    unsigned char record[64] = {};
    const char* texts[] = {"TST", "la", "lb", "lc", "ca", "cb", "cc"};
    const size_t offsets[] = {4, 8, 12, 16, 20, 24, 28};
    for (size_t i = 0; i < 7; ++i)
        memcpy(record + offsets[i], &texts[i], 4);
    const char* d = "cd";
    const char* parm = "SQLCache=1";
    memcpy(record + 42, &d, 4);
    memcpy(record + 46, &parm, 4);
    memcpy(record + 50, &storage, 4);
    record[54] = 0;
    record[55] = 1;
    DBI_SESSION* s = nullptr;
    DBI_DialogConnect(record, DBI_FLAG_FORCE_PROMPT, &s);
    ASSERT_NE(s, nullptr);
    const TST_RECORD* r = tst.last(DBIREQ_DIALOG_CONNECT);
    ASSERT_NE(r, nullptr);
    // The dialog request stands for both log-in and connect: no separate request is sent for
    // either, yet the statement cache is started.
    EXPECT_EQ(tst.count(), 1);
    EXPECT_EQ(r->block.arg_ptr, reinterpret_cast<uintptr_t>(record));
    EXPECT_EQ(r->block.prompt, 1);
    EXPECT_EQ(r->block.no_catalog, 1);
    EXPECT_STREQ(r->text[TST_LOGIN_A], "la");
    EXPECT_STREQ(r->text[TST_CONNECT_D], "cd");
    EXPECT_NE(s->sql_cache, nullptr);
    DBI_Disconnect(s);
}

// The handler is a plain function without a context argument, so it hands its result to the test
// through this variable.
long g_seen_count;
void QWAPI count_parms(DBI_SESSION* b)
{
    // The count is taken during the request, so the test does not depend on the entry list
    // outliving the call.
    g_seen_count = reinterpret_cast<shlist*>(b->arg_ptr)->count;
}

TEST_F(DbiTest, NewDbParmSendsTheEntriesAndResizesTheCache)
{
    DBI_SESSION* s = login("SQLCache=1");
    // The value -1 cannot be a real count, so a handler that never ran is told apart from an empty
    // list.
    g_seen_count = -1;
    tst.handler(DBIREQ_NEW_DBPARM, count_parms);
    DBI_NewDBParm(s, "SQLCache=5,Other='x'");
    EXPECT_EQ(g_seen_count, 2);
    EXPECT_STREQ(s->dbparm, "SQLCache=5,Other='x'");
    EXPECT_EQ(static_cast<DBI_SQLCACHE*>(s->sql_cache)->maximum, 5u);
    tst.reset();
    DBI_NewDBParm(s, "");
    EXPECT_EQ(tst.count(), 0);  // no entries, no request
    DBI_Disconnect(s);
}

} // namespace

namespace {

TEST_F(DbiTest, TraceDriverPassesRequestsOnAndKeepsSecretsOutOfItsLog)
{
    char folder[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "qtr", 0, file);
    // GetTempFileNameA with 0 creates the file to reserve the name. It is deleted so that the log
    // starts from nothing.
    DeleteFileA(file);
    // The second value holds semicolons and equals signs within its quotes, so a password is
    // nested inside a single DBParm entry.
    const std::string dbparm = std::string("TraceFile='") + file + "',ConnectString='DRIVER=x;UID=u;PWD=hunter2'";
    DBI_SESSION* s = nullptr;
    DBI_LogIn(storage, "Trace TST", "server", "logid", "s3cret-pass", dbparm.c_str(), 0, &s);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->status, 0) << s->message;
    // GetModuleHandleA adds no reference. It finds the trace library only because the session has
    // it loaded.
    EXPECT_EQ(s->entry, reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("qwTra90.dll"), "TraceMainDispatcher")));
    DBI_Connect(s, "db", "user", "dbpass-secret", "");
    // One step becomes two requests, prepare and execute. In the log the quoted 'x' stays
    // readable, while the word after pwd= is masked up to the semicolon.
    DBI_Step(s, "update t set a = 'x' where pwd=abc;");
    DBI_Disconnect(s);
    // The recording driver behind it saw every request, texts included.
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_LOGIN, DBIREQ_CONNECT, DBIREQ_PREPARE_IMMEDIATE,
                                                 DBIREQ_EXECUTE_IMMEDIATE, DBIREQ_DISCONNECT, DBIREQ_TERMINATE}));
    EXPECT_STREQ(tst.last(DBIREQ_LOGIN)->text[TST_LOGIN_C], "s3cret-pass");
    // The log is read after the disconnect, when the session no longer writes to it.
    const std::string log = qwt::file_bytes(file);
    EXPECT_NE(log.find("request 35 status 0 return 0"), std::string::npos) << log;
    EXPECT_NE(log.find("text update t set a = 'x' where pwd=***;"), std::string::npos) << log;
    // The log-in name and the word ConnectString must be missing as well, not just the passwords.
    for (const char* secret : {"s3cret-pass", "hunter2", "dbpass-secret", "ConnectString", "logid"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    DeleteFileA(file);
}

}  // namespace
