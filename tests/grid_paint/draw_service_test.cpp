// Themed drawing in the program without a manifest: never themed while no manifest is found, the
// cached answer forgotten with the last theme object, and the visual-styles library taken from
// the system folder only.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "controls/theme/theme.h"
#include "grid/view/paint/draw_service.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

// The full path of the running executable, from which the tests below derive the names of the
// files they put beside it.
std::string programPath()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

CRFCTRL_DrawService* serviceOf(const qwt::GridWindow& grid)
{
    return static_cast<rf_rendering_engine*>(grid.instance()->screen_renderer)->drawService();
}

// The probe is gone when this returns, so the call leaves no live theme object behind; the
// manifest test requires a live count of 0 right after it.
bool styleActive()
{
    QWXPThemeHelp probe;
    return probe.IsThemeActive() && probe.IsAppThemed();
}

TEST(ThemedDrawing, WithoutAManifestTheGridDrawsClassic)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, gw::kSyntax);
    EXPECT_EQ(serviceOf(grid), nullptr);
    // A theme object is held while the question is asked, so the 0 is the answer given with the
    // theme support loaded.
    QWXPThemeHelp live;
    EXPECT_EQ(rfThemeActive(), 0);
}

TEST(ThemedDrawing, AManifestFilePutBesideTheProgramCountsAtTheNextLoad)
{
    if (!styleActive())
        GTEST_SKIP() << "no visual style is active on this system";
    ASSERT_EQ(qw::theme::cache_state().live, 0);
    {
        // This is the only theme object, and the end of its scope drops the cached answer. If it
        // lived on, the manifest written next would go unnoticed.
        QWXPThemeHelp first;
        EXPECT_EQ(rfThemeActive(), 0);
        EXPECT_TRUE(qw::theme::cache_state().manifest_known);
    }
    const std::string manifest = programPath() + ".manifest";
    // The file stays empty: its presence alone turns the answer to 1.
    HANDLE file = CreateFileA(manifest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    {
        QWXPThemeHelp second; // a new load: the answer is computed again
        EXPECT_EQ(rfThemeActive(), 1);
        qwt::GridHost host;
        qwt::GridWindow grid(host, gw::kSyntax);
        CRFCTRL_DrawService* service = serviceOf(grid);
        ASSERT_NE(service, nullptr);
        EXPECT_NE(service->buttonTheme(), nullptr);
        EXPECT_NE(service->comboboxTheme(), nullptr);
        EXPECT_NE(service->editTheme(), nullptr);
        EXPECT_EQ(service->GetTheme(), nullptr);
        EXPECT_EQ(service->tracking.row, -1);
        EXPECT_EQ(service->tracking.column, -1);
    }
    // The second object ended with its scope, so the third computes the answer afresh and finds no
    // manifest.
    DeleteFileA(manifest.c_str());
    QWXPThemeHelp third;
    EXPECT_EQ(rfThemeActive(), 0);
}

TEST(ThemedDrawing, TheLibraryComesFromTheSystemFolder)
{
    // A file of the library's name beside the program is never what gets loaded.
    std::string planted = programPath();
    // Adding 1 keeps the backslash: "C:\t\a.exe" gives "C:\t\UxTheme.dll".
    planted = planted.substr(0, planted.find_last_of('\\') + 1) + "UxTheme.dll";
    HANDLE file = CreateFileA(planted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // The 13 characters are no loadable image, so picking this file up could not yield a module
    // handle.
    WriteFile(file, "not a library", 13, &written, nullptr);
    CloseHandle(file);
    {
        QWXPThemeHelp helper;
        HMODULE library = qw::theme::cache_state().library;
        ASSERT_NE(library, nullptr);
        char loaded[MAX_PATH] = "", system[MAX_PATH] = "";
        GetModuleFileNameA(library, loaded, MAX_PATH);
        GetSystemDirectoryA(system, MAX_PATH);
        // A prefix test that ignores case: for "C:\Windows\system32" the first 19 characters of
        // the loaded path are compared.
        EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, loaded, static_cast<int>(strlen(system)), system,
                                 -1),
                  CSTR_EQUAL)
            << loaded;
    }
    DeleteFileA(planted.c_str());
}

} // namespace
