// The platform's own header (forced): items and their texts, the layout answer, hit testing,
// divider tracking and item presses with their notifications, the divider cursors, and text
// fitting with "...".
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/list_text.h"
#include "controls/testing.h"
#include "tests/controls/notify_log.h"

namespace {

using qw_test::Note;
using qw_test::NotifyLog;

// Sends mouse and header messages to the controls' own header and compares the notifications that
// reach the parent, the stored widths, the mouse capture, the cursor and the drawn pixels. The
// fixture forces the own implementation, registers the classes and creates a button header with
// three items; NotifyLog records the parent's side and can be told to refuse a notification. A
// recorded note holds the code, the item, the button (0 left, 1 right) and the width, with -1
// where no width is sent. The last test measures text fitting without a window.
constexpr int kId = 7;

// Items of widths 100, 50 and 80: [0, 100), [100, 150), [150, 230).
class OwnHeader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Forced before registration, so that the class is registered with the own procedure.
        qw::controls::force_own_implementations(true);
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        NotifyLog::clear();
        parent = NotifyLog::parent();
        header = make(HDS_BUTTONS);
        // Index 99 is above the count, so each item is appended.
        for (int w : {100, 50, 80})
            insert(header, 99, w);
    }
    void TearDown() override
    {
        // Windows first, then classes, then the switch: a class cannot be unregistered while it
        // has windows, and the setting must not reach other tests.
        NotifyLog::destroy_children();
        NotifyLog::clear();
        QWC_UnregisterAllClasses();
        qw::controls::force_own_implementations(false);
    }
    HWND make(DWORD style)
    {
        return CreateWindowExA(0, QW_HEADER_CLASS, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 20, parent,
                               reinterpret_cast<HMENU>(kId), GetModuleHandleA(nullptr), nullptr);
    }
    // Inserts an item and answers its index, or -1 on failure. The text bit is set only when there
    // is a text.
    static int insert(HWND h, int index, int width, const char* text = nullptr)
    {
        HDITEMA item{};
        item.mask = HDI_WIDTH | (text ? HDI_TEXT : 0);
        item.cxy = width;
        item.pszText = const_cast<char*>(text);
        return static_cast<int>(
            SendMessageA(h, HDM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    int width(int index) const
    {
        // Zeroed, so a failed query reads as width 0.
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return item.cxy;
    }
    void set_width(int index, int w)
    {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        item.cxy = w;
        SendMessageA(header, HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    // The fixed y = 5 lies inside the 20 pixel high header; only x matters to these tests.
    void send(UINT message, int x, WPARAM keys = 0) { SendMessageA(header, message, keys, MAKELPARAM(x, 5)); }

    HWND parent = nullptr;
    HWND header = nullptr;
};

TEST_F(OwnHeader, ClassDataOfTheOwnImplementation)
{
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), QW_HEADER_CLASS, &wc));
    // This shows that the own procedure was registered; the values below are those of its class.
    EXPECT_EQ(wc.lpfnWndProc, QWHeaderProc);
    EXPECT_EQ(wc.style, 0x4009u);
    EXPECT_EQ(wc.cbWndExtra, 4);
    EXPECT_EQ(wc.hbrBackground, nullptr);
    EXPECT_EQ(SendMessageA(header, WM_GETDLGCODE, 0, 0), 3);
}

TEST_F(OwnHeader, DraggingADividerSendsTheTrackingSequenceAndStoresTheWidth)
{
    // The press is 2 pixels left of the edge, yet the release at 130 gives width 130 and not 132:
    // the width is the pointer's x less the item's left side, without the grab offset.
    send(WM_LBUTTONDOWN, 98, MK_LBUTTON);  // 4 pixels either side of the right edge 100
    EXPECT_EQ(GetCapture(), header);
    send(WM_MOUSEMOVE, 120, MK_LBUTTON);
    send(WM_LBUTTONUP, 130);
    EXPECT_EQ(GetCapture(), nullptr);
    // The order is part of the contract: the parent is asked with HDN_ITEMCHANGING before it is
    // told of the change, and the click comes last.
    EXPECT_EQ(NotifyLog::notes, (std::vector<Note>{
                                    {HDN_BEGINTRACKA, 0, 0, 100},
                                    {HDN_TRACKA, 0, 0, 120},
                                    {HDN_ENDTRACKA, 0, 0, 130},
                                    {HDN_ITEMCHANGINGA, 0, 0, 130},
                                    {HDN_ITEMCHANGEDA, 0, 0, 130},
                                    {NM_CLICK},
                                }));
    EXPECT_EQ(width(0), 130);
}

TEST_F(OwnHeader, RefusalsOfTheParent)
{
    NotifyLog::answers[HDN_BEGINTRACKA] = 1;
    send(WM_LBUTTONDOWN, 98, MK_LBUTTON);
    // A nonzero answer to HDN_BEGINTRACK stops the drag before the mouse is captured. The release
    // then sends no end of tracking, but still the click.
    EXPECT_EQ(GetCapture(), nullptr);
    send(WM_LBUTTONUP, 98);
    EXPECT_EQ(NotifyLog::notes, (std::vector<Note>{{HDN_BEGINTRACKA, 0, 0, 100}, {NM_CLICK}}));

    // This also has to drop the refusal above, since the next drag must be able to start.
    NotifyLog::clear();
    NotifyLog::answers[HDN_ITEMCHANGINGA] = 1;
    send(WM_LBUTTONDOWN, 98, MK_LBUTTON);
    send(WM_LBUTTONUP, 60);
    // The end of the drag is reported with its width 60, but after the refusal no HDN_ITEMCHANGED
    // follows and the old width stays.
    EXPECT_EQ(NotifyLog::only({HDN_ENDTRACKA, HDN_ITEMCHANGINGA, HDN_ITEMCHANGEDA}),
              (std::vector<Note>{{HDN_ENDTRACKA, 0, 0, 60}, {HDN_ITEMCHANGINGA, 0, 0, 60}}));
    EXPECT_EQ(width(0), 100);
}

TEST_F(OwnHeader, DraggedLeftOfTheItemTheWidthIsZero)
{
    send(WM_RBUTTONDOWN, 150, MK_RBUTTON);  // the divider of item 1 [100, 150)
    // Item 1 starts at 100, so x = 60 would give a width of -40; it is held at 0. The right button
    // tracks like the left one, with button 1 in the notes.
    send(WM_MOUSEMOVE, 60, MK_RBUTTON);
    send(WM_RBUTTONUP, 40);
    EXPECT_EQ(NotifyLog::notes, (std::vector<Note>{
                                    {HDN_BEGINTRACKA, 1, 1, 50},
                                    {HDN_TRACKA, 1, 1, 0},
                                    {HDN_ENDTRACKA, 1, 1, 0},
                                    {HDN_ITEMCHANGINGA, 1, 1, 0},
                                    {HDN_ITEMCHANGEDA, 1, 1, 0},
                                    {NM_RCLICK},
                                }));
    EXPECT_EQ(width(1), 0);
}

TEST_F(OwnHeader, DoubleClicksOnDividersAndOpenDividers)
{
    // x = 101 is within 4 pixels of the edge at 100. A double click on a divider is reported, but
    // starts no drag.
    send(WM_LBUTTONDBLCLK, 101, MK_LBUTTON);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(NotifyLog::notes, (std::vector<Note>{{NM_DBLCLK}, {HDN_DIVIDERDBLCLICKA, 0, 0, -1}}));
    send(WM_LBUTTONUP, 101);

    // Item 1 of width 0: [100, 104) is its open divider, tried before item 0's divider.
    set_width(1, 0);
    // Drops the notes of the width change just made.
    NotifyLog::clear();
    send(WM_LBUTTONDBLCLK, 101, MK_LBUTTON);
    EXPECT_EQ(GetCapture(), header);
    EXPECT_EQ(NotifyLog::notes,
              (std::vector<Note>{{NM_DBLCLK}, {HDN_ITEMDBLCLICKA, 1, 0, -1}, {HDN_BEGINTRACKA, 1, 0, 0}}));
    // Ends the drag, so that the capture does not outlast the test.
    send(WM_LBUTTONUP, 101);
}

TEST_F(OwnHeader, PressesAsButtons)
{
    // A press released outside its item still clicks it.
    send(WM_LBUTTONDOWN, 50, MK_LBUTTON);
    EXPECT_EQ(GetCapture(), header);
    // x = 200 lies in item 2, yet the click below is reported for item 0, where the press began.
    send(WM_MOUSEMOVE, 200, MK_LBUTTON);
    send(WM_LBUTTONUP, 200);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(NotifyLog::notes, (std::vector<Note>{{HDN_ITEMCLICKA, 0, 0, -1}, {NM_CLICK}}));

    // Without buttons a press takes no capture, yet the release clicks.
    HWND flat = make(0);
    insert(flat, 0, 100);
    NotifyLog::clear();
    SendMessageA(flat, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 5));
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessageA(flat, WM_LBUTTONUP, 0, MAKELPARAM(50, 5));
    SendMessageA(flat, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(50, 5));
    SendMessageA(flat, WM_RBUTTONUP, 0, MAKELPARAM(50, 5));
    // Neither button yields an HDN_ITEMCLICK here, just the general click codes.
    EXPECT_EQ(NotifyLog::notes, (std::vector<Note>{{NM_CLICK}, {NM_RCLICK}}));
}

// A pressed item is framed in the shadow colour and its bitmap moves by one pixel right and down;
// released, it goes back. The bitmap is 8 by 8, left aligned: 6 from the item's left, centred on
// the header's 20 pixels.
TEST_F(OwnHeader, APressedItemDrawsItsBitmapShiftedByOnePixel)
{
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT all{0, 0, 8, 8};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(mem, &all, red);
    DeleteObject(red);
    // A bitmap can be selected into one DC at a time, so it is released here for the header to
    // draw it.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    HDITEMA item{};
    item.mask = HDI_BITMAP | HDI_FORMAT;
    item.hbm = bitmap;
    item.fmt = HDF_LEFT | HDF_BITMAP;
    SendMessageA(header, HDM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    // Paints before the call returns; an invalidated area alone would leave the old pixels to be
    // read.
    RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    auto at = [&](int x, int y) {
        HDC dc = GetDC(header);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(header, dc);
        return c;
    };
    const COLORREF kRed = RGB(255, 0, 0);
    // The picture starts at x = 6 and at y = (20 - 8) / 2 = 6 and covers pixels 6 to 13 both ways,
    // so 14 and 5 are outside.
    EXPECT_EQ(at(6, 6), kRed);
    EXPECT_EQ(at(13, 13), kRed);
    EXPECT_NE(at(14, 14), kRed);
    EXPECT_NE(at(5, 6), kRed);

    send(WM_LBUTTONDOWN, 50, MK_LBUTTON);
    // Pressed, it covers 7 to 14. No redraw is asked for, so the header must have repainted by the
    // time the message returns.
    EXPECT_NE(at(6, 6), kRed);
    EXPECT_EQ(at(7, 7), kRed);
    EXPECT_EQ(at(14, 14), kRed);
    EXPECT_NE(at(15, 15), kRed);
    // One point on each side of item 0, whose outermost pixels are columns 0 and 99 and rows 0 and
    // 19. The frame is one pixel wide: at x = 1 the button face begins.
    for (POINT edge : {POINT{0, 10}, POINT{50, 0}, POINT{99, 10}, POINT{50, 19}})
        EXPECT_EQ(at(edge.x, edge.y), GetSysColor(COLOR_BTNSHADOW)) << edge.x << "," << edge.y;
    EXPECT_EQ(at(1, 10), GetSysColor(COLOR_BTNFACE));

    send(WM_LBUTTONUP, 50);
    // The picture is back at 6 to 13 after the release.
    EXPECT_EQ(at(6, 6), kRed);
    EXPECT_NE(at(14, 14), kRed);
    DeleteObject(bitmap);
}

TEST_F(OwnHeader, HitTestTable)
{
    set_width(2, 0);  // items [0, 100), [100, 150), [150, 150)
    // A divider reaches 4 pixels to either side of its edge: 97 and 103 hit the one at 100, 104 is
    // item 1 again. At 150 item 1's divider and the open divider of the empty item 2 overlap, and
    // the open one wins up to 153. Right and bottom borders are exclusive, so x = 300 and y = 20
    // are outside, and a point beyond a corner combines two flags.
    const struct {
        int x, y;
        UINT flags;
        int item;
    } cases[] = {
        {50, 5, HHT_ONHEADER, 0},
        {97, 5, HHT_ONDIVIDER, 0},
        {103, 5, HHT_ONDIVIDER, 0},
        {104, 5, HHT_ONHEADER, 1},
        {146, 5, HHT_ONDIVIDER, 1},
        {150, 5, HHT_ONDIVOPEN, 2},
        {153, 5, HHT_ONDIVOPEN, 2},
        {154, 5, HHT_NOWHERE, -1},
        {-1, 5, HHT_TOLEFT, -1},
        {300, 5, HHT_TORIGHT, -1},
        {50, -1, HHT_ABOVE, -1},
        {50, 20, HHT_BELOW, -1},
        {-3, 25, HHT_TOLEFT | HHT_BELOW, -1},
    };
    for (const auto& c : cases) {
        HDHITTESTINFO info{{c.x, c.y}, 0, 0};
        EXPECT_EQ(SendMessageA(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.item)
            << c.x << "," << c.y;
        EXPECT_EQ(info.flags, c.flags) << c.x << "," << c.y;
        // The item is written into the structure too, including the -1 for a miss.
        EXPECT_EQ(info.iItem, c.item);
    }
}

// The pixel of the bar's column 8 in the cursor's colour rows (below the mask rows of a
// monochrome cursor): black in the divider cursor, white between the open divider's two lines.
int bar_pixel(HCURSOR cursor, POINT* hot)
{
    ICONINFO info{};
    // -1 equals neither expected colour, so a failed query cannot pass for a match.
    if (!GetIconInfo(cursor, &info))
        return -1;
    hot->x = static_cast<LONG>(info.xHotspot);
    hot->y = static_cast<LONG>(info.yHotspot);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmMask);
    // The mask bitmap of a monochrome cursor has double height: 32 mask rows, then the colour
    // rows, of which this is the fourth.
    COLORREF c = GetPixel(dc, 8, 32 + 3);
    SelectObject(dc, old);
    DeleteDC(dc);
    // GetIconInfo creates these bitmaps for its caller, who has to delete them. A monochrome
    // cursor has no colour bitmap.
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    return c == 0 ? 0 : 1;
}

TEST_F(OwnHeader, TheCursorOverDividers)
{
    set_width(1, 0);  // item 1 [100, 100): open divider [100, 104)
    POINT origin{0, 0};
    ClientToScreen(header, &origin);
    const struct {
        int x;
        int bar;
    } cases[] = {{97, 0}, {101, 1}};
    for (const auto& c : cases) {
        // Takes away the current cursor, so that the one found afterwards was set by the header.
        SetCursor(nullptr);
        // WM_SETCURSOR carries no coordinates, so the real pointer has to stand over the divider.
        SetCursorPos(origin.x + c.x, origin.y + 5);
        // The answer 1 says that the cursor has been set and nothing else should change it.
        EXPECT_EQ(SendMessageA(header, WM_SETCURSOR, reinterpret_cast<WPARAM>(header),
                               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
                  1);
        POINT hot{};
        ASSERT_NE(GetCursor(), nullptr);
        EXPECT_EQ(bar_pixel(GetCursor(), &hot), c.bar) << c.x;
        EXPECT_EQ(hot.x, 9);
        EXPECT_EQ(hot.y, 9);
    }
    // Over an item the default procedure sets the class's arrow.
    SetCursorPos(origin.x + 50, origin.y + 5);
    SendMessageA(header, WM_SETCURSOR, reinterpret_cast<WPARAM>(header), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
}

TEST_F(OwnHeader, ItemsTextsAndTheLayoutAnswer)
{
    // The header had three items, so the new one gets index 3, not 99.
    EXPECT_EQ(insert(header, 99, 20, "Name"), 3);  // above the count appends
    EXPECT_EQ(insert(header, -1, 20), -1);
    EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 4);
    // Inserting at 0 moves the later items up by one, so "Name" is at index 4 from here on.
    EXPECT_EQ(insert(header, 0, 20, nullptr), 0);
    EXPECT_EQ(width(1), 100);  // the later items moved up
    EXPECT_EQ(width(0), 20);

    char buffer[8];
    HDITEMA item{};
    item.mask = HDI_TEXT;
    item.pszText = buffer;
    // The size includes the terminating zero: 3 leaves room for "Na".
    item.cchTextMax = 3;
    ASSERT_EQ(SendMessageA(header, HDM_GETITEMA, 4, reinterpret_cast<LPARAM>(&item)), 1);
    EXPECT_STREQ(buffer, "Na");
    // A size of 0 copies nothing.
    std::memset(buffer, 'x', sizeof buffer);
    item.cchTextMax = 0;
    ASSERT_EQ(SendMessageA(header, HDM_GETITEMA, 4, reinterpret_cast<LPARAM>(&item)), 1);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'));
    // Five items have the indices 0 to 4, so 5 is refused for reading and for deleting.
    EXPECT_EQ(SendMessageA(header, HDM_GETITEMA, 5, reinterpret_cast<LPARAM>(&item)), 0);
    EXPECT_EQ(SendMessageA(header, HDM_DELETEITEM, 5, 0), 0);
    EXPECT_EQ(SendMessageA(header, HDM_DELETEITEM, 0, 0), 1);
    EXPECT_EQ(width(0), 100);

    // The layout answer: the font's height + 4 (Wine's fonts differ, so the height is read
    // here); the caller's rectangle is left alone.
    HFONT font = CreateFontA(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SendMessageA(header, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    HDC dc = GetDC(header);
    // Measured with the same font the header was given, so the expected height holds whichever
    // face is installed.
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(header, dc);
    RECT rect{5, 6, 205, 106};
    WINDOWPOS pos{};
    HDLAYOUT layout{&rect, &pos};
    EXPECT_EQ(SendMessageA(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)), 1);
    EXPECT_EQ(pos.cy, tm.tmHeight + 4);
    EXPECT_EQ(pos.flags, 0x14u);
    EXPECT_EQ(pos.x, 5);
    EXPECT_EQ(pos.y, 6);
    // The available width, 205 - 5. The position starts at the rectangle's upper left corner.
    EXPECT_EQ(pos.cx, 200);
    EXPECT_EQ(pos.hwnd, header);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.bottom, 106);
    // The header uses the font until it is destroyed, so it goes first.
    DestroyWindow(header);
    DeleteObject(font);
}

TEST_F(OwnHeader, OwnerDrawnItemsAreDrawnByTheParent) {
    HDITEMA item{};
    item.mask = HDI_FORMAT | HDI_LPARAM;
    item.fmt = HDF_OWNERDRAW;
    item.lParam = 42;
    SendMessageA(header, HDM_SETITEMA, 1, reinterpret_cast<LPARAM>(&item));
    // Drops what earlier painting may have recorded, so that the single entry belongs to this
    // update.
    NotifyLog::drawn.clear();
    InvalidateRect(header, nullptr, TRUE);
    // Makes the header paint before the log is read. Every item is redrawn, but only item 1 is
    // handed to the parent.
    UpdateWindow(header);
    ASSERT_EQ(NotifyLog::drawn.size(), 1u);
    const DRAWITEMSTRUCT& d = NotifyLog::drawn[0];
    EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_HEADER));
    EXPECT_EQ(d.CtlID, static_cast<UINT>(kId));
    EXPECT_EQ(d.itemID, 1u);
    EXPECT_EQ(d.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(d.itemState, 0u);
    EXPECT_EQ(d.hwndItem, header);
    // The item's lParam reaches the parent as the item data.
    EXPECT_EQ(d.itemData, 42u);
    EXPECT_EQ(d.rcItem.left, 100);
    EXPECT_EQ(d.rcItem.right, 150);
    EXPECT_EQ(d.rcItem.bottom, 20);
}

TEST(ListText, FittingCutsWithThreeDotsAndKeepsOneByte)
{
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    char out[qw::controls::kListTextBuffer];
    const char* text = "Quarterly revenue";
    int whole = qw::controls::text_width(dc, text);
    // Exactly the text's own width is enough, so nothing is cut.
    qw::controls::fit_text(dc, whole, text, out, sizeof out);
    EXPECT_STREQ(out, text);

    int dots = qw::controls::text_width(dc, "...");
    int quarter = qw::controls::text_width(dc, "Quarter");
    // Room for "Quarter" and the dots, and one spare pixel that is too little for the next letter.
    qw::controls::fit_text(dc, dots + quarter + 1, text, out, sizeof out);
    EXPECT_STREQ(out, "Quarter...");

    // Not even the dots fit into one pixel; the first character is kept all the same, so the
    // result may be wider than asked.
    qw::controls::fit_text(dc, 1, text, out, sizeof out);
    EXPECT_STREQ(out, "Q...");
    DeleteDC(dc);
}

}  // namespace
