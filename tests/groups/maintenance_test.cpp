// Maintenance of groups on groups loaded through the loader from builder-made libraries: saving
// to the same or another library, moving between libraries of the list, restoring an entry, and
// the working group kept aside and put back.
#include "tests/groups/fixture.h"

#include "objects/groups/maintenance.h"

namespace grouptest {
namespace {

class Maintenance : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        qwlib::Group model("w_main");
        model.tail = main_class_tables("w_main");
        first = library("first.qwd", {{"w_main.win", model.serialize()}});
        second = folder + "second.qwd";
        ASSERT_EQ(LMI_CreateLibrary(session.get()->storage, second.c_str(), nullptr), 0);
        const char* names[] = {first.c_str(), second.c_str()};
        ob_set_liblist(session, names, 2);
        group = ob_loader_find_group(session, first.c_str(), "w_main.win", OB_LOCK_NONE, 0);
        ASSERT_NE(group, nullptr);
        id = group->id;
    }
    bool stored(const std::string& path, const char* entry)
    {
        return qwlib::BlockFileReader(qwlib::read_file(path)).find(entry) != nullptr;
    }
    OB_GROUP_ENTRY& entry(unsigned short which) { return session.get()->group_table[which]; }

    std::string first, second;
    OB_GROUP* group = nullptr;
    unsigned short id = OB_NO_GROUP;
};

TEST_F(Maintenance, SavingToAnotherLibraryGivesANewId)
{
    // The library it came from: the same id.
    session.trace({24});
    EXPECT_EQ(ob_group_save(session, id, first.c_str(), nullptr), 1);
    EXPECT_EQ(group->id, id);
    EXPECT_NE(session.trace_text().find("Group : w_main\n"), std::string::npos);

    // Another library: registered there under a new id, written there, the old slot given back.
    EXPECT_EQ(ob_group_save(session, id, second.c_str(), "moved"), 1);
    EXPECT_NE(group->id, id);
    EXPECT_TRUE(stored(second, "w_main.win"));
    EXPECT_EQ(entry(id).slot, nullptr);
    ASSERT_NE(entry(group->id).slot, nullptr);
    EXPECT_EQ(entry(group->id).slot->group, group);
    EXPECT_EQ(ob_group_save(session, OB_NO_GROUP, first.c_str(), nullptr), 0);
}

TEST_F(Maintenance, MovingKeepsTheIdInTheOtherLibrary)
{
    EXPECT_EQ(ob_move_group(session, id, second.c_str()), 1);
    EXPECT_EQ(group->id, id);
    ASSERT_NE(entry(id).library, nullptr);
    EXPECT_TRUE(ob_names_equal(entry(id).library->name, second.c_str()));
    ASSERT_NE(entry(id).slot, nullptr);
    EXPECT_EQ(entry(id).slot->group, group);
    // A library outside the session's list moves nothing.
    EXPECT_EQ(ob_move_group(session, id, (folder + "elsewhere.qwd").c_str()), 0);
    EXPECT_TRUE(ob_names_equal(entry(id).library->name, second.c_str()));
}

TEST_F(Maintenance, RestoringAnEntryReadsItAgain)
{
    ob_restore_group(session, id);
    OB_GROUP* again = ob_get_group(session, id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id, id);
}

TEST_F(Maintenance, TheWorkingGroupComesBackIntoItsSlot)
{
    ob_save_working_group(session, id);
    EXPECT_EQ(session.get()->working_group, group);
    EXPECT_EQ(entry(id).slot, nullptr);
    // The entry is read again meanwhile; restoring puts the saved record back and deletes the
    // reloaded one.
    OB_GROUP* reloaded = ob_get_group(session, id);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(reloaded, group);
    ob_restore_working_group(session);
    EXPECT_EQ(session.get()->working_group, nullptr);
    ASSERT_NE(entry(id).slot, nullptr);
    EXPECT_EQ(entry(id).slot->group, group);
    EXPECT_EQ(ob_get_group_load_state(entry(id).slot), OB_LOAD_FULL);
    EXPECT_EQ(ob_get_group(session, id), group);

    // Deleting a working group frees it and leaves the slot empty.
    ob_save_working_group(session, id);
    ob_delete_working_group(session);
    EXPECT_EQ(session.get()->working_group, nullptr);
    EXPECT_EQ(entry(id).slot, nullptr);
}

TEST_F(Maintenance, RenamingTakesTheNewNameAndDropsAnotherGroupOfIt)
{
    qwlib::Group main_model("w_main"), other_model("w_renamed");
    main_model.tail = main_class_tables("w_main");
    other_model.tail = main_class_tables("w_renamed");
    const std::string both = library(
        "both.qwd", {{"w_main.win", main_model.serialize()}, {"w_renamed.win", other_model.serialize()}});
    const char* names[] = {both.c_str()};
    ob_set_liblist(session, names, 1);
    OB_GROUP* renamed = ob_loader_find_group(session, both.c_str(), "w_main.win", OB_LOCK_NONE, 0);
    OB_GROUP* other = ob_loader_find_group(session, both.c_str(), "w_renamed.win", OB_LOCK_NONE, 0);
    ASSERT_NE(renamed, nullptr);
    ASSERT_NE(other, nullptr);
    const unsigned short rid = renamed->id, oid = other->id;

    session.trace({24});
    EXPECT_EQ(ob_rename_group(session, rid, "w_renamed"), 1);
    EXPECT_STREQ(ob_conpool_text(renamed->conpool, renamed->name), "w_renamed");
    EXPECT_STREQ(entry(rid).entry_name, "w_renamed.win") << "the old entry's extension";
    ASSERT_NE(entry(rid).slot, nullptr);
    EXPECT_STREQ(entry(rid).slot->entry_name, "w_renamed.win");
    EXPECT_EQ(renamed->entry_name, entry(rid).slot->entry_name);
    EXPECT_EQ(entry(oid).entry_name, nullptr) << "the other group of that name, no ancestor, lost its entry";
    EXPECT_NE(session.trace_text().find("Old Group : w_main, New Group : w_renamed\n"), std::string::npos);
    EXPECT_EQ(ob_rename_group(session, OB_NO_GROUP, "x"), 0);
}

// What the build support's class-entry rows were asked.
std::vector<std::string> g_entry_calls;
std::string g_deleted_from;

TEST_F(Maintenance, DeletingCopyingAndMovingByNameGoToTheClassEntryOperations)
{
    // Without the build support nothing is done and the operations answer 0.
    EXPECT_EQ(ob_delete_group_class_entries(session, nullptr, nullptr, id), 0);
    EXPECT_EQ(ob_copy_group_with_name(session, "w_main.win", first.c_str(), second.c_str()), 0);

    OB_SESSION_HOOKS rows = ob_session_hooks();
    rows.delete_class_entries = [](obthis*, const char* library, const char* entry) -> long {
        g_entry_calls.push_back(std::string("delete ") + entry);
        g_deleted_from = library;
        return 7;
    };
    rows.copy_class_entries = [](obthis*, const char* entry, const char*, const char*) -> long {
        g_entry_calls.push_back(std::string("copy ") + entry);
        return 1;
    };
    rows.move_class_entries = [](obthis*, const char* entry, const char*, const char*) -> long {
        g_entry_calls.push_back(std::string("move ") + entry);
        return 1;
    };
    const OB_SESSION_HOOKS saved = ob_exchange_session_hooks(rows);
    g_entry_calls.clear();
    ob_delete_group(session, id);
    EXPECT_TRUE(ob_names_equal(g_deleted_from.c_str(), first.c_str())) << g_deleted_from;
    EXPECT_EQ(ob_copy_group_with_name(session, "w_main.win", first.c_str(), second.c_str()), 1);
    EXPECT_EQ(ob_move_group_with_name(session, "w_main.win", first.c_str(), second.c_str()), 1);
    // By name: the entry name of the class code, and the session entry goes.
    EXPECT_EQ(ob_delete_group_with_name(session, first.c_str(), "w_main", 16500), 7);
    EXPECT_EQ(entry(id).entry_name, nullptr);
    ob_exchange_session_hooks(saved);
    EXPECT_EQ(g_entry_calls, (std::vector<std::string>{"delete w_main.win", "copy w_main.win", "move w_main.win",
                                                       "delete w_main.win"}));
}

}  // namespace
}  // namespace grouptest
