// What the screen shows of a window, for the pictures scripts take of an application and the
// tests that look at it from outside as a person does; and what a window of the test's own process
// holds itself, whatever lies over it on the shared display.
#ifndef QW_TESTS_SUPPORT_SCREEN_PIXELS_H
#define QW_TESTS_SUPPORT_SCREEN_PIXELS_H

#include <windows.h>

#include <cstdint>
#include <vector>

namespace qwt {

// The screen's pixels under the window (its frame included), 32 bits a pixel (0x00RRGGBB),
// top-down; empty when the window has no area.
std::vector<uint32_t> ScreenPixels(HWND window, int* width, int* height);

// The pixels of a window of this process (its frame, its client area and its child windows, as
// drawn) copied into the device context at (x, y). The window's own DC is read, not the screen's:
// a window of another program that lies over it (every test program shares one display) does not
// show. A pop-up the window owns is a window of its own, copied by a call of its own.
void CopyWindowPixels(HWND window, HDC target, int x, int y);

}  // namespace qwt

#endif
