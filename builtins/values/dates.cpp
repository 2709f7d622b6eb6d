// The date and time built-ins: the parts of a date or time, weekday numbers and names,
// differences, relative dates and times, and the current date and time. Dates and times are
// PSH_TIME records; the calendar work is the values' (shdtDayOfWeek, shdtDiffDate, shdtDiffTime,
// shdtRelativeDate, shdtNow, shdtDayName, which reads the weekday names from the runtime's string
// resources).
// Relies on the frame's argument readers and result builders.
#include <cstring>

#include "builtins/values/builtins.h"

using namespace qw::builtins;

namespace {

// Years Year answers: stored values -900 to 8099 (1000 to 9999).
constexpr int kYearStoredMin = -900, kYearStoredMax = 8099;
constexpr long kSecondsPerDay = 86400;
// The buffer the weekday name is loaded into.
constexpr size_t kDayNameSize = 16;

const PSH_TIME* record_of(const NodeArg& a) { return static_cast<const PSH_TIME*>(a.data()); }

// A part of a date or time record, with the answer of a null argument.
template <typename Part>
long part(obthis* s, long null_answer, Part of)
{
    NodeArg a(s);
    const PSH_TIME* t = record_of(a);
    if (a.null() || !t)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(null_answer));
    return return_int(s, of(*t), false);
}

// DaysAfter and SecondsAfter: the second minus the first, as a long.
long difference(obthis* s, long(QWAPI* diff)(const PSH_TIME*, const PSH_TIME*))
{
    NodeArg first(s);
    NodeArg second(s);
    const PSH_TIME *a = record_of(first), *b = record_of(second);
    if (!a || !b)
        return return_long(s, 0, true);
    return return_long(s, diff(b, a), false);
}

long now(obthis* s, unsigned short type)
{
    PSH_TIME t;
    shdtNow(&t);
    return return_time(s, type, &t, false);
}

}  // namespace

extern "C" {

long QWAPI fnDay(obthis* s, unsigned long)
{
    return part(s, 0, [](const PSH_TIME& t) { return static_cast<long>(t.day); });
}

long QWAPI fnMonth(obthis* s, unsigned long)
{
    return part(s, 0, [](const PSH_TIME& t) { return static_cast<long>(t.month) + 1; });
}

long QWAPI fnYear(obthis* s, unsigned long)
{
    return part(s, 0, [](const PSH_TIME& t) {
        return t.year >= kYearStoredMin && t.year <= kYearStoredMax ? t.year + PSH_TIME_YEAR_BASE : -1L;
    });
}

long QWAPI fnHour(obthis* s, unsigned long)
{
    return part(s, -1, [](const PSH_TIME& t) { return static_cast<long>(t.hour); });
}

long QWAPI fnMinute(obthis* s, unsigned long)
{
    return part(s, -1, [](const PSH_TIME& t) { return static_cast<long>(t.minute); });
}

long QWAPI fnSecond(obthis* s, unsigned long)
{
    return part(s, -1, [](const PSH_TIME& t) { return static_cast<long>(t.second); });
}

// 1 Sunday to 7 Saturday.
long QWAPI fnDayNumber(obthis* s, unsigned long)
{
    return part(s, 0, [](const PSH_TIME& t) { return static_cast<long>(shdtDayOfWeek(&t)) + 1; });
}

long QWAPI fnDayName(obthis* s, unsigned long)
{
    NodeArg a(s);
    const PSH_TIME* t = record_of(a);
    if (!t)
        return return_string_n(s, "", 0, true);
    char name[kDayNameSize] = "";
    shdtDayName(shdtDayOfWeek(t), name);
    return return_string_n(s, name, strlen(name), false);
}

long QWAPI fnDaysAfter(obthis* s, unsigned long) { return difference(s, shdtDiffDate); }
long QWAPI fnSecondsAfter(obthis* s, unsigned long) { return difference(s, shdtDiffTime); }

// The date n days after d, its time fields kept; a null argument, or a result outside years 1 to
// 9999, answers a zero record under the null flag.
long QWAPI fnRelativeDate(obthis* s, unsigned long)
{
    NodeArg a(s);
    int null = 0;
    const long days = ot_get_longarg(s, &null);
    const PSH_TIME* d = record_of(a);
    PSH_TIME result = {};
    if (!d || null || !shdtRelativeDate(&result, d, days))
        return return_time(s, OT_TYPE_DATE, nullptr, true);
    return return_time(s, OT_TYPE_DATE, &result, false);
}

// The time n seconds after t, held to the day (00:00:00 to 23:59:59); the microseconds are not
// carried over.
long QWAPI fnRelativeTime(obthis* s, unsigned long)
{
    NodeArg a(s);
    int null = 0;
    const long seconds = ot_get_longarg(s, &null);
    const PSH_TIME* t = record_of(a);
    if (!t || null)
        return return_time(s, OT_TYPE_TIME, nullptr, true);
    long long at = static_cast<long long>(t->hour) * 3600 + t->minute * 60 + t->second + seconds;
    if (at >= kSecondsPerDay)
        at = kSecondsPerDay - 1;
    if (at < 0)
        at = 0;
    PSH_TIME result = *t;
    result.hour = static_cast<uint8_t>(at / 3600);
    result.minute = static_cast<uint8_t>(at / 60 % 60);
    result.second = static_cast<uint8_t>(at % 60);
    result.usec = 0;
    return return_time(s, OT_TYPE_TIME, &result, false);
}

long QWAPI fnToday(obthis* s, unsigned long) { return now(s, OT_TYPE_DATE); }
long QWAPI fnNow(obthis* s, unsigned long) { return now(s, OT_TYPE_TIME); }

}  // extern "C"
