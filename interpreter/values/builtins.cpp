// The interpreter's own built-ins: halt, random numbers, the storage statistics and the storage
// layer's debugging entries, the garbage-collection entries and their time limit, class comparison;
// and the exported accessors of arrays and array declarations.
// Relies on the argument and return interface (interpreter/calls), the arrays of
// objects/instances, the C runtime's generator (srand, rand) and the hooks of the window layer,
// routine execution and the collector.
#include "interpreter/interpreter.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr unsigned kArraydefDimsMask = 0x3FFF;
constexpr unsigned kArraydefStyleShift = 14;
// A decimal item needs its places setting in the modifier bits as well as the storage style, so
// the two are combined once here; the other types listed in ot_default_item_flags use a style
// alone.
constexpr unsigned short kDecItemFlags = OT_STYLE_FLAGS(OT_STYLE_APART) | (OT_DEC_NO_PLACES << OT_MODIFIER_SHIFT);

// Shared ending of the script built-ins that return a number: it fills the return slot with a long
// node and gives the 1 they answer, so a caller can simply return this call.
long set_return_long(obthis* s, long value)
{
    OT_DATA_NODE node = {static_cast<unsigned long>(value), OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &node);
    return 1;
}

const unsigned short* arraydef_words(const void* declaration)
{
    return static_cast<const unsigned short*>(declaration);
}

}  // namespace

// Only the high half of the handle, the type, selects a listed case. A type not listed is passed
// with its whole handle to the array_item_style hook, and gets the apart style when no hook is
// installed.
unsigned short ot_default_item_flags(obthis* s, unsigned long type_handle)
{
    switch (type_handle >> 16) {
    case OT_TYPE_INT:
    case OT_TYPE_BOOL:
    case OT_TYPE_ANY:
    case OT_TYPE_UINT:
    case OT_TYPE_CHAR:
        return OT_STYLE_FLAGS(OT_STYLE_INLINE16);
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
    case OT_TYPE_OBJHANDLE:
        return OT_STYLE_FLAGS(OT_STYLE_INLINE32);
    case OT_TYPE_REAL:
        return OT_STYLE_FLAGS(OT_STYLE_REAL);
    case OT_TYPE_DOUBLE:
    case OT_TYPE_STRING:
    case OT_TYPE_BLOB:
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
    case OT_TYPE_LONGLONG:
        return OT_STYLE_FLAGS(OT_STYLE_APART);
    case OT_TYPE_DEC:
        return kDecItemFlags;
    case OT_TYPE_CURSOR:
    case OT_TYPE_DBPROC:
        return OT_STYLE_FLAGS(OT_STYLE_CONST);
    default:
        if (rt_hooks().array_item_style)
            return rt_hooks().array_item_style(s, type_handle);
        return OT_STYLE_FLAGS(OT_STYLE_APART);
    }
}

extern "C" {

// The answer is 0 on every path, so it does not tell whether the halt took effect; s->halt does.
long QWAPI ot_halt(obthis* s, long run_close_event)
{
    // While close_event_nesting is above zero the call does nothing: terminate is not run again
    // and the halt flags keep their values.
    if (!s || s->close_event_nesting > 0)
        return 0;
    if (rt_hooks().terminate)
        rt_hooks().terminate(s, 1);
    if (run_close_event && s->appl_object) {
        // Both flags are lowered before the close event runs. With s->halt still set, raise() in
        // errors.cpp would answer 0 for an uncaptured error before making its exception.
        s->halt_in_progress = 0;
        s->halt = 0;
        if (rt_hooks().run_event)
            rt_hooks().run_event(s, s->appl_object, OT_APPL_CLOSE_EVENT);
        s->halt_in_progress = 1;
    }
    // Set last, because the close event branch clears it; from here on the session counts as
    // halted whether or not the event ran.
    s->halt = 1;
    return 0;
}

// The seed goes to the C runtime's generator and is not kept in the session; the same seed repeats
// the sequence that ot_rand draws from.
void QWAPI ot_randomize(obthis*, unsigned long seed) { srand(static_cast<unsigned>(seed)); }

long QWAPI ot_rand(obthis*, long n)
{
    if (n <= 0)
        return 0;
    // The masked draw lies in 0 to 32767, so the result runs from 1 to n: with n = 6 a draw of
    // 32767 leaves remainder 1 and gives 2. For n above 32768 the result never exceeds 32768.
    return (rand() & OT_RAND_MASK) % n + 1;
}

long QWAPI ot_system_memory(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    qwstg_statistics stat;
    qwstg_stat(s->storage, &stat);
    // The order of this list is the order of the script's arguments. One argument is fetched per
    // value even when it cannot be assigned, so an unsuitable one is skipped without shifting the
    // others.
    for (long value : {stat.total_size, stat.bytes_in_use, stat.bytes_free}) {
        OT_DATA_NODE* arg = ot_get_next_lvalue_arg(s, nullptr);
        if (arg && ot_node_is_byref(arg) && arg->data && rt_hooks().assign_ref_long)
            rt_hooks().assign_ref_long(s, ot_node_ptr(arg), value, 0);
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
    if (rt_hooks().garbage_collect)
        rt_hooks().garbage_collect(s, 1);
    // The return slot is settled even when no collector hook is installed, so the script call
    // completes the same way in both cases.
    ot_no_return_val(s);
    return 1;
}

// Takes no session, so it works on the current one and does nothing when there is none; unlike
// ot_GarbageCollect it leaves the return slot alone.
void QWAPI rt_garbage_collection_hack(void)
{
    auto* s = static_cast<obthis*>(rt_get_current_this());
    if (s && rt_hooks().garbage_collect)
        rt_hooks().garbage_collect(s, 1);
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
    // A null argument leaves the limit unchanged and makes the result null; otherwise the script
    // gets the limit that was in force before.
    if (is_null) {
        ot_set_null_return_val(s, OT_TYPE_LONG);
        return 1;
    }
    long previous = static_cast<long>(s->gc_time_limit);
    s->gc_time_limit = static_cast<unsigned long>(limit);
    return set_return_long(s, previous);
}

long QWAPI ot_SetExternalEventHandler(obthis*, unsigned long) { return 1; }

// Each handle holds the group id in its low half and the class id in its high half: 0x00050002 is
// class 5 of group 2. The answer is 1 only when both parts match.
long QWAPI ot_class_compare(obthis* s, unsigned long class_a, unsigned long class_b)
{
    if (!s)
        return 0;
    OB_GROUP* ga = rt_group_by_id(s, static_cast<unsigned short>(class_a & 0xFFFF));
    OB_GROUP* gb = rt_group_by_id(s, static_cast<unsigned short>(class_b & 0xFFFF));
    auto ia = static_cast<unsigned short>(class_a >> 16), ib = static_cast<unsigned short>(class_b >> 16);
    // The hook may replace group and id through the pointers, so the comparison below uses what it
    // leaves there. If it fails for either class, the answer is 0, the same as for different
    // classes.
    if (rt_hooks().class_indirect &&
        (rt_hooks().class_indirect(s, &ga, &ia) != 1 || rt_hooks().class_indirect(s, &gb, &ib) != 1))
        return 0;
    return ga == gb && ia == ib;
}

OB_NARRAY* QWAPI ot_array_create_bounded(obthis* s, unsigned long item_count, unsigned long type_handle,
                                         unsigned short item_flags, unsigned short dimensions,
                                         const OB_ARRAY_BOUND* bounds)
{
    if (!s)
        return nullptr;
    // Zero flags mean "choose by type", so a caller cannot ask for a flags word of zero;
    // ot_array_create_unbounded follows the same rule.
    if (!item_flags)
        item_flags = ot_default_item_flags(s, type_handle);
    return ob_narray_create_static(s, s->lvalue_pool, item_count, type_handle, sizeof(OT_DATA_NODE), dimensions,
                                   bounds, item_flags, 0, 1, nullptr);
}

OB_NARRAY* QWAPI ot_array_create_unbounded(obthis* s, unsigned long type_handle, unsigned short item_flags)
{
    if (!s)
        return nullptr;
    if (!item_flags)
        item_flags = ot_default_item_flags(s, type_handle);
    // The initialiser is handed over because a dynamic array gains items after its creation, and
    // each needs its flags, type and default value.
    return ob_narray_create_dynamic(s, s->lvalue_pool, type_handle, sizeof(OT_DATA_NODE), item_flags, 0, 1,
                                    ob_array_item_init_callback);
}

OT_DATA_NODE* QWAPI ot_array_index(obthis* s, OB_NARRAY* array, unsigned long index)
{
    // Native callers count from 0, the object manager from 1: index 0 is item 1. The largest
    // unsigned long wraps to 0, which yields null. An index past the end of a dynamic array makes
    // it grow, so even a read can change it.
    return ob_array_index(s, array, index + 1, nullptr);
}

// Answers the value passed in, not the earlier setting, and does so for a null array too. The
// setting decides whether ob_narray_free_values frees the item values.
unsigned short QWAPI ot_array_set_free_data(obthis*, OB_NARRAY* array, unsigned short value)
{
    if (array)
        array->owns_values = value;
    return value;
}

unsigned short QWAPI ot_array_free_data(obthis*, OB_NARRAY* array) { return array ? array->owns_values : 0; }

unsigned long QWAPI ot_array_class_hndl(obthis*, OB_NARRAY* array) { return array ? array->class_handle : 0; }

unsigned short QWAPI ot_array_class_id(obthis*, OB_NARRAY* array) { return array ? ob_narray_item_type(array) : 0; }

unsigned short QWAPI ot_array_num_dimensions(obthis*, OB_NARRAY* array) { return array ? array->dimensions : 0; }

unsigned long QWAPI ot_array_num_items(obthis*, OB_NARRAY* array) { return array ? ob_narray_item_count(array) : 0; }

// A null array answers 0, just like a static one.
long QWAPI ot_is_array_unbounded(obthis*, OB_NARRAY* array)
{
    return array && array->kind == OB_NARRAY_DYNAMIC;
}

unsigned short QWAPI ot_get_arraydef_no_dims(obthis*, const void* declaration)
{
    return declaration ? static_cast<unsigned short>(arraydef_words(declaration)[0] & kArraydefDimsMask) : 0;
}

unsigned short QWAPI ot_get_arraydef_style(obthis*, const void* declaration)
{
    // The word is unsigned and 16 bits wide, so the shift alone isolates the style: 0x4002 means
    // style 1 with 2 dimensions.
    return declaration ? static_cast<unsigned short>(arraydef_words(declaration)[0] >> kArraydefStyleShift) : 0;
}

const long* QWAPI ot_get_arraydef_bounds(obthis*, const void* declaration)
{
    // Skips the two 16-bit words, so the bounds area starts 4 bytes into the declaration.
    return declaration ? reinterpret_cast<const long*>(arraydef_words(declaration) + 2) : nullptr;
}

unsigned short QWAPI ot_get_arraydef_varinfo(obthis*, const void* declaration)
{
    return declaration ? arraydef_words(declaration)[1] : 0;
}

// Dimensions count from 1 and each takes a lower and an upper word after word 0: dimension 1 uses
// words 1 and 2, dimension 2 words 3 and 4. Only dimension 0 is turned away, so the caller must
// stay within ot_get_arraydef_no_dims.
long QWAPI ot_get_arraydef_lower_bound(obthis*, const long* bounds, unsigned long dimension)
{
    return bounds && dimension ? bounds[2 * dimension - 1] : 0;
}

long QWAPI ot_get_arraydef_upper_bound(obthis*, const long* bounds, unsigned long dimension)
{
    return bounds && dimension ? bounds[2 * dimension] : 0;
}

// The parent comes from the instance_parent hook; null is also the answer when that hook is not
// installed.
OB_RTINST* QWAPI ot_get_nested_obinst(obthis* s, OB_RTINST* instance)
{
    if (!instance || !rt_hooks().instance_parent)
        return nullptr;
    return rt_hooks().instance_parent(s, instance);
}

}  // extern "C"
