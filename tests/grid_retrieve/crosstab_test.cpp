// Crosstabs retrieved through our ODBC driver from a SQLite table: the grid rebuilt with a strip
// of value columns per column key, one row per row key, the cells summed and counted over the
// source rows of each cell (checked against sums done by hand), the header texts showing the key,
// a second retrieve starting again from the template, Modify of a value column reaching every
// copy and the template, and a change of the crosstab's settings computing it again.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include "tests/grid_retrieve/crosstab_fixture.h"
#include "grid/authoring/authoring.h"
#include "grid/export/saved/saved.h"
#include "grid/view/view.h"

namespace {

using grtest::GridHost;
using xttest::Crosstab;
using xttest::crosstabSyntax;
using xttest::heapBlocks;

const std::vector<std::string> kExpected = {
    "A: 15 2 1 1 <null> <null>",
    "B: 7 1 <null> <null> 5 2",
    "C: <null> <null> <null> <null> 4 1",
};

TEST_F(Crosstab, ARetrieveBuildsAStripPerColumnKeyAndARowPerRowKey)
{
    GridHost& h = grid(crosstabSyntax());
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3) << (h.boxes.empty() ? "" : h.boxes.front());
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"dept", "val", "cnt", "val_1", "cnt_1", "val_2", "cnt_2"}));
    EXPECT_EQ(table(), kExpected);
    // the strips lie side by side in key order, the row total behind them, each header text over
    // its strip's first column
    std::vector<long> xs;
    for (const char* name : {"dept", "val", "cnt", "val_1", "cnt_1", "val_2", "cnt_2", "total"})
        xs.push_back(x(name));
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()) && std::adjacent_find(xs.begin(), xs.end()) == xs.end())
        << ::testing::PrintToString(xs);
    EXPECT_EQ(x("val_t_1"), x("val_1"));
    EXPECT_EQ(x("val_t_2"), x("val_2"));
    EXPECT_EQ(describe("#4.name #7.name"), "val_1\ncnt_2");
    // each strip's header text shows its key
    EXPECT_EQ(describe("val_t.text val_t_1.text val_t_2.text dept_t.text"), "East\nNorth\nWest\nDept");
    // value numbers and keys for the crosstab functions: the row total sums group 1's cells
    EXPECT_EQ(describe("evaluate('crosstabsum(1)', 1) evaluate('crosstabsum(2)', 2) "
                       "evaluate('crosstabsum(1, 1, \"West\")', 2)"),
              "16\n3\n5");
    EXPECT_EQ(h.grid->previous_grid->definition->column_limit, 4) << "the template keeps its three columns";
}

TEST_F(Crosstab, ASecondRetrieveStartsAgainFromTheTemplate)
{
    GridHost& h = grid(crosstabSyntax());
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
    const int objects = h.grid->object_count;
    step("INSERT INTO xt_sales VALUES ('South', 'C', 8, 1)");
    DBI_Commit(s);
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
    EXPECT_EQ(h.grid->object_count, objects + 3) << "one strip more (two columns and a header), nothing kept";
    EXPECT_EQ(columnNames().back(), "cnt_3");
    EXPECT_EQ(h.text(3, 6), "8") << "South comes before West";
    EXPECT_EQ(h.text(3, 8), "4");
    EXPECT_EQ(describe("val_t_2.text val_t_3.text"), "South\nWest");
}

TEST_F(Crosstab, AModifyOfAValueColumnReachesEveryCopyAndTheTemplate)
{
    GridHost& h = grid(crosstabSyntax());
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
    // an expression naming the column itself is pointed at each copy's own column
    EXPECT_EQ(modify("val_1.color='0~tif(val_1 > 6, 255, 0)' cnt.background.color='65535'"), "");
    const std::string own = describe("val.color");
    EXPECT_NE(own.find("val > 6"), std::string::npos) << own;
    EXPECT_NE(describe("val_1.color").find("val_1 > 6"), std::string::npos);
    EXPECT_NE(describe("val_2.color").find("val_2 > 6"), std::string::npos);
    EXPECT_EQ(describe("cnt.background.color cnt_1.background.color cnt_2.background.color"),
              "65535\n65535\n65535");
    EXPECT_LT(x("val"), x("val_1")) << "x stays each copy's";
    // a header with a key placeholder: the template takes it, the copies show their keys at the
    // next rebuild
    EXPECT_EQ(modify("val_t.text='Sum @region'"), "");
    EXPECT_EQ(describe("val_t_1.text"), "North");
    // the template took it: a new retrieve keeps it on every strip
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
    EXPECT_NE(describe("val_2.color").find("val_2 > 6"), std::string::npos);
    EXPECT_EQ(describe("cnt_2.background.color"), "65535");
    EXPECT_EQ(describe("val_t.text val_t_2.text"), "Sum East\nSum West");
    EXPECT_EQ(table(), kExpected);
}

TEST_F(Crosstab, BadListsAskForARefreshAndNoRowsLeaveTheTemplate)
{
    struct Case {
        const char* values;
        bool refresh;
    } cases[] = {
        {"sum(nosuch for crosstab)", true},
        {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        GridHost& h = grid(crosstabSyntax(c.values));
        rfOpRetrieve(h.grid, 0, nullptr);
        ASSERT_EQ(h.boxes.size(), 1u);
        EXPECT_EQ(h.boxes[0], "Rowframe Error|Please refresh your crosstab definition.");
        EXPECT_EQ(h.grid->definition->column_limit, 4) << "the template stays";
    }
    step("DELETE FROM xt_sales");
    DBI_Commit(s);
    GridHost& h = grid(crosstabSyntax());
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 0);
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_EQ(h.grid->definition->column_limit, 4);
    // a source that cannot be read fails the retrieve with the database's reason, told to the host
    step("DROP TABLE xt_sales");
    DBI_Commit(s);
    h.want(0x20000000);
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), -1);
    ASSERT_EQ(h.count(RFN_DBERROR), 1);
    EXPECT_EQ(h.notices.back().text.rfind("Select error: ", 0), 0u) << h.notices.back().text;
    EXPECT_NE(h.notices.back().text.find("xt_sales"), std::string::npos) << h.notices.back().text;
    EXPECT_EQ(h.boxes.size(), 1u);
}

TEST_F(Crosstab, ChangedSettingsComputeTheCrosstabAgainFromTheKeptRows)
{
    GridHost& h = grid(crosstabSyntax());
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
    step("DELETE FROM xt_sales");
    DBI_Commit(s);
    // the regions become the rows and the departments the columns, without a new retrieve
    RF_GOB* crosstab = rfCurrentCrosstab(h.grid);
    ASSERT_NE(crosstab, nullptr);
    auto* xt = static_cast<RF_GOB_CROSSTAB*>(crosstab->part);
    xt->columns = qwstg_strdup(h.grid->stg, "dept", h.grid->stg_pool);
    xt->rows = qwstg_strdup(h.grid->stg, "region", h.grid->stg_pool);
    rfCrosstabSettingsChanged(h.grid, crosstab);
    EXPECT_EQ(h.rows(), 3);
    EXPECT_EQ(columnNames().size(), 7u) << "A, B and C";
    EXPECT_EQ(table(),
              (std::vector<std::string>{"East: 15 2 7 1 <null> <null>", "North: 1 1 <null> <null> <null> <null>",
                                        "West: <null> <null> 5 2 4 1"}));
}

// The argument values of a retrieve stay the grid's across its rebuild.
TEST_F(Crosstab, TheRetrieveArgumentsStayWithTheRebuiltGrid)
{
    std::string syntax = crosstabSyntax();
    const std::string from = "FROM xt_sales\"";
    syntax.replace(syntax.find(from), from.size(), "FROM xt_sales WHERE amount >= :lo\" arguments=((\"lo\", number))");
    GridHost& h = grid(syntax);
    ASSERT_NE(h.grid, nullptr);
    double lo = 4;
    RF_RETRIEVE_ARGS args{1, {{RF_ARG_TYPE_NUMBER, RF_RETRIEVE_SINGLE, &lo}}};
    // amounts of at least 4: A East 15 / 2, B East 7 / 1, C West 4 / 1
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, &args), 3) << (h.boxes.empty() ? "" : h.boxes.front());
    EXPECT_EQ(table(), (std::vector<std::string>{"A: 15 2 <null> <null>", "B: 7 1 <null> <null>",
                                                 "C: <null> <null> 4 1"}));
    const RF_RETRIEVE_ARGS* kept = h.grid->definition->retrieve_args;
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->count, 1);
    EXPECT_EQ(kept->entries[0].type, RF_ARG_TYPE_NUMBER);
    ASSERT_NE(kept->entries[0].value, nullptr);
    EXPECT_EQ(*static_cast<const double*>(kept->entries[0].value), 4.0);
    EXPECT_NE(kept->entries[0].value, &lo);
}

// Saved data of a crosstab are its source rows: a grid of the same definition that loads them
// is computed from them, with no database behind it, and keeps the arguments.
TEST_F(Crosstab, SavedDataComputeTheCrosstabAgainWhenLoaded)
{
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    {
        GridHost& h = grid(crosstabSyntax());
        ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
        RF_BUFFER* rows = rfBuffer(h.grid, RF_PRIMARY);
        ASSERT_EQ(rfDataStreamWrite(stream, nullptr, h.grid, rows->rows, rows->count, nullptr, RF_PRIMARY), 0);
    }
    step("DELETE FROM xt_sales");
    DBI_Commit(s);
    GridHost& h = grid(crosstabSyntax());
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(rfDataStreamRead(stream, h.grid, nullptr, nullptr, RF_PRIMARY), 0);
    EXPECT_EQ(columnNames().size(), 7u);
    EXPECT_EQ(table(), kExpected);

    // damaged descriptors load nothing and leave the grid as it was
    GridHost& bad = grid(crosstabSyntax());
    const int before = bad.grid->definition->column_limit;
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULARGE_INTEGER size{};
    stream->Seek(start, STREAM_SEEK_END, &size);
    std::vector<char> bytes(size.LowPart);
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    stream->Read(bytes.data(), size.LowPart, nullptr);
    const char* name = "region";
    auto at = std::search(bytes.begin(), bytes.end(), name, name + 6);
    ASSERT_NE(at, bytes.end());
    *at = ' '; // " egion": no name
    IStream* damaged = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &damaged), S_OK);
    damaged->Write(bytes.data(), size.LowPart, nullptr);
    damaged->Seek(start, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(rfDataStreamRead(damaged, bad.grid, nullptr, nullptr, RF_PRIMARY), -8);
    EXPECT_EQ(bad.grid->definition->column_limit, before);
    EXPECT_EQ(bad.rows(), 0);
    damaged->Release();
    stream->Release();
}

// Everything a crosstab makes (source rows, template, rebuilt contents) goes with the grid.
TEST_F(Crosstab, TheGridTakesEverythingItMadeWithIt)
{
    {
        GridHost warm(crosstabSyntax()); /* the first retrieve's caches of the process */
        rfSetTransWorker(warm.grid, s);
        rfOpRetrieve(warm.grid, 0, nullptr);
    }
    const long before = heapBlocks();
    {
        GridHost& h = grid(crosstabSyntax());
        ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
        ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
        EXPECT_EQ(modify("val_1.color='255'"), "");
        host.reset();
    }
    EXPECT_EQ(heapBlocks(), before);
}

// More column keys than 300 result columns hold: the columns stop where the limit is reached
// (with one row key and two values, 149 keys make 299 columns after column 0) and the grid warns.
TEST_F(Crosstab, ThreeHundredColumnsAtMostWithAWarning)
{
    step("DELETE FROM xt_sales");
    step("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200) "
         "INSERT INTO xt_sales SELECT printf('r%03d', x), 'A', x, 1 FROM c");
    DBI_Commit(s);
    GridHost& h = grid(crosstabSyntax());
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 1);
    EXPECT_EQ(h.grid->definition->column_limit, 1 + 1 + 2 * 149);
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0], "Rowframe Error|Warning: Crosstab can only hold up to 300 columns.");
    EXPECT_EQ(h.text(1, 2), "1");
    EXPECT_EQ(h.text(1, 2 + 2 * 148), "149") << "the last key kept is r149";
}

// Two column expressions: a header of the outer level stands once over the strips of its key,
// widened over them; the inner level's header is in every strip; the functions' header tests
// read both keys.
TEST_F(Crosstab, AnOuterHeaderSpansTheStripsOfItsKey)
{
    GridHost& h = grid(
        "release 9;\nrowframe(units=1 processing=4 "
        "crosstab.dynamic=yes)\nheader[1](height=20)\nheader[2](height=20)\n"
        "header[3](height=20)\ndetail(height=20)\n"
        "table(column=(type=number name=qty dbname=\"qty\") column=(type=number name=val dbname=\"val\") "
        "retrieve=\"SELECT region, dept, amount, qty FROM xt_sales\")\n"
        "text(band=header[2] text=\"@region\" x=\"100\" y=\"2\" height=\"16\" width=\"50\" name=r_t)\n"
        "text(band=header[3] text=\"@dept\" x=\"100\" y=\"2\" height=\"16\" width=\"50\" name=d_t)\n"
        "column(band=detail id=1 x=\"2\" y=\"2\" height=\"16\" width=\"90\" name=qty)\n"
        "column(band=detail id=2 x=\"100\" y=\"2\" height=\"16\" width=\"50\" name=val)\n"
        "crosstab(band=foreground columns=\"region, dept\" rows=\"qty\" values=\"sum(amount for crosstab)\" "
        "sourcenames=\"region, dept, amount, qty\")\n");
    // keys East/A, East/B, North/A, West/B, West/C; rows by qty 1, 2, 4
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
    EXPECT_EQ(table(), (std::vector<std::string>{"1: 10 7 <null> 5 <null>", "2: 5 <null> <null> <null> 4",
                                                 "4: <null> <null> 1 <null> <null>"}));
    EXPECT_EQ(describe("r_t.text r_t_2.text r_t_3.text r_t_1.text"), "East\nNorth\nWest\n?");
    EXPECT_EQ(describe("d_t.text d_t_1.text d_t_2.text d_t_3.text d_t_4.text"), "A\nB\nA\nB\nC");
    // over East's two strips: from the first column's x to the second's right edge (two columns of
    // 50 one pixel apart), and one pixel
    EXPECT_EQ(describe("r_t.width"), "102");
    EXPECT_EQ(describe("r_t_2.width"), "50");
    // level 1 (the deepest) is the dept, level 2 the region
    EXPECT_EQ(describe("evaluate('crosstabsum(1, 2, \"West\")', 1) evaluate('crosstabsum(1, 1, \"A\")', 2)"),
              "5\n5");
}

std::string staticSyntax(const char* data)
{
    return std::string(
               "release 9;\nrowframe(units=1 processing=4)\nheader(height=20)\ndetail(height=20)\n"
               "table(column=(type=char(10) name=dept dbname=\"dept\") column=(type=number name=c1 dbname=\"c1\") "
               "column=(type=number name=c2 dbname=\"c2\") column=(type=number name=c3 dbname=\"c3\") "
               "retrieve=\"SELECT region, dept, amount, qty FROM xt_sales\" crosstabdata=\"") +
           data +
           "\")\n"
           "column(band=detail id=1 x=\"2\" y=\"2\" height=\"16\" width=\"90\" name=dept)\n"
           "crosstab(band=foreground columns=\"region\" rows=\"dept\" values=\"sum(amount for crosstab)\" "
           "sourcenames=\"region, dept, amount, qty\")\n";
}

// A static crosstab keeps its columns: each value column takes the cells of the key the crosstab
// data gives it (South is no key of the source: its column stays null); data that does not fit
// the columns asks for a refresh.
TEST_F(Crosstab, AStaticCrosstabFillsItsOwnColumnsByTheirKeys)
{
    GridHost& h = grid(staticSyntax("East~tSouth~tWest"));
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"dept", "c1", "c2", "c3"}));
    EXPECT_EQ(table(), (std::vector<std::string>{"A: 15 <null> <null>", "B: 7 <null> 5", "C: <null> <null> 4"}));
    EXPECT_EQ(describe("evaluate('crosstabsum(1)', 2) evaluate('crosstabsum(1, 1, \"West\")', 2)"), "12\n5");
    for (const char* data : {"East~tWest", ""}) {
        SCOPED_TRACE(data);
        GridHost& bad = grid(staticSyntax(data));
        rfOpRetrieve(bad.grid, 0, nullptr);
        ASSERT_EQ(bad.boxes.size(), 1u);
        EXPECT_EQ(bad.boxes[0], "Rowframe Error|Please refresh your crosstab definition.");
    }
}

// Keys that are plain column references are sorted by the columns' stored values: an integer
// column key puts 10 after 4 (as text it would come second), and the rows follow their keys.
TEST_F(Crosstab, ColumnKeysOfAnIntegerColumnGoInNumberOrder)
{
    step("INSERT INTO xt_sales VALUES ('East', 'A', 6, 10)");
    DBI_Commit(s);
    GridHost& h = grid(
        "release 9;\nrowframe(units=1 processing=4 crosstab.dynamic=yes)\nheader(height=20)\ndetail(height=20)\n"
        "table(column=(type=char(10) name=dept dbname=\"dept\") column=(type=number name=val dbname=\"val\") "
        "retrieve=\"SELECT region, dept, amount, qty FROM xt_sales\")\n"
        "text(band=header text=\"@qty\" x=\"100\" y=\"2\" height=\"16\" width=\"50\" name=q_t)\n"
        "column(band=detail id=1 x=\"2\" y=\"2\" height=\"16\" width=\"90\" name=dept)\n"
        "column(band=detail id=2 x=\"100\" y=\"2\" height=\"16\" width=\"50\" name=val)\n"
        "crosstab(band=foreground columns=\"qty\" rows=\"dept\" values=\"sum(amount for crosstab)\" "
        "sourcenames=\"region, dept, amount, qty\")\n");
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3) << (h.boxes.empty() ? "" : h.boxes.front());
    EXPECT_EQ(describe("q_t.text q_t_1.text q_t_2.text q_t_3.text"), "1\n2\n4\n10");
    // qty 1: A 10, B 2+7+3; qty 2: A 5, C 4; qty 4: A 1; qty 10: A 6
    EXPECT_EQ(table(), (std::vector<std::string>{"A: 10 5 1 6", "B: 12 <null> <null> <null>",
                                                 "C: <null> 4 <null> <null>"}));
}

// Value columns of the template typed long, ulong, decimal or real hold each cell in their own
// form: the sums and counts read back as the numbers worked out by hand.
TEST_F(Crosstab, ValueColumnsOfEveryNumberTypeHoldTheCellsInTheirOwnForm)
{
    struct Type {
        const char* word;
        int coltype;
    };
    const Type types[][2] = {{{"long", RF_COLTYPE_LONG}, {"ulong", RF_COLTYPE_ULONG}},
                             {{"decimal(2)", RF_COLTYPE_DECIMAL}, {"real", RF_COLTYPE_REAL}}};
    // rows A, B, C; strips East, North, West of (sum of amount, count of qty); -1 for a null cell
    const double expected[3][6] = {{15, 2, 1, 1, -1, -1}, {7, 1, -1, -1, 5, 2}, {-1, -1, -1, -1, 4, 1}};
    for (const auto& type : types) {
        std::string syntax = crosstabSyntax();
        syntax.replace(syntax.find("type=number name=val"), 11, std::string("type=") + type[0].word);
        syntax.replace(syntax.find("type=number name=cnt"), 11, std::string("type=") + type[1].word);
        GridHost& h = grid(syntax);
        ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3) << (h.boxes.empty() ? "" : h.boxes.front());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 6; ++c) {
                EXPECT_EQ(h.grid->definition->columns[c + 2].coltype, type[c % 2].coltype) << type[c % 2].word;
                double d = 0;
                const long read = rfGetItemDoubleWorker(h.grid, r + 1, c + 2, &d, RF_PRIMARY, 0);
                ASSERT_TRUE(read == RF_OK || read == RF_E_NULL) << read;
                EXPECT_EQ(read == RF_E_NULL ? -1 : d, expected[r][c]) << type[c % 2].word << " row " << r + 1 << " cell " << c;
            }
    }
}

// A date column as row key: the expression parser gives it a datetime root, yet the row-key
// column is a date and the rows are keyed by the day; as column key its headers show the day
// alone.
TEST_F(Crosstab, ADateColumnKeysByTheDay)
{
    step("DROP TABLE IF EXISTS xt_days");
    step("CREATE TABLE xt_days (region varchar(10), day date, amount double precision)");
    for (const char* row : {"('East', '2024-01-02', 1)", "('West', '2024-01-03', 2)", "('East', '2024-01-03', 4)",
                            "('East', '2024-01-02', 8)"})
        step(std::string("INSERT INTO xt_days VALUES ") + row);
    DBI_Commit(s);
    const std::string syntax =
        "release 9;\nrowframe(units=1 processing=4 crosstab.dynamic=yes)\nheader(height=20)\ndetail(height=20)\n"
        "table(column=(type=char(20) name=k dbname=\"k\") column=(type=number name=val dbname=\"val\") "
        "retrieve=\"SELECT region, day, amount FROM xt_days\")\n"
        "text(band=header text=\"@col\" x=\"100\" y=\"2\" height=\"16\" width=\"50\" name=c_t)\n"
        "column(band=detail id=1 x=\"2\" y=\"2\" height=\"16\" width=\"90\" name=k)\n"
        "column(band=detail id=2 x=\"100\" y=\"2\" height=\"16\" width=\"50\" name=val)\n"
        "crosstab(band=foreground columns=\"COLS\" rows=\"ROWS\" values=\"sum(amount for crosstab)\" "
        "sourcenames=\"region, day, amount\")\n";
    auto with = [&](const char* columns, const char* rows) {
        std::string out = syntax;
        out.replace(out.find("COLS"), 4, columns);
        out.replace(out.find("ROWS"), 4, rows);
        out.replace(out.find("@col"), 4, std::string("@") + columns);
        return out;
    };
    {
        GridHost& h = grid(with("region", "day"));
        ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 2) << (h.boxes.empty() ? "" : h.boxes.front());
        EXPECT_EQ(h.grid->definition->columns[1].coltype, RF_COLTYPE_DATE);
        EXPECT_EQ(h.text(1, 2) + " " + h.text(1, 3) + " " + h.text(2, 2) + " " + h.text(2, 3), "9 <null> 4 2");
        EXPECT_EQ(h.text(1, 1).find(':'), std::string::npos) << h.text(1, 1);
    }
    {
        GridHost& h = grid(with("day", "region"));
        ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 2) << (h.boxes.empty() ? "" : h.boxes.front());
        const std::string first = describe("c_t.text"), second = describe("c_t_1.text");
        EXPECT_NE(first, second);
        EXPECT_EQ(first.find(':'), std::string::npos) << first;
        EXPECT_EQ(second.find(':'), std::string::npos) << second;
        EXPECT_EQ(table(), (std::vector<std::string>{"East: 9 4", "West: <null> 2"}));
    }
    step("DROP TABLE xt_days");
    DBI_Commit(s);
}

}  // namespace
