// Number texts under the [intl] separators, the [intl] settings themselves, and the multibyte
// helpers (the double-byte paths run under code page 932).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "foundation/foundation.h"
#include "foundation/mbcs_internal.h"

namespace {

// Sets [intl] keys for one test and puts the old values back afterwards.
class IntlFixture : public ::testing::Test {
protected:
    void set(const char* key, const char* value) {
        char old[128];
        DWORD n = GetProfileStringA("intl", key, "\x01", old, sizeof old);
        saved_.push_back({key, n == 1 && old[0] == '\x01' ? std::string() : std::string(old), n == 1 && old[0] == '\x01'});
        WriteProfileStringA("intl", key, value);
        qwshr_intl();
    }
    void TearDown() override {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            WriteProfileStringA("intl", it->key, it->absent ? nullptr : it->value.c_str());
        qwshr_intl();
    }

private:
    struct Saved {
        const char* key;
        std::string value;
        bool absent;
    };
    std::vector<Saved> saved_;
};

struct RealCase {
    const char* text;
    int valid;
};

constexpr RealCase kRealsDot[] = {
    {"1", 1},        {"  -1.5  ", 1}, {"+.5", 1},    {"1,234.5", 1}, {"1e308", 1},  {"1E-308", 1},
    {"2.5e+12", 1},  {"5.", 1},       {"1e309", 0},  {"1e0001", 0},  {"1e", 0},     {".", 0},
    {"-", 0},        {"+,5", 0},      {"1.2.3", 0},  {"12a", 0},     {"", 0},       {"  ", 0},
    {"- 1", 0},      {"e5", 0},       {",", 0},      {"1 2", 0},
};

TEST_F(IntlFixture, ValidRealsUnderDotAndComma) {
    set("sDecimal", ".");
    set("sThousand", ",");
    for (const RealCase& c : kRealsDot)
        EXPECT_EQ(shIsValidReal(c.text), c.valid) << '"' << c.text << '"';
    EXPECT_EQ(shIsValidReal(nullptr), 0);
}

TEST_F(IntlFixture, ValidRealsUnderCommaDecimal) {
    set("sDecimal", ",");
    set("sThousand", ".");
    EXPECT_EQ(shIsValidReal("1.234,5"), 1);
    EXPECT_EQ(shIsValidReal("-,5"), 1);
    EXPECT_EQ(shIsValidReal("1,2,3"), 0);
    EXPECT_EQ(shIsValidReal("1,5e3"), 1);
    char out[32];
    EXPECT_STREQ(shNormalizeReal(out, "1.234.567,89"), "1234567.89");
    EXPECT_STREQ(shNormalizeRealbyLocale(out, "1.234,5"), "1234,5");
    char same[] = "9.876,5";
    EXPECT_STREQ(shNormalizeReal(same, same), "9876.5");  // out may be the text
}

TEST_F(IntlFixture, SettingsAndTheirDefaults) {
    set("sCurrency", "EUR");
    set("iCurrDigits", "3");
    set("sDecimal", nullptr);  // removed: the default applies
    QWSHR_INTL s;
    qwshr_get_intl(&s);
    EXPECT_STREQ(s.sCurrency, "EUR");
    EXPECT_EQ(s.iCurrDigits, 3);
    EXPECT_STREQ(s.sDecimal, ".");
    set("s1159", nullptr);
    set("sLongDate", nullptr);
    qwshr_get_intl(&s);
    EXPECT_STREQ(s.s1159, "AM");
    EXPECT_STREQ(s.sLongDate, "mmmm d, yyyy");
}

TEST(Multibyte, SingleByteCodePage) {
    EXPECT_EQ(IsDBCS(), 0);
    char t[] = "MiXed \xe9";
    EXPECT_STREQ(fjstrupr(t), "MIXED \xc9");
    EXPECT_STREQ(fjstrlwr(t), "mixed \xe9");
    EXPECT_STREQ(fjstrnupr(t, 3), "MIXed \xe9");
    EXPECT_EQ(fmbslen("abc"), 3u);
    EXPECT_EQ(fmbsnbcnt("abcdef", 4), 4u);
    EXPECT_EQ(fmbsnccnt("abcdef", 10), 6u);
}

class DoubleByte : public ::testing::Test {
protected:
    void SetUp() override {
        qw::mbcs::set_codepage(932);
        if (!IsDBCS())
            GTEST_SKIP() << "code page 932 is not available";
    }
    void TearDown() override { qw::mbcs::set_codepage(0); }
};

// "a", a double-byte character whose trail byte is 'a' (0x82 0x61), then "b".
const char kMixed[] = "a\x82\x61" "b";

TEST_F(DoubleByte, CountsAndCaseStepOverDoubleByteCharacters) {
    EXPECT_EQ(fmbslen(kMixed), 3u);
    EXPECT_EQ(fmbsnbcnt(kMixed, 2), 3u);
    EXPECT_EQ(fmbsnccnt(kMixed, 3), 2u);
    EXPECT_EQ(fmbsnccnt(kMixed, 2), 2u);  // a lead byte at the end counts
    char t[sizeof kMixed];
    memcpy(t, kMixed, sizeof kMixed);
    fjstrupr(t);
    EXPECT_STREQ(t, "A\x82\x61" "B");  // the trail byte is not a letter to change
    qwstg_str_wordcap(t);
    EXPECT_STREQ(t, "A\x82\x61" "b");
    EXPECT_EQ(qwstg_lchrcmp(0x8261, 0x8261), 0);
    EXPECT_EQ(qwstg_atou_imp("12\x82\x61" "3"), 12u);
    // 0x83 0x5C is one character whose trail byte is a backslash: trimming backslashes keeps it.
    char path[] = "C:\\a\x83\x5C\\\\";
    EXPECT_STREQ(qwstg_str_trim_char(path, '\\'), "C:\\a\x83\x5C");
    EXPECT_STREQ(qwstg_str_trim_char(path, '\\'), "C:\\a\x83\x5C");
}

TEST_F(DoubleByte, NameTableUsesMultibyteComparison) {
    const SH_BINSRCH_ROW rows[] = {{"abc", 1}, {"x\x82\x61", 2}};
    EXPECT_EQ(shBinSrchi("X\x82\x61", rows, 2), 2);
}

TEST(Multibyte, RightToLeftClass) {
    EXPECT_EQ(shIsCharRTL('a'), 0);
}

}  // namespace
