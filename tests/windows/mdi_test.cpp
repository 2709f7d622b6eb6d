// MDI frames and their sheets on real windows: the frame's client (id 2000) and status line laid
// out in its client area, the micro help ("Ready", the application's text, the text given, cut at
// 128 characters), sheets opened into the client by arrangement with their ids from 200 and their
// events, the focus and accelerators that follow sheet activation, what cannot be a sheet, and a
// form's window made in the place of a sheet.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "tests/support/bitmap_file.h"
#include "tests/support/message_recorder.h"
#include "tests/support/palette_display.h"
#include "tests/windows/window_fixture.h"
#include "windows/procedure/window_record.h"
#include "windows/records/layer_state.h"

namespace {

using windowstest::kSheetClassId;
using windowstest::seen;

constexpr unsigned short kMdiClientClass = 16535;
constexpr long kFrame = 4, kFrameWithMicroHelp = 5;

std::string class_name(HWND window)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string text_of(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

RECT rect_in(HWND window, HWND parent)
{
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class MdiFrames : public windowstest::WindowTest {
protected:
    // A frame of that kind with its MDI client, opened.
    HWND open_frame(long kind)
    {
        OB_RTINST* frame = window_with(kind, {{0, kMdiClientClass, 0, 0, 0, 0, 0, 10, 0, nullptr, {}}});
        set(frame, 6, 600);
        set(frame, 7, 400);
        EXPECT_EQ(FN_WndOpen(s, frame, nullptr), 1);
        return window_of(frame);
    }
    // A sheet of the sheet class with the usual controls (an edit first in tab order).
    OB_RTINST* sheet_object(long type = 0)
    {
        return window_with(type,
                           {{0, 16549, 10, 10, 80, 24, 10, 24, 25, nullptr, {}},
                            {windowstest::kButtonClassId, 0, 10, 50, 80, 24, 20, 21, 22, "OK", {}}},
                           kSheetClassId);
    }
    // A frame with two sheets opened in it, the second active.
    struct TwoSheets {
        HWND frame, client, one, two;
    };
    TwoSheets open_two_sheets()
    {
        TwoSheets t = {};
        t.frame = open_frame(kFrame);
        t.client = GetDlgItem(t.frame, 2000);
        OB_RTINST* a = sheet_object();
        OB_RTINST* b = sheet_object();
        EXPECT_EQ(FN_WndOpenSheet(s, a, t.frame, -1, 0), 1);
        EXPECT_EQ(FN_WndOpenSheet(s, b, t.frame, -1, 0), 1);
        t.one = window_of(a);
        t.two = window_of(b);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(t.client, WM_MDIGETACTIVE, 0, 0)), t.two);
        return t;
    }
    HWND status_line(HWND frame)
    {
        for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (class_name(child) == "FNHELP90")
                return child;
        return nullptr;
    }
};

// Palette probes: child windows that note the palette messages they get (their own name and
// the message's wParam) and answer WM_QUERYNEWPALETTE with their user data.
struct PaletteNote {
    std::string probe;
    UINT message;
    WPARAM wparam;
};
std::vector<PaletteNote> g_palette_notes;
LRESULT CALLBACK palette_probe(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_QUERYNEWPALETTE || m == WM_PALETTECHANGED) {
        char name[16] = {};
        GetWindowTextA(w, name, sizeof name);
        g_palette_notes.push_back({name, m, wp});
        return m == WM_QUERYNEWPALETTE ? GetWindowLongPtrA(w, GWLP_USERDATA) : 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}
HWND palette_probe_in(HWND parent, const char* name)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = palette_probe;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwPaletteProbe";
    RegisterClassA(&wc);
    return CreateWindowA("QwPaletteProbe", name, WS_CHILD, 0, 0, 5, 5, parent, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

// A window asks all its descendants to realise their palettes and answers 1 when one did; it
// tells them of another window's palette change, not of its own. An MDI frame asks its active
// sheet, and when the sheet realised none, tells its sheets the palette changed.
TEST_F(MdiFrames, PaletteMessagesReachTheDescendantsAndAFramesSheets)
{
    OB_RTINST* main = window_object(0, false);
    ASSERT_EQ(FN_WndOpen(s, main, nullptr), 1);
    HWND w = window_of(main);
    HWND outer = palette_probe_in(w, "outer");
    HWND inner = palette_probe_in(outer, "inner");
    ASSERT_TRUE(outer && inner);
    g_palette_notes.clear();
    EXPECT_EQ(SendMessageA(w, WM_QUERYNEWPALETTE, 0, 0), 0);
    ASSERT_EQ(g_palette_notes.size(), 2u) << "every descendant is asked";
    SetWindowLongPtrA(inner, GWLP_USERDATA, 1);
    EXPECT_EQ(SendMessageA(w, WM_QUERYNEWPALETTE, 0, 0), 1) << "the grandchild realised one";
    g_palette_notes.clear();
    HWND other = reinterpret_cast<HWND>(0x1234);
    SendMessageA(w, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(other), 0);
    ASSERT_EQ(g_palette_notes.size(), 2u);
    EXPECT_EQ(g_palette_notes[1].wparam, reinterpret_cast<WPARAM>(other));
    g_palette_notes.clear();
    SendMessageA(w, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(w), 0);
    EXPECT_TRUE(g_palette_notes.empty()) << "the window changed it itself";

    HWND frame = open_frame(kFrame);
    ASSERT_EQ(FN_WndOpenSheet(s, sheet_object(), frame, -1, 0), 1);
    HWND sheet = reinterpret_cast<HWND>(SendMessageA(GetDlgItem(frame, 2000), WM_MDIGETACTIVE, 0, 0));
    ASSERT_TRUE(sheet);
    HWND probe = palette_probe_in(sheet, "sheet's");
    SetWindowLongPtrA(probe, GWLP_USERDATA, 1);
    g_palette_notes.clear();
    EXPECT_EQ(SendMessageA(frame, WM_QUERYNEWPALETTE, 0, 0), 1);
    ASSERT_EQ(g_palette_notes.size(), 1u);
    EXPECT_EQ(g_palette_notes[0].message, static_cast<UINT>(WM_QUERYNEWPALETTE));
    SetWindowLongPtrA(probe, GWLP_USERDATA, 0);
    g_palette_notes.clear();
    SendMessageA(frame, WM_QUERYNEWPALETTE, 0, 0);
    ASSERT_EQ(g_palette_notes.size(), 2u) << "asked, then told of the frame's change";
    EXPECT_EQ(g_palette_notes[1].message, static_cast<UINT>(WM_PALETTECHANGED));
    EXPECT_EQ(g_palette_notes[1].wparam, reinterpret_cast<WPARAM>(frame));
    SendMessageA(frame, WM_CLOSE, 0, 0);
    SendMessageA(w, WM_CLOSE, 0, 0);
}

// On a display of 8 bits (the windows_palette_display entry): the frame's question reaches the
// picture on its active sheet, whose colours, missing from the system palette before, are in it
// afterwards; the frame answers that a palette was realised.
TEST_F(MdiFrames, AFramePassesThePaletteQuestionToItsSheetOnAPaletteDisplay)
{
    if (!qw_test::palette_display_expected())
        GTEST_SKIP() << "needs a palette display (the windows_palette_display entry)";
    const COLORREF left = RGB(40, 80, 120), right = RGB(120, 40, 80);  // not the pictures test's
    ASSERT_FALSE(qw_test::system_palette_holds(left));
    ASSERT_FALSE(qw_test::system_palette_holds(right));
    const std::string file = qw_test::write_temp_file("mdi", "sheet.bmp", qw_test::two_colour_palette_bitmap(left, right));
    HWND frame = open_frame(kFrame);
    OB_RTINST* sheet = window_with(0, {{0, 16517, 0, 0, 40, 30, 0, 13, 15, file.c_str(), {}}}, kSheetClassId);
    ASSERT_EQ(FN_WndOpenSheet(s, sheet, frame, -1, 0), 1);
    ShowWindow(frame, SW_SHOW);
    SetForegroundWindow(frame);
    SetActiveWindow(frame);
    EXPECT_EQ(SendMessageA(frame, WM_QUERYNEWPALETTE, 0, 0), 1);
    EXPECT_TRUE(qw_test::system_palette_holds(left));
    EXPECT_TRUE(qw_test::system_palette_holds(right));
    SendMessageA(frame, WM_CLOSE, 0, 0);
    DeleteFileA(file.c_str());
}

TEST_F(MdiFrames, FrameWithMicroHelpKeepsItsClientAboveTheStatusLine)
{
    HWND frame = open_frame(kFrameWithMicroHelp);
    ASSERT_TRUE(IsWindow(frame));
    HWND client = GetDlgItem(frame, 2000);
    ASSERT_TRUE(client);
    EXPECT_EQ(lstrcmpiA(class_name(client).c_str(), "mdiclient"), 0);
    EXPECT_EQ(FN_CtlFromHwnd(frame)->runtime_data ? FN_WndRecord(FN_CtlFromHwnd(frame))->kind : -1, FN_WND_MDI_FRAME);
    HWND bar = status_line(frame);
    ASSERT_TRUE(bar);
    EXPECT_EQ(text_of(bar), "Ready");
    EXPECT_EQ(rec->mdi_client, client) << "the activated frame's client translates the MDI keys";

    // Client and status line share the client area, the bar at the bottom; both follow a resize.
    for (int width : {600, 450}) {
        SetWindowPos(frame, nullptr, 0, 0, width, 300, SWP_NOMOVE | SWP_NOZORDER);
        RECT area, c = rect_in(client, frame), b = rect_in(bar, frame);
        GetClientRect(frame, &area);
        EXPECT_EQ(c.left, 0);
        EXPECT_EQ(c.top, 0);
        EXPECT_EQ(c.right, area.right);
        EXPECT_EQ(c.bottom, b.top);
        EXPECT_EQ(b.bottom, area.bottom);
        EXPECT_EQ(b.right, area.right);
        EXPECT_GT(b.bottom - b.top, 5);
    }

    // The text given, cut at 128 characters; an empty text gives the application's micro help,
    // else "Ready"; a sheet addresses its frame.
    EXPECT_EQ(FN_WndSetMicroHelp(frame, "Saving the order"), 1);
    EXPECT_EQ(text_of(bar), "Saving the order");
    const std::string long_text(200, 'x');
    EXPECT_EQ(FN_WndSetMicroHelp(frame, long_text.c_str()), 1);
    EXPECT_EQ(text_of(bar), std::string(128, 'x'));
    ASSERT_EQ(FN_WndOpenSheet(s, sheet_object(), frame, -1, 0), 1);
    HWND sheet = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(FN_WndSetMicroHelp(sheet, ""), 1);
    EXPECT_EQ(text_of(bar), "Ready");
    // The application's micro-help text (its field 7), when it has one, while it runs.
    char* app_help = static_cast<char*>(qwstg_alc(s->storage, 16, s->lvalue_pool));
    strcpy(app_help, "Orders ready");
    qw::windows::set_object_text_field(s, rec->application, 7, app_help);
    const long running = rec->running;
    rec->running = 1;
    EXPECT_EQ(FN_WndSetMicroHelp(sheet, nullptr), 1);
    EXPECT_EQ(text_of(bar), "Orders ready");
    rec->running = running;

    // The frame's status line goes with it.
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_FALSE(IsWindow(bar));
}

TEST_F(MdiFrames, FrameWithoutMicroHelpGivesTheClientItsWholeArea)
{
    HWND frame = open_frame(kFrame);
    HWND client = GetDlgItem(frame, 2000);
    ASSERT_TRUE(client);
    EXPECT_EQ(status_line(frame), nullptr);
    EXPECT_EQ(FN_WndSetMicroHelp(frame, "nothing to show it in"), -1);
    RECT area, c = rect_in(client, frame);
    GetClientRect(frame, &area);
    EXPECT_EQ(c.right, area.right);
    EXPECT_EQ(c.bottom, area.bottom);
}

TEST_F(MdiFrames, SheetsOpenInTheClientByArrangement)
{
    HWND frame = open_frame(kFrame);
    HWND client = GetDlgItem(frame, 2000);
    ASSERT_TRUE(client);
    seen().clear();
    OB_RTINST* first = sheet_object();
    ASSERT_EQ(FN_WndOpenSheet(s, first, frame, -1, 1), 1);
    HWND one = window_of(first);
    ASSERT_TRUE(IsWindow(one));
    EXPECT_EQ(GetParent(one), client);
    EXPECT_EQ(class_name(one), "FNWND390");
    EXPECT_EQ(GetDlgCtrlID(one), 200) << "the first sheet";
    EXPECT_TRUE(GetWindowLongA(one, GWL_EXSTYLE) & WS_EX_MDICHILD);
    EXPECT_EQ(FN_WndRecord(FN_CtlFromHwnd(one))->kind, FN_WND_MDI_SHEET);
    EXPECT_NE(FN_WndRecord(FN_CtlFromHwnd(one))->opened, 0);
    EXPECT_EQ(rec->frame_window, frame) << "a sheet does not become the top window";
    // Layered: the sheet covers the client's whole client area.
    RECT area, r = rect_in(one, client);
    GetClientRect(client, &area);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, area.right);
    EXPECT_EQ(r.bottom - r.top, area.bottom);
    // Its controls and events as any window's; the activation came with the creation.
    EXPECT_TRUE(GetDlgItem(one, 1000) && GetDlgItem(one, 1001));
    ASSERT_GE(seen().size(), 3u);
    EXPECT_EQ(std::vector<std::string>(seen().begin(), seen().begin() + 3),
              (std::vector<std::string>{"w_sheet.constructor", "cb_ok.constructor", "w_sheet.open"}));

    // Own size: the record's width and height; maximized by its window state.
    OB_RTINST* second = sheet_object();
    set(second, 6, 220);
    set(second, 7, 150);
    ASSERT_EQ(FN_WndOpenSheet(s, second, one, -1, 2), 1) << "a sheet given stands for its frame";
    HWND two = window_of(second);
    EXPECT_EQ(GetParent(two), client);
    GetWindowRect(two, &r);
    EXPECT_EQ(r.right - r.left, 220);
    EXPECT_EQ(r.bottom - r.top, 150);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), two);

    OB_RTINST* third = sheet_object();
    set(third, 21, 2);
    ASSERT_EQ(FN_WndOpenSheet(s, third, frame, -1, 2), 1);
    EXPECT_TRUE(IsZoomed(window_of(third)));
    // Cascaded: the window state goes back to normal.
    OB_RTINST* fourth = sheet_object();
    set(fourth, 21, 2);
    ASSERT_EQ(FN_WndOpenSheet(s, fourth, frame, -1, 0), 1);
    EXPECT_FALSE(IsZoomed(window_of(fourth)));
    EXPECT_EQ(qw::windows::object_long_field(fourth, 21), 0);

    // Closing the frame closes its sheets first.
    seen().clear();
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_FALSE(IsWindow(one));
    size_t sheet_destructors = 0;
    for (const std::string& e : seen())
        sheet_destructors += e == "w_sheet.destructor" ? 1 : 0;
    EXPECT_EQ(sheet_destructors, 4u);
    EXPECT_EQ(FN_ActObjCount(s), 0);
}

TEST_F(MdiFrames, ActivatingASheetMovesFocusAndEventsBetweenSheets)
{
    const auto [frame, client, one, two] = open_two_sheets();
    ASSERT_TRUE(one && two);
    // The second sheet's button has the focus; activating the first takes the focus to its edit
    // (first in tab order), and back again to the button of the second.
    SetFocus(GetDlgItem(two, 1001));
    seen().clear();
    qwt::MessageRecorder recorder;
    recorder.WatchClass("FNWND390", "sheet");
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(one), 0);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), one);
    EXPECT_EQ(GetFocus(), GetDlgItem(one, 1000));
    // Each sheet's caption tells its (de)activation before the client's WM_MDIACTIVATE reaches it.
    EXPECT_TRUE(recorder.Matches({qwt::Event("w_sheet", "deactivate"), {"sheet", WM_MDIACTIVATE},
                                  qwt::Event("w_sheet", "activate"), {"sheet", WM_MDIACTIVATE}}));
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(two), 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(two, 1001)) << "the focus it had when it was deactivated";
}

TEST_F(MdiFrames, TheActiveSheetsMenuAndAcceleratorsServeTheFrame)
{
    HWND frame = open_frame(kFrame);
    HWND client = GetDlgItem(frame, 2000);
    OB_RTINST* a = sheet_object();
    OB_RTINST* b = sheet_object();
    ASSERT_EQ(FN_WndOpenSheet(s, a, frame, -1, 0), 1);
    ASSERT_EQ(FN_WndOpenSheet(s, b, frame, -1, 0), 1);
    HWND one = window_of(a), two = window_of(b);
    // The frame's own menu bar, and a menu bar with a window menu for the first sheet only.
    auto bar_with_window_menu = [](HMENU* window_menu) {
        HMENU bar = CreateMenu();
        *window_menu = CreatePopupMenu();
        AppendMenuA(*window_menu, MF_STRING, 10001, "Tile");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(*window_menu), "Window");
        return bar;
    };
    FN_WINDOW_REC* fr = FN_WndRecord(FN_CtlFromHwnd(frame));
    FN_WINDOW_REC* wa = FN_WndRecord(FN_CtlFromHwnd(one));
    fr->menu = bar_with_window_menu(&fr->window_menu);
    SetMenu(frame, fr->menu);
    wa->menu = bar_with_window_menu(&wa->window_menu);
    HACCEL frame_keys = CreateAcceleratorTableA(nullptr, 0), sheet_keys = nullptr;
    ACCEL key = {FVIRTKEY | FCONTROL, 'S', 10001};
    frame_keys = CreateAcceleratorTableA(&key, 1);
    sheet_keys = CreateAcceleratorTableA(&key, 1);
    fr->accelerators = frame_keys;
    wa->accelerators = sheet_keys;

    // The switches are posted unless the record asks for them to be sent.
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(one), 0);
    qwt::MessageRecorder::Pump();
    EXPECT_EQ(GetMenu(frame), wa->menu);
    EXPECT_EQ(rec->accelerators, sheet_keys);
    // A sheet without a menu shows the frame's.
    FN_WndRecord(FN_CtlFromHwnd(two))->synchronous_menu = 1;
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(two), 0);
    EXPECT_EQ(GetMenu(frame), fr->menu);
    EXPECT_EQ(rec->accelerators, frame_keys);

    SetMenu(frame, nullptr);
    DestroyMenu(fr->menu);
    DestroyMenu(wa->menu);
    fr->menu = wa->menu = nullptr;
    fr->accelerators = wa->accelerators = nullptr;
    DestroyAcceleratorTable(frame_keys);
    DestroyAcceleratorTable(sheet_keys);
}

// The client destroys a sheet that no open showed and that is hidden without activating or
// showing anything.
TEST_F(MdiFrames, AHiddenSheetNeverOpenedClosesWithoutActivation)
{
    const auto [frame, client, one, two] = open_two_sheets();
    ASSERT_TRUE(one && two);
    FN_WndRecord(FN_CtlFromHwnd(one))->opened = 0;
    ShowWindow(one, SW_HIDE);
    qwt::MessageRecorder recorder;
    recorder.Watch(one, "one");
    recorder.Watch(two, "two");
    recorder.Also({WM_MDIACTIVATE, WM_SHOWWINDOW, WM_NCACTIVATE});
    EXPECT_EQ(SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(one), 0), 0);
    EXPECT_FALSE(IsWindow(one));
    EXPECT_TRUE(recorder.Matches(
        {{"one", WM_DESTROY}, qwt::Event("w_sheet", "destructor"), qwt::Event("cb_ok", "destructor")}));
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), two);
}

// Setting the frame's current menu again with another window menu moves the list of sheets into
// that window menu.
TEST_F(MdiFrames, TheFramesMenuSetAgainTakesTheWindowMenuAskedFor)
{
    HWND frame = open_frame(kFrame);
    HWND client = GetDlgItem(frame, 2000);
    ASSERT_EQ(FN_WndOpenSheet(s, sheet_object(), frame, -1, 0), 1);
    HMENU bar = CreateMenu(), first = CreatePopupMenu(), second = CreatePopupMenu();
    AppendMenuA(first, MF_STRING, 10001, "Tile");
    AppendMenuA(second, MF_STRING, 10002, "Cascade");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(first), "Window");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(second), "Arrange");
    SendMessageA(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(first));
    ASSERT_EQ(GetMenu(frame), bar);
    SendMessageA(client, WM_MDIREFRESHMENU, 0, 0);
    ASSERT_EQ(GetMenuItemCount(first), 3) << "Tile, a separator and the sheet";
    SendMessageA(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(second));
    EXPECT_EQ(GetMenu(frame), bar);
    EXPECT_EQ(GetMenuItemCount(second), 3);
    EXPECT_EQ(GetMenuItemCount(first), 1);
    EXPECT_EQ(GetMenuItemCount(bar), 2) << "the bar set for the moment is gone";
    SetMenu(frame, nullptr);
    DestroyMenu(bar);
}

// What a form's creation routine was called with.
struct FormCall {
    FN_WINDOW_CREATION* block;
    HWND window;
    long one;
    void* argument;
    long zero;
    int count;
} g_form_call;
long QWAPI form_hook(FN_WINDOW_CREATION* block, HWND window, long one, void* argument, long zero)
{
    g_form_call = {block, window, one, argument, zero, g_form_call.count + 1};
    return 77;
}

TEST_F(MdiFrames, FormTakesThePlaceOfAWindowAndRunsItsCreationRoutine)
{
    HWND frame = open_frame(kFrame);
    HWND client = GetDlgItem(frame, 2000);
    OB_RTINST* old = sheet_object();
    set(old, 6, 260);
    set(old, 7, 180);
    ASSERT_EQ(FN_WndOpenSheet(s, old, frame, -1, 2), 1);
    HWND replaced = window_of(old);
    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(replaced), 0);
    ASSERT_TRUE(IsZoomed(replaced));
    g_form_call = {};
    seen().clear();

    FN_FORM_REC form = {};
    form.replaced = replaced;
    form.frame = frame;
    form.mdi_client = client;
    form.runtime_value = 4242;
    form.hook = form_hook;
    form.window_class = class_handle(kSheetClassId);
    ASSERT_EQ(FN_RunForm(s, &form), 1);
    // The replaced window was restored first: the form's window has its normal place and size.
    EXPECT_FALSE(IsZoomed(replaced));
    ASSERT_EQ(g_form_call.count, 1);
    HWND made = g_form_call.window;
    ASSERT_TRUE(IsWindow(made));
    EXPECT_EQ(GetParent(made), client);
    EXPECT_EQ(g_form_call.one, 1);
    EXPECT_EQ(g_form_call.argument, replaced);
    EXPECT_EQ(g_form_call.zero, 0);
    CTLDATA* r = FN_CtlFromHwnd(made);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(reinterpret_cast<CTLDATA*>(GetWindowLongA(made, 4)), r);
    FN_WINDOW_REC* wr = FN_WndRecord(r);
    EXPECT_EQ(wr->kind, FN_WND_MDI_SHEET);
    EXPECT_EQ(wr->opened, 1);
    EXPECT_EQ(reinterpret_cast<long>(wr->window_menu), 77) << "the creation routine's answer";
    EXPECT_EQ(wr->form_value, 4242);
    RECT a = rect_in(made, client), b = rect_in(replaced, client);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.right - a.left, b.right - b.left);
    EXPECT_EQ(a.bottom - a.top, b.bottom - b.top);
    EXPECT_EQ(rec->frame_window, frame);
    EXPECT_EQ(rec->mdi_client, client);
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().front(), "w_sheet.constructor");

    // A class that makes no window object, and a form without a client, make nothing.
    form.window_class = 0xFFFF0000ul | (session.app_class & 0xFFFF);
    EXPECT_EQ(FN_RunForm(s, &form), 0);
    form.window_class = class_handle(kSheetClassId);
    form.mdi_client = nullptr;
    EXPECT_EQ(FN_RunForm(s, &form), 0);
    EXPECT_EQ(g_form_call.count, 1);
}

TEST_F(MdiFrames, OnlyFramesTakeSheetsAndFramesAreNoSheets)
{
    HWND frame = open_frame(kFrame);
    OB_RTINST* main = window_object();
    ASSERT_EQ(FN_WndOpen(s, main, nullptr), 1);
    const long before = FN_ActObjCount(s);
    EXPECT_EQ(FN_WndOpenSheet(s, sheet_object(), window_of(main), -1, 0), -1) << "not a frame";
    EXPECT_EQ(FN_WndOpenSheet(s, window_with(kFrame, {}), frame, -1, 0), -1) << "a frame as a sheet";
    EXPECT_EQ(FN_WndOpenSheet(s, window_with(kFrameWithMicroHelp, {}), frame, -1, 0), -1);
    EXPECT_EQ(FN_WndOpenSheet(s, sheet_object(), nullptr, -1, 0), -1);
    EXPECT_EQ(FN_ActObjCount(s), before);
}

// A hyperlink shows its link address in the frame's status line while the mouse is over it; its
// timer 20 gives the default text back once the cursor has left it.
TEST_F(MdiFrames, AHyperlinksAddressIsTheMicroHelpWhileTheMouseIsOverIt)
{
    HWND frame = open_frame(kFrameWithMicroHelp);
    OB_RTINST* sheet = window_with(0, {{0, 16550, 10, 10, 80, 24, 0, 23, 24, "Link", {}}}, kSheetClassId);
    unsigned long count = 0;
    OB_NARRAY* controls = ob_get_array_field(s, sheet, 22, &count);
    auto* node = static_cast<OT_DATA_NODE*>(ob_narray_item(s, controls, 0, false));
    set_text(static_cast<OB_RTINST*>(ot_node_ptr(node)), 33, "http://example.test/");
    ASSERT_EQ(FN_WndOpenSheet(s, sheet, frame, -1, 0), 1);
    rec->frame_window = frame;
    HWND link = FN_CtlFromHwnd(window_of(sheet))->first_child->hwnd;
    POINT saved = {};
    GetCursorPos(&saved);
    SendMessageA(link, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(text_of(status_line(frame)), "http://example.test/");
    RECT box = {};
    GetWindowRect(link, &box);
    SetCursorPos(box.left + 2, box.top + 2);
    SendMessageA(link, WM_TIMER, 20, 0);
    EXPECT_EQ(text_of(status_line(frame)), "http://example.test/") << "still over it";
    SetCursorPos(box.right + 50, box.bottom + 50);
    SendMessageA(link, WM_TIMER, 20, 0);
    EXPECT_EQ(text_of(status_line(frame)), "Ready");
    EXPECT_FALSE(KillTimer(link, 20)) << "the timer is gone";
    SetCursorPos(saved.x, saved.y);
}

}  // namespace

namespace {

// The DDE handling a frame and its sheet hand their DDE messages to: "<message> <window> <sender>".
std::vector<std::string> g_dde;
std::string DdeNote(const char* what, HWND window, HWND sender)
{
    char text[64];
    snprintf(text, sizeof text, "%s %p %p", what, static_cast<void*>(window), static_cast<void*>(sender));
    return text;
}

TEST_F(MdiFrames, AFrameAndItsSheetsHandTheirDdeMessagesToTheDdeHandling)
{
    HWND frame = open_frame(kFrame);
    OB_RTINST* sheet = sheet_object();
    ASSERT_EQ(FN_WndOpenSheet(s, sheet, frame, -1, 1), 1);
    HWND one = window_of(sheet);
    FN_LAYER_HOOKS rows = fn_layer_hooks();
    rows.dde_on_initiate = [](HWND window, HWND sender, LPARAM) {
        g_dde.push_back(DdeNote("initiate", window, sender));
        return 0L;
    };
    rows.dde_on_execute = [](HWND window, UINT, HWND sender, LPARAM) { g_dde.push_back(DdeNote("execute", window, sender)); };
    const FN_LAYER_HOOKS previous = fn_exchange_layer_hooks(rows);
    HWND partner = reinterpret_cast<HWND>(0x1234);
    g_dde.clear();
    SendMessageA(frame, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(partner), 0);
    EXPECT_EQ(SendMessageA(frame, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(partner), 0), 0);
    EXPECT_EQ(SendMessageA(one, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(partner), 0), 0);
    fn_exchange_layer_hooks(previous);
    EXPECT_EQ(g_dde, (std::vector<std::string>{DdeNote("initiate", frame, partner), DdeNote("execute", frame, partner),
                                               DdeNote("execute", one, partner)}));
}

}  // namespace
