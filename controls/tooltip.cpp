// The tooltip class "QWTooltips16_90": a global copy of the common-controls tooltip class, or the
// platform's own tooltip procedure.
// Relies on: the class registry.
#include <windows.h>

#include "controls/class_registry.h"
#include "controls/controls.h"
#include "controls/later_classes.h"

namespace {
constexpr const char* kSystemTooltipClass = "tooltips_class32";
}  // namespace

extern "C" {

LRESULT CALLBACK QWTooltipProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}

int QWAPI QWTooltips_Register(void) {
    WNDCLASSA own{};
    own.style = CS_GLOBALCLASS;
    own.lpfnWndProc = QWTooltipProc;
    own.cbWndExtra = sizeof(void*);
    own.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    own.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    return qw::controls::register_copy_or_own(kSystemTooltipClass, QW_TOOLTIP_CLASS, own) != 0;
}

void QWAPI QWTooltips_Unregister(void) { qw::controls::unregister_class(QW_TOOLTIP_CLASS); }

}  // extern "C"
