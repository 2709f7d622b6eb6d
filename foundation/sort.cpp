// The sort of pointer arrays (an introspective sort: quicksort, a heap sort when its partitions go
// badly, insertion sort for short runs; the order of equal elements is not kept), the grouping
// "simple sort", and the binary searches over sorted tables. Comparators of callers outside the
// runtime are probed by their first call through the checked call stub, and called through it
// every time when that call broke the calling rules; the _direct entries, for the runtime's own
// comparators, call them as declared. Every index the sort touches is bounds-checked, so a
// comparator that answers inconsistently leaves the array in some order, never overrun.
// Relies on: the call stub, the process heap for the grouping's work array, the multibyte C runtime.
#include "foundation/sort.h"

#include <mbstring.h>

#include <cstring>

#include "foundation/callstub.h"
#include "foundation/heap.h"
#include "foundation/mbcs.h"

namespace {

// Comparators in one shape: less(a, b) through the user's callback (a foreign one probed by its
// first call, see qw::ProbedCallback).
struct Plain {
    qw::ProbedCallback<int, void*, void*> fn;
    int operator()(void* a, void* b) const { return fn(a, b); }
};

struct WithUser {
    void* user;
    qw::ProbedCallback<int, void*, void*, void*> fn;
    int operator()(void* a, void* b) const { return fn(user, a, b); }
};

struct PlainDirect {
    SH_COMPARE_FN fn;
    int operator()(void* a, void* b) const { return fn(a, b); }
};

struct WithUserDirect {
    void* user;
    SH_COMPARE_PARAM_FN fn;
    int operator()(void* a, void* b) const { return fn(user, a, b); }
};

template <class Cmp>
void sift_down(void** a, long root, long end, const Cmp& cmp) {
    void* value = a[root];
    for (;;) {
        long child = 2 * root + 1;
        if (child >= end)
            break;
        if (child + 1 < end && cmp(a[child], a[child + 1]) < 0)
            ++child;
        if (cmp(value, a[child]) >= 0)
            break;
        a[root] = a[child];
        root = child;
    }
    a[root] = value;
}

template <class Cmp>
void heapsort(void** a, long n, const Cmp& cmp) {
    for (long i = n / 2 - 1; i >= 0; --i)
        sift_down(a, i, n, cmp);
    for (long end = n - 1; end > 0; --end) {
        void* top = a[0];
        a[0] = a[end];
        a[end] = top;
        sift_down(a, 0, end, cmp);
    }
}

constexpr long kInsertionRun = 16;  // runs this short are finished by insertion

template <class Cmp>
void insertion_sort(void** a, long n, const Cmp& cmp) {
    for (long i = 1; i < n; ++i) {
        void* value = a[i];
        long j = i;
        for (; j > 0 && cmp(value, a[j - 1]) < 0; --j)
            a[j] = a[j - 1];
        a[j] = value;
    }
}

void swap(void** a, long i, long j) {
    void* t = a[i];
    a[i] = a[j];
    a[j] = t;
}

// One pass of a partition over a[from, n) by the pivot: each element compared once and swapped
// into place whatever the answer (no branch on the comparator's answer, which on keys in no order
// is a guess missed every other time); the elements the answer puts first gather from `from`.
// Answers where the others begin. Every index stays in [from, n).
template <class Take>
long gather(void** a, long from, long n, const Take& first) {
    long store = from;
    for (long i = from; i < n; ++i) {
        void* x = a[i];
        const long taken = first(x) ? 1 : 0;
        a[i] = a[store];
        a[store] = x;
        store += taken;
    }
    return store;
}

// Quicksort on the median of three, the smaller part first and the larger in the loop; each
// partition costs one level of depth, and a range whose depth is spent is heap-sorted, so the
// time stays n log n whatever the comparator answers. A partition puts the elements below the
// pivot before it; where none is below, the elements equal to it are gathered after it and left
// out, so that many equal keys cost one pass.
template <class Cmp>
void introsort(void** a, long n, const Cmp& cmp) {
    if (!a || n < 2)
        return;
    int depth = 0;
    for (long m = n; m > 1; m >>= 1)
        depth += 2;
    while (n > kInsertionRun) {
        if (depth-- == 0) {
            heapsort(a, n, cmp);
            return;
        }
        long mid = n / 2;
        if (cmp(a[mid], a[0]) < 0)
            swap(a, mid, 0);
        if (cmp(a[n - 1], a[mid]) < 0) {
            swap(a, n - 1, mid);
            if (cmp(a[mid], a[0]) < 0)
                swap(a, mid, 0);
        }
        swap(a, 0, mid);
        void* pivot = a[0];
        // [1, below) below the pivot, then the rest; the pivot goes between them.
        const long below = gather(a, 1, n, [&](void* x) { return cmp(x, pivot) < 0; });
        swap(a, 0, below - 1);
        const long left = below - 1;
        long right = below;
        if (left == 0)
            right = gather(a, below, n, [&](void* x) { return cmp(pivot, x) >= 0; });
        // [0, left) and [right, n): both smaller than the range.
        if (left < n - right) {
            introsort(a, left, cmp);
            a += right;
            n -= right;
        } else {
            introsort(a + right, n - right, cmp);
            n = left;
        }
    }
    insertion_sort(a, n, cmp);
}

template <class Cmp>
long bin_search(const void* key, const void* table, long entry_size, long count, const Cmp& cmp, int* found) {
    if (found)
        *found = 0;
    if (!table || entry_size <= 0 || count <= 0)
        return -1;
    const char* base = static_cast<const char*>(table);
    long lo = 0, hi = count - 1;
    while (lo <= hi) {
        long mid = lo + (hi - lo) / 2;
        int c = cmp(key, base + mid * entry_size);
        if (c == 0) {
            if (found)
                *found = 1;
            return mid;
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return hi;  // the last entry below the key, -1 before the first
}

constexpr long kSimpleSortMinimum = 4;  // shorter arrays stay as they are

// The grouping: the groups in the order of their first elements, each group's elements in their
// order. An element joins the first group whose first element it equals; the group the element
// before it joined is asked first, so rows that come grouped already cost one comparison each
// (an equality that is an equivalence puts an element into one group only, whichever is asked
// first). Elements that start new groups are compared with every group so far.
template <class Cmp>
void simplesort(void** a, long n, const Cmp& cmp) {
    if (!a || n < kSimpleSortMinimum)
        return;
    // Work arrays: each element's group, each group's first element and size, and the result.
    const size_t longs = static_cast<size_t>(n) * sizeof(long);
    long* group_of = static_cast<long*>(QwHeap_malloc(longs));
    long* firsts = static_cast<long*>(QwHeap_malloc(longs));
    long* sizes = static_cast<long*>(QwHeap_malloc(longs));
    void** grouped = static_cast<void**>(QwHeap_malloc(static_cast<size_t>(n) * sizeof(void*)));
    if (group_of && firsts && sizes && grouped) {
        long groups = 0, last = -1;
        for (long k = 0; k < n; ++k) {
            long group = last >= 0 && cmp(a[firsts[last]], a[k]) == 0 ? last : -1;
            for (long g = 0; group < 0 && g < groups; ++g)
                if (g != last && cmp(a[firsts[g]], a[k]) == 0)
                    group = g;
            if (group < 0) {
                group = groups++;
                firsts[group] = k;
                sizes[group] = 0;
            }
            ++sizes[group];
            group_of[k] = last = group;
        }
        // Each group's place in the result, then the elements in their order.
        for (long g = 0, at = 0; g < groups; ++g) {
            const long size = sizes[g];
            sizes[g] = at;
            at += size;
        }
        for (long k = 0; k < n; ++k)
            grouped[sizes[group_of[k]]++] = a[k];
        memcpy(a, grouped, static_cast<size_t>(n) * sizeof(void*));
    }
    // Without memory the array stays unchanged rather than half grouped.
    QwHeap_free(grouped);
    QwHeap_free(sizes);
    QwHeap_free(firsts);
    QwHeap_free(group_of);
}

int stricmp_text(const char* a, const char* b) {
    if (IsDBCS())
        return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b));
    return _stricmp(a, b);
}

}  // namespace

extern "C" {

void QWAPI sh_heapsort(void** array, long count, SH_COMPARE_FN compare) {
    if (compare)
        introsort(array, count, Plain{qw::ProbedCallback<int, void*, void*>(compare)});
}

void QWAPI sh_heapsort_param(void* user, void** array, unsigned short count, SH_COMPARE_PARAM_FN compare) {
    if (compare)
        introsort(array, count, WithUser{user, qw::ProbedCallback<int, void*, void*, void*>(compare)});
}

void QWAPI sh_hugeheapsort_param(void* user, void** array, long count, SH_COMPARE_PARAM_FN compare) {
    if (compare)
        introsort(array, count, WithUser{user, qw::ProbedCallback<int, void*, void*, void*>(compare)});
}

void QWAPI sh_heapsort_direct(void** array, long count, SH_COMPARE_FN compare) {
    if (compare)
        introsort(array, count, PlainDirect{compare});
}

void QWAPI sh_hugeheapsort_param_direct(void* user, void** array, long count, SH_COMPARE_PARAM_FN compare) {
    if (compare)
        introsort(array, count, WithUserDirect{user, compare});
}

void QWAPI sh_simplesort_param(void* user, void** array, unsigned short count, SH_COMPARE_PARAM_FN compare) {
    if (compare)
        simplesort(array, count, WithUser{user, qw::ProbedCallback<int, void*, void*, void*>(compare)});
}

void QWAPI sh_hugesimplesort_param(void* user, void** array, long count, SH_COMPARE_PARAM_FN compare) {
    if (compare)
        simplesort(array, count, WithUser{user, qw::ProbedCallback<int, void*, void*, void*>(compare)});
}

long QWAPI sh_bin_search(const void* key, const void* table, long entry_size, long count,
                         SH_SEARCH_COMPARE_FN compare, int* found) {
    if (!compare) {
        if (found)
            *found = 0;
        return -1;
    }
    return bin_search(key, table, entry_size, count, qw::ProbedCallback<int, const void*, const void*>(compare), found);
}

long QWAPI sh_bin_search_direct(const void* key, const void* table, long entry_size, long count,
                                SH_SEARCH_COMPARE_FN compare, int* found) {
    if (!compare) {
        if (found)
            *found = 0;
        return -1;
    }
    return bin_search(key, table, entry_size, count, compare, found);
}

long QWAPI sh_binary_search(const void* key, const void* table, long entry_size, long count,
                            SH_SEARCH_COMPARE_FN compare) {
    int found = 0;
    long i = sh_bin_search(key, table, entry_size, count, compare, &found);
    return found ? i : -1;
}

long QWAPI shBinSrchi(const char* name, const SH_BINSRCH_ROW* rows, long count) {
    if (!name || !rows || count <= 0)
        return -1;
    long lo = 0, hi = count - 1;
    while (lo <= hi) {
        long mid = lo + (hi - lo) / 2;
        int c = rows[mid].name ? stricmp_text(name, rows[mid].name) : 1;
        if (c == 0)
            return rows[mid].value;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

}  // extern "C"
