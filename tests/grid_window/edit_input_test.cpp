// In-place editing and input of the grid window: the mnemonic test, clicks that move the current
// cell (and the host's veto), the current-cell walk over tab stops, the edit-style table and its
// windows, the edit window procedure's keys, and a grid destroyed inside a key notification.
#include <gtest/gtest.h>

#include <windows.h>
#include <imm.h>

#include <cstring>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/message_recorder.h"

namespace {

// These codes are matched as plain numbers against what the host recorded. kRowChanging is also
// given to host.Answer(), where a reply of 1 refuses the move and 0 lets it go ahead.
constexpr int kClicked = 0x501;
constexpr int kRowChanging = 0x802;
constexpr int kRowChanged = 0x800;
constexpr int kItemFocus = 0x700;
constexpr int kEditKey = 2326;

// Tab stops count from 0 here, while definition->columns, used by entryOf() below, is indexed by
// the 1-based column number.
RF_GOB* tabObject(RF_INSTANCE* g, int index) { return g->definition->tab_columns[index]; }

/* The window point inside a cell (its rectangle's centre). */
POINT cellCentre(RF_INSTANCE* g, int32_t row, int tab)
{
    // The range of visible rows is widened to 0..1000 for the rectangle call and put back
    // afterwards, so the answer does not depend on which rows the window has laid out so far. A
    // caller sees the definition unchanged.
    RF_DEFINITION* d = g->definition;
    const int32_t first = d->first_visible_row, last = d->last_visible_row;
    d->first_visible_row = 0;
    d->last_visible_row = 1000;
    RECT r{};
    // A failed call is reported but does not stop the helper, because the fatal ASSERT macros need
    // a function that returns void. The caller then goes on with a point taken from whatever r
    // holds, which starts as zeros.
    EXPECT_TRUE(rfCellRect(g, &r, row, tab, 0)) << "row " << row << " tab " << tab;
    d->first_visible_row = first;
    d->last_visible_row = last;
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Keeps the order and the repeats of the remaining codes, so the result can be compared as an
// exact sequence. An empty list of ignored codes gives back the whole record.
std::vector<int> codesWithout(const qwt::GridHost& host, std::initializer_list<int> ignored)
{
    std::vector<int> out;
    for (int code : host.Codes())
        if (std::find(ignored.begin(), ignored.end(), code) == ignored.end())
            out.push_back(code);
    return out;
}

TEST(Mnemonics, TheLastSingleAmpersandWins)
{
    // A doubled ampersand is literal text and marks nothing, so "a&&b" answers to neither 'b' nor
    // '&'. In "&a&b" the later mark replaces the earlier one: 'b' matches and 'a' does not. An
    // ampersand at the end has no character to mark, and the match ignores case, as 's' finds
    // "&Save".
    struct Case {
        const char* text;
        int character;
        int matches;
    } cases[] = {
        {"&Save", 's', 1}, {"&Save", 'a', 0}, {"a&&b", 'b', 0}, {"a&&b", '&', 0},
        {"&a&b", 'a', 0},  {"&a&b", 'b', 1},  {"none", 'n', 0}, {"trailing&", 'g', 0},
        {nullptr, 'a', 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rfMnemonicMatches(c.text, c.character), c.matches) << (c.text ? c.text : "(null)") << " " << char(c.character);
}

/* Five rows, four tab stops: a plain column, one of width 0, a protected one and an invisible
 * one; the last three are never a current cell. */
constexpr char kWalkSyntax[] =
    "release 9;\ndetail(height=24)\n"
    "table(column=(type=char(10) name=a) column=(type=char(10) name=b) column=(type=char(10) name=c)"
    " column=(type=char(10) name=d))\n"
    "column(band=detail id=1 name=a x=1 y=1 width=40 height=20 tabsequence=10)\n"
    "column(band=detail id=2 name=b x=50 y=1 width=0 height=20 tabsequence=20)\n"
    "column(band=detail id=3 name=c x=60 y=1 width=40 height=20 tabsequence=30 protect=\"1\")\n"
    "column(band=detail id=4 name=d x=110 y=1 width=40 height=20 tabsequence=40 visible=\"0\")\n"
    "data(\"1\" \"1\" \"1\" \"1\" \"2\" \"2\" \"2\" \"2\" \"3\" \"3\" \"3\" \"3\" \"4\" \"4\" \"4\" \"4\""
    " \"5\" \"5\" \"5\" \"5\")\n";

// Holds just the host, since the tests need grids of different syntax and size. Each grid is a
// local of its test and so is destroyed before the host it reports to.
class CurrentCell : public ::testing::Test {
protected:
    qwt::GridHost host;
};

TEST_F(CurrentCell, TheWalkSkipsCellsThatCannotTakeTheFocus)
{
    qwt::GridWindow grid(host, kWalkSyntax, WS_CHILD | WS_VISIBLE, 300, 200);
    RF_INSTANCE* g = grid.instance();
    RF_DEFINITION* d = g->definition;
    // All four columns count as tab stops although three can never be current: the walk has to
    // test the cells itself and cannot rely on this list being filtered.
    ASSERT_EQ(d->tab_column_count, 4);
    struct Case {
        int32_t row;
        int column;
        int32_t row_after;
        int column_after;
    } cases[] = {
        {2, 0, 2, 0},  /* a plain cell */
        {0, 1, 1, 0},  /* width 0, protected, invisible: wraps to the first of the next row */
        {1, 3, 2, 0},  /* the invisible one alone */
        {4, 1, 4, -1}, /* past the last row: no column, the row as requested */
        {7, 0, 7, -1}, /* a row beyond the rows */
        {3, -1, 3, -1},
    };
    // The cases run on one grid, each starting from the cell the previous one left. From {0,1} the
    // walk passes columns 1, 2 and 3 of row 0 and lands on row 1, column 0. From {4,1} there is no
    // next row, so the column becomes -1 while the row stays 4.
    for (const Case& c : cases) {
        rfSetFocusCell(g, c.row, c.column, 0, 1);
        EXPECT_EQ(d->current_row, c.row_after) << "from " << c.row << "," << c.column;
        EXPECT_EQ(d->current_column, c.column_after) << "from " << c.row << "," << c.column;
    }
}

TEST_F(CurrentCell, AnEmptyGridHasNoCell)
{
    qwt::GridWindow grid(host, gw::kEmptySyntax);
    RF_DEFINITION* d = grid.instance()->definition;
    // With no rows even the requested row is dropped: both values become -1, unlike a row past the
    // end of a filled grid, which stays as requested with column -1.
    rfSetFocusCell(grid.instance(), 0, 0, 1, 1);
    EXPECT_EQ(d->current_row, -1);
    EXPECT_EQ(d->current_column, -1);
}

TEST_F(CurrentCell, ARefusedRowChangeKeepsTheCellAndSendsNoItemFocus)
{
    qwt::GridWindow grid(host, gw::kSyntax, WS_CHILD | WS_VISIBLE, 300, 400);
    RF_INSTANCE* g = grid.instance();
    RF_DEFINITION* d = g->definition;
    // Starts in column 1 so that a refused move to row 2, column 0 would show in both values if
    // any part of it had been carried out.
    rfSetFocusCell(g, 0, 1, 0, 1);
    host.Clear();
    host.Answer(kRowChanging, 1);
    rfSetFocusCell(g, 2, 0, 1, 1);
    EXPECT_EQ(d->current_row, 0);
    EXPECT_EQ(d->current_column, 1);
    // Nothing is ignored here: the question to the host must be the sole notification, with no
    // row-changed or item-focus report after the refusal.
    EXPECT_EQ(codesWithout(host, {}), (std::vector<int>{kRowChanging}));
    ASSERT_EQ(host.Notifications().size(), 1u);
    EXPECT_EQ(host.Notifications()[0].args[0], 1u) << "old row, 1-based";
    EXPECT_EQ(host.Notifications()[0].args[1], 3u) << "new row, 1-based";

    // The same move again with the answer turned to 0, which shows that the refusal left nothing
    // behind that blocks a later change.
    host.Clear();
    host.Answer(kRowChanging, 0);
    rfSetFocusCell(g, 2, 0, 1, 1);
    EXPECT_EQ(d->current_row, 2);
    EXPECT_EQ(d->current_column, 0);
    // The first and last codes are pinned, not those between: the question must come before any
    // other report, and the item focus must follow once the row has changed.
    const std::vector<int> codes = host.Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), kRowChanging);
    EXPECT_EQ(codes.back(), kItemFocus);
}

TEST_F(CurrentCell, AClickOnAnotherCellReportsItAndMovesThere)
{
    qwt::GridWindow grid(host, gw::kSyntax, WS_CHILD | WS_VISIBLE, 300, 400);
    RF_INSTANCE* g = grid.instance();
    RF_DEFINITION* d = g->definition;
    rfSetFocusCell(g, 0, 0, 0, 1);
    UpdateWindow(grid.window());
    // The point is worked out before the record is cleared, so what is recorded from here on comes
    // from the click alone.
    const POINT p = cellCentre(g, 2, 1);
    host.Clear();
    SendMessageA(grid.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(grid.window(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(d->current_row, 2);
    EXPECT_EQ(d->current_column, 1);
    // These three codes are left out of the sequence, so the test fixes the order of the four that
    // matter: click, question, row change, item focus.
    const std::vector<int> codes = codesWithout(host, {0x909, 0x906, 0x905});
    EXPECT_EQ(codes, (std::vector<int>{kClicked, kRowChanging, kRowChanged, kItemFocus}));
    // This reads the unfiltered record, so the click must be the very first notification, ahead
    // even of the codes ignored above.
    const qwt::Notification& click = host.Notifications()[0];
    EXPECT_EQ(click.args[0], static_cast<uint32_t>(p.x));
    EXPECT_EQ(click.args[1], static_cast<uint32_t>(p.y));
    // Rows are reported from 1, so row index 2 arrives as 3.
    EXPECT_EQ(click.args[2], 3u);
    // The column object's handle travels as a 32-bit argument, so the pointer is narrowed the same
    // way before comparing.
    EXPECT_EQ(click.args[3], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(tabObject(g, 1)->vm_object)));
}

TEST_F(CurrentCell, AVetoedClickLeavesTheOldCell)
{
    qwt::GridWindow grid(host, gw::kSyntax, WS_CHILD | WS_VISIBLE, 300, 400);
    RF_INSTANCE* g = grid.instance();
    RF_DEFINITION* d = g->definition;
    rfSetFocusCell(g, 0, 0, 0, 1);
    const POINT p = cellCentre(g, 2, 1);
    host.Clear();
    // The veto applies to the row change and not to the click: the click is still reported first,
    // then the question, and the cell stays at 0,0.
    host.Answer(kRowChanging, 1);
    SendMessageA(grid.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(d->current_row, 0);
    EXPECT_EQ(d->current_column, 0);
    // Code 0x909 is not ignored here as it is in the accepted click, so its arrival would fail
    // this test, as would a row-changed or item-focus report.
    EXPECT_EQ(codesWithout(host, {0x906, 0x905}), (std::vector<int>{kClicked, kRowChanging}));
}

TEST_F(CurrentCell, AClickBelowTheRowsReportsRowZero)
{
    qwt::GridWindow grid(host, gw::kSyntax, WS_CHILD | WS_VISIBLE, 300, 2000);
    RF_INSTANCE* g = grid.instance();
    RECT last{};
    // The visible range is set by hand to rows 0..3 so that the fourth row has a rectangle; the
    // click then goes 300 pixels below its bottom, in a window made tall to leave room there.
    g->definition->first_visible_row = 0;
    g->definition->last_visible_row = 3;
    ASSERT_TRUE(rfCellRect(g, &last, 3, 0, 0));
    host.Clear();
    SendMessageA(grid.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(last.left + 2, last.bottom + 300));
    ASSERT_FALSE(host.Notifications().empty());
    EXPECT_EQ(host.Notifications()[0].code, kClicked);
    // Since reported rows start at 1, a 0 here cannot be mistaken for the first row.
    EXPECT_EQ(host.Notifications()[0].args[2], 0u);
}

TEST_F(CurrentCell, EnterAnsweredByTheHostReachesNoNavigation)
{
    qwt::GridWindow grid(host, gw::kSyntax);
    // The host's answer to 0x904 decides the message's result: 1 makes WM_KEYDOWN return 1, and 0
    // makes it return 0, the same as for a key the grid does not use.
    host.Answer(0x904, 1);
    EXPECT_EQ(SendMessageA(grid.window(), WM_KEYDOWN, VK_RETURN, 0), 1);
    host.Answer(0x904, 0);
    EXPECT_EQ(SendMessageA(grid.window(), WM_KEYDOWN, VK_RETURN, 0), 0);
    EXPECT_EQ(SendMessageA(grid.window(), WM_KEYDOWN, 'A', 0), 0) << "other keys are not used";
}

TEST_F(CurrentCell, SpaceWithoutAnEditStyleClicksTheCurrentRow)
{
    /* a column object whose edit style is none: the current row is clicked */
    qwt::GridWindow grid(host, gw::kSyntax);
    RF_INSTANCE* g = grid.instance();
    // Column -1 makes row 1 current with no current column, so there is no cell object for the
    // space bar to act on.
    rfSetFocusCell(g, 1, -1, 0, 1);
    host.Clear();
    SendMessageA(grid.window(), WM_CHAR, ' ', 0);
    ASSERT_EQ(host.Codes(), (std::vector<int>{kClicked}));
    const qwt::Notification& n = host.Notifications()[0];
    // No mouse is involved, so the position is 0,0. The row is index 1 reported as 2, and the
    // object is the grid's own instead of a column's.
    EXPECT_EQ(n.args[0], 0u);
    EXPECT_EQ(n.args[1], 0u);
    EXPECT_EQ(n.args[2], 2u);
    EXPECT_EQ(n.args[3], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g->vm_object)));
}

/* ---- the edit-style table */

/* One char column per entry: {table column extras, column object extras}. */
std::string columns(std::initializer_list<const char*> extras, std::initializer_list<const char*> table_extras = {})
{
    // Builds the table section first and the column objects after it, numbered alike. For {"", ""}
    // that gives c1 at x 60 with tab 10, c2 at x 120 with tab 20, and one data row of two "x"
    // values.
    std::string s = "release 9;\ndetail(height=30)\ntable(";
    int n = 0;
    // Walks beside the object extras and may run out earlier: the remaining table columns then get
    // no extra. Entries beyond the number of columns are not used.
    auto table_extra = table_extras.begin();
    for (const char* e : extras) {
        (void)e;
        s += "column=(type=char(10) name=c" + std::to_string(++n);
        if (table_extra != table_extras.end())
            s += std::string(" ") + *table_extra++;
        s += ") ";
    }
    s += ")\n";
    // Counting restarts so that object n gets the name and id of table column n; the data loop
    // below then uses the final count to write one value per column.
    n = 0;
    for (const char* e : extras) {
        ++n;
        s += "column(band=detail id=" + std::to_string(n) + " name=c" + std::to_string(n) + " x=" +
             std::to_string(60 * n) + " y=1 width=50 height=20 tabsequence=" + std::to_string(10 * n) + " " + e + ")\n";
    }
    s += "data(";
    for (int i = 0; i < n; ++i)
        s += "\"x\" ";
    s += ")\n";
    return s;
}

// Goes from the 1-based column number through its object to the index of the style entry. Columns
// may share an entry, so changing what this returns can affect more than one column. Call it again
// after a style is replaced, as the index may have changed.
RF_EDIT_STYLE* entryOf(RF_INSTANCE* g, int column)
{
    auto* part = static_cast<RF_GOB_COLUMN*>(g->definition->columns[column].object->part);
    return rfEditStyleAt(g, part->edit_style_index);
}

TEST(EditStyles, ColumnsThatEditAlikeShareOneEntryAndWindow)
{
    qwt::GridHost host;
    // The first two columns have no options and so edit alike; the third differs in its background
    // alone, which is enough to need an entry and a window of its own.
    qwt::GridWindow grid(host, columns({"", "", "background.mode=\"0\" background.color=\"255\""}).c_str(),
                         WS_CHILD | WS_VISIBLE, 300, 100);
    RF_INSTANCE* g = grid.instance();
    RF_EDIT_STYLE* first = entryOf(g, 1);
    RF_EDIT_STYLE* second = entryOf(g, 2);
    RF_EDIT_STYLE* third = entryOf(g, 3);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->use_count, 2);
    EXPECT_NE(third, first);
    ASSERT_TRUE(first->edit_hwnd && third->edit_hwnd);
    EXPECT_NE(first->edit_hwnd, third->edit_hwnd);
    const int index = static_cast<RF_GOB_COLUMN*>(g->definition->columns[1].object->part)->edit_style_index;
    // The index can be found from the window in two ways, as its control id less 10 and as its
    // "rfprop" property; both must agree with the column's index.
    EXPECT_EQ(GetDlgCtrlID(first->edit_hwnd), 10 + index);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropA(first->edit_hwnd, "rfprop")), index);
    char name[16] = "";
    GetClassNameA(first->edit_hwnd, name, sizeof name);
    EXPECT_STRCASEEQ(name, "edit");
    // The window keeps the system's edit class but runs the grid's procedure, which passes
    // messages on to the class procedure stored in the entry.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(first->edit_hwnd, GWL_WNDPROC)), rfWinProcEdit);

    /* a replaced style whose entry is still used keeps the entry */
    RF_GOB* c2 = g->definition->columns[2].object;
    // Column 2 gives up its use and takes one again, so the count must come back to 2. A count of
    // 3 would mean the old use was never released, and a lost window would leave column 1 with a
    // dead handle.
    rfCreateEditControl(g, c2);
    EXPECT_EQ(entryOf(g, 1), entryOf(g, 2));
    EXPECT_EQ(entryOf(g, 1)->use_count, 2);
    EXPECT_TRUE(IsWindow(entryOf(g, 1)->edit_hwnd));
}

TEST(EditStyles, WindowStylesFollowTheOptions)
{
    // The options add their bits to a common base. The password case is the exception: 0x20 takes
    // the place of the base's 4, and the right alignment adds no ES_RIGHT.
    struct Case {
        const char* extra;
        DWORD style;
        DWORD ex_style;
    } cases[] = {
        {"", 0x46000004, 0},
        {"edit.case=upper", 0x46000004 | ES_UPPERCASE, 0},
        {"edit.autohscroll=yes", 0x46000004 | ES_AUTOHSCROLL, 0},
        {"edit.displayonly=yes", 0x46000004 | ES_READONLY, 0},
        {"alignment=\"1\"", 0x46000004 | ES_RIGHT, 0},
        {"edit.password=yes edit.autohscroll=yes alignment=\"1\"", 0x46000020 | ES_AUTOHSCROLL, 0},
    };
    qwt::GridHost host;
    for (const Case& c : cases) {
        qwt::GridWindow grid(host, columns({c.extra}).c_str(), WS_CHILD | WS_VISIBLE, 300, 100);
        RF_EDIT_STYLE* entry = entryOf(grid.instance(), 1);
        ASSERT_TRUE(entry && entry->edit_hwnd) << c.extra;
        EXPECT_EQ(entry->window_style, c.style) << c.extra;
        EXPECT_EQ(entry->ex_style, c.ex_style) << c.extra;
        // Checks the live window as well as the entry's copy. WS_VISIBLE is masked out because it
        // changes as the control is shown and hidden, not with the column's options.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(entry->edit_hwnd, GWL_STYLE)) & ~WS_VISIBLE, c.style) << c.extra;
    }
}

TEST(EditStyles, CheckBoxesAndRadioButtonsHaveNoWindow)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host,
                         columns({"checkbox.on=\"Y\" checkbox.off=\"N\"", "radiobuttons.columns=1"},
                                 {"", "values=\"a\ta/b\tb/\""})
                             .c_str(),
                         WS_CHILD | WS_VISIBLE, 300, 100);
    RF_EDIT_STYLE* box = entryOf(grid.instance(), 1);
    ASSERT_TRUE(box);
    // The kind shares the flags field with other bits, so it has to be masked before it is
    // compared.
    EXPECT_EQ(box->flags & RF_EDIT_KIND_MASK, RF_EDIT_CHECKBOX);
    EXPECT_EQ(box->edit_hwnd, nullptr);
}

/* A column's input mode is set on the edit window when the user enters it; leaving it keeps the
 * mode the user left there for the next visit. */
TEST(EditStyles, TheInputModeOfAColumnIsSetOnEntryAndKeptOnLeaving)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, columns({"edit.imemode=4", "edit.imemode=9"}).c_str(), WS_CHILD | WS_VISIBLE, 300, 100);
    RF_INSTANCE* g = grid.instance();
    // Fetched just to learn whether input contexts exist here; without one, no mode could be set
    // or read back. ImmGetContext must be paired with a release.
    HIMC context = ImmGetContext(g->hwnd);
    if (!context)
        GTEST_SKIP() << "no input context on this system";
    ImmReleaseContext(g->hwnd, context);
    // Looks up g->edit_hwnd at each call, because moving to another column can make a different
    // edit window the current one.
    auto mode = [&] { return GetIMEModeFromIMM(g->edit_hwnd); };
    auto configured = [&](int column) {
        return static_cast<RF_GOB_COLUMN*>(g->definition->columns[column].object->part)->ime_mode;
    };
    ASSERT_EQ(configured(2), 9);
    rfUserMoveCell(g, 0, 1, 0);
    ASSERT_TRUE(g->edit_hwnd);
    EXPECT_EQ(mode(), 9);
    SetIMEModeToIMM(g->edit_hwnd, 7); // the user's choice in the second column
    rfUserMoveCell(g, 0, 0, 0);
    // The mode is written back to the column itself, replacing the configured 9. That is why the
    // next visit gives 7 and not the value from the syntax.
    EXPECT_EQ(configured(2), 7) << "kept on leaving";
    rfUserMoveCell(g, 0, 1, 0);
    EXPECT_EQ(mode(), 7);
}

/* ---- the edit window procedure */

class EditWindow : public ::testing::Test {
protected:
    // Makes the first cell current, then puts record() in the place of the entry's class
    // procedure. What record() sees is therefore what the grid's own edit procedure let through,
    // and a key missing there was kept by the grid.
    EditWindow() : grid(host, gw::kSyntax, WS_CHILD | WS_VISIBLE, 300, 400)
    {
        g = grid.instance();
        rfSetFocusCell(g, 0, 0, 0, 1);
        entry = entryOf(g, 1);
        edit = entry ? entry->edit_hwnd : nullptr;
        /* a recording class procedure that forwards to the real one */
        if (entry) {
            // Saved before the swap, since record() forwards through it; forwarding through the
            // replaced field would make it call itself without end.
            real_ = entry->class_proc;
            entry->class_proc = record;
        }
        // The list is static and outlives each test, so keys of an earlier test are dropped here
        // along with the notifications from setting up.
        seen_.clear();
        host.Clear();
    }
    // Runs before the grid member is destroyed, so the window goes down with its real class
    // procedure in place. alive() is asked first because a test may have destroyed the grid, after
    // which the entry must not be touched.
    ~EditWindow() override
    {
        if (grid.alive() && entry)
            entry->class_proc = real_;
    }
    static LRESULT CALLBACK record(HWND w, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == WM_KEYDOWN || message == WM_CHAR)
            seen_.push_back({message, wparam});
        return CallWindowProcA(real_, w, message, wparam, lparam);
    }
    bool reachedClass(UINT message, WPARAM key) const
    {
        for (const auto& s : seen_)
            if (s.first == message && s.second == key)
                return true;
        return false;
    }
    qwt::GridHost host;
    qwt::GridWindow grid;
    RF_INSTANCE* g = nullptr;
    RF_EDIT_STYLE* entry = nullptr;
    HWND edit = nullptr;
    // Static because a window procedure is called without an object. One fixture at a time can
    // therefore use the recorder.
    static WNDPROC real_;
    static std::vector<std::pair<UINT, WPARAM>> seen_;
};
WNDPROC EditWindow::real_ = nullptr;
std::vector<std::pair<UINT, WPARAM>> EditWindow::seen_;

TEST_F(EditWindow, GridKeysNeverReachTheEditClass)
{
    ASSERT_TRUE(edit);
    // Tab and Escape also arrive as characters after their key message, so both forms are tried; a
    // character let through would reach the edit class even though the key was stopped.
    for (WPARAM key : {VK_TAB, VK_ESCAPE, VK_PRIOR, VK_NEXT}) {
        SendMessageA(edit, WM_KEYDOWN, key, 0);
        EXPECT_FALSE(reachedClass(WM_KEYDOWN, key)) << key;
    }
    for (WPARAM character : {WPARAM('\t'), WPARAM(27)}) {
        SendMessageA(edit, WM_CHAR, character, 0);
        EXPECT_FALSE(reachedClass(WM_CHAR, character)) << character;
    }
    SendMessageA(edit, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_TRUE(reachedClass(WM_KEYDOWN, VK_HOME)) << "Home without Ctrl stays in the edit window";
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // In the keyboard state 0x80 means the key is down. The state belongs to the thread, so it is
    // put back before the check and cannot leak into later tests.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    // Without this the plain Home recorded above would still be found, and the check below would
    // fail whatever Ctrl+Home did.
    seen_.clear();
    SendMessageA(edit, WM_KEYDOWN, VK_HOME, 0);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_FALSE(reachedClass(WM_KEYDOWN, VK_HOME)) << "Ctrl+Home goes to the grid";
}

TEST_F(EditWindow, ARealKeySendsTheKeyNotificationWithItsModifiers)
{
    ASSERT_TRUE(edit);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageA(edit, WM_KEYDOWN, 'K', 0);
    keys[VK_SHIFT] = keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    ASSERT_EQ(host.Codes(), (std::vector<int>{kEditKey}));
    EXPECT_EQ(host.Notifications()[0].args[0], static_cast<uint32_t>('K'));
    // Shift and Ctrl held together give 3 as the modifier argument.
    EXPECT_EQ(host.Notifications()[0].args[1], 3u);
    host.Clear();
    SendMessageA(edit, 0x500, 'K', 0);
    EXPECT_TRUE(host.Codes().empty()) << "the private key message notifies nothing";
}

TEST_F(EditWindow, UpperCaseEntriesTypeUpperCase)
{
    ASSERT_TRUE(edit);
    // Changes the entry's copy of the style and not the window's own, so the capital must come
    // from the grid's procedure reading the entry.
    entry->window_style |= ES_UPPERCASE;
    SetWindowTextA(edit, "");
    SendMessageA(edit, WM_CHAR, 'a', 0);
    char text[8] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "A");
}

TEST_F(EditWindow, TheKeypadDecimalKeyTypesTheLocaleSeparator)
{
    ASSERT_TRUE(edit);
    g->decimal_char = ',';
    SetWindowTextA(edit, "1");
    // Puts the caret behind the "1"; new text leaves it at the start, and the separator would then
    // give ",1".
    SendMessageA(edit, EM_SETSEL, 1, 1);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_DECIMAL] = 0x80;
    // The low bit is the toggle state, so this means Num Lock is on rather than held down.
    keys[VK_NUMLOCK] = 0x01;
    SetKeyboardState(keys);
    // Both messages are sent by hand because SendMessage bypasses the message loop, which would
    // otherwise turn the key into a character. The '.' must come out as the grid's decimal_char,
    // here a comma.
    SendMessageA(edit, WM_KEYDOWN, VK_DECIMAL, 0);
    SendMessageA(edit, WM_CHAR, '.', 0);
    keys[VK_DECIMAL] = 0;
    keys[VK_NUMLOCK] = 0;
    SetKeyboardState(keys);
    char text[8] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "1,");
}

TEST_F(EditWindow, AGridDestroyedInsideTheKeyNotificationEndsTheMessage)
{
    ASSERT_TRUE(edit);
    // The edit window is a child of the grid and dies inside its own key message. Its procedure
    // must then return 0 without using the entry or the grid again.
    host.OnNotify(kEditKey, [](HWND w) { DestroyWindow(w); });
    EXPECT_EQ(SendMessageA(edit, WM_KEYDOWN, 'K', 0), 0);
    EXPECT_FALSE(grid.alive());
    EXPECT_FALSE(IsWindow(edit));
}

TEST_F(EditWindow, AParentThatIsNoGridPassesEverythingOn)
{
    HWND plain = CreateWindowA("static", "", WS_CHILD, 0, 0, 10, 10, host.window(), nullptr, nullptr, nullptr);
    HWND child = CreateWindowA("edit", "", WS_CHILD, 0, 0, 10, 10, plain, nullptr, nullptr, nullptr);
    // The procedure is called directly on a window whose parent is a plain static. It finds no
    // grid and no entry there, so its answer must equal the default window procedure's.
    EXPECT_EQ(rfWinProcEdit(child, WM_GETDLGCODE, 0, 0), CallWindowProcA(DefWindowProcA, child, WM_GETDLGCODE, 0, 0));
    DestroyWindow(plain);
}

} // namespace

/* ---- the edit control on the screen */

/* Two columns of cells tall enough for the font, four stored rows. */
constexpr char kTallSyntax[] =
    "release 9;\ndetail(height=100)\n"
    "table(column=(type=char(10) name=a) column=(type=char(10) name=b))\n"
    "column(band=detail id=1 name=a x=1 y=1 width=300 height=80 tabsequence=10 font.height=\"-10\""
    " font.face=\"Arial\")\n"
    "column(band=detail id=2 name=b x=310 y=1 width=300 height=80 tabsequence=20)\n"
    "data(\"r1\" \"s1\" \"r2\" \"s2\" \"r3\" \"s3\" \"r4\" \"s4\")\n";

// Shows the host and gives the grid the focus before painting, because the paint with the focus is
// what lays the edit control over the current cell. The tests start from that placed control at
// row 0, column 0.
class Placement : public ::testing::Test {
protected:
    Placement() : grid(host, kTallSyntax, WS_CHILD | WS_VISIBLE, 400, 300)
    {
        g = grid.instance();
        ShowWindow(host.window(), SW_SHOW);
        SetFocus(grid.window());
        UpdateWindow(grid.window());
    }
    ~Placement() override { ShowWindow(host.window(), SW_HIDE); }
    RECT editRect() const
    {
        RECT r{};
        GetWindowRect(g->edit_hwnd, &r);
        // Window rectangles are in screen coordinates; this turns both corners into the grid's
        // own, so they can be compared with cell rectangles.
        MapWindowPoints(nullptr, grid.window(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    std::string editText() const
    {
        char text[32] = "";
        GetWindowTextA(g->edit_hwnd, text, sizeof text);
        return text;
    }
    /* the font caches the system keeps for the process are made before the heap is counted */
    bool warm_ = (qwt::PaintOnceWindowless(kTallSyntax, 400, 300), true);
    // Members are built in the order they are declared, so warm_ above runs first, then the host,
    // then the grid that needs it. Moving warm_ down would undo its purpose.
    qwt::GridHost host;
    qwt::GridWindow grid;
    RF_INSTANCE* g = nullptr;
};

TEST_F(Placement, AfterAPaintWithTheFocusTheControlLiesOverTheCell)
{
    ASSERT_TRUE(g->edit_hwnd);
    EXPECT_TRUE(IsWindowVisible(g->edit_hwnd));
    RECT cell{};
    ASSERT_TRUE(rfCellRect(g, &cell, 0, 0, 1));
    const RECT r = editRect();
    EXPECT_EQ(r.left, cell.left);
    EXPECT_EQ(r.top, cell.top);
    EXPECT_EQ(r.right, cell.right);
    EXPECT_EQ(r.bottom, cell.bottom);
    EXPECT_NE(SendMessageA(g->edit_hwnd, WM_GETFONT, 0, 0), 0);
    // The result packs the left and right margins into one value, so 0 means that both are zero.
    EXPECT_EQ(SendMessageA(g->edit_hwnd, EM_GETMARGINS, 0, 0), 0);
    EXPECT_EQ(editText(), "r1");
    EXPECT_FALSE(g->view_flags & RF_VIEW_EDIT_MODIFIED) << "loading is not a change";
}

TEST_F(Placement, TheControlLeavesWithItsRowAndWithAnUnmodifiedFocusLoss)
{
    ASSERT_TRUE(g->edit_hwnd && IsWindowVisible(g->edit_hwnd));
    /* the current row scrolled out of the rows shown */
    g->definition->first_visible_row = 2;
    g->definition->last_visible_row = 3;
    rfPlaceEditControl(g, nullptr);
    EXPECT_FALSE(IsWindowVisible(g->edit_hwnd));
    RECT client{};
    GetClientRect(g->edit_hwnd, &client);
    const RECT r = editRect();
    // A hidden control is also moved up and left by its own size, wholly outside the grid: one of
    // 300 by 80 would lie at -300,-80.
    EXPECT_EQ(r.left, -client.right);
    EXPECT_EQ(r.top, -client.bottom);
    // The last visible row is still 3, so the range is now 0..3 and holds the current row 0 again.
    g->definition->first_visible_row = 0;
    rfPlaceEditControl(g, nullptr);
    EXPECT_TRUE(IsWindowVisible(g->edit_hwnd));

    /* the focus goes elsewhere: unmodified, the control goes at the next placement */
    SetFocus(host.window());
    rfPlaceEditControl(g, nullptr);
    EXPECT_FALSE(IsWindowVisible(g->edit_hwnd));
    /* modified, it stays with its text */
    SetFocus(grid.window());
    rfPlaceEditControl(g, nullptr);
    ASSERT_TRUE(IsWindowVisible(g->edit_hwnd));
    // The caret stands at the start of the loaded text, so the typed character comes first and
    // "r1" becomes "xr1".
    SendMessageA(g->edit_hwnd, WM_CHAR, 'x', 0);
    EXPECT_TRUE(g->view_flags & RF_VIEW_EDIT_MODIFIED);
    SetFocus(host.window());
    rfPlaceEditControl(g, nullptr);
    EXPECT_TRUE(IsWindowVisible(g->edit_hwnd));
    EXPECT_EQ(editText(), "xr1");
}

TEST_F(Placement, EscapeRestoresTheItemsText)
{
    ASSERT_TRUE(g->edit_hwnd);
    SendMessageA(g->edit_hwnd, WM_CHAR, 'x', 0);
    ASSERT_EQ(editText(), "xr1");
    host.Clear();
    SendMessageA(g->edit_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(editText(), "r1");
    // Clearing the flag matters as much as the text: while it is set, the control stays visible
    // after the focus has gone.
    EXPECT_FALSE(g->view_flags & RF_VIEW_EDIT_MODIFIED);
}

TEST_F(Placement, ACharacterTypedWithTheControlHiddenGoesIntoIt)
{
    ASSERT_TRUE(g->edit_hwnd);
    // Hides the window and sets the flag by hand, so that both agree when the character arrives at
    // the grid window.
    rfHideEditControl(g);
    g->view_flags |= RF_VIEW_EDIT_HIDDEN;
    qwt::MessageRecorder recorder;
    recorder.Watch(g->edit_hwnd, "edit");
    SendMessageA(grid.window(), WM_CHAR, 'a', 0x1E0001);
    // The grid replays the keystroke to the control as key, character and key release. The key
    // goes as the private 0x500 message, which sends the host no key notification.
    EXPECT_TRUE(recorder.Matches({{"edit", 0x500, 'A'}, {"edit", WM_CHAR, 'a'}, {"edit", WM_KEYUP, 'A'}}));
    EXPECT_EQ(editText(), "ar1");
}
