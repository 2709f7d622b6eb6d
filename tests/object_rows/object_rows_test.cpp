// The object manager's and the interpreter's calls up a floor, through qwcore.dll as a host reaches
// it, so that the rows taken are the DLL's own wiring: delete, copy and move of a class entry by
// name on library files written by the test library builder, a locked group's shared variables
// and routine words between runs, an unhandled error written to an active logging service, and a
// session object that creates an instance by class name and an instance handle that notifies it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "objects/groups/maintenance.h"
#include "objects/libfiles.h"
#include "objects/objects.h"
#include "sessions/sessions.h"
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
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    qwlib::Group g("n_made");
    g.glbsyms.push_back({"n_made", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("n_made.udo", g.serialize());
    const std::string path = write(lib, "made.qwl");
    const char* names[] = {sctest::runtime_library(), path.c_str()};
    ASSERT_EQ(ob_set_liblist(s, names, 2), 1);
    s.get()->mode = OB_MODE_RUNTIME;
    ASSERT_TRUE(s.open_system_types());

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

}  // namespace
