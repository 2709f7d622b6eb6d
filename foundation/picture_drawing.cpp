/* Pictures into device contexts: a bitmap stretched into a rectangle, for the grid's row
 * indicator and the controls; a bitmap stretched into a new one of another size; a rectangle of a
 * device context redrawn in the disabled look (the grid's buttons). A metafile device context has no bitmap of its own to be
 * compatible with, so the source is then made compatible with the screen. Relies on GDI only. */
#include "foundation/drawing.h"

extern "C" {

void QWAPI osPictureDraw(HDC dc, HBITMAP bitmap, int x, int y, int width, int height)
{
    if (!dc || !bitmap)
        return;
    BITMAP info{};
    if (!GetObjectA(bitmap, sizeof info, &info))
        return;
    const bool metafile = GetObjectType(dc) == OBJ_ENHMETADC || GetObjectType(dc) == OBJ_METADC;
    HDC source = CreateCompatibleDC(metafile ? nullptr : dc);
    if (!source)
        return;
    HGDIOBJ old = SelectObject(source, bitmap);
    const int mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, x, y, width, height, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SetStretchBltMode(dc, mode);
    SelectObject(source, old);
    DeleteDC(source);
}

HBITMAP QWAPI osPictureSize(HDC dc, HBITMAP bitmap, int width, int height)
{
    if (!bitmap || width <= 0 || height <= 0)
        return nullptr;
    BITMAP info{};
    if (!GetObjectA(bitmap, sizeof info, &info))
        return nullptr;
    HDC screen = GetDC(nullptr);
    HDC reference = dc && GetObjectType(dc) == OBJ_DC ? dc : screen;
    HDC source = CreateCompatibleDC(reference);
    HDC target = CreateCompatibleDC(reference);
    /* the new bitmap takes the colour format of the device the picture is shown on */
    HBITMAP sized = CreateCompatibleBitmap(reference, width, height);
    if (source && target && sized) {
        HGDIOBJ old_source = SelectObject(source, bitmap);
        HGDIOBJ old_target = SelectObject(target, sized);
        SetStretchBltMode(target, COLORONCOLOR);
        StretchBlt(target, 0, 0, width, height, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        SelectObject(source, old_source);
        SelectObject(target, old_target);
    } else if (sized) {
        DeleteObject(sized);
        sized = nullptr;
    }
    if (source)
        DeleteDC(source);
    if (target)
        DeleteDC(target);
    ReleaseDC(nullptr, screen);
    return sized;
}

void QWAPI osDisableSrcImage(void*, void*, HDC dc, int left, int top, int right, int bottom)
{
    const int width = right - left, height = bottom - top;
    if (!dc || width <= 0 || height <= 0)
        return;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP copy = memory ? CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (copy && bits) {
        HGDIOBJ old = SelectObject(memory, copy);
        BitBlt(memory, 0, 0, width, height, dc, left, top, SRCCOPY);
        GdiFlush();
        /* every pixel becomes a light grey of its brightness: 128 for black up to 255 for white */
        auto* pixel = static_cast<unsigned char*>(bits);
        for (int i = 0; i < width * height; ++i, pixel += 4) {
            const int luma = (pixel[2] * 30 + pixel[1] * 59 + pixel[0] * 11) / 100;
            const auto grey = static_cast<unsigned char>(128 + luma / 2);
            pixel[0] = pixel[1] = pixel[2] = grey;
        }
        BitBlt(dc, left, top, width, height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
    }
    if (copy)
        DeleteObject(copy);
    if (memory)
        DeleteDC(memory);
}

} // extern "C"
