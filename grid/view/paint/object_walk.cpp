/* The object walks: every graphic object of a grid, band by band in the fixed band order, handed
 * to a callback until one answers non-zero; in drawing order, or topmost first. Relies on the object model's band,
 * group and object lists only. */
#include "grid/view/view.h"

#include <initializer_list>

namespace {

RF_GOB* walkBand(RF_INSTANCE* grid, RF_BAND* band, void* data, RF_OBJECT_CALLBACK callback, uint16_t filter,
                 bool topmost_first)
{
    if (!band)
        return nullptr;
    const uint16_t kind = filter & 0xFFu;
    for (RF_GOB* object = topmost_first ? band->last_object : band->first_object; object;
         object = topmost_first ? object->prev : object->next) {
        if (filter != 0 && object->kind != kind)
            continue;
        if (callback(grid, object, data))
            return object;
    }
    return nullptr;
}

RF_GOB* walk(RF_INSTANCE* grid, void* data, RF_OBJECT_CALLBACK callback, uint16_t filter, bool topmost_first)
{
    if (!grid || !callback)
        return nullptr;
    if (RF_GOB* found = walkBand(grid, grid->foreground_band, data, callback, filter, topmost_first))
        return found;
    for (RF_BAND* header = grid->header_bands; header; header = header->next)
        if (RF_GOB* found = walkBand(grid, header, data, callback, filter, topmost_first))
            return found;
    for (RF_BAND* band : {grid->detail_band, grid->footer_band, grid->summary_band})
        if (RF_GOB* found = walkBand(grid, band, data, callback, filter, topmost_first))
            return found;
    for (RF_GROUP* group = grid->groups; group; group = group->next) {
        if (RF_GOB* found = walkBand(grid, group->header_band, data, callback, filter, topmost_first))
            return found;
        if (RF_GOB* found = walkBand(grid, group->trailer_band, data, callback, filter, topmost_first))
            return found;
    }
    return walkBand(grid, grid->background_band, data, callback, filter, topmost_first);
}

} // namespace

RF_GOB* rfForEachObject(RF_INSTANCE* grid, void* data, RF_OBJECT_CALLBACK callback, uint16_t filter)
{
    return walk(grid, data, callback, filter, false);
}

RF_GOB* rfForEachObjectEx(RF_INSTANCE* grid, void* data, RF_OBJECT_CALLBACK callback, uint16_t filter)
{
    return walk(grid, data, callback, filter, true);
}
