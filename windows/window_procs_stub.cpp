// Stand-in of the custom visual user object's procedure until the control procedures land: the
// class "FNUDO390" is registered with it, and every message takes the default processing.
// Replaced in place by the control procedures.
#include "windows/windowlayer.h"

LRESULT CALLBACK FN_UserCustomWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}
