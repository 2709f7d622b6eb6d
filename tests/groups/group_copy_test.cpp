// Copying a group under a new name (the development environment's copy, before the copy is
// compiled): on a group loaded from a builder-made library whose class and routine sources are set
// as the environment keeps them.
#include "tests/groups/fixture.h"

#include <cstring>

#include "objects/groups/maintenance.h"
#include "objects/types/types.h"

namespace grouptest {
namespace {

using GroupCopy = GroupTest;

// Copying a group: every class is declared again in the new group with its Super and enclosing
// class found there by name, with its source, empty prototype records (as many as the old class
// has) and the routines that have a source, each with its own copy of it.
TEST_F(GroupCopy, DeclaresTheClassesAgainWithTheirSources)
{
    qwlib::Typedef t;
    t.cls("w_main_root", 0x8000);
    t.cls("w_main", 0x8001).super(0x8000).event("open", 1).code("SM_RETURN 0 0").function("f_none", 2).code(
        "SM_RETURN 0 0");
    t.cls("w_inner", 0x8002).super(0x8000);
    t.enumeration("e_state", 0x8003, {{"on", 1}});
    t.slots[2].nested = 0x8001;
    qwlib::Group model("w_main");
    model.glbsyms.push_back({"w_main", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    model.tail = qwlib::tables(qwlib::SymBlock(), t);
    const std::string path = library("copy.qwd", {{"w_main.win", model.serialize()}});
    const char* names[] = {path.c_str()};
    ob_set_liblist(session, names, 1);
    OB_GROUP* old = ob_loader_find_group(session, path.c_str(), "w_main.win", OB_LOCK_NONE, 0);
    ASSERT_NE(old, nullptr);
    // Sources as the development environment keeps them: the class's, and the open event's only.
    OB_GROUP* g = old;
    unsigned short main_id = 0x8001;
    OB_CLASS_ENTRY* main = ob_get_class_entry(session, &g, &main_id);
    ASSERT_NE(main, nullptr);
    auto text = [&](const char* t) {
        auto* copy = static_cast<char*>(qwstg_alc(session.get()->storage, strlen(t) + 1, old->pool));
        strcpy(copy, t);
        return copy;
    };
    char* class_source = text("global type w_main from w_main_root");
    char* open_source = text("return");
    main->source = class_source;
    main->source_length = strlen(class_source);
    long is_event = 0;
    OB_ROUTINE_REC* open = ob_fetch_routine(main, 0x8000, &is_event);
    ASSERT_NE(open, nullptr);
    open->source = open_source;
    open->source_length = strlen(open_source);

    session.trace({24});
    ob_copy_group(session, old->id, "w_copy", path.c_str());
    EXPECT_NE(session.trace_text().find("Old Group : w_main, NewGroup : w_copy\n"), std::string::npos)
        << session.trace_text();
    OB_GROUP* copy = ob_find_loaded_group(session, path.c_str(), "w_copy.win");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, old);

    const unsigned short root = ob_type_reference(session, copy, "w_main_root");
    const unsigned short copied_main = ob_type_reference(session, copy, "w_main");
    const unsigned short inner = ob_type_reference(session, copy, "w_inner");
    ASSERT_NE(root, OB_NO_CLASS);
    ASSERT_NE(copied_main, OB_NO_CLASS);
    ASSERT_NE(inner, OB_NO_CLASS);
    EXPECT_NE(ob_type_reference(session, copy, "e_state"), OB_NO_CLASS);
    g = copy;
    unsigned short id = copied_main;
    OB_CLASS_ENTRY* entry = ob_get_class_entry(session, &g, &id);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(g, copy);
    EXPECT_EQ(entry->record->super, root) << "the Super is the new group's class of that name";
    g = copy;
    id = inner;
    EXPECT_EQ(ob_get_class_entry(session, &g, &id)->record->nested, copied_main);
    ASSERT_NE(entry->source, nullptr);
    EXPECT_NE(entry->source, class_source);
    EXPECT_EQ(std::string(entry->source, entry->source_length), class_source);

    // Two prototypes, both empty but for the routine copied with its source.
    ASSERT_EQ(entry->record->protos, 2);
    EXPECT_EQ(entry->record->event_protos, 1);
    EXPECT_EQ(entry->protos[1].routine_id, OB_NO_INDEX) << "f_none has no source: not copied";
    EXPECT_EQ(entry->protos[1].ret_type, OB_NO_CLASS);
    const unsigned short routine = entry->protos[0].routine_id;
    ASSERT_NE(routine, OB_NO_INDEX);
    OB_ROUTINE_REC* copied_open = ob_fetch_routine(entry, routine, &is_event);
    ASSERT_NE(copied_open, nullptr);
    EXPECT_EQ(is_event, 1);
    ASSERT_NE(copied_open->source, nullptr);
    EXPECT_NE(copied_open->source, open_source);
    EXPECT_EQ(std::string(copied_open->source, copied_open->source_length), "return");
    EXPECT_EQ(ob_copy_group_classes(session, copy, nullptr), 0);
}

}  // namespace
}  // namespace grouptest
