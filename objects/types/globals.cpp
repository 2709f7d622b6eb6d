// The seams of the types layer into the group layer (its p-code blocks and group accessor), and
// the groups that global symbols name.
// Relies on the session's hook rows and the global symbol tables.
#include "objects/types/types.h"
#include "objects/globals/glbsym.h"

namespace {

constinit qw::foundation::HookTable<OB_TYPES_GROUP_ROWS> g_rows;

}  // namespace

void ob_install_types_group_rows(const OB_TYPES_GROUP_ROWS& rows) { g_rows.install(rows); }
const OB_TYPES_GROUP_ROWS& ob_types_group_rows() { return g_rows.rows(); }

OB_GROUP* ob_types_group(obthis* s, unsigned short id)
{
    if (!s || id == OB_NO_GROUP || !ob_session_hooks().get_group)
        return nullptr;
    return ob_session_hooks().get_group(s, id);
}

QW_EXTERN_C_BEGIN

OB_GROUP* QWAPI ob_get_glbsym_group(obthis* s, OB_GROUP* group, unsigned long symbol)
{
    try {
        if (!s || !group || !group->glbsym || symbol >= group->glbsym->count)
            return nullptr;
        const OB_GLBSYM& g = group->glbsym->records[symbol];
        // Binding an unresolved reference comes with the global searches.
        if (!ob_glbsym_resolved(g) && ob_glbsym_mark(g) == OB_GLBSYM_REFERENCE)
            return nullptr;
        return ob_types_group(s, g.group_id);
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C_END
