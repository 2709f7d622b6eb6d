/* The data pipeline: copies the rows of one query on a source connection into one table on a
 * destination connection. A pipeline record (DPinfo) is made by DP_RTCreatePipe, reads its
 * definition from the pipeline syntax text at every run (DP_TextToBlocks; DP_BlocksToText writes
 * one), runs it (DP_RTRunPipe: create, replace, refresh, append or update the destination table),
 * repairs the rows the destination refused (DP_RTRepairPipe) and is closed by DP_RTClosePipe.
 * The record never owns its connections: the two driver sessions are lent for a run.
 * Progress and the outcome reach the caller through the status record's callback.
 * Relies on: the database interface (database/dbi), the SQL text layer (database/sql), the
 * storage contexts and lists of the foundation, decimals, dates and display formats of values. */
#ifndef QW_DATABASE_PIPELINE_PIPELINE_H
#define QW_DATABASE_PIPELINE_PIPELINE_H

#include <stddef.h>
#include <stdint.h>
#include <windows.h>
#ifdef __cplusplus
#include <string>
#include <vector>
#endif
#include "database/dbi/dbi.h"
#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "values/values.h"

QW_EXTERN_C_BEGIN

/* Options: what happens to the destination table. */
#define DP_OPTION_CREATE 0
#define DP_OPTION_REPLACE 1
#define DP_OPTION_REFRESH 2
#define DP_OPTION_APPEND 3
#define DP_OPTION_UPDATE 4

/* Codes a run, repair or close answers (0 for success). */
#define DP_ERR_SYNTAX (-1)
#define DP_ERR_TOO_MANY_COLUMNS (-2)
#define DP_ERR_TABLE_EXISTS (-3)
#define DP_ERR_NO_TABLE (-4)
#define DP_ERR_NO_SESSION (-5)
#define DP_ERR_ARGUMENTS (-6)
#define DP_ERR_COLUMNS_DIFFER (-7)
#define DP_ERR_ERROR_LIMIT (-10)
#define DP_ERR_ERROR_WINDOW_CLOSED (-11)
#define DP_ERR_NO_CREATE_SYNTAX (-12)
#define DP_ERR_NO_KEY (-13)
#define DP_ERR_CLOSE_RUNNING (-14)
#define DP_ERR_RUNNING (-15)
#define DP_ERR_SOURCE (-16)
#define DP_ERR_DESTINATION (-17)
#define DP_ERR_PROMPT (-18)
#define DP_ERR_BLOB_KEYS (-19)

/* At most this many columns in a table description. */
#define DP_MAX_COLUMNS 678
/* At most this many rows in a block. */
#define DP_MAX_BLOCK_ROWS 100

/* Notification kinds of the callback. */
#define DP_NOTIFY_METER 0
#define DP_NOTIFY_START 1
#define DP_NOTIFY_END 2
#define DP_NOTIFY_ERROR_GRID 3
#define DP_NOTIFY_CLOSE 4
#define DP_NOTIFY_DB_ERROR 5

/* Phases. */
#define DP_PHASE_START 1
#define DP_PHASE_END 2
#define DP_PHASE_ERROR_GRID 3
#define DP_PHASE_READ 50
#define DP_PHASE_WRITTEN 51
#define DP_PHASE_STOPPED 52

/* Column nulls allowed. */
#define DP_NULLS_YES 20
#define DP_NULLS_NO 21

/* Declared retrieval argument types. */
#define DP_ARG_NUMBER 1
#define DP_ARG_NUMBER_ARRAY 2
#define DP_ARG_STRING 3
#define DP_ARG_STRING_ARRAY 4
#define DP_ARG_DATETIME 5
#define DP_ARG_DATETIME_ARRAY 6
#define DP_ARG_DATE 7
#define DP_ARG_DATE_ARRAY 8
#define DP_ARG_TIME 9
#define DP_ARG_TIME_ARRAY 10

/* Kinds of retrieval argument values. */
#define DP_VALUE_TEXT 1
#define DP_VALUE_NUMBER 2
#define DP_VALUE_DATETIME 3
#define DP_VALUE_DATE 4
#define DP_VALUE_TIME 5

struct DPinfo;
struct DPstatus;
struct DPerrorGrid;

typedef void(QWAPI* DP_CALLBACK)(struct DPstatus* status, void* caller);

#pragma pack(push, 1)
/* The declared retrieval arguments: count, the count again, then 42-byte entries. */
typedef struct DParg {
    char name[41];
    uint8_t type;
} DParg;
typedef struct DPargList {
    int16_t count;
    int16_t count2;
    DParg args[1];
} DPargList;

/* Retrieval argument values: count, then 7-byte entries. For an array, value points to an array
 * of item pointers (a null item pointer is a null item). */
typedef struct DPvalue {
    uint8_t kind;
    int16_t items;  /* -1 a single value */
    void* value;    /* null for a null value */
} DPvalue;
typedef struct DPargs {
    int16_t count;
    DPvalue values[1];
} DPargs;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(DParg) == 42 && offsetof(DPargList, args) == 4, "declared argument list");
static_assert(sizeof(DPvalue) == 7 && offsetof(DPargs, values) == 2, "argument values");
#endif

/* One column of a table description. */
typedef struct DPcolumn {
    char* column_name;  /* as read; after adjustment delimited for SQL */
    char* name;         /* bare name after adjustment */
    char* qualifier;    /* the table part of "table.column", or null */
    char* db_type;      /* "char(10)" */
    void* bind_array;   /* fetch or bind buffer */
    char* default_value;
    char* initial_value;
    void* default_bind; /* the bound form of the initial value */
    int32_t stride;
    int32_t element_size;
    int32_t width;      /* length + 1, else 44 (32767 for string without length) */
    int32_t length;
    int32_t scale;
    int32_t native_type;
    int32_t type;       /* column type code */
    int32_t bind_type;
    int32_t nulls;      /* DP_NULLS_YES or DP_NULLS_NO */
    int16_t key_position;
    int16_t key;
    int16_t has_length;
    int16_t has_scale;
    int16_t huge;
    int16_t indirect;
    int16_t in_unique_key;
    int16_t exclude;
} DPcolumn;

/* A table description: the header, then count + 1 columns in the same allocation. */
typedef struct DPtable {
    char* table_name;
    char* written_name;
    char* owner;
    char* database;
    char* statement;
    DPargList* arguments;
    char* statement_buffer;
    char* insert_text;
    char* update_text;
    char* spare_text;
    int32_t statement_capacity;
    int32_t insert_capacity;
    int32_t update_capacity;
    int32_t rows_per_block;
    int16_t quoted;
    int16_t column_count;
    int16_t key_count;
    char key_name[32];
    DPcolumn columns[1];
} DPtable;

/* One BLOB block. */
typedef struct DPBlob {
    char* source_table;
    char* written_source_table;
    char* owner;
    char* key_list;
    char* select_prefix;
    char* spare_text;
    DPcolumn source_column;
    DPcolumn destination_column;
    void* value;
    int16_t key_count;
    int16_t key_columns[32];
    int16_t transfer;
    int16_t created_table;
} DPBlob;

/* The status and notification record handed to the callback. */
typedef struct DPstatus {
    void* session;
    struct DPerrorGrid* error_grid;
    DP_CALLBACK callback;
    int32_t rows_read;
    int32_t rows_written;  /* refused rows included */
    int32_t rows_in_error;
    HWND error_window;
    int32_t result;
    int32_t database_code;
    char* error_text;
    HINSTANCE instance;
    HWND error_parent;
    int32_t kind;
    int32_t phase;
    int16_t repair;
} DPstatus;

/* The run-time caller record. */
/* The error grid's window record. */
typedef struct DPerrorGrid {
    void* session;
    void* script_session;
    qwstg_context* storage;
    void* definition;
    qwstg_subpool* pool;
    HINSTANCE instance;
    HWND parent;
    HWND window;
    uint32_t style;
    int32_t control_id;
    int32_t x, y, width, height;
} DPerrorGrid;

typedef struct DPcaller {
    void* session;
    void* pipeline_object;
    void* error_object;
    void* source_transaction;
    void* destination_transaction;
} DPcaller;

struct DPtransfer;

/* The pipeline record. */
typedef struct DPinfo {
    qwstg_context* storage;
    qwstg_subpool* pool;
    char* pipeline_name;
    char* spare_text1;
    char* spare_text2;
    char* source_connect;
    char* destination_connect;
    void* session;
    DBI_SESSION* source;
    DBI_SESSION* destination;
    DPtable* source_table;
    DPtable* destination_table;
    DPtable* repair_buffer;
    DPtable* spare_table1;
    DPtable* spare_table2;
    DPtable* existing_destination;
    struct DPtransfer* transfer;
    DPstatus* status_record;
    void* caller;
    char* error_text;
    DPargs* argument_values;
    shlist* blobs;
    uint32_t error_window_style;
    int32_t status;
    int32_t commit;
    int32_t parsed_commit;
    uint32_t errors;
    uint32_t parsed_errors;
    uint32_t instance;
    HWND error_parent;
    int16_t option;
    int16_t key_kind;
    int16_t source_is_procedure;
    char error_side;  /* 'S', 'D', 'P' or 0 */
    int16_t error_rows_shown;
    int16_t repairing;
    int16_t running;
    int16_t copy_attributes;
    int16_t parsed_attributes;
    int16_t source_autocommit;
    int16_t destination_autocommit;
    int16_t keys_found;
    int32_t error_object_kind;  /* 1 grid control, 2 data store */
} DPinfo;

/* ---- lifecycle */
/* A new record of the script session (its head's storage context) with the callback, or null. */
DPinfo* QWAPI DP_RTCreatePipe(void* session, DP_CALLBACK callback);
/* Runs the pipeline of the syntax text with the sessions the record holds: 0, -16 (source) or -17
 * (destination database failure), or another negative code; the same in the status record. */
long QWAPI DP_RTRunPipe(DPinfo* record, const char* syntax);
/* Writes the changed rows of the error grid to the destination; answers as a run. */
long QWAPI DP_RTRepairPipe(DPinfo* record, DBI_SESSION* destination, long destination_autocommit);
long QWAPI DP_RTCancelPipe(DPinfo* record);
/* -14 while running (nothing changes); else notifies kind 4, destroys the descriptions, frees the
 * sub-pool and answers 0. The record's own block stays in the storage context. */
long QWAPI DP_RTClosePipe(DPinfo* record);

/* ---- the syntax text */
long QWAPI DP_TextToBlocks(DPinfo* record, const char* text, long huge);
char* QWAPI DP_BlocksToText(DPinfo* record);

/* ---- destroying */
long QWAPI DP_DestroyDPinfo(DPinfo* record);
long QWAPI DP_DestroyDPtable(DPinfo* record, DPtable* table);
long QWAPI DP_DestroyDPBlob(DPinfo* record, DPBlob* blob);
long QWAPI DP_DestroyDPBlobList(DPinfo* record, shlist* list);
long QWAPI DP_DestroyBindBuffer(DPinfo* record, DPtable* table);
long QWAPI DP_DestroyColumnList(DPinfo* record, DBI_SESSION* session);

/* ---- types and names on a destination */
long QWAPI PDP_Adjusttypes(DPinfo* record, shlist* type_list, DPtable* table, long with_lengths);
long QWAPI PDP_Adjustnames(DPinfo* record, DBI_SESSION* session, DPtable* table);
long QWAPI DP_MatchQWtype(qwstg_context* storage, qwstg_subpool* pool, shlist* type_list, DPcolumn* column,
                          long type, long with_lengths);
/* Matches a column by its database type text (before "(", or whole for types without a length);
 * 1 when an entry matched. */
long QWAPI DP_MatchTypeName(shlist* type_list, DPcolumn* column, long keep_parenthesis, long restore_parenthesis);
char* QWAPI DP_SetDefaultText(DPinfo* record, long type);
void* QWAPI DP_SetDefaultBind(DPinfo* record, long bind_type, const char* text);
/* database.owner.name as written (new text of the record's storage). */
char* QWAPI DP_BuildTablename(DBI_SESSION* session, DPinfo* record, DBI_SESSION* session2, DPtable* names);
long QWAPI DP_Parsetname(DPinfo* record, DPtable* table, DBI_SESSION* session, const char* text, char quote);
long QWAPI DP_Parsecname(DPinfo* record, DPcolumn* column, const char* text, char quote);
/* 1 when the destination table of the description exists on the session. */
long QWAPI DP_TableStatus(DPinfo* record, DBI_SESSION* session, DPtable* table);
/* 1 primary key, 2 unique index. */
long QWAPI DP_CheckKeytype(DBI_SESSION* session);

/* ---- descriptions for tools (the record's source or destination session set by the caller) */
/* The source description of a query, with the keys of its tables; null with the status set. */
DPtable* QWAPI DP_genSQLData(DPinfo* record, const char* statement, DPargList* arguments);
/* Marks the key columns of a source description from the unique keys of the statement's tables. */
long QWAPI DP_setKeys(DPinfo* record, const char* statement, DPtable* table);
/* The description of an existing destination table (no columns when it is not found). */
DPtable* QWAPI DP_getTblDef(DPinfo* record, const char* table_name);
/* Marks the key columns of a destination description from the table's unique key. */
long QWAPI DP_getKeyDef(DPinfo* record, DBI_SESSION* session, DPtable* table, DPtable* source);

/* ---- the pipeline object (routines in the built-in frame: session, argument count; answer 1) */
/* long: a new record of the session in field 1's form, 0 without an active runtime. */
long QWAPI fnpipeCreate(obthis* s, unsigned long count);
/* integer: 1, -14 while running, -1 without a live record or an active runtime. */
long QWAPI fnpipeDestroy(obthis* s, unsigned long count);
/* integer: 1, or -1 without a live record. */
long QWAPI fnCancel(obthis* s, unsigned long count);
/* (destination transaction) integer: 1, the repair's negative answer, or -1. */
long QWAPI fnRepair(obthis* s, unsigned long count);
/* (source, destination, error object, retrieval values...) integer: 1, the run's negative answer,
 * -6 for an array of items of different types (nothing runs), or -1. */
long QWAPI fnStart(obthis* s, unsigned long count);
/* The callback of every record create makes; the caller record is a DPcaller. */
void QWAPI FN_PipelineNotify(DPstatus* status, void* caller);
/* Field 2 of the pipeline object gets the entry "<field 3>.srp" of the first library of the
 * session's list that holds it: 1 loaded, 0 not found (field 2 unchanged), -1 failed. */
long QWAPI FN_PipelineLoadSyntax(obthis* s, OB_RTINST* object);

QW_EXTERN_C_END

#ifdef __cplusplus
#include "foundation/hook_table.h"

/* The pipeline's calls up to the grid engine. The retrieval argument dialog's grid takes its items
 * through the item rows; without them its values are empty. Without the default-argument rows a
 * statement that declares arguments cannot be described (-6 with message 200). The error grid
 * is a grid window of the engine, made and filled through the grid rows: without them (or the
 * engine) no error grid can be made, and a run or repair that refuses a row ends with -11, as
 * when the error grid's window was closed. Rows and columns of the grid count from 1. */
#define DP_HOOKS_TABLE(X)                                                                          \
    /* the statement with a default value for each argument it names, in the context's main     \
     * pool; null when it names one the list lacks */                                            \
    X(optional, char*, default_args,                                                            \
      (qwstg_context * storage, const char* statement, DBI_SESSION* session, const DPargList* arguments)) \
    /* frees a text of default_args */                                                          \
    X(optional, void, default_args_free, (qwstg_context * storage, char* text))                   \
    /* grid syntax from a column description (64-byte entries from offset 6) and a style        \
     * string, in the context's sub-pool; null with the reason in the 256-byte error text */     \
    X(optional, char*, grid_syntax,                                                             \
      (qwstg_context * storage, qwstg_subpool * pool, const void* description, const char* style, char* error)) \
    X(optional, void, grid_syntax_free, (qwstg_context * storage, char* syntax))                 \
    /* a compiled grid definition, or null with the reason in the error text */                 \
    X(optional, void*, grid_compile, (const char* syntax, char* error))                         \
    /* frees a compiled definition that no window took */                                       \
    X(optional, void, grid_free, (void* definition))                                            \
    /* the grid window of a compiled definition (the window owns it from then on), or null */   \
    X(optional, HWND, grid_window,                                                              \
      (DWORD style, int x, int y, int width, int height, HWND parent, int control_id, HINSTANCE instance, \
       void* definition))                                                                       \
    /* runs modify statements: null, or an error text freed with grid_text_free */              \
    X(optional, char*, grid_modify, (HWND window, const char* statements))                      \
    X(optional, void, grid_text_free, (HWND window, char* text))                                \
    /* item access on the primary buffer; 0, or a negative code (-6: a null item) */            \
    X(optional, long, grid_set_text, (HWND window, long row, short column, const char* text))   \
    X(optional, long, grid_set_number, (HWND window, long row, short column, double value))   \
    X(optional, long, grid_set_status, (HWND window, long row, short column, long status))      \
    X(optional, long, grid_get_text, (HWND window, long row, short column, char* out, short length)) \
    X(optional, long, grid_text_length, (HWND window, long row, short column))                  \
    /* the first modified row after row (0: from the start), 0 for none */                      \
    X(optional, long, grid_next_modified, (HWND window, long row))                              \
    /* forgets primary rows first to last without keeping them for an update */                \
    X(optional, long, grid_discard, (HWND window, long first, long last))

QW_HOOK_ROWS(DP_HOOKS, DP_HOOKS_TABLE)

void dp_install_hooks(const DP_HOOKS& hooks);
/* Tests replace the whole table and put the previous one back. */
DP_HOOKS dp_exchange_hooks(const DP_HOOKS& hooks);

#endif

#endif
