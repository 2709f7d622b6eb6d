// The start entry of an executable: "ob.exe" read back sets the secured bit, the library list, the
// group table in the build's order, the system type group and the default application, and answers
// the application's class handle; a missing application, an out-of-date one, a system type group
// that does not load and damaged entries fail with the runtime errors that say why. The project
// link then binds the application group's global symbols at run time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dlls/qwcore/wiring.h"
#include "diagnostics/diagnostics.h"
#include "foundation/process.h"
#include "interpreter/interpreter.h"
#include "objects/libfiles.h"
#include "tests/foundation/child_run.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/temp_folder.h"

namespace diagtest {
namespace {

// The runtime errors raised while a test runs, by their text, and the boxes the unhandled-error
// path would show (answered at once, so no test waits on a box).
std::vector<std::string> g_errors;
std::vector<std::string> g_boxes;
int QWAPI record_box(const char* text, const char*, unsigned)
{
    g_boxes.push_back(text ? text : "");
    return IDOK;
}
void record_error(obthis*, long kind, long, unsigned long, unsigned long text, unsigned long)
{
    if (kind == RT_ACTIVITY_ERROR)
        g_errors.push_back(reinterpret_cast<const char*>(text));
}

class StartEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        qw::qwcore::install_wiring();
        folder = qwt::make_temp_folder("qwdiag_");
        char full[MAX_PATH];
        GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr);
        runtime = full;
        storage = qwstg_begin(0);
        s = ob_mgr_init(sh_dbg_init(storage), storage);
        ob_set_mode(s, OB_MODE_RUNTIME);
        // The runtime's own library by its path: in this program "qwcore.dll" would be the
        // program itself.
        s->runtime_library = qwstg_strdup(storage, runtime.c_str(), nullptr);
        g_errors.clear();
        g_boxes.clear();
        previous_box = osSetMessageBoxHook(record_box);
        s->trace_event_switch = 1;
        s->trace_event_options = &error_events;
        RT_HOOKS rows = rt_hooks();
        rows.trace_event = record_error;
        saved = rt_exchange_hooks(rows);
    }
    void TearDown() override
    {
        rt_exchange_hooks(saved);
        s->runtime_library = nullptr;
        ob_mgr_terminate(s);
        qwstg_end(storage);
        ob_free_group_loader_mgr();
        qwt::remove_temp_folder(folder);
        // Last: ending the session can still reach the unhandled-error path with an error the
        // failed start left pending.
        osSetMessageBoxHook(previous_box);
    }
    std::string library(const std::string& file, const qwlib::Library& lib)
    {
        std::string path = folder + file;
        EXPECT_TRUE(lib.write_file(path));
        return path;
    }
    qwlib::Library app_library(const qwlib::ObExe& start)
    {
        qwlib::Library lib;
        lib.add("demo.apl", qwlib::application_group("demo").serialize());
        lib.add(qwlib::kObExeEntry, start.serialize());
        return lib;
    }
    bool failed(unsigned long handle) { return (handle >> 16) == 0xC000; }
    bool raised(const char* text)
    {
        for (const std::string& e : g_errors)
            if (e.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::string folder, runtime;
    qwstg_context* storage = nullptr;
    obthis* s = nullptr;
    unsigned long error_events = RT_TRACE_ERRORS;
    RT_HOOKS saved;
    OS_MESSAGEBOX_HOOK previous_box = nullptr;
};

TEST_F(StartEntry, ApplicationStartsWithTheBuildsGroupTableAndLibraries)
{
    qwlib::ObExe start("demo.apl");
    start.libraries = {"shared.qwd"};
    start.groups = {"_typedef.grp", "demo.apl", "w_other.win"};
    const std::string exe = library("demo.exe", app_library(start));

    const unsigned long handle = ob_init_executable(s, exe.c_str());
    ASSERT_FALSE(failed(handle)) << (g_errors.empty() ? "" : g_errors[0]);
    EXPECT_EQ(handle >> 16, 0x8000u) << "the class";
    EXPECT_EQ(handle & 0xFFFF, 1u) << "the group keeps the build's id";
    EXPECT_TRUE(g_errors.empty());
    EXPECT_EQ(s->security, 0u) << "open mode 1";

    // Group ids are the build's; the system type group is the first '_' entry, locked as system.
    ASSERT_GE(s->group_count, 3u);
    EXPECT_STREQ(s->group_table[0].entry_name, "_typedef.grp");
    EXPECT_STREQ(s->group_table[2].entry_name, "w_other.win");
    EXPECT_EQ(s->system_group_id, 0);
    EXPECT_NE(s->system_group, nullptr);
    EXPECT_EQ(s->group_table[0].lock_state, OB_LOCK_SYSTEM);

    // The library list: the runtime's, then the executable's own library, then the listed ones.
    unsigned long count = 0;
    char** names = ob_get_liblist(s, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(names[0], exe.c_str());
    EXPECT_STREQ(names[1], "shared.qwd");
    ob_free_memory(s, names);
    EXPECT_STREQ(s->default_appl_entry, "demo.apl");
    EXPECT_STREQ(s->default_appl_library, exe.c_str());
    EXPECT_STREQ(s->exe_file, exe.c_str());

    EXPECT_EQ(ob_link_project(s, 1), 1);
    OB_GROUP* app = ob_get_group(s, 1);
    ASSERT_NE(app, nullptr);
    const OB_GLBSYM& own = app->glbsym->records[0];
    EXPECT_TRUE(ob_glbsym_resolved(own));
    EXPECT_EQ(own.group_id, 1);
    EXPECT_EQ(own.word_b, 0x8000);
}

TEST_F(StartEntry, OpenModeZeroRunsSecured)
{
    qwlib::ObExe start("demo.apl");
    start.open_mode = 0;
    const std::string exe = library("secured.exe", app_library(start));
    ASSERT_FALSE(failed(ob_init_executable(s, exe.c_str())));
    EXPECT_TRUE(ob_session_is_secured(s));
}

TEST_F(StartEntry, FailuresRaiseTheErrorThatSaysWhy)
{
    struct Case {
        const char* name;
        qwlib::Library lib;
        const char* error; // null: no runtime error, only the failed handle
    };
    std::vector<Case> cases;
    {
        qwlib::Library lib;
        lib.add("demo.apl", qwlib::application_group("demo").serialize());
        cases.push_back({"no ob.exe", lib, nullptr});
    }
    {
        qwlib::Bytes cut = qwlib::ObExe("demo.apl").serialize();
        cut.resize(cut.size() - 2);
        qwlib::Library lib;
        lib.add(qwlib::kObExeEntry, cut);
        cases.push_back({"cut ob.exe", lib, nullptr});
    }
    {
        qwlib::ObExe start("absent.apl");
        cases.push_back({"application missing", app_library(start), "Application reference could not be resolved"});
    }
    {
        qwlib::ObExe start("demo.apl");
        start.groups = {"demo.apl"};
        cases.push_back({"no system type group listed", app_library(start), "Failure loading dynamic library"});
    }
    {
        qwlib::ObExe start("demo.apl");
        start.groups = {"_absent.grp", "demo.apl"};
        cases.push_back({"system type group absent", app_library(start), "Failure loading dynamic library"});
    }
    {
        qwlib::ObExe start("demo.win");
        start.groups = {"_typedef.grp", "demo.win"};
        qwlib::Library lib;
        lib.add("demo.win", qwlib::application_group("demo").serialize());
        lib.add(qwlib::kObExeEntry, start.serialize());
        cases.push_back({"entry that is not an application", lib, "Application reference could not be resolved"});
    }
    {
        qwlib::Group old = qwlib::application_group("demo");
        old.version = 0x00030000;
        qwlib::Library lib;
        lib.add("demo.apl", old.serialize());
        lib.add(qwlib::kObExeEntry, qwlib::ObExe("demo.apl").serialize());
        cases.push_back({"out-of-date application", lib, "is out of date"});
    }
    int n = 0;
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const std::string exe = library("case" + std::to_string(++n) + ".exe", c.lib);
        EXPECT_TRUE(failed(ob_init_executable(s, exe.c_str()))) << c.name;
        if (c.error) {
            EXPECT_TRUE(raised(c.error)) << c.name << ": " << (g_errors.empty() ? "no error" : g_errors[0]);
        }
    }
}

// The failed starts raise their errors at call depth 0, where a collection runs before the
// unhandled-error path reads the exception: with freed storage filled at once, a freed exception
// would be read as the fill.
TEST(StartEntryUnderTheHeapFill, FailuresRaiseTheErrorThatSaysWhy)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "StartEntry.FailuresRaiseTheErrorThatSaysWhy"), 0u);
}

}  // namespace
}  // namespace diagtest
