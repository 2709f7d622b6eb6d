/* The database interface: one exported function per database operation over the driver session
 * block (database/dbi/driver_protocol.h). Each stores a request code and its arguments in the
 * caller's block, calls the driver's entry point and copies back what the operation defines.
 * Operations answer 0 and leave the outcome in the block (status, return_code, message); the
 * interface's own failures store status 999, return code -1 and a text of its message table.
 * Also here: the DBParm text, the text services, the DB control object and the declarations
 * of remote procedures built from a database's procedures. */
#ifndef QW_DATABASE_DBI_DBI_H
#define QW_DATABASE_DBI_DBI_H

#include <windows.h>
#include "database/dbi/driver_protocol.h"
#include "database/dbi/sqlcache.h"
#include "foundation/foundation.h"

QW_EXTERN_C_BEGIN

/* ---- driver binding and sessions */
long QWAPI DBI_LibraryName(qwstg_context* storage, unsigned long flags, char* buffer, const char* dbms,
                           const char* dbparm);
HMODULE QWAPI DBI_LoadDBInterface(const char* name, unsigned long* flags);
long QWAPI DBI_FreeDBInterface(HMODULE module, unsigned long flags);
void* QWAPI QWGetDBIProc(char* name, HMODULE module);
long QWAPI DBI_LogIn(qwstg_context* storage, const char* dbms, const char* login_a, const char* login_b,
                     const char* login_c, const char* dbparm, unsigned long flags, DBI_SESSION** session);
long QWAPI DBI_Connect(DBI_SESSION* session, const char* connect_a, const char* connect_b,
                       const char* connect_c, const char* connect_d);
long QWAPI DBI_Disconnect(DBI_SESSION* session);
long QWAPI DBI_TerminateSQL(DBI_SESSION* session);
long QWAPI DBI_DialogConnect(void* connect_record, unsigned long flags, DBI_SESSION** session);
long QWAPI DBI_DummyConnect(qwstg_context* storage, unsigned long flags, const char* dbms, const char* dbparm,
                            DBI_SESSION** session);
long QWAPI DBI_GetBlobConnect(DBI_SESSION* session, DBI_SESSION** second);
long QWAPI DBI_CursorConnect(DBI_SESSION* session, DBI_SESSION** cursor);
long QWAPI DBI_RFCursorConnect(DBI_SESSION* session, DBI_SESSION** cursor);
long QWAPI DBI_NewDBParm(DBI_SESSION* session, const char* text);
long QWAPI DBI_GetParm(DBI_SESSION* session, shlist* list, const char* name, DBI_PARM** entry);
long QWAPI DBI_FreeParmList(DBI_SESSION* session, shlist** list);
long QWAPI DBI_ThreadSafeEnabled(long* flag);
long QWAPI DBI_AttrInfo(DBI_SESSION* session);
long QWAPI DBI_DatabaseInfo(DBI_SESSION* session);
/* 0 when status is 0, 1 or 2, else 1. */
long QWAPI DBI_ErrorSQL(DBI_SESSION* session);
/* A string resource of qwcore in one process-wide 250-byte buffer (overwritten by the next call). */
const char* QWAPI DBI_LoadString(long id);
long QWAPI DBI_StartTran(DBI_SESSION* session);
long QWAPI DBI_Commit(DBI_SESSION* session);
long QWAPI DBI_RollBack(DBI_SESSION* session);
/* The reference-counted DB control object: E_OUTOFMEMORY (null stored) or 0. */
HRESULT QWAPI QW_CreateDBControl(long kind, const char* text1, const char* text2, void** object);

/* ---- DBParm */
long QWAPI DBI_ParseParms(DBI_SESSION* session, shlist** list);
long QWAPI DBI_ReplaceDbParm(DBI_SESSION* session, const char* name, const char* value);
long QWAPI DBI_YesTrue1(const DBI_PARM* parm);
long QWAPI DBI_IsConnFromServer(DBI_SESSION* session);

/* ---- catalog */
long QWAPI DBI_FreeValidHash(DBI_SESSION* session, shhash** hash);
/* Frees the session's column records (owned texts, then the record wiped), each shared table
 * record once, the list, and clears columns. */
long QWAPI DBI_CleanUpColumnList(DBI_SESSION* session);
/* The catalog hashes (requests 90, 89, 215); with no_catalog they stay null. */
long QWAPI DBI_ValidHash(DBI_SESSION* session);
long QWAPI DBI_FormatHash(DBI_SESSION* session);
long QWAPI DBI_EditStyleHash(DBI_SESSION* session);
/* The edit-style record of a style (request record: storage at 4, sub-pool at 8, answer at 36). */
long QWAPI DBI_EditStyleInfo(DBI_SESSION* session, void* request_record, const char* style);
long QWAPI DBI_UniqueKey(DBI_SESSION* session, const char* table, const char* owner, char** key);
long QWAPI DBI_PrimaryKeyReferences(DBI_SESSION* session, const char* table, const char* owner, void* record,
                                    void** result);
long QWAPI DBI_GetForeignKYOptions(DBI_SESSION* session, void* options);

/* ---- choice lists of the tools (keys are dialog item ids or list keys) */
long QWAPI DBI_ComboList(long key, HWND dialog);
shlist* QWAPI DBI_BuildComboList(qwstg_context* storage, long key);
/* "Count=%d\tItems=a|b|..." on the shared heap (QwHeap_free); E_FAIL for a null text. */
HRESULT QWAPI DBI_DataTypeListString(long key, char** text);
long QWAPI DBI_FindComboString(long key, long string_id, HWND dialog);
HRESULT QWAPI DBI_FindComboListString(long key, long string_id, char** text);
long QWAPI DBI_MatchCombo(long key, HWND dialog, long* string_id);
long QWAPI DBI_MatchString(long key, const char* text, long* string_id);

/* ---- statements and cursors */
long QWAPI DBI_Prepare(DBI_SESSION* session, const char* text, long option);
long QWAPI DBI_PrepareWithParms(DBI_SESSION* session, const char* text, shlist* parameters, const char* name);
long QWAPI DBI_Describe(DBI_SESSION* session, long option, shlist** columns);
long QWAPI DBI_Execute(DBI_SESSION* session, long bind, const char* text);
long QWAPI DBI_FetchNext(DBI_SESSION* session, shlist** columns);
long QWAPI DBI_FetchFirst(DBI_SESSION* session);
long QWAPI DBI_FetchPrev(DBI_SESSION* session);
long QWAPI DBI_FetchRandom(DBI_SESSION* session);
long QWAPI DBI_FetchRelative(DBI_SESSION* session);
long QWAPI DBI_FetchLast(DBI_SESSION* session);
long QWAPI DBI_RuntimeFetchNext(DBI_SESSION* session);
long QWAPI DBI_AltFetchNext(DBI_SESSION* session);
long QWAPI DBI_GetNextResultSet(DBI_SESSION* session);
long QWAPI DBI_DynamicBind(DBI_SESSION* session);
long QWAPI DBI_Rows(DBI_SESSION* session, long* rows);
long QWAPI DBI_Cancel(DBI_SESSION* session);
long QWAPI DBI_GetSelectItems(DBI_SESSION* session, long* count);
long QWAPI DBI_GetSelectInfo(DBI_SESSION* session, DBI_BIND* records, long count);
long QWAPI DBI_BindSelectBuffer(DBI_SESSION* session, DBI_BIND* records, long count);
long QWAPI DBI_RuntimeExecute(DBI_SESSION* session, const char* name, long cursor_flag, const char* text);
long QWAPI DBI_Step(DBI_SESSION* session, const char* text);
long QWAPI DBI_Command_Tran(DBI_SESSION* session, const char* text);
long QWAPI DBI_DescribeInput(DBI_SESSION* session, const char* text);
long QWAPI DBI_DescribeOutput(DBI_SESSION* session, const char* text);
long QWAPI DBI_Parse(DBI_SESSION* session, const char* text);
long QWAPI DBI_OuterJoinSyntax(DBI_SESSION* session, const char* text, char** result);
long QWAPI DBI_ExecPlan(DBI_SESSION* session, const char* text, char** plan);

/* ---- procedures */
long QWAPI DBI_ProcInfo(DBI_SESSION* session, shlist** list, long kind);
long QWAPI DBI_ProcText(DBI_SESSION* session, DBI_PROC_ENTRY* procedure, char** text);
long QWAPI DBI_ProcPrepare(DBI_SESSION* session, const char* text, long option);
long QWAPI DBI_ProcDescribe(DBI_SESSION* session, DBI_PROC_ENTRY* procedure, shlist** parameters);
long QWAPI DBI_ViewText(DBI_SESSION* session, const char* owner, const char* view, char** text);
long QWAPI DBI_CanIdentifySystemProcs(DBI_SESSION* session, long* flag);
/* 0, -9999 when the buffer is too small, 999 without a declaration, or a failed list's status. */
long QWAPI DBI_PubProcList(DBI_SESSION* session, char* buffer, long size);
long QWAPI DBI_PubProcRPCSyntax(DBI_SESSION* session, const char* name, char* buffer, long size);
long QWAPI DBI_BuildRPCAlias(DBI_SESSION* session, const char* owner, const char* name, char** alias);
/* Frees a procedure list with its texts. */
long QWAPI DBI_DeleteProcDir(DBI_SESSION* session, shlist** list);
/* ---- the catalog of tables (lists of DBI_TABLE records) */
/* The database list (request 7) and the system list (request 106, which gets the previous list; a
 * cache hit frees it), both through the table-list cache of a dialog connect. */
long QWAPI DBI_DatabaseLoad(DBI_SESSION* session, shlist** list);
long QWAPI DBI_SystemDatabaseLoad(DBI_SESSION* session, shlist* previous, shlist** list);
/* The tables of a selection (request 8, the selection in arg_ptr). */
long QWAPI DBI_TableLoad(DBI_SESSION* session, void* selection, shlist** list);
/* A table's columns, indexes (counted, the primary key's record made) and, when full, its keys. */
long QWAPI DBI_TableExplode(DBI_SESSION* session, DBI_TABLE* table, long full);
/* Frees a list of table records with their column, index and foreign-key lists, texts and key
 * records, and clears the pointer. */
long QWAPI DBI_DeleteDir(qwstg_context* storage, shlist** list);

/* ---- generated statement text for tools */
#pragma pack(push, 1)
/* The line builder: a 42-byte head, then room for its lines of 120 characters (and a NUL). The
 * driver writes at `write`; DBI_FinishLine pads, measures and starts the next line. */
typedef struct DBI_SYNTAX_BUILDER {
    char* text;                 /*  0 */
    char* write;                /*  4 */
    char* end;                  /*  8: the end of the room */
    char* line_end;             /* 12 */
    char* line_start;           /* 16 */
    SIZE extent;                /* 20: the extent of ";", then of the widest line measured */
    HDC dc;                     /* 28: the window's device context */
    int16_t semicolon;          /* 32: the width of ";" */
    int16_t value;              /* 34 */
    HWND window;                /* 36 */
    uint8_t spare[2];           /* 40 */
} DBI_SYNTAX_BUILDER;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(DBI_SYNTAX_BUILDER) == 42, "syntax builder head");
#endif
/* Appends a copy of the text to the session's syntax_lines (the list made when absent). */
long QWAPI DBI_AddSyntaxLine(DBI_SESSION* session, const char* text);
/* Frees the session's syntax_lines and clears the pointer. */
long QWAPI DBI_DeleteSyntaxList(DBI_SESSION* session);
/* Writes changed edit styles (a list of DBI_CATALOG_ENTRY) to the catalog: the driver's statements
 * (request 217) run in one transaction, rolled back at the first failure (whose status and
 * message stand); copies of the entries join the loaded edit-style hash, which is loaded again
 * instead when the first style is of kind 1. */
long QWAPI DBI_EditUpdate(DBI_SESSION* session, shlist* styles, long option);
/* The key-syntax requests (205, 206, 208, 209): the driver's text, or null after a failure. The
 * no-log form sends 205 with no_log set for the call and keeps the answer in the block. */
long QWAPI DBI_CreatePrimaryKeySyntax(DBI_SESSION* session, DBI_TABLE* table, long option, char** text);
long QWAPI DBI_CreateNoLogPKeySyntax(DBI_SESSION* session, DBI_TABLE* table, const char* name, long option,
                                     uintptr_t value);
long QWAPI DBI_AlterPrimaryKeySyntax(DBI_SESSION* session, void* a, uintptr_t b, long c, char** text);
long QWAPI DBI_CreateForeignKeySyntax(DBI_SESSION* session, void* record, char** text);
long QWAPI DBI_AlterForeignKeySyntax(DBI_SESSION* session, void* a, uintptr_t b, long c, char** text);
/* A builder with room for `lines` lines, measuring in the window's device context. */
long QWAPI DBI_StartSyntax(DBI_SESSION* session, long lines, HWND window, long value, DBI_SYNTAX_BUILDER** builder);
/* Closes the current line: padded with blanks and measured; the final one is terminated, else a
 * new line starts indented by 7 blanks. With no_log only the final text is terminated. */
long QWAPI DBI_FinishLine(DBI_SESSION* session, long final_line, DBI_SYNTAX_BUILDER* builder);
/* Releases the device context and frees the builder (null is ignored). */
long QWAPI DBI_EndSyntax(DBI_SESSION* session, DBI_SYNTAX_BUILDER* builder);

/* ---- literals and identifiers */
long QWAPI DBI_DateString(DBI_SESSION* session, const PSH_TIME* value, char** literal);
long QWAPI DBI_DecimalString(DBI_SESSION* session, char* text);
long QWAPI DBI_DoubleString(DBI_SESSION* session, double* value);
long QWAPI DBI_NumericString(DBI_SESSION* session, char* text, short size, char separator, long use_driver,
                             long flag);
/* output must hold 2 x strlen(word) + 3 bytes: the driver is told that size in arg_6. */
long QWAPI DBI_DelimitReservedWord(DBI_SESSION* session, const char* word, char* output);
long QWAPI DBI_DoubleTheQuotes(DBI_SESSION* session, const char* text, char** copy);
long QWAPI DBI_GetQWTypeString(DBI_SESSION* session);

/* ---- handles, identity, blobs, memory */
long QWAPI DBI_DBHandle(DBI_SESSION* session, short kind, void** handle);
long QWAPI DBI_GetTimestamp(DBI_SESSION* session, void** value);
long QWAPI DBI_GetIdentityValue(DBI_SESSION* session, void* a, long b, long c, const char* d, const char* e,
                                short f, void** value);
HRESULT QWAPI DBI_GetDriverObjects(DBI_SESSION* session, long kind, void* out);
long QWAPI DBI_ReadBlob(DBI_SESSION* session, qwstg_context* storage, qwstg_subpool* subpool, const char* column,
                        const char* table, const char* from_text, void** blob);
long QWAPI DBI_WriteBlob(DBI_SESSION* session, qwstg_context* storage, qwstg_subpool* subpool, const char* column,
                         const char* table, const char* from_text, void* blob);
long QWAPI DBI_FreeMem(DBI_SESSION* session, void* block);

/* ---- text services (the session supplies only the storage) */
long QWAPI DBI_SearchReplace(DBI_SESSION* session, const char* text, const char* search, const char* replace,
                             const char* skip, char** result);
long QWAPI DBI_CtrlChars2Text(DBI_SESSION* session, const char* text, char** result);
long QWAPI DBI_Text2CtrlChars(DBI_SESSION* session, const char* text, char** result);
long QWAPI DBI_FillBlanks(char* buffer, long count);

/* ---- dialog services for tools */
long QWAPI DBI_DialogBoxCenter(HWND window);
long QWAPI DBI_QWC_DialogBox(HINSTANCE instance, long id, HWND owner, DLGPROC procedure, INT_PTR* result);
long QWAPI DBI_QWC_DialogBoxParam(HINSTANCE instance, long id, HWND owner, DLGPROC procedure, LPARAM parameter,
                                  INT_PTR* result);
long QWAPI DBI_QWC_ShowWindow(HWND window, long command);

QW_EXTERN_C_END

#ifdef __cplusplus
#include "foundation/hook_table.h"

/* The transaction server lies a floor above (OLE and COM); the interface reaches it through
 * these rows, filled in qwcore's wiring file. Every row is optional: without a row the
 * interface answers as when no server hosts the process. */
#define DBI_TXN_SERVER_HOOKS_TABLE(X)                                                              \
    /* QWROI_TxnServerWhich: non-zero when a transaction server hosts the process */              \
    X(optional, long, which, ())                                                                   \
    /* QWROI_TxnServerIsInTxn: 1 when the current call runs inside a server transaction */        \
    X(optional, long, is_in_txn, ())                                                               \
    /* QWROI_TxnServerDisableCommit and QWROI_TxnServerEnableCommit */                             \
    X(optional, void, disable_commit, ())                                                          \
    X(optional, void, enable_commit, ())                                                           \
    /* QWROI_TxnServerSetComplete and QWROI_TxnServerSetAbort: the session's vote */               \
    X(optional, void, set_complete, ())                                                            \
    X(optional, void, set_abort, ())                                                               \
    /* QWROI_TxnServerOwnsConnection (kind, the DBParm names a CacheName): 1 for its connection */ \
    X(optional, long, owns_connection, (const char* dbms, long has_cache_name))

QW_HOOK_ROWS(DBI_TXN_SERVER_HOOKS, DBI_TXN_SERVER_HOOKS_TABLE)

/* Copies the non-null rows. */
void dbi_install_txn_server_hooks(const DBI_TXN_SERVER_HOOKS& hooks);
/* Tests replace the whole table and put the previous one back. */
DBI_TXN_SERVER_HOOKS dbi_exchange_txn_server_hooks(const DBI_TXN_SERVER_HOOKS& hooks);
#endif

#endif
