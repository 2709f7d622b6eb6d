// Grid syntax generated from a real SQLite table through our ODBC driver: the text of every
// presentation style compiles into a grid, the tabular one retrieves the table's rows and updates
// through its generated key, the layouts of a description over the table's select retrieve its
// rows, and the script function SyntaxFromSQL of a connected transaction object gives a text that
// retrieves the same rows.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <initializer_list>
#include <iterator>
#include <vector>
#include "grid/authoring/authoring.h"
#include "tests/database/fixture.h"
#include "tests/esql/fixture.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/support/host_temp_file.h"

namespace {

using grtest::GridHost;

std::string sqliteFile()
{
    return qwt::HostTempFile("syntax_sql", "db");
}

// The fixture that logs in by itself and the script test that starts a transaction object both
// connect with this string, so they open the same SQLite file.
std::string connectParm()
{
    return dbtest::connect_string_parm("DRIVER=SQLite3;Database=" + sqliteFile() + ";Timeout=2000");
}

// The ORDER BY fixes the row numbers the tests read: row 1 is Ann, row 2 is Bob, row 3 is Cy. The
// select order fixes the column numbers: 1 is id, 2 is name, 3 is pay.
const char kSelect[] = "SELECT id, name, pay FROM gs_emp ORDER BY id";

/* The table gs_emp of three rows, made afresh on the session. */
void fill(DBI_SESSION* s)
{
    // The DROP leads so that a table left behind, perhaps with changed rows, cannot make the
    // CREATE fail. Cy's pay is the one NULL among the values.
    for (const char* sql :
         {"DROP TABLE IF EXISTS gs_emp",
          "CREATE TABLE gs_emp (id integer primary key, name varchar(20), pay double precision)",
          "INSERT INTO gs_emp VALUES (1, 'Ann', 10.5)", "INSERT INTO gs_emp VALUES (2, 'Bob', 20)",
          "INSERT INTO gs_emp VALUES (3, 'Cy', NULL)"}) {
        DBI_Step(s, sql);
        // ASSERT_EQ returns from this helper alone, which is why the helper must return void. When
        // SetUp calls it, the failure still counts as fatal and gtest skips the test body.
        ASSERT_EQ(s->status, 0) << sql << ": " << s->message;
    }
    DBI_Commit(s);
}

// Gives each test its own session on the SQLite file. SetUp opens the storage context, logs in,
// connects and fills gs_emp; TearDown undoes this in the opposite order. A test takes a text from
// generate and keeps the grid compiled from it in host.
class SyntaxFromSQLite : public ::testing::Test {
protected:
    // DeleteFileA takes a Windows path, so the file gets the Z: drive in front here, while the
    // connection string names it bare. This runs once, after the last test of the suite, when the
    // sessions of the tests are closed.
    static void TearDownTestSuite() { DeleteFileA(("Z:" + sqliteFile()).c_str()); }
    void SetUp() override
    {
        // The context comes first because the login and the generated texts take it. TearDown ends
        // it last for the same reason.
        storage = qwstg_begin(0);
        DBI_LogIn(storage, "ODBC", "", "", "", connectParm().c_str(), 0, &s);
        // A failed login leaves s null. gtest runs TearDown even after a fatal failure here, so
        // TearDown tests s before it uses the session.
        ASSERT_NE(s, nullptr);
        DBI_Connect(s, "", "", "", "");
        ASSERT_EQ(s->status, 0) << s->message;
        fill(s);
    }
    void TearDown() override
    {
        // The grid was given the session by rfSetTransWorker, so it has to go before the session
        // is disconnected.
        host.reset();
        if (s) {
            DBI_Step(s, "DROP TABLE IF EXISTS gs_emp");
            DBI_Commit(s);
            DBI_Disconnect(s);
        }
        qwstg_end(storage);
    }
    // Generates the text for kSelect in the given style and returns a copy, so the caller has
    // nothing to free. On failure it records a non-fatal failure with the error text and returns
    // an empty string, and the test goes on.
    std::string generate(const char* style)
    {
        char error[256] = {};
        char* text = rfSyntaxFromSQL(storage, nullptr, s, kSelect, nullptr, style, error);
        EXPECT_NE(text, nullptr) << error;
        std::string out = text ? text : "";
        // The text was allocated from this storage context and goes back to the same one, after
        // the copy is made.
        qwstg_fee(storage, text);
        return out;
    }
    qwstg_context* storage = nullptr;
    DBI_SESSION* s = nullptr;
    // TearDown resets this by hand, since the member's own destructor would run after TearDown,
    // when the session and the storage are already gone.
    std::unique_ptr<GridHost> host;
};

TEST_F(SyntaxFromSQLite, TheTabularTextRetrievesAndUpdatesTheTable)
{
    const std::string syntax = generate("style(type=grid)");
    // SQLite reports id as the primary key, which gives the column key=yes. The dbname carries the
    // table name, since the update has to name the column in the database.
    EXPECT_NE(
        syntax.find(
            "\r\n\tcolumn=(type=long update=yes key=yes updatewhereclause = yes name=id  dbname=\"gs_emp.id\")"),
        std::string::npos)
        << syntax;
    EXPECT_NE(syntax.find("\r\n\tupdate=\"gs_emp\" updatewhere=1"), std::string::npos) << syntax;
    host = std::make_unique<GridHost>(syntax);
    ASSERT_NE(host->grid, nullptr);
    // The compiled grid has no connection of its own: it must be given the session before it
    // retrieves or updates.
    rfSetTransWorker(host->grid, s);
    // A retrieve returns the number of rows, so 3 stands for success here, and the grid's own
    // error text explains anything else.
    ASSERT_EQ(rfOpRetrieve(host->grid, 0, nullptr), 3) << host->grid->definition->db_error_text;
    EXPECT_EQ(host->text(1, 2), "Ann");
    EXPECT_EQ(host->text(2, 1), "2");
    // Rows and columns count from 1: this is Cy's pay, the NULL, which the host shows as a marker
    // and not as an empty text or a zero.
    EXPECT_EQ(host->text(3, 3), "<null>");
    double pay = 0;
    EXPECT_EQ(rfGetItemDoubleWorker(host->grid, 1, 3, &pay, RF_PRIMARY, 0), 0);
    // 10.5 has an exact binary form, so the doubles can be compared for equality without a
    // tolerance.
    EXPECT_EQ(pay, 10.5);
    // the generated key and update table write a change back
    EXPECT_EQ(rfSetItemStringWorker(host->grid, 2, 2, "Bea"), 0);
    EXPECT_EQ(rfOpUpdate(host->grid, 1, 0), 0) << host->grid->definition->db_error_text;
    DBI_Commit(s);
    // A new grid starts without rows, so the name it shows after its own retrieve comes from the
    // table and not from the buffer that was edited.
    host = std::make_unique<GridHost>(syntax);
    rfSetTransWorker(host->grid, s);
    ASSERT_EQ(rfOpRetrieve(host->grid, 0, nullptr), 3);
    EXPECT_EQ(host->text(2, 2), "Bea");
}

// A catalog name is outside text: a tilde at the end of a table's name (which escaped the generated
// value's closing quote) stays inside the column's dbname.
TEST_F(SyntaxFromSQLite, ACatalogNameWithATildeKeepsTheSyntaxShape)
{
    // The table name stands in double quotes because a tilde is not allowed in a bare SQL
    // identifier.
    for (const char* sql : {"DROP TABLE IF EXISTS \"gs_odd~\"",
                            "CREATE TABLE \"gs_odd~\" (id integer primary key, name varchar(20))",
                            "INSERT INTO \"gs_odd~\" VALUES (1, 'one')"}) {
        DBI_Step(s, sql);
        ASSERT_EQ(s->status, 0) << sql << ": " << s->message;
    }
    DBI_Commit(s);
    char error[256] = {};
    char* text = rfSyntaxFromSQL(storage, nullptr, s, "SELECT id, name FROM \"gs_odd~\"", nullptr,
                                 "style(type=grid)", error);
    ASSERT_NE(text, nullptr) << error;
    const std::string syntax = text;
    qwstg_fee(storage, text);
    // In grid syntax a tilde escapes the next character. The name gs_odd~ is therefore written
    // gs_odd~~, and the quote after .name still closes the value.
    EXPECT_NE(syntax.find("dbname=\"gs_odd~~.name\")"), std::string::npos) << syntax;
    host = std::make_unique<GridHost>(syntax);
    ASSERT_NE(host->grid, nullptr) << syntax;
    // Describing the compiled grid shows the way back: the doubled tilde has become one again, so
    // the dbname equals the real catalog name. The first pair spells out its type, which the
    // second braced pair takes over.
    for (auto [what, expected] : {std::pair{"#1.dbname", "gs_odd~.id"}, {"#2.dbname", "gs_odd~.name"}}) {
        char* got = rfDescribeCore(host->grid, what);
        EXPECT_STREQ(got, expected) << what;
        // The described text belongs to the grid's storage, not to the fixture's, and is freed
        // there.
        if (got)
            qwstg_fee(host->grid->stg, got);
    }
    rfSetTransWorker(host->grid, s);
    ASSERT_EQ(rfOpRetrieve(host->grid, 0, nullptr), 1) << host->grid->definition->db_error_text;
    EXPECT_EQ(host->text(1, 2), "one");
    // TearDown drops gs_emp alone, so this test removes its own table. If it stops early, the DROP
    // at its start clears the table the next time.
    DBI_Step(s, "DROP TABLE \"gs_odd~\"");
    DBI_Commit(s);
}

TEST_F(SyntaxFromSQLite, EveryPresentationStyleCompiles)
{
    for (const char* style :
         {"", "style(type=tabular)", "style(type=grid)", "style(type=query)", "style(type=form)",
          "style(type=label)", "style(type=nested)", "style(type=graph)", "style(type=ole)",
          "style(type=crosstab)", "style(type=richtext)", "style(type=group) group(2 newpage) title('Pay')",
          "rowframe(rows_per_detail=2)", "rowframe(units=3) style(type=form vertical_size=40)",
          "text(font.face='Arial' font.height=-10) style(type=tabular)"}) {
        // When no text could be generated this is empty and the failure is already recorded; the
        // compile below then adds its own message for the same style.
        const std::string syntax = generate(style);
        char error[RF_COMPILE_ERROR_SIZE] = {};
        // The text is compiled directly and not through GridHost, so that the compiler's message
        // can be printed next to the style and the text that caused it.
        RF_INSTANCE* grid = rfCompile(syntax.c_str(), error, nullptr, 0);
        EXPECT_NE(grid, nullptr) << style << ": " << error << "\n" << syntax;
        if (grid) {
            // column_limit is one more than the number of columns: for id, name and pay it is 4,
            // and 4 - 1 gives 3.
            EXPECT_EQ(grid->definition->column_limit - 1, 3) << style;
            rfFree(grid);
        }
    }
}

// The layouts a description shares with the statement entry, over the table's three columns and
// its select: each text compiles into a grid that retrieves the rows.
TEST_F(SyntaxFromSQLite, EachLayoutOfADescriptionRetrievesTheTable)
{
    // a computed field among them, which the table block leaves out
    const struct {
        const char* name;
        uint8_t type;
        int32_t length;
        // Null for a plain column; a text here makes the entry a computed field.
        const char* expression;
    } kEntries[] = {{"id", RF_COLTYPE_LONG, 0, nullptr},
                    {"twice", RF_COLTYPE_NUMBER, 8, "id * 2"},
                    {"name", RF_COLTYPE_CHAR, 20, nullptr},
                    {"pay", RF_COLTYPE_NUMBER, 10, nullptr}};
    const int count = static_cast<int>(std::size(kEntries));
    // The description ends in an array of columns, so the buffer is the size up to that array plus
    // four column records. The vector starts zeroed, so fields the loop leaves alone are 0.
    std::vector<uint8_t> bytes(offsetof(RF_SYNTAX_DESC, columns) + count * sizeof(RF_SYNTAX_DESC_COLUMN));
    auto* desc = reinterpret_cast<RF_SYNTAX_DESC*>(bytes.data());
    desc->count = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
        // strcpy checks no length: a name added to the table above has to fit the record's name
        // array with its terminating zero.
        strcpy(desc->columns[i].name, kEntries[i].name);
        desc->columns[i].type = kEntries[i].type;
        desc->columns[i].length = kEntries[i].length;
        desc->columns[i].expression = kEntries[i].expression;
    }
    for (const char* style :
         {"style(type=form)", "rowframe(rows_per_detail=2) style(type=form vertical_size=100)",
          "style(type=group) group(2 newpage) title('Pay')", "style(type=label)", "style(type=richtext)",
          "style(type=nested)"}) {
        char error[256] = {};
        char* text = rfSyntaxFromDesc(storage, nullptr, desc, kSelect, nullptr, style, error);
        ASSERT_NE(text, nullptr) << style << ": " << error;
        const std::string syntax = text;
        qwstg_fee(storage, text);
        host = std::make_unique<GridHost>(syntax);
        ASSERT_NE(host->grid, nullptr) << style << "\n" << syntax;
        rfSetTransWorker(host->grid, s);
        ASSERT_EQ(rfOpRetrieve(host->grid, 0, nullptr), 3) << style << ": " << host->grid->definition->db_error_text;
        EXPECT_EQ(host->text(1, 2), "Ann") << style;
        EXPECT_EQ(host->text(3, 1), "3") << style;
        // The computed entry "twice" is left out of the table block, so column 3 is pay and not
        // name. For Bob that is 20, while twice his id would be 4.
        EXPECT_EQ(host->text(2, 3), "20") << style;
        // The grid goes before the next one is made; a plain assignment would build the new grid
        // while the old one still holds the session.
        host.reset();
    }
}

// The script runtime of the base fixture with a grid added. gtest ends each suite by itself, so
// this one deletes the database file too.
class SyntaxFromSQLScript : public esqltest::EsqlTest {
protected:
    static void TearDownTestSuite() { DeleteFileA(("Z:" + sqliteFile()).c_str()); }
    void TearDown() override { host.reset(); }
    std::unique_ptr<GridHost> host;
};

TEST_F(SyntaxFromSQLScript, TheTransactionsFunctionGeneratesARetrievableText)
{
    OB_RTINST* t = transaction("ODBC", connectParm().c_str());
    rtdb_start(s, t);
    ASSERT_EQ(code(t), 0) << err(t);
    // The transaction object leads to its connection, whose session fills the table and later
    // serves the grid. The script function and the grid therefore work on the same connection.
    RTDB_CONNECTION* connection = rtdb_transaction_resolve(s, t, 1);
    ASSERT_NE(connection, nullptr);
    fill(connection->session);

    // The variable starts with a text of its own, so finding it empty after a good call proves
    // that the function wrote to it.
    OT_DATA_NODE variable = str("before");
    OT_REFPAK* pack = ot_build_simple_refpak(s, &variable, OB_NO_GROUP);
    // The third argument is passed by reference: its value is the address of the reference pack,
    // through which the function reaches the variable.
    OT_DATA_NODE args[3] = {str(kSelect),
                            str("style(type=tabular)"),
                            {reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, OT_TYPE_STRING}};
    // A script function works on the current object, so the transaction is made current around the
    // call and unset again afterwards.
    ob_set_curr_rtinst_and_return(s, t);
    ot_set_arglist(s, args, nullptr);
    EXPECT_EQ(RF_SyntaxFromSQL(s, 3), 1);
    ob_unset_curr_rtinst_and_return(s);
    unsigned short group;
    // The generated text comes through the return slot. The 1 that the C function returned says
    // that the call was carried out, not whether a text was made.
    OT_RETURN_VAL* slot = ot_take_return_val(s, &group);
    ASSERT_NE(slot, nullptr);
    ASSERT_FALSE(slot->node.flags & OT_FLAG_NULL);
    const std::string syntax = static_cast<const char*>(ot_node_ptr(&slot->node));
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&variable)), "") << "no error";
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with the release line.
    ASSERT_EQ(syntax.rfind("release 9;\r\n", 0), 0u) << syntax;

    host = std::make_unique<GridHost>(syntax);
    ASSERT_NE(host->grid, nullptr);
    rfSetTransWorker(host->grid, connection->session);
    ASSERT_EQ(rfOpRetrieve(host->grid, 0, nullptr), 3) << host->grid->definition->db_error_text;
    EXPECT_EQ(host->text(3, 2), "Cy");

    // a faulty style: an empty text and the reason in the variable
    OT_DATA_NODE again[3] = {str(kSelect),
                             str("style(type=bogus)"),
                             {reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, OT_TYPE_STRING}};
    ob_set_curr_rtinst_and_return(s, t);
    ot_set_arglist(s, again, nullptr);
    // A faulty style also gives 1: the failure shows in the empty result and in the variable,
    // which the same reference pack still points to.
    EXPECT_EQ(RF_SyntaxFromSQL(s, 3), 1);
    ob_unset_curr_rtinst_and_return(s);
    slot = ot_take_return_val(s, &group);
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&slot->node)), "");
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&variable)),
                 "Style string 'style(type=bogus)' is not valid.");
    DBI_Step(connection->session, "DROP TABLE IF EXISTS gs_emp");
    DBI_Commit(connection->session);
    // The pack was built on the runtime's storage and has served both calls, so it is freed here,
    // once, at the end.
    qwstg_fee(s.get()->storage, pack);
}

/* Runs statements on the session, each required to succeed, then commits. */
void run(DBI_SESSION* s, std::initializer_list<const char*> statements)
{
    for (const char* sql : statements) {
        DBI_Step(s, sql);
        // A failing statement leaves the helper before the commit, and the message names the
        // statement that failed.
        ASSERT_EQ(s->status, 0) << sql << ": " << s->message;
    }
    DBI_Commit(s);
}

// The tests of this suite share one database file, and a catalog table left behind would change
// the texts the others generate. Tests that create these tables drop them both before and after
// their work.
const char* const kDropCatalog[] = {"DROP TABLE IF EXISTS qwcatcol", "DROP TABLE IF EXISTS qwcattbl",
                                    "DROP TABLE IF EXISTS gs_auto"};

// A catalog that keeps display sizes, positions, a tag and the table's fonts: the generated text
// takes them, marks the database's autoincrement key as identity, compiles and retrieves.
TEST_F(SyntaxFromSQLite, CatalogSizesFontsAndAnAutoincrementKey)
{
    for (const char* sql : kDropCatalog) DBI_Step(s, sql);
    run(s, {"CREATE TABLE gs_auto (id integer primary key autoincrement, name varchar(20))",
            "INSERT INTO gs_auto (name) VALUES ('Ann')", "INSERT INTO gs_auto (name) VALUES ('Bob')",
            "CREATE TABLE qwcatcol (col_tnam varchar(129), col_ownr varchar(129), col_cnam varchar(129), "
            "col_labl varchar(254), col_hdr varchar(254), col_cmnt varchar(254), col_mask varchar(30), "
            "col_ptrn varchar(30), col_init varchar(254), col_edit varchar(30), col_jtfy integer, col_case integer, "
            "col_bmap integer, col_dhgt integer, col_dwid integer, col_lpos integer, col_hpos integer, "
            "col_tag varchar(254))",
            "INSERT INTO qwcatcol (col_tnam, col_ownr, col_cnam, col_hdr, col_dhgt, col_dwid, col_lpos, col_hpos, "
            "col_tag) VALUES ('gs_auto', '', 'name', 'Staff', 128, 320, 24, 25, 'nm')",
            "CREATE TABLE qwcattbl (tbl_name varchar(129), tbl_ownr varchar(129), tbl_cmnt varchar(254), "
            "tbl_fhgt integer, tbl_fwgt integer, tbl_fitl char(1), tbl_funl char(1), tbl_fstr char(1), "
            "tbl_fchr integer, tbl_fptc integer, tbl_ffce varchar(32))",
            "INSERT INTO qwcattbl VALUES ('gs_auto', '', NULL, -10, 700, 'N', 'N', 'N', 0, 34, 'Arial')"});
    char error[256] = {};
    char* text = rfSyntaxFromSQL(storage, nullptr, s, "SELECT id, name FROM gs_auto", nullptr, "rowframe(units=1)", error);
    ASSERT_NE(text, nullptr) << error;
    const std::string syntax = text;
    qwstg_fee(storage, text);
    // The catalog keeps display sizes by the screen font, 32 to the average character and 64 to
    // the line. The width 320 is thus 10 characters and the height 128 two lines, and the font is
    // measured here to get pixels.
    HDC dc = GetDC(nullptr);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ReleaseDC(nullptr, dc);
    EXPECT_NE(syntax.find("\r\n\tcolumn=(type=long update=yes key=yes identity=yes updatewhereclause = yes name=id "),
              std::string::npos)
        << syntax;
    // name: 10 average screen characters wide, two screen lines high, the tag, the catalog font
    const std::string name_column = "\" height=\"" + std::to_string(2 * tm.tmHeight) + "\" width=\"" +
                                    std::to_string(10 * tm.tmAveCharWidth) +
                                    "\" tabsequence=10 edit.limit=20 alignment=\"0\" tag=\"nm\" font.face=\"Arial\" ";
    // The column has tabsequence=10 although it stands second: the identity column before it takes
    // no place in the tab order.
    EXPECT_NE(syntax.find(name_column), std::string::npos) << syntax;
    EXPECT_NE(syntax.find("font.weight=\"700\""), std::string::npos) << syntax;
    // the heading is centred as the catalog says
    const size_t heading = syntax.find("\r\ntext(band=header text=\"Staff\" ");
    ASSERT_NE(heading, std::string::npos) << syntax;
    // The catalog's heading position 25 becomes alignment 2, centred. The search starts at the
    // heading's text object, so that another object cannot match in its place.
    EXPECT_NE(syntax.find("alignment=\"2\"  name=name_t )", heading), std::string::npos) << syntax;
    // a right label in the form
    text = rfSyntaxFromSQL(storage, nullptr, s, "SELECT id, name FROM gs_auto", nullptr, "style(type=form)", error);
    ASSERT_NE(text, nullptr) << error;
    const std::string form = text;
    qwstg_fee(storage, text);
    const std::string label_head = "\r\ntext(band=detail text=\"Name:\" x=\"";
    const std::string column_head = "\r\ncolumn(band=detail id=2 x=\"";
    const size_t label = form.find(label_head), column = form.find(column_head);
    ASSERT_NE(label, std::string::npos) << form;
    ASSERT_NE(column, std::string::npos) << form;
    // Both search texts end right before the digits of x, and atol stops at the closing quote.
    // Label position 24 puts the label to the right of its column, so its x is the greater one.
    EXPECT_GT(atol(form.c_str() + label + label_head.size()), atol(form.c_str() + column + column_head.size()))
        << form;

    host = std::make_unique<GridHost>(syntax);
    ASSERT_NE(host->grid, nullptr) << syntax;
    rfSetTransWorker(host->grid, s);
    ASSERT_EQ(rfOpRetrieve(host->grid, 0, nullptr), 2) << host->grid->definition->db_error_text;
    EXPECT_EQ(host->text(2, 2), "Bob");
    host.reset();
    for (const char* sql : kDropCatalog) DBI_Step(s, sql);
    DBI_Commit(s);
}

// A catalog made before sizes, positions, tags and fonts were kept still gives its headings; the
// sizes follow the types.
TEST_F(SyntaxFromSQLite, AnOlderCatalogWithoutTheNewColumnsStillReads)
{
    for (const char* sql : kDropCatalog) DBI_Step(s, sql);
    // The INSERT names no columns, so its 13 values must follow the order of the 13 columns
    // created above it.
    run(s, {"CREATE TABLE qwcatcol (col_tnam varchar(129), col_ownr varchar(129), col_cnam varchar(129), "
            "col_labl varchar(254), col_hdr varchar(254), col_cmnt varchar(254), col_mask varchar(30), "
            "col_ptrn varchar(30), col_init varchar(254), col_edit varchar(30), col_jtfy integer, col_case integer, "
            "col_bmap integer)",
            "INSERT INTO qwcatcol VALUES ('gs_emp', '', 'name', NULL, 'Staff', NULL, NULL, NULL, NULL, NULL, 0, 0, 0)",
            "CREATE TABLE qwcattbl (tbl_name varchar(129), tbl_ownr varchar(129), tbl_cmnt varchar(254))",
            "INSERT INTO qwcattbl VALUES ('gs_emp', '', 'Staff list')"});
    const std::string syntax = generate("rowframe(units=1)");
    EXPECT_NE(syntax.find("\r\ntext(band=header text=\"Staff\" "), std::string::npos) << syntax;
    EXPECT_EQ(syntax.find("tag="), std::string::npos) << syntax;
    // The id of gs_emp is a primary key declared without autoincrement, so it is no identity
    // column, unlike the key of gs_auto.
    EXPECT_EQ(syntax.find("identity=yes"), std::string::npos) << syntax;
    for (const char* sql : kDropCatalog) DBI_Step(s, sql);
    DBI_Commit(s);
}

// An expression ahead of a column in the select list: the catalog's attributes go to the column
// they describe, and the expression is marked computed.
TEST_F(SyntaxFromSQLite, CatalogAttributesSkipAnExpressionOfTheSelectList)
{
    for (const char* sql : kDropCatalog) DBI_Step(s, sql);
    run(s, {"CREATE TABLE qwcatcol (col_tnam varchar(129), col_ownr varchar(129), col_cnam varchar(129), "
            "col_labl varchar(254), col_hdr varchar(254), col_cmnt varchar(254), col_mask varchar(30), "
            "col_ptrn varchar(30), col_init varchar(254), col_edit varchar(30), col_jtfy integer, col_case integer, "
            "col_bmap integer)",
            "INSERT INTO qwcatcol VALUES ('gs_emp', '', 'name', NULL, 'Staff', NULL, NULL, NULL, NULL, NULL, 0, 0, 0)"});
    const char* sql = "SELECT id * 2, name FROM gs_emp";
    // The statement is prepared and described but not executed. The first describe gives the
    // columns, and DBI_DescribeExtra then adds what the catalog knows about them.
    DBI_Prepare(s, sql, 0);
    shlist* columns = nullptr;
    DBI_Describe(s, 0, &columns);
    DBI_DescribeExtra(s, sql, &columns);
    ASSERT_EQ(s->status, 0) << s->message;
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->count, 2);
    const auto* twice = static_cast<DBI_COLUMN*>(columns->first->data);
    const auto* name = static_cast<DBI_COLUMN*>(columns->last->data);
    EXPECT_EQ(twice->computed, 1);
    // text_44 holds the catalog heading. Handed out by position alone, "Staff" would land on the
    // expression, which comes first; matched by column, it reaches name.
    EXPECT_EQ(twice->text_44, nullptr);
    EXPECT_EQ(name->computed, 0);
    EXPECT_STREQ(name->text_44, "Staff");
    // The open statement is cancelled and its column list released before the session runs other
    // statements.
    DBI_Cancel(s);
    DBI_CleanUpColumnList(s);
    s->status = 0;
    for (const char* sql : kDropCatalog) DBI_Step(s, sql);
    DBI_Commit(s);
}

// PostgreSQL describes its serial and identity columns as generated: both are identity columns
// of the generated text, a plain integer is not.
TEST(SyntaxFromPostgreSql, SerialAndIdentityColumnsAreIdentity)
{
    const char* pg = getenv("QW_TEST_PG");
    if (pg == nullptr)
        GTEST_SKIP() << "no PostgreSQL server: scripts/test starts one and names it in QW_TEST_PG";
    qwstg_context* storage = qwstg_begin(0);
    DBI_SESSION* s = nullptr;
    // A plain TEST has no fixture, so the storage and the session are opened here and closed at
    // the end in the opposite order.
    DBI_LogIn(storage, "ODBC", "", "", "", dbtest::connect_string_parm(pg).c_str(), 0, &s);
    ASSERT_NE(s, nullptr);
    DBI_Connect(s, "", "", "", "");
    ASSERT_EQ(s->status, 0) << s->message;
    DBI_Step(s, "DROP TABLE IF EXISTS gs_generated");
    run(s, {"CREATE TABLE gs_generated (a serial, b integer GENERATED BY DEFAULT AS IDENTITY, c integer)"});
    char error[256] = {};
    char* text = rfSyntaxFromSQL(storage, nullptr, s, "SELECT a, b, c FROM gs_generated", nullptr, "", error);
    ASSERT_NE(text, nullptr) << error;
    const std::string syntax = text;
    qwstg_fee(storage, text);
    // The table has no key, so the columns carry neither update=yes nor key=yes, and identity=yes
    // follows the type directly.
    EXPECT_NE(syntax.find("\r\n\tcolumn=(type=long identity=yes updatewhereclause = yes name=a "), std::string::npos)
        << syntax;
    EXPECT_NE(syntax.find("\r\n\tcolumn=(type=long identity=yes updatewhereclause = yes name=b "), std::string::npos)
        << syntax;
    EXPECT_NE(syntax.find("\r\n\tcolumn=(type=long updatewhereclause = yes name=c "), std::string::npos) << syntax;
    DBI_Step(s, "DROP TABLE IF EXISTS gs_generated");
    DBI_Commit(s);
    DBI_Disconnect(s);
    qwstg_end(storage);
}

}  // namespace
