// GetFileOpenName, GetFileSaveName and GetFolder: the record the common dialogs receive, built
// from the script's arguments, and what the chosen names give back. The dialogs run through the
// foundation's entries, which add the explorer style on the new shell, turn the old dialog's
// blank-separated names into zero-separated ones, and let tests answer in their place.
// Relies on the built-in frame, the by-reference write-backs and the window-layer record (the
// host's window owns the folder browser).
#include "builtins/files/file_builtins.h"

#include <commdlg.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/files/file_support.h"
#include "builtins/values/builtins.h"
#include "foundation/foundation.h"
#include "foundation/services.h"
#include "windows/windowlayer.h"

namespace qw::builtins {

namespace {

// Buffer sizes in bytes, the ending zero included. The two initial cuts stay below them (255 in
// 260, 259 in 3052), so a zero always fits behind a cut text.
constexpr DWORD kFileBuffer = 260, kMultiFileBuffer = 3052;
constexpr size_t kSaveInitial = 255, kMultiSaveInitial = 259;
constexpr DWORD kDefaultFlags = OFN_FILEMUSTEXIST | OFN_EXTENSIONDIFFERENT | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
static_assert(kDefaultFlags == 0x1424, "the dialogs' default flags");
// The literal's own ending zero follows the written one, which makes the double zero that ends a
// filter list. The copy must therefore be taken with sizeof, not as a plain C string.
constexpr char kAllFilesFilter[] = "All Files (*.*)\0*.*\0";
constexpr UINT kFolderFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
static_assert(kFolderFlags == 9, "the folder browser's flags");

// The flag each bit of the option argument adds, from bit 0.
constexpr DWORD kOptionFlags[] = {
    OFN_CREATEPROMPT,  OFN_EXPLORER,       OFN_EXTENSIONDIFFERENT, OFN_FILEMUSTEXIST,       OFN_HIDEREADONLY,
    OFN_LONGNAMES,     OFN_NOCHANGEDIR,    OFN_NODEREFERENCELINKS, OFN_NOLONGNAMES,         OFN_NONETWORKBUTTON,
    OFN_NOREADONLYRETURN, OFN_NOTESTFILECREATE, OFN_NOVALIDATE,     OFN_OVERWRITEPROMPT,     OFN_PATHMUSTEXIST,
    OFN_READONLY};
constexpr unsigned kExplorerBit = 1, kReadOnlyBit = 15;

// Builds the flags from nothing, so a given option argument replaces kDefaultFlags instead of
// adding to it. Options 12 has bits 2 and 3 set and gives OFN_EXTENSIONDIFFERENT and
// OFN_FILEMUSTEXIST; options 0 leaves just the hook and, for an array, multiple selection.
DWORD option_flags(unsigned long options, bool multi, bool open)
{
    DWORD flags = OFN_ENABLEHOOK | (multi ? OFN_ALLOWMULTISELECT : 0);
    for (unsigned bit = 0; bit < sizeof kOptionFlags / sizeof kOptionFlags[0]; ++bit) {
        if (!(options & (1ul << bit)))
            continue;
        // These two bits are dropped silently: the explorer style without the new shell, and the
        // read-only flag in the open dialog.
        if ((bit == kExplorerBit && !osNewShell) || (bit == kReadOnlyBit && open))
            continue;
        flags |= kOptionFlags[bit];
    }
    return flags;
}

// The filter text's commas become zero bytes and a second zero ends the list; a text without a
// comma gives no filter (empty).
std::string filter_of(const char* text)
{
    if (!std::strchr(text, ','))
        return std::string();
    std::string filter(text);
    for (char& c : filter) {
        if (c == ',')
            c = 0;
    }
    // "Text,*.txt" becomes Text, zero, *.txt, zero; the string's own terminator behind data() is
    // the second zero that ends the list.
    filter.push_back(0);
    return filter;
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI FN_FileNameDialog(obthis* s, unsigned long argc, long open)
{
    if (!s || refused_in_secured_session(s, open ? "GetFileOpenName" : "GetFileSaveName"))
        return 0;
    // The readers take the arguments in script order, so these declarations must not be reordered.
    NodeArg title(s);
    RefArg path(s);
    RefArg file(s);
    bool null = title.null() || !path.pack || !file.pack;
    const bool multi = file.is_array();
    // Title, path and file are already taken. Up to three optional texts follow: extension,
    // filter, folder. With argc 5 the loop reads extension and filter, then stops, and the options
    // are not read.
    unsigned long read = 3;
    std::string extension, folder;
    std::string filter(kAllFilesFilter, sizeof kAllFilesFilter);
    bool has_folder = false;
    for (int i = 0; i < 3 && read < argc; ++i, ++read) {
        NodeArg text(s);
        null = null || text.null();
        if (i == 0)
            extension = text.text();
        else if (i == 1)
            filter = filter_of(text.text());
        else {
            folder = text.text();
            has_folder = true;
        }
    }
    // A null option argument, unlike the other nulls, does not stop the dialog: it runs with the
    // default flags, and options_null goes into the result instead.
    bool options_null = false;
    unsigned long options = 0;
    bool has_options = false;
    if (read < argc) {
        int is_null = 0;
        options = ot_get_ulongarg(s, &is_null);
        options_null = is_null != 0;
        has_options = !options_null;
    }
    if (null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));

    const DWORD file_size = multi ? kMultiFileBuffer : kFileBuffer;
    std::vector<char> names(file_size, 0);
    std::vector<char> name_title(kFileBuffer, 0);
    // Only the save dialog starts from the path variable's text. strncpy writes no zero when the
    // text fills the cut, hence the explicit one.
    if (!open) {
        const char* initial = path.text();
        const size_t cut = multi ? kMultiSaveInitial : kSaveInitial;
        std::strncpy(names.data(), initial, cut);
        names[cut] = 0;
    }
    char current[MAX_PATH] = "";
    const char* initial_folder = nullptr;
    // A folder argument wins even when empty. Otherwise the current directory is used if no
    // initial name is set; a save with an initial name leaves the folder null.
    if (has_folder)
        initial_folder = folder.c_str();
    else if (!names[0] && GetCurrentDirectoryA(MAX_PATH, current))
        initial_folder = current;

    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = OS_OPENFILENAME_SIZE;
    ofn.hwndOwner = GetActiveWindow();
    // The record only borrows pointers to the locals above, so they must stay alive and unresized
    // until the dialog returns. An empty filter is passed as null.
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.data();
    ofn.lpstrFile = names.data();
    ofn.nMaxFile = file_size;
    ofn.lpstrFileTitle = name_title.data();
    ofn.nMaxFileTitle = kFileBuffer;
    ofn.lpstrInitialDir = initial_folder;
    ofn.lpstrTitle = title.text();
    ofn.lpstrDefExt = extension.c_str();
    ofn.lpfnHook = FN_FileDlgHook;
    ofn.Flags = has_options ? option_flags(options, multi, open != 0)
                            : kDefaultFlags | (multi ? OFN_ALLOWMULTISELECT : 0);
    const int ok = open ? osFileGetOpenFileName(&ofn) : osFileGetSaveFileName(&ofn);
    // Path and file variables keep their old values here.
    if (!ok)
        return return_int(s, 0, options_null);
    if (!multi) {
        path.assign_string(names.data());
        file.assign_string(name_title.data());
        return return_int(s, 1, options_null);
    }
    // Guarantees that strlen in the loop below stops inside the buffer.
    names.back() = 0;
    path.assign_string(names.data());
    std::vector<const char*> chosen;
    // For "C:\docs", zero, "a.txt", zero, "b.txt", zero, zero, nFileOffset is 8: path receives
    // C:\docs and the array a.txt and b.txt. With a single file chosen, path holds the full name
    // and the array one entry.
    for (size_t at = ofn.nFileOffset; at < names.size() && names[at]; at += std::strlen(&names[at]) + 1)
        chosen.push_back(&names[at]);
    file.assign_string_array(new_string_array(s, chosen.data(), static_cast<unsigned long>(chosen.size())));
    return return_int(s, 1, options_null);
}

UINT_PTR CALLBACK FN_FileDlgHook(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG && !osNewShell)
        shCenterWindow(dialog);
    // Zero leaves the message to the dialog's default handling.
    return 0;
}

int CALLBACK FN_BrowseFolderCallback(HWND dialog, UINT message, LPARAM, LPARAM data)
{
    // TRUE marks the data as a path text rather than an item list.
    if (message == BFFM_INITIALIZED)
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

long QWAPI fnGetFileOpenName(obthis* s, unsigned long argc) { return FN_FileNameDialog(s, argc, 1); }
long QWAPI fnGetFileSaveName(obthis* s, unsigned long argc) { return FN_FileNameDialog(s, argc, 0); }

long QWAPI fnGetFolder(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "GetFolder"))
        return 0;
    NodeArg title(s);
    RefArg folder(s);
    if (title.null() || !folder.pack)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    // Works on a copy with leading blanks removed; a text of blanks alone becomes empty. The copy
    // must outlive the browser call, since the callback receives its pointer through lParam.
    std::string initial = folder.text();
    initial.erase(0, initial.find_first_not_of(' ') == std::string::npos ? initial.size()
                                                                        : initial.find_first_not_of(' '));
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    BROWSEINFOA info;
    std::memset(&info, 0, sizeof info);
    info.hwndOwner = rec ? rec->inplace_window : nullptr;
    info.lpszTitle = title.text();
    info.ulFlags = kFolderFlags;
    info.lpfn = FN_BrowseFolderCallback;
    info.lParam = reinterpret_cast<LPARAM>(initial.c_str());
    char chosen[MAX_PATH] = "";
    const int answer = osBrowseForFolder(&info, chosen);
    if (answer == 0)
        return return_int(s, 0, false);
    // Answer 0 has returned above with the variable untouched. Answer 1 stores the chosen folder;
    // any other answer empties the variable and gives -1.
    folder.assign_string(answer == 1 ? chosen : "");
    return return_int(s, answer == 1 ? 1 : -1, false);
}

}  // extern "C"
