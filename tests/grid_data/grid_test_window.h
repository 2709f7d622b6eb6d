/* Test support of the grid data tests: a window of a test class whose extra word 0 holds a grid
 * instance, standing in for the grid window class until the presentation makes it. */
#ifndef QW_TESTS_GRID_DATA_GRID_TEST_WINDOW_H
#define QW_TESTS_GRID_DATA_GRID_TEST_WINDOW_H

#include <windows.h>
#include <gtest/gtest.h>
#include "grid/data/data.h"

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

/* A grid compiled from a syntax in a test grid window, with its name index built and the rows of
 * its data section loaded. */
struct CompiledGridWindow {
    explicit CompiledGridWindow(const char* syntax, DWORD style = WS_OVERLAPPED)
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        inst = rfCompile(syntax, error, nullptr, 0);
        EXPECT_TRUE(inst) << error;
        w = makeGridTestWindow(inst, nullptr, style, 0);
        if (rfModelHooks().rebuild_name_index)
            rfModelHooks().rebuild_name_index(inst);
        rfLoadInitialRows(inst);
    }
    ~CompiledGridWindow()
    {
        inst->definition->tab_columns = nullptr;
        DestroyWindow(w);
        inst->hwnd = nullptr;
        inst->edit_hwnd = nullptr;
        rfFree(inst);
    }
    CompiledGridWindow(const CompiledGridWindow&) = delete;
    CompiledGridWindow& operator=(const CompiledGridWindow&) = delete;
    RF_INSTANCE* inst;
    HWND w;
};

} // namespace qwt

#endif
