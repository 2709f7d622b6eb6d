// Owner draw of the layer's drawn controls into a 32-bit DIB section: a static text plain and with
// the disabled look, a picture without image (the dotted frame), picture list box items selected
// and not, and the window's answers to WM_DRAWITEM's selection-only action, WM_MEASUREITEM and
// WM_DELETEITEM by class; the window-layer services of the SelectItem built-ins.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/support/dib_canvas.h"
#include "tests/windows/window_fixture.h"

namespace {

using qw_test::Canvas;
using qw_test::kSentinel;

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlack = RGB(0, 0, 0);

// The drawing tests open a real window, then call FN_OwnerDraw themselves with a filled-in
// DRAWITEMSTRUCT whose device context is a Canvas. No paint message is involved, and the result is
// judged by counting pixels of an exact colour.
class OwnerDraw : public windowstest::WindowTest {
protected:
    HWND open(const std::vector<ControlShape>& shapes)
    {
        OB_RTINST* w = window_with(0, shapes);
        EXPECT_EQ(FN_WndOpen(s, w, nullptr), 1);
        return window_of(w);
    }
    // Needs a window with at least one control; further ones follow through next_sibling in the
    // order of the shapes.
    static CTLDATA* first(HWND window) { return FN_CtlFromHwnd(window)->first_child; }
    static DRAWITEMSTRUCT item(CTLDATA* r, HDC dc, RECT rect, UINT action = ODA_DRAWENTIRE, UINT state = 0,
                               UINT id = 0)
    {
        DRAWITEMSTRUCT d = {};
        // Sent as a button for every class, the picture list included, so the drawing chosen in
        // these tests follows the control's record and not this field.
        d.CtlType = ODT_BUTTON;
        d.CtlID = static_cast<UINT>(GetDlgCtrlID(r->hwnd));
        d.itemID = id;
        d.itemAction = action;
        d.itemState = state;
        d.hwndItem = r->hwnd;
        d.hDC = dc;
        d.rcItem = rect;
        return d;
    }
    static int count(const Canvas& c, RECT area, COLORREF colour)
    {
        int n = 0;
        // Right and bottom are exclusive, as in any RECT: {0, 0, 40, 1} covers the 40 pixels of
        // the top row only.
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += c.at(x, y) == colour;
        return n;
    }
    // A static text "WWW" in red on black: enabled field 23, text 24, disabled look 32.
    static ControlShape static_text(bool enabled, bool disabled_look)
    {
        // The closing list sets fields by number: 21 is the text colour and 22 the background.
        // Field 23 is named as the enabled field and then given its value there.
        return {0,
                16518,
                0,
                0,
                80,
                24,
                0,
                23,
                24,
                "WWW",
                {{23, enabled ? 1 : 0},
                 {21, static_cast<long>(kRed)},
                 {22, static_cast<long>(kBlack)},
                 {32, disabled_look ? 1 : 0}}};
    }
};

TEST_F(OwnerDraw, ADisabledStaticTextWithTheDisabledLookIsEmbossedAndAnEnabledOnePlain)
{
    const RECT area = {0, 0, 80, 24};
    // Read at run time because they depend on the user's colour scheme.
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    {
        HWND w = open({static_text(false, true)});
        Canvas canvas(80, 24);
        DRAWITEMSTRUCT d = item(first(w), canvas.dc(), area);
        EXPECT_EQ(FN_OwnerDraw(s, first(w), &d), 1);
        EXPECT_GT(count(canvas, area, light), 0);
        EXPECT_GT(count(canvas, area, shadow), 0);
        // The embossed text is made of the highlight and shadow colours, so the control's own red
        // must not appear at all.
        EXPECT_EQ(count(canvas, area, kRed), 0);
        DestroyWindow(w);
    }
    // Only the enabled flag differs from the first window. The disabled look is still set, which
    // shows that it has no effect on an enabled text.
    HWND w = open({static_text(true, true)});
    Canvas canvas(80, 24);
    DRAWITEMSTRUCT d = item(first(w), canvas.dc(), area);
    EXPECT_EQ(FN_OwnerDraw(s, first(w), &d), 1);
    EXPECT_GT(count(canvas, area, kRed), 0);
    EXPECT_EQ(count(canvas, area, light), 0);
    EXPECT_EQ(count(canvas, area, kSentinel), 0) << "the background filled";
}

TEST_F(OwnerDraw, APictureWithoutImageDrawsADottedFrame)
{
    HWND w = open({{0, 16517, 0, 0, 40, 30, 0, 13, 1, nullptr, {}}});
    Canvas canvas(40, 30);
    DRAWITEMSTRUCT d = item(first(w), canvas.dc(), {0, 0, 40, 30});
    EXPECT_EQ(FN_OwnerDraw(s, first(w), &d), 1);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    // The top row has 40 pixels: more than 10 in the frame colour shows a line, fewer than 40
    // shows gaps in it.
    const int on_top = count(canvas, {0, 0, 40, 1}, frame);
    EXPECT_GT(on_top, 10);
    EXPECT_LT(on_top, 40) << "dotted, not solid";
    // Two pixels in from each side leaves 36 x 26 = 936 pixels, and all of them must still have
    // the canvas's starting colour.
    EXPECT_EQ(count(canvas, {2, 2, 38, 28}, kSentinel), 36 * 26) << "no fill";
}

TEST_F(OwnerDraw, SelectionOnlyActionsAreLeftToWindowsForTextsAndPicturesButNotForPictureLists)
{
    struct Case {
        unsigned short system_class;
        unsigned long enabled_field;
        long answer;
    };
    // Answer 0 leaves the action to Windows, 1 means it was handled. The picture class keeps its
    // enabled flag in field 13, the other two in 23.
    const Case cases[] = {{16518, 23, 0}, {16517, 13, 0}, {16532, 23, 1}};
    for (const Case& c : cases) {
        HWND w = open({{0, c.system_class, 0, 0, 40, 30, 0, c.enabled_field, 1, nullptr, {}}});
        Canvas canvas(40, 30);
        DRAWITEMSTRUCT d = item(first(w), canvas.dc(), {0, 0, 40, 16}, ODA_SELECT);
        EXPECT_EQ(FN_OwnerDraw(s, first(w), &d), c.answer) << c.system_class;
        DestroyWindow(w);
    }
}

TEST_F(OwnerDraw, APictureListItemIsDrawnInTheHighlightWhenSelectedElseInItsBackground)
{
    HWND w = open({{0,
                    16532,
                    0,
                    0,
                    80,
                    60,
                    0,
                    23,
                    1,
                    nullptr,
                    {{21, static_cast<long>(kBlack)}, {22, static_cast<long>(kGreen)}}}});
    CTLDATA* r = first(w);
    // The first string gets index 0, the itemID that item() fills in by default.
    SendMessageA(r->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("abc"));
    const RECT row = {0, 0, 80, 16};
    Canvas selected(80, 16);
    DRAWITEMSTRUCT d = item(r, selected.dc(), row, ODA_DRAWENTIRE, ODS_SELECTED);
    EXPECT_EQ(FN_OwnerDraw(s, r, &d), 1);
    // The far right corner lies beyond the short text, so it shows the row's fill alone.
    EXPECT_EQ(selected.at(79, 0), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_GT(count(selected, {2, 0, 30, 16}, GetSysColor(COLOR_HIGHLIGHTTEXT)), 0) << "the text, 2 pixels in";
    // A fresh canvas, so no pixel of the selected drawing can count for the plain one.
    Canvas plain(80, 16);
    d = item(r, plain.dc(), row);
    EXPECT_EQ(FN_OwnerDraw(s, r, &d), 1);
    EXPECT_EQ(plain.at(79, 0), kGreen);
    EXPECT_GT(count(plain, {2, 0, 30, 16}, kBlack), 0);
    EXPECT_EQ(count(plain, {0, 0, 2, 16}, kBlack), 0) << "nothing left of the text";
}

TEST_F(OwnerDraw, MeasureAndDeleteItemAnswerOneForThePictureListsOnly)
{
    HWND w = open(
        {{0, 16532, 0, 0, 80, 60, 0, 23, 1, nullptr, {}}, {0, 16518, 0, 70, 80, 20, 0, 23, 24, "x", {}}});
    CTLDATA* list = first(w);
    CTLDATA* text = list->next_sibling;
    for (CTLDATA* r : {list, text}) {
        MEASUREITEMSTRUCT measure = {};
        // Both controls are announced as list boxes, so the 0 for the static text has to come from
        // looking up the control's class. WM_MEASUREITEM carries no window handle, which leaves
        // the control ID to find it by.
        measure.CtlType = ODT_LISTBOX;
        measure.CtlID = static_cast<UINT>(GetDlgCtrlID(r->hwnd));
        DELETEITEMSTRUCT remove = {};
        remove.CtlType = ODT_LISTBOX;
        remove.CtlID = measure.CtlID;
        remove.hwndItem = r->hwnd;
        const LRESULT expected = r == list ? 1 : 0;
        EXPECT_EQ(SendMessageA(w, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure)), expected);
        EXPECT_EQ(SendMessageA(w, WM_DELETEITEM, remove.CtlID, reinterpret_cast<LPARAM>(&remove)), expected);
    }
}

TEST_F(OwnerDraw, SelectItemsArgumentIsATextOrALong)
{
    char abc[] = "abc";
    OT_DATA_NODE args[] = {{3, OT_FLAGS_INLINE32, OT_TYPE_LONG},
                           {reinterpret_cast<unsigned long>(abc), OT_FLAGS_APART, OT_TYPE_STRING}};
    ot_set_arglist(s, args, nullptr);
    void* value = nullptr;
    // Starts at 1 so that the 0 checked below must have been written by the call.
    long is_null = 1;
    EXPECT_EQ(fnSelectItemArg(s, &value, &is_null), 0);
    EXPECT_EQ(reinterpret_cast<long>(value), 3);
    EXPECT_EQ(is_null, 0);
    // Each call takes the next argument. The return tells how to read `value`: 0 means the long
    // itself sits in the pointer, 1 means it points to text, so it must be checked before `value`
    // is used.
    EXPECT_EQ(fnSelectItemArg(s, &value, &is_null), 1);
    EXPECT_STREQ(static_cast<const char*>(value), "abc");
}

TEST_F(OwnerDraw, SheetsReplaceRefDoesNothingOutsideAnMdiFrame)
{
    HWND w = open({});
    FN_WINDOW_REC* wr = FN_WndRecord(FN_CtlFromHwnd(w));
    HWND before = wr->active_control;
    // The current active control is passed as the old handle, so a replacement would show in the
    // record. 0x1234 is only a marker to compare with.
    FN_SheetsReplaceRef(s, before, reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(wr->active_control, before);
}

}  // namespace
