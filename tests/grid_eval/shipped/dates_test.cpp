// Dates and times parsed from texts by the grid's functions (DATE, DATETIME, TIME, ISDATE, ISTIME)
// through the shipped engine, in the field order of the [intl] settings, which the engine takes
// again when the system says the settings changed (WM_WININICHANGE to a grid window).
#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/grid_eval/shipped/one_row.h"

namespace {

/* iDate of [intl] for a while. */
class DateOrder {
public:
    explicit DateOrder(const char* order)
    {
        had_ = GetProfileStringA("intl", "iDate", "", saved_, sizeof saved_) > 0;
        WriteProfileStringA("intl", "iDate", order);
    }
    ~DateOrder() { WriteProfileStringA("intl", "iDate", had_ ? saved_ : nullptr); }
    DateOrder(const DateOrder&) = delete;
    DateOrder& operator=(const DateOrder&) = delete;

private:
    char saved_[16] = {};
    bool had_ = false;
};

class ShippedDates : public ::testing::Test {
protected:
    /* The settings as they are after the test, for what the program runs next. */
    void TearDown() override { SettingsChanged(); }
    /* The value as "yyyy-mm-dd hh:mm:ss", either part "-" when the value has none; "<null>". */
    std::string Value(const std::string& expression)
    {
        HWND w = shipped::GridWindow(host_.window, shipped::OneRow(expression), 300, 100);
        if (!w)
            return "<no grid>";
        PSH_TIME t{};
        const long r = rfGetItemDateTime(w, 1, shipped::FieldV(w), &t, 0, 0);
        DestroyWindow(w);
        if (r == RF_E_NULL)
            return "<null>";
        if (r != 0)
            return "<code " + std::to_string(r) + ">";
        char date[16] = "-", time[16] = "-";
        if (t.year != PSH_TIME_NO_DATE)
            snprintf(date, sizeof date, "%04d-%02d-%02d", t.year + PSH_TIME_YEAR_BASE, t.month + 1, t.day);
        if (t.hour != PSH_TIME_NO_TIME)
            snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        return std::string(date) + " " + time;
    }
    double Number(const std::string& expression)
    {
        HWND w = shipped::GridWindow(host_.window, shipped::OneRow(expression), 300, 100);
        double v = -1;
        if (w && rfGetItemDouble(w, 1, shipped::FieldV(w), &v, 0, 0) != 0)
            v = -1;
        if (w)
            DestroyWindow(w);
        return v;
    }
    /* The system's word that the settings changed, as a grid window gets it. */
    void SettingsChanged()
    {
        if (HWND w = shipped::GridWindow(host_.window, shipped::OneRow("1"), 300, 100)) {
            SendMessageA(w, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("intl"));
            DestroyWindow(w);
        }
    }
    shipped::Host host_;
};

TEST_F(ShippedDates, TextsParseInTheOrderOfTheSettingsTakenAgainWhenTheyChange)
{
    const struct {
        const char* expression;
        const char* month_day_year; /* iDate 0 */
        const char* day_month_year; /* iDate 1 */
    } kCases[] = {
        {"date('01/02/2024')", "2024-01-02 -", "2024-02-01 -"},
        {"date('2024-01-31')", "2024-01-31 -", "2024-01-31 -"}, /* a leading year is the year */
        {"date('31/01/2024')", "<null>", "2024-01-31 -"},
        {"datetime('01/02/2024 13:45:10')", "2024-01-02 13:45:10", "2024-02-01 13:45:10"},
        {"time('1:45:10 PM')", "- 13:45:10", "- 13:45:10"},
        {"time('13:45')", "- 13:45:00", "- 13:45:00"},
    };
    for (const char* order : {"0", "1"}) {
        DateOrder settings(order);
        SettingsChanged();
        for (const auto& c : kCases)
            EXPECT_EQ(Value(c.expression), *order == '0' ? c.month_day_year : c.day_month_year)
                << c.expression << " in the order " << order;
    }
}

/* A filter parses its texts in the settings in force when it runs: a pass keeps what a constant
 * text parsed to, but the next pass reads it again, and a text of the row is read at every row. */
TEST_F(ShippedDates, AFilterReadsItsTextsInTheSettingsOfEachRun)
{
    HWND w = shipped::GridWindow(host_.window,
                                 "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                                 "table(column=(type=char(12) name=t) column=(type=date name=d))\n"
                                 "data(\"01/02/2024\" 2024-01-02 \"02/01/2024\" 2024-02-01 \"2024-03-05\" 2024-03-05"
                                 " \"31/01/2024\" 2024-01-31)\n",
                                 300, 100);
    ASSERT_NE(w, nullptr);
    constexpr UINT kFilter = 0x51E, kSetFilter = 0x51F, kRowCount = 0x528;
    /* The t of the rows the filter keeps, sorted (bringing rows back changes their order), after
     * all rows were brought back. */
    auto kept = [w](const char* filter) {
        SendMessageA(w, kSetFilter, 0, reinterpret_cast<LPARAM>(""));
        SendMessageA(w, kFilter, 0, 0);
        if (SendMessageA(w, kSetFilter, 0, reinterpret_cast<LPARAM>(filter)) != 0)
            return std::string("<refused>");
        SendMessageA(w, kFilter, 0, 0);
        std::vector<std::string> texts;
        for (long r = 1, n = static_cast<long>(SendMessageA(w, kRowCount, 0, 0)); r <= n; ++r) {
            char t[16] = {};
            rfGetItemString(w, r, 1, t, sizeof t - 1, 0, 0);
            texts.push_back(t);
        }
        std::sort(texts.begin(), texts.end());
        std::string rows;
        for (const std::string& t : texts)
            rows += (rows.empty() ? "" : " ") + t;
        return rows;
    };
    const struct {
        const char* filter;
        const char* month_day_year; /* iDate 0 */
        const char* day_month_year; /* iDate 1 */
    } kCases[] = {
        {"d <= date('01/02/2024')", "01/02/2024", "01/02/2024 02/01/2024 31/01/2024"},
        {"d >= date('01/02/2024') and d <= date('2024-02-01')", "01/02/2024 02/01/2024 31/01/2024", "02/01/2024"},
        {"date(t) = d", "01/02/2024 02/01/2024 2024-03-05", "2024-03-05 31/01/2024"},
        {"isdate('31/01/2024')", "", "01/02/2024 02/01/2024 2024-03-05 31/01/2024"},
        {"datetime('02/01/2024 10:00') > datetime(d)", "01/02/2024 02/01/2024 31/01/2024", "01/02/2024"},
    };
    for (const char* order : {"0", "1", "0"}) {
        DateOrder settings(order);
        SettingsChanged();
        for (const auto& c : kCases)
            EXPECT_EQ(kept(c.filter), *order == '0' ? c.month_day_year : c.day_month_year)
                << c.filter << " in the order " << order;
    }
    DestroyWindow(w);
}

TEST_F(ShippedDates, IsDateAndIsTimeTestTheTextAsTheParserReadsIt)
{
    const struct {
        const char* expression;
        double expected;
    } kCases[] = {
        {"if(isdate('2024-02-29'), 1, 0)", 1},
        {"if(isdate('2023-02-29'), 1, 0)", 0},
        {"if(isdate('2024-01-01 x'), 1, 0)", 0},
        {"if(istime('23:59:59'), 1, 0)", 1},
        {"if(istime('24:00'), 1, 0)", 0},
        {"if(istime('12:30 PM'), 1, 0)", 1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Number(c.expression), c.expected) << c.expression;
}

} // namespace
