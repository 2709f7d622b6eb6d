/* The script routines that hand a grid's rows to a script as a "ResultSet" object and build a grid
 * from one: the object's unsigned long field 1 holds the result set, its object field 2 the grid's
 * script object. */
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "grid/data/routines.h"
#include "grid/model/model.h"
#include "objects/instances/local/local.h"

namespace qw::grid::data {

namespace {

constexpr unsigned long kHandleField = 1, kSourceField = 2;
constexpr unsigned short kClassDataStore = 16499;
constexpr unsigned short kClassStorageChild = 16521;
/* The field of the storage child: a data store's 2, a grid control's 27. */
constexpr unsigned long kStorageFieldDataStore = 2, kStorageFieldControl = 27;
constexpr unsigned long kStorageHandleField = 1;

} // namespace

/* GenerateResultSet_RS(ref resultset [, buffer]): 1, -1 when no object could be made in the
 * variable, -5 for a bad buffer. The object keeps the result set's one reference. */
long rw_generate_result_set_rs(RF_INSTANCE* g, RoutineCall& c)
{
    auto* node = reinterpret_cast<OT_DATA_NODE*>(c.arg[0]);
    if (!node || !ot_node_is_byref(node))
        return -1;
    const int buffer = c.given >= 2 ? static_cast<int>(c.arg[1]) : RF_PRIMARY;
    RF_RESULT_SET* set = nullptr;
    const long made = rfResultSetCreate(g, buffer, &set);
    if (made < 0 || !set)
        return made < 0 ? made : RF_E_NO_GRID;
    OB_RTINST* object = ot_create_obinst_with_name(c.s, node, 0, "resultset", nullptr);
    if (!object) {
        rfResultSetRelease(set);
        return -1;
    }
    ob_set_ulong_field(c.s, object, kHandleField, reinterpret_cast<unsigned long>(set));
    ob_set_obinst_field(c.s, object, kSourceField, c.object);
    return 1;
}

/* CreateFrom_RS(resultset): 1 when the grid was built from the result set (its columns and rows
 * replace the grid's), the builder's negative answer, -1 without a result set or, for an object
 * that is no data store, without a window. The built grid becomes the object's grid, with a new
 * dot-notation storage in a storage child of the object. */
long rw_create_from_rs(RF_INSTANCE* g, RoutineCall& c)
{
    auto* source = reinterpret_cast<OB_RTINST*>(c.arg[0]);
    if (!source || !c.object)
        return -1;
    auto* set = reinterpret_cast<RF_RESULT_SET*>(ob_get_ulong_field(c.s, source, kHandleField));
    if (!set)
        return -1;
    const RF_SCRIPT_HOOKS& hooks = rfScriptHooks();
    const bool data_store = hooks.system_class && hooks.system_class(c.s, c.object) == kClassDataStore;
    HWND window = hooks.grid_handle ? hooks.grid_handle(c.s, c.object) : nullptr;
    if (!data_store && !window)
        return -1;
    RF_INSTANCE* built = nullptr;
    const long r = rfGridFromResultSet(g, set, &built);
    if (r < 0 || !built)
        return r < 0 ? r : RF_E_NO_GRID;
    if (built != g)
        ob_set_underlying_object(c.s, c.object, built);
    void* storage = rfCreateObjectStorage(window, c.object, c.s);
    OB_RTINST* child = nullptr;
    if (storage && ob_instantiate_child_object(c.s, c.object, kClassStorageChild,
                                               data_store ? kStorageFieldDataStore : kStorageFieldControl, &child))
        ob_set_ulong_field(c.s, child, kStorageHandleField, reinterpret_cast<unsigned long>(storage));
    return 1;
}

} // namespace qw::grid::data
