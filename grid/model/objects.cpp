/* The object sections: one graphic object per section, in the order of the text, each linked at
 * the end of its band (a missing band means detail). Attributes are looked up in the kind's own
 * table first, then in the common one; the computed fields' expressions were parsed before, so
 * that they may refer to one another in any order. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "grid/model/attrs.h"

namespace rfmodel {
namespace {

// Handles the attributes whose value needs a lookup or a check of its own, where applyAttr would
// store it by its descriptor alone. The error paths return what rfSyntaxError returns, which is 0
// and so false.
bool special(Compile& c, RF_GOB* g, const Found& f, const RawItem& item, const char* kind)
{
    const char* text = valueText(item.value);
    switch (f.desc->extra) {
    case SP_BAND:
    case SP_CROSSTAB_BAND: {
        // The name is looked up for a crosstab too, so an unknown band is refused there even
        // though the band found is then replaced.
        RF_BAND* band = text ? bandByName(c, text) : nullptr;
        // bandByName can have reported an error itself; the unknown-band message is added only
        // when none stands yet.
        if (!band)
            return c.ctx.error ? false : rfSyntaxError(&c.ctx, msg::kUnknownBand, kind, text ? text : "");
        /* the crosstab definition always lives in the foreground */
        g->band = f.desc->extra == SP_CROSSTAB_BAND ? bandByName(c, "foreground") : band;
        return g->band != nullptr;
    }
    case SP_NAME:
        if (!text || !*text)
            return rfSyntaxError(&c.ctx, msg::kObjectNeedsName, kind);
        if (strlen(text) > RF_NAME_MAX)
            return rfSyntaxError(&c.ctx, msg::kNameTooLong, text, RF_NAME_MAX);
        // The attribute may come twice, so the earlier name is freed first. The result is assigned
        // even when the copy fails, which leaves a null and not a pointer to the freed name.
        qwstg_fee(c.ctx.stg, g->name);
        return (g->name = lowerCopy(c, text)) != nullptr;
    case SP_SLIDEUP:
        // Both bits are cleared before one is set, so a repeated attribute replaces the earlier
        // choice and the two are not set together.
        g->flags &= static_cast<uint16_t>(~(RF_GOBF_SLIDEUP_ALL | RF_GOBF_SLIDEUP_DIRECT));
        if (text && _stricmp(text, "allabove") == 0)
            g->flags |= RF_GOBF_SLIDEUP_ALL;
        else if (text && _stricmp(text, "directlyabove") == 0)
            g->flags |= RF_GOBF_SLIDEUP_DIRECT;
        else if (!text || valueBool(item.value) != 0)
            return rfSyntaxError(&c.ctx, msg::kSlideupValues);
        return true;
    case SP_ROW_IN_DETAIL: {
        long n = 0;
        if (!valueLong(item.value, &n) || n < 1)
            return rfSyntaxError(&c.ctx, msg::kRowInDetailFromOne);
        // The syntax counts rows from 1 and the field from 0: row 1 is stored as 0, row 3 as 2.
        static_cast<RF_GOB_COLUMN*>(g->part)->row_in_detail = static_cast<int32_t>(n - 1);
        return true;
    }
    default:
        return rfSyntaxError(&c.ctx, msg::kUnknownKeyword, item.name, kind);
    }
}

/* A constant attribute root for a default that the syntax did not give. */
RF_ATTR_VALUE* defaultRoot(Compile& c, const char* text, unsigned kind)
{
    return reinterpret_cast<RF_ATTR_VALUE*>(parseRoot(c, text, kind, 1, "a default"));
}

// Puts the object on the column's list once, creating the list at first use. The search matters
// for a computed field, whose expression may refer to the same column more than once.
bool addToColumnList(Compile& c, RF_COLUMN& col, RF_GOB* g)
{
    if (!col.objects && !(col.objects = shlist_new(c.ctx.stg, c.ctx.pool)))
        return rfSyntaxError(&c.ctx, msg::kNoMemory);
    for (RF_GOB* o = static_cast<RF_GOB*>(shlist_get_first(col.objects)); o;
         o = static_cast<RF_GOB*>(shlist_get_next(col.objects)))
        if (o == g)
            return true;
    return shlist_insert(col.objects, g) || rfSyntaxError(&c.ctx, msg::kNoMemory);
}

/* Kind-specific completion once all attributes are in. */
bool finishObject(Compile& c, RF_GOB* g, const char* kind)
{
    RF_INSTANCE* inst = c.ctx.instance;
    RF_DEFINITION* def = inst->definition;
    switch (g->kind) {
    case RF_KIND_COLUMN: {
        auto* col = static_cast<RF_GOB_COLUMN*>(g->part);
        // Column numbers run from 1 to column_limit - 1, and the test must come before the array
        // access. With a limit of 5, column 4 passes while 0 and 5 are refused.
        if (col->column < 1 || col->column >= def->column_limit)
            return rfSyntaxError(&c.ctx, msg::kNoSuchColumn, kind, col->column);
        RF_COLUMN& column = def->columns[col->column];
        // Zero edit flags mean the attributes chose no edit mode, so the default depends on
        // whether the column has a value list.
        if (col->edit_flags == 0)
            col->edit_flags = column.values ? RF_EDIT_DEFAULT_WITH_VALUES : RF_EDIT_EDIT;
        // The first object showing a column stays its main object; later ones only join the
        // column's list. A table blob below takes the place unconditionally.
        if (!column.object) {
            column.object = g;
            rfDirectRoadsClose(def); /* the column is shown now */
        }
        if (!def->objects_by_column[col->column])
            def->objects_by_column[col->column] = g;
        return addToColumnList(c, column, g);
    }
    case RF_KIND_TABLEBLOB: {
        auto* blob = static_cast<RF_GOB_TABLEBLOB*>(g->part);
        if (blob->column < 1 || blob->column >= def->column_limit)
            return rfSyntaxError(&c.ctx, msg::kNoSuchColumn, kind, blob->column);
        RF_COLUMN& column = def->columns[blob->column];
        if (column.coltype != RF_COLTYPE_BLOB && column.coltype != RF_COLTYPE_BLOB_UNTYPED)
            return rfSyntaxError(&c.ctx, msg::kNotBlobColumn, kind, blob->column);
        column.object = g;
        rfDirectRoadsClose(def);
        if (!blob->client_name && !(blob->client_name = defaultRoot(c, "No Name", RF_ROOT_STRING_CONST)))
            return false;
        return addToColumnList(c, column, g);
    }
    case RF_KIND_COMPUTE: {
        auto* comp = static_cast<RF_GOB_COMPUTE*>(g->part);
        if (comp->expression) {
            // The result kind follows the type of the root node: a number gives 2, a date 3, a
            // time 5, and whatever else 1.
            switch (rfExprNodeType(comp->expression)) {
            case RF_TYPE_NUMBER: comp->result_kind = 2; break;
            case RF_TYPE_TIME: comp->result_kind = 5; break;
            case RF_TYPE_DATE: comp->result_kind = 3; break;
            default: comp->result_kind = 1; break;
            }
            /* the columns it shows */
            shlist* refs = shlist_new(c.ctx.stg, c.ctx.work_pool);
            // The reference list is needed only for this loop, so it is held in the work pool and
            // not in the pool of the finished objects.
            RF_LIST_HOLDER holder{c.ctx.stg, c.ctx.work_pool, refs};
            rfExprCollectColumnRefs(&holder, comp->expression);
            for (auto* r = static_cast<RF_EXPR_COLREF*>(shlist_get_first(refs)); r;
                 r = static_cast<RF_EXPR_COLREF*>(shlist_get_next(refs)))
                if (r->column >= 1 && r->column < def->column_limit && !addToColumnList(c, def->columns[r->column], g))
                    return false;
        }
        // The grown array goes to a separate pointer first, so a failed allocation leaves
        // inst->computes and its count as they were.
        auto* grown = static_cast<RF_GOB**>(
            qwstg_realc(c.ctx.stg, inst->computes, sizeof(RF_GOB*) * (inst->compute_count + 1), c.ctx.pool));
        if (!grown)
            return rfSyntaxError(&c.ctx, msg::kNoMemory);
        inst->computes = grown;
        grown[inst->compute_count++] = g; /* computed field number 1001 + index */
        return true;
    }
    case RF_KIND_GRAPH:
        inst->state_flags |= RF_STATE_GRAPH_OBJECTS;
        return true;
    case RF_KIND_OLE: {
        auto* ole = static_cast<RF_GOB_OLE*>(g->part);
        inst->view_flags2 |= RF_VIEW2_OLE_OBJECTS;
        return ole->contentsallowed || (ole->contentsallowed = defaultRoot(c, "2", RF_ROOT_INTEGER));
    }
    case RF_KIND_REPORT: {
        auto* report = static_cast<RF_GOB_REPORT*>(g->part);
        inst->view_flags2 |= RF_VIEW2_COMPOSITE;
        // The counter is raised before it is read, so the first nested report gets number 1.
        report->report_number = static_cast<int16_t>(++def->nested_report_count);
        return true;
    }
    case RF_KIND_CROSSTAB: {
        auto* xt = static_cast<RF_GOB_CROSSTAB*>(g->part);
        xt->dynamic = (inst->model_flags & RF_MODEL_CROSSTAB_DYNAMIC) ? 1 : 0;
        // This runs after the attributes, so it overrides both the detail default and a band the
        // syntax gave.
        g->band = bandByName(c, "foreground");
        return g->band != nullptr;
    }
    default:
        return true;
    }
}

void linkObject(RF_GOB* g)
{
    RF_BAND* band = g->band;
    // Numbers within a band start at 1 and follow the order of linking: three objects linked in
    // turn get 1, 2 and 3. The old last object must be read before the line below replaces it.
    g->band_number = static_cast<uint16_t>(band->last_object ? band->last_object->band_number + 1 : 1);
    g->prev = band->last_object;
    if (band->last_object)
        band->last_object->next = g;
    else
        band->first_object = g;
    band->last_object = g;
}

} // namespace

// Must run before the attributes are applied: they overwrite these defaults, and applyObjectItem
// picks its attribute tables by the kind set here.
void objectDefaults(unsigned gob_kind, RF_GOB* g, void* part)
{
    g->kind = static_cast<uint16_t>(gob_kind);
    if (gob_kind == RF_KIND_COLUMN) {
        auto* col = static_cast<RF_GOB_COLUMN*>(part);
        col->edit_style_index = -1;
        col->edit.focus_rectangle = 1;
    } else if (gob_kind == RF_KIND_BUTTON) {
        static_cast<RF_GOB_BUTTON*>(part)->button_flags = RF_BUTTONF_ENABLED;
    }
}

bool applyObjectItem(Compile& c, RF_GOB* g, const RawItem& item, const char* kind, Found* set)
{
    ObjectKind k{};
    if (!objectKindOf(g->kind, &k))
        return rfSyntaxError(&c.ctx, msg::kUnknownKeyword, item.name, kind);
    Found f;
    bool found = (k.part && findAttr(c, *k.part, static_cast<char*>(g->part), item.name, &f)) ||
                 (k.common && findAttr(c, kObjectBlock, reinterpret_cast<char*>(g), item.name, &f));
    if (!found)
        return c.ctx.error ? false : rfSyntaxError(&c.ctx, msg::kUnknownKeyword, item.name, kind);
    // The caller, if it passed a place for it, learns which attribute matched even when applying
    // the value then fails.
    if (set)
        *set = f;
    char what[RF_NAME_MAX * 2 + 8];
    // The object's name is used once it has been read. Attributes that precede "name" in the text
    // are labelled with the section kind instead.
    joinWhat(what, sizeof what, g->name ? g->name : kind, item.name);
    return f.desc->kind == AK_SPECIAL ? special(c, g, f, item, kind) : applyAttr(c, f, item, what);
}

bool buildObject(Compile& c, const RawSection& s, unsigned section, RF_EXPR_NODE* compute_root)
{
    RF_INSTANCE* inst = c.ctx.instance;
    ObjectKind k;
    if (!objectKind(section, &k))
        return rfSyntaxError(&c.ctx, msg::kUnknownSection, s.name);
    // The reader leaves -1 when the section name has no brackets, so a form such as
    // "column[1](...)" is refused here.
    if (s.index >= 0)
        return rfSyntaxError(&c.ctx, msg::kTakesNoBandNumber, s.name);
    auto* g = static_cast<RF_GOB*>(alloc(c, sizeof(RF_GOB)));
    if (!g)
        return false;
    /* an object that fails goes with what it holds so far: a Modify's create leaves the grid as
     * it was */
    auto fail = [&](bool answer) {
        // The argument of fail is evaluated before this body runs, so the error is reported first.
        // The attributes are released while the object that holds them still exists.
        rfObjectReleaseAttrs(inst, g);
        qwstg_fee(inst->stg, g);
        return answer;
    };
    if (k.part_size && !(g->part = alloc(c, k.part_size)))
        return fail(false);
    objectDefaults(k.kind, g, g->part);
    // Set before the loop so that a "band" attribute can replace it.
    g->band = inst->detail_band;
    if (k.kind == RF_KIND_COMPUTE)
        static_cast<RF_GOB_COMPUTE*>(g->part)->expression = compute_root;
    for (int i = 0; i < s.count; i++) {
        const RawItem& item = s.items[i];
        // The reader keeps a lone value as an item without a name. An object section has no use
        // for one, so it is an error.
        if (!item.name)
            return fail(rfSyntaxError(&c.ctx, msg::kAttributeExpected, s.name,
                                      valueText(item.value) ? valueText(item.value) : ""));
        if (k.kind == RF_KIND_COMPUTE && strcmp(item.name, "expression") == 0)
            continue; /* parsed before the objects */
        if (!applyObjectItem(c, g, item, s.name))
            return fail(false);
    }
    if (!finishObject(c, g, s.name))
        return fail(false);
    // Linking waits for finishObject because a crosstab changes its band there, and the band
    // decides both the list and the number.
    linkObject(g);
    auto* grown = static_cast<RF_GOB**>(
        qwstg_realc(c.ctx.stg, inst->object_order, sizeof(RF_GOB*) * (inst->object_count + 1), c.ctx.pool));
    if (!grown)
        return fail(rfSyntaxError(&c.ctx, msg::kNoMemory));
    inst->object_order = grown;
    grown[inst->object_count++] = g;
    if (g->name)
        inst->named_object_count++;
    return true;
}

namespace {

bool nameless(const RF_GOB* g) { return g && (!g->name || !*g->name); }

// Compares what identifies a band and not the pointers, with the same three fields that
// namelessName writes. A null band equals nothing, not even another null.
bool sameBand(const RF_BAND* a, const RF_BAND* b)
{
    return a && b && a->kind == b->kind && a->level == b->level && a->header_index == b->header_index;
}

} // namespace

// Makes up a name from the band, the kind and the place among the nameless objects of that kind in
// that band. For band kind 2, level 1, header 0 and object kind 4, the third such object gets
// "#2_1_0_4_2", since two stand before it. Columns and objects without a band get none.
bool namelessName(const RF_INSTANCE* inst, const RF_GOB* g, char* out, size_t size)
{
    if (!nameless(g) || g->kind == RF_KIND_COLUMN || !g->band)
        return false;
    int place = 0;
    for (int i = 0; i < inst->object_count && inst->object_order[i] != g; i++) {
        const RF_GOB* o = inst->object_order[i];
        place += nameless(o) && o->kind == g->kind && sameBand(o->band, g->band);
    }
    snprintf(out, size, "#%u_%u_%u_%u_%d", g->band->kind, g->band->level, g->band->header_index, g->kind, place);
    return true;
}

// The reverse of namelessName. The %n is not counted in the five conversions; it gives the length
// read, so trailing text as in "#2_1_0_4_2x" is refused.
RF_GOB* namelessObject(const RF_INSTANCE* inst, const char* name)
{
    unsigned band_kind, level, header_index, kind;
    int place, used = 0;
    if (!name || sscanf(name, "#%u_%u_%u_%u_%d%n", &band_kind, &level, &header_index, &kind, &place, &used) != 5 ||
        name[used] || place < 0)
        return nullptr;
    for (int i = 0; i < inst->object_count; i++) {
        RF_GOB* o = inst->object_order[i];
        // The countdown must stay last in the condition, so that only matching objects lower it.
        // With place 2, two matches are passed over and the third is returned.
        if (nameless(o) && o->kind == kind && o->kind != RF_KIND_COLUMN && o->band && o->band->kind == band_kind &&
            o->band->level == level && o->band->header_index == header_index && place-- == 0)
            return o;
    }
    return nullptr;
}

// Gives the object itself, or for a label whose hook supplies its own visibility a copy in scratch
// with that value. The copy shares its pointers with the object, so it must not be released as an
// object, and scratch must live as long as the result is used.
RF_GOB* objectAsDefined(RF_INSTANCE* inst, RF_GOB* g, RF_GOB* scratch)
{
    const RF_MODEL_HOOKS& h = rfModelHooks();
    RF_ATTR_VALUE* own = nullptr;
    if (inst->presentation_style != RF_STYLE_LABEL || !h.label_own_visibility ||
        !h.label_own_visibility(inst, g, &own))
        return g;
    *scratch = *g;
    scratch->visible = own;
    return scratch;
}

} // namespace rfmodel

void rfSyncObjectsMoveable(RF_INSTANCE* inst)
{
    if (!inst)
        return;
    // Worked out anew from the objects each time, so the view flag is also cleared when the last
    // moveable or resizeable object is gone.
    bool any = false;
    for (int32_t i = 0; i < inst->object_count && !any; i++)
        any = inst->object_order[i] && (inst->object_order[i]->flags & (RF_GOBF_MOVEABLE | RF_GOBF_RESIZEABLE));
    if (any)
        inst->view_flags |= RF_VIEW_OBJECTS_MOVEABLE;
    else
        inst->view_flags &= ~RF_VIEW_OBJECTS_MOVEABLE;
}
