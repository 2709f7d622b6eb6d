// The right-to-left tests and Reverse. Under a single-byte Western code page no letter is
// right-to-left, so the tests show the empty-text and digit rules and the null answers; the
// right-to-left letters themselves run under a Hebrew and an Arabic code page (the entries
// builtins_he and builtins_ar: code pages 1255 and 1256).
#include "tests/builtins/builtin_call.h"

namespace qwt {
namespace {

class RightToLeft : public BuiltinTest {};

TEST_F(RightToLeft, TestsOfTextWithoutRightToLeftLetters)
{
    const struct {
        Builtin builtin;
        const char* name;
        bool empty, abc, digits;
    } cases[] = {
        {fnIsArabic, "IsArabic", false, false, false},
        {fnIsHebrew, "IsHebrew", false, false, false},
        {fnIsAllArabic, "IsAllArabic", true, false, false},
        {fnIsAllHebrew, "IsAllHebrew", true, false, false},
        {fnAnyArabic, "AnyArabic", false, false, false},
        {fnAnyHebrew, "AnyHebrew", false, false, false},
        {fnIsArabicAndNumbers, "IsArabicAndNumbers", true, false, true},
        {fnIsHebrewAndNumbers, "IsHebrewAndNumbers", true, false, true},
    };
    for (const auto& c : cases) {
        const OT_RETURN_VAL empty = call(c.builtin, {string_("")});
        EXPECT_EQ(empty.node.type, OT_TYPE_BOOL) << c.name;
        EXPECT_EQ(empty.node.flags, 0x0500) << c.name;
        EXPECT_EQ(empty.node.data != 0, c.empty) << c.name << "(\"\")";
        EXPECT_EQ(call(c.builtin, {string_("abc")}).node.data != 0, c.abc) << c.name << "(\"abc\")";
        EXPECT_EQ(call(c.builtin, {string_("2024")}).node.data != 0, c.digits) << c.name << "(\"2024\")";
        const OT_RETURN_VAL null = call(c.builtin, {null_of(OT_TYPE_STRING)});
        EXPECT_TRUE(is_null(null)) << c.name;
        EXPECT_EQ(null.node.data, 0u) << c.name << ": false under the null flag";
    }
}

TEST_F(RightToLeft, Reverse)
{
    EXPECT_EQ(text(call(fnReverse, {string_("abc")})), "cba");
    EXPECT_EQ(text(call(fnReverse, {string_("")})), "");
    EXPECT_EQ(text(call(fnReverse, {string_("a b!")})), "!b a");
    const OT_RETURN_VAL null = call(fnReverse, {null_of(OT_TYPE_STRING)});
    EXPECT_TRUE(is_null(null));
    EXPECT_EQ(null.node.type, OT_TYPE_STRING);
}

// The words of the process's right-to-left code page: "\xF9\xEC\xE5\xED" is a Hebrew word of
// code page 1255, "\xD3\xE1\xC7\xE3" an Arabic word of code page 1256; each is no letter of the
// other script.
class RightToLeftLetters : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        if (GetACP() != 1255 && GetACP() != 1256)
            GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", neither Hebrew nor Arabic";
    }
};

TEST_F(RightToLeftLetters, EachScriptsTestsTakeItsOwnLetters)
{
    const bool hebrew = GetACP() == 1255;
    const std::string word = hebrew ? "\xF9\xEC\xE5\xED" : "\xD3\xE1\xC7\xE3";
    // The tests of the word's script, and of the other one.
    const Builtin is = hebrew ? fnIsHebrew : fnIsArabic, is_other = hebrew ? fnIsArabic : fnIsHebrew;
    const Builtin all = hebrew ? fnIsAllHebrew : fnIsAllArabic, all_other = hebrew ? fnIsAllArabic : fnIsAllHebrew;
    const Builtin any = hebrew ? fnAnyHebrew : fnAnyArabic, any_other = hebrew ? fnAnyArabic : fnAnyHebrew;
    const Builtin numbers = hebrew ? fnIsHebrewAndNumbers : fnIsArabicAndNumbers;
    const struct {
        Builtin builtin;
        std::string text;
        bool answer;
    } cases[] = {
        {is, word, true},
        {is_other, word, false},
        {is, "1" + word, false},  // a digit first
        {all, word, true},
        {all, word + " ", false},
        {all_other, word, false},
        {any, "ab " + word, true},
        {any_other, "ab " + word, false},
        {numbers, "12" + word, true},
        {numbers, word + "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(call(c.builtin, {string_(c.text.c_str())}).node.data != 0, c.answer);
    }
    std::string reversed(word.rbegin(), word.rend());
    EXPECT_EQ(text(call(fnReverse, {string_(("ab " + word).c_str())})), reversed + " ba");
}

using DoubleByteReverse = DoubleByte<BuiltinTest>;

TEST_F(DoubleByteReverse, KeepsADoubleByteCharacterWhole)
{
    // "\x82\xA0" and "\x82\xA2" are characters of code page 932.
    EXPECT_EQ(text(call(fnReverse, {string_("a\x82\xA0" "b")})), "b\x82\xA0" "a");
    EXPECT_EQ(text(call(fnReverse, {string_("\x82\xA0\x82\xA2")})), "\x82\xA2\x82\xA0");
    EXPECT_NE(call(fnIsHebrewAndNumbers, {string_("12")}).node.data, 0u) << "digits under a double-byte code page";
}

}  // namespace
}  // namespace qwt
