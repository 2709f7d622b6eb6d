// The window procedures of the controls, installed in front of each control's class procedure
// when its window becomes active (FN_CtlSubclass): the common frame keeps the object's position,
// size and visibility fields in step with the window, turns focus changes and edit returns into
// notifications to the parent, routes keys and mouse input through the common input handling
// (Tab and Shift-Tab along the tab order, keys a control does not take climbing to its parent),
// and fires the message's event before the previous procedure runs. The class procedures add
// their class's behaviour: check marks written back, the default look of command buttons
// following the focus, the static texts answering their text from the record, the group box
// taking mouse input, the tab control sizing its pages and selecting its first tab when its window
// becomes active (through the tab rows of the layer's hooks).
//
// Relies on the layer's records and lookups, the event firing entries, the window record of the
// enclosing window and the 3D look of controls/.
#include "windows/procedure/window_record.h"

#include <string.h>

#include <string>

#include "controls/controls.h"
#include "controls/theme_parts.h"
#include "foundation/foundation.h"
#include "objects/instances/local/local.h"
#include "windows/grid/engine.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

// Notification codes the controls send their parent.
constexpr WORD kNotifySetFocus = 16, kNotifyKillFocus = 17;
constexpr WORD kNotifyScrollSetFocus = 19, kNotifyScrollKillFocus = 20;
constexpr WORD kNotifyEditReturn = 1548;
constexpr WORD kNotifyRichTextModified = 7;
// Object fields the procedures write.
constexpr unsigned long kVisibleField = 2, kXField = 4, kYField = 5, kWidthField = 6, kHeightField = 7;
constexpr unsigned long kCheckBoxCheckedField = 26, kCheckBoxThirdStateField = 29;
constexpr unsigned long kRadioCheckedField = 25, kRadioAutomaticField = 26;
constexpr unsigned long kStaticTextField = 24;
// The text field FN_CtlStoreText writes (the drop-down list's and the edit mask's text).
constexpr unsigned long kStoredTextField = 25;
// The IME mode of edits, list views and drop-downs, and of the rich-text edit.
constexpr unsigned long kImeField = 12, kRichTextImeField = 37;
// The rich-text edit's command that asks for its IME mode again.
constexpr WORD kRichTextImeCommandId = 3232, kRichTextImeCommandCode = 35;
// The display-only word of an edit's class data.
constexpr unsigned kSingleLineDisplayOnly = 1, kMultiLineDisplayOnly = 2, kEditMaskDisplayOnly = 2;
constexpr unsigned long kDefaultField = 24;
// The answer of the last WM_SYSCHAR mnemonic, until the WM_SYSCOMMAND that follows it (one per
// process).
long g_syschar_taken = 0;
// The grid's own messages, mapped through the grid table; the one that asks its window to cancel.
constexpr UINT kFirstGridMessage = 1301, kLastGridMessage = 1346, kGridEscapeMessage = 1302;
// The IME modes SetIMEModeToIMM knows; 3 closes the IME.
constexpr long kFirstImeMode = 1, kLastImeMode = 11, kImeClosed = 3;
// The IME notification of an open or closed IME.
constexpr WPARAM kImeOpenStatusChanged = 8;
// The group box's answer to hit tests: transparent becomes client, so it gets mouse input.
constexpr LRESULT kHitTransparent = -1, kHitClient = 1;
// Class-data words: the static text's disabled look, the OLE control's repaint on losing the
// focus, the multi-line edit's Return that is always a new line.
constexpr unsigned kStaticDisabledLook = 6, kOleKillFocusRepaint = 0, kMultiLineReturnIsNewLine = 3;
// The button styles of an owner-drawn button (the low four style bits).
constexpr LONG kOwnerDrawnStyle = 0x0B, kButtonTypeBits = 0x0F;

unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }

long class_word(const CTLDATA* r, unsigned index)
{
    const long* words = static_cast<const long*>(r->class_data);
    return words ? words[index] : 0;
}

bool is_button_like(unsigned short code)
{
    switch (code) {
    case FN_CLASS_CHECK_BOX:
    case FN_CLASS_COMMAND_BUTTON:
    case FN_CLASS_PICTURE_BUTTON:
    case FN_CLASS_GRAPH:
    case FN_CLASS_OLE_CONTROL:
    case FN_CLASS_OLE_CUSTOM_CONTROL:
    case FN_CLASS_PICTURE:
    case FN_CLASS_PICTURE_HYPERLINK:
    case FN_CLASS_RADIO_BUTTON:
    case FN_CLASS_STATIC_TEXT:
    case FN_CLASS_STATIC_HYPERLINK: return true;
    default: return false;
    }
}

bool is_scroller(unsigned short code)
{
    return code == FN_CLASS_HSCROLL_BAR || code == FN_CLASS_VSCROLL_BAR || code == FN_CLASS_HTRACKBAR ||
           code == FN_CLASS_VTRACKBAR;
}

bool is_command_button(unsigned short code) { return code == FN_CLASS_COMMAND_BUTTON || code == FN_CLASS_PICTURE_BUTTON; }

bool is_ole_control(unsigned short code) { return code == FN_CLASS_OLE_CONTROL || code == FN_CLASS_OLE_CUSTOM_CONTROL; }

bool is_drop_down(unsigned short code) { return code == FN_CLASS_DROPDOWN_LIST || code == FN_CLASS_DROPDOWN_PICTURE_LIST; }

void notify_parent(HWND control, WORD code)
{
    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

// The event of a message at a control: the message table below WM_USER, the class's own table
// for its range of user messages.
long control_event(unsigned short code, UINT message)
{
    constexpr long kNone = FN_EVT_NONE;
    if (message < WM_USER)
        return FN_MsgEvent(message);
    const UINT index = message - WM_USER;
    if (is_button_like(code))
        return index <= 4 ? static_cast<long>(FN_ButtonMsgEvent(index)) : kNone;
    switch (code) {
    case FN_CLASS_SINGLE_LINE_EDIT:
    case FN_CLASS_MULTILINE_EDIT:
    case FN_CLASS_EDIT_MASK: return index <= 34 ? static_cast<long>(FN_EditMsgEvent(index)) : kNone;
    case FN_CLASS_LIST_BOX:
    case FN_CLASS_PICTURE_LIST_BOX: return index >= 1 && index <= 35 ? static_cast<long>(FN_ListBoxMsgEvent(index)) : kNone;
    case FN_CLASS_DROPDOWN_LIST:
    case FN_CLASS_DROPDOWN_PICTURE_LIST: return index <= 24 ? static_cast<long>(FN_DropDownMsgEvent(index)) : kNone;
    case FN_CLASS_USER_OBJECT: return message <= WM_USER + 74 ? static_cast<long>(message - WM_USER + FN_EVT_qwm_custom01) : kNone;
    case FN_CLASS_GRID_CONTROL:
    case FN_CLASS_DATA_STORE:
        return message >= kFirstGridMessage && message <= kLastGridMessage ? static_cast<long>(FN_GridMsgEvent(message)) : kNone;
    default: return kNone;
    }
}

LRESULT tail(CTLDATA* r, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return FN_EvtFireOrDefault(r->previous_proc, window, message, wparam, lparam, control_event(code_of(r), message));
}

// The enclosing window's record: the window that owns the control.
FN_WINDOW_REC* owner_record(const CTLDATA* r) { return window_record(r->owner_window); }

// The static texts answer WM_GETTEXT from their record: at most wParam - 1 characters, terminated;
// a zero-sized buffer gets nothing.
LRESULT static_text_get(const CTLDATA* r, WPARAM size, LPARAM buffer)
{
    const char* text = r->text ? r->text : "";
    const size_t length = strlen(text);
    if (size == 0 || !buffer)
        return 0;
    const size_t copied = length < size - 1 ? length : size - 1;
    memcpy(reinterpret_cast<char*>(buffer), text, copied);
    reinterpret_cast<char*>(buffer)[copied] = 0;
    return static_cast<LRESULT>(copied);
}

void static_text_set(CTLDATA* r, const char* text)
{
    obthis* s = r->session;
    const size_t length = text ? strlen(text) : 0;
    char* copy = static_cast<char*>(qwstg_alc(s->storage, length + 1, s->lvalue_pool));
    if (!copy)
        return;
    memcpy(copy, text ? text : "", length + 1);
    // The object's field owns the copy; the record points at it as every fill does.
    set_object_text_field(s, r->object, kStaticTextField, copy);
    r->text = static_cast<char*>(ob_get_ptr_field(s, r->object, kStaticTextField));
}

// The object field that holds the control's IME mode; 0 for classes without one.
unsigned long ime_field(unsigned short code)
{
    switch (code) {
    case FN_CLASS_SINGLE_LINE_EDIT:
    case FN_CLASS_MULTILINE_EDIT:
    case FN_CLASS_EDIT_MASK:
    case FN_CLASS_LIST_VIEW: return kImeField;
    case FN_CLASS_RICH_TEXT_EDIT: return kRichTextImeField;
    default: return 0;
    }
}

LRESULT focus(CTLDATA* r, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    const unsigned short code = code_of(r);
    const bool gets = message == WM_SETFOCUS;
    if (is_command_button(code)) {
        if (gets)
            FN_BtnSetFocusDefault(window);
        else
            FN_BtnKillFocusDefault(window, reinterpret_cast<HWND>(wparam));
    }
    if (gets) {
        FN_WndSetActiveCtl(window);
        if (const unsigned long field = ime_field(code))
            FN_CtlImeApply(window, field);
    }
    // An OLE control that asks for it is painted again without the focus.
    if (!gets && is_ole_control(code) && class_word(r, kOleKillFocusRepaint))
        InvalidateRect(window, nullptr, TRUE);
    if (is_button_like(code))
        notify_parent(window, gets ? kNotifySetFocus : kNotifyKillFocus);
    else if (is_scroller(code))
        notify_parent(window, gets ? kNotifyScrollSetFocus : kNotifyScrollKillFocus);
    // A radio button that is not automatic is checked while its class takes the focus, which
    // would otherwise click it: the focus alone does not check it.
    if (gets && code == FN_CLASS_RADIO_BUTTON && r->object &&
        SendMessageA(window, BM_GETCHECK, 0, 0) == BST_UNCHECKED &&
        ob_get_int_field(r->session, r->object, kRadioAutomaticField) == 0) {
        SendMessageA(window, BM_SETCHECK, BST_CHECKED, 0);
        const LRESULT answer = tail(r, window, message, wparam, lparam);
        if (IsWindow(window))
            SendMessageA(window, BM_SETCHECK, BST_UNCHECKED, 0);
        return answer;
    }
    return tail(r, window, message, wparam, lparam);
}

// The window's position (a child window's in its parent's client area) or size, in the platform's
// units, into two fields of its object.
void store_rectangle(HWND window, unsigned long across_field, unsigned long down_field, bool position)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    const auto convert = fn_layer_hooks().convert_units;
    if (!r || !r->object || !convert)
        return;
    RECT box;
    GetWindowRect(window, &box);
    if (position && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&box), 2);
    set_object_long_field(r->object, across_field, convert(position ? box.left : box.right - box.left, 1));
    set_object_long_field(r->object, down_field, convert(position ? box.top : box.bottom - box.top, 2));
}

bool edit_modified(HWND edit) { return SendMessageA(edit, EM_GETMODIFY, 0, 0) != 0; }

bool ctrl_down() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// The keys a display-only edit does not take: they would change its text.
bool changes_text(WPARAM key) { return (key == VK_BACK || key == VK_DELETE || key == VK_INSERT) && !ctrl_down(); }

// The single-line edit and the edit mask: Return with a modified text tells the parent, Tab,
// Return and Escape belong to the window, a display-only edit takes no typing, and the edit
// mask keeps its object's text in step with its own. False: the common frame's.
bool single_line_message(CTLDATA* r, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* answer)
{
    const bool mask = code_of(r) == FN_CLASS_EDIT_MASK;
    const bool display_only = class_word(r, mask ? kEditMaskDisplayOnly : kSingleLineDisplayOnly) != 0;
    switch (message) {
    case WM_KEYDOWN:
        if (wparam == VK_RETURN && edit_modified(window)) {
            SendMessageA(window, EM_SETMODIFY, FALSE, 0);
            notify_parent(window, kNotifyEditReturn);
        }
        if (FN_CtlKeyDown(window, message, wparam, lparam) || (display_only && changes_text(wparam)))
            *answer = 0;
        else
            *answer = tail(r, window, message, wparam, lparam);
        return true;
    case WM_CHAR:
        // The keys the window took beep in a plain edit.
        if (wparam == VK_TAB || wparam == VK_RETURN || wparam == VK_ESCAPE) {
            *answer = 0;
            return true;
        }
        if (display_only) {
            MessageBeep(MB_OK);
            *answer = 0;
            return true;
        }
        return false;
    case WM_SETTEXT: {
        if (!mask)
            return false;
        // The text may be the object's own, which the store replaces: the control gets a copy.
        const char* given = reinterpret_cast<const char*>(lparam);
        const std::string text = given ? given : "";
        FN_CtlStoreText(window, text.c_str());
        if (r->session && r->object)
            r->text = static_cast<char*>(ob_get_ptr_field(r->session, r->object, kStoredTextField));
        *answer = tail(r, window, message, wparam, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageA(window, EM_SETMODIFY, TRUE, 0);
        return true;
    }
    default: return false;
    }
}

// The tab control's pages sized to its display area, and its selected tab (class-data word 1,
// from 1; one beyond the tabs selects the first) selected with the parent's veto.
void resize_pages(CTLDATA* r)
{
    if (const auto resize = fn_layer_hooks().tab_resize)
        resize(r->session, r);
}

void select_initial_tab(CTLDATA* r)
{
    resize_pages(r);
    const auto select = fn_layer_hooks().tab_set_cur_sel;
    const long count = static_cast<long>(SendMessageA(r->hwnd, TCM_GETITEMCOUNT, 0, 0));
    if (!select || count <= 0)
        return;
    const long* words = static_cast<const long*>(r->class_data);
    long index = words ? words[FN_TAB_SELECTED] - 1 : 0;
    if (index < 0 || index >= count)
        index = 0;
    select(r->session, r, index);
}

// The tab control's own messages: its size written back with its pages following it; what its
// children tell it (drawing, notifications, commands, scrolling) goes to its parent first; keys
// climb to the parent while the tab control does not have the focus. False: the common frame's.
bool tab_control_message(CTLDATA* r, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* answer)
{
    switch (message) {
    case WM_SIZE:
        FN_CtlStoreSize(window, kWidthField, kHeightField);
        *answer = tail(r, window, message, wparam, lparam);
        resize_pages(r);
        return true;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
        *answer = SendMessageA(GetParent(window), message, wparam, lparam);
        if (!*answer)
            *answer = FN_CallPrevProc(r->previous_proc, window, message, wparam, lparam);
        return true;
    case WM_KEYDOWN:
        if (GetFocus() != window)
            *answer = SendMessageA(GetParent(window), message, wparam, lparam) != 0 ? 1 : 0;
        else if (FN_CtlKeyDown(window, message, wparam, lparam))
            *answer = 0;
        else
            *answer = tail(r, window, message, wparam, lparam);
        return true;
    case WM_LBUTTONDOWN:
        *answer = tail(r, window, message, wparam, lparam);
        FN_CtlCommonInput(window, message, wparam, lparam);
        return true;
    case FN_WM_TAB_SELECT_INITIAL:
        select_initial_tab(r);
        *answer = 0;
        return true;
    default: return false;
    }
}

// ---- hyperlinks: the link address shown as micro help while the mouse is over the control

constexpr UINT_PTR kHyperlinkTimer = 20;
constexpr UINT kHyperlinkDelay = 500;

// The run-time words of the two hyperlinks: the link address and the hover timer's id.
int link_word(const CTLDATA* r) { return code_of(r) == FN_CLASS_STATIC_HYPERLINK ? 0 : 1; }
long* runtime_words(CTLDATA* r) { return static_cast<long*>(r->runtime_data); }
bool is_hyperlink(const CTLDATA* r)
{
    return code_of(r) == FN_CLASS_STATIC_HYPERLINK || code_of(r) == FN_CLASS_PICTURE_HYPERLINK;
}

}  // namespace

const char* hyperlink_address(CTLDATA* r)
{
    long* run = r ? runtime_words(r) : nullptr;
    if (!run || !is_hyperlink(r))
        return nullptr;
    const int at = link_word(r);
    constexpr int kLinkAddressWord = 5;  // the class data's, until the run-time data holds it
    if (!run[at] && r->class_data)
        run[at] = static_cast<const long*>(r->class_data)[kLinkAddressWord];
    return reinterpret_cast<const char*>(run[at]);
}

void renew_button_theme(CTLDATA* r)
{
    if (!r || !r->hwnd)
        return;
    auto* theme = static_cast<ThemeButton*>(r->theme_helper);
    if (theme)
        theme->OnMessage(WM_THEMECHANGED);
    else
        theme = ThemeButton_Construct(nullptr, r->hwnd);
    if (theme && !QWXPThemeHelp::IsThemed()) {
        ThemePart_Destroy(theme);
        theme = nullptr;
    }
    r->theme_helper = theme;
}

void drop_button_theme(CTLDATA* r)
{
    if (!r || !r->theme_helper)
        return;
    ThemePart_Destroy(static_cast<ThemeButton*>(r->theme_helper));
    r->theme_helper = nullptr;
}

namespace {

// The session's current top window when it is an MDI frame with a status line.
HWND micro_help_frame(const CTLDATA* r)
{
    FN_RUNTIME_REC* rec = r->session ? r->session->window_record : nullptr;
    HWND frame = rec ? rec->frame_window : nullptr;
    FN_WINDOW_REC* wr = window_record(frame);
    return wr && wr->kind == FN_WND_MDI_FRAME && wr->status_line ? frame : nullptr;
}

// The micro help given back its default text when it still shows the link.
void reset_link_help(CTLDATA* r, const char* link)
{
    HWND frame = micro_help_frame(r);
    FN_WINDOW_REC* wr = window_record(frame);
    if (wr && wr->micro_help && link && strncmp(wr->micro_help, link, 128) == 0)
        FN_WndSetMicroHelp(frame, nullptr);
}

bool hyperlink_message(CTLDATA* r, HWND window, UINT message, WPARAM wparam)
{
    long* run = runtime_words(r);
    if (!is_hyperlink(r) || !run)
        return false;
    const int at = link_word(r);
    const char* link = hyperlink_address(r);
    switch (message) {
    case WM_MOUSEMOVE:
        if (link && *link) {
            if (HWND frame = micro_help_frame(r)) {
                if (!run[at + 1])
                    run[at + 1] = static_cast<long>(SetTimer(window, kHyperlinkTimer, kHyperlinkDelay, nullptr));
                FN_WndSetMicroHelp(frame, link);
            }
        }
        return false;  // then the common input handling
    case WM_TIMER: {
        if (wparam != kHyperlinkTimer)
            return false;
        POINT cursor = {};
        GetCursorPos(&cursor);
        RECT box = {};
        GetWindowRect(window, &box);
        if (!PtInRect(&box, cursor)) {
            reset_link_help(r, link);
            KillTimer(window, kHyperlinkTimer);
            run[at + 1] = 0;
        }
        return true;
    }
    case WM_DESTROY:
        if (run[at + 1]) {
            KillTimer(window, kHyperlinkTimer);
            run[at + 1] = 0;
            reset_link_help(r, link);
        }
        return false;
    default: return false;
    }
}

// ---- list boxes and drop-downs: the horizontal extent measured once per paint after changes

// The extent is measured at the next paint of a list whose items changed; only lists made with a
// horizontal scroll bar have one (the window's style loses the bit while the bar is hidden).
void mark_extent_pending(CTLDATA* r, HWND window, bool whole)
{
    auto* run = static_cast<long*>(r->runtime_data);
    if (!run || !(r->style & WS_HSCROLL))
        return;
    run[FN_PL_EXTENT_PENDING] = 1;
    if (whole) {
        InvalidateRect(window, nullptr, TRUE);
        return;
    }
    // The list box's scroll bar is the strip along its bottom.
    RECT strip;
    GetClientRect(window, &strip);
    strip.top = strip.bottom - GetSystemMetrics(SM_CYHSCROLL);
    InvalidateRect(window, &strip, TRUE);
}

bool take_pending_extent(CTLDATA* r)
{
    auto* run = static_cast<long*>(r->runtime_data);
    if (!run || !run[FN_PL_EXTENT_PENDING])
        return false;
    run[FN_PL_EXTENT_PENDING] = 0;
    return true;
}

// What a drop-down list box does itself: keys the open list needs, a selection's text stored as
// the object's text, its children's button presses taken as its own, its children's colours.
bool drop_down_message(CTLDATA* r, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* answer)
{
    switch (message) {
    case WM_SETFOCUS:
    case WM_CHAR: *answer = tail(r, window, message, wparam, lparam); return true;
    case WM_PAINT:
        if (take_pending_extent(r))
            if (const auto set_extent = fn_layer_hooks().combo_set_extent)
                set_extent(r->session, r);
        return false;
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_DELETESTRING: mark_extent_pending(r, window, true); return false;
    case WM_ERASEBKGND:
        if (!FN_WndEraseBkgndParent(window, reinterpret_cast<HDC>(wparam)))
            return false;
        *answer = 1;
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        const bool arrow = wparam == VK_UP || wparam == VK_DOWN;
        const bool list_key = (message == WM_KEYDOWN || message == WM_KEYUP) && (wparam == VK_RETURN || wparam == VK_ESCAPE) &&
                              SendMessageA(window, CB_GETDROPPEDSTATE, 0, 0);
        if (!arrow && !list_key)
            return false;  // the common input handling
        *answer = tail(r, window, message, wparam, lparam);
        return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        if (HBRUSH brush = FN_CtlColorRoute(window, reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam))) {
            *answer = reinterpret_cast<LRESULT>(brush);
            return true;
        }
        *answer = tail(r, window, message, wparam, lparam);
        return true;
    case CB_SELECTSTRING:
        *answer = FN_EvtFireOrDefault(r->previous_proc, window, message, wparam, lparam, FN_EVT_qwm_cbselectstring);
        if (*answer != CB_ERR)
            FN_CtlStoreText(window, reinterpret_cast<const char*>(lparam));
        return true;
    case CB_SETCURSEL:
        if (static_cast<int>(wparam) != -1) {
            const LRESULT length = SendMessageA(window, CB_GETLBTEXTLEN, wparam, 0);
            if (length >= 0) {
                std::string text(static_cast<size_t>(length), '\0');
                SendMessageA(window, CB_GETLBTEXT, wparam, reinterpret_cast<LPARAM>(text.data()));
                FN_CtlStoreText(window, text.c_str());
            }
        }
        *answer = tail(r, window, message, wparam, lparam);
        return true;
    case WM_PARENTNOTIFY: {
        const UINT event = LOWORD(wparam);
        if (event != WM_LBUTTONDOWN && event != WM_RBUTTONDOWN && event != WM_MBUTTONDOWN)
            return false;
        // A child's button press is the drop-down's own, where the cursor is.
        POINT at = {};
        GetCursorPos(&at);
        ScreenToClient(window, &at);
        const LPARAM point = MAKELPARAM(at.x, at.y);
        *answer = FN_CtlCommonInput(window, event, 0, point) ? 0 : tail(r, window, event, 0, point);
        return true;
    }
    default: return false;
    }
}

// The palette of the picture a picture shows, or an owner-drawn picture button's; null for a
// picture without one (true-colour pictures have none).
HPALETTE picture_palette(CTLDATA* r)
{
    constexpr LONG kOwnerDrawn = 0x0B;
    if (code_of(r) == FN_CLASS_PICTURE_BUTTON && (GetWindowLongA(r->hwnd, GWL_STYLE) & 0x0F) != kOwnerDrawn)
        return nullptr;
    const osImageRecord* image = FN_CtlPictureImage(r);
    return image ? image->palette : nullptr;
}

// The picture's palette realised in the control's window (in the foreground when the control is
// asked for its palette, else in the background) and the old one put back: the number of colours
// that changed, the control repainted when any did.
LRESULT realize_picture_palette(HWND window, HPALETTE palette, bool foreground)
{
    HDC dc = GetDC(window);
    if (!dc)
        return 0;
    HPALETTE old = SelectPalette(dc, palette, foreground ? FALSE : TRUE);
    const UINT changed = RealizePalette(dc);
    SelectPalette(dc, old, TRUE);
    ReleaseDC(window, dc);
    if (changed == GDI_ERROR || changed == 0)
        return 0;
    InvalidateRect(window, nullptr, TRUE);
    return static_cast<LRESULT>(changed);
}


// ---- buttons: owner-drawn presses, the themed hot look, the pointer of OLE controls

bool owner_drawn(HWND button) { return (GetWindowLongA(button, GWL_STYLE) & kButtonTypeBits) == kOwnerDrawnStyle; }

// A double click on an owner-drawn button shows as a press (the class draws none), then the tail.
LRESULT flash_and_tail(CTLDATA* r, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    SendMessageA(window, BM_SETSTATE, TRUE, 0);
    SendMessageA(window, BM_SETSTATE, FALSE, 0);
    return tail(r, window, message, wparam, lparam);
}

// What a picture button does itself: with a theme helper (themed drawing in effect) it looks hot
// while the mouse is over it, until the mouse leaves; a double click flashes; its helper follows
// a change of the system's theme. False: the common frame's.
bool picture_button_message(CTLDATA* r, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* answer)
{
    auto* theme = static_cast<ThemeButton*>(r->theme_helper);
    switch (message) {
    case WM_MOUSEMOVE:
        if (theme && r->runtime_data && !theme->hot) {
            theme->hot = true;
            InvalidateRect(window, nullptr, FALSE);
            TRACKMOUSEEVENT leave = {sizeof leave, TME_LEAVE, window, 0};
            TrackMouseEvent(&leave);
        }
        return false;  // then the common input handling
    case WM_MOUSELEAVE:
        if (!theme || !r->runtime_data)
            return false;
        theme->hot = false;
        InvalidateRect(window, nullptr, FALSE);
        *answer = 0;
        return true;
    case WM_LBUTTONDBLCLK:
        if (!owner_drawn(window))
            return false;
        *answer = flash_and_tail(r, window, message, wparam, lparam);
        return true;
    case WM_THEMECHANGED:
        renew_button_theme(r);
        *answer = tail(r, window, message, wparam, lparam);
        return true;
    default: return false;
    }
}

// The record's pointer over the control's client area, else its class's.
void set_pointer(const CTLDATA* r, HWND window)
{
    HCURSOR cursor = r->pointer;
    if (!cursor)
        cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR));
    SetCursor(cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW));
}

// ---- grid controls and data stores: the engine's window, its procedure the previous one

// The engine's window keeps its grid instance in its first extra word.
bool has_grid_instance(HWND window) { return GetWindowLongPtrA(window, 0) != 0; }

void paint_icon(CTLDATA* r, HWND window)
{
    PAINTSTRUCT paint;
    if (HDC dc = BeginPaint(window, &paint)) {
        DefWindowProcA(window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        RECT client;
        GetClientRect(window, &client);
        if (r->icon)
            DrawIcon(dc, (client.right - GetSystemMetrics(SM_CXICON)) / 2,
                     (client.bottom - GetSystemMetrics(SM_CYICON)) / 2, r->icon);
    }
    EndPaint(window, &paint);
}

// A maximized grid fills its parent's client area with its borders outside it.
void maximized_size(HWND window, MINMAXINFO* info)
{
    RECT client;
    if (!info || !GetClientRect(GetParent(window), &client))
        return;
    const bool sizing = (GetWindowLongA(window, GWL_STYLE) & WS_THICKFRAME) != 0;
    const int across = GetSystemMetrics(sizing ? SM_CXFRAME : SM_CXBORDER);
    const int down = GetSystemMetrics(sizing ? SM_CYFRAME : SM_CYBORDER);
    info->ptMaxSize.x = client.right + 2 * across;
    info->ptMaxSize.y = client.bottom + 2 * down;
}

// What a grid control does itself: its child object goes with its window, an iconic grid shows
// its icon, a grid outside the tab order is not activated by a click, the engine sees the keys
// first, and closing it from its system menu hides it unless its script took the command.
// False: the common frame's.
bool grid_control_message(CTLDATA* r, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* answer)
{
    switch (message) {
    case WM_DESTROY:
        SendMessageA(window, WM_SETICON, ICON_BIG, 0);
        SendMessageA(window, WM_SETICON, ICON_SMALL, 0);
        grid::destroy_child_storage(r->session, r);
        *answer = tail(r, window, message, wparam, lparam);
        return true;
    case WM_PAINT:
        if (!IsIconic(window))
            return false;
        paint_icon(r, window);
        *answer = 0;
        return true;
    case WM_ERASEBKGND:
        if (!IsIconic(window))
            return false;
        *answer = 1;
        return true;
    case WM_MOUSEACTIVATE:
        if (r->tab_order != 0)
            return false;
        *answer = MA_NOACTIVATE;
        return true;
    case WM_GETMINMAXINFO:
        *answer = FN_CallPrevProc(r->previous_proc, window, message, wparam, lparam);
        maximized_size(window, reinterpret_cast<MINMAXINFO*>(lparam));
        return true;
    case WM_QUERYDRAGICON: *answer = reinterpret_cast<LRESULT>(r->icon); return true;
    case WM_KEYDOWN:
        if (!has_grid_instance(window) || FN_CallPrevProc(r->previous_proc, window, message, wparam, lparam) != 0)
            FN_CtlKeyDown(window, message, wparam, lparam);
        *answer = 0;
        return true;
    case WM_CHAR:
        *answer = FN_CallPrevProc(r->previous_proc, window, message, wparam, lparam);
        if (*answer == 0)
            FN_CtlCommonInput(window, message, wparam, lparam);
        return true;
    case WM_SYSKEYDOWN:
        *answer = SendMessageA(GetParent(window), message, wparam, lparam) == 0 ? 0 : tail(r, window, message, wparam, lparam);
        return true;
    case WM_SYSCHAR: *answer = FN_CallPrevProc(r->previous_proc, window, message, wparam, lparam); return true;
    case WM_SYSCOMMAND: {
        if ((wparam & 0xFFF0) != SC_CLOSE)
            return false;
        long handled = 0;
        *answer = FN_EvtFireMessage(window, message, wparam, lparam, FN_EVT_qwm_syscommand, &handled);
        if (!handled) {
            FN_CtlStoreVisible(window, kVisibleField, 0);
            ShowWindow(window, SW_HIDE);
            *answer = 0;
        }
        return true;
    }
    case kGridEscapeMessage:
        if (SendMessageA(GetParent(window), WM_KEYDOWN, VK_ESCAPE, 0) == 0)
            return false;
        *answer = 0;
        return true;
    default: return false;
    }
}

// A data store's window only passes its messages on, its child object going with it.
LRESULT data_store_message(CTLDATA* r, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_DESTROY)
        grid::destroy_child_storage(r->session, r);
    if (message == WM_NCDESTROY)
        detach_control_record(window);
    return tail(r, window, message, wparam, lparam);
}

LRESULT control_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // A window that is sent a message lives: the window manager is not asked.
    CTLDATA* r = window_control_record(window, true);
    if (!r || !r->previous_proc)
        return DefWindowProcA(window, message, wparam, lparam);
    const unsigned short code = code_of(r);
    if (code == FN_CLASS_DATA_STORE)
        return data_store_message(r, window, message, wparam, lparam);
    if (LRESULT answer = 0; code == FN_CLASS_GRID_CONTROL && grid_control_message(r, window, message, wparam, lparam, &answer))
        return answer;
    if (hyperlink_message(r, window, message, wparam))
        return 0;
    if (LRESULT answer = 0; code == FN_CLASS_TAB && tab_control_message(r, window, message, wparam, lparam, &answer))
        return answer;
    if (LRESULT answer = 0; is_drop_down(code) && drop_down_message(r, window, message, wparam, lparam, &answer))
        return answer;
    // An OLE control's object takes its retries, deferred notifications and reflected messages.
    if (LRESULT answer = 0; (code == FN_CLASS_OLE_CONTROL || code == FN_CLASS_OLE_CUSTOM_CONTROL) &&
                            fn_layer_hooks().ole_control_message &&
                            fn_layer_hooks().ole_control_message(r, message, wparam, lparam, &answer))
        return answer;
    switch (message) {
    case WM_MOVE:
        FN_CtlStorePos(window, kXField, kYField);
        if (code == FN_CLASS_RADIO_BUTTON || code == FN_CLASS_GROUP_BOX)
            FN_RadioGroupsBuild(GetParent(window));
        return tail(r, window, message, wparam, lparam);
    case WM_SIZE:
        if (!is_drop_down(code))
            FN_CtlStoreSize(window, kWidthField, kHeightField);
        if (code == FN_CLASS_GROUP_BOX)
            FN_RadioGroupsBuild(GetParent(window));
        return tail(r, window, message, wparam, lparam);
    case WM_SHOWWINDOW:
        FN_CtlStoreVisible(window, kVisibleField, static_cast<long>(wparam));
        return tail(r, window, message, wparam, lparam);
    case WM_SETFOCUS:
        if (code == FN_CLASS_GROUP_BOX) {
            FN_RadioGroupFocus(window);
            return 0;
        }
        return focus(r, window, message, wparam, lparam);
    case WM_KILLFOCUS:
        // A rich-text edit that leaves with modified text tells its parent first.
        if (code == FN_CLASS_RICH_TEXT_EDIT && SendMessageA(window, EM_GETMODIFY, 0, 0)) {
            SendMessageA(window, EM_SETMODIFY, FALSE, 0);
            notify_parent(window, kNotifyRichTextModified);
        }
        return focus(r, window, message, wparam, lparam);
    case WM_NCDESTROY: {
        const LRESULT answer = FN_CallPrevProc(r->previous_proc, window, message, wparam, lparam);
        detach_control_record(window);
        return answer;
    }
    case WM_IME_NOTIFY:
        if (const unsigned long field = ime_field(code))
            FN_CtlImeNotify(window, field, wparam);
        break;
    default: break;
    }
    switch (code) {
    case FN_CLASS_CHECK_BOX:
        if (message == BM_SETCHECK) {
            set_object_long_field(r->object, kCheckBoxCheckedField, static_cast<long>(wparam));
            set_object_long_field(r->object, kCheckBoxThirdStateField, wparam == BST_INDETERMINATE ? 1 : 0);
        }
        break;
    case FN_CLASS_RADIO_BUTTON:
        if (message == BM_SETCHECK)
            set_object_long_field(r->object, kRadioCheckedField, static_cast<long>(wparam));
        break;
    case FN_CLASS_STATIC_TEXT:
    case FN_CLASS_STATIC_HYPERLINK:
        // The disabled look is drawn by the text itself: enabled again, it is painted anew.
        if (message == WM_ENABLE && wparam && class_word(r, kStaticDisabledLook))
            InvalidateRect(window, nullptr, TRUE);
        if (message == WM_GETTEXT)
            return static_text_get(r, wparam, lparam);
        if (message == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(r->text ? strlen(r->text) : 0);
        if (message == WM_SETTEXT) {
            static_text_set(r, reinterpret_cast<const char*>(lparam));
            InvalidateRect(window, nullptr, TRUE);
            return tail(r, window, message, wparam, lparam);
        }
        if (message == WM_ERASEBKGND && FN_WndEraseBkgndParent(window, reinterpret_cast<HDC>(wparam)))
            return 1;
        if (message == WM_NCPAINT) {
            const LRESULT painted = tail(r, window, message, wparam, lparam);
            FN_StaticTextNCPaint(r);
            return painted;
        }
        break;
    case FN_CLASS_COMMAND_BUTTON:
        if (message == WM_LBUTTONDBLCLK && owner_drawn(window))
            return flash_and_tail(r, window, message, wparam, lparam);
        break;
    case FN_CLASS_PICTURE:
    case FN_CLASS_PICTURE_HYPERLINK:
    case FN_CLASS_PICTURE_BUTTON:
        if (LRESULT answer = 0; code == FN_CLASS_PICTURE_BUTTON &&
                                picture_button_message(r, window, message, wparam, lparam, &answer))
            return answer;
        // Timer 13 steps an animated picture.
        if (message == WM_TIMER && wparam == 13) {
            FN_PictureAnimationStep(r);
            return 0;
        }
        if (message == WM_QUERYNEWPALETTE || (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wparam) != window))
            if (HPALETTE palette = picture_palette(r))
                return realize_picture_palette(window, palette, message == WM_QUERYNEWPALETTE);
        break;
    case FN_CLASS_GROUP_BOX:
        if (message == WM_NCHITTEST) {
            const LRESULT hit = tail(r, window, message, wparam, lparam);
            return hit == kHitTransparent ? kHitClient : hit;
        }
        if (message == WM_ENABLE) {
            InvalidateRect(window, nullptr, TRUE);
            return 1;
        }
        if (message == WM_ERASEBKGND && FN_WndEraseBkgndParent(window, reinterpret_cast<HDC>(wparam)))
            return 1;
        break;
    case FN_CLASS_SINGLE_LINE_EDIT:
    case FN_CLASS_EDIT_MASK:
        if (LRESULT answer = 0; single_line_message(r, window, message, wparam, lparam, &answer))
            return answer;
        break;
    case FN_CLASS_LIST_BOX:
    case FN_CLASS_PICTURE_LIST_BOX:
        if (message == WM_PAINT && take_pending_extent(r))
            FN_ListBoxSetExtent(r->session, r);
        if (message == LB_ADDSTRING || message == LB_INSERTSTRING || message == LB_DELETESTRING)
            mark_extent_pending(r, window, false);
        break;
    case FN_CLASS_OLE_CONTROL:
    case FN_CLASS_OLE_CUSTOM_CONTROL:
        if (message == WM_ERASEBKGND && FN_WndEraseBkgndParent(window, reinterpret_cast<HDC>(wparam)))
            return 1;
        if (message == WM_SETCURSOR && LOWORD(lparam) == HTCLIENT) {
            set_pointer(r, window);
            return 1;
        }
        // A press is the OLE layer's (its drag, its activation): the window layer's own drag does
        // not start on it.
        if (message == WM_LBUTTONDOWN) {
            FN_IdleStampInput(window);
            return tail(r, window, message, wparam, lparam);
        }
        break;
    case FN_CLASS_LIST_VIEW:
    case FN_CLASS_TREE_VIEW:
        // The views' own typing and clicks, after their events; a press may begin an automatic
        // drag first.
        if (message == WM_LBUTTONDOWN && FN_CtlCommonInput(window, message, wparam, lparam))
            return 0;
        if (message == WM_CHAR || message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
            return tail(r, window, message, wparam, lparam);
        break;
    case FN_CLASS_GRAPH:
        // The graph paints its whole area itself.
        if (message == WM_ERASEBKGND)
            return 0;
        break;
    case FN_CLASS_RICH_TEXT_EDIT: {
        if (message == WM_COMMAND && LOWORD(wparam) == kRichTextImeCommandId && HIWORD(wparam) == kRichTextImeCommandCode)
            FN_CtlImeApply(window, kRichTextImeField);
        // Return is a new line unless the window has a default button, which it presses then.
        const bool has_default = FN_HasCurrentDefault(window) != 0;
        if (message == WM_KEYDOWN) {
            if (wparam == VK_RETURN && !has_default)
                return tail(r, window, message, wparam, lparam);
            if (FN_CtlKeyDown(window, message, wparam, lparam))
                return 0;
            return tail(r, window, message, wparam, lparam);
        }
        if (message == WM_CHAR && wparam == VK_TAB && !(GetKeyState(VK_CONTROL) & 0x8000))
            return 0;
        if ((message == WM_CHAR || message == WM_KEYUP) && wparam == VK_RETURN && has_default)
            return 0;
        break;
    }
    case FN_CLASS_MULTILINE_EDIT:
        if (message == WM_KEYDOWN && wparam == VK_RETURN) {
            const long* words = static_cast<const long*>(r->class_data);
            if ((words && words[3]) || !FN_HasCurrentDefault(window))
                return tail(r, window, message, wparam, lparam);  // a new line
        }
        if (message == WM_KEYDOWN && class_word(r, kMultiLineDisplayOnly) && changes_text(wparam))
            return 0;
        // The release of a Return that pressed the default button (or that the window took) is
        // not the edit's.
        if (message == WM_KEYUP && wparam == VK_RETURN &&
            !(class_word(r, kMultiLineReturnIsNewLine) && !FN_HasCurrentDefault(window)))
            return 0;
        if (message == WM_CHAR && wparam == VK_TAB && !(GetKeyState(VK_CONTROL) & 0x8000))
            return 0;
        if (message == WM_CHAR && wparam == VK_RETURN && FN_HasCurrentDefault(window)) {
            const long* words = static_cast<const long*>(r->class_data);
            if (!(words && words[3]))
                return 0;
        }
        if (message == WM_CHAR && wparam != VK_RETURN && class_word(r, kMultiLineDisplayOnly)) {
            MessageBeep(MB_OK);
            return 0;
        }
        break;
    default: break;
    }
    if (FN_CtlCommonInput(window, message, wparam, lparam))
        return 0;
    return tail(r, window, message, wparam, lparam);
}

// The procedure each system class gets; null for classes that keep their class procedure.
WNDPROC procedure_of(unsigned short code)
{
    switch (code) {
    case FN_CLASS_CHECK_BOX: return FN_CheckBoxWnd;
    case FN_CLASS_COMMAND_BUTTON:
    case FN_CLASS_PICTURE_BUTTON: return FN_CommandButtonWnd;
    case FN_CLASS_RADIO_BUTTON: return FN_RadioButtonWnd;
    case FN_CLASS_STATIC_TEXT:
    case FN_CLASS_STATIC_HYPERLINK: return FN_StaticTextWnd;
    case FN_CLASS_PICTURE:
    case FN_CLASS_PICTURE_HYPERLINK: return FN_PictureWnd;
    case FN_CLASS_GROUP_BOX: return FN_GroupBoxWnd;
    case FN_CLASS_SINGLE_LINE_EDIT: return FN_SingleLineEditWnd;
    case FN_CLASS_MULTILINE_EDIT: return FN_MultiLineEditWnd;
    case FN_CLASS_LIST_BOX:
    case FN_CLASS_PICTURE_LIST_BOX: return FN_ListBoxWnd;
    case FN_CLASS_DROPDOWN_LIST:
    case FN_CLASS_DROPDOWN_PICTURE_LIST: return FN_DropDownMainWnd;
    case FN_CLASS_HSCROLL_BAR: return FN_HScrollBarWnd;
    case FN_CLASS_VSCROLL_BAR: return FN_VScrollBarWnd;
    case FN_CLASS_HTRACKBAR: return FN_HTrackBarWnd;
    case FN_CLASS_VTRACKBAR: return FN_VTrackBarWnd;
    case FN_CLASS_HPROGRESS_BAR:
    case FN_CLASS_VPROGRESS_BAR: return FN_ProgressBarWnd;
    case FN_CLASS_TAB: return FN_TabControlWnd;
    case FN_CLASS_RICH_TEXT_EDIT: return FN_RichTextEditWnd;
    case FN_CLASS_OLE_CONTROL:
    case FN_CLASS_OLE_CUSTOM_CONTROL: return FN_OleControlWnd;
    case FN_CLASS_EDIT_MASK: return FN_EditMaskWnd;
    case FN_CLASS_LIST_VIEW: return FN_ListViewWnd;
    case FN_CLASS_TREE_VIEW: return FN_TreeViewWnd;
    case FN_CLASS_GRAPH: return FN_GraphWnd;
    case FN_CLASS_GRID_CONTROL: return FN_RowframeWnd;
    case FN_CLASS_DATA_STORE: return FN_DataStoreWnd;
    case FN_CLASS_MDI_CLIENT: return FN_MDIClientWnd;
    default: return nullptr;
    }
}

// User objects of another library's class (kind 1), VBX user objects (kind 2) and native visual
// user objects; a custom visual user object keeps its class procedure.
WNDPROC user_object_procedure(const CTLDATA* r)
{
    constexpr long kExternal = 1, kVbx = 2;
    switch (class_word(r, 0)) {
    case kExternal: return FN_UserExternalWnd;
    case kVbx: return FN_UserVBXWnd;
    default: return native_visual(r) ? FN_UserExternalWnd : nullptr;
    }
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

#define QW_CONTROL_PROCEDURE(name)                                                      \
    extern "C" LRESULT CALLBACK name(HWND window, UINT message, WPARAM wparam, LPARAM lparam)      \
    {                                                                                   \
        try {                                                                           \
            return control_procedure(window, message, wparam, lparam);                  \
        } catch (...) {                                                                 \
            return 0;                                                                   \
        }                                                                               \
    }
QW_CONTROL_PROCEDURE(FN_CheckBoxWnd)
QW_CONTROL_PROCEDURE(FN_CommandButtonWnd)
QW_CONTROL_PROCEDURE(FN_RadioButtonWnd)
QW_CONTROL_PROCEDURE(FN_StaticTextWnd)
QW_CONTROL_PROCEDURE(FN_PictureWnd)
QW_CONTROL_PROCEDURE(FN_GroupBoxWnd)
QW_CONTROL_PROCEDURE(FN_SingleLineEditWnd)
QW_CONTROL_PROCEDURE(FN_MultiLineEditWnd)
QW_CONTROL_PROCEDURE(FN_ListBoxWnd)
QW_CONTROL_PROCEDURE(FN_DropDownMainWnd)
QW_CONTROL_PROCEDURE(FN_HScrollBarWnd)
QW_CONTROL_PROCEDURE(FN_VScrollBarWnd)
QW_CONTROL_PROCEDURE(FN_ProgressBarWnd)
QW_CONTROL_PROCEDURE(FN_HTrackBarWnd)
QW_CONTROL_PROCEDURE(FN_VTrackBarWnd)
QW_CONTROL_PROCEDURE(FN_TabControlWnd)
QW_CONTROL_PROCEDURE(FN_RichTextEditWnd)
QW_CONTROL_PROCEDURE(FN_OleControlWnd)
QW_CONTROL_PROCEDURE(FN_EditMaskWnd)
QW_CONTROL_PROCEDURE(FN_ListViewWnd)
QW_CONTROL_PROCEDURE(FN_TreeViewWnd)
QW_CONTROL_PROCEDURE(FN_GraphWnd)
QW_CONTROL_PROCEDURE(FN_RowframeWnd)
QW_CONTROL_PROCEDURE(FN_DataStoreWnd)
#undef QW_CONTROL_PROCEDURE

extern "C" {

void QWAPI FN_CtlSubclass(obthis*, CTLDATA* r)
{
    if (!r || !r->hwnd || r->kind == FN_KIND_DRAWING)
        return;
    WNDPROC procedure = code_of(r) == FN_CLASS_USER_OBJECT ? user_object_procedure(r) : procedure_of(code_of(r));
    if (!procedure)
        return;
    QWC_SubClass3D(r->hwnd, 1, static_cast<int>(r->border));
    // Each control keeps the procedure it had (its class's, or the 3D look's in front of it).
    auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(r->hwnd, GWLP_WNDPROC));
    if (current == procedure)
        return;
    r->previous_proc = current;
    // An external, VBX or native visual user object keeps its class's procedure in its run-time
    // data.
    if (code_of(r) == FN_CLASS_USER_OBJECT)
        if (auto* run = static_cast<long*>(r->runtime_data))
            run[FN_UO_CLASS_PROCEDURE] = reinterpret_cast<long>(current);
    SetWindowLongPtrA(r->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
    if (is_drop_down(code_of(r)))
        subclass_drop_down_children(r);
}

void QWAPI FN_CtlUnsubclass(obthis*, CTLDATA* r)
{
    if (!r || !r->hwnd || !r->previous_proc || !IsWindow(r->hwnd))
        return;
    if (is_drop_down(code_of(r)))
        unsubclass_drop_down_children(r);
    SetWindowLongPtrA(r->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(r->previous_proc));
    r->previous_proc = nullptr;
}

long QWAPI FN_CtlCommonInput(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CHAR: {
        // Typing in an edit, a list or a drop-down is theirs; elsewhere a character is a mnemonic.
        CTLDATA* r = FN_CtlFromHwnd(window);
        return r && r->kind != FN_KIND_EDIT && r->kind != FN_KIND_LISTBOX && r->kind != FN_KIND_DROPDOWN
                   ? FN_MnemonicKey(window, static_cast<long>(wparam))
                   : 0;
    }
    case WM_SYSCHAR:
        g_syschar_taken = FN_MnemonicKey(window, static_cast<long>(wparam));
        return g_syschar_taken;
    case WM_SYSCOMMAND: {
        // The system menu does not open after a mnemonic that was taken.
        const long taken = g_syschar_taken;
        g_syschar_taken = 0;
        return taken;
    }
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: FN_IdleStampInput(window); return 0;
    // The drag layer: a press starts a control's automatic drag, moves track a running one, a
    // release drops it, and a lost capture or a cancelled mode ends it.
    case WM_MOUSEMOVE: {
        FN_IdleStampInput(window);
        POINT at = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        return FN_DragTrack(window, &at);
    }
    case WM_LBUTTONDOWN: {
        FN_IdleStampInput(window);
        const long automatic = FN_DragAutoCheck(window);
        if (!automatic)
            return 0;
        POINT at = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        FN_DragBegin(window, &at);
        return automatic;
    }
    case WM_LBUTTONDBLCLK: return FN_DragAutoCheck(window);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: FN_DragDrop(window); return 0;
    case WM_CANCELMODE: FN_DragAbort(window); return 0;
    case WM_CAPTURECHANGED: FN_DragCheckCapture(window); return 0;
    case WM_KEYDOWN: return FN_CtlKeyDown(window, message, wparam, lparam);
    case WM_SYSKEYDOWN:
        g_syschar_taken = 0;
        return SendMessageA(GetParent(window), message, wparam, lparam) == 0 ? 1 : 0;
    default: return 0;
    }
}

long QWAPI FN_CtlKeyDown(HWND window, UINT message, WPARAM key, LPARAM lparam)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    if (key == VK_TAB && r) {
        if (GetKeyState(VK_CONTROL) & 0x8000)
            return FN_TabCycle(r);
        // A radio button outside the tab order moves on as its group box would.
        if (code_of(r) == FN_CLASS_RADIO_BUTTON && r->tab_order == 0)
            if (auto* words = static_cast<HWND*>(r->runtime_data); words && words[0])
                return FN_CtlKeyDown(words[0], message, key, lparam);
        const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        HWND next = back ? r->previous_tab : r->next_tab;
        if (!next) {
            FN_WINDOW_REC* wr = owner_record(r);
            next = wr ? wr->first_tab : nullptr;
        }
        if (next && next != window && IsWindow(next))
            SetFocus(next);
        return 1;
    }
    if (r && code_of(r) == FN_CLASS_RADIO_BUTTON &&
        (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN)) {
        if (HWND next = FN_RadioArrow(GetParent(window), static_cast<long>(key), r)) {
            SetFocus(next);
            return 1;
        }
    }
    // Keys a control does not take climb to its parent, where a window answers Enter and Escape.
    return SendMessageA(GetParent(window), message, key, lparam) != 0 ? 1 : 0;
}

long QWAPI FN_HasCurrentDefault(HWND control)
{
    FN_WINDOW_REC* wr = window_record(FN_WndFindParentWnd(control));
    HWND button = wr ? wr->current_default : nullptr;
    return button && IsWindow(button) && IsWindowEnabled(button) && IsWindowVisible(button) ? 1 : 0;
}

void QWAPI FN_IdleStampInput(HWND window)
{
    FN_RUNTIME_REC* rec = FN_RtRecFromHwnd(window);
    if (rec && rec->idle_armed)
        rec->last_input_tick = GetTickCount();
}

void QWAPI FN_BtnSetDefaultLook(HWND button, long on)
{
    CTLDATA* r = FN_CtlFromHwnd(button);
    if (!r)
        return;
    if (code_of(r) == FN_CLASS_COMMAND_BUTTON) {
        if (on)
            r->style |= BS_DEFPUSHBUTTON;
        else
            r->style &= ~static_cast<DWORD>(BS_DEFPUSHBUTTON);
        SendMessageA(button, BM_SETSTYLE, r->style & 0xFF, FALSE);
    } else if (auto* words = static_cast<long*>(r->class_data)) {
        words[1] = on ? 1 : 0;
    }
    InvalidateRect(button, nullptr, TRUE);
    UpdateWindow(button);
}

void QWAPI FN_BtnSetDefault(HWND button, long on)
{
    if (CTLDATA* r = FN_CtlFromHwnd(button))
        set_object_long_field(r->object, kDefaultField, on ? 1 : 0);
    FN_BtnSetDefaultLook(button, on);
}

void QWAPI FN_BtnSetFocusDefault(HWND button)
{
    CTLDATA* r = FN_CtlFromHwnd(button);
    FN_WINDOW_REC* wr = r ? owner_record(r) : nullptr;
    if (!wr || !wr->default_button)
        return;
    if (wr->current_default && wr->current_default != button && IsWindow(wr->current_default))
        FN_BtnSetDefault(wr->current_default, 0);
    FN_BtnSetDefault(button, 1);
    wr->current_default = button;
}

void QWAPI FN_BtnKillFocusDefault(HWND button, HWND receiving)
{
    CTLDATA* r = FN_CtlFromHwnd(button);
    FN_WINDOW_REC* wr = r ? owner_record(r) : nullptr;
    CTLDATA* other = FN_CtlFromHwnd(receiving);
    if (!wr || !wr->default_button || !other || other->owner_window != r->owner_window ||
        is_command_button(code_of(other)))
        return;
    FN_BtnSetDefault(button, 0);
    if (IsWindow(wr->default_button))
        FN_BtnSetDefault(wr->default_button, 1);
    wr->current_default = wr->default_button;
}

void QWAPI FN_CtlStorePos(HWND window, unsigned long x_field, unsigned long y_field)
{
    store_rectangle(window, x_field, y_field, true);
}

void QWAPI FN_CtlStoreSize(HWND window, unsigned long width_field, unsigned long height_field)
{
    store_rectangle(window, width_field, height_field, false);
}

void QWAPI FN_CtlStoreVisible(HWND window, unsigned long field, long visible)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    if (!r)
        return;
    if (visible)
        r->style |= WS_VISIBLE;
    else
        r->style &= ~static_cast<DWORD>(WS_VISIBLE);
    set_object_long_field(r->object, field, visible ? 1 : 0);
}

void QWAPI FN_CtlImeApply(HWND window, unsigned long field)
{
    // A drop-down's edit child takes the mode of its drop-down.
    CTLDATA* r = FN_CtlFromHwnd(window);
    if (!r)
        r = FN_CtlFromHwnd(GetParent(window));
    if (!r || !r->object)
        return;
    const long mode = object_long_field(r->object, field);
    if (mode >= kFirstImeMode && mode <= kLastImeMode)
        SetIMEModeToIMM(window, mode);
}

void QWAPI FN_CtlImeNotify(HWND window, unsigned long field, WPARAM notification)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    if (!r)
        r = FN_CtlFromHwnd(GetParent(window));
    // A closed IME stays closed when the user opens it.
    if (notification == kImeOpenStatusChanged && r && r->object && object_long_field(r->object, field) == kImeClosed)
        SetIMEModeToIMM(window, kImeClosed);
}

void QWAPI FN_CtlStoreText(HWND window, const char* text)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    if (!r || !r->session || !r->object)
        return;
    obthis* s = r->session;
    set_object_text_field(s, r->object, kStoredTextField, qwstg_strdup(s->storage, text ? text : "", s->lvalue_pool));
}

}  // extern "C"
