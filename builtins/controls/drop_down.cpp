// The drop-down list built-ins (drop-down list boxes and drop-down picture list boxes): items with
// 1-based indexes, the selection of the edit part (CB_GETEDITSEL: the start in the low, the end in
// the high 16 bits, CB_ERR without an edit part) with cut, copy, paste and clear, the edit child's
// selected text and its replacement, and the horizontal extent the window layer asks for.
// Relies on the control call of this folder, the combo box messages, fnSelectItemArg and
// FN_CtlStoreText of the window layer, and the byte selection of the shared theme source.
#include "builtins/controls/control_builtins.h"
#include "builtins/controls/control_call.h"

#include <mbstring.h>
#include <string.h>

#include <vector>

#include "controls/theme/theme.h"
#include "foundation/foundation.h"

namespace qw::builtins::controls {

namespace {

constexpr const char* kEditClass = "edit";
// Class names are compared up to this many characters.
constexpr int kClassNameChars = 31;
// The selection field is this much higher than the picture.
constexpr int kSelectionFieldMargin = 4;

long position(LRESULT answer) { return answer >= 0 ? static_cast<long>(answer) + 1 : -1; }

// The edit part's selection, or false without an edit part.
bool edit_selection(const Control& c, long& start, long& end)
{
    const LRESULT sel = c.record ? c.send(CB_GETEDITSEL) : CB_ERR;
    if (sel == CB_ERR)
        return false;
    start = LOWORD(sel);
    end = HIWORD(sel);
    return true;
}

// Clear, Copy and Cut: the length of the selection the message worked on.
long on_selection(obthis* s, UINT message)
{
    Control c(s);
    long start = 0, end = 0;
    if (!edit_selection(c, start, end))
        return return_int(s, -1, false);
    c.send(message);
    return return_int(s, static_cast<short>(end - start), false);
}

}  // namespace

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

HWND QWAPI FN_FindChildByClass(HWND parent, const char* class_name)
{
    if (!parent || !class_name)
        return nullptr;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[kClassNameChars + 1] = {};
        GetClassNameA(child, name, sizeof name);
        const bool same = IsDBCS() ? _mbsicmp(reinterpret_cast<const unsigned char*>(name),
                                              reinterpret_cast<const unsigned char*>(class_name)) == 0
                                   : _stricmp(name, class_name) == 0;
        if (same)
            return child;
    }
    return nullptr;
}

void QWAPI FN_ComboSetExtent(obthis* s, CTLDATA* record)
{
    if (!s || !record || !record->hwnd)
        return;
    HWND window = record->hwnd;
    const LRESULT count = SendMessageA(window, CB_GETCOUNT, 0, 0);
    if (count <= 0)
        return;
    const bool picture = (record->class_code & 0xFFFF) == FN_CLASS_DROPDOWN_PICTURE_LIST;
    const long* sizes = static_cast<const long*>(record->runtime_data);
    const long picture_width = picture && sizes ? sizes[1] : 0, picture_height = picture && sizes ? sizes[2] : 0;
    if (picture && SendMessageA(window, CB_GETITEMHEIGHT, 0, 0) < picture_height) {
        SendMessageA(window, CB_SETITEMHEIGHT, 0, picture_height);
        SendMessageA(window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), picture_height + kSelectionFieldMargin);
    }
    HDC dc = GetDC(window);
    if (!dc)
        return;
    HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0)));
    long widest = 0;
    std::vector<char> text;
    for (LRESULT k = 0; k < count; ++k) {
        const LRESULT length = SendMessageA(window, CB_GETLBTEXTLEN, static_cast<WPARAM>(k), 0);
        if (length <= 0)
            continue;
        text.assign(static_cast<size_t>(length) + 1, 0);
        SendMessageA(window, CB_GETLBTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(text.data()));
        SIZE extent = {};
        GetTextExtentPointA(dc, text.data(), static_cast<int>(strlen(text.data())), &extent);
        if (extent.cx > widest)
            widest = extent.cx;
    }
    if (old_font)
        SelectObject(dc, old_font);
    ReleaseDC(window, dc);
    SendMessageA(window, CB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 2 + picture_width), 0);
}

long QWAPI fnCOMBOAddItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const std::string item = a.text();
    if (a.null())
        return return_int(s, 0, true);
    return return_int(s, c.record ? position(c.send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()))) : -1,
                      false);
}

long QWAPI fnCOMBOClear(obthis* s, unsigned long) { return on_selection(s, WM_CLEAR); }
long QWAPI fnCOMBOCopy(obthis* s, unsigned long) { return on_selection(s, WM_COPY); }
long QWAPI fnCOMBOCut(obthis* s, unsigned long) { return on_selection(s, WM_CUT); }

long QWAPI fnCOMBODeleteItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    return return_int(s, c.record ? static_cast<long>(c.send(CB_DELETESTRING, static_cast<WPARAM>(index - 1))) : -1,
                      false);
}

long QWAPI fnCOMBOFindItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const std::string text = a.text();
    const long start = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    return return_int(s,
                      c.record ? position(c.send(CB_FINDSTRING, static_cast<WPARAM>(start - 1),
                                                 reinterpret_cast<LPARAM>(text.c_str())))
                               : -1,
                      false);
}

long QWAPI fnCOMBOInsertItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const std::string item = a.text();
    const long index = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    return return_int(s,
                      c.record ? position(c.send(CB_INSERTSTRING, static_cast<WPARAM>(index - 1),
                                                 reinterpret_cast<LPARAM>(item.c_str())))
                               : -1,
                      false);
}

long QWAPI fnCOMBOPaste(obthis* s, unsigned long)
{
    Control c(s);
    long before = 0, end = 0;
    if (!edit_selection(c, before, end))
        return return_int(s, -1, false);
    c.send(WM_PASTE);
    long after = before;
    edit_selection(c, after, end);
    return return_int(s, static_cast<short>(after - before), false);
}

long QWAPI fnCOMBOPosition(obthis* s, unsigned long)
{
    Control c(s);
    long start = 0, end = 0;
    return return_int(s, edit_selection(c, start, end) ? start + 1 : -1, false);
}

long QWAPI fnCOMBOReplaceText(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const std::string text = a.text();
    if (a.null())
        return return_int(s, 0, true);
    HWND edit = c.record ? FN_FindChildByClass(c.hwnd(), kEditClass) : nullptr;
    if (!edit)
        return return_int(s, -1, false);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(edit, EM_SETMODIFY, TRUE, 0);
    return return_int(s, static_cast<long>(text.size()), false);
}

long QWAPI fnCOMBOReset(obthis* s, unsigned long)
{
    Control c(s);
    return return_int(s, c.record && c.send(CB_RESETCONTENT) != CB_ERR ? 1 : -1, false);
}

long QWAPI fnCOMBOSelectedLength(obthis* s, unsigned long)
{
    Control c(s);
    long start = 0, end = 0;
    return return_int(s, edit_selection(c, start, end) ? end - start : -1, false);
}

long QWAPI fnCOMBOSelectedStart(obthis* s, unsigned long)
{
    return fnCOMBOPosition(s, 0);
}

long QWAPI fnCOMBOSelectedText(obthis* s, unsigned long)
{
    Control c(s);
    HWND edit = c.record ? FN_FindChildByClass(c.hwnd(), kEditClass) : nullptr;
    if (!edit)
        return return_string(s, "", false);
    const int length = GetWindowTextLengthA(edit);
    std::vector<char> text(static_cast<size_t>(length) + 1, 0);
    GetWindowTextA(edit, text.data(), length + 1);
    DWORD start = 0, end = 0;
    QWXPGetSel(edit, &start, &end);
    const size_t size = strlen(text.data());
    if (end > size)
        end = static_cast<DWORD>(size);
    if (start > end)
        start = end;
    return return_string_n(s, text.data() + start, end - start, false);
}

long QWAPI fnCOMBOSelectItem(obthis* s, unsigned long argc)
{
    Control c(s);
    void* value = nullptr;
    long null = 0;
    const bool by_text = fnSelectItemArg(s, &value, &null) == 1;
    Args a(s);
    const long start = by_text && argc > 1 ? a.int_() : 0;
    if (null || a.null())
        return return_int(s, 0, true);
    if (!c.record || (by_text && !value))
        return return_int(s, -1, false);
    const LRESULT selected = by_text ? c.send(CB_SELECTSTRING, static_cast<WPARAM>(start - 1), reinterpret_cast<LPARAM>(value))
                                     : c.send(CB_SETCURSEL, static_cast<WPARAM>(reinterpret_cast<long>(value) - 1));
    if (selected != CB_ERR)
        return return_int(s, static_cast<long>(selected) + 1, false);
    const int length = GetWindowTextLengthA(c.hwnd());
    std::vector<char> text(static_cast<size_t>(length) + 1, 0);
    GetWindowTextA(c.hwnd(), text.data(), length + 1);
    FN_CtlStoreText(c.hwnd(), text.data());
    return return_int(s, 0, false);
}

long QWAPI fnCOMBOSelectText(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long start = a.int_();
    const long length = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    const bool done = c.record && c.send(CB_SETEDITSEL, 0, MAKELPARAM(start - 1, start + length - 1)) != CB_ERR;
    return return_int(s, done ? length : -1, false);
}

long QWAPI fnCOMBOText(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    if (a.null())
        return return_string(s, nullptr, true);
    if (!c.record || index < 1)
        return return_string(s, "", false);
    return return_owned_string(s, item_text(s, c.hwnd(), CB_GETLBTEXTLEN, CB_GETLBTEXT, static_cast<WPARAM>(index - 1)),
                               false);
}

long QWAPI fnCOMBOTotalItems(obthis* s, unsigned long)
{
    Control c(s);
    return return_int(s, c.record ? static_cast<long>(c.send(CB_GETCOUNT)) : -1, false);
}

}  // extern "C"
