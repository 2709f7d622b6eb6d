// The GDI caches: shared font entries, per-row fonts, the brushes by hatch, the pens by style and
// width, the fonts' precision and quality by device and zoom, the monochrome text colour rule,
// the printer-matched character extra of print preview, and what the two release calls keep.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "tests/support/grid_host.h"
#include "tests/support/print_fake.h"
#include "tests/support/render_harness.h"

namespace {

// Checks how a compiled grid caches fonts, brushes and pens: who shares an entry, which GDI
// objects are created, and what a release leaves behind. The first two texts ask for equal fonts,
// the third takes its height from column b, and the data gives b the values 1 and 2. A test sets
// up a paint context on a DC, selects through it, and then looks at the cache entries or at the
// objects recorded in a metafile. Zoom, view flags and the current row live in the grid and steer
// the result, so they are set before selecting.
constexpr char kTwoTexts[] =
    "release 9;\ndetail(height=80)\ntable(column=(type=long name=b))\n"
    "text(band=detail text=\"a\" name=t1 x=\"1\" y=\"1\" height=\"20\" width=\"50\" font.face=\"Arial\" "
    "font.height=\"-10\")\n"
    "text(band=detail text=\"b\" name=t2 x=\"60\" y=\"1\" height=\"20\" width=\"50\" font.face=\"Arial\" "
    "font.height=\"-10\")\n"
    "text(band=detail text=\"c\" name=t3 x=\"120\" y=\"1\" height=\"20\" width=\"50\" font.face=\"Arial\" "
    "font.height=\"-10~tif(b = 1, -10, -14)\")\n"
    "data(1 2)\n";

class CacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid_ = qwt::CompileGrid(kTwoTexts);
        ASSERT_NE(grid_, nullptr);
        ASSERT_TRUE(rfSetupInstance(grid_)) << "the stored rows are loaded";
        // Objects are linked in the order of the syntax, so the first three are t1, t2 and t3.
        RF_GOB* o = grid_->detail_band->first_object;
        t1_ = o;
        t2_ = o->next;
        t3_ = o->next->next;
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at a failed assertion, and grid_ can then be null.
        if (grid_)
            rfFree(grid_);
    }
    // A constant attribute of the grid's storage, as the compiler leaves it after evaluation.
    RF_ATTR_VALUE* Constant(int32_t value, uint16_t axis = 0)
    {
        // Taken from the grid's own pool, so the tests do not free it one by one. It is cleared
        // because only some of the fields are set below.
        auto* a = static_cast<RF_ATTR_VALUE*>(qwstg_alc(grid_->stg, sizeof(RF_ATTR_VALUE), grid_->stg_pool));
        memset(a, 0, sizeof *a);
        a->code = 36;
        a->value = a->raw_value = value;
        a->axis = axis;
        return a;
    }
    // Walks the list itself, so that one shared entry can be told from two equal ones.
    int FontEntries() const
    {
        int n = 0;
        for (auto* e = static_cast<RF_FONT_ENTRY*>(grid_->font_cache); e; e = e->next)
            ++n;
        return n;
    }

    RF_INSTANCE* grid_ = nullptr;
    RF_GOB *t1_ = nullptr, *t2_ = nullptr, *t3_ = nullptr;
};

TEST_F(CacheTest, EqualFontsShareOneEntryAndOneScreenFont)
{
    // Set inside the recording and read after it: the entries belong to the grid and outlast the
    // metafile's DC.
    RF_FONT_ENTRY *first = nullptr, *second = nullptr;
    qwt::MetafileRecord rec = qwt::RecordMetafile([&](HDC dc) {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        first = rfGetControlFont(grid_, t1_->font, &c, 0);
        second = rfGetControlFont(grid_, t2_->font, &c, 0);
    });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // One reference for each of the two font blocks.
    EXPECT_EQ(first->refs, 2);
    EXPECT_NE(first->screen_font, nullptr);
    EXPECT_EQ(first->printer_font, nullptr);
    EXPECT_EQ(FontEntries(), 1);
    // The second call found the screen font already made, so the metafile holds a single creation.
    ASSERT_EQ(rec.fonts.size(), 1u);
    EXPECT_EQ(rec.fonts[0].lfQuality, DRAFT_QUALITY) << "no zoom on the screen";
    EXPECT_EQ(rec.fonts[0].lfOutPrecision, 0);
}

TEST_F(CacheTest, AnExpressionHeightChoosesAnEntryPerRow)
{
    RF_PAINT_CONTEXT c;
    HDC dc = CreateCompatibleDC(nullptr);
    rfPaintContextInit(&c, dc);
    // Rows count from 0: row 0 has b = 1 and takes -10, row 1 has b = 2 and takes -14.
    grid_->eval_row = 0;
    RF_FONT_ENTRY* row1 = rfGetControlFont(grid_, t3_->font, &c, 0);
    grid_->eval_row = 1;
    RF_FONT_ENTRY* row2 = rfGetControlFont(grid_, t3_->font, &c, 0);
    ASSERT_NE(row1, nullptr);
    ASSERT_NE(row2, nullptr);
    EXPECT_NE(row1, row2);
    // Points become pixels at 96 per inch, and MulDiv rounds: 10 points give 13 and 14 points give
    // 19. The negative sign asks for character height rather than cell height.
    EXPECT_EQ(row1->logfont.lfHeight, -MulDiv(10, 96, 72));
    EXPECT_EQ(row2->logfont.lfHeight, -MulDiv(14, 96, 72));
    // Reading row1 here relies on an entry without users staying in the cache.
    EXPECT_EQ(row1->refs, 0) << "the block let go of the first row's entry";
    EXPECT_EQ(row2->refs, 1);
    EXPECT_EQ(t3_->font->dynamic, 1);
    DeleteDC(dc);
}

TEST_F(CacheTest, FontPrecisionAndQualityFollowZoomAndDevice)
{
    grid_->zoom_percent = 150;
    qwt::MetafileRecord rec = qwt::RecordMetafile([&](HDC dc) {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        rfGetControlFont(grid_, t1_->font, &c, 0);
    });
    ASSERT_EQ(rec.fonts.size(), 1u);
    EXPECT_EQ(rec.fonts[0].lfOutPrecision, OUT_TT_ONLY_PRECIS);
    EXPECT_EQ(rec.fonts[0].lfQuality, PROOF_QUALITY);

    // Zoom goes off again, so that the proof quality found below is due to the printer and not to
    // the zoom.
    grid_->zoom_percent = 0;
    qwt::PrintFake printer;
    HDC page = rfPrintDevice()->openPrinterDC("fake", "winspool", "FILE:", nullptr);
    RF_PAINT_CONTEXT c;
    rfPaintContextInit(&c, page);
    RF_FONT_ENTRY* e = rfGetControlFont(grid_, t2_->font, &c, 0);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->printer_font, nullptr) << "the printer's font goes in the printer slot";
    LOGFONTA made{};
    // No metafile records this DC, so the attributes are read back from the font itself.
    GetObjectA(e->printer_font, sizeof made, &made);
    EXPECT_EQ(made.lfQuality, PROOF_QUALITY);
    rfFreeBrushCache(grid_, 0);
    rfPrintDevice()->closeDC(page);
}

TEST(ZoomedFonts, FallBackWhenRealisedLargerThanAsked)
{
    // The first number is the size asked for, the second the size realised; equal or smaller is
    // accepted.
    EXPECT_TRUE(rfZoomedFontFallsBack(10, 11));
    EXPECT_FALSE(rfZoomedFontFallsBack(10, 10));
    EXPECT_FALSE(rfZoomedFontFallsBack(10, 9));
}

TEST_F(CacheTest, BrushesByHatch)
{
    // Colour comes first, then the hatch number.
    RF_BRUSH none{Constant(0x0000FF), Constant(7), nullptr, 0};
    qwt::MetafileRecord rec = qwt::RecordMetafile([&](HDC dc) {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        rfSelectBrush(grid_, &none, &c);
        // Checked inside the recording, while the DC still exists.
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(NULL_BRUSH));
    });
    EXPECT_TRUE(rec.brushes.empty()) << "hatch 7 creates no brush";
    ASSERT_NE(none.entry, nullptr);
    // The entry exists although its brush is null, so a null brush in an entry is a regular state
    // and not a sign of failure.
    EXPECT_EQ(static_cast<RF_BRUSH_ENTRY*>(none.entry)->brush, nullptr);

    // The index is the grid's hatch number, the element the Windows constant. The two orders
    // differ: number 1 is HS_BDIAGONAL, whose own value is 3, so the number cannot be passed
    // straight through.
    const int kHatches[] = {HS_HORIZONTAL, HS_BDIAGONAL, HS_VERTICAL, HS_CROSS, HS_FDIAGONAL, HS_DIAGCROSS};
    RF_BRUSH hatched[6];
    for (int h = 0; h < 6; ++h)
        hatched[h] = RF_BRUSH{Constant(0x00FF00), Constant(h), nullptr, 0};
    RF_BRUSH solid{Constant(0x00FF00), Constant(6), nullptr, 0};
    rec = qwt::RecordMetafile([&](HDC dc) {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        for (RF_BRUSH& b : hatched)
            rfSelectBrush(grid_, &b, &c);
        // Selected last, so the solid brush is the seventh one recorded.
        rfSelectBrush(grid_, &solid, &c);
    });
    ASSERT_EQ(rec.brushes.size(), 7u);
    for (int h = 0; h < 6; ++h) {
        EXPECT_EQ(rec.brushes[h].lbStyle, static_cast<UINT>(BS_HATCHED)) << h;
        EXPECT_EQ(rec.brushes[h].lbHatch, static_cast<ULONG_PTR>(kHatches[h])) << h;
        EXPECT_EQ(rec.brushes[h].lbColor, 0x00FF00u) << h;
    }
    EXPECT_EQ(rec.brushes[6].lbStyle, static_cast<UINT>(BS_SOLID));
}

TEST_F(CacheTest, PensByStyleAndWidth)
{
    // The fields are style, width and colour. Windows draws dotted pens only at a width of 1, so
    // the 5 has to come down to 1; the 0 of the next pen is raised to 1.
    RF_PEN dotted{Constant(2), Constant(5), Constant(0), nullptr, 0};
    RF_PEN thin{Constant(0), Constant(0), Constant(0xFF), nullptr, 0};
    qwt::MetafileRecord rec = qwt::RecordMetafile([&](HDC dc) {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        rfSelectPen(grid_, &dotted, &c);
        rfSelectPen(grid_, &thin, &c);
    });
    ASSERT_EQ(rec.pens.size(), 2u);
    EXPECT_EQ(rec.pens[0].lopnStyle, static_cast<UINT>(PS_DOT));
    EXPECT_EQ(rec.pens[0].lopnWidth.x, 1);
    EXPECT_EQ(rec.pens[1].lopnStyle, static_cast<UINT>(PS_SOLID));
    EXPECT_EQ(rec.pens[1].lopnWidth.x, 1);

    // a constant width in pixels under device scaling at 600/96
    grid_->view_flags |= RF_VIEW_DEVICE_SCALING;
    grid_->screen_dpi_x = 96;
    grid_->device_dpi_x = 600;
    RF_PEN two{Constant(0), Constant(2), Constant(0), nullptr, 0};
    rec = qwt::RecordMetafile([&](HDC dc) {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        rfSelectPen(grid_, &two, &c);
    });
    ASSERT_EQ(rec.pens.size(), 1u);
    // 2 * 600 / 96 is 12.5, cut to 12.
    EXPECT_EQ(rec.pens[0].lopnWidth.x, 12);
    grid_->view_flags &= ~RF_VIEW_DEVICE_SCALING;
}

TEST_F(CacheTest, MonochromePrinterTextIsBlackButWhite)
{
    qwt::PrintFake printer;
    // One bit and two colours make the fake monochrome. Both are set before the DC is opened.
    printer.bits_per_pixel = 1;
    printer.colours = 2;
    HDC page = rfPrintDevice()->openPrinterDC("fake", "winspool", "FILE:", nullptr);
    // The rule is tested with device scaling on and the new-shell flag clear; setting that flag
    // further down turns it off.
    grid_->view_flags |= RF_VIEW_DEVICE_SCALING;
    grid_->view_flags2 &= ~RF_VIEW2_NEW_SHELL;
    RF_PAINT_CONTEXT c;
    rfPaintContextInit(&c, page);
    rfSetTextColor(grid_, 0x0000FF, &c);
    EXPECT_EQ(GetTextColor(page), 0u);
    rfSetTextColor(grid_, 0xFFFFFF, &c);
    // White is the exception: turned to black, light text on a dark ground could no longer be
    // read.
    EXPECT_EQ(GetTextColor(page), 0xFFFFFFu);
    grid_->view_flags2 |= RF_VIEW2_NEW_SHELL;
    rfSetTextColor(grid_, 0x0000FF, &c);
    EXPECT_EQ(GetTextColor(page), 0x0000FFu) << "with 0x20 the rule is off";
    rfPrintDevice()->closeDC(page);
}

TEST_F(CacheTest, PreviewMatchesThePrintersCharacterWidths)
{
    qwt::PrintFake printer;
    char device[] = "fake";
    // Points into a local array, so it has to be cleared again before TearDown frees the grid.
    grid_->printer_device = device;
    grid_->view_flags |= RF_VIEW_PRINT_PREVIEW;
    grid_->font_bias = 1;
    grid_->screen_dpi_x = grid_->screen_dpi_y = 96;
    HDC dc = CreateCompatibleDC(nullptr);
    RF_PAINT_CONTEXT c;
    rfPaintContextInit(&c, dc);
    RF_FONT_ENTRY* e = rfGetControlFont(grid_, t1_->font, &c, 0);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(c.printer_hdc, nullptr) << "the context opened the printer of print setup";

    // the two average widths, measured here: the screen font, and 10 points at 600 pixels per inch
    TEXTMETRICA screen{};
    // Measures the font that rfGetControlFont has just left selected in dc.
    GetTextMetricsA(dc, &screen);
    LOGFONTA lf{};
    GetObjectA(e->screen_font, sizeof lf, &lf);
    lf.lfHeight = -MulDiv(10, 600, 72);
    // Width 0 lets Windows derive the width from the new height; the screen font's width would
    // distort the measurement.
    lf.lfWidth = 0;
    HFONT pf = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(c.printer_hdc, pf);
    TEXTMETRICA print{};
    GetTextMetricsA(c.printer_hdc, &print);
    // The old font goes back first, because a font must not be deleted while a DC has it selected.
    SelectObject(c.printer_hdc, old);
    DeleteObject(pf);
    // Both widths become thousandths of an inch, so that the two resolutions compare. With
    // averages of 6 at 96 and 46 at 600, s is 62 and p is 76; the extra is (14 * 96 + 499) / 1000
    // = 1 pixel. The 499 rounds a positive difference to the nearest pixel.
    int s = screen.tmAveCharWidth * 1000 / 96;
    int p = print.tmAveCharWidth * 1000 / 600;
    EXPECT_EQ(GetTextCharacterExtra(dc), ((p - s) * 96 + 499) / 1000);
    EXPECT_EQ(e->char_extra, GetTextCharacterExtra(dc));
    // The context opened the printer DC itself, so it is ended here, while the fake printer is
    // still in place.
    rfPaintContextEnd(&c);
    grid_->printer_device = nullptr;
    rfFreeBrushCache(grid_, 0);
    DeleteDC(dc);
}

TEST_F(CacheTest, FreeingKeepsEntriesAndWhatIsAskedFor)
{
    RF_BRUSH solid{Constant(0), Constant(6), nullptr, 0};
    RF_PEN pen{Constant(0), Constant(1), Constant(0), nullptr, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    RF_PAINT_CONTEXT c;
    rfPaintContextInit(&c, dc);
    RF_FONT_ENTRY* e = rfGetControlFont(grid_, t1_->font, &c, 0);
    rfSelectBrush(grid_, &solid, &c);
    rfSelectPen(grid_, &pen, &c);
    {
        qwt::PrintFake printer;
        HDC page = rfPrintDevice()->openPrinterDC("fake", "winspool", "FILE:", nullptr);
        RF_PAINT_CONTEXT pc;
        rfPaintContextInit(&pc, page);
        // Same font block, other device: the entry e gains a printer font beside its screen font,
        // and no second reference.
        rfGetControlFont(grid_, t1_->font, &pc, 0);
        SelectObject(page, GetStockObject(SYSTEM_FONT));
        ASSERT_NE(e->printer_font, nullptr);
        rfPrintDevice()->closeDC(page);
    }
    // Stock objects replace the cached ones first, since GDI will not delete a pen or brush that
    // is still selected in a DC.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // With 1 the screen fonts stay while printer fonts, brushes and pens go; the later call with 0
    // takes the screen fonts too.
    rfFreeBrushCache(grid_, 1);
    EXPECT_NE(e->screen_font, nullptr);
    EXPECT_EQ(e->printer_font, nullptr);
    EXPECT_EQ(static_cast<RF_BRUSH_ENTRY*>(solid.entry)->brush, nullptr);
    EXPECT_EQ(static_cast<RF_PEN_ENTRY*>(pen.entry)->pen, nullptr);
    EXPECT_EQ(e->refs, 1) << "entries and their counts stay";
    rfFreeBrushCache(grid_, 0);
    EXPECT_EQ(e->screen_font, nullptr);
    DeleteDC(dc);

    // Evaluates positions and sizes first, so that the check after the release looks at attributes
    // already in use. An object may lack some of them, hence the null tests.
    for (RF_GOB* o = grid_->detail_band->first_object; o; o = o->next)
        for (RF_ATTR_VALUE* a : {o->x, o->y, o->width, o->height})
            if (a)
                rfEvalNumericAttr(grid_, a);
    rfFreePictureCache(grid_);
    for (RF_GOB* o = grid_->detail_band->first_object; o; o = o->next) {
        for (RF_ATTR_VALUE* a : {o->x, o->y, o->width, o->height}) {
            if (a) {
                // Plain constants are marked dynamic as well after rfFreePictureCache, not just
                // attributes with an expression.
                EXPECT_EQ(a->dynamic, 1) << o->name;
            }
        }
        EXPECT_EQ(o->font->dynamic, 1) << o->name;
    }
}

} // namespace
