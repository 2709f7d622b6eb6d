// The check list box: its class derived from the list box, the checks changed by clicks on the
// boxes and by the space bar for every selected item with one notification, the check messages,
// the application's item data, and the horizontal extent from the widest text.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/testing.h"
#include "tests/controls/notify_log.h"

namespace {

using qw_test::Note;
using qw_test::NotifyLog;

// Drives a check list window with the messages that a user or an application would cause, then
// compares the check states, the recorded notifications and the drawn pixels. The fixture
// registers the control classes, creates the list under the parent window of NotifyLog and undoes
// both afterwards. NotifyLog is shared static state, so a test clears its notes after the set-up
// messages and before the input it examines. Item rows are 13 pixels high, and the click positions
// rest on that.
constexpr int kId = 9;
const Note kChanged{static_cast<UINT>(QWCLN_CHECKCHANGED)};

class CheckList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration has to come first, because CreateWindowExA fails for a class name that is
        // not yet known.
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        NotifyLog::clear();
        list = CreateWindowExA(0, QW_CHECKLIST_CLASS, "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 200, 100,
                               NotifyLog::parent(), reinterpret_cast<HMENU>(kId), GetModuleHandleA(nullptr),
                               nullptr);
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        // The windows go before the classes, since Windows refuses to unregister a class that
        // still has a window.
        NotifyLog::destroy_children();
        NotifyLog::clear();
        QWC_UnregisterAllClasses();
    }
    void add(std::initializer_list<const char*> texts)
    {
        for (const char* t : texts)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    }
    std::vector<int> checks()
    {
        std::vector<int> out;
        for (int i = 0, n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); i < n; ++i)
            out.push_back(static_cast<int>(SendMessageA(list, QWCL_GETCHECK, static_cast<WPARAM>(i), 0)));
        return out;
    }
    void select(std::initializer_list<int> items)
    {
        // With -1 as the item, LB_SETSEL applies to the whole list, so the given items become the
        // exact selection and an empty argument leaves nothing selected.
        SendMessageA(list, LB_SETSEL, FALSE, -1);
        for (int i : items)
            SendMessageA(list, LB_SETSEL, TRUE, i);
    }
    // Gives the text's width in the list's own font plus one average character width, the part of
    // the horizontal extent that depends on the font.
    int width(const char* text)
    {
        HDC dc = GetDC(list);
        auto font = reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0));
        // WM_GETFONT answers null while a control uses the system font, so that font is measured
        // in this case.
        HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
        SIZE s{};
        GetTextExtentPoint32A(dc, text, lstrlenA(text), &s);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(list, dc);
        return s.cx + tm.tmAveCharWidth;
    }
    HWND list = nullptr;
};

TEST_F(CheckList, ClassAndStylesOfTheListBox)
{
    WNDCLASSA box{}, own{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "listbox", &box));
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), QW_CHECKLIST_CLASS, &own));
    EXPECT_EQ(own.lpfnWndProc, QWCheckListProc);
    // The control's 4 extra bytes come on top of those of the list box, whose procedure still uses
    // its own window bytes.
    EXPECT_EQ(own.cbWndExtra, box.cbWndExtra + 4);
    EXPECT_TRUE(own.style & CS_GLOBALCLASS);
    // SetUp passes none of these style bits, so the control has to add them itself.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(list, GWL_STYLE)) & 0x850u, 0x850u);
    add({"one"});
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 13);
}

TEST_F(CheckList, AClickOnTheBoxOfASelectedItemChecksAllSelected)
{
    add({"alpha", "beta", "gamma", "delta"});
    select({0, 1, 2});
    NotifyLog::notes.clear();
    // y = 19 lies in row 19 / 13 = 1, the selected "beta", and x = 5 lies in its box. The checks
    // of items 0 to 2 change together, with one notification and not three.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 13 + 6));
    EXPECT_EQ(checks(), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(NotifyLog::notes, (std::vector<Note>{kChanged}));
    // Outside the box the list box handles the click: no check changes.
    NotifyLog::notes.clear();
    // y = 45 is row 3, "delta". The release is sent too, so that the list box ends the mouse
    // tracking begun by the press.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 3 * 13 + 6));
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(40, 3 * 13 + 6));
    EXPECT_EQ(checks(), (std::vector<int>{1, 1, 1, 0}));
    // The log is filtered here because a list box with LBS_NOTIFY may report the selection change
    // made by the click.
    EXPECT_TRUE(NotifyLog::only({static_cast<UINT>(QWCLN_CHECKCHANGED)}).empty());
}

TEST_F(CheckList, TheSpaceBarChecksOrUnchecksTheSelection)
{
    add({"alpha", "beta", "gamma"});
    // Item 0 starts checked and item 1 does not. The first space bar press checks both and does
    // not invert each one; only the second press, on a uniform selection, clears them.
    SendMessageA(list, QWCL_SETCHECK, 0, 1);
    select({0, 1});
    NotifyLog::notes.clear();
    SendMessageA(list, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(checks(), (std::vector<int>{1, 1, 0}));
    SendMessageA(list, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(checks(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(NotifyLog::notes, (std::vector<Note>{kChanged, kChanged}));
    select({});
    NotifyLog::notes.clear();
    // With nothing selected the key is still answered with 0, but no check changes and no
    // notification goes out.
    EXPECT_EQ(SendMessageA(list, WM_KEYDOWN, VK_SPACE, 0), 0);
    EXPECT_EQ(checks(), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(NotifyLog::notes.empty());
}

// Draws the item as the list box asks for it, into a memory bitmap, and answers the pixel at
// (x, y) of the check picture.
COLORREF drawn_pixel(HWND list, int item, UINT state, int x, int y)
{
    WNDCLASSA box{};
    GetClassInfoA(nullptr, "listbox", &box);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen, because a new memory DC holds a monochrome
    // bitmap and would lead to one without colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 13);
    HGDIOBJ old = SelectObject(mem, bitmap);
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_LISTBOX;
    di.itemID = static_cast<UINT>(item);
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = state;
    di.hwndItem = list;
    di.hDC = mem;
    di.rcItem = RECT{0, 0, 100, 13};
    // The control's own record behind the list box's item data.
    di.itemData = static_cast<ULONG_PTR>(CallWindowProcA(box.lpfnWndProc, list, LB_GETITEMDATA, di.itemID, 0));
    // The message goes to the list itself, not to its parent: the control draws its own items.
    SendMessageA(list, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
    COLORREF c = GetPixel(mem, x, y);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one is put back first.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return c;
}

TEST_F(CheckList, TheCheckPicturesFromTheResource)
{
    add({"one", "two"});
    SendMessageA(list, QWCL_SETCHECK, 1, 1);
    // (3, 5) lies on the tick: the face of an unchecked box, black when checked, grey when
    // checked and disabled.
    EXPECT_EQ(drawn_pixel(list, 0, 0, 3, 5), RGB(255, 255, 255));
    EXPECT_EQ(drawn_pixel(list, 1, 0, 3, 5), RGB(0, 0, 0));
    EXPECT_EQ(drawn_pixel(list, 1, ODS_DISABLED, 3, 5), RGB(128, 128, 128));
    EXPECT_EQ(drawn_pixel(list, 0, 0, 0, 0), RGB(128, 128, 128));  // the sunken frame
}

TEST_F(CheckList, CheckMessagesItemDataAndTheExtent)
{
    add({"a", "a much wider text", "medium"});
    // Three items have the indices 0 to 2, so 3 is the first invalid one; both check messages
    // answer -1 for it.
    EXPECT_EQ(SendMessageA(list, QWCL_SETCHECK, 3, 1), -1);
    EXPECT_EQ(SendMessageA(list, QWCL_GETCHECK, 3, 0), -1);
    EXPECT_EQ(SendMessageA(list, QWCL_SETCHECK, 2, 1), 0);
    EXPECT_EQ(SendMessageA(list, QWCL_GETCHECK, 2, 0), 1);
    // The application's value has to come back unchanged although the control uses the list box's
    // item data for its own record.
    EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 1, 4711), TRUE);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 1, 0), 4711);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 5, 0), LB_ERR);

    // The extent is the widest text's measured width plus 13 pixels. Deleting that item must
    // shrink it to the next widest, "medium".
    EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), width("a much wider text") + 13);
    SendMessageA(list, LB_DELETESTRING, 1, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), width("medium") + 13);
    // The checks were 0, 0, 1. Deleting item 1 moves "medium" to index 1, and its check moves with
    // it.
    EXPECT_EQ(checks(), (std::vector<int>{0, 1}));
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 0);
}

}  // namespace
