// The full state: a grid's report-file image with its rows, and grids built from it.
#include <objidl.h>
#include "grid/data/data.h"
#include "grid/export/saved/saved.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/grid_update/two_columns.h"
#include "tests/support/grid_host.h"

namespace {

using grtest::GridHost;
using gutest::retrievedRow;
constexpr const char* kSyntax = gutest::kTwoColumns;

/* A grid built from an image, freed with its storage. */
struct Clone {
    IStorage* storage = nullptr;
    RF_INSTANCE* grid = nullptr;
    ~Clone()
    {
        if (grid)
            rfFree(grid);
        if (storage)
            storage->Release();
    }
};

TEST(FullState, ACloneHoldsTheSameRowsStatusesAndOriginals)
{
    GridHost h(kSyntax);
    retrievedRow(h.grid, 7, "a");
    retrievedRow(h.grid, 8, "b");
    retrievedRow(h.grid, 9, "c");
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "z"), 0);
    ASSERT_EQ(rfOpDeleteRow(h.grid, 2), 1);
    char* bytes = nullptr;
    long rows = 0;
    long n = rfGetFullStateBlobWorker(h.grid, &bytes, &rows);
    ASSERT_GT(n, 0);
    EXPECT_EQ(rows, 2);
    {
        Clone clone;
        EXPECT_EQ(rfSetFullStateBlobWorker(nullptr, bytes, nullptr, n, &clone.storage, &clone.grid), 3);
        ASSERT_NE(clone.grid, nullptr);
        EXPECT_EQ(rfOpRowCount(clone.grid), 2);
        EXPECT_EQ(rfOpDeletedCount(clone.grid), 1);
        EXPECT_EQ(rfRowStatus(clone.grid, RF_PRIMARY, 0), RF_DATA_MODIFIED);
        EXPECT_EQ(rfRowStatus(clone.grid, RF_PRIMARY, 1), RF_NOT_MODIFIED);
        char text[16] = {};
        EXPECT_EQ(rfGetItemTextWorker(clone.grid, 1, 2, text, sizeof text - 1, RF_PRIMARY, 0), 0);
        EXPECT_STREQ(text, "z");
        EXPECT_EQ(rfGetItemTextWorker(clone.grid, 1, 2, text, sizeof text - 1, RF_PRIMARY, 1), 0);
        EXPECT_STREQ(text, "a");
    }
    {
        // onto a grid of the same presentation: the old grid's callback goes on
        Clone clone;
        EXPECT_EQ(rfSetFullStateBlobWorker(h.grid, bytes, nullptr, n, &clone.storage, &clone.grid), 1);
        ASSERT_NE(clone.grid, nullptr);
        EXPECT_EQ(clone.grid->notify_func, h.grid->notify_func);
    }
    // a damaged image gives no grid, whatever it is cut to
    for (long cut : {1L, n / 2, n - 1}) {
        SCOPED_TRACE(cut);
        Clone clone;
        EXPECT_EQ(rfSetFullStateBlobWorker(h.grid, bytes, nullptr, cut, &clone.storage, &clone.grid), -1);
        EXPECT_EQ(clone.grid, nullptr);
        EXPECT_EQ(clone.storage, nullptr);
    }
    EXPECT_EQ(rfOpRowCount(h.grid), 2);  // the old grid is untouched
    rfFreeBlobWorker(h.grid, bytes);
}

/* The window layer's side of the swap as the test sees it: what it was given, and its answer. It
 * destroys the object's old window, as the window layer does. */
struct Swap {
    HWND window = nullptr;
    RF_INSTANCE* grid = nullptr;
    HWND old_window = nullptr;
    long answer = 1;
    int calls = 0;
};
Swap g_swap;
long swapIn(obthis*, OB_RTINST*, HWND window, RF_INSTANCE* grid)
{
    g_swap.calls++;
    g_swap.window = window;
    g_swap.grid = grid;
    if (g_swap.answer && g_swap.old_window)
        DestroyWindow(g_swap.old_window);
    return g_swap.answer;
}

/* The script rows for one test: the swap row, or none. */
struct ScriptRows {
    explicit ScriptRows(bool with_swap)
    {
        g_swap = Swap{};
        RF_SCRIPT_HOOKS rows{};
        if (with_swap)
            rows.rowframe_change = swapIn;
        saved = rfScriptExchangeHooks(rows);
    }
    ~ScriptRows() { rfScriptExchangeHooks(saved); }
    RF_SCRIPT_HOOKS saved;
};

std::string fullState(RF_INSTANCE* g)
{
    char* bytes = nullptr;
    long rows = 0;
    long n = rfGetFullStateBlobWorker(g, &bytes, &rows);
    EXPECT_GT(n, 0);
    std::string out = n > 0 ? std::string(bytes, static_cast<size_t>(n)) : std::string();
    rfFreeBlobWorker(g, bytes);
    return out;
}

long setFullState(RF_INSTANCE* old, const std::string& image)
{
    return rfScriptSetFullState(old, nullptr, nullptr, image.data(), static_cast<long>(image.size()));
}

TEST(FullState, SetFullStateSwapsInANewWindowShapedLikeTheOld)
{
    gutest::WindowClasses classes;
    qwt::GridHost host;
    qwt::GridWindow old(host, kSyntax, WS_CHILD | WS_VISIBLE | WS_BORDER, 200, 100, 9);
    ASSERT_NE(old.instance(), nullptr);
    MoveWindow(old.window(), 10, 20, 200, 100, FALSE);
    // a sibling above the old window: the new one takes the old one's place below it
    HWND above = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 5, 5, host.window(), nullptr, nullptr, nullptr);
    SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(GetWindow(old.window(), GW_HWNDPREV), above);
    retrievedRow(old.instance(), 7, "a");
    ASSERT_EQ(rfSetItemStringWorker(old.instance(), 1, 2, "z"), 0);
    const std::string image = fullState(old.instance());
    {
        // the window layer cannot swap: the old grid stays and the new one goes
        ScriptRows rows(true);
        g_swap.answer = 0;
        EXPECT_EQ(setFullState(old.instance(), image), -1);
        EXPECT_EQ(g_swap.calls, 1);
        EXPECT_FALSE(IsWindow(g_swap.window));
        EXPECT_TRUE(old.alive());
    }
    {
        ScriptRows rows(false);  // no window layer at all
        EXPECT_EQ(setFullState(old.instance(), image), -1);
        EXPECT_TRUE(old.alive());
        // a damaged image makes no window
        ScriptRows with(true);
        EXPECT_EQ(setFullState(old.instance(), image.substr(0, image.size() / 2)), -1);
        EXPECT_EQ(g_swap.calls, 0);
    }
    ScriptRows rows(true);
    g_swap.old_window = old.window();
    EXPECT_EQ(setFullState(old.instance(), image), 1);
    ASSERT_EQ(g_swap.calls, 1);
    HWND made = g_swap.window;
    ASSERT_TRUE(IsWindow(made));
    EXPECT_FALSE(old.alive());  // the swap destroyed the old window and its grid
    char name[16] = {};
    GetClassNameA(made, name, sizeof name);
    EXPECT_STREQ(name, "qwrf90");
    EXPECT_EQ(rfInstanceFromWindow(made), g_swap.grid);
    EXPECT_EQ(GetParent(made), host.window());
    EXPECT_EQ(GetDlgCtrlID(made), 9);
    EXPECT_TRUE(GetWindowLongA(made, GWL_STYLE) & WS_BORDER);
    RECT r;
    GetWindowRect(made, &r);
    MapWindowPoints(HWND_DESKTOP, host.window(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 100);
    EXPECT_EQ(GetWindow(made, GW_HWNDPREV), above);
    // the new grid holds the rows with their status
    EXPECT_EQ(rfOpRowCount(g_swap.grid), 1);
    EXPECT_EQ(rfRowStatus(g_swap.grid, RF_PRIMARY, 0), RF_DATA_MODIFIED);
    DestroyWindow(made);
    DestroyWindow(above);
}

TEST(FullState, AWindowlessGridGetsAHiddenWindowOnlyWhileStoresHaveWindows)
{
    gutest::WindowClasses classes;
    GridHost h(kSyntax);
    ASSERT_TRUE(h.grid->style_flags & 0x400);
    retrievedRow(h.grid, 7, "a");
    const std::string image = fullState(h.grid);
    {
        // stores without windows: the new grid is only set up
        ScriptRows rows(true);
        long previous = rfSetDataStoreHWndBehavior(0);
        EXPECT_EQ(setFullState(h.grid, image), 0);
        rfSetDataStoreHWndBehavior(previous);
        ASSERT_EQ(g_swap.calls, 1);
        EXPECT_EQ(g_swap.window, nullptr);
        ASSERT_NE(g_swap.grid, nullptr);
        EXPECT_EQ(rfOpRowCount(g_swap.grid), 1);
        rfFree(g_swap.grid);
    }
    // stores with windows: a zero-sized window of the store style under the desktop
    ScriptRows rows(true);
    long previous = rfSetDataStoreHWndBehavior(1);
    EXPECT_EQ(setFullState(h.grid, image), 1);
    rfSetDataStoreHWndBehavior(previous);
    ASSERT_TRUE(IsWindow(g_swap.window));
    EXPECT_TRUE(GetWindowLongA(g_swap.window, GWL_STYLE) & 0x400);
    EXPECT_EQ(GetAncestor(g_swap.window, GA_PARENT), GetDesktopWindow());
    RECT r;
    GetWindowRect(g_swap.window, &r);
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(r.bottom - r.top, 0);
    EXPECT_EQ(rfInstanceFromWindow(g_swap.window), g_swap.grid);
    DestroyWindow(g_swap.window);
}

}  // namespace
