/* Front door of grid authoring support. So far: crosstabs (their retrieve, computation, rebuild
 * and Modify, and the picture kept while they are rebuilt), the crosstab columns' tests that the
 * crosstab value functions ask (is a column in a value group, does it stand under a header text), and the rows
 * this folder fills in the evaluator's table of upward calls, the text helper the presentation
 * shares (rfStrReplaceChar), the default retrieval arguments (rfDefaultArgs) and grid syntax
 * generated from a column description (rfSyntaxFromDesc), both exported.
 * Relies on the object model and the database interface. */
#ifndef QW_GRID_AUTHORING_AUTHORING_H
#define QW_GRID_AUTHORING_AUTHORING_H

#include <stdint.h>
#include <windows.h>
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
 * arguments its argument clause. Only the tabular layout is generated, and only for a
 * description without a style header or captured attributes; anything else is refused. */
char* QWAPI rfSyntaxFromDesc(qwstg_context* stg, qwstg_subpool* result_pool, const RF_SYNTAX_DESC* description,
                             const char* source, const RF_ARG_ROWS* arguments, const char* style, char* error);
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
} RF_INFO_CONTEXT;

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

/* Fills this folder's rows of the evaluator's upward calls. */
void rfAuthoringEvalRows(RF_EVAL_HOOKS* rows);

#endif
