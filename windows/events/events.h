/* The system events and their firing: the ids (one constant per row of windows/sysevents.def),
 * the lookups of names, argument patterns and declarations, the tables that map window
 * messages, control messages and notification codes to events; the firing entries and the
 * Message object's fields around a message; posting and triggering events. Part of the window
 * layer's front door (windows/windowlayer.h); include that. */
#ifndef QW_WINDOWS_EVENTS_EVENTS_H
#define QW_WINDOWS_EVENTS_EVENTS_H

#include <windows.h>

#include <stddef.h>

#include "foundation/qwapi.h"
#include "objects/objects.h"

struct OB_RTINST;
struct CTLDATA;

/* FN_SYSEVT_ID: the id of every system event, FN_EVT_<name>. */
enum FN_SYSEVT_ID : unsigned short {
#define QW_SYSEVT(id, name, pattern, arguments) FN_EVT_##name = id,
#include "windows/sysevents.def"
#undef QW_SYSEVT
    FN_EVT_NONE = 0xFFFF
};
#define FN_SYSEVT_COUNT 660
#define FN_SYSEVT_RESERVED 649

/* The declared types of event arguments that are system types. */
enum {
    FN_TYPE_KEYCODE = 16427,
    FN_TYPE_SQL_REQUEST = 16456,
    FN_TYPE_SQL_TYPE = 16457,
    FN_TYPE_DRAG_OBJECT = 16488,
    FN_TYPE_GRID_OBJECT = 16521,
    FN_TYPE_GRID_BUFFER = 16560
};

/* The Message object's fields, by script field index. */
enum {
    FN_MSG_FIELD_WINDOW = 1,
    FN_MSG_FIELD_NUMBER = 2,
    FN_MSG_FIELD_WORD = 3,
    FN_MSG_FIELD_LONG = 4,
    FN_MSG_FIELD_PROCESSED = 5,
    FN_MSG_FIELD_RETURN = 6
};

/* Results of FN_EvtFire. */
enum { FN_EVT_RAN = 0, FN_EVT_NO_SCRIPT = 1, FN_EVT_NOT_FIRED = 2 };

/* One declared argument: 10 bytes, packed. */
#pragma pack(push, 1)
struct FN_EVT_DECL {
    unsigned short type;
    unsigned long by_reference; /* 1: passed by reference */
    const char* name;
};
#pragma pack(pop)
static_assert(sizeof(FN_EVT_DECL) == 10, "FN_EVT_DECL: 10 bytes, packed");

QW_EXTERN_C_BEGIN

/* ---- the event table */
long QWAPI FN_SysEvtCount(void);
/* The name of an id 0 to 659 (no range check; "" for the reserved id). */
const char* QWAPI FN_SysEvtName(long id);
/* The name at a position of the sorted table (0 to 658), null past its end. */
const char* QWAPI FN_SysEvtNameSorted(long position);
/* The id of a name whatever its case; -1 when absent. */
long QWAPI FN_SysEvtSrch(const char* name);
/* Argument index -1: the count in *count and the return type 2 (long) in *type. Otherwise the
 * declaration of that argument (not range-checked). The id is taken modulo 65536. 1. */
long QWAPI FN_LookupEventDecl(long id, long* count, unsigned short* type, long* by_reference, const char** name,
                              long argument);
/* The argument pattern 0 to 46 of an id (0 for -1 and ids out of range). */
long QWAPI FN_EvtPattern(long id);
/* Messages 0 to 0x3FF to events; 0xFFFF for none. */
unsigned short QWAPI FN_MsgEvent(UINT message);
/* Messages sent to standard controls: the index is the message minus WM_USER. */
unsigned short QWAPI FN_ButtonMsgEvent(UINT index);
unsigned short QWAPI FN_DropDownMsgEvent(UINT index);
unsigned short QWAPI FN_EditMsgEvent(UINT index);
unsigned short QWAPI FN_ListBoxMsgEvent(UINT index);
/* The grid's own messages 0x515 to 0x542 (the message number). */
unsigned short QWAPI FN_GridMsgEvent(UINT message);
/* A notification code of a control kind to its event; 0xFFFF for none. */
unsigned short QWAPI FN_NotifyEvent(long kind, long code);

/* ---- firing */
/* FN_EVT_RAN, FN_EVT_NO_SCRIPT (the class has no script for the id), FN_EVT_NOT_FIRED (no object,
 * mode 5 or 9, or suspended). Stores the parameters in the Message object's fields 3 and 4. */
long QWAPI FN_EvtFire(obthis* s, OB_RTINST* object, WPARAM wparam, LPARAM lparam, long event_id);
/* As FN_EvtFire for the object of the window's control record. */
long QWAPI FN_EvtFireHwnd(HWND window, WPARAM wparam, LPARAM lparam, long event_id);
/* A plain message to the window's object: the event of the id, else qwm_other; the Message
 * object's fields 1 to 6 around it. The script's return value; *handled set when it is not 0 or
 * when the script set the processed field. */
LRESULT QWAPI FN_EvtFireMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, long event_id,
                                long* handled);
/* FN_EvtFireMessage, and the previous procedure when no script handled the message. */
LRESULT QWAPI FN_EvtFireOrDefault(WNDPROC previous, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                  long event_id);
/* 0 for a null procedure. */
LRESULT QWAPI FN_CallPrevProc(WNDPROC previous, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* A control's WM_COMMAND or scroll notification at its parent: the event's return value or 0. */
LRESULT QWAPI FN_EvtNotify(HWND parent, UINT message, WPARAM wparam, HWND control_window);
/* WM_NOTIFY at a control's parent. */
LRESULT QWAPI FN_EvtNotifyNM(HWND parent, UINT message, WPARAM wparam, NMHDR* header);
/* A grid engine's notification of a grid control or data store: with a control window as
 * FN_EvtNotify; without one (a windowless data store) for the data store whose routine runs in
 * the session given as the grid's context, its code mapped by the grid table, a non-zero answer
 * handed back to the grid as its return code. The event's return value or 0. */
struct FN_DS_NOTIFY {
    HWND parent;
    UINT message;
    WPARAM wparam;
    HWND control_window;
    void* grid_context;
};
LRESULT QWAPI FN_DSNotify(const FN_DS_NOTIFY* notify);
/* The control's bookkeeping before its notification's event, and after it (a replacement
 * result, or 0). */
void QWAPI FN_CtlBeforeEvent(obthis* s, CTLDATA* control, WPARAM wparam, HWND control_window);
long QWAPI FN_CtlAfterEvent(obthis* s, CTLDATA* control, WPARAM wparam, HWND control_window);

QW_EXTERN_C_END

/* ---- posting and triggering */

/* Private window messages: a trigger record to run (2053), a posted routine call (2056), a menu
 * to destroy (2059), each in the long parameter. */
#define FN_WM_TRIGGER_EVENT 0x805
#define FN_WM_DESTROY_MENU 0x80B
/* A tab control's pages sized and its selected tab (class-data word 1, from 1) selected, sent
 * deferred when its window becomes active. */
#define FN_WM_TAB_SELECT_INITIAL 0x809

/* The trigger record of PostEvent and TriggerEvent, in the session's storage. */
#pragma pack(push, 1)
struct FN_TRIGGER_REC {
    obthis* session;                /* of the built-in call that made it */
    OB_RTINST* object;              /* counted reference ("fntrig") until the record is freed */
    long enumerated_event;          /* 0 when the event was given by name */
    char* event_name;               /* copy; null when given as an enumerated value */
    unsigned short slot;            /* the event's script in the object's class, once resolved */
    unsigned char flags;            /* bit 0 parameters given, bit 1 the long parameter is a text */
    unsigned char reserved[3];
    unsigned long word_parameter;
    unsigned long long_parameter;   /* a long, or the address of the record's text copy */
};
#pragma pack(pop)
static_assert(sizeof(FN_TRIGGER_REC) == 30 && offsetof(FN_TRIGGER_REC, slot) == 16 &&
                  offsetof(FN_TRIGGER_REC, word_parameter) == 22,
              "FN_TRIGGER_REC field order");

QW_EXTERN_C_BEGIN
/* Built-ins (the object is the call's current object): PostEvent answers a boolean (queued),
 * TriggerEvent an int (1 ran, -1 not); null for a null argument. */
long QWAPI fnPostEvent(obthis* s, unsigned long argc);
long QWAPI fnTriggerEvent(obthis* s, unsigned long argc);
long QWAPI fnTCTabPostEvent(obthis* s, unsigned long argc);
long QWAPI fnTCTabTriggerEvent(obthis* s, unsigned long argc);
/* The record of a private message 2053: FN_TrigRun's result; 2 for a record no session queued. */
long QWAPI fnHandleTriggerEventMsg(FN_TRIGGER_REC* record);
/* Posts 2056 with the call to the object's window, the frame window or the thread: 1; 0 without
 * a window-layer record. */
long QWAPI FN_PostedRoutine(obthis* s, OB_RTINST* object, void* call);
/* Sends the message once the session's current work is done: 1 queued, 0 refused; a window
 * without a session gets it posted. */
long QWAPI FN_DeferSendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* For window procedures: 1 when the message is one of the private messages 2053, 2056, 2059
 * (acted on only when the window's session queued the pointer it carries), with the result. */
long QWAPI FN_HandlePrivateMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
/* Posts 2053 with the record, or 2059 with the menu, for the session: 1 posted. */
long QWAPI FN_TrigPost(obthis* s, HWND window, FN_TRIGGER_REC* record);
long QWAPI FN_MenuDestroyLater(obthis* s, HWND window, HMENU menu);

/* The record's parts (internal to the layer). */
FN_TRIGGER_REC* QWAPI FN_TrigParse(obthis* s, unsigned long argc);
long QWAPI FN_TrigResolve(obthis* s, FN_TRIGGER_REC* record);
long QWAPI FN_TrigRun(FN_TRIGGER_REC* record);
long QWAPI FN_TrigQueue(obthis* s, FN_TRIGGER_REC* record);
void QWAPI FN_SetMessageParms(obthis* s, WPARAM wparam, LPARAM lparam);
FN_TRIGGER_REC* QWAPI FN_TrigCopy(const FN_TRIGGER_REC* record);
void QWAPI FN_TrigFree(FN_TRIGGER_REC* record);
QW_EXTERN_C_END

namespace qw::windows {
/* The call depth raised around an event, and lowered by the interpreter's level-0 rule. */
void raise_call_depth(obthis* s);
void lower_call_depth(obthis* s);
/* FN_EvtFire that also gives the script's return value (0 when it did not run). */
long fire_event(obthis* s, OB_RTINST* object, WPARAM wparam, LPARAM lparam, long event_id, long* value);
/* The enumerated-event table: its row count, and the routine slot of the first row for the system
 * class code and enumerated value (0xFFFF when none). */
long enumerated_event_count();
unsigned short enumerated_event_slot(unsigned short system_class, long value);
/* Forgets what the session queued behind its private messages (FN_Uninit). */
void forget_private_messages(obthis* s);
/* The application's open event with the command line as its argument: rtRoutineExec's result. */
long run_open_event(obthis* s, OB_RTINST* application, const char* command_line);
/* The keyboard direction a control taking the focus asks for: 2 when it reads right to left (a
 * single-line edit or drop-down list with extended style 0x1000, a multi-line edit or edit mask
 * with 0x4000), 1 for any other edit or drop-down list, 0 for a control of no such class. */
long keyboard_direction(const CTLDATA* control);
}  // namespace qw::windows

#endif
