// Grid syntax generated from a statement against the recording driver, whose describe answers are
// exact: the unit conversions and the column width rule, the style string's refusals, the header
// and table block (types, keys, the update table, names, validation), the layouts of each
// presentation style, and the failures of the table block with their messages.
#include <string.h>
#include <string>
#include <vector>
#include "grid/authoring/syntax_gen.h"
#include "tests/database/fixture.h"
#include "tests/grid_retrieve/syntax_metrics.h"

namespace {

namespace sx = qw::grid::authoring::syntax;

/* ---- conversions and widths, on a bare context */

TEST(SyntaxUnits, ConversionsOfEachUnitBothWays)
{
    struct Case {
        // units is the grid's unit code and dpi the screen resolution, used for both directions
        // below.
        int units, dpi;
        long pixels, across, down; /* pixels to units */
        long back_x, back_y;       /* the units across and down back to pixels */
    };
    // units 0 at 96 dpi: 7 pixels are 32 across and 16 pixels are 64 down; signs round away
    const Case kCases[] = {
        {0, 96, 7, 32, 28, 7, 7},     {0, 96, 16, 73, 64, 16, 16},     {0, 96, -7, -32, -28, -7, -7},
        {0, 120, 10, 37, 32, 10, 10}, {1, 96, 13, 13, 13, 13, 13},     {2, 96, 96, 1000, 1000, 96, 96},
        {2, 96, 1, 10, 10, 1, 1},     {3, 96, 96, 2540, 2540, 96, 96}, {3, 96, 5, 132, 132, 5, 5},
    };
    // At 96 dpi in units 0 a pixel is 32/7 units across and 4 down, so 16 pixels give 73.14,
    // rounded to 73, and 64. At 120 dpi the same pixel is smaller in units: 10 pixels are 36.57,
    // rounded to 37, across and 32 down. Units 2 count 1000 and units 3 count 2540 to the inch, so
    // 5 pixels of 96 are 132.
    for (const Case& c : kCases) {
        sx::Gen g;
        g.units = c.units;
        g.dpi_x = g.dpi_y = c.dpi;
        EXPECT_EQ(sx::pixelsToUnitsX(g, c.pixels), c.across) << c.units << " " << c.pixels;
        EXPECT_EQ(sx::pixelsToUnitsY(g, c.pixels), c.down) << c.units << " " << c.pixels;
        // The way back starts from the expected units and not from the computed ones, so a fault
        // in one direction cannot hide one in the other. For example, 132 of 2540 to the inch is
        // 4.99 pixels, which rounds to 5 again.
        EXPECT_EQ(sx::unitsToPixelsX(g, c.across), c.back_x) << c.units << " " << c.across;
        EXPECT_EQ(sx::unitsToPixelsY(g, c.down), c.back_y) << c.units << " " << c.down;
    }
}

TEST(SyntaxUnits, ColumnWidthByTypeCappedAndAtLeastAnInchInQueryMode)
{
    // length is the described length, which for a string counts the terminating zero; width is the
    // expected result in pixels.
    struct Case {
        int type, length;
        bool query;
        long width;
    };
    // 7 pixels per character, in pixels; the cap 500
    const Case kCases[] = {
        {DBI_TYPE_LONG, 4, false, 84},     {DBI_TYPE_DECIMAL, 9, false, 84},   {DBI_TYPE_DATE, 4, false, 84},
        {DBI_TYPE_TIME, 9, false, 70},     {DBI_TYPE_DATETIME, 9, false, 154}, {DBI_TYPE_STRING, 21, false, 147},
        {DBI_TYPE_STRING, 0, false, 56},   {DBI_TYPE_STRING, 255, false, 500}, {DBI_TYPE_STRING, 3, true, 96},
        {DBI_TYPE_DATETIME, 9, true, 154},
    };
    // At 7 pixels a character, 84 is 12 characters for a number or a date, 70 is 10 for a time and
    // 154 is 22 for a date with time. A string takes its length, 21 * 7 = 147, or 8 characters
    // when the length is 0. A length of 255 would give 1785 and is cut to 500.
    for (const Case& c : kCases) {
        sx::Gen g;
        g.units = 1;
        g.column_font.average = 7;
        g.max_width = 500;
        // Query mode raises a narrow column to an inch: the string of length 3 would be 21 pixels
        // and gets 96. The 154 pixels of a datetime are already wider and stay.
        g.query = c.query;
        DBI_COLUMN column{};
        column.type = c.type;
        column.length = c.length;
        EXPECT_EQ(sx::columnWidth(g, column), c.width) << c.type << " " << c.length;
    }
}

TEST(SyntaxNames, GeneratedNamesOfResultColumns)
{
    struct Case {
        const char* name;
        const char* table;
        // The numbers passed on to the name generator: suffix 1 adds _t, index counts from 0 with
        // -1 for none, and tables is the number of tables in the statement. The last one, number,
        // is the item's place, used when no name can be made.
        long suffix, index, mode, tables, number;
        const char* expected;
    };
    // The last part of a dotted name is taken in lower case, with the table in front when there
    // are two tables. The reserved word column gets _c, a leading digit is replaced by c and a
    // blank by an underscore, so "1st pay" is cst_pay. An expression becomes compute_ and a
    // missing name column_, each with a four-digit number.
    const Case kCases[] = {
        {"dbo.emp.Salary", "emp", 0, -1, 1, 1, 1, "salary"},
        {"dbo.emp.Salary", "emp", 0, -1, 1, 2, 1, "emp_salary"},
        {"COLUMN", "", 0, -1, 1, 1, 1, "column_c"},
        {"1st pay", "", 0, -1, 1, 1, 1, "cst_pay"},
        {"id", "", 0, 0, 2, 1, 1, "id_1"},
        {"id", "", 0, 0, 1, 1, 1, "id"},
        {"id", "", 1, 2, 3, 1, 1, "id_t_3"},
        {"sum(pay)", "", 0, -1, 1, 1, 7, "compute_0007"},
        {"", "", 0, -1, 1, 1, 12, "column_0012"},
    };
    qwstg_context* stg = qwstg_begin(0);
    for (const Case& c : kCases) {
        DBI_COLUMN column{};
        // The record's name is a plain char pointer, while the case holds a literal that must not
        // be written to; the generator returns a new string and the literal stays as it is.
        column.name = const_cast<char*>(c.name);
        // The record was zeroed, so copying at most one byte less than the array leaves a
        // terminating zero.
        strncpy(column.table, c.table, sizeof column.table - 1);
        char* name = rfGenTableName(stg, nullptr, c.suffix, c.index, c.mode, &column, c.tables, 0, c.number);
        EXPECT_STREQ(name, c.expected) << c.name;
        qwstg_fee(stg, name);
    }
    qwstg_end(stg);
}

/* ---- the recording driver */

struct Described {
    // The name as the driver reports it, which may carry its table in front, as in "emp.id".
    const char* name;
    int32_t type;
    // For a string the length includes the terminating zero: 21 is written as char(20) and gives
    // edit.limit=20.
    int32_t length;
    const char* table = "";
    // The names of a validation rule and an edit style, which are looked up in the session's
    // hashes. Null leaves the column without one.
    const char* rule = nullptr;
    const char* edit_style = nullptr;
    const char* format = nullptr;
    const char* label = nullptr;
    const char* heading = nullptr;
    // Sizes are in the catalog's screen-font units and 0 means none is given, in which case size
    // and position follow the type and the style.
    int32_t display_width = 0, display_height = 0, label_position = 0, heading_position = 0;
    int32_t identity = 0, computed = 0;
    const char* tag = nullptr;
};

/* The catalog fonts of the described columns' table; without them the columns have no table
 * record. */
struct CatalogFonts {
    // While this is false, describeColumns leaves the table record of the columns null and ignores
    // the three fonts.
    bool given = false;
    DBI_FONT data{}, heading{}, label{};
};
// The driver calls its handlers with nothing but the session, so the answers a test wants travel
// through these function-local statics. They outlive a test, which is why SetUp sets them anew.
CatalogFonts& catalogFonts()
{
    static CatalogFonts fonts;
    return fonts;
}

std::vector<Described>& described()
{
    static std::vector<Described> columns;
    return columns;
}
// The names of the key's columns, separated by commas; empty for a table without a key.
std::string& uniqueKey()
{
    static std::string key;
    return key;
}

// Answers a describe request: turns the entries of described into a column list on the session.
// Since the list is built on the call, a test can change described between two generated texts.
void QWAPI describeColumns(DBI_SESSION* s)
{
    shlist* list = shlist_new(s->storage, nullptr);
    DBI_TABLE* table = nullptr;
    if (catalogFonts().given) {
        // One table record serves all the columns, which stand for columns of the table emp.
        table = static_cast<DBI_TABLE*>(qwstg_alc(s->storage, sizeof(DBI_TABLE), nullptr));
        memset(table, 0, sizeof *table);
        strcpy(table->name, "emp");
        table->data_font = catalogFonts().data;
        table->heading_font = catalogFonts().heading;
        table->label_font = catalogFonts().label;
    }
    for (const Described& d : described()) {
        auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(s->storage, sizeof(DBI_COLUMN), nullptr));
        // Storage from the allocator is cleared by hand, so that attributes the entry does not
        // give are null or 0.
        memset(c, 0, sizeof *c);
        // Texts are copied into the session's storage, so the list does not point into the
        // entries, which a test may replace before the next text.
        c->name = qwstg_strdup(s->storage, d.name, nullptr);
        c->type = d.type;
        c->length = d.length;
        // A decimal is reported with two places; the other types have no scale.
        c->scale = d.type == DBI_TYPE_DECIMAL ? 2 : 0;
        strncpy(c->table, d.table, sizeof c->table - 1);
        // The pointer stays null when the entry has no rule, and the same holds for the other
        // texts below. An empty string would count as a text that is present.
        if (d.rule)
            c->text_80 = qwstg_strdup(s->storage, d.rule, nullptr);
        if (d.edit_style)
            c->text_271 = qwstg_strdup(s->storage, d.edit_style, nullptr);
        if (d.format)
            c->format = qwstg_strdup(s->storage, d.format, nullptr);
        if (d.label)
            c->text_8 = qwstg_strdup(s->storage, d.label, nullptr);
        if (d.heading)
            c->text_44 = qwstg_strdup(s->storage, d.heading, nullptr);
        if (d.tag)
            c->tag = qwstg_strdup(s->storage, d.tag, nullptr);
        c->display_width = d.display_width;
        c->display_height = d.display_height;
        c->label_position = d.label_position;
        c->heading_position = d.heading_position;
        c->identity = d.identity;
        c->computed = d.computed;
        c->table_record = table;
        shlist_insert(list, c);
    }
    s->columns = list;
}

/* The key answer: names each ended by a zero, then an empty name; none for an empty key. */
void QWAPI answerKey(DBI_SESSION* s)
{
    // An answer of 0 says there is no unique key, and it also clears what an earlier request left
    // on the session.
    s->answer = 0;
    if (uniqueKey().empty())
        return;
    // A copy is cut up, since the key in the static may be asked for again.
    std::string names = uniqueKey();
    for (char& c : names)
        c = c == ',' ? '\0' : c;
    // The two extra bytes hold the zero of the last name and the empty name that ends the list.
    // For "a,b" the block has 5 bytes: a, 0, b, 0, 0.
    auto* block = static_cast<char*>(qwstg_alc(s->storage, names.size() + 2, nullptr));
    // memcpy is needed here: a string copy would stop at the first zero between the names and lose
    // the rest.
    memcpy(block, names.c_str(), names.size() + 1);
    block[names.size() + 1] = 0;
    s->answer = reinterpret_cast<uintptr_t>(block);
}

// Gives the session's hashes the key of an entry, its name, so that a rule or style is found by
// the name a column carries.
const char* QWAPI entryName(void* entry, void*) { return static_cast<DBI_CATALOG_ENTRY*>(entry)->name; }

using synttest::Metrics;

// Connects to the recording driver and answers its describe and key requests from the statics
// above. A test sets those, calls generate and searches the text; m measures fonts as the
// generator does, so expected positions can be computed on any screen.
class SyntaxFromSQL : public dbtest::ConnectedDbiTest {
protected:
    void SetUp() override
    {
        // The base comes first, because it sets up the driver record tst on which the two handlers
        // are installed.
        ConnectedDbiTest::SetUp();
        catalogFonts() = CatalogFonts{};
        // Two columns of one table with the key id among them: what a test starts from is an
        // updatable select.
        described() = {{"emp.id", DBI_TYPE_LONG, 4, "emp"}, {"emp.first_name", DBI_TYPE_STRING, 21, "emp"}};
        uniqueKey() = "id";
        tst.handler(DBIREQ_DESCRIBE, &describeColumns);
        tst.handler(DBIREQ_UNIQUE_KEY, &answerKey);
    }
    /* The text generated, or "<null>" with the error text kept. */
    std::string generate(const char* sql, const char* style, const RF_ARG_ROWS* args = nullptr)
    {
        // The buffer starts with a character in it, so a test that finds it empty knows that the
        // successful call cleared it.
        error[0] = 'x';
        char* text = rfSyntaxFromSQL(storage, nullptr, session, sql, args, style, error);
        std::string out = text ? text : "<null>";
        qwstg_fee(storage, text);
        return out;
    }
    /* The text between the first "\r\ntable(" and the first band after it. */
    static std::string tableBlock(const std::string& text)
    {
        const size_t from = text.find("\r\ntable(");
        if (from == std::string::npos)
            return "<no table>";
        // npos is the largest value of its type, so the minimum settles on the nearest band and
        // ignores bands that are missing. With no band at all the substring runs to the end.
        size_t to = std::string::npos;
        for (const char* band : {"\r\nheader(", "\r\ndetail(", "\r\nsummary(", "\r\nfooter(", "\r\ncolumn("})
            to = std::min(to, text.find(band, from));
        return text.substr(from, to - from);
    }
    static std::string rowframe(const std::string& text)
    {
        // The clause is taken up to its first closing bracket. A bracket inside a quoted value
        // would end it early, so a style used with this helper should have none there.
        const size_t from = text.find("rowframe(");
        return from == std::string::npos ? "<none>" : text.substr(from, text.find(")", from) + 1 - from);
    }
    char error[256] = {};
    Metrics m;
};

TEST_F(SyntaxFromSQL, TheStyleStringsRefusalsNameTheString)
{
    // The strings fail for different reasons, among them an unknown type, a unit beyond the range,
    // a clause without brackets, an attribute without an equals sign, an unknown clause, a
    // fraction where a whole number belongs and a bracket left open.
    const char* kBad[] = {
        "style(type=bogus)",   "rowframe(units=4)",   "style type=grid",         "rowframe(color 5)",
        "style(report=maybe)", "nothing(a=1)",        "column(font.height=1.5)", "style(type=grid",
        "group(1 2 sideways)", "rowframe(units=1.5)", "text(alignment='2')",
    };
    for (const char* style : kBad) {
        EXPECT_EQ(generate("SELECT id FROM emp", style), "<null>") << style;
        EXPECT_EQ(std::string(error), std::string("Style string '") + style + "' is not valid.");
    }
    // The count covers all the calls of the loop, so the style string is read to its end before
    // the statement is sent to the driver.
    EXPECT_EQ(tst.times(DBIREQ_PREPARE), 0) << "nothing is described for a faulty style";
    // a bare integer ends the reading; keywords are case-insensitive
    EXPECT_NE(generate("SELECT id FROM emp", "style(type=grid) 12"), "<null>") << error;
    // This pair differs from the refused strings in form only: capitals in clause, attribute and
    // value are accepted, while the spelling must match.
    EXPECT_NE(generate("SELECT id FROM emp", "COLUMN(Background.Color=255) Style(TYPE=Grid)"), "<null>") << error;
    // an empty statement
    EXPECT_EQ(generate("", nullptr), "<null>");
    // Here the message speaks of the statement, since there is no style string to blame.
    EXPECT_STREQ(error, "Empty string is not a valid SQL Select.");
}

TEST_F(SyntaxFromSQL, TheDefaultsHeaderAndTableBlockOfAnUpdatableSelect)
{
    const std::string text = generate("SELECT emp.id,\r\nemp.first_name FROM emp", nullptr);
    EXPECT_EQ(error[0], 0);
    // For the driver the carriage return and the line feed each become a blank, hence the two
    // blanks. The retrieve text further down keeps the break, written as ~r~n.
    EXPECT_EQ(tst.texts(DBIREQ_PREPARE), std::vector<std::string>{"SELECT emp.id,  emp.first_name FROM emp"});
    // the first defaults only: no quarter-inch print margins without a style string
    const std::string head =
        "release 9;\r\nrowframe(units=0 timer_interval=0 color=1073741824 processing=0 print.margin.bottom=0 "
        "print.margin.left=0 print.margin.right=0 print.margin.top=0 print.preview.buttons=no )";
    // Comparing the beginning and not searching makes sure that nothing stands before the release
    // line.
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The string of length 21 is written as char(20), and both dbnames lose the table in front,
    // since the statement reads a single table. The key column has key=yes and both columns
    // update=yes, which goes with the update clause at the end.
    EXPECT_EQ(
        tableBlock(text),
        "\r\ntable("
        "\r\n\tcolumn=(type=long update=yes key=yes updatewhereclause = yes name=id  dbname=\"id\")"
        "\r\n\tcolumn=(type=char(20) update=yes updatewhereclause = yes name=first_name  dbname=\"first_name\")"
        "\r\n\tretrieve=\"SELECT emp.id,~r~nemp.first_name FROM emp\""
        "\r\n\tupdate=\"emp\" updatewhere=1)");
    const std::string tail =
        "\r\nhtmltable(border=\"0\" cellpadding=\"1\" cellspacing=\"1\" generatecss=\"no\" nowrap=\"no\")";
    // The size is checked first because the subtraction below is unsigned: a shorter text would
    // wrap round to a huge start position.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(SyntaxFromSQL, WhatMakesTheBlockUpdatableOrNot)
{
    struct Case {
        const char* sql;
        const char* style;
        std::vector<Described> columns;
        const char* key;
        // The expected clause also tells what the columns must look like: when it is empty, no
        // column may be marked update=yes.
        const char* update; /* the update clause, or "" for none */
    };
    // No table name is given with these columns, so the update table can come from the statement's
    // FROM list alone.
    const std::vector<Described> plain = {{"id", DBI_TYPE_LONG, 4}, {"name", DBI_TYPE_STRING, 11}};
    const Case kCases[] = {
        {"SELECT id, name FROM emp", nullptr, plain, "id", "\r\n\tupdate=\"emp\" updatewhere=1"},
        {"SELECT id, name FROM dbo.emp", nullptr, plain, "id", "\r\n\tupdate=\"dbo.emp\" updatewhere=1"},
        {"SELECT id, name FROM logid.emp", nullptr, plain, "id", "\r\n\tupdate=\"emp\" updatewhere=1"},
        {"SELECT id, name FROM emp, dept", nullptr, plain, "id", ""},
        {"SELECT id, name FROM emp", "style(type=tabular report=yes)", plain, "id", ""},
        {"SELECT id, name FROM emp", "style(type=group) group(1)", plain, "id", ""},
        {"SELECT id, name FROM emp", nullptr, plain, "", ""},
        {"SELECT id, name FROM emp", nullptr, plain, "emp_no", ""},
        {"SELECT id, stamp FROM emp",
         nullptr,
         {{"id", DBI_TYPE_LONG, 4}, {"stamp", DBI_TYPE_TIMESTAMP, 8}},
         "stamp",
         ""},
        {"SELECT id, count(*) FROM emp",
         nullptr,
         {{"id", DBI_TYPE_LONG, 4}, {"count(*)", DBI_TYPE_LONG, 4}},
         "id",
         ""},
        {"exec emp_list", nullptr, plain, "id", ""},
        {"2 emp_list", nullptr, plain, "id", ""},
    };
    // An update needs one table, a key whose columns are all selected, and a style that is neither
    // a report nor grouped. A key of emp_no fails as it is not in the select, one of a timestamp
    // column fails by its type, and an expression such as count(*) spoils the whole block. The
    // owner dbo stays in the table name, while logid is left out.
    for (const Case& c : kCases) {
        described() = c.columns;
        uniqueKey() = c.key;
        const std::string block = tableBlock(generate(c.sql, c.style));
        const size_t at = block.find("\r\n\tupdate=");
        // The update clause is the last one of the block, so it runs from its start to the closing
        // bracket, which is not part of it.
        EXPECT_EQ(at == std::string::npos ? std::string() : block.substr(at, block.rfind(")") - at), c.update)
            << c.sql << " " << (c.style ? c.style : "") << "\n"
            << block;
        // The two halves must agree: columns are marked update=yes exactly when the update clause
        // is there.
        EXPECT_EQ(block.find(" update=yes") != std::string::npos, *c.update != 0) << c.sql;
    }
    // a procedure is written as one and its FROM list is not read
    described() = plain;
    uniqueKey() = "id";
    // The reset starts the count of key requests at zero for the check below, and the handlers are
    // then installed again.
    tst.reset();
    tst.handler(DBIREQ_DESCRIBE, &describeColumns);
    tst.handler(DBIREQ_UNIQUE_KEY, &answerKey);
    const std::string block = tableBlock(generate("EXECUTE emp_list", nullptr));
    EXPECT_NE(block.find("\r\n\tprocedure=\"EXECUTE emp_list\""), std::string::npos) << block;
    // Without a FROM list there is no table whose key could be asked for, so the request is not
    // made at all.
    EXPECT_EQ(tst.times(DBIREQ_UNIQUE_KEY), 0);
    // the keyword in any case
    EXPECT_NE(tableBlock(generate("EXEC emp_list", nullptr)).find("\r\n\tprocedure=\"EXEC emp_list\""),
              std::string::npos);
}

TEST_F(SyntaxFromSQL, NamesOfSeveralTablesAndRepeatedColumns)
{
    // The tables make the first two names differ, emp_id and dept_id, where the last parts alone
    // would both be id. The fifth entry is an expression and is named by its place, compute_0005.
    described() = {{"emp.id", DBI_TYPE_LONG, 4, "emp"},
                   {"dept.id", DBI_TYPE_LONG, 4, "dept"},
                   {"Column", DBI_TYPE_STRING, 3},
                   {"2nd part", DBI_TYPE_STRING, 3},
                   {"max(pay)", DBI_TYPE_DOUBLE, 8}};
    std::string block = tableBlock(
        generate("SELECT emp.id, dept.id, Column, \"2nd part\", max(pay) FROM emp, dept", nullptr));
    for (const char* piece : {" name=emp_id  dbname=\"id\")", " name=dept_id  dbname=\"id\")", " name=column_c  ",
                              " name=cnd_part  ", " name=compute_0005  dbname=\"compute_0005\")"})
        EXPECT_NE(block.find(piece), std::string::npos) << piece << "\n" << block;
    // one table: the same own names meet; the second becomes "<name>_1", in the crosstab style
    // it gets no name at all
    described() = {{"a.id", DBI_TYPE_LONG, 4}, {"b.id", DBI_TYPE_LONG, 4}};
    uniqueKey() = "";
    block = tableBlock(generate("SELECT a.id, b.id FROM a", nullptr));
    // Both columns end in id and no table name tells them apart, so the second gets the first free
    // number. The dbname is the database's name and needs no such change.
    EXPECT_NE(
        block.find("name=id  dbname=\"id\")\r\n\tcolumn=(type=long updatewhereclause = yes name=id_1  dbname"),
        std::string::npos)
        << block;
    block = tableBlock(generate("SELECT a.id, b.id FROM a", "style(type=crosstab)"));
    // In the crosstab style the repeated column goes straight from updatewhereclause to dbname,
    // without a name attribute.
    EXPECT_NE(block.find("yes name=id  dbname=\"id\")\r\n\tcolumn=(type=long updatewhereclause = yes dbname"),
              std::string::npos)
        << block;
    // qualified names with one table
    described() = {{"a.id", DBI_TYPE_LONG, 4, "a"}};
    // With one table the prefix is normally left off; the style option asks for it, which gives
    // a_id.
    block = tableBlock(generate("SELECT a.id FROM a", "style(table_qualify_names=yes)"));
    EXPECT_NE(block.find(" name=a_id  dbname=\"id\")"), std::string::npos) << block;
}

TEST_F(SyntaxFromSQL, ValidationRulesBecomeGridExpressions)
{
    struct Case {
        int type;
        const char* rule;
        const char* message;
        // The attributes expected between the column's type and its updatewhereclause; empty when
        // neither rule nor message is written.
        const char* clauses;
    };
    // A word starting with @ stands for the entered value and becomes gettext(), wrapped in real()
    // or date() by the column's type and with a blank on either side. Quotes are escaped for the
    // quoted value, so 'x~'y' is written ~'x~~~'y~'. A timestamp with a rule gets neither rule nor
    // message, but with an empty rule its message is still written.
    const Case kCases[] = {
        {DBI_TYPE_DOUBLE, "@pay > 0", "", " validation=\" real(gettext())  > 0\""},
        {DBI_TYPE_STRING, "@name <> 'x~'y' and @name<>\"q\"", "Say \"no\"",
         " validation=\" gettext()  <> ~'x~~~'y~' and  gettext() <>~\"q~\"\" validationmsg=\"Say ~\"no~\"\""},
        {DBI_TYPE_DATE, "@d > 2000-01-01", "", " validation=\" date(gettext())  > 2000-01-01\""},
        {DBI_TYPE_TIMESTAMP, "@t > 0", "not shown", ""},
        {DBI_TYPE_TIMESTAMP, "", "@t wrong", " validationmsg=\" gettext()  wrong\""},
    };
    for (const Case& c : kCases) {
        described() = {{"v", c.type, 8, "", "rule1"}};
        // The entry lives in this turn of the loop and the hash is given its address, so the hash
        // has to go before the turn ends.
        DBI_CATALOG_ENTRY entry{};
        entry.name = const_cast<char*>("rule1");
        entry.value = const_cast<char*>(c.rule);
        entry.option = const_cast<char*>(c.message);
        session->valid_hash = shhash_new(7, &entryName, 0, SHHASH_MODE_TEXT, storage, nullptr);
        shhash_insert(session->valid_hash, &entry);
        // A report is not updatable, so no update=yes or key=yes comes between the rule and
        // updatewhereclause, and the expected text stays simple.
        const std::string block = tableBlock(generate("SELECT v FROM emp", "style(report=yes)"));
        shhash_delete(session->valid_hash);
        // The pointer is cleared with the hash, so the session does not look into freed memory in
        // the next turn or on disconnect.
        session->valid_hash = nullptr;
        // The type of the column is written first. A string described with length 8 is char(7),
        // since one place belongs to the terminating zero.
        const std::string expected = std::string("column=(type=") +
                                     (c.type == DBI_TYPE_STRING   ? "char(7)"
                                      : c.type == DBI_TYPE_DATE   ? "date"
                                      : c.type == DBI_TYPE_DOUBLE ? "number"
                                                                  : "timestamp") +
                                     c.clauses + " updatewhereclause = yes";
        EXPECT_NE(block.find(expected), std::string::npos) << c.rule << "\n" << expected << "\n" << block;
    }
}

/* The catalog entries of one edit style: the kind's type code, the flags, then value and option
 * texts entry by entry. */
struct StyleEntries {
    // The session's hash is given pointers into this vector, so it must not grow or go away while
    // a text is being generated.
    std::vector<DBI_CATALOG_ENTRY> entries;
    StyleEntries(int type, uint32_t flags, std::initializer_list<std::pair<const char*, const char*>> texts)
    {
        for (const auto& [value, option] : texts) {
            DBI_CATALOG_ENTRY e{};
            e.name = const_cast<char*>("st");
            e.value = const_cast<char*>(value);
            e.option = const_cast<char*>(option);
            entries.push_back(e);
        }
        // Type and flags are set on the first entry alone; the others carry just texts. The list
        // must therefore not be empty.
        entries[0].type = type;
        // The flags are written as unsigned because some use the highest bit; the record keeps the
        // same bits in a signed field.
        entries[0].flags = static_cast<int32_t>(flags);
    }
};

TEST_F(SyntaxFromSQL, CatalogEditStylesOfColumns)
{
    struct Case {
        const char* style;
        StyleEntries entries;
        const char* column; /* the edit style's attributes of the column object */
        const char* values; /* the table column's values attribute, or "" */
    };
    // The meaning of an entry depends on its place. For the check box they are the text, the on
    // value and the off value, and "Y//Y" comes out as "Y/Y". For the edit the first value is the
    // limit, 10, the second the format, and pairs after that are a code table: "One" and "1"
    // become the values One, tab, 1 and a slash.
    const Case kCases[] = {
        // a check box: its text, the first value on, the second off, a doubled slash one slash
        {nullptr, StyleEntries(85, 4u | 0x20000000u, {{"Paid?", ""}, {"Y//Y", ""}, {"N", ""}}),
         "edit.name=\"st\" checkbox.text=\"Paid?\" checkbox.on=\"Y/Y\" checkbox.off=\"N\" checkbox.scale=no "
         "checkbox.3d=yes alignment=",
         ""},
        // an upper-case edit with a code table: in query mode a drop-down list that can be typed into
        {"style(type=query)", StyleEntries(89, 1u | 0x80000000u, {{"10", ""}, {"", ""}, {"One", ""}, {"1", ""}}),
         "edit.name=\"st\" ddlb.limit=0 ddlb.allowedit=yes ddlb.case=upper ddlb.autohscroll=yes alignment=",
         " values=\"One\t1/\" "},
        {nullptr, StyleEntries(89, 1u | 0x80000000u | 0x80000u, {{"10", "&"}, {"###", ""}}),
         "edit.name=\"st\" accelerator=\"&\" edit.limit=10 edit.case=upper edit.format=\"###\" "
         "edit.focusrectangle=no edit.autoselect=no edit.required=yes alignment=",
         ""},
        // an unknown name: the column's own limit and edit flags
        {nullptr, StyleEntries(91, 0, {{"", ""}}), "edit.limit=7 alignment=", ""},
    };
    for (const Case& c : kCases) {
        // The column names the style "st". Its own length of 8 matters in the last case alone,
        // where the style is not known and edit.limit=7 comes from the column.
        described() = {{"v", DBI_TYPE_STRING, 8, "", nullptr, "st"}};
        uniqueKey() = "";
        session->editstyle_hash = shhash_new(7, &entryName, 0, SHHASH_MODE_TEXT, storage, nullptr);
        // All entries of a style have the same name, so they share one key, and the order in which
        // they go in is the order that gives them their meaning.
        for (const DBI_CATALOG_ENTRY& e : c.entries.entries)
            shhash_insert(session->editstyle_hash, const_cast<DBI_CATALOG_ENTRY*>(&e));
        const std::string text = generate("SELECT v FROM emp", c.style);
        shhash_delete(session->editstyle_hash);
        session->editstyle_hash = nullptr;
        EXPECT_NE(text.find(c.column), std::string::npos) << c.column << "\n" << text;
        // An empty text in the case means that no values attribute is expected, and the check is
        // left out.
        if (*c.values) {
            EXPECT_NE(tableBlock(text).find(c.values), std::string::npos) << c.values << "\n" << tableBlock(text);
        }
    }
}

TEST_F(SyntaxFromSQL, FailuresOfTheTableBlockAndTheirMessages)
{
    // a type the grid has no column type for
    described() = {{"id", DBI_TYPE_LONG, 4}, {"photo", DBI_TYPE_BLOB, 0}};
    EXPECT_EQ(generate("SELECT id, photo FROM emp", nullptr), "<null>");
    // The message names the column at fault, here the second one, so the columns before it had
    // passed.
    EXPECT_STREQ(error, "This column's data type (photo) requires the use of an embedded SQL statement.");
    // 1000 columns are written, 1001 refused
    described().assign(1000, Described{"c", DBI_TYPE_LONG, 4});
    EXPECT_NE(generate("SELECT c FROM emp", nullptr), "<null>") << error;
    // The list goes on from the 1000 entries above, so this is the first count past the limit.
    described().push_back(Described{"c", DBI_TYPE_LONG, 4});
    EXPECT_EQ(generate("SELECT c FROM emp", nullptr), "<null>");
    EXPECT_STREQ(error, "Cannot generate Rowframe with more than 1000 columns.");
    // a failing prepare: the driver's message and the statement
    tst.answer(DBIREQ_PREPARE, 42, DBI_RC_ERROR, 0, "no such table: emp");
    EXPECT_EQ(generate("SELECT c\nFROM emp", nullptr), "<null>");
    // The driver's message comes first, then an empty line, then the statement as it was sent: its
    // line feed has already become a blank.
    EXPECT_STREQ(error, "no such table: emp\n\nSELECT c FROM emp");
    // an argument without rows
    tst.reset();
    // The reset also takes away the failing prepare, so the describe handler is installed again
    // before the next call.
    tst.handler(DBIREQ_DESCRIBE, &describeColumns);
    EXPECT_EQ(generate("SELECT c FROM emp WHERE c = :k", nullptr), "<null>");
    // The statement mentions :k but no argument rows were passed, which is refused before anything
    // is prepared.
    EXPECT_STREQ(error, "Arguments for select are invalid or incomplete.");
    // with rows: the statement is described with defaults and the argument clause is written
    std::vector<char> bytes(offsetof(RF_ARG_ROWS, rows) + sizeof(RF_ARG_ROW), 0);
    // The record ends in an array of rows, so the zeroed buffer is the size up to that array plus
    // one row.
    auto* rows = reinterpret_cast<RF_ARG_ROWS*>(bytes.data());
    // The record holds the number of rows in two fields, and both are set here.
    rows->count = rows->count2 = 1;
    strcpy(rows->rows[0].name, "k");
    // Type 1 makes the argument a number: the arguments clause says number, and the default that
    // stands in for it in the prepared statement is 0.
    rows->rows[0].type = 1;
    described() = {{"c", DBI_TYPE_LONG, 4}};
    const std::string text = generate("SELECT c FROM emp WHERE c = :k", nullptr, rows);
    // The driver sees the default in place of :k. The list has this one statement in it, which
    // shows that the refused call before it prepared nothing.
    EXPECT_EQ(tst.texts(DBIREQ_PREPARE), std::vector<std::string>{"SELECT c FROM emp WHERE c = 0"}) << error;
    // The retrieve text keeps :k, to be filled in at each retrieve, and the argument clause
    // follows it in the place before the update clause.
    EXPECT_NE(text.find("retrieve=\"SELECT c FROM emp WHERE c = :k\"\r\narguments=((\"k\", number))"),
              std::string::npos)
        << text;
}

/* The margins and spreads are set in units 0 before the style string is read (one pixel is 5
 * across and 4 down) and keep those numbers when the rowframe clause changes the units. */
constexpr long kMarginX = 5, kMarginY = 4;

TEST_F(SyntaxFromSQL, TheTabularLayoutInPixels)
{
    const std::string text = generate("SELECT emp.id, emp.first_name FROM emp", "rowframe(units=1)");
    const std::string mx = std::to_string(kMarginX), my = std::to_string(kMarginY);
    // An edit column is three pixels higher than a line of text in the same font.
    const long r = m.line + 3;
    // A long is 12 average characters wide. The name takes its described length of 21, so at 7
    // pixels a character the widths are 84 and 147.
    const long id_width = 12 * m.average, name_width = 21 * m.average;
    const long id_heading = m.width("Id"), name_heading = m.width("First Name");
    const std::string edit_flags =
        " edit.autoselect=yes edit.autohscroll=yes edit.autovscroll=no edit.focusrectangle=no ";
    // The next column starts after the wider of column and heading, with one spread between them.
    // With a column of 84 pixels and a shorter heading that is 5 + 84 + 5 = 94.
    const long x2 = kMarginX + std::max(id_width, id_heading) + kMarginX;
    // Both bands have a margin above and below their contents, 8 in all. The column keeps its own
    // width, while its heading is widened to the column and centred over it. Tab order runs in
    // steps of 10.
    const std::string expected = "\r\nheader(height=" + std::to_string(m.line + 2 * kMarginY) +
                                 ")\r\ndetail(height=" + std::to_string(r + 2 * kMarginY) + ")" +
                                 "\r\ncolumn(band=detail id=1 x=\"" + mx + "\" y=\"" + my + "\" height=\"" +
                                 std::to_string(r) + "\" width=\"" + std::to_string(id_width) +
                                 "\" tabsequence=10 alignment=\"1\" " + m.clause() + edit_flags + ")" +
                                 "\r\ntext(band=header text=\"Id\" x=\"" + mx + "\" y=\"" + my + "\" height=\"" +
                                 std::to_string(m.line) + "\" width=\"" +
                                 std::to_string(std::max(id_width, id_heading)) + "\" " + m.clause() +
                                 "alignment=\"2\"  name=id_t )" + "\r\ncolumn(band=detail id=2 x=\"" +
                                 std::to_string(x2) + "\" y=\"" + my + "\" height=\"" + std::to_string(r) +
                                 "\" width=\"" + std::to_string(name_width) +
                                 "\" tabsequence=20 edit.limit=20 alignment=\"0\" " + m.clause() + edit_flags +
                                 ")" + "\r\ntext(band=header text=\"First Name\" x=\"" + std::to_string(x2) +
                                 "\" y=\"" + my + "\" height=\"" + std::to_string(m.line) + "\" width=\"" +
                                 std::to_string(std::max(name_width, name_heading)) + "\" " + m.clause() +
                                 "alignment=\"2\"  name=first_name_t )";
    const size_t from = text.find("\r\nheader(");
    ASSERT_NE(from, std::string::npos) << text;
    // The whole stretch from the header band to the htmltable clause is compared, so an extra
    // object or a changed order fails as well as a wrong number.
    EXPECT_EQ(text.substr(from, text.find("\r\nhtmltable(") - from), expected);
    // the quarter-inch print margins of a non-empty style string
    const long quarter = m.dpi / 4;
    // A quarter of an inch in pixels is 24 at 96 dpi. These margins are written because the style
    // string is not empty; without one they stay 0.
    EXPECT_NE(rowframe(text).find("print.margin.bottom=" + std::to_string(quarter) + " print.margin.left="),
              std::string::npos)
        << rowframe(text);
}

TEST_F(SyntaxFromSQL, TabularHeadingsRowsPerDetailAndTheGridStyle)
{
    // two tables: the headings name the table on a line of their own, the header is two lines high
    described() = {{"emp.id", DBI_TYPE_LONG, 4, "emp"}, {"dept.id", DBI_TYPE_LONG, 4, "dept"}};
    // With no key, and two tables in the statement, the block cannot be updated, which takes the
    // tab order from both columns.
    uniqueKey() = "";
    std::string text = generate("SELECT emp.id, dept.id FROM emp, dept", "rowframe(units=1)");
    // The first heading is two lines high, and the header band grows for all of them: two text
    // lines and the two margins.
    EXPECT_NE(text.find("\r\nheader(height=" + std::to_string(2 * m.line + 2 * kMarginY) + ")"), std::string::npos)
        << text;
    EXPECT_NE(text.find("text(band=header text=\"Emp~r~nId\""), std::string::npos) << text;
    EXPECT_EQ(text.find("tabsequence"), std::string::npos) << "not updatable: no tab order";
    // three rows per detail: every column three times, ids from 1 each time, names per row
    described() = {{"id", DBI_TYPE_LONG, 4}};
    uniqueKey() = "id";
    text = generate("SELECT id FROM emp", "rowframe(units=1 rows_per_detail=3)");
    EXPECT_NE(rowframe(text).find(" rows_per_detail=3)"), std::string::npos) << rowframe(text);
    // The distance from one copy to the next is the wider of column and heading plus two margins.
    // At 7 pixels a character with a short heading that is 84 + 10 = 94, so the copies stand at x
    // 5, 99 and 193.
    const long step = std::max<long>(12 * m.average, m.width("Id")) + 2 * kMarginX;
    for (int n = 1; n <= 3; ++n) {
        const std::string column = "\r\ncolumn(band=detail id=1 x=\"" + std::to_string(kMarginX + (n - 1) * step) +
                                   "\" y=\"4\"";
        EXPECT_NE(text.find(column), std::string::npos) << column << "\n" << text;
        // The copies share id=1 and differ in row_in_detail. Their tab order still runs on through
        // the detail: 10, 20, 30.
        EXPECT_NE(text.find("row_in_detail=" + std::to_string(n) + " tabsequence=" + std::to_string(10 * n)),
                  std::string::npos);
        // Object names must differ within a grid, so the number of the row is added to the
        // column's name and to its heading's.
        EXPECT_NE(text.find(" name=id_" + std::to_string(n) + " )"), std::string::npos) << text;
        EXPECT_NE(text.find(" name=id_t_" + std::to_string(n) + " )"), std::string::npos) << text;
    }
    // the grid style widens a column to its heading, in query mode every column has a tab order
    described() = {{"n", DBI_TYPE_STRING, 2}};
    uniqueKey() = "";
    text = generate("SELECT n FROM emp, dept", "rowframe(units=1) style(type=grid)");
    // A string of length 2 is narrower than many headings. The grid style takes the larger of the
    // two widths for the column itself, while the tabular style widens just the heading.
    const long widened = std::max<long>(2 * m.average, m.width("N"));
    // The grid style has smaller margins than the tabular one: the column starts at 3 across and 2
    // down. Two tables make the block read-only, so edit.limit follows the width without a tab
    // sequence.
    EXPECT_NE(text.find("id=1 x=\"3\" y=\"2\" height=\"" + std::to_string(m.line + 3) + "\" width=\"" +
                        std::to_string(widened) + "\" edit.limit=1 "),
              std::string::npos)
        << text;
    text = generate("SELECT n FROM emp", "rowframe(units=1) style(type=query)");
    // Query mode sets the width to an inch at least and edit.limit to 0. It gives a tab sequence
    // even though there is no key, since conditions are typed into the columns.
    EXPECT_NE(text.find("width=\"" + std::to_string(std::max<long>(m.dpi, 2 * m.average)) +
                        "\" tabsequence=10 edit.limit=0 alignment=\"0\" "),
              std::string::npos)
        << text;
}

TEST_F(SyntaxFromSQL, EachPresentationStyleWritesItsOwnObjects)
{
    described() = {{"id", DBI_TYPE_LONG, 4}, {"dept", DBI_TYPE_STRING, 11}, {"pay", DBI_TYPE_DOUBLE, 8}};
    uniqueKey() = "id";
    struct Case {
        const char* style;
        // The pieces must appear in the order of the list; those in absent may not appear anywhere
        // in the text.
        std::vector<std::string> present; /* in this order */
        std::vector<std::string> absent;
    };
    // In group(2 9 newpage) item 9 does not exist: the sort names dept alone, and the group's list
    // keeps an empty name in its place. Sums are made for id and pay but not for dept, which is a
    // string. In group(1 2 3) all columns are group columns, so nothing is left to add up and
    // there is no trailer or summary.
    const Case kCases[] = {
        {"style(type=form)",
         {"processing=0 ", "\r\ntext(band=detail text=\"Id:\"", "alignment=\"1\"  name=id_t )",
          "\r\ncolumn(band=detail id=1 ", "tabsequence=10 ", "\r\ntext(band=detail text=\"Dept:\"",
          "\r\ndetail(height="},
         {"header(", "band=header"}},
        {"style(type=label)",
         {"units=2 ",
          " label.columns=1 label.columns.spacing=0 label.ellipse_height=0 label.ellipse_width=0 "
          "label.height=0 label.rows=1 label.rows.spacing=0 label.shape=roundrectangle label.sheet=no "
          "label.topdown=no label.width=0 label.name=\" \")",
          "\r\ncolumn(band=detail id=1 x=", "\r\ncolumn(band=detail id=3 x=", "\r\ndetail(height="},
         {"text(", "tabsequence", "header("}},
        {"rowframe(label.shape=ellipse label.name='Big \"A\"' label.columns=2) style(type=label)",
         {" label.columns=2 ", "label.shape=oval ", " label.name=\"Big ~\"A~\"\")"},
         {}},
        {"style(type=nested)", {"processing=5 ", "\r\ncolumn(band=detail id=1 "}, {"text("}},
        {"style(type=graph)",
         {" print.orientation=1 )", "\r\ndetail(height=0)graph(band=background ", "graphtype='7'", "name=gr_1 ",
          "title='Title'", "series.label='(None)'", "values.dispattr.format='[General]'"},
         {"column(band"}},
        {"style(type=ole)",
         {" print.orientation=1 )", "\r\ndetail(height=0)ole(band=background x='1' y='1' height='1' width='1' "
                                    "sizetodisplay=1)\r\nhtmltable("},
         {}},
        {"style(type=crosstab)", {"processing=4 ", "\r\nheader(", "\r\ncolumn(band=detail id=1 "}, {}},
        {"rowframe(crosstab.dynamic=yes) style(type=crosstab)", {" crosstab.dynamic= yes)"}, {}},
        {"rowframe(crosstab.dynamic=yes) style(type=grid)", {"print.preview.buttons=no )"}, {"crosstab.dynamic"}},
        {"style(type=group)", {"\r\nheader("}, {"group(", "footer("}},
        {"style(type=group) group(2 9 newpage) title('Pay by dept')",
         {" sort=\"dept a \")", "\r\nsummary(height=", "\r\nfooter(height=", "\r\ncompute(band=footer ",
          "expression=\"'Page ' + page() + ' of ' + pagecount()\" ", "\r\nheader(height=",
          "\r\ngroup(level=1 header.height=", " newpage=yes resetpagecount=no by=( \"dept\" \"\"))",
          "\r\ncolumn(band=detail id=1 ", "\r\ncompute(band=trailer.1 ", "expression=\"sum(id for group 1)\" ",
          "\r\ncompute(band=summary ", "expression=\"sum(id for all)\" ", "\r\ncolumn(band=header.1 id=2 ",
          "expression=\"sum(pay for group 1)\" ", "\r\nrectangle(band=header x='0' ",
          "\r\ntext(band=header text=\"Pay by dept\" x=\"0\" ", "format='[shortdate]'expression=\"today()\" "},
         {"update=yes", "sum(dept"}},
        {"style(type=group) group(1 2 3)", {"trailer.height=0 "}, {"summary(", "compute(band=trailer"}},
        {"rowframe(message.title='Say \"hi\"' row.resize=1)",
         {" message.title=\"Say ~\"hi~\"\" row.resize=1 )"},
         {}},
        {"htmltable(border=2 cellpadding=3 cellspacing=4 generatecss=yes nowrap=yes)",
         {"\r\nhtmltable(border=\"2\" cellpadding=\"3\" cellspacing=\"4\" generatecss=\"yes\" nowrap=\"yes\")"},
         {}},
    };
    for (const Case& c : kCases) {
        const std::string text = generate("SELECT id, dept, pay FROM emp", c.style);
        size_t at = 0;
        for (const std::string& piece : c.present) {
            // The search goes on behind the last piece found, which is what checks the order and
            // lets the same piece stand twice in a list.
            const size_t found = text.find(piece, at);
            EXPECT_NE(found, std::string::npos) << c.style << ": " << piece << "\n" << text;
            // After a miss the position stays where it was, so the pieces that follow are still
            // looked for and reported on their own.
            if (found != std::string::npos)
                at = found + piece.size();
        }
        for (const std::string& piece : c.absent)
            EXPECT_EQ(text.find(piece), std::string::npos) << c.style << ": " << piece << "\n" << text;
    }
}

TEST_F(SyntaxFromSQL, TheRichTextDocumentAndItsInputFields)
{
    const std::string text = generate("SELECT emp.id, emp.first_name FROM emp", "style(type=richtext)");
    // With the style alone the starting values are those of the richtext style: header and footer,
    // word wrap and the popup menu are on, and both colours are 1073741824.
    EXPECT_NE(rowframe(text).find(
                  " richtext.headerfooter=yes richtext.wordwrap=yes richtext.popmenu=yes richtext.displayonly=no "
                  "richtext.rulerbar=no richtext.tabbar=no richtext.toolbar=no richtext.pictureframe=no "
                  "richtext.inputfieldnamesvisible=no richtext.inputfieldsvisible=no richtext.tabsvisible=no "
                  "richtext.returnsvisible=no richtext.spacesvisible=no richtext.inputfieldbackcolor=1073741824 "
                  "richtext.backcolor=1073741824 richtext.initialfile=\"\")"),
              std::string::npos)
        << rowframe(text);
    // one line per column: its capitalised name and an input field of its upper-cased name
    const size_t from = text.find("\r\ndetail(");
    ASSERT_NE(from, std::string::npos) << text;
    // The label is the described name with capitals at its start and after an underscore, so
    // "emp.first_name" reads "Emp.first Name". The input field in braces uses the column's name in
    // the grid instead, which has no table in front.
    EXPECT_EQ(
        text.substr(from, text.find("\r\nhtmltable(") - from),
        "\r\ndetail(text=\"Emp.id: {ID}~r~nEmp.first Name: {FIRST_NAME}~r~n\" )"
        "\r\ncolumn(name=id id=1 visible=\"1\" lineremove=no multiline=no width.autosize=yes width=\"0\" "
        "alignment=\"0\" tabsequence=1 )"
        "\r\ncolumn(name=first_name id=2 visible=\"1\" lineremove=no multiline=no width.autosize=yes width=\"0\" "
        "alignment=\"0\" tabsequence=1 )");
    // the clipboard keeps the last line break
    EXPECT_EQ(synttest::clipboardText(), "\r\n");
    // a rowframe clause of processing 7 sets every rich-text option from its own starting values
    const std::string own = generate("SELECT emp.id FROM emp", "rowframe(processing=7 richtext.toolbar=yes)");
    // Set by the processing number, the same options start differently: header, wrap and popup
    // menu are off, the input fields are visible and both colours are 0. The one option named in
    // the clause, the toolbar, is on.
    EXPECT_NE(rowframe(own).find(
                  " richtext.headerfooter=no richtext.wordwrap=no richtext.popmenu=no richtext.displayonly=no "
                  "richtext.rulerbar=no richtext.tabbar=no richtext.toolbar=yes richtext.pictureframe=no "
                  "richtext.inputfieldnamesvisible=no richtext.inputfieldsvisible=yes richtext.tabsvisible=no "
                  "richtext.returnsvisible=no richtext.spacesvisible=no richtext.inputfieldbackcolor=0 "
                  "richtext.backcolor=0 richtext.initialfile=\"\")"),
              std::string::npos)
        << rowframe(own);
    // a catalog format is escaped like every quoted value
    described() = {{"n", DBI_TYPE_DOUBLE, 8, "", nullptr, nullptr, "0\"x"}};
    const std::string formatted = generate("SELECT n FROM emp", "style(type=richtext)");
    // The quote in the format 0"x is written as ~", so it does not close the value. The key id is
    // not in this select, and the column has tabsequence=0 where the updatable select above gave
    // 1.
    EXPECT_NE(formatted.find(" tabsequence=0 format=\"0~\"x\" )"), std::string::npos) << formatted;
}

TEST_F(SyntaxFromSQL, AFormPanelHoldsOnePairWhenTheVerticalSizeIsSmall)
{
    // A vertical size of 1 leaves no room for a second pair under the first, so the second pair
    // begins a new panel to the right.
    const std::string text = generate("SELECT emp.id, emp.first_name FROM emp",
                                      "rowframe(units=1) style(type=form vertical_size=1)");
    // the form's left margin and spread are 8 pixels; the band margins and the vertical spread
    // keep their numbers of units 0 (4 and 60)
    const long r = m.line + 3, first = m.width("Id:"), second = m.width("First Name:");
    // The new panel starts behind the left margin, the first label, the first column and one
    // spread. The column itself stands 4 pixels after its label, so a gap of 4 remains between the
    // panels.
    const long x2 = 8 + 8 + 12 * m.average + first;
    // Both pairs have y 4, since each is the first of its panel. The height of the detail counts
    // one column, the vertical spread of 60 and a margin of 4 above and below: with a column of 16
    // pixels that is 84.
    const std::vector<std::string> pieces = {
        "\r\ntext(band=detail text=\"Id:\" x=\"8\" y=\"4\" height=\"" + std::to_string(m.line) + "\" width=\"" +
            std::to_string(first) + "\" ",
        "\r\ncolumn(band=detail id=1 x=\"" + std::to_string(8 + first + 4) + "\" y=\"4\" height=\"" +
            std::to_string(r) + "\" width=\"" + std::to_string(12 * m.average) +
            "\" tabsequence=10 alignment=\"1\" ",
        "\r\ntext(band=detail text=\"First Name:\" x=\"" + std::to_string(x2) + "\" y=\"4\" ",
        "\r\ncolumn(band=detail id=2 x=\"" + std::to_string(x2 + second + 4) + "\" y=\"4\" height=\"" +
            std::to_string(r) + "\" width=\"" + std::to_string(21 * m.average) +
            "\" tabsequence=20 edit.limit=20 alignment=\"0\" ",
        "\r\ndetail(height=" + std::to_string(4 + r + 60 + 4) + ")\r\nhtmltable(",
    };
    size_t at = 0;
    for (const std::string& piece : pieces) {
        const size_t found = text.find(piece, at);
        EXPECT_NE(found, std::string::npos) << piece << "\n" << text;
        // After a miss the position is npos, from where no search can succeed, so the first
        // message is the one to read.
        at = found == std::string::npos ? at : found + piece.size();
    }
}

TEST_F(SyntaxFromSQL, CatalogLabelsAndHeadingsAreWrittenAsTheCatalogHasThem)
{
    // The two last texts are the label, used by the form and the rich-text document, and the
    // heading, used by the tabular layout.
    described() = {{"id", DBI_TYPE_LONG, 4, "", nullptr, nullptr, nullptr, "Staff number", "Staff~r~nNo."}};
    // the heading's escapes become line breaks: two heading lines
    std::string text = generate("SELECT id FROM emp", "rowframe(units=1)");
    // For the height the escaped break counts as a real one, which gives two lines and the two
    // margins of 4. In the text the escape stands as the catalog has it and is not escaped a
    // second time.
    EXPECT_NE(text.find("\r\nheader(height=" + std::to_string(2 * m.line + 8) + ")"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\ntext(band=header text=\"Staff~r~nNo.\" "), std::string::npos) << text;
    // in query mode the catalog heading is not used
    text = generate("SELECT id FROM emp", "style(type=query)");
    // Query mode falls back to a heading made from the column's name.
    EXPECT_NE(text.find("\r\ntext(band=header text=\"Id\" "), std::string::npos) << text;
    // a form label from the catalog is written unchanged, without a colon
    text = generate("SELECT id FROM emp", "style(type=form)");
    // A label made from a name ends in a colon, as "Id:" does; one from the catalog is taken to be
    // complete.
    EXPECT_NE(text.find("\r\ntext(band=detail text=\"Staff number\" "), std::string::npos) << text;
    // the rich-text document: the label, a blank and the input field
    text = generate("SELECT id FROM emp", "style(type=richtext)");
    EXPECT_NE(text.find("\r\ndetail(text=\"Staff number {ID}~r~n\" )"), std::string::npos) << text;
}

TEST_F(SyntaxFromSQL, TheGroupHeaderInPixels)
{
    // Grouping by the first column leaves pay in the detail.
    described() = {{"dept", DBI_TYPE_STRING, 11}, {"pay", DBI_TYPE_DOUBLE, 8}};
    const std::string text = generate("SELECT dept, pay FROM emp", "rowframe(units=1) style(type=group) group(1)");
    // without a title: the date one pixel below the header's top, the first bar one text line down
    const long line = m.line, dpi = m.dpi;
    // The division is done in whole numbers: at 96 dpi 768 / 100 gives 7. With a text line of 13
    // pixels the header is 26 + 7 + 8 = 41.
    const long header = 2 * line + dpi * 8 / 100 + 4 + 4; /* title count 1, one heading line */
    EXPECT_NE(text.find("\r\nheader(height=" + std::to_string(header) + ")"), std::string::npos) << text;
    // The bar's height is a twentieth of an inch, 4 pixels at 96 dpi, and it lies right below the
    // one line of the date.
    EXPECT_NE(text.find("\r\nrectangle(band=header x='0' y='" + std::to_string(line + 1) + "' height='" +
                        std::to_string(dpi / 20) + "'"),
              std::string::npos)
        << text;
    // The second bar closes the header: it ends one pixel above the lower edge. In the example it
    // starts at 41 - 5 = 36.
    EXPECT_NE(text.find("\r\nrectangle(band=header x='0' y='" + std::to_string(header - (dpi / 20 + 1)) + "'"),
              std::string::npos);
    // The date field is made wide enough for a sample date in long form with blanks behind it,
    // though the format shows the short one.
    EXPECT_NE(text.find("\r\ncompute(band=header x=\"0\" y=\"1\" height=\"" + std::to_string(line) +
                        "\" width=\"" + std::to_string(m.width("January 16, 1992         ")) +
                        "\" alignment=\"0\" format='[shortdate]'"),
              std::string::npos)
        << text;
    // the headings sit below the title lines and a sixteenth of an inch
    EXPECT_NE(
        text.find("\r\ntext(band=header text=\"Dept\" x=\"4\" y=\"" + std::to_string(line + dpi / 16 + 4) + "\""),
        std::string::npos)
        << text;
}

/* The screen font's height and average width, in which the catalog keeps display sizes. */
struct ScreenFont {
    // Both in pixels. The catalog's sizes are multiples of these: 64 of its units make one height
    // and 32 one average width.
    int height = 0, average = 0;
    ScreenFont()
    {
        // The device context of the whole screen, with the system font it comes with; no font is
        // selected, as that one is the measure. A context taken this way must be released again.
        HDC dc = GetDC(nullptr);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        height = tm.tmHeight;
        average = tm.tmAveCharWidth;
        ReleaseDC(nullptr, dc);
    }
};

/* A catalog font record. */
DBI_FONT catalogFont(int32_t height, int32_t weight, uint8_t italic, uint8_t underline, uint8_t pitch_family,
                     const char* face)
{
    // Starts zeroed, which leaves character set and strikeout at 0 and ends the face name with a
    // zero after the bounded copy below.
    DBI_FONT f{};
    f.height = height;
    f.weight = weight;
    f.italic = italic;
    f.underline = underline;
    f.pitch_and_family = pitch_family;
    strncpy(f.face, face, sizeof f.face - 1);
    return f;
}

/* The point size of a catalog font at this pixel height, as the screen measures it. */
int measuredPoints(const DBI_FONT& f, int pixel_height, int dpi)
{
    // CreateFont reads a negative height as the height of the characters and a positive one as
    // that of the whole cell. Callers pass the first for a size in points and the second for one
    // in screen lines.
    HFONT font = CreateFontA(pixel_height, 0, 0, 0, f.weight, f.italic, f.underline, 0, 0, 0, 0, 0,
                             f.pitch_and_family, f.face);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // A font must not be deleted while it is selected into a device context, so the old one is put
    // back before the context is released and the font deleted.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    // The size in points leaves out the internal leading. A cell of 16 pixels with a leading of 3
    // at 96 dpi gives 13 * 72 / 96 = 9.75, which MulDiv rounds to 10.
    return MulDiv(tm.tmHeight - tm.tmInternalLeading, 72, dpi);
}

TEST_F(SyntaxFromSQL, CatalogSizesHeadingPositionsTagAndIdentityInTheTabularLayout)
{
    const ScreenFont screen;
    // id: 10 average characters wide (320/32), two screen lines high (128/64), heading on the left,
    // a tag with escapes and quotes, generated by the database; first_name: heading on the right
    Described id{"emp.id", DBI_TYPE_LONG, 4, "emp"};
    id.display_width = 320;
    id.display_height = 128;
    // Position 23 puts a heading on the left, alignment 0, and 24 on the right, alignment 1. A
    // column without a position has its heading centred, alignment 2.
    id.heading_position = 23;
    id.identity = 1;
    // The tag holds the escape ~r~n as plain characters next to real quotes. In the text the
    // escape stays as it is and the quotes become ~".
    id.tag = "Key~r~n\"a\"";
    Described name{"emp.first_name", DBI_TYPE_STRING, 21, "emp"};
    name.heading_position = 24;
    described() = {id, name};
    const std::string text = generate("SELECT emp.id, emp.first_name FROM emp", "rowframe(units=1)");
    // Being an identity column does not take the key or the update from id: all three marks stand
    // side by side.
    EXPECT_NE(tableBlock(text).find("\r\n\tcolumn=(type=long update=yes key=yes identity=yes updatewhereclause = yes "
                                    "name=id  dbname=\"id\")"),
              std::string::npos)
        << tableBlock(text);
    const std::string mx = std::to_string(kMarginX), my = std::to_string(kMarginY);
    // The catalog's height is used as it is for the column, two screen lines, without the three
    // pixels that a height taken from the font gets.
    const long r = m.line + 3, id_height = 2 * screen.height, id_width = 10 * screen.average;
    const long name_width = 21 * m.average;
    // Column and heading are compared as before, now with the width from the catalog, so a wider
    // first column moves the second one to the right.
    const long id_text = std::max(id_width, m.width("Id")), x2 = kMarginX + id_text + kMarginX;
    const std::string edit_flags =
        " edit.autoselect=yes edit.autohscroll=yes edit.autovscroll=no edit.focusrectangle=no ";
    // the identity column takes no tab sequence: the next column starts at 10
    const std::string expected =
        "\r\nheader(height=" + std::to_string(m.line + 2 * kMarginY) + ")\r\ndetail(height=" +
        std::to_string(std::max(r, id_height) + 2 * kMarginY) + ")" + "\r\ncolumn(band=detail id=1 x=\"" + mx +
        "\" y=\"" + my + "\" height=\"" + std::to_string(id_height) + "\" width=\"" + std::to_string(id_width) +
        "\" alignment=\"1\" tag=\"Key~r~n~\"a~\"\" " + m.clause() + edit_flags + ")" +
        "\r\ntext(band=header text=\"Id\" x=\"" + mx + "\" y=\"" + my + "\" height=\"" + std::to_string(m.line) +
        "\" width=\"" + std::to_string(id_text) + "\" " + m.clause() + "alignment=\"0\"  name=id_t )" +
        "\r\ncolumn(band=detail id=2 x=\"" + std::to_string(x2) + "\" y=\"" + my + "\" height=\"" +
        std::to_string(r) + "\" width=\"" + std::to_string(name_width) +
        "\" tabsequence=10 edit.limit=20 alignment=\"0\" " + m.clause() + edit_flags + ")" +
        "\r\ntext(band=header text=\"First Name\" x=\"" + std::to_string(x2) + "\" y=\"" + my + "\" height=\"" +
        std::to_string(m.line) + "\" width=\"" + std::to_string(std::max(name_width, m.width("First Name"))) +
        "\" " + m.clause() + "alignment=\"1\"  name=first_name_t )";
    const size_t from = text.find("\r\nheader(");
    ASSERT_NE(from, std::string::npos) << text;
    // The detail band takes the height of its tallest column, here id, while first_name keeps the
    // height of its own font.
    EXPECT_EQ(text.substr(from, text.find("\r\nhtmltable(") - from), expected);
    // in query mode the catalog height is ignored and the identity column gets a tab sequence
    const std::string query = generate("SELECT emp.id, emp.first_name FROM emp", "rowframe(units=1) style(type=query)");
    // The height is back to that of the font, and the catalog's width still counts but is raised
    // to an inch if it is less. The identity column now leads the tab order with 10, since a
    // condition can be typed into it.
    EXPECT_NE(query.find("\" height=\"" + std::to_string(r) + "\" width=\"" + std::to_string(std::max(id_width, long{m.dpi})) +
                         "\" tabsequence=10 "),
              std::string::npos)
        << query;
}

TEST_F(SyntaxFromSQL, RightLabelsOfTheFormStandBesideTheirColumns)
{
    Described id{"id", DBI_TYPE_LONG, 4, "", nullptr, nullptr, nullptr, "Number"};
    // Position 24 moves the label to the right of its column; without a position it stands on the
    // left.
    id.label_position = 24;
    described() = {id, {"first_name", DBI_TYPE_STRING, 21}};
    // The large vertical size keeps both pairs in one panel, one below the other.
    const std::string text = generate("SELECT id, first_name FROM emp",
                                      "rowframe(units=1) style(type=form vertical_size=10000)");
    // one panel: a left label column, the columns, then the right labels two spreads further on
    const long r = m.line + 3, left = m.width("First Name:"), right = m.width("Number");
    // Right labels line up behind the widest column, here first_name with its 21 characters. The
    // second pair stands a column height and the spread of 60 below the first.
    const long widest = 21 * m.average, y2 = 4 + r + 60;
    // The left column of labels is as wide as "First Name:" alone, since Number does not stand
    // there. Both columns start 4 pixels behind it, so a column with a right label still lines up
    // with the others.
    const std::vector<std::string> pieces = {
        "\r\ntext(band=detail text=\"Number\" x=\"" + std::to_string(8 + left + 16 + widest) + "\" y=\"4\" height=\"" +
            std::to_string(m.line) + "\" width=\"" + std::to_string(right) + "\" ",
        "\r\ncolumn(band=detail id=1 x=\"" + std::to_string(8 + left + 4) + "\" y=\"4\" height=\"" +
            std::to_string(r) + "\" width=\"" + std::to_string(12 * m.average) + "\" ",
        "\r\ntext(band=detail text=\"First Name:\" x=\"8\" y=\"" + std::to_string(y2) + "\" height=\"" +
            std::to_string(m.line) + "\" width=\"" + std::to_string(left) + "\" ",
        "\r\ncolumn(band=detail id=2 x=\"" + std::to_string(8 + left + 4) + "\" y=\"" + std::to_string(y2) + "\" ",
    };
    size_t at = 0;
    for (const std::string& piece : pieces) {
        const size_t found = text.find(piece, at);
        EXPECT_NE(found, std::string::npos) << piece << "\n" << text;
        at = found == std::string::npos ? at : found + piece.size();
    }
}

TEST_F(SyntaxFromSQL, CatalogFontsOfTheFirstColumnsTable)
{
    const ScreenFont screen;
    // data font 10 points bold; heading font two screen lines (128/64) italic and fixed; no label font
    catalogFonts().given = true;
    // A negative height is a size in points, a positive one a size in the catalog's units of 64 to
    // the screen line. So -10 is 10 points, and the 128 of the heading font is two lines.
    catalogFonts().data = catalogFont(-10, 700, 0, 0, VARIABLE_PITCH | FF_SWISS, "Arial");
    catalogFonts().heading = catalogFont(128, 400, 1, 0, FIXED_PITCH | FF_MODERN, "Courier New");
    // No table is given with the column, yet the dbname expected below is emp.id: the name comes
    // from the table record that carries the fonts.
    described() = {{"id", DBI_TYPE_LONG, 4}};
    // Builds the font attributes as the generator writes them, with the size in points and a minus
    // sign in front. Pitch and family are separate numbers: VARIABLE_PITCH | FF_SWISS gives 2 and
    // 2, FIXED_PITCH | FF_MODERN gives 1 and 3.
    const auto clause = [](const char* face, int points, int weight, int pitch, int family, int underline,
                           int italic) {
        return std::string("font.face=\"") + face + "\" font.height=\"-" + std::to_string(points) +
               "\" font.weight=\"" + std::to_string(weight) + "\" font.charset=\"0\" font.pitch=\"" +
               std::to_string(pitch) + "\" font.family=\"" + std::to_string(family) + "\" font.underline=\"" +
               std::to_string(underline) + "\" font.italic=\"" + std::to_string(italic) +
               "\" font.strikethrough=\"0\" border=\"0\" color=\"0\" background.mode=\"1\" background.color=\"0\" ";
    };
    // Ten points are 13 pixels at 96 dpi, passed as a negative height. The expected size is
    // measured and not assumed, since the font the system supplies may come out a little
    // different.
    const std::string data = clause("Arial", measuredPoints(catalogFonts().data, -MulDiv(10, m.dpi, 72), m.dpi), 700, 2, 2, 0, 0);
    const std::string heading =
        clause("Courier New", measuredPoints(catalogFonts().heading, 2 * screen.height, m.dpi), 400, 1, 3, 0, 1);
    std::string text = generate("SELECT id FROM emp", "rowframe(units=1)");
    EXPECT_NE(text.find("tabsequence=10 alignment=\"1\" " + data), std::string::npos) << text;
    EXPECT_NE(text.find("name=id  dbname=\"emp.id\")"), std::string::npos) << text;
    // The heading has a font of its own: fixed and italic, while the data column above is bold and
    // variable.
    EXPECT_NE(text.find(heading + "alignment=\"2\"  name=id_t )"), std::string::npos) << text;
    // the form measures its texts with the label font: none given (height 0), so the style's
    text = generate("SELECT id FROM emp", "rowframe(units=1) style(type=form)");
    const std::string form_look = "background.mode=\"0\" background.color=\"1073741824\" ";
    EXPECT_NE(text.find("\" " + m.clause(true, 0, 0, 1073741824) + "alignment=\"1\"  name=id_t )"), std::string::npos)
        << text;
    // a label font of 12 points underlined
    catalogFonts().label = catalogFont(-12, 400, 0, 1, VARIABLE_PITCH | FF_ROMAN, "Times New Roman");
    text = generate("SELECT id FROM emp", "rowframe(units=1) style(type=form)");
    std::string label =
        clause("Times New Roman", measuredPoints(catalogFonts().label, -MulDiv(12, m.dpi, 72), m.dpi), 400, 2, 1, 1, 0);
    const std::string plain_look = "background.mode=\"1\" background.color=\"0\" ";
    // The label differs from the other texts in its background, which the form style makes
    // transparent. That part of the expected clause is exchanged, and the rest is what the catalog
    // font gives.
    EXPECT_NE(text.find("\" " + label.replace(label.find(plain_look), plain_look.size(), form_look) +
                        "alignment=\"1\"  name=id_t )"),
              std::string::npos)
        << text;
    // in query mode a style font with a face wins over the catalog's
    text = generate("SELECT id FROM emp", "rowframe(units=1) style(type=query) column(font.face='Arial' font.height=-8)");
    // The weight 700 occurs in the catalog's data font alone, so its absence shows that the font
    // from the style string was used.
    EXPECT_EQ(text.find("font.weight=\"700\""), std::string::npos) << text;
}

TEST_F(SyntaxFromSQL, TheGroupHeaderTakesTheCatalogHeightOfAGroupColumn)
{
    const ScreenFont screen;
    Described dept{"dept", DBI_TYPE_STRING, 11};
    // Two screen lines, given for the column that is grouped by and so is written in the group's
    // header band.
    dept.display_height = 128;
    Described pay{"pay", DBI_TYPE_DOUBLE, 8};
    pay.heading_position = 24;
    described() = {dept, pay};
    const std::string text = generate("SELECT dept, pay FROM emp", "rowframe(units=1) style(type=group) group(1)");
    // The band takes the larger of the text line and the catalog's height. With a margin of 4 on
    // either side the header of the group is that much plus 8.
    const long tall = std::max(long{m.line}, 2L * screen.height);
    EXPECT_NE(text.find("\r\ngroup(level=1 header.height=" + std::to_string(tall + 8) + " trailer.height="),
              std::string::npos)
        << text;
    // The height from the catalog counts for the detail band too, although the column it belongs
    // to is shown in the group's header.
    EXPECT_NE(text.find("\r\ndetail(height=" + std::to_string(4 + std::max(long{m.line + 3}, 2L * screen.height) + 4) +
                        ")"),
              std::string::npos)
        << text;
    // the heading of pay stands as the catalog places it
    const size_t heading = text.find("\r\ntext(band=header text=\"Pay\" ");
    ASSERT_NE(heading, std::string::npos) << text;
    // The search starts at the heading of pay, so the alignment found belongs to it and not to
    // another text. Position 24 is the right side, alignment 1.
    EXPECT_NE(text.find("alignment=\"1\"  name=pay_t )", heading), std::string::npos) << text;
}

TEST_F(SyntaxFromSQL, AnItemTheCatalogMarksComputedIsAnExpression)
{
    Described total{"total", DBI_TYPE_DOUBLE, 8};
    // The name "total" looks like that of a plain column, and this mark is all that says
    // otherwise.
    total.computed = 1;
    described() = {{"emp.id", DBI_TYPE_LONG, 4, "emp"}, total};
    // The key id is selected and there is one table, so without the mark the block would be
    // updatable. With it, id loses update=yes and key=yes, and the second item is named
    // compute_0002 after its place.
    const std::string block = tableBlock(generate("SELECT emp.id, total FROM emp", nullptr));
    // an expression makes the block not updatable and is named by its number
    EXPECT_EQ(block,
              "\r\ntable("
              "\r\n\tcolumn=(type=long updatewhereclause = yes name=id  dbname=\"id\")"
              "\r\n\tcolumn=(type=number updatewhereclause = yes name=compute_0002  dbname=\"compute_0002\")"
              "\r\n\tretrieve=\"SELECT emp.id, total FROM emp\")");
}

}  // namespace
