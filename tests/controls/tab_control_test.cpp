// The tab control "QWTabControl32_90": its class, the flags word beside the style, selection by
// message and by key with the notifications and their veto, deleting, the extended item's fields
// and the refusal of structures that cannot be read, the stored sizes, images and paddings, and
// the decision whether themes may be used.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/controls.h"
#include "controls/testing.h"

namespace {

// The control's child id. make() passes it in the menu argument, and parent_proc expects it back
// both in WM_NOTIFY's wParam and in the header's idFrom.
constexpr int kId = 9;

// One notification as the parent saw it: the code and, for selections, the two indices; for
// TCN_KEYDOWN the key in `previous`.
struct Note {
    UINT code;
    // Both indices stay 0 for codes that carry none, so a short initializer such as {NM_CLICK}
    // compares equal to what parent_proc records.
    int previous = 0;
    int next = 0;
    bool operator==(const Note& o) const { return code == o.code && previous == o.previous && next == o.next; }
};
// gtest finds this operator by the argument's type and uses it to print the notes when a
// comparison of two vectors fails.
std::ostream& operator<<(std::ostream& os, const Note& n)
{
    return os << "{" << n.code << ", " << n.previous << ", " << n.next << "}";
}

// Filled by parent_proc while a sent message is still being handled, so the entries are complete
// when send() returns. SetUp empties it, and tests clear it again before a sequence they compare.
std::vector<Note> notes;
// What parent_proc answers to TCN_SELCHANGING; nonzero refuses the change. It stays set until a
// test or the next SetUp resets it.
LRESULT refuse_changing = 0;

LRESULT CALLBACK parent_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m != WM_NOTIFY)
        return DefWindowProcA(w, m, wp, lp);
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in a
    // function returning LRESULT.
    EXPECT_EQ(static_cast<int>(wp), kId);
    EXPECT_EQ(hdr->idFrom, static_cast<UINT_PTR>(kId));
    Note n{hdr->code};
    // The code decides which structure lies behind lp, so the casts must stay under these checks;
    // the other codes are read only as far as NMHDR.
    if (hdr->code == TCN_SELCHANGING || hdr->code == TCN_SELCHANGE) {
        auto* s = reinterpret_cast<QWNMTCSELECTION*>(lp);
        n.previous = s->previous;
        n.next = s->next;
    } else if (hdr->code == TCN_KEYDOWN) {
        n.previous = reinterpret_cast<QWNMTCKEYDOWN*>(lp)->wVKey;
    }
    notes.push_back(n);
    // The note is stored before the answer is given, so a refused change still appears as
    // TCN_SELCHANGING.
    return hdr->code == TCN_SELCHANGING ? refuse_changing : 0;
}

class TabControl : public ::testing::Test {
protected:
    // The parent is made once for the suite, and each test's controls are its children. A failure
    // here shows up in SetUp, which asserts on the handle.
    static void SetUpTestSuite()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QwTabControlTestParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    }
    static void TearDownTestSuite()
    {
        DestroyWindow(parent);
        parent = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        tabs = make(0);
        ASSERT_NE(tabs, nullptr);
        // Emptied after the control is made, so that nothing sent during creation counts as part
        // of a test.
        notes.clear();
        refuse_changing = 0;
    }
    void TearDown() override
    {
        // Destroys every child, including controls a test made beside `tabs`. Each pass takes the
        // current first child until none is left. This has to come before unregistering, because a
        // window class cannot be removed while one of its windows exists.
        while (HWND c = GetWindow(parent, GW_CHILD))
            DestroyWindow(c);
        QWC_UnregisterAllClasses();
    }
    // `style` goes into the window style, while `flags_high` travels as the creation parameter and
    // so reaches the control only during its creation.
    static HWND make(DWORD style, DWORD flags_high = 0)
    {
        return CreateWindowExA(0, QW_TABCONTROL_CLASS, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 100, parent,
                               reinterpret_cast<HMENU>(kId), GetModuleHandleA(nullptr),
                               reinterpret_cast<void*>(static_cast<UINT_PTR>(flags_high)));
    }
    LRESULT send(UINT m, WPARAM wp = 0, LPARAM lp = 0) const { return SendMessageA(tabs, m, wp, lp); }
    LRESULT insert(int index, const QWTCITEM& item) const
    {
        return send(TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    // Tabs 0 to n - 1 with lParam = index; `hidden` and `disabled` name tabs by index.
    void add_tabs(int n, std::initializer_list<int> hidden = {}, std::initializer_list<int> disabled = {}) const
    {
        // Both state bits are in the mask, so each tab takes `visible` and `disabled` from the
        // item. With hidden = {1}, tab 0 keeps visible TRUE (1 != 0) and tab 1 gets FALSE.
        for (int i = 0; i < n; ++i) {
            QWTCITEM item{};
            item.mask = TCIF_PARAM | QWTCIF_VISIBLE | QWTCIF_DISABLED;
            item.lParam = i;
            item.visible = TRUE;
            for (int h : hidden)
                item.visible = item.visible && h != i;
            for (int d : disabled)
                item.disabled = item.disabled || d == i;
            // A failure here leaves only this helper; the calling test goes on with fewer tabs.
            ASSERT_EQ(insert(i, item), i);
        }
    }
    // Sent straight to the control, so it needs no keyboard focus; the lParam of 1 is a repeat
    // count of one.
    void key(WPARAM vk) const { send(WM_KEYDOWN, vk, 1); }

    static inline HWND parent = nullptr;
    HWND tabs = nullptr;
};

TEST_F(TabControl, ClassIsTheOwnOne)
{
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), QW_TABCONTROL_CLASS, &wc));
    EXPECT_EQ(wc.style, 0x400Bu);
    EXPECT_EQ(wc.cbWndExtra, 4);
    EXPECT_EQ(wc.hbrBackground, nullptr);
    // With these answers a dialog leaves arrow keys and characters to the control and does not use
    // them for its own navigation.
    EXPECT_EQ(send(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(TabControl, FlagsAndStyleKeepOneLowWord)
{
    // The creation parameter's high word becomes the flags' high word; QWTCM_SETFLAGS writes its
    // low word into the style and leaves the style's high word alone.
    HWND t = make(TCS_MULTILINE, QWTCS_LEFT);
    SendMessageA(t, QWTCM_SETFLAGS, 0, QWTCS_LEFT | TCS_RAGGEDRIGHT | TCS_FIXEDWIDTH);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(t, GWL_STYLE));
    // TCS_MULTILINE from the creation is gone: the low word is replaced and not merged with the
    // old bits.
    EXPECT_EQ(style & 0xFFFF, static_cast<DWORD>(TCS_RAGGEDRIGHT | TCS_FIXEDWIDTH));
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));

    // On a vertical strip the padding's x runs across and y along; a style change keeps the
    // position of the flags' high word.
    SetWindowLongA(t, GWL_STYLE, static_cast<LONG>((style & 0xFFFF0000) | TCS_MULTILINE));
    // The style's low word now holds only TCS_MULTILINE. The swapped result below, (3, 9) stored
    // as x = 9 and y = 3, shows that QWTCS_LEFT outlived that change.
    SendMessageA(t, TCM_SETPADDING, 0, MAKELPARAM(3, 9));
    POINT p = qw::controls::tab_padding(t);
    EXPECT_EQ(p.x, 9);
    EXPECT_EQ(p.y, 3);
    send(TCM_SETPADDING, 0, MAKELPARAM(3, 9));  // top strip
    p = qw::controls::tab_padding(tabs);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 9);
}

TEST_F(TabControl, SetCurSelSelectsWithoutNotifications)
{
    add_tabs(3, {}, {1});
    struct Case {
        int index;
        LRESULT answer;
        int selection;
    };
    // The rows run in order on one control, and each answer is the selection the row before left
    // behind: choosing 2 answers 1, and clearing with -1 answers 2. The refused indices 3 and -2
    // answer -1 and leave 2 selected.
    const Case cases[] = {
        {1, -1, 1},                // a disabled tab can be chosen by message; nothing was selected before
        {1, 1, 1},                 // the current one again
        {2, 1, 2},   {3, -1, 2},   // the count or more
        {-2, -1, 2}, {-1, 2, -1},  // clears
    };
    for (const Case& c : cases) {
        EXPECT_EQ(send(TCM_SETCURSEL, static_cast<WPARAM>(c.index)), c.answer) << c.index;
        EXPECT_EQ(send(TCM_GETCURSEL), c.selection) << c.index;
    }
    EXPECT_TRUE(notes.empty());
}

TEST_F(TabControl, KeysMoveToVisibleEnabledTabs)
{
    add_tabs(6, {1}, {2, 5});  // 1 hidden, 2 and 5 disabled
    send(TCM_SETCURSEL, 0);
    struct Case {
        WPARAM vk;
        int selection;
    };
    // Each row starts where the last one ended. Only 0, 3 and 4 can be reached: End stops at 4
    // because 5 is disabled, and Left from 4 gives 3, from where Up passes over 2 and 1 to 0.
    const Case cases[] = {
        {VK_HOME, 0},                  // already the first
        {VK_RIGHT, 3},                 // over the hidden and the disabled tab
        {VK_DOWN, 4},  {VK_RIGHT, 4},  // only a disabled tab after it
        {VK_END, 4},   {VK_LEFT, 3},  {VK_UP, 0}, {VK_END, 4}, {VK_HOME, 0},
    };
    for (const Case& c : cases) {
        key(c.vk);
        EXPECT_EQ(send(TCM_GETCURSEL), c.selection) << "key " << c.vk;
    }
    // The last row left tab 0 selected, so Right asks for 0 to 3. The key is announced first, then
    // the question, then the completed change, both with the same pair of indices.
    notes.clear();
    key(VK_RIGHT);
    EXPECT_EQ(notes, (std::vector<Note>{{TCN_KEYDOWN, VK_RIGHT}, {TCN_SELCHANGING, 0, 3}, {TCN_SELCHANGE, 0, 3}}));

    notes.clear();
    // The parent now refuses: the move from 3 to 4 is asked about, but no TCN_SELCHANGE follows
    // and tab 3 stays selected.
    refuse_changing = 1;
    key(VK_RIGHT);
    EXPECT_EQ(send(TCM_GETCURSEL), 3);
    EXPECT_EQ(notes, (std::vector<Note>{{TCN_KEYDOWN, VK_RIGHT}, {TCN_SELCHANGING, 3, 4}}));

    notes.clear();
    // Return is announced as NM_RETURN before the key itself and starts no selection change.
    key(VK_RETURN);
    EXPECT_EQ(notes, (std::vector<Note>{{NM_RETURN}, {TCN_KEYDOWN, VK_RETURN}}));
}

TEST_F(TabControl, DeletingMovesOrClearsTheSelection)
{
    add_tabs(4);
    send(TCM_SETCURSEL, 2);
    // Index 4 equals the count, so nothing is deleted. Removing tab 0 then shifts the selection
    // from 2 to 1, and it still means the same tab.
    EXPECT_EQ(send(TCM_DELETEITEM, 4), 0);
    EXPECT_EQ(send(TCM_DELETEITEM, 0), 1);
    EXPECT_EQ(send(TCM_GETCURSEL), 1);
    EXPECT_EQ(send(TCM_DELETEITEM, 1), 1);  // the selected one
    // No neighbour takes over when the selected tab goes; selection and focus are both cleared.
    EXPECT_EQ(send(TCM_GETCURSEL), -1);
    EXPECT_EQ(send(TCM_GETCURFOCUS), -1);
    EXPECT_EQ(send(TCM_GETITEMCOUNT), 2);
    EXPECT_TRUE(notes.empty());

    // Inserting before the selection moves it up.
    send(TCM_SETCURSEL, 1);
    // An empty mask is enough to insert a tab. Two tabs are left, so inserting at 0 makes three
    // and moves the selection from 1 to 2; index 5 is then past the end and is refused.
    QWTCITEM item{};
    EXPECT_EQ(insert(0, item), 0);
    EXPECT_EQ(insert(5, item), -1);
    EXPECT_EQ(send(TCM_GETCURSEL), 2);
    EXPECT_EQ(send(TCM_DELETEALLITEMS), 1);
    EXPECT_EQ(send(TCM_GETITEMCOUNT), 0);
    EXPECT_EQ(send(TCM_GETCURSEL), -1);
}

TEST_F(TabControl, ItemFieldsGiveTheTabsOwnOrTheControlsColour)
{
    send(QWTCM_SETBKCOLOR, 0, RGB(1, 2, 3));
    send(QWTCM_SETTABCOLOR, 0, RGB(4, 5, 6));
    EXPECT_EQ(send(QWTCM_SETTEXTCOLOR, 0, RGB(7, 8, 9)), 1);
    QWTCITEM set{};
    // Of the colours only the tab colour is set here, so the backdrop and text colours of tab 0
    // come from the control. QWTCIF_VISIBLE is left out, so the zero in `visible` is not taken and
    // the tab stays visible.
    set.mask = TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE | QWTCIF_TABCOLOR | QWTCIF_TIPTEXT | QWTCIF_DISABLED;
    set.pszText = const_cast<char*>("Orders");
    set.lParam = 77;
    set.iImage = 3;
    set.tab_colour = RGB(200, 0, 0);
    set.pszTipText = const_cast<char*>("All orders");
    set.disabled = TRUE;
    ASSERT_EQ(insert(0, set), 0);
    // With nothing in the mask, tab 1 shows the defaults: the control's three colours, no text, no
    // tip, enabled and visible.
    ASSERT_EQ(insert(1, QWTCITEM{}), 1);

    struct Expect {
        int index;
        COLORREF backdrop, tab, text;
        const char* text_field;  // null: the caller's pointer is set to null
        const char* tip;
        BOOL disabled, visible;
    };
    const Expect cases[] = {
        {0, RGB(1, 2, 3), RGB(200, 0, 0), RGB(7, 8, 9), "Orde", "All ", TRUE, TRUE},  // cut to 5 - 1 bytes
        {1, RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), nullptr, nullptr, FALSE, TRUE},
    };
    for (const Expect& e : cases) {
        // Five bytes hold four characters and the terminator, so "Orders" comes back as "Orde".
        // The buffers are refilled for each tab, so nothing carries over from the one before.
        char text[5] = "xxxx";
        char tip[5] = "xxxx";
        QWTCITEM get{};
        get.mask = 0xFFFF;
        get.pszText = text;
        get.cchTextMax = sizeof text;
        get.pszTipText = tip;
        get.cchTipTextMax = sizeof tip;
        ASSERT_EQ(send(TCM_GETITEMA, static_cast<WPARAM>(e.index), reinterpret_cast<LPARAM>(&get)), 1);
        EXPECT_EQ(get.backdrop, e.backdrop) << e.index;
        EXPECT_EQ(get.tab_colour, e.tab) << e.index;
        EXPECT_EQ(get.text_colour, e.text) << e.index;
        if (e.text_field) {
            EXPECT_STREQ(get.pszText, e.text_field);
            EXPECT_STREQ(get.pszTipText, e.tip);
        } else {
            EXPECT_EQ(get.pszText, nullptr);
            EXPECT_EQ(get.pszTipText, nullptr);
        }
        EXPECT_EQ(get.disabled, e.disabled) << e.index;
        EXPECT_EQ(get.visible, e.visible) << e.index;
    }
    QWTCITEM get{};
    get.mask = TCIF_PARAM | TCIF_IMAGE;
    send(TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get));
    EXPECT_EQ(get.lParam, 77);
    EXPECT_EQ(get.iImage, 3);
    // Index 2 equals the count and is refused.
    EXPECT_EQ(send(TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&get)), 0);

    // A buffer size of 0 copies nothing.
    char untouched[4] = "abc";
    get.mask = TCIF_TEXT;
    get.pszText = untouched;
    get.cchTextMax = 0;
    // The call still succeeds although no text is delivered.
    EXPECT_EQ(send(TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)), 1);
    EXPECT_STREQ(untouched, "abc");
}

TEST_F(TabControl, AFirstFormItemBeforeAnInaccessiblePageIsReadOnlyAsFarAsItsMask)
{
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    // Two pages, the second made inaccessible below. The item is placed so that its first form
    // ends on the last byte of the first page; reading one byte further faults.
    auto* pages = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * si.dwPageSize, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old;
    VirtualProtect(pages + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &old);
    auto* item = reinterpret_cast<QWTCITEM*>(pages + si.dwPageSize - QWTCITEM_FIRST_FORM_SIZE);
    item->mask = TCIF_PARAM;
    item->lParam = 5;
    // TCIF_PARAM needs only first-form fields, so inserting and reading back both work at the
    // edge.
    EXPECT_EQ(send(TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(item)), 0);
    EXPECT_EQ(send(TCM_INSERTITEMA, 1, reinterpret_cast<LPARAM>(item)), 1);
    EXPECT_EQ(send(TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(item)), 1);
    // The tab colour lies beyond the first form, so this mask sends the control into the
    // inaccessible page. Each call must answer its failure value, and the count of 2 shows that
    // the refused insert left no tab behind.
    item->mask = TCIF_PARAM | QWTCIF_TABCOLOR;
    EXPECT_EQ(send(TCM_INSERTITEMA, 2, reinterpret_cast<LPARAM>(item)), -1);
    EXPECT_EQ(send(TCM_SETITEMA, 0, reinterpret_cast<LPARAM>(item)), 0);
    EXPECT_EQ(send(TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)), 0);
    EXPECT_EQ(send(TCM_GETITEMCOUNT), 2);
    // Only the first 8 of the rectangle's 16 bytes can be written; right and bottom fall into the
    // inaccessible page, so the query answers 0.
    RECT* rect = reinterpret_cast<RECT*>(pages + si.dwPageSize - 8);
    EXPECT_EQ(send(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(rect)), 0);
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST_F(TabControl, StoredSizesImagesAndTheImageListAnswerThePrevious)
{
    EXPECT_EQ(send(TCM_SETITEMSIZE, 0, MAKELPARAM(40, 20)), 0);
    // The answer is the previous size, width in the low word and height in the high word; the very
    // first call answers 0.
    EXPECT_EQ(send(TCM_SETITEMSIZE, 0, MAKELPARAM(50, 22)), MAKELONG(40, 20));
    EXPECT_EQ(send(TCM_SETITEMEXTRA, 8), 1);

    QWImageList first = QWImageList_Create(16, 16, ILC_COLOR24, 4, 4);
    QWImageList second = QWImageList_Create(16, 16, ILC_COLOR24, 4, 4);
    HDC screen = GetDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(screen, 48, 16);
    ReleaseDC(nullptr, screen);
    // The strip is 48 pixels wide, which makes three 16-pixel images; the answer is the index of
    // the first one added.
    ASSERT_EQ(QWImageList_Add(second, strip, nullptr), 0);
    DeleteObject(strip);
    EXPECT_EQ(send(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(first)), 0);
    EXPECT_EQ(send(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(second)),
              reinterpret_cast<LRESULT>(first));  // back to the caller; the control owns the second
    QWImageList_Destroy(first);

    // Tabs 0 to 3 get images 0, 1, 2 and none. Using the current count as the index appends each
    // tab at the end.
    for (int image : {0, 1, 2, -1}) {
        QWTCITEM item{};
        item.mask = TCIF_IMAGE;
        item.iImage = image;
        insert(static_cast<int>(send(TCM_GETITEMCOUNT)), item);
    }
    send(TCM_REMOVEIMAGE, 1);
    std::vector<int> images;
    for (int i = 0; i < 4; ++i) {
        QWTCITEM item{};
        item.mask = TCIF_IMAGE;
        send(TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        images.push_back(item.iImage);
    }
    // Removing image 1 takes it from tab 1, lowers tab 2's index from 2 to 1 so that it keeps its
    // picture, and leaves 0 and -1 alone. The list itself shrinks from three images to two.
    EXPECT_EQ(images, (std::vector<int>{0, -1, 1, -1}));
    EXPECT_EQ(QWImageList_GetImageCount(second), 2);
}

TEST_F(TabControl, ButtonsAndFocusNotifyTheParent)
{
    send(WM_LBUTTONUP);
    send(WM_RBUTTONDBLCLK);
    // Focus moves to the control and then away to the parent, which gives one notification each
    // way, in that order.
    SetFocus(tabs);
    SetFocus(parent);
    EXPECT_EQ(notes, (std::vector<Note>{{NM_CLICK}, {NM_RDBLCLK}, {NM_SETFOCUS}, {NM_KILLFOCUS}}));
}

// The label of a tab on the left side reads upwards: its ink covers a box taller than wide.
TEST_F(TabControl, ALeftTabsLabelIsDrawnTurned)
{
    // The fixture's control is only 100 pixels high; this one is 190, to give the turned label
    // room along the left side. It goes into `tabs`, so send() and insert() work on it.
    DestroyWindow(tabs);
    tabs = CreateWindowExA(0, QW_TABCONTROL_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 120, 190, parent,
                           reinterpret_cast<HMENU>(kId), GetModuleHandleA(nullptr),
                           reinterpret_cast<void*>(static_cast<UINT_PTR>(QWTCS_LEFT)));
    ASSERT_NE(tabs, nullptr);
    QWTCITEM item{};
    item.mask = TCIF_TEXT | QWTCIF_VISIBLE;
    item.pszText = const_cast<char*>("Vertical label");
    item.visible = TRUE;
    ASSERT_EQ(insert(0, item), 0);
    // Paints before returning, because the pixels are read from the window right below.
    RedrawWindow(tabs, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT r{};
    ASSERT_TRUE(send(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
    ASSERT_GT(r.bottom - r.top, r.right - r.left);
    HDC dc = GetDC(tabs);
    // One pixel just inside the tab's corner serves as the background; whatever differs from it
    // counts as ink.
    const COLORREF paper = GetPixel(dc, r.left + 4, r.top + 4);
    // Starts inside out, with left at the tab's right edge and top at its bottom, so the first ink
    // pixel sets all four sides. If none is found, right stays below left and the "no ink" check
    // fails.
    RECT ink{r.right, r.bottom, r.left, r.top};
    // The margin of 4 pixels keeps the tab's border out of the measured box.
    for (int y = r.top + 4; y < r.bottom - 4; ++y)
        for (int x = r.left + 4; x < r.right - 4; ++x)
            if (GetPixel(dc, x, y) != paper) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.top = std::min<LONG>(ink.top, y);
                // One past the pixel, so right - left is the width in pixels: ink in columns 10 to
                // 19 gives 20 - 10 = 10.
                ink.right = std::max<LONG>(ink.right, x + 1);
                ink.bottom = std::max<LONG>(ink.bottom, y + 1);
            }
    ReleaseDC(tabs, dc);
    ASSERT_GT(ink.right, ink.left) << "no ink";
    // Ink 10 pixels wide has to be more than 20 high, which a label running across the tab would
    // not reach.
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left))
        << "ink " << ink.left << "," << ink.top << " - " << ink.right << "," << ink.bottom;
}

TEST(TabControlThemes, AllowedFromNt51On)
{
    struct Case {
        DWORD platform, major, minor;
        bool allowed;
    };
    // The rows on either side of the limit are 5.0 and 5.1. 10.0 shows that the minor number
    // counts only together with the major one, and the last row that 5.1 is not enough on a
    // platform other than NT.
    const Case cases[] = {
        {VER_PLATFORM_WIN32_NT, 5, 0, false}, {VER_PLATFORM_WIN32_NT, 5, 1, true},
        {VER_PLATFORM_WIN32_NT, 6, 1, true},  {VER_PLATFORM_WIN32_NT, 10, 0, true},
        {VER_PLATFORM_WIN32_NT, 4, 0, false}, {VER_PLATFORM_WIN32_WINDOWS, 5, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qw::controls::tab_themes_allowed(c.platform, c.major, c.minor), c.allowed)
            << c.platform << " " << c.major << "." << c.minor;
}

}  // namespace
