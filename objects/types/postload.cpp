// The class steps of the work on a group just read: inherited secondary types bound to the
// classes they name, the main-class check (a group stands for its class of the same name, which
// must descend from something and be declared at the outermost level), the runtime classes of
// the group's classes, and the class tables (refreshed from the ancestors when the validate
// switch asks for it). Also the runtime class of any class on first request.
// Relies on the typedef tables, class resolution, the vtable build and the instance image.
#include <windows.h>

#include "foundation/foundation.h"
#include "objects/types/types.h"
#include "objects/groups/group_trace.h"
#include "objects/groups/groups.h"
#include "objects/libfiles.h"
#include "objects/types/native_tables.h"

#include <string.h>

#include <string>

namespace {

constexpr char kSystemTypeEntry[] = "_typedef.grp";
constexpr char kRuntimeLibrary[] = "qwcore.dll";
constexpr long kErrOpenLibrary = 20514;  // "Error opening DLL library %s for external function"
constexpr long kErrNoEntry = 20515;      // "Error calling external function %s"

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
            // What the reflection layer cached for the class described it before the rebuild.
            if (const auto row = ob_session_hooks().free_class_caches)
                row(s, &e);
            if (!ob_build_proto_vtable(s, group, &e) || ob_build_instance_image(s, group, id) != 0)
                return 0;
        } else {
            ob_build_class_dispatch_table(s, group, &e);
        }
    }
    return 1;
}

long load_state_of(obthis* s, const OB_GROUP* group)
{
    if (group->id >= s->group_count || !s->group_table || !s->group_table[group->id].slot)
        return 0;
    return s->group_table[group->id].slot->load_state;
}

bool names_equal(const char* a, const char* b)
{
    return a && b && lstrcmpiA(a, b) == 0;
}

const char* file_part(const char* path)
{
    const char* part = path;
    for (const char* p = path; p && *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            part = p + 1;
    return part;
}

void raise(obthis* s, long number, const char* argument)
{
    if (const auto raise_error = ob_types_value_rows().raise_error)
        raise_error(s, number, argument);
}

// The module of a group's library: the runtime's own (the module holding this code), the running
// executable, or the library loaded by name (kept loaded: its routines stay in the tables).
HMODULE module_of_library(obthis* s, const char* library)
{
    if (names_equal(file_part(library), kRuntimeLibrary)) {
        HMODULE self = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&ob_bind_group_routine_tables), &self);
        return self;
    }
    if (s->exe_file && names_equal(file_part(library), file_part(s->exe_file)))
        return GetModuleHandleA(nullptr);
    if (HMODULE loaded = library ? GetModuleHandleA(library) : nullptr)
        return loaded;
    return library ? os_openlib(library, nullptr, nullptr) : nullptr;
}

// Finds the group's registration export and calls it: the module's tables, or null after 20514
// (no library) or 20515 (no export).
const VTABLE_INFO* register_native_module(obthis* s, OB_GROUP* group, const char* entry, const char* library)
{
    if (!entry || !library)
        return nullptr;
    // The base name is the entry name up to its first "."; an entry without one is all base.
    std::string base(entry, strcspn(entry, "."));
    std::string name;
    if (names_equal(file_part(library), kRuntimeLibrary)) {
        name = "getVtableInfo_" + base;
    } else {
        char identifier[124] = {};
        ob_sanitize_qw_name(s, identifier, sizeof identifier, base.c_str());
        name = std::string("_getVtableInfo_") + identifier + "@12";
    }
    HMODULE module = module_of_library(s, library);
    if (!module) {
        raise(s, kErrOpenLibrary, library);
        return nullptr;
    }
    auto registration = reinterpret_cast<OB_NATIVE_REGISTRATION>(os_get_funcptr(name.c_str(), module));
    if (!registration) {
        raise(s, kErrNoEntry, name.c_str());
        return nullptr;
    }
    const VTABLE_INFO* info = nullptr;
    registration(s, group->id, &info);
    return info;
}

// A class's native routine table: its ancestor's copied over the first slots, then its own rows.
// Rows come from libraries that may be built elsewhere: one whose index is not below the class's
// routine count is traced and skipped.
void build_native_table(obthis* s, OB_GROUP* group, const OB_CLASS_ENTRY& e, OB_RUNTIME_CLASS& rc,
                        const VTABLE_INFO_CLASS& entry, const VTABLE_INFO_ENTRY* rows)
{
    const unsigned long slots = e.record ? e.record->vtable_rows : 0;
    if (!slots || rc.native_table)
        return;
    auto** table = static_cast<void**>(qwstg_alc(s->storage, slots * sizeof(void*), group->pool));
    if (!table)
        return;
    memset(table, 0, slots * sizeof(void*));
    if (const OB_RUNTIME_CLASS* up = rc.ancestor; up && up->native_table)
        memcpy(table, up->native_table, (up->native_slots < slots ? up->native_slots : slots) * sizeof(void*));
    const unsigned long count = entry.count & 0xFFFF;
    for (unsigned long r = 0; rows && r < count; ++r) {
        VTABLE_INFO_ENTRY row;
        memcpy(&row, &rows[entry.first + r], sizeof row);
        if (row.routine >= slots) {
            sh_dbg_set_this(s->trace);
            OB_GTRACE(s, OB_TRACE_DECLARATIONS, "Routine %u of class %s is beyond its %lu routines: skipped\n",
                      static_cast<unsigned>(row.routine), rc.class_name ? rc.class_name : "", slots);
            continue;
        }
        table[row.routine] = reinterpret_cast<void*>(row.implementation);
    }
    rc.native_table = table;
    rc.native_slots = slots;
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

void QWAPI ob_bind_group_routine_tables(obthis* s, OB_GROUP* group, const char* entry, const char* library)
{
    OB_TYPEDEF* t = s && group ? group->typedefs : nullptr;
    // In a machine-code session the group's module hands out its routine tables; a group read
    // only for its global symbols gets none.
    const VTABLE_INFO* info = nullptr;
    if (t && s->machine_code == 1 && load_state_of(s, group) != OB_LOAD_GLBSYM)
        info = register_native_module(s, group, entry, library);
    unsigned long j = 0;
    for (unsigned long i = 0; t && t->descript.entries && i < t->descript.slots_used; ++i) {
        OB_CLASS_ENTRY& e = t->descript.entries[i];
        if (!is_class_slot(e))
            continue;
        OB_RUNTIME_CLASS* rc = ob_get_runtime_class(s, group, ob_class_entry_id(&e));
        // The loader matches the module's class entries to the group's classes by position.
        if (info && info->classes && rc)
            build_native_table(s, group, e, *rc, info->classes[j], info->rows);
        ++j;
    }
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
