// The edit mask's spin buttons in a program with a manifest: under the visual style they are the
// style's spin parts, pixel for pixel as DrawThemeBackground draws them here, pressed while held;
// and the themed edit's selection in bytes under a double-byte code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <uxtheme.h>
#include <vssym32.h>

#include <cstdio>
#include <string>
#include <vector>

#include "controls/theme/theme.h"
#include "tests/support/dib_canvas.h"
#include "values/editmask.h"

namespace {

using qw_test::Canvas;

// The canvas's pixels, row by row.
std::vector<COLORREF> pixels(const Canvas& c, int w, int h) {
    GdiFlush();
    std::vector<COLORREF> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(c.at(x, y));
    return out;
}

// Empty when the two pictures are equal; else how many pixels differ and the first of them.
std::string difference(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b, int width) {
    size_t count = 0, first = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i] && count++ == 0)
            first = i;
    if (count == 0 && a.size() == b.size())
        return {};
    char text[128];
    std::snprintf(text, sizeof text, "%zu pixels differ, the first at (%zu, %zu): %08lx, not %08lx", count,
                  first % width, first / width, static_cast<unsigned long>(a[first]),
                  static_cast<unsigned long>(b[first]));
    return text;
}

class ThemedEditMask : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(QWE_RegisterClasses(GetModuleHandleA(nullptr)), 1); }
    static void TearDownTestSuite() { QWE_UnregisterClasses(GetModuleHandleA(nullptr)); }

    void SetUp() override {
        if (!IsThemeActive() || !IsAppThemed())
            GTEST_SKIP() << "no visual style is active on this system";
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QwThemedEditMaskParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 200, 60, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (parent)
            DestroyWindow(parent);
    }

    // The style's spin parts drawn by the test over the button face, split as the control splits
    // its buttons: the upper one ends at (height + 1) / 2, the lower one takes as much below.
    std::vector<COLORREF> reference(HWND spin, int w, int h, int up_state, int down_state) {
        Canvas c(w, h);
        RECT all{0, 0, w, h};
        FillRect(c.dc(), &all, GetSysColorBrush(COLOR_BTNFACE));
        const int middle = (h + 1) / 2;
        RECT upper{0, 0, w, middle}, lower{0, middle, w, 2 * middle < h ? 2 * middle : h};
        HTHEME theme = OpenThemeData(spin, L"Spin");
        EXPECT_NE(theme, nullptr);
        EXPECT_EQ(DrawThemeBackground(theme, c.dc(), SPNP_UP, up_state, &upper, nullptr), S_OK);
        EXPECT_EQ(DrawThemeBackground(theme, c.dc(), SPNP_DOWN, down_state, &lower, nullptr), S_OK);
        CloseThemeData(theme);
        return pixels(c, w, h);
    }

    static std::vector<COLORREF> printed(HWND spin, int w, int h) {
        Canvas c(w, h);
        SendMessageA(spin, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(c.dc()), PRF_CLIENT);
        return pixels(c, w, h);
    }

    HWND parent = nullptr;
};

TEST_F(ThemedEditMask, SpinButtonsAreTheStylesSpinPartsAndShowThePress) {
    QWE_CREATE_RECORD r{};
    r.mask = "0";
    r.kind = QWE_KIND_NUMBER;
    r.initial = "1";
    r.options = QWE_OPT_SPIN;
    HWND edit = CreateWindowExA(0, QWE_CLASS_NAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 120, 24, parent, nullptr,
                                GetModuleHandleA(nullptr), &r);
    ASSERT_NE(edit, nullptr);
    HWND spin = FindWindowExA(edit, nullptr, QWE_SPIN_CLASS_NAME, nullptr);
    ASSERT_NE(spin, nullptr);
    RECT client;
    GetClientRect(spin, &client);
    const int w = client.right, h = client.bottom;
    ASSERT_GT(w, 4);
    ASSERT_GT(h, 4);

    const std::vector<COLORREF> shown = printed(spin, w, h);
    EXPECT_EQ(difference(shown, reference(spin, w, h, UPS_NORMAL, DNS_NORMAL), w), "");
    // Not the classic arrows: the comparison above would prove nothing if both looked alike.
    Canvas classic(w, h);
    FillRect(classic.dc(), &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT up = client, down = client;
    up.bottom = h / 2;
    down.top = up.bottom;
    DrawFrameControl(classic.dc(), &up, DFC_SCROLL, DFCS_SCROLLUP);
    DrawFrameControl(classic.dc(), &down, DFC_SCROLL, DFCS_SCROLLDOWN);
    EXPECT_NE(difference(shown, pixels(classic, w, h), w), "");

    // Held down, the lower button is the pressed part; released, the normal one again.
    // The pointer is put where the press is: taking the capture tells the spin where it is.
    POINT at{2, h - 2};
    ClientToScreen(spin, &at);
    SetCursorPos(at.x, at.y);
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, h - 2));
    EXPECT_EQ(GetCapture(), spin);
    char text[8] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "0") << "the press stepped down once";
    EXPECT_EQ(difference(printed(spin, w, h), reference(spin, w, h, UPS_NORMAL, DNS_PRESSED), w), "");
    SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(2, h - 2));
    EXPECT_EQ(difference(printed(spin, w, h), shown, w), "");
    DestroyWindow(edit);
}

// Under a double-byte code page (the controls_themed_cp932 entry) the themed edit counts
// characters, and a selection in bytes takes whole characters: bytes 2 to 6 over two
// double-byte characters and "ab" are characters 1 to 4.
TEST(ThemedMultibyteSelection, BytesBecomeTheCharactersTheyCover) {
    if (!IsDBCSLeadByte(0x82))
        GTEST_SKIP() << "the ANSI code page is not code page 932 in this run";
    HWND edit = CreateWindowExA(0, "EDIT", "\x82\xA0\x82\xA2" "ab", WS_POPUP, 0, 0, 120, 24, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    QWXPSetSel(edit, 2, 6);
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 4u);
    QWXPGetSel(edit, &start, &end);
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 6u);
    DestroyWindow(edit);
}

}  // namespace
