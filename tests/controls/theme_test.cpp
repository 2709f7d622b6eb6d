// The theme helper and the part wrappers without a manifest (this program has none): the library's
// life with the live helpers, the absent answers of the forwarding operations, the caches; the
// spin split; and the edit selection in bytes, checked on the messages the edit control receives.
#include <gtest/gtest.h>

#include <windows.h>

#include "controls/theme/theme.h"
#include "controls/theme_parts.h"
#include "foundation/foundation.h"
#include "tests/controls/window_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

namespace theme = qw::theme;

// The checks follow one load from start to end. No entry is resolved before the first helper, the
// entries come with it, a second helper only raises the count, and the end of the last one empties
// the caches again.
TEST(ThemeHelper, TheLibraryLivesWithTheHelpersAndItsAnswersAreCachedPerLoad) {
    // A helper left alive by an earlier test in this process would keep the library loaded and
    // spoil the checks for null entries, so the test stops here in that case.
    ASSERT_EQ(theme::cache_state().live, 0);
    for (int e = 0; e < theme::kEntryCount; ++e)
        EXPECT_EQ(theme::entry(static_cast<theme::Entry>(e)), nullptr) << e;
    EXPECT_EQ(QWXPThemeHelp::IsThemed(), 0);
    {
        QWXPThemeHelp helper;
        ASSERT_NE(theme::cache_state().library, nullptr) << "UxTheme.dll did not load with all its entries";
        for (int e = 0; e < theme::kEntryCount; ++e)
            EXPECT_NE(theme::entry(static_cast<theme::Entry>(e)), nullptr) << e;
        EXPECT_EQ(QWXPThemeHelp::HasAppManifest(), 0);
        // The call is made for its effect on the cache, and its answer is not checked. The two
        // flags below show that this question and the manifest question were both remembered.
        QWXPThemeHelp::CommonControls6();
        EXPECT_TRUE(theme::cache_state().manifest_known);
        EXPECT_TRUE(theme::cache_state().common_controls_known);
        EXPECT_EQ(QWXPThemeHelp::IsThemed(), 0);  // no manifest, whatever the theme
        {
            QWXPThemeHelp second;
            // The second helper ends at the brace below, which brings the count back to 1, so the
            // library must still be there afterwards.
            EXPECT_EQ(theme::cache_state().live, 2);
        }
        EXPECT_NE(theme::cache_state().library, nullptr);
    }
    const auto after = theme::cache_state();
    EXPECT_EQ(after.live, 0);
    EXPECT_EQ(after.library, nullptr);
    EXPECT_FALSE(after.manifest_known);
    EXPECT_FALSE(after.common_controls_known);
}

TEST(ThemeHelper, WithoutTheLibraryEveryOperationGivesItsAbsentAnswer) {
    QWXPThemeHelp helper;
    // Unloading by hand while the helper lives sends the operations below down their path without
    // entries.
    helper.UnloadThemeLibrary();
    HDC screen = GetDC(nullptr);
    RECT r{0, 0, 10, 10};
    SIZE size{};
    EXPECT_EQ(helper.OpenTheme(nullptr, L"Button"), E_FAIL);
    EXPECT_EQ(helper.CloseTheme(), E_FAIL);
    EXPECT_EQ(helper.DrawBackground(screen, 1, 1, &r, nullptr, QW_THEME_NO_FILL, 100), E_FAIL);
    EXPECT_EQ(helper.DrawBackground(screen, 1, 1, &r, nullptr, QW_THEME_NO_FILL, 200), E_FAIL);
    EXPECT_EQ(helper.DrawText(screen, 1, 1, L"x", 1, 0, 0, &r, QW_THEME_NO_FILL, 100), E_FAIL);
    EXPECT_EQ(helper.GetPartSize(screen, 1, 1, static_cast<RECT*>(nullptr), TS_TRUE, &size), E_FAIL);
    EXPECT_EQ(helper.GetSysColor(COLOR_WINDOW), 0u);
    EXPECT_EQ(helper.GetSysColorBrush(COLOR_WINDOW), nullptr);
    EXPECT_EQ(helper.GetSysBool(0), FALSE);
    EXPECT_EQ(helper.IsBackgroundPartiallyTransparent(1, 1), FALSE);
    EXPECT_EQ(helper.IsPartDefined(1, 1), FALSE);
    EXPECT_EQ(helper.GetAppProperties(), 0u);
    EXPECT_EQ(helper.GetWindowTheme(nullptr), nullptr);
    EXPECT_EQ(helper.IsAppThemed(), FALSE);
    EXPECT_EQ(helper.IsThemeActive(), FALSE);
    EXPECT_EQ(helper.IsDialogTextureEnabled(nullptr), FALSE);
    // There is no answer to compare here; the call just has to return without the library.
    helper.SetAppProperties(0);
    EXPECT_EQ(helper.SetWindowTheme(nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(helper.DrawParentBackground(nullptr, screen, &r), E_FAIL);
    ReleaseDC(nullptr, screen);
}

TEST(ThemeParts, SpinSplitAndDrawsWithoutTheLibrary) {
    ThemeSpin* spin = ThemeSpin_Construct(nullptr, nullptr);
    ASSERT_NE(spin, nullptr);
    const RECT r{0, 0, 15, 21};
    // A height of 21 cannot be halved evenly. The upper half gets 0 to 11 and the lower 11 to 21,
    // so the odd pixel goes to the upper one.
    ThemeSpin_SplitRect(spin, &r);
    EXPECT_EQ(spin->upper.top, 0);
    EXPECT_EQ(spin->upper.bottom, 11);
    EXPECT_EQ(spin->lower.top, 11);
    EXPECT_EQ(spin->lower.bottom, 21);
    spin->UnloadThemeLibrary();
    HDC screen = GetDC(nullptr);
    // The draw fails, yet the part number is stored on the spin all the same: 2 after DrawDown, 3
    // after DrawUpHorz.
    EXPECT_EQ(ThemeSpin_DrawDown(spin, screen, 1, nullptr), E_FAIL);
    EXPECT_EQ(spin->part, 2);
    EXPECT_EQ(ThemeSpin_DrawUpHorz(spin, screen, 1, &r), E_FAIL);
    EXPECT_EQ(spin->part, 3);
    ReleaseDC(nullptr, screen);
    ThemePart_Destroy(spin);
    // The spin counts as a live helper itself, and unloading the library by hand must not have
    // upset that count.
    EXPECT_EQ(theme::cache_state().live, 0);
}

class EditSelection : public qw_test::WindowTest {
protected:
    void TearDown() override {
        // The switch is shared by the whole process, so it is put back even after a failed
        // assertion; otherwise the next test would start in the other counting mode.
        theme::set_edit_counts_characters(false);
        WindowTest::TearDown();
    }
};

TEST_F(EditSelection, WholeTextAndNoSelectionNeverReadTheText) {
    theme::set_edit_counts_characters(true);
    HWND edit = child("Edit", ES_AUTOHSCROLL, 10, 10, 200, 24, "abcdefgh");
    qwt::MessageRecorder rec;
    rec.Watch(edit, "edit");
    rec.Also({WM_GETTEXT, WM_GETTEXTLENGTH});
    QWXPSetSel(edit, 0, -1);
    QWXPSetSel(edit, -1, 0);
    EXPECT_TRUE(rec.Matches({{"edit", EM_SETSEL, 0}, {"edit", EM_SETSEL, static_cast<WPARAM>(-1)}}));
    rec.Clear();
    // Any other selection reads the text to convert the positions (the same in a single-byte
    // code page).
    QWXPSetSel(edit, 2, 6);
    EXPECT_TRUE(rec.Matches({{"edit", WM_GETTEXTLENGTH}, {"edit", WM_GETTEXT}, {"edit", EM_SETSEL, 2}}));
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (!IsDBCS()) {
        EXPECT_EQ(start, 2u);
        EXPECT_EQ(end, 6u);
    }
}

TEST_F(EditSelection, LineLengthOfAOneCharacterLine) {
    HWND edit = child("Edit", ES_MULTILINE, 10, 10, 200, 60, "a\r\nbcd");
    for (bool counts : {false, true}) {
        theme::set_edit_counts_characters(counts);
        EXPECT_EQ(QWXPLineLength(edit, 0), 1) << counts;
    }
    // The caret's line.
    SendMessageA(edit, EM_SETSEL, 4, 4);
    // In the text, a, CR and LF take positions 0 to 2, so position 4 is the c of "bcd". The index
    // -1 asks for the line of the caret, which is 3 long.
    EXPECT_EQ(QWXPLineLength(edit, -1), 3);
}

}  // namespace
