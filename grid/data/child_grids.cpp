/* The child grids of a grid by the name of their object: the drop-down child grid of a column and
 * the nested child of a report object in a composite grid; and the script's GetChild, which ties
 * a child grid object to one. Relies on the edit-style table, the nested children of nest.cpp and
 * the object-name index. */
#include <mbstring.h>
#include <stdio.h>
#include "grid/data/data.h"
#include "grid/data/database.h"
#include "grid/data/routines.h"
#include "objects/instances/local/local.h"

using namespace qw::grid::data;

namespace {

/* Names are looked up as the index keeps them: at most 49 characters, lower case. */
constexpr size_t kChildNameMax = 49;

RF_GOB* namedObject(RF_INSTANCE* g, const char* name)
{
    if (!name || !g->name_index)
        return nullptr;
    char key[kChildNameMax + 1];
    snprintf(key, sizeof key, "%s", name);
    _mbslwr(reinterpret_cast<unsigned char*>(key));
    auto* entry = static_cast<RF_NAME_ENTRY*>(shhash_search(g->name_index, key));
    return entry ? entry->object : nullptr;
}

/* A bound nested child as the answer: let go of unless it is fetching rows, and none when it holds
 * nested reports of its own. */
RF_INSTANCE* boundChild(RF_INSTANCE* child)
{
    if (!child)
        return nullptr;
    if (!(child->definition->retrieve_flags & RF_RETRIEVE_FETCHING))
        rfNestRelease(child);
    return child->definition->nested_report_count > 0 ? nullptr : child;
}

RF_INSTANCE* reportChild(RF_INSTANCE* g, RF_GOB* report)
{
    if (RF_INSTANCE* child = rfNestResolve(g, 0, report))
        return boundChild(child);
    /* the child of a composite grid hangs on its one row: a grid without rows gets an empty one */
    RF_BUFFER& primary = rfDataOwner(g)->definition->buffers[RF_PRIMARY];
    if (primary.count == 0) {
        if (!rfRowStoreItem(g, 0, 1, nullptr))
            return nullptr;
        g->definition->current_row = 0;
        g->definition->first_visible_row = 0;
    }
    if (!rfNestCreateChild(g, report, 0, 1))
        return nullptr;
    return boundChild(rfNestResolve(g, 0, report));
}

} // namespace

RF_INSTANCE* rfOpGetChild(RF_INSTANCE* g, const char* name)
{
    RF_GOB* object = g && g->definition ? namedObject(g, name) : nullptr;
    if (!object)
        return nullptr;
    if (object->kind == RF_KIND_COLUMN) {
        auto* part = static_cast<RF_GOB_COLUMN*>(object->part);
        if (!part || (part->edit_flags & RF_EDIT_KIND_MASK) != RF_EDIT_DDRF)
            return nullptr;
        RF_EDIT_STYLE* entry = rfEditStyleAt(g, part->edit_style_index);
        return entry ? entry->dropdown_grid : nullptr; /* none until the drop-down was made */
    }
    if (object->kind == RF_KIND_REPORT && g->presentation_style == RF_STYLE_COMPOSITE)
        return reportChild(g, object);
    return nullptr;
}

HWND rfOpGetChildHandle(RF_INSTANCE* g, const char* name)
{
    RF_INSTANCE* child = rfOpGetChild(g, name);
    return child ? child->hwnd : nullptr;
}

namespace qw::grid::data {

/* GetChild(name, ref child): the child grid object the variable holds stands for the child grid
 * from now on (its underlying object and its window in field 0). */
long rw_get_child(RF_INSTANCE* g, RoutineCall& c)
{
    RF_INSTANCE* child = rfOpGetChild(g, reinterpret_cast<const char*>(c.arg[0]));
    if (!child)
        return -1;
    OT_REFPAK* pack = nullptr;
    OT_DATA_NODE* variable = rfReferencedVariable(c.s, c.arg[1], &pack);
    auto* object = variable && !ot_node_is_null(variable) ? static_cast<OB_RTINST*>(ot_node_ptr(variable)) : nullptr;
    if (!object)
        return -1;
    ob_set_underlying_object(c.s, object, child);
    ob_set_long_field(c.s, object, 0, static_cast<long>(reinterpret_cast<intptr_t>(child->hwnd)));
    return 1;
}

} // namespace qw::grid::data
