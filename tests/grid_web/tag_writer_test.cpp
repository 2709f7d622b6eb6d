// The HTML 3.2 tag writer: each operation on a fresh writer of a given browser and the exact text
// it appends. Data in attribute values goes through the HTML escape, so it cannot end the attribute.
#include "grid/web/web.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace qw::grid::web;

namespace {

// Each value stands for a browser and its major version; run() turns it into the constructor's two
// flags and the version field.
enum Browser { IE3, IE5, NAV4, NAV6 };

// One row of the table: write performs the operations and expected is the writer's entire text
// afterwards, so every space and line break counts.
struct TagCase {
    const char* what;
    Browser browser;
    std::function<void(CrfHTML32&, RF_HTML_STYLE&)> write;
    const char* expected;
};

// Gives each case its own writer and a freshly initialised style, so a case sets only the fields
// it is about and nothing carries over to the next.
std::string run(const TagCase& c)
{
    CrfHTML32 w(c.browser == IE3 || c.browser == IE5, c.browser == NAV4 || c.browser == NAV6, 0);
    // The version is set apart from the flags because output differs within one browser: a
    // disabled button gets DISABLED from version 6 of Navigator but not from version 4.
    w.version = c.browser == IE3 ? 3 : c.browser == IE5 ? 5 : c.browser == NAV4 ? 4 : 6;
    RF_HTML_STYLE style;
    rfHtmlStyleInit(&style);
    c.write(w, style);
    // Text() may be null while nothing has been written, and a std::string must not be built from
    // null.
    return w.Text() ? w.Text() : "";
}

TEST(Html32Writer, Tags)
{
    using W = CrfHTML32;
    using S = RF_HTML_STYLE;
    // Names, values and addresses are data and get escaped: the quote in the target _top" becomes
    // &quot;. Event and extra attribute texts are markup and go out as given, so the caller must
    // pass them well formed. An event text also brings its own leading space; the first anchor's
    // has none and follows the closing quote directly.
    const TagCase cases[] = {
        {"anchor", IE5, [](W& w, S&) { w.Anchor("a1", "page.htm?x=1", "_top\"", "onClick=\"f()\"", "X=1"); },
         "<A HREF=\"page.htm?x=1\" NAME=\"a1\" TARGET= \"_top&quot;\"onClick=\"f()\" X=1>"},
        {"anchor plain", IE5, [](W& w, S&) { w.Anchor("a1", "#", nullptr, nullptr, nullptr); },
         "<A HREF=\"#\" NAME=\"a1\" >"},
        {"div", IE5,
         [](W& w, S& s) {
             // The style leaves no trace here: this writer adds no CLASS, unlike the style-sheet
             // writer.
             w.Div(" ID=d", &s);
             w.DivEnd();
         },
         "<DIV ID=d>\r\n</DIV>\r\n"},
        {"form", IE5,
         [](W& w, S&) {
             // The & between the parameters must become &amp; as well as the quotes &quot;, since
             // the address stands inside an attribute.
             w.Form("f", "POST", "run.asp?a=1&b=\"2\"", nullptr);
             w.FormEnd();
         },
         "<FORM  NAME=\"f\" METHOD=\"POST\" ACTION=\"run.asp?a=1&amp;b=&quot;2&quot;\">\r\n</FORM>\r\n"},
        {"layer", NAV4,
         [](W& w, S&) {
             // An empty colour drops the BGCOLOR attribute instead of writing it empty.
             w.Layer("#FF0000");
             w.Layer("");
         },
         "<ILAYER BGCOLOR=\"#FF0000\">\r\n<ILAYER>\r\n"},
        {"image width only", IE5, [](W& w, S&) { w.Image("p.gif", "a<b", -1, 40, nullptr, nullptr); },
         "<IMG SRC=\"p.gif\" ALT=\"a&lt;b\" WIDTH=40>"},
        {"image both", IE5, [](W& w, S&) { w.Image("p.gif", nullptr, 10, 20, " BORDER=0", nullptr); },
         "<IMG SRC=\"p.gif\" HEIGHT=10 WIDTH=20 BORDER=0>"},
        {"button", IE5, [](W& w, S& s) { w.InputButton("b", "Go \"on\"", " onClick=\"go()\"", &s); },
         "<INPUT TYPE=\"button\" NAME=\"b\" VALUE=\"Go &quot;on&quot;\" onClick=\"go()\">"},
        {"button disabled IE5", IE5,
         [](W& w, S& s) {
             // DISABLED goes in front of the event text, which is kept.
             s.enabled = 0;
             w.InputButton("b", "Go", " onClick=\"go()\"", &s);
         },
         "<INPUT TYPE=\"button\" NAME=\"b\" VALUE=\"Go\" DISABLED onClick=\"go()\">"},
        {"button disabled NAV4 loses its events", NAV4,
         [](W& w, S& s) {
             // This version gets no DISABLED attribute, so leaving out the event is what keeps a
             // click from running go().
             s.enabled = 0;
             w.InputButton("b", "Go", " onClick=\"go()\"", &s);
         },
         "<INPUT TYPE=\"button\" NAME=\"b\" VALUE=\"Go\">"},
        {"button disabled NAV6", NAV6,
         [](W& w, S& s) {
             s.enabled = 0;
             w.InputButton("b", "Go", " E", &s);
         },
         "<INPUT TYPE=\"button\" NAME=\"b\" VALUE=\"Go\" DISABLED E>"},
        {"checkbox", IE5, [](W& w, S&) { w.InputCheckBox("c", "Y", 1, " onClick=\"x()\"", 3, 0, "M"); },
         "<INPUT TYPE=\"checkbox\" NAME=\"c\" CHECKED VALUE=\"Y\" TABINDEX=3 onClick=\"x()\" M>"},
        {"checkbox guarded, no tab index", IE5,
         [](W& w, S&) { w.InputCheckBox("c", "N", 0, " onClick=\"x()\"", (short)0xFFFF, 1, nullptr); },
         "<INPUT TYPE=\"checkbox\" NAME=\"c\" VALUE=\"N\" onClick=\"{if (HTRF_RowframeClass.isNav4 == false) "
         "return false;}\">"},
        {"radio", IE5, [](W& w, S&) { w.InputRadio("r", "1", 0, nullptr, 0, 0, nullptr); },
         "<INPUT TYPE=\"radio\" NAME=\"r\" VALUE=\"1\" TABINDEX=0>"},
        {"hidden html-escaped", IE5, [](W& w, S&) { w.InputHidden("h", "a\"b<c>&", nullptr, nullptr, 1); },
         "<INPUT TYPE=\"hidden\" NAME=\"h\" VALUE=\"a&quot;b&lt;c&gt;&amp;\">"},
        {"hidden script-escaped cannot end the attribute", IE5,
         [](W& w, S&) { w.InputHidden("h", "x\"><b>\\", " ID=h", nullptr, 0); },
         "<INPUT TYPE=\"hidden\" NAME=\"h\" VALUE=\"x\\&quot;&gt;&lt;b&gt;\\\\\" ID=h>"},
        {"image input IE5 disabled", IE5,
         [](W& w, S& s) {
             // A disabled picture is also greyed by a filter and keeps its events.
             s.enabled = 0;
             w.InputImage("i", "b.gif", "Next", " onClick=\"n()\"", &s);
         },
         "<INPUT TYPE=\"image\" NAME=\"i\" SRC=\"b.gif\" ALT=\"Next\" DISABLED style=\"filter:gray\" "
         "onClick=\"n()\">"},
        {"image input IE3 disabled has no events", IE3,
         [](W& w, S& s) {
             // Version 3 gets neither DISABLED nor the filter, so the event is left out. The null
             // alternative text drops ALT.
             s.enabled = 0;
             w.InputImage("i", "b.gif", nullptr, " onClick=\"n()\"", &s);
         },
         "<INPUT TYPE=\"image\" NAME=\"i\" SRC=\"b.gif\">"},
        {"image input raises an unset border", IE5,
         [](W& w, S& s) {
             // InputImage changes the caller's style: a border left at its initial value is 7
             // after the call. Writing the result into the body lets the one text comparison check
             // the field too.
             w.InputImage("i", "b.gif", nullptr, nullptr, &s);
             w.Write(s.border == 7 ? "7" : "?");
         },
         "<INPUT TYPE=\"image\" NAME=\"i\" SRC=\"b.gif\">7"},
        {"image input Navigator", NAV4,
         [](W& w, S& s) {
             // Navigator gets a linked image in an outset block instead of an input, with the
             // event on the link and the style's size on the image.
             s.width = 16;
             s.height = 12;
             w.InputImage("i", "b.gif", "N", " onClick=\"n()\"", &s);
         },
         "<DIV STYLE=\"DISPLAY:block;VISIBILITY:visible;BORDER-WIDTH:3px;BORDER-STYLE:outset;\"><A HREF=\"#\"  "
         "onClick=\"n()\"><IMG NAME=\"i\" SRC=\"b.gif\" ALT=\"N\" WIDTH=16 HEIGHT=12> </A></DIV>"},
        {"image input Navigator disabled", NAV4,
         [](W& w, S& s) {
             // Disabled, the link goes and the event with it; the block and the image stay.
             s.enabled = 0;
             s.width = 16;
             s.height = 12;
             w.InputImage("i", "b.gif", nullptr, " E", &s);
         },
         "<DIV STYLE=\"DISPLAY:block;VISIBILITY:visible;BORDER-WIDTH:3px;BORDER-STYLE:outset;\"><IMG NAME=\"i\" "
         "SRC=\"b.gif\" WIDTH=16 HEIGHT=12> </DIV>"},
        {"password", IE5, [](W& w, S& s) { w.InputPassword("p", 10, 0, nullptr, " ID=p", &s, nullptr); },
         "<INPUT TYPE=\"password\" NAME=\"p\" SIZE=10 ID=p>"},
        {"text", IE5, [](W& w, S&) { w.InputText("x", "y", "t", 0, 20, "a'\"b", nullptr, nullptr, "M"); },
         "<INPUT TYPE=\"text\" NAME=\"t\" MAXLENGTH=20 VALUE=\"a'&quot;b\" M>"},
        {"reset and submit", IE5,
         [](W& w, S&) {
             // The third argument of InputReset does not reach the output.
             w.InputReset("r", "Undo", "ignored", nullptr);
             w.InputSubmit("s", "<Save>", nullptr, nullptr);
         },
         "<INPUT TYPE=\"reset\" NAME=\"r\" VALUE=\"Undo\"><INPUT TYPE=\"submit\" NAME=\"s\" "
         "VALUE=\"&lt;Save&gt;\">"},
        {"select with options", IE5,
         [](W& w, S&) {
             // Option writes only its opening tag, with no label and no end tag. Its second
             // argument selects the entry.
             w.Select("s", " SIZE=1", nullptr, nullptr);
             w.Option("a&b", 1);
             w.Option("c", 0);
             w.SelectEnd();
         },
         "<SELECT NAME=\"s\" SIZE=1><OPTION VALUE=\"a&amp;b\" SELECTED><OPTION VALUE=\"c\"></SELECT>"},
        {"script inline", IE5,
         [](W& w, S&) {
             // An empty source opens an inline script and ends the line; with a source, as in the
             // next case, SRC is written and no line break follows.
             w.Script("JavaScript", "");
             w.ScriptEnd();
         },
         "<SCRIPT LANGUAGE=\"JavaScript\">\r\n</SCRIPT>\r\n"},
        {"script with source", IE5, [](W& w, S&) { w.Script("JavaScript", "rf.js"); },
         "<SCRIPT LANGUAGE=\"JavaScript\" SRC=\"rf.js\">"},
        {"span", IE5,
         [](W& w, S& s) {
             // Unlike Div, a span adds no line breaks. The writer puts the space before the last
             // argument, while the first brings its own.
             w.Span(" ID=s", &s, "M");
             w.SpanEnd();
         },
         "<SPAN ID=s M></SPAN>"},
        {"table border flag, width -1", IE5, [](W& w, S&) { w.Table(1, nullptr, -1, 9, -1, -1, -1); },
         "<TABLE BORDER>\r\n"},
        {"table no border flag, width 0", IE5, [](W& w, S&) { w.Table(0, nullptr, 0, 0, 2, 3, 400); },
         "<TABLE CELLSPACING=2 CELLPADDING=3 BORDER=0 WIDTH=400>\r\n"},
        {"table border flag, width 0", IE5, [](W& w, S&) { w.Table(1, nullptr, 0, 0, -1, -1, -1); },
         "<TABLE BORDER>\r\n"},
        {"table no flag, width -1; other width", IE5,
         [](W& w, S&) {
             // The third argument is the border's width. With the flag off, -1 writes no BORDER
             // and other values write BORDER=n, even 0; with the flag on, both -1 and 0 give a
             // bare BORDER. For spacing, padding and table width, -1 leaves the attribute out.
             w.Table(0, nullptr, -1, 0, -1, -1, -1);
             w.Table(0, nullptr, 2, 0, -1, -1, -1);
             w.TableEnd();
         },
         "<TABLE>\r\n<TABLE BORDER=2>\r\n</TABLE>\r\n"},
        {"cell alignment 0 and spans", IE5,
         [](W& w, S& s) {
             // Alignment 0 writes nothing, as cells are left-aligned by default. A span of 1 is
             // left out too, so only COLSPAN=2 shows.
             w.Cell(nullptr, &s, 2, 1, 96, 1);
             w.CellEnd();
         },
         "<TD NOWRAP COLSPAN=2 WIDTH=96></TD>"},
        {"cell right, centre", IE5,
         [](W& w, S& s) {
             s.alignment = 1;
             w.Cell(nullptr, &s, 1, 3, 0, 0);
             s.alignment = 2;
             // Spans of 0 and a width of -1 are left out, just like a span of 1 and a width of 0.
             w.Cell(" X", &s, 0, 0, -1, 0);
         },
         "<TD ALIGN=right ROWSPAN=3><TD ALIGN=center X>"},
        {"header cell alignments", IE5,
         [](W& w, S& s) {
             // Browsers centre header cells by default, so here left has to be written out and
             // centre (2) is the one left unwritten, the reverse of Cell.
             w.HeaderCell(nullptr, &s, 1, 1, 0);
             s.alignment = 2;
             w.HeaderCell(nullptr, &s, 1, 1, 0);
             s.alignment = 1;
             w.HeaderCell(nullptr, &s, 1, 1, 8);
             w.HeaderCellEnd();
         },
         "<TH ALIGN=left><TH><TH ALIGN=right WIDTH=8></TH>"},
        {"header cell without style", IE5, [](W& w, S&) { w.HeaderCell(nullptr, nullptr, 1, 1, 0); }, "<TH>"},
        {"textarea", NAV4,
         [](W& w, S& s) {
             // Zero columns are left out, and so are zero rows in the second text area. The wrap
             // argument 0 gives WRAP="off", 1 a bare WRAP.
             w.TextArea("ta", 3, 0, 0, nullptr, &s, nullptr);
             // The text goes between the tags, and its line break stays a plain \n.
             w.Escaped("a\nb", 1);
             w.TextAreaEnd();
             w.TextArea("tb", 0, 20, 1, " ID=t", nullptr, "M");
         },
         "    <TEXTAREA NAME=\"ta\" ROWS=3 WRAP=\"off\">a\nb</TEXTAREA>    <TEXTAREA NAME=\"tb\" COLS=20 WRAP "
         "ID=t M>"},
        {"row, comment, line break, anchor end", IE5,
         [](W& w, S& s) {
             w.Row(" ID=r", &s);
             w.RowEnd();
             w.Comment("grid");
             w.LineBreak();
             w.AnchorEnd();
             // The unit switches add no text in this writer, which was built without a grid.
             w.UseHtmlUnits();
             w.UseGridUnits();
         },
         "<TR ID=r></TR><!-- grid --><BR></A>"},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the case's name tells which one
    // failed.
    for (const TagCase& c : cases)
        EXPECT_EQ(run(c), c.expected) << c.what;
}

// Answers the template's questions: TestFlag decides whether an #if part is kept, and Value gives
// the text for the letter after a $.
class Args : public SH_TEMPLATE_ARGS {
public:
    int TestFlag(const char* name) override { return std::string(name) == "ON"; }
    // Only $N has a value; any other letter gets null, and the template below uses none.
    const char* Value(char c) override { return c == 'N' ? "rf_1" : nullptr; }
};

TEST(Html32Writer, TemplateExpansionIntoBodyOrTarget)
{
    // Only the section named Hello may come out: " on" stays because ON is true, " off" goes, and
    // Other is skipped. The section starts right after its name, so its first line break is part
    // of the output, and each \n comes out as \r\n.
    const char* tmpl = "#s Hello\nvar $N = 1;#if ON on#eif#if OFF off#eif\n#es\n#s Other\nx\n#es\n";
    CrfHTML32 w(1, 0, 0);
    Args args;
    w.Write("<");
    // A null target appends to the writer's body, after the "<" already there; the ExpandText call
    // below passes a buffer and leaves the body alone.
    w.ExpandSection(tmpl, "Hello", &args, nullptr);
    RF_HTML_BUFFER target = {};
    w.ExpandText("$N", &args, &target);
    EXPECT_STREQ(w.Text(), "<\r\nvar rf_1 = 1; on\r\n");
    EXPECT_STREQ(target.text, "rf_1");
    rfHtmlBufFree(&target);
}

TEST(Html32Writer, EncodersWriteToTheGivenBufferAndCopyToKeepsTheBody)
{
    CrfHTML32 w(0, 1, 0);
    RF_HTML_BUFFER out = {};
    w.Write("body");
    // Encoded text goes to the buffer passed in, not to the body: the space becomes %20, and below
    // it the quote becomes \".
    w.UrlEncode(&out, "a b");
    w.ScriptEncode(&out, "\"");
    w.CopyTo(&out);
    // A second copy shows that CopyTo appends to the buffer and does not empty the body, so "body"
    // appears twice.
    w.CopyTo(&out);
    EXPECT_STREQ(out.text, "a%20b\\\"bodybody");
    EXPECT_STREQ(w.Text(), "body");
    rfHtmlBufFree(&out);
}

}  // namespace
