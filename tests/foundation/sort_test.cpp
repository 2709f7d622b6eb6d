// Heap sort, the grouping sort and the binary searches, with comparators that see the elements
// themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/foundation.h"

namespace {

int QWAPI by_text(void* a, void* b) { return strcmp(static_cast<char*>(a), static_cast<char*>(b)); }
int QWAPI by_text_user(void* user, void* a, void* b) {
    EXPECT_EQ(user, reinterpret_cast<void*>(0x1234));
    return strcmp(static_cast<char*>(a), static_cast<char*>(b));
}
int QWAPI by_first_char(void*, void* a, void* b) { return *static_cast<char*>(a) - *static_cast<char*>(b); }
// A comparator written cdecl by mistake: the calls survive it.
int __cdecl by_text_cdecl(void* a, void* b) { return strcmp(static_cast<char*>(a), static_cast<char*>(b)); }

std::string join(void** a, long n) {
    std::string s;
    for (long i = 0; i < n; ++i)
        s += static_cast<char*>(a[i]);
    return s;
}

TEST(Sort, HeapSortOrdersPointers) {
    const char* words[] = {"m", "c", "x", "a", "q", "c", "b", "z", "k"};
    std::vector<void*> v;
    for (const char* w : words)
        v.push_back(const_cast<char*>(w));
    sh_heapsort(v.data(), static_cast<long>(v.size()), by_text);
    EXPECT_EQ(join(v.data(), static_cast<long>(v.size())), "abcckmqxz");
    std::vector<void*> w(v.rbegin(), v.rend());
    sh_heapsort_param(reinterpret_cast<void*>(0x1234), w.data(), static_cast<unsigned short>(w.size()), by_text_user);
    EXPECT_EQ(join(w.data(), static_cast<long>(w.size())), "abcckmqxz");
    std::vector<void*> x(v.rbegin(), v.rend());
    sh_heapsort(x.data(), static_cast<long>(x.size()), reinterpret_cast<SH_COMPARE_FN>(reinterpret_cast<void*>(by_text_cdecl)));
    EXPECT_EQ(join(x.data(), static_cast<long>(x.size())), "abcckmqxz");
    void* one = const_cast<char*>(words[0]);
    sh_heapsort(&one, 1, by_text);
    sh_heapsort(nullptr, 0, by_text);
}

TEST(Sort, HugeHeapSortOfManyElements) {
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i)
        texts.push_back(std::to_string((i * 7919) % 20000 + 100000));
    std::vector<void*> v;
    for (auto& t : texts)
        v.push_back(t.data());
    sh_hugeheapsort_param(reinterpret_cast<void*>(0x1234), v.data(), static_cast<long>(v.size()), by_text_user);
    for (size_t i = 1; i < v.size(); ++i)
        ASSERT_LT(strcmp(static_cast<char*>(v[i - 1]), static_cast<char*>(v[i])), 0);
}

// Inputs that drive quicksort into its bad cases: sorted, reversed, all equal, few distinct keys,
// organ pipe, and a "median of three killer" shape. Each element is a text of its number.
std::vector<long> shaped(int shape, long n) {
    std::vector<long> v(n);
    for (long i = 0; i < n; ++i) {
        switch (shape) {
        case 0: v[i] = i; break;
        case 1: v[i] = n - i; break;
        case 2: v[i] = 7; break;
        case 3: v[i] = (i * 7919) % 5; break;
        case 4: v[i] = i < n / 2 ? i : n - i; break;
        default: v[i] = i % 2 ? i : n / 2 + i; break;
        }
    }
    return v;
}

int QWAPI by_number(void* a, void* b) {
    long x = *static_cast<long*>(a), y = *static_cast<long*>(b);
    return x < y ? -1 : x > y;
}
int QWAPI by_number_user(void* user, void* a, void* b) {
    ++*static_cast<long*>(user);
    return by_number(a, b);
}
// The same, declared cdecl by mistake by a caller from outside.
int __cdecl by_number_cdecl(void* a, void* b) { return by_number(a, b); }

bool ascending(const std::vector<void*>& v) {
    for (size_t i = 1; i < v.size(); ++i)
        if (*static_cast<long*>(v[i - 1]) > *static_cast<long*>(v[i]))
            return false;
    return true;
}

TEST(Sort, EveryEntryOrdersEveryShape) {
    const auto wrong = reinterpret_cast<SH_COMPARE_FN>(reinterpret_cast<void*>(by_number_cdecl));
    for (int shape = 0; shape < 6; ++shape) {
        for (long n : {2L, 17L, 1000L, 20001L}) {
            std::vector<long> values = shaped(shape, n);
            std::vector<void*> base;
            for (long& x : values)
                base.push_back(&x);
            std::vector<void*> a = base, b = base, c = base, d = base;
            sh_heapsort(a.data(), n, by_number);
            sh_heapsort(b.data(), n, wrong);  // the stub restores the stack the callee left wrong
            sh_heapsort_direct(c.data(), n, by_number);
            long calls = 0;
            sh_hugeheapsort_param_direct(&calls, d.data(), n, by_number_user);
            EXPECT_TRUE(ascending(a) && ascending(b) && ascending(c) && ascending(d)) << shape << " " << n;
            EXPECT_LT(calls, 4 * n * 16) << shape << " " << n;  // n log n, not n squared
            std::sort(d.begin(), d.end());
            std::sort(base.begin(), base.end());
            EXPECT_EQ(d, base);  // a permutation of the same pointers
        }
    }
}

// Equal keys: each is placed with its equals in one pass of the partition, whatever their number,
// through the checked entries and the direct ones alike; every pointer stays (the order among
// equal keys is free).
TEST(Sort, EqualKeysCostAPassEach) {
    for (long distinct : {1L, 3L}) {
        const long n = 30000;
        std::vector<long> values(n);
        for (long i = 0; i < n; ++i)
            values[i] = (i * 7919) % distinct;
        std::vector<void*> base;
        for (long& x : values)
            base.push_back(&x);
        std::vector<void*> a = base, b = base;
        long calls = 0;
        sh_hugeheapsort_param(&calls, a.data(), n, by_number_user);
        const long checked_calls = calls;
        calls = 0;
        sh_hugeheapsort_param_direct(&calls, b.data(), n, by_number_user);
        EXPECT_TRUE(ascending(a) && ascending(b)) << distinct;
        // Two passes over the range per distinct key, and the medians.
        EXPECT_LT(checked_calls, 3 * n * distinct) << distinct;
        EXPECT_LT(calls, 3 * n * distinct) << distinct;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        std::sort(base.begin(), base.end());
        EXPECT_EQ(a, base);
        EXPECT_EQ(b, base);
    }
}

// A comparator that answers at random: the sort ends, touches nothing outside the array and
// leaves a permutation of it.
int QWAPI coin(void* user, void*, void*) {
    auto* state = static_cast<uint32_t*>(user);
    *state = *state * 1103515245u + 12345u;
    return static_cast<int>((*state >> 16) % 3) - 1;
}

TEST(Sort, InconsistentComparatorLeavesAPermutation) {
    std::vector<long> values(5000);
    std::vector<void*> v(values.size() + 2);
    for (size_t i = 0; i < values.size(); ++i)
        v[i + 1] = &values[i];
    void* guard = reinterpret_cast<void*>(0x5A5A5A5A);
    v.front() = v.back() = guard;
    std::vector<void*> before(v.begin() + 1, v.end() - 1);
    uint32_t state = 1;
    sh_hugeheapsort_param_direct(&state, v.data() + 1, static_cast<long>(values.size()), coin);
    EXPECT_EQ(v.front(), guard);
    EXPECT_EQ(v.back(), guard);
    std::vector<void*> after(v.begin() + 1, v.end() - 1);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

// Comparators of foreign code that break the calling rules, each comparing the longs its two
// words point at (the key with an entry's long for the search): one leaves 1.0 on the x87 stack,
// one zeroes EBX, ESI and EDI, and one does both and leaves its words on the stack (cdecl); the
// last does both with the user's word before the two (stdcall).
extern "C" int QWAPI leaves_x87(void*, void*);
extern "C" int QWAPI breaks_rules_with_user(void*, void*, void*);
extern "C" int QWAPI clobbers_registers(void*, void*);
extern "C" int __cdecl breaks_every_rule(void*, void*);
__asm__(
    ".intel_syntax noprefix\n"
    ".text\n"
    ".globl _leaves_x87@8\n"
    ".globl _clobbers_registers@8\n"
    ".globl _breaks_every_rule\n"
    ".globl _breaks_rules_with_user@12\n"
    "compare_longs:\n"
    "    mov ecx, [esp+8]\n"
    "    mov edx, [esp+12]\n"
    "    mov ecx, [ecx]\n"
    "    mov edx, [edx]\n"
    "    xor eax, eax\n"
    "    cmp ecx, edx\n"
    "    setg al\n"
    "    jge 1f\n"
    "    mov eax, -1\n"
    "1:\n"
    "    ret\n"
    "_leaves_x87@8:\n"
    "    call compare_longs\n"
    "    fld1\n"
    "    ret 8\n"
    "_clobbers_registers@8:\n"
    "    call compare_longs\n"
    "    xor ebx, ebx\n"
    "    xor esi, esi\n"
    "    xor edi, edi\n"
    "    ret 8\n"
    "_breaks_every_rule:\n"
    "    call compare_longs\n"
    "    fld1\n"
    "    xor ebx, ebx\n"
    "    xor esi, esi\n"
    "    xor edi, edi\n"
    "    ret\n"
    "_breaks_rules_with_user@12:\n"
    "    push dword ptr [esp+12]\n"
    "    push dword ptr [esp+12]\n"
    "    call _breaks_every_rule\n"
    "    add esp, 8\n"
    "    ret 12\n"
    ".att_syntax prefix\n");

// 1 + 1 on the x87 stack: 2 while the stack has room, the indefinite integer once it overflowed.
int x87_sum() {
    int sum = 0;
    __asm__ volatile("fld1\n fld1\n faddp\n fistpl %0" : "=m"(sum));
    return sum;
}

TEST(Sort, ForeignComparatorsThatBreakTheCallingRulesLeaveTheCallerSound) {
    const SH_COMPARE_FN comparators[] = {leaves_x87, clobbers_registers,
                                         reinterpret_cast<SH_COMPARE_FN>(reinterpret_cast<void*>(breaks_every_rule))};
    for (SH_COMPARE_FN compare : comparators) {
        std::vector<long> values = shaped(5, 3000);
        std::vector<void*> v;
        for (long& x : values)
            v.push_back(&x);
        std::vector<void*> w(v.rbegin(), v.rend());
        sh_heapsort(v.data(), static_cast<long>(v.size()), compare);
        EXPECT_TRUE(ascending(v));
        EXPECT_EQ(x87_sum(), 2);
        sh_hugeheapsort_param(nullptr, w.data(), static_cast<long>(w.size()), breaks_rules_with_user);
        EXPECT_TRUE(ascending(w));
        EXPECT_EQ(x87_sum(), 2);
        std::vector<long> table;
        for (void* p : v)
            table.push_back(*static_cast<long*>(p));
        table.erase(std::unique(table.begin(), table.end()), table.end());
        const auto search = reinterpret_cast<SH_SEARCH_COMPARE_FN>(reinterpret_cast<void*>(compare));
        for (size_t i = 0; i < table.size(); i += 37) {
            int found = 0;
            EXPECT_EQ(sh_bin_search(&table[i], table.data(), sizeof(long), static_cast<long>(table.size()), search,
                                    &found),
                      static_cast<long>(i));
            EXPECT_EQ(found, 1);
        }
        EXPECT_EQ(x87_sum(), 2);
    }
}

struct GroupCase {
    const char* in;
    const char* out;
};

// Each character is one element; equal characters compare 0.
constexpr GroupCase kGroups[] = {
    {"ABACB", "AABBC"}, {"ABA", "ABA"},       {"ABCA", "AABC"},   {"AAAB", "AAAB"},
    {"BACABCA", "BBAAACC"}, {"ABCD", "ABCD"}, {"ABBA", "AABB"},
};

TEST(Sort, SimpleSortGroupsInOrderOfFirstAppearance) {
    for (const GroupCase& g : kGroups) {
        std::string text = g.in;
        std::vector<std::string> elems;
        for (char ch : text)
            elems.emplace_back(1, ch);
        std::vector<void*> v;
        for (auto& e : elems)
            v.push_back(e.data());
        sh_simplesort_param(nullptr, v.data(), static_cast<unsigned short>(v.size()), by_first_char);
        EXPECT_EQ(join(v.data(), static_cast<long>(v.size())), g.out) << g.in;
        std::vector<void*> h;
        for (auto& e : elems)
            h.push_back(e.data());
        sh_hugesimplesort_param(nullptr, h.data(), static_cast<long>(h.size()), by_first_char);
        EXPECT_EQ(join(h.data(), static_cast<long>(h.size())), g.out) << g.in;
    }
}

// Equal elements keep their order within their group (elements told apart by their second
// character, compared by their first); rows that come grouped already are compared once each with
// the group before them, ungrouped ones with each group so far.
int g_comparisons = 0;
int QWAPI counted_by_first_char(void* user, void* a, void* b) {
    ++g_comparisons;
    return by_first_char(user, a, b);
}

TEST(Sort, SimpleSortKeepsTheOrderWithinAGroupAndAsksTheLastGroupFirst) {
    const struct {
        std::vector<const char*> in;
        const char* out;
        int comparisons;
    } cases[] = {
        {{"B1", "A1", "B2", "C1", "A2", "B3"}, "B1B2B3A1A2C1", 0 + 1 + 2 + 2 + 3 + 2},
        {{"A1", "A2", "A3", "B1", "B2", "C1", "C2", "C3"}, "A1A2A3B1B2C1C2C3", 0 + 1 + 1 + 1 + 1 + 2 + 1 + 1},
    };
    for (const auto& c : cases) {
        std::vector<void*> v;
        for (const char* e : c.in)
            v.push_back(const_cast<char*>(e));
        g_comparisons = 0;
        sh_hugesimplesort_param(nullptr, v.data(), static_cast<long>(v.size()), counted_by_first_char);
        EXPECT_EQ(join(v.data(), static_cast<long>(v.size())), c.out);
        EXPECT_EQ(g_comparisons, c.comparisons) << c.out;
    }
}

int QWAPI int_key(const void* key, const void* entry) {
    return *static_cast<const int*>(key) - *static_cast<const int*>(entry);
}

TEST(Search, BinSearchAnswersMatchOrTheEntryBelow) {
    const int table[] = {10, 20, 30, 40};
    struct {
        int key;
        long index;
        int found;
    } cases[] = {{10, 0, 1}, {40, 3, 1}, {30, 2, 1}, {5, -1, 0}, {25, 1, 0}, {45, 3, 0}};
    for (auto& c : cases) {
        int found = -7;
        EXPECT_EQ(sh_bin_search(&c.key, table, sizeof(int), 4, int_key, &found), c.index) << c.key;
        EXPECT_EQ(found, c.found) << c.key;
        EXPECT_EQ(sh_binary_search(&c.key, table, sizeof(int), 4, int_key), c.found ? c.index : -1);
        found = -7;
        EXPECT_EQ(sh_bin_search_direct(&c.key, table, sizeof(int), 4, int_key, &found), c.index) << c.key;
        EXPECT_EQ(found, c.found) << c.key;
    }
    int k = 1;
    int found = 1;
    EXPECT_EQ(sh_bin_search(&k, table, sizeof(int), 0, int_key, &found), -1);
    EXPECT_EQ(found, 0);
}

TEST(Search, NameTableIsCaseInsensitive) {
    const SH_BINSRCH_ROW rows[] = {
        {"qwm_activate", 0}, {"qwm_clicked", 1}, {"qwm_close", 2}, {"qwm_other", 3}, {"qwm_timer", 4},
    };
    EXPECT_EQ(shBinSrchi("QWM_CLICKED", rows, 5), 1);
    EXPECT_EQ(shBinSrchi("qwm_Timer", rows, 5), 4);
    EXPECT_EQ(shBinSrchi("qwm_activate", rows, 5), 0);
    EXPECT_EQ(shBinSrchi("qwm_missing", rows, 5), -1);
    EXPECT_EQ(shBinSrchi(nullptr, rows, 5), -1);
    EXPECT_EQ(shBinSrchi("qwm_close", rows, 0), -1);
}

}  // namespace
