// Grid syntax generated from a column description: the header and table block written exactly,
// the tabular layout compiling into a grid with the described columns, several rows per detail,
// the crosstab totals, the form, group, column-list and rich-text layouts written exactly, and
// the refusals (a faulty style string, too many entries, an empty captured look).
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "grid/authoring/authoring.h"
#include "grid/model/model.h"
#include "tests/grid_retrieve/syntax_metrics.h"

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

/* The text from the first band or object after the table block up to the closing clause. */
std::string body(const std::string& text)
{
    size_t from = text.find("\r\ntable(");
    while (from != std::string::npos && (from = text.find("\r\n", from + 2)) != std::string::npos &&
           text.compare(from, 3, "\r\n\t") == 0) {
    }
    const size_t to = text.find("\r\nhtmltable(");
    return from == std::string::npos || to == std::string::npos ? "<no body>" : text.substr(from, to - from);
}

std::string n(long v) { return std::to_string(v); }

// The form layout in pixels: each panel's labels are as wide as the widest heading (or name) of
// every entry from the panel's first to the last, in the column font, and ": "; a label is the
// heading, or the capitalised name and a colon, as high as the name; a column stands one spread
// after its label and is one default row high.
TEST_F(SyntaxFromDesc, TheFormLayoutInPixels)
{
    const synttest::Metrics m;
    Desc d(2);
    d.set(0, "emp_id", RF_COLTYPE_NUMBER, 6).set(1, "full_name", RF_COLTYPE_CHAR, 20, 0, "Full name of the employee");
    // a vertical size of 1: one pair per panel
    const std::string text = generate(d, "rowframe(units=1) style(type=form vertical_size=1)");
    ASSERT_NE(text, "<null>") << error;
    // the form's left margin and spread are 8 pixels; the detail margins (4) and the vertical
    // spread (60) keep their numbers of units 0
    const long r = m.line + 3, colon = m.width(": ");
    const long widest_label = std::max(m.width("emp_id"), m.width("Full name of the employee")) + colon;
    const long w0 = 6 * m.average, w1 = 20 * m.average;
    /* the first panel is as wide as the widest column of both */
    const long x2 = 8 + 8 + std::max(w0, w1) + widest_label, label2 = m.width("Full name of the employee") + colon;
    const std::string text_look = m.clause(true, 0, 0, 1073741824) + "alignment=\"1\" ";
    const std::string column_look = m.clause(true, 1, 0, 1073741824) +
                                    " edit.autoselect=yes edit.autohscroll=yes edit.autovscroll=no "
                                    "edit.focusrectangle=no ";
    EXPECT_EQ(body(text),
              "\r\ntext(band=detail text=\"Emp Id:\" x=\"8\" y=\"4\" height=\"" + n(m.line) + "\" width=\"" +
                  n(widest_label) + "\" " + text_look + " name=emp_id_t)" +
                  "\r\ncolumn(band=detail id=1 x=\"" + n(8 + widest_label + 8) + "\" y=\"4\" height=\"" + n(r) +
                  "\" width=\"" + n(w0) + "\" tabsequence=10 alignment=\"1\" " + column_look + " name=emp_id)" +
                  "\r\ntext(band=detail text=\"Full name of the employee\" x=\"" + n(x2) + "\" y=\"4\" height=\"" +
                  n(m.line) + "\" width=\"" + n(label2) + "\" " + text_look + " name=full_name_t)" +
                  "\r\ncolumn(band=detail id=2 x=\"" + n(x2 + label2 + 8) + "\" y=\"4\" height=\"" + n(r) +
                  "\" width=\"" + n(w1) + "\" tabsequence=20 alignment=\"0\" " + column_look + " name=full_name)" +
                  "\r\ndetail(height=" + n(4 + r + 60 + 4) + ")")
        << text;
    EXPECT_EQ(describe(text, "emp_id.x full_name_t.text full_name.tabsequence"),
              n(8 + widest_label + 8) + "\nFull name of the employee\n20");

    // two rows per detail: each label and column twice, the second copy one left margin after
    // the first's panels; the report flag writes no tab order
    const std::string twice = generate(d, "rowframe(units=1 rows_per_detail=2) style(type=form report=yes)");
    for (const char* piece : {" name=emp_id_t_1)", " name=emp_id_1 row_in_detail=1)", " name=full_name_t_2)",
                              " name=full_name_2 row_in_detail=2)"})
        EXPECT_NE(twice.find(piece), std::string::npos) << piece << "\n" << twice;
    EXPECT_EQ(twice.find("tabsequence"), std::string::npos);
    EXPECT_EQ(describe(twice, "full_name_1.id full_name_2.row_in_detail"), "2\n2");
}

// The group layout in pixels, written in full: the summary and footer with the page numbers,
// the header over the title lines, the headings and a sixteenth of an inch, the group by its
// entry, the group entry in the group header and the other entries in the detail band (with no
// line break before them), the totals of a number in the trailer and the summary, the headings
// as the entries have them, the two bars and the date.
TEST_F(SyntaxFromDesc, TheGroupLayoutInPixels)
{
    const synttest::Metrics m;
    Desc d(2);
    d.set(0, "dept", RF_COLTYPE_CHAR, 10).set(1, "pay", RF_COLTYPE_NUMBER, 0);
    const std::string text = generate(d, "rowframe(units=1) style(type=group) group(1)");
    ASSERT_NE(text, "<null>") << error;
    const long L = m.line, r = L + 3, dpi = m.dpi;
    const long w0 = 10 * m.average, w1 = 8 * m.average; /* no length counts as 8 */
    const long header = 2 * L + dpi * 8 / 100 + 4 + 4, heading_y = L + dpi / 16 + 4;
    const long t0 = std::max(m.width("dept"), w0), x1 = 4 + t0 + 4, t1 = std::max(m.width("pay"), w1);
    const long final_x = x1 + t1 + 4;
    const std::string bold = m.clause(false, 0, 1, 0, 700);
    const std::string column_look =
        m.clause() + " edit.autoselect=yes edit.autohscroll=yes edit.autovscroll=no edit.focusrectangle=no ";
    const std::string text_look = m.clause() + "alignment=\"2\" ";
    const std::string total_place =
        "x=\"" + n(x1) + "\" y=\"4\" height=\"" + n(r) + "\" width=\"" + n(w1) + "\" alignment=\"1\" ";
    const std::string bar = "' height='" + n(dpi / 20) + "' width='" + n(final_x) +
                            "' brush.hatch='6' brush.color='0' pen.style='5' pen.width='10' pen.color='553648127' "
                            "background.mode='1' background.color='553648127')";
    const std::string expected =
        "\r\nsummary(height=" + n(L * 3 / 2) + ")\r\nfooter(height=" + n(L * 3 / 2) + ")" +
        "\r\ncompute(band=footer x=\"1\" y=\"1\" height=\"" + n(L) + "\" width=\"" +
        n(m.width("Page 99999 of 99999")) +
        "\" alignment=\"0\" expression=\"'Page ' + page() + ' of ' + pagecount()\" " + bold + ")" +
        "\r\nheader(height=" + n(header) + ")" + "\r\ngroup(level=1 header.height=" + n(L + 8) +
        " trailer.height=" + n(L * 3 / 2) + " newpage=no resetpagecount=no by=( \"dept\"))" +
        "\r\ndetail(height=" + n(4 + r + 4) + ")" +
        "\r\ncolumn(band=header.1 id=1 x=\"4\" y=\"4\" height=\"" + n(r) + "\" width=\"" + n(w0) +
        "\" alignment=\"0\" " + column_look + "name=dept)" +
        "\r\ntext(band=header text=\"dept\" x=\"4\" y=\"" + n(heading_y) + "\" height=\"" + n(L) + "\" width=\"" +
        n(t0) + "\" name=dept_t " + text_look + ")" +
        "column(band=detail id=2 x=\"" + n(x1) + "\" y=\"4\" height=\"" + n(r) + "\" width=\"" + n(w1) +
        "\" alignment=\"1\" " + column_look + "name=pay)" +
        "\r\ncompute(band=trailer.1 " + total_place + "expression=\"sum(pay for group 1)\" " + bold + ")" +
        "\r\ncompute(band=summary " + total_place + "expression=\"sum(pay for all)\" " + bold + ")" +
        "\r\ntext(band=header text=\"pay\" x=\"" + n(x1) + "\" y=\"" + n(heading_y) + "\" height=\"" + n(L) +
        "\" width=\"" + n(t1) + "\" name=pay_t " + text_look + ")" +
        "\r\nrectangle(band=header x='0' y='" + n(L + 1) + bar + "\r\nrectangle(band=header x='0' y='" +
        n(header - (dpi / 20 + 1)) + bar + "\r\ncompute(band=header x=\"0\" y=\"1\" height=\"" + n(L) +
        "\" width=\"" + n(m.width("January 16, 1992         ")) +
        "\" alignment=\"0\" format='[shortdate]'expression=\"today()\" " + bold + ")";
    EXPECT_EQ(body(text), expected) << text;
    EXPECT_EQ(describe(text, "pay.band dept.band"), "detail\nheader.1");

    // a number that is the group's own entry gets no totals; a group number without an entry
    // writes an empty name
    Desc numbers(1);
    numbers.set(0, "n", RF_COLTYPE_LONG, 4);
    const std::string own = generate(numbers, "style(type=group) group(1 2 newpage)");
    for (const char* absent : {"summary(", "compute(band=trailer", "sum("})
        EXPECT_EQ(own.find(absent), std::string::npos) << absent << "\n" << own;
    EXPECT_NE(own.find(" trailer.height=0 newpage=yes resetpagecount=no by=( \"n\" \"\"))"), std::string::npos)
        << own;
}

// The column list stacks the entries one default row apart in the label style; a computed
// field stands in its place as a compute object, and the columns are numbered as the table
// block has them.
TEST_F(SyntaxFromDesc, TheColumnListOfTheLabelStyle)
{
    const synttest::Metrics m;
    Desc d(3);
    d.set(0, "city", RF_COLTYPE_CHAR, 12).set(1, "size", RF_COLTYPE_NUMBER, 4, 0, nullptr, "len(city)")
        .set(2, "zip", RF_COLTYPE_NUMBER, 0, 50);
    /* the label style's units 2 become pixels again; its left margin and spreads are of units 0 */
    const std::string text = generate(d, "style(type=label) rowframe(units=1)");
    ASSERT_NE(text, "<null>") << error;
    const long r = m.line + 3, step = r + 60;
    const std::string look = m.clause(true, 0, 0, 1073741824);
    const std::string flags = " edit.autoselect=yes edit.autohscroll=yes edit.autovscroll=no edit.focusrectangle=no ";
    EXPECT_EQ(body(text), "\r\ncolumn(band=detail id=1 x=\"5\" y=\"4\" height=\"" + n(r) + "\" width=\"" +
                              n(12 * m.average) + "\" alignment=\"0\" " + look + flags + "name=city )" +
                              "\r\ncompute(band=detail expression=\"len(city)\" x=\"5\" y=\"" + n(4 + step) +
                              "\" height=\"" + n(r) + "\" width=\"" + n(4 * m.average) + "\" alignment=\"1\" " +
                              look + "name=size )" + "\r\ncolumn(band=detail id=2 x=\"5\" y=\"" + n(4 + 2 * step) +
                              "\" height=\"" + n(r) + "\" width=\"50\" alignment=\"1\" " + look + flags +
                              "name=zip )" + "\r\ndetail(height=" + n(3 * step) + ")")
        << text;
    EXPECT_EQ(describe(text, "zip.id size.expression city.y zip.width"), "2\nlen(city)\n4\n50");
}

// The rich-text layout: a document of one line per entry (its capitalised name, ": " and an
// input field of its upper-cased name) and a column object per entry, the ids counting only the
// columns (a computed field takes the next one's, with no tab order).
TEST_F(SyntaxFromDesc, TheRichTextDocumentOfTheEntries)
{
    Desc d(3);
    d.set(0, "first_name", RF_COLTYPE_CHAR, 20).set(1, "initials", RF_COLTYPE_CHAR, 2, 0, nullptr, "left(first_name, 1)")
        .set(2, "age", RF_COLTYPE_NUMBER, 3);
    const std::string column = " visible=\"1\" lineremove=no multiline=no width.autosize=yes width=\"0\" alignment=\"0\" ";
    const std::string text = generate(d, "style(type=richtext)");
    ASSERT_NE(text, "<null>") << error;
    EXPECT_EQ(body(text), "\r\ndetail(text=\"First Name: {FIRST_NAME}~r~nInitials: {INITIALS}~r~nAge: {AGE}~r~n\" )"
                          "\r\ncolumn(name=first_name id=1" + column + "tabsequence=1 )"
                          "\r\ncolumn(name=initials id=2" + column + "tabsequence=0 )"
                          "\r\ncolumn(name=age id=2" + column + "tabsequence=1 )")
        << text;
    EXPECT_NE(text.find(" processing=7 "), std::string::npos);
    // the report flag: no tab order at all
    const std::string report = generate(d, "style(type=richtext report=yes)");
    EXPECT_EQ(report.find("tabsequence=1"), std::string::npos) << report;
    // the clipboard keeps the last line break
    EXPECT_EQ(synttest::clipboardText(), "\r\n");
}

// An entry without a width or a length: no width in the tabular, form and column-list layouts,
// eight average characters in the crosstab and group layouts.
TEST_F(SyntaxFromDesc, AnEntryWithoutLengthIsEightCharactersWideInTheCrosstabAndGroupLayouts)
{
    const synttest::Metrics m;
    Desc d(2);
    d.set(0, "k", RF_COLTYPE_CHAR, 5).set(1, "e", RF_COLTYPE_NUMBER, 0, 0, "x");
    const long eight = std::max<long>(8 * m.average, m.width("x"));
    const struct {
        const char* style;
        long width;
    } kCases[] = {
        {"rowframe(units=1) style(type=tabular)", 0},     {"rowframe(units=1) style(type=form)", 0},
        {"style(type=label) rowframe(units=1)", 0},       {"rowframe(units=1) style(type=crosstab)", eight},
        {"rowframe(units=1) style(type=group) group(1)", 8 * m.average},
    };
    for (const auto& c : kCases) {
        const std::string text = generate(d, c.style);
        ASSERT_NE(text, "<null>") << c.style << ": " << error;
        EXPECT_EQ(describe(text, "e.width"), std::to_string(c.width)) << c.style << "\n" << text;
    }
}

TEST_F(SyntaxFromDesc, RefusalsSayWhy)
{
    Desc d(1);
    d.set(0, "a", RF_COLTYPE_CHAR, 5);
    EXPECT_EQ(generate(d, "rowframe(units=7)"), "<null>");
    EXPECT_STREQ(error, "Style string 'rowframe(units=7)' is not valid.");
    EXPECT_EQ(generate(d, "nosuch(a=1)"), "<null>");
    EXPECT_STREQ(error, "Style string 'nosuch(a=1)' is not valid.");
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
