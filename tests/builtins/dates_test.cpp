// Date, Time and DateTime: texts, blobs, date-time values and parts; what gives no value answers
// 1900-01-01 or 00:00:00 (not null), and a null first argument gives null.
#include "tests/builtins/builtin_call.h"

#include <cstring>
#include <sstream>

namespace qwt {
namespace {

// Checks how Date, Time and DateTime build a record from one value or from separate parts. Three
// outcomes are kept apart: a real value, the default record without the null flag, and null.
// Records are compared either as one text made by shown, which covers the date, the clock and the
// microseconds together, or field by field where the text would mislead.
class Dates : public BuiltinTest {};

// "yyyy-mm-dd hh:mm:ss.ffffff" of a returned record (year and month stored as offsets).
std::string shown(const PSH_TIME& t)
{
    // The usual text takes 26 characters, so the buffer leaves room for odd fields, and snprintf
    // cuts off whatever exceeds it.
    char text[64];
    // The cast makes the last argument match %06ld whatever integer type usec has.
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", t.year + 1900, t.month + 1, t.day, t.hour,
             t.minute, t.second, static_cast<long>(t.usec));
    return text;
}

TEST_F(Dates, DateOfValuesAndParts)
{
    PSH_TIME raw = {};
    // The hour 23 is there to be lost: the blob row expects 1999-12-31 with a zero time.
    shdtBuildTime(&raw, 1999, 12, 31, 23, 0, 0, 0);
    // The size is passed because a record may contain zero bytes, at which a plain C string would
    // end.
    const std::string raw_bytes(reinterpret_cast<const char*>(&raw), sizeof raw);
    // Arguments are a vector because Date takes one value or three parts. A null month gives the
    // default date, while a null in first place, checked after the loop, gives null. The text blob
    // is 21 bytes: 16 of text, a zero byte and 4 of junk that must not disturb the reading. The
    // 8-byte blob gives the default date although its text resembles one.
    const struct {
        const char* what;
        std::vector<OT_DATA_NODE> args;
        const char* expected;
    } cases[] = {
        {"Date(2001, 2, 28)", {int_(2001), int_(2), int_(28)}, "2001-02-28 00:00:00.000000"},
        {"Date(2001, 2, 30) is impossible", {int_(2001), int_(2), int_(30)}, "1900-01-01 00:00:00.000000"},
        {"Date(2001, null, 1)", {int_(2001), null_of(OT_TYPE_INT), int_(1)}, "1900-01-01 00:00:00.000000"},
        {"Date(\"no date\")", {string_("no date")}, "1900-01-01 00:00:00.000000"},
        {"Date(\"2001/02/03\"), the year leading", {string_("2001/02/03")}, "2001-02-03 00:00:00.000000"},
        {"Date of a datetime drops its time", {time_(OT_TYPE_DATETIME, 2001, 2, 3, 10, 20, 30)},
         "2001-02-03 00:00:00.000000"},
        {"Date of a blob of text", {blob_(std::string("2001/02/03 10:00\0junk", 21))}, "2001-02-03 00:00:00.000000"},
        {"Date of a blob holding a record", {blob_(raw_bytes)}, "1999-12-31 00:00:00.000000"},
        {"Date of a short blob", {blob_("2001/2/3")}, "1900-01-01 00:00:00.000000"},
        {"Date of a long", {long_(20010203)}, "1900-01-01 00:00:00.000000"},
    };
    for (const auto& c : cases) {
        const OT_RETURN_VAL r = call(fnDate, c.args);
        EXPECT_EQ(r.node.type, OT_TYPE_DATE) << c.what;
        // Comparing the whole flag word also catches a flag that should not be set.
        EXPECT_EQ(r.node.flags, 0x0D00) << c.what;
        EXPECT_EQ(shown(as_time(r)), c.expected) << c.what;
    }
    EXPECT_TRUE(is_null(call(fnDate, {null_of(OT_TYPE_STRING)})));
    EXPECT_TRUE(is_null(call(fnDate, {null_of(OT_TYPE_INT), int_(2), int_(3)})));
}

TEST_F(Dates, TimeOfValuesAndParts)
{
    // A part out of range voids the whole time and is not carried over: 23:59:59 with 1000000
    // microseconds gives 00:00:00, and so does minute 60.
    const struct {
        const char* what;
        std::vector<OT_DATA_NODE> args;
        int hour, minute, second;
        long usec;
    } cases[] = {
        {"Time(10, 20, 30, 5)", {int_(10), int_(20), int_(30), long_(5)}, 10, 20, 30, 5},
        {"Time(25, 0, 0)", {int_(25), int_(0), int_(0)}, 0, 0, 0, 0},
        {"Time(23, 59, 59, 1000000)", {int_(23), int_(59), int_(59), long_(1000000)}, 0, 0, 0, 0},
        {"Time(23, 60, 0)", {int_(23), int_(60), int_(0)}, 0, 0, 0, 0},
        {"Time(1, null, 0)", {int_(1), null_of(OT_TYPE_INT), int_(0)}, 0, 0, 0, 0},
        {"Time(\"10:20:30\")", {string_("10:20:30")}, 10, 20, 30, 0},
        {"Time(\"later\")", {string_("later")}, 0, 0, 0, 0},
        {"Time of a datetime", {time_(OT_TYPE_DATETIME, 2001, 2, 3, 4, 5, 6, 7)}, 4, 5, 6, 7},
        {"Time of a boolean", {bool_(true)}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const OT_RETURN_VAL r = call(fnTime, c.args);
        EXPECT_EQ(r.node.type, OT_TYPE_TIME) << c.what;
        // Zero fields cannot tell midnight from null, so the flag is checked by itself.
        EXPECT_FALSE(is_null(r)) << c.what;
        const PSH_TIME t = as_time(r);
        EXPECT_EQ(t.hour, c.hour) << c.what;
        EXPECT_EQ(t.minute, c.minute) << c.what;
        EXPECT_EQ(t.second, c.second) << c.what;
        EXPECT_EQ(t.usec, c.usec) << c.what;
    }
    EXPECT_TRUE(is_null(call(fnTime, {null_of(OT_TYPE_STRING)})));
    EXPECT_TRUE(is_null(call(fnTime, {null_of(OT_TYPE_INT), int_(0), int_(0)})));
}

TEST_F(Dates, DateTimeOfValuesAndParts)
{
    EXPECT_EQ(shown(as_time(call(fnDateTime, {time_(OT_TYPE_DATE, 2001, 2, 3)}))), "2001-02-03 00:00:00.000000");
    // The day comes from the first argument and the clock from the second, whose own zero date
    // must not show through.
    const OT_RETURN_VAL joined =
        call(fnDateTime, {time_(OT_TYPE_DATE, 2001, 2, 3), time_(OT_TYPE_TIME, 0, 0, 0, 10, 20, 30, 40)});
    EXPECT_EQ(joined.node.type, OT_TYPE_DATETIME);
    EXPECT_EQ(shown(as_time(joined)), "2001-02-03 10:20:30.000040");
    const OT_RETURN_VAL same = call(fnDateTime, {time_(OT_TYPE_DATETIME, 2020, 12, 31, 1, 2, 3, 4)});
    EXPECT_EQ(shown(as_time(same)), "2020-12-31 01:02:03.000004");
    // A time alone and other types: the record built from zero parts (year 0 - 1900, month 0 - 1).
    const PSH_TIME of_time = as_time(call(fnDateTime, {time_(OT_TYPE_TIME, 0, 0, 0, 9, 8, 7)}));
    // These fields are compared directly because shown would print year 0 and month 256 for this
    // record.
    EXPECT_EQ(of_time.year, -1900);
    // Month 0 less 1 wraps to 255, as the field is an unsigned byte.
    EXPECT_EQ(of_time.month, 255);
    EXPECT_EQ(of_time.hour, 9);
    const OT_RETURN_VAL other = call(fnDateTime, {long_(5)});
    EXPECT_FALSE(is_null(other));
    EXPECT_EQ(as_time(other).year, -1900);
    EXPECT_EQ(as_time(other).hour, 0);

    // A null time gives null here, unlike a null later part of Date or Time, which gives the
    // default value.
    EXPECT_TRUE(is_null(call(fnDateTime, {time_(OT_TYPE_DATE, 2001, 2, 3), null_of(OT_TYPE_TIME)})));
    EXPECT_TRUE(is_null(call(fnDateTime, {null_of(OT_TYPE_DATE)})));
    EXPECT_TRUE(is_null(call(fnDateTime, {blob_("short")}))) << "a blob that gives no value is null";
}

}  // namespace
}  // namespace qwt
