// A group's class list and its filtered walk (the classes that are a given class or descend from
// it: the structures of a group, the classes a tool browses), and the bounds text of arrays.
// Relies on the typedef tables, class resolution and the class hierarchy.
#include "objects/instances/instances.h"
#include "objects/types/types.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Builds arrays of names and handles from a group's typedef slots, and text for array bounds.
// class_list gathers the slots into a vector, the exported calls filter it where needed, and
// result_of copies what remains into the session's result pool. For the list calls an empty result
// and a failure look alike: a null pointer and a count of 0. ob_format_array_bounds allocates from
// the same pool, and arraydef_bounds_text supplies it with bounds read from an array definition.
std::vector<OB_CLASS_NAME_ENTRY> class_list(obthis* s, OB_GROUP* group)
{
    std::vector<OB_CLASS_NAME_ENTRY> out;
    const OB_TYPEDEF* t = group ? group->typedefs : nullptr;
    if (!t || !t->descript.slots)
        return out;
    for (unsigned long i = 0; i < t->descript.slots_used; ++i) {
        const OB_TYPE_SLOT& slot = t->descript.slots[i];
        const unsigned kind = ob_slot_kind(slot);
        // ob_del_type_descript clears the present flag but leaves the slot in the table, so
        // without this test deleted types would still be considered.
        if (!(slot.flags & OB_SLOT_PRESENT) ||
            (kind != OB_SLOT_CLASS && kind != OB_SLOT_ENUM && kind != OB_SLOT_INHERITED))
            continue;
        const char* name = ob_type_slot_name(s, group, slot.class_id);
        if (name)
            out.push_back({name, (unsigned long)group->id | (unsigned long)slot.class_id << 16});
    }
    return out;
}

// The pool receives the entries only; each name remains the pointer that ob_type_slot_name gave.
// The count is set after the copy, so a failed allocation leaves it at 0 beside the null result.
OB_CLASS_NAME_ENTRY* result_of(obthis* s, const std::vector<OB_CLASS_NAME_ENTRY>& entries, unsigned long* count)
{
    if (count)
        *count = 0;
    if (entries.empty())
        return nullptr;
    auto* out = static_cast<OB_CLASS_NAME_ENTRY*>(
        qwstg_alc(s->storage, entries.size() * sizeof(OB_CLASS_NAME_ENTRY), s->result_pool));
    if (!out)
        return nullptr;
    memcpy(out, entries.data(), entries.size() * sizeof(OB_CLASS_NAME_ENTRY));
    if (count)
        *count = static_cast<unsigned long>(entries.size());
    return out;
}

}  // namespace

QW_EXTERN_C_BEGIN

OB_CLASS_NAME_ENTRY* QWAPI ob_get_group_class_list(obthis* s, OB_GROUP* group, unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        return s ? result_of(s, class_list(s, group), count) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

OB_CLASS_NAME_ENTRY* QWAPI ob_filter_group_classes(obthis* s, unsigned short group_id, unsigned short class_id,
                                                   unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        if (!s)
            return nullptr;
        OB_GROUP* group = ob_types_group(s, group_id);
        const unsigned space = class_id & OB_CLASS_SPACE_MASK;
        if (!group || (space != OB_CLASS_SYSTEM && space != OB_CLASS_GROUP))
            return nullptr;
        // The filter id carries no group of its own: a system id is taken in the system group, a
        // group id in the group being listed. Ids of other spaces were refused above.
        OB_GROUP* filter_group = space == OB_CLASS_SYSTEM ? s->system_group : group;
        std::vector<OB_CLASS_NAME_ENTRY> kept;
        // The filter class itself is kept along with its descendants. The high half of the handle
        // gives back the class id, and results other than 1 drop the entry.
        for (const OB_CLASS_NAME_ENTRY& e : class_list(s, group))
            if (ob_is_same_or_ancestor_class(s, group, static_cast<unsigned short>(e.handle >> 16), filter_group,
                                             class_id) == 1)
                kept.push_back(e);
        return result_of(s, kept, count);
    } catch (...) {
        return nullptr;
    }
}

OB_CLASS_NAME_ENTRY* QWAPI ob_get_group_enum_list(obthis* s, unsigned short group_id, unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        OB_GROUP* group = s ? ob_types_group(s, group_id) : nullptr;
        if (!group)
            return nullptr;
        std::vector<OB_CLASS_NAME_ENTRY> kept;
        // The decision rests on ob_is_type_enum and not on the slot kind, so an inherited slot is
        // kept too if that call accepts it.
        for (const OB_CLASS_NAME_ENTRY& e : class_list(s, group))
            if (ob_is_type_enum(s, group, static_cast<unsigned short>(e.handle >> 16)))
                kept.push_back(e);
        return result_of(s, kept, count);
    } catch (...) {
        return nullptr;
    }
}

char* QWAPI ob_format_array_bounds(obthis* s, unsigned long dimensions, const OB_ARRAY_BOUND* bounds, long unbounded)
{
    try {
        if (!s)
            return nullptr;
        std::string text = "[";
        // Room for the longest part: a separator of 2, two 64-bit numbers of 20 characters, " TO "
        // and the terminator make 47.
        char part[48];
        // A single dimension starting at 1 shows its upper bound alone: 1 to 10 gives "[10]", but
        // 0 to 9 gives "[0 TO 9]". Two dimensions give text like "[1 TO 3, 0 TO 4]". Unbounded
        // arrays and null bounds give "[]".
        if (!unbounded && bounds && dimensions == 1 && bounds[0].lower == 1) {
            snprintf(part, sizeof part, "%lu", static_cast<unsigned long>(bounds[0].upper));
            text += part;
        } else if (!unbounded && bounds) {
            for (unsigned long d = 0; d < dimensions; ++d) {
                snprintf(part, sizeof part, "%s%ld TO %ld", d ? ", " : "", bounds[d].lower, bounds[d].upper);
                text += part;
            }
        }
        text += ']';
        auto* out = static_cast<char*>(qwstg_alc(s->storage, text.size() + 1, s->result_pool));
        if (out)
            memcpy(out, text.c_str(), text.size() + 1);
        return out;
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C_END

namespace qw::types {

char* arraydef_bounds_text(obthis* s, const void* definition, unsigned long room)
{
    try {
        // The completeness test runs first, so arraydef_bounded reads the definition only when it
        // lies whole within room.
        const bool whole = arraydef_whole(definition, room) && arraydef_bounded(definition);
        const unsigned long dimensions = whole ? arraydef_dimensions(definition) : 0;
        // One element exists even without dimensions, but it is never printed: either the
        // unbounded flag is set or the loop over dimensions runs zero times.
        std::vector<OB_ARRAY_BOUND> bounds(dimensions ? dimensions : 1, OB_ARRAY_BOUND{1, 0});
        // The definition's dimensions count from 1, the vector from 0.
        for (unsigned long d = 1; d <= dimensions; ++d)
            bounds[d - 1] = {arraydef_lower(definition, d), arraydef_upper(definition, d)};
        return ob_format_array_bounds(s, dimensions, bounds.data(), whole ? 0 : 1);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace qw::types
