// The value lists the presentation builds for its columns: the entries of a values text, and the
// date entries of a datetime column standing for their day at midnight in both its text forms, so
// that such an item shows the entry's display text; building again adds nothing. Rows found by a
// typed value compared by the column's type.
#include <gtest/gtest.h>

#include <string>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "values/values.h"

namespace {

constexpr char kDateSyntax[] =
    "release 9;\ndetail(height=30)\n"
    "table(column=(type=datetime name=d values=\"Third\t2001-02-03/Other\t2001-02-04 10:00:00/\")"
    " column=(type=char(20) name=c values=\"/A\tone/B\ttwo//three/x/\"))\n"
    "column(band=detail id=1 name=d x=1 y=1 width=150 height=20 tabsequence=10)\n"
    "column(band=detail id=2 name=c x=160 y=1 width=150 height=20 tabsequence=20)\n"
    "data(2001-02-03 00:00:00 \"A\")\n";

std::string Display(RF_INSTANCE* g, int32_t row, int column)
{
    char out[64] = "";
    rfFormatItemForDisplay(g, out, sizeof out, row, column);
    return out;
}

TEST(ValueLists, EntriesOfAValuesText)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, kDateSyntax, WS_CHILD | WS_VISIBLE, 400, 80);
    const RF_CODE_TABLE* t = grid.instance()->definition->columns[2].code_table;
    ASSERT_TRUE(t);
    struct Entry {
        const char* display;
        const char* data;
    } expected[] = {{"A", "one"}, {"B", "two/three"}, {"x", "x"}};
    ASSERT_EQ(t->count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(t->entries[i].display, expected[i].display) << i;
        EXPECT_STREQ(t->entries[i].data, expected[i].data) << i;
    }
    EXPECT_EQ(rfCodeTableFind(t, "two/three", 0), &t->entries[1]);
}

// Without a values text a column gets an empty list exactly when its edit style shows one: not for
// a plain edit or an edit mask without the code-table option, nor for a column nothing displays.
TEST(ValueLists, AnEmptyListOnlyForStylesThatShowOne)
{
    static const char kStyles[] =
        "release 9;\ndetail(height=30)\n"
        "table(column=(type=char(5) name=e) column=(type=char(5) name=ec) column=(type=char(5) name=m)"
        " column=(type=char(5) name=mc) column=(type=char(5) name=l) column=(type=char(5) name=k)"
        " column=(type=char(5) name=hidden))\n"
        "column(band=detail id=1 name=e x=1 y=1 width=40 height=20 tabsequence=10 edit.limit=5)\n"
        "column(band=detail id=2 name=ec x=50 y=1 width=40 height=20 tabsequence=20 edit.codetable=yes)\n"
        "column(band=detail id=3 name=m x=100 y=1 width=40 height=20 tabsequence=30 editmask.mask=\"###\")\n"
        "column(band=detail id=4 name=mc x=150 y=1 width=40 height=20 tabsequence=40 editmask.mask=\"###\""
        " editmask.codetable=yes)\n"
        "column(band=detail id=5 name=l x=200 y=1 width=40 height=20 tabsequence=50 ddlb.limit=5)\n"
        "column(band=detail id=6 name=k x=250 y=1 width=40 height=20 tabsequence=60 checkbox.on=\"Y\""
        " checkbox.off=\"N\")\n"
        "data(\"a\" \"b\" \"1\" \"2\" \"c\" \"Y\" \"h\")\n";
    qwt::GridHost host;
    qwt::GridWindow grid(host, kStyles, WS_CHILD | WS_VISIBLE, 400, 80);
    const RF_DEFINITION* d = grid.instance()->definition;
    const bool has_list[] = {false, true, false, true, true, true, false};
    for (int column = 1; column <= 7; ++column) {
        const RF_CODE_TABLE* t = d->columns[column].code_table;
        EXPECT_EQ(t != nullptr, has_list[column - 1]) << "column " << column;
        if (t) {
            EXPECT_EQ(t->count, 0) << "column " << column;
        }
    }
    EXPECT_EQ(Display(grid.instance(), 0, 2), "b") << "an empty list changes no display text";
}

TEST(ValueLists, ADateEntryStandsForItsDayAtMidnight)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, kDateSyntax, WS_CHILD | WS_VISIBLE, 400, 80);
    RF_INSTANCE* g = grid.instance();
    struct Case {
        int hour;
        bool shows_entry;
    } cases[] = {{0, true}, {12, false} /* only midnight is the day itself */};
    for (const Case& c : cases) {
        PSH_TIME t{};
        shdtBuildTime(&t, 2001, 2, 3, c.hour, 0, 0, 0);
        ASSERT_EQ(rfSetItemDateTimeWorker(g, 1, 1, &t), 0);
        EXPECT_EQ(Display(g, 0, 1) == "Third", c.shows_entry) << c.hour;
    }

    /* the date-time entry got no twins; the list is built again without growing */
    const int count = g->definition->columns[1].code_table->count;
    EXPECT_EQ(count, 4) << "Third and its two forms of the day, and Other";
    rfBuildCodeTable(g, 1);
    EXPECT_EQ(g->definition->columns[1].code_table->count, count);
}

TEST(ValueLists, AnItemIsShownInItsColumnsFormatThenThroughTheList)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host,
                         "release 9;\ndetail(height=30)\n"
                         "table(column=(type=number name=n values=\"Thousand\t1000/\"))\n"
                         "column(band=detail id=1 name=n x=1 y=1 width=150 height=20 format=\"#,##0.00\")\n"
                         "data(1000 1234.5)\n",
                         WS_CHILD | WS_VISIBLE, 200, 80);
    EXPECT_EQ(Display(grid.instance(), 0, 1), "Thousand") << "the list holds the general form";
    EXPECT_EQ(Display(grid.instance(), 1, 1), "1,234.50") << "not in the list: the column's format";
}

TEST(ValueLists, RowsAreFoundByTheirTypedValue)
{
    RF_INSTANCE* g = qwt::CompileGrid(
        "release 9;\ndetail(height=20)\n"
        "table(column=(type=char(10) name=c) column=(type=number name=n) column=(type=long name=l)"
        " column=(type=time name=t) column=(type=date name=d) column=(type=datetime name=dt)"
        " column=(type=decimal(2) name=m) column=(type=timestamp name=ts))\n"
        "data(\"x\" 1.5 7 10:00:00 2001-02-03 2001-02-03 10:00:00 1.25 \"a\""
        " \"y\" 2.25 8 10:00:01 2001-02-04 2001-02-04 00:00:00 2.50 \"b\")\n");
    ASSERT_TRUE(g);
    rfLoadInitialRows(g);
    rfSetItemStringWorker(g, 1, 1, nullptr);
    g->decimal_char = ',';
    struct Case {
        const char* text;
        int column;
        int32_t row;
    } cases[] = {
        {"y", 1, 2},    {"Y", 1, 0},  {"", 1, 1} /* the null item */, {"2.25", 2, 2}, {"2,25", 2, 2},
        {"2.250", 2, 2}, {"3", 2, 0}, {"8", 3, 2},  {"8.9", 3, 2} /* truncated as the column */,
        {"10:00:01", 4, 2}, {"10:00", 4, 1} /* seconds 0 */, {"10:00:02", 4, 0}, {"25:00", 4, 0},
        {"2001-02-04", 5, 2}, {"2001-02-05", 5, 0}, {"2001-02-30", 5, 0} /* no such date */,
        {"2001-02-03 10:00:00", 6, 1}, {"2001-02-03 10:00:01", 6, 0},
        {"2001-02-04", 6, 2} /* a date alone is midnight */,
        {"2.5", 7, 2}, {"2,50", 7, 2} /* the scale does not count */, {"1.250", 7, 1}, {"1.26", 7, 0}, {"abc", 7, 0},
        {"a", 8, -1} /* other types go through the find expression */,
    };
    for (const Case& c : cases)
        EXPECT_EQ(rfFindRowByValue(g, c.text, c.column), c.row) << c.text << " in " << c.column;
    rfFree(g);
}

} // namespace
