// The compilers: byte-exact date/time codes (the grid rewrites them), the flat number and text
// streams, the 19-byte default masks, "too small" against "invalid", and the empty mask left
// behind by a failure.
#include <vector>

#include "tests/values/intl_profile.h"
#include "tests/values_formats/formats_fixture.h"

using namespace formats_test;

namespace {

using Bytes = std::vector<unsigned char>;

// The compiled bytes up to and including the terminator.
Bytes compiled(Compiler compile, const char* mask) {
    // Not cleared beforehand: only the bytes up to the first zero are used, and the compiler has
    // to write that zero itself.
    unsigned char buffer[kMaskSize];
    EXPECT_EQ(compile(buffer, mask, kMaskSize), SHFORMAT_OK) << mask;
    Bytes b;
    for (int i = 0; i < kMaskSize; ++i) {
        b.push_back(buffer[i]);
        // A zero byte ends the stream, so no code inside it can be 0. The terminator is kept so
        // that the tests also compare where the stream ends.
        if (buffer[i] == 0)
            break;
    }
    return b;
}

using Compilers = Formats;

TEST_F(Compilers, DateTimeCodesAreByteExact) {
    // The same letters give different codes depending on what stands around them. "mm" is 2 as a
    // month but 16 after an hour, and a lone "m" before a second is 15, the same code as "n". "hh"
    // is 12 on a 24-hour clock and 14 once the mask has an AM/PM marker.
    struct Case {
        const char* mask;
        // Some codes carry data. 26 is followed by the number of fraction digits, so "ffffff"
        // gives 26, 6 and "f" gives 26, 1. A colour is its decimal value in digits between 23 and
        // 24, and 25 separates the sections. Date keywords leave no code of their own: [SHORTDATE]
        // becomes the codes of the mask in the settings.
        Bytes bytes;
    } cases[] = {
        {"yyyy-mm-dd hh:mm:ss.ffffff", {10, '-', 2, '-', 6, ' ', 12, ':', 16, ':', 18, '.', 26, 6, 0}},
        {"m/d/yy h:mm AM/PM", {1, '/', 5, '/', 9, ' ', 13, ':', 16, ' ', 19, 0}},
        {"mmm mmmm ddd dddd", {3, ' ', 4, ' ', 7, ' ', 8, 0}},
        {"hh:nn am/pm A/P a/p", {14, ':', 16, ' ', 20, ' ', 21, ' ', 22, 0}},
        {"m:s n f", {15, ':', 17, ' ', 15, ' ', 26, 1, 0}},
        {"[SHORTDATE] [TIME]", {1, '/', 5, '/', 9, ' ', 12, ':', 16, ':', 18, 0}},
        {"[GENERAL]", {1, '/', 5, '/', 9, 0}},
        {"[RED]d;\"none\"", {23, '2', '5', '5', 24, 5, 25, 'n', 'o', 'n', 'e', 0}},
        {"d\tm", {5, ' ', 1, 0}},  // no escape in this form: a tab shows as a blank
        {"", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(compiled(shformatCmplDateTimeMask, c.mask), c.bytes);
    }
}

TEST_F(Compilers, NumberAndTextStreams) {
    // Here [GENERAL] stays a single code, 10, unlike in a date mask, where it is expanded.
    EXPECT_EQ(compiled(shformatCmplNumericMask, "[GENERAL]"), (Bytes{10, 0}));
    // In this stream 1 stands for "0", 2 for "#", 3 for the decimal point, 4 for the grouping
    // comma and 5 for the percent sign. Other characters are stored as they are.
    EXPECT_EQ(compiled(shformatCmplNumericMask, "$#,##0.00;(0%)"),
              (Bytes{'$', 2, 4, 2, 2, 1, 3, 1, 1, 25, '(', 1, 5, ')', 0}));
    // The escaped byte 1 would read as a digit code, so 31 goes in front of it to mark it as
    // literal. An escaped character that cannot be mistaken for a code needs no such prefix.
    EXPECT_EQ(compiled(shformatCmplNumericMask, "0.0e+00 \\\x01"), (Bytes{1, 3, 1, 6, 1, 1, ' ', 31, 1, 0}));
    EXPECT_EQ(compiled(shformatCmplStringMask, "[GENERAL]"), (Bytes{10, 0}));
    EXPECT_EQ(compiled(shformatCmplStringMask, "@-@;[255]x"), (Bytes{1, '-', 1, 25, 23, '2', '5', '5', 24, 'x', 0}));
}

TEST_F(Compilers, DefaultMasksFitTheSmallSize) {
    // The longest of these, [SHORTDATE] [TIME], takes 11 codes and the terminator with the
    // fixture's settings.
    unsigned char buffer[SHFORMAT_SMALL_MASK_SIZE];
    EXPECT_EQ(shformatCmplNumericMask(buffer, "[GENERAL]", sizeof buffer), SHFORMAT_OK);
    for (const char* mask : {"[GENERAL]", "[SHORTDATE]", "[TIME]", "[SHORTDATE] [TIME]"})
        EXPECT_EQ(shformatCmplDateTimeMask(buffer, mask, sizeof buffer), SHFORMAT_OK) << mask;
}

TEST_F(Compilers, TooSmallUntilTheTerminatorFits) {
    // "0.00" compiles to 4 codes and the terminator; "[CURRENCY]" to 21 codes and the terminator
    struct Case {
        Compiler compile;
        const char* mask;
        // The smallest size that works, terminator included: "0.00" gives 1, 3, 1, 1 and 0, which
        // is 5 bytes.
        int needed;
    } cases[] = {
        {shformatCmplNumericMask, "0.00", 5},
        {shformatCmplNumericMask, "[CURRENCY]", 22},
        {shformatCmplDateTimeMask, "yyyy-mm-dd hh:mm:ss.ffffff", 15},
        {shformatCmplStringMask, "@@@-@@@@", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        unsigned char buffer[kMaskSize];
        // Tries every size below the one needed, including the one that has room for all the codes
        // but not for the terminator.
        for (int size = 0; size < c.needed; ++size) {
            std::memset(buffer, 0xCC, sizeof buffer);
            ASSERT_EQ(c.compile(buffer, c.mask, size), SHFORMAT_TOO_SMALL) << size;
            // With a size of 0 there is no room even for an empty mask, so the first byte must
            // stay untouched; the check after this one covers that case.
            if (size > 0) {
                EXPECT_EQ(buffer[0], 0);  // the empty mask is left behind
            }
            EXPECT_EQ(buffer[size], 0xCC);  // nothing is written past the size
        }
        EXPECT_EQ(c.compile(buffer, c.mask, c.needed), SHFORMAT_OK);
        // The terminator lands in the last byte allowed, which shows that the needed size is
        // exact.
        EXPECT_EQ(buffer[c.needed - 1], 0);
    }
}

TEST_F(Compilers, InvalidMasks) {
    // The table covers open quotes, brackets and escapes, unknown or misplaced keywords, runs of
    // letters that are too long, and too many sections: five for numbers, three for dates and
    // text. 4294967296 is 2 to the power 32, one more than 32 bits can hold.
    struct Case {
        Compiler compile;
        const char* mask;
    } cases[] = {
        {shformatCmplNumericMask, "\"abc"},
        {shformatCmplNumericMask, "0\\"},
        {shformatCmplNumericMask, "[PURPLE]0"},
        {shformatCmplNumericMask, "[]0"},
        {shformatCmplNumericMask, "[RED0"},
        {shformatCmplNumericMask, "[4294967296]0"},
        {shformatCmplNumericMask, "[SHORTDATE]"},
        {shformatCmplNumericMask, "0;0;0;0;0"},
        {shformatCmplNumericMask, "[GENERAL] 0"},
        {shformatCmplNumericMask, "0[GENERAL]"},
        {shformatCmplNumericMask, nullptr},
        {shformatCmplDateTimeMask, "ddddd"},
        {shformatCmplDateTimeMask, "mmmmm"},
        {shformatCmplDateTimeMask, "yyyyy"},
        {shformatCmplDateTimeMask, "hhh"},
        {shformatCmplDateTimeMask, "sss"},
        {shformatCmplDateTimeMask, "nnn"},
        {shformatCmplDateTimeMask, "fffffff"},
        {shformatCmplDateTimeMask, "[CURRENCY]"},
        {shformatCmplDateTimeMask, "d;d;d"},
        {shformatCmplDateTimeMask, "yyyy 'year"},
        {shformatCmplStringMask, "@;@;@"},
        {shformatCmplStringMask, "[GENERAL]@"},
        {shformatCmplStringMask, "[TIME]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask ? c.mask : "(null)");
        // Small on purpose: a mask such as "0;0;0;0;0" has more codes than fit here, so the
        // compiler must go on checking after the space has run out.
        unsigned char buffer[4];
        std::memset(buffer, 0xCC, sizeof buffer);
        // invalid wins over too small: growing the buffer would not help
        EXPECT_EQ(c.compile(buffer, c.mask, sizeof buffer), SHFORMAT_INVALID);
        EXPECT_EQ(buffer[0], 0);
        char out[8];
        // The buffer left by a failed compile can still be passed to a formatter and gives an
        // empty text with length 0. This holds for date and text masks too, since an empty mask is
        // just a terminator.
        EXPECT_EQ(shformatDouble(out, sizeof out, buffer, 5.0, 0), 0);
        EXPECT_STREQ(out, "");
    }
    // Without a buffer the answer is invalid, not too small, whatever size is claimed.
    EXPECT_EQ(shformatCmplNumericMask(nullptr, "0", 10), SHFORMAT_INVALID);
}

TEST_F(Compilers, KeywordsInsideAnExpansionAreInvalid) {
    QWSHR_INTL looping = us_settings();
    // The setting names itself, so expanding it again and again would never end. Keywords are
    // therefore refused inside an expansion.
    std::strcpy(looping.sShortDate, "[SHORTDATE]");
    use(looping);
    unsigned char buffer[kMaskSize];
    EXPECT_EQ(shformatCmplDateTimeMask(buffer, "[SHORTDATE]", kMaskSize), SHFORMAT_INVALID);
    std::strcpy(looping.sShortDate, "[RED]d");  // a colour is fine
    use(looping);
    EXPECT_EQ(shformatCmplDateTimeMask(buffer, "[SHORTDATE]", kMaskSize), SHFORMAT_OK);
}

// Without a fixed set the formats read the process settings: keywords expand from them when a
// mask is compiled (so a compiled mask keeps its expansion) and the separators apply when a value
// is formatted.
TEST(ProcessSettings, KeywordsAndSeparatorsFollowIntl) {
    // Removes the fixed settings, so that the formats read the process copy which IntlProfile
    // refreshes.
    qw::formats::set_intl_override(nullptr);
    IntlProfile intl;
    intl.set("sDecimal", ",");
    intl.set("sThousand", ".");
    intl.set("sCurrency", "kr");
    // 3 puts the currency symbol after the number with a blank between them, as in "1.234,50 kr".
    intl.set("iCurrency", "3");
    intl.set("iCurrDigits", "2");
    intl.set("sShortDate", "dd.MM.yyyy");

    // All four masks are compiled before the settings change again further down; the second half
    // of the test depends on that.
    Mask general(shformatCmplNumericMask, "[GENERAL]");
    Mask grouped(shformatCmplNumericMask, "#,##0.00");
    Mask currency(shformatCmplNumericMask, "[CURRENCY]");
    Mask short_date(shformatCmplDateTimeMask, "[SHORTDATE]");
    PSH_TIME t;
    shdtBuildTime(&t, 2001, 2, 3, 4, 5, 6, 7);
    char out[kOutSize];
    shformatDouble(out, sizeof out, general.bytes, 1234.5, 0);
    EXPECT_STREQ(out, "1234,5");
    shformatDouble(out, sizeof out, grouped.bytes, 1234.5, 0);
    // The comma and the point in the mask are placeholders for grouping and decimals; the
    // characters shown come from the settings, here a point and a comma.
    EXPECT_STREQ(out, "1.234,50");
    shformatDouble(out, sizeof out, currency.bytes, 1234.5, 0);
    EXPECT_STREQ(out, "1.234,50 kr");
    shformatDateTime(out, sizeof out, short_date.bytes, &t, 0);
    EXPECT_STREQ(out, "03.02.2001");

    // This key and sDecimal are now saved a second time. IntlProfile restores in reverse order, so
    // the values from before the test are written last and win.
    intl.set("sShortDate", "yyyy-mm-dd");
    intl.set("sDecimal", ".");
    shformatDateTime(out, sizeof out, short_date.bytes, &t, 0);
    // The old mask still shows day, month, year, as its expansion was stored when it was compiled;
    // only the newly compiled one below follows the new setting.
    EXPECT_STREQ(out, "03.02.2001");
    Mask again(shformatCmplDateTimeMask, "[SHORTDATE]");
    shformatDateTime(out, sizeof out, again.bytes, &t, 0);
    EXPECT_STREQ(out, "2001-02-03");
    // The same compiled mask gave "1234,5" before: the decimal separator is looked up at each
    // call, not stored in the mask.
    shformatDouble(out, sizeof out, general.bytes, 1234.5, 0);
    EXPECT_STREQ(out, "1234.5");
}

}  // namespace
