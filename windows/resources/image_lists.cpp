// Pictures added to the image lists of controls (picture lists, list views, tree views): a name
// loaded as a bitmap, an icon or a pointer through the session's shared resources, the list made
// on the first picture at the size asked for (or the picture's own), bitmaps brought to the list's
// size and added with their mask colour.
//
// Relies on the shared resources of this folder and the platform's image lists (controls).
#include "windows/windowlayer.h"

#include "controls/controls.h"
#include "foundation/foundation.h"
#include "objects/instances/local/local.h"

namespace qw::windows {

namespace {

// A stored colour with this bit is no colour: the bitmap's own transparent colour applies.
constexpr unsigned long kNoColour = 0x20000000;

struct Picture {
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;  // an icon or a pointer
    unsigned long transparent = 0;
    int width = 0, height = 0;
};

bool load_icon(Picture& p, HICON icon, int width, int height)
{
    if (!icon)
        return false;
    p.icon = icon;
    p.width = width;
    p.height = height;
    return true;
}

// The picture of a name: a bitmap, else the icons (the small one first when asked for), else a
// pointer.
bool load_picture(obthis* s, HWND window, const char* name, long& small, int width, int height, Picture& p)
{
    if ((p.bitmap = FN_ResCreateBitmap(s, window, name)) != nullptr) {
        p.transparent = FN_ResFind(s, window, name, 0);
        BITMAP info = {};
        GetObjectA(p.bitmap, sizeof info, &info);
        p.width = info.bmWidth;
        p.height = info.bmHeight;
        return true;
    }
    const int small_x = GetSystemMetrics(SM_CXSMICON), small_y = GetSystemMetrics(SM_CYSMICON);
    const int icon_x = GetSystemMetrics(SM_CXICON), icon_y = GetSystemMetrics(SM_CYICON);
    if (osNewShell && ((width == small_x && height == small_y) || (width == 0 && height == 0)))
        small = 1;
    if (small && load_icon(p, FN_ResLoadSmallIcon(s, window, name), small_x, small_y))
        return true;
    const bool halved = small && !osNewShell;
    if (load_icon(p, FN_ResLoad(s, window, name), halved ? icon_x / 2 : small ? small_x : icon_x,
                  halved ? icon_y / 2 : small ? small_y : icon_y))
        return true;
    if (!small && osNewShell && load_icon(p, FN_ResLoadSmallIcon(s, window, name), small_x, small_y))
        return true;
    return load_icon(p, FN_ResCursorGet(s, window, name), GetSystemMetrics(SM_CXCURSOR),
                     GetSystemMetrics(SM_CYCURSOR));
}

// The colour flags of a new list: a mask plus the screen's colour depth.
UINT list_flags()
{
    HDC screen = GetDC(nullptr);
    const int depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    const UINT colour = depth >= 32 ? ILC_COLOR32 : depth >= 24 ? ILC_COLOR24 : depth >= 16 ? ILC_COLOR16
                        : depth >= 8 ? ILC_COLOR8 : 0;
    return ILC_MASK | colour;
}

// A copy of the bitmap at the size given.
HBITMAP stretched(HBITMAP source, int from_x, int from_y, int to_x, int to_y)
{
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    HBITMAP made = CreateCompatibleBitmap(screen, to_x, to_y);
    if (from && to && made) {
        HGDIOBJ old_from = SelectObject(from, source), old_to = SelectObject(to, made);
        SetStretchBltMode(to, COLORONCOLOR);
        StretchBlt(to, 0, 0, to_x, to_y, from, 0, 0, from_x, from_y, SRCCOPY);
        SelectObject(from, old_from);
        SelectObject(to, old_to);
    }
    if (from)
        DeleteDC(from);
    if (to)
        DeleteDC(to);
    ReleaseDC(nullptr, screen);
    return made;
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

extern "C" long QWAPI FN_ImageListAddPicture(obthis* s, OB_RTINST* object, unsigned long first_field, HWND window,
                                            const char* name, long* width, long* height, long* mask_colour,
                                            QWImageList list, QWImageList* new_list, long small)
{
    if (!s || !name || !width || !height || !mask_colour)
        return -1;
    if (object) {
        *width = ob_get_int_field(s, object, first_field);
        *height = ob_get_int_field(s, object, first_field + 1);
        *mask_colour = ob_get_long_field(s, object, first_field + 2);
    }
    Picture p;
    if (!load_picture(s, window, name, small, *width, *height, p))
        return -1;
    if (!list) {
        const int x = *width > 0 ? *width : p.width, y = *height > 0 ? *height : p.height;
        list = QWImageList_Create(x, y, list_flags(), 1, 1);
        if (!list) {
            FN_ResRelease(s, p.bitmap ? static_cast<HANDLE>(p.bitmap) : static_cast<HANDLE>(p.icon));
            return -1;
        }
        if (new_list)
            *new_list = list;
        *width = x;
        *height = y;
        if (object) {
            ob_set_int_field(s, object, first_field, x);
            ob_set_int_field(s, object, first_field + 1, y);
        }
    }
    int list_x = 0, list_y = 0;
    QWImageList_GetIconSize(list, &list_x, &list_y);
    int index = -1;
    if (p.icon) {
        index = QWImageList_ReplaceIcon(list, -1, p.icon);
        FN_ResRelease(s, p.icon);
    } else {
        HBITMAP image = p.bitmap;
        if (p.width != list_x || p.height != list_y)
            image = stretched(p.bitmap, p.width, p.height, list_x, list_y);
        const unsigned long mask = static_cast<unsigned long>(*mask_colour);
        if (!image)
            index = -1;
        else if (!(mask & kNoColour))
            index = QWImageList_AddMasked(list, image, FN_ColorResolve(mask));
        else if (p.transparent & kNoColour)
            index = QWImageList_AddMasked(list, image, p.transparent & 0xFFFFFF);
        else
            index = QWImageList_Add(list, image, nullptr);
        if (image && image != p.bitmap)
            DeleteObject(image);
        FN_ResRelease(s, p.bitmap);
    }
    return index < 0 ? -1 : index + 1;
}
