// The date and time built-ins: parts, weekdays, differences, relative dates and times, and the
// current date and time.
#include <windows.h>

#include "tests/builtins/builtin_call.h"

namespace qwt {
namespace {

// Passes date and time nodes to the built-ins through call, then checks the type, flags and
// payload of what comes back. Results that are dates or times are PSH_TIME records; ymd turns
// their stored offsets into calendar numbers that gtest can compare and print. Table tests run
// their rows first and check null arguments apart afterwards, because a null result has a flag of
// its own beside the number it carries. The last test has no fixed answer, so it brackets the
// built-ins between two readings of the system clock.
class DateFunctions : public BuiltinTest {
public:
    OT_DATA_NODE date_(int year, int month, int day) const { return time_(OT_TYPE_DATE, year, month, day); }
    // The date 1900-01-01 is a filler, as the tests on times look at the clock fields alone.
    OT_DATA_NODE time_of(int hour, int minute, int second, long usec = 0) const
    {
        return time_(OT_TYPE_TIME, 1900, 1, 1, hour, minute, second, usec);
    }
};

// Calendar numbers as people write them, with January as 1. It stays an aggregate so that tables
// can spell a date as {2000, 2, 29}.
struct Ymd {
    int year, month, day;
};

// The record counts years from 1900 and months from 0, so stored year 100, month 1, day 29 becomes
// 2000-2-29.
Ymd ymd(const PSH_TIME& t) { return {t.year + 1900, t.month + 1, t.day}; }
bool operator==(const Ymd& a, const Ymd& b) { return a.year == b.year && a.month == b.month && a.day == b.day; }
// gtest finds this operator for its failure messages; without it a mismatch would print as raw
// bytes.
std::ostream& operator<<(std::ostream& o, const Ymd& d) { return o << d.year << '-' << d.month << '-' << d.day; }

TEST_F(DateFunctions, PartsOfDatesAndTimes)
{
    // The year limits are tried from both sides: 999 answers -1 while 1000 is accepted. Day
    // numbers run from 1 for Sunday to 7 for Saturday, and 1898-12-31, the day before a Sunday,
    // must give 7 rather than 0 or a negative number.
    struct Case {
        const char* what;
        Builtin fn;
        OT_DATA_NODE arg;
        short expected;
    } cases[] = {
        {"Day", fnDay, date_(2000, 2, 29), 29},
        {"Month", fnMonth, date_(2000, 2, 29), 2},
        {"Year", fnYear, date_(2000, 2, 29), 2000},
        {"Year 999 is out of range", fnYear, date_(999, 12, 31), -1},
        {"Year 1000", fnYear, date_(1000, 1, 1), 1000},
        {"Year 9999", fnYear, date_(9999, 12, 31), 9999},
        {"Hour", fnHour, time_of(10, 20, 30), 10},
        {"Minute", fnMinute, time_of(10, 20, 30), 20},
        {"Second", fnSecond, time_of(10, 20, 30), 30},
        {"DayNumber of 1899-01-01, a Sunday", fnDayNumber, date_(1899, 1, 1), 1},
        {"DayNumber of 2000-01-01, a Saturday", fnDayNumber, date_(2000, 1, 1), 7},
        {"DayNumber before 1899", fnDayNumber, date_(1898, 12, 31), 7},
    };
    for (const Case& c : cases) {
        OT_RETURN_VAL r = call(c.fn, {c.arg});
        EXPECT_EQ(r.node.type, OT_TYPE_INT) << c.what;
        EXPECT_EQ(r.node.flags, OT_FLAGS_INLINE16) << c.what;
        EXPECT_EQ(as_int(r), c.expected) << c.what;
    }
    // Null dates answer 0, null times -1, under the null flag.
    for (Builtin fn : {fnDay, fnMonth, fnYear, fnDayNumber}) {
        // The number is checked as well as the flag, since callers that ignore the flag still read
        // it.
        OT_RETURN_VAL r = call(fn, {null_of(OT_TYPE_DATE)});
        EXPECT_TRUE(is_null(r));
        EXPECT_EQ(as_int(r), 0);
    }
    for (Builtin fn : {fnHour, fnMinute, fnSecond}) {
        // Here 0 would look like midnight, whereas -1 is no valid hour, minute or second.
        OT_RETURN_VAL r = call(fn, {null_of(OT_TYPE_TIME)});
        EXPECT_TRUE(is_null(r));
        EXPECT_EQ(as_int(r), -1);
    }
}

TEST_F(DateFunctions, DayNames)
{
    EXPECT_EQ(text(call(fnDayName, {date_(2000, 1, 1)})), "Saturday");
    EXPECT_EQ(text(call(fnDayName, {date_(2026, 12, 28)})), "Monday");
    EXPECT_EQ(text(call(fnDayName, {date_(1899, 1, 1)})), "Sunday");
    OT_RETURN_VAL r = call(fnDayName, {null_of(OT_TYPE_DATE)});
    EXPECT_TRUE(is_null(r));
    EXPECT_EQ(text(r), "");
}

TEST_F(DateFunctions, Differences)
{
    // The expected value is b less a, so an earlier second argument gives a negative result:
    // 10:00:00 to 9:59:00 is -60. From 2000-03-01 back to 2000-02-28 is -2 because February 29
    // lies between. In the last row 3600 + 60 + 1 = 3661; counting the 999999 microseconds and
    // truncating would give 3660.
    struct Case {
        const char* what;
        Builtin fn;
        OT_DATA_NODE a, b;
        long expected;
    } cases[] = {
        {"DaysAfter across a leap day", fnDaysAfter, date_(2000, 3, 1), date_(2000, 2, 28), -2},
        {"DaysAfter across a year", fnDaysAfter, date_(1999, 12, 31), date_(2000, 1, 1), 1},
        {"DaysAfter over 1900, no leap year", fnDaysAfter, date_(1900, 2, 28), date_(1900, 3, 1), 1},
        {"SecondsAfter", fnSecondsAfter, time_of(10, 0, 0), time_of(9, 59, 0), -60},
        {"SecondsAfter ignores microseconds", fnSecondsAfter, time_of(0, 0, 0, 999999), time_of(1, 1, 1), 3661},
    };
    for (const Case& c : cases) {
        OT_RETURN_VAL r = call(c.fn, {c.a, c.b});
        EXPECT_EQ(r.node.type, OT_TYPE_LONG) << c.what;
        EXPECT_EQ(as_long(r), c.expected) << c.what;
    }
    // One null is tried in the first place and one in the second.
    EXPECT_TRUE(is_null(call(fnDaysAfter, {null_of(OT_TYPE_DATE), date_(2000, 1, 1)})));
    EXPECT_TRUE(is_null(call(fnSecondsAfter, {time_of(1, 0, 0), null_of(OT_TYPE_TIME)})));
}

TEST_F(DateFunctions, RelativeDates)
{
    // The year 2000 has 366 days, so adding 366 to its first day lands on 2001-01-01. Going back
    // 365 days from 2001-03-01 reaches 2000-03-01, as that span holds no February 29.
    struct Case {
        Ymd from;
        long days;
        Ymd expected;
    } cases[] = {
        {{1999, 12, 31}, 1, {2000, 1, 1}},  {{2000, 3, 1}, -1, {2000, 2, 29}}, {{2000, 1, 1}, 366, {2001, 1, 1}},
        {{2001, 3, 1}, -365, {2000, 3, 1}}, {{2000, 5, 17}, 0, {2000, 5, 17}},
    };
    for (const Case& c : cases) {
        // The offset is narrowed to 16 bits for int_, so new rows must keep days between -32768
        // and 32767.
        OT_RETURN_VAL r = call(fnRelativeDate,
                               {date_(c.from.year, c.from.month, c.from.day), int_(static_cast<short>(c.days))});
        EXPECT_EQ(r.node.type, OT_TYPE_DATE);
        EXPECT_FALSE(is_null(r));
        EXPECT_EQ(ymd(as_time(r)), c.expected) << c.from << " + " << c.days;
    }
    OT_RETURN_VAL r = call(fnRelativeDate, {null_of(OT_TYPE_DATE), int_(1)});
    EXPECT_TRUE(is_null(r));
    // Day 0 occurs in no real date, which tells the zero record from a stored 1900-01-01.
    EXPECT_EQ(as_time(r).day, 0) << "a zero record";
    EXPECT_TRUE(is_null(call(fnRelativeDate, {date_(9999, 12, 31), int_(1)}))) << "beyond year 9999";
}

TEST_F(DateFunctions, RelativeTimesStayWithinTheDay)
{
    // Sums that leave the day stop at its edge instead of wrapping: 23:59:00 plus 120 seconds
    // gives 23:59:59, not 00:01:00, and 00:00:30 less 60 gives 00:00:00. Inside the day the sum is
    // plain: 12:00:00 less 7201 seconds is 9:59:59.
    struct Case {
        int h, m, sec;
        long usec, seconds;
        int eh, em, es;
    } cases[] = {
        {23, 59, 0, 0, 120, 23, 59, 59},
        {0, 0, 30, 0, -60, 0, 0, 0},
        {10, 0, 0, 500000, 61, 10, 1, 1},
        {12, 0, 0, 0, -3600 * 2 - 1, 9, 59, 59},
    };
    for (const Case& c : cases) {
        OT_RETURN_VAL r = call(fnRelativeTime, {time_of(c.h, c.m, c.sec, c.usec), long_(c.seconds)});
        EXPECT_EQ(r.node.type, OT_TYPE_TIME);
        const PSH_TIME t = as_time(r);
        EXPECT_EQ(t.hour, c.eh) << c.h << ":" << c.m << " + " << c.seconds;
        EXPECT_EQ(t.minute, c.em);
        EXPECT_EQ(t.second, c.es);
        EXPECT_EQ(t.usec, 0) << "microseconds are not carried over";
    }
    OT_RETURN_VAL r = call(fnRelativeTime, {null_of(OT_TYPE_TIME), long_(5)});
    EXPECT_TRUE(is_null(r));
    EXPECT_EQ(as_time(r).hour, 0);
}

TEST_F(DateFunctions, TodayAndNowReadTheLocalClock)
{
    SYSTEMTIME before, after;
    // Both built-ins must run between the two clock readings, or the bounds below prove nothing.
    GetLocalTime(&before);
    OT_RETURN_VAL today = call(fnToday, {});
    OT_RETURN_VAL now = call(fnNow, {});
    GetLocalTime(&after);
    EXPECT_EQ(today.node.type, OT_TYPE_DATE);
    EXPECT_EQ(now.node.type, OT_TYPE_TIME);
    EXPECT_FALSE(is_null(today) || is_null(now));
    const Ymd d = ymd(as_time(today));
    // Midnight may pass between the readings, so either day is accepted.
    EXPECT_TRUE(d == (Ymd{before.wYear, before.wMonth, before.wDay}) ||
                d == (Ymd{after.wYear, after.wMonth, after.wDay}));
    const PSH_TIME t = as_time(now);
    const long at = t.hour * 3600 + t.minute * 60 + t.second;
    const long from = before.wHour * 3600 + before.wMinute * 60 + before.wSecond;
    const long to = after.wHour * 3600 + after.wMinute * 60 + after.wSecond;
    // When to is less than from, the day changed during the test and seconds since midnight no
    // longer bound the answer, so the range is waived.
    EXPECT_TRUE((at >= from && at <= to) || to < from) << at;
    EXPECT_EQ(t.usec % 1000, 0) << "milliseconds as microseconds";
}

}  // namespace
}  // namespace qwt
