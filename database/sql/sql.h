/* The SQL text layer of the database interface: a small, forgiving analyser of SELECT texts that
 * needs no database (keyword tests, identifiers, the FROM clause as table references or outer
 * joins, the clause tails), the ANSI and escape-syntax outer-join builder that drivers call, the
 * remote-procedure request and the release of parameter lists. Vendor words come from the
 * session's driver (requests 19, 184-186). Everything allocated lives in the session's storage. */
#ifndef QW_DATABASE_SQL_SQL_H
#define QW_DATABASE_SQL_SQL_H

#include "database/dbi/dbi.h"

QW_EXTERN_C_BEGIN

#pragma pack(push, 1)
#define DBI_NAME_SIZE 129

typedef struct DBI_IDENTIFIER {
    char name[DBI_NAME_SIZE];
    char qualifier[DBI_NAME_SIZE];
    char owner[DBI_NAME_SIZE];
    const char* cursor;     /* in: the identifier; out: the first non-blank after it */
    int32_t table;          /* non-zero: a table reference (table, owner.table) */
    int32_t error;          /* 1: the text at the cursor is not an identifier */
    uint8_t spare[2];
} DBI_IDENTIFIER;

typedef struct DBI_TABLEREF {
    char table[DBI_NAME_SIZE];
    char correlation[DBI_NAME_SIZE];
    char owner[DBI_NAME_SIZE];
    int32_t join_marker;
    int32_t holdlock;
    uint8_t spare[2];
} DBI_TABLEREF;

typedef struct DBI_COLUMNREF {
    char* text;
    char table[DBI_NAME_SIZE];
    char owner[DBI_NAME_SIZE];
    int32_t ascending;
    char correlation[DBI_NAME_SIZE];
    int32_t expression;
    uint8_t spare[2];
} DBI_COLUMNREF;

typedef struct DBI_JOIN {
    char* left_column;
    char* right_column;
    char* op;
    char* outer_column;     /* the preserved side's column */
    char* generated;
    char* left_table;
    char* right_table;
    char* left_correlation;
    char* right_correlation;
    int32_t version;
    uint32_t spare[13];
    uint8_t spare_bytes[2];
} DBI_JOIN;

typedef struct DBI_PREDICATE {
    char* left;             /* the left operand (with its leading parentheses) */
    char* right;            /* the right operand */
    char connector[5];      /* "and", "or" or empty: the word after this predicate */
    char op[12];            /* the comparison operator */
    uint8_t spare[2];
} DBI_PREDICATE;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(DBI_IDENTIFIER) == 3 * 129 + 14, "identifier record");
static_assert(sizeof(DBI_TABLEREF) == 3 * 129 + 10, "table reference");
static_assert(sizeof(DBI_JOIN) == 23 * 4 + 2, "outer join record");
static_assert(sizeof(DBI_PREDICATE) == 27, "where predicate");
#endif

/* ---- keyword tests at the current position */
long QWAPI DBI_DoCompare(const char* text, const char* keyword);
long QWAPI DBI_DoCompareFirst(const char* text, const char* keyword);
long QWAPI DBI_DoCompareFirstWithSkip(const char* text, const char* keyword);

/* ---- the analyser (status 999 for a text that cannot be parsed) */
long QWAPI DBI_ParseIdentifier(DBI_SESSION* session, DBI_IDENTIFIER* identifier, const char** text);
long QWAPI DBI_ParseFrom(DBI_SESSION* session, const char* text, shlist** tables, long* correlation);
/* The select-list items (star items expanded through request 9 with the table list). */
long QWAPI DBI_ParseColList(DBI_SESSION* session, const char* text, shlist* tables, short resolve, shlist** items);
/* The GROUP BY (kind 1) or ORDER BY (kind 2) items; with arg_6 of the session 1 the scan ends at a
 * having or order met first. */
long QWAPI DBI_ParseColSubset(DBI_SESSION* session, const char* text, shlist* tables, short kind, short resolve,
                              shlist** items);
/* Frees a list of DBI_COLUMNREF records with their texts. */
long QWAPI DBI_FreeColBlkList(DBI_SESSION* session, shlist** list);
/* The predicates of the WHERE (kind 3) or HAVING (kind 4) clause; for a text that cannot be
 * parsed status 999 and the offset and length of the word at fault, the predicates read before
 * it still in the list. */
long QWAPI DBI_ParseWhere(DBI_SESSION* session, const char* text, short kind, shlist** predicates, long* error_offset,
                          long* error_length);
/* Frees a list of DBI_PREDICATE records with their texts. */
long QWAPI DBI_FreeWhereList(DBI_SESSION* session, shlist** list);
long QWAPI DBI_LookForKeyWord(DBI_SESSION* session, const char* keyword, const char* text, long* found, long* offset,
                              long* length);
long QWAPI DBI_ParseBasicSelect(DBI_SESSION* session, const char* text, const char** tail);
long QWAPI DBI_ParseKeyWords(DBI_SESSION* session, const char* text, long* flag);
long QWAPI DBI_GetColumnExpression(DBI_SESSION* session, const char* text, short item, char** expression);
long QWAPI DBI_SquishSyntax(qwstg_context* storage, qwstg_subpool* pool, const char* text, char** result);
/* Frees a table list of DBI_ParseFrom (or an outer-join list) and clears the pointer. */
long QWAPI DBI_FreePrepList(DBI_SESSION* session, shlist** list);

/* ---- column descriptions from the catalog */
/* Completes the session's column records for the SELECT text; the list, or null after a failure
 * ("Where is my column list?!" with status 999 when the session has none). The FROM entries'
 * table records (request 70) are the columns' shared table records. */
long QWAPI DBI_DescribeExtra(DBI_SESSION* session, const char* text, shlist** columns);

/* ---- the structured select descriptor */
/* SQL text of a QWSELECT descriptor (a copy of plain SQL); on an error a copy of the text with
 * status 140 and message 140 in the session. */
long QWAPI DBI_QWToSQL(const char* text, qwstg_context* storage, qwstg_subpool* pool, DBI_SESSION* session,
                       char** result);
/* The retrieval arguments: 16-bit capacity, 16-bit count, then 42-byte entries (name of at most
 * 40 characters, type code in the last byte); null without arguments or for a malformed one. */
long QWAPI DBI_QWToArgs(char* text, qwstg_context* storage, qwstg_subpool* pool, void** result);

/* ---- outer joins, remote procedures, parameter lists */
long QWAPI DBI_OuterJoinSyntax_ANSI(DBI_SESSION* session, long* style);
long QWAPI DBI_RPC_DoCall(DBI_SESSION* session, const char* procedure, shlist* parameters, void* description,
                          void* buffer, long size);
long QWAPI DBI_ReleaseInputParms(DBI_SESSION* session, shlist** parameters);

/* ---- vendors registered with the runtime: string values under HKEY_LOCAL_MACHINE's
 * "Software\Corvane\Quillenworks\9.0\Vendors", the value name the vendor's. 0, E_INVALIDARG for a
 * null or empty name, E_FAIL when the key or the texts cannot be made, else the registry's
 * answer. */
#define DBI_VENDORS_KEY "Software\\Corvane\\Quillenworks\\9.0\\Vendors"
long QWAPI DBI_RegisterVendor(const char* vendor, const char* text);
long QWAPI DBI_UnRegisterVendor(const char* vendor);

QW_EXTERN_C_END

#ifdef __cplusplus
#include "foundation/hook_table.h"

/* The registry service lies a floor above (sessions); vendor registration reaches it through these
 * rows, filled in qwcore's wiring file. Without them registering answers E_FAIL. */
#define DBI_REGISTRY_HOOKS_TABLE(X)                                                                \
    /* a string value set under a key of the root, the key made when missing (HRESULT) */         \
    X(optional, long, set_string, (HKEY root, const char* key, const char* name, const char* text)) \
    /* a value deleted under a key of the root (HRESULT) */                                        \
    X(optional, long, delete_value, (HKEY root, const char* key, const char* name))

QW_HOOK_ROWS(DBI_REGISTRY_HOOKS, DBI_REGISTRY_HOOKS_TABLE)

void dbi_install_registry_hooks(const DBI_REGISTRY_HOOKS& hooks);
/* Tests replace the whole table and put the previous one back. */
DBI_REGISTRY_HOOKS dbi_exchange_registry_hooks(const DBI_REGISTRY_HOOKS& hooks);
#endif

#endif
