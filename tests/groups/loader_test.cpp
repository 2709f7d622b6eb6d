// The session group table and the loader: locks, groups made in memory, loading by name and by
// id, one loader per library list, ids given back after a failed read, status 14 slots, the
// library list operations, instance lists with their free chain, group marks, and the library
// files' declaration hashes filled through the group layer's reader.
#include "tests/groups/fixture.h"
#include "tests/support/test_instance.h"

namespace grouptest {
namespace {

qwlib::Group named(const std::string& name)
{
    qwlib::Group g(name);
    g.glbsyms.push_back({name, 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    g.tail = grouptest::main_class_tables(name);
    return g;
}

using GroupTable = GroupTest;

TEST_F(GroupTable, LockStatesFollowTheirTransitions)
{
    const unsigned short id = qwt::kTestGroupId;
    obthis* s = session;
    OB_GROUP_ENTRY& e = s->group_table[id];
    ASSERT_EQ(e.lock_state, OB_LOCK_NONE);
    // (call, state before, count before) -> (answer, state after, count after)
    enum Call { Read, Write, ReadWrite, Unlock, UnlockRead };
    const struct {
        Call call;
        long state, count;
        long answer, state_after, count_after;
    } cases[] = {
        {Write, OB_LOCK_NONE, 0, 1, OB_LOCK_WRITE, 0},
        {Read, OB_LOCK_NONE, 0, 1, OB_LOCK_READ, 1},
        {Read, OB_LOCK_READ, 1, 1, OB_LOCK_READ, 2},
        {Write, OB_LOCK_READ, 1, 0, OB_LOCK_READ, 1},  // write-locking a read-locked group fails
        {Read, OB_LOCK_WRITE, 0, 0, OB_LOCK_WRITE, 0},
        {ReadWrite, OB_LOCK_WRITE, 0, 1, OB_LOCK_WRITE, 1},
        {ReadWrite, OB_LOCK_NONE, 0, 1, OB_LOCK_READ, 1},
        {Unlock, OB_LOCK_READ, 2, 1, OB_LOCK_READ, 1},
        {Unlock, OB_LOCK_READ, 1, 1, OB_LOCK_NONE, 0},
        {Unlock, OB_LOCK_WRITE, 1, 0, OB_LOCK_READ, 1},  // the read lock inside remains
        {Unlock, OB_LOCK_WRITE, 0, 1, OB_LOCK_NONE, 0},
        {UnlockRead, OB_LOCK_WRITE, 2, 1, OB_LOCK_WRITE, 1},
        {UnlockRead, OB_LOCK_READ, 1, 1, OB_LOCK_NONE, 0},
        {Unlock, OB_LOCK_NONE, 0, 0, OB_LOCK_NONE, 0},
        {Write, OB_LOCK_SYSTEM, 0, 0, OB_LOCK_SYSTEM, 0},
        {Unlock, OB_LOCK_SYSTEM, 0, 0, OB_LOCK_SYSTEM, 0},
    };
    for (const auto& c : cases) {
        e.lock_state = c.state;
        e.lock_count = c.count;
        long answer = c.call == Read        ? ob_lock_group(s, id, 0)
                      : c.call == Write     ? ob_lock_group(s, id, 1)
                      : c.call == ReadWrite ? ob_lock_group_readwrite(s, id)
                      : c.call == Unlock    ? ob_unlock_group(s, id)
                                            : ob_unlock_group_readlock(s, id);
        EXPECT_EQ(answer, c.answer) << "call " << c.call << " from " << c.state << "/" << c.count;
        EXPECT_EQ(e.lock_state, c.state_after) << "call " << c.call << " from " << c.state << "/" << c.count;
        EXPECT_EQ(e.lock_count, c.count_after) << "call " << c.call << " from " << c.state << "/" << c.count;
    }
    e.lock_state = OB_LOCK_SYSTEM;
    EXPECT_EQ(ob_is_group_locked(s, id), 0) << "the system type group counts as not locked";
    e.lock_state = OB_LOCK_NONE;
    // Ids outside the table answer 0 instead of reading beyond it.
    EXPECT_EQ(ob_lock_group(s, 5000, 0), 0);
    EXPECT_EQ(ob_unlock_group(s, 5000), 0);
    EXPECT_EQ(ob_get_group_lib(s, 5000), nullptr);
}

TEST_F(GroupTable, GroupsMadeInMemory)
{
    obthis* s = session;
    EXPECT_EQ(ob_get_group(s, OB_NO_GROUP), nullptr);
    EXPECT_EQ(s->status, 0u);
    OB_GROUP* g = ob_create_group_structure(s, "w_new");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->version, 0x000300C1u);
    EXPECT_EQ(g->flags & OB_GROUP_KIND_MASK, 0);
    EXPECT_EQ(g->id, OB_NO_GROUP);
    EXPECT_EQ(g->built, 0u);
    EXPECT_STREQ(ob_conpool_text(g->conpool, g->name), "w_new");
    ob_del_group_structure(s, g);

    // Declaring a group that is in no library makes a new one, registered and named.
    std::string path = library("empty.qwd", {});
    unsigned short id = ob_group_declare(s, path.c_str(), "w_decl", 16500);
    ASSERT_NE(id, OB_NO_GROUP);
    OB_GROUP* declared = ob_get_group(s, id);
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared->is_new, 1);
    EXPECT_STREQ(ob_get_group_name(s, id), "w_decl");
    EXPECT_STREQ(declared->entry_name, "w_decl.win");
    EXPECT_STREQ(ob_get_group_lib(s, id), path.c_str());
    EXPECT_EQ(ob_find_group_id(s, path.c_str(), "W_DECL.WIN"), id);
    EXPECT_EQ(ob_find_loaded_group(s, path.c_str(), "w_decl.win"), declared);
    // A reference does not create.
    EXPECT_EQ(ob_group_reference(s, path.c_str(), "w_none", 16500), OB_NO_GROUP);

    // Removing gives the slot back but keeps the entry, so the id stays the group's name.
    ob_remove_group(s, declared);
    EXPECT_EQ(s->group_table[id].slot, nullptr);
    EXPECT_STREQ(s->group_table[id].entry_name, "w_decl.win");
}

TEST_F(GroupTable, LoadingByNameAndById)
{
    std::string path = library(
        "lib.qwd", {{"w_one.win", named("w_one").serialize()}, {"w_two.win", named("w_two").serialize()}});
    const char* names[] = {path.c_str()};
    ASSERT_EQ(ob_set_liblist(session, names, 1), 1);
    obthis* s = session;
    OB_GROUP* one = ob_loader_find_group(s, path.c_str(), "w_one.win", OB_LOCK_NONE, 0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(ob_get_group(s, one->id), one) << "the loaded group through the accessor";
    EXPECT_EQ(ob_get_group_load_state(s->group_table[one->id].slot), OB_LOAD_FULL);
    EXPECT_STREQ(one->entry_name, "w_one.win");

    // Removed from the session, the group is read again by id: the entry keeps its library.
    const unsigned short id = one->id;
    ob_remove_group(s, one);
    OB_GROUP* again = ob_get_group(s, id);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(ob_get_group_name(s, id), "w_one");

    // An id nobody handed out stays unknown, and makes no slot.
    EXPECT_EQ(ob_get_group(s, 900), nullptr);
    EXPECT_LT(s->group_count, 900u);
}

TEST_F(GroupTable, FailedReadGivesItsIdToTheNextEntry)
{
    Bytes bad = named("w_bad").serialize();
    bad.resize(bad.size() - 5);
    std::string path = library("ids.qwd", {{"w_bad.win", bad},
                                           {"w_good.win", named("w_good").serialize()},
                                           {"w_none.win", qwlib::serialize_prefix(0x000300C1, 0, 1)}});
    const char* names[] = {path.c_str()};
    ob_set_liblist(session, names, 1);
    obthis* s = session;
    // The fixture's group holds id 1 of this loader's predecessor; the new loader starts at 0.
    EXPECT_EQ(ob_loader_find_group(s, path.c_str(), "w_bad.win", OB_LOCK_NONE, 0), nullptr);
    EXPECT_EQ(s->status, static_cast<unsigned long>(OB_IO_BAD_TABLE));
    const unsigned short next = s->loader->next_id;
    OB_GROUP* good = ob_loader_find_group(s, path.c_str(), "w_good.win", OB_LOCK_NONE, 0);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->id, next) << "the id the failed read took is handed out again";

    // An entry without a loadable group keeps its id in an empty slot.
    EXPECT_EQ(ob_loader_find_group(s, path.c_str(), "w_none.win", OB_LOCK_NONE, 0), nullptr);
    EXPECT_EQ(s->status, static_cast<unsigned long>(OB_IO_NOT_LOADABLE));
    unsigned short none = ob_find_group_id(s, path.c_str(), "w_none.win");
    ASSERT_NE(none, OB_NO_GROUP);
    EXPECT_EQ(s->group_table[none].slot, nullptr);
    EXPECT_EQ(none, next + 1);
}

// An executable's start makes the session table anew and binds every id it names (an entry of a
// library other than the first, without its leading '_', to no library yet). A group loaded by
// name under such an id before is then read again by its name: the slot went from its library's
// list with its library, so the load does not meet a slot without one.
TEST_F(GroupTable, ASessionTableMadeAnewLeavesNoSlotListedWithoutItsLibrary)
{
    std::string path = library("anew.qwd", {{"w_anew.win", named("w_anew").serialize()}});
    const char* names[] = {path.c_str()};
    ASSERT_EQ(ob_set_liblist(session, names, 1), 1);
    obthis* s = session;
    OB_GROUP* first = ob_loader_find_group(s, path.c_str(), "w_anew.win", OB_LOCK_NONE, 0);
    ASSERT_NE(first, nullptr);
    const unsigned short id = first->id;
    std::string table;
    for (unsigned short i = 0; i < id; ++i)
        table += "w_other" + std::to_string(i) + ".win" + '\0';
    table += std::string("w_anew.win") + '\0';
    ASSERT_EQ(s->loader->initSessionTable(s, table.data(), id + 1u), 0u);

    OB_GROUP* again = ob_loader_find_group(s, path.c_str(), "w_anew.win", OB_LOCK_NONE, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->entry_name, "w_anew.win");
    EXPECT_EQ(again->id, id) << "the id the table names";
    for (unsigned short i = 0; i < s->loader->lib_count; ++i) {
        const LoaderLibrary* lib = s->loader->libraries[i];
        for (unsigned short k = 0; k < lib->slot_count; ++k)
            EXPECT_EQ(lib->slots[k]->library, lib) << lib->name << " lists a slot of another library";
    }
}

// The group loaded by name before goes when the session table is made anew over its id and no
// other session holds it: its record is deleted once (seen through the extension row its deletion
// calls), and the load by name after reads it again under that id.
TEST_F(GroupTable, ASessionTableMadeAnewGivesBackTheGroupsLoadedBefore)
{
    std::string path = library("given.qwd", {{"w_given.win", named("w_given").serialize()}});
    const char* names[] = {path.c_str()};
    ASSERT_EQ(ob_set_liblist(session, names, 1), 1);
    obthis* s = session;
    OB_GROUP* first = ob_loader_find_group(s, path.c_str(), "w_given.win", OB_LOCK_NONE, 0);
    ASSERT_NE(first, nullptr);
    const unsigned short id = first->id;
    static int mark;
    static std::vector<OB_GROUP*> deleted;
    deleted.clear();
    first->extension = &mark;
    OB_SESSION_HOOKS rows = ob_session_hooks();
    rows.ext_remove_group = [](obthis*, OB_GROUP* group) { deleted.push_back(group); };
    const OB_SESSION_HOOKS saved = ob_exchange_session_hooks(rows);
    std::string table;
    for (unsigned short i = 0; i < id; ++i)
        table += "w_other" + std::to_string(i) + ".win" + '\0';
    table += std::string("w_given.win") + '\0';
    EXPECT_EQ(s->loader->initSessionTable(s, table.data(), id + 1u), 0u);
    ob_exchange_session_hooks(saved);
    EXPECT_EQ(deleted, std::vector<OB_GROUP*>{first});

    OB_GROUP* again = ob_loader_find_group(s, path.c_str(), "w_given.win", OB_LOCK_NONE, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id, id);
}

TEST_F(GroupTable, OneLoaderPerLibraryList)
{
    std::string a = library("A.qwd", {{"w_a.win", named("w_a").serialize()}});
    std::string b = library("b.qwd", {{"w_b.win", named("w_b").serialize()}});
    auto upper = [](std::string t) {
        for (char& c : t)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        return t;
    };
    std::string a_lower = folder + "a.qwd", b_upper = upper(folder) + "B.QWD";
    qwt::TestSession two, three;
    const char* first[] = {a.c_str(), b.c_str()};
    const char* same[] = {a_lower.c_str(), b_upper.c_str()};
    const char* reversed[] = {b.c_str(), a.c_str()};
    ob_set_liblist(session, first, 2);
    ob_set_liblist(two, same, 2);
    ob_set_liblist(three, reversed, 2);
    EXPECT_EQ(session.get()->loader, two.get()->loader);
    EXPECT_NE(session.get()->loader, three.get()->loader);

    OB_GROUP* mine = ob_loader_find_group(session, b.c_str(), "w_b.win", OB_LOCK_NONE, 0);
    OB_GROUP* theirs = ob_loader_find_group(two, b_upper.c_str(), "W_B.WIN", OB_LOCK_NONE, 0);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(theirs, mine) << "one shared group record";
    EXPECT_EQ(theirs->id, mine->id);
    // Each session has its own entry and lock state.
    EXPECT_EQ(ob_lock_group(session, mine->id, 1), 1);
    EXPECT_EQ(ob_is_group_unlocked(two, mine->id), 1);
}

TEST_F(GroupTable, LibraryListOperations)
{
    std::string a = library("one.qwd", {{"w_a.win", named("w_a").serialize()}});
    std::string b = library("two.qwd", {});
    obthis* s = session;
    const char* both[] = {a.c_str(), b.c_str()};
    EXPECT_EQ(ob_add_liblist(s, both, 0), -2);
    ASSERT_EQ(ob_set_liblist(s, both, 2), 1);
    unsigned long count = 0;
    char** listed = ob_get_liblist(s, &count);
    ASSERT_EQ(count, 2u) << "the runtime library is not listed";
    EXPECT_STREQ(listed[0], a.c_str());
    EXPECT_STREQ(listed[1], b.c_str());
    qwstg_fee(s->storage, listed);
    EXPECT_STREQ(static_cast<LibraryListEntry*>(s->liblist->first->data)->name, "qwcore.dll");

    std::string c = folder + "three.qwd";
    const char* more[] = {b.c_str(), c.c_str()};
    EXPECT_EQ(ob_add_liblist(s, more, 2), 1);
    EXPECT_EQ(shlist_get_count(s->liblist), 4) << "a name already listed is skipped";
    EXPECT_EQ(s->loader->lib_count, 4);

    // A group with live instances keeps its library in the list.
    OB_GROUP* g = ob_loader_find_group(s, a.c_str(), "w_a.win", OB_LOCK_NONE, 0);
    ASSERT_NE(g, nullptr);
    const char* only_b[] = {b.c_str()};
    EXPECT_EQ(ob_validate_liblist(s, only_b, 1), 1) << "loaded, but without live instances";
    int instance = 0;
    ASSERT_GE(ob_add_group_instance(s, g->id, reinterpret_cast<OB_RTINST*>(&instance)), 0);
    EXPECT_EQ(ob_validate_liblist(s, only_b, 1), -2);
    EXPECT_EQ(ob_validate_liblist(s, both, 2), 1);
    ob_remove_group_instance(s, g->id, 0);

    // Setting a list that drops a library frees its groups' entries.
    const unsigned short id = g->id;
    ASSERT_EQ(ob_set_liblist(s, only_b, 1), 1);
    EXPECT_EQ(ob_find_group_id(s, a.c_str(), "w_a.win"), OB_NO_GROUP);
    EXPECT_EQ(s->group_table[id].entry_name, nullptr);

    ob_set_default_appl(s, b.c_str(), "myapp");
    EXPECT_STREQ(s->default_appl_entry, "myapp.apl");
}

TEST_F(GroupTable, CarriedOverLibrariesMoveTheirGroupsToANewLoader)
{
    std::string a = library("keep.qwd", {{"w_k.win", named("w_k").serialize()}});
    std::string b = library("new.qwd", {});
    obthis* s = session;
    const char* first[] = {a.c_str()};
    ob_set_liblist(s, first, 1);
    OB_GROUP* g = ob_loader_find_group(s, a.c_str(), "w_k.win", OB_LOCK_NONE, 0);
    ASSERT_NE(g, nullptr);
    GroupLoader* old = s->loader;
    const char* second[] = {a.c_str(), b.c_str()};
    ob_set_liblist(s, second, 2);
    EXPECT_NE(s->loader, old);
    EXPECT_EQ(ob_get_group(s, g->id), g) << "the only user's group moved with its id";
}

TEST_F(GroupTable, InstanceListsThreadAFreeChain)
{
    obthis* s = session;
    const unsigned short id = qwt::kTestGroupId;
    qwt::TestInstance objects[4];
    auto inst = [&](int i) -> OB_RTINST* { return &objects[i]; };
    EXPECT_EQ(ob_get_group_instlist_as_shlist(s, id), nullptr) << "no live instances: no list";
    EXPECT_EQ(ob_add_group_instance(s, id, inst(0)), 0);
    EXPECT_EQ(ob_add_group_instance(s, id, inst(1)), 1);
    EXPECT_EQ(ob_add_group_instance(s, id, inst(2)), 2);
    ob_remove_group_instance(s, id, 1);
    ob_remove_group_instance(s, id, 0);
    EXPECT_EQ(s->group_table[id].live_instances, 1);
    // The most recently freed position is taken first.
    EXPECT_EQ(ob_add_group_instance(s, id, inst(3)), 0);
    shlist* list = ob_get_group_instlist_as_shlist(s, id);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(shlist_get_count(list), 2) << "a free position is no instance";
    EXPECT_EQ(list->first->data, inst(3));
    EXPECT_EQ(list->last->data, inst(2));
    ob_delete_instlist_shlist(s, list);
    EXPECT_EQ(ob_add_group_instance(s, id, inst(1)), 1);

    ob_free_group_instances(s, session.group());
    for (int i : {1, 2, 3})
        EXPECT_EQ(objects[i].destroyed, 1) << "every live instance is destroyed once: " << i;
    EXPECT_EQ(objects[0].destroyed, 0) << "a removed one is not";
    EXPECT_EQ(s->group_table[id].live_instances, 0);
    EXPECT_EQ(s->group_table[id].free_chain, 0);
    EXPECT_EQ(s->group_table[id].instances.count, 0);
}

TEST_F(GroupTable, MarkingFollowsResolvedReferences)
{
    std::string path = library("marks.qwd", {{"f_used.fun", named("f_used").serialize()},
                                             {"f_weak.fun", named("f_weak").serialize()},
                                             {"f_far.fun", named("f_far").serialize()}});
    obthis* s = session;
    const char* names[] = {path.c_str()};
    ob_set_liblist(s, names, 1);
    OB_GROUP* used = ob_loader_find_group(s, path.c_str(), "f_used.fun", OB_LOCK_NONE, 0);
    OB_GROUP* weak = ob_loader_find_group(s, path.c_str(), "f_weak.fun", OB_LOCK_NONE, 0);
    OB_GROUP* distant = ob_loader_find_group(s, path.c_str(), "f_far.fun", OB_LOCK_NONE, 0);
    ASSERT_TRUE(used && weak && distant);
    OB_GROUP* root = ob_create_group_structure(s, "root");
    ASSERT_NE(root, nullptr);
    GroupLoader* loader = s->loader;
    loader->registerGroup(s, root, path.c_str(), "root.grp", OB_LOCK_NONE, OB_LOAD_FULL, 1, OB_NO_GROUP);
    // A resolved function reference, a class reference of level 1, an unresolved one.
    ob_add_glbsym_func(s, root, "f_used", 0, 0, used->id, 0, 0);
    ob_add_glbsym_class(s, root, "f_weak", 0, 1, weak->id, 0, 0);
    ob_add_glbsym_func(s, root, "f_far", 0, 0, distant->id, 0, 0);
    ASSERT_EQ(root->glbsym->count, 3u);
    for (unsigned long i = 0; i < root->glbsym->count; ++i) {
        OB_GLBSYM& r = root->glbsym->records[i];
        const std::string name = ob_conpool_text(root->conpool, r.name);
        r.flags = static_cast<unsigned short>(name == "f_used" ? unsigned(OB_GLBSYM_FUNCTION) | OB_GLBSYM_RESOLVED
                                              : name == "f_weak" ? unsigned(OB_GLBSYM_CLASS) | OB_GLBSYM_RESOLVED |
                                                                       (1 << OB_GLBSYM_LEVEL_SHIFT)
                                                                 : unsigned(OB_GLBSYM_FUNCTION));
    }
    ob_mark_group_used(s, root);
    EXPECT_EQ(s->group_table[root->id].used_mark, 1);
    EXPECT_EQ(s->group_table[used->id].used_mark, 1);
    EXPECT_EQ(s->group_table[weak->id].used_mark, 0) << "a weaker class reference is not followed";
    EXPECT_EQ(s->group_table[distant->id].used_mark, 0) << "an unresolved reference is not followed";

    // The groups left unmarked leave the session; their entries keep their names. (The
    // fixture's group is the current one: a collection marks it.)
    ob_mark_group_used(s, session.group());
    const unsigned short weak_id = weak->id;  // the record goes with the group
    ob_remove_unused_groups(s);
    EXPECT_NE(s->group_table[used->id].slot, nullptr);
    EXPECT_EQ(s->group_table[weak_id].slot, nullptr);
    EXPECT_STREQ(s->group_table[weak_id].entry_name, "f_weak.fun");
    ob_clear_group_used_marks(s);
    EXPECT_EQ(s->group_table[root->id].used_mark, 0);
}

TEST_F(GroupTable, CollectionRemovesTheGroupsNothingNeeds)
{
    std::string path = library("gc.qwd", {{"f_b.fun", named("f_b").serialize()}, {"f_c.fun", named("f_c").serialize()}});
    obthis* s = session;
    const char* names[] = {path.c_str()};
    ob_set_liblist(s, names, 1);
    OB_GROUP* b = ob_loader_find_group(s, path.c_str(), "f_b.fun", OB_LOCK_NONE, 0);
    OB_GROUP* c = ob_loader_find_group(s, path.c_str(), "f_c.fun", OB_LOCK_NONE, 0);
    ASSERT_TRUE(b && c);
    OB_GROUP* a = ob_create_group_structure(s, "a");
    ASSERT_NE(a, nullptr);
    s->loader->registerGroup(s, a, path.c_str(), "a.grp", OB_LOCK_NONE, OB_LOAD_FULL, 1, OB_NO_GROUP);
    // A resolved function reference (flags 0x21) to B, a class reference of level 1 to C.
    ob_add_glbsym_func(s, a, "f_b", 0, 0, b->id, 0, 0);
    ob_add_glbsym_class(s, a, "f_c", 0, 1, c->id, 0, 0);
    for (unsigned long i = 0; i < a->glbsym->count; ++i) {
        OB_GLBSYM& r = a->glbsym->records[i];
        r.flags = static_cast<unsigned short>(ob_conpool_text(a->conpool, r.name) == std::string("f_b")
                                                  ? 0x21u
                                                  : unsigned(OB_GLBSYM_CLASS) | OB_GLBSYM_RESOLVED | (1 << OB_GLBSYM_LEVEL_SHIFT));
    }
    const unsigned short b_id = b->id, c_id = c->id;
    s->group_table[a->id].lock_state = OB_LOCK_READ;  // A is in use
    // Groups without shared variables: each entry holds an empty block of its own.
    for (OB_GROUP* g : {b, c}) {
        auto* block = static_cast<OB_SYMBLOCK*>(qwstg_alc(s->storage, sizeof(OB_SYMBLOCK), s->session_pool));
        ASSERT_NE(block, nullptr);
        memset(block, 0, sizeof *block);
        ASSERT_EQ(ob_symblock_init(s, block, 7, 10, 100, g->pool), 1);
        s->group_table[g->id].shared_symbols = block;
    }
    ob_run_garbage_collection(s, 1);
    EXPECT_NE(s->group_table[b_id].slot, nullptr) << "reached from A";
    EXPECT_EQ(s->group_table[c_id].slot, nullptr) << "only a weaker reference: removed";
    EXPECT_NE(ob_get_group(s, qwt::kTestGroupId), nullptr);
}

TEST_F(GroupTable, DeclarationHashesReadEntriesThroughTheGroupLayer)
{
    qwlib::Group g("f_calc");
    g.glbsyms.push_back({"f_calc", 0xFFFF, 0, 0, qwlib::kDeclFunction});
    g.glbsyms.push_back({"gi_total", 0xFFFF, 2, 0, qwlib::kDeclVariable});
    g.glbsyms.push_back({"f_elsewhere", 0xFFFF, 0, 0, qwlib::kRefFunction});
    std::string path = library("decl.qwd", {{"f_calc.fun", g.serialize()}});
    const char* names[] = {path.c_str()};
    ob_set_liblist(session, names, 1);
    OB_GLOBDECL_LIST* list = ob_build_globdecl_hash_list(session);
    ASSERT_NE(list, nullptr);
    OB_GLOBDECL_HIT* hit = ob_search_globdecl_hash_list(session, list, "GI_TOTAL");
    ASSERT_NE(hit, nullptr);
    EXPECT_STREQ(hit->entry_name, "f_calc.fun");
    EXPECT_EQ(ob_search_globdecl_hash_list(session, list, "f_elsewhere"), nullptr)
        << "a reference declares nothing";
    ob_free_globdecl_hash_list(session, list);
}

}  // namespace
}  // namespace grouptest

namespace grouptest {
namespace {

using SystemGroup = GroupTest;

TEST_F(SystemGroup, IsSharedByNewLoadersAndNeverLocked)
{
    std::string path = library("sys.qwd", {{"_typedef.grp", named("_typedef").serialize()}});
    {
        qwt::TestSession a;
        ASSERT_EQ(ob_open_typedef_group(a, path.c_str(), "_typedef.grp", 0), 1);
        OB_GROUP* sys = a.get()->system_group;
        ASSERT_NE(sys, nullptr);
        const unsigned short id = a.get()->system_group_id;
        EXPECT_EQ(a.get()->group_table[id].lock_state, OB_LOCK_SYSTEM);
        EXPECT_EQ(ob_lock_group(a, id, 0), 0);
        EXPECT_EQ(ob_is_group_locked(a, id), 0);

        // A session whose runtime library is the system group's gets a new loader holding it.
        qwt::TestSession b;
        EXPECT_NE(b.get()->loader, a.get()->loader);
        EXPECT_EQ(b.get()->system_group, sys);
        const unsigned short bid = b.get()->system_group_id;
        EXPECT_EQ(b.get()->group_table[bid].lock_state, OB_LOCK_SYSTEM);
        EXPECT_EQ(ob_get_group_load_state(b.get()->group_table[bid].slot), OB_LOAD_FULL);

        // Giving back the last reference of a permanent slot keeps the group.
        ob_remove_group(b, sys);
        EXPECT_EQ(b.get()->group_table[bid].slot, nullptr);
        EXPECT_STREQ(ob_conpool_text(sys->conpool, sys->name), "_typedef");

        // Sharing it from another session, and letting go of it.
        qwt::TestSession c;
        EXPECT_EQ(ob_share_typedef_group(c, a), 1);
        EXPECT_EQ(c.get()->system_group, sys);
        EXPECT_EQ(c.get()->system_group_id, id);
        EXPECT_EQ(c.get()->group_table[id].slot ? c.get()->group_table[id].slot->group : nullptr, sys);
        EXPECT_EQ(ob_unshare_typedef_group(c), 1);
        EXPECT_EQ(c.get()->group_table[id].slot, nullptr);
        EXPECT_EQ(ob_share_typedef_group(c, session), 0) << "a session without a system type group";
    }
}

// Without the fixture's session: when the last loader goes, the process's system type group goes
// with it, and a new session's loader starts from the runtime library again.
TEST(SystemGroupLife, EndsWithTheLastLoader)
{
    const std::string folder = temp_folder();
    const std::string path = folder + "sys.qwd";
    qwlib::Library lib;
    lib.add("_typedef.grp", named("_typedef").serialize());
    ASSERT_TRUE(lib.write_file(path));
    // The group goes while the last loader, whose slot the ending session's entry names, still
    // stands: seen through the extension row its deletion calls.
    static long loaders_when_deleted;
    loaders_when_deleted = -1;
    const auto count_loaders = [](obthis*, OB_GROUP*) {
        GroupLoaderMgr* m = nullptr;
        if (ob_get_group_loader_mgr(&m) == 0 && m)
            loaders_when_deleted = m->loader_count;
    };
    OB_SESSION_HOOKS saved = {};
    static int extension_mark;
    {
        qwt::TestSession a;
        ASSERT_EQ(ob_open_typedef_group(a, path.c_str(), "_typedef.grp", 0), 1);
        qwt::TestSession b;
        EXPECT_EQ(b.get()->system_group, a.get()->system_group);
        a.get()->system_group->extension = &extension_mark;
        OB_SESSION_HOOKS rows = ob_session_hooks();  // after the sessions: each installs the shipped rows
        rows.ext_remove_group = count_loaders;
        saved = ob_exchange_session_hooks(rows);
    }
    ob_exchange_session_hooks(saved);
    EXPECT_EQ(loaders_when_deleted, 1);
    GroupLoaderMgr* mgr = nullptr;
    ASSERT_EQ(ob_get_group_loader_mgr(&mgr), 0u);
    EXPECT_EQ(mgr->system_group, nullptr);
    EXPECT_EQ(mgr->loader_count, 0);
    qwt::TestSession d;
    EXPECT_EQ(d.get()->system_group, nullptr);
    EXPECT_STREQ(d.get()->loader->libraries[0]->name, "qwcore.dll");
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST_F(SystemGroup, ChildSessionsShareTheParentsLoader)
{
    obthis* child = ob_mgr_init_child(session, session.get()->storage);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->loader, session.get()->loader);
    const long refs = session.get()->loader->refs;
    ob_mgr_terminate(child);
    EXPECT_EQ(session.get()->loader->refs, refs - 1);
}

}  // namespace
}  // namespace grouptest
