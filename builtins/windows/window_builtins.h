/* The window built-ins: opening and closing windows from scripts (Open, OpenWithParm, OpenSheet,
 * OpenSheetWithParm, Close, CloseWithReturn) and the parameter fields of the Message object that
 * a window being opened or closed reads. Front door of builtins/windows; every script built-in is an undecorated
 * __stdcall export of qwcore named as the global-function rows of the system type group name
 * it, on the frame of builtins/values. */
#ifndef QW_BUILTINS_WINDOWS_WINDOW_BUILTINS_H
#define QW_BUILTINS_WINDOWS_WINDOW_BUILTINS_H

#include "foundation/qwapi.h"
#include "objects/objects.h"
#include "windows/windowlayer.h"

/* The Message object's parameter fields, by script field index. */
enum { FN_MSG_FIELD_STRING_PARM = 7, FN_MSG_FIELD_NUMBER_PARM = 8, FN_MSG_FIELD_OBJECT_PARM = 9 };

QW_EXTERN_C_BEGIN

/* The three parameter fields become the empty string, 0 and no object (nothing without a
 * Message object). */
void QWAPI FN_MessageClearParms(obthis* s);
/* A parameter value into the three fields: a string, a number (as a double) or an object, the
 * other two cleared; a null value makes all three null. 0 for a value of another type. */
long QWAPI FN_MessageSetParm(obthis* s, OT_DATA_NODE* value);

/* Open (window variable by reference [, class name] [, parent window]) and OpenWithParm (the
 * same with the parameter second): 1 opened or brought to the top, -1 not; null for a null
 * class name or parent. */
long QWAPI fnOpenWnd(obthis* s, unsigned long argc);
long QWAPI fnOpenWithParm(obthis* s, unsigned long argc);
/* OpenSheet (sheet variable by reference [, class name], frame window [, position from 1
 * [, arrangement]]) and OpenSheetWithParm (the parameter second): the window opened as a sheet of
 * the frame (or of a sheet's frame), an open sheet activated; 1 or -1; null for a null class
 * name, frame, position or arrangement. OpenSheet leaves the Message object's parameters. */
long QWAPI fnOpenSheet(obthis* s, unsigned long argc);
long QWAPI fnOpenSheetWithParm(obthis* s, unsigned long argc);
/* Close (window): 1 closed, -1 refused or not open. CloseWithReturn (response window, value):
 * the same, for an open response window outside the running event's window chain only. */
long QWAPI fnCloseWnd(obthis* s, unsigned long argc);
long QWAPI fnCloseWithReturn(obthis* s, unsigned long argc);

/* ChangeMenu (menu variable by reference [, position of the window-list pop-up]) on a window: a
 * new instance of the variable's menu class becomes the window's menu; 1, or -1 (a window without
 * caption, a variable of a system class, the menu lock set, no bar). */
long QWAPI fnChangeMenu(obthis* s, unsigned long argc);
/* Builds the menu instance's bar and attaches it to the window (replacing 0: the rebuild that Show
 * and Hide ask for); the window-list pop-up of an MDI frame at the position given, -1 for the
 * default. 1, or -1 when no bar was made. */
long QWAPI FN_WindowChangeMenu(obthis* s, CTLDATA* window, OB_RTINST* menu, long replacing, long position);
/* Show or Hide of a menu item: the item's visible field set and its window's bar rebuilt (set back
 * when the rebuild fails); 1 unchanged or with the menu lock set, else the rebuild's answer. */
long QWAPI FN_MenuShowHide(obthis* s, FN_MENU_ITEM* record, long visible);

/* ---- showing, geometry and focus (the object called on with dot notation) ---- */
/* Show and Hide of a control, window, drawing object or menu object: 1, -1 (a sheet, an object
 * with neither control record nor menu item). */
long QWAPI fnShow(obthis* s, unsigned long argc);
long QWAPI fnHide(obthis* s, unsigned long argc);
/* Shows (SW_SHOW) or hides (SW_HIDE) the control of a record: its Visible field (2) written for
 * the control classes that have one, a window shown in its window state, the owner window's tab
 * order rebuilt (a hidden control that had the focus gives it to the first control of it); 1, or
 * -1 for a sheet or a record without window. */
long QWAPI FN_CtlShowHide(obthis* s, CTLDATA* record, long command);
/* Move (x, y), Resize (width, height), in units: 1, -1 (no record; a maximised window, Resize also
 * a minimised one). */
long QWAPI fnMove(obthis* s, unsigned long argc);
long QWAPI fnResize(obthis* s, unsigned long argc);
/* SetPosition (0 top, 1 bottom, -1 topmost, -2 not topmost, 2 behind [, preceding object]):
 * 1, -1. SetRedraw (flag): 1, -1 for a control that is not visible. SetFocus: 1 when the focus is
 * then in the object, else -1. */
long QWAPI fnSetPosition(obthis* s, unsigned long argc);
long QWAPI fnSetRedraw(obthis* s, unsigned long argc);
long QWAPI fnSetFocus(obthis* s, unsigned long argc);

/* ---- grid controls ---- */
/* The grid event mask of a class (handle: group id low, class id high): the first word from
 * 0x80000080, the second from 0x0C000000, one bit added for each of the 39 grid events the class
 * implements; 1, or 0 without a session (the two base words). */
long QWAPI FN_RowframeEventMask(obthis* s, unsigned long class_handle, unsigned long* first, unsigned long* second);
/* The mask of the record's object's class sent to its grid instance (the window layer's
 * rowframe_set_event_mask row, when a grid control's window is made): the engine's answer, -1
 * without record or engine. */
long QWAPI FN_RowframeSetEventMask(obthis* s, CTLDATA* record, void* grid_instance);
/* SetRowFocusIndicator (indicator or picture control [, x offset [, y offset]]) of a grid
 * control: 1, -1 (no grid window, the grid refused); null for a null argument. */
long QWAPI fnSetRowFocusIndicator(obthis* s, unsigned long argc);
/* The data store's creation hook: its control record and the engine's instance (a hidden window
 * while data stores have windows); 1, -1 with the record freed. The destruction hook: the
 * window or the windowless instance, the record and its reference released; 1, -1 without a
 * record. */
long QWAPI fnDataStoreCreate(obthis* s, unsigned long argc);
long QWAPI fnDataStoreDestroy(obthis* s, unsigned long argc);

/* ---- queries ---- */
/* GetFocus: the object that has the focus, typed by its system class; null (type 16486) for
 * none. Handle (object [, previous]): a long, 0 when none. ParentWindow: a window object or no
 * object. PointerX, PointerY: the pointer in the object's client area in units, -1. */
long QWAPI fnGetFocus(obthis* s, unsigned long argc);
long QWAPI fnHandle(obthis* s, unsigned long argc);
long QWAPI fnParentWindow(obthis* s, unsigned long argc);
long QWAPI fnPointerX(obthis* s, unsigned long argc);
long QWAPI fnPointerY(obthis* s, unsigned long argc);
/* The workspace of a window in units: the client area less an MDI frame's docked toolbars, and its
 * origin (the toolbars' space of the left or top side for such a frame, else the client's origin
 * on the screen); -1 without a record. */
long QWAPI fnWorkSpaceWidth(obthis* s, unsigned long argc);
long QWAPI fnWorkSpaceHeight(obthis* s, unsigned long argc);
long QWAPI fnWorkSpaceX(obthis* s, unsigned long argc);
long QWAPI fnWorkSpaceY(obthis* s, unsigned long argc);

/* ---- pictures and micro help ---- */
/* Draw (x, y) of a picture control into its parent window; SetPicture (blob) of a picture
 * control: 1, -1 (a blob of 14 bytes or less, bytes that make no picture: the old one stays);
 * SetMicroHelp (text): 1, -1 without a status line. */
long QWAPI fnDraw(obthis* s, unsigned long argc);
long QWAPI fnSetPicture(obthis* s, unsigned long argc);
long QWAPI fnSetMicroHelp(obthis* s, unsigned long argc);

/* ---- sheets of an MDI frame (called on the frame or one of its sheets) ---- */
/* ArrangeSheets (code: 1 layer, 2 cascade, 3 icons, 4 tile horizontally, else tile vertically):
 * 1, -1 outside an MDI frame. The sheet queries answer a window object, no object when none. */
long QWAPI fnArrangeSheets(obthis* s, unsigned long argc);
long QWAPI FN_WndArrangeSheets(HWND client, long code);
long QWAPI fnGetActiveSheet(obthis* s, unsigned long argc);
long QWAPI fnGetFirstSheet(obthis* s, unsigned long argc);
long QWAPI fnGetNextSheet(obthis* s, unsigned long argc);

/* ---- toolbar bars 1 to 16 of an MDI frame ---- */
/* GetToolbar (bar, visible by reference [, alignment [, title]]), GetToolbarPos (bar, row, offset
 * by reference; or bar, x, y, width, height), SetToolbar (bar, visible [, alignment [, title]]),
 * SetToolbarPos (bar, row, offset, insert; or bar, x, y, width, height): 1, or -1 for a bar
 * outside 1 to 16, a window without toolbars or a bar not shown by any group. */
long QWAPI fnGetToolbar(obthis* s, unsigned long argc);
long QWAPI fnGetToolbarFixedPos(obthis* s, unsigned long argc);
long QWAPI fnGetToolbarFloatPos(obthis* s, unsigned long argc);
long QWAPI fnSetToolbar(obthis* s, unsigned long argc);
long QWAPI fnSetToolbarFixedPos(obthis* s, unsigned long argc);
long QWAPI fnSetToolbarFloatPos(obthis* s, unsigned long argc);

/* ---- user objects and other controls placed while the application runs ---- */
/* OpenUserObject (variable by reference [, class name] [, x, y]) and OpenUserObjectWithParm (the
 * parameter second), called on a window or user object: 1, -1 (no parent record, a variable whose
 * control is already open, a class that is no control, no window made). CloseUserObject (user
 * object): 1, -1. */
long QWAPI fnOpenUserObject(obthis* s, unsigned long argc);
long QWAPI fnOpenUserObjectWithParm(obthis* s, unsigned long argc);
long QWAPI fnCloseUserObject(obthis* s, unsigned long argc);
/* A control made at run time entered into its parent: the active objects, the end of the parent's
 * child list, its procedure, the first free id from 2000, the parent's control array, its own
 * children activated, the tab order and radio groups of the parent; its constructor fired (not
 * under a tab control that creates its pages on demand). */
void QWAPI FN_UserObjectLink(obthis* s, CTLDATA* parent, CTLDATA* record);
/* Removes a control made at run time: its destructor, its window, its object, its children's
 * records, its place in the parent and the record; 1, or -1 when its window could not be
 * destroyed (nothing changed). */
long QWAPI FN_UserObjectClose(obthis* s, CTLDATA* record);
void QWAPI FN_CtlFreeChildren(obthis* s, CTLDATA* record);
void QWAPI FN_CtlUnlinkChild(obthis* s, CTLDATA* parent, CTLDATA* child);
/* The control array of a window (field 22), user object (17) or tab control (13) rebuilt from
 * the record's child list, in its order. */
void QWAPI FN_CtlArrayRebuild(obthis* s, CTLDATA* record);
/* The window class of an external user object from its library: the style to create it with
 * (WS_CHILD added), or, without library or class, the framed "static" stand-in's. */
DWORD QWAPI FN_CtlLoadExternalClass(obthis* s, CTLDATA* record);
/* The VBX item functions (AddItem, DeleteItem, InsertItem) and EventParmDouble and
 * EventParmString: -1, null for a null argument. */
long QWAPI fnVBXAddItem(obthis* s, unsigned long argc);
long QWAPI fnVBXDeleteItem(obthis* s, unsigned long argc);
long QWAPI fnVBXInsertItem(obthis* s, unsigned long argc);
long QWAPI fnEventParmDouble(obthis* s, unsigned long argc);
long QWAPI fnEventParmString(obthis* s, unsigned long argc);

QW_EXTERN_C_END

#endif
