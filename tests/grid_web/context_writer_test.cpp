// The context text of a page written from a grid's changes, its value literals in the context and
// in client script, its seal (a keyed hash checked against the published test vectors of the
// hash), and the round trip: the text replayed on a second grid with the same rows leaves it
// holding what the first one holds.
#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/model/model.h"
#include "grid/web/web.h"
#include "tests/support/grid_host.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

using namespace qw::grid::web;

namespace {

const char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=long name=id dbname=\"t.id\" key=yes update=yes) "
    "column=(type=char(20) name=name dbname=\"t.name\" update=yes) column=(type=date name=d dbname=\"t.d\") "
    "column=(type=number name=x dbname=\"t.x\") update=\"t\" updatewhere=0)\n"
    "column(band=detail id=1 name=id x=\"0\" y=\"0\" width=\"60\" height=\"16\" tabsequence=10)\n"
    "column(band=detail id=2 name=name x=\"70\" y=\"0\" width=\"60\" height=\"16\" tabsequence=20)\n"
    "data(1 \"a\" 2001-03-05 1.5 2 \"b\" 2001-03-05 2.5 3 \"c\" 2001-03-05 3.5)\n";

RF_INSTANCE* grid_with_rows()
{
    RF_INSTANCE* g = qwt::CompileGrid(kSyntax);
    if (g)
        rfSetupInstance(g);
    return g;
}

std::string rows_of(RF_INSTANCE* g)
{
    std::string all;
    for (long r = 1; r <= rfOpRowCount(g); ++r) {
        char* text = rfDescribeEvaluate(g,
                                        "string(id) + '/' + if(isnull(name), '-', name) + '/' + "
                                        "if(isnull(d), '-', string(d, 'yyyy-mm-dd'))",
                                        r);
        all += std::string(all.empty() ? "" : " ") + (text ? text : "?");
    }
    return all;
}

// The context with its seal taken out (it is the keyed hash of the process's own key).
std::string unsealed(const std::string& text)
{
    const size_t at = text.find(" '", text.find(")(") + 2);
    if (at == std::string::npos || at + 67 > text.size() || text[at + 66] != '\'')
        return "no seal in " + text;
    for (size_t i = at + 2; i < at + 66; ++i)
        if (!strchr("0123456789abcdef", text[i]))
            return "no seal in " + text;
    return text.substr(0, at) + text.substr(at + 67);
}

struct Buffer {
    RF_HTML_BUFFER b = {};
    ~Buffer() { rfHtmlBufFree(&b); }
    std::string str() const { return b.text ? b.text : ""; }
};

TEST(ContextWriter, ValueLiterals)
{
    RF_INSTANCE* g = grid_with_rows();
    ASSERT_NE(g, nullptr);
    PSH_TIME date{};
    date.year = 101;
    date.month = 2;
    date.day = 5;
    date.hour = 255;
    long id = -7;
    double x = 0.25;
    const char* text = "'~\nq\"</script>";
    struct Case {
        int column;
        const void* value;
        const char* context;
        const char* script;
    };
    const Case cases[] = {
        {1, &id, "(1 0 '-7')", "-7"},
        {2, text, "(2 0 '~'~~~nq~\"</script>')", "\"'~\\nq\\\"<\\/script>\""},
        {3, &date, "(3 0 '2001-03-05')", "new RF_DateClass(101,2,5)"},
        {4, &x, "(4 0 '0.25')", "0.25"},
        {2, nullptr, "(2 1 )", "null"},
    };
    for (const Case& c : cases) {
        Buffer context, script;
        rfAppendContextValue(&context.b, g, c.column, c.value);
        rfAppendScriptValue(&script.b, g, c.column, c.value);
        EXPECT_EQ(context.str(), c.context);
        EXPECT_EQ(script.str(), c.script);
    }
    rfFree(g);
}

TEST(ContextWriter, ChangesAndTheirReplay)
{
    RF_INSTANCE* a = grid_with_rows();
    ASSERT_NE(a, nullptr);
    {
        CrfHTMLGenContext unchanged(a);
        Buffer text;
        rfBuildContext(&text.b, a, &unchanged);
        EXPECT_EQ(unsealed(text.str()), "(htmlrf 0)(" + std::to_string(unchanged.sequence) + " )");
    }
    ASSERT_EQ(rfSetItemStringWorker(a, 2, 2, "it's ~\n"), 0);
    ASSERT_EQ(rfOpDeleteRow(a, 1), 1);
    ASSERT_EQ(rfOpInsertRow(a, 0), 3);
    long nine = 9;
    ASSERT_EQ(rfSetItemLongWorker(a, 3, 1, &nine), 0);
    ASSERT_EQ(rfSetItemStringWorker(a, 3, 2, "n"), 0);

    CrfHTMLGenContext ctx(a);
    Buffer text;
    rfBuildContext(&text.b, a, &ctx);
    EXPECT_EQ(unsealed(text.str()), "(htmlrf 0)(" + std::to_string(ctx.sequence) +
                                        " (DeleteRow ((1 0 '1')))(ModifyRow 0 ((1 0 '2')) ((2 0 'it~'s ~~~n')))"
                                        "(InsertRow 2 ((1 0 '9')(2 0 'n')(3 1 )(4 1 ))))");

    RF_INSTANCE* b = grid_with_rows();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(rfHtmlActionApply(b, "", text.str().c_str()), 0);
    EXPECT_EQ(rows_of(b), rows_of(a));
    EXPECT_EQ(rows_of(b), "2/it's ~\n/2001-03-05 3/c/2001-03-05 9/n/-");
    rfFree(b);
    rfFree(a);
}

// HMAC with SHA-256 through the system's provider, against the test vectors published with it
// (RFC 4231 cases 1, 2 and 6: a short key, a text key, and a key longer than the hash's block).
TEST(ContextSeal, TheKeyedHashGivesThePublishedValues)
{
    struct Case {
        std::string key, data;
        const char* digest;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const Case& c : cases) {
        unsigned char out[32];
        ASSERT_TRUE(rfHmacSha256(c.key.data(), c.key.size(), c.data.data(), c.data.size(), out));
        char hex[65] = {};
        for (int i = 0; i < 32; ++i)
            snprintf(hex + 2 * i, 3, "%02x", out[i]);
        EXPECT_STREQ(hex, c.digest) << c.data;
    }
    // The seal of a content under the process's key: the same for the same content, another for
    // any other, and a seal that differs anywhere does not match.
    const std::string seal = rfContextSeal("content");
    ASSERT_EQ(seal.size(), 64u);
    EXPECT_EQ(rfContextSeal("content"), seal);
    EXPECT_NE(rfContextSeal("content."), seal);
    EXPECT_TRUE(rfContextSealMatches("content", seal));
    std::string other = seal;
    other[63] = other[63] == '0' ? '1' : '0';
    EXPECT_FALSE(rfContextSealMatches("content", other));
    EXPECT_FALSE(rfContextSealMatches("content", seal.substr(0, 63)));
}

}  // namespace
