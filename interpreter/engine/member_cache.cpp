// The member cache of a served class: routine and field entries resolved once by name and kept in
// two hash tables of the session's storage, and the decoding of signatures encoded in operation
// names. Operation names come from remote clients: every step of the decoding is checked and a
// malformed name is refused.
#include "interpreter/engine/member_cache.h"

#include "interpreter/interpreter.h"

#include <winerror.h>

#include <cstring>
#include <new>
#include <string>

namespace {

constexpr unsigned kMostDimensions = 32;

// The IUnknown interface identifier.
constexpr unsigned char kIUnknown[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

const char* QWAPI routine_key(void* entry, void*) { return static_cast<OB_MEMBER_ROUTINE*>(entry)->name; }
const char* QWAPI field_key(void* entry, void*) { return static_cast<OB_MEMBER_FIELD*>(entry)->name; }

void free_routine(qwstg_context* storage, OB_MEMBER_ROUTINE* r)
{
    qwstg_fee(storage, r->name);
    if (r->args)
        for (unsigned long i = 0; i < r->arg_count; ++i)
            if (r->args[i].data)
                qwstg_fee(storage, reinterpret_cast<void*>(r->args[i].data));
    qwstg_fee(storage, r->args);
    qwstg_fee(storage, r);
}

void free_field(qwstg_context* storage, OB_MEMBER_FIELD* f)
{
    qwstg_fee(storage, f->name);
    if (f->descriptor && (f->descriptor[1] & OT_FLAG_ARRAY) && f->descriptor[0])
        qwstg_fee(storage, reinterpret_cast<void*>(f->descriptor[0]));
    qwstg_fee(storage, f->descriptor);
    qwstg_fee(storage, f);
}

// A new array definition (ob_alloc_arraydef, in the session's storage, which is the cache's) of a
// stored one (arraydef_layout.h) when it declares bounds; 0 for an unbounded one, and for one of
// more dimensions than a served value may have (the marshaller takes at most 32).
unsigned long copy_bounded(obthis* s, const unsigned char* definition, unsigned long room)
{
    if (!qw::types::arraydef_whole(definition, room))
        return 0;
    const unsigned dimensions = qw::types::arraydef_dimensions(definition);
    if (!qw::types::arraydef_bounded(definition) || dimensions == 0 || dimensions > kMostDimensions)
        return 0;
    void* copy = nullptr;
    ob_alloc_arraydef(s, &copy, definition);
    return reinterpret_cast<unsigned long>(copy);
}

// A new definition of the declared one of a bounded array parameter, which the serving side
// reads the argument's items by; 0 for an unbounded array or a definition the group does not hold
// whole.
unsigned long bounded_definition(obthis* s, const OB_GROUP* group, const OB_PROTO_ARG& arg)
{
    const OB_CONPOOL* pool = group && group->typedefs ? group->typedefs->conpool : nullptr;
    const unsigned long at = arg.array & OB_CONST_OFFSET_MASK;
    if (!(arg.flags & 1u) || !pool || !pool->data || at >= pool->size)
        return 0;
    return copy_bounded(s, pool->data + at, pool->size - at);
}


// The descriptor of one parameter: its type, array bit and passing style; a class type's storage
// style and auto-instantiation mark unless it is an enumeration, else the declared modifier bits.
OT_DATA_NODE parameter_node(obthis* s, OB_GROUP* group, const OB_PROTO_ARG& arg)
{
    static constexpr unsigned short kPassing[] = {0x00, OT_PASS_BYREF, 0x00, OT_PASS_READONLY};
    OT_DATA_NODE n = {0, 0, arg.type};
    if (arg.flags & 1u)
        n.flags |= OT_FLAG_ARRAY;
    n.flags |= kPassing[(arg.flags >> 1) & 3u];
    if (ot_type_is_class(arg.type)) {
        OB_GROUP* g = group;
        unsigned short id = arg.type;
        const OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
        const bool enumeration = e && e->slot && ob_slot_kind(*e->slot) == OB_SLOT_ENUM;
        if (!enumeration) {
            n.flags |= OT_STYLE_FLAGS(OT_STYLE_APART) & 0x0C00;
            const unsigned long handle = (g ? g->id : OB_NO_GROUP) | (static_cast<unsigned long>(id) << 16);
            if (obIsClassAutoinstantiate(s, handle))
                n.flags |= 2u << OT_MODIFIER_SHIFT;
        }
    } else {
        n.flags |= static_cast<unsigned short>(((arg.flags >> 3) & 0x1Fu) << OT_MODIFIER_SHIFT);
    }
    return n;
}

}  // namespace

char* ob_decode_member_signature(qwstg_context* storage, const char* encoded)
{
    if (!storage || !encoded)
        return nullptr;
    size_t length = std::strlen(encoded);
    if (length > 2 && std::strcmp(encoded + length - 3, "__N") == 0)
        length -= 3;
    std::string out;
    bool in_class = false;  // a class name runs from its "C" to "__C"
    size_t i = 0;
    while (i < length) {
        if (in_class) {
            if (length - i >= 3 && std::strncmp(encoded + i, "__C", 3) == 0) {
                out += '.';
                i += 3;
                in_class = false;
            } else {
                out += encoded[i++];
            }
        } else if (encoded[i] == 'C') {
            in_class = true;
        } else if (encoded[i] == '_') {
            // Bounds: "_", a marker character, the bounds, then "__".
            if (length - i < 2)
                return nullptr;
            out += '[';
            i += 2;
            while (i < length && !(length - i >= 2 && encoded[i] == '_' && encoded[i + 1] == '_'))
                out += encoded[i++];
            if (i >= length)
                return nullptr;
            out += ']';
            i += 2;
        } else {
            out += encoded[i++];
        }
    }
    if (in_class)
        return nullptr;
    return qwstg_strdup(storage, out.c_str(), nullptr);
}

OB_MEMBER_CACHE* OB_MEMBER_CACHE::create(unsigned long class_handle, unsigned long value)
{
    return new (std::nothrow) OB_MEMBER_CACHE(class_handle, value);
}

long __stdcall OB_MEMBER_CACHE::QueryInterface(const void* iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!iid || std::memcmp(iid, kIUnknown, sizeof kIUnknown) != 0)
        return E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
}

long __stdcall OB_MEMBER_CACHE::AddRef() { return InterlockedIncrement(&refs); }

long __stdcall OB_MEMBER_CACHE::Release()
{
    const long left = InterlockedDecrement(&refs);
    if (left == 0)
        destruct();
    return left;
}

long __stdcall OB_MEMBER_CACHE::destruct()
{
    if (routines) {
        for (void* e = shhash_get_first(routines); e; e = shhash_get_next(routines))
            free_routine(storage, static_cast<OB_MEMBER_ROUTINE*>(e));
        shhash_delete(routines);
    }
    if (fields) {
        for (void* e = shhash_get_first(fields); e; e = shhash_get_next(fields))
            free_field(storage, static_cast<OB_MEMBER_FIELD*>(e));
        shhash_delete(fields);
    }
    delete this;
    return 0;
}

long OB_MEMBER_CACHE::lookupRoutine(void* context, const char* name, OB_RTINST* instance, OB_MEMBER_ROUTINE** out)
{
    try {
        if (out)
            *out = nullptr;
        if (!name || !out)
            return E_FAIL;
        if (routines)
            if (auto* cached = static_cast<OB_MEMBER_ROUTINE*>(shhash_search(routines, name))) {
                *out = cached;
                return 0;
            }
        obthis* s = ob_context_session(context);
        if (!s || !instance)
            return E_FAIL;
        unsigned short group_id = OB_NO_GROUP, class_id = OB_NO_CLASS;
        ob_get_rtinst_class_id(s, instance, &group_id, &class_id);
        const unsigned long handle = group_id | (static_cast<unsigned long>(class_id) << 16);
        if (!routines) {
            unsigned short rows = 0, functions = 0, events = 0;
            rtRoutineCount(s, handle, instance, RT_BY_CLASS_AND_INSTANCE, 0, &rows, &functions, &events);
            storage = s->storage;
            buckets = rows ? rows : 1;
            routines = shhash_new(static_cast<long>(buckets), routine_key, 1, SHHASH_MODE_TEXT, storage, nullptr);
            if (!routines)
                return E_OUTOFMEMORY;
        }
        // Find the routine among those the class publishes (the server's callers are outside the
        // application): by name and exact signature, or as the one public routine of the name.
        OB_GROUP* group = rt_group_by_id(s, group_id);
        unsigned short found_class = class_id;
        OB_PROTO_ROW* row = nullptr;
        unsigned short vtable_id = OB_NO_INDEX;
        long status;
        OB_GROUP* defining = group;
        if (const char* split = std::strstr(name, "__")) {
            const std::string routine(name, split);
            char* signature = ob_decode_member_signature(storage, split + 2);
            if (!signature)
                return E_FAIL;
            unsigned short found_group = OB_NO_GROUP;
            unsigned long search_status = 0;
            status = ob_class_proto_search(s, &group, &found_class, routine.c_str(), signature, &vtable_id,
                                           &found_group, &row, &search_status, 1);
            qwstg_fee(storage, signature);
            defining = rt_group_by_id(s, found_group);
        } else {
            status = ob_find_unique_routine(context, instance, name, &defining, &row, 1);
        }
        if (status < 0)
            return status;
        const OB_PROTO* proto = row ? row->proto : nullptr;
        if (!proto || !defining)
            return E_FAIL;
        if (vtable_id == OB_NO_INDEX)
            vtable_id = proto->vtable_id;
        const unsigned long count = proto->flags & OB_PROTO_ARG_COUNT_MASK;
        const OB_PROTO_ARG* args = ob_proto_args(defining, *proto);
        auto* entry = static_cast<OB_MEMBER_ROUTINE*>(qwstg_alc(storage, sizeof(OB_MEMBER_ROUTINE), nullptr));
        if (!entry)
            return E_OUTOFMEMORY;
        *entry = {};
        entry->name = qwstg_strdup(storage, name, nullptr);
        entry->vtable_id = vtable_id;
        entry->arg_count = count;
        entry->ret_type = proto->ret_type;
        if (count) {
            entry->args = static_cast<OT_DATA_NODE*>(qwstg_alc(storage, count * sizeof(OT_DATA_NODE), nullptr));
            if (entry->args)
                std::memset(entry->args, 0, count * sizeof(OT_DATA_NODE));
        }
        if (!entry->name || (count && (!entry->args || !args))) {
            free_routine(storage, entry);
            return E_OUTOFMEMORY;
        }
        for (unsigned long i = 0; i < count; ++i) {
            // A variable argument list cannot be served by name.
            if (((args[i].flags >> 1) & 3u) == 2u) {
                free_routine(storage, entry);
                return E_FAIL;
            }
            entry->args[i] = parameter_node(s, defining, args[i]);
            entry->args[i].data = bounded_definition(s, defining, args[i]);
        }
        if (shhash_insert(routines, entry) != SHHASH_INSERTED) {
            free_routine(storage, entry);
            return E_OUTOFMEMORY;
        }
        *out = entry;
        return status;
    } catch (...) {
        return E_FAIL;
    }
}

long OB_MEMBER_CACHE::lookupField(const char* name, void* context, OB_RTINST* instance, OB_MEMBER_FIELD** out)
{
    try {
        if (out)
            *out = nullptr;
        obthis* s = ob_context_session(context);
        if (!s || !name || !instance || !out)
            return E_FAIL;
        if (!fields) {
            unsigned short group_id = OB_NO_GROUP, class_id = OB_NO_CLASS;
            ob_get_rtinst_class_id(s, instance, &group_id, &class_id);
            unsigned long count = 0, status = 0;
            OB_FIELD_INFO* info = ob_get_type_field_info(s, rt_group_by_id(s, group_id), class_id, &count, &status, 1);
            if (!info || !count) {
                if (info)
                    ob_free_memory(s, info);
                return E_FAIL;
            }
            storage = s->storage;
            shhash* table = shhash_new(static_cast<long>(count), field_key, 1, SHHASH_MODE_TEXT, storage, nullptr);
            bool built = table != nullptr;
            for (unsigned long i = 0; built && i < count; ++i) {
                auto* f = static_cast<OB_MEMBER_FIELD*>(qwstg_alc(storage, sizeof(OB_MEMBER_FIELD), nullptr));
                auto* d = static_cast<unsigned long*>(qwstg_alc(storage, 3 * sizeof(unsigned long), nullptr));
                char* copy = qwstg_strdup(storage, info[i].name ? info[i].name : "", nullptr);
                if (!f || !d || !copy) {
                    qwstg_fee(storage, f);
                    qwstg_fee(storage, d);
                    qwstg_fee(storage, copy);
                    built = false;
                    break;
                }
                // An array field's first word is its bounded definition (the shape a written
                // value is read in), else 0; any other field's is its declared data word.
                d[0] = (info[i].flags & OT_FLAG_ARRAY)
                           ? copy_bounded(s, static_cast<const unsigned char*>(info[i].array),
                                          qw::types::arraydef_size_for(kMostDimensions))
                           : info[i].data;
                d[1] = info[i].flags | (static_cast<unsigned long>(info[i].type) << 16);
                d[2] = info[i].access | (static_cast<unsigned long>(info[i].read_access) << 8) |
                       (static_cast<unsigned long>(info[i].write_access) << 16) |
                       ((info[i].field_flags & OB_FIELD_CONSTANT) ? 1ul << 24 : 0);
                *f = {copy, 1, d, info[i].slot};
                if (shhash_insert(table, f) != SHHASH_INSERTED) {
                    free_field(storage, f);
                    // A name declared twice keeps its first field.
                    continue;
                }
            }
            ob_free_memory(s, info);
            if (!built) {
                if (table) {
                    for (void* e = shhash_get_first(table); e; e = shhash_get_next(table))
                        free_field(storage, static_cast<OB_MEMBER_FIELD*>(e));
                    shhash_delete(table);
                }
                return E_OUTOFMEMORY;
            }
            fields = table;
        }
        *out = static_cast<OB_MEMBER_FIELD*>(shhash_search(fields, name));
        return 0;
    } catch (...) {
        return E_FAIL;
    }
}
