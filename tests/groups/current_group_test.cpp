// The session's current group and its stack: push saves the current group, pop restores it, an
// empty stack leaves no group current, and a push with none current saves nothing. A group the
// session lets go of (removed, or dropped with the library list) is no longer current.
#include "tests/groups/fixture.h"

namespace grouptest {
namespace {

class CurrentGroup : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        first = session.get()->current_group;
        second = ob_create_group_structure(session, "second");
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(ob_session_loader(session)->registerGroup(session, second, "x.qwd", "second.fun", OB_LOCK_NONE,
                                                            OB_LOAD_FULL, 1, kSecond),
                  0u);
    }
    OB_GROUP* current() { return session.get()->current_group; }

    static constexpr unsigned short kSecond = 9;
    OB_GROUP* first = nullptr;
    OB_GROUP* second = nullptr;
};

TEST_F(CurrentGroup, PushAndPopNestAndAnEmptyStackLeavesNone)
{
    ob_push_current_group(session, second);
    EXPECT_EQ(current(), second);
    EXPECT_EQ(session.get()->current_group_id, kSecond);
    ob_push_current_group(session, first);
    ob_pop_current_group(session, 1);
    EXPECT_EQ(current(), second);
    ob_pop_current_group(session, 1);
    EXPECT_EQ(current(), first);
    ob_pop_current_group(session, 1);
    EXPECT_EQ(current(), nullptr) << "nothing was saved";
    EXPECT_EQ(session.get()->current_group_id, OB_NO_GROUP);
}

TEST_F(CurrentGroup, PushWithNoneCurrentSavesNothing)
{
    ob_push_current_group(session, nullptr);  // saves first; none current
    ob_push_current_group(session, second);   // saves nothing
    ob_pop_current_group(session, 1);
    EXPECT_EQ(current(), first) << "the pop restores what was pushed before";
    EXPECT_EQ(session.get()->group_stack->count, 0);
}

TEST_F(CurrentGroup, OpenByIdTracesAndClosePops)
{
    session.trace({OB_TRACE_GROUPS});
    EXPECT_EQ(ob_open_group_id(session, kSecond), 1);
    EXPECT_EQ(current(), second);
    EXPECT_EQ(ob_open_group_id(session, 77), 0) << "no group: nothing pushed";
    EXPECT_EQ(current(), second);
    ob_close_group(session);
    EXPECT_EQ(current(), first);
    const std::string trace = session.trace_text();
    EXPECT_NE(trace.find("Group : second\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("In ob_close_group: second\n"), std::string::npos) << trace;
}

TEST_F(CurrentGroup, ARemovedGroupIsNoLongerCurrent)
{
    ob_push_current_group(session, second);
    ob_remove_group(session, second);
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(session.get()->current_group_id, OB_NO_GROUP);
    ob_pop_current_group(session, 1);
    EXPECT_EQ(current(), first) << "the stack keeps what was pushed before";
}

TEST_F(CurrentGroup, ALibraryListThatDropsTheCurrentGroupLeavesNoneCurrent)
{
    // The test group's library is not in the new list: its entry and record go.
    const std::string path = library("app.qwd", {{"app.apl", main_class_group("app").serialize()}});
    const char* names[] = {path.c_str()};
    ASSERT_EQ(ob_set_liblist(session, names, 1), 1);
    ASSERT_EQ(session.get()->group_table[qwt::kTestGroupId].slot, nullptr);
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(session.get()->current_group_id, OB_NO_GROUP);
}

}  // namespace
}  // namespace grouptest
