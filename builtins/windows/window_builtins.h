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

QW_EXTERN_C_END

#endif
