/* The fail switch of storage contexts, for tests: beside the heap's fill and check switches
 * (heap.h), a way to make one context's n-th allocation or growth fail, so that the paths that
 * handle a full storage can be reached. Off for every context until set; off, it costs a test of
 * a context field per request. Not exported: tests link the storage they switch. */
#ifndef QW_FOUNDATION_STORAGE_FAIL_H
#define QW_FOUNDATION_STORAGE_FAIL_H

#include "foundation/storage.h"

QW_EXTERN_C_BEGIN

/* From now on the allocation-th qwstg_alc of the context and its growth-th qwstg_realc that asks
 * for more room than the block has (a null block has none) answer null, once each; 0 leaves that
 * one off. */
void QWAPI qwstg_fail_switch(qwstg_context* context, long allocation, long growth);

QW_EXTERN_C_END

#endif
