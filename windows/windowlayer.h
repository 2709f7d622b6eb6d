/* Front door of the window and event layer: the start of an application from its launcher, from
 * a development host, a plug-in host or an embedding host; the run cycle and the message pump;
 * helper applications; the window-layer records (FN_RUNTIME_REC, CTLDATA), the active objects of
 * a session and the lookups from windows and objects to them; the micro-help bar; firing
 * application events. Every entry is an undecorated __stdcall export of qwcore unless said. */
#ifndef QW_WINDOWS_WINDOWLAYER_H
#define QW_WINDOWS_WINDOWLAYER_H

#include <windows.h>

#include "foundation/qwapi.h"
#include "windows/records/records.h"
#include "windows/resources/resources.h"
#include "windows/events/events.h"
#include "windows/menus/menus.h"
#include "windows/hooks.h"

struct FN_DISPATCH_HANDLER;
struct osImageRecord;

/* The argument record of FN_RunExecutableEx. */
struct EXECUTABLE_RUN_ARGS {
    HINSTANCE instance;       /* module instance of the launcher */
    HINSTANCE previous;
    LPSTR command_line;       /* the part after the program name */
    int show_command;
    LPCSTR icon_resource;     /* a resource name or an integer resource id */
    int machine_code;         /* 1: the application's libraries are machine code */
};
static_assert(sizeof(EXECUTABLE_RUN_ARGS) == 24, "EXECUTABLE_RUN_ARGS: six words");

/* Routine slots of the application class's events. */
#define FN_SLOT_APP_CLOSE 19
#define FN_SLOT_APP_IDLE 20
#define FN_SLOT_APP_OPEN 21
/* The application's system class, its default group and the Message object's field of the exit
 * code (its long parameter). */
#define FN_APPLICATION_CLASS 16492
#define FN_DEFAULT_APPLICATION "__qw_default_application"
#define FN_MESSAGE_LONG_PARAM_FIELD 4
#define FN_DDE_TIMEOUT_START 20000
/* Thread message of a posted routine call that found no window: dropped by the pump. */
#define FN_WM_POSTED_ROUTINE 0x808
/* The registered message a closing window sends all its descendants: an OLE control showing an
 * ActiveX document deactivates it in place. */
#define FN_ACTIVEX_DOC_CLOSE_MESSAGE "OCM_ActiveXDocClose"
/* String resource of the minimum-version box. */
#define FN_IDS_MINIMUM_VERSION 320

/* Results of FN_PluginStart. */
enum {
    FN_PLUGIN_OK = 0,
    FN_PLUGIN_NO_STORAGE = -1,
    FN_PLUGIN_NO_SESSION = -2,
    FN_PLUGIN_NO_WINDOW = -3,
    FN_PLUGIN_NO_OBJECT = -4
};
/* Status words of FN_RunHelperApp. */
enum { FN_HELPER_OK = 0, FN_HELPER_NO_STORAGE = 1, FN_HELPER_NO_SESSION = 2 };
#define FN_MAX_HELPERS 10

struct FN_WINDOW_CREATION;
/* The hook a form hands to its window's creation: (creation block, the new window, 1, the
 * window it takes the place of, 0) -> the value the window record keeps as its window menu. */
typedef long(QWAPI* FN_FORM_HOOK)(FN_WINDOW_CREATION* block, HWND window, long one, void* argument, long zero);

/* The form record of FN_RunForm. */
struct FN_FORM_REC {
    void* transaction;          /* the database session "sqlca" is bound to */
    HWND replaced;              /* the window the form takes the place of */
    HWND frame;
    HWND mdi_client;
    long unused1;
    long autocommit;            /* the second transaction argument */
    long runtime_value;         /* kept in the new window's record */
    long unused2, unused3;
    FN_FORM_HOOK hook;          /* the form's creation routine */
    unsigned long window_class; /* class handle of the window */
};
static_assert(sizeof(FN_FORM_REC) == 11 * 4, "the form record is eleven words");

QW_EXTERN_C_BEGIN

/* ---- launch and run ---- */

/* The application whose class library is appended to the launcher's module: its exit code; 0
 * when Windows is older than version 4. */
int QWAPI FN_RunExecutable(HINSTANCE instance, HINSTANCE previous, LPSTR command_line,
                           int show_command, LPCSTR icon_resource, int machine_code);
/* The same from the argument record: the exit code of the application; 1 when it could not be
 * started (the reason is traced and raised as a runtime error). */
int QWAPI FN_RunExecutableEx(EXECUTABLE_RUN_ARGS* args);
/* 1 when the Windows major version is above 3, else the box of string 320 and 0. */
int QWAPI FN_MinimumVersion(HINSTANCE instance);

/* Embedding: a session with the default application object (no open event); null with status 0
 * on failure. The caller owns the storage context and ends it after FN_RuntimeDestroy. */
obthis* QWAPI FN_RuntimeCreate(HINSTANCE instance, const char* application, char** libraries, long count,
                               qwstg_context* storage, long machine_code, obthis* share, long* status);
long QWAPI FN_RuntimeDestroy(obthis* s);
/* The same without the window layer and without an application object. */
obthis* QWAPI FN_RuntimeCreateMinimum(HINSTANCE instance, const char* application, char** libraries,
                                      long count, qwstg_context* storage, long machine_code, obthis* share,
                                      long* status);
long QWAPI FN_RuntimeDestroyMinimum(obthis* s);
/* A child session of a component host: 0 with the child, or E_FAIL. */
long QWAPI FN_RuntimeCreateChild(obthis* parent, qwstg_context* storage, obthis** child);

/* Development host: links and runs the application; the link result (1 = linked). */
long QWAPI FN_RunApplication(obthis* s, HINSTANCE instance, const char* library, const char* application,
                             HICON icon, HICON small_icon, long run_flags);
long QWAPI FN_StartZorvanDebug(obthis* s, HINSTANCE instance, const char* library, const char* application,
                               HICON icon, HICON small_icon, long run_flags, long unused);
long QWAPI FN_StopZorvanDebug(obthis* s);
/* One window class run as the application (the last open's result, 1 or -1), and a form: a
 * window of a class made as an MDI child in the place of another window (1 when it was made,
 * else 0). */
long QWAPI FN_RunWindow(obthis* s, HINSTANCE instance, const char* library, const char* application,
                        long run_flags, unsigned long window_class, long suspended);
long QWAPI FN_RunForm(obthis* s, FN_FORM_REC* form);
/* Runs the session's message loop until it ends; 0. */
long QWAPI FN_RunMessageLoop(obthis* s);

/* Helper applications, each in a session on its own thread. */
obthis* QWAPI FN_RunHelperApp(HINSTANCE instance, const char* application, char** libraries, long count,
                              long machine_code, const char* command_line, obthis* share, long* status);
void QWAPI FN_TerminateHelperApps(void);
void QWAPI FN_RunSetHelperWindow(obthis* s, HWND window);

/* Plug-in hosts. */
long QWAPI FN_PluginStart(HINSTANCE instance, const char* application, char** libraries, long count,
                          long open_window, long width, long height, long machine_code, obthis* share,
                          HWND host, const char* class_name, const char* command_line,
                          qwstg_context** storage_out, obthis** session_out, OB_RTINST** object_out,
                          HWND* window, void* service_context);
long QWAPI FN_PluginStop(obthis** session, qwstg_context** storage, OB_RTINST** object, HWND* window);
long QWAPI FN_PluginPollLoop(obthis* s);

/* ---- the run cycle (internal, used by later layers) ---- */
long QWAPI FN_AppCreate(obthis* s, unsigned long class_handle);
long QWAPI FN_AppOpen(obthis* s, unsigned long class_handle);
long QWAPI FN_AppClose(obthis* s, long fire);
void QWAPI FN_AppCleanup(obthis* s);
void QWAPI FN_MessageLoop(obthis* s);
/* Operation 2 of the handler: one message pumped. */
long QWAPI FN_DispatchPump(FN_DISPATCH_HANDLER* handler, long* got_message, long* exit_loop);

/* ---- records and lookups ---- */
FN_RUNTIME_REC* QWAPI FN_Init(obthis* s, qwstg_context* storage, HINSTANCE exe_instance, long embedded);
void QWAPI FN_Uninit(obthis* s);
CTLDATA* QWAPI FN_ActObjAdd(obthis* s, CTLDATA* record, HWND owner);
long QWAPI FN_ActObjCount(obthis* s);
void QWAPI FN_RtBroadcast(obthis* s, unsigned short class_code, UINT message, unsigned short wparam,
                          LPARAM lparam);
CTLDATA* QWAPI FN_ActObjFind(obthis* s, CTLDATA* record);
CTLDATA* QWAPI FN_ActObjFindByHwnd(obthis* s, HWND window);
long QWAPI FN_RtHandle(obthis* s, HWND window);
CTLDATA* QWAPI FN_CtlFromHwnd(HWND window);
obthis* QWAPI FN_RtFromHwnd(HWND window);
obthis* QWAPI FN_RtFromHwnd2(HWND window);
FN_RUNTIME_REC* QWAPI FN_RtRecFromHwnd(HWND window);
/* FN_HwndLookup: kind 0 and 1 the session, 2 the window-layer record, 3 and 4 the control record. */
void* QWAPI FN_RtWndProp(HWND window, long kind);
CTLDATA* QWAPI FN_CtlFromObInst(obthis* s, OB_RTINST* object);
CTLDATA* QWAPI FN_GraphFromSubObject(obthis* s, OB_RTINST* sub_object, long* slot);

long QWAPI FN_RtActive(obthis* s);
HWND QWAPI FN_RtActiveWnd(obthis* s);
long QWAPI FN_RtRespCnt(obthis* s);
void QWAPI FN_RtSuspend(obthis* s, long flag);
long QWAPI FN_RtSuspended(obthis* s);
void QWAPI FN_RtTerminate(obthis* s, long suspend);
OB_RTINST* QWAPI FN_GetApplicationObInst(obthis* s);
HINSTANCE QWAPI FN_GetExeInstance(obthis* s);
HMENU QWAPI FN_RtWndMenu(HWND window);
HACCEL QWAPI FN_RtWndAccel(HWND window);
const char* QWAPI FN_RtWndMenuSelect(HWND window, WPARAM wparam, HMENU menu);
void* QWAPI FN_RtMenuInfo(obthis* s, long* count);
void* QWAPI FN_RtWndInfo(obthis* s, long* count);
long QWAPI FN_GetDataStoreHWNDUsage(void);

/* The micro-help bar's window procedure (class "FNHELP90"). */
LRESULT CALLBACK FN_HelpWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/* ---- control records from object fields ---- */
/* Clears the record, sets object and class code and fills it: 1 for a known class (0 for an
 * unknown one, or when the storage or the units conversion failed: no control is made). */
long QWAPI FN_FieldGetByClass(obthis* s, OB_RTINST* object, unsigned short class_code, CTLDATA* record);
long QWAPI FN_FieldGetCtl(obthis* s, OB_RTINST* object, unsigned short class_code, CTLDATA* record);
long QWAPI FN_FieldGetUO(obthis* s, OB_RTINST* object, CTLDATA* record);
long QWAPI FN_FieldGetWN(obthis* s, OB_RTINST* object, CTLDATA* record);
/* Fills a record whose object and class code are set. */
long QWAPI FN_FieldFill(obthis* s, CTLDATA* record);
/* Rebuilds a record in place for a changed property; the run-time data and every member the fill
 * does not write are kept. */
long QWAPI FN_FieldRefill(obthis* s, CTLDATA* record);
/* Frees what the record owns by class, then its window class name, class and run-time data. */
void QWAPI FN_CtlFreeKindData(obthis* s, CTLDATA* record);
/* The menu object of a window object while its menu name (trailing blanks aside) is not empty;
 * otherwise a menu object left in the window is destroyed, the name made empty and null answered. */
OB_RTINST* QWAPI FN_WndMenuInstGet(obthis* s, OB_RTINST* window);
/* A string field of the application object while the layer runs an application, else null. */
const char* QWAPI FN_FieldGetAppString(obthis* s, unsigned long field);

/* ---- control creation and lifetime ---- */
/* The records of the controls of a window (field 22), user object (17) or tab (13), in the order
 * of the control array, chained by their next-sibling links; with a parent window each control
 * is created. The first record, 0 for no controls, or -1 when a record or a window could not be
 * made (everything made is freed). A control of a class this runtime has no control library for
 * gets no record. */
CTLDATA* QWAPI FN_CtlCreateAll(obthis* s, OB_RTINST* object, HWND parent);
/* The window of one record with its class's creation data and initial contents: 1, or 0 when
 * no window could be made (drawing objects need none and answer 1). */
long QWAPI FN_CtlCreate(obthis* s, CTLDATA* record, HWND parent);
void QWAPI FN_CtlInitContent(obthis* s, CTLDATA* record);
/* Releases the record's resources and what it owns; the record itself stays the caller's. */
void QWAPI FN_CtlFree(obthis* s, CTLDATA* record);
/* Frees a chain of records with their children, each returned to the session's storage. */
void QWAPI FN_CtlFreeAll(obthis* s, CTLDATA* first);
/* A page's tab put at the end of the tab control's tabs (text, visible and disabled flags, tip
 * text, the page's record as its value), the page marked as a page with its tab's index; the
 * index, or -1. A page that is not the selected tab's is hidden. */
long QWAPI FN_TabSetPageItem(obthis* s, CTLDATA* page, HWND tab);
/* The picture of a page's tab (field 31) added to the tab control's image list at the list's
 * size (the picture's own for the first) with the page's mask colour, "NotFound!" for a name that
 * loads as nothing; the list set on the tab when it was made, the 0-based index put in the tab item
 * with TCIF_IMAGE: 1, or 0 when the page names no picture or none was made. */
struct QWTCITEM;
long QWAPI FN_TabSetPagePicture(obthis* s, CTLDATA* page, QWTCITEM* item);
/* Background brush, pointer, font and icons from the session's shared resources (released
 * first when held), and their release. */
void QWAPI FN_CtlResCreate(obthis* s, CTLDATA* record);
void QWAPI FN_CtlResFree(obthis* s, CTLDATA* record);
/* The answer to WM_CTLCOLOR* for a control (null: the default colours), and the same found from
 * the window or the control window. */
HBRUSH QWAPI FN_CtlColor(obthis* s, CTLDATA* record, HDC dc);
HBRUSH QWAPI FN_CtlColorRoute(HWND window, HWND control, HDC dc);
/* A list box's horizontal extent from its widest item. */
void QWAPI FN_ListBoxSetExtent(obthis* s, CTLDATA* record);

/* ---- drawing objects (lines, ovals, rectangles, round rectangles) ---- */
void QWAPI FN_DrawLine(CTLDATA* record, HDC dc);
void QWAPI FN_DrawRectangle(CTLDATA* record, HDC dc);
/* Every visible drawing object of the window (user object, tab page), in control order. */
void QWAPI FN_DrawObjPaintAll(HWND window, HDC dc);
/* The window's visible drawing objects moved by a distance in pixels as it scrolls (a line both
 * its points), their fields unchanged. */
void QWAPI FN_DrawObjShiftAll(HWND window, long horizontal, long distance);
void QWAPI FN_DrawObjInvalidate(CTLDATA* record, long erase);
/* Show, hide, move (a line's begin point) and resize (a line's end point) in pixels; with the
 * write flag the object's fields follow (positions in units). An unchanged state or position
 * writes and invalidates nothing. */
void QWAPI FN_DrawObjShow(obthis* s, CTLDATA* record, long write);
void QWAPI FN_DrawObjHide(obthis* s, CTLDATA* record, long write);
void QWAPI FN_DrawObjMove(obthis* s, CTLDATA* record, long x, long y, long write);
void QWAPI FN_DrawObjResize(obthis* s, CTLDATA* record, long width, long height, long write);

/* ---- property updates ---- */
/* After a field of a window, control, menu item or system object was assigned: the live window
 * brought into line by the class's row for the field (nothing while no application runs, or for
 * an object without record); always 1. A field the class cannot change raises 20526. */
long QWAPI FN_FieldUpdate(obthis* s, OB_RTINST* object, unsigned long field, unsigned long unused);
/* The grid engine's in-place OLE entries for a grid window, for the OLE layer: the deactivation of
 * its in-place object (1 done or nothing to do, 0 refused; 1 while the engine is not loaded), its
 * in-place record (null), frame activation and border resizing (nothing). */
long QWAPI FN_GridOleDeactivate(HWND grid, long retried, HWND window);
void* QWAPI FN_GridOleControlInfo(HWND grid);
void QWAPI FN_GridOleActivate(HWND grid, long activate);
void QWAPI FN_GridOleResize(HWND grid);
/* The same after an item of an array field was assigned; always 1. */
long QWAPI FN_FieldItemUpdate(obthis* s, OB_RTINST* object, unsigned long field, unsigned long unused);
/* A control made again from its object for a property a live window cannot take: the new window
 * in the old one's z-order place with its control id, items (with their data words and a list
 * box's selection), a drop-down's shown text, an edit's text, a radio button's group words and the
 * focus; the record keeps its address. 1, or 0 when the new window could not be made (the old one
 * stays as it was). Multi-line edits and edit masks are made again in place (the old window first
 * destroyed: 0 leaves the record without a window). */
long QWAPI FN_CtlRebuild(obthis* s, CTLDATA* record);
long QWAPI FN_CtlRebuildInPlace(obthis* s, CTLDATA* record);
/* FN_CtlRebuild for a control window: its window afterwards, null when it has no record. */
HWND QWAPI FN_CtlRecreate(obthis* s, HWND window);
/* The window's tooltip window, made on first use and kept in its window record; null for a window
 * without one. */
HWND QWAPI FN_WndTooltipWindow(HWND window);
/* A control's tool in its owner window's tooltip window brought into line with a tip text (added,
 * changed, or taken away for an empty text), and a tool added; 1, or 0 without a tooltip window. */
long QWAPI FN_CtlUpdateTip(CTLDATA* record, const char* text);
long QWAPI FN_CtlAddTip(CTLDATA* record, const char* text);

/* ---- owner draw ---- */
/* WM_DRAWITEM of a control the layer draws: 1 when drawn, 0 to let Windows draw (a selection-only
 * action of pictures, texts, graphs and OLE controls, and every class the layer does not draw). */
long QWAPI FN_OwnerDraw(obthis* s, CTLDATA* record, DRAWITEMSTRUCT* item);
/* WM_MEASUREITEM and WM_DELETEITEM: 1 for the two picture list kinds, else 0. */
long QWAPI FN_OwnerMeasureOrDelete(CTLDATA* record);
/* The image a picture control (or picture hyperlink) shows, null without one; a new image in its
 * place (the old one destroyed: 1, or 0 for another class), and the image released. */
osImageRecord* QWAPI FN_CtlPictureImage(CTLDATA* record);
long QWAPI FN_CtlSetPictureImage(obthis* s, CTLDATA* record, osImageRecord* image);
void QWAPI FN_CtlFreePicture(obthis* s, CTLDATA* record);
/* The drawing data of a picture, picture hyperlink or picture button prepared from its picture
 * name (drawing/pictures.cpp); FN_OwnerInitOrSize prepares it when the class data names a
 * picture, else gives the image the record's size. FN_PictureInit makes the image (run-time
 * word 0, the old one freed), starts an animated one's timer 13 while the application runs and
 * registers the tip text; FN_PictureAnimationStep is timer 13: the next frame drawn and the timer
 * set to its delay. */
void QWAPI FN_OwnerInitOrSize(obthis* s, CTLDATA* record);
void QWAPI FN_OwnerInit(obthis* s, CTLDATA* record);
void QWAPI FN_PictureInit(obthis* s, CTLDATA* record);
void QWAPI FN_PictureAnimationStep(CTLDATA* record);
/* A static text of border type 2 framed by one pixel after its non-client painting. */
void QWAPI FN_StaticTextNCPaint(CTLDATA* record);

/* ---- services of the built-ins ---- */
/* SelectItem's argument: 1 with a pointer to a text's characters, or 0 with the value as a long;
 * the null flag is the argument's. */
long QWAPI fnSelectItemArg(obthis* s, void** value, long* is_null);
/* In the sheets of the session's MDI frame, an active control that is the old window becomes the
 * new one; nothing unless the frame window is an MDI frame. */
void QWAPI FN_SheetsReplaceRef(obthis* s, HWND old_window, HWND new_window);

/* ---- windows: opening, the window procedure, bookkeeping ---- */
/* Opens a window object: 1, or -1 when no window could be made (a child window without any
 * parent, a window whose controls could not be built). A response window returns when it has
 * closed. */
long QWAPI FN_WndOpen(obthis* s, OB_RTINST* object, HWND parent);
/* Opens a window object as a sheet in the MDI client of a frame (or of a sheet's frame), at
 * window-menu position (-1 the default) and arrangement (0 cascaded, 1 filling the client,
 * otherwise at its own size and state): 1, or -1 when the window is no frame's or the object is
 * a frame. */
long QWAPI FN_WndOpenSheet(obthis* s, OB_RTINST* object, HWND window, long position, long arrangement);
/* The text of the status line of the window's frame (a sheet's frame): the text given (at most
 * 128 characters), else the application's micro help, else "Ready"; 1, or -1 without a status
 * line. */
long QWAPI FN_WndSetMicroHelp(HWND window, const char* help);
void QWAPI FN_WndShow(obthis* s, HWND window);
/* Default processing by the window's procedure kind; 0 for a window without a record. */
LRESULT QWAPI FN_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* The controls below a parent record made active, numbered from 1000: their number. */
long QWAPI FN_CtlActivateChildren(obthis* s, HWND window, CTLDATA* parent);
/* Links the window's controls in tab order: the first, or the window when none takes part. */
HWND QWAPI FN_WndBuildTabOrder(obthis* s, HWND window);
long QWAPI FN_WndEraseBkgnd(obthis* s, CTLDATA* record, HDC dc);
long QWAPI FN_WndEraseBkgndParent(HWND window, HDC dc);
HWND QWAPI FN_WndFindParentWnd(HWND window);
void QWAPI FN_WndSetActiveCtl(HWND control);
void QWAPI FN_WndRestoreFocus(HWND window);
void QWAPI FN_WndRememberFocus(HWND window);
long QWAPI FN_WndSendToDescendants(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void QWAPI FN_WndSendToChildren(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void QWAPI FN_WndScrollSetup(HWND window);
void QWAPI FN_WndHScroll(HWND window, long code);
void QWAPI FN_WndVScroll(HWND window, long code);
/* Enter presses the current default button, Escape the cancel button: 1 when one was pressed. */
long QWAPI FN_DefaultCancelKey(HWND window, long key);
/* The session's windows owned by a window (all with null), in the session's storage (the
 * caller frees it); null when none. */
HWND* QWAPI FN_WndCollect(obthis* s, HWND owner, long* count);
long QWAPI FN_WndCtlCount(obthis* s, HWND window);
void QWAPI FN_WndEnableOthers(obthis* s, HWND window, long enable);
/* Stops the scripts and posts WM_CLOSE to every window, each marked opened. */
void QWAPI FN_WndCloseAll(obthis* s, long suspend);
/* Releases the records of a destroyed window: 1 when no record but data stores remains. */
long QWAPI FN_WndRelease(obthis* s, HWND window);

/* ---- control procedures, keyboard and focus ---- */
/* Installs the control's procedure in front of its window's (the previous one kept in the
 * record), and puts the previous one back. */
void QWAPI FN_CtlSubclass(obthis* s, CTLDATA* record);
void QWAPI FN_CtlUnsubclass(obthis* s, CTLDATA* record);
/* The common input handling of the control procedures: non-zero when the message was consumed. */
long QWAPI FN_CtlCommonInput(HWND control, UINT message, WPARAM wparam, LPARAM lparam);
/* Tab and Shift-Tab along the tab order (1, also when there is nowhere to go); other keys are
 * sent to the parent (1 when it answered non-zero). */
long QWAPI FN_CtlKeyDown(HWND control, UINT message, WPARAM key, LPARAM lparam);
/* 1 when the control's window has a current default button that is enabled and visible. */
long QWAPI FN_HasCurrentDefault(HWND control);
void QWAPI FN_IdleStampInput(HWND window);
/* The open drop-down lists among the window's descendants closed (a press elsewhere in it). */
void QWAPI FN_CloseDropDowns(HWND window);
/* The session's Idle timer (idle_timer.cpp): seconds above 0 set the Idle seconds, restart the
 * count from now and start the timer when it is not running (1; -1 when it cannot start); 0 or
 * less stops a running timer (1, or -1 when KillTimer failed or none was running). */
long QWAPI FN_IdleArm(obthis* s, long seconds);
/* The Idle timers' procedure: fires the application's Idle event (slot 20) of the timer's session
 * once (tick - last input) reaches its Idle seconds, and counts again from the tick. */
void CALLBACK FN_EvtTimerWnd(HWND window, UINT message, UINT_PTR timer, DWORD tick);
/* The default look of command and picture buttons as the focus moves among a window's controls. */
void QWAPI FN_BtnSetDefaultLook(HWND button, long on);
void QWAPI FN_BtnSetDefault(HWND button, long on);
void QWAPI FN_BtnSetFocusDefault(HWND button);
void QWAPI FN_BtnKillFocusDefault(HWND button, HWND receiving);
/* The window's position, size (in the platform's units) and visibility written into its object. */
void QWAPI FN_CtlStorePos(HWND window, unsigned long x_field, unsigned long y_field);
void QWAPI FN_CtlStoreSize(HWND window, unsigned long width_field, unsigned long height_field);
void QWAPI FN_CtlStoreVisible(HWND window, unsigned long field, long visible);
/* A copy of the text into the text field (25) of the object behind the window. */
void QWAPI FN_CtlStoreText(HWND window, const char* text);
/* Radio groups: the buttons of a window (tab page, user object) numbered into groups by the
 * group boxes they lie in, a button checked with the rest of its group cleared (1 when it was
 * checked), the button an arrow key moves to (null for none), the focus given to a group box
 * passed to its checked button. */
void QWAPI FN_RadioGroupsBuild(HWND parent);
long QWAPI FN_RadioCheck(CTLDATA* button, long flag);
HWND QWAPI FN_RadioArrow(HWND parent, long key, CTLDATA* button);
void QWAPI FN_RadioGroupFocus(HWND group_box);
/* A mnemonic character typed in a control of a window: non-zero when a control took it. */
long QWAPI FN_MnemonicKey(HWND control, long character);
/* Ctrl-Tab (Shift-Ctrl-Tab back) in a control: the next (previous) visible, enabled page of the
 * tab control it lies in, or of its window's first tab control, selected; 1, or 0 when there is no
 * tab control of two or more pages. */
long QWAPI FN_TabCycle(CTLDATA* control);
/* The procedures of the controls' system classes. */
LRESULT CALLBACK FN_CheckBoxWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_CommandButtonWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_RadioButtonWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_StaticTextWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_PictureWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_GroupBoxWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_SingleLineEditWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_MultiLineEditWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_ListBoxWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_DropDownMainWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* A drop-down's edit and list children, each with its previous procedure in a window property
 * of its own (procedure/dropdown_procs.cpp). */
LRESULT CALLBACK FN_DropDownEditWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_DropDownListWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_HScrollBarWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_VScrollBarWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_ProgressBarWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_HTrackBarWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_VTrackBarWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_TabControlWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_OleControlWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_RichTextEditWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_EditMaskWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_ListViewWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_TreeViewWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_GraphWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* Grid controls and data stores with a window: the engine's window procedure is the previous one. */
LRESULT CALLBACK FN_RowframeWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_DataStoreWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* An MDI frame's client window (procedure/mdi_client_proc.cpp). */
LRESULT CALLBACK FN_MDIClientWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* External and VBX user objects: their class procedure is kept in the run-time data
 * (procedure/user_object_proc.cpp). */
LRESULT CALLBACK FN_UserExternalWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_UserVBXWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* The IME mode of a control (or of the drop-down whose edit child the window is) held in the
 * object field given, applied to the window when it is one of the modes 1 to 11; on
 * WM_IME_NOTIFY an opened IME closed again when the mode is 3 (closed). */
void QWAPI FN_CtlImeApply(HWND window, unsigned long field);
void QWAPI FN_CtlImeNotify(HWND window, unsigned long field, WPARAM notification);

/* ---- events ---- */
/* The event fired on the record's object and then on its controls, in tree order. */
void QWAPI FN_EvtFireTree(obthis* s, CTLDATA* record, long event_id);
/* 0 ran, 1 no routine in the slot, 2 no object or suspended. */
long QWAPI FN_EvtFireSlot(obthis* s, OB_RTINST* object, unsigned short slot);
/* The result of rtRoutineExec; event id -1 runs without arguments. */
long QWAPI FN_EvtRun(obthis* s, OB_RTINST* object, WPARAM wparam, LPARAM lparam, long event_id,
                     unsigned short slot);

/* ---- the grid engine and grid objects (grid/) ---- */
/* Makes sure the grid engine is loaded and its entries bound; a missing engine leaves every
 * entry unbound and is tried again on the next call. */
void QWAPI FN_RFEngineLoad(void);
/* Unload step: frees the grid engine when it was loaded. */
void QWAPI FN_RFEngineFree(void);
/* The window of a grid control's or data store's control record (for the nested grid class
 * 16516 the object's long field 0), null when none. */
HWND QWAPI FN_RFGetHandle(obthis* s, OB_RTINST* object);
/* The grid engine's rfSetEventFlags (window, first and second event-mask words, grid instance),
 * rfSetRC (window, the return code of the notification being answered, grid instance: either
 * finds the grid; 0 or more when taken), rfSendMessage and DS_Destroy (a windowless data store's
 * grid instance); -1 while the engine is not loaded. */
long QWAPI FN_RFSetEventFlags(HWND window, unsigned long first, unsigned long second, void* grid_instance);
long QWAPI FN_RFSetRC(HWND window, long code, void* grid_instance);
LRESULT QWAPI FN_RFSendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
long QWAPI FN_RFDestroyStore(void* grid_instance);
/* The grid engine's rfDefaultArgs (storage context, statement, database session, argument rows,
 * out index) and rfDefaultArgsFree, the engine loaded when needed: the statement with a default
 * value for each retrieval argument it names, or null, also when the engine lacks the entry
 * (the index is then -2). */
char* QWAPI FN_RFDefaultArgs(qwstg_context* context, const char* statement, void* session, const void* arguments,
                             short* index);
void QWAPI FN_RFDefaultArgsFree(qwstg_context* context, char* text);
/* The grid engine's entries for a grid a caller builds and fills itself, the engine loaded when
 * needed: rfSyntaxFromDesc (description, style string, 256-byte error text), rfCompile, rfFree,
 * rfSyntaxFree, rfCreateWindow (class qwrf90, no title), rfModify and rfDescribe with rfStgFree
 * for their texts, and the item entries rfSetItemString, rfSetItemStatus, rfGetItemString, rfGetItemLength,
 * rfGetNextModifiedRow and rfRowsDiscard. Without the engine or the entry: null, or -1. */
char* QWAPI FN_RFSyntaxFromDesc(qwstg_context* context, qwstg_subpool* pool, const void* description,
                                const char* style, char* error);
void* QWAPI FN_RFCompile(const char* syntax, char* error, void* session);
void QWAPI FN_RFFree(void* grid_instance);
void QWAPI FN_RFSyntaxFree(qwstg_context* context, char* syntax);
HWND QWAPI FN_RFCreateWindow(DWORD style, int x, int y, int width, int height, HWND parent, int control_id,
                             HINSTANCE module, void* grid_instance);
char* QWAPI FN_RFModify(HWND window, const char* statements);
char* QWAPI FN_RFDescribe(HWND window, const char* request);
void QWAPI FN_RFStgFree(HWND window, char* text);
long QWAPI FN_RFSetItemString(HWND window, long row, short column, const char* text);
long QWAPI FN_RFSetItemDouble(HWND window, long row, short column, double value);
long QWAPI FN_RFSetItemStatus(HWND window, long row, short column, long buffer, long status);
long QWAPI FN_RFGetItemString(HWND window, long row, short column, char* out, short length);
long QWAPI FN_RFGetItemLength(HWND window, long row, short column);
long QWAPI FN_RFGetNextModifiedRow(HWND window, long row, long buffer);
long QWAPI FN_RFRowsDiscard(HWND window, long first, long last, long buffer);
/* The grid engine's entries the native accessors read and move a grid window through (the engine
 * as the window layer bound it, not loaded here): rfGetColumnType, rfGetCurrentCol (kind 0),
 * rfSetCurrentRowCol, the item getters with their buffer and original-value arguments, and
 * rfGetBandUnderMouse and rfGetObjectUnderMouse into the caller's 256-byte area. Without the entry:
 * -1 (the column type 0). */
long QWAPI FN_RFGetColumnType(HWND window, short column);
long QWAPI FN_RFGetCurrentCol(HWND window, long kind);
long QWAPI FN_RFSetCurrentRowCol(HWND window, long row, long column);
long QWAPI FN_RFGetItemStringOf(HWND window, long row, short column, char* out, short length, long buffer,
                                long original);
long QWAPI FN_RFGetItemDateTime(HWND window, long row, short column, PSH_TIME* out, long buffer, long original);
long QWAPI FN_RFGetItemDouble(HWND window, long row, short column, double* out, long buffer, long original);
long QWAPI FN_RFGetBandUnderMouse(HWND window, char* text);
long QWAPI FN_RFGetObjectUnderMouse(HWND window, char* text);
/* A freshly compiled grid instance's engine window made and swapped into the grid object of the
 * record (the record keeps its address); the engine's own new window swapped in (null: a
 * windowless data store's new instance alone). 1, or -1 when the old window stays. */
long QWAPI FN_RowframeCreateSwap(obthis* s, CTLDATA* record, void* grid_instance);
long QWAPI FN_RowframeChange(obthis* s, OB_RTINST* object, HWND window, void* grid_instance);
/* Create of a grid control or data store: (syntax text [, error text by reference]). */
long QWAPI fnrfCreate(obthis* s, unsigned long argc);
/* The drag object of a grid control under the last message's position (in the grid window's
 * client coordinates): the clicked row and the script object there (the grid's own when no
 * object was hit), with the two outputs passed through to the engine; the engine's answer as a
 * 16-bit value, -1 without a grid window or engine. */
long QWAPI FN_RFDragObjectCreate(obthis* s, OB_RTINST* grid, void** object, long* row);
/* The graph queries of the grid engine, by the object's control record: its window (null
 * without one); 1 for a grid control or data store; the graph handle (run-time word 0) or 0;
 * 1 for a graph of the scatter type (13). */
/* A graph control's graph made by the graph engine from its record and graph block (the old one
 * destroyed first), its handle in run-time word 0: 1, or 0 when no graph could be made (no
 * engine, no graph entries, no graph block). */
long QWAPI FN_GraphInit(obthis* s, CTLDATA* record);
HWND QWAPI GR_GetHandle(obthis* s, OB_RTINST* object);
long QWAPI GR_IsRowframe(obthis* s, OB_RTINST* object);
void* QWAPI GR_GetPGraph(obthis* s, OB_RTINST* object);
long QWAPI GR_IsGraphTypeScatter(obthis* s, OB_RTINST* object);

/* ---- drag and drop (drag/drag.cpp) ---- */
/* The script's Drag of a control: mode 0 begins dragging (the cursor first brought onto a
 * visible control's rectangle), 1 drops, 2 cancels and clears the drag state; the begin's or
 * drop's answer, 1 for a cancel, -1 for another mode or an object without control record. */
long QWAPI FN_DragControl(obthis* s, OB_RTINST* object, long mode);
/* 1 while a drag runs (and is tracked), else the automatic-drag field (10) of a control of the
 * classes that can be dragged; 0 otherwise. */
long QWAPI FN_DragAutoCheck(HWND window);
/* A drag of the window's control begun at a point of its client area: 1, or -1 while another
 * drag runs. The mouse moved during a drag (0 when none is tracked, else 1); the drop (-1 without
 * a drag or while the drop is being sent, else 1); the visible part of a drag ended (-1 without
 * one), the dragging and target windows left to the caller. */
long QWAPI FN_DragBegin(HWND window, POINT* point);
long QWAPI FN_DragTrack(HWND window, POINT* point);
long QWAPI FN_DragDrop(HWND window);
long QWAPI FN_DragCleanup(HWND window);
/* A drag whose window lost the capture, and any drag, ended and forgotten. */
void QWAPI FN_DragCheckCapture(HWND window);
void QWAPI FN_DragAbort(HWND window);
/* The cursor set again after the drag icon changed (the feedback taken away when the default
 * arrow gave way to an icon), and the drag cursor of an icon name (the stock arrow with the
 * default flag when the name gives none). */
void QWAPI FN_DragCursorRefresh(HWND window, long default_arrow);
HCURSOR QWAPI FN_DragMakeCursor(obthis* s, HWND window, const char* name, long* default_arrow);
/* The dragged control's drag icon (field 9) changed: its drag cursor made again. */
void QWAPI FN_DragIconChanged(obthis* s, CTLDATA* record);
/* A drag notification to a window with its record (null: the last receiver told to leave):
 * index 0 enter, 1 within, 2 leave, 3 drop, -1 within or enter, -2 enter after forgetting the
 * last receiver. 1 when it was sent. */
long QWAPI FN_DragNotify(HWND window, CTLDATA* record, long index);
/* The window of the session's running drag, null when none. */
HWND QWAPI FN_DragSource(obthis* s);
/* The script's DraggedObject: the dragged control's object typed by its class, else a null
 * reference of the drag-object type. */
long QWAPI fnDraggedObject(obthis* s, unsigned long argc);
/* The 1-based list-box item under the position of the last message, -1 beyond the items. */
long QWAPI FN_ListBoxItemAtCursor(obthis* s, OB_RTINST* list_box);

/* The class procedure of custom visual user objects ("FNUDO390"). */
LRESULT CALLBACK FN_UserCustomWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

QW_EXTERN_C_END

/* The window procedure of the layer's window classes (not exported). */
LRESULT CALLBACK FN_WindowWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

namespace qw::windows {
/* The record's active-object list with its current node kept around a walk. */
void remove_active_object(obthis* s, CTLDATA* record);
/* The link address of a static or picture hyperlink's record (null for other classes and for a
 * hyperlink without one). */
const char* hyperlink_address(CTLDATA* record);
/* A picture button's theme helper (a "Button" theme part, the record's visual-style helper):
 * made for its window, or told of a theme change when it has one, and kept only while themed
 * drawing is in effect; the record's helper destroyed and its link cleared. */
void renew_button_theme(CTLDATA* record);
void drop_button_theme(CTLDATA* record);
/* A drop-down's edit and list children given their procedures, and their own put back. */
void subclass_drop_down_children(CTLDATA* record);
void unsubclass_drop_down_children(CTLDATA* record);
/* The window-layer record of a session, or null. */
inline FN_RUNTIME_REC* record_of(obthis* s) { return s ? s->window_record : nullptr; }
/* A private session of a tool of the development environment (the menu painter): its own
 * storage context and trace channel, the runtime mode and a window-layer record made for
 * embedding with the given instance; no library list, no application. Null when any step fails.
 * end_private_session undoes it all. */
obthis* create_private_session(HINSTANCE instance);
void end_private_session(obthis* s);
/* Process-wide use count of FN_Init, and the helper applications registered (tests). */
long init_use_count();
long helper_count();
}  // namespace qw::windows

#endif
