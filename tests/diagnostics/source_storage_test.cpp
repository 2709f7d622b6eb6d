// Source kept beside a compiled group: the group-wide blocks in their reserved entries, the class
// blocks with their flag bits, routine sources by vtable slot (the class's own slots only), the
// forward-prototypes block rebuilt from the functions' declaration lines, deleting a routine so
// that its slot falls back to the ancestor's, and the vtable id lists.
#include "tests/diagnostics/build_project.h"

#include <string.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "objects/objects.h"

namespace diagtest {
namespace {

// n_src on n_src_root: the root has of_base; n_src overrides nothing and adds of_calc (with a
// script) and of_more.
qwlib::Group source_group()
{
    qwlib::Group g("n_src");
    // 0x8001 is the id that n_src is given in the typedef below; the symbol refers to the class by
    // it.
    g.glbsyms.push_back({"n_src", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    qwlib::Typedef t;
    t.cls("n_src_root", 0x8000).function("of_base", qwlib::T_LONG).code("SM_RETURN 0 0");
    t.cls("n_src", 0x8001)
        .super(0x8000)
        .function("of_calc", qwlib::T_LONG)
        .arg("a", qwlib::T_INT)
        .code("SM_RETURN 0 0")
        .function("of_more", qwlib::T_LONG)
        .code("SM_RETURN 0 0");
    // Runs after every function has been added and before the typedef is turned into tables, so
    // the slots it assigns are part of what is written.
    qwlib::assign_vtables(t);
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    return g;
}

// Stores a small library, loads its group and keeps two ways to reach n_src: the group pointer and
// a handle with the group id in the low 16 bits and the class id in the high 16. Tests pass texts
// in through block and look at the outcome through the session's calls or directly in the class
// entry.
class SourceStorage : public BuildProject {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the session and storage used from here on are not set
        // up in this method.
        BuildProject::SetUp();
        qwlib::Library lib;
        lib.add("n_src.udo", source_group().serialize());
        const std::string path = write(lib, "src.qwl");
        project({path}, "n_src");
        group = ob_loader_find_group(s, path.c_str(), "n_src.udo", OB_LOCK_NONE, 0);
        // A fatal check, because the next lines read group->id.
        ASSERT_NE(group, nullptr);
        ob_lock_group(s, group->id, 0);
        handle = ob_class_reference(s, group->id, "n_src");
        // A class id of 0xC000 is the answer for a name that was not found; the _initsrc lookup
        // below tests for the same value.
        ASSERT_NE(handle >> 16, 0xC000u);
    }
    // A block of the session's storage, as callers hand texts over.
    char* block(const std::string& text)
    {
        // The terminating NUL is copied too, and the lengths handed to the store calls generally
        // count it: "long il_n\r\n" has 11 characters and is stored with 12. Once a text is stored
        // the test no longer frees it; the tests free a block themselves where the call left it
        // with them.
        char* b = static_cast<char*>(qwstg_alc(storage, text.size() + 1, nullptr));
        memcpy(b, text.c_str(), text.size() + 1);
        return b;
    }
    // Splits a handle: 0x80010003 would give group 3 and class 0x8001. The lookup takes both by
    // address, so it works on local copies and the caller's handle stays as it was.
    OB_CLASS_ENTRY* entry_of(unsigned long h)
    {
        OB_GROUP* g = ob_get_group(s, static_cast<unsigned short>(h & 0xFFFF));
        unsigned short id = static_cast<unsigned short>(h >> 16);
        return ob_get_class_entry(s, &g, &id);
    }
    // The vtable slot of a prototype of n_src by name.
    unsigned short slot_of(const char* name)
    {
        OB_CLASS_ENTRY* e = entry_of(handle);
        // Goes over the whole vtable, inherited rows included, so of_base is found through n_src
        // as well. Rows without a name are passed over, as a deleted function leaves one.
        for (unsigned v = 0; e && v < e->record->vtable_rows; ++v) {
            const char* n = ob_get_function_name(s, handle, static_cast<unsigned short>(v));
            if (n && strcmp(n, name) == 0)
                return static_cast<unsigned short>(v);
        }
        // The failure is not fatal: the test goes on with slot 0xFFFF, so look at this message
        // before any later ones.
        ADD_FAILURE() << name;
        return 0xFFFF;
    }
    OB_GROUP* group = nullptr;
    unsigned long handle = 0;
};

TEST_F(SourceStorage, GroupBlocksLiveInTheirReservedEntries)
{
    // Starts at 99 to show that the call writes 0 when there is no block.
    unsigned long length = 99;
    EXPECT_EQ(ob_get_global_src(s, group->id, &length), nullptr);
    EXPECT_EQ(length, 0u);

    const std::string global = "global long gl_count\r\n";
    ASSERT_EQ(ob_store_global_src(s, group->id, block(global), static_cast<unsigned long>(global.size() + 1)), 1);
    const char* stored = ob_get_global_src(s, group->id, &length);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored), global);
    EXPECT_EQ(length, global.size() + 1);
    EXPECT_EQ(ob_get_shared_src(s, group->id, &length), nullptr) << "shared variables are a block of their own";

    // The text is wrapped before it is kept: "forward\r\n" (9), "x" (1) and "end forward\r\n" (13)
    // make 23 characters, 24 with the NUL. The length 2 passed here counts the NUL of "x", which
    // does not end up inside the result.
    ASSERT_EQ(ob_init_source(s, group->id, block("x"), 2), 1);
    const unsigned short init = ob_type_reference(s, group, "_initsrc");
    ASSERT_NE(init, 0xC000);
    // The type lookup gives a bare class id, so a handle is put together by hand with the group id
    // in the low half.
    OB_CLASS_ENTRY* e = entry_of(group->id | (static_cast<unsigned long>(init) << 16));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->source_length, 24u);
    ASSERT_NE(e->source, nullptr);
    EXPECT_EQ(std::string(e->source), "forward\r\nxend forward\r\n");
}

TEST_F(SourceStorage, PrototypeAndVariableBlocksSetAndClearTheirBits)
{
    // Fetched once and read again after each store, so the test also relies on the stores leaving
    // the entry where it is.
    OB_CLASS_ENTRY* e = entry_of(handle);
    ASSERT_EQ(ob_store_prototype_source(s, handle, block("forward prototypes\r\nend prototypes\r\n"), 37), 1);
    EXPECT_TRUE(e->source_flags & OB_SOURCE_HAS_PROTOTYPES);
    // Length 0 removes the block; the call still reports 1, and the cleared bit tells the
    // difference.
    ASSERT_EQ(ob_store_prototype_source(s, handle, block(""), 0), 1);
    EXPECT_FALSE(e->source_flags & OB_SOURCE_HAS_PROTOTYPES);
    ASSERT_EQ(ob_store_instvar_source(s, handle, block("long il_n\r\n"), 12), 1);
    EXPECT_TRUE(e->source_flags & OB_SOURCE_HAS_INSTVARS);
    // Storing one kind of block must not bring back the bit of another.
    EXPECT_FALSE(e->source_flags & OB_SOURCE_HAS_PROTOTYPES);
    unsigned long length = 0;
    EXPECT_STREQ(ob_get_instvar_source(s, handle, &length), "long il_n\r\n");
    EXPECT_EQ(length, 12u);
}

TEST_F(SourceStorage, FunctionSourcesRebuildTheForwardPrototypes)
{
    OB_CLASS_ENTRY* e = entry_of(handle);
    const unsigned short calc = slot_of("of_calc");
    // The doubled space, the blanks around the comma and the backquote are deliberate input: the
    // rebuilt block must repeat the declaration line character for character, which a line
    // regenerated from the compiled prototype would not do.
    const std::string text =
        "public function long of_calc (int a)  throws ex_a , n_x`ex_b\r\nreturn a\r\nend function\r\n";
    ASSERT_EQ(ob_store_function_src(s, handle, calc, block(text), static_cast<unsigned long>(text.size() + 1)), 1);
    EXPECT_STREQ(ob_get_function_src(s, handle, calc), text.c_str());
    ASSERT_TRUE(e->source_flags & OB_SOURCE_HAS_FORWARD_PROTOS);
    EXPECT_EQ(std::string(e->forward_protos), "forward prototypes\r\npublic function long of_calc (int a)  throws "
                                              "ex_a , n_x`ex_b\r\nend prototypes\r\n");
    // Storing a source also makes its slot the class's current function.
    EXPECT_EQ(ob_get_curr_function(s, handle), calc);

    // The root's function is not n_src's own: nothing is stored, the caller keeps its text.
    const unsigned short base = slot_of("of_base");
    char* kept = block("function long of_base ()\r\nend function\r\n");
    // The result is 1 although nothing was stored, so it does not tell whether the text was taken
    // over. Here the block is still the test's, which reads it and then frees it.
    EXPECT_EQ(ob_store_function_src(s, handle, base, kept, 40), 1);
    EXPECT_STREQ(kept, "function long of_base ()\r\nend function\r\n");
    qwstg_fee(storage, kept);
}

TEST_F(SourceStorage, AClassWithoutFunctionSourcesHasNoForwardPrototypes)
{
    OB_CLASS_ENTRY* e = entry_of(handle);
    // The call returns non-null even when it has no declaration lines to work from. The flag and
    // the forward_protos pointer show that there is no block.
    ASSERT_NE(ob_build_forward_prototypes(s, group, e), nullptr);
    EXPECT_FALSE(e->source_flags & OB_SOURCE_HAS_FORWARD_PROTOS);
    EXPECT_EQ(e->forward_protos, nullptr);
}

TEST_F(SourceStorage, RoutineSourcesBelongToTheClassesOwnSlots)
{
    const unsigned short more = slot_of("of_more"), base = slot_of("of_base");
    EXPECT_EQ(ob_is_valid_event_index(s, handle, more), 1);
    // Slot 500 is far beyond the rows of this small class.
    EXPECT_EQ(ob_is_valid_event_index(s, handle, 500), 0);
    // Success is reported as the slot number, not as 1 as with the function sources.
    EXPECT_EQ(ob_store_routine_src(s, handle, more, block("return 2\r\n"), 11), more);
    EXPECT_STREQ(ob_get_routine_src(s, handle, more), "return 2\r\n");
    // The current routine follows the last stored routine source, as the current function does for
    // function sources.
    EXPECT_EQ(ob_get_curr_routine(s, handle), more);
    EXPECT_EQ(ob_get_routine_src(s, handle, base), nullptr) << "an inherited slot";

    // Deleting the routine of the class's own slot leaves the slot as the class defines it
    // (n_src_root has no such slot to fall back to).
    ob_delete_routine(s, handle, more);
    EXPECT_EQ(ob_get_routine_src(s, handle, more), nullptr);
}

TEST_F(SourceStorage, ARoutineSourceForAnInheritedSlotMakesTheSlotTheClasssOwn)
{
    const unsigned short base = slot_of("of_base");
    const unsigned long root = ob_class_reference(s, group->id, "n_src_root");
    OB_CLASS_ENTRY* e = entry_of(handle);
    // Both counts are copied before the store because e->record is read again afterwards. One more
    // prototype with the same number of rows is the sign of an override.
    const unsigned short protos = e->record->protos;
    const unsigned rows = e->record->vtable_rows;
    unsigned long status = 9;
    EXPECT_EQ(ob_type_proto_clone(s, group, static_cast<unsigned short>(handle >> 16), base, group,
                                  static_cast<unsigned short>(handle >> 16), &status),
              0xFFFF)
        << "n_src does not define the slot";

    // Unlike ob_store_function_src, which leaves an inherited slot alone, this call gives the
    // class its own copy of the inherited prototype and routine and points the slot at it.
    ASSERT_EQ(ob_store_routine_src(s, handle, base, block("return 7\r\n"), 11), base);
    EXPECT_STREQ(ob_get_routine_src(s, handle, base), "return 7\r\n");
    EXPECT_EQ(ob_get_routine_src(s, root, base), nullptr) << "the root keeps its routine without the text";
    ASSERT_EQ(e->record->protos, protos + 1);
    // The row now names n_src's own group and class. Row and prototype refer to each other:
    // row.proto indexes the prototype, whose vtable_id leads back to the slot, and both carry the
    // same routine id.
    const OB_VTABLE_ROW& row = e->vtable[base];
    EXPECT_EQ(row.group_id, group->id);
    EXPECT_EQ(row.class_id, handle >> 16);
    EXPECT_STREQ(ob_get_function_name(s, handle, base), "of_base");
    EXPECT_EQ(e->protos[row.proto].vtable_id, base);
    EXPECT_EQ(e->protos[row.proto].routine_id, row.routine) << "one routine record, shared by slot and prototype";
    EXPECT_EQ(e->record->vtable_rows, rows) << "the copy takes the inherited slot, no new one";

    // A second text replaces the first in the same routine.
    ASSERT_EQ(ob_store_routine_src(s, handle, base, block("return 8\r\n"), 11), base);
    EXPECT_STREQ(ob_get_routine_src(s, handle, base), "return 8\r\n");
    // The slot already belongs to n_src by the second store, so no further prototype is added.
    EXPECT_EQ(e->record->protos, protos + 1);

    // Deleting it lets the slot fall back to the root's.
    ob_delete_routine(s, handle, base);
    // The row names the root's class again. The source then reads as null because the slot is
    // inherited, just as before the first store.
    EXPECT_EQ(e->vtable[base].class_id, root >> 16);
    EXPECT_EQ(ob_get_routine_src(s, handle, base), nullptr);
}

TEST_F(SourceStorage, ACreateScriptNeedsAnInheritedCreateEvent)
{
    char* text = block("// create\r\n");
    // With no event to take a signature from, the call returns 0 and stores nothing, so the block
    // has to be freed here.
    EXPECT_EQ(ob_store_create_src(s, handle, text, 13), 0) << "n_src inherits no create event";
    EXPECT_STREQ(text, "// create\r\n") << "the caller keeps its text";
    qwstg_fee(storage, text);
    long count = -1;
    unsigned short* events = ob_get_event_vtable_ids(s, handle, 1, &count);
    EXPECT_EQ(count, 0) << "no event was declared";
    qwstg_fee(storage, events);
}

TEST_F(SourceStorage, VtableIdListsTellFunctionsFromEvents)
{
    long count = -1;
    // With the fourth argument 0 the list holds the class's own functions; with 1, as below, it
    // takes in the inherited of_base and grows from 2 to 3. The caller frees the returned list.
    unsigned short* own = ob_get_function_vtable_ids(s, handle, 0, 0, &count);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Strings({ob_get_function_name(s, handle, own[0]), ob_get_function_name(s, handle, own[1])}),
              (Strings{"of_calc", "of_more"}));
    EXPECT_EQ(count, 2);
    qwstg_fee(storage, own);
    unsigned short* whole = ob_get_function_vtable_ids(s, handle, 0, 1, &count);
    EXPECT_EQ(count, 3) << "the inherited function too";
    qwstg_fee(storage, whole);
    unsigned short* events = ob_get_event_vtable_ids(s, handle, 1, &count);
    EXPECT_EQ(count, 0);
    qwstg_fee(storage, events);
}

TEST_F(SourceStorage, TheClassAndSharedBlocksAndThePrototypeBlockReadBack)
{
    const std::string whole = "global type n_src from n_src_root\r\nend type\r\n";
    // The result is a time stamp, so the check is for non-zero and not for 1.
    EXPECT_NE(ob_store_source(s, handle, block(whole), static_cast<unsigned long>(whole.size() + 1)), 0u)
        << "the group's new time stamp";
    OB_CLASS_ENTRY* e = entry_of(handle);
    ASSERT_NE(e->source, nullptr);
    EXPECT_EQ(std::string(e->source), whole);
    // The recorded length counts the NUL, as it does for the group-wide blocks.
    EXPECT_EQ(e->source_length, whole.size() + 1);

    unsigned long length = 99;
    EXPECT_EQ(ob_get_shared_src(s, group->id, &length), nullptr);
    EXPECT_EQ(length, 0u);
    const std::string shared = "shared long sl_total\r\n";
    ASSERT_EQ(ob_store_shared_src(s, group->id, block(shared), static_cast<unsigned long>(shared.size() + 1)), 1);
    EXPECT_STREQ(ob_get_shared_src(s, group->id, &length), shared.c_str());
    EXPECT_EQ(length, shared.size() + 1);
    EXPECT_EQ(ob_get_global_src(s, group->id, &length), nullptr) << "global variables are a block of their own";

    const std::string protos = "forward prototypes\r\nend prototypes\r\n";
    ASSERT_EQ(ob_store_prototype_source(s, handle, block(protos), 37), 1);
    EXPECT_STREQ(ob_get_prototype_source(s, handle, &length), protos.c_str());
    // 20 bytes for the first line, 16 for the second and 1 for the NUL.
    EXPECT_EQ(length, 37u);
}

TEST_F(SourceStorage, AnEventDeclaredWithItsScriptAndDeletedAgain)
{
    // Four parallel arrays describe the arguments, one element in each per argument; the count of
    // 1 in the call must match them.
    const unsigned short pass_modes[] = {0};
    const char* types[] = {"long"};
    const char* names[] = {"al_x"};
    const unsigned short arrays[] = {0};
    const std::string script = "return\r\n";
    ASSERT_EQ(ob_decl_and_store_routine_src(s, handle, "ue_Go", nullptr, 1, pass_modes, types, names, arrays,
                                            block(script), static_cast<unsigned long>(script.size() + 1)),
              1);
    long count = -1;
    unsigned short* events = ob_get_event_vtable_ids(s, handle, 1, &count);
    // Fatal, since events[0] is read next and an empty list has no such element.
    ASSERT_EQ(count, 1);
    const unsigned short slot = events[0];
    qwstg_fee(storage, events);
    EXPECT_STREQ(ob_get_routine_src(s, handle, slot), script.c_str());
    // An event's prototype name starts with '+', while function names such as of_calc come back
    // without one. Searching by name, as below, leaves the '+' out.
    EXPECT_STREQ(ob_get_function_name(s, handle, slot), "+ue_go") << "the event's prototype, lower-cased";
    // A copy, because the call takes the handle by address and the fixture's handle is needed
    // again afterwards.
    unsigned long declaring = handle;
    EXPECT_EQ(ob_find_first_event(s, &declaring, "ue_go"), slot) << "found by its name";

    // The event was declared with one argument, yet it is deleted with an argument count of 0 and
    // null arrays: the name is enough to find it, and the null text asks for the deletion.
    EXPECT_EQ(ob_decl_and_store_routine_src(s, handle, "ue_go", nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, 0),
              1)
        << "no text deletes the event";
    events = ob_get_event_vtable_ids(s, handle, 1, &count);
    EXPECT_EQ(count, 0);
    qwstg_fee(storage, events);
}

TEST_F(SourceStorage, ADeletedFunctionLeavesNothingToReadBack)
{
    const unsigned short more = slot_of("of_more");
    ASSERT_EQ(ob_store_function_src(s, handle, more, block("function long of_more ()\r\nend function\r\n"), 41), 1);
    ASSERT_EQ(ob_delete_function(s, handle, more), 1);
    EXPECT_EQ(ob_get_function_src(s, handle, more), nullptr);
    // The slot number can still be asked about after the deletion, but it no longer leads to a
    // prototype, so there is neither a name nor a source.
    EXPECT_EQ(ob_get_function_name(s, handle, more), nullptr);
    long count = -1;
    unsigned short* own = ob_get_function_vtable_ids_for_ide(s, handle, 0, 0, &count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(ob_get_function_name(s, handle, own[0]), "of_calc");
    qwstg_fee(storage, own);
    EXPECT_EQ(ob_delete_function(s, handle, more), -1) << "the slot has no prototype now";
}

// A host stopped in a routine (the debugger's break) may store its script again or delete its
// function: the routine runs on in the code it started with until it returns. Blocks the
// session takes meanwhile, written over as their takers would, show a block that was given back.
TEST_F(SourceStorage, ARunningRoutineKeepsItsCodeWhenItsRoutineIsDeclaredAgainOrDeleted)
{
    // Gets from the slot to the code by way of the vtable row, its prototype and that prototype's
    // module id. The stages pass kind 1 for a function and 2 for an event.
    const auto open = [&](unsigned short slot, unsigned long kind) {
        OB_CLASS_ENTRY* e = entry_of(handle);
        return ob_open_routine_inst(s, group, e, e->protos[e->vtable[slot].proto].module_id, nullptr, 0, kind);
    };
    // Takes up to four blocks of every size from 4 to largest in steps of 4 and fills them with
    // 0xFF; for 64 bytes that is at most 64 blocks. They are all held until the caller frees them,
    // so that successive requests land on different memory and have a better chance of hitting a
    // block given back too early.
    const auto overwrite_freed = [&](unsigned long largest) {
        std::vector<void*> taken;
        for (unsigned long size = 4; size <= largest; size += 4)
            for (int k = 0; k < 4; ++k)
                if (void* b = qwstg_alc(storage, size, nullptr)) {
                    memset(b, 0xFF, size);
                    taken.push_back(b);
                }
        return taken;
    };
    // One scenario: prepare makes sure the routine exists and returns its slot, and change is what
    // happens to it while it is open.
    struct Stage {
        const char* what;
        std::function<unsigned short()> prepare;  // the running routine's slot
        unsigned long kind;
        std::function<void(unsigned short)> change;
    };
    const unsigned short pass_modes[] = {0};
    const char* types[] = {"long"};
    const char* names[] = {"al_x"};
    const unsigned short arrays[] = {0};
    // Keeps the name and signature the same on every call, so a second call declares the same
    // event again with another script.
    const auto store_event = [&](const std::string& script) {
        return ob_decl_and_store_routine_src(s, handle, "ue_go", nullptr, 1, pass_modes, types, names, arrays,
                                             block(script), static_cast<unsigned long>(script.size() + 1));
    };
    const Stage stages[] = {
        {"a function deleted while it runs", [&] { return slot_of("of_calc"); }, 1,
         [&](unsigned short slot) { EXPECT_EQ(ob_delete_function(s, handle, slot), 1); }},
        {"an event's script stored again while it runs",
         [&] {
             EXPECT_EQ(store_event("return\r\n"), 1);
             unsigned long declaring = handle;
             return ob_find_first_event(s, &declaring, "ue_go");
         },
         2, [&](unsigned short) { EXPECT_EQ(store_event("al_x = 1\r\nreturn\r\n"), 1); }},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.what);
        // Must come before open, since the event of the second stage does not exist until prepare
        // has declared it.
        const unsigned short slot = stage.prepare();
        ASSERT_EQ(open(slot, stage.kind), 1);
        const OB_PCODE_BLK* running = s->pcode;
        ASSERT_NE(running, nullptr);
        // The record is copied by value and the code words as well, giving the later checks
        // something that the session's own writes cannot touch. code_length is in bytes, hence the
        // division by 2 for 16-bit words.
        const OB_PCODE_BLK before = *running;
        const std::vector<unsigned short> code(running->code, running->code + before.code_length / 2);
        stage.change(slot);
        // At least 64 bytes, so that small blocks released along with the code are covered even
        // when the code is very short.
        const std::vector<void*> taken = overwrite_freed(std::max<unsigned long>(64, before.code_length));
        // The session must still point at the same record, and the record's contents must have
        // survived the overwriting.
        EXPECT_EQ(s->pcode, running);
        EXPECT_EQ(running->code_length, before.code_length);
        EXPECT_EQ(running->code_step, before.code_step);
        EXPECT_EQ(running->line_step, before.line_step);
        // Fatal, so the words are compared through this pointer only if it is the one saved before
        // the change.
        ASSERT_EQ(running->code, before.code);
        EXPECT_EQ(std::vector<unsigned short>(running->code, running->code + before.code_length / 2), code);
        for (void* b : taken)
            qwstg_fee(storage, b);
        // Ends the run, so the next stage does not open its routine on top of this one.
        ob_close_routine_inst(s);
    }
}

// A class on the system's non-visual object inherits its destroy event: the script is declared
// with that event's signature in the class's own slot.
TEST_F(SourceStorage, ADestroyScriptTakesTheInheritedEvent)
{
    qwlib::Group g("n_nv");
    g.glbsyms.push_back({"n_nv", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
    qwlib::Typedef t;
    t.cls("n_nv", 0x8000).super(0x4063);
    // The super 0x4063 is not among the classes of this typedef, so the system typedef is passed
    // along for the inherited slots.
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("n_nv.udo", g.serialize());
    const std::string path = write(lib, "nv.qwl");
    ASSERT_NE(ob_loader_find_group(s, path.c_str(), "n_nv.udo", OB_LOCK_NONE, 0), nullptr);
    OB_GROUP* nv = ob_loader_find_group(s, path.c_str(), "n_nv.udo", OB_LOCK_NONE, 0);
    ob_lock_group(s, nv->id, 0);
    const unsigned long h = ob_class_reference(s, nv->id, "n_nv");
    ASSERT_NE(h >> 16, 0xC000u);

    const std::string script = "// destroy\r\n";
    // The result is 1 and not a slot, so the event that took the script has to be looked for in
    // the class's event list.
    ASSERT_EQ(ob_store_destroy_src(s, h, block(script), static_cast<unsigned long>(script.size() + 1)), 1);
    long count = -1;
    unsigned short* events = ob_get_event_vtable_ids(s, h, 1, &count);
    std::string found;
    // Slots that are still inherited give a null source and are skipped. One script was stored, so
    // at most one slot should have a text, whatever its position in the list.
    for (long i = 0; i < count; ++i)
        if (const char* src = ob_get_routine_src(s, h, events[i]))
            found = src;
    qwstg_fee(storage, events);
    EXPECT_EQ(found, script);
}

}  // namespace
}  // namespace diagtest
