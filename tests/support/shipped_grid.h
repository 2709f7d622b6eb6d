// For tests of the shipped engine (qwrfeng.dll linked by name): a shown host window, a grid window
// of a syntax text under it, and the grid's Describe and Modify as texts.
#ifndef QW_TESTS_SUPPORT_SHIPPED_GRID_H
#define QW_TESTS_SUPPORT_SHIPPED_GRID_H

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "grid/model/model.h"
#include "grid/view/view.h"

namespace shipped {

class Host {
public:
    Host()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "qw_shipped_grid_host";
        RegisterClassA(&wc);
        window = CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr, nullptr,
                               wc.hInstance, nullptr);
        ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    ~Host() { DestroyWindow(window); }
    HWND window = nullptr;
};

// A shown grid window of the syntax (width x height, no border), null with the compiler's text
// reported; the caller destroys it.
inline HWND GridWindow(HWND host, const std::string& syntax, int width, int height)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* instance = rfCompile(syntax.c_str(), error, nullptr, 0);
    EXPECT_NE(instance, nullptr) << error;
    if (!instance)
        return nullptr;
    HWND w = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, host,
                              reinterpret_cast<HMENU>(7), nullptr, instance);
    if (!w)
        rfFree(instance);
    else
        UpdateWindow(w);
    return w;
}

// The grid's Describe answer to the request.
inline std::string Describe(HWND w, const std::string& request)
{
    char* text = rfDescribe(w, request.c_str());
    std::string answer = text ? text : "(null)";
    rfStgFree(w, text);
    return answer;
}

// The grid's Modify: its error text, empty for none.
inline std::string Modify(HWND w, const std::string& statement)
{
    char* error = rfModify(w, statement.c_str());
    std::string text = error ? error : "";
    rfStgFree(w, error);
    return text;
}

} // namespace shipped

#endif
