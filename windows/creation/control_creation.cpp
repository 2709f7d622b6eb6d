// Control creation and lifetime: the record chain of a window's, user object's or tab's controls
// built from the object's control array, the window of each record created with the class,
// styles and creation data its system class needs, the new control's initial contents (items,
// ranges, check marks, limits), and the release of records with their resources.
//
// Relies on the control records filled from fields, the shared resources, the local objects'
// field interface and the object queries of diagnostics/ide.
#include "windows/windowlayer.h"
#include "windows/creation/control_pictures.h"
#include "windows/creation/edit_mask_words.h"
#include "windows/procedure/window_record.h"
#include "windows/grid/engine.h"
#include "windows/records/layer_state.h"

#include <string.h>

#include <commctrl.h>

#include "controls/controls.h"
#include "diagnostics/ide/ide.h"
#include "foundation/foundation.h"
#include "objects/objects.h"
#include "objects/instances/local/local.h"
#include "sessions/sessions.h"
#include "values/editmask.h"

namespace qw::windows {

namespace {

// The control array field of the classes that hold controls.
constexpr unsigned long kWindowControls = 22;
constexpr unsigned long kUserObjectControls = 17;
constexpr unsigned long kTabPages = 13;
// Class-data word 0 of a user object: its kind.
constexpr long kStandardUserObject = 0, kExternalUserObject = 1;
constexpr long kMultiLineLimitCap = 32768;
constexpr long kPictureListEnd = 0x7FFF;
// The first of the three picture size fields (width, height, mask colour) of the picture lists.
constexpr unsigned long kListBoxPictureFields = 38, kDropDownPictureFields = 40;
// A list view's kind data word of its extended styles; a tree view's indent word and field.
constexpr unsigned kListViewExtendedStyles = 18, kTreeIndent = 0;
constexpr unsigned long kTreeIndentField = 28;
// Conversion modes of FN_ConvertUnits.
enum { kPixelsToUnitsX = 1, kUnitsToPixelsX = 3 };
// Tab stops are characters; the controls take dialog units.
constexpr int kDialogUnitsPerCharacter = 4;

unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }
const long* words_of(const CTLDATA* r) { return static_cast<const long*>(r->class_data); }

bool application_running(obthis* s)
{
    FN_RUNTIME_REC* rec = record_of(s);
    return rec && rec->running;
}

bool is_tab_control(HWND window)
{
    char name[32] = "";
    return window && GetClassNameA(window, name, sizeof name) && lstrcmpiA(name, QW_TABCONTROL_CLASS) == 0;
}

// The pages of this tab control are created without their controls: the opener asks so by the
// window's property, or the control's create-on-demand switch is on.
bool pages_on_demand(HWND tab)
{
    if (GetPropA(tab, FN_CREATE_ON_DEMAND_PROPERTY))
        return true;
    const CTLDATA* r = FN_CtlFromHwnd(tab);
    return r && r->class_data && static_cast<const long*>(r->class_data)[FN_TAB_CREATE_ON_DEMAND] != 0;
}

bool is_drawing(unsigned short code)
{
    return code == FN_CLASS_LINE || code == FN_CLASS_OVAL || code == FN_CLASS_RECTANGLE ||
           code == FN_CLASS_ROUND_RECTANGLE;
}

unsigned long control_field(unsigned short code)
{
    switch (code) {
    case FN_CLASS_WINDOW: return kWindowControls;
    case FN_CLASS_USER_OBJECT: return kUserObjectControls;
    case FN_CLASS_TAB: return kTabPages;
    default: return 0;
    }
}

// Tab stops (a count and the stops) sent in a movable global block in dialog units.
void send_tab_stops(HWND window, UINT message, const long* list)
{
    if (!list || list[0] <= 0)
        return;
    const long count = list[0];
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(count) * sizeof(INT));
    if (!block)
        return;
    auto* stops = static_cast<INT*>(GlobalLock(block));
    if (stops) {
        for (long k = 0; k < count; ++k)
            stops[k] = static_cast<INT>(list[k + 1] * kDialogUnitsPerCharacter);
        SendMessageA(window, message, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(stops));
        GlobalUnlock(block);
    }
    GlobalFree(block);
}

// Items of a list or drop-down, with their item data while the parallel list lasts (it ends at
// 0x7FFF).
void add_items(HWND window, UINT add, UINT set_data, const long* words)
{
    auto* items = reinterpret_cast<char**>(words[1]);
    auto* data = reinterpret_cast<const long*>(words[2]);
    if (!items)
        return;
    bool data_lasts = data != nullptr;
    for (long k = 0; items[k]; ++k) {
        const LRESULT index = SendMessageA(window, add, 0, reinterpret_cast<LPARAM>(items[k]));
        if (data_lasts && data[k] == kPictureListEnd)
            data_lasts = false;
        if (data_lasts && index >= 0)
            SendMessageA(window, set_data, static_cast<WPARAM>(index), data[k]);
    }
}

void init_drop_down(CTLDATA* r)
{
    const long* words = words_of(r);
    SendMessageA(r->hwnd, CB_LIMITTEXT, static_cast<WPARAM>(words[0]), 0);
    add_items(r->hwnd, CB_ADDSTRING, CB_SETITEMDATA, words);
    if (code_of(r) == FN_CLASS_DROPDOWN_PICTURE_LIST)
        init_picture_list(r->session, r, kDropDownPictureFields, CB_GETITEMHEIGHT, CB_SETITEMHEIGHT);
    if (words[1] && (r->style & WS_HSCROLL))
        if (const auto set_extent = fn_layer_hooks().combo_set_extent)
            set_extent(r->session, r);
    if (words[1] && r->text && *r->text) {
        if (HWND edit = FindWindowExA(r->hwnd, nullptr, "edit", nullptr))
            SetWindowTextA(edit, r->text);
        else
            SendMessageA(r->hwnd, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(r->text));
    }
}

void init_list_box(CTLDATA* r)
{
    const long* words = words_of(r);
    send_tab_stops(r->hwnd, LB_SETTABSTOPS, reinterpret_cast<const long*>(words[0]));
    add_items(r->hwnd, LB_ADDSTRING, LB_SETITEMDATA, words);
    if (code_of(r) == FN_CLASS_PICTURE_LIST_BOX)
        init_picture_list(r->session, r, kListBoxPictureFields, LB_GETITEMHEIGHT, LB_SETITEMHEIGHT);
    if (words[1] && (r->style & WS_HSCROLL))
        FN_ListBoxSetExtent(r->session, r);
}

// A list view: its extended styles (kind data word 18) and colours, its three picture lists, then
// the initial items (the labels of word 2, their pictures from 1 in the parallel list of word 3
// while it lasts) and the re-sort by the control's sort type.
void init_list_view(CTLDATA* r)
{
    const long* words = words_of(r);
    SendMessageA(r->hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, words[kListViewExtendedStyles]);
    const COLORREF back = FN_ColorResolve(r->background_colour);
    SendMessageA(r->hwnd, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(back));
    SendMessageA(r->hwnd, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(back));
    SendMessageA(r->hwnd, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(FN_ColorResolve(r->text_colour)));
    init_list_view_pictures(r->session, r);
    auto* labels = reinterpret_cast<char**>(words[2]);
    auto* pictures = reinterpret_cast<const long*>(words[3]);
    const FN_LAYER_HOOKS& hooks = fn_layer_hooks();
    if (!labels || !hooks.listview_insert_label)
        return;
    bool pictures_last = pictures != nullptr;
    for (long k = 0; labels[k]; ++k) {
        if (pictures_last && pictures[k] == kPictureListEnd)
            pictures_last = false;
        hooks.listview_insert_label(r->session, r, labels[k], pictures_last ? pictures[k] : 0);
    }
    if (hooks.listview_sort_by_type)
        hooks.listview_sort_by_type(r->session, r);
}

// A tree view: its pictures, its indent (a positive one in units set, else the control's own
// written back in units into the indent field), its colours, and its lines drawn anew.
void init_tree_view(obthis* s, CTLDATA* r)
{
    const long* words = words_of(r);
    init_tree_view_pictures(s, r);
    if (const auto convert = fn_layer_hooks().convert_units) {
        if (words[kTreeIndent] > 0)
            SendMessageA(r->hwnd, TVM_SETINDENT, static_cast<WPARAM>(convert(words[kTreeIndent], kUnitsToPixelsX)), 0);
        else if (r->object)
            ob_set_int_field(s, r->object, kTreeIndentField,
                             convert(static_cast<long>(SendMessageA(r->hwnd, TVM_GETINDENT, 0, 0)), kPixelsToUnitsX));
    }
    SendMessageA(r->hwnd, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(FN_ColorResolve(r->text_colour)));
    SendMessageA(r->hwnd, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(FN_ColorResolve(r->background_colour)));
    const LONG style = GetWindowLongA(r->hwnd, GWL_STYLE);
    SetWindowLongA(r->hwnd, GWL_STYLE, style ^ TVS_HASLINES);
    SetWindowLongA(r->hwnd, GWL_STYLE, style);
}

void init_scroll_bar(CTLDATA* r, bool vertical)
{
    const long* words = words_of(r);
    if (words[0]) {
        // The standard thickness of the platform.
        if (vertical)
            r->width = GetSystemMetrics(SM_CXVSCROLL);
        else
            r->height = GetSystemMetrics(SM_CYHSCROLL);
        SetWindowPos(r->hwnd, nullptr, 0, 0, r->width, r->height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    }
    SetScrollRange(r->hwnd, SB_CTL, words[1], words[2], FALSE);
    SetScrollPos(r->hwnd, SB_CTL, words[3], TRUE);
}

void init_progress(CTLDATA* r)
{
    const long* words = words_of(r);
    if (words[0] || words[1])
        SendMessageA(r->hwnd, PBM_SETRANGE, 0, MAKELPARAM(words[0], words[1]));
    if (words[3])
        SendMessageA(r->hwnd, PBM_SETSTEP, static_cast<WPARAM>(words[3]), 0);
    if (words[2])
        SendMessageA(r->hwnd, PBM_SETPOS, static_cast<WPARAM>(words[2]), 0);
}

void init_trackbar(CTLDATA* r)
{
    // Minimum, maximum, position, tick frequency, page size, line size, slider size.
    const long* w = words_of(r);
    if (w[0] || w[1])
        SendMessageA(r->hwnd, TBM_SETRANGE, TRUE, MAKELPARAM(w[0], w[1]));
    if (w[5])
        SendMessageA(r->hwnd, TBM_SETLINESIZE, 0, w[5]);
    if (w[3])
        SendMessageA(r->hwnd, TBM_SETTICFREQ, static_cast<WPARAM>(w[3]), 0);
    if (w[5])
        SendMessageA(r->hwnd, TBM_SETPAGESIZE, 0, w[4]);
    if (w[6])
        SendMessageA(r->hwnd, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(w[6]), 0);
    if (w[2])
        SendMessageA(r->hwnd, TBM_SETPOS, TRUE, w[2]);
}

// The progress bars and trackbars are classes of the platform's common-controls library, loaded
// for the process the first time one is made (and kept).
void ensure_common_control_class(const char* window_class)
{
    WNDCLASSA info;
    if (GetClassInfoA(nullptr, window_class, &info))
        return;
    static HMODULE library = LoadLibraryA("comctl32.dll");
    if (!library)
        return;
    if (auto init = reinterpret_cast<void(WINAPI*)(void)>(GetProcAddress(library, "InitCommonControls")))
        init();
}

// The creation record of an edit mask ("QWEDIT90") from its class data: the session's storage,
// the alignment of its style, its mask and kind, the spin range while it has a spin control,
// the spin increment, the code table and its options. The initial text is left out: the value is
// set from the record's text once the window exists.
void edit_mask_creation(obthis* s, const CTLDATA* r, QWE_CREATE_RECORD* out)
{
    memset(out, 0, sizeof *out);
    out->storage = s->storage;
    out->pool = s->lvalue_pool;
    if (r->style & ES_RIGHT)
        out->align = QWE_ALIGN_RIGHT;
    else if (r->style & ES_CENTER)
        out->align = QWE_ALIGN_CENTER;
    const long* words = words_of(r);
    if (!words)
        return;
    const long kind = words[kMaskKind];
    const bool known_kind = kind >= QWE_KIND_STRING && kind <= QWE_KIND_DECIMAL;
    out->mask = known_kind ? bounded_text(words[kMaskText], QWE_MAX_MASK) : nullptr;
    out->kind = out->mask ? kind : 0;
    const bool spin = words[kMaskSpin] != 0;
    out->spin_range = spin ? bounded_text(words[kMaskSpinRange], QWE_MAX_TEXT) : nullptr;
    out->spin_increment = truncated_increment(words);
    out->code_table = bounded_text(words[kMaskCodeTable], QWE_MAX_CODE_TABLE);
    out->options = (words[kMaskAutoskip] ? QWE_OPT_AUTOSKIP : 0) | (spin ? QWE_OPT_SPIN : 0) |
                   (words[kMaskDisplayOnly] ? QWE_OPT_READONLY : 0) |
                   (words[kMaskUseCodeTable] ? QWE_OPT_CODE_TABLE : 0);
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

QW_EXTERN_C_BEGIN

void QWAPI FN_ListBoxSetExtent(obthis*, CTLDATA* r)
{
    if (!r || !r->hwnd)
        return;
    HDC dc = GetDC(r->hwnd);
    if (!dc)
        return;
    HGDIOBJ previous = r->font ? SelectObject(dc, r->font) : nullptr;
    // The widest item at the default tab positions of the font.
    const LRESULT count = SendMessageA(r->hwnd, LB_GETCOUNT, 0, 0);
    LONG widest = 0;
    char buffer[1024];
    for (LRESULT k = 0; k < count; ++k) {
        const LRESULT length = SendMessageA(r->hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(k), 0);
        if (length < 0 || length >= static_cast<LRESULT>(sizeof buffer))
            continue;
        SendMessageA(r->hwnd, LB_GETTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(buffer));
        const DWORD extent = GetTabbedTextExtentA(dc, buffer, static_cast<int>(length), 0, nullptr);
        if (static_cast<LONG>(LOWORD(extent)) > widest)
            widest = LOWORD(extent);
    }
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(r->hwnd, dc);
    SendMessageA(r->hwnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 4), 0);
}

void QWAPI FN_CtlInitContent(obthis* s, CTLDATA* r)
{
    if (!s || !r || !r->hwnd)
        return;
    FN_CtlResCreate(s, r);
    const long* words = words_of(r);
    switch (code_of(r)) {
    case FN_CLASS_CHECK_BOX:
        if (words && words[1])
            SendMessageA(r->hwnd, BM_SETCHECK, BST_INDETERMINATE, 0);
        else if (words && words[0])
            SendMessageA(r->hwnd, BM_SETCHECK, BST_CHECKED, 0);
        break;
    case FN_CLASS_RADIO_BUTTON:
        if (words && words[0])
            SendMessageA(r->hwnd, BM_SETCHECK, BST_CHECKED, 0);
        break;
    case FN_CLASS_DROPDOWN_LIST:
    case FN_CLASS_DROPDOWN_PICTURE_LIST:
        if (words)
            init_drop_down(r);
        break;
    case FN_CLASS_LIST_BOX:
    case FN_CLASS_PICTURE_LIST_BOX:
        if (words)
            init_list_box(r);
        break;
    case FN_CLASS_MULTILINE_EDIT:
        if (r->ex_style & WS_EX_LEFTSCROLLBAR)
            SetWindowLongA(r->hwnd, GWL_EXSTYLE, GetWindowLongA(r->hwnd, GWL_EXSTYLE) | WS_EX_LEFTSCROLLBAR);
        if (words) {
            SendMessageA(r->hwnd, EM_LIMITTEXT, static_cast<WPARAM>(words[0] > kMultiLineLimitCap ? kMultiLineLimitCap : words[0]), 0);
            send_tab_stops(r->hwnd, EM_SETTABSTOPS, reinterpret_cast<const long*>(words[1]));
        }
        break;
    case FN_CLASS_SINGLE_LINE_EDIT:
        if (words)
            SendMessageA(r->hwnd, EM_LIMITTEXT, static_cast<WPARAM>(words[0]), 0);
        if (r->style & WS_DISABLED)
            EnableWindow(r->hwnd, FALSE);
        break;
    case FN_CLASS_EDIT_MASK:
        // The value from the object's text, through the mask.
        QWE_FmtSetDataString(r->hwnd, r->text);
        break;
    case FN_CLASS_LIST_VIEW:
        if (words)
            init_list_view(r);
        break;
    case FN_CLASS_TREE_VIEW:
        if (words)
            init_tree_view(s, r);
        break;
    case FN_CLASS_HSCROLL_BAR:
    case FN_CLASS_VSCROLL_BAR:
        if (words)
            init_scroll_bar(r, code_of(r) == FN_CLASS_VSCROLL_BAR);
        break;
    case FN_CLASS_HPROGRESS_BAR:
    case FN_CLASS_VPROGRESS_BAR:
        if (words)
            init_progress(r);
        break;
    case FN_CLASS_HTRACKBAR:
    case FN_CLASS_VTRACKBAR:
        if (words)
            init_trackbar(r);
        break;
    case FN_CLASS_PICTURE:
    case FN_CLASS_PICTURE_HYPERLINK:
    case FN_CLASS_PICTURE_BUTTON:
    case FN_CLASS_GRAPH:
    case FN_CLASS_OLE_CONTROL:
    case FN_CLASS_OLE_CUSTOM_CONTROL: FN_OwnerInit(s, r); break;
    default: break;
    }
    if (r->icon) {
        SendMessageA(r->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(r->icon));
        SendMessageA(r->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(r->small_icon));
    }
    if (r->bring_to_top)
        SetWindowPos(r->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

long QWAPI FN_CtlCreate(obthis* s, CTLDATA* r, HWND parent)
{
    if (!s || !r)
        return 0;
    const unsigned short code = code_of(r);
    if (is_drawing(code))
        return 1;  // drawn by its parent, no window of its own
    if (!r->class_name)
        return 0;
    DWORD style = r->style, ex_style = r->ex_style;
    const char* text = r->text;
    void* parameter = nullptr;
    long extra_height = 0;
    FN_RUNTIME_REC* rec = record_of(s);
    HINSTANCE instance = rec ? rec->module_instance : nullptr;
    if (!instance)
        instance = GetModuleHandleA(nullptr);
    CLIENTCREATESTRUCT client = {nullptr, kFirstSheetId};
    FN_WINDOW_CREATION block = {s, r, nullptr, nullptr, 0, -1, nullptr, nullptr};
    QWE_CREATE_RECORD mask_record;
    IQW_ExtVisualObject* native = nullptr;
    switch (code) {
    case FN_CLASS_MDI_CLIENT:
        ex_style |= WS_EX_CLIENTEDGE;
        parameter = &client;
        break;
    case FN_CLASS_SINGLE_LINE_EDIT:
        style &= ~WS_DISABLED;  // disabled after creation
        break;
    case FN_CLASS_EDIT_MASK:
        // The class keeps copies of what it needs; its value is set after creation.
        edit_mask_creation(s, r, &mask_record);
        parameter = &mask_record;
        text = nullptr;
        break;
    case FN_CLASS_WINDOW: {
        style &= ~WS_VISIBLE;
        const long kind = words_of(r) ? words_of(r)[1] : 0;
        if (kind == 3) {
            style &= ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_HSCROLL | WS_VSCROLL);
            ex_style |= WS_EX_DLGMODALFRAME;
        } else if (kind == 4 || kind == 5) {
            style &= ~(WS_HSCROLL | WS_VSCROLL);
        }
        parameter = &block;
        if (application_running(s))
            FN_MenuBarAttach(s, &block, FN_WndMenuInstGet(s, r->object));
        NONCLIENTMETRICSA metrics = {};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            extra_height = metrics.iCaptionHeight - 16;
        break;
    }
    case FN_CLASS_HPROGRESS_BAR:
    case FN_CLASS_VPROGRESS_BAR:
    case FN_CLASS_HTRACKBAR:
    case FN_CLASS_VTRACKBAR: ensure_common_control_class(r->class_name); break;
    case FN_CLASS_OLE_CONTROL:
    case FN_CLASS_OLE_CUSTOM_CONTROL:
        if (application_running(s))
            style &= ~WS_VISIBLE;
        break;
    case FN_CLASS_RICH_TEXT_EDIT:
        parameter = r->class_data;  // the rich-text creation record
        break;
    case FN_CLASS_TAB:
        // The tab control takes the high half of its flag word with its creation.
        if (words_of(r))
            parameter = reinterpret_cast<void*>(static_cast<UINT_PTR>(words_of(r)[FN_TAB_FLAGS] & 0xFFFF0000));
        break;
    case FN_CLASS_USER_OBJECT:
        if (words_of(r) && words_of(r)[0] == kExternalUserObject && fn_layer_hooks().load_external_class)
            style = fn_layer_hooks().load_external_class(s, r);
        // A native visual user object's window is of the class its extension object names, and
        // the object makes it.
        native = static_cast<IQW_ExtVisualObject*>(native_visual(r));
        if (native)
            if (const char* name = ob_ext_get_visual_class_name(native)) {
                qwstg_fee(s->storage, r->class_name);
                r->class_name = qwstg_strdup(s->storage, name, nullptr);
            }
        break;
    case FN_CLASS_GRID_CONTROL:
    case FN_CLASS_DATA_STORE: {
        // The engine makes a grid's window from its definition; without one an empty grid
        // window is made below (a data store's only while data stores have windows).
        const grid::GridCreation made = grid::create_grid(s, r, parent, style, ex_style, instance);
        if (made == grid::GridCreation::made) {
            if (r->hwnd)
                FN_CtlInitContent(s, r);
            return r->hwnd || code == FN_CLASS_DATA_STORE ? 1 : 0;
        }
        if (code == FN_CLASS_DATA_STORE && !grid::data_stores_have_windows())
            return 1;
        break;
    }
    default: break;
    }
    HWND made = native ? static_cast<HWND>(ob_ext_create_visual_object(native, ex_style, text ? text : "", style, r->x,
                                                                       r->y, r->width, r->height, parent, instance))
                       : CreateWindowExA(ex_style, r->class_name, text ? text : "", style, r->x, r->y, r->width,
                                         r->height + extra_height, parent, nullptr, instance, parameter);
    // A window's creation handler takes its record; when the window's own scripts closed it during
    // its creation, the record went with it: made, and nothing of it is touched.
    if (code == FN_CLASS_WINDOW && !block.record)
        return 1;
    r->hwnd = made;
    if (!r->hwnd) {
        GetLastError();  // the creation error goes no further
        drop_window_menu(s, &block);
        return 0;
    }
    // A picture button draws itself through a theme helper while themed drawing is in effect.
    r->theme_helper = nullptr;
    if (code == FN_CLASS_PICTURE_BUTTON)
        renew_button_theme(r);
    if (code != FN_CLASS_WINDOW)
        FN_CtlInitContent(s, r);
    // A page of a tab control gets its tab.
    const bool page = code == FN_CLASS_USER_OBJECT && is_tab_control(parent);
    if (page)
        FN_TabSetPageItem(s, r, parent);
    // A standard user object holds its own controls and a tab control its pages, made in their
    // window; a page of a tab control that creates its pages on demand leaves its controls for
    // its first showing.
    const bool holder = code == FN_CLASS_TAB ||
                        (code == FN_CLASS_USER_OBJECT && words_of(r) && words_of(r)[0] == kStandardUserObject);
    if (holder && !r->first_child && !(page && pages_on_demand(parent))) {
        // The tab control's record is not on its window yet: its pages learn the switch from
        // the property.
        const bool on_demand = code == FN_CLASS_TAB && words_of(r) && words_of(r)[FN_TAB_CREATE_ON_DEMAND];
        if (on_demand)
            SetPropA(r->hwnd, FN_CREATE_ON_DEMAND_PROPERTY, reinterpret_cast<HANDLE>(1));
        CTLDATA* children = FN_CtlCreateAll(s, r->object, r->hwnd);
        if (on_demand)
            RemovePropA(r->hwnd, FN_CREATE_ON_DEMAND_PROPERTY);
        if (children == reinterpret_cast<CTLDATA*>(-1)) {
            DestroyWindow(r->hwnd);
            r->hwnd = nullptr;
            return 0;
        }
        r->first_child = children;
        if (page && r->runtime_data)
            static_cast<long*>(r->runtime_data)[FN_PAGE_CONTROLS_MADE] = 1;
    }
    return 1;
}

long QWAPI FN_TabSetPageItem(obthis* s, CTLDATA* page, HWND tab)
{
    if (!page || !tab || !page->runtime_data)
        return -1;
    const long* words = words_of(page);
    const long count = static_cast<long>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    QWTCITEM item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM | QWTCIF_VISIBLE | QWTCIF_DISABLED | QWTCIF_BACKCOLOR | QWTCIF_TABCOLOR |
                QWTCIF_TEXTCOLOR;
    item.pszText = page->text ? page->text : const_cast<char*>("");
    // The page's tab background colour stands behind the tab and fills it.
    item.backdrop = item.tab_colour = FN_ColorResolve(words ? static_cast<unsigned long>(words[FN_PAGE_TAB_BACK_COLOUR]) : 0);
    item.text_colour = FN_ColorResolve(words ? static_cast<unsigned long>(words[FN_PAGE_TAB_TEXT_COLOUR]) : 0);
    item.iImage = -1;
    item.lParam = reinterpret_cast<LPARAM>(page);
    item.visible = (page->style & WS_VISIBLE) ? TRUE : FALSE;
    item.disabled = (page->style & WS_DISABLED) ? TRUE : FALSE;
    if (const char* tip = words ? reinterpret_cast<const char*>(words[FN_PAGE_TIP_TEXT]) : nullptr; tip && *tip) {
        item.mask |= QWTCIF_TIPTEXT;
        item.pszTipText = const_cast<char*>(tip);
    }
    FN_TabSetPagePicture(s, page, &item);
    const long index = static_cast<long>(SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(count),
                                                      reinterpret_cast<LPARAM>(&item)));
    if (index < 0)
        return -1;
    auto* run = static_cast<long*>(page->runtime_data);
    run[FN_PAGE_IS_PAGE] = 1;
    run[FN_PAGE_TAB_INDEX] = index;
    // Only the selected tab's page shows.
    const CTLDATA* control = FN_CtlFromHwnd(tab);
    const long* tab_words = control ? words_of(control) : nullptr;
    const long selected = tab_words && tab_words[FN_TAB_SELECTED] > 0 ? tab_words[FN_TAB_SELECTED] - 1 : 0;
    if (index != selected && page->hwnd)
        ShowWindow(page->hwnd, SW_HIDE);
    return index;
}

void QWAPI FN_CtlFree(obthis* s, CTLDATA* r)
{
    if (!s || !r)
        return;
    // The record is no window's any more: its memory goes after this.
    qw::windows::forget_control_record(r);
    FN_CtlResFree(s, r);
    FN_CtlFreeKindData(s, r);
    drop_button_theme(r);
}

void QWAPI FN_CtlFreeAll(obthis* s, CTLDATA* first)
{
    for (CTLDATA* r = first; r;) {
        CTLDATA* next = r->next_sibling;
        FN_CtlFreeAll(s, r->first_child);
        r->first_child = nullptr;
        FN_CtlFree(s, r);
        qwstg_fee(s->storage, r);
        r = next;
    }
}

CTLDATA* QWAPI FN_CtlCreateAll(obthis* s, OB_RTINST* object, HWND parent)
{
    if (!s || !object)
        return reinterpret_cast<CTLDATA*>(-1);
    const unsigned short owner_code = ob_get_obinst_system_class(s, object);
    const unsigned long field = control_field(owner_code);
    unsigned long count = 0;
    OB_NARRAY* controls = field ? ob_get_array_field(s, object, field, &count) : nullptr;
    CTLDATA* first = nullptr;
    CTLDATA* last = nullptr;
    for (unsigned long k = 0; controls && k < count; ++k) {
        auto* node = static_cast<OT_DATA_NODE*>(ob_narray_item(s, controls, k, false));
        auto* child = node && !ot_node_is_null(node) ? static_cast<OB_RTINST*>(ot_node_ptr(node)) : nullptr;
        if (!child)
            continue;
        const unsigned short code = ob_get_obinst_system_class(s, child);
        auto* r = static_cast<CTLDATA*>(qwstg_alc(s->storage, sizeof(CTLDATA), nullptr));
        if (!r) {
            FN_CtlFreeAll(s, first);
            return reinterpret_cast<CTLDATA*>(-1);
        }
        if (!FN_FieldGetByClass(s, child, code, r)) {
            // A class whose control library this runtime does not carry gets no control; the
            // window around it still opens.
            FN_CtlFreeKindData(s, r);
            qwstg_fee(s->storage, r);
            continue;
        }
        if (last)
            last->next_sibling = r;
        else
            first = r;
        last = r;
        if (!parent) {
            if (code == FN_CLASS_TAB || code == FN_CLASS_USER_OBJECT) {
                CTLDATA* children = FN_CtlCreateAll(s, child, nullptr);
                if (children == reinterpret_cast<CTLDATA*>(-1)) {
                    FN_CtlFreeAll(s, first);
                    return children;
                }
                r->first_child = children;
            }
        } else if (!FN_CtlCreate(s, r, parent)) {
            FN_CtlFreeAll(s, first);
            return reinterpret_cast<CTLDATA*>(-1);
        }
    }
    return first;
}

QW_EXTERN_C_END
