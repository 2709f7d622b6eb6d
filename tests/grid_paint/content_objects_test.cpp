// OLE and table-blob objects: an OLE object draws its border and a size-to-display one none, the
// grid's in-place record made on the first draw, and a table blob leaving eval_row as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "grid/view/view.h"
#include "tests/grid_layout/grid_fixture.h"
#include "tests/support/render_harness.h"

namespace {

// Draws OLE and table blob objects that have no content to show, so that the canvas holds nothing
// but their borders. The tests then look at the state a draw leaves behind in the grid: the
// in-place record, the object's flags and eval_row.
constexpr COLORREF kPaper = RGB(255, 255, 255);

constexpr char kContent[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60)\ntable(column=(type=long name=a) column=(type=blob name=b))\n"
    "ole(band=detail name=framed x='10' y='10' width='50' height='30' border='2' target=\"a\" range=0)\n"
    "ole(band=detail name=whole x='10' y='10' width='50' height='30' border='2' sizetodisplay=1)\n"
    "tableblob(band=detail id=2 table=\"t\" keyclause=\"a = :a\" oleclass=\"Word\" name=tb x='10' y='10' "
    "width='50' height='30' border='2')\n"
    "data(1 2 3)\n";

class ContentObjects : public gl::GridFixture {
protected:
    void SetUp() override { ASSERT_NE(Grid(kContent), nullptr); }
    void Draw(const char* name, HDC dc, int32_t row = 0, const RECT* update = nullptr)
    {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        c.band = grid_->detail_band;
        // The context only borrows the region, so it is deleted after rfPaintContextEnd.
        HRGN region = update ? CreateRectRgnIndirect(update) : nullptr;
        c.update_region = region;
        grid_->eval_row = row;
        rfDrawObjectOfKind(grid_, &c, Object(name));
        rfPaintContextEnd(&c);
        if (region)
            DeleteObject(region);
    }
};

TEST_F(ContentObjects, AnOleObjectDrawsItsBorderAndASizeToDisplayOneNone)
{
    EXPECT_EQ(grid_->ole_inplace, nullptr);
    qwt::RenderCanvas framed(200, 100, kPaper);
    Draw("framed", framed.dc());
    // The object covers x 10 to 60, and its border lies just outside: column 9 is left of it and
    // column 60 is the first one to its right.
    EXPECT_EQ(framed.Pixel(9, 20), RGB(0, 0, 0)) << framed.SaveOnFailure("ole-border");
    EXPECT_EQ(framed.Pixel(60, 20), RGB(0, 0, 0));
    EXPECT_FALSE(framed.HasInk({10, 10, 60, 40})) << "no control: nothing inside";
    ASSERT_NE(grid_->ole_inplace, nullptr) << "the in-place record is made on the first draw";
    // The new record must start out zeroed; its first 46 bytes are compared.
    const std::vector<unsigned char> zeros(46, 0);
    EXPECT_EQ(memcmp(grid_->ole_inplace, zeros.data(), zeros.size()), 0);
    EXPECT_EQ(static_cast<RF_GOB_OLE*>(Object("framed")->part)->ole_flags, 0u) << "the being-drawn bit is cleared";

    qwt::RenderCanvas whole(200, 100, kPaper);
    Draw("whole", whole.dc());
    EXPECT_FALSE(whole.HasInk({0, 0, 200, 100})) << whole.SaveOnFailure("ole-whole");
}

TEST_F(ContentObjects, ATableBlobLeavesEvalRowAsItFoundIt)
{
    qwt::RenderCanvas canvas(200, 100, kPaper);
    // A row other than 0 is drawn, so that an eval_row reset to 0 would be noticed.
    Draw("tb", canvas.dc(), 2);
    EXPECT_EQ(grid_->eval_row, 2);
    EXPECT_EQ(canvas.Pixel(9, 20), RGB(0, 0, 0)) << canvas.SaveOnFailure("tableblob");
    // This rectangle does not touch the object, so the draw is skipped and must still leave the
    // row alone.
    const RECT away{150, 80, 160, 90};
    Draw("tb", canvas.dc(), 1, &away);
    EXPECT_EQ(grid_->eval_row, 1) << "also when skipped";
}

} // namespace
