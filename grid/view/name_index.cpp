/* The name index of a grid: a hash of the named objects of every band by lower-cased name, with
 * a computed field's expression in its entry for the parser; the suppressed-repeating-value list
 * that names objects by column number or by name; and the list of column objects in tab order,
 * which the rebuild makes anew with the visible-row range and the column regions. A grid of a
 * session without a message title takes the application's display text. */
#include <stdlib.h>
#include <string.h>
#include <initializer_list>
#include "grid/view/handlers.h"
#include "grid/view/rendering_engine.h"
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
    int columns = 0;
    eachBand(inst, [&](RF_BAND* band) {
        for (RF_GOB* g = band->first_object; g && ok; g = g->next) {
            if (g->kind == RF_KIND_COLUMN)
                ++columns;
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
            if (!shhash_insert(inst->name_index, e))
                qwstg_fee(inst->stg, e); /* a second object of one name: the first is found */
        }
    });
    if (!ok)
        return 0;
    rfParseSparseList(inst);
    RF_DEFINITION* def = inst->definition;
    if (!def)
        return 1;
    def->current_column = -1;
    def->current_row = -1;
    /* the tab list: a slot per column object and per column of every row of a detail line, one
     * more, null where empty */
    long slots = columns + 1;
    long per_line = static_cast<long>(def->column_limit) * inst->rows_per_detail + 1;
    if (per_line > slots)
        slots = per_line;
    qwstg_fee(inst->stg, def->tab_columns); /* the list of the last rebuild (one given by a caller is left alone) */
    def->tab_columns = nullptr;
    auto* tab = static_cast<RF_GOB**>(qwstg_alc(inst->stg, sizeof(RF_GOB*) * static_cast<size_t>(slots), inst->stg_pool));
    if (!tab)
        return 0;
    memset(tab, 0, sizeof(RF_GOB*) * static_cast<size_t>(slots));
    def->tab_columns = tab;
    def->text_limit = 512;
    inst->autosize_margin = -1;
    rfPrepareColumnObjects(inst);
    rfSortTabOrder(inst);
    def->first_visible_row = -1;
    def->last_visible_row = -1;
    if (rfModelHooks().region_list_build)
        rfModelHooks().region_list_build(inst);
    /* a grid of a session titles its message boxes with the application's display text, unless
       it has a title of its own */
    if (inst->session && !inst->message_title && rfScriptHooks().application_text) {
        const char* text = rfScriptHooks().application_text(inst->session);
        if (text && *text)
            inst->message_title = qwstg_strdup(inst->stg, text, inst->stg_pool);
    }
    return 1;
}

void rfSortTabOrder(RF_INSTANCE* inst)
{
    RF_DEFINITION* def = inst->definition;
    if (def && def->tab_columns)
        sh_heapsort(reinterpret_cast<void**>(def->tab_columns), def->column_object_count + 1, rfTabSortCmp);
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
    rfRegionModelRows(rows);
    rows->label_style_setup = rfLabelStyleSetup;
    rows->release_edit_styles = rfDestroyEditStyles;
    rows->release_renderer = rfScreenRendererRelease;
    rows->create_edit_control = rfCreateEditControl;
    rows->share_parent_transaction = rfShareParentTransaction;
    rows->ole_invoke_method = rfOleInvokeMethod;
    rows->ole_get_property = rfOleGetProperty;
}
