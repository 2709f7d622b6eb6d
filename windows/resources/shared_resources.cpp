// The session's shared resources: brushes, fonts, pointers, icons and bitmaps made for controls,
// one counted entry per distinct resource in the window-layer record's resource list (made on
// first use, deleted when it empties), and the loaders behind each kind: stock names ending in
// "!" from the tables (system resources or qwcore's own), other names as files.
#include "windows/windowlayer.h"

#include <mbstring.h>
#include <string.h>

#include "controls/controls.h"
#include "foundation/foundation.h"

namespace qw::windows {

namespace {

// System resources and those of a module's resource section are shared by the platform: never
// destroyed. Files loaded here are.
constexpr long kKeep = 1;

bool names_equal(const char* a, const char* b)
{
    if (IsDBCS())
        return _mbscmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
    return strcmp(a, b) == 0;
}

bool is_named_kind(long kind)
{
    return kind == FN_RES_BITMAP || kind == FN_RES_POINTER || kind == FN_RES_ICON || kind == FN_RES_SMALL_ICON ||
           kind == FN_RES_BITMAP_3D;
}

shlist* resource_list(obthis* s, bool make)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec)
        return nullptr;
    if (!rec->shared_resources && make)
        rec->shared_resources = shlist_new(s->storage, nullptr);
    return rec->shared_resources;
}

FN_SHARED_RESOURCE* find_entry(obthis* s, long kind, const void* key)
{
    shlist* list = resource_list(s, false);
    if (!list)
        return nullptr;
    for (shlist_node* node = list->first; node; node = node->next) {
        auto* entry = static_cast<FN_SHARED_RESOURCE*>(node->data);
        if (entry->kind != kind)
            continue;
        if (kind == FN_RES_BRUSH ? entry->key == key
            : kind == FN_RES_FONT ? memcmp(entry->key, key, sizeof(LOGFONTA)) == 0
                                  : names_equal(static_cast<const char*>(entry->key), static_cast<const char*>(key)))
            return entry;
    }
    return nullptr;
}

// A new entry with one reference; the key is copied for names and fonts.
HANDLE enter(obthis* s, long kind, HANDLE handle, long keep, const void* key, unsigned long extra = 0)
{
    shlist* list = resource_list(s, true);
    auto* entry = static_cast<FN_SHARED_RESOURCE*>(qwstg_alc(s->storage, sizeof(FN_SHARED_RESOURCE), nullptr));
    if (!list || !entry)
        return handle;
    entry->kind = kind;
    entry->keep = keep;
    entry->handle = handle;
    entry->references = 1;
    entry->extra = extra;
    if (kind == FN_RES_FONT) {
        entry->key = qwstg_alc(s->storage, sizeof(LOGFONTA), nullptr);
        if (entry->key)
            memcpy(entry->key, key, sizeof(LOGFONTA));
    } else if (is_named_kind(kind)) {
        entry->key = qwstg_strdup(s->storage, static_cast<const char*>(key), nullptr);
    } else {
        entry->key = const_cast<void*>(key);
    }
    shlist_insert(list, entry);
    return handle;
}

void destroy_handle(const FN_SHARED_RESOURCE& entry)
{
    switch (entry.kind) {
    case FN_RES_BRUSH:
    case FN_RES_FONT: DeleteObject(entry.handle); return;
    case FN_RES_POINTER:
        if (!entry.keep)
            DestroyCursor(static_cast<HCURSOR>(entry.handle));
        return;
    case FN_RES_ICON:
    case FN_RES_SMALL_ICON:
        if (!entry.keep)
            DestroyIcon(static_cast<HICON>(entry.handle));
        return;
    default:
        if (!entry.keep)
            DeleteObject(entry.handle);
        return;
    }
}

bool empty_name(const char* name) { return !name || !*name; }

HINSTANCE runtime_instance(obthis* s)
{
    FN_RUNTIME_REC* rec = record_of(s);
    return rec ? rec->runtime_instance : nullptr;
}

// A stock id from 32512 is the system's; below, a resource of qwcore.
HANDLE load_stock(obthis* s, UINT type, unsigned short id, int cx, int cy)
{
    const bool system = id >= 32512;
    return LoadImageA(system ? nullptr : runtime_instance(s), MAKEINTRESOURCEA(id), type, cx, cy,
                      LR_SHARED | (cx ? 0 : LR_DEFAULTSIZE));
}

struct Loaded {
    HANDLE handle = nullptr;
    long keep = 0;
    unsigned long extra = 0;  // a picture file's transparent colour
};

// The folders of the session's libraries are searched for picture, icon and pointer files.
const char* const* library_search(obthis* s)
{
    FN_RUNTIME_REC* rec = record_of(s);
    return rec ? rec->liblist_copy : nullptr;
}

Loaded load_icon(obthis* s, const char* name, bool small)
{
    FN_RUNTIME_REC* rec = record_of(s);
    const int cx = small ? GetSystemMetrics(SM_CXSMICON) : 0, cy = small ? GetSystemMetrics(SM_CYSMICON) : 0;
    if (empty_name(name) || lstrcmpiA(name, "none!") == 0)
        return {};
    if (lstrcmpiA(name, "application!") == 0 || lstrcmpiA(name, "appicon!") == 0)
        return {rec ? (small ? rec->small_icon : rec->icon) : nullptr, kKeep};
    if (lstrcmpiA(name, "nosymbol!") == 0)
        return {load_stock(s, IMAGE_ICON, FN_RES_NOSYMBOL_ID, cx, cy), kKeep};
    if (strchr(name, '!')) {
        if (unsigned short id = FN_ResGetIconID(name))
            return {load_stock(s, IMAGE_ICON, id, cx, cy), kKeep};
    }
    if (small)
        return {osLoadIconEx(s->storage, nullptr, nullptr, name, 0, library_search(s), cx, cy), 0};
    return {osLoadIcon(s->storage, nullptr, nullptr, name, 0, library_search(s)), 0};
}

Loaded load_pointer(obthis* s, const char* name)
{
    if (empty_name(name))
        return {};
    if (lstrcmpiA(name, "nosymbol!") == 0)
        return {load_stock(s, IMAGE_CURSOR, FN_RES_NOSYMBOL_ID, 0, 0), kKeep};
    if (lstrcmpiA(name, "hyperlink!") == 0)
        return {load_stock(s, IMAGE_CURSOR, FN_RES_HYPERLINK_CURSOR_ID, 0, 0), kKeep};
    if (strchr(name, '!')) {
        if (unsigned short id = FN_ResGetCursorID(name))
            return {load_stock(s, IMAGE_CURSOR, id, 0, 0), kKeep};
    }
    return {osLoadCursor(s->storage, nullptr, nullptr, name, 0, library_search(s)), 0};
}

HANDLE get_named(obthis* s, long kind, const char* name, Loaded (*load)(obthis*, const char*))
{
    if (empty_name(name))
        return nullptr;
    if (FN_SHARED_RESOURCE* entry = find_entry(s, kind, name)) {
        ++entry->references;
        return entry->handle;
    }
    const Loaded loaded = load(s, name);
    return loaded.handle ? enter(s, kind, loaded.handle, loaded.keep, name, loaded.extra) : nullptr;
}

// A stock picture from qwcore's resources, else a picture file with its transparent colour.
Loaded load_bitmap(obthis* s, const char* name)
{
    if (strchr(name, '!')) {
        if (unsigned short id = FN_ResGetBitmapID(name))
            return {LoadBitmapA(runtime_instance(s), MAKEINTRESOURCEA(id)), 0};
    }
    osPictureRecord picture;
    if (!osLoadPicture(s->storage, nullptr, nullptr, name, &picture, library_search(s), 0, 0, 0, nullptr))
        return {};
    if (picture.palette)
        DeleteObject(picture.palette);
    qwstg_fee(s->storage, picture.info);
    qwstg_fee(s->storage, picture.bits);
    const unsigned long extra =
        (picture.flags & OS_PICTURE_TRANSPARENT) ? (picture.transparent | FN_COLOUR_TRANSPARENT) : 0;
    return {picture.bitmap, 0, extra};
}

// The character set a face name's suffix asks for, or -1.
int charset_of_face(const char* face)
{
    const size_t n = strlen(face);
    auto ends = [&](const char* suffix, size_t longer_than) {
        const size_t k = strlen(suffix);
        return n > longer_than && lstrcmpiA(face + n - k, suffix) == 0;
    };
    if (ends(" CE", 3))
        return EASTEUROPE_CHARSET;
    if (ends(" CYR", 3))
        return RUSSIAN_CHARSET;
    if (ends(" Greek", 6))
        return GREEK_CHARSET;
    if (ends(" TUR", 4))
        return TURKISH_CHARSET;
    return -1;
}

}  // namespace

long shared_resource_count(obthis* s)
{
    shlist* list = resource_list(s, false);
    return list ? shlist_get_count(list) : 0;
}

unsigned image_list_colour_flags(int depth)
{
    if (depth >= 32)
        return 33;
    if (depth >= 24)
        return 25;
    if (depth >= 16)
        return 17;
    if (depth >= 8)
        return 9;
    return 1;
}

}  // namespace qw::windows

using namespace qw::windows;

QW_EXTERN_C_BEGIN

HBRUSH QWAPI FN_ResBrushGet(obthis* s, unsigned long colour)
{
    if (!record_of(s))
        return nullptr;
    void* key = reinterpret_cast<void*>(colour);
    if (FN_SHARED_RESOURCE* entry = find_entry(s, FN_RES_BRUSH, key)) {
        ++entry->references;
        return static_cast<HBRUSH>(entry->handle);
    }
    HBRUSH brush;
    if (colour & FN_COLOUR_TRANSPARENT)
        brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    else if (colour > 0xFFFFFFUL)
        brush = CreateHatchBrush(static_cast<int>((colour >> 24) - 1), colour & 0xFFFFFFUL);
    else
        brush = CreateSolidBrush(colour);
    return brush ? static_cast<HBRUSH>(enter(s, FN_RES_BRUSH, brush, 0, key)) : nullptr;
}

HFONT QWAPI FN_ResFontGet(obthis* s, LOGFONTA* font)
{
    if (!record_of(s) || !font)
        return nullptr;
    if (FN_SHARED_RESOURCE* entry = find_entry(s, FN_RES_FONT, font)) {
        ++entry->references;
        return static_cast<HFONT>(entry->handle);
    }
    font->lfFaceName[LF_FACESIZE - 1] = 0;
    const int charset = charset_of_face(font->lfFaceName);
    if (charset >= 0)
        font->lfCharSet = static_cast<BYTE>(charset);
    if (FN_SHARED_RESOURCE* entry = find_entry(s, FN_RES_FONT, font)) {
        ++entry->references;
        return static_cast<HFONT>(entry->handle);
    }
    // A negative height is a point size; the key keeps the description as the record has it.
    LOGFONTA made = *font;
    if (made.lfHeight < 0) {
        HDC screen = GetDC(nullptr);
        made.lfHeight = -MulDiv(-made.lfHeight, GetDeviceCaps(screen, LOGPIXELSY), 72);
        ReleaseDC(nullptr, screen);
    }
    HFONT handle = shCreateFontIndirect(&made);
    return handle ? static_cast<HFONT>(enter(s, FN_RES_FONT, handle, 0, font)) : nullptr;
}

HCURSOR QWAPI FN_ResCursorGet(obthis* s, HWND, const char* name)
{
    return record_of(s) ? static_cast<HCURSOR>(get_named(s, FN_RES_POINTER, name, load_pointer)) : nullptr;
}

HICON QWAPI FN_ResLoad(obthis* s, HWND, const char* name)
{
    return record_of(s) ? static_cast<HICON>(get_named(s, FN_RES_ICON, name,
                                                       [](obthis* t, const char* n) { return load_icon(t, n, false); }))
                        : nullptr;
}

HICON QWAPI FN_ResLoadSmallIcon(obthis* s, HWND, const char* name)
{
    return record_of(s) ? static_cast<HICON>(get_named(s, FN_RES_SMALL_ICON, name,
                                                       [](obthis* t, const char* n) { return load_icon(t, n, true); }))
                        : nullptr;
}

HBITMAP QWAPI FN_ResCreateBitmap(obthis* s, HWND, const char* name)
{
    return record_of(s) ? static_cast<HBITMAP>(get_named(s, FN_RES_BITMAP, name, load_bitmap)) : nullptr;
}

HBITMAP QWAPI FN_ResCreateBitmap3D(obthis* s, HWND, const char* name)
{
    if (!record_of(s))
        return nullptr;
    return static_cast<HBITMAP>(get_named(s, FN_RES_BITMAP_3D, name, [](obthis* t, const char* n) {
        Loaded loaded = load_bitmap(t, n);
        if (loaded.handle)
            shBitmapColorMap3D(t->storage, nullptr, static_cast<HBITMAP>(loaded.handle));
        return loaded;
    }));
}

HBITMAP QWAPI FN_ResCreateBitmapFromIcon(obthis* s, HWND, const char* name)
{
    if (!record_of(s) || empty_name(name))
        return nullptr;
    HICON icon = FN_ResLoadSmallIcon(s, nullptr, name);
    if (!icon)
        icon = FN_ResLoad(s, nullptr, name);
    if (!icon)
        return nullptr;
    // No window of ours keeps a picture size for this: the small icon size it is.
    const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
    ReleaseDC(nullptr, screen);
    if (bitmap) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, cx, cy};
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        DrawIconEx(dc, 0, 0, icon, cx, cy, 0, nullptr, DI_NORMAL);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    FN_ResRelease(s, icon);
    // A new entry every time: two pictures of one icon are two bitmaps.
    return bitmap ? static_cast<HBITMAP>(enter(s, FN_RES_BITMAP_3D, bitmap, 0, name)) : nullptr;
}

unsigned long QWAPI FN_ResFind(obthis* s, HWND, const char* name, long three_d)
{
    if (!record_of(s) || empty_name(name))
        return 0;
    FN_SHARED_RESOURCE* entry = find_entry(s, three_d ? FN_RES_BITMAP_3D : FN_RES_BITMAP, name);
    return entry ? entry->extra : 0;
}

long QWAPI FN_ResRelease(obthis* s, HANDLE handle)
{
    shlist* list = resource_list(s, false);
    if (!list || !handle)
        return 0;
    for (shlist_node* node = list->first; node; node = node->next) {
        auto* entry = static_cast<FN_SHARED_RESOURCE*>(node->data);
        if (entry->handle != handle)
            continue;
        if (entry->references <= 0)
            return 0;
        if (--entry->references > 0)
            return 1;
        destroy_handle(*entry);
        if (entry->kind != FN_RES_BRUSH)
            qwstg_fee(s->storage, entry->key);
        shlist_set_current(list, node);
        shlist_remove(list);
        qwstg_fee(s->storage, entry);
        if (shlist_get_count(list) == 0) {
            shlist_delete(list);
            record_of(s)->shared_resources = nullptr;
        }
        return 1;
    }
    return 0;
}

long QWAPI FN_ResDestroy(obthis* s, HANDLE handle) { return FN_ResRelease(s, handle); }

HICON QWAPI FN_ResCopyIcon(obthis*, void*, HICON icon) { return CopyIcon(icon); }

QW_EXTERN_C_END
