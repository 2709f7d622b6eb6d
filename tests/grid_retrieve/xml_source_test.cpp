// The XML export of a grid retrieved through our ODBC driver from SQLite, in XML Schema mode:
// the schema and the document learn from the database's description of the grid's SELECT which
// columns may hold nulls, and the schema types come from the described columns. (SQLite's driver
// describes every result column as nullable, NOT NULL ones too.)
#include <string>
#include "grid/export/xml/xml.h"
#include "tests/grid_retrieve/crosstab_fixture.h"

namespace {

using grtest::GridHost;

struct ComScope {
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
};

class XmlSource : public xttest::Crosstab {
protected:
    void SetUp() override
    {
        xttest::Crosstab::SetUp();
        step("DROP TABLE IF EXISTS xs_people");
        step("CREATE TABLE xs_people (id integer NOT NULL, name varchar(20), born date)");
        step("INSERT INTO xs_people VALUES (1, 'Ann', '2001-02-03')");
        step("INSERT INTO xs_people VALUES (2, NULL, '2002-03-04')");
        DBI_Commit(s);
    }
    void TearDown() override
    {
        host.reset();
        step("DROP TABLE IF EXISTS xs_people");
        DBI_Commit(s);
        xttest::Crosstab::TearDown();
    }
    /* The grid: its id a number, so that only the description knows it is an integer. */
    GridHost& people(const std::string& more)
    {
        GridHost& h = grid(
            "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
            "table(column=(type=number name=id dbname=\"id\") column=(type=char(20) name=name dbname=\"name\") "
            "column=(type=date name=born dbname=\"born\") retrieve=\"SELECT id, name, born FROM xs_people\")\n"
            "column(band=detail id=1 x=\"2\" y=\"2\" height=\"16\" width=\"50\" name=id)\n"
            "column(band=detail id=2 x=\"60\" y=\"2\" height=\"16\" width=\"50\" name=name)\n"
            "column(band=detail id=3 x=\"120\" y=\"2\" height=\"16\" width=\"50\" name=born)\n" +
            more);
        return h;
    }
    ComScope com;
};

TEST_F(XmlSource, TheDescribedColumnsGiveNillableElementsAndTheirTypes)
{
    const std::string xml = "<people><person __qwband=~\"detail~\"><id>id</id><name>name</name>"
                            "<born>born</born></person></people>";
    GridHost& h = people("export.xml(metadatatype=1 savemetadata=0 useTemplate=\"t\" template=(name=\"t\" xml=\"" +
                         xml + "\"))\n");
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 2) << (h.boxes.empty() ? "" : h.boxes.front());
    const std::string schema = describe("DATA.XMLSCHEMA");
    EXPECT_NE(schema.find("<xs:element name=\"name\" type=\"xs:string\" nillable=\"true\"/>"), std::string::npos)
        << schema;
    EXPECT_NE(schema.find("<xs:element name=\"born\" type=\"xs:date\" nillable=\"true\"/>"), std::string::npos)
        << schema;
    EXPECT_NE(schema.find("<xs:element name=\"id\" type=\"xs:int\""), std::string::npos)
        << "the described integer, not the grid's number: " << schema;
    // the second person's name is null: its element says so, the first one's does not
    const std::string data = describe("DATA.XML");
    EXPECT_NE(data.find("<name>Ann</name>"), std::string::npos) << data;
    EXPECT_NE(data.find("<name xsi:nil=\"true\"></name>"), std::string::npos) << data;
    EXPECT_EQ(data.find("<id xsi:nil"), std::string::npos) << data;
}

// Without a database connection nothing is described: no element is nillable.
TEST_F(XmlSource, AGridWithoutAConnectionHasNoNillableElements)
{
    GridHost& h = people("export.xml(metadatatype=1 savemetadata=0)\ndata(1 \"a\" 2001-02-03)\n");
    ASSERT_TRUE(h.grid);
    h.grid->definition->app_session = nullptr;
    const std::string schema = describe("DATA.XMLSCHEMA");
    EXPECT_NE(schema.find("<xs:element name=\"name\" type=\"xs:string\"/>"), std::string::npos) << schema;
    EXPECT_EQ(schema.find("nillable"), std::string::npos) << schema;
}

}  // namespace
