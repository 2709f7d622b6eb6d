/* The grid's XML export: documents, XML Schemas and DTDs of small grids compiled from syntax
 * text, through Describe and SaveAs, with the default template and with templates of their own. */
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <stdio.h>
#include <string>
#include <vector>

#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/export/export.h"
#include "grid/export/xml/xml.h"
#include "tests/support/file_bytes.h"
#include "tests/support/syntax_quoted.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

struct ComScope {
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
};

/* A grid of a table section, its data and further sections. */
struct XmlGrid {
    explicit XmlGrid(const std::string& table, const std::string& data, const std::string& more = "")
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        const std::string syntax = "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(" + table + ")\n" +
                                   more + "\n" + data + "\n";
        grid = rfCompile(syntax.c_str(), error, nullptr, 0);
        EXPECT_TRUE(grid) << error;
        if (grid)
            rfSetupInstance(grid);
    }
    ~XmlGrid() { rfFree(grid); }
    std::string describe(const char* request) const
    {
        char* t = rfDescribeCore(grid, request);
        std::string s = t ? t : "<null>";
        rfPoolFree(grid, t);
        return s;
    }
    RF_INSTANCE* grid = nullptr;
    ComScope com;
};

const char kTwoColumns[] = "column=(type=long name=id) column=(type=char(10) name=name)";
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

/* Without a template the grid's columns make the layout: a root named "data", a row element
 * marked as the detail, an element per column; the DTD and the schema describe that layout. */
TEST(XmlExport, DefaultTemplateDataDtdAndSchema)
{
    XmlGrid g(kTwoColumns, "data(1 \"a\" 2 \"b\")");
    ASSERT_TRUE(g.grid);
    EXPECT_EQ(g.describe("DATA.XML"), std::string(kDecl) + "<data><data_row><id>1</id><name>a</name></data_row>"
                                                           "<data_row><id>2</id><name>b</name></data_row></data>");
    EXPECT_EQ(g.describe("DATA.XMLDTD"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                         "<!ELEMENT data (data_row*)>\r\n"
                                         "<!ELEMENT data_row (id, name)>\r\n"
                                         "<!ELEMENT id (#PCDATA)>\r\n"
                                         "<!ELEMENT name (#PCDATA)>\r\n");
    EXPECT_EQ(g.describe("DATA.XMLSCHEMA"),
              "<?xml version=\"1.0\"?>\n"
              "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
              "<xs:element name=\"data\"><xs:complexType><xs:sequence>"
              "<xs:element ref=\"data_row\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
              "</xs:sequence></xs:complexType></xs:element>"
              "<xs:element name=\"data_row\"><xs:complexType><xs:sequence>"
              "<xs:element ref=\"id\"/><xs:element ref=\"name\"/>"
              "</xs:sequence></xs:complexType></xs:element>"
              "<xs:element name=\"id\" type=\"xs:int\"/><xs:element name=\"name\" type=\"xs:string\"/>"
              "</xs:schema>");
}

/* Blob columns, computed table columns and a grid without rows: what the default layout leaves
 * out, and the empty row element that stays. */
TEST(XmlExport, DefaultTemplateLeavesOutBlobsAndComputedColumns)
{
    XmlGrid g(
        "column=(type=long name=id) column=(type=blob name=pic) column=(type=long name=twice compute=\"id * 2\")",
        "");
    ASSERT_TRUE(g.grid);
    EXPECT_EQ(g.describe("DATA.XMLDTD"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                         "<!ELEMENT data (data_row*)>\r\n"
                                         "<!ELEMENT data_row (id)>\r\n"
                                         "<!ELEMENT id (#PCDATA)>\r\n");
    EXPECT_EQ(g.describe("DATA.XML"), std::string(kDecl) + "<data/>");
}

std::string templateBlock(const std::string& xml, const std::string& settings = "")
{
    return "export.xml(useTemplate=\"t1\" " + settings + " template=(name=\"t1\" xml=" + qwt::syntax_quoted(xml) +
           "))\n";
}

const char kEmpObjects[] = "column(band=detail id=1 name=id x=0 y=0 width=10 height=10)\n"
                           "column(band=detail id=2 name=name x=20 y=0 width=10 height=10)\n";

/* A template with a header, a detail element with a control attribute, an expression attribute
 * (the text before ~t is dropped), a column reference and a CDATA expression, and an element
 * after the detail that repeats with it. */
TEST(XmlExport, TemplateElementsAttributesValuesAndExpressions)
{
    const std::string xml = "<?xml version=\"1.0\"?><emps title=\"Staff\"><head>Header</head>"
                            "<emp __qwband=\"detail\" no=\"id\" calc=\"x~tid * 10\"><name>name</name>"
                            "<![CDATA[~tname]]></emp><tail>end</tail></emps>";
    XmlGrid g(kTwoColumns, "data(1 \"a\" 2 \"b\")", std::string(kEmpObjects) + templateBlock(xml));
    ASSERT_TRUE(g.grid);
    EXPECT_EQ(g.describe("DATA.XML"), "<?xml version=\"1.0\"?>\n<emps title=\"Staff\"><head>Header</head>"
                                      "<emp no=\"1\" calc=\"10\"><name>a</name><![CDATA[a]]></emp><tail>end</tail>"
                                      "<emp no=\"2\" calc=\"20\"><name>b</name><![CDATA[b]]></emp><tail>end</tail>"
                                      "</emps>");
    // The same template's DTD: the root with its mixed-free children, the marked run starred.
    EXPECT_EQ(g.describe("DATA.XMLDTD"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                         "<!ELEMENT emps (head, (emp, tail)*)>\r\n"
                                         "<!ATTLIST emps\r\n\ttitle CDATA #REQUIRED>\r\n"
                                         "<!ELEMENT emp (name)>\r\n"
                                         "<!ATTLIST emp\r\n\tno CDATA #REQUIRED\r\n\tcalc CDATA #REQUIRED>\r\n"
                                         "<!ELEMENT head (#PCDATA)>\r\n"
                                         "<!ELEMENT name (#PCDATA)>\r\n"
                                         "<!ELEMENT tail (#PCDATA)>\r\n");
}

const char kDeptColumns[] = "column=(type=char(5) name=dept) column=(type=long name=emp)";
const char kDeptObjects[] = "column(band=detail id=1 name=dept x=0 y=0 width=10 height=10)\n"
                            "column(band=detail id=2 name=emp x=20 y=0 width=10 height=10)\n"
                            "group(level=1 header.height=10 trailer.height=10 by=(\"dept\"))\n";
const char kDeptRows[] = "data(\"x\" 1 \"x\" 2 \"x\" 3 \"y\" 4 \"y\" 5)";

/* A grid grouped by one column: a band marked group repeats per group with the group's first
 * row, the band marked detail inside it per row of the group; no marker reaches the output. */
TEST(XmlExport, GroupBandsRepeatPerGroupAndDetailPerRow)
{
    const std::string xml =
        "<r><h>Head</h><g __qwband=\"group\"><k>dept</k><d __qwband=\"detail\"><e>emp</e></d></g></r>";
    XmlGrid g(kDeptColumns, kDeptRows, std::string(kDeptObjects) + templateBlock(xml));
    ASSERT_TRUE(g.grid);
    EXPECT_EQ(g.describe("DATA.XML"), "<r><h>Head</h><g><k>x</k><d><e>1</e></d><d><e>2</e></d><d><e>3</e></d></g>"
                                      "<g><k>y</k><d><e>4</e></d><d><e>5</e></d></g></r>");
    // Marked detail at the outer band: it repeats per row, holding the key and one inner element.
    const std::string perRow = "<r><g __qwband=\"detail\"><k>dept</k><d><e>emp</e></d></g></r>";
    XmlGrid h(kDeptColumns, kDeptRows, std::string(kDeptObjects) + templateBlock(perRow));
    ASSERT_TRUE(h.grid);
    std::string rows = "<r>";
    for (const char* r : {"x1", "x2", "x3", "y4", "y5"})
        rows += std::string("<g><k>") + r[0] + "</k><d><e>" + r[1] + "</e></d></g>";
    EXPECT_EQ(h.describe("DATA.XML"), rows + "</r>");
    // With headGroups 0 the plain parser runs: the group element is header (once, first row's
    // key, its marker dropped) and the detail element repeats inside it for every row.
    XmlGrid p(kDeptColumns, kDeptRows, std::string(kDeptObjects) + templateBlock(xml, "headGroups=\"0\""));
    ASSERT_TRUE(p.grid);
    EXPECT_EQ(p.describe("DATA.XML"), "<r><h>Head</h><g><k>x</k><d><e>1</e></d><d><e>2</e></d><d><e>3</e></d>"
                                      "<d><e>4</e></d><d><e>5</e></d></g></r>");
}

/* The default layout of a grouped grid: a row element per group with the key column, the group
 * element marked as the detail inside it with the other columns; its DTD stars the root's
 * children. */
TEST(XmlExport, DefaultTemplateOfAGroupedGrid)
{
    XmlGrid g(kDeptColumns, kDeptRows, kDeptObjects);
    ASSERT_TRUE(g.grid);
    EXPECT_EQ(g.describe("DATA.XMLDTD"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                         "<!ELEMENT data (data_row*)>\r\n"
                                         "<!ELEMENT data_row (dept, (data_group1)*)>\r\n"
                                         "<!ELEMENT data_group1 (emp)>\r\n"
                                         "<!ELEMENT dept (#PCDATA)>\r\n"
                                         "<!ELEMENT emp (#PCDATA)>\r\n");
    // Department x's rows 1 to 3 under its key, then department y's rows 4 and 5 under its own.
    EXPECT_EQ(g.describe("DATA.XML"),
              std::string(kDecl) + "<data><data_row><dept>x</dept><data_group1><emp>1</emp></data_group1>"
                                   "<data_group1><emp>2</emp></data_group1><data_group1><emp>3</emp></data_group1>"
                                   "</data_row><data_row><dept>y</dept><data_group1><emp>4</emp></data_group1>"
                                   "<data_group1><emp>5</emp></data_group1></data_row></data>");

    // Two levels, by dept and then city: a row element per department, a city element per city
    // inside it, the employees inside that.
    XmlGrid two("column=(type=char(5) name=dept) column=(type=char(5) name=city) column=(type=long name=emp)",
                "data(\"x\" \"p\" 1 \"x\" \"p\" 2 \"x\" \"q\" 3 \"y\" \"q\" 4)",
                "column(band=detail id=1 name=dept x=0 y=0 width=10 height=10)\n"
                "column(band=detail id=2 name=city x=20 y=0 width=10 height=10)\n"
                "column(band=detail id=3 name=emp x=40 y=0 width=10 height=10)\n"
                "group(level=1 header.height=10 trailer.height=10 by=(\"dept\"))\n"
                "group(level=2 header.height=10 trailer.height=10 by=(\"city\"))\n");
    ASSERT_TRUE(two.grid);
    EXPECT_EQ(two.describe("DATA.XML"),
              std::string(kDecl) + "<data><data_row><dept>x</dept>"
                                   "<data_group1><city>p</city><data_group2><emp>1</emp></data_group2>"
                                   "<data_group2><emp>2</emp></data_group2></data_group1>"
                                   "<data_group1><city>q</city><data_group2><emp>3</emp></data_group2></data_group1>"
                                   "</data_row><data_row><dept>y</dept>"
                                   "<data_group1><city>q</city><data_group2><emp>4</emp></data_group2></data_group1>"
                                   "</data_row></data>");
}

/* A DTD inline goes into the document type declaration, with standalone="yes". */
TEST(XmlExport, InlineDtd)
{
    XmlGrid g(kTwoColumns, "data(1 \"a\")", "export.xml(metadatatype=2 savemetadata=0)\n");
    ASSERT_TRUE(g.grid);
    EXPECT_EQ(g.describe("DATA.XML"), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                      "<!DOCTYPE data [<!ELEMENT data (data_row*)>\r\n"
                                      "<!ELEMENT data_row (id, name)>\r\n<!ELEMENT id (#PCDATA)>\r\n"
                                      "<!ELEMENT name (#PCDATA)>\r\n]>\n"
                                      "<data><data_row><id>1</id><name>a</name></data_row></data>");
}

/* A template that does not parse: Describe answers "!" and the grid keeps the parser's text. */
TEST(XmlExport, ATemplateThatDoesNotParseFailsTheExport)
{
    XmlGrid g(kTwoColumns, "data(1 \"a\")", templateBlock("<a><b></a>"));
    ASSERT_TRUE(g.grid);
    EXPECT_EQ(g.describe("DATA.XML"), "!");
    ASSERT_TRUE(g.grid->error_text);
    EXPECT_STRNE(g.grid->error_text, "");
}

struct TempFiles {
    explicit TempFiles(std::initializer_list<const char*> names)
    {
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        for (const char* n : names) {
            paths.push_back(std::string(folder) + n);
            DeleteFileA(paths.back().c_str());
        }
    }
    ~TempFiles()
    {
        for (const std::string& p : paths)
            DeleteFileA(p.c_str());
    }
    std::vector<std::string> paths;
};

/* SaveAs type 17 with a separate schema: the document is named after the file (blank to
 * underscore), refers to the schema by its bare file name, and the schema lands beside it. */
TEST(XmlExport, SaveAsWritesTheDocumentAndASchemaBesideIt)
{
    TempFiles files({"my data.xml", "my data.xsd"});
    XmlGrid g(kTwoColumns, "data(1 \"a\")", "export.xml(metadatatype=1 savemetadata=1)\n");
    ASSERT_TRUE(g.grid);
    EXPECT_EQ(rfOpSaveAs(g.grid, 17, files.paths[0].c_str()), 1);
    EXPECT_EQ(qwt::file_bytes(files.paths[0]),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
              "<my_data xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xsi:noNamespaceSchemaLocation=\"my data.xsd\"><my_data_row><id>1</id><name>a</name></my_data_row>"
              "</my_data>\n");
    const std::string schema = qwt::file_bytes(files.paths[1]);
    EXPECT_EQ(
        schema.rfind("<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">", 0), 0u)
        << schema;
    EXPECT_NE(schema.find("<xs:element name=\"my_data_row\">"), std::string::npos) << schema;
}

/* SaveAs with a separate DTD: the document type names the DTD file as its system id; the DTD
 * file starts with a text declaration of the document's encoding. */
TEST(XmlExport, SaveAsWritesTheDocumentAndItsDtdFile)
{
    TempFiles files({"qw_grid.xml", "qw_grid.dtd"});
    XmlGrid g(kTwoColumns, "data(1 \"a\")", "export.xml(metadatatype=2 savemetadata=1)\n");
    ASSERT_TRUE(g.grid);
    EXPECT_EQ(rfOpSaveAs(g.grid, 17, files.paths[0].c_str()), 1);
    EXPECT_EQ(qwt::file_bytes(files.paths[0]),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
              "<!DOCTYPE qw_grid SYSTEM \"qw_grid.dtd\">\n"
              "<qw_grid><qw_grid_row><id>1</id><name>a</name></qw_grid_row></qw_grid>\n");
    EXPECT_EQ(qwt::file_bytes(files.paths[1]), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                         "<!ELEMENT qw_grid (qw_grid_row*)>\r\n"
                                         "<!ELEMENT qw_grid_row (id, name)>\r\n<!ELEMENT id (#PCDATA)>\r\n"
                                         "<!ELEMENT name (#PCDATA)>\r\n");
}

/* The template record's encoding names the document's: UTF-16 is written with its byte-order
 * mark; one the system does not know fails the export. */
TEST(XmlExport, TheTemplatesEncodingNamesTheDocumentsEncoding)
{
    TempFiles files({"qw_wide.xml"});
    const std::string xml = "<?xml version=\"1.0\"?><r><e __qwband=\"detail\">id</e></r>";
    const std::string block = "export.xml(useTemplate=\"t1\" template=(name=\"t1\" encoding=\"UTF-16\" xml=" +
                              qwt::syntax_quoted(xml) + "))\n";
    XmlGrid g(kTwoColumns, "data(1 \"a\")", block);
    ASSERT_TRUE(g.grid);
    EXPECT_EQ(rfOpSaveAs(g.grid, 17, files.paths[0].c_str()), 1);
    const std::string bytes = qwt::file_bytes(files.paths[0]);
    std::string expected = "\xFF\xFE";
    for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r><e>1</e></r>\n")) {
        expected += c;
        expected += '\0';
    }
    EXPECT_EQ(bytes, expected);
    XmlGrid unknown(kTwoColumns, "data(1 \"a\")",
                    "export.xml(useTemplate=\"t1\" template=(name=\"t1\" encoding=\"X-NONE\" xml=" +
                        qwt::syntax_quoted(xml) + "))\n");
    ASSERT_TRUE(unknown.grid);
    EXPECT_EQ(unknown.describe("DATA.XML"), "!");
}

}  // namespace
