// Stand-ins of the window procedures of the layer's classes until the window procedures land:
// the classes are registered with them, and every message takes the default processing.
// Replaced in place by the window procedures.
#include "windows/windowlayer.h"

LRESULT CALLBACK FN_WindowWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK FN_UserCustomWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}
