// The interpreter's own built-ins (halt is routine execution's): random numbers, the storage statistics and the storage
// layer's debugging entries, the garbage-collection entries and their time limit, class comparison
// and the nested instance.
// Relies on the argument and return interface of this folder, the C runtime's generator (srand,
// rand) and the hooks of the window layer, routine execution and the collector.
#include "interpreter/interpreter.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

long set_return_long(obthis* s, long value)
{
    OT_DATA_NODE node = {static_cast<unsigned long>(value), OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &node);
    return 1;
}

}  // namespace

extern "C" {

void QWAPI ot_randomize(obthis*, unsigned long seed) { srand(static_cast<unsigned>(seed)); }

long QWAPI ot_rand(obthis*, long n)
{
    if (n <= 0)
        return 0;
    return (rand() & OT_RAND_MASK) % n + 1;
}

long QWAPI ot_system_memory(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    qwstg_statistics stat;
    qwstg_stat(s->storage, &stat);
    for (long value : {stat.total_size, stat.bytes_in_use, stat.bytes_free}) {
        OT_DATA_NODE* arg = ot_get_next_lvalue_arg(s, nullptr);
        if (arg && ot_node_is_byref(arg) && arg->data)
            ot_assign_ref_long(s, static_cast<OT_REFPAK*>(ot_node_ptr(arg)), value, 0);
    }
    return set_return_long(s, stat.total_size);
}

long QWAPI ot_mem_dbg_nextGeneration(obthis* s, unsigned long)
{
    return s ? set_return_long(s, qwstg_nextGeneration()) : 0;
}

long QWAPI ot_mem_dbg_dumpLeaks(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int is_null = 0;
    qwstg_dumpLeaks(ot_get_simple_longarg(s, &is_null));
    return set_return_long(s, 0);
}

long QWAPI ot_mem_dbg_dumpHeap(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    qwstg_dumpHeap();
    return set_return_long(s, 0);
}

long QWAPI ot_GarbageCollect(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    ob_run_garbage_collection(s, 1);
    ot_no_return_val(s);
    return 1;
}

void QWAPI rt_garbage_collection_hack(void)
{
    auto* s = static_cast<obthis*>(rt_get_current_this());
    if (s)
        ob_run_garbage_collection(s, 1);
}

long QWAPI ot_GarbageCollectGetTimeLimit(obthis* s, unsigned long)
{
    return s ? set_return_long(s, static_cast<long>(s->gc_time_limit)) : 0;
}

long QWAPI ot_GarbageCollectSetTimeLimit(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int is_null = 0;
    long limit = ot_get_simple_longarg(s, &is_null);
    if (is_null) {
        ot_set_null_return_val(s, OT_TYPE_LONG);
        return 1;
    }
    long previous = static_cast<long>(s->gc_time_limit);
    s->gc_time_limit = static_cast<unsigned long>(limit);
    return set_return_long(s, previous);
}

long QWAPI ot_SetExternalEventHandler(obthis*, unsigned long) { return 1; }

long QWAPI ot_class_compare(obthis* s, unsigned long class_a, unsigned long class_b)
{
    if (!s)
        return 0;
    OB_GROUP* ga = rt_group_by_id(s, static_cast<unsigned short>(class_a & 0xFFFF));
    OB_GROUP* gb = rt_group_by_id(s, static_cast<unsigned short>(class_b & 0xFFFF));
    auto ia = static_cast<unsigned short>(class_a >> 16), ib = static_cast<unsigned short>(class_b >> 16);
    if (ob_class_indirect(s, &ga, &ia) != 1 || ob_class_indirect(s, &gb, &ib) != 1)
        return 0;
    return ga == gb && ia == ib;
}

OB_RTINST* QWAPI ot_get_nested_obinst(obthis* s, OB_RTINST* instance)
{
    return ob_get_parent_obinst(s, instance);
}

}  // extern "C"

extern "C" long QWAPI ot_find_new_class(obthis* s, OB_GROUP* group, unsigned long class_handle, const char* class_name,
                                        OB_GROUP** out_group, unsigned short* out_class)
{
    if (out_group)
        *out_group = nullptr;
    if (out_class)
        *out_class = OB_NO_CLASS;
    if (!s || !class_name)
        return 1;
    ObTraceScope scope(s, 22, "ot_find_new_class");
    if (!group)
        group = rt_group_by_id(s, static_cast<unsigned short>(class_handle & 0xFFFF));
    unsigned short class_id = static_cast<unsigned short>(class_handle >> 16);
    if (!group)
        return 1;
    OB_GROUP* primary_group = group;
    const unsigned short primary = ob_get_primary_class(s, &primary_group, class_id);
    if (primary == OB_NO_CLASS || !primary_group)
        primary_group = group;
    unsigned short found = ob_type_reference(s, primary_group, class_name);
    OB_GROUP* found_group = primary_group;
    if (found == OB_NO_CLASS) {
        rt_trace(s, 22, "Search for secondary class: %s \n", class_name);
        // The ancestors' groups, nearest first.
        OB_GROUP* g = group;
        unsigned short id = class_id;
        for (int hops = 0; found == OB_NO_CLASS && hops < 64; ++hops) {
            OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
            if (!e || !e->record || e->record->super == OB_NO_CLASS || !g)
                break;
            id = e->record->super;
            if (ob_class_indirect(s, &g, &id) != 1 || !g)
                break;
            if (g != primary_group && (found = ob_type_reference(s, g, class_name)) != OB_NO_CLASS)
                found_group = g;
        }
        if (found == OB_NO_CLASS) {
            rt_trace(s, 0, "Class being instantiated no longer exists: %s\n", class_name);
            return 1;
        }
        rt_trace(s, 22, "Promote ancestor sec class to current class: %s prim: %s\n", class_name,
                 ob_class_name(s, (static_cast<unsigned long>(found) << 16) | found_group->id));
    }
    if (out_group)
        *out_group = found_group;
    if (out_class)
        *out_class = found;
    return 1;
}
