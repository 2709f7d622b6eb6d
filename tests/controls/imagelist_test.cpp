// The image list: the platform's own lists (growth, removal, overlays, merging, loading, dragging
// and the drawn pixels of blending, masks and background colours), and the lists of the bound
// common-controls library.
#include <gtest/gtest.h>

#include <windows.h>

#include "controls/controls.h"
#include "controls/imagelist_comctl.h"
#include "controls/testing.h"
#include "foundation/foundation.h"
#include "tests/controls/window_fixture.h"
#include "tests/support/dib_canvas.h"

namespace {

using qw_test::Canvas;
using qw_test::kSentinel;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

// A bitmap of w x h in one colour (a 32-bit section, like a caller's own bitmap).
HBITMAP solid(int w, int h, COLORREF colour) {
    Canvas c(w, h);
    RECT all{0, 0, w, h};
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(c.dc(), &all, b);
    DeleteObject(b);
    // A bitmap can be selected into only one device context at a time, so the canvas lets go of it
    // before `from` selects it below.
    c.release();
    HDC screen = GetDC(nullptr);
    // Made compatible with the screen, not with a memory DC: a new memory DC holds a monochrome
    // bitmap, and a copy compatible with that would lose the colour.
    HBITMAP copy = CreateCompatibleBitmap(screen, w, h);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    HGDIOBJ o1 = SelectObject(from, c.bitmap()), o2 = SelectObject(to, copy);
    BitBlt(to, 0, 0, w, h, from, 0, 0, SRCCOPY);
    // Both bitmaps leave their DCs before these are deleted; the returned copy must be free for
    // the next DC that selects it. The caller deletes it.
    SelectObject(from, o1);
    SelectObject(to, o2);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    return copy;
}

// A monochrome mask: transparent (1) from column `opaque_width` on.
HBITMAP mask_from(int w, int h, int opaque_width) {
    // With no initial bits the contents are undefined, so the two fills below must together set
    // every pixel. For mask_from(8, 8, 4) the first sets all columns to 1 and the second clears
    // columns 0 to 3; with opaque_width equal to w nothing stays transparent.
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    PatBlt(dc, 0, 0, opaque_width, h, BLACKNESS);
    SelectObject(dc, old);
    DeleteDC(dc);
    return mask;
}

// Derives the number of images a list has room for from the width of its strip bitmap, where the
// images lie side by side with one spare cell: a strip of 96 pixels with cx 16 gives 96 / 16 - 1 =
// 5. It asks for image 0 even when the list is empty, so that query has to work after all images
// are removed.
int capacity_of(QWImageList list, int cx) {
    IMAGEINFO info{};
    QWImageList_GetImageInfo(list, 0, &info);
    BITMAP bm{};
    GetObjectA(info.hbmImage, sizeof bm, &bm);
    return bm.bmWidth / cx - 1;
}

// Runs each test on the platform's own image lists with a window present. The switch is set before
// the classes are registered and reset after they are unregistered, so both steps see the same
// setting. If registration fails, the test body is skipped but TearDown still runs.
class OwnImageList : public qw_test::WindowTest {
protected:
    void SetUp() override {
        qw::controls::force_own_implementations(true);
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        // Each test has to destroy every list it made, including merged and loaded ones, and end
        // its drag, or this count is not 0. It is an EXPECT so that the unregistration and the
        // reset below still happen.
        EXPECT_EQ(qw::controls::live_own_image_lists(), 0);
        QWC_UnregisterAllClasses();
        qw::controls::force_own_implementations(false);
    }
};

TEST_F(OwnImageList, AddGrowsByTheStepOrToWhatTheBitmapNeeds) {
    struct Case {
        int grow;
        int width;  // of the added bitmap, in pixels
        int result, count, capacity;
    };
    // The result is the count before the add, so 0 is right in all three rows, even where no image
    // fits (15 / 16 = 0). The count and the capacity tell the rows apart.
    const Case cases[] = {
        {4, 3 * 16, 0, 3, 5},  // 1 + 4
        {1, 3 * 16, 0, 3, 3},  // 1 + 1 is short: count + 3
        {4, 15, 0, 0, 1},      // narrower than one image
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "grow " << c.grow << " width " << c.width);
        QWImageList list = QWImageList_Create(16, 16, ILC_COLOR24, 1, c.grow);
        ASSERT_NE(list, nullptr);
        HBITMAP bitmap = solid(c.width, 16, kRed);
        EXPECT_EQ(QWImageList_Add(list, bitmap, nullptr), c.result);
        EXPECT_EQ(QWImageList_GetImageCount(list), c.count);
        EXPECT_EQ(capacity_of(list, 16), c.capacity);
        // A second add answers the old count.
        if (c.count) {
            EXPECT_EQ(QWImageList_Add(list, bitmap, nullptr), c.count);
        }
        DeleteObject(bitmap);
        QWImageList_Destroy(list);
    }
}

TEST_F(OwnImageList, RemoveMovesLaterImagesDownAndKeepsTheStrips) {
    QWImageList list = QWImageList_Create(8, 8, ILC_COLOR24, 3, 1);
    const COLORREF colours[3] = {kRed, kGreen, kBlue};
    for (COLORREF c : colours) {
        HBITMAP b = solid(8, 8, c);
        QWImageList_Add(list, b, nullptr);
        DeleteObject(b);
    }
    // Index 3 equals the count and is refused; the count of 2 after the next removal shows that it
    // took nothing away.
    EXPECT_FALSE(QWImageList_Remove(list, 3));
    EXPECT_TRUE(QWImageList_Remove(list, 0));
    EXPECT_EQ(QWImageList_GetImageCount(list), 2);
    Canvas canvas(16, 8);
    QWImageList_Draw(list, 0, canvas.dc(), 0, 0, ILD_NORMAL);
    QWImageList_Draw(list, 1, canvas.dc(), 8, 0, ILD_NORMAL);
    // Column 3 lies in the first 8-pixel cell and column 11 = 8 + 3 in the second. Green at index
    // 0 and blue at index 1 show that the pixels moved down along with the indexes.
    EXPECT_EQ(canvas.at(3, 3), kGreen);
    EXPECT_EQ(canvas.at(11, 3), kBlue);
    EXPECT_TRUE(QWImageList_Remove(list, 1));  // the last only lowers the count
    EXPECT_EQ(QWImageList_GetImageCount(list), 1);
    // Index -1 removes all the images.
    EXPECT_TRUE(QWImageList_Remove(list, -1));
    EXPECT_EQ(QWImageList_GetImageCount(list), 0);
    // An empty list keeps the three cells it was created with; removal does not shrink the strip.
    EXPECT_EQ(capacity_of(list, 8), 3);
    QWImageList_Destroy(list);
}

TEST_F(OwnImageList, OverlaysNeedAValidNumberAndDefaultToImageZero) {
    QWImageList list = QWImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 2, 1);
    HBITMAP red = solid(8, 8, kRed), blue = solid(8, 8, kBlue);
    HBITMAP half = mask_from(8, 8, 4), full = mask_from(8, 8, 8);
    QWImageList_Add(list, red, half);   // image 0: red on the left half
    QWImageList_Add(list, blue, full);  // image 1: blue everywhere
    // Overlay numbers 0 and 5 are both out of range. The third call has a valid number, but image
    // 2 does not exist in a list of two.
    EXPECT_FALSE(QWImageList_SetOverlayImage(list, 0, 0));
    EXPECT_FALSE(QWImageList_SetOverlayImage(list, 0, 5));
    EXPECT_FALSE(QWImageList_SetOverlayImage(list, 2, 1));
    Canvas canvas(8, 8);
    // Overlay 2 was never set, so image 0 is laid over image 1. Its mask covers only columns 0 to
    // 3: red at column 1 comes from the overlay, and blue at column 6 is the base image showing
    // through.
    QWImageList_Draw(list, 1, canvas.dc(), 0, 0, INDEXTOOVERLAYMASK(2));
    EXPECT_EQ(canvas.at(1, 4), kRed);
    EXPECT_EQ(canvas.at(6, 4), kBlue);
    for (HBITMAP b : {red, blue, half, full})
        DeleteObject(b);
    QWImageList_Destroy(list);
}

TEST_F(OwnImageList, MergeWithNegativeOffsetShiftsTheFirstImage) {
    QWImageList a = QWImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    QWImageList b = QWImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    HBITMAP red = solid(16, 16, kRed), blue = solid(16, 16, kBlue), opaque = mask_from(16, 16, 16);
    QWImageList_Add(a, red, opaque);
    QWImageList_Add(b, blue, opaque);
    // List `a` holds a single image, so index 1 gives no merged list.
    EXPECT_EQ(QWImageList_Merge(a, 1, b, 0, 0, 0), nullptr);
    // A negative x offset moves the first image right instead of the second one left. The first
    // lies at (3, 0) and the second at (0, 2), so the size is 3 + 16 = 19 by 2 + 16 = 18.
    QWImageList m = QWImageList_Merge(a, 0, b, 0, -3, 2);
    ASSERT_NE(m, nullptr);
    int cx = 0, cy = 0;
    QWImageList_GetIconSize(m, &cx, &cy);
    EXPECT_EQ(cx, 19);
    EXPECT_EQ(cy, 18);
    EXPECT_EQ(QWImageList_GetImageCount(m), 1);
    Canvas canvas(19, 18);
    QWImageList_Draw(m, 0, canvas.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.at(18, 0), kRed);    // first image at (3, 0)
    EXPECT_EQ(canvas.at(3, 1), kRed);
    EXPECT_EQ(canvas.at(0, 2), kBlue);    // second at (0, 2), over the first
    EXPECT_EQ(canvas.at(10, 10), kBlue);
    // Neither image covers these two corners: (2, 0) is left of the first and above the second,
    // (17, 17) is below the first and right of the second. The merged mask must leave them
    // transparent.
    EXPECT_EQ(canvas.at(2, 0), kSentinel);
    EXPECT_EQ(canvas.at(17, 17), kSentinel);
    for (HBITMAP bm : {red, blue, opaque})
        DeleteObject(bm);
    // The merged list is separate from its sources and needs its own destroy.
    for (QWImageList l : {a, b, m})
        QWImageList_Destroy(l);
}

TEST_F(OwnImageList, LoadImageCutsTheBitmapIntoImagesMaskedByTheColour) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    // CLR_NONE asks for no mask, which the null hbmMask below confirms. The image count is not
    // passed in; it follows from the bitmap's width divided by 16.
    QWImageList plain = QWImageList_LoadImage(self, MAKEINTRESOURCEA(200), 16, 1, CLR_NONE, IMAGE_BITMAP, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(QWImageList_GetImageCount(plain), 4);
    IMAGEINFO info{};
    QWImageList_GetImageInfo(plain, 0, &info);
    EXPECT_EQ(info.hbmMask, nullptr);
    QWImageList masked = QWImageList_LoadImage(self, MAKEINTRESOURCEA(200), 16, 1, RGB(128, 0, 0), IMAGE_BITMAP, 0);
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(QWImageList_GetImageCount(masked), 4);
    // Only the top two rows are looked at, so the canvas is 2 high and cuts off the rest of the
    // image.
    Canvas canvas(16, 2);
    QWImageList_Draw(masked, 2, canvas.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.at(0, 0), RGB(255, 255, 0));
    // This pixel of image 2 has the mask colour RGB(128, 0, 0) in the bitmap, so drawing leaves
    // the canvas as it was.
    EXPECT_EQ(canvas.at(12, 1), kSentinel);
    EXPECT_EQ(QWImageList_LoadImage(self, MAKEINTRESOURCEA(201), 16, 1, CLR_NONE, IMAGE_BITMAP, 0), nullptr);
    // 7 is none of the image types LoadImage knows (bitmap, icon, cursor). A failed load returns
    // null, so there is no list to destroy.
    EXPECT_EQ(QWImageList_LoadImage(self, MAKEINTRESOURCEA(200), 16, 1, CLR_NONE, 7, 0), nullptr);
    QWImageList_Destroy(plain);
    QWImageList_Destroy(masked);
}

TEST_F(OwnImageList, DragMoveToTheSamePlaceDoesNothing) {
    QWImageList list = QWImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 1, 1);
    HBITMAP red = solid(8, 8, kRed), opaque = mask_from(8, 8, 8);
    QWImageList_Add(list, red, opaque);
    // The hot spot (2, 2) is the point of the image that stays under the drag position. BeginDrag
    // only prepares the image; moves are refused until DragEnter shows it.
    ASSERT_TRUE(QWImageList_BeginDrag(list, 0, 2, 2));
    EXPECT_FALSE(QWImageList_DragMove(20, 20));  // not shown yet
    ASSERT_TRUE(QWImageList_DragEnter(parent, 20, 20));
    EXPECT_FALSE(QWImageList_DragMove(20, 20));
    EXPECT_TRUE(QWImageList_DragMove(24, 22));
    POINT at{}, hot{};
    EXPECT_NE(QWImageList_GetDragImage(&at, &hot), nullptr);
    // The reported place is the image's corner, the drag position less the hot spot: (24 - 2, 22 -
    // 2) = (22, 20).
    EXPECT_EQ(at.x, 22);
    EXPECT_EQ(at.y, 20);
    EXPECT_EQ(hot.x, 2);
    EXPECT_TRUE(QWImageList_DragLeave(parent));
    // The drag image belongs to the drag, so the test does not destroy the list GetDragImage
    // returned. Afterwards that call answers null, and it accepts null pointers for both points.
    QWImageList_EndDrag();
    EXPECT_EQ(QWImageList_GetDragImage(nullptr, nullptr), nullptr);
    DeleteObject(red);
    DeleteObject(opaque);
    QWImageList_Destroy(list);
}

TEST_F(OwnImageList, BlendMaskAndBackgroundPixels) {
    QWImageList list = QWImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 1, 1);
    HBITMAP blue = solid(8, 8, kBlue), half = mask_from(8, 8, 4);
    QWImageList_Add(list, blue, half);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);

    // Half blended: a checkerboard of the image and the highlight colour on the opaque half.
    {
        Canvas canvas(8, 8);
        QWImageList_DrawEx(list, 0, canvas.dc(), 0, 0, 0, 0, CLR_DEFAULT, CLR_DEFAULT, ILD_BLEND50);
        const COLORREF first = canvas.at(0, 0);
        // Which of the two colours falls on (0, 0) is left open; the loop takes its phase from
        // this pixel. If it is the highlight, (1, 0) has odd parity, both comparisons are false
        // and therefore equal, and blue is expected there.
        EXPECT_TRUE(first == kBlue || first == highlight);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(canvas.at(x, y), ((x + y) % 2 == 0) == (first == kBlue) ? kBlue : highlight) << x << "," << y;
        EXPECT_EQ(canvas.at(6, 3), kSentinel);
    }
    // With foreground CLR_NONE the blended pixels are transparent instead.
    {
        Canvas canvas(8, 8);
        QWImageList_DrawEx(list, 0, canvas.dc(), 0, 0, 0, 0, CLR_DEFAULT, CLR_NONE, ILD_BLEND50);
        const COLORREF first = canvas.at(0, 0);
        EXPECT_TRUE(first == kBlue || first == kSentinel);
        // The horizontal neighbour must be the other kind and the diagonal one the same kind,
        // which is enough to tell a checkerboard from stripes.
        EXPECT_EQ(canvas.at(1, 0), first == kBlue ? kSentinel : kBlue);
        EXPECT_EQ(canvas.at(1, 1), first);
    }
    // No background colour: transparent; a red background shows behind the image.
    {
        Canvas canvas(8, 8);
        QWImageList_Draw(list, 0, canvas.dc(), 0, 0, ILD_NORMAL);
        EXPECT_EQ(canvas.at(1, 1), kBlue);
        EXPECT_EQ(canvas.at(6, 1), kSentinel);
        // Setting a colour returns the previous one, CLR_NONE for a new list. The same canvas is
        // drawn over from here on, so every later draw must itself repaint the transparent half:
        // red, then white, then green.
        EXPECT_EQ(QWImageList_SetBkColor(list, kRed), CLR_NONE);
        EXPECT_EQ(QWImageList_GetBkColor(list), kRed);
        QWImageList_Draw(list, 0, canvas.dc(), 0, 0, ILD_NORMAL);
        EXPECT_EQ(canvas.at(1, 1), kBlue);
        EXPECT_EQ(canvas.at(6, 1), kRed);
        // The mask itself, and a requested background other than the list's.
        QWImageList_Draw(list, 0, canvas.dc(), 0, 0, ILD_MASK);
        EXPECT_EQ(canvas.at(1, 1), RGB(0, 0, 0));
        EXPECT_EQ(canvas.at(6, 1), RGB(255, 255, 255));
        QWImageList_DrawEx(list, 0, canvas.dc(), 0, 0, 0, 0, kGreen, CLR_DEFAULT, ILD_NORMAL);
        EXPECT_EQ(canvas.at(1, 1), kBlue);
        EXPECT_EQ(canvas.at(6, 1), kGreen);
    }
    DeleteObject(blue);
    DeleteObject(half);
    QWImageList_Destroy(list);
}

// Works without the fixture because the own implementations must not be forced here: registration
// then binds the lists to the common-controls library.
TEST(BoundImageList, ListsAreTheLibrarysOwn) {
    ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
    HMODULE comctl = qw::controls::comctl_module();
    ASSERT_NE(comctl, nullptr);
    // The count is asked from the library's export directly. That it understands the handle shows
    // that the list is the library's and not one of the platform's own.
    auto count = reinterpret_cast<int(WINAPI*)(QWImageList)>(
        reinterpret_cast<void*>(GetProcAddress(comctl, "ImageList_GetImageCount")));
    QWImageList list = QWImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    ASSERT_NE(list, nullptr);
    // 32 pixels make two images of 16; Add returns the index of the first.
    HBITMAP red = solid(32, 16, kRed);
    EXPECT_EQ(QWImageList_Add(list, red, nullptr), 0);
    EXPECT_EQ(count(list), 2);
    EXPECT_EQ(qw::controls::live_own_image_lists(), 0);
    EXPECT_TRUE(QWImageList_Destroy(list));
    DeleteObject(red);
    QWC_UnregisterAllClasses();
}

}  // namespace

namespace {

// An icon of the system icon size: red on its left half, transparent on the right.
HICON half_red_icon() {
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    HBITMAP colour = solid(cx, cy, kRed);
    HBITMAP mask = mask_from(cx, cy, cx / 2);
    // The colour part is black where the icon is transparent.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, colour);
    // Where the mask is 1, drawing an icon XORs the colour part onto the destination, so anything
    // but black would show there. The width cx - cx / 2 also covers the last column of an odd
    // size.
    PatBlt(dc, cx / 2, 0, cx - cx / 2, cy, BLACKNESS);
    SelectObject(dc, old);
    DeleteDC(dc);
    // CreateIconIndirect copies both bitmaps, so they are deleted here, while the caller destroys
    // the icon.
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

TEST_F(OwnImageList, IconsBecomeAnImageAndAMaskAtTheListsSize) {
    QWImageList list = QWImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    HICON icon = half_red_icon();
    // Index -1 appends and returns the new index; an existing index is replaced in place and
    // returned. A null icon gives -1 and changes nothing, so two images remain after four calls.
    EXPECT_EQ(QWImageList_ReplaceIcon(list, -1, icon), 0);
    EXPECT_EQ(QWImageList_ReplaceIcon(list, -1, icon), 1);
    EXPECT_EQ(QWImageList_ReplaceIcon(list, 0, icon), 0);
    EXPECT_EQ(QWImageList_ReplaceIcon(list, 0, nullptr), -1);
    EXPECT_EQ(QWImageList_GetImageCount(list), 2);
    Canvas canvas(16, 16);
    QWImageList_Draw(list, 1, canvas.dc(), 0, 0, ILD_TRANSPARENT);
    // Scaled to 16 pixels, the icon's edge falls at column 8; columns 2 and 13 keep clear of it.
    EXPECT_EQ(canvas.at(2, 8), kRed);
    EXPECT_EQ(canvas.at(13, 8), kSentinel);
    // The icon made back from the list keeps the transparent half.
    HICON back = QWImageList_GetIcon(list, 1, ILD_TRANSPARENT);
    ASSERT_NE(back, nullptr);
    Canvas again(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    // Width and height 0 without DI_DEFAULTSIZE draw the icon at its own size. The transparent
    // pixel at column 13 therefore also shows that it has the list's 16 pixels: at 32 the red half
    // would reach column 15.
    DrawIconEx(again.dc(), 0, 0, back, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(again.at(2, 8), kRed);
    EXPECT_EQ(again.at(13, 8), kSentinel);
    DestroyIcon(back);
    DestroyIcon(icon);
    QWImageList_Destroy(list);
}

}  // namespace
