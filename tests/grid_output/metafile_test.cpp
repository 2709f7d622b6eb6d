// Metafile output of a grid: the enhanced and the Windows metafile drawn from a grid window, every
// row on one page, played back into a memory canvas and probed at hand-computed places; the
// metafile picture's extent; the placeable header; save-as type 13 from a window and from a
// windowless grid; the refusals.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <string>

#include "grid/data/data.h"
#include "grid/export/saveas/saveas.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "tests/support/file_bytes.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A red block filling the header's left 30 x 20 pixels, and in every 10-pixel row a blue bar from
// x 40 to 60, y 2 to 8 of the row. The drawing is the header and three rows: 50 high; the widest
// object ends at 60, so the drawing is 68 wide.
std::string Syntax(const char* data = "data(1 2 3)\n")
{
    return std::string("release 9;\nrowframe(units=1 color=16777215)\nheader(height=20)\ndetail(height=10)\n"
                       "table(column=(type=long name=a))\n"
                       "rectangle(band=header name=block x='0' y='0' height='20' width='30' brush.hatch='6' "
                       "brush.color='255' pen.style='5' pen.width='1' pen.color='255' background.mode='2' "
                       "background.color='0')\n"
                       "rectangle(band=detail name=bar x='40' y='2' height='6' width='20' brush.hatch='6' "
                       "brush.color='16711680' pen.style='5' pen.width='1' pen.color='16711680' "
                       "background.mode='2' background.color='0')\n") +
           data;
}

// The enhanced metafile played at its own size (its bounds in device pixels) into a canvas.
void Play(HENHMETAFILE meta, qwt::RenderCanvas& canvas)
{
    ENHMETAHEADER h{};
    ASSERT_TRUE(GetEnhMetaFileHeader(meta, sizeof h, &h));
    const RECT at{h.rclBounds.left, h.rclBounds.top, h.rclBounds.right + 1, h.rclBounds.bottom + 1};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc(), meta, &at));
}

// What the probes of the drawing see: the header block, the bar of each row, the gap between rows.
void ExpectDrawing(const qwt::RenderCanvas& c, int rows, const std::string& what)
{
    EXPECT_EQ(c.Pixel(5, 5), kRed) << what << c.SaveOnFailure(what);
    EXPECT_EQ(c.Pixel(25, 15), kRed) << what;
    EXPECT_NE(c.Pixel(35, 5), kRed) << what;
    for (int r = 0; r < rows; ++r) {
        EXPECT_EQ(c.Pixel(50, 20 + 10 * r + 5), kBlue) << what << " row " << r;
        EXPECT_NE(c.Pixel(50, 20 + 10 * r + 0), kBlue) << what << " above the bar of row " << r;
    }
    EXPECT_NE(c.Pixel(50, 20 + 10 * rows + 5), kBlue) << what << " nothing below the last row";
}

// Hundredths of a millimetre per screen pixel, from the screen's size and resolution.
double ScreenHundredths(int size, int resolution)
{
    HDC screen = GetDC(nullptr);
    const double v = GetDeviceCaps(screen, size) * 100.0 / GetDeviceCaps(screen, resolution);
    ReleaseDC(nullptr, screen);
    return v;
}

class Metafile : public ::testing::Test {
protected:
    std::string TempFile(const char* name)
    {
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        std::string path = std::string(folder) + name;
        DeleteFileA(path.c_str());
        return path;
    }
    // The Windows metafile bits after a placeable header, played as an enhanced metafile.
    static void PlayPlaceable(const std::string& bytes, qwt::RenderCanvas& canvas)
    {
        ASSERT_GT(bytes.size(), 22u);
        METAFILEPICT picture{MM_ANISOTROPIC, 68, 50, nullptr};
        HDC screen = GetDC(nullptr);
        HENHMETAFILE meta = SetWinMetaFileBits(static_cast<UINT>(bytes.size() - 22),
                                               reinterpret_cast<const BYTE*>(bytes.data() + 22), screen, &picture);
        ReleaseDC(nullptr, screen);
        ASSERT_NE(meta, nullptr);
        const RECT at{0, 0, 68, 50};
        PlayEnhMetaFile(canvas.dc(), meta, &at);
        DeleteEnhMetaFile(meta);
    }
    qwt::GridHost host_;
};

TEST_F(Metafile, TheEnhancedDrawingHoldsEveryRowAtItsPlace)
{
    const std::string syntax = Syntax();
    qwt::GridWindow grid(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE, 100, 25);
    RF_INSTANCE* g = grid.instance();
    const int16_t width = g->client_width, height = g->client_height;
    HENHMETAFILE meta = rfEnhMetaFile(grid.window(), 0, 0, 0);
    ASSERT_NE(meta, nullptr);
    char description[64] = {};
    const UINT length = GetEnhMetaFileDescriptionA(meta, sizeof description, description);
    EXPECT_EQ(length, 42u);
    EXPECT_EQ(std::string(description), "Quillenworks Rowframe Enhanced Metafile");
    EXPECT_EQ(description[40], 0);
    qwt::RenderCanvas canvas(100, 80, kPaper);
    Play(meta, canvas);
    ExpectDrawing(canvas, 3, "enhanced");
    DeleteEnhMetaFile(meta);
    // The window is as it was.
    EXPECT_EQ(g->client_width, width);
    EXPECT_EQ(g->client_height, height);
    EXPECT_FALSE(g->view_flags2 & RF_VIEW2_METAFILE);
    EXPECT_EQ(g->definition->first_visible_row, 0);
    EXPECT_EQ(g->definition->last_visible_row, 0) << "the window shows its one row again";

    // The drawing's own extent: the widest object's end and 8 across, the header and three rows
    // down (not the window's 25).
    HGLOBAL memory = rfMetaFile(grid.window(), 0, 0, 0);
    ASSERT_NE(memory, nullptr);
    auto* picture = static_cast<METAFILEPICT*>(GlobalLock(memory));
    EXPECT_NEAR(picture->xExt, 68 * ScreenHundredths(HORZSIZE, HORZRES), 1.0);
    EXPECT_NEAR(picture->yExt, 50 * ScreenHundredths(VERTSIZE, VERTRES), 1.0);
    DeleteMetaFile(picture->hMF);
    GlobalUnlock(memory);
    GlobalFree(memory);
}

TEST_F(Metafile, AGridWithoutRowsDrawsItsHeader)
{
    const std::string syntax = Syntax("");
    qwt::GridWindow grid(host_, syntax.c_str());
    HENHMETAFILE meta = rfEnhMetaFile(grid.window(), 0, 0, 0);
    ASSERT_NE(meta, nullptr);
    qwt::RenderCanvas canvas(100, 80, kPaper);
    Play(meta, canvas);
    ExpectDrawing(canvas, 0, "no rows");
    DeleteEnhMetaFile(meta);
}

TEST_F(Metafile, TheMetafilePictureHasTheExtentAskedForInHundredthsOfAMillimetre)
{
    const std::string syntax = Syntax();
    qwt::GridWindow grid(host_, syntax.c_str());
    HGLOBAL memory = rfMetaFile(grid.window(), 0, 100, 50);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(GlobalSize(memory), sizeof(METAFILEPICT));
    auto* picture = static_cast<METAFILEPICT*>(GlobalLock(memory));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->mm, MM_ANISOTROPIC);
    EXPECT_NEAR(picture->xExt, 100 * ScreenHundredths(HORZSIZE, HORZRES), 1.0);
    EXPECT_NEAR(picture->yExt, 50 * ScreenHundredths(VERTSIZE, VERTRES), 1.0);
    // Played in its own window extent onto 100 x 50 pixels, it shows the drawing one to one.
    qwt::RenderCanvas canvas(100, 50, kPaper);
    SetMapMode(canvas.dc(), MM_ANISOTROPIC);
    SetWindowExtEx(canvas.dc(), 100, 50, nullptr);
    SetViewportExtEx(canvas.dc(), 100, 50, nullptr);
    EXPECT_TRUE(PlayMetaFile(canvas.dc(), picture->hMF));
    SetMapMode(canvas.dc(), MM_TEXT);
    EXPECT_EQ(canvas.Pixel(5, 5), kRed) << canvas.SaveOnFailure("metafile-picture");
    EXPECT_EQ(canvas.Pixel(50, 25), kBlue);
    EXPECT_EQ(canvas.Pixel(50, 45), kBlue) << "the third row";
    DeleteMetaFile(picture->hMF);
    GlobalUnlock(memory);
    GlobalFree(memory);
}

TEST_F(Metafile, RefusalsAnswerNull)
{
    EXPECT_EQ(rfEnhMetaFile(host_.window(), 0, 0, 0), nullptr) << "not a grid window";
    EXPECT_EQ(rfMetaFile(nullptr, 0, 0, 0), nullptr);
    const std::string syntax = Syntax();
    qwt::GridWindow grid(host_, syntax.c_str());
    EXPECT_EQ(rfEnhMetaFile(grid.window(), 0, 40000, 50), nullptr) << "32768 device units or more";
    EXPECT_EQ(rfMetaFile(grid.window(), 0, 100, 32768), nullptr);
    EXPECT_FALSE(grid.instance()->view_flags2 & RF_VIEW2_METAFILE) << "restored after a refusal";
}

TEST(PlaceableHeader, WordsAndChecksumOfA2000By1500Frame)
{
    const RECTL frame{0, 0, 2000, 1500};
    uint8_t h[RF_PLACEABLE_HEADER_SIZE];
    rfPlaceableHeader(&frame, h);
    const uint16_t sum = 0xCDD7 ^ 0x9AC6 ^ 2000 ^ 1500 ^ 1000;
    const uint8_t expected[RF_PLACEABLE_HEADER_SIZE] = {
        0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xD0, 0x07, 0xDC, 0x05, 0xE8, 0x03, 0, 0, 0, 0,
        static_cast<uint8_t>(sum & 0xFF), static_cast<uint8_t>(sum >> 8)};
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h), sizeof h),
              std::string(reinterpret_cast<const char*>(expected), sizeof expected));
    // Too wide, or negative, is written as 32767.
    const RECTL wide{100, 0, 40100, -5};
    rfPlaceableHeader(&wide, h);
    EXPECT_EQ(h[10] | h[11] << 8, 32767);
    EXPECT_EQ(h[12] | h[13] << 8, 32767);
}

TEST_F(Metafile, SaveAsWritesAPlaceableMetafileFromAWindowAndFromAWindowlessGrid)
{
    const std::string syntax = Syntax();
    const std::string path = TempFile("qw_metafile_test.wmf");
    std::string from_window;
    {
        qwt::GridWindow grid(host_, syntax.c_str());
        grid.instance()->view_flags2 |= RF_VIEW2_NO_DIALOGS;
        EXPECT_EQ(rfSaveAsDispatch(grid.instance(), path.c_str(), 13), 3) << "the primary row count";
        from_window = qwt::file_bytes(path);
    }
    ASSERT_GT(from_window.size(), 22u);
    const auto word = [&](const std::string& b, int i) {
        return static_cast<uint16_t>(static_cast<uint8_t>(b[2 * i]) | static_cast<uint8_t>(b[2 * i + 1]) << 8);
    };
    EXPECT_EQ(word(from_window, 0), 0xCDD7);
    EXPECT_EQ(word(from_window, 1), 0x9AC6);
    EXPECT_EQ(word(from_window, 7), 1000);
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= word(from_window, i);
    EXPECT_EQ(word(from_window, 10), sum);
    EXPECT_GT(word(from_window, 5), 0);
    EXPECT_GT(word(from_window, 6), 0);
    qwt::RenderCanvas shown(68, 50, kPaper);
    PlayPlaceable(from_window, shown);
    ExpectDrawing(shown, 3, "placeable from a window");

    // A windowless grid draws a hidden copy of itself: the same picture.
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* store = rfCompile(syntax.c_str(), error, nullptr, 0);
    ASSERT_NE(store, nullptr) << error;
    rfSetupInstance(store);
    store->view_flags2 |= RF_VIEW2_NO_DIALOGS;
    EXPECT_EQ(rfSaveAsDispatch(store, path.c_str(), 13), 3);
    EXPECT_EQ(store->hwnd, nullptr);
    rfFree(store);
    const std::string windowless = qwt::file_bytes(path);
    EXPECT_EQ(windowless.substr(0, 22), from_window.substr(0, 22)) << "the same frame";
    qwt::RenderCanvas copied(68, 50, kPaper);
    PlayPlaceable(windowless, copied);
    ExpectDrawing(copied, 3, "placeable from a store");
    DeleteFileA(path.c_str());
}

TEST_F(Metafile, SaveAsFailsWhereTheFileCannotBeMade)
{
    const std::string syntax = Syntax();
    qwt::GridWindow grid(host_, syntax.c_str());
    EXPECT_EQ(rfSaveAsDispatch(grid.instance(), "Z:\\no\\such\\folder\\x.wmf", 13), -1);
}

} // namespace
