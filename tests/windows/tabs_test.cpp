// Tab controls and their pages on real windows: a window holds a tab control whose pages A, B and
// C (user objects, each with an edit) get their tabs when the window opens. MoveTab's
// permutations with the pages, tab indexes and page array kept in step (and a moved tab keeps its
// whole text and its tip), the selection with the parent's veto, SelectTab by name, index and
// object, pages created on demand, a page's property changes reaching its tab, and OpenTab and
// CloseTab.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/controls/control_builtins.h"
#include "builtins/windows/window_builtins.h"
#include "controls/controls.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sessions/dispatch/dispatch.h"
#include "tests/foundation/child_run.h"
#include "tests/support/bitmap_file.h"
#include "tests/windows/window_fixture.h"
#include "windows/records/layer_state.h"

namespace {

using Builtin = long(QWAPI*)(obthis*, unsigned long);

// System class codes. system_object puts one in the upper 16 bits of a class id, above the
// session's system group; 16551 is 0x40A7, so a tab control's id is 0x40A70000 or'ed with that
// group.
constexpr unsigned short kTabClass = 16551, kUserObjectClass = 16491, kEditClass = 16549;

// The codes of the selection notifications the window received, and what it answers to
// TCN_SELCHANGING (non-zero refuses).
std::vector<int>& notified()
{
    // One list shared by the window procedure, which has no way to the fixture, and the tests. It
    // outlives each test, so SetUp empties it, and a test empties it again before a step whose
    // notifications it counts afresh.
    static std::vector<int> codes;
    return codes;
}
// File-wide for the same reason as the list above; SetUp puts it back to 0 so that one test's veto
// does not reach the next.
LRESULT g_refuse = 0;
// The procedure watching_proc stands in front of. open_tabs stores it when it puts the watcher in,
// and TearDown puts it back.
WNDPROC g_window_proc = nullptr;
LRESULT CALLBACK watching_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Only for WM_NOTIFY does lp point at an NMHDR, so nothing is read through it for other
    // messages.
    if (m == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lp);
        // NMHDR::code is unsigned and the TCN_ codes are negative numbers in unsigned form, so the
        // comparison is made on UINT. The list holds them as int, which is why the tests cast the
        // codes they expect.
        if (header->code == static_cast<UINT>(TCN_SELCHANGING) || header->code == static_cast<UINT>(TCN_SELCHANGE))
            notified().push_back(static_cast<int>(header->code));
        // The code is noted before this return, so a refused selection still leaves
        // TCN_SELCHANGING in the list, with no TCN_SELCHANGE after it. The window's own procedure
        // does not see the refused notification.
        if (header->code == static_cast<UINT>(TCN_SELCHANGING) && g_refuse)
            return g_refuse;
    }
    return CallWindowProcA(g_window_proc, w, m, wp, lp);
}

// Opens a window with one tab control and looks at the result from three sides: the tabs the
// control itself answers (tab_texts), the layer's child records (list_texts) and the script
// object's page array (array_texts). Tests change things through a builtin (call, answer), through
// a field assignment (assign, assign_text) or straight in the records, and then compare the sides.
class TabControls : public windowstest::ErrorRecordingWindowTest {
protected:
    void SetUp() override
    {
        // The base comes first. A failed registration ends SetUp with a fatal failure, and the
        // test body is then not run.
        ErrorRecordingWindowTest::SetUp();
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        notified().clear();
        g_refuse = 0;
    }

    // Runs a builtin as a script's call on the object current would: the object made current, the
    // arguments listed and their count passed. The 1 expected from the builtin itself is its
    // status; the value the script would see is fetched afterwards. The argument list points into
    // args, which lives until this function returns.
    OT_DATA_NODE call(Builtin builtin, OB_RTINST* current, std::vector<OT_DATA_NODE> args = {})
    {
        ob_set_curr_rtinst_and_return(s, current);
        ot_set_arglist(s, args.data(), nullptr);
        EXPECT_EQ(builtin(s, static_cast<unsigned long>(args.size())), 1);
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group;
        return ot_take_return_val(s, &group)->node;
    }
    long answer(Builtin builtin, OB_RTINST* current, std::vector<OT_DATA_NODE> args = {})
    {
        const OT_DATA_NODE r = call(builtin, current, std::move(args));
        // A script integer is 16 bits wide, so the low half is sign-extended: data of 0xFFFF comes
        // back as -1, the failure answer the tests look for.
        return static_cast<short>(r.data & 0xFFFF);
    }
    // The value is cut to 16 bits and kept in the node itself, so -1 is stored as 0xFFFF, the form
    // answer reads back.
    static OT_DATA_NODE integer(long v) { return {static_cast<unsigned long>(v) & 0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_INT}; }
    // The node holds the object's address in an unsigned long, which is 32 bits on Windows, so
    // these helpers need a 32-bit build.
    static OT_DATA_NODE object(OB_RTINST* o) { return {reinterpret_cast<unsigned long>(o), OT_FLAGS_APART, 16480}; }
    OT_DATA_NODE text(const char* t)
    {
        // The node holds only an address, so the text is copied into the session's storage, with
        // one byte more for the ending zero.
        char* copy = static_cast<char*>(qwstg_alc(s->storage, std::strlen(t) + 1, nullptr));
        std::strcpy(copy, t);
        return {reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, OT_TYPE_STRING};
    }
    OB_RTINST* system_object(unsigned short code)
    {
        return ob_create_obinst(s, (static_cast<unsigned long>(code) << 16) | s->system_group_id);
    }
    // An array field of objects, as a script's assignment fills it.
    void set_objects(OB_RTINST* o, unsigned long field, unsigned short item_class, const std::vector<OB_RTINST*>& items)
    {
        OB_NARRAY* a = ob_narray_create_dynamic(s, nullptr, (static_cast<unsigned long>(item_class) << 16) | s->system_group_id,
                                                sizeof(OT_DATA_NODE), OT_FLAGS_APART, 0, 0, nullptr);
        for (unsigned k = 0; k < items.size(); ++k) {
            // The element gets a defined state, a null of the item class, before the assignment
            // puts the object into it.
            auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, a, k, true));
            *item = {0, OT_FLAGS_APART | OT_FLAG_NULL, item_class};
            ot_assign_lvalue_obinst(s, item, items[k], 0);
        }
        // A failed ASSERT here leaves only this helper, not the test that called it. The node's
        // own type is read before the node is overwritten, so the field keeps its declared type.
        OT_DATA_NODE* node = ob_get_field_data(s, o, field);
        ASSERT_NE(node, nullptr);
        *node = {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, node->type};
    }
    // Makes a page object with one edit. The field numbers are those the tests assign later: 2
    // visible, 12 enabled, 22 the tab's text, 29 and 30 its colours, 31 its picture. Without a
    // picture field 31 is left untouched, which is not the same as naming a file that is missing.
    OB_RTINST* page(const char* title, const char* picture = nullptr)
    {
        OB_RTINST* p = system_object(kUserObjectClass);
        set(p, 2, 1);
        set(p, 12, 1);
        set_text(p, 22, title);
        if (picture)
            set_text(p, 31, picture);
        // Tab text colour (29) and tab background colour (30), as a compiled page carries them.
        set(p, 29, RGB(0, 0, 128));
        set(p, 30, RGB(200, 210, 220));
        // The edit is what makes a page's state visible to the tests: the page's record has a
        // first_child only once its controls have been made.
        OB_RTINST* edit = system_object(kEditClass);
        set(edit, 2, 1);
        set(edit, 24, 1);
        set(edit, 6, 60);
        set(edit, 7, 20);
        set(edit, 8, 10);
        set_objects(p, 17, 16488, {edit});
        return p;
    }
    // A window with a tab control of the pages titled, opened; the window watched for the
    // selection notifications.
    void open_tabs(const std::vector<const char*>& titles, bool on_demand = false, long selected_tab = 1,
                   const std::vector<const char*>& pictures = {})
    {
        // Field 34 is the create-on-demand switch. Field 37 is the selected tab counted from 1,
        // while the control's own messages count from 0.
        window = window_with(
            0, {{0, kTabClass, 10, 10, 300, 200, 10, 12, 0, nullptr, {{34, on_demand ? 1 : 0}, {37, selected_tab}}}});
        unsigned long count = 0;
        // On the window, field 22 is the array of its controls; on a page the same number is the
        // tab's text. The tab control is the one control here, hence the count of 1.
        OB_NARRAY* controls = ob_get_array_field(s, window, 22, &count);
        ASSERT_EQ(count, 1u);
        tab_object = static_cast<OB_RTINST*>(ot_node_ptr(static_cast<OT_DATA_NODE*>(ob_narray_item(s, controls, 0, false))));
        // Some tests call open_tabs several times, and the page list has to be that of the latest
        // window.
        pages.clear();
        for (size_t k = 0; k < titles.size(); ++k)
            pages.push_back(page(titles[k], k < pictures.size() ? pictures[k] : nullptr));
        // The pages must be in the tab object's array before FN_WndOpen, because the open is what
        // makes their tabs.
        set_objects(tab_object, 13, kUserObjectClass, pages);
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        // The record exists only once the window is open, so the lookup comes after it.
        tab = FN_CtlFromObInst(s, tab_object);
        ASSERT_NE(tab, nullptr);
        watched = window_of(window);
        // The watcher goes in after the open, so notifications sent during it are not in the list.
        // The initial selection is queued and comes later, so it is noted once serve_queue runs.
        g_window_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(watched, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watching_proc)));
    }
    // By its window, not its object: a test that destroys the window destroys the object with it.
    void TearDown() override
    {
        // watched is null unless open_tabs came to its end, so a procedure left over from an
        // earlier test is not put on a window. The original goes back before the base class's
        // teardown.
        if (watched && IsWindow(watched) && g_window_proc)
            SetWindowLongPtrA(watched, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_window_proc));
        ErrorRecordingWindowTest::TearDown();
    }
    std::string tab_text(long k)
    {
        // Large enough for the 200-character text of the moved-tab test; a shorter buffer would
        // cut the text and hide whether the tab had kept it.
        char buffer[512] = "";
        QWTCITEM item = {};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        SendMessageA(tab->hwnd, TCM_GETITEMA, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    // The texts are joined without a separator, so with one-letter titles the result is the order
    // itself, such as "BAC".
    std::string tab_texts()
    {
        std::string out;
        const long n = static_cast<long>(SendMessageA(tab->hwnd, TCM_GETITEMCOUNT, 0, 0));
        for (long k = 0; k < n; ++k)
            out += tab_text(k);
        return out;
    }
    // The pages' texts in child-list order, with each page's tab index checked against its place.
    std::string list_texts()
    {
        // The index check is an EXPECT, so the walk goes on after a mismatch and the text so far
        // shows where it was. A page without text adds "?" and still takes its place.
        std::string out;
        long k = 0;
        for (CTLDATA* r = tab->first_child; r; r = r->next_sibling, ++k) {
            out += r->text ? r->text : "?";
            EXPECT_EQ(static_cast<long*>(r->runtime_data)[FN_PAGE_TAB_INDEX], k) << out;
        }
        return out;
    }
    // Goes from each object in field 13 to its record and takes the text there, so an array left
    // in the old order shows up against list_texts. An element without a record or text gives "?".
    std::string array_texts()
    {
        std::string out;
        unsigned long count = 0;
        OB_NARRAY* a = ob_get_array_field(s, tab_object, 13, &count);
        for (unsigned long k = 0; a && k < count; ++k) {
            auto* n = static_cast<OT_DATA_NODE*>(ob_narray_item(s, a, k, false));
            CTLDATA* r = FN_CtlFromObInst(s, static_cast<OB_RTINST*>(ot_node_ptr(n)));
            out += r && r->text ? r->text : "?";
        }
        return out;
    }
    // Counted from 0, unlike field 37 and the builtins' integer arguments: tab 2 of a script is 1
    // here.
    long selected() { return static_cast<long>(SendMessageA(tab->hwnd, TCM_GETCURSEL, 0, 0)); }
    // What the window's activation queued (the tab control's initial selection) carried out.
    void serve_queue() { ob_run_dispatch_loop(s, 1, 1); }
    // A field assigned as a script assigns it: the value, then the window layer told.
    void assign(OB_RTINST* o, unsigned long field, long value)
    {
        set(o, field, value);
        update(o, field);
    }
    void assign_text(OB_RTINST* o, unsigned long field, const char* value)
    {
        set_text(o, field, value);
        update(o, field);
    }
    void update(OB_RTINST* o, unsigned long field)
    {
        // The running flag is raised for the update alone and then gets its earlier value back,
        // not 0, so a caller that had raised it is not disturbed.
        const long running = rec->running;
        rec->running = 1;
        FN_FieldUpdate(s, o, field, 0);
        rec->running = running;
    }
    QWTCITEM tab_item(long k, UINT mask)
    {
        // Static because the returned item points into them after the function has ended. The next
        // call overwrites both, so a result has to be used before another item is fetched.
        static char text[64], tip[64];
        // Emptied on each call, so that an answer the control does not fill in reads as empty and
        // not as the previous item's text.
        text[0] = tip[0] = 0;
        QWTCITEM item = {};
        item.mask = mask;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        item.pszTipText = tip;
        item.cchTipTextMax = sizeof tip;
        SendMessageA(tab->hwnd, TCM_GETITEMA, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&item));
        return item;
    }
    // A page's window rectangle in its tab control's client area.
    RECT page_rect(long k)
    {
        RECT r;
        GetWindowRect(page_record(k)->hwnd, &r);
        // A RECT is passed as two points, its top left and bottom right corners, taken from the
        // screen (the null window) to the tab control's client area.
        MapWindowPoints(nullptr, tab->hwnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    CTLDATA* page_record(long k)
    {
        // k counts from 0 along the child list; a k past the last page gives null.
        CTLDATA* r = tab->first_child;
        while (r && k-- > 0)
            r = r->next_sibling;
        return r;
    }
    // Reads the run-time words of a page (its tab index, whether its controls are made). The
    // colours and the tip are in class_data and are not reached by this.
    static long word(const CTLDATA* r, int k) { return static_cast<const long*>(r->runtime_data)[k]; }

    OB_RTINST* window = nullptr;
    HWND watched = nullptr;  // the window open_tabs watches
    OB_RTINST* tab_object = nullptr;
    CTLDATA* tab = nullptr;
    std::vector<OB_RTINST*> pages;
    // A member and not a local of the test that uses it, because members live through TearDown,
    // where the session ends and a reference to this variable may still be in use.
    OT_DATA_NODE variable_ = {};
};

TEST_F(TabControls, PagesGetTheirTabsInOrder)
{
    open_tabs({"A", "B", "C"});
    EXPECT_EQ(tab_texts(), "ABC");
    EXPECT_EQ(list_texts(), "ABC");
    // Create-on-demand is off here, so each page has its controls straight after the open, even
    // the two that are not shown.
    for (long k = 0; k < 3; ++k) {
        EXPECT_EQ(word(page_record(k), FN_PAGE_IS_PAGE), 1);
        EXPECT_EQ(word(page_record(k), FN_PAGE_CONTROLS_MADE), 1);
        EXPECT_NE(page_record(k)->first_child, nullptr) << "its edit";
    }
    EXPECT_TRUE(IsWindowVisible(page_record(0)->hwnd));
    EXPECT_FALSE(IsWindowVisible(page_record(1)->hwnd)) << "only the selected tab's page shows";
}

TEST_F(TabControls, APagesTabTakesItsColoursAtCreation)
{
    open_tabs({"A", "B"});
    for (long k = 0; k < 2; ++k) {
        const QWTCITEM item = tab_item(k, QWTCIF_BACKCOLOR | QWTCIF_TABCOLOR | QWTCIF_TEXTCOLOR);
        EXPECT_EQ(item.text_colour, RGB(0, 0, 128)) << k;
        EXPECT_EQ(item.backdrop, RGB(200, 210, 220)) << k;
        // One page field, the tab background colour, fills two colours of the item: the backdrop
        // and the tab colour.
        EXPECT_EQ(item.tab_colour, RGB(200, 210, 220)) << k;
    }
}

TEST_F(TabControls, TheOpenedWindowSelectsTheTabOfItsSelectedFieldAndPagesFollowTheTabsSize)
{
    open_tabs({"A", "B", "C"}, false, 2);
    // Field 37 is 2, so index 1 is wanted, but the selection is only queued at this point;
    // serve_queue carries it out.
    EXPECT_NE(selected(), 1) << "selected once the window's creation is over";
    serve_queue();
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(notified(), (std::vector<int>{static_cast<int>(TCN_SELCHANGING), static_cast<int>(TCN_SELCHANGE)}));
    EXPECT_TRUE(IsWindowVisible(page_record(1)->hwnd));
    EXPECT_FALSE(IsWindowVisible(page_record(0)->hwnd));
    EXPECT_EQ(ob_get_int_field(s, tab_object, 37), 2);

    // The tab control sized: its size written back (the tests' units are pixels), every page in
    // the display area the control answers for its new client rectangle.
    MoveWindow(tab->hwnd, 10, 10, 360, 240, TRUE);
    EXPECT_EQ(ob_get_int_field(s, tab_object, 6), 360);
    EXPECT_EQ(ob_get_int_field(s, tab_object, 7), 240);
    // The rectangle is the size given to MoveWindow. With FALSE, TCM_ADJUSTRECT turns a control's
    // rectangle into the display area left beside the tabs.
    RECT area = {0, 0, 360, 240};
    SendMessageA(tab->hwnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    // An empty display area would let pages without any height pass the comparisons below.
    ASSERT_LT(area.top, area.bottom);
    for (long k = 0; k < 3; ++k) {
        const RECT r = page_rect(k);
        EXPECT_EQ(r.left, area.left) << k;
        EXPECT_EQ(r.top, area.top) << k;
        EXPECT_EQ(r.right, area.right) << k;
        EXPECT_EQ(r.bottom, area.bottom) << k;
    }
}

TEST_F(TabControls, AnInitialSelectionBeyondTheTabsSelectsTheFirst)
{
    open_tabs({"A", "B"}, false, 5);
    serve_queue();
    EXPECT_EQ(selected(), 0);
    EXPECT_TRUE(IsWindowVisible(page_record(0)->hwnd));
    EXPECT_FALSE(IsWindowVisible(page_record(1)->hwnd));
}

TEST_F(TabControls, AssigningTheSelectedTabSelectsItOrIsPutRight)
{
    open_tabs({"A", "B", "C"});
    serve_queue();
    assign(tab_object, 37, 3);
    EXPECT_EQ(selected(), 2);
    EXPECT_TRUE(IsWindowVisible(page_record(2)->hwnd));
    EXPECT_EQ(ob_get_int_field(s, tab_object, 37), 3);
    // Outside 1 to the count: the object takes the current tab again, nothing is selected.
    for (long wrong : {0L, 4L, -1L}) {
        // Emptied in each round so that the check below sees only this assignment. With three
        // tabs, 4 is the first number past the end and 0 the first one before the start.
        notified().clear();
        assign(tab_object, 37, wrong);
        EXPECT_EQ(ob_get_int_field(s, tab_object, 37), 3) << wrong;
        EXPECT_EQ(selected(), 2) << wrong;
        EXPECT_TRUE(notified().empty()) << wrong;
    }
    // A refused selection leaves the tab where it was.
    g_refuse = 1;
    assign(tab_object, 37, 1);
    EXPECT_EQ(selected(), 2);
}

TEST_F(TabControls, TurningCreateOnDemandOffMakesEveryPagesControls)
{
    // Made on demand, so page B, which has not been selected, starts without its edit; the
    // assignment of 0 to field 34 must then make what is missing on all three pages.
    open_tabs({"A", "B", "C"}, true);
    EXPECT_EQ(page_record(1)->first_child, nullptr);
    assign(tab_object, 34, 0);
    for (long k = 0; k < 3; ++k)
        EXPECT_NE(page_record(k)->first_child, nullptr) << k;
    EXPECT_EQ(static_cast<long*>(tab->class_data)[FN_TAB_CREATE_ON_DEMAND], 0);
}

TEST_F(TabControls, PageFieldAssignmentsReachTheirTab)
{
    open_tabs({"A", "B"});
    serve_queue();
    OB_RTINST* p = pages[1];
    assign_text(p, 22, "Bee");
    EXPECT_STREQ(tab_item(1, TCIF_TEXT).pszText, "Bee");
    assign(p, 29, RGB(10, 20, 30));
    // The expected colour goes through the same FN_ColorResolve, so the check holds whatever form
    // that function gives a colour.
    EXPECT_EQ(tab_item(1, QWTCIF_TEXTCOLOR).text_colour, FN_ColorResolve(RGB(10, 20, 30)));
    assign(p, 30, RGB(40, 50, 60));
    EXPECT_EQ(tab_item(1, QWTCIF_BACKCOLOR).backdrop, FN_ColorResolve(RGB(40, 50, 60)));
    assign_text(p, 33, "the second page");
    EXPECT_STREQ(tab_item(1, QWTCIF_TIPTEXT).pszTipText, "the second page");
    assign(p, 12, 0);
    // The sense turns round on the way: field 12 says enabled, the item's flag says disabled, so 0
    // in the field sets the flag.
    EXPECT_TRUE(tab_item(1, QWTCIF_DISABLED).disabled);
    EXPECT_FALSE(IsWindowEnabled(page_record(1)->hwnd));
    assign(p, 2, 0);
    EXPECT_FALSE(tab_item(1, QWTCIF_VISIBLE).visible);
    assign(p, 2, 1);
    EXPECT_TRUE(tab_item(1, QWTCIF_VISIBLE).visible);
    // A hidden page whose tab is the selected one is hidden with it.
    assign(pages[0], 2, 0);
    EXPECT_FALSE(tab_item(0, QWTCIF_VISIBLE).visible);
    EXPECT_FALSE(IsWindowVisible(page_record(0)->hwnd));
}

TEST_F(TabControls, ShowAndHideOfAPageGoThroughItsTab)
{
    open_tabs({"A", "B"});
    serve_queue();
    // The page itself is the current object for the builtin, which has to find the tab from it.
    EXPECT_EQ(answer(fnHide, pages[0]), 1);
    EXPECT_FALSE(tab_item(0, QWTCIF_VISIBLE).visible);
    EXPECT_FALSE(IsWindowVisible(page_record(0)->hwnd)) << "the selected tab's page";
    EXPECT_EQ(ob_get_int_field(s, pages[0], 2), 0);
    EXPECT_EQ(answer(fnHide, pages[1]), 1);
    EXPECT_FALSE(tab_item(1, QWTCIF_VISIBLE).visible);
    EXPECT_EQ(answer(fnShow, pages[1]), 1);
    EXPECT_TRUE(tab_item(1, QWTCIF_VISIBLE).visible);
    EXPECT_FALSE(IsWindowVisible(page_record(1)->hwnd)) << "not the selected tab: its page stays hidden";
}

// The key state of the thread for the next key message: Ctrl, with Shift when asked.
void hold_keys(bool shift)
{
    // SetKeyboardState replaces the thread's whole key table, so each key not named here reads as
    // up. The high bit, 0x80, is what marks a key as held down.
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    if (shift)
        keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
}
void release_keys()
{
    // Without this Ctrl would stay down for the thread, and later key messages would be taken as
    // Ctrl combinations.
    BYTE keys[256] = {};
    SetKeyboardState(keys);
}

TEST_F(TabControls, CtrlTabFlipsToTheNextVisibleEnabledPage)
{
    // from and to are tab indexes counted from 0, and shift goes backwards. In the case {1, true,
    // {0}, {}, 2} the step back from B meets the hidden A, wraps round past the start and ends on
    // C.
    const struct {
        long from;
        bool shift;
        std::vector<long> hidden, disabled;
        long to;
    } cases[] = {
        {0, false, {}, {}, 1},      {2, false, {}, {}, 0},     {0, true, {}, {}, 2},
        {0, false, {1}, {}, 2},     {0, false, {}, {1}, 2},    {1, true, {0}, {}, 2},
        {0, false, {1}, {2}, 0},  // every other page hidden or disabled: the current one again
    };
    for (const auto& c : cases) {
        // A new window for each case, so that pages hidden or disabled by one case are not so in
        // the next.
        open_tabs({"A", "B", "C"});
        serve_queue();
        // TCM_SETCURSEL sets the starting tab without the selection notifications, so the parent
        // is not asked here.
        SendMessageA(tab->hwnd, TCM_SETCURSEL, static_cast<WPARAM>(c.from), 0);
        for (long k : c.hidden) {
            // The style is changed in the record, not in the object's field; the call with the
            // field's number (2 visible, 12 enabled) then passes the change on to the tab.
            page_record(k)->style &= ~static_cast<DWORD>(WS_VISIBLE);
            FN_TabUpdatePage(s, page_record(k), 2);
        }
        for (long k : c.disabled) {
            page_record(k)->style |= WS_DISABLED;
            FN_TabUpdatePage(s, page_record(k), 12);
        }
        hold_keys(c.shift);
        // The record handed over is the edit's, so the tab control has to be found by going up
        // through the page. The answer is 1 even when the only page left is the current one.
        EXPECT_EQ(FN_TabCycle(page_record(c.from)->first_child), 1) << c.from;
        release_keys();
        EXPECT_EQ(selected(), c.to) << c.from << (c.shift ? " back" : "");
    }
}

TEST_F(TabControls, CtrlTabInAnEditOfAPageReachesItsTabControl)
{
    open_tabs({"A", "B"});
    serve_queue();
    HWND edit = page_record(0)->first_child->hwnd;
    SetFocus(edit);
    hold_keys(false);
    // WM_KEYDOWN carries only the Tab key; that Ctrl is held comes from the key table set just
    // before, so the two must stay in this order.
    SendMessageA(edit, WM_KEYDOWN, VK_TAB, 0);
    release_keys();
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(notified(), (std::vector<int>{static_cast<int>(TCN_SELCHANGING), static_cast<int>(TCN_SELCHANGE),
                                            static_cast<int>(TCN_SELCHANGING), static_cast<int>(TCN_SELCHANGE)}))
        << "the opening selection, then the flip";
    // A window without a tab control, and a tab control of one page, flip nothing.
    CTLDATA alone = {};
    // An all-zero record has no parent to climb to and is no tab control itself.
    EXPECT_EQ(FN_TabCycle(&alone), 0);
    open_tabs({"A"});
    EXPECT_EQ(FN_TabCycle(tab), 0);
}

TEST_F(TabControls, TheStyleAndFlagFieldsFillTheRecordAndReachTheControl)
{
    // Fields of the fill: the styles, the alignment and the flag word, one table.
    const struct {
        unsigned long field;
        long value;
        DWORD style;          // bits expected set in the record's style
        unsigned long flags;  // the flag word (fields 29 and 30 are on unless the case says)
    } cases[] = {
        {24, 1, 0x0400, 0}, {25, 1, 0x0200, 0}, {26, 1, 0x0800, 0}, {27, 1, 0x1000, 0},
        {28, 1, 0, 0x08000000}, {29, 0, 0, 0x01000000}, {30, 0, 0, 0x02000000}, {31, 1, 0, 0x00200000},
        {32, 1, 0, 0x04000000}, {33, 1, 0, 0x00800000}, {35, 3, 0, 0x00040000}, {35, 6, 0, 0x10080000},
        {35, 9, 0, 0}, {36, 0, 0x20, 0}, {36, 2, 0, 0x00400000},
    };
    for (const auto& c : cases) {
        // Fields that every case starts with. 29 and 30 set a flag when they are 0, so they are
        // kept at 1. Field 36 is kept at 1 because 0 sets style bit 0x20 and 2 sets flag
        // 0x00400000, which the other cases expect clear.
        std::vector<std::pair<unsigned long, long>> fields = {{29, 1}, {30, 1}, {36, 1}};
        bool replaced = false;
        // A case about one of the starting fields replaces its value in place, so that no field is
        // listed twice: {36, 0} gives 29=1, 30=1, 36=0, while {35, 6} is added as a fourth entry.
        for (auto& f : fields)
            if (f.first == c.field) {
                f.second = c.value;
                replaced = true;
            }
        if (!replaced)
            fields.push_back({c.field, c.value});
        window = window_with(0, {{0, kTabClass, 10, 10, 300, 200, 10, 12, 0, nullptr, fields}});
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        unsigned long count = 0;
        OB_NARRAY* controls = ob_get_array_field(s, window, 22, &count);
        auto* o = static_cast<OB_RTINST*>(ot_node_ptr(static_cast<OT_DATA_NODE*>(ob_narray_item(s, controls, 0, false))));
        CTLDATA* r = FN_CtlFromObInst(s, o);
        ASSERT_NE(r, nullptr);
        // 0x1E20 is the five style bits of the table together (0x1000, 0x0800, 0x0400, 0x0200 and
        // 0x20), so a bit set by the wrong field fails as well as one that is missing.
        EXPECT_EQ(r->style & 0x1E20, c.style) << c.field << "=" << c.value;
        EXPECT_EQ(static_cast<unsigned long>(static_cast<long*>(r->class_data)[FN_TAB_FLAGS]), c.flags)
            << c.field << "=" << c.value;
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(r->hwnd, GWL_STYLE)) & 0x1E20, c.style) << "the control's own";
        DestroyWindow(window_of(window));
    }
    // An alignment outside 0 to 2 is written back as 0 and aligns as 0 does.
    window = window_with(0, {{0, kTabClass, 10, 10, 300, 200, 10, 12, 0, nullptr, {{36, 7}}}});
    ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
    unsigned long count = 0;
    OB_NARRAY* controls = ob_get_array_field(s, window, 22, &count);
    auto* o = static_cast<OB_RTINST*>(ot_node_ptr(static_cast<OT_DATA_NODE*>(ob_narray_item(s, controls, 0, false))));
    EXPECT_EQ(ob_get_int_field(s, o, 36), 0);
    EXPECT_EQ(FN_CtlFromObInst(s, o)->style & 0x20, 0x20u);
}

TEST_F(TabControls, AssignedStylesAndFlagsReachTheControlAndItsPagesFollow)
{
    open_tabs({"A", "B"});
    serve_queue();
    // A lambda so that the flag word is read anew at each check, while before keeps the value from
    // ahead of the assignments.
    auto words = [&] { return static_cast<unsigned long>(static_cast<long*>(tab->class_data)[FN_TAB_FLAGS]); };
    const unsigned long before = words();
    assign(tab_object, 31, 1);
    EXPECT_EQ(words(), before | 0x00200000);
    assign(tab_object, 31, 0);
    // Back to exactly the earlier word: turning a flag off must clear its own bit and leave the
    // others.
    EXPECT_EQ(words(), before);
    assign(tab_object, 26, 1);
    EXPECT_EQ(tab->style & 0x0800, 0x0800u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(tab->hwnd, GWL_STYLE)) & 0x0800, 0x0800u) << "told by the flag message";
    // The tabs moved to the bottom: the pages follow the display area.
    assign(tab_object, 35, 3);
    EXPECT_EQ(words() & 0x10170000, 0x00040000u);
    RECT client;
    GetClientRect(tab->hwnd, &client);
    RECT area = client;
    SendMessageA(tab->hwnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    const RECT page = page_rect(0);
    EXPECT_EQ(page.top, area.top);
    EXPECT_EQ(page.bottom, area.bottom);
    EXPECT_LT(area.bottom, client.bottom - 4) << "the tabs take the bottom";
    assign(tab_object, 36, 5);
    EXPECT_EQ(ob_get_int_field(s, tab_object, 36), 0) << "written back";
    EXPECT_EQ(tab->style & 0x20, 0x20u);
}

TEST_F(TabControls, MoveTabKeepsTabsPagesIndexesAndArrayInStep)
{
    // Places count from 1, and the moved tab goes in front of the one that had the place to. From
    // "ABC", {1, 3} puts A before C and gives "BAC"; {1, 4}, one past the last, puts it at the
    // end, as 0 does. There is no tab 4 to move, so the last case answers -1 and changes nothing.
    const struct {
        long from, to;
        long answer;
        const char* order;
    } cases[] = {
        {1, 3, 1, "BAC"}, {1, 4, 1, "BCA"}, {1, 0, 1, "BCA"}, {3, 1, 1, "CAB"}, {4, 1, -1, "ABC"},
    };
    for (const auto& c : cases) {
        open_tabs({"A", "B", "C"});
        // Index 1 is selected before each move; afterwards it may belong to another page, since
        // the selection stays with the number.
        SendMessageA(tab->hwnd, TCM_SETCURSEL, 1, 0);
        EXPECT_EQ(answer(fnTCMoveTab, tab_object, {integer(c.from), integer(c.to)}), c.answer) << c.from << "," << c.to;
        EXPECT_EQ(tab_texts(), c.order) << c.from << "," << c.to;
        EXPECT_EQ(list_texts(), c.order);
        EXPECT_EQ(array_texts(), c.order);
        EXPECT_EQ(selected(), 1) << "the same number stays selected";
    }
}

TEST_F(TabControls, AMovedTabKeepsItsWholeTextAndItsTip)
{
    const std::string long_text(200, 'x');
    open_tabs({long_text.c_str(), "B", "C"});
    CTLDATA* first = page_record(0);
    char* tip = qwstg_strdup(s->storage, "the first page", nullptr);
    // The tip is written only into the page's record and the control is not told, so the tip read
    // after the move must have come from the record.
    static_cast<long*>(first->class_data)[FN_PAGE_TIP_TEXT] = reinterpret_cast<long>(tip);
    ASSERT_EQ(answer(fnTCMoveTab, tab_object, {integer(1), integer(3)}), 1);
    // Moved from place 1 to in front of the third tab, the long text is now at index 1.
    EXPECT_EQ(tab_text(1), long_text);
    char got[64] = "";
    QWTCITEM item = {};
    item.mask = QWTCIF_TIPTEXT;
    item.pszTipText = got;
    item.cchTipTextMax = sizeof got;
    SendMessageA(tab->hwnd, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(got, "the first page");
}

TEST_F(TabControls, SelectTabAsksTheParentAndShowsThePage)
{
    open_tabs({"A", "B", "C"});
    // The queue is not served in this test, so the starting tab is set directly.
    SendMessageA(tab->hwnd, TCM_SETCURSEL, 0, 0);
    // Refused by the parent: still 1, the selection stays and no change is told.
    g_refuse = 1;
    EXPECT_EQ(answer(fnTCSelectTab, tab_object, {integer(2)}), 1);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(notified(), (std::vector<int>{static_cast<int>(TCN_SELCHANGING)}));
    // The layer's own function counts from 0 and reports the refusal as -1, while the builtin
    // above answers 1 for the same refusal. This second attempt adds to the list, which is why it
    // is emptied next.
    EXPECT_EQ(FN_TabSetCurSel(s, tab, 1), -1);

    g_refuse = 0;
    notified().clear();
    EXPECT_EQ(answer(fnTCSelectTab, tab_object, {integer(2)}), 1);
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(notified(), (std::vector<int>{static_cast<int>(TCN_SELCHANGING), static_cast<int>(TCN_SELCHANGE)}));
    EXPECT_EQ(ob_get_int_field(s, tab_object, 37), 2);
    EXPECT_TRUE(IsWindowVisible(page_record(1)->hwnd));
    EXPECT_FALSE(IsWindowVisible(page_record(0)->hwnd));

    // By object, by class name (without regard to case), and what matches nothing.
    EXPECT_EQ(answer(fnTCSelectTab, tab_object, {object(pages[2])}), 1);
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(answer(fnTCSelectTab, tab_object, {text("UserObject")}), 1);
    EXPECT_EQ(selected(), 0) << "the first page of that class";
    EXPECT_EQ(answer(fnTCSelectTab, tab_object, {text("nosuchpage")}), -1);
    EXPECT_EQ(answer(fnTCSelectTab, tab_object, {integer(4)}), -1);
    EXPECT_EQ(answer(fnTCSelectTab, tab_object, {object(window)}), -1);
}

TEST_F(TabControls, PagesCreatedOnDemand)
{
    open_tabs({"A", "B", "C"}, true);
    // The first page is among them: its selection is still queued, so even its controls are not
    // made yet.
    for (OB_RTINST* p : pages) {
        const OT_DATA_NODE r = call(fnPageCreated, p);
        EXPECT_EQ(r.type, OT_TYPE_BOOL);
        EXPECT_EQ(r.data & 0xFFFF, 0u) << "never shown";
    }
    EXPECT_EQ(page_record(1)->first_child, nullptr);
    EXPECT_EQ(answer(fnCreatePage, pages[1]), 1);
    EXPECT_NE(page_record(1)->first_child, nullptr);
    EXPECT_EQ(call(fnPageCreated, pages[1]).data & 0xFFFF, 1u);
    EXPECT_EQ(answer(fnCreatePage, pages[1]), -1) << "its controls exist";
    // Selecting a page makes its controls once, with its constructor.
    EXPECT_EQ(answer(fnTCSelectTab, tab_object, {integer(3)}), 1);
    EXPECT_EQ(call(fnPageCreated, pages[2]).data & 0xFFFF, 1u);
    EXPECT_EQ(word(page_record(2), FN_PAGE_CONSTRUCTED), 1);
    // The record of the edit is remembered, because a page made a second time would have a
    // different child even though it looked the same.
    CTLDATA* made = page_record(2)->first_child;
    EXPECT_EQ(answer(fnTCSelectTab, tab_object, {integer(1)}), 1);
    EXPECT_EQ(answer(fnTCSelectTab, tab_object, {integer(3)}), 1);
    EXPECT_EQ(page_record(2)->first_child, made) << "made once";
    // The switch turned off: every page's controls.
    FN_TabCreateAllPages(s, tab);
    EXPECT_NE(page_record(0)->first_child, nullptr);
    EXPECT_EQ(answer(fnCreatePage, window_object(0, false)), -1) << "no page";
}

TEST_F(TabControls, PageChangesReachTheirTab)
{
    open_tabs({"A", "B"});
    CTLDATA* p = page_record(1);
    auto* words = static_cast<long*>(p->class_data);
    auto read = [&](UINT mask) {
        QWTCITEM item = {};
        static char text[64], tip[64];
        text[0] = tip[0] = 0;
        item.mask = mask;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        item.pszTipText = tip;
        item.cchTipTextMax = sizeof tip;
        SendMessageA(tab->hwnd, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
        return item;
    };
    // These changes are made in the page's record and then announced by field number, so
    // FN_TabUpdatePage is tested without the field assignment in front of it.
    p->style &= ~static_cast<DWORD>(WS_VISIBLE);
    FN_TabUpdatePage(s, p, 2);
    EXPECT_FALSE(read(QWTCIF_VISIBLE).visible);
    p->style |= WS_DISABLED;
    FN_TabUpdatePage(s, p, 12);
    EXPECT_TRUE(read(QWTCIF_DISABLED).disabled);
    p->text = qwstg_strdup(s->storage, "Bee", nullptr);
    FN_TabUpdatePage(s, p, 22);
    EXPECT_STREQ(read(TCIF_TEXT).pszText, "Bee");
    words[FN_PAGE_TAB_TEXT_COLOUR] = RGB(10, 20, 30);
    FN_TabUpdatePage(s, p, 29);
    EXPECT_EQ(read(QWTCIF_TEXTCOLOR).text_colour, FN_ColorResolve(RGB(10, 20, 30)));
    words[FN_PAGE_TAB_BACK_COLOUR] = RGB(40, 50, 60);
    FN_TabUpdatePage(s, p, 30);
    const QWTCITEM colours = read(QWTCIF_BACKCOLOR | QWTCIF_TABCOLOR);
    EXPECT_EQ(colours.backdrop, FN_ColorResolve(RGB(40, 50, 60)));
    EXPECT_EQ(colours.tab_colour, FN_ColorResolve(RGB(40, 50, 60)));
    words[FN_PAGE_TIP_TEXT] = reinterpret_cast<long>(qwstg_strdup(s->storage, "tip", nullptr));
    FN_TabUpdatePage(s, p, 33);
    EXPECT_STREQ(read(QWTCIF_TIPTEXT).pszTipText, "tip");
    EXPECT_EQ(FN_TabUpdatePage(s, p, 5), 0) << "a field its tab does not show";
    // The page was hidden in the first step, and neither the updates since nor the refused field
    // may have made its tab visible again.
    EXPECT_EQ(read(TCIF_TEXT | QWTCIF_VISIBLE).visible, FALSE) << "left as it was";
}

TEST_F(TabControls, PagesTabsShowTheirPicturesWithNotFoundForAMissingOne)
{
    // "NotFound!" is a resource of the built runtime library.
    HMODULE runtime = LoadLibraryExA("qwcore.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Loaded as a data file the library serves only its resources; none of its code is run.
    ASSERT_NE(runtime, nullptr);
    const HINSTANCE own = rec->runtime_instance;
    // Changed only around the open, where the pictures are loaded, and put back before anything
    // else uses the instance.
    rec->runtime_instance = runtime;
    const std::string red = qw_test::write_bitmap_file("tabs", "red.bmp", 5, 4, RGB(255, 0, 0));
    // No file is written under this name, so the third page's picture cannot be loaded.
    const std::string missing = red + ".missing";
    open_tabs({"A", "B", "C"}, false, 1, {red.c_str(), nullptr, missing.c_str()});
    rec->runtime_instance = own;
    // The file is gone before the checks, so what follows reads only what the open has already
    // taken into the image list.
    DeleteFileA(red.c_str());

    auto list = reinterpret_cast<QWImageList>(SendMessageA(tab->hwnd, TCM_GETIMAGELIST, 0, 0));
    ASSERT_NE(list, nullptr);
    // Three pages but two images: the red picture and the replacement for the missing one. The
    // page without a picture takes no place in the list, so its neighbour's index is 1 and not 2.
    EXPECT_EQ(QWImageList_GetImageCount(list), 2);
    int x = 0, y = 0;
    QWImageList_GetIconSize(list, &x, &y);
    EXPECT_EQ(x, 5) << "the first picture's own size";
    EXPECT_EQ(y, 4);
    EXPECT_EQ(tab_item(0, TCIF_IMAGE).iImage, 0);
    EXPECT_EQ(tab_item(1, TCIF_IMAGE).iImage, -1) << "a page without a picture";
    EXPECT_EQ(tab_item(2, TCIF_IMAGE).iImage, 1) << "NotFound! in the missing picture's place";
    // The window goes before the library it took a resource from. TearDown then finds a handle
    // that is no longer a window and leaves it alone.
    DestroyWindow(window_of(window));
    FreeLibrary(runtime);
}

// Under the heap's fill switch the window's object, gone with the window the test destroyed, reads
// as filled bytes: the fixture's end does not read it.
TEST(TabControlsUnderTheFillSwitch, ATestThatDestroysItsWindowEndsCleanly)
{
    // The last argument names the test above by suite and name, so a renaming there has to be
    // carried over here.
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "TabControls.PagesTabsShowTheirPicturesWithNotFoundForAMissingOne"),
              0u);
}

TEST_F(TabControls, OpenTabAndCloseTab)
{
    open_tabs({"A", "B"});
    // The variable the page goes into refers to it until the session ends, as a script's does.
    OT_DATA_NODE& variable = variable_;
    // The variable starts as a null reference to a user object; the builtin fills it through the
    // by-reference argument built from its address.
    variable = {0, OT_FLAGS_APART | OT_FLAG_NULL, kUserObjectClass};
    OT_REFPAK* pack = ot_build_simple_refpak(s, &variable, static_cast<unsigned short>(session.app_class & 0xFFFF));
    const OT_DATA_NODE ref = {reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, kUserObjectClass};
    // The arguments in order: the variable for the page, the string parameter, the class name to
    // create and the place, counted from 1.
    EXPECT_EQ(answer(fnTCOpenTabWithParm, tab_object, {ref, text("for the page"), text("userobject"), integer(1)}), 1);
    OT_DATA_NODE* parm = ob_get_field_data(s, rec->message_object, FN_MSG_FIELD_STRING_PARM);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(parm)), "for the page");
    // Fatal, because the next line takes the object's address out of the variable.
    ASSERT_FALSE(ot_node_is_null(&variable));
    auto* opened = static_cast<OB_RTINST*>(ot_node_ptr(&variable));
    CTLDATA* r = FN_CtlFromObInst(s, opened);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(page_record(0), r) << "opened at the end and moved first";
    EXPECT_EQ(word(r, FN_PAGE_TAB_INDEX), 0);
    EXPECT_EQ(SendMessageA(tab->hwnd, TCM_GETITEMCOUNT, 0, 0), 3);
    // The first character belongs to the opened page, whose text this test does not set; the two
    // pages after it must have kept their order.
    EXPECT_EQ(list_texts().substr(1), "AB");

    // A page of another tab control is refused; a close renumbers the rest.
    OB_RTINST* other_tab = system_object(kTabClass);
    EXPECT_EQ(answer(fnTCCloseTab, other_tab, {object(pages[0])}), -1);
    EXPECT_EQ(answer(fnTCCloseTab, tab_object, {object(pages[0])}), 1);
    EXPECT_EQ(SendMessageA(tab->hwnd, TCM_GETITEMCOUNT, 0, 0), 2);
    // Called for the index check inside it; the text is not needed. With A closed, the opened page
    // must be at 0 and B at 1.
    list_texts();
    EXPECT_EQ(tab_text(1), "B");
}

}  // namespace
