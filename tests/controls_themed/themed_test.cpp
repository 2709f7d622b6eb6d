// The theme helper and the part wrappers in a program with a manifest: IsThemed follows the
// system's visual style, and the parts are drawn through the visual-styles library.
#include <gtest/gtest.h>

#include <windows.h>

#include "controls/theme/theme.h"
#include "controls/theme_parts.h"
#include "foundation/foundation.h"

namespace {

// Runs the theme helper and the part wrappers against the live system. The fixture gives the test
// a popup window that is never shown and a helper, and skips the test where no visual style is
// active. The test then draws a button, a tab and a spin control into a 100 x 50 memory bitmap,
// checking the result codes.
class Themed : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QwThemedTestWindow";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        probe = new QWXPThemeHelp();
        // A skip here leaves out the test body, but TearDown still runs and frees both the window
        // and the helper.
        if (!probe->IsThemeActive() || !probe->IsAppThemed())
            GTEST_SKIP() << "no visual style is active on this system";
    }
    void TearDown() override {
        delete probe;
        DestroyWindow(window);
    }
    HWND window = nullptr;
    // Stays null when the window assertion ends SetUp early, so the delete in TearDown does
    // nothing.
    QWXPThemeHelp* probe = nullptr;
};

TEST_F(Themed, TheProgramIsThemedAndPartsDrawThroughTheLibrary) {
    EXPECT_EQ(QWXPThemeHelp::HasAppManifest(), 1);
    EXPECT_EQ(QWXPThemeHelp::IsThemed(), 1);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's context, as a new memory context holds a monochrome bitmap and would
    // yield another.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 50);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT r{0, 0, 80, 30};

    ThemeButton* button = ThemeButton_Construct(nullptr, window);
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->GetTheme(), nullptr);
    EXPECT_EQ(button->Draw(dc, 1, &r), S_OK);
    EXPECT_EQ(button->DrawBackground(dc, 1, 1, &r, nullptr, RGB(255, 255, 255), 200), S_OK);
    RECT content{};
    EXPECT_EQ(button->ContentRect(dc, 1, &r, &content), S_OK);
    // The rectangle is 80 wide, so the button's borders must take off at least one pixel.
    EXPECT_LT(content.right - content.left, 80);
    // A theme change opens the data again.
    button->OnMessage(WM_THEMECHANGED);
    EXPECT_NE(button->GetTheme(), nullptr);
    EXPECT_EQ(button->Draw(dc, 1, &r), S_OK);
    ThemePart_Destroy(button);

    ThemeTab* tab = ThemeTab_Construct(nullptr, window);
    EXPECT_EQ(ThemeTab_DrawBodyAndPane(tab, dc, &r), S_OK);
    EXPECT_EQ(tab->part, 9);
    ThemePart_Destroy(tab);

    ThemeSpin* spin = ThemeSpin_Construct(nullptr, window);
    // Comes before the draws, which pass a null rectangle of their own.
    ThemeSpin_SplitRect(spin, &r);
    EXPECT_EQ(ThemeSpin_DrawUp(spin, dc, 1, nullptr), S_OK);
    EXPECT_EQ(ThemeSpin_DrawDown(spin, dc, 1, nullptr), S_OK);
    ThemePart_Destroy(spin);

    // A bitmap cannot be deleted while selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

}  // namespace
