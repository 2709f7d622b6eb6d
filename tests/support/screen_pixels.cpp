// The screen's pixels under a window, copied into a DIB section of 32 bits a pixel; a window's own.
#include "tests/support/screen_pixels.h"

namespace qwt {

// Copies a window's pixels in two ways. ScreenPixels reads the screen's DC, so whatever covers the
// window is in the result; CopyWindowPixels reads the window's own DC into a target the caller
// provides.
std::vector<uint32_t> ScreenPixels(HWND window, int* width, int* height)
{
    RECT r{};
    GetWindowRect(window, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    std::vector<uint32_t> pixels;
    // If GetWindowRect fails, r is still zero and the answer is empty.
    if (*width <= 0 || *height <= 0)
        return pixels;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = *width;
    info.bmiHeader.biHeight = -*height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, *width, *height, screen, r.left, r.top, SRCCOPY);
        GdiFlush();
        const auto* first = static_cast<const uint32_t*>(bits);
        // Copied out because the bitmap's memory goes with DeleteObject below. If the bitmap
        // cannot be made, the vector stays empty although the size is set.
        pixels.assign(first, first + static_cast<size_t>(*width) * *height);
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

void CopyWindowPixels(HWND window, HDC target, int x, int y)
{
    RECT r{};
    GetWindowRect(window, &r);
    HDC own = GetWindowDC(window);
    // A window DC starts at the frame's corner, hence source (0, 0).
    BitBlt(target, x, y, r.right - r.left, r.bottom - r.top, own, 0, 0, SRCCOPY);
    ReleaseDC(window, own);
    GdiFlush();
}

}  // namespace qwt
