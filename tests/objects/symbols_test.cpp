// Symbol blocks: lookup growth, declaring and referencing names (case, duplicates, strict
// declaration, deletion), the symbol table built on first lookup, variables and arrays, and the
// stored form against the test library builder's bytes and damaged blocks.
#include "tests/objects/fixture.h"

#include "objects/instances/symbols.h"
#include "tests/support/qwlib/types_model.h"

namespace objtest {
namespace {

class SymbolBlock : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        memset(&block, 0, sizeof block);
        ASSERT_EQ(ob_symblock_init(s, &block, 8, 8, 50, nullptr), 1);
    }
    void TearDown() override
    {
        ob_symblock_free(s, &block);
        SessionTest::TearDown();
    }
    unsigned short declare(const char* name, unsigned long* status = nullptr)
    {
        unsigned long local = 99;
        return ob_looksym_declare(s, &block, name, status ? status : &local);
    }
    OB_SYMBLOCK block;
};

TEST_F(SymbolBlock, LookupGrowsByItsStep)
{
    EXPECT_EQ(block.lookup->capacity, 0u);
    EXPECT_EQ(block.lookup->entries, nullptr);
    EXPECT_EQ(declare("a0"), 0);
    EXPECT_EQ(block.lookup->allocated, 160);
    EXPECT_EQ(block.lookup->capacity, 8u);
    for (char c = '1'; c <= '7'; ++c)
        declare(std::string("a").append(1, c).c_str());
    EXPECT_EQ(block.lookup->capacity, 8u);
    EXPECT_EQ(declare("a8"), 8);
    EXPECT_EQ(block.lookup->capacity, 16u);
    EXPECT_EQ(block.lookup->allocated, 320);
    EXPECT_EQ(block.lookup->used, 9u);
    // A fresh entry: declared flag alone, no bounds, no type, its name in the block's pool.
    const OB_LOOKUP_ENTRY& e = block.lookup->entries[8];
    EXPECT_EQ(e.flags, OB_ENTRY_DECLARED);
    EXPECT_EQ(e.bounds, OB_LOOKUP_NO_BOUNDS);
    EXPECT_EQ(e.type, OB_NO_CLASS);
    EXPECT_STREQ(ob_lookup_entry_name(block.lookup, e), "a8");
}

TEST_F(SymbolBlock, NamesCompareWithoutCaseAndDuplicatesStepThrough)
{
    unsigned long status = 99;
    EXPECT_EQ(declare("Alpha", &status), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(declare("ALPHA", &status), 0) << "a second declaration answers the first entry";
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(ob_looksym_reference(s, &block, "alpha"), 0);
    EXPECT_EQ(ob_looksym_reference(s, &block, "beta"), OB_NO_INDEX);

    EXPECT_EQ(ob_looksym_dup_declare(s, &block, "alpha", &status), 1);
    EXPECT_EQ(status, 0u);
    s->mode = OB_MODE_BUILD;  // a mode that steps through namesakes
    EXPECT_EQ(ob_looksym_reference(s, &block, "alpha"), 0);
    EXPECT_EQ(ob_looksym_next_reference(s, &block, "alpha"), 1);
    EXPECT_EQ(ob_looksym_next_reference(s, &block, "alpha"), OB_NO_INDEX);

    s->strict_declaration = 1;
    EXPECT_EQ(declare("alpha", &status), OB_NO_INDEX);
    EXPECT_EQ(status, static_cast<unsigned long>(OB_SYM_DUPLICATE));
}

TEST_F(SymbolBlock, DeletedEntryKeepsItsIndexAndName)
{
    declare("first");
    declare("second");
    const unsigned long name = block.lookup->entries[1].name;
    ob_looksym_delete(s, &block, 1);
    EXPECT_EQ(ob_looksym_reference(s, &block, "second"), OB_NO_INDEX);
    EXPECT_EQ(block.lookup->used, 2u);
    EXPECT_EQ(block.lookup->entries[1].name, name);
    EXPECT_EQ(block.lookup->entries[1].flags & OB_ENTRY_DECLARED, 0);
    EXPECT_EQ(declare("third"), 2) << "the deleted index is not given again";
}

TEST_F(SymbolBlock, RenameMovesTheNameAndRefusesAnUndeclaredOne)
{
    declare("old");
    EXPECT_EQ(ob_looksym_rename(s, &block, "old", "New"), static_cast<unsigned long>(OB_SYM_OK));
    EXPECT_EQ(ob_looksym_reference(s, &block, "old"), OB_NO_INDEX);
    EXPECT_EQ(ob_looksym_reference(s, &block, "new"), 0);
    EXPECT_STREQ(ob_lookup_entry_name(block.lookup, block.lookup->entries[0]), "New");
    EXPECT_EQ(ob_looksym_rename(s, &block, "absent", "x"), static_cast<unsigned long>(OB_SYM_NO_TABLE));
}

TEST_F(SymbolBlock, LookupRefusesTheEntryBeyondItsLengthWord)
{
    char name[16];
    for (unsigned i = 0; i < OB_LOOKUP_MAX_ENTRIES; ++i) {
        sprintf(name, "v%u", i);
        ASSERT_EQ(declare(name), i);
    }
    unsigned long status = 99;
    EXPECT_EQ(declare("one_more", &status), OB_NO_INDEX);
    EXPECT_EQ(status, static_cast<unsigned long>(OB_SYM_POOL_REFUSED));
    EXPECT_EQ(block.lookup->used, OB_LOOKUP_MAX_ENTRIES);
}

TEST_F(SymbolBlock, VariablesAndArrays)
{
    unsigned long status = 99;
    EXPECT_EQ(ob_var_declare(s, &block, "li_count", 0x1C00, 7, 2, &status), 0);
    EXPECT_EQ(status, static_cast<unsigned long>(OB_VAR_OK));
    EXPECT_EQ(ob_var_declare(s, &block, "ii_flag", 0x0400, 0, 1, &status), 1);
    EXPECT_EQ(block.lookup->entries[1].data, 0u) << "style 1 starts at 0";
    EXPECT_EQ(ob_var_declare(s, &block, "ii_init", 0x0000, 0, 1, &status), 2);
    EXPECT_EQ(block.lookup->entries[2].data, 0xFFFFu) << "style 0 starts at 0xFFFF";
    unsigned short type = 0, flags = 0;
    EXPECT_EQ(ob_var_reference(s, &block, "LI_COUNT", &type, &flags), 0);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(flags, 0x1C00);
    EXPECT_EQ(block.lookup->entries[0].decl, 7);

    // int ai[1 TO 10]: the descriptor keeps the flags without the array bit; the entry takes style 3.
    unsigned char bounds[12] = {1, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0};
    EXPECT_EQ(ob_array_declare(s, &block, "ai", 0x2400 | 0x1000, 3, 1, bounds, &status), 3);
    const OB_LOOKUP_ENTRY& e = block.lookup->entries[3];
    EXPECT_EQ(e.flags, 0x2400 | 0x0C00);
    EXPECT_EQ(e.type, 1);
    ASSERT_NE(e.bounds, OB_LOOKUP_NO_BOUNDS);
    const unsigned char* d = block.conpool->data + e.bounds;
    const unsigned char expected[12] = {1, 0, 0x00, 0x14, 1, 0, 0, 0, 10, 0, 0, 0};
    EXPECT_EQ(memcmp(d, expected, 12), 0);

    s->strict_declaration = 1;
    EXPECT_EQ(ob_var_declare(s, &block, "li_count", 0x1C00, 0, 2, &status), OB_NO_INDEX);
    EXPECT_EQ(status, static_cast<unsigned long>(OB_VAR_DUPLICATE));
}

TEST_F(SymbolBlock, StoredFormIsTheBuildersAndReadsBack)
{
    unsigned long status;
    ob_var_declare(s, &block, "li_a", 0x1C00, 0, 2, &status);
    ob_var_declare(s, &block, "ls_b", 0x0C00, 0, 6, &status);
    ob_var_declare(s, &block, "li_c", 0x1C00, 0, 2, &status);
    ASSERT_EQ(block.lookup->capacity, 8u);
    catch_writes();
    ASSERT_EQ(ob_symblock_write(s, &block), 0);
    EXPECT_EQ(block.lookup->capacity, 3u);
    EXPECT_EQ(block.lookup->allocated, 60);

    qwlib::SymBlock model;
    model.lookup_step = 8;
    model.pool_size = 50;
    model.hash_size = 8;
    model.entries = {{"li_a", 0, 0, 0x0000FFFF, 0, 0x1C00, 2},
                     {"ls_b", 0, 0, 0x0000FFFF, 0, 0x0C00, 6},
                     {"li_c", 0, 0, 0x0000FFFF, 0, 0x1C00, 2}};
    const Bytes expected = model.serialize();
    EXPECT_EQ(written, expected);
    // The lookup's length word and its 60 bytes close the block.
    ASSERT_GE(written.size(), 62u);
    EXPECT_EQ(written[written.size() - 62], 60);
    EXPECT_EQ(written[written.size() - 61], 0);

    load_entry(expected);
    OB_SYMBLOCK read = {};
    ASSERT_EQ(ob_symblock_read(s, &read, nullptr), 0);
    EXPECT_EQ(s->read_pos, expected.size());
    EXPECT_EQ(read.symtab, nullptr) << "built on first lookup";
    EXPECT_EQ(read.lookup->capacity, 3u);
    EXPECT_EQ(read.lookup->step, 8u);
    EXPECT_EQ(ob_looksym_reference(s, &read, "LS_B"), 1);
    EXPECT_NE(read.symtab, nullptr);
    unsigned long st = 99;
    EXPECT_EQ(ob_looksym_declare(s, &read, "ld_new", &st), 3) << "declarations go on after the stored ones";
    EXPECT_EQ(read.lookup->capacity, 11u);
    ob_symblock_free(s, &read);
}

TEST_F(SymbolBlock, SymbolTableOfASavingSessionHoldsOnlyDeclaredEntries)
{
    declare("kept");
    declare("dropped");
    OB_LOOKUP* lookup = ob_lookup_copy(s, block.lookup, nullptr);
    ASSERT_NE(lookup, nullptr);
    ob_lookup_clear_entry(lookup, 1);
    for (long mode : {OB_MODE_SAVE_NATIVE, OB_MODE_BUILD}) {
        s->mode = mode;
        OB_SYMTAB* table = ob_build_symtab(s, 5, lookup, block.conpool, nullptr);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(ob_sym_reference(s, table, "kept"), 0);
        EXPECT_EQ(ob_sym_reference(s, table, "dropped"), mode == OB_MODE_SAVE_NATIVE ? OB_NO_INDEX : 1) << mode;
        EXPECT_EQ(table->next_index, 2u);
        ob_del_symtab(s, table);
    }
    ob_del_lookup(s, lookup);
}

TEST_F(SymbolBlock, CopyHasItsOwnEntries)
{
    ob_var_declare(s, &block, "x", 0x1C00, 0, 2, nullptr);
    OB_LOOKUP* copy = ob_lookup_copy(s, block.lookup, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->capacity, 1u);
    EXPECT_EQ(copy->symtab, block.lookup->symtab);
    copy->entries[0].data = 42;
    EXPECT_EQ(block.lookup->entries[0].data, 0u);
    ob_del_lookup(s, copy);
}

TEST_F(SessionTest, DamagedSymbolBlocksAreRefused)
{
    qwlib::SymBlock model;
    model.entries = {{"a"}, {"b"}};
    const Bytes good = model.serialize();
    const size_t length_at = good.size() - 2 - 40;
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + at);
        return b;
    };
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"header cut", Bytes(good.begin(), good.begin() + 4)},
        {"no pool", Bytes(good.begin(), good.begin() + 6)},
        {"length not whole entries", with(length_at, {39, 0})},
        {"length beyond the entry", with(length_at, {60, 0})},
        {"entries cut", Bytes(good.begin(), good.end() - 1)},
        {"name outside the pool", with(length_at + 2 + 8, {0xFF, 0x7F, 0, 0})},
    };
    for (const auto& c : cases) {
        load_entry(c.bytes);
        OB_SYMBLOCK block = {};
        EXPECT_EQ(ob_symblock_read(s, &block, nullptr), 1) << c.what;
    }
    load_entry(good);
    OB_SYMBLOCK block = {};
    EXPECT_EQ(ob_symblock_read(s, &block, nullptr), 0);
    ob_symblock_free(s, &block);
}

}  // namespace
}  // namespace objtest
