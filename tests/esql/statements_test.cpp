// Statements on the recording driver: the exact texts that reach it over the bind styles and
// literal modes, the bind parameter entries, singleton SELECT outcomes, cursors and their
// failures, and the runtime errors of null operands.
#include <functional>

#include "tests/esql/fixture.h"
#include "tests/interpreter/scripted_class.h"

using namespace esqltest;

namespace {

// What the driver saw of the pending parameter list at a prepare with parameters.
std::vector<std::string> g_markers;
// Runs parallel to g_markers: entry i of both comes from the same parameter. Only record_params
// clears it, so it is meaningful only after a prepare with parameters.
std::vector<int32_t> g_param_types;
// Walks the list the session's arg_ptr holds and copies name and type out of each DBI_PARAM, so
// the expectations can read them after the call without touching the list. A null list leaves both
// vectors empty.
void QWAPI record_params(DBI_SESSION* s)
{
    // Emptied on every call, so the vectors describe the latest prepare alone and do not grow from
    // one statement to the next.
    g_markers.clear();
    g_param_types.clear();
    auto* list = reinterpret_cast<shlist*>(s->arg_ptr);
    for (shlist_node* n = list ? list->first : nullptr; n; n = n->next) {
        auto* p = static_cast<DBI_PARAM*>(n->data);
        g_markers.push_back(p->name);
        g_param_types.push_back(p->type);
    }
}
// Runs as the handler of the login request, so the session already asks for double-quoted literals
// when the first statement is built.
void QWAPI double_quotes(DBI_SESSION* s) { s->dq_literals = 1; }

// Shared base of the tests here: connected() gives a transaction logged in on the recording
// driver, last_text() reads back what that driver was asked to run.
class Statements : public EsqlTest {
protected:
    // A bind_style of 0 makes the tests' values arrive as literals, 1 as numbered markers (:1, :2)
    // and 2 as question marks. With dq set, literals are quoted with double quotes.
    OB_RTINST* connected(long bind_style = 0, bool dq = false)
    {
        // The answer and the login handler are put in place before SM_DBSTART connects; a login
        // handler installed later would miss the login.
        tst.answer(DBIREQ_BIND_STYLE, 0, 0, static_cast<uintptr_t>(bind_style), nullptr);
        if (dq)
            tst.handler(DBIREQ_LOGIN, double_quotes);
        OB_RTINST* t = transaction();
        statement("SM_DBSTART", t);
        EXPECT_EQ(code(t), 0);
        return t;
    }
    // The text of the last statement the driver was asked to run.
    std::string last_text()
    {
        // Searches from the newest record back, so requests recorded after the statement, such as
        // a fetch or a cancel, are skipped. A request without a text gives "(null)" and no
        // matching request gives "(none)", so a failed expectation prints a readable value.
        for (long i = tst.count() - 1; i >= 0; --i) {
            const TST_RECORD* r = tst.record(i);
            if (r->block.request == DBIREQ_RUNTIME_EXECUTE || r->block.request == DBIREQ_PREPARE_PARMS ||
                r->block.request == DBIREQ_PREPARE)
                return r->present[TST_ARG_TEXT] ? r->text[TST_ARG_TEXT] : "(null)";
        }
        return "(none)";
    }
};

// Goes through the instruction itself, where most tests call the rtdb functions directly. The
// quote inside O'Neil has to be doubled in the literal, while the long is written bare.
TEST_F(Statements, AnInsertRunsThroughTheInstructionWithItsHostVariables)
{
    OB_RTINST* t = connected();
    const unsigned long ref = add({"INSERT INTO t VALUES (:a, :b)"});
    // The values are pushed in the order of :a and :b, then the transaction. The statement's
    // reference is split into two 16-bit operands, low word first: 0x00030012 would be written as
    // "18 3". The last operand, 2, is the number of host variables.
    qwt::RunResult r = sql("SM_PUSH_CONST_REF 7L\n SM_PUSH_CONST_STRING string(O'Neil)\n SM_PUSH_CONST_REF " +
                           ref_text(t) + "\n SM_DBINSERT " + std::to_string(ref & 0xFFFF) + " " +
                           std::to_string(ref >> 16) + " 2");
    EXPECT_EQ(r.code, RT_EXEC_OK);
    EXPECT_EQ(last_text(), "INSERT INTO t VALUES (7, 'O''Neil')");
    EXPECT_EQ(code(t), 0);
}

// Runs one UPDATE under each bind style and quoting mode. Only the quote character in use is
// doubled: with double quotes O'Neil stays as it is and the quotes around hi are doubled. Under
// marker styles the text carries no value at all.
TEST_F(Statements, ValuesAreWrittenAsLiteralsOrMarkersAsTheConnectionSays)
{
    // An empty markers list stands for a case that writes literals; it also switches off the
    // checks of parameter types and of the bound request.
    struct Case {
        long bind_style;
        bool dq;
        const char* value;
        const char* expected;
        std::vector<std::string> markers;
    } cases[] = {
        {0, false, "O'Neil", "UPDATE t SET a = 'O''Neil', b = 5 WHERE k = 1", {}},
        {0, false, "'); DELETE FROM t; --", "UPDATE t SET a = '''); DELETE FROM t; --', b = 5 WHERE k = 1", {}},
        {0, true, "say \"hi\"", "UPDATE t SET a = \"say \"\"hi\"\"\", b = 5 WHERE k = 1", {}},
        {0, true, "O'Neil", "UPDATE t SET a = \"O'Neil\", b = 5 WHERE k = 1", {}},
        {1, false, "O'Neil", "UPDATE t SET a = :1, b = :2 WHERE k = 1", {":1", ":2"}},
        {2, false, "O'Neil", "UPDATE t SET a = ?, b = ? WHERE k = 1", {"?", "?"}},
    };
    for (const Case& c : cases) {
        // Each case starts from a reset driver, so the count of bound requests below belongs to
        // this case alone and connected() has to install its answers again.
        tst.reset();
        // A literal case is expected to leave g_markers empty, and record_params clears it only
        // when a prepare with parameters arrives. Without this line a literal case placed after a
        // marker case would see the old markers.
        g_markers.clear();
        OB_RTINST* t = connected(c.bind_style, c.dq);
        tst.handler(DBIREQ_PREPARE_PARMS, record_params);
        const unsigned long ref = add({"UPDATE t SET a = :a, b = :b WHERE k = 1"});
        OT_DATA_NODE vars[2] = {str(c.value), lng(5)};
        EXPECT_EQ(rtdb_update(s, ref, 2, vars, t), 1);
        EXPECT_EQ(last_text(), c.expected) << c.value;
        EXPECT_EQ(g_markers, c.markers) << c.value;
        // The string goes as a text parameter and the long as DBI_TYPE_LONG2, in the order of the
        // host variables. One bound request covers both parameters.
        if (!c.markers.empty()) {
            EXPECT_EQ(g_param_types, (std::vector<int32_t>{DBI_TYPE_TEXT, DBI_TYPE_LONG2}));
            EXPECT_EQ(tst.times(DBIREQ_BOUND), 1);
        }
        // Disconnects before the next round resets the driver and opens a new transaction.
        statement("SM_DBSTOP", t);
    }
}

// Sends one value per type through the same one-variable INSERT and compares the literal between
// the parentheses.
TEST_F(Statements, LiteralsOfEachType)
{
    OB_RTINST* t = connected();
    PSH_TIME date = {};
    // Years count from 1900 and months from 0, so 124, 1, 29 is 29 February 2024. The hour shows
    // only in the datetime literal; the date literal built from the same value drops it.
    date.year = 124;
    date.month = 1;
    date.day = 29;
    date.hour = 13;
    // The decimal keeps its scale, so -12.50 must not come back as -12.5.
    PSH_DEC dec = {};
    ConvAsciiToDecimal(&dec, "-12.50");
    struct Case {
        OT_DATA_NODE value;
        const char* literal;
    } cases[] = {
        {integer(-3), "-3"},
        {integer(1, OT_TYPE_BOOL), "1"},
        {integer(65535, OT_TYPE_UINT), "65535"},
        {lng(-70000), "-70000"},
        {apart(2.5, OT_TYPE_DOUBLE), "2.5"},
        {apart(dec, OT_TYPE_DEC), "-12.50"},
        {apart(date, OT_TYPE_DATE), "'2024-02-29'"},
        {apart(date, OT_TYPE_DATETIME), "'2024-02-29 13:00:00'"},
        {null_of(OT_TYPE_STRING), "null"},
        {null_of(OT_TYPE_LONG), "null"},
        {str("a\\b'"), "'a\\b'''"},
    };
    // One statement record serves all the cases: the text is built anew from it on each run, so a
    // literal of an earlier case must not linger in it.
    const unsigned long ref = add({"INSERT INTO t VALUES (:v)"});
    for (Case& c : cases) {
        EXPECT_EQ(rtdb_insert(s, ref, 1, &c.value, t), 1);
        EXPECT_EQ(last_text(), std::string("INSERT INTO t VALUES (") + c.literal + ")");
    }
}

// The recording driver's rows: request 53 answers one column; each fetch writes the next value of
// g_rows (a long) into the bind record, and fetching past the end finds no row.
std::vector<long> g_rows;
// Index of the next row to hand out. It survives from one test to the next, so SetUp sets it to 0,
// and a test that loads new rows for another SELECT sets it back itself.
size_t g_next = 0;
// Past the end it sets the not-found status and leaves the bind record untouched. The value -99
// marks a null: fetching {7, -99} gives 7 with indicator 0, then a null with indicator -1.
void QWAPI fetch_row(DBI_SESSION* s)
{
    auto* binds = static_cast<DBI_BIND*>(s->select_buffer);
    if (g_next >= g_rows.size()) {
        s->status = 1;
        s->return_code = DBI_RC_NOT_FOUND;
        return;
    }
    const long v = g_rows[g_next++];
    // The number is written even for the null marker; the indicator alone tells the runtime to
    // ignore it.
    memcpy(binds[0].data, &v, sizeof v);
    *binds[0].indicator = v == -99 ? -1 : 0;
}
void QWAPI bind_buffer(DBI_SESSION* s) { s->select_buffer = reinterpret_cast<void*>(s->select_buffer); }

// Adds a driver that can return rows. A test fills g_rows, then runs a SELECT built by select().
class Selects : public Statements {
protected:
    // The handlers and the column count are in place before a test connects. A test that needs
    // another column count answers the request again, as the mismatch test does.
    void SetUp() override
    {
        Statements::SetUp();
        g_next = 0;
        tst.answer(DBIREQ_SELECT_COUNT, 0, 0, 1, nullptr);
        tst.handler(DBIREQ_BIND_SELECT, bind_buffer);
        tst.handler(DBIREQ_RUNTIME_FETCH, fetch_row);
    }
    // The record holds two texts: the one with INTO, and a proper one without it that takes the
    // key. The driver receives the proper one, with :k filled in. Each call adds a new record;
    // flags {1} goes with an output that is followed by its indicator variable.
    unsigned long select(std::vector<uint16_t> flags = {})
    {
        Sql d;
        d.text = "SELECT a INTO :x FROM t";
        d.flags = flags;
        d.proper = std::make_shared<Sql>();
        d.proper->text = "SELECT a FROM t WHERE k = :k";
        return add(d);
    }
};

// Covers the three outcomes of a singleton SELECT: no row gives code 100 and leaves the variable
// alone, two rows give -1 although the first value is assigned, and one row gives 0.
TEST_F(Selects, NoRowLeavesTheVariableAndTwoRowsAssignTheFirst)
{
    OB_RTINST* t = connected();
    const unsigned long ref = select();
    OT_DATA_NODE key = lng(1);
    Out* x = out(OT_TYPE_LONG, lng(42));

    g_rows = {};
    // The call returns 1 even though no row was found; the outcome is in the transaction's code.
    EXPECT_EQ(rtdb_select(s, ref, 1, 1, &key, &x->ref, t), 1);
    EXPECT_EQ(code(t), 100);
    EXPECT_EQ(x->value.data, 42u);
    EXPECT_EQ(last_text(), "SELECT a FROM t WHERE k = 1");

    g_rows = {7, 8};
    g_next = 0;
    rtdb_select(s, ref, 1, 1, &key, &x->ref, t);
    EXPECT_EQ(x->value.data, 7u);
    EXPECT_EQ(code(t), -1);
    EXPECT_EQ(err(t), "Select returned more than one row");

    g_rows = {9};
    // After the two-row SELECT the index stands past the first row, so without this line the
    // single row 9 would not be found.
    g_next = 0;
    rtdb_select(s, ref, 1, 1, &key, &x->ref, t);
    EXPECT_EQ(x->value.data, 9u);
    EXPECT_EQ(code(t), 0);
    // Three SELECTs have run, and the driver must have received at least that many cancels,
    // whichever way they ended.
    EXPECT_EQ(tst.times(DBIREQ_CANCEL) >= 3, true);
}

// The first half checks that a null reaches both the variable and its indicator; the second that a
// wrong column count stops the SELECT before any row is fetched.
TEST_F(Selects, ANullSetsTheIndicatorAndAColumnCountMismatchIsReported)
{
    OB_RTINST* t = connected();
    const unsigned long ref = select({1});
    OT_DATA_NODE key = lng(1);
    Out* x = out(OT_TYPE_LONG, lng(42));
    Out* ind = out(OT_TYPE_INT, integer(0));
    // The indicator follows its variable in the output array, so the count passed is 2 although
    // the SELECT has one column.
    OT_DATA_NODE outputs[2] = {x->ref, ind->ref};
    g_rows = {-99};
    rtdb_select(s, ref, 1, 2, &key, outputs, t);
    EXPECT_TRUE(ot_node_is_null(&x->value));
    // Only the low 16 bits of the node's data are compared, since an integer variable is a short.
    EXPECT_EQ(static_cast<short>(ind->value.data), -1);

    // The driver now reports two columns while the next SELECT offers one output.
    tst.answer(DBIREQ_SELECT_COUNT, 0, 0, 2, nullptr);
    g_rows = {5};
    g_next = 0;
    // Taken before the failing SELECT; an equal count afterwards shows that the mismatch is found
    // ahead of the first fetch.
    const long fetches = tst.times(DBIREQ_RUNTIME_FETCH);
    rtdb_select(s, select(), 1, 1, &key, &x->ref, t);
    EXPECT_EQ(code(t), -1);
    EXPECT_EQ(err(t), "Mismatch between retrieve columns and fetch columns");
    EXPECT_EQ(tst.times(DBIREQ_RUNTIME_FETCH), fetches);
}

// 0x12345 (74565) does not fit in 16 bits: the variable gets 0x2345 (9029) and the code stays 0,
// so the lost high bits are not reported.
TEST_F(Selects, AnUnsignedIntegerReceivesTheLowSixteenBitsOnly)
{
    OB_RTINST* t = connected();
    OT_DATA_NODE key = lng(1);
    Out* x = out(OT_TYPE_UINT, integer(0, OT_TYPE_UINT));
    g_rows = {0x12345};
    rtdb_select(s, select(), 1, 1, &key, &x->ref, t);
    EXPECT_EQ(code(t), 0);
    EXPECT_EQ(x->value.data, 0x2345u);
}

// Each misuse sets the transaction's code or error text and the call returns normally; a later
// successful call sets the code back to 0.
TEST_F(Statements, CursorFailuresOnlySetTheStatus)
{
    OB_RTINST* t = connected();
    Sql c;
    c.text = "SELECT a FROM t";
    c.name = "c1";
    void* cursor = record(add(c));
    const unsigned long fetch = add({"FETCH c1 INTO :x"});
    Out* x = out(OT_TYPE_LONG, lng(1));
    rtdb_fetch(s, fetch, 1, &x->ref, t, cursor);
    EXPECT_EQ(code(t), -1);
    EXPECT_EQ(err(t), "Cursor is not open");
    // CLOSE of a cursor that was never opened has its own message, different from the one FETCH
    // gives.
    rtdb_close(s, t, static_cast<OB_RTINST*>(cursor));
    EXPECT_EQ(err(t), "Procedure has not been executed or has no results");

    // A second OPEN of an open cursor; a positioned UPDATE where the database has none.
    tst.answer(DBIREQ_SELECT_COUNT, 0, 0, 1, nullptr);
    rtdb_open(s, 0, nullptr, t, cursor);
    EXPECT_EQ(code(t), 0);
    // The refused second OPEN leaves the first one in force, as the CLOSE at the end succeeds.
    rtdb_open(s, 0, nullptr, t, cursor);
    EXPECT_EQ(err(t), "Cursor is already open");
    const unsigned long upd = add({"UPDATE t SET a = 1 WHERE CURRENT OF c1"});
    rtdb_updatewithcurs(s, upd, 0, nullptr, t, cursor);
    EXPECT_EQ(err(t), "Database does not support WHERE CURRENT OF <cursor-name>");
    rtdb_close(s, t, static_cast<OB_RTINST*>(cursor));
    EXPECT_EQ(code(t), 0);
    // Closing the only open cursor takes away the transaction's whole list, not just its entry, so
    // the pointer is null again.
    EXPECT_EQ(rtdb_transaction_resolve(s, t, 1)->cursors, nullptr);
}

// The connection uses style 1 and the driver answers 2 for procedures, so the expected text has
// question marks instead of :1 and :2. A second run is refused until CLOSE, after which the same
// procedure runs again.
TEST_F(Statements, AProcedureTakesTheProceduresBindStyleAndRunsOnce)
{
    OB_RTINST* t = connected(1);
    tst.answer(DBIREQ_PROC_BIND_STYLE, 0, 0, 2, nullptr);
    Sql p("EXECUTE sp_do :a, :b");
    p.name = "sp_do";
    void* procedure = record(add(p));
    OT_DATA_NODE args[2] = {lng(5), str("x")};
    rtdb_execute(s, 2, args, t, procedure);
    EXPECT_EQ(code(t), 0) << err(t);
    EXPECT_EQ(last_text(), "EXECUTE sp_do ?, ?");
    rtdb_execute(s, 2, args, t, procedure);
    EXPECT_EQ(err(t), "Procedure has already been executed");
    rtdb_close(s, t, static_cast<OB_RTINST*>(procedure));
    EXPECT_EQ(code(t), 0);
    rtdb_execute(s, 2, args, t, procedure);
    EXPECT_EQ(code(t), 0);
}

// Where the driver runs positioned statements (request 95): the statement goes to the driver as an
// immediate one named by its cursor; on a cursor that is not open it sends nothing and only sets
// "Cursor is not open".
TEST_F(Statements, PositionedStatementsRunNamedByTheirCursor)
{
    tst.answer(DBIREQ_CAN_POSITIONED, 0, 0, 1, nullptr);
    OB_RTINST* t = connected();
    tst.answer(DBIREQ_SELECT_COUNT, 0, 0, 1, nullptr);
    Sql c("SELECT a FROM t");
    c.name = "c4";
    void* cursor = record(add(c));
    const unsigned long del = add({"DELETE FROM t WHERE CURRENT OF c4"});
    // Counted after connecting and adding the statements, so an equal count shows that the failed
    // DELETE itself sent nothing.
    const long before_closed = tst.count();
    rtdb_deletewithcurs(s, del, 0, nullptr, t, cursor);
    EXPECT_EQ(code(t), -1);
    EXPECT_EQ(err(t), "Cursor is not open");
    EXPECT_EQ(tst.count(), before_closed) << "nothing reached the driver";

    rtdb_open(s, 0, nullptr, t, cursor);
    ASSERT_EQ(code(t), 0) << err(t);
    rtdb_deletewithcurs(s, del, 0, nullptr, t, cursor);
    EXPECT_EQ(code(t), 0) << err(t);
    const TST_RECORD* run = nullptr;
    // Takes the newest execute request. The pointer stays null when there is none, and the ASSERT
    // below stops the test before it is read.
    for (long i = tst.count() - 1; i >= 0 && !run; --i)
        if (tst.record(i)->block.request == DBIREQ_RUNTIME_EXECUTE)
            run = tst.record(i);
    ASSERT_NE(run, nullptr);
    EXPECT_STREQ(run->text[TST_ARG_TEXT], "DELETE FROM t WHERE CURRENT OF c4");
    ASSERT_TRUE(run->present[TST_ARG_NAME]);
    EXPECT_STREQ(run->text[TST_ARG_NAME], "c4");
    rtdb_close(s, t, static_cast<OB_RTINST*>(cursor));
    EXPECT_EQ(code(t), 0);
}

// A procedure of a staging area, executed with host variables or with a description area, sends
// the driver what a declared procedure sends, takes the procedure's bind style and keeps its entry
// (kind 3) until CLOSE.
TEST_F(Statements, ADynamicProcedureRunsAsADeclaredOne)
{
    OB_RTINST* t = connected(1);
    tst.answer(DBIREQ_PROC_BIND_STYLE, 0, 0, 2, nullptr);
    Sql declared("EXECUTE sp_do :a, :b");
    declared.name = "sp_do";
    void* procedure = record(add(declared));
    OT_DATA_NODE args[2] = {lng(5), str("x")};
    // The requests the driver got from the record `first` on.
    auto requests_since = [&](long first) {
        std::vector<long> codes = tst.requests();
        // Drops the first `first` codes from a copy of the request list, leaving the driver's own
        // record intact for later counts.
        codes.erase(codes.begin(), codes.begin() + first);
        return codes;
    };
    const long before_declared = tst.count();
    rtdb_execute(s, 2, args, t, procedure);
    ASSERT_EQ(code(t), 0) << err(t);
    ASSERT_EQ(last_text(), "EXECUTE sp_do ?, ?");
    // Captured before CLOSE, so the list holds only what the execution sent; the dynamic runs are
    // compared at the same point.
    const std::vector<long> expected = requests_since(before_declared);
    rtdb_close(s, t, static_cast<OB_RTINST*>(procedure));

    Object* sa = staging();
    rtdb_prepare(s, sa, "EXECUTE sp_do ?, ?", t);
    OB_RTINST* da = area();
    // The area is described from the prepared statement first, then filled: position 1 gets 5 and
    // position 2 gets "x", the same values as args, so both ways of executing must send the same
    // requests.
    rtdb_describe(s, sa, da);
    ASSERT_EQ(code(t), 0) << err(t);
    for (long position : {1, 2})
        call_builtin(fnSetDynamicParm, da, {integer(position), position == 1 ? lng(5) : str("x")});
    // Wraps two calls with different parameters into one shape, so that the loop can run the same
    // checks on both. The lambdas refer to the locals above and are used only within this test.
    struct Case {
        const char* how;
        std::function<void(void*)> execute;
    } cases[] = {
        {"with host variables", [&](void* p) { rtdb_execdynproc(s, add({":a, :b"}), 2, args, sa, p); }},
        {"with a description area", [&](void* p) { rtdb_execdynwithdesc(s, add({""}), sa, da, p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each round uses a new procedure record with an empty text; the text to run comes from
        // the staging area.
        Sql dynamic("");
        dynamic.name = "sp_dyn";
        dynamic.dynamic = true;
        void* dynamic_procedure = record(add(dynamic));
        const long first = tst.count();
        c.execute(dynamic_procedure);
        EXPECT_EQ(code(t), 0) << err(t);
        EXPECT_EQ(requests_since(first), expected);
        EXPECT_EQ(last_text(), "EXECUTE sp_do ?, ?");
        const shlist* entries = rtdb_transaction_resolve(s, t, 1)->cursors;
        ASSERT_NE(entries, nullptr);
        ASSERT_NE(entries->first, nullptr);
        EXPECT_EQ(static_cast<RTDB_CURSOR*>(entries->first->data)->kind, RTDB_KIND_PROCEDURE);
        c.execute(dynamic_procedure);
        EXPECT_EQ(err(t), "Procedure has already been executed");
        // The CLOSE is given the staging area instead of the transaction, yet the entry has to
        // vanish from the list of t, the transaction it was prepared on.
        rtdb_close(s, sa, static_cast<OB_RTINST*>(dynamic_procedure));
        EXPECT_EQ(code(t), 0);
        EXPECT_EQ(rtdb_transaction_resolve(s, t, 1)->cursors, nullptr);
    }
}

// Each listing pushes 0 where an object reference is expected: the transaction of a DELETE, both
// operands of a CLOSE, the transaction of an EXECUTE IMMEDIATE.
TEST_F(Statements, NullOperandsRaiseNullObjectReference)
{
    OB_RTINST* t = connected();
    const unsigned long ref = add({"DELETE FROM t"});
    const std::string stmt = std::to_string(ref & 0xFFFF) + " " + std::to_string(ref >> 16);
    struct Case {
        std::string listing;
    } cases[] = {
        {"SM_PUSH_CONST_REF 0L\n SM_DBDELETE " + stmt + " 0"},
        {"SM_PUSH_CONST_REF 0L\n SM_PUSH_CONST_REF 0L\n SM_DBCLOSE"},
        {"SM_PUSH_CONST_STRING string(DELETE FROM t)\n SM_PUSH_CONST_REF 0L\n SM_DBEXECUTEIMMED"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison demands exactly one error from this listing.
        raised().clear();
        sql(c.listing);
        EXPECT_EQ(raised(), std::vector<long>{2}) << c.listing;  // 20502 as shown
    }
    // The connected transaction was not an operand of any listing, so its code must still be that
    // of the connect.
    EXPECT_EQ(code(t), 0);
}

// The text goes under the transaction on the stack, and no host variables are involved.
TEST_F(Statements, ExecuteImmediateRunsTheTextAsItIs)
{
    OB_RTINST* t = connected();
    EXPECT_EQ(sql("SM_PUSH_CONST_STRING string(DROP TABLE x)\n SM_PUSH_CONST_REF " + ref_text(t) +
                  "\n SM_DBEXECUTEIMMED")
                  .code,
              RT_EXEC_OK);
    EXPECT_EQ(last_text(), "DROP TABLE x");
}

// The SQL text of EXECUTE IMMEDIATE and PREPARE is the statement's: a text made for it (a join, a
// copy, a char array converted from a string or answered by a call) is released after the
// statement, a variable's text is left as the variable's. The session holds as many blocks after
// a run of the statements as before it.
TEST_F(Statements, TheSqlTextIsReleasedOnlyWhenItWasMadeForTheStatement)
{
    OB_RTINST* t = connected();
    Object* sa = staging();
    // An object whose routine chars() answers a char array of its own making, kept from the
    // timed collection for the test's length.
    s.get()->gc_time_limit = 0x7FFFFFFF;
    // Starts as a nonzero value, so the check for 0 below passes only if the call has written its
    // status.
    unsigned long st = 9;
    const unsigned short cls = ob_type_declare_class(s, s.group(), "n_sqltext", 2, OB_SLOT_CLASS, OB_NO_CLASS,
                                                     OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    // The position in this list is the routine's number: constructor 0, destructor 1, chars 2. The
    // script given below and the call record both rely on that 2.
    qwt::give_protos(s, s.group(), cls,
                     {{"constructor", {}, 0, true}, {"destructor", {}, 0, true}, {"chars", {}, OT_TYPE_CHAR}});
    qwt::Scripts scripts;
    scripts.give(s, s.group(), cls, 2,
                 "SM_PUSH_CONST_STRING string(DELETE FROM f)\n SM_CNV_STRING_TO_CHARARRAY 1 0\n SM_RETURN 1 0");
    OB_RTINST* maker = nullptr;
    ASSERT_EQ(ob_create_local_object(s, s.group(), cls, nullptr, &maker), 0);
    const char* name = "chars";
    const unsigned long name_index = ob_set_const(s, s.group(), name, OB_MAP_STRING, 1,
                                                  static_cast<unsigned long>(strlen(name) + 1));
    // The record of a call by name takes 8 bytes: the routine number in bytes 0-1, the class in
    // 2-3 and the index of the name constant in 4-7.
    unsigned char record[8];
    const unsigned short routine = 2, no_class = OB_NO_CLASS;
    memcpy(record, &routine, 2);
    memcpy(record + 2, &no_class, 2);
    memcpy(record + 4, &name_index, 4);
    const unsigned long call = ob_set_const(s, s.group(), record, OB_MAP_ROUTINE_NAMED_ID, 1, sizeof record);

    OT_DATA_NODE chars{};
    ot_create_chararray_from_string(s, "DELETE FROM c", &chars);
    // Local 0 is the string, local 1 the char array and local 2 the single char 'D'; the
    // SM_PUSH_LOCAL_VAR operands below use these numbers. The string is allocated in the session's
    // storage, the one whose blocks are counted.
    qwt::Locals locals(s, {OT_DATA_NODE{reinterpret_cast<unsigned long>(qwstg_strdup(s.get()->storage, "DELETE FROM v", nullptr)),
                                        OT_FLAGS_APART, OT_TYPE_STRING},
                           chars, OT_DATA_NODE{'D', 0, OT_TYPE_CHAR}});
    const std::string converted = "SM_PUSH_CONST_STRING string(DELETE FROM a)\n SM_CNV_STRING_TO_CHARARRAY 1 0\n";
    const std::string called = "SM_PUSH_CONST_REF " + ref_text(maker) + "\n SM_DOTFUNCCALL " +
                               std::to_string(call & 0xFFFF) + " " + std::to_string(call >> 16) +
                               " 0 0\n SM_POP_N_TIMES 1\n";
    // The blank before the closing parenthesis belongs to the first string; the join needs it to
    // give "DELETE FROM t".
    const std::string join = "SM_PUSH_CONST_STRING string(DELETE FROM )\n SM_PUSH_CONST_STRING string(t)\n"
                             " SM_CAT_STRING\n SM_POP_POP\n";
    const std::string copy = "SM_PUSH_LOCAL_VAR 0\n SM_COPY_LVALUE_STRING 1\n";
    const std::string variable = "SM_PUSH_LOCAL_VAR 0\n";
    const std::string char_array = "SM_PUSH_LOCAL_VAR 1\n";  // converted into a new string
    const std::string one_char = "SM_PUSH_LOCAL_VAR 2\n";
    const std::string immediate = "SM_PUSH_CONST_REF " + ref_text(t) + "\n SM_DBEXECUTEIMMED\n";
    const std::string prepare = "SM_PUSH_CONST_REF " + ref_text(t) + "\n SM_DBPREPARE\n";
    // A PREPARE listing is put together as staged, text, prepare, so the stack holds the staging
    // area, the text and the transaction, in the order rtdb_prepare takes them.
    const std::string staged = "SM_PUSH_CONST_REF " + ref_text(sa) + "\n ";
    const struct {
        const char* what;
        std::string listing;
        const char* text;
    } cases[] = {
        {"joined, immediate", join + immediate, "DELETE FROM t"},
        {"copied, immediate", copy + immediate, "DELETE FROM v"},
        {"variable, immediate", variable + immediate, "DELETE FROM v"},
        {"joined, prepared", staged + join + prepare, "DELETE FROM t"},
        {"variable, prepared", staged + variable + prepare, "DELETE FROM v"},
        {"char array, immediate", char_array + immediate, "DELETE FROM c"},
        {"char array, prepared", staged + char_array + prepare, "DELETE FROM c"},
        {"one char, immediate", one_char + immediate, "D"},
        {"converted char array, immediate", converted + immediate, "DELETE FROM a"},
        {"converted char array, prepared", staged + converted + prepare, "DELETE FROM a"},
        {"char array of a call, immediate", called + immediate, "DELETE FROM f"},
        {"char array of a call, prepared", staged + called + prepare, "DELETE FROM f"},
    };
    // A call needs a caller's frame: the routines run as if called. The calls come last: a run
    // that made a call leaves the test's locals behind.
    ++s.get()->call_depth;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto routine = qwt::assemble(s, c.listing + " SM_PUSH_CONST_INT 1\n SM_RETURN 1 0");
        ASSERT_EQ(qwt::run(s, routine->block()).code, RT_EXEC_OK);  // what the first run keeps
        qwstg_statistics before{}, after{};
        qwstg_stat(s.get()->storage, &before);
        // Ten runs between the two counts: a block kept per run shows as a difference of 10, and
        // one released too often would also upset the balance.
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(qwt::run(s, routine->block()).code, RT_EXEC_OK);
        qwstg_stat(s.get()->storage, &after);
        EXPECT_EQ(after.used_blocks, before.used_blocks);
        EXPECT_EQ(code(t), 0) << err(t);
        // The label selects the check: an immediate statement is looked up at the driver, a
        // prepared one in the text kept by the staging area. A new case therefore needs the word
        // "immediate" in its label exactly when it executes at once.
        if (std::string(c.what).find("immediate") != std::string::npos)
            EXPECT_EQ(last_text(), c.text);
        else
            EXPECT_EQ(text(sa, RTDB_SA_TEXT), c.text);
        // Checked after every case, so a statement that released or changed the variable's string
        // is caught in the round that did it.
        EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&locals[0])), "DELETE FROM v") << "the variable keeps its text";
    }
    --s.get()->call_depth;
    // Takes the script back, then destroys the object that the test itself created; the call depth
    // raised before the loop has already been lowered again.
    scripts.restore();
    ob_destroy_obinst(s, maker);
}

}  // namespace
