// What an object is: the class handle, system class, group and class name of instances of
// builder-made classes; the object-node test; the bounds of array values as callers read them.
#include "tests/ide/fixture.h"

#include "interpreter/interpreter.h"
#include "tests/support/test_instance.h"

namespace idetest {
namespace {

using Instances = QueryTest;

TEST_F(Instances, ClassHandleSystemClassGroupAndName)
{
    const struct {
        unsigned short class_id;
        unsigned short system_class;
        const char* name;
    } rows[] = {
        {kUser, kUserObject, "n_user"},
        {kChild, kUserObject, "n_child"},  // two steps up to the system class
        {kGrid, kGridControl, "u_grid"},
    };
    for (const auto& row : rows) {
        OB_RTINST* instance = create(row.class_id);
        ASSERT_NE(instance, nullptr) << row.name;
        EXPECT_EQ(ob_get_obinst_class_hndl(s(), instance), (unsigned long)row.class_id << 16 | group->id) << row.name;
        EXPECT_EQ(ob_get_obinst_system_class(s(), instance), row.system_class) << row.name;
        EXPECT_EQ(ob_get_system_class(s(), handle(row.class_id)), row.system_class) << row.name;
        EXPECT_EQ(ob_get_obinst_group_hndl(s(), instance), group->id) << row.name;
        EXPECT_STREQ(ob_get_obinst_class_name(s(), instance), row.name);
    }
    // A system class asked by its handle is its own system class, whatever the group half says.
    EXPECT_EQ(ob_get_system_class(s(), ob_make_class_hndl(OB_NO_GROUP, kGridControl)), kGridControl);
}

TEST_F(Instances, AnInstanceWithoutAClassAnswersNotFound)
{
    qwt::TestInstance bare;
    EXPECT_EQ(ob_get_obinst_class_hndl(s(), &bare), 0xC000FFFFul);
    EXPECT_EQ(ob_get_obinst_class_hndl(s(), nullptr), 0xC000FFFFul);
    EXPECT_EQ(ob_get_obinst_system_class(s(), &bare), OB_NO_CLASS);
    EXPECT_EQ(ob_get_obinst_group_hndl(s(), &bare), OB_NO_GROUP);
    EXPECT_EQ(ob_get_obinst_class_name(s(), &bare), nullptr);
    EXPECT_EQ(ob_get_system_class(s(), ob_make_class_hndl(group->id, OB_NO_CLASS)), OB_NO_CLASS);
}

TEST_F(Instances, TheQueriesAreTracedAtLevel26)
{
    OB_RTINST* instance = create(kUser);
    ASSERT_NE(instance, nullptr);
    session.trace({OB_TRACE_QUERIES});
    ob_get_obinst_system_class(s(), instance);
    ob_get_obinst_class_name(s(), instance);  // not traced
    const std::string text = session.trace_text();
    EXPECT_NE(text.find("ob_get_obinst_system_class"), std::string::npos) << text;
    EXPECT_EQ(text.find("ob_get_obinst_class_name"), std::string::npos) << text;
    size_t lines = 0;  // one enter and one leave line
    for (size_t at = text.find("ob_get_obinst_system_class"); at != std::string::npos;
         at = text.find("ob_get_obinst_system_class", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << text;
}

TEST(ObjectNodes, OnlyAnObjectHeldApartIsATypedef)
{
    const struct {
        OT_DATA_NODE node;
        long expected;
    } rows[] = {
        {{0x1000, OT_FLAGS_APART, 0x8001}, 1},
        {{0x1000, OT_FLAGS_APART, 0x4060}, 1},
        {{0, OT_FLAGS_APART, 0x8001}, 0},                        // no object
        {{0x1000, OT_FLAGS_ARRAY, 0x8001}, 0},                   // an array of objects
        {{0x1000, OT_FLAGS_APART, OT_TYPE_STRING}, 0},           // a simple type
        {{0x1000, OT_FLAGS_APART, 0xC000}, 0},                   // no class
        {{0x1000, OT_FLAGS_INLINE32, 0x8001}, 0},                // another storage style
        {{0x1000, OT_FLAGS_APART | OT_FLAG_NULL, 0x8001}, 1},    // the null bit is not looked at
    };
    for (const auto& row : rows)
        EXPECT_EQ(ob_is_a_typedef(nullptr, &row.node), row.expected)
            << std::hex << row.node.data << " " << row.node.flags << " " << row.node.type;
}

TEST(ArrayInfo, BoundsUpperFirstAndTheCurrentArray)
{
    qwt::TestSession session;
    obthis* s = session;
    const OB_ARRAY_BOUND bounds[] = {{2, 5}, {0, 9}};
    OB_NARRAY* fixed = ob_narray_create_static(s, nullptr, 40, OT_TYPE_LONG << 16 | OB_NO_GROUP, sizeof(OT_DATA_NODE),
                                               2, bounds, OT_FLAGS_INLINE32, 0, 0, nullptr);
    ASSERT_NE(fixed, nullptr);
    const OT_DATA_NODE fixed_node = {reinterpret_cast<unsigned long>(fixed), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    OB_ARRAY_INFO* info = ob_get_array_info(s, &fixed_node);
    ASSERT_NE(info, nullptr);
    // As callers read it: the array, the count, then upper and lower of each dimension.
    const auto* words = reinterpret_cast<const long*>(info);
    EXPECT_EQ(words[0], reinterpret_cast<long>(fixed));
    EXPECT_EQ(words[1], 2);
    EXPECT_EQ(words[2], 5);
    EXPECT_EQ(words[3], 2);
    EXPECT_EQ(words[4], 9);
    EXPECT_EQ(words[5], 0);
    EXPECT_EQ(s->current_array, fixed);
    ob_free_memory(s, info);

    OB_NARRAY* dynamic = ob_narray_create_dynamic(s, nullptr, OT_TYPE_LONG << 16 | OB_NO_GROUP,
                                                  sizeof(OT_DATA_NODE), OT_FLAGS_INLINE32, 0, 0, nullptr);
    ASSERT_NE(dynamic, nullptr);
    ASSERT_NE(ob_narray_item(s, dynamic, 6, true), nullptr);  // seven items
    const OT_DATA_NODE dynamic_node = {reinterpret_cast<unsigned long>(dynamic), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    info = ob_get_array_info(s, &dynamic_node);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dimensionCount, 1u);
    EXPECT_EQ(info->bounds[0].upper, 7);
    EXPECT_EQ(info->bounds[0].lower, 1);
    EXPECT_EQ(s->current_array, dynamic);
    ob_free_memory(s, info);

    // Not an array, or no array value: null, and the current array stays.
    const OT_DATA_NODE scalar = {7, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    const OT_DATA_NODE empty = {0, OT_FLAGS_ARRAY, OT_TYPE_LONG};
    EXPECT_EQ(ob_get_array_info(s, &scalar), nullptr);
    EXPECT_EQ(ob_get_array_info(s, &empty), nullptr);
    EXPECT_EQ(s->current_array, dynamic);
    ob_narray_free(s, fixed);
    ob_narray_free(s, dynamic);
}

TEST(VariableRecords, TheWatchpointIsTheRecordsOwn)
{
    OB_VARIABLE_INFO info = {};
    EXPECT_EQ(ob_get_info_watchpoint(nullptr, &info), nullptr);
    int watched = 0;
    info.watchpoint = &watched;
    EXPECT_EQ(ob_get_info_watchpoint(nullptr, &info), &watched);
    EXPECT_EQ(ob_get_info_watchpoint(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace idetest

namespace idetest {
namespace {

using LibraryListAgain = QueryTest;

// Setting the same library list again while its groups are loaded and have instances keeps every
// group the session table names alive: the collector and the session's end walk them.
TEST_F(LibraryListAgain, KeepsTheGroupsOfTheTable)
{
    OB_RTINST* user = create(kUser);
    ASSERT_NE(user, nullptr);
    const unsigned short id = group->id;
    const char* names[] = {path.c_str()};
    ASSERT_EQ(ob_set_liblist(s(), names, 1), 1);
    OB_GROUP* now = ob_get_group(s(), id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->id, id);
    EXPECT_STREQ(now->entry_name, "app.apl");
    ob_run_garbage_collection(s(), 1);
    ASSERT_EQ(ob_set_liblist(s(), names, 1), 1);
    ob_run_garbage_collection(s(), 1);
    group = ob_get_group(s(), id);
}

}  // namespace
}  // namespace idetest
