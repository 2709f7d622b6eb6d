// Text objects, group boxes, rotated text and bitmap objects: the DrawText flags by height,
// mnemonics and printing (through the recording renderer), the opaque fill and the selected row's
// highlight, the group box's caption geometry, a turned font recorded in a metafile and drawn
// outside the update region, and pictures kept, reloaded, printed and inverted.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string>

#include "foundation/foundation.h"
#include "grid/view/view.h"
#include "tests/grid_layout/grid_fixture.h"
#include "tests/support/print_fake.h"
#include "tests/support/render_harness.h"

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);

// The object fills 10, 10 to 90, 70, and extra lands last inside its parentheses. The text goes
// between the quotes unescaped, so a quote in it would end the attribute early.
std::string TextObject(const char* text, const char* extra = "")
{
    return std::string("release 9;\nrowframe(units=1)\ndetail(height=100)\ntable(column=(type=long name=a))\n"
                       "text(band=detail name=t text=\"") +
           text + "\" x=\"10\" y=\"10\" width=\"80\" height=\"60\" font.face=\"Arial\" font.height=\"-12\" " + extra +
           ")\ndata(1 2)\n";
}

// A windowless grid whose object t is drawn for row 0 into a canvas (or the DC given) through a
// recording renderer.
class Texts : public gl::GridFixture {
protected:
    // The assertion returns only from this helper, so a test goes on after a failed Make unless it
    // checks for that itself.
    void Make(const std::string& syntax) { ASSERT_NE(Grid(syntax.c_str()), nullptr); }
    RF_GOB* T() { return Object("t"); }
    // Follows the paint path for one object: context, band, update region and row are set by hand,
    // then the object is drawn. The default update rectangle covers the objects of these tests.
    void Draw(HDC dc, RECT update = {0, 0, 400, 300})
    {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        c.band = grid_->detail_band;
        HRGN region = CreateRectRgnIndirect(&update);
        c.update_region = region;
        qwt::RecordingRenderer recorder(grid_);
        // The recorder is a local, so the grid's own renderer has to be back before Draw returns
        // or the grid would keep a dangling pointer.
        void* saved = grid_->renderer;
        grid_->renderer = &recorder;
        grid_->eval_row = 0;
        rfDrawObjectOfKind(grid_, &c, T());
        grid_->renderer = saved;
        // Replaced by each draw, never appended to, so the checks see just the latest one.
        calls_ = recorder.calls;
        // Read while the context is still open, so both values show what drawing the object left
        // in the DC.
        text_colour_ = GetTextColor(dc);
        bk_mode_ = GetBkMode(dc);
        rfPaintContextEnd(&c);
        // The context holds this handle until it ends, which is why the region goes last.
        DeleteObject(region);
    }
    // The flags of the one text the renderer drew.
    UINT Flags()
    {
        // When no text was drawn the result is 0, which would satisfy a check that a flag is off;
        // the added failure is what makes the test fail then.
        for (const auto& call : calls_)
            if (call.what == "drawText")
                return call.flags;
        ADD_FAILURE() << "no text drawn";
        return 0;
    }
    // The height attribute set to a constant.
    void Height(int32_t value)
    {
        // The attribute is copied so that its other fields keep their values, and the object is
        // then pointed at the copy. On a second call the object already points at height_, and
        // just the value changes.
        height_ = *T()->height;
        height_.value = height_.raw_value = value;
        height_.dynamic = 0;
        T()->height = &height_;
    }
    // The font's entry is read after a throwaway draw, so that the font has been used once. That
    // draw also overwrites calls_, text_colour_ and bk_mode_. The result is 0 if there is no
    // entry.
    int LineHeight()
    {
        qwt::RenderCanvas canvas(10, 10, kPaper);
        Draw(canvas.dc());
        auto* entry = static_cast<RF_FONT_ENTRY*>(T()->font->entry);
        return entry ? entry->line_height : 0;
    }
    std::vector<qwt::RecordingRenderer::Call> calls_;
    COLORREF text_colour_ = 0;
    int bk_mode_ = 0;
    // The object points here after Height, so this must live as long as the object is drawn.
    RF_ATTR_VALUE height_{};
};

// The change from one line to wrapping comes at exactly one and a half lines. With a line of 16
// pixels the cases are 22 (single line), 24 and 48 (both wrapped).
TEST_F(Texts, OneLineBelowOneAndAHalfLineHeightsAndMnemonicsLive)
{
    Make(TextObject("a&&b"));
    const int line = LineHeight();
    ASSERT_GT(line, 0);
    struct Case {
        int tenths; // of a line height
        UINT on, off;
    } cases[] = {{14, DT_SINGLELINE, DT_WORDBREAK}, {15, DT_WORDBREAK, DT_SINGLELINE}, {30, DT_WORDBREAK, DT_SINGLELINE}};
    for (const Case& c : cases) {
        Height(line * c.tenths / 10);
        qwt::RenderCanvas canvas(200, 200, kPaper);
        Draw(canvas.dc());
        EXPECT_TRUE(Flags() & c.on) << c.tenths;
        EXPECT_FALSE(Flags() & c.off) << c.tenths;
        EXPECT_FALSE(Flags() & (DT_NOPREFIX | DT_VCENTER)) << c.tenths;
    }
    ASSERT_FALSE(calls_.empty());
    // Both ampersands must reach the renderer: without DT_NOPREFIX, DrawText itself turns the pair
    // into one visible ampersand.
    EXPECT_EQ(calls_.back().text, "a&&b");
    EXPECT_EQ(calls_.back().rect.left, 10);
    EXPECT_EQ(calls_.back().rect.top, 10);
}

TEST_F(Texts, APrintedTextWithoutBorderIsNotClippedUnlessClipTextIsSet)
{
    Make(TextObject("x"));
    // Constructed before the device is opened and, as a local, still there when the DC is closed
    // at the end.
    qwt::PrintFake printer;
    HDC dc = rfPrintDevice()->openPrinterDC("fake", "winspool", "FILE:", nullptr);
    ASSERT_NE(dc, nullptr);
    grid_->view_flags |= RF_VIEW_PRINTING;
    // LineHeight draws into a canvas of its own, so the printer DC is first touched by the Draw
    // below.
    Height(LineHeight()); // measured on the screen: one line
    Draw(dc);
    EXPECT_TRUE(Flags() & DT_NOCLIP);
    EXPECT_TRUE(Flags() & DT_VCENTER) << "a single printed line is centred";
    grid_->print_state |= 0x40000000u; // print.cliptext
    Draw(dc);
    EXPECT_FALSE(Flags() & DT_NOCLIP);
    // Cleared again so that the presentation style is the one remaining reason for clipping in the
    // last case.
    grid_->print_state &= ~0x40000000u;
    grid_->presentation_style = 1; // the grid presentation clips its cells
    Draw(dc);
    EXPECT_FALSE(Flags() & DT_NOCLIP);
    grid_->view_flags &= ~RF_VIEW_PRINTING;
    rfPrintDevice()->closeDC(dc);
}

// Colour 255 is red, as a COLORREF keeps red in its low byte. The pixel 85, 65 lies near the
// bottom right corner, away from the short text, so it shows the fill and not a glyph.
TEST_F(Texts, AnOpaqueBackgroundIsFilledBeforeTheText)
{
    Make(TextObject("x", "background.mode=\"0\" background.color=\"255\""));
    qwt::RenderCanvas canvas(200, 200, kPaper);
    Draw(canvas.dc());
    EXPECT_EQ(canvas.Pixel(85, 65), RGB(255, 0, 0)) << canvas.SaveOnFailure("opaque");
    EXPECT_EQ(canvas.Pixel(9, 9), kPaper);
    EXPECT_EQ(canvas.Pixel(90, 70), kPaper) << "right and bottom exclusive";
}

TEST_F(Texts, ATextWithoutBackgroundAttributesLeavesWhatLiesBehindIt)
{
    // With an empty text no glyph can hide a wrongly filled background.
    Make(TextObject(""));
    qwt::RenderCanvas canvas(200, 200, kPaper);
    Draw(canvas.dc());
    EXPECT_EQ(canvas.Pixel(85, 65), kPaper) << canvas.SaveOnFailure("no background");
    EXPECT_EQ(bk_mode_, TRANSPARENT);
}

TEST_F(Texts, ASelectedRowsTextTakesTheHighlightTransparently)
{
    Make(TextObject("x", "background.mode=\"0\" background.color=\"255\" color=\"0\""));
    // The pages are laid out first because the selection is a flag on a line record, and row 0
    // needs one before it can be selected. Draw evaluates the same row.
    rfSetScrollSteps(grid_, 200, 200);
    rfLayoutPages(grid_, nullptr);
    RF_LINE_RECORD* line = rfLayoutLine(grid_, 0);
    ASSERT_NE(line, nullptr);
    line->flags |= RF_LINEF_SELECTED;
    qwt::RenderCanvas canvas(200, 200, kPaper);
    Draw(canvas.dc());
    EXPECT_EQ(text_colour_, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(bk_mode_, TRANSPARENT);
    // The object asks for an opaque red background, so plain paper here means that the highlight
    // suppressed the fill.
    EXPECT_EQ(canvas.Pixel(85, 65), kPaper) << "no fill behind a highlighted text";
    grid_->view_flags |= RF_VIEW_PRINT_PREVIEW;
    // The canvas still holds the first draw, so this pass is judged by the text colour and not by
    // pixels.
    Draw(canvas.dc());
    EXPECT_EQ(text_colour_, RGB(0, 0, 0)) << "not in print preview";
    grid_->view_flags &= ~RF_VIEW_PRINT_PREVIEW;
    line->flags &= ~RF_LINEF_SELECTED;
}

// An escapement of 900 tenths of a degree is a quarter turn counterclockwise. The text is checked
// twice: by its pixels on a canvas, then by the font recorded in a metafile.
TEST_F(Texts, ATurnedFontIsRecordedAndDrawnOutsideTheUpdateRegion)
{
    Make(TextObject("turned", "font.escapement=\"900\" background.mode=\"1\" background.color=\"0\""));
    qwt::RenderCanvas canvas(200, 200, kPaper);
    Draw(canvas.dc(), {150, 150, 200, 200}); // misses the unrotated rectangle
    EXPECT_TRUE(canvas.HasInk({0, 0, 200, 200})) << canvas.SaveOnFailure("turned");
    EXPECT_TRUE(calls_.empty()) << "not through the renderer's text";
    // the rectangle turned about its top centre (50, 10): the line's start (10, 10) comes to (50, 50)
    // and the text climbs from there, its glyphs to the right of x 50
    EXPECT_TRUE(canvas.HasInk({48, 12, 72, 52})) << canvas.SaveOnFailure("turned-pivot");
    // The line's start lies 40 left of the pivot, and the quarter turn puts it 40 below. So
    // nothing may appear clearly left of x 50 or below y 50; the limits 46 and 53 leave a few
    // pixels for glyph edges.
    EXPECT_FALSE(canvas.HasInk({0, 0, 46, 200}));
    EXPECT_FALSE(canvas.HasInk({0, 53, 200, 200}));

    HDC screen = GetDC(nullptr);
    grid_->view_flags2 |= RF_VIEW2_METAFILE;
    // The context is built here instead of through Draw, because this drawing needs a reference DC
    // beside the metafile's and must run with the grid's own renderer.
    qwt::MetafileRecord record = qwt::RecordMetafile([&](HDC dc) {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        c.ref_hdc = screen;
        c.band = grid_->detail_band;
        grid_->eval_row = 0;
        rfDrawObjectOfKind(grid_, &c, T());
        rfPaintContextEnd(&c);
    });
    grid_->view_flags2 &= ~RF_VIEW2_METAFILE;
    ReleaseDC(nullptr, screen);
    // Other fonts may be recorded too, so one with the escapement is enough.
    bool turned = false;
    for (const LOGFONTW& f : record.fonts)
        turned = turned || f.lfEscapement == 900;
    EXPECT_TRUE(turned);
    ASSERT_FALSE(record.texts.empty());
}

// The box fills 10, 10 to 70, 70, the rectangle that Caption repeats by hand; the two must change
// together.
std::string GroupBox(const char* text, const char* extra = "")
{
    return std::string("release 9;\nrowframe(units=1)\ndetail(height=100)\ntable(column=(type=long name=a))\n"
                       "groupbox(band=detail name=t text=\"") +
           text + "\" x=\"10\" y=\"10\" width=\"60\" height=\"60\" border=\"0\" font.face=\"Arial\" font.height=\"-12\" " +
           extra + ")\ndata(1)\n";
}

class GroupBoxes : public Texts {
protected:
    // The caption rectangle of the object t (rectangle 10, 10, 70, 70).
    RECT Caption(SIZE* text_size, int* average)
    {
        HDC dc = GetDC(nullptr);
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        grid_->eval_row = 0;
        // Puts the object's font into the DC, which the extent and metrics calls below depend on;
        // they therefore come before the context ends.
        rfGetControlFont(grid_, T()->font, &c, 0);
        RECT R{10, 10, 70, 70}, caption, gap, frame, back;
        rfGroupFrameTextExtent(grid_, &c, T(), &R, &caption, &gap, &frame, &back);
        // The raw text is measured, so a mnemonic's ampersand counts as a character in text_size.
        const char* text = rfEvalStringAttr(grid_, static_cast<RF_GOB_TEXT*>(T()->part)->text);
        GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), text_size);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        *average = tm.tmAveCharWidth;
        rfPaintContextEnd(&c);
        ReleaseDC(nullptr, dc);
        return caption;
    }
};

// The caption starts 8 pixels in from its side and is 2 wider than its text. A text 20 wide spans
// 18 to 40, or 40 to 62 from right to left; one wider than 50 is cut at the box's edge, 70.
TEST_F(GroupBoxes, TheCaptionSitsAfterTheIndentAndStaysInsideTheBox)
{
    struct Case {
        const char* text;
        const char* extra;
        bool right_to_left;
        bool mnemonic;
    } cases[] = {
        {"Ab", "", false, false},
        {"A&b", "", false, true},
        {"Ab", "righttoleft=yes", true, false},
        {"A caption much wider than the box", "", false, false},
    };
    for (const Case& c : cases) {
        Make(GroupBox(c.text, c.extra));
        SIZE size{};
        int average = 0;
        // This local hides the fixture's T() for the rest of the loop body.
        const RECT T = Caption(&size, &average);
        // For "A&b" three characters were measured; the caption is expected to be narrower by one
        // average character width, not by the ampersand's own width.
        const LONG cx = size.cx - (c.mnemonic ? average : 0);
        constexpr int w = 8, q = 2;
        if (c.right_to_left) {
            EXPECT_EQ(T.right, 70 - w) << c.text;
            EXPECT_EQ(T.left, std::max<LONG>(10, T.right - q - cx)) << c.text;
        } else {
            EXPECT_EQ(T.left, 10 + w) << c.text;
            EXPECT_EQ(T.right, std::min<LONG>(70, T.left + cx + q)) << c.text;
        }
        EXPECT_EQ(T.top, 10);
        EXPECT_EQ(T.bottom, 10 + size.cy);
        rfFree(grid_);
        // The grid is rebuilt for each case, and clearing the pointer leaves no freed grid behind
        // after the last one.
        grid_ = nullptr;
    }
}

TEST_F(GroupBoxes, TheClassicFrameIsOpenAtTheCaption)
{
    Make(GroupBox("Caption", "border=\"2\" color=\"16711680\" background.mode=\"1\" background.color=\"0\""));
    qwt::RenderCanvas canvas(200, 200, kPaper);
    Draw(canvas.dc());
    ASSERT_FALSE(calls_.empty());
    EXPECT_EQ(calls_.back().text, "Caption");
    EXPECT_TRUE(calls_.back().flags & DT_SINGLELINE);
    // Looks around the left edge at x 10, near the bottom of the box and so well clear of the
    // caption's own ink.
    EXPECT_TRUE(canvas.HasInk({9, 60, 12, 71})) << "the left side of the frame" << canvas.SaveOnFailure("groupbox");
}

// A 4 x 4 24-bit bitmap file of one colour, written once beside the test's temporary files.
std::string BitmapFile(const char* name, COLORREF colour)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    const std::string path = std::string(folder) + name;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = info.biHeight = 4;
    info.biPlanes = 1;
    info.biBitCount = 24;
    // Bitmap rows are padded to four bytes. Four pixels of three bytes make 12, so no padding is
    // needed; a width of 5 would need 16 bytes a row.
    unsigned char pixels[4 * 12];
    for (int i = 0; i < 16; ++i) {
        // A 24-bit bitmap stores blue first, then green, then red.
        pixels[i * 3] = GetBValue(colour);
        pixels[i * 3 + 1] = GetGValue(colour);
        pixels[i * 3 + 2] = GetRValue(colour);
    }
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    // The headers take 14 and 40 bytes, so the pixels begin at 54 and the file is 54 + 48 = 102
    // bytes long.
    file.bfSize = file.bfOffBits + sizeof pixels;
    // This mode replaces a file left by an earlier run.
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(&file, sizeof file, 1, f);
    fwrite(&info, sizeof info, 1, f);
    fwrite(pixels, sizeof pixels, 1, f);
    fclose(f);
    return path;
}

// The file name is inserted as it comes, so callers bring the quotes. That lets them pass either a
// constant or a default value with an expression. The picture fills 10, 10 to 30, 30.
std::string Picture(const std::string& filename, const char* extra = "")
{
    return "release 9;\nrowframe(units=1)\ndetail(height=100)\ntable(column=(type=long name=a))\n"
           "bitmap(band=detail name=t filename=" + filename + " x=\"10\" y=\"10\" width=\"20\" height=\"20\" " +
           extra + ")\ndata(1 2)\n";
}

// The cast is unchecked and holds just for objects made by Picture.
RF_GOB_BITMAP* Part(RF_GOB* object) { return static_cast<RF_GOB_BITMAP*>(object->part); }

TEST_F(Texts, APictureWithAConstantNameIsKeptAndADynamicOneReloaded)
{
    std::string path = BitmapFile("qwt_paint_blue.bmp", RGB(0, 0, 255));
    // The path goes into the syntax with forward slashes, which the Windows file functions accept
    // as well.
    for (char& ch : path)
        if (ch == '\\')
            ch = '/';
    Make(Picture("\"" + path + "\""));
    qwt::RenderCanvas canvas(200, 200, kPaper);
    Draw(canvas.dc());
    EXPECT_EQ(canvas.Pixel(15, 15), RGB(0, 0, 255)) << canvas.SaveOnFailure("picture");
    void* image = Part(T())->image;
    ASSERT_NE(image, nullptr);
    Draw(canvas.dc());
    // The same pointer after a second paint shows that the image was kept, not loaded again.
    EXPECT_EQ(Part(T())->image, image) << "kept over the next paint";
    rfFree(grid_);

    // What stands before ~t is the attribute's plain value, and the quoted path after it is an
    // expression. The name is thus dynamic although it evaluates to the same path each time.
    Make(Picture("\"x~t'" + path + "'\"", "invert=\"1\""));
    ASSERT_TRUE(static_cast<RF_GOB_BITMAP*>(T()->part)->filename->dynamic);
    qwt::RenderCanvas inverted(200, 200, kPaper);
    Draw(inverted.dc());
    EXPECT_EQ(inverted.Pixel(15, 15), RGB(255, 255, 0)) << "blue inverted" << inverted.SaveOnFailure("inverted");
    EXPECT_EQ(Part(T())->image, nullptr) << "freed after the paint";
    EXPECT_EQ(grid_->anim_count, 0);
}

TEST_F(Texts, AMissingPictureShowsItsBorderAndIsTriedAgain)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    // A file left by an earlier run would be found at the first paint and defeat the test.
    DeleteFileA((std::string(folder) + "qwt_paint_late.bmp").c_str());
    std::string path = std::string(folder) + "qwt_paint_late.bmp";
    for (char& ch : path)
        if (ch == '\\')
            ch = '/';
    Make(Picture("\"" + path + "\"", "border=\"2\""));
    qwt::RenderCanvas canvas(200, 200, kPaper);
    Draw(canvas.dc());
    EXPECT_EQ(Part(T())->image, nullptr);
    EXPECT_TRUE(canvas.HasInk({8, 8, 32, 32})) << "the border";
    // The area inside the border, inset by one pixel from 10 to 30, must stay paper.
    EXPECT_FALSE(canvas.HasInk({11, 11, 29, 29})) << "no picture";
    // The file appears under the same name between two paints of one grid, so the second shows
    // that a failed load is not remembered.
    BitmapFile("qwt_paint_late.bmp", RGB(0, 255, 0));
    Draw(canvas.dc());
    EXPECT_EQ(canvas.Pixel(15, 15), RGB(0, 255, 0)) << "loaded at the next paint" << canvas.SaveOnFailure("late");
}

TEST_F(Texts, APrintedPictureGoesThroughTheDeviceIndependentPrint)
{
    std::string path = BitmapFile("qwt_paint_red.bmp", RGB(255, 0, 0));
    for (char& ch : path)
        if (ch == '\\')
            ch = '/';
    Make(Picture("\"" + path + "\""));
    qwt::PrintFake printer;
    HDC dc = rfPrintDevice()->openPrinterDC("fake", "winspool", "FILE:", nullptr);
    ASSERT_NE(dc, nullptr);
    grid_->view_flags |= RF_VIEW_PRINTING;
    Draw(dc);
    grid_->view_flags &= ~RF_VIEW_PRINTING;
    // The constant name keeps its image after printing as it does on the screen.
    EXPECT_NE(Part(T())->image, nullptr);
    EXPECT_EQ(grid_->anim_count, 0) << "no animation entry when printing";
    // The pixel is read back from the fake printer's DC, so it must be taken before closeDC.
    COLORREF printed = GetPixel(dc, 15, 15);
    EXPECT_EQ(printed, RGB(255, 0, 0));
    rfPrintDevice()->closeDC(dc);
}

} // namespace
