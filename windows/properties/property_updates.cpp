// Property updates: after a script (the interpreter's field references), the OLE layer or an
// extension assigned a field of a window, control, menu item or system object, FN_FieldUpdate
// brings the live window into line through the row of the property table for that class and
// field, running one of the shared operations below. A missing record or window makes the update
// a no-op for the window; the object keeps the value either way.
//
// Relies on the property table (property_table.cpp), the records and fills of windows/records,
// the control resources of windows/creation, the menus of windows/menus and the runtime errors of
// the interpreter.
#include "windows/windowlayer.h"

#include <commctrl.h>
#include <string.h>

#include <string>

#include "controls/controls.h"
#include "diagnostics/ide/ide.h"
#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "windows/grid/engine.h"
#include "objects/instances/local/local.h"
#include "values/editmask.h"
#include "windows/procedure/window_record.h"
#include "windows/creation/edit_mask_words.h"
#include "windows/properties/property_table.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

constexpr long kErrNotSupported = 20526;
constexpr size_t kNamePiece = 255;
// A tree view's line style, toggled and put back so that the control draws its lines again.
constexpr LONG kTreeLinesToggle = 0x0002;
// A list view's extended styles (class-data word 18) and its view bits.
constexpr int kListExtendedStyleWord = 18;
constexpr DWORD kListViewModeMask = 0x0003;
// A window's fields of bar 1 of its menu: shown, its side, its floating x, y, width and height.
constexpr unsigned long kToolbarVisibleField = 31, kToolbarAlignmentField = 32, kToolbarFloatFields = 33;
constexpr long kMillisecondsPerSecond = 1000;
constexpr unsigned long kMenuTextField = 4, kMenuCheckedField = 6, kMenuDefaultField = 7;
constexpr unsigned long kCancelField = 23;
// A static text's text: it draws and answers WM_GETTEXT from its record.
constexpr unsigned long kStaticTextField = 24;
// A pipeline object (no window): its name field names the definition to load.
constexpr unsigned short kPipelineClass = 16511;
constexpr unsigned long kPipelineNameField = 3;
// A transaction object (no window): its database session follows its autocommit and DBParm.
constexpr unsigned short kTransactionClass = 16501;
constexpr unsigned long kEditLimit = 32768;
constexpr unsigned long kNoWord = 0xFF;
constexpr unsigned long kVisibleField = 2, kEnabledField = 12;

unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }

bool focus_inside(HWND window)
{
    HWND focus = GetFocus();
    return focus && (focus == window || IsChild(window, focus));
}

// The owner's tab order made again; the focus moves to what it answers when it was inside the
// control.
void rebuild_tab_order(obthis* s, CTLDATA* r, bool had_focus)
{
    HWND owner = r->owner_window;
    if (!owner || !r->tab_order)
        return;
    HWND first = FN_WndBuildTabOrder(s, owner);
    if (had_focus && first && IsWindow(first))
        SetFocus(first);
}

void repaint(HWND window, bool erase)
{
    InvalidateRect(window, nullptr, erase ? TRUE : FALSE);
    UpdateWindow(window);
}

// A static text's new text also becomes the window's own, which other processes and
// accessibility tools read without asking the control. Its own WM_SETTEXT would store the text in
// the object again and free the one the record points at, so the default procedure takes it.
void keep_window_text(const CTLDATA* r)
{
    DefWindowProcA(r->hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(r->text ? r->text : ""));
}

void show_hide(obthis* s, CTLDATA* r, long visible)
{
    if (FN_WINDOW_REC* wr = FN_WndRecord(r); wr && wr->kind == FN_WND_MDI_SHEET)
        return;
    const bool had_focus = !visible && focus_inside(r->hwnd);
    if (visible) {
        r->style |= WS_VISIBLE;
        BringWindowToTop(r->hwnd);
    } else {
        r->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    ShowWindow(r->hwnd, visible ? SW_SHOW : SW_HIDE);
    UpdateWindow(r->hwnd);
    rebuild_tab_order(s, r, had_focus);
}

void enable(obthis* s, CTLDATA* r, long enabled)
{
    const bool had_focus = !enabled && focus_inside(r->hwnd);
    if (enabled)
        r->style &= ~static_cast<DWORD>(WS_DISABLED);
    else
        r->style |= WS_DISABLED;
    // A disabled picture button shows its disabled picture.
    if (code_of(r) == FN_CLASS_PICTURE_BUTTON)
        FN_OwnerInit(s, r);
    EnableWindow(r->hwnd, enabled ? TRUE : FALSE);
    rebuild_tab_order(s, r, had_focus);
}

void move_size(obthis* s, CTLDATA* r)
{
    const long width = r->width, height = r->height;
    FN_FieldRefill(s, r);
    MoveWindow(r->hwnd, r->x, r->y, r->width, r->height, TRUE);
    // A picture's image follows a new size; a picture button makes its picture again.
    const unsigned short code = code_of(r);
    if ((code == FN_CLASS_PICTURE || code == FN_CLASS_PICTURE_HYPERLINK) && (width != r->width || height != r->height))
        FN_OwnerInitOrSize(s, r);
    else if (code == FN_CLASS_PICTURE_BUTTON)
        FN_OwnerInit(s, r);
    repaint(r->hwnd, true);
}

// A maximised or minimised window keeps its place: its current position and size go back into
// the object instead.
void window_move_size(obthis* s, CTLDATA* r)
{
    if (IsZoomed(r->hwnd) || IsIconic(r->hwnd)) {
        FN_CtlStorePos(r->hwnd, kWindowXField, kWindowYField);
        FN_CtlStoreSize(r->hwnd, kWindowWidthField, kWindowHeightField);
        return;
    }
    FN_FieldRefill(s, r);
    MoveWindow(r->hwnd, r->x, r->y, r->width, r->height, TRUE);
}

void cancel_button(obthis* s, CTLDATA* r, long on)
{
    FN_WINDOW_REC* wr = window_record(r->owner_window);
    if (!wr)
        return;
    if (on) {
        if (wr->cancel_button && wr->cancel_button != r->hwnd)
            if (CTLDATA* other = FN_CtlFromHwnd(wr->cancel_button); other && other->object)
                ob_set_int_field(s, other->object, kCancelField, 0);
        wr->cancel_button = r->hwnd;
    } else if (wr->cancel_button == r->hwnd) {
        wr->cancel_button = nullptr;
    }
}

void default_button(CTLDATA* r, long on)
{
    FN_WINDOW_REC* wr = window_record(r->owner_window);
    if (!wr)
        return;
    if (on) {
        if (wr->default_button && wr->default_button != r->hwnd && IsWindow(wr->default_button))
            FN_BtnSetDefault(wr->default_button, 0);
        wr->default_button = wr->current_default = r->hwnd;
    } else if (wr->default_button == r->hwnd) {
        wr->default_button = wr->current_default = nullptr;
    } else {
        return;
    }
    FN_BtnSetDefaultLook(r->hwnd, on);
}

void style_bits(CTLDATA* r, const PropertyRow& row, long value)
{
    const bool set = (value != 0) == (row.when == kSetWhenNonZero);
    const DWORD bits = set ? row.operand : 0;
    r->style = (r->style & ~row.operand) | bits;
    const DWORD live = static_cast<DWORD>(GetWindowLongA(r->hwnd, GWL_STYLE));
    SetWindowLongA(r->hwnd, GWL_STYLE, static_cast<LONG>((live & ~row.operand) | bits));
    SetWindowPos(r->hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(r->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
}

void ex_style_bits(CTLDATA* r, const PropertyRow& row, long value)
{
    const bool set = (value != 0) == (row.when == kSetWhenNonZero);
    const DWORD bits = set ? row.operand : 0;
    r->ex_style = (r->ex_style & ~row.operand) | bits;
    const DWORD live = static_cast<DWORD>(GetWindowLongA(r->hwnd, GWL_EXSTYLE));
    SetWindowLongA(r->hwnd, GWL_EXSTYLE, static_cast<LONG>((live & ~row.operand) | bits));
    SetWindowPos(r->hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(r->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The record filled again and its style words written to the window; a window keeps the shape of
// its type (a response window has no maximise or minimise box, sizing frame or scroll bars, and a
// dialog frame; MDI frames and sheets have no scroll bars).
void restyle(obthis* s, CTLDATA* r)
{
    FN_FieldRefill(s, r);
    DWORD style = r->style, ex_style = r->ex_style;
    if (const FN_WINDOW_REC* wr = FN_WndRecord(r)) {
        const auto* words = static_cast<const long*>(r->class_data);
        const long type = words ? words[1] : 0;
        if (type == 3) {
            style &= 0xFFC8FFFF;
            ex_style |= WS_EX_DLGMODALFRAME;
        } else if (type == 4 || type == 5 || wr->kind == FN_WND_MDI_FRAME || wr->kind == FN_WND_MDI_SHEET) {
            style &= ~static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL);
        }
        // The window's own state and visibility stay as they are.
        const DWORD kept = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED;
        style = (style & ~kept) | (static_cast<DWORD>(GetWindowLongA(r->hwnd, GWL_STYLE)) & kept);
    }
    SetWindowLongA(r->hwnd, GWL_STYLE, static_cast<LONG>(style));
    SetWindowLongA(r->hwnd, GWL_EXSTYLE, static_cast<LONG>(ex_style));
    SetWindowPos(r->hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

// The border type: 0 when the on field is zero, else 3 when the three-dimensional field is set,
// else the type field; the styles recomputed and the border applied to the live window.
void border(obthis* s, CTLDATA* r, const PropertyRow& row)
{
    const unsigned long on_field = row.operand, type_field = row.operand2 & 0xFF, solid_field = row.operand2 >> 8;
    long type = ob_get_int_field(s, r->object, type_field);
    if (on_field && !ob_get_int_field(s, r->object, on_field))
        type = 0;
    else if (solid_field && ob_get_int_field(s, r->object, solid_field))
        type = 3;
    r->border = type;
    r->style = QWC_Style(r->style, static_cast<int>(type));
    r->ex_style = QWC_StyleEx(r->ex_style, static_cast<int>(type));
    QWC_SetBorder(r->hwnd, static_cast<int>(type));
}

// 20526 with "<class>.<field>", or the class name alone for an index beyond the class's fields.
void not_supported(obthis* s, OB_RTINST* object, unsigned long field)
{
    const char* class_name = ob_get_obinst_class_name(s, object);
    std::string name(class_name ? class_name : "", 0, kNamePiece);
    unsigned long count = 0;
    OB_VARIABLE_INFO* fields = ob_get_obinst_all_field_info(s, object, &count, 0);
    for (unsigned long k = 0; fields && k < count; ++k)
        if (fields[k].index == field && fields[k].name) {
            name += ".";
            name += std::string(fields[k].name, 0, kNamePiece);
            break;
        }
    if (fields)
        ob_free_memory(s, fields);
    _rt_formatted_error(s, kErrNotSupported, name.c_str());
}

long units_to_pixels(long value, bool across)
{
    const auto convert = fn_layer_hooks().convert_units;
    return convert ? convert(value, across ? 3 : 4) : value;
}

long* class_words(CTLDATA* r) { return static_cast<long*>(r->class_data); }

// A drop-down list with an edit shows the text in its edit; one without selects the first item
// that starts with it and keeps its record's text.
void set_text(obthis* s, CTLDATA* r, unsigned long field)
{
    char* text = static_cast<char*>(ob_get_ptr_field(s, r->object, field));
    const unsigned short code = code_of(r);
    if (code == FN_CLASS_DROPDOWN_LIST || code == FN_CLASS_DROPDOWN_PICTURE_LIST) {
        HWND edit = FindWindowExA(r->hwnd, nullptr, "edit", nullptr);
        if (edit) {
            SetWindowTextA(edit, text ? text : "");
            r->text = text;
        } else {
            SendMessageA(r->hwnd, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(text ? text : ""));
        }
    } else {
        SetWindowTextA(r->hwnd, text ? text : "");
    }
    UpdateWindow(r->hwnd);
}

// The text limit as an unsigned 16-bit value; an edit takes at most 32768.
void set_limit(CTLDATA* r, long value)
{
    const unsigned long limit = static_cast<unsigned long>(value) & 0xFFFF;
    const unsigned short code = code_of(r);
    if (code == FN_CLASS_DROPDOWN_LIST || code == FN_CLASS_DROPDOWN_PICTURE_LIST)
        SendMessageA(r->hwnd, CB_LIMITTEXT, limit, 0);
    else
        SendMessageA(r->hwnd, EM_LIMITTEXT, limit > kEditLimit ? kEditLimit : limit, 0);
}

// Trackbars take their position, page and line sizes in the long parameter, the rest in the word.
void send_value(CTLDATA* r, UINT message, long value)
{
    if (message == TBM_SETPOS)
        SendMessageA(r->hwnd, message, TRUE, value);
    else if (message == TBM_SETPAGESIZE || message == TBM_SETLINESIZE)
        SendMessageA(r->hwnd, message, 0, value);
    else
        SendMessageA(r->hwnd, message, static_cast<WPARAM>(value), 0);
}

// A drawing object drawn again with its fields: the record refilled with its place kept.
void redraw_drawing(obthis* s, CTLDATA* r, unsigned long field)
{
    FN_DrawObjInvalidate(r, field == 5 || field == 6 || field >= 13);
    const long x = r->x, y = r->y, width = r->width, height = r->height;
    FN_FieldRefill(s, r);
    r->x = x;
    r->y = y;
    r->width = width;
    r->height = height;
    FN_DrawObjInvalidate(r, 0);
    UpdateWindow(r->hwnd);
}

// Clearing the menu name of a window with a menu (not an MDI frame or sheet) removes the menu;
// every other assignment of it is not supported.
void window_menu_name(obthis* s, CTLDATA* r, unsigned long field)
{
    FN_WINDOW_REC* wr = FN_WndRecord(r);
    if (!wr || !wr->menu || wr->kind == FN_WND_MDI_FRAME || wr->kind == FN_WND_MDI_SHEET ||
        FN_WndMenuInstGet(s, r->object)) {
        not_supported(s, r->object, field);
        return;
    }
    HMENU menu = wr->menu;
    SetMenu(r->hwnd, nullptr);
    release_window_menu(s, r->hwnd);
    DestroyMenu(menu);
    wr->menu = nullptr;
}

// Window state 1 minimises, 2 maximises, anything else restores; an invisible window only takes
// the style.
void window_state(CTLDATA* r, long state)
{
    constexpr DWORD kStateBits = WS_MINIMIZE | WS_MAXIMIZE;
    r->style &= ~kStateBits;
    if (state == 1)
        r->style |= WS_MINIMIZE;
    else if (state == 2)
        r->style |= WS_MAXIMIZE;
    if (!IsWindowVisible(r->hwnd))
        return;
    if (state == 1) {
        HWND focus = GetFocus();
        if (FN_WINDOW_REC* wr = FN_WndRecord(r); wr && focus && IsChild(r->hwnd, focus))
            wr->active_control = focus;
        ShowWindow(r->hwnd, SW_SHOWMINIMIZED);
    } else if (state == 2) {
        ShowWindow(r->hwnd, SW_SHOWMAXIMIZED);
    } else {
        ShowWindow(r->hwnd, IsIconic(r->hwnd) || IsZoomed(r->hwnd) ? SW_RESTORE : SW_SHOW);
    }
    RedrawWindow(r->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

// ---- tab controls and their pages

constexpr unsigned long kPagePictureMaskField = 32;
constexpr unsigned long kUserObjectKindWord = 0;

bool is_tab_page(const CTLDATA* r)
{
    const auto* run = static_cast<const long*>(r->runtime_data);
    return code_of(r) == FN_CLASS_USER_OBJECT && run && run[FN_PAGE_IS_PAGE];
}

void pass_to_tab(obthis* s, CTLDATA* page, unsigned long field)
{
    if (const auto update = fn_layer_hooks().tab_update_page)
        update(s, page, static_cast<long>(field));
}

// A selected tab outside 1 to the tab count is replaced in the object by the current one.
void tab_select(obthis* s, CTLDATA* r, unsigned long field, long value)
{
    const long count = static_cast<long>(SendMessageA(r->hwnd, TCM_GETITEMCOUNT, 0, 0));
    if (value <= 0 || value > count) {
        ob_set_int_field(s, r->object, field, static_cast<long>(SendMessageA(r->hwnd, TCM_GETCURSEL, 0, 0)) + 1);
        return;
    }
    if (const auto select = fn_layer_hooks().tab_set_cur_sel)
        select(s, r, value - 1);
}

void tab_create_all(obthis* s, CTLDATA* r, const PropertyRow& row, long value)
{
    if (long* words = class_words(r))
        words[row.operand] = value;
    if (!value && fn_layer_hooks().tab_create_all_pages)
        fn_layer_hooks().tab_create_all_pages(s, r);
}

void tab_resize(obthis* s, CTLDATA* r)
{
    if (const auto resize = fn_layer_hooks().tab_resize)
        resize(s, r);
}

// The tab control told its flag word's high half and its style's low half; its pages follow when
// the change moves its display area.
void send_tab_flags(obthis* s, CTLDATA* r, bool resize)
{
    const long* words = class_words(r);
    const unsigned long flags = words ? static_cast<unsigned long>(words[FN_TAB_FLAGS]) : 0;
    SendMessageA(r->hwnd, QWTCM_SETFLAGS, 0, static_cast<LPARAM>((flags & 0xFFFF0000) | (r->style & 0xFFFF)));
    if (resize)
        tab_resize(s, r);
}

void tab_style(obthis* s, CTLDATA* r, const PropertyRow& row, long value)
{
    const bool set = (value != 0) == (row.when == kSetWhenNonZero);
    r->style = set ? r->style | row.operand : r->style & ~row.operand;
    send_tab_flags(s, r, row.operand2 != 0);
}

void tab_flag(obthis* s, CTLDATA* r, const PropertyRow& row, long value)
{
    long* words = class_words(r);
    if (!words)
        return;
    const bool set = (value != 0) == (row.when == kSetWhenNonZero);
    words[FN_TAB_FLAGS] = static_cast<long>(set ? words[FN_TAB_FLAGS] | row.operand : words[FN_TAB_FLAGS] & ~row.operand);
    send_tab_flags(s, r, row.operand2 != 0);
}

void tab_position(obthis* s, CTLDATA* r, long value)
{
    long* words = class_words(r);
    if (!words)
        return;
    words[FN_TAB_FLAGS] = static_cast<long>((words[FN_TAB_FLAGS] & FN_TAB_POSITION_KEEP) | FN_TabPositionFlags(value));
    send_tab_flags(s, r, true);
}

void tab_alignment(obthis* s, CTLDATA* r, unsigned long field, long value)
{
    constexpr unsigned long kAlignEnd = QWTCS_ALIGNEND;
    long* words = class_words(r);
    if (!words)
        return;
    unsigned long flag = FN_TabAlignment(r, value);
    if (flag == kTabAlignmentReset) {
        ob_set_int_field(s, r->object, field, 0);
        flag = 0;
    }
    words[FN_TAB_FLAGS] = static_cast<long>((words[FN_TAB_FLAGS] & ~kAlignEnd) | flag);
    send_tab_flags(s, r, true);
}

void page_show_hide(obthis* s, CTLDATA* r, long visible)
{
    if (!is_tab_page(r)) {
        show_hide(s, r, visible);
        return;
    }
    if (visible)
        r->style |= WS_VISIBLE;
    else
        r->style &= ~static_cast<DWORD>(WS_VISIBLE);
    pass_to_tab(s, r, kVisibleField);
}

void page_enable(obthis* s, CTLDATA* r, long enabled)
{
    if (is_tab_page(r)) {
        if (enabled)
            r->style &= ~static_cast<DWORD>(WS_DISABLED);
        else
            r->style |= WS_DISABLED;
        pass_to_tab(s, r, kEnabledField);
    }
    enable(s, r, enabled);
}

// A custom user object's text is its tab's, for a page; an external one's is its window's.
void page_text(obthis* s, CTLDATA* r, unsigned long field)
{
    if (is_tab_page(r)) {
        r->text = static_cast<char*>(ob_get_ptr_field(s, r->object, field));
        pass_to_tab(s, r, field);
    } else if (const long* words = class_words(r); words && words[kUserObjectKindWord] != 0) {
        set_text(s, r, field);
    }
}

void page_word(obthis* s, CTLDATA* r, unsigned long field, int word, long value)
{
    long* words = class_words(r);
    if (!is_tab_page(r) || !words)
        return;
    words[word] = value;
    pass_to_tab(s, r, field);
}

void page_text_word(obthis* s, CTLDATA* r, unsigned long field, int word)
{
    page_word(s, r, field, word, reinterpret_cast<long>(ob_get_ptr_field(s, r->object, field)));
}

// ---- re-creation and the rows around it

constexpr unsigned long kExternalUserObject = 1;
constexpr DWORD kProgressSmooth = 0x01;
constexpr DWORD kTrackbarFixedLength = 0x40, kTrackbarNoThumb = 0x80;
constexpr unsigned long kWindowIconWord = 2, kWindowCentreWord = 14;

DWORD live_style(const CTLDATA* r) { return static_cast<DWORD>(GetWindowLongA(r->hwnd, GWL_STYLE)); }

// A user object is made again only when it is an external one; the others keep their window.
void recreate(obthis* s, CTLDATA* r)
{
    if (code_of(r) == FN_CLASS_USER_OBJECT) {
        const long* words = class_words(r);
        if (!words || words[0] != static_cast<long>(kExternalUserObject))
            return;
    }
    FN_CtlRebuild(s, r);
}

// A radio button checked by a script clears the automatic buttons of its group first; it gets
// its own check from the group, or from BM_SETCHECK when the group did not hold it.
void check(CTLDATA* r, long value)
{
    if (value && code_of(r) == FN_CLASS_RADIO_BUTTON && FN_RadioCheck(r, 1))
        return;
    SendMessageA(r->hwnd, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A trackbar's thumb length needs the fixed-length style; its thumb shows without 0x80; its tick
// marks (1 top, 2 both, 3 none) take a restyle unless the window has the bit already.
void trackbar_thumb(obthis* s, CTLDATA* r, UINT message, long value)
{
    if (!(live_style(r) & kTrackbarFixedLength))
        restyle(s, r);
    SendMessageA(r->hwnd, message, static_cast<WPARAM>(value), 0);
}

void trackbar_slider(obthis* s, CTLDATA* r, long shown)
{
    const DWORD wanted = shown ? 0 : kTrackbarNoThumb;
    if ((live_style(r) & kTrackbarNoThumb) != wanted)
        restyle(s, r);
}

void trackbar_ticks(obthis* s, CTLDATA* r, long ticks)
{
    static const DWORD kTickBits[] = {0, 0x04, 0x08, 0x10};
    if (ticks >= 1 && ticks <= 3 && (live_style(r) & kTickBits[ticks]))
        return;
    restyle(s, r);
}

void progress_smooth(obthis* s, CTLDATA* r, long smooth)
{
    if (((r->style & kProgressSmooth) != 0) != (smooth != 0))
        FN_CtlRebuild(s, r);
}

// The tip text kept in the class data and the control's tool in its window's tooltip window.
void tip_text(obthis* s, CTLDATA* r, const PropertyRow& row, unsigned long field)
{
    char* text = static_cast<char*>(ob_get_ptr_field(s, r->object, field));
    if (long* words = class_words(r))
        words[row.operand] = reinterpret_cast<long>(text);
    FN_CtlUpdateTip(r, text);
}

// The scroll settings filled again; the scroll bars of a window or custom user object follow them.
void scroll_refill(obthis* s, CTLDATA* r)
{
    FN_FieldRefill(s, r);
    if (r->hwnd)
        FN_WndScrollSetup(r->hwnd);
}

// The window's icons loaded again from the refilled record; class-data word 2 keeps its value.
void window_icon(obthis* s, CTLDATA* r)
{
    const long* before = class_words(r);
    const long kept = before ? before[kWindowIconWord] : 0;
    FN_FieldRefill(s, r);
    if (long* words = class_words(r))
        words[kWindowIconWord] = kept;
    FN_CtlResCreate(s, r);
    SendMessageA(r->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(r->icon));
    SendMessageA(r->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(r->small_icon));
    if (IsIconic(r->hwnd))
        repaint(r->hwnd, true);
}

void window_centre(CTLDATA* r, long centred)
{
    if (long* words = class_words(r))
        words[kWindowCentreWord] = centred;
    if (!centred)
        return;
    shCenterWindow(r->hwnd);
    repaint(r->hwnd, true);
}

// ---- pictures and picture buttons

bool is_picture_button(const CTLDATA* r) { return code_of(r) == FN_CLASS_PICTURE_BUTTON; }

// At its original size the window takes the picture's size (a picture button's plus the extra).
void picture_own_size(obthis* s, CTLDATA* r, const PropertyRow& row, long value)
{
    if (long* words = class_words(r))
        words[row.operand] = value;
    FN_OwnerInit(s, r);
    if (osImageRecord* image = value ? FN_CtlPictureImage(r) : nullptr) {
        const long extra = static_cast<long>(row.operand2);
        SetWindowPos(r->hwnd, nullptr, 0, 0, image->width + extra, image->height + extra,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    repaint(r->hwnd, true);
}

// A new picture name is loaded when it is the one shown (a picture button shows its disabled
// picture while disabled).
void picture_name(obthis* s, CTLDATA* r, const PropertyRow& row, unsigned long field)
{
    if (long* words = class_words(r))
        words[row.operand] = reinterpret_cast<long>(ob_get_ptr_field(s, r->object, field));
    if (is_picture_button(r)) {
        const bool disabled = (r->style & WS_DISABLED) != 0;
        if ((row.operand == 5) != disabled)
            return;
    }
    FN_OwnerInit(s, r);
    repaint(r->hwnd, true);
}

// The colours of a list or tree view reach it through its own messages, resolved; a tree view
// writes its style once with bit 2 toggled and once more as it was, so that its lines follow.
void view_colour(obthis* s, CTLDATA* r, const PropertyRow& row, bool tree)
{
    FN_FieldRefill(s, r);
    const bool back = row.operand2 != 0;
    const COLORREF colour = FN_ColorResolve(back ? r->background_colour : r->text_colour);
    if (tree) {
        SendMessageA(r->hwnd, back ? TVM_SETBKCOLOR : TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(colour));
        const LONG style = GetWindowLongA(r->hwnd, GWL_STYLE);
        SetWindowLongA(r->hwnd, GWL_STYLE, style ^ kTreeLinesToggle);
        SetWindowLongA(r->hwnd, GWL_STYLE, style);
    } else if (back) {
        SendMessageA(r->hwnd, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(colour));
        SendMessageA(r->hwnd, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(colour));
    } else {
        SendMessageA(r->hwnd, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(colour));
    }
    repaint(r->hwnd, true);
}

// A list view's extended styles live in its class data and reach the control whole.
void list_ex_style(CTLDATA* r, const PropertyRow& row, long value)
{
    long* words = class_words(r);
    if (!words)
        return;
    long& extended = words[kListExtendedStyleWord];
    extended = value ? (extended | static_cast<long>(row.operand)) : (extended & ~static_cast<long>(row.operand));
    SendMessageA(r->hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(extended));
    if (row.operand2)
        InvalidateRect(r->hwnd, nullptr, TRUE);
}

void list_sort(obthis* s, CTLDATA* r)
{
    if (const auto sort = fn_layer_hooks().listview_sort_by_type)
        sort(s, r);
}

// A list view's view replaces its two view bits; the items are sorted again.
void list_view_mode(obthis* s, CTLDATA* r, long value)
{
    const DWORD view = static_cast<DWORD>(value) & kListViewModeMask;
    r->style = (r->style & ~kListViewModeMask) | view;
    const DWORD live = static_cast<DWORD>(GetWindowLongA(r->hwnd, GWL_STYLE));
    SetWindowLongA(r->hwnd, GWL_STYLE, static_cast<LONG>((live & ~kListViewModeMask) | view));
    list_sort(s, r);
    repaint(r->hwnd, true);
}

// Bar 1 of a window's menu follows the window's toolbar fields, when the window has a toolbar set
// and that bar.
void window_toolbar(obthis* s, CTLDATA* r, PropertyOp op)
{
    ToolBar* set = FN_ToolBarOfWindow(r->hwnd);
    const FN_WINDOW_REC* wr = window_record(r);
    const int group = wr ? wr->toolbar_groups[0] : 0;
    if (!set || !group)
        return;
    OB_RTINST* o = r->object;
    if (op == PropertyOp::ToolbarShow) {
        FN_ToolGroupShow(set, group, ob_get_int_field(s, o, kToolbarVisibleField) ? 1 : 0, 1);
    } else if (op == PropertyOp::ToolbarMove) {
        FN_ToolGroupMove(set, group, static_cast<int>(ob_get_int_field(s, o, kToolbarAlignmentField)));
    } else {
        // x, y, width and height in units: the toolbars convert them.
        RECT place = {ob_get_int_field(s, o, kToolbarFloatFields), ob_get_int_field(s, o, kToolbarFloatFields + 1),
                      ob_get_int_field(s, o, kToolbarFloatFields + 2), ob_get_int_field(s, o, kToolbarFloatFields + 3)};
        FN_ToolBarSetFloatPos(set, group, &place);
    }
}

// An edit mask's spin settings: the class data filled again, the spin made when it was off and
// set from the words, or taken away when it went off.
void mask_spin(obthis* s, CTLDATA* r)
{
    const long* before = class_words(r);
    const bool was_on = before && before[kMaskSpin] != 0;
    FN_FieldRefill(s, r);
    long* words = class_words(r);
    if (!words)
        return;
    if (words[kMaskSpin]) {
        if (!was_on)
            QWE_CreateSpin(r->hwnd);
        QWE_SetSpin(r->hwnd, static_cast<short>(truncated_increment(words)),
                    bounded_text(words[kMaskSpinRange], QWE_MAX_TEXT),
                    bounded_text(words[kMaskCodeTable], QWE_MAX_CODE_TABLE),
                    words[kMaskUseCodeTable] ? QWE_SPIN_CODE_TABLE : 0);
    } else if (was_on) {
        QWE_DestroySpin(r->hwnd);
        words[kMaskSpin] = 0;
    }
}

void control_update(obthis* s, CTLDATA* r, unsigned long field)
{
    const PropertyRow* row = property_row(code_of(r), field);
    if (!row || !r->hwnd || !r->object)
        return;
    OB_RTINST* o = r->object;
    long value = ob_get_int_field(s, o, field);
    const auto& hooks = fn_layer_hooks();
    switch (row->op) {
    case PropertyOp::ShowHide:
        show_hide(s, r, value);
        break;
    case PropertyOp::OleShowHide:
        // A custom control whose object is invisible at run time stays hidden.
        if (value && code_of(r) == FN_CLASS_OLE_CUSTOM_CONTROL && hooks.ole_invisible_at_runtime &&
            hooks.ole_invisible_at_runtime(r)) {
            ob_set_int_field(s, o, field, 0);
            return;
        }
        show_hide(s, r, value);
        break;
    case PropertyOp::OleWord:
        if (row->operand2 && (value < 0 || value > static_cast<long>(row->operand2))) {
            ob_set_int_field(s, o, field, 0);
            value = 0;
        }
        if (long* words = class_words(r))
            words[row->operand] = value;
        break;
    case PropertyOp::OleObject:
        break;
    case PropertyOp::MoveSize:
        move_size(s, r);
        break;
    case PropertyOp::WindowMoveSize:
        window_move_size(s, r);
        break;
    case PropertyOp::TabOrder: {
        const bool had_focus = focus_inside(r->hwnd);
        r->tab_order = value;
        HWND first = r->owner_window ? FN_WndBuildTabOrder(s, r->owner_window) : nullptr;
        if (value == 0 && had_focus && first && IsWindow(first))
            SetFocus(first);
        break;
    }
    case PropertyOp::DragIcon:
        // Only the running drag of this control shows its drag icon.
        if (FN_DragSource(s) == r->hwnd)
            FN_DragIconChanged(s, r);
        break;
    case PropertyOp::BringToTop:
        r->bring_to_top = value;
        SetWindowPos(r->hwnd, value ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    case PropertyOp::Font:
        FN_FieldRefill(s, r);
        FN_CtlResCreate(s, r);
        SendMessageA(r->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(r->font), TRUE);
        break;
    case PropertyOp::Pointer:
        FN_FieldRefill(s, r);
        FN_CtlResCreate(s, r);
        break;
    case PropertyOp::Enable:
        enable(s, r, value);
        break;
    case PropertyOp::Text:
        set_text(s, r, field);
        break;
    case PropertyOp::Limit:
        set_limit(r, value);
        break;
    case PropertyOp::ReadOnly:
        if (long* words = class_words(r))
            words[row->operand] = value;
        SendMessageA(r->hwnd, EM_SETREADONLY, value ? TRUE : FALSE, 0);
        break;
    case PropertyOp::StoreAccelerator:
        r->accelerator = value;
        break;
    case PropertyOp::RangeMessage: {
        const long minimum = ob_get_int_field(s, o, row->first), maximum = ob_get_int_field(s, o, row->last);
        if (long* words = class_words(r)) {
            words[0] = minimum;
            words[1] = maximum;
        }
        const UINT message = static_cast<UINT>(row->operand2);
        SendMessageA(r->hwnd, message, message == TBM_SETRANGE ? TRUE : 0, MAKELPARAM(minimum, maximum));
        break;
    }
    case PropertyOp::ValueMessage:
        if (long* words = class_words(r); words && row->operand != kNoWord)
            words[row->operand] = value;
        send_value(r, static_cast<UINT>(row->operand2), value);
        break;
    case PropertyOp::ScrollRange: {
        const long minimum = ob_get_int_field(s, o, row->first), maximum = ob_get_int_field(s, o, row->last);
        if (long* words = class_words(r)) {
            words[1] = minimum;
            words[2] = maximum;
        }
        SetScrollRange(r->hwnd, SB_CTL, minimum, maximum, TRUE);
        break;
    }
    case PropertyOp::ScrollPosition:
        if (long* words = class_words(r))
            words[3] = value;
        SetScrollPos(r->hwnd, SB_CTL, value, TRUE);
        break;
    case PropertyOp::DrawShowHide:
        if (value)
            FN_DrawObjShow(s, r, 0);
        else
            FN_DrawObjHide(s, r, 0);
        break;
    case PropertyOp::DrawRedraw:
        redraw_drawing(s, r, field);
        break;
    case PropertyOp::DrawMove:
    case PropertyOp::DrawResize: {
        const long a = units_to_pixels(ob_get_int_field(s, o, row->first), true);
        const long b = units_to_pixels(ob_get_int_field(s, o, row->last), false);
        if (row->op == PropertyOp::DrawMove)
            FN_DrawObjMove(s, r, a, b, 0);
        else
            FN_DrawObjResize(s, r, a, b, 0);
        break;
    }
    case PropertyOp::TextColour:
        FN_FieldRefill(s, r);
        repaint(r->hwnd, false);
        break;
    case PropertyOp::BackColour:
        FN_FieldRefill(s, r);
        FN_CtlResCreate(s, r);
        repaint(r->hwnd, true);
        break;
    case PropertyOp::Refill:
        FN_FieldRefill(s, r);
        if (code_of(r) == FN_CLASS_STATIC_TEXT && field == kStaticTextField)
            keep_window_text(r);
        repaint(r->hwnd, true);
        break;
    case PropertyOp::Check:
        check(r, value);
        break;
    case PropertyOp::CheckThirdState:
        SendMessageA(r->hwnd, BM_SETCHECK, value ? BST_INDETERMINATE : BST_UNCHECKED, 0);
        break;
    case PropertyOp::CancelButton:
        cancel_button(s, r, value);
        break;
    case PropertyOp::DefaultButton:
        default_button(r, value);
        break;
    case PropertyOp::StyleBits:
        style_bits(r, *row, value);
        break;
    case PropertyOp::NotSupported:
        not_supported(s, o, field);
        break;
    case PropertyOp::WindowMenuName:
        window_menu_name(s, r, field);
        break;
    case PropertyOp::WindowState:
        window_state(r, value);
        break;
    case PropertyOp::TabFont:
        FN_FieldRefill(s, r);
        FN_CtlResCreate(s, r);
        SendMessageA(r->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(r->font), TRUE);
        tab_resize(s, r);
        break;
    case PropertyOp::TabCreateAll:
        tab_create_all(s, r, *row, value);
        break;
    case PropertyOp::TabSelect:
        tab_select(s, r, field, value);
        break;
    case PropertyOp::Restyle:
        restyle(s, r);
        break;
    case PropertyOp::Border:
        border(s, r, *row);
        break;
    case PropertyOp::ExStyleBits:
        ex_style_bits(r, *row, value);
        break;
    case PropertyOp::TabStyle:
        tab_style(s, r, *row, value);
        break;
    case PropertyOp::TabFlag:
        tab_flag(s, r, *row, value);
        break;
    case PropertyOp::TabPosition:
        tab_position(s, r, value);
        break;
    case PropertyOp::TabAlignment:
        tab_alignment(s, r, field, value);
        break;
    case PropertyOp::PageShowHide:
        page_show_hide(s, r, value);
        break;
    case PropertyOp::PageEnable:
        page_enable(s, r, value);
        break;
    case PropertyOp::PageText:
        page_text(s, r, field);
        break;
    case PropertyOp::PageWord:
        page_word(s, r, field, static_cast<int>(row->operand), ob_get_long_field(s, o, field));
        break;
    case PropertyOp::PagePicture:
        if (long* words = class_words(r); words && is_tab_page(r)) {
            words[FN_PAGE_PICTURE_MASK] = ob_get_long_field(s, o, kPagePictureMaskField);
            page_text_word(s, r, field, FN_PAGE_PICTURE_NAME);
        }
        break;
    case PropertyOp::PageTip:
        page_text_word(s, r, field, FN_PAGE_TIP_TEXT);
        break;
    case PropertyOp::Recreate:
        recreate(s, r);
        break;
    case PropertyOp::ProgressSmooth:
        progress_smooth(s, r, value);
        break;
    case PropertyOp::ListExtent:
        if (value)
            FN_ListBoxSetExtent(s, r);
        restyle(s, r);
        break;
    case PropertyOp::TipText:
        tip_text(s, r, *row, field);
        break;
    case PropertyOp::TrackbarThumb:
        trackbar_thumb(s, r, static_cast<UINT>(row->operand2), value);
        break;
    case PropertyOp::TrackbarSlider:
        trackbar_slider(s, r, value);
        break;
    case PropertyOp::TrackbarTicks:
        trackbar_ticks(s, r, value);
        break;
    case PropertyOp::ScrollRefill:
        scroll_refill(s, r);
        break;
    case PropertyOp::WindowIcon:
        window_icon(s, r);
        break;
    case PropertyOp::WindowCentre:
        window_centre(r, value);
        break;
    case PropertyOp::ClassWord:
        if (long* words = class_words(r))
            words[row->operand] = value;
        break;
    case PropertyOp::MaskAutoskip:
        if (long* words = class_words(r))
            words[kMaskAutoskip] = value;
        QWE_SetAutoskip(r->hwnd, value ? 1 : 0);
        break;
    case PropertyOp::MaskSpin:
        mask_spin(s, r);
        break;
    case PropertyOp::PictureOwnSize:
        picture_own_size(s, r, *row, value);
        break;
    case PropertyOp::PictureName:
        picture_name(s, r, *row, field);
        break;
    case PropertyOp::PictureReload:
        if (long* words = class_words(r))
            words[row->operand] = value;
        FN_OwnerInit(s, r);
        repaint(r->hwnd, true);
        break;
    case PropertyOp::ClassWordRepaint:
        if (long* words = class_words(r); words && words[row->operand] != value) {
            words[row->operand] = value;
            repaint(r->hwnd, true);
        }
        break;
    case PropertyOp::PictureLink: {
        const long link = reinterpret_cast<long>(ob_get_ptr_field(s, o, field));
        if (long* words = class_words(r))
            words[row->operand] = link;
        if (r->runtime_data)
            static_cast<long*>(r->runtime_data)[row->operand2] = link;
        break;
    }
    case PropertyOp::ButtonAlignment: {
        long alignment = value;
        if (alignment < 0 || alignment > 2) {
            ob_set_int_field(s, o, field, 0);
            alignment = 0;
        }
        if (long* words = class_words(r))
            words[row->operand] = alignment;
        repaint(r->hwnd, true);
        break;
    }
    case PropertyOp::ButtonText:
        r->text = static_cast<char*>(ob_get_ptr_field(s, o, field));
        set_text(s, r, field);
        repaint(r->hwnd, true);
        break;
    case PropertyOp::ToolbarShow:
    case PropertyOp::ToolbarMove:
    case PropertyOp::ToolbarFloat:
        window_toolbar(s, r, row->op);
        break;
    case PropertyOp::ListColour:
        view_colour(s, r, *row, false);
        break;
    case PropertyOp::TreeColour:
        view_colour(s, r, *row, true);
        break;
    case PropertyOp::ListExStyle:
        list_ex_style(r, *row, value);
        break;
    case PropertyOp::ListSort:
        if (long* words = class_words(r))
            words[row->operand] = value;
        list_sort(s, r);
        break;
    case PropertyOp::ListViewMode:
        list_view_mode(s, r, value);
        break;
    case PropertyOp::TreeIndent:
        SendMessageA(r->hwnd, TVM_SETINDENT, static_cast<WPARAM>(units_to_pixels(value, true)), 0);
        break;
    case PropertyOp::Graph:
        grid::graph_update(s, r, field);
        break;
    case PropertyOp::TreeCheckBoxes:
        style_bits(r, *row, value);
        // Without check boxes the tree's state pictures go.
        if (!value)
            if (const auto drop = fn_layer_hooks().treeview_drop_state_pictures)
                drop(s, r);
        break;
    case PropertyOp::TreeSort:
        if (long* words = class_words(r))
            words[row->operand] = value;
        if (const auto sort = fn_layer_hooks().treeview_sort_all)
            sort(s, r);
        break;
    default:
        break;
    }
    // An OLE control's object follows what its window took.
    if ((code_of(r) == FN_CLASS_OLE_CONTROL || code_of(r) == FN_CLASS_OLE_CUSTOM_CONTROL) && hooks.ole_control_field)
        hooks.ole_control_field(s, r, field);
}

// A menu item becomes the default item in its menu at once; one that stops being it takes the
// window's whole menu built again.
void menu_default(obthis* s, FN_MENU_ITEM* r, long value)
{
    if (value) {
        if (!r->visible || !r->menu)
            return;
        r->flags = static_cast<unsigned short>(r->flags | FN_MENU_DEFAULT);
        HWND window = nullptr;
        const UINT at = static_cast<UINT>(FN_MenuItemLocate(s, r, &window)) & 0xFFFF;
        const BOOL by_position = (r->flags & FN_MENU_HAS_ITEMS) ? TRUE : FALSE;
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE;
        if (GetMenuItemInfoA(r->menu, at, by_position, &info)) {
            info.fState |= FN_MENU_DEFAULT;
            SetMenuItemInfoA(r->menu, at, by_position, &info);
        }
        return;
    }
    r->flags = static_cast<unsigned short>(r->flags & ~FN_MENU_DEFAULT);
    CTLDATA* window = FN_CtlFromHwnd(r->owner);
    OB_RTINST* menu = window && window->object ? FN_WndMenuInstGet(s, window->object) : nullptr;
    if (menu && fn_layer_hooks().window_change_menu)
        fn_layer_hooks().window_change_menu(s, window, menu, 0, -1);
}

void menu_update(obthis* s, OB_RTINST* object, unsigned long field)
{
    FN_MENU_ITEM* r = FN_ActMenuFindByInst(s, object);
    const PropertyRow* row = r ? property_row(FN_CLASS_MENU, field) : nullptr;
    if (!row)
        return;
    const long value = ob_get_int_field(s, object, field);
    switch (row->op) {
    case PropertyOp::MenuVisible:
        FN_MenuItemSetVisible(s, r, value);
        break;
    case PropertyOp::MenuEnable:
        FN_MenuItemEnable(s, r, value ? 0 : 1);
        break;
    case PropertyOp::MenuCheck:
        if (r->visible && !(r->flags & (FN_MENU_HAS_ITEMS | FN_MENU_SEPARATOR)))
            CheckMenuItem(r->menu, r->id, MF_BYCOMMAND | (value ? MF_CHECKED : MF_UNCHECKED));
        r->flags = static_cast<unsigned short>(value ? r->flags | FN_MENU_CHECKED : r->flags & ~FN_MENU_CHECKED);
        FN_ToolBarSyncMenu(s, r, static_cast<int>(field));
        break;
    case PropertyOp::ToolbarSync:
        FN_ToolBarSyncMenu(s, r, static_cast<int>(field));
        break;
    case PropertyOp::MenuDefault:
        menu_default(s, r, value);
        break;
    case PropertyOp::MenuText: {
        r->text = static_cast<char*>(ob_get_ptr_field(s, object, kMenuTextField));
        if (!r->visible)
            break;
        HWND window = nullptr;
        const UINT at = static_cast<UINT>(FN_MenuItemLocate(s, r, &window));
        if (r->flags & FN_MENU_HAS_ITEMS) {
            ModifyMenuA(r->menu, at, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(r->sub_menu),
                        r->text ? r->text : "");
        } else if (!(r->flags & FN_MENU_SEPARATOR)) {
            UINT flags = MF_BYCOMMAND | MF_STRING;
            if (ob_get_int_field(s, object, kMenuCheckedField))
                flags |= MF_CHECKED;
            if (ob_get_int_field(s, object, kMenuDefaultField))
                flags |= FN_MENU_DEFAULT;
            if (!r->enabled)
                flags |= MF_GRAYED;
            ModifyMenuA(r->menu, at, flags, at, r->text ? r->text : "");
        }
        if (r->top_level && window)
            DrawMenuBar(window);
        break;
    }
    default:
        break;
    }
}

// The running application's toolbar modes and titles reach the toolbar set of every MDI frame of
// the session; its DDE time-out (seconds) is kept in milliseconds.
void object_update(obthis* s, OB_RTINST* object, unsigned short code, unsigned long field)
{
    FN_RUNTIME_REC* rec = record_of(s);
    const PropertyRow* row = property_row(code, field);
    if (!rec || !row || object != rec->application)
        return;
    if (row->op == PropertyOp::DdeTimeout) {
        rec->dde_timeout = ob_get_int_field(s, object, field) * kMillisecondsPerSecond;
        return;
    }
    const long value = ob_get_int_field(s, object, field);
    const char* title = row->op == PropertyOp::ToolbarTitle ? static_cast<const char*>(ob_get_ptr_field(s, object, field)) : nullptr;
    long count = 0;
    HWND* windows = FN_WndCollect(s, nullptr, &count);
    for (long k = 0; k < count; ++k) {
        const FN_WINDOW_REC* wr = window_record(windows[k]);
        auto* set = wr && wr->kind == FN_WND_MDI_FRAME ? static_cast<ToolBar*>(wr->toolbar) : nullptr;
        if (!set)
            continue;
        switch (row->op) {
        case PropertyOp::ToolbarText:
            if ((FN_ToolBarTextMode(set) != 0) != (value != 0))
                FN_ToolBarShowText(set, value ? 1 : 0);
            break;
        case PropertyOp::ToolbarTips:
            if ((FN_ToolBarTipsMode(set) != 0) != (value != 0))
                FN_ToolBarShowTips(set, value ? 1 : 0);
            break;
        case PropertyOp::ToolbarTitle: FN_ToolBarSetTitle(set, title ? title : "", static_cast<int>(row->operand)); break;
        default: break;
        }
    }
    if (windows)
        qwstg_fee(s->storage, windows);
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

long QWAPI FN_FieldUpdate(obthis* s, OB_RTINST* object, unsigned long field, unsigned long)
{
    try {
        if (!s || !object)
            return 1;
        const unsigned short code = ob_get_obinst_system_class(s, object);
        // A transaction object has no window: its session follows it whether windows run or not.
        if (code == kTransactionClass) {
            if (fn_layer_hooks().transaction_field_update)
                fn_layer_hooks().transaction_field_update(s, object, field);
            return 1;
        }
        FN_RUNTIME_REC* rec = record_of(s);
        if (!rec || !rec->running)
            return 1;
        switch (code) {
        case FN_CLASS_MENU:
        case FN_CLASS_MENU_CASCADE:
            menu_update(s, object, field);
            break;
        case FN_CLASS_GRAPH_DISPLAY_ATTR:
        case FN_CLASS_GRAPH_AXIS: {
            long part = -1;
            if (CTLDATA* graph = FN_GraphFromSubObject(s, object, &part))
                grid::graph_part_update(s, graph, object, part);
            break;
        }
        case FN_APPLICATION_CLASS:
            object_update(s, object, code, field);
            break;
        case kPipelineClass:
            if (field == kPipelineNameField && fn_layer_hooks().pipeline_load_syntax)
                fn_layer_hooks().pipeline_load_syntax(s, object);
            break;
        default:
            if (CTLDATA* r = FN_CtlFromObInst(s, object))
                control_update(s, r, field);
            break;
        }
    } catch (...) {
    }
    return 1;
}

// An item of an array field of a list box or multi-line edit: the class's row for the array field
// (a list box's tab stops re-create it; its items are the window's once it exists).
long QWAPI FN_FieldItemUpdate(obthis* s, OB_RTINST* object, unsigned long field, unsigned long)
{
    try {
        FN_RUNTIME_REC* rec = record_of(s);
        if (!object || !rec || !rec->running)
            return 1;
        CTLDATA* r = FN_CtlFromObInst(s, object);
        if (!r)
            return 1;
        switch (code_of(r)) {
        case FN_CLASS_LIST_BOX:
        case FN_CLASS_PICTURE_LIST_BOX:
        case FN_CLASS_MULTILINE_EDIT:
            control_update(s, r, field);
            break;
        default:
            break;
        }
    } catch (...) {
    }
    return 1;
}

}  // extern "C"
