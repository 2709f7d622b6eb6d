// Windows opened from window objects: the window class, style and controls made, the events the
// window and its controls fire from creation to destruction, the close query, the modal loop of
// a response window with the other windows disabled, Enter on the default button, the custom
// messages, and the nested loop that the last window's destruction ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "tests/foundation/child_run.h"
#include "tests/support/message_recorder.h"
#include "tests/windows/window_fixture.h"

namespace {

using windowstest::g_closequery_answer;
using windowstest::seen;
using WindowOpening = windowstest::WindowTest;

std::string class_name(HWND window)
{
    // The buffer starts zeroed, so a failed GetClassNameA yields an empty string, which matches no
    // expected class name; a name longer than 31 characters would come back cut.
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

TEST_F(WindowOpening, OpenBuildsTheControlsAndFiresTheConstructorsThenOpen)
{
    OB_RTINST* w = window_object();
    // The recorder has to be watching before FN_WndOpen runs: WM_CREATE and the constructor events
    // happen inside that call.
    qwt::MessageRecorder recorder;
    recorder.WatchClass("FNWND390", "w_test");
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    HWND window = window_of(w);
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(class_name(window), "FNWND390");
    const DWORD style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_EQ(style & 0x06000000u, 0x06000000u) << std::hex << style;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the masked value is compared with the
    // whole constant; a plain non-zero test would accept a window with just a border.
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_TRUE(IsWindowVisible(window));
    char title[64] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Window under test");
    EXPECT_EQ(seen(), (std::vector<std::string>{"w_test.constructor", "cb_ok.constructor", "w_test.open"}));
    // This interleaves window messages with events, which seen() alone cannot show: the
    // constructors run after WM_CREATE, and the open event is over before WM_SHOWWINDOW arrives,
    // so the open script runs on a window not yet shown.
    EXPECT_TRUE(recorder.Matches({{"w_test", WM_CREATE}, qwt::Event("w_test", "constructor"),
                                  qwt::Event("cb_ok", "constructor"), qwt::Event("w_test", "open"),
                                  {"w_test", WM_SHOWWINDOW}}));

    // The controls: ids from 1000 in the order of the control array, the tab order by tab order.
    HWND button = GetDlgItem(window, 1000), edit = GetDlgItem(window, 1001);
    ASSERT_TRUE(button && edit);
    // The comparison ignores case because Windows reports its own classes as "Button" and "Edit".
    EXPECT_EQ(lstrcmpiA(class_name(button).c_str(), "button"), 0);
    EXPECT_EQ(lstrcmpiA(class_name(edit).c_str(), "edit"), 0);
    GetWindowTextA(button, title, sizeof title);
    EXPECT_STREQ(title, "OK");
    CTLDATA* r = FN_CtlFromHwnd(window);
    ASSERT_NE(r, nullptr);
    // The edit has the higher id, 1001, yet comes first here, so the tab order cannot be read off
    // the ids. The links form a ring: edit to button and back to edit.
    EXPECT_EQ(FN_WndBuildTabOrder(s, window), edit);
    EXPECT_EQ(FN_CtlFromHwnd(edit)->next_tab, button);
    EXPECT_EQ(FN_CtlFromHwnd(button)->next_tab, edit);
    EXPECT_EQ(FN_ActObjCount(s), 4);
    EXPECT_EQ(rec->frame_window, window);
}

TEST_F(WindowOpening, CloseQueryRefusalKeepsTheWindowAndAgreementDestroysIt)
{
    OB_RTINST* w = window_object();
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    HWND window = window_of(w);
    // Drops the constructor and open entries, so that the comparisons below hold only what closing
    // fires.
    seen().clear();
    g_closequery_answer = 1;
    // An answer of 1 from the closequery event comes back as the result of WM_CLOSE, and neither
    // close nor the destructors run.
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 1) << "refused";
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(seen(), (std::vector<std::string>{"w_test.closequery"}));

    seen().clear();
    g_closequery_answer = 0;
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    // Destruction follows the same order as construction, not the reverse: the window's destructor
    // fires before its control's.
    EXPECT_EQ(seen(), (std::vector<std::string>{"w_test.closequery", "w_test.close", "w_test.destructor",
                                                "cb_ok.destructor"}));
    EXPECT_EQ(FN_ActObjCount(s), 0) << "the window's records are released";
    EXPECT_EQ(rec->frame_window, nullptr);
}

TEST_F(WindowOpening, WindowWithoutControlsIsItsOwnFirstInTabOrder)
{
    OB_RTINST* w = window_object(0, false);
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    HWND window = window_of(w);
    // With no control to return, the function answers the window itself rather than null.
    EXPECT_EQ(FN_WndBuildTabOrder(s, window), window);
    EXPECT_EQ(seen(), (std::vector<std::string>{"w_test.constructor", "w_test.open"}));
}

TEST_F(WindowOpening, CustomMessagesFireUpToTheSeventyFifth)
{
    OB_RTINST* w = window_object(0, false);
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    seen().clear();
    // The event number is the offset from WM_USER plus one: offset 74 fires custom75, and offset
    // 75, which would be a seventy-sixth event, fires nothing.
    SendMessageA(window_of(w), WM_USER + 74, 1, 2);
    EXPECT_EQ(seen(), (std::vector<std::string>{"w_test.custom75"}));
    seen().clear();
    SendMessageA(window_of(w), WM_USER + 75, 1, 2);
    EXPECT_TRUE(seen().empty());
}

TEST_F(WindowOpening, EnterPressesTheDefaultButton)
{
    OB_RTINST* w = window_object(0, true, true);
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    HWND window = window_of(w);
    seen().clear();
    // The result 1 says the key was taken; the Escape below, which finds nothing to press, gives
    // 0.
    EXPECT_EQ(SendMessageA(window, WM_KEYDOWN, VK_RETURN, 0), 1);
    // The queue is emptied before looking at the events, so a click that travels as a posted
    // message is counted too.
    qwt::MessageRecorder::Pump();
    EXPECT_EQ(seen(), (std::vector<std::string>{"cb_ok.clicked"}));
    seen().clear();
    EXPECT_EQ(SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0), 0) << "no cancel button";
}

// Ends the loops of a broken run instead of letting the test hang.
void CALLBACK end_stuck_loop(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); }

TEST_F(WindowOpening, DestroyingTheLastOpenedWindowEndsTheLoop)
{
    OB_RTINST* w = window_object();
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    // Posted, not sent: the close must wait in the queue until FN_MessageLoop fetches it. Sending
    // it would destroy the window before the loop had started.
    PostMessageA(window_of(w), WM_CLOSE, 0, 0);
    // A timer without a window gets its id from the return value, not from the 0 passed in, so
    // that value is what KillTimer needs. Its callback runs only while messages are dispatched,
    // here from inside the loop.
    const UINT_PTR guard = SetTimer(nullptr, 0, 10000, end_stuck_loop);
    FN_MessageLoop(s);
    KillTimer(nullptr, guard);
    MSG quit;
    // Besides checking, PM_REMOVE takes a leftover WM_QUIT off the thread's queue, where it would
    // end the next loop run on this thread.
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the loop ended by itself";
    EXPECT_EQ(FN_ActObjCount(s), 0);
    EXPECT_EQ(rec->pending_loop_exits, 0);
}

HWND g_main_window = nullptr;
// Starts as TRUE so that the test fails if the callback never runs to sample the real state.
BOOL g_main_enabled_meanwhile = TRUE;
// Runs from the response window's own loop, while FN_WndOpen has not yet returned. It samples the
// main window's state before posting the close, because that window is enabled again by the time
// the open returns.
void CALLBACK close_response(HWND, UINT, UINT_PTR id, DWORD)
{
    // Such a timer repeats until killed; without this the callback would fire again every 200 ms
    // and look for a window already gone.
    KillTimer(nullptr, id);
    // Both windows carry the same title, so the class name is what tells the response window from
    // the main one.
    HWND response = FindWindowA("FNWNS390", "Window under test");
    g_main_enabled_meanwhile = IsWindowEnabled(g_main_window);
    if (response)
        PostMessageA(response, WM_CLOSE, 0, 0);
    else
        PostQuitMessage(99);
}

TEST_F(WindowOpening, ResponseWindowRunsItsLoopWithTheOtherWindowsDisabled)
{
    OB_RTINST* main = window_object(0, false);
    ASSERT_EQ(FN_WndOpen(s, main, nullptr), 1);
    g_main_window = window_of(main);
    seen().clear();
    OB_RTINST* response = window_object(3, false);
    // Set before the open, because the open returns only after the window has closed; nothing
    // after that call could close it.
    SetTimer(nullptr, 0, 200, close_response);
    EXPECT_EQ(FN_WndOpen(s, response, nullptr), 1) << "returns when the window has closed";
    EXPECT_FALSE(g_main_enabled_meanwhile) << "the main window was disabled while the response window ran";
    EXPECT_TRUE(IsWindowEnabled(g_main_window)) << "and enabled again";
    EXPECT_EQ(seen(), (std::vector<std::string>{"w_test.constructor", "w_test.open", "w_test.closequery",
                                                "w_test.close", "w_test.destructor"}));
    // The one record left belongs to the main window, which is still open.
    EXPECT_EQ(FN_ActObjCount(s), 1);
}

TEST_F(WindowOpening, ChildWindowWithoutAnyParentIsRefused)
{
    // With null passed as the parent too, clearing both fields leaves the open no window to use as
    // a parent.
    rec->frame_window = nullptr;
    rec->helper_window = nullptr;
    OB_RTINST* w = window_object(1, false);
    EXPECT_EQ(FN_WndOpen(s, w, nullptr), -1);
    EXPECT_TRUE(seen().empty());
    EXPECT_EQ(FN_ActObjCount(s), 0);
    // A refused open leaves the object with the caller, who must destroy it. After a successful
    // open the object goes with its window instead.
    ob_destroy_obinst(s, w);
}

TEST_F(WindowOpening, InsideAPlugInOnlyChildAndPopUpWindowsOpen)
{
    s->component_flags |= OB_COMPONENT_PLUGIN;
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(host);
    for (long refused : {0L, 4L, 5L}) {
        OB_RTINST* w = window_object(refused, false);
        EXPECT_EQ(FN_WndOpen(s, w, host), -1) << "kind " << refused;
        ob_destroy_obinst(s, w);
    }
    EXPECT_EQ(FN_ActObjCount(s), 0);
    // A child window loses its caption and sizing frame and gets a plain border.
    OB_RTINST* child = window_object(1, false);
    set(child, 18, 1);
    ASSERT_EQ(FN_WndOpen(s, child, host), 1);
    const DWORD style = GetWindowLongA(window_of(child), GWL_STYLE);
    // Clearing WS_DLGFRAME is enough to remove the caption, since WS_CAPTION needs both its bits;
    // the WS_BORDER bit checked next is the part that stays.
    EXPECT_EQ(style & (WS_DLGFRAME | WS_THICKFRAME), 0u) << std::hex << style;
    EXPECT_EQ(style & WS_BORDER, static_cast<DWORD>(WS_BORDER));
    EXPECT_EQ(GetParent(window_of(child)), host);
    DestroyWindow(window_of(child));
    s->component_flags &= ~OB_COMPONENT_PLUGIN;
    DestroyWindow(host);
}

TEST_F(WindowOpening, AWindowItsOpenEventClosesIsOpenedAndGone)
{
    OB_RTINST* w = window_object();
    OB_RTINST* held = w;
    // Registers held as a reference to the object, which is set to null when the object is
    // destroyed. The plain pointer w is not updated and must not be used after the open below.
    ob_insert_inst_ref_dbg(s, w, &held, "test", 1);
    windowstest::g_close_in_open = true;
    // The open still reports 1, although the window and its object are gone when it returns;
    // success therefore does not mean that the object may be touched.
    EXPECT_EQ(FN_WndOpen(s, w, nullptr), 1);
    EXPECT_EQ(held, nullptr) << "the object went with its window";
    EXPECT_EQ(FN_ActObjCount(s), 0);
    EXPECT_EQ(seen(), (std::vector<std::string>{"w_test.constructor", "cb_ok.constructor", "w_test.open",
                                                "w_test.closequery", "w_test.close", "w_test.destructor",
                                                "cb_ok.destructor"}));
    // The session goes on: another window opens.
    OB_RTINST* next = window_object();
    EXPECT_EQ(FN_WndOpen(s, next, nullptr), 1);
    EXPECT_TRUE(IsWindow(window_of(next)));
}

// Under the heap's fill switch the destroyed object reads as filled bytes: the open that finds its
// window closed by its own open event does not ask the gone object for its record.
TEST(WindowOpeningUnderTheFillSwitch, AWindowItsOpenEventClosesIsOpenedAndGone)
{
    // Runs the test above by its full name in a child process with the variable set, so renaming
    // that test means changing this string as well.
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "WindowOpening.AWindowItsOpenEventClosesIsOpenedAndGone"), 0u);
}

}  // namespace

namespace {

// The OLE glue's questions of a window procedure, recorded: "frame <window>" and "deactivate
// <window> <no repost> <close code>"; the point test answers g_in_ip_window.
std::vector<std::string> g_ole_calls;
long g_in_ip_window = 0;

// Expected and recorded texts both pass through here, so they agree whatever form %p takes.
std::string Hex(const void* p)
{
    char text[16];
    snprintf(text, sizeof text, "%p", p);
    return text;
}

TEST_F(WindowOpening, APressInTheWindowOrOnAControlOutsideTheInPlaceObjectEndsItsActivation)
{
    OB_RTINST* w = window_object();
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    HWND window = window_of(w);
    // Starts from a copy of the current rows, so hooks not replaced below keep working. The
    // lambdas capture nothing, as plain function pointers require, and therefore record into
    // globals.
    FN_LAYER_HOOKS rows = fn_layer_hooks();
    rows.ole_query_frame_hook = [](obthis*, HWND window) {
        g_ole_calls.push_back("frame " + Hex(window));
        return 1L;
    };
    rows.ole_deactivate_in_place = [](obthis*, HWND window, long no_repost, long close_code) {
        g_ole_calls.push_back("deactivate " + Hex(window) + " " + std::to_string(no_repost) + " " +
                              std::to_string(close_code));
        return 1L;
    };
    rows.ole_point_in_ip_window = [](obthis*, long, long) { return g_in_ip_window; };
    const FN_LAYER_HOOKS previous = fn_exchange_layer_hooks(rows);
    // The order matters: the frame question comes first, then the deactivation with no_repost and
    // close_code both 0.
    const std::vector<std::string> ended = {"frame " + Hex(window), "deactivate " + Hex(window) + " 0 0"};

    g_ole_calls.clear();
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    EXPECT_EQ(g_ole_calls, ended);

    // a press on the command button, as its parent hears of it
    HWND button = FindWindowExA(window, nullptr, "Button", nullptr);
    ASSERT_NE(button, nullptr);
    RECT r{};
    GetWindowRect(button, &r);
    // GetWindowRect gives screen coordinates, while WM_PARENTNOTIFY carries the point in the
    // parent's client area. The count of 2 converts both corners of the rectangle.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    const LPARAM on_button = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    struct Case {
        long in_ip_window;
        LPARAM at;
        bool ends;
    };
    // Activation ends only when the point is on a control and outside the object's window. For
    // example, the button's centre with answer 0 ends it, and the same point with answer 1 does
    // not.
    const Case cases[] = {
        {0, on_button, true},
        {1, on_button, false},      // the point lies in the object's own window
        {0, MAKELPARAM(1, 1), false},  // no control there
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.in_ip_window) + " " + std::to_string(k.at));
        g_in_ip_window = k.in_ip_window;
        g_ole_calls.clear();
        // The notification is sent by hand, with the mouse message in wParam, so no real click is
        // needed.
        SendMessageA(window, WM_PARENTNOTIFY, WM_LBUTTONDOWN, k.at);
        // Where activation goes on, even the frame question is not asked: the list must be empty.
        EXPECT_EQ(g_ole_calls, k.ends ? ended : std::vector<std::string>{});
    }
    // The hook table outlives this test, so the earlier rows go back before others use it.
    fn_exchange_layer_hooks(previous);
}

}  // namespace
