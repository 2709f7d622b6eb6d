// Images of a window or of the whole screen, made for printing: a snapshot of the window's client
// area (drawn by the window itself through WM_PRINTCLIENT, so a covered or off-screen window is
// still whole; read from the screen when it draws nothing) or of the screen, scaled to the size
// asked for. The record is an osImageRecord of one frame, freed with osImageDestroy.
// Relies on the storage contexts.
#include "foundation/pictures.h"

#include <string.h>

namespace {

// The client area's pixels (or the screen's) in a bitmap compatible with the screen.
HBITMAP snapshot(HWND window, long* width, long* height)
{
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (window && !GetClientRect(window, &area))
        return nullptr;
    *width = area.right - area.left;
    *height = area.bottom - area.top;
    if (*width <= 0 || *height <= 0)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, *width, *height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    bool drawn = false;
    if (window) {
        PatBlt(memory, 0, 0, *width, *height, WHITENESS);
        drawn = PrintWindow(window, memory, PW_CLIENTONLY) != 0;
    }
    if (!drawn) {
        HDC source = GetDC(window);
        BitBlt(memory, 0, 0, *width, *height, source, 0, 0, SRCCOPY);
        ReleaseDC(window, source);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// The snapshot stretched to the size asked for.
HBITMAP scaled(HBITMAP source, long source_width, long source_height, long width, long height)
{
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old_from = SelectObject(from, source), old_to = SelectObject(to, bitmap);
    SetStretchBltMode(to, HALFTONE);
    SetBrushOrgEx(to, 0, 0, nullptr);
    StretchBlt(to, 0, 0, width, height, from, 0, 0, source_width, source_height, SRCCOPY);
    SelectObject(from, old_from);
    SelectObject(to, old_to);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

}  // namespace

QW_EXTERN_C osImageRecord* QWAPI osImageCreateWindow(const osImageWindowRequest* request, HWND window)
{
    if (!request || !request->storage || request->width <= 0 || request->height <= 0)
        return nullptr;
    long width = 0, height = 0;
    HBITMAP shot = snapshot(window, &width, &height);
    if (!shot)
        return nullptr;
    HBITMAP bitmap = scaled(shot, width, height, request->width, request->height);
    DeleteObject(shot);
    if (!bitmap)
        return nullptr;
    qwstg_context* storage = request->storage;
    auto* image = static_cast<osImageRecord*>(qwstg_alc(storage, sizeof(osImageRecord), nullptr));
    if (image) {
        memset(image, 0, sizeof *image);
        image->storage = storage;
        image->frames = static_cast<HBITMAP*>(qwstg_alc(storage, sizeof(HBITMAP), nullptr));
        image->delays = static_cast<long*>(qwstg_alc(storage, sizeof(long), nullptr));
    }
    if (!image || !image->frames || !image->delays) {
        DeleteObject(bitmap);
        osImageDestroy(image);
        return nullptr;
    }
    image->width = request->width;
    image->height = request->height;
    image->frames[0] = bitmap;
    image->delays[0] = 0;
    image->frame_count = 1;
    image->bitmap = bitmap;
    return image;
}
