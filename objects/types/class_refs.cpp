// A group's references to classes by name: the class of a name as the group sees it (its own type,
// else a global class of the library list, which the group then refers to through a global symbol
// and an indirect slot), the inherited secondary class "primary`type" of a class of another
// group, the classification of a name used in a class (shared, global, field of the class, of
// its enclosing class or of the primary class), and deleting and renaming a type of the group (a
// deleted type keeps its slot, unused, so that no class id is given twice).
// Relies on the typedef tables, class resolution, the global searches and symbols, and the symbol
// blocks of the classes' fields.
#include "objects/types/types.h"
#include "objects/groups/group_trace.h"
#include "objects/globals/glbsym.h"

#include <string>

namespace {

// Looks up, declares, renames and deletes a group's class names, and tells where a symbol used in
// a class is declared. ob_get_local_class prefers the group's own types and otherwise can add a
// reference to a global class. ob_decl_indirect_sec_class uses it to reach the primary class's
// group, then records the secondary class through ob_inherited_type_declare.
// ob_symbol_search_extended climbs Super chains with fields_declare, which relies on field_named
// and super_of. In the declaring calls the optional status is 0 on success.
constexpr unsigned kMaxChain = 64;  // no Super chain is longer (a damaged library)
constexpr unsigned short kDeclConstant = 0x0004;
// The two top bits form one value and are compared together: 0x4000 counts as the mark, while
// 0xC000, which contains the same bit, does not.
constexpr unsigned short kNodeMarkMask = 0xC000, kNodeMarkOne = 0x4000;
constexpr int kTraceSecondary = 22;

// A null group puts OB_NO_GROUP in the low half, so the failure paths can build a handle before
// the group has been checked.
unsigned long handle_of(const OB_GROUP* group, unsigned short class_id)
{
    return (group ? group->id : OB_NO_GROUP) | static_cast<unsigned long>(class_id) << 16;
}

// Passed by value through the helpers below: resolution rewrites the copy's group and id, and the
// caller's reference stays as it was.
struct Ref {
    OB_GROUP* group;
    unsigned short id;
};

// The fields lookup entry of `name` in a resolved class, or null.
const OB_LOOKUP_ENTRY* field_named(obthis* s, Ref c, const char* name)
{
    OB_CLASS_ENTRY* e = c.id == OB_NO_CLASS ? nullptr : ob_get_class_entry(s, &c.group, &c.id);
    if (!e || !e->record || !e->fields.lookup)
        return nullptr;
    const unsigned short i = ob_looksym_reference(s, &e->fields, name);
    if (i == OB_NO_INDEX || i >= e->fields.lookup->used)
        return nullptr;
    const OB_LOOKUP_ENTRY& f = e->fields.lookup->entries[i];
    // An entry without the declared flag counts as not found, so the search moves on to the Super.
    // The pointer returned lies inside the class's own lookup table and must not be kept across
    // changes to it.
    return (f.flags & OB_ENTRY_DECLARED) ? &f : nullptr;
}

// The Super of a class, resolved; 0xC000 at the root or when it does not resolve.
Ref super_of(obthis* s, Ref c)
{
    OB_CLASS_ENTRY* e = c.id == OB_NO_CLASS ? nullptr : ob_get_class_entry(s, &c.group, &c.id);
    // c.group is read after the class entry lookup, which may have replaced it. The Super id
    // belongs to the resolved class's group, so taking the group from before the lookup could pair
    // it with the wrong one.
    Ref up = {c.group, e && e->record ? e->record->super : static_cast<unsigned short>(OB_NO_CLASS)};
    if (up.id != OB_NO_CLASS && ob_class_indirect(s, &up.group, &up.id) != 1)
        up.id = OB_NO_CLASS;
    return up;
}

// The fields of a class and its Supers: the declaration word's constant bit and the node's mark.
bool fields_declare(obthis* s, Ref c, const char* name, long* constant, long* marked)
{
    // The nearest declaration wins. constant and marked may be null and are written only on a
    // match, so on false they keep what the caller put there.
    for (unsigned n = 0; c.id != OB_NO_CLASS && n < kMaxChain; ++n, c = super_of(s, c)) {
        if (const OB_LOOKUP_ENTRY* f = field_named(s, c, name)) {
            if (constant)
                *constant = (f->decl & kDeclConstant) ? 1 : 0;
            if (marked)
                *marked = (f->flags & kNodeMarkMask) == kNodeMarkOne ? 1 : 0;
            return true;
        }
    }
    return false;
}

}  // namespace

QW_EXTERN_C_BEGIN

void QWAPI ob_del_type_descript(obthis* s, OB_TYPEDEF* t, unsigned short index)
{
    ob_declarations_changed();
    try {
        // index is a position in the descript table, not a class id; ob_type_delete takes it from
        // the data of the lookup entry.
        if (!s || !t || index >= t->descript.slots_used || !t->descript.entries)
            return;
        OB_CLASS_ENTRY& e = t->descript.entries[index];
        // A slot no longer present is left alone, so a repeated delete frees nothing twice.
        if (!e.slot || !(e.slot->flags & OB_SLOT_PRESENT))
            return;
        ob_class_tables_changed();
        // The reflection layer's definitions of the class go first: a class entry made later at
        // this address must not be handed them.
        if (const auto row = ob_session_hooks().free_class_caches; row && ob_slot_kind(*e.slot) == OB_SLOT_CLASS)
            row(s, &e);
        // The parameter binds to the entry's own field, so the pointer is nulled where it is
        // stored. The entry outlives the type, and a pointer left behind would be freed or read
        // again. The casts let fields that point to const data share the same path.
        const auto release = [s](auto*& p) {
            if (p)
                qwstg_fee(s->storage, const_cast<void*>(static_cast<const void*>(p)));
            p = nullptr;
        };
        release(e.source);
        e.source_length = 0;
        switch (ob_slot_kind(*e.slot)) {
        case OB_SLOT_CLASS:
            release(e.protos);
            release(e.proto_rows);
            release(e.indirect);
            release(e.image);
            release(e.vtable);
            release(e.event_map);
            release(e.patches);
            ob_symblock_free(s, &e.fields);
            ob_symblock_free(s, &e.modules);
            if (e.routines)
                ob_del_routlist(s, e.routines);
            e.routines = nullptr;
            ob_routine_words_changed();
            if (e.record) {
                // The record itself stays, so its counts must fall to 0 with the tables. Readers
                // such as ob_get_event_token_id check an index against record->protos and would
                // otherwise accept one for a table that is gone.
                e.record->protos = e.record->indirect_rows = e.record->image_items = 0;
                e.record->vtable_rows = e.record->event_map_rows = e.record->patches = 0;
            }
            break;
        case OB_SLOT_ENUM:
            release(e.enum_items);
            e.slot->word1 = 0;
            break;
        default:
            break;
        }
        // Only the flag is cleared; slots_used and the position of later slots stay the same, so
        // indexes held in lookup entries remain right.
        e.slot->flags = static_cast<unsigned short>(e.slot->flags & ~OB_SLOT_PRESENT);
    } catch (...) {
    }
}

long QWAPI ob_type_delete(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    try {
        OB_TYPEDEF* t = group ? group->typedefs : nullptr;
        OB_GROUP* where = group;
        unsigned short id = class_id;
        // Resolution works on copies and must end in the same group, so a reference to another
        // group's class is refused and that class is left untouched. The id must also be in the
        // group space, because its slot part indexes this group's lookup below.
        if (!s || !t || ob_class_indirect(s, &where, &id) != 1 || where != group ||
            (id & OB_CLASS_SPACE_MASK) != OB_CLASS_GROUP)
            return 0;
        OB_LOOKUP* lookup = t->slot_lookup.lookup;
        const unsigned short slot = id & OB_CLASS_SLOT_MASK;
        if (!lookup || slot >= lookup->used)
            return 0;
        const OB_LOOKUP_ENTRY& e = lookup->entries[slot];
        // data is taken as a descript index only when no reference bit is set. A reference entry
        // loses its name in the lookup, but no description is freed for it.
        if (!(e.flags & OB_TYPE_REF_MASK) && e.data < t->descript.slots_used)
            ob_del_type_descript(s, t, static_cast<unsigned short>(e.data));
        // Comes last because e refers into this lookup, and its flags and data are needed for the
        // step above.
        ob_looksym_delete(s, &t->slot_lookup, slot);
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_rename_type_slot(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name)
{
    ob_declarations_changed();
    try {
        OB_TYPEDEF* t = group ? group->typedefs : nullptr;
        const char* old = t && name ? ob_type_slot_name(s, group, class_id) : nullptr;
        // A null old covers a missing typedef table, a null name and an id without a name. A new
        // name the group already knows is refused, so a rename cannot make two slots share it.
        if (!s || !old || ob_type_reference(s, group, name) != OB_NO_CLASS)
            return 0;
        const std::string before = old;  // the pool text is replaced
        return ob_looksym_rename(s, &t->slot_lookup, before.c_str(), name) == OB_SYM_OK ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

unsigned long QWAPI ob_get_local_class(obthis* s, OB_GROUP* group, const char* name, long flags,
                                       unsigned long* status)
{
    unsigned long local = 0;
    // st refers to a real variable even when the caller passes no status, so the code below can
    // set it without a test.
    unsigned long& st = status ? *status : local;
    try {
        st = 0;
        if (!s || !group || !name) {
            st = 2;
            return handle_of(group, OB_NO_CLASS);
        }
        // The group's own type hides a global class of the same name and needs no new symbol or
        // slot.
        const unsigned short own = ob_type_reference(s, group, name);
        if (own != OB_NO_CLASS)
            return handle_of(group, own);
        long declaring = -1;
        const unsigned short found = ob_liblist_global_search(s, name, &declaring);
        if (found == OB_NO_CLASS || declaring < 0) {
            st = 2;
            return handle_of(group, OB_NO_CLASS);
        }
        // The low half is here the declaring group's id, unlike the other returns, and nothing is
        // added to the caller's group.
        if (flags & 1)  // only look: the class where it is declared
            return static_cast<unsigned short>(declaring) | static_cast<unsigned long>(found) << 16;
        // The symbol comes first because the indirect slot refers to it by index. It receives the
        // declaring group and the class id in the high half of a long, so id 0x8005 is passed as
        // 0x80050000.
        const unsigned short symbol = ob_add_glbsym_class(s, group, name, 0, 0,
                                                          static_cast<unsigned short>(declaring), 0,
                                                          static_cast<unsigned long>(found) << 16);
        // Starts as a failure value, so a declaration that does not report 0 is treated as failed.
        // Without a symbol the second call is skipped and this value stands.
        unsigned long declared = 1;
        const unsigned short id = symbol == OB_NO_INDEX
                                      ? OB_NO_CLASS
                                      : ob_indirect_type_declare(s, group, name, symbol, &declared);
        if (id == OB_NO_CLASS || declared != 0) {
            st = 2;
            return handle_of(group, OB_NO_CLASS);
        }
        return handle_of(group, id);
    } catch (...) {
        st = 2;
        return handle_of(group, OB_NO_CLASS);
    }
}

unsigned short QWAPI ob_inherited_type_declare(obthis* s, OB_GROUP* group, const char* name, unsigned long space,
                                               unsigned short defining_id, unsigned short indirect_id,
                                               unsigned long* status)
{
    unsigned long local = 0;
    unsigned long& st = status ? *status : local;
    try {
        st = 1;
        if (!s || !group || !group->typedefs || !name)
            return OB_NO_CLASS;
        OB_GTRACE(s, kTraceSecondary, "In ob_inherited_type_declare, declaring type: %s\n", name);
        const unsigned short id =
            ob_type_declare_class(s, group, name, space, OB_SLOT_INHERITED, defining_id, indirect_id, 0, &st);
        if (id == OB_NO_CLASS || st != 0)
            return OB_NO_CLASS;
        // The lookup is fetched after the declaration, so it is the table that holds the new
        // entry. The slot part of the id is the entry's index, and the added flag marks it as an
        // inherited reference.
        OB_LOOKUP* lookup = group->typedefs->slot_lookup.lookup;
        lookup->entries[id & OB_CLASS_SLOT_MASK].flags |= OB_TYPE_REF_INHERITED;
        OB_GTRACE(s, kTraceSecondary, "In ob_inherited_type_declare, class id returned: %4x\n", id);
        return id;
    } catch (...) {
        st = 1;
        return OB_NO_CLASS;
    }
}

unsigned short QWAPI ob_decl_indirect_sec_class(obthis* s, OB_GROUP* group, const char* qualifier,
                                                const char* type_name, unsigned long* status)
{
    unsigned long local = 0;
    unsigned long& st = status ? *status : local;
    try {
        // Failure is assumed from the start, so the early returns need not set a status; it turns
        // to 0 only after the last declaration succeeds.
        st = 2;
        if (!s || !group || !qualifier || !type_name)
            return OB_NO_CLASS;
        // The parts are joined by a backquote: "w_main" and "cb_ok" become "w_main`cb_ok".
        const std::string name = std::string(qualifier) + '`' + type_name;
        OB_GTRACE(s, kTraceSecondary, "Declare indirect inherited class \"%s\" in group %s\n", name.c_str(),
                  ob_types_group_name(group) ? ob_types_group_name(group) : "");
        unsigned long found = 0;
        // Flags of 0 ask for an id usable in this group, so a qualifier found only in the library
        // list gets a reference here. That reference is not taken back if a later step fails.
        const unsigned long qualifier_class = ob_get_local_class(s, group, qualifier, 0, &found);
        const unsigned short via = static_cast<unsigned short>(qualifier_class >> 16);
        OB_GROUP* defining = group;
        unsigned short resolved = via;
        // The copies are resolved to find the group where type_name must be looked up, while via
        // keeps this group's own id for the qualifier. The inherited slot needs that unresolved
        // id.
        if (found != 0 || via == OB_NO_CLASS || ob_class_indirect(s, &defining, &resolved) != 1 || !defining)
            return OB_NO_CLASS;
        const unsigned short type = ob_type_reference(s, defining, type_name);
        if (type == OB_NO_CLASS)
            return OB_NO_CLASS;
        // An Inherited slot: word 1 the type in the defining group, word 2 the class of this group
        // that reaches that group.
        unsigned long declared = 1;
        const unsigned short id = ob_inherited_type_declare(s, group, name.c_str(), 2, type, via, &declared);
        if (id == OB_NO_CLASS || declared != 0)
            return OB_NO_CLASS;
        st = 0;
        return id;
    } catch (...) {
        st = 2;
        return OB_NO_CLASS;
    }
}

long QWAPI ob_symbol_search_extended(obthis* s, unsigned long handle, long search_flag, const char* name,
                                     long skip, long from_super, unsigned long* kind, long* flag, long* flag2)
{
    try {
        if (flag)
            *flag = 0;
        if (flag2)
            *flag2 = 0;
        if (!s || !name)
            return 0;
        OB_GROUP* group = ob_types_group(s, static_cast<unsigned short>(handle & 0xFFFF));
        if (!group)
            return 0;
        // Shared symbols are tried before globals and hide them, reported as kind 2 and kind 1. A
        // non-zero skip leaves out both and goes straight to the fields.
        if (!skip) {
            OB_SYMBLOCK* shared = group->shared_symbols;
            const unsigned short i = shared && shared->lookup ? ob_looksym_reference(s, shared, name)
                                                              : OB_NO_INDEX;
            if (i != OB_NO_INDEX) {
                if (kind)
                    *kind = 2;
                return 1;
            }
            long declaring = -1;
            if (ob_global_decl_search(s, name, &declaring) != OB_NO_INDEX && declaring >= 0) {
                if (kind)
                    *kind = 1;
                return 1;
            }
            // This kind is only provisional: a field match below overwrites it with 3 or 4, and a
            // failed search leaves it at 2. Callers must go by the return value to know whether
            // the name was found.
            if (search_flag && kind)
                *kind = 2;
        }
        Ref c = {group, static_cast<unsigned short>(handle >> 16)};
        OB_CLASS_ENTRY* e = ob_get_class_entry(s, &c.group, &c.id);
        if (!e || !e->slot || ob_slot_kind(*e->slot) != OB_SLOT_CLASS || !e->record)
            return 0;
        // With from_super the class's own fields are passed over. e still describes the class
        // itself, so the enclosing class used below is unaffected.
        const Ref start = from_super ? super_of(s, c) : c;
        if (fields_declare(s, start, name, flag, flag2)) {
            if (kind)
                *kind = 3;
            return 1;
        }
        if (e->record->nested == OB_NO_CLASS)
            return 0;
        // The enclosing class's id is read in the group that resolution gave, not the one in the
        // handle.
        Ref outer = {c.group, e->record->nested};
        if (ob_class_indirect(s, &outer.group, &outer.id) != 1)
            return 0;
        // No mark is requested here, so flag2 stays 0 for kind 4 and only the constant bit is
        // reported. The enclosing class's Supers are searched as well.
        if (fields_declare(s, outer, name, flag, nullptr)) {
            if (kind)
                *kind = 4;
            return 1;
        }
        Ref primary = outer;
        primary.id = ob_get_primary_class(s, &primary.group, outer.id);
        // The primary class is skipped when it is the enclosing class, whose chain has just been
        // searched without a match. Both searches report kind 4, so the caller cannot tell them
        // apart.
        if (primary.id != OB_NO_CLASS && !(primary.group == outer.group && primary.id == outer.id) &&
            fields_declare(s, primary, name, flag, nullptr)) {
            if (kind)
                *kind = 4;
            return 1;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_symbol_search(obthis* s, unsigned long handle, long search_flag, const char* name, long skip,
                            long from_super, unsigned long* kind, long* flag)
{
    return ob_symbol_search_extended(s, handle, search_flag, name, skip, from_super, kind, flag, nullptr);
}

QW_EXTERN_C_END
