// The toolbar set on a frame of the test's own (an MDI client as its client window, no control
// record, so the set has no session): groups and items, the frame layout, painting, the mouse and
// docking, checked against hand-computed values. The frame logs the WM_COMMAND, WM_NOTIFY and
// WM_MENUSELECT traffic the set sends it.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/hooks.h"
#include "controls/class_registry.h"
#include "controls/testing.h"
#include "controls/toolbar.h"
#include "foundation/process.h"
#include "foundation/storage.h"
#include "windows/windowlayer.h"

// Rectangles compare and print as values (found by argument lookup, so at global scope).
static bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }
static std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

// Many expected values rest on this size. A row of 28 buttons ends at 657, for example, and counts
// as full only because the frame is 640 wide.
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;

// One message as the frame received it. The comparison takes in only message, wparam and lparam,
// so a test that cares about a notification's code, colour or text has to check these members by
// themselves.
struct Traffic {
    Traffic(UINT message, WPARAM wparam, LPARAM lparam) : message(message), wparam(wparam), lparam(lparam) {}
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    int code = 0;         // WM_NOTIFY: the code
    unsigned long colour = 0;
    std::string text;
    long value = 0;
    QWTOOLBAR_NMDROPDOWN dropdown{};
    bool operator==(const Traffic& o) const
    {
        return message == o.message && wparam == o.wparam && lparam == o.lparam;
    }
};

std::ostream& operator<<(std::ostream& os, const Traffic& t)
{
    return os << "{" << std::hex << t.message << ", " << t.wparam << ", " << t.lparam << std::dec << "}";
}

std::vector<Traffic> g_log;
LRESULT g_well_open_answer = 0;  // the frame's answer to the colour well's opening notification

// Commands and menu help are logged as they come. From a notification the contents are copied at
// once, because the structure belongs to the sender and may be gone when the test looks. Its
// address would differ from run to run, so lparam is logged as 0.
LRESULT CALLBACK frame_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COMMAND:
    case WM_MENUSELECT:
        g_log.push_back({message, wparam, lparam});
        return 0;
    case WM_NOTIFY: {
        Traffic t{message, wparam, 0};
        auto* header = reinterpret_cast<NMHDR*>(lparam);
        t.code = static_cast<int>(header->code);
        // This notification is a question, so the test's prepared answer goes back. The other
        // notifications are answered with 0.
        if (t.code == QWTBN_WELLOPEN) {
            g_log.push_back(t);
            return g_well_open_answer;
        }
        if (t.code == QWTBN_COLORCLICK)
            t.colour = reinterpret_cast<QWTOOLBAR_NMCOLOR*>(lparam)->colour;
        else if (t.code == QWTBN_VALUECLICK) {
            t.text = reinterpret_cast<QWTOOLBAR_NMVALUE*>(lparam)->text;
            t.value = reinterpret_cast<QWTOOLBAR_NMVALUE*>(lparam)->value;
        } else if (t.code == QWTBN_DROPDOWN)
            t.dropdown = *reinterpret_cast<QWTOOLBAR_NMDROPDOWN*>(lparam);
        g_log.push_back(t);
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

// The code travels in the high word and the group id, or the new mode, in the low word. The
// sending window is in lparam.
Traffic command(int code, int low, HWND window) { return {WM_COMMAND, MAKEWPARAM(low, code), reinterpret_cast<LPARAM>(window)}; }
// A pressed button reaches the frame just like a menu command: the id alone, with no code and no
// window.
Traffic click(int id) { return {WM_COMMAND, static_cast<WPARAM>(id), 0}; }
// Menu help for a button looks like the pointer passing over a menu item, with the mouse flag
// beside the id.
Traffic help(int id) { return {WM_MENUSELECT, MAKEWPARAM(id, 0x8000), 0}; }
// Flags of 0xFFFF with no menu are the usual sign that a menu has closed; here they take the help
// text away again.
Traffic help_off() { return {WM_MENUSELECT, 0xFFFF0000, 0}; }

void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Posted messages reach the log only when they are dispatched, so the queue is emptied first. An
// argument of 0 returns everything. The log is not cleared, so a test does that itself before the
// step it wants to see.
std::vector<Traffic> traffic(UINT only = 0)
{
    pump();
    std::vector<Traffic> out;
    for (const Traffic& t : g_log)
        if (!only || t.message == only)
            out.push_back(t);
    return out;
}

// A set without session on a shared frame, with helpers to make groups and items and to play the
// mouse. Tests usually add groups and items, call layout, clear the log, act, and then compare
// traffic or rectangles.
class Toolbar : public ::testing::Test {
protected:
    // One frame for the suite (a top-level window costs the display a round trip to make and take
    // down); each test makes its own set on it.
    static void SetUpTestSuite()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = frame_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = "QwToolbarTestFrame";
        RegisterClassA(&wc);
        // The tests read pixels from the screen, and a window on top of the frame would change
        // them, hence the topmost style. With the frame at 0, 0 and without borders, screen and
        // frame coordinates are the same.
        frame = CreateWindowExA(WS_EX_TOPMOST, "QwToolbarTestFrame", "frame", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                0, 0, kFrameWidth, kFrameHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        // The client starts at 10 by 10. The set resizes it to the space the bars leave, which the
        // layout tests check.
        CLIENTCREATESTRUCT ccs{nullptr, 5000};
        client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, frame,
                                 reinterpret_cast<HMENU>(2000), GetModuleHandleA(nullptr), &ccs);
    }
    static void TearDownTestSuite()
    {
        DestroyWindow(frame);
        frame = client = nullptr;
    }
    void SetUp() override
    {
        osNewShell = 1;
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        ASSERT_NE(frame, nullptr);
        context = qwstg_begin(4096);
        // The null is the missing session. The last argument is the height kept free at the
        // bottom, none here and 20 in one of the tests.
        set = FN_ToolBarInit(context, nullptr, client, 0);
        ASSERT_NE(set, nullptr);
        g_log.clear();
    }
    void TearDown() override
    {
        // A test that stops between press and release leaves the mouse captured, so the capture
        // goes first. The set follows while its storage still exists, then the classes once no bar
        // window is left. The last pump throws away posted messages that would otherwise reach the
        // next test.
        if (GetCapture())
            ReleaseCapture();
        FN_ToolBarUninit(set);
        qwstg_end(context);
        QWC_UnregisterAllClasses();
        pump();
    }

    // Makes a visible group and returns its id, or 0 when none is free. A null owner means the
    // frame, a negative row asks for a new row below the others, and the offset counts along the
    // row.
    int group(int bar, int alignment = QWTB_ALIGN_TOP, long row = 0, long offset = 0, int cls = QWTB_CLASS_FRAME,
              HWND owner = nullptr, const char* caption = "Bar", int flags = 0)
    {
        ToolGroupInfo info{};
        info.group_class = static_cast<WORD>(cls);
        info.bar = static_cast<WORD>(bar);
        info.owner = owner ? owner : frame;
        info.visible = 1;
        info.alignment = static_cast<WORD>(alignment);
        info.offset = offset;
        info.row = row;
        info.caption = caption;
        info.flags = static_cast<WORD>(flags);
        return LOWORD(FN_ToolGroupCreate(set, &info));
    }
    // The text holds a caption and a tip, separated by the first comma. There is no bitmap, so the
    // picture comes from the item's id.
    ToolItem* button(int g, int id, const char* text = "Cap,Tip")
    {
        return FN_ToolItemAddBitmap(set, g, id, text, nullptr);
    }
    // A black picture makes the looks easy to tell apart: what is left black was copied as it is,
    // and what turned grey or white was drawn through a mask.
    ToolItem* black_button(int g, int id)
    {
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
        ReleaseDC(nullptr, screen);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
        SelectObject(dc, old);
        DeleteDC(dc);
        return FN_ToolItemAddBitmap(set, g, id, "", bitmap);
    }
    // Makes the items that are more than a plain button: colour, value and drop-down. They have an
    // arrow part beside the button part.
    ToolItem* wide(int g, int kind, int id)
    {
        ToolControlInfo info{};
        info.kind = static_cast<WORD>(kind);
        info.id = static_cast<WORD>(id);
        return FN_ToolItemAddControl(set, g, &info, "Wide,Wide tip");
    }
    // Items get their rectangles and side windows their places in this step, so the tests call it
    // before they read either.
    void layout() { FN_ToolBarSize(set, 2); }
    static LPARAM at(int x, int y) { return MAKELPARAM(x, y); }
    // The centre of an item in its window.
    static LPARAM centre(const ToolItem* item)
    {
        // On a bar, an item's rect keeps its width in right and its height in bottom. The 4 to the
        // left keeps wide items out of their arrow part: for a width of 35 the point is 17 - 4 =
        // 13 pixels in, well inside the 23 of the button.
        return at(item->rect.left + item->rect.right / 2 - 4, item->rect.top + item->rect.bottom / 2);
    }
    static RECT window_rect_in(HWND window, HWND parent)
    {
        RECT r;
        GetWindowRect(window, &r);
        // The two corners are mapped in one call as two points, which turns the screen rectangle
        // into the parent's coordinates.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // Reads what is really on the screen in client coordinates, so the window has to be visible
    // and already painted.
    static COLORREF pixel(HWND window, int x, int y)
    {
        HDC dc = GetDC(window);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return c;
    }
    static COLORREF bitmap_pixel(HBITMAP bitmap, int x, int y)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        COLORREF c = GetPixel(dc, x, y);
        SelectObject(dc, old);
        DeleteDC(dc);
        return c;
    }
    // The message is sent, not posted, so the press has been handled when this returns. What it
    // posts in turn appears only through traffic.
    void press(HWND window, LPARAM point) { SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, point); }
    void release(HWND window, LPARAM point) { SendMessageA(window, WM_LBUTTONUP, 0, point); }
    // A drag by the mouse: press, move in steps to the end (screen coordinates) and release.
    void drag(HWND window, POINT from, POINT to)
    {
        // The real cursor is moved along with each message, so code that asks for the cursor sees
        // the same place as code that reads the message. The point is converted anew at each step,
        // which keeps it right if the window moves.
        POINT p = from;
        ScreenToClient(window, &p);
        SetCursorPos(from.x, from.y);
        press(window, at(p.x, p.y));
        for (int step = 1; step <= 4; ++step) {
            // Four even steps. Multiplying before dividing makes the fourth one land exactly on
            // the end point.
            POINT s = {from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4};
            SetCursorPos(s.x, s.y);
            ScreenToClient(window, &s);
            SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, at(s.x, s.y));
        }
        POINT e = to;
        ScreenToClient(window, &e);
        release(window, at(e.x, e.y));
    }

    static inline HWND frame = nullptr;
    static inline HWND client = nullptr;
    qwstg_context* context = nullptr;
    ToolBar* set = nullptr;
};

// ---- set and groups ----

TEST_F(Toolbar, TheBarClassesComeWithTheFirstSetAndGoAtUnload)
{
    WNDCLASSA info;
    EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "FNFIXEDBAR90", &info));
    EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "FNFLOATBAR90", &info));
    // The extra room is read from the floating class, as that was asked for last: two
    // pointer-sized words for each window.
    EXPECT_EQ(info.cbWndExtra, 2 * static_cast<int>(sizeof(LONG_PTR)));
    // A second set registers nothing again and works on the same classes.
    ToolBar* second = FN_ToolBarInit(context, nullptr, client, 0);
    ASSERT_NE(second, nullptr);
    FN_ToolBarUninit(second);
    // The classes can be unregistered only when no window of them is left, so the set goes first.
    // Afterwards everything is registered and made again, so that TearDown finds what it expects.
    FN_ToolBarUninit(set);
    set = nullptr;
    QWC_UnregisterAllClasses();
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "FNFIXEDBAR90", &info));
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "FNFLOATBAR90", &info));
    ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
    set = FN_ToolBarInit(context, nullptr, client, 0);
    EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "FNFIXEDBAR90", &info));
}

TEST_F(Toolbar, UninitGivesTheSubPoolBack)
{
    qwstg_statistics before{}, after{};
    // The fixture's own set goes first, so the figures before and after describe the same storage
    // without a set in it. Groups and items in between must all have come from the part that the
    // set gives back.
    FN_ToolBarUninit(set);
    qwstg_stat(context, &before);
    set = FN_ToolBarInit(context, nullptr, client, 0);
    int g = group(0);
    button(g, 1280);
    button(g, 1282);
    layout();
    FN_ToolBarUninit(set);
    qwstg_stat(context, &after);
    EXPECT_EQ(after.bytes_in_use, before.bytes_in_use);
    EXPECT_EQ(after.used_blocks, before.used_blocks);
    set = FN_ToolBarInit(context, nullptr, client, 0);
}

// The menu painter's set keeps itself and a group list in the painter window's words 0 and 4, has
// no frame, lays out in the stored rectangle without touching the painter window, and clears the
// words when it goes.
TEST_F(Toolbar, TheMenuPaintersSetLivesInThePainterWindow)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.lpszClassName = "QwMenuPainterWindow";
    RegisterClassA(&wc);
    HWND painter = CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, frame, nullptr,
                                   wc.hInstance, nullptr);
    // The second class has room for one word only. A set that stored two would write past it, so
    // the call has to refuse.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpszClassName = "QwMenuPainterNarrow";
    RegisterClassA(&wc);
    HWND narrow = CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD, 0, 0, 10, 10, frame, nullptr, wc.hInstance,
                                  nullptr);
    EXPECT_EQ(FN_ToolBarInitForMenuPainter(narrow, context), nullptr) << "no room for the two words";
    // The painter's private session comes from the window layer's row, on this module, and goes
    // with the set; the set itself stays without a script session.
    static std::vector<std::pair<std::string, void*>> sessions;
    static obthis* const kPrivate = reinterpret_cast<obthis*>(0x5150);
    sessions.clear();
    // The present rows are copied and just two are replaced, so the other operations keep
    // answering as before.
    CONTROLS_HOOKS rows = controls_hooks().rows();
    rows.private_session = [](HINSTANCE instance) {
        sessions.push_back({"made", instance});
        return kPrivate;
    };
    rows.end_private_session = [](obthis* s) { sessions.push_back({"ended", s}); };
    const CONTROLS_HOOKS previous = controls_hooks().exchange(rows);
    ToolBar* painter_set = FN_ToolBarInitForMenuPainter(painter, context);
    ASSERT_NE(painter_set, nullptr);
    EXPECT_EQ(sessions, (std::vector<std::pair<std::string, void*>>{{"made", qw::controls::module_instance()}}));
    EXPECT_EQ(GetWindowLongPtrA(painter, 0), reinterpret_cast<LONG_PTR>(painter_set));
    EXPECT_NE(GetWindowLongPtrA(painter, sizeof(LONG_PTR)), 0);
    // The helpers group and button work on the member, so the painter's set is put there for a
    // moment. It is swapped back before it is released, which leaves the fixture's set for
    // TearDown.
    std::swap(set, painter_set);
    const int g = group(0, QWTB_ALIGN_TOP, 0, 0, QWTB_CLASS_FRAME, painter);
    button(g, 1280);
    RECT area{0, 0, 300, 200};
    FN_ToolBarSizeRect(set, 0x22, &area);
    RECT r{};
    GetWindowRect(painter, &r);
    EXPECT_EQ(r.right - r.left, 300) << "the painter window is left alone";
    EXPECT_EQ(r.bottom - r.top, 200);
    std::swap(set, painter_set);
    // The set is released while the replaced rows are still in, as otherwise the end of the
    // private session would not be noted.
    FN_ToolBarUninit(painter_set);
    controls_hooks().exchange(previous);
    EXPECT_EQ(sessions, (std::vector<std::pair<std::string, void*>>{{"made", qw::controls::module_instance()},
                                                                    {"ended", kPrivate}}));
    EXPECT_EQ(GetWindowLongPtrA(painter, 0), 0);
    EXPECT_EQ(GetWindowLongPtrA(painter, sizeof(LONG_PTR)), 0);
    DestroyWindow(painter);
    DestroyWindow(narrow);
}

TEST_F(Toolbar, GroupIdsRunFrom500LowestFreeFirstAndStopAtAHundred)
{
    EXPECT_EQ(group(0), 500);
    EXPECT_EQ(group(1), 501);
    EXPECT_EQ(group(2), 502);
    // Freeing the middle id shows that the next group takes the lowest free number and not the one
    // after the last.
    FN_ToolGroupDestroy(set, 501);
    EXPECT_EQ(FN_ToolGroupFind(set, 501), nullptr);
    EXPECT_EQ(group(1), 501);
    // These 97 groups fill ids 503 to 599. Bar indexes repeat after sixteen, so each group gets a
    // made-up owner to tell it apart. With a hundred in use, the next call has to answer 0.
    for (int i = 3; i < 100; ++i)
        ASSERT_EQ(group(i % 16, QWTB_ALIGN_TOP, 0, 0, QWTB_CLASS_FRAME, reinterpret_cast<HWND>(0x100 + i)), 500 + i);
    EXPECT_EQ(group(3, QWTB_ALIGN_TOP, 0, 0, QWTB_CLASS_FRAME, reinterpret_cast<HWND>(0x999)), 0);
}

TEST_F(Toolbar, TheFirstGroupOfASlotFillsItANegativeRowGoingBelowTheLast)
{
    // A row of -1 asks for the next free row. The three groups ask for it in turn and get 0, 1 and
    // 2.
    int a = group(0, QWTB_ALIGN_TOP, -1);
    int b = group(1, QWTB_ALIGN_TOP, -1);
    int c = group(2, QWTB_ALIGN_TOP, -1, 0, QWTB_CLASS_FRAME, nullptr, "Third");
    ToolGroupInfo info{};
    ASSERT_TRUE(FN_ToolGroupInfo(set, a, &info));
    EXPECT_EQ(info.row, 0);
    ASSERT_TRUE(FN_ToolGroupInfo(set, b, &info));
    EXPECT_EQ(info.row, 1);
    ASSERT_TRUE(FN_ToolGroupInfo(set, c, &info));
    EXPECT_EQ(info.row, 2);
    EXPECT_STREQ(info.caption, "Third");
    EXPECT_EQ(info.group_class, QWTB_CLASS_FRAME);
    // A sheet's group of bar 0 has a slot of its own.
    HWND sheet = reinterpret_cast<HWND>(0x1234);
    int s = group(0, QWTB_ALIGN_LEFT, 0, 0, QWTB_CLASS_SHEET, sheet, "Sheet");
    ASSERT_TRUE(FN_ToolGroupInfo(set, s, &info));
    EXPECT_EQ(info.alignment, QWTB_ALIGN_LEFT);
    EXPECT_STREQ(info.caption, "Sheet");
    // A window belongs to a side, not to a group: bars a and b at the top share one, while the
    // sheet's bar at the left has another.
    EXPECT_NE(FN_ToolGroupFind(set, s), FN_ToolGroupFind(set, a));
    EXPECT_EQ(FN_ToolGroupFind(set, a), FN_ToolGroupFind(set, b));
}

TEST_F(Toolbar, WithSharedSlotsTheActivatedOwnersBarTakesTheOtherOnesWindow)
{
    // Both bars are bar 0 with the caption "Same", so with this flag they compete for one slot.
    // The one without the slot keeps its group but has no window, and the search for it gives
    // null.
    FN_ToolBarSetFlags(set, QWTB_SHAREDSLOTS);
    int f = group(0, QWTB_ALIGN_TOP, 0, 0, QWTB_CLASS_FRAME, frame, "Same");
    button(f, 1280);
    layout();
    HWND window = FN_ToolGroupFind(set, f);
    ASSERT_NE(window, nullptr);
    HWND sheet = reinterpret_cast<HWND>(0x4444);
    int s = group(0, QWTB_ALIGN_TOP, 0, 0, QWTB_CLASS_SHEET, sheet, "Same");
    button(s, 1282);
    layout();
    EXPECT_EQ(FN_ToolGroupFind(set, s), window);
    EXPECT_EQ(FN_ToolGroupFind(set, f), nullptr);
    // Activating the frame hands the same window back to its bar. The comparison with the stored
    // handle shows that it was passed on and not made anew.
    FN_ToolSetActivate(set, frame, 1);
    EXPECT_EQ(FN_ToolGroupFind(set, f), window);
    EXPECT_EQ(FN_ToolGroupFind(set, s), nullptr);
}

TEST_F(Toolbar, ActivatingAnotherSheetKeepsTheSheetBarsPositionAndVisibility)
{
    HWND one = reinterpret_cast<HWND>(0x1001), two = reinterpret_cast<HWND>(0x1002);
    ToolGroupInfo info{};
    // Two sheets open at once share the slot: the second's bar is where the first one's was.
    int c = group(1, QWTB_ALIGN_TOP, 0, 0, QWTB_CLASS_SHEET, one, "Other");
    button(c, 1280);
    FN_ToolSetActivate(set, one, 0);
    // The first sheet's bar is moved and hidden before the second sheet's bar exists. That one
    // then asks to be visible at the top, and gets right and hidden from the slot instead.
    FN_ToolGroupMove(set, c, QWTB_ALIGN_RIGHT);
    FN_ToolGroupShow(set, c, 0, 0);
    int d = group(1, QWTB_ALIGN_TOP, 0, 0, QWTB_CLASS_SHEET, two, "Other");
    FN_ToolSetActivate(set, two, 0);
    FN_ToolGroupInfo(set, d, &info);
    EXPECT_EQ(info.alignment, QWTB_ALIGN_RIGHT);
    EXPECT_EQ(info.visible, 0);
    EXPECT_EQ(FN_ToolGroupFind(set, d), nullptr);
}

TEST_F(Toolbar, SettingADownItemOfAnExclusiveGroupPopsTheOtherUp)
{
    int g = group(0, QWTB_ALIGN_TOP, 0, 0, QWTB_CLASS_FRAME, nullptr, "Bar", QWTG_EXCLUSIVE);
    button(g, 1280);
    button(g, 1282);
    int plain = group(1);
    button(plain, 1284);
    button(plain, 1286);
    layout();
    // The answer is 0 for both calls, while an id the owner does not have gives -1.
    EXPECT_EQ(FN_ToolItemSetState(set, frame, 1280, QWTIS_DOWN), 0);
    EXPECT_EQ(FN_ToolItemSetState(set, frame, 1282, QWTIS_DOWN), 0);
    EXPECT_EQ(FN_ToolItemGetState(set, frame, 1280), 0);
    EXPECT_EQ(FN_ToolItemGetState(set, frame, 1282), QWTIS_DOWN);
    FN_ToolItemSetState(set, frame, 1284, QWTIS_DOWN);
    FN_ToolItemSetState(set, frame, 1286, QWTIS_DOWN);
    EXPECT_EQ(FN_ToolItemGetState(set, frame, 1284), QWTIS_DOWN);  // not exclusive: both stay down
    EXPECT_EQ(FN_ToolItemSetState(set, frame, 4711, QWTIS_DOWN), -1);
    // All these changes together must leave a single message that ends the help text.
    EXPECT_EQ(traffic(WM_MENUSELECT), std::vector<Traffic>{help_off()});
}

TEST_F(Toolbar, ShowAllHidesAndShowsEveryBar)
{
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i) {
        // Three bars lie in rows at the top and three float, so both kinds of window are covered.
        // The same id may stand on several bars.
        ids.push_back(group(i, i < 3 ? QWTB_ALIGN_TOP : QWTB_ALIGN_FLOAT, i));
        button(ids.back(), 1280);
    }
    // Each window is shown by hand first, so the check after hiding really sees a change.
    layout();
    for (int id : ids)
        if (HWND w = FN_ToolGroupFind(set, id))
            ShowWindow(w, SW_SHOWNA);
    FN_ToolBarShowAll(set, 0);
    for (int id : ids)
        EXPECT_FALSE(IsWindowVisible(FN_ToolGroupFind(set, id))) << id;
    FN_ToolBarShowAll(set, 1);
    for (int id : ids)
        EXPECT_TRUE(IsWindowVisible(FN_ToolGroupFind(set, id))) << id;
}

// ---- layout ----

TEST_F(Toolbar, PlainMetricsAndTheFramesSides)
{
    // The answer packs the width into the low word and the height into the high one. A button is
    // 23 by 22, and a row adds 4 to its height, which gives the 26 used below.
    EXPECT_EQ(FN_ToolItemGetExtents(set), MAKELONG(23, 22));
    int top = group(0, QWTB_ALIGN_TOP);
    ToolItem* first = button(top, 1280);
    button(top, 1282);
    int top2 = group(1, QWTB_ALIGN_TOP, 1);
    button(top2, 1284);
    int bottom = group(2, QWTB_ALIGN_BOTTOM);
    button(bottom, 1286);
    int left = group(3, QWTB_ALIGN_LEFT);
    ToolItem* left_first = button(left, 1288);
    int right = group(4, QWTB_ALIGN_RIGHT);
    button(right, 1310);
    layout();
    RECT r = window_rect_in(FN_ToolGroupFind(set, top), frame);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 2 * 26);
    EXPECT_EQ(r.right, kFrameWidth);
    r = window_rect_in(FN_ToolGroupFind(set, bottom), frame);
    EXPECT_EQ(r.bottom, kFrameHeight);
    // Top and bottom take the full width and the sides fit between them. The top ends at 2 * 26 =
    // 52, the bottom starts at 480 - 28 = 452, and the left bar, 23 + 4 = 27 wide, runs from 52 to
    // 452.
    EXPECT_EQ(r.top, kFrameHeight - 28);  // two pixels taller than its row
    r = window_rect_in(FN_ToolGroupFind(set, left), frame);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 27);
    EXPECT_EQ(r.top, 52);
    EXPECT_EQ(r.bottom, kFrameHeight - 28);
    r = window_rect_in(FN_ToolGroupFind(set, right), frame);
    EXPECT_EQ(r.left, kFrameWidth - 27);
    // The client gets what is left between the four sides, here from 27, 52 to 613, 452.
    EXPECT_EQ(window_rect_in(client, frame), (RECT{27, 52, kFrameWidth - 27, kFrameHeight - 28}));
    // The first item of a top group at left + inset + 9, top + gap + inset (top = row * 26 + inset).
    EXPECT_EQ(first->rect.left, 0 + 1 + 9);
    EXPECT_EQ(first->rect.top, 1 + 1 + 1);
    EXPECT_EQ(first->rect.right, 23);
    // The first item of a left group at left + gap + inset, top + inset + 11.
    EXPECT_EQ(left_first->rect.left, 2);
    EXPECT_EQ(left_first->rect.top, 12);
    RECT space;
    FN_ToolBarBorderSpace(set, &space);
    // These are widths and heights, not corners. The bottom answers 26, its bare row, although its
    // window is two pixels taller.
    EXPECT_EQ(space, (RECT{27, 52, 27, 26}));
}

TEST_F(Toolbar, TheOlderLookOverlapsTheSidesByOnePixel)
{
    // The look is changed after the set was made, so the layout has to ask for it each time it
    // runs.
    osNewShell = 0;
    int top = group(0, QWTB_ALIGN_TOP);
    button(top, 1280);
    int left = group(1, QWTB_ALIGN_LEFT);
    button(left, 1282);
    int bottom = group(2, QWTB_ALIGN_BOTTOM);
    button(bottom, 1284);
    layout();
    EXPECT_EQ(window_rect_in(FN_ToolGroupFind(set, top), frame).bottom, 25);
    EXPECT_EQ(window_rect_in(FN_ToolGroupFind(set, left), frame).top, 25);
    EXPECT_EQ(window_rect_in(FN_ToolGroupFind(set, bottom), frame).top, kFrameHeight - 25);
    // The top window ends at 25 and the client begins at 24, so they share one row of pixels. The
    // newer look has no such overlap.
    EXPECT_EQ(window_rect_in(client, frame).top, 24);
    osNewShell = 1;
}

TEST_F(Toolbar, TheBottomReserveStaysFree)
{
    FN_ToolBarUninit(set);
    // The set is made again because the reserve is fixed when it starts. With 20 kept free, the
    // bar ends at 460 and the client at 432.
    set = FN_ToolBarInit(context, nullptr, client, 20);
    int bottom = group(0, QWTB_ALIGN_BOTTOM);
    button(bottom, 1280);
    layout();
    RECT r = window_rect_in(FN_ToolGroupFind(set, bottom), frame);
    EXPECT_EQ(r.bottom, kFrameHeight - 20);
    EXPECT_EQ(window_rect_in(client, frame).bottom, kFrameHeight - 20 - 28);
}

TEST_F(Toolbar, AnOverlappingGroupIsPushedToItsPredecessorsEnd)
{
    int a = group(0, QWTB_ALIGN_TOP, 0, 0);
    button(a, 1280);
    button(a, 1282);
    button(a, 1284);
    // The second group asks for offset 10, in the middle of the first. It is moved to 82, where
    // the first one ends, instead of being put on a new row.
    int b = group(1, QWTB_ALIGN_TOP, 0, 10);
    button(b, 1286);
    g_log.clear();
    layout();
    // The first group ends 3 pixels past its cursor: 10 + 3 * 23 + 3.
    ToolGroupInfo info{};
    FN_ToolGroupInfo(set, b, &info);
    EXPECT_EQ(info.offset, 82);
    HWND window = FN_ToolGroupFind(set, a);
    std::vector<Traffic> commands = traffic(WM_COMMAND);
    ASSERT_FALSE(commands.empty());
    // The frame hears first about the group that was moved, with the side it lies on and the
    // window it shares.
    EXPECT_EQ(commands.front(), command(QWTBN_TOP, b, window));
}

TEST_F(Toolbar, DockingPastAFullRowMakesANewRow)
{
    int a = group(0, QWTB_ALIGN_TOP, 0, 0);
    for (int i = 0; i < 28; ++i)  // 10 + 28 * 23 + 3 = 657: past the frame's width
        button(a, 1280 + 2 * i);
    layout();
    // The group asks for row 0 at offset 100, which is taken, and pushing it to the end of the row
    // would put it beyond the frame. It gets row 1, and the window grows to two rows of 26.
    int b = group(1, QWTB_ALIGN_TOP, 0, 100);
    button(b, 1000);
    layout();
    ToolGroupInfo info{};
    FN_ToolGroupInfo(set, b, &info);
    EXPECT_EQ(info.row, 1);
    EXPECT_EQ(window_rect_in(FN_ToolGroupFind(set, a), frame).bottom, 52);
}

TEST_F(Toolbar, AFloatingBarIsSizedForSixButtonsAndCentred)
{
    int g = group(0, QWTB_ALIGN_FLOAT);
    for (int i = 0; i < 8; ++i)
        button(g, 1280 + 2 * i);
    layout();
    FN_ToolBarSizeFloat(set, g);
    HWND window = FN_ToolGroupFind(set, g);
    ASSERT_NE(window, nullptr);
    RECT r = window_rect_in(window, frame), c;
    GetClientRect(window, &c);
    // The window's edges depend on the system's settings, so they are measured as the difference
    // between outer and client size and added to the expected content.
    int ncw = (r.right - r.left) - c.right;
    int nch = (r.bottom - r.top) - c.bottom;
    // Six buttons to a row: two rows, the outer size from the content and the window's edges.
    EXPECT_EQ(r.right - r.left, 1 + 6 * 23 + 1 + ncw);
    EXPECT_EQ(r.bottom - r.top, 3 + (22 + 8) + 3 + 22 + nch);
    EXPECT_EQ(r.left, kFrameWidth / 2 - (r.right - r.left) / 2);
    // The bar is centred across the frame, but down the frame its middle lies at a third: 480 / 3
    // = 160.
    EXPECT_EQ(r.top, kFrameHeight / 3 - (r.bottom - r.top) / 2);
}

TEST_F(Toolbar, InTextModeSeparatorsTakeNoRoomAndButtonsGrow)
{
    int g = group(0, QWTB_ALIGN_TOP);
    ToolItem* a = button(g, 1280);
    button(g, QWTI_SEPARATOR_ID, "");
    ToolItem* b = button(g, 1282);
    layout();
    // A button of 23 and a separator of 6 lie between the two left edges.
    EXPECT_EQ(b->rect.left - a->rect.left, 23 + 6);
    FN_ToolBarShowText(set, 1);
    layout();
    // Metrics from the same font: 6-point "Small Fonts", the sample " 123456789 " and picture 2410.
    LOGFONTA lf{};
    HDC screen = GetDC(nullptr);
    // Six points become pixels by way of the screen's dots per inch, 72 points to the inch. The
    // negative sign asks for the height of the characters without the leading.
    lf.lfHeight = -MulDiv(6, GetDeviceCaps(screen, LOGPIXELSY), 72);
    strcpy(lf.lfFaceName, "Small Fonts");
    HFONT font = shCreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(screen, font);
    SIZE sample;
    GetTextExtentPoint32A(screen, " 123456789 ", 11, &sample);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    int border = GetSystemMetrics(SM_CXBORDER);
    int width = 5 * border + std::max<int>(sample.cx, 16);
    // The division drops the remainder before doubling. For a sample 11 pixels high and a border
    // of 1 this is 16 + 11 + 2 * 3 + 5 = 38.
    int height = 16 + sample.cy + 2 * (sample.cy / 3) + 5 * border;
    EXPECT_EQ(FN_ToolItemGetExtents(set), MAKELONG(width, height));
    // The separator now takes no room, so the second button starts exactly one button's width
    // after the first.
    EXPECT_EQ(b->rect.left - a->rect.left, width);
    std::vector<Traffic> commands = traffic(WM_COMMAND);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), command(QWTBN_TEXTMODE, 1, frame));
}

// ---- painting ----

TEST_F(Toolbar, TheStockPictureMap)
{
    // An id on the left is drawn with the picture on the right. The last two rows are ids the map
    // does not know, and these come back unchanged.
    const int rows[][2] = {{720, 1450}, {1280, 1000}, {2018, 2018}, {800, 1392}, {1424, 1006}, {2012, 1934},
                           {1110, 2300}, {4711, 4711}, {1281, 1281}};
    for (const auto& row : rows)
        EXPECT_EQ(FN_ToolItemMap(row[0]), row[1]) << row[0];
}

TEST_F(Toolbar, AnOddPickerIdIsTheDownLookOfTheEvenOne)
{
    HBITMAP up = FN_ToolItemGetBitmap(set, 720, nullptr, nullptr);
    HBITMAP down = FN_ToolItemGetBitmap(set, 721, nullptr, nullptr);
    ASSERT_NE(down, nullptr);
    BITMAP info{};
    GetObjectA(down, sizeof info, &info);
    // An item with an arrow is its 23 pixels of button and 12 of arrow, so both pictures are 35
    // wide. An ordinary id such as 1280 gives 23.
    EXPECT_EQ(info.bmWidth, 23 + 12);
    EXPECT_EQ(info.bmHeight, 22);
    // The corner tells the two looks apart: face colour when it lies flat, shadow when it is
    // pressed in.
    EXPECT_EQ(bitmap_pixel(up, 0, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(bitmap_pixel(down, 0, 0), GetSysColor(COLOR_BTNSHADOW));  // the sunken edge
    GetObjectA(up, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 35);
    // The caller owns the bitmaps it asked for and has to delete them.
    DeleteObject(up);
    DeleteObject(down);
    HBITMAP plain = FN_ToolItemGetBitmap(set, 1280, nullptr, nullptr);
    GetObjectA(plain, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 23);
    DeleteObject(plain);
}

TEST_F(Toolbar, CheckedAndDisabledLooks)
{
    int g = group(0, QWTB_ALIGN_TOP);
    ToolItem* checked = black_button(g, 1280);
    ToolItem* disabled = black_button(g, 1282);
    layout();
    HWND window = FN_ToolGroupFind(set, g);
    FN_ToolItemSetState(set, frame, 1280, QWTIS_CHECKED);
    FN_ToolItemSetState(set, frame, 1282, QWTIS_DISABLED);
    // Pixels are read from the screen right after this, so the pending paint must be done now and
    // not wait for the queue.
    UpdateWindow(window);
    int x = checked->rect.left, y = checked->rect.top;
    // Checked: the picture pushed one pixel and untouched, the pattern round it.
    EXPECT_EQ(pixel(window, x + 4, y + 4), RGB(0, 0, 0));
    // The 16-pixel picture normally covers offsets 3 to 18. Pushed by one it covers 4 to 19, so
    // both of its outer corners are tested.
    EXPECT_EQ(pixel(window, x + 19, y + 19), RGB(0, 0, 0));
    COLORREF p1 = pixel(window, x + 2, y + 2), p2 = pixel(window, x + 3, y + 2);
    // The pattern alternates from pixel to pixel, so two neighbours differ and one of the two must
    // be the highlight.
    EXPECT_NE(p1, p2);
    EXPECT_TRUE(p1 == GetSysColor(COLOR_BTNHIGHLIGHT) || p2 == GetSysColor(COLOR_BTNHIGHLIGHT));
    // Disabled: embossed through the mask, the shadow where the picture is, the highlight one
    // pixel below and right of its last row.
    x = disabled->rect.left;
    y = disabled->rect.top;
    EXPECT_EQ(pixel(window, x + 3, y + 3), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pixel(window, x + 18, y + 18), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pixel(window, x + 19, y + 19), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(pixel(window, x + 2, y + 2), GetSysColor(COLOR_BTNFACE));
}

TEST_F(Toolbar, TheColourButtonsSwatchAndLetters)
{
    int g = group(0, QWTB_ALIGN_TOP);
    ToolItem* item = wide(g, QWTI_COLOR, 1290);
    // A colour value keeps red in its lowest byte, so 0x0000FF is red and not blue.
    FN_ToolItemSetColor(set, frame, 1290, 0x0000FF);
    EXPECT_EQ(FN_ToolItemGetColor(set, frame, 1290), 0x0000FF);
    EXPECT_EQ(bitmap_pixel(item->picture, 7, 6), RGB(255, 0, 0));
    // The swatch covers 7 to 14 across and 6 to 13 down. The first and last pixels are checked,
    // then the ones just outside them.
    EXPECT_EQ(bitmap_pixel(item->picture, 14, 13), RGB(255, 0, 0));
    EXPECT_NE(bitmap_pixel(item->picture, 6, 6), RGB(255, 0, 0));
    EXPECT_NE(bitmap_pixel(item->picture, 15, 14), RGB(255, 0, 0));
    struct Row {
        unsigned long colour;
        char letter;
    };
    // Colours with a mark in the top byte show a letter. Plain red shows none, and neither does
    // 0x8000005, although its neighbours do. Different values may share a letter, as the two L,
    // three B and three T rows show.
    const Row rows[] = {{0x1000000, 'C'},  {0x40000000, 'W'}, {0x2000000, 'T'},  {0x10000000, 'A'},
                        {0x4000000, 'B'},  {0x20FFFFFF, 'N'}, {0x8000000, 'S'},  {0x8000001, 'D'},
                        {0x8000004, 'M'},  {0x8000006, 'F'},  {0x800000D, 'H'},  {0x8000080, 'L'},
                        {0x8000083, 'L'},  {0x800000A, 'B'},  {0x8000016, 'B'},  {0x8000002, 'T'},
                        {0x8000018, 'T'},  {0x0000FF, 0},     {0x8000005, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(qw::controls::toolbar_colour_letter(row.colour), row.letter) << std::hex << row.colour;
}

// ---- mouse ----

TEST_F(Toolbar, AClickPostsTheCommandAndAReleaseOutsideSendsNothing)
{
    // With the momentary flag a released button comes up again; without it the item would keep the
    // pressed state.
    int g = group(0, QWTB_ALIGN_TOP, 0, 0, QWTB_CLASS_FRAME, nullptr, "Bar", QWTG_MOMENTARY);
    ToolItem* a = button(g, 1280);
    ToolItem* b = button(g, 1282);
    ToolItem* c = button(g, 1284);
    layout();
    HWND window = FN_ToolGroupFind(set, g);
    FN_ToolItemSetState(set, frame, 1284, QWTIS_DISABLED);
    g_log.clear();
    press(window, centre(a));
    EXPECT_EQ(a->state & QWTIS_DOWN, QWTIS_DOWN);
    release(window, centre(a));
    EXPECT_EQ(a->state & QWTIS_DOWN, 0);  // momentary: up again
    EXPECT_EQ(traffic(), (std::vector<Traffic>{help(1280), click(1280)}));
    g_log.clear();
    press(window, centre(b));
    // At 600 there is no button, so letting go there gives up the press: the help text ends and no
    // command follows. A press on a disabled item does not even start the help text.
    release(window, at(600, 5));
    EXPECT_EQ(traffic(), (std::vector<Traffic>{help(1282), help_off()}));
    EXPECT_EQ(b->state & QWTIS_DOWN, 0);
    g_log.clear();
    press(window, centre(c));
    release(window, centre(c));
    EXPECT_TRUE(traffic().empty());
}

TEST_F(Toolbar, HotTrackingGivesMenuHelpUntilThePointerLeaves)
{
    int g = group(0, QWTB_ALIGN_TOP);
    ToolItem* a = button(g, 1280);
    layout();
    HWND window = FN_ToolGroupFind(set, g);
    g_log.clear();
    SendMessageA(window, WM_MOUSEMOVE, 0, centre(a));
    EXPECT_EQ(a->state & QWTIS_HOT, QWTIS_HOT);
    // The window is not told when the pointer leaves. It finds out on its timer by asking for the
    // real cursor, so the cursor has to be moved away before the timer message.
    SetCursorPos(kFrameWidth - 5, kFrameHeight - 5);
    SendMessageA(window, WM_TIMER, 0, 0);
    EXPECT_EQ(a->state & QWTIS_HOT, 0);
    EXPECT_EQ(traffic(), (std::vector<Traffic>{help(1280), help_off()}));
}

TEST_F(Toolbar, ColourAndValueButtonsNotifyTheFrame)
{
    int g = group(0, QWTB_ALIGN_TOP);
    ToolItem* colour = wide(g, QWTI_COLOR, 1290);
    ToolItem* value = wide(g, QWTI_VALUE, 1292);
    FN_ToolItemSetColor(set, frame, 1290, 0x00FF00);
    // The text and the number of a value button are set in the item itself, and the notification
    // must carry both back.
    lstrcpyA(value->value_text, "12 pt");
    value->value = 12;
    layout();
    HWND window = FN_ToolGroupFind(set, g);
    g_log.clear();
    press(window, centre(colour));
    release(window, centre(colour));
    press(window, centre(value));
    release(window, centre(value));
    std::vector<Traffic> notes = traffic(WM_NOTIFY);
    // Each of the two clicks gives one notification, in the order of the clicks. Clicks on these
    // items go to the frame as WM_NOTIFY, so that the colour or the value can travel with them.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, QWTBN_COLORCLICK);
    EXPECT_EQ(notes[0].colour, 0x00FF00u);
    EXPECT_EQ(notes[1].code, QWTBN_VALUECLICK);
    EXPECT_EQ(notes[1].text, "12 pt");
    EXPECT_EQ(notes[1].value, 12);
}

TEST_F(Toolbar, ADropPartWithoutSessionSendsCode115)
{
    int g = group(0, QWTB_ALIGN_TOP);
    button(g, 1280);
    ToolItem* drop = wide(g, QWTI_DROPDOWN, 722);
    layout();
    HWND window = FN_ToolGroupFind(set, g);
    g_log.clear();
    // The press alone sends the notification, without waiting for the release, so that a list can
    // open under the pressed mouse.
    press(window, at(drop->rect.left + 23 + 5, drop->rect.top + 5));
    std::vector<Traffic> notes = traffic(WM_NOTIFY);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, QWTBN_DROPDOWN);
    EXPECT_EQ(notes[0].wparam, static_cast<WPARAM>(g));
    EXPECT_EQ(notes[0].dropdown.owner, frame);
    EXPECT_EQ(notes[0].dropdown.group, g);
    EXPECT_EQ(notes[0].dropdown.item, 722);
    EXPECT_EQ(notes[0].dropdown.alignment, QWTB_ALIGN_TOP);
    // The whole item is reported, button and arrow, in screen coordinates, since a list placed
    // beside it is a window of its own. The item's rect gives only the upper left corner here.
    RECT expected = {drop->rect.left, drop->rect.top, drop->rect.left + 35, drop->rect.top + 22};
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&expected), 2);
    EXPECT_EQ(notes[0].dropdown.rect, expected);
    // The arrow stays pressed after the notification, as nothing has told the set that a list was
    // closed.
    EXPECT_EQ(drop->state & QWTIS_DROPDOWN, QWTIS_DROPDOWN);
}

TEST_F(Toolbar, APressBesideTheButtonsAndAShortDragMoveNothing)
{
    int g = group(0, QWTB_ALIGN_TOP);
    ToolItem* a = button(g, 1280);
    layout();
    HWND window = FN_ToolGroupFind(set, g);
    g_log.clear();
    // The first button starts 10 pixels in, so 5 to its left is bare bar, the place by which a bar
    // is dragged.
    POINT from = {a->rect.left - 5, a->rect.top + 5};
    ClientToScreen(window, &from);
    // One pixel short of the system's drag distance both ways. The frame still hears of the press
    // and of the end of the drag, but the place stays.
    POINT to = {from.x + GetSystemMetrics(SM_CXDRAG) - 1, from.y + GetSystemMetrics(SM_CYDRAG) - 1};
    drag(window, from, to);
    EXPECT_EQ(traffic(WM_COMMAND),
              (std::vector<Traffic>{command(QWTBN_PRESSED, g, window), command(QWTBN_DRAGGED, g, window)}));
    ToolGroupInfo info{};
    FN_ToolGroupInfo(set, g, &info);
    EXPECT_EQ(info.alignment, QWTB_ALIGN_TOP);
    EXPECT_EQ(info.offset, 0);
}

TEST_F(Toolbar, DroppingInTheMiddleFloatsTheBar)
{
    int g = group(0, QWTB_ALIGN_TOP, 0, 0, QWTB_CLASS_FRAME, nullptr, "Drawing");
    ToolItem* a = button(g, 1280);
    button(g, 1282);
    layout();
    HWND window = FN_ToolGroupFind(set, g);
    g_log.clear();
    POINT from = {a->rect.left - 5, a->rect.top + 5};
    ClientToScreen(window, &from);
    // 300, 250 lies far from all four sides of the frame, so no side takes the bar.
    drag(window, from, {300, 250});
    HWND floating = FN_ToolGroupFind(set, g);
    ASSERT_NE(floating, nullptr);
    char name[32];
    GetClassNameA(floating, name, sizeof name);
    EXPECT_STREQ(name, "FNFLOATBAR90");
    GetWindowTextA(floating, name, sizeof name);
    EXPECT_STREQ(name, "Drawing");
    EXPECT_FALSE(IsWindow(window));  // the side window held nothing else
    ToolGroupInfo info{};
    FN_ToolGroupInfo(set, g, &info);
    EXPECT_EQ(info.alignment, QWTB_ALIGN_FLOAT);
    // The side it came from is remembered beside the new floating state.
    EXPECT_EQ(info.docked_alignment, QWTB_ALIGN_TOP);
    bool floated = false;
    // The floating message is looked for among the others, so the test does not depend on what
    // else a drag sends before or after it.
    for (const Traffic& t : traffic(WM_COMMAND))
        floated |= HIWORD(t.wparam) == QWTBN_FLOATED && LOWORD(t.wparam) == g;
    EXPECT_TRUE(floated);
}

TEST_F(Toolbar, DroppingOnTheLowerQuarterOfARowInsertsARowAfterIt)
{
    int a = group(0, QWTB_ALIGN_TOP, 0);
    button(a, 1280);
    int b = group(1, QWTB_ALIGN_TOP, 1);
    button(b, 1282);
    int c = group(2, QWTB_ALIGN_TOP, 2);
    ToolItem* moved = button(c, 1284);
    layout();
    HWND window = FN_ToolGroupFind(set, a);
    POINT from = {moved->rect.left - 5, moved->rect.top + 5};
    ClientToScreen(window, &from);
    // Row 0's band is 1..27, its lower quarter from (1 + 3 * 27) / 4 = 20; the dragged bar's middle
    // lands at 29, above row 1's middle half (from 33): a new row 1, row 1 going to 2.
    POINT window_origin = {0, 0};
    ClientToScreen(window, &window_origin);
    // The drag is measured from the window's origin, because rows are counted from there.
    POINT to = {from.x + 100, window_origin.y + 23};
    drag(window, from, to);
    ToolGroupInfo info{};
    FN_ToolGroupInfo(set, c, &info);
    // The moved bar was in row 2. It takes row 1, the bar that was there steps down, and row 0, on
    // whose lower quarter it was dropped, stays.
    EXPECT_EQ(info.row, 1);
    FN_ToolGroupInfo(set, b, &info);
    EXPECT_EQ(info.row, 2);
    FN_ToolGroupInfo(set, a, &info);
    EXPECT_EQ(info.row, 0);
}

TEST_F(Toolbar, DroppingOnTheMiddleHalfOfARowJoinsIt)
{
    int a = group(0, QWTB_ALIGN_TOP, 0);
    button(a, 1280);
    int b = group(1, QWTB_ALIGN_TOP, 1);
    ToolItem* moved = button(b, 1282);
    layout();
    HWND window = FN_ToolGroupFind(set, a);
    POINT from = {moved->rect.left - 5, moved->rect.top + 5};
    ClientToScreen(window, &from);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    drag(window, from, {origin.x + 300, origin.y + 10});  // the middle at 16: row 0's half
    ToolGroupInfo info{};
    FN_ToolGroupInfo(set, b, &info);
    // The bar joins the row instead of making a new one, and keeps the place across where it was
    // dropped. Only its being right of the start is checked.
    EXPECT_EQ(info.row, 0);
    EXPECT_GT(info.offset, 0);
}

TEST_F(Toolbar, AFloatingWindowKeepsToItsExtentAndClosesByHiding)
{
    int g = group(0, QWTB_ALIGN_FLOAT);
    for (int i = 0; i < 4; ++i)
        button(g, 1280 + 2 * i);
    layout();
    FN_ToolBarSizeFloat(set, g);
    HWND window = FN_ToolGroupFind(set, g);
    ASSERT_NE(window, nullptr);
    RECT before = window_rect_in(window, frame);
    RECT sizing = before;
    sizing.right = sizing.left + 60;  // narrower: two buttons to a row
    // The message hands over the rectangle the user is dragging, and the window corrects it in
    // place. With fewer buttons to a row it needs more rows, so it becomes narrower and higher.
    SendMessageA(window, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&sizing));
    EXPECT_EQ(sizing.left, before.left);
    EXPECT_LT(sizing.right - sizing.left, before.right - before.left);
    EXPECT_GT(sizing.bottom - sizing.top, before.bottom - before.top);
    MINMAXINFO mmi{};
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The narrowest floating bar holds one button: its 23 pixels, a margin of 2 and the window
    // frame on both sides.
    EXPECT_EQ(mmi.ptMinTrackSize.x, 2 * GetSystemMetrics(SM_CXFRAME) + 2 + 23);
    g_log.clear();
    SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Closing destroys the window but not the group. The group stays known to the set with visible
    // at 0, so it can be shown again later.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(traffic(WM_COMMAND), std::vector<Traffic>{command(QWTBN_HIDDEN, g, window)});
    ToolGroupInfo info{};
    FN_ToolGroupInfo(set, g, &info);
    EXPECT_EQ(info.visible, 0);
}

// Before Windows 4 a floating bar draws its own caption: a face-coloured close box at the left
// with an inverted bar in a white frame, the rest in the caption colour of its activation (the
// window id) with the title centred in the caption font and the caption-text colour.
TEST_F(Toolbar, TheOldLooksFloatingBarDrawsItsCaption)
{
    // The look is chosen before the floating window exists, because the window's style depends on
    // it.
    osNewShell = 0;
    int g = group(0, QWTB_ALIGN_FLOAT, 0, 0, QWTB_CLASS_FRAME, nullptr, "Tools");
    for (int i = 0; i < 4; ++i)
        button(g, 1280 + 2 * i);
    layout();
    FN_ToolBarSizeFloat(set, g);
    HWND window = FN_ToolGroupFind(set, g);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetWindow(frame, GW_CHILD), window) << "above the frame's client";
    // WS_CAPTION is made of two bits, one of them the plain border, so the whole value is compared
    // and not merely tested for any bit.
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_CAPTION, static_cast<LONG>(WS_CAPTION));
    char title[16] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Tools");
    // The caption lies outside the client area, so the frame has to be asked for expressly, and
    // painted at once because the pixels are read next.
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    RECT wr;
    GetWindowRect(window, &wr);
    const int f = GetSystemMetrics(SM_CXFRAME), width = wr.right - wr.left;
    const RECT box{f, f, f + 13, f + 13}, rest{f + 13, f, width - f, f + 13};
    const bool active = GetWindowLongPtrA(window, GWLP_ID) != 0;
    const COLORREF band = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    const COLORREF ink = GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
    // If band and title had the same colour, the search for the title's pixels below would find
    // the whole band.
    ASSERT_NE(band, ink);
    // A window context begins at the window's outer corner, which is the only way to reach the
    // caption's pixels.
    HDC dc = GetWindowDC(window);
    EXPECT_EQ(GetPixel(dc, box.left, box.top), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetPixel(dc, box.right - 1, box.bottom - 1), GetSysColor(COLOR_BTNFACE));
    // The bar (60 % by 30 % of the box, centred) inverted from white, in its white frame.
    const int bw = 13 * 6 / 10, bh = 13 * 3 / 10, bx = box.left + (13 - bw) / 2, by = box.top + (13 - bh) / 2;
    EXPECT_EQ(GetPixel(dc, bx, by), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, bx - 1, by - 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, rest.left, rest.top), band);
    // (The client area starts the caption height less the border width down: on the band's last row.)
    EXPECT_EQ(GetPixel(dc, rest.right - 1, rest.bottom - 2), band);
    // The rectangle starts inside out, so the first pixel found sets all its sides. If none is
    // found, right stays left of left and the assertion below reports a missing title.
    RECT seen{rest.right, rest.bottom, rest.left, rest.top};
    for (int y = rest.top; y < rest.bottom; ++y)
        for (int x = rest.left; x < rest.right; ++x)
            if (GetPixel(dc, x, y) == ink) {
                seen.left = std::min<LONG>(seen.left, x);
                seen.right = std::max<LONG>(seen.right, x + 1);
                seen.top = std::min<LONG>(seen.top, y);
                seen.bottom = std::max<LONG>(seen.bottom, y + 1);
            }
    HGDIOBJ old = SelectObject(dc, set->caption_font);
    SIZE extent{};
    GetTextExtentPoint32A(dc, "Tools", 5, &extent);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    ASSERT_GT(seen.right, seen.left) << "no title";
    EXPECT_LE(seen.right - seen.left, extent.cx);
    // The drawn pixels may fall a little short of the measured width, as letters have some empty
    // room at their sides.
    EXPECT_GE(seen.right - seen.left, extent.cx - 4);
    // Sums of left and right are compared, which is twice the distance of the centres, so 4 here
    // allows 2 pixels.
    EXPECT_LE(std::abs((seen.left + seen.right) - (rest.left + rest.right)), 4) << "centred";
    osNewShell = 1;
}

// A system colour change: the set's brushes, faces and checked pattern are made again in the new
// colours, and the bars repaint in them.
TEST_F(Toolbar, ASystemColourChangeRemakesTheBrushesInTheNewColours)
{
    int g = group(0);
    button(g, 1280);
    layout();
    HWND bar = FN_ToolGroupFind(set, g);
    ASSERT_NE(bar, nullptr);
    const int element = COLOR_BTNFACE;
    const COLORREF before = GetSysColor(COLOR_BTNFACE), changed = RGB(40, 160, 90);
    ASSERT_NE(before, changed);
    ASSERT_TRUE(SetSysColors(1, &element, &changed));
    // The bar is a child window and the system's message goes to top-level windows, so it is sent
    // to the bar directly.
    SendMessageA(bar, WM_SYSCOLORCHANGE, 0, 0);
    // Everything is read into variables while the changed colour is in force and compared only
    // after it has been put back. A failing check then cannot leave the display in the wrong
    // colour.
    LOGBRUSH face{};
    GetObjectA(set->face_brush, sizeof face, &face);
    const COLORREF face_up = bitmap_pixel(set->face_up, set->m.button_width / 2, 1);
    bool pattern_has_face = false;
    // The pattern is 8 by 8, so 64 steps visit it all: the remainder gives the column and the
    // quotient the row.
    for (int i = 0; i < 64; ++i)
        pattern_has_face = pattern_has_face || bitmap_pixel(set->checked_bitmap, i % 8, i / 8) == changed;
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT client;
    GetClientRect(bar, &client);
    const COLORREF painted = pixel(bar, client.right - 3, client.bottom / 2);
    // Put the colour back at once: the display is shared with other programs' tests.
    SetSysColors(1, &element, &before);
    SendMessageA(bar, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(face.lbColor, changed);
    EXPECT_EQ(face_up, changed);
    EXPECT_TRUE(pattern_has_face);
    EXPECT_EQ(painted, changed);
    GetObjectA(set->face_brush, sizeof face, &face);
    EXPECT_EQ(face.lbColor, before);
}

// The context menu is a modal loop: the hook reads it when it opens and ends it.
struct MenuSeen {
    std::vector<std::string> texts;
    std::vector<bool> checked;
};
MenuSeen g_menu;
HHOOK g_menu_hook = nullptr;

// The menu's opening message is sent and so passes this hook before the menu waits for the user.
// It reads the entries and ends the menu; without that the right click in the test would not
// return.
LRESULT CALLBACK end_menu(int code, WPARAM wparam, LPARAM lparam)
{
    auto* msg = reinterpret_cast<CWPSTRUCT*>(lparam);
    if (code >= 0 && msg->message == WM_INITMENUPOPUP) {
        auto menu = reinterpret_cast<HMENU>(msg->wParam);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = "";
            GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
            g_menu.texts.push_back(text);
            g_menu.checked.push_back((GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) != 0);
        }
        EndMenu();
    }
    return CallNextHookEx(g_menu_hook, code, wparam, lparam);
}

TEST_F(Toolbar, TheContextMenuListsTheShownBarsAndItsCommandsMoveThem)
{
    int a = group(0, QWTB_ALIGN_TOP, 0, 0, QWTB_CLASS_FRAME, nullptr, "Painter");
    ToolItem* item = button(a, 1280);
    int b = group(1, QWTB_ALIGN_TOP, 1, 0, QWTB_CLASS_FRAME, nullptr, "Styles");
    button(b, 1282);
    layout();
    FN_ToolGroupShow(set, b, 0, 0);
    HWND window = FN_ToolGroupFind(set, a);
    // The hook is set for this thread only and just for the one click, so menus opened elsewhere
    // are left alone.
    g_menu = {};
    g_menu_hook = SetWindowsHookExA(WH_CALLWNDPROC, end_menu, nullptr, GetCurrentThreadId());
    SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, at(item->rect.left - 4, item->rect.top + 4));
    UnhookWindowsHookEx(g_menu_hook);
    // The entries are read by number below, so there have to be enough of them before the first is
    // looked at.
    ASSERT_GE(g_menu.texts.size(), 4u);
    EXPECT_EQ(g_menu.texts[0], "Painter");
    EXPECT_TRUE(g_menu.checked[0]);
    EXPECT_EQ(g_menu.texts[1], "Styles");
    // The hidden bar is still listed, without its mark, which is how a user can bring it back.
    EXPECT_FALSE(g_menu.checked[1]);
    EXPECT_EQ(g_menu.texts[3], "&Left");
    EXPECT_EQ(g_menu.texts.back(), "Show &QuillTips");
    EXPECT_EQ(g_menu.texts.size(), 2u + 9u);  // not customizable: no Customize and New
    EXPECT_TRUE(g_menu.checked[4]);          // "&Top": the pressed bar's side
    g_log.clear();
    // Command 302 is sent straight to the bar's window, as if it had been picked. It moves the bar
    // that was clicked before, not the hidden one.
    SendMessageA(window, WM_COMMAND, 302, 0);
    ToolGroupInfo info{};
    FN_ToolGroupInfo(set, a, &info);
    EXPECT_EQ(info.alignment, QWTB_ALIGN_RIGHT);
    // The bar now lies in the window of the right side, so the next commands have to go to that
    // one.
    HWND right = FN_ToolGroupFind(set, a);
    EXPECT_EQ(window_rect_in(right, frame).left, kFrameWidth - 27);
    SendMessageA(right, WM_COMMAND, 305, 0);
    SendMessageA(right, WM_COMMAND, 306, 0);
    std::vector<Traffic> commands = traffic(WM_COMMAND);
    std::vector<int> codes;
    for (const Traffic& t : commands)
        codes.push_back(HIWORD(t.wparam));
    EXPECT_NE(std::find(codes.begin(), codes.end(), QWTBN_RIGHT), codes.end());
    // Command 305 turns the texts on and 306 the tips. Both report the new mode, 1, and not a
    // group id.
    EXPECT_EQ(commands[commands.size() - 2], command(QWTBN_TEXTMODE, 1, frame));
    EXPECT_EQ(commands.back(), command(QWTBN_TIPSMODE, 1, frame));
}

// ---- the window layer's doors (its rows stood in for) ----

ToolBar* g_window_set = nullptr;
long g_window_kind = 4;

TEST_F(Toolbar, TheWindowLayersDoorsReachTheSetOfAWindow)
{
    CONTROLS_HOOKS rows{};
    rows.window_toolbar = [](HWND, long* kind) -> void* {
        *kind = g_window_kind;
        return g_window_set;
    };
    // Across and down get different factors, so a mix-up of the two directions would show in the
    // result.
    rows.convert_units = [](long value, long kind) { return kind == 3 ? value * 2 : value * 3; };
    CONTROLS_HOOKS previous = controls_hooks().exchange(rows);
    g_window_set = set;
    g_window_kind = 4;
    EXPECT_EQ(FN_ToolBarOfWindow(frame), set);
    EXPECT_EQ(FN_ToolBarFrameFlag(nullptr, frame), 0);
    FN_ToolBarSetFlags(set, QWTB_SCRIPTFRAME);
    EXPECT_EQ(FN_ToolBarFrameFlag(nullptr, frame), 1);
    // The set keeps its flag; only the answer about the window changes from frame to sheet, and
    // that alone turns the result to 0.
    g_window_kind = 5;  // a sheet: the flag is the frame's to tell
    EXPECT_EQ(FN_ToolBarFrameFlag(nullptr, frame), 0);
    int top = group(0, QWTB_ALIGN_TOP);
    button(top, 1280);
    layout();
    // The top side answers its one row of 26 and the width of a border. The left side has no bar
    // and answers 0, without the border.
    EXPECT_EQ(FN_ToolBarWorkSpace(nullptr, frame, QWTB_ALIGN_TOP), GetSystemMetrics(SM_CXBORDER) + 26);
    EXPECT_EQ(FN_ToolBarWorkSpace(nullptr, frame, QWTB_ALIGN_LEFT), 0);
    // Floating positions in units: across doubled, down tripled by the stand-in conversion.
    int floating = group(1, QWTB_ALIGN_FLOAT);
    button(floating, 1282);
    HWND window = FN_ToolGroupFind(set, floating);
    // A floating bar gets its window as soon as it has an item, without a call to layout.
    ASSERT_TRUE(IsWindowVisible(window));
    RECT units = {10, 20, 0, 0};
    EXPECT_EQ(FN_ToolBarSetFloatPos(set, floating, &units), 1);
    // The caller's rectangle is converted in place, so it comes back in pixels: 10 * 2 = 20 across
    // and 20 * 3 = 60 down.
    EXPECT_EQ(units, (RECT{20, 60, 0, 0}));
    EXPECT_EQ(window_rect_in(window, frame).left, 20);
    EXPECT_EQ(window_rect_in(window, frame).top, 60);
    ToolGroupInfo info{};
    FN_ToolGroupInfo(set, floating, &info);
    EXPECT_EQ(info.float_left, 20);
    EXPECT_GT(info.float_width, 0);  // the window stored its size too
    FN_ToolGroupShow(set, floating, 0, 0);
    // A hidden bar has no window to move, so place and size go into its slot. The left edge
    // becomes 5 * 2 = 10 and the height 10 * 3 = 30.
    RECT hidden = {5, 5, 50, 10};
    FN_ToolBarSetFloatPos(set, floating, &hidden);
    FN_ToolGroupInfo(set, floating, &info);
    EXPECT_EQ(info.float_left, 10);
    EXPECT_EQ(info.float_height, 30);
    // The frame's activation reaches the floating windows' captions.
    FN_ToolGroupShow(set, floating, 1, 0);
    window = FN_ToolGroupFind(set, floating);
    FN_WindowToolBarActivate(frame, 1);
    // A floating window keeps its activation in its window id, -1 for active and 0 for not, and
    // paints its caption by it.
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_ID), -1);
    FN_WindowToolBarActivate(frame, 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_ID), 0);
    controls_hooks().exchange(previous);
    // With the earlier rows back, the window has no set any more, so the lookup really went
    // through the row.
    EXPECT_EQ(FN_ToolBarOfWindow(frame), nullptr);
}

// ---- the drop-down button, colour well and button palette (created directly, as owners do) ----

class Popups : public Toolbar {
protected:
    void SetUp() override
    {
        Toolbar::SetUp();
        g_well_open_answer = 0;
        bar = group(0, QWTB_ALIGN_TOP);
        opener = wide(bar, QWTI_DROPDOWN, 722);
        colour = wide(bar, QWTI_COLOR, 1290);
        layout();
        g_log.clear();
    }
    HWND open_dropdown(const WORD* ids, int count, int columns, RECT button = {100, 100, 135, 122},
                       WORD placement = 0, ToolItem** items = nullptr)
    {
        // The buttons come either from an array of ids or from an array of item records. The
        // placement says on which side of the button the palette opens.
        QWBUTTONDD_CREATE create{};
        create.count = count;
        create.columns = columns;
        create.ids = ids;
        create.set = set;
        create.notify = frame;
        create.id = 722;
        create.texts = GetModuleHandleA(nullptr);
        create.tip_texts = GetModuleHandleA(nullptr);
        create.button = button;
        create.placement = placement;
        create.items = items;
        owner = CreateWindowExA(0, QW_BUTTONDD_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame, nullptr,
                                GetModuleHandleA(nullptr), &create);
        // The palette is a top-level window and is found by its class alone, so a test has to
        // close one before it opens the next.
        palette = FindWindowA(QW_BUTTONDD_CHILD_CLASS, nullptr);
        return owner;
    }
    static SIZE window_size(HWND window)
    {
        RECT r;
        GetWindowRect(window, &r);
        return {r.right - r.left, r.bottom - r.top};
    }
    static RECT screen_rect(HWND window)
    {
        RECT r;
        GetWindowRect(window, &r);
        return r;
    }
    // The centre of palette cell i of a grid of the given columns and cell size, from (2, 2).
    static LPARAM cell(int i, int columns, int w = 23, int h = 22)
    {
        // Cell 4 of three columns is in column 1 and row 1, so its centre is 2 + 23 + 11 = 36
        // across and 2 + 22 + 11 = 35 down.
        return MAKELPARAM(2 + (i % columns) * w + w / 2, 2 + (i / columns) * h + h / 2);
    }
    std::string tip_of(HWND window, int id)
    {
        // Plays the tip control asking for the text of a tool. The palette checks nothing but
        // answers in the structure, and no text at all reads as an empty string.
        NMTTDISPINFOA info{};
        info.hdr.hwndFrom = FN_ToolBarTipsControl(set);
        info.hdr.idFrom = id;
        info.hdr.code = TTN_NEEDTEXTA;
        SendMessageA(window, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&info));
        return info.lpszText ? info.lpszText : "";
    }
    void TearDown() override
    {
        // A palette still open uses the set, so it has to go before the base class releases that.
        if (owner && IsWindow(owner))
            DestroyWindow(owner);
        Toolbar::TearDown();
    }
    int bar = 0;
    ToolItem* opener = nullptr;
    ToolItem* colour = nullptr;
    HWND owner = nullptr;
    HWND palette = nullptr;
};

TEST_F(Popups, TheDropDownsRowsAndSize)
{
    const WORD ids[8] = {3000, 3002, 3004, 3006, 3008, 3010, 3012, 3014};
    ASSERT_NE(open_dropdown(ids, 8, 3), nullptr);
    ASSERT_NE(palette, nullptr);
    // Eight buttons in three columns need a third row for the last two, while six fill two rows
    // exactly and must not get an empty third.
    EXPECT_EQ(window_size(palette).cx, 3 * 23 + 4);
    EXPECT_EQ(window_size(palette).cy, 3 * 22 + 4);
    // The palette has no parent, so it can reach beyond the frame. It still goes when its owner is
    // destroyed.
    EXPECT_EQ(GetParent(palette), nullptr);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(palette));
    ASSERT_NE(open_dropdown(ids, 6, 3), nullptr);
    EXPECT_EQ(window_size(palette).cy, 2 * 22 + 4);
    DestroyWindow(owner);
    // Item records take their rectangles in the record's own form.
    ToolItem records[8]{};
    ToolItem* items[8];
    for (int i = 0; i < 8; ++i) {
        records[i].id = static_cast<WORD>(3000 + 2 * i);
        records[i].visible = 1;
        items[i] = &records[i];
    }
    open_dropdown(nullptr, 8, 3, {100, 100, 135, 122}, 0, items);
    // Here the rectangles hold real edges, unlike those of items on a bar, which hold width and
    // height. Item 7 is in column 1 and row 2, so it runs from 25, 46 to 48, 68.
    EXPECT_EQ(records[7].rect, (RECT{2 + 23, 2 + 44, 2 + 46, 2 + 66}));
    EXPECT_EQ(records[2].rect, (RECT{2 + 46, 2, 2 + 69, 2 + 22}));
}

TEST_F(Popups, ThePaletteKeepsInsideTheWorkArea)
{
    RECT area;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    const WORD ids[3] = {3000, 3002, 3004};
    RECT near_right = {area.right - 30, 100, area.right - 5, 122};
    open_dropdown(ids, 3, 3, near_right, 0);
    // The palette is 73 wide and the button starts 30 from the edge, so it cannot open to the
    // right. It lines up with the button's right edge instead and still hangs below it.
    EXPECT_EQ(screen_rect(palette).left, near_right.right - (3 * 23 + 4));
    EXPECT_EQ(screen_rect(palette).top, near_right.bottom);
    DestroyWindow(owner);
    RECT near_bottom = {200, area.bottom - 30, 235, area.bottom - 8};
    // Three rows make 70 pixels, more than is left below a button 30 from the bottom. The palette
    // stays beside the button and lines up with its lower edge. Placement 3 puts it at the right
    // and 1 at the left.
    open_dropdown(ids, 3, 1, near_bottom, 3);
    EXPECT_EQ(screen_rect(palette).left, near_bottom.right);
    EXPECT_EQ(screen_rect(palette).bottom, near_bottom.bottom);
    DestroyWindow(owner);
    open_dropdown(ids, 3, 1, near_bottom, 1);
    EXPECT_EQ(screen_rect(palette).right, near_bottom.left);
    EXPECT_EQ(screen_rect(palette).bottom, near_bottom.bottom);
}

TEST_F(Popups, DraggingOverTheDropDownGivesMenuHelpAndTheLastItemIsChosen)
{
    const WORD ids[3] = {3000, 3003, 3006};
    open_dropdown(ids, 3, 3);
    // The owner holds the focus while the list is open, and losing it closes the list.
    EXPECT_EQ(GetFocus(), owner);
    g_log.clear();
    SendMessageA(palette, WM_LBUTTONDOWN, MK_LBUTTON, cell(0, 3));
    SendMessageA(palette, WM_MOUSEMOVE, MK_LBUTTON, cell(1, 3));
    // The second move over the same cell must not repeat the help text, so the expected list has
    // 3003 once.
    SendMessageA(palette, WM_MOUSEMOVE, MK_LBUTTON, cell(1, 3));
    SendMessageA(palette, WM_MOUSEMOVE, MK_LBUTTON, cell(2, 3));
    SendMessageA(palette, WM_LBUTTONUP, 0, cell(2, 3));
    EXPECT_EQ(traffic(), (std::vector<Traffic>{help(3000), help(3003), help(3006), help_off(), click(3006)}));
    EXPECT_FALSE(IsWindow(owner));
    // The choice is carried over to the button on the bar: its id, its pressed state and its text.
    // This happens although the frame gets the command too.
    EXPECT_EQ(opener->shown_id, 3006);
    EXPECT_EQ(opener->state & QWTIS_DOWN, QWTIS_DOWN);
    EXPECT_STREQ(opener->text, "Six,Six tip");
}

TEST_F(Popups, TheDropDownClosesWithoutACommandOnAReleaseOutsideOrWhenTheFocusGoes)
{
    const WORD ids[2] = {3000, 3006};
    open_dropdown(ids, 2, 2);
    g_log.clear();
    SendMessageA(palette, WM_LBUTTONDOWN, MK_LBUTTON, cell(0, 2));
    // Two buttons make a palette of 50 by 26, so 200, 200 lies well outside it. The help text ends
    // and nothing is chosen.
    SendMessageA(palette, WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
    EXPECT_EQ(traffic(), (std::vector<Traffic>{help(3000), help_off()}));
    EXPECT_FALSE(IsWindow(owner));
    open_dropdown(ids, 2, 2);
    SetFocus(frame);
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_FALSE(IsWindow(palette));
    EXPECT_TRUE(traffic(WM_COMMAND).empty());
}

TEST_F(Popups, ADisabledCommandCanBeNeitherPressedNorReached)
{
    // The list itself has no states. It finds the item of the same id on a bar and takes over that
    // it is disabled.
    ToolItem* disabled = button(bar, 3006);
    disabled->state |= QWTIS_DISABLED;
    const WORD ids[2] = {3000, 3006};
    open_dropdown(ids, 2, 2);
    g_log.clear();
    SendMessageA(palette, WM_LBUTTONDOWN, MK_LBUTTON, cell(1, 2));
    EXPECT_TRUE(traffic().empty());
    SendMessageA(palette, WM_LBUTTONDOWN, MK_LBUTTON, cell(0, 2));
    // Dragging onto the disabled cell counts as leaving the first one, so the help text ends
    // there. The release then chooses neither, and the button goes on showing nothing.
    SendMessageA(palette, WM_MOUSEMOVE, MK_LBUTTON, cell(1, 2));
    SendMessageA(palette, WM_LBUTTONUP, 0, cell(1, 2));
    EXPECT_EQ(traffic(), (std::vector<Traffic>{help(3000), help_off()}));
    EXPECT_EQ(opener->shown_id, 0);
}

TEST_F(Popups, TheDropDownsTipsAndItemTexts)
{
    const WORD ids[3] = {3000, 3002, 3004};
    open_dropdown(ids, 3, 3);
    EXPECT_EQ(tip_of(palette, 3000), "Bold tip");      // behind the line break and its first comma
    EXPECT_EQ(tip_of(palette, 3002), "Fallback tip");  // no string: the next id's, behind its comma
    SendMessageA(palette, WM_LBUTTONDOWN, MK_LBUTTON, cell(2, 3));
    SendMessageA(palette, WM_LBUTTONUP, 0, cell(2, 3));
    // 200 characters behind the line break: the item text keeps 39 of them.
    ASSERT_NE(opener->text, nullptr);
    EXPECT_EQ(strlen(opener->text), 39u);
    EXPECT_EQ(std::string(opener->text, 12), "AAAAAAAAAABB");
}

// The colour well's letter size, from the same font.
int well_letter_extent()
{
    // Finds the largest width or height among the letters the well can show. The well's cells are
    // square, so a single number is enough to compute its size and the place of its cells.
    HDC screen = GetDC(nullptr);
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(6, GetDeviceCaps(screen, LOGPIXELSY), 72);
    strcpy(lf.lfFaceName, "Small Fonts");
    HFONT font = shCreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(screen, font);
    int a = 0;
    const char letters[] = " CWTABSDMFHLN";
    for (const char* p = letters; *p; ++p) {
        SIZE s;
        GetTextExtentPoint32A(screen, p, 1, &s);
        a = std::max({a, static_cast<int>(s.cx), static_cast<int>(s.cy)});
    }
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    return a;
}

HWND g_found_tip = nullptr;
// Class and owner both have to fit, since the set has a tip window of its own in the same thread.
// Returning FALSE ends the search at the first match.
BOOL CALLBACK find_tip(HWND window, LPARAM popup)
{
    char name[64];
    GetClassNameA(window, name, sizeof name);
    if (!strcmp(name, QW_TOOLTIP_CLASS) && GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(popup)) {
        g_found_tip = window;
        return FALSE;
    }
    return TRUE;
}

// Opens the colour well for button 1290 and finds its tip window, whose number of tools tells how
// many cells there are.
class Well : public Popups {
protected:
    HWND open_well()
    {
        QWWELL_CREATE create{};
        create.set = set;
        create.owner = frame;
        create.id = 1290;
        create.button = {100, 100, 135, 122};
        owner = CreateWindowExA(0, QW_WELL_CLASS, "", WS_CHILD, 0, 0, 0, 0, frame, nullptr, GetModuleHandleA(nullptr),
                                &create);
        palette = FindWindowA(QW_WELL_CHILD_CLASS, nullptr);
        // The result of an earlier search is cleared, so a well without a tip window does not seem
        // to have the old one.
        g_found_tip = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), find_tip, reinterpret_cast<LPARAM>(palette));
        return owner;
    }
    // The middle of cell i: cells a + 6 square at a pitch of a + 10 from (4, 4), ten to a row.
    LPARAM well_cell(int i)
    {
        // The first cell starts at 4, 4, and 3 more pixels lead into it. Cell 25 is in column 5 of
        // row 2.
        int a = well_letter_extent();
        return MAKELPARAM(4 + (i % 10) * (a + 10) + 3, 4 + (i / 10) * (a + 10) + 3);
    }
};

TEST_F(Well, ACustomColourFromTheProfileAndTheGridsSize)
{
    // The well reads the custom colours when it opens, so the value is written before and taken
    // out right after. 255 is pure red, and the later removal does not change the open well.
    WriteProfileStringA("colors", "color1", "255");
    open_well();
    WriteProfileStringA("colors", "color1", nullptr);
    ASSERT_NE(palette, nullptr);
    int a = well_letter_extent();
    // Ten cells at a pitch of a + 10 and a margin of 4 make 10 * a + 104. The 66 cells need seven
    // rows, which gives 7 * a + 74.
    EXPECT_EQ(window_size(palette).cx, 10 * a + 104);
    EXPECT_EQ(window_size(palette).cy, 7 * a + 74);
    UpdateWindow(palette);
    // Cell 20, the first custom colour: its middle inside the shadow frame.
    int x = 4, y = 4 + 2 * (a + 10);
    EXPECT_EQ(pixel(palette, x + 2, y + 2), RGB(255, 0, 0));
    EXPECT_EQ(pixel(palette, x + 1, y + 1), GetSysColor(COLOR_BTNSHADOW));
    ASSERT_NE(g_found_tip, nullptr);
    // The cells are numbered from 0 to 65. Each has its own tip, and cell numbers serve as the
    // tools' ids.
    EXPECT_EQ(SendMessageA(g_found_tip, TTM_GETTOOLCOUNT, 0, 0), 66);
    EXPECT_EQ(tip_of(palette, 0), "Black");
    EXPECT_EQ(tip_of(palette, 25), "Custom");
    EXPECT_EQ(tip_of(palette, 36), "Window Background");
    EXPECT_EQ(tip_of(palette, 65), "Transparent");
}

TEST_F(Well, AnOwnerAnsweringTheOpeningLeavesOutTransparent)
{
    // The answer has to be ready before the well opens, because the well asks while it is being
    // created. Of the 66 cells one is then left out.
    g_well_open_answer = 1;
    open_well();
    ASSERT_NE(g_found_tip, nullptr);
    EXPECT_EQ(SendMessageA(g_found_tip, TTM_GETTOOLCOUNT, 0, 0), 65);
    std::vector<Traffic> notes = traffic(WM_NOTIFY);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].code, QWTBN_WELLOPEN);
}

TEST_F(Well, AReleaseOnACellSetsTheButtonsColourAndOutsideJustCloses)
{
    open_well();
    g_log.clear();
    // Cell 2 is plain red. The button on the bar takes the colour, and the frame hears of it
    // through the same notification as for a click on the button.
    SendMessageA(palette, WM_LBUTTONDOWN, MK_LBUTTON, well_cell(2));
    SendMessageA(palette, WM_LBUTTONUP, 0, well_cell(2));
    EXPECT_EQ(FN_ToolItemGetColor(set, frame, 1290), 0x0000FF);
    std::vector<Traffic> notes = traffic(WM_NOTIFY);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, QWTBN_COLORCLICK);
    EXPECT_EQ(notes[0].colour, 0x0000FFu);
    EXPECT_FALSE(IsWindow(owner));
    open_well();
    g_log.clear();
    SendMessageA(palette, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    // 1, 1 lies in the margin before the first cell. The well closes, no notification is sent, and
    // the button keeps the red from before.
    SendMessageA(palette, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    EXPECT_TRUE(traffic(WM_NOTIFY).empty());
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_EQ(FN_ToolItemGetColor(set, frame, 1290), 0x0000FF);
}

// The palette creator's settings: named values of one key.
class FakeSettings : public IQWSettings {
public:
    std::vector<std::pair<std::string, std::string>> values;
    std::string opened;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = static_cast<IQWSettings*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE OpenKey(const char* key, DWORD access) override
    {
        opened = key;
        // One access value is accepted and others are refused, so a palette that asked for more
        // would get no entries.
        return access == 0x20019 ? S_OK : E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE ReadString(const char* name, char* buffer, int size) override
    {
        // The first match is copied, cut to the buffer's size with its end mark. A missing name
        // fails, which is how the palette learns that the list is over.
        for (const auto& v : values)
            if (v.first == name) {
                lstrcpynA(buffer, v.second.c_str(), size);
                return S_OK;
            }
        return E_FAIL;
    }
    // The 1 is the test's own reference. After the palette has closed the count must be back at 1.
    ULONG refs = 1;
};

// Opens a button palette by name, with its entries taken from the settings member. It reports to
// the drop-down button 722 of the bar.
class Palette : public Popups {
protected:
    HWND open_palette()
    {
        QWPALETTE_CREATE create{};
        lstrcpyA(create.name, "Palette1");
        create.set = set;
        create.owner = frame;
        create.id = 722;
        create.button = {100, 100, 135, 122};
        create.settings = &settings;
        owner = CreateWindowExA(0, QW_PALETTE_CLASS, "", WS_CHILD, 0, 0, 0, 0, frame, nullptr,
                                GetModuleHandleA(nullptr), &create);
        palette = FindWindowA(QW_PALETTE_CHILD_CLASS, nullptr);
        return owner;
    }
    FakeSettings settings;
};

TEST_F(Palette, EntriesFromTheSettingsAndAChoice)
{
    // The first and last entries are well formed. The three between them lack a part or have a
    // command that is not a number, and still take a cell each.
    settings.values = {{"000", "2,name,1280,Caption"}, {"001", "1,rest,of,it"}, {"002", "2,x"},
                       {"003", "2,a,12x,Text"}, {"004", "2,b,1282,Second"}};
    ASSERT_NE(open_palette(), nullptr);
    EXPECT_EQ(settings.opened, "Palettes\\Palette1");
    // The palette has four columns, and five entries need two rows, so 4 * 23 + 4 by 2 * 22 + 4.
    EXPECT_EQ(window_size(palette).cx, 4 * 23 + 4);
    EXPECT_EQ(window_size(palette).cy, 2 * 22 + 4);
    g_log.clear();
    SendMessageA(palette, WM_LBUTTONDOWN, MK_LBUTTON, cell(0, 4));
    SendMessageA(palette, WM_LBUTTONUP, 0, cell(0, 4));
    // The help text ends before the command is sent, and the frame gets the plain id just as from
    // a button on a bar.
    EXPECT_EQ(traffic(), (std::vector<Traffic>{help(1280), help_off(), click(1280)}));
    EXPECT_EQ(opener->shown_id, 1280);
    EXPECT_STREQ(opener->text, "Caption");
    EXPECT_EQ(opener->state & QWTIS_DOWN, QWTIS_DOWN);
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_EQ(settings.refs, 1u);  // the palette let its reference go
    // "1,rest,of,it", "2,x" and a command that is not a number choose command 0.
    for (int i : {1, 2, 3}) {
        open_palette();
        g_log.clear();
        SendMessageA(palette, WM_LBUTTONDOWN, MK_LBUTTON, cell(i, 4));
        SendMessageA(palette, WM_LBUTTONUP, 0, cell(i, 4));
        EXPECT_EQ(traffic(WM_COMMAND), std::vector<Traffic>{click(0)}) << i;
    }
}

TEST_F(Palette, WithoutTheFirstValueThePaletteIsEmpty)
{
    // The entries are read by number from "000" on, and the first gap ends the list. "001" is
    // therefore not reached.
    settings.values = {{"001", "2,name,1280,Caption"}};
    open_palette();
    ASSERT_NE(palette, nullptr);
    // Only the border is left, 2 above and 2 below. A click where the first cell would be must not
    // find one.
    EXPECT_EQ(window_size(palette).cy, 4);
    SendMessageA(palette, WM_LBUTTONDOWN, MK_LBUTTON, cell(0, 4));
    SendMessageA(palette, WM_LBUTTONUP, 0, cell(0, 4));
    EXPECT_TRUE(traffic(WM_COMMAND).empty());
}

TEST_F(Palette, ADisabledEntryIsDrawnDisabledAndCannotBeChosen)
{
    // As with the drop-down list, the state comes from the item of the same id on the bar, so it
    // has to be there before the palette opens.
    button(bar, 1282)->state |= QWTIS_DISABLED;
    settings.values = {{"000", "2,name,1282,Off"}, {"001", "2,name,1280,On"}};
    open_palette();
    UpdateWindow(palette);
    g_log.clear();
    SendMessageA(palette, WM_LBUTTONDOWN, MK_LBUTTON, cell(0, 4));
    SendMessageA(palette, WM_LBUTTONUP, 0, cell(0, 4));
    EXPECT_TRUE(traffic().empty());
    // A click on a disabled entry leaves the palette open, so the user can pick another. TearDown
    // closes it.
    EXPECT_TRUE(IsWindow(owner));
    EXPECT_EQ(opener->shown_id, 0);
}

// ---- through qwcore.dll, with the window layer's rows its wiring installs ----

// qwcore.dll loaded by its full path, and its entries by name or ordinal.
HMODULE load_runtime()
{
    // The full path is built from the current directory, so the library of that name standing
    // there is loaded and not one found elsewhere on the search path. Either step failing gives
    // null.
    char full[MAX_PATH];
    return GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr) ? LoadLibraryA(full) : nullptr;
}
template <typename F>
F entry(HMODULE module, LPCSTR name)
{
    // The function pointer goes through void* on its way to the wanted type. The name may also be
    // an ordinal made by MAKEINTRESOURCEA, and a missing entry gives null.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
using StorageBegin = qwstg_context*(WINAPI*)(unsigned long);
using StorageEnd = void(WINAPI*)(qwstg_context*);

// The library has its own copy of the set's code and its own rows, so nothing here goes through
// the functions linked into this program. Each call uses a pointer taken from the loaded module.
TEST(ToolbarThroughModule, AColourButtonResolvesItsColourThroughTheWindowLayer)
{
    HMODULE module = load_runtime();
    ASSERT_NE(module, nullptr);
    auto begin = entry<StorageBegin>(module, "qwstg_begin");
    auto end = entry<StorageEnd>(module, "qwstg_end");
    auto init = entry<decltype(&FN_ToolBarInit)>(module, "FN_ToolBarInit");
    auto uninit = entry<decltype(&FN_ToolBarUninit)>(module, "FN_ToolBarUninit");
    auto create = entry<decltype(&FN_ToolGroupCreate)>(module, MAKEINTRESOURCEA(12020));
    auto add = entry<decltype(&FN_ToolItemAddControl)>(module, "FN_ToolItemAddControl");
    auto set_colour = entry<decltype(&FN_ToolItemSetColor)>(module, "FN_ToolItemSetColor");
    // All entries are checked together before the first call, since calling a missing one would
    // crash instead of failing the test.
    ASSERT_TRUE(begin && end && init && uninit && create && add && set_colour);
    HWND frame = CreateWindowExA(0, "STATIC", "frame", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND client = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
    qwstg_context* context = begin(4096);
    ToolBar* set = init(context, nullptr, client, 0);
    ASSERT_NE(set, nullptr);
    ToolGroupInfo info{};
    info.group_class = QWTB_CLASS_FRAME;
    info.owner = frame;
    info.visible = 1;
    info.alignment = QWTB_ALIGN_TOP;
    int g = LOWORD(create(set, &info));
    ToolControlInfo button{};
    button.kind = QWTI_COLOR;
    button.id = 1290;
    ToolItem* item = add(set, g, &button, "Colour");
    ASSERT_NE(item, nullptr);
    // The platform's own link colour (system index 128) is blue only through the window layer.
    set_colour(set, frame, 1290, 0x8000080);
    HDC dc = CreateCompatibleDC(nullptr);
    // The item's picture is only borrowed for reading. It has to be taken out of the context again
    // before the context is deleted, as the set still owns it.
    HGDIOBJ old = SelectObject(dc, item->picture);
    EXPECT_EQ(GetPixel(dc, 7, 6), RGB(0, 0, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    // The set goes before its storage, and the library last, because its code is needed until
    // then.
    uninit(set);
    end(context);
    DestroyWindow(frame);
    FreeLibrary(module);
}

// The stock pictures through the real rows: the listing sends every stock name to the window (and
// answers their count plus one); drawing a stock picture renders a raised button face with it,
// and a name the resources do not know gives the bare face.
LRESULT CALLBACK names_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The name is copied into the test's list at once, as the pointer is promised only for the
    // length of the call. The list's address is kept in the window's user data.
    if (message == WM_USER + 7) {
        reinterpret_cast<std::vector<std::string>*>(GetWindowLongPtrA(window, GWLP_USERDATA))
            ->push_back(reinterpret_cast<const char*>(lparam));
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST(ToolbarThroughModule, TheStockPicturesAreListedAndDrawn)
{
    HMODULE module = load_runtime();
    ASSERT_NE(module, nullptr);
    auto begin = entry<StorageBegin>(module, "qwstg_begin");
    auto end = entry<StorageEnd>(module, "qwstg_end");
    auto init = entry<decltype(&FN_ToolBarInit)>(module, "FN_ToolBarInit");
    auto uninit = entry<decltype(&FN_ToolBarUninit)>(module, "FN_ToolBarUninit");
    auto list = entry<decltype(&FN_ToolItemListStock)>(module, "FN_ToolItemListStock");
    auto draw = entry<decltype(&FN_ToolItemDrawStock)>(module, "FN_ToolItemDrawStock");
    ASSERT_TRUE(begin && end && init && uninit && list && draw);

    WNDCLASSA wc{};
    wc.lpfnWndProc = names_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwStockNames";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                                  nullptr);
    std::vector<std::string> names;
    // The address has to be in place before the listing starts, since the window procedure uses it
    // without a check.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&names));
    // The resources' table of stock pictures: "NotFound!" first, "Custom101!" last of 462.
    EXPECT_EQ(list(nullptr, window, WM_USER + 7), 463);
    ASSERT_EQ(names.size(), 462u);
    EXPECT_EQ(names.front(), "NotFound!");
    EXPECT_EQ(names.back(), "Custom101!");
    // Without a window no names are sent, and the answer is the bare plus one.
    EXPECT_EQ(list(nullptr, nullptr, WM_USER + 7), 1);

    HWND frame = CreateWindowExA(0, "STATIC", "frame", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND client = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
    qwstg_context* context = begin(4096);
    ToolBar* set = init(context, nullptr, client, 0);
    ASSERT_NE(set, nullptr);
    const int w = set->m.button_width, h = set->m.button_height;
    // Draws one stock picture at 10, 5 on a red ground that is 20 pixels larger than a button. It
    // answers whether the button covers exactly its own place, and counts the pixels in the
    // picture's area that differ from the face colour.
    auto drawn = [&](const char* name, int* not_face) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP target = CreateCompatibleBitmap(screen, w + 20, h + 20);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, target);
        RECT all{0, 0, w + 20, h + 20};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        DeleteObject(red);
        draw(set, dc, 10, 5, name);
        *not_face = 0;
        for (int y = 5 + set->m.picture_y; y < 5 + set->m.picture_y + set->m.picture_height; ++y)
            for (int x = 10 + set->m.picture_x; x < 10 + set->m.picture_x + set->m.picture_width; ++x)
                *not_face += GetPixel(dc, x, y) != GetSysColor(COLOR_BTNFACE);
        // The button's first and last pixels must no longer be red, while the pixel to the left of
        // it and the one beyond its lower right corner still must be.
        const bool placed = GetPixel(dc, 9, 5) == RGB(255, 0, 0) && GetPixel(dc, 10, 5) != RGB(255, 0, 0) &&
                            GetPixel(dc, 10 + w - 1, 5 + h - 1) != RGB(255, 0, 0) &&
                            GetPixel(dc, 10 + w, 5 + h) == RGB(255, 0, 0);
        SelectObject(dc, old);
        DeleteObject(target);
        DeleteDC(dc);
        return placed;
    };
    int picture = 0, bare = 0;
    EXPECT_TRUE(drawn(names[1].c_str(), &picture)) << names[1];
    EXPECT_GT(picture, 0) << names[1] << " shows its picture";
    // An unknown name still draws a button of the right size, and the count of 0 shows that no
    // picture lies on it.
    EXPECT_TRUE(drawn("NoSuchPicture!", &bare));
    EXPECT_EQ(bare, 0) << "the bare face";
    uninit(set);
    end(context);
    DestroyWindow(frame);
    DestroyWindow(window);
    FreeLibrary(module);
}

// The painter's private session through the real rows: a session of its own whose window-layer
// record is made for embedding on qwcore, ended with the set (a second painter set works the same).
TEST(ToolbarThroughModule, TheMenuPainterGetsAPrivateSessionOnTheRuntimeModule)
{
    HMODULE module = load_runtime();
    ASSERT_NE(module, nullptr);
    auto begin = entry<StorageBegin>(module, "qwstg_begin");
    auto end = entry<StorageEnd>(module, "qwstg_end");
    auto init = entry<decltype(&FN_ToolBarInitForMenuPainter)>(module, "FN_ToolBarInitForMenuPainter");
    auto uninit = entry<decltype(&FN_ToolBarUninit)>(module, "FN_ToolBarUninit");
    ASSERT_TRUE(begin && end && init && uninit);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.lpszClassName = "QwModulePainterWindow";
    RegisterClassA(&wc);
    HWND painter = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, wc.hInstance,
                                   nullptr);
    qwstg_context* context = begin(4096);
    // The second round runs on the same window and storage, so it works only if the first one
    // cleared the window's words and ended its session properly.
    for (int round = 0; round < 2; ++round) {
        ToolBar* set = init(painter, context);
        ASSERT_NE(set, nullptr);
        // The set has no script session. The private one is kept in a member of its own, and the
        // bars' script work stays off.
        EXPECT_EQ(set->session, nullptr);
        obthis* own = set->private_session;
        ASSERT_NE(own, nullptr) << round;
        FN_RUNTIME_REC* rec = own->window_record;
        ASSERT_NE(rec, nullptr);
        // Both instances are the loaded library and not this program, so resources are looked for
        // there.
        EXPECT_EQ(rec->runtime_instance, module);
        EXPECT_EQ(rec->exe_instance, module);
        EXPECT_EQ(rec->embedded, 1);
        EXPECT_NE(own->storage, context) << "its own storage";
        uninit(set);
        EXPECT_EQ(GetWindowLongPtrA(painter, 0), 0);
    }
    end(context);
    DestroyWindow(painter);
    FreeLibrary(module);
}

}  // namespace

