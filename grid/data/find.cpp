/* The three searches over a grid's rows: the first row between two rows where a boolean
 * expression is true (the compiled expression is kept per definition for the next find with the
 * same text), the first row where a group of a level or an outer one starts, and the first item
 * that a required column still leaves null. Rows are 1-based here.
 * Relies on the model's expression compiler, the boolean evaluator and the group breaks. */
#include <mbstring.h>
#include <algorithm>
#include <string>
#include <string.h>
#include "grid/data/error_frame.h"
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "grid/data/routines.h"

namespace {

/* Edit-style bits that mark a column required. */
constexpr uint32_t kRequiredEdit = 0x80000u;
constexpr uint32_t kRequiredDropDown = 0x400000u;
constexpr uint32_t kRequiredMask = 0x80000000u;
constexpr char kNullMarker[] = "null!";

bool sameText(const char* a, const char* b)
{
    if (rfIsMultibyteCP())
        return _mbscmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
    return strcmp(a, b) == 0;
}

const char* rootText(const RF_EXPR_NODE* root)
{
    return root ? reinterpret_cast<const RF_EXPR_ROOT_BOOL*>(root)->text : nullptr;
}

/* A check-box or radio-button column is required when none of its values is the null marker. */
bool valuesRequired(const char* values) { return !values || !strstr(values, kNullMarker); }

bool objectRequired(const RF_GOB* object, const RF_COLUMN& column)
{
    if (!object || object->kind != RF_KIND_COLUMN || !object->part)
        return false;
    uint32_t flags = static_cast<const RF_GOB_COLUMN*>(object->part)->edit_flags;
    switch (flags & RF_EDIT_KIND_MASK) {
    case RF_EDIT_EDIT:
        return flags & kRequiredEdit;
    case RF_EDIT_DDLB:
    case RF_EDIT_DDRF:
        return flags & kRequiredDropDown;
    case RF_EDIT_EDITMASK:
        return flags & kRequiredMask;
    case RF_EDIT_CHECKBOX:
    case RF_EDIT_RADIOBUTTONS:
        return valuesRequired(column.values);
    default:
        return false;
    }
}

/* The control object of a column for a row: its default object, or with several rows across a
 * line the focusable object of the column on the row's line position. */
const RF_GOB* controlObject(const RF_INSTANCE* inst, int column, int32_t row_index)
{
    const RF_DEFINITION* def = inst->definition;
    if (inst->rows_per_detail > 1 && def->tab_columns) {
        for (int i = 0; i < def->tab_column_count; ++i) {
            const RF_GOB* object = def->tab_columns[i];
            auto* part = object ? static_cast<const RF_GOB_COLUMN*>(object->part) : nullptr;
            if (part && part->column == column && part->row_in_detail == row_index % inst->rows_per_detail)
                return object;
        }
    }
    return def->columns[column].object;
}

}  // namespace

long rfFindRow(RF_INSTANCE* inst, const char* text, long start, long end)
{
    RF_GRID_SCOPE scope(inst, false);
    RF_INSTANCE* g = scope.instance;
    if (!g || !g->definition || !text)
        return RF_E_NO_GRID;
    RF_DEFINITION* def = g->definition;
    const char* cached = rootText(def->find_expression);
    if (!cached || !sameText(cached, text)) {
        RF_EXPR_NODE* compiled = rfExprCompile(g, text, RF_ROOT_BOOLEAN);
        if (!compiled)
            return RF_E_NO_GRID;
        rfAttrRelease(g, def->find_expression);
        def->find_expression = compiled;
    }
    RF_EVAL_CONTEXT c = rfEvalContext(g, 0);
    long n = c.source ? c.source->buffers[RF_PRIMARY].count : 0;
    if (n == 0)
        return 0;
    auto clamp = [n](long row) { return row - 1 < 0 ? 0 : row - 1 > n - 1 ? n - 1 : row - 1; };
    long s = clamp(start), e = clamp(end);
    long step = e >= s ? 1 : -1;
    for (long r = s;; r += step) {
        c.row = static_cast<int32_t>(r);
        if (rfExprEvalBool(def->find_expression, &c) == 1)
            return r + 1;
        if (r == e)
            return 0;
    }
}

long rfFindGroupChangeWorker(RF_INSTANCE* inst, long start, long level)
{
    RF_GRID_SCOPE scope(inst, false);
    RF_INSTANCE* g = scope.instance;
    if (!g || !g->definition)
        return RF_E_NO_GRID;
    RF_EVAL_CONTEXT c = rfEvalContext(g, 0);
    if (!c.source)
        return 0;
    int32_t count = c.source->buffers[RF_PRIMARY].count;
    int16_t wanted = static_cast<int16_t>(level - 1);
    if (wanted < 0)
        wanted = 0;
    for (int32_t r = start - 1 < 0 ? 0 : static_cast<int32_t>(start - 1); r < count; ++r) {
        RF_ROW_HEADER* h = rfRowHeader(c.source->buffers[RF_PRIMARY].rows[r]);
        RF_LINE_RECORD* line = h && h->lines ? h->lines[g->definition->line_record_index] : nullptr;
        auto* b = line ? static_cast<const RF_GROUP_BREAK*>(line->group_break) : nullptr;
        if (b && b->starts && b->starts->level <= wanted)
            return r + 1;
    }
    return 0;
}

long rfFindRequiredWorker(RF_INSTANCE* inst, long buffer, long* row, short* column, char* name, long updated_only)
{
    if (!row || !column || !name)
        return RF_E_NO_GRID;
    RF_GRID_SCOPE scope(inst, false);
    RF_INSTANCE* g = scope.instance;
    if (!g || !g->definition)
        return RF_E_NO_GRID;
    RF_DEFINITION* def = rfDataOwner(g)->definition;
    long r = *row < 1 ? 1 : *row;
    int c = *column;
    if (c > 0 && c < def->column_limit) {
        /* the column given */
    } else if (c >= def->column_limit) {
        c = 1;
        ++r;
    } else {
        c = 1;
    }
    *row = 0;
    *column = 0;
    *name = 0;
    if (g->state_flags & RF_STATE_QUERY_MODE) {
        /* the criteria rows: the cells that break a required column's equality rule */
        if (const auto& find = rfDataHooks().query_find_required)
            find(g, row, column, name, r - 1, c);
        return RF_OK;
    }
    const RF_BUFFER* buf = buffer == RF_PRIMARY || buffer == RF_FILTER ? &def->buffers[buffer] : nullptr;
    if (!buf || r < 1 || r > buf->count)
        return RF_OK;
    for (long index = r - 1; index < buf->count; ++index, c = 1) {
        RF_ROW* rec = buf->rows[index];
        if (updated_only && !(rfRowHeader(rec)->status() & RF_ROWF_MODIFIED))
            continue;
        for (; c < def->column_limit; ++c) {
            if (rec->items[c])
                continue;
            if (updated_only && !(def->columns[c].flags & RF_COLF_UPDATE))
                continue;
            const RF_GOB* object = controlObject(g, c, static_cast<int32_t>(index));
            if (!objectRequired(object, def->columns[c]))
                continue;
            *row = index + 1;
            *column = static_cast<short>(c);
            if (object->name)
                strcpy(name, object->name);
            return RF_OK;
        }
    }
    return RF_OK;
}

/* ---- the script routines */

namespace qw::grid::data {

long rw_find(RF_INSTANCE* g, RoutineCall& c)
{
    return rfFindRow(g, reinterpret_cast<const char*>(c.arg[0]), c.arg[1], c.arg[2]);
}
long rw_find_group_change(RF_INSTANCE* g, RoutineCall& c)
{
    return rfFindGroupChangeWorker(g, c.arg[0], c.arg[1]);
}

OT_DATA_NODE* rfReferencedVariable(obthis* s, long arg, OT_REFPAK** pack)
{
    auto* node = reinterpret_cast<OT_DATA_NODE*>(arg);
    OT_REFPAK* p = node && ot_node_is_byref(node) ? static_cast<OT_REFPAK*>(ot_node_ptr(node)) : nullptr;
    *pack = p;
    if (!p || !p->target)
        return nullptr;
    auto* object = static_cast<OB_RTINST*>(p->target);
    switch (p->kind) {
    case OT_REFPAK_SIMPLE: return static_cast<OT_DATA_NODE*>(p->target);
    case OT_REFPAK_FIELD: return ot_get_field_lv(s, object, p->field);
    case OT_REFPAK_FIELD_ITEM: return ot_get_field_item_lv(s, object, p->field, p->item);
    default: return nullptr;
    }
}

/* FindRequired(buffer, ref row, ref column, ref name, updatable only): the search starts at the
 * row and column the variables hold, and the three receive what was found (0, 0 and "" for
 * nothing), whatever the answer. */
long rw_find_required(RF_INSTANCE* g, RoutineCall& c)
{
    OT_REFPAK *row_pack, *column_pack, *name_pack;
    OT_DATA_NODE* row_var = rfReferencedVariable(c.s, c.arg[1], &row_pack);
    OT_DATA_NODE* column_var = rfReferencedVariable(c.s, c.arg[2], &column_pack);
    rfReferencedVariable(c.s, c.arg[3], &name_pack);
    long row = row_var && !ot_node_is_null(row_var) ? ot_get_long_value(c.s, row_var) : 0;
    short column = column_var && !ot_node_is_null(column_var) ? static_cast<short>(ot_get_int_value(c.s, column_var)) : 0;
    /* an object name is at most a syntax name; the column limit bounds nothing here, so the
     * place is as long as the longest name the grid holds */
    size_t longest = 1;
    for (int i = 0; i < g->object_count; ++i)
        if (const char* n = g->object_order[i] ? g->object_order[i]->name : nullptr)
            longest = std::max(longest, strlen(n) + 1);
    std::string name(longest, '\0');
    const long r = rfFindRequiredWorker(g, c.arg[0], &row, &column, name.data(), c.arg[4]);
    if (row_pack)
        ot_assign_ref_long(c.s, row_pack, row, 0);
    if (column_pack)
        ot_assign_ref_int(c.s, column_pack, static_cast<unsigned short>(column), 0);
    if (name_pack)
        ot_assign_ref_string(c.s, name_pack, qwstg_strdup(c.s->storage, name.c_str(), c.s->lvalue_pool), 0);
    return r;
}

}  // namespace qw::grid::data
