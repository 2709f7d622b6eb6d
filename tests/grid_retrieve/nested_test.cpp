// Nested reports over SQLite through our ODBC driver: child definitions loaded by name from the
// parent's library list, each parent row's child retrieved with that row's argument, a child
// definition that nests its parent again reported once, and a child that cannot be loaded.
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "grid/export/export.h"
#include "grid/view/view.h"
#include "objects/libfiles.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/support/host_temp_file.h"

namespace {

std::string tempFile(const char* stem, const char* ext)
{
    return qwt::HostTempFile(std::string("nested_") + stem, ext);
}

const char kParentColumns[] = "column=(type=long name=id dbname=\"nt_p.id\") column=(type=char(10) name=name dbname=\"nt_p.name\")";

std::string parentSyntax(const char* child, const char* more = "")
{
    return std::string("release 9;\ndetail(height=60)\ntable(") + kParentColumns +
           " retrieve=\"SELECT id, name FROM nt_p ORDER BY id\")\n"
           "report(band=detail dataobject=\"" +
           child + "\" x=\"0\" y=\"0\" width=\"200\" height=\"50\" nest_arguments=\"id\" name=r1" + more + ")\n";
}

/* The child: its rows of nt_c for one parent id, and optionally a report that nests nested. */
std::string childSyntax(const char* nested = nullptr)
{
    std::string s = "release 9;\ndetail(height=20)\ntable(column=(type=long name=pid dbname=\"nt_c.pid\") "
                    "column=(type=long name=v dbname=\"nt_c.v\") "
                    "retrieve=\"SELECT pid, v FROM nt_c WHERE pid = :pid ORDER BY v\" arguments=((\"pid\", number)))\n";
    if (nested)
        s += std::string("report(band=detail dataobject=\"") + nested +
             "\" x=\"0\" y=\"0\" width=\"100\" height=\"20\" nest_arguments=\"pid\" name=r2)\n";
    return s;
}

class Nested : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_box = osSetMessageBoxHook(&Nested::box);
        boxes().clear();
        storage = qwstg_begin(0);
        std::string parm = "ConnectString='DRIVER=SQLite3;Database=" + tempFile("db", "db") + ";Timeout=2000'";
        DBI_LogIn(storage, "ODBC", "", "", "", parm.c_str(), 0, &s);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->status, 0) << s->message;
        DBI_Connect(s, "", "", "", "");
        ASSERT_EQ(s->status, 0) << s->message;
        for (const char* sql : {"DROP TABLE IF EXISTS nt_p", "DROP TABLE IF EXISTS nt_c",
                                "CREATE TABLE nt_p (id integer, name varchar(10))",
                                "CREATE TABLE nt_c (pid integer, v integer)",
                                "INSERT INTO nt_p VALUES (1, 'a'), (2, 'b'), (3, 'c')",
                                "INSERT INTO nt_c VALUES (1, 11), (2, 21), (1, 10), (2, 22), (2, 20)"}) {
            DBI_Step(s, sql);
            ASSERT_EQ(s->status, 0) << sql << ": " << s->message;
        }
        DBI_Commit(s);
        library = tempFile("lib", "qwl");
        DeleteFileA(("Z:" + library).c_str());
        qwstg_context* lib_stg = qwstg_begin(0);
        ASSERT_EQ(LMI_CreateLibrary(lib_stg, ("Z:" + library).c_str(), "grids"), 0);
        qwstg_end(lib_stg);
    }
    void TearDown() override
    {
        for (RF_INSTANCE* g : grids)
            if (rfIsInstance(g))
                rfFree(g);
        if (s) {
            DBI_Disconnect(s);
        }
        qwstg_end(storage);
        DeleteFileA(("Z:" + library).c_str());
        DeleteFileA(("Z:" + tempFile("db", "db")).c_str());
        osSetMessageBoxHook(previous_box);
    }
    /* Compiles a syntax and saves it in the library as the entry name. */
    void save(const std::string& syntax, const char* name)
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        RF_INSTANCE* g = rfCompile(syntax.c_str(), error, nullptr, 0);
        ASSERT_NE(g, nullptr) << error;
        EXPECT_EQ(rfSaveLibrary(g, ("Z:" + library).c_str(), (std::string(name) + ".rfo").c_str()), 1);
        rfFree(g);
    }
    /* A top grid, loaded from the library by name, with the session; with the layout deferred
     * (redraw off) a retrieve makes no children: the tests make them as the layout would. */
    RF_INSTANCE* load(const char* name)
    {
        std::string path = "Z:" + library;
        const char* list[] = {path.c_str()};
        RF_INSTANCE* g = rfLoadLibrary(list, 1, name, nullptr);
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        grids.push_back(g);
        rfSetupInstance(g);
        g->view_flags2 &= ~RF_VIEW2_NO_DIALOGS;
        rfSetTransWorker(g, s);
        g->view_flags |= RF_VIEW_LAYOUT_DEFERRED;
        return g;
    }
    /* The same, retrieved. */
    RF_INSTANCE* top(const char* name)
    {
        RF_INSTANCE* g = load(name);
        if (g) {
            EXPECT_EQ(rfOpRetrieve(g, 0, nullptr), 3) << g->definition->db_error_text;
        }
        return g;
    }
    static RF_GOB* reportObject(RF_INSTANCE* g)
    {
        for (int i = 0; i < g->object_count; ++i)
            if (g->object_order[i]->kind == RF_KIND_REPORT)
                return g->object_order[i];
        return nullptr;
    }
    /* The v column of a row's child, "" when the row has none. */
    static std::string childValues(RF_INSTANCE* g, int32_t row)
    {
        RF_INSTANCE* child = rfNestResolve(g, row, reportObject(g));
        if (!child)
            return "";
        std::string out;
        for (long r = 1; r <= rfBufferRowCount(child->definition, RF_PRIMARY); ++r) {
            double v = 0;
            rfGetItemDoubleWorker(child, r, 2, &v, RF_PRIMARY, 0);
            out += std::to_string(static_cast<int>(v)) + " ";
        }
        rfNestRelease(child);
        return out;
    }
    static std::vector<std::string>& boxes()
    {
        static std::vector<std::string> list;
        return list;
    }
    static int QWAPI box(const char* text, const char* caption, unsigned int)
    {
        boxes().push_back(std::string(caption ? caption : "") + "|" + (text ? text : ""));
        return IDOK;
    }

    OS_MESSAGEBOX_HOOK previous_box = nullptr;
    qwstg_context* storage = nullptr;
    DBI_SESSION* s = nullptr;
    std::string library;
    std::vector<RF_INSTANCE*> grids;
};

TEST_F(Nested, EachParentRowRetrievesItsChildWithItsOwnArgument)
{
    save(parentSyntax("d_child"), "d_parent");
    save(childSyntax(), "d_child");
    RF_INSTANCE* g = top("d_parent");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(childValues(g, 0), "") << "no child before the layout asks for it";
    rfNestUpdateRows(g);
    EXPECT_EQ(childValues(g, 0), "10 11 ");
    EXPECT_EQ(childValues(g, 1), "20 21 22 ");
    EXPECT_EQ(childValues(g, 2), "") << "parent 3 has no rows";
    EXPECT_TRUE(boxes().empty()) << boxes()[0];

    // one child grid serves every row; it names itself by its chain, and serves one row at a time
    RF_INSTANCE* first = rfNestResolve(g, 0, reportObject(g));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rfNestResolve(g, 1, reportObject(g)), nullptr) << "busy with row 1";
    EXPECT_EQ(rfNestDepth(first), 1);
    char* name = rfNestName(first);
    char* long_name = rfNestNameLong(first);
    EXPECT_STREQ(name, "1");
    EXPECT_STREQ(long_name, "1");
    rfPoolFree(first, name);
    rfPoolFree(first, long_name);
    rfNestRelease(first);
    RF_INSTANCE* second = rfNestResolve(g, 1, reportObject(g));
    EXPECT_EQ(second, first);
    long_name = rfNestNameLong(second);
    EXPECT_STREQ(long_name, "2");
    rfPoolFree(second, long_name);
    // an operation on the child while it is bound to row 2 sees row 2's rows
    EXPECT_EQ(rfBufferRowCount(second->definition, RF_PRIMARY), 3);
    rfNestRelease(second);
    EXPECT_EQ(rfBufferRowCount(second->definition, RF_PRIMARY), 0) << "the rows stay with the row's record";

    // deleting a parent row frees its child's rows with it; the other rows keep theirs
    EXPECT_EQ(rfRowDelete(g, 0, 0), 2) << "two rows left";
    EXPECT_EQ(childValues(g, 0), "20 21 22 ");
}

/* Describe of a child answers with the rows of the parent row it is bound to (parent row 2: the
 * three rows 20, 21 and 22 of pid 2), not with its buffers as they are between bindings (empty),
 * and releases it afterwards: its buffers are empty again and it serves another row. */
TEST_F(Nested, DescribeOfAChildAnswersTheRowsOfItsParentRow)
{
    save(parentSyntax("d_child"), "d_parent");
    save(childSyntax(), "d_child");
    RF_INSTANCE* g = top("d_parent");
    ASSERT_NE(g, nullptr);
    rfNestUpdateRows(g);
    RF_INSTANCE* child = rfNestResolve(g, 1, reportObject(g));
    ASSERT_NE(child, nullptr);
    rfNestRelease(child);
    ASSERT_EQ(rfBufferRowCount(child->definition, RF_PRIMARY), 0);

    char* text = rfDescribeGrid(child, "evaluate('rowcount()', 0) evaluate('v', 3)");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "3\n22");
    rfPoolFree(child, text);
    text = rfDescribeGrid(child, "rowframe.data");
    ASSERT_NE(text, nullptr);
    const std::string data = text;
    rfPoolFree(child, text);
    for (const char* row : {"2\t20", "2\t21", "2\t22"})
        EXPECT_NE(data.find(row), std::string::npos) << row << " in " << data;
    EXPECT_EQ(data.find("\t10"), std::string::npos) << data;

    EXPECT_EQ(rfBufferRowCount(child->definition, RF_PRIMARY), 0) << "released";
    EXPECT_EQ(childValues(g, 0), "10 11 ") << "free to serve another row";
}

/* The XML export of a parent: an element whose text names the report holds, for each parent
 * row, the child grid's rows as the child's own default layout writes them. */
TEST_F(Nested, TheXmlExportWritesEachRowsChildUnderTheReportsElement)
{
    const std::string xml = "<ps><p __qwband=~\"detail~\"><id>id</id><kids>r1</kids></p></ps>";
    save(parentSyntax("d_child") + "export.xml(useTemplate=\"t\" template=(name=\"t\" xml=\"" + xml + "\"))\n",
         "d_parent");
    save(childSyntax(), "d_child");
    RF_INSTANCE* g = top("d_parent");
    ASSERT_NE(g, nullptr);
    rfNestUpdateRows(g);
    char* text = rfDescribeCore(g, "DATA.XML");
    EXPECT_STREQ(text, "<ps><p><id>1</id><kids><d_child_row><pid>1</pid><v>10</v></d_child_row>"
                       "<d_child_row><pid>1</pid><v>11</v></d_child_row></kids></p>"
                       "<p><id>2</id><kids><d_child_row><pid>2</pid><v>20</v></d_child_row>"
                       "<d_child_row><pid>2</pid><v>21</v></d_child_row><d_child_row><pid>2</pid><v>22</v></d_child_row>"
                       "</kids></p><p><id>3</id><kids></kids></p></ps>");
    rfPoolFree(g, text);
    EXPECT_TRUE(boxes().empty()) << boxes()[0];
}

TEST_F(Nested, AChildThatNestsItsParentIsReportedOnceAndMakesNoFurtherChildren)
{
    save(parentSyntax("d_kid"), "d_rec");
    save(childSyntax("d_rec"), "d_kid");
    RF_INSTANCE* g = top("d_rec");
    ASSERT_NE(g, nullptr);
    rfNestUpdateRows(g);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], "Rowframe Error|Detected recursion of the nested report d_rec.");
    RF_INSTANCE* kid = rfNestResolve(g, 0, reportObject(g));
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(rfBufferRowCount(kid->definition, RF_PRIMARY), 2);
    EXPECT_EQ(rfNestResolve(kid, 0, reportObject(kid)), nullptr) << "no grandchild";
    rfNestRelease(kid);
    EXPECT_EQ(childValues(g, 1), "") << "nesting stopped for the other rows";
    rfNestUpdateRows(g);
    EXPECT_EQ(boxes().size(), 1u) << "reported once";
}

TEST_F(Nested, AChildThatCannotBeLoadedIsReportedOnce)
{
    save(parentSyntax("d_missing"), "d_parent");
    RF_INSTANCE* g = top("d_parent");
    ASSERT_NE(g, nullptr);
    rfNestUpdateRows(g);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], "Rowframe Error|Load of the nested report d_missing failed.");
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(childValues(g, row), "");
    EXPECT_EQ(rfNestCreateChild(g, reportObject(g), 1, 1), 0);
    // the refused row goes; the other rows stay refused without another message
    EXPECT_EQ(rfRowDelete(g, 0, 0), 2);
    EXPECT_EQ(rfNestCreateChild(g, reportObject(g), 1, 1), 0);
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(Nested, AnAutosizedRowGrowsWithItsChildsLaidOutRows)
{
    // pixel units: the child's rows are 20 high, the parent's band 60 with a report 50 high at y 0
    save("release 9;\nrowframe(units=1)\ndetail(height=60 height.autosize=yes)\ntable(" + std::string(kParentColumns) +
             " retrieve=\"SELECT id, name FROM nt_p ORDER BY id\")\n"
             "report(band=detail dataobject=\"d_child\" x=\"0\" y=\"0\" width=\"200\" height=\"50\" "
             "height.autosize=yes nest_arguments=\"id\" name=r1)\n",
         "d_parent");
    save("release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=pid dbname=\"nt_c.pid\") "
         "column=(type=long name=v dbname=\"nt_c.v\") "
         "retrieve=\"SELECT pid, v FROM nt_c WHERE pid = :pid ORDER BY v\" arguments=((\"pid\", number)))\n",
         "d_child");
    RF_INSTANCE* g = top("d_parent");
    ASSERT_NE(g, nullptr);
    g->autosize_margin = -1;
    g->view_flags &= ~RF_VIEW_LAYOUT_DEFERRED;
    // the margin below the report is 10; children of 2, 3 and 0 rows are 40, 60 and 0 high
    EXPECT_EQ(rfLayoutPages(g, nullptr), 60 + 70 + 60);
    const int32_t y[] = {0, 60, 130}, height[] = {60, 70, 60};
    for (int32_t row = 0; row < 3; ++row) {
        RF_LINE_RECORD* line = rfLayoutLine(g, row);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->y, y[row]) << row;
        EXPECT_EQ(line->height, height[row]) << row;
    }
    EXPECT_EQ(childValues(g, 1), "20 21 22 ") << "the layout made the children";
    EXPECT_TRUE(boxes().empty()) << boxes()[0];
}

/* A parent row's values for the child's declarations: a number, a null number, a date for a
 * datetime, a string and a number list from its text; then counts and kinds that do not fit. */
TEST_F(Nested, ArgumentValuesFollowTheChildsDeclarations)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* g = rfCompile("release 9;\ntable(column=(type=long name=n) column=(type=char(10) name=k))\n"
                               "report(band=detail dataobject=\"d_x\" x=\"0\" y=\"0\" width=\"10\" height=\"10\" "
                               "nest_arguments=\"12.5, n, date('2024-05-01'), 'a b', '10, 20'\" name=r1)\n",
                               error, nullptr, 0);
    ASSERT_NE(g, nullptr) << error;
    grids.push_back(g);
    g->view_flags2 &= ~RF_VIEW2_NO_DIALOGS;
    ASSERT_EQ(rfInsertRow(g, 0), 1);
    const RF_EXPR_NODE* values = static_cast<RF_GOB_REPORT*>(reportObject(g)->part)->nest_arguments;

    alignas(8) char bytes[2 + 5 * sizeof(RF_ARG_DECL)] = {};
    auto* declared = reinterpret_cast<RF_ARG_LIST*>(bytes);
    char name[] = "a";
    const RF_ARG_DECL kinds[] = {{name, RF_ARG_TYPE_NUMBER, 0}, {name, RF_ARG_TYPE_NUMBER, 0},
                                 {name, RF_ARG_TYPE_DATETIME, 0}, {name, RF_ARG_TYPE_STRING, 0},
                                 {name, RF_ARG_TYPE_NUMBER, 1}};
    declared->count = 5;
    memcpy(rfArgEntries(declared), kinds, sizeof kinds);
    RF_RETRIEVE_ARGS* args = rfNestArgumentValues(g, 0, declared, values, g);
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->count, 5);
    const RF_RETRIEVE_ARG* a = args->entries;
    EXPECT_EQ(a[0].type, RF_ARG_TYPE_NUMBER);
    EXPECT_EQ(a[0].elements, 0xFFFF);
    ASSERT_NE(a[0].value, nullptr);
    EXPECT_EQ(*static_cast<double*>(a[0].value), 12.5);
    EXPECT_EQ(a[1].value, nullptr) << "a null number";
    EXPECT_EQ(a[2].type, RF_ARG_TYPE_DATETIME);
    ASSERT_NE(a[2].value, nullptr);
    const auto* when = static_cast<const PSH_TIME*>(a[2].value);
    EXPECT_EQ(when->year, 124);
    EXPECT_EQ(when->month, 4);
    EXPECT_EQ(when->day, 1);
    ASSERT_NE(a[3].value, nullptr);
    EXPECT_STREQ(static_cast<char*>(a[3].value), "a b");
    ASSERT_EQ(a[4].elements, 2) << "a list from its text";
    auto* const* elements = static_cast<void* const*>(a[4].value);
    EXPECT_EQ(*static_cast<double*>(elements[0]), 10.0);
    EXPECT_EQ(*static_cast<double*>(elements[1]), 20.0);
    rfRetrieveArgsFree(g, args);
    EXPECT_TRUE(boxes().empty());

    declared->count = 4;
    EXPECT_EQ(rfNestArgumentValues(g, 0, declared, values, g), nullptr) << "four declarations for five values";
    declared->count = 5;
    rfArgEntries(declared)[3].type = RF_ARG_TYPE_NUMBER;
    EXPECT_EQ(rfNestArgumentValues(g, 0, declared, values, g), nullptr) << "a string for a number";
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0], "Rowframe Error|Nest arguments are incorrectly specified.");
}

TEST_F(Nested, ArgumentsThatDoNotFitLeaveTheChildUnretrieved)
{
    save(std::string("release 9;\ndetail(height=60)\ntable(") + kParentColumns +
             " retrieve=\"SELECT id, name FROM nt_p ORDER BY id\")\n"
             "report(band=detail dataobject=\"d_child\" x=\"0\" y=\"0\" width=\"200\" height=\"50\" "
             "nest_arguments=\"id, name\" name=r1)\n",
         "d_parent");
    save(childSyntax(), "d_child");
    RF_INSTANCE* g = top("d_parent");
    ASSERT_NE(g, nullptr);
    rfNestUpdateRows(g);
    EXPECT_EQ(childValues(g, 0), "");
    EXPECT_EQ(childValues(g, 1), "") << "row 2 has rows in nt_c";
    ASSERT_FALSE(boxes().empty());
    for (const std::string& box : boxes())
        EXPECT_EQ(box, "Rowframe Error|Nest arguments are incorrectly specified.");
}

TEST_F(Nested, ChildrenRetrieveThroughTheConnectionTheParentMadeOfItsOwnSettings)
{
    // the parent has no application transaction: its retrieve connects on its own settings, and
    // its children, laid out with the rows, retrieve through that connection before it closes
    save(parentSyntax("d_child"), "d_parent");
    save(childSyntax(), "d_child");
    std::string path = "Z:" + library;
    const char* list[] = {path.c_str()};
    RF_INSTANCE* g = rfLoadLibrary(list, 1, "d_parent", nullptr);
    ASSERT_NE(g, nullptr);
    grids.push_back(g);
    rfSetupInstance(g);
    g->view_flags2 &= ~RF_VIEW2_NO_DIALOGS;
    const std::string parm = "ConnectString='DRIVER=SQLite3;Database=" + tempFile("db", "db") + ";Timeout=2000'";
    const std::string settings[RF_DB_SETTING_COUNT] = {"ODBC", "", "", "", "", "", "", parm};
    for (int i = 0; i < RF_DB_SETTING_COUNT; ++i)
        ASSERT_EQ(rfSetDBSettingWorker(g, i, settings[i].c_str()), 0);
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.layout_pages = [](RF_INSTANCE* grid, int) { rfNestUpdateRows(grid); };
    const RF_DATA_HOOKS previous = rfDataExchangeHooks(rows);
    const long retrieved = rfOpRetrieve(g, 0, nullptr);
    rfDataExchangeHooks(previous);
    EXPECT_EQ(retrieved, 3) << g->definition->db_error_text;
    EXPECT_EQ(childValues(g, 0), "10 11 ");
    EXPECT_EQ(childValues(g, 1), "20 21 22 ");
    EXPECT_TRUE(boxes().empty()) << boxes()[0];
    // the connection is closed once the children have their rows
    EXPECT_EQ(g->definition->own_session, nullptr);
    EXPECT_EQ(g->definition->session_in_use, nullptr);
}

/* An owner that answers the transaction request with the application's session. */
RF_INSTANCE* g_asked_grid = nullptr;
DBI_SESSION* g_given = nullptr;
int g_requests = 0;
void CALLBACK ownerGivesTransaction(HWND, UINT, WPARAM wparam, LPARAM, void*)
{
    if (HIWORD(wparam) == RFN_TRANSACTION_REQUEST) {
        ++g_requests;
        rfSetTransWorker(g_asked_grid, g_given);
    }
}

TEST_F(Nested, WithoutATransactionTheTopGridAsksItsOwnerForOneForItsChildren)
{
    save(parentSyntax("d_child"), "d_parent");
    save(childSyntax(), "d_child");
    RF_INSTANCE* g = top("d_parent");
    ASSERT_NE(g, nullptr);
    rfResetTransWorker(g);
    ASSERT_EQ(g->definition->app_session, nullptr);
    // the owner hears the request and hands the application's transaction to the top grid
    g_asked_grid = g;
    g_given = s;
    g_requests = 0;
    RF_NOTIFY_FUNC owner = &ownerGivesTransaction;
    g->notify_func = reinterpret_cast<void*>(owner);
    rfNestUpdateRows(g);
    g->notify_func = nullptr;
    EXPECT_EQ(g_requests, 1) << "asked once; the later children use the transaction it gave";
    EXPECT_EQ(childValues(g, 0), "10 11 ");
    EXPECT_EQ(childValues(g, 1), "20 21 22 ");
    EXPECT_TRUE(boxes().empty()) << boxes()[0];
}

/* A child given its rows rather than retrieved hands copies of them to the next parent row. */
TEST_F(Nested, AChildsCopiedRowsAreCopiedForTheNextParentRow)
{
    save(parentSyntax("d_child"), "d_parent");
    save(childSyntax(), "d_child");
    RF_INSTANCE* g = top("d_parent");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(rfNestCreateChild(g, reportObject(g), 0, 0), 1);
    EXPECT_EQ(childValues(g, 0), "") << "not retrieved";
    auto number = [](RF_INSTANCE* child, int32_t v) {
        auto* p = static_cast<int32_t*>(qwstg_alc(child->stg, sizeof v, child->stg_pool));
        *p = v;
        return p;
    };
    RF_INSTANCE* child = rfNestResolve(g, 0, reportObject(g));
    ASSERT_NE(child, nullptr);
    for (int32_t r = 0; r < 2; ++r) {
        ASSERT_EQ(rfRowStoreItem(child, r, 1, number(child, 1)), 1);
        ASSERT_EQ(rfRowStoreItem(child, r, 2, number(child, 7 + r)), 1);
    }
    rfNestRelease(child);
    ASSERT_EQ(rfNestCreateChild(g, reportObject(g), 1, 1), 1);
    EXPECT_EQ(childValues(g, 1), "7 8 ") << "copied; a retrieve would give 20 21 22";
    // the copies are the row's own
    child = rfNestResolve(g, 1, reportObject(g));
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(rfRowSetItem(child, 0, 2, number(child, 9)), 1);
    rfNestRelease(child);
    EXPECT_EQ(childValues(g, 0), "7 8 ");
    EXPECT_EQ(childValues(g, 1), "9 8 ");
    EXPECT_TRUE(boxes().empty()) << boxes()[0];
}

/* A grid that shares another's rows lays out children of its own on them; when the sharing ends
 * those children go with the sharer's line records: their rows leave the child grid's storage.
 * A second sharing with its children leaves the sharer's storage as the first left it; the
 * owner's children stay. */
TEST_F(Nested, EndingARowSharingFreesTheChildrenOfTheSharersRows)
{
    save(parentSyntax("d_child"), "d_parent");
    save(childSyntax(), "d_child");
    RF_INSTANCE* owner = top("d_parent");
    RF_INSTANCE* sharer = load("d_parent");
    ASSERT_TRUE(owner && sharer);
    auto blocks = [](qwstg_context* c) {
        qwstg_statistics stats{};
        qwstg_stat(c, &stats);
        return stats.used_blocks;
    };
    auto share = [&] {
        ASSERT_EQ(rfShareDataWorker(owner, sharer), 0);
        for (RF_INSTANCE* g : {owner, sharer})
            for (int32_t r = 0; r < 3; ++r)
                ASSERT_EQ(rfNestCreateChild(g, reportObject(g), r, 1), 1);
        EXPECT_EQ(childValues(sharer, 1), "20 21 22 ");
        RF_INSTANCE* child = rfNestResolve(sharer, 1, reportObject(sharer));
        ASSERT_NE(child, nullptr);
        rfNestRelease(child);
        const long with_rows = blocks(child->stg);
        ASSERT_EQ(rfShareDataOffWorker(sharer), 0);
        EXPECT_LT(blocks(child->stg), with_rows) << "the children's rows are freed";
    };
    share();
    const long own = blocks(sharer->stg);
    share();
    EXPECT_EQ(blocks(sharer->stg), own);
    EXPECT_EQ(childValues(owner, 0), "10 11 ") << "the owner's children stay";
    EXPECT_TRUE(boxes().empty()) << boxes()[0];
}

/* What query mode was asked to load, and its answer. */
std::vector<std::string> g_criteria;
const char* g_refused_criteria = nullptr;
int loadCriteria(RF_INSTANCE*, const char* text)
{
    g_criteria.push_back(text);
    return !g_refused_criteria || strcmp(text, g_refused_criteria) != 0;
}

constexpr char kCannotApply[] =
    "Rowframe Error|Cannot apply criteria to a select statement with a union or nested select or nested report.";

/* A report's criteria, evaluated on each parent row, go to query mode before the child
 * retrieves; criteria that cannot be applied are reported once and the report is tried no more. */
TEST_F(Nested, CriteriaOfTheParentRowGoToQueryModeOrAreRefusedOnce)
{
    save(parentSyntax("d_child", " criteria=\"~t'v > ' + string(id * 10)\""), "d_parent");
    save(childSyntax(), "d_child");
    struct Case {
        bool query_mode;
        const char* refused;
        std::vector<std::string> asked;
        std::vector<std::string> values; // the children of the three rows
        size_t boxes;
    } cases[] = {
        // without query mode no criteria can be applied
        {false, nullptr, {}, {"", "", ""}, 1},
        {true, nullptr, {"v > 10", "v > 20", "v > 30"}, {"10 11 ", "20 21 22 ", ""}, 0},
        // refused on the second row: reported, and the third row is not asked
        {true, "v > 20", {"v > 10", "v > 20"}, {"10 11 ", "", ""}, 1},
    };
    for (const Case& c : cases) {
        RF_INSTANCE* g = top("d_parent");
        ASSERT_NE(g, nullptr);
        boxes().clear();
        g_criteria.clear();
        g_refused_criteria = c.refused;
        RF_DATA_HOOKS rows = rfDataHooks();
        rows.query_load_criteria = c.query_mode ? loadCriteria : nullptr;
        const RF_DATA_HOOKS previous = rfDataExchangeHooks(rows);
        rfNestUpdateRows(g);
        rfDataExchangeHooks(previous);
        EXPECT_EQ(g_criteria, c.asked);
        for (int32_t row = 0; row < 3; ++row)
            EXPECT_EQ(childValues(g, row), c.values[static_cast<size_t>(row)]) << "row " << row;
        ASSERT_EQ(boxes().size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes()[0], kCannotApply);
        }
    }
}

/* Query mode loads a report's criteria rows (cells by tab) into the child, and a cell naming a
 * parent column takes that column's item of the parent row. */
TEST_F(Nested, TheCriteriaRowsOfAReportRestrictEachChildByItsParentRow)
{
    save(parentSyntax("d_child", " criteria=\"~t'= :id' + char(9) + '> ' + string(id * 10)\""), "d_parent");
    save(childSyntax(), "d_child");
    RF_INSTANCE* g = top("d_parent");
    ASSERT_NE(g, nullptr);
    boxes().clear();
    rfNestUpdateRows(g);
    EXPECT_EQ(childValues(g, 0), "11 ");
    EXPECT_EQ(childValues(g, 1), "21 22 ");
    EXPECT_EQ(childValues(g, 2), "");
    EXPECT_TRUE(boxes().empty()) << boxes()[0];
}

TEST_F(Nested, AChildSelectWithAUnionTakesNoCriteria)
{
    save(parentSyntax("d_union", " criteria=\"v > 0\""), "d_parent");
    save("release 9;\ndetail(height=20)\ntable(column=(type=long name=pid dbname=\"nt_c.pid\") "
         "column=(type=long name=v dbname=\"nt_c.v\") "
         "retrieve=\"SELECT pid, v FROM nt_c WHERE pid = :pid UNION SELECT id, id FROM nt_p\" "
         "arguments=((\"pid\", number)))\n",
         "d_union");
    RF_INSTANCE* g = top("d_parent");
    ASSERT_NE(g, nullptr);
    g_criteria.clear();
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.query_load_criteria = loadCriteria;
    const RF_DATA_HOOKS previous = rfDataExchangeHooks(rows);
    rfNestUpdateRows(g);
    rfDataExchangeHooks(previous);
    EXPECT_TRUE(g_criteria.empty()) << "query mode is not asked";
    EXPECT_EQ(childValues(g, 0), "");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], kCannotApply);
}

}  // namespace
