/* The grid's refresh list: the objects whose shown value changes with the clock or with the page
 * count although no row changed (an expression of one of their attributes calls today(), now(),
 * pageCount() or pageCountAcross()). The grid's window repaints them on timer 1, every
 * timer_interval milliseconds. Made when the objects are set up and again after a Modify that
 * made or destroyed objects, changed one that is or comes on the list, or set a grid setting (the
 * interval among them); freed with the grid. */
#include "foundation/foundation.h"
#include "grid/expr/expr.h"
#include "grid/model/model.h"

namespace {

/* The functions whose value moves on by itself. */
constexpr unsigned kToday = 130, kNow = 134, kPageCount = 169, kPageCountAcross = 244;

int movesOnItsOwn(void*, const RF_EXPR_NODE* node)
{
    const unsigned code = node->code;
    return code == kToday || code == kNow || code == kPageCount || code == kPageCountAcross;
}

void visitRoot(void* found, RF_EXPR_NODE* root)
{
    if (!*static_cast<bool*>(found) && rfExprAnyNode(root, movesOnItsOwn, nullptr))
        *static_cast<bool*>(found) = true;
}

} // namespace

void rfRefreshTimerStart(RF_INSTANCE* instance)
{
    if (!instance->hwnd)
        return;
    if (!instance->refresh_objects) {
        KillTimer(instance->hwnd, RF_REFRESH_TIMER);
        return;
    }
    const UINT interval = instance->refresh_interval <= 0 ? RF_REFRESH_MAX_MS
                                                          : static_cast<UINT>(instance->refresh_interval);
    SetTimer(instance->hwnd, RF_REFRESH_TIMER, interval > RF_REFRESH_MAX_MS ? RF_REFRESH_MAX_MS : interval, nullptr);
}

void rfRefreshListFree(RF_INSTANCE* instance)
{
    if (instance->refresh_objects) {
        shlist_delete(static_cast<shlist*>(instance->refresh_objects));
        instance->refresh_objects = nullptr;
    }
}

int rfRefreshListConcerns(RF_INSTANCE* instance, RF_GOB* object, RF_EXPR_NODE* const* set_root)
{
    if (auto* list = static_cast<shlist*>(instance->refresh_objects))
        for (void* listed = shlist_get_first(list); listed; listed = shlist_get_next(list))
            if (listed == object)
                return 1;
    bool found = false;
    if (set_root) {
        /* a Modify of one attribute: the walk of every attribute was most of the statement's time */
        if (*set_root)
            visitRoot(&found, *set_root);
        return found ? 1 : 0;
    }
    rfObjectEachRoot(object, visitRoot, &found);
    return found ? 1 : 0;
}

void rfRefreshListRebuild(RF_INSTANCE* instance)
{
    rfRefreshListFree(instance);
    shlist* list = nullptr;
    for (int32_t i = 0; i < instance->object_count; i++) {
        RF_GOB* object = instance->object_order[i];
        bool found = false;
        rfObjectEachRoot(object, visitRoot, &found);
        if (!found)
            continue;
        if (!list && !(list = shlist_new(instance->stg, instance->stg_pool)))
            break;
        shlist_insert(list, object);
    }
    instance->refresh_objects = list;
    rfRefreshTimerStart(instance);
}
