/* Date-time axes: the unit arithmetic that steps a PSH_TIME record by years, months, days, hours,
 * minutes, seconds or microseconds (each unit carrying its overflow into the next larger one),
 * the scaling of an axis whose data type is a date-time, date or time (a step unit and a count of
 * units per step, bounds rounded to whole steps, the number of divisions), the place of a value
 * along such an axis and the walk from label to label; and the number text of the general
 * display format. Shares the numeric scaling's settings and results (axis_scale.h). Internal to
 * the graph engine. */
#ifndef QW_GRAPH_DATETIME_SCALE_H
#define QW_GRAPH_DATETIME_SCALE_H

#include <stddef.h>

#include "foundation/foundation.h"
#include "graph/axis_scale.h"

namespace qw::graph {

/* Step and round-to units: 1 years to 7 microseconds; 0, 8 and 9 step nothing. */
enum DateTimeUnit : long {
    kUnitNone = 0, kUnitYears = 1, kUnitMonths = 2, kUnitDays = 3, kUnitHours = 4, kUnitMinutes = 5,
    kUnitSeconds = 6, kUnitMicroseconds = 7
};
/* Data types of a date-time axis. */
enum DateTimeType : long { kAxisDateTime = 3, kAxisDate = 4, kAxisTime = 5 };

/* Each adds count units to the record in place: 0; addHours answers -1 (and changes nothing) when
 * a record without a date would pass 128 hours. */
long addYears(PSH_TIME* t, long count);
long addMonths(PSH_TIME* t, long count);
long addDays(PSH_TIME* t, long count);
long addHours(PSH_TIME* t, long count);
long addMinutes(PSH_TIME* t, long count);
long addSeconds(PSH_TIME* t, long count);
long addMicroseconds(PSH_TIME* t, long count);
/* count units of a unit; -1 for a unit outside 1 to 7. */
long addUnits(PSH_TIME* t, long unit, long count);
/* <0, 0, >0: dates by year, month and day when both have one; then, when both have a time, by
 * time of day and microseconds; otherwise equal. */
int compareDateTime(const PSH_TIME& a, const PSH_TIME& b);

struct DateTimeScale : AxisScale {
    long data_type = kAxisDateTime;
    long round_to_unit = kUnitNone;
    /* manual bounds (with automatic off), or computed */
    bool has_bounds = false;
    PSH_TIME low{};
    PSH_TIME high{};
    /* computed: the unit of a step; major_step holds the units per step */
    long step_unit = kUnitNone;
};

/* Scales the axis for data from low to high (either may be null): 0, or 1 when the bounds
 * must come from the data and a value is missing. */
long scaleDateTimeAxis(DateTimeScale* axis, const PSH_TIME* low, const PSH_TIME* high);
/* The coordinate of a value between from (the axis minimum) and to (its maximum): from for a null
 * value, a value before the minimum or an empty span; to for a value after the maximum. */
long dateTimeToPos(const DateTimeScale& axis, long from, long to, const PSH_TIME* value);
/* The label after current (the first is the minimum): false when it would pass the maximum or
 * the axis steps by no unit. */
bool nextDateTimeLabel(const DateTimeScale& axis, PSH_TIME* current);

struct Graph;
/* The date-time scale of axis 1 (the x axis of a scatter graph) or 2 (the values) from the date-times
 * the graph's points hold there and the axis's settings (automatic or manual bounds, round-to and
 * its unit, divisions); the data type follows the values (dates, times, or both). 0; 1 when an
 * automatic scale has no data; -1 for another axis or one that holds no date-times. */
long scaleGraphDateTimeAxis(const Graph* g, long axis, DateTimeScale* out);

/* The number in the general display format ("[General]"): the buffer, or null when the format
 * cannot be compiled. */
char* formatGeneralNumber(char* buffer, size_t size, double number);

}  // namespace qw::graph

#endif
