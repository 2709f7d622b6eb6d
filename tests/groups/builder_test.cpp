// The test library builder against the library files: what the builder writes, LMI_* lists and
// reads back byte for byte (standalone and appended to an image); what LMI_* writes, the builder's
// verifier accepts; and the verifier refuses damaged blocks.
#include "tests/groups/fixture.h"

#include <algorithm>
#include <cstring>

namespace grouptest {
namespace {

// Runs the test builder and the engine against each other, so that neither is checked only by
// itself. Libraries written by one side are read by the other, opcode rows and stack effects are
// compared with the engine's answers, and record serializers are held to literal bytes. The
// library tests share the fixture's session and temporary folder, and use patterned contents so
// that misplaced data shows up. The assembler and record tests need no session and work on values
// in memory.
Bytes pattern(size_t n, unsigned seed)
{
    Bytes b(n);
    // The product i * 7 repeats in the low byte after 256 positions, so blocks 512 bytes apart
    // would look alike. The i / 500 term separates them: with seed 0, byte 0 is 0, but byte 512 is
    // 3584 + 1, which truncates to 1.
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + seed * 13 + i / 500);
    return b;
}

// Callback for LMI_ListEntriesExtended. The data pointer must be the vector of strings that
// receives the names in listing order, and returning 1 lets the listing go on.
int QWAPI collect(LMI_ENTRY_INFO* info, void* data)
{
    static_cast<std::vector<std::string>*>(data)->push_back(info->name);
    return 1;
}

// An entry that cannot be opened gives empty bytes, the same result as an entry of length zero.
Bytes lmi_entry(LMI_LIBRARY* lib, const std::string& name)
{
    Bytes out;
    if (LMI_OpenEntry(lib, name.c_str(), LMI_MODE_READ, nullptr) != 0)
        return out;
    // At 700 bytes the buffer is longer than a 512-byte block, so one read can span blocks, and
    // the 1200-byte entry still needs more than one read.
    uint8_t buffer[700];
    long n;
    while ((n = LMI_ReadEntry(lib, buffer, sizeof buffer)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    LMI_CloseEntry(lib);
    return out;
}

using Builder = GroupTest;

TEST_F(Builder, LibraryFilesListAndReadWhatItWrites)
{
    // 130 entries take two directory blocks; one entry takes three data blocks, one none.
    qwlib::Library lib;
    lib.comment = "built";
    std::vector<std::string> names;
    // Names are added in descending order, E129.fun first and E000.fun last, so a listing in
    // insertion order would not match the sorted expectation.
    for (int i = 0; i < 130; ++i) {
        char name[32];
        snprintf(name, sizeof name, "E%03d.fun", 129 - i);
        // A scratch library's add returns the name as the builder stores it, so the expected list
        // follows the builder's own form of the name.
        names.push_back(qwlib::Library().add(name, {}).name);
        lib.add(name, pattern(i == 5 ? 1200 : i == 6 ? 0 : 17 + i, i), "c" + std::to_string(i));
    }
    std::sort(names.begin(), names.end());
    const std::string path = folder + "built.qwd";
    ASSERT_TRUE(lib.write_file(path));
    // 1000 is not a multiple of the 512-byte block size, so the appended library starts off a
    // block boundary and its blocks must be located relative to that start.
    const Bytes image = pattern(1000, 9);
    const std::string appended = folder + "image.dll";
    {
        Bytes both = lib.append_to(image);
        FILE* f = fopen(appended.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(both.data(), 1, both.size(), f);
        fclose(f);
    }
    for (const std::string& file : {path, appended}) {
        qwstg_context* storage = session.get()->storage;
        LMI_LIBRARY* opened = LMI_OpenLibrary(storage, file.c_str(), LMI_MODE_READ, 0);
        ASSERT_NE(opened, nullptr) << file;
        std::vector<std::string> listed;
        EXPECT_EQ(LMI_ListEntriesExtended(opened, ".*", collect, &listed), 0);
        EXPECT_EQ(listed, names) << file;
        // These picks cover both ends of the name order (0 is the last name, 129 the first), the
        // entry of three data blocks and the empty one. The names are asked for with a small e
        // although they were added with a capital E.
        for (int i : {0, 5, 6, 129}) {
            char name[32];
            snprintf(name, sizeof name, "e%03d.fun", 129 - i);
            EXPECT_EQ(lmi_entry(opened, name), pattern(i == 5   ? 1200
                                                       : i == 6 ? 0
                                                                : 17 + i,
                                                       i))
                << file << " " << name;
        }
        LMI_CloseLibrary(opened);
    }
    qwlib::BlockFileReader reader(qwlib::read_file(appended));
    ASSERT_TRUE(reader.ok()) << reader.fault();
    EXPECT_EQ(reader.base(), 1000u);
    EXPECT_EQ(reader.entries().size(), 130u);
}

TEST_F(Builder, VerifierAcceptsWhatTheLibraryFilesWrite)
{
    const std::string path = folder + "lmi.qwd";
    qwstg_context* storage = session.get()->storage;
    ASSERT_EQ(LMI_CreateLibrary(storage, path.c_str(), "made by LMI"), 0);
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, path.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(lib, nullptr);
    const struct {
        const char* name;
        size_t size;
    } entries[] = {{"b.win", 1500}, {"a.fun", 20}, {"gone.str", 2000}, {"c.apl", 501}};
    for (const auto& e : entries) {
        // The entry's name is passed as its comment too, which the check of b.win's comment relies
        // on.
        ASSERT_EQ(LMI_OpenEntry(lib, e.name, LMI_MODE_WRITE, e.name), 0);
        Bytes b = pattern(e.size, static_cast<unsigned>(e.size));
        ASSERT_EQ(LMI_WriteEntry(lib, b.data(), static_cast<long>(b.size())), static_cast<long>(b.size()));
        ASSERT_EQ(LMI_CloseEntry(lib), 0);
    }
    ASSERT_EQ(LMI_DeleteEntry(lib, "gone.str"), 0);  // leaves free blocks behind
    // Closing comes before the file is read back, so the verifier sees the library in its finished
    // state.
    ASSERT_EQ(LMI_CloseLibrary(lib), 0);

    qwlib::BlockFileReader reader(qwlib::read_file(path));
    ASSERT_TRUE(reader.ok()) << reader.fault();
    // Four entries were written and one deleted. The remaining three come back in name order, not
    // in the order written: a.fun, b.win, c.apl.
    ASSERT_EQ(reader.entries().size(), 3u);
    EXPECT_EQ(reader.entries()[0].name, "a.fun");
    EXPECT_EQ(reader.entries()[2].name, "c.apl");
    EXPECT_EQ(reader.find("b.win")->bytes, pattern(1500, 1500));
    EXPECT_EQ(reader.find("b.win")->comment, "b.win");
    EXPECT_EQ(reader.find("gone.str"), nullptr);
}

TEST_F(Builder, VerifierRefusesDamagedBlocks)
{
    qwlib::Library lib;
    lib.add("a.fun", pattern(900, 1));
    lib.add("b.fun", pattern(10, 2));
    const Bytes good = lib.bytes();
    // The undamaged bytes must pass first, otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_TRUE(qwlib::BlockFileReader(good).ok());
    // Blocks: 0 HDR*, 1 ENT* a, 2-3 its DAT*, 4 ENT* b, 5 DAT*, 6 NOD*.
    auto with_u32 = [&](size_t at, uint32_t v) {
        // Each case patches a fresh copy, so it carries exactly one damage.
        Bytes b = good;
        memcpy(&b[at], &v, 4);
        return b;
    };
    Bytes bad_tag = good;
    bad_tag[2 * 512] = 'X';
    // Offsets are block number times 512 plus the field's place, with a DAT* link at 4, right
    // after the tag. Writing 2 at 3 * 512 + 4 = 1540 makes the chain run 2, 3, 2 without end. Link
    // 40 lies outside the 7 blocks, and a header count of 5 is below them.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"bad tag", bad_tag},
        {"looping chain", with_u32(3 * 512 + 4, 2)},          // the last DAT* points back
        {"block beyond the end", with_u32(2 * 512 + 4, 40)},  // a DAT* link past the count
        {"short count", with_u32(24, 5)},                     // HDR*'s block count
    };
    for (const auto& c : cases)
        EXPECT_FALSE(qwlib::BlockFileReader(c.bytes).ok()) << c.what;
}

}  // namespace
}  // namespace grouptest

namespace grouptest {
namespace {

// The builder reads the same opcode table and restates the computed stack effects: every row,
// with operands that exercise the computed ones, must agree with the engine.
TEST(BuilderAssembler, OpcodeRowsAndStackEffectsAgreeWithTheEngine)
{
    const auto& rows = qwlib::opcode_rows();
    // The fixed count makes a lost or added row fail here, since the loop only checks rows that
    // exist.
    ASSERT_EQ(rows.size(), 547u);
    for (const qwlib::OpcodeRow& row : rows) {
        // A wrong name stops the test, because the comparisons after it would then concern another
        // opcode.
        ASSERT_STREQ(rt_pcode_name_index(row.number), row.name);
        EXPECT_EQ(rt_semfun_args_index(row.number), row.operands) << row.name;
        for (uint16_t v : {0, 1, 2, 3, 7}) {
            // Word 0 is the opcode and the rest are its operands, all set to the same v. Filling
            // the vector first and then overwriting word 0 also works for opcodes without
            // operands.
            std::vector<uint16_t> instruction(1 + row.operands, v);
            instruction[0] = static_cast<uint16_t>(row.number);
            EXPECT_EQ(qwlib::stack_effect(instruction.data()),
                      ob_get_pcode_stack_effect(nullptr, reinterpret_cast<unsigned short*>(instruction.data())))
                << row.name << " with operands " << v;
        }
    }
    qwlib::ConPool pool;
    // The assembler hands each constant to this function and stores the 32-bit reference it
    // returns. Here texts go to the pool and get the top bit set, and other kinds throw.
    auto sink = [&](const std::string& kind, const std::string& body) -> uint32_t {
        if (kind != "string")
            throw std::invalid_argument("only texts here");
        return pool.text(body) | 0x80000000u;
    };
    qwlib::Assembled a = qwlib::assemble("SM_PUSH_CONST_STRING string(hi)\n.line 4\nSM_RETURN 1 0\n", sink);
    // The number is looked up by name, so the expected code does not depend on where the row
    // stands in the table.
    uint16_t push = 0;
    for (const qwlib::OpcodeRow& row : rows)
        if (std::string(row.name) == "SM_PUSH_CONST_STRING")
            push = static_cast<uint16_t>(row.number);
    // The text lands at pool offset 8, so its reference is 0x80000008, stored low word first as 8,
    // 0x8000. The last three words are SM_RETURN, number 0, with operands 1 and 0.
    EXPECT_EQ(a.code, (std::vector<uint16_t>{push, 8, 0x8000, 0, 1, 0}));
    EXPECT_EQ(a.lines, (std::vector<std::pair<uint16_t, uint16_t>>{{4, 6}}));
    EXPECT_EQ(a.max_depth, 1);
    EXPECT_EQ(a.stack_depth, 1 + qwlib::kDepthMargin);
    // The sink's refusal of a double must come out of assemble as the exception.
    EXPECT_THROW(qwlib::assemble("SM_PUSH_CONST_DOUBLE double(1)", sink), std::invalid_argument);
}

}  // namespace
}  // namespace grouptest

namespace grouptest {
namespace {

// Golden bytes of the builder's records, computed by hand from the layouts.
TEST(BuilderRecords, EachRecordKindHasItsBytes)
{
    // Every field has distinct bytes, so a swapped order or a shifted field shows. Values go low
    // byte first: the data 0x0A0B0C0D becomes 0D 0C 0B 0A at offset 12, and the second argument
    // 0x11 stands at offset 8.
    qwlib::LookupEntry e;
    e.decl = 0x0102;
    e.data = 0x0A0B0C0D;
    e.type = 0x4001;
    EXPECT_EQ(qwlib::serialize_lookup_entry(e, 0x11),
              (Bytes{0x02, 0x01, 0,    0,    0xFF, 0xFF, 0,    0,    0x11, 0,
                     0,    0,    0x0D, 0x0C, 0x0B, 0x0A, 0x00, 0x01, 0x01, 0x40}));
    EXPECT_EQ(qwlib::serialize_slot(0x0101, 0x8003, 4, 5),
              (Bytes{1, 1, 3, 0x80, 4, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    qwlib::Proto p;
    p.vtable_id = 3;
    p.routine_id = 0x8001;
    p.ret_type = 2;
    p.flags = 0x0100;
    p.event_id = 9;
    p.flags2 = 2;
    p.args = {{"a", 1, 0}, {"b", 6, 2}};
    // The three offsets passed in become the first three 32-bit values of the record. Only the
    // first 36 of its 48 bytes are compared.
    Bytes proto = qwlib::serialize_proto(p, 8, 16, 24);
    ASSERT_EQ(proto.size(), 48u);
    EXPECT_EQ(Bytes(proto.begin(), proto.begin() + 20),
              (Bytes{8, 0, 0, 0, 16, 0, 0, 0, 24, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(proto.begin() + 20, proto.begin() + 36),
              (Bytes{3, 0, 0xFF, 0xFF, 0x01, 0x80, 0, 0, 2, 0, 0x02, 0x01, 9, 0, 2, 0}));
    // An empty symbol block: header, a pool of the seed alone, no entries.
    qwlib::SymBlock block;
    // The seed is seven blanks and a zero, 8 bytes in all, which agrees with the first text of a
    // new pool landing at offset 8 in the assembler test.
    EXPECT_EQ(block.serialize(), (Bytes{16,  0,   50,  0,   8,   0, 8, 0, 0, 0, 8, 0, 0, 0, ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,   0}));
    // A routine list of one routine without code: count, header, then its empty parts.
    qwlib::Routine r;
    r.proto = 0;
    Bytes list = qwlib::serialize_routine_list({r});
    EXPECT_EQ(Bytes(list.begin(), list.begin() + 12), (Bytes{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The 12 leading bytes are followed by an empty symbol block and an empty constant pool, whose
    // sizes are taken from their own serializers.
    EXPECT_EQ(list.size(), 6u + 6 + block.serialize().size() + qwlib::ConPool().serialize().size());
}

TEST(BuilderRecords, TypedefTableOfOneClassWithFillers)
{
    qwlib::Typedef t;
    t.cls("w_main", 0x8002).super(0x4074).field("ii_x", 2).event("open", 1).code("SM_RETURN 0 0");
    // The id 0x8002 means slot 2, so slots 0 and 1 are filled in as absent ones and the count is
    // 3.
    ASSERT_EQ(t.slots.size(), 3u);
    EXPECT_FALSE(t.slots[0].present);
    Bytes b = t.serialize();
    EXPECT_EQ(qwlib::get_u16(b, 0), 3u) << "slots in use, fillers included";
    EXPECT_EQ(qwlib::get_u16(b, 2), 1u) << "class records in use";
    const qwlib::ClassBody& body = t.slots[2].body;
    ASSERT_EQ(body.protos.size(), 1u);
    // An event's prototype carries a plus sign before its name. Its routine is the class's first,
    // 0x8000, and the event map pairs event id 1 with prototype 0.
    EXPECT_EQ(body.protos[0].name, "+open");
    EXPECT_EQ(body.protos[0].routine_id, 0x8000);
    EXPECT_EQ(body.event_map, (std::vector<std::pair<uint16_t, uint16_t>>{{1, 0}}));
    // The source SM_RETURN 0 0 gives one opcode word and two operand words.
    EXPECT_EQ(body.routines[0].code.size(), 3u);
    // The class record: super, nested, one prototype, no function, one event.
    const Bytes record_head = {0x74, 0x40, 0x00, 0xC0, 1, 0, 0, 0, 1, 0};
    // The record is searched for in the whole table, so the test pins its bytes but not its
    // offset.
    EXPECT_NE(std::search(b.begin(), b.end(), record_head.begin(), record_head.end()), b.end());
}

}  // namespace
}  // namespace grouptest
