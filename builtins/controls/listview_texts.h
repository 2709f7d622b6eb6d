/* What the list view files of builtins/controls share: the item record of every list item (its
 * address the item's application value), the column text format (the parts of all columns in one
 * text, separated by one tab, the label first; tabs found multibyte-aware) and its operations, and
 * the item and column walks over the control.
 *
 * Relies on the session's storage, the foundation's multibyte character view and the list view
 * messages. */
#ifndef QW_BUILTINS_CONTROLS_LISTVIEW_TEXTS_H
#define QW_BUILTINS_CONTROLS_LISTVIEW_TEXTS_H

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "builtins/controls/control_builtins.h"

namespace qw::builtins::controls {

/* A new record: a null value of type any, no text; null when the storage is exhausted. */
FN_LVITEM_REC* lv_item_new(obthis* s);
/* The data value, the text and the record freed. */
void lv_item_free(obthis* s, FN_LVITEM_REC* record);

/* Part n (from 0) of a text: where it starts (null when the text has fewer than n tabs) and where
 * it ends (the next tab or the end). */
const char* label_part_start(const char* text, long n);
const char* label_part_end(const char* position);
long label_part_count(const char* text);
/* A copy of part n; false (and "") when the text has no part n. */
bool label_part(const char* text, long n, std::string& part);
/* The record's text set to a copy of the label padded with tabs to the column count. */
bool label_set(obthis* s, FN_LVITEM_REC* record, const char* label, long columns);
/* Tabs appended until the text has as many parts as columns. */
bool label_pad(obthis* s, FN_LVITEM_REC* record, long columns);
/* Part n replaced by the text; false when the text has no part n or cannot grow. */
bool label_replace_part(obthis* s, FN_LVITEM_REC* record, long n, const char* text);
/* An empty part inserted at n (n = the part count: at the end); false when part n is missing. */
bool label_insert_part(obthis* s, FN_LVITEM_REC* record, long n);
/* Part n removed with the tab behind it (the last part: with the tab before it; the only part:
 * the text emptied). */
void label_remove_part(obthis* s, FN_LVITEM_REC* record, long n);
/* The text cut at its first tab. */
void label_keep_first(FN_LVITEM_REC* record);

/* The number of columns (LVM_GETCOLUMNA with LVCF_SUBITEM until it fails). */
long lv_column_count(HWND list);
/* The record of the item at a 0-based position, null when there is none. */
FN_LVITEM_REC* lv_record_at(HWND list, long position);

/* A new item at a 0-based position made from a listviewitem structure (its states and pictures do
 * not apply at insertion; a position other than 0, 0 moves it there): the position the control
 * answered, or -1 (the record freed). */
long lv_insert_structure(obthis* s, CTLDATA* r, long position, OB_RTINST* item);

/* True while the script's sort of the list view runs: its items are then neither added nor
 * deleted. */
bool lv_sorting(HWND list);

}  // namespace qw::builtins::controls

#endif
