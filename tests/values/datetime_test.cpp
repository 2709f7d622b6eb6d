// Date/time records: calendar arithmetic, the parser under each [intl] iDate order, the fixed
// text forms and the modified Julian day conversions, against hand-computed dates.
#include <windows.h>

#include <math.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/values/intl_profile.h"
#include "values/values.h"

namespace {

// Takes a calendar year and a month from 1 to 12; the stored record counts years from 1900 and
// months from zero. Expected values in the other tests come from here, so they rest on
// shdtBuildTime, whose stored fields are checked on their own further down.
PSH_TIME T(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, long usec = 0)
{
    PSH_TIME t;
    shdtBuildTime(&t, year, month, day, hour, minute, second, usec);
    return t;
}

// Prints the stored fields as they are, so 2000-01-01 appears as "100-0-1 0:0:0.0 spare 0". The
// spare field is shown because Same compares it too.
std::string Show(const PSH_TIME& t)
{
    char buf[80];
    snprintf(buf, sizeof buf, "%d-%d-%d %d:%d:%d.%ld spare %d", t.year, t.month, t.day, t.hour, t.minute, t.second,
             static_cast<long>(t.usec), t.spare);
    return buf;
}

// Compares every byte, spare included, so a function that fills a record has to set all of it,
// even the parts that carry no meaning for a date or a time alone.
bool Same(const PSH_TIME& a, const PSH_TIME& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

// Sets [intl] iDate for the test and puts the previous value back afterwards.
class IntlDateOrder : public ::testing::Test {
protected:
    // Has to run before the call under test, since the order counts at the moment a text is parsed
    // or written.
    void Use(int order) { intl_.set("iDate", std::to_string(order).c_str()); }
    IntlProfile intl_;
};

TEST(DateCalendar, WeekdaysAndTheirNames)
{
    struct Case {
        PSH_TIME date;
        int weekday;
        const char* name;
    };
    const Case cases[] = {
        {T(2000, 1, 1), 6, "Saturday"},
        {T(1899, 1, 1), 0, "Sunday"},
        {T(1898, 12, 31), 6, "Saturday"},  // before the origin: remainder made non-negative
        {T(1900, 1, 1), 1, "Monday"},
        {T(2024, 2, 29), 4, "Thursday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.date));
        EXPECT_EQ(shdtDayOfWeek(&c.date), c.weekday);
        // Filled afresh for each row, so a call that answers 1 without writing cannot pass on the
        // name left by the row before.
        char name[16] = "untouched";
        EXPECT_EQ(shdtDayName(c.weekday, name), 1);
        EXPECT_STREQ(name, c.name);
    }
    char name[16] = "untouched";
    // 7 and -1 lie just outside the valid range of 0 (Sunday) to 6 (Saturday); both must leave the
    // buffer as it was.
    EXPECT_EQ(shdtDayName(7, name), 0);
    EXPECT_EQ(shdtDayName(-1, name), 0);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(shdtDayName(3, nullptr), 0);
}

TEST(DateCalendar, DifferencesInDaysSecondsAndMicroseconds)
{
    struct Case {
        PSH_TIME a, b;
        long days;
    };
    // The result is the first date minus the second. From 1999-01-01 to 2000-01-01 it is 365, and
    // a year later 366 because 2000 has a leap day. The last row is almost a full day apart by the
    // clock and still gives 0, as the time fields do not count.
    const Case cases[] = {
        {T(2000, 2, 28), T(2000, 3, 1), -2},  // 2000 is a leap year
        {T(1900, 3, 1), T(1900, 2, 28), 1},   // 1900 is not
        {T(2000, 1, 1), T(1999, 1, 1), 365},
        {T(2001, 1, 1), T(2000, 1, 1), 366},
        {T(1999, 5, 5, 23, 59), T(1999, 5, 5, 0, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.a) + " - " + Show(c.b));
        EXPECT_EQ(shdtDiffDate(&c.a, &c.b), c.days);
    }
    // The dates lie almost twenty years apart, yet only the clock counts: 9:59:00 less 10:00:00 is
    // -60 seconds. shdtDiffMSec looks at the microsecond field alone, 250 - 1000 = -750, and
    // leaves out the minute between the two times.
    PSH_TIME a = T(2000, 1, 1, 9, 59, 0, 250), b = T(1980, 6, 6, 10, 0, 0, 1000);
    EXPECT_EQ(shdtDiffTime(&a, &b), -60);
    EXPECT_EQ(shdtDiffTime(&b, &a), 60);
    EXPECT_EQ(shdtDiffMSec(&a, &b), -750);
}

TEST(DateCalendar, RelativeDatesCrossMonthsYearsAndLeapDays)
{
    struct Case {
        PSH_TIME from;
        long days;
        PSH_TIME to;
    };
    // The long step back is 1999 years of 365 days, 729635, plus the 484 leap days in the years 1
    // to 1999, which makes 730119 and lands on the first day of year 1.
    const Case cases[] = {
        {T(1999, 12, 31), 1, T(2000, 1, 1)},
        {T(2000, 3, 1), -1, T(2000, 2, 29)},
        {T(1900, 2, 28), 1, T(1900, 3, 1)},
        {T(2000, 1, 15, 8, 30, 15, 42), 366, T(2001, 1, 15, 8, 30, 15, 42)},  // time fields kept
        {T(2000, 1, 1), -730119, T(1, 1, 1)},
        {T(1999, 6, 30, 1, 2, 3), 0, T(1999, 6, 30, 1, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.from) + " + " + std::to_string(c.days));
        PSH_TIME out;
        EXPECT_EQ(shdtRelativeDate(&out, &c.from, c.days), 1);
        EXPECT_TRUE(Same(out, c.to)) << Show(out);
    }
    PSH_TIME d = T(2000, 3, 1);
    EXPECT_EQ(shdtRelativeDate(&d, &d, -1), 1);  // in place
    EXPECT_TRUE(Same(d, T(2000, 2, 29)));

    // The copy in before serves all the refused calls below: none of them may change out, which is
    // checked once at the end.
    PSH_TIME last = T(9999, 12, 31), out = T(1, 2, 3), before = out;
    EXPECT_EQ(shdtRelativeDate(&out, &last, 1), 0);
    // The largest 32-bit long; adding it to a day number in 32 bits would wrap round and could
    // look like an early date.
    EXPECT_EQ(shdtRelativeDate(&out, &last, 2147483647L), 0);
    PSH_TIME no_date = T(2000, 1, 1);
    no_date.year = PSH_TIME_NO_DATE;
    EXPECT_EQ(shdtRelativeDate(&out, &no_date, 1), 0);
    EXPECT_EQ(shdtRelativeDate(nullptr, &last, 1), 0);
    EXPECT_TRUE(Same(out, before));
}

TEST(DateCalendar, BuildStoresTheFieldsAndNowIsTheLocalTime)
{
    PSH_TIME t;
    // Filling with 0xFF makes a field that the builder forgets show up, above all spare, which
    // must come out as 0.
    memset(&t, 0xFF, sizeof t);
    EXPECT_EQ(shdtBuildTime(&t, 2001, 2, 30, 25, 61, 62, 1234567), &t);  // no check
    // 2001 is stored as 101 and February as 1, while the day keeps its calendar number.
    EXPECT_EQ(t.year, 101);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 30);
    EXPECT_EQ(t.hour, 25);
    EXPECT_EQ(t.minute, 61);
    EXPECT_EQ(t.second, 62);
    EXPECT_EQ(t.usec, 1234567);
    EXPECT_EQ(t.spare, 0);

    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ(shdtNow(&t), &t);
    // Only the year is held against the system clock, since the finer fields can move on between
    // the two calls. The rest is checked for being in range.
    EXPECT_EQ(t.year + 1900, st.wYear);
    // The system clock is read in milliseconds, so the microseconds are a multiple of 1000.
    EXPECT_EQ(t.usec % 1000, 0);
    EXPECT_TRUE(sh_cal_valid_date(t.year + 1900, t.month + 1, t.day));
    EXPECT_TRUE(sh_cal_valid_time(t.hour, t.minute, t.second, t.usec));
}

struct ParseCase {
    int order;  // [intl] iDate
    // 1 reads a date with an optional time, 2 a date alone and 3 a time alone; 4 is refused.
    int mode;
    const char* text;
    bool ok;
    PSH_TIME expected;
};

// Marks the missing time in the hour only. Minute, second and microseconds stay zero, and the
// parser must produce the same bytes.
PSH_TIME DateOnly(int y, int m, int d)
{
    PSH_TIME t = T(y, m, d);
    t.hour = PSH_TIME_NO_TIME;
    return t;
}

// Starts from a zeroed record, not from T, because month and day have to be stored as 0 here and
// the builder takes one off the month.
PSH_TIME TimeOnly(int h, int mi, int s, long us = 0)
{
    PSH_TIME t = {};
    t.year = PSH_TIME_NO_DATE;
    t.hour = static_cast<uint8_t>(h);
    t.minute = static_cast<uint8_t>(mi);
    t.second = static_cast<uint8_t>(s);
    t.usec = us;
    return t;
}

TEST_F(IntlDateOrder, ParsesTheFormsTheRuntimeWrites)
{
    // Fills the expected column of the refused rows and is never compared.
    const PSH_TIME none = {};
    // Two-digit years turn at 50: 49 becomes 2049 and 50 becomes 1950. A fraction is scaled to six
    // digits, so .5 gives 500000 and .25 gives 250000, and a seventh digit is refused. With AM or
    // PM the hour runs to 12 at most: 12:00 AM is 0, 12:30PM stays 12 and 1:05 pm is 13.
    const ParseCase cases[] = {
        // field order from iDate; a leading four-digit field is always the year
        {0, 2, "12/31/1999", true, DateOnly(1999, 12, 31)},
        {1, 2, "31/12/1999", true, DateOnly(1999, 12, 31)},
        {1, 2, "12/31/1999", false, none},
        {2, 2, "99/12/31", true, DateOnly(1999, 12, 31)},
        {1, 2, "2001-02-03", true, DateOnly(2001, 2, 3)},
        {0, 2, "2001/ 2/ 3", true, DateOnly(2001, 2, 3)},
        {0, 2, "2001/ 2/30", false, none},
        {0, 2, "2000-02-29", true, DateOnly(2000, 2, 29)},
        {0, 2, "1900-02-29", false, none},
        {0, 2, "0000-01-01", false, none},
        // separators and two-digit years
        {1, 2, "01.02.2003", true, DateOnly(2003, 2, 1)},
        {1, 2, " 01 02 2003 ", true, DateOnly(2003, 2, 1)},
        {0, 2, "1-2-49", true, DateOnly(2049, 1, 2)},
        {0, 2, "1-2-50", true, DateOnly(1950, 1, 2)},
        {0, 2, "1/2", false, none},
        {0, 2, "1/2/3/4", false, none},
        {0, 2, "1//2/3", false, none},
        {0, 2, "001/2/2003", false, none},
        // times
        {0, 3, "10:20", true, TimeOnly(10, 20, 0)},
        {0, 3, "23:59:59.5", true, TimeOnly(23, 59, 59, 500000)},
        {0, 3, "10:20:30:123456", true, TimeOnly(10, 20, 30, 123456)},
        {0, 3, "10:20:30.1234567", false, none},
        {0, 3, "24:00", false, none},
        {0, 3, "10:60", false, none},
        {0, 3, "12:00 AM", true, TimeOnly(0, 0, 0)},
        {0, 3, "12:30PM", true, TimeOnly(12, 30, 0)},
        {0, 3, "1:05 pm", true, TimeOnly(13, 5, 0)},
        {0, 3, "13:00 PM", false, none},
        {0, 3, "10", false, none},
        // each mode refuses the other's part
        {0, 2, "2001-02-03 10:00", false, none},
        {0, 3, "2001-02-03", false, none},
        {0, 1, "10:20", false, none},
        {0, 1, "2001-02-03 10:20:30.25", true, T(2001, 2, 3, 10, 20, 30, 250000)},
        {1, 1, "03/02/2001 10:20 pm", true, T(2001, 2, 3, 22, 20, 0)},
        {0, 1, "2001-02-03", true, T(2001, 2, 3)},
        {0, 1, "2001-02-03x", false, none},
        {0, 1, "2001-02-03 x", false, none},
        {0, 2, "", false, none},
        {0, 2, "   ", false, none},
        {0, 2, "abc", false, none},
        {0, 4, "2001-02-03", false, none},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string("iDate ") + std::to_string(c.order) + " mode " + std::to_string(c.mode) + " \"" +
                     c.text + "\"");
        Use(c.order);
        PSH_TIME r;
        // A known pattern lets the refused rows prove that the parser writes nothing until the
        // whole text has been accepted.
        memset(&r, 0xAB, sizeof r);
        PSH_TIME before = r;
        // Zero means success here, unlike the calendar functions above, which answer 1.
        int answer = shdtParse(&r, c.text, c.mode);
        if (c.ok) {
            EXPECT_EQ(answer, 0);
            EXPECT_TRUE(Same(r, c.expected)) << Show(r);
        } else {
            EXPECT_NE(answer, 0);
            EXPECT_TRUE(Same(r, before));
        }
    }
    PSH_TIME r;
    Use(2);
    // Length alone is no reason to refuse: any run of trailing blanks is skipped, while a field of
    // thousands of digits fails.
    EXPECT_EQ(shdtParse(&r, ("2001-02-03" + std::string(5000, ' ')).c_str(), 2), 0);
    EXPECT_NE(shdtParse(&r, std::string(5000, '1').c_str(), 2), 0);
    EXPECT_NE(shdtParse(&r, ("2001-02-0" + std::string(5000, '3')).c_str(), 2), 0);
    EXPECT_NE(shdtParse(&r, nullptr, 2), 0);
    EXPECT_NE(shdtParse(nullptr, "2001-02-03", 2), 0);
}

TEST_F(IntlDateOrder, TimesTakeTheSeparatorAndMarkersOfTheSettings)
{
    intl_.set("sTime", ".");
    intl_.set("s1159", "vorm");
    intl_.set("s2359", "nachm");
    const PSH_TIME none = {};
    // A marker must match as a whole word, so "nachmittags" fails although it begins with "nachm".
    // In the last row the dot separates date, time and fraction alike, and the part after the
    // seconds, 5, becomes 500000 microseconds.
    const ParseCase cases[] = {
        {0, 3, "10.20 nachm", true, TimeOnly(22, 20, 0)},
        {0, 3, "12.00 vorm", true, TimeOnly(0, 0, 0)},
        {0, 3, "10:20 VORM", true, TimeOnly(10, 20, 0)},    // ":" stays a separator, case is ignored
        {0, 3, "10.20.30 PM", true, TimeOnly(22, 20, 30)},  // and the English markers stay too
        {0, 3, "13.00 nachm", false, none},
        {0, 3, "10.20 nachmittags", false, none},
        {1, 1, "03.02.2001 10.20.30.5 nachm", true, T(2001, 2, 3, 22, 20, 30, 500000)},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        Use(c.order);
        PSH_TIME r = {};
        int answer = shdtParse(&r, c.text, c.mode);
        EXPECT_EQ(answer == 0, c.ok);
        if (c.ok) {
            EXPECT_TRUE(Same(r, c.expected)) << Show(r);
        }
    }
}

TEST_F(IntlDateOrder, FixedTextFormsFollowTheOrderAndParseBack)
{
    struct Case {
        int order;
        int mode;
        const char* text;
    };
    // Order 5 is none of the three known ones and is written like order 0, month first.
    const Case cases[] = {
        {1, 1, "03-02-2001 04:05:06"}, {2, 1, "2001-02-03 04:05:06"}, {0, 1, "02-03-2001 04:05:06"},
        {5, 2, "02-03-2001"},          {1, 2, "03-02-2001"},          {2, 3, "04:05:06"},
    };
    const PSH_TIME value = T(2001, 2, 3, 4, 5, 6, 700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Use(c.order);
        char buf[SHDT_TEXT_SIZE];
        // The answer counts the terminating zero, so the 19 characters of a full date and time
        // give 20.
        EXPECT_EQ(shdtParseToString(&value, buf, c.mode), static_cast<int>(strlen(c.text)) + 1);
        EXPECT_STREQ(buf, c.text);
    }
    Use(1);
    char buf[SHDT_TEXT_SIZE];
    ASSERT_GT(shdtParseToString(&value, buf, 1), 0);
    PSH_TIME back;
    ASSERT_EQ(shdtParse(&back, buf, 1), 0);
    EXPECT_TRUE(Same(back, T(2001, 2, 3, 4, 5, 6)));  // the text has no microseconds

    PSH_TIME date = DateOnly(2001, 2, 3);
    // A record without a time is written as midnight in mode 1; the marker in the hour field must
    // not reach the text.
    EXPECT_EQ(shdtParseToString(&date, buf, 1), 20);
    EXPECT_STREQ(buf, "03-02-2001 00:00:00");
    EXPECT_EQ(shdtParseToString(&date, buf, 0), 0);
    EXPECT_EQ(shdtParseToString(nullptr, buf, 1), 0);
}

TEST(DateJulian, DaysAndFractions)
{
    struct Case {
        PSH_TIME t;
        double day, fraction;
    };
    // Day 0 is 1858-11-17. Six hours and half a second are 21600.5 of the 86400 seconds in a day.
    // A record without a time gives the fraction 0, and one without a date gives the day 0.
    const Case cases[] = {
        {T(1900, 1, 1), 15020, 0},
        {T(2000, 1, 1, 12), 51544, 0.5},
        {T(1858, 11, 17, 6, 0, 0, 500000), 0, 21600.5 / 86400},
        {DateOnly(2000, 1, 1), 51544, 0},
        {TimeOnly(18, 0, 0), 0, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.t));
        double day = -1, fraction = -1;
        EXPECT_EQ(shdtToMJDDate(&c.t, &day), 1);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(shdtToMJDTime(&c.t, &fraction), 1);
        EXPECT_DOUBLE_EQ(fraction, c.fraction);
        // Reset so that the combined call must write both values itself and cannot pass on those
        // of the two single calls.
        day = fraction = -1;
        EXPECT_EQ(shdtToMJDTimestamp(&c.t, &day, &fraction), 1);
        EXPECT_EQ(day, c.day);
        EXPECT_DOUBLE_EQ(fraction, c.fraction);
    }
    double day;
    EXPECT_EQ(shdtToMJDDate(nullptr, &day), 0);
}

TEST(DateJulian, BackIntoRecords)
{
    PSH_TIME r;
    EXPECT_EQ(shMJDDateTodt(&r, 51544), 1);
    EXPECT_TRUE(Same(r, DateOnly(2000, 1, 1))) << Show(r);
    EXPECT_EQ(shMJDTimeTodt(&r, 0.75), 1);
    EXPECT_TRUE(Same(r, TimeOnly(18, 0, 0))) << Show(r);
    // This fraction has no exact binary form, so the conversion has to round to the nearest
    // microsecond; cutting off could give 499999.
    EXPECT_EQ(shMJDTimeTodt(&r, 21600.5 / 86400), 1);
    EXPECT_TRUE(Same(r, TimeOnly(6, 0, 0, 500000))) << Show(r);
    EXPECT_EQ(shMJDTimestampTodt(&r, 15020, 0.5), 1);
    EXPECT_TRUE(Same(r, T(1900, 1, 1, 12))) << Show(r);
    // A fraction a hair below a whole day rounds to midnight of the next day.
    EXPECT_EQ(shMJDTimestampTodt(&r, 51544, 0.99999999999999), 1);
    // The carry must reach the date: the time becomes zero and the day moves from 51544 to 51545.
    EXPECT_TRUE(Same(r, T(2000, 1, 2))) << Show(r);

    PSH_TIME before = r;
    EXPECT_EQ(shMJDDateTodt(&r, NAN), 0);
    EXPECT_EQ(shMJDDateTodt(&r, 1e12), 0);
    // The last day allowed has the number 2973483, and this one is 3015020.
    EXPECT_EQ(shMJDDateTodt(&r, 3000000 + 15020), 0);  // past 9999-12-31
    EXPECT_EQ(shMJDTimeTodt(&r, INFINITY), 0);
    EXPECT_TRUE(Same(r, before));
}

}  // namespace
