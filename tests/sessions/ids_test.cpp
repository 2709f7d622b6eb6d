// The 16-byte ids: the text form written and parsed, comparison, copy and new ids.
#include <string.h>

#include <gtest/gtest.h>

#include "sessions/sessions.h"

namespace {

using qw::sessions::format_id;
using qw::sessions::parse_id;

// The first three groups of the text are numbers. The eight bytes after them are written in order,
// two in the fourth group and six in the last.
const QWIID kSample = {0x0643C2D3, 0xBF4A, 0x11D1, {0x97, 0xB1, 0x00, 0x80, 0x5F, 0x8A, 0x48, 0x32}};

TEST(Ids, TextFormIsUpperCaseAndParsesBack)
{
    // The text form has 38 characters, braces and hyphens included, and one more place is needed
    // for the ending zero.
    char text[QWI_ID_TEXT_LENGTH + 1];
    format_id(kSample, text);
    EXPECT_STREQ(text, "{0643C2D3-BF4A-11D1-97B1-00805F8A4832}");
    QWIID back = {};
    ASSERT_TRUE(parse_id(text, &back));
    EXPECT_EQ(memcmp(&back, &kSample, sizeof back), 0);
}

TEST(Ids, ParseAcceptsAndRefusesByTable)
{
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"{0643c2d3-bf4a-11d1-97b1-00805f8a4832}", true},
        {"   {00000000-0000-0000-0000-000000000000}", true},
        {"{0643C2D3-BF4A-11D1-97B1-00805F8A4832}trailing", true},
        {"{0643C2D3-BF4A-11D1-97B1-00805F8A483}", false},   // 37 characters
        {"{0643C2D3-BF4A-11D1-97B1-00805F8A4832)", false},  // wrong closing character
        {"{0643C2D3B-F4A-11D1-97B1-00805F8A4832}", false},  // hyphen one position off
        {"", false},
    };
    for (const Case& c : cases) {
        // Starts from a known id, so a parse that stores some fields before it refuses the text is
        // caught by the memcmp below.
        QWIID id = kSample;
        EXPECT_EQ(parse_id(c.text, &id), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(memcmp(&id, &kSample, sizeof id), 0) << "a refused text leaves the id: " << c.text;
        }
    }
    QWIID lower = {};
    ASSERT_TRUE(parse_id(cases[0].text, &lower));
    EXPECT_EQ(QWUtil_IsEqualQWIID(&lower, &kSample), 1);
}

TEST(Ids, EqualityCopyAndNewIds)
{
    QWIID other = kSample;
    EXPECT_EQ(QWUtil_IsEqualQWIID(&kSample, &kSample), 1);
    // 0x32 becomes 0x33 in the last byte, so a comparison that stops short of 16 bytes would
    // wrongly report equality.
    other.data4[7] ^= 1;  // differ in byte 15 only
    EXPECT_EQ(QWUtil_IsEqualQWIID(&kSample, &other), 0);
    // The copy returns 0 for success, whereas the comparisons return 1 for equal.
    EXPECT_EQ(QWUtil_CopyQWIID(&other, &kSample), 0);
    EXPECT_EQ(QWUtil_IsEqualQWCLSID(&other, &kSample), 1);

    QWIID a = {}, b = {}, zero = {};
    ASSERT_EQ(qwi_new_id(&a), 0);
    ASSERT_EQ(qwi_new_id(&b), 0);
    EXPECT_EQ(QWUtil_IsEqualQWIID(&a, &zero), 0);
    EXPECT_EQ(QWUtil_IsEqualQWIID(&a, &b), 0);
}

}  // namespace
