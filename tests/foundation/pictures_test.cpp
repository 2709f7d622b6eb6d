// Picture, image, icon and pointer files read by the window side's loaders: bitmaps of several
// depths, a JPEG picture written by libjpeg, GIF pictures (the transparent one-pixel picture, an
// animated one of two frames), damaged and cut files refused, files found beside a library of
// the library list; and a window centred over its owner inside the work area.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "foundation/picture_hooks.h"
#include "jpeglib.h"
#include "tests/support/gif_pictures.h"

namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(Bytes& b, unsigned long v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A bitmap file: bits per pixel, size, the colour table and the rows as stored (bottom-up).
Bytes bitmap_file(int bits, long width, long height, const std::vector<unsigned long>& colours, const Bytes& rows,
                  unsigned long compression = BI_RGB)
{
    Bytes b = {'B', 'M'};
    const unsigned long offset = 14 + 40 + colours.size() * 4;
    put32(b, offset + rows.size());
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, static_cast<unsigned long>(width));
    put32(b, static_cast<unsigned long>(height));
    put16(b, 1);
    put16(b, static_cast<unsigned>(bits));
    put32(b, compression);
    put32(b, static_cast<unsigned long>(rows.size()));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, static_cast<unsigned long>(colours.size()));
    put32(b, 0);
    for (unsigned long c : colours)
        put32(b, c);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// The one-pixel GIF picture whose only pixel is the transparent white.
const Bytes kTransparentGif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
                               0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
                               0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
using qwt::kAnimatedGif;

// A JPEG picture of one colour written by libjpeg.
Bytes jpeg_file(int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes file(out, out + size);
    jpeg_destroy_compress(&info);
    free(out);
    return file;
}

// An icon (kind 1) or pointer (kind 2) file of one 16 x 16 32-bit picture.
Bytes icon_file(unsigned kind)
{
    Bytes b;
    put16(b, 0);
    put16(b, kind);
    put16(b, 1);
    const unsigned long image = 40 + 16 * 16 * 4 + 16 * 4;
    b.push_back(16);
    b.push_back(16);
    b.push_back(0);
    b.push_back(0);
    put16(b, kind == 2 ? 0 : 1);  // hot spot x for a pointer
    put16(b, kind == 2 ? 0 : 32); // hot spot y for a pointer
    put32(b, image);
    put32(b, 22);
    put32(b, 40);
    put32(b, 16);
    put32(b, 32);  // the colour and the mask rows
    put16(b, 1);
    put16(b, 32);
    for (int k = 0; k < 6; ++k)
        put32(b, 0);
    for (int k = 0; k < 16 * 16; ++k)
        put32(b, 0xFF0000FF);
    for (int k = 0; k < 16; ++k)
        put32(b, 0);
    return b;
}

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        dir_ = std::string(folder) + "qw_pictures_" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(dir_.c_str(), nullptr);
        storage_ = qwstg_begin(0);
    }
    void TearDown() override
    {
        for (const std::string& f : files_)
            DeleteFileA(f.c_str());
        RemoveDirectoryA(dir_.c_str());
        qwstg_end(storage_);
    }
    std::string write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir_ + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        files_.push_back(path);
        return path;
    }
    // The picture's pixel at (x, y) from the top, from the record's rows.
    static COLORREF pixel(const osPictureRecord& p, long x, long y)
    {
        const long stride = ((p.width * 3) + 3) & ~3L;
        const auto* row = static_cast<const unsigned char*>(p.bits) + (p.height - 1 - y) * stride;
        return RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
    long load(const std::string& path, osPictureRecord& p, const char* const* libraries = nullptr)
    {
        return osLoadPicture(storage_, nullptr, nullptr, path.c_str(), &p, libraries, 0, 0, 0, nullptr);
    }
    void release(osPictureRecord& p)
    {
        if (p.bitmap)
            DeleteObject(p.bitmap);
        if (p.palette)
            DeleteObject(p.palette);
        qwstg_fee(storage_, p.info);
        qwstg_fee(storage_, p.bits);
        p = {};
    }

    std::string dir_;
    std::vector<std::string> files_;
    qwstg_context* storage_ = nullptr;
};

TEST_F(PictureFiles, BitmapsOfEveryDepthGiveTheirPixels)
{
    // 24 bits: 2 x 2, bottom row blue, red; top row green, white (rows padded to 8 bytes).
    const Bytes rows24 = {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0};
    // 8 bits: 3 x 2 with a palette of three colours (rows padded to 4 bytes).
    const Bytes rows8 = {0, 1, 2, 0, 2, 1, 0, 0};
    const std::vector<unsigned long> palette = {0x000000, 0x00FF00, 0x0000FF};  // black, green, blue
    // 1 bit: 2 x 1, black and white.
    const Bytes rows1 = {0x40, 0, 0, 0};
    // RLE8: 3 x 1, a run of two green pixels, one blue, the end of the picture.
    const Bytes rle8 = {2, 1, 1, 2, 0, 1};
    struct Case {
        const char* name;
        Bytes file;
        long width, height;
        std::vector<std::pair<POINT, COLORREF>> pixels;
    } cases[] = {
        {"d24.bmp", bitmap_file(24, 2, 2, {}, rows24), 2, 2,
         {{{0, 1}, RGB(0, 0, 255)}, {{1, 1}, RGB(255, 0, 0)}, {{0, 0}, RGB(0, 255, 0)}, {{1, 0}, RGB(255, 255, 255)}}},
        {"d8.bmp", bitmap_file(8, 3, 2, palette, rows8), 3, 2,
         {{{0, 1}, RGB(0, 0, 0)}, {{1, 1}, RGB(0, 255, 0)}, {{2, 1}, RGB(0, 0, 255)}, {{0, 0}, RGB(0, 0, 255)}, {{1, 0}, RGB(0, 255, 0)}}},
        {"d1.bmp", bitmap_file(1, 2, 1, {0x000000, 0xFFFFFF}, rows1), 2, 1,
         {{{0, 0}, RGB(0, 0, 0)}, {{1, 0}, RGB(255, 255, 255)}}},
        {"rle.bmp", bitmap_file(8, 3, 1, palette, rle8, BI_RLE8), 3, 1,
         {{{0, 0}, RGB(0, 255, 0)}, {{1, 0}, RGB(0, 255, 0)}, {{2, 0}, RGB(0, 0, 255)}}},
    };
    for (const Case& c : cases) {
        osPictureRecord p;
        ASSERT_EQ(load(write(c.name, c.file), p), 1) << c.name;
        EXPECT_EQ(p.width, c.width) << c.name;
        EXPECT_EQ(p.height, c.height) << c.name;
        ASSERT_TRUE(p.bitmap && p.info && p.bits);
        EXPECT_EQ(p.info->bmiHeader.biBitCount, 24);
        EXPECT_EQ(p.flags & OS_PICTURE_TRANSPARENT, 0ul);
        for (const auto& [at, colour] : c.pixels)
            EXPECT_EQ(pixel(p, at.x, at.y), colour) << c.name << " at " << at.x << "," << at.y;
        BITMAP info;
        ASSERT_TRUE(GetObjectA(p.bitmap, sizeof info, &info));
        EXPECT_EQ(info.bmWidth, c.width);
        release(p);
    }
}

TEST_F(PictureFiles, DamagedAndCutFilesAreRefused)
{
    const Bytes good = bitmap_file(24, 2, 2, {}, Bytes(16, 0x80));
    Bytes cut = good;
    cut.resize(good.size() - 5);
    Bytes huge = good;
    huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31-1
    Bytes palette_overrun = bitmap_file(8, 1, 1, {0}, Bytes(4, 0));
    palette_overrun[46] = 0xFF, palette_overrun[47] = 0xFF;  // 65535 colours
    Bytes gif_cut(kTransparentGif.begin(), kTransparentGif.begin() + 30);
    Bytes gif_bad_code = kAnimatedGif;
    gif_bad_code[39] = 0x7C;  // after the clear code, code 7: beyond the table
    const Bytes jpeg = jpeg_file(16, 16, 200, 10, 10);
    Bytes jpeg_cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"cut.bmp", cut},           {"huge.bmp", huge},         {"palette.bmp", palette_overrun},
        {"cut.gif", gif_cut},       {"cut.jpg", jpeg_cut},      {"text.bmp", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"code.gif", gif_bad_code}, {"empty.gif", Bytes{}},
    };
    for (const auto& c : cases) {
        osPictureRecord p;
        EXPECT_EQ(load(write(c.name, c.bytes), p), 0) << c.name;
        EXPECT_EQ(p.bitmap, nullptr) << c.name;
        EXPECT_EQ(p.bits, nullptr) << c.name;
    }
    osPictureRecord p;
    EXPECT_EQ(load(dir_ + "missing.bmp", p), 0);
    EXPECT_EQ(osLoadPicture(storage_, nullptr, nullptr, nullptr, &p, nullptr, 0, 0, 0, nullptr), 0);
}

TEST_F(PictureFiles, JpegAndGifPictures)
{
    osPictureRecord p;
    ASSERT_EQ(load(write("red.jpg", jpeg_file(16, 8, 200, 10, 10)), p), 1);
    EXPECT_EQ(p.width, 16);
    EXPECT_EQ(p.height, 8);
    const COLORREF c = pixel(p, 5, 3);
    EXPECT_NEAR(GetRValue(c), 200, 8);
    EXPECT_NEAR(GetGValue(c), 10, 8);
    EXPECT_NEAR(GetBValue(c), 10, 8);
    release(p);

    ASSERT_EQ(load(write("dot.gif", kTransparentGif), p), 1);
    EXPECT_EQ(p.width, 1);
    EXPECT_EQ(p.height, 1);
    EXPECT_EQ(p.flags & OS_PICTURE_TRANSPARENT, OS_PICTURE_TRANSPARENT);
    EXPECT_EQ(p.transparent, RGB(255, 255, 255));
    EXPECT_EQ(pixel(p, 0, 0), RGB(255, 255, 255));
    release(p);

    // The first frame of an animated picture.
    ASSERT_EQ(load(write("blink.gif", kAnimatedGif), p), 1);
    EXPECT_EQ(pixel(p, 0, 0), RGB(0, 0, 0));
    release(p);

    // Found beside a library of the list when not found as named.
    write("beside.gif", kTransparentGif);
    const std::string library = dir_ + "app.pbl";
    const char* libraries[] = {"C:\\nowhere\\other.pbl", library.c_str(), nullptr};
    EXPECT_EQ(load("beside.gif", p, libraries), 1);
    release(p);
    EXPECT_EQ(load("beside.gif", p), 0);
}

// The colours of a palette, in order; empty for none.
std::vector<COLORREF> entries(HPALETTE palette)
{
    std::vector<COLORREF> all;
    PALETTEENTRY e[256];
    const UINT n = palette ? GetPaletteEntries(palette, 0, 256, e) : 0;
    for (UINT k = 0; k < n; ++k)
        all.push_back(RGB(e[k].peRed, e[k].peGreen, e[k].peBlue));
    return all;
}

TEST_F(PictureFiles, PicturesOfFewColoursCarryTheirColourTableAsAPalette)
{
    const std::vector<unsigned long> three = {0x000000, 0x00FF00, 0x0000FF};  // black, green, blue
    const struct {
        const char* name;
        Bytes file;
        std::vector<COLORREF> palette;
    } cases[] = {
        {"p8.bmp", bitmap_file(8, 3, 2, three, {0, 1, 2, 0, 2, 1, 0, 0}), {RGB(0, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}},
        {"p1.bmp", bitmap_file(1, 2, 1, {0xFFFFFF, 0xFF0000}, {0x40, 0, 0, 0}), {RGB(255, 255, 255), RGB(255, 0, 0)}},
        {"p24.bmp", bitmap_file(24, 1, 1, {}, {1, 2, 3, 0}), {}},
        {"p.gif", kTransparentGif, {RGB(255, 255, 255), RGB(0, 0, 0)}},
        {"p.jpg", jpeg_file(8, 8, 200, 10, 10), {}},
    };
    HDC screen = GetDC(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.file);
        osPictureRecord p;
        ASSERT_EQ(load(path, p), 1);
        EXPECT_EQ(entries(p.palette), c.palette);
        release(p);
        // The image made of it keeps the palette, and destroying the image deletes it.
        osImageRequest request = {};
        request.storage = storage_;
        request.dc = screen;
        request.name = path.c_str();
        request.flags = OS_IMAGE_OWN_SIZE;
        osImageRecord* image = osImageCreate(&request);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(entries(image->palette), c.palette);
        HPALETTE palette = image->palette;
        osImageDestroy(image);
        if (palette) {
            EXPECT_EQ(GetObjectType(palette), 0u);
        }
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(PictureFiles, ImagesAtTheSizeAskedAndTheirFrames)
{
    const std::string blink = write("blink.gif", kAnimatedGif);
    HDC screen = GetDC(nullptr);
    osImageRequest request = {};
    request.storage = storage_;
    request.dc = screen;
    request.name = blink.c_str();
    request.width = 8;
    request.height = 6;
    osImageRecord* image = osImageCreate(&request);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 8);
    EXPECT_EQ(image->height, 6);
    EXPECT_EQ(image->frame_count, 2);
    // Drawn into a bitmap: the first frame is black, the next white; the delays go with them.
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 10, 10);
    HGDIOBJ old = SelectObject(memory, canvas);
    EXPECT_EQ(osAnimatedPictureReset(image), 1);
    long delay = 0;
    EXPECT_EQ(osAnimatedPictureTimer(image, &delay), 1);
    EXPECT_EQ(delay, 100);
    osImageDraw(image, memory, 1, 1);
    EXPECT_EQ(GetPixel(memory, 8, 6), RGB(0, 0, 0));
    osAnimatedPictureNext(image);
    EXPECT_EQ(osAnimatedPictureTimer(image, &delay), 1);
    EXPECT_EQ(delay, 200);
    osImageDraw(image, memory, 1, 1);
    EXPECT_EQ(GetPixel(memory, 8, 6), RGB(255, 255, 255));
    osAnimatedPictureNext(image);
    EXPECT_EQ(image->frame, 0) << "after the last frame the first";
    SelectObject(memory, old);
    DeleteObject(canvas);
    DeleteDC(memory);
    osImageDestroy(image);

    // Its own size; a still picture is no animation; an empty size or no picture gives none.
    request.flags = OS_IMAGE_OWN_SIZE;
    const std::string still = write("still.bmp", bitmap_file(24, 3, 2, {}, Bytes(24, 0x40)));
    request.name = still.c_str();
    image = osImageCreate(&request);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(osAnimatedPictureReset(image), 0);
    EXPECT_EQ(osAnimatedPictureTimer(image, &delay), 0);
    osImageDestroy(image);
    request.flags = 0;
    request.width = 0;
    EXPECT_EQ(osImageCreate(&request), nullptr);
    request.width = 5;
    request.name = "nothing.gif";
    EXPECT_EQ(osImageCreate(&request), nullptr);
    ReleaseDC(nullptr, screen);
}

// Pictures from bytes in memory go through the file readers: own size or stretched, and bytes that
// are cut, damaged or no picture make none, without a read past the last byte (the bytes end at a
// page that cannot be read).
TEST_F(PictureFiles, ImagesFromBytesInMemory)
{
    HDC screen = GetDC(nullptr);
    osImageRequest request = {};
    request.storage = storage_;
    request.dc = screen;
    request.width = 8;
    request.height = 6;
    const Bytes bmp = bitmap_file(24, 3, 2, {}, Bytes(24, 0x40));
    osImageRecord* image = osImageCreateMemory(&request, bmp.data(), static_cast<unsigned long>(bmp.size()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 3) << "without the stretch flag the picture's own size";
    EXPECT_EQ(image->height, 2);
    osImageDestroy(image);
    request.flags = OS_IMAGE_STRETCH;
    image = osImageCreateMemory(&request, kAnimatedGif.data(), static_cast<unsigned long>(kAnimatedGif.size()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 8);
    EXPECT_EQ(image->height, 6);
    EXPECT_EQ(image->frame_count, 2);
    osImageDestroy(image);

    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    auto* pages = static_cast<unsigned char*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));
    const Bytes jpeg = jpeg_file(16, 16, 10, 20, 30);
    Bytes garbage(64, 0x5A);
    garbage[0] = 'B';
    garbage[1] = 'M';
    const struct {
        const Bytes* bytes;
        size_t count;
        const char* what;
    } cut[] = {
        {&bmp, bmp.size() / 2, "a bitmap cut in its rows"},
        {&bmp, 20, "a bitmap cut in its header"},
        {&jpeg, jpeg.size() / 2, "a JPEG picture cut in the middle"},
        {&kAnimatedGif, 40, "a GIF picture cut in its first frame"},
        {&garbage, garbage.size(), "bytes that are no picture"},
    };
    for (const auto& c : cut) {
        unsigned char* at = pages + page - c.count;
        memcpy(at, c.bytes->data(), c.count);
        EXPECT_EQ(osImageCreateMemory(&request, at, static_cast<unsigned long>(c.count)), nullptr) << c.what;
    }
    EXPECT_EQ(osImageCreateMemory(&request, bmp.data(), 0), nullptr);
    VirtualFree(pages, 0, MEM_RELEASE);
    ReleaseDC(nullptr, screen);
}

TEST_F(PictureFiles, IconAndPointerFiles)
{
    const std::string icon = write("one.ico", icon_file(1));
    const std::string pointer = write("one.cur", icon_file(2));
    HICON loaded = osLoadIcon(storage_, nullptr, nullptr, icon.c_str(), 0, nullptr);
    ASSERT_NE(loaded, nullptr);
    DestroyIcon(loaded);
    loaded = osLoadIconEx(storage_, nullptr, nullptr, icon.c_str(), 0, nullptr, 16, 16);
    ASSERT_NE(loaded, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(loaded, &info));
    BITMAP bits;
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bits, &bits);
    EXPECT_EQ(bits.bmWidth, 16);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(loaded);
    HCURSOR cursor = osLoadCursor(storage_, nullptr, nullptr, pointer.c_str(), 0, nullptr);
    ASSERT_NE(cursor, nullptr);
    DestroyCursor(cursor);
    // A pointer file is no icon and the other way round; an entry beyond the file is refused.
    EXPECT_EQ(osLoadCursor(storage_, nullptr, nullptr, icon.c_str(), 0, nullptr), nullptr);
    EXPECT_EQ(osLoadIcon(storage_, nullptr, nullptr, pointer.c_str(), 0, nullptr), nullptr);
    Bytes beyond = icon_file(1);
    beyond[18] = 0xF0;  // the picture's offset
    EXPECT_EQ(osLoadIcon(storage_, nullptr, nullptr, write("beyond.ico", beyond).c_str(), 0, nullptr), nullptr);
    EXPECT_EQ(osLoadIcon(storage_, nullptr, nullptr, (dir_ + "none.ico").c_str(), 0, nullptr), nullptr);
}

// Metafile pictures played at their own size: an enhanced metafile and a placeable Windows
// metafile holding a red 20 x 10 rectangle come out 20 x 10 and red; a cut one, or one whose
// record runs past its end, is refused.
TEST_F(PictureFiles, MetafilesArePlayedAtTheirOwnSize)
{
    const RECT area = {0, 0, 20, 10};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HDC recording = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    FillRect(recording, &area, red);
    HENHMETAFILE emf = CloseEnhMetaFile(recording);
    Bytes enhanced(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, static_cast<UINT>(enhanced.size()), enhanced.data());
    DeleteEnhMetaFile(emf);
    HDC old_recording = CreateMetaFileA(nullptr);
    FillRect(old_recording, &area, red);
    HMETAFILE wmf = CloseMetaFile(old_recording);
    Bytes windows_file(GetMetaFileBitsEx(wmf, 0, nullptr));
    GetMetaFileBitsEx(wmf, static_cast<UINT>(windows_file.size()), windows_file.data());
    DeleteMetaFile(wmf);
    DeleteObject(red);
    // The placeable header: key, handle, the box 0, 0, 20, 10 in units of the screen's pixels
    // per inch, reserved, checksum.
    HDC screen = GetDC(nullptr);
    const unsigned dpi = static_cast<unsigned>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    Bytes placeable;
    put32(placeable, 0x9AC6CDD7);
    for (unsigned v : {0u, 0u, 0u, 20u, 10u, dpi})
        put16(placeable, v);
    put32(placeable, 0);
    put16(placeable, 0);
    placeable.insert(placeable.end(), windows_file.begin(), windows_file.end());

    for (const auto& [name, bytes] : {std::pair{"red.emf", enhanced}, std::pair{"red.wmf", placeable}}) {
        osPictureRecord p = {};
        ASSERT_NE(load(write(name, bytes), p), 0) << name;
        EXPECT_EQ(p.width, 20) << name;
        EXPECT_EQ(p.height, 10) << name;
        EXPECT_EQ(pixel(p, 10, 5), RGB(255, 0, 0)) << name;
        release(p);
    }
    Bytes cut = enhanced;
    cut.resize(cut.size() - 8);
    Bytes beyond = enhanced;
    beyond[5] = 0xF0;  // the header record's length
    Bytes wmf_beyond = placeable;
    wmf_beyond[22 + 18 + 1] = 0xF0;  // the first record's length, in words
    for (const auto& [name, bytes] : {std::pair{"cut.emf", cut}, std::pair{"beyond.emf", beyond},
                                      std::pair{"beyond.wmf", wmf_beyond}}) {
        osPictureRecord p = {};
        EXPECT_EQ(load(write(name, bytes), p), 0) << name;
    }
}

// Library entries served by a stand-in for the row up to the library files: entry name to bytes.
std::vector<std::pair<std::string, Bytes>> g_entries;
bool read_stand_in_entry(const char* library, const char* entry, std::vector<unsigned char>* bytes)
{
    for (const auto& [name, content] : g_entries)
        if (strcmp(library, "lib.qwl") == 0 && name == entry) {
            *bytes = content;
            return true;
        }
    return false;
}

// An animated pointer of two frames (each the pointer file of icon_file), shown 10 jiffies each.
Bytes animated_pointer_file()
{
    const Bytes frame = icon_file(2);
    Bytes frames = {'f', 'r', 'a', 'm'};
    for (int k = 0; k < 2; ++k) {
        frames.insert(frames.end(), {'i', 'c', 'o', 'n'});
        put32(frames, static_cast<unsigned long>(frame.size()));
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    Bytes body = {'A', 'C', 'O', 'N', 'a', 'n', 'i', 'h'};
    put32(body, 36);
    for (unsigned long v : {36ul, 2ul, 2ul, 0ul, 0ul, 0ul, 0ul, 10ul, 1ul})  // size, frames, steps, ..., rate, flags
        put32(body, v);
    body.insert(body.end(), {'L', 'I', 'S', 'T'});
    put32(body, static_cast<unsigned long>(frames.size()));
    body.insert(body.end(), frames.begin(), frames.end());
    Bytes b = {'R', 'I', 'F', 'F'};
    put32(b, static_cast<unsigned long>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// An animated pointer is read from a file or from a library entry; one whose chunks reach past
// its bytes, or that names more frames than it holds, is refused either way.
TEST_F(PictureFiles, AnimatedPointersFromFilesAndLibraryEntries)
{
    const Bytes good = animated_pointer_file();
    Bytes long_frame = good;
    long_frame[good.size() - icon_file(2).size() - 4] = 0xFF;  // the last frame's length low byte
    long_frame[good.size() - icon_file(2).size() - 2] = 0x10;  // past the RIFF's end
    Bytes more_frames = good;
    more_frames[12 + 8 + 4] = 3;  // anih: three frames of the two
    Bytes long_riff = good;
    long_riff[5] = 0x7F;  // a RIFF longer than the file
    g_entries = {{"good.ani", good}, {"frame.ani", long_frame}, {"frames.ani", more_frames}, {"riff.ani", long_riff}};
    OS_PICTURE_HOOKS rows = {};
    rows.read_library_entry = read_stand_in_entry;
    const OS_PICTURE_HOOKS saved = osPictureHooks().exchange(rows);
    const char* list[] = {"lib.qwl", nullptr};
    for (const bool entry : {false, true}) {
        SCOPED_TRACE(entry ? "entry" : "file");
        for (const auto& [name, bytes] : g_entries) {
            const std::string where = entry ? name : write(name.c_str(), bytes);
            HCURSOR pointer = osLoadCursor(storage_, nullptr, nullptr, where.c_str(), 0, entry ? list : nullptr);
            EXPECT_EQ(pointer != nullptr, name == "good.ani") << name;
            if (pointer) {
                ICONINFO info = {};
                EXPECT_TRUE(GetIconInfo(pointer, &info));
                EXPECT_FALSE(info.fIcon);
                if (info.hbmColor)
                    DeleteObject(info.hbmColor);
                DeleteObject(info.hbmMask);
                DestroyCursor(pointer);
            }
        }
    }
    EXPECT_EQ(osLoadIcon(storage_, nullptr, nullptr, "good.ani", 0, list), nullptr) << "no icon";
    osPictureHooks().exchange(saved);
    g_entries.clear();
}

// An icon or pointer that is no file is read from the entry of that name in a library of the
// list: the directory's picture nearest the size asked, a pointer with its hot spot; a damaged
// entry and a pointer for an icon give nothing.
TEST_F(PictureFiles, IconsAndPointersStoredAsLibraryEntries)
{
    // An icon of two pictures, a blue one 16 and a red one 32 wide, so that the choice shows; a
    // pointer whose hot spot is (3, 5).
    const auto image = [](int size, unsigned long pixel) {
        Bytes b;
        for (unsigned long v : {40ul, static_cast<unsigned long>(size), static_cast<unsigned long>(2 * size)})
            put32(b, v);
        put16(b, 1);
        put16(b, 32);
        for (int k = 0; k < 6; ++k)
            put32(b, 0);
        for (int k = 0; k < size * size; ++k)
            put32(b, pixel);
        for (int k = 0; k < size; ++k)  // the mask rows, 32 bits each
            put32(b, 0);
        return b;
    };
    const Bytes blue = image(16, 0xFF0000FF), red = image(32, 0xFFFF0000);
    Bytes icons;
    for (unsigned v : {0u, 1u, 2u})
        put16(icons, v);
    unsigned long offset = 6 + 2 * 16;
    for (const Bytes* picture : {&blue, &red}) {
        const unsigned char size = picture == &blue ? 16 : 32;
        icons.insert(icons.end(), {size, size, 0, 0});
        put16(icons, 1);
        put16(icons, 32);
        put32(icons, static_cast<unsigned long>(picture->size()));
        put32(icons, offset);
        offset += static_cast<unsigned long>(picture->size());
    }
    icons.insert(icons.end(), blue.begin(), blue.end());
    icons.insert(icons.end(), red.begin(), red.end());
    Bytes pointer_file = icon_file(2);
    pointer_file[10] = 3;  // the hot spot's x
    pointer_file[12] = 5;  // and y
    Bytes cut = icon_file(1);
    cut.resize(40);
    const Bytes animated = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'C', 'O', 'N'};
    g_entries = {{"two.ico", icons}, {"one.cur", pointer_file}, {"cut.ico", cut}, {"empty.ani", animated}};
    OS_PICTURE_HOOKS rows = {};
    rows.read_library_entry = read_stand_in_entry;
    const OS_PICTURE_HOOKS saved = osPictureHooks().exchange(rows);
    const char* list[] = {"lib.qwl", nullptr};

    struct Case {
        long size;
        COLORREF colour;
    };
    for (const Case& c : {Case{16, RGB(0, 0, 255)}, Case{32, RGB(255, 0, 0)}}) {
        HICON icon = osLoadIconEx(storage_, nullptr, nullptr, "two.ico", 0, list, c.size, c.size);
        ASSERT_NE(icon, nullptr) << c.size;
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bits = {};
        GetObjectA(info.hbmColor, sizeof bits, &bits);
        EXPECT_EQ(bits.bmWidth, c.size);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, info.hbmColor);
        EXPECT_EQ(GetPixel(dc, c.size / 2, c.size / 2), c.colour) << c.size;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    HICON icon = osLoadIcon(storage_, nullptr, nullptr, "two.ico", 0, list);
    EXPECT_NE(icon, nullptr) << "at the system's size";
    DestroyIcon(icon);
    HCURSOR pointer = osLoadCursor(storage_, nullptr, nullptr, "one.cur", 0, list);
    ASSERT_NE(pointer, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(pointer, &info));
    EXPECT_FALSE(info.fIcon);
    // At the system's pointer size, the 16-pixel picture's hot spot scaled with it, as for the
    // same pointer read from a file.
    const DWORD scale_x = GetSystemMetrics(SM_CXCURSOR), scale_y = GetSystemMetrics(SM_CYCURSOR);
    EXPECT_EQ(info.xHotspot, 3 * scale_x / 16);
    EXPECT_EQ(info.yHotspot, 5 * scale_y / 16);
    HCURSOR from_file = osLoadCursor(storage_, nullptr, nullptr, write("hot.cur", pointer_file).c_str(), 0, nullptr);
    ASSERT_NE(from_file, nullptr);
    ICONINFO file_info = {};
    ASSERT_TRUE(GetIconInfo(from_file, &file_info));
    EXPECT_EQ(file_info.xHotspot, info.xHotspot);
    EXPECT_EQ(file_info.yHotspot, info.yHotspot);
    if (file_info.hbmColor)
        DeleteObject(file_info.hbmColor);
    DeleteObject(file_info.hbmMask);
    DestroyCursor(from_file);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyCursor(pointer);
    EXPECT_EQ(osLoadIcon(storage_, nullptr, nullptr, "cut.ico", 0, list), nullptr);
    EXPECT_EQ(osLoadIcon(storage_, nullptr, nullptr, "one.cur", 0, list), nullptr);
    EXPECT_EQ(osLoadCursor(storage_, nullptr, nullptr, "empty.ani", 0, list), nullptr) << "an animated pointer without its header";
    EXPECT_EQ(osLoadIcon(storage_, nullptr, nullptr, "none.ico", 0, list), nullptr);
    osPictureHooks().exchange(saved);
    g_entries.clear();
}

TEST(CentredWindows, OverTheOwnerAndInsideTheWorkArea)
{
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, work.left + 100, work.top + 100, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
    HWND window = CreateWindowExA(0, "STATIC", "centred", WS_POPUP, 0, 0, 200, 100, owner, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner && window);
    shCenterWindow(window);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, work.left + 200);
    EXPECT_EQ(r.top, work.top + 200);
    EXPECT_EQ(r.right - r.left, 200) << "not resized";
    // An owner at the edge: the window stays inside the work area.
    SetWindowPos(owner, nullptr, work.right - 100, work.bottom - 50, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    shCenterWindow(window);
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right, work.right);
    EXPECT_EQ(r.bottom, work.bottom);
    // Without an owner: the middle of the work area.
    HWND alone = CreateWindowExA(0, "STATIC", "alone", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    shCenterWindow(alone);
    GetWindowRect(alone, &r);
    EXPECT_EQ(r.left, work.left + (work.right - work.left - 200) / 2);
    EXPECT_EQ(r.top, work.top + (work.bottom - work.top - 100) / 2);
    DestroyWindow(alone);
    DestroyWindow(window);
    DestroyWindow(owner);
}

}  // namespace
