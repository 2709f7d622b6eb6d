/* Calls of the application's global script functions from expressions (codes 183 to 187): the
 * arguments are evaluated and converted to script values by their types, the function is found
 * again for every call and called through the interpreter, and its result read by the node's
 * kind. The object manager's function search and the interpreter's function call are not
 * reachable from the engine yet: the parser compiles no such call (its search finds nothing), and
 * a call node that arrives here all the same finds no function and gives null. */
#include <stdlib.h>
#include "grid/expr/eval/eval_internal.h"

namespace qw::grid::eval {
namespace {

/* Script type codes of the arguments. */
enum : uint16_t { ST_DOUBLE = 4, ST_STRING = 6, ST_BOOLEAN = 7, ST_TIME = 13, ST_DATETIME = 14 };

/* One converted argument: the type code and a copy of the value in the grid's storage, or none
 * for a null value. */
void* convertArgument(const RF_EXPR_NODE* arg, RF_EVAL_CONTEXT* c, uint16_t* type)
{
    RF_INSTANCE* g = c->grid;
    auto copy = [&](const void* bytes, size_t size) -> void* {
        void* p = qwstg_alc(g->stg, size, g->stg_pool);
        if (p)
            memcpy(p, bytes, size);
        return p;
    };
    switch (valueType(c, arg)) {
    case RF_TYPE_STRING: {
        *type = ST_STRING;
        RF_EXPR_STRING* s = rfExprEvalValue(arg, c);
        void* p = s ? qwstg_strdup(g->stg, s->text, g->stg_pool) : nullptr;
        rfStringRelease(g, s);
        return p;
    }
    case RF_TYPE_NUMBER: {
        *type = ST_DOUBLE;
        double v = rfExprEvalNumber(arg, c);
        return rfIsNullNumber(v) ? nullptr : copy(&v, sizeof v);
    }
    case RF_TYPE_BOOLEAN: {
        *type = ST_BOOLEAN;
        int32_t b = rfExprEvalBool(arg, c);
        return copy(&b, sizeof b);
    }
    case RF_TYPE_TIME: {
        *type = ST_TIME;
        PSH_TIME t = rfExprEvalDateTime(arg, c);
        return rfHasTime(t) ? copy(&t, sizeof t) : nullptr;
    }
    case RF_TYPE_DATE: {
        *type = ST_DATETIME;
        PSH_TIME t = rfExprEvalDateTime(arg, c);
        return rfHasDate(t) ? copy(&t, sizeof t) : nullptr;
    }
    default: *type = ST_STRING; return nullptr;
    }
}

/* The object manager's search: not reachable yet, so nothing is found (status 1). */
int findFunction(obthis*, const char*, const uint16_t*, int, void** call_info)
{
    *call_info = nullptr;
    return 1;
}

} // namespace

double scriptNumber(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    if (!c->grid->session)
        return RF_NULL_NUMBER;
    void* info = nullptr;
    OT_DATA_NODE* result = rfExprCallFunction(n, c, &info);
    rfExprCallRelease(n, c, info, result);
    return RF_NULL_NUMBER;
}

RF_EXPR_STRING* scriptString(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    scriptNumber(n, c);
    return nullptr;
}

int scriptBool(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    scriptNumber(n, c);
    return 0;
}

PSH_TIME scriptDateTime(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    scriptNumber(n, c);
    return rfNullDateTime();
}

} // namespace qw::grid::eval

using namespace qw::grid::eval;

OT_DATA_NODE* rfExprCallFunction(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c, void** call_info)
{
    *call_info = nullptr;
    auto* call = reinterpret_cast<const RF_EXPR_CALL*>(node);
    int count = call->count > 0 ? call->count : 0;
    RF_INSTANCE* g = c->grid;
    auto* types = static_cast<uint16_t*>(qwstg_alc(g->stg, sizeof(uint16_t) * (count + 1), g->stg_pool));
    auto* values = static_cast<void**>(qwstg_alc(g->stg, sizeof(void*) * (count + 1), g->stg_pool));
    OT_DATA_NODE* result = nullptr;
    if (types && values) {
        for (int i = 0; i < count; i++)
            values[i] = convertArgument(call->args[i], c, &types[i]);
        void* info = nullptr;
        int status = findFunction(g->session, call->name, types, count, &info);
        if (status == 0 && info)
            *call_info = info; /* the interpreter's call gives the result here once it is reachable */
        for (int i = 0; i < count; i++)
            qwstg_fee(g->stg, values[i]);
    }
    qwstg_fee(g->stg, values);
    qwstg_fee(g->stg, types);
    return result;
}

void rfExprCallRelease(const RF_EXPR_NODE*, RF_EVAL_CONTEXT*, void*, OT_DATA_NODE*)
{
    /* nothing was called, so there is neither a result nor a call record to give back */
}
