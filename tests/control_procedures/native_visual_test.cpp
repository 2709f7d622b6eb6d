// A native visual user object in a window of qwcore.dll: the visual class u_edit imported from the
// tests' extension library (qwxtest.dll), whose native object makes an edit control for the window
// layer. The window is the object's, of the class it names; it runs the user objects' common
// frame in front of its class's procedure; its notifications and messages map to events through
// the native object first, and the events run the native object's routines (which the library
// tells the test of by method id).
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "builtins/values/builtins.h"
#include "sessions/extensions/ext_session.h"
#include "objects/instances/local/local.h"
#include "tests/control_procedures/fixture.h"
#include "tests/support/message_recorder.h"

namespace {

using cptest::DllWindows;
using qwt::Event;

typedef void(QWAPI* Describe)(const char*);
typedef void(QWAPI* Watcher)(long method);
typedef void(QWAPI* Watch)(Watcher);

// The names of the methods the library is told to run, by id.
std::map<long, std::string> g_methods;
void QWAPI watch(long method)
{
    const auto it = g_methods.find(method);
    qwt::RecordEvent("u_edit",
                     it != g_methods.end() ? it->second.c_str() : ("method " + std::to_string(method)).c_str());
}

class NativeVisual : public DllWindows {
protected:
    void SetUp() override
    {
        DllWindows::SetUp();
        extension = LoadLibraryA("qwxtest.dll");
        ASSERT_NE(extension, nullptr);
        describe = reinterpret_cast<Describe>(
            reinterpret_cast<void*>(GetProcAddress(extension, "qwxtest_describe")));
        auto watch_visual = reinterpret_cast<Watch>(
            reinterpret_cast<void*>(GetProcAddress(extension, "qwxtest_watch_visual")));
        auto description = reinterpret_cast<const char*(QWAPI*)()>(
            reinterpret_cast<void*>(GetProcAddress(extension, QWX_ENTRY_GET_DESCRIPTION)));
        ASSERT_TRUE(describe && watch_visual && description);
        default_text = description();
        describe("class u_edit from userobject\n"
                 "event changed qwm_enchange\n"
                 "event custom1 qwm_custom01\n"
                 "event custom10 qwm_custom10\n"
                 "end class\n");
        char path[MAX_PATH];
        GetFullPathNameA(("qwcp_ext_" + std::to_string(GetCurrentProcessId()) + ".qwd").c_str(), MAX_PATH, path,
                         nullptr);
        imported = path;
        std::string program = "import", target = imported, library = "qwxtest.dll";
        char* argv[] = {program.data(), target.data(), library.data()};
        ASSERT_EQ(ob_save_dll_to_qwd(3, argv), 1);
        ASSERT_TRUE(use_libraries({imported}));
        watch_visual(watch);
        unwatch = watch_visual;
    }
    void TearDown() override
    {
        DllWindows::TearDown();
        if (unwatch)
            unwatch(nullptr);
        if (describe)
            describe(default_text);
        if (!imported.empty())
            DeleteFileA(imported.c_str());
    }
    // A window holding a user object of the imported class, and the methods its events run.
    HWND open_edit()
    {
        constexpr unsigned long kEnabled = 12;
        HWND window = open({control("u_edit", 10, 10, 150, 24).set(kEnabled, 1)});
        learn_methods();
        return window;
    }
    void learn_methods()
    {
        IQW_ExtSession* x = ob_get_ext_session(s);
        QWX_CLASS* cls = x->FindClass(x->FindGroup("u_edit", 6), "u_edit");
        ASSERT_NE(cls, nullptr);
        g_methods.clear();
        for (const auto& [name, event] : {std::pair<const char*, const char*>{"changed", "qwm_enchange"},
                                          {"custom1", "qwm_custom01"},
                                          {"custom10", "qwm_custom10"}}) {
            const long id = x->GetEventIdByName(cls, event);
            ASSERT_GE(id, 0) << name;
            g_methods[id] = name;
        }
    }

    HMODULE extension = nullptr;
    Describe describe = nullptr;
    Watch unwatch = nullptr;
    const char* default_text = nullptr;
    std::string imported;
};

TEST_F(NativeVisual, TheExtensionMakesTheWindowAndItRunsTheUserObjectsFrame)
{
    HWND window = open_edit();
    ASSERT_NE(window, nullptr);
    HWND control = GetDlgItem(window, 1000);
    ASSERT_NE(control, nullptr);
    char name[32] = "";
    GetClassNameA(control, name, sizeof name);
    EXPECT_EQ(_stricmp(name, "edit"), 0) << name;
    CTLDATA* r = FN_CtlFromHwnd(control);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->class_name, "EDIT") << "the record names the class the native object makes";
    const auto external = reinterpret_cast<WNDPROC>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("qwcore.dll"), "FN_UserExternalWnd")));
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_WNDPROC)), external);
    ASSERT_NE(r->previous_proc, nullptr);
    ASSERT_NE(r->runtime_data, nullptr);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(static_cast<long*>(r->runtime_data)[FN_UO_CLASS_PROCEDURE]),
              r->previous_proc)
        << "the class's procedure kept in the run-time data";

    // The common frame: the object's place and visibility follow the window.
    MoveWindow(control, 20, 30, 100, 22, TRUE);
    EXPECT_EQ(ob_get_int_field(s, r->object, cptest::kXField), FN_ConvertUnits(20, FN_UNITS_FROM_PIXELS_X));
    EXPECT_EQ(ob_get_int_field(s, r->object, cptest::kYField), FN_ConvertUnits(30, FN_UNITS_FROM_PIXELS_Y));
    EXPECT_EQ(ob_get_int_field(s, r->object, cptest::kWidthField), FN_ConvertUnits(100, FN_UNITS_FROM_PIXELS_X));
    ShowWindow(control, SW_HIDE);
    EXPECT_EQ(ob_get_int_field(s, r->object, cptest::kVisibleField), 0);
    ShowWindow(control, SW_SHOW);
    EXPECT_EQ(ob_get_int_field(s, r->object, cptest::kVisibleField), 1);
}

// The native object maps the control's change notification (which the layer's own table of user
// objects does not know) and a message of its own; a message it leaves maps through the table.
TEST_F(NativeVisual, TheNativeObjectMapsItsControlsNotificationsAndMessagesFirst)
{
    HWND window = open_edit();
    ASSERT_NE(window, nullptr);
    HWND control = GetDlgItem(window, 1000);
    qwt::MessageRecorder recorder;
    recorder.Watch(window, "w");
    recorder.Watch(control, "uo");
    SetWindowTextA(control, "typed");
    SendMessageA(control, WM_USER + 9, 0,
                 0);                       // the object's own mapping, in the place of the table's qwm_custom10
    SendMessageA(control, WM_USER, 0, 0);  // the table's qwm_custom01
    EXPECT_TRUE(recorder.Matches({{"w", WM_COMMAND, MAKEWPARAM(1000, EN_UPDATE)},
                                  {"w", WM_COMMAND, MAKEWPARAM(1000, EN_CHANGE)},
                                  Event("u_edit", "changed"),
                                  {"uo", WM_USER + 9},
                                  Event("u_edit", "custom1"),
                                  {"uo", WM_USER},
                                  Event("u_edit", "custom1")}));
}

}  // namespace
