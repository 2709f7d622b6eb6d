// The edit built-ins of single-line edits, multi-line edits and edit masks: cut, copy, paste,
// clear and undo, the selection and the caret position, lines, scrolling and replacing text.
// Positions and lengths are bytes of the ANSI text, positions counted from 1; the selection goes
// through the byte helpers of the shared theme source, which convert where the control counts
// characters.
// Relies on the control call of this folder, the edit control messages and the theme source's
// selection and line helpers.
#include "builtins/controls/control_builtins.h"
#include "builtins/controls/control_call.h"

#include <string.h>

#include <vector>

#include "controls/theme/theme.h"

namespace qw::builtins::controls {

namespace {

// TextLine's buffer: at least this many bytes; its first 16 bits hold its size for EM_GETLINE.
constexpr size_t kLineBufferMinimum = 2;
constexpr unsigned long kLineSizeCap = 0xFFFF;

struct Selection {
    DWORD start = 0, end = 0;
};

Selection selection_of(HWND edit)
{
    Selection sel;
    QWXPGetSel(edit, &sel.start, &sel.end);
    return sel;
}

// Clear, Copy and Cut: the length of the selection the message worked on.
long on_selection(obthis* s, UINT message)
{
    Control c(s);
    if (!c.record)
        return return_long(s, -1, false);
    const Selection sel = selection_of(c.hwnd());
    c.send(message);
    return return_long(s, static_cast<long>(sel.end - sel.start), false);
}

// The caret put at the selection's start for the work on its line, the selection given back after.
class AtSelectionStart {
public:
    explicit AtSelectionStart(HWND edit) : edit_(edit), sel_(selection_of(edit))
    {
        QWXPSetSel(edit_, static_cast<int>(sel_.start), static_cast<int>(sel_.start));
        SendMessageA(edit_, EM_SCROLLCARET, 0, 0);
    }
    ~AtSelectionStart()
    {
        QWXPSetSel(edit_, static_cast<int>(sel_.start), static_cast<int>(sel_.end));
        SendMessageA(edit_, EM_SCROLLCARET, 0, 0);
    }
    AtSelectionStart(const AtSelectionStart&) = delete;
    AtSelectionStart& operator=(const AtSelectionStart&) = delete;

private:
    HWND edit_;
    Selection sel_;
};

std::vector<char> window_text(HWND window)
{
    const int length = GetWindowTextLengthA(window);
    std::vector<char> text(static_cast<size_t>(length) + 1, 0);
    GetWindowTextA(window, text.data(), length + 1);
    return text;
}

}  // namespace

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnEDITCanUndo(obthis* s, unsigned long)
{
    Control c(s);
    return return_bool(s, c.record && c.send(EM_CANUNDO) != 0, false);
}

long QWAPI fnEDITClear(obthis* s, unsigned long) { return on_selection(s, WM_CLEAR); }
long QWAPI fnEDITCopy(obthis* s, unsigned long) { return on_selection(s, WM_COPY); }
long QWAPI fnEDITCut(obthis* s, unsigned long) { return on_selection(s, WM_CUT); }

long QWAPI fnEDITLineCount(obthis* s, unsigned long)
{
    Control c(s);
    if (!c.record)
        return return_long(s, -1, false);
    return return_long(s, GetWindowTextLengthA(c.hwnd()) == 0 ? 0 : static_cast<long>(c.send(EM_GETLINECOUNT)), false);
}

long QWAPI fnEDITLineLength(obthis* s, unsigned long)
{
    Control c(s);
    if (!c.record)
        return return_long(s, -1, false);
    AtSelectionStart caret(c.hwnd());
    return return_long(s, QWXPLineLength(c.hwnd(), -1), false);
}

long QWAPI fnEDITPaste(obthis* s, unsigned long)
{
    Control c(s);
    if (!c.record)
        return return_long(s, -1, false);
    const DWORD before = selection_of(c.hwnd()).start;
    c.send(WM_PASTE);
    return return_long(s, static_cast<long>(selection_of(c.hwnd()).start - before), false);
}

long QWAPI fnEDITPosition(obthis* s, unsigned long)
{
    Control c(s);
    return return_long(s, c.record ? static_cast<long>(selection_of(c.hwnd()).start) + 1 : -1, false);
}

long QWAPI fnEDITReplaceText(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const std::string text = a.text();
    if (a.null())
        return return_long(s, 0, true);
    if (!c.record)
        return return_long(s, -1, false);
    c.send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    c.send(EM_SETMODIFY, TRUE);
    return return_long(s, static_cast<long>(text.size()), false);
}

long QWAPI fnEDITScroll(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long lines = a.long_();
    if (a.null())
        return return_long(s, 0, true);
    if (!c.record || !(c.style() & ES_MULTILINE))
        return return_long(s, -1, false);
    c.send(EM_LINESCROLL, 0, lines);
    return return_long(s, static_cast<long>(c.send(EM_GETFIRSTVISIBLELINE)), false);
}

long QWAPI fnEDITSelectedLength(obthis* s, unsigned long)
{
    Control c(s);
    if (!c.record)
        return return_long(s, -1, false);
    const Selection sel = selection_of(c.hwnd());
    return return_long(s, static_cast<long>(sel.end - sel.start), false);
}

long QWAPI fnEDITSelectedLine(obthis* s, unsigned long)
{
    Control c(s);
    return return_long(s, c.record ? static_cast<long>(c.send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1))) + 1 : -1,
                       false);
}

long QWAPI fnEDITSelectedStart(obthis* s, unsigned long) { return fnEDITPosition(s, 0); }

long QWAPI fnEDITSelectedText(obthis* s, unsigned long)
{
    Control c(s);
    if (!c.record)
        return return_string(s, "", false);
    std::vector<char> text = window_text(c.hwnd());
    const Selection sel = selection_of(c.hwnd());
    const size_t size = strlen(text.data());
    const size_t end = sel.end < size ? sel.end : size, start = sel.start < end ? sel.start : end;
    return return_string_n(s, text.data() + start, end - start, false);
}

long QWAPI fnEDITSelectText(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const unsigned long start = a.ulong_();
    const unsigned long length = a.ulong_();
    if (a.null())
        return return_long(s, 0, true);
    if (!c.record)
        return return_long(s, -1, false);
    QWXPSetSel(c.hwnd(), static_cast<int>(start - 1), static_cast<int>(start - 1 + length));
    c.send(EM_SCROLLCARET);
    const Selection sel = selection_of(c.hwnd());
    return return_long(s, static_cast<long>(sel.end - sel.start), false);
}

long QWAPI fnEDITTextLine(obthis* s, unsigned long)
{
    Control c(s);
    if (!c.record)
        return return_string(s, "", false);
    AtSelectionStart caret(c.hwnd());
    const int length = QWXPLineLength(c.hwnd(), -1);
    size_t size = static_cast<size_t>(length > 0 ? length : 0) + 1;
    if (size < kLineBufferMinimum)
        size = kLineBufferMinimum;
    char* line = new_result_text(s, size);
    if (!line)
        return return_string(s, "", false);
    const unsigned short room = static_cast<unsigned short>(size > kLineSizeCap ? kLineSizeCap : size);
    memcpy(line, &room, sizeof room);
    const LRESULT index = c.send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1));
    const LRESULT copied = c.send(EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line));
    line[copied > 0 && static_cast<size_t>(copied) < size ? copied : 0] = 0;
    return return_owned_string(s, line, false);
}

long QWAPI fnEDITUndo(obthis* s, unsigned long)
{
    Control c(s);
    const bool undone = c.record && c.send(EM_CANUNDO) && c.send(EM_UNDO);
    return return_long(s, undone ? 1 : -1, false);
}

}  // extern "C"
