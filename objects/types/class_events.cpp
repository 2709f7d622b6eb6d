// The events of a class as the window layer and the development environment name them: the vtable
// slot of a system event id, the system event id and slot of an event name (the class's own
// module lookup first, then each ancestor's), the name of a routine, and events declared and
// removed at run time (the development environment's and OLE controls' events).
// Relies on class resolution, the vtable readers, the symbol blocks, the prototype workspace and
// the window layer's system event names (a row).
#include "objects/types/types.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

// Answers event queries on a class handle and adds or removes event prototypes in that class. The
// calls taking a handle first pass it through resolve_handle, so later steps work on the resolved
// group, id and entry. Queries read the entry's lookup and prototype tables, while ob_new_event
// and ob_delete_event go through the workspace calls that change them. ob_new_event also needs the
// event rows installed beforehand, because it gets system event ids from their search function.
// Exceptions raised inside the try blocks come back as OB_NO_INDEX, null or 0.
struct ClassAt {
    OB_GROUP* group;
    unsigned short id;
    OB_CLASS_ENTRY* entry;
};

constinit qw::foundation::HookTable<OB_TYPES_EVENT_ROWS> g_event_rows;

// The low half of a handle is the group id and the high half the class id, so 0x80050003 gives
// group 3 and class 0x8005. The lookup takes both by address and may replace them; afterwards use
// c.group and c.id, not the halves of the handle. A null entry means the class did not resolve.
ClassAt resolve_handle(obthis* s, unsigned long handle)
{
    ClassAt c = {ob_types_group(s, static_cast<unsigned short>(handle & 0xFFFF)),
                 static_cast<unsigned short>(handle >> 16), nullptr};
    c.entry = ob_get_class_entry(s, &c.group, &c.id);
    return c;
}

}  // namespace

void ob_install_types_event_rows(const OB_TYPES_EVENT_ROWS& rows) { g_event_rows.install(rows); }
const OB_TYPES_EVENT_ROWS& ob_types_event_rows() { return g_event_rows.rows(); }
OB_TYPES_EVENT_ROWS ob_exchange_types_event_rows(const OB_TYPES_EVENT_ROWS& rows) { return g_event_rows.exchange(rows); }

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
        // Set before the argument checks, so an early return leaves a defined value in the
        // caller's variable.
        if (slot)
            *slot = OB_NO_INDEX;
        if (!s || !name)
            return OB_NO_INDEX;
        // Events are kept in the modules lookup with a leading '+', so "clicked" is searched as
        // "+clicked"; ob_get_routine_name takes the mark off again.
        const std::string key = std::string("+") + name;
        ClassAt c = resolve_handle(s, handle);
        // The class comes first and then one Super at a time, so a descendant's declaration hides
        // its ancestor's. The count ends the walk even if the Super chain runs in a circle.
        for (unsigned n = 0; c.entry && c.entry->record && n < OB_MAX_SLOTS; ++n) {
            const unsigned short module = ob_looksym_reference(s, &c.entry->modules, key.c_str());
            // The lookup index is checked against used, and the prototype index in data against
            // the record's count, before either table is read. An entry failing a check does not
            // end the search, which goes on to the Super.
            if (module != OB_NO_INDEX && c.entry->modules.lookup && module < c.entry->modules.lookup->used) {
                const unsigned long proto = c.entry->modules.lookup->entries[module].data;
                if (c.entry->protos && proto < c.entry->record->protos) {
                    const OB_PROTO& p = c.entry->protos[proto];
                    // The slot is worth reading on its own: an event without a system id can
                    // return OB_NO_INDEX here and still have its vtable slot filled in.
                    if (slot)
                        *slot = p.vtable_id;
                    return p.event_id;
                }
            }
            ClassAt up = {c.group, c.entry->record->super, nullptr};
            // The Super id belongs to the group of the class just searched, so it is followed from
            // there to the group that holds the ancestor. OB_NO_CLASS marks the root.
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
        // Nothing is copied: for an event the result points one character into the stored name.
        return name && name[0] == '+' ? name + 1 : name;
    } catch (...) {
        return nullptr;
    }
}

unsigned short QWAPI ob_new_event(obthis* s, unsigned long handle, const char* name, const char* return_type, long,
                                  unsigned long count, const unsigned short* by_reference,
                                  const char* const* type_names, const char* const* arg_names,
                                  const unsigned short* array_flags, long)
{
    ob_declarations_changed();
    try {
        const auto search = ob_types_event_rows().sys_event_search;
        // Only type_names is required when there are arguments. A null by_reference, array_flags
        // or arg_names means by value, no arrays and no names.
        if (!s || !name || !*name || !search || (count && !type_names))
            return OB_NO_INDEX;
        const ClassAt c = resolve_handle(s, handle);
        if (!c.entry || !c.entry->record || !c.group || !c.group->typedefs)
            return OB_NO_INDEX;
        std::vector<unsigned short> modes(count), arrays(count);
        for (unsigned long i = 0; i < count; ++i) {
            modes[i] = by_reference && by_reference[i] ? OB_PASS_REFERENCE : OB_PASS_VALUE;
            arrays[i] = array_flags && array_flags[i] ? 1 : 0;
        }
        std::vector<const char*> names(count, nullptr);
        for (unsigned long i = 0; arg_names && i < count; ++i)
            names[i] = arg_names[i];
        unsigned short ret = 0;
        OB_PROTO_ARG* args = nullptr;
        if (!ob_create_proto_args(s, c.group->id, return_type && *return_type ? return_type : nullptr, count,
                                  count ? modes.data() : nullptr, type_names, count ? names.data() : nullptr,
                                  count ? arrays.data() : nullptr, &ret, &args))
            return OB_NO_INDEX;
        // The lowered name serves both the system event search and the declaration, so "Clicked"
        // is declared as "clicked". The cast to unsigned char matters because tolower is undefined
        // for negative characters other than EOF.
        std::string lower = name;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const long found = search(lower.c_str());
        // OB_NO_INDEX stands for no system event, so a result that is negative or not below it
        // becomes that value. The event is still declared.
        const unsigned short event_id =
            found >= 0 && found < static_cast<long>(OB_NO_INDEX) ? static_cast<unsigned short>(found) : OB_NO_INDEX;
        // The class's declarations into the workspace, the new event after them.
        unsigned short result = OB_NO_INDEX;
        unsigned long status = 2;
        if (ob_type_reprocess_protos(s, c.group, c.id, nullptr, 1, nullptr, 0, 0) == 0) {
            const unsigned short index =
                ob_type_proto_decl(s, c.group, c.id, lower.c_str(), 1, ret, OB_NO_INDEX, args, count, 0, nullptr, nullptr, 0, 0,
                                   0, 0, 1, event_id, 0, nullptr, 0, &status);
            // The vtable slot is read only after processing, from the entry's tables as they then
            // stand, with the index checked against the current count.
            if (index != OB_NO_INDEX && ob_type_process_protos(s, c.group, c.id) && c.entry->protos &&
                index < c.entry->record->protos)
                result = c.entry->protos[index].vtable_id;
        }
        if (args)
            qwstg_fee(s->storage, args);
        return result;
    } catch (...) {
        return OB_NO_INDEX;
    }
}

long QWAPI ob_delete_event(obthis* s, unsigned long handle, unsigned short vtable_id)
{
    ob_declarations_changed();
    try {
        if (!s || vtable_id == OB_NO_INDEX)
            return 0;
        const ClassAt c = resolve_handle(s, handle);
        if (!c.entry || !c.entry->record || !c.entry->protos)
            return 0;
        for (unsigned short i = 0; i < c.entry->record->protos; ++i) {
            const OB_PROTO& p = c.entry->protos[i];
            // The event test keeps a function with the same vtable id from being deleted.
            // Ancestors' entries are not searched, so an id found only there gives 0.
            if (p.vtable_id == vtable_id && ob_proto_is_event(p))
                return ob_type_proto_delete(s, c.group, c.id, i);
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C_END
