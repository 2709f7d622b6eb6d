// Default values put in for the retrieval arguments of a statement (rfDefaultArgs), so that it can
// be prepared before its values are known: against the recording driver, whose date literals a
// handler writes as "D<year>-<month index>-<day> <hour>".
#include <stdio.h>
#include <string.h>
#include "grid/authoring/authoring.h"
#include "tests/database/fixture.h"

namespace {

/* The literal the handler answers for the last date asked for. */
char g_literal[64];
void QWAPI answerDate(DBI_SESSION* s)
{
    const auto* t = reinterpret_cast<const PSH_TIME*>(s->arg_ptr);
    snprintf(g_literal, sizeof g_literal, "D%d-%d-%d %d", t->year, t->month, t->day, t->hour);
    s->answer = reinterpret_cast<uintptr_t>(g_literal);
}

/* Argument rows from (name, type code) pairs. */
std::vector<uint8_t> rows(std::initializer_list<std::pair<const char*, uint8_t>> args)
{
    std::vector<uint8_t> out(4 + sizeof(RF_ARG_ROW) * args.size());
    auto* list = reinterpret_cast<RF_ARG_ROWS*>(out.data());
    list->count = list->count2 = static_cast<int16_t>(args.size());
    int i = 0;
    for (const auto& a : args) {
        strncpy(list->rows[i].name, a.first, sizeof list->rows[i].name - 1);
        list->rows[i++].type = a.second;
    }
    return out;
}

class DefaultArgs : public dbtest::ConnectedDbiTest {
protected:
    void SetUp() override
    {
        ConnectedDbiTest::SetUp();
        tst.handler(DBIREQ_DATE_LITERAL, answerDate);
    }
    void TearDown() override
    {
        tst.handler(DBIREQ_DATE_LITERAL, nullptr);
        ConnectedDbiTest::TearDown();
    }
    /* The substituted text ("<null>" for none) and the out index. */
    std::pair<std::string, int> run(const char* statement, const std::vector<uint8_t>* args)
    {
        int16_t index = 99;
        char* text = rfDefaultArgs(storage, statement, session,
                                   args ? reinterpret_cast<const RF_ARG_ROWS*>(args->data()) : nullptr, &index);
        std::string out = text ? text : "<null>";
        rfDefaultArgsFree(storage, text);
        return {out, index};
    }
};

TEST_F(DefaultArgs, ReferencesOutsideQuotesGetTheDefaultOfTheirType)
{
    const std::vector<uint8_t> one = rows({{"x", 1}});
    const std::vector<uint8_t> typed =
        rows({{"n", 2}, {"s", 3}, {"sl", 4}, {"dt", 5}, {"d", 7}, {"dl", 8}, {"tm", 9}, {"a_b$c", 1}});
    struct Case {
        const char* statement;
        const std::vector<uint8_t>* args;
        const char* expected;
        int index;
    } cases[] = {
        {"SELECT a FROM t WHERE n = :x", &one, "SELECT a FROM t WHERE n = 0", -1},
        {"WHERE s = ':x' AND n = :X", &one, "WHERE s = ':x' AND n = 0", -1},
        {"WHERE s = 'it''s :x' AND n = :x", &one, "WHERE s = 'it''s :x' AND n = 0", -1},
        {"WHERE t = '10:30' OR k = :1 OR n = :x", &one, "WHERE t = '10:30' OR k = :1 OR n = 0", -1},
        {"SELECT 1 FROM t", &one, "SELECT 1 FROM t", 0},
        {"WHERE n IN (:n) AND s = :s AND l IN (:sl) AND v = :a_b$c", &typed,
         "WHERE n IN (0) AND s = '0' AND l IN ('0') AND v = 0", 3},
        // 14 July 1990: a datetime at midnight, a date without time, a time without date
        {"WHERE a = :dt AND b = :d AND c = :dl AND e = :tm", &typed,
         "WHERE a = D90-6-14 0 AND b = D90-6-14 255 AND c = D90-6-14 255 AND e = D-32767-6-14 0", 0},
        {"SELECT a FROM t", nullptr, "SELECT a FROM t", -1},
        // an argument the rows lack, or a reference without rows, cannot be substituted
        {"WHERE n = :y", &one, "<null>", -2},
        {"WHERE n = :x", nullptr, "<null>", -2},
        {"WHERE n = :xx", &one, "<null>", -2},
    };
    for (const Case& c : cases) {
        const auto [text, index] = run(c.statement, c.args);
        EXPECT_EQ(text, c.expected) << c.statement;
        EXPECT_EQ(index, c.index) << c.statement;
    }
}

TEST_F(DefaultArgs, TheSecondOfTwoArgumentsUnreferencedIsTheIndex)
{
    const std::vector<uint8_t> two = rows({{"first", 1}, {"second", 3}});
    EXPECT_EQ(run("SELECT a FROM t WHERE a = :first", &two), std::make_pair(std::string("SELECT a FROM t WHERE a = 0"), 1));
}

TEST_F(DefaultArgs, DateArgumentsNeedASession)
{
    const std::vector<uint8_t> date = rows({{"d", 7}});
    int16_t index = 0;
    EXPECT_EQ(rfDefaultArgs(storage, "WHERE d = :d", nullptr, reinterpret_cast<const RF_ARG_ROWS*>(date.data()), &index),
              nullptr);
    EXPECT_EQ(index, -2);
    EXPECT_EQ(rfDefaultArgs(nullptr, "x", session, nullptr, &index), nullptr);
    EXPECT_EQ(index, -2);
}

}  // namespace
