/* The string, math and date built-ins of the script language, reached through the rows of the
 * global-function routine table by these names. Each takes the session and the number of
 * arguments the script passed, reads its arguments from the session's argument list, sets the
 * return slot and answers 1 (Mod answers what the divide-by-zero error answered). A null argument
 * gives a null result.
 *
 * Strings: the plain forms count bytes, the W forms characters (a double-byte character counts
 * once), the C forms bytes without ever cutting a double-byte character; positions are 1-based
 * and clamped, never an error. Part of the front door builtins/values/builtins.h; include that. */
#ifndef QW_BUILTINS_VALUES_STRINGS_MATH_DATES_H
#define QW_BUILTINS_VALUES_STRINGS_MATH_DATES_H

#include "interpreter/interpreter.h"

QW_EXTERN_C_BEGIN

/* ---- strings */
long QWAPI fnAsc(obthis* s, unsigned long count);
long QWAPI fnChar(obthis* s, unsigned long count);
long QWAPI fnFill(obthis* s, unsigned long count);
long QWAPI fnFillW(obthis* s, unsigned long count);
long QWAPI fnFillC(obthis* s, unsigned long count);
long QWAPI fnLastPos(obthis* s, unsigned long count);
long QWAPI fnLeft(obthis* s, unsigned long count);
long QWAPI fnLeftW(obthis* s, unsigned long count);
long QWAPI fnLeftC(obthis* s, unsigned long count);
long QWAPI fnLeftTrim(obthis* s, unsigned long count);
long QWAPI fnRightTrim(obthis* s, unsigned long count);
long QWAPI fnTrim(obthis* s, unsigned long count);
long QWAPI fnLeftTrimW(obthis* s, unsigned long count);
long QWAPI fnRightTrimW(obthis* s, unsigned long count);
long QWAPI fnTrimW(obthis* s, unsigned long count);
long QWAPI fnLen(obthis* s, unsigned long count);
long QWAPI fnLenW(obthis* s, unsigned long count);
long QWAPI fnLower(obthis* s, unsigned long count);
long QWAPI fnUpper(obthis* s, unsigned long count);
long QWAPI fnMatch(obthis* s, unsigned long count);
long QWAPI fnMatchW(obthis* s, unsigned long count);
long QWAPI fnMid(obthis* s, unsigned long count);
long QWAPI fnMidW(obthis* s, unsigned long count);
long QWAPI fnMidC(obthis* s, unsigned long count);
long QWAPI fnPos(obthis* s, unsigned long count);
long QWAPI fnPosW(obthis* s, unsigned long count);
long QWAPI fnReplace(obthis* s, unsigned long count);
long QWAPI fnReplaceW(obthis* s, unsigned long count);
long QWAPI fnRight(obthis* s, unsigned long count);
long QWAPI fnRightW(obthis* s, unsigned long count);
long QWAPI fnRightC(obthis* s, unsigned long count);
long QWAPI fnSpace(obthis* s, unsigned long count);
long QWAPI fnWordCap(obthis* s, unsigned long count);

/* ---- math: most answer a double; Int, Sign, IntHigh, IntLow an integer, Rand a long, Round and
 *      Truncate a decimal. Sqrt, Log and LogTen raise 20505 outside their domain and answer the
 *      argument; Mod raises 20501 for a zero divisor and answers null. */
long QWAPI fnAbs(obthis* s, unsigned long count);
long QWAPI fnCeiling(obthis* s, unsigned long count);
long QWAPI fnInt(obthis* s, unsigned long count);
long QWAPI fnSign(obthis* s, unsigned long count);
long QWAPI fnIntHigh(obthis* s, unsigned long count);
long QWAPI fnIntLow(obthis* s, unsigned long count);
long QWAPI fnArcCos(obthis* s, unsigned long count);
long QWAPI fnArcSin(obthis* s, unsigned long count);
long QWAPI fnArcTan(obthis* s, unsigned long count);
long QWAPI fnCos(obthis* s, unsigned long count);
long QWAPI fnSin(obthis* s, unsigned long count);
long QWAPI fnTan(obthis* s, unsigned long count);
long QWAPI fnExp(obthis* s, unsigned long count);
long QWAPI fnPi(obthis* s, unsigned long count);
long QWAPI fnSqrt(obthis* s, unsigned long count);
long QWAPI fnLog(obthis* s, unsigned long count);
long QWAPI fnLogTen(obthis* s, unsigned long count);
long QWAPI fnFact(obthis* s, unsigned long count);
long QWAPI fnMax(obthis* s, unsigned long count);
long QWAPI fnMin(obthis* s, unsigned long count);
long QWAPI fnMod(obthis* s, unsigned long count);
long QWAPI fnRand(obthis* s, unsigned long count);
long QWAPI fnRandomize(obthis* s, unsigned long count);
long QWAPI fnRound(obthis* s, unsigned long count);
long QWAPI fnTruncate(obthis* s, unsigned long count);

/* ---- dates and times */
long QWAPI fnDay(obthis* s, unsigned long count);
long QWAPI fnMonth(obthis* s, unsigned long count);
long QWAPI fnYear(obthis* s, unsigned long count);
long QWAPI fnHour(obthis* s, unsigned long count);
long QWAPI fnMinute(obthis* s, unsigned long count);
long QWAPI fnSecond(obthis* s, unsigned long count);
long QWAPI fnDayNumber(obthis* s, unsigned long count);
long QWAPI fnDayName(obthis* s, unsigned long count);
long QWAPI fnDaysAfter(obthis* s, unsigned long count);
long QWAPI fnSecondsAfter(obthis* s, unsigned long count);
long QWAPI fnRelativeDate(obthis* s, unsigned long count);
long QWAPI fnRelativeTime(obthis* s, unsigned long count);
long QWAPI fnToday(obthis* s, unsigned long count);
long QWAPI fnNow(obthis* s, unsigned long count);

QW_EXTERN_C_END

#endif
