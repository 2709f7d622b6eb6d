// The object cell builders' records, built by rfHtmlRenderObject on the objects of a compiled grid
// (96 dpi, zoom 100) and checked against values worked out by hand: the font step, the column's
// tab index, the alignment remaps, the row growth of a wrapping computed field and a column whose
// row lies beyond the last row.
#include "grid/data/data.h"
#include "grid/model/model.h"
#include "grid/web/web.h"
#include "tests/support/grid_host.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

using namespace qw::grid::web;

namespace {

const char kIE[] = "Mozilla/4.0 (compatible; MSIE 5.5; Windows)";
const char kNetscape[] = "Mozilla/4.7 [en] (Win98; I)";

std::string Syntax(const char* browser, const char* compute = "abc def ghi")
{
    return std::string("release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=20 height.autosize=yes)\n"
                       "table(column=(type=char(10) name=a) column=(type=char(10) name=b) column=(type=char(10) name=c)"
                       " column=(type=char(10) name=d) column=(type=char(10) name=e))\n"
                       "column(band=detail id=3 name=c x=0 y=0 width=60 height=16 tabsequence=30 alignment=\"4\" "
                       "font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n"
                       "column(band=detail id=4 name=d x=70 y=0 width=60 height=16 row_in_detail=2)\n"
                       "text(band=header text=\"T\" x=0 y=0 width=60 height=16 name=t font.face=\"Courier New\" "
                       "font.height=\"-10\" font.family=\"5\" font.pitch=\"1\")\n"
                       "button(band=header text=\"Go\" x=70 y=0 width=60 height=16 action=0 name=b htextalign=\"0\")\n"
                       "compute(band=detail expression=\"'") +
           compute +
           "'\" name=w x=140 y=0 width=35 height=16 height.autosize=yes font.face=\"Arial\" font.height=\"-10\")\n"
           "htmlgen(browser=\"" +
           browser +
           "\" tabindexbase=100)\n"
           "data(\"a1\" \"b1\" \"c1\" \"d1\" \"e1\" \"a2\" \"b2\" \"c2\" \"d2\" \"e2\" \"a3\" \"b3\" \"c3\" \"d3\" \"e3\")\n";
}

class CellBuilders : public ::testing::Test {
protected:
    void Use(const std::string& syntax)
    {
        Release();
        grid_ = qwt::CompileGrid(syntax.c_str());
        ASSERT_NE(grid_, nullptr);
        rfSetupInstance(grid_);
        renderer_ = new CrfHTMLTableRenderer(new CrfHTMLGenContext(grid_), -1, -1, 8, 8, 1);
        renderer_->Begin(grid_);
    }
    // The record and text of the named object for a row (0-based).
    RF_HTML_STYLE Build(const char* name, int32_t row, std::string* text = nullptr)
    {
        RF_HTML_STYLE style;
        rfHtmlStyleInit(&style);
        char out[256] = "untouched";
        RF_GOB* object = rfObjectByName(grid_, name, strlen(name));
        EXPECT_NE(object, nullptr) << name;
        rfHtmlRenderObject(renderer_, object, &style, out, row, 0);
        if (text)
            *text = out;
        return style;
    }
    void Release()
    {
        delete renderer_;
        renderer_ = nullptr;
        if (grid_)
            rfFree(grid_);
        grid_ = nullptr;
    }
    void TearDown() override { Release(); }
    RF_INSTANCE* grid_ = nullptr;
    CrfHTMLRenderer* renderer_ = nullptr;
};

TEST_F(CellBuilders, FontAlignmentAndTabIndex)
{
    Use(Syntax(kIE));
    std::string text;
    // 10 points at 96 dpi: 13 pixels (13.3 cut), a character 60 % of that.
    RF_HTML_STYLE c = Build("c", 1, &text);
    EXPECT_EQ(text, "c2");
    EXPECT_EQ(c.fontPixelHeight, 13);
    EXPECT_EQ(c.charWidth, 7);
    EXPECT_STREQ(c.font, "10pt \"Arial\", sans-serif");
    EXPECT_EQ(c.alignment, 0) << "an alignment above 3 is left";
    // Five columns a row, times the row (0-based), plus the base 100 and the tab sequence 30 / 10.
    EXPECT_EQ(c.tabIndex, 5 * 1 + 100 + 3);
    EXPECT_EQ(Build("c", 2).tabIndex, 5 * 2 + 100 + 3);
    RF_HTML_STYLE t = Build("t", 0);
    EXPECT_STREQ(t.font, "10pt \"Courier New\", monospaced");
    EXPECT_EQ(Build("b", 0).alignment, 2) << "a button's left text is written centred";

    Use(Syntax(kNetscape));
    c = Build("c", 1);
    EXPECT_EQ(c.charWidth, 11);
    EXPECT_STREQ(c.font, "10pt Arial, sans-serif");
}

TEST_F(CellBuilders, RowGrowthAndRowsBeyondTheLast)
{
    struct Case {
        const char* text;
        long breaks;
    };
    // Five characters a line (35 / 7): breaks at the last blank within the line.
    const Case cases[] = {{"abc def ghi", 2}, {"abc def", 1}, {"abcdefghij", 0}};
    for (const Case& k : cases) {
        Use(Syntax(kIE, k.text));
        renderer_->extraHeight = 0;
        Build("w", 0);
        EXPECT_EQ(renderer_->extraHeight, k.breaks * 16) << k.text;
    }
    // A column of the second row in the detail (row_in_detail 2, kept as 1) shows the next row, and
    // on the last row nothing: its record stays as it was.
    std::string text;
    RF_HTML_STYLE untouched;
    rfHtmlStyleInit(&untouched);
    RF_HTML_STYLE d = Build("d", 2, &text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(d.x, untouched.x);
    EXPECT_EQ(d.width, untouched.width);
    EXPECT_EQ(Build("d", 0, &text).width, 60);
    EXPECT_EQ(text, "d2");
}

}  // namespace
