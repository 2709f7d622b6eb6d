/* The export's small services: metadata file names, ISO date texts, band markers, and the
 * output document of an inline XML Schema with the template's schema options. */
#include <gtest/gtest.h>
#include <objbase.h>

#include <string>

#include "dlls/qwrfeng/wiring.h"
#include "grid/export/xml/xml_internal.h"
#include "tests/support/syntax_quoted.h"

namespace {

using namespace qw::grid::xml;

// Pins each service by exact results: plain inputs go in, and the full text or truth value that
// comes back is compared. The first three tests call the services directly on literals. The last
// one compiles a grid from syntax text, reads the export settings it yields, then compares the
// whole output document. The initializer here calls install_wiring during static initialization,
// so the wiring is in place before a test body runs.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

TEST(XmlServices, MetadataFileNamesCutAtTheLastPoint)
{
    // Type 1 gives .xsd and type 2 gives .dtd, while type 0 only removes the ending. A name
    // without a point is kept whole and gets the ending appended.
    const struct {
        const char* file;
        long type;
        const char* name;
    } cases[] = {
        {"C:\\out\\my data.xml", 1, "C:\\out\\my data.xsd"},
        {"C:\\out\\report.xml", 2, "C:\\out\\report.dtd"},
        {"C:\\a.b\\report", 1, "C:\\a.xsd"},  // the point of a folder counts too
        {"report", 2, "report.dtd"},
        {"report.xml", 0, "report"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rfXMLMetadataFileName(c.file, c.type), c.name) << c.file;
}

TEST(XmlServices, IsoDatesAndTimes)
{
    // The year is stored as an offset from PSH_TIME_YEAR_BASE and the month counts from 0, so 0
    // and 1 here mean 1 January. The 250 microseconds print padded to six digits, as .000250.
    PSH_TIME t{250, 2004 - PSH_TIME_YEAR_BASE, 0, 1, 13, 5, 9, 0};
    std::string out;
    ASSERT_TRUE(rfXMLFormatDateTime(&t, true, &out));
    EXPECT_EQ(out, "2004-01-01T13:05:09.000250");
    ASSERT_TRUE(rfXMLFormatDateTime(&t, false, &out));
    EXPECT_EQ(out, "2004-01-01 13:05:09.000250");
    // Zero microseconds drop the whole fraction, point included.
    t.usec = 0;
    ASSERT_TRUE(rfXMLFormatDateTime(&t, true, &out));
    EXPECT_EQ(out, "2004-01-01T13:05:09");
    t.hour = PSH_TIME_NO_TIME;  // a value without a time is its date
    ASSERT_TRUE(rfXMLFormatDateTime(&t, true, &out));
    EXPECT_EQ(out, "2004-01-01");
    // A value without a date makes the call fail and must leave the caller's text as it was.
    t.year = PSH_TIME_NO_DATE;
    out = "kept";
    EXPECT_FALSE(rfXMLFormatDate(&t, &out));
    EXPECT_EQ(out, "kept");
}

TEST(XmlServices, BandMarkersCompareExactly)
{
    EXPECT_TRUE(rfXMLIsBandMarker("__qwband", "group"));
    EXPECT_TRUE(rfXMLIsBandMarker("__qwband", "detail"));
    EXPECT_FALSE(rfXMLIsBandMarker("__qwband", "Group"));
    EXPECT_FALSE(rfXMLIsBandMarker("__QWBAND", "detail"));
    EXPECT_TRUE(rfXMLIsValidRootName("my_data"));
    EXPECT_FALSE(rfXMLIsValidRootName("1data"));
    EXPECT_FALSE(rfXMLIsValidRootName("my data"));
}

/* Inline XML Schema: the document root takes the options' root name, the data element the
 * prefix and the namespace, and the schema goes in as the root's first child. */
TEST(XmlServices, InlineSchemaWithTheTemplatesOptions)
{
    CoInitialize(nullptr);
    // The element marked as the detail band is written for the row, without the marker. The text
    // "id" names the column, so the row's 4 replaces it.
    const std::string xml = "<emps><emp __qwband=\"detail\"><id>id</id></emp></emps>";
    const std::string options =
        "<o><schema><rootname>rows</rootname><prefix>p</prefix><uri>urn:e</uri></schema></o>";
    // The table column is long, which the schema shows as xs:int. The template's own double quotes
    // are why it passes through syntax_quoted.
    const std::string syntax =
        "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=id))\n"
        "export.xml(useTemplate=\"t\" metadatatype=1 savemetadata=0 template=(name=\"t\" xml=" +
        qwt::syntax_quoted(xml) + " options=" + qwt::syntax_quoted(options) + "))\ndata(4)\n";
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* grid = rfCompile(syntax.c_str(), error, nullptr, 0);
    ASSERT_TRUE(grid) << error;
    rfSetupInstance(grid);
    RF_XML_EXPORT_SETTINGS s;
    rfXMLSettingsCreate(&s, grid);
    EXPECT_EQ(s.root_name, "rows");
    EXPECT_EQ(s.prefix, "p");
    EXPECT_EQ(s.namespace_uri, "urn:e");
    // The returned text is given back to the grid with rfPoolFree, so it is copied first and
    // released before rfFree ends the grid.
    char* text = rfDescribeCore(grid, "DATA.XML");
    const std::string out = text ? text : "";
    rfPoolFree(grid, text);
    EXPECT_EQ(out,
              "<rows><xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:e\" "
              "xmlns:p=\"urn:e\" elementFormDefault=\"qualified\" attributeFormDefault=\"unqualified\">"
              "<xs:element name=\"emps\"><xs:complexType><xs:sequence>"
              "<xs:element ref=\"emp\" minOccurs=\"0\" maxOccurs=\"unbounded\"/></xs:sequence></xs:complexType>"
              "</xs:element><xs:element name=\"emp\"><xs:complexType><xs:sequence><xs:element ref=\"id\"/>"
              "</xs:sequence></xs:complexType></xs:element><xs:element name=\"id\" type=\"xs:int\"/></xs:schema>"
              "<p:emps xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:p=\"urn:e\">"
              "<p:emp><p:id>4</p:id></p:emp></p:emps></rows>");
    rfFree(grid);
    CoUninitialize();
}

}  // namespace
