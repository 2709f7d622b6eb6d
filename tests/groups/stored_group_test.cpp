// Stored groups: what ob_group_read takes from builder-written entries, the prefix and version
// rules, damaged tables, the global-symbols-only read of old entries, p-code blocks, what
// ob_group_write writes (checked against the builder's bytes), saving to a library, and the
// read statistics.
#include "tests/groups/fixture.h"

#include "objects/types/types.h"

#include <cstring>

namespace grouptest {
namespace {

qwlib::Group sample()
{
    qwlib::Group g("w_main");
    g.prefix_word = 0x1234;
    g.modified = 1700000000;
    g.built = 1600000000;
    g.flags = 0x0008;  // kind 2
    g.reserved = 0xBEEF;
    g.glbsyms.push_back({"w_main", 0xFFFF, 0, 0x4001, qwlib::kDeclClass});
    g.glbsyms.push_back({"f_other", 0xFFFF, 0, 0, qwlib::kRefFunction});
    return g;
}

using GroupRead = GroupTest;

TEST_F(GroupRead, BuilderEntryReadsAsTheModelSays)
{
    std::string path = library("app.qwd", {{"w_main.win", sample().serialize()}});
    unsigned long status = 99;
    OB_GROUP* g = read(path, "w_main.win", &status, 7);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(g->version, 0x000300C1u);
    EXPECT_EQ(g->prefix_word, 0x1234);
    EXPECT_EQ(g->modified, 1700000000u);
    EXPECT_EQ(g->built, 1600000000u);
    EXPECT_EQ(g->flags, 0x0008);
    EXPECT_EQ(g->reserved, 0xBEEF);
    EXPECT_EQ(g->id, 7);
    EXPECT_EQ(g->complete, 1);
    EXPECT_EQ(g->is_new, 0);
    // The seed takes offsets 0-7: the name comes first at 8, then "f_other" (w_main is shared).
    EXPECT_EQ(g->name, 8u);
    EXPECT_STREQ(ob_conpool_text(g->conpool, g->name), "w_main");
    ASSERT_EQ(g->glbsym->count, 2u);
    EXPECT_EQ(g->glbsym->records[0].name, 8u);
    EXPECT_EQ(g->glbsym->records[0].word_b, 0x4001);
    EXPECT_EQ(g->glbsym->records[0].flags, qwlib::kDeclClass);
    EXPECT_EQ(g->glbsym->records[1].name, 15u);
    EXPECT_STREQ(ob_conpool_text(g->conpool, g->glbsym->records[1].name), "f_other");
    ob_del_group_structure(session, g);
}

TEST_F(GroupRead, PrefixAndVersionAreCheckedBeforeAnyTable)
{
    // Each entry's tables are garbage: only the prefix may decide.
    auto entry = [](uint32_t version, uint16_t flags) {
        Bytes b = qwlib::serialize_prefix(version, 0, flags);
        b.insert(b.end(), 40, 0xEE);
        return b;
    };
    const struct {
        const char* name;
        Bytes bytes;
        unsigned long status;
    } cases[] = {
        {"nogroup.win", entry(0x000300C1, 0x0001), OB_IO_NOT_LOADABLE},
        {"old.win", entry(196800, 0), OB_IO_TOO_OLD},
        {"ancient.win", entry(0xFFFF, 0), OB_IO_TOO_OLD},
        {"short.win", Bytes{0xC1, 0x00, 0x03}, OB_IO_BAD_TABLE},
    };
    std::vector<std::pair<std::string, Bytes>> entries;
    for (const auto& c : cases)
        entries.push_back({c.name, c.bytes});
    std::string path = library("prefix.qwd", entries);
    for (const auto& c : cases) {
        unsigned long status = 99;
        EXPECT_EQ(read(path, c.name, &status), nullptr) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
    unsigned long status = 99;
    EXPECT_EQ(read(path, "absent.win", &status), nullptr);
    EXPECT_EQ(status, static_cast<unsigned long>(OB_IO_NO_ENTRY));
}

TEST_F(GroupRead, DamagedTablesAnswerStatusTwoAndTheSessionGoesOn)
{
    Bytes good = sample().serialize();
    const size_t glbsym_at = 8 + 16;
    const size_t pool_at = glbsym_at + 2 + 2 * 12;
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + at);
        return b;
    };
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + n); };
    Bytes empty_pool(good.begin(), good.begin() + pool_at);
    empty_pool.insert(empty_pool.end(), 8, 0);  // a pool of no data and no mapping records
    Bytes unseeded = good;
    unseeded[pool_at + 8] = 'x';  // the seed's first blank
    Bytes trailing_table = good;
    trailing_table.insert(trailing_table.end(), {8, 0, 16, 0, 50, 0});  // a symbol block's header alone
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"name_outside.win", patched(8 + 4 - 4, {0xFF, 0x7F, 0, 0})},     // header name offset
        {"symbol_name.win", patched(glbsym_at + 2, {0xF0, 0xFF, 0, 0})},  // a symbol's name
        {"symbol_count.win", patched(glbsym_at, {0xFF, 0x00})},           // more symbols than bytes
        {"pool_size.win", patched(pool_at, {0xFF, 0xFF, 0, 0})},          // data beyond the entry
        {"pool_cut.win", cut(good.size() - 3)},
        {"header_cut.win", cut(8 + 10)},
        {"empty_pool.win", empty_pool},
        {"unseeded.win", unseeded},
        {"types_table.win", trailing_table},
    };
    std::vector<std::pair<std::string, Bytes>> entries = {{"good.win", good}};
    for (const auto& c : cases)
        entries.push_back({c.name, c.bytes});
    std::string path = library("damaged.qwd", entries);
    for (const auto& c : cases) {
        unsigned long status = 99;
        EXPECT_EQ(read(path, c.name, &status), nullptr) << c.name;
        EXPECT_EQ(status, static_cast<unsigned long>(OB_IO_BAD_TABLE)) << c.name;
    }
    unsigned long status = 99;
    OB_GROUP* g = read(path, "good.win", &status);
    ASSERT_NE(g, nullptr) << "the session reads on after the damaged entries";
    ob_del_group_structure(session, g);
}

TEST_F(GroupRead, NativeKindNeedsASavingOrCompileListSession)
{
    qwlib::Group g("n_native");
    g.flags = 1 << 2;
    std::string path = library("native.qwd", {{"n_native.udo", g.serialize()}});
    unsigned long status = 99;
    EXPECT_EQ(read(path, "n_native.udo", &status), nullptr);
    EXPECT_EQ(status, static_cast<unsigned long>(OB_IO_WRONG_KIND));
    ob_set_mode(session, OB_MODE_SAVE_NATIVE);
    OB_GROUP* read_back = read(path, "n_native.udo", &status);
    ASSERT_NE(read_back, nullptr);
    ob_del_group_structure(session, read_back);
}

TEST_F(GroupRead, GlbsymOnlyReadWidensOldEntries)
{
    // Version 0x00020000: 12-byte header, 10-byte symbols, a pool without mapping area.
    qwlib::Group g("f_old");
    g.version = 0x00020000;
    g.modified = 0x01020304;
    g.glbsyms.push_back({"f_old", 0xFFFF, 0, 3, qwlib::kDeclFunction});
    g.glbsyms.push_back({"g_count", 0xFFFF, 2, 0, qwlib::kDeclVariable});
    Bytes bytes = g.serialize();
    ASSERT_EQ(bytes.size(), 8u + 12 + 2 + 2 * 10 + 4 + 8 + 6 + 8);
    std::string path = library("old.qwd", {{"f_old.fun", bytes}});

    unsigned long status = 99;
    EXPECT_EQ(read(path, "f_old.fun", &status), nullptr) << "a full read refuses the old version";
    EXPECT_EQ(status, static_cast<unsigned long>(OB_IO_TOO_OLD));

    OB_GROUP* old = ob_read_group_glbsym_from_library(session, path.c_str(), "f_old.fun", &status);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(old->id, OB_NO_GROUP);
    EXPECT_EQ(old->modified, 0x01020304u);
    ASSERT_EQ(old->glbsym->count, 2u);
    EXPECT_STREQ(ob_conpool_text(old->conpool, old->glbsym->records[1].name), "g_count");
    EXPECT_EQ(old->glbsym->records[1].word_a, 2);
    EXPECT_EQ(old->glbsym->records[0].flags, qwlib::kDeclFunction);
    ob_del_group_structure(session, old);

    // Through the loader in an object-report session: load state 1, and a full read when asked.
    const char* names[] = {path.c_str()};
    ob_set_liblist(session, names, 1);
    ob_set_mode(session, OB_MODE_OBJECT_REPORT);
    OB_GROUP* loaded = ob_loader_find_group(session, path.c_str(), "f_old.fun", OB_LOCK_NONE, 0);
    ASSERT_NE(loaded, nullptr);
    const unsigned short id = loaded->id;
    EXPECT_EQ(ob_get_group_load_state(session.get()->group_table[id].slot), OB_LOAD_GLBSYM);
    // The accessor asks for a full read, which the old version refuses: the slot keeps what it
    // held, and the status says why.
    EXPECT_EQ(ob_get_group(session, id), loaded);
    EXPECT_EQ(session.get()->status, static_cast<unsigned long>(OB_IO_TOO_OLD));
    EXPECT_EQ(ob_get_group_load_state(session.get()->group_table[id].slot), OB_LOAD_GLBSYM);
}

TEST_F(GroupRead, HeaderIsReadAloneAndWidened)
{
    qwlib::Group now = sample();
    qwlib::Group old("f_old");
    old.version = 0x00030010;  // 14-byte header
    old.modified = 77;
    old.flags = 0x0004;
    std::string path = library("headers.qwd", {{"w_main.win", now.serialize()}, {"f_old.fun", old.serialize()}});
    long error = 99;
    OB_GROUP_HEADER_INFO* h = ob_read_group_header(session, path.c_str(), "w_main.win", &error);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(h->version, 0x000300C1u);
    EXPECT_EQ(h->modified, 1700000000u);
    EXPECT_EQ(h->reserved, 0xBEEF);
    ob_free_memory(session, h);
    h = ob_read_group_header(session, path.c_str(), "f_old.fun", &error);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->version, 0x00030010u);
    EXPECT_EQ(h->modified, 77u);
    EXPECT_EQ(h->flags, 0x0004);
    EXPECT_EQ(h->reserved, 0);
    ob_free_memory(session, h);
    EXPECT_EQ(ob_read_group_header(session, path.c_str(), "none.fun", &error), nullptr);
    EXPECT_EQ(error, OB_IO_NO_ENTRY);
}

// ---- p-code blocks ----

class PcodeBlock : public GroupTest {
protected:
    OB_PCODE_BLK* read_block(const Bytes& bytes)
    {
        obthis* s = session;
        buffer = bytes;
        s->read_buffer = buffer.data();
        s->read_pos = 0;
        s->read_len = static_cast<unsigned long>(buffer.size());
        OB_PCODE_BLK* b = ob_pcode_read(s, OB_PCODE_CODE_STEP, OB_PCODE_LINE_STEP, s->temp_pool);
        consumed = s->read_pos;
        s->read_buffer = nullptr;
        s->read_pos = s->read_len = 0;
        return b;
    }
    Bytes buffer;
    unsigned long consumed = 0;
};

TEST_F(PcodeBlock, ReadsWhatTheBuilderWrites)
{
    Bytes bytes = qwlib::serialize_pcode({0x0102, 0x0304, 0x0506}, {{10, 0}, {11, 4}}, 5);
    OB_PCODE_BLK* b = read_block(bytes);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(b->code_length, 6);
    EXPECT_EQ(b->work_code_length, 6u);
    EXPECT_EQ(b->line_count, 2);
    EXPECT_EQ(b->stack_depth, 5);
    EXPECT_EQ(b->code_step, OB_PCODE_CODE_STEP);
    EXPECT_EQ(b->code[2], 0x0506);
    EXPECT_EQ(b->lines[1].line, 11);
    EXPECT_EQ(b->lines[1].offset, 4);
    ob_del_pcode_blk(session, b);

    // No code: the code stays null, the line table is still taken, as it was written.
    b = read_block(qwlib::serialize_pcode({}, {{3, 0}}, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->code, nullptr);
    ASSERT_NE(b->lines, nullptr);
    EXPECT_EQ(b->lines[0].line, 3);
    ob_del_pcode_blk(session, b);
}

TEST_F(PcodeBlock, RefusesLengthsTheEntryCannotHold)
{
    Bytes odd = qwlib::serialize_pcode({1, 2}, {}, 1);
    odd[0] = 3;  // an odd code length
    Bytes long_code = qwlib::serialize_pcode({1, 2}, {}, 1);
    long_code[0] = 200;
    Bytes bad_line = qwlib::serialize_pcode({1, 2}, {{1, 6}}, 1);  // beyond the 4-byte code
    Bytes short_lines = qwlib::serialize_pcode({1, 2}, {{1, 0}}, 1);
    short_lines[2] = 9;
    for (const Bytes* b : {&odd, &long_code, &bad_line, &short_lines})
        EXPECT_EQ(read_block(*b), nullptr);
}

// ---- writing ----

class GroupWrite : public GroupTest {
protected:
    // The session's test group written into a fresh library through the entry layer.
    Bytes write_entry(OB_GROUP* g, const std::string& file)
    {
        std::string path = folder + file;
        EXPECT_EQ(LMI_CreateLibrary(session.get()->storage, path.c_str(), "c"), 0);
        EXPECT_EQ(ob_open_lib_for_write(session, path.c_str()), 0);
        EXPECT_EQ(ob_open_entry_for_write(session, "test.grp", "comment"), 0);
        EXPECT_EQ(ob_group_write(session, g), 0);
        ob_close_entry(session);
        ob_close_lib(session);
        return entry_bytes(path, "test.grp");
    }
};

TEST_F(GroupWrite, WritesWhatTheBuilderWrites)
{
    OB_GROUP* g = session.group();
    g->prefix_word = 0x0102;
    g->modified = 5;
    g->built = 6;
    g->flags = 0x000C;
    g->reserved = 0x0708;
    ASSERT_NE(ob_add_glbsym_func(session, g, "f_go", 1, 0, OB_NO_GROUP, 0, 2), 0xFFFF);
    Bytes written = write_entry(g, "written.qwd");
    ASSERT_GE(written.size(), 8u);
    const Bytes head = {0xC1, 0x00, 0x03, 0x00, 0x02, 0x01, 0x00, 0x00};
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 8), head);

    qwlib::Group model("test");
    model.prefix_word = 0x0102;
    model.modified = 5;
    model.built = 6;
    model.flags = 0x000C;
    model.reserved = 0x0708;
    model.glbsyms.push_back({"f_go", OB_NO_GROUP, 0, 2, qwlib::kDeclFunction});
    model.tail = qwlib::tables(qwlib::SymBlock(), qwlib::Typedef());  // a new group's empty tables
    EXPECT_EQ(written, model.serialize());
    EXPECT_EQ(g->is_new, 0);
    EXPECT_EQ(g->complete, 1);
}

TEST_F(GroupWrite, LoadedGroupSavedAgainKeepsTheBuildersBytes)
{
    qwlib::Group model = sample();
    model.tail = main_class_tables("w_main");
    const Bytes built = model.serialize();
    std::string from = library("from.qwd", {{"w_main.win", built}});
    std::string to = folder + "to.qwd";
    ASSERT_EQ(LMI_CreateLibrary(session.get()->storage, to.c_str(), nullptr), 0);
    const char* names[] = {from.c_str()};
    ob_set_liblist(session, names, 1);
    OB_GROUP* g = ob_loader_find_group(session, from.c_str(), "w_main.win", OB_LOCK_NONE, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(ob_save_group_to_library(session, to.c_str(), g->id, 0, nullptr), 0);
    EXPECT_EQ(entry_bytes(to, "w_main.win"), built);
    EXPECT_EQ(qwlib::BlockFileReader(qwlib::read_file(to)).find("w_main.srw"), nullptr)
        << "no source without the flag";
}

TEST_F(GroupWrite, SaveToLibraryWritesTheEntryAndTheSource)
{
    std::string path = folder + "save.qwd";
    ASSERT_EQ(LMI_CreateLibrary(session.get()->storage, path.c_str(), nullptr), 0);
    unsigned long st = 0;
    const unsigned short root =
        ob_type_declare_class(session, session.group(), "test_root", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    ob_type_declare_class(session, session.group(), "test", 2, OB_SLOT_CLASS, root, OB_NO_CLASS, 0, &st);
    EXPECT_EQ(ob_save_group_to_library(session, path.c_str(), qwt::kTestGroupId, 1, "saved"), 0);
    qwlib::BlockFileReader reader(qwlib::read_file(path));
    ASSERT_TRUE(reader.ok()) << reader.fault();
    const qwlib::Entry* e = reader.find("test.grp");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->comment, "saved");
    const qwlib::Entry* source = reader.find("test.srg");
    ASSERT_NE(source, nullptr) << "the source entry is written with the flag";
    EXPECT_EQ(source->bytes, Bytes{0}) << "no stored source yet: an empty text";

    // Read back through the loader under a fresh session of that library.
    qwt::TestSession other;
    const char* names[] = {path.c_str()};
    ob_set_liblist(other, names, 1);
    OB_GROUP* g = ob_loader_find_group(other, path.c_str(), "test.grp", OB_LOCK_NONE, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(ob_get_group_name(other, g->id), "test");
}

TEST_F(GroupWrite, StatisticsReportCountsTheGroupRecords)
{
    std::string path = library("stats.qwd", {{"w_main.win", sample().serialize()}});
    session.trace({29});
    unsigned long status = 99;
    OB_GROUP* g = read(path, "w_main.win", &status);
    ASSERT_NE(g, nullptr);
    ob_del_group_structure(session, g);
    std::string text = session.trace_text();
    EXPECT_NE(text.find("Reading Object Group: w_main.win\n\n"), std::string::npos);
    EXPECT_NE(text.find("IO Source           Count   Size           PCT\n\n"), std::string::npos);
    // Prefix and header (24 bytes), 26 bytes of symbols, 8 + 23 + 8 bytes of pool: 89 in all.
    EXPECT_NE(text.find("Group                    2            24  26%\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Global Symtab            1            26  29%\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Total                    4            89\n\n\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace grouptest
