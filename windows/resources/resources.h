/* Stock resources and colours of the window layer: the stored colour value and its resolution,
 * the three stock-name tables (pictures, icons, pointers) and the session's shared, counted
 * brushes, fonts, pointers, icons and bitmaps. Part of the window layer's front door
 * (windows/windowlayer.h); include that.
 *
 * Relies on the session's window-layer record (its resource list), the foundation's lists and
 * storage and the custom controls' font creation. */
#ifndef QW_WINDOWS_RESOURCES_RESOURCES_H
#define QW_WINDOWS_RESOURCES_RESOURCES_H

#include <windows.h>

#include "controls/controls.h"
#include "foundation/qwapi.h"
#include "objects/objects.h"

/* Flags of a stored colour value, tested in this order by FN_ColorResolve. */
#define FN_COLOUR_WINDOW 0x40000000UL        /* COLOR_WINDOW */
#define FN_COLOUR_WINDOW_TEXT 0x02000000UL   /* COLOR_WINDOWTEXT */
#define FN_COLOUR_WORKSPACE 0x10000000UL     /* COLOR_APPWORKSPACE; for the MDI client: no brush */
#define FN_COLOUR_BUTTON_FACE 0x04000000UL   /* COLOR_BTNFACE */
#define FN_COLOUR_SYSTEM_INDEX 0x08000000UL  /* the low 24 bits index a system colour */
#define FN_COLOUR_TRANSPARENT 0x20000000UL   /* tested by the users of the value, before resolving */

/* Kinds of a shared resource entry. */
enum FN_RESOURCE_KIND {
    FN_RES_BITMAP = 1,
    FN_RES_BRUSH = 2,
    FN_RES_POINTER = 3,
    FN_RES_FONT = 4,
    FN_RES_ICON = 5,
    FN_RES_SMALL_ICON = 6,
    FN_RES_BITMAP_3D = 7
};

/* One shared resource of a session, in the window-layer record's resource list. */
struct FN_SHARED_RESOURCE {
    long kind;
    long keep;           /* 0: the handle is destroyed with the last reference */
    HANDLE handle;
    long references;
    unsigned long extra; /* a bitmap's transparent colour with FN_COLOUR_TRANSPARENT, else 0 */
    void* key;           /* the name, the resolved brush colour, or a copy of the LOGFONT */
};
static_assert(sizeof(FN_SHARED_RESOURCE) == 24, "FN_SHARED_RESOURCE: six words");

/* A row of a stock table. */
struct FN_STOCK_ENTRY {
    const char* name;
    unsigned short id;
};

/* Counts of the stock tables. */
#define FN_STOCK_PICTURE_COUNT 462
#define FN_STOCK_ICON_COUNT 35
#define FN_STOCK_POINTER_COUNT 15
/* The picture shown for every picture that cannot be loaded (entry 0 of the picture table). */
#define FN_PICTURE_NOT_FOUND "NotFound!"
/* Resources of qwcore named before the tables: the no-symbol icon and pointer, the link pointer. */
#define FN_RES_NOSYMBOL_ID 300
#define FN_RES_HYPERLINK_CURSOR_ID 301

QW_EXTERN_C_BEGIN

/* The Windows colour (0x00BBGGRR) of a stored colour value; FN_ResGetColor is the same. */
COLORREF QWAPI FN_ColorResolve(unsigned long colour);
COLORREF QWAPI FN_ResGetColor(unsigned long colour);

/* Stock tables: ids by name (any case; 0 when unknown), the picture name at 0 to 461 (else
 * null), and the tables with their counts. */
unsigned short QWAPI FN_ResGetBitmapID(const char* name);
const char* QWAPI FN_ResGetBitmapName(long index);
unsigned short QWAPI FN_ResGetIconID(const char* name);
unsigned short QWAPI FN_ResGetCursorID(const char* name);
const FN_STOCK_ENTRY* QWAPI FN_ResGetBitmapTable(long* count);
const FN_STOCK_ENTRY* QWAPI FN_ResGetIconTable(long* count);
const FN_STOCK_ENTRY* QWAPI FN_ResGetCursorTable(long* count);

/* Shared resources of the session, each get paired with one FN_ResRelease. */
HBRUSH QWAPI FN_ResBrushGet(obthis* s, unsigned long colour);
/* Writes the character set derived from the face name into the description before keeping it. */
HFONT QWAPI FN_ResFontGet(obthis* s, LOGFONTA* font);
HCURSOR QWAPI FN_ResCursorGet(obthis* s, HWND window, const char* name);
HICON QWAPI FN_ResLoad(obthis* s, HWND window, const char* name);
HICON QWAPI FN_ResLoadSmallIcon(obthis* s, HWND window, const char* name);
HBITMAP QWAPI FN_ResCreateBitmap(obthis* s, HWND window, const char* name);
/* The same, a separate shared bitmap (kind 7) with its greys mapped to the 3D colours. */
HBITMAP QWAPI FN_ResCreateBitmap3D(obthis* s, HWND window, const char* name);
/* A new shared kind-7 bitmap of the small icon size: the name's small icon (else its icon) drawn
 * on the button face; null when the name gives no icon. */
HBITMAP QWAPI FN_ResCreateBitmapFromIcon(obthis* s, HWND window, const char* name);
/* The transparent word of the shared bitmap of that name (kind 7 with the flag, else 1), no
 * reference taken; 0 when there is none. */
unsigned long QWAPI FN_ResFind(obthis* s, HWND window, const char* name, long three_d);
/* 1 when the handle was a shared resource with references left; at the last one it is destroyed. */
long QWAPI FN_ResRelease(obthis* s, HANDLE handle);
long QWAPI FN_ResDestroy(obthis* s, HANDLE handle);
HICON QWAPI FN_ResCopyIcon(obthis* s, void* unused, HICON icon);

/* A picture added to a control's image list: the name as a bitmap (stretched to the list's size,
 * masked with the mask colour, or with its own transparent colour when the mask colour is none),
 * else as an icon (the small one first with the small flag, which a requested size of 0 by 0 or
 * of the small icon sets under the new shell), else as a pointer. With an object the width, height
 * and mask colour come from its fields first_field, + 1 and + 2 (the mask also into *mask_colour),
 * else from the three words. Without a list one is made at that size (the picture's own where 0),
 * handed out in *new_list, and its size written back into the words and the object's fields. The
 * 1-based index of the picture, or -1 when the name loads as nothing. */
long QWAPI FN_ImageListAddPicture(obthis* s, OB_RTINST* object, unsigned long first_field, HWND window,
                                  const char* name, long* width, long* height, long* mask_colour, QWImageList list,
                                  QWImageList* new_list, long small);

QW_EXTERN_C_END

namespace qw::windows {
/* Names compared without case, multibyte-aware in a multibyte process. */
bool names_equal_nocase(const char* a, const char* b);
/* The number of shared resources of the session (tests). */
long shared_resource_count(obthis* s);
/* The image-list colour flags for a screen depth (bits per pixel times planes). */
unsigned image_list_colour_flags(int depth);
}  // namespace qw::windows

#endif
