// Runtimes made for hosts: FN_RuntimeCreate with its minimum and child forms, and helper
// applications, each in a session of its own whose open event runs on the session's thread.
// The applications come from a library file the test writes; whether their open event ran shows
// in the level-30 trace of the host's channel, which the runtimes share. The runtimes share the system type group of a host session that opened it from qwcore.dll (linked
// statically here, the runtime's own library name would be the test's executable).
#include "tests/windows/fixture.h"

#include <memory>
#include <string>

#include "controls/controls.h"
#include "sessions/sessions.h"
#include "tests/support/qwlib/system_types.h"
#include "windows/launch/run_cycle.h"
#include "tests/support/file_bytes.h"
#include "tests/support/box_answer.h"
#include "tests/support/routine_call.h"
#include "tests/support/wait_until.h"

namespace windowstest {
namespace {

constexpr const char* kOpenTraced = "Executing event OPEN for class EMB";

size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string temp_library(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + "qwembed_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

class Embedding : public ::testing::Test {
protected:
    void SetUp() override
    {
        qw::qwcore::install_wiring();
        qwlib::Library lib;
        lib.add("emb.apl", qwlib::application_group("emb").serialize());
        ASSERT_TRUE(lib.write_file(library));
        list[0] = library.data();
        host = std::make_unique<RuntimeSession>();
        char module[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(host->s, module, "_typedef.grp", 0), 1);
        base_uses = qw::windows::init_use_count();
        sh_dbg_outfile(host->channel, trace_file.c_str());
        sh_dbg_set(host->channel, 30);
        sh_dbg_header(host->channel, 0);
        sh_dbg_on(host->channel);
    }
    std::string trace() const { return qwt::file_bytes(trace_file); }
    void TearDown() override
    {
        // The helpers' threads end their sessions, which share the host's system type group.
        FN_TerminateHelperApps();
        EXPECT_TRUE(qwt::WaitUntil([this] { return qw::windows::init_use_count() <= base_uses; }))
            << "the helpers' sessions ended: " << qw::windows::init_use_count();
        host.reset();
        DeleteFileA(library.c_str());
        DeleteFileA(trace_file.c_str());
    }
    // The session's application object's class name.
    static std::string application_class(obthis* s)
    {
        FN_RUNTIME_REC* rec = qw::windows::record_of(s);
        const char* name = rec ? ob_class_name(s, rec->application_class) : nullptr;
        return name ? name : "";
    }

    std::unique_ptr<RuntimeSession> host;
    long base_uses = 0;
    qwt::BoxAnswer boxes_;  // message boxes answered while the fixture lives
    std::string library = temp_library("emb.pbl");
    std::string trace_file = temp_library("emb.dbg");
    char* list[1] = {};
};

TEST_F(Embedding, RuntimeCreateMakesTheApplicationObjectWithoutItsOpenEvent)
{
    long status = -1;
    EXPECT_EQ(FN_RuntimeCreate(GetModuleHandleA(nullptr), "emb", list, 1, nullptr, 0, nullptr, &status), nullptr);
    EXPECT_EQ(status, 0) << "no storage context, no runtime";

    qwstg_context* storage = qwstg_begin(0);
    obthis* s = FN_RuntimeCreate(GetModuleHandleA(nullptr), "emb", list, 1, storage, 0, host->s, &status);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(storage->name, "RuntimeCreate RTE/RTF");
    ASSERT_NE(qw::windows::record_of(s), nullptr);
    EXPECT_NE(FN_GetApplicationObInst(s), nullptr);
    EXPECT_EQ(_stricmp(application_class(s).c_str(), "emb"), 0) << application_class(s);
    EXPECT_EQ(count_of(trace(), kOpenTraced), 0u) << "the open event is the host's to run: " << trace();

    // When the host runs it, it is the application object's.
    FN_AppOpen(s, qw::windows::record_of(s)->application_class);
    EXPECT_EQ(count_of(trace(), kOpenTraced), 1u) << trace();

    EXPECT_EQ(FN_RuntimeDestroy(s), 1);
    EXPECT_EQ(qw::windows::init_use_count(), base_uses) << "destroying the runtime ends its window layer";
    qwstg_end(storage);
}

// A host's service factory, counted.
struct CountedFactory final : OB_SERVICE_FACTORY {
    long refs = 1;
    long __stdcall QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    unsigned long __stdcall AddRef() override { return static_cast<unsigned long>(++refs); }
    unsigned long __stdcall Release() override { return static_cast<unsigned long>(--refs); }
    long __stdcall CreateService(obthis*, const char*, OB_RTINST*, OB_RTINST**) override { return E_FAIL; }
    void __stdcall destroy(long) override {}
};

TEST_F(Embedding, DestroyingTheRuntimeReleasesTheHostsServiceFactory)
{
    qwstg_context* storage = qwstg_begin(0);
    long status = -1;
    obthis* s = FN_RuntimeCreate(GetModuleHandleA(nullptr), "emb", list, 1, storage, 0, host->s, &status);
    ASSERT_NE(s, nullptr);
    CountedFactory factory;
    EXPECT_EQ(ob_set_session_icontext(s, &factory), 1);
    EXPECT_EQ(factory.refs, 2);
    EXPECT_EQ(FN_RuntimeDestroy(s), 1);
    EXPECT_EQ(factory.refs, 1);
    qwstg_end(storage);
}

TEST_F(Embedding, AFailureOnTheWayDestroysWhatWasMadeAndAnswersNull)
{
    qwstg_context* storage = qwstg_begin(0);
    long status = -1;
    EXPECT_EQ(FN_RuntimeCreate(GetModuleHandleA(nullptr), "absent", list, 1, storage, 0, host->s, &status),
              nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(qw::windows::init_use_count(), base_uses) << "the window layer the failed start began is ended";
    qwstg_end(storage);
}

TEST_F(Embedding, MinimumFormHasNoWindowLayerAndNoApplicationObject)
{
    qwstg_context* storage = qwstg_begin(0);
    long status = -1;
    obthis* s = FN_RuntimeCreateMinimum(GetModuleHandleA(nullptr), "emb", list, 1, storage, 0, host->s, &status);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(storage->name, "RuntimeCreateMinimum RTE/RTF");
    EXPECT_EQ(qw::windows::record_of(s), nullptr);
    EXPECT_EQ(qw::windows::init_use_count(), base_uses);
    EXPECT_EQ(FN_GetApplicationObInst(s), nullptr);
    EXPECT_EQ(FN_RuntimeDestroyMinimum(s), 1);
    qwstg_end(storage);
}

TEST_F(Embedding, ChildTakesItsApplicationFromTheParentsDefaultApplication)
{
    qwstg_context* storage = qwstg_begin(0);
    long status = 0;
    obthis* parent = FN_RuntimeCreate(GetModuleHandleA(nullptr), "emb", list, 1, storage, 0, host->s, &status);
    ASSERT_NE(parent, nullptr);

    obthis* child = reinterpret_cast<obthis*>(1);
    EXPECT_EQ(FN_RuntimeCreateChild(nullptr, storage, &child), static_cast<long>(0x80004005L));
    EXPECT_EQ(child, nullptr);

    qwstg_context* child_storage = qwstg_begin(0);
    ASSERT_EQ(FN_RuntimeCreateChild(parent, child_storage, &child), 0);
    ASSERT_NE(child, nullptr);
    EXPECT_NE(FN_GetApplicationObInst(child), nullptr);
    EXPECT_NE(FN_GetApplicationObInst(child), FN_GetApplicationObInst(parent)) << "an object of its own";
    EXPECT_EQ(_stricmp(application_class(child).c_str(), "emb"), 0) << application_class(child);
    EXPECT_EQ(count_of(trace(), kOpenTraced), 0u) << trace();

    FN_RuntimeDestroy(child);
    qwstg_end(child_storage);
    FN_RuntimeDestroy(parent);
    qwstg_end(storage);
}

// Asks for a restart the first time the session drains its queue, as the restart built-in will.
class RestartRequest final : public OB_REQUEST {
public:
    long __stdcall execute(obthis* s) override
    {
        qw::windows::record_of(s)->restart = 1;
        return 0;
    }
    long __stdcall abort(obthis*) override { return 0; }
    long __stdcall cancel(obthis*) override { return 0; }
    long __stdcall is_synchronous() override { return 0; }
    long __stdcall is_local() override { return 1; }
    long __stdcall is_reply() override { return 0; }
};

TEST_F(Embedding, RestartMakesAndOpensTheApplicationAgainInTheSameSession)
{
    qwstg_context* storage = qwstg_begin(0);
    long status = 0;
    obthis* s = FN_RuntimeCreate(GetModuleHandleA(nullptr), "emb", list, 1, storage, 0, host->s, &status);
    ASSERT_NE(s, nullptr);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    const unsigned long handle = rec->application_class;
    ASSERT_EQ(ob_add_request(s, new RestartRequest), 0);

    EXPECT_EQ(qw::windows::run_application_cycle(s, handle), 1);
    EXPECT_EQ(count_of(trace(), kOpenTraced), 2u) << "opened, restarted, opened again: " << trace();
    EXPECT_EQ(rec->restart, 0) << "the second cycle ran without a restart";
    EXPECT_NE(FN_GetApplicationObInst(s), nullptr);
    EXPECT_EQ(qw::windows::record_of(s), rec) << "the same session and record";

    FN_AppClose(s, 1);
    EXPECT_EQ(FN_GetApplicationObInst(s), nullptr);
    FN_RuntimeDestroy(s);
    qwstg_end(storage);
}

TEST_F(Embedding, HelpersRunTheirOpenEventOnTheirOwnThreadAndAreKeptByName)
{
    char command_line[] = "";
    long status = -1;
    obthis* first = FN_RunHelperApp(GetModuleHandleA(nullptr), "emb", list, 1, 0, command_line, host->s, &status);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(status, FN_HELPER_OK);
    EXPECT_EQ(qw::windows::helper_count(), 1);
    ASSERT_TRUE(qwt::WaitUntil([this] { return count_of(trace(), kOpenTraced) == 1; })) << "the queued open event runs";
    EXPECT_NE(first->owner_thread, static_cast<long>(GetCurrentThreadId())) << "on the helper's session thread";

    // While the first has a frame window, the same name brings it to the top and makes nothing.
    TestWindow frame;
    qw::windows::record_of(first)->frame_window = frame.hwnd;
    EXPECT_EQ(FN_RunHelperApp(GetModuleHandleA(nullptr), "emb", list, 1, 0, command_line, host->s, &status), first);
    EXPECT_EQ(qw::windows::helper_count(), 1);
    qw::windows::record_of(first)->frame_window = nullptr;

    // Ten are kept by name; an eleventh runs but is not registered.
    obthis* last = nullptr;
    for (int i = 1; i < 11; ++i) {
        last = FN_RunHelperApp(GetModuleHandleA(nullptr), "emb", list, 1, 0, command_line, host->s, &status);
        ASSERT_NE(last, nullptr) << i;
    }
    EXPECT_EQ(qw::windows::helper_count(), FN_MAX_HELPERS);
    EXPECT_TRUE(qwt::WaitUntil([this] { return count_of(trace(), kOpenTraced) == 11; })) << trace();

    // Terminating ends the registered ten; the eleventh is the host's to end.
    FN_TerminateHelperApps();
    EXPECT_EQ(qw::windows::helper_count(), 0);
    EXPECT_TRUE(qwt::WaitUntil([this] { return qw::windows::init_use_count() == base_uses + 1; })) << qw::windows::init_use_count();
    ob_deactivate_session(last, 1);
    EXPECT_TRUE(qwt::WaitUntil([this] { return qw::windows::init_use_count() == base_uses; })) << qw::windows::init_use_count();
}

// A helper's session, ended on its own thread, takes the storage it was made in with it (each
// storage holds heaps of its own): once the helpers have ended, the process has no more heaps than
// before they started, and the 3D look as many uses. One helper runs first, for what the first
// session thread sets up once.
TEST_F(Embedding, AnEndedHelperLeavesNoStorageBehind)
{
    char command_line[] = "";
    const auto run_helpers = [&](int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_NE(FN_RunHelperApp(GetModuleHandleA(nullptr), "emb", list, 1, 0, command_line, host->s, nullptr),
                      nullptr);
        FN_TerminateHelperApps();
    };
    const auto heaps = [] { return GetProcessHeaps(0, nullptr); };
    /* the uses of the 3D look's shared pens, brushes and atoms (freed when the last use ends) */
    const auto look_uses = [] {
        QWC_Initialize(GetModuleHandleA(nullptr));
        return QWC_Terminate();
    };
    const int look_before = look_uses();
    run_helpers(1);
    ASSERT_TRUE(qwt::WaitUntil([this] { return qw::windows::init_use_count() == base_uses; }));
    const DWORD before = heaps();
    run_helpers(3);
    ASSERT_TRUE(qwt::WaitUntil([this] { return qw::windows::init_use_count() == base_uses; }));
    DWORD left = 0;
    EXPECT_TRUE(qwt::WaitUntil([&] { return (left = heaps()) <= before; }))
        << left << " heaps, " << before << " before the three helpers";
    EXPECT_EQ(look_uses(), look_before) << "the helpers' uses of the 3D look ended with them";
}

// The export built-in starts the helper "beep" from beep.qwl in the folder of the session's
// executable, through the shipped wiring's row, and answers the long 0.
TEST_F(Embedding, TheExportBuiltInStartsTheBeepHelperBesideTheExecutable)
{
    const std::string folder = temp_library("beep\\");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string beep = folder + "beep.qwl";
    qwlib::Library lib;
    lib.add("beep.apl", qwlib::application_group("beep").serialize());
    ASSERT_TRUE(lib.write_file(beep));
    obthis* s = host->s;
    ob_free_memory(s, s->exe_file);
    s->exe_file = qwstg_strdup(s->storage, (folder + "host.exe").c_str(), s->session_pool);

    const OT_RETURN_VAL answer = qwt::call_routine(s, rt_debug_export, nullptr);
    EXPECT_EQ(answer.node.type, OT_TYPE_LONG);
    EXPECT_EQ(answer.node.data, 0u);
    EXPECT_EQ(qw::windows::helper_count(), 1);
    EXPECT_TRUE(qwt::WaitUntil([this] { return count_of(trace(), "Executing event OPEN for class BEEP") == 1; }))
        << trace();

    FN_TerminateHelperApps();
    EXPECT_TRUE(qwt::WaitUntil([this] { return qw::windows::init_use_count() == base_uses; }));
    DeleteFileA(beep.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST_F(Embedding, AHelperThatCannotStartAnswersNullWithItsStatus)
{
    long status = -1;
    EXPECT_EQ(FN_RunHelperApp(GetModuleHandleA(nullptr), "absent", list, 1, 0, "", host->s, &status), nullptr);
    EXPECT_EQ(status, FN_HELPER_NO_SESSION);
    EXPECT_EQ(qw::windows::helper_count(), 0);
}

}  // namespace
}  // namespace windowstest
