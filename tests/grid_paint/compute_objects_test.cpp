// Computed fields: the flags by alignment (justified text through the foundation's multi-line
// drawing), names mode's source text, a format's colour against the selection's, and a picture
// expression drawn as its picture without a border.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "grid/view/view.h"
#include "tests/grid_layout/grid_fixture.h"
#include "tests/support/render_harness.h"

namespace {

// Draws computed fields of a one-row grid one at a time and checks either the texts that reach a
// recording renderer or the pixels on a canvas. The fixture swaps the recorder in for the grid's
// renderer, and Draw returns the drawText calls of a single object. An empty result is thus a
// finding of its own: justified text and pictures take another way to the canvas, so those tests
// look at the pixels instead.
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// The expression is a string literal placed between escaped quotes, so it must not contain a
// double quote itself; the bitmap call uses single quotes for that reason. Each field covers x 10
// to 210 and y 2 to 42.
#define FIELD(name, expression, extra)                                                                    \
    "compute(band=detail name=" #name " expression=\"" expression "\" x=\"10\" y=\"2\" width=\"200\" "      \
    "height=\"40\" font.height=\"-10\" font.face=\"Arial\" " extra ")\n"

constexpr char kFields[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60)\ntable(column=(type=number name=n))\n"
    FIELD(right, "n * 2", "alignment=\"1\"") FIELD(justified, "n * 2", "alignment=\"3\"")
    FIELD(red, "n", "format=\"[red]0\"") FIELD(picture, "bitmap('cf_pic.bmp')", "border=\"2\"")
    "data(44)\n";

class ComputeCells : public gl::GridFixture {
protected:
    void SetUp() override
    {
        ASSERT_NE(Grid(kFields), nullptr);
        recorder_ = new qwt::RecordingRenderer(grid_);
        saved_ = grid_->renderer;
        grid_->renderer = recorder_;
    }
    void TearDown() override
    {
        // The renderer is put back before the recorder is deleted, so the grid does not keep a
        // pointer to it while the base class tears down.
        grid_->renderer = saved_;
        delete recorder_;
        gl::GridFixture::TearDown();
    }
    std::vector<qwt::RecordingRenderer::Call> Draw(const char* name, HDC dc)
    {
        recorder_->calls.clear();
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        c.band = grid_->detail_band;
        // Row 0 is the single data row, holding 44, and the expressions are evaluated for it.
        grid_->eval_row = 0;
        rfDrawObjectOfKind(grid_, &c, Object(name));
        rfPaintContextEnd(&c);
        std::vector<qwt::RecordingRenderer::Call> texts;
        for (const auto& call : recorder_->calls)
            if (call.what == "drawText")
                texts.push_back(call);
        return texts;
    }
    qwt::RecordingRenderer* recorder_ = nullptr;
    void* saved_ = nullptr;
};

TEST_F(ComputeCells, AlignmentFlagsAndJustifiedTextThroughTheMultiLineDrawing)
{
    qwt::RenderCanvas canvas(300, 100, kPaper);
    auto texts = Draw("right", canvas.dc());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "88");
    // 44 * 2 gives the text "88", and 0x812 is DT_NOPREFIX, DT_WORDBREAK and DT_RIGHT.
    EXPECT_EQ(texts[0].flags, 0x812u);
    // A second canvas is used so that the ink found below cannot be that of the right-aligned
    // field.
    qwt::RenderCanvas other(300, 100, kPaper);
    EXPECT_TRUE(Draw("justified", other.dc()).empty()) << "justified text does not go through the renderer";
    EXPECT_TRUE(other.HasInk({10, 2, 210, 42})) << other.SaveOnFailure("justified");
}

TEST_F(ComputeCells, NamesModeShowsTheSourceTextOnOneLine)
{
    grid_->view_flags |= 0x20;
    qwt::RenderCanvas canvas(300, 100, kPaper);
    // The picture field is included because it draws no text outside names mode; here its
    // expression appears as written.
    for (const char* name : {"right", "picture"}) {
        auto texts = Draw(name, canvas.dc());
        ASSERT_EQ(texts.size(), 1u) << name;
        EXPECT_EQ(texts[0].text, name == std::string("right") ? "n * 2" : "bitmap('cf_pic.bmp')");
        EXPECT_NE(texts[0].flags & DT_SINGLELINE, 0u) << name;
        EXPECT_EQ(texts[0].flags & DT_WORDBREAK, 0u) << name;
    }
    grid_->view_flags &= ~0x20u;
}

TEST_F(ComputeCells, AFormatColourGivesWayToTheSelectionOfAOneRowLine)
{
    RF_LINE_RECORD* line = rfLayoutLine(grid_, 0);
    ASSERT_NE(line, nullptr);
    // The canvas begins in the highlight colour, like a band that has already painted its
    // selection.
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const struct {
        const char* what;
        bool selected;
        int16_t rows_per_detail;
        bool red;
    } cases[] = {
        {"unselected", false, 1, true},
        {"selected", true, 1, false},
        {"selected, two rows per line", true, 2, true},
    };
    for (const auto& k : cases) {
        // The bit is set or cleared explicitly for each case, so the order of the cases does not
        // matter. With two rows per line the selection leaves the format's red in place.
        line->flags = k.selected ? (line->flags | RF_LINEF_SELECTED) : (line->flags & ~RF_LINEF_SELECTED);
        grid_->rows_per_detail = k.rows_per_detail;
        qwt::RenderCanvas canvas(300, 100, highlight);
        Draw("red", canvas.dc());
        EXPECT_EQ(canvas.BoundsOf(kRed).right > 0, k.red) << k.what << canvas.SaveOnFailure(k.what);
    }
    grid_->rows_per_detail = 1;
    line->flags &= ~RF_LINEF_SELECTED;
}

// A 24-bit bitmap file of one colour.
void WriteBmp(const char* path, int width, int height, COLORREF colour)
{
    // Rows of a bitmap file are padded to a multiple of four bytes. Eight pixels need 24 bytes and
    // no padding; five would need 15 and take 16.
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    // These are the letters "BM" as a little-endian word, the mark at the start of a bitmap file.
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + stride * height;
    std::vector<unsigned char> rows(static_cast<size_t>(stride * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The file stores a pixel as blue, green, red. It also stores its rows from the bottom
            // up, which makes no difference with one colour.
            rows[y * stride + x * 3] = GetBValue(colour);
            rows[y * stride + x * 3 + 1] = GetGValue(colour);
            rows[y * stride + x * 3 + 2] = GetRValue(colour);
        }
    FILE* f = fopen(path, "wb");
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on.
    ASSERT_NE(f, nullptr);
    fwrite(&file, sizeof file, 1, f);
    fwrite(&info, sizeof info, 1, f);
    fwrite(rows.data(), rows.size(), 1, f);
    fclose(f);
}

TEST_F(ComputeCells, APictureExpressionDrawsItsPictureWithoutABorder)
{
    // The file is written to the current directory under the name used in the expression, and it
    // has to exist before the draw.
    WriteBmp("cf_pic.bmp", 8, 8, kRed);
    qwt::RenderCanvas canvas(300, 100, kPaper);
    EXPECT_TRUE(Draw("picture", canvas.dc()).empty()) << "no text";
    const RECT red = canvas.BoundsOf(kRed);
    EXPECT_EQ(red.left, 10) << canvas.SaveOnFailure("picture");
    EXPECT_EQ(red.top, 2);
    // The 8 by 8 picture fills the whole 200 by 40 field, so its proportions are not kept.
    EXPECT_EQ(red.right, 210) << "stretched to the object's rectangle";
    EXPECT_EQ(red.bottom, 42);
    EXPECT_FALSE(canvas.HasInk({0, 0, 300, 2})) << "no border above";
    EXPECT_EQ(grid_->anim_count, 0) << "a still picture keeps no entry";
    DeleteFileA("cf_pic.bmp");
}

} // namespace
