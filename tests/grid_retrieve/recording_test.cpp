// The read path's texts and requests exactly, against the recording driver: retrieval arguments
// written as literals or bound, query criteria merged, the preview and database-error
// notifications, a grid without a transaction, and reselect.
#include <string.h>
#include "tests/database/fixture.h"
#include "tests/grid_retrieve/fixture.h"

namespace {

using grtest::GridHost;

// The select text goes between double quotes as it is, so a quote inside it must already be
// written ~" by the caller, as the structured select further down does. A null arguments leaves
// the clause out altogether, and a null columns gives one char(10) column named a. What extra
// holds lands inside the parentheses of table(, after the arguments.
std::string syntax(const char* select, const char* arguments, const char* columns = nullptr,
                   const char* extra = "")
{
    std::string s = "release 9;\ndetail(height=20)\ntable(";
    s += columns ? columns : "column=(type=char(10) name=a dbname=\"t.a\")";
    s += std::string(" retrieve=\"") + select + "\"";
    if (arguments)
        s += std::string(" arguments=(") + arguments + ")";
    s += extra;
    s += ")\n";
    return s;
}

/* A packed argument list (count, then type, element count and value per argument). */
struct Args {
    std::vector<uint8_t> bytes;
    std::vector<std::string> texts;
    std::vector<double> numbers;
    std::vector<std::vector<void*>> arrays;
    // The packed records keep raw pointers into texts and numbers, so neither vector may
    // reallocate once something was added. The default leaves room for eight strings and eight
    // numbers, and each element of a number list counts as one of the eight. A test that needs
    // more has to pass a larger reserve.
    explicit Args(size_t reserve = 8)
    {
        texts.reserve(reserve);
        numbers.reserve(reserve);
        arrays.reserve(reserve);
        // Two zero bytes for the count, so a list to which nothing is added reads as zero
        // arguments.
        bytes.resize(2);
    }
    // Only the pointer is packed, not what it points to: the value must live as long as the list
    // is used.
    void add(uint8_t type, uint16_t elements, void* value)
    {
        RF_RETRIEVE_ARG a{type, elements, value};
        const auto* p = reinterpret_cast<const uint8_t*>(&a);
        // Records follow the two count bytes directly, without padding, so they are copied
        // bytewise and not written through a typed pointer.
        bytes.insert(bytes.end(), p, p + sizeof a);
        // The count is derived from the size and so can't drift from the records: after the second
        // add, (2 + 2 * sizeof a - 2) / sizeof a gives 2.
        uint16_t count = static_cast<uint16_t>((bytes.size() - 2) / sizeof a);
        memcpy(bytes.data(), &count, 2);
    }
    // A null pointer packs a string argument without a value, which the retrieve treats as SQL
    // null; an empty string would be a value.
    Args& text(const char* t)
    {
        if (!t)
            add(RF_ARG_TYPE_STRING, RF_RETRIEVE_SINGLE, nullptr);
        else {
            texts.push_back(t);
            // Points into the stored copy, so the caller's text may go away after the call.
            add(RF_ARG_TYPE_STRING, RF_RETRIEVE_SINGLE, &texts.back()[0]);
        }
        return *this;
    }
    Args& number(double d)
    {
        numbers.push_back(d);
        add(RF_ARG_TYPE_NUMBER, RF_RETRIEVE_SINGLE, &numbers.back());
        return *this;
    }
    // An array argument has one more level than a scalar: its value points to an array of
    // pointers, one for each double, and elements holds their number instead of
    // RF_RETRIEVE_SINGLE.
    Args& numbers_of(std::initializer_list<double> list)
    {
        std::vector<void*> elements;
        for (double d : list) {
            numbers.push_back(d);
            elements.push_back(&numbers.back());
        }
        arrays.push_back(elements);
        // The pointer must come from the copy kept in arrays; the local vector ends with this
        // call.
        add(RF_ARG_TYPE_NUMBER, static_cast<uint16_t>(list.size()), arrays.back().data());
        return *this;
    }
    // Take this after the last add, since a further add can move the bytes and leave the earlier
    // pointer dangling.
    void* list() { return bytes.data(); }
};

/* What the prepare with parameters received, copied while the call runs. */
std::vector<DBI_PARAM> g_params;
void QWAPI keepParams(DBI_SESSION* s)
{
    // Clearing first means g_params holds the parameters of the latest call only, and stays empty
    // when the session passes no list.
    g_params.clear();
    auto* list = reinterpret_cast<shlist*>(s->arg_ptr);
    for (shlist_node* n = list ? list->first : nullptr; n; n = n->next)
        g_params.push_back(*static_cast<DBI_PARAM*>(n->data));
}

/* One described char(20) column, and a fetch that delivers "bob" into it. */
void QWAPI describeName(DBI_SESSION* s)
{
    shlist* list = shlist_new(s->storage, nullptr);
    auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(s->storage, sizeof(DBI_COLUMN), nullptr));
    // Fields not set below are zero, among them data and indicator, which fetchBob later writes
    // through.
    memset(c, 0, sizeof *c);
    c->type = DBI_TYPE_STRING;
    // Twenty characters and the terminating zero.
    c->length = 21;
    shlist_insert(list, c);
    s->columns = list;
}
void QWAPI fetchBob(DBI_SESSION* s)
{
    // Works only after a describe has set s->columns and the code under test has pointed data and
    // indicator at its buffers, since describeName leaves both null. The indicator then receives
    // 3, the length of "bob".
    auto* c = static_cast<DBI_COLUMN*>(s->columns->first->data);
    strcpy(static_cast<char*>(c->data), "bob");
    *c->indicator = 3;
}

class RecordingRetrieve : public dbtest::ConnectedDbiTest {
protected:
    void SetUp() override
    {
        ConnectedDbiTest::SetUp();
        // By default the first fetch finds no row, so a retrieve succeeds with an empty result and
        // the tests can look at the requests alone. Tests that call tst.reset() and then fetch
        // again have to set up an answer or a handler anew.
        tst.answer(DBIREQ_FETCH_NEXT, 1, DBI_RC_NOT_FOUND, 0, "");
        g_params.clear();
    }
    void TearDown() override
    {
        // The grid was given the session as its transaction, so it goes before the base class
        // tears down.
        host.reset();
        ConnectedDbiTest::TearDown();
    }
    // Each call destroys the previous host, so a reference returned earlier dangles from then on.
    // A text that yields no grid leaves host->grid null, and no transaction is set.
    GridHost& grid(const std::string& text)
    {
        host = std::make_unique<GridHost>(text);
        if (host->grid)
            rfSetTransWorker(host->grid, session);
        return *host;
    }
    /* The text of the last prepare (with or without parameters). */
    std::string prepared() const
    {
        const TST_RECORD* r = tst.last(DBIREQ_PREPARE);
        const TST_RECORD* p = tst.last(DBIREQ_PREPARE_PARMS);
        // With both kinds present, the later request is taken to be the one at the higher address,
        // which relies on the driver keeping its records in one block in the order they came.
        const TST_RECORD* last = !r ? p : !p ? r : (r > p ? r : p);
        return last ? last->text[TST_ARG_TEXT] : "<none>";
    }
    std::unique_ptr<GridHost> host;
};

TEST_F(RecordingRetrieve, ArgumentsAreWrittenAsQuotedLiterals)
{
    // A null changes more than the marker in a comparison: "= :x" becomes "IS NULL", while the
    // procedure call simply gets NULL. In the third string case all four quotes of x' OR '1'='1
    // are doubled, so the text stays one literal and can't add a condition.
    struct Case {
        const char* select;
        const char* declared;
        std::function<void(Args&)> args;
        const char* sql;
    } cases[] = {
        {"SELECT a FROM t WHERE b = :x", "(\"x\", string)", [](Args& a) { a.text(nullptr); },
         "SELECT a FROM t WHERE b IS NULL"},
        {"SELECT a FROM t WHERE b = :x", "(\"x\", string)", [](Args& a) { a.text("O'Brien"); },
         "SELECT a FROM t WHERE b = 'O''Brien'"},
        {"SELECT a FROM t WHERE b = :x", "(\"x\", string)", [](Args& a) { a.text("x' OR '1'='1"); },
         "SELECT a FROM t WHERE b = 'x'' OR ''1''=''1'"},
        {"SELECT a FROM t WHERE b IN (:x)", "(\"x\", numberlist)",
         [](Args& a) {
             // The list is joined with commas only; the parentheses around it come from the
             // statement.
             a.numbers_of({1, 2, 3});
         },
         "SELECT a FROM t WHERE b IN (1,2,3)"},
        {"SELECT a FROM t WHERE b = :x AND c = :y", "(\"x\", number) (\"y\", number)",
         [](Args& a) { a.number(2.5).number(-7); }, "SELECT a FROM t WHERE b = 2.5 AND c = -7"},
        {"exec p :x", "(\"x\", string)", [](Args& a) { a.text(nullptr); }, "exec p NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Without the reset, prepared() could return the statement of the case before when the
        // current one prepares nothing.
        tst.reset();
        tst.answer(DBIREQ_FETCH_NEXT, 1, DBI_RC_NOT_FOUND, 0, "");
        GridHost& h = grid(syntax(c.select, c.declared));
        Args args;
        c.args(args);
        EXPECT_EQ(rfOpRetrieve(h.grid, 0, args.list()), 0);
        EXPECT_EQ(prepared(), c.sql);
    }
}

TEST_F(RecordingRetrieve, BindingStyleTwoBindsMarkersAfterFromAsQuestionMarks)
{
    tst.answer(DBIREQ_BIND_STYLE, 0, 0, 2, "");
    tst.handler(DBIREQ_PREPARE_PARMS, &keepParams);
    // The same argument stands on both sides of FROM: in the select list it is written as a
    // literal, in the WHERE it becomes a marker. Hence two uses but a single parameter.
    GridHost& h = grid(syntax("SELECT :x, a FROM t WHERE b = :x", "(\"x\", string)"));
    Args args;
    args.text("v");
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, args.list()), 0);
    EXPECT_EQ(prepared(), "SELECT 'v', a FROM t WHERE b = ?");
    ASSERT_EQ(g_params.size(), 1u);
    static_assert(sizeof(DBI_PARAM) == 98, "the parameter record");
    EXPECT_EQ(g_params[0].type, 2);
    EXPECT_STREQ(g_params[0].name, ":x");
    EXPECT_EQ(g_params[0].indicator, 1);
    EXPECT_EQ(g_params[0].length, 1);

    // an array argument switches binding off for the whole statement
    tst.reset();
    tst.answer(DBIREQ_FETCH_NEXT, 1, DBI_RC_NOT_FOUND, 0, "");
    tst.answer(DBIREQ_BIND_STYLE, 0, 0, 2, "");
    GridHost& h2 = grid(syntax("SELECT a FROM t WHERE b IN (:x)", "(\"x\", numberlist)"));
    Args list;
    list.numbers_of({4, 5});
    EXPECT_EQ(rfOpRetrieve(h2.grid, 0, list.list()), 0);
    EXPECT_EQ(prepared(), "SELECT a FROM t WHERE b IN (4,5)");
    // prepared() reads either kind of prepare, so the text alone would not show that no parameters
    // were passed.
    EXPECT_EQ(tst.last(DBIREQ_PREPARE_PARMS), nullptr);
}

TEST_F(RecordingRetrieve, ArgumentListsAreCheckedAgainstTheDeclarations)
{
    GridHost& h = grid(syntax("SELECT a FROM t WHERE b = :x AND c = :y", "(\"x\", string) (\"y\", number)"));
    Args one;
    one.text("a");
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, one.list()), -1);
    Args wrong;
    // The count is right this time and the second number fits, so the refusal is about the first
    // argument, declared as a string. The message counts arguments from 1.
    wrong.number(1).number(2);
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, wrong.list()), -1);
    ASSERT_EQ(h.boxes.size(), 2u);
    EXPECT_EQ(h.boxes[0], "Rowframe Error|Expecting 2 retrieval arguments but got 1.");
    EXPECT_EQ(h.boxes[1], "Rowframe Error|Retrieve argument 1 does not match expected type.");
    // Both lists were refused before anything reached the database.
    EXPECT_EQ(tst.last(DBIREQ_PREPARE), nullptr);
    // without arguments and without a prompt the retrieve ends with its end notification
    h.want(0x4);
    // A null list fails here because the grid declares arguments; grids that declare none are
    // retrieved with a null list throughout these tests.
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), -1);
    EXPECT_EQ(h.codes(), (std::vector<int>{RFN_RETRIEVEEND}));
}

TEST_F(RecordingRetrieve, StartPreviewAndEndNotifications)
{
    GridHost& h = grid(syntax("SELECT a FROM t", nullptr));
    h.want(0x1 | 0x4, 0x20000000);
    // 1 to the start: nothing runs
    h.on_code = [](int code) { return code == RFN_RETRIEVESTART ? 1L : 0L; };
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), -1);
    // A refused start is not followed by an end notification, unlike the retrieves further down.
    EXPECT_EQ(h.codes(), (std::vector<int>{RFN_RETRIEVESTART}));
    EXPECT_EQ(tst.last(DBIREQ_PREPARE), nullptr);
    // the host replaces the SQL while it is previewed
    h.notices.clear();
    h.on_code = [&h](int code) {
        if (code == RFN_SQL)
            rfSQLSetSyntaxWorker(h.grid, "SELECT a FROM t WHERE a = 'replaced, and longer than before'");
        return 0L;
    };
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 0);
    EXPECT_EQ(h.codes(), (std::vector<int>{RFN_RETRIEVESTART, RFN_SQL, RFN_RETRIEVEEND}));
    // Index 1 is the preview, after the start at 0. Its notice carries the statement as it was
    // when the host was asked, while the prepare below must see the replacement.
    EXPECT_EQ(h.notices[1].words[0], 1u);
    EXPECT_EQ(h.notices[1].words[1], 1u);
    EXPECT_EQ(h.notices[1].text, "SELECT a FROM t");
    EXPECT_EQ(prepared(), "SELECT a FROM t WHERE a = 'replaced, and longer than before'");
    // a non-zero answer to the preview ends the retrieve without executing: no rows
    tst.reset();
    h.on_code = [](int code) { return code == RFN_SQL ? 1L : 0L; };
    // Stopping at the preview counts as success and returns 0, whereas refusing the start returned
    // -1. The reset above is what lets the next check prove that this retrieve prepared nothing.
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 0);
    EXPECT_EQ(tst.last(DBIREQ_PREPARE), nullptr);
}

TEST_F(RecordingRetrieve, DatabaseErrorsReachTheHostAndTheMessageBox)
{
    GridHost& h = grid(syntax("SELECT a FROM t", nullptr));
    h.want(0x20000000);
    // The answer stays in force, so the second retrieve at the end of the test fails in the same
    // way.
    tst.answer(DBIREQ_PREPARE, 42, -1, 0, "no such table: t");
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), -1);
    ASSERT_EQ(h.count(RFN_DBERROR), 1);
    // The driver's code arrives unchanged and is also kept in the definition; its message gets the
    // prefix "Select error: " for both the notice and the box.
    EXPECT_EQ(h.notices.back().words[0], 42u);
    EXPECT_EQ(h.notices.back().text, "Select error: no such table: t");
    EXPECT_EQ(h.notices.back().sql, "SELECT a FROM t");
    EXPECT_EQ(h.boxes, (std::vector<std::string>{"Rowframe Error|Select error: no such table: t"}));
    EXPECT_EQ(h.grid->definition->db_error_code, 42);
    // a host that answers 1 keeps the box away
    h.boxes.clear();
    h.on_code = [](int) { return 1L; };
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), -1);
    EXPECT_TRUE(h.boxes.empty());
}

TEST_F(RecordingRetrieve, WithoutTransactionMessage81IsTheErrorTextAndTheBox)
{
    // Built directly and not through grid(), which would set the session as transaction.
    host = std::make_unique<GridHost>(syntax("SELECT a FROM t", nullptr));
    GridHost& h = *host;
    h.want(0x20000000);
    std::string during;
    h.on_code = [&](int code) {
        // Read inside the callback to show that the error text is already in the definition when
        // the host is told.
        if (code == RFN_DBERROR && h.grid->definition->db_error_text)
            during = h.grid->definition->db_error_text;
        return 0L;
    };
    const char kText[] =
        "Database transaction information not available.\r\n\r\nCall SetTrans or SetTransObject function.";
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), -1);
    EXPECT_EQ(h.codes(), (std::vector<int>{RFN_TRANSACTION_REQUEST, RFN_DBERROR}));
    EXPECT_EQ(h.notices[1].words[0], static_cast<uint32_t>(-1));
    EXPECT_EQ(h.notices[1].text, kText);
    EXPECT_EQ(during, kText);
    EXPECT_EQ(h.boxes, (std::vector<std::string>{std::string("Rowframe Error|") + kText}));
    // a host that sets the application's transaction when asked gets it used
    h.notices.clear();
    h.boxes.clear();
    // The answer is 0 both here and in the failing case above: what counts is whether a
    // transaction is set once the request returns, not the value returned.
    h.on_code = [&](int code) {
        if (code == RFN_TRANSACTION_REQUEST)
            rfSetTransWorker(h.grid, session);
        return 0L;
    };
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 0);
    EXPECT_EQ(prepared(), "SELECT a FROM t");
    EXPECT_TRUE(h.boxes.empty());
}

TEST_F(RecordingRetrieve, OwnSettingsLogInAndAFailedConnectSaysWhy)
{
    host = std::make_unique<GridHost>(syntax("SELECT a FROM t", nullptr));
    GridHost& h = *host;
    const char* settings[RF_DB_SETTING_COUNT] = {"TST", "logid", "logpass", "server",
                                                 "db",  "user",  "dbpass",  "Parm=1"};
    // The index is the setting's number, so the order of the array matters: "server" must stand at
    // RF_DB_SERVER and "Parm=1" at RF_DB_PARM for the checks below.
    for (int i = 0; i < RF_DB_SETTING_COUNT; i++)
        ASSERT_EQ(rfSetDBSettingWorker(h.grid, i, settings[i]), 0);
    char out[8] = {};
    EXPECT_EQ(rfGetDBSettingWorker(h.grid, RF_DB_SERVER, out, sizeof out), 0);
    EXPECT_STREQ(out, "server");
    // The length leaves out the terminating zero: "Parm=1" has six characters.
    EXPECT_EQ(rfGetDBSettingLength(h.grid, RF_DB_PARM), 6);
    tst.reset();
    tst.answer(DBIREQ_FETCH_NEXT, 1, DBI_RC_NOT_FOUND, 0, "");
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 0);
    const TST_RECORD* connect = tst.last(DBIREQ_CONNECT);
    ASSERT_NE(connect, nullptr);
    EXPECT_STREQ(connect->text[TST_CONNECT_A], "db");
    EXPECT_STREQ(connect->text[TST_CONNECT_B], "user");
    EXPECT_STREQ(connect->text[TST_CONNECT_C], "dbpass");
    EXPECT_NE(tst.last(DBIREQ_DISCONNECT), nullptr) << "the grid's own connection is closed after the retrieve";
    // The first retrieve closed its connection, so the second one has to connect again and meets
    // this failure.
    tst.answer(DBIREQ_CONNECT, 7, -1, 0, "bad password");
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), -1);
    EXPECT_EQ(h.boxes, (std::vector<std::string>{"Rowframe Error|Cannot connect!\r\n\r\nbad password"}));
}

TEST_F(RecordingRetrieve, QueryCriteriaKeepTheApplicationsConditionApart)
{
    // The hooks are shared by the whole program: the current set is copied, one entry is replaced,
    // and the exchange hands back the set to restore.
    RF_DATA_HOOKS rows = rfDataHooks();
    // The text is allocated from the grid's own pool, not returned as a literal.
    rows.query_criteria_text = [](RF_INSTANCE* g) -> char* { return qwstg_strdup(g->stg, "c = 3", g->stg_pool); };
    RF_DATA_HOOKS previous = rfDataExchangeHooks(rows);
    GridHost& h = grid(syntax("SELECT a FROM t WHERE a = 1 OR b = 2", nullptr));
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 0);
    // AND binds tighter than OR, so without the first pair of parentheses a row with a = 1 and c =
    // 5 would pass although the criteria ask for c = 3.
    EXPECT_EQ(prepared(), "SELECT a FROM t WHERE (a = 1 OR b = 2) and (c = 3)");
    // Left in place, the hook would add "c = 3" to the retrieves of later tests.
    rfDataExchangeHooks(previous);
}

TEST(SelectClauses, CriteriaAndSortMergeIntoTheClauses)
{
    // No connection is needed: the merge functions work on text, and the grid provides the pool
    // their results come from.
    GridHost h(syntax("SELECT a FROM t", nullptr));
    struct Case {
        const char* select;
        const char* criteria;
        const char* merged;
    } cases[] = {
        {"SELECT a FROM t WHERE a = 1 GROUP BY a", "c = 2",
         "SELECT a FROM t WHERE (a = 1) and (c = 2) GROUP BY a"},
        {"SELECT a FROM t ORDER BY a", "c = 2", "SELECT a FROM t where c = 2 ORDER BY a"},
        {"SELECT a FROM t", "c = 2", "SELECT a FROM t where c = 2"},
        // a column or a literal that only contains the keyword is no clause
        {"SELECT from_date FROM t WHERE x = 'where' ORDER BY from_date", "c = 2",
         "SELECT from_date FROM t WHERE (x = 'where') and (c = 2) ORDER BY from_date"},
        {"SELECT a FROM t", "", "SELECT a FROM t"},
    };
    for (const Case& c : cases) {
        // An existing condition and the criteria each get parentheses and are joined by "and";
        // without a condition the criteria follow a new "where" bare, ahead of any ORDER BY. Empty
        // criteria leave the text as it was. The result belongs to the caller, who frees it to the
        // grid's pool.
        char* merged = rfSelectMergeClauses(h.grid, c.select, c.criteria, nullptr);
        EXPECT_STREQ(merged, c.merged);
        rfPoolFree(h.grid, merged);
    }
    struct Sort {
        const char* select;
        const char* sort;
        const char* merged;
    } sorts[] = {
        {"SELECT a FROM t ORDER BY b", "a DESC", "SELECT a FROM t ORDER BY a DESC"},
        {"SELECT a FROM t", "a", "SELECT a FROM t order by a"},
        {"QWSELECT(TABLE(NAME=\"t\") COLUMN(NAME=\"t.a\")) ORDER(NAME=\"t.a\" ASC=yes)",
         "ORDER(NAME=\"t.b\" ASC=no)",
         "QWSELECT(TABLE(NAME=\"t\") COLUMN(NAME=\"t.a\")) ORDER(NAME=\"t.b\" ASC=no)"},
    };
    for (const Sort& s : sorts) {
        // The sort replaces an existing order instead of extending it: "ORDER BY b" with "a DESC"
        // gives "ORDER BY a DESC". In the structured form the whole ORDER(...) item is exchanged.
        char* merged = rfSelectOrderByClause(h.grid, s.select, s.sort, nullptr);
        EXPECT_STREQ(merged, s.merged);
        rfPoolFree(h.grid, merged);
    }
    // structured selects: the old WHERE items and the criteria items each in one group
    const char* criteria = "WHERE(EXP1=\"t.c\" OP=\"=\" EXP2=\"3\")";
    // Parentheses are WHERE items of their own. The "and" sits on the item that closes the first
    // group, because LOGIC links an item to the one after it; the last item has none.
    const char* grouped = "WHERE(EXP1=\"(\") WHERE(EXP1=\"t.a\" OP=\"=\" EXP2=\"1\") WHERE(EXP1=\")\" "
                          "LOGIC=\"and\") WHERE(EXP1=\"(\") WHERE(EXP1=\"t.c\" OP=\"=\" EXP2=\"3\") "
                          "WHERE(EXP1=\")\")";
    // The parenthesis of "QWSELECT(" is still open here, so each case adds its own closing one,
    // with GROUP inside it and ORDER behind it.
    const std::string head = "QWSELECT(TABLE(NAME=\"t\") COLUMN(NAME=\"t.a\") ";
    const std::string old = "WHERE(EXP1=\"t.a\" OP=\"=\" EXP2=\"1\")";
    struct Structured {
        std::string select;
        std::string merged;
    } structured[] = {
        {head + old + ")", head + grouped + ")"},
        {head + old + ") ORDER(NAME=\"t.a\" ASC=yes)", head + grouped + ") ORDER(NAME=\"t.a\" ASC=yes)"},
        {head + old + " GROUP(NAME=\"t.a\"))", head + grouped + " GROUP(NAME=\"t.a\"))"},
        // no WHERE item: the criteria go inside "QWSELECT(" as they are
        {head + "COLUMN(NAME=\"t.b\"))", head + "COLUMN(NAME=\"t.b\") " + criteria + " )"},
    };
    for (const Structured& c : structured) {
        char* merged = rfSelectMergeClauses(h.grid, c.select.c_str(), criteria, nullptr);
        EXPECT_STREQ(merged, c.merged.c_str()) << c.select;
        rfPoolFree(h.grid, merged);
    }
}

/* The text with every run of blanks made one blank, and none at either end. */
std::string squeezed(const std::string& text)
{
    std::string out;
    // A blank is added only after a non-blank, which drops leading blanks and shortens runs to
    // one: " a \r\n b " becomes "a b " here and loses its last blank below.
    for (char c : text) {
        bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

TEST_F(RecordingRetrieve, StructuredCriteriaKeepTheApplicationsConditionApart)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    // Both this text and the grid's own condition join their items with "or", so a merge without
    // grouping would show as a different condition.
    rows.query_criteria_text = [](RF_INSTANCE* g) -> char* {
        return qwstg_strdup(g->stg, "WHERE(EXP1=\"t.c\" OP=\"=\" EXP2=\"3\" LOGIC=\"or\") "
                                    "WHERE(EXP1=\"t.c\" OP=\"=\" EXP2=\"4\")", g->stg_pool);
    };
    RF_DATA_HOOKS previous = rfDataExchangeHooks(rows);
    // The select sits inside a quoted attribute of the grid's text, hence ~" for every quote in
    // it.
    GridHost& h = grid(syntax("QWSELECT(TABLE(NAME=~\"t~\") COLUMN(NAME=~\"t.a~\") WHERE(EXP1=~\"t.a~\" OP=~\"=~\" "
                              "EXP2=~\"1~\" LOGIC=~\"or~\") WHERE(EXP1=~\"t.b~\" OP=~\"=~\" EXP2=~\"2~\"))",
                              nullptr));
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 0);
    // the clause keywords are the database interface's texts, which this test program's own string
    // table shadows: only the condition is compared
    const std::string sql = squeezed(prepared());
    const std::string condition = "( ( t.a = 1 ) or ( t.b = 2 ) ) and ( ( t.c = 3 ) or ( t.c = 4 ) )";
    // The subtraction below is unsigned: a shorter text would wrap around and make substr throw
    // instead of failing with the SQL shown.
    ASSERT_GE(sql.size(), condition.size()) << sql;
    EXPECT_EQ(sql.substr(sql.size() - condition.size()), condition) << sql;
    rfDataExchangeHooks(previous);
}

TEST_F(RecordingRetrieve, ReselectReadsTheRowByItsKeysOriginalValues)
{
    // The three columns differ on purpose: id is the key and goes into the WHERE, name is
    // updatable and is read again, and pay is neither and so does not appear in the reselect.
    GridHost& h = grid("release 9;\ndetail(height=20)\ntable(column=(type=long name=id dbname=\"emp.id\" key=yes)"
                       " column=(type=char(20) name=name dbname=\"emp.name\" update=yes)"
                       " column=(type=number name=pay dbname=\"emp.pay\") retrieve=\"SELECT id, name, pay FROM "
                       "emp\" update=\"emp\")\n"
                       "data(7 \"ann\" 1.5)\n");
    ASSERT_EQ(h.rows(), 1);
    h.want(0x20000000);
    // The fixture's default answer finds no row, which a reselect reports as an error although the
    // database itself raised none.
    EXPECT_EQ(rfOpReselectRow(h.grid, 1), -1);
    EXPECT_EQ(prepared(), "SELECT name FROM emp WHERE id = 7");
    ASSERT_EQ(h.count(RFN_DBERROR), 1);
    EXPECT_EQ(h.notices.back().text, "Select error: Row changed between retrieve and reselect.");
    EXPECT_EQ(h.boxes, (std::vector<std::string>{
                           "Database Error|Select error: Row changed between retrieve and reselect."}));
    // A failed reselect leaves the row's values alone.
    EXPECT_EQ(h.text(1, 2), "ann");
    // a row that is there: its values come back and its modified state goes
    tst.reset();
    // The describe handler has to be there as well, since fetchBob writes into the column it sets
    // up.
    tst.handler(DBIREQ_DESCRIBE, &describeName);
    tst.handler(DBIREQ_FETCH_NEXT, &fetchBob);
    // The change makes the row modified first; otherwise the status of 0 after the reselect would
    // prove nothing.
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "changed"), 0);
    EXPECT_EQ(rfGetItemStatusWorker(h.grid, 1, 0, RF_PRIMARY), 1) << "modified";
    EXPECT_EQ(rfOpReselectRow(h.grid, 1), 1);
    EXPECT_EQ(h.text(1, 2), "bob");
    EXPECT_EQ(rfGetItemStatusWorker(h.grid, 1, 0, RF_PRIMARY), 0) << "not modified";
    // refused: no row there
    EXPECT_EQ(rfOpReselectRow(h.grid, 2), -1);
}

}  // namespace
