/* Front door of the grid expressions: the expression tree records (RF_EXPR_NODE and its layout
 * families), the node codes and result types, the parse context with the column types and the
 * retrieval-argument lists it names, the parser, the tree operations (copy, compare, free,
 * search) and the walk that moves aggregates into their scope lists. Every attribute value of a
 * grid is the root of such a tree, so the syntax compiler and Modify build them only through this
 * header. The expressions know nothing of the grid's records: the grid model builds a grid's parse
 * context and names its aggregate scope lists (grid/model/model.h).
 * Relies on the runtime foundation (storage contexts, hashes, lists) and the tokenizer of the
 * foundation services.
 * Everything here is internal to qwrfeng (plain C++ functions, no exports). */
#ifndef QW_GRID_EXPR_EXPR_H
#define QW_GRID_EXPR_EXPR_H

#include <stddef.h>
#include <stdint.h>
#include "foundation/foundation.h"
#include "foundation/services.h"

struct obthis;

/* ---- Result types of a node (RF_EXPR_TYPE). 2 and 4 are never produced. */
enum RF_EXPR_TYPE : uint16_t {
    RF_TYPE_STRING = 0,
    RF_TYPE_NUMBER = 1,
    RF_TYPE_BOOLEAN = 3,
    RF_TYPE_TIME = 5,
    RF_TYPE_DATE = 6, /* date and datetime */
    RF_TYPE_BITMAP = 7,
    RF_TYPE_UNKNOWN = 8
};

/* ---- Node codes (0 to 276). Built-in functions keep their function-table codes; the parser turns
 *      several of them into typed variants by the fixed offsets below. */
enum RF_EXPR_CODE : uint16_t {
    RF_OP_LT = 0, RF_OP_LE = 1, RF_OP_NE = 2, RF_OP_EQ = 3, RF_OP_GT = 4, RF_OP_GE = 5,
    RF_CMP_STRING_OFFSET = 6, RF_CMP_TIME_OFFSET = 12, RF_CMP_DATE_OFFSET = 18,
    RF_COL_NUMBER = 24, RF_COL_STRING = 25, RF_COL_DATE = 26, RF_COL_TIME = 27, RF_COL_DATETIME = 28,
    RF_CONST_NUMBER = 29, RF_CONST_STRING = 30,
    RF_CONST_DATE = 31, RF_CONST_TIME = 32, RF_CONST_DATETIME = 33,
    RF_ROOT_BOOLEAN = 34, RF_ROOT_NUMBER = 35, RF_ROOT_INTEGER = 36, RF_ROOT_STRING = 37,
    RF_ROOT_STRING_CONST = 38, RF_ROOT_DATE = 39, RF_ROOT_TIME = 40, RF_ROOT_DATETIME = 41,
    RF_ROOT_BITMAP = 42, RF_ROOT_FORMAT = 43,
    RF_OP_AND = 44, RF_OP_OR = 45, RF_OP_NOT = 46, RF_OP_NEG = 47,
    RF_OP_MUL = 48, RF_OP_ADD = 49, RF_OP_SUB = 50, RF_OP_DIV = 51,
    RF_FN_PERCENT = 52, RF_FN_SUM = 53, RF_FN_AVG = 54, RF_FN_COUNT = 55, RF_FN_CUMSUM = 59,
    RF_FN_CUMCOUNT = 60, RF_FN_CUMAVG = 61, RF_FN_CUMPERCENT = 62, RF_FN_CUMMAX = 63, RF_FN_CUMMIN = 67,
    RF_FN_FIRST = 71, RF_FN_LAST = 75, RF_FN_PREVIOUS = 79, RF_FN_MAX = 83, RF_FN_MIN = 87,
    RF_AGGR_RESULT = 91,
    RF_OP_CONCAT = 94,
    RF_FN_STRING = 139, RF_FN_STRING_DATE = 140, RF_FN_STRING_TIME = 141, RF_FN_STRING_STRING = 180,
    RF_FN_IF = 143, RF_FN_IF_STRING = 144, RF_FN_IF_BITMAP = 145, RF_FN_IF_DATE = 202, RF_FN_IF_TIME = 203,
    RF_FN_GETROW = 148, RF_FN_ISNULL = 151, RF_FN_ISNULL_STRING = 152, RF_FN_ISNULL_DATE = 153,
    RF_OP_POWER = 159,
    RF_FN_DATE = 160, RF_FN_DATETIME = 161, RF_FN_TIME = 162,
    RF_CUMSUM_RESULT = 170, RF_FN_STDEV = 171, RF_FN_VARP = 174,
    RF_ANY_ROOT = 175, /* wanted kind only: a root of the expression's own type */
    RF_FN_DATE_OF_DATETIME = 176, RF_FN_DATE_YMD = 177, RF_FN_TIME_OF_DATETIME = 178,
    RF_FN_DATETIME_DATE_TIME = 179,
    RF_EXPR_LIST = 182,
    RF_SCRIPT_STRING = 183, RF_SCRIPT_DATE = 184, RF_SCRIPT_NUMBER = 185, RF_SCRIPT_BOOLEAN = 186,
    RF_SCRIPT_TIME = 187,
    RF_FN_LOOKUPDISPLAY = 189,
    RF_FN_CROSSTABSUM = 191, RF_FN_CROSSTABAVG = 192, RF_FN_CROSSTABCOUNT = 193,
    RF_FN_CROSSTABMIN = 194, RF_FN_CROSSTABMAX = 198,
    RF_COMPUTE_NUMBER = 204, RF_COMPUTE_STRING = 205, RF_COMPUTE_DATE = 206, RF_COMPUTE_TIME = 207,
    RF_FN_LARGE = 209, RF_FN_SMALL = 213, RF_FN_MEDIAN = 217, RF_FN_MODE = 218,
    RF_SORT_KEY_FIRST = 219, RF_SORT_KEY_LAST = 227,
    RF_FN_CROSSTABSUM3 = 228, RF_FN_CROSSTABAVG3 = 229, RF_FN_CROSSTABCOUNT3 = 230,
    RF_FN_CROSSTABMIN3 = 231, RF_FN_CROSSTABMAX3 = 235,
    RF_ARG_NUMBER = 239, RF_ARG_STRING = 240, RF_ARG_DATE = 241, RF_ARG_TIME = 242,
    RF_ROOT_EMPTY = 247,
    RF_OP_LIKE = 248, RF_OP_IN = 249, RF_VALUE_LIST = 250, RF_OP_IN_STRING = 251,
    RF_OP_IN_DATE = 252, RF_OP_IN_TIME = 253,
    RF_OP_BETWEEN = 254, RF_OP_BETWEEN_STRING = 255, RF_OP_BETWEEN_DATE = 256,
    RF_OP_BETWEEN_TIME = 257,
    RF_CASE_NUMBER = 258, RF_CASE_STRING = 259, RF_CASE_DATE = 260, RF_CASE_TIME = 261,
    RF_WHEN_RANGE = 262, RF_WHEN_IS_EQ = 263, RF_WHEN_IS_GE = 264, RF_WHEN_IS_GT = 265,
    RF_WHEN_IS_LE = 266, RF_WHEN_IS_LT = 267, RF_WHEN_IS_NE = 268,
    RF_FN_CURRENTROW = 270, RF_STRCOL_EQ_CONST = 271,
    RF_MAX_CODE = 276
};

/* The share count of an attribute root (RF_EXPR_ROOT::shared) that no release brings down: a
 * root some slots hold without counting themselves, or one held by more slots than the count
 * keeps, stays until the definition goes. */
#define RF_ROOT_KEPT 0xFFFFu

/* Bit 15 of a node's flag word: a root kept out of the definition's shared roots (and a computed
 * field whose root carries it cannot be referenced by name). */
#define RF_EXPR_FLAG_UNSHARED 0x8000u

/* Aggregate scopes (the scope word of an aggregate); 0 and up is the group level minus one. */
#define RF_SCOPE_ALL (-1)
#define RF_SCOPE_PAGE (-2)
#define RF_SCOPE_OBJECT (-3) /* graph, crosstab or object */

/* The null number of expression values: the largest finite double. */
#define RF_NULL_NUMBER 1.7976931348623157e308

/* ---- Node records. Every node starts with its 16-bit code and flag word; 32-bit fields sit on
 *      4-byte boundaries and doubles too (the sizes are those used when copying and storing). */
#pragma pack(push, 4)

struct RF_EXPR_NODE {
    uint16_t code;
    uint16_t flags;
};

struct RF_EXPR_BINARY { uint16_t code, flags; RF_EXPR_NODE* left; RF_EXPR_NODE* right; };
struct RF_EXPR_UNARY { uint16_t code, flags; RF_EXPR_NODE* operand; };
struct RF_EXPR_TERNARY { uint16_t code, flags; RF_EXPR_NODE* op[3]; };
struct RF_EXPR_QUATERNARY { uint16_t code, flags; RF_EXPR_NODE* op[4]; };

/* A reference-counted string record, the form of tokenizer tokens: count, then the text. */
typedef SH_TOKEN RF_EXPR_STRING;

struct RF_EXPR_NUMBER { uint16_t code, flags; double value; };
struct RF_EXPR_STRCONST { uint16_t code, flags; RF_EXPR_STRING* string; };
struct RF_EXPR_DATETIME { uint16_t code, flags; PSH_TIME value; };
struct RF_EXPR_COLREF { uint16_t code, flags; uint16_t column; uint16_t original; int16_t row_offset; };
struct RF_EXPR_COMPREF { uint16_t code, flags; char* name; uint16_t word; };
struct RF_EXPR_ARGREF { uint16_t code, flags; int16_t index; };
struct RF_EXPR_ROWARG { uint16_t code, flags; int16_t row_offset; };

/* The DISTINCT clause of an aggregate: count, then entries {expression, its type}. */
struct RF_DISTINCT_ENTRY { RF_EXPR_NODE* expr; uint16_t type; uint16_t unused; };
struct RF_DISTINCT_LIST { uint16_t count; uint16_t unused; RF_DISTINCT_ENTRY entries[1]; };

struct RF_EXPR_AGGREGATE { uint16_t code, flags; RF_EXPR_NODE* arg; RF_DISTINCT_LIST* distinct; int16_t scope; };
struct RF_EXPR_RANKED {
    uint16_t code, flags;
    RF_EXPR_NODE* returned;
    RF_DISTINCT_LIST* distinct;
    int16_t scope;
    RF_EXPR_NODE* sort;
    RF_EXPR_NODE* rank;
};
struct RF_EXPR_AGGREF { uint16_t code, flags; uint16_t scope; uint16_t slot; };
struct RF_EXPR_XTAB_SHORT { uint16_t code, flags; uint16_t group; int16_t row_offset; };
struct RF_EXPR_XTAB_LONG {
    uint16_t code, flags;
    uint16_t group;
    uint16_t level;
    char* header;
    int16_t row_offset;
};
struct RF_EXPR_VALUELIST { uint16_t code, flags; uint16_t count; uint16_t type; RF_EXPR_NODE* items[1]; };
struct RF_EXPR_LISTNODE { uint16_t code, flags; char* text; int16_t count; RF_EXPR_NODE* items[1]; };
struct RF_EXPR_CALL { uint16_t code, flags; char* name; int16_t count; RF_EXPR_NODE* args[1]; };
struct RF_EXPR_CASE_BRANCH { RF_EXPR_NODE* when; RF_EXPR_NODE* result; };
struct RF_EXPR_CASE {
    uint16_t code, flags;
    RF_EXPR_NODE* tested;
    RF_EXPR_NODE* else_result;
    uint16_t count;
    uint16_t tested_type;
    RF_EXPR_CASE_BRANCH branches[1];
};
struct RF_EXPR_SORTKEY { uint16_t code, flags; uint32_t unused; RF_EXPR_NODE* column; uint8_t zero[28]; };

/* Roots. */
struct RF_EXPR_ROOT_BOOL {
    uint16_t code, flags;
    char* text;
    RF_EXPR_NODE* expr;
    uint16_t dynamic;
    uint16_t cached;
    uint16_t constant;
};
struct RF_EXPR_ROOT_NUMBER {
    uint16_t code, flags;
    char* text;
    RF_EXPR_NODE* expr;
    uint16_t dynamic;
    uint16_t unused16;
    uint32_t unused32;
    double cached;
    double constant;
};
struct RF_EXPR_ROOT_DATE {
    uint16_t code, flags;
    char* text;
    RF_EXPR_NODE* expr;
    uint16_t dynamic;
    PSH_TIME cached;
    PSH_TIME constant;
};
struct RF_EXPR_ROOT_BITMAP { uint16_t code, flags; char* text; RF_EXPR_NODE* expr; void* owned; };

/* The roots that attribute values are made of (codes 36, 37, 38, 43): the attribute value record
 * RF_ATTR_VALUE. 36 keeps numbers (cached device value, design constant, unit axis); 37, 38 and 43
 * keep texts (the last evaluated copy and the constant). */
struct RF_EXPR_ROOT {
    uint16_t code, flags;
    char* text;
    RF_EXPR_NODE* expr;
    uint16_t dynamic;
    uint16_t shared; /* how many slots hold it besides one (RF_ROOT_KEPT: kept for good) */
    union {
        int32_t value;
        char* cached_text;
    };
    union {
        int32_t raw_value;
        char* constant_text;
    };
    uint16_t axis; /* 36: 1 horizontal, 2 vertical; 38: the byte compared by equality; 43: data type */
};
typedef RF_EXPR_ROOT RF_ATTR_VALUE;

#pragma pack(pop)

static_assert(sizeof(RF_EXPR_BINARY) == 12 && sizeof(RF_EXPR_UNARY) == 8, "operator nodes");
static_assert(sizeof(RF_EXPR_TERNARY) == 16 && sizeof(RF_EXPR_QUATERNARY) == 20, "operator nodes");
static_assert(sizeof(RF_EXPR_NUMBER) == 12 && offsetof(RF_EXPR_NUMBER, value) == 4, "number constant");
static_assert(sizeof(RF_EXPR_STRCONST) == 8 && sizeof(RF_EXPR_DATETIME) == 16, "constants");
static_assert(sizeof(RF_EXPR_COLREF) == 10 && offsetof(RF_EXPR_COLREF, row_offset) == 8, "column reference");
static_assert(sizeof(RF_EXPR_COMPREF) == 12 && sizeof(RF_EXPR_ARGREF) == 6 && sizeof(RF_EXPR_ROWARG) == 6,
              "references");
static_assert(sizeof(RF_EXPR_AGGREGATE) == 16 && offsetof(RF_EXPR_AGGREGATE, scope) == 12, "aggregate");
static_assert(sizeof(RF_EXPR_RANKED) == 24 && offsetof(RF_EXPR_RANKED, rank) == 20, "ranked aggregate");
static_assert(sizeof(RF_EXPR_AGGREF) == 8 && sizeof(RF_EXPR_XTAB_SHORT) == 8, "references");
static_assert(sizeof(RF_EXPR_XTAB_LONG) == 16 && offsetof(RF_EXPR_XTAB_LONG, row_offset) == 12, "crosstab value");
static_assert(offsetof(RF_EXPR_VALUELIST, items) == 8 && offsetof(RF_EXPR_LISTNODE, items) == 12 &&
                  offsetof(RF_EXPR_CALL, args) == 12 && offsetof(RF_EXPR_CASE, branches) == 16,
              "list headers");
static_assert(sizeof(RF_EXPR_SORTKEY) == 40 && offsetof(RF_EXPR_SORTKEY, column) == 8, "sort column key");
static_assert(offsetof(RF_DISTINCT_LIST, entries) == 4 && sizeof(RF_DISTINCT_ENTRY) == 8, "distinct list");
static_assert(sizeof(RF_EXPR_ROOT_BOOL) == 20 && offsetof(RF_EXPR_ROOT_BOOL, constant) == 16, "root 34");
static_assert(sizeof(RF_EXPR_ROOT_NUMBER) == 36 && offsetof(RF_EXPR_ROOT_NUMBER, cached) == 20 &&
                  offsetof(RF_EXPR_ROOT_NUMBER, constant) == 28,
              "root 35");
static_assert(sizeof(RF_EXPR_ROOT) == 28 && offsetof(RF_EXPR_ROOT, dynamic) == 12 &&
                  offsetof(RF_EXPR_ROOT, shared) == 14 && offsetof(RF_EXPR_ROOT, value) == 16 &&
                  offsetof(RF_EXPR_ROOT, raw_value) == 20 && offsetof(RF_EXPR_ROOT, axis) == 24,
              "roots 36 to 38 and 43: the attribute value");
static_assert(sizeof(RF_EXPR_ROOT_DATE) == 40 && offsetof(RF_EXPR_ROOT_DATE, cached) == 16 &&
                  offsetof(RF_EXPR_ROOT_DATE, constant) == 28,
              "roots 39 to 41");
static_assert(sizeof(RF_EXPR_ROOT_BITMAP) == 16, "root 42");

/* ---- Packed tables that the grid code walks. */
#pragma pack(push, 1)
/* Sort keys: 16-bit count, then {root, descending flag} entries of 5 bytes. */
struct RF_SORT_KEY { RF_EXPR_NODE* root; uint8_t descending; };
struct RF_SORT_KEYS { uint16_t count; RF_SORT_KEY keys[1]; };
#pragma pack(pop)
static_assert(sizeof(RF_SORT_KEY) == 5 && offsetof(RF_SORT_KEYS, keys) == 2, "sort-key list");

/* Aggregate list of one scope holder: count, no-sharing flag, the aggregate nodes by slot. */
struct RF_AGGR_LIST {
    uint16_t count;
    uint16_t no_sharing;
    RF_EXPR_NODE* entries[1];
};
static_assert(offsetof(RF_AGGR_LIST, entries) == 4, "aggregate list");

/* ---- The parse context of a grid. */
/* ---- Column types (RF_COLTYPE). 8 also counts as a blob. */
enum RF_COLTYPE : uint8_t {
    RF_COLTYPE_CHAR = 1,
    RF_COLTYPE_NUMBER = 2,
    RF_COLTYPE_DATETIME = 3,
    RF_COLTYPE_DATE = 4,
    RF_COLTYPE_TIME = 5,
    RF_COLTYPE_TIMESTAMP = 6,
    RF_COLTYPE_BLOB = 7,
    RF_COLTYPE_BLOB_UNTYPED = 8, /* a column declared without a type text */
    RF_COLTYPE_DECIMAL = 10,
    RF_COLTYPE_REAL = 11,
    RF_COLTYPE_LONG = 12,
    RF_COLTYPE_ULONG = 13
};

/* Declared retrieval arguments: 16-bit count, then 8-byte entries. Types: 1 string, 2 number,
 * 3 datetime, 4 date, 5 time. */
#pragma pack(push, 2)
struct RF_ARG_DECL {
    char* name;
    uint16_t type;
    uint16_t array;
};
struct RF_ARG_LIST {
    uint16_t count;
    RF_ARG_DECL entries[1];
};
#pragma pack(pop)
static_assert(sizeof(RF_ARG_DECL) == 8 && offsetof(RF_ARG_LIST, entries) == 2, "argument declarations");

#define RF_ARG_TYPE_STRING 1
#define RF_ARG_TYPE_NUMBER 2
#define RF_ARG_TYPE_DATETIME 3
#define RF_ARG_TYPE_DATE 4
#define RF_ARG_TYPE_TIME 5

/* The entries of a packed argument list. */
inline RF_ARG_DECL* rfArgEntries(RF_ARG_LIST* list) { return list->entries; }
inline const RF_ARG_DECL* rfArgEntries(const RF_ARG_LIST* list) { return list->entries; }

struct RF_EXPR_COLUMN_ENTRY {
    uint8_t coltype;    /* RF_COLTYPE */
    uint8_t referenced; /* set when an expression names the column */
    char* name;         /* lower-cased, or null */
    int32_t column;
    int32_t width;
};

/* Compile-time computed fields (the objects do not exist yet while a grid is compiled). */
struct RF_EXPR_COMPUTE_ENTRY {
    char* name;           /* lower-cased */
    uint16_t kind;        /* 2: computed field */
    uint16_t result_kind; /* 1 string, 3 date or datetime, 5 time, other number */
};

/* The alternative argument table of a grid without an argument list. */
struct RF_EXPR_ALT_ARG {
    char* name;
    uint8_t type; /* 1 number; 2, 3, 4, 6, 8, 10 string; 5, 7 date; 9 time */
};

/* The root of the computed field of a (lower-cased) name in the context's name index, or null
 * when the name is no computed field there. */
typedef const RF_EXPR_NODE* (*RF_EXPR_COMPUTE_ROOT_FN)(shhash* name_index, const char* name);

struct RF_EXPR_CONTEXT {
    qwstg_context* stg;
    qwstg_subpool* pool;
    obthis* session;
    const char* text;     /* the text being parsed */
    int32_t width;        /* display width of the last parsed expression */
    int32_t column_count; /* columns + 1 */
    int32_t group_levels;
    uint8_t result_kind;  /* of the last parse: 2 number, 5 time, 3 date, 1 otherwise */
    shhash* column_hash;  /* lower-cased column name -> RF_EXPR_COLUMN_ENTRY */
    shhash* object_table; /* the grid's name index, or null */
    RF_EXPR_COMPUTE_ROOT_FN compute_root; /* reads object_table */
    shhash* compute_table; /* name -> RF_EXPR_COMPUTE_ENTRY while compiling */
    RF_ARG_LIST* args;    /* the definition's declared retrieval arguments */
    RF_EXPR_ALT_ARG* alt_args;
    int32_t alt_arg_count;
    RF_EXPR_COLUMN_ENTRY* columns; /* indexed by column number (entry 0 unused) */
    /* Set while parsing text an end user typed or a page posted (the sort and filter dialogs,
     * unless the application allows more; a posted sort; the post-back's key lookup): calls of
     * script functions and of PROFILEINT, PROFILESTRING and DESCRIBE are refused with
     * "Expression is not valid.", so such text cannot run the application's code, read its files,
     * or reach an Evaluate whose own text would be parsed without these rules. */
    uint8_t user_text;
};

/* ---- Parser messages (the grid engine's string table entries that the parser reports). */
enum RF_EXPR_MESSAGE : uint16_t {
    RF_MSG_GROUP_LEVEL = 3,
    RF_MSG_INVALID = 8,
    RF_MSG_PAREN_AFTER_NAME = 11,
    RF_MSG_IF_TYPES = 12,
    RF_MSG_CLOSE_AFTER_FUNCTION = 13,
    RF_MSG_INVALID_ARGUMENT = 14,
    RF_MSG_STACK = 15,
    RF_MSG_INVALID_17 = 17,
    RF_MSG_MISSING_PAREN = 18,
    RF_MSG_OPERAND_UNDERFLOW = 19,
    RF_MSG_OPERATOR_UNDERFLOW = 20,
    RF_MSG_PRECEDENCE = 21,
    RF_MSG_COMMA = 22,
    RF_MSG_EXPECT_BOOLEAN = 23,
    RF_MSG_EXPECT_DATETIME = 24,
    RF_MSG_EXPECT_NUMBER = 25,
    RF_MSG_EXPECT_STRING = 26,
    RF_MSG_EXPECT_TIME = 27,
    RF_MSG_EXPECT_BITMAP = 29,
    RF_MSG_COLUMN_NUMBER = 31,
    RF_MSG_NESTED_AGGREGATE = 35,
    RF_MSG_CROSSTAB_PERCENT = 36,
    RF_MSG_TYPES_MATCH = 109
};
/* The text of a parser message, or null for an id the parser does not use. */
const char* rfExprMessageText(unsigned id);

/* Size of a parser message buffer: 255 characters and the terminator. */
#define RF_EXPR_MESSAGE_SIZE 256

/* ---- Node facts. */
RF_EXPR_TYPE rfExprNodeType(const RF_EXPR_NODE* node);
size_t rfExprNodeSize(const RF_EXPR_NODE* node);
int32_t rfExprWidth(const RF_EXPR_CONTEXT* context, const RF_EXPR_NODE* node);
/* 1 for the root codes 34 to 43 and 247. */
int rfExprIsRoot(const RF_EXPR_NODE* node);

/* ---- Parser. */
/* Parses the context's text; the first error text goes to message (at most 255 characters,
 * always terminated, "" when there is none). Null on error and for an empty expression. */
RF_EXPR_NODE* rfExprParse(RF_EXPR_CONTEXT* context, unsigned wanted_kind, int constant_form, char* message);
/* Sort keys of the context's text; see the lenient flag's meaning in parser.cpp. */
RF_SORT_KEYS* rfExprParseSortKeys(RF_EXPR_CONTEXT* context, int lenient);
/* The root of a plain reference to one column, or null for a type without one. */
RF_EXPR_NODE* rfExprParseColumnNumber(RF_EXPR_CONTEXT* context, int column);
/* An empty root of the given code with a copy of the context's text. */
RF_EXPR_NODE* rfExprParseSpecial(RF_EXPR_CONTEXT* context, unsigned code);

/* The value of a date (kind 15), time (16) or datetime (17) token text of the tokenizer. */
void rfExprDateTimeValue(const char* text, int token_kind, PSH_TIME* value);

/* ---- Tree operations. */
RF_EXPR_NODE* rfExprCopy(qwstg_context* stg, qwstg_subpool* pool, const RF_EXPR_NODE* node, const char* substitute);
RF_EXPR_NODE* rfExprCopyShallow(qwstg_context* stg, qwstg_subpool* pool, const RF_EXPR_NODE* node);
void rfExprSetRowOffset(RF_EXPR_NODE* node, int value);
void rfExprFree(qwstg_context* stg, RF_EXPR_NODE* node);
int rfExprHasAggregate(const RF_EXPR_NODE* node);
/* 1 when test answers non-zero for a node of the tree (the search stops there), else 0. */
int rfExprAnyNode(const RF_EXPR_NODE* node, int (*test)(void* arg, const RF_EXPR_NODE* node), void* arg);
int rfExprEqual(const RF_EXPR_NODE* a, const RF_EXPR_NODE* b);

/* A list holder of the collectors: the list is appended to (node pointers, or new texts). */
struct RF_LIST_HOLDER {
    qwstg_context* stg;
    qwstg_subpool* pool;
    shlist* list;
};
void rfExprCollectColumnRefs(RF_LIST_HOLDER* holder, RF_EXPR_NODE* node);
void rfExprCollectComputeRefs(RF_LIST_HOLDER* holder, RF_EXPR_NODE* node);
void rfExprCollectCrosstabAggr(RF_LIST_HOLDER* holder, RF_EXPR_NODE* node);
void rfExprCollectFunctions(RF_LIST_HOLDER* holder, RF_EXPR_NODE* node);

/* ---- Aggregates: moves every aggregate of the tree into its scope's list (grown in stg and pool)
 *      and puts a result reference in its place. list_of answers the address of a scope's list
 *      pointer, or null when the scope has no list holder. Answers 1, or 0 when memory ran out or a
 *      scope had no holder. */
typedef RF_AGGR_LIST** (*RF_AGGR_SCOPE_FN)(void* data, int scope);
int rfExprMoveAggregates(qwstg_context* stg, qwstg_subpool* pool, RF_EXPR_NODE* root,
                         RF_AGGR_SCOPE_FN list_of, void* data);

/* ---- Keyword tables: sorted rows {name, 16-bit id}, 6 bytes packed, searched without regard to
 *      case (_mbsicmp under a multibyte code page, else _stricmp). The grid syntax's keyword tables
 *      and the function name table are all of this form. */
#pragma pack(push, 2)
struct RF_KEYWORD {
    const char* name;
    uint16_t id;
};
#pragma pack(pop)
static_assert(sizeof(RF_KEYWORD) == 6, "keyword table row");
#define RF_KEYWORD_NONE 0xFFFFu

QW_EXTERN_C_BEGIN
/* The id of text in the sorted table of count rows, or 0xFFFF when it is not there. */
unsigned short QWAPI rfKeywordLookup(const char* text, const RF_KEYWORD* table, unsigned count);
QW_EXTERN_C_END

/* The function name table: 119 rows {upper-case name, function code} in ascending order. */
extern const RF_KEYWORD* const rfFunctionTable;
extern const unsigned rfFunctionTableCount;
/* The help listing of the functions: 108 rows {call form, function code} in the vocabulary's
 * order; the aggregates' texts hold one %s for the scope word. */
extern const RF_KEYWORD* const rfFunctionHelpTable;
extern const unsigned rfFunctionHelpTableCount;

#endif
