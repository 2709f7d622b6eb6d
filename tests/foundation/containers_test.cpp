// Lists, hash tables and growable blocks: positions, removal, ordering, uniqueness, and callbacks
// declared more loosely than their type (the calls restore the stack).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/foundation.h"

namespace {

// Each test gets its own context, so a block count read from it holds nothing of another test.
// gtest runs TearDown even after a failed ASSERT has left the body, and qwstg_end then takes
// whatever the test did not delete itself.
class Containers : public ::testing::Test {
protected:
    void SetUp() override { c = qwstg_begin(0); }
    void TearDown() override { qwstg_end(c); }
    qwstg_context* c = nullptr;
};

// Writable arrays convert to void* without a cast. The checks compare their addresses, not their
// text, so a copy holding equal text would fail.
char A[] = "A", B[] = "B", C[] = "C", D[] = "D";

// Joins the data as null-terminated strings, so it suits lists whose data is text; an empty list
// gives an empty string.
std::string walk(shlist* l) {
    std::string s;
    for (shlist_node* n = l->first; n; n = n->next)  // the fields are read directly, as callers do
        s += static_cast<const char*>(n->data);
    return s;
}

// Follows last and prev, which walk never reads; a node linked in with a wrong prev pointer would
// show here alone.
std::string walk_back(shlist* l) {
    std::string s;
    for (shlist_node* n = l->last; n; n = n->prev)
        s += static_cast<const char*>(n->data);
    return s;
}

TEST_F(Containers, ListInsertRemoveAndPosition) {
    shlist* l = shlist_new(c, nullptr);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(shlist_insert(nullptr, A), 0);
    // Both inserts leave their node current, so C goes in behind A and becomes the position that
    // shlist_addbefore works from.
    shlist_insert(l, A);
    shlist_insert(l, C);
    EXPECT_EQ(shlist_get_curr(l), C);  // the new node is current
    shlist_addbefore(l, B);            // before C
    EXPECT_EQ(shlist_get_curr(l), B);
    EXPECT_EQ(walk(l), "ABC");
    EXPECT_EQ(walk_back(l), "CBA");
    EXPECT_EQ(shlist_get_count(l), 3);

    EXPECT_EQ(shlist_get_first(l), A);
    EXPECT_EQ(shlist_get_prev(l), nullptr);  // null before the first; the position stays
    EXPECT_EQ(shlist_get_curr(l), A);
    // Answers B because the failed step back left A current; had the position been lost, there
    // would be no next entry to answer.
    EXPECT_EQ(shlist_get_next(l), B);
    // The handle marks B's node while the position runs to the end and past it, and
    // shlist_set_current brings it back without a walk.
    shlist_node* saved = shlist_get_handle(l);
    EXPECT_EQ(shlist_get_last(l), C);
    EXPECT_EQ(shlist_get_next(l), nullptr);
    shlist_set_current(l, saved);
    EXPECT_EQ(shlist_get_curr(l), B);

    EXPECT_EQ(shlist_remove(l), B);  // the next node becomes current
    EXPECT_EQ(shlist_get_curr(l), C);
    EXPECT_EQ(shlist_remove(l), C);  // none after the last
    EXPECT_EQ(shlist_get_curr(l), nullptr);
    // Removing C left no current node, so a further removal answers null and must leave A in the
    // list.
    EXPECT_EQ(shlist_remove(l), nullptr);
    EXPECT_EQ(walk(l), "A");
    // With one node left both ends must meet; a last pointer not moved back would still name the
    // removed node of C.
    EXPECT_EQ(l->last, l->first);

    // The removals left no position, so one is set first. The update then swaps A's data for D in
    // place, and the insert puts B ahead of that node, giving BD.
    shlist_get_first(l);
    shlist_update(l, D);
    shlist_insert_at_curr(l, B);
    EXPECT_EQ(walk(l), "BD");
    shlist_delete(l);
}

// The five strings come from the same context as the list, so a count of 0 covers strings, nodes
// and list together.
TEST_F(Containers, ListDeleteFreeFreesTheData) {
    qwstg_statistics s;
    shlist* l = shlist_new(c, nullptr);
    for (int i = 0; i < 5; ++i)
        shlist_insert(l, qwstg_strdup(c, "data", nullptr));
    shlist_deleteFree(l);
    qwstg_stat(c, &s);
    EXPECT_EQ(s.used_blocks, 0);
}

// Counts before it compares, so the entry that ends the walk is included: A, B and C make 3, and D
// is not visited.
int QWAPI count_until_c(void* data, void* arg) {
    ++*static_cast<int*>(arg);
    return strcmp(static_cast<const char*>(data), "C") != 0;
}

TEST_F(Containers, ListTraversalStopsAtZero) {
    shlist* l = shlist_new(c, nullptr);
    for (char* s : {A, B, C, D})
        shlist_insert(l, s);
    int visited = 0;
    shlist_traversal(l, &visited, count_until_c);
    EXPECT_EQ(visited, 3);
}

// Ascending order for shlist_sort; strcmp's sign is passed on unchanged.
int QWAPI text_order(void* a, void* b) { return strcmp(static_cast<char*>(a), static_cast<char*>(b)); }
// The variant with a user argument, which comes first. Swapping the operands turns the order
// round, and the counter shows that the argument reached the function.
int QWAPI text_order_desc(void* user, void* a, void* b) {
    ++*static_cast<int*>(user);
    return strcmp(static_cast<char*>(b), static_cast<char*>(a));
}

TEST_F(Containers, ListSortAnswersThePoolArray) {
    shlist* l = shlist_new(c, nullptr);
    for (char* s : {C, A, D, B})
        shlist_insert(l, s);
    // The array holds the data pointers in sorted order, so entries 0 and 3 of four are A and D.
    // It belongs to the caller, who frees it through the list's context.
    void** sorted = shlist_sort(l, text_order, 0);
    ASSERT_NE(sorted, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(sorted[0])) + static_cast<char*>(sorted[3]), "AD");
    EXPECT_EQ(walk(l), "CADB");  // reorder 0 leaves the nodes
    qwstg_fee(c, sorted);
    // With reorder 1 the list itself is rearranged as well, but the array is still handed out and
    // has to be freed.
    qwstg_fee(c, shlist_sort(l, text_order, 1));
    EXPECT_EQ(walk(l), "ABCD");
    int calls = 0;
    // This form has no reorder argument and rearranges the list, as the walk after it shows.
    qwstg_fee(c, shlist_sort_param(l, &calls, text_order_desc));
    EXPECT_EQ(walk(l), "DCBA");
    EXPECT_GT(calls, 0);
    // An empty list yields no array, so there is nothing to free.
    EXPECT_EQ(shlist_sort(shlist_new(c, nullptr), text_order, 1), nullptr);
}

// The id tells apart entries that share a name. The name is borrowed, so its text must outlive the
// table that reads it.
struct Named {
    int id;
    const char* name;
};

const char* QWAPI name_key(void* entry, void*) { return static_cast<Named*>(entry)->name; }
// A key function declared with the entry alone, as some callers write it.
const char* QWAPI name_key_one(void* entry) { return static_cast<Named*>(entry)->name; }
// The static string keeps the returned pointer valid after the return, but the next call
// overwrites it. A table that kept the pointer as an entry's key would later read another entry's
// key.
const char* QWAPI prefixed_key(void* entry, void* user) {
    static std::string k;
    k = std::string(static_cast<const char*>(user)) + static_cast<Named*>(entry)->name;
    return k.c_str();
}

// Insert answers 1 for a stored entry and 2 for a refused one. The refused entry leaves the first
// in place, so the count stays 1.
TEST_F(Containers, HashUniqueRefusesTheSecondKey) {
    shhash* h = shhash_new(17, name_key, 1, 0, c, nullptr);
    Named first{1, "k"}, second{2, "k"};
    EXPECT_EQ(shhash_insert(h, &first), 1);
    EXPECT_EQ(shhash_insert(h, &second), 2);
    EXPECT_EQ(shhash_search(h, "k"), &first);
    EXPECT_EQ(shhash_search_unique(h, "k"), &first);
    EXPECT_EQ(shhash_search(h, "K"), nullptr);  // exact keys
    EXPECT_EQ(shhash_search(nullptr, "k"), nullptr);
    EXPECT_EQ(shhash_get_count(h), 1);
    shhash_delete(h);
}

TEST_F(Containers, HashDuplicatesSearchNextAndRemove) {
    // name_key_one has one parameter where name_key has two, so the types do not match and the
    // pointer goes through void*.
    shhash* h = shhash_new(3, reinterpret_cast<SHHASH_KEY_FN>(reinterpret_cast<void*>(name_key_one)), 0, 0, c, nullptr);
    // Entries 0, 2 and 3 share the name x, which gives searchNext two more matches after the
    // first.
    Named e[] = {{1, "x"}, {2, "y"}, {3, "x"}, {4, "x"}, {5, "z"}};
    for (Named& n : e)
        ASSERT_EQ(shhash_insert(h, &n), 1);
    EXPECT_EQ(shhash_search(h, "x"), &e[0]);
    EXPECT_EQ(shhash_searchNext(h), &e[2]);
    // Removes the entry found last, e[2], not the first match of the search. That uses up the
    // position, so the next call finds nothing to remove.
    EXPECT_EQ(shhash_remove(h), &e[2]);
    EXPECT_EQ(shhash_remove(h), nullptr);  // nothing found since
    EXPECT_EQ(shhash_search(h, "x"), &e[0]);
    // With e[2] gone, the step after e[0] must land on e[3].
    EXPECT_EQ(shhash_searchNext(h), &e[3]);
    EXPECT_EQ(shhash_searchNext(h), nullptr);
    // The order of the walk is not checked here. The sum of the ids, 12, shows that it was entry 3
    // that went, which the count of 4 alone would not.
    int seen = 0, ids = 0;
    for (void* p = shhash_get_first(h); p; p = shhash_get_next(h)) {
        ++seen;
        ids += static_cast<Named*>(p)->id;
    }
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(ids, 1 + 2 + 4 + 5);
    shhash_delete(h);
}

TEST_F(Containers, HashRemoveWhileIterating) {
    shhash* h = shhash_new(2, name_key, 0, 0, c, nullptr);
    Named e[] = {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}};
    for (Named& n : e)
        shhash_insert(h, &n);
    int visited = 0;
    // Entries 1, 3 and 5 are removed while they are the current one. Five visits prove that a
    // removal neither skips the following entry nor ends the walk; 2 and 4 remain.
    for (void* p = shhash_get_first(h); p; p = shhash_get_next(h)) {
        ++visited;
        if (static_cast<Named*>(p)->id % 2) {
            EXPECT_EQ(shhash_remove(h), p);
        }
    }
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(shhash_get_count(h), 2);
    EXPECT_EQ(shhash_search(h, "b"), &e[1]);
    EXPECT_EQ(shhash_search(h, "c"), nullptr);
}

// Without a key function the entry pointer is itself read as the key text. k1 and k3 are separate
// arrays with equal text, so refusing k3 shows that contents are compared, not addresses.
TEST_F(Containers, HashWithoutKeyFunctionKeysOnTheEntryText) {
    shhash* h = shhash_new(8, nullptr, 1, 0, c, nullptr);
    char k1[] = "alpha", k2[] = "beta", k3[] = "alpha";
    EXPECT_EQ(shhash_insert(h, k1), 1);
    EXPECT_EQ(shhash_insert(h, k2), 1);
    EXPECT_EQ(shhash_insert(h, k3), 2);
    EXPECT_EQ(shhash_search(h, "alpha"), k1);
}

// Adds the id before it decides, so the entry with id 99 still counts although it ends the walk.
int QWAPI sum_ids(void* entry, void* arg) {
    *static_cast<int*>(arg) += static_cast<Named*>(entry)->id;
    return static_cast<Named*>(entry)->id != 99;
}

TEST_F(Containers, HashArgumentAndTraversal) {
    char prefix[] = "p.";
    // The last argument reaches prefixed_key as its user pointer, so the keys are "p.a" and "p.b"
    // and a bare "b" matches none.
    shhash* h = shhash_new_arg(1, prefixed_key, 1, 0, c, nullptr, prefix);  // one chain: insertion order
    Named a{3, "a"}, b{4, "b"};
    shhash_insert(h, &a);
    shhash_insert(h, &b);
    EXPECT_EQ(shhash_search(h, "p.b"), &b);
    EXPECT_EQ(shhash_search(h, "b"), nullptr);
    int sum = 0;
    shhash_traversal(h, &sum, sum_ids);
    EXPECT_EQ(sum, 7);
    Named stop{99, "s"};
    shhash_insert(h, &stop);
    // Had the walk gone on, this id would raise the sum from 106 to 1106.
    Named after{1000, "t"};
    shhash_insert(h, &after);
    sum = 0;
    shhash_traversal(h, &sum, sum_ids);
    EXPECT_EQ(sum, 3 + 4 + 99);  // the walk ended at the entry that answered 0
    shhash_delete(h);
}

// A table made small grows while it fills: every entry stays findable, namesakes keep their
// order, iteration walks every entry once in insertion order, and removing while iterating still
// answers the entry after the removed one.
TEST_F(Containers, HashGrowsFromThirtyOneBucketsToAMillionEntries) {
    constexpr int kEntries = 1000000;
    // Sized once and not resized afterwards: the table holds pointers to these characters, and a
    // short string may keep them inside the string object, so moving the strings would break the
    // entries.
    std::vector<std::string> keys(kEntries);
    for (int i = 0; i < kEntries; ++i)
        keys[i] = "key" + std::to_string(i);
    shhash* h = shhash_new(31, nullptr, 0, 0, c, nullptr);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < kEntries; ++i)
        ASSERT_EQ(shhash_insert(h, keys[i].data()), 1) << i;
    // An array of its own with the text of keys[17]. The table is not unique, so it is accepted
    // and the count becomes 1000001.
    char again[] = "key17";  // a namesake entered last
    ASSERT_EQ(shhash_insert(h, again), 1);
    EXPECT_EQ(shhash_get_count(h), kEntries + 1);

    // Mismatches are summed and checked once, so a broken table gives one failure and not a
    // million.
    int missing = 0;
    for (int i = 0; i < kEntries; ++i)
        missing += shhash_search(h, keys[i].c_str()) != keys[i].data();
    EXPECT_EQ(missing, 0);
    // The keys run from key0 to key999999, so this is the first number not entered.
    EXPECT_EQ(shhash_search(h, "key1000000"), nullptr);
    EXPECT_EQ(shhash_search(h, "key17"), keys[17].data());
    EXPECT_EQ(shhash_searchNext(h), again);
    EXPECT_EQ(shhash_searchNext(h), nullptr);

    // The counter rises in the loop's step, so inside the body it is the index of p; index 1000000
    // must be the namesake entered last.
    int out_of_order = 0, seen = 0;
    for (void* p = shhash_get_first(h); p; p = shhash_get_next(h), ++seen)
        out_of_order += seen < kEntries ? p != keys[seen].data() : p != again;
    EXPECT_EQ(seen, kEntries + 1);
    EXPECT_EQ(out_of_order, 0);

    // A search also sets the position that remove and get_next use, so the walk can go on from the
    // middle of the table.
    EXPECT_EQ(shhash_search(h, "key500000"), keys[500000].data());
    EXPECT_EQ(shhash_remove(h), keys[500000].data());
    EXPECT_EQ(shhash_get_next(h), keys[500001].data());
    EXPECT_EQ(shhash_search(h, "key500000"), nullptr);
    EXPECT_EQ(shhash_get_count(h), kEntries);
    shhash_delete(h);
}

// Growth of a unique table keeps refusing duplicates of entries that moved to other buckets.
TEST_F(Containers, HashUniqueKeysSurviveGrowth) {
    shhash* h = shhash_new(1, name_key, 1, 0, c, nullptr);
    // All names are in place before a pointer to one is taken, since a growing vector moves its
    // strings.
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back("n" + std::to_string(i));
    // Both vectors are filled before the address of an element goes into the table, for the same
    // reason: push_back may move the elements.
    std::vector<Named> first, second;
    for (int i = 0; i < 200; ++i) {
        first.push_back({i, names[i].c_str()});
        second.push_back({1000 + i, names[i].c_str()});
    }
    for (Named& n : first)
        ASSERT_EQ(shhash_insert(h, &n), 1);
    for (Named& n : second)
        EXPECT_EQ(shhash_insert(h, &n), 2) << n.name;
    EXPECT_EQ(shhash_get_count(h), 200);
    // Comparing addresses shows that the first entry was kept, not merely one of the same name.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(shhash_search_unique(h, names[i].c_str()), &first[i]);
    shhash_delete(h);
}

TEST_F(Containers, GrowableBlockGrowsToIndexPlusStep) {
    sh_grwblk* g = sh_new_grwblk(c, 4, sizeof(int), nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->count, 0);
    int v = 7;
    // Answers the index the item was given, 0 in an empty block.
    EXPECT_EQ(sh_add_to_grwblk(c, g, &v, nullptr), 0);
    EXPECT_EQ(g->capacity, 4);  // 0 + step
    v = 9;
    // Setting past the end grows the block: 10 + 4 gives the capacity 14, and the count becomes 10
    // + 1.
    EXPECT_EQ(sh_set_grwblk_item(c, g, 10, &v, nullptr), 1);
    EXPECT_EQ(g->capacity, 14);
    EXPECT_EQ(g->count, 11);
    v = 8;
    sh_set_grwblk_item(c, g, 5, &v, nullptr);
    EXPECT_EQ(g->count, 11);  // max(count, index + 1)
    // Appends at the old count, 11, not after the item set last; 12 items fit in 14, so no growth
    // is needed.
    EXPECT_EQ(sh_add_to_grwblk(c, g, &v, nullptr), 11);
    // Read after the last growth, as growing may move the items.
    int* items = static_cast<int*>(g->items);
    EXPECT_EQ(items[0], 7);
    EXPECT_EQ(items[5], 8);
    EXPECT_EQ(items[10], 9);
    // Indexes that cannot be held are refused with 0: a negative one, and one where adding the
    // step would pass the range of a 32-bit int. The count stays 12.
    EXPECT_EQ(sh_set_grwblk_item(c, g, -1, &v, nullptr), 0);
    EXPECT_EQ(sh_set_grwblk_item(c, g, 0x7FFFFFFF, &v, nullptr), 0);
    long count = 0;
    // Closing hands the items to the caller, who frees them. The block count of 0 at the end shows
    // that the record g did not stay behind.
    int* handed = static_cast<int*>(sh_grwblk_close(c, g, &count));
    EXPECT_EQ(count, 12);
    EXPECT_EQ(handed[10], 9);
    qwstg_fee(c, handed);

    sh_grwblk local;
    // A record on the stack has no items until the first add, and only those items need freeing.
    // With an item size of 3 the text is stored without its terminator.
    sh_grwblk_init(&local, 2, 3);
    EXPECT_EQ(local.items, nullptr);
    EXPECT_EQ(local.item_size, 3);
    EXPECT_EQ(sh_add_to_grwblk(c, &local, "abc", nullptr), 0);
    EXPECT_EQ(memcmp(local.items, "abc", 3), 0);
    qwstg_fee(c, local.items);
    qwstg_statistics s;
    qwstg_stat(c, &s);
    EXPECT_EQ(s.used_blocks, 0);
}

}  // namespace
