// The object drawing dispatch: the skips of the walk, metafile output ignoring the update region,
// the print yield (cancel and WM_QUIT), the animation table's growth, the row indicator's rules,
// the invalidation of an object for a row and of the objects that depend on the current row.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_layout/grid_fixture.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"
#include "tests/grid_window/grid_window_env.h"

namespace {

// Checks which objects get painted or invalidated, and when. The Dispatch tests draw a header of
// three squares through rfDrawBandObjects and read the canvas as a string such as "101", one digit
// a square. The row indicator tests lay out a real grid window, or compile a grid without one, and
// follow the indicator's bitmap from loading to deletion. The invalidation tests swap in a
// recording renderer while one step runs and compare the rectangles it was asked for, including
// their order.
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(255, 0, 0); // the rectangles' brush (stored colour 255)

// Three red squares in the header, 10 pixels wide at x 0, 20 and 40.
constexpr char kSquares[] =
    "release 9;\nrowframe(units=1)\nheader(height=40)\ndetail(height=20)\n"
    "table(column=(type=long name=a))\n"
    "rectangle(band=header name=s0 x='0' y='0' height='10' width='10' brush.hatch='6' brush.color='255' "
    "pen.style='5' pen.width='1' pen.color='255' background.mode='2' background.color='0')\n"
    "rectangle(band=header name=s1 x='20' y='0' height='10' width='10' brush.hatch='6' brush.color='255' "
    "pen.style='5' pen.width='1' pen.color='255' background.mode='2' background.color='0')\n"
    "rectangle(band=header name=s2 x='40' y='0' height='10' width='10' brush.hatch='6' brush.color='255' "
    "pen.style='5' pen.width='1' pen.color='255' background.mode='2' background.color='0')\n"
    "data(1 2 3)\n";

class Dispatch : public gl::GridFixture {
protected:
    void SetUp() override
    {
        ASSERT_NE(Grid(kSquares), nullptr);
        header_ = grid_->header_bands;
        ASSERT_NE(header_, nullptr);
        // squares_ has three places, so the header in kSquares must not get a fourth object
        // without the array growing too.
        for (RF_GOB* o = header_->first_object; o; o = o->next)
            squares_[count_++] = o;
        ASSERT_EQ(count_, 3);
    }
    // Draws the header into a fresh canvas; the update region covers the given rectangle.
    void Draw(qwt::RenderCanvas& canvas, RECT update = {0, 0, 100, 40})
    {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        c.band = header_;
        HRGN region = CreateRectRgnIndirect(&update);
        c.update_region = region;
        // The walk starts at the band's first object and is made for row 0.
        rfDrawBandObjects(grid_, &c, 0, header_->first_object);
        rfPaintContextEnd(&c);
        DeleteObject(region);
    }
    // Which squares have ink.
    std::string Drawn(qwt::RenderCanvas& canvas)
    {
        std::string s;
        // The probe stays two pixels inside the square, clear of its edges. For i = 1 it looks at
        // x 22 to 28 and y 2 to 8, within the square at x 20 to 30.
        for (int i = 0; i < 3; ++i)
            s += canvas.HasInk({20 * i + 2, 2, 20 * i + 8, 8}) ? '1' : '0';
        return s;
    }
    RF_BAND* header_ = nullptr;
    RF_GOB* squares_[3]{};
    int count_ = 0;
};

TEST_F(Dispatch, SkipsOfTheWalk)
{
    // Each case changes the middle square or the grid around it. The third square tells whether
    // the walk goes on after a skip: "101" means that one object was passed over and the next one
    // drawn.
    struct Case {
        const char* what;
        void (*arrange)(RF_INSTANCE* grid, RF_GOB* second);
        const char* drawn;
    };
    const Case cases[] = {
        {"every object", [](RF_INSTANCE*, RF_GOB*) {}, "111"},
        {"a suppressed repeat outside query mode", [](RF_INSTANCE*, RF_GOB* o) { o->flags |= RF_GOBF_SPARSE_SUPPRESS; }, "101"},
        {"a suppressed repeat in query mode",
         [](RF_INSTANCE* g, RF_GOB* o) {
             o->flags |= RF_GOBF_SPARSE_SUPPRESS;
             g->view_flags |= RF_VIEW_QUERY_MODE;
         },
         "111"},
        {"hidesnaked in the second column",
         [](RF_INSTANCE* g, RF_GOB* o) {
             o->flags |= RF_GOBF_HIDESNAKED;
             // hidesnaked takes effect from the second snake column on; in the first the same flag
             // leaves the object visible, as the next case shows.
             g->snake_column = 2;
         },
         "101"},
        {"hidesnaked in the first column",
         [](RF_INSTANCE* g, RF_GOB* o) {
             o->flags |= RF_GOBF_HIDESNAKED;
             g->snake_column = 1;
         },
         "111"},
    };
    for (const Case& c : cases) {
        // The square's flags and the view flags are saved for each case and put back after it, so
        // a suppressed square does not stay suppressed in the next one.
        const uint16_t flags = squares_[1]->flags;
        const uint32_t view = grid_->view_flags;
        c.arrange(grid_, squares_[1]);
        qwt::RenderCanvas canvas(100, 40, kPaper);
        Draw(canvas);
        EXPECT_EQ(Drawn(canvas), c.drawn) << c.what << canvas.SaveOnFailure("skips");
        squares_[1]->flags = flags;
        grid_->view_flags = view;
        grid_->snake_column = 0;
    }
    EXPECT_EQ(grid_->eval_row, 0);
}

TEST_F(Dispatch, AVisibleValueWithLowWordZeroHides)
{
    RF_ATTR_VALUE hidden{};
    // The value is not zero as a whole, but its low 16 bits are. A check of the full 32 bits would
    // draw the square.
    hidden.value = 0x10000;
    squares_[2]->visible = &hidden;
    qwt::RenderCanvas canvas(100, 40, kPaper);
    Draw(canvas);
    // The attribute is a local, so the object must let go of it before the test ends.
    squares_[2]->visible = nullptr;
    EXPECT_EQ(Drawn(canvas), "110");
}

TEST_F(Dispatch, TheUpdateRegionLimitsTheScreenButNotMetafileOutput)
{
    qwt::RenderCanvas screen(100, 40, kPaper);
    // x 15 to 35 takes in the middle square at 20 to 30 and misses the others, which end at 10 and
    // begin at 40.
    Draw(screen, {15, 0, 35, 40});
    EXPECT_EQ(Drawn(screen), "010");
    // The same region is used again, so the flag alone accounts for the two extra squares.
    grid_->view_flags2 |= RF_VIEW2_METAFILE;
    qwt::RenderCanvas meta(100, 40, kPaper);
    Draw(meta, {15, 0, 35, 40});
    grid_->view_flags2 &= ~RF_VIEW2_METAFILE;
    EXPECT_EQ(Drawn(meta), "111");
}

// A window whose procedure cancels the print job when it gets its message.
LRESULT CALLBACK cancelOnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The sender passes the grid in lparam. Setting the top bit of print_state is the cancel that
    // the drawing walk looks for.
    if (message == WM_APP)
        reinterpret_cast<RF_INSTANCE*>(lparam)->print_state |= 0x80000000u;
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(Dispatch, APrintCancelDuringTheYieldStopsBeforeTheNextObject)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = cancelOnMessage;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwPaintCancel";
    RegisterClassA(&wc);
    HWND sink = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    grid_->view_flags |= RF_VIEW_PRINTING;
    // The message is posted and not sent, so it waits in the thread's queue until the walk itself
    // fetches messages. Sending it would cancel the job before the drawing had begun.
    PostMessageA(sink, WM_APP, 0, reinterpret_cast<LPARAM>(grid_));
    qwt::RenderCanvas canvas(100, 40, kPaper);
    Draw(canvas);
    grid_->view_flags &= ~RF_VIEW_PRINTING;
    EXPECT_EQ(Drawn(canvas), "000") << "the message runs in the yield before the first object";
    EXPECT_EQ(header_->slide_state, 0u) << "the band's slide state is released";
    // The cancel mark is cleared so that it does not stay on the grid after the test.
    grid_->print_state = 0;
    DestroyWindow(sink);
}

TEST_F(Dispatch, AQuitMetWhilePrintingEndsTheWalkAndIsSeenAgain)
{
    grid_->view_flags |= RF_VIEW_PRINTING;
    // The quit is already waiting when the walk starts, so the first yield meets it and no square
    // is drawn.
    PostQuitMessage(3);
    qwt::RenderCanvas canvas(100, 40, kPaper);
    Draw(canvas);
    grid_->view_flags &= ~RF_VIEW_PRINTING;
    EXPECT_EQ(Drawn(canvas), "000");
    MSG msg;
    // The walk must leave the quit to be found again, or the application's own message loop would
    // never end. Taking it out of the queue here also keeps it from later tests that run on this
    // thread.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.lParam, 0) << "no session";
}

TEST_F(Dispatch, TheAnimationTableGrowsByWholeBlocksKeepingIndices)
{
    // 257 objects are one more than a block of 256 holds, so the last one forces a second block
    // and the capacity becomes 512.
    RF_GOB objects[257]{};
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(rfAnimationSlot(grid_, &objects[i], -1, nullptr, 1), i);
    EXPECT_EQ(grid_->anim_count, 257);
    EXPECT_EQ(grid_->anim_capacity, 512);
    EXPECT_EQ(rfAnimationSlot(grid_, &objects[0], -1, nullptr, 0), 0);
    EXPECT_EQ(rfAnimationSlot(grid_, &objects[256], -1, nullptr, 0), 256);
    EXPECT_EQ(rfAnimationSlot(grid_, &objects[5], 7, nullptr, 0), -1) << "another row key";
    // The table is fetched after the growth, because a larger table may lie at another address.
    // Entry 200 was made in the first block and must have kept its place and content.
    auto* table = static_cast<RF_ANIMATION_ENTRY*>(grid_->anim_entries);
    EXPECT_EQ(table[200].object, &objects[200]);
    EXPECT_EQ(table[200].timer_restart, 1u);
    EXPECT_EQ(table[200].frame_due, 0u);
}

TEST(RowIndicator, ItsBitmapOnTheScreenOnlyAndNothingWithoutBitmapOrFocus)
{
    qwt::GridHost host;
    qwt::GridWindow window(host, gw::kSyntax, WS_CHILD | WS_VISIBLE, 200, 100);
    RF_INSTANCE* grid = window.instance();
    // The steps depend on each other: the scroll steps and the pages are set for the window's size
    // before the rows get their positions, and the indicator is drawn at the current row's
    // position.
    rfSetScrollSteps(grid, 200, 100);
    rfLayoutPages(grid, nullptr);
    rfUpdateRowPositions(grid);
    grid->definition->current_row = 0;
    HDC screen = GetDC(nullptr);
    HBITMAP red = CreateCompatibleBitmap(screen, 4, 4);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, red);
    const RECT all{0, 0, 4, 4};
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(mem, &all, brush);
    DeleteObject(brush);
    // The bitmap is taken out of the memory DC before that DC is deleted. A bitmap can be selected
    // into only one DC at a time, and the indicator's drawing needs it free.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    struct Case {
        HBITMAP bitmap;
        uint32_t flags;
        bool red;
    };
    // The cases are a bitmap on the screen, the same bitmap in print preview, and no bitmap.
    const Case cases[] = {{red, 0, true}, {red, RF_VIEW_PRINT_PREVIEW, false}, {nullptr, 0, false}};
    const HBITMAP saved_bitmap = grid->row_indicator_bitmap;
    for (const Case& c : cases) {
        const uint32_t saved = grid->view_flags;
        // The focus bit is cleared in each of the cases, so the first one shows that the bitmap is
        // drawn without it.
        grid->view_flags = (saved & ~(RF_VIEW_HAS_FOCUS | RF_VIEW_PRINT_PREVIEW)) | c.flags;
        grid->row_indicator_bitmap = c.bitmap;
        grid->row_indicator_offset = 0;
        // The indicator is twice the size of the 4 by 4 bitmap, so a red area 8 pixels wide also
        // shows that the bitmap is stretched to the indicator's size.
        grid->row_indicator_width = grid->row_indicator_height = 8;
        qwt::RenderCanvas canvas(200, 100, kPaper);
        RF_PAINT_CONTEXT context;
        rfPaintContextInit(&context, canvas.dc());
        rfDrawRowIndicator(grid, &context);
        rfPaintContextEnd(&context);
        grid->view_flags = saved;
        const RECT bounds = canvas.BoundsOf(RGB(255, 0, 0));
        EXPECT_EQ(bounds.right - bounds.left == 8, c.red) << std::hex << c.flags << canvas.SaveOnFailure("indicator");
        EXPECT_EQ(canvas.HasInk({0, 0, 200, 100}), c.red);
    }
    // The grid gets its own bitmap back before the red one is deleted, so it is not left with a
    // dead handle when the window goes.
    grid->row_indicator_bitmap = saved_bitmap;
    DeleteObject(red);
}

TEST(RowIndicator, TheEnginesPointerStandsOnTheGridsBackground)
{
    qwt::GridHost host;
    qwt::GridWindow window(host, gw::kSyntax, WS_CHILD | WS_VISIBLE, 200, 100);
    RF_INSTANCE* grid = window.instance();
    rfSetScrollSteps(grid, 200, 100);
    rfLayoutPages(grid, nullptr);
    rfUpdateRowPositions(grid);
    grid->definition->current_row = 0;
    // A colour unlike the white canvas is needed here, so that the ground painted behind the hand
    // can be told from what lies around it.
    grid->background_color = RGB(0, 128, 0);
    // the grid message: kind 2 at 3 pixels right of and 2 below the row's corner
    EXPECT_EQ(SendMessageA(window.window(), 0x541, 2, MAKELPARAM(3, 2)), 1);
    ASSERT_NE(grid->row_indicator_bitmap, nullptr);
    EXPECT_EQ(grid->row_indicator_width, 16);
    EXPECT_EQ(grid->row_indicator_height, 16);
    RECT row{};
    int32_t current = 0;
    ASSERT_TRUE(rfRowWindowPosition(grid, &row, &current));
    qwt::RenderCanvas canvas(200, 100, RGB(255, 255, 255));
    RF_PAINT_CONTEXT context;
    rfPaintContextInit(&context, canvas.dc());
    rfDrawRowIndicator(grid, &context);
    rfPaintContextEnd(&context);
    // The row's rectangle does not take the horizontal scrolling into account, so it is subtracted
    // here. The 3 and the 2 are the offsets sent with the message.
    const int x = row.left + 3 - grid->hscroll_x, y = row.top + 2;
    // the hand's ground, its outline (bitmap row 3, columns 5 to 10) and its face (row 4, column 5)
    EXPECT_EQ(canvas.Pixel(x, y), RGB(0, 128, 0)) << canvas.SaveOnFailure("pointer");
    EXPECT_EQ(canvas.Pixel(x + 15, y + 15), RGB(0, 128, 0));
    EXPECT_EQ(canvas.Pixel(x + 5, y + 3), RGB(0, 0, 0));
    EXPECT_EQ(canvas.Pixel(x + 5, y + 4), RGB(192, 192, 192));
    // The pointer is 16 pixels wide and covers x to x + 15, so this is the first column to its
    // right.
    EXPECT_EQ(canvas.Pixel(x + 16, y), RGB(255, 255, 255)) << "nothing beside the pointer";
    // another kind lets the engine's bitmap go
    EXPECT_EQ(SendMessageA(window.window(), 0x541, 1, -1), 1);
    EXPECT_EQ(grid->row_indicator_bitmap, nullptr);
}

TEST(RowIndicator, AWindowlessGridDeletesTheEnginesPointerButNotAHostsBitmap)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* grid = rfCompile(gw::kSyntax, error, nullptr, 0);
    ASSERT_TRUE(grid) << error;
    // The last argument takes either a small kind number, here 2 for the engine's pointer, or a
    // bitmap handle, as in the second half of the test. Who has to delete the bitmap depends on
    // which it was.
    ASSERT_EQ(rfLoadRowPointerBitmap(grid, 0xFFFFFFFFu, 2), 1);
    HBITMAP pointer = grid->row_indicator_bitmap;
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(GetObjectType(pointer), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_EQ(rfFree(grid), 1);
    // GetObjectType gives 0 for a handle that is no longer a GDI object, which is how the deletion
    // is seen.
    EXPECT_EQ(GetObjectType(pointer), 0u) << "the engine's pointer goes with the grid";

    HBITMAP own = CreateBitmap(12, 8, 1, 1, nullptr);
    ASSERT_TRUE(own);
    grid = rfCompile(gw::kSyntax, error, nullptr, 0);
    ASSERT_TRUE(grid) << error;
    ASSERT_EQ(rfLoadRowPointerBitmap(grid, 0xFFFFFFFFu, reinterpret_cast<uintptr_t>(own)), 1);
    EXPECT_EQ(rfFree(grid), 1);
    EXPECT_EQ(GetObjectType(own), static_cast<DWORD>(OBJ_BITMAP)) << "a host's bitmap stays the host's";
    // The bitmap has outlived the grid, so the test, as its owner, deletes it.
    DeleteObject(own);
}

// A grid window of the syntax laid out for its size, its rows placed.
struct LaidOutGrid {
    qwt::GridHost host;
    qwt::GridWindow window;
    RF_INSTANCE* grid;
    LaidOutGrid(const char* syntax, int width, int height)
        : window(host, syntax, WS_CHILD | WS_VISIBLE, width, height), grid(window.instance())
    {
        rfSetScrollSteps(grid, width, height);
        rfLayoutPages(grid, nullptr);
        rfUpdateRowPositions(grid);
    }
};

// The rectangles the grid's renderer is asked to invalidate while the step runs, in order.
template <class Step>
std::vector<RECT> invalidatedBy(RF_INSTANCE* grid, Step step)
{
    // The recorder is in place only while the step runs, so invalidations from building and laying
    // out the grid are not seen. The rectangles are copied out before the recorder is deleted.
    auto* recorder = new qwt::RecordingRenderer(grid);
    void* saved = grid->renderer;
    grid->renderer = recorder;
    step();
    grid->renderer = saved;
    std::vector<RECT> seen;
    for (const auto& call : recorder->calls)
        if (call.what == "invalidateRect")
            seen.push_back(call.rect);
    delete recorder;
    return seen;
}

void expectRects(const std::vector<RECT>& seen, const std::vector<RECT>& expected)
{
    // The sizes are asserted first, because the loop uses one index for both lists.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_TRUE(EqualRect(&seen[i], &expected[i]))
            << i << ": " << seen[i].left << "," << seen[i].top << "," << seen[i].right << "," << seen[i].bottom;
}

TEST(ObjectInvalidate, ATextForRowThreeInvalidatesItsRectangleWithItsBorderRoom)
{
    static const char kTexts[] =
        "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=a))\n"
        "text(band=detail name=t text=\"x\" x=\"10\" y=\"2\" height=\"16\" width=\"50\" border=\"2\")\n"
        "data(1 2 3 4 5)\n";
    LaidOutGrid g(kTexts, 200, 200);
    RF_INSTANCE* grid = g.grid;
    RF_GOB* text = grid->detail_band->first_object;
    // Rows are counted from 0 here, so 2 is the third row.
    const std::vector<RECT> seen = invalidatedBy(grid, [&] { rfObjectInvalidate(grid, text, 2, 0); });
    // The text lies at y 2 in its row, two rows of 20 pixels below the top of the band. With the
    // band at 0 that is 42, and one pixel of border room on each side makes the rectangle 9, 41,
    // 61, 59.
    const LONG top = grid->detail_band->rect.top + 2 * 20 + 2;
    expectRects(seen, {{9, top - 1, 61, top + 16 + 1}});
}

TEST(CurrentRowDependents, AreRepaintedWhereTheyWereAndWhereTheyComeToBe)
{
    // mark's colour and pos's value follow the current row, via through pos; plain and fixed do not
    static const char kDependents[] =
        "release 9;\nrowframe(units=1)\nheader(height=30)\ndetail(height=20)\n"
        "table(column=(type=long name=a))\n"
        "text(band=detail name=mark text=\"x\" x=\"10\" y=\"2\" height=\"16\" width=\"50\" "
        "color=\"0~tif(getrow() = currentrow(), 255, 0)\")\n"
        "text(band=detail name=plain text=\"y\" x=\"70\" y=\"2\" height=\"16\" width=\"20\")\n"
        "compute(band=header name=pos expression=\"currentrow()\" x=\"5\" y=\"4\" height=\"20\" width=\"40\")\n"
        "compute(band=header name=via expression=\"pos * 2\" x=\"50\" y=\"4\" height=\"20\" width=\"30\")\n"
        "text(band=header name=fixed text=\"t\" x=\"100\" y=\"4\" height=\"20\" width=\"30\")\n"
        "data(1 2 3 4 5 6 7 8 9 10)\n";
    LaidOutGrid g(kDependents, 200, 100);
    RF_INSTANCE* grid = g.grid;
    grid->definition->current_row = 0;
    // a 100-pixel window below a 30-pixel header holds rows 1 to 3 on its page
    ASSERT_EQ(grid->definition->first_visible_row, 0);
    ASSERT_EQ(grid->definition->last_visible_row, 2);
    const std::vector<RECT> seen =
        invalidatedBy(grid, [&] { EXPECT_EQ(rfSetCurrentRowColWorker(grid, 3, 0), 0); });
    EXPECT_EQ(grid->definition->current_row, 2);
    // once with the old row current, once with the new: mark on each row shown, then pos and via
    const std::vector<RECT> pass = {{10, 32, 60, 48}, {10, 52, 60, 68}, {10, 72, 60, 88},
                                    {5, 4, 45, 24}, {50, 4, 80, 24}};
    std::vector<RECT> expected = pass;
    expected.insert(expected.end(), pass.begin(), pass.end());
    expectRects(seen, expected);
}

TEST(CurrentRowDependents, AGridWithoutThemRepaintsNothingWhenTheRowMoves)
{
    // The colour depends on getrow(), the row being drawn, and not on the current row. An
    // expression on the row alone must therefore not count as a dependent.
    static const char kPlain[] =
        "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=a))\n"
        "text(band=detail name=t text=\"x\" x=\"10\" y=\"2\" height=\"16\" width=\"50\" "
        "color=\"0~tif(getrow() = 2, 255, 0)\")\n"
        "data(1 2 3 4 5)\n";
    LaidOutGrid g(kPlain, 200, 100);
    RF_INSTANCE* grid = g.grid;
    grid->definition->current_row = 0;
    // Row 4 ends at y 80 and so lies within the 100-pixel window; the move needs no scrolling that
    // could cause a repaint.
    EXPECT_TRUE(invalidatedBy(grid, [&] { EXPECT_EQ(rfSetCurrentRowColWorker(grid, 4, 0), 0); }).empty());
}

TEST(ObjectListRepaint, AllRowsMeansEveryRowOfThePageForDetailObjectsAndOnceForOthers)
{
    // a column shown by a detail column and a header compute: -1 repaints the detail object on
    // rows 1 to 3 (the page of a 100-pixel window below a 30-pixel header), the header one once
    static const char kShown[] =
        "release 9;\nrowframe(units=1)\nheader(height=30)\ndetail(height=20)\n"
        "table(column=(type=long name=a))\n"
        "column(band=detail id=1 name=a x=\"10\" y=\"2\" height=\"16\" width=\"50\")\n"
        "compute(band=header name=top expression=\"a\" x=\"5\" y=\"4\" height=\"20\" width=\"40\")\n"
        "data(1 2 3 4 5 6 7 8 9 10)\n";
    LaidOutGrid g(kShown, 200, 100);
    RF_INSTANCE* grid = g.grid;
    grid->definition->current_row = 0;
    ASSERT_EQ(grid->definition->last_visible_row, 2);
    shlist* list = shlist_new(grid->stg, grid->stg_pool);
    // The rectangles are expected in the order of insertion: the detail column with its three rows
    // first, then the header field.
    shlist_insert(list, rfObjectByName(grid, "a", 1));
    shlist_insert(list, rfObjectByName(grid, "top", 3));
    expectRects(invalidatedBy(grid, [&] { rfInvalidateObjectList(grid, list, -1); }),
                {{10, 32, 60, 48}, {10, 52, 60, 68}, {10, 72, 60, 88}, {5, 4, 45, 24}});
}

} // namespace
