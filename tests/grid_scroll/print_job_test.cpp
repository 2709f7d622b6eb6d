// The print job on the 600-dpi fake printer: the document's calls, the notifications, page ranges,
// even and odd pages, a skipped page, copies, the abort dialog and its progress text,
// cancellation, the refused second job, a grid destroyed while it prints, the margins and the
// screen layout given back; the page across of each sheet of a wide report.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/print_fake.h"

namespace {

// Rows of 20 pixels are 125 device pixels at 600 dpi: 12 rows on the fake's 1600-pixel page.
std::string Rows(int count, int width = 60)
{
    // Row n holds the value n, and with a fixed row height the count alone decides the pages: 60
    // rows over 12 a page make 5.
    std::string text =
        "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=a))\n"
        "column(band=detail id=1 name=a x=0 y=0 width=" + std::to_string(width) + " height=18)\ndata(";
    for (int i = 1; i <= count; ++i)
        text += std::to_string(i) + " ";
    return text + ")\n";
}

constexpr uint32_t kPrintEvents = 0x100 | 0x200 | 0x800; // 2323, 2324, 2325

class PrintJob : public ::testing::Test {
protected:
    // The default 60 rows give five pages; the derived fixtures pass 120, 48 or 12 rows to get ten
    // pages, four pages or one.
    explicit PrintJob(int rows = 60, int width = 60) : syntax_(Rows(rows, width)), grid_(host_, syntax_.c_str(), WS_CHILD | WS_VISIBLE, 300, 200)
    {
        RF_INSTANCE* g = grid_.instance();
        // The names are copied into the grid's own storage pool, so the grid never points at the
        // literals. Together they give the caption "Print: Fake600 on FAKE:" that several tests
        // search for.
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        rfSetEventFlags(grid_.window(), kPrintEvents, 0, nullptr);
    }
    RF_INSTANCE* g() const { return grid_.instance(); }
    void Modify(const char* statement)
    {
        // A null answer means the statement was accepted; otherwise it is an error text that the
        // caller must hand back to rfStgFree. The check is an EXPECT, so a refused statement still
        // reaches the free.
        char* error = rfModify(grid_.window(), statement);
        EXPECT_EQ(error, nullptr) << statement << ": " << error;
        rfStgFree(grid_.window(), error);
    }
    // The document's calls, without the queries and the device context's opening and closing.
    std::vector<std::string> Document() const
    {
        // Only calls that begin with "query" and the exact call "rule" are dropped. "open Fake600"
        // and "close" stay in the list, so for a plain job index 0 is the open, 1 setAbortProc and
        // 2 startDoc.
        std::vector<std::string> calls;
        for (const std::string& c : printer_.Calls())
            if (c.rfind("query", 0) != 0 && c != "rule")
                calls.push_back(c);
        return calls;
    }
    // The pages announced by 2324, in order.
    std::vector<int> Pages() const
    {
        // This counts announcements, not sheets: a page the host skips is still listed, and each
        // pass of a job that prints its own copies lists its pages again.
        std::vector<int> pages;
        for (const auto& n : host_.Notifications())
            if (n.code == 2324)
                pages.push_back(static_cast<int>(n.args[0]));
        return pages;
    }
    // Members are built in this order and destroyed in reverse. The fake must exist before the
    // grid and outlive it, and host_ and syntax_ must be ready because grid_ is built from both.
    qwt::PrintFake printer_;
    qwt::GridHost host_;
    std::string syntax_;
    qwt::GridWindow grid_;
};

TEST_F(PrintJob, FivePagesMakeOneDocumentAndTheHostHearsOfThem)
{
    host_.Clear();
    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), 0);
    // With no document name set on the grid, the job appears to the printer as "Rowframe".
    std::vector<std::string> expected{"open Fake600", "setAbortProc", "startDoc Rowframe"};
    for (int i = 0; i < 5; ++i) {
        expected.push_back("startPage");
        expected.push_back("endPage");
    }
    expected.push_back("endDoc");
    expected.push_back("close");
    EXPECT_EQ(Document(), expected);
    std::vector<int> codes;
    for (int code : host_.Codes())
        if (code >= 2323 && code <= 2325)
            codes.push_back(code);
    // One 2323 opens the job, one 2324 precedes each page and one 2325 closes it; other codes the
    // grid may send were filtered out above.
    EXPECT_EQ(codes, (std::vector<int>{2323, 2324, 2324, 2324, 2324, 2324, 2325}));
    const auto& n = host_.Notifications();
    auto first = std::find_if(n.begin(), n.end(), [](const qwt::Notification& x) { return x.code == 2323; });
    ASSERT_NE(first, n.end());
    // The first argument of 2323 is the number of pages to come, known before page 1 is announced;
    // 2325 repeats it at the end.
    EXPECT_EQ(first->args[0], 5u);
    EXPECT_EQ(n.back().code, 2325);
    EXPECT_EQ(n.back().args[0], 5u);
    EXPECT_EQ(Pages(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(PrintJob, ADocumentNameIsCutTo31Characters)
{
    // The name has 40 digits. The 31 that are kept are three full runs of 0 to 9 and one more 0.
    Modify("rowframe.print.documentname='0123456789012345678901234567890123456789'");
    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), 0);
    // Stops the test before index 2 is read if the job made fewer than three calls.
    ASSERT_GE(Document().size(), 3u);
    EXPECT_EQ(Document()[2], "startDoc 0123456789012345678901234567890");
}

// The abort dialog of the thread, found while the job runs.
BOOL CALLBACK FindAbortDialog(HWND window, LPARAM out)
{
    // The size of text does the prefix match: 8 bytes hold seven characters and the terminator,
    // exactly "Print: ", so GetWindowTextA cuts any longer caption to the part compared below. A
    // larger buffer would make the strcmp fail for real captions.
    char name[16] = {}, text[8] = {};
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, text, sizeof text);
    if (strcmp(name, "#32770") != 0 || strcmp(text, "Print: ") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(out) = window;
    // FALSE ends the enumeration at the first match; returning TRUE would let a later window
    // overwrite the result.
    return FALSE;
}

HWND AbortDialog()
{
    HWND found = nullptr;
    // Only top-level windows of the calling thread are searched, so this works from a notification
    // handler, which runs on the thread that prints. With no match the result stays null.
    EnumThreadWindows(GetCurrentThreadId(), FindAbortDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The abort dialog's caption names the printer and its port, which print.filename replaces; a
// name of any length is cut to the caption's 299 characters and the pages print.
TEST_F(PrintJob, TheAbortCaptionOfALongFileNameIsCut)
{
    const std::string long_name = "c:\\" + std::string(997, 'n');
    // "Print: Fake600 on " takes 18 characters, so 281 of the 1000 in the long name fit into 299.
    // The empty name leaves the port FAKE: in the caption.
    const struct {
        std::string file;
        std::string caption;
    } cases[] = {
        {"", "Print: Fake600 on FAKE:"},
        {long_name, ("Print: Fake600 on " + long_name).substr(0, 299)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.size());
        ASSERT_EQ(long_name.size(), 1000u);
        Modify(("rowframe.print.filename='" + c.file + "'").c_str());
        std::vector<std::string> captions;
        // The handler holds a reference to this round's captions, which die with the round, so it
        // has to be installed anew before each job.
        host_.OnNotify(2324, [&](HWND) {
            // The buffer is far larger than 299 characters, so a cut seen in the result was made
            // by the job and not by this read. If there is no dialog an empty string is recorded,
            // which fails the comparison.
            char text[2048] = {};
            if (HWND dialog = AbortDialog())
                GetWindowTextA(dialog, text, sizeof text);
            captions.push_back(text);
        });
        host_.Clear();
        // The tests that look for the abort dialog pass 1 as the second argument.
        EXPECT_EQ(rfPrintJob(g(), 1, nullptr), 0);
        EXPECT_EQ(Pages(), (std::vector<int>{1, 2, 3, 4, 5}));
        ASSERT_FALSE(captions.empty());
        EXPECT_EQ(captions[0], c.caption);
        EXPECT_EQ(AbortDialog(), nullptr) << "the dialog is gone";
    }
}

class PrintTenPages : public PrintJob {
protected:
    // 120 rows over 12 a page are ten pages, enough for a range such as 8-10.
    PrintTenPages() : PrintJob(120) {}
};

TEST_F(PrintTenPages, PageRangesAndEvenOrOddPages)
{
    // A range the grid cannot use as a whole, such as "3-" or "1-2;4", prints the entire report,
    // as an empty one does. A backward part only drops out: "2,5-3" leaves page 2. The include
    // value then thins the selected pages: of 1-4, 1 keeps the even pages 2 and 4, and 2 keeps the
    // odd pages 1 and 3.
    const struct {
        const char* range;
        int include;
        std::vector<int> pages;
    } cases[] = {
        {"2,5,8-10", 0, {2, 5, 8, 9, 10}},
        {"3-", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"2,5-3", 0, {2}},
        {"1-2;4", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"1-4", 1, {2, 4}},
        {"1-4", 2, {1, 3}},
    };
    for (const auto& k : cases) {
        // Both settings stay on the grid between rounds, so each round writes both, including the
        // empty range and include 0.
        Modify((std::string("rowframe.print.page.range='") + k.range + "'").c_str());
        Modify(("rowframe.print.page.rangeinclude=" + std::to_string(k.include)).c_str());
        // Notifications pile up over jobs; without this Pages() would also return the pages of the
        // rounds before.
        host_.Clear();
        EXPECT_EQ(rfPrintJob(g(), 0, nullptr), 0) << k.range;
        EXPECT_EQ(Pages(), k.pages) << k.range << " / " << k.include;
    }
}

TEST_F(PrintJob, TheHostSkipsAPageAndCollatedCopiesPrintInFull)
{
    HWND window = grid_.window();
    std::vector<std::string> texts;
    host_.OnNotify(2324, [&](HWND grid) {
        // The arguments belong to the notification being sent, so they are read inside the
        // handler; args[0] is the page about to be printed.
        const uint32_t* args = rfGetNotifyArgs(grid, nullptr);
        // A return code of 1 set during 2324 leaves out that page alone; the job goes on with page
        // 3.
        if (args[0] == 2)
            rfSetRC(grid, 1, nullptr);
        HWND dialog = FindWindowA(nullptr, "Print: Fake600 on FAKE:");
        char text[128] = {};
        // The text is recorded for every announcement, empty if no dialog was found, so texts
        // keeps one entry per page and its index is the page number less one.
        if (dialog)
            GetDlgItemTextA(dialog, 134, text, sizeof text);
        texts.push_back(text);
    });
    EXPECT_EQ(rfPrintJob(g(), 1, nullptr), 0);
    // Sheets are counted from the printer's calls and not from the notifications: page 2 is
    // announced but never started, which gives five texts and four startPage calls.
    int started = 0;
    for (const std::string& c : Document())
        started += c == "startPage";
    EXPECT_EQ(started, 4) << "page 2 is left out";
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "Preparing page 1 of 5.");
    EXPECT_EQ(texts[1], "Preparing page 2 of 5.") << "while page 2 is asked for";
    EXPECT_EQ(texts[4], "Preparing page 5 of 5.") << "the full count, although page 2 was left out";
    EXPECT_EQ(FindWindowA(nullptr, "Print: Fake600 on FAKE:"), nullptr) << "the dialog is gone";
    // The grid's window must accept input again once the dialog has gone.
    EXPECT_TRUE(IsWindowEnabled(window));

    // The old handler would go on skipping page 2 and give 12 sheets in three passes; the empty
    // one lets all five pages through each time.
    host_.OnNotify(2324, [](HWND) {});
    Modify("rowframe.print.copies=3 rowframe.print.collate=yes");
    host_.Clear();
    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), 0);
    EXPECT_EQ(Pages().size(), 15u) << "three full passes";
}

TEST_F(PrintJob, UncollatedCopiesAreTheDriversWhenItCanMakeThem)
{
    Modify("rowframe.print.copies=3 rowframe.print.collate=no");
    // Three copies are within the driver's limit of 5, so the count goes into the device mode and
    // the job makes a single pass of five pages.
    printer_.copies_limit = 5;
    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), 0);
    EXPECT_EQ(Pages().size(), 5u) << "one pass";
    EXPECT_EQ(qwt::PrintFake::Mode(printer_.dc_mode).dmCopies, 3);

    // Now three copies exceed the limit of 2, and the job falls back to printing 3 x 5 pages
    // itself.
    printer_.copies_limit = 2;
    host_.Clear();
    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), 0);
    EXPECT_EQ(Pages().size(), 15u) << "the job prints each copy";
}

TEST_F(PrintJob, ACallersDeviceContextTakesTheGridsDeviceModeForTheJobOnly)
{
    Modify("rowframe.print.overrideprintjob=yes rowframe.print.orientation=1");
    // The test opens this context and keeps ownership: the job must neither end its document nor
    // close it, and it is closed at the end of the test.
    HDC dc = rfPrintDevice()->openPrinterDC("Fake600", "winspool", "FAKE:", nullptr);
    EXPECT_EQ(rfPrintJob(g(), 1, dc), 0);
    EXPECT_EQ(printer_.resets, 2) << "the grid's device mode, then the caller's again";
    // reset_mode holds the mode of the latest reset, the one that follows the pages. The grid
    // asked for landscape, so portrait here shows that its mode did not stay on the caller's
    // context.
    EXPECT_EQ(qwt::PrintFake::Mode(printer_.reset_mode).dmOrientation, DMORIENT_PORTRAIT)
        << "the printer's unchanged device mode given back";
    const auto calls = Document();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "startPage"), 5);
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "endDoc"), calls.end()) << "the caller's document";
    EXPECT_EQ(FindWindowA(nullptr, "Print: Fake600 on FAKE:"), nullptr) << "no abort dialog";
    rfPrintDevice()->closeDC(dc);
}

TEST_F(PrintJob, CancelFromTheHostAbortsTheDocument)
{
    // A cancel request answers -1 with no job and 1 when a running job takes it; the same call is
    // made before, during and after the job to cover both states.
    EXPECT_EQ(rfPrintCancelRequest(g()), -1) << "no job runs";
    long during = 0;
    host_.OnNotify(2324, [&](HWND) { during = rfPrintCancelRequest(g()); });
    // The request only marks the job; the job itself then ends with -1, and the document is closed
    // by abortDoc in place of endDoc.
    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), -1);
    EXPECT_EQ(during, 1);
    const auto calls = Document();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "abortDoc"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "endDoc"), calls.end());
    EXPECT_EQ(rfPrintCancelRequest(g()), -1);
}

TEST_F(PrintJob, ASecondJobIsRefusedWhileOneRuns)
{
    long inner = 0;
    host_.OnNotify(2324, [&](HWND) {
        // The refusal sets inner to -1, so the nested call is tried on the first page only.
        if (!inner)
            inner = rfPrintJob(g(), 0, nullptr);
    });
    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), 0);
    EXPECT_EQ(inner, -1);
    // The list was not cleared between the two calls, so any page announced by the nested job
    // would raise the count above 5.
    EXPECT_EQ(Pages().size(), 5u) << "the first job printed every page";
}

TEST_F(PrintJob, TheScreenLayoutComesBack)
{
    rfOnVScroll(g(), 0, 0, SB_LINEDOWN);
    const int32_t y = g()->vscroll_y, height = g()->detail_area_height;
    // Without a real scroll offset the comparison below would prove nothing, since a layout reset
    // to 0 would match as well. 60 rows of 20 pixels in a 200-pixel window leave room to scroll.
    ASSERT_GT(y, 0);
    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), 0);
    EXPECT_EQ(g()->vscroll_y, y);
    EXPECT_EQ(g()->detail_area_height, height);
    // The printing flag, the printer's dots per inch, the page origin and the page number are job
    // state kept in the grid itself; any of them left behind would make the screen drawing use the
    // printer's measures.
    EXPECT_EQ(g()->view_flags & RF_VIEW_PRINTING, 0u);
    EXPECT_EQ(g()->device_dpi_y, g()->screen_dpi_y);
    EXPECT_EQ(g()->page_origin_x, 0);
    EXPECT_EQ(g()->print_page, 0);
}

class PrintColumns : public PrintJob {
protected:
    // 48 rows fill four pages of 12, which two columns side by side bring down to two sheets.
    PrintColumns() : PrintJob(48) {}
};

TEST_F(PrintColumns, NewspaperColumnsHalveThePagesAndStandTheirWidthApart)
{
    // 90 pixels of column width are 562 device pixels; a 60-pixel column is 375 wide
    Modify("rowframe.print.columns=2 rowframe.print.columns.width=90");
    host_.Clear();
    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), 0);
    ASSERT_EQ(printer_.Pages().size(), 2u) << "four pages of 12 rows in two columns";
    for (const auto& n : host_.Notifications()) {
        if (n.code == 2323) {
            // The count announced is of sheets after the columns are applied, not of the four
            // column-lengths.
            EXPECT_EQ(n.args[0], 2u);
        }
    }
    const qwt::RenderCanvas& page = *printer_.Pages()[0];
    EXPECT_TRUE(page.HasInk(RECT{0, 0, 375, 125})) << "row 1" << page.SaveOnFailure("columns");
    EXPECT_TRUE(page.HasInk(RECT{562, 0, 562 + 375, 125})) << "row 13 in the second column" << page.SaveOnFailure("columns");
    // The strip from the first column's right edge to the start of the second is checked over the
    // full page height, so ink from any row would show.
    EXPECT_FALSE(page.HasInk(RECT{376, 0, 561, 1600})) << "nothing between the columns";
    const qwt::RenderCanvas& last = *printer_.Pages()[1];
    // Page 2 holds rows 25 to 48, its second column rows 37 to 48. Row 48 is the twelfth there, so
    // it starts at 11 x 125 = 1375 and ends at 1500.
    EXPECT_TRUE(last.HasInk(RECT{562, 1375, 562 + 375, 1500})) << "row 48, the last of the second column";
}

// Two marks of each row: one shown on page 2, the other on the last page. 80 and 100 pixels are
// device x 500 and 625; a mark is 62 device pixels wide.
class PrintPageMarks : public PrintJob {
protected:
    PrintPageMarks() : PrintJob(60)
    {
        // At device x 500 the mark lies to the right of the data column, which ends at 375, so ink
        // in its strip can come only from the mark.
        Modify("create rectangle(band=detail x='80' y='2' height='10' width='10' brush.hatch='6' brush.color='0' "
               "visible=\"0\tif(page() = 2, 1, 0)\" name=on2)");
        // This mark needs the final page count while earlier pages are drawn; a count that grew
        // with the pages would make it show on all of them.
        Modify("create rectangle(band=detail x='100' y='2' height='10' width='10' brush.hatch='6' brush.color='0' "
               "visible=\"0\tif(page() = pagecount(), 1, 0)\" name=onlast)");
    }
};

TEST_F(PrintPageMarks, PageAndPageCountAreThePrintedPages)
{
    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), 0);
    ASSERT_EQ(printer_.Pages().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const qwt::RenderCanvas& page = *printer_.Pages()[i];
        // Each strip is checked on every page for both presence and absence, so a mark that shows
        // everywhere fails just like one that never shows.
        EXPECT_EQ(page.HasInk(RECT{500, 0, 562, 1600}), i == 1) << "page() = 2 on page " << i + 1;
        EXPECT_EQ(page.HasInk(RECT{625, 0, 687, 1600}), i == 4) << "page() = pagecount() on page " << i + 1;
    }
}

// A report 500 pixels wide, 3125 device pixels, over pages of 1200: three sheets across one page
// of 12 rows. The mark of each sheet (20 pixels into its width, device x 125) shows only on the
// sheet printed as that page across of three.
class PrintAcrossMarks : public PrintJob {
protected:
    // The pages across come from the width alone: 3125 device pixels fill two sheets of 1200 and
    // leave 725 for a third, while 12 rows need one page down.
    PrintAcrossMarks() : PrintJob(12, 500)
    {
        for (int sheet = 1; sheet <= 3; ++sheet) {
            // A sheet is 192 screen pixels wide (192 x 600 / 96 = 1200), so the marks stand at 20,
            // 212 and 404. In device pixels these are 125, 1325 and 2525, each 125 from the left
            // edge of its own sheet.
            const std::string statement = "create rectangle(band=detail x='" + std::to_string((sheet - 1) * 192 + 20) +
                                          "' y='2' height='10' width='10' brush.hatch='6' brush.color='0' "
                                          "visible=\"0\tif(pageacross() = " + std::to_string(sheet) +
                                          " and pagecountacross() = 3, 1, 0)\" name=across" +
                                          std::to_string(sheet) + ")";
            Modify(statement.c_str());
        }
    }
};

TEST_F(PrintAcrossMarks, PageAcrossIsTheSheetPrinted)
{
    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), 0);
    ASSERT_EQ(printer_.Pages().size(), 3u);
    // The same rectangle serves all sheets because each one is drawn from its own left edge; a
    // wrong page across would leave it without the mark.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(printer_.Pages()[i]->HasInk(RECT{125, 0, 187, 1600})) << "the mark of sheet " << i + 1;
}

TEST_F(PrintJob, ARichTextGridAnswersItsPrinterDeviceContext)
{
    const auto style = g()->presentation_style;
    g()->presentation_style = RF_STYLE_RICHTEXT;
    const long answer = rfPrintJob(g(), 0, nullptr);
    // The real style is put back before the ASSERTs, which leave the function on failure and would
    // otherwise let the grid be torn down under the borrowed style.
    g()->presentation_style = style;
    // For this style the answer is a device context handle, so neither 0, a normal job's success,
    // nor -1, its failure, may come back.
    ASSERT_NE(answer, 0);
    ASSERT_NE(answer, -1);
    // A long has 32 bits on Windows; going through intptr_t sign-extends it to the width of a
    // handle, as Windows expects of handles kept in 32 bits.
    HDC dc = reinterpret_cast<HDC>(static_cast<intptr_t>(answer));
    EXPECT_EQ(rfPrintDevice()->deviceCaps(dc, LOGPIXELSX), 600) << "the fake's own";
    EXPECT_EQ(Document(), (std::vector<std::string>{"open Fake600"})) << "no document: the rich text prints itself";
    // The context was handed over to the caller, so the caller closes it.
    rfPrintDevice()->closeDC(dc);
}

TEST(PrintTallRows, ARowTallerThanThePageGoesOnOverTheNextSheet)
{
    qwt::PrintFake printer;
    qwt::GridHost host;
    // rows of 300 pixels are 1875 device pixels: two sheets of 1600 each; a cell near each row's
    // bottom (y 280, 1750 device pixels) falls on the second sheet at 150
    const std::string syntax = "release 9;\nrowframe(units=1)\ndetail(height=300)\ntable(column=(type=long name=a))\n"
                               "column(band=detail id=1 name=a x=0 y=0 width=60 height=18)\n"
                               "column(band=detail id=1 name=b x=0 y=280 width=60 height=18)\ndata(1 2 3)\n";
    qwt::GridWindow grid(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
    EXPECT_EQ(rfPrintJob(grid.instance(), 0, nullptr), 0);
    const auto& pages = printer.Pages();
    // Each row needs 1600 + 275 device pixels. The next row starts on a new sheet and does not
    // fill up the remainder, which gives 3 x 2 sheets.
    ASSERT_EQ(pages.size(), 6u) << "two sheets for each of three rows";
    for (size_t i = 0; i < pages.size(); ++i) {
        const bool tail = i % 2 == 1;
        // The first sheet of a row has the cell at the top, 18 pixels or 112 device pixels high,
        // and the second must not repeat it.
        EXPECT_EQ(pages[i]->HasInk(RECT{0, 0, 375, 112}), !tail) << i << pages[i]->SaveOnFailure("tall" + std::to_string(i));
        // On the first sheet this area stays empty because the lower cell begins at 1750, past the
        // sheet's end; on the second it appears at 1750 - 1600 = 150.
        EXPECT_EQ(pages[i]->HasInk(RECT{0, 150, 375, 262}), tail) << i;
    }
}

/* A printer whose pages are made under the wait cursor. */
struct CursorPrinter : qwt::PrintFake {
    std::vector<HCURSOR> seen;
    int startPage(HDC dc) override
    {
        // The cursor is read at the moment a page starts, before the base class handles the call,
        // so the wait cursor must already be set by then. The call is still passed on, otherwise
        // no page would be made.
        seen.push_back(GetCursor());
        return PrintFake::startPage(dc);
    }
};

TEST(PrintWaitCursor, TheNamedPrintersPagesShowTheWaitCursor)
{
    for (const char* name : {"Corvane Rowframe PS", "Fake600"}) {
        CursorPrinter printer;
        // The grid names no printer of its own, so the application's printer is the one used and
        // its name decides the cursor.
        printer.app_device = name;
        qwt::GridHost host;
        const std::string syntax = Rows(12);
        qwt::GridWindow grid(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
        HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
        // A known cursor is set first, so the check after the job can tell whether the earlier one
        // was restored.
        SetCursor(arrow);
        EXPECT_EQ(rfPrintJob(grid.instance(), 0, nullptr), 0);
        ASSERT_EQ(printer.seen.size(), 1u) << name;
        // Only the first name begins with C, so the wait cursor is required for it and forbidden
        // for the other. Handles can be compared because LoadCursorA gives the same shared handle
        // for a system cursor each time.
        EXPECT_EQ(printer.seen[0] == LoadCursorA(nullptr, IDC_WAIT), name[0] == 'C') << name;
        EXPECT_EQ(GetCursor(), arrow) << name << ": the cursor before comes back";
    }
}

TEST(PrintJobGone, AGridDestroyedWhilePrintingEndsTheJobAndAnotherPrints)
{
    qwt::PrintFake printer;
    qwt::GridHost host;
    const std::string syntax = Rows(60);
    {
        qwt::GridWindow grid(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        rfSetEventFlags(grid.window(), kPrintEvents, 0, nullptr);
        // The window goes away inside the job's own notification, so the job must stop using the
        // grid when the handler returns.
        host.OnNotify(2324, [](HWND window) { DestroyWindow(window); });
        // The answer still arrives although the window that received the message no longer exists.
        EXPECT_EQ(SendMessageA(grid.window(), 0x517, 1, 0), -1) << "the print message";
        EXPECT_FALSE(grid.alive());
    }
    const auto& calls = printer.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "abortDoc"), calls.end());
    // The device context is released last, after the abort, even though the grid that started the
    // job is gone.
    EXPECT_EQ(calls.back(), "close");
    EXPECT_EQ(FindWindowA(nullptr, "Print: Fake600 on FAKE:"), nullptr);

    // The old handler would destroy the second grid as well if it received a 2324.
    host.OnNotify(2324, [](HWND) {});
    qwt::GridWindow second(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
    RF_INSTANCE* g = second.instance();
    g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
    // Success here shows that nothing kept from the destroyed grid's job blocks a later one.
    EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
}

TEST(PrintMargins, DeviceMarginsFromThePrintSettings)
{
    qwt::PrintFake printer;
    qwt::GridHost host;
    const std::string syntax =
        "release 9;\nrowframe(units=2)\ndetail(height=200)\ntable(column=(type=long name=a))\ndata(1)\n";
    qwt::GridWindow grid(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
    RF_INSTANCE* g = grid.instance();
    HDC dc = rfPrintDevice()->openPrinterDC("Fake600", "winspool", "FAKE:", nullptr);
    // No job runs in this test, so the printing mode and the printer's 600 dots per inch are set
    // by hand for rfPrintMargins to work with.
    g->view_flags |= RF_VIEW_PRINTING;
    g->device_dpi_x = g->device_dpi_y = 600;
    // The settings are in thousandths of an inch: 1000 is 600 device pixels, 500 is 300 and 250 is
    // 150. In the second case -1000 asks for a print area 600 wide, which leaves 1200 - 300 - 600
    // = 300 on the right. In the third 600 + 600 reaches the width of 1200, and both become 0.
    const struct {
        int32_t left, right, top, bottom;
        int origin_x, margin_right, origin_y, margin_bottom;
    } cases[] = {
        {1000, 500, 250, 0, 600, 300, 150, 0},
        {500, -1000, 0, 0, 300, 1200 - 300 - 600, 0, 0}, // a negative right margin is the print area
        {1000, 1000, 0, 0, 0, 0, 0, 0},                  // margins that reach the width: none
    };
    for (const auto& k : cases) {
        g->print_margin_left = k.left;
        g->print_margin_right = k.right;
        g->print_margin_top = k.top;
        g->print_margin_bottom = k.bottom;
        // The page height comes before the width: the horizontal cases work out against 1200.
        rfPrintMargins(g, dc, 1600, 1200);
        EXPECT_EQ(g->page_origin_x, k.origin_x) << k.left;
        EXPECT_EQ(g->page_margin_right, k.margin_right) << k.right;
        EXPECT_EQ(g->page_origin_y, k.origin_y) << k.top;
        EXPECT_EQ(g->page_margin_bottom, k.margin_bottom) << k.bottom;
    }
    g->style_flags |= 0x100;
    g->print_margin_left = 1000;
    rfPrintMargins(g, dc, 1600, 1200);
    EXPECT_EQ(g->page_origin_x, 0) << "creation style 0x100 keeps them 0";
    g->style_flags &= ~0x100u;
    g->view_flags &= ~RF_VIEW_PRINTING;
    // With no job to restore the screen layout, the test undoes each field it or rfPrintMargins
    // changed.
    g->device_dpi_x = g->screen_dpi_x;
    g->device_dpi_y = g->screen_dpi_y;
    g->page_origin_x = g->page_origin_y = g->page_margin_right = g->page_margin_bottom = 0;
    rfPrintDevice()->closeDC(dc);
}

// ROWHEIGHT of a grid whose row grew to 80 pixels (a detail band of 20 that sizes itself to its
// 80-pixel text), asked while printing is about: the height is always brought to the grid's units
// by the measure it was taken with.
std::string GrownRow()
{
    return "release 9;\nrowframe(units=1)\ndetail(height=20 height.autosize=yes)\ntable(column=(type=char(20) name=a))\n"
           "text(band=detail name=t text=\"a\" x=\"0\" y=\"0\" height=\"80\" width=\"50\")\ndata(\"a\")\n";
}

std::string RowHeight(HWND w)
{
    char* text = rfDescribe(w, "evaluate('rowheight()', 1)");
    // A null answer becomes a text of its own, because building a std::string from a null pointer
    // is undefined; the comparison then fails readably.
    std::string answer = text ? text : "(null)";
    rfStgFree(w, text);
    return answer;
}

// Laid out for the printer (device scaling, the printer's 600 dots an inch) while no job runs, the
// grid converts its screen-measured line for the screen: 80, not 80 x 96 / 600.
TEST_F(PrintJob, RowHeightOfAGridLaidOutForThePrinterOutsideAJob)
{
    qwt::GridWindow grown(host_, GrownRow().c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
    RF_INSTANCE* g = grown.instance();
    // This lays the line out while the grid still has the screen's measure, and must come before
    // the mode is switched below: the test is about a height taken in one measure and asked for in
    // another.
    ASSERT_EQ(rfLayoutLine(g, 0)->height, 80);
    const uint32_t flags = g->view_flags;
    const int16_t dpi = g->device_dpi_y;
    g->view_flags |= RF_VIEW_PRINTING;
    g->device_dpi_y = 600;
    EXPECT_EQ(RowHeight(grown.window()), "80");
    EXPECT_TRUE(g->view_flags & RF_VIEW_PRINTING) << "the layout's mode is given back";
    g->view_flags = flags;
    g->device_dpi_y = dpi;
}

// While a job prints another grid, a grid that is not laid out for it takes the job's printer
// measure for its line (the fake's 600 dots an inch): 80 device pixels are 12 of the screen's 96,
// and the grid is not left in the printer's mode; after the job the line is 80 again.
TEST_F(PrintJob, RowHeightOfAGridNotLaidOutForTheJobThatRuns)
{
    qwt::GridWindow grown(host_, GrownRow().c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
    RF_INSTANCE* other = grown.instance();
    other->printer_device = qwstg_strdup(other->stg, "Fake600", other->stg_pool);
    other->printer_port = qwstg_strdup(other->stg, "FAKE:", other->stg_pool);
    std::string during;
    uint32_t flags_during = 0;
    host_.OnNotify(2324, [&](HWND) {
        // Only the first page asks; later pages would find the text filled and keep the first
        // answer.
        if (during.empty()) {
            // The second fake lives only to the end of this block, so it is gone before the job
            // goes on with the page.
            qwt::PrintFake second; // the grid's own printer context, beside the one the job prints on
            during = RowHeight(grown.window());
            flags_during = other->view_flags;
        }
    });
    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), 0);
    // 80 x 96 / 600 is 12.8, cut to 12.
    EXPECT_EQ(during, "12");
    EXPECT_EQ(flags_during & RF_VIEW_PRINTING, 0u);
    EXPECT_EQ(RowHeight(grown.window()), "80") << "after the job the screen's measure";
}

} // namespace
