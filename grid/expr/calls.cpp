/* Function-call rules of the expression parser: calls of the built-in functions with their
 * argument signatures and typed variants, the aggregate clauses FOR and DISTINCT, CASE, and calls
 * of the application's script functions. Builds on the expression rules of parser.cpp. */
#include <stdlib.h>
#include <string.h>
#include "grid/expr/functions.h"
#include "grid/expr/parser.h"
#include "objects/objects.h"

namespace rfexpr {
namespace {

// Turns one function call, from its name to its closing parenthesis, into an expression node.
// parseCall looks the name up in the function table and the signature found there picks the route:
// plain argument lists go through argument, optional and operators, while aggregates, CASE,
// crosstab functions and names outside the table have parsers of their own. All of them share the
// token stream, the value stack and the failure state held in Parser. A null result with failed(p)
// set has its message already; a null without it leaves the message, or another reading of the
// input, to the caller.
constexpr RF_EXPR_TYPE ANY = RF_TYPE_UNKNOWN;

/* One argument of type want (ANY: any type); every argument after the first needs its comma. */
RF_EXPR_NODE* argument(Parser& p, RF_EXPR_TYPE want, bool first)
{
    // Callers that have already consumed the comma, or that stand right after the opening
    // parenthesis, pass first as true.
    if (!first && !takeOperatorText(p, ","))
        return fail(p, RF_MSG_COMMA);
    RF_EXPR_NODE* e = parseExpression(p);
    // parseExpression can return null without a failure when no expression starts here, as in an
    // empty argument; only then is a message set, so a more exact one from deeper down is kept.
    if (!e)
        return failed(p) ? nullptr : fail(p, RF_MSG_INVALID_ARGUMENT);
    // Types must match exactly and nothing is converted: a boolean where a number is wanted is
    // refused.
    if (want != ANY && rfExprNodeType(e) != want)
        return fail(p, typeMessage(want));
    return e;
}

/* An optional trailing argument: null when no comma follows. */
RF_EXPR_NODE* optional(Parser& p, RF_EXPR_TYPE want, bool* bad)
{
    *bad = false;
    if (!takeOperatorText(p, ","))
        return nullptr;
    // The comma is gone by now, so the argument is parsed as a first one. After a comma an
    // argument is required, and a null then means an error, which bad tells apart from an argument
    // that was left out.
    RF_EXPR_NODE* e = argument(p, want, true);
    *bad = e == nullptr;
    return e;
}

// Consumes the closing parenthesis or sets the failure; callers run it after the last argument and
// before they build the node.
bool close(Parser& p)
{
    if (shtokenCheck(p.tok, SHTOKEN_RPAREN))
        return true;
    fail(p, RF_MSG_CLOSE_AFTER_FUNCTION);
    return false;
}

// Finishes a call whose operands are already parsed: closes it, allocates the node and places the
// operands according to the family of the code. An optional argument that was left out arrives as
// null and is stored as null, so whatever walks or evaluates the node has to accept a null operand
// there.
RF_EXPR_NODE* operators(Parser& p, unsigned code, RF_EXPR_NODE* a, RF_EXPR_NODE* b = nullptr,
                        RF_EXPR_NODE* c = nullptr, RF_EXPR_NODE* d = nullptr)
{
    // The operands were parsed before this call and a broken one is just a null here, the same as
    // an omitted one. The failure state is what separates the two, and it is tested before the
    // parenthesis so that no second error is raised on top of the first.
    if (failed(p) || !close(p))
        return nullptr;
    // The node size follows from the code, so a bare header on the stack is enough to ask for it
    // before anything is allocated.
    RF_EXPR_NODE shape{static_cast<uint16_t>(code), 0};
    RF_EXPR_NODE* n = node(p, rfExprNodeSize(&shape), code);
    if (!n)
        return nullptr;
    switch (family(n)) {
    case FAM_UNARY:
        reinterpret_cast<RF_EXPR_UNARY*>(n)->operand = a;
        break;
    case FAM_BINARY:
        reinterpret_cast<RF_EXPR_BINARY*>(n)->left = a;
        reinterpret_cast<RF_EXPR_BINARY*>(n)->right = b;
        break;
    case FAM_TERNARY: {
        auto* t = reinterpret_cast<RF_EXPR_TERNARY*>(n);
        t->op[0] = a, t->op[1] = b, t->op[2] = c;
        break;
    }
    case FAM_QUATERNARY: {
        auto* q = reinterpret_cast<RF_EXPR_QUATERNARY*>(n);
        q->op[0] = a, q->op[1] = b, q->op[2] = c, q->op[3] = d;
        break;
    }
    default:
        break;
    }
    return n;
}

/* ---- Aggregate clauses. */
struct Clauses {
    // A call with no FOR clause aggregates over all rows. Group scopes are stored as the
    // zero-based level, the others as RF_SCOPE_ constants.
    int16_t scope = RF_SCOPE_ALL;
    // Null when the clause is absent; DISTINCT with no expressions gives a list with count 0
    // instead.
    RF_DISTINCT_LIST* distinct = nullptr;
    // FOR CROSSTAB is stored with the same scope as FOR GRAPH and FOR OBJECT; this flag keeps the
    // difference long enough for the percent case to refuse it.
    bool crosstab = false;
};

// Reads an optional FOR clause into c and returns true when there is none. The accepted forms are
// ALL, PAGE, GRAPH, OBJECT, CROSSTAB, GROUP n and a plain n, where "for 2" means the same as "for
// group 2".
bool forClause(Parser& p, Clauses& c, bool distinct_allowed)
{
    SH_TOKEN* t = take(p, SHTOKEN_NAME);
    if (!t)
        return true;
    if (_stricmp(t->text, "for") != 0) {
        if (distinct_allowed && _stricmp(t->text, "distinct") == 0) {
            // The name belongs to the next clause, so it goes back to the token stream for
            // distinctClause, which runs straight after this in every aggregate that allows
            // DISTINCT.
            give(p, t, SHTOKEN_NAME);
            return true;
        }
        drop(p, t);
        fail(p, RF_MSG_INVALID);
        return false;
    }
    drop(p, t);
    bool group = false;
    if ((t = take(p, SHTOKEN_NAME))) {
        const char* w = t->text;
        if (_stricmp(w, "all") == 0)
            c.scope = RF_SCOPE_ALL;
        else if (_stricmp(w, "page") == 0)
            c.scope = RF_SCOPE_PAGE;
        else if (_stricmp(w, "graph") == 0 || _stricmp(w, "object") == 0)
            c.scope = RF_SCOPE_OBJECT;
        else if (_stricmp(w, "crosstab") == 0)
            c.scope = RF_SCOPE_OBJECT, c.crosstab = true;
        else if (_stricmp(w, "group") == 0)
            group = true;
        else {
            drop(p, t);
            fail(p, RF_MSG_INVALID);
            return false;
        }
        drop(p, t);
        // Only GROUP goes on to read a level; the other words are complete by themselves.
        if (!group)
            return true;
    }
    SH_TOKEN* n = take(p, SHTOKEN_INTEGER);
    long level = n ? atol(n->text) : 0;
    drop(p, n);
    // Levels are written from 1 and must exist in the grid. With group_levels 3, "group 3" is
    // stored as scope 2, while "group 0" and "group 4" are refused. A missing number ends here
    // too.
    if (!n || level < 1 || level > p.ctx->group_levels) {
        fail(p, RF_MSG_GROUP_LEVEL);
        return false;
    }
    c.scope = static_cast<int16_t>(level - 1);
    return true;
}

// Reads an optional DISTINCT clause, with its expressions separated by commas up to the closing
// parenthesis, which is left for close. Any other name at this point is an error, because no
// further clause can follow.
bool distinctClause(Parser& p, Clauses& c)
{
    SH_TOKEN* t = take(p, SHTOKEN_NAME);
    if (!t)
        return true;
    bool is_distinct = _stricmp(t->text, "distinct") == 0;
    drop(p, t);
    if (!is_distinct) {
        fail(p, RF_MSG_INVALID_ARGUMENT);
        return false;
    }
    // The number of expressions is not known in advance, so they collect on the parser's value
    // stack above this mark. Calls nested inside them use the same stack and have to leave it as
    // they found it.
    int base = p.val_top;
    if (!next(p, SHTOKEN_RPAREN)) {
        do {
            RF_EXPR_NODE* e = parseExpression(p);
            RF_EXPR_TYPE type = rfExprNodeType(e);
            // Each expression has to be a string, number, time or date; booleans and bitmaps are
            // refused.
            if (!e || (type != RF_TYPE_STRING && type != RF_TYPE_NUMBER && type != RF_TYPE_TIME && type != RF_TYPE_DATE)) {
                if (!failed(p))
                    fail(p, RF_MSG_INVALID_ARGUMENT);
                return false;
            }
            if (!pushValue(p, e))
                return false;
        } while (takeOperatorText(p, ","));
    }
    int count = p.val_top - base;
    // Room for one entry is kept even when the list is empty.
    auto* list = static_cast<RF_DISTINCT_LIST*>(
        block(p, offsetof(RF_DISTINCT_LIST, entries) + sizeof(RF_DISTINCT_ENTRY) * (count > 0 ? count : 1)));
    if (!list)
        return false;
    list->count = static_cast<uint16_t>(count);
    for (int i = 0; i < count; i++) {
        list->entries[i].expr = p.vals[base + i];
        list->entries[i].type = rfExprNodeType(p.vals[base + i]);
    }
    // Takes the expressions off the stack once the list holds them; entries left behind would be
    // counted by the enclosing list or call.
    p.val_top = base;
    c.distinct = list;
    return true;
}

// Stores the pointers as given, so two nodes built from the same arg share one subtree. The
// percent cases of parseAggregate depend on that.
RF_EXPR_NODE* aggregateNode(Parser& p, unsigned code, RF_EXPR_NODE* arg, const Clauses& c)
{
    auto* a = reinterpret_cast<RF_EXPR_AGGREGATE*>(node(p, sizeof(RF_EXPR_AGGREGATE), code));
    if (!a)
        return nullptr;
    a->arg = arg;
    a->distinct = c.distinct;
    a->scope = c.scope;
    return reinterpret_cast<RF_EXPR_NODE*>(a);
}

// Relies on the codes of a function's variants being consecutive, in the order base, string, date,
// time. A base of 100 gives 101 for a string, 102 for a date, 103 for a time and 100 for any other
// type. Renumbering one variant breaks the whole group.
unsigned typedVariant(unsigned base, RF_EXPR_TYPE type)
{
    switch (type) {
    case RF_TYPE_STRING: return base + 1;
    case RF_TYPE_DATE: return base + 2;
    case RF_TYPE_TIME: return base + 3;
    default: return base;
    }
}

// Passes an argument through unless an aggregate occurs anywhere inside it, so SUM(1 + SUM(x)) is
// refused as well as SUM(SUM(x)). A null from a failed argument passes unchanged and keeps its own
// message.
RF_EXPR_NODE* noNestedAggregate(Parser& p, RF_EXPR_NODE* e)
{
    if (e && rfExprHasAggregate(e))
        return fail(p, RF_MSG_NESTED_AGGREGATE);
    return e;
}

// Parses the arguments, then FOR, then DISTINCT, then the parenthesis, in that fixed order, and
// builds the aggregate. The nodes stay in the tree here; rfExprMoveAggregates later moves them to
// their scope's list and puts result references in their place.
RF_EXPR_NODE* parseAggregate(Parser& p, const FunctionInfo& f)
{
    Clauses c;
    switch (f.signature) {
    case SIG_AGGR_NUM:
    case SIG_AGGR_ANY: {
        RF_EXPR_NODE* a = noNestedAggregate(p, argument(p, f.signature == SIG_AGGR_NUM ? RF_TYPE_NUMBER : ANY, true));
        if (!a || !forClause(p, c, true) || !distinctClause(p, c) || !close(p))
            return nullptr;
        // Functions that take any type get the variant of their argument's type; numeric ones have
        // a single code.
        unsigned code = f.signature == SIG_AGGR_ANY ? typedVariant(f.code, rfExprNodeType(a)) : f.code;
        return aggregateNode(p, code, a, c);
    }
    // PERCENT has no node of its own: it becomes x / SUM(x), with the clauses on the SUM. The walk
    // in aggregates.cpp recognises a division with a SUM on its right and compares argument
    // pointers to find the shared x, so the operands cannot be swapped or x copied without
    // changing that code too.
    case SIG_PERCENT: {
        RF_EXPR_NODE* a = noNestedAggregate(p, argument(p, RF_TYPE_NUMBER, true));
        if (!a || !forClause(p, c, true) || !distinctClause(p, c) || !close(p))
            return nullptr;
        if (c.crosstab)
            return fail(p, RF_MSG_CROSSTAB_PERCENT);
        RF_EXPR_NODE* sum = aggregateNode(p, RF_FN_SUM, a, c);
        auto* div = reinterpret_cast<RF_EXPR_BINARY*>(node(p, sizeof(RF_EXPR_BINARY), RF_OP_DIV));
        if (!sum || !div)
            return nullptr;
        div->left = a; /* shared with the SUM: freed once (tree.cpp) */
        div->right = sum;
        return reinterpret_cast<RF_EXPR_NODE*>(div);
    }
    // Becomes CUMSUM(x) / SUM(x) over the same scope, both aggregates holding the same x. DISTINCT
    // is not accepted here, so forClause reports it as an error instead of handing it back.
    case SIG_CUMPERCENT: {
        RF_EXPR_NODE* a = noNestedAggregate(p, argument(p, RF_TYPE_NUMBER, true));
        if (!a || !forClause(p, c, false) || !close(p))
            return nullptr;
        RF_EXPR_NODE* cum = aggregateNode(p, RF_FN_CUMSUM, a, c);
        RF_EXPR_NODE* sum = aggregateNode(p, RF_FN_SUM, a, c);
        auto* div = reinterpret_cast<RF_EXPR_BINARY*>(node(p, sizeof(RF_EXPR_BINARY), RF_OP_DIV));
        if (!cum || !sum || !div)
            return nullptr;
        div->left = cum;
        div->right = sum;
        return reinterpret_cast<RF_EXPR_NODE*>(div);
    }
    // Takes the expression to return, the one to sort by and the rank, in that order. The variant
    // follows the type of the returned expression, not of the sort expression. Only the sort
    // expression is tested for nested aggregates; the move in aggregates.cpp walks all three
    // children.
    case SIG_RANKED: {
        RF_EXPR_NODE* returned = argument(p, ANY, true);
        RF_EXPR_NODE* sort = returned ? noNestedAggregate(p, argument(p, ANY, false)) : nullptr;
        RF_EXPR_NODE* rank = sort ? argument(p, ANY, false) : nullptr;
        if (!rank || !forClause(p, c, true) || !distinctClause(p, c) || !close(p))
            return nullptr;
        auto* r = reinterpret_cast<RF_EXPR_RANKED*>(
            node(p, sizeof(RF_EXPR_RANKED), typedVariant(f.code, rfExprNodeType(returned))));
        if (!r)
            return nullptr;
        r->returned = returned;
        r->sort = sort;
        r->rank = rank;
        r->distinct = c.distinct;
        r->scope = c.scope;
        return reinterpret_cast<RF_EXPR_NODE*>(r);
    }
    default:
        return fail(p, RF_MSG_INVALID_ARGUMENT);
    }
}

/* ---- CASE ( tested WHEN list THEN result { WHEN list THEN result } [ ELSE result ] ). */

RF_EXPR_NODE* parseWhenItem(Parser& p)
{
    // "is" introduces a comparison with the tested value, which is not repeated: "is > 5" becomes
    // a unary node with 5 as its operand.
    if (takeWord(p, "is")) {
        static const struct {
            const char* op;
            unsigned code;
        } kTests[] = {{"=", RF_WHEN_IS_EQ}, {">=", RF_WHEN_IS_GE}, {">", RF_WHEN_IS_GT},
                      {"<=", RF_WHEN_IS_LE}, {"<", RF_WHEN_IS_LT}, {"<>", RF_WHEN_IS_NE}};
        SH_TOKEN* t = take(p, SHTOKEN_OPERATOR);
        unsigned code = 0;
        // The whole operator token is compared, so the order of the table does not matter and ">="
        // cannot be taken for ">". A missing token leaves code at 0 and fails below.
        for (const auto& k : kTests)
            if (t && strcmp(t->text, k.op) == 0)
                code = k.code;
        drop(p, t);
        if (!code)
            return fail(p, RF_MSG_INVALID);
        RF_EXPR_NODE* e = parseExpression(p);
        if (!e)
            return failed(p) ? nullptr : fail(p, RF_MSG_INVALID);
        auto* n = reinterpret_cast<RF_EXPR_UNARY*>(node(p, sizeof(RF_EXPR_UNARY), code));
        if (n)
            n->operand = e;
        return reinterpret_cast<RF_EXPR_NODE*>(n);
    }
    RF_EXPR_NODE* low = parseExpression(p);
    if (!low)
        return failed(p) ? nullptr : fail(p, RF_MSG_INVALID);
    // Without TO the item is the plain expression itself, and no test node is wrapped around it.
    if (!takeWord(p, "to"))
        return low;
    RF_EXPR_NODE* high = parseExpression(p);
    if (!high)
        return failed(p) ? nullptr : fail(p, RF_MSG_INVALID);
    // Both ends of a range need one type; "1 to 'z'" is refused.
    if (rfExprNodeType(low) != rfExprNodeType(high))
        return fail(p, RF_MSG_INVALID);
    auto* n = reinterpret_cast<RF_EXPR_BINARY*>(node(p, sizeof(RF_EXPR_BINARY), RF_WHEN_RANGE));
    if (n)
        n->left = low, n->right = high;
    return reinterpret_cast<RF_EXPR_NODE*>(n);
}

// Gathers the items of one WHEN on the value stack and turns them into a single list node.
// parseCase needs the stack back at its earlier height afterwards, because it keeps its own pairs
// below these items.
RF_EXPR_NODE* parseWhenList(Parser& p)
{
    int base = p.val_top;
    do {
        RF_EXPR_NODE* item = parseWhenItem(p);
        if (!item || !pushValue(p, item))
            return nullptr;
    } while (takeOperatorText(p, ","));
    return valueList(p, base);
}

// Parses everything after the opening parenthesis. The branches wait on the value stack until
// their number is known, since the node is allocated in one piece with the branches at its end.
RF_EXPR_NODE* parseCase(Parser& p)
{
    RF_EXPR_NODE* tested = parseExpression(p);
    if (!tested)
        return failed(p) ? nullptr : fail(p, RF_MSG_INVALID_ARGUMENT);
    RF_EXPR_TYPE tested_type = rfExprNodeType(tested);
    if (!takeWord(p, "when"))
        return fail(p, RF_MSG_INVALID_ARGUMENT);
    int base = p.val_top; /* pairs {when list, result} */
    RF_EXPR_TYPE result_type = RF_TYPE_UNKNOWN;
    do {
        RF_EXPR_NODE* list = parseWhenList(p);
        if (!list)
            return nullptr;
        // The values of a WHEN have to be of the tested expression's type.
        if (rfExprNodeType(list) != tested_type || !takeWord(p, "then"))
            return fail(p, RF_MSG_INVALID_ARGUMENT);
        RF_EXPR_NODE* result = parseExpression(p);
        if (!result)
            return failed(p) ? nullptr : fail(p, RF_MSG_INVALID_ARGUMENT);
        // An unchanged stack height marks the first branch, whose result sets the type for all
        // later results and for ELSE. This test has to come before the pushes below.
        if (p.val_top == base)
            result_type = rfExprNodeType(result);
        else if (rfExprNodeType(result) != result_type)
            return fail(p, RF_MSG_INVALID_ARGUMENT);
        if (!pushValue(p, list) || !pushValue(p, result))
            return nullptr;
    } while (takeWord(p, "when"));
    // Stays null when there is no ELSE.
    RF_EXPR_NODE* else_result = nullptr;
    if (takeWord(p, "else")) {
        else_result = parseExpression(p);
        if (!else_result || rfExprNodeType(else_result) != result_type)
            return failed(p) ? nullptr : fail(p, RF_MSG_INVALID_ARGUMENT);
    }
    if (!close(p))
        return nullptr;
    unsigned code;
    // The result type selects the node code. There is none for boolean or bitmap results, so such
    // a CASE is refused.
    switch (result_type) {
    case RF_TYPE_NUMBER: code = RF_CASE_NUMBER; break;
    case RF_TYPE_STRING: code = RF_CASE_STRING; break;
    case RF_TYPE_DATE: code = RF_CASE_DATE; break;
    case RF_TYPE_TIME: code = RF_CASE_TIME; break;
    default: return fail(p, RF_MSG_INVALID_ARGUMENT);
    }
    // Two stack entries make one branch. For "when 1 then 'a' when 2, 3 then 'b'" the stack holds
    // list, 'a', list, 'b' above base, which gives 4 / 2 = 2 branches; branch 1 reads entries base
    // + 2 and base + 3.
    int count = (p.val_top - base) / 2;
    auto* n = reinterpret_cast<RF_EXPR_CASE*>(
        node(p, offsetof(RF_EXPR_CASE, branches) + sizeof(RF_EXPR_CASE_BRANCH) * count, code));
    if (!n)
        return nullptr;
    n->tested = tested;
    n->else_result = else_result;
    n->count = static_cast<uint16_t>(count);
    n->tested_type = tested_type;
    for (int i = 0; i < count; i++) {
        n->branches[i].when = p.vals[base + 2 * i];
        n->branches[i].result = p.vals[base + 2 * i + 1];
    }
    p.val_top = base;
    return reinterpret_cast<RF_EXPR_NODE*>(n);
}

/* ---- Crosstab value functions take literal tokens. */
RF_EXPR_NODE* parseCrosstab(Parser& p, unsigned code)
{
    // The arguments are read as tokens and not as expressions, so 1 + 1 is not accepted as a group
    // number. One integer gives the short form; an integer, a second integer and a string give the
    // long form, and nothing in between is valid.
    SH_TOKEN* group = take(p, SHTOKEN_INTEGER);
    if (!group)
        return fail(p, RF_MSG_INVALID_ARGUMENT);
    int value_group = atoi(group->text);
    drop(p, group);
    if (!takeOperatorText(p, ",")) {
        if (!close(p))
            return nullptr;
        auto* s = reinterpret_cast<RF_EXPR_XTAB_SHORT*>(node(p, sizeof(RF_EXPR_XTAB_SHORT), code));
        if (s)
            s->group = static_cast<uint16_t>(value_group);
        return reinterpret_cast<RF_EXPR_NODE*>(s);
    }
    SH_TOKEN* level = take(p, SHTOKEN_INTEGER);
    if (!level)
        return fail(p, RF_MSG_INVALID_ARGUMENT);
    int header_level = atoi(level->text);
    drop(p, level);
    if (!takeOperatorText(p, ","))
        return fail(p, RF_MSG_COMMA);
    SH_TOKEN* header = take(p, SHTOKEN_STRING);
    if (!header)
        return fail(p, RF_MSG_INVALID_ARGUMENT);
    static const uint16_t kLong[][2] = {{RF_FN_CROSSTABSUM, RF_FN_CROSSTABSUM3}, {RF_FN_CROSSTABAVG, RF_FN_CROSSTABAVG3},
                                        {RF_FN_CROSSTABCOUNT, RF_FN_CROSSTABCOUNT3},
                                        {RF_FN_CROSSTABMIN, RF_FN_CROSSTABMIN3},
                                        {RF_FN_CROSSTABMAX, RF_FN_CROSSTABMAX3}};
    // The long form has codes of its own. A crosstab function that is to accept three arguments
    // needs a pair in kLong.
    unsigned long_code = 0;
    for (const auto& k : kLong)
        if (k[0] == code)
            long_code = k[1];
    // The header is copied before its token is dropped, because the node keeps the text.
    char* header_text = text(p, header->text);
    drop(p, header);
    if (!header_text || !close(p))
        return nullptr;
    auto* l = reinterpret_cast<RF_EXPR_XTAB_LONG*>(node(p, sizeof(RF_EXPR_XTAB_LONG), long_code));
    if (!l)
        return nullptr;
    l->group = static_cast<uint16_t>(value_group);
    l->level = static_cast<uint16_t>(header_level);
    l->header = header_text;
    return reinterpret_cast<RF_EXPR_NODE*>(l);
}

/* ---- Script functions: the object manager's function search (the application object's, the
 *      global and the system functions) by name and argument types. Status 0 with the return
 *      type, 1 "not found", other values failures. The record found is released at once: the
 *      evaluation finds the call again (eval/script_calls.cpp). */
int findScriptFunction(obthis* session, const char* name, const uint16_t* types, int count, uint16_t* return_type)
{
    // Starts as "not found", so a search that leaves the status untouched counts as a miss.
    unsigned long status = OB_PROTO_NO_ROUTINE;
    unsigned short ret = 0;
    OB_FUNCCALL_INFO* info =
        ob_func_search(session, name, types, static_cast<unsigned long>(count), &ret, &status);
    if (info)
        ob_del_funccall_info(session, info);
    // A status of found without a record is treated as not found, and return_type is then left
    // unwritten.
    if (status == OB_PROTO_FOUND && !info)
        return OB_PROTO_NO_ROUTINE;
    *return_type = ret;
    return static_cast<int>(status);
}

// Longest script function name in characters, without the terminating zero; longer names are cut
// to it before both the search and the node.
constexpr size_t kScriptNameMax = 149;

// Handles a name outside the function table, and owns its token from here on. The arguments are
// parsed first because the search needs their types. The outcome is a call node, a failure with a
// message, or a null without one when the name is not a call or no such function is found.
RF_EXPR_NODE* parseScriptCall(Parser& p, SH_TOKEN* name)
{
    // Text with user_text set may not call script functions, whether or not one of that name
    // exists. A name without a parenthesis is still let through to the next test.
    if (p.ctx->user_text && next(p, SHTOKEN_LPAREN)) {
        drop(p, name);
        return fail(p, RF_MSG_INVALID);
    }
    if (!p.ctx->session || !next(p, SHTOKEN_LPAREN)) {
        // Not a call, or there is no session to search in: the token goes back unread so that the
        // caller can try the name as something else.
        give(p, name, SHTOKEN_NAME);
        return nullptr;
    }
    char lowered[kScriptNameMax + 1];
    size_t n = strlen(name->text);
    if (n > kScriptNameMax)
        n = kScriptNameMax;
    memcpy(lowered, name->text, n);
    lowered[n] = 0;
    fjstrlwr(lowered);
    drop(p, name);
    // next only looked at the parenthesis; this consumes it.
    shtokenCheck(p.tok, SHTOKEN_LPAREN);
    int base = p.val_top;
    if (!next(p, SHTOKEN_RPAREN)) {
        do {
            RF_EXPR_NODE* e = argument(p, ANY, true);
            if (!e || !pushValue(p, e))
                return nullptr;
        } while (takeOperatorText(p, ","));
    }
    if (!close(p))
        return nullptr;
    int count = p.val_top - base;
    uint16_t types[64];
    // types holds 64 entries, so the count has to be tested before the loop fills it.
    if (count > 64)
        return fail(p, RF_MSG_INVALID_ARGUMENT);
    for (int i = 0; i < count; i++) {
        // These are the type numbers the function search expects, and the return type below is
        // read in the same numbering (6 string, 7 boolean, 13 time, 14 date). Any type without a
        // case of its own is passed as 6, like a string.
        switch (rfExprNodeType(p.vals[base + i])) {
        case RF_TYPE_NUMBER: types[i] = 4; break;
        case RF_TYPE_BOOLEAN: types[i] = 7; break;
        case RF_TYPE_TIME: types[i] = 13; break;
        case RF_TYPE_DATE: types[i] = 14; break;
        default: types[i] = 6; break;
        }
    }
    uint16_t return_type = 0;
    int status = findScriptFunction(p.ctx->session, lowered, types, count, &return_type);
    // An unknown function is not reported here. The arguments come off the stack and null goes
    // back without a failure, but the name and the arguments have been consumed, so the caller can
    // no longer read them another way.
    if (status == 1) {
        p.val_top = base;
        return nullptr;
    }
    if (status != 0)
        return fail(p, RF_MSG_INVALID_ARGUMENT);
    unsigned code;
    // Several return types share one node code, for example 12 and 14 for dates. A function with
    // any other return type cannot be used in an expression.
    switch (return_type) {
    case 1: case 2: case 3: case 4: case 5: case 9: case 10: code = RF_SCRIPT_NUMBER; break;
    case 6: case 18: code = RF_SCRIPT_STRING; break;
    case 7: code = RF_SCRIPT_BOOLEAN; break;
    case 12: case 14: code = RF_SCRIPT_DATE; break;
    case 13: code = RF_SCRIPT_TIME; break;
    default: return fail(p, RF_MSG_INVALID_ARGUMENT);
    }
    auto* call = reinterpret_cast<RF_EXPR_CALL*>(
        node(p, offsetof(RF_EXPR_CALL, args) + sizeof(RF_EXPR_NODE*) * count, code));
    // The name is copied through text because lowered is a local buffer that ends with this
    // function.
    if (!call || !(call->name = text(p, lowered)))
        return nullptr;
    call->count = static_cast<int16_t>(count);
    for (int i = 0; i < count; i++)
        call->args[i] = p.vals[base + i];
    p.val_top = base;
    return reinterpret_cast<RF_EXPR_NODE*>(call);
}

} // namespace

// Expects the name as the next token and returns null, without a failure, when there is none.
// Names in the function table are taken as calls from then on, so a missing parenthesis after one
// is an error; other names go to parseScriptCall, which can still hand them back.
RF_EXPR_NODE* parseCall(Parser& p)
{
    SH_TOKEN* name = take(p, SHTOKEN_NAME);
    if (!name)
        return nullptr;
    unsigned code = rfKeywordLookup(name->text, rfFunctionTable, rfFunctionTableCount);
    if (code == RF_KEYWORD_NONE)
        return parseScriptCall(p, name);
    drop(p, name);
    /* PROFILESTRING, PROFILEINT, DESCRIBE: typed text reads no file, and no Describe runs for it,
     * whose Evaluate would parse a text of its own (without these rules) and whose page texts
     * would be written once per row */
    if (p.ctx->user_text && (code == 157 || code == 158 || code == 181))
        return fail(p, RF_MSG_INVALID);
    if (!shtokenCheck(p.tok, SHTOKEN_LPAREN))
        return fail(p, RF_MSG_PAREN_AFTER_NAME);
    // The signature is read without a test for null, so each code that rfFunctionTable can yield
    // needs an entry that functionByCode finds.
    const FunctionInfo* f = functionByCode(code);
    const RF_EXPR_TYPE S = RF_TYPE_STRING, N = RF_TYPE_NUMBER, D = RF_TYPE_DATE, T = RF_TYPE_TIME;
    bool bad = false;
    switch (f->signature) {
    case SIG_S: return operators(p, code, argument(p, S, true));
    case SIG_N: return operators(p, code, argument(p, N, true));
    case SIG_D: return operators(p, code, argument(p, D, true));
    // Earlier arguments are parsed in statements of their own because C++ does not fix the order
    // in which the arguments of one call are evaluated. Just the last one may be parsed inside the
    // call to operators. Each is skipped once the one before it has failed.
    case SIG_SN: {
        RF_EXPR_NODE* a = argument(p, S, true);
        return operators(p, code, a, a ? argument(p, N, false) : nullptr);
    }
    case SIG_NN: {
        RF_EXPR_NODE* a = argument(p, N, true);
        return operators(p, code, a, a ? argument(p, N, false) : nullptr);
    }
    case SIG_SS: {
        RF_EXPR_NODE* a = argument(p, S, true);
        return operators(p, code, a, a ? argument(p, S, false) : nullptr);
    }
    case SIG_DD: {
        RF_EXPR_NODE* a = argument(p, D, true);
        return operators(p, code, a, a ? argument(p, D, false) : nullptr);
    }
    case SIG_DN: {
        RF_EXPR_NODE* a = argument(p, D, true);
        return operators(p, code, a, a ? argument(p, N, false) : nullptr);
    }
    case SIG_TN: {
        RF_EXPR_NODE* a = argument(p, T, true);
        return operators(p, code, a, a ? argument(p, N, false) : nullptr);
    }
    case SIG_TT: {
        RF_EXPR_NODE* a = argument(p, T, true);
        return operators(p, code, a, a ? argument(p, T, false) : nullptr);
    }
    // Both take an optional number in third place. MID('abc', 2) stores null there, while
    // MID('abc', 2, 'x') sets bad and returns null.
    case SIG_MID:
    case SIG_POS: {
        RF_EXPR_NODE* a = argument(p, S, true);
        RF_EXPR_NODE* b = a ? argument(p, f->signature == SIG_MID ? N : S, false) : nullptr;
        RF_EXPR_NODE* c = b ? optional(p, N, &bad) : nullptr;
        return bad ? nullptr : operators(p, code, a, b, c);
    }
    case SIG_REPLACE: {
        RF_EXPR_NODE* a = argument(p, S, true);
        RF_EXPR_NODE* b = a ? argument(p, N, false) : nullptr;
        RF_EXPR_NODE* c = b ? argument(p, N, false) : nullptr;
        return operators(p, code, a, b, c, c ? argument(p, S, false) : nullptr);
    }
    case SIG_SSSS:
    case SIG_SSSN: {
        RF_EXPR_NODE* a = argument(p, S, true);
        RF_EXPR_NODE* b = a ? argument(p, S, false) : nullptr;
        RF_EXPR_NODE* c = b ? argument(p, S, false) : nullptr;
        return operators(p, code, a, b, c, c ? argument(p, f->signature == SIG_SSSS ? S : N, false) : nullptr);
    }
    case SIG_NNN: {
        RF_EXPR_NODE* a = argument(p, N, true);
        RF_EXPR_NODE* b = a ? argument(p, N, false) : nullptr;
        return operators(p, code, a, b, b ? argument(p, N, false) : nullptr);
    }
    // Accepts a time or a date with the same code; the type is tested here because argument can
    // ask for one type or for any.
    case SIG_TD: {
        RF_EXPR_NODE* a = argument(p, ANY, true);
        RF_EXPR_TYPE t = rfExprNodeType(a);
        if (a && t != RF_TYPE_TIME && t != RF_TYPE_DATE)
            return fail(p, RF_MSG_EXPECT_TIME);
        return operators(p, code, a);
    }
    case SIG_NONE:
        return operators(p, code, nullptr);
    // Takes no arguments but needs a node of its own shape, so it is built here and not through
    // operators.
    case SIG_GETROW: {
        if (!close(p))
            return nullptr;
        return node(p, sizeof(RF_EXPR_ROWARG), code);
    }
    // The code follows the type of the value to format; types without a case, numbers among them,
    // use the plain variant. The format is optional.
    case SIG_STRING: {
        RF_EXPR_NODE* a = argument(p, ANY, true);
        RF_EXPR_NODE* format = a ? optional(p, S, &bad) : nullptr;
        if (!a || bad)
            return nullptr;
        switch (rfExprNodeType(a)) {
        case RF_TYPE_STRING: code = RF_FN_STRING_STRING; break;
        case RF_TYPE_DATE: code = RF_FN_STRING_DATE; break;
        case RF_TYPE_TIME: code = RF_FN_STRING_TIME; break;
        default: code = RF_FN_STRING; break;
        }
        return operators(p, code, a, format);
    }
    // Both results must have the same type, and that type selects the code, so the type of the
    // call is known without evaluating the condition.
    case SIG_IF: {
        RF_EXPR_NODE* c = argument(p, RF_TYPE_BOOLEAN, true);
        RF_EXPR_NODE* t = c ? argument(p, ANY, false) : nullptr;
        RF_EXPR_NODE* e = t ? argument(p, ANY, false) : nullptr;
        if (!e)
            return nullptr;
        RF_EXPR_TYPE type = rfExprNodeType(t);
        if (rfExprNodeType(e) != type)
            return fail(p, RF_MSG_IF_TYPES);
        switch (type) {
        case RF_TYPE_STRING: code = RF_FN_IF_STRING; break;
        case RF_TYPE_DATE: code = RF_FN_IF_DATE; break;
        case RF_TYPE_TIME: code = RF_FN_IF_TIME; break;
        case RF_TYPE_BITMAP: code = RF_FN_IF_BITMAP; break;
        default: code = RF_FN_IF; break;
        }
        return operators(p, code, c, t, e);
    }
    case SIG_ISNULL: {
        RF_EXPR_NODE* a = argument(p, ANY, true);
        if (!a)
            return nullptr;
        RF_EXPR_TYPE t = rfExprNodeType(a);
        // Dates and times share one variant; types other than string, date and time use the base
        // code.
        code = t == RF_TYPE_STRING ? RF_FN_ISNULL_STRING
               : (t == RF_TYPE_DATE || t == RF_TYPE_TIME) ? RF_FN_ISNULL_DATE
                                                          : RF_FN_ISNULL;
        return operators(p, code, a);
    }
    // Looks ahead for the closing parenthesis, so the call works with empty parentheses as well as
    // with one number.
    case SIG_OPTNUM: {
        RF_EXPR_NODE* a = nullptr;
        if (!next(p, SHTOKEN_RPAREN) && !(a = argument(p, N, true)))
            return nullptr;
        return operators(p, code, a);
    }
    // These three are overloaded on the first argument, so it is parsed as any type and the code
    // is chosen afterwards. A string keeps the looked-up code. RF_TYPE_DATE stands for datetimes
    // too, which is why DATE and TIME accept it to extract their part.
    case SIG_DATE:
    case SIG_DATETIME:
    case SIG_TIME: {
        RF_EXPR_NODE* a = argument(p, ANY, true);
        if (!a)
            return nullptr;
        RF_EXPR_TYPE t = rfExprNodeType(a);
        if (t == RF_TYPE_STRING)
            return operators(p, code, a);
        if (f->signature == SIG_DATE && t == RF_TYPE_DATE)
            return operators(p, RF_FN_DATE_OF_DATETIME, a);
        if (f->signature == SIG_DATE && t == RF_TYPE_NUMBER) {
            // A number in first place makes two more numbers compulsory. If the second fails, m is
            // null, the third is not parsed, and operators stops on the failure state.
            RF_EXPR_NODE* m = argument(p, N, false);
            return operators(p, RF_FN_DATE_YMD, a, m, m ? argument(p, N, false) : nullptr);
        }
        if (f->signature == SIG_DATETIME && t == RF_TYPE_DATE) {
            RF_EXPR_NODE* time = optional(p, T, &bad);
            return bad ? nullptr : operators(p, RF_FN_DATETIME_DATE_TIME, a, time);
        }
        if (f->signature == SIG_TIME && t == RF_TYPE_DATE)
            return operators(p, RF_FN_TIME_OF_DATETIME, a);
        return fail(p, RF_MSG_INVALID_ARGUMENT);
    }
    // The argument has to be a column reference; a general expression is not accepted, even one
    // that yields the same value.
    case SIG_LOOKUP: {
        RF_EXPR_NODE* column = parseColumnRef(p);
        if (!column)
            return failed(p) ? nullptr : fail(p, RF_MSG_INVALID_ARGUMENT);
        return operators(p, code, column);
    }
    case SIG_CROSSTAB:
        return parseCrosstab(p, code);
    case SIG_CASE:
        return parseCase(p);
    case SIG_AGGR_NUM:
    case SIG_AGGR_ANY:
    case SIG_PERCENT:
    case SIG_CUMPERCENT:
    case SIG_RANKED:
        return parseAggregate(p, *f);
    default:
        return fail(p, RF_MSG_INVALID_ARGUMENT);
    }
}

} // namespace rfexpr
