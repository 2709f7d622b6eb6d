// The painter pages inside modeless property sheets (font, pointer, drag-and-drop and icon pages
// from the controls' templates 165 to 168), their previews by name, and the resource-name dialog
// through the foundation's file-dialog hook with the hook procedures it installs.
#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>

#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/testing.h"
#include "foundation/foundation.h"
#include "foundation/services.h"

namespace {

using qw::controls::PreviewSource;

// What the file-dialog hook saw, and what it answers.
struct Seen {
    int calls = 0;
    DWORD flags = 0;
    std::string title, file, folder;
    std::vector<char> filter;  // up to and including the double zero
    // Stays at -1 when the caller passes no custom data, which tells that case from a topic of 0.
    long topic = -1;  // the first word of the custom data
    LPOFNHOOKPROC hook = nullptr;
};
// A global, because the hook is a plain function pointer with no argument for the test's own data.
// SetUp resets it together with the answers below.
Seen seen;
int dialog_answer = 0;
// Copied into the caller's buffer only when dialog_answer is nonzero; a cancelled dialog leaves
// the buffer alone.
const char* dialog_choice = nullptr;

// Takes the place of the real file dialog, so no test waits for a user. It copies every string out
// of the structure, since the buffers belong to the caller and may be gone when the test compares
// them.
int QWAPI fake_file_dialog(OPENFILENAMEA* ofn, int save)
{
    EXPECT_EQ(save, 0);
    ++seen.calls;
    seen.flags = ofn->Flags;
    seen.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    seen.file = ofn->lpstrFile;
    seen.folder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "(none)";
    seen.filter.clear();
    // The filter must be present and end in two zeros, because the loop stops nowhere else. For
    // "a", zero, "b", zero, zero it stops at the first zero of the final pair and adds the second,
    // so both are recorded.
    for (const char* p = ofn->lpstrFilter;; ++p) {
        seen.filter.push_back(*p);
        if (!p[0] && !p[1]) {
            seen.filter.push_back(0);
            break;
        }
    }
    // The custom data points to a record whose first member is the help topic as a long.
    seen.topic = ofn->lCustData ? reinterpret_cast<const long*>(ofn->lCustData)[0] : -1;
    seen.hook = ofn->lpfnHook;
    EXPECT_EQ(ofn->lStructSize, 76u);
    EXPECT_EQ(ofn->nFilterIndex, 1u);
    if (dialog_answer && dialog_choice)
        lstrcpynA(ofn->lpstrFile, dialog_choice, static_cast<int>(ofn->nMaxFile));
    return dialog_answer;
}

// Lets the tables write a filter as ordinary text: every bar becomes a zero and one more zero is
// added. "Icon(.ico)|*.ico|" thus ends in the double zero, provided that the text ends in a bar.
std::vector<char> zeroed(const char* text)
{
    std::vector<char> v;
    for (const char* p = text; *p; ++p)
        v.push_back(*p == '|' ? 0 : *p);
    v.push_back(0);
    return v;
}

int applied = 0;
int apply_answer = 1;
// The pages call this when their settings are applied; an answer of 0 refuses the apply, and
// refused calls are counted too.
int QWAPI count_apply(void*)
{
    ++applied;
    return apply_answer;
}

class PainterPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        // The earlier hook is kept and put back in TearDown, as the hook is shared by the whole
        // process.
        previous_hook = osSetFileDialogHook(fake_file_dialog);
        seen = Seen{};
        dialog_answer = 0;
        dialog_choice = nullptr;
        applied = 0;
        apply_answer = 1;
        storage = qwstg_begin(0);
    }
    void TearDown() override
    {
        // A test may have destroyed the sheet itself, or pressed OK and closed it, so the handle
        // is checked first. The sheet goes before its owner, and before the storage that a font
        // page was given.
        if (frame && IsWindow(frame))
            DestroyWindow(frame);
        DestroyWindow(owner);
        osSetFileDialogHook(previous_hook);
        qwstg_end(storage);
        QWC_UnregisterAllClasses();
    }
    // A modeless sheet of one painter page; answers the page window.
    HWND open(int templ, DLGPROC proc, void* params)
    {
        QWPROPSHEETPAGE p{};
        p.dwSize = 40;
        p.hInstance = GetModuleHandleA(nullptr);
        p.pszTemplate = MAKEINTRESOURCEA(templ);
        p.pfnDlgProc = proc;
        // The page receives the caller's structure by address and writes the results into it, so
        // the structure must live as long as the sheet.
        p.lParam = reinterpret_cast<LPARAM>(params);
        QWPROPSHEETHEADER h{};
        h.dwSize = 40;
        // A modeless sheet returns while it is still open and answers its frame window, hence the
        // cast of the result; the tests then drive it with messages.
        h.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
        h.hwndParent = owner;
        h.hInstance = GetModuleHandleA(nullptr);
        h.pszCaption = "Object";
        h.nPages = 1;
        h.ppsp = &p;
        frame = reinterpret_cast<HWND>(QWPropertySheet(&h));
        EXPECT_NE(frame, nullptr);
        page = frame ? reinterpret_cast<HWND>(SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
        // Only EXPECT can be used here, because the ASSERT macros return without a value. Callers
        // therefore assert on the returned page themselves.
        EXPECT_NE(page, nullptr);
        return page;
    }
    std::string text(int id) const
    {
        char buffer[300] = "";
        GetDlgItemTextA(page, id, buffer, sizeof buffer);
        return buffer;
    }
    bool enabled(int id) const { return IsWindowEnabled(GetDlgItem(page, id)) != 0; }
    // Reads the control's own style bit, since IsWindowVisible would also depend on every window
    // above it.
    bool visible(int id) const { return (GetWindowLongA(GetDlgItem(page, id), GWL_STYLE) & WS_VISIBLE) != 0; }
    // Sent, not posted, so the page has dealt with the notification when this returns.
    void command(int id, int code) const
    {
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    // A user's edit of a field: the text, and the edit's change notification reaches the page.
    void type(int id, const char* value) const { SetDlgItemTextA(page, id, value); }
    void choose(int list, int index) const
    {
        // LB_SETCURSEL does not notify the parent, unlike a user's click, so the notification is
        // sent separately.
        SendDlgItemMessageA(page, list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        command(list, LBN_SELCHANGE);
    }

    HWND owner = nullptr, frame = nullptr, page = nullptr;
    OS_FILEDIALOG_HOOK previous_hook = nullptr;
    qwstg_context* storage = nullptr;
};

// ---- the font page -----------------------------------------------------------------------------

QW_FONT_PAGE_PARAMS font_params(LOGFONTA* font, unsigned long flags, void* storage)
{
    QW_FONT_PAGE_PARAMS p{};
    p.flags = flags;
    p.font = font;
    p.storage = storage;
    // A COLORREF keeps red in its lowest byte, so this is pure red.
    p.text_colour = 0x0000FF;
    p.background = 0x40000000;  // the window background class
    p.apply = count_apply;
    return p;
}

// A TrueType face Wine ships.
constexpr char kFace[] = "Tahoma";

// The height is negative, as the logical font convention has it for the character height. The
// tests below show that the page treats its size as points: -12 appears as "12".
LOGFONTA face(LONG height, LONG weight = FW_NORMAL, BYTE italic = 0)
{
    LOGFONTA f{};
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfItalic = italic;
    lstrcpyA(f.lfFaceName, kFace);
    return f;
}

TEST_F(PainterPages, TheFontPageShowsThePointSizeAndStoresTheNewOneOnApply)
{
    // The unchanged structure is the starting point: the fields edited below reach it only through
    // the apply.
    LOGFONTA font = face(-12);
    QW_FONT_PAGE_PARAMS params = font_params(&font, QW_FONTPAGE_SCREEN_FONTS, storage);
    ASSERT_NE(open(165, QW_FontSheetProc, &params), nullptr);
    EXPECT_EQ(text(404), "12");
    EXPECT_EQ(text(400), kFace);
    EXPECT_EQ(text(402), "Regular");
    EXPECT_FALSE(visible(410)) << "the sample area's marker is hidden";
    EXPECT_FALSE(QWPropSheet_IsApplyEnabled(page)) << "unchanged after initialisation";
    type(404, "10");
    type(402, "bold");  // styles compare without case
    // BM_SETCHECK sends the page no click, so it is the typed text that enables Apply. The box
    // itself is read when the sheet is applied, which is how the underline gets into the font.
    SendDlgItemMessageA(page, 407, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(QWPropSheet_IsApplyEnabled(page));
    EXPECT_EQ(SendMessageA(frame, PSM_APPLY, 0, 0), 1);
    EXPECT_EQ(applied, 1);
    // The typed "10" is stored as -10, with the sign the font came with.
    EXPECT_EQ(font.lfHeight, -10);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_FALSE(font.lfItalic);
    EXPECT_TRUE(font.lfUnderline);
    EXPECT_STREQ(font.lfFaceName, kFace);
    EXPECT_FALSE(QWPropSheet_IsApplyEnabled(page)) << "unchanged again after the accepted apply";
}

// Only FW_BOLD counts as bold, and the neighbouring weights fall back to the plain style. The
// round trip is therefore lossy: FW_HEAVY is shown as "Regular" and comes back as FW_NORMAL.
TEST_F(PainterPages, TheStyleTextFollowsWeightAndItalic)
{
    const struct {
        LONG weight;
        BYTE italic;
        const char* style;
    } cases[] = {{FW_NORMAL, 0, "Regular"}, {FW_NORMAL, 1, "Italic"}, {FW_BOLD, 0, "Bold"},
                 {FW_BOLD, 1, "Bold Italic"}, {FW_HEAVY, 0, "Regular"}, {FW_SEMIBOLD, 1, "Italic"}};
    for (const auto& c : cases) {
        LOGFONTA font = face(-10, c.weight, c.italic);
        QW_FONT_PAGE_PARAMS params = font_params(&font, QW_FONTPAGE_SCREEN_FONTS, storage);
        ASSERT_NE(open(165, QW_FontSheetProc, &params), nullptr);
        EXPECT_EQ(text(402), c.style) << c.weight << "/" << int(c.italic);
        // Read back the other way: the style text gives the weight and italic.
        SendMessageA(frame, PSM_APPLY, 0, 0);
        EXPECT_EQ(font.lfWeight, c.weight == FW_BOLD ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(font.lfItalic, c.italic);
        // The font and the parameters belong to this pass of the loop, so the sheet using them
        // must be gone before the pass ends.
        DestroyWindow(frame);
    }
}

TEST_F(PainterPages, ReadOnlyAndNoStrikeoutDisableTheirControls)
{
    LOGFONTA font = face(-8);
    font.lfStrikeOut = TRUE;
    QW_FONT_PAGE_PARAMS params = font_params(&font, QW_FONTPAGE_SCREEN_FONTS | QW_FONTPAGE_TEXT_COLOUR, storage);
    ASSERT_NE(open(165, QW_FontSheetProc, &params), nullptr);
    EXPECT_TRUE(enabled(406));
    EXPECT_EQ(IsDlgButtonChecked(page, 406), BST_CHECKED);
    EXPECT_TRUE(enabled(408)) << "text colour editable";
    EXPECT_FALSE(enabled(409)) << "background not editable";
    DestroyWindow(frame);

    params.flags = QW_FONTPAGE_SCREEN_FONTS | QW_FONTPAGE_NO_STRIKEOUT;
    ASSERT_NE(open(165, QW_FontSheetProc, &params), nullptr);
    EXPECT_FALSE(enabled(406));
    // The font still has its strikeout set from above, yet the box is clear: the flag drops the
    // setting from the display as well as disabling the box.
    EXPECT_EQ(IsDlgButtonChecked(page, 406), BST_UNCHECKED);
    EXPECT_TRUE(enabled(400));
    DestroyWindow(frame);

    // The text colour flag is given as well, to show that read-only wins over it: control 408 was
    // enabled by the same flag in the first sheet.
    params.flags = QW_FONTPAGE_SCREEN_FONTS | QW_FONTPAGE_READ_ONLY | QW_FONTPAGE_TEXT_COLOUR;
    ASSERT_NE(open(165, QW_FontSheetProc, &params), nullptr);
    for (int id = 400; id <= 409; ++id)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(text(404), "8") << "the font is still shown";
}

TEST_F(PainterPages, ARefusedApplyKeepsTheSheetOpenAndTheColoursAreStored)
{
    LOGFONTA font = face(-10);
    QW_FONT_PAGE_PARAMS params =
        font_params(&font, QW_FONTPAGE_SCREEN_FONTS | QW_FONTPAGE_TEXT_COLOUR | QW_FONTPAGE_BACK_COLOUR, storage);
    ASSERT_NE(open(165, QW_FontSheetProc, &params), nullptr);
    HWND back = GetDlgItem(page, 409);
    // Each entry of the colour list carries its colour value as item data, so the selection is
    // checked by value and not by its text.
    const LRESULT window_class =
        SendMessageA(back, CB_GETITEMDATA, SendMessageA(back, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(static_cast<unsigned long>(window_class), 0x40000000ul) << "the class entry is selected";
    // CB_SETCURSEL sends no notification either, so the page learns of the new colour only from
    // the command that follows.
    SendMessageA(back, CB_SETCURSEL, 0, 0);  // Black, the first plain colour
    command(409, CBN_SELCHANGE);
    // The sample area is filled with the chosen background.
    HWND box = GetDlgItem(page, 411);
    // Paints at once, so that the pixel read below shows the new background and not the earlier
    // one.
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT area{};
    // The hidden marker 410 still has a position, which says where the sample is drawn. Its screen
    // rectangle is converted to the client coordinates of the box before use.
    GetWindowRect(GetDlgItem(page, 410), &area);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&area), 2);
    HDC dc = GetDC(box);
    // One pixel in from the corner, to stay off the edge of the area.
    EXPECT_EQ(GetPixel(dc, area.left + 1, area.top + 1), RGB(0, 0, 0));
    ReleaseDC(box, dc);
    apply_answer = 0;
    SendMessageA(frame, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_TRUE(IsWindow(frame)) << "refused: the sheet stays";
    // The colours are written to the structure before the callback is asked, so they are there
    // even though the apply was refused.
    EXPECT_EQ(params.background, 0ul);
    EXPECT_EQ(params.text_colour, 0x0000FFul);
    apply_answer = 1;
    SendMessageA(frame, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_FALSE(IsWindow(frame));
    // One call was refused and one accepted; both reached the callback.
    EXPECT_EQ(applied, 2);
}

// ---- pointer and icon pages ---------------------------------------------------------------------

TEST(PainterPreviews, StockPointersAreTheSystemsAndOtherNamesFiles)
{
    // The ending decides the path. A name with an exclamation mark is looked up among the stock
    // pointers and gives nothing when unknown, while any other nonempty name is taken as a file.
    // "Help" therefore reports a file source, but no cursor, as there is no such file.
    const struct {
        const char* name;
        LPCSTR id;  // null: nothing
        PreviewSource source;
    } cases[] = {
        {"Help!", IDC_HELP, PreviewSource::stock},       {"IBeam!", IDC_IBEAM, PreviewSource::stock},
        {"HourGlass!", IDC_WAIT, PreviewSource::stock},  {"Icon!", IDC_ARROW, PreviewSource::stock},
        {"SizeNS!", IDC_SIZENS, PreviewSource::stock},   {"Nothing!", nullptr, PreviewSource::none},
        {"Help", nullptr, PreviewSource::file},          {"", nullptr, PreviewSource::none},
    };
    for (const auto& c : cases) {
        PreviewSource source{};
        HCURSOR cursor = qw::controls::pointer_preview(c.name, nullptr, nullptr, &source);
        EXPECT_EQ(source, c.source) << c.name;
        // Stock cursors are shared by the system, so loading one again gives the same handle and
        // the two can be compared directly.
        EXPECT_EQ(cursor, c.id ? LoadCursorA(nullptr, c.id) : nullptr) << c.name;
    }
}

TEST(PainterPreviews, StockIconsAndTheApplicationsOwnIcon)
{
    // The application context: its word at byte 36 points to a record with the name at byte 41.
    struct AppRecord {
        // Members of type char need no padding, so the name lies exactly at byte 41.
        char head[41];
        char icon[32];
    } app{};
    struct Context {
        // A pointer of four bytes follows 36 bytes without padding. With pointers of eight bytes
        // it would move to byte 40, so the layout holds only for a 32-bit build.
        char head[36];
        AppRecord* record;
    } context{};
    context.record = &app;
    QW_ICON_PAGE_PARAMS params{};
    params.help_owner = reinterpret_cast<LONG_PTR>(&context);
    // The second column is the icon name held in the application's record, used only for
    // "Application!". That name is resolved in turn: "Error!" leads to IDI_HAND. A record that
    // names "application!" refers to itself, whatever the case of its letters, and must end with
    // nothing.
    const struct {
        const char* name;
        const char* app_icon;
        LPCSTR id;
        PreviewSource source;
    } cases[] = {
        {"warning!", "", IDI_EXCLAMATION, PreviewSource::stock},
        {"Rectangle!", "", IDI_APPLICATION, PreviewSource::stock},
        {"None!", "", nullptr, PreviewSource::none},
        {"Other!", "", nullptr, PreviewSource::none},
        {"Application!", "Error!", IDI_HAND, PreviewSource::stock},
        {"Application!", "application!", nullptr, PreviewSource::none},
        {"Application!", "", nullptr, PreviewSource::none},
        {"Application!", "missing.ico", nullptr, PreviewSource::file},
    };
    for (const auto& c : cases) {
        // Replaces the name in the one shared record before each lookup, so the rows do not depend
        // on each other.
        lstrcpyA(app.icon, c.app_icon);
        PreviewSource source{};
        HICON icon = qw::controls::icon_preview(&params, c.name, nullptr, &source);
        EXPECT_EQ(source, c.source) << c.name << " / " << c.app_icon;
        EXPECT_EQ(icon, c.id ? LoadIconA(nullptr, c.id) : nullptr) << c.name << " / " << c.app_icon;
    }
    params.help_owner = 0;  // without a context "Application!" shows nothing
    PreviewSource source{};
    EXPECT_EQ(qw::controls::icon_preview(&params, "Application!", nullptr, &source), nullptr);
}

TEST_F(PainterPages, ThePointerPageChoosesByListDoubleClickAndBrowse)
{
    QW_POINTER_PAGE_PARAMS params{};
    lstrcpyA(params.name, "Cross!");
    params.help_owner = 0;
    params.apply = count_apply;
    ASSERT_NE(open(166, QW_PointerSheetProc, &params), nullptr);
    HWND list = GetDlgItem(page, 416);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 14);
    // The entry is found by its name: "Cross!" is at index 3 of the 14, and the last one, 13, is
    // "Help!".
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3) << "the stock name is selected";
    EXPECT_FALSE(visible(418));
    choose(416, 13);
    EXPECT_EQ(text(415), "Help!");

    MSG m;
    // Empties the frame's queue of commands, so that the message found after the double click can
    // only come from it.
    while (PeekMessageA(&m, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
    command(416, LBN_DBLCLK);
    // The page posts the OK command instead of sending it, which is why it can be found in the
    // queue. Removing it here also keeps the sheet from closing in the middle of the test.
    ASSERT_TRUE(PeekMessageA(&m, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(m.wParam), IDOK);
    EXPECT_EQ(reinterpret_cast<HWND>(m.lParam), GetDlgItem(frame, IDOK));

    dialog_answer = 1;
    dialog_choice = "C:\\pointers\\busy.cur";
    // A full path is typed first, so that browsing has a folder and a file name to split and hand
    // to the dialog.
    type(415, "C:\\pointers\\old.cur");
    command(417, BN_CLICKED);
    EXPECT_EQ(seen.title, "Select Pointer");
    EXPECT_EQ(seen.folder, "C:\\pointers");
    EXPECT_EQ(seen.file, "old.cur");
    EXPECT_EQ(text(415), "C:\\pointers\\busy.cur");
    EXPECT_EQ(seen.topic, 234) << "the pointer page's help topic";

    EXPECT_EQ(SendMessageA(frame, PSM_APPLY, 0, 0), 1);
    // The browsed name only filled the edit field; it is the apply that copies it to the
    // parameters.
    EXPECT_STREQ(params.name, "C:\\pointers\\busy.cur");
    EXPECT_EQ(applied, 1);
}

// The Help button of a page calls the development environment's help entry with the page's help
// owner and topic; without a help owner it calls nothing.
TEST_F(PainterPages, HelpGoesToTheDevelopmentEnvironmentsEntry)
{
    HMODULE environment = LoadLibraryA("qwsys90.dll");  // the test library: kept loaded to read it
    ASSERT_NE(environment, nullptr);
    using LastHelp = int(QWAPI*)(LONG_PTR*, long*);
    auto last = reinterpret_cast<LastHelp>(reinterpret_cast<void*>(GetProcAddress(environment, "QwTest_LastHelp")));
    ASSERT_NE(last, nullptr);
    LONG_PTR owner_seen = 0;
    long topic_seen = 0;
    // The library counts its help calls, and other tests may have caused some, so only the
    // difference from this value is compared.
    int before = last(&owner_seen, &topic_seen);

    // Only the address matters: it serves as a recognisable help owner that must arrive unchanged.
    static int context = 0;
    QW_POINTER_PAGE_PARAMS params{};
    lstrcpyA(params.name, "Cross!");
    params.help_owner = reinterpret_cast<LONG_PTR>(&context);
    params.help_topic = 4711;
    ASSERT_NE(open(166, QW_PointerSheetProc, &params), nullptr);
    // The notification a property sheet sends when Help is pressed, built by hand with the frame
    // as its sender.
    PSHNOTIFY help{{frame, 0, static_cast<UINT>(PSN_HELP)}, 0};
    SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help));
    EXPECT_EQ(last(&owner_seen, &topic_seen), before + 1);
    EXPECT_EQ(owner_seen, reinterpret_cast<LONG_PTR>(&context));
    EXPECT_EQ(topic_seen, 4711);

    // Changed while the page is open. That the next request calls nothing shows that the page
    // reads the owner from the caller's structure each time.
    params.help_owner = 0;
    SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help));
    EXPECT_EQ(last(&owner_seen, &topic_seen), before + 1);
    FreeLibrary(environment);
}

TEST_F(PainterPages, TheIconPagesFlagsAndDragAutomatically)
{
    QW_ICON_PAGE_PARAMS params{};
    lstrcpyA(params.name, "Question!");
    // The two flags are independent: one shows the drag-automatically box, the other disables the
    // list of stock icons without hiding it or losing its selection.
    params.flags = QW_ICONPAGE_DRAG_AUTO | QW_ICONPAGE_STOCK_DISABLED;
    params.drag_auto = 1;
    ASSERT_NE(open(167, QW_DragDropSheetProc, &params), nullptr);
    EXPECT_EQ(SendDlgItemMessageA(page, 420, LB_GETCOUNT, 0, 0), 8);
    EXPECT_EQ(SendDlgItemMessageA(page, 420, LB_GETCURSEL, 0, 0), 4);
    EXPECT_FALSE(enabled(420));
    EXPECT_TRUE(visible(423));
    EXPECT_EQ(IsDlgButtonChecked(page, 423), BST_CHECKED);
    EXPECT_FALSE(visible(422));
    // No notification follows from this message either; the cleared box is read at the apply,
    // which turns drag_auto from 1 to 0.
    SendDlgItemMessageA(page, 423, BM_SETCHECK, BST_UNCHECKED, 0);
    command(421, BN_CLICKED);  // the dialog answers cancel: the name stays
    EXPECT_EQ(seen.title, "Select Drag Icon");
    EXPECT_EQ(seen.file, "") << "a stock name is cleared";
    EXPECT_EQ(seen.topic, 510);
    EXPECT_EQ(text(419), "Question!");
    SendMessageA(frame, PSM_APPLY, 0, 0);
    EXPECT_EQ(params.drag_auto, 0);
    DestroyWindow(frame);

    params.flags = QW_ICONPAGE_STOCK_HIDDEN | QW_ICONPAGE_BROWSE_ICONS;
    params.drag_auto = 1;
    // The other template with the same dialog procedure; the flags choose what is hidden and which
    // title the browse dialog gets.
    ASSERT_NE(open(168, QW_DragDropSheetProc, &params), nullptr);
    EXPECT_FALSE(visible(420));
    EXPECT_FALSE(visible(425));
    EXPECT_FALSE(visible(423)) << "no drag-automatically box without its flag";
    command(421, BN_CLICKED);
    EXPECT_EQ(seen.title, "Select Icon");
    SendMessageA(frame, PSM_APPLY, 0, 0);
    EXPECT_EQ(params.drag_auto, 1) << "kept without the flag";
}

// ---- the resource-name dialog -------------------------------------------------------------------

TEST_F(PainterPages, TheResourceNameDialogsTitleFilterAndFlagsPerType)
{
    // Saved and restored around the table because the flag is global. The checks inside are all
    // EXPECT, which do not leave the test early, so the restoring line is reached even after a
    // failed row.
    const int new_shell = osNewShell;
    osNewShell = 0;  // the foundation adds the explorer style for a new shell, for every caller
    // Type 99 is unknown and expects the same row as type 3, so pictures are the fallback. The
    // flags of the three library types differ from the others by 0x200.
    const struct {
        int type;
        const char* title;
        const char* filter;
        DWORD flags;
    } cases[] = {
        {0, "Select Icon", "Icon(.ico)|*.ico|", 0x1034},
        {2, "Select Pointer", "Pointer(.cur)|*.cur|", 0x1034},
        {3, "Select Picture",
         "Bitmap(.bmp)|*.bmp|GIF(.gif)|*.gif|JPEG(.jpg;.jpeg)|*.jpg;*.jpeg|RunLengthEncode(.rle)|*.rle|Windows "
         "Metafile(.wmf)|*.wmf|",
         0x1034},
        {8, "Select Library", "QW Libraries (*.qwl)|*.qwl|", 0x1234},
        {13, "Select Library", "QW ANSI Libraries (*.qwl)|*.qwl|", 0x1234},
        {14, "Select Library", "QW Libraries (*.qwl)|*.qwl|QW Dynamic Libraries (*.qwd)|*.qwd|", 0x1234},
        {99, "Select Picture",
         "Bitmap(.bmp)|*.bmp|GIF(.gif)|*.gif|JPEG(.jpg;.jpeg)|*.jpg;*.jpeg|RunLengthEncode(.rle)|*.rle|Windows "
         "Metafile(.wmf)|*.wmf|",
         0x1034},
    };
    for (const auto& c : cases) {
        char name[260] = "file.x";
        // The fake dialog answers 0, as if cancelled, and the function passes that on; the row is
        // judged by what the hook saw.
        EXPECT_EQ(QW_GetResourceName(0, owner, c.type, name, sizeof name, 7), 0);
        EXPECT_EQ(seen.title, c.title) << c.type;
        EXPECT_EQ(seen.filter, zeroed(c.filter)) << c.type;
        EXPECT_EQ(seen.flags, c.flags) << c.type << ": never the explorer style under NT";
        EXPECT_EQ(seen.hook, QW_GetResourceNameProc);
    }
    osNewShell = new_shell;
}

TEST_F(PainterPages, TheInitialFolderIsSplitFromTheName)
{
    // A file in the root keeps the backslash of its folder, because "C:" alone means the current
    // folder of that drive. For the same reason "D:file.ico" gives "D:" without one. "(none)" is
    // what the fake dialog notes for a null folder, and the stock name is not offered as a file.
    const struct {
        const char* name;
        const char* folder;
        const char* file;
    } cases[] = {
        {"C:\\dir\\file.ico", "C:\\dir", "file.ico"},
        {"C:\\file.ico", "C:\\", "file.ico"},
        {"D:file.ico", "D:", "file.ico"},
        {"file.ico", "(none)", "file.ico"},
        {"Application!", "(none)", ""},
    };
    for (const auto& c : cases) {
        char name[260];
        lstrcpyA(name, c.name);
        QW_GetResourceName(0, owner, 0, name, sizeof name, 0);
        EXPECT_EQ(seen.folder, c.folder) << c.name;
        EXPECT_EQ(seen.file, c.file) << c.name;
    }
    dialog_answer = 1;
    dialog_choice = "E:\\icons\\new.ico";
    char name[260] = "old.ico";
    EXPECT_NE(QW_GetResourceName(0, owner, 0, name, sizeof name, 0), 0);
    EXPECT_STREQ(name, "E:\\icons\\new.ico");
    // The fake dialog would answer 1 here, so the 0 for a null buffer or a zero size comes from
    // the function's own check.
    EXPECT_EQ(QW_GetResourceName(0, owner, 0, nullptr, 260, 0), 0) << "no buffer";
    EXPECT_EQ(QW_GetResourceName(0, owner, 0, name, 0, 0), 0) << "no room";
}

// The hook: a plain dialog is centred; an explorer-style (child) dialog's parent is subclassed,
// and its Help command is taken, not passed on.
std::vector<UINT> parent_commands;
// Logs the commands that get through to the original procedure once the hook has put its own in
// front.
LRESULT CALLBACK recording_parent(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND)
        parent_commands.push_back(LOWORD(wp));
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(PainterPages, TheHookCentresOrSubclassesTheExplorerParent)
{
    // What the custom data points to: the topic, the help owner and a place where the hook keeps
    // the parent's previous procedure. The record has to outlive the subclassed parent, which
    // depends on that saved value.
    struct {
        long topic;
        LONG_PTR owner;
        WNDPROC saved;
    } record{510, 0, nullptr};
    OPENFILENAMEA ofn{};
    ofn.lCustData = reinterpret_cast<LPARAM>(&record);

    WNDCLASSA wc{};
    wc.lpfnWndProc = recording_parent;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwResourceNameParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 300, 200, owner, nullptr, wc.hInstance,
                                  nullptr);
    // The child style is what sends the hook down the explorer path, where the window it is given
    // sits inside the real dialog and the parent is the one to subclass.
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr, wc.hInstance, nullptr);
    EXPECT_EQ(QW_GetResourceNameProc(child, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&ofn)), 0u);
    EXPECT_EQ(GetWindowLongPtrA(parent, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(QW_GetResourceNameSubProc));
    EXPECT_EQ(record.saved, recording_parent);
    parent_commands.clear();
    SendMessageA(parent, WM_COMMAND, 1038, 0);  // Help: taken (no help owner, nothing shown)
    SendMessageA(parent, WM_COMMAND, IDOK, 0);
    // Only IDOK was logged: the Help command stopped at the new procedure, and the other was
    // passed on through the saved one.
    EXPECT_EQ(parent_commands, std::vector<UINT>{IDOK});
    NMHDR done{child, 0, static_cast<UINT>(CDN_INITDONE)}, other{child, 0, static_cast<UINT>(CDN_SELCHANGE)};
    // The hook answers the two notifications differently: 0 for the end of the initialisation and
    // 1 for a change of selection.
    EXPECT_EQ(QW_GetResourceNameProc(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&done)), 0u);
    EXPECT_EQ(QW_GetResourceNameProc(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other)), 1u);
    EXPECT_EQ(QW_GetResourceNameProc(child, WM_COMMAND, 1038, 0), 0u);
    DestroyWindow(parent);

    // Not a child: the dialog is centred over its owner.
    HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 60, parent = CreateWindowExA(
        0, "STATIC", "", WS_POPUP | WS_VISIBLE, 200, 100, 300, 200, nullptr, nullptr, wc.hInstance, nullptr), nullptr,
                                  wc.hInstance, nullptr);
    // A popup is not a child, so the same message now moves the window itself instead of
    // subclassing its parent.
    QW_GetResourceNameProc(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&ofn));
    RECT r{};
    GetWindowRect(dialog, &r);
    // The owner is at (200, 100) and measures 300 by 200, the dialog 100 by 60, so the dialog
    // belongs at 200 + 100 = 300 across and 100 + 70 = 170 down.
    EXPECT_EQ(r.left, 200 + (300 - 100) / 2);
    EXPECT_EQ(r.top, 100 + (200 - 60) / 2);
    DestroyWindow(dialog);
    DestroyWindow(parent);
}

}  // namespace
