/* The scaling of date-time axes in calendar units, with the unit arithmetic it steps by: the step
 * unit and count chosen from the span of the data (or the user's round-to), the bounds rounded to
 * whole steps, the divisions counted; a value's place along the axis; the label walk. Relies on
 * the values layer's calendar (day differences, relative dates) and display formats. */
#include "graph/datetime_scale.h"

#include "graph/graph_record.h"

#include <cmath>
#include <cstring>

#include "values/formats.h"
#include "values/values.h"

namespace qw::graph {
namespace {

constexpr long kMaxDatelessHours = 128;  // a time without a date holds up to 128 hours
constexpr long kMicroseconds = 1000000;
constexpr long kSecondsPerDay = 86400;
constexpr char kGeneralFormat[] = "[General]";
// The size of the compiled mask buffer, also passed to the format compiler as its limit, so both
// uses must stay equal.
constexpr int kMaskBytes = 512;

// A missing date is marked in the year field and a missing time in the hour field, so the other
// fields mean nothing until these two have been asked.
bool hasDate(const PSH_TIME& t) { return t.year != PSH_TIME_NO_DATE; }
bool hasTime(const PSH_TIME& t) { return t.hour != PSH_TIME_NO_TIME; }

template <typename T>
int order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

void clearTime(PSH_TIME* t)
{
    t->hour = t->minute = t->second = 0;
    t->usec = 0;
}

/* The count of units per step from a span of X units: 2, 1, 0.5 or 0.2 of its power of ten. */
long decadeCount(double x)
{
    // The logarithm below has no value for zero or less.
    if (x <= 0)
        return 1;
    // For x of 1 or more, r lies from 1 up to 10. A span of 12 gives p 10 and r 1.2, so 2 units
    // per step; 45 gives 10 and 90 gives 20. A span of 3 gives 0.5, cut to 0, which
    // scaleDateTimeAxis raises to 1.
    const double p = std::pow(10.0, std::trunc(std::log10(x)));
    const double r = x / p;
    return static_cast<long>(r > 8 ? 2 * p : r > 4 ? p : r > 1.6 ? 0.5 * p : 0.2 * p);
}

/* The count of units per step for a span above one of four thresholds, largest first; else 1. */
long tieredCount(long span, const long (&above)[4], const long (&counts)[4])
{
    // The comparison is strict: with the day thresholds 56, 28, 16, 8, a span of 20 takes the
    // third count (4), and a span of exactly 16 takes the fourth (2).
    for (int k = 0; k < 4; ++k)
        if (span > above[k])
            return counts[k];
    return 1;
}

/* Seconds from b to a: whole days (none for the time type) and the time of day. */
long spanSeconds(const DateTimeScale& axis, const PSH_TIME& a, const PSH_TIME& b)
{
    // Microseconds are left out here; callers that step that finely add the difference of the usec
    // fields themselves.
    const long days = axis.data_type == kAxisTime ? 0 : shdtDiffDate(&a, &b);
    return days * kSecondsPerDay + shdtDiffTime(&a, &b);
}

/* Raises a field to the next multiple of n through the unit's adder. */
void raiseTo(PSH_TIME* t, long field, long n, long unit)
{
    // Going through the adder lets the rise carry: minute 55 with n 10 adds 5 and becomes minute 0
    // of the next hour. n must not be zero, which scaleDateTimeAxis sees to before it rounds.
    if (field % n)
        addUnits(t, unit, n - field % n);
}

// Picks the largest unit that still gives several steps over the span, trying years, months and
// days first and then hours down to microseconds. It reads the bounds before they are rounded.
void chooseStep(DateTimeScale* axis, long* n, long* unit)
{
    const PSH_TIME& lo = axis->low;
    const PSH_TIME& hi = axis->high;
    // A round-to of the user wins over the span. Its fraction is dropped, so 2.5 steps by 2 units.
    if (axis->round_to > 0) {
        *n = static_cast<long>(axis->round_to);
        *unit = axis->round_to_unit;
        return;
    }
    if (axis->data_type == kAxisDate || axis->data_type == kAxisDateTime) {
        const long d = shdtDiffDate(&hi, &lo);
        if (d > 1461) {
            const long years = (d - (d / 365) % 4 - 1) / 365 + 1;
            *n = decadeCount(years);
            *unit = kUnitYears;
            return;
        }
        if (d > 122) {
            // Months are estimated at 30.5 days and rounded up: 400 days give 399 / 30.5 = 13,
            // plus 1 is 14, so steps of 2 months.
            const long months = 1 + static_cast<long>((d - 1) / 30.5);
            *n = months > 32 ? 6 : months > 16 ? 4 : months > 8 ? 2 : 1;
            *unit = kUnitMonths;
            return;
        }
        // A pure date axis stops at days however short its span, as it has no time of day to
        // divide; a date-time axis of 4 days or less goes on to the finer units.
        if (d > 4 || axis->data_type == kAxisDate) {
            *n = tieredCount(d, {56, 28, 16, 8}, {14, 7, 4, 2});
            *unit = kUnitDays;
            return;
        }
    }
    const long s = spanSeconds(*axis, hi, lo);
    // Subtracting 1 before the division and adding 1 after it rounds a part of an hour up: 30
    // hours are 108000 seconds, (107999 / 3600) + 1 = 30, so steps of 4 hours. Minutes work the
    // same way.
    if (s > 14400) {
        *n = tieredCount((s - 1) / 3600 + 1, {48, 32, 16, 8}, {12, 6, 4, 2});
        *unit = kUnitHours;
    } else if (s > 240) {
        *n = tieredCount((s - 1) / 60 + 1, {160, 40, 16, 8}, {30, 10, 5, 2});
        *unit = kUnitMinutes;
    } else if (s > 4) {
        *n = tieredCount(s, {160, 40, 16, 8}, {30, 10, 5, 2});
        *unit = kUnitSeconds;
    } else {
        *n = decadeCount(static_cast<double>(s) * kMicroseconds + hi.usec - lo.usec);
        *unit = kUnitMicroseconds;
    }
}

// The maximum is rounded up: when clearing its smaller fields drops a part of it, it first moves
// on by one unit, so that the axis still reaches the largest value.
void roundBounds(DateTimeScale* axis, long n, long unit)
{
    PSH_TIME& lo = axis->low;
    PSH_TIME& hi = axis->high;
    const bool date_only = axis->data_type == kAxisDate;
    // The time fields of a date axis are left as they are, including a mark that there is no time.
    auto clear = [&](PSH_TIME* t) {
        if (!date_only)
            clearTime(t);
    };
    // Taken before any field is cleared, because afterwards a dropped time of day could no longer
    // be seen.
    const bool has_time_of_day = !date_only && (hi.hour || hi.minute || hi.second || hi.usec);
    switch (unit) {
    case kUnitYears:
        lo.month = 0;
        lo.day = 1;
        clear(&lo);
        // Months count from 0 and days from 1, so this asks whether the maximum is anything but
        // the start of a year. With a minimum in 2001 and steps of 5, March 2007 moves to January
        // 2008, 7 years on, and is then raised by 3 to 2011.
        if (hi.month != 0 || hi.day != 1 || has_time_of_day) {
            addYears(&hi, 1);
            hi.month = 0;
            hi.day = 1;
        }
        clear(&hi);
        // Years are counted from the minimum, not from year zero, so that the range holds a whole
        // number of steps.
        raiseTo(&hi, hi.year - lo.year, n, kUnitYears);
        break;
    case kUnitMonths:
        lo.day = 1;
        clear(&lo);
        // Lowers the month to a multiple of n within its year: month 7 with n 4 becomes month 4.
        lo.month = static_cast<uint8_t>(lo.month - lo.month % n);
        if (hi.day != 1 || has_time_of_day) {
            hi.day = 1;
            addMonths(&hi, 1);
        }
        clear(&hi);
        // The maximum is raised to a multiple within its year too, and may carry: month 10 with n
        // 4 gains 2 and becomes month 0 of the next year.
        raiseTo(&hi, hi.month, n, kUnitMonths);
        break;
    case kUnitDays:
        clear(&lo);
        if (has_time_of_day)
            addDays(&hi, 1);
        clear(&hi);
        raiseTo(&hi, shdtDiffDate(&hi, &lo), n, kUnitDays);
        break;
    case kUnitHours: {
        // From hours down, only the maximum is rounded. The minimum stays as given: an automatic
        // scale has already put it at midnight, and a manual one keeps the user's time.
        const bool part = hi.minute || hi.second || hi.usec;
        hi.minute = hi.second = 0;
        hi.usec = 0;
        if (part)
            addHours(&hi, 1);
        // Hour 22 with n 12 gains 2: a record with a date moves to hour 0 of the next day, one
        // without a date holds hour 24.
        raiseTo(&hi, hi.hour, n, kUnitHours);
        break;
    }
    case kUnitMinutes: {
        const bool part = hi.second || hi.usec;
        hi.second = 0;
        hi.usec = 0;
        if (part)
            addMinutes(&hi, 1);
        raiseTo(&hi, hi.minute, n, kUnitMinutes);
        break;
    }
    case kUnitSeconds: {
        const bool part = hi.usec != 0;
        hi.usec = 0;
        if (part)
            addSeconds(&hi, 1);
        raiseTo(&hi, hi.second, n, kUnitSeconds);
        break;
    }
    case kUnitMicroseconds:
        raiseTo(&hi, hi.usec, n, kUnitMicroseconds);
        break;
    default:
        break;
    }
}

// Expects bounds already rounded by roundBounds; the integer divisions drop any remainder. January
// 2001 to January 2002 in steps of 2 months is 12 / 2 = 6 divisions.
long countDivisions(const DateTimeScale& axis, long n, long unit)
{
    const PSH_TIME& lo = axis.low;
    const PSH_TIME& hi = axis.high;
    const long s = spanSeconds(axis, hi, lo);
    switch (unit) {
    case kUnitYears: return (hi.year - lo.year) / n;
    case kUnitMonths: return ((hi.year - lo.year) * 12 - lo.month + hi.month) / n;
    case kUnitDays: return (axis.data_type == kAxisTime ? 0 : shdtDiffDate(&hi, &lo)) / n;
    case kUnitHours: return s / 3600 / n;
    case kUnitMinutes: return s / 60 / n;
    case kUnitSeconds: return s / n;
    case kUnitMicroseconds:
        // Widened first, since a user's round-to can ask for microseconds over a long span, and an
        // hour of them is already more than a 32-bit long holds.
        return static_cast<long>((static_cast<long long>(s) * kMicroseconds + hi.usec - lo.usec) / n);
    default: return axis.divisions;
    }
}

int monthLength(const PSH_TIME& t)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The stored year is an offset, so the base is added before the leap year rule is applied.
    // Month 1 is February.
    const int year = t.year + PSH_TIME_YEAR_BASE;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return t.month == 1 && leap ? 29 : kDays[t.month % 12];
}

/* The seconds from b to a along an axis stepping by hours or finer: days when neither lacks a
 * date, the time of day and the microseconds. */
double fineSpan(const PSH_TIME& a, const PSH_TIME& b)
{
    // When either record lacks a date, the days count as zero and only the times of day are
    // compared.
    const double days = hasDate(a) && hasDate(b) ? static_cast<double>(shdtDiffDate(&a, &b)) * kSecondsPerDay : 0.0;
    return days + shdtDiffTime(&a, &b) + (a.usec - b.usec) * 1e-6;
}

/* The seconds from b to a along an axis stepping by days: days, and the time of day when both
 * have one. */
double daySpan(const PSH_TIME& a, const PSH_TIME& b)
{
    return static_cast<double>(shdtDiffDate(&a, &b)) * kSecondsPerDay +
           (hasTime(a) && hasTime(b) ? shdtDiffTime(&a, &b) : 0);
}

}  // namespace

long addYears(PSH_TIME* t, long count)
{
    t->year = static_cast<int16_t>(t->year + count);
    return 0;
}

long addMonths(PSH_TIME* t, long count)
{
    // The carry works upward only, so count must not be negative. Month 10 plus 5 is 15: month 3
    // of the next year.
    const long m = t->month + count;
    if (m < 12) {
        t->month = static_cast<uint8_t>(m);
        return 0;
    }
    t->month = static_cast<uint8_t>(m % 12);
    return addYears(t, m / 12);
}

long addDays(PSH_TIME* t, long count)
{
    // The shifted date goes to a separate record and is copied back only on success, so a failed
    // shift leaves the record as it was.
    PSH_TIME moved;
    if (shdtRelativeDate(&moved, t, count))
        *t = moved;
    return 0;
}

long addHours(PSH_TIME* t, long count)
{
    const long h = t->hour + count;
    // Only a record with a date can turn hours into days: 23 plus 5 becomes hour 4 of the next
    // day, while without a date it stays hour 28.
    if (h >= 24 && hasDate(*t)) {
        t->hour = static_cast<uint8_t>(h % 24);
        return addDays(t, h / 24);
    }
    if (h > kMaxDatelessHours)
        return -1;
    t->hour = static_cast<uint8_t>(h);
    return 0;
}

long addMinutes(PSH_TIME* t, long count)
{
    const long m = t->minute + count;
    if (m < 60) {
        t->minute = static_cast<uint8_t>(m);
        return 0;
    }
    // The minute is stored before the carry is tried, so when addHours answers -1 the record is
    // already partly changed. A caller that needs the old value must step a copy, as
    // nextDateTimeLabel does.
    t->minute = static_cast<uint8_t>(m % 60);
    return addHours(t, m / 60);
}

long addSeconds(PSH_TIME* t, long count)
{
    const long s = t->second + count;
    if (s < 60) {
        t->second = static_cast<uint8_t>(s);
        return 0;
    }
    t->second = static_cast<uint8_t>(s % 60);
    return addMinutes(t, s / 60);
}

long addMicroseconds(PSH_TIME* t, long count)
{
    const long u = t->usec + count;
    if (u < kMicroseconds) {
        t->usec = u;
        return 0;
    }
    t->usec = u % kMicroseconds;
    return addSeconds(t, u / kMicroseconds);
}

long addUnits(PSH_TIME* t, long unit, long count)
{
    switch (unit) {
    case kUnitYears: return addYears(t, count);
    case kUnitMonths: return addMonths(t, count);
    case kUnitDays: return addDays(t, count);
    case kUnitHours: return addHours(t, count);
    case kUnitMinutes: return addMinutes(t, count);
    case kUnitSeconds: return addSeconds(t, count);
    case kUnitMicroseconds: return addMicroseconds(t, count);
    default: return -1;
    }
}

int compareDateTime(const PSH_TIME& a, const PSH_TIME& b)
{
    if (hasDate(a) && hasDate(b)) {
        if (int c = order(a.year, b.year))
            return c;
        if (int c = order(a.month, b.month))
            return c;
        if (int c = order(a.day, b.day))
            return c;
    }
    // A date without a time therefore equals any date-time of the same day.
    if (!hasTime(a) || !hasTime(b))
        return 0;
    if (int c = order(a.hour, b.hour))
        return c;
    if (int c = order(a.minute, b.minute))
        return c;
    if (int c = order(a.second, b.second))
        return c;
    return order(a.usec, b.usec);
}

long scaleDateTimeAxis(DateTimeScale* axis, const PSH_TIME* low, const PSH_TIME* high)
{
    // An automatic scale replaces bounds already there with those of the data; manual bounds are
    // used as they stand, and low and high may then be null.
    if (axis->automatic || !axis->has_bounds) {
        if (!low || !high)
            return 1;
        axis->low = *low;
        axis->high = *high;
        axis->has_bounds = true;
        if (axis->data_type != kAxisDate)
            clearTime(&axis->low);  // the minimum from midnight of its day
    }
    // Equal bounds would leave an empty span with nothing to divide, so the maximum moves on by 12
    // hours or 6 months.
    if (compareDateTime(axis->low, axis->high) == 0) {
        if (axis->data_type == kAxisTime)
            addHours(&axis->high, 12);
        else
            addMonths(&axis->high, 6);
    }
    long n = 0, unit = kUnitNone;
    chooseStep(axis, &n, &unit);
    if (n < 1)
        n = 1;  // a step of no units would divide by zero
    axis->step_unit = unit;
    roundBounds(axis, n, unit);
    // Counted only after the rounding has moved the bounds. A division count set by the user
    // replaces the computed one but leaves the step itself unchanged.
    axis->divisions = axis->major_divisions > 0 ? axis->major_divisions : countDivisions(*axis, n, unit);
    axis->major_step = static_cast<double>(n);
    // In step units: a step of 6 months with 3 minor divisions gives a minor step of 2.
    if (axis->minor_divisions > 0)
        axis->minor_step = static_cast<double>(n) / axis->minor_divisions;
    return 0;
}

long dateTimeToPos(const DateTimeScale& axis, long from, long to, const PSH_TIME* value)
{
    if (!value)
        return from;
    const PSH_TIME& lo = axis.low;
    const PSH_TIME& hi = axis.high;
    const PSH_TIME& v = *value;
    if (compareDateTime(v, lo) < 0)
        return from;
    if (compareDateTime(v, hi) > 0)
        return to;
    double span = 0, part = 0;
    switch (axis.step_unit) {
    case kUnitYears:
        // Measured in days, so a value inside a year lands in proportion and a leap year is
        // slightly wider.
        span = shdtDiffDate(&hi, &lo);
        part = shdtDiffDate(&v, &lo);
        break;
    case kUnitMonths:
        span = (hi.year * 12 + hi.month) - (lo.year * 12 + lo.month);
        // Each month has the same width, and the day adds its share of the month: the 16th of a
        // 28-day February adds 15 / 28, about 0.54.
        part = (v.year - lo.year) * 12 + v.month - lo.month + (v.day - 1) / static_cast<double>(monthLength(v));
        break;
    case kUnitDays:
        span = daySpan(hi, lo);
        part = daySpan(v, lo);
        break;
    case kUnitHours:
    case kUnitMinutes:
    case kUnitSeconds:
    case kUnitMicroseconds:
        span = fineSpan(hi, lo);
        part = fineSpan(v, lo);
        break;
    default:
        return from;
    }
    if (std::fabs(span) < 1e-7)
        return from;
    // The cast cuts toward zero, so the half must have the sign of the distance. From 300 to 100,
    // a third of the way is -66.67, less 0.5 is -67.17, cut to -67: position 233.
    const double h = from > to ? -0.5 : 0.5;
    return static_cast<long>(part / span * (to - from) + h) + from;
}

bool nextDateTimeLabel(const DateTimeScale& axis, PSH_TIME* current)
{
    if (axis.step_unit < kUnitYears || axis.step_unit > kUnitMicroseconds)
        return false;
    // Stepping a copy keeps the current label intact when the step fails or passes the maximum. A
    // label exactly on the maximum is still given.
    PSH_TIME next = *current;
    if (addUnits(&next, axis.step_unit, static_cast<long>(axis.major_step + 0.5)) != 0)
        return false;
    if (compareDateTime(next, axis.high) > 0)
        return false;
    *current = next;
    return true;
}

long scaleGraphDateTimeAxis(const Graph* g, long axis, DateTimeScale* out)
{
    if (!g || (axis != 1 && axis != 2) || g->settings[kSetSeriesType + axis] != kTypeDateTime)
        return -1;
    const Axis& a = g->axes[axis];
    *out = DateTimeScale{};
    out->automatic = a.settings[kAxisAutoScale] != 0;
    out->round_to = a.round_to;
    out->round_to_unit = a.settings[kAxisRoundToUnit];
    out->major_divisions = static_cast<int>(a.settings[kAxisMajorDivs]);
    out->minor_divisions = static_cast<int>(a.settings[kAxisMinorDivs]);
    // Manual bounds count only as a pair; with just one of them set, the scale takes both from the
    // data.
    if (a.has_min_time && a.has_max_time) {
        out->has_bounds = true;
        out->low = a.min_time;
        out->high = a.max_time;
    }
    // These point into the graph's own items and are copied by scaleDateTimeAxis only when the
    // bounds come from the data.
    const PSH_TIME* low = nullptr;
    const PSH_TIME* high = nullptr;
    bool dates = false, times = false;
    for (const Series& s : g->series)
        for (const Item& it : s.items) {
            const Value& v = axis == 1 ? it.x : it.y;
            // The null flag drops a point only on the value axis; on axis 1 its x still widens the
            // range.
            if ((axis == 2 && it.null) || v.type != kTypeDateTime)
                continue;
            dates |= v.time.year != PSH_TIME_NO_DATE;
            times |= v.time.hour != PSH_TIME_NO_TIME;
            if (!low || compareDateTime(v.time, *low) < 0)
                low = &v.time;
            if (!high || compareDateTime(v.time, *high) > 0)
                high = &v.time;
        }
    // A mixture of dates and times, records holding both, or no data at all give the date-time
    // type.
    out->data_type = dates && !times ? kAxisDate : times && !dates ? kAxisTime : kAxisDateTime;
    return scaleDateTimeAxis(out, low, high);
}

char* formatGeneralNumber(char* buffer, size_t size, double number)
{
    if (!buffer || size == 0)
        return nullptr;
    unsigned char mask[kMaskBytes];
    std::memset(mask, 0, sizeof mask);
    if (shformatCmplNumericMask(mask, kGeneralFormat, kMaskBytes) != SHFORMAT_OK)
        return nullptr;
    shformatDouble(buffer, static_cast<int>(size), mask, number, 0);
    return buffer;
}

}  // namespace qw::graph
