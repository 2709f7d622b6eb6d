// The calendar helpers of the shared records: day numbers, their inverse, validity and weekdays,
// against dates worked out by hand.
#include <gtest/gtest.h>

#include "foundation/foundation.h"

namespace {

// Checks the calendar helpers from four sides: hand-computed day numbers converted both ways, a
// day-by-day walk from 1600 to 2400, range checks on dates and times, and weekdays taken from day
// numbers. A DayCase row serves both conversions, so its date must be valid and its number exact.
struct DayCase {
    long year;
    int month, day;
    long number;
};

// Day numbers from 1900-01-01: 1900 is not a leap year, 2000 is.
constexpr DayCase kDays[] = {
    {1900, 1, 1, 0},      {1900, 1, 2, 1},       {1899, 12, 31, -1},   {1900, 3, 1, 59},
    {1901, 1, 1, 365},    {2000, 1, 1, 36524},   {2000, 3, 1, 36584},  {1970, 1, 1, 25567},
    {1, 1, 1, -693595},   {9999, 12, 31, 2958463},
};

TEST(Calendar, DayNumbersAndBack) {
    for (const DayCase& c : kDays) {
        EXPECT_EQ(sh_cal_day_number(c.year, c.month, c.day), c.number) << c.year << "-" << c.month << "-" << c.day;
        long y;
        int m, d;
        // The inverse must cope with negative numbers too: -1 has to give 1899-12-31.
        sh_cal_from_day_number(c.number, &y, &m, &d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
}

TEST(Calendar, ConsecutiveDaysRoundTrip) {
    // Seeded with the day before the walk, so 1600-01-01 is checked as well. A wrong month length
    // shows as a jump: with 28 days for February 2000, 36582 would be followed by 36584.
    long prev = sh_cal_day_number(1599, 12, 31);
    for (long y = 1600; y <= 2400; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= sh_cal_days_in_month(y, m); ++d) {
                long n = sh_cal_day_number(y, m, d);
                ASSERT_EQ(n, prev + 1) << y << "-" << m << "-" << d;
                prev = n;
            }
}

TEST(Calendar, Validity) {
    struct {
        long y;
        int m, d;
        int valid;
    } cases[] = {
        {2000, 2, 29, 1}, {1900, 2, 29, 0}, {2024, 2, 29, 1}, {2023, 2, 29, 0}, {2023, 4, 31, 0},
        {2023, 13, 1, 0}, {2023, 0, 1, 0},  {2023, 1, 0, 0},  {0, 1, 1, 0},     {10000, 1, 1, 0},
        {9999, 12, 31, 1}, {1, 1, 1, 1},
    };
    // The result is compared as an int, so it must be exactly 1 or 0.
    for (auto& c : cases)
        EXPECT_EQ(sh_cal_valid_date(c.y, c.m, c.d), c.valid) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_TRUE(sh_cal_valid_time(23, 59, 59, 999999));
    EXPECT_FALSE(sh_cal_valid_time(24, 0, 0, 0));
    EXPECT_FALSE(sh_cal_valid_time(0, 60, 0, 0));
    EXPECT_FALSE(sh_cal_valid_time(0, 0, 60, 0));
    EXPECT_FALSE(sh_cal_valid_time(0, 0, 0, 1000000));
    EXPECT_FALSE(sh_cal_valid_time(0, 0, 0, -1));
}

TEST(Calendar, Weekdays) {
    EXPECT_EQ(sh_cal_weekday(sh_cal_day_number(1900, 1, 1)), 1);   // Monday
    // Sunday is 0 and day 0 is a Monday, so 36524 gives (36524 + 1) % 7 = 6.
    EXPECT_EQ(sh_cal_weekday(sh_cal_day_number(2000, 1, 1)), 6);   // Saturday
    EXPECT_EQ(sh_cal_weekday(sh_cal_day_number(1899, 12, 31)), 0); // Sunday
    EXPECT_EQ(sh_cal_weekday(sh_cal_day_number(2024, 7, 4)), 4);   // Thursday
}

}  // namespace
