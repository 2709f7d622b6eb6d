// The seams of the types layer into the group layer (its p-code blocks and group accessor), and
// global function references followed to the class that declares them.
// Relies on the session's hook rows and the global symbol tables.
#include "objects/types/types.h"
#include "objects/globals/glbsym.h"

namespace {

constexpr int kMaxIndirections = 8;  // a longer chain of function references is a loop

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

const char* ob_types_group_name(const OB_GROUP* group)
{
    return group && group->conpool ? ob_conpool_text(group->conpool, group->name) : nullptr;
}

QW_EXTERN_C_BEGIN

long QWAPI ob_func_indirect(obthis* s, OB_GROUP** group, OB_CLASS_ENTRY** entry, unsigned long* function)
{
    try {
        if (!s || !group || !*group || !entry || !*entry || !function)
            return 0;
        // A module entry marked indirect names, by its data word, the group's global function
        // symbol: the declaring group, its class (word A) and the function's index there (word B).
        for (int n = 0; n <= kMaxIndirections; ++n) {
            const OB_LOOKUP* l = (*entry)->modules.lookup;
            if (!l || function[0] >= l->used)
                return 0;
            const OB_LOOKUP_ENTRY& m = l->entries[function[0]];
            if ((m.flags & OB_TYPE_REF_MASK) != OB_TYPE_REF_INDIRECT)
                return 1;
            OB_GROUP* g = *group;
            if (!g->glbsym || m.data >= g->glbsym->count)
                return 0;
            const OB_GLBSYM rec = g->glbsym->records[m.data];
            if (ob_glbsym_kind(rec) != OB_GLBSYM_FUNCTION)
                return 0;
            OB_GROUP* declaring = ob_get_glbsym_group(s, g, m.data);
            unsigned short id = rec.word_a;
            OB_CLASS_ENTRY* e = declaring ? ob_get_class_entry(s, &declaring, &id) : nullptr;
            if (!e)
                return 0;
            *group = declaring;
            *entry = e;
            function[0] = rec.word_b;
            function[1] = (static_cast<unsigned long>(id) << 16) | declaring->id;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C_END
