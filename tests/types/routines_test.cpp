// Routine lists: routine ids, reservation, fetching, deletion and re-use, the stored form (an
// empty list, a deleted routine, a damaged routine) and routine instances with locals of their own.
#include "tests/groups/fixture.h"

#include "objects/types/types.h"

namespace typestest {
namespace {

using qwlib::Bytes;

// Each test starts with a fresh session and an empty routine list. write() and read() carry the
// list through memory instead of a library: they plant a write hook or a read buffer in the
// session, make the call and take the hook or buffer out again. A test can so compare exact stored
// bytes, or feed changed bytes back to the reader.
class RoutineList : public ::testing::Test {
protected:
    void SetUp() override { list = ob_init_routlist(session, 8, nullptr); }
    Bytes write()
    {
        // sink() appends, so bytes left from an earlier write would stand in front of the new
        // ones.
        written.clear();
        // The library pointer only carries the address of the byte vector: sink() casts it back,
        // so the two fields have to be set together.
        s()->open_library = reinterpret_cast<LMI_LIBRARY*>(&written);
        s()->entry_write = &sink;
        EXPECT_EQ(ob_routlist_write(session, list), 0);
        s()->open_library = nullptr;
        s()->entry_write = nullptr;
        return written;
    }
    OB_ROUTLIST* read(const Bytes& bytes)
    {
        // The member copy keeps the buffer alive for the whole read, even when the caller passed a
        // temporary.
        entry = bytes;
        s()->read_buffer = entry.data();
        s()->read_len = static_cast<unsigned long>(entry.size());
        s()->read_pos = 0;
        OB_ROUTLIST* r = ob_routlist_read(session, 8, nullptr);
        // read_pos is not reset here, so a test can still see how far the reader got.
        s()->read_buffer = nullptr;
        s()->read_len = 0;
        return r;
    }
    static long QWAPI sink(LMI_LIBRARY* library, const void* data, long length)
    {
        auto* out = reinterpret_cast<Bytes*>(library);
        auto* p = static_cast<const unsigned char*>(data);
        out->insert(out->end(), p, p + length);
        return length;
    }
    obthis* s() { return session.get(); }
    qwt::TestSession session;
    OB_ROUTLIST* list = nullptr;
    Bytes written, entry;
};

TEST_F(RoutineList, IdsCarryTheEventBitAndIndexesAreNeverGivenTwice)
{
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(write(), (Bytes{0, 0})) << "an empty list is its count";
    EXPECT_EQ(ob_add_routine(session, list, 0, 0, nullptr), 0x0000);
    // An id is the index with bit 15 set for an event: index 1 gives 0x8000 | 1 = 0x8001, while
    // index 2 of a function stays 0x0002.
    EXPECT_EQ(ob_add_routine(session, list, 1, 1, nullptr), 0x8001);
    EXPECT_EQ(ob_add_routine(session, list, 0, 2, nullptr), 0x0002);
    EXPECT_EQ(list->capacity, 3);
    EXPECT_EQ(list->used, 3u);

    OB_CLASS_ENTRY holder = {};
    holder.routines = list;
    long is_event = 0;
    // The event bit is taken off to find the record, and reported through is_event instead.
    EXPECT_EQ(ob_fetch_routine(&holder, 0x8001, &is_event), &list->records[1]);
    EXPECT_EQ(is_event, 1);
    // With three routines the last index is 2, so 3 is the first one past the end.
    EXPECT_EQ(ob_fetch_routine(&holder, 3, &is_event), nullptr);

    // Deletion clears the state and the code but leaves used at 3. The next routine therefore gets
    // index 3, and an old id never comes to mean another routine.
    ob_del_routine(session, &list->records[1]);
    EXPECT_EQ(list->headers[1].state, 0);
    EXPECT_EQ(list->records[1].pcode, nullptr);
    EXPECT_EQ(ob_add_routine(session, list, 1, 1, nullptr), 0x8003) << "appended, the deleted index stays taken";
}

TEST_F(RoutineList, ReservedRoutinesStartUndefined)
{
    // The result is the index of the first reserved routine, 0 in an empty list.
    EXPECT_EQ(ob_reserve_routines(session, list, 3, nullptr), 0);
    EXPECT_EQ(list->capacity, 3);
    EXPECT_EQ(list->used, 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->headers[i].state, 0);
    EXPECT_EQ(ob_reserve_routines(session, list, OB_MAX_ROUTINES, nullptr), OB_NO_INDEX)
        << "15-bit indexes: the list refuses to pass them";
    // A refused reservation adds nothing, not even the part that would have fitted.
    EXPECT_EQ(list->used, 3u);
}

// A list grown moves its records: what the call cache found of them is looked up again, so the
// count of the class tables' changes moves at each growth.
TEST_F(RoutineList, GrowingTheListCountsAsAChangeOfTheTables)
{
    const unsigned long start = ob_class_tables_epoch();
    EXPECT_EQ(ob_reserve_routines(session, list, 3, nullptr), 0);
    const unsigned long grown = ob_class_tables_epoch();
    EXPECT_NE(grown, start);
    // The 40 new routines follow the three already there, so the first of them has index 3.
    EXPECT_EQ(ob_reserve_routines(session, list, 40, nullptr), 3);
    EXPECT_NE(ob_class_tables_epoch(), grown);
}

TEST_F(RoutineList, ReuseKeepsOrReplacesTheCode)
{
    const unsigned short id = ob_add_routine(session, list, 0, 0, nullptr);
    // This reference stays good because re-use appends nothing; adding a routine could move the
    // records.
    OB_ROUTINE_REC& r = list->records[id];
    ASSERT_NE(r.pcode, nullptr);
    OB_PCODE_BLK* code = r.pcode;
    unsigned long st;
    // One declared local makes the later check for an empty lookup mean something.
    ob_var_declare(session, &r.locals, "li_x", 0x1C00, 0, 2, &st);
    ob_reuse_routine(session, list, id, 4, nullptr, 0);
    EXPECT_EQ(r.pcode, code) << "with-code 0 keeps the block";
    EXPECT_EQ(r.locals.lookup->used, 0u) << "and gives empty locals";
    EXPECT_EQ(r.header->proto, 4);
    ob_reuse_routine(session, list, id, 4, nullptr, 1);
    ASSERT_NE(r.pcode, nullptr);
    EXPECT_EQ(r.pcode->code_length, 0);
}

TEST_F(RoutineList, StoredFormKeepsDeletedRoutinesAsHeaders)
{
    for (int i = 0; i < 3; ++i)
        ob_add_routine(session, list, 0, static_cast<unsigned short>(i), nullptr);
    ob_del_routine(session, &list->records[1]);
    const Bytes bytes = write();
    ASSERT_GE(bytes.size(), 14u);
    // The count 3 comes first, then state and proto of each routine as 16-bit words: (1, 0), (0,
    // 1), (1, 2). That is 2 + 3 * 4 = 14 bytes, and the deleted routine keeps its proto 1.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14), (Bytes{3, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 2, 0}));

    // Each defined routine: an empty p-code block, an empty locals block and an empty pool.
    qwlib::Routine r;
    const Bytes parts = qwlib::serialize_routine_list({r});
    // A list of one routine has 2 bytes of count and 4 of header, so parts.size() - 6 is the size
    // of one body. Only the two defined routines have one.
    EXPECT_EQ(bytes.size(), 14u + 2 * (parts.size() - 6));

    OB_ROUTLIST* back = read(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->used, 3u);
    EXPECT_EQ(back->headers[1].state, 0);
    EXPECT_EQ(back->records[1].pcode, nullptr);
    EXPECT_EQ(back->headers[2].proto, 2);
    ASSERT_NE(back->records[2].pcode, nullptr);
    EXPECT_EQ(s()->read_pos, bytes.size());

    // The third routine's p-code block cut short: the whole list reads as null.
    Bytes cut(bytes.begin(), bytes.end() - static_cast<long>(parts.size() - 6) + 3);
    // The first routine is still whole here, so the reader fails after it has already built a part
    // of the list.
    EXPECT_EQ(read(cut), nullptr);
}

TEST_F(RoutineList, InstancesHaveLocalsOfTheirOwn)
{
    const unsigned short id = ob_add_routine(session, list, 0, 0, nullptr);
    OB_ROUTINE_REC& r = list->records[id];
    unsigned long st;
    // The local has to exist before the instances are made, as they take their entries from the
    // record.
    ASSERT_EQ(ob_var_declare(session, &r.locals, "li_x", 0x1C00, 0, 2, &st), 0);
    OB_ROUTINE_INST* one = ob_make_routine_inst(session, session.group(), &r, nullptr);
    OB_ROUTINE_INST* two = ob_make_routine_inst(session, session.group(), &r, nullptr);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Writing to one instance must reach neither the other nor the record that later instances
    // start from.
    one->locals.lookup->entries[0].data = 42;
    EXPECT_EQ(two->locals.lookup->entries[0].data, 0u);
    EXPECT_EQ(r.locals.lookup->entries[0].data, 0u);
    EXPECT_EQ(one->pcode, r.pcode) << "code and constants are shared";
    EXPECT_EQ(one->locals.symtab, r.locals.symtab);
    EXPECT_EQ(ob_release_routine_inst(session, one), 1);
    // The second release comes after the first, which must have left the shared code and symbol
    // table usable.
    EXPECT_EQ(ob_release_routine_inst(session, two), 1);
}

}  // namespace
}  // namespace typestest
