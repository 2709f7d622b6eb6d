// A grid window's life: the creation entries (style, the moves and their WM_SIZE messages, the
// whole-window invalidation, the split-scrolling children), WM_CREATE's state, the windowless
// store, and the teardown that leaves no block of the grid on the heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

/* The WM_SIZE sizes and WM_DESTROY facts of the grid windows of this thread. */
struct Watch {
    // The comparison operator lets EXPECT_EQ compare whole vectors, so a missing, extra or
    // reordered WM_SIZE fails.
    struct Size {
        int width, height;
        bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    };
    std::vector<Size> sizes;
    // Stays -1 until a grid's WM_DESTROY has been seen. The teardown test expects 0, so a message
    // that never came cannot pass for a cleared word.
    LONG extra_after_destroy = -1;
    // Windows hands a hook procedure no user pointer, so both hooks find their watch through this.
    // That allows one watch at a time: a second would take over the pointer and leave it null when
    // it ends.
    static Watch* current;
    HHOOK call = nullptr, ret = nullptr;

    Watch()
    {
        // Set before the hooks go in, since they write through it without a null check.
        current = this;
        call = SetWindowsHookExA(WH_CALLWNDPROC, OnCall, nullptr, GetCurrentThreadId());
        ret = SetWindowsHookExA(WH_CALLWNDPROCRET, OnReturn, nullptr, GetCurrentThreadId());
    }
    ~Watch()
    {
        // The hooks go first; with the pointer cleared earlier, a message in between would be
        // written through null.
        UnhookWindowsHookEx(call);
        UnhookWindowsHookEx(ret);
        current = nullptr;
    }
    // Keeps out the host and the scroll bar, static and edit children, which also get WM_SIZE and
    // WM_DESTROY on this thread.
    static bool isGrid(HWND w)
    {
        char name[32] = {};
        GetClassNameA(w, name, sizeof name);
        return std::string(name) == "qwrf90";
    }
    static LRESULT CALLBACK OnCall(int code, WPARAM wparam, LPARAM lparam)
    {
        auto* m = reinterpret_cast<CWPSTRUCT*>(lparam);
        // The message structure may be read for HC_ACTION, so the code is tested before the
        // pointer is used. This hook runs ahead of the window procedure, which gives the sizes in
        // the order they were sent.
        if (code == HC_ACTION && m->message == WM_SIZE && isGrid(m->hwnd))
            current->sizes.push_back({LOWORD(m->lParam), HIWORD(m->lParam)});
        return CallNextHookEx(nullptr, code, wparam, lparam);
    }
    // Runs after the window procedure has handled the message, so for WM_DESTROY it sees the
    // window word as the grid left it. The handle is still valid at that point.
    static LRESULT CALLBACK OnReturn(int code, WPARAM wparam, LPARAM lparam)
    {
        auto* m = reinterpret_cast<CWPRETSTRUCT*>(lparam);
        if (code == HC_ACTION && m->message == WM_DESTROY && isGrid(m->hwnd))
            current->extra_after_destroy = GetWindowLongA(m->hwnd, 0);
        return CallNextHookEx(nullptr, code, wparam, lparam);
    }
};
Watch* Watch::current = nullptr;

// A width and a height above 0 give three sizes, for example 200, 205 and 200 wide at height 100.
// With either of them 0 just the creation's own message remains.
TEST(GridWindowCreation, RealSizeMovesTwiceAndOtherSizesDoNot)
{
    struct Case {
        int width, height;
        std::vector<Watch::Size> sizes;
    } cases[] = {
        /* the creation's own WM_SIZE, then the two moves */
        {200, 100, {{200, 100}, {205, 100}, {200, 100}}},
        {0, 100, {{0, 100}}},
        {200, 0, {{200, 0}}},
    };
    qwt::GridHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Built before the grid to catch the messages of its creation, and destroyed after it, so
        // the hooks are still in place while the window goes.
        Watch watch;
        qwt::GridWindow grid(host, gw::kSyntax, WS_CHILD | WS_VISIBLE, c.width, c.height);
        EXPECT_EQ(watch.sizes, c.sizes);
    }
    // CW_USEDEFAULT is a marker and no real width, so the two moves must not follow and one
    // WM_SIZE is left.
    Watch watch;
    RF_INSTANCE* inst = qwt::CompileGrid(gw::kSyntax);
    HWND w = rfCreateWindow("qwrf90", "", WS_CHILD, 0, 0, CW_USEDEFAULT, 100, host.window(), nullptr, nullptr, inst);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(watch.sizes.size(), 1u);
    // Destroying the window frees the instance with it, as the teardown test checks; an rfFree
    // here would be a second release.
    DestroyWindow(w);
}

TEST(GridWindowCreation, WindowHoldsTheInstanceWithItsStyleAndState)
{
    qwt::GridHost host;
    ShowWindow(host.window(), SW_SHOWNOACTIVATE); /* a shown grid has an update region */
    qwt::GridWindow grid(host, gw::kSyntax, WS_CHILD | WS_VISIBLE);
    HWND w = grid.window();
    RF_INSTANCE* inst = grid.instance();
    // The window's first extra word holds the instance pointer. The cast to LONG needs a 32-bit
    // build, where a pointer fits.
    EXPECT_EQ(GetWindowLongA(w, 0), reinterpret_cast<LONG>(inst));
    EXPECT_EQ(inst->hwnd, w);
    DWORD style = static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE));
    // Comparing with the mask itself demands both bits; a plain truth test would accept one. The
    // style passed above contains neither.
    EXPECT_EQ(style & 0x06000000u, 0x06000000u);
    char name[32] = {};
    GetClassNameA(w, name, sizeof name);
    EXPECT_STREQ(name, "qwrf90");
    EXPECT_TRUE(inst->view_flags & 0x400) << "rows to recompute before the first paint";
    EXPECT_EQ(inst->event_mask[0], 0xFFFFFFFFu);
    EXPECT_EQ(inst->event_mask[1], 0xFFFFFFFFu);
    EXPECT_EQ(inst->screen_dpi_y, 96);
    EXPECT_EQ(inst->device_dpi_x, inst->screen_dpi_x);
    EXPECT_NE(inst->renderer, nullptr);
    // A new grid starts on the screen: the renderer in use is the screen's, and the device
    // resolution equals the screen's.
    EXPECT_EQ(inst->renderer, inst->screen_renderer);
    EXPECT_NE(inst->mask_general, nullptr);
    EXPECT_NE(inst->edit_mask_date, nullptr);
    EXPECT_EQ(inst->definition->buffers[RF_PRIMARY].count, 4);
    /* the whole client area waits for its first paint */
    RECT update{}, client{};
    // Asked before anything is painted, because a paint would validate the region. FALSE keeps the
    // query from erasing the background.
    GetUpdateRect(w, &update, FALSE);
    GetClientRect(w, &client);
    EXPECT_TRUE(EqualRect(&update, &client));
}

TEST(GridWindowCreation, EmptyGridIsNotMarkedForRecompute)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, gw::kEmptySyntax);
    // The counterpart of the four-row grid above, where the same flag is set: without rows there
    // is nothing to recompute.
    EXPECT_FALSE(grid.instance()->view_flags & 0x400);
}

TEST(GridWindowCreation, SplitScrollingMakesFiveHiddenChildren)
{
    qwt::GridHost host;
    struct Child {
        std::string cls;
        int id;
    };
    // Lists the children in z-order, which the comparison below relies on. The visibility check
    // comes before the edit window is skipped, so it covers that window too.
    auto children = [](HWND w) {
        std::vector<Child> found;
        for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char name[32] = {};
            GetClassNameA(c, name, sizeof name);
            EXPECT_FALSE(IsWindowVisible(c)) << name;
            if (lstrcmpiA(name, "edit") == 0)
                continue; /* the in-place edit window of the columns' edit style */
            found.push_back({name, GetDlgCtrlID(c)});
        }
        return found;
    };
    {
        // The block destroys this grid before the next one is built, so each style is examined on
        // its own window.
        qwt::GridWindow grid(host, gw::kSyntax, WS_CHILD | WS_VISIBLE | WS_VSCROLL | 0x1);
        EXPECT_TRUE(grid.instance()->style_flags & WS_HSCROLL) << "style 0x1 adds WS_HSCROLL";
        std::vector<Child> found = children(grid.window());
        EXPECT_NE(grid.instance()->split_cursor, nullptr) << "cursor 4 of the engine";
        // The loop below indexes found[0] to found[4], so a wrong count has to stop the test here.
        ASSERT_EQ(found.size(), 5u);
        const Child expected[] = {{"ScrollBar", 1}, {"ScrollBar", 2}, {"Static", 4}, {"ScrollBar", 3}, {"Static", 5}};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(lstrcmpiA(found[i].cls.c_str(), expected[i].cls.c_str()), 0) << found[i].cls;
            EXPECT_EQ(found[i].id, expected[i].id);
        }
    }
    {
        qwt::GridWindow grid(host, gw::kSyntax, WS_CHILD | WS_VISIBLE | 0x1);
        EXPECT_EQ(children(grid.window()).size(), 3u) << "no vertical child without WS_VSCROLL";
    }
    // Without 0x1 the two scroll styles give the window's own bars, which are part of its frame
    // and not child windows.
    qwt::GridWindow grid(host, gw::kSyntax, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL);
    EXPECT_TRUE(children(grid.window()).empty());
}

TEST(GridWindowCreation, NullOrFreedInstanceGivesNoWindow)
{
    qwt::GridHost host;
    EXPECT_EQ(rfCreateWindow("qwrf90", "", WS_CHILD, 0, 0, 10, 10, host.window(), nullptr, nullptr, nullptr), nullptr);
    RF_INSTANCE* inst = qwt::CompileGrid(gw::kSyntax);
    // The pointer dangles from here on. It is passed on purpose, and creation has to refuse it as
    // it refuses null.
    EXPECT_EQ(rfFree(inst), 1);
    EXPECT_EQ(rfCreateWindowEx(0, "qwrf90", "", WS_CHILD, 0, 0, 10, 10, host.window(), nullptr, nullptr, inst), nullptr);
    EXPECT_EQ(rfFree(nullptr), 0);
}

TEST(GridWindowCreation, RichTextLoadsItsLibraryFromTheEnginesFolder)
{
    // The rich-text library's stand-in lies beside the engine.
    qwt::GridHost host;
    RF_INSTANCE* inst = qwt::CompileGrid(gw::kSyntax);
    // Set by hand on a plain compiled grid, so creation takes the rich-text path without a
    // rich-text syntax.
    inst->presentation_style = RF_STYLE_RICHTEXT;
    RF_RICHTEXT_SETTINGS settings{};
    inst->richtext_settings = &settings;
    HWND w = rfCreateWindow("qwrf90", "", WS_CHILD, 0, 0, 100, 100, host.window(), nullptr, nullptr, inst);
    EXPECT_NE(w, nullptr);
    // Creation stores the loaded module in the settings; the path below is asked of that handle,
    // so it must not be null.
    ASSERT_NE(settings.library, nullptr);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(settings.library, path, MAX_PATH);
    EXPECT_NE(std::string(path).find("qwrtc90.dll"), std::string::npos) << path;
    // Detached before the window goes, because the settings live on this stack and not with the
    // grid. The test then releases the library itself.
    inst->richtext_settings = nullptr;
    FreeLibrary(settings.library);
    // A window that was created owns the instance and frees it on destruction; after a failed
    // creation the instance still belongs to the caller.
    if (w)
        DestroyWindow(w);
    else
        rfFree(inst);
}

TEST(GridWindowTeardown, DestroyClearsTheWordAndFreesEveryBlock)
{
    qwt::GridHost host;
    // Counted after the host exists and before the grid is compiled, so the comparison at the end
    // covers the grid alone: instance, window data and split-scrolling children.
    long before = qwt::HeapBlocks();
    RF_INSTANCE* inst = qwt::CompileGrid(gw::kSyntax);
    HWND w = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | 0x1, 0, 0, 200, 100,
                              host.window(), nullptr, nullptr, inst);
    ASSERT_NE(w, nullptr);
    Watch watch;
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_EQ(watch.extra_after_destroy, 0);
    // The instance is gone by now; the pointer serves as a value to look up and must not be read
    // through.
    EXPECT_FALSE(rfIsInstance(inst));
    // The same message answers 4 for a live window with four rows in the store test, so 0 here
    // shows that the dead handle was turned away.
    EXPECT_EQ(rfSendMessage(w, 0x528, 0, 0), 0) << "a destroyed grid's handle is no grid";
    EXPECT_EQ(qwt::HeapBlocks(), before);
}

TEST(GridWindowStore, WithoutWindowsAStoreIsPreparedInstead)
{
    // The call answers the previous setting: 1 here, and 0 when the setting is put back below.
    // Left at 0, it would make later store creations in this program return no window.
    EXPECT_EQ(rfSetDataStoreHWndBehavior(0), 1);
    RF_INSTANCE* inst = qwt::CompileGrid(gw::kSyntax);
    // Null is the expected answer here and no failure: the instance stays alive and is prepared
    // for use without a window, which the next checks show.
    EXPECT_EQ(rfCreateWindow("qwrf90", "", 0x400, 0, 0, 100, 100, nullptr, nullptr, nullptr, inst), nullptr);
    EXPECT_TRUE(inst->style_flags & 0x400);
    EXPECT_TRUE(inst->view_flags2 & 0x80);
    // There is no window to measure from, yet the character size and the resolution have to be
    // filled in.
    EXPECT_EQ(inst->char_width, 16);
    EXPECT_EQ(inst->char_height, 10);
    EXPECT_EQ(inst->screen_dpi_x, 96);
    EXPECT_EQ(inst->device_dpi_y, 96);
    // No window owns this instance, so it is released directly and not through DestroyWindow.
    EXPECT_EQ(DS_Destroy(inst), 1);
    /* right-to-left always gets a window */
    inst = qwt::CompileGrid(gw::kSyntax);
    HWND w = rfCreateWindow("qwrf90", "", 0x400 | 0x800, 0, 0, 100, 100, nullptr, nullptr, nullptr, inst);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetWindowLongA(w, GWL_EXSTYLE) & 0x6000, 0x6000);
    DestroyWindow(w);
    EXPECT_EQ(rfSetDataStoreHWndBehavior(1), 0);
    /* a store window leaves ordinary messages to default processing but answers grid messages */
    inst = qwt::CompileGrid(gw::kSyntax);
    w = rfCreateWindow("qwrf90", "", 0x400, 0, 0, 100, 100, nullptr, nullptr, nullptr, inst);
    ASSERT_NE(w, nullptr);
    // Compared with DefWindowProcA's own answer instead of a fixed number, since the rule is that
    // both agree.
    EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, 0, 0), DefWindowProcA(w, WM_ERASEBKGND, 0, 0));
    EXPECT_EQ(SendMessageA(w, WM_GETDLGCODE, 0, 0), 0);
    EXPECT_EQ(SendMessageA(w, 0x528, 0, 0), 4);
    DestroyWindow(w);
}

TEST(GridWindowTabOrder, NullSlotsSortLast)
{
    RF_INSTANCE* inst = qwt::CompileGrid(gw::kSyntax);
    // Zeroed stand-alone objects: the comparison needs no more than the part pointer and its tab
    // sequence.
    RF_GOB_COLUMN parts[4]{};
    RF_GOB objects[4]{};
    const int16_t sequences[] = {3, 1, 2, 32766};
    void* slots[5];
    for (int i = 0; i < 4; ++i) {
        parts[i].tab_sequence = sequences[i];
        objects[i].part = &parts[i];
        slots[i] = &objects[i];
    }
    slots[4] = nullptr;
    // The slots now hold 3, null, 2, 32766, 1, so the sort has to move the null past real entries.
    std::swap(slots[4], slots[1]); /* a null in the middle */
    // The comparison gets the slot values themselves, not their addresses as with qsort; the
    // direct calls below pass them the same way.
    sh_heapsort(slots, 5, rfTabSortCmp);
    std::vector<int> order;
    for (void* s : slots)
        order.push_back(s ? static_cast<RF_GOB_COLUMN*>(static_cast<RF_GOB*>(s)->part)->tab_sequence : -1);
    // Here -1 stands for the null slot. Even the highest sequence, 32766, comes before it.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 32766, -1}));
    EXPECT_EQ(rfTabSortCmp(nullptr, nullptr), 0);
    // Null counts as greater from either side and equal to itself. Without that symmetry the
    // sort's result would depend on the starting order.
    EXPECT_EQ(rfTabSortCmp(nullptr, slots[0]), 1);
    EXPECT_EQ(rfTabSortCmp(slots[0], nullptr), -1);
    rfFree(inst);
}

} // namespace
