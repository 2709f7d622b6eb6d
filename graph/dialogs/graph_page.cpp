/* The "Graph" page: graph type from a gallery, the 3D view, title, sorts, legend, overlap, spacing
 * and depth of the working copy, with a preview control that draws the copy; it enables the axis
 * pages of the sheet to suit the graph type, and its apply carries the graph-level settings, the
 * 3D view and the three axes into the graph. */
#include <windows.h>

#include <cstring>
#include <string>

#include "graph/dialogs/dialogs.h"
#include "graph/graph.h"
#include "graph/graph_record.h"
#include "graph/names.h"

namespace qw::graph {

namespace {

enum : int {
    kGallery = 1557, kPreview = 1547, kRotation = 1615, kElevation = 1614, kPerspective = 1616, kTitle = 1529,
    kSeriesSort = 1554, kCategorySort = 1555, kLegend = 1517, kLegendLabel = 1560, kOverlap = 1527,
    kOverlapSpin = 1558, kSpacing = 1528, kSpacingSpin = 1559, kDepth = 1619, kDepthSpin = 1622,
    kGalleryEntries = 17, kFirstGalleryIcon = 1880, kFirstGalleryName = 2450,
};

// Maps a gallery position to a graph type code; position 7, for instance, is type 2. The codes 0
// to 16 each occur once, so the lookup also works backwards. Icons and names are loaded by the
// same position (1887 and 2457 for position 7), so reordering this table means reordering those
// resources too.
const long kGalleryTypes[kGalleryEntries] = {0, 1, 6, 11, 12, 13, 15, 2, 7, 16, 14, 4, 9, 3, 8, 5, 10};

// Types 12 and 14 get special handling in refresh: their legend stays enabled whatever the series
// count, and the sheet's axis pages are disabled.
bool isPie(void* graph)
{
    long type = BGR_GetGraphType(graph);
    return type == 12 || type == 14;
}

/* Selects the name of a code in a list filled from the code's table. */
void selectCode(HWND page, int id, NameTable table, long code)
{
    const char* name = bgrNameOfCode(table, code);
    const LRESULT at = name ? SendDlgItemMessageA(page, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                  reinterpret_cast<LPARAM>(name))
                            : CB_ERR;
    // A code without a name, or a name that is not in the list, arrives here as CB_ERR (-1).
    // CB_SETCURSEL with -1 clears the selection, so the list does not go on showing the previous
    // choice.
    SendDlgItemMessageA(page, id, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

long sortOf(void* graph, bool series)
{
    long sort = 0;
    if (series)
        BGR_GetSeriesSort(graph, &sort);
    else
        BGR_GetCategorySort(graph, &sort);
    return sort;
}

void setScroll(HWND page, int id, long low, long high, long position)
{
    SetScrollRange(GetDlgItem(page, id), SB_CTL, low, high, FALSE);
    SetScrollPos(GetDlgItem(page, id), SB_CTL, position, TRUE);
}

// Repaints the preview control at once and then notifies the sheet of the change. Callers store
// the new value in the working copy first, because GraphWindowProc draws from that copy during the
// UpdateWindow call. Returns -1 for a page without state and -2 for a state without a copy.
long preview(HWND page, bool mark_changed)
{
    BGR_PAGE_STATE* state = pageState(page);
    if (!state)
        return -1;
    if (!state->working_copy)
        return -2;
    if (mark_changed)
        asGraph(state->working_copy)->needs_redraw = true;
    HWND control = GetDlgItem(page, kPreview);
    InvalidateRect(control, nullptr, FALSE);
    UpdateWindow(page);
    UpdateWindow(control);
    SendMessageA(GetParent(page), kSheetChanged, reinterpret_cast<WPARAM>(page), 0);
    return 0;
}

void refresh(HWND page, void* copy)
{
    selectCode(page, kSeriesSort, kNamesSort, sortOf(copy, true));
    selectCode(page, kCategorySort, kNamesSort, sortOf(copy, false));
    selectCode(page, kLegend, kNamesLegend, BGR_GetLegend(copy));
    bool pie = isPie(copy);
    bool legend = pie || BGR_GetSeriesCount(copy) >= 2;
    enable(page, kLegend, legend);
    enable(page, kLegendLabel, legend);
    showNumber(page, kOverlap, BGR_GetOverlap(copy));
    if (BGR_GetLegend(copy) == 0)
        showNumber(page, kSpacing, BGR_GetGap(copy));
    long type = BGR_GetGraphType(copy);
    enable(page, kSpacing, (type >= 1 && type <= 10) || (type >= 14 && type <= 16));
    // These are the same two types for which validate checks the overlap. The two conditions have
    // to change together, or an entry in a disabled edit could hold the page back.
    enable(page, kOverlap, type == 1 || type == 6);
    bool three_d = BGR_Get3D(copy) != 0;
    for (int id : {kRotation, kElevation, kPerspective, kDepthSpin, kDepth})
        enable(page, id, three_d);
    /* the axis pages follow the host's own three or four pages */
    HWND sheet = GetParent(page);
    SendMessageA(sheet, QWPSM_GETPAGEINDEX, 0, reinterpret_cast<LPARAM>(page));
    // Pages are addressed by their index in the whole sheet. With a base of 3 the axis pages are
    // 4, 5 and 6; with a base of 4 they are 5, 6 and 7.
    long base = asGraph(copy)->allow_type_change ? 4 : 3;
    SendMessageA(sheet, three_d && !pie ? kSheetEnablePage : kSheetDisablePage, static_cast<WPARAM>(base + 1), 0);
    for (long k = 2; k <= 3; ++k)
        SendMessageA(sheet, pie ? kSheetDisablePage : kSheetEnablePage, static_cast<WPARAM>(base + k), 0);
}

void galleryInit(HWND page, BGR_PAGE_STATE* state)
{
    HWND gallery = GetDlgItem(page, kGallery);
    state->gallery_images = QWImageList_Create(32, 32, ILC_MASK, kGalleryEntries, 0);
    for (int i = 0; i < kGalleryEntries; ++i) {
        state->icons[i] = LoadIconA(bgrModule(), MAKEINTRESOURCEA(kFirstGalleryIcon + i));
        if (state->gallery_images && state->icons[i])
            QWImageList_ReplaceIcon(state->gallery_images, -1, state->icons[i]);
    }
    SendMessageA(gallery, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(state->gallery_images));
    SendMessageA(gallery, LVM_SETBKCOLOR, 0, 0xC0C0C0);
    SendMessageA(gallery, LVM_SETTEXTBKCOLOR, 0, 0xC0C0C0);
    state->gallery_font = reinterpret_cast<HFONT>(SendMessageA(gallery, WM_GETFONT, 0, 0));
    state->page_font = reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0));
    if (state->gallery_font && state->page_font)
        SendMessageA(gallery, WM_SETFONT, reinterpret_cast<WPARAM>(state->page_font), FALSE);
    long current = BGR_GetGraphType(state->working_copy);
    for (int i = 0; i < kGalleryEntries; ++i) {
        std::string name = loadText(kFirstGalleryName + i);
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
        item.iItem = i;
        item.pszText = name.data();
        item.iImage = i;
        item.state = kGalleryTypes[i] == current ? LVIS_SELECTED : 0;
        item.stateMask = LVIS_SELECTED;
        SendMessageA(gallery, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
}

// Returns 0, -1 when the description carries no working copy, or -2 when there is no page state;
// QWBGraphDefDlgProc ends the dialog on either failure. The state must exist before the preview is
// subclassed, because GraphWindowProc looks it up through the control's parent.
long init(HWND page, const QWPROPSHEETPAGE* description)
{
    const auto* param = reinterpret_cast<const BGR_PAGE_PARAM*>(description ? description->lParam : 0);
    if (!param || !param->working_copy)
        return -1;
    BGR_PAGE_STATE* state = pageStateNew(page, param);
    if (!state)
        return -2;
    state->preview_id = kPreview;
    void* copy = state->working_copy;
    HWND control = GetDlgItem(page, kPreview);
    state->preview_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GraphWindowProc)));
    RECT client{};
    GetClientRect(control, &client);
    Graph* g = asGraph(copy);
    g->width = client.right;
    g->height = client.bottom;
    g->needs_redraw = true;
    BGR_SetBorder(copy, 1);
    bgrFillSortList(page, kSeriesSort);
    bgrFillSortList(page, kCategorySort);
    bgrFillLegendList(page, kLegend);
    showNumber(page, kSpacing, BGR_GetGap(copy));
    setScroll(page, kSpacingSpin, 0, 999, BGR_GetGap(copy));
    showNumber(page, kOverlap, BGR_GetOverlap(copy));
    setScroll(page, kOverlapSpin, 0, 100, BGR_GetOverlap(copy));
    SetDlgItemTextA(page, kTitle, BGR_GetTitle(copy) ? BGR_GetTitle(copy) : "");
    refresh(page, copy);
    setScroll(page, kRotation, -90, 90, BGR_GetRotation(copy));
    setScroll(page, kElevation, -90, 90, BGR_GetElevation(copy));
    // The bar runs opposite to the value: a perspective of 30 puts the thumb at 70. scrollStep and
    // scroll use the same conversion, so the three places must agree.
    setScroll(page, kPerspective, 1, 100, 100 - BGR_GetPerspective(copy));
    showNumber(page, kDepth, BGR_GetDepth(copy));
    SendDlgItemMessageA(page, kDepth, EM_LIMITTEXT, 3, 0);
    setScroll(page, kDepthSpin, 10, 500, BGR_GetDepth(copy));
    galleryInit(page, state);
    SetFocus(GetDlgItem(page, kGallery));
    return 0;
}

/* 0 when every entry passed into the working copy, else the first failing control. */
long validate(void* copy, HWND page)
{
    // Each value is stored in the copy as soon as it passes, so when a later control fails, the
    // earlier ones have already been written and are not rolled back. Depth and the 3D view are
    // not read here; editLeft and scroll store them as they change.
    long code = bgrCodeOfName(kNamesSort, itemText(page, kSeriesSort).c_str());
    if (code == kNoCode)
        return kSeriesSort;
    BGR_SetSeriesSort(copy, code);
    code = bgrCodeOfName(kNamesSort, itemText(page, kCategorySort).c_str());
    if (code == kNoCode)
        return kCategorySort;
    BGR_SetCategorySort(copy, code);
    if (bgrGraphSetLegendByName(asGraph(copy), itemText(page, kLegend).c_str()) < 0)
        return kLegend;
    long number = 0;
    if (!readUnsigned(page, kSpacing, &number))
        return kSpacing;
    BGR_SetGap(copy, number);
    long type = BGR_GetGraphType(copy);
    if (type == 1 || type == 6) {
        if (!readUnsigned(page, kOverlap, &number) || BGR_SetOverlap(copy, number) < 0)
            return kOverlap;
    }
    BGR_SetTitle(copy, itemText(page, kTitle).c_str());
    return 0;
}

/* The graph-level settings, the 3D view and the three axes from the working copy into the graph. */
void applyToGraph(void* copy, void* graph)
{
    bgrGraphCopyGeneral(asGraph(graph), asGraph(copy));
    bgrGraphCopy3D(asGraph(graph), asGraph(copy));
    for (long axis = 0; axis < 3; ++axis)
        bgrAxisCopy(asGraph(graph), asGraph(copy), axis);
}

/* An edit left after a change: stores it through its setter, or posts the invalid-entry message. */
void editLeft(HWND page, BGR_PAGE_STATE* state, int id)
{
    HWND edit = GetDlgItem(page, id);
    // The modify flag limits the work to edits whose text was changed since the last check, so
    // tabbing through the page neither redraws the preview nor raises a message.
    if (!SendMessageA(edit, EM_GETMODIFY, 0, 0))
        return;
    void* copy = state->working_copy;
    long number = 0;
    switch (id) {
    case kOverlap:
        // Overlap and spacing drop the flag on failure too, so a bad entry is reported once and
        // not again until it is edited.
        SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
        if (readUnsigned(page, id, &number) && BGR_SetOverlap(copy, number) >= 0) {
            SetScrollPos(GetDlgItem(page, kOverlapSpin), SB_CTL, number, TRUE);
            preview(page, false);
        } else {
            postInvalidEntry(page, state, id);
        }
        break;
    case kSpacing: {
        bool ok = readUnsigned(page, id, &number);
        SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
        if (ok && BGR_SetGap(copy, number) == 0) {
            SetScrollPos(GetDlgItem(page, kSpacingSpin), SB_CTL, number, TRUE);
            preview(page, false);
        } else {
            postInvalidEntry(page, state, id);
        }
        break;
    }
    case kTitle:
        BGR_SetTitle(copy, itemText(page, id).c_str());
        preview(page, false);
        SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
        break;
    case kDepth:
        // Depth keeps its modify flag when the entry is refused, so leaving the edit again repeats
        // the check and the message until the number is accepted.
        if (readUnsigned(page, id, &number) && BGR_SetDepth(copy, number) == 0) {
            SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
            SetScrollPos(GetDlgItem(page, kDepthSpin), SB_CTL, number, TRUE);
            preview(page, false);
        } else {
            postInvalidEntry(page, state, id);
        }
        break;
    default:
        break;
    }
}

void command(HWND page, BGR_PAGE_STATE* state, int id, int code)
{
    void* copy = state->working_copy;
    // postInvalidEntry posts this command and packs the control id where a notification code
    // normally sits; for the overlap edit, code is 1527. It has to be handled before code is
    // compared with notification values.
    if (id == kCmdInvalidEntry) {
        showInvalidEntry(page, code);
        return;
    }
    if (code == EN_KILLFOCUS) {
        editLeft(page, state, id);
        return;
    }
    if (code != CBN_SELCHANGE)
        return;
    char text[256] = "";
    HWND list = GetDlgItem(page, id);
    // The text is taken from the selected list item and not from the control, because a combo box
    // may still show the previous choice while CBN_SELCHANGE is being handled. With no selection,
    // text stays empty.
    LRESULT selection = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (selection >= 0)
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(selection), reinterpret_cast<LPARAM>(text));
    if (id == kLegend) {
        if (bgrGraphSetLegendByName(asGraph(copy), text) == 0)
            preview(page, false);
    } else if (id == kSeriesSort || id == kCategorySort) {
        const long sort = bgrCodeOfName(kNamesSort, text);
        if (sort != kNoCode &&
            (id == kSeriesSort ? BGR_SetSeriesSort(copy, sort) : BGR_SetCategorySort(copy, sort)) >= 0)
            preview(page, false);
    }
}

/* A scroll step of a bar or spin; false when the message is ignored. */
bool scrollStep(int id, int code, int thumb, long current, long* out)
{
    // Codes 5 to 8 are SB_THUMBTRACK, SB_TOP, SB_BOTTOM and SB_ENDSCROLL. Ignoring the tracking
    // code means that dragging a thumb changes the graph once, on release, and not at every mouse
    // move.
    if (code >= 5 && code <= 8)
        return false;
    struct Steps {
        int id;
        long line_up, line_down, page_up, page_down;
        bool pages_and_thumb;
    };
    // The signs depend on what "up" means for the control. A spin's up arrow raises the number:
    // depth 100 becomes 105. Perspective also adds on the way up, because its bar is reversed: 30
    // becomes 31 and the thumb moves from 70 to 69. The spins ignore paging and thumb positions,
    // as their last column is false.
    static const Steps steps[] = {
        {kRotation, -5, 5, -10, 10, true},       {kElevation, -5, 5, -10, 10, true},
        {kPerspective, 1, -1, 10, -10, true},    {kOverlapSpin, 5, -5, 0, 0, false},
        {kSpacingSpin, 5, -5, 0, 0, false},      {kDepthSpin, 5, -5, 0, 0, false},
    };
    for (const Steps& s : steps) {
        if (s.id != id)
            continue;
        switch (code) {
        case SB_LINEUP: *out = current + s.line_up; return true;
        case SB_LINEDOWN: *out = current + s.line_down; return true;
        case SB_PAGEUP: *out = current + s.page_up; return s.pages_and_thumb;
        case SB_PAGEDOWN: *out = current + s.page_down; return s.pages_and_thumb;
        // The thumb of the perspective bar is turned back into a value, so a release at 70 means
        // 30. The result is not limited here; scroll hands it to the setter as it is.
        case SB_THUMBPOSITION:
            *out = id == kPerspective ? 100 - thumb : thumb;
            return s.pages_and_thumb;
        default: return false;
        }
    }
    return false;
}

// A step starts from the value in the copy, not from the bar's position. After the setter has run,
// bar and edit are filled from the copy again, so they show what was really stored even if the
// setter did not take the requested number.
void scroll(HWND page, BGR_PAGE_STATE* state, HWND bar, int code, int thumb, bool horizontal)
{
    int id = GetDlgCtrlID(bar);
    if (horizontal != (id == kRotation))
        return;
    void* copy = state->working_copy;
    long current = 0;
    switch (id) {
    case kRotation: current = BGR_GetRotation(copy); break;
    case kElevation: current = BGR_GetElevation(copy); break;
    case kPerspective: current = BGR_GetPerspective(copy); break;
    case kOverlapSpin: current = BGR_GetOverlap(copy); break;
    case kSpacingSpin: current = BGR_GetGap(copy); break;
    case kDepthSpin: current = BGR_GetDepth(copy); break;
    default: return;
    }
    long value = 0;
    if (!scrollStep(id, code, thumb, current, &value))
        return;
    switch (id) {
    case kRotation:
        BGR_SetRotation(copy, value);
        SetScrollPos(bar, SB_CTL, BGR_GetRotation(copy), TRUE);
        break;
    case kElevation:
        BGR_SetElevation(copy, value);
        SetScrollPos(bar, SB_CTL, BGR_GetElevation(copy), TRUE);
        break;
    case kPerspective:
        BGR_SetPerspective(copy, value);
        SetScrollPos(bar, SB_CTL, 100 - BGR_GetPerspective(copy), TRUE);
        break;
    case kOverlapSpin:
        // A step that the setter refuses ends here, before the spin, the edit or the preview is
        // touched.
        if (BGR_SetOverlap(copy, value) < 0)
            return;
        SetScrollPos(bar, SB_CTL, BGR_GetOverlap(copy), FALSE);
        showNumber(page, kOverlap, BGR_GetOverlap(copy));
        break;
    case kSpacingSpin:
        BGR_SetGap(copy, value);
        SetScrollPos(bar, SB_CTL, BGR_GetGap(copy), FALSE);
        showNumber(page, kSpacing, BGR_GetGap(copy));
        break;
    case kDepthSpin:
        BGR_SetDepth(copy, value);
        SetScrollPos(bar, SB_CTL, BGR_GetDepth(copy), FALSE);
        showNumber(page, kDepth, BGR_GetDepth(copy));
        break;
    default:
        break;
    }
    preview(page, false);
}

// Code -200 reloads the controls from the copy. Codes -201 and -202 both validate first, and of
// the two just -202 goes on to write the graph. The answer 1 reports a failed check to the sheet;
// FALSE is returned where no answer is needed.
INT_PTR notify(HWND page, BGR_PAGE_STATE* state, const NMHDR* header)
{
    void* copy = state->working_copy;
    switch (static_cast<int>(header->code)) {
    case -200:
        refresh(page, copy);
        return notifyAnswer(page, 0);
    case -201:
    case -202: {
        long failed = validate(copy, page);
        if (failed) {
            postInvalidEntry(page, state, static_cast<int>(failed));
            return notifyAnswer(page, 1);
        }
        if (static_cast<int>(header->code) == -202) {
            applyToGraph(copy, state->request->graph);
            finishApply(page, state);
        }
        return notifyAnswer(page, 0);
    }
    case -205:
        showDialogHelp(state, kHelpGraphPage);
        return notifyAnswer(page, 0);
    case -101: { // a list view item changed
        if (header->idFrom != static_cast<UINT_PTR>(kGallery))
            return FALSE;
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
        // A change of selection reports the entry that loses it as well as the one that gains it;
        // the LVIS_SELECTED test keeps the latter. The index check protects the lookup in
        // kGalleryTypes.
        if (!(change->uNewState & LVIS_SELECTED) || change->iItem < 0 || change->iItem >= kGalleryEntries)
            return FALSE;
        long type = kGalleryTypes[change->iItem];
        if (type != BGR_GetGraphType(copy)) {
            BGR_SetGraphType(copy, type);
            refresh(page, copy);
            preview(page, false);
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

void destroy(HWND page, BGR_PAGE_STATE* state)
{
    // WM_DESTROY reaches the page before its child windows are destroyed. The control must have
    // its own procedure back by then, since GraphWindowProc answers 0 without passing messages on
    // once the page state is gone.
    if (state->preview_proc)
        SetWindowLongPtrA(GetDlgItem(page, kPreview), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state->preview_proc));
    for (HICON& icon : state->icons)
        if (icon) {
            DestroyIcon(icon);
            icon = nullptr;
        }
    pageStateFree(page);
}

} // namespace

long galleryEntryOfType(long type)
{
    for (int i = 0; i < kGalleryEntries; ++i)
        if (kGalleryTypes[i] == type)
            return i;
    return -1;
}

// Entry 7 gives type 2. An entry outside 0 to 16 gives 88, which is not a code in the table.
long graphTypeOfGalleryEntry(long entry)
{
    return entry >= 0 && entry < kGalleryEntries ? kGalleryTypes[entry] : 88;
}

} // namespace qw::graph

using namespace qw::graph;

// The window system calls this procedure, so C++ exceptions are stopped here instead of passing
// through its frames; the message then counts as not handled.
QW_EXTERN_C INT_PTR QWAPI QWBGraphDefDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        if (message == WM_INITDIALOG) {
            if (init(page, reinterpret_cast<const QWPROPSHEETPAGE*>(lparam)) != 0)
                EndDialog(page, -1);
            return TRUE;
        }
        // A dialog receives messages such as WM_SETFONT before WM_INITDIALOG has created the
        // state, and others after destroy has released it. Both kinds find a null state and are
        // left to the default handling.
        BGR_PAGE_STATE* state = pageState(page);
        if (!state)
            return FALSE;
        switch (message) {
        case WM_COMMAND:
            command(page, state, LOWORD(wparam), HIWORD(wparam));
            return FALSE;
        case WM_HSCROLL:
        case WM_VSCROLL:
            // lparam is the handle of the control and is zero for a window's own scroll bar. The
            // cast to short restores the sign of the thumb: a rotation of -30 arrives as 65506.
            if (lparam)
                scroll(page, state, reinterpret_cast<HWND>(lparam), LOWORD(wparam), static_cast<short>(HIWORD(wparam)),
                       message == WM_HSCROLL);
            return FALSE;
        case WM_NOTIFY:
            return notify(page, state, reinterpret_cast<const NMHDR*>(lparam));
        case WM_DESTROY:
            destroy(page, state);
            return FALSE;
        default:
            return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}

QW_EXTERN_C LRESULT QWAPI GraphWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    BGR_PAGE_STATE* state = pageState(GetParent(window));
    if (!state || !state->working_copy || !state->preview_proc)
        return 0;
    try {
        if (message == WM_PAINT) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT client{};
            GetClientRect(window, &client);
            BGR_ShowGraph(state->working_copy, dc, 0, 0, client.right, client.bottom);
            EndPaint(window, &paint);
        }
    } catch (...) {
    }
    // WM_PAINT is passed on as well. BeginPaint has already validated the update region, so the
    // original procedure finds nothing left to paint over the drawing.
    return CallWindowProcA(state->preview_proc, window, message, wparam, lparam);
}
