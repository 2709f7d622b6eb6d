// The events of a class as the window layer and the development environment name them: the vtable
// slot of a system event id, the system event id and slot of an event name (the class's own
// module lookup first, then each ancestor's), and the name of a routine.
// Relies on class resolution, the vtable readers and the symbol blocks.
#include "objects/types/types.h"

#include <string>

namespace {

struct ClassAt {
    OB_GROUP* group;
    unsigned short id;
    OB_CLASS_ENTRY* entry;
};

ClassAt resolve_handle(obthis* s, unsigned long handle)
{
    ClassAt c = {ob_types_group(s, static_cast<unsigned short>(handle & 0xFFFF)),
                 static_cast<unsigned short>(handle >> 16), nullptr};
    c.entry = ob_get_class_entry(s, &c.group, &c.id);
    return c;
}

}  // namespace

QW_EXTERN_C_BEGIN

unsigned short QWAPI ob_get_event_id_from_token(obthis* s, unsigned long handle, unsigned short event_id)
{
    try {
        if (!s)
            return OB_NO_INDEX;
        const ClassAt c = resolve_handle(s, handle);
        return c.entry ? ob_find_event_vtable_id(s, c.group, c.id, event_id) : OB_NO_INDEX;
    } catch (...) {
        return OB_NO_INDEX;
    }
}

unsigned short QWAPI ob_get_event_token_id(obthis* s, unsigned long handle, const char* name, unsigned short* slot)
{
    try {
        if (slot)
            *slot = OB_NO_INDEX;
        if (!s || !name)
            return OB_NO_INDEX;
        const std::string key = std::string("+") + name;
        ClassAt c = resolve_handle(s, handle);
        for (unsigned n = 0; c.entry && c.entry->record && n < OB_MAX_SLOTS; ++n) {
            const unsigned short module = ob_looksym_reference(s, &c.entry->modules, key.c_str());
            if (module != OB_NO_INDEX && c.entry->modules.lookup && module < c.entry->modules.lookup->used) {
                const unsigned long proto = c.entry->modules.lookup->entries[module].data;
                if (c.entry->protos && proto < c.entry->record->protos) {
                    const OB_PROTO& p = c.entry->protos[proto];
                    if (slot)
                        *slot = p.vtable_id;
                    return p.event_id;
                }
            }
            ClassAt up = {c.group, c.entry->record->super, nullptr};
            if (up.id == OB_NO_CLASS || ob_class_indirect(s, &up.group, &up.id) != 1)
                break;
            up.entry = ob_get_class_entry(s, &up.group, &up.id);
            c = up;
        }
        return OB_NO_INDEX;
    } catch (...) {
        return OB_NO_INDEX;
    }
}

const char* QWAPI ob_get_routine_name(obthis* s, unsigned long handle, unsigned short routine_id)
{
    try {
        if (!s)
            return nullptr;
        const ClassAt c = resolve_handle(s, handle);
        const OB_ROUTINE_REC* r = c.entry ? ob_fetch_routine(c.entry, routine_id, nullptr) : nullptr;
        if (!r || !r->header || !c.entry->record || r->header->proto >= c.entry->record->protos || !c.entry->protos)
            return nullptr;
        const char* name = ob_proto_name(c.group, c.entry->protos[r->header->proto]);
        return name && name[0] == '+' ? name + 1 : name;
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C_END
