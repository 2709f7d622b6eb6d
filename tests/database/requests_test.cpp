// The request operations: what each sends, where multi-step operations stop, the marker rewrite,
// literals, handles and the procedure declarations.
#include "tests/database/fixture.h"

using dbtest::DbiTest;

namespace {

// Each test calls a request operation on a logged-in session and reads from the recorder tst which
// requests reached the driver, in which order and with which arguments. The set-up clears the
// recorder after the log-in, so the expected lists hold just the requests of the tested call.
// tst.reset() also drops prepared answers, which is why tests set them again after it. Handlers
// stand in for a driver that returns marker text, lists or quoted names through the session block.
class RequestTest : public DbiTest {
protected:
    void SetUp() override
    {
        DbiTest::SetUp();
        s = login();
        ASSERT_NE(s, nullptr);
        tst.reset();
    }
    void TearDown() override
    {
        DBI_Disconnect(s);
        DbiTest::TearDown();
    }
    DBI_SESSION* s = nullptr;
};

// No driver is needed here: the result depends on the status field of a zeroed block alone.
// Negative values count as errors too, and so does 100.
TEST(DbiErrorSql, StatusZeroOneAndTwoAreNoError)
{
    DBI_SESSION s{};
    struct Case {
        int status;
        long error;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {-1, 1}, {999, 1}, {100, 1}};
    for (const Case& c : cases) {
        s.status = c.status;
        EXPECT_EQ(DBI_ErrorSQL(&s), c.error) << c.status;
    }
}

TEST_F(RequestTest, StepAndCommandTranStopAtTheFirstError)
{
    DBI_Step(s, "update t set a = 1");
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_PREPARE_IMMEDIATE, DBIREQ_EXECUTE_IMMEDIATE}));
    EXPECT_STREQ(tst.last(DBIREQ_EXECUTE_IMMEDIATE)->text[TST_ARG_TEXT], "update t set a = 1");

    tst.reset();
    tst.answer(DBIREQ_PREPARE_IMMEDIATE, 2, 0, 0, "warning");  // a warning goes on
    DBI_Command_Tran(s, "delete from t");
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_START_TRAN, DBIREQ_PREPARE_IMMEDIATE,
                                                 DBIREQ_EXECUTE_IMMEDIATE, DBIREQ_COMMIT}));
    tst.reset();
    // With status 3 from the prepare, the list ends there: neither the execute nor the commit nor
    // a rollback follows, and the status stays in the session for the caller.
    tst.answer(DBIREQ_PREPARE_IMMEDIATE, 3, -1, 0, "syntax");
    DBI_Command_Tran(s, "delete from");
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_START_TRAN, DBIREQ_PREPARE_IMMEDIATE}));
    EXPECT_EQ(s->status, 3);
    tst.reset();
    tst.answer(DBIREQ_PREPARE_IMMEDIATE, 3, -1, 0, "syntax");
    DBI_Step(s, "x");
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_PREPARE_IMMEDIATE}));
}

TEST_F(RequestTest, ExecuteWithAFailingBindSendsNoExecute)
{
    tst.answer(DBIREQ_BIND, 12, -1, 0, "bind");
    // With 1 as the second argument a bind goes first, and its error 12 stops the operation. With
    // 0, as below, the execute is sent directly and carries the text.
    DBI_Execute(s, 1, nullptr);
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_BIND}));
    EXPECT_EQ(s->status, 12);
    tst.reset();
    DBI_Execute(s, 0, "select 1");
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_EXECUTE}));
    EXPECT_STREQ(tst.last(DBIREQ_EXECUTE)->text[TST_ARG_TEXT], "select 1");
}

// The handler answers with the address of this buffer, so it has to outlive the call. Both markers
// share it, so the rewrite must take over "@p1" before it asks for the next one.
char g_marker[16];
// arg_int carries the number of the marker, counted from 1, so the two markers of the test below
// become @p1 and @p2.
void QWAPI answer_marker(DBI_SESSION* b)
{
    wsprintfA(g_marker, "@p%d", b->arg_int);
    b->answer = reinterpret_cast<uintptr_t>(g_marker);
}

TEST_F(RequestTest, DescribeInputRewritesMarkersOutsideQuotes)
{
    tst.answer(DBIREQ_CAN_DESCRIBE_INPUT, 0, 0, 1, "");
    tst.handler(DBIREQ_MARKER_TEXT, answer_marker);
    // Of the five question marks two stand outside quotes, so two marker requests are expected,
    // both before the prepare. In 'it''s ?' the doubled quote must not end the literal, or its
    // question mark would be rewritten as well.
    DBI_DescribeInput(s, "select a from t where b = ? and c = '?' and d = \"?\" and e = 'it''s ?' and f=?");
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_CAN_DESCRIBE_INPUT, DBIREQ_MARKER_TEXT, DBIREQ_MARKER_TEXT,
                                                 DBIREQ_PREPARE_IMMEDIATE, DBIREQ_NEEDS_EXECUTE,
                                                 DBIREQ_EXECUTE_IMMEDIATE, DBIREQ_DESCRIBE_INPUT}));
    EXPECT_STREQ(tst.last(DBIREQ_PREPARE_IMMEDIATE)->text[TST_ARG_TEXT],
                 "select a from t where b = @p1 and c = '?' and d = \"?\" and e = 'it''s ?' and f=@p2");
    EXPECT_EQ(tst.last(DBIREQ_DESCRIBE_INPUT)->block.arg_int, 0);

    // A driver that needs no execute, and one that cannot describe at all.
    tst.reset();
    tst.answer(DBIREQ_CAN_DESCRIBE_OUTPUT, 0, 0, 1, "");
    // The answer 1 leaves the execute out of the sequence, while the default answer 0 in the first
    // part had it sent.
    tst.answer(DBIREQ_NEEDS_EXECUTE, 0, 0, 1, "");
    DBI_DescribeOutput(s, "select 1");
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_CAN_DESCRIBE_OUTPUT, DBIREQ_PREPARE_IMMEDIATE,
                                                 DBIREQ_NEEDS_EXECUTE, DBIREQ_DESCRIBE_OUTPUT}));
    tst.reset();
    // The reset dropped the earlier answer, so the driver now says 0 to the first question. The
    // operation ends there, before it looks at the marker.
    DBI_DescribeInput(s, "select ?");
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_CAN_DESCRIBE_INPUT}));
}

TEST_F(RequestTest, DbHandleOfKind100IsTheBlockItself)
{
    void* handle = nullptr;
    // Kind 100 is answered without the driver. Any handle of kind 0 comes from native_handle after
    // a request that carries the kind in arg_int.
    DBI_DBHandle(s, 100, &handle);
    EXPECT_EQ(handle, s);
    EXPECT_EQ(tst.count(), 0);
    s->native_handle = 77;
    DBI_DBHandle(s, 0, &handle);
    EXPECT_EQ(handle, reinterpret_cast<void*>(77));
    EXPECT_EQ(tst.last(DBIREQ_DB_HANDLE)->block.arg_int, 0);
}

TEST_F(RequestTest, LiteralRequests)
{
    char text[16] = "1,5";
    // With a positive size and a comma as decimal sign, the text is changed in place and the
    // driver is not asked. The size -2 below takes the other path and becomes a request.
    DBI_NumericString(s, text, sizeof text, ',', 0, 0);
    EXPECT_STREQ(text, "1.5");
    EXPECT_EQ(tst.count(), 0);
    DBI_NumericString(s, text, -2, '.', 1, 7);
    const TST_RECORD* r = tst.last(DBIREQ_NUMERIC_LITERAL);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->block.arg_ptr, reinterpret_cast<uintptr_t>(text));
    // The arguments travel in unsigned fields, so the negative size has to be cast back before it
    // is compared.
    EXPECT_EQ(static_cast<long>(r->block.arg_6), -2L);
    EXPECT_EQ(r->block.arg_7, 1u);

    // The buffer starts with other text to show that it is emptied, not left alone, when
    // delimiting is switched off.
    char out[32] = "junk";
    s->no_delimit = 1;
    DBI_DelimitReservedWord(s, "order", out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(tst.last(DBIREQ_DELIMIT), nullptr);
    s->no_delimit = 0;
    DBI_DelimitReservedWord(s, "order", out);
    r = tst.last(DBIREQ_DELIMIT);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->text[TST_ARG_TEXT], "order");
    // For "order" that is 2 * 5 for doubling each character, 2 for the enclosing quotes and 1 for
    // the terminator.
    EXPECT_EQ(r->block.arg_6, 13u);  // the room a fully quoted name may need

    char* copy = nullptr;
    DBI_DoubleTheQuotes(s, "O'Neil's", &copy);
    EXPECT_STREQ(copy, "O''Neil''s");
    DBI_FreeMem(s, copy);
    // A null input gives an allocated empty string, which is released like any other result.
    DBI_DoubleTheQuotes(s, nullptr, &copy);
    EXPECT_STREQ(copy, "");
    DBI_FreeMem(s, copy);
}

TEST_F(RequestTest, BlobRequestsClearTheirArgumentsAfterwards)
{
    // The value is just a recognisable pointer; nothing in the test dereferences it.
    tst.answer(DBIREQ_READ_BLOB, 0, 0, 0x5150, "");
    void* blob = nullptr;
    DBI_ReadBlob(s, storage, nullptr, "pic", "emp", "FROM emp WHERE id = 1", &blob);
    EXPECT_EQ(blob, reinterpret_cast<void*>(0x5150));
    // The record holds its own copy of the block, so the arguments can still be read here although
    // the session's fields are already cleared.
    const TST_RECORD* r = tst.last(DBIREQ_READ_BLOB);
    EXPECT_STREQ(reinterpret_cast<const char*>(r->block.arg_4), "pic");
    EXPECT_STREQ(reinterpret_cast<const char*>(r->block.arg_5), "emp");
    EXPECT_EQ(r->block.arg_6, reinterpret_cast<uintptr_t>(storage));
    EXPECT_STREQ(r->text[TST_ARG_TEXT], "FROM emp WHERE id = 1");
    // The fields are joined with OR, so the result is 0 only if each of them is 0.
    EXPECT_EQ(s->arg_4 | s->arg_5 | s->arg_6 | s->arg_7 | s->arg_8 | s->arg_ptr, 0u);
    EXPECT_EQ(DBI_GetDriverObjects(s, 1, nullptr), E_INVALIDARG);
}

TEST_F(RequestTest, TextServices)
{
    char* out = nullptr;
    // The tilde is the escape character and must itself be doubled; otherwise a literal "~r" in
    // the text would turn into a carriage return on the way back.
    DBI_CtrlChars2Text(s, "a~b\r\n", &out);
    EXPECT_STREQ(out, "a~~b~r~n");
    char* back = nullptr;
    DBI_Text2CtrlChars(s, out, &back);
    EXPECT_STREQ(back, "a~b\r\n");
    DBI_FreeMem(s, out);
    DBI_FreeMem(s, back);
    // The quoted 'x' passed as the exception stays as it is, while both letters of "xx" are
    // replaced separately.
    DBI_SearchReplace(s, "x 'x' xx", "x", "yy", "'x'", &out);
    EXPECT_STREQ(out, "yy 'x' yyyy");
    DBI_FreeMem(s, out);
    DBI_SearchReplace(s, "aaa", "a", "aa", nullptr, &out);
    EXPECT_STREQ(out, "aaaaaa");  // the scan goes on after the inserted text
    DBI_FreeMem(s, out);
}

/* A procedure list of the session's storage, as a driver answers it. */
void QWAPI answer_procedures(DBI_SESSION* b)
{
    // The list and its entries come from the session's storage, so the handler releases nothing
    // and hands over the list pointer as its answer.
    shlist* list = shlist_new(b->storage, nullptr);
    struct {
        const char* owner;
        const char* name;
        int type;
        int function;
    } rows[] = {{"dbo", "getrate", 6, 1}, {"user", "own_proc", 0, 0}};
    for (auto& row : rows) {
        auto* p = static_cast<DBI_PROC_ENTRY*>(qwstg_alc(b->storage, sizeof(DBI_PROC_ENTRY), nullptr));
        // The block is cleared first so that the fields not set here read as 0 or null.
        memset(p, 0, sizeof *p);
        strcpy(p->name, row.name);
        p->owner = qwstg_strdup(b->storage, row.owner, nullptr);
        p->type = row.type;
        p->is_function = row.function;
        shlist_insert(list, p);
    }
    b->answer = reinterpret_cast<uintptr_t>(list);
}
void QWAPI answer_parameters(DBI_SESSION* b)
{
    shlist* list = shlist_new(b->storage, nullptr);
    struct {
        const char* name;
        int type;
        int by_ref;
    } rows[] = {{"p", 1, 1}, {"q", 9, 0}};
    // Type 1 is declared as "string" and 9 as "datetime" in the test below, and by_reference adds
    // "ref".
    for (auto& row : rows) {
        auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(b->storage, sizeof(DBI_COLUMN), nullptr));
        memset(c, 0, sizeof *c);
        c->name = qwstg_strdup(b->storage, row.name, nullptr);
        c->type = row.type;
        c->by_reference = row.by_ref;
        shlist_insert(list, c);
    }
    b->columns = list;  // released with the session's storage
}

TEST_F(RequestTest, PublicProcedureNamesAndTheirDeclarations)
{
    // The log-in user is made the owner of own_proc, so the list shows that procedure without an
    // owner while getrate keeps its "dbo." prefix.
    s->connect_b = qwstg_strdup(storage, "user", nullptr);
    tst.handler(DBIREQ_PROC_LIST, answer_procedures);
    char buffer[64];
    EXPECT_EQ(DBI_PubProcList(s, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "dbo.getrate\r\nown_proc\r\n");
    EXPECT_EQ(tst.last(DBIREQ_PROC_LIST)->block.arg_ptr, 0u);
    // "dbo.getrate" and its line end take 13 characters, 14 with the terminator. Room for 13
    // therefore holds no entry and leaves the buffer empty; room for 14 holds the first, and -9999
    // reports that the second did not fit. Entries are never cut in the middle.
    EXPECT_EQ(DBI_PubProcList(s, buffer, 13), -9999);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(DBI_PubProcList(s, buffer, 14), -9999);
    EXPECT_STREQ(buffer, "dbo.getrate\r\n");

    tst.handler(DBIREQ_PROC_DESCRIBE, answer_parameters);
    char declaration[128];
    EXPECT_EQ(DBI_PubProcRPCSyntax(s, "dbo.getrate", declaration, sizeof declaration), 0);
    EXPECT_STREQ(declaration, "function long getrate(ref string p,datetime q) RPCFUNC ALIAS FOR \"dbo.getrate\"");
    EXPECT_EQ(tst.last(DBIREQ_PROC_LIST)->block.arg_ptr, 2u);  // the list of kind 2
    EXPECT_EQ(tst.last(DBIREQ_PROC_DESCRIBE)->block.describing_proc, 1);
    // The unqualified name is found, and the alias still names its owner. With is_function 0 the
    // declaration is a subroutine without a return type.
    EXPECT_EQ(DBI_PubProcRPCSyntax(s, "own_proc", declaration, sizeof declaration), 0);
    EXPECT_STREQ(declaration, "subroutine own_proc(ref string p,datetime q) RPCFUNC ALIAS FOR \"user.own_proc\"");
    EXPECT_EQ(DBI_PubProcRPCSyntax(s, "missing", declaration, sizeof declaration), 999);
    EXPECT_EQ(DBI_PubProcRPCSyntax(s, "own_proc", declaration, 20), -9999);
    // A driver error comes back as the function's own result, so callers can tell 42 from the
    // -9999 for too little room.
    tst.answer(DBIREQ_PROC_LIST, 42, -1, 0, "no list");
    EXPECT_EQ(DBI_PubProcList(s, buffer, sizeof buffer), 42);
}

// A name a"b becomes "a""b", six characters. The strict comparison keeps one place for the
// terminator, and a failed ASSERT returns before the copy can overrun the buffer.
void QWAPI delimit_with_quotes(DBI_SESSION* b)
{
    // Quotes the name, doubling any quote inside, within the room the interface gives.
    std::string out = "\"";
    for (const char* p = b->arg_text; *p; ++p) {
        if (*p == '"') out += '"';
        out += *p;
    }
    out += '"';
    ASSERT_LT(out.size(), b->arg_6);
    strcpy(reinterpret_cast<char*>(b->arg_ptr), out.c_str());
}

TEST_F(RequestTest, RpcAliasEscapesTheQuoteCharacterWithATilde)
{
    char* alias = nullptr;
    DBI_BuildRPCAlias(s, "own", "p", &alias);
    EXPECT_STREQ(alias, "own.p");
    tst.handler(DBIREQ_DELIMIT, delimit_with_quotes);
    // The driver turns a"b into "a""b", then each of its four quotes gets a tilde. Owner and name
    // are delimited separately, so the dot between them stays bare.
    DBI_BuildRPCAlias(s, "a\"b", "p", &alias);
    EXPECT_STREQ(alias, "~\"a~\"~\"b~\".~\"p~\"");
    // An empty owner drops the dot as well, so the alias does not begin with one.
    DBI_BuildRPCAlias(s, "", "p", &alias);
    EXPECT_STREQ(alias, "~\"p~\"");
}

} // namespace
