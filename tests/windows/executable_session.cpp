// The session of a builder-made executable, for the window-layer tests that run scripts.
#include "tests/windows/executable_session.h"

#include "dlls/qwcore/wiring.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sessions/sessions.h"
#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/windows/session_windows.h"
#include "windows/records/layer_state.h"

namespace windowstest {

::testing::AssertionResult ExecutableSession::start(const qwlib::Library& library, const std::string& name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its path with a backslash, so the name follows directly. The process id
    // keeps two test processes running at once from writing the same file: "grid" in process 4120
    // becomes grid_4120.exe.
    exe_ = std::string(temp) + name + "_" + std::to_string(GetCurrentProcessId()) + ".exe";
    if (!qwlib::write_executable(exe_, qwlib::read_file("qwlaunch.exe"), library))
        return ::testing::AssertionFailure() << "cannot write " << exe_;

    storage = qwstg_begin(0);
    channel = sh_dbg_init(storage);
    s = ob_mgr_init(channel, storage);
    if (!s)
        return ::testing::AssertionFailure() << "no session";
    ob_set_mode(s, OB_MODE_RUNTIME);
    // The runtime's own library by its path: in this program "qwcore.dll" would be the program.
    char runtime[MAX_PATH];
    GetFullPathNameA("qwcore.dll", MAX_PATH, runtime, nullptr);
    // The path is built in a local buffer, so the session gets a copy made in storage, which
    // outlives this call.
    s->runtime_library = qwstg_strdup(storage, runtime, nullptr);
    rt_init(s, storage);
    rec = FN_Init(s, storage, GetModuleHandleA(nullptr), 0);
    if (!rec)
        return ::testing::AssertionFailure() << "no window-layer record";
    app_class = fn_layer_hooks().init_executable(s, exe_.c_str());
    // A failure is a result whose high word is exactly 0xC000: 0xC0000005 fails, 0xC0010005 does
    // not. Any other value is kept as the application's class, with its group in the low word.
    if ((app_class & 0xFFFF0000u) == 0xC0000000u)
        return ::testing::AssertionFailure()
               << "the executable loads: " << (s->pending_error ? s->pending_error->number : 0) << " "
               << (s->pending_error && s->pending_error->text ? s->pending_error->text : "");
    ob_register_session_thread(s);
    if (!rt_start_run(s) || !FN_AppCreate(s, app_class))
        return ::testing::AssertionFailure() << "the run does not start";
    if (!rec->message_object) {
        // The default application's creation body, which makes the global objects, lives in
        // qwcore.dll and is not reached from this program: the Message object is made here.
        const unsigned long message_class = (static_cast<unsigned long>(qwlib::kSysMessage) << 16) | s->system_group_id;
        rec->message_object = ob_create_obinst(s, message_class);
        if (!rec->message_object)
            return ::testing::AssertionFailure() << "no Message object";
        ob_insert_inst_ref_dbg(s, rec->message_object, &rec->message_object, "test", 1);
    }
    return ::testing::AssertionSuccess();
}

// Works after a start() that failed part-way, since the session, channel and storage are each
// tested before release. The session goes first because it was made from the other two.
void ExecutableSession::stop()
{
    if (s) {
        FN_AppClose(s, 0);
        rt_stop_run(s);
        ob_destroy_process_mgr();
        ob_SharedObjectTableDestroy(s);
        FN_Uninit(s);
        s->runtime_library = nullptr;
        ob_mgr_terminate(s);
        s = nullptr;
    }
    if (channel)
        sh_dbg_close(channel);
    if (storage)
        qwstg_end(storage);
    channel = nullptr;
    storage = nullptr;
    ob_free_group_loader_mgr();
    ob_free_process_mgr();
    // Comes last, since Windows refuses to delete an executable that is still loaded. A failed
    // deletion is ignored.
    if (!exe_.empty())
        DeleteFileA(exe_.c_str());
}

HWND ExecutableSession::open_window(unsigned short class_id)
{
    // The class goes in the high word and the group in the low one: class_id 0x8001 with app_class
    // 0x80000002 gives 0x80010002.
    OB_RTINST* w = ob_create_obinst(s, (static_cast<unsigned long>(class_id) << 16) | (app_class & 0xFFFF));
    if (!w)
        return nullptr;
    qw::windows::set_object_long_field(w, 2, 1);    // visible
    qw::windows::set_object_long_field(w, 6, 200);  // width
    qw::windows::set_object_long_field(w, 7, 100);  // height
    qw::windows::set_object_long_field(w, 8, 1);    // enabled
    if (FN_WndOpen(s, w, nullptr) != 1)
        return nullptr;
    // Once the window is open, field 0 of its object holds the handle as a 32-bit number.
    return reinterpret_cast<HWND>(qw::windows::object_long_field(w, 0));
}

// The namespace must be written out: inside the class the plain name finds this member, which
// takes no argument.
void ExecutableSession::destroy_windows() { windowstest::destroy_windows(s); }

}  // namespace windowstest
