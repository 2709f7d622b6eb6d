/* Dates and times on the 12-byte PSH_TIME record (foundation/records.h): year - 1900 (0x8001:
 * no date), month - 1, day, hour (255: no time), minute, second, microseconds. Part of the values
 * front door (values/values.h); include that. Days are Gregorian (proleptic), counted by the
 * calendar helpers of foundation/records.h. */
#ifndef QW_VALUES_DATETIME_H
#define QW_VALUES_DATETIME_H

#include "foundation/foundation.h"

/* Modes of shdtParse and shdtParseToString. */
#define SHDT_MODE_DATETIME 1
#define SHDT_MODE_DATE 2
#define SHDT_MODE_TIME 3

/* Longest text of shdtParseToString with its NUL ("dd-mm-yyyy hh:mm:ss"; wider for odd records). */
#define SHDT_TEXT_SIZE 48
/* Modified Julian day of 1900-01-01. */
#define SHDT_MJD_1900 15020

QW_EXTERN_C_BEGIN

/* Stores year - 1900, month - 1 and the rest as given, with no check; the spare byte is 0.
 * Answers the record. */
PSH_TIME* QWAPI shdtBuildTime(PSH_TIME* record, int year, int month, int day, int hour, int minute, int second,
                              long usec);
/* The local date and time (microseconds = milliseconds x 1000); answers the record. */
PSH_TIME* QWAPI shdtNow(PSH_TIME* record);
/* a - b in days, from year, month and day only; 0 for equal dates (or a missing record). */
long QWAPI shdtDiffDate(const PSH_TIME* a, const PSH_TIME* b);
/* (hour a - hour b) x 3600 + (minute a - minute b) x 60 + (second a - second b); dates and
 * microseconds are ignored. */
long QWAPI shdtDiffTime(const PSH_TIME* a, const PSH_TIME* b);
/* usec a - usec b. */
long QWAPI shdtDiffMSec(const PSH_TIME* a, const PSH_TIME* b);
/* 0 Sunday to 6 Saturday: days from 1899-01-01 modulo 7, made non-negative. -1 for no record. */
int QWAPI shdtDayOfWeek(const PSH_TIME* record);
/* Copies the weekday's name, string resource 300 + weekday of the runtime ("Sunday" ...
 * "Saturday" unless a translated build replaced them; at most 16 bytes with the NUL), and answers 1; a weekday outside
 * 0 to 6 or a null destination answers 0 and copies nothing. */
int QWAPI shdtDayName(int weekday, char* dst);
/* Writes the date `days` after src (before it when negative) with src's time fields; dst may be
 * src. Answers 0, dst untouched, for a missing record, a source without a date, or a result
 * outside years 1 to 9999. */
int QWAPI shdtRelativeDate(PSH_TIME* dst, const PSH_TIME* src, long days);

/* Parses a text in a mode: 1 a date with an optional time, 2 a date alone, 3 a time alone.
 * Answers 0 on success and writes the record only then; any other answer means the text does not
 * parse. The order of the day, month and year fields comes from [intl] iDate (0 M/D/Y, 1 D/M/Y,
 * 2 Y/M/D), read again with the other [intl] settings when qwshr_intl reads them (on a change of
 * the system's settings); a leading four-digit field is always the year. Fields are separated
 * by "/", "-", "." or blanks; two-digit years 00 to 49 are 20xx, 50 to 99 are 19xx. Times are
 * "hh:mm", "hh:mm:ss", and "hh:mm:ss.ffffff" or "hh:mm:ss:ffffff", with an optional [intl]
 * s1159/s2359 (or AM/PM) marker. Impossible dates and times fail. A parsed date has hour 255, a
 * parsed time year 0x8001; a datetime without a time part is at 00:00:00. */
int QWAPI shdtParse(PSH_TIME* record, const char* text, int mode);
/* Writes the fixed text of a mode: 3 "hh:mm:ss"; 2 "dd-mm-yyyy", "yyyy-mm-dd" or "mm-dd-yyyy" for
 * iDate 1, 2 or any other; 1 the date text, a blank and the time text. A record without a time
 * writes 00:00:00. Answers the length written plus one, 0 for a missing record or a bad mode.
 * dst holds SHDT_TEXT_SIZE bytes. */
int QWAPI shdtParseToString(const PSH_TIME* record, char* dst, int mode);

/* Modified Julian days: day = days since 1900-01-01 + 15020; fraction = seconds of the day (with
 * microseconds) / 86400. A record without a date gives day 0, one without a time fraction 0.
 * Answer 1, or 0 for a missing argument. */
int QWAPI shdtToMJDDate(const PSH_TIME* record, double* day);
int QWAPI shdtToMJDTime(const PSH_TIME* record, double* fraction);
int QWAPI shdtToMJDTimestamp(const PSH_TIME* record, double* day, double* fraction);
/* The inverses. A date alone gets hour 255 (no time), a time alone year 0x8001 (no date); the
 * fraction is rounded to the microsecond and a timestamp whose fraction rounds up to a whole day
 * moves to the next day. Days outside years 1 to 9999, or NaN, answer 0 with the record
 * untouched. */
int QWAPI shMJDDateTodt(PSH_TIME* record, double day);
int QWAPI shMJDTimeTodt(PSH_TIME* record, double fraction);
int QWAPI shMJDTimestampTodt(PSH_TIME* record, double day, double fraction);

QW_EXTERN_C_END

#endif
