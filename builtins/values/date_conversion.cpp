// Date, Time and DateTime of any value or of their parts. Texts are parsed with the values' date
// parser (the order of day, month and year from the [intl] setting); a blob of at least 12 bytes
// is its text up to the first zero byte parsed as a date and time, or else its first 12 bytes as
// a date-time record. What gives no value answers 1900-01-01 (Date), 00:00:00 (Time) or the
// record of all-zero parts (DateTime), not null; only a null first argument gives null.
// Relies on the frame and the values' date records (values/values.h).
#include "builtins/values/builtins.h"

#include <cstdio>
#include <cstring>

#include "values/values.h"

namespace {

using namespace qw::builtins;

constexpr unsigned long kTimeRecordBytes = sizeof(PSH_TIME);
static_assert(kTimeRecordBytes == 12, "a date-time record is 12 bytes");

// The date 1900-01-01 at 00:00:00: every field zero but the day.
PSH_TIME first_day()
{
    PSH_TIME t = {};
    t.day = 1;
    return t;
}

bool is_time_type(unsigned short type)
{
    return type == OT_TYPE_DATE || type == OT_TYPE_TIME || type == OT_TYPE_DATETIME;
}

// A blob's value: its text parsed as a date and time, else its first 12 bytes as they stand.
bool from_blob(obthis* s, const void* data, PSH_TIME& out)
{
    const BlobView view = blob_view(data);
    if (!view.bytes || view.size < kTimeRecordBytes)
        return false;
    char* text = blob_text(s, data);
    PSH_TIME parsed = {};
    const bool ok = text && shdtParse(&parsed, text, SHDT_MODE_DATETIME) == 0;
    give_back(s, text);
    if (ok)
        out = parsed;
    else
        std::memcpy(&out, view.bytes, kTimeRecordBytes);
    return true;
}

// The record behind a date, time or datetime node (the node's data released).
PSH_TIME record_of(obthis* s, OT_DATA_NODE* node)
{
    PSH_TIME t = {};
    if (const void* p = ot_get_valptr(s, node))
        std::memcpy(&t, p, sizeof t);
    release(s, node);
    return t;
}

PSH_TIME time_part(const PSH_TIME& t)
{
    PSH_TIME out;
    shdtBuildTime(&out, 0, 0, 0, t.hour, t.minute, t.second, t.usec);
    return out;
}

PSH_TIME date_part(const PSH_TIME& t)
{
    PSH_TIME out = {};
    out.year = t.year;
    out.month = t.month;
    out.day = t.day;
    return out;
}

bool has_date(const PSH_TIME& t) { return t.year != PSH_TIME_NO_DATE; }

// Date of one value: true with the date when it converts.
bool date_of(obthis* s, OT_DATA_NODE* node, PSH_TIME& out)
{
    PSH_TIME t = {};
    bool ok = false;
    if (ot_node_is_array(node) || ot_type_is_class(node->type)) {
        release(s, node);
    } else if (node->type == OT_TYPE_STRING) {
        const char* text = static_cast<const char*>(ot_get_valptr(s, node));
        ok = text && shdtParse(&t, text, SHDT_MODE_DATE) == 0;
        release(s, node);
    } else if (node->type == OT_TYPE_BLOB) {
        ok = from_blob(s, ot_get_valptr(s, node), t);
        release(s, node);
    } else if (is_time_type(node->type)) {
        t = record_of(s, node);
        ok = has_date(t);
    } else {
        release(s, node);
    }
    if (ok)
        out = date_part(t);
    return ok && has_date(out);
}

// Date(year, month, day): the parts written as a date text and parsed, so that an impossible
// day gives no value.
bool date_of_parts(long year, long month, long day, PSH_TIME& out)
{
    char text[48];
    std::snprintf(text, sizeof text, "%04ld/%2ld/%2ld", year, month & 0xFF, day & 0xFF);
    PSH_TIME t = {};
    if (shdtParse(&t, text, SHDT_MODE_DATE) != 0)
        return false;
    out = date_part(t);
    return true;
}

constexpr long kMaxHour = 23, kMaxMinute = 59, kMaxSecond = 59, kMaxUsec = 999999;

}  // namespace

extern "C" {

long QWAPI fnDate(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    PSH_TIME value = first_day();
    if (argc >= 3) {
        int year_null = 0, month_null = 0, day_null = 0;
        const long year = ot_get_intarg(s, &year_null);
        const long month = ot_get_intarg(s, &month_null);
        const long day = ot_get_intarg(s, &day_null);
        if (year_null)
            return return_time(s, OT_TYPE_DATE, nullptr, true);
        PSH_TIME t;
        if (!month_null && !day_null && date_of_parts(year, month, day, t))
            value = t;
        return return_time(s, OT_TYPE_DATE, &value, false);
    }
    OT_DATA_NODE* node = ot_get_next_evaled_arg(s);
    if (!node || ot_node_is_null(node)) {
        release(s, node);
        return return_time(s, OT_TYPE_DATE, nullptr, true);
    }
    PSH_TIME t;
    if (date_of(s, node, t))
        value = t;
    return return_time(s, OT_TYPE_DATE, &value, false);
}

long QWAPI fnTime(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    PSH_TIME value = {};
    if (argc >= 3) {
        int hour_null = 0, minute_null = 0, second_null = 0, usec_null = 0;
        const long hour = ot_get_intarg(s, &hour_null) & 0xFF;
        const long minute = ot_get_intarg(s, &minute_null);
        const long second = ot_get_intarg(s, &second_null);
        const long usec = argc > 3 ? ot_get_longarg(s, &usec_null) : 0;
        if (hour_null)
            return return_time(s, OT_TYPE_TIME, nullptr, true);
        const bool fits = hour <= kMaxHour && minute >= 0 && minute <= kMaxMinute && second >= 0 &&
                          second <= kMaxSecond && usec >= 0 && usec <= kMaxUsec;
        if (fits && !minute_null && !second_null && !usec_null)
            shdtBuildTime(&value, 0, 0, 0, static_cast<int>(hour), static_cast<int>(minute),
                          static_cast<int>(second), usec);
        return return_time(s, OT_TYPE_TIME, &value, false);
    }
    OT_DATA_NODE* node = ot_get_next_evaled_arg(s);
    if (!node || ot_node_is_null(node)) {
        release(s, node);
        return return_time(s, OT_TYPE_TIME, nullptr, true);
    }
    if (ot_node_is_array(node) || ot_type_is_class(node->type)) {
        release(s, node);
    } else if (node->type == OT_TYPE_STRING) {
        const char* text = static_cast<const char*>(ot_get_valptr(s, node));
        PSH_TIME t = {};
        if (text && shdtParse(&t, text, SHDT_MODE_TIME) == 0)
            value = t;
        release(s, node);
    } else if (node->type == OT_TYPE_BLOB) {
        PSH_TIME t;
        if (from_blob(s, ot_get_valptr(s, node), t))
            value = t;
        release(s, node);
    } else if (is_time_type(node->type)) {
        value = time_part(record_of(s, node));
    } else {
        release(s, node);
    }
    return return_time(s, OT_TYPE_TIME, &value, false);
}

long QWAPI fnDateTime(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    if (argc >= 2) {
        OT_DATA_NODE* date = ot_get_next_evaled_arg(s);
        const bool date_null = !date || ot_node_is_null(date) || !is_time_type(date->type) || ot_node_is_array(date);
        const PSH_TIME d = date_null ? PSH_TIME{} : record_of(s, date);
        if (date_null)
            release(s, date);
        OT_DATA_NODE* time = ot_get_next_evaled_arg(s);
        const bool time_null = !time || ot_node_is_null(time) || !is_time_type(time->type) || ot_node_is_array(time);
        const PSH_TIME t = time_null ? PSH_TIME{} : record_of(s, time);
        if (time_null)
            release(s, time);
        if (date_null || time_null)
            return return_time(s, OT_TYPE_DATETIME, nullptr, true);
        PSH_TIME value = date_part(d);
        value.hour = t.hour;
        value.minute = t.minute;
        value.second = t.second;
        value.usec = t.usec;
        return return_time(s, OT_TYPE_DATETIME, &value, false);
    }
    OT_DATA_NODE* node = ot_get_next_evaled_arg(s);
    if (!node || ot_node_is_null(node)) {
        release(s, node);
        return return_time(s, OT_TYPE_DATETIME, nullptr, true);
    }
    PSH_TIME value;
    shdtBuildTime(&value, 0, 0, 0, 0, 0, 0, 0);
    if (ot_node_is_array(node) || ot_type_is_class(node->type)) {
        release(s, node);
    } else if (node->type == OT_TYPE_BLOB) {
        PSH_TIME t;
        const bool ok = from_blob(s, ot_get_valptr(s, node), t);
        release(s, node);
        return return_time(s, OT_TYPE_DATETIME, ok ? &t : nullptr, !ok);
    } else if (node->type == OT_TYPE_DATE) {
        value = date_part(record_of(s, node));
    } else if (node->type == OT_TYPE_TIME) {
        value = time_part(record_of(s, node));
    } else if (node->type == OT_TYPE_DATETIME) {
        value = record_of(s, node);
    } else {
        release(s, node);
    }
    return return_time(s, OT_TYPE_DATETIME, &value, false);
}

}  // extern "C"
