/* sh_grwblk: growable array of fixed-size items in a storage context. The record's field order is
 * fixed ({items, growth step, capacity, count, item size}): callers read items and count directly. */
#ifndef QW_FOUNDATION_GRWBLK_H
#define QW_FOUNDATION_GRWBLK_H

#include <stddef.h>
#include "foundation/qwapi.h"
#include "foundation/storage.h"

QW_EXTERN_C_BEGIN

typedef struct sh_grwblk {
    void* items;
    long step;       /* items added at each growth (at least 1 is used) */
    long capacity;   /* items allocated */
    long count;      /* highest index stored + 1 */
    long item_size;  /* bytes per item */
} sh_grwblk;

#ifdef __cplusplus
static_assert(sizeof(sh_grwblk) == 20 && offsetof(sh_grwblk, count) == 12, "sh_grwblk layout");
#endif

/* Empties a caller-owned record (no items allocated). */
void QWAPI sh_grwblk_init(sh_grwblk* block, long step, long item_size);
/* A new empty record in the context; null on exhaustion or an item size below 1. */
sh_grwblk* QWAPI sh_new_grwblk(qwstg_context* context, long step, long item_size, qwstg_subpool* pool);
/* Copies one item to the index. When index >= capacity the array first grows to index + step
 * items; items between the old count and the index are not cleared. count becomes
 * max(count, index + 1). 1 done, 0 for a bad argument or exhaustion (the block unchanged). */
int QWAPI sh_set_grwblk_item(qwstg_context* context, sh_grwblk* block, long index, const void* item,
                             qwstg_subpool* pool);
/* Appends a copy of the item; answers its index, -1 on failure. */
long QWAPI sh_add_to_grwblk(qwstg_context* context, sh_grwblk* block, const void* item, qwstg_subpool* pool);
/* Frees the items and the record (a record made by sh_new_grwblk). */
void QWAPI sh_grwblk_delete(qwstg_context* context, sh_grwblk* block);
/* Frees the record and hands over the items (freed with qwstg_fee) and their count. */
void* QWAPI sh_grwblk_close(qwstg_context* context, sh_grwblk* block, long* count);

QW_EXTERN_C_END

#endif
