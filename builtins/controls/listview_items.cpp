// The list view's items: added, inserted and deleted with their records, their column texts read
// and written, found by label or by state, the selection, label editing and arranging; and the
// window layer's calls for the items: the callback text, the Delete key, the edited label, the
// deleted item's record, the drop that moves the selected items, the item under the pointer and
// the initial fill.
// Relies on the control call and the list view texts of this folder, the list view messages and
// the window layer's records.
#include "builtins/controls/control_call.h"
#include "builtins/controls/listview_texts.h"

#include <string.h>

namespace qw::builtins::controls {

namespace {

// Positions of long words in the control's class data. A nonzero first word lets the Delete key
// delete items; a nonzero second word keeps dragged items where they are.
constexpr unsigned kDeletionSwitch = 0, kFixedPositionSwitch = 1;

long item_count(HWND list) { return static_cast<long>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

// A new item at a position, its record holding the label padded to the column count: the position
// the control answered, or -1 (the record freed).
long insert_labelled(obthis* s, CTLDATA* r, long position, const char* label, long picture, bool callback)
{
    // The record belongs to this function until the control accepts the item. From then on the
    // item's lParam holds it, and FN_ListViewDeleteItem frees it.
    FN_LVITEM_REC* record = lv_item_new(s);
    if (!record)
        return -1;
    if (!label_set(s, record, label, lv_column_count(r->hwnd))) {
        lv_item_free(s, record);
        return -1;
    }
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    item.iItem = position;
    // With the callback, the control stores no text and asks for it through
    // FN_ListViewGetDispInfo, so a later change of the record shows without copying. Otherwise the
    // control keeps its own copy of the label.
    item.pszText = callback ? LPSTR_TEXTCALLBACKA : const_cast<char*>(label);
    // Script pictures count from 1 and the control's from 0, so picture 3 becomes image 2.
    item.iImage = picture - 1;
    item.lParam = reinterpret_cast<LPARAM>(record);
    const LRESULT made = SendMessageA(r->hwnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    if (made < 0) {
        lv_item_free(s, record);
        return -1;
    }
    return static_cast<long>(made);
}

// The argument count picks the form: two for adding or three for inserting means label and
// picture, and other counts are read as an object. The arguments must be read in the script's
// order, the index first when inserting.
long add_or_insert(obthis* s, unsigned long argc, bool insert)
{
    // The label form (label, picture), or a listviewitem in their place.
    const bool labelled = argc == (insert ? 3u : 2u);
    Control c(s);
    Args a(s);
    const long index = insert ? a.int_() : 0;
    const std::string label = labelled ? a.text() : std::string();
    const long picture = labelled ? a.int_() : 0;
    OB_RTINST* item = labelled ? nullptr : a.object();
    if (a.null())
        return return_int(s, 0, true);
    // An item added from inside the sort event would upset the script's sort, which writes a fixed
    // number of saved items back by position.
    if (!c.record || lv_sorting(c.hwnd()) || (!labelled && !item))
        return return_int(s, -1, false);
    // Appending uses the item count as the position: with four items the new one goes to 4, and
    // the script is told 5.
    const long at = insert ? index - 1 : item_count(c.hwnd());
    const long position = labelled ? insert_labelled(s, c.record, at, label.c_str(), picture, true)
                                   : lv_insert_structure(s, c.record, at, item);
    if (position < 0)
        return return_int(s, -1, false);
    // Sorting comes after the insertion, as the new item must be in the list to take part. The
    // answer remains the position the control gave at insertion.
    FN_ListViewSortByType(s, c.record);
    return return_int(s, position + 1, false);
}

}  // namespace

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnLVAddItem(obthis* s, unsigned long argc) { return add_or_insert(s, argc, false); }
long QWAPI fnLVInsertItem(obthis* s, unsigned long argc) { return add_or_insert(s, argc, true); }

// The record is not freed here; that is left to FN_ListViewDeleteItem, which handles the control's
// notice of the deleted item. Freeing it here as well would free it twice.
long QWAPI fnLVDeleteItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    // During the script's sort, saved copies still hold the records' addresses and are later
    // written back, so a deletion then would leave items pointing at freed records.
    const bool deleted = c.record && !lv_sorting(c.hwnd()) && index >= 1 && index <= item_count(c.hwnd()) &&
                         c.send(LVM_DELETEITEM, static_cast<WPARAM>(index - 1));
    return return_int(s, deleted ? 1 : -1, false);
}

long QWAPI fnLVDeleteItems(obthis* s, unsigned long)
{
    Control c(s);
    const bool deleted = c.record && !lv_sorting(c.hwnd()) && c.send(LVM_DELETEALLITEMS);
    return return_int(s, deleted ? 1 : -1, false);
}

// The text comes from the item's record and not from the control, which may hold just the callback
// marker. Column 1 is part 0; a missing item or part gives -1 and leaves the reference unassigned.
long QWAPI fnLVGetItem2(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    const long column = a.int_();
    RefArg ref(s);
    if (a.null() || !ref.pack)
        return return_int(s, 0, true);
    FN_LVITEM_REC* record = c.record ? lv_record_at(c.hwnd(), index - 1) : nullptr;
    std::string part;
    if (!record || column < 1 || !label_part(record->text, column - 1, part))
        return return_int(s, -1, false);
    ot_assign_ref_string(s, ref.pack, qwstg_strdup(s->storage, part.c_str(), s->lvalue_pool), 0);
    return return_int(s, 1, false);
}

long QWAPI fnLVSetItem2(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    const long column = a.int_();
    const std::string text = a.text();
    if (a.null())
        return return_int(s, 0, true);
    FN_LVITEM_REC* record = c.record ? lv_record_at(c.hwnd(), index - 1) : nullptr;
    // The part must exist before anything is changed, so a column beyond the item's parts leaves
    // both control and record as they were.
    if (!record || column < 1 || !label_part_start(record->text, column - 1))
        return return_int(s, -1, false);
    // The item's label is switched to callback text, since an item from FN_ListViewInsertLabel has
    // its own copy in the control, which would go on showing the old label. The record is changed
    // next, and LVM_UPDATE then redraws from it.
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = index - 1;
    item.pszText = LPSTR_TEXTCALLBACKA;
    c.send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    const bool replaced = label_replace_part(s, record, column - 1, text.c_str());
    c.send(LVM_UPDATE, static_cast<WPARAM>(index - 1));
    return return_int(s, replaced ? 1 : -1, false);
}

long QWAPI fnLVGetItemAtPointer(obthis* s, unsigned long)
{
    Control c(s);
    return return_long(s, c.object ? FN_ListViewItemAtPointer(s, c.object) : -1, false);
}

long QWAPI fnLVEditLabel(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    // The platform requires the list to have the focus before label editing can begin, so this
    // must precede LVM_EDITLABELA.
    if (c.record)
        SetFocus(c.hwnd());
    return return_int(s, c.record && c.send(LVM_EDITLABELA, static_cast<WPARAM>(index - 1)) ? 1 : -1, false);
}

long QWAPI fnLVFindItem1(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long start = a.int_();
    const std::string label = a.text();
    const bool partial = a.bool_();
    const bool wrap = a.bool_();
    if (a.null())
        return return_int(s, 0, true);
    if (!c.record)
        return return_int(s, -1, false);
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING | (partial ? LVFI_PARTIAL : 0) | (wrap ? LVFI_WRAP : 0);
    find.psz = label.c_str();
    // The control searches after the index it is given, so the start item itself is not tried
    // first. Start 3 is sent as 2 and the search begins at item 4; start 0 is sent as -1 and
    // begins at the first item.
    const LRESULT found = c.send(LVM_FINDITEMA, static_cast<WPARAM>(start - 1), reinterpret_cast<LPARAM>(&find));
    return return_int(s, found >= 0 ? static_cast<long>(found) + 1 : -1, false);
}

long QWAPI fnLVFindItem2(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long start = a.int_();
    const long direction = a.int_();
    const bool focused = a.bool_(), selected = a.bool_(), cut = a.bool_(), drop = a.bool_();
    if (a.null())
        return return_int(s, 0, true);
    if (!c.record)
        return return_int(s, -1, false);
    static const UINT kDirections[] = {LVNI_TOLEFT, LVNI_ABOVE, LVNI_TORIGHT, LVNI_BELOW};
    // Directions 0 to 3 mean left, above, right and below the start item; other numbers search by
    // index order. The state flags then narrow the search, and with none set the next item in that
    // direction matches.
    UINT flags = direction >= 0 && direction < 4 ? kDirections[direction] : LVNI_ALL;
    flags |= (focused ? LVNI_FOCUSED : 0) | (selected ? LVNI_SELECTED : 0) | (cut ? LVNI_CUT : 0) |
             (drop ? LVNI_DROPHILITED : 0);
    const LRESULT found = c.send(LVM_GETNEXTITEM, static_cast<WPARAM>(start - 1), flags);
    return return_int(s, found >= 0 ? static_cast<long>(found) + 1 : -1, false);
}

long QWAPI fnLVSelectedIndex(obthis* s, unsigned long)
{
    Control c(s);
    // Index -1 makes the search begin at the first item, so with several items selected the lowest
    // position is answered.
    const LRESULT found = c.record ? c.send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) : -1;
    return return_int(s, found >= 0 ? static_cast<long>(found) + 1 : -1, false);
}

long QWAPI fnLVArrange(obthis* s, unsigned long)
{
    Control c(s);
    return return_int(s, c.record && c.send(LVM_ARRANGE, LVA_DEFAULT) ? 1 : -1, false);
}

long QWAPI fnLVTotalItems(obthis* s, unsigned long)
{
    Control c(s);
    return return_int(s, c.record ? item_count(c.hwnd()) : -1, false);
}

long QWAPI fnLVTotalSelected(obthis* s, unsigned long)
{
    Control c(s);
    return return_int(s, c.record ? static_cast<long>(c.send(LVM_GETSELECTEDCOUNT)) : -1, false);
}

long QWAPI fnLVDataSource(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    a.object();
    return return_int(s, -1, a.null());
}

void QWAPI FN_ListViewGetDispInfo(NMLVDISPINFOA* info)
{
    // The control asks for text, image and state through the same notice; a request without a
    // usable text buffer is left alone.
    if (!info || !(info->item.mask & LVIF_TEXT) || !info->item.pszText || info->item.cchTextMax < 1)
        return;
    // The buffer is emptied first, so each early return below shows an empty text instead of stale
    // bytes.
    info->item.pszText[0] = 0;
    const auto* record = reinterpret_cast<const FN_LVITEM_REC*>(info->item.lParam);
    // When the notice carries no record, it is looked up by the item's position.
    if (!record)
        record = lv_record_at(info->hdr.hwndFrom, info->item.iItem);
    const char* start = record ? label_part_start(record->text, info->item.iSubItem) : nullptr;
    if (!start)
        return;
    size_t length = static_cast<size_t>(label_part_end(start) - start);
    // One byte is kept for the terminating zero: a buffer of 260 takes at most 259 bytes of the
    // part.
    if (length > static_cast<size_t>(info->item.cchTextMax - 1))
        length = static_cast<size_t>(info->item.cchTextMax - 1);
    memcpy(info->item.pszText, start, length);
    info->item.pszText[length] = 0;
}

void QWAPI FN_ListViewDeleteSelected(NMLVKEYDOWN* key)
{
    if (!key || key->wVKey != VK_DELETE)
        return;
    HWND list = key->hdr.hwndFrom;
    CTLDATA* r = FN_CtlFromHwnd(list);
    // The class data is tested before its switch is read. The sort check keeps the Delete key from
    // freeing records that the script's sort still holds in its copies.
    if (!r || !r->class_data || !static_cast<const long*>(r->class_data)[kDeletionSwitch] || lv_sorting(list))
        return;
    for (;;) {
        // Each round searches from the start, because a deletion moves later items down: with 1
        // and 2 selected, deleting 1 brings the other to 1. Leaving on a refused deletion matters,
        // since the same item would otherwise be found forever.
        const LRESULT selected = SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        if (selected < 0 || !SendMessageA(list, LVM_DELETEITEM, static_cast<WPARAM>(selected), 0))
            return;
    }
}

void QWAPI FN_ListViewEndLabelEdit(NMLVDISPINFOA* info)
{
    // The platform passes a null text when the user cancels the edit, and the record then keeps
    // its label.
    if (!info || info->item.iItem < 0 || !info->item.pszText)
        return;
    HWND list = info->hdr.hwndFrom;
    obthis* s = FN_RtFromHwnd(list);
    FN_LVITEM_REC* record = lv_record_at(list, info->item.iItem);
    if (!s || !record)
        return;
    // The edited label is always part 0, so the other columns' parts stay. The record is updated
    // before the control is told to use callback text, so that a redraw finds the new label.
    label_replace_part(s, record, 0, info->item.pszText);
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(info->item.iItem), reinterpret_cast<LPARAM>(&item));
}

void QWAPI FN_ListViewDeleteItem(NMLISTVIEW* item)
{
    if (!item)
        return;
    // The session is found from the window because the notice carries none, and lv_item_free needs
    // it to release the record.
    obthis* s = FN_RtFromHwnd(item->hdr.hwndFrom);
    if (s)
        lv_item_free(s, reinterpret_cast<FN_LVITEM_REC*>(item->lParam));
}

void QWAPI FN_ListViewMoveSelected(HWND list)
{
    CTLDATA* r = FN_CtlFromHwnd(list);
    FN_RUNTIME_REC* rec = r && r->session ? r->session->window_record : nullptr;
    // The drop counts only for the list noted in drag1, so a drag begun in another window moves
    // nothing here.
    if (!rec || reinterpret_cast<HWND>(rec->drag1) != list || !r->class_data ||
        static_cast<const long*>(r->class_data)[kFixedPositionSwitch])
        return;
    const DWORD drop = GetMessagePos();
    // The message position packs two signed 16-bit screen coordinates; the casts keep the negative
    // ones found on monitors left of or above the main one. A drag from x 300 to 340 gives dx 40.
    const long dx = static_cast<short>(LOWORD(drop)) - rec->drag2, dy = static_cast<short>(HIWORD(drop)) - rec->drag3;
    // Moving an item changes its place but not its index, so the search can go on from k and reach
    // each selected item once.
    for (LRESULT k = SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED); k >= 0;
         k = SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(k), LVNI_SELECTED)) {
        POINT at = {};
        SendMessageA(list, LVM_GETITEMPOSITION, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&at));
        // All items shift by the same distance, which keeps their arrangement. The distance also
        // holds for the list's own coordinates, as these differ from the screen's by an offset: an
        // item at x 10 with dx 40 goes to 50.
        POINT moved = {at.x + dx, at.y + dy};
        SendMessageA(list, LVM_SETITEMPOSITION32, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&moved));
    }
}

long QWAPI FN_ListViewItemAtPointer(obthis* s, OB_RTINST* object)
{
    CTLDATA* r = s && object ? FN_CtlFromObInst(s, object) : nullptr;
    if (!r || !r->hwnd)
        return -1;
    const DWORD position = GetMessagePos();
    LVHITTESTINFO hit = {};
    hit.pt = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    // The hit test expects client coordinates while the message position is in screen coordinates.
    // The position is that of the last message fetched, not of the pointer at this moment.
    ScreenToClient(r->hwnd, &hit.pt);
    const LRESULT found = SendMessageA(r->hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    return found >= 0 ? static_cast<long>(found) + 1 : -1;
}

void QWAPI FN_ListViewInsertLabel(obthis* s, CTLDATA* record, const char* label, long picture)
{
    // The item goes to the end with its text copied into the control, a null label counting as
    // empty. The list is not sorted afterwards, so a series of calls keeps its order.
    if (s && record && record->hwnd)
        insert_labelled(s, record, item_count(record->hwnd), label ? label : "", picture, false);
}

}  // extern "C"
