// Property sheets and wizards, run modeless and driven by messages (a modal sheet is ended from
// inside): the refusal of other structure sizes, the buttons' places, the wizard's buttons per
// page, the page notifications of each button in order, the change filter, created pages, titles,
// the start page by title, hidden and disabled pages, removal, the modal loop and WM_QUIT, the
// title and page limits. Pages are in-memory dialog templates; their procedure records what it is
// told and answers from a table.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "controls/controls.h"

namespace {

// One notification as a page received it. The defaulted comparison lets a test match the whole
// recorded list at once, so a wrong order, a missing notification or an extra one all fail.
struct Told {
    int page;
    UINT code;
    LPARAM lparam;
    bool operator==(const Told&) const = default;
};
// Used by gtest to print a mismatch. The code goes through int because the PSN_ codes are negative
// numbers held in a UINT: PSN_SETACTIVE prints as -200 instead of 4294967096.
[[maybe_unused]] std::ostream& operator<<(std::ostream& os, const Told& t)
{
    return os << "{" << t.page << ", " << static_cast<int>(t.code) << ", " << t.lparam << "}";
}
// These globals are the only channel between a test and page_proc, which gets no test object. They
// outlive a test, so SetUp resets them.
std::vector<Told> told;
// A pair that is not in the map is answered 0, so a test lists only the refusals it wants.
std::map<std::pair<int, UINT>, LRESULT> answers;  // (page, code) -> answer
std::map<int, int> created;                      // page -> QWPSM_PAGECREATED count
// The page that posts an OK press when it is activated; -1 matches no page number.
int press_ok_on_activate = -1;

// Serves every page of these tests. The number given in the page's lParam is parked in the
// window's user data at WM_INITDIALOG, and later messages read it back to know which page they are
// for.
INT_PTR CALLBACK page_proc(HWND w, UINT m, WPARAM, LPARAM lp)
{
    if (m == WM_INITDIALOG) {
        // At WM_INITDIALOG the lParam points to the page's QWPROPSHEETPAGE, so the number is read
        // through it rather than from lp itself.
        SetWindowLongA(w, GWL_USERDATA, static_cast<LONG>(reinterpret_cast<QWPROPSHEETPAGE*>(lp)->lParam));
        return TRUE;
    }
    const int page = static_cast<int>(GetWindowLongA(w, GWL_USERDATA));
    if (m == QWPSM_PAGECREATED)
        ++created[page];
    if (m != WM_NOTIFY)
        return FALSE;
    auto* note = reinterpret_cast<PSHNOTIFY*>(lp);
    const UINT code = note->hdr.code;
    told.push_back({page, code, note->lParam});
    // Posted, not sent: the press must wait until this activation has returned and the sheet's
    // message loop runs.
    if (code == PSN_SETACTIVE && page == press_ok_on_activate)
        PostMessageA(GetParent(w), PSM_PRESSBUTTON, PSBTN_OK, 0);
    auto found = answers.find({page, code});
    // Offset 0 is the dialog's message result, which the sender receives because the procedure
    // returns TRUE. It is written for every notification, with 0 when no answer is set, so an
    // earlier answer cannot linger.
    SetWindowLongA(w, 0, found == answers.end() ? 0 : static_cast<LONG>(found->second));
    return TRUE;
}

// An in-memory page template: cx by cy dialog units, a caption (none for null) and controls.
struct Control {
    WORD atom;  // 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x85 combo box
    WORD id;
    // WS_CHILD and WS_VISIBLE are added by make_template, so only the control's own styles go
    // here.
    DWORD style;
    const wchar_t* text;
    const wchar_t* class_name = nullptr;  // a registered class by name, in place of the atom
};
// Lays out a DLGTEMPLATE word by word: the fixed header, menu, class and caption, then one
// DWORD-aligned item per control. Pages refer to the vector's data by pointer, so the vector must
// stay alive and unchanged while they may still be created from it.
std::vector<WORD> make_template(short cx, short cy, const wchar_t* caption, const std::vector<Control>& controls)
{
    std::vector<WORD> t;
    // Low word first, the little-endian order of a DWORD in memory.
    auto dword = [&](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    // A null pointer and an empty string both give a single zero word, which the template format
    // reads as no text.
    auto text = [&](const wchar_t* s) {
        for (; s && *s; ++s)
            t.push_back(static_cast<WORD>(*s));
        t.push_back(0);
    };
    // DS_SETFONT is left out, so no font size or face name may follow the caption; the items come
    // right after it.
    dword(WS_CHILD | DS_CONTROL);
    dword(0);
    // The item count sits between the styles and the position, and must match the number of items
    // appended below.
    t.push_back(static_cast<WORD>(controls.size()));
    t.push_back(0);
    t.push_back(0);
    t.push_back(static_cast<WORD>(cx));
    t.push_back(static_cast<WORD>(cy));
    t.push_back(0);  // no menu
    t.push_back(0);  // the dialog class
    text(caption);
    // Controls are stacked 14 units apart, 12 high: tops at 4, 18, 32 and so on. Seven of them end
    // at 4 + 6 * 14 + 12 = 100, just filling a page 100 units high.
    short y = 4;
    for (const Control& c : controls) {
        // Counted in words from the start of the template. With the caption "Waiting" there are 9
        // header words, 2 for menu and class and 8 for the text, 19 in all, so one zero word is
        // added; "Keys" gives 16 and needs none.
        if (t.size() % 2)
            t.push_back(0);  // items start on a DWORD
        dword(c.style | WS_CHILD | WS_VISIBLE);
        dword(0);
        t.push_back(4);
        t.push_back(static_cast<WORD>(y));
        t.push_back(80);
        t.push_back(12);
        y = static_cast<short>(y + 14);
        t.push_back(c.id);
        if (c.class_name) {
            text(c.class_name);
        } else {
            // 0xFFFF says that the next word is a class atom and not the first character of a
            // class name.
            t.push_back(0xFFFF);
            t.push_back(c.atom);
        }
        text(c.text);
        t.push_back(0);  // no creation data
    }
    return t;
}

// Each test registers the classes, makes an owner window and opens its sheets through the helpers
// below, which all work on the one frame member.
class Sheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        told.clear();
        answers.clear();
        created.clear();
        press_ok_on_activate = -1;
        // Never shown. It gives the sheet a parent whose enabled state the modal test can check.
        owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    }
    void TearDown() override
    {
        // Many tests end with the sheet already gone by OK, Cancel or Finish, so the handle is
        // checked first. The windows go before the classes, since a class cannot be unregistered
        // while a window of it exists.
        if (frame && IsWindow(frame))
            DestroyWindow(frame);
        DestroyWindow(owner);
        QWC_UnregisterAllClasses();
    }
    // A page whose lParam is its number.
    QWPROPSHEETPAGE page(int number, const std::vector<WORD>& dialog, DWORD flags = 0, const char* title = nullptr)
    {
        QWPROPSHEETPAGE p{};
        // The size tells which form of the structure is passed. The value 40 is accepted, and 44
        // is refused by a test below.
        p.dwSize = 40;
        // Without a title the flag stays off and the tab takes the caption of the template.
        p.dwFlags = PSP_DLGINDIRECT | flags | (title ? PSP_USETITLE : 0);
        p.hInstance = GetModuleHandleA(nullptr);
        // Only the pointer is stored, so a temporary vector must not be passed as the dialog.
        p.pResource = reinterpret_cast<const DLGTEMPLATE*>(dialog.data());
        p.pszTitle = title;
        p.pfnDlgProc = page_proc;
        p.lParam = number;
        return p;
    }
    // A modeless sheet of the pages (a PROPSHEETPAGEA array).
    HWND open(std::vector<QWPROPSHEETPAGE>& pages, DWORD flags = 0, const char* caption = "Things")
    {
        QWPROPSHEETHEADER h{};
        h.dwSize = 40;
        // PSH_MODELESS makes the call return the frame's handle at once instead of running a
        // message loop, so the test can drive the sheet with messages.
        h.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | flags;
        h.hwndParent = owner;
        h.hInstance = GetModuleHandleA(nullptr);
        h.pszCaption = caption;
        h.nPages = static_cast<UINT>(pages.size());
        h.ppsp = pages.data();
        // Replaces the remembered frame. A test that opens a second sheet has to end the first one
        // itself, as TearDown destroys only the latest.
        frame = reinterpret_cast<HWND>(QWPropertySheet(&h));
        return frame;
    }
    LRESULT send(UINT m, WPARAM wp = 0, LPARAM lp = 0) const { return SendMessageA(frame, m, wp, lp); }
    // The control's rectangle in the frame's client coordinates, so that places can be compared
    // wherever the sheet stands on the screen.
    RECT place(int id) const
    {
        RECT r{};
        GetWindowRect(GetDlgItem(frame, id), &r);
        // Two points, because a RECT is mapped as its top left and bottom right corners.
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // Horizontal dialog units turned into pixels by the frame's own font, so the expected
    // distances hold for whatever font is in use.
    int units(int x) const
    {
        RECT r{0, 0, x, 0};
        MapDialogRect(frame, &r);
        return r.right;
    }
    std::string tab_text(int index) const
    {
        // The question mark survives if the tab control writes nothing, which keeps a failed query
        // apart from a tab with an empty text.
        char text[64] = "?";
        QWTCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(GetDlgItem(frame, QWPS_TAB_ID), TCM_GETITEMA, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&item));
        // Read through the item and not the local buffer, because a tab control may point pszText
        // at its own text instead of filling the buffer.
        return item.pszText ? item.pszText : "(null)";
    }
    // Gives the page's number from its lParam, not its index in the sheet; the two differ once an
    // earlier page is removed. It is -1 when no page is current.
    int current() const
    {
        HWND w = reinterpret_cast<HWND>(send(PSM_GETCURRENTPAGEHWND));
        return w ? static_cast<int>(GetWindowLongA(w, GWL_USERDATA)) : -1;
    }

    HWND owner = nullptr;
    HWND frame = nullptr;
    std::vector<WORD> plain = make_template(200, 100, L"Plain", {});
};

// Pages made on two threads at once are each bound to their own record: while one thread's page
// makes its controls (before its WM_INITDIALOG), another thread makes a whole sheet.
struct OtherThreadSheet {
    // "go" is set when the first thread's page is making its control, "done" when the other thread
    // has finished and destroyed its sheet.
    HANDLE go, done;
    std::vector<WORD> dialog;
    int bound = -1;  // the number the other thread's page was given at its WM_INITDIALOG
};
// Null outside the two-thread test, so the window procedure below then waits for nothing.
OtherThreadSheet* g_other = nullptr;

// Makes, reads and destroys a whole sheet on this thread, since a window can be destroyed only by
// the thread that created it.
DWORD WINAPI make_other_sheet(void*)
{
    WaitForSingleObject(g_other->go, 10000);
    // An owner of its own, because the fixture's belongs to a thread that is blocked in a wait and
    // answers no messages.
    HWND owner = CreateWindowExA(0, "STATIC", "other", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    QWPROPSHEETPAGE p{};
    p.dwSize = 40;
    p.dwFlags = PSP_DLGINDIRECT;
    p.hInstance = GetModuleHandleA(nullptr);
    p.pResource = reinterpret_cast<const DLGTEMPLATE*>(g_other->dialog.data());
    p.pfnDlgProc = page_proc;
    // Differs from the 7 of the other page, so a mixed-up record shows in the number.
    p.lParam = 8;
    QWPROPSHEETHEADER h{};
    h.dwSize = 40;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    h.hwndParent = owner;
    h.hInstance = GetModuleHandleA(nullptr);
    h.pszCaption = "Other";
    h.nPages = 1;
    h.ppsp = &p;
    HWND frame = reinterpret_cast<HWND>(QWPropertySheet(&h));
    HWND page = frame ? reinterpret_cast<HWND>(SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
    // Read while the sheet still exists; -1 stands for a sheet or page that was not made.
    g_other->bound = page ? static_cast<int>(GetWindowLongA(page, GWL_USERDATA)) : -1;
    if (frame)
        DestroyWindow(frame);
    DestroyWindow(owner);
    // Set last, after the windows are gone. The first thread is blocked until then, which also
    // keeps both threads from adding to the global records at the same time.
    SetEvent(g_other->done);
    return 0;
}

LRESULT CALLBACK waits_for_other_sheet(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // WM_CREATE arrives while the page's dialog is still creating its controls, so blocking here
    // holds the first page half made. The 10 second limits on both sides turn a failed handshake
    // into a failed check instead of a hang.
    if (m == WM_CREATE && g_other) {
        SetEvent(g_other->go);
        WaitForSingleObject(g_other->done, 10000);
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(Sheets, PagesMadeOnTwoThreadsAtOnceAreEachBoundToTheirOwn)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = waits_for_other_sheet;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwSheetWaitsForOther";
    RegisterClassA(&wc);
    // Manual-reset events, so a signal given before the other side starts to wait is not lost.
    OtherThreadSheet other{CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr),
                           make_template(200, 100, L"Other", {})};
    // Must be set before the thread starts and before the sheet opens, as both reach the events
    // through it.
    g_other = &other;
    HANDLE thread = CreateThread(nullptr, 0, make_other_sheet, nullptr, 0, nullptr);
    // The atom is 0 because the class name takes its place. This control is what triggers the
    // handshake.
    const std::vector<WORD> waiting = make_template(200, 100, L"Waiting", {{0, 301, 0, L"", L"QwSheetWaitsForOther"}});
    std::vector<QWPROPSHEETPAGE> pages = {page(7, waiting)};
    ASSERT_NE(open(pages), nullptr);
    // The thread uses the events and the record in this stack frame, so it has to end before
    // either goes away.
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    g_other = nullptr;
    CloseHandle(other.go);
    CloseHandle(other.done);
    UnregisterClassA(wc.lpszClassName, wc.hInstance);
    EXPECT_EQ(other.bound, 8);
    EXPECT_EQ(current(), 7) << "this thread's page got its own record";
}

TEST_F(Sheets, OtherSizesThanTheFirstFormsAreRefused)
{
    QWPROPSHEETHEADER h{};
    h.dwSize = 44;
    EXPECT_EQ(QWPropertySheet(&h), -1);
    QWPROPSHEETPAGE p = page(0, plain);
    p.dwSize = 44;
    EXPECT_EQ(QWCreatePropertySheetPage(&p), nullptr);
}

TEST_F(Sheets, WithoutHelpTheButtonsMoveIntoItsPlaceAndWithoutApplyFurther)
{
    std::vector<QWPROPSHEETPAGE> pages{page(0, plain), page(1, plain)};
    ASSERT_NE(open(pages), nullptr);
    EXPECT_EQ(GetDlgItem(frame, QWPS_HELP_ID), nullptr);
    const RECT tabs = place(QWPS_TAB_ID);
    // One pixel of tolerance here and below, because converting dialog units to pixels rounds.
    EXPECT_NEAR(place(QWPS_APPLY_ID).right, tabs.right, 1) << "Apply in Help's place";
    EXPECT_NEAR(place(QWPS_APPLY_ID).left - place(IDCANCEL).left, units(54), 1);
    EXPECT_NEAR(place(IDCANCEL).left - place(IDOK).left, units(54), 1);
    DestroyWindow(frame);

    ASSERT_NE(open(pages, PSH_NOAPPLYNOW), nullptr);
    EXPECT_EQ(GetDlgItem(frame, QWPS_APPLY_ID), nullptr);
    EXPECT_NEAR(place(IDCANCEL).right, place(QWPS_TAB_ID).right, 1) << "the two rightmost places";
    EXPECT_NEAR(place(IDCANCEL).left - place(IDOK).left, units(54), 1);
    DestroyWindow(frame);

    // One page with PSP_HASHELP is enough to bring the button, and since that page is current the
    // button is enabled.
    std::vector<QWPROPSHEETPAGE> helped{page(0, plain, PSP_HASHELP)};
    ASSERT_NE(open(helped), nullptr);
    EXPECT_NE(GetDlgItem(frame, QWPS_HELP_ID), nullptr);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(frame, QWPS_HELP_ID)));
}

TEST_F(Sheets, AWizardsButtonsFollowItsPages)
{
    std::vector<QWPROPSHEETPAGE> pages{page(0, plain), page(1, plain), page(2, plain)};
    ASSERT_NE(open(pages, PSH_WIZARD), nullptr);
    // One character each for Back, Next and Finish: '-' hidden, 'E' enabled, 'd' visible but
    // disabled. The first page's "dE-" thus reads Back disabled, Next enabled, Finish hidden.
    auto state = [&] {
        std::string s;
        for (int id : {QWPS_BACK_ID, QWPS_NEXT_ID, QWPS_FINISH_ID}) {
            HWND b = GetDlgItem(frame, id);
            s += !IsWindowVisible(b) ? '-' : IsWindowEnabled(b) ? 'E' : 'd';
        }
        return s;
    };
    EXPECT_EQ(state(), "dE-") << "Back disabled, Next, no Finish";
    send(PSM_PRESSBUTTON, PSBTN_NEXT);
    EXPECT_EQ(state(), "EE-");
    send(PSM_PRESSBUTTON, PSBTN_NEXT);
    EXPECT_EQ(state(), "E-E") << "Back and Finish, Next hidden";
    // Back with an answer of -1 stays; Finish answered 0 ends the wizard.
    answers[{2, PSN_WIZBACK}] = -1;
    send(PSM_PRESSBUTTON, PSBTN_BACK);
    EXPECT_EQ(current(), 2);
    // No answer is set for PSN_WIZFINISH, so the page replies 0 and the wizard closes.
    send(PSM_PRESSBUTTON, PSBTN_FINISH);
    EXPECT_FALSE(IsWindow(frame));
}

TEST_F(Sheets, SetCurSelAnswersAndTheNotificationsOfEachButton)
{
    std::vector<QWPROPSHEETPAGE> pages{page(0, plain), page(1, plain), page(2, plain)};
    ASSERT_NE(open(pages), nullptr);
    // Opening creates and activates the first page alone; the others hear nothing until they are
    // shown.
    EXPECT_EQ(told, (std::vector<Told>{{0, PSN_SETACTIVE, 0}}));
    // The result is 1 only for a refusal by the current page. An index out of range and the page
    // already shown give 0 just like a change that worked, so current() is what tells where the
    // sheet is.
    EXPECT_EQ(send(PSM_SETCURSEL, 1), 0);
    EXPECT_EQ(send(PSM_SETCURSEL, 5), 0) << "out of range";
    EXPECT_EQ(send(PSM_SETCURSEL, 1), 0) << "already current";
    answers[{1, PSN_KILLACTIVE}] = 1;
    EXPECT_EQ(send(PSM_SETCURSEL, 0), 1) << "refused";
    EXPECT_EQ(current(), 1);
    // Drops the refusal, or page 1 would also stop the Apply that follows.
    answers.clear();

    // Apply: the current page is asked, then every created page in order (page 2 never was).
    told.clear();
    send(WM_COMMAND, QWPS_APPLY_ID);
    // The lParam of PSN_APPLY tells the buttons apart: 0 for Apply here, 1 for OK further down.
    EXPECT_EQ(told, (std::vector<Told>{{1, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, 0}, {1, PSN_APPLY, 0}}));
    // Cancel kept open by the current page, then after PSM_CANCELTOCLOSE it reads Close.
    told.clear();
    answers[{1, PSN_QUERYCANCEL}] = 1;
    send(WM_COMMAND, IDCANCEL);
    // A refused cancel stops after the question: no page gets PSN_RESET and the sheet stays open.
    EXPECT_EQ(told, (std::vector<Told>{{1, PSN_QUERYCANCEL, 0}}));
    EXPECT_TRUE(IsWindow(frame));
    answers.clear();
    send(PSM_CANCELTOCLOSE);
    char text[16] = "";
    GetWindowTextA(GetDlgItem(frame, IDCANCEL), text, sizeof text);
    EXPECT_STREQ(text, "Close");
    told.clear();
    send(WM_CLOSE);
    // Closing the window asks and resets like Cancel, but PSN_RESET carries 0, where the Cancel
    // button at the end of this test gives 1.
    EXPECT_EQ(told, (std::vector<Told>{{1, PSN_QUERYCANCEL, 0}, {0, PSN_RESET, 0}, {1, PSN_RESET, 0}}));
    EXPECT_FALSE(IsWindow(frame));

    // OK: killing the current page, applying with lParam 1, then the sheet ends.
    ASSERT_NE(open(pages), nullptr);
    told.clear();
    send(WM_COMMAND, IDOK);
    // Shorter than the lists above because in this new sheet only page 0 has been created.
    EXPECT_EQ(told, (std::vector<Told>{{0, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, 1}}));
    EXPECT_FALSE(IsWindow(frame));
    ASSERT_NE(open(pages), nullptr);
    told.clear();
    send(WM_COMMAND, IDCANCEL);
    EXPECT_EQ(told, (std::vector<Told>{{0, PSN_QUERYCANCEL, 0}, {0, PSN_RESET, 1}}));
}

TEST_F(Sheets, TheChangeFilterEnablesApplyForUserChanges)
{
    const std::vector<WORD> controls = make_template(
        200, 100, L"Controls",
        {{0x80, 101, BS_AUTOCHECKBOX, L"Check"}, {0x80, 102, BS_PUSHBUTTON, L"Push"}, {0x81, 103, 0, L""},
         {0x85, 104, CBS_DROPDOWN, L""}, {0x83, 105, 0, L""}, {0x82, 106, 0, L"Label"}});
    std::vector<QWPROPSHEETPAGE> pages{page(0, controls), page(1, plain)};
    ASSERT_NE(open(pages), nullptr);
    HWND p = reinterpret_cast<HWND>(send(PSM_GETCURRENTPAGEHWND));
    HWND apply = GetDlgItem(frame, QWPS_APPLY_ID);
    // The notification code alone does not decide. BN_CLICKED and STN_CLICKED are both 0, yet only
    // the check box counts as a change, not the push button or the label, so the filter must look
    // at the control too.
    struct Case {
        int id;
        WORD code;
        BOOL changed;
    } const cases[] = {
        {101, BN_CLICKED, TRUE},     {102, BN_CLICKED, FALSE},   {103, EN_CHANGE, TRUE},
        {103, EN_SETFOCUS, FALSE},   {104, CBN_SELCHANGE, TRUE}, {104, CBN_EDITCHANGE, TRUE},
        {104, CBN_DROPDOWN, FALSE},  {105, LBN_SELCHANGE, TRUE}, {106, STN_CLICKED, FALSE},
    };
    for (const Case& c : cases) {
        // Each case starts from an unchanged page, otherwise Apply would still be enabled from the
        // case before.
        send(PSM_UNCHANGED, reinterpret_cast<WPARAM>(p));
        // The lParam carries the control's handle, as in a real WM_COMMAND.
        EXPECT_EQ(QWPropSheet_ChangeFilter(p, WM_COMMAND, MAKEWPARAM(c.id, c.code),
                                           reinterpret_cast<LPARAM>(GetDlgItem(p, c.id))),
                  c.changed)
            << c.id << " " << c.code;
        EXPECT_EQ(IsWindowEnabled(apply) != 0, c.changed != 0) << c.id << " " << c.code;
        EXPECT_EQ(QWPropSheet_IsApplyEnabled(p), c.changed) << c.id << " " << c.code;
    }
    send(PSM_UNCHANGED, reinterpret_cast<WPARAM>(p));
    EXPECT_FALSE(IsWindowEnabled(apply)) << "the only changed page is unchanged again";
    EXPECT_TRUE(QWPropSheet_IsApplyEnabled(owner)) << "a window without a sheet";
}

TEST_F(Sheets, PagesAreCreatedOnceOnFirstDisplayAndTitledFromTheirTemplates)
{
    const std::vector<WORD> untitled = make_template(200, 100, nullptr, {});
    std::vector<QWPROPSHEETPAGE> pages{page(0, plain), page(1, untitled), page(2, plain, 0, "Given")};
    ASSERT_NE(open(pages), nullptr);
    EXPECT_EQ(tab_text(0), "Plain");
    EXPECT_EQ(tab_text(1), "");
    EXPECT_EQ(tab_text(2), "Given");
    HWND first = reinterpret_cast<HWND>(send(PSM_GETCURRENTPAGEHWND));
    EXPECT_EQ(QWPropSheet_PagesCreated(first), 1);
    send(PSM_SETCURSEL, 2);
    send(PSM_SETCURSEL, 0);
    send(PSM_SETCURSEL, 2);
    // Page 2 is shown twice but created once, and page 1 is missing because it was never shown.
    EXPECT_EQ(created, (std::map<int, int>{{0, 1}, {2, 1}}));
    EXPECT_EQ(QWPropSheet_PagesCreated(first), 2);
}

TEST_F(Sheets, TheStartPageByTitleAndHiddenDisabledAndRemovedPages)
{
    std::vector<QWPROPSHEETPAGE> pages{page(0, plain, 0, "One"), page(1, plain, 0, "Page two"),
                                       page(2, plain, 0, "Three")};
    QWPROPSHEETHEADER h{};
    h.dwSize = 40;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_USEPSTARTPAGE;
    h.hwndParent = owner;
    h.nPages = 3;
    // Differs from the title "Page two" in case only, so the match must ignore case.
    h.pStartPage = "PAGE TWO";
    h.ppsp = pages.data();
    frame = reinterpret_cast<HWND>(QWPropertySheet(&h));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(current(), 1);

    HWND tabs = reinterpret_cast<HWND>(send(PSM_GETTABCONTROL));
    // Reads the two state fields as (visible, disabled). A hidden page gives (FALSE, FALSE) and a
    // disabled one (TRUE, TRUE), so neither state implies the other.
    auto fields = [&](int i) {
        QWTCITEM item{};
        item.mask = QWTCIF_VISIBLE | QWTCIF_DISABLED;
        SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        return std::make_pair(item.visible, item.disabled);
    };
    send(QWPSM_HIDEPAGE, 0);
    send(QWPSM_DISABLEPAGE, 2);
    EXPECT_EQ(fields(0), std::make_pair(FALSE, FALSE));
    EXPECT_EQ(fields(2), std::make_pair(TRUE, TRUE));
    send(QWPSM_SHOWPAGE, 0);
    send(QWPSM_ENABLEPAGE, 2);
    EXPECT_EQ(fields(0), std::make_pair(TRUE, FALSE));
    EXPECT_EQ(fields(2), std::make_pair(TRUE, FALSE));

    // Removing the current page selects another first; the current index follows the shift.
    send(PSM_REMOVEPAGE, 1);
    // Page 1 was current and is gone, so page 0 has taken over; pages 0 and 2 remain at indexes 0
    // and 1.
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
    send(PSM_REMOVEPAGE, 0);
    EXPECT_EQ(current(), 2) << "page 2 is now the only one, and current";
}

TEST_F(Sheets, AModalSheetEndsOnWmQuitAndPostsItAgainOrWhenAPagePressesOk)
{
    std::vector<QWPROPSHEETPAGE> pages{page(0, plain)};
    QWPROPSHEETHEADER h{};
    h.dwSize = 40;
    h.dwFlags = PSH_PROPSHEETPAGE;
    h.hwndParent = owner;
    h.nPages = 1;
    h.ppsp = pages.data();
    // Queued before the sheet opens, so the modal loop meets WM_QUIT straight away and the call
    // can return.
    PostQuitMessage(77);
    EXPECT_EQ(QWPropertySheet(&h), 1);
    EXPECT_TRUE(IsWindowEnabled(owner));
    MSG m{};
    // Checks that the exit code survives the sheet, and takes the message out of the queue; left
    // there, it would end the second modal sheet below as well.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 77u);

    // Page 0 now posts the OK press during its own activation, and the modal loop then handles it.
    press_ok_on_activate = 0;
    told.clear();
    EXPECT_EQ(QWPropertySheet(&h), 1);
    EXPECT_EQ(told, (std::vector<Told>{{0, PSN_SETACTIVE, 0}, {0, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, 1}}));
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Sheets, ALongCaptionIsCutAndTheHundredAndFirstPageIsRefused)
{
    std::vector<QWPROPSHEETPAGE> pages{page(0, plain)};
    const std::string caption(200, 'c');
    ASSERT_NE(open(pages, PSH_PROPTITLE, caption.c_str()), nullptr);
    char title[300] = "";
    GetWindowTextA(frame, title, sizeof title);
    // The whole title is cut at 127 characters: the 15 of "Properties for " and the first 112 of
    // the 200.
    EXPECT_EQ(std::string(title), "Properties for " + std::string(127 - 15, 'c'));
    // Adds 99 pages to the one the sheet opened with, which makes exactly 100.
    for (int i = 1; i < 100; ++i) {
        QWPROPSHEETPAGE p = page(i, plain);
        ASSERT_EQ(send(PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(QWCreatePropertySheetPage(&p))), TRUE) << i;
    }
    QWPROPSHEETPAGE extra = page(100, plain);
    HPROPSHEETPAGE handle = QWCreatePropertySheetPage(&extra);
    EXPECT_EQ(send(PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(handle)), FALSE);
    // A refused page still belongs to the caller and has to be destroyed here; the accepted ones
    // are left to the sheet.
    QWDestroyPropertySheetPage(handle);
}

// ---- the sheet's keyboard, through PSM_ISDIALOGMESSAGE ---------------------------------------------

class SheetKeys : public Sheets {
protected:
    void SetUp() override
    {
        Sheets::SetUp();
        // Only the first page has controls. The array is a member because the Sheets helpers take
        // it by reference and the tests go on using the sheet after SetUp.
        pages = {page(0, keyed), page(1, plain), page(2, plain)};
        ASSERT_NE(open(pages), nullptr);
        p = reinterpret_cast<HWND>(send(PSM_GETCURRENTPAGEHWND));
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override
    {
        // The key state belongs to the thread and not to the test, so a held Ctrl would carry over
        // into the next one.
        hold(VK_CONTROL, false);
        MSG m;
        // Throws away commands that a key posted but the test did not take, so they reach no later
        // test.
        while (PeekMessageA(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
        }
        Sheets::TearDown();
    }
    // Hands the sheet a made-up key message directly, without the queue. The result is 1 when the
    // sheet consumed the key and 0 when it is left to the control.
    LRESULT key(HWND to, UINT message, WPARAM k)
    {
        MSG m{to, message, k, 1, 0, {0, 0}};
        return send(PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&m));
    }
    static void hold(int vk, bool down)
    {
        // Changes one key in the thread's key state table, where GetKeyState looks; the high bit,
        // 0x80, means down. No real key press is needed.
        BYTE state[256];
        GetKeyboardState(state);
        state[vk] = down ? 0x80 : 0;
        SetKeyboardState(state);
    }
    HWND control(int id) const { return GetDlgItem(p, id); }

    // The tab stops are 201, 203, 204 and 207. WS_GROUP on 204 and on 207 bounds the radio buttons
    // 204 to 206, and the label 202 stands right before the edit its mnemonic leads to.
    std::vector<WORD> keyed = make_template(
        200, 100, L"Keys",
        {{0x80, 201, BS_AUTOCHECKBOX | WS_TABSTOP, L"&Alpha"},
         {0x82, 202, 0, L"&Name"},
         {0x81, 203, WS_TABSTOP | WS_BORDER, L""},
         {0x80, 204, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, L"One"},
         {0x80, 205, BS_AUTORADIOBUTTON, L"Two"},
         {0x80, 206, BS_AUTORADIOBUTTON, L"Three"},
         {0x80, 207, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, L"Go"}});
    std::vector<QWPROPSHEETPAGE> pages;
    HWND p = nullptr;
};

TEST_F(SheetKeys, TabRunsFromThePageIntoTheFrameAndBackAndItsKeyUpIsConsumedToo)
{
    // Go is the last tab stop of the page, so the next Tab has to leave it for the frame.
    HWND go = control(207), tabs = GetDlgItem(frame, QWPS_TAB_ID);
    SetFocus(go);
    EXPECT_EQ(key(go, WM_KEYDOWN, VK_TAB), 1);
    EXPECT_EQ(GetFocus(), GetDlgItem(frame, IDOK)) << "the frame's first stop";
    EXPECT_EQ(key(go, WM_KEYUP, VK_TAB), 1);
    EXPECT_EQ(key(go, WM_KEYUP, VK_TAB), 0) << "only the one key up";
    SetFocus(tabs);
    key(tabs, WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(GetFocus(), control(201)) << "the page's first stop";
    EXPECT_EQ(key(control(201), WM_KEYDOWN, 'Q'), 0) << "other keys are left alone";
}

TEST_F(SheetKeys, CtrlTabWrapsToTheNextVisibleEnabledPageOrStays)
{
    // Starts on the last page, so the search for the next one has to wrap past the end.
    send(PSM_SETCURSEL, 2);
    send(QWPSM_HIDEPAGE, 0);
    hold(VK_CONTROL, true);
    HWND tabs = GetDlgItem(frame, QWPS_TAB_ID);
    key(tabs, WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(current(), 1) << "page 0 is hidden";
    // With page 0 hidden and page 2 disabled, the search comes back round to page 1 itself.
    send(QWPSM_DISABLEPAGE, 2);
    key(tabs, WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(current(), 1) << "no other page to go to";
}

TEST_F(SheetKeys, MnemonicsArrowsReturnAndEscape)
{
    // The lower case letter must match the upper case mnemonic of "&Alpha".
    key(control(201), WM_SYSCHAR, 'a');
    EXPECT_EQ(SendMessageA(control(201), BM_GETCHECK, 0, 0), BST_CHECKED) << "Alt+A clicks the check box";
    key(control(201), WM_SYSCHAR, 'n');
    EXPECT_EQ(GetFocus(), control(203)) << "a label's mnemonic focuses the control after it";

    // Checks the button by message alone, so the focus has to be set separately before the arrow
    // key.
    SendMessageA(control(206), BM_SETCHECK, BST_CHECKED, 0);
    SetFocus(control(206));
    key(control(206), WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(GetFocus(), control(204)) << "past the group's last button to its first";
    EXPECT_EQ(SendMessageA(control(204), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(control(206), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    MSG m;
    SetFocus(control(204));
    key(control(204), WM_KEYDOWN, VK_TAB);  // onto Go, which becomes the default button
    ASSERT_EQ(GetFocus(), control(207));
    key(control(207), WM_KEYDOWN, VK_RETURN);
    // The commands are posted, and each is taken out of the queue here without being dispatched.
    // The sheet therefore never acts on OK or Cancel and stays open for the next key.
    ASSERT_TRUE(PeekMessageA(&m, p, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(m.wParam), 207) << "the page's push button, to the page";
    SetFocus(control(201));
    key(control(201), WM_KEYDOWN, VK_TAB);  // onto the edit: OK is the default button again
    ASSERT_EQ(GetFocus(), control(203));
    key(control(203), WM_KEYDOWN, VK_RETURN);
    ASSERT_TRUE(PeekMessageA(&m, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(m.wParam), IDOK) << "from an edit, OK's command to the frame";
    key(control(203), WM_KEYDOWN, VK_ESCAPE);
    ASSERT_TRUE(PeekMessageA(&m, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(m.wParam), IDCANCEL);
}

// A control that wants Tab keeps it, and Ctrl+Tab still changes the page.
LRESULT CALLBACK wants_tab_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // DLGC_WANTTAB is the claim that makes the sheet leave Tab to the control.
    return m == WM_GETDLGCODE ? DLGC_WANTTAB | DLGC_WANTCHARS : DefWindowProcA(w, m, wp, lp);
}

TEST_F(SheetKeys, AControlThatWantsTabKeepsItWhileCtrlTabChangesThePage)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = wants_tab_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwSheetWantsTab";
    RegisterClassA(&wc);
    // Added to the finished page rather than through the template, so the window class can be
    // registered after SetUp has opened the sheet.
    HWND editor = CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 40, 20, p,
                                  reinterpret_cast<HMENU>(208), wc.hInstance, nullptr);
    ASSERT_NE(editor, nullptr);
    SetFocus(editor);
    EXPECT_EQ(key(editor, WM_KEYDOWN, VK_TAB), 0) << "left to the control";
    EXPECT_EQ(GetFocus(), editor);
    EXPECT_EQ(current(), 0);
    // The same key to the same control; only the Ctrl state differs, and now the sheet consumes it
    // and moves on to page 1.
    hold(VK_CONTROL, true);
    EXPECT_EQ(key(editor, WM_KEYDOWN, VK_TAB), 1);
    EXPECT_EQ(current(), 1);
}

}  // namespace
