/* The XML importer: rows of an exported document read back by default, rows picked by an import
 * template (with the items it drops), the start row, the trace file, and the refusals. */
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <stdio.h>
#include <string>

#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/export/export.h"
#include "tests/support/file_bytes.h"
#include "tests/support/syntax_quoted.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

struct ImportGrid {
    explicit ImportGrid(const std::string& table, const std::string& more = "", const std::string& data = "")
    {
        CoInitialize(nullptr);
        char error[RF_COMPILE_ERROR_SIZE] = {};
        const std::string syntax = "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(" + table + ")\n" +
                                   more + "\n" + data + "\n";
        grid = rfCompile(syntax.c_str(), error, nullptr, 0);
        EXPECT_TRUE(grid) << error;
        if (grid) {
            rfSetupInstance(grid);
            grid->view_flags2 |= RF_VIEW2_NO_DIALOGS;
        }
    }
    ~ImportGrid()
    {
        rfFree(grid);
        CoUninitialize();
    }
    long importString(const std::string& xml, int32_t first_row = 1,
                      uint16_t kind = RF_IMPORT_STRING | RF_IMPORT_XML)
    {
        RF_IMPORT_REQUEST r{xml.c_str(), kind, first_row, 0, 1, 0, 1};
        return rfImportFile(grid, &r);
    }
    std::string rows() const
    {
        char* t = rfDescribeCore(grid, "data");
        std::string s = t ? t : "<null>";
        rfPoolFree(grid, t);
        return s;
    }
    std::string describe(const char* what) const
    {
        char* t = rfDescribeCore(grid, what);
        std::string s = t ? t : "<null>";
        rfPoolFree(grid, t);
        return s;
    }
    RF_INSTANCE* grid = nullptr;
};

const char kTable[] = "column=(type=long name=id) column=(type=char(10) name=name)";

/* The default export of one grid, imported into another, gives its rows; a start row passes the
 * rows before it. */
TEST(XmlImport, DefaultImportReadsBackTheDefaultExport)
{
    ImportGrid source(kTable, "", "data(1 \"a\" 2 \"b\" 3 \"c\")");
    const std::string xml = source.describe("DATA.XML");
    ASSERT_EQ(xml.rfind("<?xml", 0), 0u) << xml;
    const struct {
        int32_t first_row;
        long imported;
        const char* rows;
    } cases[] = {
        {1, 3, "1\ta\r\n2\tb\r\n3\tc"},
        {3, 1, "3\tc"},
        {4, -1, ""},
    };
    for (const auto& c : cases) {
        ImportGrid target(kTable);
        EXPECT_EQ(target.importString(xml, c.first_row), c.imported) << c.first_row;
        EXPECT_EQ(target.rows(), c.rows) << c.first_row;
    }
}

std::string tempPath(const char* name)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + name;
}

const char kTemplateTable[] =
    "column=(type=long name=id) column=(type=char(10) name=name) column=(type=long name=twice compute=\"id * 2\")";

/* An import template maps its elements and attributes to columns by name: a computed column, a
 * second item of the same column and the band marker are dropped (and traced); rows are the
 * elements named like the template's detail element, wherever they stand. */
TEST(XmlImport, TemplateImportMapsItemsToColumns)
{
    const std::string trace = tempPath("qw_xml_import.trace");
    DeleteFileA(trace.c_str());
    const std::string templ =
        "<emps><emp __qwband=\"detail\" no=\"id\"><nm>name</nm><t>twice</t><again>id</again></emp></emps>";
    ImportGrid g(kTemplateTable,
                 "export.xml(template=(name=\"in\" xml=" + qwt::syntax_quoted(templ) +
                     "))\nimport.xml(useTemplate=\"in\" trace=yes tracefile=" + qwt::syntax_quoted(trace) + ")\n");
    ASSERT_TRUE(g.grid);
    const std::string doc = "<all><emps><emp no=\"7\"><nm>x</nm><t>9</t><again>8</again></emp></emps>"
                            "<emp no=\"8\"><nm>y</nm></emp></all>";
    EXPECT_EQ(g.importString(doc), 2);
    EXPECT_EQ(g.rows(), "7\tx\t\r\n8\ty\t");  // a computed column keeps no item
    const std::string t = qwt::file_bytes(trace);
    for (const char* line :
         {"CREATING SAX PARSER.\r\n", "USING XML IMPORT TEMPLATE: in\r\n",
          "XML NAMES MAPPING TO ROWFRAME IMPORT COLUMNS: \r\n",
          ">>> RESERVED TEMPLATE NAME - ITEM WILL BE IGNORED\r\n",
          "ATTRIBUTE: emp NAME: 'no'\r\nROWFRAME COLUMN: 1, NAME: 'id'\r\n",
          "ELEMENT: nm\r\nROWFRAME COLUMN: 2, NAME: 'name'\r\n",
          "ELEMENT: t\r\n>>> NOT A ROWFRAME COLUMN: 'twice' - ITEM WILL BE IGNORED\r\n",
          "ELEMENT: again\r\n>>> DUPLICATE ROWFRAME COLUMN REFERENCE: 1, NAME: 'id' - ITEM WILL BE IGNORED\r\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line << "\nin\n" << t;
    DeleteFileA(trace.c_str());
}

/* What the importer refuses, with the grid left as it was. */
TEST(XmlImport, RefusalsLeaveTheGridUnchanged)
{
    const std::string onlyComputed = "<r><e __qwband=\"detail\"><t>twice</t></e></r>";
    const struct {
        const char* blocks;
        const char* document;
        uint16_t kind;
        long answer;
    } cases[] = {
        {"", "<data><row><id>1</id></data>", RF_IMPORT_STRING | RF_IMPORT_XML, -11},  // not well formed
        {"", "<data/>", RF_IMPORT_UNSUPPORTED | RF_IMPORT_XML, -3},                   // no source it reads
        {"import.xml(useTemplate=\"none\")\n", "<data/>", RF_IMPORT_STRING | RF_IMPORT_XML,
         -12},                                                                      // no such template
        {"only", "<r><e><t>1</t></e></r>", RF_IMPORT_STRING | RF_IMPORT_XML, -12},  // nothing left to map
    };
    for (const auto& c : cases) {
        const std::string blocks = std::string(c.blocks) == "only" ? "export.xml(template=(name=\"c\" xml=" +
                                                                         qwt::syntax_quoted(onlyComputed) +
                                                                         "))\nimport.xml(useTemplate=\"c\")\n"
                                                                   : std::string(c.blocks);
        ImportGrid g(kTemplateTable, blocks, "data(5 \"e\")");
        ASSERT_TRUE(g.grid);
        EXPECT_EQ(g.importString(c.document, 1, c.kind), c.answer) << c.document;
        EXPECT_EQ(g.rows(), "5\te\t") << c.document;
    }
}

/* Documents cut short, with an entity that refers to itself, with entities that would grow to a
 * billion characters, or declaring an encoding there is none of: the XML error, the grid as it was. */
TEST(XmlImport, MalformedDocumentsLeaveTheGridUnchanged)
{
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE data [<!ENTITY l0 \"ha\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><data><data_row><id>1</id><name>&l9;</name></data_row></data>";
    const std::string cases[] = {
        "<data><data_row><id>1</id><name>a</name></data_row><data_row><id>2</id><na",
        "<!DOCTYPE data [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><data><data_row><id>1</id><name>&a;</name>"
        "</data_row></data>",
        laughs,
        "<?xml version=\"1.0\" encoding=\"no-such-code\"?><data><data_row><id>1</id></data_row></data>",
    };
    for (const std::string& document : cases) {
        ImportGrid g(kTable, "", "data(5 \"e\")");
        ASSERT_TRUE(g.grid);
        EXPECT_EQ(g.importString(document), -11) << document.substr(0, 60);
        EXPECT_EQ(g.rows(), "5\te") << document.substr(0, 60);
    }
}

}  // namespace
