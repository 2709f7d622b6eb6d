// Button objects: the default picture of each action and its 3-D colours, buttons left out of
// print and preview unless asked for, the embossed caption of a disabled button, the caption's
// flags by its alignments, and the pressed look of a held button.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "grid/view/view.h"
#include "tests/grid_layout/grid_fixture.h"
#include "tests/support/render_harness.h"

namespace {

// Draws single button objects of a compiled grid and checks the pixels, the recorded text calls or
// the metafile that result. The fixture puts a recording renderer in the grid's place for one, and
// Draw empties its record first, so Texts reports the latest drawing alone. Tests set view flags,
// the pressed object and alignment attributes directly on the grid, then put them back before they
// end. The default picture numbers are checked separately, without a grid.
constexpr COLORREF kPaper = RGB(255, 255, 255);

// A 19-pixel square: the picture area inside the raised border is 16 pixels, the size of the
// default pictures, so they are drawn unstretched.
#define BUTTON(name, extra)                                                                               \
    "button(band=detail name=" #name " text=\"Go\" x=\"10\" y=\"2\" width=\"19\" height=\"19\" "          \
    "background.mode=\"0\" background.color=\"16777215\" " extra ")\n"

// The action is 1 for the button that shows a default picture and 0, which has none, for the two
// that show a caption.
constexpr char kButtons[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60)\ntable(column=(type=long name=a))\n"
    BUTTON(picture, "action=\"1\" defaultpicture=yes enabled=yes text=\"\"")
    BUTTON(plain, "action=\"0\" enabled=yes")
    BUTTON(off, "action=\"0\" enabled=no htextalign=\"1\" vtextalign=\"1\"")
    "data(1)\n";

class Buttons : public gl::GridFixture {
protected:
    void SetUp() override
    {
        ASSERT_NE(Grid(kButtons), nullptr);
        recorder_ = new qwt::RecordingRenderer(grid_);
        saved_ = grid_->renderer;
        grid_->renderer = recorder_;
    }
    void TearDown() override
    {
        // The grid gets its own renderer back before the recorder is deleted, so the base teardown
        // never meets a dangling pointer.
        grid_->renderer = saved_;
        delete recorder_;
        gl::GridFixture::TearDown();
    }
    // Draws one object as part of the detail band at row 0, without painting the rest of the grid.
    // The tests that press a button set pressed_row to 0 to match.
    void Draw(const char* name, HDC dc)
    {
        recorder_->calls.clear();
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        c.band = grid_->detail_band;
        grid_->eval_row = 0;
        rfDrawObjectOfKind(grid_, &c, Object(name));
        rfPaintContextEnd(&c);
    }
    // Returns copies, so the result stays valid after the next Draw clears the recorder.
    std::vector<qwt::RecordingRenderer::Call> Texts() const
    {
        std::vector<qwt::RecordingRenderer::Call> texts;
        for (const auto& call : recorder_->calls)
            if (call.what == "drawText")
                texts.push_back(call);
        return texts;
    }
    // The cast is unchecked, so the name must be that of a button.
    RF_GOB_BUTTON* Part(const char* name) { return static_cast<RF_GOB_BUTTON*>(Object(name)->part); }
    qwt::RecordingRenderer* recorder_ = nullptr;
    void* saved_ = nullptr;
};

TEST(ButtonPictures, OnePicturePerActionFrom200To218)
{
    // Actions 1 and 2 share picture 200; from 2 to 20 the number is the action plus 198, so 19
    // gives 217. Values on either side of 1 to 20 give 0.
    const struct {
        int action, resource;
    } cases[] = {{0, 0}, {1, 200}, {2, 200}, {3, 201}, {4, 202}, {19, 217}, {20, 218}, {21, 0}, {-1, 0}};
    for (const auto& k : cases)
        EXPECT_EQ(rfDefaultButtonPicture(k.action), k.resource) << "action " << k.action;
    // Loads the whole range, including the numbers the table above does not sample.
    for (int id = 200; id <= 218; ++id) {
        HBITMAP b = LoadBitmapA(rfEngineModule(), MAKEINTRESOURCEA(id));
        EXPECT_NE(b, nullptr) << "resource " << id;
        DeleteObject(b);
    }
}

TEST_F(Buttons, TheDefaultPictureShowsTheSystems3DColours)
{
    qwt::RenderCanvas canvas(100, 60, kPaper);
    Draw("picture", canvas.dc());
    // the picture's corner is one pixel left of and above the area inside the border (10 + 2 - 1)
    const int x = 11, y = 3;
    // The expected colours are read from the system at run time, so the check holds under any
    // colour scheme. The first sample is canvas pixel (25, 8).
    EXPECT_EQ(canvas.Pixel(x + 14, y + 5), GetSysColor(COLOR_BTNFACE)) << canvas.SaveOnFailure("default-picture");
    EXPECT_EQ(canvas.Pixel(x + 5, y + 14), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(canvas.Pixel(x + 4, y + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(canvas.Pixel(x + 3, y + 2), RGB(0, 0, 0)) << "the glyph's black stays";
}

TEST_F(Buttons, PrintAndPreviewLeaveButtonsOutUnlessAskedFor)
{
    const struct {
        uint32_t mode, wanted;
    } cases[] = {{RF_VIEW_PRINTING, RF_VIEW3_PRINT_BUTTONS}, {RF_VIEW_PRINT_PREVIEW, RF_VIEW3_PREVIEW_BUTTONS}};
    for (const auto& k : cases) {
        grid_->view_flags |= k.mode;
        qwt::RenderCanvas left_out(100, 60, kPaper);
        Draw("plain", left_out.dc());
        EXPECT_FALSE(left_out.HasInk({0, 0, 100, 60})) << k.mode;
        grid_->view_flags3 |= k.wanted;
        // Blue rather than kPaper, because white painted by the button would not stand out on
        // white paper.
        qwt::RenderCanvas shown(100, 60, RGB(0, 0, 255));
        Draw("plain", shown.dc());
        // The button's own rectangle: 10 + 19 = 29 and 2 + 19 = 21.
        EXPECT_TRUE(shown.HasInk({10, 2, 29, 21})) << k.mode;
        // Both bits are cleared so that the preview case does not run with the printing mode still
        // set.
        grid_->view_flags3 &= ~k.wanted;
        grid_->view_flags &= ~k.mode;
    }
}

TEST_F(Buttons, ADisabledCaptionIsEmbossedTwoPixelsApartAndNeverPressed)
{
    RF_GOB* off = Object("off");
    // The same pressed state that shifts the caption of an enabled button in the held-button test;
    // here it must have no effect.
    grid_->pressed_object = off;
    grid_->pressed_row = 0;
    grid_->view_flags2 |= 0x1;
    grid_->view_flags3 |= 0x08000000u;
    // Recorded as a metafile because this caption bypasses the renderer, so the recorder would
    // hold no text to compare.
    const qwt::MetafileRecord rec = qwt::RecordMetafile([&](HDC dc) { Draw("off", dc); });
    // Undone before the assertions, since a failing ASSERT_EQ leaves the test at once.
    grid_->view_flags2 &= ~0x1u;
    grid_->view_flags3 &= ~0x08000000u;
    grid_->pressed_object = nullptr;
    ASSERT_EQ(rec.texts.size(), 2u);
    EXPECT_EQ(rec.texts[0].text, "Go");
    EXPECT_EQ(rec.texts[1].text, "Go");
    // left and top aligned, the white copy starts two pixels right of and below the grey one
    EXPECT_EQ(rec.texts[0].reference.x - rec.texts[1].reference.x, 2) << "the white one first";
    EXPECT_EQ(rec.texts[0].reference.y - rec.texts[1].reference.y, 2) << "and two down";
    EXPECT_TRUE(Texts().empty()) << "not through the renderer";
}

TEST_F(Buttons, CaptionFlagsByHorizontalAndVerticalAlignment)
{
    // DT_LEFT and DT_TOP are zero, so {1, 2} expects just DT_SINGLELINE | DT_BOTTOM, and {0, 1}
    // has no vertical flag. The values 5 and 9 fall back to centre and middle, and vertical 3
    // wraps words instead of keeping a single line.
    const UINT centre = DT_CENTER, middle = DT_SINGLELINE | DT_VCENTER;
    const struct {
        int h, v;
        UINT flags;
    } cases[] = {
        {0, 0, centre | middle},          {1, 0, DT_LEFT | middle},         {2, 0, DT_RIGHT | middle},
        {5, 0, centre | middle},          {0, 1, centre | DT_SINGLELINE},   {1, 2, DT_SINGLELINE | DT_BOTTOM},
        {2, 3, DT_RIGHT | DT_WORDBREAK},  {0, 9, centre | middle},
    };
    RF_GOB_BUTTON* part = Part("plain");
    RF_ATTR_VALUE* saved_h = part->htextalign;
    RF_ATTR_VALUE* saved_v = part->vtextalign;
    RF_ATTR_VALUE h{}, v{};
    h.code = v.code = 36;
    // The part now points at the two locals, so changing their values in the loop is enough to
    // realign the next drawing.
    part->htextalign = &h;
    part->vtextalign = &v;
    for (const auto& k : cases) {
        h.value = k.h;
        v.value = k.v;
        qwt::RenderCanvas canvas(100, 60, kPaper);
        Draw("plain", canvas.dc());
        auto texts = Texts();
        ASSERT_EQ(texts.size(), 1u) << k.h << " " << k.v;
        EXPECT_EQ(texts[0].flags, k.flags) << "htextalign " << k.h << ", vtextalign " << k.v;
    }
    // The locals end with this test while the grid lives on until TearDown, so the original
    // pointers must go back.
    part->htextalign = saved_h;
    part->vtextalign = saved_v;
}

TEST_F(Buttons, AHeldButtonMovesItsCaptionWhileTheMouseIsDownOnIt)
{
    RF_GOB* plain = Object("plain");
    // Gives an all-zero rectangle unless exactly one text was drawn; the check that normal.left is
    // 13 then fails.
    auto captionRect = [&]() {
        qwt::RenderCanvas canvas(100, 60, kPaper);
        Draw("plain", canvas.dc());
        auto texts = Texts();
        return texts.size() == 1 ? texts[0].rect : RECT{};
    };
    const RECT normal = captionRect();
    grid_->pressed_object = plain;
    grid_->pressed_row = 0;
    // Both flags are set for the pressed drawing. For the held one only 0x08000000 is cleared,
    // while the object, row and 0x1 stay, so that bit alone decides whether the caption moves from
    // 13 to 14.
    grid_->view_flags2 |= 0x1;
    grid_->view_flags3 |= 0x08000000u;
    const RECT pressed = captionRect();
    grid_->view_flags3 &= ~0x08000000u; // the mouse moved off: the pressed look is gone
    const RECT held = captionRect();
    grid_->view_flags2 &= ~0x1u;
    grid_->pressed_object = nullptr;
    EXPECT_EQ(normal.left, 10 + 2 + 1) << "J: one unit inside the border's insets";
    EXPECT_EQ(pressed.left, normal.left + 1);
    EXPECT_EQ(pressed.top, normal.top + 1);
    EXPECT_EQ(held.left, normal.left);
    EXPECT_EQ(held.top, normal.top);
}

} // namespace
