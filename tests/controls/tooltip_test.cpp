// The platform's own tooltip (forced): tool descriptions, a relayed mouse move and timer 1 showing
// the tip with its notifications, placement near the screen's bottom, callback texts, and the
// subclassing of tool windows. Timers are driven by sending WM_TIMER, never by waiting.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/testing.h"
#include "foundation/foundation.h"
#include "tests/controls/window_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

// The tool description of the interface's first form.
struct Tool40 {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
};
// With 4-byte handles and pointers the fields add up to 4 + 4 + 4 + 4 + 16 + 4 + 4 = 40. With
// 8-byte ones they would not, so this file compiles for 32 bits alone.
static_assert(sizeof(Tool40) == 40);

// The notification codes the owner of the tools receives; it answers TTN_NEEDTEXTA.
struct Owner {
    // Sits over the parent window's procedure from SetUp to TearDown. It records and swallows
    // WM_NOTIFY; other messages go on to the saved procedure.
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            codes.push_back(static_cast<int>(hdr->code));
            // The answer is a pointer to a literal, so it stays valid after this procedure has
            // returned and the control reads it.
            if (hdr->code == TTN_NEEDTEXTA)
                reinterpret_cast<NMTTDISPINFOA*>(lp)->lpszText = const_cast<char*>("From the owner");
            return 0;
        }
        return CallWindowProcA(original, w, m, wp, lp);
    }
    static inline WNDPROC original = nullptr;
    // Static because a window procedure has no object to hang it on; it outlives a test, hence the
    // clearing in SetUp.
    static inline std::vector<int> codes;
};

class OwnTooltip : public qw_test::WindowTest {
protected:
    void SetUp() override {
        // The choice of implementation comes before the registration of the classes, and TearDown
        // undoes the two in reverse order.
        qw::controls::force_own_implementations(true);
        osNewShell = 1;
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        WindowTest::SetUp();
        Owner::codes.clear();
        Owner::original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Owner::proc)));
    }
    void TearDown() override {
        // A test that destroys the tip itself must set it to null, or it would be destroyed a
        // second time here.
        if (tip)
            DestroyWindow(tip);
        SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Owner::original));
        WindowTest::TearDown();
        QWC_UnregisterAllClasses();
        qw::controls::force_own_implementations(false);
    }
    HWND make_tip(DWORD style) {
        tip = CreateWindowExA(0, QW_TOOLTIP_CLASS, "", style | TTS_ALWAYSTIP, 0, 0, 0, 0, parent, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
        return tip;
    }
    // With TTF_IDISHWND the tool is a whole window and uId holds its handle, so the rectangle can
    // stay empty. Returns the answer to TTM_ADDTOOLA: 1 when the tool was taken.
    LRESULT add(HWND owner, HWND tool_window, const char* text, UINT flags = TTF_IDISHWND) {
        Tool40 t{40, flags, owner, reinterpret_cast<UINT_PTR>(tool_window), {}, nullptr, const_cast<char*>(text)};
        return SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&t));
    }
    // A mouse move over the tool window relayed to the tip, the pointer placed there, timer 1.
    void hover(HWND tool_window, POINT screen) {
        POINT client = screen;
        // The relayed message needs client coordinates in lParam but the screen point in its last
        // member. The real pointer is set to the same point, so both sources agree when the timer
        // message comes.
        ScreenToClient(tool_window, &client);
        MSG msg{tool_window, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y), 0, screen};
        SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
        SetCursorPos(screen.x, screen.y);
        SendMessageA(tip, WM_TIMER, 1, 0);
    }
    std::string tip_text() {
        char text[100] = "";
        GetWindowTextA(tip, text, sizeof text);
        return text;
    }
    HWND tip = nullptr;
};

TEST_F(OwnTooltip, TheClassRunsTheOwnProcedure) {
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), QW_TOOLTIP_CLASS, &wc));
    EXPECT_EQ(wc.lpfnWndProc, QWTooltipProc);
    ASSERT_NE(make_tip(0), nullptr);
    // make_tip passes neither WS_POPUP nor WS_EX_TOPMOST, so the control must have added them
    // itself.
    EXPECT_TRUE(GetWindowLongA(tip, GWL_STYLE) & WS_POPUP);
    EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(OwnTooltip, ToolsNeedTheFortyByteDescription) {
    make_tip(0);
    HWND tool = child("Static", SS_NOTIFY, 50, 50, 100, 30);
    // Everything but the size of 44 is valid, so the refusal can come from the size alone. The
    // same structure serves for the deletion below once its size is 40.
    Tool40 t{44, TTF_IDISHWND, parent, reinterpret_cast<UINT_PTR>(tool), {}, nullptr, const_cast<char*>("x")};
    EXPECT_EQ(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&t)), 0);
    EXPECT_EQ(SendMessageA(tip, TTM_ADDTOOLA, 0, 0), 0);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
    EXPECT_EQ(add(parent, tool, "x"), 1);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    t.cbSize = 40;
    SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&t));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

TEST_F(OwnTooltip, HoverAndTimerShowTheTipWithoutItsAmpersands) {
    struct Case {
        DWORD style;
        const char* expected;
    };
    for (const Case c : {Case{0, "Save && go"}, Case{TTS_NOPREFIX, "S&ave &&& go"}}) {
        SCOPED_TRACE(c.style);
        Owner::codes.clear();
        make_tip(c.style);
        HWND tool = child("Static", SS_NOTIFY, 50, 50, 100, 30);
        add(parent, tool, "S&ave &&& go");
        hover(tool, {60, 60});
        EXPECT_TRUE(IsWindowVisible(tip));
        // Without TTS_NOPREFIX a single ampersand is dropped and a pair becomes one: "S&ave" gives
        // "Save", and "&&&" gives "&" from the pair and nothing from the third. With the style the
        // text stays as given.
        EXPECT_EQ(tip_text(), std::string(c.style ? c.expected : "Save & go"));
        // The text came with the tool, so the owner is not asked for it and hears of the showing
        // alone.
        EXPECT_EQ(Owner::codes, std::vector<int>{static_cast<int>(TTN_SHOW)});
        RECT r{};
        GetWindowRect(tip, &r);
        // The tip's top lies 20 pixels under the pointer: 80 for a pointer at 60.
        EXPECT_EQ(r.top, 60 + 20);
        // Any other mouse message hides the tip and tells the owner.
        MSG click{tool, WM_LBUTTONDOWN, 0, 0, 0, {60, 60}};
        SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&click));
        EXPECT_FALSE(IsWindowVisible(tip));
        EXPECT_EQ(Owner::codes.back(), static_cast<int>(TTN_POP));
        // The next round makes a new tip with another style, so this one and its tool must go
        // first.
        DestroyWindow(tip);
        tip = nullptr;
        DestroyWindow(tool);
    }
}

TEST_F(OwnTooltip, NearTheScreensBottomTheTipShowsAbovePointer) {
    const int screen_h = GetSystemMetrics(SM_CYSCREEN);
    // A topmost strip along the screen's last 40 rows, so that a pointer 10 pixels from the bottom
    // is over the tool.
    HWND low = CreateWindowExA(WS_EX_TOPMOST, qw_test::kParentClass, "", WS_POPUP | WS_VISIBLE, 0, screen_h - 40, 200,
                               40, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    make_tip(0);
    add(parent, low, "Bottom");
    hover(low, {30, screen_h - 10});
    ASSERT_TRUE(IsWindowVisible(tip));
    RECT r{};
    GetWindowRect(tip, &r);
    // Below the pointer the top would be at screen_h + 10, off the screen. Above it, the tip's
    // lower edge ends 5 pixels over the pointer: a tip 17 high starts at screen_h - 32.
    EXPECT_EQ(r.top, screen_h - 10 - (r.bottom - r.top) - 5);
    DestroyWindow(tip);
    tip = nullptr;
    DestroyWindow(low);
}

TEST_F(OwnTooltip, CallbackTextsAreAskedOfTheOwner) {
    make_tip(0);
    HWND tool = child("Static", SS_NOTIFY, 50, 50, 100, 30);
    // LPSTR_TEXTCALLBACKA is a marker value and not a string, so it must never be read as text.
    add(parent, tool, LPSTR_TEXTCALLBACKA);
    hover(tool, {70, 65});
    EXPECT_EQ(tip_text(), "From the owner");
    const std::vector<int> expected = {static_cast<int>(TTN_NEEDTEXTA), static_cast<int>(TTN_SHOW)};
    // The order matters: the text has to be there before the tip is measured and shown.
    EXPECT_EQ(Owner::codes, expected);
    // The pointer off the tool: timer 1 forgets it and nothing shows.
    SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
    // TTM_ACTIVATE with FALSE turns the control off, which also takes down a tip that is already
    // showing.
    EXPECT_FALSE(IsWindowVisible(tip));
}

// Beneath the tooltip's subclassing: whether the property is still there at WM_NCDESTROY.
struct ToolBeneath {
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_NCDESTROY)
            property_left = GetPropA(w, "TOOLTIPSUBCLASS") != nullptr;
        return CallWindowProcA(original, w, m, wp, lp);
    }
    static inline WNDPROC original = nullptr;
    // Starts as true, so the test also fails if WM_NCDESTROY never gets down to this procedure.
    static inline bool property_left = true;
};

TEST_F(OwnTooltip, SubclassedToolWindowsRelayTheirMouseAndLetGoAtNcDestroy) {
    make_tip(0);
    HWND tool = child("Static", SS_NOTIFY, 50, 50, 100, 30);
    // Installed before the tool is added, so that the tooltip's subclassing lies on top and hands
    // its messages down to this one.
    ToolBeneath::original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(tool, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ToolBeneath::proc)));
    add(parent, tool, "Sub", TTF_IDISHWND | TTF_SUBCLASS);
    EXPECT_NE(GetPropA(tool, "TOOLTIPSUBCLASS"), nullptr);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(tool, GWLP_WNDPROC)), QWTooltipSubclassProc);
    {
        // The block ends the recording before the tool is destroyed, so the messages of its
        // destruction stay out of the match.
        qwt::MessageRecorder rec;
        rec.Watch(tip, "tip");
        rec.Watch(tool, "tool");
        SendMessageA(tool, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        EXPECT_TRUE(rec.Matches({{"tool", WM_MOUSEMOVE}, {"tip", TTM_RELAYEVENT}}));
    }
    DestroyWindow(tool);
    // The subclassing has to remove its property before it passes WM_NCDESTROY on, not afterwards.
    EXPECT_FALSE(ToolBeneath::property_left);
}

}  // namespace
