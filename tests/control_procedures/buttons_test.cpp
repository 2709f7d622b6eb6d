// Picture buttons in windows of qwcore.dll, in the old look and (the themed build of the program)
// the themed one: the hot look while the mouse is over the button, a double click flashed as a
// press, the theme helper following a change of the system's theme, and the themed frame drawn in
// the button's state.
#include <gtest/gtest.h>
#include <windows.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <vector>

#include "controls/theme_parts.h"
#include "tests/control_procedures/fixture.h"
#include "tests/support/message_recorder.h"

namespace {

using cptest::DllWindows;
using cptest::themed_program;

class PictureButtons : public DllWindows {
protected:
    void SetUp() override
    {
        if (themed_program() && !(IsThemeActive() && IsAppThemed()))
            GTEST_SKIP() << "no visual style is active on this system";
        DllWindows::SetUp();
    }
    // A window with a picture button (its stock picture "Custom001!"), placed away from the
    // cursor, which waits in the screen's corner.
    HWND open_button()
    {
        constexpr unsigned long kEnabled = 21, kText = 22, kPictureName = 26;
        qwt::PlaceCursor(0, 0);
        window = open({control(cptest::kPictureButton, 40, 40, 100, 40)
                           .set(kEnabled, 1)
                           .text(kText, "Go")
                           .text(kPictureName, "Custom001!")});
        if (!window)
            return nullptr;
        SetWindowPos(window, HWND_TOP, 100, 100, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        button = GetDlgItem(window, 1000);
        UpdateWindow(window);
        return button;
    }
    ThemeButton* theme() const
    {
        CTLDATA* r = FN_CtlFromHwnd(button);
        return r ? static_cast<ThemeButton*>(r->theme_helper) : nullptr;
    }
    // Waits (at most the milliseconds given) for a message that a timer posts.
    static void pump_until(const qwt::MessageRecorder& recorder, UINT message, int milliseconds)
    {
        for (int k = 0; k < milliseconds / 10; ++k) {
            qwt::MessageRecorder::Pump();
            for (const qwt::Step& step : recorder.Steps())
                if (step.message == message)
                    return;
            Sleep(10);
        }
    }

    HWND window = nullptr, button = nullptr;
};

// Themed, the mouse over the button makes it hot (drawn again) until the mouse leaves it, which the
// button asked to be told of; in the old look the button has no theme helper and nothing follows.
TEST_F(PictureButtons, TheMouseOverAThemedButtonMakesItHotUntilItLeaves)
{
    ASSERT_NE(open_button(), nullptr);
    ASSERT_EQ(theme() != nullptr, themed_program())
        << "a themed program's picture button draws through a theme helper";
    RECT box{};
    GetWindowRect(button, &box);
    qwt::MessageRecorder recorder;
    recorder.Watch(window, "w");
    recorder.Watch(button, "pb");
    recorder.Also({WM_MOUSELEAVE});
    qwt::PlaceCursor((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    qwt::MessageRecorder::Pump();
    const bool hot = theme() && theme()->hot;
    UpdateWindow(button);
    qwt::PlaceCursor(0, 0);
    pump_until(recorder, WM_MOUSELEAVE, themed_program() ? 2000 : 800);
    UpdateWindow(button);
    if (themed_program()) {
        EXPECT_TRUE(hot);
        EXPECT_TRUE(recorder.Matches(
            {{"pb", WM_PAINT}, {"w", WM_DRAWITEM}, {"pb", WM_MOUSELEAVE}, {"pb", WM_PAINT}, {"w", WM_DRAWITEM}}));
        EXPECT_FALSE(theme()->hot);
    } else {
        recorder.Also({WM_PAINT, WM_DRAWITEM});
        EXPECT_TRUE(recorder.Matches({})) << "no hot look, no leave tracking";
    }
}

// A double click on the owner-drawn button shows a press: its state set and cleared again.
TEST_F(PictureButtons, ADoubleClickFlashesTheButton)
{
    ASSERT_NE(open_button(), nullptr);
    qwt::MessageRecorder recorder;
    recorder.Watch(window, "w");
    recorder.Watch(button, "pb");
    SendMessageA(button, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(
        recorder.Matches({{"pb", WM_LBUTTONDBLCLK}, {"pb", BM_SETSTATE, TRUE}, {"pb", BM_SETSTATE, FALSE}}));
}

// A theme change reaches the button's helper, which opens its theme data again and has the
// button drawn anew; in the old look the helper made for the change is dropped again.
TEST_F(PictureButtons, AThemeChangeRenewsTheHelperOnlyWhileThemed)
{
    ASSERT_NE(open_button(), nullptr);
    ThemeButton* before = theme();
    qwt::MessageRecorder recorder;
    recorder.Watch(window, "w");
    recorder.Watch(button, "pb");
    SendMessageA(button, WM_THEMECHANGED, 0, 0);
    UpdateWindow(button);
    if (themed_program()) {
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(theme(), before) << "the same helper, told of the change";
        EXPECT_NE(theme()->GetTheme(), nullptr);
        EXPECT_TRUE(recorder.Matches({{"pb", WM_THEMECHANGED}, {"pb", WM_PAINT}, {"w", WM_DRAWITEM}}));
    } else {
        EXPECT_EQ(before, nullptr);
        EXPECT_EQ(theme(), nullptr) << "the old look keeps no helper";
        EXPECT_TRUE(recorder.Matches({{"pb", WM_THEMECHANGED}}));
    }
}

// A picture button is its window's default button only when its default field says so (its
// owner-drawn style shares the default style's bit).
TEST_F(PictureButtons, APictureButtonIsTheDefaultOnlyWhenItsFieldSaysSo)
{
    constexpr unsigned long kEnabled = 21, kText = 22, kDefault = 24;
    for (const long is_default : {0L, 1L}) {
        SCOPED_TRACE(is_default ? "default" : "not default");
        HWND w = open({control(cptest::kPictureButton, 40, 40, 100, 40)
                           .set(kEnabled, 1)
                           .set(kDefault, is_default)
                           .text(kText, "Go")});
        ASSERT_NE(w, nullptr);
        CTLDATA* r = FN_CtlFromHwnd(GetDlgItem(w, 1000));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(static_cast<const long*>(r->class_data)[1], is_default) << "the default look";
        EXPECT_EQ(FN_HasCurrentDefault(r->hwnd), is_default) << "the window's default button";
        DestroyWindow(w);
    }
}

#ifdef QW_THEMED_PROGRAM
// Themed, the button's frame is the visual style's push button in the button's state: hot while
// the mouse is over it, else normal; its border pixels are those the visual-styles library draws
// for that state (the face within is the button's own).
TEST_F(PictureButtons, AThemedButtonsFrameIsDrawnInItsState)
{
    ASSERT_NE(open_button(), nullptr);
    ASSERT_NE(theme(), nullptr);
    RECT client{};
    GetClientRect(button, &client);
    const int width = client.right, height = client.bottom;
    // The pixels of the second row, every seventh, of what `draw` draws into a bitmap of the
    // button's size.
    auto border = [&](auto draw) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = SelectObject(dc, bitmap);
        draw(dc);
        std::vector<COLORREF> pixels;
        for (int x = 0; x < width; x += 7)
            pixels.push_back(GetPixel(dc, x, 1));
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return pixels;
    };
    auto render = [&](bool hot) {
        theme()->hot = hot;
        return border([&](HDC dc) {
            DRAWITEMSTRUCT item{ODT_BUTTON, 1000, 0, ODA_DRAWENTIRE, 0, button, dc, client, 0};
            SendMessageA(window, WM_DRAWITEM, 1000, reinterpret_cast<LPARAM>(&item));
        });
    };
    auto reference = [&](int state) {
        return border([&](HDC dc) {
            HTHEME data = OpenThemeData(button, L"Button");
            if (IsThemeBackgroundPartiallyTransparent(data, BP_PUSHBUTTON, state))
                DrawThemeParentBackground(button, dc, &client);
            DrawThemeBackground(data, dc, BP_PUSHBUTTON, state, &client, &client);
            CloseThemeData(data);
        });
    };
    EXPECT_EQ(render(true), reference(PBS_HOT));
    EXPECT_EQ(render(false), reference(PBS_NORMAL));
}
#endif

}  // namespace
