// The resource-name dialog: an open-file dialog for picture, icon, pointer, library and other
// resource names, with its title and filter by type, its initial directory split from the name,
// and a hook that centres it and answers its Help button; and the help call of the painter pages.
// Relies on: the foundation's file dialog (osFileGetOpenFileName, whose hook tests set), its
// library test and window centring; the controls' strings.
#include <windows.h>

#include <commdlg.h>

#include <cstring>

#include "controls/class_registry.h"
#include "controls/controls.h"
#include "controls/messages.h"
#include "controls/painter_pages.h"
#include "foundation/foundation.h"
#include "foundation/services.h"

namespace qw::controls {
namespace {

constexpr char kHelpLibrary[] = "qwsys90.dll";
constexpr char kHelpEntry[] = "QW_HelpForDialogEx";
constexpr char kRecordProperty[] = "QWResourceName";
constexpr UINT kHelpCommand = 1038;  // the dialog's Help button
constexpr DWORD kBaseFlags = OFN_FILEMUSTEXIST | OFN_SHOWHELP | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
static_assert(kBaseFlags == 0x1034);
constexpr int kFileTitleSize = 260;
constexpr int kFilterSize = 512;

typedef void(QWAPI* HelpEntry)(LONG_PTR owner, long topic);

// The dialog's custom data: what its hook needs for help, and the explorer parent's procedure.
struct HookRecord {
    long topic;
    LONG_PTR owner;
    WNDPROC saved;
};

struct Kind {
    int type;
    UINT title, filter;
    bool several;
};
// By type; any type not listed is a picture (type 3).
constexpr Kind kKinds[] = {
    {0, 550, 551, false}, {1, 516, 517, false}, {2, 514, 515, false},  {4, 555, 556, false},
    {5, 557, 558, false}, {6, 560, 561, false}, {7, 562, 563, false},  {8, 560, 561, true},
    {9, 564, 565, false}, {10, 566, 567, false}, {11, 568, 569, false}, {12, 560, 570, false},
    {13, 560, 570, true}, {14, 560, 571, true},
};
constexpr Kind kPicture{3, 552, 553, false};

const Kind& kind_of(int type)
{
    for (const Kind& k : kKinds)
        if (k.type == type)
            return k;
    return kPicture;
}

bool windows_9x()
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

// A stock name is cleared; otherwise the folder goes to `folder` and the name keeps what is behind
// it: up to the last backslash (a root keeps its backslash), else up to a drive's colon.
void split_name(char* name, char* folder, size_t folder_size)
{
    folder[0] = 0;
    if (std::strchr(name, '!')) {
        name[0] = 0;
        return;
    }
    const char* slash = nullptr;
    for (const char* p = name; *p; p = CharNextA(p))
        if (*p == '\\')
            slash = p;
    size_t cut = 0, keep = 0;
    if (slash) {
        cut = static_cast<size_t>(slash - name) + 1;
        keep = cut - 1;
        if (keep == 0 || (keep == 2 && name[1] == ':'))
            keep = cut;  // "\" or "C:\"
    } else if (name[0] && !IsDBCSLeadByte(static_cast<BYTE>(name[0])) && name[1] == ':') {
        cut = keep = 2;
    } else {
        return;
    }
    if (keep >= folder_size)
        keep = folder_size - 1;
    std::memcpy(folder, name, keep);
    folder[keep] = 0;
    std::memmove(name, name + cut, std::strlen(name + cut) + 1);
}

HookRecord* record_of_window(HWND window) { return static_cast<HookRecord*>(GetPropA(window, kRecordProperty)); }

}  // namespace

void painter_help(LONG_PTR owner, long topic)
{
    if (!owner)
        return;
    HMODULE library = os_open_companion(kHelpLibrary);
    if (!library)
        return;
    if (auto entry = reinterpret_cast<HelpEntry>(reinterpret_cast<void*>(GetProcAddress(library, kHelpEntry))))
        entry(owner, topic);
    FreeLibrary(library);
}

}  // namespace qw::controls

extern "C" {

int QWAPI QW_GetResourceName(LONG_PTR help_owner, HWND owner, int type, char* name, int size, long help_topic)
{
    using namespace qw::controls;
    if (!name || size <= 0 || IsBadWritePtr(name, static_cast<UINT_PTR>(size)))
        return 0;
    name[size - 1] = 0;
    const Kind& kind = kind_of(type);
    char title[128] = "";
    LoadStringA(module_instance(), kind.title, title, sizeof title);
    char filter[kFilterSize + 2] = {};
    LoadStringA(module_instance(), kind.filter, filter, kFilterSize);
    const char* const end = filter + std::strlen(filter);
    for (char* p = filter; p < end; p += IsDBCSLeadByte(static_cast<BYTE>(*p)) && p + 1 < end ? 2 : 1)
        if (*p == '|')
            *p = 0;
    char folder[MAX_PATH];
    split_name(name, folder, sizeof folder);
    char file_title[kFileTitleSize] = "";
    HookRecord record{help_topic, help_owner, nullptr};

    OPENFILENAMEA ofn{};
    ofn.lStructSize = OS_OPENFILENAME_SIZE;
    ofn.hwndOwner = owner;
    ofn.hInstance = module_instance();
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = static_cast<DWORD>(size);
    ofn.lpstrFileTitle = file_title;
    ofn.nMaxFileTitle = kFileTitleSize;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.lpstrTitle = title;
    ofn.Flags = kBaseFlags | (kind.several ? OFN_ALLOWMULTISELECT : 0) | (windows_9x() ? OFN_EXPLORER : 0);
    ofn.lpfnHook = QW_GetResourceNameProc;
    ofn.lCustData = reinterpret_cast<LPARAM>(&record);
    return osFileGetOpenFileName(&ofn);
}

UINT_PTR CALLBACK QW_GetResourceNameProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    using namespace qw::controls;
    switch (message) {
    case WM_INITDIALOG: {
        const auto* ofn = reinterpret_cast<const OPENFILENAMEA*>(lparam);
        auto* record = ofn ? reinterpret_cast<HookRecord*>(ofn->lCustData) : nullptr;
        if (!record)
            return 0;
        SetPropA(dialog, kRecordProperty, record);
        HWND parent = GetParent(dialog);
        if ((GetWindowLongA(dialog, GWL_STYLE) & WS_CHILD) && parent) {
            // Explorer style: the hook's dialog is a child of the real one, whose Help is ours.
            SetPropA(parent, kRecordProperty, record);
            record->saved = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(QW_GetResourceNameSubProc)));
        } else {
            shCenterWindow(dialog);
        }
        return 0;
    }
    case WM_NOTIFY:
        if (reinterpret_cast<const NMHDR*>(lparam)->code == static_cast<UINT>(CDN_INITDONE)) {
            shCenterWindow(GetParent(dialog));
            return 0;
        }
        return 1;
    case WM_COMMAND:
        if (LOWORD(wparam) == kHelpCommand)
            if (const HookRecord* record = record_of_window(dialog))
                painter_help(record->owner, record->topic);
        return 0;
    case WM_NCDESTROY:
        RemovePropA(dialog, kRecordProperty);
        return 0;
    default:
        return 0;
    }
}

LRESULT CALLBACK QW_GetResourceNameSubProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    using namespace qw::controls;
    const HookRecord* record = record_of_window(window);
    if (!record || !record->saved)
        return DefWindowProcA(window, message, wparam, lparam);
    if (message == WM_COMMAND && LOWORD(wparam) == kHelpCommand) {
        painter_help(record->owner, record->topic);
        return 0;
    }
    const WNDPROC saved = record->saved;
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
        RemovePropA(window, kRecordProperty);
    }
    return CallWindowProcA(saved, window, message, wparam, lparam);
}

}  // extern "C"
