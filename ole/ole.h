/* Front door of OLE and COM (ole/): what the rest of qwcore calls. Every entry is an undecorated
 * __stdcall function of qwcore. */
#ifndef QW_OLE_OLE_H
#define QW_OLE_OLE_H

#include <windows.h>
#include <ole2.h>

#include <stdint.h>

#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* Load step: the OLE globals (the initially owned mutex, the table of per-thread OLE records,
 * the detection of a transaction server hosting the process); 0 stops the load. */
int QWAPI QWROI_ProcessAttach(HINSTANCE module);
/* Unload step: waits for the OLE mutex and destroys the cached runtimes. */
void QWAPI QWROI_ProcessDetach(void);
/* The calling thread's OLE runtime record: made on the first call (its own storage, OLE
 * initialised, the clipboard formats registered, the message filter installed), else one more
 * reference. 0, or a failure packed as (code << 16) | 0xFF9D. */
long QWAPI QWROI_Init(void);
/* Drops a reference of the thread's record and ends it with the last: 0 when ended (or when the
 * thread has none), else (remaining << 16) | 0x0063. */
long QWAPI QWROI_Term(void);
/* The active automation objects of the thread (0 without a record). */
long QWAPI QWROI_GetActiveObjectCount(void);
/* Shows the OLE error box for a packed or plain failure value over the window (never under a
 * server, nor for codes outside -6000..6000); 1 when the value is negative, else 0. */
long QWAPI QWROI_ErrorMessage(HWND window, long value);

/* The compiler library's entries that rename control events: its current compiler context, and
 * whether a name is a reserved word there (non-zero). */
typedef void*(QWAPI* QWOLE_CM_GET_CURR_THIS_FN)(void);
typedef long(QWAPI* QWOLE_CM_IS_WORD_RESERVED_FN)(void* context, const char* name);

/* ---- The automation client (the language's OLE object). */
#ifdef __cplusplus
struct obthis;
struct OB_RTINST;
struct OB_NARRAY;
struct OT_DATA_NODE;
#else
typedef struct obthis obthis;
typedef struct OB_RTINST OB_RTINST;
typedef struct OB_NARRAY OB_NARRAY;
typedef struct OT_DATA_NODE OT_DATA_NODE;
#endif
/* A property or method call: the member, the value of a write, the subscripts of an indexed
 * property (count of them) or the script array of a method's arguments (count of them). */
typedef struct QWROI_DISPATCH_CALL {
    obthis* session;
    OT_DATA_NODE* value;
    const char* name;
    unsigned long count;
    const long* subscripts;
    OB_NARRAY* arguments;
} QWROI_DISPATCH_CALL;
/* A connect: the class text (a programmatic identifier, a braced class id or "clsid:" and its 36
 * characters) and the file. */
typedef struct QWROI_CONNECT_CALL {
    const char* class_name;
    const char* file_name;
} QWROI_CONNECT_CALL;

/* A list of members: the list box (or combo box, by the flag) to fill and the mode: 0 methods, 2
 * property reads and variables, 7 every member and the variables, others every member. */
typedef struct QWROI_LISTBOX_INFO {
    HWND window;
    int32_t combo;
    int32_t mode;
} QWROI_LISTBOX_INFO;

/* Results: 0, or (code << 16) | the entry's low half: the connect table's answer for the connects,
 * 0xFFFF for a control's dispatcher in Clear, 0xFFF7 otherwise. A null dispatcher is -4072. */
long QWAPI QWROI_DispatcherCreate(void** out);
long QWAPI QWROI_DispatcherCreateObInst(void* dispatcher, obthis* s, OB_RTINST** out);
long QWAPI QWROI_DispatcherDestroy(void* dispatcher);
long QWAPI QWROI_DispatcherClear(void* dispatcher);
long QWAPI QWROI_DispatcherOpenNew(void* dispatcher, QWROI_CONNECT_CALL* call);
long QWAPI QWROI_DispatcherOpen(void* dispatcher, QWROI_CONNECT_CALL* call);
long QWAPI QWROI_DispatcherGetProperty(void* dispatcher, QWROI_DISPATCH_CALL* call);
long QWAPI QWROI_DispatcherSetProperty(void* dispatcher, QWROI_DISPATCH_CALL* call);
long QWAPI QWROI_DispatcherCallMethod(void* dispatcher, QWROI_DISPATCH_CALL* call);
long QWAPI QWROI_DispatcherAssign(void* dispatcher, IDispatch* pointer);
/* The server's members into the list of the record (entries "Name(type name, ...)"). */
long QWAPI QWROI_DispatcherListBox(void* dispatcher, QWROI_LISTBOX_INFO* info);
/* The programmatic identifiers of the registered classes into a list box or combo box (first one
 * selected); the first argument is not used. */
long QWAPI QWROI_DispatcherClassNameListBox(void* unused, HWND window, int combo);
/* The text of an OLE automation object: its default property when that is a text, in the
 * session's lvalue sub-pool; 0, or E_FAIL and null. */
long QWAPI QWROI_DispatcherGetValueString(obthis* s, OB_RTINST* instance, char** out);
/* Fills an exception record for a script error number n: DISP_E_EXCEPTION, code n + 1000, the
 * error's text, the source given (or the platform's name); the strings are the caller's. */
long QWAPI QWROI_PopulateOLEException(void* owner, EXCEPINFO* info, const char* source, long n);

/* The built-in routines of the OLE automation object (its routine table names them): each
 * (session, argument count), 1 when it ran, 0 to fail the call. */
#define QWROI_AUTOMATION_BUILTINS(X)                                                                   \
    X(QWROI_Set_Property) X(QWROI_Get_Property) X(QWROI_Set_Property_Item) X(QWROI_Get_Property_Item) \
    X(QWROI_Invoke_Method) X(QWROI_Create_Object) X(QWROI_Destroy_Object) X(QWROI_Open_Object)       \
    X(QWROI_New_Object) X(QWROI_Open_RemoteObject) X(QWROI_New_RemoteObject) X(QWROI_Clear_Object)   \
    X(QWROI_DispatchersysSetAutomationPointer) X(QWROI_DispatchersysSetAutomationTimeOut)            \
    X(QWROI_DispatchersysGetNativePointer) X(QWROI_DispatchersysReleaseNativePointer)                \
    X(QWROI_DispatchersysSetLocale) X(QWROI_IsAlive)
#define QWROI_DECLARE_BUILTIN(name) long QWAPI name(obthis* s, unsigned long count);
QWROI_AUTOMATION_BUILTINS(QWROI_DECLARE_BUILTIN)
#undef QWROI_DECLARE_BUILTIN

/* ---- The transaction server that hosts the process, reached through the context services.
 * Forwarding entries pass their arguments on in order and answer the service's answer, 0 while
 * the host has installed no service of the kind. Hosting kinds: 0 none, 1 the application server,
 * 2 MTS or COM+, 3 an EJB container, 4 an ordinary application, 5 an ordinary server. */
/* Asks which server hosts the process and records it (read by QWROI_TxnServerObjectContext). */
long QWAPI QWROI_TxnServerFigureOutWhich(void);
/* The transaction service's answer now (not recorded), and tests of it: 1 or 3; 1 or 2; 1 to 3. */
long QWAPI QWROI_TxnServerWhich(void);
long QWAPI QWROI_IsJavaVMHostByServer(void);
long QWAPI QWROI_IsTxnServerNativeSupported(void);
long QWAPI QWROI_IsInServer(void);
/* The hosting server's object context (an IObjectContext*) from its already loaded module, by the
 * recorded kind; E_FAIL and null without one. */
long QWAPI QWROI_TxnServerObjectContext(void** context);
long QWAPI QWROI_TxnServerSetComplete(void);
long QWAPI QWROI_TxnServerSetAbort(void);
long QWAPI QWROI_TxnServerEnableCommit(void);
long QWAPI QWROI_TxnServerDisableCommit(void);
long QWAPI QWROI_TxnServerIsInTxn(void);
long QWAPI QWROI_TxnServerIsTxnDoomed(void);
long QWAPI QWROI_TxnServerGetCachebyName(void* a, void* b);
long QWAPI QWROI_TxnServerGetCachebyUser(void* a, void* b, void* c, void* d, void* e);
long QWAPI QWROI_TxnServerGetConnection(void* a, void* b, void* c, void* d, void* e, void* f, void* g, void* h);
long QWAPI QWROI_TxnServerGetProxyConnection(void* a, void* b, void* c, void* d, void* e, void* f, void* g, void* h);
long QWAPI QWROI_TxnServerReleaseConnection(void* a, void* b, void* c, void* d, void* e, void* f, void* g);
/* Whether the server owns a connection: the connection cache service's answer (the default
 * answer without one) when it is 1, else the connection check service's (0 without one). */
long QWAPI QWROI_TxnServerOwnsConnection(void* connection, long default_answer);
/* Writes first + " " + second to the server's log. */
long QWAPI QWROI_ZorvanWriteLog(const char* first, const char* second);
/* Built-ins of the transaction-context automation object: commit or abort its transaction
 * context; the integer 1 when it did, -1 without a context or when the call failed. */
long QWAPI QWROI_ClientTxnCommit(obthis* s, unsigned long count);
long QWAPI QWROI_ClientTxnAbort(obthis* s, unsigned long count);

/* ---- qwcore as an in-process COM server. */
/* Writes the automation application's registry entries (report 0) or the report-file
 * association (report 1); a folder not given is the folder of its module. 0, or -1 when a folder
 * is missing. */
long QWAPI QWROI_OLEUpdateRegistry(const char* first_folder, const char* second_folder, HMODULE first_module,
                                   HMODULE second_module, long report);
/* The painter property page's dialog procedure (focus to IDOK at WM_INITDIALOG; always 0). */
INT_PTR CALLBACK QWOLE_PainterPropertyPageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* Field 4 of the information record becomes 1 when field 15 of the object is 0, else 0 (32-bit
 * fields); 0, or -1 for a null pointer. */
long QWAPI QWROI_FillInInitInfo(const void* object, void* information);

/* ---- Entries for programs that embed a runtime (each takes the session first). */
/* Runs the object's routine of that name with the elements of the SAFEARRAY of VARIANTs as
 * by-reference arguments (written back into the array) and its return value in *result; 0, or
 * DISP_E_EXCEPTION for missing memory or arguments that are not VT_ARRAY | VT_VARIANT. */
long QWAPI QWOLE_InvokeQWFunction(obthis* s, OB_RTINST* object, long ignored, long event_flag, BSTR name, long count,
                                  VARIANT* arguments, VARIANT* result);
/* Timer(interval, window) of the system functions: 1 when it ran, else -1. */
long QWAPI QWOLE_InvokeQWTimer(obthis* s, OB_RTINST* window, long ignored, long interval);
/* 1 when one of the libraries holds an application object of the name, else 0. */
long QWAPI QWOLE_ObGlobalRefInLib(obthis* s, const char* name, const char* const* libraries, long count);
/* Field 2 of the context-information instance becomes the int, field 1 the ulong; 0. */
long QWAPI QWOLE_InitContextInfo(obthis* s, long ignored, OB_RTINST* instance, short value, unsigned long word);
long QWAPI QWOLE_InitContextKeyword(obthis* s, long a, OB_RTINST* instance, long b);
long QWAPI QWOLE_InitContextInet(obthis* s, long a, OB_RTINST* instance, long b);
/* With set non-zero the value becomes the session's host error hook (null answered); else the hook. */
void* QWAPI QWOLE_AccessErrCallBack(obthis* s, void* value, long set);
/* The secure mode on (-97, answered) or off (0). */
long QWAPI QWOLE_SetSecureMode(obthis* s, long on);
/* A new oleObject instance serving the interface: 0, or E_FAIL with a null instance. */
long QWAPI QWOLE_CreateHostObject(obthis* s, OB_RTINST** out, IDispatch* pointer);

/* ---- The ADO recordset bridge: built-ins of the ADO result-set class (1 with an int result of 1
 * or -1; 0 for a null argument), and the entries that wrap a recordset. */
long QWAPI QWADO_SetRecordSet(obthis* s, unsigned long count);
long QWAPI QWADO_GetRecordSet(obthis* s, unsigned long count);
long QWAPI QWADO_SetResultSet(obthis* s, unsigned long count);
/* A new ADO result-set instance over the recordset, or null. */
OB_RTINST* QWAPI QWADO_CreateResultSetFromDISPATCH(obthis* s, IDispatch* recordset);
/* The recordset of a result-set instance; E_FAIL and null for any other object or failure. */
long QWAPI QWADO_GetRecordSetDispatch(obthis* s, OB_RTINST* instance, IDispatch** out);

/* Script values and VARIANTs: 0 or a negative OLE code. Blob mode 1 makes a byte array a blob;
 * the session object (null: none) wraps script objects that are not automation objects. */
long QWAPI QWOLE_VariantToObData(obthis* s, VARIANT* source, OT_DATA_NODE* target, int blob_mode);
long QWAPI QWOLE_ObDataToVariant(obthis* s, OT_DATA_NODE* value, VARIANT* result, void* session_object);
/* After a script routine ran with arguments converted by QWOLE_VariantToObData: by-reference
 * arguments go back into their VARIANTs and what was made for them is freed; 0. */
long QWAPI QWOLE_CleanUpOLEToQWCallArgument(obthis* s, VARIANT* source, OT_DATA_NODE* argument, void* session_object);
/* For a call of a script routine by name with arguments last first: the blob flags (0 or 1) of
 * the byte arrays that the routine declares blob; 0. */
long QWAPI QWOLE_CheckFuncConvertToBlob(obthis* s, OB_RTINST* instance, const char* name, VARIANT* arguments,
                                        unsigned count, int* blob_flags);

/* ---- Structured storage: compound files, their sub-storages and streams. The records are
 * byte-packed; every name field holds at most 128 characters and its terminating zero (a name
 * that fills the field without one is refused). Results: 0, or (internal code << 16) | the
 * script code of the entry (0xFFF7 for a failure the entry does not list, 0xFF9D when the
 * thread's OLE record could not be made). */
#define QWROI_STORAGE_NAME_SIZE 129
#pragma pack(push, 1)
typedef struct QWROISTORAGEOPEN {
    char name[QWROI_STORAGE_NAME_SIZE];
    int32_t kind;       /* 0 open or create, 2 temporary */
    int32_t mode;       /* 0 read-write, 1 read, 2 write, 77 read-write */
    int32_t share_mode; /* 0 exclusive, 1 deny none, 2 deny read, 3 deny write, 77 exclusive */
    void* parent;       /* the storage to open a sub-storage in, or null for a compound file */
    int32_t create;
    int32_t transacted;
    int32_t convert;
} QWROISTORAGEOPEN;
typedef struct QWROISTORAGESAVEAS {
    int32_t reserved;
    void* parent;
    char name[QWROI_STORAGE_NAME_SIZE];
} QWROISTORAGESAVEAS;
typedef struct QWROISTREAMOPEN {
    void* storage;
    char name[QWROI_STORAGE_NAME_SIZE];
    int32_t mode;       /* as a storage's */
    int32_t share_mode; /* 0 or 77: exclusive */
    int32_t create;     /* non-zero: a new stream, refused when the name is taken */
} QWROISTREAMOPEN;
typedef struct QWROISTREAMIO {
    uint32_t count;
    void* buffer;
    uint32_t done;
} QWROISTREAMIO;
typedef struct QWROISTREAMSEEK {
    int32_t offset;
    int32_t origin; /* 0 or 77 from the start, 1 from the current position, 2 from the end */
} QWROISTREAMSEEK;
typedef struct QWROIMEMBERLIST {
    HWND window;
    int32_t combo;
    int32_t kind; /* 0 streams, 1 sub-storages, 2 both */
} QWROIMEMBERLIST;
#pragma pack(pop)

long QWAPI QWROI_StorageCreate(void* unused, void** out);
long QWAPI QWROI_StorageDestroy(void* storage);
long QWAPI QWROI_StorageOpen(void* storage, QWROISTORAGEOPEN* record);
long QWAPI QWROI_StorageClose(void* storage);
long QWAPI QWROI_StorageClear(void* storage);
long QWAPI QWROI_StorageSave(void* storage);
long QWAPI QWROI_StorageSaveAs(void* storage, QWROISTORAGESAVEAS* record);
long QWAPI QWROI_StorageHasChanged(void* storage, int32_t* out);
long QWAPI QWROI_StorageMemberExists(void* storage, const char* name, int32_t* out);
long QWAPI QWROI_StorageMemberDelete(void* storage, const char* name);
long QWAPI QWROI_StorageMemberRename(void* storage, const char* old_name, const char* new_name);
long QWAPI QWROI_StorageMemberListBox(void* storage, QWROIMEMBERLIST* record);
long QWAPI QWROI_StreamCreate(void** out);
long QWAPI QWROI_StreamDestroy(void* stream);
long QWAPI QWROI_StreamOpen(void* stream, QWROISTREAMOPEN* record);
long QWAPI QWROI_StreamClose(void* stream);
long QWAPI QWROI_StreamRead(void* stream, QWROISTREAMIO* io);
long QWAPI QWROI_StreamWrite(void* stream, QWROISTREAMIO* io);
long QWAPI QWROI_StreamSeek(void* stream, QWROISTREAMSEEK* seek);
long QWAPI QWROI_StreamInfo(void* stream, uint32_t* size);
long QWAPI QWROI_StreamLength(void* stream, uint32_t* size);

/* The built-in routines of the script classes OLEStorage and OLEStream (their routine tables name
 * them): each (session, argument count), 1 when it ran, 0 to fail the call. */
#define QWROI_STORAGE_BUILTINS(X)                                                                   \
    X(fnstgCreate) X(fnstgDestroy) X(QWROI_StoragesysGetDocName) X(fnSTGClear) X(fnCloseStg)         \
    X(fnMemberDelete) X(fnMemberExists) X(fnMemberRename) X(fnOpenStg) X(fnSTGSave) X(fnSTGSaveAs)   \
    X(fnstmCreate) X(fnstmDestroy) X(QWROI_StreamsysGetName) X(fnCloseStm) X(fnLength) X(fnOpenStm) \
    X(fnRead) X(fnSeek) X(fnWrite)
#define QWROI_DECLARE_BUILTIN(name) long QWAPI name(obthis* s, unsigned long count);
QWROI_STORAGE_BUILTINS(QWROI_DECLARE_BUILTIN)
#undef QWROI_DECLARE_BUILTIN

/* ---- Control objects: results. A packed result holds an internal code in its high half and a
 * script result code in its low half (0xFFF7 for any failure); 0 is success. */
#define QWROI_NO_CONTROL (-4008)          /* a null or unknown control */
#define QWROI_NO_BLOB (-4074)             /* a null blob or output address */
#define QWROI_NO_RUNTIME (-4004)          /* the thread has no OLE runtime record */
#define QWROI_CANNOT_DEACTIVATE (-4149)   /* the object cannot leave in-place activation now */
#define QWROI_PACK(code, low) ((int)(((uint32_t)(code) << 16) | ((uint32_t)(low) & 0xFFFFu)))
#define QWROI_FAILED 0xFFF7

/* Site flags: what a control site writes into the last argument of its operations 4 to 59. */
#define QWROI_SITE_HANDLED 0
#define QWROI_SITE_NOT_HANDLED 1

#pragma pack(push, 1)
/* A notification callback of a control: record word 0 is the code, words 2 on receive the answer
 * (a window, a rectangle, a flag); the result 1 means not handled or refused. */
typedef int(QWAPI* QWROI_NOTIFY_CALLBACK)(int32_t* record, void* context);
/* Words of a notification record. */
#define QWROI_NOTIFY_WORDS 8

#ifdef __cplusplus
struct IROIControlSite;
#else
typedef struct IROIControlSite IROIControlSite;
#endif

/* The creation record of a control (280 bytes). */
typedef struct QWROIINITINFO {
    int32_t unused;
    char display_name[128];
    char container_name[128];
    QWROI_NOTIFY_CALLBACK callback;
    void* context;
    void* session;
    void** instance;              /* null for grid objects */
    struct IROIControlSite* site;
} QWROIINITINFO;

/* An activation (30 bytes): the kind (0 open, 1 show, 2 hide, 3 UI-activate, 5 discard undo
 * state, 6 the verb given, 7 primary verb, 8 in-place deactivate), the verb of kind 6, the
 * parent window, the position and the message that caused it (or null). */
typedef struct QWROIACTIVATION {
    int32_t kind;
    int16_t verb;
    HWND parent;
    RECT rect;
    MSG* message;
} QWROIACTIVATION;

/* An object made from a file (412 bytes); an empty file name asks the user. */
#define QWROI_NAME_SIZE 129
typedef struct QWROIINSERT {
    HWND owner;
    int32_t link;
    char file_name[QWROI_NAME_SIZE];
    char item_name[QWROI_NAME_SIZE];
    void* storage;
    char member_name[QWROI_NAME_SIZE];
    int32_t hidden_pages;
    int32_t as_content;           /* out */
    int32_t help;
    uint8_t reserved;
} QWROIINSERT;

/* A new object of a class named by its programmatic identifier (262 bytes). */
typedef struct QWROIINSERTCLASS {
    char prog_id[QWROI_NAME_SIZE];
    void* storage;
    char member_name[QWROI_NAME_SIZE];
} QWROIINSERTCLASS;

/* An object opened from a compound file or from a member of a storage object (138 bytes). */
typedef struct QWROIOPEN {
    char name[QWROI_NAME_SIZE];   /* the file, or the member name in the storage object */
    void* storage;
    int32_t convert;              /* non-zero: an OLE 1 file may be converted in place */
    uint8_t reserved;
} QWROIOPEN;

/* The object saved into a member of a storage object, or (no storage object) a compound file
 * of that name (133 bytes). */
typedef struct QWROISAVEAS {
    void* storage;
    char name[QWROI_NAME_SIZE];
} QWROISAVEAS;

/* The Insert Object dialog run for a control not made yet (QWROI_ControlDialog): the owner and
 * help word in; whether an ActiveX control was chosen, the dialog's answer record (freed with
 * QWROI_ControlFreeDialogResult) and whether it is shown as content out. */
typedef struct QWROI_CONTROL_DIALOG {
    HWND owner;
    int32_t control;
    void* result;
    int32_t as_content;
    int32_t help;
} QWROI_CONTROL_DIALOG;

/* The object's data as a compound-file image in locked global memory. */
typedef struct QWROIBINARY {
    void* data;
    uint32_t size;
    HGLOBAL memory;
} QWROIBINARY;

/* What a control draws its presentation into: seven words, the device context, the rectangle and
 * the window (twice) it is shown for. */
typedef struct QWROI_DRAW_RECORD {
    HDC dc;
    RECT rect;
    HWND window;
    HWND window_again;
} QWROI_DRAW_RECORD;
#pragma pack(pop)

/* ---- The control entries. Each is one row: its name (after QWROI_Control), its parameters and
 * the names passed on. Every entry dispatches through the control table below. */
#define QWROI_CONTROL_ENTRIES(X)                                                                      \
    X(Create, (QWROIINITINFO * info, void** out), (info, out))                                         \
    X(Destroy, (void* control), (control))                                                             \
    X(SetIROIClientSite, (void* control, struct IROIControlSite* site), (control, site))               \
    X(SetIsDropTarget, (void* control, int flag), (control, flag))                                     \
    X(SetDisplayType, (void* control, int type), (control, type))                                      \
    X(SetContentsAllowed, (void* control, int kinds), (control, kinds))                                \
    X(SetLinkUpdateOptions, (void* control, int option), (control, option))                            \
    X(Insert, (void* control, QWROIINSERT * record), (control, record))                                \
    X(InsertClass, (void* control, QWROIINSERTCLASS * record), (control, record))                      \
    X(Activate, (void* control, QWROIACTIVATION * record), (control, record))                          \
    X(Clear, (void* control), (control))                                                               \
    X(SetDisplayName, (void* control, const char* text), (control, text))                              \
    X(SetBinary, (void* control, const void* blob), (control, blob))                                   \
    X(GetBinary, (void* control, QWROIBINARY * record), (control, record))                             \
    X(FreeBinary, (void* control, QWROIBINARY * record), (control, record))                            \
    X(HasBinary, (void* control, int* has_binary), (control, has_binary))                              \
    X(Show, (void* control, const QWROI_DRAW_RECORD* record), (control, record))                       \
    X(sysGetOleIDataObject, (void* control, IDataObject** out), (control, out))                        \
    X(SaveSameStorage, (void* control, int flag), (control, flag))                                     \
    X(InPlaceDeactivate, (void* control), (control))                                                   \
    X(InPlaceWindowActivated, (void* control, int frame, int activate), (control, frame, activate))      \
    X(InPlaceResizeBorder, (void* control, int frame, RECT* rect), (control, frame, rect))             \
    X(PointInIPWindow, (void* control, int x, int y), (control, x, y))                                 \
    X(GetIsOCX, (void* control, int* out), (control, out))                                             \
    X(AddVerbsToMenu, (void* control, void* record), (control, record))                                \
    X(AttributeChanged, (void* control, int attribute), (control, attribute))                          \
    X(CanPaste, (void* control, int* out), (control, out))                                             \
    X(CanPasteLink, (void* control, int* out), (control, out))                                         \
    X(CanPasteSpecial, (void* control, int* out), (control, out))                                      \
    X(GetIROIControlSite, (void* control, struct IROIControlSite** out), (control, out))               \
    X(DisplayAsDefault, (void* control, int flag), (control, flag))                                    \
    X(GetInvisibleAtRuntime, (void* control, int* out), (control, out))                                \
    X(EatsEscape, (void* control, int* out), (control, out))                                           \
    X(EatsReturn, (void* control, int* out), (control, out))                                           \
    X(FreezeEvents, (void* control, int flag), (control, flag))                                        \
    X(GetDispatcher, (void* control, void** out), (control, out))                                      \
    X(GetDispatchObInst, (void* control, obthis* s, OB_RTINST** out), (control, s, out))               \
    X(GetDisplayType, (void* control, int* out), (control, out))                                       \
    X(GetContentsAllowed, (void* control, int* out), (control, out))                                   \
    X(GetLinkUpdateOptions, (void* control, int* out), (control, out))                                 \
    X(GetIsButton, (void* control, int* out), (control, out))                                          \
    X(GetOKToSetFocus, (void* control, int* out), (control, out))                                      \
    X(GetIsExclusive, (void* control, int* out), (control, out))                                       \
    X(GetIsTriState, (void* control, int* out), (control, out))                                        \
    X(InPlaceSetObjectRects, (void* control, RECT* position, RECT* clip), (control, position, clip))   \
    X(InPlaceTranslateAccel, (void* control, MSG* message), (control, message))                        \
    X(Select, (void* control, void* record), (control, record))                                        \
    X(Save, (void* control), (control))                                                                \
    X(SetSizeMode, (void* control, int mode), (control, mode))                                         \
    X(SetNotify, (void* control, QWROI_NOTIFY_CALLBACK callback, void* word), (control, callback, word)) \
    X(TranslateAccelerator, (void* control, MSG* message), (control, message))                         \
    X(WindowAttributeChanged, (void* control, int attribute), (control, attribute))                    \
    X(UserClassName, (void* control, char* buffer, int size), (control, buffer, size))                 \
    X(GetIUnknown, (void* control, IUnknown** out), (control, out))                                    \
    X(BrowseClass, (void* control, HWND owner), (control, owner))                                      \
    X(EnumSyntax, (void* control, void* request), (control, request))                                  \
    X(ListBox, (void* control, QWROI_LISTBOX_INFO * record), (control, record))                        \
    X(DoVerb, (void* control, int verb), (control, verb))                                              \
    X(UIActivate, (void* control), (control))                                                          \
    X(UIDeactivate, (void* control), (control))                                                        \
    X(ExtentChanged, (void* control, int flag), (control, flag))                                       \
    X(ReflectMessage, (void* control, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result), \
      (control, window, message, wparam, lparam, result))                                              \
    X(InvokeQWMethod, (void* control, obthis* s), (control, s))                                        \
    X(GetPropertyForRF, (void* control, obthis* s, const char* name), (control, s, name))               \
    X(Open, (void* control, QWROIOPEN * record), (control, record))                                    \
    X(SaveAs, (void* control, QWROISAVEAS * record), (control, record))                                \
    X(ClipboardCut, (void* control), (control))                                                        \
    X(ClipboardCopy, (void* control), (control))                                                       \
    X(ClipboardPaste, (void* control), (control))                                                      \
    X(ClipboardPasteLink, (void* control), (control))                                                  \
    X(ClipboardPasteSpecial, (void* control, HWND * owner), (control, owner))                          \
    X(DoDragDrop, (void* control), (control))                                                          \
    X(RunHelp, (void* control, HWND owner), (control, owner))                                          \
    X(InsertFromDialogResult, (void* control, void* result, void* request), (control, result, request))

#define QWROI_DECLARE_CONTROL_ENTRY(name, params, args) int QWAPI QWROI_Control##name params;
QWROI_CONTROL_ENTRIES(QWROI_DECLARE_CONTROL_ENTRY)
#undef QWROI_DECLARE_CONTROL_ENTRY

/* The table the control entries dispatch through: the control object's own rows, which a test
 * replaces by a control layer of its own. */
#define QWROI_CONTROL_TABLE_ROW(name, params, args) int(QWAPI* name) params;
typedef struct QWROI_CONTROL_TABLE {
    QWROI_CONTROL_ENTRIES(QWROI_CONTROL_TABLE_ROW)
} QWROI_CONTROL_TABLE;
#undef QWROI_CONTROL_TABLE_ROW
/* The Insert Object dialog for a control to be made (0, 1 when cancelled, else packed), and the
 * answer record let go (0). */
int QWAPI QWROI_ControlDialog(QWROI_CONTROL_DIALOG* record);
int QWAPI QWROI_ControlFreeDialogResult(void* result);

/* Puts rows in place (null: the built-in rows) and copies the previous ones into *previous when
 * it is not null. A row left null answers QWROI_NO_CONTROL. */
void QWAPI QWROI_ControlExchangeTable(const QWROI_CONTROL_TABLE* rows, QWROI_CONTROL_TABLE* previous);

/* ---- The window layer's OLE glue: in-place activation, UI activation, focus, border space, menu
 * merging and the window close kept in step with the objects of a session's OLE controls and of
 * its grids' OLE objects. */
#ifdef __cplusplus
struct CTLDATA;
#else
typedef struct CTLDATA CTLDATA;
#endif
/* Every message of an application's loop first: 1 when it was taken and must not be dispatched. */
long QWAPI fnOlePreTranslateMessage(MSG* message);
/* The control record of the window or of its nearest ancestor that has one, else null. */
CTLDATA* QWAPI fnOleWindowObject(HWND window);
/* The control object of a script OLE control, or null. */
void* QWAPI fnOleControlOfInstance(obthis* s, OB_RTINST* instance);
/* QWROI_ControlActivate with a record of that kind and nothing else: the signed low word. */
long QWAPI fnOleActivateVerb(void* control, long kind);
/* 1 when nothing stands in the way (deactivated, or nothing to do), 0 when the object refused
 * (then, unless no_repost is set, 0x500 is posted to the control window with the window and the
 * close code for a retry). */
long QWAPI fnOleDeactivateInPlace(obthis* s, HWND window, long no_repost, long close_code);
/* With a grid holding an in-place active object: the grid's deactivation; else 1. */
long QWAPI fnOleQueryFrameHook(obthis* s, HWND window);
/* The frame (1) or an MDI document window (0) was activated or deactivated, or resized. */
void QWAPI fnOleFrameActivated(obthis* s, HWND window, long frame, long activate);
void QWAPI fnOleResizeBorder(obthis* s, long frame);
/* The point test of the UI-active control's in-place window; 0 without one. */
long QWAPI fnOlePointInIPWindow(obthis* s, long x, long y);
/* Records (activate non-zero) or clears the session's UI-active control window. */
void QWAPI fnOleSetUIActive(obthis* s, HWND control, long activate);
HWND QWAPI fnOleDocWindow(HWND window);
HWND QWAPI fnOleFrameWindow(HWND window);
/* The host's menu-bar entries for menu merging: their count, and the 140-byte entries filled. */
long QWAPI fnOleCountMenuGroups(obthis* s, HWND window);
void QWAPI fnOleGetMenuGroups(obthis* s, HWND window, void* entries);
/* The in-place handlers of a grid window's notifications 0x926 (UI-active), 0x927 (UI left),
 * 0x928 (menu group count), 0x929 (menu groups) and 0x930 (frame state): each answers 1 and does
 * nothing for a grid without an in-place record. The window layer calls them through
 * fnOleGridNotify with the code (0 for any other code). */
long QWAPI fnOleOnUIActivate(HWND grid);
long QWAPI fnOleOnUIDeactivate(HWND grid);
long QWAPI fnOleMenuGroupCount(HWND grid);
long QWAPI fnOleFillMenuGroups(HWND grid);
long QWAPI fnOleQueryFrameState(HWND grid);
long QWAPI fnOleGridNotify(HWND grid, long code);
/* A control site of the window layer for a control record (out: null when memory is short); 1. */
long QWAPI fnOleNewSiteCallbacks(CTLDATA* record, obthis* s, struct IROIControlSite** out);
/* The window layer's OLE part of a control: its object made for the record with the record's
 * settings and kept in its run-time data and object field 12 (1 made, 0 not); the object let go;
 * drawn; and the OLE messages of the control's window procedure (1 when the message was taken,
 * its answer in *result). */
long QWAPI fnOleControlCreate(obthis* s, CTLDATA* record, const char* container_name, const char* object_name);
void QWAPI fnOleControlDestroy(CTLDATA* record);
/* 1 when the record's object is invisible at run time (an ActiveX control that says so), else 0;
 * and the object told of a field of its control the window layer has just applied: the verb that
 * shows or hides it (2), its display name (23), an OLE control's display type, contents allowed,
 * link update and size mode (22, 20, 26, 28: the class-data words), a custom control's ambient
 * back colour, font, text colour and alignment (17, 26 to 35). */
long QWAPI fnOleInvisibleAtRuntime(CTLDATA* record);
/* The record's control object told that its window took a new size (QWROI_ControlExtentChanged),
 * so that it draws at that size; nothing without one. */
void QWAPI fnOleExtentChanged(CTLDATA* record);
/* The stored data of an OLE control: block `index` (from 0) of the entry "<name>.bin" of the
 * library given to the control (QWROI_ControlSetBinary); 1 when given, 0 when the library, the
 * entry or the block is missing or a block's length runs past the entry's end. */
long QWAPI FN_OleLoadStoredData(obthis* s, const char* library, const char* name, long index, void* control);
void QWAPI fnOleControlField(obthis* s, CTLDATA* record, unsigned long field);
long QWAPI fnOleControlDraw(CTLDATA* record, HDC dc, const RECT* rect);
long QWAPI fnOleControlMessage(CTLDATA* record, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
/* The window procedure of an object's in-place window that carries the property "QWOLEIP". */
LRESULT QWAPI QWROI_OLEIPSubClass(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/* ---- Installed classes: control bitmaps and the self-registration test. A bitmap record is a
 * 32-bit size followed by a packed DIB of that many bytes, in a GlobalAlloc block that the
 * caller frees with GlobalFree. */
/* The cached toolbox bitmap of a class id text ("{...}"), or null. */
void* QWAPI QWROI_GetBMPInfoFromRegistry(const char* class_id);
/* A bitmap resource of the module (null: qwcore), else qwcore's default control bitmap, or null. */
void* QWAPI QWROI_GetBitmapInfo(int resource, HMODULE module);
/* Whether the library's version resource declares "OLESelfRegister". */
BOOL QWAPI QWROI_SupportsSelfRegister(const char* path);

/* ---- The Insert Object dialog: a property sheet of up to three pages (Create New, Create From
 * File, Insert Control). The record is filled by the caller (size, owner, the initial state) and
 * answered with the choice. */
#define QWROI_INSERT_PAGE_CONTROL 1
#define QWROI_INSERT_PAGE_NEW 2
#define QWROI_INSERT_PAGE_FILE 4
#define QWROI_INSERT_NAME_SIZE 256
typedef struct QWROI_OLEUIINSERTOBJECT {
    uint32_t size;
    HWND owner;
    CLSID class_id;                 /* out: the class chosen on Create New or Insert Control */
    wchar_t* file_name;             /* in: the initial name; out: the file chosen */
    uint32_t file_name_capacity;    /* characters, 1 to 256 */
    uint32_t exclusion_count;
    const CLSID* exclusions;        /* classes the lists leave out */
    int32_t create_new;             /* in: the page to open and the boxes; out: what OK chose */
    int32_t from_file;
    int32_t control;
    int32_t link;
    int32_t display_as_icon;
    int32_t reserved;
    HGLOBAL icon_picture;           /* out: a METAFILEPICT with display-as-icon; the receiver frees it */
    wchar_t file_name_buffer[QWROI_INSERT_NAME_SIZE];
    int32_t pages;                  /* mask of the pages shown (-1 all) */
    int32_t help;                   /* non-zero: Help buttons, and the help call's first argument */
} QWROI_OLEUIINSERTOBJECT;
#ifdef __cplusplus
static_assert(sizeof(QWROI_OLEUIINSERTOBJECT) == 588, "the request record");
#endif
/* 1 OK, 2 cancelled; 116 a bad name buffer, 125 a capacity of 0 or above 256, 124 an unreadable
 * exclusion list, 126 no memory for the dialog's state or a sheet that cannot be shown (no
 * QWPropertySheet in qwcore.dll, or its window classes not registered); on every failure the
 * record is left as it was. */
long QWAPI QWROI_UIInsertObject(QWROI_OLEUIINSERTOBJECT* record);

/* ---- The OLE class browser over a tree-view window that the caller owns. The load request says
 * which roots to make (0x100 insertable, 0x200 controls, 0x400 programmable) or names one class to
 * show alone (0x002 opens it); the loader fills in the rest. */
typedef struct QWROI_BROWSE_REQUEST {
    int32_t flags;
    char class_id[40];
    HKEY clsid_key;
    char display_name[256];
    void* insert;
    void* images;
} QWROI_BROWSE_REQUEST;
/* Loads the tree (0; a failure to make the thread's OLE record packed with 0xFF9D; a loader
 * selector other than 0 is -4011 packed so). */
long QWAPI QWROI_FindListLoadTree(HWND tree, HWND second, long selector, QWROI_BROWSE_REQUEST* request);
/* TVN_ITEMEXPANDING: fills the item's next level once; the answer of selecting it. */
struct tagNMTREEVIEWA;
long QWAPI QWROI_TreeViewExpand(HWND tree, long ignored, struct tagNMTREEVIEWA* note);
/* The script text that reaches the selected item, kept until freed or replaced; null for none. */
char* QWAPI QWROI_TreeViewGetPasteText(HWND tree, long ignored);
void QWAPI QWROI_TreeViewFreePasteText(void);
/* Frees every item's record and the image list; expansions do nothing until the next load. */
long QWAPI QWROI_TreeViewCleanup(HWND tree, long ignored);
long QWAPI QWROI_TreeViewPrintIt(long a, long b);

/* ---- The built-ins of the script OLE control (OLE 2 objects and ActiveX controls): each finds
 * the control object behind the script object, fills the record of its QWROI_Control* entry and
 * returns the entry's script code (-99 without a control object; null with a null argument). */
#define QWROI_CONTROL_BUILTINS(X)                                                                  \
    X(fnActivate) X(fnOLEClear) X(fnOLECopy) X(fnOLECut) X(fnDoVerb) X(fnInsertClass) X(fnInsertFile) \
    X(fnInsertObject) X(fnLinkTo) X(fnOpenOle) X(fnOLEPaste) X(fnPasteLink) X(fnPasteSpecial)      \
    X(fnOLESave) X(fnOLESaveAs) X(fnSelectObject)
#define QWROI_DECLARE_BUILTIN(name) long QWAPI name(obthis* s, unsigned long count);
QWROI_CONTROL_BUILTINS(QWROI_DECLARE_BUILTIN)
#undef QWROI_DECLARE_BUILTIN
/* The drag of an OLE control (the general drag routine's part): -99 without a control object, -9
 * for an ActiveX control, else the drag's answer (0 done, 1 cancelled, 2 moved, negative failed). */
long QWAPI fnOleDrag(obthis* s, OB_RTINST* control);

/* ---- The native accessors: plain values for native code that holds only a window handle.
 * Grid accessors (the grid engine as the window layer bound it): texts into the cleared caller
 * buffer, at most size - 1 bytes, answering the full length (0 when an argument is missing or
 * there is nothing); positions and counts as the grid answers them (0 without a window); the item
 * getters read the kept original value of the primary buffer and answer 1, or -1 for a missing
 * window or buffer, a size of 0 or less, a column of another type or an engine failure; the
 * movers and the save answer 1, or -1 when the grid refused or without a window. */
struct PSH_TIME;
long QWAPI FNX_RowframeDescribe(HWND window, const char* request, char* buffer, long size);
long QWAPI FNX_RowframeGetBandAtPointer(HWND window, char* buffer, long size);
long QWAPI FNX_RowframeGetObjectAtPointer(HWND window, char* buffer, long size);
/* The grid's child-grid message (0x54B) with the request as its lParam: its answer. */
long QWAPI FNX_RowframeGetChild(HWND window, const void* request);
long QWAPI FNX_RowframeGetCurrentColumn(HWND window);
long QWAPI FNX_RowframeGetCurrentRow(HWND window);
long QWAPI FNX_RowframeGetRowCount(HWND window);
long QWAPI FNX_RowframeGetItemString(HWND window, long row, short column, char* buffer, short size);
long QWAPI FNX_RowframeGetItemDateTime(HWND window, long row, short column, struct PSH_TIME* out);
long QWAPI FNX_RowframeGetItemNumber(HWND window, long row, short column, double* out);
/* File types 0 to 12 save as codes 1 to 13, any other as code 2; headings negate the code. */
long QWAPI FNX_RowframeSaveAs(HWND window, long file_type, const char* file, long headings);
/* Row 0 selects or deselects every row. */
long QWAPI FNX_RowframeSelectRow(HWND window, long row, long select);
long QWAPI FNX_RowframeSetAllEvents(HWND window);
long QWAPI FNX_RowframeSetCurrentColumn(HWND window, long column);
long QWAPI FNX_RowframeSetCurrentRow(HWND window, long row);
/* Objects behind windows: 1 when the window carries a control record; the class name of its
 * object (length, 0 when there is none); the IUnknown of an OLE control's object (1, -1 without
 * record, for another class or without an object). */
long QWAPI FNX_IsQuillObject(HWND window);
long QWAPI FNX_ObjectClassName(HWND window, char* buffer, long size);
long QWAPI FNX_ObjectIUnknown(HWND window, IUnknown** out);
/* Rich-text controls, each by its library's messages: the character format into the caller's
 * block; the current band (1 detail, 2 header, 3 footer, -1 other) and its setting (1, -1 for
 * another band, nothing sent); line count, line length and a line's text; the selection's four
 * positions (1); the selection set from (line 1, column 1) to (line 2, column 2), or the caret
 * alone with line 2 and column 2 both 0 (the control's answer, -1 for bad positions or a caret
 * the control refused). */
long QWAPI FNX_RteGetCharFormat(HWND window, void* block);
long QWAPI FNX_RteGetCurrentBand(HWND window);
long QWAPI FNX_RteSetCurrentBand(HWND window, long band);
long QWAPI FNX_RteLineCount(HWND window);
long QWAPI FNX_RteLineLength(HWND window, long line);
long QWAPI FNX_RteGetLine(HWND window, long line, char* buffer, long size);
long QWAPI FNX_RteGetSelection(HWND window, long* line1, long* column1, long* line2, long* column2);
long QWAPI FNX_RteSetSelection(HWND window, long line1, long column1, long line2, long column2);
/* The window layer's automation objects for a session started from its launcher: the class
 * objects of the root, grid and rich-text classes registered with COM (the registration, null
 * when memory is short; a class that cannot be registered keeps no cookie), and revoked and freed. */
void* QWAPI fnComRegisterClassObjects(void);
void QWAPI fnComRevokeClassObjects(void* registration);

QW_EXTERN_C_END

#ifdef __cplusplus
/* The control-site callback interface: what a control asks of its host. Operations 4 to 59 take
 * the site's flag address last: the site writes QWROI_SITE_HANDLED when it answered, anything
 * else when it did not, and the control only looks at that word. */
/* {296AC320-8D30-11D1-AC8C-0060088BB1AB}; in the header, so that no DLL imports it as data. */
inline const IID IID_IROIControlSite = {
    0x296AC320, 0x8D30, 0x11D1, {0xAC, 0x8C, 0x00, 0x60, 0x08, 0x8B, 0xB1, 0xAB}};
struct IROIControlSite : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invalidate(int* flag) = 0;                               /* 4 */
    virtual HRESULT STDMETHODCALLTYPE InPlaceDeactivated(int* flag) = 0;                       /* 5 */
    virtual HRESULT STDMETHODCALLTYPE NotifyDragEnter(int code, int* flag) = 0;                /* 6 */
    virtual HRESULT STDMETHODCALLTYPE NotifyDragWithin(int code, int* flag) = 0;               /* 7 */
    virtual HRESULT STDMETHODCALLTYPE NotifyDragLeave(int code, int* flag) = 0;                /* 8 */
    virtual HRESULT STDMETHODCALLTYPE NotifyViewChange(int code, int* flag) = 0;               /* 9 */
    virtual HRESULT STDMETHODCALLTYPE NotifyDataChange(int code, int* flag) = 0;               /* 10 */
    virtual HRESULT STDMETHODCALLTYPE NotifySave(int code, int* flag) = 0;                     /* 11 */
    virtual HRESULT STDMETHODCALLTYPE NotifyRename(int code, int* flag) = 0;                   /* 12 */
    virtual HRESULT STDMETHODCALLTYPE NotifyClose(int code, int* flag) = 0;                    /* 13 */
    virtual HRESULT STDMETHODCALLTYPE SetCopyCursor(int* flag) = 0;                            /* 14 */
    virtual HRESULT STDMETHODCALLTYPE SetMoveCursor(int* flag) = 0;                            /* 15 */
    virtual HRESULT STDMETHODCALLTYPE SetLinkCursor(int* flag) = 0;                            /* 16 */
    virtual HRESULT STDMETHODCALLTYPE RestoreCursor(int* flag) = 0;                            /* 17 */
    virtual HRESULT STDMETHODCALLTYPE OnUIActivate(int* flag) = 0;                             /* 18 */
    virtual HRESULT STDMETHODCALLTYPE OnUIDeactivate(int* flag) = 0;                           /* 19 */
    virtual HRESULT STDMETHODCALLTYPE OnInPlaceKillFocus(int* flag) = 0;                       /* 20 */
    virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message, int command, int* flag) = 0; /* 21 */
    virtual HRESULT STDMETHODCALLTYPE OnInPlaceActivate(int* flag) = 0;                        /* 22 */
    virtual HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate(int* flag) = 0;                      /* 23 */
    virtual HRESULT STDMETHODCALLTYPE DeactivateAndUndo(int* flag) = 0;                        /* 24 */
    virtual HRESULT STDMETHODCALLTYPE DiscardUndoState(int* flag) = 0;                         /* 25 */
    virtual HRESULT STDMETHODCALLTYPE Scroll(SIZE extent, int* flag) = 0;                      /* 26 */
    virtual HRESULT STDMETHODCALLTYPE OnInPlaceSetFocus(int* flag) = 0;                        /* 27 */
    virtual HRESULT STDMETHODCALLTYPE ContentsChanged(int* flag) = 0;                          /* 28 */
    virtual HRESULT STDMETHODCALLTYPE NaturalRectChanged(RECT* rect, int* flag) = 0;           /* 29 */
    virtual HRESULT STDMETHODCALLTYPE PosRectChanged(RECT* rect, int* flag) = 0;               /* 30 */
    virtual HRESULT STDMETHODCALLTYPE ContentsCleared(int* flag) = 0;                          /* 31 */
    virtual HRESULT STDMETHODCALLTYPE SetFrameBorder(RECT* widths, int* flag) = 0;             /* 32 */
    virtual HRESULT STDMETHODCALLTYPE SetWindowBorder(RECT* widths, int* flag) = 0;            /* 33 */
    virtual HRESULT STDMETHODCALLTYPE EnableModeless(int enable, int* flag) = 0;               /* 34 */
    virtual HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR text, int* flag) = 0;            /* 35 */
    virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(int enter, int* flag) = 0;          /* 36 */
    virtual HRESULT STDMETHODCALLTYPE FrameRectangle(RECT* out, int* flag) = 0;                /* 37 */
    virtual HRESULT STDMETHODCALLTYPE WindowRectangle(RECT* out, int* flag) = 0;               /* 38 */
    virtual HRESULT STDMETHODCALLTYPE GetDoc(HWND* out, int* flag) = 0;                        /* 39 */
    virtual HRESULT STDMETHODCALLTYPE Window(HWND* out, int* flag) = 0;                        /* 40 */
    virtual HRESULT STDMETHODCALLTYPE FrameWindow(HWND* out, int* flag) = 0;                   /* 41 */
    virtual HRESULT STDMETHODCALLTYPE IsMDI(int* out, int* flag) = 0;                          /* 42 */
    virtual HRESULT STDMETHODCALLTYPE InPlaceAccelerators(HACCEL* out, int* count, int* flag) = 0; /* 43 */
    virtual HRESULT STDMETHODCALLTYPE Rectangle(RECT* out, int* flag) = 0;                     /* 44 */
    virtual HRESULT STDMETHODCALLTYPE ScrolledRectangle(RECT* out, int* flag) = 0;             /* 45 */
    virtual HRESULT STDMETHODCALLTYPE ClippingRectangle(RECT* out, int* flag) = 0;             /* 46 */
    virtual HRESULT STDMETHODCALLTYPE CheckFrameBorder(RECT* widths, int* flag) = 0;           /* 47 */
    virtual HRESULT STDMETHODCALLTYPE CheckWindowBorder(RECT* widths, int* flag) = 0;          /* 48 */
    virtual HRESULT STDMETHODCALLTYPE MenuGroupCount(int* out, int* flag) = 0;                 /* 49 */
    virtual HRESULT STDMETHODCALLTYPE GetMenuGroups(void* entries, int* flag) = 0;             /* 50 */
    virtual HRESULT STDMETHODCALLTYPE DesignFlagA(int* out, int* flag) = 0;                    /* 51 */
    virtual HRESULT STDMETHODCALLTYPE DesignFlagB(int* out, int* flag) = 0;                    /* 52 */
    virtual HRESULT STDMETHODCALLTYPE RunModeFlag(int* out, int* flag) = 0;                    /* 53 */
    virtual HRESULT STDMETHODCALLTYPE IsDesignMode(int* out, int* flag) = 0;                   /* 54 */
    virtual HRESULT STDMETHODCALLTYPE ForeColor(int* colour, int* flag) = 0;                   /* 55 */
    virtual HRESULT STDMETHODCALLTYPE BackColor(int* colour, int* flag) = 0;                   /* 56 */
    virtual HRESULT STDMETHODCALLTYPE Font(void** font, int* flag) = 0;                        /* 57 */
    virtual HRESULT STDMETHODCALLTYPE TextAlignment(int* out, int* flag) = 0;                  /* 58 */
    virtual HRESULT STDMETHODCALLTYPE UseDocumentWindow(int* out, int* flag) = 0;              /* 59 */
};
#endif

#endif
