/* QwHeap: the one process heap that qwcore, qwrfeng and qwrfweb share (the other two import these
 * entries by ordinal, so a block may be freed by any of them). A block may have a parent; freeing
 * a block frees every child attached to it first. Allocation never throws: failure answers null.
 * Switches read once at load (all off by default):
 *   QW_HEAP_FILL=1      new blocks are filled with 0xCD, freed ones with 0xDD;
 *   QW_HEAP_CHECK=1     guard bytes around every block, checked on free (osAssert on damage),
 *                       and an osAssert when an allocation fails;
 *   QW_POOL_THRESHOLD=n sub-pool requests above n bytes get a block of their own. */
#ifndef QW_FOUNDATION_HEAP_H
#define QW_FOUNDATION_HEAP_H

#include <stddef.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* A block without parent, not cleared; null when memory runs out. */
void* QWAPI QwHeap_malloc(size_t size);
/* count x size bytes, zero-filled; null when memory runs out or the product overflows. */
void* QWAPI QwHeap_calloc(size_t count, size_t size);
/* Resizes a block, in place when it fits, else moves it (contents kept up to the smaller size,
 * children and parent kept). A null block is allocated. Null on failure, the block then unchanged. */
void* QWAPI QwHeap_realloc(void* block, size_t size);
/* Frees the block and every child block attached to it; null is ignored. */
void QWAPI QwHeap_free(void* block);
/* A block attached as a child to parent (null parent: a block without parent). */
void* QWAPI QwHeap_malloc_child(void* parent, size_t size);
/* The usable size of a block (0 for null). */
size_t QWAPI QwHeap_size(const void* block);

QW_EXTERN_C_END

#ifdef __cplusplus
namespace qw::heap {
/* The Win32 heap under QwHeap, which lives as long as its module (a test walks what it holds). */
void* win32_heap();
/* Called by a DLL's entry when FreeLibrary unloads it (not at the process's end): the heap is
 * destroyed once the module's static objects are gone, so that loading the DLL again and again
 * leaves no heap behind. */
void release_at_unload();
}  // namespace qw::heap
#endif

#endif
