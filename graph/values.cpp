/* The values of the graph's axes: conversion from the value nodes that callers hand over, their
 * label texts, their order and their reading as numbers. */
#include "graph/graph_record.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qw::graph {
namespace {

constexpr uint16_t kNodeNull = 1;
constexpr uint16_t kNodeNumber = 4;
constexpr uint16_t kNodeText = 6;
constexpr uint16_t kNodeTime = 13;
constexpr uint16_t kNodeDate = 14;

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

long nodeDataType(const BGR_VALUE_NODE& node)
{
    switch (node.type) {
    case kNodeNumber: return kTypeNumber;
    case kNodeText: return kTypeString;
    case kNodeTime: case kNodeDate: return kTypeDateTime;
    default: return 0;
    }
}

bool nodeValue(const BGR_VALUE_NODE& node, Value* out)
{
    if ((node.flags & kNodeNull) || !node.data)
        return false;
    *out = Value{};
    out->type = nodeDataType(node);
    switch (node.type) {
    case kNodeNumber:
        out->number = *static_cast<const double*>(node.data);
        return true;
    case kNodeText:
        out->text = static_cast<const char*>(node.data);
        return true;
    case kNodeTime:
    case kNodeDate:
        out->time = *static_cast<const PSH_TIME*>(node.data);
        out->has_date = out->time.year != PSH_TIME_NO_DATE;
        out->has_time = node.type == kNodeTime && out->time.hour != PSH_TIME_NO_TIME;
        return out->has_date || out->has_time;
    default:
        return false;
    }
}

}  // namespace qw::graph
