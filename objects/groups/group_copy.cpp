// Copying a group under a new name for the development environment: a new empty group in the
// library, into which every class and enumeration of the old group is declared again (Supers and
// enclosing classes found by name in the new group), with the class sources, empty prototype
// records and the routines' sources, ready to be compiled there.
// Relies on the session group table, the current-group stack and the types layer's declarations.
#include "objects/groups/maintenance.h"

#include "objects/groups/group_trace.h"

#include <cstring>
#include <string>

namespace {

constexpr unsigned short kProtoNoWord = 0xFFFF;
constexpr unsigned short kModifierBits = 0x003E;  // bits 1 to 5 of a module entry's flags

const char* name_of(const OB_GROUP* g) { return g ? ob_conpool_text(g->conpool, g->name) : ""; }

// A copy of `length` bytes (and a terminator) in the group's sub-pool.
char* copy_text(obthis* s, OB_GROUP* group, const char* text, unsigned long length)
{
    auto* copy = static_cast<char*>(qwstg_alc(s->storage, length + 1, group->pool));
    if (copy) {
        memcpy(copy, text, length);
        copy[length] = 0;
    }
    return copy;
}

// The name of a class id of the old group as seen from the old group (system ids through the
// system type group), or null.
const char* class_name_in(obthis* s, OB_GROUP* group, unsigned short id)
{
    if (id == OB_NO_CLASS)
        return nullptr;
    if ((id & OB_CLASS_SPACE_MASK) == 0x4000)
        return s->system_group ? ob_type_slot_name(s, s->system_group, id) : nullptr;
    return ob_type_slot_name(s, group, id);
}

// An empty prototype: its texts none, its words -1, no return class.
void empty_proto(OB_PROTO& p)
{
    memset(&p, 0, sizeof p);
    p.name = p.args = p.alias = p.library = p.throws = kProtoNoWord;
    p.vtable_id = p.module_id = p.routine_id = p.sysfunc = kProtoNoWord;
    p.ret_type = OB_NO_CLASS;
}

// The new class gets as many empty prototype records as the old one has, unless it has some.
bool copy_proto_records(obthis* s, OB_GROUP* to, const OB_CLASS_ENTRY& from, OB_CLASS_ENTRY& entry)
{
    if (!from.record || !from.record->protos || !entry.record || entry.record->protos)
        return true;
    const unsigned long count = from.record->protos + 1ul;
    auto* rows = static_cast<OB_PROTO_ROW*>(qwstg_alc(s->storage, count * sizeof(OB_PROTO_ROW), to->pool));
    auto* protos = static_cast<OB_PROTO*>(qwstg_alc(s->storage, count * sizeof(OB_PROTO), to->pool));
    if (!rows || !protos)
        return false;
    for (unsigned long i = 0; i < count; ++i) {
        empty_proto(protos[i]);
        rows[i] = {&protos[i], 0, nullptr, 0};
    }
    entry.record->protos = from.record->protos;
    entry.record->function_protos = from.record->function_protos;
    entry.record->event_protos = from.record->event_protos;
    entry.record->local_events = from.record->local_events;
    entry.protos = protos;
    entry.proto_rows = rows;
    ob_class_tables_changed();
    return true;
}

}  // namespace

QW_EXTERN_C_BEGIN

void QWAPI ob_copy_class_routines(obthis* s, OB_GROUP* from_group, OB_CLASS_ENTRY* from, OB_GROUP* to_group,
                                  OB_CLASS_ENTRY* to)
{
    try {
        const OB_LOOKUP* modules = from ? from->modules.lookup : nullptr;
        if (!s || !from_group || !to_group || !to || !modules || !from->protos || !from->record)
            return;
        for (unsigned long i = 0; i < modules->used; ++i) {
            const OB_LOOKUP_ENTRY& m = modules->entries[i];
            if (!(m.flags & OB_ENTRY_DECLARED) || (m.flags & kModifierBits) || m.data >= from->record->protos)
                continue;
            const OB_PROTO& old = from->protos[m.data];
            if (old.routine_id == OB_NO_INDEX)
                continue;
            long is_event = 0;
            const OB_ROUTINE_REC* routine = ob_fetch_routine(from, old.routine_id, &is_event);
            const char* name = ob_lookup_entry_name(modules, m);
            if (!routine || !routine->source || !routine->source_length || !name)
                continue;
            // The module lookup keeps an event as "+name"; the declaration adds the mark again.
            const std::string plain = is_event && *name ? name + 1 : name;
            unsigned short routine_id = OB_NO_INDEX;
            unsigned long status = 0;
            const unsigned short module = ob_rout_declare(s, to_group, to, plain.c_str(), nullptr, is_event, 0,
                                                          static_cast<unsigned short>(m.data), 0, &routine_id,
                                                          to_group->pool, 1, &status);
            if (module == OB_NO_INDEX || routine_id == OB_NO_INDEX)
                continue;
            if (to->protos && to->record && m.data < to->record->protos) {
                to->protos[m.data].routine_id = routine_id;
                to->protos[m.data].module_id = module;
            }
            if (!ob_open_routine(s, to_group, to, module))
                continue;
            if (OB_ROUTINE_REC* r = s->decl_routine) {
                r->source = copy_text(s, to_group, routine->source, routine->source_length);
                r->source_length = r->source ? routine->source_length : 0;
                ob_routine_words_changed();
            }
            ob_close_routine(s);
        }
    } catch (...) {
    }
}

long QWAPI ob_copy_group_classes(obthis* s, OB_GROUP* to, OB_GROUP* from)
{
    try {
        OB_TYPEDEF* t = from ? from->typedefs : nullptr;
        const OB_LOOKUP* slots = t ? t->slot_lookup.lookup : nullptr;
        if (!s || !to || !to->typedefs || !slots)
            return 0;
        ob_push_current_group(s, to);
        to->flags = static_cast<unsigned short>((to->flags & ~OB_GROUP_KIND_MASK) | (from->flags & OB_GROUP_KIND_MASK));
        to->version = from->version;
        long copied_source = 0;
        for (unsigned long i = 0; i < slots->used; ++i) {
            const OB_LOOKUP_ENTRY& e = slots->entries[i];
            const unsigned short category = e.flags & OB_TYPE_REF_MASK;
            if (!(e.flags & OB_ENTRY_DECLARED) || category == OB_TYPE_REF_INDIRECT || category == OB_TYPE_REF_INHERITED ||
                e.data >= t->descript.slots_used)
                continue;
            OB_CLASS_ENTRY& old = t->descript.entries[e.data];
            const char* name = ob_lookup_entry_name(slots, e);
            if (!old.slot || !(old.slot->flags & OB_SLOT_PRESENT) || !name)
                continue;
            const unsigned kind = ob_slot_kind(*old.slot);
            if (kind == OB_SLOT_INHERITED)
                continue;
            const std::string type_name = name;  // the new group's pools may move while it grows
            unsigned short super = OB_NO_CLASS, nested = OB_NO_CLASS;
            long autoinstantiate = 0;
            if (kind == OB_SLOT_CLASS && old.record) {
                unsigned long status = 0;
                if (const char* s_name = class_name_in(s, from, old.record->super)) {
                    const std::string copy = s_name;
                    super = static_cast<unsigned short>(ob_get_local_class(s, to, copy.c_str(), 0, &status) >> 16);
                }
                if (const char* n_name = class_name_in(s, from, old.record->nested)) {
                    const std::string copy = n_name;
                    nested = ob_type_reference(s, to, copy.c_str());
                }
                autoinstantiate = (old.slot->flags & OB_SLOT_AUTOINSTANTIATE) != 0;
            }
            unsigned long status = 0;
            const unsigned short id = ob_type_declare_class(s, to, type_name.c_str(), old.slot->class_id >> 14, kind,
                                                            super, nested, autoinstantiate, &status);
            OB_GROUP* g = to;
            unsigned short found = id;
            OB_CLASS_ENTRY* entry = id == OB_NO_CLASS ? nullptr : ob_get_class_entry(s, &g, &found);
            if (!entry || g != to)
                continue;
            if (old.source && old.source_length) {
                entry->source = copy_text(s, to, old.source, old.source_length);
                entry->source_length = entry->source ? old.source_length : 0;
                copied_source = entry->source ? 1 : copied_source;
            }
            if (kind == OB_SLOT_CLASS && copy_proto_records(s, to, old, *entry))
                ob_copy_class_routines(s, from, &old, to, entry);
        }
        ob_pop_current_group(s, 1);
        return copied_source;
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_copy_group(obthis* s, unsigned short id, const char* name, const char* library)
{
    try {
        if (!s || !name || !library || id == OB_NO_GROUP)
            return;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_copy_group");
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        const char* old_entry = e ? e->entry_name : nullptr;
        const char* dot = old_entry ? strchr(old_entry, '.') : nullptr;
        const std::string entry = std::string(name) + (dot ? dot : "");
        OB_GROUP* copy = ob_new_group(s, library, entry.c_str(), OB_LOCK_NONE, e && e->slot ? e->slot->load_state : 0);
        OB_GROUP* old = ob_get_group(s, id);
        OB_GTRACE(s, OB_TRACE_GROUPS, "Old Group : %s, NewGroup : %s\n", name_of(old), name_of(copy));
        if (copy && old)
            ob_copy_group_classes(s, copy, old);
    } catch (...) {
    }
}

QW_EXTERN_C_END
