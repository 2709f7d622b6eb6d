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
#include "tests/support/dib_canvas.h"

namespace {

// The message box hook is a plain function without a context pointer, so the texts it gets are
// collected in a global list. It answers OK at once, which keeps a box from stopping the test.
std::vector<std::string> g_boxes;
int QWAPI recordBox(HWND, const char* text, const char*, unsigned int)
{
    g_boxes.emplace_back(text);
    return IDOK;
}

// What a page sent to its sheet: (message, first parameter).
std::vector<std::pair<UINT, WPARAM>> g_sheet;
// Messages 1128 and 1133 are recorded with 0 in place of their parameter, so tests compare the
// message alone; 1224 and 1225 keep theirs, which the gallery test reads. In these tests 1128
// follows an edit and 1133 an apply.
LRESULT CALLBACK sheetProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == 1128 || message == 1133 || message == 1224 || message == 1225)
        g_sheet.emplace_back(message, message == 1128 || message == 1133 ? 0 : wparam);
    return DefWindowProcA(window, message, wparam, lparam);
}

// Filled by the callback that openPage hands to the pages. The argument says something only once
// the count is above 0, since SetUp resets just the count.
int g_applies = 0;
uint32_t g_apply_argument = 0;
void QWAPI countApply(uint32_t argument)
{
    ++g_applies;
    g_apply_argument = argument;
}

// Runs the messages already queued and returns when none is left. The pages show their complaint
// boxes from the queue, not at the moment of the bad entry, so tests call this before they look at
// g_boxes.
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
    // The pair carries the wanted id in and the window out. The first match is kept and the
    // enumeration runs on to its end.
    auto* f = reinterpret_cast<std::pair<int, HWND>*>(found);
    if (GetDlgCtrlID(window) == f->first && !f->second)
        f->second = window;
    return TRUE;
}
// A control of a sheet's pages, found among all the frame's descendants.
HWND findChild(HWND frame, int id)
{
    // The controls lie inside a page, which itself lies inside the frame. EnumChildWindows goes
    // down through the descendants, where GetDlgItem looks only at direct children. The answer is
    // null if no window has the id.
    std::pair<int, HWND> found{id, nullptr};
    EnumChildWindows(frame, findChildStep, reinterpret_cast<LPARAM>(&found));
    return found.second;
}

// Works with two graphs: the one a test sets up, and the working copy made with the page request.
// Controls change the copy; the graph changes when a page is applied. The fixture owns the page
// window, the request's block and copy, the sheet window and the graph.
class GraphPages : public ::testing::Test {
protected:
    // The window classes are needed before a dialog is made, because a dialog template that names
    // an unregistered control class does not open. Once per suite is enough, as classes stay
    // registered in the process.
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
        // The page window goes first, while the page description and working copy it was given
        // still exist; then those are freed, then the sheet, the graph and its storage. The hook
        // is removed last, so a box raised on the way is still answered.
        if (page)
            DestroyWindow(page);
        // A test that releases its pages itself leaves this pointer null, as the release clears
        // it, and nothing is freed twice.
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
            // The number the call returns is used for the points, because sorting decides where
            // the series lands. Series s gets 10 times s under A and 5 times s under B. A failed
            // assertion in this helper leaves only the helper, not the test.
            long n = BGR_CreateSeries(graph, name.c_str(), 0);
            ASSERT_GT(n, 0);
            ASSERT_GT(BGR_InsertItem(graph, n, 0, 10.0 * s, nullptr, "A"), 0);
            ASSERT_GT(BGR_InsertItem(graph, n, 0, 5.0 * s, nullptr, "B"), 0);
        }
    }
    // Page n (0 the graph page, 1 to 3 the axis pages, 4 the text page) made modeless over the recording sheet, as
    // the sheet makes it.
    void openPage(int n, int32_t text_element = 1)
    {
        request.graph = graph;
        // Start kind 3 asks for the text page, with the element to show as its detail; the other
        // pages are opened by their index under kind 1.
        request.start_kind = n == 4 ? 3 : 1;
        request.start_detail = text_element;
        request.apply_callback = countApply;
        request.callback_argument = 77;
        ASSERT_EQ(BGR_GetPropertyPages(&request), 0);
        sheet = CreateWindowA("GraphPagesSheet", "", WS_OVERLAPPEDWINDOW, 0, 0, 600, 500, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
        // The page description is passed as the creation parameter, as a property sheet does, and
        // through it the dialog procedure reaches its working copy and page number. The
        // description must stay in place while the window lives.
        page = CreateDialogParamA(GetModuleHandleA(nullptr), request.pages[n].pszTemplate, sheet,
                                  request.pages[n].pfnDlgProc, reinterpret_cast<LPARAM>(&request.pages[n]));
        ASSERT_NE(page, nullptr);
        copy = request.working_copy;
        // What the page sends while it sets itself up is dropped, so the tests see only the
        // messages their own actions cause.
        g_sheet.clear();
    }
    void openGraphPage() { openPage(0); }
    // The texts of a drop-down list's items, in order.
    std::vector<std::string> items(int id)
    {
        std::vector<std::string> out;
        LRESULT n = SendDlgItemMessageA(page, id, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char buffer[256] = "";
            SendDlgItemMessageA(page, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
            out.emplace_back(buffer);
        }
        return out;
    }
    // A list's item chosen as the user chooses it: selected, then the page told.
    void choose(int id, const char* item_text)
    {
        // The whole item text has to match; a search by beginning could stop at "DateTime" when
        // "Date" is wanted.
        LRESULT at = SendDlgItemMessageA(page, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(item_text));
        ASSERT_GE(at, 0) << item_text;
        SendDlgItemMessageA(page, id, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        // Selecting an item by message does not notify the parent, so the notification a user's
        // choice would cause is sent by hand; without it the page would keep its old setting.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    void click(int id, bool on)
    {
        CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
        // CheckDlgButton only changes the mark. The page learns of the click from this message.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    bool checked(int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
    std::string text(int id)
    {
        char buffer[256] = "";
        GetDlgItemTextA(page, id, buffer, sizeof buffer);
        return buffer;
    }
    void typeAndLeave(int id, const char* value)
    {
        SetDlgItemTextA(page, id, value);
        // A text put in by program does not count as typed, so the modified flag is set by hand
        // before the page is told that the focus has left the field.
        SendDlgItemMessageA(page, id, EM_SETMODIFY, TRUE, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    LRESULT notify(int code)
    {
        // A dialog procedure leaves its answer to a notification in DWLP_MSGRESULT, not in the
        // value SendMessage returns. In these tests code -202 applies, and an answer of 1 means
        // that the page refuses.
        NMHDR header{sheet, 0, static_cast<UINT>(code)};
        SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        return GetWindowLongPtrA(page, DWLP_MSGRESULT);
    }
    void selectGallery(int entry)
    {
        LVITEMA item{};
        // The mask names the state bits to change; without it the selection bit would be ignored.
        // A list view reports such a change to its parent by itself, so no notification is sent by
        // hand here.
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
    // Kind 1 starts on page 0 and kind 2 on page 1 plus the detail, so detail 2 gives 3. Kind 3
    // starts on page 4 and its detail must lie in 1 to 9. Detail 5 of kind 2 leaves start_page
    // alone, and an unknown kind sets it to -1.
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
        // Neither 55 nor 9 is a value the call would store here, so it shows whether start_page
        // was written and that applied was cleared.
        r.start_page = 55;
        r.applied = 9;
        EXPECT_EQ(BGR_GetPropertyPages(&r), c.result) << c.kind << "/" << c.detail;
        EXPECT_EQ(r.start_page, c.start_page) << c.kind << "/" << c.detail;
        // The pages and the copy are made even when the answer is -1, so a caller has to release
        // them after that failure too.
        ASSERT_NE(r.page_block, nullptr);
        ASSERT_NE(r.working_copy, nullptr);
        EXPECT_EQ(r.page_count, 5);
        EXPECT_EQ(r.applied, 0);
        // Refused details give no text item to compare, so their rows carry -1 in that column and
        // skip this block.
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
    // The three axis pages share one template; the number in the parameter block behind lParam, 1
    // to 3, tells them apart.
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
    // Both errors leave nothing to free: a null request answers -1, and a request without a graph
    // answers -2 with its block still null.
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
    // The host block is filled by byte offset: the graph handle at 146, the axis at 154, the text
    // element at 174. memcpy is used because these offsets are not multiples of 4. The four bytes
    // copied for the handle take a 32-bit pointer.
    unsigned char host[200] = {};
    std::memcpy(host + 146, &graph, 4);
    // The values lie just outside the valid ranges, 0 to 2 for an axis and 1 to 9 for an element.
    // The calls must answer before a sheet opens, since no watchdog is there to end a modal one.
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
    // The last argument reaches the callback for each child: 0 disables, 1 enables. The label
    // stays enabled through the disabling pass, which shows that statics are left out.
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
    // The settings are made before the page opens because the working copy is taken then; a later
    // change to the graph would not show in the controls.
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
    // The perspective bar runs against its value: 30 stands at position 100 - 30 = 70. The
    // rotation bar shows its value directly.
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
    // An overlap of 150 becomes 100 without a word, while the gap below is cut to 999 and reported
    // as well.
    typeAndLeave(1527, "150"); // clamped and accepted
    pump();
    EXPECT_EQ(BGR_GetOverlap(copy), 100);
    EXPECT_TRUE(g_boxes.empty());
    typeAndLeave(1528, "1200");
    // The second bad entry comes while the first message still waits in the queue, so one box
    // appears, and it names the later text, 1300.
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
    // An empty field is no number, so it is reported, although an overlap that is merely too large
    // is not.
    typeAndLeave(1527, "");
    pump();
    ASSERT_EQ(g_boxes.size(), 3u);
    EXPECT_EQ(g_boxes[2], "Entry '' not valid!\n\nOverlap must be a whole percentage.");
    EXPECT_NE(BGR_GetGap(graph), 999); // the graph is untouched until apply
}

TEST_F(GraphPages, GraphPageScrollBars)
{
    addData(2, 7); // 3D Column
    // A rotation of 88 lies two degrees under the limit, so a single line step has to stop at 90
    // and the bar must follow.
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
    // Position 50 would mean a perspective of 50, but a thumb still being dragged is not taken;
    // the copy keeps 70 from the released position 30.
    SendMessageA(page, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 50), reinterpret_cast<LPARAM>(perspective));
    EXPECT_EQ(BGR_GetPerspective(copy), 70);
    long depth = BGR_GetDepth(copy);
    // Line up adds 5 to the depth, and the number field beside the bar is brought along.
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
    // Gallery entries are not graph types: entry 2 is type 6, entry 3 type 11 and entry 4 type 12.
    selectGallery(3); // Line
    EXPECT_EQ(BGR_GetGraphType(copy), 11);
    EXPECT_FALSE(enabled(1527));
    EXPECT_FALSE(enabled(1528));
    EXPECT_TRUE(enabled(1558));
    EXPECT_TRUE(enabled(1559));
    // Cleared so that the first three messages below come from the choice of the pie alone; they
    // concern pages 5, 6 and 7, in that order.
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
        // GetIconInfo makes new bitmaps for its caller, so both are deleted in each round.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        qw_test::Canvas canvas(32, 32);
        ASSERT_TRUE(DrawIconEx(canvas.dc(), 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL)) << entry;
        DestroyIcon(icon);
        // The canvas starts out filled with the sentinel colour. Finding it in the corner shows
        // that the icon's mask let the background through.
        EXPECT_EQ(canvas.at(0, 0), qw_test::kSentinel) << entry << ": the corner is transparent";
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                pixels.push_back(canvas.at(x, y));
        // Each picture is compared pixel by pixel with the ones before it, so after the last entry
        // each pair has been compared once.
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
    // No notification follows the choice, nor do the two edits report leaving, so the apply has to
    // read the controls themselves.
    SendDlgItemMessageA(page, 1517, CB_SETCURSEL, 2, 0); // "Top"
    SetDlgItemTextA(page, 1527, "40");
    // Code -201 is answered with 0 but leaves the graph as it was; the settings arrive with -202.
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
    // The title is valid by itself but must not get through while the gap fails: an apply writes
    // the whole page or nothing.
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
        // The watchdog has to be in place before the modal call, which returns only after the
        // sheet has ended. It runs the callback on the dialog and then ends it with the button
        // given. The inner block destroys it before the next one is made.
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

// The axis pages: page 1 edits the series axis, 2 the category axis, 3 the value axis.
TEST_F(GraphPages, AxisPageShowsTheAxisSettings)
{
    addData(2, 6); // Column
    BGR_SetAxisLabel(graph, 2, "Amount");
    // With automatic scaling on, the range fields would be empty, so it is turned off before the
    // bounds are checked in the page.
    BGR_SetAxisAutoScale(graph, 2, 0);
    ASSERT_EQ(BGR_SetAxisMinMaxValString(graph, 2, "5", "50"), 0);
    BGR_SetAxisRoundTo(graph, 2, 2.5);
    BGR_SetAxisMajorDivs(graph, 2, 4);
    BGR_SetAxisMinorDivs(graph, 2, 2);
    BGR_SetAxisLabelEveryN(graph, 2, 3);
    // The stored tic value is not the place in the list: 1 shows as "Inside", the third item, and
    // 3 as "Straddle".
    BGR_SetAxisMajorTic(graph, 2, 1);
    BGR_SetAxisMinorTic(graph, 2, 3);
    // Line styles as stored do not follow the list either: 0 is "Solid", 1 "Dash", 4
    // "Dash-Dot-Dot", and 5 appears as "(None)". In the secondary line's 0x0204 the low byte, 4,
    // picks the item.
    BGR_SetAxisMajorGridLine(graph, 2, 1);
    BGR_SetAxisSecondaryLine(graph, 2, 0x0204); // dash-dot-dot, two wide
    BGR_SetAxisScaleType(graph, 2, 1);
    openPage(3);
    EXPECT_EQ(text(1710), "Amount");
    EXPECT_EQ(text(1796), "Number");
    EXPECT_EQ(items(1796), (std::vector<std::string>{"Number", "Date", "Time", "DateTime"}));
    EXPECT_EQ(items(1795), std::vector<std::string>{"Units"});
    EXPECT_FALSE(enabled(1795));
    EXPECT_FALSE(checked(1712));
    EXPECT_EQ(text(1716), "5");
    EXPECT_EQ(text(1715), "50");
    EXPECT_TRUE(enabled(1716));
    EXPECT_EQ(text(1717), "2.5");
    EXPECT_EQ(text(1721), "4");
    EXPECT_EQ(text(1731), "2");
    EXPECT_EQ(text(1797), "3");
    EXPECT_EQ(items(1722), (std::vector<std::string>{"(None)", "Outside", "Inside", "Straddle"}));
    EXPECT_EQ(text(1722), "Inside");
    EXPECT_EQ(text(1732), "Straddle");
    EXPECT_EQ(items(1724), (std::vector<std::string>{"(None)", "Solid", "Dash", "Dot", "Dash-Dot", "Dash-Dot-Dot"}));
    EXPECT_EQ(text(1724), "Dash");
    EXPECT_EQ(text(1742), "Dash-Dot-Dot");
    EXPECT_EQ(text(1744), "Solid"); // the value axis's origin line
    EXPECT_EQ(text(1723), "(None)");
    EXPECT_EQ(text(1713), "Log 10");
    // the category axis of the same graph: a String axis without range
    DestroyWindow(page);
    page = nullptr;
    BGR_FreePropertyPages(&request);
    DestroyWindow(sheet);
    sheet = nullptr;
    openPage(2);
    EXPECT_EQ(text(1796), "String");
    EXPECT_EQ(text(1716), "");
    EXPECT_EQ(text(1715), "");
    EXPECT_EQ(items(1795), std::vector<std::string>{"Default"});
    EXPECT_FALSE(enabled(1795));
    EXPECT_TRUE(checked(1745)); // the category axis shades its back edge
}

TEST_F(GraphPages, AxisPageEnablingRules)
{
    // Each row opens the page of one axis for one graph type and looks at one control. The pair
    // {6, 0, 1710, false} and {7, 0, 1710, true}, for example, shows the series axis usable only
    // in the 3D graph.
    struct Case {
        long type;
        int axis;  // page 1 + axis
        int control;
        bool on;
    } cases[] = {
        // a 2D graph's series axis, and every axis of a pie, are not usable at all
        {6, 0, 1710, false}, {6, 0, 1741, false}, {12, 1, 1710, false}, {12, 2, 1721, false},
        {12, 0, 1710, false},
        // a column graph's String category axis: no range, unit, scale, divisions or origin
        {6, 1, 1710, true}, {6, 1, 1716, false}, {6, 1, 1715, false}, {6, 1, 1712, false}, {6, 1, 1713, false},
        {6, 1, 1721, false}, {6, 1, 1731, false}, {6, 1, 1732, false}, {6, 1, 1734, false}, {6, 1, 1744, false},
        {6, 1, 1796, true}, {6, 1, 1723, false}, {6, 1, 1743, false}, {6, 1, 1745, false},
        // drop lines on area, line and scatter graphs, never on the series axis
        {11, 1, 1723, true}, {0, 2, 1723, true}, {13, 1, 1723, true}, {16, 0, 1723, false},
        // a 3D graph: its series axis, the frame and the back edge
        {7, 0, 1710, true}, {7, 0, 1743, true}, {7, 0, 1745, true}, {7, 0, 1796, false}, {7, 0, 1721, false},
        // a scatter graph's category axis is numeric
        {13, 1, 1712, true}, {13, 1, 1713, true}, {13, 1, 1744, true}, {13, 1, 1721, true},
        {13, 1, 1717, true}, // autoscale on: round-to
        {13, 1, 1716, false},
        // the value axis: divisions always; the data type not on stacked graphs
        {6, 2, 1721, true}, {6, 2, 1731, true}, {6, 2, 1734, true}, {6, 2, 1796, true}, {6, 2, 1717, true},
        {9, 2, 1796, false}, {9, 2, 1721, true},
    };
    for (const Case& c : cases) {
        BGR_SetGraphType(graph, c.type);
        // The page is opened again for each row, since the graph's type is taken over into a new
        // working copy at that point.
        openPage(1 + c.axis);
        EXPECT_EQ(enabled(c.control), c.on) << "type " << c.type << " axis " << c.axis << " control " << c.control;
        DestroyWindow(page);
        page = nullptr;
        BGR_FreePropertyPages(&request);
        DestroyWindow(sheet);
        sheet = nullptr;
    }
}

TEST_F(GraphPages, AxisPageDataTypeSwitchesTheUnits)
{
    addData(1, 6);
    openPage(3);
    // "Date" and "Time" are both data type 3 in the graph; they differ in the units offered, years
    // to days against hours to microseconds. The list box text alone does not reach the graph's
    // type.
    choose(1796, "Date");
    long type = 0;
    BGR_GetValueDataType(copy, &type);
    EXPECT_EQ(type, 3); // a date-time axis
    EXPECT_EQ(items(1795), (std::vector<std::string>{"Years", "Months", "Days", "Default"}));
    EXPECT_EQ(text(1795), "Default");
    EXPECT_TRUE(enabled(1795));
    // Months are stored as unit 2, although the item stands at index 1 in the list.
    choose(1795, "Months");
    long unit = 0;
    BGR_GetAxisRoundToUnit(copy, 2, &unit);
    EXPECT_EQ(unit, 2);
    choose(1796, "Time");
    EXPECT_EQ(items(1795), (std::vector<std::string>{"Hours", "Minutes", "Seconds", "Microseconds", "Default"}));
    // Going back to numbers leaves "Units" as the only choice, so the unit list is disabled again.
    // The graph itself, checked below, has stayed a number axis throughout.
    choose(1796, "Number");
    BGR_GetValueDataType(copy, &type);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(items(1795), std::vector<std::string>{"Units"});
    EXPECT_FALSE(enabled(1795));
    BGR_GetValueDataType(graph, &type);
    EXPECT_EQ(type, 2);
    ASSERT_FALSE(g_sheet.empty());
    EXPECT_EQ(g_sheet.back().first, 1128u);
}

TEST_F(GraphPages, AxisPageAutoscaleKeepsTheRangeTyped)
{
    addData(1, 6);
    openPage(3); // autoscale on: the edits are empty
    EXPECT_EQ(text(1716), "");
    EXPECT_EQ(text(1715), "");
    click(1712, false); // the range the edits held comes back, and the axis takes it
    EXPECT_EQ(text(1716), "0");
    EXPECT_EQ(text(1715), "100");
    EXPECT_EQ(BGR_GetAxisAutoScale(copy, 2), 0);
    EXPECT_TRUE(enabled(1716));
    typeAndLeave(1716, "20");
    EXPECT_DOUBLE_EQ(BGR_GetAxisMinVal(copy, 2), 20.0);
    // Code -200 makes the page show itself again. A reload that fell back on the range from the
    // opening would bring 0 back in place of the typed 20.
    EXPECT_EQ(notify(-200), 0); // the page shown again keeps what was typed
    EXPECT_EQ(text(1716), "20");
    EXPECT_DOUBLE_EQ(BGR_GetAxisMinVal(copy, 2), 20.0);
    // Turning automatic scaling on empties the fields, but the page remembers the range: turning
    // it off again brings back 20 and 100.
    click(1712, true);
    EXPECT_EQ(text(1716), "");
    EXPECT_FALSE(enabled(1716));
    click(1712, false);
    EXPECT_EQ(text(1716), "20");
    EXPECT_EQ(text(1715), "100");
    pump();
    // The empty fields must not be taken for bad entries at any step on the way.
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(GraphPages, AxisPageRefusesInvalidEntries)
{
    addData(1, 6);
    BGR_SetAxisAutoScale(graph, 2, 0);
    ASSERT_EQ(BGR_SetAxisMinMaxValString(graph, 2, "0", "10"), 0);
    openPage(3);
    // The axis runs from 0 to 10, so a minimum of 100 is a number but lies above the maximum. Only
    // the two range fields add a line saying what is expected; the others report the entry alone.
    struct Case {
        int control;
        const char* typed;
        const char* box;
    } cases[] = {
        {1716, "100", "Entry '100' not valid!\n\nMinimum Value must be a valid value less than Maximum Value."},
        {1715, "abc", "Entry 'abc' not valid!\n\nMaximum Value must be a valid value greater than Minimum Value."},
        {1717, "1,5x", "Entry '1,5x' not valid!"},
        {1721, "-3", "Entry '-3' not valid!"},
        {1797, "", "Entry '' not valid!"},
    };
    for (const Case& c : cases) {
        g_boxes.clear();
        typeAndLeave(c.control, c.typed);
        pump();
        ASSERT_EQ(g_boxes.size(), 1u) << c.control;
        EXPECT_EQ(g_boxes[0], c.box);
    }
    // The refused bounds never reached the working copy, which still runs from 0 to 10.
    EXPECT_DOUBLE_EQ(BGR_GetAxisMinVal(copy, 2), 0.0);
    EXPECT_DOUBLE_EQ(BGR_GetAxisMaxVal(copy, 2), 10.0);
    // the same entries refuse the apply, the first failing control named
    SetDlgItemTextA(page, 1721, "4");
    SetDlgItemTextA(page, 1797, "1");
    SetDlgItemTextA(page, 1717, "0");
    SetDlgItemTextA(page, 1716, "100");
    // The boxes of the loop are dropped, so the single one counted below belongs to the apply. It
    // names the minimum, the field given a bad value again just above.
    g_boxes.clear();
    EXPECT_EQ(notify(-202), 1);
    pump();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Entry '100' not valid!\n\nMinimum Value must be a valid value less than Maximum Value.");
    EXPECT_EQ(g_applies, 0);
}

TEST_F(GraphPages, AxisPageTakesDateBoundsInOrder)
{
    BGR_SetGraphType(graph, 13); // a scatter graph: its category axis is numeric
    // The data type is set on the graph before the page opens; the fields then read their texts as
    // dates.
    ASSERT_EQ(BGR_SetCategoryDataType(graph, 3), 0);
    BGR_SetAxisAutoScale(graph, 1, 0);
    openPage(2);
    EXPECT_EQ(text(1796), "DateTime");
    EXPECT_TRUE(enabled(1716));
    typeAndLeave(1715, "2020-12-31"); // a maximum before any minimum is taken
    typeAndLeave(1716, "2020-01-15");
    pump();
    EXPECT_TRUE(g_boxes.empty());
    PSH_TIME low{}, high{};
    ASSERT_EQ(BGR_GetAxisMinValDateTime(copy, 1, &low), 0);
    ASSERT_EQ(BGR_GetAxisMaxValDateTime(copy, 1, &high), 0);
    // Years count from 1900 and months from 0: 120 is 2020, month 0 January and month 11 December.
    EXPECT_EQ(low.year, 120);
    EXPECT_EQ(low.month, 0);
    EXPECT_EQ(low.day, 15);
    EXPECT_EQ(high.month, 11);
    // March 2021 lies after the maximum of 31 December 2020, so the entry is reported and the copy
    // keeps the 15th of January.
    typeAndLeave(1716, "2021-03-01"); // after the maximum
    pump();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Entry '2021-03-01' not valid!\n\nMinimum Value must be a valid value less than Maximum Value.");
    ASSERT_EQ(BGR_GetAxisMinValDateTime(copy, 1, &low), 0);
    EXPECT_EQ(low.day, 15);
}

TEST_F(GraphPages, AxisPageAppliesTheWholeAxis)
{
    addData(2, 7); // 3D Column
    openPage(3);
    SetDlgItemTextA(page, 1710, "Revenue");
    SendDlgItemMessageA(page, 1710, EM_SETMODIFY, TRUE, 0);
    // This is the notification an edit sends while the user types. The page stores the label in
    // the copy at once, and the single message recorded shows that filling the field by program
    // was not taken for a keystroke.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1710, EN_UPDATE), reinterpret_cast<LPARAM>(GetDlgItem(page, 1710)));
    ASSERT_EQ(g_sheet.size(), 1u); // every keystroke marks the sheet changed
    EXPECT_EQ(g_sheet[0].first, 1128u);
    EXPECT_STREQ(BGR_GetAxisLabel(copy, 2), "Revenue");
    choose(1741, "Dot");
    choose(1743, "(None)");
    choose(1722, "Straddle");
    choose(1713, "Log e");
    click(1745, true);
    SetDlgItemTextA(page, 1721, "6");
    SetDlgItemTextA(page, 1717, "5");
    // Unticking comes before the bounds are typed, because it puts the remembered range into the
    // two fields and would write over them.
    click(1712, false);
    SetDlgItemTextA(page, 1716, "-10");
    SetDlgItemTextA(page, 1715, "90");
    EXPECT_STRNE(BGR_GetAxisLabel(graph, 2), "Revenue"); // nothing reaches the graph before the apply
    EXPECT_EQ(notify(-202), 0);
    EXPECT_STREQ(BGR_GetAxisLabel(graph, 2), "Revenue");
    // The items come back as stored numbers: "Dot" is 2, "(None)" 5, "Straddle" 3 and "Log e" 2.
    EXPECT_EQ(BGR_GetAxisPrimaryLine(graph, 2), 2);
    EXPECT_EQ(BGR_GetAxisFrame(graph, 2), 5);
    EXPECT_EQ(BGR_GetAxisMajorTic(graph, 2), 3);
    EXPECT_EQ(BGR_GetAxisScaleType(graph, 2), 2);
    EXPECT_EQ(BGR_GetAxisShadeBackEdge(graph, 2), 1);
    EXPECT_EQ(BGR_GetAxisMajorDivs(graph, 2), 6);
    EXPECT_DOUBLE_EQ(BGR_GetAxisRoundTo(graph, 2), 5.0);
    EXPECT_EQ(BGR_GetAxisAutoScale(graph, 2), 0);
    EXPECT_DOUBLE_EQ(BGR_GetAxisMinVal(graph, 2), -10.0);
    EXPECT_DOUBLE_EQ(BGR_GetAxisMaxVal(graph, 2), 90.0);
    // An apply writes the data type along with the rest of the axis. Since the type is the same as
    // before, both points of the series survive.
    EXPECT_EQ(BGR_GetItemCount(graph, 1), 2); // the data stays
    EXPECT_EQ(request.applied, 1);
    EXPECT_EQ(g_applies, 1);
    EXPECT_EQ(g_sheet.back().first, 1133u);
    EXPECT_TRUE(g_boxes.empty());
}

// The text page, opened on a text element (1 Title ... 9 Pie Graph Labels). Without the grid
// classes the graph has no expression anchor here: the sample and the expressions are tested
// beside the anchor (graph_text_page_test.cpp).
BGR_DISPLAY_DEF displayOf(void* graph, long element)
{
    BGR_DISPLAY_DEF d{};
    // EXPECT is used because a function that returns a value cannot use ASSERT. After a failure
    // the caller gets the zeroed definition or whatever the call filled in.
    EXPECT_EQ(BGR_GetDisplayAttributes(graph, element, &d), 0);
    return d;
}

std::vector<std::string> listBoxItems(HWND list)
{
    std::vector<std::string> out;
    LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char buffer[256] = "";
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        out.emplace_back(buffer);
    }
    return out;
}

// Font heights are stored in pixels but shown in points, so the expected numbers depend on the
// screen's resolution and are worked out from it.
int screenPixelsPerInch()
{
    HDC dc = GetDC(nullptr);
    int ppi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return ppi;
}

TEST_F(GraphPages, TextPageShowsTheElementsSettings)
{
    addData(2, 6);
    // The present definition is read, changed and written back, so the members not named here keep
    // their values.
    BGR_DISPLAY_DEF d = displayOf(graph, 4); // Value Axis Label
    std::strcpy(d.font.lfFaceName, "Arial");
    d.font.lfWeight = 600;
    d.font.lfItalic = 1;
    d.font.lfUnderline = 1;
    // A negative height in a Windows font description is the character height in pixels. At 96
    // pixels per inch the page shows (40 * 72 + 48) / 96 = 30 points, in whole numbers.
    d.font.lfHeight = -40;
    // Escapement counts tenths of a degree, so 900 is the quarter turn that the list calls "90
    // Degrees Left".
    d.font.lfEscapement = 900;
    d.autosize = 0;
    d.text_colour = 0x0000FF;
    d.back_colour = 0x20FFFFFF;
    d.alignment = 2;
    ASSERT_EQ(BGR_SetDisplayAttributes(graph, 4, &d), 0);
    openPage(4, 4);
    HWND elements = GetDlgItem(page, 1921);
    EXPECT_EQ(listBoxItems(elements),
              (std::vector<std::string>{"Category Axis Label", "Category Axis Text", "Legend", "Series Axis Label",
                                        "Series Axis Text", "Title", "Value Axis Label", "Value Axis Text"}));
    // The list is sorted by name, so the place of an item says nothing about its element number:
    // element 4 stands at index 6. The selection is therefore checked by its text.
    LRESULT at = SendMessageA(elements, LB_GETCURSEL, 0, 0);
    char name[64] = "";
    SendMessageA(elements, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "Value Axis Label");
    EXPECT_EQ(text(1923), "Arial");
    EXPECT_EQ(text(1924), "Bold Italic"); // any weight but 400 is bold
    const int ppi = screenPixelsPerInch();
    EXPECT_EQ(text(1925), std::to_string((40 * 72 + ppi / 2) / ppi)); // 30 at 96 pixels per inch
    EXPECT_TRUE(checked(1929));
    EXPECT_FALSE(checked(1914));
    EXPECT_TRUE(enabled(1925));
    EXPECT_EQ(text(1910), "Red");
    EXPECT_EQ(text(1911), "Transparent");
    EXPECT_EQ(items(1912), (std::vector<std::string>{"Center", "Left", "Right"}));
    EXPECT_EQ(text(1912), "Right");
    EXPECT_EQ(text(1913), "90 Degrees Left");
    EXPECT_TRUE(enabled(1913));
}

TEST_F(GraphPages, TextPageElementsFollowTheGraphType)
{
    addData(1, 12); // Pie
    openPage(4, 2); // "Series Axis Label" is no text of a pie
    HWND elements = GetDlgItem(page, 1921);
    EXPECT_EQ(listBoxItems(elements), (std::vector<std::string>{"Legend", "Pie Graph Labels", "Title"}));
    // The element asked for is not offered in a pie, so the page falls back on the title, third in
    // the sorted list.
    EXPECT_EQ(SendMessageA(elements, LB_GETCURSEL, 0, 0), 2); // Title
    EXPECT_TRUE(enabled(1912));
    EXPECT_FALSE(enabled(1913)); // the title is not turned
    SendMessageA(elements, LB_SETCURSEL, 0, 0);
    // Selecting in a list box by message is silent too; this notification makes the page load the
    // legend, whose only alignment is "Auto".
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1921, LBN_SELCHANGE), reinterpret_cast<LPARAM>(elements));
    EXPECT_EQ(items(1912), std::vector<std::string>{"Auto"});
    EXPECT_FALSE(enabled(1912));
    EXPECT_FALSE(enabled(1913));
    pump();
    EXPECT_TRUE(g_boxes.empty());
    // the page reloading itself tells the sheet nothing
    for (const auto& sent : g_sheet)
        EXPECT_NE(sent.first, 1128u);
}

TEST_F(GraphPages, TextPageStoresStyleHeightAndColoursAndApplies)
{
    addData(2, 6);
    BGR_DISPLAY_DEF d = displayOf(graph, 1);
    d.autosize = 0;
    d.font.lfHeight = -20;
    ASSERT_EQ(BGR_SetDisplayAttributes(graph, 1, &d), 0);
    openPage(4, 1);
    choose(1924, "Bold Italic");
    // Typed without any notification, so the height must be read from the field when the page
    // leaves the element.
    SetDlgItemTextA(page, 1925, "10");
    click(1929, true);
    choose(1910, "Blue");
    choose(1912, "Left");
    ASSERT_FALSE(g_sheet.empty());
    EXPECT_EQ(g_sheet.back().first, 1128u);
    // another element: the title's settings go into the working copy first
    HWND elements = GetDlgItem(page, 1921);
    // The legend is looked up by name, as its place depends on the sorted list of the graph's
    // type.
    LRESULT legend =
        SendMessageA(elements, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Legend"));
    SendMessageA(elements, LB_SETCURSEL, static_cast<WPARAM>(legend), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1921, LBN_SELCHANGE), reinterpret_cast<LPARAM>(elements));
    BGR_DISPLAY_DEF title = displayOf(copy, 1);
    EXPECT_EQ(title.font.lfWeight, 700);
    EXPECT_EQ(title.font.lfItalic, 1);
    EXPECT_EQ(title.font.lfUnderline, 1);
    const int ppi = screenPixelsPerInch();
    // Points become pixels with rounding, and the sign marks a character height: at 96 pixels per
    // inch (10 * 96 + 36) / 72 is 13 in whole numbers, stored as -13.
    EXPECT_EQ(title.font.lfHeight, -((10 * ppi + 36) / 72)); // -13 at 96 pixels per inch
    EXPECT_EQ(title.text_colour, 0xFF0000ul);
    EXPECT_EQ(title.alignment, 0);
    EXPECT_EQ(displayOf(graph, 1).font.lfWeight, d.font.lfWeight); // not yet in the graph
    click(1914, true); // the legend sizes itself: its drawn height shown
    EXPECT_EQ(displayOf(copy, 8).autosize, 1);
    EXPECT_FALSE(enabled(1925));
    // An element that sizes itself shows the height it is drawn with, read here from the copy.
    // labs drops the sign before the change to points.
    const long drawn = BGR_GetFontHeight(copy, 8);
    EXPECT_EQ(text(1925), std::to_string((std::labs(drawn) * 72 + ppi / 2) / ppi));
    // Only the legend is on show, yet the title's settings arrive too, because they went into the
    // copy when the page left that element.
    EXPECT_EQ(notify(-202), 0);
    EXPECT_EQ(displayOf(graph, 1).font.lfWeight, 700);
    EXPECT_EQ(displayOf(graph, 1).text_colour, 0xFF0000ul);
    EXPECT_EQ(displayOf(graph, 8).autosize, 1);
    EXPECT_EQ(request.applied, 1);
    EXPECT_EQ(g_sheet.back().first, 1133u);
}

TEST_F(GraphPages, TextPageRefusesAnExpressionItCannotSet)
{
    // no expression anchor here: a changed expression cannot be set, and the element stays
    addData(2, 6);
    openPage(4, 1);
    SetDlgItemTextA(page, 1919, "upper(title)");
    HWND elements = GetDlgItem(page, 1921);
    LRESULT legend =
        SendMessageA(elements, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Legend"));
    SendMessageA(elements, LB_SETCURSEL, static_cast<WPARAM>(legend), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1921, LBN_SELCHANGE), reinterpret_cast<LPARAM>(elements));
    pump();
    // The refusal gives two boxes, the expression's own complaint first and the general one for
    // the entry after it.
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0], "Expression is not valid:\n\nupper(title)");
    EXPECT_EQ(g_boxes[1], "Entry 'upper(title)' not valid!");
    EXPECT_EQ(text(1919), "upper(title)"); // still the title's page
    // The selection in the list is not moved back, so it stands on the legend while the fields
    // still belong to the title.
    EXPECT_EQ(SendMessageA(elements, LB_GETCURSEL, 0, 0), legend);
    g_boxes.clear();
    EXPECT_EQ(notify(-202), 1);
    pump();
    EXPECT_EQ(g_boxes.size(), 2u);
    // A refused apply leaves the graph's expression as it was before the page opened.
    EXPECT_EQ(displayOf(graph, 1).expression, std::string("title"));
    EXPECT_EQ(g_applies, 0);
}

// The axis pages' line-style lists: one sample line per style, drawn into a memory context.
TEST(LineLists, EachItemDrawsItsStyle)
{
    BGR_Init(GetModuleHandleA(nullptr));
    const int w = 120, h = 16, y = h / 2;
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    struct Case {
        // Here the item data runs from 0 for no line through solid, dash and dot, unlike the style
        // stored in an axis, where 0 is solid.
        long data;
        // Ranges and not exact counts, since the dash pattern is drawn by the system. For the
        // solid line both ends are 120 - 6 = 114, the full row between the margins.
        int low, high; // ink pixels on the middle row between x = 3 and w - 3
    } cases[] = {
        {1, w - 6, w - 6}, // solid: the whole line
        {2, 40, w - 20},   // dash: long runs with gaps
        {3, 10, w / 2},    // dot: every other pixel or sparser
        {0, 0, 0},         // no line: only its name, which ends short of the right edge
    };
    for (const Case& c : cases) {
        qw_test::Canvas canvas(w, h);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_COMBOBOX;
        item.itemID = 0;
        item.itemAction = ODA_DRAWENTIRE;
        item.hDC = canvas.dc();
        item.rcItem = {0, 0, w, h};
        item.itemData = static_cast<ULONG_PTR>(c.data);
        qw::graph::drawLineList(&item);
        int count = 0;
        for (int x = 3; x < w - 3; ++x)
            count += canvas.at(x, y) == ink;
        if (c.data == 0) {
            EXPECT_EQ(canvas.at(w - 2, y), GetSysColor(COLOR_WINDOW)); // no line reaches the end
            continue;
        }
        EXPECT_GE(count, c.low) << c.data;
        EXPECT_LE(count, c.high) << c.data;
        // The line keeps a margin: the pixel at x = 1 still has the window colour.
        EXPECT_EQ(canvas.at(1, y), GetSysColor(COLOR_WINDOW)) << c.data;
    }
}

TEST_F(GraphPages, ModalSheetsOpenOnTheAxisAndTextPages)
{
    addData(2, 6);
    unsigned char host[200] = {};
    std::memcpy(host + 146, &graph, 4);
    int32_t axis = 2, element = 8;
    std::memcpy(host + 154, &axis, 4);
    std::memcpy(host + 174, &element, 4);
    {
        // The axis label is changed through the open sheet and confirmed, so the new label in the
        // graph shows both that the value axis page came up and that it was applied.
        qwt::DialogWatchdog dog({}, IDOK, [](HWND dialog) {
            if (HWND edit = findChild(dialog, 1710))
                SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Modal"));
        });
        BGR_GraphAXDlg(nullptr, host);
        ASSERT_TRUE(dog.Wait());
        EXPECT_EQ(dog.Caption(), "Value Axis");
    }
    EXPECT_STREQ(BGR_GetAxisLabel(graph, 2), "Modal");
    std::string shown;
    {
        // The callback only looks, so the sheet is cancelled. It writes to shown by reference,
        // which outlives it because Wait returns before the test reads the text.
        qwt::DialogWatchdog dog({}, IDCANCEL, [&shown](HWND dialog) {
            HWND list = findChild(dialog, 1921);
            LRESULT at = list ? SendMessageA(list, LB_GETCURSEL, 0, 0) : -1;
            char name[64] = "";
            // Without a list or a selection nothing is read and shown stays empty, so the
            // comparison at the end fails with a clear text.
            if (at >= 0)
                SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
            shown = name;
        });
        BGR_GraphTextDlg(nullptr, host);
        ASSERT_TRUE(dog.Wait());
        EXPECT_EQ(dog.Caption(), "Text");
    }
    EXPECT_EQ(shown, "Legend");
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
        // A file left by an earlier run is removed, so what a test finds at this path was written
        // by that test.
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
        // The name is set again after the type is chosen, so the field ends up with the full path
        // whatever the change of type did to it.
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
    // File types count from 1 while list items count from 0: item 2, "CSV", comes back as 3.
    EXPECT_EQ(request.file_type, 3);
    EXPECT_EQ(request.headers, 1);
    // Compared without regard to letter case, as Windows treats file names.
    EXPECT_EQ(lstrcmpiA(request.file_name, path.c_str()), 0) << request.file_name;
}

TEST_F(DataFilePrompt, CancelLeavesTheRequest)
{
    std::strcpy(request.file_name, "start.txt");
    request.file_type = 7;
    qwt::DialogWatchdog dog({2002, 1152}, IDCANCEL, [](HWND dialog) {
        // Unlike CheckDlgButton, BM_CLICK acts like the user's mouse: it toggles the box and
        // notifies the dialog.
        SendDlgItemMessageA(dialog, 2002, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(qw::graph::promptDataFile(nullptr, &request, 1500, 1501), -1);
    ASSERT_TRUE(dog.Wait());
    EXPECT_TRUE(dog.Control(2002).checked); // toggled on, then cancelled
    EXPECT_EQ(dog.Control(1152).text, "start.txt");
    // The request keeps its starting values, 0, 7 and the name, although the box was ticked when
    // the prompt ended; only a confirmed prompt writes back.
    EXPECT_EQ(request.headers, 0);
    EXPECT_EQ(request.file_type, 7);
    EXPECT_STREQ(request.file_name, "start.txt");
}

TEST_F(DataFilePrompt, SaveAsWithoutANameWritesTheTypeAndHeadersChosen)
{
    // The fixture has no graph, so this one is made here and destroyed at the end of the test,
    // before TearDown ends its storage.
    void* graph = BGR_CreateGraph(nullptr, storage, nullptr, 200, 300);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(BGR_CreateSeries(graph, "North", 0), 1);
    ASSERT_GT(BGR_InsertItem(graph, 1, 0, 10, nullptr, "Q1"), 0);
    ASSERT_GT(BGR_InsertItem(graph, 1, 0, 20.5, nullptr, "Q2"), 0);
    // The three axis labels become the heading of the file, in the order series, category, value.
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
            // The box starts off because the call asks for no headers, so one click turns it on.
            SendDlgItemMessageA(dialog, 2002, BM_CLICK, 0, 0);
            SetDlgItemTextA(dialog, 1152, name.c_str());
        });
        // A null name brings up the prompt; type 2 and headers 0 are only where it starts, and the
        // user's choices decide what is written.
        EXPECT_GE(BGR_SaveAs(graph, nullptr, 2, 0), 0);
        ASSERT_TRUE(dog.Wait());
        EXPECT_EQ(dog.Caption(), "Save Graph Data As");
        EXPECT_TRUE(dog.Control(2002).checked);
    }
    std::string written;
    // Opened in binary mode so that the carriage returns stay in the text and can be compared.
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[256];
        written.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    // One line per point under the heading, each with its series name, category and value.
    EXPECT_EQ(written, "region,quarter,amount\r\nNorth,Q1,10\r\nNorth,Q2,20.5\r\n");
    DeleteFileA(path.c_str());
    // a heading asked for starts the box on; cancelling writes nothing and answers 1
    {
        qwt::DialogWatchdog dog({2002}, IDCANCEL);
        // An empty name prompts as a null one does. The file was deleted just before, so its
        // absence afterwards shows that the cancelled call wrote nothing.
        EXPECT_EQ(BGR_SaveAs(graph, "", 3, -1), 1);
        ASSERT_TRUE(dog.Wait());
        EXPECT_TRUE(dog.Control(2002).checked);
    }
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    BGR_DestroyGraph(graph);
}

TEST_F(DataFilePrompt, MissingResourcesShowNothing)
{
    // Each resource has its own answer: -4 if the first number finds nothing, -5 if the second
    // does. Both calls must return without a dialog, as no watchdog would close it.
    EXPECT_EQ(qw::graph::promptDataFile(nullptr, &request, 9999, 1501), -4);
    EXPECT_EQ(qw::graph::promptDataFile(nullptr, &request, 1500, 9998), -5);
}

} // namespace
