/* The grid's database access inside grid/data: the transaction record and its wrappers over the
 * database interface, the SELECT text with its retrieval arguments, the select
 * clauses of query mode, retrieve, reselect and the SQL select get and set. Internal to
 * grid/data; the operations reach the outside through data.h. */
#ifndef QW_GRID_DATA_DATABASE_H
#define QW_GRID_DATA_DATABASE_H

#include <string>
#include "database/dbi/dbi.h"
#include "database/sql/sql.h"
#include "grid/data/data.h"
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"

/* A connection the grid works through: the application's session (SetTransObject), or one the
 * grid opened with its own settings (own is then 1 and the grid disconnects it). */
struct RF_TRANSACTION {
    RF_INSTANCE* grid;
    DBI_SESSION* session;
    DBI_SESSION* cursor; /* the separate cursor session of retrieve as needed */
    int own;
};

/* The settings of the grid's own transaction, in RF_DEFINITION.db_settings order. */
enum RF_DB_SETTING {
    RF_DB_VENDOR,
    RF_DB_LOGID,
    RF_DB_LOGPASS,
    RF_DB_SERVER,
    RF_DB_DATABASE,
    RF_DB_USERID,
    RF_DB_DATABASEPASS,
    RF_DB_PARM,
    RF_DB_SETTING_COUNT
};

/* Retrieve flags of the running retrieve. */
#define RF_RETRIEVE_FETCHING 0x01000000u
#define RF_RETRIEVE_YIELDING 0x02000000u
#define RF_RETRIEVE_CURSOR_OPEN 0x04000000u
#define RF_RETRIEVE_CANCEL 0x10000000u

/* Second notification-mask bit of the SQL preview; code of the transaction request. */
#define RFN_TRANSACTION_REQUEST 2341

/* The engine's message numbers the database side reports. */
enum RF_DB_MESSAGE : uint16_t {
    RF_MSG_SELECT_ERROR = 48, /* "Select error: %s" */
    RF_MSG_COLUMNS_MISMATCH = 49,
    RF_MSG_CANNOT_CONNECT = 50,
    RF_MSG_BAD_ARGUMENTS = 68,
    RF_MSG_NO_TRANSACTION = 81,
    RF_MSG_ARG_COUNT = 85,
    RF_MSG_ARG_TYPE = 86,
    RF_MSG_ROW_CHANGED = 99,
    RF_MSG_DB_CAPTION = 133,
    RF_MSG_NEST_CROSSTAB_ARGS = 105,
    RF_MSG_NEST_RICHTEXT = 106,
    RF_MSG_NEST_RECURSION = 107,
    RF_MSG_NEST_LOAD_FAILED = 108,
    RF_MSG_NEST_ARGUMENTS = 39, /* "Nest arguments are incorrectly specified." */
    RF_MSG_NEST_CRITERIA = 37,  /* criteria cannot be applied */
    RF_MSG_CAPTION = 146
};

/* ---- Transactions (transaction.cpp). */
/* Connects with the grid's own settings (or takes the application's session that the host set
 * when asked): the record, or null after reporting why (nothing for a grid without a source). */
RF_TRANSACTION* rfTransConnect(RF_INSTANCE* grid, RF_TRANSACTION* record);
/* The application's session when there is one, else rfTransConnect: null when none. */
RF_TRANSACTION* rfTransReady(RF_INSTANCE* grid, RF_TRANSACTION* record);
int rfTransStart(RF_TRANSACTION* record);
int rfTransCommit(RF_TRANSACTION* record);
int rfTransRollBack(RF_TRANSACTION* record);
int rfTransExecute(RF_TRANSACTION* record, const char* text);
/* Cancels and disconnects the cursor session, then the statement session when the grid opened
 * it; 1. */
int rfTransCancelDisconnect(RF_TRANSACTION* record);
/* Describes the result columns of the prepared statement from the grid's columns [first, end)
 * when the driver lets the client do so, else by the database; the status is in the session. */
void rfTransDescribeColumns(RF_INSTANCE* grid, DBI_SESSION* session, int first, int end, int allowed);
/* The grid's caption of its message boxes: its title, else the message (146 or 133). */
void rfShowGridMessage(RF_INSTANCE* grid, const char* text, uint16_t caption_message);
/* Sets the last database error (code, a copy of text; null clears it). */
void rfSetDbError(RF_INSTANCE* grid, int32_t code, const char* text);
/* Sets the notification words 1 to 5. */
void rfSetNotifyWords(RF_INSTANCE* grid, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5);
/* Puts text into the SQL preview slot (null clears it); the slot's text afterwards. */
char* rfSetPreviewText(RF_INSTANCE* grid, const char* text);
/* Replaces the SQL preview text (the buffer grows for a longer one): 0, -5 for a nested child or
 * without a preview text. */
long rfSQLSetSyntaxWorker(RF_INSTANCE* grid, const char* text);
/* The cancel worker of DBCancel: 1, -3 without a session in use, -7 when the driver failed. */
long rfDBCancelWorker(RF_INSTANCE* grid);
/* One of the eight settings: the text (empty when not set) or its length; -5 for a grid whose
 * source is neither a select nor a procedure. */
long rfGetDBSettingWorker(RF_INSTANCE* grid, int setting, char* buffer, long length);
long rfGetDBSettingLength(RF_INSTANCE* grid, int setting);

/* ---- Driver answers and bind buffers (transaction.cpp). */
/* The driver's answer to an attribute request (the session's status is left 0). */
long rfDriverAttribute(DBI_SESSION* session, long request);
/* An identifier delimited by the driver when it asks for it (a reserved word); the plain name
 * otherwise. */
std::string rfDelimitedName(DBI_SESSION* session, const char* name);
/* 1 for the driver's numeric type codes. */
bool rfNumericDriverType(int32_t type);
/* Gives a result column one buffer of the grid's (the indicator, then size bytes of data) with
 * the bind type; false when memory ran out. */
bool rfBindBufferAttach(RF_INSTANCE* grid, DBI_COLUMN* column, int32_t bind, int32_t size);
/* The grid's buffers of the session's column list go back; the records keep no pointer. */
void rfBindBuffersFree(RF_INSTANCE* grid, DBI_SESSION* session);
/* An operation on the grid that holds the rows (a nested child bound) in its error frame: the
 * step's answer, no_grid for no grid, -1 when the grid cannot be bound or died. */
template <class Step>
long rfDatabaseOperation(RF_INSTANCE* instance, long no_grid, Step&& step)
{
    if (!instance || !rfIsInstance(instance) || !instance->definition)
        return no_grid;
    RF_GRID_SCOPE scope(instance, true);
    if (!scope.instance)
        return -1;
    return qw::grid::data::withErrorFrame(scope.instance, [&]() -> long { return step(scope.instance); });
}

/* ---- The SELECT text (select_text.cpp, select_clauses.cpp). */
/* The SQL text to prepare, in the grid's pool, with the bound parameters in *parameters (null
 * when none were bound); or a code below 4: 0 failure, 2 the argument prompt was cancelled. */
char* rfBuildSelect(RF_INSTANCE* grid, const char* select, RF_RETRIEVE_ARGS* arguments, DBI_SESSION* session,
                    long binding_style, shlist** parameters);
/* Query mode's criteria merged into the WHERE clause, and its sort into the ORDER BY clause; a
 * new text in the grid's pool. */
char* rfSelectMergeClauses(RF_INSTANCE* grid, const char* select, const char* criteria, DBI_SESSION* session);
char* rfSelectOrderByClause(RF_INSTANCE* grid, const char* select, const char* sort, DBI_SESSION* session);
/* Position after the balanced parenthesised value at text, null at the end of the text. */
const char* rfSkipParenValue(const char* text);
/* The offset of keyword as a word outside quotes (case ignored), -1 when absent. */
long rfFindKeyword(const char* text, const char* keyword);

/* ---- Retrieve (retrieve.cpp). */
long rfRetrieveCore(RF_INSTANCE* grid, int yield, RF_RETRIEVE_ARGS* arguments);
/* After rows arrived: sorted, filtered, the aggregates and groups recomputed, the pages laid out
 * again (not for a nested child). */
void rfRowsArrived(RF_INSTANCE* grid);
void rfRetrieveArgsFree(RF_INSTANCE* grid, RF_RETRIEVE_ARGS* arguments);
void rfRetrieveCancel(RF_INSTANCE* grid);
/* Closes an open retrieve-as-needed cursor of a grid that goes, telling nobody. */
void rfRetrieveRelease(RF_INSTANCE* grid);
int32_t rfRowsToFillPage(RF_INSTANCE* grid);
/* A value read from the database that the grid could not keep (a full disk storage, no memory):
 * the session's status becomes our own failure (999) with its text, which the caller reports as it
 * reports the driver's. */
void rfSessionValueNotKept(DBI_SESSION* session);
/* Reports a database error of the statement session (message 48 with its text, or the message
 * alone); 0. */
int rfReportDbError(RF_TRANSACTION* transaction, uint16_t message, const char* sql);
/* The column a result column is fetched into is a stored, selected, not computed, not blob one. */
bool rfColumnFetched(const RF_COLUMN& column);

/* ---- Reselect and the SQL select (reselect.cpp, sql_select.cpp). */
long rfReselectRow(RF_INSTANCE* grid, int32_t row);
long rfGetSQLSelectText(RF_INSTANCE* grid, char** text);
long rfSetSQLSelect(RF_INSTANCE* grid, const char* text);

/* ---- The retrieval-argument prompt (arg_prompt.cpp). */
/* The prompt record (RF_ARG_PROMPT) is in hooks.h, beside the dialog row that fills it. */
/* A new argument list from the prompt, null when cancelled or the grid does not prompt. */
RF_RETRIEVE_ARGS* rfPromptRetrieveArgs(RF_INSTANCE* grid);
/* Converts the argument's typed text into entry index of the list (arrays split into elements). */
void rfParseArgText(RF_ARG_PROMPT* prompt, RF_RETRIEVE_ARGS* list, int index);
void* rfArgValueFromText(RF_ARG_PROMPT* prompt, int index, const char* text);

#endif
