/* Object information for tools that edit grids: the list of the expression functions with their
 * argument templates (which the expression and filter dialogs show), and the checks of an
 * expression, a filter or an expression list against a list of columns without a grid. The checks
 * parse in a named pool of their own and free it before they answer; only what they hand back
 * lives in the caller's pool. Relies on the expressions' parser and function table and the
 * engine's message texts. */
#include <string.h>
#include <windows.h>
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"

namespace {

/* The engine's messages of the checks. */
constexpr uint16_t kMsgInvalid = 8;      /* "Expression is not valid." */
constexpr uint16_t kMsgAggregate = 9;    /* "Expression cannot contain an aggregate function." */
constexpr uint16_t kMsgNotBoolean = 96;  /* "Expression does not evaluate to true/false." */

/* Range codes of the function list. */
constexpr int kRangePage = -2, kRangeCrosstab = -3;

const char* QWAPI entryKey(void* entry, void*)
{
    return static_cast<RF_EXPR_COLUMN_ENTRY*>(entry)->name;
}

/* The error text of a check: the parser's message, else the engine's message. */
void setError(RF_INFO_CHECK* check, const char* parser_message, uint16_t fallback)
{
    check->error_position = 0;
    if (parser_message && *parser_message) {
        lstrcpynA(check->error, parser_message, sizeof check->error);
        return;
    }
    char* text = rfLoadMessageText(check->expr.stg, check->expr.pool, fallback, nullptr);
    lstrcpynA(check->error, text ? text : "", sizeof check->error);
    if (text)
        qwstg_fee(check->expr.stg, text);
}

/* One check: the column hash of the context built in the pool, the text parsed for the wanted
 * kind there, and everything the parse made freed with the pool unless the caller keeps it. */
class CheckParse {
public:
    /* name: the named pool of the check, or null to parse in the caller's pool. */
    CheckParse(RF_INFO_CHECK* check, const char* name) : check_(check), caller_pool_(check->expr.pool)
    {
        RF_EXPR_CONTEXT& ctx = check->expr;
        check->error[0] = 0;
        check->error_position = 0;
        if (name) {
            pool_ = qwstg_new_pool(ctx.stg);
            if (!pool_)
                return;
            qwstg_set_pool_name(ctx.stg, pool_, name);
            ctx.pool = pool_;
        }
        const long n = ctx.column_count > 1 ? ctx.column_count - 1 : 0;
        ctx.column_hash = shhash_new(rfRoundUpStep(n + n / 4), entryKey, 1, SHHASH_MODE_TEXT, ctx.stg, ctx.pool);
        if (!ctx.column_hash)
            return;
        for (long i = 1; i <= n && ctx.columns; i++) {
            ctx.columns[i].column = static_cast<int32_t>(i);
            if (ctx.columns[i].name)
                shhash_insert(ctx.column_hash, &ctx.columns[i]);
        }
        ready_ = true;
    }
    ~CheckParse()
    {
        RF_EXPR_CONTEXT& ctx = check_->expr;
        shhash_delete(ctx.column_hash);
        ctx.column_hash = nullptr;
        if (pool_)
            qwstg_free_pool(ctx.stg, pool_);
        ctx.pool = caller_pool_;
    }
    CheckParse(const CheckParse&) = delete;
    CheckParse& operator=(const CheckParse&) = delete;

    /* The tree, or null with the error text set. */
    RF_EXPR_NODE* Parse(unsigned wanted)
    {
        if (!ready_) {
            setError(check_, nullptr, kMsgInvalid);
            return nullptr;
        }
        char message[RF_EXPR_MESSAGE_SIZE];
        RF_EXPR_NODE* tree = rfExprParse(&check_->expr, wanted, 0, message);
        if (!tree)
            setError(check_, message, kMsgInvalid);
        return tree;
    }
private:
    RF_INFO_CHECK* check_;
    qwstg_subpool* caller_pool_;
    qwstg_subpool* pool_ = nullptr;
    bool ready_ = false;
};

bool usable(const RF_INFO_CHECK* check)
{
    return check && check->expr.stg;
}

} // namespace

long QWAPI rfInfoFunctions(qwstg_context* stg, HWND list_box, int16_t range, long* count, const char** list)
{
    (void)stg;
    try {
        if (list_box) {
            char word[24];
            if (range == kRangePage)
                lstrcpyA(word, "page");
            else if (range == kRangeCrosstab)
                lstrcpyA(word, "crosstab");
            else if (range > 0)
                wsprintfA(word, "group %d", range);
            else
                lstrcpyA(word, "all");
            for (unsigned i = 0; i < rfFunctionHelpTableCount; i++) {
                char line[128];
                wsprintfA(line, rfFunctionHelpTable[i].name, word);
                SendMessageA(list_box, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line));
            }
        } else if (list) {
            for (unsigned i = 0; i < rfFunctionHelpTableCount; i++)
                list[i] = rfFunctionHelpTable[i].name;
        }
        if (count)
            *count = static_cast<long>(rfFunctionHelpTableCount);
        return static_cast<long>(rfFunctionHelpTableCount);
    } catch (...) {
        return 0;
    }
}

long QWAPI rfInfoVerifyCompute(RF_INFO_CHECK* check)
{
    if (!usable(check))
        return 0;
    try {
        CheckParse parse(check, "rfInfoVerifyCompute");
        return parse.Parse(RF_ANY_ROOT) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

long QWAPI rfInfoVerifyFilter(RF_INFO_CHECK* check)
{
    if (!usable(check))
        return 0;
    try {
        CheckParse parse(check, "rfInfoVerifyFilter");
        /* parsed for any type, so that a filter of another type gets its own message */
        RF_EXPR_NODE* tree = parse.Parse(RF_ANY_ROOT);
        if (!tree)
            return 0;
        if (tree->code != RF_ROOT_BOOLEAN) {
            setError(check, nullptr, kMsgNotBoolean);
            return 0;
        }
        if (rfExprHasAggregate(tree)) {
            setError(check, nullptr, kMsgAggregate);
            return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

shlist* QWAPI rfInfoVerifyStmt(RF_INFO_CHECK* check)
{
    if (!usable(check))
        return nullptr;
    try {
        qwstg_context* stg = check->expr.stg;
        qwstg_subpool* caller = check->expr.pool;
        CheckParse parse(check, "rfInfoVerifyStmt");
        auto* tree = reinterpret_cast<RF_EXPR_LISTNODE*>(parse.Parse(RF_EXPR_LIST));
        if (!tree)
            return nullptr;
        shlist* items = shlist_new(stg, caller);
        for (int i = 0; items && i < tree->count; i++) {
            const char* text = reinterpret_cast<RF_EXPR_ROOT*>(tree->items[i])->text;
            char* copy = qwstg_strdup(stg, text ? text : "", caller);
            if (!copy || !shlist_insert(items, copy)) {
                qwstg_fee(stg, copy);
                shlist_deleteFree(items);
                items = nullptr;
            }
        }
        if (!items)
            setError(check, nullptr, kMsgInvalid);
        return items;
    } catch (...) {
        return nullptr;
    }
}

RF_EXPR_NODE* QWAPI rfInfoParseStmt(RF_INFO_CHECK* check)
{
    if (!usable(check))
        return nullptr;
    try {
        CheckParse parse(check, nullptr);
        return parse.Parse(RF_EXPR_LIST);
    } catch (...) {
        return nullptr;
    }
}

long QWAPI rfInfoProcessType(RF_INSTANCE* grid)
{
    try {
        return grid ? grid->presentation_style : 0;
    } catch (...) {
        return 0;
    }
}
