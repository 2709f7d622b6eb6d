/* Object information for tools that edit grids: the external resources a grid object in a library
 * needs (its pictures, the drop-down and nested grid objects it names, the user functions its
 * expressions call), and the report file a design tool names for a grid. Relies on the library
 * loader and the report-file record of the saved grids, and the expressions' collectors. */
#include <string.h>
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/export/export.h"

namespace {

/* A copy of the text, or of its first count bytes, appended to the list. */
void addName(RF_LIST_HOLDER& names, const char* text, size_t count, const char* suffix = "")
{
    // Sizes the copy for both pieces and one terminator: "d_dept" with ".rfo" takes 6 + 4 + 1 = 11
    // bytes.
    const size_t extra = strlen(suffix);
    auto* name = static_cast<char*>(qwstg_alc(names.stg, count + extra + 1, names.pool));
    if (!name)
        return;
    // Only count bytes are read, so the text may go on past them; the terminator of the new name
    // comes with the suffix, which is copied with its own closing zero even when it is empty.
    memcpy(name, text, count);
    memcpy(name + count, suffix, extra + 1);
    // The name belongs to the list only once the insert has succeeded; otherwise it has to be
    // given back here.
    if (!shlist_insert(names.list, name))
        qwstg_fee(names.stg, name);
}

void addObjectResources(RF_LIST_HOLDER& names, RF_GOB* object)
{
    switch (object->kind) {
    case RF_KIND_BITMAP: {
        const auto* part = static_cast<const RF_GOB_BITMAP*>(object->part);
        const char* file = part && part->filename ? part->filename->text : nullptr;
        // The file name ends at the first tab, or at the end of the text when it has none:
        // "a.bmp", a tab and more text adds just "a.bmp".
        if (file && *file)
            addName(names, file, strcspn(file, "\t"));
        break;
    }
    case RF_KIND_COLUMN: {
        const auto* part = static_cast<const RF_GOB_COLUMN*>(object->part);
        // The edit's name counts as a grid object only under this edit kind, so the kind is tested
        // before the name is looked at.
        if (part && (part->edit_flags & RF_EDIT_KIND_MASK) == RF_EDIT_DDRF && part->edit.name && *part->edit.name)
            addName(names, part->edit.name, strlen(part->edit.name), ".rfo");
        break;
    }
    case RF_KIND_REPORT: {
        const auto* part = static_cast<const RF_GOB_REPORT*>(object->part);
        if (part && part->dataobject && *part->dataobject)
            addName(names, part->dataobject, strlen(part->dataobject), ".rfo");
        break;
    }
    case RF_KIND_COMPUTE: {
        const auto* part = static_cast<const RF_GOB_COMPUTE*>(object->part);
        // The collector gets the whole holder, since it needs the storage and pool as well as the
        // list to add names.
        if (part)
            rfExprCollectFunctions(&names, part->expression);
        break;
    }
    default:
        break;
    }
}

void addBandResources(RF_LIST_HOLDER& names, const RF_BAND* band)
{
    // A null band gives an empty loop, so callers can pass bands a grid may not have without
    // testing them.
    for (RF_GOB* object = band ? band->first_object : nullptr; object; object = object->next)
        addObjectResources(names, object);
}

} // namespace

shlist* QWAPI rfInfoResourceNames(qwstg_context* stg, qwstg_subpool* pool, const char* library, const char* entry)
{
    try {
        RF_LIST_HOLDER names{stg, pool, shlist_new(stg, pool)};
        // Null means the list could not be made or an exception was caught below; missing
        // arguments and a failed load both give an empty list.
        if (!names.list || !library || !entry)
            return names.list;
        RF_INSTANCE* grid = rfLoadLibrary(&library, 1, entry, nullptr);
        if (!grid)
            return names.list;
        addBandResources(names, grid->background_band);
        for (const RF_BAND* b = grid->header_bands; b; b = b->next)
            addBandResources(names, b);
        addBandResources(names, grid->footer_band);
        addBandResources(names, grid->detail_band);
        addBandResources(names, grid->summary_band);
        addBandResources(names, grid->foreground_band);
        for (const RF_GROUP* group = grid->groups; group; group = group->next) {
            addBandResources(names, group->header_band);
            addBandResources(names, group->trailer_band);
        }
        for (const RF_GROUP* group = grid->groups; group; group = group->next) {
            // The count alone is not trusted to imply an array: a null keys pointer ends the loop
            // before the first access.
            for (uint16_t k = 0; k < group->key_count && group->keys; k++)
                rfExprCollectFunctions(&names, group->keys[k]);
            for (uint16_t k = 0; group->sort && k < group->sort->count; k++)
                rfExprCollectFunctions(&names, group->sort->keys[k].root);
        }
        if (const RF_DEFINITION* def = grid->definition) {
            // Column numbers start at 1 and the limit is exclusive, so a limit of 4 visits columns
            // 1 to 3.
            for (int c = 1; c < def->column_limit; c++) {
                rfExprCollectFunctions(&names, def->columns[c].validation);
                rfExprCollectFunctions(&names, def->columns[c].validation_msg);
            }
            rfExprCollectFunctions(&names, def->filter);
            for (uint16_t k = 0; def->sort && k < def->sort->count; k++)
                rfExprCollectFunctions(&names, def->sort->keys[k].root);
        }
        // The grid was loaded just for this reading. Names added by addName are copies and outlive
        // it.
        rfFree(grid);
        return names.list;
    } catch (...) {
        return nullptr;
    }
}

void QWAPI rfInfoSetMTRFileName(RF_INSTANCE* grid, const wchar_t* name)
{
    try {
        // The instance test comes first because the grid pointer is the caller's; a null name is
        // ignored, and an exception ends here instead of crossing the interface.
        if (rfIsInstance(grid) && name)
            rfReportFileNameOnce(grid, name);
    } catch (...) {
    }
}
