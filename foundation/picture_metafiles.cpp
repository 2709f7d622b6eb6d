// The reader of metafile pictures: an enhanced metafile, or a Windows metafile with or without its
// placeable header, played by GDI at the picture's own size onto white and turned into rows of
// 24-bit pixels as the other readers' pictures are. The bytes come from outside: the header and
// every record's length are checked against what the file holds before GDI sees them.
//
// Relies on GDI's metafiles.
#include "foundation/picture_files.h"

#include <string.h>

namespace qw::pictures {

namespace {

constexpr long kMaxSide = 16384;
constexpr unsigned long kEmfHeaderType = 1, kEmfEndType = 14, kEmfSignature = 0x464D4520;  // " EMF"
constexpr size_t kEmfMinHeader = 88;
constexpr unsigned long kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableHeader = 22, kWmfHeader = 18;
constexpr unsigned kWmfHeaderWords = 9, kWmfEnd = 0;

unsigned read16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned long read32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24);
}

// The enhanced metafile's records lie inside its bytes and end with the end record.
bool emf_sound(const unsigned char* p, size_t size)
{
    if (size < kEmfMinHeader || read32(p) != kEmfHeaderType || read32(p + 40) != kEmfSignature)
        return false;
    const unsigned long total = read32(p + 48);
    if (total < kEmfMinHeader || total > size)
        return false;
    for (size_t at = 0; at + 8 <= total;) {
        const unsigned long type = read32(p + at), length = read32(p + at + 4);
        if (length < 8 || length % 4 || length > total - at)
            return false;
        if (type == kEmfEndType)
            return true;
        at += length;
    }
    return false;
}

// The Windows metafile's header and records (lengths in 16-bit words) lie inside its bytes and end
// with the end record: its size in bytes, or 0.
size_t wmf_size(const unsigned char* p, size_t size)
{
    if (size < kWmfHeader || (read16(p) != 1 && read16(p) != 2) || read16(p + 2) != kWmfHeaderWords)
        return 0;
    const unsigned long words = read32(p + 6);
    if (words < kWmfHeaderWords || words > size / 2)
        return 0;
    const size_t total = static_cast<size_t>(words) * 2;
    for (size_t at = kWmfHeader; at + 6 <= total;) {
        const unsigned long length = read32(p + at) * 2ul;
        if (length < 6 || length > total - at)
            return 0;
        if (read16(p + at + 4) == kWmfEnd)
            return total;
        at += length;
    }
    return 0;
}

int screen_dpi(int index)
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, index) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

}  // namespace

bool is_metafile(const std::vector<unsigned char>& file)
{
    return (file.size() >= kEmfMinHeader && read32(file.data()) == kEmfHeaderType &&
            read32(file.data() + 40) == kEmfSignature) ||
           (file.size() >= 4 && read32(file.data()) == kPlaceableKey) ||
           (file.size() >= kWmfHeader && read16(file.data() + 2) == kWmfHeaderWords);
}

bool read_metafile(const std::vector<unsigned char>& file, Frame& out)
{
    const unsigned char* p = file.data();
    HENHMETAFILE emf = nullptr;
    long width = 0, height = 0;
    if (emf_sound(p, file.size())) {
        emf = SetEnhMetaFileBits(read32(p + 48), p);
        ENHMETAHEADER header = {};
        if (emf && GetEnhMetaFileHeader(emf, sizeof header, &header)) {
            width = header.rclBounds.right - header.rclBounds.left + 1;
            height = header.rclBounds.bottom - header.rclBounds.top + 1;
        }
    } else {
        // A placeable header gives the picture's size in its own units per inch.
        const bool placeable = file.size() >= kPlaceableHeader && read32(p) == kPlaceableKey;
        const unsigned char* body = placeable ? p + kPlaceableHeader : p;
        const size_t bytes = wmf_size(body, file.size() - (placeable ? kPlaceableHeader : 0));
        if (!bytes)
            return false;
        METAFILEPICT picture = {MM_ANISOTROPIC, 0, 0, nullptr};
        if (placeable) {
            const long units = static_cast<long>(read16(p + 14));
            const long w = static_cast<short>(read16(p + 10)) - static_cast<short>(read16(p + 6));
            const long h = static_cast<short>(read16(p + 12)) - static_cast<short>(read16(p + 8));
            if (units <= 0 || w <= 0 || h <= 0)
                return false;
            width = w * screen_dpi(LOGPIXELSX) / units;
            height = h * screen_dpi(LOGPIXELSY) / units;
            picture.xExt = static_cast<LONG>(w * 2540 / units);
            picture.yExt = static_cast<LONG>(h * 2540 / units);
        }
        emf = SetWinMetaFileBits(static_cast<UINT>(bytes), body, nullptr, placeable ? &picture : nullptr);
        ENHMETAHEADER header = {};
        if (emf && !placeable && GetEnhMetaFileHeader(emf, sizeof header, &header)) {
            width = header.rclBounds.right - header.rclBounds.left + 1;
            height = header.rclBounds.bottom - header.rclBounds.top + 1;
        }
    }
    if (!emf)
        return false;
    bool done = false;
    if (width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide) {
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        if (section && bits && dc) {
            HGDIOBJ old = SelectObject(dc, section);
            const RECT area = {0, 0, width, height};
            FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            PlayEnhMetaFile(dc, emf, &area);
            GdiFlush();
            out.width = width;
            out.height = height;
            const auto* first = static_cast<const unsigned char*>(bits);
            out.pixels.assign(first, first + static_cast<size_t>(row_bytes(width)) * height);
            SelectObject(dc, old);
            done = true;
        }
        if (dc)
            DeleteDC(dc);
        if (section)
            DeleteObject(section);
    }
    DeleteEnhMetaFile(emf);
    return done;
}

}  // namespace qw::pictures
