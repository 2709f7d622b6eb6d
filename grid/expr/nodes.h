/* Inside the expression folder: the node-code table (layout family and result type of each of the
 * 277 codes, written once as ranges) and the child walk that every tree operation shares.
 * Relies on the node records of grid/expr/expr.h only. */
#ifndef QW_GRID_EXPR_NODES_H
#define QW_GRID_EXPR_NODES_H

#include "grid/expr/expr.h"

namespace rfexpr {

enum Family : uint8_t {
    FAM_UNUSED,
    FAM_BINARY,
    FAM_UNARY,
    FAM_TERNARY,
    FAM_QUATERNARY,
    FAM_NONE, /* no operand */
    FAM_NUMBER,
    FAM_STRING,
    FAM_DATETIME,
    FAM_COLREF,
    FAM_COMPREF,
    FAM_ARGREF,
    FAM_ROWARG,
    FAM_AGGR,
    FAM_RANKED,
    FAM_AGGREF,
    FAM_XTAB_SHORT,
    FAM_XTAB_LONG,
    FAM_VALUELIST,
    FAM_EXPRLIST,
    FAM_CALL,
    FAM_CASE,
    FAM_SORTKEY,
    FAM_ROOT_BOOL,
    FAM_ROOT_NUMBER,
    FAM_ROOT,      /* 36, 37, 38, 43 */
    FAM_ROOT_DATE, /* 39, 40, 41 */
    FAM_ROOT_BITMAP,
    FAM_ROOT_EMPTY
};

/* Type markers beyond RF_EXPR_TYPE for the codes whose type is not fixed. */
enum : uint8_t {
    TYPE_OF_FIRST = 100, /* expression list, WHEN range, WHEN test: their first operand */
    TYPE_STORED = 101    /* value list: its stored element type */
};

struct NodeInfo {
    uint8_t family;
    uint8_t type;
};

/* Family and type of a code; codes above 276 are unused leaves. */
NodeInfo nodeInfo(unsigned code);

inline Family family(const RF_EXPR_NODE* node)
{
    return static_cast<Family>(nodeInfo(node->code).family);
}

inline bool isAggregateCode(unsigned code)
{
    return (code >= 53 && code <= 59) || (code >= 71 && code <= 78) || (code >= 83 && code <= 91) ||
           (code >= 170 && code <= 174) || (code >= 209 && code <= 218);
}

inline bool isStringRoot(unsigned code)
{
    return code == RF_ROOT_STRING || code == RF_ROOT_STRING_CONST || code == RF_ROOT_FORMAT;
}

/* Calls visit(slot) for every child pointer slot of the node, in operand order (see the walk rule
 * of the tree operations: DISTINCT lists are not children). */
template <class Visit>
void forEachChild(RF_EXPR_NODE* node, Visit&& visit)
{
    if (!node)
        return;
    switch (family(node)) {
    case FAM_BINARY: {
        auto* n = reinterpret_cast<RF_EXPR_BINARY*>(node);
        visit(n->left);
        visit(n->right);
        break;
    }
    case FAM_UNARY:
        visit(reinterpret_cast<RF_EXPR_UNARY*>(node)->operand);
        break;
    case FAM_TERNARY:
        for (auto& op : reinterpret_cast<RF_EXPR_TERNARY*>(node)->op)
            visit(op);
        break;
    case FAM_QUATERNARY:
        for (auto& op : reinterpret_cast<RF_EXPR_QUATERNARY*>(node)->op)
            visit(op);
        break;
    case FAM_AGGR:
        visit(reinterpret_cast<RF_EXPR_AGGREGATE*>(node)->arg);
        break;
    case FAM_RANKED: {
        auto* n = reinterpret_cast<RF_EXPR_RANKED*>(node);
        visit(n->returned);
        visit(n->sort);
        visit(n->rank);
        break;
    }
    case FAM_VALUELIST: {
        auto* n = reinterpret_cast<RF_EXPR_VALUELIST*>(node);
        for (unsigned i = 0; i < n->count; i++)
            visit(n->items[i]);
        break;
    }
    case FAM_EXPRLIST: {
        auto* n = reinterpret_cast<RF_EXPR_LISTNODE*>(node);
        for (int i = 0; i < n->count; i++)
            visit(n->items[i]);
        break;
    }
    case FAM_CALL: {
        auto* n = reinterpret_cast<RF_EXPR_CALL*>(node);
        for (int i = 0; i < n->count; i++)
            visit(n->args[i]);
        break;
    }
    case FAM_CASE: {
        auto* n = reinterpret_cast<RF_EXPR_CASE*>(node);
        visit(n->tested);
        visit(n->else_result);
        for (unsigned i = 0; i < n->count; i++) {
            visit(n->branches[i].when);
            visit(n->branches[i].result);
        }
        break;
    }
    case FAM_ROOT_BOOL:
    case FAM_ROOT_NUMBER:
    case FAM_ROOT:
    case FAM_ROOT_DATE:
    case FAM_ROOT_BITMAP:
        /* every root keeps its expression at +8 */
        visit(reinterpret_cast<RF_EXPR_ROOT*>(node)->expr);
        break;
    default:
        break; /* leaves */
    }
}

/* A zeroed node of size bytes in the pool (null when memory runs out). */
RF_EXPR_NODE* allocNode(qwstg_context* stg, qwstg_subpool* pool, size_t size, unsigned code);
/* A copy of text in the pool (null for null). */
char* copyText(qwstg_context* stg, qwstg_subpool* pool, const char* text);
/* A new reference-counted string record holding text (count 1). */
RF_EXPR_STRING* newString(qwstg_context* stg, qwstg_subpool* pool, const char* text);
/* Drops one reference of a string record; frees it at 0. */
void releaseString(qwstg_context* stg, RF_EXPR_STRING* string);

} // namespace rfexpr

#endif
