// Prototypes and vtables of classes declared in memory, for the tests of routine lookup and routine
// execution: a class gets its prototype records (names in the group's typedef pool, argument
// records in its argument pool) and a vtable that starts as a copy of its Super's, each own
// prototype overriding the row of an ancestor's prototype with the same name and argument types,
// else taking the next row. Written here independently of the declaration layer, as the vtable
// build lays rows out.
#ifndef QW_TESTS_SUPPORT_CLASS_PROTOS_H
#define QW_TESTS_SUPPORT_CLASS_PROTOS_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "objects/objects.h"
#include "objects/types/types.h"

namespace qwt {

struct ArgSpec {
    unsigned short type;
    unsigned mode = 0;     // 0 value, 1 reference, 2 variable list, 3 read-only
    bool array = false;
    unsigned long descriptor = 0;  // typedef-pool offset of an array descriptor
};

struct ProtoSpec {
    std::string name;  // events without their "+"
    std::vector<ArgSpec> args = {};
    unsigned short ret = 0;
    bool event = false;
    unsigned kind = 0;     // implementation kind
    unsigned access = 0;
    unsigned short routine = 0xFFFF;
    unsigned short event_id = 0xFFFF;  // an event's system event id, 0xFFFF for none
    std::string library = {};
    std::string alias = {};
    std::string signature = {};
};

inline unsigned long pool_text(obthis* s, OB_CONPOOL* pool, const std::string& text)
{
    return ob_add_const_data(s, pool, text.c_str(), OB_MAP_STRING, 1, static_cast<unsigned long>(text.size() + 1));
}

// An array descriptor in the group's typedef pool: no bounds when `bounds` is empty, else
// {lower, upper} per dimension.
inline unsigned long array_descriptor(obthis* s, OB_GROUP* g, const std::vector<long>& bounds)
{
    const auto dims = static_cast<uint32_t>(bounds.size() / 2);
    std::vector<unsigned char> bytes(qw::types::arraydef_size_for(dims));
    qw::types::arraydef_write_header(bytes.data(),
                                     static_cast<unsigned short>(dims ? qw::types::kArraydefBounded | dims : 0), 0);
    for (uint32_t n = 1; n <= dims; ++n)
        qw::types::arraydef_write_pair(bytes.data(), n, bounds[2 * n - 2], bounds[2 * n - 1]);
    return ob_add_const_data(s, g->typedefs->conpool, bytes.data(), OB_MAP_ARRAY_DEF, 1,
                             static_cast<unsigned long>(bytes.size()));
}

// Gives the class its prototypes and builds its vtable on its Super's (declare Supers first).
inline void give_protos(obthis* s, OB_GROUP* g, unsigned short class_id, const std::vector<ProtoSpec>& specs)
{
    OB_GROUP* where = g;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s, &where, &id);
    if (!e || !e->record)
        return;
    OB_TYPEDEF* t = g->typedefs;
    const size_t n = specs.size();
    e->protos = static_cast<OB_PROTO*>(qwstg_alc(s->storage, (n ? n : 1) * sizeof(OB_PROTO), g->pool));
    e->proto_rows = static_cast<OB_PROTO_ROW*>(qwstg_alc(s->storage, (n ? n : 1) * sizeof(OB_PROTO_ROW), g->pool));
    std::memset(e->protos, 0, (n ? n : 1) * sizeof(OB_PROTO));
    for (size_t i = 0; i < n; ++i) {
        const ProtoSpec& p = specs[i];
        OB_PROTO& r = e->protos[i];
        r.name = pool_text(s, t->conpool, (p.event ? "+" : "") + p.name);
        r.signature = pool_text(s, t->arg_pool, p.signature.empty() ? p.name : p.signature);
        r.alias = p.alias.empty() ? 0xFFFF : pool_text(s, t->conpool, p.alias);
        r.library = p.library.empty() ? 0 : pool_text(s, t->conpool, p.library);
        if (!p.args.empty()) {
            std::vector<OB_PROTO_ARG> args;
            for (const ArgSpec& a : p.args)
                args.push_back({0xFFFF, a.descriptor, a.type,
                                static_cast<unsigned short>((a.array ? 1 : 0) | (a.mode << 1))});
            r.args = ob_add_const_data(s, t->arg_pool, args.data(), OB_MAP_FUNC_ARG,
                                       static_cast<unsigned long>(args.size()),
                                       static_cast<unsigned long>(args.size() * sizeof(OB_PROTO_ARG)));
        }
        r.module_id = static_cast<unsigned short>(i);
        r.routine_id = p.routine;
        r.ret_type = p.ret;
        r.flags = static_cast<unsigned short>(p.args.size() | (p.event ? OB_PROTO_EVENT : 0) |
                                              (p.kind << OB_PROTO_KIND_SHIFT) | (p.access << OB_PROTO_ACCESS_SHIFT));
        r.event_id = p.event_id;
        e->proto_rows[i] = {&r, 0, nullptr, 0};
    }
    e->record->protos = static_cast<unsigned short>(n);
    ob_class_tables_changed();  // as the objects layer does when it declares prototypes

    // The Super's rows first.
    std::vector<OB_VTABLE_ROW> rows;
    OB_GROUP* sg = where;
    unsigned short sid = e->record->super;
    if (sid != OB_NO_CLASS)
        if (OB_CLASS_ENTRY* se = ob_get_class_entry(s, &sg, &sid); se && se->record && se->vtable)
            rows.assign(se->vtable, se->vtable + se->record->vtable_rows);
    for (size_t i = 0; i < n; ++i) {
        size_t at = rows.size();
        for (size_t k = 0; k < rows.size(); ++k) {
            OB_GROUP* pg = nullptr;
            const OB_PROTO* old = ob_vtable_row_proto(s, rows[k], &pg);
            unsigned long diff = 0;
            if (old && ob_proto_matches(s, pg, old, ob_proto_name(g, e->protos[i]), 2, g, 0xFFFF,
                                        ob_proto_args(g, e->protos[i]), ob_proto_arg_count(e->protos[i]), &diff)) {
                at = k;
                break;
            }
        }
        const OB_VTABLE_ROW row = {specs[i].routine, static_cast<unsigned short>(i), g->id, id};
        if (at == rows.size())
            rows.push_back(row);
        else
            rows[at] = row;
        e->protos[i].vtable_id = static_cast<unsigned short>(at);
    }
    e->vtable = static_cast<OB_VTABLE_ROW*>(qwstg_alc(s->storage, (rows.size() + 1) * sizeof(OB_VTABLE_ROW), g->pool));
    std::memcpy(e->vtable, rows.data(), rows.size() * sizeof(OB_VTABLE_ROW));
    e->record->vtable_rows = static_cast<unsigned short>(rows.size());
    unsigned short events = 0;
    std::vector<OB_EVENT_MAP_ROW> map;
    for (size_t k = 0; k < rows.size(); ++k) {
        const OB_PROTO* p = ob_vtable_row_proto(s, rows[k]);
        if (p && ob_proto_is_event(*p)) {
            ++events;
            if (p->event_id != 0xFFFF)
                map.push_back({p->event_id, static_cast<unsigned short>(k)});
        }
    }
    e->record->vtable_events = events;
    e->record->vtable_functions = static_cast<unsigned short>(rows.size() - events);
    std::sort(map.begin(), map.end(), [](auto& a, auto& b) { return a.event_id < b.event_id; });
    e->event_map = static_cast<OB_EVENT_MAP_ROW*>(qwstg_alc(s->storage, (map.size() + 1) * sizeof(OB_EVENT_MAP_ROW), g->pool));
    std::memcpy(e->event_map, map.data(), map.size() * sizeof(OB_EVENT_MAP_ROW));
    e->record->event_map_rows = static_cast<unsigned short>(map.size());
}

}  // namespace qwt

#endif
