// The test environment of the grid window tests (grid_window_env.h).
#include "tests/grid_window/grid_window_env.h"

#include "dlls/qwrfeng/wiring.h"
#include "foundation/foundation.h"
#include "grid/view/view.h"
#include "ole/ole.h"

namespace gw {
namespace {

// Answers IDOK at once, so a message box that goes through the hook does not hold up the run
// waiting for a click.
int QWAPI answerBox(const char*, const char*, unsigned int) { return IDOK; }

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        saved_ = osSetMessageBoxHook(answerBox);
        // The test thread's OLE record, which lives as long as the thread, is made before a grid
        // counts the heap blocks it leaves.
        QWROI_Init();
        qw::qwrfeng::install_wiring();
        ASSERT_EQ(rfEngineInit(GetModuleHandleA(nullptr)), 1);
        // Copied after the wiring and the engine's start, so a later change to the live handlers
        // does not reach it.
        wired_ = rfViewHandlers();
    }
    void TearDown() override
    {
        // Undone in reverse of SetUp; the hook goes last and still answers boxes raised while the
        // engine shuts down.
        rfEngineTerm();
        QWROI_Term();
        osSetMessageBoxHook(saved_);
    }
    static RF_VIEW_HANDLERS wired_;

private:
    OS_MESSAGEBOX_HOOK saved_ = nullptr;
};
RF_VIEW_HANDLERS Environment::wired_{};

// Registered during static initialisation, before the tests run; googletest owns the object and
// deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

RF_VIEW_HANDLERS WiredHandlers() { return Environment::wired_; }

// Paints the window without and with the focus frame and returns the client points whose colour
// differs. RF_VIEW_NO_FOCUS_RECT is left cleared, whatever it was before.
std::vector<POINT> FocusFramePixels(HWND window, RF_INSTANCE* grid, const RECT& around)
{
    auto paint = [&](bool frame) {
        if (frame)
            grid->view_flags &= ~RF_VIEW_NO_FOCUS_RECT;
        else
            grid->view_flags |= RF_VIEW_NO_FOCUS_RECT;
        InvalidateRect(window, nullptr, TRUE);
        // Paints synchronously, so GetPixel reads the state just set.
        UpdateWindow(window);
        std::vector<COLORREF> pixels;
        HDC dc = GetDC(window);
        for (int y = around.top; y < around.bottom; ++y)
            for (int x = around.left; x < around.right; ++x)
                pixels.push_back(GetPixel(dc, x, y));
        ReleaseDC(window, dc);
        return pixels;
    };
    const std::vector<COLORREF> without = paint(false), with = paint(true);
    std::vector<POINT> changed;
    size_t i = 0;
    for (int y = around.top; y < around.bottom; ++y)
        for (int x = around.left; x < around.right; ++x, ++i)
            if (without[i] != with[i])
                changed.push_back(POINT{x, y});
    return changed;
}

// Right and bottom are exclusive: for left 10 and right 20, x = 19 is on the edge and 20 is
// outside. An empty list gives true.
bool OnEdge(const std::vector<POINT>& points, const RECT& rect)
{
    for (const POINT& p : points) {
        const bool inside = p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
        const bool edge = p.x == rect.left || p.x == rect.right - 1 || p.y == rect.top || p.y == rect.bottom - 1;
        if (!inside || !edge)
            return false;
    }
    return true;
}

} // namespace gw
