/* Item values as text, inside grid/data: the edit-style bits the conversion reads, the state bits
 * of editing, and the conversion, validation and accept steps that the item access, row insertion
 * and the accept-text entry share. Texts and values handed out live in the grid's pool. */
#ifndef QW_GRID_DATA_ITEM_TEXT_H
#define QW_GRID_DATA_ITEM_TEXT_H

#include "grid/data/data.h"

/* Option bits of a column object's edit-style word (the kind is in the low byte). */
#define RF_EDITF_EDIT_REQUIRED 0x00080000u
#define RF_EDITF_EDIT_EMPTY_NULL 0x00100000u
#define RF_EDITF_CODE_TABLE 0x00400000u /* edit: in the code table; list kinds: required */
#define RF_EDITF_LIST_EMPTY_NULL 0x00800000u
#define RF_EDITF_MASK_REQUIRED 0x80000000u

/* State bits of editing. */
#define RF_STATE_EDIT_BLOCKED 0x00000010u
#define RF_STATE_NO_REDRAW 0x00000800u     /* redraw is off */
#define RF_STATE_ITEM_CHANGING 0x00000100u /* an ItemChanged is being sent */
#define RF_STATE_EDIT_CHANGED 0x08000000u  /* the edit text changed since the cell was entered */

/* The grid's message boxes are not shown. */
#define RF_VIEW2_NO_MESSAGES RF_VIEW2_NO_DIALOGS

/* The current column object (the focusable object at the current column index); null for none. */
RF_GOB* rfCurrentColumnObject(RF_INSTANCE* grid);
RF_GOB_COLUMN* rfColumnPart(RF_GOB* object);

/* Edit and display texts of values and items (null values give ""). */
char* rfValueToEditText(RF_INSTANCE* grid, const void* value, int type);
char* rfValueToDisplayText(RF_INSTANCE* grid, const void* value, int type, RF_GOB* object);
char* rfItemFormattedText(RF_INSTANCE* grid, int32_t row, RF_GOB* object);
char* rfItemEditText(RF_INSTANCE* grid, int32_t row, int column);
char* rfCurrentItemEditText(RF_INSTANCE* grid);
/* The in-place editor shows the current item's edit text again; the text is unchanged since. */
void rfReloadEditText(RF_INSTANCE* grid);

/* A pattern compiled for the grid's MATCH (shregExprMatch reads it), in the context's default pool
 * (freed with qwstg_fee); null when it does not compile or memory ran out. */
void* rfCompileRegExp(qwstg_context* stg, const char* pattern);

/* A text as a new value of the column's type, checked against length, code table, the required
 * flag and the validation rule (row 0-based). Null with *valid 1 for a null text or a value equal
 * to the item's; null with *valid 0 when rejected. The text stays the caller's. */
void* rfTextToItemValue(RF_INSTANCE* grid, const char* text, int32_t row, int column, RF_GOB* object,
                        int* valid, int decimal_kept);
/* The ItemError notification and message of a rejected text: the host's answer 1 to 3, or 0 after
 * the message. */
int rfItemError(RF_INSTANCE* grid, const char* text, RF_GOB* object, int32_t row, int column, int required);
/* Takes the pending edit text (or text, when not null) into the current item: 1 accepted or
 * nothing to do, 0 rejected. */
int rfAcceptText(RF_INSTANCE* grid, const char* text);
/* Query mode's accept: the criteria text (ownership passes) checked and stored as text; 1 or 0. */
int rfQueryAcceptText(RF_INSTANCE* grid, char* text, RF_GOB* object, int32_t row, int column);
/* The current column object's edit attributes, edit limit, edit-style index (-1 none) and its
 * column's value list; null, 0 or -1 without a current column. */
RF_EDIT_ATTRS* rfCurColumnEditInfo(RF_INSTANCE* grid);
int16_t rfCurColumnWord(RF_INSTANCE* grid);
int16_t rfCurColumnEditStyle(RF_INSTANCE* grid);
RF_CODE_TABLE* rfCurColumnRecordField(RF_INSTANCE* grid);
/* rfAcceptText with the windowless grid's kept edit text dropped after success; 1, or -1. */
long rfAcceptTextCore(RF_INSTANCE* grid, long unused1, long unused2);
/* The text of a computed field (string expressions only; others give "") and a char item rendered
 * through its column's display format, in the caller's buffer of length or, with length 0 and a
 * storage, in a new block there. 0, or -1 row, -2 column or field, -4 not char, -5 bad buffer or
 * a length without a buffer, -6 null item. */
long rfComputedItemText(RF_INSTANCE* grid, long row, int id, char** text, long length, long buffer, long ignored,
                        long* out_length, qwstg_context* stg, qwstg_subpool* pool);
long rfFormattedItemText(RF_INSTANCE* grid, long row, int column, char** text, long length, long buffer, long original,
                         long* out_length, qwstg_context* stg, qwstg_subpool* pool);
/* A new value of a column's type from an initial-value text; null for null. */
void* rfInitialItemValue(RF_INSTANCE* grid, int column);

#endif
