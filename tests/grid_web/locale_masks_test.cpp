// The locale display masks of a page from WIN.INI [intl] (defaults, and each currency placement),
// the label conversion of accelerator marks and the blank conversion within a cell's text size.
#include "grid/model/model.h"
#include "grid/web/web.h"
#include "tests/support/grid_host.h"
#include "tests/values/intl_profile.h"

#include <gtest/gtest.h>

#include <string>

using namespace qw::grid::web;

namespace {

const char* const kKeys[] = {"sShortDate", "sLongDate", "sTime",   "iCurrDigits",
                             "iCurrency",  "sCurrency", "iNegCurr"};

struct Masks {
    std::string shortDate, longDate, time, currency, negative;
};

// One buffer serves all five calls, so each mask is copied before the next call writes over it.
Masks masks()
{
    Masks m;
    char out[100];
    rfHtmlDateMask(out, 0);
    m.shortDate = out;
    rfHtmlDateMask(out, 1);
    m.longDate = out;
    rfHtmlTimeMask(out);
    m.time = out;
    // Emptied before each currency call, so nothing of the earlier mask can remain in the text
    // read back.
    out[0] = 0;
    rfHtmlCurrencyMask(out);
    m.currency = out;
    out[0] = 0;
    rfHtmlNegCurrencyMask(out);
    m.negative = out;
    return m;
}

TEST(LocaleMasks, DefaultsWithoutIntlSettings)
{
    IntlProfile intl;
    // Clears the listed keys so that the machine's own regional settings do not decide the result.
    for (const char* key : kKeys)
        intl.set(key, nullptr);
    Masks m = masks();
    EXPECT_EQ(m.shortDate, "m/d/yy");
    EXPECT_EQ(m.longDate, "mmmm d, yyyy");
    EXPECT_EQ(m.time, "hh:mm:ss");
    EXPECT_EQ(m.currency, "$#,##0.00");
    EXPECT_EQ(m.negative, "($#,##0.00)");
}

TEST(LocaleMasks, CurrencyPlacements)
{
    struct Case {
        const char* digits;
        const char* position;
        const char* negative;
        const char* currency_mask;
        const char* negative_mask;
    };
    // iCurrency 0 puts the symbol in front, 1 behind, 2 in front with a blank, 3 behind with a
    // blank. iCurrDigits is the number of zeros after the point, and 0 drops the point too. Values
    // outside the known ones fall back: position 9 gives the same mask as 0, and negative form 12
    // gives the one in parentheses.
    const Case cases[] = {
        {"2", "1", "1", "#,##0.00EUR", "-EUR#,##0.00"},    {"0", "2", "5", "EUR #,##0", "-#,##0EUR"},
        {"3", "3", "2", "#,##0.000 EUR", "EUR-#,##0.000"}, {"1", "9", "12", "EUR#,##0.0", "(EUR#,##0.0)"},
        {"2", "0", "3", "EUR#,##0.00", "EUR#,##0.00-"},    {"2", "0", "4", "EUR#,##0.00", "(#,##0.00EUR)"},
        {"2", "0", "6", "EUR#,##0.00", "#,##0.00-EUR"},    {"2", "0", "7", "EUR#,##0.00", "#,##0.00EUR-"},
    };
    for (const Case& c : cases) {
        IntlProfile intl;
        intl.set("sCurrency", "EUR");
        intl.set("iCurrDigits", c.digits);
        intl.set("iCurrency", c.position);
        intl.set("iNegCurr", c.negative);
        intl.set("sTime", ".");
        intl.set("sShortDate", "dd.MM.yyyy");
        Masks m = masks();
        EXPECT_EQ(m.currency, c.currency_mask) << c.position;
        EXPECT_EQ(m.negative, c.negative_mask) << c.negative;
        EXPECT_EQ(m.time, "hh.mm.ss");
        EXPECT_EQ(m.shortDate, "dd.MM.yyyy");
    }
}

TEST(HtmlTexts, LabelAndBlankConversions)
{
    // A doubled mark is a real ampersand and is escaped, a single one marks the accelerator and
    // vanishes, and an entity already in the text passes through whole.
    const std::pair<const char*, const char*> labels[] = {
        {"A&&B", "A&amp;B"}, {"A&B", "AB"}, {"A&nbsp;B", "A&nbsp;B"}, {"&&&x", "&amp;&amp;x"}, {"&", ""}};
    for (const auto& [in, out] : labels) {
        RF_HTML_BUFFER b = {};
        rfHtmlLabelText(&b, in);
        EXPECT_STREQ(b.text ? b.text : "", out) << in;
        rfHtmlBufFree(&b);
    }

    char out[256];
    // The length of 5 stops before the c, although the string goes on.
    rfHtmlBlankText(nullptr, out, "a b  c", 5);
    EXPECT_STREQ(out, "a&nbsp;b&nbsp;&nbsp;");

    RF_INSTANCE* grid = qwt::CompileGrid("release 9;\ndetail(height=20)\ntable(column=(type=long name=n))\n");
    ASSERT_NE(grid, nullptr);
    grid->definition->text_limit = 20;
    // Three blanks take 18 of the 20; a fourth does not fit, the x still does.
    rfHtmlBlankText(grid, out, "    xyz", 7);
    // After the x the text has 19 characters; y would make it 20 and is left out, so 19 is the
    // most that a limit of 20 lets through.
    EXPECT_STREQ(out, "&nbsp;&nbsp;&nbsp;x");
    rfFree(grid);
}

}  // namespace
