// Pictures made from their picture names: a small bitmap file drawn scaled to the control or at
// its own size, a picture button's inset by 3, a stock picture, an animated picture stepped by
// timer 13 only while the application runs, the tip text registered with the window's tooltip
// window, the picture rows of the property table (own size, name), and a picture stored as an
// entry of a library on the session's list.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "objects/libfiles.h"
#include "objects/instances/local/local.h"
#include "tests/support/bitmap_file.h"
#include "tests/support/dib_canvas.h"
#include "tests/support/palette_display.h"
#include "tests/windows/window_fixture.h"
#include "tests/support/gif_pictures.h"

namespace {

using qw_test::Canvas;
using qw_test::kSentinel;
using Bytes = std::vector<unsigned char>;

constexpr COLORREF kRed = RGB(255, 0, 0);

// A 24-bit bitmap file of one colour.
Bytes bitmap_file(int width, int height, COLORREF colour)
{
    return qw_test::one_colour_bitmap(width, height, colour);
}

using qwt::kAnimatedGif;

class Pictures : public windowstest::WindowTest {
protected:
    std::string write(const char* name, const Bytes& bytes)
    {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        std::string path = std::string(folder) + "qw_pictures_" + std::to_string(GetCurrentProcessId()) + "_" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        files.push_back(path);
        return path;
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        for (const std::string& f : files)
            DeleteFileA(f.c_str());
    }
    // A window holding the one control, its further fields set before it opens.
    CTLDATA* open(const ControlShape& shape, const std::vector<std::pair<unsigned long, const char*>>& texts = {})
    {
        window = window_with(0, {shape});
        unsigned long count = 0;
        OB_NARRAY* controls = ob_get_array_field(s, window, 22, &count);
        auto* node = static_cast<OT_DATA_NODE*>(ob_narray_item(s, controls, 0, false));
        for (const auto& [field, text] : texts)
            set_text(static_cast<OB_RTINST*>(ot_node_ptr(node)), field, text);
        EXPECT_EQ(FN_WndOpen(s, window, nullptr), 1);
        return FN_CtlFromHwnd(window_of(window))->first_child;
    }
    static int count(const Canvas& c, RECT area, COLORREF colour)
    {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += c.at(x, y) == colour;
        return n;
    }
    static void draw(CTLDATA* r, const Canvas& canvas, RECT rect, obthis* s)
    {
        DRAWITEMSTRUCT d = {};
        d.CtlType = ODT_BUTTON;
        d.itemAction = ODA_DRAWENTIRE;
        d.hwndItem = r->hwnd;
        d.hDC = canvas.dc();
        d.rcItem = rect;
        EXPECT_EQ(FN_OwnerDraw(s, r, &d), 1);
    }

    OB_RTINST* window = nullptr;
    std::vector<std::string> files;
};

TEST_F(Pictures, ABitmapFileIsScaledToThePictureOrDrawnAtItsOwnSize)
{
    const std::string red = write("red.bmp", bitmap_file(4, 4, kRed));
    struct Case {
        long own_size;
        long width, height;  // the image
        int red_pixels;
    };
    for (const Case& c : {Case{0, 40, 30, 40 * 30}, Case{1, 4, 4, 16}}) {
        CTLDATA* r = open({0, 16517, 0, 0, 40, 30, 0, 13, 15, red.c_str(), {{14, c.own_size}}});
        ASSERT_NE(r, nullptr);
        osImageRecord* image = FN_CtlPictureImage(r);
        ASSERT_NE(image, nullptr) << c.own_size;
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        Canvas canvas(40, 30);
        draw(r, canvas, {0, 0, 40, 30}, s);
        EXPECT_EQ(count(canvas, {0, 0, 40, 30}, kRed), c.red_pixels) << c.own_size;
        DestroyWindow(window_of(window));
    }
}

// A picture that is no file is read from the entry of that name in a library of the session's
// list: found, at its own size; a cut entry, like a cut file, gives no picture.
TEST_F(Pictures, APictureStoredAsALibraryEntryIsFoundThroughTheLibraryList)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string tag = std::to_string(GetCurrentProcessId());
    const std::string library = std::string(folder) + "qw_pictures_" + tag + ".qwl";
    const std::string red_entry = "qw_libred_" + tag + ".bmp", cut_entry = "qw_libcut_" + tag + ".bmp";
    DeleteFileA(library.c_str());
    ASSERT_EQ(LMI_CreateLibrary(s->storage, library.c_str(), nullptr), 0);
    files.push_back(library);
    LMI_LIBRARY* handle = LMI_OpenLibrary(s->storage, library.c_str(), LMI_MODE_READ_WRITE, 0);
    ASSERT_NE(handle, nullptr);
    const Bytes red = bitmap_file(4, 4, kRed);
    const Bytes cut(red.begin(), red.begin() + 70);
    for (const auto& [name, bytes] : {std::pair{red_entry, red}, std::pair{cut_entry, cut}}) {
        ASSERT_EQ(LMI_OpenEntry(handle, name.c_str(), LMI_MODE_WRITE, nullptr), 0);
        EXPECT_EQ(LMI_WriteEntry(handle, bytes.data(), static_cast<long>(bytes.size())), static_cast<long>(bytes.size()));
        EXPECT_EQ(LMI_CloseEntry(handle), 0);
    }
    LMI_CloseLibrary(handle);
    const char* list[] = {library.c_str(), nullptr};
    auto saved = rec->liblist_copy;
    rec->liblist_copy = const_cast<decltype(rec->liblist_copy)>(list);
    struct Case {
        std::string name;
        bool found;
    };
    for (const Case& c : {Case{red_entry, true}, Case{cut_entry, false}, Case{"qw_libnone_" + tag + ".bmp", false}}) {
        CTLDATA* r = open({0, 16517, 0, 0, 40, 30, 0, 13, 15, c.name.c_str(), {{14, 1}}});
        ASSERT_NE(r, nullptr);
        osImageRecord* image = FN_CtlPictureImage(r);
        EXPECT_EQ(image != nullptr, c.found) << c.name;
        if (image && c.found) {
            EXPECT_EQ(image->width, 4);
            EXPECT_EQ(image->height, 4);
            Canvas canvas(40, 30);
            draw(r, canvas, {0, 0, 40, 30}, s);
            EXPECT_EQ(count(canvas, {0, 0, 40, 30}, kRed), 16);
        }
        DestroyWindow(window_of(window));
    }
    rec->liblist_copy = saved;
}

TEST_F(Pictures, APictureButtonsPictureIsInsetByThree)
{
    const std::string red = write("button.bmp", bitmap_file(4, 4, kRed));
    CTLDATA* r = open({0, 16558, 0, 0, 40, 30, 0, 21, 26, red.c_str(), {}});
    osImageRecord* image = FN_CtlPictureImage(r);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 34);
    EXPECT_EQ(image->height, 24);
    Canvas canvas(40, 30);
    draw(r, canvas, {0, 0, 40, 30}, s);
    EXPECT_EQ(count(canvas, {3, 3, 37, 27}, kRed), 34 * 24);
    EXPECT_EQ(count(canvas, {0, 0, 40, 3}, kRed), 0) << "the frame's rows";
}

// A 2 x 1 bitmap file of 8 bits with a colour table of two colours (red and green by default).
Bytes two_colour_bitmap_file(COLORREF left = RGB(255, 0, 0), COLORREF right = RGB(0, 255, 0))
{
    return qw_test::two_colour_palette_bitmap(left, right);
}

TEST_F(Pictures, APictureOfFewColoursRealisesItsPaletteWhenAsked)
{
    const std::string two = write("two.bmp", two_colour_bitmap_file());
    const std::string red = write("red.bmp", bitmap_file(4, 4, kRed));
    struct Case {
        const char* name;
        ControlShape shape;
        bool palette;
    } cases[] = {
        {"picture", {0, 16517, 0, 0, 40, 30, 0, 13, 15, two.c_str(), {}}, true},
        {"picture button", {0, 16558, 0, 50, 40, 30, 0, 21, 26, two.c_str(), {}}, true},
        {"true-colour picture", {0, 16517, 0, 0, 40, 30, 0, 13, 15, red.c_str(), {}}, false},
    };
    // On a display without a palette no colour changes, so nothing is repainted and the answer is 0.
    HDC screen = GetDC(nullptr);
    const bool palette_display = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(nullptr, screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTLDATA* r = open(c.shape);
        osImageRecord* image = FN_CtlPictureImage(r);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->palette != nullptr, c.palette);
        if (c.palette) {
            PALETTEENTRY entries[2] = {};
            ASSERT_EQ(GetPaletteEntries(image->palette, 0, 2, entries), 2u);
            EXPECT_EQ(RGB(entries[0].peRed, entries[0].peGreen, entries[0].peBlue), kRed);
            EXPECT_EQ(RGB(entries[1].peRed, entries[1].peGreen, entries[1].peBlue), RGB(0, 255, 0));
        }
        const LRESULT asked = SendMessageA(r->hwnd, WM_QUERYNEWPALETTE, 0, 0);
        const LRESULT changed = SendMessageA(r->hwnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(window_of(window)), 0);
        if (!palette_display) {
            EXPECT_EQ(asked, 0);
            EXPECT_EQ(changed, 0);
        }
        // The window's device context keeps no palette of the picture's afterwards.
        HDC dc = GetDC(r->hwnd);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
        ReleaseDC(r->hwnd, dc);
        DestroyWindow(window_of(window));
    }
}

// On a display of 8 bits (run by its own test entry, which sets QW_EXPECT_PALETTE): colours the
// system palette lacks come into it once the picture's window is active and has been asked to
// realise its palette, the picture drawn then shows them, and they stay after another window's
// change realised it in the background. A picture without a palette answers the question with no
// change.
TEST_F(Pictures, APictureRealisesItsPaletteOnAPaletteDisplay)
{
    if (!qw_test::palette_display_expected())
        GTEST_SKIP() << "needs a palette display (the windows_palette_display entry)";
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
    ReleaseDC(nullptr, screen);
    const COLORREF left = RGB(10, 20, 30), right = RGB(200, 100, 50);
    ASSERT_FALSE(qw_test::system_palette_holds(left));
    ASSERT_FALSE(qw_test::system_palette_holds(right));
    const std::string two = write("rare.bmp", two_colour_bitmap_file(left, right));
    CTLDATA* r = open({0, 16517, 0, 0, 40, 30, 0, 13, 15, two.c_str(), {}});
    osImageRecord* image = FN_CtlPictureImage(r);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->palette, nullptr);
    HWND top = window_of(window);
    ShowWindow(top, SW_SHOW);
    SetForegroundWindow(top);
    SetActiveWindow(top);
    SendMessageA(r->hwnd, WM_QUERYNEWPALETTE, 0, 0);
    EXPECT_TRUE(qw_test::system_palette_holds(left));
    EXPECT_TRUE(qw_test::system_palette_holds(right));
    // drawn on the display (a canvas mapped to the system palette), the picture shows its own
    // colours: its left half the first, its right half the second
    qw_test::SystemPaletteCanvas display(40, 30);
    osImageDraw(image, display.dc(), 0, 0);
    EXPECT_EQ(display.at(10, 15), left);
    EXPECT_EQ(display.at(30, 15), right);
    // another window's change realises it again in the background, its colours kept
    SendMessageA(r->hwnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(GetDesktopWindow()), 0);
    EXPECT_TRUE(qw_test::system_palette_holds(left));
    EXPECT_TRUE(qw_test::system_palette_holds(right));
    DestroyWindow(top);

    // a picture without a palette answers the message with no change
    const std::string red = write("red.bmp", bitmap_file(4, 4, kRed));
    CTLDATA* plain = open({0, 16517, 0, 0, 40, 30, 0, 13, 15, red.c_str(), {}});
    EXPECT_EQ(SendMessageA(plain->hwnd, WM_QUERYNEWPALETTE, 0, 0), 0);
    DestroyWindow(window_of(window));
}

TEST_F(Pictures, AStockNameIsAPrivateCopyOfTheSharedBitmap)
{
    // The stock bitmaps are resources of the built runtime library, not of this program.
    HMODULE runtime = LoadLibraryExA("qwcore.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(runtime, nullptr);
    const HINSTANCE own = rec->runtime_instance;
    rec->runtime_instance = runtime;
    CTLDATA* r = open({0, 16517, 0, 0, 40, 30, 0, 13, 15, "Save!  ", {}});
    rec->runtime_instance = own;
    osImageRecord* image = FN_CtlPictureImage(r);
    ASSERT_NE(image, nullptr) << "the trailing blanks do not count";
    EXPECT_EQ(image->width, 40);
    EXPECT_EQ(image->height, 30);
    EXPECT_EQ(FN_ResFind(s, nullptr, "Save!", 0), 0u) << "the shared bitmap was released at once";
    DestroyWindow(window_of(window));
    FreeLibrary(runtime);
}

TEST_F(Pictures, AnAnimatedPictureStepsOnTimer13OnlyWhileTheApplicationRuns)
{
    const std::string blink = write("blink.gif", kAnimatedGif);
    {
        rec->running = 0;
        CTLDATA* r = open({0, 16517, 0, 0, 8, 8, 0, 13, 15, blink.c_str(), {}});
        ASSERT_NE(FN_CtlPictureImage(r), nullptr);
        EXPECT_EQ(FN_CtlPictureImage(r)->frame, 0);
        EXPECT_FALSE(KillTimer(r->hwnd, 13)) << "not running: the first frame, no timer";
        DestroyWindow(window_of(window));
    }
    rec->running = 1;
    CTLDATA* r = open({0, 16517, 0, 0, 8, 8, 0, 13, 15, blink.c_str(), {}});
    osImageRecord* image = FN_CtlPictureImage(r);
    ASSERT_NE(image, nullptr);
    SendMessageA(r->hwnd, WM_TIMER, 13, 0);
    EXPECT_EQ(image->frame, 1);
    EXPECT_TRUE(KillTimer(r->hwnd, 13)) << "set again for the next frame's delay";
    rec->running = 0;
}

TEST_F(Pictures, ATipTextIsRegisteredWhileTheApplicationRuns)
{
    rec->running = 1;
    CTLDATA* r = open({0, 16517, 0, 0, 40, 30, 0, 13, 15, "Save!", {}}, {{21, "A tip"}});
    HWND tooltip = FN_WndTooltipWindow(window_of(window));
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
    (void)r;
    rec->running = 0;
}

TEST_F(Pictures, OwnSizeAndANewNameReachTheLivePicture)
{
    const std::string small = write("small.bmp", bitmap_file(6, 5, kRed));
    const std::string other = write("other.bmp", bitmap_file(9, 7, kRed));
    rec->running = 1;
    CTLDATA* r = open({0, 16517, 0, 0, 40, 30, 0, 13, 15, small.c_str(), {}});
    set(r->object, 14, 1);
    FN_FieldUpdate(s, r->object, 14, 0);
    RECT box = {};
    GetWindowRect(r->hwnd, &box);
    EXPECT_EQ(box.right - box.left, 6) << "the window takes the picture's size";
    EXPECT_EQ(box.bottom - box.top, 5);
    set_text(r->object, 15, other.c_str());
    FN_FieldUpdate(s, r->object, 15, 0);
    ASSERT_NE(FN_CtlPictureImage(r), nullptr);
    EXPECT_EQ(FN_CtlPictureImage(r)->width, 9);
    rec->running = 0;
}

}  // namespace
