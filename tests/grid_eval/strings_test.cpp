/* The string evaluator and the value text of concatenation and STRING: string functions with
 * their byte rules and bounds, references, the grid functions, each against a text worked out by
 * hand. */
#include <gtest/gtest.h>
#include <stdio.h>
#include <windows.h>
#include "tests/grid_eval/eval_fixture.h"

namespace {

// Marks a case whose result must be the null string. That is a different outcome from "", which
// expects a value that is present and empty.
const char* const kNull = nullptr;

struct StringCase {
    const char* text;
    const char* expected; /* null: the null string */
};

// Each text is parsed before it is evaluated, so a syntax error shows the parser's message instead
// of passing for a null result. The ASSERT ends only this helper at the first text that does not
// parse: the remaining cases are skipped, but the calling test goes on with its next statement.
void expectStrings(EvalGrid& g, const StringCase* cases, size_t count, int32_t row = 0)
{
    for (size_t i = 0; i < count; i++) {
        const StringCase& c = cases[i];
        ASSERT_NE(g.parse(c.text), nullptr) << c.text << ": " << g.message;
        std::optional<std::string> v = g.string(c.text, row);
        // A null expectation needs an empty optional. For the others, value_or turns a missing
        // value into "<null>", so an unexpected null is reported as an ordinary mismatch.
        if (!c.expected)
            EXPECT_FALSE(v.has_value()) << c.text << " gave '" << (v ? *v : "") << "'";
        else
            EXPECT_EQ(v.value_or("<null>"), c.expected) << c.text;
    }
}

TEST(StringEvaluator, FunctionsByTheirByteRules)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    // Some results that surprise: char(321) keeps the low byte, 321 - 256 = 65, which is 'A'.
    // space(0) gives one blank, not an empty text. replace beyond the end appends. trim takes
    // blanks but leaves tabs (~t). wordcap starts a new word after a blank, not after a comma. In
    // case, the first matching branch wins, and texts compare with case and trailing blanks
    // counted.
    const StringCase kCases[] = {
        {"left('abc', 0)", ""},
        {"left('abc', 2)", "ab"},
        {"left('abc', 5)", "abc"},
        {"right('abc', 2)", "bc"},
        {"right('abc', -1)", "abc"},
        {"mid('abcdef', 2, 3)", "bcd"},
        {"mid('abcdef', 0)", "abcdef"},
        {"mid('abc', 5)", ""},
        {"mid('abc', 2, 0)", ""},
        {"replace('abcdef', 2, 3, 'X')", "aXef"},
        {"replace('abc', 9, 1, 'Z')", "abcZ"},
        {"fill('ab', 5)", "ababa"},
        {"fill('', 3)", ""},
        {"fill('ab', -1)", kNull},
        {"fill('ab', 64001)", kNull},
        {"space(0)", " "},
        {"space(3)", "   "},
        {"space(-1)", kNull},
        {"space(70000)", kNull},
        {"char(65)", "A"},
        {"char(0)", ""},
        {"char(321)", "A"},
        {"trim('  a b  ')", "a b"},
        {"lefttrim('  a ')", "a "},
        {"righttrim(' a  ')", " a"},
        {"trim('~ta~t')", "\ta\t"},
        {"lower('AbC')", "abc"},
        {"upper('AbC')", "ABC"},
        {"wordcap('hELLO wORLD')", "Hello World"},
        {"wordcap('a,b c')", "A,b C"},
        {"'a' + 'b'", "ab"},
        {"'Total: ' + 3.5", "Total: 3.5"},
        {"'a' + 1", "a1"},
        {"'a' + (1 > 0)", "atrue"},
        {"string(12.5)", "12.5"},
        {"string(3, '0.00')", "3.00"},
        {"string('abc')", "abc"},
        {"string('abc', '@@')", "ab"},
        {"string(time('10:30:45'), 'hh.mm')", "10.30"},
        {"string(date('2024-05-01'), 'yyyy/mm/dd')", "2024/05/01"},
        {"string(datetime(date('2024-05-01'), time('08:09:10')), 'yyyy-mm-dd hh:mm:ss')", "2024-05-01 08:09:10"},
        {"dayname(date('2024-06-02'))", "Sunday"},
        {"if(1 > 2, 'a', 'b')", "b"},
        {"case(5 when 1 to 3 then 'low' when is > 4 then 'high' else 'mid')", "high"},
        {"case(2 when 1 to 3 then 'low' when is > 4 then 'high' else 'mid')", "low"},
        {"case(4 when 1 to 3 then 'low' when is > 4 then 'high' else 'mid')", "mid"},
        {"case('A' when 'a' then 'x' else 'y')", "y"},
        {"case('a ' when 'a' then 'x' else 'y')", "y"},
        {"case(2 when 1, 2 then 'first' when 2 then 'second')", "first"},
        {"case(7 when 1, 2, 3 then 'x')", kNull},
        {"describe('rowframe.units')", "0"},
        {"describe('#1.name #2.name')", "s\nn"},
    };
    expectStrings(g, kCases, sizeof kCases / sizeof kCases[0]);
    // Both parts are within fill's own limit of 64000, so the null comes from the concatenation:
    // 40000 + 30000 = 70000 bytes.
    std::string big = "fill('x', 40000) + fill('y', 30000)";
    EXPECT_FALSE(g.string(big.c_str()).has_value()) << "a concatenation beyond 64000 bytes is null";
    // The limit itself is still allowed; the table above has 64001 as the first length that gives
    // null.
    EXPECT_EQ(g.string("fill('x', 64000)")->size(), 64000u);
}

TEST(StringEvaluator, NullOperandsAndReferences)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    // Row 0 gets a text in column 1 (s) only, and its other items stay null. So s + k is null, and
    // string(n, ...) with a four-section mask takes the fourth section, "none".
    g.addRow();
    g.setText(0, 1, "abc");
    g.addRow(); /* row 1: every item null */
    const StringCase kRow0[] = {
        {"s", "abc"}, {"label", "abc!"}, {"s + k", kNull}, {"upper(s)", "ABC"},
        {"string(n)", kNull}, {"string(n, '0.00;(0.00);zero;none')", "none"},
        {"string(k, 'x')", ""}, /* the null section of a one-section mask is empty */
    };
    expectStrings(g, kRow0, sizeof kRow0 / sizeof kRow0[0]);
    // Evaluated at row 1, where s[-1] reaches back to the "abc" of row 0. Null spreads through
    // functions and concatenation, but a comparison with null counts as not true: if takes its
    // last argument and case goes to its else.
    const StringCase kRow1[] = {
        {"s", kNull},   {"s[-1]", "abc"}, {"label", kNull}, {"left(s, 2)", kNull}, {"mid('abc', n)", kNull},
        {"space(n)", kNull}, {"'a' + n", kNull}, {"string(s)", kNull}, {"dayname(d)", kNull},
        {"if(n = 1, 'a', 'b')", "b"}, {"case(s when 'abc' then 'x' else 'e')", "e"},
    };
    expectStrings(g, kRow1, sizeof kRow1 / sizeof kRow1[0], 1);
}

TEST(StringEvaluator, ProfileTextsAndNumbers)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // GetTempPathA returns the folder with its trailing backslash, so the leaf is appended
    // directly. The full path matters because the Windows profile functions look for a bare file
    // name in the Windows directory.
    std::string file = std::string(dir) + "qw_eval_profile.ini";
    WritePrivateProfileStringA("main", "name", "value one", file.c_str());
    WritePrivateProfileStringA("main", "count", "42", file.c_str());
    std::string ps = "profilestring('" + file + "', 'main', 'name', 'none')";
    // The keys 'missing' here and 'nothing' below are not written to the file, so the last
    // argument must come back as the default.
    std::string pm = "profilestring('" + file + "', 'main', 'missing', 'none')";
    std::string pi = "profileint('" + file + "', 'main', 'count', 5)";
    std::string pd = "profileint('" + file + "', 'main', 'nothing', 5)";
    EXPECT_EQ(g.string(ps.c_str()).value_or("<null>"), "value one");
    EXPECT_EQ(g.string(pm.c_str()).value_or("<null>"), "none");
    EXPECT_EQ(g.number(pi.c_str()), 42.0);
    EXPECT_EQ(g.number(pd.c_str()), 5.0);
    EXPECT_EQ(g.string("profilestring('no_such_file_qw.ini', 'a', 'b', 'dflt')").value_or("<null>"), "dflt");
    EXPECT_EQ(g.number("profileint('no_such_file_qw.ini', 'a', 'b', 7)"), 7.0);
    DeleteFileA(file.c_str());
}

TEST(StringEvaluator, GetTextIsTheTextBeingValidated)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    EXPECT_FALSE(g.string("gettext()").has_value()) << "no validation and no edit control";
    char text[] = "typed";
    // The instance is lent a pointer to this local buffer. It is set back to null below because
    // text goes out of scope before g, which is declared earlier and so destroyed later.
    g.inst->validating_text = text;
    EXPECT_EQ(g.string("gettext() + '?'").value_or("<null>"), "typed?");
    g.inst->validating_text = nullptr;
}

} // namespace
