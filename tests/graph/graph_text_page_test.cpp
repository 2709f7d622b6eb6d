// The graph's "Text" page over a graph with its expression anchor (a real grid window): display
// expressions taken as they are or as literal texts, and the sample drawn into a memory context
// with the page's colours, alignment and rotation; the sample's start point for each alignment
// and rotation. Message boxes are answered by the foundation's owner hook.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "controls/controls.h"
#include "foundation/process.h"
#include "foundation/storage.h"
#include "graph/dialogs/dialogs.h"
#include "graph/graph.h"
#include "tests/support/dib_canvas.h"

namespace {

// The hooks are plain functions with no context argument, so what they record is kept here; SetUp
// empties it for each test.
std::vector<std::string> g_boxes;
// Answers at once with OK, so no modal box can halt the run, and keeps the text alone.
int QWAPI recordBox(HWND, const char* text, const char*, unsigned int)
{
    g_boxes.emplace_back(text);
    return IDOK;
}
// The counterpart for boxes without an owner window. It puts the caption in front, so one string
// checks both.
int QWAPI recordUnownedBox(const char* text, const char* caption, unsigned int)
{
    g_boxes.emplace_back(std::string(caption) + ": " + text);
    return IDOK;
}

// Dispatches what is waiting in the thread's queue and returns without blocking when it is empty.
void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Unrotated text starts at (60 - 20) / 2 = 20 down, and 5 from the left edge, at 100, or at 200 -
// 5 = 195. Centred text at 450 moves from the middle (100, 30) by d1 and d2 to (86, 23); at 3150
// it moves the other way across, to (107, 23).
TEST(TextSample, StartPointByAlignmentAndRotation)
{
    // a 200 x 60 sample, a font 20 high: d1 = 14, d2 = 7
    struct Case {
        long alignment, rotation;
        long x, y;
        // The flags for SetTextAlign. TA_LEFT and TA_TOP are both zero, so a row without TA_BOTTOM
        // expects the point to be at the top of the text.
        UINT align;
    } cases[] = {
        {0, 0, 5, 20, TA_LEFT},
        {1, 0, 100, 20, TA_CENTER},
        {2, 0, 195, 20, TA_RIGHT},
        {1, 900, 90, 30, TA_CENTER},
        {0, 2700, 110, 30, TA_LEFT},
        {1, 450, 86, 23, TA_CENTER},
        {2, 450, 195, 5, TA_RIGHT | TA_BOTTOM},
        {0, 450, 5, 48, TA_LEFT},
        {1, 3150, 107, 23, TA_CENTER},
        {0, 3150, 5, 5, TA_RIGHT | TA_BOTTOM},
        {2, 3150, 195, 48, TA_RIGHT},
    };
    for (const Case& c : cases) {
        qw::graph::SampleOrigin o = qw::graph::sampleOrigin(c.alignment, c.rotation, 20, 200, 60);
        EXPECT_EQ(o.x, c.x) << c.alignment << "/" << c.rotation;
        EXPECT_EQ(o.y, c.y) << c.alignment << "/" << c.rotation;
        EXPECT_EQ(o.align, c.align) << c.alignment << "/" << c.rotation;
    }
}

// Runs the page without a real property sheet: the engine fills the request with its pages and a
// working copy of the graph, the page's dialog is created on a plain window, and the tests set
// controls, send the notifications a sheet would send and read the copy or the graph back.
class TextPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        BGR_Init(GetModuleHandleA(nullptr));
        // Has to precede the creation of the page, because a dialog is not created when its
        // template names an unregistered window class.
        QWC_RegisterAllClasses(GetModuleHandleA(nullptr));
    }
    void SetUp() override
    {
        // In place before the graph and the page exist, so a box raised while they are set up is
        // answered too.
        osSetMessageBoxOwnerHook(recordBox);
        g_boxes.clear();
        storage = qwstg_begin(0);
        graph = BGR_CreateGraph(nullptr, storage, nullptr, 200, 300);
        ASSERT_NE(graph, nullptr);
        BGR_SetGraphType(graph, 6);
        BGR_SetTitle(graph, "Sales");
        long s = BGR_CreateSeries(graph, "S1", 0);
        ASSERT_GT(BGR_InsertItem(graph, s, 0, 10.0, nullptr, "A"), 0);
        request.graph = graph;
        request.start_kind = 3;
        request.start_detail = 1;  // Title
        // Fills in the working copy and the pages used just below, so it must succeed first.
        ASSERT_EQ(BGR_GetPropertyPages(&request), 0);
        copy = request.working_copy;
        sheet = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
        // The dialog gets a pointer to its own page entry, as a property sheet passes it. The
        // entry lives in the fixture's request and so outlasts the dialog.
        page = CreateDialogParamA(GetModuleHandleA(nullptr), request.pages[4].pszTemplate, sheet,
                                  request.pages[4].pfnDlgProc, reinterpret_cast<LPARAM>(&request.pages[4]));
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        // The page goes first, as it was given a pointer into the request freed next. The hook is
        // taken away last, so boxes during the clean-up are still answered.
        if (page)
            DestroyWindow(page);
        BGR_FreePropertyPages(&request);
        DestroyWindow(sheet);
        BGR_DestroyGraph(graph);
        qwstg_end(storage);
        osSetMessageBoxOwnerHook(nullptr);
    }
    // Selects by text. CB_SETCURSEL sends no notification, so the change is reported to the page
    // by hand; without it the page would not learn of the choice. A failed assertion here leaves
    // only this helper, not the test.
    void choose(int id, const char* item_text)
    {
        LRESULT at = SendDlgItemMessageA(page, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(item_text));
        ASSERT_GE(at, 0) << item_text;
        SendDlgItemMessageA(page, id, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    // A dialog procedure leaves its answer to a notification in DWLP_MSGRESULT, so the result is
    // read there and not from SendMessageA. The tests use it to apply the page and expect 0.
    LRESULT notify(int code)
    {
        NMHDR header{sheet, 0, static_cast<UINT>(code)};
        SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        return GetWindowLongPtrA(page, DWLP_MSGRESULT);
    }
    std::string expressionOf(void* g, long element)
    {
        // Zeroed first, so that an attribute the call leaves unset reads as "(null)", distinct
        // from an empty text.
        BGR_DISPLAY_DEF d{};
        EXPECT_EQ(BGR_GetDisplayAttributes(g, element, &d), 0);
        return d.expression ? d.expression : "(null)";
    }
    std::string formatOf(void* g, long element)
    {
        BGR_DISPLAY_DEF d{};
        EXPECT_EQ(BGR_GetDisplayAttributes(g, element, &d), 0);
        return d.format ? d.format : "(null)";
    }
    std::string text(int id)
    {
        char buffer[256] = "";
        GetDlgItemTextA(page, id, buffer, sizeof buffer);
        return buffer;
    }
    // The columns of the canvas's row y holding the colour: first and last, -1 when none.
    static std::pair<int, int> span(const qw_test::Canvas& canvas, int width, int height, COLORREF colour)
    {
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                if (canvas.at(x, y) == colour) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }

    qwstg_context* storage = nullptr;
    void* graph = nullptr;
    void* copy = nullptr;
    BGR_PAGES_REQUEST request{};
    HWND sheet = nullptr;
    HWND page = nullptr;
};

TEST_F(TextPage, ExpressionsAreTakenAsTheyAreOrAsLiteralTexts)
{
    EXPECT_EQ(expressionOf(copy, 1), "title");
    SetDlgItemTextA(page, 1919, "upper(title)");
    EXPECT_EQ(notify(-202), 0);
    // Read from the graph itself, not the working copy: applying has carried the expression over.
    EXPECT_EQ(expressionOf(graph, 1), "upper(title)");
    // a plain word is no expression: it is stored as a literal text
    SetDlgItemTextA(page, 1919, "hello");
    EXPECT_EQ(notify(-202), 0);
    EXPECT_EQ(expressionOf(graph, 1), "\"hello\"");
    // Lets posted messages run first, so a box raised by one of them would be recorded before the
    // check.
    pump();
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(TextPage, SampleIsDrawnWithThePagesSettings)
{
    BGR_PAGE_STATE* state = qw::graph::pageState(page);
    ASSERT_NE(state, nullptr);
    // A pure colour that the backgrounds used here do not contain, so any red pixel belongs to the
    // text.
    choose(1910, "Red");
    choose(1911, "Transparent");
    choose(1913, "(None)");
    CheckDlgButton(page, 1914, BST_UNCHECKED);
    SetDlgItemTextA(page, 1925, "20");
    choose(1912, "Center");
    const int w = 200, h = 60;
    {
        // Each sample gets a canvas of its own, so the second measurement can't pick up pixels of
        // the first.
        qw_test::Canvas canvas(w, h);
        ASSERT_EQ(qw::graph::textSampleDraw(page, canvas.dc(), w, h, state), 0);
        EXPECT_EQ(canvas.at(0, 0), RGB(0xC0, 0xC0, 0xC0));  // a transparent background shows light grey
        EXPECT_EQ(canvas.at(w - 1, h - 1), RGB(0xC0, 0xC0, 0xC0));
        auto [first, last] = span(canvas, w, h, RGB(255, 0, 0));
        ASSERT_GE(first, 0) << "no text drawn";
        // The middle of the red columns must lie between 97 and 103. The slack is for the blank
        // space beside the first and last letters.
        EXPECT_LE(std::abs((first + last) / 2 - w / 2), 3);  // "Sales" centred
    }
    choose(1912, "Left");
    choose(1911, "White");
    {
        qw_test::Canvas canvas(w, h);
        ASSERT_EQ(qw::graph::textSampleDraw(page, canvas.dc(), w, h, state), 0);
        EXPECT_EQ(canvas.at(0, 0), RGB(255, 255, 255));
        auto [first, last] = span(canvas, w, h, RGB(255, 0, 0));
        // Left-aligned text starts at x = 5 and the first letter may add a little space, so
        // columns 5 to 9 pass. Ending before column 100 rules out text that is still centred.
        ASSERT_GE(first, 5);
        EXPECT_LT(first, 10);  // written from x = 5
        EXPECT_LT(last, w / 2);
    }
}

TEST_F(TextPage, FormatsStayTheElementsOwn)
{
    // the title has no format: the list's general fallback gives it none on apply
    EXPECT_EQ(text(1915), "[General]");
    EXPECT_EQ(notify(-202), 0);
    // "[General]" is only what the list shows; the element's stored format is empty.
    EXPECT_EQ(formatOf(graph, 1), "");
    // a format of its own is shown and kept
    BGR_DISPLAY_DEF d{};
    ASSERT_EQ(BGR_GetDisplayAttributes(copy, 7, &d), 0);
    d.format = "0.00";
    // Written to the working copy before the element is selected, because selecting it is what
    // brings its format into the page.
    ASSERT_EQ(BGR_SetDisplayAttributes(copy, 7, &d), 0);
    HWND elements = GetDlgItem(page, 1921);
    LRESULT at = SendMessageA(elements, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>("Value Axis Text"));
    SendMessageA(elements, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    // Sent by hand, as LB_SETCURSEL does not report the change to the parent.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1921, LBN_SELCHANGE), reinterpret_cast<LPARAM>(elements));
    EXPECT_EQ(text(1915), "0.00");
    EXPECT_EQ(notify(-202), 0);
    EXPECT_EQ(formatOf(graph, 7), "0.00");
}

TEST_F(TextPage, FormatsButtonReportsTheMissingFormatLibrary)
{
    // This box comes through the hook for boxes without an owner, which the fixture does not set.
    // The former hook is put back before the assertions, so a failed one can't leave this one
    // installed. The test relies on the format library not being loadable where it runs.
    OS_MESSAGEBOX_HOOK saved = osSetMessageBoxHook(recordUnownedBox);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1902, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 1902)));
    osSetMessageBoxHook(saved);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Library Load: Error loading library: qwrfp90.dll");
    // The failed load leaves the shown format as it was.
    EXPECT_EQ(text(1915), "[General]");
}

}  // namespace
