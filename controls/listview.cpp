// The list view class "QWListView32_90": a global copy of the common-controls list view, or the
// platform's own procedure QWListViewProc. This file holds the control record, the item and
// column records with their messages (insert, delete, get, set, find, next, sort), the
// notifications, callback texts and the class registration; geometry and painting are in
// listview_layout.cpp, the user's input in listview_input.cpp.
// Relies on: the class registry, the image list, the list controls' texts, the foundation's heap.
#include "controls/listview.h"

#include <mbstring.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "controls/class_registry.h"
#include "controls/later_classes.h"
#include "controls/list_text.h"
#include "foundation/foundation.h"

namespace qw::controls::listview {

namespace {

constexpr const char* kSystemListViewClass = "SysListView32";
// The mask stored in a fresh item record. It says nothing about a caller's request, whose own mask
// decides which fields set_item and get_item touch.
constexpr UINT kItemMask = LVIF_TEXT | LVIF_PARAM;
constexpr UINT kColumnMask = LVCF_FMT | LVCF_WIDTH;
// The width in pixels that a column keeps when its description carries no LVCF_WIDTH.
constexpr int kNewColumnWidth = 10;

// Process-wide: the two alternating callback-text buffers and the sort under way.
char g_callback_text[2][kListTextBuffer];
// Index of the buffer the next callback text will use; item_text flips it between 0 and 1 on each
// request to the parent.
int g_callback_toggle = 0;
// qsort hands its comparison no context, so the caller's function and value reach compare_records
// through these two variables. They are set just before qsort runs, and a comparison function must
// not start another sort meanwhile.
PFNLVCOMPARE g_sort_compare = nullptr;
LPARAM g_sort_value = 0;

// The record pointer lives at offset 0 of the window's extra bytes. It is null until create_record
// stores it during WM_CREATE and null again after destroy_record.
ListView* record_of(HWND window) { return reinterpret_cast<ListView*>(GetWindowLongPtrA(window, 0)); }

void init_slot(Item& it, int index)
{
    // Overwrites without freeing, so the slot must not own a text any more: either it is new
    // memory or its old content has already been moved elsewhere.
    std::memset(&it, 0, sizeof it);
    it.d.mask = kItemMask;
    it.d.iItem = index;
    // A new item has no stored text; until set_item stores one, item_text asks the parent for it.
    it.d.pszText = kCallbackText;
    it.x = it.y = kNotPlaced;
}

// Grows every column's sub-item array to n entries (new ones callback); false when memory fails,
// with nothing changed.
bool grow_columns(ListView* lv, int n)
{
    // Up to 64 columns need no heap block for this list of new arrays. The stack version is not
    // initialised, which matters to the clean-up below.
    char** grown[64];
    char*** fresh = lv->column_count <= 64 ? grown
                                           : static_cast<char***>(QwHeap_calloc(
                                                 static_cast<size_t>(lv->column_count), sizeof(char**)));
    if (!fresh)
        return false;
    // Allocates for the whole set of columns before touching any of them, so that a failure
    // halfway leaves the old arrays in use.
    bool ok = true;
    for (int c = 0; c < lv->column_count && ok; ++c) {
        fresh[c] = static_cast<char**>(QwHeap_calloc(static_cast<size_t>(n), sizeof(char*)));
        ok = fresh[c] != nullptr;
    }
    if (!ok) {
        // Allocation stopped at the first null entry, and entries after it may be uninitialised,
        // so the loop must end there and not skip over it.
        for (int c = 0; c < lv->column_count; ++c)
            if (fresh[c])
                QwHeap_free(fresh[c]);
            else
                break;
    } else {
        // Nothing can fail from here on. The text pointers themselves change arrays, so only the
        // old array is freed and not the texts it pointed to.
        for (int c = 0; c < lv->column_count; ++c) {
            Column& col = lv->columns[c];
            for (int i = 0; i < n; ++i)
                fresh[c][i] = i < col.text_count ? col.texts[i] : kCallbackText;
            QwHeap_free(col.texts);
            col.texts = fresh[c];
            col.text_count = n;
        }
    }
    if (fresh != grown)
        QwHeap_free(fresh);
    return ok;
}

// Replaces the item array by one of n slots; a count whose size overflows or cannot be allocated
// changes nothing and answers false.
bool set_item_count(ListView* lv, WPARAM wanted)
{
    // Checked before the narrowing to int: the byte size of the new array must stay within
    // INT32_MAX, which also keeps the count itself in int range.
    if (wanted > static_cast<WPARAM>(INT32_MAX / sizeof(Item)))
        return false;
    int n = static_cast<int>(wanted);
    // The arrays never shrink here, and a smaller or equal count is a success that does nothing.
    // Only the capacity is at stake; lv->count stays as it is.
    if (lv->capacity >= n)
        return true;
    auto* grown = static_cast<Item*>(QwHeap_malloc(sizeof(Item) * static_cast<size_t>(n)));
    if (!grown)
        return false;
    // The columns grow before the new item array is installed. Each column's text_count must equal
    // the item capacity, since insert_item and delete_item shift these arrays by the same indexes
    // as the items.
    if (!grow_columns(lv, n)) {
        QwHeap_free(grown);
        return false;
    }
    // Records are moved as raw bytes, so ownership of their texts passes to the new array and the
    // old one is freed without freeing texts.
    if (lv->count)
        std::memcpy(grown, lv->items, sizeof(Item) * static_cast<size_t>(lv->count));
    for (int i = lv->count; i < n; ++i)
        init_slot(grown[i], i);
    QwHeap_free(lv->items);
    lv->items = grown;
    lv->capacity = n;
    return true;
}

// Sub-item 0 is the item itself and is valid even when there are no columns; higher numbers need
// an existing column.
bool valid_sub_item(const ListView* lv, int sub) { return sub == 0 || (sub >= 1 && sub < lv->column_count); }

// Sub-item 0 keeps its text in the item record, the others in the array of the column at that
// position. The caller must have checked index and column; null means that the column has no slot
// for the row.
char** text_slot(ListView* lv, int index, int column)
{
    if (column == 0)
        return &lv->items[index].d.pszText;
    Column& col = lv->columns[column];
    return col.texts && index < col.text_count ? &col.texts[index] : nullptr;
}

// Stores an owned copy, the callback marker or null.
void store_text(char** slot, const char* text)
{
    free_text(*slot);
    *slot = text == kCallbackText ? kCallbackText : copy_text(text);
}

BOOL set_item(ListView* lv, const ItemDescription* d)
{
    // The range checks come first because the code below indexes the items and columns without
    // further tests.
    if (!d || !in_range(lv, d->iItem) || !valid_sub_item(lv, d->iSubItem))
        return FALSE;
    // Image, parameter and state belong to the whole item: they are written to the same record
    // whatever sub-item the description names.
    Item& it = lv->items[d->iItem];
    if (d->mask & LVIF_IMAGE)
        it.d.iImage = d->iImage;
    if (d->mask & LVIF_PARAM)
        it.d.lParam = d->lParam;
    if (d->mask & LVIF_STATE)
        it.d.state = (it.d.state & ~d->stateMask) | d->state;
    if (d->mask & LVIF_TEXT) {
        if (char** slot = text_slot(lv, d->iItem, d->iSubItem))
            store_text(slot, d->pszText);
    }
    // A new text can change the item's size, so it is measured again; an image or state change
    // only needs repainting. A change of the parameter alone has nothing to show and does neither.
    if (d->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_STATE)) {
        if (d->mask & LVIF_TEXT)
            remeasure_item(lv, d->iItem);
        else
            invalidate_item(lv, d->iItem);
    }
    // The state bit alone does not move the focus. When it is set on an item other than lv->focus,
    // set_item_state takes the focus from the old holder, records the new one and scrolls it into
    // view.
    if ((d->mask & LVIF_STATE) && (it.d.state & LVIS_FOCUSED) && lv->focus != d->iItem)
        set_item_state(lv, d->iItem, LVIS_FOCUSED, LVIS_FOCUSED);
    return TRUE;
}

// Opens a gap at the index in the item array and in each column's text array, fills it with a
// blank slot, then lets set_item apply the description. Answers the new index, or -1 for a null
// description, a bad index or lack of memory.
int insert_item(ListView* lv, const ItemDescription* d)
{
    if (!d)
        return -1;
    int index = d->iItem;
    // An index equal to the count is allowed and appends; a larger one is refused, not clipped to
    // the end.
    if (index < 0 || index > lv->count)
        return -1;
    // Reserves kItemGrowth slots at a time so that a run of insertions does not reallocate each
    // time. The move below needs one free slot after the last item.
    if (lv->count >= lv->capacity && !set_item_count(lv, static_cast<WPARAM>(lv->count) + kItemGrowth))
        return -1;
    std::memmove(&lv->items[index + 1], &lv->items[index], sizeof(Item) * static_cast<size_t>(lv->count - index));
    // The items behind the gap get their new numbers and lose their positions, as their places
    // depend on the order. The loop runs to lv->count inclusive because the count has not been
    // raised yet.
    for (int i = index + 1; i <= lv->count; ++i) {
        lv->items[i].d.iItem = i;
        lv->items[i].x = lv->items[i].y = kNotPlaced;
    }
    for (int c = 0; c < lv->column_count; ++c) {
        Column& col = lv->columns[c];
        if (!col.texts)
            continue;
        // The shift pushes the last slot out of the array, so its text is released first. With
        // five slots and index 1, slots 1 to 3 move to 2 to 4 and slot 4 is overwritten.
        free_text(col.texts[col.text_count - 1]);
        std::memmove(&col.texts[index + 1], &col.texts[index],
                     sizeof(char*) * static_cast<size_t>(col.text_count - index - 1));
        col.texts[index] = kCallbackText;
    }
    // Raised before set_item, whose range check would otherwise refuse an item appended at the
    // end.
    ++lv->count;
    // The old record at this index has been moved up by one, so clearing the slot loses no text.
    init_slot(lv->items[index], index);
    // Works on a copy because the caller's description is const. The result of set_item is not
    // examined: if it refuses the sub-item, the blank item stays inserted.
    ItemDescription given = *d;
    given.iItem = index;
    set_item(lv, &given);
    invalidate_layout(lv);
    // Sent last, when the parent can already query the new item by its index.
    notify_item(lv, LVN_INSERTITEM, index);
    return index;
}

// Tells the parent, then closes the gap in the items and in each column's texts and adjusts the
// focus index. Answers FALSE for an index out of range.
BOOL delete_item(ListView* lv, int index)
{
    if (!in_range(lv, index))
        return FALSE;
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.lParam = lv->items[index].d.lParam;
    // Sent while the item still exists, with its lParam, so that the parent can still read the
    // item or release data tied to it.
    notify(lv, &nm.hdr, LVN_DELETEITEM);
    invalidate_layout(lv);
    --lv->count;
    free_text(lv->items[index].d.pszText);
    // The count is already lowered, so it gives the number of records behind the gap: deleting
    // index 1 of 5 makes it 4 and moves 3 records.
    std::memmove(&lv->items[index], &lv->items[index + 1], sizeof(Item) * static_cast<size_t>(lv->count - index));
    for (int i = index; i < lv->count; ++i)
        lv->items[i].d.iItem = i;
    // The vacated slot still holds a copy of the pointer that moved down. Clearing it keeps a text
    // from having two owners.
    lv->items[lv->count].d.pszText = nullptr;
    for (int c = 0; c < lv->column_count; ++c) {
        Column& col = lv->columns[c];
        if (!col.texts)
            continue;
        free_text(col.texts[index]);
        std::memmove(&col.texts[index], &col.texts[index + 1],
                     sizeof(char*) * static_cast<size_t>(col.text_count - index - 1));
        // Overwritten without freeing, because its text now belongs to the slot before it, or was
        // freed above when the deleted row was the last slot.
        col.texts[col.text_count - 1] = kCallbackText;
    }
    // Focus 3 becomes 2 when item 1 goes. If the focused item itself goes, the index stays and
    // names its successor; if it was the last, the focus falls back to the new last item, or to -1
    // when the list is empty.
    if (lv->focus > index)
        --lv->focus;
    else if (lv->focus == index && index >= lv->count)
        lv->focus = lv->count - 1;
    if (in_range(lv, lv->focus))
        invalidate_item(lv, lv->focus);
    return TRUE;
}

BOOL delete_all_items(ListView* lv)
{
    // Goes from the end so that no records have to be shifted down, and through delete_item so
    // that the parent gets LVN_DELETEITEM for each one.
    for (int i = lv->count - 1; i >= 0; --i)
        delete_item(lv, i);
    QwHeap_free(lv->items);
    // Items, capacity and column arrays are dropped together, which keeps text_count equal to the
    // capacity. The next insertion allocates them afresh.
    lv->items = nullptr;
    lv->capacity = 0;
    for (int c = 0; c < lv->column_count; ++c) {
        Column& col = lv->columns[c];
        if (col.texts) {
            for (int i = 0; i < col.text_count; ++i)
                free_text(col.texts[i]);
            QwHeap_free(col.texts);
        }
        col.texts = nullptr;
        col.text_count = 0;
    }
    // Comes after the single notifications, when the list is already empty; the item index -1
    // stands for no particular item.
    notify_item(lv, LVN_DELETEALLITEMS, -1);
    lv->scroll_x = lv->scroll_y = 0;
    SetRectEmpty(&lv->view);
    invalidate_layout(lv);
    return TRUE;
}

BOOL get_item(ListView* lv, ItemDescription* d)
{
    if (!d || !in_range(lv, d->iItem) || !valid_sub_item(lv, d->iSubItem))
        return FALSE;
    const Item& it = lv->items[d->iItem];
    // The text goes into the caller's buffer, cut to cchTextMax - 1 bytes. For a callback text
    // item_text first asks the parent, so this request can send a notification.
    if ((d->mask & LVIF_TEXT) && d->cchTextMax > 0 && d->pszText)
        copy_to_buffer(d->pszText, d->cchTextMax, item_text(lv, d->iItem, d->iSubItem));
    if (d->mask & LVIF_IMAGE)
        d->iImage = it.d.iImage;
    if (d->mask & LVIF_PARAM)
        d->lParam = it.d.lParam;
    // Only the bits the caller named in stateMask are reported; with a stateMask of 0 the state
    // comes back as 0.
    if (d->mask & LVIF_STATE)
        d->state = it.d.state & d->stateMask;
    return TRUE;
}

// Works like the text part of get_item but takes the row from the message, not from the
// description. Answers the bytes copied without the terminator, and 0 for a refused request as
// well as for an empty text.
int get_item_text(ListView* lv, int index, ItemDescription* d)
{
    if (!d || !in_range(lv, index) || d->cchTextMax <= 0 || !d->pszText || !valid_sub_item(lv, d->iSubItem))
        return 0;
    return copy_to_buffer(d->pszText, d->cchTextMax, item_text(lv, index, d->iSubItem));
}

// ---- columns ----------------------------------------------------------------------------------

BOOL set_column(ListView* lv, int index, const ColumnDescription* d);

// Makes room for a column and gives it a full array of callback slots, then lets set_column apply
// the description. The position in lv->columns is also the sub-item number used for texts, so
// columns behind the new one move up by one number.
int insert_column(ListView* lv, int index, const ColumnDescription* d)
{
    // Once columns exist, none can be put before column 0: its texts live in the item records and
    // would not move along to column 1.
    if (!d || index < 0 || index > lv->column_count || (index == 0 && lv->column_count > 0))
        return -1;
    if (lv->column_count >= lv->column_capacity) {
        auto* grown = static_cast<Column*>(
            QwHeap_calloc(static_cast<size_t>(lv->column_capacity) + 1, sizeof(Column)));
        if (!grown)
            return -1;
        if (lv->column_count)
            std::memcpy(grown, lv->columns, sizeof(Column) * static_cast<size_t>(lv->column_count));
        // The Column records were copied with their pointers, so only the old array is freed. If
        // the text array below cannot be allocated, the larger column array stays and the next
        // attempt uses it.
        QwHeap_free(lv->columns);
        lv->columns = grown;
        ++lv->column_capacity;
    }
    char** texts = nullptr;
    // Sized by capacity, not by count, so that rows added later find their slot without another
    // allocation. With no item array yet, set_item_count creates the texts when it first grows.
    if (lv->capacity > 0) {
        texts = static_cast<char**>(QwHeap_malloc(sizeof(char*) * static_cast<size_t>(lv->capacity)));
        if (!texts)
            return -1;
        for (int i = 0; i < lv->capacity; ++i)
            texts[i] = kCallbackText;
    }
    std::memmove(&lv->columns[index + 1], &lv->columns[index],
                 sizeof(Column) * static_cast<size_t>(lv->column_count - index));
    Column& col = lv->columns[index];
    // The record that was here has been moved to the next position along with its pointers, so
    // clearing it frees nothing that is still needed.
    std::memset(&col, 0, sizeof col);
    col.d.mask = kColumnMask;
    col.d.cx = kNewColumnWidth;
    col.d.iSubItem = index;
    col.texts = texts;
    col.text_count = texts ? lv->capacity : 0;
    // Must precede set_column, which rejects an index that is not below the count.
    ++lv->column_count;
    set_column(lv, index, d);
    invalidate_layout(lv);
    return index;
}

// Releases the title, the row texts and their array before the later columns move down over the
// record. Their sub-item numbers drop by one.
BOOL delete_column(ListView* lv, int index)
{
    if (index < 0 || index >= lv->column_count)
        return FALSE;
    Column& col = lv->columns[index];
    free_text(col.d.pszText);
    if (col.texts) {
        for (int i = 0; i < col.text_count; ++i)
            free_text(col.texts[i]);
        QwHeap_free(col.texts);
    }
    --lv->column_count;
    std::memmove(&lv->columns[index], &lv->columns[index + 1],
                 sizeof(Column) * static_cast<size_t>(lv->column_count - index));
    // With the last column gone the array is released and the capacity is reset, so that the next
    // insert_column starts from an empty array.
    if (lv->column_count == 0) {
        QwHeap_free(lv->columns);
        lv->columns = nullptr;
        lv->column_capacity = 0;
    }
    invalidate_layout(lv);
    return TRUE;
}

// The column's strip of the report view, from top to bottom.
void invalidate_column_strip(ListView* lv, int index, int width, int top, int bottom)
{
    // The widths of the columns before it, less the horizontal scroll, give the left edge: widths
    // 100 and 50 with a scroll of 30 put column 2 at client.left + 120.
    int left = lv->client.left - lv->scroll_x;
    for (int c = 0; c < index; ++c)
        left += lv->columns[c].d.cx;
    RECT strip{left, top, left + width, bottom};
    InvalidateRect(lv->window, &strip, TRUE);
    lv->layout_dirty = TRUE;
}

BOOL set_column(ListView* lv, int index, const ColumnDescription* d)
{
    if (!d || index < 0 || index >= lv->column_count)
        return FALSE;
    Column& col = lv->columns[index];
    // The stored mask only gathers bits: a field that was once given stays marked when a later
    // call leaves it out.
    col.d.mask |= d->mask;
    bool report = view_of(lv) == LVS_REPORT;
    if (d->mask & LVCF_FMT) {
        col.d.fmt = d->fmt;
        if (report)
            invalidate_column_strip(lv, index, d->cx, 0, lv->client.bottom);
    }
    if (d->mask & LVCF_WIDTH)
        set_column_width(lv, index, d->cx);
    if (d->mask & LVCF_TEXT) {
        free_text(col.d.pszText);
        // A null title or the callback marker is stored as null, which get_column reports as an
        // empty string.
        col.d.pszText = copy_text(d->pszText);
        // A title shows only in the header, so the strip ends at header_height and the rows are
        // not repainted.
        if (report)
            invalidate_column_strip(lv, index, col.d.cx, 0, lv->header_height);
    }
    if (d->mask & LVCF_SUBITEM)
        col.d.iSubItem = d->iSubItem;
    return TRUE;
}

BOOL get_column(ListView* lv, int index, ColumnDescription* d)
{
    if (!d || index < 0 || index >= lv->column_count)
        return FALSE;
    const Column& col = lv->columns[index];
    if (d->mask & LVCF_FMT)
        d->fmt = col.d.fmt;
    if (d->mask & LVCF_WIDTH)
        d->cx = col.d.cx;
    if ((d->mask & LVCF_TEXT) && d->pszText)
        copy_to_buffer(d->pszText, d->cchTextMax, col.d.pszText);
    if (d->mask & LVCF_SUBITEM)
        d->iSubItem = col.d.iSubItem;
    return TRUE;
}

// ---- searching and sorting --------------------------------------------------------------------

bool text_equal(const char* a, const char* b, bool partial)
{
    // A partial match compares only as many bytes as the sought text has, so "Rep" matches
    // "report". The comparison ignores case, and the multibyte functions are used under IsDBCS to
    // keep double-byte characters together.
    if (partial) {
        size_t n = std::strlen(b);
        return (IsDBCS() ? _mbsnbicmp(reinterpret_cast<const unsigned char*>(a),
                                      reinterpret_cast<const unsigned char*>(b), n)
                         : _strnicmp(a, b, n)) == 0;
    }
    return (IsDBCS()
                ? _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b))
                : lstrcmpiA(a, b)) == 0;
}

// Searches from the item after start; -1 starts at item 0. Meeting one of the requested criteria
// is enough: a match of parameter or text ends the search at once, while the nearest position is
// only known after the whole pass.
int find_item(ListView* lv, int start, const LVFINDINFOA* f)
{
    if (!f || start < -1 || start >= lv->count)
        return -1;
    // The nearest search reads the icon rectangles, which are only current once the layout is
    // done.
    if (f->flags & LVFI_NEARESTXY)
        ensure_layout(lv);
    // With 5 items and start 2, wrapping visits 3, 4, 0, 1 and finally 2 itself; without it only 3
    // and 4. A start of -1 already covers the whole list. An empty list gives no steps, so the
    // modulo below never divides by zero.
    bool wrap = (f->flags & LVFI_WRAP) && start >= 0;
    int steps = wrap ? lv->count : lv->count - start - 1;
    int nearest = -1;
    long nearest_distance = 0;
    for (int s = 0; s < steps; ++s) {
        int i = (start + 1 + s) % lv->count;
        const Item& it = lv->items[i];
        if ((f->flags & LVFI_PARAM) && it.d.lParam == f->lParam)
            return i;
        if ((f->flags & (LVFI_STRING | LVFI_PARTIAL)) && f->psz &&
            text_equal(item_text(lv, i, 0), f->psz, (f->flags & LVFI_PARTIAL) != 0))
            return i;
        if (f->flags & LVFI_NEARESTXY) {
            bool candidate = (f->vkDirection == VK_LEFT && it.icon.left < f->pt.x) ||
                             (f->vkDirection == VK_UP && it.icon.top < f->pt.y) ||
                             (f->vkDirection == VK_RIGHT && f->pt.x < it.icon.left) ||
                             (f->vkDirection == VK_DOWN && f->pt.y < it.icon.top);
            long distance = std::labs(f->pt.x - it.icon.left) + std::labs(f->pt.y - it.icon.top);
            // Distance is the sum of the horizontal and vertical offsets, so 3 across and 4 down
            // count as 7. On a tie the item met first stays.
            if (candidate && (nearest < 0 || distance < nearest_distance)) {
                nearest = i;
                nearest_distance = distance;
            }
        }
    }
    return nearest;
}

// The caller's function sees the two lParam values and its own value, not indexes or texts, so
// items need distinguishing parameters to be sorted usefully.
int compare_records(const void* a, const void* b)
{
    const auto* x = static_cast<const Item*>(a);
    const auto* y = static_cast<const Item*>(b);
    return g_sort_compare(x->d.lParam, y->d.lParam, g_sort_value);
}

// Sorts the records; the sub-item texts follow their items, so that every row keeps its texts.
BOOL sort_items(ListView* lv, LPARAM value, PFNLVCOMPARE compare)
{
    // Nothing to order, or no function to order by, counts as success and leaves the list
    // untouched.
    if (lv->count <= 1 || !compare)
        return TRUE;
    // Each record remembers its old slot in iItem until the sub-item texts have been moved.
    g_sort_compare = compare;
    g_sort_value = value;
    std::qsort(lv->items, static_cast<size_t>(lv->count), sizeof(Item), compare_records);
    g_sort_compare = nullptr;
    char* moved[256];
    // Starts at column 1 because the text of column 0 is part of the record and qsort has already
    // moved it.
    for (int c = 1; c < lv->column_count; ++c) {
        Column& col = lv->columns[c];
        if (!col.texts)
            continue;
        char** order = lv->count <= 256
                           ? moved
                           : static_cast<char**>(QwHeap_malloc(sizeof(char*) * static_cast<size_t>(lv->count)));
        if (!order)
            continue;  // without room the texts stay by position
        // If the item now in row 0 came from slot 3, its iItem is still 3 and row 0 takes
        // texts[3]. The pointers are gathered in a separate array, since writing in place would
        // overwrite some before they are read.
        for (int i = 0; i < lv->count; ++i)
            order[i] = col.texts[lv->items[i].d.iItem];
        std::memcpy(col.texts, order, sizeof(char*) * static_cast<size_t>(lv->count));
        if (order != moved)
            QwHeap_free(order);
    }
    // Must wait until the last column is done; renumbering earlier would lose the old slots the
    // loop above depends on.
    for (int i = 0; i < lv->count; ++i)
        lv->items[i].d.iItem = i;
    int v = view_of(lv);
    if (v == LVS_REPORT || v == LVS_LIST) {
        invalidate_layout(lv);
    } else {
        // Gives the items rising coordinates in the sorted order before arrange places them in the
        // icon views.
        for (int i = 0; i < lv->count; ++i)
            lv->items[i].x = lv->items[i].y = i;
        arrange(lv, LVA_DEFAULT);
    }
    return TRUE;
}

// ---- the record -------------------------------------------------------------------------------

ListView* create_record(HWND window)
{
    auto* lv = static_cast<ListView*>(QwHeap_calloc(1, sizeof(ListView)));
    if (!lv)
        return nullptr;
    lv->window = window;
    // The record keeps its own copy of the window style; later tests, such as the one for shared
    // image lists, read this copy.
    lv->style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    lv->background = GetSysColor(COLOR_WINDOW);
    lv->background_brush = CreateSolidBrush(lv->background);
    lv->text_colour = GetSysColor(COLOR_WINDOWTEXT);
    lv->text_background = lv->background;
    // A stock font, which needs no deletion. Neither this font nor one set by WM_SETFONT is owned
    // by the record, so destroy_record leaves it alone.
    lv->font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    lv->redraw = lv->layout_dirty = lv->scroll_bars_pending = TRUE;
    lv->click_consumed = TRUE;
    lv->icon_w = lv->icon_h = lv->spacing_x = lv->spacing_y = 1;
    lv->small_w = lv->small_h = lv->cell_width = lv->row_height = 1;
    lv->state_w = lv->state_h = 1;
    lv->focus = lv->anchor = -1;
    // Stored before the style is changed below, because SetWindowLongA with GWL_STYLE sends style
    // messages to this same window, and they should find the record.
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(lv));
    HGDIOBJ old;
    HDC dc = font_dc(lv, &old);
    measure(lv, dc);
    release_dc(lv, dc, old);
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(lv->style | WS_CLIPSIBLINGS));
    // Read back so that the copy in the record includes WS_CLIPSIBLINGS.
    lv->style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    return lv;
}

void destroy_record(HWND window, ListView* lv)
{
    if (lv->background_brush)
        DeleteObject(lv->background_brush);
    // WM_DESTROY has normally emptied the items by now; this covers what is left. Slots past the
    // count own no text, because delete_item clears the slot it vacates.
    for (int i = 0; i < lv->count; ++i)
        free_text(lv->items[i].d.pszText);
    QwHeap_free(lv->items);
    for (int c = 0; c < lv->column_count; ++c) {
        Column& col = lv->columns[c];
        free_text(col.d.pszText);
        if (col.texts) {
            for (int i = 0; i < col.text_count; ++i)
                free_text(col.texts[i]);
            QwHeap_free(col.texts);
        }
    }
    QwHeap_free(lv->columns);
    // The control owns its image lists unless the window has LVS_SHAREIMAGELISTS; with that style
    // they stay with whoever set them.
    if (!(lv->style & LVS_SHAREIMAGELISTS)) {
        for (QWImageList list : {lv->normal_list, lv->small_list, lv->state_list})
            if (list)
                QWImageList_Destroy(list);
    }
    QwHeap_free(lv->search);
    // Cleared before the record is freed, so that a later message finds no record and goes to
    // DefWindowProcA.
    SetWindowLongPtrA(window, 0, 0);
    QwHeap_free(lv);
}

// While redraw is off no area is invalidated; WM_SETREDRAW marks the layout dirty when it turns
// drawing on again.
void invalidate_when_drawing(ListView* lv)
{
    if (lv->redraw)
        InvalidateRect(lv->window, nullptr, TRUE);
}

QWImageList set_image_list(ListView* lv, WPARAM which, QWImageList list)
{
    // Maps the message's selector to a list slot. An unknown selector changes nothing and answers
    // null, the same answer as when no list was set before.
    QWImageList* slot = which == LVSIL_NORMAL  ? &lv->normal_list
                        : which == LVSIL_SMALL ? &lv->small_list
                        : which == LVSIL_STATE ? &lv->state_list
                                               : nullptr;
    if (!slot)
        return nullptr;
    int* w = which == LVSIL_NORMAL ? &lv->icon_w : which == LVSIL_SMALL ? &lv->small_w : &lv->state_w;
    int* h = which == LVSIL_NORMAL ? &lv->icon_h : which == LVSIL_SMALL ? &lv->small_h : &lv->state_h;
    // The former list is handed back, not destroyed, so the caller decides what becomes of it.
    // Taking a list away sets its size to 0 by 0.
    QWImageList previous = *slot;
    *slot = list;
    *w = *h = 0;
    if (list)
        QWImageList_GetIconSize(list, w, h);
    reset_item_sizes(lv);
    return previous;
}

// Offers each message to the layout part first, then to the input part, and handles here what both
// left. The handled flag decides, not the result, since 0 is a valid answer to a handled message.
LRESULT dispatch(ListView* lv, UINT message, WPARAM wparam, LPARAM lparam)
{
    bool handled = false;
    LRESULT result = on_layout_message(lv, message, wparam, lparam, &handled);
    if (handled)
        return result;
    result = on_input_message(lv, message, wparam, lparam, &handled);
    if (handled)
        return result;
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        // Runs while the record is still complete, so that the parent gets its delete
        // notifications for the items; the record itself lives on until WM_NCDESTROY.
        delete_all_items(lv);
        return DefWindowProcA(lv->window, message, wparam, lparam);
    case WM_ENABLE:
        InvalidateRect(lv->window, nullptr, TRUE);
        return 0;
    case WM_SETREDRAW:
        lv->redraw = lv->layout_dirty = static_cast<BOOL>(wparam);
        // Items may have been added or moved while drawing was off, so the focused item is brought
        // into view again.
        if (wparam == 1 && in_range(lv, lv->focus))
            ensure_visible(lv, lv->focus, FALSE, nullptr);
        return 0;
    case WM_WININICHANGE:
        reset_item_sizes(lv);
        return 0;
    case WM_SETFONT:
        lv->font = reinterpret_cast<HFONT>(wparam);
        lv->layout_dirty = TRUE;
        invalidate_when_drawing(lv);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(lv->font);
    // Asks the dialog manager to pass arrow keys and characters to the control instead of using
    // them for navigation.
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    // Gives a child edit control the list's own background. The brush stays owned by the record.
    case WM_CTLCOLOREDIT:
        SetBkColor(reinterpret_cast<HDC>(wparam), lv->background);
        return reinterpret_cast<LRESULT>(lv->background_brush);
    case LVM_GETBKCOLOR:
        return static_cast<LRESULT>(lv->background);
    case LVM_SETBKCOLOR:
        lv->background = static_cast<COLORREF>(lparam);
        if (lv->background_brush)
            DeleteObject(lv->background_brush);
        // CLR_NONE means no background colour, so there is no brush to create; destroy_record
        // therefore tests for null.
        lv->background_brush = lv->background == CLR_NONE ? nullptr : CreateSolidBrush(lv->background);
        invalidate_when_drawing(lv);
        return 1;
    case LVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wparam == LVSIL_NORMAL  ? lv->normal_list
                                         : wparam == LVSIL_SMALL ? lv->small_list
                                         : wparam == LVSIL_STATE ? lv->state_list
                                                                 : nullptr);
    case LVM_SETIMAGELIST:
        return reinterpret_cast<LRESULT>(set_image_list(lv, wparam, reinterpret_cast<QWImageList>(lparam)));
    case LVM_GETITEMCOUNT:
        return lv->count;
    case LVM_GETITEMA:
        return get_item(lv, reinterpret_cast<ItemDescription*>(lparam));
    case LVM_SETITEMA:
        return set_item(lv, reinterpret_cast<const ItemDescription*>(lparam));
    case LVM_INSERTITEMA:
        return insert_item(lv, reinterpret_cast<const ItemDescription*>(lparam));
    case LVM_DELETEITEM:
        return delete_item(lv, static_cast<int>(wparam));
    case LVM_DELETEALLITEMS:
        return delete_all_items(lv);
    case LVM_GETCALLBACKMASK:
        return static_cast<LRESULT>(lv->callback_mask);
    case LVM_SETCALLBACKMASK:
        // Only the focused and selected bits are accepted; a mask with any other bit is refused as
        // a whole and the old one stays.
        if (wparam & ~static_cast<WPARAM>(LVIS_FOCUSED | LVIS_SELECTED))
            return 0;
        lv->callback_mask = static_cast<UINT>(wparam);
        return 1;
    case LVM_GETNEXTITEM:
        return next_item(lv, static_cast<int>(wparam), LOWORD(lparam));
    case LVM_FINDITEMA:
        return find_item(lv, static_cast<int>(wparam), reinterpret_cast<const LVFINDINFOA*>(lparam));
    case LVM_GETSTRINGWIDTHA: {
        HGDIOBJ old;
        HDC dc = font_dc(lv, &old);
        int w = text_width(dc, reinterpret_cast<const char*>(lparam));
        release_dc(lv, dc, old);
        return w;
    }
    case LVM_REDRAWITEMS: {
        int first = static_cast<int>(wparam), last = static_cast<int>(lparam);
        // Both ends must be existing items in rising order; otherwise nothing is repainted, not
        // even the valid part of the range.
        if (!in_range(lv, first) || !in_range(lv, last) || first > last)
            return 0;
        for (int i = first; i <= last; ++i)
            invalidate_item(lv, i);
        return 1;
    }
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(lv->edit);
    case LVM_GETCOLUMNA:
        return get_column(lv, static_cast<int>(wparam), reinterpret_cast<ColumnDescription*>(lparam));
    case LVM_SETCOLUMNA:
        return set_column(lv, static_cast<int>(wparam), reinterpret_cast<const ColumnDescription*>(lparam));
    case LVM_INSERTCOLUMNA:
        return insert_column(lv, static_cast<int>(wparam), reinterpret_cast<const ColumnDescription*>(lparam));
    case LVM_DELETECOLUMN:
        return delete_column(lv, static_cast<int>(wparam));
    case LVM_GETCOLUMNWIDTH: {
        int c = static_cast<int>(wparam);
        return c >= 0 && c < lv->column_count ? lv->columns[c].d.cx : 0;
    }
    case LVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(lv->text_colour);
    case LVM_SETTEXTCOLOR:
        lv->text_colour = static_cast<COLORREF>(lparam);
        invalidate_when_drawing(lv);
        return 1;
    case LVM_GETTEXTBKCOLOR:
        return static_cast<LRESULT>(lv->text_background);
    case LVM_SETTEXTBKCOLOR:
        lv->text_background = static_cast<COLORREF>(lparam);
        invalidate_when_drawing(lv);
        return 1;
    case LVM_UPDATE:
        if (!in_range(lv, static_cast<int>(wparam)))
            return 0;
        remeasure_item(lv, static_cast<int>(wparam));
        return 1;
    case LVM_SETITEMSTATE: {
        auto* d = reinterpret_cast<const ItemDescription*>(lparam);
        int index = static_cast<int>(wparam);
        if (!d || !in_range(lv, index))
            return 0;
        Item& it = lv->items[index];
        it.d.state = (it.d.state & ~d->stateMask) | d->state;
        invalidate_item(lv, index);
        return 1;
    }
    case LVM_GETITEMSTATE:
        return in_range(lv, static_cast<int>(wparam)) ? lv->items[wparam].d.state & static_cast<UINT>(lparam) : 0;
    case LVM_GETITEMTEXTA:
        return get_item_text(lv, static_cast<int>(wparam), reinterpret_cast<ItemDescription*>(lparam));
    case LVM_SETITEMTEXTA: {
        auto* d = reinterpret_cast<const ItemDescription*>(lparam);
        if (!d)
            return 0;
        // The copy takes the row from wparam and is narrowed to LVIF_TEXT, so that other fields in
        // the caller's description have no effect. The sub-item number comes from the caller.
        ItemDescription text = *d;
        text.iItem = static_cast<int>(wparam);
        text.mask = LVIF_TEXT;
        return set_item(lv, &text);
    }
    case LVM_SETITEMCOUNT:
        // Only reserves memory ahead of many insertions: the number of items does not change, and
        // the answer is 0 even when the reservation fails.
        set_item_count(lv, wparam);
        return 0;
    case LVM_SORTITEMS:
        return sort_items(lv, static_cast<LPARAM>(wparam), reinterpret_cast<PFNLVCOMPARE>(lparam));
    // Carries the function and value in one structure behind lparam, as sent by
    // QWListView_SortItems; LVM_SORTITEMS splits them between wparam and lparam.
    case QWLVM_SORTITEMS: {
        auto* pair = reinterpret_cast<const QWLVSORT*>(lparam);
        return pair ? sort_items(lv, pair->value, pair->compare) : 0;
    }
    // Counted anew on each request from the state bits; no running total has to be kept in step.
    case LVM_GETSELECTEDCOUNT: {
        int n = 0;
        for (int i = 0; i < lv->count; ++i)
            n += (lv->items[i].d.state & LVIS_SELECTED) != 0;
        return n;
    }
    default:
        return DefWindowProcA(lv->window, message, wparam, lparam);
    }
}

}  // namespace

// ---- shared with the other files ----------------------------------------------------------

LRESULT notify(ListView* lv, NMHDR* hdr, int code)
{
    // Fills in the header and sends it synchronously, so hdr may be the start of a larger
    // structure on the caller's stack, and changes the parent makes there are visible on return.
    hdr->hwndFrom = lv->window;
    // The identifier is cut to 16 bits and sign-extended: 65535 is reported as -1, while 100 stays
    // 100.
    hdr->idFrom = static_cast<UINT_PTR>(
        static_cast<INT_PTR>(static_cast<short>(GetWindowLongPtrA(lv->window, GWL_ID))));
    hdr->code = static_cast<UINT>(code);
    return SendMessageA(GetParent(lv->window), WM_NOTIFY, static_cast<WPARAM>(hdr->idFrom),
                        reinterpret_cast<LPARAM>(hdr));
}

LRESULT notify_plain(ListView* lv, int code)
{
    NMHDR hdr{};
    return notify(lv, &hdr, code);
}

LRESULT notify_item(ListView* lv, int code, int item, int sub_item, POINT at)
{
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = sub_item;
    nm.ptAction = at;
    return notify(lv, &nm.hdr, code);
}

// Moves the focus if asked to, then changes the state bits between LVN_ITEMCHANGING and
// LVN_ITEMCHANGED. An index out of range is ignored.
void set_item_state(ListView* lv, int index, UINT value, UINT mask)
{
    if (!in_range(lv, index))
        return;
    if (mask & LVIS_FOCUSED) {
        if (value & LVIS_FOCUSED) {
            if (lv->focus != index) {
                // Takes the focus bit from the old holder by a nested call. That call clears the
                // bit, so it runs the other branch, sets lv->focus to -1 and does not nest
                // further; the new index must be stored after it.
                if (in_range(lv, lv->focus))
                    set_item_state(lv, lv->focus, 0, LVIS_FOCUSED);
                lv->focus = index;
                invalidate_item(lv, index);
                ensure_visible(lv, index, FALSE, nullptr);
            }
        } else {
            if (lv->focus == index)
                lv->focus = -1;
            invalidate_item(lv, index);
        }
    }
    Item& it = lv->items[index];
    NMLISTVIEW nm{};
    nm.iItem = index;
    // Bits outside the mask are carried over: state 3 with value 0 and mask 1 gives 2. The caller
    // should pass no value bits outside the mask, as they are added too.
    nm.uNewState = value | (it.d.state & ~mask);
    nm.uOldState = it.d.state;
    nm.uChanged = LVIF_STATE;
    nm.lParam = it.d.lParam;
    // A nonzero answer from the parent refuses the change: the item keeps its state bits and
    // LVN_ITEMCHANGED is not sent.
    if (notify(lv, &nm.hdr, LVN_ITEMCHANGING))
        return;
    // Taken from the structure the parent has just seen, so a uNewState it altered is what gets
    // stored.
    it.d.state = nm.uNewState;
    nm.uNewState = it.d.state;
    notify(lv, &nm.hdr, LVN_ITEMCHANGED);
    invalidate_item(lv, index);
}

// Answers the stored text or asks the parent for it, and never returns null. The caller must pass
// a valid index and column, and must not free the result.
const char* item_text(ListView* lv, int index, int column)
{
    char* stored;
    if (column == 0)
        stored = lv->items[index].d.pszText;
    else {
        const Column& col = lv->columns[column];
        stored = col.texts && index < col.text_count ? col.texts[index] : kCallbackText;
    }
    // This is the control's own copy, valid only until that text is replaced or its item deleted.
    // A stored null reads as an empty text.
    if (stored != kCallbackText)
        return stored ? stored : "";
    NMLVDISPINFOA di{};
    std::memcpy(&di.item, &lv->items[index].d, sizeof(ItemDescription));
    di.item.mask = LVIF_TEXT;
    di.item.iSubItem = column;
    // Two buffers take turns, so two callback texts can be held at once; a third request
    // overwrites the first. A caller that needs one longer must copy it.
    char* buffer = g_callback_text[g_callback_toggle];
    g_callback_toggle ^= 1;
    // Emptied first, so that a parent that does not answer yields an empty text and not the
    // previous one.
    buffer[0] = '\0';
    di.item.pszText = buffer;
    di.item.cchTextMax = kListTextBuffer;
    notify(lv, &di.hdr, LVN_GETDISPINFOA);
    // The parent may fill the buffer or point pszText at a string of its own, so the pointer is
    // read back from the structure.
    return di.item.pszText && di.item.pszText != kCallbackText ? di.item.pszText : "";
}

// Finds the next item that has the wanted state bits, by index or by position on screen. Start
// itself is excluded, and -1 means no item qualifies.
int next_item(ListView* lv, int start, UINT flags)
{
    if (start < -1 || start >= lv->count)
        return -1;
    ensure_layout(lv);
    // An item must have all the wanted bits at once; when none is asked for, each item qualifies.
    UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    // The direction flags sit in bits 8 to 11, so LVNI_BELOW, 0x200, becomes 2. Zero means plain
    // index order.
    int direction = static_cast<int>((flags >> 8) & 0xF);
    POINT ref{0, 0};
    if (start >= 0)
        ref = POINT{lv->items[start].icon.left, lv->items[start].icon.top};
    auto qualifies = [&](int i) { return (lv->items[i].d.state & wanted) == wanted; };
    if (direction == 0) {
        for (int i = start + 1; i < lv->count; ++i)
            if (qualifies(i))
                return i;
        return -1;
    }
    int v = view_of(lv);
    // Report and list views treat above and below as the previous and next index. Left and right
    // still go through the geometric search.
    bool by_index = v == LVS_REPORT || v == LVS_LIST;
    if (by_index && direction == (LVNI_ABOVE >> 8)) {
        for (int i = start - 1; i >= 0; --i)
            if (qualifies(i))
                return i;
        return -1;
    }
    if (by_index && direction == (LVNI_BELOW >> 8)) {
        for (int i = start + 1; i < lv->count; ++i)
            if (qualifies(i))
                return i;
        return -1;
    }
    // Exactly one direction is accepted: above and left together give 5, which matches none of
    // them and finds nothing.
    if (direction != (LVNI_ABOVE >> 8) && direction != (LVNI_BELOW >> 8) && direction != (LVNI_TOLEFT >> 8) &&
        direction != (LVNI_TORIGHT >> 8))
        return -1;
    int best = -1;
    long best_distance = 0;
    // One step fewer leaves out the start item, which the circular walk would reach last. Without
    // a start item the whole list is searched from the point 0, 0.
    int steps = start >= 0 ? lv->count - 1 : lv->count;
    for (int s = 0; s < steps; ++s) {
        int i = (start + 1 + s) % lv->count;
        if (!qualifies(i))
            continue;
        const RECT& r = lv->items[i].icon;
        bool candidate = (direction == (LVNI_ABOVE >> 8) && r.top < ref.y) ||
                         (direction == (LVNI_BELOW >> 8) && r.top > ref.y) ||
                         (direction == (LVNI_TOLEFT >> 8) && r.left < ref.x) ||
                         (direction == (LVNI_TORIGHT >> 8) && r.left > ref.x);
        if (!candidate)
            continue;
        // The nearest candidate wins by the sum of both offsets; on a tie the one met first in the
        // walk from start stays.
        long distance = std::labs(r.left - ref.x) + std::labs(r.top - ref.y);
        if (best < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace qw::controls::listview

extern "C" {

LRESULT CALLBACK QWListViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    using namespace qw::controls::listview;
    ListView* lv = record_of(window);
    // Messages that arrive before WM_CREATE have no record and get the default handling. If the
    // record cannot be allocated, the window is still created but goes on with DefWindowProcA
    // alone.
    if (message == WM_CREATE && !lv)
        lv = create_record(window);
    if (!lv)
        return DefWindowProcA(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        // The default handling runs first, and the record goes last, as no dispatch may follow
        // once it is freed.
        DefWindowProcA(window, message, wparam, lparam);
        destroy_record(window, lv);
        return 0;
    }
    return dispatch(lv, message, wparam, lparam);
}

LRESULT QWAPI QWListView_SortItems(HWND window, PFNLVCOMPARE compare, LPARAM value)
{
    QWLVSORT pair{compare, value};
    // SendMessageA returns only after the sort is done, so the pair can live on this stack frame.
    return SendMessageA(window, QWLVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&pair));
}

int QWAPI QWListView_Register(void)
{
    WNDCLASSA own{};
    // CS_DBLCLKS is needed for the window to receive double-click messages at all; CS_GLOBALCLASS
    // makes the class usable by other modules of the process.
    own.style = CS_GLOBALCLASS | CS_DBLCLKS;
    own.lpfnWndProc = QWListViewProc;
    own.cbWndExtra = 4;
    own.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    return qw::controls::register_copy_or_own(qw::controls::listview::kSystemListViewClass, QW_LISTVIEW_CLASS,
                                              own) != 0;
}

void QWAPI QWListView_Unregister(void) { qw::controls::unregister_class(QW_LISTVIEW_CLASS); }

}  // extern "C"
