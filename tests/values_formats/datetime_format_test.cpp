// Date/time masks: every field code, 12-hour clocks and their markers, minutes told from months,
// fractions, keywords from the [intl] settings, values without a date or a time, null sections
// and colours.
#include "tests/values_formats/formats_fixture.h"

using namespace formats_test;

namespace {

// Impossible fields are passed on as they are; the cases below use month 13 and 30 February to see
// how the formatter handles them.
PSH_TIME at(int year, int month, int day, int hour, int minute, int second, long usec) {
    PSH_TIME t;
    shdtBuildTime(&t, year, month, day, hour, minute, second, usec);
    return t;
}

// Compiles the mask and formats the value with it in one step; the result carries both text and
// colour. A nonzero is_null makes the value count as null whatever the record holds.
Shown show(const char* mask, const PSH_TIME& value, int is_null = 0) {
    return shown(shformatCmplDateTimeMask, mask, [&](char* out, int size, const void* m) {
        return shformatDateTime(out, size, m, &value, is_null);
    });
}

struct Case {
    const char* mask;
    PSH_TIME value;
    const char* expected;
};

using DateTimeFormats = Formats;

TEST_F(DateTimeFormats, FieldsThroughMasks) {
    const PSH_TIME t = at(2001, 2, 3, 4, 5, 6, 7);  // a Saturday
    const PSH_TIME afternoon = at(1999, 12, 31, 16, 5, 9, 123456);
    // On a 12-hour clock 16:05 shows as 4:05, while both 0:30 and 12:00 show 12 as the hour and
    // differ in the marker, whose letter case follows the mask. A single "y" works like "yy" and
    // "yyy" like "yyyy". The "m" in "m/d h" stays a month, as the hour comes only after the day.
    const Case cases[] = {
        {"yyyy-mm-dd hh:mm:ss.ffffff", t, "2001-02-03 04:05:06.000007"},
        {"YYYY-MM-DD HH:MM:SS", t, "2001-02-03 04:05:06"},
        {"d/m/yy", t, "3/2/01"},
        {"y yyy", t, "01 2001"},
        {"dddd, mmmm d, yyyy", t, "Saturday, February 3, 2001"},
        {"ddd dd mmm", t, "Sat 03 Feb"},
        {"h:n:s", t, "4:5:6"},
        {"hh:nn", afternoon, "16:05"},
        {"h:mm AM/PM", afternoon, "4:05 PM"},
        {"hh:mm am/pm", at(2000, 1, 1, 0, 30, 0, 0), "12:30 am"},
        {"h:mm A/P", at(2000, 1, 1, 12, 0, 0, 0), "12:00 P"},
        {"AM/PM h", at(2000, 1, 1, 11, 0, 0, 0), "AM 11"},  // a marker before the hour counts too
        {"h a/p", at(2000, 1, 1, 23, 0, 0, 0), "11 p"},
        {"mm:ss", afternoon, "05:09"},                      // m before a second is the minute
        {"m/d h", afternoon, "12/31 16"},
        {"s.f ff ffffff", afternoon, "9.1 12 123456"},     // fractions are cut, not rounded
        {"s.f", at(2000, 1, 1, 0, 0, 59, 999999), "59.9"},
        {"yyyy 'year' \"d\"d \\m", t, "2001 year d3 m"},
        {"at hh\\h", t, "at 04h"},                          // letters without meaning are literal
        {"mmmm m", at(2001, 13, 1, 0, 0, 0, 0), " 13"},     // an impossible month has no name
        {"dddd|", at(2001, 2, 30, 0, 0, 0, 0), "|"},        // nor an impossible date a weekday
        {"yyyy yy", at(5, 1, 1, 0, 0, 0, 0), "0005 05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(show(c.mask, c.value).text, c.expected);
    }
}

TEST_F(DateTimeFormats, KeywordsFollowTheSettings) {
    const PSH_TIME t = at(2001, 2, 3, 4, 5, 6, 7);
    EXPECT_EQ(show("[SHORTDATE] [TIME]", t).text, "2/3/01 04:05:06");
    EXPECT_EQ(show("[GENERAL]", t).text, "2/3/01");
    // Keywords are recognised in any mix of upper and lower case.
    EXPECT_EQ(show("[LongDate]", t).text, "February 3, 2001");
    EXPECT_EQ(show("[time]", t).text, "04:05:06");

    // The same keywords now give another order and other separators, because each call to show
    // compiles the mask anew.
    use(european_settings());
    EXPECT_EQ(show("[SHORTDATE]", t).text, "03.02.2001");
    EXPECT_EQ(show("[TIME]", t).text, "04.05.06");
    EXPECT_EQ(show("[LONGDATE]", t).text, "Saturday, 3. February 2001");

    QWSHR_INTL quoted = us_settings();
    // Quoted letters in a setting are copied as text, while the "M" and "d" outside the quotes are
    // fields: 2001, y, 2, m, 3, d.
    std::strcpy(quoted.sShortDate, "yyyy'y'M'm'd'd'");
    std::strcpy(quoted.sTime, "h");  // the separator is literal, not an hour
    use(quoted);
    EXPECT_EQ(show("[SHORTDATE] [TIME]", t).text, "2001y2m3d 04h05h06");
}

TEST_F(DateTimeFormats, ValuesWithoutADateOrATime) {
    PSH_TIME time_only = at(2001, 2, 3, 4, 5, 6, 0);
    // The marker in the year cancels the whole date: month 2 and day 3 are ignored and 1 January
    // 1900, a Monday, is shown instead.
    time_only.year = PSH_TIME_NO_DATE;
    EXPECT_EQ(show("yyyy-mm-dd hh:mm ddd", time_only).text, "1900-01-01 04:05 Mon");
    PSH_TIME date_only = at(2001, 2, 3, 4, 5, 6, 7);
    // Likewise the marker in the hour cancels the whole time, so minute 5, second 6 and the
    // fraction all show as zeros.
    date_only.hour = PSH_TIME_NO_TIME;
    EXPECT_EQ(show("dd hh:mm:ss.ffffff", date_only).text, "03 00:00:00.000000");
}

TEST_F(DateTimeFormats, NullAndColour) {
    const PSH_TIME t = at(2001, 2, 3, 4, 5, 6, 7);
    // Null picks the second section along with its colour. Colours keep red in the lowest byte, so
    // blue is 0xFF0000 and red 0x0000FF.
    Shown null = show("[RED]yyyy;[BLUE]\"none\"", t, 1);
    EXPECT_EQ(null.text, "none");
    EXPECT_EQ(null.colour, 0xFF0000);
    Shown value = show("[RED]yyyy;[BLUE]\"none\"", t);
    EXPECT_EQ(value.text, "2001");
    EXPECT_EQ(value.colour, 0x0000FF);
    // Without a second section a null value shows nothing, even though the record holds a valid
    // date.
    EXPECT_EQ(show("yyyy", t, 1).text, "");
    // Fields in the null section do not read the record: the year shown is 1900, not 2001.
    EXPECT_EQ(show("yyyy;\"(\"yyyy\")\"", t, 1).text, "(1900)");

    Mask m(shformatCmplDateTimeMask, "yyyy;\"none\"");
    char out[kOutSize];
    // A missing value is treated as null even when the null flag is 0.
    shformatDateTime(out, sizeof out, m.bytes, nullptr, 0);
    EXPECT_STREQ(out, "none");
    // Four digits and the terminator fill this exactly. With a size of 3 the text is cut to "20"
    // and still terminated.
    char small[5];
    shformatDateTime(small, sizeof small, m.bytes, &t, 0);
    EXPECT_STREQ(small, "2001");
    shformatDateTime(small, 3, m.bytes, &t, 0);
    EXPECT_STREQ(small, "20");
}

}  // namespace
