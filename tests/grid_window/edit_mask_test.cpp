// Edit-mask columns with the engine's "QWEDIT90" class registered: the column's edit window is of
// that class, and an item's text goes into it as a value of the column's type, so that a date
// text in the data's own form shows through a mask of another order, a text that is no date
// loads the null date, and a decimal is rounded to the column's scale before the mask shows it;
// cells that are not being edited show their values through the mask too; SetColumn between a
// plain edit's column and an edit mask's shows the new column's window alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"
#include "values/editmask.h"
#include "values/values.h"

namespace {

constexpr char kSyntax[] =
    "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=30 color=\"16777215\")\n"
    "table(column=(type=date name=d) column=(type=decimal(1) name=m) column=(type=number name=n)"
    " column=(type=datetime name=dt))\n"
    "column(band=detail id=1 name=d x=10 y=2 width=90 height=20 tabsequence=10 editmask.mask=\"mm/dd/yyyy\")\n"
    "column(band=detail id=2 name=m x=110 y=2 width=60 height=20 tabsequence=20 editmask.mask=\"0.00\")\n"
    "column(band=detail id=3 name=n x=180 y=2 width=80 height=20 tabsequence=30 editmask.mask=\"#,##0.00\")\n"
    "column(band=detail id=4 name=dt x=270 y=2 width=120 height=20 tabsequence=40"
    " editmask.mask=\"dd.mm.yy hh:nn\")\n"
    "data(2001-02-03 1.5 2 2001-02-03 04:05:00 2001-02-04 2.5 1234.5 2001-12-31 23:59:00)\n";

class EditMasks : public ::testing::Test {
protected:
    // A module loaded earlier in the process (the runtime DLL under a database driver) may have
    // registered the class with its own copy of the engine, whose windows this program's copy does
    // not know: these cases then run in a process of their own (CTest grid_window_editmask).
    static void SetUpTestSuite()
    {
        WNDCLASSA existing{};
        taken_ = GetClassInfoA(GetModuleHandleA(nullptr), QWE_CLASS_NAME, &existing) != 0;
        if (!taken_)
            registered_ = owned_ = QWE_RegisterClasses(GetModuleHandleA(nullptr)) != 0;
    }
    static void TearDownTestSuite()
    {
        if (owned_)
            QWE_UnregisterClasses(GetModuleHandleA(nullptr));
        owned_ = false;
    }
    void SetUp() override
    {
        if (taken_)
            GTEST_SKIP() << "the edit-mask class belongs to another module of this process";
        ASSERT_TRUE(registered_);
        grid_ = std::make_unique<qwt::GridWindow>(host_, kSyntax, WS_CHILD | WS_VISIBLE, 420, 80);
        ShowWindow(host_.window(), SW_SHOWNOACTIVATE);
        UpdateWindow(w());
    }
    RF_INSTANCE* g() const { return grid_->instance(); }
    HWND w() const { return grid_->window(); }
    // The column becomes current and its edit window takes the text.
    HWND Load(int tab, const char* text)
    {
        rfSetFocusCell(g(), 0, tab, 0, 1);
        UpdateWindow(w());
        rfLoadEditText(g(), text);
        return g()->edit_hwnd;
    }
    // The item's text (row from 1), "<null>" for null.
    std::string ItemText(long row, int column) const
    {
        char out[64] = "";
        return rfGetItemTextWorker(g(), row, column, out, sizeof out - 1, RF_PRIMARY, 0) == RF_E_NULL ? "<null>" : out;
    }
    static std::string Shown(HWND window)
    {
        char text[64] = "";
        GetWindowTextA(window, text, sizeof text);
        return text;
    }

    static bool registered_;
    static bool owned_;
    static bool taken_;
    qwt::GridHost host_;
    std::unique_ptr<qwt::GridWindow> grid_;
};
bool EditMasks::registered_ = false;
bool EditMasks::owned_ = false;
bool EditMasks::taken_ = false;

TEST_F(EditMasks, ADateTextLoadsAsADateRecord)
{
    HWND edit = Load(0, "2001-02-03");
    ASSERT_TRUE(edit);
    char name[32] = "";
    GetClassNameA(edit, name, sizeof name);
    EXPECT_STREQ(name, QWE_CLASS_NAME);
    EXPECT_EQ(Shown(edit), "02/03/2001") << "the data's order goes in as a date, not as mask text";
    auto* t = static_cast<PSH_TIME*>(QWE_FmtGetData(edit));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->year, 101);
    EXPECT_EQ(t->month, 1);
    EXPECT_EQ(t->day, 3);
    EXPECT_EQ(t->hour, PSH_TIME_NO_TIME);
    qwstg_fee(QWE_GetStorage(edit), t);

    Load(0, "no date");
    EXPECT_EQ(QWE_FmtGetData(edit), nullptr) << "a text that is no date loads the null date";
    Load(0, "2001-02-03");
    Load(0, nullptr);
    EXPECT_EQ(QWE_FmtGetData(edit), nullptr);
}

// SetColumn from a plain edit's column to an edit mask's and back, on the current row: the window
// of the column left leaves the screen, the new column's shows (one edit window on the screen).
TEST_F(EditMasks, SetColumnShowsTheNewColumnsWindowAlone)
{
    const char syntax[] = "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=30)\n"
                          "table(column=(type=long name=n) column=(type=date name=d))\n"
                          "column(band=detail id=1 name=n x=10 y=2 width=60 height=20 tabsequence=10)\n"
                          "column(band=detail id=2 name=d x=80 y=2 width=90 height=20 tabsequence=20"
                          " editmask.mask=\"yyyy-mm-dd\")\n"
                          "data(7 2001-02-03 8 2001-02-04)\n";
    qwt::GridWindow window(host_, syntax, WS_CHILD | WS_VISIBLE, 300, 80);
    RF_INSTANCE* grid = window.instance();
    ASSERT_NE(grid, nullptr);
    SetForegroundWindow(host_.window());
    SetFocus(window.window());
    UpdateWindow(window.window());
    ASSERT_TRUE(grid->view_flags & RF_VIEW_HAS_FOCUS);
    // The visible edit windows of the grid, by their classes.
    const auto shown = [&] {
        std::vector<std::string> out;
        for (HWND c = GetWindow(window.window(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char name[32] = "";
            GetClassNameA(c, name, sizeof name);
            if (IsWindowVisible(c))
                out.push_back(name);
        }
        return out;
    };
    ASSERT_EQ(rfSetCurrentRowColWorker(grid, 2, 1), RF_OK);
    ASSERT_EQ(shown(), std::vector<std::string>{"Edit"});
    EXPECT_EQ(rfSetCurrentRowColWorker(grid, 2, 2), RF_OK);
    EXPECT_EQ(shown(), std::vector<std::string>{QWE_CLASS_NAME});
    EXPECT_EQ(rfSetCurrentRowColWorker(grid, 2, 1), RF_OK);
    EXPECT_EQ(shown(), std::vector<std::string>{"Edit"});
    EXPECT_EQ(rfSetCurrentRowColWorker(grid, 1, 2), RF_OK) << "and to another row";
    EXPECT_EQ(shown(), std::vector<std::string>{QWE_CLASS_NAME});
}

// A date typed over the mask that is no date (a 13th month, a half-typed year) is refused when the
// text is accepted, the item keeping its value; a mask cleared of every position is the null date.
TEST_F(EditMasks, ADateTheMaskCannotTakeIsRefusedAndAnEmptyMaskIsNull)
{
    g()->view_flags2 |= RF_VIEW2_NO_MESSAGES;
    const auto type_over = [&](const char* keys) {
        HWND edit = Load(0, "2001-02-03");
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SendMessageA(edit, WM_CHAR, VK_BACK, 0);
        for (const char* k = keys; *k; ++k)
            SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*k), 0);
        return Shown(edit);
    };
    for (const char* keys : {"13452026", "0203"}) {
        SCOPED_TRACE(keys);
        const std::string shown = type_over(keys);
        EXPECT_EQ(rfAcceptText(g(), nullptr), 0) << shown << " is refused";
        EXPECT_EQ(ItemText(1, 1), "2/3/2001") << "the item keeps its date (in the short date form)";
    }
    type_over("");
    EXPECT_EQ(rfAcceptText(g(), nullptr), 1);
    EXPECT_EQ(ItemText(1, 1), "<null>");
}

TEST_F(EditMasks, NumbersAndDateTimesByTheColumnsType)
{
    struct Case {
        int tab;
        const char* text;
        const char* shown;
    } cases[] = {
        {1, "1.26", "1.30"},   /* decimal(1): rounded to the column's scale first */
        {1, "", "0.00"},       /* no text: a zero decimal */
        {2, "1234.5", "1,234.50"},
        {3, "2001-02-03 04:05:00", "03.02.01 04:05"},
    };
    for (const Case& c : cases) {
        HWND edit = Load(c.tab, c.text);
        ASSERT_TRUE(edit) << c.tab;
        EXPECT_EQ(Shown(edit), c.shown) << c.text;
    }
}

// A cell of an edit-mask column that is not being edited shows its value through the column's
// mask, as its edit window would.
TEST_F(EditMasks, CellsShowTheirValueThroughTheMask)
{
    rfSetFocusCell(g(), 0, 0, 0, 1);
    qwt::RecordingRenderer recorder(g());
    void* saved = g()->renderer;
    g()->renderer = &recorder;
    struct Case {
        int column;
        const char* text;
    } cases[] = {{1, "02/04/2001"}, {2, "2.50"}, {3, "1,234.50"},
                 {4, "31.12.01 23:59"}};
    for (const Case& c : cases) {
        recorder.calls.clear();
        qwt::RenderCanvas canvas(420, 80, RGB(255, 255, 255));
        RF_PAINT_CONTEXT context;
        rfPaintContextInit(&context, canvas.dc());
        std::vector<char> scratch(static_cast<size_t>(g()->definition->text_limit));
        context.scratch = scratch.data();
        context.band = g()->detail_band;
        context.row_offset = rfLayoutLine(g(), 1)->y;
        g()->eval_row = 1;
        rfDrawObjectOfKind(g(), &context, g()->definition->columns[c.column].object);
        rfPaintContextEnd(&context);
        std::string drawn;
        for (const auto& call : recorder.calls)
            if (call.what == "drawText")
                drawn += call.text;
        EXPECT_EQ(drawn, c.text) << "column " << c.column;
    }
    g()->renderer = saved;
}

// An edit-mask column with a code table: its edit window shows the entry of the item's data value,
// the spin walks the display texts, and the text accepted stores the entry's data value.
TEST_F(EditMasks, ACodeTableShowsDisplayTextsAndStoresDataValues)
{
    qwt::GridWindow coded(host_,
                          "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=30 color=\"16777215\")\n"
                          "table(column=(type=char(5) name=c values=\"Red\tR/Green\tG/Blue\tB/\"))\n"
                          "column(band=detail id=1 name=c x=10 y=2 width=90 height=20 tabsequence=10"
                          " editmask.mask=\"xxxxx\" editmask.codetable=yes editmask.spin=yes)\n"
                          "data(\"G\")\n",
                          WS_CHILD | WS_VISIBLE, 200, 40);
    RF_INSTANCE* c = coded.instance();
    rfSetFocusCell(c, 0, 0, 0, 1);
    UpdateWindow(coded.window());
    rfLoadEditText(c, "G");
    HWND edit = c->edit_hwnd;
    ASSERT_TRUE(edit);
    EXPECT_EQ(Shown(edit), "Green");
    SendMessageA(edit, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(Shown(edit), "Blue");
    EXPECT_EQ(rfAcceptText(c, nullptr), 1);
    char out[16] = "";
    rfGetItemTextWorker(c, 1, 1, out, sizeof out - 1, RF_PRIMARY, 0);
    EXPECT_STREQ(out, "B");
}

} // namespace
