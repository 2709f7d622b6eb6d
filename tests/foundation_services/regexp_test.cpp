// Regular expressions as Match and the library listings use them: compile into a buffer that
// grows while it is too small, then count the matches.
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compiles the way the Match built-in does: twice the pattern's length, growing by 10 bytes.
int count_matches(const char* pattern, const char* text)
{
    std::vector<unsigned char> buffer(2 * strlen(pattern));
    int rc;
    while ((rc = shregExprCmpl(buffer.data(), pattern, (long)buffer.size())) == SHREGEXPR_TOO_SMALL)
        buffer.resize(buffer.size() + 10);
    if (rc != SHREGEXPR_OK)
        return -100 - rc;
    return shregExprMatch(text, buffer.data());
}

TEST(RegExpr, CountsMatchesOfTheLanguage)
{
    struct Case {
        const char* pattern;
        const char* text;
        int matches;
    };
    const Case cases[] = {
        {".+\\.apl$", "w_main.apl", 1},   {".+\\.apl$", "w_main.apl.bak", 0},
        {".+\\.apl$", ".apl", 0},         {".+\\.sra$", "app.sra", 1},
        {".*", "anything", 1},            {".*", "", 1},
        {"a", "banana", 3},               {"an", "banana", 2},
        {"ana", "banana", 1},             {"^ba", "banana", 1},
        {"^an", "banana", 0},             {"a$", "banana", 1},
        {"^$", "", 1},                    {"^$", "x", 0},
        {"[a-c]+", "xxabcxcb", 2},        {"[^a-c]", "abz", 1},
        {"[]x]", "a]b", 1},               {"[a-]", "-", 1},
        {"[\\]\\\\]", "]\\", 2},          {"colou?r", "color colour", 2},
        {"\\.", "a.b.c", 2},              {"a.c", "abc axc", 2},
        {"A", "a", 0},                    {"x$y", "x$y", 1},
        {"\\$$", "cost$", 1},             {"a^b", "a^b", 1},
        {"ab*c", "ac abc abbbc", 3},      {"a+b", "aaab", 1},
        {"\xE4+", "a\xE4\xE4", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count_matches(c.pattern, c.text), c.matches) << c.pattern << " in " << c.text;
}

TEST(RegExpr, BadPatternsAreRefused)
{
    const char* bad[] = {"*a", "a**", "a+?", "[abc", "[]", "[z-a]", "ab\\", "[a\\", "^*"};
    unsigned char buffer[256];
    for (const char* p : bad)
        EXPECT_EQ(shregExprCmpl(buffer, p, sizeof buffer), SHREGEXPR_BAD_PATTERN) << p;
    EXPECT_EQ(shregExprCmpl(buffer, nullptr, sizeof buffer), SHREGEXPR_BAD_ARGUMENT);
    EXPECT_EQ(shregExprCmpl(nullptr, "a", 10), SHREGEXPR_BAD_ARGUMENT);
    EXPECT_EQ(shregExprMatch(nullptr, buffer), 0);
    unsigned char garbage[32] = {1, 2, 3};
    EXPECT_EQ(shregExprMatch("abc", garbage), 0);
}

TEST(RegExpr, TooSmallBufferIsLeftUntouched)
{
    unsigned char buffer[64];
    memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(shregExprCmpl(buffer, "[a-z]+x", 8), SHREGEXPR_TOO_SMALL);
    for (unsigned char b : buffer)
        ASSERT_EQ(b, 0xEE);
    EXPECT_EQ(shregExprCmpl(buffer, "[a-z]+x", sizeof buffer), SHREGEXPR_OK);
    EXPECT_EQ(shregExprMatch("abcx", buffer), 1);
}

TEST(RegExpr, HostilePatternsEndWithoutExhaustingTheStack)
{
    // 1500 optional atoms before 1500 required ones: exponential for a plain backtracker and a
    // recursion 3000 deep; here a bounded, heap-based search that finds the one match.
    std::string pattern, text(1500, 'a');
    for (int i = 0; i < 1500; ++i)
        pattern += "a?";
    pattern += text;
    EXPECT_EQ(count_matches(pattern.c_str(), text.c_str()), 1);

    std::string many(20000, 'a');
    EXPECT_EQ(count_matches("a*a*a*a*a*a*a*a*b", many.c_str()), 0);
}

TEST(RegExpr, WideFormsTakeDoubleByteCharactersAsOneUnit)
{
    // [<0x82A0>-<0x82F1>]+ over units: two runs of double-byte kana around a plain 'x'.
    const unsigned short pattern[] = {'[', 0x82A0, '-', 0x82F1, ']', '+', 0};
    const unsigned short text[] = {0x82A0, 0x82A2, 'x', 0x82F1, 0};
    const unsigned short other[] = {0x8341, 'x', 0};
    unsigned char buffer[64];
    ASSERT_EQ(shregExprCmplW(buffer, pattern, 2 * 6), SHREGEXPR_TOO_SMALL);
    ASSERT_EQ(shregExprCmplW(buffer, pattern, sizeof buffer), SHREGEXPR_OK);
    EXPECT_EQ(shregExprMatchW(text, buffer), 2);
    EXPECT_EQ(shregExprMatchW(other, buffer), 0);
    // A pattern compiled for one width is no pattern for the other.
    EXPECT_EQ(shregExprMatch("abc", buffer), 0);
}

}  // namespace
