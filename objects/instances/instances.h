/* Arrays of the object manager.
 *  - OB_DYNARRAY: a growable sequence of fixed-size elements in equal blocks that never move, so
 *    an element's address stays valid while the array lives.
 *  - OB_NARRAY: the array value behind every script array, n-dimensional; static (one block with
 *    its bounds and items) or dynamic (its items in an OB_DYNARRAY). These two know nothing of
 *    value nodes: initialising, freeing and deep-copying item values belong to the callers (the
 *    value-node helpers of script arrays are the interpreter's, interpreter/values/array_values.h).
 *
 * Relies on the session record and its storage (objects/objects.h). */
#ifndef QW_OBJECTS_INSTANCES_INSTANCES_H
#define QW_OBJECTS_INSTANCES_INSTANCES_H

#include <stddef.h>

#include "objects/objects.h"

struct OB_DYNARRAY;
struct OB_NARRAY;

typedef int(QWAPI* OB_DYNARRAY_INIT_FN)(obthis* s, OB_DYNARRAY* array, void* element);
typedef int(QWAPI* OB_NARRAY_INIT_FN)(obthis* s, OB_NARRAY* array, void* item);

#define OB_DYNARRAY_BLOCK_SIZE 10 /* elements per block: what every caller passes */

struct OB_DYNARRAY {
    obthis* session;            /* supplies and frees all memory of the array */
    qwstg_subpool* pool;        /* record, block table and blocks */
    unsigned short element_size;
    unsigned short block_size;
    unsigned long used;         /* elements in use: valid indexes 0 to used - 1 */
    unsigned long block_count;
    OB_DYNARRAY_INIT_FN init;   /* optional; 0 stops the current initialisation run */
    void* init_data;
    unsigned char** blocks;     /* block_count blocks of block_size x element_size bytes */
};
static_assert(sizeof(OB_DYNARRAY) == 32, "OB_DYNARRAY is 32 bytes");
static_assert(offsetof(OB_DYNARRAY, element_size) == 8 && offsetof(OB_DYNARRAY, used) == 12 &&
                  offsetof(OB_DYNARRAY, init) == 20 && offsetof(OB_DYNARRAY, blocks) == 28,
              "OB_DYNARRAY field order");

enum { OB_NARRAY_STATIC = 0, OB_NARRAY_DYNAMIC = 1 };

struct OB_ARRAY_BOUND {
    long lower;
    long upper;
};

struct OB_NARRAY {
    unsigned long class_handle;  /* element type: group id low half (0xFFFF none), type high half */
    unsigned short kind;         /* OB_NARRAY_STATIC or OB_NARRAY_DYNAMIC */
    unsigned short item_flags;   /* value-node flags that new items receive */
    unsigned long item_count;    /* static arrays; 0 in a dynamic one (its store's used count) */
    unsigned short element_size;
    unsigned short dimensions;   /* 1 for a dynamic array */
    OB_NARRAY_INIT_FN init;
    void* items;                 /* static: behind the bounds; dynamic: its OB_DYNARRAY */
    void* companion;             /* static: 4 bytes per item behind the items; dynamic: OB_DYNARRAY */
    unsigned short owns_values;  /* the items' separately stored values belong to the array */
    unsigned short reserved;
    OB_ARRAY_BOUND bounds[1];    /* one pair per dimension (a dynamic array never uses its one) */
};
#define OB_NARRAY_HEADER_SIZE 32u
static_assert(offsetof(OB_NARRAY, bounds) == OB_NARRAY_HEADER_SIZE, "OB_NARRAY header is 32 bytes");
static_assert(offsetof(OB_NARRAY, kind) == 4 && offsetof(OB_NARRAY, item_count) == 8 &&
                  offsetof(OB_NARRAY, element_size) == 12 && offsetof(OB_NARRAY, init) == 16 &&
                  offsetof(OB_NARRAY, items) == 20 && offsetof(OB_NARRAY, companion) == 24 &&
                  offsetof(OB_NARRAY, owns_values) == 28,
              "OB_NARRAY field order");
static_assert(sizeof(OB_ARRAY_BOUND) == 8, "a bound pair is 8 bytes");

/* The element type of an array (high half of its class handle) and its group id (low half). */
inline unsigned short ob_narray_item_type(const OB_NARRAY* a) { return (unsigned short)(a->class_handle >> 16); }
inline unsigned short ob_narray_group_id(const OB_NARRAY* a) { return (unsigned short)(a->class_handle & 0xFFFF); }

/* The item at a 0-based index an array already holds (what ob_narray_item answers there, with no
 * trace line), or null past its items, where only ob_narray_item extends a dynamic array. */
inline void* ob_narray_item_in_use(const OB_NARRAY* a, unsigned long index)
{
    if (!a || !a->items)
        return nullptr;
    if (a->kind == OB_NARRAY_DYNAMIC) {
        const OB_DYNARRAY* d = (const OB_DYNARRAY*)a->items;
        if (index >= d->used)
            return nullptr;
        return d->blocks[index / d->block_size] + (index % d->block_size) * d->element_size;
    }
    if (index >= a->item_count)
        return nullptr;
    return (unsigned char*)a->items + index * a->element_size;
}

QW_EXTERN_C_BEGIN

/* ---- dynamic arrays */
OB_DYNARRAY* QWAPI ob_dynarray_create(obthis* s, qwstg_subpool* pool, unsigned short element_size,
                                      unsigned short block_size, OB_DYNARRAY_INIT_FN init,
                                      void* init_data);
void QWAPI ob_dynarray_free(obthis* s, OB_DYNARRAY* array);
/* The element's address; at or beyond the used count: null without extend, else the array is
 * first extended to index + 1 elements with the initialiser run. Null on exhaustion. */
void* QWAPI ob_dynarray_index(obthis* s, OB_DYNARRAY* array, unsigned long index, long extend);
void QWAPI ob_dynarray_grow(obthis* s, OB_DYNARRAY* array, unsigned long count, long run_init);
/* 1, or 0 when the element or block sizes differ (or memory ran out; the destination may then
 * have grown without receiving the copy). */
long QWAPI ob_dynarray_copy(obthis* s, OB_DYNARRAY* destination, const OB_DYNARRAY* source);
void QWAPI ob_dynarray_clear(obthis* s, OB_DYNARRAY* array);
void QWAPI ob_dynarray_dump(obthis* s, OB_DYNARRAY* array, const char* title);
/* The built-in self-check; its findings go to trace level 0. Answers 1 when every check held. */
long QWAPI ob_dynarray_test(obthis* s);

/* ---- n-dimensional arrays */
OB_NARRAY* QWAPI ob_narray_create_static(obthis* s, qwstg_subpool* pool, unsigned long item_count,
                                         unsigned long class_handle, unsigned short element_size,
                                         unsigned short dimensions, const OB_ARRAY_BOUND* bounds,
                                         unsigned short item_flags, long with_companion,
                                         unsigned short owns_values, OB_NARRAY_INIT_FN init);
OB_NARRAY* QWAPI ob_narray_create_dynamic(obthis* s, qwstg_subpool* pool, unsigned long class_handle,
                                          unsigned short element_size, unsigned short item_flags,
                                          long with_companion, unsigned short owns_values,
                                          OB_NARRAY_INIT_FN init);
void QWAPI ob_narray_free(obthis* s, OB_NARRAY* array);
OB_NARRAY* QWAPI ob_narray_duplicate(obthis* s, qwstg_subpool* pool, const OB_NARRAY* array);
void QWAPI ob_narray_clear(obthis* s, OB_NARRAY* array);
unsigned long QWAPI ob_narray_bounds_count(obthis* s, const OB_NARRAY* array);

/* ---- runtime instances */
/* Destroys a runtime instance (the instance operation with the arguments (1, 0)); it takes
 * itself off its group's instance list. */
long QWAPI ob_rtinst_destroy(obthis* s, OB_RTINST* instance, long how, long flags);
/* The class of an instance: 1 with the id of the class's group and the class id, 0 when it is not
 * known (0xFFFF and 0xC000 then). */
long QWAPI ob_get_rtinst_class_id(obthis* s, OB_RTINST* instance, unsigned short* group_id,
                                  unsigned short* class_id);
/* The outermost instance of an instance's chain of parents (null when not known). */
OB_RTINST* QWAPI ob_get_primary_rtinst(obthis* s, OB_RTINST* instance);


QW_EXTERN_C_END

/* The fields of the application's global error object ("error", read by the SystemError event):
 * number, text, window or menu, object and event or routine names, line. */
struct OB_ERROR_OBJECT_FIELDS {
    long number;
    const char* text;
    const char* window;
    const char* object;
    const char* routine;
    long line;
};

/* The number of items: the item count, or the used count of a dynamic array's store. */
unsigned long ob_narray_item_count(const OB_NARRAY* array);
/* The address of item i counted from 0: a dynamic array is extended to it when asked, a static
 * one answers null beyond its items. */
void* ob_narray_item(obthis* s, OB_NARRAY* array, unsigned long index, bool extend);

#endif
