// Declaration support for libraries built in memory (imports of external libraries, the
// development environment): re-pointing a class's Super once its ancestor is declared, turning
// the held-apart values of an instance image into group constants, and storing an array
// definition as a constant a value node refers to.
// Relies on class resolution, the constant pools and the value rows of this layer.
#include "objects/types/types.h"
#include "objects/types/array_defs.h"

namespace {

constexpr unsigned short kStyleMask = 0x1C00;
constexpr unsigned short kStyleApart = 0x0C00;
constexpr unsigned short kStyleConst = 0x1000;
constexpr unsigned short kArrayFlag = 0x2000;

OB_CLASS_ENTRY* class_in(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    OB_GROUP* g = group;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
    return e && g == group ? e : nullptr;
}

}  // namespace

QW_EXTERN_C_BEGIN

long QWAPI ob_update_class_ref(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned long ancestor)
{
    try {
        OB_CLASS_ENTRY* e = s && group ? class_in(s, group, class_id) : nullptr;
        if (!e || !e->record)
            return 0;
        const unsigned short super = static_cast<unsigned short>(ancestor >> 16);
        OB_GROUP* g = ob_types_group(s, static_cast<unsigned short>(ancestor & 0xFFFF));
        unsigned short id = super;
        // Only a Super that resolves, and from this group's point of view (its own class or one of
        // the system type group), can be written as a class id of this group.
        if (super == OB_NO_CLASS || ob_class_indirect(s, &g, &id) != 1 || (g != group && g != s->system_group))
            return 0;
        e->record->super = super;
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_convert_fields_to_const(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    try {
        OB_CLASS_ENTRY* e = s && group ? class_in(s, group, class_id) : nullptr;
        if (!e || !e->record)
            return 0;
        const auto& rows = ob_types_value_rows();
        for (unsigned i = 0; e->image && i < e->record->image_items; ++i) {
            OB_IMAGE_NODE& n = e->image[i];
            if ((n.flags & kStyleMask) != kStyleApart || (n.flags & kArrayFlag))
                continue;
            if (!rows.node_to_const)
                return 0;
            long ok = 0;
            rows.node_to_const(s, reinterpret_cast<OT_DATA_NODE*>(&n), &ok);
            if (!ok)
                return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_set_arraydef(obthis* s, OB_GROUP* group, void* node, const void* definition)
{
    try {
        OB_CONPOOL* pool = group && group->typedefs ? group->typedefs->arg_pool : nullptr;
        if (!s || !pool || !node || !definition)
            return;
        const unsigned long offset = qw::types::arraydef_add(s, pool, definition);
        if (offset == OB_CONPOOL_REFUSED)
            return;
        auto* n = static_cast<OB_IMAGE_NODE*>(node);
        n->data = offset;
        n->flags = static_cast<unsigned short>((n->flags & ~kStyleMask) | kStyleConst);
    } catch (...) {
    }
}

QW_EXTERN_C_END
