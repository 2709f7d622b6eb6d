// ShowHelp and ShowPopupHelp through the help binding, which records what each engine was asked,
// and the library HTML Help is loaded from.
#include "tests/builtins_system/system_fixture.h"

#include <cstring>

namespace qwt {
namespace {

struct HelpCall {
    char engine;  // 'H' HTML Help, 'W' WinHelp
    std::string file;
    UINT command;
    ULONG_PTR data;
    std::string text;  // the keyword or pop-up text the data points to
    UINT string_id;
    int record_size;
};
std::vector<HelpCall> g_help;

HWND WINAPI fake_html_help(HWND, const char* file, UINT command, DWORD_PTR data)
{
    HelpCall c = {'H', file ? file : "<none>", command, data, "", 0, 0};
    if (command == 13) {
        c.record_size = *reinterpret_cast<const int*>(data);
        c.text = reinterpret_cast<const char* const*>(data)[2];
    } else if (command == 14) {
        c.record_size = *reinterpret_cast<const int*>(data);
        c.string_id = reinterpret_cast<const UINT*>(data)[2];
        const char* t = reinterpret_cast<const char* const*>(data)[3];
        c.text = t ? t : "<none>";
    }
    g_help.push_back(c);
    return reinterpret_cast<HWND>(1);
}

BOOL WINAPI fake_win_help(HWND, const char* file, UINT command, ULONG_PTR data)
{
    HelpCall c = {'W', file, command, data, "", 0, 0};
    if (command == HELP_PARTIALKEY)
        c.text = reinterpret_cast<const char*>(data);
    g_help.push_back(c);
    return TRUE;
}

class Help : public SystemBuiltins {
protected:
    void SetUp() override
    {
        SystemBuiltins::SetUp();
        saved_ = qw::builtins::set_help_binding({fake_html_help, fake_win_help});
        g_help.clear();
    }
    void TearDown() override
    {
        qw::builtins::set_help_binding(saved_);
        SystemBuiltins::TearDown();
    }
    qw::builtins::HelpBinding saved_ = {};
};

TEST_F(Help, TheFileNameChoosesTheEngineAndTheCommand)
{
    const struct {
        const char* file;
        long command;
        bool with_key;
        bool key_is_text;
        char engine;
        UINT engine_command;
        ULONG_PTR data;
    } cases[] = {
        {"a.chm", 1, true, false, 'H', 15, 77},
        {"A.CHM>main", 0, false, false, 'H', 0, 0},
        {"a.htm", 3, false, false, 'H', 0, 0},
        {"page.html", 0, false, false, 'H', 0, 0},
        {"a.hlp", 1, true, false, 'W', HELP_CONTEXT, 77},
        {"a.hlp", 3, false, false, 'W', HELP_FINDER, 0},
        {"a.hlp", 0, false, false, 'W', HELP_CONTENTS, 0},
        {"chm", 0, false, false, 'W', HELP_CONTENTS, 0},
    };
    for (const auto& c : cases) {
        g_help.clear();
        std::vector<OT_DATA_NODE> args = {string_(c.file), int_(c.command)};
        if (c.with_key)
            args.push_back(long_(77));
        EXPECT_EQ(as_int(call(fnShowHelp, args)), 1) << c.file;
        ASSERT_EQ(g_help.size(), 1u) << c.file;
        EXPECT_EQ(g_help[0].engine, c.engine) << c.file;
        EXPECT_EQ(g_help[0].file, c.file);
        EXPECT_EQ(g_help[0].command, c.engine_command) << c.file << " " << c.command;
        EXPECT_EQ(g_help[0].data, c.data) << c.file;
    }
    g_help.clear();
    EXPECT_EQ(as_int(call(fnShowHelp, {string_("a.chm"), int_(2), string_("word")})), 1);
    EXPECT_EQ(g_help[0].command, 13u);
    EXPECT_EQ(g_help[0].record_size, 32);
    EXPECT_EQ(g_help[0].text, "word");
    EXPECT_EQ(as_int(call(fnShowHelp, {string_("a.hlp"), int_(2), string_("part")})), 1);
    EXPECT_EQ(g_help[1].command, static_cast<UINT>(HELP_PARTIALKEY));
    EXPECT_EQ(g_help[1].text, "part");
    g_help.clear();
    EXPECT_EQ(as_int(call(fnShowHelp, {string_("a.hlp"), int_(3), long_(1)})), -1) << "no call for the combination";
    EXPECT_EQ(as_int(call(fnShowHelp, {string_(""), int_(0)})), -1);
    EXPECT_TRUE(g_help.empty());
}

TEST_F(Help, HtmlHelpComesFromTheSystemFolder)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    EXPECT_EQ(std::string(qw::builtins::html_help_library_path()), std::string(system) + "\\hhctrl.ocx");
}

}  // namespace
}  // namespace qwt
