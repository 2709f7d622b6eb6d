/* The sort dialog "Specify Sort Columns" and the filter dialog "Specify Filter" over a grid window:
 * what they show, the drags of the sort dialog driven by the list grids' own clicks and the
 * dialog's button-up, the checks on OK (boxes answered by the foundation's box hook) and what the
 * grid's sort and filter become. The modal runs are acted in and ended by the dialog watchdog. */
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "foundation/foundation.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/support/dialog_watchdog.h"

namespace {

enum { kKeys = 111, kSource = 112, kSortHelp = 116 };
enum { kEdit = 103, kVerify = 104, kFunctions = 105, kColumns = 106, kFilterHelp = 114 };

const char kGrid[] =
    "release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=20)\n"
    "table(column=(type=char(10) name=name dbname=\"t.name\") column=(type=number name=price dbname=\"t.price\") "
    "column=(type=blob name=pic dbname=\"t.pic\") column=(type=long name=qty dbname=\"t.qty\") sort=\"price D\")\n"
    "column(band=detail id=1 x=\"2\" y=\"2\" height=\"16\" width=\"60\" name=name)\n"
    "column(band=detail id=2 x=\"70\" y=\"2\" height=\"16\" width=\"60\" name=price)\n"
    "compute(band=detail expression=\"price * 2\" name=twice x=\"140\" y=\"2\" height=\"16\" width=\"40\")\n";

struct Box {
    std::string text, caption;
};
std::vector<Box>& boxes()
{
    static std::vector<Box> list;
    return list;
}
int QWAPI recordBox(const char* text, const char* caption, unsigned)
{
    boxes().push_back({text ? text : "", caption ? caption : ""});
    return IDOK;
}

/* The rows of a list grid of the dialog: column 1, and with letters ":" and column 2. */
std::vector<std::string> rowsOf(HWND dialog, int id, bool letters = false)
{
    std::vector<std::string> rows;
    RF_INSTANCE* list = rfInstanceOfWindow(GetDlgItem(dialog, id));
    for (long r = 1; list && r <= rfOpRowCount(list); ++r) {
        char text[300] = "", letter[8] = "";
        rfGetItemTextWorker(list, r, 1, text, sizeof text - 1, RF_PRIMARY, 0);
        if (letters)
            rfGetItemTextWorker(list, r, 2, letter, sizeof letter - 1, RF_PRIMARY, 0);
        rows.push_back(letters ? std::string(text) + ":" + letter : text);
    }
    return rows;
}

std::vector<std::string> listBox(HWND dialog, int id)
{
    std::vector<std::string> items;
    HWND list = GetDlgItem(dialog, id);
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[300] = "";
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

/* A point of the list in the dialog's client area, y pixels below its top. */
LPARAM pointIn(HWND dialog, int id, int y)
{
    POINT p{10, y};
    MapWindowPoints(GetDlgItem(dialog, id), dialog, &p, 1);
    return MAKELPARAM(p.x, p.y);
}

int rowY(long row)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return static_cast<int>(((row - 1) * 166 + 83) * dpi / 1000);
}

/* Clicks row (1-based) of a list, which starts the drag, and lets the button go at the point. */
void drag(HWND dialog, int from, long row, LPARAM to)
{
    SendMessageA(GetDlgItem(dialog, from), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, rowY(row)));
    SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, to);
    SendMessageA(dialog, WM_LBUTTONUP, 0, to);
}

LPARAM nowhere(HWND dialog)
{
    RECT whole{};
    GetClientRect(dialog, &whole);
    return MAKELPARAM(whole.right - 3, whole.bottom - 3);
}

class SortFilterDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_box = osSetMessageBoxHook(recordBox);
        boxes().clear();
        host = CreateWindowA("STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr);
        char error[RF_COMPILE_ERROR_SIZE] = {};
        RF_INSTANCE* compiled = rfCompile(kGrid, error, nullptr, 0);
        ASSERT_TRUE(compiled) << error;
        window = rfCreateWindow("qwrf90", "", WS_CHILD | WS_VISIBLE, 0, 0, 480, 200, host, nullptr, nullptr, compiled);
        ASSERT_TRUE(window);
        grid = rfInstanceOfWindow(window);
    }
    void TearDown() override
    {
        if (host)
            DestroyWindow(host);
        osSetMessageBoxHook(previous_box);
    }
    std::string sortText() const { return grid->definition->sort_text ? grid->definition->sort_text : "<none>"; }
    std::string filterText() const
    {
        return grid->definition->filter_text ? grid->definition->filter_text : "<none>";
    }
    OS_MESSAGEBOX_HOOK previous_box = nullptr;
    HWND host = nullptr;
    HWND window = nullptr;
    RF_INSTANCE* grid = nullptr;
};

// The source offers the columns that are fetched and not blobs, then the named computed fields;
// the keys come with their letters. A source item dropped below the key goes in ascending, a key
// moved above another goes there, and OK gives the grid the keys in the list's order.
TEST_F(SortFilterDialogs, TheSortDialogShowsColumnsAndKeysAndDragsMakeTheNewSort)
{
    std::vector<std::string> source, keys_before, keys_added, keys_moved;
    std::string marker;
    qwt::DialogWatchdog dog({kSortHelp}, IDOK, [&](HWND dialog) {
        source = rowsOf(dialog, kSource);
        keys_before = rowsOf(dialog, kKeys, true);
        SendMessageA(GetDlgItem(dialog, kSource), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, rowY(1)));
        SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, pointIn(dialog, kKeys, rowY(2)));
        char* answer = rfDescribeCore(rfInstanceOfWindow(GetDlgItem(dialog, kKeys)), "r1.visible r1.y r2.y");
        marker = answer ? answer : "";
        rfPoolFree(rfInstanceOfWindow(GetDlgItem(dialog, kKeys)), answer);
        SendMessageA(dialog, WM_LBUTTONUP, 0, pointIn(dialog, kKeys, rowY(2)));  /* name below price */
        keys_added = rowsOf(dialog, kKeys, true);
        drag(dialog, kKeys, 2, pointIn(dialog, kKeys, 2));                       /* name above price */
        keys_moved = rowsOf(dialog, kKeys, true);
    });
    EXPECT_EQ(rfOpSetSort(grid, nullptr), 1);
    ASSERT_TRUE(dog.Wait());
    EXPECT_EQ(dog.Caption(), "Specify Sort Columns");
    EXPECT_FALSE(dog.Control(kSortHelp).visible) << "the grid has no help";
    EXPECT_EQ(source, (std::vector<std::string>{"name", "price", "qty", "twice"}));
    EXPECT_EQ(keys_before, (std::vector<std::string>{"price:d"}));
    EXPECT_EQ(marker, "1\n166\n114") << "one key: the marker below it";
    EXPECT_EQ(keys_added, (std::vector<std::string>{"price:d", "name:a"}));
    EXPECT_EQ(keys_moved, (std::vector<std::string>{"name:a", "price:d"}));
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(sortText(), "name a price d ");
    ASSERT_TRUE(grid->definition->sort);
    EXPECT_EQ(grid->definition->sort->count, 2u);
}

// A key that is no expression of the grid keeps the dialog open with the box; Cancel then keeps
// the old sort. OK with every key dragged off clears the sort.
TEST_F(SortFilterDialogs, AnInvalidKeyIsRefusedAndOkWithoutKeysClearsTheSort)
{
    bool open_after_ok = false;
    {
        qwt::DialogWatchdog dog({}, IDCANCEL, [&](HWND dialog) {
            RF_INSTANCE* keys = rfInstanceOfWindow(GetDlgItem(dialog, kKeys));
            rfSetItemStringWorker(keys, 1, 1, "price +   ");
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            open_after_ok = IsWindow(dialog) != 0;
        });
        EXPECT_EQ(rfOpSetSort(grid, nullptr), -1);
        ASSERT_TRUE(dog.Wait());
    }
    EXPECT_TRUE(open_after_ok);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Sort statement is invalid.");
    EXPECT_EQ(boxes()[0].caption, "Rowframe Error");
    EXPECT_EQ(sortText(), "price D");
    {
        qwt::DialogWatchdog dog({}, IDOK, [&](HWND dialog) { drag(dialog, kKeys, 1, nowhere(dialog)); });
        EXPECT_EQ(rfOpSetSort(grid, nullptr), 1);
        ASSERT_TRUE(dog.Wait());
    }
    EXPECT_EQ(sortText(), " ");
    EXPECT_EQ(grid->definition->sort, nullptr);
}

// With prompts off neither dialog comes, and the calls fail.
TEST_F(SortFilterDialogs, NoDialogWhenPromptsAreOff)
{
    grid->model_flags |= RF_MODEL_NOUSERPROMPT;
    qwt::DialogWatchdog dog({}, IDOK, 1500);
    EXPECT_EQ(rfOpSetSort(grid, nullptr), -1);
    EXPECT_EQ(rfSetFilterExpr(grid, nullptr), -1);
    EXPECT_FALSE(dog.Wait());
    EXPECT_EQ(sortText(), "price D");
}

// The filter dialog lists the columns that are not computed, blobs or destroyed and the
// expression functions; a double-clicked column goes in blank-padded, an inserted function has
// its argument selected; Verify reports, OK takes the filter.
TEST_F(SortFilterDialogs, TheFilterDialogBuildsAndChecksTheFilter)
{
    std::vector<std::string> columns;
    size_t functions = 0;
    std::string picked, after_verify;
    DWORD from = 0, to = 0;
    qwt::DialogWatchdog dog({kFilterHelp}, IDOK, [&](HWND dialog) {
        columns = listBox(dialog, kColumns);
        functions = listBox(dialog, kFunctions).size();
        SendDlgItemMessageA(dialog, kColumns, LB_SETCURSEL, 1, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kColumns, LBN_DBLCLK),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kColumns)));
        char text[100] = "";
        GetDlgItemTextA(dialog, kEdit, text, sizeof text);
        picked = text;
        SetDlgItemTextA(dialog, kEdit, "");
        rfFilterDlgInsertText(dialog, "abs( x )");
        SendDlgItemMessageA(dialog, kEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        SetDlgItemTextA(dialog, kEdit, "price > 2 and name <> 'x'");
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kVerify, BN_CLICKED), 0);
    });
    EXPECT_EQ(rfSetFilterExpr(grid, nullptr), 0);
    ASSERT_TRUE(dog.Wait());
    EXPECT_EQ(dog.Caption(), "Specify Filter");
    EXPECT_FALSE(dog.Control(kFilterHelp).visible);
    EXPECT_EQ(columns, (std::vector<std::string>{"name", "price", "qty"}));
    EXPECT_EQ(functions, static_cast<size_t>(RF_INFO_FUNCTION_COUNT));
    EXPECT_EQ(picked, " price ");
    EXPECT_EQ(from, 4u) << "' x ' of 'abs( x )' selected";
    EXPECT_EQ(to, 7u);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Filter is OK.");
    EXPECT_EQ(boxes()[0].caption, "Rowframe");
    EXPECT_EQ(filterText(), "price > 2 and name <> 'x'");
}

// A text that is no filter keeps the dialog open with the check's message; blanks only clear the
// filter; the current filter is the edit's first text.
TEST_F(SortFilterDialogs, TheFilterDialogRefusesANonFilterAndBlanksClearTheFilter)
{
    ASSERT_EQ(rfSetFilterExpr(grid, "qty > 1"), 0);
    std::string first;
    bool open_after_ok = false;
    {
        qwt::DialogWatchdog dog({}, IDCANCEL, [&](HWND dialog) {
            char text[100] = "";
            GetDlgItemTextA(dialog, kEdit, text, sizeof text);
            first = text;
            SetDlgItemTextA(dialog, kEdit, "price + 1");
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            open_after_ok = IsWindow(dialog) != 0;
        });
        EXPECT_EQ(rfSetFilterExpr(grid, nullptr), -1);
        ASSERT_TRUE(dog.Wait());
    }
    EXPECT_EQ(first, "qty > 1");
    EXPECT_TRUE(open_after_ok);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Expression does not evaluate to true/false.");
    EXPECT_EQ(filterText(), "qty > 1");
    {
        qwt::DialogWatchdog dog({}, IDOK, [&](HWND dialog) { SetDlgItemTextA(dialog, kEdit, "   "); });
        EXPECT_EQ(rfSetFilterExpr(grid, nullptr), 0);
        ASSERT_TRUE(dog.Wait());
    }
    EXPECT_EQ(filterText(), "");
    EXPECT_EQ(grid->definition->filter, nullptr);
}

}  // namespace
