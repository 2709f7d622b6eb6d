// What the screen shows of a window, for the pictures scripts take of an application and the
// tests that look at it from outside as a person does.
#ifndef QW_TESTS_SUPPORT_SCREEN_PIXELS_H
#define QW_TESTS_SUPPORT_SCREEN_PIXELS_H

#include <windows.h>

#include <cstdint>
#include <vector>

namespace qwt {

// The screen's pixels under the window (its frame included), 32 bits a pixel (0x00RRGGBB),
// top-down; empty when the window has no area.
std::vector<uint32_t> ScreenPixels(HWND window, int* width, int* height);

}  // namespace qwt

#endif
