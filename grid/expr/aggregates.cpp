/* Moving aggregates out of a tree: every aggregate node moves into the aggregate list of its
 * scope, which the caller's scope function names, and a result reference takes its place. Equal
 * aggregates of one scope share a slot unless the list is non-sharing. Which list holds a scope
 * is the grid model's business (rfExprRegisterAggregates there).
 * Relies on the tree operations. */
#include <string.h>
#include "grid/expr/nodes.h"

namespace rfexpr {
namespace {

/* The scope lists and the storage the moved aggregates and the lists live in. */
struct Scopes {
    qwstg_context* stg;
    qwstg_subpool* pool;
    RF_AGGR_SCOPE_FN list_of;
    void* data;
};

/* Adds the node to its scope's list and answers its slot, or -1. arg_shared: the node's argument
 * is also held by the tree (PERCENT, CUMULATIVEPERCENT), so a duplicate is freed without it. */
int addToList(const Scopes& scopes, RF_EXPR_NODE* node, int scope, bool may_share, bool arg_shared)
{
    RF_AGGR_LIST** holder = scopes.list_of(scopes.data, scope);
    if (!holder)
        return -1;
    bool cumulative = node->code == RF_FN_CUMSUM;
    RF_AGGR_LIST* list = *holder;
    if (list) {
        if (cumulative)
            list->no_sharing = 1;
        if (may_share && !list->no_sharing) {
            for (unsigned i = 0; i < list->count; i++) {
                if (rfExprEqual(list->entries[i], node)) {
                    if (list->entries[i] != node) {
                        if (arg_shared)
                            reinterpret_cast<RF_EXPR_AGGREGATE*>(node)->arg = nullptr;
                        rfExprFree(scopes.stg, node);
                    }
                    return static_cast<int>(i);
                }
            }
        }
    }
    unsigned count = list ? list->count : 0;
    auto* grown = static_cast<RF_AGGR_LIST*>(qwstg_realc(
        scopes.stg, list, offsetof(RF_AGGR_LIST, entries) + sizeof(RF_EXPR_NODE*) * (count + 1), scopes.pool));
    if (!grown)
        return -1;
    if (!list) {
        grown->count = 0;
        grown->no_sharing = cumulative ? 1 : 0;
    }
    grown->entries[count] = node;
    grown->count = static_cast<uint16_t>(count + 1);
    *holder = grown;
    return static_cast<int>(count);
}

RF_EXPR_NODE* walk(const Scopes& scopes, RF_EXPR_NODE* node, bool* ok, bool arg_shared = false);

RF_EXPR_NODE* reference(const Scopes& scopes, RF_EXPR_NODE* aggregate, int scope, bool may_share, bool arg_shared,
                        bool* ok)
{
    unsigned code = aggregate->code == RF_FN_CUMSUM ? RF_CUMSUM_RESULT : RF_AGGR_RESULT;
    auto* ref = reinterpret_cast<RF_EXPR_AGGREF*>(allocNode(scopes.stg, scopes.pool, sizeof(RF_EXPR_AGGREF), code));
    if (!ref) {
        *ok = false;
        return aggregate;
    }
    int slot = addToList(scopes, aggregate, scope, may_share, arg_shared);
    if (slot < 0) {
        qwstg_fee(scopes.stg, ref);
        *ok = false;
        return aggregate;
    }
    ref->scope = static_cast<uint16_t>(scope);
    ref->slot = static_cast<uint16_t>(slot);
    return reinterpret_cast<RF_EXPR_NODE*>(ref);
}

bool isRegistered(unsigned code)
{
    return (code >= 53 && code <= 59) || (code >= 71 && code <= 78) || (code >= 83 && code <= 90) ||
           (code >= 171 && code <= 174) || code == 217 || code == 218;
}

RF_EXPR_NODE* walk(const Scopes& scopes, RF_EXPR_NODE* node, bool* ok, bool arg_shared)
{
    if (!node || node->code == RF_ROOT_FORMAT || node->code > 275)
        return node;
    if (isRegistered(node->code)) {
        auto* a = reinterpret_cast<RF_EXPR_AGGREGATE*>(node);
        a->arg = walk(scopes, a->arg, ok);
        return reference(scopes, node, a->scope, a->scope != RF_SCOPE_OBJECT, arg_shared, ok);
    }
    if (family(node) == FAM_RANKED) {
        auto* r = reinterpret_cast<RF_EXPR_RANKED*>(node);
        r->returned = walk(scopes, r->returned, ok);
        r->sort = walk(scopes, r->sort, ok);
        r->rank = walk(scopes, r->rank, ok);
        return reference(scopes, node, r->scope, false, false, ok);
    }
    if (node->code == RF_OP_DIV) {
        /* PERCENT and CUMULATIVEPERCENT: the SUM shares its argument with the tree */
        auto* div = reinterpret_cast<RF_EXPR_BINARY*>(node);
        if (div->right && div->right->code == RF_FN_SUM) {
            RF_EXPR_NODE* arg = reinterpret_cast<RF_EXPR_AGGREGATE*>(div->right)->arg;
            bool shared = arg && (arg == div->left || (div->left && div->left->code == RF_FN_CUMSUM &&
                                                       reinterpret_cast<RF_EXPR_AGGREGATE*>(div->left)->arg == arg));
            div->left = walk(scopes, div->left, ok);
            div->right = walk(scopes, div->right, ok, shared);
            return node;
        }
    }
    forEachChild(node, [&](RF_EXPR_NODE*& child) { child = walk(scopes, child, ok); });
    return node;
}

} // namespace
} // namespace rfexpr

int rfExprMoveAggregates(qwstg_context* stg, qwstg_subpool* pool, RF_EXPR_NODE* root,
                         RF_AGGR_SCOPE_FN list_of, void* data)
{
    if (!root || !list_of)
        return 1;
    bool ok = true;
    rfexpr::walk(rfexpr::Scopes{stg, pool, list_of, data}, root, &ok);
    return ok ? 1 : 0;
}
