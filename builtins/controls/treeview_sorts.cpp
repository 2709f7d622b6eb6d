// The tree view's expanding, collapsing and sorting: an item opened for the first time through the
// control (which tells its parent), opened again or closed with the two notifications sent by the
// built-in itself, since the control then sends none; children sorted by their texts without
// regard to case or by the tree view's script (its sort event), one level or every level below an
// item.
// Relies on the control call of this folder, the tree view messages and the platform's tree view
// helpers.
#include "builtins/controls/control_builtins.h"
#include "builtins/controls/control_call.h"

#include <mbstring.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "controls/controls.h"
#include "foundation/foundation.h"

namespace qw::builtins::controls {

namespace {

enum { kAscending = 1, kDescending = 2, kScriptSort = 3 };
// The class-data word with the tree's sort type.
constexpr int kSortTypeWord = 10;
constexpr int kTextBuffer = 260;

// TVN_ITEMEXPANDINGA or TVN_ITEMEXPANDEDA sent to the parent as the control would: its answer.
LRESULT tell_parent(HWND tree, UINT code, UINT action, HTREEITEM item)
{
    NMTREEVIEWA notice = {};
    notice.hdr.hwndFrom = tree;
    notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(tree));
    notice.hdr.code = code;
    notice.action = action;
    notice.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    notice.itemNew.hItem = item;
    notice.itemNew.stateMask = 0xFFFF;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&notice.itemNew));
    return SendMessageA(GetParent(tree), WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}

std::vector<HWND>& sorting_trees()
{
    static std::vector<HWND> trees;  // the session's thread runs every sort
    return trees;
}

std::string text_of(HWND tree, HTREEITEM item)
{
    char text[kTextBuffer] = {};
    TVITEMA got = {};
    got.mask = TVIF_TEXT | TVIF_HANDLE;
    got.hItem = item;
    got.pszText = text;
    got.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got));
    return text;
}

long sort(obthis* s, bool all)
{
    Control c(s);
    Args a(s);
    const long h = a.long_();
    const long type = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    HTREEITEM parent = h ? tv_item_of(c.record, h) : TVI_ROOT;
    if (!c.record || !parent || (all && !h) || (type != kAscending && type != kDescending && type != kScriptSort) ||
        tv_sorting(c.hwnd()))
        return return_int(s, -1, false);
    FN_TVSORT_BLOCK block = {s, c.record, type};
    TVSORTCB by = {parent, FN_TreeViewCompare, reinterpret_cast<LPARAM>(&block)};
    // The script that compares must not change the items the control is sorting.
    sorting_trees().push_back(c.hwnd());
    const bool sorted = all ? QWTreeView_SortAllCB(c.hwnd(), &by) != FALSE
                            : c.send(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&by)) != 0;
    auto& trees = sorting_trees();
    trees.erase(std::find(trees.begin(), trees.end(), c.hwnd()));
    return return_int(s, sorted ? 1 : -1, false);
}

}  // namespace

bool tv_sorting(HWND tree)
{
    const auto& trees = sorting_trees();
    return std::find(trees.begin(), trees.end(), tree) != trees.end();
}

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnTVExpandItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    HTREEITEM item = tv_item_of(c.record, a.long_());
    if (a.null())
        return return_int(s, 0, true);
    if (!item)
        return return_int(s, -1, false);
    TVITEMA got = {};
    got.mask = TVIF_STATE | TVIF_HANDLE;
    got.hItem = item;
    got.stateMask = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    c.send(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got));
    const UINT state = got.state;
    if (state & TVIS_EXPANDED)
        return return_int(s, 1, false);
    if (!(state & TVIS_EXPANDEDONCE))
        return return_int(s, c.send(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)) ? 1 : -1, false);
    if (tell_parent(c.hwnd(), TVN_ITEMEXPANDINGA, TVE_EXPAND, item) != 0 ||
        !c.send(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)))
        return return_int(s, -1, false);
    tell_parent(c.hwnd(), TVN_ITEMEXPANDEDA, TVE_EXPAND, item);
    return return_int(s, 1, false);
}

long QWAPI fnTVCollapseItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    HTREEITEM item = tv_item_of(c.record, a.long_());
    if (a.null())
        return return_int(s, 0, true);
    if (!item || !c.send(TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item)))
        return return_int(s, -1, false);
    tell_parent(c.hwnd(), TVN_ITEMEXPANDINGA, TVE_COLLAPSE, item);
    tell_parent(c.hwnd(), TVN_ITEMEXPANDEDA, TVE_COLLAPSE, item);
    return return_int(s, 1, false);
}

long QWAPI fnTVExpandAll(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    HTREEITEM item = tv_item_of(c.record, a.long_());
    if (a.null())
        return return_int(s, 0, true);
    if (!item)
        return return_int(s, -1, false);
    QWTreeView_ExpandAll(c.hwnd(), item);
    return return_int(s, 1, false);
}

long QWAPI fnTVSort(obthis* s, unsigned long) { return sort(s, false); }
long QWAPI fnTVSortAll(obthis* s, unsigned long) { return sort(s, true); }

void QWAPI FN_TreeViewSortAll(obthis* s, CTLDATA* record)
{
    const auto* words = record ? static_cast<const long*>(record->class_data) : nullptr;
    if (!words || !record->hwnd)
        return;
    const long type = words[kSortTypeWord];
    if ((type != kAscending && type != kDescending && type != kScriptSort) || tv_sorting(record->hwnd))
        return;
    FN_TVSORT_BLOCK block = {s, record, type};
    TVSORTCB by = {TVI_ROOT, FN_TreeViewCompare, reinterpret_cast<LPARAM>(&block)};
    sorting_trees().push_back(record->hwnd);
    QWTreeView_SortAllCB(record->hwnd, &by);
    auto& trees = sorting_trees();
    trees.erase(std::find(trees.begin(), trees.end(), record->hwnd));
}

int CALLBACK FN_TreeViewCompare(LPARAM first, LPARAM second, LPARAM parameter)
{
    const auto* block = reinterpret_cast<const FN_TVSORT_BLOCK*>(parameter);
    const auto* a = reinterpret_cast<const FN_TVITEM_REC*>(first);
    const auto* b = reinterpret_cast<const FN_TVITEM_REC*>(second);
    if (!block || !block->record || !a || !b)
        return 0;
    if (block->sort_type == kScriptSort) {
        // The tree view's sort event compares the two items, named in the old and new item parts.
        NMTREEVIEWA view = {};
        view.itemOld.hItem = a->item;
        view.itemNew.hItem = b->item;
        long answer = 0;
        if (qw::windows::fire_event(block->session, block->record->object, 0, reinterpret_cast<LPARAM>(&view),
                                    FN_EVT_qwm_tvnsort, &answer) != 0)
            return 0;
        return static_cast<int>(answer);
    }
    if (block->sort_type != kAscending && block->sort_type != kDescending)
        return 0;
    const std::string one = text_of(block->record->hwnd, a->item), two = text_of(block->record->hwnd, b->item);
    const int order = IsDBCS() ? _mbsicmp(reinterpret_cast<const unsigned char*>(one.c_str()),
                                          reinterpret_cast<const unsigned char*>(two.c_str()))
                               : _stricmp(one.c_str(), two.c_str());
    return block->sort_type == kAscending ? order : -order;
}

}  // extern "C"
