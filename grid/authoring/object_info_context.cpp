/* Object information for tools that edit grids: a context over a compiled grid that reads its
 * bands in display order, the objects of each band, its columns and its table block as flat
 * records of the texts the compiler kept, without going through the syntax text. Texts made here
 * are entered in the context's allocation list and freed by rfInfoEnd; all others belong to the
 * grid. Relies on the grid's records and the syntax writer's select and data texts. */
#include <string.h>
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"

namespace {

/* The text the compiler kept for an attribute or expression root, or null. */
const char* rootText(const void* root)
{
    return root ? static_cast<const RF_EXPR_ROOT*>(root)->text : nullptr;
}

/* The sort keys as the information records give them: a 16-bit count, then 5-byte entries of
 * the key's text and "a" or "d". */
RF_INFO_SORT_KEYS* sortEntries(RF_INFO_CONTEXT* info, const RF_SORT_KEYS* keys)
{
    if (!keys)
        return nullptr;
    auto* out = static_cast<RF_INFO_SORT_KEYS*>(rfInfoAllocate(info, offsetof(RF_INFO_SORT_KEYS, keys) +
                                                                     sizeof(RF_INFO_SORT_KEY) * (keys->count + 1)));
    if (!out)
        return nullptr;
    out->count = keys->count;
    for (uint16_t i = 0; i < keys->count; i++) {
        out->keys[i].text = rootText(keys->keys[i].root);
        out->keys[i].direction = keys->keys[i].descending ? 'd' : 'a';
    }
    return out;
}

bool addBand(RF_INFO_CONTEXT* info, const RF_BAND* band, int16_t kind, int16_t number, const RF_GROUP* group)
{
    if (!band)
        return true;
    auto* record = static_cast<RF_INFO_BAND*>(rfInfoAllocate(info, sizeof(RF_INFO_BAND)));
    if (!record)
        return false;
    record->first_object = band->first_object;
    record->height = band->height;
    record->kind = kind;
    record->number = number;
    record->pointer = rootText(band->pointer);
    record->color = rootText(band->color);
    record->height_autosize = static_cast<int16_t>(band->height_autosize);
    if (group) {
        record->key_count = static_cast<int16_t>(group->key_count);
        if (group->key_count) {
            auto* keys = static_cast<const char**>(rfInfoAllocate(info, sizeof(char*) * group->key_count));
            if (!keys)
                return false;
            for (uint16_t k = 0; k < group->key_count; k++)
                keys[k] = group->key_texts ? group->key_texts[k] : nullptr;
            record->keys = keys;
        }
        if (kind == RF_BAND_GROUP_HEADER) {
            record->sort = sortEntries(info, group->sort);
            record->new_page = group->newpage ? 1 : 0;
            record->reset_page_count = group->resetpagecount ? 1 : 0;
        }
    }
    return shlist_insert(info->bands, record) != 0;
}

bool buildBands(RF_INFO_CONTEXT* info)
{
    const RF_INSTANCE* g = info->grid;
    bool ok = addBand(info, g->background_band, RF_BAND_BACKGROUND, 0, nullptr);
    int16_t header = 0;
    for (const RF_BAND* b = g->header_bands; ok && b; b = b->next)
        ok = addBand(info, b, RF_BAND_HEADER, header++, nullptr);
    int16_t groups = 0;
    const RF_GROUP* innermost = nullptr;
    for (const RF_GROUP* group = g->groups; ok && group; group = group->next) {
        ok = addBand(info, group->header_band, RF_BAND_GROUP_HEADER, ++groups, group);
        innermost = group;
    }
    ok = ok && addBand(info, g->detail_band, RF_BAND_DETAIL, 0, nullptr);
    for (const RF_GROUP* group = innermost; ok && group; group = group->prev)
        ok = addBand(info, group->trailer_band, RF_BAND_GROUP_TRAILER,
                     static_cast<int16_t>(groups + 1 - (group->level + 1)), group);
    ok = ok && addBand(info, g->summary_band, RF_BAND_SUMMARY, 0, nullptr);
    ok = ok && addBand(info, g->footer_band, RF_BAND_FOOTER, 0, nullptr);
    return ok && addBand(info, g->foreground_band, RF_BAND_FOREGROUND, 0, nullptr);
}

RF_GOB* shownFrom(RF_GOB* object)
{
    while (object && (object->flags & RF_GOBF_INTERNAL))
        object = object->next;
    return object;
}

long copyBand(RF_INFO_CONTEXT* info, RF_INFO_BAND* band, RF_INFO_BAND* out)
{
    if (!band)
        return 0;
    if (out)
        *out = *band;
    info->object = band->first_object;
    return 1;
}

long fillColumn(RF_INFO_CONTEXT* info, RF_INFO_COLUMN* out)
{
    const RF_DEFINITION* def = info->grid->definition;
    const int c = info->column;
    if (!def || c < 1 || c >= def->column_limit)
        return 0;
    const RF_COLUMN& col = def->columns[c];
    if (col.coltype == RF_COLTYPE_BLOB || col.coltype == RF_COLTYPE_BLOB_UNTYPED)
        return 0;
    if (!out)
        return 1;
    memset(out, 0, sizeof *out);
    out->name = col.name;
    out->db_name = col.db_name;
    out->validation = rootText(col.validation);
    out->validation_message = rootText(col.validation_msg);
    out->values = col.values;
    out->compute = rootText(col.compute);
    out->initial = col.initial;
    out->length = col.coltype == RF_COLTYPE_CHAR ? col.length - 1 : col.length;
    out->column = static_cast<int16_t>(c);
    out->type = col.coltype;
    out->key = (col.flags & RF_COLF_KEY) ? 1 : 0;
    out->update = (col.flags & RF_COLF_UPDATE) ? 1 : 0;
    out->criteria_dialog = (col.flags & RF_COLF_CRITERIA_DIALOG) ? 1 : 0;
    out->identity = (col.flags & RF_COLF_IDENTITY) ? 1 : 0;
    out->update_where = (col.flags & RF_COLF_NOT_IN_WHERE) ? 0 : 1;
    out->scale = static_cast<int16_t>(col.scale);
    return 1;
}

/* A text of the syntax writer (the select or the stored data) entered in the allocation list. */
template <typename Write>
const char* writerText(RF_INFO_CONTEXT* info, Write write)
{
    RF_SYNTAX_WRITER w{info->stg, info->pool, nullptr, 0, 0, 0};
    write(&w);
    if (w.failed || !w.text) {
        qwstg_fee(info->stg, w.text);
        return nullptr;
    }
    if (!shlist_insert(info->allocations, w.text)) {
        qwstg_fee(info->stg, w.text);
        return nullptr;
    }
    return w.text;
}

RF_INFO_METHOD* methodRecord(RF_INFO_CONTEXT* info, const RF_METHOD& method)
{
    if (!method.procedure)
        return nullptr;
    auto* record = static_cast<RF_INFO_METHOD*>(
        rfInfoAllocate(info, offsetof(RF_INFO_METHOD, args) + sizeof(RF_INFO_METHOD_ARG) * (method.arg_count + 1)));
    if (!record)
        return nullptr;
    record->name = method.procedure;
    record->arg_count = static_cast<int16_t>(method.arg_count);
    const RF_DEFINITION* def = info->grid->definition;
    for (uint16_t i = 0; i < method.arg_count && method.args; i++) {
        const RF_METHOD_ARG& a = method.args[i];
        RF_INFO_METHOD_ARG& e = record->args[i];
        e.name = a.name;
        if (a.source == RF_MARG_COLUMN && a.column > 0 && a.column < def->column_limit)
            e.takes = def->columns[a.column].name;
        else if (a.source == RF_MARG_COMPUTE)
            e.takes = a.compute_name;
        e.expression = a.source == RF_MARG_EXPRESSION ? rootText(a.expression) : nullptr;
        e.word = a.column;
        e.direction = static_cast<int16_t>(a.direction);
        e.original = a.source == RF_MARG_COLUMN && a.value == 4 ? 1 : 0;
    }
    return record;
}

} // namespace

void* rfInfoAllocate(RF_INFO_CONTEXT* info, size_t size)
{
    void* block = qwstg_alc(info->stg, size, info->pool);
    if (!block)
        return nullptr;
    memset(block, 0, size);
    if (!shlist_insert(info->allocations, block)) {
        qwstg_fee(info->stg, block);
        return nullptr;
    }
    return block;
}

long QWAPI rfInfoBegin(RF_INSTANCE* grid, RF_INFO_CONTEXT* info)
{
    if (!info)
        return 0;
    try {
        memset(info, 0, sizeof *info);
        info->column = -1;
        if (!grid || !grid->definition)
            return 0;
        /* a dynamic crosstab is read from the template it rebuilds itself from */
        if (grid->presentation_style == RF_STYLE_CROSSTAB && (grid->model_flags & RF_MODEL_CROSSTAB_DYNAMIC) &&
            grid->previous_grid)
            grid = grid->previous_grid;
        info->grid = grid;
        info->stg = grid->stg;
        info->pool = grid->stg_pool;
        info->allocations = shlist_new(info->stg, info->pool);
        info->bands = shlist_new(info->stg, info->pool);
        if (info->allocations && info->bands && buildBands(info))
            return 1;
        rfInfoEnd(info);
        return 0;
    } catch (...) {
        return 0;
    }
}

void QWAPI rfInfoEnd(RF_INFO_CONTEXT* info)
{
    if (!info)
        return;
    try {
        if (info->allocations)
            shlist_deleteFree(info->allocations);
        if (info->bands)
            shlist_delete(info->bands);
        if (info->crosstab_sources)
            rfDeleteCrosstabSourceList(info->grid, info->crosstab_sources);
        info->crosstab_sources = nullptr;
        info->allocations = nullptr;
        info->bands = nullptr;
        info->object = nullptr;
    } catch (...) {
    }
}

long QWAPI rfInfoRegionFirst(RF_INFO_CONTEXT* info, RF_INFO_BAND* out)
{
    if (!info || !info->bands)
        return 0;
    return copyBand(info, static_cast<RF_INFO_BAND*>(shlist_get_first(info->bands)), out);
}

long QWAPI rfInfoRegionNext(RF_INFO_CONTEXT* info, RF_INFO_BAND* out)
{
    if (!info || !info->bands || !shlist_get_curr(info->bands))
        return 0;
    shlist_node* at = shlist_get_handle(info->bands);
    auto* band = static_cast<RF_INFO_BAND*>(shlist_get_next(info->bands));
    if (!band) {
        shlist_set_current(info->bands, at);
        return 0;
    }
    return copyBand(info, band, out);
}

RF_GOB* QWAPI rfInfoGetFirstObject(RF_INFO_CONTEXT* info)
{
    if (!info || !info->bands)
        return nullptr;
    auto* band = static_cast<RF_INFO_BAND*>(shlist_get_curr(info->bands));
    info->object = shownFrom(band ? band->first_object : nullptr);
    return info->object;
}

RF_GOB* QWAPI rfInfoGetNextObject(RF_INFO_CONTEXT* info)
{
    if (!info || !info->object)
        return nullptr;
    info->object = shownFrom(info->object->next);
    return info->object;
}

long QWAPI rfInfoGetObjectType(RF_INFO_CONTEXT*, RF_GOB* object)
{
    return object && object->kind <= RF_KIND_GROUPBOX ? object->kind : -1;
}

long QWAPI rfInfoGetFirstColumn(RF_INFO_CONTEXT* info, RF_INFO_COLUMN* out)
{
    if (!info || !info->grid)
        return 0;
    info->column = 1;
    return fillColumn(info, out);
}

long QWAPI rfInfoGetNextColumn(RF_INFO_CONTEXT* info, RF_INFO_COLUMN* out)
{
    if (!info || !info->grid || info->column < 1)
        return 0;
    info->column++;
    return fillColumn(info, out);
}

const char* QWAPI rfInfoSparse(RF_INFO_CONTEXT* info)
{
    return info && info->grid ? info->grid->sparse_text : nullptr;
}

long QWAPI rfInfoTable(RF_INFO_CONTEXT* info, RF_INFO_TABLE* out)
{
    if (!info || !info->grid || !out)
        return 0;
    try {
        memset(out, 0, sizeof *out);
        const RF_DEFINITION* def = info->grid->definition;
        if (!def)
            return 0;
        out->sort = sortEntries(info, def->sort);
        if (def->args && def->args->count) {
            std::vector<char> rows = rfArgumentRows(def);
            if (void* copy = rfInfoAllocate(info, rows.size())) {
                memcpy(copy, rows.data(), rows.size());
                out->arguments = static_cast<RF_ARG_ROWS*>(copy);
            }
        }
        out->update_table = def->update_table;
        out->filter = def->filter_text;
        if (def->source_kind != RF_SOURCE_NONE && def->select)
            out->source = writerText(info, [def](RF_SYNTAX_WRITER* w) { rfSyntaxSelectText(def, w); });
        out->language = def->language;
        if (def->stored_rows && def->stored_row_count > 0)
            out->data = writerText(info, [def](RF_SYNTAX_WRITER* w) { rfSyntaxDataText(def, w); });
        out->column_count = static_cast<int16_t>(def->column_limit > 0 ? def->column_limit - 1 : 0);
        out->source_kind = def->source_kind == RF_SOURCE_RETRIEVE || def->source_kind == RF_SOURCE_PROCEDURE ||
                                   def->source_kind == RF_SOURCE_UNBOUND
                               ? def->source_kind
                               : static_cast<uint8_t>(RF_SOURCE_NONE);
        out->update_where = static_cast<int16_t>(def->where_option);
        out->key_in_place = (def->flags & RF_DEFF_KEY_IN_PLACE) ? 1 : 0;
        bool update_columns = false;
        for (int c = 1; c < def->column_limit; c++)
            update_columns = update_columns || (def->columns[c].flags & RF_COLF_UPDATE);
        out->updatable = def->update_table && *def->update_table && update_columns ? 1 : 0;
        out->retrieve_as_needed = (def->retrieve_flags & RF_RETRIEVE_AS_NEEDED) ? 1 : 0;
        out->in_memory = def->storage_mode == RF_STORAGE_DISK ? 0 : 1;
        out->crosstab_data = def->crosstab_data_lines;
        out->insert_method = methodRecord(info, def->methods[RF_METHOD_INSERT]);
        out->delete_method = methodRecord(info, def->methods[RF_METHOD_DELETE]);
        out->update_method = methodRecord(info, def->methods[RF_METHOD_UPDATE]);
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI rfInfoTableExtract(const RF_INFO_TABLE* table)
{
    if (!table)
        return 0;
    return static_cast<long>(static_cast<uint16_t>(table->column_count) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(table->source_kind)) << 16));
}
