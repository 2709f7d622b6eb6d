// Registration of every custom window class in one step at load, and their unregistration in one
// step at unload; the tab container class is registered here.
// Relies on: the common-controls binding of the image list, the class registry, the later
// modules' registration pairs.
#include <windows.h>

#include "controls/class_registry.h"
#include "controls/controls.h"
#include "controls/imagelist_comctl.h"
#include "controls/later_classes.h"
#include "foundation/foundation.h"

namespace {

constexpr unsigned kNewShellMajor = 4;

// A flag, not a count: however often registration was called, the first unregistration removes the
// classes.
bool g_registered = false;

int register_tab_container() {
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets any module of the process create this window without naming the module
    // that registered it.
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = qwTabProc;
    wc.hInstance = qw::controls::module_instance();
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    wc.lpszClassName = QW_TAB_CONTAINER_CLASS;
    if (RegisterClassA(&wc))
        return 1;
    // No class took the brush over, so it is still ours to delete.
    DeleteObject(wc.hbrBackground);
    return 0;
}

void unregister_tab_container() {
    WNDCLASSA wc{};
    HINSTANCE module = qw::controls::module_instance();
    if (GetClassInfoA(module, QW_TAB_CONTAINER_CLASS, &wc) && wc.hbrBackground)
        DeleteObject(wc.hbrBackground);
    UnregisterClassA(QW_TAB_CONTAINER_CLASS, module);
}

}  // namespace

extern "C" {

int QWAPI QWC_RegisterAllClasses(HINSTANCE module) {
    if (g_registered)
        return 1;
    // Must precede register_tab_container, which registers under the module instance stored here.
    qw::controls::set_module_instance(module);
    // GetVersion has the major version in its lowest byte: 3.51 gives the low word 0x3303, so 3
    // and a result of 0; 4.10 gives 0x0A04, so 4 and a result of 1.
    osNewShell = LOBYTE(LOWORD(GetVersion())) >= kNewShellMajor ? 1 : 0;
    QWImageList_LoadComCtl();
    QWTabControl_Register();
    QWPropSheet_Initialize();
    QWColorWell_Register();
    QWButtonPalette_Register();
    QWButtonDD_Register();
    QWTreeView_Register();
    QWListView_Register();
    QWHeader_Register();
    QWTooltips_Register();
    QWCheckList_Register();
    // The only step whose outcome the caller is told.
    int result = register_tab_container();
    g_registered = true;
    return result;
}

void QWAPI QWC_UnregisterAllClasses(void) {
    if (!g_registered)
        return;
    QWCheckList_Unregister();
    QWTooltips_Unregister();
    QWHeader_Unregister();
    QWListView_Unregister();
    QWTreeView_Unregister();
    QWButtonDD_Unregister();
    QWToolBar_Unregister();
    QWColorWell_Unregister();
    QWButtonPalette_Unregister();
    QWPropSheet_Terminate();
    QWTabControl_Unregister();
    // The binding loaded before the control classes is freed only after their unregistrations
    // above.
    QWImageList_FreeComCtl();
    unregister_tab_container();
    // Clearing the flag lets a later call register everything again.
    g_registered = false;
}

int QWAPI shRegisterSharedClasses(HINSTANCE module) { return QWC_RegisterAllClasses(module); }

void QWAPI shUnregisterSharedClasses(HINSTANCE) { QWC_UnregisterAllClasses(); }

}  // extern "C"
