// The object manager's and the interpreter's calls up a floor, through qwcore.dll as a host reaches
// it, so that the rows taken are the DLL's own wiring: delete, copy and move of a class entry by
// name on library files written by the test library builder, a locked group's shared variables
// and routine words between runs, an unhandled error written to an active logging service, and a
// session object that creates an instance by class name and an instance handle that notifies it.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/interpreter.h"
#include "objects/groups/maintenance.h"
#include "objects/instances/local/local.h"
#include "objects/libfiles.h"
#include "objects/objects.h"
#include "sessions/sessions.h"
#include "diagnostics/ide/ide.h"
#include "tests/support/qwlib/group_model.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/types_model.h"
#include "tests/support/qwlib/vtable.h"
#include "tests/support/temp_folder.h"
#include "tests/sysclasses/dll_session.h"

namespace {

using Strings = std::vector<std::string>;

qwlib::Bytes text_bytes(const std::string& text) { return qwlib::Bytes(text.begin(), text.end()); }

class ObjectRows : public ::testing::Test {
protected:
    void SetUp() override { folder = qwt::make_temp_folder("qwobrows_"); }
    void TearDown() override { qwt::remove_temp_folder(folder); }

    std::string write(const qwlib::Library& lib, const std::string& file)
    {
        const std::string path = folder + file;
        EXPECT_TRUE(lib.write_file(path));
        return path;
    }
    std::string write(const std::string& file, const Strings& entries)
    {
        qwlib::Library lib;
        for (const std::string& e : entries)
            lib.add(e, text_bytes(e));
        return write(lib, file);
    }
    // The entries of a library file, sorted, read back by the builder's own reader.
    static Strings entries_of(const std::string& path)
    {
        qwlib::BlockFileReader reader(qwlib::read_file(path));
        EXPECT_TRUE(reader.ok()) << reader.fault();
        Strings names;
        for (const qwlib::Entry& e : reader.entries())
            names.push_back(e.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    // A library of one group whose main class, at 0x8000 on a system class, is `name`, put on
    // the session's list behind the runtime library in a run with the system types open: its path.
    std::string on_system_classes(sctest::DllSession& s, const std::string& name, qwlib::Typedef& t)
    {
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        qwlib::Group g(name);
        g.glbsyms.push_back({name, 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        qwlib::Library lib;
        lib.add(name + ".udo", g.serialize());
        const std::string path = write(lib, name + ".qwl");
        const char* names[] = {sctest::runtime_library(), path.c_str()};
        EXPECT_EQ(ob_set_liblist(s, names, 2), 1);
        s.get()->mode = OB_MODE_RUNTIME;
        EXPECT_TRUE(s.open_system_types());
        return path;
    }

    std::string folder;
};

TEST_F(ObjectRows, DeleteCopyAndMoveByNameChangeTheLibraryFiles)
{
    sctest::DllSession s(0);
    ASSERT_NE(s.get(), nullptr);
    ob_set_mode(s, OB_MODE_DEVELOPMENT);

    const std::string lib = write("lib.qwl",
                                  {"w_main.win", "w_main.srw", "w_main.bin", "w_main.prp", "w_other.win"});
    EXPECT_EQ(ob_delete_group_with_name(s, lib.c_str(), "w_main", 16500), 1) << "window: .win";
    EXPECT_EQ(entries_of(lib), (Strings{"w_other.win"})) << "the compiled entry with its companions";
    EXPECT_EQ(ob_delete_group_with_name(s, lib.c_str(), "w_main", 16500), 0) << "nothing left to delete";
    EXPECT_EQ(entries_of(lib), (Strings{"w_other.win"}));

    const std::string from = write("from.qwl", {"n_a.udo", "n_a.sru", "n_a.bin", "w_m.win", "w_m.srw", "w_k.win"});
    const std::string to = write("to.qwl", {"other.udo"});
    EXPECT_EQ(ob_copy_group_with_name(s, "n_a.udo", from.c_str(), to.c_str()), 1);
    EXPECT_EQ(entries_of(to), (Strings{"n_a.bin", "n_a.sru", "n_a.udo", "other.udo"}));
    EXPECT_EQ(ob_move_group_with_name(s, "w_m.win", from.c_str(), to.c_str()), 1);
    EXPECT_EQ(entries_of(to), (Strings{"n_a.bin", "n_a.sru", "n_a.udo", "other.udo", "w_m.srw", "w_m.win"}));
    EXPECT_EQ(entries_of(from), (Strings{"n_a.bin", "n_a.sru", "n_a.udo", "w_k.win"}));
    EXPECT_EQ(ob_copy_group_with_name(s, "n_none.udo", from.c_str(), to.c_str()), 0);
    EXPECT_EQ(entries_of(to).size(), 6u);
}

// A window group whose shared long "counter" starts at 1, and whose class has one function.
qwlib::Group counter_group()
{
    qwlib::Group g("w_count");
    g.glbsyms.push_back({"w_count", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    qwlib::Typedef t;
    t.cls("w_count_root", 0x8000);
    t.cls("w_count", 0x8001)
        .super(0x8000)
        .function("of_next", OT_TYPE_LONG)
        .code("SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0");
    qwlib::SymBlock shared;
    qwlib::LookupEntry counter;
    counter.name = "counter";
    counter.type = OT_TYPE_LONG;
    counter.flags = OT_FLAGS_INLINE32;
    counter.data = 1;
    shared.entries.push_back(counter);
    g.tail = qwlib::tables(shared, t);
    return g;
}

TEST_F(ObjectRows, ALockedGroupStartsEachRunWithFreshSharedVariables)
{
    sctest::DllSession s(0);
    ASSERT_NE(s.get(), nullptr);
    qwlib::Library lib;
    lib.add("w_count.win", counter_group().serialize());
    const std::string path = write(lib, "count.qwl");
    const char* names[] = {path.c_str()};
    ASSERT_EQ(ob_set_liblist(s, names, 1), 1);
    s.get()->mode = OB_MODE_RUNTIME;

    OB_GROUP* group = ob_loader_find_group(s, path.c_str(), "w_count.win", OB_LOCK_READ, 0);
    ASSERT_NE(group, nullptr);
    const unsigned short id = group->id;
    ASSERT_EQ(ob_is_group_locked(s, id), 1);
    const auto counter = [&]() -> OB_LOOKUP_ENTRY& {
        return s.get()->group_table[id].shared_symbols->lookup->entries[0];
    };
    ASSERT_NE(s.get()->group_table[id].shared_symbols, nullptr);
    EXPECT_EQ(counter().data, 1u) << "the initial value";
    OB_PROTO_ROW* rows = nullptr;
    for (unsigned long i = 0; i < group->typedefs->descript.slots_used; ++i)
        if (OB_CLASS_ENTRY& e = group->typedefs->descript.entries[i]; e.record && e.record->protos)
            rows = e.proto_rows;
    ASSERT_NE(rows, nullptr);

    for (int run = 0; run < 2; ++run) {
        ob_begin_run(s);
        counter().data = 5;           // what the run's script assigned
        rows[0].cached = 0x10001000;  // an entry address bound during the run
        ob_end_run(s);
        ASSERT_EQ(ob_get_group(s, id), group) << "a locked group stays loaded";
        EXPECT_EQ(counter().data, 1u) << "run " << run;
        EXPECT_EQ(counter().type, OT_TYPE_LONG);
        EXPECT_EQ(rows[0].cached, 0u) << "run " << run;
    }
    ob_unlock_group(s, id);
}

struct Log final : LoggingContextService {
    long __stdcall server_code() override { return 1; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall WriteLog(const char* text) override
    {
        lines.push_back(text);
        return 1;
    }
    Strings lines;
};

Strings g_boxes;
int QWAPI record_box(const char* text, const char*, unsigned) { return g_boxes.push_back(text), IDOK; }

TEST_F(ObjectRows, AnUnhandledErrorIsWrittenToTheActiveLoggingService)
{
    sctest::DllSession s(0);
    ASSERT_NE(s.get(), nullptr);
    const OS_MESSAGEBOX_HOOK box = osSetMessageBoxHook(record_box);
    g_boxes.clear();
    Log log;
    ContextService* saved = QW_SetContextService(QW_CONTEXT_LOGGING, &log);

    EXPECT_EQ(rt_error(s, 20501), 1);
    rt_unhandled_error(s);
    ASSERT_EQ(log.lines.size(), 1u);
    // The caption, a space, the error's text (QWROI_ZorvanWriteLog joins them).
    EXPECT_EQ(log.lines[0],
              "Quillenworks Application Execution Error (R0001) Divide by zero at line 0 in function "
              "<no rout> of object <no class> of <no group>.");
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();

    // Without the service the same error shows its box and writes nothing.
    QW_SetContextService(QW_CONTEXT_LOGGING, saved);
    s.get()->halt = 0;
    EXPECT_EQ(rt_error(s, 20501), 1);
    rt_unhandled_error(s);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(g_boxes.size(), 1u);
    osSetMessageBoxHook(box);
}

TEST_F(ObjectRows, ASessionObjectCreatesByClassNameAndItsHandleNotifiesTheInstance)
{
    sctest::DllSession s(0);
    ASSERT_NE(s.get(), nullptr);
    qwlib::Typedef t;
    t.cls("n_made", 0x8000).super(16483);
    on_system_classes(s, "n_made", t);

    // The session's object, held as a peer holds it (a wrapping object ends with its last
    // reference, which the instance handle's would otherwise be).
    OB_SESSION_OBJECT* object = ob_get_session_object(s);
    ASSERT_NE(object, nullptr);
    object->AddRef();
    OB_RTINST* made = nullptr;
    ASSERT_EQ(object->create_object_using("N_MADE", &made), 0) << "class names compare without case";
    ASSERT_NE(made, nullptr);
    const char* class_name = nullptr;
    ASSERT_EQ(made->getClassName(&class_name), 0);
    EXPECT_STREQ(class_name, "n_made");

    OB_INSTANCE_HANDLE* handle = nullptr;
    ASSERT_EQ(object->instance_handle_for(made, &handle), 0);
    ASSERT_NE(handle, nullptr);
    OB_RUNTIME_CLASS* cls = nullptr;
    made->getClassRef(&cls);
    ASSERT_NE(cls, nullptr);
    const unsigned short group_id = cls->group->id;
    EXPECT_EQ(s.get()->group_table[group_id].live_instances, 1);
    EXPECT_EQ(handle->notify_instance(), 0) << "the instance's destroy operation";
    EXPECT_EQ(handle->get_instance(), nullptr) << "the destroyed instance let go of the handle's slot";
    EXPECT_EQ(s.get()->group_table[group_id].live_instances, 0);
    EXPECT_EQ(handle->notify_instance(), OB_E_FAIL) << "nothing left to notify";
    handle->Release();

    made = reinterpret_cast<OB_RTINST*>(1);
    EXPECT_LT(object->create_object_using("n_not_there", &made), 0);
    EXPECT_EQ(made, nullptr);
    object->Release();
}

// A library with class n_ext whose function of_add is the external function xc_add of the test
// library qwxcall.dll (kind 2), and of_take(long a, ref string b), a script function.
std::string external_library(const std::string& path)
{
    qwlib::Typedef t;
    t.cls("n_ext_root", 0x8000);
    qwlib::ClassBuilder c = t.cls("n_ext", 0x8001).super(0x8000);
    c.function("of_add", OT_TYPE_LONG)
        .arg("a", OT_TYPE_LONG)
        .arg("b", OT_TYPE_LONG)
        .sysdll("qwxcall.dll", "xc_add");
    qwlib::Proto& p = c.slot().body.protos.back();
    p.flags = static_cast<uint16_t>((p.flags & ~0x0E00u) | (qwlib::kImplDll << 9));
    c.function("of_take", OT_TYPE_LONG)
        .arg("a", OT_TYPE_LONG)
        .arg("b", OT_TYPE_STRING, 1 << 1)
        .code("SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0");
    c.function("of_none", OT_TYPE_LONG).code("SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0");
    qwlib::Group g("n_ext");
    g.glbsyms.push_back({"n_ext", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("n_ext.udo", g.serialize());
    EXPECT_TRUE(lib.write_file(path));
    return path;
}

// A root session over the library, with the class n_ext's group loaded: its class handle.
unsigned long load_ext(obthis* s, const std::string& path)
{
    const char* names[] = {path.c_str()};
    EXPECT_EQ(ob_set_liblist(s, names, 1), 1);
    s->mode = OB_MODE_RUNTIME;
    OB_GROUP* group = ob_loader_find_group(s, path.c_str(), "n_ext.udo", OB_LOCK_NONE, 0);
    return group ? (0x8001ul << 16) | group->id : 0;
}

// The vtable id of the class's routine of that name, 0xFFFF for none.
unsigned short vtable_of(obthis* s, unsigned long handle, const char* name)
{
    for (unsigned short vid = 0; vid < 64; ++vid) {
        RT_ROUTINE_INFO info = {};
        if (rtRoutineInfo(s, handle, nullptr, RT_BY_CLASS, 0, vid, &info) != 1)
            continue;
        const bool found = info.name && std::string(info.name) == name;
        rt_free_call_info_values(s, &info);
        if (found)
            return vid;
    }
    return 0xFFFF;
}

long call_add(obthis* s, unsigned long handle, unsigned short vid, long a, long b)
{
    rtData args[2] = {{static_cast<unsigned long>(a), OT_FLAGS_INLINE32, OT_TYPE_LONG},
                      {static_cast<unsigned long>(b), OT_FLAGS_INLINE32, OT_TYPE_LONG}};
    s->call_depth = 1;
    const long ran = rtRoutineExec(s, handle, nullptr, RT_BY_CLASS, 0, args, 2, vid, 0, 1);
    s->call_depth = 0;
    const rtData* returned = rtReturnValGet(s);
    return ran == RT_RAN && returned ? static_cast<long>(returned->data) : -1;
}

TEST_F(ObjectRows, AnExternalFunctionIsBoundAgainForEachRootSession)
{
    ASSERT_EQ(GetModuleHandleA("qwxcall.dll"), nullptr);
    const std::string path = external_library(folder + "ext.qwl");
    auto a = std::make_unique<sctest::DllSession>(0);
    sctest::DllSession b(0);
    const unsigned long handle_a = load_ext(*a, path), handle_b = load_ext(b, path);
    ASSERT_NE(handle_a, 0u);
    ASSERT_EQ(handle_b & 0xFFFF0000u, handle_a & 0xFFFF0000u);
    const unsigned short vid = vtable_of(*a, handle_a, "of_add");
    ASSERT_NE(vid, 0xFFFF);

    EXPECT_EQ(call_add(*a, handle_a, vid, 40, 2), 42);
    EXPECT_NE(GetModuleHandleA("qwxcall.dll"), nullptr) << "open in A's list";
    a.reset();  // A ends: its list closes the library, which nobody else holds
    EXPECT_EQ(GetModuleHandleA("qwxcall.dll"), nullptr);

    // B shares the group, and with it the row A bound: B binds again, in its own list.
    EXPECT_EQ(call_add(b, handle_b, vid, 5, 6), 11);
    EXPECT_NE(GetModuleHandleA("qwxcall.dll"), nullptr) << "loaded on B's behalf";
    EXPECT_EQ(call_add(b, handle_b, vid, 1, 1), 2);
}

TEST_F(ObjectRows, ARoutinesArgumentsArePreparedForACallAndReleasedAfterIt)
{
    sctest::DllSession s(0);
    const std::string path = external_library(folder + "args.qwl");
    const unsigned long handle = load_ext(s, path);
    ASSERT_NE(handle, 0u);
    RT_ROUTINE_INFO info = {};
    ASSERT_EQ(rtRoutineInfo(s, handle, nullptr, RT_BY_CLASS, 0, vtable_of(s, handle, "of_take"), &info), 1);
    ASSERT_EQ(info.arg_count, 2u);
    EXPECT_EQ(info.args[1].flags & OT_PASS_MASK, OT_PASS_BYREF);

    qwstg_statistics before = {}, after = {};
    qwstg_stat(s.get()->storage, &before);
    ASSERT_EQ(rtInitializeInfoForCall(s, &info), 1);
    EXPECT_EQ(info.args[0].type, OT_TYPE_LONG);
    EXPECT_EQ(info.args[0].data, 0u);
    EXPECT_TRUE(info.args[0].flags & OT_FLAG_NULL) << "a null long by value";
    EXPECT_EQ(info.args[1].flags, OT_PASS_BYREF) << "the pack's passing style alone";
    const auto* pack = static_cast<const OT_REFPAK*>(ot_node_ptr(&info.args[1]));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->kind, static_cast<unsigned long>(OT_REFPAK_SIMPLE));
    const auto* value = static_cast<const OT_DATA_NODE*>(pack->target);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, OT_TYPE_STRING);
    EXPECT_EQ(value->data, 0u);
    EXPECT_EQ(value->flags, OT_FLAGS_APART | OT_FLAG_NULL) << "a null string";

    EXPECT_EQ(rtCleanupInfoAfterCall(s, &info), 1);
    EXPECT_EQ(info.args[1].data, 0u);
    EXPECT_EQ(info.args[1].flags, 0u);
    qwstg_stat(s.get()->storage, &after);
    EXPECT_EQ(after.used_blocks, before.used_blocks) << "the pack and its value are gone";
    rt_free_call_info_values(s, &info);

    // A routine without parameters: nothing to prepare.
    RT_ROUTINE_INFO none = {};
    ASSERT_EQ(rtRoutineInfo(s, handle, nullptr, RT_BY_CLASS, 0, vtable_of(s, handle, "of_none"), &none), 1);
    EXPECT_EQ(rtInitializeInfoForCall(s, &none), 1);
    EXPECT_EQ(none.args, nullptr);

    // A by-reference argument over the caller's own node, and its release.
    OT_DATA_NODE mine = {7, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    const RT_REFERENCE_SOURCE source = {OT_FLAGS_INLINE32 | 0x0040u, &mine};
    const RT_REFERENCE_SOURCE no_node = {OT_FLAGS_INLINE32, nullptr};
    rtData reference = {};
    EXPECT_EQ(rtReferenceArgCreate(s, &reference, &no_node), 0);
    ASSERT_EQ(rtReferenceArgCreate(s, &reference, &source), 1);
    EXPECT_EQ(reference.flags, OT_FLAGS_INLINE32 | OT_PASS_BYREF) << "bit 6 cleared, the pack's style set";
    EXPECT_EQ(reference.type, OT_TYPE_LONG);
    EXPECT_EQ(static_cast<const OT_REFPAK*>(ot_node_ptr(&reference))->target, &mine);
    EXPECT_EQ(rtReferenceArgFree(s, &reference), 1);
    EXPECT_EQ(mine.data, 7u) << "the caller's node stays the caller's";

    EXPECT_EQ(rtRoutineExecPosted(nullptr), RT_FAILED) << "2: a posted call never runs here";

    // A call posted without an object is refused without a runtime class.
    EXPECT_EQ(ot_post_call(s, nullptr, 0, 0, nullptr), 0);
}

// A family in one group: n_root, n_child (on n_root, with of_f(long, string)), n_grand (on
// n_child) and n_sibling (on n_root).
TEST_F(ObjectRows, ToolsFindARoutineByTypeNamesAndAskAboutDescent)
{
    sctest::DllSession s(0);
    qwlib::Typedef t;
    t.cls("n_root", 0x8000);
    t.cls("n_child", 0x8001)
        .super(0x8000)
        .function("of_f", OT_TYPE_LONG)
        .arg("a", OT_TYPE_LONG)
        .arg("b", OT_TYPE_STRING)
        .code("SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0");
    t.cls("n_grand", 0x8002).super(0x8001);
    t.cls("n_sibling", 0x8003).super(0x8000);
    t.enumeration("e_kind", 0x8004, {{"one", 0}, {"two", 1}});
    qwlib::Group g("n_grand");
    g.glbsyms.push_back({"n_grand", 0xFFFF, 0, 0x8002, qwlib::kDeclClass});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("n_grand.udo", g.serialize());
    const std::string path = write(lib, "family.qwl");
    const char* names[] = {path.c_str()};
    ASSERT_EQ(ob_set_liblist(s, names, 1), 1);
    s.get()->mode = OB_MODE_RUNTIME;
    OB_GROUP* group = ob_loader_find_group(s, path.c_str(), "n_grand.udo", OB_LOCK_NONE, 0);
    ASSERT_NE(group, nullptr);
    const auto handle = [&](unsigned long id) { return id << 16 | group->id; };

    const struct {
        const char* what;
        std::vector<const char*> types;
        long found;
    } cases[] = {
        {"long, string: the declaration", {"long", "string"}, 1},
        {"int, string: no routine takes an int", {"int", "string"}, 0},
        {"a type name that names nothing", {"long", "n_not_a_type"}, 0},
        {"one argument too few", {"long"}, 0},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned short> modes(c.types.size(), 0), arrays(c.types.size(), 0);
        unsigned long difference = 9;
        unsigned short index = 7, vid = 7;
        EXPECT_EQ(ob_find_routine(s, handle(0x8001), 0, "of_f", "long", static_cast<unsigned long>(c.types.size()),
                                  modes.data(), c.types.data(), arrays.data(), &difference, &index, &vid),
                  c.found)
            << c.what;
        EXPECT_EQ(index, c.found ? 0 : 0xFFFF) << c.what;
        if (c.found) {
            EXPECT_EQ(difference, 0u) << c.what;
            RT_ROUTINE_INFO info = {};
            ASSERT_EQ(rtRoutineInfo(s, handle(0x8001), nullptr, RT_BY_CLASS, 0, vid, &info), 1);
            EXPECT_STREQ(info.name, "of_f") << "the vtable id names the routine";
            rt_free_call_info_values(s, &info);
        } else {
            EXPECT_EQ(vid, 0xFFFF) << c.what;
        }
    }

    const struct {
        unsigned long ancestor, descendant;
        long answer;
    } family[] = {
        {0x8000, 0x8002, 1}, {0x8001, 0x8002, 1}, {0x8002, 0x8002, 1},
        {0x8003, 0x8002, 0}, {0x8001, 0x8003, 0}, {0x8002, 0x8000, 0},
    };
    for (const auto& f : family)
        EXPECT_EQ(ob_is_class_descendant(s, handle(f.ancestor), handle(f.descendant)), f.answer)
            << std::hex << f.ancestor << " " << f.descendant;

    // The group's types in slot order; an iteration on another thread leaves this one's place.
    const auto listed = [](const char* name, unsigned short id, unsigned short kind) {
        return name ? std::string(name) + " " + std::to_string(id) + " " + std::to_string(kind)
                    : std::string("end");
    };
    unsigned short id = 0, kind = 0;
    const char* first = ob_get_first_type(0, group, &id, &kind);
    Strings mine = {listed(first, id, kind)};
    Strings theirs;
    std::thread other([&] {
        unsigned short i = 0, k = 0;
        for (const char* n = ob_get_first_type(0, group, &i, &k); n; n = ob_get_next_type(0, &i, &k))
            theirs.push_back(listed(n, i, k));
    });
    other.join();
    for (const char* n = ob_get_next_type(0, &id, &kind); n; n = ob_get_next_type(0, &id, &kind))
        mine.push_back(listed(n, id, kind));
    mine.push_back(listed(nullptr, id, kind));
    const Strings expected = {"n_root 32768 0", "n_child 32769 0", "n_grand 32770 0", "n_sibling 32771 0",
                              "e_kind 32772 1"};
    EXPECT_EQ(theirs, expected);
    Strings all = expected;
    all.push_back("end");
    EXPECT_EQ(mine, all);
    EXPECT_EQ(id, OB_NO_CLASS);
    EXPECT_EQ(ob_get_first_type(0, nullptr, &id, &kind), nullptr) << "no group, no types";

    // A class's stored source: kept with its length, the slot marked, a replaced text freed.
    qwstg_context* storage = s.get()->storage;
    ASSERT_EQ(ob_set_class_entry_source(s, group, 0x8001, qwstg_strdup(storage, "old text", nullptr), 8), 1);
    qwstg_statistics before = {}, after = {};
    qwstg_stat(storage, &before);
    ASSERT_EQ(ob_set_class_entry_source(s, group, 0x8001, qwstg_strdup(storage, "class n_child", nullptr), 13), 1);
    qwstg_stat(storage, &after);
    EXPECT_EQ(after.used_blocks, before.used_blocks) << "the old text went";
    unsigned long length = 0;
    EXPECT_STREQ(ob_get_class_entry_source(s, group, 0x8001, &length), "class n_child");
    EXPECT_EQ(length, 13u);
    unsigned short slot_flags = 0;
    for (unsigned long i = 0; i < group->typedefs->descript.slots_used; ++i)
        if (const OB_TYPE_SLOT* slot = group->typedefs->descript.entries[i].slot; slot && slot->class_id == 0x8001)
            slot_flags = slot->flags;
    EXPECT_TRUE(slot_flags & 0x0080u) << "bit 7 marks the replaced source";
    EXPECT_EQ(ob_get_class_entry_source(s, group, 0x8002, &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(ob_set_class_entry_source(s, group, 0xC000, nullptr, 0), 0) << "no class";
}

// n_derived (group n_derived) descends from n_base of group n_base through an indirect slot; n_base
// holds the structure s_inner declared within it and descends from nonvisualobject.
TEST_F(ObjectRows, ATypeNameIsSeenFromAClassThroughItsAncestors)
{
    sctest::DllSession s(0);
    qwlib::Typedef base;
    base.cls("n_base", 0x8000).super(qwlib::kSysNonVisual);
    base.cls("s_inner", 0x8001).super(16482).slot().nested = 0x8000;
    qwlib::assign_vtables(base, &qwlib::system_typedef());
    qwlib::Group gb("n_base");
    gb.glbsyms.push_back({"n_base", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
    gb.tail = qwlib::tables(qwlib::SymBlock(), base);
    qwlib::Typedef derived;
    derived.indirect("n_base", 0x8000, 1);
    derived.cls("n_derived", 0x8001).super(0x8000);
    qwlib::Group gd("n_derived");
    gd.glbsyms.push_back({"n_derived", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    gd.glbsyms.push_back({"n_base", 0xFFFF, 0, 0, qwlib::kRefClass});
    gd.tail = qwlib::tables(qwlib::SymBlock(), derived);
    qwlib::Library lib;
    lib.add("n_base.udo", gb.serialize());
    lib.add("n_derived.udo", gd.serialize());
    const std::string path = write(lib, "ancestors.qwl");
    const char* names[] = {sctest::runtime_library(), path.c_str()};
    ASSERT_EQ(ob_set_liblist(s, names, 2), 1);
    s.get()->mode = OB_MODE_RUNTIME;
    ASSERT_TRUE(s.open_system_types());
    OB_GROUP* from = ob_loader_find_group(s, path.c_str(), "n_derived.udo", OB_LOCK_NONE, 0);
    OB_GROUP* up = ob_loader_find_group(s, path.c_str(), "n_base.udo", OB_LOCK_NONE, 0);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(up, nullptr);

    const struct {
        const char* name;
        unsigned short id;
        OB_GROUP* where;
    } cases[] = {
        {"n_derived", 0x8001, from},
        {"S_INNER", 0x8001, up},  // only the Super's group has it
        {"n_base", 0x8000, up},   // here an indirect reference, passed over for the declaration
        {"structure", OB_NO_CLASS, from},  // the walk stops at the system type group
        {"n_nothing", OB_NO_CLASS, from},
    };
    for (const auto& c : cases) {
        OB_GROUP* g = from;
        EXPECT_EQ(ob_type_reference_in_ancestors(s, &g, 0x8001, c.name), c.id) << c.name;
        EXPECT_EQ(g, c.where) << c.name;
    }
    OB_GROUP* system = s.get()->system_group;
    EXPECT_EQ(ob_type_reference_in_ancestors(s, &system, qwlib::kSysNonVisual, "nonvisualobject"), OB_NO_CLASS);
    OB_GROUP* none = nullptr;
    EXPECT_EQ(ob_type_reference_in_ancestors(s, &none, 0x8001, "n_base"), OB_NO_CLASS);
}

// The compiler's entries on a loaded group: a class's members start again, its declared
// prototypes are processed into it, and an enumeration's items are attached sorted by name.
TEST_F(ObjectRows, TheCompilersDeclarationEntries)
{
    sctest::DllSession s(0);
    qwlib::Typedef t;
    t.cls("n_decl", 0x8000).super(qwlib::kSysNonVisual).field("ii_old", OT_TYPE_INT);
    t.enumeration("e_letters", 0x8001, {});
    const std::string path = on_system_classes(s, "n_decl", t);
    OB_GROUP* group = ob_loader_find_group(s, path.c_str(), "n_decl.udo", OB_LOCK_NONE, 0);
    ASSERT_NE(group, nullptr);
    unsigned short type = 0, flags = 0;
    ASSERT_NE(ob_type_field_search(s, group, 0x8000, "ii_old", &type, &flags), 0xFFFF);

    // Without a lookup: the fields start empty and the workspace's declarations go.
    unsigned long st = 9;
    ob_type_proto_decl(s, group, 0x8000, "of_dropped", 0, OT_TYPE_LONG, OB_NO_INDEX, nullptr, 0, 0, nullptr,
                       nullptr, 0, 0, 0, 0, 0, 0xFFFF, 0, nullptr, 0, &st);
    ASSERT_EQ(st, 0u);
    OB_LOOKUP* fields = ob_type_init_process(s, group, 0x8000, nullptr);
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(ob_type_field_search(s, group, 0x8000, "ii_old", &type, &flags), 0xFFFF);
    EXPECT_EQ(ob_type_init_process(s, group, 0xC000, nullptr), nullptr) << "no class";
    ob_type_proto_decl(s, group, 0x8000, "of_kept", 0, OT_TYPE_LONG, OB_NO_INDEX, nullptr, 0, 0, nullptr, nullptr,
                       0, 0, 0, 0, 0, 0xFFFF, 0, nullptr, 0, &st);
    ASSERT_EQ(ob_type_decl_process(s, group, 0x8000), 1);
    OB_GROUP* g = group;
    unsigned short id = 0x8000;
    const OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->record->protos, 1);
    const OB_CONPOOL* pool = group->typedefs->conpool;
    EXPECT_STREQ(reinterpret_cast<const char*>(pool->data + (e->protos[0].name & OB_CONST_OFFSET_MASK)), "of_kept");
    EXPECT_EQ(ob_type_decl_process(s, group, 0xC000), 0);

    // With a lookup: it is answered as it is, and the enumeration being declared starts again.
    EXPECT_EQ(ob_enum_entry_decl(s, group, 0x8001, "dropped", 0, 0), 1);
    EXPECT_EQ(ob_type_init_process(s, group, 0x8000, fields), fields);
    for (const char* name : {"Charlie", "alpha", "delta"})
        ASSERT_EQ(ob_enum_entry_decl(s, group, 0x8001, name, 0, 0), 1) << name;
    ASSERT_EQ(ob_enum_entry_decl(s, group, 0x8001, "Bravo", 1, 7), 1);
    ob_enum_decl_process(s, group, 0x8001);
    unsigned long count = 0;
    OB_ENUM_INFO* items = ob_get_type_enum_info(s, group, 0x8001, &count);
    Strings listed;
    for (unsigned long i = 0; items && i < count; ++i)
        listed.push_back(std::string(items[i].name) + "=" + std::to_string(items[i].value));
    EXPECT_EQ(listed, (Strings{"alpha=1", "Bravo=7", "Charlie=0", "delta=2"}))
        << "by name without regard to case; positions counted from the new start";
    ob_free_memory(s, items);

    // A name declared twice is one entry of the enumeration's lookup: both items are kept.
    ob_type_init_process(s, group, 0x8000, fields);
    for (const char* name : {"b", "a", "B"})
        ASSERT_EQ(ob_enum_entry_decl(s, group, 0x8001, name, 0, 0), 1) << name;
    ob_enum_decl_process(s, group, 0x8001);
    items = ob_get_type_enum_info(s, group, 0x8001, &count);
    listed.clear();
    for (unsigned long i = 0; items && i < count; ++i)
        listed.push_back(items[i].name);
    EXPECT_EQ(listed, (Strings{"a", "b", "b"}));
    ob_free_memory(s, items);
}

// n_kid (0x8001) on the root n_super (0x8000, of_one): of_two(int) and of_tick, a function of a
// system library; the events ue_local (Local) and ue_plain. The vtable ids follow the builder's
// declarations: of_one 0, then n_kid's new rows 1 to 4 in declaration order.
TEST_F(ObjectRows, AClassesPrototypesAreListedAsRowsAndOneIsAdded)
{
    sctest::DllSession s(0);
    qwlib::Typedef t;
    t.cls("n_super", 0x8000).function("of_one", OT_TYPE_LONG).code("SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0");
    qwlib::ClassBuilder kid = t.cls("n_kid", 0x8001);
    kid.super(0x8000)
        .function("of_two", OT_TYPE_STRING)
        .arg("ai_n", OT_TYPE_INT)
        .code("SM_RETURN 0 0")
        .function("of_tick", OT_TYPE_ULONG)
        .sysdll("kernel32.dll", "GetTickCount")
        .event("ue_local", qwlib::kNoEvent)
        .code("SM_RETURN 0 0");
    kid.slot().body.protos.back().flags2 |= 2;  // Local
    kid.event("ue_plain", qwlib::kNoEvent).code("SM_RETURN 0 0");
    qwlib::assign_vtables(t);
    qwlib::Group g("n_kid");
    g.glbsyms.push_back({"n_kid", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("n_kid.udo", g.serialize());
    const std::string path = write(lib, "protos.qwl");
    const char* names[] = {path.c_str()};
    ASSERT_EQ(ob_set_liblist(s, names, 1), 1);
    s.get()->mode = OB_MODE_RUNTIME;
    OB_GROUP* group = ob_loader_find_group(s, path.c_str(), "n_kid.udo", OB_LOCK_NONE, 0);
    ASSERT_NE(group, nullptr);

    // Each row as: class id, prototype, vtable id, event, name, class name, library, rpc, event id,
    // return type, argument count (and the first argument's type).
    const auto rows_of = [&](auto list, unsigned long which, long ancestors, long local_only) {
        unsigned long count = 99, error = 9;
        OB_PROTO_NAME_ROW* rows = list(s, group, 0x8001, which, ancestors, local_only, &count, &error);
        EXPECT_EQ(error, 0u);
        Strings out;
        char line[200];
        for (unsigned long i = 0; rows && i < count; ++i) {
            const OB_PROTO_NAME_ROW& r = rows[i];
            EXPECT_EQ(r.group_id, group->id);
            snprintf(line, sizeof line, "%04x %u %u %lu %s %s %lu %lu %04x %u %lu%s", r.class_id, r.proto, r.vtable_id,
                     r.event, r.name, r.class_name, r.library, r.rpc, r.event_id, r.ret_type, r.arg_count,
                     r.args ? (r.args[0].type == OT_TYPE_INT ? " int" : " ?") : "");
            out.push_back(line);
        }
        ob_free_memory(s, rows);
        return out;
    };
    EXPECT_EQ(rows_of(ob_get_type_proto_names, 0, 1, 0),
              (Strings{"8000 0 0 0 of_one n_super 0 0 ffff 2 0", "8001 0 1 0 of_two n_kid 0 0 ffff 6 1 int",
                       "8001 1 2 0 of_tick n_kid 1 0 ffff 10 0"}))
        << "functions with the Super's first";
    EXPECT_EQ(rows_of(ob_get_type_proto_names, 1, 1, 1), (Strings{"8001 2 3 1 +ue_local n_kid 0 0 ffff 0 0"}))
        << "events marked Local";
    EXPECT_EQ(rows_of(ob_get_type_proto_names, 2, 0, 0).size(), 4u) << "the class's own, both kinds";
    EXPECT_EQ(rows_of(ob_get_type_proto_names_for_ide, 0, 1, 0),
              (Strings{"8000 0 0 0 of_one n_super 0 0 ffff 2 0", "8001 0 1 0 of_two n_kid 0 0 ffff 6 1 int"}))
        << "without the class's own library functions";
    unsigned long count = 9, error = 0;
    EXPECT_EQ(ob_get_type_proto_names(s, group, 0xC000, 2, 1, 0, &count, &error), nullptr);
    EXPECT_EQ(error, 1u);
    EXPECT_EQ(count, 0u);

    // A prototype added to the processed class takes the next index and a new vtable row.
    unsigned long st = 9;
    EXPECT_EQ(ob_type_proto_add(s, group, 0x8001, "of_added", 0, OT_TYPE_LONG, OB_NO_INDEX, nullptr, 0, 0, nullptr,
                                nullptr, 0, 0, 0, 0, 0, 0xFFFF, 0, nullptr, 0, &st),
              4);
    EXPECT_EQ(st, 0u);
    const Strings functions = rows_of(ob_get_type_proto_names, 0, 0, 0);
    ASSERT_EQ(functions.size(), 3u);
    EXPECT_EQ(functions[2], "8001 4 5 0 of_added n_kid 0 0 ffff 2 0");
    EXPECT_EQ(ob_type_proto_add(s, group, 0x8001, "OF_ADDED", 0, OT_TYPE_LONG, OB_NO_INDEX, nullptr, 0, 0, nullptr,
                                nullptr, 0, 0, 0, 0, 0, 0xFFFF, 0, nullptr, 0, &st),
              4)
        << "the index of the equal prototype the class has";
    EXPECT_EQ(st, 1u) << "an equal prototype is there";
    EXPECT_EQ(rows_of(ob_get_type_proto_names, 2, 0, 0).size(), 5u);
    EXPECT_EQ(ob_type_proto_add(s, group, 0xC000, "of_x", 0, OT_TYPE_LONG, OB_NO_INDEX, nullptr, 0, 0, nullptr,
                                nullptr, 0, 0, 0, 0, 0, 0xFFFF, 0, nullptr, 0, &st),
              0xFFFF);
    EXPECT_EQ(st, 2u);
}

// Global functions of one library that is not on the list: the library is entered as an outside
// one, and its function entries are listed.
// A new array definition in the session's storage is a copy of the one given (header, varinfo
// and bound pairs), read as a definition by the array-declaration accessors; a missing session or
// definition makes none.
TEST_F(ObjectRows, AnArrayDefinitionIsAllocatedAsACopyOfTheOneGiven)
{
    sctest::DllSession s(0);
    // Two bounded dimensions [1 to 3, -2 to 4] of items with varinfo 0x0500.
    const unsigned char declared[] = {0x02, 0x40, 0x00, 0x05, 1, 0, 0, 0, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0};
    void* made = reinterpret_cast<void*>(1);
    ASSERT_EQ(ob_alloc_arraydef(s, &made, declared), 1);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, static_cast<const void*>(declared));
    EXPECT_EQ(std::memcmp(made, declared, sizeof declared), 0);
    EXPECT_EQ(ot_get_arraydef_no_dims(s, made), 2);
    EXPECT_NE(ot_get_arraydef_style(s, made), 0) << "bounded";
    EXPECT_EQ(ot_get_arraydef_varinfo(s, made), 0x0500);
    const long* bounds = ot_get_arraydef_bounds(s, made);
    EXPECT_EQ(ot_get_arraydef_lower_bound(s, bounds, 2), -2);
    EXPECT_EQ(ot_get_arraydef_upper_bound(s, bounds, 2), 4);
    qwstg_fee(s.get()->storage, made);

    made = reinterpret_cast<void*>(1);
    EXPECT_EQ(ob_alloc_arraydef(s, &made, nullptr), 0);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(ob_alloc_arraydef(nullptr, &made, declared), 0);
    EXPECT_EQ(ob_alloc_arraydef(s, nullptr, declared), 0);
}

TEST_F(ObjectRows, AGlobalFunctionIsFoundInOneLibrary)
{
    sctest::DllSession s(0);
    const auto function_group = [](const std::string& name, unsigned short index) {
        qwlib::Typedef t;
        t.cls(name, 0x8000).super(qwlib::kSysNonVisual);
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        qwlib::Group g(name);
        g.glbsyms.push_back({name, 0xFFFF, 0x8000, index, qwlib::kDeclFunction});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        return g.serialize();
    };
    qwlib::Library lib;
    lib.add("f_twice.fun", function_group("f_twice", 3));
    lib.add("f_other.fun", function_group("f_other", 0));
    lib.add("w_main.win", text_bytes("not a group"));
    const std::string path = write(lib, "functions.qwl");
    const char* names[] = {sctest::runtime_library()};
    ASSERT_EQ(ob_set_liblist(s, names, 1), 1);
    s.get()->mode = OB_MODE_RUNTIME;
    ASSERT_TRUE(s.open_system_types());

    long count = 0;
    char** found = ob_get_global_func_names_in_lib(s, path.c_str(), &count);
    Strings listed(found, found + count);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (Strings{"f_other.fun", "f_twice.fun"}));
    ob_free_memory(s, found);

    long group_id = 0, status = 9;
    unsigned short class_id = 0;
    EXPECT_EQ(ob_global_func_search_in_lib(s, "F_TWICE", path.c_str(), &group_id, &class_id, &status), 3);
    EXPECT_EQ(class_id, 0x8000);
    EXPECT_EQ(status, 1);
    ASSERT_GE(group_id, 0);
    EXPECT_STREQ(ob_get_group_name(s, static_cast<unsigned short>(group_id)), "f_twice");
    const LibraryListEntry* entered = ob_find_liblist_entry(s, path.c_str(), s.get()->liblist);
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(entered->kind, OB_LIB_OUTSIDE);
    long global = 0;
    unsigned short word = 0;
    EXPECT_EQ(ob_global_func_decl_search(s, "f_twice", &global, &word), 0xFFFF)
        << "the list's own searches pass an outside library over";

    EXPECT_EQ(ob_global_func_search_in_lib(s, "f_absent", path.c_str(), &group_id, &class_id, &status), 0xFFFF);
    EXPECT_EQ(group_id, -1);
    EXPECT_EQ(class_id, OB_NO_CLASS);
    EXPECT_EQ(status, 1) << "the library could be looked into";
    EXPECT_EQ(ob_get_global_func_names_in_lib(s, (folder + "none.qwl").c_str(), &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(ObjectRows, StructuresCompareByTheirFieldsAndOtherObjectsByIdentity)
{
    sctest::DllSession s(0);
    qwlib::Typedef t;
    t.cls("s_point", 0x8000).super(16482).field("x", OT_TYPE_LONG);
    t.cls("n_plain", 0x8001).super(16483).field("x", OT_TYPE_LONG);
    const std::string path = on_system_classes(s, "s_point", t);
    OB_GROUP* group = ob_loader_find_group(s, path.c_str(), "s_point.udo", OB_LOCK_NONE, 0);
    ASSERT_NE(group, nullptr);

    // Held as any holder of an object holds it: a collection takes an object nothing refers to.
    OB_RTINST* held[4] = {};
    for (int i = 0; i < 4; ++i) {
        held[i] = ob_create_obinst(s, (i < 2 ? 0x8000ul : 0x8001ul) << 16 | group->id);
        ASSERT_NE(held[i], nullptr);
        ob_insert_instance_ref(s, held[i], &held[i]);
    }
    OB_RTINST *a = held[0], *b = held[1], *plain_a = held[2], *plain_b = held[3];
    // A new field holds a null long: a comparison that meets a null answers 0 (its null flag set).
    EXPECT_EQ(ob_object_compare(s, a, b), 0);
    for (OB_RTINST* o : {a, b}) {
        OT_DATA_NODE three = {3, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        ASSERT_EQ(o->setField(0, &three), 0);
    }
    EXPECT_EQ(ob_object_compare(s, a, b), 1) << "two structures with equal fields";
    EXPECT_EQ(ob_object_compare(s, a, a), 1);
    EXPECT_EQ(ob_object_compare(s, plain_a, plain_b), 0) << "other objects compare by identity";
    EXPECT_EQ(ob_object_compare(s, plain_a, plain_a), 1);
    EXPECT_EQ(ob_object_compare(s, a, plain_a), 0);
    EXPECT_EQ(ob_object_compare(s, a, nullptr), 0);
    OT_DATA_NODE four = {4, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ASSERT_EQ(b->setField(0, &four), 0);
    EXPECT_EQ(ob_object_compare(s, a, b), 0) << "a field differs";
    for (OB_RTINST*& o : held) {
        OB_RTINST* going = o;
        ob_clear_instance_ref_no_del(s, &o);
        ob_destroy_obinst(s, going);
    }
}

}  // namespace
