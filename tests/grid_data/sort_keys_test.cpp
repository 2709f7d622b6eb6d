/* The order of sorts by text, date and datetime keys, alone and mixed with a long, ascending and
 * descending, nulls first both ways: at every row position the grid's keys must be those of the
 * same rows put in order by std::stable_sort with the system's own text comparison (lstrcmpA) and
 * the calendar order of the dates written out by hand. Ten thousand random rows (mixed case,
 * accented letters of the code page, digits, punctuation, equal texts), and the awkward texts. */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "values/datetime.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

const char kSyntax[] =
    "release 9;\ntable(column=(type=char(40) name=t) column=(type=long name=x) column=(type=date name=d)"
    " column=(type=datetime name=s))\n";

struct Row {
    bool t_null = false, x_null = false, d_null = false, s_null = false;
    std::string t;
    int32_t x = 0;
    int year = 2000, month = 1, day = 1;  /* the date */
    int sy = 2000, sm = 1, sd = 1;        /* the datetime's date */
    bool s_time = true;                   /* a datetime without a time counts as midnight */
    int hour = 0, minute = 0, second = 0;
    long usec = 0;
};

/* The keys of a row as a tuple for each column, in the order of the calendar and the clock. */
std::tuple<int, int, int> dateOf(const Row& r) { return {r.year, r.month, r.day}; }
std::tuple<int, int, int, int, int, int, long> stampOf(const Row& r)
{
    return r.s_time ? std::make_tuple(r.sy, r.sm, r.sd, r.hour, r.minute, r.second, r.usec)
                    : std::make_tuple(r.sy, r.sm, r.sd, 0, 0, 0, 0L);
}

template <class T>
int ordered(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

/* One key of two rows, nulls first in both directions. */
int compareKey(int column, const Row& a, const Row& b)
{
    bool na = column == 1 ? a.t_null : column == 2 ? a.x_null : column == 3 ? a.d_null : a.s_null;
    bool nb = column == 1 ? b.t_null : column == 2 ? b.x_null : column == 3 ? b.d_null : b.s_null;
    if (na || nb)
        return na == nb ? 0 : na ? -2 : 2; /* 2: not turned by a descending key */
    switch (column) {
    case 1: {
        int r = lstrcmpA(a.t.c_str(), b.t.c_str());
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    case 2: return ordered(a.x, b.x);
    case 3: return ordered(dateOf(a), dateOf(b));
    default: return ordered(stampOf(a), stampOf(b));
    }
}

/* The text of one key of a row as the data has it, "-" for null. */
std::string keyText(int column, const Row& r)
{
    char s[64];
    switch (column) {
    case 1: return r.t_null ? "-" : "'" + r.t + "'";
    case 2: return r.x_null ? "-" : std::to_string(r.x);
    case 3:
        if (r.d_null)
            return "-";
        snprintf(s, sizeof s, "%04d-%02d-%02d", r.year, r.month, r.day);
        return s;
    default:
        if (r.s_null)
            return "-";
        if (!r.s_time)
            snprintf(s, sizeof s, "%04d-%02d-%02d 00:00:00.000000", r.sy, r.sm, r.sd);
        else
            snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", r.sy, r.sm, r.sd, r.hour, r.minute, r.second,
                     r.usec);
        return s;
    }
}

/* The same key as the grid holds it in a row. */
std::string gridKeyText(RF_INSTANCE* g, RF_ROW* row, int column)
{
    void* v = rfItemValueFetch(g, column, g->definition->storage_mode, row->items[column]);
    std::string out = "-";
    char s[64];
    if (v) {
        if (column == 1) {
            out = std::string("'") + static_cast<const char*>(v) + "'";
        } else if (column == 2) {
            out = std::to_string(*static_cast<int32_t*>(v));
        } else {
            auto* t = static_cast<const PSH_TIME*>(v);
            if (column == 3)
                snprintf(s, sizeof s, "%04d-%02d-%02d", t->year + 1900, t->month + 1, t->day);
            else if (t->hour == PSH_TIME_NO_TIME)
                snprintf(s, sizeof s, "%04d-%02d-%02d 00:00:00.000000", t->year + 1900, t->month + 1, t->day);
            else
                snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", t->year + 1900, t->month + 1, t->day,
                         t->hour, t->minute, t->second, static_cast<long>(t->usec));
            out = s;
        }
    }
    rfItemValueRelease(g, column, g->definition->storage_mode, v);
    return out;
}

/* Texts of mixed case, accented letters of the code page, digits and punctuation; a few of
 * each length so that equal texts come up. */
std::vector<Row> randomRows(size_t count)
{
    static const char kAlphabet[] = "aAbBcCeEzZ\xe9\xc9\xe8\xe0\xc0\xe4\xc4\xf6\xd6\xfc\xdc\xdf\xe7\xc7\xf1\xd1\xf8"
                                    "\xd8\xe5\xc5\xe6\xc6" "0129" " -'.,!_~";
    std::mt19937 random(78);
    std::vector<Row> rows(count);
    for (Row& r : rows) {
        r.t_null = random() % 50 == 0;
        r.x_null = random() % 50 == 0;
        r.d_null = random() % 50 == 0;
        r.s_null = random() % 50 == 0;
        r.t.resize(random() % 7);
        for (char& c : r.t)
            c = kAlphabet[random() % (sizeof kAlphabet - 1)];
        r.x = static_cast<int32_t>(random() % 20) - 10;
        r.year = 1890 + static_cast<int>(random() % 30);
        r.month = 1 + static_cast<int>(random() % 12);
        r.day = 1 + static_cast<int>(random() % 28);
        r.sy = 1999 + static_cast<int>(random() % 3);
        r.sm = 1 + static_cast<int>(random() % 12);
        r.sd = 1 + static_cast<int>(random() % 3);
        r.s_time = random() % 10 != 0;
        r.hour = static_cast<int>(random() % 3);
        r.minute = static_cast<int>(random() % 60);
        r.second = static_cast<int>(random() % 2);
        r.usec = static_cast<long>(random() % 3);
    }
    return rows;
}

/* Texts where a case, an accent, a hyphen or an apostrophe decides, or nothing does. */
std::vector<Row> awkwardRows()
{
    const char* const kTexts[] = {"a",     "A",    "\xe1",  "\xc1", "ab",     "a-b",  "a'b", "aB",  "Ab",
                                  "co-op", "coop", "co op", "",     "1",      "10",   "9",   "\xdf", "ss",
                                  "SS",    "sS",   "\xe6",  "ae",   "AE",     "a b",  "a",   "-",   "'",
                                  "--",    "a-",   "-a",    "Z",    "\xfd",   "\xff", "y",   "Y",   "a\x7f",
                                  "a\x01", "\xad", "a\xad" "b", "\xe9t\xe9", "ete", "\xc9t\xe9", "etE"};
    std::vector<Row> rows;
    int n = 0;
    for (const char* t : kTexts) {
        Row r;
        r.t = t;
        r.x = n % 3;
        r.year = 2024;
        r.month = 1 + n % 2;
        r.day = 28 + n % 2;
        r.sy = 2024;
        r.sm = 2;
        r.sd = 29;
        r.s_time = n % 4 != 0;
        r.hour = n % 2 ? 0 : 23;
        r.usec = n % 5;
        rows.push_back(r);
        ++n;
    }
    Row null_row;
    null_row.t_null = null_row.x_null = null_row.d_null = null_row.s_null = true;
    rows.push_back(null_row);
    rows.push_back(null_row);
    return rows;
}

struct Grid {
    explicit Grid(const std::vector<Row>& rows) : inst(rfCompile(kSyntax, error, nullptr, 0))
    {
        if (!inst)
            return;
        int32_t at = 0;
        for (const Row& r : rows) {
            rfRowStoreItem(inst, at, 1, r.t_null ? nullptr : qwstg_strdup(inst->stg, r.t.c_str(), inst->stg_pool));
            rfRowStoreItem(inst, at, 2, r.x_null ? nullptr : put<int32_t>(r.x));
            PSH_TIME d{}, s{};
            shdtBuildTime(&d, r.year, r.month, r.day, 0, 0, 0, 0);
            d.hour = PSH_TIME_NO_TIME;
            d.minute = d.second = 0;
            d.usec = 0;
            rfRowStoreItem(inst, at, 3, r.d_null ? nullptr : put<PSH_TIME>(d));
            shdtBuildTime(&s, r.sy, r.sm, r.sd, r.hour, r.minute, r.second, r.usec);
            if (!r.s_time) {
                s.hour = PSH_TIME_NO_TIME;
                s.minute = s.second = 0;
                s.usec = 0;
            }
            rfRowStoreItem(inst, at, 4, r.s_null ? nullptr : put<PSH_TIME>(s));
            ++at;
        }
    }
    ~Grid() { rfFree(inst); }
    template <class T>
    T* put(const T& v) const
    {
        T* p = static_cast<T*>(qwstg_alc(inst->stg, sizeof(T), inst->stg_pool));
        *p = v;
        return p;
    }
    RF_INSTANCE* inst;
    char error[RF_COMPILE_ERROR_SIZE];
};

struct Key {
    int column;
    bool descending;
};

/* Sorts the rows in a grid by the text and compares every position with the reference order. */
void expectOrder(const std::vector<Row>& rows, const char* sort, const std::vector<Key>& keys)
{
    Grid g(rows);
    ASSERT_NE(g.inst, nullptr) << g.error;
    ASSERT_EQ(rfOpSetSort(g.inst, sort), 1) << sort;
    ASSERT_EQ(rfOpSort(g.inst), 1) << sort;
    std::vector<const Row*> expected;
    for (const Row& r : rows)
        expected.push_back(&r);
    std::stable_sort(expected.begin(), expected.end(), [&](const Row* a, const Row* b) {
        for (const Key& k : keys)
            if (int r = compareKey(k.column, *a, *b)) {
                if (r == -2 || r == 2)
                    return r < 0;
                return k.descending ? r > 0 : r < 0;
            }
        return false;
    });
    const RF_BUFFER& primary = g.inst->definition->buffers[RF_PRIMARY];
    ASSERT_EQ(primary.count, static_cast<int32_t>(rows.size()));
    for (size_t at = 0; at < rows.size(); ++at)
        for (const Key& k : keys) {
            std::string grid = gridKeyText(g.inst, primary.rows[at], k.column);
            std::string want = keyText(k.column, *expected[at]);
            /* texts the comparison finds equal may stand in either order */
            if (k.column == 1 && grid != "-" && want != "-" &&
                lstrcmpA(grid.substr(1, grid.size() - 2).c_str(), want.substr(1, want.size() - 2).c_str()) == 0)
                continue;
            ASSERT_EQ(grid, want) << sort << ": row " << at << ", column " << k.column;
        }
}

const struct {
    const char* sort;
    std::vector<Key> keys;
} kSorts[] = {
    {"t A", {{1, false}}},
    {"t D", {{1, true}}},
    {"t A, x D, d A", {{1, false}, {2, true}, {3, false}}},
    {"x A, t D", {{2, false}, {1, true}}},
    {"d A, x D", {{3, false}, {2, true}}},
    {"d D, t A", {{3, true}, {1, false}}},
    {"s A", {{4, false}}},
    {"s D, x A", {{4, true}, {2, false}}},
    {"x D, d A", {{2, true}, {3, false}}},
    {"d A, x D, t A", {{3, false}, {2, true}, {1, false}}},
    {"x A, t D, d D", {{2, false}, {1, true}, {3, true}}},
    {"t D, s A, x A", {{1, true}, {4, false}, {2, false}}},
    {"t A, t D", {{1, false}, {1, true}}},
};

TEST(SortKeys, RandomRowsInTheOrderOfTheSystemsComparison)
{
    const std::vector<Row> rows = randomRows(10000);
    for (const auto& s : kSorts)
        expectOrder(rows, s.sort, s.keys);
}

TEST(SortKeys, AwkwardTextsAndDates)
{
    const std::vector<Row> rows = awkwardRows();
    for (const auto& s : kSorts)
        expectOrder(rows, s.sort, s.keys);
}

/* A datetime whose time lies outside the clock (more microseconds than a second has, or fewer
 * than none) compares as its fields do, seconds before microseconds, whatever the other values. */
TEST(SortKeys, TimesOutsideTheClockCompareByTheirFields)
{
    struct Stamp {
        int x, day, hour, minute, second;
        long usec;
    };
    const Stamp kStamps[] = {{1, 1, 10, 0, 0, 2000000}, {2, 1, 10, 0, 1, 0}, {3, 1, 10, 0, 1, 0},
                             {4, 0, -1, 0, 0, 0},       {5, -1, 0, 0, 0, 0}, {6, 1, 9, 59, 59, -5}};
    std::vector<Row> rows;
    for (const Stamp& s : kStamps) {
        Row r;
        r.x = s.x;
        r.s_null = s.day < 0;
        r.sy = s.day ? 2024 : 2023;
        r.sm = s.day ? 1 : 12;
        r.sd = s.day ? 1 : 31;
        r.s_time = s.hour >= 0;
        rows.push_back(r);
    }
    Grid g(rows);
    ASSERT_NE(g.inst, nullptr) << g.error;
    const RF_BUFFER& primary = g.inst->definition->buffers[RF_PRIMARY];
    for (int32_t at = 0; at < primary.count; ++at) {
        const Stamp& s = kStamps[at];
        auto* t = static_cast<PSH_TIME*>(rfItemValueFetch(g.inst, 4, 0, primary.rows[at]->items[4]));
        if (t && s.hour >= 0) {
            t->hour = static_cast<uint8_t>(s.hour);
            t->minute = static_cast<uint8_t>(s.minute);
            t->second = static_cast<uint8_t>(s.second);
            t->usec = static_cast<int32_t>(s.usec);
        }
        rfItemValueRelease(g.inst, 4, 0, t);
    }
    const struct {
        const char* sort;
        std::vector<int> xs;
    } kCases[] = {
        {"s A, x D", {5, 4, 6, 1, 3, 2}},
        {"s D, x A", {5, 2, 3, 1, 6, 4}},
        {"x D, s A", {6, 5, 4, 3, 2, 1}},
    };
    for (const auto& c : kCases) {
        ASSERT_EQ(rfOpSetSort(g.inst, c.sort), 1) << c.sort;
        ASSERT_EQ(rfOpSort(g.inst), 1) << c.sort;
        std::vector<int> xs;
        for (int32_t at = 0; at < primary.count; ++at)
            xs.push_back(std::stoi(gridKeyText(g.inst, primary.rows[at], 2)));
        EXPECT_EQ(xs, c.xs) << c.sort;
    }
}

/* Dates the calendar lacks compare by their day numbers, as they always have: the 31st of April
 * is the 1st of May, the 29th of February of 2023 the 1st of March. */
TEST(SortKeys, DatesOutsideTheCalendarCompareByTheirDayNumbers)
{
    auto date = [](int year, int month, int day) {
        PSH_TIME t{};
        t.year = static_cast<int16_t>(year - 1900);
        t.month = static_cast<uint8_t>(month - 1);
        t.day = static_cast<uint8_t>(day);
        t.hour = PSH_TIME_NO_TIME;
        return t;
    };
    const struct {
        PSH_TIME a, b;
        int answer;
    } kCases[] = {
        {date(2024, 4, 31), date(2024, 5, 1), 0},
        {date(2023, 2, 29), date(2023, 3, 1), 0},
        {date(2024, 2, 29), date(2024, 3, 1), -1},
        {date(2024, 4, 31), date(2024, 4, 30), 1},
        {date(1899, 12, 31), date(1900, 1, 1), -1},
        {date(2024, 12, 31), date(2025, 1, 1), -1},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(rfCmpDate(&c.a, &c.b), c.answer) << c.a.year + 1900 << "-" << c.a.month + 1 << "-" << +c.a.day;
        EXPECT_EQ(rfCmpDate(&c.b, &c.a), -c.answer);
    }
}

}  // namespace
