// Dynamic arrays (blocks that never move) and n-dimensional array values (static: one block with
// bounds and items; dynamic: items in a dynamic array), with the dynamic array's dump and self
// check. Nothing here knows what the elements hold.
// Relies on the session's storage context and sub-pools, ob_realloc_memory_dbg for the block
// table, and the session's trace channel for the Entering/Leaving lines and the self check.
#include "objects/instances/instances.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr long kTraceArrays = OB_TRACE_DECLARATIONS;
constexpr unsigned long kTestCount = 6756;     // elements the self check stores
constexpr unsigned long kTestOutside = 8756;   // an index beyond them
constexpr unsigned long kTestSimpleIndex = 20;
constexpr unsigned long long kMaxBlock = 0x7FFFFFFFull;

void trace0(obthis* s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void trace0(obthis* s, const char* format, ...)
{
    const bool channel_on = s && s->trace && sh_dbg_query(s->trace, 0);
    if (!channel_on && !QWDevDbgTraceActive())
        return;
    if (s && s->trace)
        sh_dbg_set_this(s->trace);
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    _sh_dbg_out(0, "%s", line);
}

qwstg_context* storage_of(const OB_DYNARRAY* a) { return a->session ? a->session->storage : nullptr; }

unsigned long block_bytes(const OB_DYNARRAY* a)
{
    return static_cast<unsigned long>(a->block_size) * a->element_size;
}

unsigned char* element_at(const OB_DYNARRAY* a, unsigned long index)
{
    return a->blocks[index / a->block_size] + (index % a->block_size) * a->element_size;
}

// Extends the array to index + 1 elements: missing blocks are allocated zero-filled, the new
// elements are initialised when asked (stopping at the first initialiser answer 0). False, with
// the array unchanged apart from blocks already added, when memory runs out.
bool extend(OB_DYNARRAY* a, unsigned long index, bool run_init)
{
    if (index < a->used)
        return true;
    if (!a->block_size || !a->element_size)
        return false;
    obthis* s = a->session;
    const unsigned long needed = index / a->block_size;
    if (needed >= a->block_count) {
        const unsigned long long table = (static_cast<unsigned long long>(needed) + 1) * sizeof(unsigned char*);
        if (table > kMaxBlock)
            return false;
        void* grown = a->blocks ? ob_realloc_memory_dbg(s, a->blocks, static_cast<unsigned long>(table), a->pool)
                                : qwstg_alc(storage_of(a), static_cast<size_t>(table), a->pool);
        if (!grown)
            return false;
        a->blocks = static_cast<unsigned char**>(grown);
        for (unsigned long b = a->block_count; b <= needed; ++b) {
            auto* block = static_cast<unsigned char*>(qwstg_alc(storage_of(a), block_bytes(a), a->pool));
            if (!block)
                return false;
            memset(block, 0, block_bytes(a));
            a->blocks[b] = block;
            a->block_count = b + 1;
        }
    }
    const unsigned long old_used = a->used;
    // The count first, so an initialiser that reads the array sees the new elements.
    a->used = index + 1;
    if (run_init && a->init)
        for (unsigned long i = old_used; i <= index; ++i)
            if (!a->init(s, a, element_at(a, i)))
                break;
    return true;
}

void free_blocks(OB_DYNARRAY* a)
{
    qwstg_context* storage = storage_of(a);
    for (unsigned long b = 0; b < a->block_count; ++b)
        qwstg_fee(storage, a->blocks[b]);
    qwstg_fee(storage, a->blocks);
    a->blocks = nullptr;
    a->block_count = 0;
    a->used = 0;
}

int QWAPI narray_item_init_forward(obthis* s, OB_DYNARRAY* store, void* item)
{
    auto* array = static_cast<OB_NARRAY*>(store->init_data);
    return array && array->init ? array->init(s, array, item) : 1;
}

unsigned long long static_size(unsigned long count, unsigned short element_size, unsigned short dimensions,
                               bool companion)
{
    return static_cast<unsigned long long>(count) * element_size + dimensions * sizeof(OB_ARRAY_BOUND) +
           OB_NARRAY_HEADER_SIZE + (companion ? static_cast<unsigned long long>(count) * 4 : 0);
}

// The self check's run over one array: stores kTestCount elements with extend and reads them back.
bool fill_and_check(obthis* s, OB_DYNARRAY* a, bool& ok)
{
    for (unsigned long i = 0; i < kTestCount; ++i) {
        auto* p = static_cast<long*>(ob_dynarray_index(s, a, i, 1));
        if (!p) {
            trace0(s, "dynamicArray8: Complex extension did not work at (%ld)\n", static_cast<long>(i));
            ok = false;
            return false;
        }
        *p = static_cast<long>(i);
    }
    return true;
}

void check_elements(obthis* s, OB_DYNARRAY* a, bool copy, bool& ok)
{
    for (unsigned long i = 0; i < kTestCount; ++i) {
        auto* p = static_cast<long*>(ob_dynarray_index(s, a, i, 0));
        if (!p) {
            trace0(s, copy ? "dynamicArray12: Copy access did not work at (%d)\n"
                           : "dynamicArray9: Complex access did not work at (%d)\n",
                   static_cast<int>(i));
            ok = false;
            return;
        }
        if (*p != static_cast<long>(i)) {
            trace0(s, copy ? "dynamicArray13: Copy storage did not work at %ld, got (%ld) expected (%ld)\n"
                           : "dynamicArray10: Complex storage did not work at %ld, got (%ld) expected (%ld)\n",
                   static_cast<long>(i), *p, static_cast<long>(i));
            ok = false;
            return;
        }
    }
    if (ob_dynarray_index(s, a, kTestOutside, 0)) {
        trace0(s, copy ? "dynamicArray16: Copy out of bounds did not work\n"
                       : "dynamicArray11: Complex out of bounds did not work\n");
        ok = false;
    }
}

}  // namespace

unsigned long ob_narray_item_count(const OB_NARRAY* array)
{
    if (!array)
        return 0;
    if (array->kind == OB_NARRAY_DYNAMIC)
        return array->items ? static_cast<const OB_DYNARRAY*>(array->items)->used : 0;
    return array->item_count;
}

void* ob_narray_item(obthis* s, OB_NARRAY* array, unsigned long index, bool extend_dynamic)
{
    if (array && array->items && array->kind == OB_NARRAY_DYNAMIC)
        return ob_dynarray_index(s, static_cast<OB_DYNARRAY*>(array->items), index, extend_dynamic ? 1 : 0);
    return ob_narray_item_in_use(array, index);
}

extern "C" {

OB_DYNARRAY* QWAPI ob_dynarray_create(obthis* s, qwstg_subpool* pool, unsigned short element_size,
                                      unsigned short block_size, OB_DYNARRAY_INIT_FN init, void* init_data)
{
    if (!s)
        return nullptr;
    ObTraceScope scope(s, kTraceArrays, "ob_dynarray_create");
    auto* a = static_cast<OB_DYNARRAY*>(qwstg_alc(s->storage, sizeof(OB_DYNARRAY), pool));
    if (!a)
        return nullptr;
    memset(a, 0, sizeof *a);
    a->session = s;
    a->pool = pool;
    a->element_size = element_size;
    a->block_size = block_size;
    a->init = init;
    a->init_data = init_data;
    return a;
}

void QWAPI ob_dynarray_free(obthis* s, OB_DYNARRAY* array)
{
    if (!array)
        return;
    ObTraceScope scope(s, kTraceArrays, "ob_dynarray_free");
    qwstg_context* storage = storage_of(array);
    free_blocks(array);
    qwstg_fee(storage, array);
}

void* QWAPI ob_dynarray_index(obthis* s, OB_DYNARRAY* array, unsigned long index, long extend_flag)
{
    if (!array)
        return nullptr;
    ObTraceScope scope(s, kTraceArrays, "ob_dynarray_index");
    if (index >= array->used && (!extend_flag || !extend(array, index, true)))
        return nullptr;
    return element_at(array, index);
}

void QWAPI ob_dynarray_grow(obthis* s, OB_DYNARRAY* array, unsigned long count, long run_init)
{
    if (!array)
        return;
    ObTraceScope scope(s, kTraceArrays, "ob_dynarray_grow");
    if (array->used < count)
        extend(array, count - 1, run_init != 0);
}

long QWAPI ob_dynarray_copy(obthis* s, OB_DYNARRAY* destination, const OB_DYNARRAY* source)
{
    if (!destination || !source)
        return 0;
    ObTraceScope scope(s, kTraceArrays, "ob_dynarray_copy");
    if (destination->element_size != source->element_size || destination->block_size != source->block_size)
        return 0;
    if (source->used && !extend(destination, source->used - 1, false))
        return 0;
    for (unsigned long b = 0; b < source->block_count && b < destination->block_count; ++b)
        memcpy(destination->blocks[b], source->blocks[b], block_bytes(source));
    return 1;
}

void QWAPI ob_dynarray_clear(obthis* s, OB_DYNARRAY* array)
{
    if (!array)
        return;
    ObTraceScope scope(s, kTraceArrays, "ob_dynarray_clear");
    free_blocks(array);
}

void QWAPI ob_dynarray_dump(obthis* s, OB_DYNARRAY* array, const char* title)
{
    if (!array)
        return;
    trace0(s, "Dumping dynamic array %lX: %s\n", reinterpret_cast<unsigned long>(array), title ? title : "");
    trace0(s, "     alloc_obthis : %lX\n", reinterpret_cast<unsigned long>(array->session));
    trace0(s, "     alloc_subpool: %ld\n", reinterpret_cast<long>(array->pool));
    trace0(s, "     elementSize  : %ld\n", static_cast<long>(array->element_size));
    trace0(s, "     blockSize    : %ld\n", static_cast<long>(array->block_size));
    trace0(s, "     usedSize     : %ld\n", static_cast<long>(array->used));
    trace0(s, "     numBlocks    : %ld\n", static_cast<long>(array->block_count));
    for (unsigned long b = 0; b < array->block_count; ++b)
        trace0(s, "         Block %d     : %lX\n", static_cast<int>(b),
               reinterpret_cast<unsigned long>(array->blocks[b]));
}

long QWAPI ob_dynarray_test(obthis* s)
{
    if (!s)
        return 0;
    trace0(s, "ob_dynarray_test: Testing new dynamic array code\n");
    bool ok = true;
    OB_DYNARRAY* simple = ob_dynarray_create(s, s->temp_pool, sizeof(long), OB_DYNARRAY_BLOCK_SIZE, nullptr, nullptr);
    if (!simple) {
        trace0(s, "dynamicArray1: Error creating\n");
        return 0;
    }
    if (simple->used != 0) {
        trace0(s, "dynamicArray2: Invalid size on creation (%ld) expected 0\n", static_cast<long>(simple->used));
        ok = false;
    }
    if (auto* p = static_cast<long*>(ob_dynarray_index(s, simple, kTestSimpleIndex, 1))) {
        if (simple->used != kTestSimpleIndex + 1) {
            trace0(s, "dynamicArray4: Invalid size on insert (%ld) expected 21\n", static_cast<long>(simple->used));
            ok = false;
        }
        *p = static_cast<long>(kTestSimpleIndex);
        auto* q = static_cast<long*>(ob_dynarray_index(s, simple, kTestSimpleIndex, 0));
        if (!q) {
            trace0(s, "dynamicArray5: Simple access did not work\n");
            ok = false;
        } else if (*q != static_cast<long>(kTestSimpleIndex)) {
            trace0(s, "dynamicArray6: Simple storage did not work, got (%ld) expected 20\n", *q);
            ok = false;
        }
    } else {
        trace0(s, "dynamicArray3: Simple autoextend did not work\n");
        ok = false;
    }
    ob_dynarray_free(s, simple);

    OB_DYNARRAY* complex = ob_dynarray_create(s, s->temp_pool, sizeof(long), OB_DYNARRAY_BLOCK_SIZE, nullptr, nullptr);
    if (!complex) {
        trace0(s, "dynamicArray7: Error creating\n");
        return 0;
    }
    if (fill_and_check(s, complex, ok)) {
        check_elements(s, complex, false, ok);
        OB_DYNARRAY* copy =
            ob_dynarray_create(s, s->temp_pool, sizeof(long), OB_DYNARRAY_BLOCK_SIZE, nullptr, nullptr);
        if (!copy || !ob_dynarray_copy(s, copy, complex)) {
            trace0(s, "dynamicArray15: Copy did not work\n");
            ok = false;
        } else {
            check_elements(s, copy, true, ok);
        }
        ob_dynarray_free(s, copy);
    }
    ob_dynarray_free(s, complex);
    trace0(s, "ob_dynarray_test: Exiting new dynamic array code test\n");
    return ok ? 1 : 0;
}

OB_NARRAY* QWAPI ob_narray_create_static(obthis* s, qwstg_subpool* pool, unsigned long item_count,
                                         unsigned long class_handle, unsigned short element_size,
                                         unsigned short dimensions, const OB_ARRAY_BOUND* bounds,
                                         unsigned short item_flags, long with_companion,
                                         unsigned short owns_values, OB_NARRAY_INIT_FN init)
{
    if (!s)
        return nullptr;
    ObTraceScope scope(s, kTraceArrays, "ob_narray_create_static");
    const unsigned long long size = static_size(item_count, element_size, dimensions, with_companion != 0);
    if (size > kMaxBlock || (dimensions && !bounds))
        return nullptr;
    // The record always has room for one bound pair, even with no dimension.
    const size_t alloc = static_cast<size_t>(size < sizeof(OB_NARRAY) ? sizeof(OB_NARRAY) : size);
    auto* a = static_cast<OB_NARRAY*>(qwstg_alc(s->storage, alloc, pool));
    if (!a)
        return nullptr;
    memset(a, 0, alloc);
    a->kind = OB_NARRAY_STATIC;
    a->item_flags = item_flags;
    a->class_handle = class_handle;
    a->owns_values = owns_values;
    a->item_count = item_count;
    a->element_size = element_size;
    a->dimensions = dimensions;
    a->init = init;
    auto* bytes = reinterpret_cast<unsigned char*>(a);
    a->items = bytes + OB_NARRAY_HEADER_SIZE + dimensions * sizeof(OB_ARRAY_BOUND);
    a->companion = with_companion ? static_cast<unsigned char*>(a->items) + item_count * element_size : nullptr;
    if (dimensions)
        memcpy(a->bounds, bounds, dimensions * sizeof(OB_ARRAY_BOUND));
    if (init)
        for (unsigned long i = 0; i < item_count; ++i)
            if (!init(s, a, static_cast<unsigned char*>(a->items) + i * element_size))
                break;
    return a;
}

OB_NARRAY* QWAPI ob_narray_create_dynamic(obthis* s, qwstg_subpool* pool, unsigned long class_handle,
                                          unsigned short element_size, unsigned short item_flags,
                                          long with_companion, unsigned short owns_values, OB_NARRAY_INIT_FN init)
{
    if (!s)
        return nullptr;
    ObTraceScope scope(s, kTraceArrays, "ob_narray_create_dynamic");
    auto* a = static_cast<OB_NARRAY*>(qwstg_alc(s->storage, sizeof(OB_NARRAY), pool));
    if (!a)
        return nullptr;
    memset(a, 0, sizeof *a);
    a->kind = OB_NARRAY_DYNAMIC;
    a->item_flags = item_flags;
    a->class_handle = class_handle;
    a->owns_values = owns_values;
    a->element_size = element_size;
    a->dimensions = 1;
    a->init = init;
    a->items = ob_dynarray_create(s, pool, element_size, OB_DYNARRAY_BLOCK_SIZE,
                                  init ? narray_item_init_forward : nullptr, a);
    if (with_companion)
        a->companion = ob_dynarray_create(s, pool, element_size, OB_DYNARRAY_BLOCK_SIZE, nullptr, nullptr);
    if (!a->items || (with_companion && !a->companion)) {
        ob_narray_free(s, a);
        return nullptr;
    }
    return a;
}

void QWAPI ob_narray_free(obthis* s, OB_NARRAY* array)
{
    if (!s || !array)
        return;
    ObTraceScope scope(s, kTraceArrays, "ob_narray_free");
    if (array->kind == OB_NARRAY_DYNAMIC) {
        ob_dynarray_free(s, static_cast<OB_DYNARRAY*>(array->items));
        ob_dynarray_free(s, static_cast<OB_DYNARRAY*>(array->companion));
    }
    qwstg_fee(s->storage, array);
}

OB_NARRAY* QWAPI ob_narray_duplicate(obthis* s, qwstg_subpool* pool, const OB_NARRAY* array)
{
    if (!s || !array)
        return nullptr;
    ObTraceScope scope(s, kTraceArrays, "ob_narray_duplicate");
    if (array->kind == OB_NARRAY_DYNAMIC) {
        OB_NARRAY* copy = ob_narray_create_dynamic(s, pool, array->class_handle, array->element_size,
                                                   array->item_flags, array->companion != nullptr,
                                                   array->owns_values, array->init);
        if (!copy)
            return nullptr;
        if (!ob_dynarray_copy(s, static_cast<OB_DYNARRAY*>(copy->items), static_cast<const OB_DYNARRAY*>(array->items)) ||
            (array->companion && !ob_dynarray_copy(s, static_cast<OB_DYNARRAY*>(copy->companion),
                                                   static_cast<const OB_DYNARRAY*>(array->companion)))) {
            ob_narray_free(s, copy);
            return nullptr;
        }
        return copy;
    }
    OB_NARRAY* copy = ob_narray_create_static(s, pool, array->item_count, array->class_handle, array->element_size,
                                              array->dimensions, array->bounds, array->item_flags,
                                              array->companion != nullptr, array->owns_values, nullptr);
    if (!copy)
        return nullptr;
    copy->init = array->init;
    memcpy(copy->items, array->items, static_cast<size_t>(array->item_count) * array->element_size);
    if (array->companion)
        memcpy(copy->companion, array->companion, static_cast<size_t>(array->item_count) * 4);
    return copy;
}

void QWAPI ob_narray_clear(obthis* s, OB_NARRAY* array)
{
    if (!s || !array)
        return;
    ObTraceScope scope(s, kTraceArrays, "ob_narray_clear");
    if (array->kind == OB_NARRAY_DYNAMIC) {
        ob_dynarray_clear(s, static_cast<OB_DYNARRAY*>(array->items));
        ob_dynarray_clear(s, static_cast<OB_DYNARRAY*>(array->companion));
    }
}

unsigned long QWAPI ob_narray_bounds_count(obthis*, const OB_NARRAY* array)
{
    if (!array)
        return 0;
    unsigned long long product = 1;
    for (unsigned d = 0; d < array->dimensions; ++d) {
        const long long extent = static_cast<long long>(array->bounds[d].upper) - array->bounds[d].lower + 1;
        product *= extent > 0 ? static_cast<unsigned long long>(extent) : 0;
        if (product > 0xFFFFFFFFull)
            product = 0xFFFFFFFFull;
    }
    return static_cast<unsigned long>(product);
}

}  // extern "C"
