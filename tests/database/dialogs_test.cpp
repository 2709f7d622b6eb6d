// The database interface's dialog services through qwcore.dll: without a look library loaded, a
// dialog runs through the runtime's own look, which tells the host's enable-modeless callback
// (disable before, enable after) as every other modal dialog of the runtime does.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

typedef HWND(__stdcall* EnableModelessProc)(int enable, HWND owner);
typedef void(__stdcall* SetEnableModelessFn)(EnableModelessProc);
typedef long(__stdcall* DialogBoxParamFn)(HINSTANCE, long, HWND, DLGPROC, LPARAM, INT_PTR*);

std::vector<std::pair<int, HWND>> g_calls;
HWND __stdcall record(int enable, HWND owner)
{
    g_calls.push_back({enable, owner});
    return owner;
}

// Ends itself with 42 as soon as it is shown: no test may block on a modal dialog.
INT_PTR CALLBACK closes_itself(HWND dialog, UINT message, WPARAM w, LPARAM parameter)
{
    if (message == WM_INITDIALOG) {
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return parameter == 7;
    }
    if (message == WM_COMMAND && LOWORD(w) == IDOK) {
        EndDialog(dialog, 42);
        return TRUE;
    }
    return FALSE;
}

TEST(DatabaseDialogs, ADialogGoesThroughTheRuntimesLookAndTellsTheHost)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string core_path = path;
    core_path = core_path.substr(0, core_path.find_last_of('\\') + 1) + "qwcore.dll";
    HMODULE core = LoadLibraryA(core_path.c_str());
    ASSERT_NE(nullptr, core);
    ASSERT_EQ(nullptr, GetModuleHandleA("qwctl90.dll"));
    auto set_proc = reinterpret_cast<SetEnableModelessFn>(reinterpret_cast<void*>(GetProcAddress(core, "QWC_SetAppEnableModelessProc")));
    auto dialog = reinterpret_cast<DialogBoxParamFn>(reinterpret_cast<void*>(GetProcAddress(core, "DBI_QWC_DialogBoxParam")));
    ASSERT_NE(nullptr, set_proc);
    ASSERT_NE(nullptr, dialog);
    HWND owner = CreateWindowA("STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, owner);
    set_proc(record);
    INT_PTR result = 0;
    // A dialog template of qwcore's own resources (the look's small message dialog).
    EXPECT_EQ(0, dialog(core, 1099, owner, closes_itself, 7, &result));
    set_proc(nullptr);
    EXPECT_EQ(42, result);
    const std::vector<std::pair<int, HWND>> expected = {{0, owner}, {1, owner}};
    EXPECT_EQ(expected, g_calls);
    DestroyWindow(owner);
    FreeLibrary(core);
}

}  // namespace
