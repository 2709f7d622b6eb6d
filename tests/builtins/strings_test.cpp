// The string built-ins: parts, searches, changes, measures and codes in their byte (plain),
// character (W) and no-split (C) forms, their null answers, and the double-byte paths under the
// Japanese code page where the process can run it.
#include "tests/builtins/builtin_call.h"

namespace qwt {
namespace {

// A case: the built-in, its arguments and the text it must answer.
struct TextCase {
    const char* what;
    Builtin fn;
    // Handed to the built-in, which releases the values, so a case can be run once.
    std::vector<OT_DATA_NODE> args;
    // Only a pointer: the text must outlive run(), as a literal does, or as the folder string does
    // in the path test at the end.
    const char* expected;
};

// Fixture of the string tests. run() checks built-ins that answer text, search() those that answer
// a position and match() those that answer a boolean; each also checks the form of the result, so
// the tests need only state values. The double-byte tests build on this class and share these
// helpers.
class Strings : public BuiltinTest {
public:
    // Runs each case and goes on after a failure, naming it by its description. A null answer
    // fails here, so the tests of null answers use call() directly.
    void run(const std::vector<TextCase>& cases)
    {
        for (const TextCase& c : cases) {
            OT_RETURN_VAL r = call(c.fn, c.args);
            EXPECT_EQ(text(r), c.expected) << c.what;
            EXPECT_FALSE(is_null(r)) << c.what;
            EXPECT_EQ(r.node.flags, OT_FLAGS_APART) << c.what;
        }
    }
    // Arguments of the (text, count), (text, start, count), (text) and Replace forms.
    std::vector<OT_DATA_NODE> tn(const char* t, long n) { return {string_(t), long_(n)}; }
    // For Mid with a count. Mid without one uses tn, whose number is then the start.
    std::vector<OT_DATA_NODE> tnn(const char* t, long start, long n)
    {
        return {string_(t), long_(start), long_(n)};
    }
    std::vector<OT_DATA_NODE> t1(const char* t) { return {string_(t)}; }
    std::vector<OT_DATA_NODE> replace(const char* t, long start, long n, const char* with)
    {
        return {string_(t), long_(start), long_(n), string_(with)};
    }
    // A search answer (long).
    long search(Builtin fn, const char* t, const char* what, long start = 0, bool with_start = false)
    {
        // The start is passed only on request, because leaving it out differs from passing 0: Pos
        // of "bc" in "abcabc" is 2 without a start and 0 with a start of 0.
        std::vector<OT_DATA_NODE> args{string_(t), string_(what)};
        if (with_start)
            args.push_back(long_(start));
        OT_RETURN_VAL r = call(fn, args);
        EXPECT_EQ(r.node.type, OT_TYPE_LONG);
        EXPECT_EQ(r.node.flags, OT_FLAGS_INLINE32);
        return as_long(r);
    }
    // Also requires that the answer is not null, so a false from here is a real false and not the
    // false that lies under a null flag.
    bool match(Builtin fn, const char* t, const char* pattern)
    {
        OT_RETURN_VAL r = call(fn, {string_(t), string_(pattern)});
        EXPECT_EQ(r.node.type, OT_TYPE_BOOL);
        EXPECT_FALSE(is_null(r));
        return r.node.data != 0;
    }
};

// Counts that are too large are cut to the text and negative ones give the empty string. The forms
// part ways at a start of 0: Mid takes it as 1, so a count of 2 gives "ab", while MidW and MidC
// answer the empty string.
TEST_F(Strings, PartsInBytesAndCharactersAreClamped)
{
    run({
        {"Left beyond the end", fnLeft, tn("abc", 5), "abc"},
        {"Left negative", fnLeft, tn("abc", -1), ""},
        {"Left", fnLeft, tn("abcdef", 2), "ab"},
        {"LeftW", fnLeftW, tn("abcdef", 4), "abcd"},
        {"LeftC", fnLeftC, tn("abcdef", 4), "abcd"},
        {"Right negative", fnRight, tn("abc", -1), ""},
        {"Right beyond the start", fnRight, tn("abc", 10), "abc"},
        {"Right", fnRight, tn("abcdef", 2), "ef"},
        {"RightW", fnRightW, tn("abcdef", 3), "def"},
        {"RightC", fnRightC, tn("abcdef", 1), "f"},
        {"Mid from 0 begins at the first byte", fnMid, tnn("abcdef", 0, 2), "ab"},
        {"Mid past the end", fnMid, tn("abcdef", 10), ""},
        {"Mid without a count takes the rest", fnMid, tn("abcdef", 3), "cdef"},
        {"Mid count cut at the end", fnMid, tnn("abcdef", 2, 100), "bcdef"},
        {"Mid negative count", fnMid, tnn("abcdef", 3, -1), ""},
        {"MidW from 0 is empty", fnMidW, tnn("abcdef", 0, 2), ""},
        {"MidW", fnMidW, tnn("abcdef", 2, 3), "bcd"},
        {"MidW without a count", fnMidW, tn("abcdef", 5), "ef"},
        {"MidC from 0 is empty", fnMidC, tnn("abcdef", 0, 2), ""},
        {"MidC", fnMidC, tnn("abcdef", 2, 3), "bcd"},
        {"MidC past the end", fnMidC, tn("abcdef", 7), ""},
    });
}

// Replace drops count bytes from the start position and puts the new text there: in "abcdef",
// start 2 and count 3 drop "bcd", which gives "a" + "X" + "ef". A negative count drops nothing.
// The number given to Fill is the length of the result, not the number of repeats: "ab" with 5
// gives "ab", "ab" and a cut "a".
TEST_F(Strings, ChangesOfText)
{
    run({
        {"Replace", fnReplace, replace("abcdef", 2, 3, "X"), "aXef"},
        {"Replace at 0 as at 1", fnReplace, replace("abcdef", 0, 1, "X"), "Xbcdef"},
        {"Replace beyond the end appends", fnReplace, replace("abcdef", 99, 2, "X"), "abcdefX"},
        {"Replace with a negative count inserts", fnReplace, replace("abc", 2, -1, "X"), "aXbc"},
        {"Replace count cut at the end", fnReplace, replace("abcdef", 3, 99, "XY"), "abXY"},
        {"ReplaceW", fnReplaceW, replace("abcdef", 2, 3, ""), "aef"},
        {"Fill repeats and cuts", fnFill, tn("ab", 5), "ababa"},
        {"Fill of one byte", fnFill, tn("x", 3), "xxx"},
        {"Fill of the empty string", fnFill, tn("", 4), ""},
        {"Fill negative", fnFill, tn("ab", -2), ""},
        {"FillW", fnFillW, tn("abc", 7), "abcabca"},
        {"Upper", fnUpper, t1("aBc1 x"), "ABC1 X"},
        {"Lower", fnLower, t1("aBc1 X"), "abc1 x"},
        {"WordCap", fnWordCap, t1("hELLO wORLD"), "Hello World"},
        {"WordCap: a tab does not separate words", fnWordCap, t1("a\tB c"), "A\tb C"},
        {"WordCap after leading spaces", fnWordCap, t1("  x1Y"), "  X1y"},
        {"LeftTrim", fnLeftTrim, t1("  a b  "), "a b  "},
        {"RightTrim", fnRightTrim, t1("  a b  "), "  a b"},
        {"Trim", fnTrim, t1("  a b  "), "a b"},
        {"Trim: spaces only", fnTrim, t1("\ta \t"), "\ta \t"},
        {"Trim of spaces alone", fnTrim, t1("   "), ""},
        // The double-byte space 0x81 0x40 goes whatever the code page; a lone 0x81 stays, and a
        // 0x40 goes only with the 0x81 before it.
        {"TrimW", fnTrimW, t1("\x81\x40 a b \x81\x40"), "a b"},
        {"LeftTrimW", fnLeftTrimW, t1(" \x81\x40 z "), "z "},
        {"RightTrimW", fnRightTrimW, t1(" z\x81\x40  "), " z"},
        {"LeftTrimW: a lone 0x81 stays", fnLeftTrimW, t1(" \x81x"), "\x81x"},
        {"RightTrimW: a 0x40 alone stays", fnRightTrimW, t1("z@ "), "z@"},
        {"TrimW of spaces alone", fnTrimW, t1(" \x81\x40 "), ""},
    });
    OT_RETURN_VAL space = call(fnSpace, {long_(3)});
    EXPECT_EQ(text(space), "   ");
    EXPECT_EQ(text(call(fnSpace, {long_(-3)})), "");
}

// Positions count from 1 and 0 means not found. A start given to Pos is where the search begins,
// yet the answer still counts from the start of the text: from 3, "bc" is found at 5. For LastPos
// the start is the end of the range searched.
TEST_F(Strings, Searches)
{
    EXPECT_EQ(search(fnPos, "abcabc", "bc"), 2);
    EXPECT_EQ(search(fnPos, "abcabc", "bc", 3, true), 5);
    EXPECT_EQ(search(fnPos, "abcabc", "bc", 0, true), 0);
    // A start past the 6 characters of the text finds nothing; LastPos given 99 below searches the
    // whole text instead.
    EXPECT_EQ(search(fnPos, "abcabc", "bc", 7, true), 0);
    EXPECT_EQ(search(fnPos, "abcabc", "x"), 0);
    EXPECT_EQ(search(fnPos, "", "a"), 0);
    EXPECT_EQ(search(fnPos, "abc", ""), 0);
    EXPECT_EQ(search(fnPosW, "abcabc", "bc", 3, true), 5);
    EXPECT_EQ(search(fnPosW, "abcabc", "bc", 7, true), 0);
    EXPECT_EQ(search(fnLastPos, "abcabc", "bc"), 5);
    // The second occurrence ends after character 4: only the first lies within.
    EXPECT_EQ(search(fnLastPos, "abcabc", "bc", 4, true), 2);
    EXPECT_EQ(search(fnLastPos, "abcabc", "bc", 0, true), 0);
    EXPECT_EQ(search(fnLastPos, "abcabc", "bc", 99, true), 5);
    // Occurrences may overlap: "aa" lies at 1 and at 2, and the later one is the answer.
    EXPECT_EQ(search(fnLastPos, "aaa", "aa"), 2);
    EXPECT_EQ(search(fnLastPos, "abc", ""), 0);

    // A pattern may match anywhere in the text unless it is anchored, as "a+b$" does after the "x"
    // in the next case.
    EXPECT_TRUE(match(fnMatch, "abc", "^a.c$"));
    EXPECT_TRUE(match(fnMatch, "xaaab", "a+b$"));
    EXPECT_FALSE(match(fnMatch, "abd", "^a.c$"));
    EXPECT_FALSE(match(fnMatch, "abc", "[")) << "a bad pattern is false, not an error";
    // The empty text is false even for "a*", which could match nothing at all; the empty pattern
    // is false as well.
    EXPECT_FALSE(match(fnMatch, "", "a*"));
    EXPECT_FALSE(match(fnMatch, "abc", ""));
    EXPECT_TRUE(match(fnMatchW, "abc", "^a.c$"));
    EXPECT_TRUE(match(fnMatchW, "x12y", "[0-9]+"));
    EXPECT_FALSE(match(fnMatchW, "abc", "a\\"));
    EXPECT_FALSE(match(fnMatchW, "", "a"));
    // The bad patterns above, "[" and the lone backslash at the end of "a\", must not have left an
    // error behind either.
    EXPECT_TRUE(take_errors().empty());
}

// Len of a blob goes by its stored size, so a zero byte inside does not end it. Asc reads its byte
// as unsigned: 0xE9 is 233, not -23. Char keeps the low 8 bits of a number, so 321 = 256 + 65
// gives 'A'; from a string or a blob it takes the first byte, and a boolean or an empty blob gives
// 0.
TEST_F(Strings, MeasuresAndCodes)
{
    struct Case {
        const char* what;
        Builtin fn;
        OT_DATA_NODE arg;
        long expected;
    } cases[] = {
        {"Len", fnLen, string_("abc"), 3},
        {"Len of a blob with a zero byte", fnLen, blob_(std::string("a\0b", 3)), 3},
        {"LenW", fnLenW, string_("abcd"), 4},
        {"LenW of a blob", fnLenW, blob_("ab"), 2},
        {"Len of the empty string", fnLen, string_(""), 0},
    };
    for (const Case& c : cases) {
        OT_RETURN_VAL r = call(c.fn, {c.arg});
        EXPECT_EQ(r.node.type, OT_TYPE_LONG) << c.what;
        EXPECT_EQ(as_long(r), c.expected) << c.what;
    }

    struct CodeCase {
        const char* what;
        Builtin fn;
        OT_DATA_NODE arg;
        // Asc answers an integer and Char a char. Both sit in the node itself as 16-bit values, so
        // one check of the flags serves for both.
        unsigned short type;
        long expected;
    } codes[] = {
        {"Asc", fnAsc, string_("A"), OT_TYPE_INT, 65},
        {"Asc of a high byte", fnAsc, string_("\xE9z"), OT_TYPE_INT, 233},
        {"Asc of the empty string", fnAsc, string_(""), OT_TYPE_INT, 0},
        {"Char of an integer", fnChar, int_(65), OT_TYPE_CHAR, 'A'},
        {"Char keeps the low 8 bits", fnChar, long_(321), OT_TYPE_CHAR, 'A'},
        {"Char of a double", fnChar, double_(66.0), OT_TYPE_CHAR, 'B'},
        {"Char of a decimal", fnChar, dec_("67"), OT_TYPE_CHAR, 'C'},
        {"Char of a string", fnChar, string_("xyz"), OT_TYPE_CHAR, 'x'},
        {"Char of a blob", fnChar, blob_("q"), OT_TYPE_CHAR, 'q'},
        {"Char of an empty blob", fnChar, blob_(""), OT_TYPE_CHAR, 0},
        {"Char of a boolean", fnChar, bool_(true), OT_TYPE_CHAR, 0},
    };
    for (const CodeCase& c : codes) {
        OT_RETURN_VAL r = call(c.fn, {c.arg});
        EXPECT_EQ(r.node.type, c.type) << c.what;
        EXPECT_EQ(r.node.flags, OT_FLAGS_INLINE16) << c.what;
        EXPECT_EQ(static_cast<long>(r.node.data), c.expected) << c.what;
    }
}

// One null argument is enough to make the answer null, whichever argument it is. What lies under
// the null flag differs by kind: no data for strings, -1 for Asc, false for Match.
TEST_F(Strings, NullArgumentsGiveTheNullAnswers)
{
    // A null string result holds no data (nothing would free it under the null flag).
    auto null_string = [](const OT_RETURN_VAL& r) {
        return r.node.type == OT_TYPE_STRING && (r.node.flags & OT_FLAG_NULL) && r.node.data == 0;
    };
    struct Case {
        Builtin fn;
        const char* name;
        int args;  // text, then counts
    } cases[] = {
        {fnLeft, "Left", 2},         {fnLeftW, "LeftW", 2},
        {fnLeftC, "LeftC", 2},       {fnRight, "Right", 2},
        {fnRightW, "RightW", 2},     {fnRightC, "RightC", 2},
        {fnMid, "Mid", 3},           {fnMidW, "MidW", 3},
        {fnMidC, "MidC", 3},         {fnFill, "Fill", 2},
        {fnFillW, "FillW", 2},       {fnTrim, "Trim", 1},
        {fnLeftTrim, "LeftTrim", 1}, {fnRightTrimW, "RightTrimW", 1},
        {fnUpper, "Upper", 1},       {fnLower, "Lower", 1},
        {fnWordCap, "WordCap", 1},
    };
    for (const Case& c : cases) {
        // The text null, then (where there is one) the count null with a good text.
        std::vector<OT_DATA_NODE> args{null_of(OT_TYPE_STRING)};
        // The counts are good values, so the null text alone must cause the null answer.
        for (int i = 1; i < c.args; ++i)
            args.push_back(long_(1));
        EXPECT_TRUE(null_string(call(c.fn, args))) << c.name;
        // Built-ins that take only a text have no count to make null.
        if (c.args > 1) {
            EXPECT_TRUE(null_string(call(c.fn, {string_("abc"), null_of(OT_TYPE_LONG), long_(1)})))
                << c.name << " with a null count";
        }
    }
    EXPECT_TRUE(null_string(call(fnReplace, {string_("abc"), long_(1), long_(1), null_of(OT_TYPE_STRING)})));
    EXPECT_TRUE(null_string(call(fnFillC, {string_("ab"), long_(3)})))
        << "FillC answers null whatever it is given";
    EXPECT_TRUE(null_string(call(fnSpace, {null_of(OT_TYPE_LONG)})));
    OT_RETURN_VAL r = call(fnAsc, {null_of(OT_TYPE_STRING)});
    EXPECT_TRUE(is_null(r));
    // A null text gives -1 under the null flag, which keeps it apart from the empty string, whose
    // code is 0.
    EXPECT_EQ(as_int(r), -1);
    // Here the text is good and the text to look for is null.
    for (Builtin fn : {fnPos, fnPosW, fnLastPos}) {
        r = call(fn, {string_("abc"), null_of(OT_TYPE_STRING)});
        EXPECT_TRUE(is_null(r));
        EXPECT_EQ(r.node.type, OT_TYPE_LONG);
    }
    for (Builtin fn : {fnLen, fnLenW}) {
        r = call(fn, {null_of(OT_TYPE_STRING)});
        EXPECT_TRUE(is_null(r));
    }
    for (Builtin fn : {fnMatch, fnMatchW}) {
        r = call(fn, {null_of(OT_TYPE_STRING), string_("a")});
        EXPECT_TRUE(is_null(r));
        EXPECT_EQ(r.node.data, 0u);
    }
}

// Compares the bytes in use in the session's storage before and after 50 rounds. An argument or
// working copy left behind in each round would add up and break the equality at the end.
TEST_F(Strings, ArgumentsAndWorkingCopiesAreReleased)
{
    // Must come before the first reading: whatever this call leaves in use is then part of both
    // figures.
    call(fnLeft, {string_("a"), long_(1)});  // the call records of the session are made once
    qwstg_statistics before, after;
    qwstg_stat(s()->storage, &before);
    for (int i = 0; i < 50; ++i) {
        OT_RETURN_VAL r = call(fnReplace, {string_("abcdef"), long_(2), long_(3), string_("XYZ")});
        // The text that Replace answers belongs to the caller and has to be given back here, or
        // the test would count its own results as a leak.
        qwstg_fee(s()->storage, reinterpret_cast<void*>(r.node.data));
        // A long or a boolean lies in the node itself, so these two results need no release.
        r = call(fnLastPos, {string_("abcabc"), string_("bc")});
        r = call(fnMatch, {string_("abcabc"), string_("b+c")});
    }
    qwstg_stat(s()->storage, &after);
    EXPECT_EQ(after.bytes_in_use, before.bytes_in_use);
}

// ---- double-byte text: "\x82\xA0" is one character of code page 932.
using DoubleByteStrings = DoubleByte<Strings>;

TEST_F(DoubleByteStrings, FormsCountAndCutAtCharacters)
{
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the "b" would become part of "\xA0".
    const char* t = "a\x82\xA0"
                    "b";  // 4 bytes, 3 characters
    // The bytes of t are 61, 82, A0, 62. LeftC with 2 would end on the lead byte 82 and drops it,
    // leaving "a"; RightC with 2 would begin on the trail byte A0 and drops it, leaving "b". MidC
    // from 3 moves back to byte 2 and counts its 2 bytes from there, so it gives the whole
    // character and not the "b" after it.
    run({
        {"Left cuts the character", fnLeft, tn(t, 2), "a\x82"},
        {"LeftC never ends on a lead byte", fnLeftC, tn(t, 2), "a"},
        {"LeftW counts characters", fnLeftW, tn(t, 2), "a\x82\xA0"},
        {"RightC never begins on a trail byte", fnRightC, tn(t, 2), "b"},
        {"RightW", fnRightW, tn(t, 2),
         "\x82\xA0"
         "b"},
        {"MidC on a trail byte begins at the lead byte", fnMidC, tnn(t, 3, 2), "\x82\xA0"},
        {"MidC without a count runs to the end", fnMidC, tn(t, 3),
         "\x82\xA0"
         "b"},
        {"MidC drops a last lead byte", fnMidC, tnn(t, 1, 2), "a"},
        {"MidW", fnMidW, tnn(t, 2, 1), "\x82\xA0"},
        {"ReplaceW", fnReplaceW, replace(t, 2, 1, "X"), "aXb"},
        {"FillW", fnFillW, tn("\x82\xA0x", 3), "\x82\xA0x\x82\xA0"},
        {"Fill may cut a character", fnFill, tn("\x82\xA0x", 4), "\x82\xA0x\x82"},
        {"Upper steps over the character", fnUpper, t1(t),
         "A\x82\xA0"
         "B"},
        {"WordCap: the character starts no word", fnWordCap,
         t1("\x82\xA0"
            "abc"),
         "\x82\xA0"
         "Abc"},
        {"TrimW", fnTrimW,
         t1("\x81\x40"
            "a\x81\x40"),
         "a"},
    });
    EXPECT_EQ(as_long(call(fnLenW, {string_(t)})), 3);
    EXPECT_EQ(as_long(call(fnLen, {string_(t)})), 4);
    // The zero byte counts as a character and does not end the blob: 4 bytes, one of them a trail
    // byte, make 3 characters.
    EXPECT_EQ(as_long(call(fnLenW, {blob_(std::string("\x82\xA0\0b", 4))})), 3);
    // PosW answers in characters and Pos in bytes, so the same "b" is at 3 and at 4. A position
    // from one form must not be passed to the other.
    EXPECT_EQ(search(fnPosW, t, "b"), 3);
    EXPECT_EQ(search(fnPos, t, "b"), 4);
    // The multibyte search never matches across a character boundary; the byte search does.
    EXPECT_EQ(search(fnLastPos, "\x82\xA0\x82\xA0", "\xA0\x82"), 0);
    EXPECT_EQ(search(fnPos, "\x82\xA0\x82\xA0", "\xA0\x82"), 2);
    // LastPos answers in characters: the last "b" is byte 6 but character 4.
    EXPECT_EQ(search(fnLastPos,
                     "\x82\xA0"
                     "b\x82\xA0"
                     "b",
                     "b"),
              4);
    EXPECT_TRUE(match(fnMatchW, t, "^a.b$")) << "the character is one unit";
}

}  // namespace
}  // namespace qwt

namespace qwt {
namespace {

// The folder of a path of any length: LastPos finds its last backslash, Left keeps what is before.
TEST_F(Strings, TheFolderOfAPathOfAnyLength)
{
    // The folder is n + 4 bytes long and the path n + 12, so the paths run through every length
    // from 13 to 92. With n = 1 the folder is "Z:\f\" and LastPos must answer 5.
    for (size_t n = 1; n <= 80; ++n) {
        const std::string folder = "Z:\\" + std::string(n, 'f') + "\\";
        const std::string path = folder + "demo.exe";
        SCOPED_TRACE(path.size());
        const long at = search(fnLastPos, path.c_str(), "\\");
        // Fatal, because a wrong position would make the Left check below meaningless.
        ASSERT_EQ(at, static_cast<long>(folder.size()));
        // The position of the backslash serves as the count, so Left keeps the backslash itself as
        // the last byte of the folder.
        run({{"Left", fnLeft, tn(path.c_str(), at), folder.c_str()}});
    }
}

}  // namespace
}  // namespace qwt
