// A clicked hyperlink opens its address in the default browser: the shell starts the program its
// scheme is associated with. The test associates a scheme of its own (in the classes of the test
// prefix) with a stand-in command that writes the address it is given to a file, so no browser
// starts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "objects/instances/local/local.h"
#include "tests/windows/window_fixture.h"

namespace {

class Hyperlinks : public windowstest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        const unsigned long pid = GetCurrentProcessId();
        scheme = "qwlinktest" + std::to_string(pid);
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        written = std::string(folder) + "qw_link_" + std::to_string(pid) + ".txt";
        DeleteFileA(written.c_str());
        const std::string root = scheme;
        const std::string command = "cmd.exe /c echo %1> \"" + written + "\"";
        set_value(root, "", "URL:test link");
        set_value(root, "URL Protocol", "");
        set_value(root + "\\shell\\open\\command", "", command);
    }
    void TearDown() override
    {
        const std::string root = scheme;
        for (const char* key : {"\\shell\\open\\command", "\\shell\\open", "\\shell", ""})
            RegDeleteKeyA(HKEY_CLASSES_ROOT, (root + key).c_str());
        DeleteFileA(written.c_str());
        WindowTest::TearDown();
    }
    static void set_value(const std::string& key, const char* name, const std::string& value)
    {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(k);
    }
    // What the stand-in wrote, waited for a while (the shell starts it on its own).
    std::string wait_for_written() const
    {
        for (int k = 0; k < 100; ++k) {
            HANDLE f = CreateFileA(written.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
            if (f != INVALID_HANDLE_VALUE) {
                char text[256] = "";
                DWORD got = 0;
                ReadFile(f, text, sizeof text - 1, &got, nullptr);
                CloseHandle(f);
                if (got > 0)
                    return std::string(text, got);
            }
            Sleep(100);
        }
        return "";
    }
    // A window holding one static hyperlink (or another control class) with its address.
    HWND open_with(unsigned short system_class, const std::string& address)
    {
        OB_RTINST* window = window_with(0, {{0, system_class, 10, 10, 80, 24, 0, 23, 24, "Link", {}}});
        unsigned long count = 0;
        OB_NARRAY* controls = ob_get_array_field(s, window, 22, &count);
        auto* node = static_cast<OT_DATA_NODE*>(ob_narray_item(s, controls, 0, false));
        set_text(static_cast<OB_RTINST*>(ot_node_ptr(node)), 33, address.c_str());
        EXPECT_EQ(FN_WndOpen(s, window, nullptr), 1);
        return window_of(window);
    }
    static void click(HWND window)
    {
        HWND link = FN_CtlFromHwnd(window)->first_child->hwnd;
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(link), BN_CLICKED), reinterpret_cast<LPARAM>(link));
    }

    std::string scheme, written;
};

TEST_F(Hyperlinks, AClickedHyperlinkOpensItsAddress)
{
    const std::string address = scheme + "://clicked/";
    rec->running = 1;
    click(open_with(16550, address));
    rec->running = 0;
    EXPECT_NE(wait_for_written().find(address), std::string::npos);
}

TEST_F(Hyperlinks, TheSchemesProgramIsStarted)
{
    const std::string address = scheme + "://direct/";
    EXPECT_EQ(shRunDefltBrowser(address.c_str()), 0);
    EXPECT_NE(wait_for_written().find(address), std::string::npos);
}

TEST_F(Hyperlinks, AHyperlinkWithoutAddressOpensNothing)
{
    rec->running = 1;
    click(open_with(16550, ""));
    rec->running = 0;
    Sleep(1000);
    EXPECT_EQ(GetFileAttributesA(written.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
