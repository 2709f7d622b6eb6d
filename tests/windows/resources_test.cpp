// The stock tables, the stored colour value and the session's shared, counted resources.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "tests/windows/fixture.h"

namespace {

using windowstest::RuntimeSession;

TEST(StockTables, LookupsByNameAndIndex)
{
    EXPECT_EQ(FN_ResGetBitmapID("notfound!"), 2568) << "names compare without case";
    EXPECT_EQ(FN_ResGetBitmapID("Application!"), 2668);
    EXPECT_EQ(FN_ResGetBitmapID("Custom101!"), FN_ResGetBitmapTable(nullptr)[461].id);
    EXPECT_EQ(FN_ResGetBitmapID("NoSuchPicture!"), 0);
    EXPECT_STREQ(FN_ResGetBitmapName(0), "NotFound!");
    EXPECT_STREQ(FN_ResGetBitmapName(461), "Custom101!");
    EXPECT_EQ(FN_ResGetBitmapName(462), nullptr);
    EXPECT_EQ(FN_ResGetBitmapName(-1), nullptr);
    EXPECT_EQ(FN_ResGetIconID("stopsign!"), 32513);
    EXPECT_EQ(FN_ResGetIconID("ZorvanProfile!"), 1126);
    EXPECT_EQ(FN_ResGetCursorID("HyperLink!"), 301);
    EXPECT_EQ(FN_ResGetCursorID("SizeWE!"), 32644);
    long pictures = 0, icons = 0, pointers = 0;
    FN_ResGetBitmapTable(&pictures);
    FN_ResGetIconTable(&icons);
    FN_ResGetCursorTable(&pointers);
    EXPECT_EQ(pictures, 462);
    EXPECT_EQ(icons, 35);
    EXPECT_EQ(pointers, 15);
    // Every picture id is an even resource id of the runtime's range.
    const FN_STOCK_ENTRY* table = FN_ResGetBitmapTable(nullptr);
    for (long i = 0; i < pictures; ++i) {
        EXPECT_EQ(table[i].id % 2, 0) << table[i].name;
        EXPECT_GE(table[i].id, 1010) << table[i].name;
        EXPECT_LE(table[i].id, 2908) << table[i].name;
    }
}

TEST(StockTables, EveryStockPictureIsABitmapOfTheRuntime)
{
    HMODULE runtime = LoadLibraryExA("qwcore.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(runtime, nullptr);
    long count = 0;
    const FN_STOCK_ENTRY* table = FN_ResGetBitmapTable(&count);
    for (long i = 0; i < count; ++i)
        EXPECT_NE(FindResourceA(runtime, MAKEINTRESOURCEA(table[i].id), MAKEINTRESOURCEA(2)), nullptr) << table[i].name;
    FreeLibrary(runtime);
}

TEST(StoredColours, ResolveInFlagOrder)
{
    struct Case {
        unsigned long stored;
        COLORREF expected;
    } const cases[] = {
        {0x00123456, 0x123456},
        {0x08000080, 0xFF0000},
        {0x08000081, 0x0000FF},
        {0x08000082, 0x800080},
        {0x08000083, 0x800080},
        {0x08000090, 0xFFFFFF},
        {0x08000000 | COLOR_WINDOW, GetSysColor(COLOR_WINDOW)},
        {0x40000000 | 0x02000000, GetSysColor(COLOR_WINDOW)},  // the window flag is tested first
        {0x02000000 | 0x123456, GetSysColor(COLOR_WINDOWTEXT)},
        {0x10000000, GetSysColor(COLOR_APPWORKSPACE)},
        {0x04000000 | 0x08000080, GetSysColor(COLOR_BTNFACE)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FN_ColorResolve(c.stored), c.expected) << std::hex << c.stored;
        EXPECT_EQ(FN_ResGetColor(c.stored), c.expected) << std::hex << c.stored;
    }
}

TEST(SharedResources, BrushesAreSharedByColourAndCounted)
{
    RuntimeSession rt;
    HBRUSH red = FN_ResBrushGet(rt.s, 0x0000FF);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(FN_ResBrushGet(rt.s, 0x0000FF), red);
    HBRUSH green = FN_ResBrushGet(rt.s, 0x00FF00);
    EXPECT_NE(green, red);
    EXPECT_EQ(FN_ResBrushGet(rt.s, 0x20000000), GetStockObject(NULL_BRUSH));
    LOGBRUSH hatch = {};
    HBRUSH hatched = FN_ResBrushGet(rt.s, 0x030000FF);
    ASSERT_EQ(GetObjectA(hatched, sizeof hatch, &hatch), static_cast<int>(sizeof hatch));
    EXPECT_EQ(hatch.lbStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(hatch.lbHatch, 2u) << "hatch style is the top byte less one";
    EXPECT_EQ(hatch.lbColor, 0x0000FFu);
    EXPECT_EQ(qw::windows::shared_resource_count(rt.s), 4);

    EXPECT_EQ(FN_ResRelease(rt.s, red), 1);
    EXPECT_NE(GetObjectType(red), 0u) << "one reference is left";
    EXPECT_EQ(FN_ResRelease(rt.s, red), 1);
    EXPECT_EQ(GetObjectType(red), 0u) << "the last release deletes the brush";
    EXPECT_EQ(FN_ResRelease(rt.s, red), 0) << "no longer shared";
    EXPECT_EQ(FN_ResRelease(rt.s, reinterpret_cast<HANDLE>(0x1234)), 0);
    FN_ResRelease(rt.s, green);
    FN_ResRelease(rt.s, GetStockObject(NULL_BRUSH));
    FN_ResDestroy(rt.s, hatched);
    EXPECT_EQ(qw::windows::shared_resource_count(rt.s), 0);
    EXPECT_EQ(rt.rec->shared_resources, nullptr) << "the empty list is deleted";
}

LOGFONTA font_named(const char* face, LONG height = -10)
{
    LOGFONTA font = {};
    font.lfHeight = height;
    strcpy(font.lfFaceName, face);
    return font;
}

TEST(SharedResources, FontsAreSharedByDescriptionWithCharacterSetFromFaceName)
{
    RuntimeSession rt;
    LOGFONTA a = font_named("Arial"), b = font_named("Arial");
    HFONT first = FN_ResFontGet(rt.s, &a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FN_ResFontGet(rt.s, &b), first) << "the same 60 bytes share one font";
    LOGFONTA bigger = font_named("Arial", -12);
    HFONT other = FN_ResFontGet(rt.s, &bigger);
    EXPECT_NE(other, first);
    // A point size becomes the height in pixels of the desktop; the key keeps the points.
    LOGFONTA made = {};
    GetObjectA(other, sizeof made, &made);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(made.lfHeight, -MulDiv(12, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(bigger.lfHeight, -12);

    struct Case {
        const char* face;
        int charset;
    } const cases[] = {{"Arial CE", 238}, {"Arial CYR", 204}, {"Arial Greek", 161}, {"Arial TUR", 162},
                       {" CE", 7}, {"Arial", 7}};
    for (const Case& c : cases) {
        LOGFONTA font = font_named(c.face);
        font.lfCharSet = 7;
        HFONT handle = FN_ResFontGet(rt.s, &font);
        EXPECT_EQ(font.lfCharSet, c.charset) << c.face;
        FN_ResRelease(rt.s, handle);
    }
    FN_ResRelease(rt.s, first);
    EXPECT_NE(GetObjectType(first), 0u);
    FN_ResRelease(rt.s, first);
    EXPECT_EQ(GetObjectType(first), 0u);
    FN_ResRelease(rt.s, other);
    EXPECT_EQ(qw::windows::shared_resource_count(rt.s), 0);
}

TEST(SharedResources, StockPointersAndIcons)
{
    RuntimeSession rt;
    HCURSOR arrow = FN_ResCursorGet(rt.s, nullptr, "arrow!");
    EXPECT_EQ(arrow, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(FN_ResCursorGet(rt.s, nullptr, "Arrow!"), arrow) << "an entry per name as written";
    EXPECT_EQ(qw::windows::shared_resource_count(rt.s), 2);
    EXPECT_EQ(FN_ResCursorGet(rt.s, nullptr, ""), nullptr);
    EXPECT_EQ(FN_ResLoad(rt.s, nullptr, "none!"), nullptr);
    EXPECT_EQ(FN_ResLoad(rt.s, nullptr, "C:\\no\\such\\file.ico"), nullptr);
    HICON question = FN_ResLoad(rt.s, nullptr, "Question!");
    EXPECT_NE(question, nullptr);
    FN_ResRelease(rt.s, question);
    FN_ResRelease(rt.s, arrow);
    FN_ResRelease(rt.s, arrow);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow) << "system pointers are never destroyed";
    EXPECT_EQ(qw::windows::shared_resource_count(rt.s), 0);
}

TEST(SharedResources, PictureFilesKeepTheirTransparentColour)
{
    RuntimeSession rt;
    // The one-pixel GIF picture whose pixel is the transparent white.
    const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
                                 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
                                 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "qw_resources_" + std::to_string(GetCurrentProcessId()) + ".gif";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(gif, 1, sizeof gif, f);
    fclose(f);
    HBITMAP bitmap = FN_ResCreateBitmap(rt.s, nullptr, path.c_str());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(FN_ResFind(rt.s, nullptr, path.c_str(), 0), 0x20FFFFFFul);
    BITMAP info;
    ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 1);
    FN_ResRelease(rt.s, bitmap);
    EXPECT_EQ(qw::windows::shared_resource_count(rt.s), 0);
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "a file's bitmap goes with its last reference";
    DeleteFileA(path.c_str());
    EXPECT_EQ(FN_ResCreateBitmap(rt.s, nullptr, path.c_str()), nullptr);
}

TEST(ImageLists, ColourFlagsFollowTheScreenDepth)
{
    struct Case {
        int depth;
        unsigned flags;
    } const cases[] = {{32, 33}, {24, 25}, {16, 17}, {8, 9}, {4, 1}, {1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(qw::windows::image_list_colour_flags(c.depth), c.flags) << c.depth;
}

TEST(SharedResources, ThreeDPicturesAreMappedAndPicturesFromIconsAreNewEachTime)
{
    RuntimeSession rt;
    // A two-pixel 24-bit picture file in the two darker greys of the artwork.
    unsigned char bmp[62] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                             24, 0, 0, 0, 0, 0, 8, 0, 0, 0};
    const unsigned char pixels[8] = {0x80, 0x80, 0x80, 0xC0, 0xC0, 0xC0, 0, 0};
    memcpy(bmp + 54, pixels, sizeof pixels);
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "qw_resources3d_" + std::to_string(GetCurrentProcessId()) + ".bmp";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bmp, 1, sizeof bmp, f);
    fclose(f);
    HBITMAP mapped = FN_ResCreateBitmap3D(rt.s, nullptr, path.c_str());
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(FN_ResCreateBitmap3D(rt.s, nullptr, path.c_str()), mapped) << "shared and counted";
    HBITMAP plain = FN_ResCreateBitmap(rt.s, nullptr, path.c_str());
    EXPECT_NE(plain, mapped) << "the plain and the mapped picture are two entries";
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mapped);
    EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(dc, 1, 0), GetSysColor(COLOR_BTNFACE));
    SelectObject(dc, plain);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x80, 0x80, 0x80));
    SelectObject(dc, old);
    DeleteDC(dc);
    FN_ResRelease(rt.s, mapped);
    FN_ResRelease(rt.s, mapped);
    FN_ResRelease(rt.s, plain);
    DeleteFileA(path.c_str());

    HBITMAP first = FN_ResCreateBitmapFromIcon(rt.s, nullptr, "Question!");
    HBITMAP second = FN_ResCreateBitmapFromIcon(rt.s, nullptr, "Question!");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(second, first);
    BITMAP info;
    ASSERT_TRUE(GetObjectA(first, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(info.bmHeight, GetSystemMetrics(SM_CYSMICON));
    EXPECT_EQ(qw::windows::shared_resource_count(rt.s), 2) << "the icon's own reference was given back";
    EXPECT_EQ(FN_ResCreateBitmapFromIcon(rt.s, nullptr, "none!"), nullptr);
    FN_ResRelease(rt.s, first);
    FN_ResRelease(rt.s, second);
    EXPECT_EQ(GetObjectType(first), 0u);
    EXPECT_EQ(qw::windows::shared_resource_count(rt.s), 0);
}

}  // namespace
