// Re-creation of a control whose changed property Windows cannot apply to a live window: a copy
// of the record is filled from the object and created as a new window, which takes the old one's
// place in the z-order, its control id, its items and the focus; then the new record is copied
// over the old one, so the record's address (held by the active-object list, the tab order and
// the scripts' lookups) stays the same. Multi-line edits and edit masks are made again in place:
// the old window goes first, the new one takes its place.
//
// Relies on the fills of windows/records, the creation of windows/creation and the control
// procedures' subclassing.
#include "windows/windowlayer.h"

#include <string.h>

#include <vector>

#include "windows/procedure/window_record.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }

bool focus_inside(HWND window)
{
    HWND focus = GetFocus();
    return focus && (focus == window || IsChild(window, focus));
}

bool is_list_box(unsigned short code) { return code == FN_CLASS_LIST_BOX || code == FN_CLASS_PICTURE_LIST_BOX; }
bool is_drop_down(unsigned short code)
{
    return code == FN_CLASS_DROPDOWN_LIST || code == FN_CLASS_DROPDOWN_PICTURE_LIST;
}
bool is_edit(unsigned short code)
{
    return code == FN_CLASS_SINGLE_LINE_EDIT || code == FN_CLASS_MULTILINE_EDIT || code == FN_CLASS_EDIT_MASK;
}

// The messages of the two list families.
struct ListMessages {
    UINT reset, count, text_length, text, data, add, set_data, error, error_space;
};
constexpr ListMessages kListBox = {LB_RESETCONTENT, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETITEMDATA,
                                   LB_ADDSTRING, LB_SETITEMDATA, static_cast<UINT>(LB_ERR), static_cast<UINT>(LB_ERRSPACE)};
constexpr ListMessages kComboBox = {CB_RESETCONTENT, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETITEMDATA,
                                    CB_ADDSTRING, CB_SETITEMDATA, static_cast<UINT>(CB_ERR), static_cast<UINT>(CB_ERRSPACE)};

bool refused(const ListMessages& m, LRESULT answer)
{
    return answer == static_cast<LRESULT>(static_cast<int>(m.error)) ||
           answer == static_cast<LRESULT>(static_cast<int>(m.error_space)) || answer < 0;
}

// The old window's items with their data words (and, for a list box, their selection) become the
// new window's, in place of the initial items its creation gave it. Counts and lengths are the
// full answers and each buffer is sized from its item's length, so no item is lost or cut.
void copy_items(HWND from, HWND to, const ListMessages& m, bool selection)
{
    SendMessageA(to, m.reset, 0, 0);
    const LRESULT count = SendMessageA(from, m.count, 0, 0);
    if (refused(m, count))
        return;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(to, GWL_STYLE));
    const bool multiple = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
    const LRESULT current = selection ? SendMessageA(from, LB_GETCURSEL, 0, 0) : -1;
    std::vector<char> text;
    for (LRESULT k = 0; k < count; ++k) {
        const LRESULT length = SendMessageA(from, m.text_length, static_cast<WPARAM>(k), 0);
        if (refused(m, length))
            continue;
        text.assign(static_cast<size_t>(length) + 1, '\0');
        if (refused(m, SendMessageA(from, m.text, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(text.data()))))
            text[0] = '\0';
        const LRESULT data = SendMessageA(from, m.data, static_cast<WPARAM>(k), 0);
        const LRESULT index = SendMessageA(to, m.add, 0, reinterpret_cast<LPARAM>(text.data()));
        if (refused(m, index))
            continue;
        SendMessageA(to, m.set_data, static_cast<WPARAM>(index), data);
        if (!selection)
            continue;
        if (multiple && SendMessageA(from, LB_GETSEL, static_cast<WPARAM>(k), 0) > 0)
            SendMessageA(to, LB_SETSEL, TRUE, index);
        else if (!multiple && k == current)
            SendMessageA(to, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

// A drop-down list shows again what the old one showed: the old window's text (its edit's, or
// the selected item's), else the record's text.
void reselect_text(HWND from, CTLDATA* r)
{
    const int length = GetWindowTextLengthA(from);
    std::vector<char> shown(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    if (length > 0)
        GetWindowTextA(from, shown.data(), length + 1);
    const char* text = shown[0] ? shown.data() : r->text;
    if (!text || !*text)
        return;
    if (HWND edit = FindWindowExA(r->hwnd, nullptr, "edit", nullptr))
        SetWindowTextA(edit, text);
    const LRESULT found = SendMessageA(r->hwnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    if (found >= 0)
        SendMessageA(r->hwnd, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    else
        SendMessageA(r->hwnd, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
}

// The text a user typed into an edit stays with it.
std::vector<char> window_text(HWND window)
{
    const int length = GetWindowTextLengthA(window);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    if (length > 0)
        GetWindowTextA(window, text.data(), length + 1);
    return text;
}

// A copy of the record to fill again: the names, class data and run-time data the fill makes anew
// are its own, the old record keeps its until the new window exists.
CTLDATA fresh_copy(const CTLDATA* r)
{
    CTLDATA copy = *r;
    copy.class_name = nullptr;
    copy.class_data = nullptr;
    copy.runtime_data = nullptr;
    copy.previous_proc = nullptr;
    copy.theme_helper = nullptr;  // the new window gets its own
    return copy;
}

// What the owner window's record says of the old window now says of the new one.
void replace_references(CTLDATA* r, HWND old_window, HWND new_window)
{
    FN_WINDOW_REC* wr = window_record(r->owner_window);
    if (!wr)
        return;
    for (HWND* slot : {&wr->first_tab, &wr->active_control, &wr->cancel_button, &wr->default_button,
                       &wr->current_default})
        if (*slot == old_window)
            *slot = new_window;
    // The tab-order links of the other controls are made again by the owner's tab-order rebuild.
}

// The new window takes the record (copied over the old one), its property, field 0, the
// control procedure, the old control id and its visibility.
void take_over(obthis* s, CTLDATA* r, CTLDATA& copy, HWND old_window, LONG id, bool visible)
{
    FN_CtlFreeKindData(s, r);
    drop_button_theme(r);
    *r = copy;
    if (visible)
        r->style |= WS_VISIBLE;
    attach_control_record(r->hwnd, r);
    if (r->object)
        set_object_long_field(r->object, 0, reinterpret_cast<long>(r->hwnd));
    replace_references(r, old_window, r->hwnd);
    FN_CtlSubclass(s, r);
    SetWindowLongA(r->hwnd, GWL_ID, id);
}

void detach_old(obthis* s, CTLDATA* r)
{
    detach_control_record(r->hwnd);
    FN_CtlUnsubclass(s, r);
}

void finish(obthis* s, CTLDATA* r)
{
    if (r->style & WS_VISIBLE) {
        ShowWindow(r->hwnd, SW_SHOWNA);
        UpdateWindow(r->hwnd);
    }
    if (r->tab_order && r->owner_window)
        FN_WndBuildTabOrder(s, r->owner_window);
}

void give_focus(CTLDATA* r)
{
    if (FN_WINDOW_REC* wr = window_record(r->owner_window))
        wr->active_control = r->hwnd;
    SetFocus(r->hwnd);
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

long QWAPI FN_CtlRebuildInPlace(obthis* s, CTLDATA* r)
{
    if (!s || !r || !r->hwnd || !r->object || !IsWindow(r->hwnd))
        return 0;
    const HWND old_window = r->hwnd;
    const bool had_focus = focus_inside(old_window);
    HWND parent = GetParent(old_window);
    HWND before = GetWindow(old_window, GW_HWNDPREV);
    const std::vector<char> typed = window_text(old_window);
    CTLDATA copy = fresh_copy(r);
    if (!FN_FieldFill(s, &copy)) {
        FN_CtlFreeKindData(s, &copy);
        return 0;
    }
    const LONG id = GetWindowLongA(old_window, GWL_ID);
    detach_old(s, r);
    FN_CtlFreeKindData(s, r);
    drop_button_theme(r);
    // The old record keeps nothing the fill made anew; the copy is the record from here on.
    DestroyWindow(old_window);
    r->hwnd = nullptr;
    if (!FN_CtlCreate(s, &copy, parent)) {
        // No window to fall back on: the record keeps its object and resources, without a window.
        *r = copy;
        r->hwnd = nullptr;
        return 0;
    }
    SetWindowPos(copy.hwnd, before ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowTextA(copy.hwnd, typed.data());
    const bool visible = (copy.style & WS_VISIBLE) != 0;
    *r = copy;
    attach_control_record(r->hwnd, r);
    if (r->object)
        set_object_long_field(r->object, 0, reinterpret_cast<long>(r->hwnd));
    replace_references(r, old_window, r->hwnd);
    FN_CtlSubclass(s, r);
    SetWindowLongA(r->hwnd, GWL_ID, id);
    if (had_focus)
        give_focus(r);
    if (visible)
        UpdateWindow(r->hwnd);
    if (r->tab_order && r->owner_window)
        FN_WndBuildTabOrder(s, r->owner_window);
    return 1;
}

long QWAPI FN_CtlRebuild(obthis* s, CTLDATA* r)
{
    if (!s || !r || !r->hwnd || !r->object || !IsWindow(r->hwnd))
        return 0;
    const unsigned short code = code_of(r);
    if (code == FN_CLASS_MULTILINE_EDIT || code == FN_CLASS_EDIT_MASK)
        return FN_CtlRebuildInPlace(s, r);
    const HWND old_window = r->hwnd;
    const bool had_focus = focus_inside(old_window);
    HWND parent = GetParent(old_window);
    // 1. The copy filled from the object and made hidden under the same parent.
    CTLDATA copy = fresh_copy(r);
    if (!FN_FieldFill(s, &copy)) {
        FN_CtlFreeKindData(s, &copy);
        return 0;
    }
    const bool visible = (copy.style & WS_VISIBLE) != 0;
    copy.style &= ~static_cast<DWORD>(WS_VISIBLE);
    copy.hwnd = nullptr;
    // 2. Failure leaves the old control as it was.
    if (!FN_CtlCreate(s, &copy, parent)) {
        FN_CtlFreeKindData(s, &copy);
        return 0;
    }
    // 3. What the old window holds that the fields do not.
    if (is_list_box(code)) {
        copy_items(old_window, copy.hwnd, kListBox, true);
        if (copy.style & WS_HSCROLL)
            FN_ListBoxSetExtent(s, &copy);
    } else if (is_drop_down(code)) {
        copy_items(old_window, copy.hwnd, kComboBox, false);
        reselect_text(old_window, &copy);
    } else if (code == FN_CLASS_RADIO_BUTTON && r->runtime_data && copy.runtime_data) {
        memcpy(copy.runtime_data, r->runtime_data, 4 * sizeof(long));
        // A button its group checks keeps the plain look the grouping gave it.
        const LONG old_style = GetWindowLongA(old_window, GWL_STYLE);
        SetWindowLongA(copy.hwnd, GWL_STYLE, (GetWindowLongA(copy.hwnd, GWL_STYLE) & ~0x0F) | (old_style & 0x0F));
        copy.style = (copy.style & ~0x0Fu) | (static_cast<DWORD>(old_style) & 0x0Fu);
    } else if (is_edit(code)) {
        SetWindowTextA(copy.hwnd, window_text(old_window).data());
    }
    // 4. Behind the old window, with its id.
    SetWindowPos(copy.hwnd, old_window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const LONG id = GetWindowLongA(old_window, GWL_ID);
    SetWindowLongA(copy.hwnd, GWL_ID, id);
    // 5. The old window let go.
    detach_old(s, r);
    // 6. The new record over the old one.
    take_over(s, r, copy, old_window, id, visible);
    if (had_focus)
        give_focus(r);
    DestroyWindow(old_window);
    finish(s, r);
    return 1;
}

HWND QWAPI FN_CtlRecreate(obthis* s, HWND window)
{
    try {
        CTLDATA* r = FN_CtlFromHwnd(window);
        if (!r)
            return nullptr;
        FN_CtlRebuild(s ? s : r->session, r);
        return r->hwnd;
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
