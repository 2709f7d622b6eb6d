// The group and routine dumps: the header line alone without level 44, the symbol tables and
// class details with it, routine bodies with their p-code at 45, and the constant-pool items and
// hex lines as the trace shows them.
#include "tests/groups/fixture.h"

#include "diagnostics/ide/ide.h"
#include "interpreter/interpreter.h"
#include "tests/support/qwlib/vtable.h"

namespace {

using grouptest::GroupTest;

class GroupDump : public GroupTest {
protected:
    // A group whose main class has a long field, an event whose routine pushes a double and a long
    // long and returns, and a function whose routine holds an opcode beyond the table; its Super
    // is the group's second class.
    OB_GROUP* load()
    {
        qwlib::Typedef t;
        t.cls("app", 0x8000)
            .super(0x8001)
            .field("ii_count", 2)
            .event("open", 383)
            .code("SM_PUSH_CONST_DOUBLE double(1.5)\nSM_PUSH_CONST_LONGLONG longlong(4294967296)\nSM_RETURN 0 0")
            .function("f_bad", 2)
            .code("SM_RETURN 0 0");
        t.cls("base", 0x8001);
        qwlib::assign_vtables(t);
        qwlib::Group g("app");
        g.glbsyms.push_back({"app", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        g.glbsyms.push_back({"w_other", 0xFFFF, 0, 0, qwlib::kRefClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        path = library("app.qwd", {{"app.apl", g.serialize()}});
        const char* list[] = {path.c_str()};
        EXPECT_EQ(ob_set_liblist(session, list, 1), 1);
        OB_GROUP* loaded = ob_loader_find_group(session, path.c_str(), "app.apl", OB_LOCK_NONE, 0);
        // The loader refuses code it cannot run: the bad opcode goes into the loaded routine.
        OB_GROUP* where = loaded;
        unsigned short id = 0x8000;
        OB_CLASS_ENTRY* e = loaded ? ob_get_class_entry(session, &where, &id) : nullptr;
        if (e && e->routines && e->routines->used > 1 && e->routines->records[1].pcode)
            e->routines->records[1].pcode->code[0] = 999;
        return loaded;
    }
    std::string dump(std::initializer_list<int> levels)
    {
        OB_GROUP* g = load();
        EXPECT_NE(g, nullptr);
        session.trace(levels);
        ob_dump_group(session, g);
        return session.trace_text();
    }
    static bool has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

    std::string path;
};

TEST_F(GroupDump, WithoutClassDetailsOnlyTheHeader)
{
    const std::string text = dump({OB_DUMP_LEVEL_GROUP});
    EXPECT_TRUE(has(text, "Group app.apl(")) << text;
    EXPECT_FALSE(has(text, "Global Symbols")) << text;
}

TEST_F(GroupDump, SymbolTablesPoolsAndClassDetails)
{
    const std::string text = dump({OB_DUMP_LEVEL_GROUP, OB_DUMP_LEVEL_CLASSES});
    for (const char* line : {
             "****** Global Symbols ******\n",
             "Global Declaration of class app\n",
             "Global Reference to class w_other\n",
             "****** group constant pool ******\n",
             // The pool's seed: seven blanks and the NUL, hex then characters two columns apart.
             "   0: 20 20 20 20 20 20 20 00\t              . \n",
             "(8000)  app Class\n",
             "Class app  Super(8001) Nested(c000) \n",
             "Num prototypes\t\t: 2\n",
             "0: LONG\n",
             "Direct reference to ii_count, field id: 0\n",
             "Direct reference to +open, module id: 0\n",
             "+open RoutId(0) vtab(0) mod(0) proto(0) args(0) eventID(383) ",
             "f_bad RoutId(1) vtab(1) mod(1) proto(1) args(0) ",
             "+open routId(0) protoId(0) modId(0)\n",
         })
        EXPECT_TRUE(has(text, line)) << line << "\n---\n" << text;
    EXPECT_FALSE(has(text, "Line Table")) << "routine bodies need level 45";
}

TEST_F(GroupDump, RoutineBodiesListTheirCodeAndStopAtABadOpcode)
{
    const std::string text = dump({OB_DUMP_LEVEL_GROUP, OB_DUMP_LEVEL_CLASSES, OB_DUMP_LEVEL_BODIES});
    for (const char* line : {
             "****** Routine Local Constant Pool ******\n",
             "-- double, 1 items --\n",
             "value: 1.500000\n",
             "value: 4294967296\n",
             "@000 (SM_PUSH_CONST_DOUBLE ",
             "@012 (SM_RETURN 0 0), opcode: 0\n",
             "(dumpRoutine) bad opcode: 999 at offset: 0.\n",
         })
        EXPECT_TRUE(has(text, line)) << line << "\n---\n" << text;
}

TEST_F(GroupDump, LoadingWithLevel46DumpsTheGroup)
{
    session.trace({46, OB_DUMP_LEVEL_GROUP});
    ASSERT_NE(load(), nullptr);
    EXPECT_TRUE(has(session.trace_text(), "Group app.apl(")) << session.trace_text();
}

TEST_F(GroupDump, RoutineDumpWithoutARecord)
{
    OB_GROUP* g = load();
    ASSERT_NE(g, nullptr);
    OB_CLASS_ENTRY* e = &g->typedefs->descript.entries[0];
    session.trace({OB_DUMP_LEVEL_CLASSES});
    ob_dump_routine(session, g, e, &e->protos[1], nullptr, OB_DUMP_LEVEL_CLASSES);
    const std::string text = session.trace_text();
    for (const char* line : {"Function app::f_bad()\n", "Source code:\n", "Empty\n", "No routine body.\n",
                             "End of Function app::f_bad()\n"})
        EXPECT_TRUE(has(text, line)) << line << "\n---\n" << text;
}

TEST_F(GroupDump, ATextOffsetOutsideThePoolIsNamedAndTheDumpGoesOn)
{
    OB_GROUP* g = load();
    ASSERT_NE(g, nullptr);
    OB_CLASS_ENTRY* e = &g->typedefs->descript.entries[0];
    OB_ROUTINE_REC routine = {};
    routine.conpool = ob_init_conpool(session, 64, nullptr);
    ASSERT_NE(routine.conpool, nullptr);
    // An argument record {name, array, type and flags} whose name lies far beyond the pool.
    const unsigned long record[3] = {0x500, 0xFFFF, 0};
    ob_add_const_data(session, routine.conpool, record, 7, 1, sizeof record);
    ob_add_const_data(session, routine.conpool, "after", 0, 1, 6);
    session.trace({OB_DUMP_LEVEL_BODIES});
    ob_dump_routine(session, g, e, &e->protos[1], &routine, OB_DUMP_LEVEL_BODIES);
    const std::string text = session.trace_text();
    EXPECT_TRUE(has(text, "name: <bad offset 1280>\n")) << text;
    EXPECT_TRUE(has(text, "value: after\n")) << "the dump goes on\n" << text;
    ob_del_conpool(session, routine.conpool);
}

// A routine record of the test's own: a pool of the seed and "abcd", and the block
// 49,2,0 49,3,0 82 0,1,0 547 (push 2, push 3, add, return, an opcode beyond the table).
TEST_F(GroupDump, RoutinePoolHexLinesAndListing)
{
    OB_GROUP* g = load();
    ASSERT_NE(g, nullptr);
    OB_CLASS_ENTRY* e = &g->typedefs->descript.entries[0];
    OB_ROUTINE_REC routine = {};
    routine.conpool = ob_init_conpool(session, 64, nullptr);
    ASSERT_NE(routine.conpool, nullptr);
    ASSERT_EQ(ob_add_const_data(session, routine.conpool, "abcd", 0, 1, 5) & 0x7FFFFFFFu, 8u);
    unsigned short code[] = {49, 2, 0, 49, 3, 0, 82, 0, 1, 0, 547};
    OB_PCODE_BLK block = {};
    block.code = code;
    block.code_length = sizeof code;
    routine.pcode = &block;
    session.trace({OB_DUMP_LEVEL_BODIES});
    ob_dump_routine(session, g, e, &e->protos[1], &routine, OB_DUMP_LEVEL_BODIES);
    const std::string text = session.trace_text();
    const std::string expected[] = {
        "****** Routine Local Constant Pool ******\n",
        "-- string, 2 items --\n",
        "offset: 0 value:        \n",
        "offset: 8 value: abcd\n",
        "   0: 20 20 20 20 20 20 20 00\t              . \n",
        std::string("   8: 61 62 63 64 00") + std::string(9, ' ') + "\ta b c d . \n",
        "@000 (SM_PUSH_CONST_LONG 2 0), opcode: 49\n",
        "@006 (SM_PUSH_CONST_LONG 3 0), opcode: 49\n",
        "@012 (SM_ADD_LONG), opcode: 82\n",
        "@014 (SM_RETURN 1 0), opcode: 0\n",
        "(dumpRoutine) bad opcode: 547 at offset: 20.\n",
    };
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << "in order: " << line << "\n---\n" << text;
        if (found != std::string::npos)
            at = found + line.size();
    }

    // A block cut inside an operand ends with the bad-opcode line, reading nothing past it.
    block.code_length = 8;  // 49,2,0 and the first word of the next push
    session.trace({OB_DUMP_LEVEL_BODIES});
    const size_t before = session.trace_text().size();
    ob_dump_routine(session, g, e, &e->protos[1], &routine, OB_DUMP_LEVEL_BODIES);
    const std::string cut = session.trace_text().substr(before);
    EXPECT_NE(cut.find("@000 (SM_PUSH_CONST_LONG 2 0)"), std::string::npos) << cut;
    EXPECT_NE(cut.find("(dumpRoutine) bad opcode: 49 at offset: 6.\n"), std::string::npos) << cut;
    ob_del_conpool(session, routine.conpool);
}

}  // namespace

namespace {

// The dump built-in, called as the interpreter calls a global built-in: the group named by its
// entry goes into the trace at the detail asked (1: class details too), and the script's result is
// the long 0, also for a group nobody loaded.
class DumpBuiltin : public GroupDump {
protected:
    const OT_RETURN_VAL* call(const std::string& name, long detail)
    {
        char* text = qwstg_strdup(session.get()->storage, name.c_str(), nullptr);
        OT_DATA_NODE args[] = {{reinterpret_cast<unsigned long>(text), OT_FLAGS_APART, OT_TYPE_STRING},
                               {static_cast<unsigned long>(detail), OT_FLAGS_INLINE32, OT_TYPE_LONG},
                               {0, OT_FLAG_NULL, OT_TYPE_VOID}};
        ob_set_curr_rtinst_and_return(session, nullptr);
        ot_set_arglist(session, args, nullptr);
        EXPECT_EQ(ob_extern_dump_group(session, 2), 1);
        ob_unset_curr_rtinst_and_return(session);
        unsigned short group = 0;
        return ot_take_return_val(session, &group);
    }
};

TEST_F(DumpBuiltin, DumpsTheNamedGroupAndAnswersTheLongZero)
{
    ASSERT_NE(load(), nullptr);
    session.trace({});
    const OT_RETURN_VAL* r = call("app.apl", 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->node.type, OT_TYPE_LONG);
    EXPECT_EQ(r->node.data, 0u);
    EXPECT_FALSE(r->node.flags & OT_FLAG_NULL);
    const std::string text = session.trace_text();
    EXPECT_TRUE(has(text, "Group app.apl(")) << text;
    EXPECT_TRUE(has(text, "Class app  Super(8001) Nested(c000) \n")) << "detail 1 takes the classes\n" << text;
    EXPECT_FALSE(has(text, "Line Table")) << "but not the routine bodies";

    const size_t before = session.trace_text().size();
    r = call("nosuch.apl", 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->node.type, OT_TYPE_LONG);
    EXPECT_EQ(r->node.data, 0u);
    EXPECT_EQ(session.trace_text().size(), before) << "an unknown group writes nothing";
}

}  // namespace
