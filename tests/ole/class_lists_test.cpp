// The installed classes as the dialogs list them, over classes this fixture registers in the test
// prefix (and removes again): controls (one with a toolbox bitmap in qwcore, one of the same name,
// one whose server is gone), an insertable class, a programmable one found by its "/automation"
// server switch, and an OLE 1 server. The scans are checked by the classes they hand on, the
// page lists by their entries; then the bitmaps (resource records, fitting, the per-user cache),
// the self-registration test, the registration command and the class-id collector. The stand-in
// control (standins/oleservers) is listed as its own registration put it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "foundation/files/dialogs.h"
#include "ole/class_lists.h"
#include "ole/ole.h"
#include "standins/com/registration.h"
#include "standins/oleservers/oleservers.h"
#include "tests/ole/browser_tree.h"
#include "tests/support/dialog_watchdog.h"

using namespace qw::ole;

namespace {

constexpr char kControlA[] = "{6A1C0001-2222-4B4B-8000-000000000001}";
constexpr char kControlTwin[] = "{6A1C0002-2222-4B4B-8000-000000000001}";
constexpr char kControlGone[] = "{6A1C0003-2222-4B4B-8000-000000000001}";
constexpr char kInsertable[] = "{6A1C0004-2222-4B4B-8000-000000000001}";
constexpr char kProgrammable[] = "{6A1C0005-2222-4B4B-8000-000000000001}";
constexpr char kOle1Class[] = "{6A1C0006-2222-4B4B-8000-000000000001}";
constexpr char kOle1ProgId[] = "QwTest.Ole1Server";
constexpr char kControlName[] = "QW Test Control";
const char* const kAllClasses[] = {kControlA, kControlTwin, kControlGone, kInsertable, kProgrammable, kOle1Class};

std::string ModulePath(HMODULE module)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, sizeof path);
    return path;
}

CLSID ClassId(const char* text)
{
    CLSID id = {};
    CLSIDFromString(WideText(text).c_str(), &id);
    return id;
}

class ClassLists : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        core = LoadLibraryA("qwcore.dll");
        ASSERT_NE(core, nullptr);
        const std::string exe = ModulePath(nullptr);
        const std::string core_path = ModulePath(core);
        using qws::com::setClassKey;
        auto clsid = [](const char* id) { return std::string("CLSID\\") + id; };
        ASSERT_TRUE(setClassKey(clsid(kControlA), nullptr, kControlName));
        setClassKey(clsid(kControlA) + "\\Control", nullptr, "");
        setClassKey(clsid(kControlA) + "\\InprocServer32", nullptr, core_path);
        setClassKey(clsid(kControlA) + "\\ToolboxBitmap32", nullptr, core_path + ",32337");
        setClassKey(clsid(kControlTwin), nullptr, kControlName);
        setClassKey(clsid(kControlTwin) + "\\Control", nullptr, "");
        setClassKey(clsid(kControlTwin) + "\\InprocServer32", nullptr, core_path);
        setClassKey(clsid(kControlGone), nullptr, "QW Test Gone Control");
        setClassKey(clsid(kControlGone) + "\\Control", nullptr, "");
        setClassKey(clsid(kControlGone) + "\\InprocServer32", nullptr, "C:\\no\\such\\folder\\gone.ocx");
        setClassKey(clsid(kInsertable), nullptr, "QW Test Insertable");
        setClassKey(clsid(kInsertable) + "\\Insertable", nullptr, "");
        setClassKey(clsid(kInsertable) + "\\LocalServer32", nullptr, exe);
        // A local server started with a switch: the file test drops the words after the path.
        setClassKey(clsid(kProgrammable), nullptr, "QW Test Programmable");
        setClassKey(clsid(kProgrammable) + "\\LocalServer32", nullptr, exe + " -embed /Automation");
        setClassKey(kOle1ProgId, nullptr, "QW Test Old Server");
        setClassKey(std::string(kOle1ProgId) + "\\protocol\\StdFileEditing\\server", nullptr, exe);
        setClassKey(std::string(kOle1ProgId) + "\\CLSID", nullptr, kOle1Class);
        setClassKey("QwTest.Ole1Hidden", nullptr, "QW Test Hidden Server");
        setClassKey("QwTest.Ole1Hidden\\protocol\\StdFileEditing\\server", nullptr, exe);
        setClassKey("QwTest.Ole1Hidden\\NotInsertable", nullptr, "");
        setClassKey("QwTest.Ole1Hidden\\CLSID", nullptr, kOle1Class);
    }
    static void TearDownTestSuite()
    {
        for (const char* id : kAllClasses) {
            qws::com::deleteKeyTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + id);
            qws::com::deleteKeyTree(HKEY_CURRENT_USER, BitmapCacheKey(id));
        }
        qws::com::deleteKeyTree(HKEY_CLASSES_ROOT, kOle1ProgId);
        qws::com::deleteKeyTree(HKEY_CLASSES_ROOT, "QwTest.Ole1Hidden");
        FreeLibrary(core);
    }
    void SetUp() override
    {
        for (const char* id : kAllClasses)
            qws::com::deleteKeyTree(HKEY_CURRENT_USER, BitmapCacheKey(id));
    }

    static HMODULE core;
};
HMODULE ClassLists::core = nullptr;

struct Found {
    std::string id, name, server;
};

long Collect(const ScanRecord& record, void* value)
{
    static_cast<std::vector<Found>*>(value)->push_back({AnsiText(record.class_id), record.name, AnsiText(record.server)});
    return 0;
}

std::vector<std::string> Ours(const std::vector<Found>& found)
{
    std::vector<std::string> ids;
    for (const Found& f : found)
        for (const char* id : kAllClasses)
            if (_stricmp(f.id.c_str(), id) == 0)
                ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<Found> Scan(int kind, const CLSID* excluded = nullptr, unsigned long count = 0)
{
    std::vector<Found> found;
    ScanTarget target;
    target.callback = Collect;
    target.value = &found;
    if (kind == 0)
        ScanOle1Servers(target, excluded, count);
    else
        EXPECT_EQ(ScanClassIds(target, kind, excluded, count), 0);
    return found;
}

// Each kind hands on exactly our classes of its kind; a server file that is gone leaves its class
// out; an excluded class id is left out.
TEST_F(ClassLists, ScansHandOnTheClassesOfTheirKind)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Ours(Scan(kScanControls)), (V{kControlA, kControlTwin}));
    EXPECT_EQ(Ours(Scan(kScanInsertable)), (V{kInsertable}));
    EXPECT_EQ(Ours(Scan(kScanProgrammable)), (V{kProgrammable}));
    EXPECT_EQ(Ours(Scan(0)), (V{kOle1Class})) << "the NotInsertable server is left out";
    const CLSID excluded[] = {ClassId(kControlTwin)};
    EXPECT_EQ(Ours(Scan(kScanControls, excluded, 1)), (V{kControlA}));
    ScanTarget target;
    EXPECT_EQ(ScanClassIds(target, 7, nullptr, 0), -1);
}

TEST(ServerFile, TrailingArgumentsAreDropped)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    const std::string path = exe;
    EXPECT_TRUE(ServerFileExists(path));
    EXPECT_TRUE(ServerFileExists(path + "  /automation   -x"));
    EXPECT_FALSE(ServerFileExists("C:\\no\\such\\file.exe /automation"));
    EXPECT_FALSE(ServerFileExists(""));
}

long StopAtSecond(const ScanRecord&, void* value)
{
    int& calls = *static_cast<int*>(value);
    return ++calls == 2 ? -5 : calls * 10;
}

// A negative answer ends the scan at once; the largest answer so far is the result.
TEST_F(ClassLists, ANegativeAnswerEndsTheScan)
{
    int calls = 0;
    ScanTarget target;
    target.callback = StopAtSecond;
    target.value = &calls;
    EXPECT_EQ(ScanClassIds(target, kScanControls, nullptr, 0), 10);
    EXPECT_EQ(calls, 2);
}

HWND MakePage(DWORD list_style, int list_id)
{
    HWND page = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    CreateWindowA("LISTBOX", "", WS_CHILD | LBS_SORT | LBS_HASSTRINGS | LBS_NOTIFY | list_style, 0, 0, 200, 150, page,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(list_id)), nullptr, nullptr);
    return page;
}

std::vector<std::string> Entries(HWND list, const char* prefix)
{
    std::vector<std::string> out;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const std::string text = ListItemText(list, i);
        if (text.rfind(prefix, 0) == 0)
            out.push_back(text);
    }
    return out;
}

// Create New: OLE 1 servers and insertable classes as "name\t{id}"; the class id is read back as
// the selection's; an excluded class is not listed.
TEST_F(ClassLists, CreateNewListsNameAndClassId)
{
    HWND page = MakePage(LBS_USETABSTOPS, kCreateNewList);
    HWND list = GetDlgItem(page, kCreateNewList);
    FillCreateNewList(page, nullptr, 0);
    using V = std::vector<std::string>;
    EXPECT_EQ(Entries(list, "QW Test "), (V{std::string("QW Test Insertable\t") + kInsertable,
                                            std::string("QW Test Old Server\t") + kOle1Class}));
    char id[64] = "x";
    EXPECT_FALSE(SelectedClassIdText(page, false, id, sizeof id)) << "nothing selected";
    const LRESULT at = SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("QW Test Ins"));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    ASSERT_TRUE(SelectedClassIdText(page, false, id, sizeof id));
    EXPECT_STREQ(id, kInsertable);

    const CLSID excluded[] = {ClassId(kInsertable)};
    FillCreateNewList(page, excluded, 1);
    EXPECT_EQ(Entries(list, "QW Test "), (V{std::string("QW Test Old Server\t") + kOle1Class}));
    DestroyWindow(page);
}

// Insert Control: one entry per name (the first class found), with its server and bitmap
// location; the item's bitmap comes from the location and is cached for the class, so
// that the next fill takes it from the cache (empty location). The item height is the
// bitmap's height + 3.
TEST_F(ClassLists, InsertControlListsOneEntryPerNameWithItsBitmap)
{
    HWND page = MakePage(LBS_OWNERDRAWFIXED, kInsertControlList);
    HWND list = GetDlgItem(page, kInsertControlList);
    const std::string core_path = ModulePath(core);
    FillInsertControlList(page, nullptr, 0);
    std::vector<std::string> ours = Entries(list, kControlName);
    ASSERT_EQ(ours.size(), 1u);
    const std::string& entry = ours[0];
    EXPECT_EQ(EntryField(entry, 0), kControlName);
    const std::string id = EntryField(entry, 1);
    EXPECT_TRUE(id == kControlA || id == kControlTwin) << id;
    EXPECT_EQ(EntryField(entry, 2), core_path);
    EXPECT_TRUE(Entries(list, "QW Test Gone").empty());

    // The bitmap of the class with a location, made into the item and the cache.
    qws::com::deleteKeyTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kControlTwin + "\\Control");
    qws::com::deleteKeyTree(HKEY_CURRENT_USER, BitmapCacheKey(kControlA));
    FillInsertControlList(page, nullptr, 0);
    ours = Entries(list, kControlName);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0], std::string(kControlName) + "\t" + kControlA + "\t" + core_path + "\t" + core_path + ",32337");
    const LRESULT at = SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kControlName));
    auto bitmap = reinterpret_cast<HBITMAP>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    BITMAP info = {};
    ASSERT_TRUE(bitmap && GetObjectA(bitmap, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(info.bmHeight, 15);
    void* cached = QWROI_GetBMPInfoFromRegistry(kControlA);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(static_cast<BitmapRecord*>(cached)->size, 224u);
    GlobalFree(cached);

    FillInsertControlList(page, nullptr, 0);
    ours = Entries(list, kControlName);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(EntryField(ours[0], 3), "") << "the bitmap came from the cache";
    EXPECT_NE(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0), 0);
    qws::com::setClassKey(std::string("CLSID\\") + kControlTwin + "\\Control", nullptr, "");
    DestroyWindow(page);
}

// The stand-in control as its own registration lists it (the ole_servers fixture registers it):
// its name, class id and library, and its toolbox bitmap, a 16 x 15 resource of the library.
TEST_F(ClassLists, TheStandInControlIsListedAsItRegisteredItself)
{
    constexpr char kStandIn[] = "{6D1B3A10-2C4E-4F51-9A0B-5157414E4405}";
    const std::string exe = ModulePath(nullptr);
    const std::string library = exe.substr(0, exe.find_last_of('\\') + 1) + "qwoleservers.dll";
    qws::com::deleteKeyTree(HKEY_CURRENT_USER, BitmapCacheKey(kStandIn));
    const std::vector<Found> found = Scan(kScanControls);
    const auto it = std::find_if(found.begin(), found.end(), [&](const Found& f) { return f.id == kStandIn; });
    ASSERT_NE(it, found.end());
    EXPECT_EQ(it->name, QWS_CONTROL_TYPE);
    EXPECT_EQ(it->server, library);

    HWND page = MakePage(LBS_OWNERDRAWFIXED, kInsertControlList);
    HWND list = GetDlgItem(page, kInsertControlList);
    FillInsertControlList(page, nullptr, 0);
    const std::string entry = std::string(QWS_CONTROL_TYPE) + "\t" + kStandIn + "\t" + library + "\t" + library + ",101";
    EXPECT_EQ(Entries(list, QWS_CONTROL_TYPE "\t"), std::vector<std::string>{entry});
    const LRESULT at = SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(QWS_CONTROL_TYPE "\t"));
    auto bitmap = reinterpret_cast<HBITMAP>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    BITMAP info = {};
    ASSERT_TRUE(bitmap && GetObjectA(bitmap, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(info.bmHeight, 15);
    DestroyWindow(page);
    qws::com::deleteKeyTree(HKEY_CURRENT_USER, BitmapCacheKey(kStandIn));
}

// A bitmap resource's record: header, 16 colours and 15 rows of 8 bytes (224 bytes); an unknown id
// gives the default control bitmap; nothing when neither loads.
TEST_F(ClassLists, BitmapRecordsOfResources)
{
    auto* record = static_cast<BitmapRecord*>(QWROI_GetBitmapInfo(32337, core));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->size, 40u + 16 * 4 + 8 * 15);
    EXPECT_EQ(record->Dib()->biWidth, 16);
    GlobalFree(record);
    record = static_cast<BitmapRecord*>(QWROI_GetBitmapInfo(4711, GetModuleHandleA("kernel32.dll")));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->size, 224u) << "the default bitmap";
    GlobalFree(record);
    EXPECT_EQ(QWROI_GetBMPInfoFromRegistry("{00000000-0000-0000-0000-000000000000}"), nullptr);
    // A cached value whose header claims more colours than it holds (the size would wrap) is refused.
    struct {
        BITMAPINFOHEADER header;
        DWORD bits;
    } corrupt = {{sizeof(BITMAPINFOHEADER), 1, 1, 1, 8, BI_RGB, 4, 0, 0, 0x40000001, 0}, 0};
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, BitmapCacheKey(kControlGone).c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Bitmap", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&corrupt), sizeof corrupt);
    RegCloseKey(key);
    EXPECT_EQ(QWROI_GetBMPInfoFromRegistry(kControlGone), nullptr);
    EXPECT_EQ(QWROI_GetBMPInfoFromRegistry(nullptr), nullptr);
}

COLORREF PixelOf(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF colour = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return colour;
}

// The first pixel's colour becomes the background; a larger size record centres the image on
// light grey, a smaller one shrinks it; an empty record is filled with the bitmap's size.
TEST_F(ClassLists, BitmapsTakeTheBackgroundAndTheSize)
{
    auto* record = static_cast<BitmapRecord*>(QWROI_GetBitmapInfo(32337, core));
    ASSERT_NE(record, nullptr);
    const COLORREF back = RGB(10, 200, 30);
    RECT size = {};
    HBITMAP plain = MakeBitmap(record->Dib(), &size, back);
    EXPECT_EQ(size.right, 16);
    EXPECT_EQ(size.bottom, 15);
    EXPECT_EQ(PixelOf(plain, 0, 14), back) << "the bottom-left pixel, first in the bits";
    DeleteObject(plain);

    RECT larger = {0, 0, 31, 29};  // 32 by 30
    HBITMAP centred = MakeBitmap(record->Dib(), &larger, back);
    BITMAP info = {};
    GetObjectA(centred, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 32);
    EXPECT_EQ(info.bmHeight, 30);
    EXPECT_EQ(PixelOf(centred, 0, 0), RGB(192, 192, 192));
    EXPECT_EQ(PixelOf(centred, 8, 7 + 14), back);
    DeleteObject(centred);

    RECT smaller = {0, 0, 7, 6};
    HBITMAP shrunk = MakeBitmap(record->Dib(), &smaller, back);
    GetObjectA(shrunk, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 8);
    EXPECT_EQ(info.bmHeight, 7);
    DeleteObject(shrunk);
    GlobalFree(record);

    EXPECT_EQ(BitmapFromLocation("C:\\no\\such.ocx,1", nullptr, nullptr), nullptr);
}

TEST(SelfRegister, TheVersionResourceDeclaresIt)
{
    EXPECT_TRUE(QWROI_SupportsSelfRegister("qwoleservers.dll"));
    EXPECT_FALSE(QWROI_SupportsSelfRegister("qwcore.dll"));
    EXPECT_FALSE(QWROI_SupportsSelfRegister("C:\\no\\such.ocx"));
    EXPECT_FALSE(QWROI_SupportsSelfRegister(nullptr));
}

// ---- Register New: the file comes from the file dialog's hook, the boxes are answered here.

std::vector<std::string> g_files;
int QWAPI ChooseNext(OPENFILENAMEA* ofn, int)
{
    if (g_files.empty())
        return 0;
    lstrcpynA(ofn->lpstrFile, g_files.front().c_str(), static_cast<int>(ofn->nMaxFile));
    g_files.erase(g_files.begin());
    return 1;
}

struct BoxSeen {
    std::string caption, text;
};
// Answers the message box of the calling thread with the button and records it.
BoxSeen AnswerBox(int button, std::function<void()> run)
{
    BoxSeen seen;
    qwt::DialogWatchdog dog({0xFFFF}, button, [&seen](HWND box) {
        char text[1024] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        seen.text = text;
    });
    run();
    EXPECT_TRUE(dog.Wait());
    seen.caption = dog.Caption();
    return seen;
}

// A library without DllRegisterServer: the path and " is not an OLE control supporting
// self-registration."; then another file is asked for (the hook cancels). A library with the entry
// but without the version mark: the question; Cancel registers nothing and asks again.
TEST_F(ClassLists, RegisterNewExplainsWhatItCannotRegister)
{
    HWND page = MakePage(LBS_OWNERDRAWFIXED, kInsertControlList);
    OS_FILEDIALOG_HOOK saved = osSetFileDialogHook(ChooseNext);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    const std::string plain = std::string(system) + "\\version.dll";
    g_files = {plain};
    BoxSeen box = AnswerBox(IDOK, [&] { RegisterNewControl(page, nullptr, 0); });
    EXPECT_EQ(box.caption, "OLE Control Register");
    EXPECT_EQ(box.text, plain + " is not an OLE control supporting self-registration.");
    EXPECT_TRUE(g_files.empty());

    g_files = {"qwautoserver.dll"};
    box = AnswerBox(IDCANCEL, [&] { RegisterNewControl(page, nullptr, 0); });
    EXPECT_EQ(box.text.rfind("qwautoserver.dll is not marked as supporting self-registration.", 0), 0u) << box.text;
    osSetFileDialogHook(saved);
    DestroyWindow(page);
}

// Unregister of a listed control whose library cannot be loaded (gone since the list was filled):
// the control's name and " failed to load properly." under the Unregister caption; the list stays.
TEST_F(ClassLists, UnregisterOfAControlWhoseLibraryIsGoneSaysSo)
{
    HWND page = MakePage(LBS_USETABSTOPS, kInsertControlList);
    HWND list = GetDlgItem(page, kInsertControlList);
    const std::string entry = std::string("QW Test Gone Control\t") + kControlGone +
                              "\tC:\\no\\such\\folder\\gone.ocx\t";
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    const BoxSeen box = AnswerBox(IDOK, [&] { UnregisterControl(page, nullptr, 0); });
    EXPECT_EQ(box.caption, "OLE Control Unregister");
    EXPECT_EQ(box.text, "QW Test Gone Control failed to load properly.");
    EXPECT_EQ(Entries(list, ""), (std::vector<std::string>{entry}));
    DestroyWindow(page);
}

// The collector grows by 20 on the 21st id and keeps the ones it had.
TEST(ClassIdCollector, GrowsByTwenty)
{
    ASSERT_EQ(QWROI_Init(), 0);
    {
    ClassIdIterator it;
    ASSERT_TRUE(it.Init(0));
    EXPECT_EQ(it.Capacity(), 20);
    CLSID id = {};
    for (unsigned long i = 1; i <= 21; ++i) {
        id.Data1 = i;
        ASSERT_EQ(it.Append(id), 0);
        if (i == 20) {
            EXPECT_EQ(it.Capacity(), 20);
        }
    }
    EXPECT_EQ(it.Capacity(), 40);
    EXPECT_EQ(it.Count(), 21);
    EXPECT_EQ(it.At(0).Data1, 1u);
    EXPECT_EQ(it.At(20).Data1, 21u);
    }
    QWROI_Term();
}

} // namespace

// ---- the class browser's roots over the classes registered here

namespace {

using oletest::ItemText;
using oletest::Next;
HWND MakeTree() { return oletest::MakeBrowserTree(); }

HTREEITEM ChildNamed(HWND tree, HTREEITEM item, const std::string& text)
{
    for (HTREEITEM c = Next(tree, item, TVGN_CHILD); c; c = Next(tree, c, TVGN_NEXT))
        if (ItemText(tree, c) == text)
            return c;
    return nullptr;
}

long Expand(HWND tree, HTREEITEM item)
{
    NMTREEVIEWA note = {};
    note.action = TVE_EXPAND;
    note.itemNew.hItem = item;
    TVITEMA form = {};
    form.mask = TVIF_PARAM | TVIF_HANDLE;
    form.hItem = item;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&form));
    note.itemNew.lParam = form.lParam;
    return QWROI_TreeViewExpand(tree, 0, &note);
}

// Three roots, the first selected; the controls root expands into its classes; a class without a
// type library has only Class Information; a class without a programmatic id pastes "ProgID";
// after the cleanup an expansion populates nothing.
TEST_F(ClassLists, TheBrowserListsClassesUnderTheirRoots)
{
    ASSERT_EQ(QWROI_Init(), 0);  // the browser would make the thread's record and keep it
    HWND tree = MakeTree();
    ASSERT_EQ(QWROI_FindListLoadTree(tree, nullptr, 0, nullptr), 0);
    HTREEITEM first = Next(tree, nullptr, TVGN_ROOT);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ItemText(tree, first), "Insertable Objects");
    EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), first);
    HTREEITEM controls = Next(tree, first, TVGN_NEXT);
    EXPECT_EQ(ItemText(tree, controls), "OLE Custom Controls");
    EXPECT_EQ(ItemText(tree, Next(tree, controls, TVGN_NEXT)), "Programmable Objects");

    Expand(tree, controls);
    HTREEITEM control = ChildNamed(tree, controls, kControlName);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ChildNamed(tree, controls, "QW Test Gone Control"), nullptr);
    HTREEITEM category = Next(tree, control, TVGN_CHILD);
    EXPECT_EQ(ItemText(tree, category), "Class Information");
    EXPECT_EQ(Next(tree, category, TVGN_NEXT), nullptr);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(control));
    const char* paste = QWROI_TreeViewGetPasteText(tree, 0);
    EXPECT_STREQ(paste ? paste : "", "ProgID");

    HTREEITEM programmable = Next(tree, controls, TVGN_NEXT);
    QWROI_TreeViewCleanup(tree, 0);
    Expand(tree, programmable);
    EXPECT_EQ(ChildNamed(tree, programmable, "QW Test Programmable"), nullptr);
    DestroyWindow(tree);
    QWROI_Term();
}

} // namespace
