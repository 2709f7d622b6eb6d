// Class validation before a link or rebuild: every class of a group is checked against the groups
// it inherits from. A class whose ancestor no longer resolves is orphaned (kind 8); an ancestor
// group modified after the group was built that now declares a class or enumeration of the
// class's name makes a conflict (kind 9). A group that passes gets the validated mark (the
// link-state word of its session entry) and is not examined again. Also the indirect-attribute
// table of a class: declared on the class entry, searched up the ancestor chain.
// Relies on class resolution and the typedef tables of this folder.
#include "objects/types/types.h"

#include <string.h>

#include <vector>

namespace {

constexpr unsigned kMaxSteps = 64;  // no lineage or group nesting is deeper (a damaged library)
constexpr long kValidated = 1;

struct ClassRef {
    OB_GROUP* group;
    unsigned short id;
};

bool is_system(unsigned short id) { return (id & OB_CLASS_SPACE_MASK) == OB_CLASS_SYSTEM; }

OB_GROUP_ENTRY* entry_of(obthis* s, const OB_GROUP* group)
{
    return group && s->group_table && group->id < s->group_count ? &s->group_table[group->id] : nullptr;
}

bool validated(obthis* s, const OB_GROUP* group)
{
    const OB_GROUP_ENTRY* e = entry_of(s, group);
    return e && e->link_state == kValidated;
}

// The class record of a resolved class, or null (enumerations and missing slots have none).
OB_CLASS_RECORD* record_of(obthis* s, ClassRef c)
{
    OB_CLASS_ENTRY* e = c.id == OB_NO_CLASS ? nullptr : ob_get_class_entry(s, &c.group, &c.id);
    return e ? e->record : nullptr;
}

// A class or enumeration of the group whose name equals `name` ignoring case.
bool declares_class_name(obthis* s, OB_GROUP* group, const char* name)
{
    const OB_TYPEDEF* t = group ? group->typedefs : nullptr;
    if (!t || !t->descript.slots || !name)
        return false;
    for (unsigned long i = 0; i < t->descript.slots_used; ++i) {
        const OB_TYPE_SLOT& slot = t->descript.slots[i];
        const unsigned kind = ob_slot_kind(slot);
        if (!(slot.flags & OB_SLOT_PRESENT) || (kind != OB_SLOT_CLASS && kind != OB_SLOT_ENUM))
            continue;
        const char* declared = ob_type_slot_name(s, group, slot.class_id);
        if (declared && ob_names_equal(declared, name))
            return true;
    }
    return false;
}

class Validation {
public:
    explicit Validation(obthis* s) : s_(s) {}
    std::vector<OB_CLASS_PROBLEM> findings;

    // The group of the class, its ancestor groups first.
    void check_group(OB_GROUP* group, unsigned short class_id, unsigned depth)
    {
        ClassRef c = {group, class_id};
        if (depth > kMaxSteps || ob_class_indirect(s_, &c.group, &c.id) != 1 || !c.group || is_system(c.id))
            return;
        const OB_CLASS_RECORD* record = record_of(s_, c);
        ClassRef up = {c.group, record ? record->super : static_cast<unsigned short>(OB_NO_CLASS)};
        const bool resolved = up.id != OB_NO_CLASS && ob_class_indirect(s_, &up.group, &up.id) == 1 && up.group;
        if (resolved && !is_system(up.id) && up.group != c.group && !validated(s_, up.group))
            check_group(up.group, up.id, depth + 1);
        if (resolved && is_system(up.id))
            return;
        const OB_TYPEDEF* t = c.group->typedefs;
        for (unsigned long i = 0; t && t->descript.slots && i < t->descript.slots_used; ++i) {
            const OB_TYPE_SLOT& slot = t->descript.slots[i];
            const unsigned kind = ob_slot_kind(slot);
            if ((slot.flags & OB_SLOT_PRESENT) && (kind == OB_SLOT_CLASS || kind == OB_SLOT_ENUM))
                check_class(c.group, slot.class_id, ob_type_slot_name(s_, c.group, slot.class_id));
        }
        if (findings.empty())
            if (OB_GROUP_ENTRY* e = entry_of(s_, c.group))
                e->link_state = kValidated;
    }

private:
    // The walk of one class of `group` up its ancestors.
    void check_class(OB_GROUP* group, unsigned short class_id, const char* name)
    {
        const OB_CLASS_RECORD* record = record_of(s_, {group, class_id});
        if (!record || !name)
            return;
        ClassRef at = {group, record->super};  // where the walk starts, not yet resolved
        if (record->nested != OB_NO_CLASS) {
            // A nested class follows its own lineage and its enclosing class's in step while both
            // stay in this group; beyond that the enclosing class's lineage is the one to check.
            ClassRef own = {group, class_id}, outer = {group, record->nested};
            if (ob_class_indirect(s_, &outer.group, &outer.id) != 1)
                outer.id = OB_NO_CLASS;
            for (unsigned n = 0;; ++n) {
                if (n > kMaxSteps || own.id == OB_NO_CLASS) {
                    broken(group, class_id, group, name);
                    return;
                }
                if (is_system(own.id) || outer.id == OB_NO_CLASS || own.group != outer.group)
                    break;
                own = super_of(own);
                outer = super_of(outer);
            }
            at = outer;
            if (at.id == OB_NO_CLASS) {
                broken(group, class_id, group, name);
                return;
            }
        }
        for (unsigned n = 0; n <= kMaxSteps; ++n) {
            if (at.id == OB_NO_CLASS)
                return;  // the root: nothing broke
            ClassRef stood = at;
            if (ob_class_indirect(s_, &at.group, &at.id) != 1 || !at.group) {
                broken(group, class_id, stood.group, name);
                return;
            }
            if (is_system(at.id))
                return;
            // A group cannot conflict with itself: the name it declares is the class's own.
            if (at.group != group && at.group->modified > group->built &&
                declares_class_name(s_, at.group, name)) {
                findings.push_back(
                    {OB_PROBLEM_NAME_CONFLICT, ob_types_group_name(at.group), ob_types_group_name(group), name});
                return;
            }
            const OB_CLASS_RECORD* r = record_of(s_, at);
            if (!r) {
                broken(group, class_id, at.group, name);
                return;
            }
            at = {at.group, r->super};
        }
        broken(group, class_id, at.group, name);
    }

    // The resolved Super of a resolved class; 0xC000 when it has none or it does not resolve.
    ClassRef super_of(ClassRef c)
    {
        const OB_CLASS_RECORD* r = record_of(s_, c);
        ClassRef up = {c.group, r ? r->super : static_cast<unsigned short>(OB_NO_CLASS)};
        if (up.id != OB_NO_CLASS && ob_class_indirect(s_, &up.group, &up.id) != 1)
            up.id = OB_NO_CLASS;
        return up;
    }

    // A broken chain, named by the group where the walk stood or else the outermost class's.
    void broken(OB_GROUP* group, unsigned short class_id, OB_GROUP* where, const char* name)
    {
        if (!where) {
            where = group;
            ob_get_primary_class(s_, &where, class_id);
        }
        findings.push_back({OB_PROBLEM_ORPHANED, ob_types_group_name(where), ob_types_group_name(group), name});
    }

    obthis* s_;
};

}  // namespace

QW_EXTERN_C_BEGIN

unsigned long QWAPI ob_validate_class(obthis* s, unsigned long handle, OB_CLASS_PROBLEM** problems)
{
    try {
        if (problems)
            *problems = nullptr;
        if (!s)
            return 0;
        ObTraceScope scope(s, OB_TRACE_VALIDATION, "ob_validate_class");
        OB_GROUP* group = ob_types_group(s, static_cast<unsigned short>(handle & 0xFFFF));
        if (!group || validated(s, group))
            return 0;
        Validation v(s);
        v.check_group(group, static_cast<unsigned short>(handle >> 16), 0);
        if (v.findings.empty() || !problems)
            return static_cast<unsigned long>(v.findings.size());
        const unsigned long bytes = static_cast<unsigned long>(v.findings.size() * sizeof(OB_CLASS_PROBLEM));
        auto* out = static_cast<OB_CLASS_PROBLEM*>(qwstg_alc(s->storage, bytes, s->result_pool));
        if (!out)
            return 0;
        memcpy(out, v.findings.data(), bytes);
        *problems = out;
        return static_cast<unsigned long>(v.findings.size());
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_type_decl_indattr_funcs(obthis* s, OB_GROUP* group, unsigned short class_id, OB_INDIRECT_ROW* table,
                                      unsigned short count)
{
    OB_CLASS_ENTRY* e = s && group ? ob_get_class_entry(s, &group, &class_id) : nullptr;
    if (!e || !e->record)
        return;
    e->indirect = table;
    e->record->indirect_rows = count;
}

OB_INDIRECT_ROW* QWAPI ob_type_indattr_search(obthis* s, OB_GROUP* group, unsigned short* class_id,
                                              unsigned short* count)
{
    try {
        if (!s || !class_id)
            return nullptr;
        ClassRef c = {group, *class_id};
        for (unsigned n = 0; n <= kMaxSteps && c.id != OB_NO_CLASS; ++n) {
            OB_CLASS_ENTRY* e = ob_get_class_entry(s, &c.group, &c.id);
            if (!e || !e->record)
                return nullptr;
            if (e->record->indirect_rows != 0) {
                *class_id = c.id;
                if (count)
                    *count = e->record->indirect_rows;
                return e->indirect;
            }
            c.id = e->record->super;
        }
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C_END
