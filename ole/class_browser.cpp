/* The OLE class browser: a tree view of the installed classes under three roots (insertable
 * objects, ActiveX controls, programmable objects), each class with its categories Functions,
 * Events, Properties and Class Information, filled one level per expansion from the class lists,
 * the type-information enumeration and the registry; the paste text of the selected item; and
 * qwcore's "OLE Object Browser" dialog over it. The state is process-wide: one browser at a time,
 * on the thread that owns the tree. */
#include "ole/class_browser.h"

#include <commctrl.h>
#include <mbstring.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "controls/controls.h"
#include "ole/class_lists.h"
#include "ole/messages.h"
#include "ole/ole.h"
#include "ole/runtime.h"
#include "ole/type_enumeration.h"
#include "foundation/foundation.h"
#include "foundation/companions.h"

namespace qw::ole {

namespace {

constexpr DWORD kRoot = 0x001, kMember = 0x002, kFunctions = 0x010, kEvents = 0x020, kProperties = 0x040,
                kClassInformation = 0x080, kInsertable = 0x100, kControl = 0x200, kProgrammable = 0x400,
                kPopulated = 0x1000;
constexpr DWORD kKinds = kInsertable | kControl | kProgrammable;
constexpr DWORD kCategories = kFunctions | kEvents | kProperties | kClassInformation;
constexpr int kImageFunctions = 3, kImageEvents = 4, kImageProperties = 5, kImageInformation = 6, kImageLine = 8;
constexpr int kLoaderModeBuiltIn = 0, kLoaderModeCleaned = 99;
constexpr WORD kBrowserTemplate = 32240;
constexpr int kTreeId = 3107;
constexpr long kUnsupportedLoader = -4011;
constexpr WORD kImages[] = {32331, 32330, 32332, 32334, 32333, 32335, 32338, 32339, 32340};
constexpr WORD kMaskedImage = 32341;
const char* const kExcludedMembers[] = {"GetIDsOfNames", "GetTypeInfo", "AddRef", "GetTypeInfoCount",
                                        "QueryInterface", "Invoke", "Release"};

struct ItemRecord {
    DWORD flags;
    char text[1];
};

/* What is process-wide. */
QWImageList g_images = nullptr;
bool g_loaded = false;
int g_mode = kLoaderModeCleaned;
char* g_paste = nullptr;
QWROI_BROWSE_REQUEST* g_target = nullptr;
std::string* g_filter = nullptr;

ItemRecord* MakeRecord(DWORD flags, const char* text)
{
    const size_t length = text ? strlen(text) : 0;
    auto* record = static_cast<ItemRecord*>(AllocAppMem(sizeof(ItemRecord) + length));
    if (!record)
        return nullptr;
    record->flags = flags;
    if (text)
        memcpy(record->text, text, length + 1);
    return record;
}

void FreeRecord(ItemRecord* record)
{
    void* block = record;
    FreeAppMem(&block);
}

ItemRecord* RecordOf(HWND tree, HTREEITEM item)
{
    TVITEMA form = {};
    form.mask = TVIF_PARAM | TVIF_HANDLE;
    form.hItem = item;
    if (!item || !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&form)))
        return nullptr;
    return reinterpret_cast<ItemRecord*>(form.lParam);
}

HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, const char* text, int image, ItemRecord* record,
                 bool announce_child)
{
    TVINSERTSTRUCTA form = {};
    form.hParent = parent;
    form.hInsertAfter = after;
    form.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    form.item.pszText = const_cast<char*>(text);
    form.item.iImage = form.item.iSelectedImage = image;
    form.item.cChildren = announce_child ? 1 : 0;
    form.item.lParam = reinterpret_cast<LPARAM>(record);
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&form)));
    if (!item && record)
        FreeRecord(record);
    return item;
}

HTREEITEM Child(HWND tree, HTREEITEM item)
{
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
}
HTREEITEM Next(HWND tree, HTREEITEM item)
{
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
}

void DeleteItem(HWND tree, HTREEITEM item)
{
    for (HTREEITEM c = Child(tree, item); c; c = Next(tree, c))
        DeleteItem(tree, c);
    FreeRecord(RecordOf(tree, item));
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
}

void FreeRecords(HWND tree, HTREEITEM item)
{
    for (; item; item = Next(tree, item)) {
        if (ItemRecord* record = RecordOf(tree, item)) {
            FreeRecord(record);
            TVITEMA form = {};
            form.mask = TVIF_PARAM | TVIF_HANDLE;
            form.hItem = item;
            form.lParam = 0;
            SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&form));
        }
        FreeRecords(tree, Child(tree, item));
    }
}

bool DefaultValue(HKEY key, const std::string& subkey, std::string* out)
{
    char buffer[1024];
    LONG size = sizeof buffer;
    if (RegQueryValueA(key, subkey.c_str(), buffer, &size) != ERROR_SUCCESS)
        return false;
    buffer[sizeof buffer - 1] = 0;
    *out = buffer;
    return true;
}

int CALLBACK CompareTexts(LPARAM a, LPARAM b, LPARAM)
{
    auto* x = reinterpret_cast<ItemRecord*>(a);
    auto* y = reinterpret_cast<ItemRecord*>(b);
    return _mbsicmp(reinterpret_cast<const unsigned char*>(x ? x->text : ""),
                    reinterpret_cast<const unsigned char*>(y ? y->text : ""));
}

// ---- categories and their members

struct TreeReceiver {
    HWND tree;
    HTREEITEM parent;
    DWORD flags;
    HTREEITEM last = nullptr;
};

/* The member part of a syntax line: a property from the word before its last "[" (else after its
 * last space), a function or event from after the last space before its last "(". */
std::string MemberPart(const std::string& line, bool property)
{
    if (property) {
        const size_t bracket = line.rfind('[');
        if (bracket != std::string::npos) {
            size_t end = bracket;
            while (end > 0 && line[end - 1] == ' ')
                --end;
            const size_t space = line.rfind(' ', end ? end - 1 : 0);
            return space == std::string::npos || space >= end ? line : line.substr(space + 1);
        }
        const size_t space = line.rfind(' ');
        return space == std::string::npos ? line : line.substr(space + 1);
    }
    const size_t paren = line.rfind('(');
    if (paren == std::string::npos || paren == 0)
        return line;
    const size_t space = line.rfind(' ', paren - 1);
    return space == std::string::npos ? line : line.substr(space + 1);
}

long ReceiveLine(const char* text, void* value)
{
    auto* receiver = static_cast<TreeReceiver*>(value);
    if (!text || !receiver)
        return 0;
    const std::string line = text;
    if (g_filter) {
        // A line already inserted into this category that starts with the new one stands for it.
        size_t start = 0;
        while (start <= g_filter->size()) {
            const size_t tab = g_filter->find('\t', start);
            const std::string entry = g_filter->substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            if (!entry.empty() && entry.compare(0, line.size(), line) == 0)
                return 0;
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        *g_filter += '\t';
        *g_filter += line;
    }
    ItemRecord* record = MakeRecord(receiver->flags | kMember, MemberPart(line, (receiver->flags & kProperties) != 0).c_str());
    if (!record)
        return 0;
    const int image = (receiver->flags & kFunctions) ? kImageFunctions : (receiver->flags & kEvents) ? kImageEvents
                                                                                                     : kImageProperties;
    if (HTREEITEM item = Insert(receiver->tree, receiver->parent, TVI_LAST, text, image, record, false))
        receiver->last = item;
    return 0;
}

std::string TypeLibPath(const std::string& class_id, HKEY classes)
{
    std::string library, version = "1.0";
    if (!DefaultValue(classes, class_id + "\\TypeLib", &library))
        return std::string();
    DefaultValue(classes, class_id + "\\Version", &version);
    if (version.find('.') == std::string::npos)
        version += ".0";
    GUID id = {};
    const std::wstring wide = WideText(library.c_str());
    const int major = atoi(version.c_str()), minor = atoi(version.c_str() + version.find('.') + 1);
    if (SUCCEEDED(CLSIDFromString(const_cast<LPOLESTR>(wide.c_str()), &id))) {
        for (LCID locale : {LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT, static_cast<LCID>(0), static_cast<LCID>(9)}) {
            BSTR path = nullptr;
            if (SUCCEEDED(QueryPathOfRegTypeLib(id, static_cast<WORD>(major), static_cast<WORD>(minor), locale, &path)) &&
                path) {
                const std::string answer = AnsiText(path);
                SysFreeString(path);
                return answer;
            }
        }
    }
    char key[512];
    snprintf(key, sizeof key, "TypeLib\\%s\\%s\\%i\\%s", library.c_str(), version.c_str(), 9, "win32");
    std::string path;
    DefaultValue(HKEY_CLASSES_ROOT, key, &path);
    return path;
}

void FillClassInformation(HWND tree, HTREEITEM category, DWORD flags, const std::string& class_id)
{
    const DWORD line_flags = flags & ~kPopulated;
    auto add = [&](HTREEITEM parent, const std::string& text) {
        return Insert(tree, parent, TVI_LAST, text.c_str(), kImageLine, MakeRecord(line_flags, nullptr), false);
    };
    add(category, "GUID = " + class_id);
    HKEY classes = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS)
        return;
    HKEY key = nullptr;
    if (RegOpenKeyExA(classes, class_id.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        for (DWORD index = 0;; ++index) {
            char name[256];
            DWORD length = sizeof name;
            if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            std::string value;
            if (!DefaultValue(key, name, &value))
                continue;
            const bool type_library = _stricmp(name, "TypeLib") == 0;
            std::string text = name;
            if (type_library)
                text += " - GUID";
            if (!value.empty())
                text += " = " + value;
            HTREEITEM line = add(category, text);
            if (type_library && line) {
                const std::string path = TypeLibPath(class_id, classes);
                if (!path.empty())
                    add(line, "TypeLib = " + path);
            }
            if (_stricmp(name, "Quillenworks") == 0 && line) {
                HKEY own = nullptr;
                if (RegOpenKeyExA(key, name, 0, KEY_READ, &own) == ERROR_SUCCESS) {
                    for (DWORD k = 0;; ++k) {
                        char sub[256];
                        DWORD sub_length = sizeof sub;
                        if (RegEnumKeyExA(own, k, sub, &sub_length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                            break;
                        std::string sub_value, sub_text = sub;
                        if (DefaultValue(own, sub, &sub_value) && !sub_value.empty())
                            sub_text += " = " + sub_value;
                        add(line, sub_text);
                    }
                    RegCloseKey(own);
                }
            }
        }
        RegCloseKey(key);
    }
    RegCloseKey(classes);
}

/* Fills the categories below a class node (on its expansion). */
void FillCategories(HWND tree, HTREEITEM class_node)
{
    String* names[8] = {};
    for (size_t i = 0; i < 7; ++i)
        if ((names[i] = Create<String>(CurrentApplication() ? CurrentApplication()->context : nullptr,
                                       CurrentApplication() ? CurrentApplication()->pool : nullptr)))
            names[i]->Assign(kExcludedMembers[i]);
    HTREEITEM category = Child(tree, class_node);
    while (category) {
        HTREEITEM next = Next(tree, category);
        ItemRecord* record = RecordOf(tree, category);
        if (record && (record->flags & kCategories)) {
            // The announced child is a place holder until the category is filled.
            if (record->flags & kClassInformation) {
                FillClassInformation(tree, category, record->flags, record->text);
            } else {
                std::string filter;
                g_filter = &filter;
                TreeReceiver receiver{tree, category, record->flags & ~kPopulated};
                EnumRequest request;
                request.kind = (record->flags & kFunctions) ? kEnumFunctions : (record->flags & kEvents) ? kEnumEvents
                                                                                                     : kEnumProperties;
                request.receiver = ReceiveLine;
                request.value = &receiver;
                request.exclusions = (record->flags & kFunctions) ? names : nullptr;
                EnumClassTypeInfo(record->text, &request);
                g_filter = nullptr;
            }
            if (!Child(tree, category)) {
                DeleteItem(tree, category);
            } else {
                TVSORTCB sort = {category, reinterpret_cast<PFNTVCOMPARE>(CompareTexts), 0};
                SendMessageA(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
            }
        }
        category = next;
    }
    for (String* name : names)
        if (name)
            name->Destroy(1);
}

/* Makes the categories of a class node: Class Information, and with a type library Properties,
 * Events and Functions, each put first so that the order shown is the reverse. */
void MakeCategories(HWND tree, HTREEITEM class_node, const char* class_id, DWORD kind)
{
    struct Row {
        const char* title;
        DWORD flag;
        int image;
    };
    static const Row kRows[] = {{kClassInformationTitle, kClassInformation, kImageInformation},
                                {kBrowsePropertiesTitle, kProperties, kImageProperties},
                                {kBrowseEventsTitle, kEvents, kImageEvents},
                                {kBrowseFunctionsTitle, kFunctions, kImageFunctions}};
    std::string library;
    const bool typed = DefaultValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + class_id + "\\TypeLib", &library);
    for (const Row& row : kRows) {
        if (row.flag != kClassInformation && !typed)
            continue;
        ItemRecord* record = MakeRecord(row.flag | kind | kPopulated, class_id);
        Insert(tree, class_node, TVI_FIRST, row.title, row.image, record, true);
    }
}

struct ClassScan {
    HWND tree;
    HTREEITEM root;
    DWORD kind;
};

long ClassNode(const ScanRecord& record, void* value)
{
    auto* scan = static_cast<ClassScan*>(value);
    std::string id = AnsiText(record.class_id);
    const size_t brace = id.find('}');
    if (brace != std::string::npos)
        id.erase(brace + 1);
    if (g_target && g_target->class_id[0] && _stricmp(g_target->class_id, id.c_str()) != 0)
        return 0;
    int image = scan->kind == kInsertable ? 0 : scan->kind == kControl ? 1 : 2;
    HBITMAP bitmap = nullptr;
    RECT size = {0, 0, 19, 18};
    if (auto* cached = static_cast<BitmapRecord*>(QWROI_GetBMPInfoFromRegistry(id.c_str()))) {
        bitmap = MakeBitmap(cached->Dib(), &size, RGB(192, 192, 192));
        GlobalFree(cached);
    } else {
        std::string location;
        if (DefaultValue(record.key, id + "\\ToolboxBitmap32", &location) && !location.empty()) {
            BitmapRecord* made = nullptr;
            bitmap = BitmapFromLocation(location.c_str(), &size, &made);
            if (made) {
                StoreCachedBitmap(id.c_str(), made);
                GlobalFree(made);
            }
        }
    }
    if (bitmap && g_images) {
        const int added = QWImageList_AddMasked(g_images, bitmap, RGB(192, 192, 192));
        if (added >= 0)
            image = added;
    }
    if (bitmap)
        DeleteObject(bitmap);
    ItemRecord* node = MakeRecord(scan->kind, id.c_str());
    HTREEITEM item = Insert(scan->tree, scan->root, TVI_LAST, record.name, image, node, true);
    if (item && g_target && (g_target->flags & scan->kind) && (g_target->flags & kMember) &&
        _stricmp(g_target->class_id, id.c_str()) == 0) {
        MakeCategories(scan->tree, item, id.c_str(), scan->kind);
        FillCategories(scan->tree, item);
        if (node)
            node->flags |= kPopulated;
        SendMessageA(scan->tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    }
    return 0;
}

void PopulateRoot(HWND tree, HTREEITEM root, ItemRecord* record)
{
    if (HTREEITEM placeholder = Child(tree, root))
        DeleteItem(tree, placeholder);
    const DWORD kind = record->flags & kKinds;
    ClassScan scan{tree, root, kind};
    ScanTarget target;
    target.callback = ClassNode;
    target.value = &scan;
    if (kind == kInsertable) {
        ScanClassIds(target, kScanInsertable, nullptr, 0);
        ScanOle1Servers(target, nullptr, 0);
    } else {
        ScanClassIds(target, kind == kControl ? kScanControls : kScanProgrammable, nullptr, 0);
    }
    SendMessageA(tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(root));
    record->flags = kPopulated;
    for (HTREEITEM c = Child(tree, root); c; c = Next(tree, c))
        if (ItemRecord* r = RecordOf(tree, c); r && !Child(tree, c))
            MakeCategories(tree, c, r->text, r->flags & kKinds);
}

void MakeImages(QWImageList* slot, HWND tree)
{
    *slot = QWImageList_Create(20, 19, ILC_COLOR | ILC_MASK, 12, 8);
    if (!*slot)
        return;
    HMODULE resources = os_loaded_companion("qwcore.dll");
    for (WORD id : kImages)
        if (HBITMAP b = LoadBitmapA(resources, MAKEINTRESOURCEA(id))) {
            QWImageList_Add(*slot, b, nullptr);
            DeleteObject(b);
        }
    if (HBITMAP b = LoadBitmapA(resources, MAKEINTRESOURCEA(kMaskedImage))) {
        QWImageList_AddMasked(*slot, b, RGB(255, 0, 255));
        DeleteObject(b);
    }
    if (tree)
        SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(*slot));
}

void BuiltInLoader(HWND tree, QWImageList* images, QWROI_BROWSE_REQUEST* request)
{
    g_target = nullptr;
    if (request && (request->flags & kMember) && request->class_id[0])
        g_target = request;
    MakeImages(images, tree);
    if (request)
        request->images = *images;
    if (request && request->class_id[0]) {
        // One class alone, opened with its categories filled.
        std::string name;
        DefaultValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + request->class_id, &name);
        lstrcpynA(request->display_name, name.c_str(), sizeof request->display_name);
        const DWORD kind = (request->flags & kInsertable) ? kInsertable : kControl;
        ItemRecord* node = MakeRecord(kind | kMember, request->class_id);
        HTREEITEM item = Insert(tree, TVI_ROOT, TVI_LAST, name.c_str(), kind == kInsertable ? 0 : 1, node, true);
        if (item) {
            MakeCategories(tree, item, request->class_id, kind);
            FillCategories(tree, item);
            if (node)
                node->flags |= kPopulated;
            SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
            for (HTREEITEM c = Child(tree, item); c; c = Next(tree, c))
                SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(c));
            SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
            SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
        }
        g_target = nullptr;
    } else {
        const DWORD wanted = request ? static_cast<DWORD>(request->flags) : kKinds;
        struct Root {
            DWORD kind;
            const char* title;
            int image;
        };
        static const Root kRoots[] = {{kInsertable, kInsertableRoot, 0}, {kControl, kControlsRoot, 1},
                                      {kProgrammable, kProgrammableRoot, 2}};
        for (const Root& root : kRoots)
            if (wanted & root.kind)
                Insert(tree, TVI_ROOT, TVI_LAST, root.title, root.image, MakeRecord(root.kind | kRoot, nullptr), true);
    }
    if (!SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0))
        if (HTREEITEM first = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)))
            SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
}

// ---- the paste text

std::string PasteText(HWND tree, HTREEITEM item, const ItemRecord* record, const std::string& item_text)
{
    const DWORD f = record->flags & 0xFFF;
    const char* prefix = (f & kInsertable) ? kPasteObjectControl : (f & kControl) ? kPasteCustomControl
                         : (f & kProgrammable)                    ? kPasteOleObject
                                                                  : "";
    std::string suffix = (f & (kRoot | kEvents | kProgrammable)) ? "" : kPasteObjectSuffix;
    if ((f & kMember) && !(f & kClassInformation) && !item_text.empty()) {
        suffix += ".";
        const std::string& line = item_text;
        size_t from = 0;
        bool named = true;
        if (f & kProperties) {
            const size_t bracket = line.find('[');
            if (bracket != std::string::npos) {
                size_t end = bracket;
                while (end > 0 && line[end - 1] == ' ')
                    --end;
                size_t word = end;
                while (word > 0 && line[word - 1] != ' ')
                    --word;
                from = word > 0 ? word - 1 : 0;
            } else {
                const size_t space = line.rfind(' ');
                if (space == std::string::npos)
                    named = false;
                else
                    from = space;
            }
        } else {
            const size_t paren = line.find('(');
            const size_t space = paren == std::string::npos || paren == 0 ? std::string::npos : line.rfind(' ', paren - 1);
            from = space == std::string::npos ? 0 : space;
        }
        std::string name = named ? line.substr(from) : std::string();
        const size_t first = name.find_first_not_of(' ');
        name = first == std::string::npos ? std::string() : name.substr(first);
        return std::string(prefix) + suffix + name;
    }
    if (f == kInsertable || f == kControl || f == kProgrammable) {
        char value[80] = {};
        LONG size = sizeof value;
        if (RegQueryValueA(HKEY_CLASSES_ROOT,
                           (std::string("CLSID\\") + record->text + "\\VersionIndependentProgID").c_str(), value,
                           &size) == ERROR_SUCCESS &&
            value[0])
            return value;
        CLSID id = {};
        LPOLESTR prog_id = nullptr;
        const std::wstring wide = WideText(record->text);
        if (SUCCEEDED(CLSIDFromString(const_cast<LPOLESTR>(wide.c_str()), &id)) &&
            SUCCEEDED(ProgIDFromCLSID(id, &prog_id)) && prog_id) {
            std::string answer = AnsiText(prog_id);
            CoTaskMemFree(prog_id);
            if (answer.size() > 40)
                answer.resize(40);
            if (!answer.empty())
                return answer;
        }
        return kPasteProgId;
    }
    (void)tree;
    (void)item;
    return std::string(prefix) + suffix;
}

INT_PTR CALLBACK BrowserProcedure(HWND dialog, UINT message, WPARAM, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        QWROI_FindListLoadTree(GetDlgItem(dialog, kTreeId), nullptr, 0, reinterpret_cast<QWROI_BROWSE_REQUEST*>(lparam));
        return TRUE;
    case WM_NOTIFY: {
        auto* note = reinterpret_cast<NMHDR*>(lparam);
        if (note && note->code == TVN_ITEMEXPANDINGA)
            QWROI_TreeViewExpand(note->hwndFrom, 0, reinterpret_cast<NMTREEVIEWA*>(lparam));
        return FALSE;
    }
    case WM_DESTROY: QWROI_TreeViewCleanup(GetDlgItem(dialog, kTreeId), 0); return FALSE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK BrowserDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return BrowserProcedure(dialog, message, wparam, lparam);
}

} // namespace

long ShowObjectBrowser(HWND owner, long flags, const char* class_id)
{
    QWROI_BROWSE_REQUEST request = {};
    request.flags = flags;
    if (class_id)
        lstrcpynA(request.class_id, class_id, sizeof request.class_id);
    HMODULE resources = os_loaded_companion("qwcore.dll");
    return static_cast<long>(DialogBoxParamA(resources, MAKEINTRESOURCEA(kBrowserTemplate), owner, BrowserDialog,
                                             reinterpret_cast<LPARAM>(&request)));
}

} // namespace qw::ole

using namespace qw::ole;

QW_EXTERN_C long QWAPI QWROI_FindListLoadTree(HWND tree, HWND second, long selector, QWROI_BROWSE_REQUEST* request)
{
    if (tree)
        SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    if (!CurrentApplication()) {
        const long failure = QWROI_Init();
        if (failure)
            return failure;
    }
    if (selector)
        return static_cast<long>((static_cast<unsigned long>(kUnsupportedLoader) << 16) | 0xFF9D);
    if (g_images) {
        QWImageList_Destroy(g_images);
        g_images = nullptr;
    }
    g_loaded = false;
    BuiltInLoader(tree, &g_images, request);
    g_mode = kLoaderModeBuiltIn;
    g_loaded = true;
    if (second)
        SendMessageA(second, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    return 0;
}

QW_EXTERN_C long QWAPI QWROI_TreeViewExpand(HWND tree, long, NMTREEVIEWA* note)
{
    if (!g_loaded || !note)
        return 0;
    HTREEITEM item = note->itemNew.hItem;
    auto* record = reinterpret_cast<ItemRecord*>(note->itemNew.lParam);
    if (!record)
        record = RecordOf(tree, item);
    if (note->action == TVE_EXPAND && record && !(record->flags & kPopulated) && g_mode == kLoaderModeBuiltIn) {
        HCURSOR saved = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        if (record->flags & kRoot)
            PopulateRoot(tree, item, record);
        else
            FillCategories(tree, item);
        record->flags |= kPopulated;
        SetCursor(saved);
    }
    return static_cast<long>(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
}

QW_EXTERN_C char* QWAPI QWROI_TreeViewGetPasteText(HWND tree, long)
{
    QWROI_TreeViewFreePasteText();
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    char text[256] = {};
    TVITEMA form = {};
    form.mask = TVIF_TEXT | TVIF_PARAM | TVIF_HANDLE;
    form.hItem = item;
    form.pszText = text;
    form.cchTextMax = sizeof text;
    if (!item || !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&form)))
        return nullptr;
    auto* record = reinterpret_cast<ItemRecord*>(form.lParam);
    if (g_mode != kLoaderModeBuiltIn || !record)
        return nullptr;
    const std::string paste = PasteText(tree, item, record, text);
    g_paste = static_cast<char*>(AllocAppMem(paste.size() + 1));
    if (g_paste)
        memcpy(g_paste, paste.c_str(), paste.size() + 1);
    return g_paste;
}

QW_EXTERN_C void QWAPI QWROI_TreeViewFreePasteText(void)
{
    if (!g_paste)
        return;
    void* block = g_paste;
    FreeAppMem(&block);
    g_paste = nullptr;
}

QW_EXTERN_C long QWAPI QWROI_TreeViewCleanup(HWND tree, long)
{
    if (tree)
        FreeRecords(tree, reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
    g_mode = kLoaderModeCleaned;
    if (g_images) {
        if (tree)
            SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
        QWImageList_Destroy(g_images);
        g_images = nullptr;
    }
    QWROI_TreeViewFreePasteText();
    return 0;
}

QW_EXTERN_C long QWAPI QWROI_TreeViewPrintIt(long, long) { return 0; }
