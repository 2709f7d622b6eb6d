// Text masks: @ placeholders, [GENERAL], literals, the null section and colours.
#include "tests/values_formats/formats_fixture.h"

using namespace formats_test;

namespace {

using StringFormats = Formats;

// Puts texts through compiled string masks, first a table of placements and null cases, then
// colours and the cut at the buffer's end. A null pointer and a set null flag both choose the
// second section; without one, or with bare placeholders in it, the result is empty.
TEST_F(StringFormats, TextsThroughMasks) {
    struct Case {
        const char* mask;
        const char* text;
        int is_null;
        const char* expected;
    } cases[] = {
        {"[GENERAL]", "abc", 0, "abc"},
        {"[general]", "", 0, ""},
        {"@@@-@@@@", "5551234", 0, "555-1234"},
        {"@@", "abcdef", 0, "ab"},
        {"(@@@)", "12", 0, "(12)"},
        {"\\@@ \"@\"", "x", 0, "@x @"},
        {">[GENERAL]<", "a;b", 0, ">a;b<"},
        {"@;\"(null)\"", nullptr, 0, "(null)"},
        {"@;\"(null)\"", "x", 1, "(null)"},
        {"@", nullptr, 0, ""},
        {"[GENERAL];@@", "abc", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        Mask m(shformatCmplStringMask, c.mask);
        char out[kOutSize];
        EXPECT_EQ(shformatString(out, sizeof out, m.bytes, c.text, c.is_null), 0);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST_F(StringFormats, ColourAndCut) {
    // The colour follows the section chosen, so a text answers yellow and a null cyan. Six bytes
    // leave room for five characters.
    Mask m(shformatCmplStringMask, "[YELLOW][GENERAL];[CYAN]\"-\"");
    char out[6];
    EXPECT_EQ(shformatString(out, sizeof out, m.bytes, "abcdefgh", 0), 0x00FFFF);
    EXPECT_STREQ(out, "abcde");
    EXPECT_EQ(shformatString(out, sizeof out, m.bytes, nullptr, 1), 0xFFFF00);
    EXPECT_STREQ(out, "-");
}

}  // namespace
