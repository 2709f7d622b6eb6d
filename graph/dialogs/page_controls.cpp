/* The controls every page works with: texts and numbers of edits, lists whose items carry codes,
 * the notification answer; and the line-style lists of the axis pages, owner-drawn samples of the
 * graph's line styles. */
#include "graph/dialogs/dialogs.h"

#include <cstdlib>
#include <string>

namespace qw::graph {

namespace {

// Line names are consecutive: item data 1 to 5 uses strings 1700 to 1704, and data 0, the entry
// for no line, uses 1705.
enum : UINT { kFirstLineName = 1700, kNoLineName = 1705 };
constexpr int kLineStyles = 5;
const int kPenStyles[kLineStyles] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};

}  // namespace

// A missing control gives an empty string, and text longer than 1023 characters is cut.
std::string itemText(HWND page, int id)
{
    char text[1024] = "";
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
}

// Accepts digits alone, so "-5", "5 " and an empty edit fail and leave out unchanged. The limit of
// nine digits keeps the value at or below 999,999,999, which fits a 32-bit long.
bool readUnsigned(HWND page, int id, long* out)
{
    std::string text = itemText(page, id);
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *out = std::atol(text.c_str());
    return true;
}

void showNumber(HWND page, int id, long value) { SetDlgItemTextA(page, id, std::to_string(value).c_str()); }

void enable(HWND page, int id, bool on) { EnableWindow(GetDlgItem(page, id), on); }

void listReset(HWND page, int id) { SendDlgItemMessageA(page, id, CB_RESETCONTENT, 0, 0); }

void listAdd(HWND page, int id, UINT text_id, long code)
{
    std::string text = loadText(text_id);
    LRESULT at = SendDlgItemMessageA(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The code goes to the index the list reported, because a sorted list may insert the text
    // anywhere. A negative index means that the text was not added.
    if (at >= 0)
        SendDlgItemMessageA(page, id, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(code));
}

void listTakeCodes(HWND page, int id, long (*code_of)(const char* name))
{
    HWND list = GetDlgItem(page, id);
    char kind[16] = "";
    GetClassNameA(list, kind, sizeof kind);
    // Combo boxes and list boxes use different message numbers for the same requests, so the
    // window class decides which set is sent.
    const bool combo = lstrcmpiA(kind, "ComboBox") == 0;
    const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT, length = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN,
               get = combo ? CB_GETLBTEXT : LB_GETTEXT, set = combo ? CB_SETITEMDATA : LB_SETITEMDATA;
    const LRESULT n = SendMessageA(list, count, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT size = SendMessageA(list, length, static_cast<WPARAM>(i), 0);
        if (size < 0)
            continue;
        // The extra character makes room for the terminating zero that the list writes after the
        // text.
        std::string text(static_cast<size_t>(size) + 1, '\0');
        SendMessageA(list, get, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        SendMessageA(list, set, static_cast<WPARAM>(i), static_cast<LPARAM>(code_of(text.c_str())));
    }
}

bool listSelectCode(HWND page, int id, long code)
{
    HWND list = GetDlgItem(page, id);
    LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (static_cast<long>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == code) {
            SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return true;
        }
    // No item carries the code, so the selection is cleared instead of leaving an unrelated item
    // chosen.
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return false;
}

long listSelectedCode(HWND page, int id, long fallback)
{
    HWND list = GetDlgItem(page, id);
    LRESULT at = SendMessageA(list, CB_GETCURSEL, 0, 0);
    return at < 0 ? fallback : static_cast<long>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

std::string listSelectedText(HWND page, int id)
{
    HWND list = GetDlgItem(page, id);
    LRESULT at = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (at < 0)
        return std::string();
    LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0);
    if (length < 0)
        return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

// A dialog procedure's return value just says whether the message was handled. The actual answer
// to a notification has to be left in DWLP_MSGRESULT, with TRUE returned so that it is used.
INT_PTR notifyAnswer(HWND page, LRESULT result)
{
    SetWindowLongPtrA(page, DWLP_MSGRESULT, result);
    return TRUE;
}

// Style 0x0203 is cut to 3 and gives item 4. A style outside 0 to 4 gives item 0, the entry for no
// line.
long lineItemOfStyle(long style)
{
    style &= 0xFF; /* the width the drawing keeps in the second byte names no other style */
    return style >= 0 && style < kLineStyles ? style + 1 : 0;
}

// Item 4 gives style 3. Item 0 and items out of range give 5, which lineItemOfStyle maps back to
// 0.
long lineStyleOfItem(long item) { return item >= 1 && item <= kLineStyles ? item - 1 : 5; }

long initLineList(HWND list, long selected_data, bool with_none)
{
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    long selected = -1;
    for (long data = with_none ? 0 : 1; data <= kLineStyles; ++data) {
        std::string name = loadText(data == 0 ? kNoLineName : kFirstLineName + static_cast<UINT>(data - 1));
        LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (at < 0)
            continue;
        SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(data));
        // The position is remembered, not the data value, since the two differ when the list
        // starts at 1 or is sorted. If nothing matches, -1 clears the selection and the function
        // returns CB_ERR.
        if (data == selected_data)
            selected = static_cast<long>(at);
    }
    return static_cast<long>(SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0));
}

void drawLineList(const DRAWITEMSTRUCT* item)
{
    if (!item)
        return;
    HDC dc = item->hDC;
    const RECT r = item->rcItem;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // An item number of -1 asks for an empty control to be drawn; it gets the background and, if
    // needed, the focus frame.
    if (static_cast<int>(item->itemID) >= 0) {
        const COLORREF ink = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        const long data = static_cast<long>(item->itemData);
        if (data >= 1 && data <= kLineStyles) {
            HPEN pen = CreatePen(kPenStyles[data - 1], 1, ink);
            HGDIOBJ old_pen = SelectObject(dc, pen);
            // Transparent mode lets the highlight show through the gaps of dashed pens. The old
            // pen must be selected back before DeleteObject, because a pen still selected into a
            // device context cannot be deleted.
            const int old_mode = SetBkMode(dc, TRANSPARENT);
            const int y = (r.top + r.bottom) / 2;
            MoveToEx(dc, r.left + 3, y, nullptr);
            LineTo(dc, r.right - 3, y);
            SetBkMode(dc, old_mode);
            SelectObject(dc, old_pen);
            DeleteObject(pen);
        } else {
            std::string name = loadText(kNoLineName);
            const int old_mode = SetBkMode(dc, TRANSPARENT);
            const COLORREF old_colour = SetTextColor(dc, ink);
            RECT text = r;
            text.left += 3;
            DrawTextA(dc, name.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            SetTextColor(dc, old_colour);
            SetBkMode(dc, old_mode);
        }
    }
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &r);
}

}  // namespace qw::graph
