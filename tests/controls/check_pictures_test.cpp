// Check pictures: GetCheckBitmap's pixels against the pixel maps the bitmaps were made from, with
// every role coloured from GetSysColor; the raised check box of the look painted at its edge, and
// not repainted when its state does not change.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "foundation/foundation.h"
#include "tests/controls/window_fixture.h"

namespace {

// The rows of one bitmap of the pixel-map file, top row first.
std::vector<std::string> pixel_map(int id) {
    std::ifstream in(QW_CONTROLS_PIXMAPS);
    std::string line;
    std::vector<std::string> rows;
    bool in_map = false;
    while (std::getline(in, line)) {
        if (line.rfind("bitmap ", 0) == 0) {
            std::istringstream words(line.substr(7));
            int found = 0;
            words >> found;
            in_map = found == id;
            continue;
        }
        if (in_map && !line.empty() && line[0] != '#')
            rows.push_back(line);
    }
    return rows;
}

constexpr COLORREF kTransparent = RGB(128, 0, 0);

// Expected colour of a picture letter for the grid's check pictures on the new shell.
COLORREF grid_colour(char letter, int state, bool three_d) {
    const bool checked = state == 1, third = state == 2;
    switch (letter) {
    case 'K':
        return GetSysColor(COLOR_3DDKSHADOW);
    case 'G':
        return GetSysColor(COLOR_BTNSHADOW);
    case 'S':
        return GetSysColor(COLOR_3DLIGHT);
    case 'C':
        return GetSysColor(COLOR_BTNHIGHLIGHT);
    case 'M':
        return kTransparent;
    case 'R':
        return checked ? GetSysColor(COLOR_WINDOWTEXT)
               : !three_d ? kTransparent
               : third    ? GetSysColor(COLOR_BTNSHADOW)
                          : GetSysColor(COLOR_WINDOW);
    case 'Y':
        return third ? GetSysColor(COLOR_BTNHIGHLIGHT) : three_d ? GetSysColor(COLOR_WINDOW) : kTransparent;
    default:  // 'W'
        return third ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_WINDOW);
    }
}

std::vector<COLORREF> pixels_of(HBITMAP bitmap, int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<DWORD> raw(static_cast<size_t>(w * h));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, h, raw.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    std::vector<COLORREF> out;
    for (DWORD p : raw)
        out.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    return out;
}

TEST(CheckBitmap, PicturesFollowTheirPixelMapsInTheSystemColours) {
    osNewShell = 1;
    struct Case {
        WORD type;
        bool three_d;
        int resource;
    };
    const Case cases[] = {{2, true, 25}, {2, false, 26}, {4, true, 23}, {4, false, 27}};
    HDC screen = GetDC(nullptr);
    for (const auto& c : cases) {
        const auto rows = pixel_map(c.resource);
        ASSERT_EQ(rows.size(), 13u) << c.resource;
        for (int state = 0; state <= 2; ++state) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " 3d " << c.three_d << " state " << state);
            HBITMAP bitmap = GetCheckBitmap(screen, c.type, static_cast<WORD>(state), 0, c.three_d);
            ASSERT_NE(bitmap, nullptr);
            const auto pixels = pixels_of(bitmap, 13, 13);
            int wrong = 0;
            for (int y = 0; y < 13; ++y)
                for (int x = 0; x < 13; ++x)
                    if (pixels[static_cast<size_t>(y * 13 + x)] != grid_colour(rows[y][x], state, c.three_d))
                        ++wrong;
            EXPECT_EQ(wrong, 0);
            DeleteObject(bitmap);
        }
    }
    // A flat unchecked check box keeps only its frame out of the transparent colour.
    HBITMAP flat = GetCheckBitmap(screen, 2, 0, 0, FALSE);
    const auto pixels = pixels_of(flat, 13, 13);
    EXPECT_EQ(pixels[0], GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(pixels[6 * 13 + 6], kTransparent);
    EXPECT_EQ(pixels[1 * 13 + 1], kTransparent);
    DeleteObject(flat);
    EXPECT_EQ(GetCheckBitmap(screen, 3, 0, 0, TRUE), nullptr);
    ReleaseDC(nullptr, screen);
}

class RaisedCheckBox : public qw_test::WindowTest {
protected:
    void SetUp() override {
        osNewShell = 1;
        QWC_Initialize(GetModuleHandleA(nullptr));
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        QWC_Terminate();
    }
    HWND check_box(DWORD style) {
        HWND box = child("Button", BS_CHECKBOX | style, 10, 10, 100, 30, "Check");
        QWC_SubClass3D(box, 1, 6);
        InvalidateRect(box, nullptr, TRUE);
        UpdateWindow(box);
        return box;
    }
};

TEST_F(RaisedCheckBox, PaintsTheRaisedPictureAtItsLeftOrRightEdge) {
    // Picture 22 (raised check box of the new shell): C on the top row, K at its end, S and G
    // inside the frame, the face at the middle.
    const int y = 30 / 2 - 7;
    struct Case {
        DWORD style;
        int x;
    };
    for (const Case c : {Case{0, 0}, Case{BS_LEFTTEXT, 100 - 13}}) {
        HWND box = check_box(c.style);
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style);
        EXPECT_EQ(pixel(box, c.x, y), GetSysColor(COLOR_BTNHIGHLIGHT));        // C
        EXPECT_EQ(pixel(box, c.x + 12, y), GetSysColor(COLOR_3DDKSHADOW));    // K
        EXPECT_EQ(pixel(box, c.x + 1, y + 1), GetSysColor(COLOR_3DLIGHT));    // S
        EXPECT_EQ(pixel(box, c.x + 11, y + 11), GetSysColor(COLOR_BTNSHADOW));  // G
        EXPECT_EQ(pixel(box, c.x + 6, y + 6), GetSysColor(COLOR_WINDOW));     // unchecked mark
        DestroyWindow(box);
    }
}

TEST_F(RaisedCheckBox, RepaintsOnlyWhenTheCheckChanges) {
    HWND box = check_box(0);
    const int y = 30 / 2 - 7;
    constexpr COLORREF kMarker = RGB(1, 2, 3);
    HDC dc = GetDC(box);
    SetPixel(dc, 6, y + 6, kMarker);
    ReleaseDC(box, dc);
    ASSERT_EQ(pixel(box, 6, y + 6), kMarker);
    SendMessageA(box, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(pixel(box, 6, y + 6), kMarker);
    SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(pixel(box, 6, y + 6), GetSysColor(COLOR_WINDOWTEXT));  // the mark of picture 22
}

}  // namespace
