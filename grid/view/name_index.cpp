/* The name index of a grid: a hash of the named objects of every band by lower-cased name, with
 * a computed field's expression in its entry for the parser; and the suppressed-repeating-value
 * list that names objects by column number or by name. The tab list and region list that the
 * full rebuild also makes come with the rest of the presentation. */
#include <stdlib.h>
#include <string.h>
#include <initializer_list>
#include "grid/view/view.h"

namespace {

const char* QWAPI entryName(void* entry, void*)
{
    return static_cast<RF_NAME_ENTRY*>(entry)->name;
}

void lowerInPlace(char* name)
{
    CharLowerA(name); /* multibyte-aware under a double-byte code page */
}

/* The bands in the index's order: background, headers, detail, footer, summary, foreground, then
 * each group's header and trailer. */
template <class F>
void eachBand(RF_INSTANCE* inst, F&& f)
{
    if (inst->background_band)
        f(inst->background_band);
    for (RF_BAND* b = inst->header_bands; b; b = b->next)
        f(b);
    for (RF_BAND* b : {inst->detail_band, inst->footer_band, inst->summary_band, inst->foreground_band})
        if (b)
            f(b);
    for (RF_GROUP* g = inst->groups; g; g = g->next) {
        f(g->header_band);
        f(g->trailer_band);
    }
}

void freeIndex(RF_INSTANCE* inst)
{
    if (!inst->name_index)
        return;
    for (void* e = shhash_get_first(inst->name_index); e; e = shhash_get_next(inst->name_index))
        qwstg_fee(inst->stg, e);
    shhash_delete(inst->name_index);
    inst->name_index = nullptr;
}

} // namespace

int rfRebuildNameIndex(RF_INSTANCE* inst)
{
    if (!rfIsInstance(inst))
        return 0;
    freeIndex(inst);
    int16_t buckets = static_cast<int16_t>(inst->named_object_count + inst->named_object_count / 5);
    inst->name_index = shhash_new(rfRoundUpStep(buckets), entryName, 1, SHHASH_MODE_TEXT, inst->stg, inst->stg_pool);
    if (!inst->name_index)
        return 0;
    bool ok = true;
    eachBand(inst, [&](RF_BAND* band) {
        for (RF_GOB* g = band->first_object; g && ok; g = g->next) {
            if (!g->name)
                continue;
            lowerInPlace(g->name);
            auto* e = static_cast<RF_NAME_ENTRY*>(qwstg_alc(inst->stg, sizeof(RF_NAME_ENTRY), inst->stg_pool));
            if (!e) {
                ok = false;
                break;
            }
            e->name = g->name;
            e->object = g;
            e->band = band;
            e->expression = g->kind == RF_KIND_COMPUTE ? static_cast<RF_GOB_COMPUTE*>(g->part)->expression : nullptr;
            if (!shhash_insert(inst->name_index, e))
                qwstg_fee(inst->stg, e); /* a second object of one name: the first is found */
        }
    });
    if (!ok)
        return 0;
    rfParseSparseList(inst);
    if (inst->definition) {
        inst->definition->current_column = -1;
        inst->definition->current_row = -1;
    }
    return 1;
}

void rfParseSparseList(RF_INSTANCE* inst)
{
    qwstg_fee(inst->stg, inst->sparse_objects);
    inst->sparse_objects = nullptr;
    inst->sparse_count = 0;
    if (!inst->sparse_text || !*inst->sparse_text)
        return;
    char* copy = qwstg_strdup(inst->stg, inst->sparse_text, inst->stg_pool);
    if (!copy)
        return;
    int capacity = 0;
    RF_DEFINITION* def = inst->definition;
    for (char* token = copy; token;) {
        char* tab = token;
        while (*tab && *tab != '\t')
            tab = IsDBCSLeadByte(static_cast<BYTE>(*tab)) && tab[1] ? tab + 2 : tab + 1;
        char* next = *tab ? tab + 1 : nullptr;
        *tab = 0;
        RF_GOB* found = nullptr;
        if (*token >= '0' && *token <= '9') {
            long number = atol(token);
            if (def && number >= 1 && number < def->column_limit)
                found = def->columns[number].object;
        } else if (*token && inst->name_index) {
            lowerInPlace(token);
            auto* e = static_cast<RF_NAME_ENTRY*>(shhash_search(inst->name_index, token));
            found = e ? e->object : nullptr;
        }
        if (found) {
            if (inst->sparse_count == capacity) {
                auto* grown = static_cast<RF_GOB**>(qwstg_realc(inst->stg, inst->sparse_objects,
                                                                sizeof(RF_GOB*) * (capacity + 10), inst->stg_pool));
                if (!grown)
                    break;
                inst->sparse_objects = grown;
                capacity += 10;
            }
            inst->sparse_objects[inst->sparse_count++] = found;
        }
        token = next;
    }
    qwstg_fee(inst->stg, copy);
}

void rfViewModelRows(RF_MODEL_HOOKS* rows)
{
    rows->rebuild_name_index = rfRebuildNameIndex;
}
