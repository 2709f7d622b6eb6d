// A tree window of the class browser for the tests, and readers of its items.
#ifndef QW_TESTS_OLE_BROWSER_TREE_H
#define QW_TESTS_OLE_BROWSER_TREE_H

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "controls/controls.h"

namespace oletest {

// A popup tree window run by the browser's tree procedure, of a window class registered once.
inline HWND MakeBrowserTree()
{
    WNDCLASSA form = {};
    if (!GetClassInfoA(GetModuleHandleA(nullptr), "QwBrowserTestTree", &form)) {
        form.lpfnWndProc = QWTreeProc;
        form.cbWndExtra = sizeof(void*);
        form.hInstance = GetModuleHandleA(nullptr);
        form.lpszClassName = "QwBrowserTestTree";
        RegisterClassA(&form);
    }
    return CreateWindowA("QwBrowserTestTree", "", WS_POPUP | TVS_HASBUTTONS, 0, 0, 300, 300, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

inline std::string ItemText(HWND tree, HTREEITEM item)
{
    char text[256] = {};
    TVITEMA form = {};
    form.mask = TVIF_TEXT | TVIF_HANDLE;
    form.hItem = item;
    form.pszText = text;
    form.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&form));
    return text;
}

inline HTREEITEM Next(HWND tree, HTREEITEM item, UINT how)
{
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

}  // namespace oletest

#endif
