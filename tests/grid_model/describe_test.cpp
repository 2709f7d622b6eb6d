/* Describe and the syntax writer over compiled grids: answers, names, escapes, the blocks that end
 * the syntax, group sections with band attributes, the window entries, and repeated attributes
 * under the heap's fill and check switches. */
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>
#include <string>
#include "grid/model/model.h"
#include "round_trip.h"
#include "tabular_grid.h"
#include "tests/foundation/child_run.h"

namespace {

// The order of the two columns matters to the tests that use this: emp_name is #1 and emp_id is
// #2, and there is no #3. The rowframe section and the four bands carry no attributes, so what is
// read back for them is whatever the compiler fills in.
const char kMinimal[] =
    "release 9;\r\nrowframe()\r\nheader()\r\nsummary()\r\nfooter()\r\ndetail()\r\ntable(\r\n"
    "column=(type=char(10) updatewhereclause=yes name=emp_name dbname='emp_name')\r\n"
    "column=(type=long updatewhereclause=yes name=emp_id dbname='emp_id')\r\n"
    ")\r\nhtmltable()";

/* A compiled grid whose Describe answers come back as strings. */
struct Grid {
    // rfCompile writes into error while inst is being initialised, before the turn of error comes.
    // That works because error has no initialiser of its own; giving it one, or an empty brace,
    // would wipe the message after the compile.
    explicit Grid(const std::string& syntax) : inst(rfCompile(syntax.c_str(), error, nullptr, 0)) {}
    // Runs for a failed compile too, so rfFree is then handed a null inst. Keep one Grid per
    // instance: an implicit copy would hold the same pointer and free it a second time.
    ~Grid() { rfFree(inst); }
    std::string describe(const char* request) const
    {
        // The answer belongs to the instance's pool, so it is copied into a string before it is
        // given back. A null answer becomes "<null>", which keeps it apart from an empty one in
        // the comparisons.
        char* text = rfDescribeCore(inst, request);
        std::string s = text ? text : "<null>";
        rfPoolFree(inst, text);
        return s;
    }
    std::string syntax() const { return describe("rowframe.syntax"); }
    RF_INSTANCE* inst;
    char error[RF_COMPILE_ERROR_SIZE];
};

// The size test has to come first. The sizes are unsigned, so for a tail longer than s the
// subtraction would wrap and compare would throw instead of answering false.
bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Describe, AnswersJoinedByNewlines)
{
    Grid g(kMinimal);
    ASSERT_NE(g.inst, nullptr) << g.error;
    // Items in a request are separated by blanks and answered one per line, in the order asked.
    // The unknown property in the middle gives "?" in its own place, so emp_id is still the third
    // line.
    EXPECT_EQ(g.describe("rowframe.units rowframe.nosuch #2.dbname"), "0\n?\nemp_id");
    // Looks at the first character alone, so the test does not pin what may follow the question
    // mark.
    EXPECT_EQ(g.describe("rowframe.table.updatetable").substr(0, 1), "?");
    // An empty answer keeps its line: "detail.height header.color" gives "0", the newline, then
    // nothing. The two failure marks differ: with two columns in the table #3.name gives "!",
    // while an unknown object or header band gives "?".
    const struct {
        const char* request;
        const char* answer;
    } cases[] = {
        {"rowframe.syntax.modified", "no"},
        {"rowframe.zoom", "100"},
        {"rowframe.color", "1073741824"},
        {"#1.type #1.name #1.key #1.updatewhereclause", "char(10)\nemp_name\nno\nyes"},
        {"detail.height header.color", "0\n"},
        {"rowframe.firstrowonpage rowframe.lastrowonpage", "0\n0"},
        {"rowframe.table.data.storage", "memory"},
        {"EXPORT.XML.TEMPLATECOUNT EXPORT.PDF.METHOD export.xml.headgroups", "0\n0\n1"},
        /* a column of a row that is not there is null; an expression that does not parse fails */
        {"evaluate('emp_id', 1) evaluate('1 +', 1)", "\n!"},
        {"#3.name nosuch.x header[9].height", "!\n?\n?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.describe(c.request), c.answer) << c.request;
    /* an over-long name fails its own item only */
    std::string request = "rowframe.units " + std::string(300, 'n') + ".x #2.name";
    // The 300-character name turns into "!", and the items before and after it are answered as if
    // it were not there.
    EXPECT_EQ(g.describe(request.c_str()), "0\n!\nemp_id");
}

TEST(Describe, ArgumentsAndTheRetrieveText)
{
    Grid g("release 9;\ntable(column=(type=long name=a dbname=\"t.a\") retrieve=\"SELECT a FROM t WHERE b = :arg1\" "
           "arguments=((\"arg1\", number), (\"arg2\", stringlist)))");
    ASSERT_NE(g.inst, nullptr) << g.error;
    // Each argument is its name, a TAB and its type, with a newline between arguments. One item
    // can therefore fill several lines, so lines cannot simply be counted off against items when
    // this property is asked along with others.
    EXPECT_EQ(g.describe("rowframe.table.arguments"), "arg1\tnumber\narg2\tstringlist");
    EXPECT_EQ(g.describe("rowframe.table.select"), "SELECT a FROM t WHERE b = :arg1");
    EXPECT_NE(g.syntax().find("retrieve=\"SELECT a FROM t WHERE b = :arg1\" "), std::string::npos) << g.syntax();
}

TEST(Describe, NamesAreCaseInsensitiveAndWrittenLowerCase)
{
    Grid g("release 9;\ntable(column=(type=long name=a))\n"
           "compute(band=detail expression=\"a * 2\" x=\"1\" y=\"1\" height=\"10\" width=\"10\" name=Total_Sal)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    // One object asked for in three spellings; the declared one, Total_Sal, has no special
    // standing.
    EXPECT_EQ(g.describe("TOTAL_SAL.expression total_sal.type Total_Sal.band"), "a * 2\ncompute\ndetail");
    EXPECT_NE(g.syntax().find("name=total_sal "), std::string::npos);
}

TEST(Describe, SparseListByNumberAndName)
{
    std::string table = "release 9;\nrowframe(sparse=\"2~tCity~t99\")\ntable(";
    for (int i = 1; i <= 5; i++)
        table += "column=(type=long name=c" + std::to_string(i) + ") ";
    table += ")\n";
    // The sparse list resolves to objects, not table columns, so each table column gets a column
    // object in the detail band for the number 2 to lead to.
    for (int i = 1; i <= 5; i++)
        table += "column(band=detail id=" + std::to_string(i) + " name=c" + std::to_string(i) + ")\n";
    Grid g(table + "text(band=header text=\"x\" name=City)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    // The list has three entries, split at the TABs that ~t stands for: 2 is a column number, City
    // an object name, and 99 matches neither. The last one is dropped, which leaves two.
    ASSERT_EQ(g.inst->sparse_count, 2);
    // The number in the list is the index into columns as it stands, with nothing subtracted.
    EXPECT_EQ(g.inst->sparse_objects[0], g.inst->definition->columns[2].object);
    EXPECT_STREQ(g.inst->sparse_objects[1]->name, "city");
    // The writer gives back the list as it was set, not as it was resolved: City keeps its capital
    // and the unmatched 99 is still there.
    EXPECT_NE(g.syntax().find("sparse=\"2~tCity~t99\" "), std::string::npos) << g.syntax();
}

TEST(Describe, EscapesAndExpressionParts)
{
    Grid g("release 9;\ntable(column=(type=long name=x))\n"
           "text(band=header text=\"say ~\"hi~\" c:\\dir ~~x\" x=\"1\" y=\"1\" height=\"10\" width=\"10\" name=t1 "
           "color=\"0~tif(x > 1, 255, 0)\")");
    ASSERT_NE(g.inst, nullptr) << g.error;
    // Reading turns ~" into a quote and ~~ into one tilde, while a backslash with no tilde before
    // it stays a backslash.
    EXPECT_EQ(g.describe("t1.text"), "say \"hi\" c:\\dir ~x");
    // The ~t comes back as a real TAB, which parts the plain value 0 from the expression after it.
    EXPECT_EQ(g.describe("t1.color"), "0\tif(x > 1, 255, 0)");
    std::string w = g.syntax();
    EXPECT_NE(w.find("text=\"say ~\"hi~\" c:~\\dir ~~x\" "), std::string::npos) << w;
    EXPECT_NE(w.find("color=\"0~tif(x > 1, 255, 0)\" "), std::string::npos) << w;
    EXPECT_EQ(w.find('\t'), std::string::npos) << "a TAB is always written as ~t";
}

TEST(Describe, CrosstabAndNumberedHeaders)
{
    Grid x("release 9;\nrowframe(processing=4)\ntable(column=(type=char(10) name=dept) column=(type=number name=salary))\n"
           "crosstab(columns=\"year\" rows=\"dept\" values=\"sum(salary for crosstab)\" crosstabonly=yes band=foreground)");
    ASSERT_NE(x.inst, nullptr) << x.error;
    EXPECT_NE(x.syntax().find("\r\ncrosstab(columns=\"year\" rows=\"dept\" values=\"sum(salary for crosstab)\" "
                              "crosstabonly=yes  band=foreground )\r\n"),
              std::string::npos)
        << x.syntax();
    // The crosstab's properties are reached both through rowframe and directly by the section's
    // name.
    EXPECT_EQ(x.describe("rowframe.crosstab.rows CROSSTAB.VALUES"), "dept\nsum(salary for crosstab)");
    Grid h("release 9;\nheader[1](height=80) header[2](height=60)");
    ASSERT_NE(h.inst, nullptr) << h.error;
    // Asked in reverse, so the answers 60 and 80 show that the number in brackets picks the band,
    // not the position in the request.
    EXPECT_EQ(h.describe("header[2].height header[1].height"), "60\n80");
    EXPECT_NE(h.syntax().find("\r\nheader[1](height=80 )\r\nheader[2](height=60 )\r\n"), std::string::npos) << h.syntax();
}

/* The group section takes every band attribute for its header and trailer bands. */
TEST(GroupBands, EveryBandKeywordInAGroupSection)
{
    // The group section says header.height, but Describe needs the level in the name, so the same
    // value is asked for as header.1.height. In the first row both bands are asked for, while the
    // written text is checked for the header's part.
    const struct {
        const char* attrs;    /* written in the group section */
        const char* describe; /* asked of Describe */
        const char* answer;
        const char* written;  /* what the writer puts in group(...) */
    } cases[] = {
        /* the painter's own text */
        {"header.color=\"536870912\" trailer.color=\"536870912\"", "header.1.color trailer.1.color",
         "536870912\n536870912", "header.color=\"536870912\" "},
        {"header.height=76", "header.1.height", "76", "header.height=76 "},
        {"trailer.height=64", "trailer.1.height", "64", "trailer.height=64 "},
        {"header.pointer=\"HyperLink!\"", "header.1.pointer", "HyperLink!", "header.pointer=\"HyperLink!\" "},
        {"trailer.pointer=\"Cross!\"", "trailer.1.pointer", "Cross!", "trailer.pointer=\"Cross!\" "},
        {"header.height.autosize=yes", "header.1.height.autosize", "yes", "header.height.autosize=yes "},
        {"trailer.height.autosize=yes", "trailer.1.height.autosize", "yes", "trailer.height.autosize=yes "},
        {"header.text=\"h\"", "header.1.text", "h", "header.text=\"h\" "},
        {"trailer.text=\"t\"", "trailer.1.text", "t", "trailer.text=\"t\" "},
        {"trailer.color=\"255\"", "trailer.1.color", "255", "trailer.color=\"255\" "},
    };
    for (const auto& c : cases) {
        std::string s = "release 9;\ntable(column=(type=char(10) name=dept))\ngroup(level=1 by=(\"dept\" ) " +
                        std::string(c.attrs) + " )";
        Grid g(s);
        ASSERT_NE(g.inst, nullptr) << c.attrs << ": " << g.error;
        EXPECT_EQ(g.describe(c.describe), c.answer) << c.attrs;
        std::string w = g.syntax();
        // The leading line break makes the match start at a section, not at the word group inside
        // some value.
        size_t group = w.find("\r\ngroup(");
        ASSERT_NE(group, std::string::npos) << w;
        // The search for the closing line break starts two characters on, past the break that the
        // section begins with; from group itself it would find that same break and cut a section
        // of length 0. With group at 100 and the next break at 180, the section is 80 characters.
        std::string section = w.substr(group, w.find("\r\n", group + 2) - group);
        EXPECT_NE(section.find(c.written), std::string::npos) << c.attrs << "\n" << section;
        EXPECT_EQ(w.find("\r\nheader.1("), std::string::npos) << "never written as a band section";
        expectRoundTrip(g.inst, c.attrs);
    }
    Grid heights("release 9;\ntable(column=(type=char(10) name=dept))\n"
                 "group(level=1 header.height=76 trailer.height=64 by=(\"dept\" ))");
    // Header heights alone go into this sum: 76, without the trailer's 64.
    EXPECT_EQ(heights.inst->group_headers_height, 76u);
    // An unknown keyword after the header prefix fails the whole compile, and the message has to
    // name both the keyword and the section it stood in.
    Grid bad("release 9;\ntable(column=(type=char(10) name=dept))\ngroup(level=1 header.nosuch=1 by=(\"dept\" ))");
    EXPECT_EQ(bad.inst, nullptr);
    EXPECT_NE(strstr(bad.error, "header.nosuch"), nullptr) << bad.error;
    EXPECT_NE(strstr(bad.error, "group"), nullptr) << bad.error;
}

const char* const kTabular = kTabularGrid;

TEST(SettingBlocks, EndTheWrittenSyntax)
{
    Grid plain(kTabular);
    ASSERT_NE(plain.inst, nullptr) << plain.error;
    std::string w = plain.syntax();
    // No export.pdf section is written for this grid, and import.xml is the last block.
    EXPECT_TRUE(endsWith(w, "\r\nexport.xml(metadatatype=0 savemetadata=0 )\r\nimport.xml()\r\n")) << w;
    EXPECT_EQ(w.find("export.pdf"), std::string::npos);

    Grid pdf(kTabular + std::string("export.pdf(method=1)"));
    ASSERT_NE(pdf.inst, nullptr) << pdf.error;
    // With one export.pdf attribute given, its section comes after import.xml and closes the
    // syntax.
    EXPECT_TRUE(endsWith(pdf.syntax(), "\r\nimport.xml()\r\nexport.pdf(method=1)\r\n")) << pdf.syntax();
    EXPECT_EQ(pdf.describe("EXPORT.PDF.METHOD"), "1");

    Grid two(kTabular + std::string("export.xml(headGroups=\"0\" template=(name=\"t1\" xml=\"<a/>\") "
                                    "template=(comment=\"second\" name=\"t2\"))\r\nimport.xml(trace=yes tracefile=\"c:\\imp.log\")"));
    ASSERT_NE(two.inst, nullptr) << two.error;
    // Templates are counted from 1, so with two of them template[3] gives "!". The encoding that
    // template 2 was not given is an empty answer, seen as the two newlines in a row before the 0
    // of headgroups.
    EXPECT_EQ(two.describe("EXPORT.XML.TEMPLATECOUNT EXPORT.XML.TEMPLATE[2].name export.xml.template[1].xml "
                           "EXPORT.XML.TEMPLATE[3].name EXPORT.XML.TEMPLATE[2].encoding export.xml.headgroups "
                           "import.xml.trace import.xml.tracefile"),
              "2\nt2\n<a/>\n!\n\n0\nyes\nc:\\imp.log");
    // The metadatatype and savemetadata values appear though the source did not give them, and the
    // blanks around the templates are part of the expected text.
    EXPECT_TRUE(endsWith(two.syntax(), "export.xml(headGroups=\"0\" metadatatype=0 savemetadata=0  template=(name=\"t1\" "
                                       "xml=\"<a/>\") template=(comment=\"second\" name=\"t2\" ))\r\n"
                                       "import.xml( trace=yes tracefile=\"c:~\\imp.log\" )\r\n"))
        << two.syntax();
}

/* rfDescribe and rfStgFree take a grid window: a window that is no grid, or one that is gone,
 * answers null. */
LRESULT CALLBACK plainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Handles no message itself, so a window of this class is tied to a grid only through its
    // extra window word and the instance's hwnd.
    return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(Describe, WindowEntries)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = plainProc;
    // Reserves room for one pointer at offset 0, where the instance is stored below; without it
    // SetWindowLongPtrA at that offset would fail.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpszClassName = "DescribeTestGrid";
    wc.hInstance = GetModuleHandleA(nullptr);
    // The result is not tested: if the test is repeated in one process the class is already
    // registered and still serves.
    RegisterClassA(&wc);
    Grid g(kMinimal);
    ASSERT_NE(g.inst, nullptr);
    HWND grid = CreateWindowA("DescribeTestGrid", "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    HWND other = CreateWindowA("DescribeTestGrid", "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    HWND button = CreateWindowA("BUTTON", "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(grid, 0, reinterpret_cast<LONG_PTR>(g.inst));
    // This window has the same class and the same extra word as the grid window, so the value in
    // the word is all that can tell the two apart.
    SetWindowLongPtrA(other, 0, 12345); /* a word that is no instance */
    // The link is made in both directions: the window word leads to the instance and the instance
    // names its window.
    g.inst->hwnd = grid;
    ASSERT_NE(grid, nullptr) << GetLastError();
    char* text = rfDescribe(grid, "#1.dbname");
    ASSERT_NE(text, nullptr) << GetClassLongA(grid, GCL_CBWNDEXTRA) << " " << GetWindowLongPtrA(grid, 0);
    EXPECT_STREQ(text, "emp_name");
    // The text goes back through the window it came from, so this must happen while that window
    // still exists.
    rfStgFree(grid, text);
    EXPECT_EQ(rfDescribe(other, "#1.dbname"), nullptr);
    EXPECT_EQ(rfDescribe(button, "#1.dbname"), nullptr);
    EXPECT_EQ(rfDescribe(nullptr, "#1.dbname"), nullptr);
    DestroyWindow(grid);
    // The instance is still alive here; the handle being dead is enough for a null answer.
    EXPECT_EQ(rfDescribe(grid, "#1.dbname"), nullptr);
    DestroyWindow(other);
    DestroyWindow(button);
    // The instance outlives its window until g goes out of scope, so the dead handle is cleared
    // before rfFree runs on it.
    g.inst->hwnd = nullptr;
}

/* An attribute given twice takes the last value; what it replaced is freed and never reached
 * again. Run in a child with the heap's fill and check switches, which turn a freed root still in
 * the shared roots into a fault. */
const char* const kRepeated[] = {
    "release 0table(column=(type=long name=a dbname=\"\"))text(x=1x=0)text(band=header text=\"aaaaa\"name=a x=1)",
    "release 9;\nheader(height=80 color=0 color=\"536870912\" )\ntext(band=header text=\"x\" color=\"0\" name=b)",
    "release 9;\ntable(column=(type=long name=a))\ncolumn(band=detail id=1 height=\"76\" height=\"80\" name=a)\n"
    "column(band=detail id=1 height=\"76\" name=c)",
    "release 9;\nrowframe(units=1 units=2)\ntext(text=\"a\" text=\"b\" font.face=\"Arial\" font.face=\"Arial\" name=t)\n"
    "text(text=\"a\" font.face=\"Arial\" name=u)",
    "release 9;\ngroup(level=1 header.color=\"1\" header.color=\"2\")\ntext(band=header.1 color=\"1\" name=v)",
};

TEST(RepeatedAttributes, LastValueHoldsAndNothingFreedStaysReachable)
{
    // Each switch gets a child process of its own, and an exit code of 0 means that the child
    // neither faulted nor failed an expectation.
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "RepeatedAttributesChild.*"), 0u);
    EXPECT_EQ(qw_test::run_child("QW_HEAP_CHECK", "1", "RepeatedAttributesChild.*"), 0u);
}

// Skips itself in an ordinary run and does its work when the test above starts it with one of the
// two switches set.
TEST(RepeatedAttributesChild, Compile)
{
    if (!qw_test::switch_set("QW_HEAP_FILL") && !qw_test::switch_set("QW_HEAP_CHECK"))
        GTEST_SKIP();
    rfFree(rfCompile(kRepeated[1], nullptr, nullptr, 0)); /* the shared heap is made on first use */
    // Called with no buffer, GetProcessHeaps just returns the number of heaps. It has to be taken
    // after the compile above, or the shared heap made there would count as one left behind.
    DWORD heaps = GetProcessHeaps(0, nullptr);
    // Each grid is freed at the end of its turn, so the next string compiles against shared
    // storage that has just had replaced values and a whole grid released.
    for (const char* s : kRepeated) {
        Grid g(s);
        ASSERT_NE(g.inst, nullptr) << s << "\n" << g.error;
        // The first string opens with "release 0" and has no separator after it, yet the written
        // syntax begins with "release 9;" like the others.
        EXPECT_EQ(g.syntax().substr(0, 10), "release 9;");
    }
    {
        // The inner block ends the life of both grids before the heaps are counted again.
        Grid text("release 9;\ntext(text=\"a\" text=\"b\" name=t)");
        EXPECT_EQ(text.describe("t.text"), "b");
        Grid band("release 9;\nheader(height=80 color=0 color=\"536870912\" )");
        EXPECT_EQ(band.describe("header.color"), "536870912");
    }
    /* every grid's storage went back with it */
    EXPECT_EQ(GetProcessHeaps(0, nullptr), heaps);
}

} // namespace

namespace {

/* The name index holds every named object by its lower-cased name; unnamed objects are not in it,
 * and of two objects of one name the first is found. */
TEST(NameIndex, NamedObjectsByLowerCaseName)
{
    // The objects come in this order: Head_T at 0, the nameless text at 1, Calc at 2 and the
    // second head_t at 3. The checks below rely on those positions.
    Grid g("release 9;\ntable(column=(type=long name=a))\n"
           "text(band=header text=\"x\" name=Head_T)\ntext(band=header text=\"y\")\n"
           "compute(band=detail expression=\"a + 1\" name=Calc)\ntext(band=footer text=\"z\" name=head_t)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    ASSERT_NE(g.inst->name_index, nullptr);
    // Two entries for four objects: the nameless text is left out and the two head_t share one.
    // The table column a does not count either, as no object was placed for it.
    EXPECT_EQ(shhash_get_count(g.inst->name_index), 2);
    auto* head = static_cast<RF_NAME_ENTRY*>(shhash_search(g.inst->name_index, "head_t"));
    ASSERT_NE(head, nullptr);
    // Position 0 is the header's text, not the footer's at 3, and the entry's band agrees with it.
    EXPECT_EQ(head->object, g.inst->object_order[0]);
    EXPECT_EQ(head->band, g.inst->header_bands);
    EXPECT_STREQ(head->object->name, "head_t");
    auto* calc = static_cast<RF_NAME_ENTRY*>(shhash_search(g.inst->name_index, "calc"));
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->object, g.inst->object_order[2]);
    // The index was searched above with lower-case keys; a request may use another case, and it
    // too reaches the first head_t, whose text is x and not z.
    EXPECT_EQ(g.describe("HEAD_T.text calc.expression"), "x\na + 1");
}

} // namespace
