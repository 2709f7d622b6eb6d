/* The current cell's edit control: the edit-control routines against a real EDIT window that the
 * grid hands out for its current column (grid message 0x549), the edit window by edit style, the
 * import dialog's hook driven by its messages, and the hit tests over the presentation's row and
 * cell rectangles (recording rows stand in for the presentation). */
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/hooks.h"
#include "grid/data/item_text.h"
#include "grid/data/routines.h"
#include "grid/view/view.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/test_instance.h"
#include "controls/theme/theme.h"
#include "foundation/mbcs.h"
#include "tests/grid_data/grid_test_window.h"

using namespace qw::grid::data;

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

const char kSyntax[] =
    "release 9;\ndetail(height=80)\n"
    "table(column=(type=char(10) name=a) column=(type=long name=b) column=(type=blob name=k))\n"
    "column(band=detail id=1 name=a x=0 y=0 width=50 height=20 tabsequence=10)\n"
    "column(band=detail id=2 name=b x=50 y=0 width=50 height=20 tabsequence=20 protect=\"1\")\n"
    "data(\"r1\" 1 \"r2\" 2 \"r3\" 3)\n";

struct Grid : qwt::CompiledGridWindow {
    explicit Grid(DWORD edit_style = ES_AUTOHSCROLL) : CompiledGridWindow(kSyntax, WS_OVERLAPPEDWINDOW)
    {
        MoveWindow(w, 0, 0, 300, 200, FALSE);
        RF_DEFINITION* def = inst->definition;
        tab[0] = def->columns[1].object;
        tab[1] = def->columns[2].object;
        def->tab_columns = tab;
        def->tab_column_count = 2;
        def->current_row = 0;
        def->current_column = 0;
        inst->edit_hwnd = CreateWindowA("EDIT", "", WS_CHILD | edit_style, 0, 0, 100, 20, w, nullptr, nullptr, nullptr);
        /* the column's edit-style entry hands out this window instead of its own */
        if (RF_EDIT_STYLE* entry = rfEditStyleAt(inst, rfColumnPart(tab[0])->edit_style_index))
            entry->edit_hwnd = inst->edit_hwnd;
    }
    long run(RoutineWork work, std::vector<long> args = {})
    {
        RoutineCall call{};
        call.given = static_cast<int>(args.size());
        for (size_t i = 0; i < args.size(); ++i)
            call.arg[i] = args[i];
        return work(inst, call);
    }
    std::string text(RoutineWork work)
    {
        auto* t = reinterpret_cast<char*>(run(work));
        std::string s = t ? t : "<none>";
        rfPoolFree(inst, t);
        return s;
    }
    void select(int start, int end) { SendMessageA(inst->edit_hwnd, EM_SETSEL, start, end); }
    std::string editText()
    {
        char out[64] = {};
        GetWindowTextA(inst->edit_hwnd, out, sizeof out);
        return out;
    }
    DWORD selection()
    {
        return static_cast<DWORD>(SendMessageA(inst->edit_hwnd, EM_GETSEL, 0, 0));
    }
    RF_GOB* tab[2] = {};
};

TEST(EditControl, SelectionRoutinesCountFromOne)
{
    Grid g;
    SetWindowTextA(g.inst->edit_hwnd, "abcdef");
    g.select(2, 5);
    EXPECT_EQ(g.run(rw_edit_position), 3);
    EXPECT_EQ(g.run(rw_edit_selected_start), 3);
    EXPECT_EQ(g.run(rw_edit_selected_length), 3);
    EXPECT_EQ(g.run(rw_edit_selected_line), 1);
    EXPECT_EQ(g.text(rw_edit_selected_text), "cde");
    /* (Clear rather than Cut: the clipboard of the test display is not ours to wait on) */
    EXPECT_EQ(g.run(rw_edit_clear), 3);
    EXPECT_EQ(g.editText(), "abf");
    EXPECT_EQ(g.run(rw_edit_can_undo), 1);
    EXPECT_EQ(g.run(rw_edit_undo), 1);
    EXPECT_EQ(g.editText(), "abcdef");
    /* start 1, length 0: the caret before the first character */
    EXPECT_EQ(g.run(rw_edit_select_text, {1, 0}), 0);
    EXPECT_EQ(g.selection(), MAKELONG(0, 0));
    EXPECT_EQ(g.run(rw_edit_select_text, {2, 3}), 3);
    EXPECT_EQ(g.selection(), MAKELONG(1, 4));
    /* replacing the selection answers the text's length */
    auto xy = reinterpret_cast<long>("xy");
    EXPECT_EQ(g.run(rw_edit_replace_text, {xy}), 2);
    EXPECT_EQ(g.editText(), "axyef");
    /* a single-line control does not scroll */
    EXPECT_EQ(g.run(rw_edit_scroll, {1}), -1);
    /* the text line leaves the selection collapsed to its start */
    g.select(1, 3);
    EXPECT_EQ(g.text(rw_edit_text_line), "axyef");
    EXPECT_EQ(g.selection(), MAKELONG(1, 1));
    SetWindowTextA(g.inst->edit_hwnd, "");
    EXPECT_EQ(g.run(rw_edit_line_count), 0);
    EXPECT_EQ(g.run(rw_edit_undo), -1);
}

/* Under a double-byte code page (the grid_data_cp932 entry: code page 932) positions given in
 * bytes select whole characters of an edit control that counts characters, as Wine's do:
 * "\x82\xA0\x82\xA2\x82\xA4" is three double-byte characters, bytes 2 to 4 the second. */
class MultibyteEditSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsDBCS())
            GTEST_SKIP() << "the ANSI code page is not a double-byte one in this run";
        qw::theme::reset_edit_counts_characters(); /* each test asks the control again */
    }
    void TearDown() override { qw::theme::reset_edit_counts_characters(); }
    static std::string replaced(HWND edit)
    {
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("X"));
        char out[32] = {};
        GetWindowTextA(edit, out, sizeof out);
        return out;
    }
};

const char kThreeCharacters[] = "\x82\xA0\x82\xA2\x82\xA4";

TEST_F(MultibyteEditSelection, AnEditOfThisProcessCountsCharacters)
{
    EXPECT_TRUE(qw::theme::edit_counts_characters());
}

TEST_F(MultibyteEditSelection, ByteOffsetsSelectWholeCharacters)
{
    HWND edit = CreateWindowExA(0, "EDIT", kThreeCharacters, WS_POPUP, 0, 0, 120, 24, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    const struct {
        int start, end;
        DWORD chars; /* the control's own EM_GETSEL */
        const char* after;
    } kCases[] = {
        {2, 4, MAKELONG(1, 2), "\x82\xA0" "X" "\x82\xA4"},
        {4, 99, MAKELONG(2, 3), "\x82\xA0\x82\xA2" "X"}, /* past the end: to the end */
        {0, -1, MAKELONG(0, 3), "X"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.start);
        SetWindowTextA(edit, kThreeCharacters);
        QWXPSetSel(edit, c.start, c.end);
        EXPECT_EQ(static_cast<DWORD>(SendMessageA(edit, EM_GETSEL, 0, 0)), c.chars);
        DWORD start = 0, end = 0;
        QWXPGetSel(edit, &start, &end);
        if (c.end != -1 && c.end <= 6) {
            EXPECT_EQ(start, static_cast<DWORD>(c.start));
            EXPECT_EQ(end, static_cast<DWORD>(c.end));
        }
        EXPECT_EQ(replaced(edit), c.after);
    }
    DestroyWindow(edit);
}

TEST_F(MultibyteEditSelection, TheRoutinesOfAGridsEditCountBytes)
{
    Grid g;
    SetWindowTextA(g.inst->edit_hwnd, kThreeCharacters);
    /* start 3 (byte 2), two bytes: the second character */
    EXPECT_EQ(g.run(rw_edit_select_text, {3, 2}), 2);
    EXPECT_EQ(g.run(rw_edit_selected_start), 3);
    EXPECT_EQ(g.run(rw_edit_selected_length), 2);
    EXPECT_EQ(g.text(rw_edit_selected_text), "\x82\xA2");
    EXPECT_EQ(g.text(rw_edit_text_line), kThreeCharacters) << "the whole line, not its character count in bytes";
    EXPECT_EQ(g.run(rw_edit_selected_start), 3) << "the text line leaves the selection collapsed to its start";
    EXPECT_EQ(g.run(rw_edit_selected_length), 0);
    EXPECT_EQ(g.run(rw_edit_select_text, {3, 2}), 2);
    EXPECT_EQ(replaced(g.inst->edit_hwnd), "\x82\xA0" "X" "\x82\xA4");
}

TEST(EditControl, MultiLineScrollAndNoEditControl)
{
    Grid g(ES_MULTILINE | ES_AUTOVSCROLL);
    SetWindowTextA(g.inst->edit_hwnd, "1\r\n2\r\n3\r\n4\r\n5\r\n6");
    EXPECT_EQ(g.run(rw_edit_line_count), 6);
    EXPECT_GE(g.run(rw_edit_scroll, {2}), 0);
    /* a drop-down list that does not let the text be edited has no edit window */
    RF_GOB_COLUMN* part = rfColumnPart(g.inst->definition->columns[1].object);
    RF_EDIT_STYLE* entry = rfEditStyleAt(g.inst, part->edit_style_index);
    uint32_t& style = entry ? entry->flags : part->edit_flags;
    uint32_t flags = style;
    style = RF_EDIT_DDLB;
    EXPECT_EQ(rfEditWindowOfGrid(g.inst), nullptr);
    EXPECT_EQ(g.run(rw_edit_position), -1);
    EXPECT_EQ(g.text(rw_edit_selected_text), "<none>");
    style = RF_EDIT_DDLB | 0x40000000u;
    EXPECT_EQ(rfEditWindowOfGrid(g.inst), g.inst->edit_hwnd);
    style = flags;
    /* no current column, and a grid without a window */
    g.inst->definition->current_column = -1;
    EXPECT_EQ(g.run(rw_edit_position), -1);
    g.inst->definition->current_column = 0;
    HWND window = g.inst->hwnd;
    g.inst->hwnd = nullptr;
    EXPECT_EQ(g.run(rw_edit_clear), -1);
    EXPECT_EQ(g.run(rw_edit_can_undo), 0);
    g.inst->hwnd = window;
}

TEST(EditControl, ASetterOfTheCurrentItemReloadsTheEditor)
{
    Grid g;
    g.inst->state_flags |= RF_STATE_EDIT_CHANGED;
    EXPECT_EQ(rfSetItemString(g.w, 2, 1, "other row"), 0);
    EXPECT_EQ(g.editText(), "") << "not the current row";
    EXPECT_EQ(rfSetItemString(g.w, 1, 1, "new"), 0);
    EXPECT_EQ(g.editText(), "new");
    EXPECT_FALSE(g.inst->state_flags & RF_STATE_EDIT_CHANGED);
}

TEST(EditControl, ALongSetAgainInTheCurrentItemReloadsTheEditor)
{
    Grid g;
    g.inst->definition->current_column = 1;
    const long values[] = {40, 41, 42, 43};
    std::string shown;
    for (const long& v : values) {
        EXPECT_EQ(rfSetItemLong(g.w, 2, 2, &v), 0);
        EXPECT_EQ(g.editText(), shown) << "not the current row";
        EXPECT_EQ(rfSetItemLong(g.w, 1, 2, &v), 0);
        EXPECT_EQ(g.editText(), shown = std::to_string(v));
    }
}

/* ---- the import dialog's hook */

std::vector<std::pair<RF_INSTANCE*, const char*>> g_help;

TEST(ImportDialog, HelpOpensOnItsTopicAndTheBlockIsGivenBack)
{
    Grid g;
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.dialog_help = [](RF_INSTANCE* grid, const char* topic) { g_help.push_back({grid, topic}); };
    RF_DATA_HOOKS saved = rfDataExchangeHooks(rows);
    g_help.clear();
    HWND dialog = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(RF_ImportDlgProc(dialog, WM_COMMAND, 1038, 0), 0) << "nothing before WM_INITDIALOG";
    EXPECT_EQ(RF_ImportDlgProc(dialog, WM_DESTROY, 0, 0), 1);
    OPENFILENAMEA request{};
    request.lStructSize = sizeof request;
    request.lCustData = reinterpret_cast<LPARAM>(g.inst);
    EXPECT_EQ(RF_ImportDlgProc(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&request)), 0);
    EXPECT_NE(GetPropA(dialog, "PIMPORTDLG"), nullptr);
    EXPECT_EQ(RF_ImportDlgProc(dialog, WM_COMMAND, 1038, 0), 0);
    NMHDR help{dialog, 0, static_cast<UINT>(CDN_HELP)};
    EXPECT_NE(RF_ImportDlgProc(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help)), 0) << "the brush";
    ASSERT_EQ(g_help.size(), 2u);
    EXPECT_EQ(g_help[0].first, g.inst);
    EXPECT_STREQ(g_help[0].second, "external data sources");
    EXPECT_EQ(g_help[1].second, g_help[0].second) << "the topic text is made once";
    EXPECT_EQ(RF_ImportDlgProc(dialog, WM_COMMAND, IDCANCEL, 0), 0);
    EXPECT_EQ(GetPropA(dialog, "PIMPORTDLG"), nullptr);
    EXPECT_EQ(RF_ImportDlgProc(dialog, WM_DESTROY, 0, 0), 1);
    DestroyWindow(dialog);
    rfDataExchangeHooks(saved);
}

/* The shipped row: the Help button opens the grid's help file on the topic through the view
   hooks' Windows help, with the grid's help command (2: a keyword). */
struct HelpCall {
    std::string file;
    UINT command;
    std::string keyword;
};
std::vector<HelpCall> g_win_help;

TEST(ImportDialog, HelpGoesToTheGridsHelpFileThroughTheShippedRows)
{
    Grid g;
    RF_VIEW_HOOKS rows = rfViewHooks();
    rows.win_help = [](HWND, const char* file, UINT command, ULONG_PTR data) -> BOOL {
        g_win_help.push_back({file, command, reinterpret_cast<const char*>(data)});
        return TRUE;
    };
    RF_VIEW_HOOKS saved = rfViewExchangeHooks(rows);
    g_win_help.clear();
    g.inst->help_file = qwstg_strdup(g.inst->stg, "grid.hlp", g.inst->stg_pool);
    g.inst->help_command = 2;
    HWND dialog = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    OPENFILENAMEA request{};
    request.lStructSize = sizeof request;
    request.lCustData = reinterpret_cast<LPARAM>(g.inst);
    RF_ImportDlgProc(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&request));
    RF_ImportDlgProc(dialog, WM_COMMAND, 1038, 0);
    ASSERT_EQ(g_win_help.size(), 1u);
    EXPECT_EQ(g_win_help[0].file, "grid.hlp");
    EXPECT_EQ(g_win_help[0].command, static_cast<UINT>(HELP_KEY));
    EXPECT_EQ(g_win_help[0].keyword, "external data sources");
    RF_ImportDlgProc(dialog, WM_COMMAND, IDCANCEL, 0);
    DestroyWindow(dialog);
    rfViewExchangeHooks(saved);
}

/* ---- hit tests over rows of 20 units: row r spans r*20 .. r*20+20, column a x 0-50, b x 50-100 */

int rowRect(RF_INSTANCE*, int32_t row, RECT* rect)
{
    *rect = RECT{0, row * 20, 100, row * 20 + 20};
    return 1;
}
int cellRect(RF_INSTANCE*, RF_GOB* object, int32_t row, RECT* rect)
{
    int x = object->name && object->name[0] == 'b' ? 50 : 0;
    *rect = RECT{x, row * 20, x + 50, row * 20 + 20};
    return 1;
}

/* A grid whose rows 0 to 2 are visible, with the rectangles above in place of the presentation's. */
struct HitGrid : Grid {
    HitGrid() : saved(rfDataExchangeHooks(rectangles()))
    {
        inst->definition->first_visible_row = 0;
        inst->definition->last_visible_row = 2;
    }
    ~HitGrid() { rfDataExchangeHooks(saved); }
    static RF_DATA_HOOKS rectangles()
    {
        RF_DATA_HOOKS rows = rfDataHooks();
        rows.row_rect = rowRect;
        rows.cell_rect = cellRect;
        return rows;
    }
    RF_DATA_HOOKS saved;
};

TEST(HitTest, DragObjectsAreTheScriptObjectsOfTheClickedObjectOrOfTheGrid)
{
    HitGrid g;
    RF_DEFINITION* def = g.inst->definition;
    // Script objects made already are kept in the objects, and handed out as they are.
    qwt::TestSession session;
    obthis* saved_session = g.inst->session;
    g.inst->session = session.get();
    qwt::TestInstance column_object, grid_object;
    RF_GOB* b = def->columns[2].object;
    b->vm_object = &column_object;
    g.inst->vm_object = &grid_object;

    void* object = nullptr;
    long row = -7;
    EXPECT_EQ(rfDragObjectCreate(g.w, 60, 30, &object, &row), 0);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(object, &column_object);
    EXPECT_EQ(g.inst->click_row, -1) << "the click is forgotten";
    EXPECT_EQ(g.inst->click_object, nullptr);
    EXPECT_EQ(rfDragObjectCreate(g.w, 60, 150, &object, &row), 0);
    EXPECT_EQ(row, 0) << "below the rows";
    EXPECT_EQ(object, &grid_object);
    EXPECT_EQ(rfDragObjectCreate(g.w, 60, 30, nullptr, &row), -5);
    // Nothing refers to the column's object any more: it goes, and the column forgets it.
    EXPECT_EQ(rfDragObjectDestroy(g.w, &column_object), 0);
    EXPECT_EQ(column_object.destroyed, 1);
    EXPECT_EQ(b->vm_object, nullptr);
    EXPECT_EQ(rfDragObjectDestroy(g.w, nullptr), 0);
    EXPECT_EQ(grid_object.destroyed, 0);

    g.inst->vm_object = nullptr;
    g.inst->session = saved_session;
}

TEST(HitTest, RowsCellsAndTheClickedColumn)
{
    HitGrid g;
    RF_DEFINITION* def = g.inst->definition;
    long row = 0;
    short column = 0;
    /* a click on the boundary of rows 1 and 2 is on the upper one, whose cells end above it */
    EXPECT_EQ(rfGetRowColUnderPoint(g.w, 60, 20, &row, &column), 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(g.inst->click_row, -1);
    EXPECT_EQ(rfGetRowColUnderPoint(g.w, 60, 30, &row, &column), 1);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 2);
    rfHitTestRowCol(g.inst, 10, 45);
    EXPECT_EQ(rfOpGetClickedRow(g.inst), 3);
    EXPECT_EQ(rfOpGetClickedColumn(g.inst), 1);
    EXPECT_EQ(rfSendMessage(g.w, 0x537, 0, 0), 1);
    /* a point right of the client area clicks nothing */
    EXPECT_EQ(rfGetRowColUnderPoint(g.w, 5000, 5, &row, &column), 0);
    EXPECT_EQ(row, 0);
    /* the protected column is no cell except the current one */
    int32_t cell_row = -1;
    int tab = -1;
    EXPECT_EQ(rfCellAtPoint(g.inst, 60, 30, &cell_row, &tab), 0);
    def->current_row = 1;
    def->current_column = 1;
    EXPECT_EQ(rfCellAtPoint(g.inst, 60, 30, &cell_row, &tab), 1);
    EXPECT_EQ(cell_row, 1);
    EXPECT_EQ(tab, 1);
    EXPECT_EQ(rfIsPointOutsideEditCol(g.w, 60, 30), 0);
    EXPECT_EQ(rfIsPointOutsideEditCol(g.w, 10, 30), 1);
    /* OLE activation: a column that is not an OLE column, a row outside */
    EXPECT_EQ(rfOleActivateItem(g.w, 1, 1, 0), RF_E_COLUMN);
    EXPECT_EQ(rfOleActivateItem(g.w, 9, 1, 0), RF_E_ROW);
}

} // namespace

namespace {

// The definition words the grid answers by message: the columns of the tab sequence
// (sign-extended from 16 bits) and the rows its nested children added.
TEST(GridMessages, TheDefinitionWords)
{
    Grid g;
    EXPECT_EQ(rfSendMessage(g.w, 0x54D, 0, 0), 2);
    g.inst->definition->tab_column_count = -2;
    EXPECT_EQ(rfSendMessage(g.w, 0x54D, 0, 0), -2);
    g.inst->definition->tab_column_count = 2;
    g.inst->definition->nested_row_count = 70000;
    EXPECT_EQ(rfSendMessage(g.w, 0x54E, 0, 0), 70000);
    g.inst->definition->nested_row_count = 0;
}

} // namespace
