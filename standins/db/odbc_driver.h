/* Our ODBC driver qwODB90.dll (database kind "ODBC"): the requests of the driver protocol answered
 * through ODBC. Under Wine, odbc32 passes them to the host's unixODBC, which reaches SQLite and
 * PostgreSQL; on Windows the same library reaches any ODBC data source. Internal to the driver. */
#ifndef QW_STANDINS_DB_ODBC_DRIVER_H
#define QW_STANDINS_DB_ODBC_DRIVER_H

#include <windows.h>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>
#include "database/dbi/dbi.h"

namespace qw::odbc {

/* One native connection, shared by a session and its cursor and blob sessions. */
struct Connection {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    long users = 1;
    bool connected = false;
    bool disable_bind = false;
    bool defer_describe = false;  // DBParm DeferDescribe: embedded cursors are described by their first FETCH
    char quote = '"';
};

/* Converted parameter values that must live until the statement ran. */
struct ParamValue {
    SQLLEN indicator = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
    SQL_DATE_STRUCT date{};
    SQL_TIME_STRUCT time{};
    std::string text;
};

/* The value of a bound column that is converted after each fetch into its record's buffer. */
union BoundScratch {
    SQL_DATE_STRUCT date;
    SQL_TIME_STRUCT time;
    SQL_TIMESTAMP_STRUCT timestamp;
    char text[96];
};

/* A result column bound to its record's buffer (or to its scratch value): the record and what it
 * was bound with, so that a record whose buffer, type or length changed is bound again. Small, and
 * apart from the scratch values, since every fetch reads them all. */
struct BoundColumn {
    const DBI_COLUMN* column = nullptr;
    void* data = nullptr;
    int32_t kind = 0;
    int32_t length = 0;
    SQLLEN indicator = 0;
};

/* One statement of a session. */
struct Statement {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    DBI_SQLCACHE_ENTRY* cache_entry = nullptr;  // the entry this statement came from or goes to
    std::string text;
    shlist* params = nullptr;                    // 98-byte records bound at execute
    std::vector<ParamValue> values;
    bool ran_for_describe = false;               // executed early: some drivers describe only a run statement
    bool ran = false;                            // executed since it was prepared
    std::vector<BoundColumn> bound;              // the leading result columns bound for fetches
    std::vector<BoundScratch> scratch;           // their scratch values, one per bound column
    bool bound_once = false;                     // bindings were made for this statement's columns
};

/* A session's state, in the driver's side table keyed by block. */
struct State {
    Connection* conn = nullptr;
    Statement current;          // prepare, describe, execute, fetch, close
    Statement pipeline;         // requests 243-246
    bool pipeline_ran = false;  // the last statement run was the pipeline's (its rows are counted)
    std::string immediate;      // the text of request 2, run by request 5
    shlist* columns = nullptr;  // the column list this driver made
    std::vector<void*> buffers; // value buffers this driver allocated for it
    std::string literal;        // texts answered by pointer stay until the next request
    DBI_BIND* binds = nullptr;  // the caller's select buffer of the embedded fetches (request 55)
    bool cursor_session = false; // an embedded cursor's session (request 113): its SELECTs scroll
    long bind_count = 0;
    std::string bind_failure;   // why the last select buffer could not be bound: the fetch reports it
};

/* The texts the driver reports (SQLSTATE, a blank, the message), written once. */
namespace msg {
inline constexpr char kNoEnvironment[] = "HY001 The ODBC environment could not be made.";
inline constexpr char kNotLoggedIn[] = "08003 The session is not logged in.";
inline constexpr char kNotConnected[] = "08003 The session is not connected.";
inline constexpr char kNoStatementText[] = "HY009 No statement text.";
inline constexpr char kNotPrepared[] = "HY010 No statement is prepared.";
inline constexpr char kNoValue[] = "HY009 No value.";
inline constexpr char kParentNotConnected[] = "08003 The parent session is not connected.";
inline constexpr char kDriverFailed[] = "HY001 The ODBC driver failed inside.";
inline constexpr char kNotOpen[] = "HY010 No statement is open.";
inline constexpr char kFetchColumns[] = "07002 The FETCH names %ld variables for %d result columns.";
}  // namespace msg

/* The outcome helpers. */
void ok(DBI_SESSION* s);
void fail_text(DBI_SESSION* s, const char* text);
/* The diagnostics of a failed ODBC call: SQLSTATE, a blank, the text; the native code as status. */
void fail_odbc(DBI_SESSION* s, SQLSMALLINT type, SQLHANDLE handle);
inline bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

/* Values: describe, bind and fetch of result columns, parameter binding. */
void describe(DBI_SESSION* s, State& st);
/* One row, the next or (for the fetches of requests 164-168 on a cursor opened scrollable) the
 * one the orientation names; `offset` is the row number of SQL_FETCH_ABSOLUTE (negative counts
 * from the end) and the distance of SQL_FETCH_RELATIVE. */
void fetch(DBI_SESSION* s, State& st, SQLSMALLINT orientation = SQL_FETCH_NEXT, SQLLEN offset = 0);
void free_columns(DBI_SESSION* s, State& st);
/* The markers of the current statement as column records (type, length, scale, nulls), named
 * "1", "2" ... in order, in `columns`; the answer is their number (request 178). */
void describe_params(DBI_SESSION* s, State& st);
bool bind_params(DBI_SESSION* s, Statement& statement);
/* The embedded fetches: the column records of the current statement as bind records (request 54),
 * the caller's buffers taken as the columns' buffers (55), one row into them (56). */
void select_info(DBI_SESSION* s, State& st);
void bind_select(DBI_SESSION* s, State& st);
void runtime_fetch(DBI_SESSION* s, State& st, SQLSMALLINT orientation = SQL_FETCH_NEXT, SQLLEN offset = 0);
/* Blobs of one row: request 120 reads, 121 writes (the FROM and WHERE part given as the text). */
void read_blob(DBI_SESSION* s, State& st);
void write_blob(DBI_SESSION* s, State& st);
/* The key requests: 10 answers the table's index entries (arg_6 = 1 when one is the primary
 * key's), 11 fills an index entry's key columns, 199 answers the primary key's record (null when
 * the table has none), 200 the list of its foreign-key entries. */
void table_indexes(DBI_SESSION* s, State& st);
void index_columns(DBI_SESSION* s, State& st);
void primary_key(DBI_SESSION* s, State& st);
void foreign_keys(DBI_SESSION* s, State& st);
/* A new statement handle on the session's connection. */
bool new_statement(DBI_SESSION* s, State& st, Statement& statement);
// Ends a statement run directly: its row count as the answer (or the driver's error), then frees it.
void finish_direct(DBI_SESSION* s, Statement& statement, SQLRETURN rc);
/* The definition requests: 139 (CREATE TABLE of the table record in arg_ptr's list), 148 (DROP
 * TABLE) and 140 (CREATE UNIQUE INDEX of the list's index records over the record's columns),
 * each appended to syntax_lines as statements the caller runs. */
void definition_syntax(DBI_SESSION* s, State& st, long request);
/* Request 205: the ALTER TABLE that adds the primary key of the table record in arg_ptr (its key
 * record at 349, the key columns by their positions in the record's column list), the owner in
 * arg_owner; appended to syntax_lines when no_log is set, else answered as a text. */
void primary_key_syntax(DBI_SESSION* s, State& st);
/* A zeroed table record in the session's storage, and a result column's text ("" for null). */
DBI_TABLE* new_table(DBI_SESSION* s, const char* name, const char* owner);
std::string column_text(SQLHSTMT stmt, SQLUSMALLINT number);
/* The extended attributes, kept in the connected database's own tables qwcatfmt (display
 * formats), qwcatvld (validation rules), qwcatedt (edit styles), qwcatcol (column attributes) and
 * qwcattbl (table attributes): the hashes of requests 89, 90 and 215; request 110 fills the
 * described columns' attributes; 45, 60 and 217 append the statements that write, drop and
 * update them (the caller runs them; the tables are created when first written). */
void catalog_hash(DBI_SESSION* s, State& st, long request);
void describe_attributes(DBI_SESSION* s, State& st);
void attribute_syntax(DBI_SESSION* s, State& st, long request);
/* Frees the attribute texts of a column record the driver made. */
void free_attribute_texts(DBI_SESSION* s, DBI_COLUMN* c);
/* Whether a word needs the identifier quotes (not a plain name, or a reserved word). */
bool needs_delimiting(const char* word);

/* Runs the prepared statement with its parameters; answers the ODBC outcome. */
SQLRETURN run(DBI_SESSION* s, Statement& statement);

}  // namespace qw::odbc

#endif
