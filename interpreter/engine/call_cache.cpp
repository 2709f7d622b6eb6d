// The session's cache of resolved calls: for a class (its group and id) and a vtable row, the
// routine the class's tables name for it, with what each call would read from its prototype again (the
// argument count, a variable list, whether it is an event, whether the class is a global
// function's); and for a class a call names in a group, its runtime class. A row holds while
// the count of class-table changes of the objects layer stands where it stood when the row was
// made; any group made, freed or removed, any dispatch table built, any prototype or routine
// declared moves it, and the row is looked up again. The rows are the session's own (no lock),
// in its session sub-pool, which goes with the session.
// Relies on the routine lookup of the types layer and the count of class-table changes.
#include "interpreter/engine/call_road.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace qw::engine {
namespace {

constexpr unsigned kRoutineRows = 128;  // a power of two
constexpr unsigned kClassRows = 32;
constexpr unsigned kHostRows = 32;  // a power of two

struct ClassRow {
    unsigned long epoch;
    const OB_GROUP* group;
    unsigned short class_id;
    OB_RUNTIME_CLASS* cls;
};

// The sites first: call_site_row finds them at the cache's address.
struct CallCache {
    CallSite sites[kCallSiteRows];
    CachedRoutine routines[kRoutineRows];
    ClassRow classes[kClassRows];
    HostRoutine hosts[kHostRows];
};
static_assert(offsetof(CallCache, sites) == 0, "the sites at the cache's address");

CallCache* cache_of(obthis* s)
{
    if (!s->call_cache) {
        void* memory = qwstg_alc(s->storage, sizeof(CallCache), s->session_pool);
        if (!memory)
            return nullptr;
        std::memset(memory, 0, sizeof(CallCache));
        s->call_cache = memory;
    }
    return static_cast<CallCache*>(s->call_cache);
}

unsigned routine_row(const OB_GROUP* group, unsigned short class_id, unsigned short vtable_id)
{
    const auto key = reinterpret_cast<uintptr_t>(group) >> 3;
    return static_cast<unsigned>((key ^ (key >> 7) ^ (class_id * 0x2F1u) ^ (vtable_id * 0x9E37u)) & (kRoutineRows - 1));
}

unsigned class_row(const OB_GROUP* group, unsigned short class_id)
{
    const auto key = reinterpret_cast<uintptr_t>(group) >> 3;
    return static_cast<unsigned>((key ^ (key >> 5) ^ class_id) & (kClassRows - 1));
}

unsigned host_row(unsigned long handle, unsigned short vtable_id)
{
    return static_cast<unsigned>((handle ^ (handle >> 11) ^ (vtable_id * 0x9E37u)) & (kHostRows - 1));
}

bool describe(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short vtable_id, CachedRoutine& row)
{
    if (!find_routine(s, group, class_id, vtable_id, row.routine))
        return false;
    const OB_PROTO& p = row.routine.entry->protos[row.routine.proto_index];
    unsigned long declared = ob_proto_arg_count(p);
    const OB_PROTO_ARG* formals = ob_proto_args(row.routine.group, p);
    row.varargs = declared && formals && ob_arg_pass_mode(formals[declared - 1]) == OB_PASS_VARLIST;
    if (row.varargs)
        --declared;
    row.declared = declared;
    row.event = ob_proto_is_event(p);
    row.routine.global_function = global_function_class(s, row.routine.group, row.routine.class_id) ? 1 : 0;
    return true;
}

}  // namespace

bool global_function_class(obthis* s, OB_GROUP* g, unsigned short class_id)
{
    constexpr unsigned short kFunctionObjectClass = 16481;
    OB_GROUP* where = g;
    return g && ob_get_ancestor_system_class(s, &where, class_id) == kFunctionObjectClass;
}

const CachedRoutine* cached_routine(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short vtable_id,
                                   CachedRoutine& spare)
{
    if (!group)
        return nullptr;
    const unsigned long epoch = ob_class_tables_epoch();
    CallCache* cache = cache_of(s);
    if (!cache)  // no room for the cache: looked up for this call alone
        return describe(s, group, class_id, vtable_id, spare) ? &spare : nullptr;
    CachedRoutine& row = cache->routines[routine_row(group, class_id, vtable_id)];
    if (row.group == group && row.class_id == class_id && row.vtable_id == vtable_id && row.epoch == epoch)
        return &row;
    row.group = nullptr;
    if (!describe(s, group, class_id, vtable_id, row))
        return nullptr;
    row.group = group;
    row.class_id = class_id;
    row.vtable_id = vtable_id;
    row.epoch = epoch;
    return &row;
}

const HostRoutine* cached_host_routine(obthis* s, unsigned long handle, unsigned short vtable_id, void* spare)
{
    const unsigned long epoch = ob_class_tables_epoch();
    CallCache* cache = cache_of(s);
    HostRoutine& row = cache ? cache->hosts[host_row(handle, vtable_id)] : *new (spare) HostRoutine();
    if (row.routine.group && row.handle == handle && row.vtable_id == vtable_id && row.epoch == epoch)
        return &row;
    row.routine.group = nullptr;
    OB_GROUP* const group = rt_group_by_id(s, static_cast<unsigned short>(handle & 0xFFFF));
    CachedRoutine own;
    const CachedRoutine* found =
        group ? cached_routine(s, group, static_cast<unsigned short>(handle >> 16), vtable_id, own) : nullptr;
    if (!found || !found->routine.group)
        return nullptr;
    row.routine = found->routine;
    row.formals = formals_of(row.routine);
    row.formal_count = ob_proto_arg_count(*row.routine.proto);
    row.handle = handle;
    row.vtable_id = vtable_id;
    row.epoch = epoch;
    return &row;
}

CallSite* make_call_sites(obthis* s)
{
    CallCache* cache = cache_of(s);
    return cache ? cache->sites : nullptr;
}

OB_RUNTIME_CLASS* cached_runtime_class(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    const unsigned long epoch = ob_class_tables_epoch();
    CallCache* cache = s && group ? cache_of(s) : nullptr;
    ClassRow* row = cache ? &cache->classes[class_row(group, class_id)] : nullptr;
    if (row && row->group == group && row->class_id == class_id && row->epoch == epoch)
        return row->cls;
    OB_GROUP* g = group;
    unsigned short id = class_id;
    if (g)
        ob_class_indirect(s, &g, &id);
    OB_RUNTIME_CLASS* cls = g ? ob_get_runtime_class(s, g, id) : nullptr;
    if (row && cls)
        *row = {epoch, group, class_id, cls};
    return cls;
}

}  // namespace qw::engine
