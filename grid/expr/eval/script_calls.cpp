/* Calls of the application's global script functions from expressions (codes 183 to 187): the
 * arguments are evaluated and converted to script values by their types, the function is found
 * again through the object manager for every call, called through the interpreter on the grid's
 * script session, and its result read by the node's kind. A pass over rows that lends its record
 * (a filter) keeps the call records it found for its next rows, each with the object manager's
 * search key it was found under: a search of the same name and types under an equal key finds the
 * same function, so the record stands in for the search until a call changes the key (declarations
 * loaded, the library list set); the function itself still runs for every row. Errors
 * raised inside the function are the interpreter's; the expression then gives the null of its
 * type. A function may destroy the very grid it is called for: the grid's release then waits
 * for the entry that evaluated (RF_INSTANCE.script_calls), and no further function is called
 * for the grid meanwhile. */
#include <stdlib.h>
#include <string.h>
#include <atomic>
#include <new>
#include "grid/expr/eval/eval_internal.h"
#include "interpreter/interpreter.h"

namespace qw::grid::eval {
namespace {

/* Script type codes of the arguments. */
enum : uint16_t { ST_DOUBLE = 4, ST_STRING = 6, ST_BOOLEAN = 7, ST_TIME = 13, ST_DATETIME = 14 };

/* The room of one argument of a fixed size. */
union ArgumentCell {
    double number;
    int32_t boolean;
    PSH_TIME time;
};

/* One converted argument: the type code and its value, a fixed-size one in the cell and a text
 * copied into the grid's storage (*owned then says so), or none for a null value. */
void* convertArgument(const RF_EXPR_NODE* arg, RF_EVAL_CONTEXT* c, uint16_t* type, ArgumentCell* cell, bool* owned)
{
    RF_INSTANCE* g = c->grid;
    *owned = false;
    switch (valueType(c, arg)) {
    case RF_TYPE_STRING: {
        *type = ST_STRING;
        RF_EXPR_STRING* s = rfExprEvalValue(arg, c);
        void* p = s ? qwstg_strdup(g->stg, s->text, g->stg_pool) : nullptr;
        rfStringRelease(g, s);
        *owned = p != nullptr;
        return p;
    }
    case RF_TYPE_NUMBER: {
        *type = ST_DOUBLE;
        cell->number = rfExprEvalNumber(arg, c);
        return rfIsNullNumber(cell->number) ? nullptr : &cell->number;
    }
    case RF_TYPE_BOOLEAN: {
        *type = ST_BOOLEAN;
        cell->boolean = rfExprEvalBool(arg, c);
        return &cell->boolean;
    }
    case RF_TYPE_TIME: {
        *type = ST_TIME;
        cell->time = rfExprEvalDateTime(arg, c);
        return rfHasTime(cell->time) ? &cell->time : nullptr;
    }
    case RF_TYPE_DATE: {
        *type = ST_DATETIME;
        cell->time = rfExprEvalDateTime(arg, c);
        return rfHasDate(cell->time) ? &cell->time : nullptr;
    }
    default: *type = ST_STRING; return nullptr;
    }
}

/* The arguments of one call: on the stack for up to kArguments of them, else in the heap. */
class Arguments {
public:
    static constexpr int kArguments = 8;
    explicit Arguments(int count) : count_(count)
    {
        if (count > kArguments) {
            types_ = static_cast<uint16_t*>(malloc(sizeof(uint16_t) * (count + 1)));
            values_ = static_cast<void**>(malloc(sizeof(void*) * (count + 1)));
            cells_ = static_cast<ArgumentCell*>(malloc(sizeof(ArgumentCell) * count));
            owned_ = static_cast<bool*>(malloc(sizeof(bool) * count));
        }
    }
    ~Arguments()
    {
        if (count_ > kArguments) {
            free(types_);
            free(values_);
            free(cells_);
            free(owned_);
        }
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    bool ready() const { return types_ && values_ && cells_ && owned_; }
    void convert(const RF_EXPR_NODE* const* args, RF_EVAL_CONTEXT* c)
    {
        for (int i = 0; i < count_; i++)
            values_[i] = convertArgument(args[i], c, &types_[i], &cells_[i], &owned_[i]);
    }
    void release(RF_INSTANCE* g)
    {
        for (int i = 0; i < count_; i++)
            if (owned_[i])
                qwstg_fee(g->stg, values_[i]);
    }
    const uint16_t* types() const { return types_; }
    void** values() { return values_; }

private:
    int count_;
    uint16_t small_types_[kArguments + 1];
    void* small_values_[kArguments + 1];
    ArgumentCell small_cells_[kArguments];
    bool small_owned_[kArguments];
    uint16_t* types_ = small_types_;
    void** values_ = small_values_;
    ArgumentCell* cells_ = small_cells_;
    bool* owned_ = small_owned_;
};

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
    OT_DATA_NODE* value() const { return result && !ot_node_is_null(result) ? result : nullptr; }
    obthis* session() const { return c->grid->session; }

    const RF_EXPR_NODE* n;
    RF_EVAL_CONTEXT* c;
    void* info = nullptr;
    OT_DATA_NODE* result = nullptr;
};

} // namespace

} // namespace qw::grid::eval

/* The call records a pass keeps: each with the session and the search key it was found under; its
 * name and argument types are the record's own copies of the searched ones. */
struct RF_KEPT_CALLS {
    static constexpr int kRows = 4;
    struct Row {
        obthis* session = nullptr;
        OB_FUNC_SEARCH_KEY key{};
        OB_FUNCCALL_INFO* info = nullptr; /* null: an empty row */
    } rows[kRows];
    int next = 0; /* the row a new record takes when all are used */

    OB_FUNCCALL_INFO* find(obthis* s, const OB_FUNC_SEARCH_KEY& key, const char* name, const uint16_t* types,
                           unsigned long count) const
    {
        for (const Row& r : rows) {
            const OB_FUNCCALL_INFO* i = r.info;
            if (i && r.session == s && r.key == key && i->arg_count == count && strcmp(i->name, name) == 0 &&
                (!count || memcmp(i->arg_types, types, count * sizeof(uint16_t)) == 0))
                return r.info;
        }
        return nullptr;
    }
    /* Keeps a record found under the key; the records of other keys go (the generation only
     * grows, so their key never comes back). */
    void keep(obthis* s, const OB_FUNC_SEARCH_KEY& key, OB_FUNCCALL_INFO* info)
    {
        Row* row = nullptr;
        for (Row& r : rows) {
            if (r.info && !(r.session == s && r.key == key))
                empty(r);
            if (!r.info && !row)
                row = &r;
        }
        if (!row) {
            row = &rows[next];
            next = (next + 1) % kRows;
            empty(*row);
        }
        *row = {s, key, info};
    }
    static void empty(Row& r)
    {
        ob_del_funccall_info(r.session, r.info);
        r = Row{};
    }
    ~RF_KEPT_CALLS()
    {
        for (Row& r : rows)
            if (r.info)
                empty(r);
    }
};

RF_COMPUTE_FOUND::~RF_COMPUTE_FOUND() { delete kept_calls; }

namespace qw::grid::eval {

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

/* The count of the calls (eval_internal.h), raised only where someone has read it since its last
 * raise: a read marks the count it answers (odd), and a call raises a marked count (to even)
 * before the function runs. A count that no one has read (even) tells no reader anything, so a
 * call leaves it as it is and takes no locked write. Every count a read answers is odd, so each
 * call after a read moves the count away from the read's answer, as counting every call would. */
std::atomic<uint32_t> g_script_calls{0};

uint32_t markScriptCalls() { return g_script_calls.fetch_or(1, std::memory_order_acq_rel) | 1; }

namespace {

inline void countCall()
{
    if (g_script_calls.load(std::memory_order_acquire) & 1)
        g_script_calls.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace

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
    Arguments arguments(count);
    OT_DATA_NODE* result = nullptr;
    OB_FUNCCALL_INFO* info = nullptr; /* a record of this call's own search, released by the caller */
    if (arguments.ready()) {
        arguments.convert(call->args, c);
        const unsigned long n = static_cast<unsigned long>(count);
        /* the key read before the search, as the object manager keeps its own answers */
        RF_KEPT_CALLS* kept = nullptr;
        OB_FUNC_SEARCH_KEY key{};
        if (c->found) {
            if (!c->found->kept_calls)
                c->found->kept_calls = new (std::nothrow) RF_KEPT_CALLS;
            if ((kept = c->found->kept_calls) != nullptr)
                ob_func_search_key(session, &key);
        }
        OB_FUNCCALL_INFO* called = kept ? kept->find(session, key, call->name, arguments.types(), n) : nullptr;
        if (!called) {
            unsigned long status = OB_PROTO_NO_ROUTINE;
            unsigned short ret = 0;
            info = ob_func_search(session, call->name, arguments.types(), n, &ret, &status);
            if (status == OB_PROTO_FOUND && info) {
                called = info;
                if (kept) {
                    kept->keep(session, key, info);
                    info = nullptr;
                }
            }
        }
        if (called) {
            countCall();
            ++g->script_calls;
            result = ot_func_call(session, called, arguments.values());
            --g->script_calls;
        }
        arguments.release(g);
    }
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
