// Routine frames and the declaration side of routines: the call depth and the saved state of a
// push and a pop, the locals every call gets (initialised through the value rows, freed at the
// pop), routines declared in a class and opened for declaration, and the member access table.
#include "tests/groups/fixture.h"

#include "objects/types/types.h"
#include "objects/types/call_frames.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace typestest {
namespace {

// The value rows stand in for the interpreter's: they note which node was initialised or freed.
std::vector<std::string> g_notes;

class Frames : public ::testing::Test {
protected:
    void SetUp() override
    {
        OB_TYPES_VALUE_ROWS rows = {};
        rows.init_var_value = [](obthis*, OB_GROUP*, OT_DATA_NODE* node) {
            auto* e = reinterpret_cast<OB_LOOKUP_ENTRY*>(reinterpret_cast<char*>(node) - 12);
            e->data = 7;
            g_notes.push_back("init " + std::to_string(e->type));
        };
        rows.free_node_value = [](obthis*, OT_DATA_NODE* node) {
            auto* e = reinterpret_cast<OB_LOOKUP_ENTRY*>(reinterpret_cast<char*>(node) - 12);
            g_notes.push_back("free " + std::to_string(e->type));
        };
        rows.hit_level_0 = [](obthis*) { g_notes.push_back("level 0"); };
        saved = ob_exchange_types_value_rows(rows);
        g_notes.clear();

        unsigned long st = 0;
        cls = ob_type_declare_class(s(), g(), "n_calc", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        OB_GROUP* where = g();
        unsigned short id = cls;
        entry = ob_get_class_entry(s(), &where, &id);
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override
    {
        ob_free_routine_frames(s());
        ob_exchange_types_value_rows(saved);
    }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }
    // A routine of the class declared with its locals (name, type, flags): its module id.
    struct Local {
        const char* name;
        unsigned short type, flags;
    };
    unsigned short declare_routine(const char* name, std::initializer_list<Local> locals)
    {
        unsigned long st;
        const unsigned short module = ob_rout_declare(s(), g(), entry, name, nullptr, 0, 0, 0, 0, nullptr, nullptr, 1, &st);
        EXPECT_EQ(ob_open_routine(s(), g(), entry, module), 1) << name;
        for (const Local& l : locals)
            ob_local_var_declare(s(), l.name, l.type, l.flags, &st);
        ob_close_routine(s());
        return module;
    }

    qwt::TestSession session;
    OB_TYPES_VALUE_ROWS saved = {};
    unsigned short cls = 0;
    OB_CLASS_ENTRY* entry = nullptr;
};

TEST_F(Frames, PushAndPopKeepTheDepthAndTheSavedState)
{
    unsigned long st;
    unsigned short routine = OB_NO_INDEX;
    const unsigned short module =
        ob_rout_declare(s(), g(), entry, "of_add", nullptr, 0, 0, 0, 0, &routine, nullptr, 1, &st);
    ASSERT_EQ(st, 0u);
    OB_ROUTINE_REC* rec = ob_fetch_routine(entry, routine, nullptr);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(ob_open_routine(s(), g(), entry, module), 1);
    EXPECT_EQ(ob_local_var_declare(s(), "li_a", 2, 0x0500, &st), 0);
    EXPECT_EQ(ob_local_var_declare(s(), "ls_b", 6, 0x0D00, &st), 1);
    EXPECT_EQ(ob_local_var_declare(s(), "lref", 2, 0x0580, &st), 2) << "a by-reference argument";
    ob_close_routine(s());
    EXPECT_EQ(s()->decl_routine_pool, nullptr);

    s()->pc = 40;
    s()->class_handle = 0x80010007;
    s()->line_index = 12;
    OB_ROUTINE_INST* first = ob_push_routine(s(), rec, nullptr, qwt::kTestGroupId, cls, routine, 5, 6);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s()->call_depth, 1);
    ASSERT_NE(s()->top_frame, nullptr);
    EXPECT_EQ(s()->top_frame->routine, first);
    EXPECT_EQ(s()->top_frame->pc, 40u);
    EXPECT_EQ(s()->top_frame->class_handle, 0x80010007u);
    EXPECT_EQ(s()->top_frame->line, 12u);
    EXPECT_EQ(s()->top_frame->caller[1], 6u);
    EXPECT_EQ(s()->top_frame->pcode, rec->pcode) << "no block of the session: the routine's own";
    EXPECT_EQ(g_notes, (std::vector<std::string>{"init 2", "init 6"})) << "the by-reference local is left alone";

    // A recursive call: locals of its own, the record's own left untouched.
    OB_ROUTINE_INST* second = ob_push_routine(s(), rec, nullptr, qwt::kTestGroupId, cls, routine, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(s()->call_depth, 2);
    ob_routine_local(second, 0)->data = 99;
    EXPECT_EQ(ob_routine_local(first, 0)->data, 7u);
    EXPECT_EQ(rec->locals.lookup->entries[0].data, 0u);
    EXPECT_EQ(ob_routine_local(first, 3), nullptr) << "beyond the locals";

    g_notes.clear();
    EXPECT_EQ(ob_pop_routine(s()), first);
    EXPECT_EQ(s()->call_depth, 1);
    EXPECT_EQ(s()->top_frame->routine, first);
    EXPECT_EQ(g_notes, (std::vector<std::string>{"free 2", "free 6"}));
    g_notes.clear();
    EXPECT_EQ(ob_pop_routine(s()), nullptr);
    EXPECT_EQ(s()->call_depth, 0);
    EXPECT_EQ(s()->top_frame, nullptr);
    EXPECT_EQ(g_notes, (std::vector<std::string>{"free 2", "free 6", "level 0"}));

    g_notes.clear();
    EXPECT_EQ(ob_pop_routine(s()), nullptr) << "an empty stack";
    EXPECT_EQ(s()->call_depth, 0);
    EXPECT_TRUE(g_notes.empty());
}

// The routine stack is a list its readers walk (the collector, the debugger's call stack), first
// frame to innermost; a call of a routine with few locals takes no block of the session's
// storage for its frame or its place on the stack, and the debugger's unlink and relink leave
// the list as it was.
TEST_F(Frames, TheStackIsAListOfTheFramesWithoutABlockPerCall)
{
    unsigned long st;
    unsigned short routine = OB_NO_INDEX;
    const unsigned short module =
        ob_rout_declare(s(), g(), entry, "of_two", nullptr, 0, 0, 0, 0, &routine, nullptr, 1, &st);
    OB_ROUTINE_REC* rec = ob_fetch_routine(entry, routine, nullptr);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(ob_open_routine(s(), g(), entry, module), 1);
    ob_local_var_declare(s(), "li_a", 2, 0x0500, &st);
    ob_close_routine(s());

    // The stack's own list is made at the first push and stays.
    ASSERT_NE(ob_push_routine(s(), rec, nullptr, qwt::kTestGroupId, cls, routine, 0, 0), nullptr);
    EXPECT_EQ(ob_pop_routine(s()), nullptr);
    qwstg_statistics before{}, during{};
    qwstg_stat(s()->storage, &before);
    OB_ROUTINE_INST* first = ob_push_routine(s(), rec, nullptr, qwt::kTestGroupId, cls, routine, 0, 0);
    OB_ROUTINE_FRAME* outer = s()->top_frame;
    OB_ROUTINE_INST* second = ob_push_routine(s(), rec, nullptr, qwt::kTestGroupId, cls, routine, 0, 0);
    OB_ROUTINE_FRAME* inner = s()->top_frame;
    qwstg_stat(s()->storage, &during);
    EXPECT_EQ(during.used_blocks, before.used_blocks);

    const shlist* stack = s()->routine_stack;
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->count, 2);
    ASSERT_NE(stack->first, nullptr);
    EXPECT_EQ(stack->first->data, outer);
    EXPECT_EQ(stack->first->next, stack->last);
    EXPECT_EQ(stack->last->data, inner);
    EXPECT_EQ(stack->last->prev, stack->first);
    EXPECT_EQ(stack->last->next, nullptr);
    EXPECT_EQ(outer->routine, first);
    EXPECT_EQ(inner->routine, second);

    EXPECT_EQ(ob_unlink_routine_frame(s()), inner);
    EXPECT_EQ(stack->count, 1);
    EXPECT_EQ(stack->last, stack->first);
    EXPECT_EQ(stack->last->next, nullptr);
    EXPECT_EQ(ob_relink_routine_frame(s(), inner), 1);
    EXPECT_EQ(stack->count, 2);
    EXPECT_EQ(stack->last->data, inner);

    EXPECT_EQ(ob_pop_routine(s()), first);
    EXPECT_EQ(ob_pop_routine(s()), nullptr);
    EXPECT_EQ(stack->count, 0);
    EXPECT_EQ(stack->first, nullptr);
    EXPECT_EQ(stack->last, nullptr);
    qwstg_stat(s()->storage, &during);
    EXPECT_EQ(during.used_blocks, before.used_blocks);
}

// A call's arguments go into its first locals: a plain one at once (no initial value made and
// freed again), an object one after its local's initial value is freed; the other locals get
// theirs, and the pop frees every local's value.
TEST_F(Frames, ArgumentsReplaceTheirLocalsInitialValues)
{
    unsigned long st;
    unsigned short routine = OB_NO_INDEX;
    const unsigned short module =
        ob_rout_declare(s(), g(), entry, "of_take", nullptr, 0, 0, 0, 0, &routine, nullptr, 1, &st);
    ASSERT_EQ(ob_open_routine(s(), g(), entry, module), 1);
    ob_local_var_declare(s(), "li_a", 2, 0x0500, &st);
    ob_local_var_declare(s(), "lo_b", cls, 0x0D00, &st);
    ob_local_var_declare(s(), "li_c", 2, 0x0500, &st);
    ob_close_routine(s());

    const std::string object = std::to_string(cls);
    const unsigned long args[] = {5, 0x0500ul | (2ul << 16), 0x4444,
                                  0x0D00ul | (static_cast<unsigned long>(cls) << 16)};
    ASSERT_EQ(ob_open_routine_inst(s(), g(), entry, module, const_cast<unsigned long*>(args), 2, 1), 1);
    EXPECT_EQ(g_notes, (std::vector<std::string>{"init " + object, "init 2", "free " + object}));
    const OB_LOOKUP_ENTRY* a = ob_routine_local(s()->routine_inst, 0);
    const OB_LOOKUP_ENTRY* b = ob_routine_local(s()->routine_inst, 1);
    const OB_LOOKUP_ENTRY* c = ob_routine_local(s()->routine_inst, 2);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->data, 5u);
    EXPECT_EQ(b->data, 0x4444u);
    EXPECT_EQ(b->type, cls);
    EXPECT_EQ(c->data, 7u) << "the planted initial value";

    g_notes.clear();
    ob_close_routine_inst(s());
    EXPECT_EQ(g_notes, (std::vector<std::string>{"free 2", "free " + object, "free 2", "level 0"}));
    EXPECT_EQ(s()->routine_inst, nullptr);
}

// Each local takes its argument's flags and type, whether it takes the argument at once (a long)
// or after its initial value is freed (an object); a reference pack keeps only its pass mark.
TEST_F(Frames, LocalsTakeTheirArgumentsFlagsAndTypeAndAReferencePackOnlyItsPassMark)
{
    unsigned long st;
    unsigned short routine = OB_NO_INDEX;
    const unsigned short module = ob_rout_declare(s(), g(), entry, "of_shapes", nullptr, 0, 0, 0, 0, &routine,
                                                  nullptr, 1, &st);
    ASSERT_EQ(ob_open_routine(s(), g(), entry, module), 1);
    ob_local_var_declare(s(), "li_a", 2, 0x0500, &st);
    ob_local_var_declare(s(), "lo_b", cls, 0x0D00, &st);
    ob_close_routine(s());

    struct Case {
        const char* what;
        unsigned long long_flags, object_flags;
        unsigned short long_local, object_local;
    };
    const Case cases[] = {
        {"values", 0x0500, 0x0D00, 0x0500, 0x0D00},
        {"nulls", 0x0501, 0x0D01, 0x0501, 0x0D01},
        {"reference packs", 0x0580, 0x0D80, 0x0080, 0x0080},
    };
    for (const Case& c : cases) {
        const unsigned long args[] = {5, c.long_flags | (2ul << 16), 0x4444,
                                      c.object_flags | (static_cast<unsigned long>(cls) << 16)};
        ASSERT_EQ(ob_open_routine_inst(s(), g(), entry, module, const_cast<unsigned long*>(args), 2, 1), 1)
            << c.what;
        const OB_LOOKUP_ENTRY* a = ob_routine_local(s()->routine_inst, 0);
        const OB_LOOKUP_ENTRY* b = ob_routine_local(s()->routine_inst, 1);
        ASSERT_TRUE(a && b) << c.what;
        EXPECT_EQ(a->data, 5u) << c.what;
        EXPECT_EQ(a->flags, c.long_local) << c.what;
        EXPECT_EQ(a->type, 2) << c.what;
        EXPECT_EQ(b->data, 0x4444u) << c.what;
        EXPECT_EQ(b->flags, c.object_local) << c.what;
        EXPECT_EQ(b->type, cls) << c.what;
        ob_close_routine_inst(s());
    }
}

// With the row for values held apart filled, the pop calls it only for the locals whose node
// holds a value apart (not null, storage style 3): a long, a null text and a by-reference local
// cost no call, a text and an object each one, and the general free is not called at all.
TEST_F(Frames, ThePopFreesOnlyTheLocalsThatHoldAValueApart)
{
    OB_TYPES_VALUE_ROWS rows = ob_types_value_rows();
    rows.free_held_value = [](obthis*, OT_DATA_NODE* node) {
        auto* e = reinterpret_cast<OB_LOOKUP_ENTRY*>(reinterpret_cast<char*>(node) - 12);
        g_notes.push_back("held " + std::to_string(e->type));
    };
    const OB_TYPES_VALUE_ROWS fixture = ob_exchange_types_value_rows(rows);
    unsigned long st;
    unsigned short routine = OB_NO_INDEX;
    const unsigned short module =
        ob_rout_declare(s(), g(), entry, "of_held", nullptr, 0, 0, 0, 0, &routine, nullptr, 1, &st);
    ASSERT_EQ(ob_open_routine(s(), g(), entry, module), 1);
    ob_local_var_declare(s(), "li_a", 2, 0x0500, &st);
    ob_local_var_declare(s(), "ls_b", 6, 0x0D00, &st);
    ob_local_var_declare(s(), "ls_c", 6, 0x0D00, &st);
    ob_local_var_declare(s(), "lo_d", cls, 0x0D00, &st);
    ob_local_var_declare(s(), "lref", 6, 0x0D80, &st);
    ob_close_routine(s());
    // The arguments: a long, a text held apart, a null text (flag bit 0).
    const unsigned long args[] = {5, 0x0500ul | (2ul << 16), 0x1234, 0x0C00ul | (6ul << 16), 0,
                                  0x0C01ul | (6ul << 16)};
    ASSERT_EQ(ob_open_routine_inst(s(), g(), entry, module, const_cast<unsigned long*>(args), 3, 1), 1);
    g_notes.clear();
    ob_close_routine_inst(s());
    EXPECT_EQ(g_notes, (std::vector<std::string>{"held 6", "held " + std::to_string(cls), "level 0"}));
    ob_exchange_types_value_rows(fixture);
}

// A routine called again at the depth it ran at takes back the block its last call gave back, made
// for its record already: the call finds its locals' initial values and its arguments whatever the
// last call left in them, a local declared in the routine since, and a call of the routine made
// inside it (re-entered) gets a frame of its own.
TEST_F(Frames, ACallAgainFindsTheLocalsAsTheRoutineDeclaresThemNowInAFrameOfItsOwn)
{
    // lref, by reference, gets no initial value: the record's.
    const unsigned short module = declare_routine("of_again", {{"li_a", 2, 0x0500}, {"lref", 2, 0x0580}});
    const unsigned long args[] = {5, 0x0500ul | (2ul << 16)};
    const auto open = [&](unsigned long count) {
        g_notes.clear();
        EXPECT_EQ(ob_open_routine_inst(s(), g(), entry, module, const_cast<unsigned long*>(args), count, 1), 1);
        return s()->routine_inst;
    };
    // The locals as the frame holds them: name and value of each.
    const auto locals = [](const OB_ROUTINE_INST* inst) {
        std::vector<std::string> seen;
        const OB_LOOKUP* l = inst ? inst->locals.lookup : nullptr;
        for (unsigned long i = 0; l && i < l->used; ++i) {
            const char* name = ob_lookup_entry_name(l, l->entries[i]);
            seen.push_back(std::string(name ? name : "?") + "=" + std::to_string(l->entries[i].data));
        }
        return seen;
    };

    OB_ROUTINE_INST* inst = open(0);
    EXPECT_EQ(locals(inst), (std::vector<std::string>{"li_a=7", "lref=0"}));
    // What the routine's run left.
    inst->locals.lookup->entries[0].data = 99;
    inst->locals.lookup->entries[1].data = 98;
    ob_close_routine_inst(s());
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again);
        EXPECT_EQ(locals(open(0)), (std::vector<std::string>{"li_a=7", "lref=0"}));
        EXPECT_EQ(g_notes, (std::vector<std::string>{"init 2"}));
        ob_close_routine_inst(s());
        EXPECT_EQ(locals(open(1)), (std::vector<std::string>{"li_a=5", "lref=0"}));
        EXPECT_TRUE(g_notes.empty()) << "the argument taken over, no initial value";
        ob_close_routine_inst(s());
    }

    // A local declared since.
    unsigned long st;
    ASSERT_EQ(ob_open_routine(s(), g(), entry, module), 1);
    ob_local_var_declare(s(), "ls_b", 6, 0x0D00, &st);
    ob_close_routine(s());
    EXPECT_EQ(locals(open(1)), (std::vector<std::string>{"li_a=5", "lref=0", "ls_b=7"}));
    EXPECT_EQ(g_notes, (std::vector<std::string>{"init 6"}));
    ob_close_routine_inst(s());

    // Re-entered: the inner call's locals are its own, the outer's stand when it returns.
    OB_ROUTINE_INST* outer = open(1);
    OB_ROUTINE_INST* inner = open(0);
    ASSERT_NE(inner, outer);
    EXPECT_EQ(locals(inner), (std::vector<std::string>{"li_a=7", "lref=0", "ls_b=7"}));
    inner->locals.lookup->entries[0].data = 42;
    inner->locals.lookup->entries[1].data = 41;
    ob_close_routine_inst(s());
    EXPECT_EQ(s()->routine_inst, outer);
    EXPECT_EQ(locals(outer), (std::vector<std::string>{"li_a=5", "lref=0", "ls_b=7"}));
    ob_close_routine_inst(s());
    EXPECT_EQ(locals(open(0)), (std::vector<std::string>{"li_a=7", "lref=0", "ls_b=7"}));
    ob_close_routine_inst(s());
    EXPECT_EQ(s()->call_depth, 0);
}

// A call given more arguments than its routine has locals (a library whose routine declares fewer
// locals than its prototype's parameters) fails with nothing pushed, and every argument is still
// the caller's, who frees the values of a call that did not run: the frame must not have freed
// one of them already.
TEST_F(Frames, ACallWithMoreArgumentsThanLocalsLeavesThemAllToTheCaller)
{
    OB_TYPES_VALUE_ROWS rows = ob_types_value_rows();
    rows.free_node_value = [](obthis*, OT_DATA_NODE* node) {
        g_notes.push_back("free " + std::to_string(node->data));
    };
    const OB_TYPES_VALUE_ROWS fixture = ob_exchange_types_value_rows(rows);
    unsigned long st;
    unsigned short routine = OB_NO_INDEX;
    const unsigned short module = ob_rout_declare(s(), g(), entry, "of_short", nullptr, 0, 0, 0, 0, &routine,
                                                  nullptr, 1, &st);
    ASSERT_EQ(ob_open_routine(s(), g(), entry, module), 1);
    ob_local_var_declare(s(), "ls_a", 6, 0x0D00, &st);
    ob_close_routine(s());
    // Two texts held apart (storage style 3), at 0x1111 and 0x2222.
    const unsigned long args[] = {0x1111, 0x0C00ul | (6ul << 16), 0x2222, 0x0C00ul | (6ul << 16)};
    const OB_MODULE_ROUTINE found = ob_module_routine(entry, module);
    for (const bool use_found : {false, true}) {
        g_notes.clear();
        const long opened = use_found ? ob_open_found_routine_inst(s(), g(), entry, module, found,
                                                                   const_cast<unsigned long*>(args), 2, 1)
                                      : ob_open_routine_inst(s(), g(), entry, module,
                                                             const_cast<unsigned long*>(args), 2, 1);
        EXPECT_EQ(opened, 0);
        for (const std::string& note : g_notes)
            EXPECT_TRUE(note != "free " + std::to_string(0x1111) && note != "free " + std::to_string(0x2222))
                << note << ": an argument freed by the failed open";
        EXPECT_EQ(s()->top_frame, nullptr) << "nothing left pushed";
        EXPECT_EQ(s()->routine_inst, nullptr);
        EXPECT_EQ(s()->call_depth, 0);
    }
    ob_exchange_types_value_rows(fixture);
}

// A call road that keeps the routine record it found opens that record while it is still the
// row of its routine id; once the routine list has grown (its records moved) the module id is
// looked up again, and a routine deleted since is not opened at all.
TEST_F(Frames, AFoundRoutineOpensOnlyWhileItIsStillItsRow)
{
    unsigned long st;
    unsigned short routine = OB_NO_INDEX;
    const unsigned short module =
        ob_rout_declare(s(), g(), entry, "of_found", nullptr, 0, 0, 0, 0, &routine, nullptr, 1, &st);
    ASSERT_EQ(ob_open_routine(s(), g(), entry, module), 1);
    ob_local_var_declare(s(), "li_a", 2, 0x0500, &st);
    ob_close_routine(s());
    const OB_MODULE_ROUTINE found = ob_module_routine(entry, module);
    ASSERT_EQ(found.record, ob_fetch_routine(entry, routine, nullptr));
    EXPECT_EQ(found.routine_id, routine);
    EXPECT_EQ(ob_module_routine(entry, 77).record, nullptr) << "no such module";

    const unsigned long args[] = {5, 0x0500ul | (2ul << 16)};
    ASSERT_EQ(ob_open_found_routine_inst(s(), g(), entry, module, found, const_cast<unsigned long*>(args), 1, 1), 1);
    EXPECT_EQ(s()->running_routine_record, found.record);
    EXPECT_EQ(s()->top_frame->routine_id, routine);
    EXPECT_EQ(ob_routine_local(s()->routine_inst, 0)->data, 5u);
    ob_close_routine_inst(s());

    // The list grows until its records lie elsewhere.
    for (int i = 0; i < 64 && ob_fetch_routine(entry, routine, nullptr) == found.record; ++i)
        ob_rout_declare(s(), g(), entry, ("of_more" + std::to_string(i)).c_str(), nullptr, 0, 0, 0, 0, nullptr,
                        nullptr, 1, &st);
    OB_ROUTINE_REC* moved = ob_fetch_routine(entry, routine, nullptr);
    ASSERT_NE(moved, found.record) << "the routine list never moved its records";
    ASSERT_EQ(ob_open_found_routine_inst(s(), g(), entry, module, found, const_cast<unsigned long*>(args), 1, 1), 1);
    EXPECT_EQ(s()->running_routine_record, moved) << "the routine as the list holds it now";
    EXPECT_EQ(ob_routine_local(s()->routine_inst, 0)->data, 5u);
    ob_close_routine_inst(s());

    const OB_MODULE_ROUTINE current = ob_module_routine(entry, module);
    ob_del_routine(s(), current.record);
    EXPECT_EQ(ob_open_found_routine_inst(s(), g(), entry, module, current, nullptr, 0, 1), 0);
    EXPECT_EQ(s()->top_frame, nullptr) << "nothing pushed";
    EXPECT_EQ(s()->call_depth, 0);
}

// A frame's block kept for its routine record between calls is reset for the next call only while
// nothing wrote the words it copied from the record: after each write below, the next call (given
// the routine as a caller found it before the write) gets a frame that holds the record as the list
// holds it now, on the out-of-line road and on the engine's inline one alike, or opens nothing
// where the routine is gone.
TEST_F(Frames, AFrameKeptForItsRoutineIsMadeAgainAfterEveryWriteOfTheRecord)
{
    unsigned long st = 0;
    struct Case {
        const char* what;
        std::function<void(unsigned short module, unsigned short routine)> write;
        std::vector<std::string> names;  // the frame's locals afterwards; empty: nothing opens
    };
    const auto in_routine = [&](unsigned short module, const std::function<void(OB_SYMBLOCK*)>& what) {
        ASSERT_EQ(ob_open_routine(s(), g(), entry, module), 1);
        what(&s()->decl_routine->locals);
        ob_close_routine(s());
    };
    const Case cases[] = {
        {"a local declared",
         [&](unsigned short module, unsigned short) {
             in_routine(module, [&](OB_SYMBLOCK*) { ob_local_var_declare(s(), "ls_b", 6, 0x0D00, &st); });
         },
         {"li_a", "lref", "ls_b"}},
        {"a local renamed",
         [&](unsigned short module, unsigned short) {
             in_routine(module, [&](OB_SYMBLOCK* locals) { ob_looksym_rename(s(), locals, "li_a", "li_z"); });
         },
         {"li_z", "lref"}},
        {"a local deleted",
         [&](unsigned short module, unsigned short) {
             in_routine(module, [&](OB_SYMBLOCK* locals) { ob_looksym_delete(s(), locals, 1); });
         },
         {"li_a"}},
        {"the routine declared again, its parts made anew",
         [&](unsigned short module, unsigned short routine) {
             ob_reuse_routine(s(), entry->routines, routine, 0, nullptr, 1);
             in_routine(module, [&](OB_SYMBLOCK*) { ob_local_var_declare(s(), "ln_c", 2, 0x0500, &st); });
         },
         {"ln_c"}},
        {"the routine list grown until its records moved",
         [&](unsigned short, unsigned short routine) {
             const OB_ROUTINE_REC* before = ob_fetch_routine(entry, routine, nullptr);
             for (int i = 0; i < 64 && ob_fetch_routine(entry, routine, nullptr) == before; ++i)
                 ob_rout_declare(s(), g(), entry, ("of_more" + std::to_string(i)).c_str(), nullptr, 0, 0, 0, 0,
                                 nullptr, nullptr, 1, &st);
             ASSERT_NE(ob_fetch_routine(entry, routine, nullptr), before) << "the list never moved its records";
         },
         {"li_a", "lref"}},
        {"the routine deleted", [&](unsigned short, unsigned short routine) {
             ob_del_routine(s(), ob_fetch_routine(entry, routine, nullptr));
         },
         {}},
    };
    // The frame's words against the record's, and its locals' names.
    const auto frame_of = [&](const OB_ROUTINE_REC* record) {
        std::vector<std::string> names;
        const OB_ROUTINE_INST* inst = s()->routine_inst;
        EXPECT_EQ(s()->running_routine_record, record);
        if (!inst || !record)
            return names;
        EXPECT_EQ(inst->pcode, record->pcode);
        EXPECT_EQ(inst->conpool, record->conpool);
        EXPECT_EQ(inst->locals.symtab, record->locals.symtab);
        EXPECT_EQ(inst->header->state, record->header->state);
        const OB_LOOKUP* image = record->locals.lookup;
        const OB_LOOKUP* l = inst->locals.lookup;
        EXPECT_EQ(l != nullptr, image != nullptr);
        if (!l || !image)
            return names;
        EXPECT_EQ(l->used, image->used);
        EXPECT_EQ(l->symtab, image->symtab);
        for (unsigned long i = 0; i < l->used && i < image->used; ++i) {
            EXPECT_EQ(l->entries[i].name, image->entries[i].name) << i;
            EXPECT_EQ(l->entries[i].flags, image->entries[i].flags) << i;
            EXPECT_EQ(l->entries[i].decl, image->entries[i].decl) << i;
            if (l->entries[i].flags & OB_ENTRY_DECLARED) {
                const char* name = ob_lookup_entry_name(l, l->entries[i]);
                names.push_back(name ? name : "?");
            }
        }
        return names;
    };
    const unsigned long args[] = {5, 0x0500ul | (2ul << 16)};
    int n = 0;
    for (const Case& c : cases)
        for (const bool inline_road : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inline_road ? ", the inline road" : ", the out-of-line road"));
            const std::string name = "of_kept" + std::to_string(n++);
            unsigned short routine = OB_NO_INDEX;
            const unsigned short module =
                ob_rout_declare(s(), g(), entry, name.c_str(), nullptr, 0, 0, 0, 0, &routine, nullptr, 1, &st);
            in_routine(module, [&](OB_SYMBLOCK*) {
                ob_local_var_declare(s(), "li_a", 2, 0x0500, &st);
                ob_local_var_declare(s(), "lref", 2, 0x0580, &st);
            });
            const OB_MODULE_ROUTINE found = ob_module_routine(entry, module);
            const auto open = [&] {
                return inline_road ? qw::frames::open_found(s(), g(), entry, module, found, args, 1, 1)
                                   : ob_open_found_routine_inst(s(), g(), entry, module, found,
                                                                const_cast<unsigned long*>(args), 1, 1);
            };
            // Twice, so that the second call runs in the block kept for the record.
            for (int call = 0; call < 2; ++call) {
                ASSERT_EQ(open(), 1);
                EXPECT_EQ(frame_of(found.record), (std::vector<std::string>{"li_a", "lref"}));
                ob_close_routine_inst(s());
            }
            c.write(module, routine);
            const OB_MODULE_ROUTINE now = ob_module_routine(entry, module);
            ASSERT_EQ(open(), now.record ? 1 : 0);
            if (now.record) {
                EXPECT_EQ(frame_of(now.record), c.names);
                ASSERT_NE(ob_routine_local(s()->routine_inst, 0), nullptr);
                EXPECT_EQ(ob_routine_local(s()->routine_inst, 0)->data, 5u) << "the argument";
                ob_close_routine_inst(s());
            } else {
                EXPECT_TRUE(c.names.empty());
                EXPECT_EQ(s()->top_frame, nullptr) << "nothing pushed";
            }
            EXPECT_EQ(s()->call_depth, 0);
        }
}

// A routine whose class is deleted, or whose group goes with a library list that leaves its
// library out, while it runs (a call it makes, the debugger's stop in it) runs on in its code and
// constants: its frame keeps them until it closes, and a group's pool goes with the level-0 work
// after that. Before, both were freed at once and the routine ran on in freed blocks.
TEST_F(Frames, ARoutineRunsOnInItsCodeWhenItsClassOrItsGroupGoes)
{
    GroupLoaderMgr* mgr = nullptr;
    ASSERT_EQ(ob_get_group_loader_mgr(&mgr), 0u);
    const auto group_bytes = [&] {
        qwstg_statistics st{};
        qwstg_stat(mgr->storage, &st);
        return st.total_size;
    };
    struct Case {
        const char* what;
        bool group_goes;
    };
    for (const Case c : {Case{"its class deleted", false}, Case{"its library left off the list", true}}) {
        SCOPED_TRACE(c.what);
        unsigned long st = 0;
        const unsigned short id = ob_type_declare_class(s(), g(), c.group_goes ? "n_gone" : "n_deleted", 2,
                                                        OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        OB_GROUP* where = g();
        unsigned short found = id;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &where, &found);
        ASSERT_NE(e, nullptr);
        unsigned short routine = OB_NO_INDEX;
        const unsigned short module =
            ob_rout_declare(s(), g(), e, "of_run", nullptr, 0, 0, 0, 0, &routine, nullptr, 1, &st);
        ASSERT_EQ(ob_open_routine(s(), g(), e, module), 1);
        ob_local_var_declare(s(), "li_a", 2, 0x0500, &st);
        ob_close_routine(s());
        ASSERT_EQ(ob_open_routine_inst(s(), g(), e, module, nullptr, 0, 1), 1);
        const OB_PCODE_BLK* code = s()->pcode;
        const OB_CONPOOL* constants = s()->routine_pool;
        ASSERT_NE(code, nullptr);
        ASSERT_NE(constants, nullptr);
        const long before = group_bytes();
        if (c.group_goes) {
            const char* other[] = {"other.qwd"};
            ASSERT_EQ(ob_set_liblist(s(), other, 1), 1);
            ASSERT_EQ(session.group(), nullptr) << "the group is still the session's";
            ASSERT_EQ(group_bytes(), before) << "the group's pool was freed under the running routine";
        } else {
            ASSERT_EQ(ob_type_delete(s(), g(), id), 1);
        }
        EXPECT_GT(qwstg_sz(s()->storage, code), 0u) << "the running p-code block was freed";
        EXPECT_GT(qwstg_sz(s()->storage, constants), 0u) << "the running constant pool was freed";
        EXPECT_EQ(s()->pcode, code);
        ob_close_routine_inst(s());
        EXPECT_EQ(s()->call_depth, 0);
        if (c.group_goes) {
            EXPECT_EQ(group_bytes(), before) << "the pool went before the call's end had read what it needs";
            ob_frames_free_kept_pools(s());  // the interpreter's level-0 work; the fixture's row stands in for it
            EXPECT_LT(group_bytes(), before) << "the group's pool outlived the call";
        }
    }
}

TEST_F(Frames, AnEmptyStackStillLowersTheDepth)
{
    s()->call_depth = 2;
    EXPECT_EQ(ob_pop_routine(s()), nullptr);
    EXPECT_EQ(s()->call_depth, 1);
}

TEST_F(Frames, RoutineDeclarationNamesEventsWithAPlus)
{
    unsigned long st;
    unsigned short f = OB_NO_INDEX, e = OB_NO_INDEX, x = OB_NO_INDEX;
    const unsigned short m1 = ob_rout_declare(s(), g(), entry, "of_run", nullptr, 0, 0, 0, 0, &f, nullptr, 1, &st);
    const unsigned short m2 = ob_rout_declare(s(), g(), entry, "clicked", nullptr, 1, 0, 1, 0, &e, nullptr, 1, &st);
    const unsigned short m3 = ob_rout_declare(s(), g(), entry, "of_ext", nullptr, 0, 1, 2, 0, &x, nullptr, 1, &st);
    EXPECT_EQ(f, 0x0000);
    EXPECT_EQ(e, 0x8001);
    EXPECT_EQ(x, OB_NO_INDEX) << "an external routine has no routine of its own";
    EXPECT_EQ(ob_looksym_reference(s(), &entry->modules, "+clicked"), m2);
    EXPECT_EQ(ob_looksym_reference(s(), &entry->modules, "clicked"), OB_NO_INDEX);
    EXPECT_EQ(ob_looksym_reference(s(), &entry->modules, "OF_RUN"), m1);
    EXPECT_EQ(entry->routines->used, 2u);
    EXPECT_EQ(ob_open_routine(s(), g(), entry, m3), 0) << "nothing to open";
    EXPECT_EQ(ob_open_routine(s(), g(), entry, 9), 0);

    // Without an open routine a local declaration goes to the current group's shared variables.
    s()->current_group = g();
    const unsigned short shared = ob_local_var_declare(s(), "gs_shared", 6, 0x0C00, &st);
    EXPECT_NE(shared, OB_NO_INDEX);
    EXPECT_EQ(ob_looksym_reference(s(), g()->shared_symbols, "gs_shared"), shared);
    s()->current_group = nullptr;
}

TEST_F(Frames, FunctionReferencesLeadToTheDeclaringClass)
{
    // H's class calls G's n_calc.of_run through a global function symbol; a second reference
    // names a symbol of another kind.
    unsigned long st;
    unsigned short routine;
    ob_rout_declare(s(), g(), entry, "of_pad", nullptr, 0, 0, 0, 0, &routine, nullptr, 1, &st);
    const unsigned short run = ob_rout_declare(s(), g(), entry, "of_run", nullptr, 0, 0, 1, 0, &routine, nullptr, 1, &st);
    OB_GROUP* h = ob_create_group_structure(s(), "h");
    ASSERT_NE(h, nullptr);
    const unsigned short hc = ob_type_declare_class(s(), h, "n_caller", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    OB_GROUP* where = h;
    unsigned short id = hc;
    OB_CLASS_ENTRY* caller = ob_get_class_entry(s(), &where, &id);
    ASSERT_NE(caller, nullptr);
    const long sym = ob_add_glbsym_func(s(), h, "of_run", 0, 0, qwt::kTestGroupId, cls, run);
    const unsigned short sym_class = ob_add_glbsym_class(s(), h, "n_calc", 0, 0, qwt::kTestGroupId, 0, 0);
    const unsigned short ref = ob_looksym_declare(s(), &caller->modules, "of_run", &st);
    const unsigned short bad = ob_looksym_declare(s(), &caller->modules, "of_bad", &st);
    caller->modules.lookup->entries[ref].flags |= OB_TYPE_REF_INDIRECT;
    caller->modules.lookup->entries[ref].data = static_cast<unsigned long>(sym);
    caller->modules.lookup->entries[bad].flags |= OB_TYPE_REF_INDIRECT;
    caller->modules.lookup->entries[bad].data = sym_class;

    OB_GROUP* group = h;
    OB_CLASS_ENTRY* e = caller;
    unsigned long function[2] = {ref, 0};
    EXPECT_EQ(ob_func_indirect(s(), &group, &e, function), 1);
    EXPECT_EQ(group, g());
    EXPECT_EQ(e, entry);
    EXPECT_EQ(function[0], run);
    EXPECT_EQ(function[1], (static_cast<unsigned long>(cls) << 16) | qwt::kTestGroupId);

    group = h;
    e = caller;
    function[0] = bad;
    EXPECT_EQ(ob_func_indirect(s(), &group, &e, function), 0) << "a class symbol is no function";
    function[0] = 40;
    EXPECT_EQ(ob_func_indirect(s(), &group, &e, function), 0);
    ob_del_group_structure(s(), h);
}

TEST_F(Frames, MemberAccess)
{
    // {access level, context kind, other group, extra, accessible}
    const long cases[][5] = {
        {1, 0, 1, 0, 1}, {3, 0, 0, 0, 1},                                   // the class itself
        {1, 1, 0, 0, 1}, {1, 1, 1, 0, 0}, {2, 1, 1, 0, 1}, {3, 1, 1, 1, 1}, // descendants
        {0, 2, 0, 0, 1}, {1, 2, 0, 0, 0}, {2, 2, 0, 0, 1}, {3, 2, 0, 0, 0}, {3, 2, 0, 1, 1},
        {0, 3, 0, 0, 1}, {2, 3, 0, 0, 0}, {3, 3, 0, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ob_is_class_member_accessable(s(), c[0], c[1], c[2], c[3]), c[4])
            << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
}

}  // namespace
}  // namespace typestest
