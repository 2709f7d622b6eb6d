/* The update write path inside grid/data: the context of one update run, the statement
 * generation of one row (DELETE, INSERT, UPDATE with literal values or bind markers), the
 * stored-procedure calls that write a row instead, and the driver's failure report. Internal to
 * grid/data; the operation layer reaches it through rfOpUpdate (data.h). */
#ifndef QW_GRID_DATA_UPDATE_H
#define QW_GRID_DATA_UPDATE_H

#include <string>
#include <vector>
#include "grid/data/database.h"
#include "grid/data/hooks.h"

/* Room of a compiled display mask. */
constexpr int RF_UPDATE_MASK_BYTES = 256;

/* One update run, built on the driver's stack and freed at its end. The statement text grows in
 * sql; the bind records live in the session block's storage (the driver reads them). */
struct RF_UPDATE_CONTEXT {
    RF_INSTANCE* grid = nullptr;
    RF_TRANSACTION* transaction = nullptr;
    RF_DEFINITION* definition = nullptr;
    DBI_SESSION* session = nullptr;
    std::string table;              /* the update table as the driver delimits it */
    std::string timestamp_name;     /* the name inside tsequal() */
    std::string sql;                /* the statement being built */
    std::string prepared;           /* the text of the prepared bound statement the driver keeps */
    shlist* binds = nullptr;        /* DBI_PARAM records in marker order, reused by position */
    int bind_counter = 1;           /* the next marker's number */
    std::vector<std::string> names; /* per item slot: the delimited short name of a statement column */
    int timestamp_column = 0;
    int identity_column = 0;
    int32_t identity_type = 0;
    int32_t identity_length = 0;
    int32_t identity_size = 0;
    int16_t identity_scale = 0;
    std::vector<char> identity_buffer;
    long no_datetime_compare = 0;
    long no_time_compare = 0;
    bool key_in_place = false;
    int where_option = 0;
    unsigned char large_mask[RF_UPDATE_MASK_BYTES] = {};
    char separator = 0; /* the locale's decimal separator when it is not "." */
    long decimal_strings = 0;
    long bind_style = 0; /* 0 literals, 1 ":n" markers, 2 "?" markers */
    bool statement_kept = false;
    long quote_timestamp = 0;
    long numeric_option = 0;
    long numbers_as_text = 0;
    bool stopped = false;    /* the host answered stop to a SQL preview */
    int buffer = RF_PRIMARY; /* the buffer being written */
    int32_t row = 0;         /* the row being written, 1-based */
    int32_t counts[3] = {};  /* rows inserted, updated, deleted */
    /* Items replaced by values read back (identity, timestamp), with the slot they held: freed
     * when the update succeeds, put back when it fails, since the database then holds the old
     * ones again. A row freed while the update runs (an event's script deleting it) takes its
     * records' old values with it (row null); kept says the row kept an original of the item
     * when the value was read back. */
    struct ReadBack {
        RF_ROW* row;
        int column;
        RF_ITEM_SLOT old;
        bool kept;
    };
    std::vector<ReadBack> read_back;

    RF_UPDATE_CONTEXT() = default;
    RF_UPDATE_CONTEXT(const RF_UPDATE_CONTEXT&) = delete;
    RF_UPDATE_CONTEXT& operator=(const RF_UPDATE_CONTEXT&) = delete;
    /* Values read back and never settled go as a succeeded update's would. */
    ~RF_UPDATE_CONTEXT();
};

/* Statement kinds of rfUpdateExecute. */
constexpr char RF_UPDATE_DELETE = 'D', RF_UPDATE_INSERT = 'I', RF_UPDATE_MODIFY = 'U', RF_UPDATE_SELECT = 'S';

/* The update's read-back values kept (it succeeded) or taken back (it failed). */
void rfUpdateReadBackSettle(RF_UPDATE_CONTEXT& u, bool succeeded);
/* Replaces an item of the row with a value read back (ownership passes); the old value is kept
 * until the update ends (rfUpdateReadBackSettle). 1, or 0 when the disk storage could not take the
 * value: the item keeps the old value and the session reports the failure. */
int rfUpdateStoreReadBack(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index, int column, void* value);
/* The update runs of the process that hold values read back; while there are any, the row store
 * tells them of every row it frees (rfUpdateReadBackRowGone), before the row's parts go. */
extern long rfReadBackRuns;
void rfUpdateReadBackRowGone(RF_ROW* row);

/* ---- Statement generation (update_sql.cpp). Rows are a buffer's row array and a 0-based index. */
/* The column names, the timestamp column and the identity column of the run. */
void rfUpdateColumnsPrepare(RF_UPDATE_CONTEXT& u);
/* 1 done (or skipped by the host), 0 failed. The reuse flag says whether the bound statement may
 * stay prepared for the next row. */
int rfUpdateDeleteRow(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index, int* reuse);
int rfUpdateInsertRow(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index);
int rfUpdateModifyRow(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index, int* reuse);
/* Appends " WHERE " and the conditions on the original values; the number of " IS NULL " terms. */
int rfUpdateWhereClause(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index);
/* A number in the general form up to 2147483647 in magnitude, the exponent form above, then in
 * the database's form when the locale or the driver asks for it. */
std::string rfUpdateNumberText(RF_UPDATE_CONTEXT& u, double value);
/* Runs the statement in u.sql after the SQL preview: 1 executed, 0 failed or stopped, 2 skipped. */
int rfUpdateExecute(RF_UPDATE_CONTEXT& u, char kind);
/* Finds the row of u's buffer again after an event ran: SQLPreview's script may insert or delete
 * rows, which moves the buffer's array and the row's place in it. Sets rows and index to where the
 * row is now; false when it left the buffer (it is not touched then). */
bool rfUpdateFindRow(RF_UPDATE_CONTEXT& u, const RF_ROW* row, RF_ROW**& rows, int32_t& index);
/* The rows-affected check of DELETE, UPDATE and procedure calls: 1 passed, 0 failed (messages 88
 * and 89 with status -3 for no row or a negative count). */
int rfUpdateCheckRows(RF_UPDATE_CONTEXT& u);
/* 1 when the row keeps an original for the column. */
int rfUpdateItemModified(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index, int column);
/* A blob column the update writes: updatable, neither computed nor destroyed. */
bool rfUpdateBlobColumn(const RF_COLUMN& column);
/* Writes the row's blob columns (column, or every one for 0) after its INSERT or UPDATE, found again
 * by its key: an inserted row's non-null blobs, a retrieved row's changed ones. 1 written, 0 failed
 * (the session holds the failure, u.sql the statement to report). */
int rfBlobWriteRow(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index, int column);
/* Reads the row's blob columns (those the presentation does not read as OLE items) by the row's
 * key after its fetch: a column without a table or a grid without key columns keeps null, a row
 * no longer there too. 1 read, 0 failed (the session holds the failure). */
int rfBlobReadRow(RF_INSTANCE* grid, DBI_SESSION* session, int32_t index);
/* The driver's settings, the update table and the column names of an update or blob statement. */
void rfUpdateSetUp(RF_UPDATE_CONTEXT& u);
/* Tells the driver to release the prepared bound statement it keeps. */
void rfUpdateReleaseStatement(RF_UPDATE_CONTEXT& u);
/* Frees the bind records and their data. */
void rfUpdateBindsFree(RF_UPDATE_CONTEXT& u);
/* A request sent straight to the driver entry point of the session. */
void rfUpdateDriverRequest(DBI_SESSION* session, long request);

/* ---- Stored-procedure updates (update_procedures.cpp). */
/* Writes the row through the method's procedure: 1 called, 0 failed or stopped, 2 not called
 * because the SQL preview's script took the row out of the buffer. */
int rfUpdateCallProcedure(RF_UPDATE_CONTEXT& u, const RF_METHOD& method, int32_t index, RF_ROW** rows, char kind);

/* ---- The driver (update.cpp). */
/* 0 success, -1 failure (the host's refusal included). */
long rfUpdate(RF_INSTANCE* grid, int no_reset, int no_accept);
/* The failure report: message 55 with the session's text and the statement, the rollback (the
 * application's statement cancelled instead), notification 1536 and the error dialog. */
void rfUpdateReportSqlError(RF_UPDATE_CONTEXT& u);
/* Reports a failed row operation of its own (code, message) like a database error: notification
 * 1536 with the grid's SQL text, else the error dialog. */
void rfUpdateReportGridError(RF_UPDATE_CONTEXT& u, int32_t code, const char* text);

#endif
