// The class steps of the work on a group just read: inherited secondary types bound to the
// classes they name, the main-class check (a group stands for its class of the same name, which
// must descend from something and be declared at the outermost level), the runtime classes of
// the group's classes, and the class tables (refreshed from the ancestors when the validate
// switch asks for it). Also the runtime class of any class on first request.
// Relies on the typedef tables, class resolution, the vtable build and the instance image.
#include "objects/types/types.h"
#include "objects/groups/group_trace.h"

#include <string.h>

#include <string>

namespace {

constexpr char kSystemTypeEntry[] = "_typedef.grp";

bool is_class_slot(const OB_CLASS_ENTRY& e)
{
    return e.slot && (e.slot->flags & OB_SLOT_PRESENT) && ob_slot_kind(*e.slot) == OB_SLOT_CLASS && e.record;
}

// The group's main class: the type named like the group, descending from a class that can be
// reached, and not nested in another.
bool main_class_sound(obthis* s, OB_GROUP* group)
{
    const char* name = ob_types_group_name(group);
    if (!name)
        return false;
    OB_GROUP* g = group;
    unsigned short id = ob_type_reference(s, group, name);
    OB_CLASS_ENTRY* e = id == OB_NO_CLASS ? nullptr : ob_get_class_entry(s, &g, &id);
    if (!e || !e->record || e->record->super == OB_NO_CLASS || e->record->nested != OB_NO_CLASS)
        return false;
    unsigned short super = e->record->super;
    return ob_get_class_entry(s, &g, &super) != nullptr;
}

// With the validate switch on, a class whose ancestors' groups changed after this group was built
// gets its vtable and instance image again from them.
long refresh_typedefs(obthis* s, OB_GROUP* group)
{
    OB_TYPEDEF* t = group->typedefs;
    for (unsigned long i = 0; t && i < t->descript.slots_used; ++i) {
        OB_CLASS_ENTRY& e = t->descript.entries[i];
        if (!is_class_slot(e))
            continue;
        const unsigned short id = ob_class_entry_id(&e);
        if (ob_is_ancestor_group_newer(s, group, id)) {
            if (!ob_build_proto_vtable(s, group, &e) || ob_build_instance_image(s, group, id) != 0)
                return 0;
        } else {
            ob_build_class_dispatch_table(s, group, &e);
        }
    }
    return 1;
}

}  // namespace

QW_EXTERN_C_BEGIN

long QWAPI ob_resolve_inherited_classes(obthis* s, OB_GROUP* group)
{
    try {
        OB_TYPEDEF* t = s && group ? group->typedefs : nullptr;
        if (!t || !t->descript.entries)
            return 1;
        long result = 1;
        OB_LOOKUP* l = t->slot_lookup.lookup;
        for (unsigned long slot = 0; l && slot < l->used; ++slot) {
            const OB_LOOKUP_ENTRY& le = l->entries[slot];
            if (!(le.flags & OB_ENTRY_DECLARED) || (le.flags & OB_TYPE_REF_MASK) != OB_TYPE_REF_INHERITED ||
                le.data >= t->descript.slots_used)
                continue;
            OB_CLASS_ENTRY& e = t->descript.entries[le.data];
            if (!e.slot || !(e.slot->flags & OB_SLOT_PRESENT) || ob_slot_kind(*e.slot) != OB_SLOT_INHERITED)
                continue;
            OB_GROUP* g = group;
            unsigned short id = e.slot->word2;
            result = ob_class_indirect(s, &g, &id);
            if (result != 1)
                break;
            const char* name = ob_lookup_entry_name(l, le);
            const char* tick = name ? strchr(name, '`') : nullptr;
            e.slot->word1 = tick ? ob_type_reference(s, g, tick + 1) : static_cast<unsigned short>(OB_NO_CLASS);
        }
        if (result == 0 && ob_session_hooks().remove_group && group->id != OB_NO_GROUP)
            ob_session_hooks().remove_group(s, group->id);
        return result;
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_bind_group_routine_tables(obthis* s, OB_GROUP* group, const char*, const char*)
{
    OB_TYPEDEF* t = s && group ? group->typedefs : nullptr;
    for (unsigned long i = 0; t && t->descript.entries && i < t->descript.slots_used; ++i)
        if (is_class_slot(t->descript.entries[i]))
            ob_get_runtime_class(s, group, ob_class_entry_id(&t->descript.entries[i]));
}

long QWAPI ob_group_post_load_classes(obthis* s, OB_GROUP* group, const char* entry, const char* library,
                                      long load_state)
{
    try {
        if (!s || !group)
            return 0;
        const bool checking = s->validate && group != s->system_group && s->mode != OB_MODE_COMPILE_LIST &&
                              s->mode != OB_MODE_BUILD;
        if (checking && ob_resolve_inherited_classes(s, group) != 1)
            return 0;
        const bool system_entry = entry && ob_names_equal(entry, kSystemTypeEntry);
        if (!system_entry && !main_class_sound(s, group))
            return 0;
        // The system type group's classes name each other by system ids, which resolve through
        // the session's system type group: while it is being opened, that is this group.
        OB_GROUP* const saved_system = s->system_group;
        if (system_entry)
            s->system_group = group;
        // Class tables first: a runtime class takes the instance image the tables give it.
        long kept = 1;
        if (load_state != 1) {
            if (checking)
                kept = refresh_typedefs(s, group);
            else
                ob_build_group_class_tables(s, group);
        }
        if (kept)
            ob_bind_group_routine_tables(s, group, entry, library);
        s->system_group = saved_system;
        return kept;
    } catch (...) {
        return 0;
    }
}

OB_RUNTIME_CLASS* QWAPI ob_get_runtime_class(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    try {
        if (!s || !group)
            return nullptr;
        OB_CLASS_ENTRY* entry = ob_get_class_entry(s, &group, &class_id);
        if (!entry || !group || !entry->record)
            return nullptr;
        if (entry->runtime_class)
            return static_cast<OB_RUNTIME_CLASS*>(entry->runtime_class);
        auto* rc = static_cast<OB_RUNTIME_CLASS*>(qwstg_alc(s->storage, sizeof(OB_RUNTIME_CLASS), group->pool));
        if (!rc)
            return nullptr;
        memset(rc, 0, sizeof *rc);
        entry->runtime_class = rc;  // before the ancestor and the image: a Super cycle ends here
        if (!entry->image && entry->fields.lookup && entry->fields.lookup->used)
            ob_build_instance_image(s, group, class_id);
        rc->group = group;
        rc->class_id = class_id;
        rc->class_handle = (static_cast<unsigned long>(class_id) << 16) | group->id;
        rc->class_name = ob_type_slot_name(s, group, class_id);
        rc->field_count = entry->image ? entry->record->image_items : 0;
        rc->image = entry->image;
        rc->built = group->built;
        rc->entry = entry;
        if (entry->record->super != OB_NO_CLASS)
            rc->ancestor = ob_get_runtime_class(s, group, entry->record->super);
        return rc;
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C_END
