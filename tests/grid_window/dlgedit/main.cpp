// The dialog-editor stand-in of the grid window tests, built as dlgedit.exe: a frame window of its
// own class holding a grid placed by window text (style 0x80) whose object loads without rows.
// The grid sees that it runs in the dialog editor and inserts two empty rows; the program ends
// with the grid's row count as its exit code (-1 when something could not be made).
#include <windows.h>

#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace {

const char kSyntax[] = "release 9;\ndetail(height=80)\ntable(column=(type=long name=a))\n"
                       "column(band=detail id=1 name=a x=1 y=1 width=50 height=20)\n";

RF_INSTANCE* load(const char* const*, long, const char*, obthis*)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    return rfCompile(kSyntax, error, nullptr, 0);
}

} // namespace

int main()
{
    HINSTANCE module = GetModuleHandleA(nullptr);
    qw::qwrfeng::install_wiring();
    if (!rfEngineInit(module))
        return -1;
    RF_VIEW_HOOKS rows = rfViewHooks();
    rows.load_library = load;
    rfViewInstallHooks(rows);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = module;
    wc.lpszClassName = "qwDialogEditorFrame";
    if (!RegisterClassA(&wc))
        return -1;
    HWND frame = CreateWindowExA(0, wc.lpszClassName, "editor", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                 module, nullptr);
    HWND grid = CreateWindowExA(0, "qwrf90", "grids.dll(d_empty)", WS_CHILD | 0x80, 0, 0, 200, 100, frame, nullptr,
                                module, nullptr);
    if (!frame || !grid || !rfInstanceFromWindow(grid))
        return -1;
    /* the two posted insertions arrive through the queue */
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    int count = static_cast<int>(rfSendMessage(grid, 0x528, 0, 0));
    DestroyWindow(frame);
    rfEngineTerm();
    return count;
}
