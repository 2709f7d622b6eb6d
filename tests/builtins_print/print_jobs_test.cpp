// Print jobs on the fake print device: opening and ending documents, pages, text with tabs and
// line, page and form feeds, fonts, spacing, raw printer data, shapes and pictures, the abort
// procedure, invalid job numbers and the refusals of a secured session. Expected positions come
// from the fake's page bitmaps and the same fonts measured on its device context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "builtins/print/print_job.h"
#include "tests/builtins_print/print_fixture.h"
#include "tests/support/test_instance.h"

namespace qwt {
namespace {

int stops = 0, seen = 0;  // what the test windows below received

LRESULT CALLBACK grid_proc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == 1351)
        ++stops;
    return DefWindowProcA(h, m, w, l);
}

LRESULT CALLBACK pump_proc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_APP + 7)
        ++seen;
    return DefWindowProcA(h, m, w, l);
}

// A window that draws its client area blue, on the screen or into a device context given.
LRESULT CALLBACK blue_proc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_PRINTCLIENT || m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = m == WM_PAINT ? BeginPaint(h, &ps) : reinterpret_cast<HDC>(w);
        RECT client;
        GetClientRect(h, &client);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &client, blue);
        DeleteObject(blue);
        if (m == WM_PAINT)
            EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

class Jobs : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        add_printer("QwFake Alpha", "qwfake,LPT1:");
        PRP_SetPrinterAsIs("QwFake Alpha,qwfake,LPT1:");
    }
    void TearDown() override
    {
        if (frame_)
            DestroyWindow(frame_);
        PrintTest::TearDown();
    }

    long open(std::vector<OT_DATA_NODE> args = {})
    {
        const OT_RETURN_VAL r = call(fnPrintOpen, std::move(args));
        EXPECT_EQ(r.node.flags, 0x1D00);
        return as_long(r);
    }
    short on(Builtin b, long job, std::vector<OT_DATA_NODE> rest = {})
    {
        rest.insert(rest.begin(), long_(job));
        return as_int(call(b, rest));
    }
    // The session's frame window, an active object of the session.
    HWND frame()
    {
        frame_ = CreateWindowA("STATIC", "frame", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        auto* control = static_cast<CTLDATA*>(qwstg_alc(s()->storage, sizeof(CTLDATA), nullptr));
        memset(control, 0, sizeof *control);
        control->hwnd = frame_;
        EXPECT_NE(FN_ActObjAdd(s(), control, frame_), nullptr);
        s()->window_record->frame_window = frame_;
        return frame_;
    }
    // Pixels per thousandth of an inch on the fake's pages (its device context has the screen's
    // resolution).
    static double px(long thousandths) { return thousandths * screen_dpi() / 1000.0; }
    static int screen_dpi()
    {
        HDC dc = GetDC(nullptr);
        const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
        ReleaseDC(nullptr, dc);
        return dpi;
    }
    // The first column (from `from`) with ink in the rows [top, bottom) of a page, or -1.
    static int first_ink_column(const FakePrintDevice::Page& page, int from, int top, int bottom)
    {
        for (int x = from; x < page.width; ++x)
            for (int y = top; y < bottom && y < page.height; ++y)
                if (page.pixel(x, y) != 0xFFFFFF)
                    return x;
        return -1;
    }
    static bool blank(const FakePrintDevice::Page& page)
    {
        return first_ink_column(page, 0, 0, page.height) < 0;
    }
    // The font height a text line takes: tmHeight of the job's current font.
    long line_height(long job) { return on(fnPrintSetFont, job, {int_(0)}); }
    // Slot 1 a 12-point Tahoma, made current (the device's default font is sized for a printer, so
    // on the fake's screen resolution it would be a pixel high): its height.
    long readable_font(long job)
    {
        EXPECT_EQ(on(fnPrintDefineFont, job, {int_(1), string_("Tahoma"), int_(-12), int_(400), int_(0), int_(0),
                                              int_(0), int_(0)}),
                  1);
        return on(fnPrintSetFont, job, {int_(1)});
    }

    HWND frame_ = nullptr;
};

TEST_F(Jobs, OpenNamesTheDocumentAndDisablesTheFrameWindowUntilTheClose)
{
    HWND window = frame();
    const long job = open();
    ASSERT_GT(job, 0);
    EXPECT_FALSE(IsWindowEnabled(window)) << "disabled during the job";
    EXPECT_EQ(device_.calls, (std::vector<std::string>{"create_dc qwfake|QwFake Alpha|LPT1:", "start_doc Quillenworks|(null)"}))
        << "no page yet";
    EXPECT_NE(device_.abort_procedure, nullptr);
    EXPECT_EQ(on(fnPrintPage, job), 1);
    EXPECT_EQ(on(fnPrintClose, job), 1);
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(device_.calls, (std::vector<std::string>{"create_dc qwfake|QwFake Alpha|LPT1:",
                                                       "start_doc Quillenworks|(null)", "start_page", "end_page",
                                                       "end_doc", "delete_dc"}));
    ASSERT_EQ(device_.pages.size(), 1u) << "PrintPage right after PrintOpen: one empty page";
    EXPECT_TRUE(blank(device_.pages[0]));

    device_.calls.clear();
    const long named = open({string_(std::string(100, 'n'))});
    EXPECT_EQ(device_.calls[1], "start_doc " + std::string(80, 'n') + "|(null)");
    on(fnPrintClose, named);
    const OT_RETURN_VAL null = call(fnPrintOpen, {null_of(OT_TYPE_STRING)});
    EXPECT_TRUE(is_null(null));

    device_.failing = {"create_dc"};
    EXPECT_EQ(open(), -1);
    device_.failing = {"start_doc"};
    EXPECT_EQ(open(), -1);
    EXPECT_TRUE(IsWindowEnabled(window)) << "enabled again";
    PRP_SetPrinterAsIs("QwFake Alpha");
    device_.failing.clear();
    EXPECT_EQ(open(), -1) << "no printer";
}

TEST_F(Jobs, TheStoredDeviceModeGoesOnlyToItsOwnDevice)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    strcpy(reinterpret_cast<char*>(mode.dmDeviceName), "QwFake Alpha");
    PRP_SetDevMode(&mode);
    on(fnPrintClose, open());
    EXPECT_EQ(device_.calls[0], "create_dc qwfake|QwFake Alpha|LPT1:|mode QwFake Alpha");
    strcpy(reinterpret_cast<char*>(mode.dmDeviceName), "QwFake Alph");
    PRP_SetDevMode(&mode);
    device_.calls.clear();
    on(fnPrintClose, open());
    EXPECT_EQ(device_.calls[0], "create_dc qwfake|QwFake Alpha|LPT1:") << "the whole name must match";
}

TEST_F(Jobs, CancelStopsTheGridPrintsAndAbortsTheDocument)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = grid_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwPrintTestGrid";
    RegisterClassA(&wc);
    HWND grid = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    auto* control = static_cast<CTLDATA*>(qwstg_alc(s()->storage, sizeof(CTLDATA), nullptr));
    memset(control, 0, sizeof *control);
    control->hwnd = grid;
    control->class_code = 16498;
    ASSERT_NE(FN_ActObjAdd(s(), control, grid), nullptr);

    stops = 0;
    EXPECT_EQ(as_int(call(fnPrintCancel, {})), -1);
    EXPECT_EQ(stops, 1) << "sent without a job too";
    const long job = open();
    on(fnPrint, job, {string_("text")});
    device_.calls.clear();
    EXPECT_EQ(on(fnPrintCancel, job), 1);
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(device_.calls, (std::vector<std::string>{"abort_doc", "delete_dc"})) << "no EndDoc";
    EXPECT_EQ(on(fnPrintCancel, job), -1) << "the job is gone";
    DestroyWindow(grid);
}

TEST_F(Jobs, TextMovesTheCursorByTabsLinesAndTheTabArguments)
{
    const long job = open();
    const long height = readable_font(job);
    const long line = height * 12 / 10;
    const long a_width = as_int(call(fnPrintWidth, {long_(job), string_("A")}));
    ASSERT_GT(a_width, 0);
    ASSERT_LT(a_width, 300);
    EXPECT_EQ(as_int(call(fnPrintWidth, {long_(job), string_("")})), 0);

    EXPECT_EQ(on(fnPrint, job, {string_("A\tB")}), 1);
    EXPECT_EQ(on(fnPrintX, job), 0);
    EXPECT_EQ(on(fnPrintY, job), line) << "the line ended";
    // tab1 2000: the text starts there, then the line breaks
    EXPECT_EQ(on(fnPrint, job, {int_(2000), string_("C")}), 1);
    EXPECT_EQ(on(fnPrintX, job), 0);
    EXPECT_EQ(on(fnPrintY, job), 2 * line);
    // a text and tab2 2000: the cursor goes to 2000 on the same line
    EXPECT_EQ(on(fnPrint, job, {string_("D"), int_(2000)}), 1);
    EXPECT_EQ(on(fnPrintX, job), 2000);
    EXPECT_EQ(on(fnPrintY, job), 2 * line);
    EXPECT_EQ(on(fnPrint, job, {int_(100), string_("E"), int_(50)}), 1);
    EXPECT_EQ(on(fnPrintX, job), 2000 + as_int(call(fnPrintWidth, {long_(job), string_("E")}))) << "tab1 and tab2 left of x";
    // PrintText: the x after its text, on its own y
    const long abc = as_int(call(fnPrintWidth, {long_(job), string_("abc")}));
    EXPECT_EQ(as_int(call(fnPrintText, {long_(job), string_("abc"), int_(100), int_(5000)})), 100 + abc);
    EXPECT_EQ(on(fnPrintY, job), 5000);
    // right of all 40 stops (40 × 300 = 12000) a tab leaves x
    call(fnPrintText, {long_(job), string_(""), int_(13000), int_(6000)});
    EXPECT_EQ(on(fnPrint, job, {string_("\t"), int_(0)}), 1);
    EXPECT_EQ(on(fnPrintX, job), 13000);
    on(fnPrintClose, job);

    ASSERT_EQ(device_.pages.size(), 1u);
    const FakePrintDevice::Page& page = device_.pages[0];
    const int top = 0, bottom = static_cast<int>(px(height));
    EXPECT_NEAR(first_ink_column(page, 0, top, bottom), 0, 1.5) << "A at 0";
    EXPECT_NEAR(first_ink_column(page, static_cast<int>(std::ceil(px(a_width))) + 1, top, bottom), px(300), 2)
        << "B at the first tab stop";
    const int second = static_cast<int>(px(line)) + 1;
    EXPECT_NEAR(first_ink_column(page, 0, second, second + bottom - 1), px(2000), 1.5) << "C at tab1";
}

TEST_F(Jobs, PagesBreakWhenALinePassesTheBottomAndAtAFormFeed)
{
    const long job = open();
    const long height = readable_font(job);
    const long line = height * 12 / 10;
    // the page height the job computed: the device's millimetres × 39.37..., truncated
    HDC probe = CreateCompatibleDC(nullptr);
    const int vertsize = MulDiv(GetDeviceCaps(probe, LOGPIXELSY) * 11, GetDeviceCaps(probe, VERTSIZE),
                                GetDeviceCaps(probe, VERTRES));
    DeleteDC(probe);
    const long page_height = static_cast<long>(vertsize * 39.37007874015748);

    // lines until one would pass the bottom: the next starts a new page at y 0
    long lines = 0;
    while (on(fnPrintY, job) + line + height <= page_height) {
        on(fnPrint, job, {string_("L")});
        ++lines;
    }
    EXPECT_TRUE(device_.pages.empty());
    on(fnPrint, job, {string_("L")});
    EXPECT_EQ(device_.pages.size(), 1u);
    EXPECT_EQ(on(fnPrintY, job), 0) << "after " << lines << " lines";
    on(fnPrint, job, {string_("M")});
    EXPECT_EQ(on(fnPrintY, job), line);

    // a form feed continues at the same x on a new page
    const long ab = as_int(call(fnPrintWidth, {long_(job), string_("ab")}));
    on(fnPrint, job, {string_("ab\fcd")});
    on(fnPrintClose, job);
    ASSERT_EQ(device_.pages.size(), 3u);
    const FakePrintDevice::Page& last = device_.pages[2];
    EXPECT_NEAR(first_ink_column(last, 0, 0, static_cast<int>(px(height))), px(ab), 1.5) << "cd at the x of the feed";
    EXPECT_NEAR(first_ink_column(device_.pages[1], 0, 0, static_cast<int>(px(height))), 0, 1.5) << "M at the top";
}

TEST_F(Jobs, SpacingFontsAndTheirHeights)
{
    const long job = open();
    const long height = line_height(job);
    EXPECT_EQ(on(fnPrintSetSpacing, job, {real_(0)}), -1);
    on(fnPrint, job, {string_("x")});
    EXPECT_EQ(on(fnPrintY, job), height * 12 / 10) << "1.2 lines";
    EXPECT_EQ(on(fnPrintSetSpacing, job, {real_(2)}), 1);
    on(fnPrint, job, {string_("x")});
    EXPECT_EQ(on(fnPrintY, job), height * 12 / 10 + height * 20 / 10);
    EXPECT_EQ(on(fnPrintSetSpacing, job, {real_(100000)}), -1) << "one line taller than half the page";

    // the fonts a test makes the same way on a device context of the same resolution
    HDC probe = CreateCompatibleDC(nullptr);
    SetMapMode(probe, MM_HIENGLISH);
    auto tm_height = [probe](long lf_height) {
        LOGFONTA lf = {};
        lf.lfHeight = lf_height;
        strcpy(lf.lfFaceName, "Tahoma");
        HFONT f = CreateFontIndirectA(&lf);
        HGDIOBJ old = SelectObject(probe, f);
        TEXTMETRICA tm;
        GetTextMetricsA(probe, &tm);
        SelectObject(probe, old);
        DeleteObject(f);
        return tm.tmHeight;
    };
    const int dpi = GetDeviceCaps(probe, LOGPIXELSY);
    EXPECT_EQ(on(fnPrintDefineFont, job, {int_(1), string_("Tahoma"), int_(-12), int_(400), int_(0), int_(0), int_(0), int_(0)}), 1);
    const long twelve = on(fnPrintSetFont, job, {int_(1)});
    EXPECT_EQ(twelve, tm_height(-MulDiv(12, dpi, 72) * 1000 / dpi)) << "12 points";
    EXPECT_EQ(on(fnPrintDefineFont, job, {int_(2), string_("Tahoma"), int_(200), int_(700), int_(0), int_(0), int_(1), int_(0)}), 1);
    EXPECT_EQ(on(fnPrintSetFont, job, {int_(2)}), tm_height(200)) << "a cell 0.2 inch high";
    EXPECT_EQ(on(fnPrintSetFont, job, {int_(5)}), height) << "an empty slot: the default font";
    EXPECT_EQ(on(fnPrintDefineFont, job, {int_(9), string_("Tahoma"), int_(100), int_(0), int_(0), int_(0), int_(0), int_(0)}), -1);
    // redefining a slot keeps one font for it
    EXPECT_EQ(on(fnPrintDefineFont, job, {int_(1), string_(""), int_(0), int_(0), int_(0), int_(0), int_(0), int_(0)}), 1);
    EXPECT_EQ(on(fnPrintSetFont, job, {int_(1)}), tm_height(twelve)) << "the slot's cell height and face kept";
    DeleteDC(probe);
    on(fnPrintClose, job);
}

TEST_F(Jobs, PassThroughBlocksCarryTheirLengthAndTheNullCharacter)
{
    const long job = open();
    EXPECT_EQ(on(fnPrintSend, job, {string_("")}), -1);
    EXPECT_EQ(on(fnPrintSend, job, {string_(std::string(32765, 'x'))}), -1);
    EXPECT_TRUE(device_.pass_through.empty());
    EXPECT_EQ(on(fnPrintSend, job, {string_("abc"), int_('b')}), 1);
    EXPECT_EQ(on(fnPrintSend, job, {string_(std::string(32764, 'x'))}), 1);
    device_.escape_answer = -1;
    EXPECT_EQ(on(fnPrintSend, job, {string_("z")}), -1) << "a failed escape";
    ASSERT_EQ(device_.pass_through.size(), 3u);
    EXPECT_EQ(device_.pass_through[0], std::string("\x03\x00" "a\x00" "c", 5));
    EXPECT_EQ(device_.pass_through[1].substr(0, 2), std::string("\xFC\x7F", 2));
    EXPECT_EQ(device_.calls[2], "start_page") << "raw data goes into a page";
    EXPECT_EQ(device_.calls[3], "escape 19");
    on(fnPrintClose, job);
}

TEST_F(Jobs, ShapesSpanTheirRectangleAndThickPensAreTheirOwn)
{
    const long job = open();
    EXPECT_EQ(on(fnPrintRect, job, {int_(1000), int_(1000), int_(2000), int_(1000), int_(1)}), 1);
    EXPECT_EQ(on(fnPrintOval, job, {int_(4000), int_(1000), int_(1000), int_(1000), int_(20)}), 1);
    EXPECT_EQ(on(fnPrintRoundRect, job, {int_(1000), int_(3000), int_(1000), int_(500), int_(100), int_(100), int_(2)}), 1);
    EXPECT_EQ(on(fnPrintLine, job, {int_(0), int_(5000), int_(3000), int_(5000), int_(30)}), 1);
    HDC dc = PRP_GetDC(job);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN)) << "the thick pens put back";
    on(fnPrintClose, job);

    const FakePrintDevice::Page& page = device_.pages.at(0);
    const int top = static_cast<int>(std::lround(px(1000))), mid = static_cast<int>(px(1500));
    EXPECT_EQ(first_ink_column(page, 0, mid, mid + 1), static_cast<int>(std::lround(px(1000)))) << "left edge at x";
    int right = -1;
    for (int x = page.width - 1; x >= 0 && right < 0; --x)
        if (page.pixel(x, mid) != 0xFFFFFF && x < px(3500))
            right = x;
    EXPECT_NEAR(right, px(3000), 1.5) << "right edge at x + width";
    int top_edge = -1;
    for (int y = 0; y < page.height && top_edge < 0; ++y)
        if (page.pixel(static_cast<int>(px(2000)), y) != 0xFFFFFF)
            top_edge = y;
    EXPECT_NEAR(top_edge, top, 1.5) << "top edge at y, y downwards";
    // the 30-thousandths line is about 3 pixels high
    int thick = 0;
    for (int y = static_cast<int>(px(4900)); y < px(5100); ++y)
        thick += page.pixel(static_cast<int>(px(1500)), y) != 0xFFFFFF;
    EXPECT_NEAR(thick, px(30), 1.5);
}

// A 4 x 2 pixel 24-bit bitmap file, red.
void write_bitmap(const std::string& path)
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = 4;
    info.biHeight = 2;
    info.biPlanes = 1;
    info.biBitCount = 24;
    const int row = 12;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + row * 2;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    for (int i = 0; i < 8; ++i)
        out.write("\x00\x00\xFF", 3);
}

TEST_F(Jobs, PicturesLandAtTheirPointInTheirOwnSize)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string bitmap = std::string(folder) + "qwprint_test.bmp";
    const std::string text = std::string(folder) + "qwprint_test.txt";
    write_bitmap(bitmap);
    std::ofstream(text) << "not a picture";
    const long job = open();
    EXPECT_EQ(on(fnPrintBitmap, job, {string_(bitmap), int_(1000), int_(2000), int_(0), int_(0)}), 1);
    EXPECT_EQ(on(fnPrintBitmap, job, {string_(text), int_(0), int_(0), int_(0), int_(0)}), -1);
    on(fnPrintClose, job);
    const FakePrintDevice::Page& page = device_.pages.at(0);
    const int x = static_cast<int>(std::lround(px(1000))), y = static_cast<int>(std::lround(px(2000)));
    EXPECT_EQ(page.pixel(x, y), 0xFF0000u);
    EXPECT_EQ(page.pixel(x + 3, y + 1), 0xFF0000u) << "4 by 2 pixels at the screen's resolution";
    EXPECT_EQ(page.pixel(x + 4, y), 0xFFFFFFu);
    EXPECT_EQ(page.pixel(x, y + 2), 0xFFFFFFu);
    EXPECT_EQ(page.pixel(x - 1, y), 0xFFFFFFu);
    DeleteFileA(bitmap.c_str());
    DeleteFileA(text.c_str());
}

TEST_F(Jobs, WindowAndScreenImagesLandInTheirRectangle)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = blue_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwPrintTestBlue";
    RegisterClassA(&wc);
    HWND window = CreateWindowA(wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr,
                                wc.hInstance, nullptr);
    TestInstance object(nullptr, 4), windowless(nullptr, 4);
    auto* control = static_cast<CTLDATA*>(qwstg_alc(s()->storage, sizeof(CTLDATA), nullptr));
    memset(control, 0, sizeof *control);
    control->hwnd = window;
    control->object = &object;
    ASSERT_NE(FN_ActObjAdd(s(), control, window), nullptr);

    const long job = open();
    auto print_on = [&](OB_RTINST* o, std::vector<OT_DATA_NODE> args) {
        return as_int(call_builtin(s(), fnPrint, std::move(args), o));
    };
    EXPECT_EQ(print_on(&object, {long_(job), int_(1000), int_(1000)}), 1) << "the client area's own size";
    EXPECT_EQ(print_on(&object, {long_(job), int_(3000), int_(1000), int_(1000), int_(500)}), 1);
    EXPECT_EQ(print_on(&windowless, {long_(job), int_(1000), int_(1000)}), -1) << "no window";
    EXPECT_EQ(on(fnPrintScreen, job, {int_(0), int_(5000), int_(2000), int_(1000)}), 1);
    on(fnPrintClose, job);
    DestroyWindow(window);

    const FakePrintDevice::Page& page = device_.pages.at(0);
    const int left = static_cast<int>(std::lround(px(1000))), top = left;
    EXPECT_EQ(page.pixel(left + 2, top + 2), 0x0000FFu);
    EXPECT_EQ(page.pixel(left + 97, top + 47), 0x0000FFu) << "100 by 50 pixels at the screen's resolution";
    EXPECT_EQ(page.pixel(left + 103, top + 25), 0xFFFFFFu);
    EXPECT_EQ(page.pixel(left + 50, top + 53), 0xFFFFFFu);
    const int sized = static_cast<int>(std::lround(px(3000)));
    EXPECT_EQ(page.pixel(sized + static_cast<int>(px(500)), top + static_cast<int>(px(250))), 0x0000FFu);
    EXPECT_EQ(page.pixel(sized + static_cast<int>(px(1000)) + 3, top + 5), 0xFFFFFFu) << "one inch wide";
    bool ink = false;
    for (int x = 0; x < px(2000) && !ink; x += 4)
        for (int y = static_cast<int>(px(5000)); y < px(6000) && !ink; y += 4)
            ink = page.pixel(x, y) != 0xFFFFFF;
    EXPECT_TRUE(ink) << "the screen's picture";
}

TEST_F(Jobs, AGridCannotBePrintedWhileTheGridEngineCannotBeUsed)
{
    const long job = open();
    TestInstance grid(nullptr, 4);
    EXPECT_EQ(on(fnPrintRowframe, job, {OT_DATA_NODE{reinterpret_cast<unsigned long>(&grid), OT_FLAGS_APART, 16498}}), -1);
    on(fnPrintClose, job);
}

// A grid of the grid engine the window layer loads: three rows of a long column in black on
// white, 60 units wide; its window (a popup of class qwrf90) or, a windowless data store, its
// instance.
struct EngineGrid {
    using Compile = void*(__stdcall*)(const char*, char*, void*, unsigned long);
    using Create = HWND(__stdcall*)(const char*, const char*, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, void*);
    using Destroy = long(__stdcall*)(void*);
    static constexpr DWORD kWindowlessStore = 0x400;  // the style bit of a data store's grid
    explicit EngineGrid(bool window)
    {
        FN_RFEngineLoad();
        HMODULE engine = GetModuleHandleA("qwrfeng.dll");
        if (!engine)
            return;
        auto compile = reinterpret_cast<Compile>(reinterpret_cast<void*>(GetProcAddress(engine, "rfCompile")));
        auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(engine, "rfCreateWindow")));
        destroy = reinterpret_cast<Destroy>(reinterpret_cast<void*>(GetProcAddress(engine, "DS_Destroy")));
        using Behaviour = long(__stdcall*)(long);
        auto behaviour = reinterpret_cast<Behaviour>(reinterpret_cast<void*>(GetProcAddress(engine, "rfSetDataStoreHWndBehavior")));
        const char syntax[] = "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=30 color=\"16777215\")\n"
                              "table(column=(type=long name=a))\n"
                              "column(band=detail id=1 name=a x=2 y=2 width=60 height=24 color=\"0\""
                              " background.mode=\"1\")\ndata(88888 88888 88888)\n";
        char error[256] = {};
        if (!compile || !create || !behaviour)
            return;
        // Windowless, the grid is set up as a data store without a window of its own.
        const long stores_had_windows = behaviour(window ? 1 : 0);
        instance = compile(syntax, error, nullptr, 0);
        if (instance)
            handle = create("qwrf90", "", window ? WS_POPUP : kWindowlessStore, 0, 0, 200, 120, nullptr, nullptr,
                            nullptr, instance);
        behaviour(stores_had_windows);
    }
    ~EngineGrid()
    {
        if (handle)
            DestroyWindow(handle);
        else if (instance && destroy)
            destroy(instance);
    }
    void* instance = nullptr;
    HWND handle = nullptr;
    Destroy destroy = nullptr;
};

TEST_F(Jobs, AGridPrintsIntoTheJobsPageThroughItsWindowOrItsInstance)
{
    for (const bool windowed : {true, false}) {
        SCOPED_TRACE(windowed ? "window" : "instance");
        device_.pages.clear();
        const long job = open();
        // A line at the foot of the page starts it: the grid leaves the page state alone.
        ASSERT_EQ(on(fnPrintLine, job, {int_(0), int_(9000), int_(1000), int_(9000), int_(10)}), 1);
        EngineGrid grid(windowed);
        ASSERT_NE(grid.instance, nullptr);
        ASSERT_EQ(grid.handle != nullptr, windowed);
        EXPECT_EQ(qw::print::job_grid(s(), job, grid.handle, windowed ? nullptr : grid.instance), 1);
        on(fnPrintClose, job);
        ASSERT_EQ(device_.pages.size(), 1u) << "no page of the grid's own";
        // The three rows' digits are ink in the top inch, where nothing else was drawn.
        const int inch = screen_dpi();
        EXPECT_GE(first_ink_column(device_.pages[0], 0, 0, inch), 0);
    }
    // Neither a window nor an instance, or a closed job: -1.
    const long job = open();
    EXPECT_EQ(qw::print::job_grid(s(), job, nullptr, nullptr), -1);
    on(fnPrintClose, job);
    EngineGrid grid(true);
    EXPECT_EQ(qw::print::job_grid(s(), job, grid.handle, nullptr), -1);
}

TEST_F(Jobs, TheAbortProcedureDispatchesAndKeepsAQuitRequest)
{
    const long job = open();
    ASSERT_NE(device_.abort_procedure, nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = pump_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwPrintTestPump";
    RegisterClassA(&wc);
    HWND window = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    seen = 0;
    PostMessageA(window, WM_APP + 7, 0, 0);
    EXPECT_TRUE(device_.abort_procedure(PRP_GetDC(job), 0));
    EXPECT_EQ(seen, 1) << "dispatched";
    PostQuitMessage(42);
    EXPECT_TRUE(device_.abort_procedure(PRP_GetDC(job), 0));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit request is back in the queue";
    EXPECT_EQ(msg.wParam, 42u);
    DestroyWindow(window);
    on(fnPrintClose, job);
}

TEST_F(Jobs, InvalidJobNumbersAnswerTheNeutralValueAndTouchNothing)
{
    const long closed = open();
    on(fnPrintClose, closed);
    HGLOBAL foreign = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4096);
    const long numbers[] = {12345, closed, static_cast<long>(reinterpret_cast<intptr_t>(foreign))};
    const struct {
        const char* name;
        Builtin builtin;
        std::vector<OT_DATA_NODE> rest;
        short neutral;
    } cases[] = {
        {"PrintClose", fnPrintClose, {}, -1},
        {"PrintCancel", fnPrintCancel, {}, -1},
        {"PrintPage", fnPrintPage, {}, 1},
        {"Print", fnPrint, {string_("x")}, 1},
        {"PrintText", fnPrintText, {string_("x"), int_(0), int_(0)}, 0},
        {"PrintWidth", fnPrintWidth, {string_("x")}, 0},
        {"PrintX", fnPrintX, {}, 0},
        {"PrintY", fnPrintY, {}, 0},
        {"PrintSetFont", fnPrintSetFont, {int_(1)}, 0},
        {"PrintDefineFont", fnPrintDefineFont, {int_(1), string_("Tahoma"), int_(100), int_(0), int_(0), int_(0), int_(0), int_(0)}, -1},
        {"PrintSetSpacing", fnPrintSetSpacing, {real_(1)}, -1},
        {"PrintLine", fnPrintLine, {int_(0), int_(0), int_(10), int_(10), int_(2)}, -1},
        {"PrintRect", fnPrintRect, {int_(0), int_(0), int_(10), int_(10), int_(2)}, -1},
        {"PrintRoundRect", fnPrintRoundRect, {int_(0), int_(0), int_(10), int_(10), int_(1), int_(1), int_(2)}, -1},
        {"PrintOval", fnPrintOval, {int_(0), int_(0), int_(10), int_(10), int_(2)}, -1},
        {"PrintBitmap", fnPrintBitmap, {string_("none.bmp"), int_(0), int_(0), int_(0), int_(0)}, -1},
        {"PrintScreen", fnPrintScreen, {int_(0), int_(0), int_(100), int_(100)}, -1},
        {"PrintSend", fnPrintSend, {string_("abc")}, -1},
    };
    device_.calls.clear();
    for (long number : numbers)
        for (const auto& c : cases)
            EXPECT_EQ(on(c.builtin, number, c.rest), c.neutral) << c.name << " " << number;
    EXPECT_EQ(device_.calls, std::vector<std::string>{}) << "nothing reached the device";
    EXPECT_NE(GlobalFlags(foreign), static_cast<UINT>(GMEM_INVALID_HANDLE)) << "the foreign block is not freed";
    EXPECT_EQ(static_cast<const char*>(GlobalLock(foreign))[0], 0) << "nor written";
    GlobalUnlock(foreign);
    GlobalFree(foreign);
    EXPECT_TRUE(is_null(call(fnPrintX, {null_of(OT_TYPE_LONG)})));
}

TEST_F(Jobs, ASecuredSessionRefusesEveryPrintBuiltin)
{
    const struct {
        const char* name;
        Builtin builtin;
    } cases[] = {
        {"PrintOpen", fnPrintOpen},         {"PrintClose", fnPrintClose},       {"PrintCancel", fnPrintCancel},
        {"PrintPage", fnPrintPage},         {"Print", fnPrint},                 {"PrintText", fnPrintText},
        {"PrintWidth", fnPrintWidth},       {"PrintX", fnPrintX},               {"PrintY", fnPrintY},
        {"PrintDefineFont", fnPrintDefineFont}, {"PrintSetFont", fnPrintSetFont}, {"PrintSetSpacing", fnPrintSetSpacing},
        {"PrintLine", fnPrintLine},         {"PrintRect", fnPrintRect},         {"PrintRoundRect", fnPrintRoundRect},
        {"PrintOval", fnPrintOval},         {"PrintBitmap", fnPrintBitmap},     {"PrintRowframe", fnPrintRowframe},
        {"PrintScreen", fnPrintScreen},
        {"PrintSend", fnPrintSend},
    };
    s()->security = OB_SECURE_MODE_ALL;
    for (const auto& c : cases) {
        long answer = -7;
        const OT_RETURN_VAL r = call(c.builtin, {long_(1)}, &answer);
        EXPECT_EQ(answer, 0) << c.name;
        EXPECT_EQ(take_errors(), std::vector<long>{69}) << c.name;
        EXPECT_EQ(last_error_text().find(std::string("Function ") + c.name + " cannot"), 0u) << last_error_text();
        EXPECT_EQ(r.node.type, OT_TYPE_VOID) << c.name;
    }
    s()->security = 0;
    EXPECT_EQ(device_.calls, std::vector<std::string>{});
}

}  // namespace
}  // namespace qwt
