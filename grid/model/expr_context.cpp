/* The expression parse context of a grid (columns by lower-cased name, argument list, group
 * levels, the name index) and the compile entry that shows a parse error to the user (a grid that
 * serves web pages shows none). The context is rebuilt whenever the grid's column set changes.
 * Relies on the grid records and the expressions' parser. */
#include <string.h>
#include <windows.h>
#include "grid/model/messages.h"
#include "grid/model/model.h"

namespace {

const char* QWAPI columnKey(void* entry, void*)
{
    return static_cast<RF_EXPR_COLUMN_ENTRY*>(entry)->name;
}

void freeContext(RF_EXPR_CONTEXT* ctx)
{
    if (!ctx)
        return;
    shhash_delete(ctx->column_hash);
    if (ctx->columns) {
        for (int i = 1; i < ctx->column_count; i++)
            qwstg_fee(ctx->stg, ctx->columns[i].name);
        qwstg_fee(ctx->stg, ctx->columns);
    }
    qwstg_fee(ctx->stg, ctx);
}

void defaultBox(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK);
}

RF_EXPR_MESSAGE_BOX g_box = defaultBox;

constexpr uint32_t kStyleNoMessages = 0x10;        /* style_flags bit 4 */
constexpr uint32_t kStateNoExprBox = 0x80;          /* view_flags2 bit 7 */
constexpr uint32_t kStateNestedChild = 0x01000000;  /* view_flags2 bit 24 */

} // namespace

void rfExprSetMessageBox(RF_EXPR_MESSAGE_BOX box)
{
    g_box = box ? box : defaultBox;
}

void rfExprFreeContext(RF_INSTANCE* grid)
{
    if (!grid)
        return;
    freeContext(grid->expr_context);
    grid->expr_context = nullptr;
}

const RF_EXPR_NODE* rfComputeExpression(shhash* name_index, const char* name)
{
    auto* entry = static_cast<RF_NAME_ENTRY*>(shhash_search(name_index, name));
    if (!entry || !entry->object || entry->object->kind != RF_KIND_COMPUTE || !entry->object->part)
        return nullptr;
    /* the object's expression, which Modify replaces */
    return static_cast<const RF_GOB_COMPUTE*>(entry->object->part)->expression;
}

RF_EXPR_CONTEXT* rfExprContext(RF_INSTANCE* grid)
{
    if (!grid || !grid->stg)
        return nullptr;
    shhash* compute_table = grid->expr_context ? grid->expr_context->compute_table : nullptr;
    rfExprFreeContext(grid);
    auto* ctx = static_cast<RF_EXPR_CONTEXT*>(qwstg_alc(grid->stg, sizeof(RF_EXPR_CONTEXT), grid->stg_pool));
    if (!ctx)
        return nullptr;
    memset(ctx, 0, sizeof *ctx);
    ctx->stg = grid->stg;
    ctx->pool = grid->stg_pool;
    ctx->session = grid->session;
    ctx->group_levels = grid->group_levels;
    ctx->object_table = grid->name_index;
    ctx->compute_root = rfComputeExpression;
    ctx->compute_table = compute_table;
    ctx->column_count = 1;
    RF_DEFINITION* def = grid->definition;
    if (def) {
        ctx->args = def->args;
        ctx->column_count = def->column_limit > 0 ? def->column_limit : 1;
    }
    int n = ctx->column_count - 1;
    if (n > 0 && def->columns) {
        ctx->columns = static_cast<RF_EXPR_COLUMN_ENTRY*>(
            qwstg_alc(ctx->stg, sizeof(RF_EXPR_COLUMN_ENTRY) * (n + 1), ctx->pool));
        ctx->column_hash = shhash_new(n + n / 4 + 1, columnKey, 1, SHHASH_MODE_TEXT, ctx->stg, ctx->pool);
        if (!ctx->columns || !ctx->column_hash) {
            freeContext(ctx);
            return nullptr;
        }
        memset(ctx->columns, 0, sizeof(RF_EXPR_COLUMN_ENTRY) * (n + 1));
        for (int i = 1; i <= n; i++) {
            const RF_COLUMN& col = def->columns[i];
            RF_EXPR_COLUMN_ENTRY& e = ctx->columns[i];
            e.coltype = col.coltype;
            e.column = i;
            e.width = col.display_length;
            if (col.name && !(col.flags & RF_COLF_DESTROYED)) {
                e.name = qwstg_strdup(ctx->stg, col.name, ctx->pool);
                if (!e.name) {
                    freeContext(ctx);
                    return nullptr;
                }
                fjstrlwr(e.name);
                shhash_insert(ctx->column_hash, &e); /* a second column of one name keeps the first */
            }
        }
    }
    grid->expr_context = ctx;
    return ctx;
}

RF_EXPR_NODE* rfExprCompile(RF_INSTANCE* grid, const char* text, unsigned wanted_kind)
{
    if (!grid)
        return nullptr;
    RF_EXPR_CONTEXT* ctx = grid->expr_context ? grid->expr_context : rfExprContext(grid);
    if (!ctx)
        return nullptr;
    ctx->text = text;
    char message[RF_EXPR_MESSAGE_SIZE];
    bool constant_form = wanted_kind == RF_ROOT_INTEGER || wanted_kind == RF_ROOT_STRING_CONST;
    RF_EXPR_NODE* root = rfExprParse(ctx, wanted_kind, constant_form, message);
    /* a grid that serves web pages has nobody at its screen: the caller's error code alone tells
     * of the failure there, as it does for a grid without dialogs */
    const bool server = (grid->state_flags & RF_STATE_HTMLRF) || (grid->model_flags & RF_MODEL_NOUSERPROMPT);
    if (message[0] && !server && !(grid->style_flags & kStyleNoMessages) &&
        !(grid->view_flags2 & kStateNestedChild) && !(grid->view_flags2 & kStateNoExprBox))
        g_box(message, grid->message_title ? grid->message_title : qw::grid::model::msg::kMessageTitle);
    return root;
}

int32_t rfExprWidthOf(RF_INSTANCE* grid, const RF_EXPR_NODE* node)
{
    if (!grid)
        return 255;
    if (!grid->expr_context && !rfExprContext(grid))
        return 255;
    return rfExprWidth(grid->expr_context, node);
}
