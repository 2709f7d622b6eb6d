// A memory context with a 32-bit DIB section selected, for pixel checks of drawing code: what is
// drawn into it reads back exactly, whatever the display's format.
#ifndef QW_TESTS_SUPPORT_DIB_CANVAS_H
#define QW_TESTS_SUPPORT_DIB_CANVAS_H

#include <windows.h>

namespace qw_test {

inline constexpr COLORREF kSentinel = RGB(1, 2, 3);

// A memory context with a w x h 32-bit DIB section selected, filled with the sentinel colour.
class Canvas {
public:
    Canvas(int w, int h) : dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, w, h};
        HBRUSH b = CreateSolidBrush(kSentinel);
        FillRect(dc_, &all, b);
        DeleteObject(b);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }
    void set(int x, int y, COLORREF c) { SetPixel(dc_, x, y, c); }
    // Lets the bitmap go from the context (for calls that select it elsewhere).
    void release() { SelectObject(dc_, old_); }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

}  // namespace qw_test

#endif
