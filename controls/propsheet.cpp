// Property sheets and wizards: the page records behind page handles, the frame dialog with its
// tab control and buttons, the pages created on first display, the PSN_* notifications and the
// PSM_* messages, the platform's hidden and disabled pages, the modal loop and the change filter
// that page procedures call.
// Relies on: the tab control, the image list, the dialogs 1098 and 1099 and strings 1020 and 1021
// of the controls' resources.
#include <windows.h>

#include <mbstring.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "controls/class_registry.h"
#include "controls/later_classes.h"
#include "controls/list_text.h"
#include "controls/messages.h"
#include "controls/propsheet.h"
#include "foundation/foundation.h"

namespace qw::controls {
namespace {

// Runs property sheets and wizards around one heap record per sheet, which points to one record
// per page. QWPropertySheet makes the frame dialog, QWPSProc ties the sheet record to its window,
// and dialog_proc turns buttons, tab changes and PSM_* messages into calls that notify the pages.
// Page windows are made by sheet_set_cur_sel when a page is first shown, through QWPSPProc, which
// then hands the window to the page's own procedure. Page i and tab i must stay the same page.
// Pages are released in the frame's WM_DESTROY, and the sheet record after that.
constexpr DWORD kFirstFormSize = 40;
constexpr int kMaxPages = 100;
constexpr int kPagesGrowth = 16;
constexpr int kTitleSize = 128;
constexpr int kDlgProcIndex = 4;    // DWL_DLGPROC
constexpr int kMsgResultIndex = 0;  // DWL_MSGRESULT
constexpr int kWizardWidth = 276, kSheetWidth = 212;  // the least page width, dialog units

// The page whose window this thread is creating (QWPSPProc): one per thread, since two threads may
// each make a sheet at once.
thread_local SheetPage* g_creating = nullptr;

// The atom is added once and then serves as the property key: SetPropA, GetPropA and RemovePropA
// must all use this same value to find the sheet record on the frame.
ATOM sheet_atom()
{
    static ATOM atom = AddAtomA("PropertySheetAtom");
    return atom;
}

Sheet* sheet_of(HWND frame) { return static_cast<Sheet*>(GetPropA(frame, MAKEINTATOM(sheet_atom()))); }

// Windows passes a numeric resource id in place of a pointer, so a value below 65536 is an id: 101
// is one, a real string address is not. Null counts as an id too, which is why a null template or
// icon name is neither copied nor freed.
bool is_resource_id(LPCSTR name) { return reinterpret_cast<UINT_PTR>(name) < 0x10000; }

char* copy_string(const char* text) { return text ? copy_text(text) : nullptr; }

// A title: a text, or a resource id loaded from the instance into 128 bytes.
char* title_of(HINSTANCE instance, LPCSTR title)
{
    if (!title)
        return nullptr;
    if (!is_resource_id(title))
        return copy_text(title);
    // The buffer starts empty, so an id with no string in the instance gives an empty title. The
    // copy belongs to the page record, and release_page frees it.
    char buffer[kTitleSize] = "";
    LoadStringA(instance, static_cast<UINT>(reinterpret_cast<UINT_PTR>(title)), buffer, sizeof buffer);
    return copy_text(buffer);
}

// Skips a menu or class field of a dialog template: 0, 0xFFFF and an ordinal, or a string.
const WORD* skip_field(const WORD* p)
{
    // Each case lands on the word after the field: a lone 0 takes one word, 0xFFFF with its
    // ordinal two, and the string "ab" three, counting its terminator.
    if (*p == 0)
        return p + 1;
    if (*p == 0xFFFF)
        return p + 2;
    while (*p)
        ++p;
    return p + 1;
}

// Fills in the page's size in dialog units, which init_dialog later uses to size the whole sheet,
// and its title when the caller gave none. If the template can't be found, the size stays zero and
// the title null; the code that uses the title allows for that.
void read_template(SheetPage& page)
{
    const DLGTEMPLATE* dialog = nullptr;
    HGLOBAL loaded = nullptr;
    if (page.psp.dwFlags & PSP_DLGINDIRECT) {
        dialog = page.psp.pResource;
    } else if (HRSRC found = FindResourceA(page.psp.hInstance, page.psp.pszTemplate, MAKEINTRESOURCEA(5))) {
        loaded = LoadResource(page.psp.hInstance, found);
        dialog = loaded ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
    }
    if (!dialog)
        return;
    // Read as 16-bit words, a DLGTEMPLATE has the style in words 0 and 1, the extended style in 2
    // and 3, the item count in 4, x and y in 5 and 6, and cx and cy in 7 and 8. The menu field
    // starts at word 9, followed by the class and then the caption.
    const WORD* words = reinterpret_cast<const WORD*>(dialog);
    page.cx = static_cast<short>(words[7]);
    page.cy = static_cast<short>(words[8]);
    if (!page.psp.pszTitle) {
        const WORD* caption = skip_field(skip_field(words + 9));
        // Asking with length -1 counts the terminator, so n is the full buffer size. A failed
        // conversion gives 0; one byte is then allocated and the title becomes empty.
        const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(caption), -1, nullptr, 0,
                                          nullptr, nullptr);
        char* title = static_cast<char*>(QwHeap_malloc(static_cast<size_t>(n > 0 ? n : 1)));
        if (title) {
            title[0] = 0;
            WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(caption), -1, title, n, nullptr,
                                nullptr);
            page.psp.pszTitle = title;
        }
    }
}

// Frees a page record and what it owns. The callback runs first, while the window and the strings
// still exist. The window goes before the strings and the record, because its procedure may still
// use them while it is being destroyed. The pointer is dead afterwards, so the caller must drop it
// from the page array.
void release_page(SheetPage* page)
{
    if (page->psp.dwFlags & PSP_USECALLBACK && page->psp.pfnCallback)
        page->psp.pfnCallback(page->window, PSPCB_RELEASE, &page->psp);
    // Undoes the increment made in QWCreatePropertySheetPage.
    if ((page->psp.dwFlags & PSP_USEREFPARENT) && page->psp.pcRefParent)
        --*page->psp.pcRefParent;
    if (page->window && IsWindow(page->window))
        DestroyWindow(page->window);
    QwHeap_free(const_cast<char*>(page->psp.pszTitle));
    // The template and icon fields may hold a resource id or a pointer that belongs to the caller;
    // the owns_ flags mark the ones that were copied here and may be freed.
    if (page->owns_template)
        QwHeap_free(const_cast<char*>(page->psp.pszTemplate));
    if (page->owns_icon_name)
        QwHeap_free(const_cast<char*>(page->psp.pszIcon));
    QwHeap_free(page);
}

// ---- notifications to the pages -------------------------------------------------------------------

LRESULT notify_page(const Sheet& s, HWND page, int code, LPARAM lparam)
{
    if (!page)
        return 0;
    PSHNOTIFY note{};
    note.hdr.hwndFrom = s.frame;
    note.hdr.idFrom = 0;
    note.hdr.code = static_cast<UINT>(code);
    note.lParam = lparam;
    return SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

LRESULT notify_current(const Sheet& s, int code) { return notify_page(s, current_page_window(s), code, 0); }

// Reaches only pages that already have a window, in page order, and stops at the first nonzero
// answer. With PSN_APPLY, if the second of three pages refuses, the first has already applied and
// the third is not asked.
LRESULT notify_all(const Sheet& s, int code, LPARAM lparam)
{
    for (int i = 0; i < s.count; ++i)
        if (HWND w = s.pages[i]->window)
            if (LRESULT answer = notify_page(s, w, code, lparam))
                return answer;
    return 0;
}

// A dialog procedure can't return most answers directly: it stores the value here and returns
// TRUE, and SendMessage then gives the stored value to the sender.
void set_result(HWND frame, LRESULT value) { SetWindowLongA(frame, kMsgResultIndex, static_cast<LONG>(value)); }

HWND item(const Sheet& s, int id) { return GetDlgItem(s.frame, id); }

// ---- pages ----------------------------------------------------------------------------------------

int index_of(const Sheet& s, HPROPSHEETPAGE handle)
{
    for (int i = 0; i < s.count; ++i)
        if (reinterpret_cast<HPROPSHEETPAGE>(s.pages[i]) == handle)
            return i;
    return 0;
}

// The page a message addresses: lParam's page handle when given, else wParam's index.
int addressed(const Sheet& s, WPARAM wparam, LPARAM lparam)
{
    // An index taken from wParam is not checked here; sheet_set_cur_sel, remove_page and the
    // enable and hide messages each test the range themselves.
    return lparam ? index_of(s, reinterpret_cast<HPROPSHEETPAGE>(lparam)) : static_cast<int>(wparam);
}

// Both fields get the same value, but the mask names the one that counts, so a single helper
// serves QWTCIF_DISABLED and QWTCIF_VISIBLE.
void set_tab_field(const Sheet& s, int index, UINT mask, BOOL value)
{
    QWTCITEM tab{};
    tab.mask = mask;
    tab.disabled = value;
    tab.visible = value;
    SendMessageA(item(s, QWPS_TAB_ID), TCM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab));
}

// Appends a page and its tab. On TRUE the sheet owns the record and will release it; on FALSE, for
// a null page, a full sheet or no memory, it stays with the caller.
BOOL add_page(Sheet& s, SheetPage* page)
{
    if (!page || s.count >= kMaxPages)
        return FALSE;
    // The array grows by 16 slots at a time: the first page makes room for 16 and the seventeenth
    // for 32. On failure the old array is kept untouched.
    if (s.count == s.capacity) {
        auto** grown = static_cast<SheetPage**>(
            QwHeap_realloc(s.pages, sizeof(SheetPage*) * static_cast<size_t>(s.capacity + kPagesGrowth)));
        if (!grown)
            return FALSE;
        s.pages = grown;
        s.capacity += kPagesGrowth;
    }
    s.pages[s.count++] = page;
    HWND tabs = item(s, QWPS_TAB_ID);
    HICON icon = nullptr;
    bool loaded = false;
    if (page->psp.dwFlags & PSP_USEHICON)
        icon = page->psp.hIcon;
    else if (page->psp.dwFlags & PSP_USEICONID) {
        icon = LoadIconA(page->psp.hInstance, page->psp.pszIcon);
        loaded = icon != nullptr;
    }
    if (icon) {
        // The image list is made only when a page really has an icon, so a sheet without icons has
        // none. WM_DESTROY detaches it from the tab control and release_sheet destroys it.
        if (!s.images) {
            s.images = QWImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), ILC_MASK,
                                          static_cast<int>(s.header.nPages), 1);
            SendMessageA(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(s.images));
        }
        page->image = s.images ? QWImageList_ReplaceIcon(s.images, -1, icon) : -1;
        // The image list holds its own copy by now. An icon that came in through PSP_USEHICON is
        // the caller's and is left alone.
        if (loaded)
            DestroyIcon(icon);
    }
    QWTCITEM tab{};
    tab.mask = TCIF_TEXT | QWTCIF_DISABLED | QWTCIF_VISIBLE | (page->image >= 0 ? TCIF_IMAGE : 0);
    tab.pszText = const_cast<char*>(page->psp.pszTitle ? page->psp.pszTitle : "");
    tab.iImage = page->image;
    tab.disabled = (page->psp.dwFlags & QWPSP_DISABLED) != 0;
    tab.visible = !(page->psp.dwFlags & QWPSP_HIDDEN);
    // The count has already gone up, so count - 1 is the new page's own index, and the tab lands
    // at the same position as the page in the array.
    SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(s.count - 1), reinterpret_cast<LPARAM>(&tab));
    return TRUE;
}

void create_page_window(Sheet& s, SheetPage& page)
{
    // The frame and the rectangle must be in the record before the window is created, because
    // QWPSPProc reads both during the creation.
    page.sheet = s.frame;
    page.rect = s.page_rect;
    g_creating = &page;
    // Made inside the frame at once: a page template is a child dialog, which cannot be made
    // without a parent.
    HWND window = (page.psp.dwFlags & PSP_DLGINDIRECT)
                      ? CreateDialogIndirectParamA(page.psp.hInstance, page.psp.pResource, s.frame, QWPSPProc,
                                                   reinterpret_cast<LPARAM>(&page))
                      : CreateDialogParamA(page.psp.hInstance, page.psp.pszTemplate, s.frame, QWPSPProc,
                                           reinterpret_cast<LPARAM>(&page));
    // QWPSPProc normally clears this itself; clearing it again covers a creation that failed
    // before any message reached it.
    g_creating = nullptr;
    if (!window)
        return;
    page.window = window;
    SetParent(window, s.frame);
    ShowWindow(window, SW_SHOW);
    // By now the page's own procedure has handled WM_INITDIALOG and may have moved or sized the
    // window, so it is put back in the page area.
    MoveWindow(window, page.rect.left, page.rect.top, page.rect.right - page.rect.left,
               page.rect.bottom - page.rect.top, TRUE);
    SendMessageA(window, QWPSM_PAGECREATED, 0, 0);
    if ((page.psp.dwFlags & PSP_USECALLBACK) && page.psp.pfnCallback)
        page.psp.pfnCallback(window, PSPCB_CREATE, &page.psp);
}

void set_wizard_buttons(Sheet& s, LPARAM bits)
{
    EnableWindow(item(s, QWPS_BACK_ID), (bits & PSWIZB_BACK) != 0);
    EnableWindow(item(s, QWPS_NEXT_ID), (bits & PSWIZB_NEXT) != 0);
    EnableWindow(item(s, QWPS_FINISH_ID), (bits & PSWIZB_FINISH) != 0);
}

void show_finish(Sheet& s, bool finish)
{
    ShowWindow(item(s, QWPS_FINISH_ID), finish ? SW_SHOW : SW_HIDE);
    ShowWindow(item(s, QWPS_NEXT_ID), finish ? SW_HIDE : SW_SHOW);
}

// Asks the control itself instead of looking at its class, so any control that answers as a push
// button counts. A null window gives false.
bool is_push_button(HWND w)
{
    const LRESULT code = w ? SendMessageA(w, WM_GETDLGCODE, 0, 0) : 0;
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The direct child of `parent` that is or holds `w`, or null.
HWND direct_child(HWND parent, HWND w)
{
    while (w && GetParent(w) != parent)
        w = GetParent(w);
    return w;
}

// Removes a page and keeps s.current on the same page, or moves it to another when the current one
// goes. The switch must come before release_page and the memmove, because sheet_set_cur_sel still
// works with the old positions and hides the old window.
void remove_page(Sheet& s, int index)
{
    if (index < 0 || index >= s.count)
        return;
    SendMessageA(item(s, QWPS_TAB_ID), TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
    if (s.count == 1) {
        s.current = -1;
    } else if (index < s.current) {
        --s.current;
    } else if (index == s.current) {
        sheet_set_cur_sel(s, index == 0 ? 1 : 0, false);
        // Positions after the removed page are about to drop by one. Removing current page 0 of 3
        // selects page 1, which then becomes index 0; removing current page 2 selects page 0,
        // which stays 0.
        if (s.current > index)
            --s.current;
    }
    release_page(s.pages[index]);
    memmove(s.pages + index, s.pages + index + 1, sizeof(SheetPage*) * static_cast<size_t>(s.count - index - 1));
    --s.count;
}

// ---- ending and the buttons -----------------------------------------------------------------------

void end_sheet(Sheet& s)
{
    s.ended = TRUE;
    // The owner is enabled before the frame goes away; were it still disabled, Windows could not
    // activate it and would bring some other window forward.
    if (!(s.header.dwFlags & PSH_MODELESS) && s.owner)
        EnableWindow(s.owner, TRUE);
    if (s.frame && IsWindow(s.frame))
        DestroyWindow(s.frame);
}

// Asks in two steps: the current page may refuse to be left, then any created page may refuse to
// apply. Either keeps the sheet open. The lParam of 1 tells the pages that the sheet is closing,
// where on_apply sends 0.
void on_ok(Sheet& s)
{
    if (notify_current(s, PSN_KILLACTIVE) == 1)
        return;
    if (!notify_all(s, PSN_APPLY, 1))
        end_sheet(s);
}

// The same questions as on_ok, but the sheet stays open. The answer is 1 when every page asked has
// applied, else 0. The changed flags are not touched here; a page clears its own with
// PSM_UNCHANGED.
LRESULT on_apply(Sheet& s)
{
    if (notify_current(s, PSN_KILLACTIVE) == 1 || notify_all(s, PSN_APPLY, 0))
        return 0;
    HWND tabs = item(s, QWPS_TAB_ID);
    if (GetFocus() != tabs)
        SetFocus(tabs);
    return 1;
}

void on_cancel(Sheet& s)
{
    // WM_CLOSE comes here as well, so a Cancel button disabled by PSM_CANCELTOCLOSE in a wizard
    // also blocks closing by the title bar.
    HWND cancel = item(s, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(MB_OK);
        return;
    }
    if (notify_current(s, PSN_QUERYCANCEL))
        return;
    // The lParam tells the pages whether they are dropping a plain cancel (1) or a sheet whose
    // changes can no longer be cancelled (0).
    notify_all(s, PSN_RESET, s.cancel_to_close ? 0 : 1);
    s.result = 0;
    end_sheet(s);
}

// A page answers -1 to stay where it is; other answers let the step go on. The new page is then
// selected with ask set, so PSN_KILLACTIVE follows and can still refuse. Next on the last page, or
// Back on the first, changes nothing.
void on_wizard_step(Sheet& s, int code, int step)
{
    if (notify_current(s, code) == -1)
        return;
    const int next = s.current + step;
    if (next >= 0 && next < s.count)
        sheet_set_cur_sel(s, next, true);
}

void press(Sheet& s, int id)
{
    switch (id) {
    case IDOK: on_ok(s); break;
    case IDCANCEL: on_cancel(s); break;
    case QWPS_HELP_ID: notify_current(s, PSN_HELP); break;
    case QWPS_BACK_ID: on_wizard_step(s, PSN_WIZBACK, -1); break;
    case QWPS_NEXT_ID: on_wizard_step(s, PSN_WIZNEXT, 1); break;
    case QWPS_FINISH_ID:
        if (notify_current(s, PSN_WIZFINISH) == 0)
            end_sheet(s);
        break;
    case QWPS_APPLY_ID: on_apply(s); break;
    default: break;
    }
}

// ---- the frame's set-up ---------------------------------------------------------------------------

void set_title(Sheet& s, DWORD style, LPCSTR title)
{
    char buffer[kTitleSize] = "";
    int n = 0;
    if (style & PSH_PROPTITLE)
        n = LoadStringA(module_instance(), QWC_STRING_PROPERTIES_FOR, buffer, sizeof buffer);
    // The prefix and the title share the 128 bytes: after a prefix of 15 characters, 113 bytes are
    // left for the title and its terminator.
    if (title && is_resource_id(title)) {
        LoadStringA(s.header.hInstance, static_cast<UINT>(reinterpret_cast<UINT_PTR>(title)), buffer + n,
                    kTitleSize - n);
    } else if (title) {
        // Cut where it would not fit, at a character boundary.
        copy_to_buffer(buffer + n, kTitleSize - n, title);
    }
    SetWindowTextA(s.frame, buffer);
}

RECT rect_in_frame(HWND frame, HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Moves a control within the frame and can widen it by `grow`. A null window is skipped, so
// callers may name buttons that this template lacks or that have been destroyed.
void move_by(HWND frame, HWND w, int dx, int dy, int grow = 0)
{
    if (!w)
        return;
    const RECT r = rect_in_frame(frame, w);
    MoveWindow(w, r.left + dx, r.top + dy, r.right - r.left + grow, r.bottom - r.top, TRUE);
}

void move_buttons(HWND frame, std::initializer_list<int> ids, int dx)
{
    for (int id : ids)
        move_by(frame, GetDlgItem(frame, id), dx, 0);
}

int left_of(HWND frame, int id)
{
    HWND w = GetDlgItem(frame, id);
    return w ? rect_in_frame(frame, w).left : 0;
}

bool titles_equal(const char* a, const char* b)
{
    if (IsDBCS())
        return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
    return lstrcmpiA(a, b) == 0;
}

// Sets the frame up in an order that matters: the pages come first, because their flags decide
// which buttons stay and their sizes decide how big everything gets; the first page is shown last,
// once page_rect is known. It runs inside CreateDialogParamA, while the caller's header pointers
// are still valid.
void init_dialog(Sheet& s)
{
    const DWORD flags = s.header.dwFlags;
    const bool wizard = is_wizard(s);
    if (flags & PSH_USEHICON)
        SendMessageA(s.frame, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(s.header.hIcon));
    else if (flags & PSH_USEICONID)
        SendMessageA(s.frame, WM_SETICON, ICON_BIG,
                     reinterpret_cast<LPARAM>(LoadIconA(s.header.hInstance, s.header.pszIcon)));
    set_title(s, flags, s.header.pszCaption);
    s.ok = item(s, IDOK);

    if (flags & PSH_PROPSHEETPAGE) {
        // The pages lie in the caller's array 40 bytes apart, the size QWCreatePropertySheetPage
        // insists on, so the third one starts at byte 80.
        const auto* first = reinterpret_cast<const BYTE*>(s.header.ppsp);
        for (UINT i = 0; first && i < s.header.nPages; ++i) {
            HPROPSHEETPAGE page =
                QWCreatePropertySheetPage(reinterpret_cast<const QWPROPSHEETPAGE*>(first + i * kFirstFormSize));
            // A page the sheet made itself and could not keep is not leaked.
            if (page && !add_page(s, reinterpret_cast<SheetPage*>(page)))
                QWDestroyPropertySheetPage(page);
        }
    } else {
        for (UINT i = 0; s.header.phpage && i < s.header.nPages; ++i)
            add_page(s, reinterpret_cast<SheetPage*>(s.header.phpage[i]));
    }
    // One page with help is enough to keep the Help button for the whole sheet; sheet_set_cur_sel
    // then enables it page by page.
    for (int i = 0; i < s.count; ++i)
        if (s.pages[i]->psp.dwFlags & PSP_HASHELP)
            s.header.dwFlags |= PSH_HASHELP;

    HWND frame = s.frame;
    // Without help the button is removed and the rest close the gap. The distance is measured
    // first, as left_of gives 0 for a window that is gone. With Help at 300 and Apply at 220, each
    // button moves 80 to the right and Apply takes Help's place.
    if (!(s.header.dwFlags & PSH_HASHELP)) {
        const int help = left_of(frame, QWPS_HELP_ID);
        if (wizard) {
            const int dx = help - left_of(frame, IDCANCEL);
            DestroyWindow(item(s, QWPS_HELP_ID));
            move_buttons(frame, {IDCANCEL, QWPS_FINISH_ID, QWPS_NEXT_ID, QWPS_BACK_ID}, dx);
        } else {
            const int dx = help - left_of(frame, QWPS_APPLY_ID);
            DestroyWindow(item(s, QWPS_HELP_ID));
            move_buttons(frame, {QWPS_APPLY_ID, IDCANCEL, IDOK}, dx);
        }
    }
    // Closes the gap again for a sheet without Apply. It measures after the Help step, so when
    // both buttons go, Cancel ends up where Help was.
    if (!wizard && (flags & PSH_NOAPPLYNOW)) {
        const int dx = left_of(frame, QWPS_APPLY_ID) - left_of(frame, IDCANCEL);
        DestroyWindow(item(s, QWPS_APPLY_ID));
        move_buttons(frame, {IDCANCEL, IDOK}, dx);
    }

    // The page area is as wide and as high as the largest page needs. Pages 200 and 250 wide in a
    // property sheet give 250, while pages of 150 and 180 give the least width of 212. These are
    // dialog units until MapDialogRect turns them into pixels with the frame's font.
    RECT page{0, 0, wizard ? kWizardWidth : kSheetWidth, 0};
    for (int i = 0; i < s.count; ++i) {
        page.right = std::max<LONG>(page.right, s.pages[i]->cx);
        page.bottom = std::max<LONG>(page.bottom, s.pages[i]->cy);
    }
    MapDialogRect(frame, &page);
    HWND tabs = item(s, QWPS_TAB_ID);
    const RECT before = rect_in_frame(frame, tabs);
    // A wizard shows no tabs: the tab control is only sized to the page to mark its place, then
    // hidden.
    if (wizard) {
        SetWindowPos(tabs, nullptr, 0, 0, page.right, page.bottom, SWP_NOMOVE | SWP_NOZORDER);
        s.page_rect = rect_in_frame(frame, tabs);
        ShowWindow(tabs, SW_HIDE);
    } else {
        for (int pass = 0; pass < 2; ++pass) {  // a new size may change the number of rows
            RECT size = page;
            SendMessageA(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&size));
            SetWindowPos(tabs, nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
                         SWP_NOMOVE | SWP_NOZORDER);
        }
        // The other direction of TCM_ADJUSTRECT: from the control's outer rectangle to the area
        // inside it, where the page windows go.
        s.page_rect = rect_in_frame(frame, tabs);
        SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&s.page_rect));
        if (SendMessageA(tabs, TCM_GETROWCOUNT, 0, 0) > 1)
            SetWindowLongA(tabs, GWL_STYLE, GetWindowLongA(tabs, GWL_STYLE) & ~TCS_RAGGEDRIGHT);
    }
    // What the tab control gained is passed on to the rest. If it grows from 300 by 200 to 360 by
    // 240, the frame grows by 60 and 40, the buttons move 60 right and 40 down, and the separator
    // moves 40 down and gets 60 wider.
    const RECT after = rect_in_frame(frame, tabs);
    const int dx = (after.right - after.left) - (before.right - before.left);
    const int dy = (after.bottom - after.top) - (before.bottom - before.top);
    RECT window;
    GetWindowRect(frame, &window);
    const int width = window.right - window.left + dx, height = window.bottom - window.top + dy;
    RECT area;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0))
        area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    MoveWindow(frame, area.left + (area.right - area.left - width) / 2, area.top + (area.bottom - area.top - height) / 2,
               width, height, TRUE);
    for (int id : {IDOK, IDCANCEL, QWPS_APPLY_ID, QWPS_HELP_ID, QWPS_BACK_ID, QWPS_NEXT_ID, QWPS_FINISH_ID})
        move_by(frame, item(s, id), dx, dy);
    move_by(frame, item(s, QWPS_SEPARATOR_ID), 0, dy, dx);

    if ((flags & PSH_USECALLBACK) && s.header.pfnCallback)
        s.header.pfnCallback(frame, PSCB_INITIALIZED, 0);
    if (s.count) {
        int start = 0;
        if (flags & PSH_USEPSTARTPAGE) {
            // The start page is matched by title, ignoring case, and the first match wins. With no
            // match the first page is shown.
            for (int i = 0; i < s.count && s.header.pStartPage; ++i)
                if (s.pages[i]->psp.pszTitle && titles_equal(s.pages[i]->psp.pszTitle, s.header.pStartPage)) {
                    start = i;
                    break;
                }
        } else {
            start = static_cast<int>(s.header.nStartPage);
        }
        sheet_set_cur_sel(s, start, true);
    }
}

// Frees the sheet itself but not the page records, which WM_DESTROY has already released; only the
// array that held them is left.
void release_sheet(Sheet* s)
{
    if (s->images)
        QWImageList_Destroy(s->images);
    if (s->background)
        DeleteObject(s->background);
    QwHeap_free(s->pages);
    QwHeap_free(s);
}

// Handles the frame's messages. TRUE means handled, with any answer left in set_result; FALSE
// passes the message on to the default dialog handling.
INT_PTR dialog_proc(Sheet& s, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND frame = s.frame;
    switch (message) {
    // FALSE keeps the focus that showing the first page has set; TRUE would let the dialog manager
    // move it to the frame's first control.
    case WM_INITDIALOG: init_dialog(s); return FALSE;
    case WM_DESTROY:
        ShowWindow(frame, SW_HIDE);
        SendMessageA(item(s, QWPS_TAB_ID), TCM_SETIMAGELIST, 0, 0);
        // At WM_DESTROY the child windows still exist, so release_page can destroy each page in
        // the normal way. With the count at 0 and no current page, messages that arrive later find
        // no page to reach.
        for (int i = s.count - 1; i >= 0; --i)
            release_page(s.pages[i]);
        s.count = 0;
        s.current = -1;
        return FALSE;
    case WM_CLOSE: on_cancel(s); return TRUE;
    case WM_COMMAND:
        if (HIWORD(wparam) != 0)
            return FALSE;
        switch (LOWORD(wparam)) {
        case IDOK:
        case IDCANCEL:
        case QWPS_HELP_ID:
        case QWPS_BACK_ID:
        case QWPS_NEXT_ID:
        case QWPS_FINISH_ID:
        case QWPS_APPLY_ID: press(s, LOWORD(wparam)); return TRUE;
        default: return FALSE;
        }
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lparam);
        if (!hdr || hdr->idFrom != QWPS_TAB_ID)
            return FALSE;
        // The page is asked here, while the tab control can still stay on the old tab; 1 blocks
        // the change. That is why TCN_SELCHANGE below selects without asking again.
        if (hdr->code == static_cast<UINT>(TCN_SELCHANGING)) {
            set_result(frame, notify_current(s, PSN_KILLACTIVE) == 1 ? 1 : 0);
            return TRUE;
        }
        if (hdr->code == static_cast<UINT>(TCN_SELCHANGE)) {
            const int selection = static_cast<int>(SendMessageA(hdr->hwndFrom, TCM_GETCURSEL, 0, 0));
            set_result(frame, selection != s.current ? sheet_set_cur_sel(s, selection, false) : 0);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
        SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
        // The WM_CTLCOLOR messages are an exception for dialog procedures: the brush is returned
        // directly, not through set_result. The brush stays the sheet's until release_sheet.
        return reinterpret_cast<INT_PTR>(s.background);
    case PSM_SETCURSEL: set_result(frame, sheet_set_cur_sel(s, addressed(s, wparam, lparam), true)); return TRUE;
    case PSM_REMOVEPAGE: remove_page(s, addressed(s, wparam, lparam)); return TRUE;
    case PSM_ADDPAGE: set_result(frame, add_page(s, reinterpret_cast<SheetPage*>(lparam))); return TRUE;
    case PSM_CHANGED: {
        int index = 0;
        for (int i = 0; i < s.count; ++i)
            if (s.pages[i]->window == reinterpret_cast<HWND>(wparam))
                index = i;
        if (s.count && !s.pages[index]->changed) {
            EnableWindow(item(s, QWPS_APPLY_ID), TRUE);
            s.pages[index]->changed = TRUE;
        }
        return TRUE;
    }
    // This only records the value: QWPropertySheet returns it when a modal sheet ends with OK.
    // Cancelling afterwards still sets the result to 0.
    case PSM_RESTARTWINDOWS: s.result = 2; return TRUE;
    case PSM_REBOOTSYSTEM: s.result = 3; return TRUE;
    case PSM_CANCELTOCLOSE:
        s.cancel_to_close = TRUE;
        if (is_wizard(s)) {
            EnableWindow(item(s, IDCANCEL), FALSE);
        } else {
            char close[64] = "";
            LoadStringA(module_instance(), QWC_STRING_CLOSE, close, sizeof close);
            SetWindowTextA(item(s, IDCANCEL), close);
        }
        return TRUE;
    case PSM_QUERYSIBLINGS:
        for (int i = 0; i < s.count; ++i)
            if (HWND w = s.pages[i]->window)
                if (LRESULT answer = SendMessageA(w, PSM_QUERYSIBLINGS, wparam, lparam)) {
                    set_result(frame, answer);
                    return TRUE;
                }
        set_result(frame, 0);
        return TRUE;
    case PSM_UNCHANGED: {
        bool any = false;
        for (int i = 0; i < s.count; ++i) {
            if (s.pages[i]->window == reinterpret_cast<HWND>(wparam))
                s.pages[i]->changed = FALSE;
            any = any || s.pages[i]->changed;
        }
        // Apply goes off only when no page has changes left. With pages A and B both changed,
        // PSM_UNCHANGED from A leaves it on until B sends it too.
        if (!any)
            EnableWindow(item(s, QWPS_APPLY_ID), FALSE);
        return TRUE;
    }
    case PSM_APPLY: set_result(frame, on_apply(s)); return TRUE;
    case PSM_SETTITLEA: set_title(s, static_cast<DWORD>(wparam), reinterpret_cast<LPCSTR>(lparam)); return TRUE;
    case PSM_SETWIZBUTTONS: set_wizard_buttons(s, lparam); return TRUE;
    case PSM_PRESSBUTTON: {
        // The order follows the PSBTN_* numbers that come in wParam, from PSBTN_BACK as 0 to
        // PSBTN_HELP as 6, so entries must not be reordered.
        static const int kButtons[] = {QWPS_BACK_ID, QWPS_NEXT_ID, QWPS_FINISH_ID, IDOK,
                                       QWPS_APPLY_ID, IDCANCEL,    QWPS_HELP_ID};
        if (wparam < sizeof kButtons / sizeof kButtons[0])
            press(s, kButtons[wparam]);
        return TRUE;
    }
    case PSM_SETCURSELID:
        // Compares the values themselves, not text, which suits numeric ids. A template name was
        // copied when the page was made, so the caller's own pointer to it does not match.
        for (int i = 0; i < s.count; ++i)
            if (s.pages[i]->psp.pszTemplate == reinterpret_cast<LPCSTR>(lparam)) {
                sheet_set_cur_sel(s, i, true);
                break;
            }
        return TRUE;
    case PSM_SETFINISHTEXTA:
        if (lparam)
            SetWindowTextA(item(s, QWPS_FINISH_ID), reinterpret_cast<LPCSTR>(lparam));
        show_finish(s, true);
        return TRUE;
    case PSM_GETTABCONTROL: set_result(frame, reinterpret_cast<LRESULT>(item(s, QWPS_TAB_ID))); return TRUE;
    case PSM_ISDIALOGMESSAGE: {
        auto* msg = reinterpret_cast<MSG*>(lparam);
        // For programs that run their own loop around a modeless sheet. Only messages for the
        // frame or a window inside it are offered to sheet_is_sheet_message; 1 means it was used
        // up and must not be dispatched.
        const bool ours = msg && (msg->hwnd == frame || (current_page_window(s) && msg->hwnd == current_page_window(s)) ||
                                  IsChild(frame, msg->hwnd));
        set_result(frame, ours && sheet_is_sheet_message(s, msg) ? 1 : 0);
        return TRUE;
    }
    case PSM_GETCURRENTPAGEHWND:
        if (HWND w = current_page_window(s))
            set_result(frame, reinterpret_cast<LRESULT>(w));
        return TRUE;
    case QWPSM_ENABLEPAGE:
    case QWPSM_DISABLEPAGE:
    case QWPSM_HIDEPAGE:
    case QWPSM_SHOWPAGE: {
        const int index = addressed(s, wparam, lparam);
        if (index < 0 || index >= s.count)
            return TRUE;
        // The record's flag and the tab's state change together, so the two keep agreeing about
        // the page.
        DWORD& f = s.pages[index]->psp.dwFlags;
        if (message == QWPSM_ENABLEPAGE || message == QWPSM_DISABLEPAGE) {
            const bool disable = message == QWPSM_DISABLEPAGE;
            f = disable ? (f | QWPSP_DISABLED) : (f & ~QWPSP_DISABLED);
            set_tab_field(s, index, QWTCIF_DISABLED, disable);
        } else {
            const bool hide = message == QWPSM_HIDEPAGE;
            f = hide ? (f | QWPSP_HIDDEN) : (f & ~QWPSP_HIDDEN);
            set_tab_field(s, index, QWTCIF_VISIBLE, !hide);
        }
        return TRUE;
    }
    case QWPSM_GETPAGEINDEX: return index_of(s, reinterpret_cast<HPROPSHEETPAGE>(lparam));
    default: return FALSE;
    }
}

}  // namespace

// Makes a page current, creating its window on first use. Returns 1 only when the current page
// refuses to be left; 0 covers success and also an index that is out of range or already current.
// Pass `ask` as false when the page was already asked or is being removed.
int sheet_set_cur_sel(Sheet& s, int index, bool ask)
{
    if (index < 0 || index >= s.count || index == s.current)
        return 0;
    if (ask && s.current >= 0 && notify_current(s, PSN_KILLACTIVE) == 1)
        return 1;
    const int previous = s.current;
    HWND tabs = item(s, QWPS_TAB_ID);
    // Creating a dialog can move the focus into it. It is put back on the tabs if it was there, so
    // someone going through the tabs by keyboard stays on them.
    const bool tabs_had_focus = GetFocus() == tabs;
    // Set before the page window is created, so messages the page sends from its own set-up
    // already find it as the current page.
    s.current = index;
    SheetPage& page = *s.pages[index];
    const bool shown_before = page.window != nullptr;
    if (!page.window) {
        create_page_window(s, page);
        if (tabs_had_focus)
            SetFocus(tabs);
    }
    if (is_wizard(s)) {
        SetWindowTextA(s.frame, page.psp.pszTitle ? page.psp.pszTitle : "");
        const bool last = index == s.count - 1;
        show_finish(s, last);
        // With three pages, page 0 gets Next, page 1 Back and Next, and page 2 Back and Finish.
        // This is done before PSN_SETACTIVE, so a page can still choose its own buttons there with
        // PSM_SETWIZBUTTONS.
        set_wizard_buttons(s, (last ? PSWIZB_FINISH : PSWIZB_NEXT) | (index > 0 ? PSWIZB_BACK : 0));
    }
    notify_page(s, page.window, PSN_SETACTIVE, 0);
    if (s.header.dwFlags & PSH_HASHELP)
        EnableWindow(item(s, QWPS_HELP_ID), (page.psp.dwFlags & PSP_HASHELP) != 0);
    SendMessageA(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (page.window)
        ShowWindow(page.window, SW_SHOW);
    if (previous >= 0 && previous < s.count && s.pages[previous]->window && previous != index)
        ShowWindow(s.pages[previous]->window, SW_HIDE);
    HWND focus = GetFocus();
    // If the focus is neither on the tabs nor inside the new page, it goes to the page, since it
    // would otherwise stay in the page just hidden or on a frame button.
    if (page.window && focus != tabs && !(focus && IsChild(page.window, focus))) {
        SetFocus(page.window);
    } else if (page.window && focus && IsChild(page.window, focus)) {
        s.focus = direct_child(page.window, focus);
        s.focus_in_page = TRUE;
        sheet_set_default_button(s, is_push_button(s.focus) ? s.focus : s.ok);
        // When a page is shown again, the text of a focused edit control is selected in full, as
        // happens when tabbing into it. On first display the selection is left as the page's
        // set-up made it.
        if (shown_before && (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
            SendMessageA(focus, EM_SETSEL, 0, -1);
    }
    return 0;
}

}  // namespace qw::controls

using namespace qw::controls;

extern "C" {

// Makes a page record with its own copies of the strings, so the caller may free them afterwards.
// Returns null unless dwSize is exactly 40 and the block can be read; the size field is tested
// alone before the whole. The page belongs to the caller until a sheet accepts it.
HPROPSHEETPAGE QWAPI QWCreatePropertySheetPage(const QWPROPSHEETPAGE* psp)
{
    if (!psp || IsBadReadPtr(psp, sizeof(DWORD)) || psp->dwSize != kFirstFormSize ||
        IsBadReadPtr(psp, kFirstFormSize))
        return nullptr;
    auto* page = static_cast<SheetPage*>(QwHeap_calloc(1, sizeof(SheetPage)));
    if (!page)
        return nullptr;
    page->psp = *psp;
    // The caller's pointer must not stay in the copy, because release_page frees this field. Null
    // also tells read_template to use the template's caption.
    page->psp.pszTitle = nullptr;
    // The record starts zeroed, but 0 is a real image index, so "no image" has to be set.
    page->image = -1;
    if (!(psp->dwFlags & PSP_DLGINDIRECT) && !is_resource_id(psp->pszTemplate)) {
        page->psp.pszTemplate = copy_string(psp->pszTemplate);
        page->owns_template = TRUE;
    }
    if ((psp->dwFlags & PSP_USEICONID) && !is_resource_id(psp->pszIcon)) {
        page->psp.pszIcon = copy_string(psp->pszIcon);
        page->owns_icon_name = TRUE;
    }
    if (psp->dwFlags & PSP_USETITLE)
        page->psp.pszTitle = title_of(psp->hInstance, psp->pszTitle);
    read_template(*page);
    if ((psp->dwFlags & PSP_USEREFPARENT) && psp->pcRefParent)
        ++*psp->pcRefParent;
    return reinterpret_cast<HPROPSHEETPAGE>(page);
}

BOOL QWAPI QWDestroyPropertySheetPage(HPROPSHEETPAGE page)
{
    if (page)
        release_page(reinterpret_cast<SheetPage*>(page));
    return TRUE;
}

// Returns -1 if the sheet can't be made, the frame's handle for a modeless sheet, and for a modal
// one the result: 1 by default, 0 when cancelled, or 2 or 3 when a page asked for a restart or
// reboot.
INT_PTR QWAPI QWPropertySheet(const QWPROPSHEETHEADER* header)
{
    if (!header || IsBadReadPtr(header, sizeof(DWORD)) || header->dwSize != kFirstFormSize ||
        IsBadReadPtr(header, kFirstFormSize))
        return -1;
    auto* s = static_cast<Sheet*>(QwHeap_calloc(1, sizeof(Sheet)));
    if (!s)
        return -1;
    s->header = *header;
    s->current = -1;
    s->result = 1;
    s->background = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback)
        header->pfnCallback(nullptr, PSCB_PRECREATE, 0);
    const bool modeless = (header->dwFlags & PSH_MODELESS) != 0;
    HWND frame = CreateDialogParamA(module_instance(),
                                    MAKEINTRESOURCEA(is_wizard(*s) ? QWWIZARD_DIALOG : QWPROPSHEET_DIALOG),
                                    header->hwndParent, QWPSProc, reinterpret_cast<LPARAM>(s));
    if (!frame) {
        release_sheet(s);
        return -1;
    }
    // These point into the caller's memory and were needed only while the frame was being set up,
    // so the sheet does not keep them past this call.
    s->header.pszCaption = nullptr;
    s->header.pStartPage = nullptr;
    s->header.ppsp = nullptr;
    HWND owner = header->hwndParent;
    // Climbs out of child windows to the top-level one, since that is the window to disable while
    // a modal sheet is open.
    while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD))
        owner = GetParent(owner);
    s->owner = owner;
    if (s->ended)  // a page ended the sheet while it was being set up
        return modeless ? reinterpret_cast<INT_PTR>(frame) : s->result;
    ShowWindow(frame, SW_SHOW);
    sheet_set_default_button(*s, s->ok);
    if (modeless)
        return reinterpret_cast<INT_PTR>(frame);

    if (owner)
        EnableWindow(owner, FALSE);
    MSG msg;
    bool quit = false;
    // The loop lasts as long as the frame window exists, however it was destroyed. The owner gets
    // WM_ENTERIDLE each time the queue runs empty, before GetMessageA waits.
    while (IsWindow(frame)) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (owner)
                SendMessageA(owner, WM_ENTERIDLE, 0, 0);
            if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
                quit = msg.message == WM_QUIT;
                if (quit)
                    break;
                continue;
            }
        }
        if (msg.message == WM_QUIT) {
            quit = true;
            break;
        }
        if (IsWindow(frame) && (msg.hwnd == frame || IsChild(frame, msg.hwnd)) && sheet_is_sheet_message(*s, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (quit) {
        end_sheet(*s);
        // WM_QUIT was meant for the program's outer loop, so it is posted again with the same exit
        // code once the frame is gone.
        PostQuitMessage(static_cast<int>(msg.wParam));
    } else if (owner) {
        EnableWindow(owner, TRUE);
    }
    // The result has to be read before the record is freed. For a modal sheet, QWPSProc leaves the
    // record alive for this.
    const int result = s->result;
    release_sheet(s);
    return result;
}

// Finds the sheet record through the window property, which WM_INITDIALOG sets from lParam;
// earlier messages have no record and get the default handling. WM_NCDESTROY is the window's last
// message, so there the property is removed and a modeless sheet, which nobody waits for, frees
// its record.
INT_PTR CALLBACK QWPSProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    Sheet* s = sheet_of(window);
    if (!s) {
        if (message != WM_INITDIALOG)
            return FALSE;
        s = reinterpret_cast<Sheet*>(lparam);
        SetPropA(window, MAKEINTATOM(sheet_atom()), s);
        s->frame = window;
    }
    if (message == WM_NCDESTROY) {
        RemovePropA(window, MAKEINTATOM(sheet_atom()));
        s->frame = nullptr;
        if (s->header.dwFlags & PSH_MODELESS)
            release_sheet(s);
        return FALSE;
    }
    return dialog_proc(*s, message, wparam, lparam);
}

// Stands in as the dialog procedure only until the first WM_SETFONT or WM_INITDIALOG. It then
// installs the page's own procedure, makes the window a child in the page area and passes that
// message on. If WM_SETFONT came first, WM_INITDIALOG goes straight to the page's procedure, with
// the page record as lParam either way.
INT_PTR CALLBACK QWPSPProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    SheetPage* page = g_creating;
    if (!page || (message != WM_SETFONT && message != WM_INITDIALOG))
        return FALSE;
    // Cleared before the page's procedure runs, because that procedure may itself open another
    // sheet on this thread.
    g_creating = nullptr;
    page->window = window;
    SetWindowLongA(window, kDlgProcIndex, reinterpret_cast<LONG>(page->psp.pfnDlgProc));
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>((style & 0x0600FF7F) | WS_CHILD | DS_3DLOOK));
    const DWORD ex = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(ex & ~(WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME)));
    SetParent(window, page->sheet);
    MoveWindow(window, page->rect.left, page->rect.top, page->rect.right - page->rect.left,
               page->rect.bottom - page->rect.top, FALSE);
    if (!page->psp.pfnDlgProc)
        return FALSE;
    if (message == WM_INITDIALOG)
        lparam = reinterpret_cast<LPARAM>(page);
    return page->psp.pfnDlgProc(window, message, wparam, lparam);
}

// Counts the dialogs, class "#32770", among the frame's children, the given page included. Since
// page windows are made on first display, pages not yet visited are not counted.
int QWAPI QWPropSheet_PagesCreated(HWND page)
{
    HWND parent = page ? GetParent(page) : nullptr;
    int n = 0;
    for (HWND w = parent ? GetWindow(parent, GW_CHILD) : nullptr; w; w = GetWindow(w, GW_HWNDNEXT)) {
        char name[20] = "";
        GetClassNameA(w, name, sizeof name);
        if (strcmp(name, "#32770") == 0)
            ++n;
    }
    return n;
}

// A page procedure passes its messages here; a WM_COMMAND that means the user changed a visible
// control sends PSM_CHANGED to the frame, which turns on Apply. TRUE means a change was reported.
// Menu and accelerator commands carry no control and are ignored.
BOOL QWAPI QWPropSheet_ChangeFilter(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND control = reinterpret_cast<HWND>(lparam);
    if (message != WM_COMMAND || !control || !IsWindowVisible(control))
        return FALSE;
    char name[20] = "";
    GetClassNameA(control, name, sizeof name);
    auto is = [&](const char* expected) {
        if (IsDBCS())
            return _mbsicmp(reinterpret_cast<const unsigned char*>(name),
                            reinterpret_cast<const unsigned char*>(expected)) == 0;
        return lstrcmpiA(name, expected) == 0;
    };
    const UINT code = HIWORD(wparam);
    bool changed = false;
    if (is("button"))
        changed = code == BN_CLICKED && (GetWindowLongA(control, GWL_STYLE) & 0xF) >= 2;
    else if (is("combobox"))
        changed = code == CBN_SELCHANGE || code == CBN_EDITCHANGE;
    else if (is("edit") || is("qwedit90"))
        changed = code == EN_CHANGE;
    else if (is("listbox"))
        changed = code == LBN_SELCHANGE;
    else if (is("qwrf90"))
        changed = code == 0x100 || code == 0x090C;
    if (!changed)
        return FALSE;
    SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    return TRUE;
}

// The module's start-up and shut-down hooks among the class registrations: nothing to do.
void QWAPI QWPropSheet_Initialize(void) {}
void QWAPI QWPropSheet_Terminate(void) {}

// Without an Apply button, as in a sheet made with PSH_NOAPPLYNOW, the answer is nonzero, the same
// as for an enabled one.
BOOL QWAPI QWPropSheet_IsApplyEnabled(HWND page)
{
    HWND parent = page ? GetParent(page) : nullptr;
    HWND apply = parent ? GetDlgItem(parent, QWPS_APPLY_ID) : nullptr;
    return !apply || IsWindowEnabled(apply);
}

}  // extern "C"
