// Grid syntax generated from a column description: the header and table block written exactly,
// the tabular layout compiling into a grid with the described columns, several rows per detail,
// and the refusals (a faulty style string, too many entries, what has no writer yet).
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "grid/authoring/authoring.h"
#include "grid/model/model.h"

namespace {

/* A description of the given entries. */
struct Desc {
    std::vector<uint8_t> bytes;
    explicit Desc(size_t count) : bytes(6 + sizeof(RF_SYNTAX_DESC_COLUMN) * (count ? count : 1)) { get()->count = static_cast<int16_t>(count); }
    RF_SYNTAX_DESC* get() { return reinterpret_cast<RF_SYNTAX_DESC*>(bytes.data()); }
    RF_SYNTAX_DESC_COLUMN& at(int i) { return get()->columns[i]; }
    Desc& set(int i, const char* name, uint8_t type, int32_t length, int32_t width = 0, const char* heading = nullptr,
              const char* expression = nullptr)
    {
        RF_SYNTAX_DESC_COLUMN& c = at(i);
        strncpy(c.name, name, sizeof c.name - 1);
        c.type = type;
        c.length = length;
        c.width = width;
        c.heading = heading;
        c.expression = expression;
        return *this;
    }
};

class SyntaxFromDesc : public ::testing::Test {
protected:
    void SetUp() override { stg = qwstg_begin(0); }
    void TearDown() override { qwstg_end(stg); }
    /* The text generated, or "<null>" with the error text kept. */
    std::string generate(Desc& d, const char* style, const char* source = nullptr, const RF_ARG_ROWS* args = nullptr)
    {
        error[0] = 'x';
        char* text = rfSyntaxFromDesc(stg, nullptr, d.get(), source, args, style, error);
        std::string out = text ? text : "<null>";
        qwstg_fee(stg, text);
        return out;
    }
    std::string describe(const std::string& syntax, const char* what)
    {
        char compile_error[RF_COMPILE_ERROR_SIZE] = {};
        RF_INSTANCE* g = rfCompile(syntax.c_str(), compile_error, nullptr, 0);
        EXPECT_NE(g, nullptr) << compile_error << "\n" << syntax;
        if (!g)
            return "<no grid>";
        char* answer = rfDescribeCore(g, what);
        std::string out = answer ? answer : "<null>";
        rfPoolFree(g, answer);
        rfFree(g);
        return out;
    }
    qwstg_context* stg = nullptr;
    char error[256] = {};
};

constexpr const char kErrorGridStyle[] = "rowframe(color= 12632256 units=2 processing=1 row.resize=0) ";

TEST_F(SyntaxFromDesc, TheHeaderAndTableBlockOfTheDescribedColumns)
{
    Desc d(3);
    d.set(0, "error_message", RF_COLTYPE_CHAR, 256, 2500, "Error Message").set(1, "id", RF_COLTYPE_LONG, 44)
        .set(2, "name", RF_COLTYPE_CHAR, 21);
    const std::string text = generate(d, kErrorGridStyle);
    EXPECT_EQ(error[0], 0);
    // units 2: a quarter inch of print margin is 250 thousandths
    const std::string head =
        "release 9;\r\nrowframe(units=2 timer_interval=0 color=12632256 processing=1 print.margin.bottom=250 "
        "print.margin.left=250 print.margin.right=250 print.margin.top=250 print.preview.buttons=no )"
        "\r\ntable(\r\n\tcolumn=(type=char(256) name=error_message dbname=\"error_message\")"
        "\r\n\tcolumn=(type=long name=id dbname=\"id\")\r\n\tcolumn=(type=char(21) name=name dbname=\"name\"))";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("\r\ntext(band=header text=\"Error Message\" x="), std::string::npos);
    EXPECT_NE(text.find("\r\ntext(band=header text=\"Name\" x="), std::string::npos) << "the name capitalised";
    EXPECT_EQ(text.substr(text.size() - 84),
              "\r\nhtmltable(border=\"0\" cellpadding=\"1\" cellspacing=\"1\" generatecss=\"no\" nowrap=\"no\")");

    // the text compiles into a grid of those columns, the first as wide as asked
    EXPECT_EQ(describe(text, "#1.name #2.name #3.name error_message.width id.alignment name.tabsequence"),
              "error_message\nid\nname\n2500\n1\n30");
}

TEST_F(SyntaxFromDesc, ThePipelinesErrorGridTakesItsModifyTexts)
{
    // the refused rows' grid: the message, then the destination's columns as texts
    Desc d(3);
    d.set(0, "column_1", RF_COLTYPE_CHAR, 256, 0, "Error Message").set(1, "column_2", RF_COLTYPE_CHAR, 44, 0, "id")
        .set(2, "column_3", RF_COLTYPE_CHAR, 21, 0, "name");
    const std::string text = generate(d, kErrorGridStyle);
    char compile_error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* g = rfCompile(text.c_str(), compile_error, nullptr, 0);
    ASSERT_NE(g, nullptr) << compile_error;
    for (const char* statements : {"rowframe.SELECTED.MOUSE=NO rowframe.GRID.COLUMNMOVE=NO",
                                   "#1.Edit.DisplayOnly=yes #1.width=2500 #1.background.mode=1",
                                   "#2.width=1000 #2.background.mode=0 #2.background.color=16777215 "
                                   "#3.width=1000 #3.background.mode=0 #3.background.color=16777215"}) {
        char* answer = rfModifyCore(g, statements);
        EXPECT_EQ(answer, nullptr) << statements << ": " << (answer ? answer : "");
        rfPoolFree(g, answer);
    }
    char* widths = rfDescribeCore(g, "#1.width #1.edit.displayonly #3.width column_2_t.text");
    EXPECT_STREQ(widths, "2500\nyes\n1000\nid");
    rfPoolFree(g, widths);
    rfFree(g);
}

TEST_F(SyntaxFromDesc, TypesSourcesAndArgumentsOfTheTableBlock)
{
    Desc d(5);
    d.set(0, "t", RF_COLTYPE_TIMESTAMP, 26).set(1, "b", RF_COLTYPE_BLOB_UNTYPED, 0).set(2, "d", RF_COLTYPE_DECIMAL, 12)
        .set(3, "when", RF_COLTYPE_DATETIME, 22).set(4, "twice", RF_COLTYPE_NUMBER, 10, 0, nullptr, "d * 2");
    d.at(2).scale = 2;
    std::vector<uint8_t> rows(4 + 2 * sizeof(RF_ARG_ROW));
    auto* args = reinterpret_cast<RF_ARG_ROWS*>(rows.data());
    args->count = args->count2 = 2;
    strcpy(args->rows[0].name, "low");
    args->rows[0].type = 1;
    strcpy(args->rows[1].name, "names");
    args->rows[1].type = 4;
    const std::string text = generate(d, "", "  (SELECT t, b, d, when FROM x", args);
    const std::string table =
        "\r\ntable(\r\n\tcolumn=(type=char(26) name=t dbname=\"t\")\r\n\tcolumn=(type= name=b dbname=\"b\")"
        "\r\n\tcolumn=(type=decimal(2) name=d dbname=\"d\")\r\n\tcolumn=(type=datetime name=when dbname=\"when\")"
        "\r\n\tretrieve=\"  (SELECT t, b, d, when FROM x\"\r\narguments=((\"low\", number), (\"names\", stringlist)))";
    EXPECT_NE(text.find(table), std::string::npos) << text;
    EXPECT_NE(text.find("\r\ncompute(band=detail expression = \"d * 2\" "), std::string::npos);
    EXPECT_NE(generate(d, "", "exec report_rows 1").find("\r\n\tprocedure=\"exec report_rows 1\")"), std::string::npos);
}

TEST_F(SyntaxFromDesc, TwoRowsPerDetailWriteEveryColumnTwice)
{
    Desc d(2);
    d.set(0, "a", RF_COLTYPE_CHAR, 5, 100).set(1, "c", RF_COLTYPE_NUMBER, 10, 80, nullptr, "1 + 1");
    const std::string text = generate(d, "rowframe(rows_per_detail=2) style(type=tabular)");
    for (const char* piece : {" rows_per_detail=2)", "row_in_detail=1 ", "row_in_detail=2 ", "name=a_1 )", "name=a_2 )",
                              " name=a_t_1)", " name=a_t_2)", " name=c )"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    // both copies show the one column, each for its own row of the detail
    EXPECT_EQ(describe(text, "a_1.id a_2.id a_2.row_in_detail"), "1\n1\n2");
}

// The crosstab layout over two row entries and a summed and a counted value: a group by the first
// row with a "<key> Total" text and the group's totals in its trailer (the count summed again),
// the summary with "Grand Total" and the totals of all rows, and the crosstab block after the
// table; a computation that is no aggregate writes no totals; NUMROWS 1 writes no group.
TEST_F(SyntaxFromDesc, TheCrosstabLayoutTotalsItsGroupsAndAllRows)
{
    Desc d(4);
    d.set(0, "dept", RF_COLTYPE_CHAR, 20).set(1, "qty", RF_COLTYPE_NUMBER, 15).set(2, "amount", RF_COLTYPE_NUMBER, 15);
    d.set(3, "cnt", RF_COLTYPE_NUMBER, 15);
    const std::string style = " style(type=crosstab headers = 3) rowframe(crosstab.dynamic = yes units=1)  crosstab("
                              "crosstabonly = yes numrows = 2  numcolumns = 1 numvalues = 2 columns = \"region\" "
                              "rows = \"dept, qty\" values = \"sum(amount for crosstab), count(x for crosstab)\" "
                              "sourcenames = \"a~\"b\" computations = \"sum\" \"count\" ) ";
    const std::string text = generate(d, style.c_str());
    ASSERT_NE(text, "<null>") << error;
    for (const char* piece :
         {" crosstab.dynamic= yes)", "\r\nheader[3](height=", "\r\nsummary(height=",
          "\r\ngroup(level=1 header.height=1 trailer.height=", "by=( \"dept\"))",
          "expression=\"dept + ~\" Total~\"\" ", "expression=\"sum(amount for group 1)\" ",
          "expression=\"sum(cnt for group 1 )\" ", "expression=\"~\"Grand Total~\"\"",
          "expression=\"sum(amount for all )\" ", "expression=\"sum(cnt for all )\" ",
          "\r\ncrosstab(crosstabonly = yes band = foreground columns = \"region\" rows = \"dept, qty\" values = "
          "\"sum(amount for crosstab), count(x for crosstab)\" sourcenames = \"a~\"b\")"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    EXPECT_EQ(text.find("for group 2"), std::string::npos) << "the last row entry gets no group";
    EXPECT_EQ(text.find("tabsequence"), std::string::npos);
    EXPECT_EQ(describe(text, "crosstab.rows crosstab.sourcenames crosstab.dynamic"), "dept, qty\na\"b\nyes");

    std::string one = style;
    one.replace(one.find("numrows = 2"), 11, "numrows = 1");
    one.replace(one.find("\"count\""), 7, "\"first\"");
    const std::string single = generate(d, one.c_str());
    EXPECT_EQ(single.find("group("), std::string::npos);
    EXPECT_NE(single.find("sum(qty for all )"), std::string::npos) << "qty is a value entry now";
    EXPECT_EQ(single.find("first("), std::string::npos) << "no aggregate: no totals";
    EXPECT_EQ(describe(single, "crosstab.values"), "sum(amount for crosstab), count(x for crosstab)");
}

/* The line of the generated text that holds the piece, or "" */
std::string lineWith(const std::string& text, const std::string& piece)
{
    const size_t at = text.find(piece);
    if (at == std::string::npos)
        return "";
    const size_t from = text.rfind("\r\n", at);
    const size_t to = text.find("\r\n", at);
    return text.substr(from == std::string::npos ? 0 : from, to == std::string::npos ? std::string::npos : to - from);
}

// The totals of the crosstab layout take the captured look: a value total that of its entry's
// record (column or computed field), in bold; the total texts the description's text and column
// look.
TEST_F(SyntaxFromDesc, TheCrosstabTotalsTakeTheCapturedLook)
{
    RF_INFO_FONT text_font{};
    text_font.face = "Tahoma";
    text_font.height = "-9";
    RF_INFO_FONT column_font{};
    column_font.face = "Verdana";
    RF_SYNTAX_DESC_BACKGROUND column_ground{"2", "65535"};
    RF_SYNTAX_DESC_STYLE look{};
    look.text_font = &text_font;
    look.text_color = "32768";
    look.column_font = &column_font;
    look.column_color = "16711680";
    look.column_background = &column_ground;
    look.column_border = "3";

    RF_INFO_COLUMN_OBJECT amount{};
    amount.font.face = "Courier New";
    amount.font.weight = "400";
    amount.background_mode = "0";
    amount.background_color = "8421504";
    amount.format = "#,##0.00";
    amount.alignment = "2";
    amount.color = "255";
    amount.border = "6";
    amount.width = "90";
    amount.height = "20";
    RF_INFO_FONT arial{};
    arial.face = "Arial";
    RF_SYNTAX_DESC_COMPUTE counted{};
    counted.font = &arial;
    counted.color = "128";
    counted.alignment = "1";
    counted.format = "0\"x";
    void* amount_look = &amount;
    void* counted_look = &counted;

    Desc d(4);
    d.set(0, "dept", RF_COLTYPE_CHAR, 20).set(1, "qty", RF_COLTYPE_NUMBER, 15).set(2, "amount", RF_COLTYPE_NUMBER, 15);
    d.set(3, "cnt", RF_COLTYPE_NUMBER, 15, 0, nullptr, "qty + amount");
    d.at(2).attributes = &amount_look;
    d.at(3).attributes = &counted_look;
    d.get()->style = &look;
    const char style[] = " style(type=crosstab headers = 1) rowframe(units=1) crosstab(crosstabonly = yes numrows = 2 "
                         "numcolumns = 1 numvalues = 2 columns = \"region\" rows = \"dept, qty\" values = "
                         "\"sum(amount for crosstab), count(x for crosstab)\" computations = \"sum\" \"count\" ) ";
    const std::string text = generate(d, style);
    ASSERT_NE(text, "<null>") << error;
    EXPECT_EQ(describe(text, "crosstab.rows"), "dept, qty") << "the text compiles";

    const struct {
        const char* expression;
        std::vector<const char*> pieces;
    } kTotals[] = {
        {"sum(amount for group 1)",
         {"font.face=\"Courier New\" font.weight=\"700\"  background.mode=\"0\" background.color=\"8421504\" "
          "format=\"#,##0.00\" alignment=\"2\" color =\"255\" border =\"6\" )"}},
        {"sum(amount for all )", {"font.face=\"Courier New\" font.weight=\"700\"", "border =\"6\" )"}},
        {"sum(cnt for group 1 )",
         {"font.face=\"Arial\" font.weight=\"700\" format=\"0~\"x\" alignment=\"1\" color =\"128\" )"}},
        {"dept + ~\" Total~\"", {"font.face=\"Tahoma\" font.height=\"-9\" font.weight=\"700\"",
                                   "background.color=\"65535\" color =\"16711680\" )"}},
        {"~\"Grand Total~\"", {"font.face=\"Tahoma\"", "background.color=\"65535\" color =\"32768\" )"}},
    };
    for (const auto& t : kTotals) {
        const std::string line = lineWith(text, std::string("expression=\"") + t.expression);
        ASSERT_NE(line, "") << t.expression << "\n" << text;
        for (const char* piece : t.pieces)
            EXPECT_NE(line.find(piece), std::string::npos) << piece << "\n" << line;
    }

    /* without captured records the value totals take the description's column look, the
     * summary's also its border */
    d.at(2).attributes = nullptr;
    d.at(3).attributes = nullptr;
    d.at(3).expression = nullptr;
    const std::string plain = generate(d, style);
    ASSERT_NE(plain, "<null>") << error;
    const std::string group = lineWith(plain, "expression=\"sum(amount for group 1)");
    EXPECT_NE(group.find("font.face=\"Verdana\" font.weight=\"700\"  background.mode=\"2\" background.color=\"65535\" "
                         "color =\"16711680\" )"),
              std::string::npos)
        << group;
    EXPECT_NE(lineWith(plain, "expression=\"sum(amount for all )").find("color =\"16711680\" border =\"3\" )"),
              std::string::npos)
        << plain;
}

// A style header brings the look of the grid the description came from: its colour and units,
// its header and detail heights, and the captured fonts, colours, borders and heights of its texts
// and columns (only what is given).
TEST_F(SyntaxFromDesc, AStyleHeaderBringsTheLookOfItsGrid)
{
    char compile_error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* from = rfCompile("release 9;\nrowframe(units=1 color=255)\nheader(height=37)\ndetail(height=23)\n"
                                  "table(column=(type=number name=a dbname=\"a\"))\n",
                                  compile_error, nullptr, 0);
    ASSERT_TRUE(from) << compile_error;
    RF_INFO_FONT text_font{};
    text_font.face = "Arial";
    text_font.height = "-10";
    text_font.weight = "400";
    text_font.underline = "1";
    RF_INFO_FONT column_font{};
    column_font.face = "Courier New";
    column_font.height = "-8";
    column_font.weight = "700";
    RF_SYNTAX_DESC_BACKGROUND ground{"2", "65535"};
    RF_SYNTAX_DESC_STYLE look{};
    look.grid = from;
    look.text_font = &text_font;
    look.text_color = "128";
    look.text_height = 17;
    look.column_font = &column_font;
    look.column_background = &ground;
    look.column_border = "5";
    look.column_height = 19;
    Desc d(1);
    d.set(0, "a", RF_COLTYPE_NUMBER, 10, 60);
    d.get()->style = &look;
    const std::string text = generate(d, "style(type=tabular)");
    ASSERT_NE(text, "<null>") << error;
    EXPECT_NE(text.find("rowframe(units=1 "), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nheader(height=37)\r\ndetail(height=23)"), std::string::npos) << text;
    EXPECT_EQ(describe(text, "rowframe.color a.font.face a.font.weight a.background.color a.border a.height "
                             "a_t.font.face a.font.underline a_t.font.underline a_t.color a_t.height"),
              "255\nCourier New\n700\n65535\n5\n19\nArial\n\n1\n128\n17");
    rfFree(from);
}

/* A captured column keeps its edit style: the column's own kind and option bits become the
 * style's attributes in the generated grid. */
TEST_F(SyntaxFromDesc, ACapturedColumnKeepsItsEditStyle)
{
    static const struct {
        uint32_t bits;
        int16_t limit;
        const char* format;  /* edit.format or the mask */
        const char* range;   /* the spin range or ddrf.displaycolumn */
        const char* query;
        const char* expected;
    } kCases[] = {
        {RF_EDIT_EDIT | 0x40000000u | 0x10000000u | 0x80000u, 12, "##~x", nullptr,
         "a.edit.limit a.edit.case a.edit.format a.edit.password a.edit.required a.edit.autoselect a.edit.nilisnull",
         "12\nlower\n##~x\nyes\nyes\nno\nno"},
        {RF_EDIT_DDLB | 0x80000000u | 0x2000000u | 0x8000000u, 4, nullptr, nullptr,
         "a.ddlb.limit a.ddlb.sorted a.ddlb.allowedit a.ddlb.case a.ddlb.showlist a.ddlb.vscrollbar",
         "4\nyes\nno\nupper\nyes\nno"},
        {RF_EDIT_DDRF | 0x80000000u | 0x4000000u | 0x20000000u, 6, nullptr, "dname",
         "a.ddrf.name a.ddrf.displaycolumn a.ddrf.datacolumn a.ddrf.percentwidth a.ddrf.limit a.ddrf.allowedit "
         "a.ddrf.case a.ddrf.vscrollbar a.ddrf.useasborder",
         "d_dept\ndname\ndept\n120\n6\nyes\nlower\nyes\nno"},
        {RF_EDIT_RADIOBUTTONS | 0x80000000u | 0x40000000u, 3, nullptr, nullptr,
         "a.radiobuttons.columns a.radiobuttons.lefttext a.radiobuttons.3d a.radiobuttons.scale", "3\nyes\nyes\nno"},
        {RF_EDIT_EDITMASK | 0x20000000u | 0x40000000u, 5, "##\"#", "1~10",
         "a.editmask.mask a.editmask.spin a.editmask.spinrange a.editmask.spinincr a.editmask.autoskip "
         "a.editmask.readonly a.editmask.focusrectangle",
         "##\"#\nyes\n1~10\n5\nyes\nno\nno"},
    };
    for (const auto& c : kCases) {
        RF_INFO_COLUMN_OBJECT r{};
        r.edit_style = c.bits;
        r.limit = c.limit;
        r.edit_format = c.format;
        r.display_column = c.range;
        r.ddrf_name = "d_dept";
        r.data_column = "dept";
        r.percent_width = 120;
        r.width = "80";
        r.height = "20";
        void* captured = &r;
        Desc d(1);
        d.set(0, "a", RF_COLTYPE_CHAR, 20);
        d.at(0).attributes = &captured;
        const std::string text = generate(d, "style(type=tabular)");
        ASSERT_NE(text, "<null>") << error;
        EXPECT_EQ(describe(text, c.query), c.expected) << text;
    }

    /* a check box, or a record without a kind bit, writes no edit style */
    for (uint32_t bits : {RF_EDIT_CHECKBOX | 0x80000000u, 0x80000000u}) {
        RF_INFO_COLUMN_OBJECT r{};
        r.edit_style = bits;
        r.limit = 9;
        void* captured = &r;
        Desc d(1);
        d.set(0, "a", RF_COLTYPE_CHAR, 20);
        d.at(0).attributes = &captured;
        const std::string text = generate(d, "style(type=tabular)");
        ASSERT_NE(text, "<null>") << error;
        const size_t column = text.find("column(band=detail");
        ASSERT_NE(column, std::string::npos) << text;
        for (const char* word : {"edit.", "ddlb.", "checkbox.", "editmask.", "limit="})
            EXPECT_EQ(text.find(word, column), std::string::npos) << word << "\n" << text;
    }
}

TEST_F(SyntaxFromDesc, GraphOleAndNestedStylesNeedNoColumnLayout)
{
    Desc d(2);
    d.set(0, "region", RF_COLTYPE_CHAR, 10).set(1, "sales", RF_COLTYPE_NUMBER, 8);
    const std::string table =
        "\r\ntable(\r\n\tcolumn=(type=char(10) name=region dbname=\"region\")\r\n\tcolumn=(type=number name=sales "
        "dbname=\"sales\")";
    const std::string graph = generate(d, "style(type=graph)", "SELECT region, sales FROM s");
    EXPECT_NE(graph.find(table + "\r\n\tretrieve=\"SELECT region, sales FROM s\")\r\ndetail(height=0)graph(band=background "),
              std::string::npos)
        << graph;
    EXPECT_NE(graph.find("name=gr_1 "), std::string::npos);
    const std::string ole = generate(d, "style(type=ole)");
    EXPECT_NE(ole.find(table + ")\r\ndetail(height=0)ole(band=background x='1' y='1' height='1' width='1' sizetodisplay=1)"
                               "\r\nhtmltable("),
              std::string::npos)
        << ole;
    // nested: the table block alone, unbound without a source
    const std::string nested = generate(d, "style(type=nested)");
    EXPECT_NE(nested.find(table + "\r\n\tunbound=\"yes\")\r\nhtmltable("), std::string::npos) << nested;
    EXPECT_EQ(describe(graph, "gr_1.graphtype"), "7");
}

TEST_F(SyntaxFromDesc, RefusalsSayWhy)
{
    Desc d(1);
    d.set(0, "a", RF_COLTYPE_CHAR, 5);
    EXPECT_EQ(generate(d, "rowframe(units=7)"), "<null>");
    EXPECT_STREQ(error, "Style string 'rowframe(units=7)' is not valid.");
    EXPECT_EQ(generate(d, "nosuch(a=1)"), "<null>");
    EXPECT_STREQ(error, "Style string 'nosuch(a=1)' is not valid.");
    EXPECT_EQ(generate(d, "style(type=form)"), "<null>");
    EXPECT_NE(strstr(error, "'form'"), nullptr) << error;
    void* captured = nullptr;
    d.at(0).attributes = &captured;
    EXPECT_EQ(generate(d, ""), "<null>");
    EXPECT_NE(error[0], 0);
    d.at(0).attributes = nullptr;

    Desc wide(1001);
    for (int i = 0; i < 1001; ++i)
        wide.set(i, ("c" + std::to_string(i)).c_str(), RF_COLTYPE_CHAR, 1);
    EXPECT_EQ(generate(wide, ""), "<null>");
    EXPECT_STREQ(error, "Cannot generate Rowframe with more than 1000 columns.");
}

}  // namespace
