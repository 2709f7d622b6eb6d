// The list box built-ins (list boxes and picture list boxes): items added, inserted, found,
// selected, deleted and read with the platform's 1-based indexes, the selection read back by
// scanning the items' selection states, so that single and multiple selection answer alike.
// Relies on the control call of this folder, the list box messages and fnSelectItemArg.
#include "builtins/controls/control_builtins.h"
#include "builtins/controls/control_call.h"

namespace qw::builtins::controls {

namespace {

bool sorted(const Control& c) { return (c.style() & LBS_SORT) != 0; }
bool multiple(const Control& c) { return (c.style() & LBS_MULTIPLESEL) != 0; }

// An index the list box answered, as the script sees it: + 1, -1 for an error.
long position(LRESULT answer) { return answer >= 0 ? static_cast<long>(answer) + 1 : -1; }

// The first selected item, -1 for none.
long first_selected(const Control& c)
{
    const LRESULT count = c.send(LB_GETCOUNT);
    for (LRESULT k = 0; k < count; ++k)
        if (c.send(LB_GETSEL, static_cast<WPARAM>(k)) > 0)
            return static_cast<long>(k);
    return -1;
}

// The four built-ins that raise 20502 without an object to call them on.
bool no_object(const Control& c)
{
    if (c.object)
        return false;
    rt_error(c.s, kErrNullObject);
    return true;
}

}  // namespace

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnLISTAddItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const std::string item = a.text();
    if (a.null())
        return return_int(s, 0, true);
    return return_int(s, c.record ? position(c.send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()))) : -1,
                      false);
}

long QWAPI fnLISTDeleteItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    return return_int(s, c.record ? static_cast<long>(c.send(LB_DELETESTRING, static_cast<WPARAM>(index - 1))) : -1,
                      false);
}

long QWAPI fnLISTFindItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const std::string text = a.text();
    const long start = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    return return_int(s,
                      c.record ? position(c.send(LB_FINDSTRING, static_cast<WPARAM>(start - 1),
                                                 reinterpret_cast<LPARAM>(text.c_str())))
                               : -1,
                      false);
}

long QWAPI fnLISTInsertItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const std::string item = a.text();
    const long index = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    if (!c.record)
        return return_int(s, -1, false);
    const LPARAM text = reinterpret_cast<LPARAM>(item.c_str());
    const LRESULT made = sorted(c) ? c.send(LB_ADDSTRING, 0, text) : c.send(LB_INSERTSTRING, static_cast<WPARAM>(index - 1), text);
    return return_int(s, position(made), false);
}

long QWAPI fnLISTReset(obthis* s, unsigned long)
{
    Control c(s);
    return return_int(s, c.record && c.send(LB_RESETCONTENT) != LB_ERR ? 1 : -1, false);
}

long QWAPI fnSelectedIndex(obthis* s, unsigned long)
{
    Control c(s);
    if (no_object(c))
        return return_int(s, -1, false);
    const long k = c.record ? first_selected(c) : -1;
    return return_int(s, k >= 0 ? k + 1 : -1, false);
}

long QWAPI fnSelectedItem(obthis* s, unsigned long)
{
    Control c(s);
    const long k = c.record ? first_selected(c) : -1;
    if (k < 0)
        return return_string(s, "", false);
    return return_owned_string(s, item_text(s, c.hwnd(), LB_GETTEXTLEN, LB_GETTEXT, static_cast<WPARAM>(k)), false);
}

long QWAPI fnLISTSelectItem(obthis* s, unsigned long argc)
{
    Control c(s);
    void* value = nullptr;
    long null = 0;
    const bool by_text = fnSelectItemArg(s, &value, &null) == 1;
    Args a(s);
    const long start = by_text && argc > 1 ? a.int_() : 0;
    if (null || a.null())
        return return_int(s, 0, true);
    if (!c.record)
        return return_int(s, -1, false);
    if (by_text) {
        const LRESULT found = value ? c.send(LB_SELECTSTRING, static_cast<WPARAM>(start - 1), reinterpret_cast<LPARAM>(value)) : LB_ERR;
        return return_int(s, found >= 0 ? static_cast<long>(found) + 1 : 0, false);
    }
    if (multiple(c))
        return return_int(s, -1, false);
    const LRESULT selected = c.send(LB_SETCURSEL, static_cast<WPARAM>(reinterpret_cast<long>(value) - 1));
    return return_int(s, selected >= 0 ? static_cast<long>(selected) + 1 : 0, false);
}

long QWAPI fnSetState(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    const bool selected = a.bool_();
    if (a.null())
        return return_int(s, 0, true);
    // A list box with single selection refuses LB_SETSEL; the answer does not rest on the control
    // telling so.
    const bool done = c.record && (c.style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) &&
                      c.send(LB_SETSEL, selected ? TRUE : FALSE, static_cast<LPARAM>(index - 1)) != LB_ERR;
    return return_int(s, done ? 1 : -1, false);
}

long QWAPI fnSetTop(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    if (no_object(c))
        return return_int(s, -1, false);
    const bool done = c.record && c.send(LB_SETTOPINDEX, static_cast<WPARAM>(index - 1)) != LB_ERR;
    return return_int(s, done ? 1 : -1, false);
}

long QWAPI fnState(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    if (no_object(c))
        return return_int(s, -1, false);
    const LRESULT state = c.record && index > 0 ? c.send(LB_GETSEL, static_cast<WPARAM>(index - 1)) : LB_ERR;
    return return_int(s, state < 0 ? -1 : state > 0 ? 1 : 0, false);
}

long QWAPI fnLISTText(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    if (a.null())
        return return_string(s, nullptr, true);
    if (!c.record || index < 1)
        return return_string(s, "", false);
    return return_owned_string(s, item_text(s, c.hwnd(), LB_GETTEXTLEN, LB_GETTEXT, static_cast<WPARAM>(index - 1)),
                               false);
}

long QWAPI fnTop(obthis* s, unsigned long)
{
    Control c(s);
    if (no_object(c))
        return return_int(s, -1, false);
    return return_int(s, c.record ? position(c.send(LB_GETTOPINDEX)) : -1, false);
}

long QWAPI fnLISTTotalItems(obthis* s, unsigned long)
{
    Control c(s);
    return return_int(s, c.record ? static_cast<long>(c.send(LB_GETCOUNT)) : -1, false);
}

long QWAPI fnTotalSelected(obthis* s, unsigned long)
{
    Control c(s);
    return return_int(s, c.record ? static_cast<long>(c.send(LB_GETSELCOUNT)) : -1, false);
}

}  // extern "C"
