/* Inside the expression folder: the built-in function vocabulary as the call parser needs it,
 * one row per name with its function code and the argument signature the parser demands.
 * The exported search table rfFunctionTable (expr.h) is derived from the same rows. */
#ifndef QW_GRID_EXPR_FUNCTIONS_H
#define QW_GRID_EXPR_FUNCTIONS_H

#include "grid/expr/expr.h"

namespace rfexpr {

/* Argument signatures of the built-in functions. */
enum Signature : uint8_t {
    SIG_S,         /* one string: unary */
    SIG_N,         /* one number: unary */
    SIG_SN,        /* string, number: binary */
    SIG_MID,       /* string, number, [number]: ternary */
    SIG_POS,       /* string, string, [number]: ternary */
    SIG_REPLACE,   /* string, number, number, string: quaternary */
    SIG_NN,        /* number, number: binary */
    SIG_D,         /* one date: unary */
    SIG_DD,        /* date, date */
    SIG_DN,        /* date, number */
    SIG_TD,        /* a time or a date: unary */
    SIG_TN,        /* time, number */
    SIG_TT,        /* time, time */
    SIG_NONE,      /* no operand */
    SIG_GETROW,    /* row-number argument, offset 0 */
    SIG_STRING,    /* any, [string format]: typed by the first */
    SIG_IF,        /* boolean, any, same type */
    SIG_SS,        /* string, string: binary (MATCH) */
    SIG_ISNULL,    /* any: typed */
    SIG_OPTNUM,    /* [number]: unary, null when absent */
    SIG_SSSS,      /* PROFILESTRING */
    SIG_SSSN,      /* PROFILEINT */
    SIG_DATE,      /* string; date; or three numbers */
    SIG_DATETIME,  /* string; or date, [time] */
    SIG_TIME,      /* string; or date */
    SIG_LOOKUP,    /* one column reference */
    SIG_CROSSTAB,  /* integer literal [, integer literal, string literal] */
    SIG_NNN,       /* RGB */
    SIG_AGGR_NUM,  /* one number, then the aggregate clauses */
    SIG_AGGR_ANY,  /* any, then the clauses; typed */
    SIG_PERCENT,   /* one number, then the clauses */
    SIG_CUMPERCENT, /* one number, then FOR only */
    SIG_RANKED,    /* returned, sort, rank, then the clauses */
    SIG_CASE,
    SIG_REJECTED   /* in the table but refused by the parser */
};

struct FunctionInfo {
    const char* name; /* upper case */
    uint16_t code;
    uint8_t signature;
    const char* help; /* the help listing's text, or null for a name without a row of its own */
};

/* The signature of a function code (every name of one code has the same). */
const FunctionInfo* functionByCode(unsigned code);

} // namespace rfexpr

#endif
