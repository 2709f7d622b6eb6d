// The first grid a person can look at: a grid of six rows with a header, a detail band of text
// expressions with a rule at each row's foot and a footer, painted through rfPaintDC into a
// 32-bpp canvas and written as artifacts/grid-rows.png under the build folder. The checks probe
// only the fixture's colours and the texts' boxes, never glyphs.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincodec.h>

#include <string>

#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

// Builds one grid from a syntax string, shows it in a child window and paints it into a memory
// canvas of the same size. The canvas is saved as a PNG, which is decoded again to prove that the
// file has the expected dimensions. Only then are pixels probed, at offsets from the band
// positions that the grid itself reports. The constants, the syntax string and the probe
// coordinates describe the same layout, so a change to one has to be carried into the others.
constexpr int kWidth = 480;
constexpr int kHeight = 220;
// Repeats detail(height=22) of the syntax, as kRows repeats its number of data rows; the row loop
// steps by these two.
constexpr int kRowHeight = 22;
constexpr int kRows = 6;
constexpr COLORREF kPaper = RGB(255, 255, 255);
// A COLORREF keeps red in the low byte, so this is 200 + 220 * 256 + 255 * 65536 = 16768200, the
// decimal the syntax needs.
constexpr COLORREF kHeader = RGB(200, 220, 255); // stored 16768200
constexpr COLORREF kRule = RGB(0, 0, 128);       // stored 8388608
constexpr COLORREF kRowLine = RGB(160, 160, 160); // stored 10526880
constexpr const char* kPicture = "..\\artifacts\\grid-rows.png"; // the tests run in bin/

// The arguments must be string literals, because the compiler joins them with their neighbours
// into one syntax string.
#define HEADING(text, x, width, extra)                                                                          \
    "text(band=header text=\"" text "\" x=\"" x "\" y=\"6\" width=\"" width "\" height=\"16\" font.face=\"Arial\" " \
    "font.height=\"-12\" font.weight=\"700\" color=\"0\" background.mode=\"1\" background.color=\"0\" " extra ")\n"
#define CELL(name, expression, x, width, extra)                                                                \
    "text(band=detail name=" name " text=\"~t" expression "\" x=\"" x "\" y=\"3\" width=\"" width "\" height=\"16\" " \
    "font.face=\"Arial\" font.height=\"-12\" color=\"0\" background.mode=\"1\" background.color=\"0\" " extra ")\n"
// Both ends share y, so the line is horizontal, and x2 repeats kWidth. Callers pass the band's
// last pixel row: 27 for the height of 28, 21 for 22.
#define RULE(band, y, colour)                                                                                  \
    "line(band=" band " x1=\"0\" y1=\"" y "\" x2=\"480\" y2=\"" y "\" pen.style=\"0\" pen.width=\"1\" pen.color=\"" \
    colour "\" background.mode=\"1\" background.color=\"0\")\n"

constexpr char kEmployees[] =
    "release 9;\nrowframe(units=1 color=\"16777215\")\nheader(height=28 color=\"16768200\")\n"
    "detail(height=22)\nfooter(height=30)\n"
    "table(column=(type=long name=emp_id) column=(type=char(20) name=emp_name) column=(type=char(20) name=dept) "
    "column=(type=number name=salary))\n"
    HEADING("Id", "8", "50", "") HEADING("Name", "70", "150", "") HEADING("Department", "230", "120", "")
    HEADING("Salary", "360", "110", "alignment=\"1\"") RULE("header", "27", "8388608")
    CELL("id", "string(emp_id)", "8", "50", "") CELL("name", "emp_name", "70", "150", "")
    CELL("dept", "dept", "230", "120", "") CELL("salary", "string(salary, '#,##0.00')", "360", "110", "alignment=\"1\"")
    RULE("detail", "21", "10526880")
    "roundrectangle(band=footer x=\"4\" y=\"3\" width=\"160\" height=\"24\" ellipsewidth=\"8\" ellipseheight=\"8\" "
    "brush.hatch=\"6\" brush.color=\"15134970\" pen.style=\"0\" pen.width=\"1\" pen.color=\"8388608\" "
    "background.mode=\"1\" background.color=\"0\")\n"
    "text(band=footer text=\"6 employees\" x=\"12\" y=\"7\" width=\"140\" height=\"16\" font.face=\"Arial\" "
    "font.height=\"-12\" color=\"0\" background.mode=\"1\" background.color=\"0\")\n"
    "data(1 \"Ann Lee\" \"Sales\" 52000.5 2 \"Bo Chen\" \"Research\" 61250 3 \"Cy Diaz\" \"Sales\" 48900.75 "
    "4 \"Di Evans\" \"Finance\" 70100 5 \"Ed Fox\" \"Research\" 58000 6 \"Flo Gray\" \"Support\" 39999.99)\n";

// The size of a PNG file as Windows' imaging component decodes it; false when it does not.
bool DecodedSize(const wchar_t* path, UINT* width, UINT* height)
{
    // Each successful initialisation, including one that finds COM already initialised, needs its
    // own CoUninitialize; a failed one must not be balanced.
    const bool initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    IWICImagingFactory* factory = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    // The chain stops at the first failure, leaving the later pointers null and the sizes
    // unwritten.
    bool done = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
                SUCCEEDED(factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ,
                                                             WICDecodeMetadataCacheOnDemand, &decoder)) &&
                SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(width, height));
    // Interfaces are released before COM is shut down, the frame first and the factory last.
    for (IUnknown* u : {static_cast<IUnknown*>(frame), static_cast<IUnknown*>(decoder), static_cast<IUnknown*>(factory)})
        if (u)
            u->Release();
    if (initialised)
        CoUninitialize();
    return done;
}

TEST(GridPicture, SixRowsUnderAHeaderAndAboveAFooter)
{
    qwt::PaintOnceWindowless(kEmployees, kWidth, kHeight);
    qwt::GridHost host;
    qwt::GridWindow grid(host, kEmployees, WS_CHILD | WS_VISIBLE, kWidth, kHeight);
    RF_INSTANCE* g = grid.instance();
    ASSERT_NE(g, nullptr);
    qwt::RenderCanvas canvas(kWidth, kHeight, kPaper);
    RECT client{};
    GetClientRect(grid.window(), &client);
    // The probes use canvas coordinates, so the client area must match the canvas exactly.
    ASSERT_EQ(client.right, kWidth);
    ASSERT_EQ(client.bottom, kHeight);
    rfPaintDC(grid.window(), canvas.dc(), &client);
    // GDI may batch drawing calls; flushing completes them before the pixels are read.
    GdiFlush();

    // The result is ignored because the call also fails when the folder exists; a folder that is
    // really missing shows up in the save below.
    CreateDirectoryA("..\\artifacts", nullptr);
    // Called here unconditionally to write the picture; the returned message is compared to
    // confirm the path.
    ASSERT_EQ(canvas.SaveOnFailure("..\\artifacts\\grid-rows"), std::string("the canvas is in ") + kPicture);
    UINT width = 0, height = 0;
    ASSERT_TRUE(DecodedSize(L"..\\artifacts\\grid-rows.png", &width, &height));
    EXPECT_EQ(width, static_cast<UINT>(kWidth));
    EXPECT_EQ(height, static_cast<UINT>(kHeight));

    const LONG header = g->header_bands->rect.top;
    // The last heading ends at 360 + 110 = 470, so x 476 meets only the band's colour.
    EXPECT_EQ(canvas.Pixel(476, header + 2), kHeader) << "the header's colour clear of the headings";
    EXPECT_EQ(canvas.Pixel(240, header + 27), kRule) << "the rule under the headings";
    const LONG top = g->detail_band->rect.top;
    for (int r = 0; r < kRows; ++r) {
        const LONG row = top + kRowHeight * r;
        EXPECT_EQ(canvas.Pixel(300, row + 21), kRowLine) << "the line at the foot of row " << r + 1;
        // Left and right edges of the four cells, x and x + width: 70 + 150 gives 220.
        struct Box {
            LONG left, right;
        } boxes[] = {{8, 58}, {70, 220}, {230, 350}, {360, 470}};
        // The cells span 3 to 19 within the row, so the line at 21 cannot count as text.
        for (const Box& b : boxes)
            EXPECT_TRUE(canvas.HasInk({b.left, row + 3, b.right, row + 19})) << "text of row " << r + 1 << " at " << b.left;
    }
    const LONG footer = g->footer_band->rect.top;
    // The rows end at top + 6 * 22 = top + 132; the footer must start lower, or there would be no
    // gap to check.
    ASSERT_GT(footer, top + kRows * kRowHeight);
    EXPECT_FALSE(canvas.HasInk({0, top + kRows * kRowHeight, kWidth, footer})) << "only background below the rows";
    EXPECT_TRUE(canvas.HasInk({4, footer + 3, 164, footer + 27})) << "the footer's box";
}

} // namespace
