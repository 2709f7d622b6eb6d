/* Releasing what an object holds: its attribute roots (shared ones counted down), its composite blocks,
 * texts and kind part, found through the same keyword tables that the compiler fills them by; and
 * unlinking it from its band, the object order and the column it shows. */
#include <string.h>
#include <initializer_list>
#include "grid/model/attrs.h"
#include "grid/model/hooks.h"

namespace rfmodel {
namespace {

bool sharedRoot(const RF_EXPR_NODE* root)
{
    return rfExprIsRoot(root) && root->code >= RF_ROOT_INTEGER && root->code <= RF_ROOT_FORMAT &&
           root->code != RF_ROOT_DATE && root->code != RF_ROOT_TIME && root->code != RF_ROOT_DATETIME &&
           root->code != RF_ROOT_BITMAP && reinterpret_cast<const RF_EXPR_ROOT*>(root)->shared;
}

/* Frees the block's roots, texts and pointer sub-blocks and clears their slots. */
void releaseBlock(RF_INSTANCE* inst, const AttrBlock& block, char* base)
{
    for (unsigned i = 0; i < block.count; i++) {
        const AttrDesc& d = block.attrs[i];
        char* field = base + d.offset;
        if (holdsRoot(d.kind)) {
            auto** slot = reinterpret_cast<RF_EXPR_NODE**>(field);
            rfAttrRelease(inst, *slot);
            *slot = nullptr;
            continue;
        }
        switch (d.kind) {
        case AK_TEXT:
        case AK_EDIT_TEXT: {
            auto** text = reinterpret_cast<char**>(field);
            qwstg_fee(inst->stg, *text);
            *text = nullptr;
            break;
        }
        case AK_SUB:
            releaseBlock(inst, *d.sub, field);
            break;
        case AK_SUBPTR: {
            auto** sub = reinterpret_cast<char**>(field);
            if (*sub) {
                releaseBlock(inst, *d.sub, *sub);
                qwstg_fee(inst->stg, *sub);
                *sub = nullptr;
            }
            break;
        }
        default:
            break;
        }
    }
}

/* The first column object on a column's list of the objects that show or read it (a blob object
 * too where asked), null when none is left. */
RF_GOB* firstOnList(shlist* objects, bool blobs)
{
    for (void* o = shlist_get_first(objects); o; o = shlist_get_next(objects)) {
        auto* next = static_cast<RF_GOB*>(o);
        if (next->kind == RF_KIND_COLUMN || (blobs && next->kind == RF_KIND_TABLEBLOB))
            return next;
    }
    return nullptr;
}

void unlinkObject(RF_INSTANCE* inst, RF_GOB* g)
{
    if (RF_BAND* band = g->band) {
        if (g->prev)
            g->prev->next = g->next;
        else if (band->first_object == g)
            band->first_object = g->next;
        if (g->next)
            g->next->prev = g->prev;
        else if (band->last_object == g)
            band->last_object = g->prev;
    }
    g->next = g->prev = nullptr;
    g->band = nullptr;
    for (int i = 0; i < inst->object_count; i++)
        if (inst->object_order[i] == g) {
            memmove(inst->object_order + i, inst->object_order + i + 1, sizeof(RF_GOB*) * (inst->object_count - i - 1));
            inst->object_count--;
            break;
        }
    RF_DEFINITION* def = inst->definition;
    for (int c = 1; def && c < def->column_limit; c++) {
        RF_COLUMN& col = def->columns[c];
        for (void* o = shlist_get_first(col.objects); o; o = shlist_get_next(col.objects))
            if (o == g) {
                shlist_remove(col.objects);
                break;
            }
        /* another object that shows the column takes the place of the one that goes; a computed
         * field that reads the column is on its list too, but never shows it */
        if (col.object == g) {
            col.object = firstOnList(col.objects, true);
            rfDirectRoadsClose(def);
        }
        if (def->objects_by_column && def->objects_by_column[c] == g)
            def->objects_by_column[c] = firstOnList(col.objects, false);
    }
    for (int i = 0; i < inst->compute_count; i++)
        if (inst->computes[i] == g)
            inst->computes[i] = nullptr; /* the numbers of the other fields stay */
}

/* Takes a root out of the definition's shared roots, where it is entered by its text. */
void leaveSharedRoots(RF_INSTANCE* instance, RF_EXPR_NODE* root)
{
    RF_DEFINITION* def = instance->definition;
    auto* entry = reinterpret_cast<RF_ATTR_VALUE*>(root);
    if (def && def->shared_roots && rfExprIsRoot(root) && entry->text)
        for (void* e = shhash_search(def->shared_roots, entry->text); e; e = shhash_searchNext(def->shared_roots))
            if (e == root) {
                shhash_remove(def->shared_roots);
                break;
            }
}

} // namespace
} // namespace rfmodel

using namespace rfmodel;

void rfAttrRelease(RF_INSTANCE* instance, RF_EXPR_NODE* root)
{
    if (!instance || !root)
        return;
    if (sharedRoot(root)) {
        /* the slots that still hold it keep it */
        auto* held = reinterpret_cast<RF_EXPR_ROOT*>(root);
        if (held->shared != RF_ROOT_KEPT)
            --held->shared;
        return;
    }
    /* a root entered in the shared roots and held by one slot leaves the table before it is freed */
    leaveSharedRoots(instance, root);
    rfExprFree(instance->stg, root);
}

void rfAttrKeepOwn(RF_INSTANCE* instance, RF_ATTR_VALUE* root)
{
    if (!instance || !root || root->shared || (root->flags & RF_EXPR_FLAG_UNSHARED))
        return;
    leaveSharedRoots(instance, reinterpret_cast<RF_EXPR_NODE*>(root));
    root->flags |= RF_EXPR_FLAG_UNSHARED;
}

void rfAttrReleaseList(RF_INSTANCE* instance, RF_EXPR_NODE* list)
{
    rfAttrRelease(instance, list);
}

namespace {
void releaseSlots(RF_INSTANCE* instance, std::initializer_list<RF_ATTR_VALUE**> slots)
{
    for (RF_ATTR_VALUE** a : slots) {
        rfAttrRelease(instance, reinterpret_cast<RF_EXPR_NODE*>(*a));
        *a = nullptr;
    }
}
} // namespace

void rfAttrReleaseFont(RF_INSTANCE* instance, RF_FONT_ATTRS* font)
{
    if (!instance || !font || font->shared)
        return;
    releaseSlots(instance, {&font->height, &font->width, &font->weight, &font->italic, &font->underline,
                            &font->strikethrough, &font->charset, &font->pitch, &font->family, &font->face,
                            &font->orientation, &font->escapement});
    qwstg_fee(instance->stg, font);
}

void rfAttrReleasePen(RF_INSTANCE* instance, RF_PEN* pen)
{
    if (pen)
        releaseSlots(instance, {&pen->style, &pen->width, &pen->color});
}

void rfAttrReleaseBrush(RF_INSTANCE* instance, RF_BRUSH* brush)
{
    if (brush)
        releaseSlots(instance, {&brush->color, &brush->hatch});
}

void rfAttrReleaseBackground(RF_INSTANCE* instance, RF_BACKGROUND* background)
{
    if (background)
        releaseSlots(instance, {&background->mode, &background->color});
}

void rfObjectReleaseAttrs(RF_INSTANCE* instance, RF_GOB* object)
{
    if (!instance || !object)
        return;
    if (object->kind == RF_KIND_OLE && rfModelHooks().ole_controls_destroy)
        rfModelHooks().ole_controls_destroy(instance, object, 1);
    rfReleaseKeptScriptObjects(instance, object);
    ObjectKind k{};
    if (objectKindOf(object->kind, &k)) {
        if (object->font) {
            rfAttrReleaseFont(instance, object->font); /* a shared block stays with its owner */
            object->font = nullptr;
        }
        releaseBlock(instance, kObjectBlock, reinterpret_cast<char*>(object));
        if (k.part && object->part)
            releaseBlock(instance, *k.part, static_cast<char*>(object->part));
    }
    unlinkObject(instance, object);
    qwstg_fee(instance->stg, object->name);
    qwstg_fee(instance->stg, object->part);
    object->name = nullptr;
    object->part = nullptr;
}
