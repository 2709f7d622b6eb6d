// Pages of small grids made from syntax text: the render run's order over bands, groups and rows,
// the table, grid and absolute-position layouts, the objects of each kind with their control names,
// links, events and escapes, the page script of a web grid, and the entries (the form generator,
// Describe's DATA.HTML and DATA.HTMLTABLE, SaveAs types 14 and 16). Expected texts are worked out
// from the rules of each layout, not taken from the output.
#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/export/export.h"
#include "grid/model/hooks.h"
#include "grid/model/model.h"
#include "grid/web/web.h"
#include "tests/support/grid_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qw::grid::web;

namespace {

std::string Grid(const std::string& objects, const std::string& settings = "", const std::string& data = "",
                 const char* rowframe = "")
{
    return std::string("release 9;\nrowframe(units=1 color=16777215 ") + rowframe +
           ")\nheader(height=20)\nsummary(height=0)\nfooter(height=0)\ndetail(height=20)\n"
           "table(column=(type=char(20) name=name) column=(type=long name=n))\n" +
           objects + settings + (data.empty() ? std::string() : "data(" + data + ")\n");
}

class Page : public ::testing::Test {
protected:
    RF_INSTANCE* Use(const std::string& syntax)
    {
        if (grid_)
            rfFree(grid_);
        grid_ = qwt::CompileGrid(syntax.c_str());
        if (grid_)
            rfSetupInstance(grid_);
        return grid_;
    }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
    }
    // The page text of Describe's properties or the save types: (no input form, ignore web mode).
    std::string PageText(int noInputForm, int ignoreWeb, std::string* head = nullptr)
    {
        RF_SYNTAX_WRITER h{grid_->stg, grid_->stg_pool, nullptr, 0, 0, 0};
        RF_SYNTAX_WRITER b{grid_->stg, grid_->stg_pool, nullptr, 0, 0, 0};
        rfHtmlPageText(grid_, noInputForm, ignoreWeb, b.stg, b.pool, &h.text, &h.capacity, &h.length, &b.text,
                       &b.capacity, &b.length);
        std::string body = b.text ? b.text : "";
        if (head)
            *head = h.text ? h.text : "";
        qwstg_fee(grid_->stg, h.text);
        qwstg_fee(grid_->stg, b.text);
        return body;
    }
    RF_INSTANCE* grid_ = nullptr;
};

// A renderer that records the run's calls ("B" begin, "D" document, "R0/1" rows with their band
// pass, band names for RenderBand and for the regions' rows, "E" end).
class Recorder : public CrfTextRenderer {
public:
    class Region : public CrfTextRegion {
    public:
        Region(Recorder* r, RF_BAND* band) : CrfTextRegion(r, nullptr, band) {}
        int32_t WriteRows(int32_t row, int pass, int32_t limit) override
        {
            static_cast<Recorder*>(renderer_)->Log(
                std::string(band_->name) + "@" + std::to_string(row) + "/" + std::to_string(pass) +
                (limit == 0x7FFFFFFF ? std::string() : ":" + std::to_string(limit)));
            return 0;
        }
        void Collect() override {}
        void BuildCells() override {}
    };
    void Log(const std::string& s) { calls += (calls.empty() ? "" : " ") + s; }
    void Begin(RF_INSTANCE* g) override
    {
        grid = g;
        Log("B");
    }
    int32_t GetRowRange(int32_t* first, int32_t* end, int32_t* step) override
    {
        *first = 0;
        *end = rfOpRowCount(grid);
        *step = 1;
        return *end;
    }
    void BeginDocument() override { Log("D"); }
    void BeginRow(int32_t row, int pass) override { Log("R" + std::to_string(row) + "/" + std::to_string(pass)); }
    void EndRow(int32_t, int) override {}
    void RegionAttributes(RF_HTML_BUFFER*, RF_BAND*) override {}
    void RenderBand(RF_BAND* band, int32_t row, int pass) override
    {
        Log(std::string("[") + (band->name ? band->name : "?") + "@" + std::to_string(row) + "/" +
            std::to_string(pass) + "]");
    }
    CrfTextRegion* CreateRegion(RF_BAND* band) override { return new Region(this, band); }
    void EndDocument(RF_HTML_BUFFER*) override { Log("E"); }
    RF_INSTANCE* grid = nullptr;
    std::string calls;
};

const char kGroupedGrid[] =
    "release 9;\nrowframe(units=1)\nheader(height=20)\nsummary(height=20)\nfooter(height=20)\ndetail(height=20)\n"
    "table(column=(type=char(20) name=name) column=(type=long name=n))\n"
    "group(level=1 header.height=20 trailer.height=20 by=(\"name\"))\n"
    "text(band=header text=\"H\" x=\"0\" y=\"0\" width=\"60\" height=\"16\")\n"
    "text(band=header.1 text=\"G\" x=\"0\" y=\"0\" width=\"60\" height=\"16\")\n"
    "text(band=trailer.1 text=\"T\" x=\"0\" y=\"0\" width=\"60\" height=\"16\")\n"
    "text(band=summary text=\"S\" x=\"0\" y=\"0\" width=\"60\" height=\"16\")\n"
    "text(band=footer text=\"F\" x=\"0\" y=\"0\" width=\"60\" height=\"16\")\n"
    "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"60\" height=\"16\")\n";

TEST_F(Page, RenderRunOrder)
{
    struct Case {
        const char* data;
        const char* calls;
    };
    const Case cases[] = {
        // Group headers where a group starts (all on the first row), trailers where it ends, the
        // summary and footer once after the last row.
        {"data(\"a\" 1 \"a\" 2 \"b\" 3)\n",
         "B D R0/1 [header@0/1] R0/0 header.1@0/0 detail@0/0:3 R1/0 detail@1/0:3 trailer.1@1/0 R2/0 header.1@2/0 "
         "detail@2/0:3 trailer.1@2/0 R2/1 [summary@2/0] [footer@2/0] E"},
        // No rows: the header, summary and footer once, the last passes at row -1.
        {"", "B D R0/1 [header@0/1] R-1/1 [summary@-1/0] [footer@-1/0] E"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Use(std::string(kGroupedGrid) + c.data), nullptr);
        Recorder recorder;
        RF_TEXT_RENDER_RUN run;
        rfTextRenderInit(&run, &recorder, grid_);
        RF_HTML_BUFFER out{};
        const int32_t current = grid_->definition->current_row;
        rfTextRenderRun(&run, &out, 0);
        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(grid_->definition->current_row, current);
    }
}

// One header text and two column objects 10 pixels apart: the table has the three columns of the
// edges 0, 60, 70 and 130 pixels, 11 to an eighth of an inch: at 96 pixels an inch 0, 55, 64 and
// 119 (rounded).
const char kTwoColumns[] = "text(band=header text=\"A&&B\" x=\"0\" y=\"0\" width=\"60\" height=\"16\" name=t_1)\n"
                           "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"60\" height=\"16\")\n"
                           "column(band=detail id=2 name=n x=\"70\" y=\"0\" width=\"60\" height=\"16\")\n";

TEST_F(Page, TableLayout)
{
    ASSERT_NE(Use(Grid(kTwoColumns, "", "\"a<b\" 1 \"A&&B\" 2")), nullptr);
    std::string head;
    EXPECT_EQ(PageText(1, 1, &head),
              "<TABLE WIDTH=119>\r\n\r\n"
              "<TR><TD WIDTH=55><TD WIDTH=9><TD WIDTH=55></TR>\r\n"
              "<TR>\r\n    <TH ALIGN=left>A&amp;B</TH>\r\n    <TD></TD>\r\n    <TD></TD>\r\n</TR>\r\n"
              "<TR>\r\n    <TD>a&lt;b</TD>\r\n    <TD></TD>\r\n    <TD>1</TD>\r\n</TR>\r\n"
              "<TR>\r\n    <TD>A&amp;&amp;B</TD>\r\n    <TD></TD>\r\n    <TD>2</TD>\r\n</TR>\r\n"
              "</TABLE>\r\n");
    EXPECT_EQ(head, "<title></title>\r\n");
    EXPECT_EQ(grid_->state_flags & RF_STATE_WEB_GENERATING, 0u);
}

TEST_F(Page, TableCellsSpanAndButtons)
{
    // A header text across both columns spans the three table columns; a button cell of a header is a
    // TH without style.
    ASSERT_NE(
        Use(Grid("text(band=header text=\"Wide\" x=\"0\" y=\"0\" width=\"130\" height=\"8\" name=w)\n"
                 "button(band=header text=\"Go\" x=\"0\" y=\"10\" width=\"60\" height=\"8\" action=1 name=b)\n"
                 "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"60\" height=\"16\")\n"
                 "column(band=detail id=2 name=n x=\"70\" y=\"0\" width=\"60\" height=\"16\")\n",
                 "htmltable(generatecss=1)\n", "\"a\" 1")),
        nullptr);
    const std::string page = PageText(1, 1);
    EXPECT_NE(page.find(" COLSPAN=3>Wide</TH>\r\n\r\n\r\n</TR>"), std::string::npos) << page;
    EXPECT_NE(page.find("    <TH>Go</TH>"), std::string::npos) << page;
}

TEST_F(Page, DataTableWithoutObjects)
{
    ASSERT_NE(Use("release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=20)\n"
                  "table(column=(type=char(20) name=emp_name dbname=\"employee.emp_name\") "
                  "column=(type=long name=n))\ndata(\"x&y\" 7)\n"),
              nullptr);
    EXPECT_EQ(PageText(0, 0), "<TABLE BORDER>\r\n<TR><TH>emp_name</TH><TH>n</TH></TR>"
                              "<TR><TD>x&amp;y</TD><TD>7</TD></TR></TABLE>\r\n");
}

// The rows n = 1 to 5 with names r1 to r5.
std::string FiveRows()
{
    std::string rows;
    for (int i = 1; i <= 5; ++i)
        rows += " \"r" + std::to_string(i) + "\" " + std::to_string(i);
    return rows;
}

TEST_F(Page, LinksAndControlNames)
{
    // Without "?" the arguments follow one; with one each starts with "&". A nameless object of
    // the detail band is no_name and its row, of another band no_name alone.
    ASSERT_NE(Use(Grid("text(band=header text=\"Top\" x=\"0\" y=\"0\" width=\"60\" height=\"16\" "
                       "html.link=\"h.htm\")\n"
                       "text(band=detail text=\"Go\" x=\"0\" y=\"0\" width=\"60\" height=\"16\" "
                       "html.link=\"a.htm\" html.linkargs=\"x='n' y='name'\")\n"
                       "text(band=detail text=\"More\" x=\"70\" y=\"0\" width=\"60\" height=\"16\" name=more "
                       "html.link=\"b.htm?p=1\" html.linkargs=\"x='n'\" html.linktarget=\"_top\")\n",
                       "", FiveRows())),
              nullptr);
    const std::string page = PageText(1, 1);
    EXPECT_NE(page.find("<A HREF=\"h.htm\" NAME=\"no_name\" >Top</A>"), std::string::npos) << page;
    EXPECT_NE(page.find("<A HREF=\"a.htm?x=1&y=r1\" NAME=\"no_name_0\" >Go</A>"), std::string::npos) << page;
    EXPECT_NE(page.find("<A HREF=\"a.htm?x=5&y=r5\" NAME=\"no_name_4\" >Go</A>"), std::string::npos) << page;
    EXPECT_NE(page.find("<A HREF=\"b.htm?p=1&x=3\" NAME=\"more_2\" TARGET= \"_top\">More</A>"), std::string::npos)
        << page;
}

TEST_F(Page, ObjectKinds)
{
    // Shapes and group boxes write nothing; a picture has its file with forward slashes and, for a
    // browser other than Navigator, no size attributes; a computed field writes its value; the
    // definition mode writes a computed field's source text.
    ASSERT_NE(
        Use(Grid(
            "rectangle(band=detail x=\"0\" y=\"0\" width=\"10\" height=\"10\" name=box)\n"
            "line(band=detail x1=\"0\" y1=\"0\" x2=\"10\" y2=\"10\" name=ln)\n"
            "groupbox(band=detail text=\"Frame\" x=\"0\" y=\"0\" width=\"10\" height=\"10\" name=gb)\n"
            "bitmap(band=header filename=\"img\\logo.gif\" x=\"0\" y=\"0\" width=\"20\" height=\"20\" name=p)\n"
            "compute(band=detail expression=\"n * 2\" name=twice x=\"30\" y=\"0\" width=\"20\" height=\"16\")\n",
            "", "\"a\" 21")),
        nullptr);
    std::string page = PageText(1, 1);
    EXPECT_NE(page.find("<IMG SRC=\"img/logo.gif\"\r\n onClick=\"return htmlrf.itemClicked(0, -1, 'p');\">"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(">42</TD>"), std::string::npos) << page;
    EXPECT_EQ(page.find("Frame"), std::string::npos) << page;
    grid_->view_flags |= 0x20; /* the grid shows its definition */
    page = PageText(1, 1);
    EXPECT_NE(page.find(">n * 2</TD>"), std::string::npos) << page;
    grid_->view_flags &= ~0x20u;
}

const char kWebGrid[] =
    "text(band=header text=\"Head\" x=\"0\" y=\"0\" width=\"60\" height=\"16\" name=t_1)\n"
    "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"60\" height=\"16\" tabsequence=10)\n";

TEST_F(Page, WebGridPageOrder)
{
    ASSERT_NE(Use(Grid(kWebGrid,
                       "htmlgen(browser=\"Mozilla/4.0 (compatible; MSIE 5.5; Windows)\" selflink=\"page.htm\" "
                       "selflinkargs=\"mode='n'\")\n",
                       "\"a\" 1 \"b\" 2", "htmlrf=yes")),
              nullptr);
    std::string head;
    const std::string page = PageText(0, 0, &head);
    EXPECT_EQ(head, "") << "no title line in web grid mode";
    const char* const order[] = {
        "<FORM  NAME=\"htmlrf_submitForm\" METHOD=\"POST\" ACTION=\"page.htm\">\r\n"
        "<INPUT TYPE=\"hidden\" NAME=\"mode\" VALUE=\"1\">\r\n"
        "<INPUT TYPE=\"hidden\" NAME=\"htmlrf_action\" VALUE=\"none\">\r\n"
        "<INPUT TYPE=\"hidden\" NAME=\"htmlrf_context\" VALUE=\"\">\r\n</FORM>\r\n",
        "htmlrf = new HTRF_RowframeClass(\"htmlrf\"",
        "htmlrf.context = \"(htmlrf 0)(",
        "var RF_shortDateFormat",
        "var RF_decimalChar",
        "htmlrf.cols[1] = new HTRF_ColumnClass(1,'name',RF_StringParse,RF_IsString,null,null,null,'name');",
        "<FORM  NAME=\"htmlrf_dataForm\" METHOD=\"\" ACTION=\"\" onSubmit=\"{return false;}\">",
        ">Head</SPAN>",
        // n has no object and no client function reads it: its values stay on the server.
        "htmlrf.rows[0] = new HTRF_RowClass(\"()\",0,\"a\",null);",
        "NAME=\"name_0\" VALUE=\"a\"",
        "htmlrf.rows[1] = new HTRF_RowClass(\"()\",0,\"b\",null);",
        "NAME=\"name_1\" VALUE=\"b\"",
        "</FORM>",
        "htmlrf.firstRow = 0; htmlrf.lastRow = 2 - 1;",
    };
    size_t at = 0;
    for (const char* part : order) {
        const size_t found = page.find(part, at);
        ASSERT_NE(found, std::string::npos) << "after " << at << ": " << part << "\n" << page;
        at = found + strlen(part);
    }
    // The page is one relative SPAN (Internet Explorer) as high as the header and two rows.
    EXPECT_EQ(
        page.rfind("\r\n<SPAN STYLE=\"position:relative; height:60; width:60;background-color:#ffffff\" >\r\n", 0),
        0u)
        << page.substr(0, 200);
}

TEST_F(Page, WebGridWithoutScript)
{
    // No script at all: the data form with the objects only; a paging button becomes a self link
    // that carries its action and the page's context.
    ASSERT_NE(
        Use(Grid(
            std::string(kWebGrid) +
                "button(band=header text=\"Next\" x=\"70\" y=\"0\" width=\"60\" height=\"16\" action=4 name=nx)\n"
                "button(band=header text=\"Sort\" x=\"140\" y=\"0\" width=\"60\" height=\"16\" action=3 name=st)\n"
                "button(band=header text=\"Del\" x=\"210\" y=\"0\" width=\"60\" height=\"16\" action=10 "
                "name=dl)\n",
            "htmlgen(generatejavascript=0 selflink=\"page.htm\")\n", "\"a\" 1", "htmlrf=yes")),
        nullptr);
    const std::string page = PageText(0, 0);
    EXPECT_EQ(page.find("<SCRIPT"), std::string::npos) << page;
    EXPECT_NE(page.find("<FORM  NAME=\"htmlrf_dataForm\""), std::string::npos) << page;
    std::string context = rfContextSealed(
        grid_, ("(htmlrf 0)(" + std::to_string(grid_->htmlgen->generation_sequence) + " )").c_str());
    for (size_t at = context.find(' '); at != std::string::npos; at = context.find(' ', at))
        context.replace(at, 1, "%20");
    EXPECT_NE(page.find("<A HREF=\"page.htm?htmlrf_action=PageNext&htmlrf_context=" + context +
                        "\" NAME=\"nx\" >Next</A>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("Sort"), std::string::npos) << page;
    EXPECT_EQ(page.find("Del"), std::string::npos) << "not an input form without script";
}

TEST_F(Page, SelfLinkArguments)
{
    struct Case {
        const char* settings;
        const char* url;
    };
    const Case cases[] = {
        {"selflink=\"p.htm?a=1\"", "p.htm?a=1&htmlrf_action=Retrieve"},
        {"selflink=\"p.htm\" selflinkargs=\"u='n' v='name'\"", "p.htm?u=1&v=a&htmlrf_action=Retrieve"},
        {"selflinkargs=\"u='n'\"", "****** ERROR NO SELF LINK SPECIFIED! ******?u=1&htmlrf_action=Retrieve"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(
            Use(Grid("button(band=header text=\"R\" x=\"0\" y=\"0\" width=\"60\" height=\"16\" action=2 name=r)\n"
                     "column(band=detail id=1 name=name x=\"0\" y=\"20\" width=\"60\" height=\"16\")\n",
                     std::string("htmlgen(generatejavascript=0 ") + c.settings + ")\n", "\"a\" 1", "htmlrf=yes")),
            nullptr);
        const std::string page = PageText(0, 0);
        EXPECT_NE(page.find(std::string("<A HREF=\"") + c.url + "&htmlrf_context="), std::string::npos)
            << c.settings << "\n"
            << page;
    }
}

TEST_F(Page, ScriptButtons)
{
    // With client script: a button calls the client object; a disabled one is written DISABLED.
    ASSERT_NE(
        Use(Grid(
            std::string(kWebGrid) +
                "button(band=header text=\"&Next\" x=\"70\" y=\"0\" width=\"60\" height=\"16\" action=4 name=nx)\n"
                "button(band=header text=\"Off\" x=\"140\" y=\"0\" width=\"60\" height=\"16\" action=0 "
                "enabled=no name=off)\n",
            "htmlgen(browser=\"Mozilla/4.0 (compatible; MSIE 5.5; Windows)\")\n", "\"a\" 1", "htmlrf=yes")),
        nullptr);
    const std::string page = PageText(0, 0);
    EXPECT_NE(page.find("<INPUT TYPE=\"button\" NAME=\"nx\" VALUE=\"Next\""), std::string::npos) << page;
    const size_t off = page.find("<INPUT TYPE=\"button\" NAME=\"off\" VALUE=\"Off\"");
    ASSERT_NE(off, std::string::npos) << page;
    EXPECT_NE(page.find(" DISABLED", off), std::string::npos) << page;
}

TEST_F(Page, Entries)
{
    char* html = reinterpret_cast<char*>(1);
    char* style = reinterpret_cast<char*>(1);
    EXPECT_EQ(rfGenerateHTMLForm(nullptr, &html, &style, "", 0, 0, 0, 0, 0), -5);
    EXPECT_EQ(html, nullptr);
    EXPECT_EQ(style, nullptr);
    EXPECT_EQ(rfGenerateHTMLForm(GetDesktopWindow(), &html, &style, "", 0, 0, 0, 0, 0), -5);

    ASSERT_NE(Use(Grid(kWebGrid, "", FiveRows())), nullptr);
    // The form: rows 2 to 3 inside a form posting to the action; the style text two blanks.
    ASSERT_EQ(rfHtmlFormGenerate(grid_, &html, &style, "post.asp", 2, 3, 0, 0), 0);
    const std::string form = html;
    EXPECT_STREQ(style, "  ");
    qwstg_fee(grid_->stg, html);
    qwstg_fee(grid_->stg, style);
    EXPECT_EQ(form.rfind("<FORM  NAME=\"\" METHOD=\"POST\" ACTION=\"post.asp\">\r\n", 0), 0u) << form;
    EXPECT_EQ(form.find("r1"), std::string::npos) << form;
    EXPECT_NE(form.find("NAME=\"name_1\" VALUE=\"r2\""), std::string::npos) << form;
    EXPECT_NE(form.find("NAME=\"name_2\" VALUE=\"r3\""), std::string::npos) << form;
    EXPECT_EQ(form.find("r4"), std::string::npos) << form;
    EXPECT_EQ(grid_->state_flags & RF_STATE_WEB_GENERATING, 0u);

    // Describe answers the page; a rich-text grid has no form but still a page (its data table).
    char* described = rfDescribeGrid(grid_, "rowframe.data.htmltable");
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(std::string(described), PageText(1, 0));
    qwstg_fee(grid_->stg, described);
    grid_->presentation_style = RF_STYLE_RICHTEXT;
    EXPECT_EQ(rfHtmlFormGenerate(grid_, &html, &style, "", 0, 0, 0, 0), -5);
    EXPECT_EQ(html, nullptr);
    EXPECT_EQ(PageText(0, 0).rfind("<TABLE BORDER>", 0), 0u);
}

TEST_F(Page, SaveAsHtml)
{
    ASSERT_NE(Use(Grid(kTwoColumns, "", "\"a\" 1", "htmlrf=yes")), nullptr);
    char folder[MAX_PATH], file[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    GetTempFileNameA(folder, "qwh", 0, file);
    auto read = [&] {
        HANDLE h = CreateFileA(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        std::string text(65536, '\0');
        DWORD n = 0;
        ReadFile(h, &text[0], static_cast<DWORD>(text.size()), &n, nullptr);
        CloseHandle(h);
        text.resize(n);
        return text;
    };
    // Type 14 ignores web grid mode (title line, plain table) and is the head and table alone;
    // type 16 keeps it (no title, the page script) inside a document of its own.
    const std::string script_end = "htmlrf.pageComplete();\r\n</SCRIPT>\r\n";
    EXPECT_EQ(rfSaveAsDispatch(grid_, file, 14), 1);
    std::string written = read();
    EXPECT_EQ(written.rfind("<title></title>\r\n<TABLE", 0), 0u) << written;
    EXPECT_EQ(written.find("<HTML>"), std::string::npos) << written;
    EXPECT_EQ(written.find("</BODY>"), std::string::npos) << written;
    EXPECT_EQ(rfSaveAsDispatch(grid_, file, 16), 1);
    written = read();
    EXPECT_EQ(written.rfind("<HTML>\n<BODY>\n<SCRIPT LANGUAGE=\"JavaScript\">", 0), 0u) << written;
    const std::string close = script_end + "\n</BODY>\n</HTML>\n";
    ASSERT_GT(written.size(), close.size());
    EXPECT_EQ(written.substr(written.size() - close.size()), close) << "the body's text, then the document's end";
    EXPECT_EQ(written.find("<HTML>", 1), std::string::npos);
    DeleteFileA(file);

    // No body from the generator, or a folder that does not exist: -1 and no file.
    RF_MODEL_HOOKS rows = rfModelHooks();
    rows.html_page_text = [](RF_INSTANCE*, int, int, RF_SYNTAX_WRITER*, RF_SYNTAX_WRITER*) {};
    const RF_MODEL_HOOKS saved = rfModelExchangeHooks(rows);
    for (long type : {14L, 16L})
        EXPECT_EQ(rfSaveAsDispatch(grid_, file, type), -1) << type;
    rfModelExchangeHooks(saved);
    EXPECT_EQ(GetFileAttributesA(file), INVALID_FILE_ATTRIBUTES) << "no file without a page";
    const std::string missing = std::string(folder) + "qw_no_such_folder\\page.html";
    EXPECT_EQ(rfSaveAsDispatch(grid_, missing.c_str(), 16), -1);
}

// Columns c (check box), r (radio buttons in two columns), l (drop-down list box), e (a list box
// whose column has no values), p (protected list box).
const char kControls[] =
    "release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=60)\n"
    "table(column=(type=char(10) name=c) column=(type=char(10) name=r "
    "values=\"one\t1/two\t2/three\t3/four\t4/five\t5/\")"
    " column=(type=char(10) name=l values=\"Red\tR/Blue\tB/\") column=(type=char(10) name=e)"
    " column=(type=char(10) name=p values=\"Red\tR/\"))\n"
    "column(band=detail id=1 name=c x=0 y=0 width=60 height=20 tabsequence=10 checkbox.text=\"&Yes\" "
    "checkbox.on=\"Y\""
    " checkbox.off=\"N\")\n"
    "column(band=detail id=2 name=r x=70 y=0 width=100 height=54 tabsequence=20 radiobuttons.columns=2)\n"
    "column(band=detail id=3 name=l x=180 y=0 width=60 height=20 tabsequence=30 ddlb.limit=0)\n"
    "column(band=detail id=4 name=e x=250 y=0 width=60 height=20 tabsequence=40 ddlb.limit=0)\n"
    "column(band=detail id=5 name=p x=320 y=0 width=60 height=20 tabsequence=50 ddlb.limit=0 protect=\"1\")\n";

TEST_F(Page, ColumnInputControls)
{
    ASSERT_NE(Use(std::string(kControls) + "data(\"X\" \"3\" \"B\" \"e1\" \"R\")\n"), nullptr);
    char* html = nullptr;
    char* style = nullptr;
    ASSERT_EQ(rfHtmlFormGenerate(grid_, &html, &style, "post.asp", 0, 0, 0, 0), 0);
    const std::string form = html;
    qwstg_fee(grid_->stg, html);
    qwstg_fee(grid_->stg, style);
    // A check box whose value is neither on nor off is unchecked, its label without the mark.
    EXPECT_NE(form.find("<INPUT TYPE=\"checkbox\" NAME=\"c_0\" VALUE=\"X\""), std::string::npos) << form;
    EXPECT_EQ(form.find("NAME=\"c_0\" VALUE=\"X\" CHECKED"), std::string::npos) << form;
    EXPECT_NE(form.find(">Yes"), std::string::npos) << form;
    // Two buttons a line: breaks before the third and the fifth; "three" is checked.
    const size_t first = form.find("<INPUT TYPE=\"radio\" NAME=\"r_0\" VALUE=\"1\"");
    ASSERT_NE(first, std::string::npos) << form;
    const std::string radios = form.substr(first, form.find("five", first) + 4 - first);
    EXPECT_NE(radios.find("two<BR>\r\n<INPUT TYPE=\"radio\" NAME=\"r_0\" CHECKED VALUE=\"3\""), std::string::npos)
        << radios;
    EXPECT_NE(radios.find("four<BR>\r\n<INPUT TYPE=\"radio\" NAME=\"r_0\" VALUE=\"5\""), std::string::npos)
        << radios;
    // The list box selects the display value; a list box without values is an edit; a
    // protected one is text.
    EXPECT_NE(form.find("<SELECT NAME=\"l_0\""), std::string::npos) << form;
    EXPECT_NE(form.find("<OPTION VALUE=\"B\" SELECTED>Blue"), std::string::npos) << form;
    EXPECT_NE(form.find("<INPUT TYPE=\"text\" NAME=\"e_0\" VALUE=\"e1\""), std::string::npos) << form;
    EXPECT_EQ(form.find("NAME=\"p_0\""), std::string::npos) << form;
    EXPECT_NE(form.find(">Red</TD>"), std::string::npos) << form;

    // Outside an input form the radio buttons and check box are disabled controls, the list box text.
    const std::string page = PageText(1, 1);
    EXPECT_NE(page.find("<INPUT TYPE=\"radio\" NAME=\"r_0\" VALUE=\"1\""), std::string::npos) << page;
    EXPECT_EQ(page.find("<SELECT"), std::string::npos) << page;
    EXPECT_NE(page.find(">Blue</TD>"), std::string::npos) << page;
}

TEST_F(Page, AbsolutePageContainerColours)
{
    struct Case {
        const char* colour;
        const char* browser;
        const char* container;
    };
    const char* const ie = "browser=\"Mozilla/4.0 (compatible; MSIE 5.5; Windows)\"";
    const char* const other = "htmlversion=\"4.0\"";
    const char* const navigator6 = "browser=\"Mozilla/5.0 (Windows; U) Gecko\"";
    const Case cases[] = {
        {"67108864", ie,
         "\r\n<SPAN STYLE=\"position:relative; height:40; width:60;background-color:buttonface\" >\r\n"},
        {"67108864", other,
         "\r\n<SPAN STYLE=\"position:relative; height:40; width:60;background-color:silver\" >\r\n"},
        {"536870912", ie,
         "\r\n<SPAN STYLE=\"position:relative; height:40; width:60;background-color:transparent\" >\r\n"},
        {"536870912", other, "\r\n<SPAN STYLE=\"position:relative; height:40; width:60\" >\r\n"},
        {"255", navigator6,
         "\r\n<DIV STYLE=\"position:relative; height:40; width:60;background-color:#ff0000\" >\r\n"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Use(std::string("release 9;\nrowframe(units=1 color=") + c.colour +
                      ")\nheader(height=20)\ndetail(height=20)\ntable(column=(type=char(20) name=name))\n"
                      "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"60\" height=\"16\")\n"
                      "htmlgen(" +
                      c.browser + ")\ndata(\"a\")\n"),
                  nullptr);
        const std::string page = PageText(1, 1);
        EXPECT_EQ(page.rfind(c.container, 0), 0u) << c.colour << " " << c.browser << "\n" << page.substr(0, 120);
        EXPECT_EQ(page.substr(page.size() - (c.browser == navigator6 ? 8 : 9)),
                  c.browser == navigator6 ? "</DIV>\r\n" : "</SPAN>\r\n");
    }
}

TEST_F(Page, NavigatorFourLayer)
{
    // Navigator 4 with layers: the page is one ILAYER with the grid's colour, no container.
    ASSERT_NE(
        Use(Grid(kWebGrid, "htmlgen(browser=\"Mozilla/4.7 [en] (Win98; I)\" netscapelayers=1)\n", "\"a\" 1")),
        nullptr);
    const std::string page = PageText(1, 1);
    EXPECT_NE(page.find("<ILAYER BGCOLOR=\"#ffffff\">\r\n"), std::string::npos) << page;
    EXPECT_EQ(page.find("position:relative"), std::string::npos) << page;
    EXPECT_EQ(page.substr(page.size() - 11), "</ILAYER>\r\n") << page;
}

}  // namespace

TEST_F(Page, AuthorTextsInScriptAreLiterals)
{
    // A code table entry, a constant display format and the check box values are the grid author's
    // texts: script literals, escaped, and inside an event attribute HTML-escaped as well.
    ASSERT_NE(Use("release 9;\nrowframe(units=1 htmlrf=yes)\nheader(height=20)\ndetail(height=20)\n"
                  "table(column=(type=char(10) name=c values=\"Bl~\"ue\tB\\/\") column=(type=char(2) name=k)"
                  " column=(type=long name=n))\n"
                  "column(band=detail id=1 name=c x=0 y=0 width=60 height=20 tabsequence=10 edit.codetable=yes "
                  "format=\"a~\"b\\c\")\n"
                  "column(band=detail id=3 name=n x=210 y=0 width=60 height=20 tabsequence=30 "
                  "editmask.mask=\"#~\"\\#\")\n"
                  "column(band=detail id=2 name=k x=70 y=0 width=60 height=20 tabsequence=20 checkbox.text=\"K\" "
                  "checkbox.on=\"Y'\" checkbox.off=\"N~\"\")\n"
                  "compute(band=detail expression=\"n + 1\" name=m format=\"x~\"y\" x=140 y=0 width=60 height=20)\n"
                  "htmlgen(browser=\"Mozilla/4.0 (compatible; MSIE 5.5; Windows)\" clientformatting=1 "
                  "clientcomputedfields=1)\n"
                  "data(\"B\\\" \"Y'\" 1)\n"),
              nullptr);
    const std::string page = PageText(0, 0);
    EXPECT_NE(page.find("htmlrf.cols[1].displayValue[0] = \"Bl\\\"ue\"; htmlrf.cols[1].dataValue[0] = \"B\\\\\";"),
              std::string::npos)
        << page;
    // A constant mask and constant formats as literals, no functions of them.
    EXPECT_NE(page.find("RF_FormatNumber, \"#\\\"\\\\#\", \"#\\\"\\\\#\", htmlrf.cols[3]);"), std::string::npos)
        << page;
    EXPECT_NE(page.find(", \"a\\\"b\\\\c\", "), std::string::npos) << page;
    EXPECT_NE(page.find(", \"x\\\"y\")"), std::string::npos) << page;
    EXPECT_EQ(page.find("_dispformat"), std::string::npos) << page;
    EXPECT_NE(page.find("htmlrf.setCheckboxValue(this, 'Y\\'', 'N\\&quot;');"), std::string::npos) << page;
}

TEST_F(Page, AbsoluteBandsStackByPageHeight)
{
    // Header 20 and two detail rows of 20 (pixels): the band SPANs at 0, 20 and 40; the container
    // as high as the three and as wide as the widest object's right edge (30 + 100); a summary of
    // height 0 adds nothing.
    ASSERT_NE(Use("release 9;\nrowframe(units=1 color=16777215)\nheader(height=20)\nsummary(height=0)\n"
                  "footer(height=0)\ndetail(height=20)\ntable(column=(type=char(20) name=name))\n"
                  "text(band=header text=\"H\" x=\"0\" y=\"0\" width=\"60\" height=\"16\" name=t)\n"
                  "column(band=detail id=1 name=name x=\"30\" y=\"2\" width=\"100\" height=\"16\")\n"
                  "htmlgen(browser=\"Mozilla/4.0 (compatible; MSIE 5.5; Windows)\")\ndata(\"a\" \"b\")\n"),
              nullptr);
    const std::string page = PageText(1, 1);
    EXPECT_EQ(page.rfind("\r\n<SPAN STYLE=\"position:relative; height:60; width:130;", 0), 0u) << page;
    // One SPAN a band pass, each as wide as its own objects reach, the objects inside at their own y.
    size_t at = 0;
    for (const char* band : {"STYLE=\"position:absolute; top:0; width:60; height:20\"",
                             "STYLE=\"position:absolute; top:20; width:130; height:20\"",
                             "STYLE=\"position:absolute; top:40; width:130; height:20\""}) {
        at = page.find(band, at);
        ASSERT_NE(at, std::string::npos) << band << "\n" << page;
        at = page.find("left:", at);
    }
    EXPECT_NE(page.find("STYLE=\"position:absolute; left:30; top:2; width:100\">b</SPAN>"), std::string::npos)
        << page;
    EXPECT_EQ(page.find("top:60"), std::string::npos) << "the summary of height 0 moves nothing\n" << page;
    EXPECT_LT(page.find(">a<"), page.find(">b<")) << page;
}

TEST_F(Page, GridPresentationTable)
{
    // The grid presentation writes a bordered table; the header's pass writes heading cells, a
    // button's among them without a class or a style.
    ASSERT_NE(Use("release 9;\nrowframe(units=1 processing=1)\nheader(height=20)\ndetail(height=20)\n"
                  "table(column=(type=char(20) name=name))\n"
                  "text(band=header text=\"Name\" x=\"0\" y=\"0\" width=\"60\" height=\"16\" name=t)\n"
                  "button(band=header text=\"Go\" x=\"70\" y=\"0\" width=\"60\" height=\"16\" action=0 name=b)\n"
                  "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"60\" height=\"16\")\n"
                  "data(\"a\")\n"),
              nullptr);
    ASSERT_EQ(grid_->presentation_style, RF_STYLE_GRID);
    const std::string page = PageText(1, 1);
    EXPECT_NE(page.find("<TABLE BORDER"), std::string::npos) << page;
    const size_t heading = page.find("<TH");
    ASSERT_NE(heading, std::string::npos) << page;
    EXPECT_LT(heading, page.find(">a<")) << page;
    const size_t button = page.find("Go");
    ASSERT_NE(button, std::string::npos) << page;
    const size_t cell = page.rfind("<TH", button);
    ASSERT_NE(cell, std::string::npos) << page;
    const std::string tag = page.substr(cell, page.find('>', cell) - cell);
    EXPECT_EQ(tag.find("CLASS"), std::string::npos) << tag;
    EXPECT_EQ(tag.find("STYLE"), std::string::npos) << tag;
}

TEST_F(Page, AbsoluteRowGrowthMovesTheNextRow)
{
    // A growing column of five characters a line (35 pixels, 7 a character) needs two more lines of
    // 16 for "abc def ghi" in row 1: row 2's band starts 32 lower, at 20 + 20 + 32.
    ASSERT_NE(Use("release 9;\nrowframe(units=1 color=16777215)\nheader(height=20)\nsummary(height=0)\n"
                  "footer(height=0)\ndetail(height=20 height.autosize=yes)\ntable(column=(type=char(20) name=name))\n"
                  "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"35\" height=\"16\" height.autosize=yes "
                  "font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n"
                  "htmlgen(browser=\"Mozilla/4.0 (compatible; MSIE 5.5; Windows)\")\ndata(\"abc def ghi\" \"b\")\n"),
              nullptr);
    const std::string page = PageText(1, 1);
    const size_t first = page.find("STYLE=\"position:absolute; top:20;");
    ASSERT_NE(first, std::string::npos) << page;
    EXPECT_NE(page.find("STYLE=\"position:absolute; top:72;", first), std::string::npos) << page;
}

TEST_F(Page, AbsoluteThreeUpDetailStopsAtThePagesLastRow)
{
    // Three rows a detail line (columns at x 0, 100 and 200, rows 1 to 3 of the line) and five rows:
    // the first line writes rows 1 to 3, the second rows 4 and 5 and no object for the third place,
    // as the page ends after its second row.
    ASSERT_NE(Use("release 9;\nrowframe(units=1 color=16777215 rows_per_detail=3)\nheader(height=0)\nsummary(height=0)\n"
                  "footer(height=0)\ndetail(height=20)\ntable(column=(type=char(20) name=name))\n"
                  "column(band=detail id=1 row_in_detail=1 name=c1 x=\"0\" y=\"2\" width=\"90\" height=\"16\")\n"
                  "column(band=detail id=1 row_in_detail=2 name=c2 x=\"100\" y=\"2\" width=\"90\" height=\"16\")\n"
                  "column(band=detail id=1 row_in_detail=3 name=c3 x=\"200\" y=\"2\" width=\"90\" height=\"16\")\n"
                  "htmlgen(browser=\"Mozilla/4.0 (compatible; MSIE 5.5; Windows)\")\n"
                  "data(\"r1\" \"r2\" \"r3\" \"r4\" \"r5\")\n"),
              nullptr);
    ASSERT_EQ(grid_->rows_per_detail, 3);
    const std::string page = PageText(1, 1);
    const size_t second = page.find("STYLE=\"position:absolute; top:20;");
    ASSERT_NE(second, std::string::npos) << page;
    const std::string first = page.substr(0, second), last = page.substr(second);
    for (const char* cell : {"left:0; top:2; width:90\">r1<", "left:100; top:2; width:90\">r2<",
                             "left:200; top:2; width:90\">r3<"})
        EXPECT_NE(first.find(cell), std::string::npos) << cell << "\n" << page;
    EXPECT_NE(last.find("left:0; top:2; width:90\">r4<"), std::string::npos) << page;
    EXPECT_NE(last.find("left:100; top:2; width:90\">r5<"), std::string::npos) << page;
    EXPECT_EQ(last.find("left:200"), std::string::npos) << "no third place on the last line\n" << page;
    EXPECT_EQ(page.find("top:40"), std::string::npos) << "two detail lines\n" << page;
}
