/* Dialog services for tools: centring, and the dialog and show-window calls that go through the
 * three-dimensional look library when a host has already loaded it, and otherwise through the
 * runtime's own look (controls/), which tells the host's enable-modeless callback before and after
 * a modal dialog as every other modal dialog of the runtime does. */
#include "controls/controls.h"
#include "database/dbi/internal.h"
#include "foundation/foundation.h"
#include "foundation/companions.h"

namespace {

typedef INT_PTR(WINAPI* DialogBoxFn)(HINSTANCE, long, HWND, DLGPROC);
typedef INT_PTR(WINAPI* DialogBoxParamFn)(HINSTANCE, long, HWND, DLGPROC, LPARAM);
typedef BOOL(WINAPI* ShowWindowFn)(HWND, long);

FARPROC look_entry(const char* name)
{
    HMODULE module = os_loaded_companion("qwctl90.dll");
    return module ? GetProcAddress(module, name) : nullptr;
}

} // namespace

long QWAPI DBI_DialogBoxCenter(HWND window)
{
    RECT rect;
    if (window == nullptr || !GetWindowRect(window, &rect))
        return 0;
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    return 0;
}

long QWAPI DBI_QWC_DialogBox(HINSTANCE instance, long id, HWND owner, DLGPROC procedure, INT_PTR* result)
{
    INT_PTR answer;
    if (auto fn = reinterpret_cast<DialogBoxFn>(reinterpret_cast<void*>(look_entry("QWC_DIALOGBOX"))))
        answer = fn(instance, id, owner, procedure);
    else
        answer = QWC_DialogBox(instance, static_cast<WORD>(id & 0xFFFF), owner, procedure);
    if (result != nullptr)
        *result = answer;
    return 0;
}

long QWAPI DBI_QWC_DialogBoxParam(HINSTANCE instance, long id, HWND owner, DLGPROC procedure, LPARAM parameter,
                                  INT_PTR* result)
{
    INT_PTR answer;
    if (auto fn = reinterpret_cast<DialogBoxParamFn>(reinterpret_cast<void*>(look_entry("QWC_DIALOGBOXPARAM"))))
        answer = fn(instance, id, owner, procedure, parameter);
    else
        answer = QWC_DialogBoxParam(instance, static_cast<WORD>(id & 0xFFFF), owner, procedure, parameter);
    if (result != nullptr)
        *result = answer;
    return 0;
}

long QWAPI DBI_QWC_ShowWindow(HWND window, long command)
{
    if (auto fn = reinterpret_cast<ShowWindowFn>(reinterpret_cast<void*>(look_entry("QWC_SHOWWINDOW"))))
        return fn(window, command) ? 1 : 0;
    return QWC_ShowWindow(window, command) ? 1 : 0;
}
