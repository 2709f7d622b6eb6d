// A grid control's assignable properties on its live engine window: the title, the caption and
// scroll-bar styles, enabling, the border, and a new definition, which makes a new grid in the
// same record.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "foundation/process.h"
#include "objects/instances/local/local.h"
#include "tests/windows/window_fixture.h"

namespace {

constexpr unsigned short kGridControl = 16498;
// These numbers pick fields of the grid's script object, both when a value is stored with set and
// when FN_FieldUpdate is told what changed, so the two calls must be given the same one.
constexpr unsigned long kEnabledField = 12, kCaptionField = 13, kTitleField = 14, kDefinitionField = 15,
                        kHScrollField = 19, kVScrollField = 20, kSizingField = 21, kBorderField = 22,
                        kBorderTypeField = 26;

// Two table columns and four data values make two rows: 1 with "one", 2 with "two".
const char kRows[] =
    "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=30 color=\"16777215\")\n"
    "table(column=(type=long name=id) column=(type=char(20) name=name))\n"
    "column(band=detail id=2 name=name x=2 y=2 width=300 height=24 color=\"0\" background.mode=\"1\")\n"
    "data(1 \"one\" 2 \"two\")\n";
// One column and a single value, so a grid built from this shares no column with kRows.
const char kOtherRows[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=char(10) name=code))\ndata(\"x\")\n";

// Each test starts with an open window whose one control is a live grid, and can end by checking
// that errors() stayed empty.
class GridControlRows : public windowstest::ErrorRecordingWindowTest {
protected:
    // The borders of the new shell (the older one draws them with WS_BORDER).
    void SetUp() override
    {
        ErrorRecordingWindowTest::SetUp();
        // osNewShell outlives the test, so its old value is kept before the overwrite and put back
        // in TearDown.
        saved_shell = osNewShell;
        osNewShell = 1;
        rec->running = 1;
        window = window_with(0, {{0, kGridControl, 10, 10, 300, 200, 10, kEnabledField, kDefinitionField, kRows, {}}});
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        hwnd = window_of(window);
        // The grid is the window's only control, so the first child is its record.
        grid = FN_CtlFromHwnd(hwnd)->first_child;
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(IsWindow(grid->hwnd));
    }
    void TearDown() override
    {
        osNewShell = saved_shell;
        ErrorRecordingWindowTest::TearDown();
    }
    void assign(unsigned long field, long value)
    {
        set(grid->object, field, value);
        // Storing and applying are separate steps: a test can store one field with a bare set and
        // let the next assign's update bring the window in line with both.
        EXPECT_EQ(FN_FieldUpdate(s, grid->object, field, 0), 1) << field;
    }
    void assign_text(unsigned long field, const char* text)
    {
        set_text(grid->object, field, text);
        EXPECT_EQ(FN_FieldUpdate(s, grid->object, field, 0), 1) << field;
    }
    // Read through grid->hwnd on every call, so the answer follows a restyle or a replaced window.
    DWORD style() const { return static_cast<DWORD>(GetWindowLongA(grid->hwnd, GWL_STYLE)); }
    DWORD ex_style() const { return static_cast<DWORD>(GetWindowLongA(grid->hwnd, GWL_EXSTYLE)); }

    OB_RTINST* window = nullptr;
    HWND hwnd = nullptr;
    CTLDATA* grid = nullptr;
    int saved_shell = 0;
};

TEST_F(GridControlRows, TheEnginesWindowFollowsItsFields)
{
    char name[32] = "";
    GetClassNameA(grid->hwnd, name, sizeof name);
    ASSERT_STREQ(name, "qwrf90") << "the engine's grid window";
    ASSERT_NE(ob_get_underlying_object(s, grid->object), nullptr);

    assign_text(kTitleField, "Orders");
    char title[32] = "";
    GetWindowTextA(grid->hwnd, title, sizeof title);
    EXPECT_STREQ(title, "Orders");

    EXPECT_EQ(style() & WS_CAPTION, 0u);
    assign(kCaptionField, 1);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME; comparing with the whole mask fails if
    // just one of them is set.
    EXPECT_EQ(style() & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    assign(kVScrollField, 1);
    EXPECT_TRUE(style() & WS_VSCROLL);
    EXPECT_FALSE(style() & WS_HSCROLL);
    assign(kHScrollField, 1);
    EXPECT_TRUE(style() & WS_HSCROLL);
    assign(kCaptionField, 0);
    EXPECT_EQ(style() & WS_CAPTION, 0u);
    EXPECT_TRUE(style() & WS_VISIBLE) << "a restyle keeps the window shown";

    assign(kEnabledField, 0);
    EXPECT_FALSE(IsWindowEnabled(grid->hwnd));
    assign(kEnabledField, 1);
    EXPECT_TRUE(IsWindowEnabled(grid->hwnd));

    // The border: the type of field 26 while field 22 is set (5 lowered), the sizing frame (type 3)
    // while field 21 is set, none without either.
    set(grid->object, kBorderTypeField, 5);
    // Type 5 was stored without an update, so this one has to pick up both fields.
    assign(kBorderField, 1);
    EXPECT_TRUE(ex_style() & WS_EX_CLIENTEDGE) << std::hex << ex_style();
    EXPECT_FALSE(style() & WS_THICKFRAME);
    // Field 22 is still 1 here: the sizing frame takes precedence and the lowered edge must go.
    assign(kSizingField, 1);
    EXPECT_TRUE(style() & WS_THICKFRAME);
    EXPECT_FALSE(ex_style() & WS_EX_CLIENTEDGE);
    set(grid->object, kSizingField, 0);
    assign(kBorderField, 0);
    // The WS_BORDER check relies on the caption having been turned off above, since a caption
    // carries that bit too.
    EXPECT_FALSE(style() & (WS_THICKFRAME | WS_BORDER)) << std::hex << style();
    EXPECT_FALSE(ex_style() & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) << std::hex << ex_style();
    EXPECT_TRUE(errors().empty());
}

TEST_F(GridControlRows, ANewDefinitionMakesANewGridInTheSameRecord)
{
    // Kept only to compare addresses; the old grid is not used through it after the new
    // definition.
    void* before = ob_get_underlying_object(s, grid->object);
    ASSERT_NE(before, nullptr);
    const LONG id = GetWindowLongA(grid->hwnd, GWL_ID);
    assign_text(kDefinitionField, kOtherRows);
    // The same record means that the fixture's grid pointer stays usable, and the lines below read
    // the current window from it.
    EXPECT_EQ(FN_CtlFromObInst(s, grid->object), grid) << "the record stays";
    ASSERT_TRUE(IsWindow(grid->hwnd));
    EXPECT_EQ(GetParent(grid->hwnd), hwnd);
    EXPECT_EQ(GetWindowLongA(grid->hwnd, GWL_ID), id) << "the control id stays";
    void* after = ob_get_underlying_object(s, grid->object);
    EXPECT_NE(after, nullptr);
    EXPECT_NE(after, before) << "a grid of the new definition";
    EXPECT_TRUE(errors().empty());
}

}  // namespace
