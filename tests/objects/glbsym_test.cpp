// Global symbol tables: records as declared (flags, words, names in the group's pool), search by
// kind and name without regard to case, walking and copying, the 12-byte stored form, the
// widened 10-byte form of old entries, and damaged tables refused.
#include "tests/objects/fixture.h"

namespace {

using objtest::Bytes;
using objtest::put16;
using objtest::put32;

// Each test starts from one group holding a class, a variable and a function record, at indices 0,
// 1 and 2. Names go into the group's constant pool and records keep only offsets, so the table and
// its pool have to be used together. The tests add to these records, search and copy them, or send
// them through ob_write and the read buffer and compare the result byte by byte. Several expected
// offsets and counts depend on the three declarations and their order.
class GlobalSymbols : public objtest::SessionTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because new_group allocates from the storage and
        // session it creates.
        SessionTest::SetUp();
        // The last class argument is split: its high word, 0x8002, becomes word_b, while the low
        // word 0x0005 appears nowhere in the record. Group id 0xFFFF leaves the class unresolved.
        g = new_group(2);
        // A class declared here, a variable declared here and bound, a function referred to.
        EXPECT_EQ(ob_add_glbsym_class(s, g, "w_Main", OB_GLBSYM_DECLARATION, 2, 0xFFFF, 0x8001, 0x80020005), 0);
        EXPECT_EQ(ob_add_glbsym_var(s, g, "gv_count", OB_GLBSYM_DECLARATION, 0, 3, 0xC000, 7), 1);
        EXPECT_EQ(ob_add_glbsym_func(s, g, "f_sum", OB_GLBSYM_REFERENCE, 1, 4, 0x8003, 9), 2);
    }
    OB_GROUP* g = nullptr;
};

TEST_F(GlobalSymbols, RecordsHoldWhatWasDeclared)
{
    // The flags word packs the kind in its low bits, the mark from bit 3, the resolved bit 0x20
    // and the level from bit 7. For w_Main that is 1 + (1 << 3) + (2 << 7) = 0x0109; for f_sum it
    // is 2 + 0x20 + (1 << 7) = 0x00A2. The two resolved records are those with a group id other
    // than 0xFFFF.
    struct Want {
        const char* name;
        unsigned short group_id, word_a, word_b, flags;
        unsigned kind, mark, level;
        bool resolved;
    } want[] = {
        {"w_Main", 0xFFFF, 0x8001, 0x8002, 0x0109, OB_GLBSYM_CLASS, 1, 2, false},
        {"gv_count", 3, 0xC000, 7, 0x0028, OB_GLBSYM_VARIABLE, 1, 0, true},
        {"f_sum", 4, 0x8003, 9, 0x00A2, OB_GLBSYM_FUNCTION, 0, 1, true},
    };
    // The loop below indexes three records, so a wrong count has to stop the test here.
    ASSERT_EQ(g->glbsym->count, 3u);
    for (unsigned i = 0; i < 3; ++i) {
        const OB_GLBSYM& r = g->glbsym->records[i];
        const Want& w = want[i];
        EXPECT_STREQ(ob_conpool_text(g->conpool, r.name), w.name);
        EXPECT_EQ(r.group_id, w.group_id) << w.name;
        EXPECT_EQ(r.word_a, w.word_a) << w.name;
        EXPECT_EQ(r.word_b, w.word_b) << w.name;
        EXPECT_EQ(r.flags, w.flags) << w.name;
        EXPECT_EQ(ob_glbsym_kind(r), w.kind) << w.name;
        EXPECT_EQ(ob_glbsym_mark(r), w.mark) << w.name;
        EXPECT_EQ(ob_glbsym_level(r), w.level) << w.name;
        EXPECT_EQ(ob_glbsym_resolved(r), w.resolved) << w.name;
    }
    EXPECT_EQ(g->glbsym->records[0].name, 8u) << "names go into the group's own pool";
    // A second symbol of the same name shares the stored text.
    EXPECT_EQ(ob_add_glbsym_var(s, g, "w_Main", OB_GLBSYM_REFERENCE, 0, 0xFFFF, 0xC000, 0xFFFF), 3);
    EXPECT_EQ(g->glbsym->records[3].name, 8u);
}

TEST_F(GlobalSymbols, FoundByKindAndNameWithoutRegardToCase)
{
    EXPECT_EQ(ob_glbsym_decl_search(s, g, "W_MAIN", OB_GLBSYM_CLASS), &g->glbsym->records[0]);
    EXPECT_EQ(ob_glbsym_decl_search(s, g, "GV_Count", OB_GLBSYM_VARIABLE), &g->glbsym->records[1]);
    EXPECT_EQ(ob_glbsym_decl_search(s, g, "f_sum", OB_GLBSYM_FUNCTION), &g->glbsym->records[2])
        << "whatever its reference mark";
    EXPECT_EQ(ob_glbsym_decl_search(s, g, "w_main", OB_GLBSYM_VARIABLE), nullptr) << "other kind";
    EXPECT_EQ(ob_glbsym_decl_search(s, g, "w_mai", OB_GLBSYM_CLASS), nullptr);
    EXPECT_EQ(ob_glbsym_decl_search(s, g, nullptr, OB_GLBSYM_CLASS), nullptr);
    // The first of two records of the name and kind answers.
    ob_add_glbsym_class(s, g, "W_MAIN", OB_GLBSYM_REFERENCE, 0, 5, 0, 0x80010005);
    EXPECT_EQ(ob_glbsym_decl_search(s, g, "w_main", OB_GLBSYM_CLASS), &g->glbsym->records[0]);
}

TEST_F(GlobalSymbols, RefusedDeclarationsAddNothing)
{
    // The class declarer reports refusal as 0xFFFF, the variable and function declarers as -1; a
    // caller has to test for the right one.
    EXPECT_EQ(ob_add_glbsym_class(s, g, nullptr, 1, 2, 0xFFFF, 0, 0), 0xFFFF);
    EXPECT_EQ(ob_add_glbsym_var(s, g, "a", 4, 0, 0xFFFF, 0, 0), -1) << "mark has two bits";
    EXPECT_EQ(ob_add_glbsym_func(s, g, "a", 0, 8, 0xFFFF, 0, 0), -1) << "level has three bits";
    EXPECT_EQ(ob_add_glbsym_var(s, nullptr, "a", 1, 0, 0xFFFF, 0, 0), -1);
    // A full pool refuses the name.
    Bytes fill(OB_CONPOOL_MAX_DATA - g->conpool->size, 1);
    ASSERT_NE(ob_add_const_data(s, g->conpool, fill.data(), OB_MAP_ARRAY_DATA, 1,
                                static_cast<unsigned long>(fill.size())), 0xFFFFu);
    EXPECT_EQ(ob_add_glbsym_class(s, g, "w_other", 1, 2, 0xFFFF, 0, 0), 0xFFFF);
    // Still the three records of SetUp: a refused declaration leaves no half-made record behind,
    // even when the refusal comes from storing the name.
    EXPECT_EQ(g->glbsym->count, 3u);
}

TEST_F(GlobalSymbols, GlobalVariablesOfAClass)
{
    // gv_count is of class 0xC000 (none); declare two of class 0x8005, one only referred to,
    // and one shared (declaration index 0xFFFF).
    ob_add_glbsym_var(s, g, "gv_a", OB_GLBSYM_DECLARATION, 0, 2, 0x8005, 4);
    ob_add_glbsym_var(s, g, "gv_ref", OB_GLBSYM_REFERENCE, 0, 6, 0x8005, 1);
    ob_add_glbsym_var(s, g, "sv_shared", OB_GLBSYM_DECLARATION, 0, 2, 0x8005, 0xFFFF);
    ob_add_glbsym_var(s, g, "gv_b", OB_GLBSYM_DECLARATION, 0, 2, 0x8005, 5);
    // The odd start value shows that the call sets the count itself, both when it finds rows and
    // when it finds none.
    unsigned long count = 99;
    // A row needs a variable record that is a declaration, has the class in word_a and has a
    // word_b other than 0xFFFF. That keeps gv_a and gv_b, in table order; gv_ref fails on its mark
    // and sv_shared on its index.
    OB_GLBVAR_ROW* rows = ob_glbvars_of_class(s, g, 0x8005, &count);
    ASSERT_EQ(count, 2u);
    ASSERT_NE(rows, nullptr);
    EXPECT_STREQ(rows[0].name, "gv_a");
    EXPECT_EQ(rows[0].group_id, 2);
    EXPECT_EQ(rows[0].index, 4);
    EXPECT_EQ(rows[0].type, 0x8005);
    EXPECT_STREQ(rows[1].name, "gv_b");
    EXPECT_EQ(rows[1].index, 5);
    ob_free_memory(s, rows);
    // No match gives a null pointer and a count of 0, so there is no block to free.
    EXPECT_EQ(ob_glbvars_of_class(s, g, 0x8009, &count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(GlobalSymbols, WalkedAndCopied)
{
    // The cursor is the index of the next record. It starts at 0, moves past each record returned
    // and stays at 3 once the walk answers null.
    unsigned long cursor = 0;
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(ob_next_glbsym_ref(s, g->glbsym, &cursor), &g->glbsym->records[i]);
    EXPECT_EQ(ob_next_glbsym_ref(s, g->glbsym, &cursor), nullptr);
    EXPECT_EQ(cursor, 3u);

    OB_GLBSYM_TABLE* copy = ob_dup_glbsym_table(s, g->glbsym, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->count, 3u);
    EXPECT_EQ(memcmp(copy->records, g->glbsym->records, 3 * sizeof(OB_GLBSYM)), 0);
    // Changing the copy and then reading the source shows that the two tables do not share their
    // record array.
    copy->records[1].word_b = 0xFFFF;
    EXPECT_EQ(g->glbsym->records[1].word_b, 7) << "the copy is a copy";
    ob_del_glbsym(s, copy);
}

TEST_F(GlobalSymbols, StoredFormIsTheCountThenTwelveByteRecords)
{
    catch_writes();
    ASSERT_EQ(ob_glbsym_write(s, g->glbsym), 0);
    Bytes want;
    put16(want, 3);
    // One record is a 4-byte name offset and four 2-byte words, 12 bytes; with the count the table
    // takes 2 + 3 * 12 = 38. Offsets include the terminating zeros: 8, then 8 + 7 = 15 after
    // "w_Main", then 15 + 9 = 24 after "gv_count".
    put32(want, 8), put16(want, 0xFFFF), put16(want, 0x8001), put16(want, 0x8002), put16(want, 0x0109);
    put32(want, 15), put16(want, 3), put16(want, 0xC000), put16(want, 7), put16(want, 0x0028);
    put32(want, 24), put16(want, 4), put16(want, 0x8003), put16(want, 9), put16(want, 0x00A2);
    EXPECT_EQ(written, want);

    load_entry(written);
    OB_GLBSYM_TABLE* t = ob_glbsym_read(s, OB_FORMAT_VERSION, nullptr);
    ASSERT_NE(t, nullptr);
    // The reader has to stop exactly at the end of the table, neither short of it nor past it.
    EXPECT_EQ(s->read_pos, s->read_len);
    ASSERT_EQ(t->count, 3u);
    EXPECT_EQ(memcmp(t->records, g->glbsym->records, 3 * sizeof(OB_GLBSYM)), 0);
    EXPECT_EQ(ob_glbsym_check(t, g->conpool), 1);
    ob_del_glbsym(s, t);
}

TEST_F(GlobalSymbols, OldEntriesAreWidenedFromTenBytes)
{
    Bytes old;
    put16(old, 1);
    // The old form differs in the name offset, which takes 2 bytes instead of 4. The values are
    // those of w_Main from SetUp, so the widened record must equal record 0 bit for bit.
    put16(old, 8), put16(old, 0xFFFF), put16(old, 0x8001), put16(old, 0x8002), put16(old, 0x0109);
    load_entry(old);
    OB_GLBSYM_TABLE* t = ob_glbsym_read(s, 0x00030002, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count, 1u);
    EXPECT_EQ(memcmp(&t->records[0], &g->glbsym->records[0], sizeof(OB_GLBSYM)), 0);
    ob_del_glbsym(s, t);

    // Loading again puts read_pos back to 0, so the null below comes from the version and not from
    // an entry already read to its end.
    load_entry(old);
    EXPECT_EQ(ob_glbsym_read(s, 0x0000FFFF, nullptr), nullptr) << "versions up to 0xFFFF are refused";
}

TEST_F(GlobalSymbols, DamagedTablesAreRefused)
{
    // The count promises two records, 24 bytes, but only one of 12 bytes follows.
    Bytes count_only = {2, 0};
    put32(count_only, 8), put16(count_only, 0), put16(count_only, 0), put16(count_only, 0), put16(count_only, 1);
    Bytes bad_kind = {1, 0};
    // The last word is the flags word; its low bits give kind 5, which the reader refuses.
    put32(bad_kind, 8), put16(bad_kind, 0), put16(bad_kind, 0), put16(bad_kind, 0), put16(bad_kind, 5);
    struct Case {
        const char* what;
        Bytes stored;
    } cases[] = {
        {"no count", {7}},
        {"count beyond the entry", count_only},
        {"unknown declaration kind", bad_kind},
    };
    for (const Case& c : cases) {
        load_entry(c.stored);
        EXPECT_EQ(ob_glbsym_read(s, OB_FORMAT_VERSION, nullptr), nullptr) << c.what;
    }

    // Names are checked against the pool read with the table.
    struct Name {
        unsigned long offset;
        // The three names end at offset 24 + 6 = 30, so 31 lies outside the pool's data.
        // 0x80000008 passes because the top bit is not counted as part of the offset, which leaves
        // 8.
        int sound;
    } names[] = {{8, 1}, {0x80000008, 1}, {31, 0}, {0x7FFFFFFF, 0}};
    for (const Name& n : names) {
        g->glbsym->records[0].name = n.offset;
        EXPECT_EQ(ob_glbsym_check(g->glbsym, g->conpool), n.sound) << std::hex << n.offset;
    }
}

}  // namespace
