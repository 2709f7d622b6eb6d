// shlist: the doubly linked list with a current position. Nodes live in the list's storage
// context and sub-pool; the data belong to the caller. Sorting collects the data into an array of
// the context, heap-sorts it and, when asked, writes the order back into the nodes.
// Relies on: storage contexts, the heap sort, the checked callback call.
#include "foundation/lists.h"

#include "foundation/callstub.h"
#include "foundation/sort.h"

namespace {

// Takes the node from the list's own context and sub-pool and returns it unlinked, so a failed
// allocation leaves the list untouched.
shlist_node* new_node(shlist* list, void* data) {
    shlist_node* n = static_cast<shlist_node*>(qwstg_alc(list->context, sizeof(shlist_node), list->pool));
    if (n) {
        n->prev = n->next = nullptr;
        n->data = data;
    }
    return n;
}

// Reads each next link before the node that holds it is freed. The list record still points at the
// freed nodes afterwards, so callers must free the record straight away.
void free_nodes(shlist* list, bool free_data) {
    for (shlist_node* n = list->first; n;) {
        shlist_node* next = n->next;
        if (free_data)
            qwstg_fee(list->context, n->data);
        qwstg_fee(list->context, n);
        n = next;
    }
}

// Binds the list's own compare to the heap sort's parameter form.
struct SortCall {
    const void* compare;
    bool with_user;
    void* user;
};

// The stub returns an unsigned value; the cast brings the sign back, so 0xFFFFFFFF is again -1,
// meaning a sorts before b.
int QWAPI sort_compare(void* call, void* a, void* b) {
    const SortCall* c = static_cast<const SortCall*>(call);
    uint32_t r = c->with_user ? qw::safe_call(c->compare, c->user, a, b) : qw::safe_call(c->compare, a, b);
    return static_cast<int>(r);
}

// Builds an array of count data pointers, sorts it and hands it to the caller, who owns it even
// when the nodes were reordered too. The array is sized by count but filled by following the
// links, so each insertion and removal must keep the two in step.
void** sort(shlist* list, const SortCall& call, bool reorder) {
    if (!list || list->count == 0)
        return nullptr;
    void** array = static_cast<void**>(
        qwstg_alc(list->context, static_cast<size_t>(list->count) * sizeof(void*), list->pool));
    if (!array)
        return nullptr;
    long i = 0;
    for (shlist_node* n = list->first; n; n = n->next)
        array[i++] = n->data;
    sh_hugeheapsort_param(const_cast<SortCall*>(&call), array, list->count, sort_compare);
    // Only the data move; the nodes keep their links and current keeps its node. With data C, A, B
    // and current on the first node, the current data is A after the sort.
    if (reorder) {
        i = 0;
        for (shlist_node* n = list->first; n; n = n->next)
            n->data = array[i++];
    }
    return array;
}

}  // namespace

extern "C" {

shlist* QWAPI shlist_new(qwstg_context* context, qwstg_subpool* pool) {
    shlist* list = static_cast<shlist*>(qwstg_alc(context, sizeof(shlist), pool));
    if (list) {
        list->first = list->last = list->current = nullptr;
        list->context = context;
        list->pool = pool;
        list->count = 0;
    }
    return list;
}

int QWAPI shlist_insert(shlist* list, void* data) {
    if (!list)
        return 0;
    shlist_node* n = new_node(list, data);
    if (!n)
        return 0;
    // The new node takes the old tail as prev before last moves on. On an empty list that prev is
    // null and the node becomes first as well as last.
    n->prev = list->last;
    if (list->last)
        list->last->next = n;
    else
        list->first = n;
    list->last = n;
    list->current = n;
    ++list->count;
    return 1;
}

int QWAPI shlist_addbefore(shlist* list, void* data) {
    if (!list)
        return 0;
    // No current node means an empty list or a position run off the end by shlist_remove; both
    // become an append.
    shlist_node* at = list->current;
    if (!at)
        return shlist_insert(list, data);
    shlist_node* n = new_node(list, data);
    if (!n)
        return 0;
    n->next = at;
    // at->prev is needed here and in the next test, so it may be overwritten only after the
    // predecessor has been linked to the new node.
    n->prev = at->prev;
    if (at->prev)
        at->prev->next = n;
    else
        list->first = n;
    at->prev = n;
    list->current = n;
    ++list->count;
    return 1;
}

int QWAPI shlist_insert_at_curr(shlist* list, void* data) { return shlist_addbefore(list, data); }

void* QWAPI shlist_remove(shlist* list) {
    if (!list || !list->current)
        return nullptr;
    // Unlinks the node from both sides, moving first or last when it stood at an end. With A, B, C
    // and current on B, the answer is B and current becomes C; removing C as well leaves no
    // current node, and shlist_get_prev then gives null until the position is set again.
    shlist_node* n = list->current;
    if (n->prev)
        n->prev->next = n->next;
    else
        list->first = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        list->last = n->prev;
    list->current = n->next;
    --list->count;
    // Saved before the node that holds it is freed.
    void* data = n->data;
    qwstg_fee(list->context, n);
    return data;
}

void QWAPI shlist_update(shlist* list, void* data) {
    if (list && list->current)
        list->current->data = data;
}

// A null answer can also be a stored null pointer, here and in the other position calls; compare
// shlist_get_count when null data are possible.
void* QWAPI shlist_get_first(shlist* list) {
    if (!list || !list->first)
        return nullptr;
    list->current = list->first;
    return list->current->data;
}

void* QWAPI shlist_get_last(shlist* list) {
    if (!list || !list->last)
        return nullptr;
    list->current = list->last;
    return list->current->data;
}

void* QWAPI shlist_get_next(shlist* list) {
    if (!list || !list->current || !list->current->next)
        return nullptr;
    list->current = list->current->next;
    return list->current->data;
}

void* QWAPI shlist_get_prev(shlist* list) {
    if (!list || !list->current || !list->current->prev)
        return nullptr;
    list->current = list->current->prev;
    return list->current->data;
}

void* QWAPI shlist_get_curr(shlist* list) { return list && list->current ? list->current->data : nullptr; }

long QWAPI shlist_get_count(shlist* list) { return list ? list->count : 0; }

shlist_node* QWAPI shlist_get_handle(shlist* list) { return list ? list->current : nullptr; }

// The handle is stored unchecked: it must be null or a node still in this list. A handle kept
// across the removal of its node points at freed memory.
void QWAPI shlist_set_current(shlist* list, shlist_node* handle) {
    if (list)
        list->current = handle;
}

void QWAPI shlist_traversal(shlist* list, void* argument, SHLIST_TRAVERSE_FN callback) {
    if (!list || !callback)
        return;
    // The walk uses its own pointer and leaves current alone. Since next is taken beforehand, the
    // callback may remove the node being visited, but not the one after it.
    for (shlist_node* n = list->first; n;) {
        shlist_node* next = n->next;  // taken first: the callback may free the data
        if (qw::safe_call(callback, n->data, argument) == 0)
            break;
        n = next;
    }
}

void QWAPI shlist_delete(shlist* list) {
    if (!list)
        return;
    // Nodes go first because freeing them needs the context stored in the list record.
    free_nodes(list, false);
    qwstg_fee(list->context, list);
}

void QWAPI shlist_deleteFree(shlist* list) {
    if (!list)
        return;
    // Each data pointer is freed through the list's context, so it must have been allocated there,
    // and no two nodes may hold the same one.
    free_nodes(list, true);
    qwstg_fee(list->context, list);
}

void** QWAPI shlist_sort(shlist* list, SHLIST_COMPARE_FN compare, int reorder) {
    if (!compare)
        return nullptr;
    // Only the value 1 reorders the nodes; any other non-zero reorder yields just the sorted
    // array.
    return sort(list, SortCall{reinterpret_cast<const void*>(compare), false, nullptr}, reorder == 1);
}

void** QWAPI shlist_sort_param(shlist* list, void* user, SHLIST_COMPARE_PARAM_FN compare) {
    if (!compare)
        return nullptr;
    return sort(list, SortCall{reinterpret_cast<const void*>(compare), true, user}, true);
}

}  // extern "C"
