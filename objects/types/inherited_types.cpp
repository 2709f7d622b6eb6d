// Declaring a class with its vtable, and naming in a descendant's group the class types it
// inherits from another group: a class that descends from a class of another group may have
// inherited instance variables whose types are classes local to the ancestor's group (a window's
// controls, a structure declared inside the ancestor), and its own group must be able to name
// them, either through a global reference, through an inherited secondary class
// "primary`type", or through a class of its own declared under that secondary class.
// Relies on the typedef tables, class resolution and references, the hierarchy, the vtable build
// and the instance image.
#include "objects/types/types.h"
#include "objects/groups/group_trace.h"

#include <string.h>

#include <string>

namespace {

constexpr int kTraceDeclare = 22;
constexpr unsigned short kStructureClass = 16482;  // the system structure class
constexpr long kCannotName = 2;

bool is_system(unsigned short id) { return (id & OB_CLASS_SPACE_MASK) == OB_CLASS_SYSTEM; }

std::string text_of(const char* text) { return text ? text : ""; }

// The outermost class along the Nested chain; the group follows.
struct Primary {
    OB_GROUP* group;
    unsigned short id;
};
Primary primary_of(obthis* s, OB_GROUP* group, unsigned short id)
{
    Primary p = {group, id};
    p.id = ob_get_primary_class(s, &p.group, id);
    return p;
}

std::string class_name(obthis* s, OB_GROUP* group, unsigned short id)
{
    OB_GROUP* g = group;
    unsigned short resolved = id;
    if (ob_class_indirect(s, &g, &resolved) == 1 && g)
        return text_of(ob_type_slot_name(s, g, resolved));
    return text_of(ob_type_slot_name(s, group, id));
}

// The secondary class under the qualifier's name: the type's primary class, or the ancestor
// group's entry name when the type is its own primary class.
long declare_secondary(obthis* s, OB_GROUP* group, OB_GROUP* type_group, unsigned short type, Primary primary,
                       const std::string& type_name)
{
    const std::string qualifier = primary.group == type_group && primary.id == type
                                      ? text_of(ob_types_group_name(type_group))
                                      : class_name(s, primary.group, primary.id);
    unsigned long st = kCannotName;
    ob_decl_indirect_sec_class(s, group, qualifier.c_str(), type_name.c_str(), &st);
    return static_cast<long>(st);
}

bool names_differ(const std::string& a, const std::string& b)
{
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) != CSTR_EQUAL;
}

}  // namespace

QW_EXTERN_C_BEGIN

unsigned short QWAPI ob_type_declare(obthis* s, OB_GROUP* group, const char* name, unsigned long space,
                                     unsigned long kind, unsigned short super, unsigned short nested,
                                     long autoinstantiate, unsigned long* status)
{
    unsigned long local = 0;
    unsigned long& st = status ? *status : local;
    try {
        st = 1;
        if (!s || !group || !name)
            return OB_NO_CLASS;
        OB_GTRACE(s, kTraceDeclare, "In ob_type_declare, declaring type: %s\n", name);
        const unsigned short id = ob_type_declare_class(s, group, name, space, kind, super, nested, autoinstantiate, &st);
        if (id != OB_NO_CLASS && st == 0 && kind == OB_SLOT_CLASS)
            ob_type_declare_vtab(s, group, id, super, &st);
        OB_GTRACE(s, kTraceDeclare, "In ob_type_declare, class id returned: %4x\n", id);
        return id;
    } catch (...) {
        st = 1;
        return OB_NO_CLASS;
    }
}

long QWAPI ob_type_declare_vtab(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short super,
                                unsigned long* status)
{
    unsigned long local = 0;
    unsigned long& st = status ? *status : local;
    try {
        st = kCannotName;
        OB_GROUP* g = group;
        unsigned short id = class_id;
        OB_CLASS_ENTRY* entry = s && group ? ob_get_class_entry(s, &g, &id) : nullptr;
        if (!entry)
            return super == OB_NO_CLASS ? 0 : kCannotName;
        const long built = ob_build_proto_vtable(s, g, entry);
        if (super == OB_NO_CLASS) {
            st = built == 1 ? 0 : kCannotName;
            return built;
        }
        long inherited = ob_set_inherited_field_types(s, g, id, super);
        if (inherited == 0)
            inherited = ob_set_inherited_struct_types(s, g, id, super);
        st = static_cast<unsigned long>(inherited);
        return inherited;
    } catch (...) {
        st = kCannotName;
        return kCannotName;
    }
}

long QWAPI ob_set_inherited_field_types(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short super)
{
    try {
        if (!s || !group)
            return kCannotName;
        OB_GTRACE(s, kTraceDeclare, "Entering ob_set_inherited_field_types\n");
        OB_GROUP* super_group = group;
        unsigned short super_id = super;
        long status = 0;
        if (ob_class_indirect(s, &super_group, &super_id) != 1 || !super_group) {
            status = kCannotName;
        } else {
            const Primary own = primary_of(s, group, class_id);
            unsigned long count = 0, st = 0;
            OB_FIELD_INFO* rows = ob_get_type_field_info(s, super_group, super_id, &count, &st, 0);
            for (unsigned long i = 0; rows && i < count && status == 0; ++i) {
                if (!(rows[i].type & OB_CLASS_SPACE_MASK))
                    continue;
                // The field's type is a class id of the group that declares the field.
                OB_GROUP* declaring = ob_types_group(s, rows[i].group_id);
                if (!declaring) {
                    status = kCannotName;
                    break;
                }
                const Primary ancestor = primary_of(s, declaring, rows[i].class_id);
                status = ob_declare_inherited_field_type(s, declaring, rows[i].type, group, class_id, own.id,
                                                         ancestor.id);
            }
            if (rows)
                ob_free_memory(s, rows);
        }
        OB_GTRACE(s, kTraceDeclare, "Leaving ob_set_inherited_field_types\n");
        return status;
    } catch (...) {
        return kCannotName;
    }
}

long QWAPI ob_set_inherited_struct_types(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short super)
{
    try {
        OB_GROUP* super_group = group;
        unsigned short super_id = super;
        if (!s || !group || ob_class_indirect(s, &super_group, &super_id) != 1 || !super_group)
            return kCannotName;
        if (super_group == group || is_system(super_id))
            return 0;
        const Primary own = primary_of(s, group, class_id);
        const Primary ancestor = primary_of(s, super_group, super_id);
        unsigned long count = 0;
        OB_CLASS_NAME_ENTRY* rows = ob_filter_group_classes(s, super_group->id, kStructureClass, &count);
        long status = 0;
        for (unsigned long i = 0; rows && i < count; ++i)
            status = ob_declare_inherited_field_type(s, super_group, static_cast<unsigned short>(rows[i].handle >> 16),
                                                     group, class_id, own.id, ancestor.id);
        if (rows)
            ob_free_memory(s, rows);
        return status;
    } catch (...) {
        return kCannotName;
    }
}

long QWAPI ob_declare_inherited_field_type(obthis* s, OB_GROUP* ancestor_group, unsigned short type,
                                           OB_GROUP* group, unsigned short class_id, unsigned short primary,
                                           unsigned short ancestor_primary)
{
    try {
        if (!s || !ancestor_group || !group)
            return kCannotName;
        if (is_system(type) || ob_is_class_indirect(s, ancestor_group, type)) {
            // A class the descendant reaches by its name: its own, or one of the library list.
            const std::string name =
                class_name(s, is_system(type) && s->system_group ? s->system_group : ancestor_group, type);
            unsigned long st = 0;
            const unsigned long found = ob_get_local_class(s, group, name.c_str(), 0, &st);
            return st != 0 || static_cast<unsigned short>(found >> 16) == OB_NO_CLASS ? kCannotName : 0;
        }
        const std::string ancestor_name = class_name(s, ancestor_group, ancestor_primary);
        return ob_process_inherited_field_type(s, ancestor_group, type, group, class_id, primary,
                                               ancestor_name.c_str());
    } catch (...) {
        return kCannotName;
    }
}

long QWAPI ob_process_inherited_field_type(obthis* s, OB_GROUP* ancestor_group, unsigned short type,
                                           OB_GROUP* group, unsigned short class_id, unsigned short primary,
                                           const char* ancestor_primary_name)
{
    try {
        OB_GROUP* type_group = ancestor_group;
        unsigned short type_id = type;
        if (!s || !group || ob_class_indirect(s, &type_group, &type_id) != 1 || !type_group)
            return kCannotName;
        const std::string name = text_of(ob_type_slot_name(s, type_group, type_id));
        OB_GTRACE(s, kTraceDeclare, "Processing inherited field type: %s\n", name.c_str());
        const Primary type_primary = primary_of(s, type_group, type_id);

        // A nested descendant whose lineage does not hold the type's primary class names the type
        // through the secondary class.
        long st = 0;
        if (class_id != primary &&
            !(type_primary.group == group && type_primary.id == primary) &&
            ob_is_an_ancestor(s, group, primary, type_primary.group, type_primary.id, &st) != 1)
            return declare_secondary(s, group, type_group, type_id, type_primary, name);
        if (ob_type_reference(s, group, name.c_str()) != OB_NO_CLASS)
            return 0;
        // A structure declared inside a class of another group, for a class of an application
        // group, is named through the secondary class too.
        if (type_group != group && (class_id & OB_CLASS_SPACE_MASK) != 0 && s->system_group &&
            ob_is_an_ancestor(s, type_group, type_id, s->system_group, kStructureClass, &st) == 1 &&
            names_differ(name, class_name(s, type_primary.group, type_primary.id)))
            return declare_secondary(s, group, type_group, type_id, type_primary, name);
        unsigned long status = 0;
        ob_declare_actual_inherited_class(s, group, ancestor_primary_name, name.c_str(), class_id, &status);
        return static_cast<long>(status);
    } catch (...) {
        return kCannotName;
    }
}

unsigned short QWAPI ob_declare_actual_inherited_class(obthis* s, OB_GROUP* group, const char* ancestor_primary_name,
                                                       const char* type_name, unsigned short enclosing,
                                                       unsigned long* status)
{
    ob_declarations_changed();
    unsigned long local = 0;
    unsigned long& st = status ? *status : local;
    try {
        st = kCannotName;
        if (!s || !group || !ancestor_primary_name || !type_name)
            return OB_NO_CLASS;
        OB_GTRACE(s, kTraceDeclare, "Declaring actual inherited class \"%s\" in group %s\n", type_name,
                  text_of(ob_types_group_name(group)).c_str());
        const unsigned short secondary = ob_decl_indirect_sec_class(s, group, ancestor_primary_name, type_name, &st);
        if (st != 0)
            return OB_NO_CLASS;
        const unsigned short id = ob_type_declare(s, group, type_name, 2, OB_SLOT_CLASS, secondary, enclosing, 0, &st);
        if (id == OB_NO_CLASS || st != 0)
            return id;
        OB_GROUP* g = group;
        unsigned short resolved = id;
        if (OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &resolved); e && e->slot)
            e->slot->flags &= static_cast<unsigned short>(~OB_SLOT_SOURCE_REPLACED);
        st = static_cast<unsigned long>(ob_build_instance_image(s, group, id));
        return id;
    } catch (...) {
        st = kCannotName;
        return OB_NO_CLASS;
    }
}

long QWAPI ob_reinherit_nested_class(obthis* s, const char* old_name, OB_GROUP* group, unsigned short enclosing)
{
    try {
        OB_GROUP* g = group;
        unsigned short id = enclosing;
        OB_CLASS_ENTRY* e = s && group && old_name ? ob_get_class_entry(s, &g, &id) : nullptr;
        if (!e || !e->record || e->record->super == OB_NO_CLASS)
            return 0;
        OB_GROUP* super_group = g;
        unsigned short super_id = e->record->super;
        if (ob_class_indirect(s, &super_group, &super_id) != 1 || !super_group)
            return 0;
        const unsigned short type = ob_type_reference(s, super_group, old_name);
        if (type == OB_NO_CLASS)
            return 0;
        return ob_declare_inherited_field_type(s, super_group, type, g, id, primary_of(s, g, id).id,
                                               primary_of(s, super_group, super_id).id);
    } catch (...) {
        return kCannotName;
    }
}

QW_EXTERN_C_END
