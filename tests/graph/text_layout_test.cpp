// Graph texts and the layout arithmetic: tilde escapes, alignment flags, multi-line and rotated
// measures against the font's own metrics, and the ten layout rectangles worked by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "graph/layout.h"

namespace {

using namespace qw::graph;

TEST(GraphText, TildeEscapes)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a~r~nb", "a\r\nb"},
        {"~h41", "A"},
        {"~h4a", "\x04"
                 "a"},
        {"~0651", "A1"},
        {"~~", "~"},
        {"~\"x", "\"x"},
        {"~o101", "A"},
        {"x~hz", "x"},
        {"~t~f", "\t\v"},
        {"~", "~"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeText(c.in), c.out) << c.in;
}

TEST(GraphText, AlignmentFlags)
{
    const struct {
        long h, v;
        UINT flags;
    } cases[] = {{0, 0, 0}, {1, 0, 6}, {2, 0, 2}, {1, 2, 30}, {0, 1, 8}, {2, 1, 10}, {7, 3, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(textAlignFlags(c.h, c.v), c.flags) << c.h << "," << c.v;
}

class GraphTextMeasure : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc = CreateCompatibleDC(nullptr);
        attrs.font.lfHeight = 20;
        std::strcpy(attrs.font.lfFaceName, "Arial");
        HFONT f = CreateFontIndirectA(&attrs.font);
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        line = tm.tmHeight + tm.tmExternalLeading;
        SIZE s;
        GetTextExtentPoint32A(dc, "longer", 6, &s);
        longer = s.cx;
        SelectObject(dc, old);
        DeleteObject(f);
    }
    void TearDown() override { DeleteDC(dc); }
    HDC dc = nullptr;
    TextAttrs attrs;
    long line = 0, longer = 0;
};

TEST_F(GraphTextMeasure, TwoLinesMeasureTwiceTheLineHeightAndTheLongerWidth)
{
    long w, h;
    ASSERT_EQ(measureText(attrs, dc, "ab~r~nlonger", &w, &h), 0);
    EXPECT_EQ(h, 2 * line);
    EXPECT_EQ(w, longer);
    EXPECT_EQ(measureText(attrs, dc, "", &w, &h), 1);
    EXPECT_EQ(w, 0);
    attrs.font.lfEscapement = 900;
    ASSERT_EQ(textExtent(attrs, dc, "longer", &w, &h), 0);
    EXPECT_EQ(w, line);
    EXPECT_EQ(h, longer);
}

TEST_F(GraphTextMeasure, AClippedTextKeepsWhatFitsItsLine)
{
    long abc, h;
    measureText(attrs, dc, "abc", &abc, &h);
    const struct {
        const char* in;
        long width, height, escapement;
        const char* out;
    } cases[] = {
        {"abcdef", abc + 1, 100, 0, "abc"}, {"abc~nlonger", 1000, 100, 0, "abc"}, {"abcdef", 0, 100, 0, ""},
        {"abcdef", 1000, abc, 900, "abc"},  {"a~~bc", 1000, 100, 0, "a~~bc"},
    };
    for (const auto& c : cases) {
        attrs.font.lfEscapement = c.escapement;
        std::string text = c.in;
        ASSERT_EQ(textClip(attrs, dc, c.width, c.height, &text), 0) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
    EXPECT_EQ(textClip(attrs, dc, 10, 10, nullptr), -1);
}

TEST_F(GraphTextMeasure, AFittedFontTakesTheSmallerRatioOfBoxAndText)
{
    // twice the room both ways doubles the height; the narrower side decides
    ASSERT_EQ(textFitFont(&attrs, dc, "longer", 2 * longer, 2 * line), 0);
    EXPECT_EQ(attrs.font.lfHeight, 40);
    attrs.font.lfHeight = -20;  // a character height keeps its sign
    long w, h;
    ASSERT_EQ(textExtent(attrs, dc, "longer", &w, &h), 0);
    ASSERT_EQ(textFitFont(&attrs, dc, "longer", 3 * w, 2 * h), 0);
    EXPECT_EQ(attrs.font.lfHeight, -40);

    // two lines squeezed to a quarter of their height take twice the ratio: half the height of one
    attrs.font.lfHeight = 20;
    const long quarter = 2 * line / 4;
    ASSERT_EQ(textFitFont(&attrs, dc, "ab~nlonger", 1000, quarter), 0);
    EXPECT_EQ(attrs.font.lfHeight, static_cast<long>(20.0 * quarter / line));
    EXPECT_LT(attrs.font.lfHeight, 20 * 3 / 4);

    // a quarter turn exchanges the sides: the text's length must fit the box's height
    attrs.font.lfHeight = 20;
    attrs.font.lfEscapement = 900;
    ASSERT_EQ(textFitFont(&attrs, dc, "longer", 1000, longer / 2), 0);
    EXPECT_EQ(attrs.font.lfHeight, static_cast<long>(20.0 * (longer / 2) / longer));

    const struct {
        bool autosize;
        long width, height;
        const char* text;
        long result;
    } refused[] = {{false, 100, 100, "longer", -1}, {true, 0, 100, "longer", -2}, {true, 100, -1, "longer", -2},
                   {true, 100, 100, "", -3}};
    for (const auto& c : refused) {
        attrs.font.lfHeight = 20;
        attrs.autosize = c.autosize;
        EXPECT_EQ(textFitFont(&attrs, dc, c.text, c.width, c.height), c.result) << c.width << "," << c.height;
        EXPECT_EQ(attrs.font.lfHeight, 20);
    }
}

TEST_F(GraphTextMeasure, TheBoxOfAnAnchoredText)
{
    RECT box;
    ASSERT_EQ(textBox(attrs, dc, "longer", 100, 50, 1, 1, &box), 0);  // centred, anchored at the bottom
    EXPECT_EQ(box.left, 100 - longer / 2);
    EXPECT_EQ(box.top, 50 - line);
    EXPECT_EQ(box.right - box.left, longer);
    EXPECT_EQ(box.bottom - box.top, line);
}

// A draw pass keeps its fonts selected from one text to the next: its measures are those of a text
// measured alone, more fonts than it keeps at once (a font shrunk step by step) measure right too,
// and at its end the context holds the font its owner last selected, with no font of the pass left.
TEST_F(GraphTextMeasure, APassMeasuresAsAloneAndGivesTheContextItsFontBack)
{
    constexpr int kHeights = 40; /* more than a pass keeps */
    long alone[kHeights][2];
    for (int i = 0; i < kHeights; ++i) {
        attrs.font.lfHeight = 8 + i;
        ASSERT_EQ(measureText(attrs, dc, "ab~r~nlonger", &alone[i][0], &alone[i][1]), 0);
    }
    LOGFONTA own_font{};
    own_font.lfHeight = 11;
    std::strcpy(own_font.lfFaceName, "Arial");
    HFONT own = CreateFontIndirectA(&own_font), later = CreateFontIndirectA(&own_font);
    const HGDIOBJ stock = SelectObject(dc, own);
    const DWORD objects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    {
        const TextPass pass;
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < kHeights; ++i) {
                attrs.font.lfHeight = 8 + i;
                long w, h;
                ASSERT_EQ(measureText(attrs, dc, "ab~r~nlonger", &w, &h), 0);
                EXPECT_EQ(w, alone[i][0]) << attrs.font.lfHeight;
                EXPECT_EQ(h, alone[i][1]) << attrs.font.lfHeight;
                EXPECT_EQ(drawText(attrs, dc, dc, "x", 0, 0, 0, 0), 0);
            }
        /* the owner selects a font of its own between two texts: that one is what the end puts back */
        SelectObject(dc, later);
        long w, h;
        measureText(attrs, dc, "x", &w, &h);
        EXPECT_NE(GetCurrentObject(dc, OBJ_FONT), later);
    }
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), later);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), objects);
    {
        const TextPass pass;
        long w, h;
        measureText(attrs, dc, "x", &w, &h);
    }
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), later);
    SelectObject(dc, stock);
    DeleteObject(own);
    DeleteObject(later);
}

TEST(GraphNumberFormat, LabelsUseTheGeneralFormat)
{
    EXPECT_EQ(formatNumber(40), "40");
    EXPECT_EQ(formatNumber(-12.5), "-12.5");
    EXPECT_EQ(formatNumber(0.1 + 0.2), "0.3");
    EXPECT_EQ(formatNumber(1234.5, "#,##0.00"), "1,234.50");
}

// W 300, H 200, cw 6, ch 12: cw/3 = 2, ch/3 = 4; title height 9 (the empty title's (4 ch)/5);
// y0 = 4 + 9 + 2 = 15; T = 3 on both axes.
LayoutInput plain()
{
    LayoutInput in;
    in.width = 300;
    in.height = 200;
    in.cw = 6;
    in.ch = 12;
    in.title_height = 9;
    in.tick_horz = in.tick_vert = 3;
    in.horz_texts = 14;
    in.vert_texts = 20;
    in.horz_label = 15;
    in.vert_label = 16;
    return in;
}

TEST(GraphLayout, WithoutALegend)
{
    Layout out;
    ASSERT_EQ(layoutGraph(plain(), &out), 0);
    const Box* b = out.box;
    EXPECT_EQ(b[kBoxTitle].left, 6);
    EXPECT_EQ(b[kBoxTitle].top, 2);
    EXPECT_EQ(b[kBoxTitle].width, 288);
    // body (2, 19, 296, 200 - 8 - 19 = 173)
    EXPECT_EQ(b[kBoxBody].top, 19);
    EXPECT_EQ(b[kBoxBody].height, 173);
    // HT 17, VT 23, HL 15, VL 16; X = 2 + 16 + 23 + 1 = 42, PW = 296 - 40 = 256; V = 173 - 17 - 15
    const Box& plot = b[kBoxPlot];
    EXPECT_EQ(plot.left, 42);
    EXPECT_EQ(plot.top, 19);
    EXPECT_EQ(plot.width, 256);
    EXPECT_EQ(plot.height, 141);
    EXPECT_EQ(b[kBoxHorzTexts].top, 160);
    EXPECT_EQ(b[kBoxHorzLabel].top, 19 + 173 - 15);
    EXPECT_EQ(b[kBoxVertTexts].left, 2 + 16 + 1);
    EXPECT_EQ(out.center_x, 42 + 128);
    EXPECT_EQ(out.size, 141);
}

TEST(GraphLayout, LegendPositions)
{
    // legend text 40 x 10: width 40 + the entry's room 300/25 + 2 x 8 + 2 = 70, height 10 + 1 = 11; three
    // entries
    LayoutInput in = plain();
    in.legend_shown = true;
    in.legend_width = 40;
    in.legend_height = 10;
    in.legend_entries = 3;
    const struct {
        long position;
        Box legend, body;
    } cases[] = {
        // left: height 11 x 3 + 20 = 53, top (200 - 53)/2 = 73; body left 2 + 70 + 2
        {1, {2, 73, 70, 53}, {74, 19, 224, 173}},
        // right: left 300 - 4 - 70
        {2, {226, 73, 70, 53}, {2, 19, 222, 173}},
        // top: height 4 x 4 = 16 (11 is smaller); body top 19 + 16 + 12
        {3, {4, 19, 292, 16}, {2, 47, 296, 149}},
        // bottom: top 200 - 16 - 12 = 172; body height 172 - 8 - 15
        {4, {4, 172, 292, 16}, {2, 19, 296, 149}},
    };
    for (const auto& c : cases) {
        in.legend_position = c.position;
        Layout out;
        ASSERT_EQ(layoutGraph(in, &out), 0) << c.position;
        const Box& l = out.box[kBoxLegend];
        const Box& b = out.box[kBoxBody];
        EXPECT_EQ((std::vector<long>{l.left, l.top, l.width, l.height}),
                  (std::vector<long>{c.legend.left, c.legend.top, c.legend.width, c.legend.height}))
            << c.position;
        EXPECT_EQ((std::vector<long>{b.left, b.top, b.width, b.height}),
                  (std::vector<long>{c.body.left, c.body.top, c.body.width, c.body.height}))
            << c.position;
    }
    in.legend_position = 5;
    Layout out;
    EXPECT_EQ(layoutGraph(in, &out), -1);
}

TEST(GraphLayout, NoRoomAndNarrowerPlots)
{
    LayoutInput in = plain();
    in.height = 40;  // body height 40 - 8 - 19 = 13: the texts and labels leave no plot
    Layout out;
    EXPECT_EQ(layoutGraph(in, &out), kNoRoom);
    EXPECT_EQ(out.box[kBoxTitle].width, 288);

    in = plain();
    in.kind = kKindLine;  // lines, bars, areas and scatter graphs give up cw/3 more
    ASSERT_EQ(layoutGraph(in, &out), 0);
    EXPECT_EQ(out.box[kBoxPlot].width, 254);
}

TEST(GraphLayout, ColumnsWith3DObjectsGiveUpTheirDepth)
{
    // ten categories, one series, gap 0.5 on the body width 296: unit 296 / (11 x 0.5 + 10) =
    // 19.09 -> 19; depth trunc(sqrt(361 x 0.5)) / 2 = 13 / 2 = 6
    LayoutInput in = plain();
    in.objects_3d = true;
    in.object_bars.slots = 10;
    in.object_bars.series = 1;
    in.object_bars.gap = 0.5;
    in.object_bars.objects_3d = true;
    Layout out;
    ASSERT_EQ(layoutGraph(in, &out), 0);
    EXPECT_EQ(out.box[kBoxBody].top, 25);
    EXPECT_EQ(out.box[kBoxBody].width, 290);
    EXPECT_EQ(out.box[kBoxPlot].top, 25);
    EXPECT_EQ(out.box[kBoxPlot].height, 173 - 6 - 17 - 15);
}

}  // namespace
