// What the shipped post-back tests share: a host window, a grid window of qwrfeng.dll made from a
// syntax text under it, and the grid's page.
#ifndef QW_TESTS_GRID_WEB_SHIPPED_SHIPPED_GRID_H
#define QW_TESTS_GRID_WEB_SHIPPED_SHIPPED_GRID_H

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "grid/model/model.h"
#include "grid/view/view.h"
#include "tests/support/page_context.h"

namespace qwt {

// A top-level window of a class of its own, for the grid windows to live in.
inline HWND ShippedHost(const char* class_name)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = class_name;
    RegisterClassA(&wc);
    return CreateWindowA(class_name, "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, wc.hInstance,
                         nullptr);
}

// A grid window of the syntax under the host; null (with the compiler's message) when it fails.
inline HWND ShippedGrid(HWND host, const std::string& syntax)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* grid = rfCompile(syntax.c_str(), error, nullptr, 0);
    EXPECT_NE(grid, nullptr) << error << "\n" << syntax;
    if (!grid)
        return nullptr;
    HWND w = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD, 0, 0, 300, 200, host, reinterpret_cast<HMENU>(7), nullptr,
                              grid);
    if (!w)
        rfFree(grid);
    return w;
}

inline std::string ShippedPage(HWND w)
{
    char* text = rfDescribe(w, "rowframe.data.html");
    std::string page = text ? text : "";
    if (text)
        rfStgFree(w, text);
    return page;
}

}  // namespace qwt

#endif
