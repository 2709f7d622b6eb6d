/* Value memory of a session: the blocks behind script values (decimals, doubles, longlongs,
 * date/times, strings, blobs) and the string copies the object manager hands out. Blocks
 * come from the session's lvalue sub-pool unless a sub-pool is given, and are freed with
 * ob_free_value or qwstg_fee on the session's storage context.
 *
 * A blob (counted block) is a 32-bit byte count, the bytes, and one spare zero byte.
 *
 * Relies on the session record and the foundation's storage contexts and heap. */
#ifndef QW_OBJECTS_MEMORY_MEMORY_H
#define QW_OBJECTS_MEMORY_MEMORY_H

#include "objects/session/session.h"

#define OB_BLOB_COUNT_SIZE 4 /* the u32 byte count in front of a blob's bytes */
#define OB_BLOB_OVERHEAD 5   /* count word and the spare zero byte behind the bytes */
#define OB_DEC_SIZE 16
#define OB_TIME_SIZE 12

/* Byte count of a blob (counted block). */
inline unsigned long ob_blob_length(const void* blob)
{
    return *static_cast<const unsigned long*>(blob);
}
inline unsigned char* ob_blob_bytes(void* blob)
{
    return static_cast<unsigned char*>(blob) + OB_BLOB_COUNT_SIZE;
}

QW_EXTERN_C_BEGIN

void* QWAPI ob_alloc_counted_block(obthis* s, unsigned long length, qwstg_subpool* pool);
void* QWAPI ob_alloc_blob(obthis* s, unsigned long length);
PSH_DEC* QWAPI ob_alloc_dec(obthis* s);
double* QWAPI ob_alloc_double(obthis* s);
long long* QWAPI ob_alloc_longlong(obthis* s);
PSH_TIME* QWAPI ob_alloc_time(obthis* s);
/* A string block of `size` bytes, the terminator included; byte 0 is 0. */
char* QWAPI ob_alloc_string(obthis* s, unsigned long size);

char* QWAPI ob_dup_string(obthis* s, const char* text);
void* QWAPI ob_dup_blob(obthis* s, const void* blob);
PSH_TIME* QWAPI ob_dup_time(obthis* s, const PSH_TIME* time);
double* QWAPI ob_dup_double(obthis* s, const double* value);
long long* QWAPI ob_dup_longlong(obthis* s, const long long* value);
PSH_DEC* QWAPI ob_dup_dec(obthis* s, const PSH_DEC* value);

void QWAPI ob_free_value(obthis* s, void* block);

/* A byte copy of the text with its terminator in the sub-pool (null: the lvalue sub-pool). */
char* QWAPI ob_pool_strdup(obthis* s, const char* text, qwstg_subpool* pool);
/* A copy on the process heap, freed with QwHeap_free. */
char* QWAPI ob_heap_strdup(obthis* s, const char* text);
/* The block resized with its old contents up to the smaller size; a null block allocates. */
void* QWAPI ob_realloc_memory_dbg(obthis* s, void* block, unsigned long size, qwstg_subpool* pool);
/* A blob of `length` bytes in the lvalue sub-pool, the old bytes kept. */
void* QWAPI ob_realloc_blob(obthis* s, void* blob, unsigned long length);

QW_EXTERN_C_END

#endif
