// The generated modules' registration and their groups in a session: the module index, assigned
// once per process, and the session's module group-id array, which says which of the session's
// groups each module belongs to.
//
// Relies on the session record, its root lock and the group accessor.
#include <string.h>

#include "objects/objects.h"
#include "sysclasses/sysclasses.h"

namespace qw::sysclasses {
namespace {

constexpr unsigned short kNoGroup = 0xFFFF;
constexpr int kMaxLineage = 64;  // deeper than any class chain; ends a damaged one

// Whether the group's name is the module's group name (any extension), without regard to case.
bool named(obthis* s, OB_GROUP* g, const char* name)
{
    const char* text = g ? ob_get_group_name(s, g->id) : nullptr;
    const size_t n = strlen(name);
    return text && _strnicmp(text, name, n) == 0 && (text[n] == '\0' || text[n] == '.');
}

// The module's group where the current object's class or one of its ancestors is the module's
// class (a script class may derive from it), or null.
OB_GROUP* lineage_group(obthis* s, const SC_MODULE& module)
{
    if (!module.group || !s->instance)
        return nullptr;
    const OB_RUNTIME_CLASS* c = ob_get_rtinst_class_ref(s->instance);
    for (int depth = 0; c && depth < kMaxLineage; c = c->ancestor, ++depth)
        if (c->class_id == module.class_code && named(s, c->group, module.group))
            return c->group;
    return nullptr;
}

}  // namespace

SC_MODULE g_modules[SC_MODULE_COUNT] = {{{-1}, true, nullptr, 0},
                                        {{-1}, false, "__qw_default_application", 0x8007},
                                        {{-1}, false, "plugincontextkeyword", 0x8001},
                                        {{-1}, false, nullptr, 0},
                                        {{-1}, false, nullptr, 0}};

void sc_register_module(obthis* s, SC_MODULE& module, const VTABLE_INFO* tables, unsigned long group_id,
                        const VTABLE_INFO** out)
{
    if (!s)
        return;
    ob_enter_critical_section(s);
    if (out)
        *out = tables;
    // Two root sessions hold different locks: the first registration in the process wins the
    // compare-and-set, a loser keeps the winner's index and the counter value it took stays unused.
    long index = module.index.load();
    if (index < 0) {
        long expected = -1;
        const long taken = static_cast<long>(ob_group_get_next_index(s));
        index = module.index.compare_exchange_strong(expected, taken) ? taken : expected;
    }
    sh_grwblk* groups = s->module_groups;
    if (groups) {
        // The growth leaves the elements between the old count and the index uncleared: mark them
        // as no group, which no registration stores otherwise.
        const unsigned short none = kNoGroup;
        for (long i = groups->count; i < index; ++i)
            sh_set_grwblk_item(s->storage, groups, i, &none, nullptr);
        const unsigned short id = static_cast<unsigned short>(group_id);
        sh_set_grwblk_item(s->storage, groups, index, &id, nullptr);
    }
    ob_leave_critical_section(s);
}

OB_GROUP* sc_module_group(obthis* s, const SC_MODULE& module)
{
    const long index = module.index.load(std::memory_order_relaxed);
    const sh_grwblk* groups = s->module_groups;
    if (index >= 0 && groups && index < groups->count) {
        const unsigned short id = static_cast<const unsigned short*>(groups->items)[index];
        if (id != kNoGroup)
            return ob_get_group(s, id);
    }
    // Never registered here (a session sharing the system type group, a p-code session reaching
    // a body through its prototype).
    if (module.system_types)
        return s->system_group;
    if (OB_GROUP* g = lineage_group(s, module))
        return g;
    return s->current_group;
}

}  // namespace qw::sysclasses
