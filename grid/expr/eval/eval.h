/* Front door of grid expression evaluation: the evaluation context and the values it works with,
 * one evaluator per value kind (boolean, number, string, date and time), the value text of roots
 * and objects, the attribute evaluation of the current row, the typed comparators and the row
 * comparator, the crosstab value functions, the reference table of rebuilt grids, the calls of
 * script functions and the small multibyte text helpers the evaluators and the presentation share.
 * It reads the grid's records (grid/model) and the rows held in the definition's buffers; the row
 * operations, the presentation and the crosstab builder sit above it and are reached through the
 * hook rows below, filled by qwrfeng's wiring.
 * Evaluation never fails: a null argument, a missing row or an unknown code gives the null value
 * of the result kind (or false). Everything here is internal to qwrfeng. */
#ifndef QW_GRID_EXPR_EVAL_EVAL_H
#define QW_GRID_EXPR_EVAL_EVAL_H

#include <stddef.h>
#include <stdint.h>
#include "foundation/hook_table.h"
#include "grid/model/hooks.h"
#include "grid/model/model.h"

/* ---- The evaluation context: the grid, the definition whose primary buffer supplies the rows
 *      (row array, count, storage mode, columns), and the 0-based row being evaluated; a pass
 *      that evaluates one expression for many rows with nothing run between them may lend the
 *      context a record of what the rows share (see RF_COMPUTE_FOUND). */
struct RF_COMPUTE_FOUND;
struct RF_EVAL_CONTEXT {
    RF_INSTANCE* grid;
    RF_DEFINITION* source;
    int32_t row;
    RF_COMPUTE_FOUND* found = nullptr;
};
/* What a pass's rows share, for the next row: the computed field a name found last, and what the
 * constant texts of DATE, DATETIME, TIME, ISDATE and ISTIME parsed to in the [intl] settings of
 * the pass (a new pass reads the texts again, so a change of the settings between two passes is
 * seen). Each of those parts is good while no script function has been called since it was taken
 * (a call may change or destroy the field, or the settings). The call records of the script
 * functions the pass found are kept by what their search depends on instead (RF_KEPT_CALLS,
 * script_calls.cpp), and released with the record. */
struct RF_KEPT_CALLS;
struct RF_COMPUTE_FOUND {
    RF_COMPUTE_FOUND() = default;
    RF_COMPUTE_FOUND(const RF_COMPUTE_FOUND&) = delete;
    RF_COMPUTE_FOUND& operator=(const RF_COMPUTE_FOUND&) = delete;
    ~RF_COMPUTE_FOUND();

    const char* name = nullptr;
    const RF_EXPR_NODE* expression = nullptr;
    uint32_t calls = 0;
    /* the function nodes whose texts were parsed, with their answers (0 parsed, else refused):
     * the first parse_count entries (the others are not set, so that a pass sets up no more
     * than the counts) */
    static constexpr int kParses = 4;
    struct Parse {
        const RF_EXPR_NODE* node;
        int answer;
        PSH_TIME value;
    } parses[kParses];
    int parse_count = 0;
    uint32_t parse_calls = 0;
    RF_KEPT_CALLS* kept_calls = nullptr; /* made at the pass's first call */
};
/* The context of a row of the grid (its definition's primary buffer). */
RF_EVAL_CONTEXT rfEvalContext(RF_INSTANCE* grid, int32_t row);

/* ---- Values. Booleans 1 and 0 (no null: a comparison with a null is false); numbers doubles
 *      with RF_NULL_NUMBER as null; strings reference-counted records (RF_EXPR_STRING: count, then
 *      the text) in the grid's storage, handed to the caller with one reference, null as null;
 *      dates and times PSH_TIME records with year 0x8001 for no date and hour 255 for no time. */
inline bool rfIsNullNumber(double value) { return value == RF_NULL_NUMBER; }
/* A comparison operator's result (RF_OP_LT, LE, NE, EQ, GT, GE) on an order -1/0/1. */
inline int rfByOperator(unsigned op, int order)
{
    switch (op) {
    case RF_OP_LT: return order < 0;
    case RF_OP_LE: return order <= 0;
    case RF_OP_NE: return order != 0;
    case RF_OP_EQ: return order == 0;
    case RF_OP_GT: return order > 0;
    case RF_OP_GE: return order >= 0;
    default: return 0;
    }
}
/* A comparison operator on two numbers: false when either is null. */
inline int rfCompareNumbers(unsigned op, double a, double b)
{
    if (rfIsNullNumber(a) || rfIsNullNumber(b))
        return 0;
    return rfByOperator(op, a < b ? -1 : a > b ? 1 : 0);
}
inline bool rfHasDate(const PSH_TIME& t) { return t.year != PSH_TIME_NO_DATE; }
inline bool rfHasTime(const PSH_TIME& t) { return t.hour != PSH_TIME_NO_TIME; }
/* The cumulative-sum result of an aggregate entry: the values of rows first_row to end_row - 1. */
struct RF_CUMSUM_RECORD {
    int32_t first_row;
    int32_t end_row;
    int32_t use_count;
    double values[1];
};

/* The null date/time value (both marks). */
PSH_TIME rfNullDateTime();

/* A new string record of the text (length bytes, or the whole text for -1); null when memory ran
 * out. */
RF_EXPR_STRING* rfStringNew(RF_INSTANCE* grid, const char* text, long length = -1);
/* Another reference to the record (null passes). */
RF_EXPR_STRING* rfStringRef(RF_EXPR_STRING* string);
/* Gives one reference back; the record is freed at 0 (null passes). */
void rfStringRelease(RF_INSTANCE* grid, RF_EXPR_STRING* string);

/* The longest text an expression makes. */
#define RF_EVAL_TEXT_MAX 64000

/* ---- The evaluators. Each takes a node (null gives the null value) and a context. */
int rfExprEvalBool(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* context);
double rfExprEvalNumber(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* context);
RF_EXPR_STRING* rfExprEvalValue(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* context);
PSH_TIME rfExprEvalDateTime(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* context);
/* The text of any operand of a concatenation: numbers, booleans, dates and times formatted with
 * the grid's default masks; null for a null value or a type without text. */
RF_EXPR_STRING* rfExprValueText(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* context);
/* The 0-based index of the first CASE branch whose WHEN list matches, or 65535. */
unsigned rfCaseMatch(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* context);
/* The value of a decimal item (null when it has no double). */
double rfDecimalItemToNumber(const void* value);
/* The value of a stored item of a numeric column type (2, 10, 11, 12, 13); null otherwise. Inline:
 * a double comes back from a call through the x87 stack and memory even where SSE2 computes it,
 * and a filter or an expression reads it for every row. */
[[gnu::always_inline]] inline double rfItemValueToNumber(const void* value, int coltype)
{
    if (!value)
        return RF_NULL_NUMBER;
    switch (coltype) {
    case RF_COLTYPE_NUMBER: return *static_cast<const double*>(value);
    case RF_COLTYPE_DECIMAL: return rfDecimalItemToNumber(value);
    case RF_COLTYPE_REAL: return *static_cast<const float*>(value);
    case RF_COLTYPE_LONG: return *static_cast<const int32_t*>(value);
    case RF_COLTYPE_ULONG: return *static_cast<const uint32_t*>(value);
    default: return RF_NULL_NUMBER;
    }
}

/* Number and date roots for the grid's current row; the result is cached in the root. */
double rfEvalNumberRoot(RF_INSTANCE* grid, RF_EXPR_NODE* root);
PSH_TIME rfEvalDateRoot(RF_INSTANCE* grid, RF_EXPR_NODE* root);

/* ---- Value text. */
/* The text of a root's value for the grid's current row (the last row when the current row lies
 * beyond it), in the grid's pool: "true"/"false", numbers and dates in the default masks, a time's
 * fraction of a second after the locale's separator; an empty text for other roots. Null when
 * memory ran out. */
char* rfValueToText(RF_INSTANCE* grid, RF_EXPR_NODE* root);
/* The same for a given 0-based row. */
char* rfValueToTextAt(RF_INSTANCE* grid, RF_EXPR_NODE* root, int32_t row);
/* The display text of an object's value (a computed field's expression, a text object's text)
 * with its display format, in the grid's pool; the formatter's answer goes to *result. */
char* rfFormatValue(RF_INSTANCE* grid, RF_GOB* object, long* result);
/* Compiles a format root (code 43) for the current row and keeps the compiled form in the root;
 * "[currency]", "[shortdate]" and "[longdate]" are compiled again at every use. */
const char* rfFormatKeywordValue(RF_INSTANCE* grid, RF_EXPR_NODE* format_root);
/* An object's display format compiled for a data kind (1 string, 2 number, 3 date or datetime,
 * 5 time), kept in its format root; null when the object has no format. */
const char* rfObjectFormatMask(RF_INSTANCE* grid, RF_GOB* object, int kind);
/* Compiles a display format text for a data kind (1 string, 2 number, 3 date or datetime, 5 time)
 * in the grid's storage (free with qwstg_fee); null when memory ran out. An invalid text gives the
 * empty mask. */
char* rfCompileDisplayMask(RF_INSTANCE* grid, const char* text, int kind);
/* The grid's default compiled masks (made at first use): "[GENERAL]", "[SHORTDATE] [TIME]",
 * "[SHORTDATE]", "[TIME]". Null when memory ran out. */
const char* rfDefaultMaskNumber(RF_INSTANCE* grid);
const char* rfDefaultMaskDateTime(RF_INSTANCE* grid);
const char* rfDefaultMaskDate(RF_INSTANCE* grid);
const char* rfDefaultMaskTime(RF_INSTANCE* grid);
/* Describe's evaluate('expression', row): the text of the expression's value at the 1-based row,
 * in the grid's pool; null when the expression does not parse. */
char* rfDescribeEvaluate(RF_INSTANCE* grid, const char* expression, long row);

/* ---- Attributes of the row in the instance's eval_row. */
/* An integer attribute root (36): the value truncated, or the constant for null, converted to
 * device units along the root's axis (1 horizontal, 2 vertical) and cached. */
int32_t rfEvalNumericAttr(RF_INSTANCE* grid, RF_ATTR_VALUE* root);
/* The root's constant converted the same way, without evaluation. */
int32_t rfConvertAttrUnits(RF_INSTANCE* grid, RF_ATTR_VALUE* root);
/* A string attribute root: the text for the row in eval_row (kept in the root), the constant for
 * null, or null. */
const char* rfEvalStringAttr(RF_INSTANCE* grid, RF_ATTR_VALUE* root);
/* A pointer attribute root: the cursor to show (the grid window class's cursor when there is
 * none or it cannot be loaded); cursors are kept in the grid's cursor cache. */
HCURSOR rfEvalPointerAttr(RF_INSTANCE* grid, RF_ATTR_VALUE* root);
/* Frees the grid's cursor cache (the grid goes away). */
void rfCursorCacheFree(RF_INSTANCE* grid);
/* Marks every computed field of the grid for repainting on all rows. */
void rfInvalidateComputes(RF_INSTANCE* grid);
/* A graph object's display height for the metafile export (the object walk's callback): 0 when
 * its size-to-display flag is clear, else 1 with the height in *height. */
int rfGraphSizeToDisplayHeight(RF_INSTANCE* grid, RF_GOB* object, int32_t* height);

/* An argument descriptor {type code, second word, value, null flag} and the record rfReadIntArg
 * fills from it. */
struct RF_INT_ARG {
    uint16_t type;
    uint16_t word;
    const void* value;
    int32_t is_null;
};
struct RF_INT_ARG_OUT {
    uint16_t type;
    uint16_t word;
    int32_t is_null;
    int32_t value;
};
/* 0 with the value copied when the descriptor is a non-null LONG, INT or INTEGER; else -1. */
int rfReadIntArg(RF_INT_ARG_OUT* out, const RF_INT_ARG* argument);

/* ---- Comparators: -1, 0 or 1; a null sorts before every value and two nulls are equal. Strings
 *      compare with the locale's case-sensitive comparison (the multibyte comparison in a multibyte
 *      code page). */
int rfCmpDouble(double a, double b);
int rfCmpString(const char* a, const char* b);
int rfCmpDate(const PSH_TIME* a, const PSH_TIME* b);
int rfCmpTime(const PSH_TIME* a, const PSH_TIME* b);
int rfCmpDateTime(const PSH_TIME* a, const PSH_TIME* b);
/* Rows a and b by a key: a root (34 to 41) evaluated for each row, or a sort column key (219 to
 * 227) comparing the items; *both_null (when given) is 1 when either value was null. */
int rfCompareRows(RF_EVAL_CONTEXT* context, const RF_EXPR_NODE* key, RF_ROW* a, RF_ROW* b, int* both_null);
/* A root key (34 to 41) evaluated at a row of the primary buffer (0-based) where it stands, for a
 * sort that makes each row's value once before it moves any: a boolean (0 or 1) or number into
 * *number, a string into *text (given back with rfStringRelease; null for null), the date kinds
 * into *time. Other codes leave the three as they are. */
void rfEvalRootAtRow(RF_EVAL_CONTEXT* context, const RF_EXPR_NODE* key, int32_t row, double* number,
                     RF_EXPR_STRING** text, PSH_TIME* time);

/* ---- Script-function calls (codes 183 to 187). */
struct OT_DATA_NODE;
/* Evaluates the arguments, finds the function again (or, in a pass that lends its record, takes
 * the call record it kept, see RF_COMPUTE_FOUND) and calls it; the result value (null when no call
 * gave one) and, through call_info, the call record to release (null for a kept one). */
OT_DATA_NODE* rfExprCallFunction(const RF_EXPR_NODE* call, RF_EVAL_CONTEXT* context, void** call_info);
void rfExprCallRelease(const RF_EXPR_NODE* call, RF_EVAL_CONTEXT* context, void* call_info, OT_DATA_NODE* result);

/* ---- The reference table of a grid built from another (the crosstab builder): the column and
 *      computed-field references of each carried-over object, rewritten once to the new grid's
 *      column numbers and names. */
struct RF_REF_ENTRY {
    int32_t unused;        /* 1 free or reset, 0 in use */
    int32_t index;
    RF_GOB* object;
    const char* source_name;
    const char* new_name;
    int32_t name_column;   /* a column object: its column in the new definition (names compared) */
    int32_t new_column;    /* the number written into matching references */
    RF_EXPR_NODE* extra[2]; /* a computed field: two further roots to search */
    RF_LIST_HOLDER columns;  /* column-reference nodes found */
    RF_LIST_HOLDER computes; /* computed-field-reference nodes found */
};
struct RF_REF_TABLE {
    RF_INSTANCE* grid;   /* the new grid */
    RF_INSTANCE* source; /* the grid it is built from (the new grid's previous_grid at first) */
    qwstg_context* stg;
    qwstg_subpool* pool;
    RF_REF_ENTRY* entries;
    int32_t capacity;
    int32_t count;
};
void rfRefTableInit(RF_REF_TABLE* table, RF_INSTANCE* grid, qwstg_context* stg, qwstg_subpool* pool);
/* Records the object's references and rewrites references (both ways) against the earlier
 * entries; source_name is the object's name in the source grid (null: the same as in the new
 * grid). 1, or 0 when memory ran out. */
int rfRefTableAdd(RF_REF_TABLE* table, RF_GOB* object, RF_EXPR_NODE* extra1, RF_EXPR_NODE* extra2,
                  const char* source_name = nullptr);
void rfRefTableFree(RF_REF_TABLE* table);

/* ---- Multibyte text: decided once from the ANSI code page. */
int rfIsMultibyteCP();
size_t rfMbsCharCount(const char* text);
size_t rfCharsToBytes(const char* text, size_t chars);
char* rfStrLower(char* text);
char* rfStrUpper(char* text);
/* Changes the case of the single-byte characters among the first n bytes in place (mode: 1 upper,
 * 2 lower), stepping over double-byte pairs; answers the bytes visited. */
#define RF_CASE_UPPER 1
#define RF_CASE_LOWER 2
int32_t rfStrCaseN(char* text, int32_t n, int mode);
int32_t rfStrLowerN(char* text, int32_t n);
int32_t rfStrUpperN(char* text, int32_t n);
/* The whole characters within the first n bytes (a pair counts when its trail byte lies within
 * them; a lead byte before the terminator is no character); 0 for null. */
size_t rfBytesToChars(const char* text, size_t n);

/* ---- Calls up to the folders above (filled by qwrfeng's wiring). Without a required row the
 *      values that need it are null; the optional rows have a plain answer of their own. */
#define RF_EVAL_HOOKS_TABLE(X)                                                                     \
    /* Rows (grid/data): the value an item slot holds, fetched from the disk storage in disk  \
     * mode, and its release. Without them no item can be read (every column is null). */        \
    X(required, void*, item_fetch, (RF_INSTANCE * grid, int column, int mode, RF_ITEM_SLOT slot))  \
    X(required, int, item_release, (RF_INSTANCE * grid, int column, int mode, void* value))        \
    /* Aggregates: recomputes the all-rows and page results of a grid marked dirty; without it  \
     * the results stay as they are. */                                                          \
    X(optional, void, aggregates_recalc, (RF_INSTANCE * grid))                                     \
    /* Item text (grid/data): MATCH's pattern compiled in the context, freed with qwstg_fee; null  \
     * when it does not compile. Without it MATCH is false. */                                    \
    X(required, void*, compile_regexp, (qwstg_context * stg, const char* pattern))                \
    /* Presentation (grid/view): the in-place edit control's text (new, in the grid's pool) or  \
     * null; without it there is no edit control. */                                             \
    X(optional, char*, edit_text, (RF_INSTANCE * grid))                                            \
    /* Presentation: the code-table display value, or the display-format text, of a row's item \
     * into out (size bytes). */                                                                  \
    X(required, void, display_value_of_item,                                                       \
      (RF_INSTANCE * grid, char* out, size_t size, int32_t row, int column))                     \
    X(required, void, format_item_for_display,                                                     \
      (RF_INSTANCE * grid, char* out, size_t size, int32_t row, int column))                     \
    /* Presentation: a distance in the grid's units in device units along the horizontal and   \
     * the vertical axis. */                                                                      \
    X(required, int32_t, units_to_device_x, (RF_INSTANCE * grid, int32_t distance))                \
    X(required, int32_t, units_to_device_y, (RF_INSTANCE * grid, int32_t distance))                \
    /* Presentation: marks an object for repainting on a row (-1 all rows); without it nothing \
     * is painted anyway. */                                                                     \
    X(optional, void, invalidate_object, (RF_INSTANCE * grid, RF_GOB * object, int32_t row))      \
    /* Presentation: the physical page printed or previewed now (from 1; absolute: never          \
     * restarting), and the pages up to the end of the page record that holds a row (-1: all);    \
     * 0 without a page table. Without them a printed or previewed grid counts one page. */        \
    X(optional, int32_t, print_page, (RF_INSTANCE * grid, int absolute))                           \
    X(optional, int32_t, print_page_count, (RF_INSTANCE * grid, int32_t row))                      \
    /* Presentation: the horizontal page previewed or printed now (from 1), and the horizontal     \
     * pages of the report in *count; both 1 outside print preview and the printer's layout.      \
     * Without it a report has one page across. */                                                \
    X(optional, int32_t, page_across, (RF_INSTANCE * grid, int32_t * count))                      \
    /* Presentation: a row height of a line record (device units, measured at the zoom of the    \
     * layout) in the grid's units at the zoom in force, measured for the printer while a print  \
     * job runs. */                                                                               \
    X(optional, int32_t, row_height_in_units, (RF_INSTANCE * grid, int32_t height))               \
    /* Crosstab builder (grid/authoring): is the column in the value group; does it carry the \
     * header text at the level. */                                                               \
    X(required, int, crosstab_in_group, (RF_INSTANCE * grid, int column, int group))               \
    X(required, int, crosstab_header_matches,                                                      \
      (RF_INSTANCE * grid, int column, int group, int level, const char* text))
QW_HOOK_ROWS(RF_EVAL_HOOKS, RF_EVAL_HOOKS_TABLE)

void rfEvalInstallHooks(const RF_EVAL_HOOKS& rows);
RF_EVAL_HOOKS rfEvalExchangeHooks(const RF_EVAL_HOOKS& rows);
const RF_EVAL_HOOKS& rfEvalHooks();

/* Fills the object model's row of Describe's evaluate(). */
void rfEvalModelRows(RF_MODEL_HOOKS* rows);

#endif
