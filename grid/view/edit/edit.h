/* In-place editing of the grid presentation (included by grid/view/view.h): the mouse and keyboard
 * handlers of the grid window, the current cell, the edit-style table and its windows, placing the
 * edit control and loading its text, the edit window procedure, and the entries of the list-style
 * and in-cell edit styles (check boxes, radio buttons, drop-downs). Relies on the rows
 * (grid/data) and the paint side (grid/view/paint). */
#ifndef QW_GRID_VIEW_EDIT_EDIT_H
#define QW_GRID_VIEW_EDIT_EDIT_H

#include <windows.h>
#include <stdint.h>

#include "foundation/qwapi.h"

struct RF_INSTANCE;
struct RF_GOB;
struct RF_EDIT_STYLE;
struct RF_PAINT_CONTEXT;
struct RF_COLUMN;

/* The presentation's edit bits of view_flags. */
#define RF_VIEW_BUSY 0x00000010u
#define RF_VIEW_RANGE_SELECT 0x00000100u
#define RF_VIEW_SELECTION_DRAG 0x00008000u
#define RF_VIEW_RIGHT_PANE 0x00010000u
#define RF_VIEW_SWALLOW_SYSCOMMAND 0x00040000u
#define RF_VIEW_EDIT_LOADING 0x00080000u
#define RF_VIEW_DROPDOWN_TOGGLED 0x00400000u
#define RF_VIEW_PLACEMENT_SUPPRESSED 0x02000000u
#define RF_VIEW_MOUSE_CAPTURE 0x02000000u
#define RF_VIEW_EDIT_MODIFIED 0x08000000u
#define RF_VIEW_EDIT_HIDDEN 0x10000000u
#define RF_VIEW_SPLIT_DRAG 0x20000000u
/* view_flags2 and view_flags3 */
#define RF_VIEW2_LEFT_DOWN 0x00000001u
#define RF_VIEW2_MARGIN_DRAG 0x00200000u
#define RF_VIEW2_QUERY_FIRST_ROW 0x40000000u
#define RF_VIEW3_BUTTON_PRESSED 0x08000000u

/* ---- Mouse and keyboard input: the handlers behind rfWinProc (client coordinates). */
LRESULT rfOnLButtonDown(RF_INSTANCE* grid, int x, int y);
LRESULT rfOnLButtonUp(RF_INSTANCE* grid, int x, int y);
LRESULT rfOnLButtonDblClk(RF_INSTANCE* grid, int x, int y);
LRESULT rfOnMouseMove(RF_INSTANCE* grid, LPARAM lparam, WPARAM wparam);
/* The shared sender of the right-button and mouse-move notifications {x, y, click_row, object}:
 * the host's answer. */
LRESULT rfOnRButton(RF_INSTANCE* grid, int code, int x, int y);
/* 1 when the process-enter notification used Enter, 0 after a radio step or Escape, else the
 * navigation's answer. */
LRESULT rfOnKeyDown(RF_INSTANCE* grid, LPARAM lparam, WPARAM key);
/* 1 when the character went to the edit control or pressed a mnemonic, else 0. */
LRESULT rfOnChar(RF_INSTANCE* grid, LPARAM lparam, WPARAM character);
/* 1 when a column or button object carries the character as its mnemonic. */
LRESULT rfOnSysChar(RF_INSTANCE* grid, WPARAM character);
LRESULT rfOnTimer(RF_INSTANCE* grid, LPARAM lparam, WPARAM id);
/* Whether the text's mnemonic ("&x"; "&&" is a literal, the last "&" wins) is the lower-case
 * character; whether a button's text, a column's accelerator, a check box's text or a radio
 * entry's display text carries it. */
int rfMnemonicMatches(const char* text, int character);
int rfObjectMnemonicMatches(RF_INSTANCE* grid, RF_GOB* object, int character);
/* The IME mode of the current column's edit style set on the edit window; the Backspace variant. */
void rfEditImeModeFromStyle(HWND edit, RF_INSTANCE* grid);
void rfEditImeModeOnKey(RF_INSTANCE* grid, WPARAM key);
/* The table of the input handlers for the wiring (handlers.h). */
struct RF_VIEW_HANDLERS;
void rfViewInputHandlerRows(RF_VIEW_HANDLERS* rows);

/* ---- The current cell. Rows are 0-based, columns indexes into tab_columns; -1 is none. */
/* Makes (row, column) the current cell: with notify the row change is offered to the host first
 * and the item focus reported afterwards; select_mode goes to rfSetCurrentRow. */
void rfSetFocusCell(RF_INSTANCE* grid, int32_t row, int column, int notify, int select_mode);
/* The user's move: the pending text accepted, the move with notify, the focus frames repainted. */
void rfUserMoveCell(RF_INSTANCE* grid, int32_t row, int column, int select_mode);
/* Binds edit_hwnd and edit_style_index to the current column's entry. */
void rfSyncEditWindow(RF_INSTANCE* grid);
/* The one-pixel frame round the current cell invalidated (four strips). */
void rfInvalidateCellFocusFrame(RF_INSTANCE* grid);
/* After an update: the current cell set up again (its text reloaded, nothing notified) and the
 * IME mode of its style applied. */
void rfSetEditIMEMode(RF_INSTANCE* grid, int32_t row, int column, int flag);

/* ---- The edit-style table and its windows. */
/* The column object's entry made or shared, with its window (plain edit, edit mask; check boxes
 * and radio buttons have none); a replaced entry is released first. */
void rfCreateEditControl(RF_INSTANCE* grid, RF_GOB* object);
/* Destroys the table's brushes and windowless buffers (the grid goes away). */
void rfDestroyEditStyles(RF_INSTANCE* grid);
/* The background colour of the column object for the current row, and the entry's brush of it. */
COLORREF rfEditBackColor(RF_INSTANCE* grid, RF_GOB* object);
HBRUSH rfEditStyleBrush(RF_INSTANCE* grid, RF_EDIT_STYLE* entry, COLORREF background);

/* ---- Placement and text loading. */
void rfPlaceEditControl(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context);
void rfHideEditControl(RF_INSTANCE* grid);
/* The item's edit text (null: a null value) into the current column's edit control or the
 * windowless buffer. */
void rfLoadEditText(RF_INSTANCE* grid, const char* text);
void rfEditSetLimit(RF_INSTANCE* grid, int limit);
void rfEditInitialSelection(RF_INSTANCE* grid);
void rfEditSetRedraw(RF_INSTANCE* grid, int on);
/* ---- Edit text back to item values (results in the grid's storage; null is a null value). */
/* The current column's edit text: null for a null value or without a current column. */
char* rfGetEditText(RF_INSTANCE* grid);
long rfEditTextLength(RF_INSTANCE* grid);
/* The data text of a display text through the column's value list (takes text). */
char* rfCodeTableDataOfDisplay(RF_INSTANCE* grid, char* text, int column);
/* The drop-down child's data column of the row whose display column is the text (takes text). */
char* rfDropDownDataOfDisplay(RF_INSTANCE* grid, RF_GOB* object, char* text);
/* The drop-down child's row (1-based; 0 none) whose display (which 1) or data (0) column holds
 * the text. */
int32_t rfDropDownFindRow(RF_INSTANCE* grid, const char* text, RF_GOB* object, int which);
/* The first row (1-based) whose item of a char, number, decimal, date, time or datetime column
 * equals the text read by the column's type (an empty text finds a null item); 0 for none (also
 * for a text that is no date, time or decimal), -1 for a type not compared row by row. */
int32_t rfFindRowByValue(RF_INSTANCE* grid, const char* text, int column);
/* The first child row whose display column starts with the text (case-insensitive; 0 none), and
 * the type-ahead that selects, shows and loads the next such row (1 when found). window is the
 * current column's drop-down window (null: whichever it is). */
int32_t rfDropDownMatchRow(RF_INSTANCE* grid, HWND window, const char* text);
int rfDropDownTypeAhead(RF_INSTANCE* grid, HWND window, const char* text);

/* Whether Enter stays in the edit control of a tall char cell (the host may refuse through 2308). */
int rfEditKeepsEnter(RF_INSTANCE* grid);

/* ---- Entries of the list-style and in-cell edit styles. x, y -1 (or -2, -3 for radio steps)
 *      mean the keyboard. */
void rfCheckBoxToggle(RF_INSTANCE* grid, int x, int y);
void rfRadioButtonSelect(RF_INSTANCE* grid, int x, int index);
void rfDropDownClick(RF_INSTANCE* grid, int x, int y);
/* Shows (mode 64) or hides (128) the current drop-down: 1 when the host vetoed it. */
int rfShowDropDown(RF_INSTANCE* grid, int mode);
void rfPositionDropDown(RF_INSTANCE* grid, HWND window, const RECT* cell, int height, int min_height);
int rfDropDownEditRect(RF_INSTANCE* grid, int32_t row, int column, RECT* rect, int min_height);
/* F4, Alt+Up, Alt+Down: 1 when the key toggled the drop-down. */
int rfToggleDropDownKey(RF_INSTANCE* grid, WPARAM key);
/* Up and Down in an open drop-down: 0 when used, 1 when not a drop-down key. */
int rfDropDownArrowKey(RF_INSTANCE* grid, WPARAM key);
int rfDropDownLineCount(RF_INSTANCE* grid);
void rfSelectDropDownText(RF_INSTANCE* grid, const char* text);
/* Refills the column's drop-down list from its value list, from entry index on (0: emptied
 * first); each display text once. */
void rfFillDropDownList(RF_INSTANCE* grid, RF_GOB* object, int index);
/* Another grid sharing the rows changed the item of row (0-based) that the drop-down column
 * object shows. On the current cell the drop-down follows it: a list selects the item's display
 * text; a drop-down grid's child selects and shows the row holding the value, and the cell's
 * window shows that row's display value. Other rows show it at their next paint. */
void rfDropDownItemChanged(RF_INSTANCE* grid, RF_GOB* object, int32_t row);
/* The windows of a new drop-down list entry: the value display (or an edit window with editing
 * allowed) and the filled list. */
void rfCreateDropDownList(RF_INSTANCE* grid, RF_GOB* object, RF_EDIT_STYLE* entry, int index);
/* The windows and the child grid of a new drop-down grid entry: the value display (or an edit
 * window with editing allowed) and the child loaded by the column's drop-down name, unless the name
 * is empty or already in the chain of owners. A child being replaced (old_child, or null) hands
 * its transaction, filter and rows to the new one and is destroyed. */
void rfCreateDropDownGrid(RF_INSTANCE* grid, RF_GOB* object, RF_EDIT_STYLE* entry, int index, RF_INSTANCE* old_child);
/* A drop-down child grid destroyed with its window, or without one. */
void rfDestroyDropDownGrid(RF_INSTANCE* child);
/* A drop-down child grid that goes: its owner's entries that hold it forget it. The owner may
 * outlive it (the windows that own the child's pop-up go before the owner's window) and still
 * hide or move its drop-down on its way out. */
void rfForgetDropDownGrid(RF_INSTANCE* child);
/* 1 when the grid or one of its owners is a drop-down child of that name (case ignored). */
int rfDropDownInChain(RF_INSTANCE* grid, const char* name);
/* Grid message 1356: 1 when a drop-down child of that name is in the chain of owners, asked of the
 * parent windows upwards. */
LRESULT rfDropDownNameInChain(RF_INSTANCE* grid, const char* name);
/* Retrieves the drop-down child grids (or only the object's) that take the parent's transaction
 * and have no rows yet. */
void rfShareParentTransaction(RF_INSTANCE* grid, RF_GOB* object);
/* The button width of the arrow of a cell rectangle, with the insets, button and arrow sizes. */
int rfDropDownArrowMetrics(RF_INSTANCE* grid, const RECT* rect, POINT* insets, SIZE* button, SIZE* arrow);
/* The drop-down button's area in a row's cell (0-based row): where the drawing puts the arrow,
 * which a click on it opens; 0 for a list always shown or a cell not shown. */
int rfDropDownButtonRect(RF_INSTANCE* grid, RF_GOB* object, int32_t row, RECT* rect);
/* The smallest height of a drop-down's edit line: the column font's height + 2 (0 without). */
int rfDropDownMinHeight(RF_INSTANCE* grid, RF_GOB* object);
/* The label rectangle of a check box, and of the chosen radio button (1), of a row's cell. */
int rfCheckBoxRect(RF_INSTANCE* grid, RF_GOB* object, int32_t row, RECT* rect);
int rfRadioButtonRect(RF_INSTANCE* grid, RF_GOB* object, int32_t row, RECT* rect);
/* The radio entry whose part of the cell rectangle holds the point, with that part (the row of
 * the button grid it lies in); -1 outside the buttons or for a column without them. */
int rfRadioButtonAt(RF_INSTANCE* grid, RF_GOB* object, const RECT* cell, int x, int y, RECT* area);
/* The part of the cell rectangle that radio entry index takes (0 when there is none). */
int rfRadioEntryArea(RF_INSTANCE* grid, RF_GOB* object, const RECT* cell, int index, RECT* area);
/* Repaints a cell's box or buttons (with_focus: the strips of the focus frame too). */
void rfInvalidateCheckBox(RF_INSTANCE* grid, const RECT* cell, RF_GOB* object, int with_focus);
void rfInvalidateRadioButtons(RF_INSTANCE* grid, const RECT* cell, RF_GOB* object, int with_focus);

QW_EXTERN_C_BEGIN
/* The window procedure of every in-place edit window (subclassed on creation). */
LRESULT QWAPI rfWinProcEdit(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* Entries kept for callers of the control-style interface; they ignore their arguments. */
short QWAPI rfControlFlags(long a, long b, long c);
long QWAPI rfControlInfo(void);
long QWAPI rfControlStyle(long a, long b, long c, long d);
INT_PTR QWAPI rfControlStyleDlgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
QW_EXTERN_C_END

/* ---- Entries of tracking and OLE that input calls (print/preview.cpp, ole/): the preview
 *      margins and the OLE object activations. Navigation, the split bar and the range
 *      selection are scroll/scroll.h's, the grid style's column drag styles/grid_style.h's. */
void rfPreviewMarginDragStart(RF_INSTANCE* grid, int x, int y);
void rfPreviewMarginDragLine(RF_INSTANCE* grid, int x, int y);
void rfPreviewMarginDragEnd(RF_INSTANCE* grid, int x, int y);
void rfOleBlobActivate(RF_INSTANCE* grid, RF_GOB* object, int32_t row, int column, long verb);
void rfOleObjectActivate(RF_INSTANCE* grid, RF_GOB* object);
int rfOleIPHitOutside(RF_INSTANCE* grid, int x, int y);

/* The edit-mask kind (QWE_KIND_*) of a column's type; a string mask without a column. */
int rfMaskKindOfColumn(const RF_COLUMN* column);

#endif
