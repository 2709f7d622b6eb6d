// What the windows of the layer do that dialogs would otherwise do: radio buttons numbered into
// groups by the group boxes they lie in (arrows move within a group, a click checks the button
// and clears the rest of its group), and mnemonics (a control's accelerator, or the character
// after the first "&" of its text, takes the focus, and buttons are pressed), and Ctrl-Tab
// flipping the pages of the tab control a control lies in (the selection through the tab rows of
// the layer's hooks).
//
// Relies on the layer's records (the radio buttons' run-time data: group box, first and last id)
// and the deferred sends of windows/events.
#include "windows/procedure/window_record.h"

#include <ctype.h>
#include <string.h>

#include <vector>

#include "controls/controls.h"
#include "objects/instances/local/local.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

constexpr unsigned long kAutomaticField = 26;

// A radio button's run-time data.
struct RadioData {
    HWND group_box;
    long first_id, last_id;
    long reserved;
};
static_assert(sizeof(RadioData) == 16, "a radio button's run-time data is four words");

unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }
RadioData* radio_of(const CTLDATA* r)
{
    return r && code_of(r) == FN_CLASS_RADIO_BUTTON ? static_cast<RadioData*>(r->runtime_data) : nullptr;
}

RECT window_rect(HWND window)
{
    RECT box = {};
    GetWindowRect(window, &box);
    return box;
}

// The group box among the children whose rectangle holds the button's top-left corner and whose
// left edge lies nearest to the button's (the first on a tie); null for none.
HWND group_box_of(CTLDATA* first, const CTLDATA* button)
{
    const RECT b = window_rect(button->hwnd);
    const POINT corner = {b.left, b.top};
    HWND best = nullptr;
    long distance = 0;
    for (CTLDATA* r = first; r; r = r->next_sibling) {
        if (code_of(r) != FN_CLASS_GROUP_BOX || !r->hwnd)
            continue;
        const RECT box = window_rect(r->hwnd);
        if (!PtInRect(&box, corner))
            continue;
        const long d = labs(b.left - box.left);
        if (!best || d < distance) {
            best = r->hwnd;
            distance = d;
        }
    }
    return best;
}

bool automatic(const CTLDATA* r) { return r->object && ob_get_int_field(r->session, r->object, kAutomaticField) != 0; }

bool usable(HWND window) { return window && IsWindowEnabled(window) && IsWindowVisible(window); }

// The exchange sort of the numbering: a pair changes places when the later one `before`s the
// earlier.
template <class Before>
void exchange_sort(std::vector<CTLDATA*>& a, size_t from, size_t to, Before before)
{
    for (size_t i = from; i < to; ++i)
        for (size_t j = i + 1; j < to; ++j)
            if (before(a[j], a[i]))
                std::swap(a[i], a[j]);
}

long x_of(const CTLDATA* r) { return window_rect(r->hwnd).left; }
long y_of(const CTLDATA* r) { return window_rect(r->hwnd).top; }

// The children a mnemonic search walks: the parent record's, descending into user objects and
// tabs.
template <class Visit>
long walk_controls(CTLDATA* first, Visit&& visit)
{
    for (CTLDATA* r = first; r; r = r->next_sibling) {
        if (!r->hwnd || r->kind == FN_KIND_DRAWING || !usable(r->hwnd))
            continue;
        if (const long taken = visit(r))
            return taken;
        const unsigned short code = code_of(r);
        if (code == FN_CLASS_USER_OBJECT || code == FN_CLASS_TAB)
            if (const long taken = walk_controls(r->first_child, visit))
                return taken;
    }
    return 0;
}

bool takes_ampersand_mnemonic(unsigned short code)
{
    switch (code) {
    case FN_CLASS_STATIC_TEXT:
    case FN_CLASS_CHECK_BOX:
    case FN_CLASS_COMMAND_BUTTON:
    case FN_CLASS_GROUP_BOX:
    case FN_CLASS_RADIO_BUTTON:
    case FN_CLASS_STATIC_HYPERLINK:
    case FN_CLASS_PICTURE_BUTTON: return true;
    default: return false;
    }
}

// The character after the first "&" of a text, lower-cased; 0 for none.
int ampersand_character(const char* text)
{
    const char* amp = text ? strchr(text, '&') : nullptr;
    return amp && amp[1] ? tolower(static_cast<unsigned char>(amp[1])) : 0;
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

namespace qw::windows {
namespace {

unsigned short class_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }

// The first tab control of a record chain in order, descending into user objects only.
CTLDATA* first_tab_control(CTLDATA* r)
{
    for (; r; r = r->next_sibling) {
        if (class_of(r) == FN_CLASS_TAB)
            return r;
        if (class_of(r) == FN_CLASS_USER_OBJECT)
            if (CTLDATA* tab = first_tab_control(r->first_child))
                return tab;
    }
    return nullptr;
}

}  // namespace
}  // namespace qw::windows

extern "C" {

void QWAPI FN_RadioGroupsBuild(HWND parent)
{
    CTLDATA* owner = FN_CtlFromHwnd(parent);
    if (!owner)
        return;
    std::vector<CTLDATA*> radios;
    for (CTLDATA* r = owner->first_child; r; r = r->next_sibling) {
        RadioData* rd = radio_of(r);
        if (!rd || !r->hwnd)
            continue;
        rd->group_box = group_box_of(owner->first_child, r);
        rd->first_id = rd->last_id = -1;
        radios.push_back(r);
    }
    const auto box = [](const CTLDATA* r) { return reinterpret_cast<ULONG_PTR>(radio_of(r)->group_box); };
    exchange_sort(radios, 0, radios.size(), [&](const CTLDATA* later, const CTLDATA* earlier) { return box(later) > box(earlier); });
    for (size_t start = 0; start < radios.size();) {
        size_t end = start + 1;
        while (end < radios.size() && box(radios[end]) == box(radios[start]))
            ++end;
        exchange_sort(radios, start, end, [](const CTLDATA* later, const CTLDATA* earlier) { return x_of(later) > x_of(earlier); });
        exchange_sort(radios, start, end, [](const CTLDATA* later, const CTLDATA* earlier) {
            return y_of(later) > y_of(earlier) && x_of(later) >= x_of(earlier);
        });
        start = end;
    }
    // The boxed groups, numbered from the end of the array.
    long n = 0, group_start = 1;
    HWND previous = nullptr;
    for (size_t k = radios.size(); k-- > 0;) {
        RadioData* rd = radio_of(radios[k]);
        if (!rd->group_box)
            continue;
        if (previous && previous != rd->group_box)
            group_start = n + 1;
        ++n;
        rd->first_id = group_start;
        SetWindowLongA(radios[k]->hwnd, GWL_ID, n);
        for (CTLDATA* other : radios)
            if (RadioData* od = radio_of(other); od->first_id != -1 && od->group_box == rd->group_box)
                od->last_id = n;
        previous = rd->group_box;
    }
    // Automatic buttons are checked by FN_RadioCheck once there are groups.
    for (CTLDATA* r : radios) {
        if (!automatic(r))
            continue;
        if (n > 0)
            r->style = (r->style & ~0x09u) | 0x04u;
        SetWindowLongA(r->hwnd, GWL_STYLE, static_cast<LONG>(r->style));
    }
    // The buttons outside every group box form one more group.
    const long first_loose = n + 1;
    for (size_t k = radios.size(); k-- > 0;) {
        RadioData* rd = radio_of(radios[k]);
        if (rd->group_box)
            continue;
        rd->first_id = first_loose;
        SetWindowLongA(radios[k]->hwnd, GWL_ID, ++n);
    }
    for (CTLDATA* r : radios)
        if (RadioData* rd = radio_of(r); !rd->group_box)
            rd->last_id = n;
}

long QWAPI FN_RadioCheck(CTLDATA* button, long flag)
{
    RadioData* rd = radio_of(button);
    if (!flag || !rd || rd->first_id < 0 || !button->hwnd)
        return 0;
    HWND parent = GetParent(button->hwnd);
    long checked = 0;
    for (long id = rd->first_id; id <= rd->last_id; ++id) {
        CTLDATA* r = FN_CtlFromHwnd(GetDlgItem(parent, id));
        if (!r || !radio_of(r) || !automatic(r))
            continue;
        const bool self = r == button;
        SendMessageA(r->hwnd, BM_SETCHECK, self ? BST_CHECKED : BST_UNCHECKED, 0);
        checked |= self ? 1 : 0;
    }
    return checked;
}

HWND QWAPI FN_RadioArrow(HWND parent, long key, CTLDATA* button)
{
    RadioData* rd = radio_of(button);
    if (!rd || rd->first_id < 0 || rd->last_id < 0 || !button->hwnd)
        return nullptr;
    const long step = key == VK_RIGHT || key == VK_DOWN ? 1 : -1;
    const long own = GetDlgCtrlID(button->hwnd);
    const long end = step > 0 ? rd->last_id : rd->first_id;
    for (long id = own + step; step > 0 ? id <= end : id >= end; id += step)
        if (HWND w = GetDlgItem(parent, id); usable(w))
            return w;
    // Around the end of the group, up to the button itself.
    for (long id = step > 0 ? rd->first_id : rd->last_id; id != own; id += step)
        if (HWND w = GetDlgItem(parent, id); usable(w))
            return w;
    return nullptr;
}

void QWAPI FN_RadioGroupFocus(HWND group_box)
{
    CTLDATA* owner = FN_CtlFromHwnd(GetParent(group_box));
    for (CTLDATA* r = owner ? owner->first_child : nullptr; r; r = r->next_sibling) {
        RadioData* rd = radio_of(r);
        if (!rd || rd->group_box != group_box || rd->first_id < 0)
            continue;
        HWND parent = GetParent(group_box);
        HWND target = GetDlgItem(parent, rd->first_id);
        for (long id = rd->first_id; id <= rd->last_id; ++id)
            if (HWND w = GetDlgItem(parent, id); w && SendMessageA(w, BM_GETCHECK, 0, 0) == BST_CHECKED)
                target = w;
        if (target)
            SetFocus(target);
        return;
    }
}

long QWAPI FN_MnemonicKey(HWND control, long character)
{
    CTLDATA* r = FN_CtlFromHwnd(control);
    CTLDATA* owner = r ? FN_CtlFromHwnd(r->owner_window ? r->owner_window : control) : nullptr;
    if (!owner)
        return 0;
    const int wanted = tolower(character & 0xFF);
    if (wanted == ' ' || wanted == 0)
        return 0;
    // A control's own accelerator first, then the "&" of a text.
    const long by_accelerator = walk_controls(owner->first_child, [&](CTLDATA* c) -> long {
        if (c->accelerator && tolower(c->accelerator & 0xFF) == wanted) {
            SetFocus(c->hwnd);
            return 1;
        }
        return 0;
    });
    if (by_accelerator)
        return by_accelerator;
    return walk_controls(owner->first_child, [&](CTLDATA* c) -> long {
        const unsigned short code = code_of(c);
        if (!takes_ampersand_mnemonic(code) || ampersand_character(c->text) != wanted)
            return 0;
        SetFocus(c->hwnd);
        if (code != FN_CLASS_GROUP_BOX && code != FN_CLASS_RADIO_BUTTON) {
            FN_DeferSendMessage(c->hwnd, WM_KEYDOWN, VK_SPACE, 0);
            FN_DeferSendMessage(c->hwnd, WM_KEYUP, VK_SPACE, 0);
        }
        return 1;
    });
}


long QWAPI FN_TabCycle(CTLDATA* control)
{
    // The window or tab control the control lies in.
    CTLDATA* r = control;
    while (r && class_of(r) != FN_CLASS_WINDOW && class_of(r) != FN_CLASS_TAB)
        r = r->hwnd ? FN_CtlFromHwnd(GetParent(r->hwnd)) : nullptr;
    // A window: its first tab control, among its controls and those of its user objects.
    if (r && class_of(r) == FN_CLASS_WINDOW)
        r = first_tab_control(r->first_child);
    if (!r || !r->hwnd)
        return 0;
    const long current = static_cast<long>(SendMessageA(r->hwnd, TCM_GETCURSEL, 0, 0));
    const long count = static_cast<long>(SendMessageA(r->hwnd, TCM_GETITEMCOUNT, 0, 0));
    if (count < 2)
        return 0;
    const long step = (GetKeyState(VK_SHIFT) & 0x8000) ? count - 1 : 1;
    long k = current < 0 ? 0 : current;
    for (long tries = 0; tries <= count; ++tries) {
        k = (k + step) % count;
        QWTCITEM item = {};
        item.mask = QWTCIF_VISIBLE | QWTCIF_DISABLED;
        if (SendMessageA(r->hwnd, TCM_GETITEMA, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&item)) &&
            item.visible && !item.disabled) {
            if (const auto select = fn_layer_hooks().tab_set_cur_sel)
                select(r->session, r, k);
            break;
        }
    }
    return 1;
}

}  // extern "C"
