/* The operation layer, the current row, selection and notifications: windowless grids notified
 * through their callback, windowed grids through WM_COMMAND to the parent, the host's answer, the
 * row-change guard, the grid destroyed inside a notification, and the C entries' no-grid answers. */
#include <gtest/gtest.h>
#include <array>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "tests/grid_data/grid_test_window.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/test_instance.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

const char kSyntax[] =
    "release 9;\ndetail(height=80)\ntable(column=(type=char(10) name=a) column=(type=long name=b)"
    " update=\"t\")\n"
    "column(band=detail id=1 name=a x=1 y=1 width=50 height=20 tabsequence=10)\n"
    "column(band=detail id=2 name=b x=60 y=1 width=50 height=20 tabsequence=20)\n"
    "data(\"r1\" 1 \"r2\" 2 \"r3\" 3 \"r4\" 4)\n";

/* What a callback saw: its five arguments. */
struct Call {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    void* env;
};

struct Host;
Host* g_host = nullptr;

/* A windowless grid with the host's callback; what the host does per code is a test's choice. */
struct Host {
    Host()
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        inst = rfCompile(kSyntax, error, nullptr, 0);
        EXPECT_TRUE(inst) << error;
        EXPECT_EQ(rfSetupInstance(inst), 1);
        /* the focusable columns in tab order */
        RF_DEFINITION* def = inst->definition;
        tab[0] = def->columns[1].object;
        tab[1] = def->columns[2].object;
        def->tab_columns = tab;
        def->tab_column_count = 2;
        def->current_row = 0;
        g_host = this;
        DS_SetNotifyFunc(inst, &Host::callback);
    }
    ~Host()
    {
        if (alive())
            DS_Destroy(inst);
        g_host = nullptr;
    }
    bool alive() const { return rfIsInstance(inst); }
    static void CALLBACK callback(HWND w, UINT m, WPARAM wp, LPARAM lp, void* env)
    {
        Host* h = g_host;
        h->calls.push_back({w, m, wp, lp, env});
        h->args.push_back(std::vector<uint32_t>(h->inst->event_args, h->inst->event_args + 6));
        if (h->on_code)
            h->on_code(HIWORD(wp));
    }
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const Call& c : calls)
            out.push_back(HIWORD(c.wparam));
        return out;
    }
    RF_INSTANCE* inst = nullptr;
    RF_GOB* tab[2] = {};
    std::vector<Call> calls;
    std::vector<std::vector<uint32_t>> args;
    void (*on_code)(int code) = nullptr;
};

TEST(Notifications, WindowlessCallbackGetsTheCommandAndTheAnswerIsReadOnce)
{
    Host host;
    host.on_code = [](int) { rfSetRC(nullptr, 7, g_host->inst); };
    host.inst->event_args[0] = 42;
    EXPECT_EQ(rfNotifyAfterEvent(host.inst, 769), 7);
    ASSERT_EQ(host.calls.size(), 1u);
    const Call& c = host.calls[0];
    EXPECT_EQ(c.window, nullptr);
    EXPECT_EQ(c.message, 0x111u);
    EXPECT_EQ(c.wparam, MAKEWPARAM(0, 769));
    EXPECT_EQ(c.lparam, 0);
    EXPECT_EQ(c.env, host.inst->session);
    EXPECT_EQ(host.args[0][0], 42u);
    /* answer and argument words are cleared afterwards */
    EXPECT_EQ(host.inst->event_result, 0);
    EXPECT_EQ(rfGetNotifyArgs(nullptr, host.inst)[0], 0u);
    host.on_code = nullptr;
    EXPECT_EQ(rfNotifyAfterEvent(host.inst, 769), 0);
}

TEST(Notifications, NoTargetAndNoCallbackSendsNothing)
{
    Host host;
    DS_SetNotifyFunc(host.inst, nullptr);
    EXPECT_EQ(rfNotifyAfterEvent(host.inst, 768), 0);
    EXPECT_TRUE(host.calls.empty());
}

/* The script object made for a notification is held by a counted reference while the host's event
 * runs, then released once: destroyed when nothing else holds it, left alone when the host keeps
 * it or destroyed it itself, and released when the grid dies in the event. */
TEST(Notifications, TheNotificationObjectLivesThroughTheEventAndIsReleasedOnce)
{
    enum Event { kNothing, kKeep, kDestroyObject, kDestroyGrid };
    struct Case {
        Event event;
        long answer;
        int destroyed; /* destroy operations the object received */
        unsigned long left; /* counted references left */
    } cases[] = {
        {kNothing, 0, 1, 0},
        {kKeep, 0, 0, 1},
        {kDestroyObject, 0, 1, 0},
        {kDestroyGrid, -1, 1, 0},
    };
    static Event g_event;
    static qwt::TestInstance* g_object;
    static unsigned long g_counted;
    static OB_RTINST* g_kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        qwt::TestSession session;
        qwt::TestInstance object;
        Host host;
        host.inst->session = session;
        g_event = c.event;
        g_object = &object;
        g_kept = nullptr;
        host.on_code = [](int) {
            g_counted = ob_object_reference_count(g_host->inst->session, g_object);
            if (g_event == kKeep)
                ob_insert_inst_ref_dbg(g_host->inst->session, g_object, &g_kept, "test", 1);
            if (g_event == kDestroyObject) {
                /* what a destroy does to the references: every slot cleared */
                g_object->dropAllReferences();
                ++g_object->destroyed;
            }
            if (g_event == kDestroyGrid)
                DS_Destroy(g_host->inst);
        };
        host.inst->pending_ref = &object;
        EXPECT_EQ(rfNotifyAfterEvent(host.inst, 769), c.answer);
        EXPECT_EQ(g_counted, 1u) << "held while the event runs";
        if (host.alive()) {
            EXPECT_EQ(host.inst->pending_ref, nullptr);
        }
        EXPECT_EQ(object.destroyed, c.destroyed);
        EXPECT_EQ(ob_object_reference_count(session, &object), c.left);
        if (g_kept)
            ob_clear_instance_ref_no_del(session, &g_kept);
    }
}

TEST(CurrentRow, RowMoveNotifiesChangingThenChangeWithOneBasedRows)
{
    Host host;
    EXPECT_EQ(rfSetCurrentRowColWorker(host.inst, 3, 0), RF_OK);
    EXPECT_EQ(host.inst->definition->current_row, 2);
    EXPECT_EQ(host.codes(), (std::vector<int>{2050, 2048}));
    EXPECT_EQ(host.args[0][0], 1u); /* current row */
    EXPECT_EQ(host.args[0][1], 3u); /* new row */
    EXPECT_EQ(host.args[1][0], 3u); /* new current row */
    /* the current row again: nothing moves, nothing is sent */
    host.calls.clear();
    EXPECT_EQ(rfSetCurrentRowColWorker(host.inst, 3, 0), RF_OK);
    EXPECT_TRUE(host.calls.empty());
}

TEST(CurrentRow, HostRefusingRowChangingKeepsTheRow)
{
    Host host;
    host.on_code = [](int code) {
        if (code == 2050)
            rfSetRC(nullptr, 1, g_host->inst);
    };
    EXPECT_EQ(rfSetCurrentRowColWorker(host.inst, 2, 0), RF_OK);
    EXPECT_EQ(host.inst->definition->current_row, 0);
    EXPECT_EQ(host.codes(), std::vector<int>{2050});
}

TEST(CurrentRow, RowChangeIsNotSentAgainWhileItIsHandled)
{
    Host host;
    host.on_code = [](int code) {
        if (code == 2048 && g_host->inst->definition->current_row == 1)
            rfSetCurrentRowColWorker(g_host->inst, 4, 0);
    };
    EXPECT_EQ(rfSetCurrentRowColWorker(host.inst, 2, 0), RF_OK);
    EXPECT_EQ(host.inst->definition->current_row, 3);
    EXPECT_EQ(host.codes(), (std::vector<int>{2050, 2048, 2050}));
}

TEST(CurrentRow, EventFlagsChooseWhatIsSent)
{
    Host host;
    EXPECT_EQ(rfSetEventFlags(nullptr, 0x80000080u, 0x0C000000u | 0x80000000u, host.inst), RF_OK);
    EXPECT_EQ(rfSetCurrentRowColWorker(host.inst, 2, 0), RF_OK);
    EXPECT_EQ(host.codes(), std::vector<int>{2048}); /* 2050 not asked for */
    EXPECT_EQ(rfNotifyWanted(host.inst, 2304), 1);  /* the host's own bits */
    EXPECT_EQ(rfNotifyWanted(host.inst, 768), 0);
}

TEST(CurrentRow, RowAndColumnAndTheirErrors)
{
    Host host;
    long row = 0, column = 0;
    struct Case {
        int32_t row;
        int column;
        int answer;
    } cases[] = {{2, 2, RF_OK}, {0, 1, RF_E_ROW}, {5, 1, RF_E_ROW}, {2, 3, RF_E_COLUMN}, {2, -1, RF_E_COLUMN}};
    for (const Case& c : cases)
        EXPECT_EQ(rfSetCurrentRowColWorker(host.inst, c.row, c.column), c.answer) << c.row << "," << c.column;
    EXPECT_EQ(rfGetCurrentRowColWorker(host.inst, &row, &column), RF_OK);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(rfOpGetRow(host.inst), 2);
    EXPECT_EQ(rfOpGetColumn(host.inst, 0), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(rfOpGetColumn(host.inst, 1)), "b");
}

TEST(CurrentRow, GridDestroyedInsideANotificationAnswersMinusOne)
{
    Host host;
    RF_INSTANCE* inst = host.inst;
    host.on_code = [](int code) {
        if (code == 2050)
            DS_Destroy(g_host->inst);
    };
    /* the worker's frame catches the grid's death */
    EXPECT_EQ(rfSetCurrentRowColWorker(inst, 3, 1), -1);
    EXPECT_FALSE(host.alive());
    /* and no entry takes the handle any more */
    EXPECT_EQ(rfGetNotifyArgs(nullptr, inst), nullptr);
    EXPECT_EQ(rfSetRC(nullptr, 1, inst), RF_E_NO_GRID);
    EXPECT_EQ(rfSetEventFlags(nullptr, 0, 0, inst), RF_E_NO_GRID);
    EXPECT_EQ(rfSetLibrary(inst, nullptr, 0), RF_E_NO_GRID);
    EXPECT_EQ(DS_Destroy(inst), 0);
}

TEST(CurrentRow, GridDestroyedWithoutAnArmedFrameAnswersMinusOne)
{
    Host host;
    host.on_code = [](int) { DS_Destroy(g_host->inst); };
    EXPECT_EQ(rfNotifyAfterEvent(host.inst, 769), -1);
    EXPECT_FALSE(host.alive());
}

TEST(Selection, SelectAllOneAndOutOfRange)
{
    Host host;
    EXPECT_EQ(rfSelectRowWorker(host.inst, 0, 1, 0), RF_OK);
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(rfOpIsSelected(host.inst, r), 1) << r;
    EXPECT_TRUE(host.inst->definition->retrieve_flags & RF_RETRIEVE_SELECTED);
    EXPECT_EQ(rfSelectRowWorker(host.inst, 2, 0, 0), RF_OK);
    EXPECT_EQ(rfSelectRowWorker(host.inst, 5, 0, 0), RF_E_ROW);
    EXPECT_EQ(rfOpIsSelected(host.inst, 1), 1); /* the refused call changed nothing */
    EXPECT_EQ(rfOpIsSelected(host.inst, 2), 0);
    EXPECT_EQ(rfOpIsSelected(host.inst, 0), -1);
    EXPECT_EQ(rfOpIsSelected(host.inst, 5), -1);
    struct {
        int32_t after, found;
    } next[] = {{-3, 1}, {0, 1}, {1, 3}, {3, 4}, {4, 0}};
    for (auto n : next)
        EXPECT_EQ(rfOpGetSelectedRow(host.inst, n.after), n.found) << n.after;
}

TEST(Operations, CountsDeleteRowAndReset)
{
    Host host;
    RF_INSTANCE* inst = host.inst;
    EXPECT_EQ(rfOpRowCount(inst), 4);
    /* retrieved-looking rows: a set makes row 2 modified */
    rfRowSetItem(inst, 1, 2, [&] {
        auto* v = static_cast<int32_t*>(qwstg_alc(inst->stg, 4, inst->stg_pool));
        *v = 9;
        return v;
    }());
    EXPECT_EQ(rfOpModifiedCount(inst), 1);
    /* row 0: the current row (row 3); the current row stays at its position */
    inst->definition->current_row = 2;
    EXPECT_EQ(rfOpDeleteRow(inst, 0), 1);
    EXPECT_EQ(rfOpRowCount(inst), 3);
    EXPECT_EQ(rfOpDeletedCount(inst), 1);
    EXPECT_EQ(inst->definition->current_row, 2);
    /* the current last row: the row above becomes current */
    EXPECT_EQ(rfOpDeleteRow(inst, 3), 1);
    EXPECT_EQ(inst->definition->current_row, 1);
    EXPECT_EQ(rfOpDeleteRow(inst, 9), -1);
    EXPECT_EQ(rfOpReset(inst), 1);
    EXPECT_EQ(rfOpRowCount(inst) + rfOpDeletedCount(inst) + rfOpFilteredCount(inst), 0);
    EXPECT_EQ(rfOpDeleteRow(inst, 0), -1);
}

/* The rows below a deleted row move up by the detail band's height (the grid has no groups):
 * rows 0, d, 2d, 3d down, row 2 deleted, the rest at 0, d, 2d. */
TEST(Operations, DeleteRowMovesTheRowsBelowUp)
{
    Host host;
    RF_BUFFER& rows = host.inst->definition->buffers[RF_PRIMARY];
    auto positions = [&] {
        std::vector<int32_t> y;
        for (int32_t r = 0; r < rows.count; ++r)
            y.push_back(rfRowHeader(rows.rows[r])->lines[0]->y);
        return y;
    };
    const std::vector<int32_t> before = positions();
    ASSERT_EQ(before.size(), 4u);
    const int32_t d = before[1] - before[0];
    ASSERT_GT(d, 0);
    EXPECT_EQ(before, (std::vector<int32_t>{0, d, 2 * d, 3 * d}));
    EXPECT_EQ(rfOpDeleteRow(host.inst, 2), 1);
    EXPECT_EQ(positions(), (std::vector<int32_t>{0, d, 2 * d}));
}

TEST(Operations, SetupWantsTheTagAndMakesAWindowlessGrid)
{
    Host host;
    RF_INSTANCE* inst = host.inst;
    EXPECT_TRUE(inst->style_flags & RF_WSF_WINDOWLESS);
    EXPECT_EQ(inst->event_mask[0], 0xFFFFFFFFu);
    EXPECT_EQ(inst->event_mask[1], 0xFFFFFFFFu);
    EXPECT_TRUE(inst->mask_general && inst->mask_datetime && inst->edit_mask_time);
    EXPECT_EQ(inst->char_width, 16);
    EXPECT_EQ(inst->screen_dpi_y, 96);
    RF_INSTANCE fake{};
    memcpy(fake.tag, "xrf", 4);
    EXPECT_EQ(rfSetupInstance(&fake), 0); /* not a live instance */
    EXPECT_EQ(rfSetupInstance(nullptr), 0);
}

TEST(Entries, LibraryListSearchesOnlyWithLibraryNames)
{
    Host host;
    const char* plain[] = {"Orders", "Customers"};
    EXPECT_EQ(rfSetLibrary(host.inst, plain, 2), RF_OK);
    EXPECT_STREQ(static_cast<char**>(host.inst->library_list)[0], "orders");
    EXPECT_EQ(static_cast<char**>(host.inst->library_list)[2], nullptr);
    EXPECT_EQ(host.inst->library_search, nullptr);
    const char* files[] = {"App.QWD", "x"};
    EXPECT_EQ(rfSetLibrary(host.inst, files, 2), RF_OK);
    EXPECT_EQ(host.inst->library_search, static_cast<char**>(host.inst->library_list));
}

/* ---- windowed grids: a window of a test class holding the instance in its extra word 0 */

const char kParentClass[] = "qwTestGridParent";
std::vector<std::pair<WPARAM, LPARAM>> g_commands;

LRESULT CALLBACK parentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND)
        g_commands.push_back({wp, lp});
    return DefWindowProcA(w, m, wp, lp);
}

struct Windows {
    Windows()
    {
        WNDCLASSA wc{};
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpfnWndProc = parentProc;
        wc.cbWndExtra = 0;
        wc.lpszClassName = kParentClass;
        RegisterClassA(&wc);
        parent = CreateWindowA(kParentClass, "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        other = CreateWindowA(kParentClass, "", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
        char error[RF_COMPILE_ERROR_SIZE];
        inst = rfCompile(kSyntax, error, nullptr, 0);
        grid = qwt::makeGridTestWindow(inst, parent, WS_CHILD, 77);
        g_commands.clear();
    }
    ~Windows()
    {
        if (IsWindow(grid))
            DestroyWindow(grid);
        inst->hwnd = nullptr;
        rfFree(inst);
        DestroyWindow(parent);
    }
    HWND parent, other, grid;
    RF_INSTANCE* inst;
};

TEST(Notifications, WindowedGridSendsWmCommandToItsParent)
{
    Windows w;
    EXPECT_EQ(rfNotifyAfterEvent(w.inst, 768), 0);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0].first, MAKEWPARAM(77, 768));
    EXPECT_EQ(g_commands[0].second, reinterpret_cast<LPARAM>(w.grid));
    EXPECT_EQ(rfGetProgram(w.grid), w.inst);
}

TEST(Entries, NoGridAnswersForAWindowThatIsNoGridAndADestroyedGrid)
{
    Windows w;
    long row = 0, column = 0;
    HWND destroyed = w.grid;
    DestroyWindow(w.grid);
    for (HWND h : {w.other, destroyed, static_cast<HWND>(nullptr)}) {
        EXPECT_EQ(rfGetNotifyArgs(h, nullptr), nullptr);
        EXPECT_EQ(rfSetRC(h, 1, nullptr), RF_E_NO_GRID);
        EXPECT_EQ(rfSetEventFlags(h, 1, 1, nullptr), RF_E_NO_GRID);
        EXPECT_EQ(rfGetProgram(h), nullptr);
        EXPECT_EQ(rfGetCurrentRowCol(h, &row, &column), 0);
        EXPECT_EQ(rfSetCurrentRowCol(h, 1, 1), RF_E_NO_GRID);
        EXPECT_EQ(rfGetCurrentCol(h, 0), 0);
    }
}

/* The areas a row focus indicator invalidates; the row rectangle of row r is (0, 20r)-(100, 20r+20),
 * row 3 is not shown. */
using Area = std::array<LONG, 4>; /* left, top, right, bottom; all -1 for the whole window */
std::vector<Area> g_areas;

TEST(RowFocusIndicator, RectangleEdgesAndBitmapPlaceOnTheOldAndNewRow)
{
    Windows w;
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.row_rect = [](RF_INSTANCE*, int32_t row, RECT* rect) {
        *rect = RECT{0, row * 20, 100, row * 20 + 20};
        return row == 3 ? 0 : 1;
    };
    rows.screen_invalidate = [](RF_INSTANCE*, const RECT* rect, int erase) {
        EXPECT_EQ(erase, 1);
        g_areas.push_back(rect ? Area{rect->left, rect->top, rect->right, rect->bottom} : Area{-1, -1, -1, -1});
    };
    RF_DATA_HOOKS saved = rfDataExchangeHooks(rows);
    const Area kWhole{-1, -1, -1, -1};
    g_areas.clear();

    /* the focus rectangle through the grid message, no offset */
    EXPECT_EQ(rfSendMessage(w.grid, 0x541, 1, -1), 1);
    EXPECT_EQ(w.inst->row_indicator_mode, 1);
    EXPECT_EQ(w.inst->row_indicator_offset, 0u);
    EXPECT_EQ(g_areas, (std::vector<Area>{kWhole}));
    g_areas.clear();
    w.inst->definition->current_row = 0;
    rfSetCurrentRow(w.inst, 2, 0, 0);
    const std::vector<Area> kEdges = {{0, 0, 100, 1},   {0, 19, 100, 20}, {0, 0, 1, 20},   {99, 0, 100, 20},
                                      {0, 40, 100, 41}, {0, 59, 100, 60}, {0, 40, 1, 60}, {99, 40, 100, 60}};
    EXPECT_EQ(g_areas, kEdges) << "four one-pixel edges of the old row, then of the new";

    /* a host's bitmap at x 5, y 3, with the grid scrolled 2 pixels to the right */
    HBITMAP bitmap = CreateBitmap(12, 8, 1, 1, nullptr);
    ASSERT_TRUE(bitmap);
    g_areas.clear();
    EXPECT_EQ(rfLoadRowPointerBitmap(w.inst, MAKELONG(5, 3), reinterpret_cast<uintptr_t>(bitmap)), 1);
    EXPECT_EQ(w.inst->row_indicator_width, 12);
    EXPECT_EQ(w.inst->row_indicator_height, 8);
    w.inst->hscroll_x = 2;
    g_areas.clear();
    rfDrawRowFocusIndicator(w.inst, 1);
    rfDrawRowFocusIndicator(w.inst, 3); /* not shown: nothing */
    EXPECT_EQ(g_areas, (std::vector<Area>{{3, 23, 15, 31}}));

    /* none again: the host's bitmap is the host's, not deleted; a nested child refuses */
    EXPECT_EQ(rfLoadRowPointerBitmap(w.inst, 0xFFFFFFFFu, 0), 1);
    EXPECT_EQ(w.inst->row_indicator_bitmap, nullptr);
    BITMAP info;
    EXPECT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
    DeleteObject(bitmap);
    w.inst->view_flags2 |= RF_VIEW2_NESTED_CHILD;
    EXPECT_EQ(rfSendMessage(w.grid, 0x541, 1, -1), RF_E_NO_GRID);
    w.inst->view_flags2 &= ~RF_VIEW2_NESTED_CHILD;
    rfDataExchangeHooks(saved);
}

} // namespace
