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
