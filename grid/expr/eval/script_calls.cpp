/* Calls of the application's global script functions from expressions (codes 183 to 187): the
 * arguments are evaluated and converted to script values by their types, the function is found
 * again through the object manager for every call (nothing is kept between rows), called through
 * the interpreter on the grid's script session, and its result read by the node's kind. Errors
 * raised inside the function are the interpreter's; the expression then gives the null of its
 * type. A function may destroy the very grid it is called for: the grid's release then waits
 * for the entry that evaluated (RF_INSTANCE.script_calls), and no further function is called
 * for the grid meanwhile. */
#include <stdlib.h>
#include "grid/expr/eval/eval_internal.h"
#include "interpreter/interpreter.h"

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

/* The result of a call, with its call record: released at the end of the scope. */
struct Called {
    Called(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c) : n(n), c(c)
    {
        if (c->grid->session)
            result = rfExprCallFunction(n, c, &info);
    }
    ~Called() { rfExprCallRelease(n, c, info, result); }
    Called(const Called&) = delete;
    Called& operator=(const Called&) = delete;
    /* The value, or null without one or when it is a null value. */
    OT_DATA_NODE* value() const { return info && result && !ot_node_is_null(result) ? result : nullptr; }
    obthis* session() const { return c->grid->session; }

    const RF_EXPR_NODE* n;
    RF_EVAL_CONTEXT* c;
    void* info = nullptr;
    OT_DATA_NODE* result = nullptr;
};

} // namespace

double scriptNumber(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Called call(n, c);
    OT_DATA_NODE* v = call.value();
    return v ? ot_get_double_value(call.session(), v) : RF_NULL_NUMBER;
}

RF_EXPR_STRING* scriptString(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Called call(n, c);
    OT_DATA_NODE* v = call.value();
    if (!v)
        return nullptr;
    if (v->type == OT_TYPE_STRING) {
        const char* text = static_cast<const char*>(ot_get_valptr(call.session(), v));
        return text ? rfStringNew(c->grid, text) : nullptr;
    }
    if (v->type == OT_TYPE_CHAR) {
        const char one = static_cast<char>(v->data & 0xFF);
        return rfStringNew(c->grid, &one, 1);
    }
    return nullptr;
}

int scriptBool(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Called call(n, c);
    OT_DATA_NODE* v = call.value();
    if (!v)
        return 0;
    return v->type == OT_TYPE_BOOL && v->data != 0;
}

PSH_TIME scriptDateTime(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Called call(n, c);
    OT_DATA_NODE* v = call.value();
    if (!v || (v->type != OT_TYPE_DATE && v->type != OT_TYPE_TIME && v->type != OT_TYPE_DATETIME))
        return rfNullDateTime();
    const void* p = ot_get_valptr(call.session(), v);
    if (!p)
        return rfNullDateTime();
    PSH_TIME t;
    memcpy(&t, p, sizeof t);
    return t;
}

} // namespace qw::grid::eval

using namespace qw::grid::eval;

OT_DATA_NODE* rfExprCallFunction(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c, void** call_info)
{
    *call_info = nullptr;
    auto* call = reinterpret_cast<const RF_EXPR_CALL*>(node);
    int count = call->count > 0 ? call->count : 0;
    RF_INSTANCE* g = c->grid;
    obthis* session = g->session;
    if (!session || g->release_deferred)
        return nullptr;
    auto* types = static_cast<uint16_t*>(qwstg_alc(g->stg, sizeof(uint16_t) * (count + 1), g->stg_pool));
    auto* values = static_cast<void**>(qwstg_alc(g->stg, sizeof(void*) * (count + 1), g->stg_pool));
    OT_DATA_NODE* result = nullptr;
    OB_FUNCCALL_INFO* info = nullptr;
    if (types && values) {
        for (int i = 0; i < count; i++)
            values[i] = convertArgument(call->args[i], c, &types[i]);
        unsigned long status = OB_PROTO_NO_ROUTINE;
        unsigned short ret = 0;
        info = ob_func_search(session, call->name, types, static_cast<unsigned long>(count), &ret, &status);
        if (status == OB_PROTO_FOUND && info) {
            ++g->script_calls;
            result = ot_func_call(session, info, values);
            --g->script_calls;
        }
        for (int i = 0; i < count; i++)
            qwstg_fee(g->stg, values[i]);
    }
    qwstg_fee(g->stg, values);
    qwstg_fee(g->stg, types);
    if (!info)
        return nullptr;
    if (!result) {
        ob_del_funccall_info(session, info);
        return nullptr;
    }
    *call_info = info;
    return result;
}

void rfExprCallRelease(const RF_EXPR_NODE*, RF_EVAL_CONTEXT* c, void* call_info, OT_DATA_NODE* result)
{
    obthis* session = c->grid->session;
    if (!session)
        return;
    if (result)
        ot_free_out_node(session, result);
    if (call_info)
        ob_del_funccall_info(session, static_cast<OB_FUNCCALL_INFO*>(call_info));
}
