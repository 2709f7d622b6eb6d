/* The system events and their firing: the ids (one constant per row of windows/sysevents.def),
 * the lookups of names, argument patterns and declarations, the tables that map window
 * messages, control messages and notification codes to events; the firing entries and the
 * Message object's fields around a message; posting and triggering events. Part of the window
 * layer's front door (windows/windowlayer.h); include that. */
#ifndef QW_WINDOWS_EVENTS_EVENTS_H
#define QW_WINDOWS_EVENTS_EVENTS_H

#include <windows.h>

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
/* The control's bookkeeping before its notification's event, and after it (a replacement
 * result, or 0). */
void QWAPI FN_CtlBeforeEvent(obthis* s, CTLDATA* control, WPARAM wparam, HWND control_window);
long QWAPI FN_CtlAfterEvent(obthis* s, CTLDATA* control, WPARAM wparam, HWND control_window);

QW_EXTERN_C_END

namespace qw::windows {
/* The call depth raised around an event, and lowered by the interpreter's level-0 rule. */
void raise_call_depth(obthis* s);
void lower_call_depth(obthis* s);
/* FN_EvtFire that also gives the script's return value (0 when it did not run). */
long fire_event(obthis* s, OB_RTINST* object, WPARAM wparam, LPARAM lparam, long event_id, long* value);
/* The application's open event with the command line as its argument: rtRoutineExec's result. */
long run_open_event(obthis* s, OB_RTINST* application, const char* command_line);
}  // namespace qw::windows

#endif
