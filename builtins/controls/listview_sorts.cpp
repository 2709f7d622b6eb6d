// The list view's sorts: the built-in sort by a column's text without regard to case (ascending
// or descending, through the control's own sort), and the script's sort, which asks the sort event
// of the list view for every comparison with the two items' positions, sorts saved copies of the
// items and writes them back in order. While the script's sort runs its items are neither added
// nor deleted, and a list of more than 65535 items, whose positions the event cannot be told in 16
// bits, is not sorted.
// Relies on the control call and the list view texts of this folder, the foundation's heap sort and
// the window layer's event firing.
#include "builtins/controls/control_call.h"
#include "builtins/controls/listview_texts.h"

#include <mbstring.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "foundation/foundation.h"

namespace qw::builtins::controls {

namespace {

enum { kNoSort = 0, kAscending = 1, kDescending = 2, kScriptSort = 3 };
constexpr unsigned kSortTypeWord = 16;
// The event is told positions from 1 in 16 bits each.
constexpr long kMostScriptSorted = 0xFFFF;

std::vector<HWND>& sorting_lists()
{
    static std::vector<HWND> lists;  // the session's thread runs every sort
    return lists;
}

// A saved item and the position it had before the sort.
struct SavedItem {
    LVITEMA item;
    long position;
};

bool builtin_sort(obthis* s, CTLDATA* r, long type, long column)
{
    FN_LVSORT_BLOCK block = {s, r, type, column};
    return SendMessageA(r->hwnd, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&block),
                        reinterpret_cast<LPARAM>(FN_ListViewCompare)) != 0;
}

bool script_sort(obthis* s, CTLDATA* r, long column)
{
    HWND list = r->hwnd;
    const long count = static_cast<long>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    if (count <= 0 || count > kMostScriptSorted)
        return false;
    auto* saved = static_cast<SavedItem*>(new_work(s, sizeof(SavedItem) * static_cast<size_t>(count)));
    auto* order = static_cast<void**>(new_work(s, sizeof(void*) * static_cast<size_t>(count)));
    if (!saved || !order) {
        free_work(s, saved);
        free_work(s, order);
        return false;
    }
    for (long k = 0; k < count; ++k) {
        saved[k] = {};
        saved[k].position = k;
        saved[k].item.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
        saved[k].item.stateMask = 0xFFFF;
        saved[k].item.iItem = k;
        SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&saved[k].item));
        order[k] = &saved[k];
    }
    FN_LVSORT_BLOCK block = {s, r, kScriptSort, column};
    sorting_lists().push_back(list);
    sh_heapsort_param(&block, order, static_cast<unsigned short>(count), FN_ListViewCompare2);
    auto& lists = sorting_lists();
    lists.erase(std::find(lists.begin(), lists.end(), list));
    const bool icons = (r->style & LVS_TYPEMASK) == LVS_ICON || (r->style & LVS_TYPEMASK) == LVS_SMALLICON;
    for (long k = 0; k < count; ++k) {
        LVITEMA item = static_cast<SavedItem*>(order[k])->item;
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
        item.iItem = k;
        item.iSubItem = 0;
        item.pszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        if (icons) {
            POINT at = {k, k};
            SendMessageA(list, LVM_SETITEMPOSITION32, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&at));
        }
    }
    if (icons)
        SendMessageA(list, LVM_ARRANGE, LVA_DEFAULT, 0);
    free_work(s, saved);
    free_work(s, order);
    return true;
}

bool sort(obthis* s, CTLDATA* r, long type, long column)
{
    switch (type) {
    case kAscending:
    case kDescending: return builtin_sort(s, r, type, column);
    case kScriptSort: return script_sort(s, r, column);
    default: return false;
    }
}

int compare_texts(const char* a, const char* b)
{
    if (IsDBCS())
        return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b));
    return _stricmp(a, b);
}

}  // namespace

bool lv_sorting(HWND list)
{
    const auto& lists = sorting_lists();
    return std::find(lists.begin(), lists.end(), list) != lists.end();
}

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnLVSort(obthis* s, unsigned long argc)
{
    Control c(s);
    Args a(s);
    const long type = a.int_();
    const long column = argc > 1 ? a.int_() : 1;
    if (a.null())
        return return_int(s, 0, true);
    if (!c.record || lv_sorting(c.hwnd()) || !sort(s, c.record, type, column - 1))
        return return_int(s, -1, false);
    if (type == kAscending || type == kDescending) {
        const LRESULT first = c.send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        if (first >= 0) {
            LVITEMA item = {};
            item.state = LVIS_FOCUSED;
            item.stateMask = LVIS_FOCUSED;
            c.send(LVM_SETITEMSTATE, static_cast<WPARAM>(first), reinterpret_cast<LPARAM>(&item));
        }
    }
    return return_int(s, 1, false);
}

void QWAPI FN_ListViewSortByType(obthis* s, CTLDATA* record)
{
    if (!s || !record || !record->hwnd || !record->class_data || lv_sorting(record->hwnd))
        return;
    const long type = static_cast<const long*>(record->class_data)[kSortTypeWord];
    if (type != kNoSort)
        sort(s, record, type, 0);
}

int CALLBACK FN_ListViewCompare(LPARAM first, LPARAM second, LPARAM parameter)
{
    const auto* block = reinterpret_cast<const FN_LVSORT_BLOCK*>(parameter);
    const auto* a = reinterpret_cast<const FN_LVITEM_REC*>(first);
    const auto* b = reinterpret_cast<const FN_LVITEM_REC*>(second);
    if (!block || (block->sort_type != kAscending && block->sort_type != kDescending))
        return 0;
    std::string one, two;
    label_part(a ? a->text : nullptr, block->column, one);
    label_part(b ? b->text : nullptr, block->column, two);
    const int order = compare_texts(one.c_str(), two.c_str());
    return block->sort_type == kAscending ? order : -order;
}

int QWAPI FN_ListViewCompare2(void* parameter, void* first, void* second)
{
    const auto* block = static_cast<const FN_LVSORT_BLOCK*>(parameter);
    const auto* a = static_cast<const SavedItem*>(first);
    const auto* b = static_cast<const SavedItem*>(second);
    if (!block || !block->record || !a || !b)
        return 0;
    long answer = 0;
    const LPARAM positions = MAKELPARAM(a->position + 1, b->position + 1);
    if (qw::windows::fire_event(block->session, block->record->object, static_cast<WPARAM>(block->column + 1),
                                positions, FN_EVT_qwm_lvnsort, &answer) != 0)
        return 0;
    return static_cast<int>(answer);
}

}  // extern "C"
