/* The values of the graph's axes: conversion from the value nodes that callers hand over, their
 * label texts, their order and their reading as numbers; their texts through display masks, texts
 * read into values, and the kind of a date-time. */
#include "graph/graph_record.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "values/formats.h"
#include "values/values.h"

namespace qw::graph {
namespace {

// Value node types: the grid's (4 number, 6 text, 13 time, 14 date) are the script's own codes,
// whose other number and date types come from scripts' graph functions.
constexpr uint16_t kNodeNull = 1;
constexpr uint16_t kNodeInt = 1, kNodeLong = 2, kNodeReal = 3, kNodeNumber = 4, kNodeDecimal = 5, kNodeText = 6,
                   kNodeUInt = 9, kNodeULong = 10, kNodeDate = 12, kNodeTime = 13, kNodeDateTime = 14;

long timeKey(const PSH_TIME& t, bool date)
{
    return date ? (static_cast<long>(t.year) * 12 + t.month) * 31 + t.day
                : (static_cast<long>(t.hour) * 60 + t.minute) * 60 + t.second;
}

template <typename T>
int order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

std::string valueText(const Value& v)
{
    char buffer[64];
    switch (v.type) {
    case kTypeNumber:
        std::snprintf(buffer, sizeof buffer, "%g", v.number);
        return buffer;
    case kTypeDateTime: {
        std::string text;
        if (v.has_date) {
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", v.time.year + PSH_TIME_YEAR_BASE,
                          v.time.month + 1, v.time.day);
            text = buffer;
        }
        if (v.has_time) {
            std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", v.time.hour, v.time.minute, v.time.second);
            text += text.empty() ? "" : " ";
            text += buffer;
        }
        return text;
    }
    default:
        return v.text;
    }
}

int valueCompare(const Value& a, const Value& b)
{
    if (a.type != b.type)
        return order(a.type, b.type);
    switch (a.type) {
    case kTypeNumber:
        return order(a.number, b.number);
    case kTypeDateTime: {
        if (int c = order(a.has_date ? timeKey(a.time, true) : 0L, b.has_date ? timeKey(b.time, true) : 0L))
            return c;
        if (int c = order(a.has_time ? timeKey(a.time, false) : -1L, b.has_time ? timeKey(b.time, false) : -1L))
            return c;
        return order(a.time.usec, b.time.usec);
    }
    default:
        return order(std::strcmp(a.text.c_str(), b.text.c_str()), 0);
    }
}

bool valueNumber(const Value& v, double* out)
{
    switch (v.type) {
    case kTypeNumber:
        *out = v.number;
        return true;
    case kTypeString: {
        const char* text = v.text.c_str();
        char* end = nullptr;
        errno = 0;
        const double d = std::strtod(text, &end);
        while (end && *end == ' ')
            ++end;
        if (end == text || !end || *end || errno == ERANGE)
            return false;
        *out = d;
        return true;
    }
    default:
        return false;
    }
}

long dateTimeKind(const PSH_TIME& t)
{
    const bool date = t.year != PSH_TIME_NO_DATE, time = t.hour != PSH_TIME_NO_TIME;
    return date && !time ? 4 : !date && time ? 5 : 3;
}

const char* formatForKind(const char* format, long kind)
{
    static const char kTime[] = "[TIME]", kGeneral[] = "[General]";
    if (format && kind == 5 && lstrcmpiA(format, kGeneral) == 0)
        return kTime;
    if (format && kind != 5 && lstrcmpiA(format, kTime) == 0)
        return kGeneral;
    return format;
}

std::string valueFormat(const Value& v, const void* mask)
{
    char buffer[1024];
    buffer[0] = '\0';
    const bool masked = mask && *static_cast<const unsigned char*>(mask);
    switch (v.type) {
    case kTypeNumber:
        if (masked)
            shformatDouble(buffer, sizeof buffer - 1, mask, v.number, 0);
        else
            // Half up, then cut toward zero (-2.7 gives -2), over the whole range of doubles.
            snprintf(buffer, sizeof buffer, "%.0f", std::trunc(v.number + 0.5) + 0.0);
        return buffer;
    case kTypeDateTime: {
        const PSH_TIME& t = v.time;
        if (masked)
            shformatDateTime(buffer, sizeof buffer - 1, mask, &t, 0);
        else
            wsprintfA(buffer, "%ld/%d/%d %d:%d %d.%d", static_cast<long>(t.year) + PSH_TIME_YEAR_BASE, t.month + 1,
                      t.day, t.hour, t.minute, t.second, static_cast<int>(t.usec));
        return buffer;
    }
    default:
        if (!masked)
            return v.text;
        shformatString(buffer, sizeof buffer - 1, mask, v.text.c_str(), 0);
        return buffer;
    }
}

long valueParse(Value* v, const char* text)
{
    if (!text)
        text = "";
    switch (v->type) {
    case kTypeNumber: {
        char* end = nullptr;
        errno = 0;
        const double d = std::strtod(text, &end);
        if (end == text)
            return -1;
        if (*end)
            return -2;
        if (errno == ERANGE)
            return -3;
        v->number = d;
        return 0;
    }
    case kTypeDateTime: {
        static const int kModes[] = {SHDT_MODE_TIME, SHDT_MODE_DATE, SHDT_MODE_DATETIME};
        for (int mode : kModes) {
            PSH_TIME t{};
            t.year = PSH_TIME_NO_DATE;
            t.hour = PSH_TIME_NO_TIME;
            if (shdtParse(&t, text, mode) == 0) {
                v->time = t;
                v->has_date = t.year != PSH_TIME_NO_DATE;
                v->has_time = t.hour != PSH_TIME_NO_TIME;
                return 0;
            }
        }
        return -1;
    }
    default:
        v->text = text;
        return 0;
    }
}

long nodeDataType(const BGR_VALUE_NODE& node)
{
    switch (node.type) {
    case kNodeInt: case kNodeLong: case kNodeReal: case kNodeNumber: case kNodeDecimal: case kNodeUInt:
    case kNodeULong:
        return kTypeNumber;
    case kNodeText: return kTypeString;
    case kNodeDate: case kNodeTime: case kNodeDateTime: return kTypeDateTime;
    default: return 0;
    }
}

bool nodeValue(const BGR_VALUE_NODE& node, Value* out)
{
    if (node.flags & kNodeNull)
        return false;
    *out = Value{};
    out->type = nodeDataType(node);
    const uintptr_t word = reinterpret_cast<uintptr_t>(node.data);
    switch (node.type) {
    case kNodeInt:
        out->number = static_cast<int16_t>(word);
        return true;
    case kNodeUInt:
        out->number = static_cast<uint16_t>(word);
        return true;
    case kNodeLong:
        out->number = static_cast<int32_t>(word);
        return true;
    case kNodeULong:
        out->number = static_cast<uint32_t>(word);
        return true;
    case kNodeReal: {
        float f;
        const uint32_t bits = static_cast<uint32_t>(word);
        std::memcpy(&f, &bits, sizeof f);
        out->number = f;
        return true;
    }
    default:
        break;
    }
    if (!node.data)
        return false;
    switch (node.type) {
    case kNodeNumber:
        out->number = *static_cast<const double*>(node.data);
        return true;
    case kNodeDecimal:
        ConvDecToDouble(&out->number, static_cast<const PSH_DEC*>(node.data));
        return true;
    case kNodeText:
        out->text = static_cast<const char*>(node.data);
        return true;
    case kNodeDate:
    case kNodeTime:
    case kNodeDateTime: {
        const PSH_TIME& t = *static_cast<const PSH_TIME*>(node.data);
        out->time = t;
        out->has_date = node.type != kNodeTime && t.year != PSH_TIME_NO_DATE;
        // a date carries a time only when it has one other than midnight
        out->has_time = t.hour != PSH_TIME_NO_TIME &&
                        (node.type == kNodeTime || t.hour || t.minute || t.second || t.usec);
        return out->has_date || out->has_time;
    }
    default:
        return false;
    }
}

}  // namespace qw::graph
