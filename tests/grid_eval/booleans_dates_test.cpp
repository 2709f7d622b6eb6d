/* The boolean and the date/time evaluators: comparisons with trimming and nulls, LIKE without
 * backtracking, IN and BETWEEN, the IS... tests and row states; dates and times built, parsed,
 * moved and taken apart. */
#include <gtest/gtest.h>
#include "tests/grid_eval/eval_fixture.h"

namespace {

// Tables of expression texts are run against the grid of the EvalGrid fixture, and each result is
// compared with the one written beside it. A text is first parsed on its own, so a syntax error
// shows up with its message and not as a wrong answer, and is then evaluated for a row. Rows have
// to be added before values are set in them. The fixture and the buffers count rows from 0, while
// a row number inside an expression counts from 1. Date results are compared as text through
// timeText.
struct BoolCase {
    const char* text;
    int expected;
};

// Runs a table for one row. The ASSERT leaves only this helper: the remaining cases of the table
// are skipped, but the calling test goes on.
void expectBools(EvalGrid& g, const BoolCase* cases, size_t count, int32_t row = 0)
{
    for (size_t i = 0; i < count; i++) {
        ASSERT_NE(g.parse(cases[i].text), nullptr) << cases[i].text << ": " << g.message;
        EXPECT_EQ(g.boolean(cases[i].text, row), cases[i].expected) << cases[i].text;
    }
}

TEST(BooleanEvaluator, ComparisonsLikeInAndBetween)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    // LIKE never goes back: in 'aabc' like '%a_c' the % stops at the first a, _ takes the second,
    // and c then meets b, so the answer is 0 although a later start would match. An escape with
    // nothing behind it matches nothing. Trailing blanks are ignored by = but count for IN, and so
    // does a fraction of a second: 10:00:00.5 is not in a list holding 10:00:00.
    const BoolCase kCases[] = {
        {"'abc' like 'a%c'", 1},
        {"'abc' like '_b_'", 1},
        {"'ab' like 'a%'", 1},
        {"'' like '%'", 1},
        {"'abc' like 'a%%c'", 0},
        {"'aabc' like '%a_c'", 0},
        {"'xabc' like '%abc'", 1},
        {"'abcx' like '%abc'", 0},
        {"'abc' like 'abc'", 1},
        {"'abc' like 'ab'", 0},
        {"'a%c' like 'a!%c' escape '!'", 1},
        {"'abc' like 'a!%c' escape '!'", 0},
        {"'abc' like 'a!' escape '!'", 0},
        {"'abc  ' = 'abc'", 1},
        {"'a' = 'A'", 0},
        {"'a' < 'b'", 1},
        {"'abc  ' in ('abc')", 0},
        {"'abc' in ('x', 'abc')", 1},
        {"2 in (1, 2, 3)", 1},
        {"5 in (1, 2, 3)", 0},
        {"2 between 1 and 3", 1},
        {"4 between 1 and 3", 0},
        {"'b' between 'a' and 'c'", 1},
        {"1 < 2 and 2 < 3", 1},
        {"1 > 2 or 2 < 3", 1},
        {"not (1 > 2)", 1},
        {"1 <> 1", 0},
        {"1 >= 1", 1},
        {"isnumber('1.5e3')", 1},
        {"isnumber('1.5x')", 0},
        {"isdate('2024-02-30')", 0},
        {"isdate('2024-02-29')", 1},
        {"istime('10:61:00')", 0},
        {"istime('10:30:00')", 1},
        {"match('abc123', '^[a-z]+[0-9]+$')", 1},
        {"match('abc', '^[0-9]')", 0},
        {"time('10:00:00') < time('10:00:00.5')", 1},
        {"time('10:00:00.5') in (time('10:00:00'))", 0},
        {"date('2024-05-01') < date('2024-05-02')", 1},
        {"date('2024-05-01') between date('2024-01-01') and date('2024-12-31')", 1},
        {"date('2024-05-01') in (date('2024-05-02'), date('2024-05-01'))", 1},
        {"time('10:00:00') between time('09:00:00') and time('11:00:00')", 1},
        {"time('12:00:00') between time('09:00:00') and time('11:00:00')", 0},
    };
    expectBools(g, kCases, sizeof kCases / sizeof kCases[0]);
}

/* MATCH compiles its pattern into a buffer that starts at the pattern's length and grows by 30
 * bytes while the compiler asks for more: a long pattern takes many steps and still matches; a
 * pattern that does not compile, and an empty one, answer false without an error. */
TEST(BooleanEvaluator, MatchPatternsShortLongAndBad)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    std::string sets, letters;
    // 400 sets of five characters give a pattern of 2000, or 2002 with ^ and $, against 400
    // letters that run abcabc.
    for (int i = 0; i < 400; ++i) {
        sets += "[a-c]";
        letters += "abc"[i % 3];
    }
    const std::string long_match = "match('" + letters + "', '^" + sets + "$')";
    // One letter less: 399 letters cannot fill 400 sets between the two anchors.
    const std::string long_miss = "match('" + letters.substr(1) + "', '^" + sets + "$')";
    // The table keeps only pointers, so the two long strings must live until expectBools is done.
    // The bad patterns still parse as expressions; they fail only when evaluated.
    const BoolCase kCases[] = {
        {"match('abcz', '^a.*z$')", 1},
        {"match('abc', '^a.*z$')", 0},
        {"match('a1', '[0-9]+')", 1},
        {"match('abc', '')", 0},
        {long_match.c_str(), 1},
        {long_miss.c_str(), 0},
        {"match('abc', '[a-')", 0},
        {"match('abc', '*a')", 0},
    };
    expectBools(g, kCases, sizeof kCases / sizeof kCases[0]);
}

TEST(BooleanEvaluator, NullsAndRowStates)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.addRow(); /* row 0: everything null */
    g.addRow();
    // The second argument is the column: 2 is read below as n, 8 as k and 5 as dt.
    g.setNumber(1, 2, 5);
    g.setText(1, 8, "key  ");
    g.setTime(1, 5, 2024, 5, 1, 0, 0, 0);
    g.addRow();
    g.setTime(2, 5, 2024, 5, 1, 8, 0, 0);
    // A comparison with a null is false whichever way it is asked, so n = 5 and n <> 5 both give
    // 0. That false is an ordinary one, so not (n = 5) gives 1. A null does not count as 0 either:
    // n * 2 < 1 stays false.
    const BoolCase kNullRow[] = {
        {"n = 5", 0},        {"n <> 5", 0},       {"isnull(n)", 1},    {"isnull(s)", 1},
        {"isnull(d)", 1},    {"s = 'x'", 0},      {"s <> 'x'", 0},     {"s like '%'", 0},
        {"n in (5)", 0},     {"n between 1 and 9", 0}, {"not (n = 5)", 1}, {"k = 'key'", 0},
        {"dt = date('2024-05-01')", 0}, {"isnull(twice)", 1}, {"isnull(label)", 1},
        {"twice < 1", 0},    {"n * 2 < 1", 0},    {"1 - n < 1", 0},
    };
    expectBools(g, kNullRow, sizeof kNullRow / sizeof kNullRow[0], 0);
    // n is 5 here, so twice is 10. The minus and the division show the operand order: 1 - n is -4,
    // where swapped operands would give 4. n[-1] reads row 0, whose null makes the whole sum n +
    // n[-1] null. Dividing by 0 does not give 0.
    const BoolCase kRow1[] = {
        {"n = 5", 1},
        {"isnull(n)", 0},
        {"k = 'key'", 1}, /* the column-and-constant form ignores trailing blanks on both sides */
        {"'key' = k", 1},
        {"k = 'ke'", 0},
        {"dt = date('2024-05-01')", 1},
        {"n[-1] = 5", 0},
        {"isnull(n[-1])", 1},
        /* computed fields and arithmetic on either side, the operands in their order */
        {"twice = 10", 1},
        {"twice > 10", 0},
        {"9 < twice", 1},
        {"1 - n = -4", 1},
        {"10 / n = 2", 1},
        {"n * 2 - 1 = 9", 1},
        {"n / 0 = 0", 0},
        {"n + n[-1] = 5", 0},
    };
    expectBools(g, kRow1, sizeof kRow1 / sizeof kRow1[0], 1);
    EXPECT_EQ(g.boolean("dt = date('2024-05-01')", 2), 0) << "08:00 is later than the date's midnight";

    /* row states: modified and new from the status word, selected from the line record */
    RF_BUFFER& b = g.inst->definition->buffers[RF_PRIMARY];
    // The flags are set straight in the row headers, so no edit is needed to reach these states.
    rfRowHeader(b.rows[1])->status() |= RF_ROWF_MODIFIED;
    rfRowHeader(b.rows[2])->status() |= RF_ROWF_NEW;
    rfRowHeader(b.rows[2])->lines[0]->flags |= RF_LINEF_SELECTED;
    // Without an argument the current row counts, here rows[1]; isrownew(3) means rows[2]. Row 9
    // lies past the three rows and row 0 before the first, and both answer 0.
    const BoolCase kStates[] = {
        {"isrowmodified()", 1}, {"isrownew()", 0}, {"isselected()", 0}, {"isrownew(3)", 1},
        {"isselected(3)", 1},   {"isselected(9)", 0}, {"isrowmodified(0)", 0},
    };
    expectBools(g, kStates, sizeof kStates / sizeof kStates[0], 1);
}

// The expected text holds the date and then the time, with - for a part the value lacks; "- -" is
// a value with neither.
struct DateCase {
    const char* text;
    const char* expected; /* timeText of the value */
};

TEST(DateEvaluator, BuildsParsesMovesAndTakesApart)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.addRow();
    // The last argument is in microseconds: 250000 reads back as .250000.
    g.setTime(0, 5, 2024, 3, 10, 14, 5, 6, 250000);
    // Impossible dates give an empty value, not a neighbouring day. relativedate crosses the leap
    // day: 2024-02-28 plus 2 is 2024-03-01. relativetime counts seconds and does not wrap at
    // midnight, so 23:59:59 plus 1 is empty. dt[1] asks for the row after the only one and is
    // empty too.
    const DateCase kCases[] = {
        {"date('2024-02-29')", "2024-02-29 -"},
        {"date('2024-02-30')", "- -"},
        {"date(2024, 13, 1)", "- -"},
        {"date(2024, 12, 31)", "2024-12-31 -"},
        {"date(0, 1, 1)", "- -"},
        {"datetime(date('2024-01-01'))", "2024-01-01 00:00:00.000000"},
        {"datetime(date('2024-01-01'), time('10:30:00'))", "2024-01-01 10:30:00.000000"},
        {"datetime('2024-01-01 10:30:00')", "2024-01-01 10:30:00.000000"},
        {"time('10:30:15')", "- 10:30:15.000000"},
        {"time('nonsense')", "- -"},
        {"date(dt)", "2024-03-10 -"},
        {"time(dt)", "- 14:05:06.250000"},
        {"relativedate(date('2024-02-28'), 2)", "2024-03-01 -"},
        {"relativedate(date('2024-03-01'), -1)", "2024-02-29 -"},
        {"relativetime(time('23:59:59'), 1)", "- -"},
        {"relativetime(time('00:00:10'), -11)", "- -"},
        {"relativetime(time('10:00:00'), 90)", "- 10:01:30.000000"},
        {"if(1 > 0, date('2024-01-02'), date('2024-01-03'))", "2024-01-02 -"},
        {"case(2 when 2 then time('01:02:03') else time('04:05:06'))", "- 01:02:03.000000"},
        {"dt[1]", "- -"},
    };
    for (const DateCase& c : kCases) {
        ASSERT_NE(g.parse(c.text), nullptr) << c.text << ": " << g.message;
        EXPECT_EQ(timeText(g.datetime(c.text)), c.expected) << c.text;
    }
    /* TODAY keeps the time of day, NOW only the time; a print job's start replaces the clock */
    PSH_TIME today = g.datetime("today()");
    // The clock differs from run to run, so only the presence of the parts can be checked.
    EXPECT_NE(today.year, PSH_TIME_NO_DATE);
    EXPECT_NE(today.hour, PSH_TIME_NO_TIME);
    PSH_TIME now = g.datetime("now()");
    EXPECT_EQ(now.year, PSH_TIME_NO_DATE);
    PSH_TIME started;
    shdtBuildTime(&started, 2020, 7, 4, 9, 15, 0, 0);
    // The grid keeps a pointer to this local, not a copy.
    g.inst->print_time = &started;
    EXPECT_EQ(timeText(g.datetime("today()")), "2020-07-04 09:15:00.000000");
    EXPECT_EQ(timeText(g.datetime("now()")), "- 09:15:00.000000");
    // started is destroyed before g, so the pointer is taken back while it is still valid.
    g.inst->print_time = nullptr;
}

} // namespace
