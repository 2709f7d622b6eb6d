/* The Insert Object dialog: the platform's property sheet with up to three pages (Create New,
 * Create From File, Insert Control), run modally on the caller's thread for one request record,
 * and the two small window classes of its pages (the result image and the icon box). Every page
 * keeps the dialog's state (moveable global memory) as its window property "Structure". The
 * classes come from the class lists; the page templates and bitmaps are qwcore's resources. */
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <prsht.h>

#include <cstdio>
#include <string>

#include "controls/controls.h"
#include "foundation/services.h"
#include "ole/class_browser.h"
#include "ole/class_lists.h"
#include "ole/messages.h"
#include "ole/ole.h"
#include "foundation/foundation.h"

namespace qw::ole {

namespace {

// Templates and controls of the three pages.
constexpr WORD kCreateNewTemplate = 32242, kInsertControlTemplate = 32243, kCreateFromFileTemplate = 32244;
constexpr int kNewIconCheck = 2104, kNewIconBox = 2110, kNewBrowse = 2128, kNewResultImage = 2120,
              kNewResultText = 2123, kNewChangeIcon = 2131;
constexpr int kFileName = 1152, kFileBrowse = 2118, kFileLink = 2102, kFileIconCheck = 2130, kFileIconBox = 2127,
              kFileResultImage = 2122, kFileResultText = 2125, kFileWorkingName = 2107, kFileChangeIcon = 2105;
constexpr int kControlBrowse = 2129, kControlResultImage = 2121, kControlResultText = 2124;
constexpr int kHelpCreateNew = 309, kHelpCreateFromFile = 310, kHelpInsertControl = 311;
constexpr long kBrowserFromNew = 258, kBrowserFromControl = 514;
constexpr char kStateProperty[] = "Structure";
constexpr char kResultImageClass[] = "ole2uiRICls";
constexpr char kIconBoxClass[] = "ole2uiIBCls";
constexpr char kCoreLibrary[] = "qwcore.dll";
constexpr char kPropertySheetEntry[] = "QWPropertySheet";
constexpr UINT kSetImage = WM_USER, kGetImage = WM_USER + 1;
constexpr UINT kSetIcon = WM_USER, kGetIcon = WM_USER + 1, kFreeIcon = WM_USER + 2, kIconBoxAnswer = WM_USER + 3;
constexpr int kStripImages = 7;
constexpr WORD kNoImage = 0xFFFF;
constexpr DWORD kSharingViolation = 32;
constexpr DWORD kNoIconsError = 32430;

enum Code : long { kOkPressed = 1, kCancelled = 2, kBadName = 116, kBadExclusions = 124, kBadCapacity = 125, kNoState = 126 };
enum Page { kPageNew, kPageFile, kPageControl };

struct DialogState {
    QWROI_OLEUIINSERTOBJECT* record;
    CLSID class_id;
    wchar_t file_name[QWROI_INSERT_NAME_SIZE];
    int create_new, from_file, control, link, display_as_icon;
    int reserved;
    int file_present, new_display_as_icon, file_display_as_icon;
    int file_edited, file_valid;
    DWORD file_error;
    int help;
    // The running sheet's: a page clears done to have the sheet shown again; cancelled is set by
    // the page that heard Cancel. Per call, so that two threads may each show a dialog.
    int done, cancelled;
    HMODULE resources;                  // qwcore's module: templates, texts and bitmaps
    HBITMAP strip;                      // the result images, loaded for this dialog
    int image_width, image_height;
};

/* Locks the page's state for one message. */
class StateLock {
public:
    explicit StateLock(HWND page) : handle_(GetPropA(page, kStateProperty))
    {
        state_ = handle_ ? static_cast<DialogState*>(GlobalLock(handle_)) : nullptr;
    }
    ~StateLock()
    {
        if (state_)
            GlobalUnlock(handle_);
    }
    DialogState* operator->() const { return state_; }
    explicit operator bool() const { return state_ != nullptr; }
    DialogState* get() const { return state_; }

private:
    HANDLE handle_;
    DialogState* state_;
};

// ---- icon pictures

void FreeIconPicture(HGLOBAL picture)
{
    if (!picture)
        return;
    if (auto* mf = static_cast<METAFILEPICT*>(GlobalLock(picture))) {
        if (mf->hMF)
            DeleteMetaFile(mf->hMF);
        GlobalUnlock(picture);
    }
    GlobalFree(picture);
}

void FreeListPictures(HWND list)
{
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data && data != LB_ERR) {
            FreeIconPicture(reinterpret_cast<HGLOBAL>(data));
            SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
        }
    }
}

void DeleteListBitmaps(HWND list)
{
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data && data != LB_ERR) {
            DeleteObject(reinterpret_cast<HBITMAP>(data));
            SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
        }
    }
}

// ---- the two window classes

void LoadStrip(HWND page, DialogState* state)
{
    if (state->strip)
        return;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const int id = dpi < 73 ? 32325 : dpi < 120 ? 32326 : 32327;
    auto* record = static_cast<BitmapRecord*>(QWROI_GetBitmapInfo(id, state->resources));
    if (!record)
        return;
    COLORREF background = GetSysColor(COLOR_BTNFACE);
    HWND sheet = GetParent(page);
    if (auto brush = reinterpret_cast<HBRUSH>(SendMessageA(sheet, WM_CTLCOLORDLG, 0, reinterpret_cast<LPARAM>(page)))) {
        LOGBRUSH logical = {};
        if (GetObjectA(brush, sizeof logical, &logical))
            background = logical.lbColor;
    }
    RECT size = {};
    state->strip = MakeBitmap(record->Dib(), &size, background);
    GlobalFree(record);
    state->image_width = size.right;
    state->image_height = size.bottom / kStripImages;
}

LRESULT CALLBACK ResultImageProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE: SetWindowWord(window, 0, kNoImage); return 0;
    case kSetImage: {
        const WORD index = static_cast<WORD>(wparam);
        if (index > 6 && index != kNoImage)
            return -1;
        const WORD old = static_cast<WORD>(SetWindowWord(window, 0, index));
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        return old;
    }
    case kGetImage: return static_cast<WORD>(GetWindowWord(window, 0));
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        const WORD index = static_cast<WORD>(GetWindowWord(window, 0));
        StateLock state(GetParent(window));  // the page's
        if (state && state->strip && index < kStripImages) {
            RECT client;
            GetClientRect(window, &client);
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, state->strip);
            const int w = state->image_width, h = state->image_height;
            BitBlt(dc, (client.right - w) / 2, (client.bottom - h) / 2, w, h, memory, 0, index * h, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        EndPaint(window, &paint);
        return 0;
    }
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

void PaintIcon(HWND window, HDC dc)
{
    auto picture = reinterpret_cast<HGLOBAL>(GetWindowLongA(window, 0));
    auto* mf = picture ? static_cast<METAFILEPICT*>(GlobalLock(picture)) : nullptr;
    if (!mf)
        return;
    RECT client;
    GetClientRect(window, &client);
    const int w = MulDiv(mf->xExt, GetDeviceCaps(dc, LOGPIXELSX), 2540);
    const int h = MulDiv(mf->yExt, GetDeviceCaps(dc, LOGPIXELSY), 2540);
    int shown = w;
    if (w + (client.right - w) / 2 < shown)
        shown = w + (client.right - w) / 2;
    const int saved = SaveDC(dc);
    SetMapMode(dc, mf->mm);
    SetViewportOrgEx(dc, (client.right - w) / 2, 0, nullptr);
    SetViewportExtEx(dc, shown, h, nullptr);
    PlayMetaFile(dc, mf->hMF);
    RestoreDC(dc, saved);
    GlobalUnlock(picture);
}

LRESULT CALLBACK IconBoxProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE: SetWindowLongA(window, 0, 0); return 0;
    case kSetIcon: {
        auto old = reinterpret_cast<HGLOBAL>(SetWindowLongA(window, 0, static_cast<LONG>(wparam)));
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        if (lparam) {
            FreeIconPicture(old);
            return 0;
        }
        return reinterpret_cast<LRESULT>(old);
    }
    case kGetIcon: return GetWindowLongA(window, 0);
    case kFreeIcon: FreeIconPicture(reinterpret_cast<HGLOBAL>(SetWindowLongA(window, 0, 0))); return 0;
    case kIconBoxAnswer: return 1;
    case WM_ERASEBKGND: {
        HWND page = GetParent(window);
        auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(page), WM_CTLCOLORDLG, wparam,
                                                           reinterpret_cast<LPARAM>(page)));
        if (brush) {
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wparam), &client, brush);
        }
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintIcon(window, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY: return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

bool RegisterClasses(HINSTANCE instance)
{
    RegisterWindowMessageA("OLEUI_MSG_HELP");
    RegisterWindowMessageA("OLEUI_MSG_ENDDIALOG");
    WNDCLASSA form = {};
    if (!GetClassInfoA(instance, kResultImageClass, &form)) {
        form = {};
        form.style = CS_HREDRAW | CS_VREDRAW;
        form.lpfnWndProc = ResultImageProcedure;
        form.cbWndExtra = 12;
        form.hInstance = instance;
        form.hCursor = LoadCursor(nullptr, IDC_ARROW);
        form.lpszClassName = kResultImageClass;
        RegisterClassA(&form);
    }
    if (!GetClassInfoA(instance, kIconBoxClass, &form)) {
        form = {};
        form.style = CS_HREDRAW | CS_VREDRAW;
        form.lpfnWndProc = IconBoxProcedure;
        form.cbWndExtra = 8;
        form.hInstance = instance;
        form.hCursor = LoadCursor(nullptr, IDC_ARROW);
        form.lpszClassName = kIconBoxClass;
        RegisterClassA(&form);
    }
    return GetClassInfoA(instance, kResultImageClass, &form) && GetClassInfoA(instance, kIconBoxClass, &form);
}

// ---- what the pages share

void SetPageFlags(DialogState* state, Page page)
{
    state->create_new = page == kPageNew;
    state->from_file = page == kPageFile;
    state->control = page == kPageControl;
}

std::string Format(const char* pattern, const std::string& value)
{
    char text[1024];
    snprintf(text, sizeof text, pattern, value.c_str());
    return text;
}

HWND ListOf(HWND page, Page kind) { return GetDlgItem(page, kind == kPageControl ? kInsertControlList : kCreateNewList); }

void UpdateResult(HWND page, DialogState* state, Page kind)
{
    int image = 1;
    std::string text;
    if (kind == kPageFile) {
        image = 1 + (state->display_as_icon ? 1 : 0) + (state->link ? 2 : 0);
        if (state->link)
            text = std::string(state->display_as_icon ? kResultLinkIcon : kResultLink) + kResultLinkEnd;
        else
            text = std::string(kResultFile) + (state->display_as_icon ? kResultFileIconEnd : kResultFileEnd);
    } else {
        HWND list = ListOf(page, kind);
        const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (kind == kPageNew)
            image = state->display_as_icon ? 2 : 1;
        if (selected == LB_ERR) {
            text = kResultNothing;
        } else {
            const std::string name = EntryField(ListItemText(list, selected), 0);
            if (kind == kPageNew)
                text = Format(state->display_as_icon ? kResultNewIcon : kResultNew, name);
            else
                text = name.empty() ? kResultControlUnnamed : Format(kResultControl, name);
        }
    }
    const int image_id = kind == kPageNew ? kNewResultImage : kind == kPageFile ? kFileResultImage : kControlResultImage;
    const int text_id = kind == kPageNew ? kNewResultText : kind == kPageFile ? kFileResultText : kControlResultText;
    SendDlgItemMessageA(page, image_id, kSetImage, static_cast<WPARAM>(image), 0);
    SetDlgItemTextA(page, text_id, text.c_str());
}

/* Browse is offered when the selected class is registered under CLSID. */
void UpdateBrowse(HWND page, Page kind)
{
    char id[64];
    bool registered = false;
    if (SelectedClassIdText(page, kind == kPageControl, id, sizeof id) && id[0]) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + id).c_str(), 0, KEY_READ, &key) ==
            ERROR_SUCCESS) {
            registered = true;
            RegCloseKey(key);
        }
    }
    EnableWindow(GetDlgItem(page, kind == kPageControl ? kControlBrowse : kNewBrowse), registered);
}

void OpenBrowser(HWND page, Page kind)
{
    char id[64];
    if (SelectedClassIdText(page, kind == kPageControl, id, sizeof id))
        ShowObjectBrowser(GetParent(page), kind == kPageControl ? kBrowserFromControl : kBrowserFromNew, id);
}

void RunHelp(DialogState* state, Page kind)
{
    if (!state->help)
        return;
    HMODULE library = os_open_companion(kHelpLibrary);
    if (!library)
        return;
    using HelpEntry = long(QWAPI*)(long, long);
    if (auto help = reinterpret_cast<HelpEntry>(reinterpret_cast<void*>(GetProcAddress(library, kHelpEntry))))
        help(state->help, kind == kPageNew ? kHelpCreateNew : kind == kPageFile ? kHelpCreateFromFile : kHelpInsertControl);
    FreeLibrary(library);
}

void CopyFlags(const DialogState* state, QWROI_OLEUIINSERTOBJECT* record)
{
    record->create_new = state->create_new;
    record->from_file = state->from_file;
    record->control = state->control;
    record->link = state->link;
    record->display_as_icon = state->display_as_icon;
}

/* The working name into the state and the caller's buffer (at most its capacity). */
void CopyFileName(DialogState* state, HWND page, int field)
{
    char name[QWROI_INSERT_NAME_SIZE] = {};
    if (field)
        GetDlgItemTextA(page, field, name, sizeof name);
    MultiByteToWideChar(CP_ACP, 0, name, -1, state->file_name, QWROI_INSERT_NAME_SIZE);
    state->file_name[QWROI_INSERT_NAME_SIZE - 1] = 0;
    QWROI_OLEUIINSERTOBJECT* record = state->record;
    const UINT capacity = record->file_name_capacity;
    lstrcpynW(record->file_name, state->file_name, static_cast<int>(capacity));
}

bool ClassIdFromSelection(HWND page, Page kind, CLSID* out)
{
    char id[64];
    if (!SelectedClassIdText(page, kind == kPageControl, id, sizeof id))
        return false;
    const std::wstring wide = WideText(id);
    return SUCCEEDED(CLSIDFromString(const_cast<LPOLESTR>(wide.c_str()), out));
}

// ---- Create New

HGLOBAL ClassIcon(HWND page)
{
    HWND list = GetDlgItem(page, kCreateNewList);
    const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR)
        return nullptr;
    const LRESULT data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
    if (data && data != LB_ERR)
        return reinterpret_cast<HGLOBAL>(data);
    CLSID id = {};
    if (!ClassIdFromSelection(page, kPageNew, &id))
        return nullptr;
    HGLOBAL picture = OleGetIconOfClass(id, nullptr, TRUE);
    if (picture)
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(picture));
    return picture;
}

void UpdateNewIcon(HWND page, DialogState* state)
{
    ShowWindow(GetDlgItem(page, kNewChangeIcon), SW_HIDE);
    EnableWindow(GetDlgItem(page, kNewIconBox), state->display_as_icon);
    // The pictures belong to the list items: the box only shows them, it never frees one.
    SendDlgItemMessageA(page, kNewIconBox, kSetIcon,
                        reinterpret_cast<WPARAM>(state->display_as_icon ? ClassIcon(page) : nullptr), 0);
}

INT_PTR CreateNewNotify(HWND page, DialogState* state, const NMHDR* note)
{
    switch (note->code) {
    case PSN_SETACTIVE:
        SetPageFlags(state, kPageNew);
        state->display_as_icon = IsDlgButtonChecked(page, kNewIconCheck) == BST_CHECKED;
        UpdateResult(page, state, kPageNew);
        return 0;
    case PSN_APPLY: {
        if (!state->create_new)
            return 0;
        QWROI_OLEUIINSERTOBJECT* record = state->record;
        CopyFlags(state, record);
        SendDlgItemMessageA(page, kNewIconBox, kSetIcon, 0, 0);
        record->icon_picture = nullptr;
        HWND list = GetDlgItem(page, kCreateNewList);
        const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (state->display_as_icon && selected != LB_ERR) {
            record->icon_picture = ClassIcon(page);
            SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(selected), 0);
        }
        CLSID id = {};
        if (ClassIdFromSelection(page, kPageNew, &id))
            state->class_id = record->class_id = id;
        CopyFileName(state, page, 0);
        FreeListPictures(list);
        return 0;
    }
    case PSN_RESET:
        SendDlgItemMessageA(page, kNewIconBox, kSetIcon, 0, 0);
        FreeListPictures(GetDlgItem(page, kCreateNewList));
        return 0;
    default: return 0;
    }
}

void InitCreateNew(HWND page, DialogState* state)
{
    HWND list = GetDlgItem(page, kCreateNewList);
    FillCreateNewList(page, state->record->exclusions, state->record->exclusion_count);
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    // One tab stop beyond the client width keeps the class id after the tab out of sight.
    RECT client;
    GetClientRect(list, &client);
    INT stop = static_cast<INT>(client.right * 8 / LOWORD(GetDialogBaseUnits()));
    SendMessageA(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    CheckDlgButton(page, kNewIconCheck, state->display_as_icon ? BST_CHECKED : BST_UNCHECKED);
    UpdateNewIcon(page, state);
    UpdateBrowse(page, kPageNew);
}

void CreateNewCommand(HWND page, DialogState* state, int id, int code)
{
    switch (id) {
    case kCreateNewList:
        if (code == LBN_SELCHANGE) {
            UpdateNewIcon(page, state);
            UpdateResult(page, state, kPageNew);
            UpdateBrowse(page, kPageNew);
        } else if (code == LBN_DBLCLK) {
            PostMessageA(GetParent(page), WM_COMMAND, IDOK, 0);
        }
        break;
    case kNewIconCheck:
        state->display_as_icon = state->new_display_as_icon = IsDlgButtonChecked(page, kNewIconCheck) == BST_CHECKED;
        UpdateNewIcon(page, state);
        UpdateResult(page, state, kPageNew);
        UpdateBrowse(page, kPageNew);
        break;
    case kNewBrowse: OpenBrowser(page, kPageNew); break;
    default: break;
    }
}

// ---- Create From File

void ShowFileError(HWND page, DWORD error, const std::string& name)
{
    const char* pattern = error == 2 || error == 3      ? kFileMissing
                          : error == 5                  ? kFileDenied
                          : error == kSharingViolation  ? kFileShared
                          : error == kNoIconsError      ? kFileNoIcons
                                                        : kFileFailure;
    char caption[256] = {};
    GetWindowTextA(page, caption, sizeof caption);
    MessageBoxA(nullptr, Format(pattern, name).c_str(), caption, MB_TASKMODAL);
}

/* Validates the working name: a file found through the OS layer (a locked file counts); the
 * full path replaces the name. */
bool ValidateFile(HWND page, DialogState* state, bool message)
{
    char name[MAX_PATH] = {};
    GetDlgItemTextA(page, kFileWorkingName, name, sizeof name);
    if (!name[0])
        return false;
    OS_OPENFILE_RECORD found = {};
    if (osOpenFile(name, &found, OS_OF_EXIST) == -1 && found.error != kSharingViolation) {
        state->file_error = found.error;
        if (message)
            ShowFileError(page, found.error, name);
        return false;
    }
    if (found.path[0])
        SetDlgItemTextA(page, kFileWorkingName, found.path);
    return true;
}

void ShowFileIcon(HWND page, DialogState* state)
{
    ShowWindow(GetDlgItem(page, kFileChangeIcon), SW_HIDE);
    HGLOBAL picture = nullptr;
    if (state->display_as_icon && state->file_valid) {
        char name[MAX_PATH] = {};
        GetDlgItemTextA(page, kFileWorkingName, name, sizeof name);
        const std::wstring wide = WideText(name);
        CLSID id = {};
        if (SUCCEEDED(GetClassFile(wide.c_str(), &id)))
            picture = OleGetIconOfClass(id, nullptr, TRUE);
        else
            picture = OleGetIconOfFile(const_cast<LPOLESTR>(wide.c_str()), TRUE);
    }
    SendDlgItemMessageA(page, kFileIconBox, kSetIcon, reinterpret_cast<WPARAM>(picture), 1);
}

void WorkingNameChanged(HWND page, DialogState* state)
{
    state->file_edited = 1;
    state->file_valid = 0;
    state->file_present = GetWindowTextLengthA(GetDlgItem(page, kFileWorkingName)) > 0;
    EnableWindow(GetDlgItem(page, kFileLink), state->file_present);
    EnableWindow(GetDlgItem(page, kFileIconCheck), state->file_present);
    EnableWindow(GetDlgItem(page, kFileChangeIcon), state->file_present);
}

void CheckWorkingName(HWND page, DialogState* state)
{
    state->file_valid = ValidateFile(page, state, false);
    ShowFileIcon(page, state);
}

/* The visible name goes to the working field, as a change followed by a check. */
void TakeFileName(HWND page, DialogState* state)
{
    char name[MAX_PATH] = {};
    GetDlgItemTextA(page, kFileName, name, sizeof name);
    SetDlgItemTextA(page, kFileWorkingName, name);
    WorkingNameChanged(page, state);
    CheckWorkingName(page, state);
}

INT_PTR CreateFromFileNotify(HWND page, DialogState* state, const NMHDR* note)
{
    switch (note->code) {
    case PSN_SETACTIVE:
        SetPageFlags(state, kPageFile);
        state->display_as_icon = IsDlgButtonChecked(page, kFileIconCheck) == BST_CHECKED;
        UpdateResult(page, state, kPageFile);
        return 0;
    case PSN_APPLY: {
        if (!state->from_file)
            return 0;
        TakeFileName(page, state);
        QWROI_OLEUIINSERTOBJECT* record = state->record;
        if (state->file_valid) {
            CopyFlags(state, record);
            record->icon_picture = state->display_as_icon
                                       ? reinterpret_cast<HGLOBAL>(SendDlgItemMessageA(page, kFileIconBox, kSetIcon, 0, 0))
                                       : nullptr;
            CopyFileName(state, page, kFileWorkingName);
            return 0;
        }
        char name[MAX_PATH] = {};
        GetDlgItemTextA(page, kFileWorkingName, name, sizeof name);
        if (name[0])
            ShowFileError(page, state->file_error, name);
        HWND field = GetDlgItem(page, kFileName);
        SetFocus(field);
        SendMessageA(field, EM_SETSEL, 0, -1);
        state->done = 0;  // the sheet is shown again, on this page
        return 0;
    }
    default: return 0;
    }
}

void CreateFromFileCommand(HWND page, DialogState* state, int id, int code)
{
    switch (id) {
    case kFileName:
        if (code == EN_KILLFOCUS)
            TakeFileName(page, state);
        break;
    case kFileWorkingName:
        if (code == EN_CHANGE)
            WorkingNameChanged(page, state);
        else if (code == EN_KILLFOCUS)
            CheckWorkingName(page, state);
        break;
    case kFileLink:
        state->link = IsDlgButtonChecked(page, kFileLink) == BST_CHECKED;
        UpdateResult(page, state, kPageFile);
        ShowFileIcon(page, state);
        break;
    case kFileIconCheck:
        state->display_as_icon = state->file_display_as_icon = IsDlgButtonChecked(page, kFileIconCheck) == BST_CHECKED;
        EnableWindow(GetDlgItem(page, kFileIconBox), state->display_as_icon);
        if (state->display_as_icon) {
            if (!ValidateFile(page, state, true)) {
                state->file_valid = 0;
                CheckDlgButton(page, kFileIconCheck, BST_UNCHECKED);
                state->display_as_icon = state->file_display_as_icon = 0;
                SendDlgItemMessageA(page, kFileIconBox, kSetIcon, 0, 1);
                SendDlgItemMessageA(page, kFileWorkingName, EM_SETSEL, 0, -1);
            } else {
                state->file_valid = 1;
            }
        }
        ShowFileIcon(page, state);
        UpdateResult(page, state, kPageFile);
        break;
    case kFileBrowse: {
        char path[MAX_PATH] = {};
        if (OpenFileDialog(GetParent(page), path, nullptr, sizeof path, kAllFilesFilter, OFN_FILEMUSTEXIST)) {
            SetDlgItemTextA(page, kFileName, path);
            TakeFileName(page, state);
        }
        break;
    }
    default: break;
    }
}

void InitCreateFromFile(HWND page, DialogState* state)
{
    CheckDlgButton(page, kFileIconCheck, state->display_as_icon ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kFileLink, state->link ? BST_CHECKED : BST_UNCHECKED);
    if (state->file_name[0]) {
        const std::string name = AnsiText(state->file_name);
        SetDlgItemTextA(page, kFileName, name.c_str());
        SetDlgItemTextA(page, kFileWorkingName, name.c_str());
    }
    ShowWindow(GetDlgItem(page, kFileChangeIcon), SW_HIDE);
}

// ---- Insert Control

HBITMAP g_default_control_bitmap = nullptr;

INT_PTR InsertControlNotify(HWND page, DialogState* state, const NMHDR* note)
{
    HWND list = GetDlgItem(page, kInsertControlList);
    switch (note->code) {
    case PSN_SETACTIVE:
        SetPageFlags(state, kPageControl);
        UpdateResult(page, state, kPageControl);
        return 0;
    case PSN_APPLY: {
        if (!state->control)
            return 0;
        QWROI_OLEUIINSERTOBJECT* record = state->record;
        CopyFlags(state, record);
        CLSID id = {};
        if (ClassIdFromSelection(page, kPageControl, &id))
            state->class_id = record->class_id = id;
        CopyFileName(state, page, 0);
        DeleteListBitmaps(list);
        return 0;
    }
    case PSN_RESET:
        DeleteListBitmaps(list);
        RemovePropA(page, kStateProperty);
        return 0;
    default: return 0;
    }
}

void InitInsertControl(HWND page, DialogState* state)
{
    if (!g_default_control_bitmap) {
        if (auto* record = static_cast<BitmapRecord*>(QWROI_GetBitmapInfo(32337, state->resources))) {
            RECT size = {};
            HBITMAP made = MakeBitmap(record->Dib(), &size, GetSysColor(COLOR_WINDOW));
            GlobalFree(record);
            // Once per process, though dialogs of two threads may load it at once.
            if (made && InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&g_default_control_bitmap),
                                                          made, nullptr) != nullptr)
                DeleteObject(made);
        }
    }
    FillInsertControlList(page, state->record->exclusions, state->record->exclusion_count);
    EnableWindow(GetDlgItem(page, kUnregisterButton), SendDlgItemMessageA(page, kInsertControlList, LB_GETCOUNT, 0, 0) > 0);
    UpdateResult(page, state, kPageControl);
    UpdateBrowse(page, kPageControl);
    InvalidateRect(GetParent(page), nullptr, TRUE);
    PostMessageA(GetParent(page), WM_PAINT, 0, 0);
}

void InsertControlCommand(HWND page, DialogState* state, int id, int code)
{
    switch (id) {
    case kInsertControlList:
        if (code == LBN_SELCHANGE) {
            UpdateResult(page, state, kPageControl);
            UpdateBrowse(page, kPageControl);
        } else if (code == LBN_DBLCLK) {
            PostMessageA(GetParent(page), WM_COMMAND, IDOK, 0);
        }
        break;
    case kRegisterNewButton:
        RegisterNewControl(page, state->record->exclusions, state->record->exclusion_count);
        UpdateResult(page, state, kPageControl);
        break;
    case kUnregisterButton:
        UnregisterControl(page, state->record->exclusions, state->record->exclusion_count);
        UpdateResult(page, state, kPageControl);
        break;
    case kControlBrowse: OpenBrowser(page, kPageControl); break;
    default: break;
    }
}

// ---- the page procedure

template <Page kind>
INT_PTR CALLBACK PageProcedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_INITDIALOG) {
        const auto* form = reinterpret_cast<const QWPROPSHEETPAGE*>(lparam);
        if (!form)
            return TRUE;
        SetPropA(page, kStateProperty, reinterpret_cast<HANDLE>(form->lParam));
        StateLock state(page);
        if (!state)
            return TRUE;
        LoadStrip(page, state.get());
        SetPageFlags(state.get(), kind);
        if (kind == kPageNew)
            InitCreateNew(page, state.get());
        else if (kind == kPageFile)
            InitCreateFromFile(page, state.get());
        else
            InitInsertControl(page, state.get());
        return TRUE;
    }
    if (kind == kPageControl && message == WM_DRAWITEM && wparam == static_cast<WPARAM>(kInsertControlList)) {
        DrawControlItem(page, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
    }
    if (message != WM_NOTIFY && message != WM_COMMAND)
        return FALSE;
    StateLock state(page);
    if (!state)
        return FALSE;
    if (message == WM_COMMAND) {
        const int id = LOWORD(wparam), code = HIWORD(wparam);
        if (kind == kPageNew)
            CreateNewCommand(page, state.get(), id, code);
        else if (kind == kPageFile)
            CreateFromFileCommand(page, state.get(), id, code);
        else
            InsertControlCommand(page, state.get(), id, code);
        return FALSE;
    }
    const auto* note = reinterpret_cast<const NMHDR*>(lparam);
    switch (note->code) {
    case PSN_HELP: RunHelp(state.get(), kind); return TRUE;
    case PSN_QUERYCANCEL:
        if (kind == kPageControl)
            DeleteListBitmaps(GetDlgItem(page, kInsertControlList));
        state->cancelled = 1;
        SetWindowLongA(page, 0, FALSE);
        return FALSE;
    default: break;
    }
    if (kind == kPageNew)
        CreateNewNotify(page, state.get(), note);
    else if (kind == kPageFile)
        CreateFromFileNotify(page, state.get(), note);
    else
        InsertControlNotify(page, state.get(), note);
    SetWindowLongA(page, 0, 0);  // DWL_MSGRESULT: PSNRET_NOERROR
    return FALSE;
}

/* The index of a page among those present (0 when it is not). */
UINT StartPage(const DialogState* state, int mask)
{
    const bool has_new = mask & QWROI_INSERT_PAGE_NEW, has_file = mask & QWROI_INSERT_PAGE_FILE;
    if (state->from_file)
        return has_file ? (has_new ? 1 : 0) : 0;
    if (state->control && (mask & QWROI_INSERT_PAGE_CONTROL))
        return (has_new ? 1 : 0) + (has_file ? 1 : 0);
    return 0;
}

} // namespace

} // namespace qw::ole

using namespace qw::ole;

QW_EXTERN_C long QWAPI QWROI_UIInsertObject(QWROI_OLEUIINSERTOBJECT* record)
{
    if (!record || IsBadWritePtr(record, sizeof *record))
        return kBadName;
    long code = kOkPressed;
    if (!record->file_name ||
        IsBadWritePtr(record->file_name, sizeof(wchar_t) * (record->file_name_capacity ? record->file_name_capacity : 1)))
        code = kBadName;
    if (record->file_name && (record->file_name_capacity == 0 || record->file_name_capacity > QWROI_INSERT_NAME_SIZE))
        code = kBadCapacity;
    if (record->exclusion_count && record->exclusions &&
        IsBadReadPtr(record->exclusions, sizeof(CLSID) * record->exclusion_count))
        code = kBadExclusions;
    if (code != kOkPressed)
        return code;

    HGLOBAL handle = GlobalAlloc(GHND, sizeof(DialogState));
    auto* state = handle ? static_cast<DialogState*>(GlobalLock(handle)) : nullptr;
    if (!state) {
        if (handle)
            GlobalFree(handle);
        return kNoState;
    }
    state->record = record;
    state->class_id = record->class_id;
    if (record->file_name[0])
        lstrcpynW(state->file_name, record->file_name,
                  static_cast<int>(record->file_name_capacity < QWROI_INSERT_NAME_SIZE ? record->file_name_capacity
                                                                                       : QWROI_INSERT_NAME_SIZE));
    state->create_new = record->create_new;
    state->from_file = record->from_file;
    state->control = record->control;
    state->link = record->link;
    state->display_as_icon = record->display_as_icon;
    state->new_display_as_icon = state->file_display_as_icon = record->display_as_icon;
    state->reserved = record->reserved;
    state->help = record->help;

    HMODULE core = os_open_companion(kCoreLibrary);
    state->resources = core;
    GlobalUnlock(handle);
    using SheetEntry = INT_PTR(QWAPI*)(const QWPROPSHEETHEADER*);
    auto sheet = core ? reinterpret_cast<SheetEntry>(reinterpret_cast<void*>(GetProcAddress(core, kPropertySheetEntry)))
                      : nullptr;
    // A sheet that cannot be shown is this dialog's failure: the record stays as it was, and no
    // caller takes it for a choice.
    long result = kNoState;
    if (sheet && RegisterClasses(core)) {
        const int mask = record->pages == -1 ? 7 : record->pages;
        QWPROPSHEETPAGE pages[3] = {};
        UINT count = 0;
        auto add = [&](WORD form, const char* title, DLGPROC procedure) {
            QWPROPSHEETPAGE& p = pages[count++];
            p.dwSize = sizeof p;
            p.dwFlags = PSP_USETITLE | (record->help ? PSP_HASHELP : 0);
            p.hInstance = core;
            p.pszTemplate = MAKEINTRESOURCEA(form);
            p.pszTitle = title;
            p.pfnDlgProc = procedure;
            p.lParam = reinterpret_cast<LPARAM>(handle);
        };
        if (mask & QWROI_INSERT_PAGE_NEW)
            add(kCreateNewTemplate, kCreateNewTitle, PageProcedure<kPageNew>);
        if (mask & QWROI_INSERT_PAGE_FILE)
            add(kCreateFromFileTemplate, kCreateFromFileTitle, PageProcedure<kPageFile>);
        if (mask & QWROI_INSERT_PAGE_CONTROL)
            add(kInsertControlTemplate, kInsertControlTitle, PageProcedure<kPageControl>);
        QWPROPSHEETHEADER header = {};
        header.dwSize = sizeof header;
        header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
        header.hwndParent = record->owner;
        header.hInstance = core;
        header.pszCaption = kInsertObjectCaption;
        header.nPages = count;
        header.ppsp = pages;
        bool again = false;
        do {
            // The pages lock the state around each message: it is unlocked while the sheet runs.
            if (auto* s = static_cast<DialogState*>(GlobalLock(handle))) {
                s->cancelled = 0;
                s->done = 1;
                header.nStartPage = StartPage(s, mask);
                GlobalUnlock(handle);
            }
            sheet(&header);
            if (auto* s = static_cast<DialogState*>(GlobalLock(handle))) {
                again = !s->done && !s->cancelled;
                result = s->cancelled ? kCancelled : kOkPressed;
                GlobalUnlock(handle);
            }
        } while (again);
    }
    if (auto* s = static_cast<DialogState*>(GlobalLock(handle))) {
        if (s->strip)
            DeleteObject(s->strip);
        GlobalUnlock(handle);
    }
    GlobalFree(handle);
    if (core)
        FreeLibrary(core);
    return result;
}
