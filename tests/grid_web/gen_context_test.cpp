// The generation context over compiled grids: browser recognition and the HTML level it chooses,
// the settings it reads, the paging state it keeps, script inclusion once per page, resource URLs,
// and the template flags and placeholders answered from it.
#include "grid/model/model.h"
#include "grid/web/web.h"
#include "tests/support/grid_host.h"

#include <gtest/gtest.h>

#include <string>

using namespace qw::grid::web;

namespace {

// settings holds whole statements that follow the objects; rowframe is pasted inside the rowframe
// parentheses, for instance htmlrf=yes for a web grid.
std::string Grid(const std::string& settings, const char* rowframe = "")
{
    return std::string("release 9;\nrowframe(units=1 ") + rowframe +
           ")\nheader(height=20)\ndetail(height=20)\ntable(column=(type=long name=a))\n"
           "column(band=detail id=1 name=a x=\"10\" y=\"0\" width=\"60\" height=\"16\" tabsequence=10)\n" +
           settings;
}

class GenContext : public ::testing::Test {
protected:
    // Keeps the new grid without freeing the one before it, so a test that calls this twice must
    // free grid_ itself first.
    RF_INSTANCE* Use(const std::string& syntax)
    {
        grid_ = qwt::CompileGrid(syntax.c_str());
        return grid_;
    }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
    }
    RF_INSTANCE* grid_ = nullptr;
};

enum Writer { W32, WCSS, W40 };

Writer writer_of(const CrfHTMLGenContext& c)
{
    // CrfHTML40 is asked first, so a writer that is of both classes counts as W40; one that is
    // neither counts as W32.
    if (dynamic_cast<CrfHTML40*>(c.tagWriter))
        return W40;
    return dynamic_cast<CrfHTML32WithStyleSheet*>(c.tagWriter) ? WCSS : W32;
}

TEST_F(GenContext, BrowserRecognition)
{
    struct Case {
        const char* settings;
        long ie, netscape, opera, version, css, html40, js, js40;
        Writer writer;
    };
    // Gecko without a Netscape6 mark counts as version 6, with Netscape6/7.1 as 7. Navigator 4.7
    // gets HTML 4.0 only with netscapelayers=1. MSIE 10.0 is read as 10, not 1, and is expected to
    // get neither style sheets nor script. generatejavascript=0 leaves script on here, where the
    // grid is not a web grid.
    const Case cases[] = {
        {"browser=\"Mozilla/4.0 (compatible; MSIE 5.5; Windows)\"", 1, 0, 0, 5, 1, 1, 1, 1, W40},
        {"browser=\"Mozilla/4.0 (compatible; MSIE 10.0; Windows)\"", 1, 0, 0, 10, 0, 0, 0, 0, W32},
        {"browser=\"Mozilla/2.0 (compatible; MSIE 3.02; Windows)\"", 1, 0, 0, 3, 1, 0, 1, 0, WCSS},
        {"browser=\"Mozilla/4.7 [en] (Win98; I)\"", 0, 1, 0, 4, 1, 0, 1, 1, WCSS},
        {"browser=\"Mozilla/4.7 [en] (Win98; I)\" netscapelayers=1", 0, 1, 0, 4, 1, 1, 1, 1, W40},
        {"browser=\"Mozilla/3.01 (Win95; I)\"", 0, 1, 0, 3, 0, 0, 1, 0, W32},
        {"browser=\"Mozilla/5.0 (Windows; U) Gecko\"", 0, 1, 0, 6, 1, 1, 1, 1, W40},
        {"browser=\"Mozilla/5.0 (Windows; U) Gecko Netscape6/7.1 x\"", 0, 1, 0, 7, 1, 1, 1, 1, W40},
        {"browser=\"Mozilla/4.0 (compatible; Opera 6.0; Windows)\"", 0, 0, 1, 6, 0, 0, 1, 0, W32},
        // Not recognised: the HTML version setting decides alone.
        {"browser=\"Opera/7.0 (Windows)\" htmlversion=\"4.0\"", 0, 0, 0, 0, 1, 1, 1, 1, W40},
        {"browser=\"Opera/7.0 (Windows)\"", 0, 0, 0, 0, 0, 0, 1, 0, W32},
        {"browser=\"Mozilla/4.0 (compatible; MSIE 5.0)\" generatejavascript=0", 1, 0, 0, 5, 1, 1, 1, 1, W40},
        {"browser=\"Mozilla\"", 0, 0, 0, 0, 0, 0, 1, 0, W32},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Use(Grid(std::string("htmlgen(") + c.settings + ")\n")), nullptr) << c.settings;
        {
            // The inner block ends the context before the grid it was built on is freed.
            CrfHTMLGenContext ctx(grid_);
            EXPECT_EQ(ctx.isMSIE, c.ie) << c.settings;
            EXPECT_EQ(ctx.isNetscape, c.netscape) << c.settings;
            EXPECT_EQ(ctx.isOpera, c.opera) << c.settings;
            EXPECT_EQ(ctx.browserVersion, c.version) << c.settings;
            EXPECT_EQ(ctx.generateCSS, c.css) << c.settings;
            EXPECT_EQ(ctx.html40, c.html40) << c.settings;
            EXPECT_EQ(ctx.generateJavaScript, c.js) << c.settings;
            EXPECT_EQ(ctx.javaScript40, c.js40) << c.settings;
            EXPECT_EQ(writer_of(ctx), c.writer) << c.settings;
            ASSERT_NE(ctx.tagWriter, nullptr);
            EXPECT_EQ(ctx.tagWriter->version, c.version) << c.settings;
        }
        rfFree(grid_);
        // Without this, TearDown would free the last grid a second time.
        grid_ = nullptr;
    }
}

TEST_F(GenContext, SettingsDefaultsAndPagingState)
{
    ASSERT_NE(Use(Grid("")), nullptr);
    {
        CrfHTMLGenContext ctx(grid_);
        EXPECT_STREQ(ctx.objectName, "htmlrf");
        EXPECT_EQ(ctx.inputForm, 1);
        EXPECT_EQ(ctx.clientEvents, 1);
        EXPECT_EQ(ctx.clientScriptable, 0);
        // -1 stands for a table setting the syntax does not give, as with cellPadding below.
        EXPECT_EQ(ctx.border, -1);
        EXPECT_EQ(ctx.pageSize, 0);
        EXPECT_EQ(ctx.firstRowOnPage, 0);
        EXPECT_EQ(grid_->htmlgen->generation_sequence, ctx.sequence);
        EXPECT_EQ(writer_of(ctx), W32);
    }
    rfFree(grid_);

    ASSERT_NE(Use(Grid("htmltable(border=2 cellspacing=3 width=\"400\" generatecss=1)\n"
                       "htmlgen(pagesize=10 objectname=\"my_grid\" clientscriptable=1 clientevents=0 "
                       "resourcebase=\"http://h/base/\" commonjsfile=\"/rf.js\")\n")),
              nullptr);
    long first_sequence;
    {
        CrfHTMLGenContext ctx(grid_);
        first_sequence = ctx.sequence;
        EXPECT_STREQ(ctx.objectName, "my_grid");
        EXPECT_EQ(ctx.border, 2);
        EXPECT_EQ(ctx.cellSpacing, 3);
        EXPECT_EQ(ctx.cellPadding, -1);
        EXPECT_EQ(ctx.width, 400);
        EXPECT_EQ(ctx.clientScriptable, 1);
        EXPECT_EQ(ctx.clientEvents, 0);
        EXPECT_EQ(ctx.pageSize, 10);
        // Building the context copies pagesize=10 into the grid; the end of the test changes this
        // stored value.
        EXPECT_EQ(grid_->htmlgen->page_size_value, 10);
        // No browser is named, so generatecss=1 is what lifts the writer from W32 to the style
        // sheet one.
        EXPECT_EQ(writer_of(ctx), WCSS);

        // Once per page; a base ending in "/" and a file beginning with "/" keep both slashes.
        EXPECT_EQ(ctx.IncludeCommonJSFile(1), 0);
        // The second call also answers 0 but adds nothing: the text below has one SRC.
        EXPECT_EQ(ctx.IncludeCommonJSFile(1), 0);
        // The settings name no date file, so the call answers 0x80000000 and writes nothing. The
        // cast gives the constant the signed type of the result.
        EXPECT_EQ(ctx.IncludeDateJSFile(0), static_cast<long>(0x80000000u));
        // The include closes the script element that is open, writes one of its own for the file
        // and opens another, so that script written next is again inside an element.
        EXPECT_STREQ(ctx.tagWriter->Text(),
                     "</SCRIPT>\r\n<SCRIPT LANGUAGE=\"JavaScript\" SRC=\"http://h/base//rf.js\">"
                     "</SCRIPT>\r\n<SCRIPT LANGUAGE=\"JavaScript\">\r\n");
        char url[64];
        EXPECT_EQ(ctx.ResolveResourceURL("img/a.gif", url, sizeof url), 0);
        EXPECT_STREQ(url, "http://h/base/img/a.gif");
        EXPECT_EQ(ctx.ResolveResourceURL("http://other/b.gif", url, sizeof url), 0);
        EXPECT_STREQ(url, "http://other/b.gif");
        // The joined address has 14 + 9 = 23 characters and a terminator, 24 bytes against a size
        // of 20, so the call fails.
        EXPECT_EQ(ctx.ResolveResourceURL("img/a.gif", url, 20), static_cast<long>(0x80004005u));
    }
    // A stored page size outlives the setting; each generation takes a new number.
    grid_->htmlgen->page_size_value = 4;
    grid_->htmlgen->page_first_row = 8;
    // The syntax still says pagesize=10, but the stored 4 wins, and the first row comes from the
    // stored 8.
    CrfHTMLGenContext again(grid_);
    EXPECT_EQ(again.pageSize, 4);
    EXPECT_EQ(again.firstRowOnPage, 8);
    EXPECT_NE(again.sequence, first_sequence);
}

TEST_F(GenContext, WebGridWithoutScriptHasNoInputForm)
{
    // htmlrf=yes makes this a web grid. With its script off, inputForm drops from its default 1 to
    // 0.
    ASSERT_NE(Use(Grid("htmltable(border=1)\nhtmlgen(generatejavascript=0)\n", "htmlrf=yes")), nullptr);
    CrfHTMLGenContext ctx(grid_);
    EXPECT_EQ(ctx.webGridMode, 1);
    EXPECT_EQ(ctx.inputForm, 0);
    EXPECT_EQ(ctx.border, -1);  // a web grid that is not in the grid style takes no border
}

TEST_F(GenContext, TemplateFlagsAndPlaceholders)
{
    ASSERT_NE(Use(Grid("htmlgen(clientevents=0 browser=\"Mozilla/4.0 (compatible; MSIE 5.0)\")\n")), nullptr);
    CrfHTMLGenContext ctx(grid_);
    CrfHTMLTemplateArgs args(&ctx);
    struct FlagCase {
        const char* name;
        int answer;
    };
    // Flag names are matched without regard to case and by their beginning: inputformx counts as
    // INPUTFORM, while the shorter INPUT matches nothing. An unknown name answers 0.
    const FlagCase flags[] = {
        {"INPUTFORM", 1},    {"inputformx", 1},       {"INPUT", 0},
        {"clientevents", 0}, {"CLIENTVALIDATION", 1}, {"AUTOSELECT", 0},
        {"JAVASCRIPT40", 1}, {"NOTJAVASCRIPT40", 0},  {"4GLWEB", 0},
        {"NOT4GLWEB", 1},    {"CLIENTSCRIPTABLE", 0}, {"OTHER", 0},
    };
    for (const FlagCase& f : flags)
        EXPECT_EQ(args.TestFlag(f.name), f.answer) << f.name;
    args.autoSelect = 1;
    EXPECT_EQ(args.TestFlag("AUTOSELECT"), 1);

    // Set puts 3 and 2 behind R and C and also resets autoSelect, which was 1 just before and is
    // checked to be 0 below.
    args.Set(3, 2, nullptr);
    EXPECT_STREQ(args.Value('7'), "false");
    EXPECT_STREQ(args.Value('2'), "-1");
    EXPECT_STREQ(args.Value('G'), "no_name");
    EXPECT_STREQ(args.Value('R'), "3");
    EXPECT_STREQ(args.Value('C'), "2");
    EXPECT_STREQ(args.Value('N'), "htmlrf");
    // Placeholder letters, unlike flag names, depend on case: N gives the object name, n gives
    // null.
    EXPECT_EQ(args.Value('n'), nullptr);
    EXPECT_EQ(args.Value('A'), nullptr);
    EXPECT_EQ(args.TestFlag("AUTOSELECT"), 0);
    // Digit 7 reads booleans[2], while digit 4 reads numbers[4] at its own index.
    args.booleans[2] = 1;
    args.numbers[4] = 12;
    args.action = "Update";
    EXPECT_STREQ(args.Value('7'), "true");
    EXPECT_STREQ(args.Value('4'), "12");
    EXPECT_STREQ(args.Value('A'), "Update");
}

}  // namespace
