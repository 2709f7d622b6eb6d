/* Pictures into device contexts: a bitmap stretched into a rectangle, for the grid's row
 * indicator and the controls. A metafile device context has no bitmap of its own to be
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

} // extern "C"
