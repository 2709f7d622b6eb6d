/* Test support of the grid data tests: a window of a test class whose extra word 0 holds a grid
 * instance, standing in for the grid window class until the presentation makes it. */
#ifndef QW_TESTS_GRID_DATA_GRID_TEST_WINDOW_H
#define QW_TESTS_GRID_DATA_GRID_TEST_WINDOW_H

#include <windows.h>

namespace qwt {

/* The class of the test grid windows (registered on first use): 4 extra bytes, default procedure. */
inline const char* gridTestWindowClass()
{
    static const char* const name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.cbWndExtra = 4;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "qwTestGridWindow";
        RegisterClassA(&wc);
        return wc.lpszClassName;
    }();
    return name;
}

/* A test grid window holding the instance (the instance's window becomes it). */
inline HWND makeGridTestWindow(RF_INSTANCE* instance, HWND parent, DWORD style, int id)
{
    HWND window = CreateWindowA(gridTestWindowClass(), "", style, 0, 0, 10, 10, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SetWindowLongA(window, 0, reinterpret_cast<LONG>(instance));
    instance->hwnd = window;
    return window;
}

} // namespace qwt

#endif
