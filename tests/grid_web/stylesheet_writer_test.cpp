// The style-sheet and HTML 4.0 writers over a compiled grid: shared classes and their rules, the
// colour texts, tab indexes, positions in inches or pixels, Navigator's layer rules, and the
// grid's resolution held at 1000 per inch while an HTML 4.0 writer lives.
#include "grid/model/model.h"
#include "grid/web/web.h"
#include "tests/support/grid_host.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

using namespace qw::grid::web;

namespace {

// units=1 keeps positions in pixels, so the Navigator test below reads left:3 with no unit. The
// colour is 0x40000000, which that test expects to come out as the system's window colour.
const char kPixelGrid[] =
    "release 9;\nrowframe(units=1 color=\"1073741824\")\nheader(height=20)\ndetail(height=20)\n"
    "table(column=(type=long name=a))\n";
// units=2 counts in thousandths of an inch, so an x of 1500 is written as 1.500in.
const char kInchGrid[] = "release 9;\nrowframe(units=2)\nheader(height=200)\ndetail(height=200)\n"
                         "table(column=(type=long name=a))\n";

// Holds the one grid a test compiles. The writers work on it through a plain pointer and are
// locals of the test body, so they are gone before TearDown frees the grid. That order matters for
// CrfHTML40, which puts the grid's resolution back when it is destroyed.
class StyleSheet : public ::testing::Test {
protected:
    // Call it once per test: grid_ holds a single grid, and TearDown frees just that one.
    void Use(const char* syntax) { grid_ = qwt::CompileGrid(syntax); }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
    }
    // A style with rfHtmlStyleInit's values and the given font, size before face as in "10pt
    // Arial". With an empty font the expected rules have no font, weight, decoration or alignment
    // parts.
    static RF_HTML_STYLE Style(const char* font)
    {
        RF_HTML_STYLE s;
        rfHtmlStyleInit(&s);
        strcpy(s.font, font);
        return s;
    }
    RF_INSTANCE* grid_ = nullptr;
};

// SheetText leaves the sheet open, since CopyTo writes the closing lines, so cutting off the head
// leaves exactly the rules. A wrong head is reported but does not stop the test.
std::string sheet_rules(const CrfHTML32WithStyleSheet& w)
{
    // The rules between the sheet's opening lines and its end.
    std::string s = w.SheetText();
    const std::string head = "<STYLE TYPE=\"text/css\">\r\n<!--\r\n";
    EXPECT_EQ(s.compare(0, head.size(), head), 0);
    return s.substr(head.size());
}

TEST_F(StyleSheet, EqualStylesShareOneClassAndRule)
{
    Use(kPixelGrid);
    CrfHTML32WithStyleSheet w(grid_, "my_grid", 1, 0, 0);
    w.version = 5;
    RF_HTML_STYLE a = Style("10pt Arial"), b = Style("10pt Arial");
    // Only the positions differ between the two styles. They are no part of a class, so b must
    // still join a's.
    a.x = 5;
    b.x = 90;
    // A COLORREF keeps red in its low byte, so 0x0000FF is written as #ff0000.
    a.textColor = b.textColor = 0x0000FF;  // red
    a.backColor = b.backColor = 0x00FF00;  // green
    a.fontWeight = b.fontWeight = 700;
    a.alignment = b.alignment = 1;
    a.border = b.border = 5;
    a.underline = b.underline = 1;
    // Read before any tag is written: the id comes with the initialised style, and Span then
    // replaces b's id with that of the equal style a.
    const unsigned long first = a.classId;
    w.Span(nullptr, &a, nullptr);
    w.Span(nullptr, &b, nullptr);
    char name[64];
    // The class name is the grid's name with its underscore turned into a hyphen, then the id in
    // upper-case hexadecimal.
    snprintf(name, sizeof name, "my-grid%lX", first);
    EXPECT_EQ(b.classId, first);
    EXPECT_STREQ(b.className, name);
    EXPECT_EQ(std::string(w.Text()), std::string("<SPAN CLASS=") + name + "><SPAN CLASS=" + name + ">");
    // Two spans were written, yet the sheet must hold this rule once.
    EXPECT_EQ(sheet_rules(w), std::string(".") + name +
                                  "{;background-color:#00ff00; width:100%;COLOR:#ff0000;FONT:10pt Arial;"
                                  "FONT-STYLE:normal;FONT-WEIGHT:bold;TEXT-DECORATION:underline;TEXT-ALIGN:right;"
                                  "BORDER-STYLE:inset}\r\n");

    // A different weight is another class.
    RF_HTML_STYLE c = Style("10pt Arial");
    w.Span(nullptr, &c, nullptr);
    EXPECT_NE(c.classId, first);
}

TEST_F(StyleSheet, BrowserDifferences)
{
    Use(kPixelGrid);
    struct Case {
        int ie;
        RF_HTML_STYLE style;
        const char* rule;
    };
    RF_HTML_STYLE transparent = Style("");
    // The flag wins over backColor: 0x123456 appears in neither browser's rule. Navigator gets no
    // background either, but its empty rule is still written.
    transparent.transparent = 1;
    transparent.backColor = 0x123456;
    RF_HTML_STYLE nav = Style("12pt Times New Roman");
    nav.italic = 1;
    // Together with underline this gives two TEXT-DECORATION declarations, underline first.
    nav.strikeOut = 1;
    nav.underline = 1;
    nav.textColor = 0x02000000;  // window text: the grid's background stands in
    nav.border = -1;
    RF_HTML_STYLE system = Style("8pt Arial");
    // The low byte is a system colour index: 0x0D is COLOR_HIGHLIGHT and 0x0E COLOR_HIGHLIGHTTEXT,
    // written as the CSS names highlight and highlighttext.
    system.backColor = 0x0800000D;
    system.textColor = 0x0800000E;
    system.alignment = 2;
    system.border = 4;
    RF_HTML_STYLE unknown = Style("8pt Arial");
    // Index 0x99 names no system colour, so the text colour falls back to transparent.
    unknown.textColor = 0x08000099;
    const Case cases[] = {
        {1, transparent, "{;background-color:transparent}"},
        {0, transparent, "{}"},
        {0, nav,
         "{;COLOR:#ffffff;font-size:12pt;font-family:Times New Roman;FONT-STYLE:italic;FONT-WEIGHT:normal;"
         "TEXT-DECORATION:underline;TEXT-DECORATION:line-through;TEXT-ALIGN:left}"},
        {1, system,
         "{;background-color:highlight; width:100%;COLOR:highlighttext;FONT:8pt Arial;FONT-STYLE:normal;"
         "FONT-WEIGHT:normal;TEXT-DECORATION:none;TEXT-ALIGN:center;BORDER-STYLE:none none solid}"},
        {1, unknown,
         "{;background-color:transparent;COLOR:transparent;FONT:8pt Arial;FONT-STYLE:normal;FONT-WEIGHT:normal;"
         "TEXT-DECORATION:none;TEXT-ALIGN:left}"},
    };
    for (const Case& c : cases) {
        // A new writer for each case keeps the sheet to a single rule.
        CrfHTML32WithStyleSheet w(grid_, "g", c.ie, !c.ie, 0);
        w.version = c.ie ? 5 : 4;
        // Div fills in className, so it needs a copy that can be changed; the expected text reads
        // the name only after the call.
        RF_HTML_STYLE s = c.style;
        w.Div(nullptr, &s);
        std::string rules = sheet_rules(w);
        std::string expected = std::string(".") + s.className + c.rule + "\r\n";
        EXPECT_EQ(rules, expected) << c.rule;
    }
}

TEST_F(StyleSheet, TabIndexOnlyForInputsAndNegatedSpecials)
{
    Use(kPixelGrid);
    CrfHTML32WithStyleSheet w(grid_, "g", 1, 0, 0);
    w.version = 5;
    RF_HTML_STYLE s = Style("");
    // 3 is written as it is, 0x7FFE (32766) and 0x7FFD (32765) are negated, and -1 leaves the
    // attribute out.
    const short tabs[] = {3, 0x7FFE, 0x7FFD, -1};
    const char* expected[] = {" TABINDEX=3", " TABINDEX=-32766", " TABINDEX=-32765", ""};
    for (int i = 0; i < 4; ++i) {
        CrfHTML32WithStyleSheet one(grid_, "g", 1, 0, 0);
        one.version = 5;
        s.tabIndex = tabs[i];
        one.InputText(nullptr, nullptr, "t", 0, 0, nullptr, nullptr, &s, nullptr);
        EXPECT_EQ(std::string(one.Text()),
                  std::string("<INPUT TYPE=\"text\" NAME=\"t\" CLASS=") + s.className + expected[i] + ">");
    }
    s.tabIndex = 4;
    w.Div(nullptr, &s);  // no input flag: no tab index
    EXPECT_EQ(std::string(w.Text()), std::string("<DIV CLASS=") + s.className + ">\r\n");
}

TEST_F(StyleSheet, CopyToClosesTheSheetInFrontOfTheBody)
{
    Use(kPixelGrid);
    CrfHTML32WithStyleSheet w(grid_, "g", 1, 0, 0);
    // No style was used, so the sheet has no rules, but CopyTo still writes its opening and
    // closing lines before the body.
    w.Write("<P>");
    RF_HTML_BUFFER out = {};
    w.CopyTo(&out);
    EXPECT_STREQ(out.text, "<STYLE TYPE=\"text/css\">\r\n<!--\r\n-->\r\n</STYLE>\r\n\r\n<P>");
    rfHtmlBufFree(&out);
}

TEST_F(StyleSheet, Html40PositionsInInchesAndResolutionRestored)
{
    Use(kInchGrid);
    // Taken before the writer exists, because its constructor sets all four to 1000.
    const short before[4] = {grid_->device_dpi_x, grid_->screen_dpi_x, grid_->device_dpi_y, grid_->screen_dpi_y};
    {
        CrfHTML40 w(grid_, "g", 1, 0, 0);
        w.version = 5;
        EXPECT_EQ(grid_->device_dpi_x, 1000);
        EXPECT_EQ(grid_->screen_dpi_y, 1000);
        // Gives the grid its own resolution back for a while. UseHtmlUnits must follow before more
        // tags are written in thousandths of an inch.
        w.UseGridUnits();
        EXPECT_EQ(grid_->screen_dpi_x, before[1]);
        w.UseHtmlUnits();
        RF_HTML_STYLE s = Style("");
        s.x = 1500;
        s.y = 42;
        s.width = 12345;
        // A negative length under one inch loses its leading zero: -42 becomes -.042in, while 42
        // becomes 0.042in.
        s.height = -42;
        s.readOnly = 1;
        w.InputText(nullptr, nullptr, "t", 0, 0, nullptr, nullptr, &s, nullptr);
        EXPECT_EQ(std::string(w.Text()),
                  std::string("<INPUT TYPE=\"text\" NAME=\"t\" CLASS=") + s.className +
                      " STYLE=\"position:absolute; left:1.500in; top:0.042in; width:12.345in; height:-.042in\" "
                      "READONLY>");
    }
    // The block above has ended, so the writer's destructor has run and the old values must be
    // back.
    EXPECT_EQ(grid_->device_dpi_x, before[0]);
    EXPECT_EQ(grid_->screen_dpi_x, before[1]);
    EXPECT_EQ(grid_->device_dpi_y, before[2]);
    EXPECT_EQ(grid_->screen_dpi_y, before[3]);
}

TEST_F(StyleSheet, Html40GridStyleAndPixelsAndNavigatorLayers)
{
    Use(kPixelGrid);
    {
        // With the last argument 1 and absolute 0, the STYLE carries neither a position nor the x
        // of 10, just the width.
        CrfHTML40 w(grid_, "g", 1, 0, 1);
        w.version = 5;
        RF_HTML_STYLE s = Style("");
        s.x = 10;
        s.width = 120;
        s.absolute = 0;
        w.Div(nullptr, &s);
        EXPECT_EQ(std::string(w.Text()), std::string("<DIV CLASS=") + s.className + " STYLE=\"; width:120\">\r\n");
    }
    // For Navigator the position moves out of the tag into a sheet rule, tied to it by a generated
    // ID.
    CrfHTML40 w(grid_, "g", 0, 1, 0);
    w.version = 4;
    RF_HTML_STYLE s = Style("");
    s.x = 3;
    s.y = 4;
    s.height = 20;
    s.transparent = 1;
    s.absolute = 0;
    w.Div(nullptr, &s);
    std::string body = w.Text();
    const std::string prefix = std::string("<DIV CLASS=") + s.className + " ID=layer";
    ASSERT_EQ(body.compare(0, prefix.size(), prefix), 0) << body;
    // Cuts the ID out of the tag: it starts at the prefix's last five characters, "layer", and
    // drops the closing ">\r\n". A body ending in "ID=layer7>\r\n" gives "layer7". The ASSERT
    // above makes sure the prefix is there.
    std::string layer = body.substr(prefix.size() - 5, body.size() - prefix.size() + 5 - 3);
    // The grid's background (the window colour, flagged) resolves to the system window colour.
    COLORREF window = GetSysColor(COLOR_WINDOW);
    char colour[16];
    snprintf(colour, sizeof colour, "#%02x%02x%02x", GetRValue(window), GetGValue(window), GetBValue(window));
    // The transparent style leaves its class rule empty, yet the layer's rule still gets the
    // grid's background.
    EXPECT_EQ(sheet_rules(w), std::string(".") + s.className + "{}\r\n#" + layer +
                                  " {position:relative; left:3; top:4; background-color:" + colour +
                                  "; height:20}\r\n");
}

}  // namespace
