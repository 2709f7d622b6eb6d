// The graph of a grid's graph object made by the graph engine itself (the rows qwrfeng's wiring
// gives the presentation): its series, categories and values are what the grid's rows say, and
// a display expression of the grid's syntax reaches the drawn text through the graph's anchor.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "database/dbi/dbi.h"
#include "graph/elements.h"
#include "graph/layout.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/support/dib_canvas.h"
#include "tests/support/format_change.h"
#include "tests/support/grid_host.h"
#include "tests/support/host_temp_file.h"

namespace {

constexpr char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60)\n"
    "table(column=(type=char(10) name=region) column=(type=char(10) name=quarter) column=(type=long "
    "name=amount))\n"
    "graph(band=detail name=chart x='10' y='10' width='50' height='30' graphtype='7' series=\"region\" "
    "category=\"quarter\" values=\"sum(amount for graph)\" title=\"Revenue\" legend='1' "
    "title.dispattr.displayexpression=\"title + ' of ' + string(seriescount) + ' regions'\" "
    "category.dispattr.displayexpression=\"category + '=' + string(sumforcategory)\")\n"
    "data(\"west\" \"Q1\" 8 \"east\" \"Q2\" 3 \"east\" \"Q1\" 5 \"east\" \"Q1\" 2)\n";

class GridGraph : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid_ = qwt::CompileGrid(kSyntax);
        ASSERT_NE(grid_, nullptr);
        rfSetupInstance(grid_);
    }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
    }
    RF_GOB* chart()
    {
        for (RF_GOB* o = grid_->detail_band->first_object; o; o = o->next)
            if (o->name && strcmp(o->name, "chart") == 0)
                return o;
        return nullptr;
    }
    RF_INSTANCE* grid_ = nullptr;
    qw_test::Canvas canvas_{300, 200};
};

TEST_F(GridGraph, ItsSeriesCategoriesAndValuesAreWhatTheRowsSay)
{
    void* graph = rfGraphObjectBuild(grid_, chart(), 0, 300, 200, canvas_.dc());
    ASSERT_NE(graph, nullptr);
    // the series and categories keep the order of the rows (neither is sorted in the syntax)
    ASSERT_EQ(BGR_GetSeriesCount(graph), 2);
    EXPECT_STREQ(BGR_GetSeriesName(graph, 1), "west");
    EXPECT_STREQ(BGR_GetSeriesName(graph, 2), "east");
    ASSERT_EQ(BGR_GetCategoryCount(graph), 2);
    EXPECT_STREQ(BGR_GetCategoryLabel(graph, 1), "Q1");
    EXPECT_STREQ(BGR_GetCategoryLabel(graph, 2), "Q2");
    // west: Q1 is 8; east: Q2 is 3, Q1 sums 5 + 2; a series' point n is category n's, whatever
    // order its rows came in
    struct Point {
        long series, item;
        const char* category;
        double value;
    } points[] = {{1, 1, "Q1", 8}, {2, 1, "Q1", 7}, {2, 2, "Q2", 3}};
    for (const Point& p : points) {
        SCOPED_TRACE(std::to_string(p.series) + "/" + std::to_string(p.item));
        EXPECT_STREQ(BGR_GetItemString(graph, p.series, p.item, 0), p.category);
        EXPECT_EQ(BGR_GetItemNumber(graph, p.series, p.item, 1), p.value);
    }
    EXPECT_EQ(BGR_GetItemCount(graph, 1), 1);
    EXPECT_STREQ(BGR_GetTitle(graph), "Revenue");

    // the grid's display expressions are the texts drawn
    ASSERT_GE(BGR_ShowGraphDirect(graph, canvas_.dc(), canvas_.dc(), 0, 0, 300, 200), 0);
    std::vector<std::string> title, categories;
    for (const auto& e : qw::graph::graphScene(graph)->elements())
        if (auto* t = dynamic_cast<const qw::graph::TextElement*>(e.get())) {
            if (t->clicked == qw::graph::kObjTitle)
                title.push_back(t->text);
            else if (t->clicked == qw::graph::kObjCategory)
                categories.push_back(t->text);
        }
    EXPECT_EQ(title, (std::vector<std::string>{"Revenue of 2 regions"}));
    EXPECT_EQ(categories, (std::vector<std::string>{"Q1=15", "Q2=3"}));
}

// A callback of the host reached from the graph's category while the graph loads (here the item
// format that lookupdisplay calls; a native function that a script function of the expression
// calls is the same) sets row 1's b through the grid's window while row 2 ("a") stands in, alone,
// for the graph's sort: that row takes the value, and the grid's later sets of its own rows change
// those rows and no other (rows c/10, a/20, b/30, each b set on the direct road first).
const RF_EVAL_HOOKS* g_wired = nullptr;
HWND g_setter = nullptr;
bool g_armed = false;

void formatThenSet(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column)
{
    g_wired->format_item_for_display(grid, out, size, row, column);
    if (g_armed && strcmp(out, "a") == 0) {
        g_armed = false;
        const long value = 55;
        EXPECT_EQ(rfSetItemLong(g_setter, 1, 2, &value), 0);
    }
}

TEST(GraphRowsStandIn, AnItemSetWhileTheGraphLoadsLeavesLaterSetsOnTheirOwnRows)
{
    qwt::GridHost host;
    qwt::GridWindow window(host,
                           "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                           "table(column=(type=char(10) name=a) column=(type=long name=b))\n"
                           "column(band=detail id=1 name=a x='10' y='2' width='40' height='16')\n"
                           "graph(band=foreground name=chart x='60' y='0' width='200' height='100' graphtype='7' "
                           "category=\"lookupdisplay(a)\" values=\"sum(b for graph)\")\n"
                           "data(\"c\" 10 \"a\" 20 \"b\" 30)\n",
                           WS_CHILD | WS_VISIBLE, 300, 120);
    RF_INSTANCE* g = window.instance();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(rfSetCurrentRowColWorker(g, 3, 1), RF_OK); /* the sets of row 1 are quiet only off the current row */
    /* each row's b set to its own value three times: the first keeps the original, the second
     * marks it kept, the third takes the direct road */
    for (long row = 1; row <= 3; ++row)
        for (int n = 0; n < 3; ++n) {
            const long value = 10 * row;
            ASSERT_EQ(rfSetItemLong(window.window(), row, 2, &value), 0);
        }
    ASSERT_EQ(g->definition->buffers[RF_PRIMARY].hot.count(), 3) << "the sets' hot records made";
    RF_GOB* chart = g->foreground_band ? g->foreground_band->first_object : nullptr;
    ASSERT_NE(chart, nullptr);
    RF_EVAL_HOOKS rows = rfEvalHooks();
    rows.format_item_for_display = formatThenSet;
    const RF_EVAL_HOOKS wired = rfEvalExchangeHooks(rows);
    g_wired = &wired;
    g_setter = window.window();
    g_armed = true;
    qw_test::Canvas canvas(300, 200);
    void* graph = rfGraphObjectBuild(g, chart, 0, 200, 100, canvas.dc());
    rfEvalExchangeHooks(wired);
    EXPECT_FALSE(g_armed) << "row 2 stood in while the graph loaded";
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(BGR_GetCategoryCount(graph), 3);
    /* the second set is the quiet one (the first marked the aggregates again) */
    for (const long set : {98L, 99L})
        EXPECT_EQ(rfSetItemLong(window.window(), 1, 2, &set), 0);
    const double expected[] = {99, 55, 30};
    for (long row = 1; row <= 3; ++row) {
        double read = 0;
        EXPECT_EQ(rfGetItemDouble(window.window(), row, 2, &read, 0, 0), 0);
        EXPECT_EQ(read, expected[row - 1]) << "row " << row;
    }
}

using qwt::g_change_answer;
using qwt::whileFormatChanges;

// The grid's rows as "a/b" texts.
std::vector<std::string> rowsOf(HWND window)
{
    std::vector<std::string> rows;
    const long count = static_cast<long>(SendMessageA(window, 0x528, 0, 0));
    for (long row = 1; row <= count; ++row) {
        char a[16] = {};
        double b = 0;
        rfGetItemString(window, row, 1, a, sizeof a, 0, 0);
        rfGetItemDouble(window, row, 2, &b, 0, 0);
        rows.push_back(std::string(a) + "/" + std::to_string(static_cast<long>(b)));
    }
    return rows;
}

constexpr char kLentSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=char(10) name=a) column=(type=long name=b))\n"
    "column(band=detail id=1 name=a x='10' y='2' width='40' height='16')\n"
    "graph(band=foreground name=chart x='60' y='0' width='200' height='100' graphtype='7' "
    "category=\"lookupdisplay(a)\" values=\"sum(b for graph)\")\n"
    "data(\"c\" 10 \"a\" 20 \"b\" 30)\n";
constexpr char kLentText[] = "The rows cannot change now: the grid is reading them for a graph or a comparison of rows.";
constexpr unsigned long kMessageTextFlag = 0x2000; /* the host wants the message texts */

// The exported entries and grid messages that change rows, called back while the graph loads its
// data from its sorted copy of them, are refused as the script routines are: each answers -1, the
// rows stay as they were, and the grid tells the host once through its message text. After the
// load they change the rows again.
TEST(GraphRowsLent, TheEntriesThatChangeRowsAreRefusedWhileTheGraphLoads)
{
    static const RF_IMPORT_REQUEST import = {"d\t40", RF_IMPORT_TEXT | RF_IMPORT_STRING, 1, 0, 1, 0, 1};
    struct Case {
        const char* name;
        std::function<long(HWND grid, HWND other)> change;
    };
    const Case cases[] = {
        {"rfRowsDiscard", [](HWND w, HWND) { return rfRowsDiscard(w, 1, 1, 0); }},
        {"rfRowsMove", [](HWND w, HWND) { return rfRowsMove(w, 1, 1, 0, w, 4, 0, 1); }},
        {"rfRowsMove into it", [](HWND w, HWND o) { return rfRowsMove(o, 1, 1, 0, w, 1, 0, 2); }},
        {"rfShareData", [](HWND w, HWND o) { return rfShareData(w, o); }},
        {"insert", [](HWND w, HWND) { return static_cast<long>(SendMessageA(w, 0x520, 0, 0)); }},
        {"delete", [](HWND w, HWND) { return static_cast<long>(rfSendMessage(w, 0x51B, 0, 1)); }},
        {"reset", [](HWND w, HWND) { return static_cast<long>(SendMessageA(w, 0x531, 0, 0)); }},
        {"sort", [](HWND w, HWND) { return static_cast<long>(SendMessageA(w, 0x51C, 0, 0)); }},
        {"filter", [](HWND w, HWND) { return static_cast<long>(SendMessageA(w, 0x51E, 0, 0)); }},
        {"import",
         [](HWND w, HWND) { return static_cast<long>(SendMessageA(w, 0x530, 0, reinterpret_cast<LPARAM>(&import))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qwt::GridHost host;
        /* the other grid first: each window's end counts the heap's blocks since it was made */
        qwt::GridWindow other(host, kLentSyntax, WS_CHILD | WS_VISIBLE, 300, 120, 8);
        qwt::GridWindow window(host, kLentSyntax, WS_CHILD | WS_VISIBLE, 300, 120);
        HWND w = window.window();
        ASSERT_EQ(rfSetEventFlags(w, kMessageTextFlag, 0, nullptr), RF_OK);
        /* a sort and a filter that would change the rows if they ran */
        ASSERT_EQ(SendMessageA(w, 0x51D, 0, reinterpret_cast<LPARAM>("b D")), 1);
        ASSERT_EQ(SendMessageA(w, 0x51F, 0, reinterpret_cast<LPARAM>("b > 10")), 0);
        std::vector<std::string> told;
        host.OnNotify(RFN_MESSAGETEXT, [&](HWND grid) { told.push_back(rfGetMessageText(grid)); });
        RF_GOB* chart = window.instance()->foreground_band->first_object;
        qw_test::Canvas canvas(300, 200);
        void* graph = nullptr;
        whileFormatChanges([&] { return c.change(w, other.window()); },
                           [&] { graph = rfGraphObjectBuild(window.instance(), chart, 0, 200, 100, canvas.dc()); });
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(g_change_answer, -1);
        EXPECT_EQ(BGR_GetCategoryCount(graph), 3);
        EXPECT_EQ(rowsOf(w), (std::vector<std::string>{"c/10", "a/20", "b/30"}));
        EXPECT_EQ(SendMessageA(w, 0x52A, 0, 0), 0) << "none filtered";
        EXPECT_EQ(told, (std::vector<std::string>{kLentText}));
    }
    // after the load the rows change again, and nothing is told
    qwt::GridHost host;
    qwt::GridWindow window(host, kLentSyntax, WS_CHILD | WS_VISIBLE, 300, 120);
    ASSERT_EQ(rfSetEventFlags(window.window(), kMessageTextFlag, 0, nullptr), RF_OK);
    RF_GOB* chart = window.instance()->foreground_band->first_object;
    qw_test::Canvas canvas(300, 200);
    whileFormatChanges([] { return 0L; },
                       [&] { EXPECT_NE(rfGraphObjectBuild(window.instance(), chart, 0, 200, 100, canvas.dc()), nullptr); });
    EXPECT_EQ(rfRowsDiscard(window.window(), 1, 1, 0), 0);
    EXPECT_EQ(SendMessageA(window.window(), 0x51B, 0, 1), 1);
    EXPECT_EQ(rowsOf(window.window()), (std::vector<std::string>{"b/30"}));
    const std::vector<int> codes = host.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), RFN_MESSAGETEXT), 0);
}

}  // namespace

namespace {

// A host destroys the grid from a callback reached while its graph loads from the sorted copy of
// its rows (the planted item format, as above): through the window's paint, and for a store
// without a window through the graph's build alone. The load ends on a grid that is still whole,
// the grid goes once the paint or the build is over, and it leaves no block on the heap.
TEST(GraphRowsLent, AGridDestroyedFromACallbackOfItsGraphLoadGoesOnceTheLoadIsOver)
{
    {
        qwt::GridHost host;
        qwt::GridWindow window(host, kLentSyntax, WS_CHILD | WS_VISIBLE, 300, 120);
        RF_INSTANCE* g = window.instance();
        ShowWindow(host.window(), SW_SHOW);
        whileFormatChanges([g] { return DS_Destroy(g); }, [&] {
            InvalidateRect(window.window(), nullptr, TRUE);
            UpdateWindow(window.window());
        });
        EXPECT_EQ(g_change_answer, 1);
        EXPECT_FALSE(window.alive());
        EXPECT_FALSE(rfIsInstance(g));
    }
    RF_INSTANCE* store = qwt::CompileGrid(kLentSyntax);
    ASSERT_NE(store, nullptr);
    rfSetupInstance(store);
    RF_GOB* chart = store->foreground_band->first_object;
    qw_test::Canvas canvas(300, 200);
    void* graph = nullptr;
    whileFormatChanges([store] { return DS_Destroy(store); },
                       [&] { graph = rfGraphObjectBuild(store, chart, 0, 200, 100, canvas.dc()); });
    EXPECT_EQ(g_change_answer, 1);
    EXPECT_EQ(graph, nullptr) << "the graph went with its grid";
    EXPECT_FALSE(rfIsInstance(store));
}

// The same between a grid and another that shows its rows, one destroyed while the graph of
// either loads the rows after the graph's sort (no row stands in then; the owner lends its rows):
// the grid destroyed keeps the rows and the sharing until the load is over and goes then; the one
// left has the owner's rows c/10, a/20, b/30, or none when the owner went, and no grid keeps a
// place for the other.
TEST(GraphRowsLent, AGridOfSharedRowsDestroyedWhileAGraphLoadsThemGoesOnceTheLoadIsOver)
{
    /* the grid that shows the owner's rows has none of its own */
    const std::string sharing_syntax(kLentSyntax, static_cast<size_t>(strstr(kLentSyntax, "data(") - kLentSyntax));
    struct Case {
        const char* name;
        bool owner_loads, owner_destroyed;
        std::vector<std::string> left_rows;
    };
    const Case cases[] = {
        {"the sharing grid's graph, the sharing grid destroyed", false, false, {"c/10", "a/20", "b/30"}},
        {"the owner's graph, the sharing grid destroyed", true, false, {"c/10", "a/20", "b/30"}},
        {"the sharing grid's graph, the owner destroyed", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qwt::GridHost host;
        ShowWindow(host.window(), SW_SHOW);
        /* the grid left first: each window's end counts the heap's blocks since it was made */
        const char* left_syntax = c.owner_destroyed ? sharing_syntax.c_str() : kLentSyntax;
        const char* gone_syntax = c.owner_destroyed ? kLentSyntax : sharing_syntax.c_str();
        qwt::GridWindow left(host, left_syntax, WS_CHILD | WS_VISIBLE, 300, 120, 8);
        {
            qwt::GridWindow gone(host, gone_syntax, WS_CHILD | WS_VISIBLE, 300, 120);
            HWND owner = c.owner_destroyed ? gone.window() : left.window();
            HWND sharing = c.owner_destroyed ? left.window() : gone.window();
            ASSERT_EQ(rfShareData(owner, sharing), 0);
            RF_INSTANCE* g = gone.instance();
            HWND painted = c.owner_loads ? owner : sharing;
            const bool ran = whileFormatChanges([g] { return DS_Destroy(g); },
                                                [&] {
                                                    InvalidateRect(painted, nullptr, TRUE);
                                                    UpdateWindow(painted);
                                                },
                                                true);
            EXPECT_TRUE(ran);
            EXPECT_EQ(g_change_answer, 1);
            EXPECT_FALSE(gone.alive());
            EXPECT_FALSE(rfIsInstance(g));
            /* the graph that the grid left keeps was made after the other's count began */
            if (painted == left.window())
                rfDestroyGraphObjects(left.instance());
        }
        RF_DEFINITION* def = left.instance()->definition;
        EXPECT_EQ(def->share_list, nullptr);
        EXPECT_EQ(def->share_owner, nullptr);
        EXPECT_EQ(rowsOf(left.window()), c.left_rows);
    }
}

// Modify, the update and the originals dropped, called back while a graph loads the rows (at the
// first row formatted, which the graph's sort compares; for the rows of a sharing grid, after the
// sort, while its owner lends them) are refused as the other changes of the rows: a Modify of the
// graph's values or category rebuilt the graph under its load, and the originals dropped of the
// owner re-pointed the sharing grid's rows and rebuilt its graph under the load. Each answers its
// refusal (Modify the text told), told once; the graph is the rows' (c: 11, a: 20; row 3 moved
// to the deleted rows, row 1's b set from 10 to 11), row 1 keeps its original, the deleted row
// stays. After the load the originals and the deleted row go.
long modifyAnswer(HWND grid, const char* statements)
{
    const char* answer = rfModify(grid, statements);
    return !answer ? 0 : strcmp(answer, kLentText) == 0 ? -1 : -2;
}

TEST(GraphRowsLent, ModifyTheUpdateAndTheOriginalsDroppedAreRefusedWhileAGraphLoads)
{
    const std::string sharing_syntax(kLentSyntax, static_cast<size_t>(strstr(kLentSyntax, "data(") - kLentSyntax));
    struct Case {
        const char* name;
        bool shared; /* the graph of a grid sharing the rows loads; the change is made in the owner */
        std::function<long(HWND owner)> change;
    };
    const Case cases[] = {
        {"Modify the graph's values", false,
         [](HWND w) { return modifyAnswer(w, "chart.values=\"sum(b * 2 for graph)\""); }},
        {"Modify the graph's category", false, [](HWND w) { return modifyAnswer(w, "chart.category=\"a\""); }},
        {"Modify a column away", false, [](HWND w) { return modifyAnswer(w, "destroy column b"); }},
        {"Modify of the owner", true, [](HWND w) { return modifyAnswer(w, "a.width=50"); }},
        {"update", false, [](HWND w) { return static_cast<long>(SendMessageA(w, 0x518, 0, 0)); }},
        {"rfClearOriginalValues", false, [](HWND w) { return rfClearOriginalValues(w); }},
        {"rfClearOriginalValues of the owner", true, [](HWND w) { return rfClearOriginalValues(w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qwt::GridHost host;
        /* the owner last: each window's end counts the heap's blocks since it was made */
        qwt::GridWindow sharing(host, sharing_syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 120, 8);
        qwt::GridWindow owner(host, kLentSyntax, WS_CHILD | WS_VISIBLE, 300, 120);
        HWND w = owner.window();
        if (c.shared) {
            ASSERT_EQ(rfShareData(w, sharing.window()), 0);
        }
        ASSERT_EQ(rfSetEventFlags(w, kMessageTextFlag, 0, nullptr), RF_OK);
        const long eleven = 11;
        ASSERT_EQ(rfSetItemLong(w, 1, 2, &eleven), 0);
        ASSERT_EQ(rfRowsMove(w, 3, 3, RF_PRIMARY, w, 1, RF_DELETE, 1), 0);
        std::vector<std::string> told;
        host.OnNotify(RFN_MESSAGETEXT, [&](HWND grid) { told.push_back(rfGetMessageText(grid)); });
        RF_INSTANCE* loading = c.shared ? sharing.instance() : owner.instance();
        RF_GOB* chart = loading->foreground_band->first_object;
        qw_test::Canvas canvas(300, 200);
        void* graph = nullptr;
        whileFormatChanges([&] { return c.change(w); },
                           [&] { graph = rfGraphObjectBuild(loading, chart, 0, 200, 100, canvas.dc()); },
                           c.shared);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(g_change_answer, -1);
        ASSERT_EQ(BGR_GetCategoryCount(graph), 2);
        EXPECT_STREQ(BGR_GetCategoryLabel(graph, 1), "c");
        EXPECT_STREQ(BGR_GetCategoryLabel(graph, 2), "a");
        EXPECT_EQ(BGR_GetItemNumber(graph, 1, 1, 1), 11);
        EXPECT_EQ(BGR_GetItemNumber(graph, 1, 2, 1), 20);
        EXPECT_EQ(told, (std::vector<std::string>{kLentText}));
        EXPECT_EQ(rowsOf(w), (std::vector<std::string>{"c/11", "a/20"}));
        double original = 0;
        EXPECT_EQ(rfGetItemDouble(w, 1, 2, &original, 0, 1), 0);
        EXPECT_EQ(original, 10);
        EXPECT_EQ(rfGetItemStatus(w, 1, 0, 0), RF_DATA_MODIFIED);
        EXPECT_EQ(SendMessageA(w, 0x529, 0, 0), 1) << "the deleted row kept";
        // after the load the originals go, and so does the deleted row
        if (strcmp(c.name, "rfClearOriginalValues") == 0) {
            EXPECT_EQ(c.change(w), 0);
            EXPECT_EQ(rfGetItemStatus(w, 1, 0, 0), RF_NOT_MODIFIED);
            EXPECT_EQ(SendMessageA(w, 0x529, 0, 0), 0);
            EXPECT_EQ(modifyAnswer(w, "a.width=50"), 0);
            EXPECT_EQ(told.size(), 1u);
        }
        if (c.shared)
            rfDestroyGraphObjects(loading); /* made after the owner's count of the heap began */
    }
}

}  // namespace

namespace {

// A key the host's callback lets through to the grid window while the graph loads (the callback
// pumps the thread's messages; the first row formatted is compared in the graph's sort, one row
// standing in for the rows) asks a grid that retrieves as needed for its next page: the rows it
// would fetch are refused as the entries' changes are, told once, and fetched by the pages after
// the load. Forty rows over SQLite, a page of them retrieved.
TEST(GraphRowsLent, APageKeyPumpedWhileTheGraphLoadsFetchesNoRowsUntilTheLoadIsOver)
{
    const std::string file = qwt::HostTempFile("lent_fetch", "db");
    qwstg_context* storage = qwstg_begin(0);
    DBI_SESSION* session = nullptr;
    const std::string parm = "ConnectString='DRIVER=SQLite3;Database=" + file + ";Timeout=2000'";
    DBI_LogIn(storage, "ODBC", "", "", "", parm.c_str(), 0, &session);
    ASSERT_NE(session, nullptr);
    DBI_Connect(session, "", "", "", "");
    ASSERT_EQ(session->status, 0) << session->message;
    std::vector<std::string> sql = {"DROP TABLE IF EXISTS lent_t", "CREATE TABLE lent_t (a varchar(10), b integer)"};
    for (int i = 1; i <= 40; ++i)
        sql.push_back("INSERT INTO lent_t VALUES ('r" + std::to_string(100 + i) + "', " + std::to_string(i) + ")");
    for (const std::string& step : sql) {
        DBI_Step(session, step.c_str());
        ASSERT_EQ(session->status, 0) << step << ": " << session->message;
    }
    DBI_Commit(session);
    {
        qwt::GridHost host;
        qwt::GridWindow window(host,
                               "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                               "table(column=(type=char(10) name=a dbname=\"lent_t.a\") column=(type=long name=b "
                               "dbname=\"lent_t.b\") retrieve=\"SELECT a, b FROM lent_t ORDER BY a\" retrieve.asneeded=yes)\n"
                               "column(band=detail id=1 name=a x='10' y='2' width='40' height='16')\n",
                               WS_CHILD | WS_VISIBLE, 300, 120);
        HWND w = window.window();
        RF_INSTANCE* g = window.instance();
        ASSERT_EQ(rfSetEventFlags(w, kMessageTextFlag, 0, nullptr), RF_OK);
        std::vector<std::string> told;
        host.OnNotify(RFN_MESSAGETEXT, [&](HWND grid) { told.push_back(rfGetMessageText(grid)); });
        rfSetTransWorker(g, session);
        ASSERT_GE(rfOpRetrieve(g, 0, nullptr), 1);
        const long first = static_cast<long>(SendMessageA(w, 0x528, 0, 0));
        ASSERT_GT(first, 0);
        ASSERT_LT(first, 40) << "a page at a time";
        /* the graph made after the retrieve (a grid with a graph retrieves all rows at once) */
        char* error = rfModify(w, "create graph(band=foreground name=chart x='60' y='0' width='200' height='100' "
                                  "graphtype='7' category=\"lookupdisplay(a)\" values=\"sum(b for graph)\")");
        ASSERT_EQ(error, nullptr) << error;
        ShowWindow(host.window(), SW_SHOW);
        UpdateWindow(w);
        auto pumpPageDown = [w] {
            PostMessageA(w, WM_KEYDOWN, VK_NEXT, 1);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            return static_cast<long>(SendMessageA(w, 0x528, 0, 0));
        };
        RF_GOB* chart = g->foreground_band->first_object;
        qw_test::Canvas canvas(300, 200);
        void* graph = nullptr;
        whileFormatChanges(pumpPageDown, [&] { graph = rfGraphObjectBuild(g, chart, 0, 200, 100, canvas.dc()); });
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(BGR_GetCategoryCount(graph), first);
        EXPECT_EQ(SendMessageA(w, 0x528, 0, 0), first);
        EXPECT_EQ(told, (std::vector<std::string>{kLentText}));
        char last[16] = {};
        rfGetItemString(w, first, 1, last, sizeof last, 0, 0);
        EXPECT_EQ(std::string(last), "r" + std::to_string(100 + first));
        /* the first page moves within the rows there; the second asks for the rest (all of them at
         * once for a grid with a graph) */
        EXPECT_EQ(pumpPageDown(), first);
        EXPECT_EQ(pumpPageDown(), 40) << "fetched after the load";
        EXPECT_EQ(told.size(), 1u);
        rfSetTransWorker(g, nullptr);
    }
    DBI_Disconnect(session);
    qwstg_end(storage);
    DeleteFileA(("Z:" + file).c_str());
}

}  // namespace
