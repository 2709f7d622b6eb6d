// The trace group map over a hand-made file naming the fixture's group: every name question for
// groups the table lists, for the system type group and for ids it does not list.
#include "tests/diagnostics/trace_classes.h"

#include <memory>

#include "diagnostics/trace/trace_reader.h"

namespace traceclasses {
namespace {

// Checks how the ids in a trace turn into readable names, using the fixture's session and a trace
// file written on the spot. Each test writes a one-record file, opens it with a reader and builds
// the map from session and reader. The first test then asks the map for names by id. The second
// makes the build fail, both directly and through the reader.
class GroupMap : public TraceClassTest {};

TEST_F(GroupMap, NamesOfGroupsClassesAndRoutines)
{
    Bytes r;
    // One record: kind 10, sub-kind 1, then an eight-byte time of 1. The name questions below
    // never refer to it.
    r.u8(10).u8(1).u64(1);
    write(closed_file(r, 1));
    TraceFile reader;
    ASSERT_EQ(reader.Open(file.c_str()), OB_TRACE_OK);
    std::unique_ptr<TraceGroupMap> map(TraceGroupMap::build(s(), reader));
    ASSERT_NE(map, nullptr);
    // The map does its lookups in a session other than the caller's.
    EXPECT_NE(map->private_session(), s());

    EXPECT_EQ(map->library_name(kAppGroup), path);
    EXPECT_EQ(map->library_name(kTypedefGroup), "") << "the runtime's own library";
    EXPECT_EQ(map->group_name(kAppGroup), "app");
    EXPECT_EQ(map->class_name(kAppGroup, kUser), "n_user");
    // Group and class are joined by a backtick; the next two cases drop the prefix, so kApp gives
    // "app", not "app`app".
    EXPECT_EQ(map->qualified_class_name(kAppGroup, kUser), "app`n_user");
    EXPECT_EQ(map->qualified_class_name(kAppGroup, kApp), "app") << "the group's own class";
    EXPECT_EQ(map->qualified_class_name(kTypedefGroup, 16491), "userobject") << "a system class";

    const struct {
        const char* routine;
        bool strip;
        const char* name;
        const char* signature;
    } rows[] = {
        {"of_compute", true, "of_compute", "of_compute(long, Ref string) long"},
        {"of_none", true, "of_none", "of_none()"},
        {"of_read", false, "of_read", "of_read(ReadOnly string) string"},
        {"ue_go", false, "+ue_go", "+ue_go()"},
        {"ue_go", true, "ue_go", "ue_go()"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.signature);
        // Both ue_go rows ask for the same routine number, so strip alone decides whether the
        // leading plus appears, in the name and the signature alike.
        const unsigned short vt = vtables[row.routine];
        EXPECT_EQ(map->routine_name(kAppGroup, kUser, vt, row.strip), row.name);
        EXPECT_EQ(map->routine_signature(kAppGroup, kUser, vt, row.strip), row.signature);
    }
    EXPECT_TRUE(map->is_event(kAppGroup, kUser, vtables["ue_go"]));
    EXPECT_FALSE(map->is_event(kAppGroup, kUser, vtables["of_none"]));
    EXPECT_EQ(map->statement_name(15), "DB Select");
    EXPECT_EQ(map->statement_name(99), "DM <unknown>");

    // Ids the group table does not list, and the id of no group: empty names, unknown routines.
    for (const unsigned short id : std::vector<unsigned short>{1, 4000, 0xFFFF}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(map->library_name(id), "");
        EXPECT_EQ(map->group_name(id), "");
        EXPECT_EQ(map->qualified_class_name(id, kUser), "");
        EXPECT_EQ(map->routine_name(id, kUser, 0, true), "<unknown>");
        EXPECT_EQ(map->routine_signature(id, kUser, 0, false), "<unknown>");
    }
    // Group and class are both known here, so the routine number alone leads to the unknown text.
    EXPECT_EQ(map->routine_signature(kAppGroup, kUser, 999, true), "<unknown>") << "no such routine";
}

TEST_F(GroupMap, AMissingLibraryFailsTheSetUp)
{
    Bytes r;
    r.u8(10).u8(1).u64(1);
    // The fixture's own library is listed first, so one good entry does not make up for the absent
    // second.
    write(closed_file(r, 1, 1000, 0, OB_TIMER_CLOCK, {path, folder + "gone.qwd"}));
    TraceFile reader;
    ASSERT_EQ(reader.Open(file.c_str()), OB_TRACE_OK);
    EXPECT_EQ(TraceGroupMap::build(s(), reader), nullptr);
    // The reader reports the same failure as false and is left holding no map.
    EXPECT_FALSE(reader.BuildGroupMap(s()));
    EXPECT_EQ(reader.group_map(), nullptr);
}

}  // namespace
}  // namespace traceclasses
