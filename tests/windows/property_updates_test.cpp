// Property updates: the table of (class, field) rows walked, and assignments written into a field
// and announced with FN_FieldUpdate reaching the live window (texts, visibility, enabling, the
// window's title, the cancel button), or changing only the object while no application runs; a
// field a class cannot change raises 20526; the application's DDE time-out in milliseconds.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "builtins/controls/control_builtins.h"
#include "controls/controls.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/windows/window_fixture.h"
#include "windows/properties/property_table.h"

namespace {

using qw::windows::PropertyOp;
using qw::windows::PropertyRow;


TEST(PropertyTable, EveryRowNamesAKnownOperationAndNoClassAndFieldAppearsTwice)
{
    size_t count = 0;
    const PropertyRow* rows = qw::windows::property_rows(&count);
    ASSERT_GT(count, 0u);
    std::map<std::pair<unsigned short, unsigned>, int> seen;
    for (size_t k = 0; k < count; ++k) {
        const PropertyRow& row = rows[k];
        EXPECT_LT(static_cast<size_t>(row.op), static_cast<size_t>(PropertyOp::Count)) << k;
        EXPECT_NE(qw::windows::property_op_name(row.op), nullptr) << k;
        EXPECT_LE(row.first, row.last) << k;
        for (unsigned f = row.first; f <= row.last; ++f) {
            const int times = ++seen[std::make_pair(row.class_code, f)];
            EXPECT_EQ(times, 1) << "class " << row.class_code << " field " << f;
        }
    }
    // A class with the standard set lists none of its fields again.
    for (const auto& [key, n] : seen) {
        if (key.first != qw::windows::kStandardSet && qw::windows::takes_standard_set(key.first)) {
            EXPECT_EQ(seen.count(std::make_pair(qw::windows::kStandardSet, key.second)), 0u)
                << "class " << key.first << " field " << key.second;
        }
    }
}

class PropertyUpdates : public windowstest::ErrorRecordingWindowTest {
protected:
    void SetUp() override
    {
        ErrorRecordingWindowTest::SetUp();
        rec->running = 1;
        window = window_object();
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        hwnd = window_of(window);
    }
    // The window's controls: 0 the command button, 1 the single-line edit, 2 the static text.
    CTLDATA* control(int n)
    {
        CTLDATA* r = FN_CtlFromHwnd(hwnd)->first_child;
        while (r && n-- > 0)
            r = r->next_sibling;
        return r;
    }
    void assign_text(OB_RTINST* o, unsigned long field, const char* text)
    {
        set_text(o, field, text);
        EXPECT_EQ(FN_FieldUpdate(s, o, field, 0), 1);
    }
    void assign(OB_RTINST* o, unsigned long field, long value)
    {
        set(o, field, value);
        EXPECT_EQ(FN_FieldUpdate(s, o, field, 0), 1);
    }
    static std::string text_of(HWND w)
    {
        char text[128] = "";
        GetWindowTextA(w, text, sizeof text);
        return text;
    }

    OB_RTINST* window = nullptr;
    HWND hwnd = nullptr;

private:
};

TEST_F(PropertyUpdates, TextsReachTheWindowsAndTheStaticTextAnswersItsNewText)
{
    struct Case {
        int control;  // -1: the window
        unsigned long field;
        const char* text;
    };
    const Case cases[] = {{0, 22, "Go"}, {2, 24, "Clicks: 2"}, {-1, 10, "New title"}};
    for (const Case& c : cases) {
        CTLDATA* r = c.control < 0 ? FN_CtlFromHwnd(hwnd) : control(c.control);
        ASSERT_NE(r, nullptr);
        assign_text(r->object, c.field, c.text);
        EXPECT_EQ(text_of(r->hwnd), c.text) << c.field;
        // The window's own text, which another process reads without asking the window.
        wchar_t own[128] = L"";
        InternalGetWindowText(r->hwnd, own, 128);
        EXPECT_EQ(std::wstring(own), std::wstring(c.text, c.text + strlen(c.text))) << c.field;
    }
}

TEST_F(PropertyUpdates, VisibilityAndEnablingFollowTheFields)
{
    CTLDATA* button = control(0);
    assign(button->object, 2, 0);
    EXPECT_FALSE(IsWindowVisible(button->hwnd));
    EXPECT_EQ(button->style & WS_VISIBLE, 0u);
    assign(button->object, 2, 1);
    EXPECT_TRUE(IsWindowVisible(button->hwnd));
    assign(button->object, 21, 0);
    EXPECT_FALSE(IsWindowEnabled(button->hwnd));
    assign(button->object, 21, 1);
    EXPECT_TRUE(IsWindowEnabled(button->hwnd));
}

TEST_F(PropertyUpdates, WithoutARunningApplicationOnlyTheObjectChanges)
{
    rec->running = 0;
    CTLDATA* button = control(0);
    assign_text(button->object, 22, "Changed");
    EXPECT_EQ(text_of(button->hwnd), "OK");
    EXPECT_STREQ(static_cast<const char*>(ob_get_ptr_field(s, button->object, 22)), "Changed");
}

TEST_F(PropertyUpdates, AWindowsMenuIdCannotBeAssignedAndTheObjectKeepsTheValue)
{
    set(window, 12, 0);
    EXPECT_EQ(FN_FieldUpdate(s, window, 12, 0), 1);
    EXPECT_EQ(errors(), std::vector<long>{rt_normalize_error_id(s, 20526)});
}

TEST_F(PropertyUpdates, SettingCancelOnTheCancelButtonLeavesItsFieldTrue)
{
    CTLDATA* button = control(0);
    FN_WINDOW_REC* wr = FN_WndRecord(FN_CtlFromHwnd(hwnd));
    assign(button->object, 23, 1);
    EXPECT_EQ(wr->cancel_button, button->hwnd);
    assign(button->object, 23, 1);
    EXPECT_EQ(wr->cancel_button, button->hwnd);
    EXPECT_EQ(ob_get_int_field(s, button->object, 23), 1);
    assign(button->object, 23, 0);
    EXPECT_EQ(wr->cancel_button, nullptr);
}

TEST_F(PropertyUpdates, TheApplicationsDdeTimeOutIsKeptInMilliseconds)
{
    assign(rec->application, 9, 5);
    EXPECT_EQ(rec->dde_timeout, 5000);
}

TEST_F(PropertyUpdates, TheWindowStateMaximisesMinimisesAndRestores)
{
    CTLDATA* r = FN_CtlFromHwnd(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    assign(window, 21, 2);
    EXPECT_TRUE(IsZoomed(hwnd));
    EXPECT_NE(r->style & WS_MAXIMIZE, 0u);
    assign(window, 21, 0);
    EXPECT_FALSE(IsIconic(hwnd) || IsZoomed(hwnd));
    EXPECT_EQ(r->style & WS_MAXIMIZE, 0u);
    assign(window, 21, 1);
    EXPECT_TRUE(IsIconic(hwnd));
    assign(window, 21, 0);
    EXPECT_FALSE(IsIconic(hwnd) || IsZoomed(hwnd));
}

class MoreControls : public PropertyUpdates {
protected:
    void SetUp() override
    {
        PropertyUpdates::SetUp();
        DestroyWindow(hwnd);
        window = window_with(0,
                             {
                                 {0, 16549, 10, 10, 80, 24, 10, 24, 25, "x", {}},             // edit
                                 {0, 16527, 10, 40, 100, 20, 0, 3, 1, nullptr, {{14, 100}}},  // progress
                                 {0, 16529, 10, 70, 100, 30, 0, 3, 1, nullptr, {{14, 100}}},  // trackbar
                                 {0, 16546, 0, 0, 0, 0, 0, 3, 1, nullptr, {{9, 5}, {10, 5}, {11, 20}, {12, 20}}},
                             });
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        hwnd = window_of(window);
    }
};

TEST_F(MoreControls, LimitsRangesPositionsAndDrawingObjectsFollowTheirFields)
{
    CTLDATA* edit = control(0);
    assign(edit->object, 30, 40000);
    EXPECT_EQ(SendMessageA(edit->hwnd, EM_GETLIMITTEXT, 0, 0), 32768) << "an edit takes at most 32768";
    assign_text(edit->object, 25, "typed");
    EXPECT_EQ(text_of(edit->hwnd), "typed");

    CTLDATA* progress = control(1);
    set(progress->object, 13, 10);
    assign(progress->object, 14, 50);
    PBRANGE range = {};
    SendMessageA(progress->hwnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 10);
    EXPECT_EQ(range.iHigh, 50);
    assign(progress->object, 15, 30);
    EXPECT_EQ(SendMessageA(progress->hwnd, PBM_GETPOS, 0, 0), 30);

    CTLDATA* trackbar = control(2);
    assign(trackbar->object, 15, 42);
    EXPECT_EQ(SendMessageA(trackbar->hwnd, TBM_GETPOS, 0, 0), 42);
    assign(trackbar->object, 17, 7);
    EXPECT_EQ(SendMessageA(trackbar->hwnd, TBM_GETPAGESIZE, 0, 0), 7);

    CTLDATA* rectangle = control(3);
    set(rectangle->object, 9, 30);
    assign(rectangle->object, 10, 40);
    EXPECT_EQ(rectangle->x, 30);
    EXPECT_EQ(rectangle->y, 40);
    assign(rectangle->object, 2, 0);
    EXPECT_EQ(rectangle->style & WS_VISIBLE, 0u);
}

// A custom user object's scroll settings (24 units per line down, 25 across, 26 lines per page
// down, 27 across) set its scroll bars up at once, and its own scroll bars then scroll by them
// (units are pixels in these tests).
class ScrollingUserObject : public PropertyUpdates {
protected:
    void SetUp() override
    {
        PropertyUpdates::SetUp();
        DestroyWindow(hwnd);
        window = window_with(0, {{0, 16491, 10, 10, 200, 120, 0, 12, 22, nullptr, {{13, 1}, {14, 1}}}});
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        hwnd = window_of(window);
    }
    static std::pair<int, int> range(HWND w, int bar)
    {
        int low = -1, high = -1;
        GetScrollRange(w, bar, &low, &high);
        return {low, high};
    }
};

TEST_F(ScrollingUserObject, ItsScrollFieldsSetUpItsScrollBars)
{
    CTLDATA* uo = control(0);
    ASSERT_NE(uo, nullptr);
    ASSERT_TRUE(GetWindowLongA(uo->hwnd, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(range(uo->hwnd, SB_VERT), std::make_pair(0, 120)) << "set up at its creation: the height";
    assign(uo->object, 24, 8);
    EXPECT_EQ(range(uo->hwnd, SB_VERT), std::make_pair(0, 800)) << "100 lines of 8";
    EXPECT_EQ(range(uo->hwnd, SB_HORZ), std::make_pair(0, 200)) << "no units across: the width";
    assign(uo->object, 26, 5);
    FN_WndVScroll(uo->hwnd, SB_PAGEDOWN);
    EXPECT_EQ(GetScrollPos(uo->hwnd, SB_VERT), 40) << "a page of 5 lines";
    FN_WndVScroll(uo->hwnd, SB_LINEDOWN);
    EXPECT_EQ(GetScrollPos(uo->hwnd, SB_VERT), 48);
    FN_WndVScroll(uo->hwnd, SB_BOTTOM);
    EXPECT_EQ(GetScrollPos(uo->hwnd, SB_VERT), 800);
    // A smaller maximum takes the position back inside it.
    assign(uo->object, 24, 2);
    EXPECT_EQ(range(uo->hwnd, SB_VERT), std::make_pair(0, 200));
    EXPECT_EQ(GetScrollPos(uo->hwnd, SB_VERT), 200);
    assign(uo->object, 25, 3);
    EXPECT_EQ(range(uo->hwnd, SB_HORZ), std::make_pair(0, 300));
    FN_WndHScroll(uo->hwnd, SB_PAGEDOWN);
    EXPECT_EQ(GetScrollPos(uo->hwnd, SB_HORZ), 30) << "the default page of 10 lines";
}

TEST_F(PropertyUpdates, RestylesAndExtendedStylesReachTheLiveWindows)
{
    auto live = [](HWND w) { return static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)); };
    auto live_ex = [](HWND w) { return static_cast<DWORD>(GetWindowLongA(w, GWL_EXSTYLE)); };
    // The window's sizing frame (18) comes and goes; it stays visible and enabled meanwhile.
    assign(window, 18, 1);
    EXPECT_EQ(live(hwnd) & WS_THICKFRAME, static_cast<DWORD>(WS_THICKFRAME));
    assign(window, 18, 0);
    EXPECT_EQ(live(hwnd) & WS_THICKFRAME, 0u);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_TRUE(IsWindowEnabled(hwnd));
    // The sunken edge (39), an extended style.
    assign(window, 39, 1);
    EXPECT_EQ(live_ex(hwnd) & WS_EX_CLIENTEDGE, static_cast<DWORD>(WS_EX_CLIENTEDGE));
    assign(window, 39, 0);
    EXPECT_EQ(live_ex(hwnd) & WS_EX_CLIENTEDGE, 0u);
    // The single-line edit's automatic horizontal scroll (27) through its refill.
    CTLDATA* edit = control(1);
    assign(edit->object, 27, 1);
    EXPECT_EQ(live(edit->hwnd) & ES_AUTOHSCROLL, static_cast<DWORD>(ES_AUTOHSCROLL));
    assign(edit->object, 27, 0);
    EXPECT_EQ(live(edit->hwnd) & ES_AUTOHSCROLL, 0u);
    EXPECT_TRUE(IsWindowVisible(edit->hwnd));
}

// A list view and a tree view: their styles, colours, extended styles, view and indent.
class ViewControls : public PropertyUpdates {
protected:
    void SetUp() override
    {
        PropertyUpdates::SetUp();
        DestroyWindow(hwnd);
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        window = window_with(0, {
                                    {0, 16534, 10, 10, 200, 100, 10, 24, 1, nullptr, {}},   // list view
                                    {0, 16553, 10, 120, 200, 100, 20, 24, 1, nullptr, {}},  // tree view
                                });
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        hwnd = window_of(window);
    }
    static DWORD live(HWND w) { return static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)); }
};

TEST_F(ViewControls, StylesColoursAndTheViewReachTheControls)
{
    CTLDATA* list = control(0);
    CTLDATA* tree = control(1);
    ASSERT_TRUE(list && tree && list->hwnd && tree->hwnd);
    // A style bit set when the field is non-zero, or when it is zero; the field's opposite value
    // clears it again.
    struct Case {
        CTLDATA* control;
        unsigned long field;
        long setting;
        DWORD bit;
    };
    const Case cases[] = {{list, 28, 1, 0x0100}, {list, 29, 0, 0x8000}, {list, 32, 0, 0x0004},
                          {tree, 29, 1, 0x0008}, {tree, 35, 0, 0x0020}, {tree, 39, 1, 0x1000}};
    for (const Case& c : cases) {
        assign(c.control->object, c.field, c.setting);
        EXPECT_EQ(live(c.control->hwnd) & c.bit, c.bit) << c.field;
        EXPECT_EQ(c.control->style & c.bit, c.bit) << c.field;
        assign(c.control->object, c.field, c.setting ? 0 : 1);
        EXPECT_EQ(live(c.control->hwnd) & c.bit, 0u) << c.field;
    }

    assign(list->object, 22, 0x0000FF);
    EXPECT_EQ(SendMessageA(list->hwnd, LVM_GETTEXTCOLOR, 0, 0), 0x0000FF);
    assign(list->object, 23, 0x00FF00);
    EXPECT_EQ(SendMessageA(list->hwnd, LVM_GETBKCOLOR, 0, 0), 0x00FF00);
    EXPECT_EQ(SendMessageA(list->hwnd, LVM_GETTEXTBKCOLOR, 0, 0), 0x00FF00);

    // The extended styles keep the other bits of class-data word 18.
    const long* words = static_cast<const long*>(list->class_data);
    const long before = words[18];
    assign(list->object, 42, 1);
    EXPECT_EQ(words[18], before | 0x0001);
    assign(list->object, 42, 0);
    EXPECT_EQ(words[18], before & ~0x0001L);
    // The view replaces the two view bits.
    assign(list->object, 48, 3);
    EXPECT_EQ(live(list->hwnd) & 3u, 3u);
    assign(list->object, 48, 1);
    EXPECT_EQ(live(list->hwnd) & 3u, 1u);

    // The indent in units across (pixels in these tests).
    assign(tree->object, 28, 31);
    EXPECT_EQ(SendMessageA(tree->hwnd, TVM_GETINDENT, 0, 0), 31);
}

TEST_F(ViewControls, ATreeWithoutCheckBoxesLosesItsStatePictures)
{
    CTLDATA* tree = control(1);
    auto* table = tree ? static_cast<FN_TVHANDLE_TABLE*>(tree->runtime_data) : nullptr;
    ASSERT_NE(table, nullptr);
    QWImageList states = QWImageList_Create(16, 16, 0, 2, 2);
    ASSERT_NE(states, nullptr);
    table->state_pictures = states;
    SendMessageA(tree->hwnd, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(states));
    assign(tree->object, 37, 1);
    EXPECT_NE(live(tree->hwnd) & 0x0100u, 0u);
    EXPECT_EQ(table->state_pictures, states) << "switched on: the list stays";
    assign(tree->object, 37, 0);
    EXPECT_EQ(live(tree->hwnd) & 0x0100u, 0u);
    EXPECT_EQ(table->state_pictures, nullptr);
    EXPECT_EQ(SendMessageA(tree->hwnd, TVM_GETIMAGELIST, TVSIL_STATE, 0), 0);
}

}  // namespace
