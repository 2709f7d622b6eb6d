// Constant pools: the seed, texts stored once, the size limit, the run-length item table, the
// exact stored bytes (also in swapped byte order), the group/routine split of indexes, and
// damaged stored forms refused without a fault.
#include "tests/objects/fixture.h"

#include <stdio.h>

#include <string>

namespace {

using objtest::Bytes;
using objtest::put16;
using objtest::put32;
using objtest::put_text;

// Fixture for tests that build a pool through ob_add_const_data and check the offset it returns,
// the size of the pool and its mapping records. Each test frees its own pools with ob_del_conpool.
class ConPool : public objtest::SessionTest {
protected:
    unsigned long add_text(OB_CONPOOL* p, const char* t)
    {
        // The length counts the terminator, so "abc" takes 4 bytes and the next item starts 4
        // further on; even an empty text needs one byte.
        return ob_add_const_data(s, p, t, OB_MAP_STRING, 1, static_cast<unsigned long>(strlen(t)) + 1);
    }
    unsigned long add_double(OB_CONPOOL* p, double d)
    {
        return ob_add_const_data(s, p, &d, OB_MAP_DOUBLE, 1, sizeof d);
    }
    // Compares the whole item table, in order. The ASSERT on the count leaves only this helper,
    // not the calling test, but it keeps the loop from reading records past map_count.
    static void expect_maps(const OB_CONPOOL* p, std::initializer_list<OB_CONPOOL_MAP> want)
    {
        ASSERT_EQ(p->map_count, want.size());
        unsigned long i = 0;
        for (const OB_CONPOOL_MAP& m : want) {
            EXPECT_EQ(p->maps[i].offset, m.offset) << "record " << i;
            EXPECT_EQ(p->maps[i].type, m.type) << "record " << i;
            EXPECT_EQ(p->maps[i].count, m.count) << "record " << i;
            ++i;
        }
    }
};

// The 7 blanks and their terminator fill bytes 0 to 7, which is why the first item added in the
// other tests lands at offset 8. The seed already has a mapping record of its own, as one text.
TEST_F(ConPool, StartsWithSevenBlanksAtOffsetZero)
{
    OB_CONPOOL* p = ob_init_conpool(s, OB_CONPOOL_ITEMS_ROUTINE, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->size, 8u);
    EXPECT_EQ(memcmp(p->data, "       \0", 8), 0);
    expect_maps(p, {{0, OB_MAP_STRING, 1}});
    ob_del_conpool(s, p);
}

// Offsets follow from the lengths: the seed ends at 8, "abc" at 12, two doubles at 20 and 28, "x"
// at 30, "ABC" at 34 and the added blanks at 42. An item of the same type as the last record
// raises that record's count, and a change of type opens a new one. The repeated "abc" adds
// neither bytes nor a count.
TEST_F(ConPool, StoresEqualTextsOnceAndRunsItemsOfOneType)
{
    OB_CONPOOL* p = ob_init_conpool(s, OB_CONPOOL_ITEMS_GROUP, nullptr);
    EXPECT_EQ(add_text(p, "abc"), 8u);
    EXPECT_EQ(add_text(p, "abc"), 8u);
    EXPECT_EQ(add_double(p, 1.5), 12u);
    EXPECT_EQ(add_double(p, 2.5), 20u);
    EXPECT_EQ(add_text(p, "x"), 28u);
    EXPECT_EQ(add_text(p, "abc"), 8u) << "found across mapping records";
    EXPECT_EQ(add_text(p, "ABC"), 30u) << "byte comparison";
    // The seed's text is not handed out again: offset 0 keeps meaning "none".
    EXPECT_EQ(add_text(p, "       "), 34u);
    EXPECT_EQ(p->size, 42u);
    expect_maps(p, {{0, OB_MAP_STRING, 2}, {12, OB_MAP_DOUBLE, 2}, {28, OB_MAP_STRING, 3}});
    double d;
    // Copied out with memcpy because offset 20 is not a multiple of 8, so the stored double cannot
    // be counted on to be aligned.
    memcpy(&d, p->data + 20, sizeof d);
    EXPECT_EQ(d, 2.5);
    ob_del_conpool(s, p);
}

TEST_F(ConPool, RefusesToPassTheDataLimit)
{
    OB_CONPOOL* p = ob_init_conpool(s, OB_CONPOOL_ITEMS_GROUP, nullptr);
    Bytes big(OB_CONPOOL_MAX_DATA - 8, 0x5A);
    // Fills the pool to the last permitted byte: the seed's 8 plus 65526 make 65534. From here an
    // add of a single byte must fail with 0xFFFF and leave the size alone.
    EXPECT_EQ(ob_add_const_data(s, p, big.data(), OB_MAP_ARRAY_DATA, 1, 65526), 8u);
    EXPECT_EQ(p->size, 65534u);
    unsigned char one = 1;
    EXPECT_EQ(ob_add_const_data(s, p, &one, OB_MAP_SHORT, 1, 1), 0xFFFFu);
    EXPECT_EQ(add_text(p, ""), 0xFFFFu);
    EXPECT_EQ(p->size, 65534u);

    OB_CONPOOL* q = ob_init_conpool(s, 10, nullptr);
    // 8 + 65527 = 65535 is one over the limit, so an almost empty pool refuses the item too.
    EXPECT_EQ(ob_add_const_data(s, q, big.data(), OB_MAP_ARRAY_DATA, 1, 65527), 0xFFFFu)
        << "one byte too many at once";
    // Each row breaks one argument rule: an unknown kind, null data, a count of zero, a length of
    // zero, and a count of 0x10000, which does not fit the 16-bit count of a stored mapping
    // record.
    struct Bad {
        const void* data;
        unsigned long kind, count, length;
    } bad[] = {{&one, 24, 1, 1}, {nullptr, 0, 1, 1}, {&one, 1, 0, 1}, {&one, 1, 1, 0}, {&one, 1, 0x10000, 1}};
    for (const Bad& b : bad)
        EXPECT_EQ(ob_add_const_data(s, q, b.data, b.kind, b.count, b.length), 0xFFFFu)
            << "kind " << b.kind << " count " << b.count << " length " << b.length;
    // Still just the seed: a refused add must not leave part of an item behind.
    EXPECT_EQ(q->size, 8u);
    ob_del_conpool(s, q);
    ob_del_conpool(s, p);
}

TEST_F(ConPool, WritesHeaderDataThenMappingRecords)
{
    // Must come before ob_const_write, since the stored bytes are then compared from written.
    catch_writes();
    OB_CONPOOL* p = ob_init_conpool(s, OB_CONPOOL_ITEMS_GROUP, nullptr);
    add_text(p, "abc");
    short sh = 0x1234;
    ob_add_const_data(s, p, &sh, OB_MAP_SHORT, 1, 2);
    ASSERT_EQ(ob_const_write(s, p), 0);

    Bytes want;
    // 8 for the seed, 4 for "abc" and 2 for the short.
    put32(want, 14);     // data size
    put32(want, 16);     // mapping size: two records
    put_text(want, "       ");
    put_text(want, "abc");
    put16(want, 0x1234);
    // A stored record is 8 bytes: a 32-bit offset, a 16-bit type and a 16-bit count. The first
    // covers the seed and "abc", the second the short at 12.
    put32(want, 0), put16(want, OB_MAP_STRING), put16(want, 2);
    put32(want, 12), put16(want, OB_MAP_SHORT), put16(want, 1);
    EXPECT_EQ(written, want);
    ob_del_conpool(s, p);
}

TEST_F(ConPool, ReadsBackExactlyWhatWasWritten)
{
    catch_writes();
    OB_CONPOOL* p = ob_init_conpool(s, OB_CONPOOL_ITEMS_GROUP, nullptr);
    add_text(p, "name");
    add_double(p, -3.25);
    // The leading 4 bytes hold the dimension count, low byte first, and each dimension takes 8
    // more, so two dimensions need 4 + 16 = 20 bytes.
    unsigned char arraydef[4 + 16] = {2, 0, 0, 0};  // two dimensions
    ob_add_const_data(s, p, arraydef, OB_MAP_ARRAY_DEF, 1, sizeof arraydef);
    ASSERT_EQ(ob_const_write(s, p), 0);
    written.push_back(0xEE);  // the next record of the entry
    load_entry(written);

    OB_CONPOOL* r = ob_const_read(s, OB_CONPOOL_ITEMS_GROUP, nullptr, 1);
    ASSERT_NE(r, nullptr);
    // The extra 0xEE must stay unread, because whatever follows the pool in the entry is read from
    // this position.
    EXPECT_EQ(s->read_pos, s->read_len - 1) << "consumes the pool and nothing more";
    ASSERT_EQ(r->size, p->size);
    EXPECT_EQ(memcmp(r->data, p->data, p->size), 0);
    expect_maps(r, {{0, OB_MAP_STRING, 2}, {13, OB_MAP_DOUBLE, 1}, {21, OB_MAP_ARRAY_DEF, 1}});
    EXPECT_STREQ(ob_conpool_text(r, 8), "name");
    // A pool that is read may still be declared into (mode 3): texts are found, items appended.
    EXPECT_EQ(add_text(r, "name"), 8u);
    // The pool read back ends at 41: 8 for the seed, 5 for "name", 8 for the double and 20 for the
    // array definition. The new text is appended there.
    EXPECT_EQ(add_text(r, "more"), 41u);
    ob_del_conpool(s, r);
    ob_del_conpool(s, p);
}

TEST_F(ConPool, SwappedByteOrderWritesBigEndianAndReadsBack)
{
    catch_writes();
    OB_CONPOOL* p = ob_init_conpool(s, 10, nullptr);
    short sh = 0x0102;
    ob_add_const_data(s, p, &sh, OB_MAP_SHORT, 1, 2);
    long l = 0x03040506;
    ob_add_const_data(s, p, &l, OB_MAP_LONG, 1, 4);
    // The flip setting is global to the process, so it is put back before the status is asserted;
    // a failing ASSERT leaves the test at once and would otherwise carry the setting into later
    // tests.
    shSetFlipDataNative(0);
    long status = ob_const_write(s, p);
    shSetFlipDataNative(1);
    ASSERT_EQ(status, 0);

    // The header with its high bytes first: 8 + 2 + 4 = 14 bytes of data, and three mapping
    // records of 8 bytes make 24.
    Bytes want = {0, 0, 0, 14, 0, 0, 0, 24};
    put_text(want, "       ");
    // The short and the long are each turned by their own width, 0x0102 to 1, 2 and 0x03040506 to
    // 3, 4, 5, 6, while the seed's text keeps its order. The item types in the mapping records
    // decide which bytes are swapped.
    want.insert(want.end(), {1, 2, 3, 4, 5, 6});
    want.insert(want.end(), {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 8, 0, 1, 0, 1, 0, 0, 0, 10, 0, 2, 0, 1});
    EXPECT_EQ(written, want);
    EXPECT_EQ(memcmp(p->data + 8, &sh, 2), 0) << "the pool is put back after writing";
    expect_maps(p, {{0, OB_MAP_STRING, 1}, {8, OB_MAP_SHORT, 1}, {10, OB_MAP_LONG, 1}});

    load_entry(written);
    shSetFlipDataNative(0);
    OB_CONPOOL* r = ob_const_read(s, 10, nullptr, 1);
    shSetFlipDataNative(1);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->size, 14u);
    EXPECT_EQ(memcmp(r->data, p->data, 14), 0);
    expect_maps(r, {{0, OB_MAP_STRING, 1}, {8, OB_MAP_SHORT, 1}, {10, OB_MAP_LONG, 1}});
    ob_del_conpool(s, r);
    ob_del_conpool(s, p);
}

// A stored pool: header, data, mapping records.
Bytes stored_pool(const Bytes& data, std::initializer_list<OB_CONPOOL_MAP> maps)
{
    // Both sizes are taken from the arguments, so the header always agrees with the body; a test
    // that wants a wrong header patches the bytes afterwards. Bytes 0 to 3 are the data size and
    // bytes 4 to 7 the mapping size, low byte first.
    Bytes b;
    put32(b, static_cast<unsigned long>(data.size()));
    put32(b, static_cast<unsigned long>(maps.size() * 8));
    b.insert(b.end(), data.begin(), data.end());
    for (const OB_CONPOOL_MAP& m : maps)
        put32(b, m.offset), put16(b, m.type), put16(b, m.count);
    return b;
}

// Every case must give a null pool rather than a partly read one. The cases cover the header sizes
// against the entry first, then each mapping record against the data it describes.
TEST_F(ConPool, DamagedStoredFormsAreRefused)
{
    // 11 bytes holding two texts, the seed and "ab" at offset 8, so the one matching record is
    // offset 0, type 0 (a text), count 2. Most cases spoil one detail of this form.
    const Bytes text = {' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 'a', 'b', 0};
    Bytes truncated = stored_pool(text, {{0, 0, 2}});
    truncated.pop_back();
    Bytes header_only = {11, 0, 0, 0, 8};
    Bytes data_beyond = stored_pool(text, {{0, 0, 2}});
    data_beyond[0] = 200;
    Bytes odd_maps = stored_pool(text, {{0, 0, 2}});
    // Replaces the mapping size of 8 with 7, which is not a multiple of the 8-byte record.
    odd_maps[4] = 7;
    struct Case {
        const char* what;
        Bytes stored;
    } cases[] = {
        {"entry ends inside the header", header_only},
        {"entry ends inside the mapping area", truncated},
        {"data size beyond the entry", data_beyond},
        {"mapping size not whole records", odd_maps},
        {"record offset beyond the data", stored_pool(text, {{12, 0, 1}})},
        {"unknown mapping type", stored_pool(text, {{0, 24, 1}})},
        {"more texts than terminators", stored_pool(text, {{0, 0, 3}})},
        {"text without terminator", stored_pool({'a', 'b'}, {{0, 0, 1}})},
        {"double running past the data", stored_pool({1, 2, 3, 4}, {{0, OB_MAP_DOUBLE, 1}})},
        {"item count beyond the data", stored_pool({1, 2, 3, 4}, {{0, OB_MAP_SHORT, 3}})},
        {"array definition claims five dimensions", stored_pool({5, 0, 0, 0, 1, 2, 3, 4}, {{0, OB_MAP_ARRAY_DEF, 1}})},
        {"array data claims a huge value count",
         stored_pool(Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                     {{0, OB_MAP_ARRAY_DATA, 1}})},
    };
    for (const Case& c : cases) {
        load_entry(c.stored);
        EXPECT_EQ(ob_const_read(s, 10, nullptr, 1), nullptr) << c.what;
    }
    // The session stays usable, and a sound form still reads.
    load_entry(stored_pool(text, {{0, 0, 2}}));
    OB_CONPOOL* good = ob_const_read(s, 10, nullptr, 1);
    ASSERT_NE(good, nullptr);
    EXPECT_STREQ(ob_conpool_text(good, 8), "ab");
    // Offset 11 equals the data size, so it is already outside: valid offsets run from 0 to size -
    // 1.
    EXPECT_EQ(ob_conpool_text(good, 11), nullptr);
    EXPECT_EQ(ob_conpool_text(good, 0x80000008), reinterpret_cast<const char*>(good->data) + 8) << "bit 31 ignored";
    ob_del_conpool(s, good);
}

TEST_F(ConPool, APoolReadPastTheLimitTakesNoMoreItems)
{
    // A file may hold a pool larger than this system ever writes: it reads, but refuses adds.
    Bytes data(70000, 'a');
    // Copies the 7 blanks and their terminator. With the last byte set to 0 the data then holds
    // exactly two texts, as the record's count of 2 requires.
    memcpy(data.data(), "       ", 8);
    data.back() = 0;
    load_entry(stored_pool(data, {{0, OB_MAP_STRING, 2}}));
    OB_CONPOOL* p = ob_const_read(s, OB_CONPOOL_ITEMS_GROUP, nullptr, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->size, 70000u);
    double d = 1.0;
    // The size is already above the limit here, so room worked out as limit minus size would come
    // out huge in unsigned arithmetic. The add has to fail without relying on that difference.
    EXPECT_EQ(ob_add_const_data(s, p, &d, OB_MAP_DOUBLE, 1, sizeof d), 0xFFFFu);
    EXPECT_EQ(ob_add_const_data(s, p, "b", OB_MAP_STRING, 1, 2), 0xFFFFu);
    EXPECT_EQ(p->size, 70000u);
    EXPECT_EQ(p->map_count, 1u);
    EXPECT_EQ(p->data[69999], 0) << "the data area is untouched";
    ob_del_conpool(s, p);
}

TEST_F(ConPool, OldFormsGiveTheirTextsAlone)
{
    // At 0x00030000 the header is the data size alone, with the data right after it: 4 + 11 bytes,
    // all consumed.
    Bytes old = {11, 0, 0, 0};
    put_text(old, "       ");
    put_text(old, "ab");
    load_entry(old);
    OB_CONPOOL* p = ob_const_read_texts(s, 0x00030000, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(s->read_pos, old.size());
    EXPECT_STREQ(ob_conpool_text(p, 8), "ab");
    ob_del_conpool(s, p);

    // At 0x00030010 a mapping size follows the data size. The area is stepped over, not loaded, so
    // the pool has its texts but no records; the position still ends at 8 + 2 + 16 = 26.
    Bytes with_map = stored_pool({'a', 0}, {{0, 0, 1}, {0, 0, 1}});
    load_entry(with_map);
    p = ob_const_read_texts(s, 0x00030010, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(s->read_pos, with_map.size()) << "the mapping area is skipped";
    EXPECT_EQ(p->map_count, 0u);
    ob_del_conpool(s, p);

    // Although the mapping area is skipped, its size is checked: 200 bytes reach past the end of
    // the entry.
    with_map[4] = 200;
    load_entry(with_map);
    EXPECT_EQ(ob_const_read_texts(s, 0x00030010, nullptr), nullptr);
}

// Bit 31 set means the group's pool and clear means the routine's; the low bits are the offset in
// that pool. Both pools here have an item at offset 8, so only the bit tells 0x80000008 from 8.
TEST_F(ConPool, IndexesSplitGroupAndRoutinePoolsByBit31)
{
    OB_GROUP* g = new_group(4);
    double d = 7.0;
    unsigned long gi = ob_set_const(s, g, &d, OB_MAP_DOUBLE, 1, sizeof d);
    EXPECT_EQ(gi, 0x80000008u);

    OB_CONPOOL* routine = ob_init_conpool(s, OB_CONPOOL_ITEMS_ROUTINE, nullptr);
    // While a routine pool is being declared into, ob_set_const stores there even though a group
    // is passed; without one, as above, the item goes to the group's pool.
    s->decl_routine_pool = routine;
    unsigned long ri = ob_set_const(s, g, "hi", OB_MAP_STRING, 1, 3);
    EXPECT_EQ(ri, 8u);
    EXPECT_EQ(routine->size, 11u);
    EXPECT_EQ(g->conpool->size, 16u);

    EXPECT_EQ(ob_get_const(s, g, gi), g->conpool->data + 8);
    EXPECT_EQ(ob_get_const(s, g, ri), routine->data + 8);
    EXPECT_EQ(ob_get_const(s, g, 0x80000000u | 16), nullptr) << "offset beyond the data";
    EXPECT_EQ(ob_get_const(s, nullptr, gi), nullptr);

    // At run time the running routine's pool answers, by index or by data offset.
    s->decl_routine_pool = nullptr;
    s->routine_pool = routine;
    s->current_group = g;
    s->current_group_id = 4;
    EXPECT_EQ(ob_get_const(s, g, 8), routine->data + 8);
    EXPECT_EQ(ob_get_const_data_ptr(s, 4, 8), routine->data + 8);
    // With bit 31 set, group id 0xFFFF resolves to the current group here, just as its own id
    // would.
    EXPECT_EQ(ob_get_const_data_ptr(s, 0xFFFF, static_cast<long>(gi)), g->conpool->data + 8);
    EXPECT_EQ(ob_get_const_data_ptr(s, 9, static_cast<long>(gi)), nullptr) << "no group layer yet";

    // Other groups: the system type group from the session, any other through the group layer.
    OB_GROUP* system = new_group(0);
    unsigned long si = ob_set_const(s, system, "sys", OB_MAP_STRING, 1, 4);
    s->system_group = system;
    s->system_group_id = 0;
    // Static so that the lambda below can use it without a capture; a lambda that captures does
    // not convert to a plain function pointer.
    static OB_GROUP* other;
    other = new_group(9);
    unsigned long oi = ob_set_const(s, other, "other", OB_MAP_STRING, 1, 6);
    OB_SESSION_HOOKS hooks = ob_session_hooks();
    hooks.get_group = [](obthis*, unsigned short id) { return id == 9 ? other : nullptr; };
    // The exchange hands back the hooks in force before, which are restored below so that the
    // lambda does not outlive this test.
    OB_SESSION_HOOKS saved = ob_exchange_session_hooks(hooks);
    EXPECT_STREQ(static_cast<const char*>(ob_get_const_data_ptr(s, 0, static_cast<long>(si))), "sys");
    EXPECT_STREQ(static_cast<const char*>(ob_get_const_data_ptr(s, 9, static_cast<long>(oi))), "other");
    EXPECT_EQ(ob_get_const_data_ptr(s, 8, static_cast<long>(oi)), nullptr);
    ob_exchange_session_hooks(saved);
    s->system_group = nullptr;
    s->system_group_id = 0xFFFF;
    // The session must let go of the routine pool before it is deleted below, or it would keep a
    // dangling pointer.
    s->routine_pool = nullptr;
    s->current_group = nullptr;
    ob_del_conpool(s, routine);
}

}  // namespace

namespace {

// The named routines trace on the session's channel at their own level, and a short write of
// the entry fails the pool's write with status 3 and the level-0 line.
class ConPoolTrace : public objtest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        GetTempPathA(MAX_PATH, path);
        strcat(path, "qw_objects_trace.dbg");
        // Removes a file left by an earlier run, so its lines cannot satisfy or spoil this run's
        // searches.
        DeleteFileA(path);
        channel = sh_dbg_init(storage);
        sh_dbg_outfile(channel, path);
        sh_dbg_header(channel, 0);
        sh_dbg_set(channel, 0);
        sh_dbg_set(channel, OB_TRACE_STORED_FORMS);
        sh_dbg_on(channel);
        s->trace = channel;
    }
    void TearDown() override
    {
        // The session drops the channel before it is closed, and the file is deleted only after
        // the close, since Windows does not normally delete a file that is still open.
        s->trace = nullptr;
        sh_dbg_close(channel);
        DeleteFileA(path);
        SessionTest::TearDown();
    }
    std::string traced()
    {
        // Output moves to the null device before the file is read, so anything traced after this
        // call is lost to the test. Call it once, after the last traced step.
        sh_dbg_outfile(channel, "nul");
        std::string text;
        if (FILE* f = fopen(path, "rb")) {
            char buf[512];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0)
                text.append(buf, n);
            fclose(f);
        }
        return text;
    }
    // Accepts at most 8 bytes per call: the pool's 8-byte header passes whole, and the data that
    // follows is cut short.
    static long QWAPI short_sink(LMI_LIBRARY*, const void*, long length) { return length > 8 ? 8 : length; }

    char path[MAX_PATH];
    sh_dbg_channel* channel = nullptr;
};

TEST_F(ConPoolTrace, StoredFormsTraceAtTheirLevelAndShortWritesFail)
{
    OB_CONPOOL* p = ob_init_conpool(s, 10, nullptr);  // level 20: not enabled
    ob_add_const_data(s, p, "a long enough text", OB_MAP_STRING, 1, 19);
    s->open_library = nullptr;
    s->entry_write = &short_sink;
    // The header write succeeds; the data write offers 8 + 19 = 27 bytes, of which 8 are taken,
    // and the mismatch ends the write with 3. Both lengths appear in the trace checked below.
    EXPECT_EQ(ob_const_write(s, p), 3);
    s->entry_write = nullptr;
    EXPECT_EQ(ob_write(s, "x", 1), 3) << "no entry open for writing";
    // Writing nothing succeeds even with no entry open.
    EXPECT_EQ(ob_write(s, "x", 0), 0);
    ob_del_conpool(s, p);

    std::string t = traced();
    EXPECT_NE(t.find("Entering ob_const_write"), std::string::npos) << t;
    EXPECT_NE(t.find("Record length = 8\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Record length = 27\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Failure writing library entry\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Leaving ob_const_write"), std::string::npos) << t;
    EXPECT_EQ(t.find("ob_init_conpool"), std::string::npos) << "level 20 is not enabled";
}

}  // namespace
