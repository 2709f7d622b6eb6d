/* The lineage of a class inside the types layer: a class reference (group and resolved id) and
 * its chain of ancestors, root first, which the vtable build, the instance image and the field
 * listings walk. Relies on class resolution (types.h). */
#ifndef QW_OBJECTS_TYPES_CLASS_CHAIN_H
#define QW_OBJECTS_TYPES_CLASS_CHAIN_H

#include <vector>

#include "objects/types/types.h"

namespace qw::types {

struct ClassLink {
    OB_GROUP* group;
    unsigned short id;
    OB_CLASS_ENTRY* entry;
};

/* The class and its ancestors, root first and the class itself last; empty when the class does
 * not resolve. A Super that does not resolve ends the chain there; a chain that returns to a
 * class already in it (a damaged library) ends as well. */
std::vector<ClassLink> lineage(obthis* s, OB_GROUP* group, unsigned short class_id);

/* The class entry of (group, id) after resolution, with group and id replaced. */
inline OB_CLASS_ENTRY* resolve(obthis* s, OB_GROUP*& group, unsigned short& id)
{
    return ob_get_class_entry(s, &group, &id);
}

/* The class entry a class handle names (group id low half, class id high half), resolved. */
inline ClassLink from_handle(obthis* s, unsigned long handle)
{
    ClassLink c = {ob_types_group(s, static_cast<unsigned short>(handle & 0xFFFF)),
                   static_cast<unsigned short>(handle >> 16), nullptr};
    c.entry = resolve(s, c.group, c.id);
    return c;
}

}  // namespace qw::types

#endif
