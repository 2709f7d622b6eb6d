/* Storage contexts (qwstg_context) and sub-pools (qwstg_subpool): the allocation arenas of the
 * runtime. A context owns a pool heap and a default sub-pool; every sub-pool is an arena with its
 * own heap that is freed as a whole. Every block knows the heap it came from, so qwstg_fee needs
 * only the context. Ending a context frees everything in it. Contexts lock their heaps, so one
 * context may be used from several threads. Nothing here throws; failures answer null.
 * Also here: the storage-string builders and the text and memory helpers of any size. */
#ifndef QW_FOUNDATION_STORAGE_H
#define QW_FOUNDATION_STORAGE_H

#include <stddef.h>
#include <wchar.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* The public head of a context. Callers set name directly ("Executable RTE/RTF", "NewStorage",
 * "rfLoadFile", ...); the text is not copied, so it must outlive the context. The rest of the
 * context is private to the storage layer: only qwstg_begin* make one. */
typedef struct qwstg_context {
    const char* name;
} qwstg_context;

typedef struct qwstg_subpool qwstg_subpool;

#define QWSTG_DEFAULT_PAGE_SIZE 16384
#define QWSTG_POOL_NAME_MAX 60

/* A new context with its own pool heap and default sub-pool; page size 0 means 16 KB. Null when
 * memory runs out. The flags of _allocflags are not used; _nofast differs only inside. */
qwstg_context* QWAPI qwstg_begin(unsigned long page_size);
qwstg_context* QWAPI qwstg_begin_allocflags(unsigned long page_size, unsigned long flags);
qwstg_context* QWAPI qwstg_begin_nofast(unsigned long page_size);
/* Frees every sub-pool, everything in them, and the context. Null is ignored. */
void QWAPI qwstg_end(qwstg_context* context);

/* A block of size bytes, not cleared, from the sub-pool (null: the context's main pool).
 * Size 0, a null context or exhaustion answer null. */
void* QWAPI qwstg_alc(qwstg_context* context, size_t size, qwstg_subpool* pool);
/* count blocks of size bytes, each as qwstg_alc makes one, under one lock (a run of rows stored
 * one after the other takes its blocks at once): the number made into blocks, fewer when memory
 * ran out; 0 for a null context or array, or a size of 0. */
unsigned long QWAPI qwstg_alc_run(qwstg_context* context, size_t size, unsigned long count, qwstg_subpool* pool,
                                  void** blocks);
/* Resizes a block; contents kept up to the smaller size, new bytes not cleared. A null block is
 * allocated in pool; size 0 frees the block and answers null. Null on failure (block unchanged). */
void* QWAPI qwstg_realc(qwstg_context* context, void* block, size_t size, qwstg_subpool* pool);
/* Frees a block of the context or of any of its sub-pools; null is ignored. */
void QWAPI qwstg_fee(qwstg_context* context, void* block);
/* Frees the count blocks of the array as qwstg_fee would, one after the other (null entries are
 * ignored; the array itself stays): a buffer of rows goes under one lock, not one per row. */
void QWAPI qwstg_fee_list(qwstg_context* context, void* const* blocks, unsigned long count);
/* The usable size of a block (0 for null). */
size_t QWAPI qwstg_sz(qwstg_context* context, const void* block);
/* A copy of text in the context (text must not be null; null answers null). */
char* QWAPI qwstg_strdup(qwstg_context* context, const char* text, qwstg_subpool* pool);
/* A copy of text on the process heap, freed with QwHeap_free (null text answers null). */
char* QWAPI qwstg_strdup_malloc(const char* text);

/* Sub-pools: named arenas with their own heap. Null when memory runs out. */
qwstg_subpool* QWAPI qwstg_new_pool(qwstg_context* context);
qwstg_subpool* QWAPI qwstg_new_pool_nofast(qwstg_context* context);
qwstg_subpool* QWAPI qwstg_new_pool_sized_nofast(qwstg_context* context, unsigned long page_size);
/* Names a sub-pool for traces: copied, cut at 60 characters. */
void QWAPI qwstg_set_pool_name(qwstg_context* context, qwstg_subpool* pool, const char* name);
/* Unlinks the sub-pool and frees it with all its blocks at once: 1 done, 0 not a sub-pool of the
 * context (the default sub-pool is freed only with the context). */
int QWAPI qwstg_free_pool(qwstg_context* context, qwstg_subpool* pool);

/* Frees every block of a sub-pool at once and keeps the pool, with its heap, for more: a work pool
 * used again and again costs no new heap each time. 1 done, 0 not a pool of the context. */
int QWAPI qwstg_empty_pool(qwstg_context* context, qwstg_subpool* pool);

/* Statistics of a context summed over its sub-pools, or of the process heap (context null). */
typedef struct qwstg_statistics {
    long used_blocks;
    long total_size;    /* bytes the pools hold from the system */
    long bytes_in_use;  /* bytes in live blocks */
    long bytes_free;    /* total_size - bytes_in_use (never below 0) */
} qwstg_statistics;
/* Zero-fills *out, fills it, and answers total_size (0 when out is null). */
long QWAPI qwstg_stat(qwstg_context* context, qwstg_statistics* out);
/* Answers the process-wide generation counter, then increments it. */
long QWAPI qwstg_nextGeneration(void);
void QWAPI qwstg_dumpLeaks(long generation);   /* no effect */
void QWAPI qwstg_dumpHeap(void);               /* no effect */
/* Debug hook: writes the pool statistics of the context to the file named by file_name when it
 * is not null (pool is not used). Answers 1. */
int QWAPI qwstg_write_debug(qwstg_context* context, qwstg_subpool* pool, const char* file_name);

/* Growing storage strings. *text may start null with *capacity and *length 0.
 * qwstg_str_build appends add: when capacity - length <= strlen(add), capacity grows by
 * max(capacity * 25 / 100, 512) + strlen(add) and the buffer is reallocated. Answers the new
 * length; on exhaustion (or a null add) nothing changes and the old length is answered.
 * qwstg_str_build_char appends one byte: when capacity - length <= 1 capacity grows by 501. */
long QWAPI qwstg_str_build(qwstg_context* context, qwstg_subpool* pool, char** text, long* capacity,
                           long* length, const char* add);
long QWAPI qwstg_str_build_char(qwstg_context* context, qwstg_subpool* pool, char** text,
                                long* capacity, long* length, int ch);

/* Removes every trailing ch in place; answers text (null and "" come back unchanged). */
char* QWAPI qwstg_str_trim_char(char* text, int ch);
/* In place: "-" and "_" become blanks; each blank-separated word gets an upper-case first letter
 * and lower-case rest; double-byte characters pass unchanged. */
void QWAPI qwstg_str_wordcap(char* text);

/* Memory and text helpers of any length. */
void* QWAPI qwstg_huge_memcpy(void* dst, const void* src, size_t length);
void* QWAPI qwstg_huge_memset(void* dst, int byte, size_t length);
/* 0 when equal (or length 0); else first unequal bytes as unsigned, a - b. */
short QWAPI qwstg_huge_memcmp(const void* a, const void* b, size_t length);
size_t QWAPI qwstg_huge_strlen(const char* text);
char* QWAPI qwstg_huge_strcpy(char* dst, const char* src);
char* QWAPI qwstg_huge_strchr(const char* text, int ch);
char* QWAPI qwstg_huge_strstr(const char* text, const char* find);

/* Two characters compared as one-character texts (a value above 0xFF is a double-byte character,
 * lead byte in bits 8 to 15): _mbscmp under IsDBCS, lstrcmpA otherwise. */
int QWAPI qwstg_lchrcmp(unsigned int ch1, unsigned int ch2);
/* ANSI code-page case of one character. */
int QWAPI qwstg_ansitoupper(int ch);
int QWAPI qwstg_ansitolower(int ch);
/* Leading blanks skipped, then decimal digits (a double-byte character stops the number). */
unsigned int QWAPI qwstg_atou_imp(const char* text);
unsigned long QWAPI qwstg_atoul_imp(const char* text);
/* strtod; errno 34 (ERANGE) on overflow. */
double QWAPI qwstg_strtod_imp(const char* text, char** end);
/* The C library's remove: 0 on success. */
int QWAPI qwstg_remove_imp(const char* path);

/* Conversions into the context (null text answers null). ANSI and script strings are the same
 * 8-bit text in this build, so those two are plain copies. */
char* QWAPI qwstg_unicodetostrdup(qwstg_context* context, const wchar_t* text, qwstg_subpool* pool);
wchar_t* QWAPI qwstg_strtounicodedup(qwstg_context* context, const char* text, qwstg_subpool* pool);
char* QWAPI qwstg_ansitostrdup(qwstg_context* context, const char* text, qwstg_subpool* pool);
char* QWAPI qwstg_strtoansidup(qwstg_context* context, const char* text, qwstg_subpool* pool);

QW_EXTERN_C_END

#ifdef __cplusplus
namespace qw::storage {
/* The sizes small blocks are made in: a request up to the largest takes the first that holds it
 * (its qwstg_sz stays the size asked for), and the block's record, its tag and sub-pool, lies
 * just before its bytes. Pools that keep every block a heap block of its own make it the size
 * asked for. With their record, blocks of 56, 120 and 184 bytes take one, two or three whole
 * cache lines, and they are cut so that each begins a line. */
inline constexpr unsigned kSmallSizes[] = {16, 32, 48, 56, 64, 96, 120, 128, 184, 192, 256};
inline constexpr int kSmallKinds = sizeof kSmallSizes / sizeof kSmallSizes[0];
inline constexpr unsigned kLargestSmall = kSmallSizes[kSmallKinds - 1];
inline constexpr unsigned kSmallStep = 8; /* every small size is a multiple of it */
inline constexpr size_t kSmallRecordBytes = 8;
static_assert(kLargestSmall % kSmallStep == 0, "the small sizes are steps of 8 bytes");

/* By a request's size in steps of 8 bytes (rounded up): the index of the small size it takes and
 * that size's bytes, one look-up per request instead of a walk over the sizes. */
struct SmallSizeTable {
    signed char kind[kLargestSmall / kSmallStep + 1];
    unsigned short bytes[kLargestSmall / kSmallStep + 1];
    constexpr SmallSizeTable() : kind(), bytes()
    {
        for (unsigned step = 0; step <= kLargestSmall / kSmallStep; ++step) {
            int k = 0;
            while (kSmallSizes[k] < step * kSmallStep)
                ++k;
            kind[step] = static_cast<signed char>(k);
            bytes[step] = static_cast<unsigned short>(kSmallSizes[k]);
        }
    }
};
inline constexpr SmallSizeTable kSmallSizeOf;

/* The index in kSmallSizes of the size a request is made in; -1 past the largest. */
inline int small_kind(size_t size)
{
    return size <= kLargestSmall ? kSmallSizeOf.kind[(size + kSmallStep - 1) / kSmallStep] : -1;
}
/* The bytes of the small block a request up to kLargestSmall is made in. */
inline size_t small_block_bytes(size_t size) { return kSmallSizeOf.bytes[(size + kSmallStep - 1) / kSmallStep]; }

/* The sub-pool a live block of a context belongs to (the context's main pool for blocks made
 * without one), or null for anything else. Inside the runtime only. */
qwstg_subpool* pool_of(const void* block);
/* A block of size bytes in the sub-pool a live block belongs to, so that it goes when that pool
 * goes; null for anything that is no live block, size 0 or exhaustion. */
void* alc_beside(const void* block, size_t size);
}  // namespace qw::storage
#endif

#endif
