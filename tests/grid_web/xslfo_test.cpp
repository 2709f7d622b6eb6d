// The XSL-FO export: the writer's lengths, escapes, page masters and SVG marks against the texts
// worked out from their rules, the cells' fonts and line estimate, and whole documents of small
// grids through Describe's DATA.XSLFO and SaveAs type 18 (page breaks, the page count).
#include "grid/data/data.h"
#include "grid/export/export.h"
#include "grid/export/xslfo/xslfo.h"
#include "grid/model/model.h"
#include "tests/support/grid_host.h"

#include <gtest/gtest.h>

#include <msxml2.h>
#include <objbase.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

using namespace qw::grid::xslfo;

namespace {

std::string Grid(const std::string& objects, const char* units = "2", const std::string& data = "",
                 const char* detail = "detail(height=250)")
{
    return std::string("release 9;\nrowframe(units=") + units +
           " color=16777215)\nheader(height=250)\nsummary(height=0)\nfooter(height=0)\n" + detail +
           "\ntable(column=(type=char(40) name=name) column=(type=long name=n))\n" + objects +
           (data.empty() ? std::string() : "data(" + data + ")\n");
}

const char kColumn[] = "column(band=detail id=1 name=name x=\"100\" y=\"0\" width=\"1000\" height=\"200\" "
                       "font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n";

class XslFo : public ::testing::Test {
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
    // The grid's document; every one is also left in xslfo_out (beside the test program) as
    // <test>_<n>.fo, which an XSL-FO processor formats on the build machine afterwards.
    std::string Document()
    {
        char* text = nullptr;
        size_t capacity = 0, length = 0;
        rfRenderXSLFO(grid_, grid_->stg, grid_->stg_pool, &text, &capacity, &length);
        std::string out = text ? text : "";
        qwstg_fee(grid_->stg, text);
        if (!out.empty()) {
            CreateDirectoryA("xslfo_out", nullptr);
            const std::string file = std::string("xslfo_out\\") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                                     std::to_string(++documents_) + ".fo";
            if (FILE* f = fopen(file.c_str(), "wb")) {
                fwrite(out.data(), 1, out.size(), f);
                fclose(f);
            }
        }
        return out;
    }
    int documents_ = 0;
    // What a writer's operation writes into the body.
    template <class Op>
    std::string Written(Op op)
    {
        CrfXSLFO writer(grid_);
        op(writer);
        return writer.body.text ? writer.body.text : "";
    }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
    }
    RF_INSTANCE* grid_ = nullptr;
};

TEST_F(XslFo, LengthsAndResolution)
{
    ASSERT_NE(Use(Grid(kColumn)), nullptr);
    const int16_t dpi = grid_->device_dpi_y;
    {
        CrfXSLFO writer(grid_);
        EXPECT_EQ(grid_->device_dpi_y, 1000);
        EXPECT_EQ(grid_->screen_dpi_x, 1000);
        const struct {
            long value;
            const char* text;
        } cases[] = {{1500, "1.500in"}, {5, "0.005in"}, {8500, "8.500in"}, {-1500, "-1.500in"}, {-5, "-.005in"}};
        for (const auto& c : cases)
            EXPECT_EQ(writer.LengthText(c.value), c.text) << c.value;
    }
    EXPECT_EQ(grid_->device_dpi_y, dpi);
    // A grid of pixels keeps its lengths in pixels of its screen: 96 a inch here, as inches.
    ASSERT_NE(Use(Grid(kColumn, "1")), nullptr);
    grid_->screen_dpi_x = grid_->screen_dpi_y = 96;
    CrfXSLFO pixels(grid_);
    EXPECT_EQ(pixels.LengthText(96), "1.000in");
    EXPECT_EQ(pixels.LengthText(1500), "15.625in");
    EXPECT_EQ(pixels.GridLength(10000), 960) << "ten inches";
    EXPECT_EQ(pixels.Thousandths(960), 10000);
}

TEST_F(XslFo, TextEscapes)
{
    ASSERT_NE(Use(Grid(kColumn)), nullptr);
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"a & b", "a &amp; b"},
        {"x&nbsp;y &amp;", "x&nbsp;y &amp;"},
        {"1 < 2 > 0 \"q\"", "1 &lt; 2 &gt; 0 &quot;q&quot;"},
        {"p <fo:page-number/> of <fo:page-count/>", "p <fo:page-number/> of <fo:page-count/>"},
        {"caf\xE9\r\n", "caf\xC3\xA9\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written([&](CrfXSLFO& w) { w.WriteText(c.text, 1252, 0); }), c.written) << c.text;
    EXPECT_EQ(Written([&](CrfXSLFO& w) { w.WriteText("t", 1252, 3); }), "\r\nt\r\n");
}

TEST_F(XslFo, MarksAndLines)
{
    ASSERT_NE(Use(Grid(kColumn)), nullptr);
    RF_HTML_STYLE style;
    qw::grid::web::rfHtmlStyleInit(&style);
    snprintf(style.font, sizeof style.font, "10pt Helvetica");
    // Scaled to a 10-point font, without 3D: the box is 10pt square, the tick 2,5 3,7 8,1.
    const std::string box = Written([&](CrfXSLFO& w) { w.CheckBox(&style, 1, 0, 1); });
    EXPECT_NE(box.find("<svg:rect x=\"0\" y=\"0\" width=\"10pt\" height=\"10pt\"/>"), std::string::npos) << box;
    EXPECT_NE(box.find("<svg:polyline points=\"2,5 3,7 8,1\"/>"), std::string::npos) << box;
    const std::string off = Written([&](CrfXSLFO& w) { w.CheckBox(&style, 0, 1, 0); });
    EXPECT_EQ(off.find("svg:line"), std::string::npos) << off;
    const std::string radio = Written([&](CrfXSLFO& w) { w.RadioButton(&style, 1, 0, 1); });
    EXPECT_NE(radio.find("<svg:circle cx=\"5\" cy=\"5\" r=\"4\"/>"), std::string::npos) << radio;
    EXPECT_NE(radio.find("<svg:circle cx=\"5\" cy=\"5\" r=\"1\" fill=\"black\"/>"), std::string::npos) << radio;
    // A box 1 inch wide and 0.1 inch high: the line is horizontal.
    style.width = 1000;
    style.height = 100;
    const std::string line = Written([&](CrfXSLFO& w) { w.Line(&style); });
    EXPECT_NE(line.find("<svg:line x1=\"0\" y1=\"0\" x2=\"1.000in\" y2=\"0.000in\"/>"), std::string::npos) << line;
}

TEST_F(XslFo, PageMasters)
{
    ASSERT_NE(Use(Grid(kColumn)), nullptr);
    struct Case {
        long width, footer;
        const char* expected;
    };
    const Case cases[] = {
        {7900, 0,
         "<fo:simple-page-master\r\nmargin-right=\"0.25in\" margin-left=\"0.25in\" margin-bottom=\"0.25in\" "
         "margin-top=\"0.25in\"\r\npage-width=\"8.500in\" page-height=\"11.000in\" master-name=\"first\">\r\n"
         "<fo:region-body background-color=\"#ffffff\"/>\r\n<fo:region-before/>\r\n</fo:simple-page-master>\r\n"},
        {9000, 500,
         "<fo:simple-page-master\r\nmargin-right=\"0.25in\" margin-left=\"0.25in\" margin-top=\"0.25in\"\r\n"
         "page-width=\"9.500in\" page-height=\"11.000in\" master-name=\"first\">\r\n"
         "<fo:region-body background-color=\"#ffffff\" margin-bottom=\"0.500in\"/>\r\n"
         "<fo:region-before/>\r\n<fo:region-after extent=\"0.500in\"/>\r\n</fo:simple-page-master>\r\n"},
    };
    for (const Case& c : cases) {
        CrfXSLFO writer(grid_);
        RF_HTML_BUFFER out{};
        writer.BeginDocument(&out, c.width, 10000, c.footer);
        const std::string text = out.text ? out.text : "";
        qw::grid::web::rfHtmlBufFree(&out);
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<fo:root xmlns:fo=\"", 0), 0u) << text;
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
}

TEST_F(XslFo, CellFontsAndLineEstimate)
{
    // A 10-point column 1 inch wide: 138 thousandths high, 82 wide a character, 12 characters a
    // line; "alpha beta gamma delta" breaks after "beta" into two lines when the detail grows.
    ASSERT_NE(Use(Grid(kColumn, "2", "\"alpha beta gamma delta\" 1", "detail(height=250 height.autosize=yes)")),
              nullptr);
    CrfXSLFOAbsPositionRenderer renderer;
    renderer.Begin(grid_);
    renderer.BeginRow(0, 0);
    RF_GOB* column = grid_->detail_band->first_object;
    RF_HTML_STYLE style;
    qw::grid::web::rfHtmlStyleInit(&style);
    char text[256] = {};
    rfXslfoRenderObject(&renderer, column, &style, text, 0, 0);
    EXPECT_STREQ(text, "alpha beta gamma delta");
    EXPECT_STREQ(style.font, "10pt Helvetica");
    EXPECT_EQ(style.fontPixelHeight, 138);
    EXPECT_EQ(style.charWidth, 82);
    EXPECT_EQ(style.height, 400);
    EXPECT_EQ(renderer.bandBottom, 400);
}

TEST_F(XslFo, Documents)
{
    // A header text, a column per row and a footer with the page count; rows of 6 inches make a
    // page each (ten inches of flow a page).
    ASSERT_NE(Use(Grid(std::string(kColumn) +
                           "text(band=header text=\"Save && &Exit\" x=\"0\" y=\"0\" width=\"2000\" height=\"200\" "
                           "name=t font.face=\"Times New Roman\" font.height=\"-12\" font.family=\"1\")\n"
                           "compute(band=footer expression=\"'of ' + pagecount()\" x=\"0\" y=\"0\" width=\"2000\" "
                           "height=\"200\" name=pc font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n"
                           "button(band=header text=\"Sort\" x=\"3000\" y=\"0\" width=\"500\" height=\"200\" "
                           "action=3 name=b)\n",
                       "2", "\"r1\" 1 \"r2\" 2 \"r3\" 3", "detail(height=6000)")),
              nullptr);
    grid_->footer_band->height = 300;
    const std::string doc = Document();
    size_t breaks = 0;
    for (size_t at = doc.find("<fo:block break-before=\"page\"/>"); at != std::string::npos;
         at = doc.find("<fo:block break-before=\"page\"/>", at + 1))
        ++breaks;
    EXPECT_EQ(breaks, 2u) << doc;
    EXPECT_NE(doc.find(">of 3</fo:block>"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("<fo:page-count/>"), std::string::npos);
    EXPECT_NE(doc.find(">Save &amp; Exit</fo:block>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("font-size=\"12pt\" font-family=\"Times\""), std::string::npos) << doc;
    EXPECT_EQ(doc.find("Sort"), std::string::npos) << doc;
    // The order: masters, page sequence, header, footer, flow; the rows in the flow.
    const size_t before = doc.find("<fo:static-content flow-name=\"xsl-region-before\">");
    const size_t after = doc.find("<fo:static-content flow-name=\"xsl-region-after\">");
    const size_t flow = doc.find("<fo:flow flow-name=\"xsl-region-body\">");
    ASSERT_NE(before, std::string::npos);
    EXPECT_LT(doc.find("<fo:page-sequence master-reference=\"psmRF\">"), before);
    EXPECT_LT(before, after);
    EXPECT_LT(after, flow);
    EXPECT_LT(flow, doc.find(">r3</fo:block>"));
    EXPECT_NE(doc.find("</fo:flow>\r\n</fo:page-sequence>\r\n</fo:root>\r\n"), std::string::npos);

    // Describe answers the same document; SaveAs type 18 writes it.
    char* described = rfDescribeGrid(grid_, "rowframe.data.xslfo");
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(std::string(described), doc);
    qwstg_fee(grid_->stg, described);
    char folder[MAX_PATH], file[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    GetTempFileNameA(folder, "qwf", 0, file);
    EXPECT_EQ(rfSaveAsDispatch(grid_, file, 18), 3);
    HANDLE h = CreateFileA(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), doc.size());
    CloseHandle(h);
    DeleteFileA(file);
}

TEST_F(XslFo, NothingForAGridWithoutPage)
{
    ASSERT_NE(Use(Grid(kColumn)), nullptr);
    grid_->presentation_style = RF_STYLE_RICHTEXT;
    EXPECT_EQ(Document(), "");
    char folder[MAX_PATH], file[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    snprintf(file, sizeof file, "%sqw_none.fo", folder);
    DeleteFileA(file);
    EXPECT_EQ(rfSaveAsDispatch(grid_, file, 18), -1);
    EXPECT_EQ(GetFileAttributesA(file), INVALID_FILE_ATTRIBUTES);
}

// The system's XML parser reads the document whole (a document that parses has balanced elements,
// quoted attributes and escaped texts).
TEST_F(XslFo, DocumentIsWellFormedXml)
{
    ASSERT_NE(
        Use(Grid(
            std::string(kColumn) +
                "text(band=header text=\"A < B & ~\"C~\"\" x=\"0\" y=\"0\" width=\"2000\" height=\"200\" name=t "
                "font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n"
                "line(band=detail x1=\"0\" y1=\"210\" x2=\"1000\" y2=\"210\" name=l)\n"
                "button(band=detail text=\"Go\" x=\"1200\" y=\"0\" width=\"500\" height=\"200\" action=0 "
                "name=b)\n",
            "2", "\"x<y&z\" 1 \"caf\xE9\" 2")),
        nullptr);
    const std::string doc = Document();
    ASSERT_FALSE(doc.empty());
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    IXMLDOMDocument* dom = nullptr;
    CLSID parser{};
    HRESULT hr = CLSIDFromProgID(L"Msxml2.DOMDocument.3.0", &parser);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(parser, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                              reinterpret_cast<void**>(&dom));
    if (FAILED(hr) || !dom) {
        CoUninitialize();
        GTEST_SKIP() << "no XML parser in this system";
    }
    // The parser takes the text as UTF-16: the document's UTF-8 bytes decoded.
    const int n = MultiByteToWideChar(CP_UTF8, 0, doc.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, doc.c_str(), -1, wide.data(), n);
    const size_t prolog = wide.find(L"?>");
    BSTR text = SysAllocString(wide.c_str() + (prolog == std::wstring::npos ? 0 : prolog + 2));
    VARIANT_BOOL ok = VARIANT_FALSE;
    dom->loadXML(text, &ok);
    std::string reason;
    if (ok != VARIANT_TRUE) {
        IXMLDOMParseError* error = nullptr;
        if (SUCCEEDED(dom->get_parseError(&error)) && error) {
            BSTR why = nullptr;
            long line = 0;
            error->get_reason(&why);
            error->get_line(&line);
            char buffer[512] = {};
            WideCharToMultiByte(CP_UTF8, 0, why ? why : L"", -1, buffer, sizeof buffer - 1, nullptr, nullptr);
            reason = std::string(buffer) + " at line " + std::to_string(line);
            SysFreeString(why);
            error->Release();
        }
    }
    SysFreeString(text);
    dom->Release();
    CoUninitialize();
    EXPECT_EQ(ok, VARIANT_TRUE) << reason << "\n" << doc;
}

}  // namespace

namespace {

// A block container of a document: its left and top, and what it holds up to its end.
struct Container {
    std::string left, top, content;
};

// The block containers of the document that hold the text (every one for an empty text), in
// document order.
std::vector<Container> Containers(const std::string& doc, const std::string& holding)
{
    std::vector<Container> found;
    const std::string open = "<fo:block-container", close = "</fo:block-container>";
    for (size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at + 1)) {
        const size_t tag_end = doc.find('>', at);
        const size_t end = doc.find(close, tag_end);
        const size_t inner = doc.find(open, tag_end);
        if (end == std::string::npos || (inner != std::string::npos && inner < end))
            continue; /* a container around others */
        const std::string tag = doc.substr(at, tag_end - at);
        auto attribute = [&](const char* name) {
            const std::string key = std::string(" ") + name + "=\"";
            const size_t k = tag.find(key);
            return k == std::string::npos ? std::string() : tag.substr(k + key.size(), tag.find('"', k + key.size()) - k - key.size());
        };
        Container c{attribute("left"), attribute("top"), doc.substr(tag_end + 1, end - tag_end - 1)};
        if (holding.empty() || c.content.find(holding) != std::string::npos)
            found.push_back(c);
    }
    return found;
}

double Inches(const std::string& length) { return atof(length.c_str()); }

// Documents of every object kind for the XSL-FO processor (the reader script formats them and
// checks their pages and texts): check boxes with on, off and null values, radio buttons under
// each other, a line, a button, an accelerator mark, a transparent text on a coloured band, and a
// landscape page.
TEST_F(XslFo, DocumentsOfEveryKind)
{
    const std::string objects =
        "column(band=detail id=1 name=c x=\"0\" y=\"0\" width=\"1000\" height=\"200\" checkbox.text=\"Done\" "
        "checkbox.on=\"Y\" checkbox.off=\"N\" font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n"
        "column(band=detail id=2 name=r x=\"1200\" y=\"0\" width=\"1500\" height=\"700\" radiobuttons.columns=1 "
        "font.face=\"Courier New\" font.height=\"-10\" font.family=\"3\")\n"
        "line(band=detail x1=\"0\" y1=\"750\" x2=\"2700\" y2=\"750\" name=l)\n"
        "text(band=header text=\"&Save\" x=\"0\" y=\"0\" width=\"1000\" height=\"200\" name=t background.mode=\"1\" "
        "font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n"
        "button(band=header text=\"Go\" x=\"1200\" y=\"0\" width=\"500\" height=\"200\" action=0 name=b)\n"
        "button(band=header text=\"Get\" x=\"1800\" y=\"0\" width=\"500\" height=\"200\" action=1 name=g)\n"
        "text(band=header text=\"Cour\" x=\"2400\" y=\"0\" width=\"600\" height=\"200\" name=f1 "
        "font.face=\"Courier New\" font.height=\"-10\" font.family=\"3\")\n"
        "text(band=header text=\"Sym\" x=\"3100\" y=\"0\" width=\"600\" height=\"200\" name=f2 "
        "font.face=\"Symbol\" font.height=\"-10\" font.family=\"5\")\n"
        "text(band=header text=\"Wing\" x=\"3800\" y=\"0\" width=\"600\" height=\"200\" name=f3 "
        "font.face=\"Wingdings\" font.height=\"-10\")\n";
    const std::string syntax =
        "release 9;\nrowframe(units=2 color=16777215)\nheader(height=250 color=\"65535\")\nsummary(height=0)\n"
        "footer(height=0)\ndetail(height=800)\n"
        "table(column=(type=char(1) name=c) column=(type=char(1) name=r values=\"One\t1/Two\t2/Three\t3/\"))\n" +
        objects + "data(\"Y\" \"1\" \"N\" \"2\" null \"3\")\n";
    ASSERT_NE(Use(syntax), nullptr);
    const std::string portrait = Document();
    EXPECT_NE(portrait.find(">Save</fo:block>"), std::string::npos) << portrait;
    // The transparent text on the yellow header: a transparent container bordered in the band's colour.
    EXPECT_NE(portrait.find("<fo:block-container background-color=\"transparent\" border-style=\"solid\" "
                            "border-width=\"0.001in\" border-color=\"#ffff00\" position=\"absolute\" left=\"0.000in\""),
              std::string::npos)
        << portrait;
    // The faces an XSL-FO processor knows: Courier (a modern face), Symbol (a decorative one), and
    // ZapfDingbats for Wingdings.
    for (const char* family : {"font-family=\"Courier\"", "font-family=\"Symbol\"", "font-family=\"ZapfDingbats\""})
        EXPECT_NE(portrait.find(family), std::string::npos) << family << "\n" << portrait;
    // The check boxes of the rows Y, N and null: an 8-unit box each, the cross of the on mark in
    // the first alone, the label "Done" 0.1 inch right of the 0.1-inch mark.
    const std::vector<Container> boxes = Containers(portrait, "<svg:rect x=\"0\" y=\"0\" width=\"8\" height=\"8\"/>");
    ASSERT_EQ(boxes.size(), 3u) << portrait;
    const char kCross[] = "<svg:line x1=\"0\" y1=\"0\" x2=\"8\" y2=\"8\"/>";
    EXPECT_NE(boxes[0].content.find(kCross), std::string::npos) << boxes[0].content;
    EXPECT_EQ(boxes[1].content.find("svg:line"), std::string::npos) << boxes[1].content;
    EXPECT_EQ(boxes[2].content.find("svg:line"), std::string::npos) << boxes[2].content;
    const std::vector<Container> done = Containers(portrait, ">Done</fo:block>");
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(boxes[0].left, "0.000in");
    EXPECT_EQ(done[0].left, "0.200in");
    EXPECT_EQ(done[0].top, boxes[0].top);
    // The radio buttons of the first row (value One of three entries in one column): six
    // containers, the three marks one below the other 0.2 inch apart, then the three labels beside
    // them 0.2 inch to the right; the mark of One alone filled.
    std::vector<Container> radios;
    for (const Container& c : Containers(portrait, ""))
        if (c.content.find("<svg:circle cx=\"5\" cy=\"5\" r=\"4\"/>") != std::string::npos ||
            c.content.find(">One\r\n") != std::string::npos || c.content.find(">Two\r\n") != std::string::npos ||
            c.content.find(">Three\r\n") != std::string::npos)
            radios.push_back(c);
    ASSERT_GE(radios.size(), 6u) << portrait;
    const double top = Inches(radios[0].top);
    const struct {
        const char* left;
        double below;
        const char* holds;
    } expected[] = {{"1.200in", 0.0, "fill=\"black\""}, {"1.200in", 0.2, "r=\"4\"/>"}, {"1.200in", 0.4, "r=\"4\"/>"},
                    {"1.400in", 0.0, ">One\r\n"},    {"1.400in", 0.2, ">Two\r\n"}, {"1.400in", 0.4, ">Three\r\n"}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(radios[i].left, expected[i].left);
        EXPECT_NEAR(Inches(radios[i].top) - top, expected[i].below, 0.0005);
        EXPECT_NE(radios[i].content.find(expected[i].holds), std::string::npos) << radios[i].content;
    }
    EXPECT_EQ(radios[1].content.find("fill=\"black\""), std::string::npos) << "Two is not the value";
    EXPECT_EQ(radios[2].content.find("fill=\"black\""), std::string::npos) << "Three is not the value";
    ASSERT_NE(Use(syntax + "rowframe(print.orientation=1)\n"), nullptr);
    EXPECT_NE(Document().find("page-width=\"11.000in\" page-height=\"8.500in\""), std::string::npos);
}

}  // namespace

namespace {

// A group that starts a new page, with a header 3 inches high: one page a group, a page break
// between the groups and none after the last row.
TEST_F(XslFo, GroupsOnNewPages)
{
    ASSERT_NE(Use("release 9;\nrowframe(units=2 color=16777215)\nheader(height=0)\nsummary(height=0)\nfooter(height=0)\n"
                  "detail(height=250)\ntable(column=(type=char(40) name=name) column=(type=long name=n))\n"
                  "group(level=1 header.height=3000 trailer.height=250 by=(\"name\") newpage=yes)\n"
                  "column(band=header.1 id=1 name=name x=\"0\" y=\"0\" width=\"2000\" height=\"200\" "
                  "font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n"
                  "column(band=detail id=2 name=n x=\"0\" y=\"0\" width=\"1000\" height=\"200\" "
                  "font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n"
                  "data(\"alpha\" 1 \"alpha\" 2 \"beta\" 3)\n"),
              nullptr);
    const std::string doc = Document();
    size_t breaks = 0;
    for (size_t at = doc.find("break-before=\"page\""); at != std::string::npos;
         at = doc.find("break-before=\"page\"", at + 1))
        ++breaks;
    EXPECT_EQ(breaks, 1u) << doc;
    EXPECT_LT(doc.find(">alpha</fo:block>"), doc.find(">beta</fo:block>")) << doc;
}

}  // namespace

namespace {

// A GIF of one white pixel, the picture the documents below name; the processor reads it beside
// the document.
void WritePicture(const char* name)
{
    static const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00,
                                         0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                                         0x00, 0x02, 0x01, 0x44, 0x00, 0x3B};
    CreateDirectoryA("xslfo_out", nullptr);
    CreateDirectoryA("xslfo_out\\img", nullptr);
    if (FILE* f = fopen((std::string("xslfo_out\\") + name).c_str(), "wb")) {
        fwrite(kGif, 1, sizeof kGif, f);
        fclose(f);
    }
}

// Pictures stand in the flow one below the other: each placed by a table whose first column
// indents it by x and whose first row moves it down from the bottom of the picture before. Under
// a header of 0.25 inch (the body begins below it) the picture at y 0.1 gets a spacer of 0.1 and
// ends at 0.85 on the page; the computed bitmap at y 0.8 (1.05 on the page) a spacer of 0.2. A
// Retrieve button with the default picture is Retrieve.gif in a silver outset block and leaves
// the pictures' bottom alone; an invisible text is not written but its right edge (9 inches)
// makes the page 9.5 inches wide.
TEST_F(XslFo, PicturesButtonsAndHiddenObjects)
{
    for (const char* name : {"img\\pic.gif", "pic2.gif", "Retrieve.gif"})
        WritePicture(name);
    ASSERT_NE(Use(Grid("text(band=header text=\"Top\" x=\"0\" y=\"0\" width=\"1000\" height=\"200\" name=t "
                       "font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n"
                       "bitmap(band=detail filename=\"img\\pic.gif\" x=\"500\" y=\"100\" width=\"1000\" "
                       "height=\"500\" name=p)\n"
                       "compute(band=detail expression=\"bitmap('pic2.gif')\" x=\"200\" y=\"800\" width=\"800\" "
                       "height=\"400\" name=cb)\n"
                       "button(band=detail text=\"Get\" x=\"3000\" y=\"100\" width=\"600\" height=\"300\" action=1 "
                       "defaultpicture=yes name=g)\n"
                       "text(band=detail text=\"Hidden\" x=\"7000\" y=\"100\" width=\"2000\" height=\"200\" "
                       "visible=\"0\" name=h font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n",
                       "2", "\"r1\" 1", "detail(height=2000)")),
              nullptr);
    const std::string doc = Document();
    const size_t first = doc.find("<fo:external-graphic src=\"img/pic.gif\" content-height=\"0.500in\" "
                                  "content-width=\"1.000in\"/>");
    const size_t second = doc.find("<fo:external-graphic src=\"pic2.gif\" content-height=\"0.400in\" "
                                   "content-width=\"0.800in\"/>");
    ASSERT_NE(first, std::string::npos) << doc;
    ASSERT_NE(second, std::string::npos) << doc;
    EXPECT_LT(first, second);
    EXPECT_NE(doc.find("<fo:table>\r\n<fo:table-column column-width=\"0.500in\"/>\r\n<fo:table-column "
                       "column-width=\"1.000in\"/>\r\n<fo:table-body>\r\n<fo:table-row><fo:table-cell "
                       "height=\"0.100in\"><fo:block/></fo:table-cell></fo:table-row>\r\n<fo:table-row><fo:table-cell>"
                       "<fo:block/></fo:table-cell>"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<fo:table-column column-width=\"0.200in\"/>\r\n<fo:table-column column-width=\"0.800in\"/>"
                       "\r\n<fo:table-body>\r\n<fo:table-row><fo:table-cell height=\"0.200in\"><fo:block/>"
                       "</fo:table-cell></fo:table-row>"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<fo:block border-style=\"outset\" border-width=\"0.02in\" background-color=\"silver\" "
                       "border-color=\"silver\">\r\n<fo:external-graphic src=\"Retrieve.gif\" content-width=\"0.600in\" "
                       "content-height=\"0.300in\"/>"),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("Get"), std::string::npos) << "the default picture stands for the label\n" << doc;
    EXPECT_EQ(doc.find("Hidden"), std::string::npos) << doc;
    EXPECT_NE(doc.find("page-width=\"9.500in\" page-height=\"11.000in\""), std::string::npos) << doc;
}

// A button of a picture file, of an action without a picture of its own (0), is that picture in a
// silver outset block standing in the flow, indented by its x and moved down by its y on the
// page; its label is not written. The button in the header is all there is: the flow holds an
// empty block, as the processor takes no empty flow.
TEST_F(XslFo, APictureButtonByItsFileName)
{
    WritePicture("go.gif");
    ASSERT_NE(Use(Grid("button(band=header text=\"Go\" x=\"1000\" y=\"50\" width=\"600\" height=\"200\" action=0 "
                       "filename=\"go.gif\" name=b)\n",
                       "2", "\"r1\" 1")),
              nullptr);
    const std::string doc = Document();
    EXPECT_NE(doc.find("<fo:table-column column-width=\"1.000in\"/>\r\n<fo:table-column column-width=\"0.600in\"/>"
                       "\r\n<fo:table-body>\r\n<fo:table-row><fo:table-cell height=\"0.050in\">"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<fo:block border-style=\"outset\" border-width=\"0.02in\" background-color=\"silver\" "
                       "border-color=\"silver\">\r\n<fo:external-graphic src=\"go.gif\" content-width=\"0.600in\" "
                       "content-height=\"0.200in\"/>"),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("\r\nGo\r\n"), std::string::npos) << "the picture stands for the label\n" << doc;
    EXPECT_NE(doc.find("<fo:flow flow-name=\"xsl-region-body\">\r\n<fo:block/>\r\n</fo:flow>"), std::string::npos)
        << doc;
}

// The page is 8.5 inches wide up to content ending at 8 inches, else half an inch wider than the
// content; landscape turns the letter page on its side, 11 inches wide up to content ending at
// 10.5 inches. The processor's PDF is read back for the same sizes in points.
TEST_F(XslFo, PageWidthsByTheContent)
{
    const struct {
        long right;
        const char* orientation;
        const char* page;
    } cases[] = {
        {7900, "0", "page-width=\"8.500in\" page-height=\"11.000in\""},
        {9000, "0", "page-width=\"9.500in\" page-height=\"11.000in\""},
        {7000, "1", "page-width=\"11.000in\" page-height=\"8.500in\""},
        {9000, "1", "page-width=\"11.000in\" page-height=\"8.500in\""},
        {11000, "1", "page-width=\"11.500in\" page-height=\"8.500in\""},
    };
    for (const auto& c : cases) {
        ASSERT_NE(Use(Grid(std::string(kColumn) + "text(band=detail text=\"Edge\" x=\"" + std::to_string(c.right - 1000) +
                               "\" y=\"0\" width=\"1000\" height=\"200\" name=e font.face=\"Arial\" "
                               "font.height=\"-10\" font.family=\"2\")\nrowframe(print.orientation=" +
                               c.orientation + ")\n",
                           "2", "\"r1\" 1")),
                  nullptr);
        const std::string doc = Document();
        EXPECT_NE(doc.find(c.page), std::string::npos) << c.right << " " << c.orientation << "\n" << doc;
    }
}

// A grid of pixels (96 a inch) is laid out on letter pages in inches: a header row, then rows of
// a quarter inch; below the header a page's ten inches of flow hold 39 rows (of 100: three pages),
// and on its side seven and a half hold 29 (four pages). The processor's PDF is read back for the
// pages, their size in points and the first and last row of each page (read_xslfo.py).
TEST_F(XslFo, APixelGridOnLetterPages)
{
    std::string rows;
    for (int r = 1; r <= 100; ++r)
        rows += "\"r" + std::to_string(r) + "\" " + std::to_string(r) + " ";
    for (const char* orientation : {"0", "1"}) {
        SCOPED_TRACE(orientation);
        ASSERT_NE(Use("release 9;\nrowframe(units=1 color=16777215 print.orientation=" + std::string(orientation) +
                      ")\nheader(height=24)\ndetail(height=24)\n"
                      "table(column=(type=char(40) name=name) column=(type=long name=n))\n"
                      "text(band=header text=\"Head\" x=\"0\" y=\"0\" width=\"96\" height=\"20\" name=t "
                      "font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n"
                      "column(band=detail id=1 name=name x=\"48\" y=\"0\" width=\"96\" height=\"20\" "
                      "font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\ndata(" +
                      rows + ")\n"),
                  nullptr);
        grid_->screen_dpi_x = grid_->screen_dpi_y = 96;
        const std::string doc = Document();
        EXPECT_NE(doc.find(orientation[0] == '0' ? "page-width=\"8.500in\" page-height=\"11.000in\""
                                                 : "page-width=\"11.000in\" page-height=\"8.500in\""),
                  std::string::npos)
            << doc;
        EXPECT_NE(doc.find("left=\"0.500in\" top=\"0.250in\" width=\"1.000in\""), std::string::npos)
            << "the first row below the header, in inches\n"
            << doc;
    }
}

// Objects stand where the grid's units put them, as the bands do: in scaled units (an inch is
// 3072/7 across and 384 down), thousandths of an inch and thousandths of a centimetre, the header's
// text at the left edge and the row's column an inch in at the top of the body (which begins below
// the header's quarter inch). The processor's PDF is read back for the words' left edges in points
// (the page's margin 18 more).
TEST_F(XslFo, ObjectsStandWhereTheirUnitsSay)
{
    const struct {
        const char* units;
        const char* inch_across;
        const char* quarter_down;
    } cases[] = {{"0", "439", "96"}, {"2", "1000", "250"}, {"3", "2540", "635"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("units=") + c.units);
        const std::string across = c.inch_across, down = c.quarter_down;
        ASSERT_NE(Use(std::string("release 9;\nrowframe(units=") + c.units +
                      " color=16777215)\nheader(height=" + down + ")\ndetail(height=" + down +
                      ")\ntable(column=(type=char(40) name=name) column=(type=long name=n))\n"
                      "text(band=header text=\"Head\" x=\"0\" y=\"0\" width=\"" +
                      across + "\" height=\"" + down +
                      "\" name=t font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n"
                      "column(band=detail id=1 name=name x=\"" +
                      across + "\" y=\"0\" width=\"" + across + "\" height=\"" + down +
                      "\" font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n"
                      "data(\"r1\" 1)\n"),
                  nullptr);
        const std::string doc = Document();
        EXPECT_NE(doc.find("left=\"0.000in\" top=\"0.000in\" width=\"1.000in\" height=\"0.250in\""),
                  std::string::npos)
            << "the header's text\n"
            << doc;
        EXPECT_NE(doc.find("left=\"1.000in\" top=\"0.000in\" width=\"1.000in\" height=\"0.250in\""),
                  std::string::npos)
            << "the row's column\n"
            << doc;
    }
}

}  // namespace

namespace {

// On a double-byte system (the program's run under a Japanese locale, code page 932) texts stay in
// the ANSI code page, the document says so in its declaration, every font is Cyberbit, and the
// markup characters are still escaped; the processor reads the characters back intact.
TEST_F(XslFo, DoubleByteTexts)
{
    CPINFO info{};
    if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize < 2)
        GTEST_SKIP() << "runs under a double-byte code page (grid_web_cp932)";
    const std::string japanese = "\x93\xFA\x96\x7B\x8C\xEA"; /* three ideographs: Japanese language */
    ASSERT_NE(Use(Grid("text(band=header text=\"" + japanese + " <&&~\"\x80\" x=\"0\" y=\"0\" width=\"3000\" "
                       "height=\"200\" name=t font.face=\"Arial\" font.height=\"-10\" font.family=\"2\")\n" +
                           kColumn,
                       "2", "\"" + japanese + "\" 1")),
              nullptr);
    const std::string doc = Document();
    EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"shift_jis\"?>", 0), 0u) << doc.substr(0, 60);
    EXPECT_NE(doc.find(">" + japanese + " &lt;&amp;&quot;&#x20AC;</fo:block>"), std::string::npos) << doc;
    EXPECT_NE(doc.find(">" + japanese + "</fo:block>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("font-size=\"10pt\" font-family=\"Cyberbit\""), std::string::npos) << doc;
    EXPECT_EQ(doc.find("Helvetica"), std::string::npos) << doc;
}

}  // namespace
