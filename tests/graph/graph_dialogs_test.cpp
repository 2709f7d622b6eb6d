// The graph's property pages: the page descriptions a host's sheet takes and their release, the
// "Graph" page made modeless over a host window that records what the page sends its sheet, and
// the modal sheet ended by the dialog watchdog. Message boxes are answered by the foundation's
// owner hook.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "foundation/process.h"
#include "foundation/storage.h"
#include "graph/dialogs/dialogs.h"
#include "graph/graph.h"
#include "tests/support/dialog_watchdog.h"
#include "tests/support/dib_canvas.h"

namespace {

std::vector<std::string> g_boxes;
int QWAPI recordBox(HWND, const char* text, const char*, unsigned int)
{
    g_boxes.emplace_back(text);
    return IDOK;
}

// What a page sent to its sheet: (message, first parameter).
std::vector<std::pair<UINT, WPARAM>> g_sheet;
LRESULT CALLBACK sheetProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == 1128 || message == 1133 || message == 1224 || message == 1225)
        g_sheet.emplace_back(message, message == 1128 || message == 1133 ? 0 : wparam);
    return DefWindowProcA(window, message, wparam, lparam);
}

int g_applies = 0;
uint32_t g_apply_argument = 0;
void QWAPI countApply(uint32_t argument)
{
    ++g_applies;
    g_apply_argument = argument;
}

void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

BOOL CALLBACK findChildStep(HWND window, LPARAM found)
{
    auto* f = reinterpret_cast<std::pair<int, HWND>*>(found);
    if (GetDlgCtrlID(window) == f->first && !f->second)
        f->second = window;
    return TRUE;
}
// A control of a sheet's pages, found among all the frame's descendants.
HWND findChild(HWND frame, int id)
{
    std::pair<int, HWND> found{id, nullptr};
    EnumChildWindows(frame, findChildStep, reinterpret_cast<LPARAM>(&found));
    return found.second;
}

class GraphPages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        BGR_Init(GetModuleHandleA(nullptr));
        QWC_RegisterAllClasses(GetModuleHandleA(nullptr));
        WNDCLASSA wc{};
        wc.lpfnWndProc = sheetProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "GraphPagesSheet";
        RegisterClassA(&wc);
    }
    void SetUp() override
    {
        osSetMessageBoxOwnerHook(recordBox);
        g_boxes.clear();
        g_sheet.clear();
        g_applies = 0;
        storage = qwstg_begin(0);
        graph = BGR_CreateGraph(nullptr, storage, nullptr, 200, 300);
        ASSERT_NE(graph, nullptr);
    }
    void TearDown() override
    {
        if (page)
            DestroyWindow(page);
        if (request.page_block)
            BGR_FreePropertyPages(&request);
        if (sheet)
            DestroyWindow(sheet);
        BGR_DestroyGraph(graph);
        qwstg_end(storage);
        osSetMessageBoxOwnerHook(nullptr);
    }
    void addData(long series_count, long type)
    {
        BGR_SetGraphType(graph, type);
        for (long s = 1; s <= series_count; ++s) {
            std::string name = "S" + std::to_string(s);
            long n = BGR_CreateSeries(graph, name.c_str(), 0);
            ASSERT_GT(n, 0);
            ASSERT_GT(BGR_InsertItem(graph, n, 0, 10.0 * s, nullptr, "A"), 0);
            ASSERT_GT(BGR_InsertItem(graph, n, 0, 5.0 * s, nullptr, "B"), 0);
        }
    }
    // The graph page made modeless over the recording sheet, as the sheet makes it.
    void openGraphPage()
    {
        request.graph = graph;
        request.start_kind = 1;
        request.apply_callback = countApply;
        request.callback_argument = 77;
        ASSERT_EQ(BGR_GetPropertyPages(&request), 0);
        sheet = CreateWindowA("GraphPagesSheet", "", WS_OVERLAPPEDWINDOW, 0, 0, 600, 500, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
        page = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1500), sheet,
                                  reinterpret_cast<DLGPROC>(QWBGraphDefDlgProc),
                                  reinterpret_cast<LPARAM>(&request.pages[0]));
        ASSERT_NE(page, nullptr);
        copy = request.working_copy;
        g_sheet.clear();
    }
    std::string text(int id)
    {
        char buffer[256] = "";
        GetDlgItemTextA(page, id, buffer, sizeof buffer);
        return buffer;
    }
    void typeAndLeave(int id, const char* value)
    {
        SetDlgItemTextA(page, id, value);
        SendDlgItemMessageA(page, id, EM_SETMODIFY, TRUE, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    LRESULT notify(int code)
    {
        NMHDR header{sheet, 0, static_cast<UINT>(code)};
        SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        return GetWindowLongPtrA(page, DWLP_MSGRESULT);
    }
    void selectGallery(int entry)
    {
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED;
        item.state = LVIS_SELECTED;
        SendDlgItemMessageA(page, 1557, LVM_SETITEMSTATE, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(&item));
    }
    bool enabled(int id) { return IsWindowEnabled(GetDlgItem(page, id)) != 0; }

    qwstg_context* storage = nullptr;
    void* graph = nullptr;
    void* copy = nullptr;
    BGR_PAGES_REQUEST request{};
    HWND sheet = nullptr;
    HWND page = nullptr;
};

TEST_F(GraphPages, PagesRequestByStartKind)
{
    addData(1, 6);
    struct Case {
        int32_t kind, detail;
        long result;
        int32_t start_page, text_item;
    } cases[] = {
        {1, 0, 0, 0, 4},   {2, 0, 0, 1, 4},   {2, 2, 0, 3, 4},  {2, 5, 0, 55, 4}, // the host's value stays
        {3, 1, 0, 4, 4},   {3, 8, 0, 4, 6},   {3, 9, 0, 4, 5},  {3, 2, 0, 4, 7},
        {3, 0, -1, 4, -1}, {3, 10, -1, 4, -1}, {7, 0, 0, -1, 4},
    };
    for (const Case& c : cases) {
        BGR_PAGES_REQUEST r{};
        r.graph = graph;
        r.start_kind = c.kind;
        r.start_detail = c.detail;
        r.start_page = 55;
        r.applied = 9;
        EXPECT_EQ(BGR_GetPropertyPages(&r), c.result) << c.kind << "/" << c.detail;
        EXPECT_EQ(r.start_page, c.start_page) << c.kind << "/" << c.detail;
        ASSERT_NE(r.page_block, nullptr);
        ASSERT_NE(r.working_copy, nullptr);
        EXPECT_EQ(r.page_count, 5);
        EXPECT_EQ(r.applied, 0);
        if (c.result == 0) {
            const auto* param = reinterpret_cast<const BGR_PAGE_PARAM*>(r.pages[4].lParam);
            EXPECT_EQ(param->page, c.text_item) << c.kind << "/" << c.detail;
            EXPECT_EQ(param->working_copy, r.working_copy);
            EXPECT_EQ(param->request, &r);
        }
        EXPECT_EQ(BGR_FreePropertyPages(&r), 0);
        EXPECT_EQ(r.page_block, nullptr);
        EXPECT_EQ(r.working_copy, nullptr);
        EXPECT_EQ(BGR_FreePropertyPages(&r), 0); // a second release finds nothing to free
    }
}

TEST_F(GraphPages, PageDescriptions)
{
    request.graph = graph;
    request.start_kind = 1;
    ASSERT_EQ(BGR_GetPropertyPages(&request), 0);
    const char* titles[5] = {"Graph", "Series Axis", "Category Axis", "Value Axis", "Text"};
    const uintptr_t templates[5] = {1500, 1700, 1700, 1700, 1900};
    for (int i = 0; i < 5; ++i) {
        const QWPROPSHEETPAGE& p = request.pages[i];
        EXPECT_EQ(p.dwSize, 40u);
        EXPECT_EQ(p.dwFlags, 0x28u);
        EXPECT_STREQ(p.pszTitle, titles[i]);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p.pszTemplate), templates[i]);
        EXPECT_EQ(reinterpret_cast<const BGR_PAGE_PARAM*>(p.lParam)->page, i);
    }
    EXPECT_EQ(reinterpret_cast<void*>(request.pages[0].pfnDlgProc), reinterpret_cast<void*>(QWBGraphDefDlgProc));
    EXPECT_EQ(reinterpret_cast<void*>(request.pages[2].pfnDlgProc), reinterpret_cast<void*>(QWBGraphAXDlgProc));
}

TEST_F(GraphPages, RequestErrorsAndEmptyGraph)
{
    EXPECT_EQ(BGR_GetPropertyPages(nullptr), -1);
    BGR_PAGES_REQUEST none{};
    EXPECT_EQ(BGR_GetPropertyPages(&none), -2);
    EXPECT_EQ(none.page_block, nullptr);
    // the previews of an empty graph show test data; the graph itself stays empty
    request.graph = graph;
    request.start_kind = 1;
    ASSERT_EQ(BGR_GetPropertyPages(&request), 0);
    EXPECT_GT(BGR_GetSeriesCount(request.working_copy), 0);
    EXPECT_EQ(BGR_GetSeriesCount(graph), 0);
    EXPECT_EQ(BGR_GetCategoryCount(graph), 0);
}

TEST_F(GraphPages, ModalEntriesRefuseBadAxisAndElement)
{
    unsigned char host[200] = {};
    std::memcpy(host + 146, &graph, 4);
    for (int32_t axis : {3, -1}) {
        std::memcpy(host + 154, &axis, 4);
        EXPECT_EQ(BGR_GraphAXDlg(nullptr, host), -1);
    }
    for (int32_t element : {0, 10}) {
        std::memcpy(host + 174, &element, 4);
        EXPECT_EQ(BGR_GraphTextDlg(nullptr, host), -1);
    }
}

TEST_F(GraphPages, EnableChildWindowProcLeavesStatics)
{
    sheet = CreateWindowA("GraphPagesSheet", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
    HWND label = CreateWindowA("STATIC", "x", WS_CHILD, 0, 0, 10, 10, sheet, nullptr, nullptr, nullptr);
    HWND button = CreateWindowA("BUTTON", "b", WS_CHILD, 0, 0, 10, 10, sheet, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowA("EDIT", "", WS_CHILD, 0, 0, 10, 10, sheet, nullptr, nullptr, nullptr);
    EnumChildWindows(sheet, reinterpret_cast<WNDENUMPROC>(BGR_EnableChildWindowProc), 0);
    EXPECT_TRUE(IsWindowEnabled(label));
    EXPECT_FALSE(IsWindowEnabled(button));
    EXPECT_FALSE(IsWindowEnabled(edit));
    EnumChildWindows(sheet, reinterpret_cast<WNDENUMPROC>(BGR_EnableChildWindowProc), 1);
    EXPECT_TRUE(IsWindowEnabled(button));
    EXPECT_TRUE(IsWindowEnabled(edit));
}

TEST_F(GraphPages, GraphPageShowsTheGraphsSettings)
{
    addData(2, 1);
    BGR_SetOverlap(graph, 30);
    BGR_SetGap(graph, 50);
    BGR_SetTitle(graph, "Sales");
    BGR_SetLegend(graph, 2);
    BGR_SetSeriesSort(graph, 1);
    BGR_SetCategorySort(graph, 2);
    BGR_SetRotation(graph, 20);
    BGR_SetPerspective(graph, 30);
    openGraphPage();
    EXPECT_EQ(text(1527), "30");
    EXPECT_EQ(text(1528), "50");
    EXPECT_EQ(text(1529), "Sales");
    EXPECT_EQ(text(1517), "Right");
    EXPECT_EQ(text(1554), "Ascending");
    EXPECT_EQ(text(1555), "Descending");
    EXPECT_EQ(GetScrollPos(GetDlgItem(page, 1615), SB_CTL), 20);
    EXPECT_EQ(GetScrollPos(GetDlgItem(page, 1616), SB_CTL), 70);
    EXPECT_EQ(SendDlgItemMessageA(page, 1557, LVM_GETITEMCOUNT, 0, 0), 17);
    EXPECT_EQ(SendDlgItemMessageA(page, 1557, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1); // Bar
    EXPECT_TRUE(enabled(1527));
    EXPECT_TRUE(enabled(1517));
    EXPECT_FALSE(enabled(1615)); // a 2D graph
}

TEST_F(GraphPages, GraphPageEditsAndInvalidEntries)
{
    addData(2, 1);
    openGraphPage();
    typeAndLeave(1527, "150"); // clamped and accepted
    pump();
    EXPECT_EQ(BGR_GetOverlap(copy), 100);
    EXPECT_TRUE(g_boxes.empty());
    typeAndLeave(1528, "1200");
    typeAndLeave(1528, "1300"); // before the first message is shown: one box only
    pump();
    EXPECT_EQ(BGR_GetGap(copy), 999);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Entry '1300' not valid!\n\nGap must be a whole percentage.");
    typeAndLeave(1619, "5");
    pump();
    EXPECT_EQ(BGR_GetDepth(copy), 10);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[1], "Entry '5' not valid!\n\nDepth must be a whole number between 10 and 500.");
    typeAndLeave(1527, "");
    pump();
    ASSERT_EQ(g_boxes.size(), 3u);
    EXPECT_EQ(g_boxes[2], "Entry '' not valid!\n\nOverlap must be a whole percentage.");
    EXPECT_NE(BGR_GetGap(graph), 999); // the graph is untouched until apply
}

TEST_F(GraphPages, GraphPageScrollBars)
{
    addData(2, 7); // 3D Column
    BGR_SetRotation(graph, 88);
    BGR_SetDepth(graph, 50);
    openGraphPage();
    HWND rotation = GetDlgItem(page, 1615);
    SendMessageA(page, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(rotation));
    EXPECT_EQ(BGR_GetRotation(copy), 90);
    EXPECT_EQ(GetScrollPos(rotation, SB_CTL), 90);
    HWND perspective = GetDlgItem(page, 1616);
    SendMessageA(page, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30), reinterpret_cast<LPARAM>(perspective));
    EXPECT_EQ(BGR_GetPerspective(copy), 70);
    SendMessageA(page, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 50), reinterpret_cast<LPARAM>(perspective));
    EXPECT_EQ(BGR_GetPerspective(copy), 70);
    long depth = BGR_GetDepth(copy);
    SendMessageA(page, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), reinterpret_cast<LPARAM>(GetDlgItem(page, 1622)));
    EXPECT_EQ(BGR_GetDepth(copy), depth + 5);
    EXPECT_EQ(text(1619), std::to_string(depth + 5));
    ASSERT_FALSE(g_sheet.empty());
    EXPECT_EQ(g_sheet.back().first, 1128u);
}

TEST_F(GraphPages, GalleryChangesTypeAndAxisPages)
{
    addData(1, 6); // Column, one series
    openGraphPage();
    EXPECT_FALSE(enabled(1517));
    selectGallery(3); // Line
    EXPECT_EQ(BGR_GetGraphType(copy), 11);
    EXPECT_FALSE(enabled(1527));
    EXPECT_FALSE(enabled(1528));
    EXPECT_TRUE(enabled(1558));
    EXPECT_TRUE(enabled(1559));
    g_sheet.clear();
    selectGallery(4); // Pie
    EXPECT_EQ(BGR_GetGraphType(copy), 12);
    EXPECT_TRUE(enabled(1517));
    std::vector<std::pair<UINT, WPARAM>> pages(g_sheet.begin(), g_sheet.begin() + 3);
    std::vector<std::pair<UINT, WPARAM>> expected = {{1225, 5}, {1225, 6}, {1225, 7}};
    EXPECT_EQ(pages, expected);
    EXPECT_EQ(BGR_GetGraphType(graph), 6);
}

TEST_F(GraphPages, TheGalleryShowsAPictureOfEachGraphType)
{
    // every picture loads, is 32 by 32 with a mask, and differs from every other one
    std::vector<std::vector<COLORREF>> pictures;
    for (int entry = 0; entry < 17; ++entry) {
        HICON icon = static_cast<HICON>(
            LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1880 + entry), IMAGE_ICON, 32, 32, 0));
        ASSERT_NE(icon, nullptr) << entry;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info)) << entry;
        BITMAP colour{};
        GetObjectA(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(std::make_pair(colour.bmWidth, colour.bmHeight), std::make_pair(32L, 32L)) << entry;
        EXPECT_NE(info.hbmMask, nullptr) << entry;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        qw_test::Canvas canvas(32, 32);
        ASSERT_TRUE(DrawIconEx(canvas.dc(), 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL)) << entry;
        DestroyIcon(icon);
        EXPECT_EQ(canvas.at(0, 0), qw_test::kSentinel) << entry << ": the corner is transparent";
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                pixels.push_back(canvas.at(x, y));
        for (size_t other = 0; other < pictures.size(); ++other)
            EXPECT_NE(pixels, pictures[other]) << entry << " looks like " << other;
        pictures.push_back(pixels);
    }
    // the page's gallery holds all seventeen
    addData(1, 6);
    openGraphPage();
    auto images = reinterpret_cast<QWImageList>(SendDlgItemMessageA(page, 1557, LVM_GETIMAGELIST, LVSIL_NORMAL, 0));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(QWImageList_GetImageCount(images), 17);
}

TEST_F(GraphPages, ApplyCopiesIntoTheGraph)
{
    addData(2, 1);
    openGraphPage();
    selectGallery(2); // Column (the refresh shows the copy's settings again)
    SetDlgItemTextA(page, 1529, "Revenue");
    SendDlgItemMessageA(page, 1517, CB_SETCURSEL, 2, 0); // "Top"
    SetDlgItemTextA(page, 1527, "40");
    EXPECT_EQ(notify(-201), 0);
    EXPECT_STRNE(BGR_GetTitle(graph), "Revenue");
    EXPECT_EQ(notify(-202), 0);
    EXPECT_STREQ(BGR_GetTitle(graph), "Revenue");
    EXPECT_EQ(BGR_GetLegend(graph), 3);
    EXPECT_EQ(BGR_GetOverlap(graph), 40);
    EXPECT_EQ(BGR_GetGraphType(graph), 6);
    EXPECT_EQ(request.applied, 1);
    EXPECT_EQ(g_applies, 1);
    EXPECT_EQ(g_apply_argument, 77u);
    EXPECT_EQ(g_sheet.back().first, 1133u);
    // a failing entry keeps the page and applies nothing
    SetDlgItemTextA(page, 1528, "x");
    SetDlgItemTextA(page, 1529, "Other");
    EXPECT_EQ(notify(-202), 1);
    pump();
    EXPECT_STREQ(BGR_GetTitle(graph), "Revenue");
    EXPECT_EQ(g_applies, 1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Entry 'x' not valid!\n\nGap must be a whole percentage.");
}

TEST_F(GraphPages, ModalSheetAppliesOnOkAndNotOnCancel)
{
    addData(2, 1);
    BGR_SetTitle(graph, "Before");
    unsigned char host[200] = {};
    std::memcpy(host + 146, &graph, 4);
    {
        qwt::DialogWatchdog dog({}, IDCANCEL, [](HWND dialog) {
            if (HWND edit = findChild(dialog, 1529))
                SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Cancelled"));
        });
        BGR_GraphDefDlg(nullptr, host);
        ASSERT_TRUE(dog.Wait());
        EXPECT_EQ(dog.Caption(), "Graph");
    }
    EXPECT_STREQ(BGR_GetTitle(graph), "Before");
    {
        qwt::DialogWatchdog dog({}, IDOK, [](HWND dialog) {
            if (HWND edit = findChild(dialog, 1529))
                SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("After"));
        });
        BGR_GraphDefDlg(nullptr, host);
        ASSERT_TRUE(dog.Wait());
    }
    EXPECT_STREQ(BGR_GetTitle(graph), "After");
}

// The data file prompt, run modally until the watchdog confirms or cancels it.
class DataFilePrompt : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BGR_Init(GetModuleHandleA(nullptr)); }
    void SetUp() override
    {
        storage = qwstg_begin(0);
        request.storage = storage;
        char dir[MAX_PATH] = "";
        GetTempPathA(sizeof dir, dir);
        path = std::string(dir) + "graph_prompt_test.csv";
        DeleteFileA(path.c_str());
    }
    void TearDown() override { qwstg_end(storage); }
    qwstg_context* storage = nullptr;
    BGR_DATAFILE_REQUEST request{};
    std::string path;
};

TEST_F(DataFilePrompt, ConfirmTakesNameTypeAndHeaders)
{
    request.headers = 1;
    std::string name = path;
    qwt::DialogWatchdog dog({2002, 1152}, IDOK, [name](HWND dialog) {
        SetDlgItemTextA(dialog, 1152, name.c_str());
        SendDlgItemMessageA(dialog, 1136, CB_SETCURSEL, 2, 0); // "CSV"
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1136, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1136)));
        SetDlgItemTextA(dialog, 1152, name.c_str());
    });
    long result = qw::graph::promptDataFile(nullptr, &request, 1500, 1501);
    ASSERT_TRUE(dog.Wait());
    EXPECT_EQ(dog.Caption(), "Save Graph Data As");
    EXPECT_TRUE(dog.Control(2002).checked); // the box starts on with the flag
    EXPECT_EQ(result, 0);
    EXPECT_EQ(request.file_type, 3);
    EXPECT_EQ(request.headers, 1);
    EXPECT_EQ(lstrcmpiA(request.file_name, path.c_str()), 0) << request.file_name;
}

TEST_F(DataFilePrompt, CancelLeavesTheRequest)
{
    std::strcpy(request.file_name, "start.txt");
    request.file_type = 7;
    qwt::DialogWatchdog dog({2002, 1152}, IDCANCEL, [](HWND dialog) {
        SendDlgItemMessageA(dialog, 2002, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(qw::graph::promptDataFile(nullptr, &request, 1500, 1501), -1);
    ASSERT_TRUE(dog.Wait());
    EXPECT_TRUE(dog.Control(2002).checked); // toggled on, then cancelled
    EXPECT_EQ(dog.Control(1152).text, "start.txt");
    EXPECT_EQ(request.headers, 0);
    EXPECT_EQ(request.file_type, 7);
    EXPECT_STREQ(request.file_name, "start.txt");
}

TEST_F(DataFilePrompt, SaveAsWithoutANameWritesTheTypeAndHeadersChosen)
{
    void* graph = BGR_CreateGraph(nullptr, storage, nullptr, 200, 300);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(BGR_CreateSeries(graph, "North", 0), 1);
    ASSERT_GT(BGR_InsertItem(graph, 1, 0, 10, nullptr, "Q1"), 0);
    ASSERT_GT(BGR_InsertItem(graph, 1, 0, 20.5, nullptr, "Q2"), 0);
    BGR_SetAxisLabel(graph, 0, "region");
    BGR_SetAxisLabel(graph, 1, "quarter");
    BGR_SetAxisLabel(graph, 2, "amount");
    // asked for tab-separated text without headers; the user picks CSV and turns headers on
    std::string name = path;
    {
        qwt::DialogWatchdog dog({2002}, IDOK, [name](HWND dialog) {
            SendDlgItemMessageA(dialog, 1136, CB_SETCURSEL, 2, 0); // "CSV"
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1136, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1136)));
            SendDlgItemMessageA(dialog, 2002, BM_CLICK, 0, 0);
            SetDlgItemTextA(dialog, 1152, name.c_str());
        });
        EXPECT_GE(BGR_SaveAs(graph, nullptr, 2, 0), 0);
        ASSERT_TRUE(dog.Wait());
        EXPECT_EQ(dog.Caption(), "Save Graph Data As");
        EXPECT_TRUE(dog.Control(2002).checked);
    }
    std::string written;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[256];
        written.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    EXPECT_EQ(written, "region,quarter,amount\r\nNorth,Q1,10\r\nNorth,Q2,20.5\r\n");
    DeleteFileA(path.c_str());
    // a heading asked for starts the box on; cancelling writes nothing and answers 1
    {
        qwt::DialogWatchdog dog({2002}, IDCANCEL);
        EXPECT_EQ(BGR_SaveAs(graph, "", 3, -1), 1);
        ASSERT_TRUE(dog.Wait());
        EXPECT_TRUE(dog.Control(2002).checked);
    }
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    BGR_DestroyGraph(graph);
}

TEST_F(DataFilePrompt, MissingResourcesShowNothing)
{
    EXPECT_EQ(qw::graph::promptDataFile(nullptr, &request, 9999, 1501), -4);
    EXPECT_EQ(qw::graph::promptDataFile(nullptr, &request, 1500, 9998), -5);
}

} // namespace
