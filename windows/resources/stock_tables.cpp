// The three stock-name tables (pictures, icons, pointers) and their lookups by name, without case
// (multibyte-aware in a multibyte process). The tables are constant and process-wide.
#include "windows/windowlayer.h"

#include <mbstring.h>

#include "foundation/foundation.h"

namespace {

constexpr FN_STOCK_ENTRY kPictures[] = {
#define FN_STOCK_PICTURE(name, id) {name, id},
#include "windows/resources/stock_pictures.def"
#undef FN_STOCK_PICTURE
};
constexpr FN_STOCK_ENTRY kIcons[] = {
#define FN_STOCK_ICON(name, id) {name, id},
#include "windows/resources/stock_icons.def"
#undef FN_STOCK_ICON
};
constexpr FN_STOCK_ENTRY kPointers[] = {
#define FN_STOCK_POINTER(name, id) {name, id},
#include "windows/resources/stock_pointers.def"
#undef FN_STOCK_POINTER
};
static_assert(sizeof(kPictures) / sizeof(kPictures[0]) == FN_STOCK_PICTURE_COUNT, "462 stock pictures");
static_assert(sizeof(kIcons) / sizeof(kIcons[0]) == FN_STOCK_ICON_COUNT, "35 stock icons");
static_assert(sizeof(kPointers) / sizeof(kPointers[0]) == FN_STOCK_POINTER_COUNT, "15 stock pointers");

template <size_t N>
unsigned short find(const FN_STOCK_ENTRY (&table)[N], const char* name)
{
    if (!name)
        return 0;
    for (const FN_STOCK_ENTRY& row : table)
        if (qw::windows::names_equal_nocase(row.name, name))
            return row.id;
    return 0;
}

}  // namespace

namespace qw::windows {
bool names_equal_nocase(const char* a, const char* b)
{
    if (IsDBCS())
        return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
    return lstrcmpiA(a, b) == 0;
}
}  // namespace qw::windows

QW_EXTERN_C_BEGIN

unsigned short QWAPI FN_ResGetBitmapID(const char* name) { return find(kPictures, name); }
unsigned short QWAPI FN_ResGetIconID(const char* name) { return find(kIcons, name); }
unsigned short QWAPI FN_ResGetCursorID(const char* name) { return find(kPointers, name); }

const char* QWAPI FN_ResGetBitmapName(long index)
{
    return index >= 0 && index < FN_STOCK_PICTURE_COUNT ? kPictures[index].name : nullptr;
}

const FN_STOCK_ENTRY* QWAPI FN_ResGetBitmapTable(long* count)
{
    if (count)
        *count = FN_STOCK_PICTURE_COUNT;
    return kPictures;
}
const FN_STOCK_ENTRY* QWAPI FN_ResGetIconTable(long* count)
{
    if (count)
        *count = FN_STOCK_ICON_COUNT;
    return kIcons;
}
const FN_STOCK_ENTRY* QWAPI FN_ResGetCursorTable(long* count)
{
    if (count)
        *count = FN_STOCK_POINTER_COUNT;
    return kPointers;
}

COLORREF QWAPI FN_ColorResolve(unsigned long colour)
{
    if (colour & FN_COLOUR_WINDOW)
        return GetSysColor(COLOR_WINDOW);
    if (colour & FN_COLOUR_WINDOW_TEXT)
        return GetSysColor(COLOR_WINDOWTEXT);
    if (colour & FN_COLOUR_WORKSPACE)
        return GetSysColor(COLOR_APPWORKSPACE);
    if (colour & FN_COLOUR_BUTTON_FACE)
        return GetSysColor(COLOR_BTNFACE);
    if (colour & FN_COLOUR_SYSTEM_INDEX) {
        const unsigned long index = colour & 0x00FFFFFFUL;
        if (index < 128)
            return GetSysColor(static_cast<int>(index));
        // The platform's own indexes.
        switch (index) {
        case 128: return 0xFF0000;
        case 129: return 0x0000FF;
        case 130:
        case 131: return 0x800080;
        default: return 0xFFFFFF;
        }
    }
    return colour & 0x00FFFFFFUL;
}

COLORREF QWAPI FN_ResGetColor(unsigned long colour) { return FN_ColorResolve(colour); }

QW_EXTERN_C_END
