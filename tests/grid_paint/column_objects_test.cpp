// Column objects: the item of a row as text by its column's type and display format, the cut at
// the text buffer's size, names and query mode, a password edit's marks, the drawing flags of the one-and-a-half-line rule,
// right to left and external leading, a font with an escapement, the selection colours, and the
// tab stops of the column objects prepared after a layout.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "grid/view/view.h"
#include "tests/grid_layout/grid_fixture.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

// Draws single column objects of a one-row grid through rfDrawObjectOfKind and judges the result
// by the drawText calls a recording renderer took down, by the pixels of a canvas or by the fonts
// in a metafile. The fixture compiles the syntax before a test and puts its recorder in the place
// of the grid's renderer until the test is over. Tests switch modes by setting bits and attributes
// on that grid, so these must be undone before a draw that should not see them. The last test
// draws nothing and checks what rfPrepareColumnObjects makes of tab sequences.
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0); // a cell's own background (stored 65280)

// The id and the name are turned into strings, and extra must be a string literal because it is
// joined to its neighbours. The cell covers x 10 to 210 and y 2 to 42; the pixel tests below count
// on this, for instance when they probe (200, 30) as a point inside the cell and clear of the
// text.
#define CELL(name, id, extra)                                                                              \
    "column(band=detail id=" #id " name=" #name " x=\"10\" y=\"2\" width=\"200\" height=\"40\" " extra ")\n"

// One row of every column type; each column has one object of its own.
constexpr char kTypes[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60)\n"
    "table(column=(type=number name=n) column=(type=long name=l) column=(type=ulong name=u)"
    " column=(type=real name=r) column=(type=decimal(2) name=m) column=(type=date name=d)"
    " column=(type=char(20) name=c dbname=\"emp.c\"))\n"
    CELL(n, 1, "format=\"#,##0.00\"") CELL(l, 2, "") CELL(u, 3, "") CELL(r, 4, "") CELL(m, 5, "")
    CELL(d, 6, "format=\"yyyy-mm-dd\"") CELL(c, 7, "font.height=\"-10\" font.face=\"Arial\"")
    "data(1234.5 -7 4294967295 2.5 12.25 2024-03-05 \"abcdefgh\")\n";

// The grid is compiled again for each test, as the test framework runs SetUp anew, so a changed
// column type or flag does not carry over to the next test. Within one test the draws share the
// grid.
class ColumnCells : public gl::GridFixture {
protected:
    void SetUp() override
    {
        ASSERT_NE(Grid(kTypes), nullptr);
        recorder_ = new qwt::RecordingRenderer(grid_);
        // The grid's own renderer is only set aside, because TearDown has to hand it back; the
        // recorder belongs to the fixture.
        saved_renderer_ = grid_->renderer;
        grid_->renderer = recorder_;
    }
    void TearDown() override
    {
        // The old renderer goes back before the recorder is deleted and before the base class
        // tears down, so the grid never points to a deleted renderer.
        grid_->renderer = saved_renderer_;
        delete recorder_;
        gl::GridFixture::TearDown();
    }
    // Draws the object for row 0 into the DC with a text buffer of the grid's text limit; the
    // renderer's texts.
    std::vector<qwt::RecordingRenderer::Call> Draw(RF_GOB* o, HDC dc, const RECT* update = nullptr, int32_t row = 0)
    {
        // Calls from an earlier draw are dropped, so the result holds the texts of this draw
        // alone.
        recorder_->calls.clear();
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        c.band = grid_->detail_band;
        // The buffer is sized at each draw, not once in SetUp, because a test changes text_limit
        // between two draws. It must live until the drawing is over, since the context keeps a
        // bare pointer to it.
        std::vector<char> scratch(static_cast<size_t>(grid_->definition->text_limit));
        c.scratch = scratch.data();
        // Without a rectangle the region stays null, and the cell is then drawn in full, as the
        // tests that pass no rectangle expect.
        HRGN region = update ? CreateRectRgnIndirect(update) : nullptr;
        c.update_region = region;
        // The item shown is taken from this row, so it has to be set before the object is drawn.
        grid_->eval_row = row;
        rfDrawObjectOfKind(grid_, &c, o);
        rfPaintContextEnd(&c);
        if (region)
            DeleteObject(region);
        // Other renderer calls are left out, so the tests can count texts without regard to
        // whatever else the cell had the renderer do.
        std::vector<qwt::RecordingRenderer::Call> texts;
        for (const auto& call : recorder_->calls)
            if (call.what == "drawText")
                texts.push_back(call);
        return texts;
    }
    std::string TextOf(const char* name)
    {
        qwt::RenderCanvas canvas(300, 100, kPaper);
        auto texts = Draw(Object(name), canvas.dc());
        // If the cell did not draw exactly one text, the count is returned in its place. A
        // comparison then fails with a readable "<0 texts>" instead of reading past the end of an
        // empty vector.
        return texts.size() == 1 ? texts[0].text : "<" + std::to_string(texts.size()) + " texts>";
    }
    // The line height of the object's font, as the font cache measured it.
    int LineHeight(RF_GOB* o)
    {
        qwt::RenderCanvas canvas(300, 100, kPaper);
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        grid_->eval_row = 0;
        // GetTextMetricsA measures the font that is selected in the DC. The metrics are therefore
        // read after this call has put the object's font there and before rfPaintContextEnd closes
        // the context.
        RF_FONT_ENTRY* font = rfGetControlFont(grid_, o->font, &c, 0);
        TEXTMETRICA metrics{};
        GetTextMetricsA(canvas.dc(), &metrics);
        rfPaintContextEnd(&c);
        EXPECT_NE(font, nullptr);
        return metrics.tmHeight;
    }
    // Gives the object a constant height.
    void SetHeight(RF_GOB* o, int32_t height)
    {
        heights_.push_back(*o->height);
        heights_.back().dynamic = 0;
        heights_.back().value = height;
        o->height = &heights_.back();
    }
    qwt::RecordingRenderer* recorder_ = nullptr;
    void* saved_renderer_ = nullptr;
    std::vector<RF_ATTR_VALUE> heights_ = std::vector<RF_ATTR_VALUE>();
};

TEST_F(ColumnCells, EachTypeGivesItsFormattersText)
{
    heights_.reserve(8);
    // The number shows its format at work: 1234.5 with "#,##0.00" gives a thousands separator and
    // two decimals. 4294967295 is the largest unsigned 32-bit value and would come out as -1 if
    // the ulong item were read as signed.
    const struct {
        const char* object;
        const char* text;
    } cases[] = {
        {"n", "1,234.50"}, {"l", "-7"}, {"u", "4294967295"}, {"r", "2.5"},
        {"m", "12.25"},    {"d", "2024-03-05"}, {"c", "abcdefgh"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(TextOf(k.object), k.text) << k.object;
}

TEST_F(ColumnCells, ABlobGivesAnEmptyTextAndALongTextIsCutAtTheBuffer)
{
    RF_DEFINITION* d = grid_->definition;
    // Five bytes hold four characters and the closing zero, so "abcdefgh" is cut to "abcd".
    d->text_limit = 5;
    EXPECT_EQ(TextOf("c"), "abcd") << "text_limit - 1 bytes";
    d->text_limit = 512;
    // Table columns are counted from 1 here, so index 7 is the seventh column, c. Only the type
    // changes and the stored item is still "abcdefgh", which shows that the empty text comes from
    // the type.
    d->columns[7].coltype = RF_COLTYPE_BLOB;
    EXPECT_EQ(TextOf("c"), "");
    d->columns[7].coltype = RF_COLTYPE_CHAR;
}

TEST_F(ColumnCells, NamesModeShowsTheNameOnOneLineLeftAligned)
{
    RF_GOB* c = Object("c");
    // This bit switches the drawing to names mode; it is cleared below before the checks on the
    // second text.
    grid_->view_flags |= 0x20;
    qwt::RenderCanvas canvas(300, 100, kPaper);
    auto texts = Draw(c, canvas.dc());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "c");
    // Left alignment has no bit of its own (DT_LEFT is 0), so the exact comparison is what rules
    // out centring, right alignment and word breaks.
    EXPECT_EQ(texts[0].flags, static_cast<UINT>(DT_NOPREFIX | DT_SINGLELINE));
    c->name = nullptr; // a nameless column shows its column's database name
    texts = Draw(c, canvas.dc());
    c->name = const_cast<char*>("c");
    grid_->view_flags &= ~0x20u;
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "emp.c");
}

// A password edit's cell shows a mark a character for its value, and in query mode for the
// criterion typed into it, wherever the cell's edit is that password edit: not in the first row's
// sort list, nor in the plain edit of a column whose criteria override its edit style. Names mode
// shows the name.
TEST_F(ColumnCells, APasswordEditShowsMarksForItsValueAndForACriterion)
{
    RF_GOB* c = Object("c");
    auto* part = static_cast<RF_GOB_COLUMN*>(c->part);
    RF_EDIT_STYLE* entry = rfEditStyleAt(grid_, part->edit_style_index);
    // The edit flags live in the edit style the column refers to, or in the column itself if
    // rfEditStyleAt finds none. The reference binds to the one in use, so that setting and
    // restoring reach the same field.
    uint32_t& flags = entry ? entry->flags : part->edit_flags;
    const uint32_t saved_flags = flags;
    const uint16_t saved_options = part->column_options;
    flags = RF_EDIT_EDIT | 0x10000000u; // edit.password=yes
    // The same stored item, "abcdefgh", is drawn in each case, so eight characters give eight
    // marks. The view bits and the column option alone decide between marks, plain text and the
    // name.
    const struct {
        const char* what;
        uint32_t view, view2;
        uint16_t options;
        const char* text;
    } cases[] = {
        {"a value", 0, 0, 0, "********"},
        {"a criterion", RF_VIEW_QUERY_MODE, 0, 0, "********"},
        {"a criterion of a column whose criteria override its edit", RF_VIEW_QUERY_MODE, 0,
         RF_COLOPT_CRITERIA_OVERRIDE, "abcdefgh"},
        {"the sort row's text", RF_VIEW_QUERY_MODE, 0x40000000u, 0, "abcdefgh"},
        {"a name", 0x20, 0, 0, "c"},
    };
    for (const auto& k : cases) {
        // The bits are added for one case and taken away after it, so that the cases do not build
        // on each other.
        grid_->view_flags |= k.view;
        grid_->view_flags2 |= k.view2;
        part->column_options = static_cast<uint16_t>(saved_options | k.options);
        EXPECT_EQ(TextOf("c"), k.text) << k.what;
        grid_->view_flags &= ~k.view;
        grid_->view_flags2 &= ~k.view2;
        part->column_options = saved_options;
    }
    flags = saved_flags;
}

TEST_F(ColumnCells, TheQuerySortRowShowsAnOpeningParenthesisAsABlank)
{
    RF_GOB* c = Object("c");
    RF_DEFINITION* d = grid_->definition;
    // The item is overwritten in place. "(a" takes three bytes with its zero and the original text
    // nine, so both copies fit the storage the item already has.
    auto* item = reinterpret_cast<char*>(d->buffers[RF_PRIMARY].rows[0]->items[7]);
    strcpy(item, "(a"); // a criteria text of the sort row
    grid_->view_flags |= RF_VIEW_QUERY_MODE;
    grid_->view_flags2 |= 0x40000000u;
    qwt::RenderCanvas canvas(300, 100, kPaper);
    auto texts = Draw(c, canvas.dc());
    // The mode bits and the item are put back ahead of the assertion, because a failed ASSERT
    // leaves the test at once.
    grid_->view_flags &= ~RF_VIEW_QUERY_MODE;
    grid_->view_flags2 &= ~0x40000000u;
    strcpy(item, "abcdefgh");
    ASSERT_EQ(texts.size(), 1u);
    // The blank stands for the whole text: "(a" is shown as " " and not as " a".
    EXPECT_EQ(texts[0].text, " ");
    EXPECT_EQ(texts[0].flags & (DT_RIGHT | DT_CENTER), 0u);
}

TEST_F(ColumnCells, FlagsOfTheLineRuleRightToLeftAndExternalLeading)
{
    heights_.reserve(8);
    RF_GOB* c = Object("c");
    const int L = LineHeight(c);
    // A line height above 4 keeps the two heights tried below apart from the line height itself.
    // With a line height of 16 they are 23, one pixel short of one and a half lines, and 24,
    // exactly one and a half.
    ASSERT_GT(L, 4);
    qwt::RenderCanvas canvas(300, 200, kPaper);
    SetHeight(c, L + L / 2 - 1);
    // The numbers are DrawText flags: 0x820 is DT_NOPREFIX with DT_SINGLELINE, 0x824 adds
    // DT_VCENTER, and 0x810 has DT_WORDBREAK in place of the single line. Taking the text with
    // at(0) throws if nothing was drawn, which fails the test instead of reading an absent
    // element.
    EXPECT_EQ(Draw(c, canvas.dc()).at(0).flags, 0x820u) << "one line on the screen";
    grid_->view_flags |= RF_VIEW_PRINTING;
    EXPECT_EQ(Draw(c, canvas.dc()).at(0).flags, 0x824u) << "and centred while printing";
    grid_->view_flags &= ~RF_VIEW_PRINTING;
    SetHeight(c, L + L / 2);
    EXPECT_EQ(Draw(c, canvas.dc()).at(0).flags, 0x810u) << "word breaks from one and a half lines";

    // A copied attribute record supplies the alignment. It is a local that the object only
    // borrows, so the old pointer must be back before the test ends.
    RF_ATTR_VALUE centre = *c->height;
    centre.dynamic = 0;
    centre.value = 2;
    RF_ATTR_VALUE* alignment = c->alignment;
    c->alignment = &centre;
    c->flags |= RF_GOBF_RIGHTTOLEFT;
    // 0x20812 is DT_RTLREADING, DT_NOPREFIX, DT_WORDBREAK and DT_RIGHT. The alignment value 2 does
    // not show up as DT_CENTER once the right to left flag is set.
    EXPECT_EQ(Draw(c, canvas.dc()).at(0).flags, 0x20812u) << "right to left is right-aligned";
    c->flags &= ~RF_GOBF_RIGHTTOLEFT;
    c->alignment = alignment;

    auto* part = static_cast<RF_GOB_COLUMN*>(c->part);
    part->column_options |= RF_COLOPT_EXTERNAL_LEADING;
    // The height is still one and a half lines, so the word break flags stay and the option adds
    // just its one bit.
    EXPECT_EQ(Draw(c, canvas.dc()).at(0).flags, 0x810u | DT_EXTERNALLEADING);
    part->column_options &= ~RF_COLOPT_EXTERNAL_LEADING;
}

TEST(ColumnEscapement, AnEscapedFontIsDrawnOutsideTheUpdateRegion)
{
    // Both columns show the same table column at the same place and differ in the escapement
    // alone. Escapement is given in tenths of a degree, so 900 turns the text by 90 degrees.
    static const char kTurned[] =
        "release 9;\nrowframe(units=1)\ndetail(height=60)\ntable(column=(type=char(10) name=c))\n"
        "column(band=detail id=1 name=c x=\"10\" y=\"2\" width=\"100\" height=\"40\" font.height=\"-10\" "
        "font.escapement=\"900\")\n"
        "column(band=detail id=1 name=p x=\"10\" y=\"2\" width=\"100\" height=\"40\" font.height=\"-10\")\n"
        "data(\"up\")\n";
    RF_INSTANCE* grid = qwt::CompileGrid(kTurned);
    ASSERT_NE(grid, nullptr);
    rfSetupInstance(grid);
    std::vector<char> scratch(static_cast<size_t>(grid->definition->text_limit));
    auto draw = [&](RF_GOB* o) {
        return qwt::RecordMetafile([&](HDC dc) {
            RF_PAINT_CONTEXT c;
            rfPaintContextInit(&c, dc);
            c.band = grid->detail_band;
            c.scratch = scratch.data();
            // The region lies far from the cell, which ends at x 110 and y 42. Nothing here sets
            // RF_VIEW2_METAFILE, so the update region still counts although the DC is a
            // metafile's.
            RECT away{250, 250, 260, 260};
            HRGN region = CreateRectRgnIndirect(&away);
            c.update_region = region;
            grid->eval_row = 0;
            rfDrawObjectOfKind(grid, &c, o);
            rfPaintContextEnd(&c);
            DeleteObject(region);
        });
    };
    // The test relies on the band listing its objects in the order of the syntax: the turned
    // column first, the plain one next.
    RF_GOB* turned = grid->detail_band->first_object;
    const qwt::MetafileRecord rec = draw(turned);
    bool escaped = false;
    for (const LOGFONTW& f : rec.fonts)
        escaped = escaped || f.lfEscapement == 900;
    EXPECT_TRUE(escaped) << "the turned font was selected although the cell misses the update region";
    EXPECT_TRUE(draw(turned->next).fonts.empty()) << "a plain font's cell outside the region draws nothing";
    rfFree(grid);
}

TEST_F(ColumnCells, ASelectedRowShowsTheHighlightColoursOnTheScreenOnly)
{
    RF_GOB* c = Object("c");
    // The height attribute merely serves as a filled-in record to copy. Both copies are locals, so
    // the object's background pointers are set back to null at the end.
    RF_ATTR_VALUE mode = *c->height, colour = *c->height;
    mode.dynamic = colour.dynamic = 0;
    mode.value = 0;
    // A COLORREF keeps green in its second byte, so 255 * 256 = 65280 is pure green.
    colour.value = 65280; // the cell's own background: green
    c->background.mode = &mode;
    c->background.color = &colour;
    RF_LINE_RECORD* line = rfLayoutLine(grid_, 0);
    ASSERT_NE(line, nullptr);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), highlight_text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const RECT cell{10, 2, 210, 42};

    {   // unselected: the cell's own background
        // The canvas starts in the highlight colour to stand in for the band's own highlight, as
        // only the cell is drawn here. A cell that paints no background leaves that colour
        // visible.
        qwt::RenderCanvas canvas(300, 100, highlight);
        Draw(c, canvas.dc());
        EXPECT_EQ(canvas.Pixel(200, 30), kGreen) << canvas.SaveOnFailure("unselected");
    }
    line->flags |= RF_LINEF_SELECTED;
    {   // selected, one row per line: transparent over the band's highlight, highlight text
        qwt::RenderCanvas canvas(300, 100, highlight);
        Draw(c, canvas.dc());
        // A right edge of 0 means that the colour was not found anywhere on the canvas.
        EXPECT_EQ(canvas.BoundsOf(kGreen).right, 0) << canvas.SaveOnFailure("selected");
        const RECT ink = canvas.BoundsOf(highlight_text);
        EXPECT_GE(ink.left, cell.left);
        EXPECT_LE(ink.right, cell.right);
        EXPECT_GT(ink.right, ink.left) << "the text in the highlight-text colour";
    }
    grid_->rows_per_detail = 2;
    {   // two rows per line: the cell itself is filled with the highlight
        // This canvas starts white, so highlight at the probed point can have come from the cell
        // alone.
        qwt::RenderCanvas canvas(300, 100, kPaper);
        Draw(c, canvas.dc());
        EXPECT_EQ(canvas.Pixel(200, 30), highlight) << canvas.SaveOnFailure("two-per-line");
    }
    grid_->rows_per_detail = 1;
    // The line is still selected in both output modes, yet the cell shows its own green as if it
    // were not.
    for (uint32_t mode_flag : {RF_VIEW_PRINT_PREVIEW, RF_VIEW_PRINTING}) {
        grid_->view_flags |= mode_flag;
        qwt::RenderCanvas canvas(300, 100, highlight);
        Draw(c, canvas.dc());
        grid_->view_flags &= ~mode_flag;
        EXPECT_EQ(canvas.Pixel(200, 30), kGreen) << "no highlight in output mode " << mode_flag;
    }
    line->flags &= ~RF_LINEF_SELECTED;
    c->background.mode = nullptr;
    c->background.color = nullptr;
}

TEST_F(ColumnCells, ACellWithoutBackgroundAttributesLeavesWhatLiesBehindIt)
{
    qwt::RenderCanvas canvas(300, 100, kGreen);
    Draw(Object("l"), canvas.dc());
    EXPECT_EQ(canvas.Pixel(200, 30), kGreen) << canvas.SaveOnFailure("no background");
    const RECT ink = canvas.BoundsOf(RGB(0, 0, 0));
    // A cell filled with black would be 200 pixels wide, while the ink of "-7" stays well below
    // half of that.
    EXPECT_LT(ink.right - ink.left, 100) << "only the text's ink is black, not the cell";
}

TEST_F(ColumnCells, AFormatColourColoursTheTextUnlessTheRowIsHighlighted)
{
    static const char kRed[] =
        "release 9;\nrowframe(units=1)\ndetail(height=60)\ntable(column=(type=number name=n))\n"
        CELL(n, 1, "format=\"[red]0\" font.height=\"-20\"") "data(88)\n";
    rfFree(grid_);
    ASSERT_NE(Grid(kRed), nullptr);
    grid_->renderer = recorder_;
    RF_GOB* n = Object("n");
    {
        qwt::RenderCanvas canvas(300, 100, kPaper);
        Draw(n, canvas.dc());
        EXPECT_GT(canvas.BoundsOf(RGB(255, 0, 0)).right, 0) << canvas.SaveOnFailure("red");
    }
    // The same text is drawn again with its line selected. The selection now decides the text
    // colour, so no red may be left.
    rfLayoutLine(grid_, 0)->flags |= RF_LINEF_SELECTED;
    qwt::RenderCanvas canvas(300, 100, GetSysColor(COLOR_HIGHLIGHT));
    Draw(n, canvas.dc());
    EXPECT_EQ(canvas.BoundsOf(RGB(255, 0, 0)).right, 0) << canvas.SaveOnFailure("red-selected");
}

// Tab stops after the preparation: each case builds its grid and changes one thing.
TEST(ColumnTabStops, OutOfTheSequenceWhereNoCellIsEdited)
{
    // The header column and the first detail column both show table column a, so the outcome
    // depends on the band and not on the table column.
    static const char kTabs[] =
        "release 9;\nrowframe(units=1)\nheader(height=30)\ndetail(height=30)\n"
        "table(column=(type=long name=a) column=(type=long name=b))\n"
        "column(band=header id=1 name=h x=\"0\" y=\"0\" width=\"50\" height=\"20\" tabsequence=5)\n"
        "column(band=detail id=1 name=a x=\"0\" y=\"0\" width=\"50\" height=\"20\" tabsequence=10)\n"
        "column(band=detail id=2 name=b x=\"60\" y=\"0\" width=\"50\" height=\"20\" tabsequence=0)\n"
        "data(1 2)\n";
    const struct {
        const char* what;
        void (*arrange)(RF_INSTANCE*);
        int16_t detail_a;
    } cases[] = {
        {"a grid", [](RF_INSTANCE*) {}, 10},
        {"a label grid", [](RF_INSTANCE* g) { g->presentation_style = 2; }, 0x7ffe},
        {"a nested child", [](RF_INSTANCE* g) { g->view_flags2 |= RF_VIEW2_NESTED_CHILD; }, 0x7ffe},
        {"a composite", [](RF_INSTANCE* g) { g->view_flags2 |= RF_VIEW2_COMPOSITE; }, 0x7ffe},
        {"a drop-down child grid", [](RF_INSTANCE* g) { g->style_flags |= 0x10; }, 0x7ffe},
    };
    // The grid is built anew for each case, because the preparation overwrites the tab sequences
    // it reads.
    for (const auto& k : cases) {
        RF_INSTANCE* g = qwt::CompileGrid(kTabs);
        ASSERT_NE(g, nullptr);
        RF_DEFINITION* d = g->definition;
        RF_GOB* h = g->header_bands->first_object;
        RF_GOB* a = g->detail_band->first_object;
        RF_GOB* b = a->next;
        // fresh tab sequences and an empty list, as the name index leaves them before preparing
        static_cast<RF_GOB_COLUMN*>(h->part)->tab_sequence = 5;
        static_cast<RF_GOB_COLUMN*>(a->part)->tab_sequence = 10;
        static_cast<RF_GOB_COLUMN*>(b->part)->tab_sequence = 0;
        // Four places cover the three column objects, which are entered from index 1; place 0 is
        // not used for them.
        memset(d->tab_columns, 0, 4 * sizeof(RF_GOB*));
        // The second table column is given a display length of 900, and the text limit is expected
        // to follow it.
        d->columns[2].display_length = 900;
        // The change has to come after the reset above and before the preparation, which reads
        // both.
        k.arrange(g);
        rfPrepareColumnObjects(g);
        EXPECT_EQ(d->text_limit, 900) << k.what;
        EXPECT_EQ(d->column_object_count, 3) << k.what;
        EXPECT_EQ(d->tab_columns[1], h) << k.what << ": walk order from index 1";
        EXPECT_EQ(d->tab_columns[2], a) << k.what;
        EXPECT_EQ(d->tab_columns[3], b) << k.what;
        // 0x7ffe marks a column outside the tab order. The header column gets it despite its
        // tabsequence=5, and the detail column b because its sequence is 0.
        EXPECT_EQ(static_cast<RF_GOB_COLUMN*>(h->part)->tab_sequence, 0x7ffe) << k.what << ": header";
        EXPECT_EQ(static_cast<RF_GOB_COLUMN*>(b->part)->tab_sequence, 0x7ffe) << k.what << ": sequence 0";
        EXPECT_EQ(static_cast<RF_GOB_COLUMN*>(a->part)->tab_sequence, k.detail_a) << k.what;
        // Only a can count as a tab stop, so the count is 1 where it keeps its sequence 10 and 0
        // where it is moved out.
        EXPECT_EQ(d->tab_column_count, k.detail_a == 10 ? 1 : 0) << k.what;
        rfFree(g);
    }
}

} // namespace
