// The native accessors over live windows: a grid control with two rows opened by the window
// layer (the engine from qwrfeng.dll), and a probe window standing for the rich-text control that
// records the library messages it is sent and answers them from a table.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ole/ole.h"
#include "tests/ole_window_objects/rte_probe.h"
#include "tests/support/message_recorder.h"
#include "tests/windows/window_fixture.h"
#include "tests/support/file_bytes.h"

namespace {

using namespace rteprobe;

constexpr unsigned short kGridControl = 16498;
constexpr unsigned long kEnabledField = 12, kDefinitionField = 15;
// Sent with the row as the last argument; the control answers 1 for a selected row and 0 for
// another.
constexpr UINT kIsSelected = 0x539;

// The columns are numbered in table order: 1 id (long), 2 name (text), 3 amount (number), 4 stamp
// (date and time). Columns 3 and 4 have no place in the detail band, yet their items can be read.
const char kRows[] =
    "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=30)\n"
    "table(column=(type=long name=id) column=(type=char(20) name=name) column=(type=number name=amount)"
    " column=(type=datetime name=stamp))\n"
    "column(band=detail id=1 name=id x=2 y=2 width=60 height=24 tabsequence=10)\n"
    "column(band=detail id=2 name=name x=70 y=2 width=150 height=24 tabsequence=20)\n"
    "data(1 \"one\" 1.5 2004-03-05 10:20:30 2 \"two\" 2.25 2001-01-01 00:00:00)\n";

class GridAccessors : public windowstest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        rec->running = 1;
        window = window_with(
            0, {{0, kGridControl, 10, 10, 300, 200, 10, kEnabledField, kDefinitionField, kRows, {}}});
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        hwnd = window_of(window);
        CTLDATA* record = FN_CtlFromHwnd(hwnd)->first_child;
        ASSERT_NE(record, nullptr);
        grid = record->hwnd;
        ASSERT_TRUE(IsWindow(grid));
        // Asserted here because the tests rely on exactly two rows: row 3 is their example of one
        // that does not exist.
        ASSERT_EQ(FNX_RowframeGetRowCount(grid), 2) << "the engine made the grid with its rows";
    }
    void TearDown() override
    {
        // The handle is still null when set-up stopped before the window opened. The window is
        // destroyed before the base tears down what it runs on.
        if (hwnd)
            DestroyWindow(hwnd);
        rec->running = 0;
        WindowTest::TearDown();
    }
    // Asks the control directly with its message, so the selection is checked without going
    // through another accessor.
    long selected(long row) const { return static_cast<long>(FN_RFSendMessage(grid, kIsSelected, 0, row)); }

    OB_RTINST* window = nullptr;
    HWND hwnd = nullptr;
    HWND grid = nullptr;
};

// Each getter reads only columns of its own type, leaves the buffer alone otherwise, and fails
// for rows the grid does not have.
TEST_F(GridAccessors, ItemGettersReadColumnsOfTheirOwnType)
{
    // The answer is 1 for an item read and -1 for a refusal. In the refused cases the expected
    // text is the buffer's starting content, which shows that nothing was written.
    struct TextCase {
        long row;
        short column;
        long answer;
        const char* text;
    };
    const TextCase texts[] = {
        {1, 2, 1, "one"}, {2, 2, 1, "two"}, {1, 1, -1, "sentinel"}, {1, 3, -1, "sentinel"}, {3, 2, -1, "sentinel"},
    };
    for (const TextCase& c : texts) {
        char buffer[32] = "sentinel";
        EXPECT_EQ(FNX_RowframeGetItemString(grid, c.row, c.column, buffer, sizeof buffer), c.answer)
            << c.row << "," << c.column;
        EXPECT_STREQ(buffer, c.text) << c.row << "," << c.column;
    }
    char buffer[8] = "x";
    // A size of 0, a null buffer and a null window are each refused, and the one-letter text
    // survives all three calls.
    EXPECT_EQ(FNX_RowframeGetItemString(grid, 1, 2, buffer, 0), -1);
    EXPECT_EQ(FNX_RowframeGetItemString(grid, 1, 2, nullptr, 8), -1);
    EXPECT_EQ(FNX_RowframeGetItemString(nullptr, 1, 2, buffer, 8), -1);
    EXPECT_STREQ(buffer, "x");

    struct NumberCase {
        long row;
        short column;
        long answer;
        double value;
    };
    // A long column counts as a number, so id 2 reads as 2.0, although the text getter refuses it.
    // Text and date columns are refused and leave the preset -7.0, a value no item holds.
    const NumberCase numbers[] = {
        {2, 3, 1, 2.25}, {1, 1, 1, 1.0}, {2, 1, 1, 2.0}, {1, 2, -1, -7.0}, {1, 4, -1, -7.0}};
    for (const NumberCase& c : numbers) {
        double value = -7.0;
        EXPECT_EQ(FNX_RowframeGetItemNumber(grid, c.row, c.column, &value), c.answer) << c.row << "," << c.column;
        EXPECT_EQ(value, c.value) << c.row << "," << c.column;
    }

    PSH_TIME t = {};
    ASSERT_EQ(FNX_RowframeGetItemDateTime(grid, 1, 4, &t), 1);
    // The stored year counts from 1900: 2004 - 1900 = 104. The month counts from 0 but the day
    // from 1, so 5 March is month 2, day 5.
    EXPECT_EQ(t.year, 104);  // 2004 as stored
    EXPECT_EQ(t.month, 2);   // March as stored, from 0
    EXPECT_EQ(t.day, 5);
    EXPECT_EQ(t.hour, 10);
    EXPECT_EQ(t.minute, 20);
    EXPECT_EQ(t.second, 30);
    EXPECT_EQ(FNX_RowframeGetItemDateTime(grid, 1, 3, &t), -1) << "a number column";
    EXPECT_EQ(FNX_RowframeGetItemDateTime(grid, 1, 4, nullptr), -1);
}

// Describe answers the full length and copies what fits, always terminated.
TEST_F(GridAccessors, DescribeCopiesWhatFitsAndAnswersTheFullLength)
{
    char buffer[32];
    // The answer is the text's length without the terminator: char(20) has 8 characters.
    EXPECT_EQ(FNX_RowframeDescribe(grid, "#2.coltype", buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "char(20)");
    memset(buffer, 'x', sizeof buffer);
    // A size of 1 leaves room for the terminator alone. A caller can learn the needed length this
    // way and then ask again with 8 + 1 bytes.
    EXPECT_EQ(FNX_RowframeDescribe(grid, "#2.coltype", buffer, 1), 8);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x') << "nothing beyond the size is touched";
    // Of 4 bytes one goes to the terminator, so three characters are copied. An answer not smaller
    // than the size tells the caller that the text was cut.
    EXPECT_EQ(FNX_RowframeDescribe(grid, "#2.coltype", buffer, 4), 8);
    EXPECT_STREQ(buffer, "cha");
    EXPECT_EQ(FNX_RowframeDescribe(grid, nullptr, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "") << "cleared";
    EXPECT_EQ(FNX_RowframeDescribe(nullptr, "#2.coltype", buffer, sizeof buffer), 0);
    // A null buffer answers 0 and not the full length, so it cannot be used to ask for the size.
    EXPECT_EQ(FNX_RowframeDescribe(grid, "#2.coltype", nullptr, 8), 0);
}

// The current row and column move together: setting one keeps the other.
TEST_F(GridAccessors, CurrentRowAndColumnMoveAndKeepEachOther)
{
    // The column is set to 2 first, away from column 1, so a row change that reset it would be
    // noticed.
    ASSERT_EQ(FNX_RowframeSetCurrentColumn(grid, 2), 1);
    EXPECT_EQ(FNX_RowframeGetCurrentColumn(grid), 2);
    ASSERT_EQ(FNX_RowframeSetCurrentRow(grid, 2), 1);
    EXPECT_EQ(FNX_RowframeGetCurrentRow(grid), 2);
    EXPECT_EQ(FNX_RowframeGetCurrentColumn(grid), 2) << "the column stays";
    ASSERT_EQ(FNX_RowframeSetCurrentColumn(grid, 1), 1);
    EXPECT_EQ(FNX_RowframeGetCurrentRow(grid), 2) << "the row stays";
    EXPECT_EQ(FNX_RowframeGetCurrentColumn(grid), 1);
    EXPECT_EQ(FNX_RowframeSetCurrentRow(grid, 3), -1) << "no third row";
    // The refused move leaves the current row at 2 and does not go to the last row or to none.
    EXPECT_EQ(FNX_RowframeGetCurrentRow(grid), 2);

    // Without a window the getters answer 0 and the setters -1. Since rows and columns count from
    // 1, 0 cannot be mistaken for a position.
    EXPECT_EQ(FNX_RowframeGetCurrentRow(nullptr), 0);
    EXPECT_EQ(FNX_RowframeGetCurrentColumn(nullptr), 0);
    EXPECT_EQ(FNX_RowframeGetRowCount(nullptr), 0);
    EXPECT_EQ(FNX_RowframeSetCurrentRow(nullptr, 1), -1);
    EXPECT_EQ(FNX_RowframeSetCurrentColumn(nullptr, 1), -1);
    EXPECT_EQ(FNX_RowframeSetAllEvents(grid), 1);
    EXPECT_EQ(FNX_RowframeSetAllEvents(nullptr), -1);
    EXPECT_EQ(FNX_RowframeGetChild(grid, nullptr), 0);
}

TEST_F(GridAccessors, SelectRowSelectsOneRowOrAllWithRowZero)
{
    ASSERT_EQ(FNX_RowframeSelectRow(grid, 2, 1), 1);
    EXPECT_EQ(selected(1), 0);
    EXPECT_EQ(selected(2), 1);
    // Row 0 stands for all rows: row 1, unselected before, is now selected. The flag 0 in the next
    // call clears them all the same way.
    ASSERT_EQ(FNX_RowframeSelectRow(grid, 0, 1), 1);
    EXPECT_EQ(selected(1), 1);
    ASSERT_EQ(FNX_RowframeSelectRow(grid, 0, 0), 1);
    EXPECT_EQ(selected(1), 0);
    EXPECT_EQ(selected(2), 0);
    EXPECT_EQ(FNX_RowframeSelectRow(nullptr, 1, 1), -1);
}

// File types 0 to 12 are the save codes 1 to 13; any other type is code 2, the text file of file
// type 1; the header flag adds the heading line.
TEST_F(GridAccessors, SaveAsOfAnUnknownFileTypeWritesTheTextFile)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // GetTempPathA gives the folder with its closing backslash, so the file names are appended
    // directly.
    const std::string unknown = std::string(folder) + "fnx_save_99.txt",
                      text = std::string(folder) + "fnx_save_1.txt",
                      headed = std::string(folder) + "fnx_save_99h.txt",
                      sheet = std::string(folder) + "fnx_save_0.xls";
    ASSERT_EQ(FNX_RowframeSaveAs(grid, 99, unknown.c_str(), 0), 1);
    ASSERT_EQ(FNX_RowframeSaveAs(grid, 1, text.c_str(), 0), 1);
    ASSERT_EQ(FNX_RowframeSaveAs(grid, 99, headed.c_str(), 1), 1);
    ASSERT_EQ(FNX_RowframeSaveAs(grid, 0, sheet.c_str(), 0), 1);
    const std::string rows = qwt::file_bytes(unknown);
    // Finding the text at position 0 makes this a test of how the file starts: columns are parted
    // by tabs and rows by a carriage return and line feed, with no headings.
    EXPECT_EQ(rows.rfind("1\tone\t", 0), 0u) << rows;
    EXPECT_NE(rows.find("\r\n2\ttwo\t"), std::string::npos) << rows;
    EXPECT_EQ(qwt::file_bytes(text), rows);
    const std::string with_headings = qwt::file_bytes(headed);
    const size_t first_line = with_headings.find("\r\n");
    ASSERT_NE(first_line, std::string::npos);
    // The rows begin two characters after the first line's end, past the carriage return and line
    // feed. What follows must equal the file written without headings, byte for byte.
    EXPECT_EQ(with_headings.substr(first_line + 2), rows) << "one heading line before the rows";
    // File type 0 becomes save code 1, so its file must not start like the text file of code 2.
    EXPECT_NE(qwt::file_bytes(sheet).rfind("1\tone\t", 0), 0u) << "file type 0 is another writer";
    for (const std::string& f : {unknown, text, headed, sheet})
        DeleteFileA(f.c_str());
    EXPECT_EQ(FNX_RowframeSaveAs(nullptr, 1, text.c_str(), 0), -1);
}

// The object under the pointer comes as "<name>\t<row>", cut to the buffer with its full length
// answered; the band text is cut the same way.
TEST_F(GridAccessors, BandAndObjectAtThePointerAreCutToTheBuffer)
{
    // By the numbers in kRows the name column spans x 70 to 220 and y 2 to 26, so this point in
    // the grid's own coordinates falls inside it.
    POINT at = {100, 10};  // the name column of the first row
    ClientToScreen(grid, &at);
    // The accessors take no position but use the pointer's, so the real cursor has to be moved, in
    // screen coordinates.
    qwt::PlaceCursor(at.x, at.y);
    char buffer[32];
    EXPECT_EQ(FNX_RowframeGetObjectAtPointer(grid, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "name\t1");
    // The full length is still 6: four letters, the tab and the row number. Only three characters
    // fit before the terminator, which loses the row, so a caller has to compare the answer with
    // the size before splitting the text.
    EXPECT_EQ(FNX_RowframeGetObjectAtPointer(grid, buffer, 4), 6);
    EXPECT_STREQ(buffer, "nam");
    const long band = FNX_RowframeGetBandAtPointer(grid, buffer, sizeof buffer);
    // The band's text is not fixed here, but it must be longer than three characters for the cut
    // to 4 bytes below to be a real one.
    ASSERT_GT(band, 3);
    EXPECT_EQ(static_cast<long>(strlen(buffer)), band);
    const std::string full = buffer;
    EXPECT_EQ(FNX_RowframeGetBandAtPointer(grid, buffer, 4), band);
    EXPECT_EQ(buffer, full.substr(0, 3));
    EXPECT_EQ(FNX_RowframeGetBandAtPointer(grid, nullptr, 8), 0);
    EXPECT_EQ(FNX_RowframeGetObjectAtPointer(grid, buffer, 0), 0);
}

// The language objects behind windows: the record tells, the class name is cut to the buffer, and
// only OLE controls hand out an IUnknown.
TEST_F(GridAccessors, ObjectsBehindWindows)
{
    EXPECT_EQ(FNX_IsQuillObject(grid), 1);
    EXPECT_EQ(FNX_IsQuillObject(hwnd), 1);
    EXPECT_EQ(FNX_IsQuillObject(GetDesktopWindow()), 0);
    EXPECT_EQ(FNX_IsQuillObject(nullptr), 0);
    char name[32];
    EXPECT_EQ(FNX_ObjectClassName(grid, name, sizeof name), 8);
    EXPECT_STREQ(name, "rowframe");
    // The window's class name has 6 characters; 4 bytes hold three of them and the terminator.
    EXPECT_EQ(FNX_ObjectClassName(hwnd, name, 4), 6);
    EXPECT_STREQ(name, "w_t");
    EXPECT_EQ(FNX_ObjectClassName(GetDesktopWindow(), name, sizeof name), 0);
    // The name of the call before must be gone: without a language object the buffer is cleared
    // and not left as it was.
    EXPECT_STREQ(name, "");
    // The invalid marker shows that a refusal sets the caller's pointer to null.
    IUnknown* unknown = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(FNX_ObjectIUnknown(grid, &unknown), -1) << "a grid is no OLE control";
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(FNX_ObjectIUnknown(nullptr, &unknown), -1);
}

// ---- the rich-text accessors against a probe window

class RteAccessors : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = probe_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "fnx_rte_probe";
        // The class stays registered after the first test, so later registrations fail harmlessly
        // and the window is made from the first one.
        RegisterClassA(&wc);
        probe = CreateWindowA("fnx_rte_probe", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                              nullptr);
        ASSERT_NE(probe, nullptr);
        // Cleared after the window is made, so messages from its creation cannot appear in a
        // test's record.
        g_sent.clear();
        g_caret_answer = 1;
    }
    void TearDown() override { DestroyWindow(probe); }
    HWND probe = nullptr;
};

// The selection: the caret at the earlier point, then the extent in characters on one line or in
// lines to a column; line 2 and column 2 both 0 place the caret alone; bad positions send nothing.
TEST_F(RteAccessors, SetSelectionSendsTheCaretThenTheExtent)
{
    // Each sent entry is the message, its wParam and its lParam. For the caret 0xBF0 that is the
    // column, then the line, the reverse of the argument order.
    struct Case {
        long l1, c1, l2, c2;
        long answer;
        std::vector<Sent> sent;
    };
    const Case cases[] = {
        {2, 1, 0, 5, -1, {}},
        {2, 1, 5, 0, -1, {}},
        {0, 1, 0, 0, -1, {}},
        {1, 0, 0, 0, -1, {}},
        {1, 1, -1, 2, -1, {}},
        {1, 1, 2, -1, -1, {}},
        {3, 4, 0, 0, 1, {{0xBF0, 4, 3}}},
        {2, 3, 2, 7, kExtendAnswer, {{0xBF0, 3, 2}, {0xBCE, 5, 0}}},
        {2, 7, 2, 3, kExtendAnswer, {{0xBF0, 3, 2}, {0xBCE, 5, 0}}},
        {2, 4, 2, 4, kExtendAnswer, {{0xBF0, 4, 2}, {0xBCE, 1, 0}}},
        {2, 3, 4, 6, kExtendAnswer, {{0xBF0, 3, 2}, {0xBCE, 6, 2}}},
        {4, 6, 2, 3, kExtendAnswer, {{0xBF0, 3, 2}, {0xBCE, 6, 2}}},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        EXPECT_EQ(FNX_RteSetSelection(probe, c.l1, c.c1, c.l2, c.c2), c.answer)
            << c.l1 << "," << c.c1 << " " << c.l2 << "," << c.c2;
        EXPECT_EQ(g_sent, c.sent) << c.l1 << "," << c.c1 << " " << c.l2 << "," << c.c2;
    }
    // A caret the control refuses ends the selection there.
    g_caret_answer = -1;
    g_sent.clear();
    // The refusal is handed back as the answer, and 0xBCE is not sent, since the extent would
    // otherwise start from wherever the caret was.
    EXPECT_EQ(FNX_RteSetSelection(probe, 2, 3, 4, 6), -1);
    EXPECT_EQ(g_sent, (std::vector<Sent>{{0xBF0, 3, 2}}));
}

TEST_F(RteAccessors, BandsMapBetweenTheLibrarysNumbersAndTheBands)
{
    // Each pair is the library's answer and the band expected for it. Only 0 is renumbered, to 3;
    // 1 and 2 stay, and any other answer tried here gives -1.
    const std::pair<LRESULT, long> current[] = {{0, 3}, {1, 1}, {2, 2}, {3, -1}, {-1, -1}};
    for (const auto& [answer, band] : current) {
        g_band_answer = answer;
        EXPECT_EQ(FNX_RteGetCurrentBand(probe), band) << answer;
    }
    // Setting uses one message per band, 0xBF1 to 0xBF3, with no parameters. Band 3 has its own
    // message, so the renumbering of 0 concerns reading only.
    g_sent.clear();
    for (long band : {1L, 2L, 3L})
        EXPECT_EQ(FNX_RteSetCurrentBand(probe, band), 1);
    EXPECT_EQ(FNX_RteSetCurrentBand(probe, 4), -1);
    EXPECT_EQ(FNX_RteSetCurrentBand(probe, 0), -1);
    EXPECT_EQ(g_sent, (std::vector<Sent>{{0xBF1, 0, 0}, {0xBF2, 0, 0}, {0xBF3, 0, 0}})) << "band 4 sends nothing";
}

TEST_F(RteAccessors, LinesSelectionAndFormatPassTheCallersBuffers)
{
    EXPECT_EQ(FNX_RteLineCount(probe), kLineCount);
    EXPECT_EQ(FNX_RteLineLength(probe, 3), 30);
    char line[16] = {};
    g_sent.clear();
    EXPECT_EQ(FNX_RteGetLine(probe, 3, line, sizeof line), 5);
    EXPECT_STREQ(line, "third");
    EXPECT_EQ(g_sent, (std::vector<Sent>{{0xBF0, 0, 3}, {0xBD4, sizeof line, reinterpret_cast<LPARAM>(line)}}))
        << "the caret to the line's start, then its text";

    long l1 = 0, c1 = 0, l2 = 0, c2 = 0;
    // The four values come in the order line, column, line, column, and distinct answers from the
    // probe would show any two that were swapped.
    EXPECT_EQ(FNX_RteGetSelection(probe, &l1, &c1, &l2, &c2), 1);
    EXPECT_EQ((std::vector<long>{l1, c1, l2, c2}), (std::vector<long>{10, 20, 30, 40}));

    unsigned char block[54] = {};
    g_sent.clear();
    EXPECT_EQ(FNX_RteGetCharFormat(probe, block), kFormatAnswer);
    // The message carries the address of the caller's own block, so the library fills it in place
    // and no copy is made. The library's answer is returned unchanged.
    EXPECT_EQ(g_sent, (std::vector<Sent>{{0xC2F, 0, reinterpret_cast<LPARAM>(block)}}));
}

}  // namespace
