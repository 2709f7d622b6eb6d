/* The control built-ins: list boxes and picture list boxes, drop-down list boxes and drop-down
 * picture list boxes, single-line and multi-line edits, edit masks, progress bars and trackbars.
 * Front door of builtins/controls; every script built-in is an undecorated __stdcall export of
 * qwcore named as the routine rows of its class in the system type group name it, on the frame of
 * builtins/values: (session, argument count) -> 1, its result in the return slot. Items, pictures
 * and text positions count from 1; a null argument gives a null result; a control without a
 * control record answers -1 (the empty string for texts, false for the boolean results). */
#ifndef QW_BUILTINS_CONTROLS_CONTROL_BUILTINS_H
#define QW_BUILTINS_CONTROLS_CONTROL_BUILTINS_H

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "foundation/qwapi.h"
#include "interpreter/interpreter.h"
#include "objects/objects.h"
#include "windows/windowlayer.h"

/* The record of a list view item (its address the item's application value): the script's data
 * value (a null value of type any when new) and the texts of all columns, separated by one tab,
 * the label first. */
struct FN_LVITEM_REC {
    OT_DATA_NODE data;
    char* text;
};
static_assert(sizeof(FN_LVITEM_REC) == 12, "the list view item record is 12 bytes");

/* The block the list view's comparisons get: the session, the control record, the sort type (1
 * ascending, 2 descending, 3 the script's sort event) and the 0-based column compared. */
struct FN_LVSORT_BLOCK {
    obthis* session;
    CTLDATA* record;
    long sort_type;
    long column;
};

/* The record of a tree view item (the item's application value): the script's data value, the
 * control's item handle and the item's number for scripts. */
struct FN_TVITEM_REC {
    OT_DATA_NODE data;
    HTREEITEM item;
    long handle;
};
static_assert(sizeof(FN_TVITEM_REC) == 16, "the tree view item record is 16 bytes");

/* A tree view's handle table, the second kind data of its control record (zeroed when the record
 * is made, freed with it): the level pictures (four 1-based indexes a level), the slots of the
 * script handles (slot 0 the head of the free list; a free slot holds the next free number with
 * the free mark, a used one the control's item handle), and the two image lists. */
struct FN_TVHANDLE_TABLE {
    long level_count;
    long* level_pictures;
    long capacity;
    unsigned long* slots;
    void* pictures;
    void* state_pictures;
};
static_assert(sizeof(FN_TVHANDLE_TABLE) == 6 * 4, "the handle table is the six words of the second kind data");
static_assert(offsetof(FN_TVHANDLE_TABLE, pictures) == FN_TV_PICTURES * 4 &&
                  offsetof(FN_TVHANDLE_TABLE, state_pictures) == FN_TV_STATE_PICTURES * 4,
              "the picture lists are where the window layer makes and frees them");

/* The block the tree view's comparison gets: the session, the control record and the sort type
 * (1 ascending, 2 descending). */
struct FN_TVSORT_BLOCK {
    obthis* session;
    CTLDATA* record;
    long sort_type;
};

QW_EXTERN_C_BEGIN

/* ---- list boxes and picture list boxes ---- */
/* AddItem (text): the new item's position; InsertItem (text, index): at index (a sorted list box
 * adds at its sorted place); DeleteItem (index): the items left; FindItem (text, start): the
 * first item after start whose text begins with the text, without regard to case; -1 for each
 * when the control refused or found nothing. */
long QWAPI fnLISTAddItem(obthis* s, unsigned long argc);
long QWAPI fnLISTDeleteItem(obthis* s, unsigned long argc);
long QWAPI fnLISTFindItem(obthis* s, unsigned long argc);
long QWAPI fnLISTInsertItem(obthis* s, unsigned long argc);
long QWAPI fnLISTReset(obthis* s, unsigned long argc);
/* SelectItem (text, start): the item selected, 0 when none matches; (index): the same, -1 in a
 * list box with multiple selection. */
long QWAPI fnLISTSelectItem(obthis* s, unsigned long argc);
long QWAPI fnLISTText(obthis* s, unsigned long argc);
long QWAPI fnLISTTotalItems(obthis* s, unsigned long argc);
/* The first selected item (scanned, so single and multiple selection answer alike) and its text. */
long QWAPI fnSelectedIndex(obthis* s, unsigned long argc);
long QWAPI fnSelectedItem(obthis* s, unsigned long argc);
/* SetState (index, selected): index 0 is every item; -1 in a list box with single selection. */
long QWAPI fnSetState(obthis* s, unsigned long argc);
long QWAPI fnSetTop(obthis* s, unsigned long argc);
long QWAPI fnState(obthis* s, unsigned long argc);
long QWAPI fnTop(obthis* s, unsigned long argc);
/* -1 for a list box with single selection. */
long QWAPI fnTotalSelected(obthis* s, unsigned long argc);
/* The picture variants: AddPicture (name) -> the picture's index, DeletePicture (index),
 * DeletePictures; AddItem (text, picture) and InsertItem (text, picture, index) keep the picture
 * index as the item's data value. */
long QWAPI fnPLBAddPicture(obthis* s, unsigned long argc);
long QWAPI fnPLBDeletePicture(obthis* s, unsigned long argc);
long QWAPI fnPLBDeletePictures(obthis* s, unsigned long argc);
long QWAPI fnPLBAddItem(obthis* s, unsigned long argc);
long QWAPI fnPLBInsertItem(obthis* s, unsigned long argc);

/* ---- list boxes and drop-down lists: the directory listing ---- */
/* DirList (file pattern, file types [, static text]): the folder's entries listed into the
 * control (the static text shows the current folder); DirSelect (text by reference): the selected
 * entry, true for a folder or drive. Both raise 20569 in a secured runtime session; DirList
 * refuses a pattern of 260 bytes or more. */
long QWAPI fnDirList(obthis* s, unsigned long argc);
long QWAPI fnDirSelect(obthis* s, unsigned long argc);

/* ---- drop-down list boxes and drop-down picture list boxes ---- */
long QWAPI fnCOMBOAddItem(obthis* s, unsigned long argc);
/* Clear, Copy, Cut: the length of the edit part's selection; Paste: how far its start moved;
 * Position and SelectedStart: its start; -1 without an edit part. */
long QWAPI fnCOMBOClear(obthis* s, unsigned long argc);
long QWAPI fnCOMBOCopy(obthis* s, unsigned long argc);
long QWAPI fnCOMBOCut(obthis* s, unsigned long argc);
long QWAPI fnCOMBODeleteItem(obthis* s, unsigned long argc);
long QWAPI fnCOMBOFindItem(obthis* s, unsigned long argc);
/* A sorted drop-down list still inserts at the index. */
long QWAPI fnCOMBOInsertItem(obthis* s, unsigned long argc);
long QWAPI fnCOMBOPaste(obthis* s, unsigned long argc);
long QWAPI fnCOMBOPosition(obthis* s, unsigned long argc);
long QWAPI fnCOMBOReplaceText(obthis* s, unsigned long argc);
long QWAPI fnCOMBOReset(obthis* s, unsigned long argc);
long QWAPI fnCOMBOSelectedLength(obthis* s, unsigned long argc);
long QWAPI fnCOMBOSelectedStart(obthis* s, unsigned long argc);
long QWAPI fnCOMBOSelectedText(obthis* s, unsigned long argc);
/* SelectItem (text, start) or (index): the item selected; when none is, the control's text goes
 * into the object's text field and the answer is 0. */
long QWAPI fnCOMBOSelectItem(obthis* s, unsigned long argc);
long QWAPI fnCOMBOSelectText(obthis* s, unsigned long argc);
long QWAPI fnCOMBOText(obthis* s, unsigned long argc);
long QWAPI fnCOMBOTotalItems(obthis* s, unsigned long argc);
long QWAPI fnPDDAddPicture(obthis* s, unsigned long argc);
long QWAPI fnPDDDeletePicture(obthis* s, unsigned long argc);
long QWAPI fnPDDDeletePictures(obthis* s, unsigned long argc);
long QWAPI fnPDDAddItem(obthis* s, unsigned long argc);
long QWAPI fnPDDInsertItem(obthis* s, unsigned long argc);
/* The first child window whose class name (up to 31 characters) is the name, without regard to
 * case; null when none. */
HWND QWAPI FN_FindChildByClass(HWND parent, const char* class_name);
/* A drop-down list's horizontal extent from its widest item (+ 2, + the picture width of the
 * picture variant, whose items are raised to the picture height first); nothing without items. */
void QWAPI FN_ComboSetExtent(obthis* s, CTLDATA* record);

/* ---- single-line and multi-line edits, edit masks ---- */
long QWAPI fnEDITCanUndo(obthis* s, unsigned long argc);
long QWAPI fnEDITClear(obthis* s, unsigned long argc);
long QWAPI fnEDITCopy(obthis* s, unsigned long argc);
long QWAPI fnEDITCut(obthis* s, unsigned long argc);
long QWAPI fnEDITLineCount(obthis* s, unsigned long argc);
long QWAPI fnEDITLineLength(obthis* s, unsigned long argc);
long QWAPI fnEDITPaste(obthis* s, unsigned long argc);
long QWAPI fnEDITPosition(obthis* s, unsigned long argc);
long QWAPI fnEDITReplaceText(obthis* s, unsigned long argc);
/* Scroll (lines): the first visible line after scrolling; -1 for a single-line control. */
long QWAPI fnEDITScroll(obthis* s, unsigned long argc);
long QWAPI fnEDITSelectedLength(obthis* s, unsigned long argc);
long QWAPI fnEDITSelectedLine(obthis* s, unsigned long argc);
long QWAPI fnEDITSelectedStart(obthis* s, unsigned long argc);
long QWAPI fnEDITSelectedText(obthis* s, unsigned long argc);
/* SelectText (start, length): the length of the selection the control made. */
long QWAPI fnEDITSelectText(obthis* s, unsigned long argc);
long QWAPI fnEDITTextLine(obthis* s, unsigned long argc);
long QWAPI fnEDITUndo(obthis* s, unsigned long argc);
/* GetData (variable by reference): 1 when the mask's value was assigned, -1 when the variable's
 * type does not fit the mask's data type (the variable unchanged) or there is no value. */
long QWAPI fnEDITGetData(obthis* s, unsigned long argc);
/* SetMask (data type, mask): compiled into the control, kept in the fields 41 and 42; 1. */
long QWAPI fnEDITSetMask(obthis* s, unsigned long argc);

/* ---- progress bars and trackbars ---- */
long QWAPI fnPRSetRange(obthis* s, unsigned long argc);
long QWAPI fnPRStepIt(obthis* s, unsigned long argc);
long QWAPI fnPROffsetPos(obthis* s, unsigned long argc);
long QWAPI fnTRSetSelectionRange(obthis* s, unsigned long argc);

/* ---- list views ---- */
/* The large, small and state pictures: Add (name) -> the picture's index, -1 when it cannot be
 * loaded; Delete (index), Delete...Pictures; SetOverlayPicture (overlay, picture). */
long QWAPI fnLVAddLargePicture(obthis* s, unsigned long argc);
long QWAPI fnLVDeleteLargePicture(obthis* s, unsigned long argc);
long QWAPI fnLVDeleteLargePictures(obthis* s, unsigned long argc);
long QWAPI fnLVAddSmallPicture(obthis* s, unsigned long argc);
long QWAPI fnLVDeleteSmallPicture(obthis* s, unsigned long argc);
long QWAPI fnLVDeleteSmallPictures(obthis* s, unsigned long argc);
long QWAPI fnLVAddStatePicture(obthis* s, unsigned long argc);
long QWAPI fnLVDeleteStatePicture(obthis* s, unsigned long argc);
long QWAPI fnLVDeleteStatePictures(obthis* s, unsigned long argc);
long QWAPI fnLVSetOverlayPicture(obthis* s, unsigned long argc);
/* AddItem (label, picture) and InsertItem (index, label, picture): the position the item was
 * inserted at (before a re-sort), -1 when refused; -1 while the control's sort event runs. */
long QWAPI fnLVAddItem(obthis* s, unsigned long argc);
long QWAPI fnLVInsertItem(obthis* s, unsigned long argc);
long QWAPI fnLVDeleteItem(obthis* s, unsigned long argc);
long QWAPI fnLVDeleteItems(obthis* s, unsigned long argc);
/* GetItem (index, [column,] listviewitem by reference) and SetItem (index, [column,] listviewitem):
 * the item's states, the column's label, pictures, position and data value; -1 when there is no
 * such item or the control refuses. */
long QWAPI fnLVGetItem1(obthis* s, unsigned long argc);
long QWAPI fnLVSetItem1(obthis* s, unsigned long argc);
/* GetItem (index, column, text by reference) and SetItem (index, column, text): the part of the
 * column; -1 when the item's text has fewer parts. */
long QWAPI fnLVGetItem2(obthis* s, unsigned long argc);
long QWAPI fnLVSetItem2(obthis* s, unsigned long argc);
long QWAPI fnLVGetItemAtPointer(obthis* s, unsigned long argc);
long QWAPI fnLVEditLabel(obthis* s, unsigned long argc);
/* FindItem (start, label, partial, wrap) and (start, direction, focused, selected, cut, drop
 * target). */
long QWAPI fnLVFindItem1(obthis* s, unsigned long argc);
long QWAPI fnLVFindItem2(obthis* s, unsigned long argc);
long QWAPI fnLVSelectedIndex(obthis* s, unsigned long argc);
long QWAPI fnLVArrange(obthis* s, unsigned long argc);
/* GetOrigin (x by reference, y by reference): the view origin in units; -1 in the views without
 * one (report and list). */
long QWAPI fnLVGetOrigin(obthis* s, unsigned long argc);
/* Sort (type [, column]): 1 ascending, 2 descending by the column's text without regard to case,
 * 3 by the sort event; -1 for another type, a failed sort, an empty list view sorted by the event
 * or one of more than 65535 items. */
long QWAPI fnLVSort(obthis* s, unsigned long argc);
long QWAPI fnLVTotalItems(obthis* s, unsigned long argc);
long QWAPI fnLVTotalSelected(obthis* s, unsigned long argc);
/* AddColumn (label, alignment 0 left, 1 centre, 2 right, width), InsertColumn (index, label,
 * alignment, width): every item's text gets an empty part for the new column. */
long QWAPI fnLVAddColumn(obthis* s, unsigned long argc);
long QWAPI fnLVInsertColumn(obthis* s, unsigned long argc);
long QWAPI fnLVDeleteColumn(obthis* s, unsigned long argc);
long QWAPI fnLVDeleteColumns(obthis* s, unsigned long argc);
long QWAPI fnLVGetColumn(obthis* s, unsigned long argc);
long QWAPI fnLVSetColumn(obthis* s, unsigned long argc);
long QWAPI fnLVTotalColumns(obthis* s, unsigned long argc);
/* Reads its object argument and answers -1 (null for a null argument). */
long QWAPI fnLVDataSource(obthis* s, unsigned long argc);

/* The window layer's calls for list views: the column text of LVN_GETDISPINFOA; the Delete key
 * (LVN_KEYDOWN) deleting the selected items when the deletion switch is set; a label kept after
 * the endlabeledit event answered 0; the record of a deleted item freed; the selected items moved
 * by a drop inside their own list view; the item under the pointer (1-based, -1 none); an item of
 * the initial fill; the re-sort by the control's sort type. */
void QWAPI FN_ListViewGetDispInfo(NMLVDISPINFOA* info);
void QWAPI FN_ListViewDeleteSelected(NMLVKEYDOWN* key);
void QWAPI FN_ListViewEndLabelEdit(NMLVDISPINFOA* info);
void QWAPI FN_ListViewDeleteItem(NMLISTVIEW* item);
void QWAPI FN_ListViewMoveSelected(HWND list);
long QWAPI FN_ListViewItemAtPointer(obthis* s, OB_RTINST* object);
void QWAPI FN_ListViewInsertLabel(obthis* s, CTLDATA* record, const char* label, long picture);
void QWAPI FN_ListViewSortByType(obthis* s, CTLDATA* record);
/* The comparisons of the built-in sort (the column's texts) and of the script's sort (the sort
 * event's answer, given the two items' positions). */
int CALLBACK FN_ListViewCompare(LPARAM first, LPARAM second, LPARAM block);
int QWAPI FN_ListViewCompare2(void* block, void* first, void* second);

/* ---- tree views ---- */
/* InsertItem (parent, after, label, picture), InsertItemFirst, InsertItemLast and InsertItemSort
 * (parent, label, picture): the new item's handle for scripts (1, 2, 3 ... the last freed first);
 * -1 for a parent or after handle that names no item (parent 0: a root item; after 0 fails), a
 * refused insertion, a handle table that cannot grow. */
long QWAPI fnTVInsertItem(obthis* s, unsigned long argc);
long QWAPI fnTVInsertItemFirst(obthis* s, unsigned long argc);
long QWAPI fnTVInsertItemLast(obthis* s, unsigned long argc);
long QWAPI fnTVInsertItemSort(obthis* s, unsigned long argc);
/* DeleteItem (handle; 0 every item), FindItem (code 0 root ... 9 current item, handle) -> the
 * handle found or -1, SelectItem, SetDropHighlight, SetFirstVisible (handle; 0 none), EditLabel. */
long QWAPI fnTVDeleteItem(obthis* s, unsigned long argc);
long QWAPI fnTVFindItem(obthis* s, unsigned long argc);
long QWAPI fnTVSelectItem(obthis* s, unsigned long argc);
long QWAPI fnTVSetDropHighlight(obthis* s, unsigned long argc);
long QWAPI fnTVSetFirstVisible(obthis* s, unsigned long argc);
long QWAPI fnTVEditLabel(obthis* s, unsigned long argc);
long QWAPI fnTVGetItemAtPointer(obthis* s, unsigned long argc);
/* GetItem (handle, treeviewitem by reference) and SetItem (handle, treeviewitem): the item's
 * states, handle, level, label, pictures and data value; -1 for a handle that names no item or a
 * refusal of the control (SetItem: also of the drop target the structure asks for). */
long QWAPI fnTVGetItem(obthis* s, unsigned long argc);
long QWAPI fnTVSetItem(obthis* s, unsigned long argc);
/* Read their arguments and answer -1 (null for a null argument). */
long QWAPI fnTVReexpandItem(obthis* s, unsigned long argc);
long QWAPI fnTVDataSource1(obthis* s, unsigned long argc);
long QWAPI fnTVDataSource2(obthis* s, unsigned long argc);
/* ExpandItem (handle): 1 when the item is open afterwards (an item opened before gets the expanding
 * and expanded notifications from the built-in, and stays closed when its parent refuses);
 * CollapseItem; ExpandAll (the item and every item below it). Sort (handle, type) sorts the item's
 * children (0: the root items), SortAll (handle, type) every level below the item; types 1
 * ascending and 2 descending by text without regard to case. */
long QWAPI fnTVExpandItem(obthis* s, unsigned long argc);
long QWAPI fnTVCollapseItem(obthis* s, unsigned long argc);
long QWAPI fnTVExpandAll(obthis* s, unsigned long argc);
long QWAPI fnTVSort(obthis* s, unsigned long argc);
long QWAPI fnTVSortAll(obthis* s, unsigned long argc);
int CALLBACK FN_TreeViewCompare(LPARAM first, LPARAM second, LPARAM block);
/* Every level of the tree sorted by the control's sort type (class-data word 10: 1 ascending, 2
 * descending texts; other types leave it). */
void QWAPI FN_TreeViewSortAll(obthis* s, CTLDATA* record);
/* The tree's state picture list detached from the control and destroyed (its check boxes gone). */
void QWAPI FN_TreeViewDropStatePictures(obthis* s, CTLDATA* record);
/* The picture list: AddPicture (name) -> its 1-based index or -1, DeletePicture (index),
 * DeletePictures; the state pictures (index 1 the first; the list keeps a placeholder at 0):
 * AddStatePicture, DeleteStatePicture, DeleteStatePictures; SetOverlayPicture (overlay, picture);
 * SetLevelPictures (level, picture, selected picture, state picture, overlay): the default
 * pictures of a level, given to the items already at it and to new items that ask for none. */
long QWAPI fnTVAddPicture(obthis* s, unsigned long argc);
long QWAPI fnTVDeletePicture(obthis* s, unsigned long argc);
long QWAPI fnTVDeletePictures(obthis* s, unsigned long argc);
long QWAPI fnTVAddStatePicture(obthis* s, unsigned long argc);
long QWAPI fnTVDeleteStatePicture(obthis* s, unsigned long argc);
long QWAPI fnTVDeleteStatePictures(obthis* s, unsigned long argc);
long QWAPI fnTVSetOverlayPicture(obthis* s, unsigned long argc);
long QWAPI fnTVSetLevelPictures(obthis* s, unsigned long argc);
/* Before a tree view's expanding or expanded event: the populate event fired on an item's first
 * opening (before the expanding event), and the event id turned into collapsing or collapsed
 * for a closing item. */
void QWAPI FN_TreeViewOnExpanding(NMTREEVIEWA* notice, unsigned short* event_id);
/* The window layer's calls for tree views: the image of an item without a picture (none), the
 * record and handle of a deleted item freed, an item's handle (0 for none), the item under the
 * pointer (0 for none). */
void QWAPI FN_TreeViewGetDispInfo(NMTVDISPINFOA* info);
void QWAPI FN_TreeViewOnDelete(NMTREEVIEWA* notice);
/* The Delete key of a tree view: its current item deleted when the control's deletion switch
 * (class-data word 1) is on. The edited label of TVN_ENDLABELEDITA given to the item. */
void QWAPI FN_TreeViewDeleteSelected(NMTVKEYDOWN* key);
void QWAPI FN_TreeViewSetLabel(NMTVDISPINFOA* info);
long QWAPI FN_TreeViewItemHandle(obthis* s, CTLDATA* record, HTREEITEM item);
long QWAPI FN_TreeViewItemAtPointer(obthis* s, OB_RTINST* object);

/* ---- tab controls and their pages (a page's tab index from 0) ---- */
/* The selection asked of the tab control's parent (TCN_SELCHANGING) and made, then told
 * (TCN_SELCHANGE): 1, or -1 when the parent refused or the control did not take the index. */
long QWAPI FN_TabSetCurSel(obthis* s, CTLDATA* tab, long index);
/* After a selection: the selected field (37) written, the selected page shown (its controls made
 * and its constructor fired on its first showing), the focus given back, the other pages hidden. */
void QWAPI FN_TabSelChange(obthis* s, CTLDATA* tab);
/* Every page's controls made that were left for their first showing. */
void QWAPI FN_TabCreateAllPages(obthis* s, CTLDATA* tab);
/* Every page moved to the tab control's display area: the last MoveWindow answer. */
long QWAPI FN_TabResize(obthis* s, CTLDATA* tab);
/* A page's changed field (2, 12, 22, 29, 30, 31, 33) passed to its tab: TCM_SETITEMA's answer,
 * or FN_TabResize's for the changes that resize; 0 for other fields. */
long QWAPI FN_TabUpdatePage(obthis* s, CTLDATA* page, long field);
/* The image of a page's tab removed (an emptied image list detached and destroyed). */
void QWAPI FN_TabRemovePagePicture(obthis* s, CTLDATA* page);
/* A tab moved from one index to another (another outside the tabs: the end), with its page in the
 * child list; the same index stays selected: 1, or -1 for a tab that does not exist. */
long QWAPI FN_TabMoveItem(obthis* s, CTLDATA* tab, long from, long to);
/* Every page's tab index written from the tabs' order: the last TCM_GETITEMA answer. */
long QWAPI FN_TabRenumber(HWND tab);
/* The tab under the last message position, from 1, or -1 (of a tab control object, and of its
 * window). */
long QWAPI FN_TabItemAtPointer(obthis* s, OB_RTINST* object);
long QWAPI FN_TabItemAtPointerOf(HWND tab);
/* MoveTab (from, to), OpenTab (page variable by reference [, class name], index),
 * OpenTabWithParm (the parameter second), CloseTab (page), SelectTab (class name, index or
 * page), called on the tab control; PageCreated and CreatePage on a user object. */
long QWAPI fnTCMoveTab(obthis* s, unsigned long argc);
long QWAPI fnTCOpenTab(obthis* s, unsigned long argc);
long QWAPI fnTCOpenTabWithParm(obthis* s, unsigned long argc);
long QWAPI fnTCCloseTab(obthis* s, unsigned long argc);
long QWAPI fnTCSelectTab(obthis* s, unsigned long argc);
long QWAPI fnPageCreated(obthis* s, unsigned long argc);
long QWAPI fnCreatePage(obthis* s, unsigned long argc);

QW_EXTERN_C_END

namespace qw::builtins::controls {
/* Test setter: the next growth of a tree view's handle table fails. */
void tv_fail_next_growth();
/* The control's item of a script handle; null for 0 and every number that names no item. */
HTREEITEM tv_item_of(const CTLDATA* record, long handle);
/* True while the tree view is being sorted by its script: its items are neither added nor
 * deleted meanwhile. */
bool tv_sorting(HWND tree);
/* The level's default pictures given to a new item's native record where it asks for none
 * (no image, image -1, no state or overlay picture). */
void tv_apply_level_pictures(HWND tree, const FN_TVHANDLE_TABLE* table, HTREEITEM parent, TVITEMA* item);
/* A treeviewitem structure written into a native item (states with the full state mask, label,
 * pictures, child flag; the mask is the caller's) and into the record (its data value replaced);
 * the label's text is kept in label for the native item's life. */
void tv_structure_to_item(obthis* s, OB_RTINST* structure, FN_TVITEM_REC* record, TVITEMA* native,
                          std::string* label);
/* The structure asks for its item to be the drop target. */
bool tv_structure_wants_drop_target(obthis* s, OB_RTINST* structure);
/* The record of a tree's native item (its item value); null for no item or a failed read. */
FN_TVITEM_REC* tv_item_record(HWND tree, HTREEITEM item);
}  // namespace qw::builtins::controls

#endif
