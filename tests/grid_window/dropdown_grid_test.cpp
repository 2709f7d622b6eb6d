// Drop-down child grids loaded by name from a library over SQLite rows: the child's window and
// chain of owners, a definition naming itself getting no grandchild, the child retrieved with the
// parent's transaction, F4 and Down moving its selected row into the cell (fetching more rows at
// the last one when it retrieves as needed), a click on the cell opening it, the rows carried to
// the child that replaces it, and the parent's connection texts given to a child with its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "database/dbi/dbi.h"
#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/data/database.h"
#include "grid/export/export.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "objects/libfiles.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/host_temp_file.h"

namespace {

constexpr UINT kNameInChain = 1356;
constexpr int kRows = 12;

std::string TempFile(const char* stem, const char* ext)
{
    return qwt::HostTempFile(std::string("ddgrid_") + stem, ext);
}

/* A child over dd_c: code and label, with extra table options and objects. */
std::string ChildSyntax(const char* table_options = "", const char* extra = "")
{
    return std::string("release 9;\ndetail(height=18)\n"
                       "table(column=(type=char(10) name=code dbname=\"dd_c.code\")"
                       " column=(type=char(20) name=label dbname=\"dd_c.label\")"
                       " retrieve=\"SELECT code, label FROM dd_c ORDER BY code\" ") +
           table_options +
           ")\n"
           "column(band=detail id=1 name=code x=1 y=1 width=40 height=16)\n"
           "column(band=detail id=2 name=label x=45 y=1 width=80 height=16)\n" +
           extra;
}

/* The parent: one char column editing through the child of a name. */
std::string ParentSyntax(const char* child, const char* options = "ddrf.autoretrieve=yes")
{
    return std::string("release 9;\nrowframe(units=1)\ndetail(height=30)\ntable(column=(type=char(10) name=k))\n"
                       "column(band=detail id=1 name=k x=10 y=2 width=150 height=20 tabsequence=10"
                       " ddrf.name=\"") +
           child + "\" ddrf.displaycolumn=\"label\" ddrf.datacolumn=\"code\" " + options +
           ")\ndata(\"c03\" \"c07\")\n";
}

class DropDownGrids : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage_ = qwstg_begin(0);
        std::string parm = "ConnectString='DRIVER=SQLite3;Database=" + TempFile("db", "db") + ";Timeout=2000'";
        DBI_LogIn(storage_, "ODBC", "", "", "", parm.c_str(), 0, &session_);
        ASSERT_NE(session_, nullptr);
        ASSERT_EQ(session_->status, 0) << session_->message;
        DBI_Connect(session_, "", "", "", "");
        ASSERT_EQ(session_->status, 0) << session_->message;
        for (const char* sql :
             {"DROP TABLE IF EXISTS dd_c", "CREATE TABLE dd_c (code varchar(10), label varchar(20))"}) {
            DBI_Step(session_, sql);
            ASSERT_EQ(session_->status, 0) << sql << ": " << session_->message;
        }
        for (int i = 1; i <= kRows; ++i) {
            char sql[96];
            snprintf(sql, sizeof sql, "INSERT INTO dd_c VALUES ('c%02d', 'Label %02d')", i, i);
            DBI_Step(session_, sql);
            ASSERT_EQ(session_->status, 0) << session_->message;
        }
        DBI_Commit(session_);
        library_ = "Z:" + TempFile("lib", "qwl");
        DeleteFileA(library_.c_str());
        qwstg_context* lib_stg = qwstg_begin(0);
        ASSERT_EQ(LMI_CreateLibrary(lib_stg, library_.c_str(), "grids"), 0);
        qwstg_end(lib_stg);
        Save(ChildSyntax(), "d_kids");
        Save(ChildSyntax(), "d_kids2");
        Save(ChildSyntax("retrieve.asneeded=yes"), "d_more");
        /* a child whose own column drops down the same definition */
        Save(ChildSyntax("", "column(band=detail id=1 name=again x=130 y=1 width=40 height=16"
                             " ddrf.name=\"D_SELF\" ddrf.displaycolumn=\"label\" ddrf.datacolumn=\"code\")\n"),
             "d_self");
    }
    void TearDown() override
    {
        host_window_.reset();
        if (session_)
            DBI_Disconnect(session_);
        qwstg_end(storage_);
        DeleteFileA(library_.c_str());
        DeleteFileA(("Z:" + TempFile("db", "db")).c_str());
    }
    void Save(const std::string& syntax, const char* name)
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        RF_INSTANCE* g = rfCompile(syntax.c_str(), error, nullptr, 0);
        ASSERT_NE(g, nullptr) << error;
        EXPECT_EQ(rfSaveLibrary(g, library_.c_str(), (std::string(name) + ".rfo").c_str()), 1);
        rfFree(g);
    }
    /* The parent loaded from the library (so that it has the library list), shown in a window
     * of the host with the given session, its first cell current. */
    RF_INSTANCE* Open(const std::string& syntax)
    {
        Save(syntax, "d_parent");
        const char* list[] = {library_.c_str()};
        RF_INSTANCE* g = rfLoadLibrary(list, 1, "d_parent", nullptr);
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        host_window_ = std::make_unique<qwt::GridHost>();
        SetWindowPos(host(), nullptr, 100, 100, 400, 150, SWP_NOZORDER | SWP_NOACTIVATE);
        window_ = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 100, host(),
                                   reinterpret_cast<HMENU>(7), nullptr, g);
        EXPECT_NE(window_, nullptr);
        rfSetTransWorker(g, session_);
        ShowWindow(host(), SW_SHOW);
        SetForegroundWindow(host());
        SetFocus(window_);
        rfSetFocusCell(g, 0, 0, 0, 1);
        UpdateWindow(window_);
        return g;
    }
    HWND host() const { return host_window_->window(); }
    static RF_EDIT_STYLE* Entry(RF_INSTANCE* g)
    {
        auto* part = static_cast<RF_GOB_COLUMN*>(g->definition->columns[1].object->part);
        return rfEditStyleAt(g, part->edit_style_index);
    }
    static RF_INSTANCE* Child(RF_INSTANCE* g)
    {
        RF_EDIT_STYLE* entry = Entry(g);
        return entry ? entry->dropdown_grid : nullptr;
    }
    static std::string Item(RF_INSTANCE* g, int32_t row, int column)
    {
        char text[64] = "";
        rfGetItemTextWorker(g, row, column, text, sizeof text, 0, 0);
        return text;
    }
    static int32_t SelectedRow(RF_INSTANCE* child)
    {
        for (int32_t row = 1; row <= rfOpRowCount(child); ++row)
            if (rfOpIsSelected(child, row) > 0)
                return row;
        return 0;
    }
    LRESULT Key(RF_INSTANCE* g, WPARAM key) { return SendMessageA(g->edit_hwnd, WM_KEYDOWN, key, 1); }

    qwstg_context* storage_ = nullptr;
    DBI_SESSION* session_ = nullptr;
    std::string library_;
    std::unique_ptr<qwt::GridHost> host_window_;
    HWND window_ = nullptr;
};

TEST_F(DropDownGrids, TheChildHasItsWindowAndOwnerAndNeverNestsItself)
{
    RF_INSTANCE* g = Open(ParentSyntax("d_self"));
    ASSERT_TRUE(g);
    RF_INSTANCE* child = Child(g);
    ASSERT_TRUE(child) << "loaded from the parent's library list";
    ASSERT_TRUE(child->hwnd);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(child->hwnd, GWL_STYLE)) & 0x80800012u, 0x80800012u)
        << "a bordered popup, a drop-down child with row focus";
    EXPECT_FALSE(GetWindowLongA(child->hwnd, GWL_STYLE) & WS_VSCROLL) << "no scroll bar without the option";
    EXPECT_EQ(GetPropA(child->hwnd, "rfprop"), reinterpret_cast<HANDLE>(window_));
    EXPECT_EQ(child->dropdown_owner, g);
    EXPECT_STREQ(child->dropdown_name, "d_self");
    char name[16] = "";
    GetClassNameA(g->edit_hwnd, name, sizeof name);
    EXPECT_STREQ(name, "qwrfst90");

    /* the child's own column of the same name (other case) has an entry but no grandchild */
    auto* again = static_cast<RF_GOB_COLUMN*>(child->definition->columns[1].object->part);
    RF_EDIT_STYLE_TABLE* table = static_cast<RF_EDIT_STYLE_TABLE*>(child->edit_styles);
    ASSERT_TRUE(table);
    bool any_grandchild = false;
    for (int i = 0; i < table->count; ++i)
        any_grandchild = any_grandchild || table->entries[i].dropdown_grid;
    EXPECT_FALSE(any_grandchild);
    (void)again;

    EXPECT_EQ(SendMessageA(child->hwnd, kNameInChain, 0, reinterpret_cast<LPARAM>("D_Self")), 1);
    EXPECT_EQ(SendMessageA(child->hwnd, kNameInChain, 0, reinterpret_cast<LPARAM>("d_kids")), 0)
        << "asked up to the parent, which is no drop-down child";
    EXPECT_EQ(SendMessageA(window_, kNameInChain, 0, reinterpret_cast<LPARAM>("d_self")), 0);
}

TEST_F(DropDownGrids, DestroyingTheParentFreesTheChild)
{
    /* the first grid fills the process's caches */
    ASSERT_TRUE(Open(ParentSyntax("d_self")));
    DestroyWindow(window_);
    host_window_.reset();
    const long before = qwt::HeapBlocks();
    RF_INSTANCE* g = Open(ParentSyntax("d_self"));
    ASSERT_TRUE(g);
    RF_INSTANCE* child = Child(g);
    ASSERT_TRUE(child);
    rfShareParentTransaction(g, nullptr);
    DestroyWindow(window_);
    EXPECT_FALSE(rfIsInstance(child));
    host_window_.reset();
    EXPECT_EQ(qwt::HeapBlocks(), before);
}

/* A child whose pop-up goes before its parent (the windows that own the pop-up are destroyed
 * first): the parent's column lets go of it, and the parent, losing the focus on its way out, hides
 * a drop-down it no longer has. */
TEST_F(DropDownGrids, AChildThatGoesFirstLeavesItsParentsColumn)
{
    RF_INSTANCE* g = Open(ParentSyntax("d_kids"));
    ASSERT_TRUE(g);
    RF_INSTANCE* child = Child(g);
    ASSERT_TRUE(child && child->hwnd);
    DestroyWindow(child->hwnd);
    ASSERT_FALSE(rfIsInstance(child));
    EXPECT_EQ(Child(g), nullptr);
    SendMessageA(window_, WM_KILLFOCUS, 0, 0);
    EXPECT_TRUE(rfIsInstance(g));
}

/* The open child is as wide as its cell with its frame, or the given percentage of that. */
TEST_F(DropDownGrids, ThePercentWidthSizesTheOpenChildFromItsCell)
{
    const struct {
        const char* options;
        int percent;
    } cases[] = {{"ddrf.autoretrieve=yes", 100}, {"ddrf.autoretrieve=yes ddrf.percentwidth=50", 50},
                 {"ddrf.autoretrieve=yes ddrf.percentwidth=150", 150}};
    for (const auto& c : cases) {
        RF_INSTANCE* g = Open(ParentSyntax("d_kids", c.options));
        ASSERT_TRUE(g);
        RF_INSTANCE* child = Child(g);
        ASSERT_TRUE(child);
        rfShareParentTransaction(g, nullptr);
        RECT cell{};
        ASSERT_TRUE(rfCellRect(g, &cell, 0, 0, 0));
        Key(g, VK_F4);
        ASSERT_TRUE(IsWindowVisible(child->hwnd)) << c.options;
        RECT shown{};
        GetWindowRect(child->hwnd, &shown);
        POINT left{cell.left - 1, 0};
        ClientToScreen(window_, &left);
        EXPECT_EQ(shown.left, left.x) << c.options;
        EXPECT_EQ(shown.right - shown.left, (cell.right - cell.left + 2) * c.percent / 100) << c.options;
        Key(g, VK_F4);
        DestroyWindow(window_);
        host_window_.reset();
    }
}

TEST_F(DropDownGrids, AMissingNameLeavesTheColumnWithoutAChild)
{
    RF_INSTANCE* g = Open(ParentSyntax("d_nowhere"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(Entry(g));
    EXPECT_EQ(Child(g), nullptr);
    EXPECT_TRUE(g->edit_hwnd) << "the column still edits through its value display";
    EXPECT_EQ(Key(g, VK_DOWN), 0) << "an arrow without a child is consumed, nothing moves";
    EXPECT_EQ(rfOpGetChild(g, "k"), nullptr);
}

TEST_F(DropDownGrids, TheChildIsFoundByItsColumnsName)
{
    RF_INSTANCE* g = Open(ParentSyntax("d_kids"));
    ASSERT_TRUE(g);
    RF_INSTANCE* child = Child(g);
    ASSERT_TRUE(child);
    const struct {
        const char* name;
        RF_INSTANCE* child;
    } cases[] = {{"k", child}, {"K", child}, {"d_kids", nullptr}, {"", nullptr}, {nullptr, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(rfOpGetChild(g, c.name), c.child) << (c.name ? c.name : "null");
    EXPECT_EQ(SendMessageA(window_, 0x54B, 0, reinterpret_cast<LPARAM>("k")), reinterpret_cast<LRESULT>(child->hwnd))
        << "the grid message answers the child's window";
}

TEST_F(DropDownGrids, TheParentsTransactionRetrievesTheChildAndDownTakesItsRows)
{
    RF_INSTANCE* g = Open(ParentSyntax("d_kids"));
    ASSERT_TRUE(g);
    RF_INSTANCE* child = Child(g);
    ASSERT_TRUE(child);
    EXPECT_EQ(rfOpRowCount(child), 0);
    rfShareParentTransaction(g, nullptr);
    EXPECT_EQ(rfOpRowCount(child), kRows);
    EXPECT_EQ(child->definition->app_session, nullptr) << "the parent's transaction is taken away again";
    rfShareParentTransaction(g, nullptr);
    EXPECT_EQ(rfOpRowCount(child), kRows) << "a child with rows is not retrieved again";
    char display[32] = "";
    rfDisplayValueOfItem(g, display, sizeof display, 1, 1);
    EXPECT_STREQ(display, "Label 07") << "the cell shows the label of the child row holding its code";

    /* F4 opens it, Down selects the current row, the next Down the one after; the cell shows the
     * selected row's label */
    ASSERT_FALSE(IsWindowVisible(child->hwnd));
    Key(g, VK_F4);
    EXPECT_TRUE(IsWindowVisible(child->hwnd));
    Key(g, VK_DOWN);
    EXPECT_EQ(SelectedRow(child), 1);
    Key(g, VK_DOWN);
    EXPECT_EQ(SelectedRow(child), 2);
    char shown[32] = "";
    GetWindowTextA(g->edit_hwnd, shown, sizeof shown);
    EXPECT_STREQ(shown, "Label 02");
    Key(g, VK_UP);
    EXPECT_EQ(SelectedRow(child), 1);
    Key(g, VK_UP);
    EXPECT_EQ(SelectedRow(child), 1) << "nothing above the first row";
    Key(g, VK_F4);
    EXPECT_FALSE(IsWindowVisible(child->hwnd));

    /* a click on the cell opens it again */
    host_window_->Clear();
    SendMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 10));
    SendMessageA(window_, WM_LBUTTONUP, 0, MAKELPARAM(60, 10));
    EXPECT_TRUE(IsWindowVisible(child->hwnd));
}

// The parent shares another grid's rows, and that grid sets the code of the parent's current
// cell: the child selects and shows the row holding it and the cell's window shows its label; a
// code set on another row moves nothing. A grid whose rows the child shares changes a label: the parent's column (x 10 to 160,
// rows at y 2 and 32, 20 high) is painted again on both rows.
TEST_F(DropDownGrids, AnItemChangedInASharingGridReachesTheDropDownAndItsParentsColumn)
{
    RF_INSTANCE* g = Open(ParentSyntax("d_kids"));
    ASSERT_TRUE(g);
    RF_INSTANCE* child = Child(g);
    ASSERT_TRUE(child);
    rfShareParentTransaction(g, nullptr);
    ASSERT_EQ(rfOpRowCount(child), kRows);
    RF_INSTANCE* other = qwt::CompileGrid("release 9;\ntable(column=(type=char(10) name=k))\ndata(\"c03\" \"c07\")\n");
    ASSERT_TRUE(other);
    rfLoadInitialRows(other);
    ASSERT_EQ(rfShareDataWorker(other, g), RF_OK);
    rfSetFocusCell(g, 0, 0, 0, 1);
    ASSERT_EQ(g->definition->current_row, 0);
    EXPECT_EQ(rfSetItemStringWorker(other, 1, 1, "c09"), 0);
    EXPECT_EQ(SelectedRow(child), 9);
    EXPECT_EQ(child->definition->current_row, 8);
    char shown[32] = "";
    GetWindowTextA(g->edit_hwnd, shown, sizeof shown);
    EXPECT_STREQ(shown, "Label 09");
    EXPECT_EQ(rfSetItemStringWorker(other, 2, 1, "c11"), 0);
    EXPECT_EQ(SelectedRow(child), 9) << "not the current row";
    GetWindowTextA(g->edit_hwnd, shown, sizeof shown);
    EXPECT_STREQ(shown, "Label 09");
    rfShareDataOffWorker(g);
    rfFree(other);
    ASSERT_EQ(rfOpInsertRow(g, 0), 1);
    ASSERT_EQ(rfOpInsertRow(g, 0), 2);
    rfSetItemStringWorker(g, 1, 1, "c09");
    rfSetItemStringWorker(g, 2, 1, "c11");

    /* the child shows the rows of a grid of its own layout */
    RF_INSTANCE* labels = qwt::CompileGrid("release 9;\ntable(column=(type=char(10) name=code) "
                                           "column=(type=char(20) name=label))\n"
                                           "data(\"c09\" \"Nine\" \"c11\" \"Eleven\")\n");
    ASSERT_TRUE(labels);
    rfLoadInitialRows(labels);
    ASSERT_EQ(rfShareDataWorker(labels, child), RF_OK);
    UpdateWindow(window_);
    ValidateRect(window_, nullptr);
    EXPECT_EQ(rfSetItemStringWorker(labels, 1, 2, "Neun"), 0);
    RECT pending{};
    ASSERT_TRUE(GetUpdateRect(window_, &pending, FALSE));
    EXPECT_LE(pending.left, 10);
    EXPECT_LE(pending.top, 2);
    EXPECT_GE(pending.right, 160);
    EXPECT_GE(pending.bottom, 52);
    char display[32] = "";
    rfDisplayValueOfItem(g, display, sizeof display, 0, 1);
    EXPECT_STREQ(display, "Neun");
    rfShareDataOffWorker(labels);
    rfFree(labels);
}

// The children that take the parent's transaction retrieve by themselves when the parent gets its
// first row, when the parent's retrieve ends, and when the parent starts sharing another grid's
// data; a child that has rows is left alone.
TEST_F(DropDownGrids, TheFirstRowARetrieveAndSharingRetrieveTheChild)
{
    RF_INSTANCE* g = Open(ParentSyntax("d_kids"));
    ASSERT_TRUE(g);
    RF_INSTANCE* child = Child(g);
    ASSERT_TRUE(child);
    ASSERT_EQ(rfOpReset(g), 1);
    ASSERT_EQ(rfOpRowCount(child), 0);
    EXPECT_EQ(rfOpInsertRow(g, 0), 1);
    EXPECT_EQ(rfOpRowCount(child), kRows) << "the first row of the parent";
    EXPECT_EQ(child->definition->app_session, nullptr) << "the transaction is taken away again";
    rfOpReset(child);
    EXPECT_EQ(rfOpInsertRow(g, 0), 2);
    EXPECT_EQ(rfOpRowCount(child), 0) << "a second row retrieves nothing";

    /* a parent that retrieves its own rows */
    Save("release 9;\nrowframe(units=1)\ndetail(height=30)\n"
         "table(column=(type=char(10) name=k dbname=\"dd_c.code\") retrieve=\"SELECT code FROM dd_c\")\n"
         "column(band=detail id=1 name=k x=10 y=2 width=150 height=20 tabsequence=10"
         " ddrf.name=\"d_kids\" ddrf.displaycolumn=\"label\" ddrf.datacolumn=\"code\" ddrf.autoretrieve=yes)\n",
         "d_fetch");
    const char* list[] = {library_.c_str()};
    RF_INSTANCE* p = rfLoadLibrary(list, 1, "d_fetch", nullptr);
    ASSERT_TRUE(p);
    HWND second = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 100, host(),
                                   reinterpret_cast<HMENU>(8), nullptr, p);
    ASSERT_TRUE(second);
    RF_INSTANCE* retrieving_child = Child(p);
    ASSERT_TRUE(retrieving_child);
    rfSetTransWorker(p, session_);
    EXPECT_EQ(rfOpRetrieve(p, 0, nullptr), kRows);
    EXPECT_EQ(rfOpRowCount(retrieving_child), kRows) << "the end of the parent's retrieve";

    /* the sharing grid's child */
    rfOpReset(retrieving_child);
    EXPECT_EQ(rfShareDataWorker(g, p), RF_OK);
    EXPECT_EQ(rfOpRowCount(retrieving_child), kRows) << "sharing starts";
    rfShareDataOffWorker(p);
}

TEST_F(DropDownGrids, DownOnTheLastRowFetchesMoreWithoutMoving)
{
    RF_INSTANCE* g = Open(ParentSyntax("d_more"));
    ASSERT_TRUE(g);
    RF_INSTANCE* child = Child(g);
    ASSERT_TRUE(child);
    /* a child retrieving as needed keeps the parent's session for its open cursor */
    rfSetTransWorker(child, session_);
    ASSERT_GE(rfOpRetrieve(child, 0, nullptr), 1);
    const int32_t first = rfOpRowCount(child);
    ASSERT_GT(first, 0);
    ASSERT_LT(first, kRows) << "a page at a time";
    Key(g, VK_F4);
    Key(g, VK_DOWN);
    while (SelectedRow(child) < first)
        Key(g, VK_DOWN);
    ASSERT_EQ(SelectedRow(child), first);
    Key(g, VK_DOWN);
    EXPECT_GT(rfOpRowCount(child), first) << "more rows fetched";
    EXPECT_EQ(SelectedRow(child), first) << "the selection stays";
    rfSetTransWorker(child, nullptr);
}

TEST_F(DropDownGrids, AReplacingChildKeepsTheRowsWithResetFlags)
{
    RF_INSTANCE* g = Open(ParentSyntax("d_kids"));
    ASSERT_TRUE(g);
    RF_INSTANCE* old_child = Child(g);
    ASSERT_TRUE(old_child);
    rfShareParentTransaction(g, nullptr);
    ASSERT_EQ(rfOpRowCount(old_child), kRows);
    ASSERT_EQ(rfSetFilterExpr(old_child, "code <= 'c04'"), 0);
    rfApplyFilter(old_child, 0, 0);
    ASSERT_EQ(rfOpRowCount(old_child), 4);
    rfSetItemStringWorker(old_child, 1, 2, "changed");

    char* error = rfModify(window_, "k.ddrf.name=\"d_kids2\"");
    EXPECT_EQ(error, nullptr) << (error ? error : "");
    RF_INSTANCE* child = Child(g);
    ASSERT_TRUE(child);
    EXPECT_NE(child, old_child);
    EXPECT_FALSE(rfIsInstance(old_child)) << "the old child is destroyed";
    EXPECT_STREQ(child->dropdown_name, "d_kids2");
    EXPECT_EQ(rfOpRowCount(child), 4);
    EXPECT_EQ(rfBuffer(child, RF_FILTER)->count, kRows - 4);
    EXPECT_EQ(Item(child, 1, 2), "changed");
    EXPECT_STREQ(child->definition->filter_text, "code <= 'c04'");
    const RF_BUFFER* primary = rfBuffer(child, RF_PRIMARY);
    for (int32_t i = 0; i < primary->count; ++i)
        EXPECT_FALSE(rfRowHeader(primary->rows[i])->status() & (RF_ROWF_NEW | RF_ROWF_MODIFIED)) << i;
}

TEST_F(DropDownGrids, AChildWithItsOwnSettingsTakesTheParentsTextsInOrder)
{
    /* a windowless parent whose session carries distinct texts */
    char error[RF_COMPILE_ERROR_SIZE] = {};
    Save(ParentSyntax("d_kids"), "d_parent");
    const char* list[] = {library_.c_str()};
    RF_INSTANCE* g = rfLoadLibrary(list, 1, "d_parent", nullptr);
    ASSERT_TRUE(g) << error;
    rfSetupInstance(g);
    RF_INSTANCE* child = Child(g);
    ASSERT_TRUE(child) << "a windowless grid has its child too";
    EXPECT_TRUE(child->style_flags & RF_WSF_DROPDOWN_CHILD);
    DBI_SESSION fake{};
    strcpy(fake.dbms, "NONE");
    char a[] = "la", b[] = "lb", c[] = "lc", ca[] = "ca", cb[] = "cb", cc[] = "cc", cd[] = "cd", parm[] = "p=1";
    fake.login_a = a;
    fake.login_b = b;
    fake.login_c = c;
    fake.connect_a = ca;
    fake.connect_b = cb;
    fake.connect_c = cc;
    fake.connect_d = cd;
    fake.dbparm = parm;
    fake.status = 77;
    g->definition->app_session = &fake;
    rfSetDBSettingWorker(child, 0, "old");
    /* the retrieve cannot connect with these: its message goes to the run's box hook */
    rfShareParentTransaction(g, nullptr);
    const char* expected[] = {"NONE", "lb", "lc", "la", "ca", "cb", "cc", "p=1"};
    for (int i = 0; i < RF_DB_SETTING_COUNT; ++i) {
        char text[32] = "";
        rfGetDBSettingWorker(child, i, text, sizeof text);
        EXPECT_STREQ(text, expected[i]) << i;
    }
    EXPECT_EQ(fake.status, 0) << "the parent session's status is cleared";
    /* the last setting: the DBParm, or without one the data source the parent reached */
    char empty[] = "", accounts[] = "Accounts";
    const struct {
        char* dbparm;
        char* data_source;
        const char* parm;
    } parms[] = {{parm, accounts, "p=1"}, {empty, accounts, "DSN=Accounts"}, {nullptr, accounts, "DSN=Accounts"},
                 {empty, empty, ""}, {empty, nullptr, ""}};
    for (const auto& p : parms) {
        fake.dbparm = p.dbparm;
        fake.data_source = p.data_source;
        rfShareParentTransaction(g, nullptr);
        char text[32] = "?";
        rfGetDBSettingWorker(child, RF_DB_SETTING_COUNT - 1, text, sizeof text);
        EXPECT_STREQ(text, p.parm) << (p.dbparm ? p.dbparm : "null") << " / " << (p.data_source ? p.data_source : "null");
    }
    g->definition->app_session = nullptr;
    rfFree(g);
    EXPECT_FALSE(rfIsInstance(child)) << "the child goes with its parent";
}

/* A named ODBC data source, for the run that names a user data source file in ODBCINI (the
 * program's grid_window_dsn entry): "qwtest", the SQLite driver over a fresh file, written before
 * any connection of the process is made. */
std::string DataSourceFile() { return TempFile("dsn", "db"); }

const bool kDataSourceWritten = [] {
    const char* ini = getenv("ODBCINI");
    if (!ini || !*ini)
        return false;
    DeleteFileA(("Z:" + DataSourceFile()).c_str());
    FILE* f = fopen(("Z:" + std::string(ini)).c_str(), "w");
    if (!f)
        return false;
    fprintf(f, "[qwtest]\nDriver=SQLite3\nDatabase=%s\nTimeout=2000\n", DataSourceFile().c_str());
    fclose(f);
    return true;
}();

/* A parent connected to the data source by its name (the database name, no DBParm) hands a child
 * with settings of its own "DSN=qwtest" as its DBParm: the child connects through our driver's
 * data source form and retrieves the three rows a second connection wrote into the file. */
TEST_F(DropDownGrids, AChildReachesTheNamedDataSourceItsParentConnectedTo)
{
    if (!kDataSourceWritten)
        GTEST_SKIP() << "no ODBCINI: the grid_window_dsn run names the data source file";
    DBI_SESSION* writer = nullptr;
    const std::string parm = "ConnectString='DRIVER=SQLite3;Database=" + DataSourceFile() + ";Timeout=2000'";
    DBI_LogIn(storage_, "ODBC", "", "", "", parm.c_str(), 0, &writer);
    ASSERT_NE(writer, nullptr);
    DBI_Connect(writer, "", "", "", "");
    ASSERT_EQ(writer->status, 0) << writer->message;
    for (const char* sql : {"CREATE TABLE dd_c (code varchar(10), label varchar(20))",
                            "INSERT INTO dd_c VALUES ('d1', 'One'), ('d2', 'Two'), ('d3', 'Three')"}) {
        DBI_Step(writer, sql);
        ASSERT_EQ(writer->status, 0) << sql << ": " << writer->message;
    }
    DBI_Commit(writer);

    DBI_SESSION* named = nullptr;
    DBI_LogIn(storage_, "ODBC", "", "", "", "", 0, &named);
    ASSERT_NE(named, nullptr);
    DBI_Connect(named, "qwtest", "", "", "");
    ASSERT_EQ(named->status, 0) << named->message;
    ASSERT_TRUE(named->data_source);
    EXPECT_STREQ(named->data_source, "qwtest");

    Save(ParentSyntax("d_kids"), "d_parent");
    const char* list[] = {library_.c_str()};
    RF_INSTANCE* g = rfLoadLibrary(list, 1, "d_parent", nullptr);
    ASSERT_TRUE(g);
    rfSetupInstance(g);
    rfSetTransWorker(g, named);
    RF_INSTANCE* child = Child(g);
    ASSERT_TRUE(child);
    rfSetDBSettingWorker(child, 0, "own"); /* a child with settings of its own */
    rfShareParentTransaction(g, nullptr);
    char text[32] = "";
    rfGetDBSettingWorker(child, RF_DB_SETTING_COUNT - 1, text, sizeof text);
    EXPECT_STREQ(text, "DSN=qwtest");
    EXPECT_EQ(rfOpRowCount(child), 3) << (child->definition->db_error_text ? child->definition->db_error_text : "");
    EXPECT_EQ(Item(child, 1, 1), "d1") << "the data source's file, not the fixture's twelve rows";
    rfFree(g);
    DBI_Disconnect(named);
    DBI_Disconnect(writer);
    DeleteFileA(("Z:" + DataSourceFile()).c_str());
}

}  // namespace
