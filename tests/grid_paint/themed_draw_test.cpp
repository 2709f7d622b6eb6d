// Themed drawing in a program with a manifest: the grid window's renderer holds a draw service
// with its three themes open, WM_THEMECHANGED reopens them and repaints, and the helper's zoom
// path stretches a part's natural size into the rectangle.
#include <gtest/gtest.h>

#include <windows.h>

#include "controls/theme/theme.h"
#include "grid/view/paint/draw_service.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

class ThemedGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        probe_ = new QWXPThemeHelp();
        if (!probe_->IsThemeActive() || !probe_->IsAppThemed())
            GTEST_SKIP() << "no visual style is active on this system";
    }
    void TearDown() override { delete probe_; }
    QWXPThemeHelp* probe_ = nullptr;
};

CRFCTRL_DrawService* serviceOf(const qwt::GridWindow& grid)
{
    return static_cast<rf_rendering_engine*>(grid.instance()->screen_renderer)->drawService();
}

TEST_F(ThemedGrid, TheRendererHoldsAServiceThatReopensItsThemesOnThemeChange)
{
    EXPECT_EQ(rfThemeActive(), 1);
    qwt::GridHost host;
    qwt::GridWindow grid(host, gw::kSyntax);
    CRFCTRL_DrawService* service = serviceOf(grid);
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->complete());
    EXPECT_EQ(service->window(), grid.window());

    ShowWindow(host.window(), SW_SHOWNA); // only a visible window collects an update region
    ValidateRect(grid.window(), nullptr);
    SendMessageA(grid.window(), WM_THEMECHANGED, 0, 0);
    EXPECT_EQ(serviceOf(grid), service);
    EXPECT_TRUE(service->complete());
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(grid.window(), &update, FALSE));
    RECT client{};
    GetClientRect(grid.window(), &client);
    EXPECT_EQ(update.right - update.left, client.right);
    EXPECT_EQ(update.bottom - update.top, client.bottom);

    // Drawing operations leave the helper's own handle empty.
    qwt::RenderCanvas canvas(60, 30, RGB(255, 255, 255));
    const RECT box{2, 2, 50, 25};
    EXPECT_EQ(service->DrawGroupFrame(canvas.dc(), 1, &box), service->buttonTheme());
    EXPECT_EQ(service->DrawDropDownButton(canvas.dc(), 1, &box), service->comboboxTheme());
    EXPECT_EQ(service->GetTheme(), nullptr);
    EXPECT_TRUE(canvas.HasInk(box));
}

// A themed group box: the frame everywhere but behind the caption gap (a caption of blanks, so
// that no glyph stands in the gap).
TEST_F(ThemedGrid, AGroupBoxDrawsItsThemedFrameButBehindTheCaptionGap)
{
    static const char kBox[] =
        "release 9;\nrowframe(units=1 color=\"16777215\")\nheader(height=90)\ndetail(height=20)\n"
        "table(column=(type=long name=a))\n"
        "groupbox(band=header name=box text=\"          \" x=\"10\" y=\"10\" width=\"150\" height=\"60\" "
        "border=\"0\" font.face=\"Arial\" font.height=\"-12\" color=\"0\" background.mode=\"1\" "
        "background.color=\"0\")\ndata(1)\n";
    qwt::PaintOnceWindowless(kBox, 200, 150);
    qwt::GridHost host;
    qwt::GridWindow grid(host, kBox, WS_CHILD | WS_VISIBLE, 200, 150);
    RF_INSTANCE* g = grid.instance();
    ASSERT_NE(serviceOf(grid), nullptr);
    qwt::RenderCanvas canvas(200, 150, RGB(255, 255, 255));
    const RECT all{0, 0, 200, 150};
    rfPaintDC(grid.window(), canvas.dc(), &all);

    HDC dc = GetDC(grid.window());
    RF_PAINT_CONTEXT c;
    rfPaintContextInit(&c, dc);
    RF_GOB* box = g->header_bands->first_object;
    g->eval_row = 0;
    rfGetControlFont(g, box->font, &c, 0);
    const LONG top = g->header_bands->rect.top;
    RECT R{10, top + 10, 160, top + 70}, T, G, F, B;
    rfGroupFrameTextExtent(g, &c, box, &R, &T, &G, &F, &B);
    rfPaintContextEnd(&c);
    ReleaseDC(grid.window(), dc);
    ASSERT_GT(G.right - G.left, 20);
    // the frame's top edge lies in the first rows of B
    EXPECT_FALSE(canvas.HasInk({G.left + 1, B.top, G.right - 1, B.top + 3})) << canvas.SaveOnFailure("themed-box");
    EXPECT_TRUE(canvas.HasInk({G.right + 4, B.top, B.right - 4, B.top + 3})) << "the top edge beside the gap";
    EXPECT_TRUE(canvas.HasInk({B.left, B.top + 10, B.left + 3, B.bottom - 10})) << "the left edge";
}

TEST_F(ThemedGrid, ZoomStretchesThePartsNaturalSizeAndFailsWithoutOne)
{
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    QWXPThemeHelp button;
    ASSERT_EQ(button.OpenTheme(window, L"Button"), S_OK);
    const RECT rect{10, 10, 90, 50};
    HRESULT zoomed = E_FAIL;
    qwt::MetafileRecord rec = qwt::RecordMetafile([&](HDC dc) {
        zoomed = button.DrawBackground(dc, 3 /* check box */, 1, &rect, &rect, RGB(255, 255, 255), 200);
    });
    EXPECT_EQ(zoomed, S_OK);
    EXPECT_GE(rec.blits, 1);
    EXPECT_NE(std::find(rec.types.begin(), rec.types.end(), static_cast<DWORD>(EMR_STRETCHBLT)), rec.types.end());

    QWXPThemeHelp none; // no theme: the part has no size, nothing is drawn
    qwt::MetafileRecord empty = qwt::RecordMetafile([&](HDC dc) {
        zoomed = none.DrawBackground(dc, 3, 1, &rect, &rect, RGB(255, 255, 255), 200);
    });
    EXPECT_EQ(zoomed, E_FAIL);
    EXPECT_EQ(empty.blits, 0);
    DestroyWindow(window);
}

} // namespace

namespace {

// The mouse makes the object under it hot: the draw service keeps its object, row and pane and
// its rectangle, repainted on the way in and again on the way out.
TEST_F(ThemedGrid, TheObjectUnderTheMouseIsHot)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, gw::kSyntax, WS_CHILD | WS_VISIBLE, 300, 200);
    RF_INSTANCE* g = grid.instance();
    CRFCTRL_DrawService* service = serviceOf(grid);
    ASSERT_NE(service, nullptr);
    ShowWindow(host.window(), SW_SHOWNA);
    UpdateWindow(grid.window());
    RF_GOB* a = g->definition->columns[1].object;
    RECT cell{};
    ASSERT_TRUE(rfItemRect(g, &cell, 1, a, 0));
    ValidateRect(grid.window(), nullptr);
    SendMessageA(grid.window(), WM_MOUSEMOVE, 0, MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    EXPECT_EQ(service->tracking.object, reinterpret_cast<int32_t>(a));
    EXPECT_EQ(service->tracking.row, 1);
    EXPECT_EQ(service->tracking.column, 0);
    EXPECT_TRUE(EqualRect(&service->tracking.rect, &cell));
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(grid.window(), &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &cell)) << "the hot cell is repainted";

    ValidateRect(grid.window(), nullptr);
    RECT client{};
    GetClientRect(grid.window(), &client);
    SendMessageA(grid.window(), WM_MOUSEMOVE, 0, MAKELPARAM(client.right - 2, (cell.top + cell.bottom) / 2));
    EXPECT_EQ(service->tracking.object, 0);
    EXPECT_TRUE(IsRectEmpty(&service->tracking.rect));
    EXPECT_TRUE(GetUpdateRect(grid.window(), &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &cell)) << "the cell it left is repainted";
}

} // namespace
