// Array definitions held as constants and the arrays made from them (array_defs.h), with the
// export that initialises an array field of storage style 4 and the one that allocates a
// definition in a session's storage.
// Relies on the constant pools, the group table and the interpreter's array row.
#include "objects/types/array_defs.h"
#include "objects/instances/instances.h"

#include <string.h>

#include <vector>

namespace {

constexpr unsigned short kStyleConst = 0x1000u;
constexpr unsigned short kStyleApart = 0x0C00u;

// Walks the array-definition items of a pool: `visit(offset, item)` answers true to stop.
template <typename Visit>
bool each_arraydef(const OB_CONPOOL* pool, Visit visit)
{
    if (!pool || !pool->data || !pool->maps)
        return false;
    for (unsigned long m = 0; m < pool->map_count; ++m) {
        const OB_CONPOOL_MAP& map = pool->maps[m];
        if (map.type != OB_MAP_ARRAY_DEF)
            continue;
        unsigned long at = map.offset;
        for (unsigned k = 0; k < map.count && at < pool->size; ++k) {
            const unsigned long size = ob_conpool_item_size(OB_MAP_ARRAY_DEF, pool->data + at, pool->size - at);
            if (size == 0)
                break;
            if (visit(at, pool->data + at, size))
                return true;
            at += size;
        }
    }
    return false;
}

OB_CONPOOL* arraydef_pool(OB_GROUP* group) { return group && group->typedefs ? group->typedefs->arg_pool : nullptr; }

}  // namespace

namespace qw::types {

const unsigned char* arraydef_at(const OB_CONPOOL* pool, unsigned long offset)
{
    const unsigned char* found = nullptr;
    each_arraydef(pool, [&](unsigned long at, const unsigned char* item, unsigned long) {
        if (at != offset)
            return false;
        found = item;
        return true;
    });
    return found;
}

unsigned long arraydef_add(obthis* s, OB_CONPOOL* pool, const void* definition)
{
    if (!pool || !definition)
        return OB_CONPOOL_REFUSED;
    const unsigned long size = arraydef_size(definition);
    unsigned long offset = OB_CONPOOL_REFUSED;
    each_arraydef(pool, [&](unsigned long at, const unsigned char* item, unsigned long item_size) {
        if (item_size != size || memcmp(item, definition, size) != 0)
            return false;
        offset = at;
        return true;
    });
    return offset != OB_CONPOOL_REFUSED ? offset : ob_add_const_data(s, pool, definition, OB_MAP_ARRAY_DEF, 1, size);
}

OB_NARRAY* array_from_def(obthis* s, unsigned short type, unsigned short group_id, const unsigned char* definition)
{
    const auto& rows = ob_types_value_rows();
    if (!rows.create_array || !definition)
        return nullptr;
    const auto dims = static_cast<unsigned short>(arraydef_dimensions(definition));
    const bool bounded = arraydef_bounded(definition) && dims != 0;
    std::vector<OB_ARRAY_BOUND> bounds(dims ? dims : 1, OB_ARRAY_BOUND{1, 0});
    for (unsigned short d = 1; d <= dims; ++d)
        bounds[d - 1] = {arraydef_lower(definition, d), arraydef_upper(definition, d)};
    const unsigned long handle = (static_cast<unsigned long>(type) << 16) | group_id;
    const auto item_flags = static_cast<unsigned short>(arraydef_varinfo(definition) & ~(OB_ENTRY_DECLARED | OB_ARRAY_FLAG));
    return rows.create_array(s, handle, item_flags, bounded ? dims : 1, bounds.data(), bounded);
}

}  // namespace qw::types

QW_EXTERN_C_BEGIN

long QWAPI ob_init_array_field(obthis* s, void* field, unsigned short group_id)
{
    try {
        auto* node = static_cast<OB_IMAGE_NODE*>(field);
        if (!s || !node || !(node->flags & OB_ARRAY_FLAG) || (node->flags & OB_STYLE_BITS) != kStyleConst)
            return 0;
        OB_GROUP* group = ob_types_group(s, group_id);
        const unsigned char* definition = qw::types::arraydef_at(arraydef_pool(group), node->data);
        OB_NARRAY* array = qw::types::array_from_def(s, node->type, group_id, definition);
        // A definition that is missing or does not fit leaves a null array, never a node that
        // still reads as a constant.
        node->data = reinterpret_cast<unsigned long>(array);
        node->flags = static_cast<unsigned short>((node->flags & ~OB_STYLE_BITS) | kStyleApart | OB_ENTRY_DECLARED);
        return array ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_alloc_arraydef(obthis* s, void** definition, const void* bounds)
{
    if (!definition)
        return 0;
    *definition = nullptr;
    if (!s || !s->storage || !bounds)
        return 0;
    const uint32_t size = qw::types::arraydef_size(bounds);
    void* made = qwstg_alc(s->storage, size, nullptr);
    if (!made)
        return 0;
    memcpy(made, bounds, size);
    *definition = made;
    return 1;
}

QW_EXTERN_C_END
