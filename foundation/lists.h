/* shlist: doubly linked list with a current position, kept in a storage context. The list owns
 * its nodes, not the data. The field order of both records is fixed: code outside reads first,
 * last and current directly to walk a list. Callbacks are __stdcall; they are called with a
 * restored stack, so a callback declared with fewer arguments cannot unbalance it. */
#ifndef QW_FOUNDATION_LISTS_H
#define QW_FOUNDATION_LISTS_H

#include <stddef.h>
#include "foundation/qwapi.h"
#include "foundation/storage.h"

QW_EXTERN_C_BEGIN

typedef struct shlist_node {
    struct shlist_node* prev;
    struct shlist_node* next;
    void* data;
} shlist_node;

typedef struct shlist {
    shlist_node* first;
    shlist_node* last;
    shlist_node* current;
    qwstg_context* context;
    qwstg_subpool* pool;
    long count;
} shlist;

#ifdef __cplusplus
static_assert(sizeof(shlist_node) == 12 && offsetof(shlist_node, data) == 8, "shlist node layout");
static_assert(sizeof(shlist) == 24 && offsetof(shlist, current) == 8 && offsetof(shlist, count) == 20,
              "shlist layout");
#endif

/* callback(data, argument): answer 0 to stop the walk. */
typedef int(QWAPI* SHLIST_TRAVERSE_FN)(void* data, void* argument);
/* compare(a, b) of two data: negative, 0 or positive. */
typedef int(QWAPI* SHLIST_COMPARE_FN)(void* a, void* b);
/* compare(user, a, b). */
typedef int(QWAPI* SHLIST_COMPARE_PARAM_FN)(void* user, void* a, void* b);

/* An empty list in the context (sub-pool may be null); null when memory runs out. */
shlist* QWAPI shlist_new(qwstg_context* context, qwstg_subpool* pool);
/* Appends; the new node becomes current. 1 done, 0 for a null list or no memory. */
int QWAPI shlist_insert(shlist* list, void* data);
/* Inserts before the current node (at the end when there is none); the new node becomes current. */
int QWAPI shlist_addbefore(shlist* list, void* data);
int QWAPI shlist_insert_at_curr(shlist* list, void* data);
/* Removes the current node and answers its data; the next node becomes current (none after the
 * last). Null when there is no current node. */
void* QWAPI shlist_remove(shlist* list);
/* Replaces the current node's data. */
void QWAPI shlist_update(shlist* list, void* data);
/* Move (or read, _curr) the position and answer the data there; null past either end, the
 * position then stays where it was. */
void* QWAPI shlist_get_first(shlist* list);
void* QWAPI shlist_get_next(shlist* list);
void* QWAPI shlist_get_prev(shlist* list);
void* QWAPI shlist_get_last(shlist* list);
void* QWAPI shlist_get_curr(shlist* list);
long QWAPI shlist_get_count(shlist* list);
/* The current position, and its restoration. */
shlist_node* QWAPI shlist_get_handle(shlist* list);
void QWAPI shlist_set_current(shlist* list, shlist_node* handle);
/* callback(data, argument) for each node from the first until it answers 0. */
void QWAPI shlist_traversal(shlist* list, void* argument, SHLIST_TRAVERSE_FN callback);
/* Frees the list and its nodes; _deleteFree frees every data with qwstg_fee too. */
void QWAPI shlist_delete(shlist* list);
void QWAPI shlist_deleteFree(shlist* list);
/* Sorts the data into an array (in the list's context) in ascending order of compare; with
 * reorder 1 the nodes take that order too. Answers the array (freed with qwstg_fee), null for an
 * empty list or on exhaustion. _param always reorders. */
void** QWAPI shlist_sort(shlist* list, SHLIST_COMPARE_FN compare, int reorder);
void** QWAPI shlist_sort_param(shlist* list, void* user, SHLIST_COMPARE_PARAM_FN compare);

QW_EXTERN_C_END

#endif
