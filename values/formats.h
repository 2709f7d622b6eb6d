/* Front door of the display formats: the compilers of display masks (numbers, dates and times,
 * texts) into flat byte codes, and the formatters that render a value through a compiled mask.
 * The grid, the built-ins, the save-as writers and the client scripts of the web grid all follow
 * the mask language written down here; it is written down nowhere else.
 * Relies on: the [intl] settings of the foundation (qwshr_get_intl) and the decimal text of the
 * values core (ConvDecimalToAscii). Every entry is an undecorated __stdcall export of qwcore.
 *
 * ==== The mask language ====
 *
 * Common to the three kinds of mask
 * - Sections are separated by ";". Numbers: positive;negative;zero;null (at most four). Dates and
 *   times, texts: value;null (at most two). More sections make the mask invalid.
 * - "quoted text" is literal; \x is the literal character x. In date/time masks 'quoted text'
 *   (single quotes, as the Windows date settings write it) is literal too. Any character that has
 *   no meaning in the mask's kind is literal. A double-byte character is always literal.
 * - [colour] names the colour of its section: [BLACK] [BLUE] [CYAN] [GREEN] [MAGENTA] [RED]
 *   [WHITE] [YELLOW], or a number [255] (0 to 4294967295, a Windows RGB value). Colour names
 *   and keywords are case-insensitive. The last colour of a section wins; [BLACK] is 0, which is
 *   also the answer for "no colour".
 * - Keywords expand from the [intl] settings when the mask is compiled (a caller that wants to
 *   follow a change of the settings compiles again):
 *     [GENERAL]    numbers: the general form (below); texts: the text unchanged;
 *                  dates and times: the same as [SHORTDATE];
 *     [SHORTDATE]  sShortDate (default m/d/yy);   [LONGDATE]  sLongDate (default mmmm d, yyyy);
 *     [TIME]       hh, sTime, mm, sTime, ss (default hh:mm:ss);
 *     [CURRENCY]   the positive and the negative currency mask, S = sCurrency (default $,
 *                  always literal text), F = "." and iCurrDigits zeros (0 to 28, default 2):
 *                  positive by iCurrency: 0 S#,##0F  1 #,##0FS  2 S #,##0F  3 #,##0F S;
 *                  negative by iNegCurr:  0 (S#,##0F)  1 -S#,##0F  2 S-#,##0F  3 S#,##0F-
 *                  4 (#,##0FS)  5 -#,##0FS  6 #,##0F-S  7 #,##0FS-; other values count as 0.
 *   Default [CURRENCY]: $#,##0.00;($#,##0.00). A keyword of another kind ([CURRENCY] in a date
 *   mask, [TIME] in a number mask), an unknown [name], or a "[" without "]" is invalid.
 *
 * Numbers (shformatCmplNumericMask)
 * - 0 a digit, shown as 0 when the value has none there; # a digit, shown only when significant.
 *   Integer digits fill the placeholders from the right; digits beyond the leftmost placeholder
 *   are all written there, so "###-####" of 5551234 is 555-1234. A section that has only '#'
 *   placeholders writes nothing for a zero integer part ("#.##" of 0.5 is .5).
 * - , between two digit placeholders of the integer part turns on grouping by three with the
 *   locale's sThousand; any other comma is literal.
 * - . next to a digit placeholder, the first in its section, is the decimal point, written as the
 *   locale's sDecimal; any other point is literal ("Rs. 0.00" keeps the first point). The value is
 *   rounded half away from zero at the mask's fraction places; '#' fraction places drop trailing
 *   zeros, and the point itself is dropped when no fraction digit is written (unless the mask has
 *   no fraction places at all, as in "0.").
 * - % multiplies the value by 100 (each time it appears) and writes "%".
 * - e+ e- E+ E- followed by 0 or # after a digit placeholder give scientific form: the mantissa
 *   keeps as many integer digits as the mask has integer placeholders, the exponent is written with
 *   at least as many digits as its 0 placeholders; + always writes the exponent's sign, - only a
 *   minus. "0.0##############e+##0" of 12345 is 1.2345e+4.
 * - [GENERAL]: doubles to 15 significant digits, reals to 7, trailing zeros removed, in
 *   scientific form (at least two exponent digits) when the exponent is below -4 or reaches the
 *   digit count ("%.15g": 1.79769313486232e+308); decimals with all their stored digits and
 *   trailing fraction zeros removed (12.50 gives 12.5); long longs with all their digits. No
 *   grouping; the point is sDecimal. A section holds [GENERAL] once and then no placeholders.
 * - Doubles are first taken to 15 significant digits (reals to 7), so 2.675 with "0.00" is 2.68.
 * - Choice of section: the null flag takes the fourth section, and the empty text when there is
 *   none; a zero value the third when there is one; a negative value the second when there is one,
 *   which then shows the value without its sign; otherwise the first, with "-" written before it
 *   when the value is negative and does not round to zero there. A section that is present but
 *   empty writes the empty text. A section without placeholders or [GENERAL] writes its literals
 *   only. Digit placeholders of a null section show 0. NaN and infinities give the empty text.
 *
 * Dates and times (shformatCmplDateTimeMask), letters case-insensitive
 * - d dd ddd dddd: day 5, 05, Sun, Sunday;   m mm mmm mmmm: month 2, 02, Feb, February;
 *   y yy: year 01;   yyy yyyy: year 2001;   h hh: hour 4, 04 (24-hour clock, 12-hour with a
 *   marker in the section);   n nn: minute 5, 05;   m mm after an hour or before a second are
 *   minutes;   s ss: second 6, 06;   f to ffffff: the first 1 to 6 digits of the microseconds
 *   (cut, not rounded);   AM/PM am/pm A/P a/p: the marker, written in the case of its first letter.
 *   Runs longer than these (ddddd, mmmmm, yyyyy, hhh, nnn, sss, fffffff) are invalid.
 * - Characters below 32 have no place in the compiled form and are written as a blank.
 * - A value without a date (year field 0x8001) writes its date fields as 1900-01-01, a value
 *   without a time (hour 255) its time fields as 00:00:00.000000; names of impossible months and
 *   weekdays are empty. The null flag takes the second section (the empty text without one);
 *   its fields show 1900-01-01 00:00:00.
 * - The compiled "[GENERAL]", "[SHORTDATE]", "[TIME]" and "[SHORTDATE] [TIME]" under the default
 *   settings fit in SHFORMAT_SMALL_MASK_SIZE bytes.
 *
 * Texts (shformatCmplStringMask)
 * - @ writes the next character of the text (a double-byte character counts once), nothing once
 *   the text is used up; characters beyond the last @ are not shown. [GENERAL] writes the whole
 *   text (then no @ in that section). The null flag takes the second section, in which the text is
 *   empty.
 *
 * ==== Compiled form ====
 * A flat byte stream with no header: codes below 32, literal bytes from 32 up, 0 at the end.
 * SHFMT_SECTION separates sections; a colour is SHFMT_COLOUR_BEGIN, its number in ASCII digits,
 * SHFMT_COLOUR_END. The date/time codes are fixed (the grid rewrites them into its edit form):
 * every code stands alone except SHFMT_DT_FRACTION, which is followed by its digit count.
 * In number and text masks SHFMT_ESCAPE is followed by one literal byte below 32.
 *
 * ==== Answers ====
 * Compilers: SHFORMAT_OK, SHFORMAT_TOO_SMALL (the compiled form with its terminator needs more than
 * size bytes: grow the buffer and retry), SHFORMAT_INVALID (the mask, or a null buffer or text).
 * On any failure the buffer, when it has room, holds the empty mask (a single 0), which formats
 * everything as the empty text.
 * Formatters (out, out size, compiled mask, value, null flag; the last argument is the null flag
 * and nothing else: 0 formats the value, non-zero the null form): the text, cut to size - 1 bytes
 * (never inside a double-byte character) and NUL-terminated; nothing is written when out is null
 * or size is below 1. A null value pointer counts as a null value. The answer is the colour named
 * by the chosen section, 0 for none.
 */
#ifndef QW_VALUES_FORMATS_H
#define QW_VALUES_FORMATS_H

#include <stdint.h>
#include "foundation/foundation.h"

#define SHFORMAT_OK 0
#define SHFORMAT_TOO_SMALL 1
#define SHFORMAT_INVALID 2

/* The size the save-as writers give each of their compiled default masks. */
#define SHFORMAT_SMALL_MASK_SIZE 19

/* Codes shared by the three compiled forms. */
enum shformat_code {
    SHFMT_END = 0,
    SHFMT_GENERAL = 10,         /* numbers and texts: the [GENERAL] form */
    SHFMT_COLOUR_BEGIN = 23,
    SHFMT_COLOUR_END = 24,
    SHFMT_SECTION = 25,
    SHFMT_ESCAPE = 31,          /* numbers and texts: the next byte is literal */
    SHFMT_LITERAL_FIRST = 32    /* this byte and all above are literal */
};

/* Number masks. */
enum shformat_number_code {
    SHFMT_NUM_ZERO = 1,         /* 0 */
    SHFMT_NUM_DIGIT = 2,        /* # */
    SHFMT_NUM_POINT = 3,        /* the decimal point */
    SHFMT_NUM_GROUP = 4,        /* grouping is on */
    SHFMT_NUM_PERCENT = 5,      /* % */
    SHFMT_NUM_EXP_LOWER_PLUS = 6,   /* e+ */
    SHFMT_NUM_EXP_LOWER_MINUS = 7,  /* e- */
    SHFMT_NUM_EXP_UPPER_PLUS = 8,   /* E+ */
    SHFMT_NUM_EXP_UPPER_MINUS = 9   /* E- */
};

/* Text masks. */
enum shformat_string_code {
    SHFMT_STR_CHAR = 1          /* @ */
};

/* Date/time masks: fixed numbers. */
enum shformat_datetime_code {
    SHFMT_DT_MONTH = 1,         /* m */
    SHFMT_DT_MONTH2 = 2,        /* mm */
    SHFMT_DT_MONTH_ABBR = 3,    /* mmm */
    SHFMT_DT_MONTH_NAME = 4,    /* mmmm */
    SHFMT_DT_DAY = 5,           /* d */
    SHFMT_DT_DAY2 = 6,          /* dd */
    SHFMT_DT_DAY_ABBR = 7,      /* ddd */
    SHFMT_DT_DAY_NAME = 8,      /* dddd */
    SHFMT_DT_YEAR2 = 9,         /* yy */
    SHFMT_DT_YEAR4 = 10,        /* yyyy */
    SHFMT_DT_HOUR = 11,         /* h, 24-hour clock */
    SHFMT_DT_HOUR2 = 12,        /* hh, 24-hour clock */
    SHFMT_DT_HOUR12 = 13,       /* h, 12-hour clock */
    SHFMT_DT_HOUR12_2 = 14,     /* hh, 12-hour clock */
    SHFMT_DT_MINUTE = 15,       /* n */
    SHFMT_DT_MINUTE2 = 16,      /* nn */
    SHFMT_DT_SECOND = 17,       /* s */
    SHFMT_DT_SECOND2 = 18,      /* ss */
    SHFMT_DT_AMPM_UPPER = 19,   /* AM/PM */
    SHFMT_DT_AMPM_LOWER = 20,   /* am/pm */
    SHFMT_DT_AP_UPPER = 21,     /* A/P */
    SHFMT_DT_AP_LOWER = 22,     /* a/p */
    SHFMT_DT_FRACTION = 26      /* followed by the digit count 1 to 6 */
};

QW_EXTERN_C_BEGIN

int QWAPI shformatCmplNumericMask(void* buffer, const char* mask, int size);
int QWAPI shformatCmplDateTimeMask(void* buffer, const char* mask, int size);
int QWAPI shformatCmplStringMask(void* buffer, const char* mask, int size);

long QWAPI shformatDouble(char* out, int size, const void* mask, double value, int is_null);
long QWAPI shformatReal(char* out, int size, const void* mask, const float* value, int is_null);
long QWAPI shformatDecimal(char* out, int size, const void* mask, const PSH_DEC* value, int is_null);
long QWAPI shformatLonglong(char* out, int size, const void* mask, const int64_t* value, int is_null);
long QWAPI shformatDateTime(char* out, int size, const void* mask, const PSH_TIME* value, int is_null);
long QWAPI shformatString(char* out, int size, const void* mask, const char* text, int is_null);

QW_EXTERN_C_END

#endif
