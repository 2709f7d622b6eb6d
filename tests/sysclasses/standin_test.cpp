// The rich-text library's stand-in as the grid engine uses it: its window procedure attaches the
// window record at WM_CREATE (the procedure the engine reads at offset 390), keeps working after
// the caller gave its load of the library back, and removes the record at WM_NCDESTROY; loading the
// library registers the control's window class.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

namespace {

WNDPROC g_rtc = nullptr;
bool g_gone_at_ncdestroy = false;

// A window of the test's own class that hands every message to the library's procedure.
LRESULT CALLBACK host_procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    const LRESULT result = g_rtc(window, message, w, l);
    if (message == WM_NCDESTROY)
        g_gone_at_ncdestroy = GetPropA(window, "RTC") == nullptr;
    return result;
}

TEST(RichTextStandIn, TheWindowRecordLivesFromCreateToNcDestroy)
{
    HMODULE library = LoadLibraryA("qwrtc90.dll");
    ASSERT_NE(library, nullptr);
    g_rtc = reinterpret_cast<WNDPROC>(reinterpret_cast<void*>(GetProcAddress(library, "RTC_WndProc")));
    ASSERT_NE(g_rtc, nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = host_procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "sc_rtc_host";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND window = CreateWindowExA(0, "sc_rtc_host", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    HGLOBAL block = GetPropA(window, "RTC");
    ASSERT_NE(block, nullptr);
    void** words = static_cast<void**>(GlobalLock(block));
    ASSERT_NE(words, nullptr);
    ASSERT_NE(words[0], nullptr);
    WNDPROC procedure = nullptr;
    memcpy(&procedure, static_cast<const unsigned char*>(words[0]) + 390, sizeof procedure);
    GlobalUnlock(block);
    EXPECT_NE(procedure, nullptr);
    // The engine frees its load right after the creation: the window's procedure stays.
    FreeLibrary(library);
    EXPECT_NE(GetModuleHandleA("qwrtc90.dll"), nullptr);
    EXPECT_TRUE(SetWindowTextA(window, "still here"));
    char text[32] = {};
    GetWindowTextA(window, text, sizeof text);
    EXPECT_STREQ(text, "still here");
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(g_gone_at_ncdestroy);
    UnregisterClassA("sc_rtc_host", wc.hInstance);
}

TEST(RichTextStandIn, LoadingItRegistersTheControlsWindowClass)
{
    WNDCLASSA wc{};
    HMODULE library = LoadLibraryA("qwrtc90.dll");
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(GetClassInfoA(nullptr, "QWRTC80", &wc)) << "a global class, found without the library's instance";
    EXPECT_EQ(wc.style & CS_GLOBALCLASS, static_cast<UINT>(CS_GLOBALCLASS));
    EXPECT_EQ(reinterpret_cast<void*>(wc.lpfnWndProc),
              reinterpret_cast<void*>(GetProcAddress(library, "RTC_WndProc")));
    // A control made of it, as the window layer makes one (the creation record as parameter),
    // carries the window record.
    unsigned char record[146] = {};
    HWND control = CreateWindowExA(0, "QWRTC80", "", WS_POPUP, 0, 0, 80, 40, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), record);
    ASSERT_NE(control, nullptr);
    EXPECT_NE(GetPropA(control, "RTC"), nullptr);
    EXPECT_TRUE(DestroyWindow(control));
    FreeLibrary(library);
}

}  // namespace
