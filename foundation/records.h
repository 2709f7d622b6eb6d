/* Shared value records of the runtime: the 16-byte decimal PSH_DEC and the 12-byte date/time
 * PSH_TIME, with the Gregorian calendar helpers that every date reader and writer checks against.
 * This header is the lowest of the runtime: plain C, nothing but <stdint.h>, so that the data
 * blob, the tokenizer, the byte-order helpers and the decimal and date code all share one layout. */
#ifndef QW_FOUNDATION_RECORDS_H
#define QW_FOUNDATION_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- PSH_DEC: sign word, scale word, 80-bit unsigned magnitude (least significant word first),
 *      one pad word. Every word is little-endian in stored form. */
#define PSH_DEC_SIGN_POSITIVE 0   /* written for positive values and zero */
#define PSH_DEC_SIGN_NEGATIVE 1   /* written for negative values; readers take any non-zero as negative */
#define PSH_DEC_MAX_SCALE 28
#define PSH_DEC_MAG_WORDS 5
#define PSH_DEC_WORDS 7           /* the words that travel: sign, scale and the magnitude */

typedef struct PSH_DEC {
    uint16_t sign;                     /* 0 positive, non-zero negative */
    uint16_t scale;                    /* decimal places, 0 to 28 */
    uint16_t mag[PSH_DEC_MAG_WORDS];   /* unsigned magnitude, mag[0] least significant */
    uint16_t pad;                      /* always written as 0 */
} PSH_DEC;

/* ---- PSH_TIME: microseconds, year - 1900, month - 1, day, hour, minute, second, spare. */
#define PSH_TIME_NO_DATE ((int16_t)0x8001)  /* year value of a value without a date */
#define PSH_TIME_NO_TIME 255                /* hour value of a value without a time */
#define PSH_TIME_NO_TIME_SECOND 255         /* second value that update code also takes as "no time" */
#define PSH_TIME_YEAR_BASE 1900

typedef struct PSH_TIME {
    int32_t usec;      /* microseconds, 0 to 999999 */
    int16_t year;      /* year - 1900, PSH_TIME_NO_DATE for no date */
    uint8_t month;     /* month - 1, 0 to 11 */
    uint8_t day;       /* 1 to 31 */
    uint8_t hour;      /* 0 to 23, PSH_TIME_NO_TIME for no time */
    uint8_t minute;    /* 0 to 59 */
    uint8_t second;    /* 0 to 59 */
    uint8_t spare;     /* cleared for time values */
} PSH_TIME;

#ifdef __cplusplus
static_assert(sizeof(PSH_DEC) == 16, "PSH_DEC is 16 bytes");
static_assert(offsetof(PSH_DEC, sign) == 0 && offsetof(PSH_DEC, scale) == 2, "PSH_DEC sign and scale words");
static_assert(offsetof(PSH_DEC, mag) == 4 && offsetof(PSH_DEC, pad) == 14, "PSH_DEC magnitude words 2 to 6");
static_assert(sizeof(PSH_TIME) == 12, "PSH_TIME is 12 bytes");
static_assert(offsetof(PSH_TIME, usec) == 0 && offsetof(PSH_TIME, year) == 4, "PSH_TIME usec and year");
static_assert(offsetof(PSH_TIME, month) == 6 && offsetof(PSH_TIME, day) == 7, "PSH_TIME month and day");
static_assert(offsetof(PSH_TIME, hour) == 8 && offsetof(PSH_TIME, minute) == 9, "PSH_TIME hour and minute");
static_assert(offsetof(PSH_TIME, second) == 10 && offsetof(PSH_TIME, spare) == 11, "PSH_TIME second and spare");
#else
_Static_assert(sizeof(PSH_DEC) == 16, "PSH_DEC is 16 bytes");
_Static_assert(sizeof(PSH_TIME) == 12, "PSH_TIME is 12 bytes");
#endif

/* ---- Gregorian calendar (proleptic). Months are 1 to 12 here, as people write them; day numbers
 *      count days from 1900-01-01 (day 0), negative before it. Valid years are 1 to 9999. */
#define SH_CAL_MIN_YEAR 1
#define SH_CAL_MAX_YEAR 9999

static inline int sh_cal_is_leap(long year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

static inline int sh_cal_days_in_month(long year, int month)
{
    static const unsigned char days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + (month == 2 && sh_cal_is_leap(year));
}

/* Non-zero when year/month/day names a real day of years 1 to 9999. */
static inline int sh_cal_valid_date(long year, int month, int day)
{
    return year >= SH_CAL_MIN_YEAR && year <= SH_CAL_MAX_YEAR && day >= 1 &&
           day <= sh_cal_days_in_month(year, month);
}

/* Non-zero for 0:00:00.000000 to 23:59:59.999999. */
static inline int sh_cal_valid_time(int hour, int minute, int second, long usec)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
           usec >= 0 && usec <= 999999;
}

/* Days from 1900-01-01 to the date (the date need not be valid; months outside 1..12 give 0). */
static inline long sh_cal_day_number(long year, int month, int day)
{
    /* Count from 1 March so that the leap day falls at the end of the counted year. */
    long y = year - (month <= 2);
    long m = month <= 2 ? month + 9 : month - 3;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * m + 2) / 5 + day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    if (month < 1 || month > 12)
        return 0;
    /* 693901 = days from 0000-03-01 to 1900-01-01 */
    return era * 146097 + doe - 693901;
}

/* The date of a day number (inverse of sh_cal_day_number). */
static inline void sh_cal_from_day_number(long number, long* year, int* month, int* day)
{
    long z = number + 693901;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    long m = mp < 10 ? mp + 3 : mp - 9;
    *day = (int)(doy - (153 * mp + 2) / 5 + 1);
    *month = (int)m;
    *year = yoe + era * 400 + (m <= 2);
}

/* Day of the week of a day number: 0 Sunday to 6 Saturday (1900-01-01 was a Monday). */
static inline int sh_cal_weekday(long number)
{
    long w = (number + 1) % 7;
    return (int)(w < 0 ? w + 7 : w);
}

#ifdef __cplusplus
}
#endif

#endif
