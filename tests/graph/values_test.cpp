// Typed graph values: their texts with and without a display mask, texts read into values of each
// type with the failures told apart, the kind of a date-time and the format it takes.
#include <gtest/gtest.h>

#include <string>

#include "graph/graph_record.h"
#include "values/formats.h"
#include "values/values.h"

namespace {

using namespace qw::graph;

Value number(double d)
{
    Value v;
    v.type = kTypeNumber;
    v.number = d;
    return v;
}

TEST(GraphValues, TextsWithoutAMaskAndThroughOne)
{
    // Without a mask, 0.5 is added and the fraction cut toward zero: 2.5 gives 3.0 and "3", -2.7
    // gives -2.2 and "-2", and -0.7 gives -0.2, which must print as "0" with no minus sign.
    EXPECT_EQ(valueFormat(number(2.5), nullptr), "3");
    EXPECT_EQ(valueFormat(number(-2.7), nullptr), "-2") << "half up, then truncated";
    EXPECT_EQ(valueFormat(number(3e9), nullptr), "3000000000") << "beyond 32 bits";
    EXPECT_EQ(valueFormat(number(-3e9 - 0.7), nullptr), "-3000000000");
    EXPECT_EQ(valueFormat(number(-0.7), nullptr), "0");
    Value when;
    when.type = kTypeDateTime;
    shdtBuildTime(&when.time, 2004, 3, 1, 10, 5, 7, 0);
    EXPECT_EQ(valueFormat(when, nullptr), "2004/3/1 10:5 7.0");
    Value text;
    text.text = "North";
    EXPECT_EQ(valueFormat(text, nullptr), "North");

    // One buffer serves both masks: each compile replaces the previous mask, so a value has to be
    // formatted before the next compile.
    unsigned char mask[512] = {};
    ASSERT_EQ(shformatCmplNumericMask(mask, "0.00", sizeof mask), SHFORMAT_OK);
    EXPECT_EQ(valueFormat(number(2.5), mask), "2.50");
    ASSERT_EQ(shformatCmplDateTimeMask(mask, "yyyy-mm-dd", sizeof mask), SHFORMAT_OK);
    EXPECT_EQ(valueFormat(when, mask), "2004-03-01");
}

TEST(GraphValues, TextsReadIntoValues)
{
    struct Case {
        const char* text;
        long result;
        double value;
    };
    // The results tell apart text with no leading number (-1), characters left after a number (-2)
    // and a number beyond the range of a double (-3).
    const Case numbers[] = {{"12.5", 0, 12.5}, {"abc", -1, 0}, {"12x", -2, 0}, {"1e999", -3, 0}, {"-3", 0, -3}};
    for (const Case& c : numbers) {
        Value v = number(0);
        EXPECT_EQ(valueParse(&v, c.text), c.result) << c.text;
        EXPECT_DOUBLE_EQ(v.number, c.value) << c.text;
    }

    Value t;
    t.type = kTypeDateTime;
    ASSERT_EQ(valueParse(&t, "12:30"), 0);
    EXPECT_EQ(dateTimeKind(t.time), 5) << "read as a time first";
    EXPECT_EQ(t.time.hour, 12);
    EXPECT_EQ(t.time.minute, 30);
    EXPECT_STREQ(formatForKind("[General]", 5), "[TIME]");
    EXPECT_STREQ(formatForKind("[general]", 5), "[TIME]");
    // t still holds 12:30 from the parse above, so kind 4 also shows that reading a bare date
    // drops the earlier time.
    ASSERT_EQ(valueParse(&t, "2004-03-01"), 0);
    EXPECT_EQ(dateTimeKind(t.time), 4);
    EXPECT_STREQ(formatForKind("[time]", 4), "[General]");
    EXPECT_STREQ(formatForKind("yyyy", 4), "yyyy");
    ASSERT_EQ(valueParse(&t, "2004-03-01 10:05"), 0);
    EXPECT_EQ(dateTimeKind(t.time), 3);
    EXPECT_EQ(valueParse(&t, "soon"), -1);
    // A missing date is marked in the year and a missing time in the hour; with both missing the
    // kind is 3, the same as with both present.
    PSH_TIME none{};
    none.year = PSH_TIME_NO_DATE;
    none.hour = PSH_TIME_NO_TIME;
    EXPECT_EQ(dateTimeKind(none), 3);

    // A default Value is a string, so parsing takes the text as it stands.
    Value s;
    EXPECT_EQ(valueParse(&s, "East"), 0);
    EXPECT_EQ(s.text, "East");
}

}  // namespace
