// Value memory of a session: typed value blocks, blobs and string copies in the session's
// lvalue sub-pool (or a given one), and their release.
// Relies on the session record and the foundation's storage contexts, heap and trace channel.
#include "objects/memory/memory.h"

#include <string.h>

namespace {

// Blocks of fixed-size values are zeroed: readers of a fresh block find a zero value.
void* alloc_zeroed(obthis* s, size_t size)
{
    if (!s)
        return nullptr;
    void* block = qwstg_alc(s->storage, size, s->lvalue_pool);
    if (block)
        memset(block, 0, size);
    return block;
}

// A null source gives null, not a zeroed block, so a missing value stays distinct from a zero one.
// Callers cannot tell a null argument from a failed allocation.
void* dup_bytes(obthis* s, const void* value, size_t size)
{
    if (!s || !value)
        return nullptr;
    void* block = qwstg_alc(s->storage, size, s->lvalue_pool);
    if (block)
        memcpy(block, value, size);
    return block;
}

// The size of a counted block for `length` bytes, or 0 when it cannot be represented.
size_t counted_size(unsigned long length)
{
    // The limit is subtracted from the maximum because adding to `length` first could wrap to a
    // small size. With a 32-bit unsigned long, 0xFFFFFFFA still passes (sum 0xFFFFFFFF) and
    // 0xFFFFFFFB gives 0. Even an empty blob needs 5 bytes, so 0 is free to mean failure.
    if (length > static_cast<unsigned long>(-1) - OB_BLOB_OVERHEAD)
        return 0;
    return static_cast<size_t>(length) + OB_BLOB_OVERHEAD;
}

}  // namespace

void* QWAPI ob_alloc_counted_block(obthis* s, unsigned long length, qwstg_subpool* pool)
{
    if (!s)
        return nullptr;
    ObTraceScope scope(s, OB_TRACE_SUBPOOLS, "ob_alloc_counted_block");
    size_t size = counted_size(length);
    if (!size)
        return nullptr;
    qwstg_subpool* from = pool ? pool : s->lvalue_pool;
    auto* block = static_cast<unsigned char*>(qwstg_alc(s->storage, size, from));
    if (!block)
        return nullptr;
    *reinterpret_cast<unsigned long*>(block) = length;
    // For length 3 the count takes offsets 0 to 3, the bytes 4 to 6 and the zero offset 7, the
    // last of 8. The bytes themselves are left for the caller to fill.
    block[OB_BLOB_COUNT_SIZE + length] = 0;
    // Passing the lvalue sub-pool explicitly counts the same as passing null; blocks from another
    // sub-pool are not counted.
    if (from == s->lvalue_pool)
        ++s->lvalue_blocks;
    return block;
}

void* QWAPI ob_alloc_blob(obthis* s, unsigned long length)
{
    return ob_alloc_counted_block(s, length, nullptr);
}

PSH_DEC* QWAPI ob_alloc_dec(obthis* s) { return static_cast<PSH_DEC*>(alloc_zeroed(s, OB_DEC_SIZE)); }
double* QWAPI ob_alloc_double(obthis* s) { return static_cast<double*>(alloc_zeroed(s, sizeof(double))); }
long long* QWAPI ob_alloc_longlong(obthis* s)
{
    return static_cast<long long*>(alloc_zeroed(s, sizeof(long long)));
}
PSH_TIME* QWAPI ob_alloc_time(obthis* s) { return static_cast<PSH_TIME*>(alloc_zeroed(s, OB_TIME_SIZE)); }

char* QWAPI ob_alloc_string(obthis* s, unsigned long size)
{
    if (!s)
        return nullptr;
    auto* text = static_cast<char*>(qwstg_alc(s->storage, size, s->lvalue_pool));
    if (text)
        text[0] = 0;
    return text;
}

char* QWAPI ob_dup_string(obthis* s, const char* text)
{
    if (!s || !text)
        return nullptr;
    return qwstg_strdup(s->storage, text, s->lvalue_pool);
}

void* QWAPI ob_dup_blob(obthis* s, const void* blob)
{
    if (!s || !blob)
        return nullptr;
    // The source's own count decides the size, so `blob` must be a complete counted block. The new
    // block already has its count and trailing zero; only the bytes are copied.
    unsigned long length = ob_blob_length(blob);
    void* copy = ob_alloc_counted_block(s, length, nullptr);
    if (copy)
        memcpy(ob_blob_bytes(copy), static_cast<const unsigned char*>(blob) + OB_BLOB_COUNT_SIZE,
               length);
    return copy;
}

PSH_TIME* QWAPI ob_dup_time(obthis* s, const PSH_TIME* time)
{
    return static_cast<PSH_TIME*>(dup_bytes(s, time, OB_TIME_SIZE));
}
double* QWAPI ob_dup_double(obthis* s, const double* value)
{
    return static_cast<double*>(dup_bytes(s, value, sizeof(double)));
}
long long* QWAPI ob_dup_longlong(obthis* s, const long long* value)
{
    return static_cast<long long*>(dup_bytes(s, value, sizeof(long long)));
}
PSH_DEC* QWAPI ob_dup_dec(obthis* s, const PSH_DEC* value)
{
    return static_cast<PSH_DEC*>(dup_bytes(s, value, OB_DEC_SIZE));
}

void QWAPI ob_free_value(obthis* s, void* block)
{
    if (s && block)
        qwstg_fee(s->storage, block);
}

char* QWAPI ob_pool_strdup(obthis* s, const char* text, qwstg_subpool* pool)
{
    if (!s || !text)
        return nullptr;
    return qwstg_strdup(s->storage, text, pool ? pool : s->lvalue_pool);
}

char* QWAPI ob_heap_strdup(obthis*, const char* text)
{
    // The session is ignored and may be null here, unlike in the sub-pool copies.
    return text ? qwstg_strdup_malloc(text) : nullptr;
}

void* QWAPI ob_realloc_memory_dbg(obthis* s, void* block, unsigned long size, qwstg_subpool* pool)
{
    if (!s)
        return nullptr;
    ObTraceScope scope(s, OB_TRACE_SUBPOOLS, "ob_realloc_memory_dbg");
    return qwstg_realc(s->storage, block, size, pool ? pool : s->lvalue_pool);
}

void* QWAPI ob_realloc_blob(obthis* s, void* blob, unsigned long length)
{
    if (!s)
        return nullptr;
    size_t size = counted_size(length);
    if (!size)
        return nullptr;
    // The resized block still carries the old count and zero byte, so both are written again for
    // the new length. Growing from 2 bytes to 6 asks for 11 and puts the zero at offset 10; the
    // added bytes are not cleared here.
    auto* grown = static_cast<unsigned char*>(qwstg_realc(s->storage, blob, size, s->lvalue_pool));
    if (!grown)
        return nullptr;
    *reinterpret_cast<unsigned long*>(grown) = length;
    grown[OB_BLOB_COUNT_SIZE + length] = 0;
    return grown;
}
