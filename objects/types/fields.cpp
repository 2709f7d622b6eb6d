// The fields of a class: the instance image (the template an instance's fields start from: the
// Super's image followed by one node per own instance variable), the field listing across the
// lineage, field lookups by name, and resetting a class's field block.
// Relies on the typedef tables, the lineage of a class, the symbol blocks and the value rows.
#include "objects/types/types.h"
#include "objects/types/class_chain.h"
#include "objects/types/array_defs.h"
#include "objects/groups/group_trace.h"

#include <string.h>

#include <vector>

namespace {

using qw::types::ClassLink;

constexpr long kTraceImage = 300;
constexpr char kTraceBuildImage[] = "In ob_build_instance_image, Group: %s (%d), Class: %s (0x%x)\n";
constexpr unsigned short kDeclConstant = 0x0004;  // byte 0 of the declaration word
constexpr unsigned short kDeclIndirect = 0x0002;
constexpr unsigned short kStyleApart = 0x0C00;
constexpr unsigned short kStyleConst = 0x1000;
constexpr int kMaxDepth = 64;

bool takes_slot(const OB_LOOKUP_ENTRY& e)
{
    return (e.flags & OB_ENTRY_DECLARED) && !(e.decl & (kDeclConstant | kDeclIndirect));
}

bool is_indirect(const OB_LOOKUP_ENTRY& e) { return (e.flags & OB_ENTRY_DECLARED) && (e.decl & kDeclIndirect); }

// The routine of the kind among the rows of the class that serve field `index` of its lookup (the
// first row of that kind), or null.
const char* indirect_routine(const OB_GROUP* g, const OB_CLASS_ENTRY& e, unsigned long index, unsigned kind)
{
    const unsigned rows = e.record && e.indirect ? e.record->indirect_rows : 0;
    for (unsigned i = 0; i < rows; ++i) {
        const OB_INDIRECT_ROW& r = e.indirect[i];
        if (r.field == index && r.kind == kind)
            return g && g->typedefs ? ob_conpool_text(g->typedefs->conpool, r.name) : nullptr;
    }
    return nullptr;
}

OB_CONPOOL* arraydef_pool(OB_GROUP* g) { return g && g->typedefs ? g->typedefs->arg_pool : nullptr; }

bool is_array_template(const OB_IMAGE_NODE& n)
{
    return (n.flags & OB_ARRAY_FLAG) && (n.flags & OB_STYLE_BITS) == kStyleConst;
}

// The offset in `to`'s pool of the array definition at `offset` of `from`'s (OB_CONPOOL_REFUSED
// when it cannot be copied: the instance then finds no definition and holds a null array).
unsigned long copy_arraydef(obthis* s, OB_GROUP* from, unsigned long offset, OB_GROUP* to)
{
    const unsigned char* definition = qw::types::arraydef_at(arraydef_pool(from), offset);
    return definition ? qw::types::arraydef_add(s, arraydef_pool(to), definition) : OB_CONPOOL_REFUSED;
}

const char* group_name(const OB_GROUP* g) { return g && g->conpool ? ob_conpool_text(g->conpool, g->name) : ""; }

long build_image(obthis* s, OB_GROUP* group, unsigned short class_id, int depth)
{
    OB_GROUP* g = group;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
    if (!e || !e->record || depth > kMaxDepth)
        return 1;
    const char* cname = ob_type_slot_name(s, g, id);
    OB_GTRACE(s, kTraceImage, kTraceBuildImage, group_name(g), g->id, cname ? cname : "", id);

    std::vector<OB_IMAGE_NODE> nodes;
    if (e->record->super != OB_NO_CLASS) {
        OB_GROUP* sg = g;
        unsigned short sid = e->record->super;
        OB_CLASS_ENTRY* sup = ob_get_class_entry(s, &sg, &sid);
        if (sup && sup->record) {
            if (sup == e)
                return 1;
            if (!sup->image && sup->fields.lookup && sup->fields.lookup->used && build_image(s, sg, sid, depth + 1) != 0)
                return 1;
            if (sup->image)
                nodes.assign(sup->image, sup->image + sup->record->image_items);
            // An inherited array field's definition is a constant of the Super's group: the image
            // takes its own copy, since an instance reads it from its class's group.
            if (sg != g)
                for (OB_IMAGE_NODE& n : nodes)
                    if (is_array_template(n))
                        n.data = copy_arraydef(s, sg, n.data, g);
        }
    }
    const bool to_const = s->mode == OB_MODE_SAVE_NATIVE || s->mode == OB_MODE_BUILD;
    const auto& rows = ob_types_value_rows();
    OB_GROUP* saved = s->current_group;
    s->current_group = g;
    for (unsigned long i = 0; e->fields.lookup && i < e->fields.lookup->used; ++i) {
        const OB_LOOKUP_ENTRY& f = e->fields.lookup->entries[i];
        if (!takes_slot(f))
            continue;
        OB_IMAGE_NODE node = {f.data, f.flags, f.type};
        if ((f.flags & OB_ARRAY_FLAG) && (f.flags & OB_STYLE_BITS) == kStyleApart && f.bounds != OB_LOOKUP_NO_BOUNDS) {
            // An array field starts from its definition (storage style 4): the instance makes
            // the array.
            const unsigned char* definition = qw::types::arraydef_at(e->fields.conpool, f.bounds);
            const unsigned long offset = definition ? qw::types::arraydef_add(s, arraydef_pool(g), definition)
                                                    : OB_CONPOOL_REFUSED;
            if (offset != OB_CONPOOL_REFUSED)
                node = {offset, static_cast<unsigned short>((f.flags & ~OB_STYLE_BITS) | kStyleConst), f.type};
        }
        if (to_const && (f.flags & OB_STYLE_BITS) == kStyleApart && !(f.flags & OB_ARRAY_FLAG) && rows.node_to_const) {
            long ok = 0;
            rows.node_to_const(s, reinterpret_cast<OT_DATA_NODE*>(&node), &ok);
        }
        nodes.push_back(node);
    }
    s->current_group = saved;
    if (nodes.size() > 0xFFFF)
        return 1;
    OB_IMAGE_NODE* image = nullptr;
    if (!nodes.empty()) {
        image = static_cast<OB_IMAGE_NODE*>(qwstg_alc(s->storage, nodes.size() * sizeof(OB_IMAGE_NODE), g->pool));
        if (!image)
            return 1;
        memcpy(image, nodes.data(), nodes.size() * sizeof(OB_IMAGE_NODE));
    }
    if (e->image && e->image_built)
        qwstg_fee(s->storage, e->image);
    e->image = image;
    e->image_built = 1;
    e->record->image_items = static_cast<unsigned short>(nodes.size());
    return 0;
}

// The number of image slots the ancestors of a class take (its first own slot).
unsigned short first_own_slot(obthis* s, OB_GROUP* g, const OB_CLASS_ENTRY& e)
{
    if (!e.record || e.record->super == OB_NO_CLASS)
        return 0;
    OB_GROUP* sg = g;
    unsigned short sid = e.record->super;
    OB_CLASS_ENTRY* sup = ob_get_class_entry(s, &sg, &sid);
    if (sup && sup->record && sup->image)
        return sup->record->image_items;
    unsigned long count = 0;
    for (const ClassLink& a : qw::types::lineage(s, sg, sid))
        for (unsigned long i = 0; a.entry->fields.lookup && i < a.entry->fields.lookup->used; ++i)
            count += takes_slot(a.entry->fields.lookup->entries[i]) ? 1 : 0;
    return static_cast<unsigned short>(count);
}

// The slot of an own field entry, 0xFFFF for a constant or indirect field.
unsigned short slot_of(obthis* s, OB_GROUP* g, const OB_CLASS_ENTRY& e, unsigned long index)
{
    const OB_LOOKUP* l = e.fields.lookup;
    if (!l || index >= l->used || !takes_slot(l->entries[index]))
        return 0xFFFF;
    unsigned long slot = first_own_slot(s, g, e);
    for (unsigned long i = 0; i < index; ++i)
        slot += takes_slot(l->entries[i]) ? 1 : 0;
    return static_cast<unsigned short>(slot);
}

}  // namespace

QW_EXTERN_C_BEGIN

long QWAPI ob_build_instance_image(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    try {
        return s ? build_image(s, group, class_id, 0) : 1;
    } catch (...) {
        return 1;
    }
}

OB_FIELD_INFO* QWAPI ob_get_type_field_info(obthis* s, OB_GROUP* group, unsigned short class_id,
                                            unsigned long* count, unsigned long* status, long mode)
{
    try {
        if (count)
            *count = 0;
        if (status)
            *status = 2;
        if (!s)
            return nullptr;
        const std::vector<ClassLink> chain = qw::types::lineage(s, group, class_id);
        if (chain.empty())
            return nullptr;
        if (status)
            *status = 0;
        std::vector<OB_FIELD_INFO> rows;
        unsigned long slot = 0;
        for (size_t c = 0; c < chain.size(); ++c) {
            const ClassLink& a = chain[c];
            const OB_LOOKUP* l = a.entry->fields.lookup;
            for (unsigned long i = 0; l && i < l->used; ++i) {
                const OB_LOOKUP_ENTRY& f = l->entries[i];
                if (!(f.flags & OB_ENTRY_DECLARED))
                    continue;
                const bool slotted = takes_slot(f);
                if (mode == 1 && !slotted)
                    continue;
                OB_FIELD_INFO r = {};
                r.name = ob_lookup_entry_name(l, f);
                r.data = f.data;
                r.flags = f.flags;
                r.type = f.type;
                r.group_id = a.group->id;
                r.class_id = a.id;
                // The declaration's access code rides in the value flags, its read and write
                // access in the declaration word.
                r.access = static_cast<unsigned char>(f.flags >> 14);
                r.read_access = static_cast<unsigned char>((f.decl >> 4) & 3);
                r.write_access = static_cast<unsigned char>((f.decl >> 6) & 3);
                // Handed out only when the definition lies in the pool whole: its readers take
                // the pairs its header counts.
                const OB_CONPOOL* fpool = a.entry->fields.conpool;
                if ((f.flags & OB_ARRAY_FLAG) && f.bounds != OB_LOOKUP_NO_BOUNDS && fpool && f.bounds < fpool->size &&
                    qw::types::arraydef_whole(fpool->data + f.bounds, fpool->size - f.bounds))
                    r.array = fpool->data + f.bounds;
                r.field_flags = static_cast<unsigned char>(((f.decl & kDeclConstant) ? 0x01 : 0) |
                                                           ((f.decl & kDeclIndirect) ? 0x02 : 0) |
                                                           ((f.decl & kDeclConstant) ? 0 : 0x04) | 0x08 |
                                                           (c + 1 < chain.size() ? 0x10 : 0) |
                                                           (a.group == s->system_group ? 0x20 : 0));
                r.slot = slotted ? static_cast<unsigned short>(slot++) : 0xFFFF;
                if (f.decl & kDeclIndirect) {
                    r.get_function = indirect_routine(a.group, *a.entry, i, OB_INDATTR_GET);
                    r.set_function = indirect_routine(a.group, *a.entry, i, OB_INDATTR_SET);
                }
                rows.push_back(r);
            }
        }
        if (rows.empty())
            return nullptr;
        auto* out = static_cast<OB_FIELD_INFO*>(qwstg_alc(s->storage, rows.size() * sizeof(OB_FIELD_INFO), nullptr));
        if (!out)
            return nullptr;
        memcpy(out, rows.data(), rows.size() * sizeof(OB_FIELD_INFO));
        if (count)
            *count = static_cast<unsigned long>(rows.size());
        return out;
    } catch (...) {
        return nullptr;
    }
}

OB_INDATTR_FUNC* QWAPI ob_field_get_indattr_funcs(obthis* s, OB_GROUP* group, unsigned short class_id,
                                                  unsigned long index, unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        OB_GROUP* g = group;
        unsigned short id = class_id;
        OB_CLASS_ENTRY* e = s ? ob_get_class_entry(s, &g, &id) : nullptr;
        const OB_LOOKUP* l = e && e->record ? e->fields.lookup : nullptr;
        if (!l || !g->typedefs)
            return nullptr;
        unsigned long field = 0;
        for (unsigned long n = 0; field < l->used; ++field)
            if (is_indirect(l->entries[field]) && n++ == index)
                break;
        if (field == l->used)
            return nullptr;
        std::vector<OB_INDATTR_FUNC> funcs;
        for (unsigned i = 0; e->indirect && i < e->record->indirect_rows; ++i) {
            const OB_INDIRECT_ROW& r = e->indirect[i];
            const char* name = r.field == field ? ob_conpool_text(g->typedefs->conpool, r.name) : nullptr;
            if (name)
                funcs.push_back({name, r.kind, r.form});
        }
        if (funcs.empty())
            return nullptr;
        const size_t bytes = funcs.size() * sizeof(OB_INDATTR_FUNC);
        auto* out = static_cast<OB_INDATTR_FUNC*>(qwstg_alc(s->storage, bytes, nullptr));
        if (!out)
            return nullptr;
        memcpy(out, funcs.data(), bytes);
        if (count)
            *count = static_cast<unsigned long>(funcs.size());
        return out;
    } catch (...) {
        return nullptr;
    }
}

unsigned short QWAPI ob_type_field_search(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                          unsigned short* type, unsigned short* flags)
{
    try {
        OB_GROUP* g = group;
        unsigned short id = class_id;
        OB_CLASS_ENTRY* e = s && name ? ob_get_class_entry(s, &g, &id) : nullptr;
        if (!e)
            return 0xFFFF;
        const unsigned short index = ob_looksym_reference(s, &e->fields, name);
        if (index == OB_NO_INDEX)
            return 0xFFFF;
        const OB_LOOKUP_ENTRY& f = e->fields.lookup->entries[index];
        if (type)
            *type = f.type;
        if (flags)
            *flags = f.flags;
        return slot_of(s, g, *e, index);
    } catch (...) {
        return 0xFFFF;
    }
}

unsigned short QWAPI ob_type_field_ref(obthis* s, OB_GROUP** group, unsigned short* class_id, const char* name,
                                       long, long, unsigned short* type, unsigned short* flags)
{
    try {
        if (!s || !group || !class_id || !name)
            return 0xFFFF;
        OB_GROUP* g = *group;
        unsigned short id = *class_id;
        for (int n = 0; id != OB_NO_CLASS && n < kMaxDepth; ++n) {
            OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
            if (!e || !e->record)
                return 0xFFFF;
            const unsigned short index = ob_looksym_reference(s, &e->fields, name);
            if (index != OB_NO_INDEX) {
                const OB_LOOKUP_ENTRY& f = e->fields.lookup->entries[index];
                if (type)
                    *type = f.type;
                if (flags)
                    *flags = f.flags;
                *group = g;
                *class_id = id;
                return slot_of(s, g, *e, index);
            }
            id = e->record->super;
        }
        return 0xFFFF;
    } catch (...) {
        return 0xFFFF;
    }
}

unsigned short QWAPI ob_type_field_decl(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                        unsigned short type, unsigned short flags, const void* array)
{
    OB_GROUP* g = group;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* e = s ? ob_get_class_entry(s, &g, &id) : nullptr;
    if (!e)
        return 0xFFFF;
    unsigned long st = 0;
    return array ? ob_array_declare(s, &e->fields, name, flags, 0, type, array, &st)
                 : ob_var_declare(s, &e->fields, name, flags, 0, type, &st);
}

OT_DATA_NODE* QWAPI ob_get_field_init_value(obthis* s, OB_GROUP* group, unsigned long handle, unsigned short index)
{
    OB_GROUP* g = group;
    unsigned short id = static_cast<unsigned short>(handle >> 16);
    OB_CLASS_ENTRY* e = s ? ob_get_class_entry(s, &g, &id) : nullptr;
    if (!e || !e->record || !e->image || index >= e->record->image_items)
        return nullptr;
    return reinterpret_cast<OT_DATA_NODE*>(&e->image[index]);
}

OB_LOOKUP* QWAPI ob_reset_class_fields(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    OB_GROUP* g = group;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* e = s ? ob_get_class_entry(s, &g, &id) : nullptr;
    return e ? ob_symblock_reinit(s, &e->fields) : nullptr;
}

void QWAPI ob_del_instance_image_ptrs(obthis* s, OB_GROUP* group)
{
    OB_TYPEDEF* t = s && group ? group->typedefs : nullptr;
    if (!t || !t->descript.entries)
        return;
    // An image built here holds copies of its field nodes: the data they point to belongs to the
    // field lookups (or the group's pool), so only the image arrays go. Images read from a library
    // live in the group's sub-pool and go with it.
    for (unsigned long i = 0; i < t->descript.slots_used; ++i) {
        OB_CLASS_ENTRY& e = t->descript.entries[i];
        if (e.image && e.image_built) {
            qwstg_fee(s->storage, e.image);
            e.image = nullptr;
            e.image_built = 0;
            if (e.record)
                e.record->image_items = 0;
        }
    }
}

QW_EXTERN_C_END
