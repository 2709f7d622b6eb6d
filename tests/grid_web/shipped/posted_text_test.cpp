// The post-back through the shipped engine: a page's posted sort text is a visitor's text, so it
// sorts by columns and expressions of them but reads no profile, calls no script function and
// runs no Describe; a posted key is a literal of its find condition, double-byte characters whole;
// a label made from a catalog's column name is text, never an expression.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "database/dbi/dbi.h"
#include "foundation/storage.h"
#include "grid/authoring/authoring.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "grid/web/web.h"
#include "tests/support/host_temp_file.h"
#include "tests/support/page_context.h"
#include "tests/support/shipped_grid.h"

extern "C" long QWAPI rfGetItemString(HWND w, long row, short column, char* out, short length, long buffer,
                                      long original);

namespace {

constexpr char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=char(20) name=name) column=(type=long name=n))\n"
    "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"60\" height=\"16\")\n"
    "column(band=detail id=2 name=n x=\"70\" y=\"0\" width=\"60\" height=\"16\")\n"
    "htmlgen(pagesize=10)\ndata(\"r1\" 1 \"r2\" 2 \"r3\" 3)\n";

class ShippedPostBack : public ::testing::Test {
protected:
    HWND Grid() { return shipped::GridWindow(host_.window, kSyntax, 300, 200); }
    static std::string Rows(HWND w)
    {
        std::string all;
        for (long r = 1; r <= 3; ++r) {
            char text[32] = {};
            rfGetItemString(w, r, 1, text, sizeof text, 0, 0);
            all += (all.empty() ? "" : " ") + std::string(text);
        }
        return all;
    }
    shipped::Host host_;
};

TEST_F(ShippedPostBack, APostedSortIsTypedText)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    const std::string file = std::string(folder) + "qw_shipped_posted_sort.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "yes", file.c_str()));
    struct Case {
        const char* what;
        std::string sort;
        const char* rows;
    } cases[] = {
        {"a profile read", "if(ProfileString('" + file + "','s','k','')='yes', 0-n, n) A", "r1 r2 r3"},
        {"a profile number", "ProfileInt('" + file + "','s','n',0) - n A", "r1 r2 r3"},
        {"a script function", "of_secret(n) A", "r1 r2 r3"},
        // Describe's Evaluate would parse a text of its own, and its page text be written per row.
        {"a profile read through Describe",
         "if(describe(\"evaluate('profilestring(~\"" + file +
             "~\", ~\"s~\", ~\"k~\", ~\"~\")', 1)\") = 'yes', 0 - n, n) A",
         "r1 r2 r3"},
        {"the page through Describe", "if(len(describe('rowframe.data.html')) > 0, 0 - n, n) A", "r1 r2 r3"},
        {"a column", "n D", "r3 r2 r1"},
        {"an expression of columns", "0 - n A", "r3 r2 r1"},
        {"built-ins of columns", "mod(n, 2) D, n A", "r1 r3 r2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND w = Grid();
        ASSERT_NE(w, nullptr);
        std::string quoted;
        for (char ch : c.sort) {
            if (ch == '\'' || ch == '~')
                quoted += '~';
            quoted += ch;
        }
        rfSetHTMLAction(w, "SORT", ("(htmlrf 0)(1 )((sortString '" + quoted + "'))").c_str());
        EXPECT_EQ(Rows(w), c.rows);
        DestroyWindow(w);
    }
    DeleteFileA(file.c_str());
}

// SORT without a posted sort text answers -5 and asks nothing; the sort text of a post without an
// action goes with its grid window.
TEST_F(ShippedPostBack, ASortNeedsItsPostedTextAndAKeptTextGoesWithTheGrid)
{
    HWND w = Grid();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rfSetHTMLAction(w, "SORT", "(htmlrf 0)"), -5);
    EXPECT_EQ(Rows(w), "r1 r2 r3");
    DestroyWindow(w);
    auto heap_blocks = [] {
        qwstg_statistics s{};
        qwstg_stat(nullptr, &s);
        return s.used_blocks;
    };
    // The first round makes what the process keeps once.
    for (int round = 0; round < 2; ++round) {
        const long before = heap_blocks();
        w = Grid();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(rfSetHTMLAction(w, "", "(htmlrf 0)(1 )((sortString 'n D'))"), 0);
        DestroyWindow(w);
        if (round == 1) {
            EXPECT_EQ(heap_blocks(), before);
        }
    }
}

// Under a double-byte code page a key's lead byte and its trail byte are one character, in the
// find condition as in the context text: a trail byte 0x7E (the multiplication sign of code page
// 932) is no tilde, so such a key is found, and it cannot end the literal early either.
TEST_F(ShippedPostBack, ADoubleByteKeyStaysOneLiteral)
{
    if (GetACP() != 932)
        GTEST_SKIP() << "runs as grid_web_shipped_cp932";
    const std::string syntax =
        "release 9;\nrowframe(units=1 htmlrf=yes)\ndetail(height=20)\n"
        "table(column=(type=char(20) name=k key=yes update=yes) column=(type=long name=n))\n"
        "column(band=detail id=1 name=k x=\"0\" y=\"0\" width=\"60\" height=\"16\" tabsequence=10)\n"
        "column(band=detail id=2 name=n x=\"70\" y=\"0\" width=\"60\" height=\"16\" tabsequence=20)\n"
        "htmlgen(pagesize=10 clientscriptable=1)\n"
        "data(\"r1\" 1 \"\x81\x7e\" 2 \"r3\" 3)\n";
    HWND w = shipped::GridWindow(host_.window, syntax, 300, 200);
    ASSERT_NE(w, nullptr);
    const std::string context = qwt::PageContext(shipped::Describe(w, "rowframe.data.html"));
    ASSERT_EQ(context.substr(0, 11), "(htmlrf 0)(") << context;
    // A key that, read byte by byte, would end its literal and leave a condition of its own.
    EXPECT_EQ(rfSetHTMLAction(w, "", (context + "((DeleteRow ((1 0 '\x81\x7e~' or n > 0 /*'))))").c_str()), -5);
    EXPECT_EQ(Rows(w), "r1 \x81\x7e r3");
    // A key ending in a lead byte (written as its escape ~129) would take the literal's closing
    // quote for its trail byte: it finds nothing.
    EXPECT_EQ(rfSetHTMLAction(w, "", (context + "((DeleteRow ((1 0 'r1~129'))))").c_str()), -5);
    EXPECT_EQ(Rows(w), "r1 \x81\x7e r3");
    EXPECT_EQ(rfSetHTMLAction(w, "", (context + "((DeleteRow ((1 0 '\x81\x7e'))))").c_str()), 0);
    EXPECT_EQ(Rows(w).substr(0, 6), "r1 r3 ");
    DestroyWindow(w);
}

// A label the grid's syntax takes from the catalog: a column name with a TAB is shown as it is
// named, the TAB put out as a blank, and never becomes an expression of the text object.
TEST_F(ShippedPostBack, ACatalogNameMakesALabelNeverAnExpression)
{
    const std::string file = qwt::HostTempFile("shipped_label", "db");
    qwstg_context* storage = qwstg_begin(0);
    DBI_SESSION* s = nullptr;
    const std::string parm = std::string("ConnectString='DRIVER=SQLite3;Database=") + file + ";Timeout=2000'";
    DBI_LogIn(storage, "ODBC", "", "", "", parm.c_str(), 0, &s);
    ASSERT_NE(s, nullptr);
    DBI_Connect(s, "", "", "", "");
    ASSERT_EQ(s->status, 0) << s->message;
    for (const char* sql :
         {"DROP TABLE IF EXISTS tl", "CREATE TABLE tl (id integer, \"tab\tif(1=1, 'expr', 'x')\" integer)",
          "INSERT INTO tl VALUES (1, 2)"}) {
        DBI_Step(s, sql);
        ASSERT_EQ(s->status, 0) << sql << ": " << s->message;
    }
    DBI_Commit(s);
    char error[256] = {};
    char* generated = rfSyntaxFromSQL(storage, nullptr, s, "SELECT * FROM tl", nullptr, "style(type=grid)", error);
    ASSERT_NE(generated, nullptr) << error;
    const std::string syntax = generated;
    qwstg_fee(storage, generated);
    DBI_Disconnect(s);
    qwstg_end(storage);
    DeleteFileA(("Z:" + file).c_str());

    HWND w = shipped::GridWindow(host_.window, syntax, 300, 200);
    ASSERT_NE(w, nullptr);
    // The label's text as its object holds it: the header text whose line in the syntax names
    // the column.
    const size_t line = syntax.find("text(band=header text=\"Tab");
    ASSERT_NE(line, std::string::npos) << syntax;
    const size_t name = syntax.find(" name=", line) + 6;
    const std::string object = syntax.substr(name, syntax.find_first_of(" )", name) - name);
    char* text = rfDescribe(w, (object + ".text").c_str());
    ASSERT_NE(text, nullptr) << object;
    const std::string label = text;
    rfStgFree(w, text);
    EXPECT_NE(label.find("Tab if(1=1, 'expr', 'x')"), std::string::npos) << label << "\n" << syntax;
    EXPECT_EQ(label.find('\t'), std::string::npos) << label;
    DestroyWindow(w);
}

}  // namespace
