/* The edit-control routines of the script: they ask the grid window for the edit control of the
 * current column (grid message 0x549) and talk to it with the standard edit messages; positions
 * are 1-based offsets of the control's text, lines 1-based. A grid without a window or without an
 * edit control gives the routine's failure value. */
#include <string.h>
#include "controls/theme/theme.h"
#include "grid/data/routines.h"

namespace qw::grid::data {

namespace {

constexpr UINT kMsgGetEditWindow = 0x549;

HWND editOf(RF_INSTANCE* g)
{
    return g->hwnd ? reinterpret_cast<HWND>(rfSendMessage(g->hwnd, kMsgGetEditWindow, 0, 0)) : nullptr;
}

struct Selection {
    long start;
    long end;
};
/* Selections and line lengths are byte offsets of the text, as the routines' texts are bytes: an
 * edit control of a multibyte code page that counts characters is read and set through the
 * controls' conversions (QWXPGetSel, QWXPSetSel, QWXPLineLength). */
Selection selectionOf(HWND edit)
{
    DWORD start = 0, end = 0;
    QWXPGetSel(edit, &start, &end);
    return {static_cast<long>(start), static_cast<long>(end)};
}

/* The edit selection of the presentation: from start to end. */
void selectEditText(HWND edit, long start, long end) { QWXPSetSel(edit, static_cast<int>(start), static_cast<int>(end)); }

/* Sends message to the edit control after reading the selection; the selection's length. */
long onSelection(RF_INSTANCE* g, UINT message)
{
    HWND edit = editOf(g);
    if (!edit)
        return -1;
    Selection s = selectionOf(edit);
    SendMessageA(edit, message, 0, 0);
    return s.end - s.start;
}

char* poolText(RF_INSTANCE* g, size_t size)
{
    auto* text = static_cast<char*>(qwstg_alc(g->stg, size, g->stg_pool));
    if (text)
        text[0] = 0;
    return text;
}

} // namespace

long rw_edit_clear(RF_INSTANCE* g, RoutineCall&) { return onSelection(g, WM_CLEAR); }
long rw_edit_copy(RF_INSTANCE* g, RoutineCall&) { return onSelection(g, WM_COPY); }
long rw_edit_cut(RF_INSTANCE* g, RoutineCall&) { return onSelection(g, WM_CUT); }

long rw_edit_paste(RF_INSTANCE* g, RoutineCall&)
{
    HWND edit = editOf(g);
    if (!edit)
        return -1;
    long before = selectionOf(edit).start;
    SendMessageA(edit, WM_PASTE, 0, 0);
    return selectionOf(edit).start - before;
}

long rw_edit_replace_text(RF_INSTANCE* g, RoutineCall& c)
{
    HWND edit = editOf(g);
    const char* text = reinterpret_cast<const char*>(c.arg[0]);
    if (!edit || !text)
        return -1;
    SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(edit, EM_SETMODIFY, 1, 0);
    InvalidateRect(g->hwnd, nullptr, TRUE);
    return static_cast<long>(strlen(text));
}

long rw_edit_scroll(RF_INSTANCE* g, RoutineCall& c)
{
    HWND edit = editOf(g);
    if (!edit || !(GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE))
        return -1;
    SendMessageA(edit, EM_LINESCROLL, 0, c.arg[0]);
    return static_cast<long>(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
}

long rw_edit_select_text(RF_INSTANCE* g, RoutineCall& c)
{
    HWND edit = editOf(g);
    if (!edit)
        return -1;
    long start = c.arg[0] - 1;
    selectEditText(edit, start, start + c.arg[1]);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    Selection s = selectionOf(edit);
    return s.end - s.start;
}

long rw_edit_undo(RF_INSTANCE* g, RoutineCall&)
{
    HWND edit = editOf(g);
    if (!edit || !SendMessageA(edit, EM_CANUNDO, 0, 0))
        return -1;
    SendMessageA(edit, EM_UNDO, 0, 0);
    return 1;
}

long rw_edit_can_undo(RF_INSTANCE* g, RoutineCall&)
{
    HWND edit = editOf(g);
    return edit && SendMessageA(edit, EM_CANUNDO, 0, 0) ? 1 : 0;
}

long rw_edit_line_count(RF_INSTANCE* g, RoutineCall&)
{
    HWND edit = editOf(g);
    if (!edit)
        return -1;
    if (!SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0))
        return 0;
    return static_cast<long>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
}

long rw_edit_position(RF_INSTANCE* g, RoutineCall&)
{
    HWND edit = editOf(g);
    return edit ? selectionOf(edit).start + 1 : -1;
}

long rw_edit_selected_start(RF_INSTANCE* g, RoutineCall& c) { return rw_edit_position(g, c); }

long rw_edit_selected_length(RF_INSTANCE* g, RoutineCall&)
{
    HWND edit = editOf(g);
    if (!edit)
        return -1;
    Selection s = selectionOf(edit);
    return s.end - s.start;
}

long rw_edit_selected_line(RF_INSTANCE* g, RoutineCall&)
{
    HWND edit = editOf(g);
    return edit ? static_cast<long>(SendMessageA(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)) + 1 : -1;
}

long rw_edit_selected_text(RF_INSTANCE* g, RoutineCall&)
{
    HWND edit = editOf(g);
    if (!edit)
        return 0;
    int length = GetWindowTextLengthA(edit);
    char* text = poolText(g, static_cast<size_t>(length) + 1);
    Selection s = selectionOf(edit);
    char* selected = text && s.end >= s.start ? poolText(g, static_cast<size_t>(s.end - s.start) + 1) : nullptr;
    if (selected) {
        GetWindowTextA(edit, text, length + 1);
        if (s.end <= length)
            memcpy(selected, text + s.start, static_cast<size_t>(s.end - s.start));
        selected[s.end - s.start] = 0;
    }
    qwstg_fee(g->stg, text);
    return reinterpret_cast<long>(selected);
}

long rw_edit_text_line(RF_INSTANCE* g, RoutineCall&)
{
    HWND edit = editOf(g);
    if (!edit)
        return 0;
    long start = selectionOf(edit).start;
    selectEditText(edit, start, start);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    long n = QWXPLineLength(edit, -1);
    /* EM_GETLINE reads the buffer's size from its first word */
    char* line = poolText(g, static_cast<size_t>(n) + 2);
    if (line) {
        *reinterpret_cast<WORD*>(line) = static_cast<WORD>(n + 1);
        long index = static_cast<long>(SendMessageA(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
        long copied = static_cast<long>(SendMessageA(edit, EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line)));
        line[copied >= 0 && copied <= n ? copied : 0] = 0;
    }
    selectEditText(edit, start, start);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    return reinterpret_cast<long>(line);
}

} // namespace qw::grid::data
