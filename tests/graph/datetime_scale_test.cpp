// Date-time axes: the unit arithmetic, the step unit and count chosen from the span, the bounds
// rounded to whole steps and the divisions counted, the place of a value along the axis, the
// label walk, and the general number text; every expectation worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/storage.h"
#include "graph/datetime_scale.h"
#include "graph/graph.h"
#include "graph/graph_record.h"
#include "values/values.h"

namespace {

using namespace qw::graph;

PSH_TIME at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, long usec = 0)
{
    PSH_TIME t;
    shdtBuildTime(&t, year, month, day, hour, minute, second, usec);
    return t;
}
PSH_TIME date(int year, int month, int day)
{
    PSH_TIME t = at(year, month, day);
    t.hour = PSH_TIME_NO_TIME;
    return t;
}
PSH_TIME timeOfDay(int hour, int minute, int second = 0, long usec = 0)
{
    PSH_TIME t = at(1900, 1, 1, hour, minute, second, usec);
    t.year = PSH_TIME_NO_DATE;
    return t;
}
std::string text(const PSH_TIME& t)
{
    char b[48];
    snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", t.year + 1900, t.month + 1, t.day, t.hour, t.minute,
             t.second, static_cast<long>(t.usec));
    return b;
}

// The record shown as the expected text is written: a date, a date and hh:mm, or hh:mm alone.
std::string shown(const PSH_TIME& t, const std::string& as)
{
    if (as.size() == 5) {
        char b[8];
        snprintf(b, sizeof b, "%02d:%02d", t.hour, t.minute);
        return b;
    }
    return text(t).substr(0, as.size());
}

TEST(DateTimeSteps, EachUnitCarriesIntoTheNextLarger)
{
    PSH_TIME t = date(2003, 11, 15);
    EXPECT_EQ(addMonths(&t, 14), 0);
    EXPECT_EQ(t.year + 1900, 2005);
    EXPECT_EQ(t.month, 0) << "January";

    t = at(2004, 3, 1, 23, 0);
    EXPECT_EQ(addHours(&t, 30), 0);
    EXPECT_EQ(text(t), "2004-03-03 05:00:00.000000");

    t = timeOfDay(10, 0);
    EXPECT_EQ(addHours(&t, 100), 0);
    EXPECT_EQ(t.hour, 110) << "a time without a date holds up to 128 hours";
    t = timeOfDay(10, 0);
    EXPECT_EQ(addHours(&t, 130), -1);
    EXPECT_EQ(t.hour, 10);

    t = at(2004, 3, 1, 10, 0, 59, 600000);
    EXPECT_EQ(addMicroseconds(&t, 1500000), 0);
    EXPECT_EQ(text(t), "2004-03-01 10:01:01.100000");

    t = at(2004, 2, 28);
    EXPECT_EQ(addDays(&t, 1), 0);
    EXPECT_EQ(text(t), "2004-02-29 00:00:00.000000");
    EXPECT_EQ(addUnits(&t, 9, 1), -1);
}

TEST(DateTimeScaling, UnitCountBoundsAndDivisionsFromTheSpan)
{
    struct Case {
        const char* what;
        long type;
        PSH_TIME low, high;
        long unit, count;
        const char* low_after;
        const char* high_after;
        int divisions;
    };
    const Case cases[] = {
        // 264 days: months, 9 of them, two a step; December raised to the next January
        {"months", kAxisDate, date(2001, 3, 1), date(2001, 11, 20), kUnitMonths, 2, "2001-03-01", "2002-01-01", 5},
        // 13 hours from midnight: steps of two hours, up to 14:00
        {"hours", kAxisDateTime, at(2004, 5, 5, 10, 0), at(2004, 5, 5, 13, 0), kUnitHours, 2, "2004-05-05 00:00",
         "2004-05-05 14:00", 7},
        // 62 hours: steps of 12, the maximum over midnight
        {"half days", kAxisDateTime, at(2004, 6, 1, 10, 0), at(2004, 6, 3, 14, 0), kUnitHours, 12, "2004-06-01 00:00",
         "2004-06-04 00:00", 6},
        // one day: the maximum six months later, then months one a step
        {"equal dates", kAxisDate, date(2010, 5, 5), date(2010, 5, 5), kUnitMonths, 1, "2010-05-01", "2010-12-01", 7},
        // 3926 days: 11 years, two a step, from 1 January to 1 January
        {"years", kAxisDate, date(1990, 6, 1), date(2001, 3, 1), kUnitYears, 2, "1990-01-01", "2002-01-01", 6},
        // 20 days: two a step, the maximum raised to an even day count
        {"days", kAxisDate, date(2007, 1, 1), date(2007, 1, 20), kUnitDays, 4, "2007-01-01", "2007-01-21", 5},
        // a time axis from midnight to 10:01:30 (36090 seconds, 11 hours): steps of two hours; the
        // maximum is not cut back below the data to 10:00 but goes on to 11:00 and then 12:00
        {"time", kAxisTime, timeOfDay(10, 0), timeOfDay(10, 1, 30), kUnitHours, 2, "00:00", "12:00", 6},
        // dates and times to 21 January 10:00 (20 days, four a step): the last day counts whole,
        // so the maximum goes on from 22 January (not back to 21 January 00:00) to 25 January
        {"whole days", kAxisDateTime, at(2007, 1, 1, 8, 0), at(2007, 1, 21, 10, 0), kUnitDays, 4,
         "2007-01-01 00:00", "2007-01-25 00:00", 6},
    };
    for (const Case& c : cases) {
        DateTimeScale a;
        a.data_type = c.type;
        ASSERT_EQ(scaleDateTimeAxis(&a, &c.low, &c.high), 0) << c.what;
        EXPECT_EQ(a.step_unit, c.unit) << c.what;
        EXPECT_DOUBLE_EQ(a.major_step, static_cast<double>(c.count)) << c.what;
        EXPECT_EQ(shown(a.low, c.low_after), c.low_after) << c.what;
        EXPECT_EQ(shown(a.high, c.high_after), c.high_after) << c.what;
        EXPECT_EQ(a.divisions, c.divisions) << c.what;
    }
}

TEST(DateTimeScaling, RoundToAndTheUsersDivisions)
{
    // a round-to of 2 days steps by two days whatever the span
    DateTimeScale a;
    a.data_type = kAxisDate;
    a.round_to = 2;
    a.round_to_unit = kUnitDays;
    a.minor_divisions = 4;
    PSH_TIME lo = date(2000, 1, 1), hi = date(2002, 1, 2);
    ASSERT_EQ(scaleDateTimeAxis(&a, &lo, &hi), 0);
    EXPECT_EQ(a.step_unit, kUnitDays);
    EXPECT_DOUBLE_EQ(a.major_step, 2.0);
    EXPECT_DOUBLE_EQ(a.minor_step, 0.5);
    EXPECT_EQ(a.divisions, 366) << "732 days, the maximum one day on to an even count";

    // round-to unit "Default": nothing is rounded and the label walk ends at the first label
    DateTimeScale d;
    d.data_type = kAxisDate;
    d.round_to = 3;
    d.major_divisions = 4;
    ASSERT_EQ(scaleDateTimeAxis(&d, &lo, &hi), 0);
    EXPECT_EQ(d.step_unit, kUnitNone);
    EXPECT_EQ(text(d.high).substr(0, 10), "2002-01-02");
    EXPECT_EQ(d.divisions, 4) << "the user's divisions";
    PSH_TIME label = d.low;
    EXPECT_FALSE(nextDateTimeLabel(d, &label));

    // the manual bounds are rounded too; without them and without data there is nothing to scale
    DateTimeScale m;
    m.data_type = kAxisDate;
    m.automatic = false;
    m.has_bounds = true;
    m.low = date(2001, 3, 10);
    m.high = date(2001, 11, 20);
    ASSERT_EQ(scaleDateTimeAxis(&m, nullptr, nullptr), 0);
    EXPECT_EQ(text(m.low).substr(0, 10), "2001-03-01");
    DateTimeScale none;
    EXPECT_EQ(scaleDateTimeAxis(&none, &lo, nullptr), 1);
}

TEST(DateTimeScaling, ValuesAlongTheAxisAndTheLabelWalk)
{
    // a month axis through 2004: 29 February sits 28/29 into February
    DateTimeScale months;
    months.data_type = kAxisDate;
    months.round_to = 1;
    months.round_to_unit = kUnitMonths;
    PSH_TIME lo = date(2004, 1, 1), hi = date(2005, 1, 1);
    ASSERT_EQ(scaleDateTimeAxis(&months, &lo, &hi), 0);
    const PSH_TIME leap = date(2004, 2, 29);
    EXPECT_EQ(dateTimeToPos(months, 0, 1200, &leap), 197);  // (1 + 28/29) / 12 x 1200 = 196.55
    EXPECT_EQ(dateTimeToPos(months, 1200, 0, &leap), 1003) << "a reversed axis rounds the other way";
    const PSH_TIME before = date(2003, 12, 31), after = date(2005, 2, 1);
    EXPECT_EQ(dateTimeToPos(months, 10, 20, &before), 10);
    EXPECT_EQ(dateTimeToPos(months, 10, 20, &after), 20);
    EXPECT_EQ(dateTimeToPos(months, 10, 20, nullptr), 10);

    // the hours axis from 00:00 to 14:00 by two hours: 7:00 half way, eight labels
    DateTimeScale hours;
    PSH_TIME a = at(2004, 5, 5, 10, 0), b = at(2004, 5, 5, 13, 0);
    ASSERT_EQ(scaleDateTimeAxis(&hours, &a, &b), 0);
    const PSH_TIME seven = at(2004, 5, 5, 7, 0);
    EXPECT_EQ(dateTimeToPos(hours, 0, 140, &seven), 70);
    std::vector<int> labels;
    PSH_TIME label = hours.low;
    do
        labels.push_back(label.hour);
    while (nextDateTimeLabel(hours, &label));
    EXPECT_EQ(labels, (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14}));
}

TEST(DateTimeScaling, GeneralNumberText)
{
    char buffer[64];
    EXPECT_STREQ(formatGeneralNumber(buffer, sizeof buffer, 12.5), "12.5");
    EXPECT_STREQ(formatGeneralNumber(buffer, sizeof buffer, 1e20), "1e+20");
    EXPECT_EQ(formatGeneralNumber(nullptr, 8, 1.0), nullptr);
}

}  // namespace

namespace {

TEST(DateTimeBounds, SetOnlyInOrder)
{
    qwstg_context* storage = qwstg_begin(0);
    ASSERT_NE(storage, nullptr);
    void* g = BGR_CreateGraph(nullptr, storage, nullptr, 50, 100);
    ASSERT_NE(g, nullptr);
    PSH_TIME may = date(2004, 5, 1), june = date(2004, 6, 1), july = date(2004, 7, 1);
    EXPECT_EQ(BGR_SetAxisMaxValDateTime(g, 1, &june), -1) << "no minimum yet";
    EXPECT_EQ(BGR_SetAxisMinValDateTime(g, 1, &june), 0);
    EXPECT_EQ(BGR_SetAxisMaxValDateTime(g, 1, &may), -4) << "not after the minimum";
    EXPECT_EQ(BGR_SetAxisMaxValDateTime(g, 1, &july), 0);
    EXPECT_EQ(BGR_SetAxisMinValDateTime(g, 1, &july), -3) << "not before the maximum";
    EXPECT_EQ(BGR_SetAxisMinMaxValDateTime(g, 1, &july, &may), -3);
    EXPECT_EQ(BGR_SetAxisMinMaxValDateTime(g, 1, &may, nullptr), -2);
    EXPECT_EQ(BGR_SetAxisMinMaxValDateTime(g, 1, &may, &july), 0);

    // an axis definition of a manual date axis carries them, and reads them back
    BGR_AXIS_DEF d{};
    d.label = "";
    d.auto_scale = 0;
    d.data_type = 3;
    d.min_time = june;
    d.max_time = may;  // crossing: refused, the bounds stay unset
    ASSERT_EQ(BGR_SetAxisValues(g, 1, &d), 0);
    BGR_AXIS_DEF back{};
    ASSERT_EQ(BGR_GetAxisValues(g, 1, &back), 0);
    EXPECT_EQ(back.min_time.day, 0);
    d.max_time = july;
    ASSERT_EQ(BGR_SetAxisValues(g, 1, &d), 0);
    ASSERT_EQ(BGR_GetAxisValues(g, 1, &back), 0);
    EXPECT_EQ(back.min_time.month, 5);
    EXPECT_EQ(back.max_time.month, 6);
    BGR_DestroyGraph(g);
    qwstg_end(storage);
}

}  // namespace

namespace {

TEST(DateTimeBounds, AGraphsValueAxisScaledFromItsDatesOrItsManualBounds)
{
    qwstg_context* storage = qwstg_begin(0);
    ASSERT_NE(storage, nullptr);
    void* g = BGR_CreateGraph(nullptr, storage, nullptr, 50, 100);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(BGR_CreateSeries(g, "s", 0), 1);
    PSH_TIME days[] = {date(2001, 6, 5), date(2001, 3, 1), date(2001, 11, 20)};
    const char* categories[] = {"a", "b", "c"};
    for (int k = 0; k < 3; ++k) {
        BGR_VALUE_NODE nodes[2] = {{const_cast<char*>(categories[k]), 0, 6}, {&days[k], 0, 12}};
        ASSERT_EQ(BGR_InsertItemObData(g, 1, 0, nodes, 2), k + 1);
    }
    auto* graph = static_cast<Graph*>(g);
    DateTimeScale a;
    ASSERT_EQ(scaleGraphDateTimeAxis(graph, 2, &a), 0);
    EXPECT_EQ(a.data_type, kAxisDate);
    EXPECT_EQ(a.step_unit, kUnitMonths);
    EXPECT_EQ(text(a.low).substr(0, 10), "2001-03-01");
    EXPECT_EQ(text(a.high).substr(0, 10), "2002-01-01");
    EXPECT_EQ(scaleGraphDateTimeAxis(graph, 1, &a), -1) << "the categories are texts";

    // a manual scale from 1 January 2001 to 1 January 2003: 24 months, four a step
    BGR_SetAxisAutoScale(g, 2, 0);
    PSH_TIME from = date(2001, 1, 1), to = date(2003, 1, 1);
    ASSERT_EQ(BGR_SetAxisMinMaxValDateTime(g, 2, &from, &to), 0);
    ASSERT_EQ(scaleGraphDateTimeAxis(graph, 2, &a), 0);
    EXPECT_EQ(text(a.low).substr(0, 10), "2001-01-01");
    EXPECT_EQ(text(a.high).substr(0, 10), "2003-01-01");
    EXPECT_DOUBLE_EQ(a.major_step, 4.0);
    EXPECT_EQ(a.divisions, 6);
    BGR_DestroyGraph(g);
    qwstg_end(storage);
}

}  // namespace
