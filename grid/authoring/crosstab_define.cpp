/* Crosstab definitions: a static crosstab defined from the source rows (its column keys fixed
 * once), a dynamic one defined as a template of one column per value (the computation makes the
 * real columns after each retrieve), the model of a change of the lists against the previous
 * definition, and the rebuild that a Modify of the lists asks for: a new template generated over
 * the source definition, kept as the grid's previous grid, and the crosstab computed again.
 * Relies on the computation, the generator, the data source analysis and the rows. */
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include <windows.h>
#include "grid/authoring/crosstab_state.h"
#include "grid/authoring/crosstab_work.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace qw::grid::authoring {

namespace {

constexpr uint16_t kMsgTooManyColumns = 102;

/* Set while a definition is generated: the Modify of the new grid rebuilds nothing. */
thread_local bool g_defining = false;

struct Defining {
    bool was;
    Defining() : was(g_defining) { g_defining = true; }
    ~Defining() { g_defining = was; }
};

RF_GOB* crosstabObject(RF_INSTANCE* grid)
{
    if (!rfIsInstance(grid))
        return nullptr;
    for (int i = 0; i < grid->object_count; ++i)
        if (grid->object_order[i]->kind == RF_KIND_CROSSTAB && grid->object_order[i]->part)
            return grid->object_order[i];
    return nullptr;
}

RF_GOB_CROSSTAB* partOf(RF_GOB* object) { return object ? static_cast<RF_GOB_CROSSTAB*>(object->part) : nullptr; }

bool complete(const RF_GOB_CROSSTAB* xt)
{
    return xt && xt->columns && *xt->columns && xt->rows && *xt->rows && xt->values && *xt->values;
}

void setText(RF_INSTANCE* grid, char** field, const char* text)
{
    char* copy = text ? qwstg_strdup(grid->stg, text, grid->stg_pool) : nullptr;
    qwstg_fee(grid->stg, *field);
    *field = copy;
}

}  // namespace

RF_INSTANCE* crosstabSourceDefinition(RF_INSTANCE* grid)
{
    if (CrosstabState* state = crosstabState(grid, false))
        if (state->source && rfIsInstance(state->source))
            return state->source;
    if (grid->presentation_style == RF_STYLE_CROSSTAB)
        if (RF_INSTANCE* made = rfAnalyzeDataSource(grid)) {
            CrosstabState* state = crosstabState(grid, true);
            if (!state) {
                rfFree(made);
                return nullptr;
            }
            state->source = made;
            return made;
        }
    return nullptr;
}

namespace {

/* The grid whose columns the lists name: the crosstab's source definition, else the grid. */
RF_INSTANCE* definitionSource(RF_INSTANCE* grid)
{
    RF_INSTANCE* source = crosstabSourceDefinition(grid);
    return source ? source : grid;
}

/* The text of a column expression as a placeholder key: "@col" for an expression. */
std::string placeholder(const std::string& text)
{
    return rfCrosstabIsExpression(text.c_str()) ? "@col" : "@" + text;
}

long defineDynamic(RF_INSTANCE* grid, RF_INSTANCE** made, const RF_CROSSTAB_MODEL* model)
{
    RF_GOB_CROSSTAB* xt = partOf(crosstabObject(grid));
    if (!complete(xt))
        return 0;
    RF_INSTANCE* source = definitionSource(grid);
    if (!source)
        return 0;
    CrosstabWork work;
    RF_INSTANCE* result = nullptr;
    if (crosstabParse(work, source, xt) == 0) {
        const std::vector<std::string> columns = crosstabItems(xt->columns);
        const int levels = work.columns->count;
        for (int v = 0; v < work.value_count; ++v) {
            CrosstabDesc d;
            d.key = placeholder(columns.empty() ? std::string() : columns.back());
            d.root = work.values->items[v]->code;
            d.type = crosstabTypeOf(work.values->items[v]);
            d.template_column = work.row_keys + v + 1;
            for (int j = 0; j < levels; ++j)
                d.levels.push_back(placeholder(j < static_cast<int>(columns.size()) ? columns[static_cast<size_t>(j)]
                                                                                    : std::string()));
            work.descs.push_back(std::move(d));
        }
        work.descs.back().group_ends = levels - 1;
        work.summary_columns = work.aggregate_values * (levels - 1);
        xt->dynamic = 1;
        CrosstabGeneration in;
        in.grid = grid;
        in.texts = xt;
        in.dynamic = true;
        in.model = model;
        char error[256] = {};
        Defining defining;
        result = crosstabGenerate(in, work, error);
    }
    crosstabComputeEnd(work);
    *made = result;
    return result ? 1 : 0;
}

long defineStatic(RF_INSTANCE* grid, RF_INSTANCE** made, const RF_CROSSTAB_MODEL* model, RF_INSTANCE* source)
{
    RF_GOB_CROSSTAB* xt = partOf(crosstabObject(grid));
    if (!complete(xt))
        return 0;
    if (!source) {
        CrosstabState* state = crosstabState(grid, false);
        source = state && state->source && rfIsInstance(state->source) ? state->source : grid;
    }
    if (!rfIsInstance(source) || source->definition->buffers[RF_PRIMARY].count <= 0)
        return 0;
    CrosstabWork work;
    RF_INSTANCE* result = nullptr;
    if (crosstabCompute(work, source, xt) == 0 && static_cast<int>(work.descs.size()) > work.row_keys) {
        CrosstabGeneration in;
        in.grid = grid;
        in.texts = xt;
        in.dynamic = false;
        in.model = model;
        char error[256] = {};
        Defining defining;
        result = crosstabGenerate(in, work, error);
    }
    const bool overflow = work.overflow;
    crosstabComputeEnd(work);
    if (result && overflow)
        crosstabShowMessage(grid, kMsgTooManyColumns);
    *made = result;
    return result ? 1 : 0;
}

/* The model's lists become the crosstab object's. */
bool takeModelLists(RF_INSTANCE* grid, const RF_CROSSTAB_MODEL* model)
{
    RF_GOB_CROSSTAB* xt = partOf(crosstabObject(grid));
    if (!xt || !model)
        return false;
    setText(grid, &xt->columns, model->columns);
    setText(grid, &xt->rows, model->rows);
    setText(grid, &xt->values, model->values);
    return true;
}

template <typename F>
long guarded(RF_INSTANCE** made, F body)
{
    if (made)
        *made = nullptr;
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

/* The lists of two crosstab objects are the same texts, and so is the dynamic flag. */
bool sameLists(const RF_GOB_CROSSTAB* a, const RF_GOB_CROSSTAB* b)
{
    auto same = [](const char* x, const char* y) { return strcmp(x ? x : "", y ? y : "") == 0; };
    return same(a->columns, b->columns) && same(a->rows, b->rows) && same(a->values, b->values);
}

}  // namespace

/* A Modify changed the crosstab's lists (or made it dynamic): a new template is generated over the
 * source definition and kept as the previous grid, and the crosstab computed again from it. 1
 * when rebuilt, 0 when nothing had to change, -1 when the rebuild failed (the old lists, the flag
 * and the template stay). */
int crosstabRedefine(RF_INSTANCE* grid, RF_GOB* object)
{
    if (g_defining)
        return 0;
    RF_GOB_CROSSTAB* xt = partOf(object);
    if (!xt)
        return 0;
    RF_INSTANCE* templ = grid->previous_grid && rfIsInstance(grid->previous_grid) ? grid->previous_grid : nullptr;
    RF_GOB_CROSSTAB* old = partOf(crosstabObject(templ));
    const bool dynamic = (grid->model_flags & RF_MODEL_CROSSTAB_DYNAMIC) != 0;
    /* the object keeps the flag its definition had; the grid's may have been switched since */
    const bool was_dynamic = xt->dynamic != 0;
    const bool switched = dynamic && !was_dynamic;
    /* without a template the lists before the change are not known: only a switch to dynamic
       defines anew */
    if (old ? sameLists(old, xt) && !switched : !switched)
        return 0;
    auto restore = [&]() {
        if (old) {
            setText(grid, &xt->columns, old->columns);
            setText(grid, &xt->rows, old->rows);
            setText(grid, &xt->values, old->values);
        }
        xt->dynamic = was_dynamic ? 1 : 0;
        grid->model_flags =
            was_dynamic ? (grid->model_flags | RF_MODEL_CROSSTAB_DYNAMIC) : (grid->model_flags & ~RF_MODEL_CROSSTAB_DYNAMIC);
        return -1;
    };
    if (!complete(xt))
        return restore();
    RF_INSTANCE* source = definitionSource(grid);
    if (!source)
        return restore();
    RF_CROSSTAB_MODEL* model =
        old ? rfCrosstabBuildModel(templ, xt->columns, xt->rows, xt->values, source) : nullptr;
    RF_INSTANCE* made = nullptr;
    const long ok = model ? rfCrosstabModifyDynamic(grid, &made, model, templ) : rfCrosstabDefDynamic(grid, &made);
    rfCrosstabFreeModel(model);
    if (!ok || !made)
        return restore();
    if (templ)
        rfFree(templ);
    grid->previous_grid = made;
    grid->model_flags |= RF_MODEL_CROSSTAB_DYNAMIC;
    if (source != grid && source->definition->buffers[RF_PRIMARY].count > 0) {
        rfCrosstabCalcData(grid);
        return 1;
    }
    /* no rows to compute: the grid shows the new template as it stands */
    char* syntax = rfSyntaxWrite(made);
    RF_INSTANCE* copy = syntax ? rfCompile(syntax, nullptr, grid->session, 0) : nullptr;
    qwstg_fee(made->stg, syntax);
    if (copy)
        crosstabTakeContents(grid, copy);
    return 1;
}

}  // namespace qw::grid::authoring

using namespace qw::grid::authoring;

long QWAPI rfCrosstabDefDynamic(RF_INSTANCE* grid, RF_INSTANCE** made)
{
    return guarded(made, [&]() -> long { return made ? defineDynamic(grid, made, nullptr) : 0; });
}

long QWAPI rfCrosstabDef(RF_INSTANCE* grid, RF_INSTANCE** made)
{
    return guarded(made, [&]() -> long {
        if (!made || !rfIsInstance(grid))
            return 0;
        return defineStatic(grid, made, nullptr, nullptr);
    });
}

long QWAPI rfCrosstabModifyDynamic(RF_INSTANCE* grid, RF_INSTANCE** made, RF_CROSSTAB_MODEL* model,
                                   RF_INSTANCE* previous)
{
    return guarded(made, [&]() -> long {
        if (!made || !rfIsInstance(grid) || !model || !takeModelLists(grid, model))
            return 0;
        if (previous && previous != model->previous)
            return 0;
        return defineDynamic(grid, made, model);
    });
}

long QWAPI rfCrosstabModifyStatic(RF_INSTANCE* grid, RF_INSTANCE** made, RF_CROSSTAB_MODEL* model, RF_INSTANCE* source)
{
    return guarded(made, [&]() -> long {
        if (!made || !rfIsInstance(grid) || !model || !takeModelLists(grid, model))
            return 0;
        return defineStatic(grid, made, model, source);
    });
}

RF_CROSSTAB_MODEL* QWAPI rfCrosstabBuildModel(RF_INSTANCE* previous, const char* columns, const char* rows,
                                              const char* values, RF_INSTANCE* source)
{
    try {
        RF_GOB_CROSSTAB* old = partOf(crosstabObject(previous));
        if (!old || !rfIsInstance(previous))
            return nullptr;
        /* the new lists must parse over the source columns */
        RF_GOB_CROSSTAB texts{};
        texts.columns = const_cast<char*>(columns);
        texts.rows = const_cast<char*>(rows);
        texts.values = const_cast<char*>(values);
        {
            CrosstabWork check;
            const int failed = crosstabParse(check, rfIsInstance(source) ? source : previous, &texts);
            crosstabComputeEnd(check);
            if (failed)
                return nullptr;
        }
        auto* m = new RF_CROSSTAB_MODEL{};
        m->previous = previous;
        const std::vector<std::string> new_rows = crosstabItems(rows), new_values = crosstabItems(values), new_columns = crosstabItems(columns);
        const std::vector<std::string> old_rows = crosstabItems(old->rows), old_values = crosstabItems(old->values),
                                       old_columns = crosstabItems(old->columns);
        m->old_rows = static_cast<int16_t>(old_rows.size());
        m->old_columns = static_cast<int16_t>(old_columns.size());
        m->old_values = static_cast<int16_t>(old_values.size());
        m->columns = _strdup(columns);
        m->rows = _strdup(rows);
        m->values = _strdup(values);
        RF_DEFINITION* def = previous->definition;
        for (int c = 1; c < def->column_limit; ++c)
            def->columns[c].model_index = 0;
        auto find = [](const std::vector<std::string>& list, const std::string& text) {
            for (size_t j = 0; j < list.size(); ++j)
                if (lstrcmpA(list[j].c_str(), text.c_str()) == 0)
                    return static_cast<int>(j);
            return -1;
        };
        bool matched = false;
        for (size_t i = 0; i < new_rows.size(); ++i) {
            const int j = find(old_rows, new_rows[i]);
            if (j < 0) {
                m->rows_changed = 1;
                continue;
            }
            if (j + 1 < def->column_limit)
                def->columns[j + 1].model_index = static_cast<uint16_t>(i + 1);
            matched = true;
        }
        m->rows_changed |= new_rows.size() != old_rows.size() ? 1 : 0;
        for (size_t i = 0; i < new_values.size(); ++i) {
            const int j = find(old_values, new_values[i]);
            if (j < 0) {
                m->values_changed = 1;
                continue;
            }
            const int column = static_cast<int>(old_rows.size()) + j + 1;
            if (column < def->column_limit)
                def->columns[column].model_index = static_cast<uint16_t>(new_rows.size() + i + 1);
            matched = true;
        }
        m->values_changed |= new_values.size() != old_values.size() ? 1 : 0;
        m->map_count = static_cast<int16_t>(new_columns.size());
        m->map = new RF_CROSSTAB_MAP_ENTRY[new_columns.size()]{};
        for (size_t i = 0; i < new_columns.size(); ++i) {
            const int j = find(old_columns, new_columns[i]);
            if (j < 0) {
                m->columns_changed = 1;
                continue;
            }
            m->map[i] = {1, 0, static_cast<int16_t>(j), static_cast<int16_t>(i)};
            if (j != static_cast<int>(i))
                m->columns_changed = 1;
        }
        m->columns_changed |= new_columns.size() != old_columns.size() ? 1 : 0;
        if (!matched) {
            delete[] m->map;
            m->map = nullptr;
            m->map_count = 0;
        }
        return m;
    } catch (...) {
        return nullptr;
    }
}

void QWAPI rfCrosstabFreeModel(RF_CROSSTAB_MODEL* model)
{
    if (!model)
        return;
    delete[] model->map;
    free(model->columns);
    free(model->rows);
    free(model->values);
    delete model;
}
