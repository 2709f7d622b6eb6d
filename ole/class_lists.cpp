/* The installed OLE classes as the Insert Object dialog and the class browser list them: the
 * CLSID scan by category subkey, the OLE 1 server scan, the entries of the Create New and Insert
 * Control lists, the control bitmaps (resources, "file,id" locations, the per-user cache),
 * the registration commands of the Insert Control page and the class-id collector. Registry and
 * file failures skip the class concerned; only a negative callback answer stops a scan. */
#include "ole/class_lists.h"

#include <commdlg.h>
#include <winver.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/services.h"
#include "foundation/companions.h"
#include "ole/messages.h"
#include "ole/ole.h"
#include "ole/runtime.h"
#include "foundation/foundation.h"

namespace qw::ole {

namespace {

constexpr char kControlKey[] = "\\Control";
constexpr char kInsertableKey[] = "\\Insertable";
constexpr char kProgrammableKey[] = "\\Programmable";
constexpr char kLocalServerKey[] = "\\LocalServer32";
constexpr char kInprocServerKey[] = "\\InProcServer32";
constexpr char kNotInsertableKey[] = "\\NotInsertable";
constexpr char kOle1ServerKey[] = "\\protocol\\StdFileEditing\\server";
constexpr char kToolboxBitmapKey[] = "\\ToolboxBitmap32";
constexpr char kAutomationSwitch[] = "/automation";
constexpr int kClassIdTextLength = 39;
constexpr int kDefaultControlBitmap = 32337;
constexpr int kControlBitmapWidth = 21;
constexpr int kControlTextIndent = 23;
constexpr int kMaxItemHeight = 45;
constexpr int kVersionMajor = 9, kVersionMinor = 0;

class WaitCursor {
public:
    WaitCursor() : saved_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(saved_); }

private:
    HCURSOR saved_;
};

/* The default value of a key's subkey (RegQueryValueA); false when the subkey is missing. */
bool DefaultValue(HKEY key, const std::string& subkey, std::string* out)
{
    char buffer[1024];
    LONG size = sizeof buffer;
    if (RegQueryValueA(key, subkey.c_str(), buffer, &size) != ERROR_SUCCESS)
        return false;
    buffer[sizeof buffer - 1] = 0;
    if (out)
        *out = buffer;
    return true;
}

bool HasSubkey(HKEY key, const std::string& subkey)
{
    HKEY child = nullptr;
    if (RegOpenKeyExA(key, subkey.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS)
        return false;
    RegCloseKey(child);
    return true;
}

bool Excluded(const CLSID& id, const CLSID* excluded, unsigned long count)
{
    for (unsigned long i = 0; excluded && i < count; ++i)
        if (IsEqualCLSID(id, excluded[i]))
            return true;
    return false;
}

/* A programmable class without the subkey: a local server started with "/automation". */
bool AutomationServer(HKEY classes, const std::string& name)
{
    std::string own, server;
    if (HasSubkey(classes, name + kInsertableKey) || !DefaultValue(classes, name, &own) || own.empty() ||
        !DefaultValue(classes, name + kLocalServerKey, &server))
        return false;
    for (size_t at = server.find('/'); at != std::string::npos; at = server.find('/', at + 1))
        if (_strnicmp(server.c_str() + at, kAutomationSwitch, sizeof kAutomationSwitch - 1) == 0)
            return true;
    return false;
}

const char* CategoryKey(int kind)
{
    switch (kind) {
    case kScanControls: return kControlKey;
    case kScanInsertable: return kInsertableKey;
    case kScanProgrammable: return kProgrammableKey;
    default: return nullptr;
    }
}

void GrowExtent(HWND list, const char* text, int length, int extra)
{
    HDC dc = GetDC(list);
    HGDIOBJ font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
    SIZE size = {};
    TEXTMETRICA metrics = {};
    GetTextExtentPoint32A(dc, text, length, &size);
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, font);
    ReleaseDC(list, dc);
    const LONG width = size.cx + metrics.tmAveCharWidth + extra;
    if (SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0) < width)
        SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(width), 0);
}

/* The module of the layer's resources: qwcore, also when this code is linked into a program
 * that loaded qwcore beside it. */
HMODULE ThisModule()
{
    if (HMODULE core = os_loaded_companion("qwcore.dll"))
        return core;
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

} // namespace

// ---- the class-id collector

bool ClassIdIterator::Init(long capacity)
{
    if (capacity <= 0)
        capacity = kStep;
    ids_ = static_cast<CLSID*>(AllocAppMem(sizeof(CLSID) * static_cast<size_t>(capacity)));
    capacity_ = ids_ ? capacity : 0;
    count_ = 0;
    return ids_ != nullptr;
}

ClassIdIterator::~ClassIdIterator()
{
    void* block = ids_;
    FreeAppMem(&block);
    ids_ = nullptr;
    capacity_ = count_ = 0;
}

long ClassIdIterator::Append(const CLSID& id)
{
    if (count_ >= capacity_) {
        const long grown = capacity_ + kStep;
        auto* bigger = static_cast<CLSID*>(AllocAppMem(sizeof(CLSID) * static_cast<size_t>(grown)));
        if (!bigger)
            return -1;
        if (ids_)
            memcpy(bigger, ids_, sizeof(CLSID) * static_cast<size_t>(count_));
        void* old = ids_;
        FreeAppMem(&old);
        ids_ = bigger;
        capacity_ = grown;
    }
    ids_[count_++] = id;
    return 0;
}

// ---- the scans

bool ServerFileExists(std::string value)
{
    while (!value.empty()) {
        OS_OPENFILE_RECORD record = {};
        if (osOpenFile(value.c_str(), &record, OS_OF_EXIST) != -1)
            return true;
        const size_t blank = value.find_last_of(' ');
        if (blank == std::string::npos)
            return false;
        value.erase(blank);
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
    }
    return false;
}

long ScanClassIds(const ScanTarget& target, int kind, const CLSID* excluded, unsigned long excluded_count,
                  ClassIdIterator* iterator)
{
    const char* category = CategoryKey(kind);
    if (!category)
        return -1;
    WaitCursor wait;
    HKEY classes = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS)
        return 0;
    if (kind != kScanInsertable && target.list)
        SendMessageA(target.list, LB_RESETCONTENT, 0, 0);
    long largest = 0;
    for (DWORD index = 0;; ++index) {
        char name[kClassIdTextLength + 1];
        DWORD length = sizeof name;
        const LONG r = RegEnumKeyExA(classes, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_MORE_DATA)
            continue;
        if (r != ERROR_SUCCESS)
            break;
        const std::string id = name;
        if (!DefaultValue(classes, id + category, nullptr) &&
            (kind != kScanProgrammable || !AutomationServer(classes, id)))
            continue;
        std::string title, server;
        if (!DefaultValue(classes, id, &title))
            continue;
        if (!DefaultValue(classes, id + kLocalServerKey, &server) && !DefaultValue(classes, id + kInprocServerKey, &server))
            continue;
        if (!ServerFileExists(server))
            continue;
        const std::wstring wide_id = WideText(id.c_str());
        if (excluded_count || iterator) {
            CLSID clsid = {};
            if (FAILED(CLSIDFromString(const_cast<LPOLESTR>(wide_id.c_str()), &clsid)))
                continue;
            if (Excluded(clsid, excluded, excluded_count))
                continue;
            if (iterator)
                iterator->Append(clsid);
        }
        const std::wstring wide_server = WideText(server.c_str());
        ScanRecord record;
        record.category_key = category;
        record.name = title.c_str();
        record.server = wide_server.c_str();
        record.class_id = wide_id.c_str();
        record.key = classes;
        record.list = target.list;
        const long answer = target.callback ? target.callback(record, target.value) : 0;
        if (answer > largest)
            largest = answer;
        if (answer < 0)
            break;
    }
    RegCloseKey(classes);
    return largest;
}

void ScanOle1Servers(const ScanTarget& target, const CLSID* excluded, unsigned long excluded_count,
                     ClassIdIterator* iterator)
{
    HKEY root = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, nullptr, 0, KEY_READ, &root) != ERROR_SUCCESS)
        return;
    if (target.list)
        SendMessageA(target.list, LB_RESETCONTENT, 0, 0);
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        const LONG r = RegEnumKeyExA(root, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_MORE_DATA)
            continue;
        if (r != ERROR_SUCCESS)
            break;
        const std::string key = name;
        std::string title;
        if (HasSubkey(root, key + kNotInsertableKey) || !DefaultValue(root, key + kOle1ServerKey, nullptr) ||
            !DefaultValue(root, key, &title))
            continue;
        CLSID clsid = {};
        const std::wstring wide_key = WideText(key.c_str());
        if (FAILED(CLSIDFromProgID(wide_key.c_str(), &clsid)) || IsEqualCLSID(clsid, CLSID_NULL) ||
            Excluded(clsid, excluded, excluded_count))
            continue;
        LPOLESTR text = nullptr;
        if (FAILED(StringFromCLSID(clsid, &text)) || !text)
            continue;
        if (iterator)
            iterator->Append(clsid);
        ScanRecord record;
        record.category_key = "";
        record.name = title.c_str();
        record.server = L"";
        record.class_id = text;
        record.key = root;
        record.list = target.list;
        if (target.callback)
            target.callback(record, target.value);
        CoTaskMemFree(text);
    }
    RegCloseKey(root);
}

// ---- the list entries

std::string ListItemText(HWND list, LRESULT index)
{
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR || length < 0)
        return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    if (SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data())) == LB_ERR)
        return std::string();
    text.resize(strlen(text.c_str()));
    return text;
}

std::string EntryField(const std::string& entry, int field)
{
    size_t start = 0;
    for (int i = 0; i < field; ++i) {
        const size_t tab = entry.find('\t', start);
        if (tab == std::string::npos)
            return std::string();
        start = tab + 1;
    }
    const size_t end = entry.find('\t', start);
    return entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

long CreateNewCallback(const ScanRecord& record, void*)
{
    if (!record.list)
        return 0;
    std::string item = std::string(record.name) + '\t';
    if (SendMessageA(record.list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item.c_str())) !=
        LB_ERR)
        return 0;
    item += AnsiText(record.class_id);
    SendMessageA(record.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    GrowExtent(record.list, record.name, lstrlenA(record.name), 0);
    return 0;
}

long InsertControlCallback(const ScanRecord& record, void*)
{
    if (!record.list)
        return 0;
    const std::string name = record.name;
    if (SendMessageA(record.list, LB_FINDSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>((name + '\t').c_str())) != LB_ERR)
        return 0;
    const std::string id = AnsiText(record.class_id);
    HBITMAP bitmap = nullptr;
    std::string location;
    RECT size = {};
    if (auto* cached = static_cast<BitmapRecord*>(QWROI_GetBMPInfoFromRegistry(id.c_str()))) {
        bitmap = MakeBitmap(cached->Dib(), &size, GetSysColor(COLOR_WINDOW));
        GlobalFree(cached);
    } else {
        DefaultValue(record.key, id + kToolboxBitmapKey, &location);
    }
    const std::string item = name + '\t' + id + '\t' + AnsiText(record.server) + '\t' + location;
    const LRESULT index = SendMessageA(record.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    if (!location.empty()) {
        BitmapRecord* made = nullptr;
        bitmap = BitmapFromLocation(location.c_str(), &size, &made);
        if (made) {
            StoreCachedBitmap(id.c_str(), made);
            GlobalFree(made);
        }
    }
    if (bitmap) {
        if (index >= 0)
            SendMessageA(record.list, LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(bitmap));
        else
            DeleteObject(bitmap);
    }
    BITMAP info = {};
    if (bitmap && GetObjectA(bitmap, sizeof info, &info))
        return info.bmHeight + 3;
    return 3;
}

void FillCreateNewList(HWND page, const CLSID* excluded, unsigned long excluded_count)
{
    ScanTarget target;
    target.list = GetDlgItem(page, kCreateNewList);
    target.callback = CreateNewCallback;
    ScanOle1Servers(target, excluded, excluded_count);
    ScanClassIds(target, kScanInsertable, excluded, excluded_count);
}

void FillInsertControlList(HWND page, const CLSID* excluded, unsigned long excluded_count)
{
    ScanTarget target;
    target.list = GetDlgItem(page, kInsertControlList);
    target.callback = InsertControlCallback;
    // Refilling: the bitmaps of the old items go with them.
    const LRESULT count = SendMessageA(target.list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT data = SendMessageA(target.list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data && data != LB_ERR)
            DeleteObject(reinterpret_cast<HBITMAP>(data));
    }
    const long height = ScanClassIds(target, kScanControls, excluded, excluded_count);
    if (height > 0)
        SendMessageA(target.list, LB_SETITEMHEIGHT, 0, height < kMaxItemHeight ? height : kMaxItemHeight);
}

void DrawControlItem(HWND page, const DRAWITEMSTRUCT* item)
{
    if (!item || static_cast<int>(item->itemID) < 0)
        return;
    HWND list = item->hwndItem ? item->hwndItem : GetDlgItem(page, kInsertControlList);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    const std::string name = EntryField(ListItemText(list, item->itemID), 0);
    HDC dc = item->hDC;
    const COLORREF old_back = SetBkColor(dc, back);
    const COLORREF old_fore = SetTextColor(dc, fore);
    ExtTextOutA(dc, item->rcItem.left + 2 + kControlTextIndent, item->rcItem.top + 1, ETO_CLIPPED | ETO_OPAQUE,
                &item->rcItem, name.c_str(), static_cast<UINT>(name.size()), nullptr);
    SetBkColor(dc, old_back);
    SetTextColor(dc, old_fore);
    if (HBITMAP bitmap = reinterpret_cast<HBITMAP>(item->itemData)) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(dc, item->rcItem.left + 2, item->rcItem.top + 2, kControlBitmapWidth,
               item->rcItem.bottom - item->rcItem.top, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    GrowExtent(list, name.c_str(), static_cast<int>(name.size()), kControlTextIndent);
}

bool SelectedClassIdText(HWND page, bool control_page, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return false;
    buffer[0] = 0;
    HWND list = GetDlgItem(page, control_page ? kInsertControlList : kCreateNewList);
    const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (!list || selected == LB_ERR)
        return false;
    const std::string entry = ListItemText(list, selected);
    if (entry.empty())
        return false;
    const std::string id = EntryField(entry, 1);
    lstrcpynA(buffer, id.c_str(), size);
    return true;
}

// ---- bitmaps

DWORD PackedDibSize(const BITMAPINFOHEADER* header)
{
    // Cached bitmaps come from the user's registry: a header no DIB of ours can have is refused
    // before its sizes are trusted (callers compare the answer with the bytes they hold).
    const WORD bits = header->biBitCount;
    if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biSize > 1024 || header->biClrUsed > 256 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) || header->biWidth <= 0 ||
        header->biWidth > 4096 || header->biHeight == 0 || header->biHeight > 4096 || header->biHeight < -4096 ||
        header->biSizeImage > 64u * 1024 * 1024)
        return MAXDWORD;
    DWORD colours = header->biClrUsed;
    if (!colours && header->biBitCount != 24 && header->biBitCount <= 16)
        colours = 1u << header->biBitCount;
    DWORD image = header->biSizeImage;
    if (!image)
        image = ((static_cast<DWORD>(header->biWidth) * header->biBitCount + 31) / 32) * 4 *
                static_cast<DWORD>(header->biHeight < 0 ? -header->biHeight : header->biHeight);
    return header->biSize + colours * 4 + image;
}

HBITMAP MakeBitmap(const BITMAPINFOHEADER* dib, RECT* size, COLORREF background)
{
    if (!dib)
        return nullptr;
    DWORD colours = dib->biClrUsed ? dib->biClrUsed : (dib->biBitCount <= 16 ? 1u << dib->biBitCount : 0);
    if (colours > 256)
        colours = 16;
    const BYTE* bits = reinterpret_cast<const BYTE*>(dib) + sizeof(BITMAPINFOHEADER) + colours * 4;
    std::vector<BYTE> copy(sizeof(BITMAPINFOHEADER) + colours * 4);
    memcpy(copy.data(), dib, copy.size());
    const DWORD entry = static_cast<DWORD>(bits[0]) / 16;
    if (entry < colours) {
        auto* table = reinterpret_cast<RGBQUAD*>(copy.data() + sizeof(BITMAPINFOHEADER));
        table[entry].rgbRed = GetRValue(background);
        table[entry].rgbGreen = GetGValue(background);
        table[entry].rgbBlue = GetBValue(background);
        table[entry].rgbReserved = 0;
    }
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, dib, CBM_INIT, bits, reinterpret_cast<BITMAPINFO*>(copy.data()),
                                    DIB_RGB_COLORS);
    const LONG width = dib->biWidth, height = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
    if (bitmap && size) {
        if (size->left == 0 && size->right == 0) {
            *size = {0, 0, width, height};
        } else {
            const LONG w = size->right - size->left + 1, h = size->bottom - size->top + 1;
            if (w * h != width * height) {
                HBITMAP fitted = CreateCompatibleBitmap(screen, w, h);
                HDC to = CreateCompatibleDC(screen), from = CreateCompatibleDC(screen);
                HGDIOBJ old_to = SelectObject(to, fitted), old_from = SelectObject(from, bitmap);
                if (width > w || height > h) {
                    SetStretchBltMode(to, COLORONCOLOR);
                    StretchBlt(to, 0, 0, w, h, from, 0, 0, width, height, SRCCOPY);
                } else {
                    RECT all = {0, 0, w, h};
                    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
                    FillRect(to, &all, grey);
                    DeleteObject(grey);
                    BitBlt(to, (w - width) / 2, (h - height) / 2, width, height, from, 0, 0, SRCCOPY);
                }
                SelectObject(to, old_to);
                SelectObject(from, old_from);
                DeleteDC(to);
                DeleteDC(from);
                DeleteObject(bitmap);
                bitmap = fitted;
            }
        }
    }
    ReleaseDC(nullptr, screen);
    return bitmap;
}

HBITMAP BitmapFromLocation(const char* location, RECT* size, BitmapRecord** record)
{
    if (record)
        *record = nullptr;
    if (!location)
        return nullptr;
    const std::string text = location;
    const size_t comma = text.find(',');
    const std::string file = text.substr(0, comma);
    const int id = comma == std::string::npos ? 0 : atoi(text.c_str() + comma + 1);
    HMODULE library = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!library)
        return nullptr;
    auto* made = static_cast<BitmapRecord*>(QWROI_GetBitmapInfo(id, library));
    HBITMAP bitmap = made ? MakeBitmap(made->Dib(), size, GetSysColor(COLOR_WINDOW)) : nullptr;
    FreeLibrary(library);
    if (record)
        *record = made;
    else if (made)
        GlobalFree(made);
    return bitmap;
}

std::string BitmapCacheKey(const char* class_id)
{
    char version[16];
    snprintf(version, sizeof version, kBitmapCacheVersion, kVersionMajor, kVersionMinor);
    return std::string(kBitmapCacheRoot) + version + kBitmapCacheFolder + (class_id ? class_id : "");
}

LONG StoreCachedBitmap(const char* class_id, const BitmapRecord* record)
{
    if (!class_id || !record)
        return ERROR_INVALID_PARAMETER;
    HKEY key = nullptr;
    LONG r = RegCreateKeyExA(HKEY_CURRENT_USER, BitmapCacheKey(class_id).c_str(), 0,
                             const_cast<char*>(kBitmapCacheClass), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr);
    if (r != ERROR_SUCCESS)
        return r;
    r = RegSetValueExA(key, kBitmapCacheValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(record + 1), record->size);
    RegCloseKey(key);
    return r;
}

// ---- registration of control libraries

namespace {

void ShowRegistrationError(const std::string& subject, const char* text, const char* caption)
{
    std::string message = subject + text;
    if (message.size() > 295)
        message.resize(295);
    MessageBoxA(nullptr, message.c_str(), caption, MB_TASKMODAL);
}

void EnableUnregister(HWND page)
{
    HWND list = GetDlgItem(page, kInsertControlList);
    EnableWindow(GetDlgItem(page, kUnregisterButton), SendMessageA(list, LB_GETCOUNT, 0, 0) > 0);
}

void Refill(HWND page, const CLSID* excluded, unsigned long excluded_count)
{
    HWND list = GetDlgItem(page, kInsertControlList);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    FillInsertControlList(page, excluded, excluded_count);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    EnableUnregister(page);
}

using RegistrationEntry = HRESULT(STDAPICALLTYPE*)();

} // namespace

void RegisterNewControl(HWND page, const CLSID* excluded, unsigned long excluded_count)
{
    for (;;) {
        char path[MAX_PATH] = {};
        if (!OpenFileDialog(GetParent(page), path, nullptr, sizeof path, kControlFilter, OFN_FILEMUSTEXIST))
            return;
        std::string subject = path;
        const BOOL declared = QWROI_SupportsSelfRegister(path);
        HMODULE library = LoadLibraryExA(path, nullptr, 0);
        if (!library) {
            ShowRegistrationError(subject, kLoadFailed, kRegisterCaption);
            return;
        }
        const char* error = nullptr;
        bool done = false;
        auto entry = reinterpret_cast<RegistrationEntry>(reinterpret_cast<void*>(GetProcAddress(library, "DllRegisterServer")));
        if (!entry) {
            error = declared ? kNoRegisterEntry : kNoSelfRegister;
        } else {
            bool go = declared != FALSE;
            if (!go)
                go = MessageBoxA(nullptr, (subject + kRegisterAsk).c_str(), kRegisterCaption,
                                 MB_TASKMODAL | MB_OKCANCEL) == IDOK;
            if (go) {
                const HRESULT hr = entry();
                if (FAILED(hr)) {
                    char scode[32];
                    snprintf(scode, sizeof scode, kScodeSuffix, static_cast<int>(hr));
                    subject += scode;
                    error = kRegisterFailed;
                } else {
                    Refill(page, excluded, excluded_count);
                    done = true;
                }
            }
        }
        FreeLibrary(library);
        if (error)
            ShowRegistrationError(subject, error, kRegisterCaption);
        if (done)
            return;
    }
}

void UnregisterControl(HWND page, const CLSID* excluded, unsigned long excluded_count)
{
    HWND list = GetDlgItem(page, kInsertControlList);
    const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0 || selected == LB_ERR)
        return;
    const std::string entry = ListItemText(list, selected);
    const std::string name = EntryField(entry, 0), path = EntryField(entry, 2);
    const BOOL declared = QWROI_SupportsSelfRegister(path.c_str());
    HMODULE library = LoadLibraryExA(path.c_str(), nullptr, 0);
    if (!library) {
        ShowRegistrationError(name, kLoadFailed, kUnregisterCaption);
        return;
    }
    const char* error = nullptr;
    auto unregister =
        reinterpret_cast<RegistrationEntry>(reinterpret_cast<void*>(GetProcAddress(library, "DllUnregisterServer")));
    if (!unregister)
        error = declared ? kNoUnregisterEntry : kNoSelfUnregister;
    else if (FAILED(unregister()))
        error = kUnregisterFailed;
    else
        Refill(page, excluded, excluded_count);
    FreeLibrary(library);
    if (error)
        ShowRegistrationError(name, error, kUnregisterCaption);
}

bool OpenFileDialog(HWND owner, char* path, const char* directory, DWORD size, const char* filter, DWORD flags)
{
    if (!path || !size)
        return false;
    std::string filters = filter ? filter : "";
    if (!filters.empty()) {
        const char separator = filters.back();
        for (char& c : filters)
            if (c == separator)
                c = '\0';
    }
    OPENFILENAMEA record = {};
    record.lStructSize = OS_OPENFILENAME_SIZE;
    record.hwndOwner = owner;
    record.hInstance = ThisModule();
    record.lpstrFilter = filters.empty() ? nullptr : filters.c_str();
    record.lpstrFile = path;
    record.nMaxFile = size;
    record.lpstrInitialDir = directory;
    record.lpstrTitle = kBrowseTitle;
    record.Flags = OFN_HIDEREADONLY | flags;
    return osFileGetOpenFileName(&record) != 0;
}

} // namespace qw::ole

using namespace qw::ole;

QW_EXTERN_C void* QWAPI QWROI_GetBMPInfoFromRegistry(const char* class_id)
{
    if (!class_id)
        return nullptr;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, BitmapCacheKey(class_id).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    DWORD type = 0, size = 0;
    void* answer = nullptr;
    if (RegQueryValueExA(key, kBitmapCacheValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_BINARY && size >= sizeof(BITMAPINFOHEADER)) {
        auto* record = static_cast<BitmapRecord*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(DWORD) + size));
        if (record && RegQueryValueExA(key, kBitmapCacheValue, nullptr, &type, reinterpret_cast<BYTE*>(record + 1),
                                       &size) == ERROR_SUCCESS &&
            record->Dib()->biSize >= sizeof(BITMAPINFOHEADER) && PackedDibSize(record->Dib()) <= size) {
            record->size = size;
            answer = record;
        } else if (record) {
            GlobalFree(record);
        }
    }
    RegCloseKey(key);
    return answer;
}

QW_EXTERN_C void* QWAPI QWROI_GetBitmapInfo(int resource, HMODULE module)
{
    HMODULE self = ThisModule();
    const BITMAPINFOHEADER* header = nullptr;
    DWORD available = 0;
    auto lock = [&](HMODULE from, int id) {
        HRSRC found = from ? FindResourceA(from, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_BITMAP)) : nullptr;
        HGLOBAL loaded = found ? LoadResource(from, found) : nullptr;
        header = loaded ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
        available = header ? SizeofResource(from, found) : 0;
        return header != nullptr;
    };
    if (!lock(module ? module : self, resource) && !lock(self, kDefaultControlBitmap))
        return nullptr;
    if (available < sizeof(BITMAPINFOHEADER))
        return nullptr;
    const DWORD size = PackedDibSize(header);
    if (size > available)  // a resource shorter than its header says: never read beyond it
        return nullptr;
    auto* record = static_cast<BitmapRecord*>(GlobalAlloc(GMEM_FIXED, sizeof(DWORD) + size));
    if (!record)
        return nullptr;
    record->size = size;
    memcpy(record + 1, header, size);
    return record;
}

QW_EXTERN_C BOOL QWAPI QWROI_SupportsSelfRegister(const char* path)
{
    if (!path)
        return FALSE;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (!size)
        return FALSE;
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoA(path, 0, size, data.data()))
        return FALSE;
    WORD* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
        length < 4 || !translation)
        return FALSE;
    char query[64];
    snprintf(query, sizeof query, "\\StringFileInfo\\%04hX%04hX\\OLESelfRegister", translation[0], translation[1]);
    void* value = nullptr;
    return VerQueryValueA(data.data(), query, &value, &length) ? TRUE : FALSE;
}
