// For tests of palette displays (run by an entry that starts an X display of 8 bits and sets
// QW_EXPECT_PALETTE, tests/windows/at_8bit.sh): whether this run is one, whether the system
// palette holds a colour, and a canvas that stands for the display.
//
// A window's own pixels cannot show a realised palette here: Wine draws the windows of an 8-bit
// display through a surface whose colour table stays the default palette's, so that a colour set
// on a window reads back as the nearest of those whatever palette is realised (GetNearestColor with
// a picture's palette selected and realised answers black for its (10, 20, 30)). The canvas is a
// bitmap of 8 bits whose colour table is the system palette as it is when the canvas is made: what
// is drawn on it is mapped to the palette's entries, as a palette device maps it.
#ifndef QW_TESTS_SUPPORT_PALETTE_DISPLAY_H
#define QW_TESTS_SUPPORT_PALETTE_DISPLAY_H

#include <windows.h>

#include <stdlib.h>

namespace qw_test {

inline bool palette_display_expected() { return getenv("QW_EXPECT_PALETTE") != nullptr; }

inline bool system_palette_holds(COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    PALETTEENTRY entries[256] = {};
    const UINT n = GetSystemPaletteEntries(screen, 0, 256, entries);
    ReleaseDC(nullptr, screen);
    for (UINT i = 0; i < n; ++i)
        if (RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue) == colour)
            return true;
    return false;
}

class SystemPaletteCanvas {
public:
    SystemPaletteCanvas(int width, int height)
    {
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info = {};
        info.header = {sizeof(BITMAPINFOHEADER), width, -height, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
        HDC screen = GetDC(nullptr);
        PALETTEENTRY entries[256] = {};
        GetSystemPaletteEntries(screen, 0, 256, entries);
        for (int i = 0; i < 256; ++i)
            info.colours[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        dc_ = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~SystemPaletteCanvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    SystemPaletteCanvas(const SystemPaletteCanvas&) = delete;
    SystemPaletteCanvas& operator=(const SystemPaletteCanvas&) = delete;
    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

}  // namespace qw_test

#endif
