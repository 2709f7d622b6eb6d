/* SaveAs of a grid's rows: the tab-separated text with its quoting and headings, the worksheet's
 * records byte for byte, a runtime writer (CSV) reached through the dispatcher, the report file,
 * what is saved of which columns, and the refusals (no name on a grid that shows no dialogs, no
 * savable column, a name that does not fit). */
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/export/export.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

/* Two columns (a long and a char(10), the second with a qualified database name) and three rows:
 * a text with a quote inside, one that begins with a quote and one with a tab; the first column's
 * last item is null. */
struct SaveGrid {
    explicit SaveGrid(const char* table = "column=(type=long name=n dbname=\"n\") "
                                          "column=(type=char(10) name=t dbname=\"q.text\")",
                      const char* data = "data(1 \"a~\"b\" 2 \"~\"xy\" 3 \"pq\")")
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        const std::string syntax = std::string("release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(") + table +
                                   " retrieve=\"SELECT n, t FROM q\")\n" + data + "\n";
        grid = rfCompile(syntax.c_str(), error, nullptr, 0);
        EXPECT_TRUE(grid) << error;
        if (!grid)
            return;
        rfSetupInstance(grid);
        grid->view_flags2 |= RF_VIEW2_NO_DIALOGS;
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        path = std::string(folder) + "qw_saveas_test.out";
        DeleteFileA(path.c_str());
    }
    ~SaveGrid()
    {
        rfFree(grid);
        DeleteFileA(path.c_str());
    }
    std::string bytes() const { return qwt::file_bytes(path); }
    RF_INSTANCE* grid = nullptr;
    std::string path;
};

TEST(SaveAs, TextQuotesWhatWouldBreakItsLinesAndWritesHeadingsAsTheyStand)
{
    SaveGrid g;
    ASSERT_TRUE(g.grid);
    ASSERT_EQ(rfSetItemLongWorker(g.grid, 3, 1, nullptr), RF_OK);
    ASSERT_EQ(rfSetItemStringWorker(g.grid, 3, 2, "p\tq"), RF_OK);
    // Negative type: with headings; the heading is what follows the database name's point.
    EXPECT_EQ(rfOpSaveAs(g.grid, -2, g.path.c_str()), 3);
    EXPECT_EQ(g.bytes(), "n\ttext\r\n1\ta\"b\r\n2\t\"\"\"xy\"\r\n\t\"p\tq\"\r\n");
    EXPECT_EQ(rfOpSaveAs(g.grid, 2, g.path.c_str()), 3);
    EXPECT_EQ(g.bytes(), "1\ta\"b\r\n2\t\"\"\"xy\"\r\n\t\"p\tq\"\r\n") << "without headings";
    // Types outside 1 to 20 are text too.
    EXPECT_EQ(rfOpSaveAs(g.grid, 21, g.path.c_str()), 3);
    EXPECT_EQ(g.bytes(), "1\ta\"b\r\n2\t\"\"\"xy\"\r\n\t\"p\tq\"\r\n");
}

// A quoted text longer than the writer's buffer (64 KB) goes out whole, every quote doubled, and
// the line goes on after it.
TEST(SaveAs, TextQuotesATextLongerThanTheWritersBuffer)
{
    SaveGrid g("column=(type=char(100000) name=t) column=(type=long name=n)", "data(\"x\" 1)");
    ASSERT_TRUE(g.grid);
    std::string text, quoted = "\"";
    for (int i = 0; i < 20000; ++i) {
        text += "ab\"c\t";
        quoted += "ab\"\"c\t";
    }
    quoted += "\"";
    ASSERT_EQ(rfSetItemStringWorker(g.grid, 1, 1, text.c_str()), RF_OK);
    EXPECT_EQ(rfOpSaveAs(g.grid, 2, g.path.c_str()), 1);
    EXPECT_TRUE(g.bytes() == quoted + "\t1\r\n") << g.bytes().size() << " bytes";
}

// Each save reads the decimal separator of its fractions from the settings in force, once: a
// second save after the setting changed takes the new one, in every row.
TEST(SaveAs, TextFractionsTakeTheDecimalSeparatorInForceAtTheSave)
{
    SaveGrid g("column=(type=datetime name=dt) column=(type=time name=t)",
               "data(2001-02-03 10:20:30.25 10:20:30.5 2001-02-03 10:20:30 10:20:30 "
               "2001-02-03 10:20:30.000001 10:20:30.75)");
    ASSERT_TRUE(g.grid);
    struct Restore {
        char saved[8] = {};
        Restore() { GetProfileStringA("intl", "sDecimal", "", saved, sizeof saved); }
        ~Restore() { WriteProfileStringA("intl", "sDecimal", saved[0] ? saved : nullptr); }
    } restore;
    const std::string lines[] = {"2/3/2001 10:20:30#25\t10:20:30#5\r\n", "2/3/2001 10:20:30\t10:20:30\r\n",
                                 "2/3/2001 10:20:30#000001\t10:20:30#75\r\n"};
    for (const char* separator : {".", ","}) {
        SCOPED_TRACE(separator);
        ASSERT_TRUE(WriteProfileStringA("intl", "sDecimal", separator));
        std::string expected;
        for (std::string line : lines) {
            for (char& c : line)
                c = c == '#' ? separator[0] : c;
            expected += line;
        }
        EXPECT_EQ(rfOpSaveAs(g.grid, 2, g.path.c_str()), 3);
        EXPECT_EQ(g.bytes(), expected);
    }
}

TEST(SaveAs, TheWorksheetIsItsRecordsInOrder)
{
    SaveGrid g("column=(type=long name=n dbname=\"n\") column=(type=char(3) name=t dbname=\"t\")", "data(7 \"ab\")");
    ASSERT_TRUE(g.grid);
    EXPECT_EQ(rfOpSaveAs(g.grid, -1, g.path.c_str()), 1);
    const std::vector<unsigned char> expected = {
        0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00,                          // BOF
        0x42, 0x00, 0x02, 0x00, 0xE4, 0x04,                                      // CODEPAGE 1252
        0x00, 0x00, 0x08, 0x00, 0, 0, 2, 0, 0, 0, 2, 0,                          // DIMENSIONS: 2 rows, 2 columns
        0x24, 0x00, 0x04, 0x00, 0, 0, 0x00, 0x08,                                // COLWIDTH 0: 8 characters
        0x04, 0x00, 0x09, 0x00, 0, 0, 0, 0, 0, 0, 0x7A, 1, 'n',                  // heading "n"
        0x24, 0x00, 0x04, 0x00, 1, 1, 0x00, 0x03,                                // COLWIDTH 1: char(3) is 3 wide
        0x04, 0x00, 0x09, 0x00, 0, 0, 1, 0, 0, 0, 0x7A, 1, 't',                  // heading "t"
        0x03, 0x00, 0x0F, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0x40, // NUMBER 7.0 at row 1
        0x04, 0x00, 0x0A, 0x00, 1, 0, 1, 0, 0, 0, 0, 2, 'a', 'b',                // LABEL "ab"
        0x0A, 0x00, 0x00, 0x00,                                                  // EOF
    };
    const std::string got = g.bytes();
    std::string hex;
    for (unsigned char c : got) {
        char b[4];
        snprintf(b, sizeof b, "%02X ", c);
        hex += b;
    }
    EXPECT_EQ(std::vector<unsigned char>(got.begin(), got.end()), expected) << hex;
}

TEST(SaveAs, TheRuntimesWritersAndTheReportFileAreReachedByType)
{
    SaveGrid g;
    ASSERT_TRUE(g.grid);
    EXPECT_EQ(rfOpSaveAs(g.grid, 3, g.path.c_str()), 3) << "CSV";
    const std::string csv = g.bytes();
    EXPECT_NE(csv.find("xy"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("text"), std::string::npos) << "no headings asked";
    EXPECT_EQ(rfOpSaveAs(g.grid, 12, g.path.c_str()), 3) << "report file";
    std::wstring wide(g.path.begin(), g.path.end());
    EXPECT_EQ(StgIsStorageFile(wide.c_str()), S_OK);
}

TEST(SaveAs, RefusesWithoutANameOrASavableColumn)
{
    SaveGrid g;
    ASSERT_TRUE(g.grid);
    EXPECT_EQ(rfOpSaveAs(g.grid, -2, ""), -2) << "no name and no dialogs";
    EXPECT_EQ(rfOpSaveAs(g.grid, 0, g.path.c_str()), -2) << "type 0 always asks";
    SaveGrid blobs("column=(type=blob name=b dbname=\"b\")", "");
    ASSERT_TRUE(blobs.grid);
    EXPECT_EQ(rfOpSaveAs(blobs.grid, 2, blobs.path.c_str()), -1);
    EXPECT_EQ(rfOpSaveAs(blobs.grid, 1, blobs.path.c_str()), -1);
}

/* A name longer than the request's field (or, for the report file, than the compound file's 256
 * characters) is refused: the report file answers 0 as for a file it cannot make, every other type
 * -1, and no file is made under a shortened name. */
TEST(SaveAs, ANameThatDoesNotFitIsRefusedNotCut)
{
    SaveGrid g;
    ASSERT_TRUE(g.grid);
    const std::string folder = qwt::make_temp_folder("qwlong");
    auto listing = [&] {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE walk = FindFirstFileA((folder + "*").c_str(), &found);
        if (walk != INVALID_HANDLE_VALUE) {
            do
                if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, ".."))
                    names.push_back(found.cFileName);
            while (FindNextFileA(walk, &found));
            FindClose(walk);
        }
        return names;
    };
    const struct {
        size_t length;
        long type, result;
    } cases[] = {{300, 12, 0},  {300, -12, 0}, {258, 12, 0}, {300, 2, -1},
                 {300, -2, -1}, {300, 1, -1},  {300, 3, -1}, {300, 14, -1}};
    ASSERT_LT(folder.size(), 250u);
    for (const auto& c : cases) {
        const std::string name = folder + std::string(c.length - folder.size(), 'n');
        EXPECT_EQ(rfOpSaveAs(g.grid, c.type, name.c_str()), c.result) << c.length << " type " << c.type;
        EXPECT_EQ(listing(), std::vector<std::string>{}) << c.length << " type " << c.type;
    }
    EXPECT_EQ(rfOpSaveAs(g.grid, 12, (folder + "r.mtr").c_str()), 3) << "a name that fits";
    EXPECT_EQ(listing(), std::vector<std::string>{"r.mtr"});
    qwt::remove_temp_folder(folder);
}

TEST(SaveAs, ADateTimesFractionEndsWithoutItsTrailingZeros)
{
    PSH_TIME t = {};
    char text[32] = "12:00:00";
    t.usec = 500000;
    rfSaveAppendFraction(text, sizeof text, &t);
    char separator[8] = ".";
    GetProfileStringA("intl", "sDecimal", ".", separator, sizeof separator);
    EXPECT_EQ(std::string(text), std::string("12:00:00") + separator[0] + "5");
    char whole[32] = "12:00:00";
    t.usec = 0;
    rfSaveAppendFraction(whole, sizeof whole, &t);
    EXPECT_STREQ(whole, "12:00:00");
}

}  // namespace
