// ShowHelp and ShowPopupHelp through the help binding, which records what each engine was asked,
// and the library HTML Help is loaded from.
#include "tests/builtins_system/system_fixture.h"

#include <cstring>

#include "tests/support/test_instance.h"

namespace qwt {
namespace {

// One recorded call to either engine. The fakes fill it by position, so a new member must also be
// added to their initialisers.
struct HelpCall {
    char engine;  // 'H' HTML Help, 'W' WinHelp
    std::string file;
    UINT command;
    ULONG_PTR data;
    std::string text;  // the keyword or pop-up text the data points to
    UINT string_id;
    // The size the caller wrote into the first member of its record; 0 for commands without one.
    int record_size;
    POINT at;  // the pop-up record's point
};
// Shared by the fakes and the tests, since the fakes are plain functions without a context
// argument. It grows with each call until a test clears it.
std::vector<HelpCall> g_help;

// Copies what the data points to during the call, because the caller's record need not outlive it.
// Command 13 passes a keyword record and 14 a pop-up record; for other commands the data is kept
// as a plain number.
HWND WINAPI fake_html_help(HWND, const char* file, UINT command, DWORD_PTR data)
{
    HelpCall c = {'H', file ? file : "<none>", command, data, "", 0, 0, {}};
    if (command == 13) {
        c.record_size = *reinterpret_cast<const int*>(data);
        // The indices count 4-byte words, as pointers have that size here: word 2 of the record is
        // the keyword's address.
        c.text = reinterpret_cast<const char* const*>(data)[2];
    } else if (command == 14) {
        c.record_size = *reinterpret_cast<const int*>(data);
        c.string_id = reinterpret_cast<const UINT*>(data)[2];
        const char* t = reinterpret_cast<const char* const*>(data)[3];
        c.text = t ? t : "<none>";
        // The point follows four 4-byte members, so it begins at byte 16.
        c.at = *reinterpret_cast<const POINT*>(reinterpret_cast<const char*>(data) + 16);
    }
    g_help.push_back(c);
    // Any handle but null, which would mean that no help window was opened.
    return reinterpret_cast<HWND>(1);
}

BOOL WINAPI fake_win_help(HWND, const char* file, UINT command, ULONG_PTR data)
{
    HelpCall c = {'W', file, command, data, "", 0, 0, {}};
    // For this command the data is the address of a text. For others it can be a number such as
    // 77, which must not be read as an address.
    if (command == HELP_PARTIALKEY)
        c.text = reinterpret_cast<const char*>(data);
    g_help.push_back(c);
    return TRUE;
}

// Puts the recording functions in place of the real engines, so no help window opens. The earlier
// binding is put back before the base is torn down.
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
    // The extension decides, in either case and with a window name after ">" allowed; "chm"
    // without its dot goes to WinHelp. Command 3 opens the finder in WinHelp but is the same as 0
    // for HTML Help.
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
        // The third argument is passed where the case has a topic, since its presence also affects
        // the result: command 3 with a topic is refused below.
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
    // Keywords are tested apart from the table, because their data is an address that cannot be
    // listed beforehand.
    EXPECT_EQ(as_int(call(fnShowHelp, {string_("a.chm"), int_(2), string_("word")})), 1);
    EXPECT_EQ(g_help[0].command, 13u);
    EXPECT_EQ(g_help[0].record_size, 32);
    EXPECT_EQ(g_help[0].text, "word");
    EXPECT_EQ(as_int(call(fnShowHelp, {string_("a.hlp"), int_(2), string_("part")})), 1);
    // The second record, as the list was not cleared between the two calls.
    EXPECT_EQ(g_help[1].command, static_cast<UINT>(HELP_PARTIALKEY));
    EXPECT_EQ(g_help[1].text, "part");
    g_help.clear();
    EXPECT_EQ(as_int(call(fnShowHelp, {string_("a.hlp"), int_(3), long_(1)})), -1) << "no call for the combination";
    EXPECT_EQ(as_int(call(fnShowHelp, {string_(""), int_(0)})), -1);
    EXPECT_TRUE(g_help.empty());
}

// The pop-up goes to the control's window: WinHelp at the centre for a ".hlp" file, else an
// HTML Help pop-up record at the centre's x and the bottom, from a topic of a compiled file or
// with the name itself as its text.
TEST_F(Help, PopupHelpForAControlOfALiveTopWindow)
{
    TestWindow top, control_window;
    TestInstance top_object(nullptr, 40), control_object(nullptr, 40);
    // Both calls must come before the local named control further down, which hides the method of
    // that name.
    ASSERT_NE(control(16400, top.hwnd, &top_object), nullptr);
    ASSERT_NE(control(16538, control_window.hwnd, &control_object), nullptr);
    SetWindowPos(control_window.hwnd, nullptr, 100, 200, 60, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r;
    // The expected points are taken from the actual screen rectangle. With the window at 100, 200
    // they are 130 and 220 for the centre and 240 for the bottom.
    GetWindowRect(control_window.hwnd, &r);
    ASSERT_EQ(r.right - r.left, 60);
    const long cx = r.left + 30, cy = r.top + 20;
    const OT_DATA_NODE control = {reinterpret_cast<unsigned long>(&control_object), OT_FLAGS_APART, 16538};
    // The pop-up needs a live top window; clearing this member at the end of the test leads to the
    // last refusal.
    rec()->frame_window = top.hwnd;

    EXPECT_EQ(as_int(call(fnShowPopupHelp, {string_("a.hlp"), control, long_(55)})), 1);
    // WinHelp takes the position in a call of its own, which has to come before the pop-up. It is
    // packed into one number, x in the low word and y in the high one.
    ASSERT_EQ(g_help.size(), 2u);
    EXPECT_EQ(g_help[0].engine, 'W');
    EXPECT_EQ(g_help[0].command, static_cast<UINT>(HELP_SETPOPUP_POS));
    EXPECT_EQ(g_help[0].data, static_cast<ULONG_PTR>(MAKELONG(cx, cy)));
    EXPECT_EQ(g_help[1].command, static_cast<UINT>(HELP_CONTEXTPOPUP));
    EXPECT_EQ(g_help[1].data, 55u);

    // A topic file passes the number 55 on as its string id and no text. A plain text passes
    // itself, with a null file and id 0, and the number is not used.
    const struct {
        const char* file;
        const char* engine_file;  // what HTML Help is given
        UINT string_id;
        const char* text;
    } cases[] = {
        {"a.chm::/pop.txt", "a.chm::/pop.txt", 55, "<none>"},
        {"Type a name", "<none>", 0, "Type a name"},
        {".hlp", "<none>", 0, ".hlp"},  // too short for WinHelp
    };
    for (const auto& c : cases) {
        g_help.clear();
        EXPECT_EQ(as_int(call(fnShowPopupHelp, {string_(c.file), control, long_(55)})), 1) << c.file;
        ASSERT_EQ(g_help.size(), 1u) << c.file;
        EXPECT_EQ(g_help[0].engine, 'H');
        EXPECT_EQ(g_help[0].file, c.engine_file);
        EXPECT_EQ(g_help[0].command, 14u);
        EXPECT_EQ(g_help[0].record_size, 52);
        EXPECT_EQ(g_help[0].string_id, c.string_id) << c.file;
        EXPECT_EQ(g_help[0].text, c.text);
        EXPECT_EQ(g_help[0].at.x, cx) << c.file;
        // The bottom edge, not the centre that WinHelp is given.
        EXPECT_EQ(g_help[0].at.y, r.bottom) << c.file;
    }

    g_help.clear();
    EXPECT_EQ(as_int(call(fnShowPopupHelp, {string_("a.htm::/pop.txt"), control, long_(55)})), -1) << "a topic outside a compiled file";
    // A null topic makes the answer null, unlike the -1 of the refusals around it.
    EXPECT_TRUE(is_null(call(fnShowPopupHelp, {string_("a.hlp"), control, null_of(OT_TYPE_LONG)})));
    rec()->frame_window = nullptr;
    EXPECT_EQ(as_int(call(fnShowPopupHelp, {string_("a.hlp"), control, long_(55)})), -1) << "no live top window";
    EXPECT_TRUE(g_help.empty());
}

// The library is named by its full path, so the folder it is loaded from does not depend on a
// search order.
TEST_F(Help, HtmlHelpComesFromTheSystemFolder)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    EXPECT_EQ(std::string(qw::builtins::html_help_library_path()), std::string(system) + "\\hhctrl.ocx");
}

}  // namespace
}  // namespace qwt
