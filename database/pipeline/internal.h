/* Shared inside the pipeline: the keyword tables of the syntax, allocation of descriptions in the
 * record's storage, the failure helpers and the texts. Not a front door. */
#ifndef QW_DATABASE_PIPELINE_INTERNAL_H
#define QW_DATABASE_PIPELINE_INTERNAL_H

#include <string>
#include <vector>

#include "database/pipeline/messages.h"
#include "database/pipeline/pipeline.h"
#include "database/sql/sql.h"
#include "values/formats.h"
#include "foundation/hook_table.h"

namespace qw::pipeline {

extern qw::foundation::HookTable<DP_HOOKS> g_hooks;

/* ---- keyword tables */
struct TypeKeyword {
    const char* keyword;
    int32_t code;
};
/* The column type keywords in search order ("int" twice: read as 6, code 11 written as "int"). */
extern const TypeKeyword kTypeKeywords[18];
/* The type code of a keyword (case-insensitive), or 0. */
int32_t type_of_keyword(const char* keyword);
/* The keyword of a type code, or null (22 has none). */
const char* keyword_of_type(int32_t code);
/* The bind type of a column type. */
int32_t bind_type_of(int32_t type);
extern const char* const kOptionKeywords[5];
/* The declared argument type of a keyword (case-insensitive), or 0; its keyword. */
int argument_type_of(const char* keyword);
const char* argument_keyword(int type);

/* ---- storage of the record */
char* dup(DPinfo* r, const char* text);
char* dup(DPinfo* r, const std::string& text);
void free_text(DPinfo* r, char*& text);
void* alloc_zero(DPinfo* r, size_t size);
/* A zeroed description with room for count columns and the spare one. */
DPtable* new_table(DPinfo* r, long count);
/* Frees a column's texts (not its buffers). */
void free_column_texts(DPinfo* r, DPcolumn& column);

/* ---- texts and failures */
/* The text of a message of the table (the module's string resource when it has one). */
std::string message(long id);
/* Sets status, side and the record's error text. */
void fail(DPinfo* r, long status, char side, const std::string& text);
/* A database failure of a session: its status and message, with the side. */
void fail_session(DPinfo* r, DBI_SESSION* s, char side);
/* -1 with message 201 (the pipeline's name), and -2 with message 203 (the count), side 'P'. */
void fail_cannot_open(DPinfo* r);
void fail_too_many_columns(DPinfo* r, long count);

/* The statement as SQL, without leading layout; a QWSELECT descriptor converted (false with the
 * session's failure in the record). */
bool plain_sql(DPinfo* r, DBI_SESSION* s, const char* statement, std::string& out);
/* The statement with the grid engine's default values for its retrieval arguments; false when
 * they cannot be had. */
bool put_default_args(DPinfo* r, DBI_SESSION* s, std::string& sql, DPargList* arguments);

/* Prepares a source statement: a procedure ("execute", or a result set number first) through the
 * procedure request, else as a statement with the option; true for a procedure. */
bool prepare_source(DBI_SESSION* s, const char* text, long option);

/* ---- retrieval argument values (argument_dialog.cpp) */
/* Asks for the values of the declared arguments in the retrieval argument dialog: 1 with a new
 * block of values, 0 when the user cancelled or the dialog could not be shown. */
long ask_argument_values(DPinfo* r, const DPargList* arguments, DPargs** values);
/* The values of the dialog's texts, one text per declared argument: a number read with atof, a
 * text as it is, a date, time or datetime parsed (null when it does not parse); an array type's
 * text split into items at blanks and commas (an item in single quotes may hold both); an empty
 * text a null value, for an array an empty array. Null without memory. */
DPargs* argument_values_from_texts(DPinfo* r, const DPargList* arguments, const std::vector<std::string>& texts);
std::vector<std::string> split_argument_items(const std::string& text);
/* Frees a block of values with the values and items it holds. */
void free_argument_values(DPinfo* r, DPargs* values);

/* ---- defaults */
/* The sentinel of a "today" default bind: the writers replace it by the current date and time. */
bool is_today(const void* default_bind);
/* Gives each not-null, not-excluded destination column its default bind. */
void set_default_binds(DPinfo* r);

/* ---- names on a session */
char quote_of(const DBI_SESSION* s);
/* A word delimited by the driver when it needs it (the word itself otherwise). */
std::string delimited(DBI_SESSION* s, const char* word);
/* The destination's name in statements: database, owner when written, name, each delimited. */
std::string statement_name(DBI_SESSION* s, const DPtable& t);

/* ---- values of the bind arrays */
/* One value: null, or the value in its bind type (text: a NUL-terminated text). */
struct Cell {
    bool null = true;
    int32_t bind_type = 0;
    const void* data = nullptr;
};
/* The value of a source column in a row of its bind array. */
Cell source_cell(const DPcolumn& c, long row);
/* The value a destination column gets in a row: the source value at its position, else (null or
 * beyond the source's columns) its default bind; "today" becomes now (held in now). */
Cell destination_cell(const DPtable* values, const DPtable& destination, int column, long row, PSH_TIME& now);

/* ---- the transfer context */
struct Transfer {
    DPinfo* r = nullptr;
    std::string statement_name;           // the destination table in statements
    std::vector<std::string> column_sql;  // each destination column's delimited name
    shlist* insert_params = nullptr;
    shlist* update_params = nullptr;
    std::string insert_text, update_text;
    int bind_style = 0;
    int native_types = 0;
    int error_count = 0;
    int error_limit = 0;
    char decimal_separator = 0;
    int decimal_literals = 0;
    int numeric_literals = 0;
    bool insert_prepare = true;
    bool update_prepare = true;
    bool has_non_key = false;
    bool repair = false;
    bool row_failed[DP_MAX_BLOCK_ROWS + 1] = {};
    DPtable* values = nullptr;            // the rows written: the source's bind arrays, or the repair buffer
    long rows = 0;                        // rows of the current block (repair: 1)
    long first_row = 0;                   // the row of the block written first
};

/* Sets up the destination side: literal settings, bind style, names. */
void begin_transfer(Transfer& x, DPinfo* r);
void end_transfer(Transfer& x);
/* Writes the rows of a block; answers the rows handled (written or refused). */
long write_block(Transfer& x);
/* refresh: every destination row deleted; 0 or the failing status. */
long delete_all(Transfer& x);
/* The destination table created (replace: dropped first) with its key, in the transaction rules
 * of the run; 0 or the failure code (status and side in the record). */
long create_table(DPinfo* r, bool commit_allowed, bool exists);
/* Whether the destination table exists. */
bool table_exists(DPinfo* r);

/* ---- blobs */
/* The blob columns fitted to their databases and the source's names split. */
void adjust_blobs(DPinfo* r);
/* The key columns and statement parts of each blob; 0, or -19 for a key list that is empty or
 * names a column the source does not have. */
long set_blobs(DPinfo* r);

/* ---- the loops' common steps */
void notify(DPinfo* r, int kind, int phase);
void pump(DPinfo* r);
void clear(DBI_SESSION* s);
/* Commit (a failure ignored) and, after success, a new transaction. */
void commit_and_begin(DBI_SESSION* s);
void rollback_and_begin(DBI_SESSION* s);
bool commits_allowed(DPinfo* r, DBI_SESSION* destination, long autocommit);

/* ---- the error grid (a grid window of the engine; rows and columns from 1) */
void close_error_grid(DPinfo* r);
/* Adds a refused row of the current block (the destination's message, the values as text). */
void add_error_row(Transfer& x, long row);
/* The error grid's window, when it still exists. */
bool error_window_alive(const DPinfo* r);
/* The pending edit accepted: the count of modified rows. */
long error_grid_accept(const DPinfo* r);
long error_grid_row_count(const DPinfo* r);
/* The first modified row after the row, 0 for none. */
long error_grid_next_modified(const DPinfo* r, long after);
/* An item's text; false for a null item (or one that cannot be read). */
bool error_grid_text(const DPinfo* r, long row, short column, std::string& out);
/* Forgets a row of the grid. */
void error_grid_discard(const DPinfo* r, long row);
/* A row Repair refuses before writing it: kept where it is with the message in its first column,
 * no longer modified. */
void error_grid_refuse(const DPinfo* r, long row, const std::string& message);

}  // namespace qw::pipeline

#endif
