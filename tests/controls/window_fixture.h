// Windows of the controls' tests: a visible top-level parent at the screen's corner with child
// controls, and pixel reads of what was painted on them.
#ifndef QW_TESTS_CONTROLS_WINDOW_FIXTURE_H
#define QW_TESTS_CONTROLS_WINDOW_FIXTURE_H

#include <windows.h>

#include <gtest/gtest.h>

namespace qw_test {

inline const char* kParentClass = "QwControlsTestParent";

inline void register_parent_class() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kParentClass;
    RegisterClassA(&wc);  // a second registration fails harmlessly
}

inline HWND make_top_level() {
    register_parent_class();
    HWND w = CreateWindowExA(WS_EX_TOPMOST, kParentClass, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(w);
    return w;
}

// One visible parent per test suite (a top-level window costs the display a round trip to make
// and take down); each test's children go at its end, and a subclassed parent is put back.
class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared_parent = make_top_level(); }
    static void TearDownTestSuite() {
        DestroyWindow(shared_parent);
        shared_parent = nullptr;
    }
    void SetUp() override {
        parent = shared_parent;
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        while (HWND c = GetWindow(shared_parent, GW_CHILD))
            DestroyWindow(c);
        if (HANDLE saved = GetPropA(shared_parent, "MAINPROC3D")) {
            SetWindowLongPtrA(shared_parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
            RemovePropA(shared_parent, "MAINPROC3D");
            RemovePropA(shared_parent, "SHADOW3D");
        }
    }
    HWND child(const char* cls, DWORD style, int x, int y, int w, int h, const char* text = "") {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }
    static void pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    static COLORREF pixel(HWND window, int x, int y) {
        HDC dc = GetDC(window);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return c;
    }
    static inline HWND shared_parent = nullptr;
    HWND parent = nullptr;
};

}  // namespace qw_test

#endif
