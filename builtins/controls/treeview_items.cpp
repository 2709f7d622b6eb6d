// The tree view's items: every item named to scripts by a small positive number from the handle
// table of the control (the record's second kind data), with a record holding its data value, the
// control's item handle and that number; items inserted, deleted, found, selected and expanded;
// and the window layer's calls: the image an item without a picture answers, the record and number
// freed after TVN_DELETEITEM (the parent's child flag set again), the number of an item and the
// item under the pointer.
// Relies on the control call of this folder, the tree view messages and the session's storage.
#include "builtins/controls/control_builtins.h"
#include "builtins/controls/control_call.h"

#include <commctrl.h>


namespace qw::builtins::controls {

namespace {

// A free slot holds the next free slot's number, marked so that no item handle reads as a link.
constexpr unsigned long kFreeMark = 0x80000000ul;
constexpr long kGrowth = 100;

// Set by the test setter: the next growth of a table fails.
bool g_fail_next_growth = false;

FN_TVHANDLE_TABLE* table_of(const CTLDATA* r)
{
    return r ? static_cast<FN_TVHANDLE_TABLE*>(r->runtime_data) : nullptr;
}

bool is_free(unsigned long slot) { return (slot & kFreeMark) != 0; }

// The next free number (the table grown by 100 when none is left, the lowest new number first);
// 0 when the table cannot grow.
long take_handle(obthis* s, FN_TVHANDLE_TABLE* t)
{
    if (!t->slots || (t->slots[0] & ~kFreeMark) == 0) {
        if (g_fail_next_growth) {
            g_fail_next_growth = false;
            return 0;
        }
        const long old_capacity = t->capacity;
        const long capacity = old_capacity + kGrowth;
        auto* grown = static_cast<unsigned long*>(
            qwstg_realc(s->storage, t->slots, sizeof(unsigned long) * static_cast<size_t>(capacity), nullptr));
        if (!grown)
            return 0;
        t->slots = grown;
        if (old_capacity == 0)
            t->slots[0] = kFreeMark;
        t->capacity = capacity;
        for (long h = capacity - 1; h >= (old_capacity ? old_capacity : 1); --h) {
            t->slots[h] = t->slots[0];
            t->slots[0] = kFreeMark | static_cast<unsigned long>(h);
        }
    }
    const long h = static_cast<long>(t->slots[0] & ~kFreeMark);
    t->slots[0] = t->slots[h];
    t->slots[h] = 0;  // taken; the item handle follows once the control made the item
    return h;
}

void give_handle(FN_TVHANDLE_TABLE* t, long h)
{
    if (!t || !t->slots || h < 1 || h >= t->capacity || is_free(t->slots[h]))
        return;
    t->slots[h] = t->slots[0];
    t->slots[0] = kFreeMark | static_cast<unsigned long>(h);
}

void set_children_flag(HWND tree, HTREEITEM parent)
{
    if (!parent)
        return;
    TVITEMA item = {};
    item.mask = TVIF_CHILDREN | TVIF_HANDLE;
    item.hItem = parent;
    item.cChildren = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)) ? 1 : 0;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// The four insertions, in the label form (label, picture) or with a treeviewitem in their place:
// the new item's script handle, or -1.
long insert(obthis* s, unsigned long argc, bool with_after, HTREEITEM position)
{
    const bool labelled = argc == (with_after ? 4u : 3u);
    Control c(s);
    Args a(s);
    const long parent_handle = a.long_();
    const long after_handle = with_after ? a.long_() : 0;
    const std::string label = labelled ? a.text() : std::string();
    const long picture = labelled ? a.int_() : 0;
    OB_RTINST* structure = labelled ? nullptr : a.object();
    if (a.null())
        return return_long(s, 0, true);
    FN_TVHANDLE_TABLE* t = table_of(c.record);
    if (!t || tv_sorting(c.hwnd()) || (!labelled && !structure))
        return return_long(s, -1, false);
    HTREEITEM parent = parent_handle ? tv_item_of(c.record, parent_handle) : TVI_ROOT;
    HTREEITEM after = with_after ? tv_item_of(c.record, after_handle) : position;
    if (!parent || !after)
        return return_long(s, -1, false);
    auto* record = static_cast<FN_TVITEM_REC*>(qwstg_alc(s->storage, sizeof(FN_TVITEM_REC), nullptr));
    if (!record)
        return return_long(s, -1, false);
    // The number is taken first, so that a table that cannot grow leaves the control unchanged.
    const long h = take_handle(s, t);
    if (h == 0) {
        qwstg_fee(s->storage, record);
        return return_long(s, -1, false);
    }
    *record = {{0, static_cast<unsigned short>(OT_FLAGS_INLINE32 | OT_FLAG_NULL), OT_TYPE_ANY}, nullptr, h};
    TVINSERTSTRUCTA in = {};
    in.hParent = parent;
    in.hInsertAfter = after;
    std::string structure_label;
    if (labelled) {
        in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE;
        in.item.pszText = const_cast<char*>(label.c_str());
        in.item.iImage = in.item.iSelectedImage = picture - 1;
    } else {
        in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
        tv_structure_to_item(s, structure, record, &in.item, &structure_label);
    }
    in.item.lParam = reinterpret_cast<LPARAM>(record);
    tv_apply_level_pictures(c.hwnd(), t, parent, &in.item);
    auto* made = reinterpret_cast<HTREEITEM>(SendMessageA(c.hwnd(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
    if (!made) {
        give_handle(t, h);
        rtDataFree(s, &record->data);
        qwstg_fee(s->storage, record);
        return return_long(s, -1, false);
    }
    record->item = made;
    t->slots[h] = reinterpret_cast<unsigned long>(made);
    set_children_flag(c.hwnd(), parent == TVI_ROOT ? nullptr : parent);
    if (structure && tv_structure_wants_drop_target(s, structure))
        SendMessageA(c.hwnd(), TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(made));
    return return_long(s, h, false);
}

// SelectItem, SetDropHighlight and SetFirstVisible: handle 0 passes no item.
long select(obthis* s, WPARAM how)
{
    Control c(s);
    Args a(s);
    const long h = a.long_();
    if (a.null())
        return return_int(s, 0, true);
    HTREEITEM item = h ? tv_item_of(c.record, h) : nullptr;
    if (!c.record || (h && !item))
        return return_int(s, -1, false);
    return return_int(s, c.send(TVM_SELECTITEM, how, reinterpret_cast<LPARAM>(item)) ? 1 : -1, false);
}

// An item's handle argument that names an item, for the built-ins that act on one.
HTREEITEM item_argument(const Control& c, Args& a, long& h)
{
    h = a.long_();
    return tv_item_of(c.record, h);
}

}  // namespace

void tv_fail_next_growth() { g_fail_next_growth = true; }

HTREEITEM tv_item_of(const CTLDATA* r, long h)
{
    const FN_TVHANDLE_TABLE* t = table_of(r);
    if (!t || !t->slots || h < 1 || h >= t->capacity || is_free(t->slots[h]))
        return nullptr;
    return reinterpret_cast<HTREEITEM>(t->slots[h]);
}

FN_TVITEM_REC* tv_item_record(HWND tree, HTREEITEM item)
{
    TVITEMA got = {};
    got.mask = TVIF_PARAM | TVIF_HANDLE;
    got.hItem = item;
    if (!item || !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got)))
        return nullptr;
    return reinterpret_cast<FN_TVITEM_REC*>(got.lParam);
}

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnTVInsertItem(obthis* s, unsigned long argc) { return insert(s, argc, true, nullptr); }
long QWAPI fnTVInsertItemFirst(obthis* s, unsigned long argc) { return insert(s, argc, false, TVI_FIRST); }
long QWAPI fnTVInsertItemLast(obthis* s, unsigned long argc) { return insert(s, argc, false, TVI_LAST); }
long QWAPI fnTVInsertItemSort(obthis* s, unsigned long argc) { return insert(s, argc, false, TVI_SORT); }

long QWAPI fnTVDeleteItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    long h = 0;
    HTREEITEM item = item_argument(c, a, h);
    if (a.null())
        return return_int(s, 0, true);
    if (!c.record || (h != 0 && !item) || tv_sorting(c.hwnd()))
        return return_int(s, -1, false);
    return return_int(s, c.send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(h ? item : TVI_ROOT)) ? 1 : -1, false);
}

long QWAPI fnTVFindItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long code = a.int_();
    long h = 0;
    HTREEITEM from = item_argument(c, a, h);
    if (a.null())
        return return_long(s, 0, true);
    static const WPARAM kCodes[] = {TVGN_ROOT,         TVGN_NEXT,        TVGN_PREVIOUS,        TVGN_PARENT,
                                    TVGN_CHILD,        TVGN_FIRSTVISIBLE, TVGN_NEXTVISIBLE, TVGN_PREVIOUSVISIBLE,
                                    TVGN_DROPHILITE,   TVGN_CARET};
    const WPARAM how = code >= 0 && code < 10 ? kCodes[code] : TVGN_ROOT;
    auto* found = c.record ? reinterpret_cast<HTREEITEM>(c.send(TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)))
                           : nullptr;
    const FN_TVITEM_REC* record = found ? tv_item_record(c.hwnd(), found) : nullptr;
    return return_long(s, record ? record->handle : -1, false);
}

long QWAPI fnTVSelectItem(obthis* s, unsigned long) { return select(s, TVGN_CARET); }
long QWAPI fnTVSetDropHighlight(obthis* s, unsigned long) { return select(s, TVGN_DROPHILITE); }
long QWAPI fnTVSetFirstVisible(obthis* s, unsigned long) { return select(s, TVGN_FIRSTVISIBLE); }

long QWAPI fnTVEditLabel(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    long h = 0;
    HTREEITEM item = item_argument(c, a, h);
    if (a.null())
        return return_int(s, 0, true);
    if (item)
        SetFocus(c.hwnd());
    return return_int(s, item && c.send(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item)) ? 1 : -1, false);
}

long QWAPI fnTVGetItemAtPointer(obthis* s, unsigned long)
{
    Control c(s);
    return return_long(s, c.object ? FN_TreeViewItemAtPointer(s, c.object) : -1, false);
}

long QWAPI fnTVReexpandItem(obthis* s, unsigned long)
{
    Control c(s);
    (void)c;
    return return_int(s, -1, false);
}

long QWAPI fnTVDataSource1(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    a.object();
    a.int_();
    a.text();
    int null = 0;
    ot_get_simple_intarg(s, &null);
    return return_int(s, -1, a.null() || null);
}

long QWAPI fnTVDataSource2(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    a.object();
    return return_int(s, -1, a.null());
}

void QWAPI FN_TreeViewGetDispInfo(NMTVDISPINFOA* info)
{
    if (!info)
        return;
    // An item without a picture asks by callback: it has none.
    if (info->item.mask & TVIF_IMAGE)
        info->item.iImage = I_IMAGENONE;
    if (info->item.mask & TVIF_SELECTEDIMAGE)
        info->item.iSelectedImage = I_IMAGENONE;
}

void QWAPI FN_TreeViewDeleteSelected(NMTVKEYDOWN* key)
{
    constexpr int kDeletionSwitch = 1;
    if (!key || key->wVKey != VK_DELETE)
        return;
    HWND tree = key->hdr.hwndFrom;
    CTLDATA* r = FN_CtlFromHwnd(tree);
    if (!r || !r->class_data || !static_cast<const long*>(r->class_data)[kDeletionSwitch])
        return;
    if (const LRESULT item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0))
        SendMessageA(tree, TVM_DELETEITEM, 0, item);
}

void QWAPI FN_TreeViewSetLabel(NMTVDISPINFOA* info)
{
    if (!info || !info->item.hItem || !info->item.pszText)
        return;
    TVITEMA item = {};
    item.mask = TVIF_HANDLE | TVIF_TEXT;
    item.hItem = info->item.hItem;
    item.pszText = info->item.pszText;
    SendMessageA(info->hdr.hwndFrom, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

void QWAPI FN_TreeViewOnDelete(NMTREEVIEWA* notice)
{
    if (!notice)
        return;
    HWND tree = notice->hdr.hwndFrom;
    CTLDATA* r = FN_CtlFromHwnd(tree);
    auto* record = reinterpret_cast<FN_TVITEM_REC*>(notice->itemOld.lParam);
    if (!r || !r->session || !record)
        return;
    give_handle(table_of(r), record->handle);
    rtDataFree(r->session, &record->data);
    qwstg_fee(r->session->storage, record);
    // The parent keeps its child flag while the deleted item has a sibling.
    const LPARAM item = reinterpret_cast<LPARAM>(notice->itemOld.hItem);
    if (auto* parent = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, item))) {
        TVITEMA flag = {};
        flag.mask = TVIF_CHILDREN | TVIF_HANDLE;
        flag.hItem = parent;
        flag.cChildren = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, item) ||
                                 SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PREVIOUS, item)
                             ? 1
                             : 0;
        SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&flag));
    }
}

long QWAPI FN_TreeViewItemHandle(obthis*, CTLDATA* record, HTREEITEM item)
{
    const FN_TVITEM_REC* r = record ? tv_item_record(record->hwnd, item) : nullptr;
    return r ? r->handle : 0;
}

long QWAPI FN_TreeViewItemAtPointer(obthis* s, OB_RTINST* object)
{
    CTLDATA* r = s && object ? FN_CtlFromObInst(s, object) : nullptr;
    if (!r || !r->hwnd)
        return 0;
    const DWORD position = GetMessagePos();
    TVHITTESTINFO hit = {};
    hit.pt = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    ScreenToClient(r->hwnd, &hit.pt);
    auto* item = reinterpret_cast<HTREEITEM>(SendMessageA(r->hwnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return item && (hit.flags & TVHT_ONITEM) ? FN_TreeViewItemHandle(s, r, item) : 0;
}

}  // extern "C"
