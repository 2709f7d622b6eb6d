// The web generation's text buffer (its growth rule) and the HTML, URL and script-string escapes
// of data, checked against hand-written text; data cannot leave the attribute or the script
// literal it is written into.
#include "grid/web/web.h"

#include <gtest/gtest.h>

#include <string>

using namespace qw::grid::web;

namespace {

struct Buffer {
    RF_HTML_BUFFER b = {};
    ~Buffer() { rfHtmlBufFree(&b); }
    std::string str() const { return b.text ? std::string(b.text, b.length) : std::string(); }
};

TEST(HtmlBuffer, GrowthRule)
{
    Buffer buf;
    // A zeroed buffer allocates 512 plus the count.
    ASSERT_EQ(rfHtmlBufAppend(&buf.b, "abc", 3), 1);
    EXPECT_EQ(buf.b.capacity, 515u);
    EXPECT_EQ(buf.b.length, 3u);
    EXPECT_STREQ(buf.b.text, "abc");

    // Appending exactly the free room grows first: 512 more than the room, so the zero fits.
    std::string fill(512, 'x');
    rfHtmlBufAppend(&buf.b, fill.data(), fill.size());
    EXPECT_EQ(buf.b.capacity, 515u + 512u + 512u);
    EXPECT_EQ(buf.b.length, 515u);
    EXPECT_EQ(buf.b.text[515], 0);

    // A quarter of a large capacity beats 512: 4000 reserved, 3000 used, 1000 appended.
    Buffer big;
    big.b.text = static_cast<char*>(QwHeap_malloc(4000));
    big.b.capacity = 4000;
    big.b.length = 3000;
    std::string kilo(1000, 'k');
    rfHtmlBufAppend(&big.b, kilo.data(), kilo.size());
    EXPECT_EQ(big.b.capacity, 4000u + 1000u + 1000u);
    EXPECT_EQ(big.b.length, 4000u);
}

TEST(HtmlBuffer, OneCharacterGrowsBy501)
{
    Buffer buf;
    rfHtmlBufAppendChar(&buf.b, 'a');
    EXPECT_EQ(buf.b.capacity, 501u);
    std::string fill(499, 'x');
    rfHtmlBufAppend(&buf.b, fill.data(), 498);  // 499 used, two free: no growth
    EXPECT_EQ(buf.b.capacity, 501u);
    rfHtmlBufAppendChar(&buf.b, 'b');  // two free
    EXPECT_EQ(buf.b.capacity, 501u);
    rfHtmlBufAppendChar(&buf.b, 'c');  // one free: grows by exactly 501
    EXPECT_EQ(buf.b.capacity, 1002u);
    EXPECT_EQ(buf.b.length, 501u);
    EXPECT_EQ(buf.str().substr(498), "xbc");
}

TEST(HtmlBuffer, FreeOfZeroedBufferAndNullText)
{
    RF_HTML_BUFFER b = {};
    rfHtmlBufFree(&b);
    EXPECT_EQ(rfHtmlBufAppendStr(&b, nullptr), 1);
    EXPECT_EQ(b.text, nullptr);
    EXPECT_EQ(b.capacity, 0u);
}

// A page's body is kept for the next page of the thread: a reservation it has the room for takes
// it over with the text written so far; one it is too small for, or a buffer too small to keep,
// leaves the reservation to the heap.
TEST(HtmlBuffer, APageBodyIsKeptForTheNextPage)
{
    auto block = [](unsigned long capacity) {
        RF_HTML_BUFFER b{static_cast<char*>(QwHeap_malloc(capacity)), capacity, 0};
        b.text[0] = 0;
        return b;
    };
    RF_HTML_BUFFER kept = block(8000);
    char* const kept_text = kept.text;
    rfHtmlBufPark(&kept);  // replaces whatever an earlier page of this thread left

    Buffer form;
    rfHtmlBufAppendStr(&form.b, "<FORM>");
    ASSERT_EQ(rfHtmlBufReservePage(&form.b, 5000), 1);
    EXPECT_EQ(form.b.text, kept_text);
    EXPECT_EQ(form.b.capacity, 8000u);
    EXPECT_EQ(form.str(), "<FORM>") << "the text written before moves along";

    Buffer fresh;  // nothing kept now
    ASSERT_EQ(rfHtmlBufReservePage(&fresh.b, 5000), 1);
    EXPECT_EQ(fresh.b.capacity, 5000u);

    RF_HTML_BUFFER small = block(2000);
    char* const small_text = small.text;
    rfHtmlBufPark(&small);
    Buffer larger;
    ASSERT_EQ(rfHtmlBufReservePage(&larger.b, 5000), 1);
    EXPECT_NE(larger.b.text, small_text) << "too small for the reservation";
    Buffer fits;
    ASSERT_EQ(rfHtmlBufReservePage(&fits.b, 1500), 1);
    EXPECT_EQ(fits.b.text, small_text) << "still kept for one that fits";
    EXPECT_EQ(fits.b.length, 0u);
    EXPECT_STREQ(fits.b.text, "");

    RF_HTML_BUFFER tiny = block(600);  // below 1 KB: freed, not kept
    rfHtmlBufPark(&tiny);
    Buffer after;
    ASSERT_EQ(rfHtmlBufReservePage(&after.b, 500), 1);
    EXPECT_EQ(after.b.capacity, 500u);
}

enum class Escape { Html, HtmlKeep, Url, Script };

struct EscapeCase {
    Escape escape;
    const char* in;
    const char* out;
};

std::string escaped(Escape e, const char* in, unsigned codePage = 0)
{
    Buffer buf;
    switch (e) {
    case Escape::Html:
        rfHtmlEscape(&buf.b, in, 0, codePage);
        break;
    case Escape::HtmlKeep:
        rfHtmlEscape(&buf.b, in, 1, codePage);
        break;
    case Escape::Url:
        rfUrlEncode(&buf.b, in, codePage);
        break;
    case Escape::Script:
        rfScriptEscape(&buf.b, in, codePage);
        break;
    }
    return buf.str();
}

TEST(Escapes, Table)
{
    const EscapeCase cases[] = {
        {Escape::Html, "a & b &amp; c&nbsp;d", "a &amp; b &amp; c&nbsp;d"},
        {Escape::Html, "\"x\" <y>", "&quot;x&quot; &lt;y&gt;"},
        {Escape::Html, "one\r\ntwo\nthree", "one<BR>two<BR>three"},
        {Escape::HtmlKeep, "one\r\ntwo", "one\ntwo"},
        {Escape::Html, "\"><script>alert(1)</script>", "&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        {Escape::Html, "", ""},
        {Escape::Url, "a b/c?d=e&f", "a%20b%2Fc%3Fd%3De%26f"},
        {Escape::Url, "()'*!,$-._+Az09", "()'*!,$-._+Az09"},
        {Escape::Url, "\"`#%:;<>@[\\]^{|}~", "%22%60%23%25%3A%3B%3C%3E%40%5B%5C%5D%5E%7B%7C%7D%7E"},
        {Escape::Url, "\x01\x7f\xe9", "\x01\x7f\xe9"},
        {Escape::Script, "say \"hi\"\r\n\\", "say \\\"hi\\\"\\r\\n\\\\"},
        {Escape::Script, "x</script><b>", "x<\\/script><b>"},
        {Escape::Script, "a/b </", "a/b <\\/"},
        {Escape::Script, "<!--<script>! <", "<\\!--<script>! <"},
        {Escape::Html, nullptr, ""},
    };
    for (const EscapeCase& c : cases)
        EXPECT_EQ(escaped(c.escape, c.in), c.out) << (c.in ? c.in : "(null)");
}

TEST(Escapes, DoubleByteCharactersStayWhole)
{
    // Shift-JIS 0x95 0x5C is one character whose trail byte is a backslash; 0x82 0x22 and 0x82 0x3C
    // are no characters (no trail byte follows the lead byte), so the quote and the < are escaped.
    EXPECT_EQ(escaped(Escape::Script, "\x95\x5c\\", 932), "\x95\x5c\\\\");
    EXPECT_EQ(escaped(Escape::Url, "\x95\x5c", 932), "\x95\x5c");
    EXPECT_EQ(escaped(Escape::Html, "\x82\x3c<", 932), "\x82&lt;&lt;");
    EXPECT_EQ(escaped(Escape::Html, "\x88\x9f<", 932), "\x88\x9f&lt;");
    // Within kept text: the pair copied with the bytes around it, a lead byte at the end kept alone.
    EXPECT_EQ(escaped(Escape::Html, "a\x88\x9f\x95\x5c b&c\x82", 932), "a\x88\x9f\x95\x5c b&amp;c\x82");
    EXPECT_EQ(escaped(Escape::Script, "\x82\x22", 932), "\x82\\\"");
    // In code page 1252 the same bytes are single characters.
    EXPECT_EQ(escaped(Escape::Script, "\x95\x5c", 1252), "\x95\\\\");
}

TEST(HtmlStyle, InitialValues)
{
    RF_HTML_STYLE a, b;
    rfHtmlStyleInit(&a);
    rfHtmlStyleInit(&b);
    EXPECT_EQ(a.x, -1);
    EXPECT_EQ(a.height, -1);
    EXPECT_EQ(a.fontPixelHeight, -1);
    EXPECT_EQ(a.codePage, 1252u);
    EXPECT_EQ(a.tabIndex, -1);
    EXPECT_EQ(a.border, -1);
    EXPECT_EQ(a.absolute, 1);
    EXPECT_EQ(a.enabled, 1);
    EXPECT_EQ(a.readOnly, 0);
    EXPECT_EQ(a.font[0], 0);
    EXPECT_GT(b.classId, a.classId);
}

}  // namespace
