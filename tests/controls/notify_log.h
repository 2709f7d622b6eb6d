// The parent of the list controls' tests: a window that records every WM_NOTIFY it receives as a
// row (code, item and the fields that notification carries) and answers each code as the test
// asks. Rows compare as tables of expected rows; the text of label-edit rows is kept beside.
#ifndef QW_TESTS_CONTROLS_NOTIFY_LOG_H
#define QW_TESTS_CONTROLS_NOTIFY_LOG_H

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qw_test {

// One notification: the code, the item, and up to three fields by kind:
//   header HDN_*: a = button, b = the item description's width (-1 without one);
//   LVN_ITEMCHANGING/CHANGED: a = uNewState, b = uOldState, c = uChanged;
//   LVN_INSERTITEM, LVN_DELETEITEM, LVN_DELETEALLITEMS: a = lParam;
//   LVN_GETDISPINFOA, LVN_COLUMNCLICK: a = iSubItem; LVN_BEGINDRAG/RDRAG: a, b = ptAction;
//   LVN_KEYDOWN: item = the key; tree views: item = the item's lParam (itemNew, else itemOld),
//   a = the action or cause, b = the old item's lParam; TVN_SETDISPINFOA: a = mask, b = state,
//   c = stateMask.
struct Note {
    UINT code;
    int item = 0;
    int a = 0;
    int b = 0;
    int c = 0;
    bool operator==(const Note& o) const
    {
        return code == o.code && item == o.item && a == o.a && b == o.b && c == o.c;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Note& n)
{
    return os << "{" << n.code << ", " << n.item << ", " << n.a << ", " << n.b << ", " << n.c << "}";
}

class NotifyLog {
public:
    static inline std::vector<Note> notes;
    static inline std::vector<std::string> texts;   // pszText of label-edit and display rows
    static inline std::map<UINT, LRESULT> answers;  // code -> answer (0 when absent)
    // Optional: fills LVN_GETDISPINFOA / TVN_GETDISPINFOA requests.
    static inline std::function<void(NMHDR*)> on_dispinfo;
    static inline std::vector<UINT> commands;  // WM_COMMAND codes forwarded to the parent
    static inline std::vector<DRAWITEMSTRUCT> drawn;  // WM_DRAWITEM requests, in order

    static void clear()
    {
        notes.clear();
        texts.clear();
        answers.clear();
        commands.clear();
        drawn.clear();
        on_dispinfo = nullptr;
    }
    // The notes with the given codes only, in order.
    static std::vector<Note> only(std::initializer_list<UINT> codes)
    {
        std::vector<Note> out;
        for (const Note& n : notes)
            for (UINT c : codes)
                if (n.code == c)
                    out.push_back(n);
        return out;
    }

    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        if (m == WM_COMMAND) {
            commands.push_back(HIWORD(wp));
            return 0;
        }
        // Owner drawing goes back to the control that asks for it, as the window layer does.
        if (m == WM_DRAWITEM)
            drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        if (m == WM_DRAWITEM || m == WM_MEASUREITEM || m == WM_DELETEITEM) {
            if (HWND control = GetDlgItem(w, static_cast<int>(wp)))
                return SendMessageA(control, m, wp, lp);
            return DefWindowProcA(w, m, wp, lp);
        }
        if (m != WM_NOTIFY)
            return DefWindowProcA(w, m, wp, lp);
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        int code = static_cast<int>(hdr->code);
        Note n{hdr->code};
        if (code <= -300 && code >= -399) {
            auto* nm = reinterpret_cast<NMHEADERA*>(lp);
            n.item = nm->iItem;
            n.a = nm->iButton;
            n.b = nm->pitem ? nm->pitem->cxy : -1;
        } else if (code == static_cast<int>(LVN_GETDISPINFOA)) {
            auto* di = reinterpret_cast<NMLVDISPINFOA*>(lp);
            n.item = di->item.iItem;
            n.a = di->item.iSubItem;
            if (on_dispinfo)
                on_dispinfo(hdr);
        } else if (code == static_cast<int>(LVN_BEGINLABELEDITA) || code == static_cast<int>(LVN_ENDLABELEDITA)) {
            auto* di = reinterpret_cast<NMLVDISPINFOA*>(lp);
            n.item = di->item.iItem;
            texts.push_back(di->item.pszText && di->item.pszText != LPSTR_TEXTCALLBACKA ? di->item.pszText : "");
        } else if (code == static_cast<int>(LVN_KEYDOWN)) {
            n.item = reinterpret_cast<NMLVKEYDOWN*>(lp)->wVKey;
        } else if (code <= -100 && code >= -199) {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
            n.item = nm->iItem;
            if (code == static_cast<int>(LVN_ITEMCHANGING) || code == static_cast<int>(LVN_ITEMCHANGED)) {
                n.a = static_cast<int>(nm->uNewState);
                n.b = static_cast<int>(nm->uOldState);
                n.c = static_cast<int>(nm->uChanged);
            } else if (code == static_cast<int>(LVN_COLUMNCLICK)) {
                n.a = nm->iSubItem;
            } else if (code == static_cast<int>(LVN_BEGINDRAG) || code == static_cast<int>(LVN_BEGINRDRAG)) {
                n.a = nm->ptAction.x;
                n.b = nm->ptAction.y;
            } else {
                n.a = static_cast<int>(nm->lParam);
            }
        } else if (code <= -400 && code >= -499) {
            tree_note(code, lp, n);
        }
        notes.push_back(n);
        auto found = answers.find(hdr->code);
        return found == answers.end() ? 0 : found->second;
    }

    // One parent for the whole run (a top-level window costs the display a round trip to make and
    // take down); each test destroys its children with destroy_children.
    static HWND parent()
    {
        static HWND shared = nullptr;
        if (shared && IsWindow(shared))
            return shared;
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
            wc.lpszClassName = "QwListTestParent";
            RegisterClassA(&wc);
            registered = true;
        }
        shared = CreateWindowExA(WS_EX_TOPMOST, "QwListTestParent", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 500,
                                 400, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        return shared;
    }
    static void destroy_children()
    {
        while (HWND c = GetWindow(parent(), GW_CHILD))
            DestroyWindow(c);
    }

private:
    static void tree_note(int code, LPARAM lp, Note& n);
};

// Tree-view rows: the item of the notification by its lParam (the tests give every item its own).
inline void NotifyLog::tree_note(int code, LPARAM lp, Note& n)
{
    if (code == static_cast<int>(TVN_GETDISPINFOA) || code == static_cast<int>(TVN_SETDISPINFOA) ||
        code == static_cast<int>(TVN_BEGINLABELEDITA) || code == static_cast<int>(TVN_ENDLABELEDITA)) {
        auto* di = reinterpret_cast<NMTVDISPINFOA*>(lp);
        n.item = static_cast<int>(di->item.lParam);
        n.a = static_cast<int>(di->item.mask);
        if (code == static_cast<int>(TVN_SETDISPINFOA)) {
            n.b = static_cast<int>(di->item.state);
            n.c = static_cast<int>(di->item.stateMask);
        }
        if (code == static_cast<int>(TVN_GETDISPINFOA) && on_dispinfo)
            on_dispinfo(&di->hdr);
        if (code != static_cast<int>(TVN_GETDISPINFOA))
            texts.push_back(di->item.pszText && di->item.pszText != LPSTR_TEXTCALLBACKA ? di->item.pszText
                                                                                        : "<none>");
        return;
    }
    if (code == static_cast<int>(TVN_KEYDOWN)) {
        n.item = reinterpret_cast<NMTVKEYDOWN*>(lp)->wVKey;
        return;
    }
    auto* nm = reinterpret_cast<NMTREEVIEWA*>(lp);
    n.item = static_cast<int>(nm->itemNew.hItem ? nm->itemNew.lParam : nm->itemOld.lParam);
    n.a = static_cast<int>(nm->action);
    n.b = nm->itemOld.hItem ? static_cast<int>(nm->itemOld.lParam) : 0;
}

}  // namespace qw_test

#endif
