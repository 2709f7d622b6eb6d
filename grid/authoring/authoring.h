/* Front door of grid authoring support. So far: crosstabs (their definition, syntax generation
 * and definition dialog, their retrieve, computation, rebuild and Modify, and the picture kept while they are rebuilt), the crosstab columns' tests that the
 * crosstab value functions ask (is a column in a value group, does it stand under a header text), and the rows
 * this folder fills in the evaluator's table of upward calls, the text helper the presentation
 * shares (rfStrReplaceChar), the default retrieval arguments (rfDefaultArgs), grid syntax
 * generated from a column description (rfSyntaxFromDesc) or from a statement (rfSyntaxFromSQL,
 * with the names of result columns, rfGenTableName, and the transaction object's script function
 * RF_SyntaxFromSQL), all exported.
 * Relies on the object model and the database interface. */
#ifndef QW_GRID_AUTHORING_AUTHORING_H
#define QW_GRID_AUTHORING_AUTHORING_H

#include <stdint.h>
#include <windows.h>
#include <string>
#include <vector>

#include "database/dbi/dbi.h"
#include "grid/data/hooks.h"
#include "grid/expr/eval/eval.h"

/* The retrieval arguments of a statement: a count, the count again, then one row per argument
 * with its name (40 characters and a zero) and its type code: 1 number, 3 string, 5 datetime,
 * 7 date, 9 time, each one higher for a list of them. */
#pragma pack(push, 1)
typedef struct RF_ARG_ROW {
    char name[41];
    uint8_t type;
} RF_ARG_ROW;
typedef struct RF_ARG_ROWS {
    int16_t count;
    int16_t count2;
    RF_ARG_ROW rows[1];
} RF_ARG_ROWS;
#pragma pack(pop)
static_assert(sizeof(RF_ARG_ROW) == 42 && offsetof(RF_ARG_ROWS, rows) == 4, "argument rows");

/* A column description for generated syntax: the style header (the grid the description came
 * from and its captured fonts and colours, or null), the entry count, and one 64-byte entry per
 * column or computed field. */
#pragma pack(push, 2)
typedef struct RF_SYNTAX_DESC_COLUMN {
    char name[41];          /* also the name of the objects written */
    uint8_t type;           /* RF_COLTYPE */
    int32_t length;         /* display length in characters; the char length of the table block */
    const char* heading;    /* null: the name, capitalised word by word */
    int16_t scale;
    int32_t width;          /* units; 0: the column font's average width times the length */
    const char* expression; /* a computed field's; null for a column */
    void** attributes;      /* captured display attributes, or null */
} RF_SYNTAX_DESC_COLUMN;
typedef struct RF_SYNTAX_DESC {
    void* style;
    int16_t count;
    RF_SYNTAX_DESC_COLUMN columns[1];
} RF_SYNTAX_DESC;
#pragma pack(pop)
static_assert(sizeof(RF_SYNTAX_DESC_COLUMN) == 64 && offsetof(RF_SYNTAX_DESC, columns) == 6 &&
                  offsetof(RF_SYNTAX_DESC_COLUMN, type) == 41 && offsetof(RF_SYNTAX_DESC_COLUMN, length) == 42 &&
                  offsetof(RF_SYNTAX_DESC_COLUMN, heading) == 46 && offsetof(RF_SYNTAX_DESC_COLUMN, width) == 52,
              "syntax description");

QW_EXTERN_C_BEGIN
/* The source text of a grid for the description, in the result pool of the context (freed with
 * qwstg_fee), or null with the reason in the error text (256 bytes, cleared first): the style
 * string is a presentation-style string ("rowframe(color=... units=2) style(type=grid)"); the
 * source text, when given, becomes the retrieve or procedure of the table block, and the
 * arguments its argument clause. Every presentation style is generated; an entry whose captured
 * look is empty is refused with the reason in the error text. */
char* QWAPI rfSyntaxFromDesc(qwstg_context* stg, qwstg_subpool* result_pool, const RF_SYNTAX_DESC* description,
                             const char* source, const RF_ARG_ROWS* arguments, const char* style, char* error);
/* The source text of a grid for a statement (a SELECT, a painter select "QWSELECT(...)" or a
 * procedure call) described on the connected session, like rfSyntaxFromDesc: the release line,
 * the rowframe clause, the table block of the result columns, the layout of the style string's
 * presentation style and the closing htmltable clause; in the result pool of the context (freed
 * with qwstg_fee), or null with the reason in the error text (256 bytes, cleared first). */
char* QWAPI rfSyntaxFromSQL(qwstg_context* stg, qwstg_subpool* pool, DBI_SESSION* session, const char* sql,
                            const RF_ARG_ROWS* arguments, const char* style, char* error);
/* The grid name of a described result column, in the context's pool: "compute_0007" for an
 * expression that is column 7, "column_0007" without a database name, else the part after the
 * last "." (after the table name and "_" with two or more tables); "_t" added with the suffix
 * flag and "_<index + 1>" for an index of 0 or more when the mode is not 1; made an identifier
 * and lower-cased. The eighth argument is not used. */
char* QWAPI rfGenTableName(qwstg_context* stg, qwstg_subpool* pool, long suffix, long index, long mode,
                           const DBI_COLUMN* column, long tables, long unused, long number);
/* The script function SyntaxFromSQL of transaction objects: (select, style, ref error) gives the
 * text of rfSyntaxFromSQL over the transaction's connection, or "" with the reason in error. */
long QWAPI RF_SyntaxFromSQL(obthis* s, unsigned long count);
/* A copy of the statement, in the context's main pool, with every ":name" reference outside
 * single quotes replaced by its argument's default: "0" for numbers, '0' for strings, and the
 * session's date literal of 14 July 1990 for datetimes, dates (without time) and times (without
 * date). Null when the statement names an argument that the rows lack (or there are no rows), or
 * a date-like one without a session. The index is -2 on failure, -1 when every argument is
 * named, otherwise the first argument the statement does not name. */
char* QWAPI rfDefaultArgs(qwstg_context* context, const char* statement, DBI_SESSION* session,
                          const RF_ARG_ROWS* rows, int16_t* index);
/* Frees a text of rfDefaultArgs (null is ignored). */
void QWAPI rfDefaultArgsFree(qwstg_context* context, char* text);
QW_EXTERN_C_END

/* The crosstab's source names (the source-names text of the crosstab object in the foreground
 * band, split at its commas, blanks after a comma skipped), as written, in the grid's storage: null
 * when there is no crosstab, no text, or a piece that is empty, a reserved word (column, rowframe,
 * data), no identifier, longer than 261 bytes or a repeat of another in any letter case. */
shlist* rfCrosstabSourceList(RF_INSTANCE* grid);
QW_EXTERN_C_BEGIN
/* Frees every name and the list; null is ignored. */
void QWAPI rfDeleteCrosstabSourceList(RF_INSTANCE* grid, shlist* list);
QW_EXTERN_C_END

/* 1 when the column and the group are not 0 and the column's value-group number is the group. */
int rfCrosstabColumnInGroup(RF_INSTANCE* grid, int column, int group);
/* 1 when the column is in the group and its header texts match the text at the level: with n
 * texts and i = n - level, texts 0 to i concatenated (n of 3 or more), else text i alone. */
int rfCrosstabHeaderMatches(RF_INSTANCE* grid, int column, int group, int level, const char* text);

/* A copy of the text in the storage context in which every occurrence of the character is replaced
 * by the replacement text; a plain copy when it does not occur; null for a null text or when
 * memory runs out. */
char* rfStrReplaceChar(qwstg_context* context, qwstg_subpool* pool, const char* text, char character,
                       const char* replacement);

/* The data source of a crosstab grid: a new grid (compiled, not set up, freed with rfFree) whose
 * definition holds one column per result column of the grid's retrieve statement, described on
 * the grid's connection (the application's, else the one of a running retrieve) with default
 * values for its retrieval arguments; its table block keeps the statement and the arguments.
 * The columns take the crosstab's source names when they are as many. Null without a
 * connection or a statement, or when the statement cannot be prepared and described (the
 * driver's status is left in the session). */
RF_INSTANCE* rfAnalyzeDataSource(RF_INSTANCE* grid);
/* Prepares a statement on the session (status cleared first): a procedure call, after an optional
 * result-set number of up to five digits and its blanks, through DBI_ProcPrepare, else a select. */
void rfPrepareStatement(DBI_SESSION* session, const char* text, bool procedure);
/* The statement calls a procedure: it begins with "execute", "exec " (in any case) or a
 * result-set number. */
bool rfIsProcedureText(const char* text);
/* The argument rows of the definition's declared retrieval arguments: types 1 to 5 (string,
 * number, datetime, date, time) give the codes 3, 1, 5, 7 and 9, one more for a list. */
std::vector<char> rfArgumentRows(const RF_DEFINITION* definition);

/* ---- Query mode's criteria (query_criteria.cpp). */
/* The criteria rows of query mode. */
#define RF_CRITERIA_ROWS 24
/* 1 when the grid's source can take criteria (a select without a union or a nested select, in a
 * grid that is no nested report, shares no other grid's rows and is of no crosstab, nested, OLE
 * or rich-text style), 0 when not, -5 for no grid. */
int rfCanChangeQryMode(RF_INSTANCE* grid);
/* Parses and keeps what was typed into the criteria cell of the column in the criteria row
 * (0-based): 0 accepted, 1 rejected (the cell then holds no criteria, or, refused by the equality
 * rule of a column whose criteria are required, what it held). */
int rfCriteriaCellSet(RF_INSTANCE* grid, const char* text, int column, int row);
/* The search condition of all criteria in shown columns, in the grid's pool, in the form of the
 * grid's select (plain SQL, or the painter select's WHERE items); null without criteria or
 * without a connection. */
char* rfCriteriaToWhere(RF_INSTANCE* grid);
/* The sort list of the sort row in shown columns (by column number: " 2 asc , 1 desc ", or the
 * painter select's ORDER items), in the grid's pool; null with the sort row off, without a
 * connection or when no column is sorted. */
char* rfCriteriaToOrder(RF_INSTANCE* grid);

/* ---- Query mode's switch and rows (query_mode.cpp). */
/* Switches query mode over: on, the criteria rows (24 of them, the sort row first when it is on)
 * take the data rows' place in the primary buffer, which keep theirs in the query record; off,
 * they change places again. With refresh the grid is laid out and shown from its first row.
 * 1, or 0 when the grid cannot take criteria (or, switching on, is a label or graph). */
int rfQueryEditWindows(RF_INSTANCE* grid, int refresh);
/* Turns the sort row over, switching query mode on first. */
void rfQuerySortToggle(RF_INSTANCE* grid);
/* Forgets every criterion and the sort row: 24 empty criteria rows. */
void rfQueryClear(RF_INSTANCE* grid);
/* The grid row number (1-based) of the last criteria row holding criteria in a shown column, that
 * of the first criteria row when none does; 0 without criteria. */
long rfCriteriaRowsUsed(RF_INSTANCE* grid);
/* The first cell at or after the criteria row (0-based) and column that breaks the equality rule
 * of a column whose criteria are required: its grid row (1-based), column and column name; the
 * outputs stay as they were when none does. */
void rfCriteriaFindRequired(RF_INSTANCE* grid, long* row, short* column, char* name, long first_row,
                            int first_column);
/* Criteria rows given as text (rows by line, cells of the columns 1, 2, ... by tab, as Describe
 * of the rows writes them) taken as the criteria of the grid in place of its own; a cell may name
 * a parent column (":name") in a nested report. 1, or 0 when a cell is refused, a row has more
 * cells than the grid columns or there are more than 24 rows. */
int rfQueryLoadCriteria(RF_INSTANCE* grid, const char* text);
/* The criteria of a grid whose contents a fresh compile replaces: taken out of the old contents
 * (null without criteria; a grid leaves query mode first), then given to the new contents, the
 * cells of each column to the new column of its name (columns no longer there lose theirs), with
 * the criteria rows rebuilt from them. */
void* rfCriteriaCarryOut(RF_INSTANCE* grid);
void rfCriteriaCarryIn(RF_INSTANCE* grid, void* carried);
/* Fills this folder's rows of the model's and the data side's upward calls (query mode). */
struct RF_MODEL_HOOKS;
struct RF_DATA_HOOKS;
void rfAuthoringModelRows(RF_MODEL_HOOKS* rows);
void rfAuthoringDataRows(RF_DATA_HOOKS* rows);

/* ---- Object information for design tools (object_info_checks.cpp). */
/* What a check works on: the caller fills the expression context's storage context, pool, text,
 * column count (columns + 1) and column entries (entry 0 unused; each with its lower-cased name,
 * or none, and its type); the check numbers the entries and builds the name hash itself. A check
 * that refuses leaves the reason in the error text with its position. */
typedef struct RF_INFO_CHECK {
    RF_EXPR_CONTEXT expr;
    char error[256];
    int32_t error_position;
} RF_INFO_CHECK;
/* The number of expression functions the list holds. */
#define RF_INFO_FUNCTION_COUNT 108

QW_EXTERN_C_BEGIN
/* The expression functions' templates ("abs( x )", "avg( #x for %s )", ...): with a list box each
 * one goes at its end, the aggregation range filled in ("page" for range -2, "crosstab" for -3,
 * "group n" for a group number n, "all" otherwise); without one the raw templates go into list
 * (room for RF_INFO_FUNCTION_COUNT pointers) when given. The count is set to the number of
 * templates, which is also the answer. */
long QWAPI rfInfoFunctions(qwstg_context* stg, HWND list_box, int16_t range, long* count, const char** list);
/* 1 when the text is an expression of any type, else 0 with the error text set. */
long QWAPI rfInfoVerifyCompute(RF_INFO_CHECK* check);
/* 1 when the text is a filter: a true/false expression without aggregate functions; else 0 with
 * the error text set (the parser's message, or message 8, 96 or 9). */
long QWAPI rfInfoVerifyFilter(RF_INFO_CHECK* check);
/* A list of copies of the item texts of a comma-separated expression list, in the caller's pool
 * (freed with shlist_deleteFree), or null with the error text set. */
shlist* QWAPI rfInfoVerifyStmt(RF_INFO_CHECK* check);
/* The parsed expression list itself in the caller's pool (rfExprFree), or null with the error
 * text set. */
RF_EXPR_NODE* QWAPI rfInfoParseStmt(RF_INFO_CHECK* check);
/* The grid's processing code (1 grid, 2 label, 3 graph, 4 crosstab, ...), 0 without a grid. */
long QWAPI rfInfoProcessType(RF_INSTANCE* grid);
QW_EXTERN_C_END

/* ---- Object information: a context over a compiled grid (object_info_context.cpp). The records
 * are the caller's and are filled here; text fields point at the texts the compiler kept (0 when
 * the attribute is not set) and stay valid while the grid lives; texts made here live until
 * rfInfoEnd. */
#pragma pack(push, 1)
/* Sort keys: a 16-bit count, then per key its text and 'a' or 'd'. */
typedef struct RF_INFO_SORT_KEY {
    const char* text;
    char direction;
} RF_INFO_SORT_KEY;
typedef struct RF_INFO_SORT_KEYS {
    uint16_t count;
    RF_INFO_SORT_KEY keys[1];
} RF_INFO_SORT_KEYS;
#pragma pack(pop)
static_assert(sizeof(RF_INFO_SORT_KEY) == 5 && offsetof(RF_INFO_SORT_KEYS, keys) == 2, "information sort keys");

/* One band, in display order: background, the headers by level, the group headers from the
 * outermost in, the detail, the group trailers from the innermost out, summary, footer,
 * foreground. number: a header's level (0 for the first), a group header's group (1 outermost),
 * a trailer's n + 1 - its group's. */
typedef struct RF_INFO_BAND {
    RF_GOB* first_object;
    int32_t height;
    int16_t kind; /* RF_BAND_KIND */
    int16_t number;
    int16_t key_count;  /* group bands */
    const char** keys;  /* group bands: the key texts */
    const char* pointer;
    const char* color;
    RF_INFO_SORT_KEYS* sort; /* group header: the group's sort keys */
    int32_t new_page;         /* group header */
    int32_t reset_page_count; /* group header */
    int32_t height_autosize;
} RF_INFO_BAND;

/* One column of the definition. */
typedef struct RF_INFO_COLUMN {
    const char* name;
    const char* db_name;
    const char* validation;
    const char* validation_message;
    const char* values;
    const char* compute;
    const char* initial;
    int32_t length; /* char columns: the declared length */
    int16_t column;
    int16_t type; /* RF_COLTYPE */
    int32_t key, update, criteria_dialog, identity, update_where;
    int16_t scale;
} RF_INFO_COLUMN;

/* A stored-procedure method of the table block and its arguments, ended by a zeroed entry. */
typedef struct RF_INFO_METHOD_ARG {
    const char* name;
    const char* takes;      /* the column or computed field it takes, or none */
    const char* expression; /* an expression argument's text */
    uint16_t word;          /* copied from the argument definition as it stands */
    uint16_t zero;
    int16_t direction; /* 1 IN, 2 OUT, 3 INOUT */
    int32_t original;  /* 1 when a column argument takes the original value */
} RF_INFO_METHOD_ARG;
typedef struct RF_INFO_METHOD {
    const char* name;
    int16_t arg_count;
    RF_INFO_METHOD_ARG args[1];
} RF_INFO_METHOD;

/* The table block. */
typedef struct RF_INFO_TABLE {
    RF_INFO_SORT_KEYS* sort;
    RF_ARG_ROWS* arguments;
    const char* update_table;
    const char* filter;
    const char* source; /* the select or procedure with its argument references */
    const char* language;
    const char* data;   /* the stored rows as "data(...)", or none */
    int16_t column_count;
    int16_t source_kind; /* 2 retrieve, 3 procedure, 4 unbound, 1 any other */
    int16_t update_where;
    int32_t key_in_place, updatable, retrieve_as_needed, in_memory;
    char** crosstab_data;
    RF_INFO_METHOD* insert_method;
    RF_INFO_METHOD* delete_method;
    RF_INFO_METHOD* update_method;
} RF_INFO_TABLE;

/* The context (filled by rfInfoBegin). */
typedef struct RF_INFO_CONTEXT {
    RF_INSTANCE* grid; /* a dynamic crosstab's template when it has one */
    qwstg_context* stg;
    qwstg_subpool* pool;
    shlist* allocations;
    shlist* bands; /* RF_INFO_BAND records */
    RF_GOB* object;
    int16_t column; /* -1 after rfInfoBegin */
    shlist* crosstab_sources; /* the crosstab record's source names, freed by rfInfoEnd */
} RF_INFO_CONTEXT;

/* ---- The per-kind object records (object_info_records.cpp): attribute fields point at the
 * attribute's text as written (0 when not set), flag fields are 0 or 1. */
/* The font block: height, width, weight, italic, underline, strikethrough, charset, pitch,
 * family, face, orientation, escapement. */
typedef struct RF_INFO_FONT {
    const char* height;
    const char* width;
    const char* weight;
    const char* italic;
    const char* underline;
    const char* strikethrough;
    const char* charset;
    const char* pitch;
    const char* family;
    const char* face;
    const char* orientation;
    const char* escapement;
} RF_INFO_FONT;
typedef struct RF_INFO_HTML {
    const char* link;
    const char* target;
    const char* args;
} RF_INFO_HTML;
/* The position flags of the objects that have all seven. */
typedef struct RF_INFO_POSITION {
    int32_t resizeable, moveable, height_autosize, slide_left, slide_up_all, slide_up_direct, hide_snaked;
} RF_INFO_POSITION;
/* Those of the objects without height autosize. */
typedef struct RF_INFO_POSITION6 {
    int32_t resizeable, moveable, slide_left, slide_up_all, slide_up_direct, hide_snaked;
} RF_INFO_POSITION6;

typedef struct RF_INFO_COLUMN_OBJECT {
    const char* visible;
    const char* name;
    const char* format;
    RF_INFO_FONT font;
    const char* background_mode;
    const char* background_color;
    const char* color;
    const char* width;
    const char* height;
    const char* x;
    const char* y;
    const char* alignment;
    const char* border;
    const char* tag;
    const char* pointer;
    RF_INFO_HTML html;
    const char* value_is_html;
    const char* appended_html;
    uint32_t edit_style;          /* kind bits 1, 2, 4, 8, 16, 32 and the style's option bits */
    const char* edit_name;        /* edit.name */
    const char* ddrf_name;        /* drop-down grid: ddrf.name */
    const char* display_column;   /* drop-down grid: ddrf.displaycolumn; edit mask: the spin range */
    const char* data_column;      /* drop-down grid: ddrf.datacolumn */
    const char* edit_format;      /* edit: edit.format; edit mask: editmask.mask */
    const char* protect;
    int32_t row_in_detail;        /* from 1 */
    int16_t percent_width;        /* drop-down grid */
    int16_t limit;
    int16_t column;
    int16_t tab_sequence;         /* 0 reports column x 10 */
    int16_t lines;                /* drop-down grid */
    int32_t bitmap_name;
    int32_t focus_rectangle;      /* edit and edit mask */
    char accelerator;
    RF_INFO_POSITION position;
    uint8_t column_flags;         /* 0x80 criteria.required, 0x40 criteria.override_edit, 0x20 crosstab.repeat, 0x10 right to left */
    int16_t ime_mode;             /* edit, drop-down grid and edit mask */
} RF_INFO_COLUMN_OBJECT;

typedef struct RF_INFO_COMPUTE {
    const char* visible;
    const char* name;
    RF_INFO_FONT font;
    const char* background_mode;
    const char* background_color;
    const char* color;
    const char* x;
    const char* y;
    const char* width;
    const char* height;
    const char* format;
    const char* expression;
    const char* alignment;
    const char* border;
    const char* tag;
    const char* pointer;
    RF_INFO_HTML html;
    const char* value_is_html;
    const char* appended_html;
    int16_t result_type; /* 2 number, 5 time, 3 datetime, 1 otherwise */
    RF_INFO_POSITION position;
} RF_INFO_COMPUTE;

typedef struct RF_INFO_TEXT {
    const char* visible;
    const char* name;
    RF_INFO_FONT font;
    const char* background_mode;
    const char* background_color;
    const char* color;
    const char* alignment;
    const char* x;
    const char* y;
    const char* width;
    const char* height;
    const char* text;
    const char* border;
    const char* tag;
    const char* pointer;
    RF_INFO_HTML html;
    const char* value_is_html;
    const char* appended_html;
    RF_INFO_POSITION position;
} RF_INFO_TEXT;

typedef struct RF_INFO_BITMAP {
    const char* visible;
    const char* name;
    const char* file_name;
    const char* x;
    const char* y;
    const char* width;
    const char* height;
    const char* invert;
    const char* tag;
    const char* pointer;
    const char* border;
    RF_INFO_HTML html;
    const char* appended_html;
    RF_INFO_POSITION6 position;
} RF_INFO_BITMAP;

typedef struct RF_INFO_BUTTON {
    const char* visible;
    const char* name;
    RF_INFO_FONT font;
    const char* background_mode;
    const char* background_color;
    const char* color;
    const char* x;
    const char* y;
    const char* width;
    const char* height;
    const char* text;
    const char* tag;
    const char* pointer;
    const char* file_name;
    int32_t action; /* 0 to 20 */
    const char* vertical_alignment;
    const char* horizontal_alignment;
    RF_INFO_POSITION position;
    int32_t default_picture, suppress_events, enabled;
} RF_INFO_BUTTON;

typedef struct RF_INFO_GROUPBOX {
    const char* visible;
    const char* name;
    RF_INFO_FONT font;
    const char* background_mode;
    const char* background_color;
    const char* color;
    const char* x;
    const char* y;
    const char* width;
    const char* height;
    const char* text;
    const char* border;
    const char* tag;
    const char* pointer;
    RF_INFO_POSITION position;
    int32_t further; /* a further flag of the object (none is kept: 0) */
} RF_INFO_GROUPBOX;

typedef struct RF_INFO_LINE {
    const char* visible;
    const char* name;
    const char* pen_style;
    const char* pen_width;
    const char* pen_color;
    const char* background_mode;
    const char* background_color;
    const char* x1;
    const char* y1;
    const char* x2;
    const char* y2;
    const char* tag;
    const char* pointer;
    RF_INFO_POSITION6 position;
} RF_INFO_LINE;

/* Rectangle and ellipse; the round rectangle adds its ellipse width and height after height. */
typedef struct RF_INFO_RECT {
    const char* visible;
    const char* name;
    const char* pen_style;
    const char* pen_width;
    const char* pen_color;
    const char* brush_color;
    const char* brush_hatch;
    const char* background_mode;
    const char* background_color;
    const char* x;
    const char* y;
    const char* width;
    const char* height;
    const char* tag;
    const char* pointer;
    RF_INFO_POSITION6 position;
} RF_INFO_RECT;
typedef struct RF_INFO_ROUNDRECT {
    const char* visible;
    const char* name;
    const char* pen_style;
    const char* pen_width;
    const char* pen_color;
    const char* brush_color;
    const char* brush_hatch;
    const char* background_mode;
    const char* background_color;
    const char* x;
    const char* y;
    const char* width;
    const char* height;
    const char* ellipse_width;
    const char* ellipse_height;
    const char* tag;
    const char* pointer;
    RF_INFO_POSITION6 position;
} RF_INFO_ROUNDRECT;

/* The nest arguments of a report: a 16-bit count, then the argument texts. */
#pragma pack(push, 2)
typedef struct RF_INFO_ARGUMENTS {
    uint16_t count;
    const char* texts[1];
} RF_INFO_ARGUMENTS;
#pragma pack(pop)
static_assert(offsetof(RF_INFO_ARGUMENTS, texts) == 2, "nest arguments");

typedef struct RF_INFO_REPORT {
    const char* visible;
    const char* name;
    const char* x;
    const char* y;
    const char* width;
    const char* height;
    const char* criteria;
    const char* data_object;
    const char* tag;
    const char* pointer;
    const char* border;
    RF_INFO_ARGUMENTS* nest_arguments;
    /* the position flags in this record's own order */
    int32_t resizeable, moveable, slide_left, slide_up_all, slide_up_direct, height_autosize, hide_snaked;
    const char* new_page;
    const char* trail_footer;
} RF_INFO_REPORT;

typedef struct RF_INFO_BLOB {
    const char* visible;
    const char* name;
    const char* x;
    const char* y;
    const char* width;
    const char* height;
    const char* table;
    const char* key_clause;
    const char* column_db_name;
    const char* template_file;
    const char* ole_class;
    const char* client_name;
    const char* tag;
    const char* pointer;
    const char* border;
    RF_INFO_POSITION6 position;
} RF_INFO_BLOB;

typedef struct RF_INFO_OLE {
    const char* visible;
    const char* name;
    const char* x;
    const char* y;
    const char* width;
    const char* height;
    const char* tag;
    const char* pointer;
    const char* border;
    const char* target;
    const char* group_by;
    const void* further1;   /* the object's kept data, as it stands */
    const char* client_name;
    const void* further2;   /* none is kept: 0 */
    int16_t type;           /* the type number of the syntax */
    int32_t activation, display_type, contents_allowed, link_update; /* numbers */
    int32_t range;
    int32_t drag_target;
    int32_t binary_index;
    RF_INFO_POSITION6 position;
    int32_t size_to_display;
} RF_INFO_OLE;

/* Crosstab: its lists, its source names (when it has them) and a flag byte of which only 0x80
 * (crosstab only) and 0x40 (dynamic) are set; the record is not zeroed. */
typedef struct RF_INFO_CROSSTAB {
    const char* columns;
    const char* rows;
    const char* values;
    shlist* source_names;
    uint8_t flags;
} RF_INFO_CROSSTAB;

/* A graph's text block (font, background colour, text colour, alignment, format, autosize,
 * display expression) and axis block. */
typedef struct RF_INFO_GRAPH_TEXT {
    RF_INFO_FONT font;
    const char* background_color;
    const char* text_color;
    const char* alignment;
    const char* format;
    const char* autosize;
    const char* display_expression;
} RF_INFO_GRAPH_TEXT;
typedef struct RF_INFO_AXIS {
    const char* autoscale;
    const char* display_every_n_labels;
    const char* drop_lines;
    const char* frame;
    const char* label;
    const char* major_divisions;
    const char* major_grid_line;
    const char* major_tic;
    const char* maximum_value;
    const char* minimum_value;
    const char* maximum_datetime;
    const char* minimum_datetime;
    const char* minor_divisions;
    const char* minor_grid_line;
    const char* minor_tic;
    const char* origin_line;
    const char* primary_line;
    const char* round_to;
    const char* round_to_unit;
    const char* scale_type;
    const char* scale_value;
    const char* secondary_line;
    const char* shade_back_edge;
    RF_INFO_GRAPH_TEXT text;
    RF_INFO_GRAPH_TEXT label_text;
} RF_INFO_AXIS;
static_assert(sizeof(RF_INFO_GRAPH_TEXT) == 18 * 4 && sizeof(RF_INFO_AXIS) == 59 * 4, "graph blocks");

typedef struct RF_INFO_GRAPH {
    const char* visible;
    const char* name;
    const char* x;
    const char* y;
    const char* width;
    const char* height;
    const char* tag;
    const char* pointer;
    const char* graph_type;
    const char* color;
    const char* background_color;
    const char* shade_color;
    const char* perspective;
    const char* rotation;
    const char* title;
    RF_INFO_GRAPH_TEXT title_text;
    RF_INFO_GRAPH_TEXT pie_text;
    RF_INFO_AXIS series_axis;
    RF_INFO_AXIS category_axis;
    RF_INFO_AXIS values_axis;
    const char* series;
    const char* series_sort;
    const char* category;
    const char* category_sort;
    const char* values;
    const char* spacing;
    const char* depth;
    const char* elevation;
    const char* overlap_percent;
    const char* border;
    const char* legend;
    RF_INFO_GRAPH_TEXT legend_text;
    int16_t range;
    /* the position flags in this record's own order */
    int32_t resizeable, moveable, size_to_display, slide_left, slide_up_all, slide_up_direct, hide_snaked;
    int16_t series_type, category_type, values_type; /* 2 number, 5 time, 3 datetime, 1 otherwise; 0 without */
} RF_INFO_GRAPH;

/* The rich-text input fields of the grid record: computed fields, then columns. */
typedef struct RF_INFO_COMPUTE_FIELD {
    struct RF_INFO_COMPUTE_FIELD* next;
    const char* name;
    const char* expression;
    const char* format;
    uint16_t flags; /* 0x20 always; 0x40 lineremove; 0x80 bit 0x20 of the object's flags clear; 0x100 multiline; 0x01 alignment 1 */
    int16_t width;
    int16_t result_type;
} RF_INFO_COMPUTE_FIELD;
typedef struct RF_INFO_COLUMN_FIELD {
    struct RF_INFO_COLUMN_FIELD* next;
    const char* name;
    const char* format;
    uint16_t flags;
    int16_t width;
} RF_INFO_COLUMN_FIELD;

/* The grid's settings (rfInfoRowframe). */
typedef struct RF_INFO_ROWFRAME {
    int32_t timer_interval;
    int32_t color;
    int32_t rows_per_detail; /* 1 for the label style */
    const char* pointer;
    int16_t units;
    int16_t processing;
    char document_name[32];
    char printer_name[64];
    int32_t orientation, margin_left, margin_right, margin_top, margin_bottom, columns_width;
    int16_t columns, paper_size, paper_source;
    int32_t can_use_default_printer, prompt, buttons, preview_buttons, override_print_job, clip_text, collate;
    const char* ole_client_class;
    const char* ole_client_name;
    const char* label_name; /* label style only, as the label fields below */
    int16_t label_width, label_height, label_rows, label_rows_spacing, label_columns, label_columns_spacing;
    int32_t label_top_down, label_sheet;
    int32_t label_shape; /* 3 oval, 5 rectangle, 6 round rectangle */
    int16_t label_ellipse_height, label_ellipse_width;
    int16_t grid_lines, row_resize;
    int32_t column_move, selected_mouse, html_grid;
    const char* html_table[7];     /* generateCSS, noWrap, border, cellSpacing, cellPadding, styleSheet, width */
    const char* html_generation[22];
    void* export_templates;
    void* import_templates;
    int32_t import_trace;
    const char* import_trace_file;
    uint32_t richtext_words[3];    /* rich-text style only, as the settings hold them */
    RF_INFO_COMPUTE_FIELD* compute_fields;
    RF_INFO_COLUMN_FIELD* column_fields;
    int32_t richtext_flags[13];    /* headerfooter, wordwrap, returnsvisible, spacesvisible, tabsvisible,
                                      inputfieldsvisible, pictureframe, inputfieldnamesvisible, popmenu,
                                      toolbar, tabbar, rulerbar, displayonly */
    int16_t richtext_scale;        /* 1000 for units 2, else 2540 */
    int32_t input_field_background_color;
    int32_t richtext_background_color;
    const char* initial_file;
    int32_t hide_gray_line;
} RF_INFO_ROWFRAME;

QW_EXTERN_C_BEGIN
/* Each zeroes the record and fills it from the object: 1, or 0 for an object of another kind. */
long QWAPI rfInfoColumn(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_COLUMN_OBJECT* record);
long QWAPI rfInfoCompute(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_COMPUTE* record);
long QWAPI rfInfoText(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_TEXT* record);
long QWAPI rfInfoBitmap(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_BITMAP* record);
long QWAPI rfInfoButton(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_BUTTON* record);
long QWAPI rfInfoGroupBox(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_GROUPBOX* record);
long QWAPI rfInfoLine(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_LINE* record);
long QWAPI rfInfoOval(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_RECT* record);
long QWAPI rfInfoRect(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_RECT* record);
long QWAPI rfInfoRoundRect(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_ROUNDRECT* record);
long QWAPI rfInfoReport(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_REPORT* record);
long QWAPI rfInfoBlob(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_BLOB* record);
long QWAPI rfInfoOle(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_OLE* record);
long QWAPI rfInfoGraph(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_GRAPH* record);
long QWAPI rfInfoCrosstab(RF_INFO_CONTEXT* info, RF_GOB* object, RF_INFO_CROSSTAB* record);
/* The grid's settings: 1, or 0 without a grid. A rich-text grid without rich-text settings gets
 * them, kept by the grid. */
long QWAPI rfInfoRowframe(RF_INFO_CONTEXT* info, RF_INFO_ROWFRAME* record);
/* The grid's width in its units: the report's width, times the newspaper columns when there are
 * two or more; -5 for a window that holds no grid. */
long QWAPI rfInfoGetRFWidth(HWND window);
QW_EXTERN_C_END

/* A zeroed block of the context's pool, freed by rfInfoEnd; null when memory runs out. */
void* rfInfoAllocate(RF_INFO_CONTEXT* info, size_t size);

QW_EXTERN_C_BEGIN
/* 1 with the context built, 0 (nothing to end) without a grid or memory. */
long QWAPI rfInfoBegin(RF_INSTANCE* grid, RF_INFO_CONTEXT* info);
void QWAPI rfInfoEnd(RF_INFO_CONTEXT* info);
/* 1 with the first or next band copied out and its first object current, 0 at the end. */
long QWAPI rfInfoRegionFirst(RF_INFO_CONTEXT* info, RF_INFO_BAND* band);
long QWAPI rfInfoRegionNext(RF_INFO_CONTEXT* info, RF_INFO_BAND* band);
/* The first or next object of the current band that is not an internal one, 0 at the end. */
RF_GOB* QWAPI rfInfoGetFirstObject(RF_INFO_CONTEXT* info);
RF_GOB* QWAPI rfInfoGetNextObject(RF_INFO_CONTEXT* info);
/* The object's kind 0 to 14, -1 for anything else. */
long QWAPI rfInfoGetObjectType(RF_INFO_CONTEXT* info, RF_GOB* object);
/* 1 with the first or next column filled in, 0 after the last or at a blob column. */
long QWAPI rfInfoGetFirstColumn(RF_INFO_CONTEXT* info, RF_INFO_COLUMN* column);
long QWAPI rfInfoGetNextColumn(RF_INFO_CONTEXT* info, RF_INFO_COLUMN* column);
/* The table block; 1, or 0 without a grid. */
long QWAPI rfInfoTable(RF_INFO_CONTEXT* info, RF_INFO_TABLE* table);
/* The column count in the low half and the source kind in the high half. */
long QWAPI rfInfoTableExtract(const RF_INFO_TABLE* table);
/* The grid's sparse text (rowframe.sparse), or none. */
const char* QWAPI rfInfoSparse(RF_INFO_CONTEXT* info);
/* The resources the library entry's grid object needs, in the pool: its pictures' file names (up
 * to a TAB), "<name>.rfo" for the drop-down and nested grid objects it names and "<name>.fun" for
 * the user functions its expressions call (computed fields, group keys and sorts, validations,
 * the filter and the sort). An empty list when the entry cannot be loaded. */
shlist* QWAPI rfInfoResourceNames(qwstg_context* stg, qwstg_subpool* pool, const char* library, const char* entry);
/* Names the grid's report file, unless it has a name already. */
void QWAPI rfInfoSetMTRFileName(RF_INSTANCE* grid, const wchar_t* name);
QW_EXTERN_C_END

/* ---- The expression dialog "Modify Expression" (expression_dialog.cpp). */
/* One run of the dialog. text is the current text on the way in (the caller's; it is never freed
 * here) and, once accepted is set by OK, the new text in the grid's storage (null for an empty
 * one that allow_empty permits). Mode 0 compiles an expression of any type, 1 a validation rule. */
typedef struct RF_EXPR_DIALOG {
    RF_INSTANCE* grid;
    RF_DEFINITION* definition;
    const char* caption;
    char* text;
    int allow_empty;
    int mode;
    int accepted;
} RF_EXPR_DIALOG;
/* Runs the dialog modally over the parent, in expression or validation mode: 1 after OK with *text
 * the new text (null for an allowed empty one), 0 after Cancel or when the grid shows no dialogs;
 * the caller owns the old and the new text. */
int rfExprDialogRun(RF_INSTANCE* grid, HWND parent, const char* caption, char** text, int allow_empty);
int rfValidationExprDialogRun(RF_INSTANCE* grid, HWND parent, const char* caption, char** text, int allow_empty);
/* Replaces the edit's selection with the text and selects its placeholder: from a "#" to the
 * blank or comma after it, else what stands between "(" and the first ")". */
void rfExprInsert(HWND dialog, int edit_id, const char* text);
/* 1 when the edit's text is acceptable: blank with allow_empty (*out null), or compiled for the
 * grid (*out a copy in the grid's storage unless the result is shown, which message 153 does); 0
 * after message 154 for a blank text or the compiler's own report. */
int rfExprVerify(HWND dialog, RF_EXPR_DIALOG* record, int show_result, char** out);
QW_EXTERN_C_BEGIN
/* The dialog procedure of dialog 18; the record comes as the creation parameter. */
INT_PTR QWAPI rfModifyExprDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
QW_EXTERN_C_END

struct RF_SORT_DIALOG;
/* ---- The sort dialog "Specify Sort Columns" (sort_dialog.cpp). */
/* The data side's sort dialog row: runs the dialog over the record's keys; 1 after OK with the
 * record pointing at the new keys (kept until the next run on the thread), 0 after Cancel or when
 * the grid shows no dialogs. */
int rfSortDialogShow(RF_SORT_DIALOG* record);
QW_EXTERN_C_BEGIN
INT_PTR QWAPI RF_SortDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
QW_EXTERN_C_END

/* ---- The filter dialog "Specify Filter" (filter_dialog.cpp). */
/* One run of the dialog: the grid, its definition, the storage the checks use and, after OK
 * (accepted set), the filter text (empty: no filter). */
typedef struct RF_FILTER_DIALOG {
    RF_INSTANCE* grid;
    RF_DEFINITION* definition;
    qwstg_context* stg;
    qwstg_subpool* pool;
    std::string text;
    int accepted;
} RF_FILTER_DIALOG;
/* A checked filter: the check over the grid's columns and the text it holds. */
struct RF_FILTER_CHECK {
    RF_INFO_CHECK check;
    std::vector<RF_EXPR_COLUMN_ENTRY> columns;
    std::string text;
};
/* Fills the dialog: Help hidden without help, the current filter, the columns (not computed, not
 * blobs, not destroyed) and the expression functions. */
void rfFilterDlgInit(HWND dialog, RF_FILTER_DIALOG* record);
/* Replaces the edit's selection with the text and selects what stands between its "(" and ")". */
void rfFilterDlgInsertText(HWND dialog, const char* text);
/* The checked filter of the edit's text (a blank text: an empty one), the caller's to delete; null
 * after the check's error was shown. */
RF_FILTER_CHECK* rfFilterDlgVerify(HWND dialog, RF_FILTER_DIALOG* record);
/* 1 with the record's text set when the edit's text is a filter, else 0. */
int rfFilterDlgOk(HWND dialog, RF_FILTER_DIALOG* record);
/* The data side's filter dialog row: the new filter text in the grid's pool, null after Cancel or
 * when the grid shows no dialogs. */
char* rfFilterDialogShow(RF_INSTANCE* grid, const char* current);
QW_EXTERN_C_BEGIN
INT_PTR QWAPI RF_FilterDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
QW_EXTERN_C_END

/* ---- The retrieval-argument dialog "Specify Retrieval Arguments" (argument_dialog.cpp). */
/* One run of the dialog over the data side's prompt record, whose texts it fills. */
typedef struct RF_ARG_DIALOG {
    RF_ARG_PROMPT* prompt;
    const char* caption;   /* of the message boxes; null: message 146 */
    HBITMAP marker;        /* of the current row */
    HBRUSH background;
    int16_t first;         /* the first argument shown */
    int16_t marked;        /* the marker control of the marked row, -1 for none */
    int filling;           /* set while the rows are filled: no change is taken */
    WNDPROC edit_proc;     /* the value edits' own procedure */
    int answer;            /* 1 after OK, 0 after Cancel */
} RF_ARG_DIALOG;
/* Runs the dialog modally for the prompt: 1 after OK (every argument has a text), 0 after Cancel
 * or when the grid shows no dialogs. */
int rfArgDialogRun(RF_INSTANCE* grid, RF_ARG_PROMPT* prompt);
/* With check, 0 after message 83 for the first argument without a text; otherwise the value
 * edits get their own procedure back and the answer is 1. */
int rfArgDlgFinish(HWND dialog, RF_ARG_DIALOG* record, int check);
/* Puts the marker on the row of the marker control, or takes it off. */
void rfArgDlgMark(HWND dialog, RF_ARG_DIALOG* record, int marker, int on);
/* Hides Help without a help file and subclasses the value edits. */
void rfArgDlgInit(HWND dialog, RF_ARG_DIALOG* record);
/* Shows the four rows from the first argument shown, and the scroll bar for more than four. */
void rfArgDlgFill(HWND dialog, RF_ARG_DIALOG* record);
QW_EXTERN_C_BEGIN
/* The dialog procedure of dialog 9 (the record comes as the creation parameter) and the window
 * procedure of its value edits. */
INT_PTR QWAPI rfSelectArgDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT QWAPI RF_SubClassArgEditProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam);
QW_EXTERN_C_END

/* ---- Crosstabs (crosstab_*.cpp). */
/* The retrieve of a crosstab grid: its source rows into a grid of their own (kept for later
 * computations), then the crosstab computed and the grid rebuilt; while it works the window shows
 * its last picture. 1, 0 when the source could not be read (its database error is the grid's),
 * -1 when the grid has no crosstab object. */
long rfCrosstabRetrieve(RF_INSTANCE* grid, struct RF_RETRIEVE_ARGS* arguments);
/* The windowless grid holding the source rows of a dynamic crosstab, or null. */
RF_INSTANCE* rfCrosstabSource(RF_INSTANCE* grid);
/* Takes loaded source rows (a windowless grid) as the crosstab's and computes it again: 1, or 0
 * with source freed when the grid is no crosstab. */
int rfCrosstabLoaded(RF_INSTANCE* grid, RF_INSTANCE* source);
/* Computes the crosstab again from the kept source rows and rebuilds a dynamic crosstab: one
 * column per row expression, then per column key one per value expression, one row per row key,
 * each cell the value expressions over the source rows of the cell. 0, or 1 after "Please
 * refresh your crosstab definition." (a list that does not parse or is empty, a static crosstab
 * whose columns or crosstab data do not fit, a rebuild that failed); a static crosstab keeps its
 * columns and only gets its rows; a source without rows leaves the grid as it is. */
int rfCrosstabCalcData(RF_INSTANCE* grid);
/* What the crosstab's sorts compare by: the source grid with its definition, the parsed column
 * and row lists, and which of them at which level (columns win when both are switched on). */
struct RF_CROSSTAB_SORT_CONTEXT {
    RF_INSTANCE* grid;
    RF_DEFINITION* definition;
    RF_EXPR_LISTNODE* columns;
    RF_EXPR_LISTNODE* rows;
    int16_t use_columns;
    int16_t column_level;
    int16_t use_rows;
    int16_t row_level;
};
QW_EXTERN_C_BEGIN
/* Compares two source rows by the column expression of the column level, else by the row
 * expression of the row level, else 0: -1, 0 or 1 (null first). */
int QWAPI rfCrosstabSortCmp(void* context, void* row_a, void* row_b);
QW_EXTERN_C_END
/* The window's current picture kept in RF_INSTANCE.crosstab_image (not for a nested child, not
 * when one is kept), and dropped again with the window invalidated. */
void rfCrosstabKeepImage(RF_INSTANCE* grid);
void rfCrosstabDropImage(RF_INSTANCE* grid);
/* Frees the crosstab's kept source rows and template grid (the grid goes). */
void rfCrosstabRelease(RF_INSTANCE* grid);
/* After the statement changed an attribute of an object of a dynamic crosstab: the template
 * object takes it, and so does every other copy of it, with references to the template's columns
 * pointed at the copy's own (x, and a text with an "@" key placeholder, stay each copy's). */
void rfModifyCrosstabGob(RF_INSTANCE* grid, RF_GOB* object, const char* statement);
/* After a Modify batch changed the crosstab's settings: the template takes them and the crosstab
 * is computed again. */
void rfCrosstabSettingsChanged(RF_INSTANCE* grid, RF_GOB* object);

/* ---- Crosstab definitions (crosstab_define.cpp, crosstab_generate.cpp). */
/* A crosstab text that is an expression rather than a plain name: empty, longer than 261 bytes,
 * not beginning with a letter (or a byte of 128 or more), or holding one of ( + ) * - / : % = ' "
 * outside a double-byte character. */
int rfCrosstabIsExpression(const char* text);
/* The base column name of a value: a plain name itself, the plain-name argument's first word of
 * f(x for crosstab), else "val". */
std::string rfCrosstabValueName(const char* value);
/* The header label of a value: the given text, else " " for a value without "(", else
 * "<function> of <name>" capitalised word by word (Sum Of Emp Salary). */
std::string rfCrosstabValueLabel(const char* given, const char* value);

/* Which column expression of a new definition stands where in the old one. */
typedef struct RF_CROSSTAB_MAP_ENTRY {
    int16_t matched; /* 1 */
    int16_t reserved;
    int16_t old_index;
    int16_t new_index;
} RF_CROSSTAB_MAP_ENTRY;
/* The map from a crosstab's lists before a change (its previous grid) to the lists after it;
 * the model indexes of the previous grid's columns name the new entries they become. */
typedef struct RF_CROSSTAB_MODEL {
    RF_INSTANCE* previous;
    int16_t old_rows, old_columns, old_values;
    int32_t columns_changed, values_changed, rows_changed;
    RF_CROSSTAB_MAP_ENTRY* map; /* one per new column expression, or null when nothing matched */
    int16_t map_count;
    char* columns; /* the new lists */
    char* rows;
    char* values;
} RF_CROSSTAB_MODEL;

/* The look a description brings along (RF_SYNTAX_DESC.style): the grid it was made from (its
 * colour and units the defaults, its header, detail and summary heights reused), in a crosstab
 * regeneration the model, and the fonts, backgrounds, colours, borders and heights of its texts and
 * columns (null or 0 when not given) as the object information writes them. */
typedef struct RF_SYNTAX_DESC_BACKGROUND {
    const char* mode;
    const char* color;
} RF_SYNTAX_DESC_BACKGROUND;
typedef struct RF_SYNTAX_DESC_STYLE {
    RF_INSTANCE* grid;
    const RF_CROSSTAB_MODEL* model;
    const RF_INFO_FONT* text_font;
    const RF_SYNTAX_DESC_BACKGROUND* text_background;
    const char* text_color;
    const char* text_border;
    int32_t text_height;
    const RF_INFO_FONT* column_font;
    const RF_SYNTAX_DESC_BACKGROUND* column_background;
    const char* column_color;
    int32_t column_height;
    const char* column_border;
} RF_SYNTAX_DESC_STYLE;
/* The captured look of a computed field of a description (its entry's attributes): made from the
 * column whose values it totals, written in bold when asked. */
typedef struct RF_SYNTAX_DESC_COMPUTE {
    const RF_INFO_FONT* font;
    int32_t bold;
    RF_SYNTAX_DESC_BACKGROUND background;
    const char* color;
    const char* y;
    const char* width;
    const char* height;
    const char* format;
    const char* alignment;
    const char* border;
} RF_SYNTAX_DESC_COMPUTE;

QW_EXTERN_C_BEGIN
/* A static crosstab of the grid's source rows (its kept source rows, else its own primary rows):
 * 1 with the new compiled grid (windowless; the caller keeps it as the grid's previous grid or
 * frees it), 0 without a crosstab object, lists that parse, rows, or when it does not generate.
 * More column keys than 300 columns hold: the first 300 and message 102. */
long QWAPI rfCrosstabDef(RF_INSTANCE* grid, RF_INSTANCE** made);
/* A dynamic crosstab: one template column per value over the grid's source definition. */
long QWAPI rfCrosstabDefDynamic(RF_INSTANCE* grid, RF_INSTANCE** made);
/* The same after the lists changed: the model's lists go into the crosstab object, the names of
 * surviving columns are carried over from the model's previous grid. The static form computes
 * over the source given (a grid holding the source rows). */
long QWAPI rfCrosstabModifyStatic(RF_INSTANCE* grid, RF_INSTANCE** made, RF_CROSSTAB_MODEL* model, RF_INSTANCE* source);
long QWAPI rfCrosstabModifyDynamic(RF_INSTANCE* grid, RF_INSTANCE** made, RF_CROSSTAB_MODEL* model,
                                   RF_INSTANCE* previous);
/* The model of new lists against the previous grid's crosstab, the lists parsed over the source
 * grid (the crosstab grid's source definition): null when the previous grid has no crosstab or a
 * list does not parse or is empty. Freed with rfCrosstabFreeModel. */
RF_CROSSTAB_MODEL* QWAPI rfCrosstabBuildModel(RF_INSTANCE* previous, const char* columns, const char* rows,
                                              const char* values, RF_INSTANCE* source);
void QWAPI rfCrosstabFreeModel(RF_CROSSTAB_MODEL* model);
/* The crosstab definition dialog over a crosstab grid window: 1 after OK (the crosstab defined
 * anew as a dynamic crosstab and computed from the rows it keeps), 0 when cancelled or refused
 * (no crosstab grid, message boxes suppressed, no source definition; lists that do not name the
 * source's columns after message 38). */
long QWAPI rfCrosstabDLG(HWND window);
INT_PTR QWAPI rfCrosstabDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
QW_EXTERN_C_END

/* ---- The prompt for criteria "Specify Retrieval Criteria" (criteria_dialog.cpp). */
/* One run of the dialog. */
typedef struct RF_QRY_DIALOG {
    RF_INSTANCE* grid;
    char* select;                 /* the grid's select on entry (the caller's) */
    char* result;                 /* after OK: the select with the criteria, in the grid's storage */
    HWND criteria;                /* the criteria grid's window */
    void* parent_names;           /* a nested report's parent names, or null for the retrieve's prompt */
    const RF_ARG_ROWS* arguments; /* the grid's retrieval arguments, or null */
    int accepted;
} RF_QRY_DIALOG;
/* Builds the criteria grid over the frame of the dialog: 1, or 0 when its syntax does not
 * generate or compile (the dialog then has no criteria grid). */
int rfCriteriaGridBuild(HWND dialog, RF_QRY_DIALOG* record);
/* The OK step: 1 with the new select and the kept criteria data, 0 to stay in the dialog. */
int rfCriteriaAccept(HWND dialog, RF_QRY_DIALOG* record);
/* The retrieve's prompt for the grid's select (freed here): the select with the criteria, or null
 * when cancelled. */
char* rfCriteriaPromptRun(RF_INSTANCE* grid, char* select);
QW_EXTERN_C_BEGIN
/* Runs the dialog for the grid window: the new select (in the grid's storage) after OK, null after
 * Cancel or when refused (message 37 when the select cannot take criteria); the select given is
 * freed in every case. With parent names the criteria text given is shown and the answer is a
 * copy of the criteria accepted (an empty text when there are none). */
char* QWAPI rfQryDialog(HWND window, char* select, void* parent_names, const char* criteria,
                        const RF_ARG_ROWS* arguments);
INT_PTR QWAPI rfQryDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
QW_EXTERN_C_END

/* ---- The criteria page of a host's property sheet (criteria_page.cpp). The host's record, given
 * as the lParam of the page; the page's template holds the frame static 110 where the criteria
 * grid goes. */
struct RF_CRIT_PAGE;
typedef void(QWAPI* RF_CRIT_PAGE_APPLY)(struct RF_CRIT_PAGE* page);
/* RF_CRIT_PAGE.flags */
#define RF_CRIT_PAGE_REBUILD 0x20
#define RF_CRIT_PAGE_BUILT 0x40
#define RF_CRIT_PAGE_APPLIED 0x80
typedef struct RF_CRIT_PAGE {
    HWND grid;                 /* the grid window the criteria are for */
    long help_context;
    qwstg_context* stg;        /* the host's: the criteria text handed to it is made there */
    qwstg_subpool* pool;
    RF_CRIT_PAGE_APPLY apply;  /* called with the record after an apply took the criteria */
    char* select;              /* the grid's select (the host's) */
    char** criteria;           /* where the host keeps its criteria text */
    const RF_ARG_ROWS* arguments;
    void* parent_names;        /* a nested report's parent names, or null */
    RF_QRY_DIALOG* dialog;     /* the page's run, made on first use and gone with the page window */
    uint8_t flags;             /* RF_CRIT_PAGE_* */
} RF_CRIT_PAGE;
QW_EXTERN_C_BEGIN
/* The dialog procedure of the criteria page. */
INT_PTR QWAPI RF_MTXcritDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
/* The grid's kept criteria (null without any) as the host's criteria text, in the host's storage,
 * its previous text freed; the page marked applied. Nothing when the record's window holds no
 * grid. */
void QWAPI rfInvokeCriteriaUpdate(RF_CRIT_PAGE* page);
QW_EXTERN_C_END

/* Fills this folder's rows of the evaluator's upward calls. */
void rfAuthoringEvalRows(RF_EVAL_HOOKS* rows);

#endif
