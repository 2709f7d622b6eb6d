/* Sorting of pointer arrays and searching of sorted tables. Comparators receive the elements (the
 * pointer values) themselves, not addresses of array slots. Callbacks are __stdcall and are called
 * with a restored stack. */
#ifndef QW_FOUNDATION_SORT_H
#define QW_FOUNDATION_SORT_H

#include <stddef.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

typedef int(QWAPI* SH_COMPARE_FN)(void* a, void* b);
typedef int(QWAPI* SH_COMPARE_PARAM_FN)(void* user, void* a, void* b);
/* compare(key address, entry address) of the binary searches. */
typedef int(QWAPI* SH_SEARCH_COMPARE_FN)(const void* key, const void* entry);

/* In-place sort into ascending order (a heap sort where quicksort's partitions go badly), not
 * stable; a count below 2 does nothing. The comparator is called through the checked call stub,
 * so a foreign or wrongly declared one is survived. */
void QWAPI sh_heapsort(void** array, long count, SH_COMPARE_FN compare);
/* The count of the _param forms is 16 bits; the _huge forms take 32 bits (used above 16000). */
void QWAPI sh_heapsort_param(void* user, void** array, unsigned short count, SH_COMPARE_PARAM_FN compare);
void QWAPI sh_hugeheapsort_param(void* user, void** array, long count, SH_COMPARE_PARAM_FN compare);
/* The same for comparators of the runtime's own code, declared exactly as the type says: called
 * directly, without the stub. Callbacks from outside (a script's external function, another
 * library) go to the entries above. */
void QWAPI sh_heapsort_direct(void** array, long count, SH_COMPARE_FN compare);
void QWAPI sh_hugeheapsort_param_direct(void* user, void** array, long count, SH_COMPARE_PARAM_FN compare);
/* Groups equal elements without sorting: walking from the front, whenever the next element differs
 * from the current one, every later element equal to the current one moves, in order, to just
 * behind it. Groups keep the order of first appearance. Arrays of 3 elements or fewer stay as
 * they are. */
void QWAPI sh_simplesort_param(void* user, void** array, unsigned short count, SH_COMPARE_PARAM_FN compare);
void QWAPI sh_hugesimplesort_param(void* user, void** array, long count, SH_COMPARE_PARAM_FN compare);

/* Over a table of count entries of entry_size bytes sorted by compare: the index of a match with
 * *found = 1; else *found = 0 and the index of the last entry below the key (-1 before the first). */
long QWAPI sh_bin_search(const void* key, const void* table, long entry_size, long count,
                         SH_SEARCH_COMPARE_FN compare, int* found);
/* sh_bin_search for the runtime's own comparators, called directly. */
long QWAPI sh_bin_search_direct(const void* key, const void* table, long entry_size, long count,
                                SH_SEARCH_COMPARE_FN compare, int* found);
/* The index of a match, or -1. */
long QWAPI sh_binary_search(const void* key, const void* table, long entry_size, long count,
                            SH_SEARCH_COMPARE_FN compare);

/* A row of a name table sorted by name without regard to case, in the order of _stricmp (letters
 * folded to lower case; _mbsicmp under IsDBCS). */
typedef struct SH_BINSRCH_ROW {
    const char* name;
    long value;
} SH_BINSRCH_ROW;
#ifdef __cplusplus
static_assert(sizeof(SH_BINSRCH_ROW) == 8, "name table rows are 8 bytes");
#endif
/* Case-insensitive binary search: the row's value, or -1 (also for null arguments). */
long QWAPI shBinSrchi(const char* name, const SH_BINSRCH_ROW* rows, long count);

QW_EXTERN_C_END

#endif
