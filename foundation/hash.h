/* shhash: chained hash table of entries found by a key text, kept in a storage context. The table
 * does not own its entries. Keys compare exactly, byte by byte (multibyte-aware under IsDBCS).
 * Callbacks are __stdcall and are called with a restored stack, so a key function declared with
 * the entry alone works as well as one that takes the user argument. */
#ifndef QW_FOUNDATION_HASH_H
#define QW_FOUNDATION_HASH_H

#include "foundation/qwapi.h"
#include "foundation/storage.h"

QW_EXTERN_C_BEGIN

typedef struct shhash shhash;

/* key(entry, user) -> the entry's key text (user is null for tables made by shhash_new). */
typedef const char*(QWAPI* SHHASH_KEY_FN)(void* entry, void* user);
/* callback(entry, argument): answer 0 to stop the walk. */
typedef int(QWAPI* SHHASH_TRAVERSE_FN)(void* entry, void* argument);

#define SHHASH_INSERTED 1
#define SHHASH_DUPLICATE 2   /* refused by a table with unique keys; the first entry stays */
#define SHHASH_MODE_TEXT 0   /* the only mode: key texts (with a null key function the entry is its key) */

/* A table of about buckets chains to begin with (a count below 1 takes 1); it grows as entries are
 * added, so the count only sets where it starts. With a null key function the entry itself
 * is a NUL-terminated key text. unique 1 refuses a second entry with the same key. Null for a null
 * context or exhaustion. */
shhash* QWAPI shhash_new(long buckets, SHHASH_KEY_FN key, int unique, int mode,
                         qwstg_context* context, qwstg_subpool* pool);
shhash* QWAPI shhash_new_arg(long buckets, SHHASH_KEY_FN key, int unique, int mode,
                             qwstg_context* context, qwstg_subpool* pool, void* user);
/* 1 inserted, 2 refused duplicate, 0 for a null table or entry, or exhaustion. */
int QWAPI shhash_insert(shhash* table, void* entry);
/* The first entry with the key, or null (also for a null table); remembers the position. */
void* QWAPI shhash_search(shhash* table, const char* key);
/* The next entry with the key of the last search, or null. */
void* QWAPI shhash_searchNext(shhash* table);
/* shhash_search for tables with unique keys. */
void* QWAPI shhash_search_unique(shhash* table, const char* key);
/* Removes the entry found (or iterated to) last and answers it; null when there is none. */
void* QWAPI shhash_remove(shhash* table);
/* Every entry in the order it was inserted; null at the end. */
void* QWAPI shhash_get_first(shhash* table);
void* QWAPI shhash_get_next(shhash* table);
long QWAPI shhash_get_count(shhash* table);
/* callback(entry, argument) for every entry, in insertion order, until it answers 0. */
void QWAPI shhash_traversal(shhash* table, void* argument, SHHASH_TRAVERSE_FN callback);
/* Frees the table and its chains, not the entries. */
void QWAPI shhash_delete(shhash* table);

QW_EXTERN_C_END

#endif
