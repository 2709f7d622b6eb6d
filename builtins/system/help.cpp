// ShowHelp and ShowPopupHelp over the two help engines: HTML Help for compiled and HTML help
// files, WinHelp for the rest. HTML Help is bound once per process from the system folder's
// "hhctrl.ocx" (never by bare name, so a library of that name beside the application or in the
// current folder is never loaded); tests replace both engines through the help binding.
// Relies on the built-in frame and the window layer's records.
#include "builtins/system/system_builtins.h"

#include <cstring>
#include <mutex>
#include <string>

#include "builtins/values/builtins.h"
#include "windows/windowlayer.h"

namespace qw::builtins {

namespace {

constexpr UINT kHhDisplayTopic = 0, kHhKeywordLookup = 13, kHhDisplayTextPopup = 14, kHhHelpContext = 15;
constexpr char kHtmlHelpLibrary[] = "hhctrl.ocx";

// HH_AKLINK: the keyword record of HH_KEYWORD_LOOKUP.
struct KeywordRecord {
    // HTML Help expects the record's own size here, so it must be set before the call.
    int size;
    BOOL reserved;
    const char* keywords;
    const char* url;
    const char* message_text;
    const char* message_title;
    const char* window;
    // When TRUE, HTML Help shows the file's index if the keyword is not found.
    BOOL index_on_fail;
};
// Eight fields of four bytes each. The figure holds only where pointers are 32 bits wide, so a
// 64-bit build stops here.
static_assert(sizeof(KeywordRecord) == 32, "keyword record is 32 bytes");

// HH_POPUP: the pop-up record of HH_DISPLAY_TEXT_POPUP.
struct PopupRecord {
    int size;
    HINSTANCE instance;
    UINT string_id;
    // HTML Help shows this text when string_id is 0; otherwise it takes the string of that number
    // from the help file.
    const char* text;
    POINT at;
    COLORREF foreground, background;
    RECT margins;
    const char* font;
};
static_assert(sizeof(PopupRecord) == 52, "pop-up record is 52 bytes");

using HtmlHelpFn = HWND(WINAPI*)(HWND, const char*, UINT, DWORD_PTR);

// Shared by the caller of the engine and by html_help_library_path, so whichever comes first does
// the binding. A binding that found no library is not tried again.
std::once_flag g_bound;
HtmlHelpFn g_system_html_help = nullptr;
std::string g_library_path;

void bind_html_help()
{
    char folder[MAX_PATH] = "";
    const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, not a length written, so the folder cannot
    // be used. The path then stays empty and no library is loaded.
    if (n == 0 || n >= MAX_PATH)
        return;
    g_library_path = std::string(folder) + "\\" + kHtmlHelpLibrary;
    // The library is not released afterwards, since the function pointer must stay valid for the
    // rest of the process.
    if (HMODULE library = LoadLibraryA(g_library_path.c_str()))
        g_system_html_help =
            reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(library, "HtmlHelpA")));
}

HWND WINAPI system_html_help(HWND caller, const char* file, UINT command, DWORD_PTR data)
{
    std::call_once(g_bound, bind_html_help);
    // Null stands for an engine that could not be bound as well as for a call that opened no
    // window; fnShowHelp answers -1 for both.
    return g_system_html_help ? g_system_html_help(caller, file, command, data) : nullptr;
}

BOOL WINAPI system_win_help(HWND caller, const char* file, UINT command, ULONG_PTR data)
{
    return WinHelpA(caller, file, command, data);
}

HelpBinding g_help = {system_html_help, system_win_help};

bool ends_with(const std::string& name, const char* tail)
{
    const size_t n = std::strlen(tail);
    // The length is tested first, because a name shorter than the tail would put the pointer
    // before its start. Case does not matter: "GUIDE.CHM" ends with ".chm".
    return name.size() >= n && lstrcmpiA(name.c_str() + name.size() - n, tail) == 0;
}

bool html_help_file(const char* file)
{
    std::string name(file);
    // A window name may follow the file after '>', so "guide.chm>main" is judged as "guide.chm".
    // Without the sign find gives npos and the whole name is kept.
    name = name.substr(0, name.find('>'));
    return ends_with(name, ".chm") || ends_with(name, ".htm") || ends_with(name, ".html");
}

bool live_top_window(obthis* s)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    return rec && rec->frame_window && FN_ActObjFindByHwnd(s, rec->frame_window);
}

}  // namespace

// A null member puts the system's engine back, so g_help never holds a null function and callers
// need not test it. The former binding is returned so that it can be restored later.
HelpBinding set_help_binding(const HelpBinding& binding)
{
    const HelpBinding previous = g_help;
    g_help.html_help = binding.html_help ? binding.html_help : system_html_help;
    g_help.win_help = binding.win_help ? binding.win_help : system_win_help;
    return previous;
}

const char* html_help_library_path()
{
    std::call_once(g_bound, bind_html_help);
    return g_library_path.c_str();
}

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI fnShowHelp(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "ShowHelp"))
        return 0;
    NodeArg file(s);
    int command_null = 0;
    const long command = ot_get_simple_intarg(s, &command_null);
    const bool with_key = argc > 2;
    NodeArg key(s, with_key);
    if (file.null() || command_null || (with_key && key.null()))
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    if (!*file.text())
        return return_int(s, -1, false);
    const bool key_is_text = key.type() == OT_TYPE_STRING;
    // Only a key that is not a string is converted to a number; a text key leaves 0 here and is
    // used through key.text().
    const ULONG_PTR key_value = with_key && !key_is_text ? static_cast<ULONG_PTR>(ot_convert_to_long(s, key.node())) : 0;
    HWND caller = GetActiveWindow();
    bool done = false;
    // Command 1 looks up a context number and command 2 a keyword, and both need a key. Without a
    // key, HTML Help opens the file whatever the command is. A key with another command calls no
    // engine, so the answer is -1.
    if (html_help_file(file.text())) {
        KeywordRecord keyword = {sizeof(KeywordRecord), FALSE, key.text(), nullptr, nullptr, nullptr, nullptr, TRUE};
        if (command == 1 && with_key)
            done = g_help.html_help(caller, file.text(), kHhHelpContext, key_value) != nullptr;
        else if (command == 2 && with_key)
            done = g_help.html_help(caller, file.text(), kHhKeywordLookup, reinterpret_cast<DWORD_PTR>(&keyword)) !=
                   nullptr;
        else if (!with_key)
            done = g_help.html_help(caller, file.text(), kHhDisplayTopic, 0) != nullptr;
    } else {
        if (command == 1 && with_key)
            done = g_help.win_help(caller, file.text(), HELP_CONTEXT, key_value) != 0;
        else if (command == 2 && with_key)
            done = g_help.win_help(caller, file.text(), HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(key.text())) != 0;
        else if (command == 3 && !with_key)
            done = g_help.win_help(caller, file.text(), HELP_FINDER, 0) != 0;
        else if (!with_key)
            done = g_help.win_help(caller, file.text(), HELP_CONTENTS, 0) != 0;
    }
    return return_int(s, done ? 1 : -1, false);
}

long QWAPI fnShowPopupHelp(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "ShowPopupHelp"))
        return 0;
    NodeArg file(s);
    OB_RTINST* object = nullptr;
    int object_null = 0, context_null = 0;
    ot_get_obinstarg(s, &object, &object_null);
    const long context = ot_get_longarg(s, &context_null);
    if (file.null() || object_null || context_null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    CTLDATA* control = object ? FN_CtlFromObInst(s, object) : nullptr;
    HWND window = control ? control->hwnd : nullptr;
    if (!window || !IsWindow(window) || !live_top_window(s))
        return return_int(s, -1, false);
    RECT r;
    GetWindowRect(window, &r);
    const POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const std::string name = file.text();
    // The length test keeps a bare ".hlp" out of the WinHelp branch; it is then shown as pop-up
    // text.
    if (name.size() > 4 && ends_with(name, ".hlp")) {
        // The position applies to the pop-up that follows, so this call must come before
        // HELP_CONTEXTPOPUP. Neither result is looked at: this branch answers 1 once both calls
        // are made.
        g_help.win_help(window, name.c_str(), HELP_SETPOPUP_POS, MAKELONG(centre.x, centre.y));
        g_help.win_help(window, name.c_str(), HELP_CONTEXTPOPUP, static_cast<ULONG_PTR>(context));
        return return_int(s, 1, false);
    }
    // The pop-up is placed at the middle of the control's width and at its bottom edge. The -1
    // values ask HTML Help for its default colours and margins.
    PopupRecord popup = {sizeof(PopupRecord), nullptr, 0, nullptr, {centre.x, r.bottom}, static_cast<COLORREF>(-1),
                         static_cast<COLORREF>(-1), {-1, -1, -1, -1}, nullptr};
    const size_t topic = name.find("::/");
    HWND shown = nullptr;
    // Without "::/" the argument is no file but the text to show, and the context number is not
    // used.
    if (topic == std::string::npos) {
        popup.text = name.c_str();
        shown = g_help.html_help(window, nullptr, kHhDisplayTextPopup, reinterpret_cast<DWORD_PTR>(&popup));
    } else if (ends_with(name.substr(0, topic), ".chm")) {
        // For "help.chm::/topics.txt" and context 12, the part before the mark ends in ".chm", so
        // the whole name is passed on with string number 12. A mark after another kind of file
        // answers -1.
        popup.string_id = static_cast<UINT>(context);
        shown = g_help.html_help(window, name.c_str(), kHhDisplayTextPopup, reinterpret_cast<DWORD_PTR>(&popup));
    } else {
        return return_int(s, -1, false);
    }
    return return_int(s, shown ? 1 : -1, false);
}

}  // extern "C"
