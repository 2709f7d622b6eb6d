// Graph values bound to the items of a grid window: stored into an item of each column type and
// made from it again, a live value that shows its item's current value, and the answers
// for a missing grid, output or column.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "graph/graph_record.h"
#include "grid/data/data.h"
#include "tests/support/grid_host.h"
#include "values/values.h"

namespace {

using namespace qw::graph;

constexpr char kSyntax[] =
    "release 9;\ndetail(height=20)\n"
    "table(column=(type=char(10) name=t) column=(type=long name=n) column=(type=date name=d) "
    "column=(type=time name=h) column=(type=datetime name=w))\n";

Value dateTime(bool date, bool time)
{
    Value v;
    v.type = kTypeDateTime;
    shdtBuildTime(&v.time, 2024, 3, 1, 10, 5, 0, 0);
    v.has_date = date;
    v.has_time = time;
    return v;
}

TEST(ValueItems, AValueOfEachColumnTypeIsMadeStoredAndReadBack)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, kSyntax);
    HWND w = grid.window();
    ASSERT_EQ(SendMessageA(w, 0x520, 0, 0), 1) << "a row to hold the values";
    Value text, number;
    text.text = "north";
    number.type = kTypeNumber;
    number.number = 12;
    const Value stored[] = {text, number, dateTime(true, false), dateTime(false, true), dateTime(true, true)};
    for (short c = 1; c <= 5; ++c)
        ASSERT_EQ(valueStoreToItem(stored[c - 1], w, 1, c), 0) << c;
    auto record = std::make_shared<FormatRecord>();
    struct Case {
        short column;
        long type, kind;
        const char* text;
    } cases[] = {{1, kTypeString, 1, "north"},
                 {2, kTypeNumber, 2, "12"},
                 {3, kTypeDateTime, 4, "2024-03-01"},
                 {4, kTypeDateTime, 5, "10:05:00"},
                 {5, kTypeDateTime, 3, "2024-03-01 10:05:00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        Value v;
        ASSERT_EQ(valueFromItem(w, 1, c.column, record, &v), 0);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(valueFormatType(v), c.kind);
        EXPECT_EQ(valueText(v), c.text);
        EXPECT_EQ(v.format, record) << "the value shares the format it was given";
        EXPECT_EQ(v.grid, nullptr) << "and is not bound";
    }

    // a live value shows what its item holds when it is shown
    Value shown;
    ASSERT_EQ(valueFromItem(w, 1, 1, nullptr, &shown), 0);
    valueBind(&shown, w, 1, 1, true);
    ASSERT_EQ(rfSetItemString(w, 1, 1, "south"), 0);
    EXPECT_EQ(valueDisplay(&shown), "south");

    Value none;
    EXPECT_EQ(valueFromItem(nullptr, 1, 1, nullptr, &none), -2);
    EXPECT_EQ(valueFromItem(w, 1, 1, nullptr, nullptr), -3);
    EXPECT_EQ(valueFromItem(w, 1, 9, nullptr, &none), -4);
}

}  // namespace
