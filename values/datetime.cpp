// Calendar arithmetic on PSH_TIME records: building, the current time, differences, weekdays and
// their names, relative dates and the modified Julian day conversions. Day numbers come from the
// Gregorian helpers of foundation/records.h; the current time from GetLocalTime.
#include <windows.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "values/datetime.h"

namespace qwv {
namespace {

// Converts PSH_TIME records to and from day numbers counted from 1900-01-01, and does the date
// arithmetic on those numbers. The helpers check ranges and split values; the exported functions
// test their pointers, call the helpers and report failure through the return value. The functions
// that turn a day number or fraction back into a record build it in a local copy and store it
// last, so a refused call leaves the destination as it was. No state is kept between calls.
constexpr UINT kDayNameResource = 300;  // string resources 300 (Sunday) to 306 (Saturday)
constexpr int kDayNameSize = 16;
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kMicrosPerDay = kSecondsPerDay * kMicrosPerSecond;

bool has_date(const PSH_TIME& t)
{
    return t.year != PSH_TIME_NO_DATE;
}

bool has_time(const PSH_TIME& t)
{
    return t.hour != PSH_TIME_NO_TIME;
}

// A day number whose date lies in the calendar's years, as a date.
bool set_date_from_day_number(PSH_TIME& t, int64_t number)
{
    // Day 0 is 1900-01-01. The range is tested before the cast because long has 32 bits on
    // Windows, and before the first write, so that a refusal leaves t unchanged.
    constexpr int64_t kFirst = -693595;  // 0001-01-01
    constexpr int64_t kLast = 2958463;   // 9999-12-31
    if (number < kFirst || number > kLast)
        return false;
    long year;
    int month, day;
    sh_cal_from_day_number(static_cast<long>(number), &year, &month, &day);
    t.year = static_cast<int16_t>(year - PSH_TIME_YEAR_BASE);
    t.month = static_cast<uint8_t>(month - 1);
    t.day = static_cast<uint8_t>(day);
    return true;
}

void set_time_from_micros(PSH_TIME& t, int64_t micros)
{
    // Expects micros from 0 to kMicrosPerDay - 1; a full day would give hour 24. For example
    // 45296500000 is 45296 seconds and 500000 usec; 45296 / 3600 = 12, 754 % 60 = 34 and 45296 %
    // 60 = 56 give 12:34:56.5.
    int64_t seconds = micros / kMicrosPerSecond;
    t.usec = static_cast<int32_t>(micros % kMicrosPerSecond);
    t.hour = static_cast<uint8_t>(seconds / 3600);
    t.minute = static_cast<uint8_t>(seconds / 60 % 60);
    t.second = static_cast<uint8_t>(seconds % 60);
}

// A day fraction as microseconds of the day, rounded; false for NaN or infinities.
bool fraction_micros(double fraction, int64_t& micros)
{
    if (!isfinite(fraction))
        return false;
    // Subtracting the floor drops whole days and keeps the rest non-negative: -0.25 becomes 0.75,
    // which is 18:00. Rounding can give kMicrosPerDay itself, so callers must reduce the result or
    // carry the day.
    micros = llround((fraction - floor(fraction)) * static_cast<double>(kMicrosPerDay));
    return true;
}

bool mjd_day_number(double day, int64_t& number)
{
    // The limit only keeps the cast to int64_t in range; set_date_from_day_number applies the
    // calendar's own bounds.
    if (!isfinite(day) || fabs(day) > 1e9)
        return false;
    // With floor, -0.5 belongs to day -1, where a plain cast would give 0. 51544.75 gives 51544 -
    // 15020 = 36524, which is 2000-01-01.
    number = static_cast<int64_t>(floor(day)) - SHDT_MJD_1900;
    return true;
}

long day_number(const PSH_TIME& t)
{
    return sh_cal_day_number(t.year + PSH_TIME_YEAR_BASE, t.month + 1, t.day);
}

}  // namespace
}  // namespace qwv

using namespace qwv;

extern "C" {

PSH_TIME* QWAPI shdtBuildTime(PSH_TIME* record, int year, int month, int day, int hour, int minute, int second,
                              long usec)
{
    if (record == nullptr)
        return nullptr;
    // The casts keep the low bits without complaint: year 2024 is stored as 124, but month 0 wraps
    // to 255.
    record->usec = static_cast<int32_t>(usec);
    record->year = static_cast<int16_t>(year - PSH_TIME_YEAR_BASE);
    record->month = static_cast<uint8_t>(month - 1);
    record->day = static_cast<uint8_t>(day);
    record->hour = static_cast<uint8_t>(hour);
    record->minute = static_cast<uint8_t>(minute);
    record->second = static_cast<uint8_t>(second);
    record->spare = 0;
    return record;
}

PSH_TIME* QWAPI shdtNow(PSH_TIME* record)
{
    if (record == nullptr)
        return nullptr;
    SYSTEMTIME st;
    GetLocalTime(&st);
    return shdtBuildTime(record, st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                         static_cast<long>(st.wMilliseconds) * 1000);
}

long QWAPI shdtDiffDate(const PSH_TIME* a, const PSH_TIME* b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    return day_number(*a) - day_number(*b);
}

long QWAPI shdtDiffTime(const PSH_TIME* a, const PSH_TIME* b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    // Nothing wraps at midnight: 00:10:00 less 23:50:00 is -82800 - 2400 = -85200, not 1200.
    return (a->hour - b->hour) * 3600L + (a->minute - b->minute) * 60L + (a->second - b->second);
}

long QWAPI shdtDiffMSec(const PSH_TIME* a, const PSH_TIME* b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    return static_cast<long>(a->usec) - static_cast<long>(b->usec);
}

int QWAPI shdtDayOfWeek(const PSH_TIME* record)
{
    // shdtDayName refuses this -1, so the two calls can be chained without a test between them.
    if (record == nullptr)
        return -1;
    return sh_cal_weekday(day_number(*record));
}

int QWAPI shdtDayName(int weekday, char* dst)
{
    // The weekday is tested first because it both offsets the resource number and indexes
    // kDayNames. dst needs room for kDayNameSize bytes, the limit passed to LoadStringA.
    if (dst == nullptr || weekday < 0 || weekday > 6)
        return 0;
    // The runtime's string resources hold the names, so that a translated build replaces the
    // texts; where they are missing (a module without them) the English names serve.
    if (LoadStringA(os_get_instance(), kDayNameResource + weekday, dst, kDayNameSize) <= 0)
        strcpy(dst, kDayNames[weekday]);
    return 1;
}

int QWAPI shdtRelativeDate(PSH_TIME* dst, const PSH_TIME* src, long days)
{
    if (dst == nullptr || src == nullptr || !has_date(*src))
        return 0;
    // Working on a copy carries the time fields over and lets dst and src be the same record.
    PSH_TIME t = *src;
    // Zero days skip the conversion and its range check, so the record is copied as it stands. The
    // sum is made in 64 bits because a large offset could overflow a 32-bit long.
    if (days != 0 && !set_date_from_day_number(t, static_cast<int64_t>(day_number(*src)) + days))
        return 0;
    *dst = t;
    return 1;
}

int QWAPI shdtToMJDDate(const PSH_TIME* record, double* day)
{
    if (record == nullptr || day == nullptr)
        return 0;
    *day = has_date(*record) ? static_cast<double>(day_number(*record) + SHDT_MJD_1900) : 0.0;
    return 1;
}

int QWAPI shdtToMJDTime(const PSH_TIME* record, double* fraction)
{
    if (record == nullptr || fraction == nullptr)
        return 0;
    if (!has_time(*record)) {
        *fraction = 0;
        return 1;
    }
    // Counting in whole microseconds leaves a single rounding, in the division: 06:00:00 is
    // 21600000000 / 86400000000 = 0.25.
    int64_t micros = (record->hour * 3600LL + record->minute * 60LL + record->second) * kMicrosPerSecond + record->usec;
    *fraction = static_cast<double>(micros) / static_cast<double>(kMicrosPerDay);
    return 1;
}

int QWAPI shdtToMJDTimestamp(const PSH_TIME* record, double* day, double* fraction)
{
    if (day == nullptr || fraction == nullptr)
        return 0;
    // Both outputs are tested above so that a missing fraction does not leave day already written;
    // a null record is refused by the first call.
    return shdtToMJDDate(record, day) && shdtToMJDTime(record, fraction);
}

int QWAPI shMJDDateTodt(PSH_TIME* record, double day)
{
    int64_t number;
    if (record == nullptr || !mjd_day_number(day, number))
        return 0;
    PSH_TIME t = {};
    t.hour = PSH_TIME_NO_TIME;
    if (!set_date_from_day_number(t, number))
        return 0;
    *record = t;
    return 1;
}

int QWAPI shMJDTimeTodt(PSH_TIME* record, double fraction)
{
    int64_t micros;
    // Whole days in the fraction are lost here: 1.25 gives 06:00 just as 0.25 does.
    if (record == nullptr || !fraction_micros(fraction, micros))
        return 0;
    PSH_TIME t = {};
    t.year = PSH_TIME_NO_DATE;
    set_time_from_micros(t, micros % kMicrosPerDay);  // a fraction just below 1 rounds to midnight
    *record = t;
    return 1;
}

int QWAPI shMJDTimestampTodt(PSH_TIME* record, double day, double fraction)
{
    int64_t number, micros;
    if (record == nullptr || !mjd_day_number(day, number) || !fraction_micros(fraction, micros))
        return 0;
    PSH_TIME t = {};
    number += micros / kMicrosPerDay;  // a fraction that rounds up to a whole day is the next day
    // The range is tested after the carry, so 9999-12-31 with a fraction that rounds up to a full
    // day is refused.
    if (!set_date_from_day_number(t, number))
        return 0;
    set_time_from_micros(t, micros % kMicrosPerDay);
    *record = t;
    return 1;
}

}  // extern "C"
