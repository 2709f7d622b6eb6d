// The presentation text export (SaveAsAscii): grids laid out into columns and lines and written
// with the caller's separator, quote and line end, against texts worked out by hand. Objects are
// placed by their edges: each distinct top or bottom edge of a band's objects starts a line of
// the band (the objects here start at the band's top, so no line comes before them).
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <string>

#include "grid/data/data.h"
#include "grid/web/web.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "tests/support/file_bytes.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

// Two headings over two columns; a summary total under the second; a text with a quote in it and
// one with a line break.
constexpr char kReport[] =
    "release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=20)\nsummary(height=20)\n"
    "table(column=(type=char(20) name=a) column=(type=long name=b))\n"
    "text(band=header name=ha text=\"Name\" x='0' y='0' width='96' height='16')\n"
    "text(band=header name=hb text=\"Count\" x='120' y='0' width='96' height='16')\n"
    "column(band=detail id=1 name=a x='0' y='0' width='96' height='16')\n"
    "column(band=detail id=2 name=b x='120' y='0' width='96' height='16')\n"
    "compute(band=summary name=total expression=\"sum(b for all)\" x='120' y='0' width='96' height='16')\n"
    "data(\"x~\"y\" 1 \"two~r~nlines\" 2)\n";

class PresentationText : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        path_ = std::string(folder) + "qw_presentation_test.txt";
        DeleteFileA(path_.c_str());
    }
    void TearDown() override { DeleteFileA(path_.c_str()); }
    qwt::GridHost host_;
    std::string path_;
};

TEST_F(PresentationText, CellsAreQuotedAndEachIsFollowedByTheSeparator)
{
    qwt::GridWindow grid(host_, kReport);
    EXPECT_EQ(rfSaveAsAscii(grid.window(), path_.c_str(), "\t", "\"", "\r\n"), 1);
    // The quote inside a text is not doubled; a line break inside a text becomes one blank; the
    // summary line has nothing under the first column: a band written once (header, summary,
    // footer) writes its empty cells too, so an empty one comes first.
    EXPECT_EQ(qwt::file_bytes(path_), "\"Name\"\t\"Count\"\t\r\n"
                           "\"x\"y\"\t\"1\"\t\r\n"
                           "\"two lines\"\t\"2\"\t\r\n"
                           "\"\"\t\"3\"\t\r\n");
}

TEST_F(PresentationText, TheCallersTextsAndNoneWhereTheyAreNull)
{
    qwt::GridWindow grid(host_, kReport);
    struct Case {
        const char *separator, *quote, *line_end;
        const char* expected;
    };
    const Case cases[] = {
        {";", "'", "\n", "'Name';'Count';\n'x\"y';'1';\n'two lines';'2';\n'';'3';\n"},
        {",", nullptr, "|", "Name,Count,|x\"y,1,|two lines,2,|,3,|"},
        {nullptr, "<>", nullptr, "<>Name<><>Count<><>x\"y<><>1<><>two lines<><>2<><><><>3<>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rfSaveAsAsciiFile(grid.instance(), path_.c_str(), c.separator, c.quote, c.line_end), 1);
        EXPECT_EQ(qwt::file_bytes(path_), c.expected) << (c.separator ? c.separator : "(no separator)");
    }
}

TEST_F(PresentationText, ObjectsAtOnePlaceOfDifferentHeightsTakeTwoColumnsAndHiddenOnesNone)
{
    // Both header texts start at 0: one column, two cells in its first line, so the second is
    // pushed into a column of its own; the short one's bottom edge starts a second line of the
    // band, with nothing in it (its two empty cells written: the header is written once). The
    // hidden column object and the one of height 0 are left out, though
    // the latter's cell (one unit high) still starts a second, empty line of the detail.
    const char* syntax =
        "release 9;\nrowframe(units=1)\nheader(height=40)\ndetail(height=20)\n"
        "table(column=(type=char(10) name=a) column=(type=char(10) name=b) column=(type=char(10) name=c))\n"
        "text(band=header name=tall text=\"Tall\" x='0' y='0' width='96' height='30')\n"
        "text(band=header name=short text=\"Short\" x='0' y='0' width='96' height='10')\n"
        "column(band=detail id=1 name=a x='0' y='0' width='96' height='16')\n"
        "column(band=detail id=2 name=b x='120' y='0' width='96' height='16' visible=\"0\")\n"
        "column(band=detail id=3 name=c x='240' y='0' width='96' height='0')\n"
        "data(\"p\" \"q\" \"r\")\n";
    qwt::GridWindow grid(host_, syntax);
    EXPECT_EQ(rfSaveAsAscii(grid.window(), path_.c_str(), "\t", "\"", "\r\n"), 1);
    EXPECT_EQ(qwt::file_bytes(path_), "\"Tall\"\t\"Short\"\t\r\n\"\"\t\"\"\t\r\n\"p\"\t\r\n\r\n");
}

TEST_F(PresentationText, GroupHeadersAndTrailersComeWhereTheirGroupsStartAndEnd)
{
    const char* syntax =
        "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
        "table(column=(type=char(10) name=k) column=(type=long name=n))\n"
        "group(level=1 header.height=20 trailer.height=20 by=(\"k\"))\n"
        "column(band=header.1 id=1 name=k x='0' y='0' width='96' height='16')\n"
        "column(band=detail id=2 name=n x='120' y='0' width='96' height='16')\n"
        "compute(band=trailer.1 name=s expression=\"sum(n for group 1)\" x='120' y='0' width='96' height='16')\n"
        "data(\"A\" 1 \"A\" 2 \"B\" 5)\n";
    qwt::GridWindow grid(host_, syntax);
    EXPECT_EQ(rfSaveAsAscii(grid.window(), path_.c_str(), ",", "", "\n"), 1);
    EXPECT_EQ(qwt::file_bytes(path_), "A,\n1,\n2,\n3,\nB,\n5,\n5,\n");
}

TEST_F(PresentationText, FailuresAnswerMinusOne)
{
    EXPECT_EQ(rfSaveAsAscii(host_.window(), path_.c_str(), "\t", "\"", "\r\n"), -1) << "not a grid window";
    EXPECT_EQ(rfSaveAsAscii(nullptr, path_.c_str(), "\t", "\"", "\r\n"), -1);
    qwt::GridWindow grid(host_, kReport);
    EXPECT_EQ(rfSaveAsAscii(grid.window(), "Z:\\no\\such\\folder\\x.txt", "\t", "\"", "\r\n"), -1);
    EXPECT_EQ(grid.instance()->export_flags & RF_EXPORTF_TEXT, 0u) << "the export flag is cleared";
}

} // namespace
