/* The crosstab definition dialog "Crosstab Definition" over a crosstab grid window whose source
 * rows are loaded (no database): the source columns and the crosstab's lists shown, drags between
 * the lists driven by the list grids' own clicks and the dialog's button-up, OK defining the
 * crosstab anew and computing it from the kept rows (cells counted by hand), Cancel leaving it,
 * and the refusals. The modal run is acted in and ended by the dialog watchdog. */
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "foundation/foundation.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/support/dialog_watchdog.h"
#include "tests/support/wait_until.h"

namespace {

enum { kColumns = 111, kRows = 112, kValues = 113, kSource = 114, kDynamic = 118 };

const char kCrosstab[] =
    "release 9;\nrowframe(units=1 processing=4 crosstab.dynamic=yes)\nheader(height=40)\ndetail(height=20)\n"
    "table(column=(type=char(10) name=dept dbname=\"dept\") column=(type=number name=val dbname=\"val\") "
    "column=(type=number name=cnt dbname=\"cnt\") retrieve=\"SELECT region, dept, amount, qty FROM xt_sales\")\n"
    "text(band=header text=\"@region\" x=\"100\" y=\"2\" height=\"16\" width=\"50\" name=val_t)\n"
    "column(band=detail id=1 x=\"2\" y=\"2\" height=\"16\" width=\"90\" name=dept)\n"
    "column(band=detail id=2 x=\"100\" y=\"2\" height=\"16\" width=\"50\" name=val)\n"
    "column(band=detail id=3 x=\"160\" y=\"2\" height=\"16\" width=\"50\" name=cnt)\n"
    "crosstab(band=foreground columns=\"region\" rows=\"dept\" values=\"sum(amount for crosstab), "
    "count(qty for crosstab)\" sourcenames=\"region, dept, amount, qty\")\n";

/* The source rows (region, dept, amount, qty). */
const char kSourceRows[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=char(10) name=region dbname=\"region\") column=(type=char(10) name=dept dbname=\"dept\") "
    "column=(type=number name=amount dbname=\"amount\") column=(type=number name=qty dbname=\"qty\"))\n"
    "data(\"West\" \"B\" 2 1 \"East\" \"A\" 10 1 \"North\" \"A\" 1 4 \"East\" \"B\" 7 1 \"West\" \"C\" 4 2 "
    "\"East\" \"A\" 5 2 \"West\" \"B\" 3 1)\n";

std::vector<std::string>& boxes()
{
    static std::vector<std::string> list;
    return list;
}
int QWAPI recordBox(const char* text, const char*, unsigned)
{
    boxes().push_back(text);
    return IDOK;
}

std::string describe(RF_INSTANCE* grid, const char* request)
{
    char* answer = rfDescribeCore(grid, request);
    std::string out = answer ? answer : "";
    rfPoolFree(grid, answer);
    return out;
}

/* The rows of a list of the dialog. */
std::vector<std::string> rowsOf(HWND dialog, int id)
{
    std::vector<std::string> rows;
    RF_INSTANCE* list = rfInstanceOfWindow(GetDlgItem(dialog, id));
    for (long r = 1; list && r <= rfOpRowCount(list); ++r) {
        char text[300] = "";
        rfGetItemTextWorker(list, r, 1, text, sizeof text - 1, RF_PRIMARY, 0);
        rows.push_back(text);
    }
    return rows;
}

/* A point of the list in the dialog's client area: y pixels below its top (negative: above its
 * bottom). */
LPARAM pointIn(HWND dialog, int id, int y)
{
    RECT r{};
    GetClientRect(GetDlgItem(dialog, id), &r);
    POINT p{10, y >= 0 ? y : r.bottom + y};
    MapWindowPoints(GetDlgItem(dialog, id), dialog, &p, 1);
    return MAKELPARAM(p.x, p.y);
}

/* Clicks row (1-based) of a list, which starts the drag, and lets the button go at the point. */
void drag(HWND dialog, int from, long row, LPARAM to)
{
    HWND list = GetDlgItem(dialog, from);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const int y = static_cast<int>(((row - 1) * 166 + 83) * dpi / 1000);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, y));
    SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, to);
    SendMessageA(dialog, WM_LBUTTONUP, 0, to);
}

class CrosstabDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_box = osSetMessageBoxHook(recordBox);
        boxes().clear();
        host = CreateWindowA("STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr);
        char error[RF_COMPILE_ERROR_SIZE] = {};
        RF_INSTANCE* compiled = rfCompile(kCrosstab, error, nullptr, 0);
        ASSERT_TRUE(compiled) << error;
        window = rfCreateWindow("qwrf90", "", WS_CHILD | WS_VISIBLE, 0, 0, 480, 200, host, nullptr, nullptr, compiled);
        ASSERT_TRUE(window);
        grid = rfInstanceOfWindow(window);
        RF_INSTANCE* source = rfCompile(kSourceRows, error, nullptr, 0);
        ASSERT_TRUE(source) << error;
        rfSetupInstance(source);
        ASSERT_EQ(rfCrosstabLoaded(grid, source), 1);
        ASSERT_EQ(rfOpRowCount(grid), 3);
    }
    void TearDown() override
    {
        if (host)
            DestroyWindow(host);
        osSetMessageBoxHook(previous_box);
    }
    std::vector<std::string> table()
    {
        std::vector<std::string> rows;
        RF_DEFINITION* def = grid->definition;
        for (long r = 1; r <= rfOpRowCount(grid); ++r) {
            std::string line;
            for (int c = 1; c < def->column_limit; ++c) {
                char text[64] = "";
                const long rc = rfGetItemTextWorker(grid, r, c, text, sizeof text - 1, RF_PRIMARY, 0);
                line += (c == 1 ? "" : c == 2 ? ": " : " ") + std::string(rc == RF_E_NULL ? "<null>" : text);
            }
            rows.push_back(line);
        }
        return rows;
    }
    OS_MESSAGEBOX_HOOK previous_box = nullptr;
    HWND host = nullptr;
    HWND window = nullptr;
    RF_INSTANCE* grid = nullptr;
};

TEST_F(CrosstabDialog, ShowsTheSourceColumnsAndTheListsAndCancelKeepsTheCrosstab)
{
    std::vector<std::string> source, columns, rows, values;
    qwt::DialogWatchdog dog({kDynamic, IDOK}, IDCANCEL, [&](HWND dialog) {
        source = rowsOf(dialog, kSource);
        columns = rowsOf(dialog, kColumns);
        rows = rowsOf(dialog, kRows);
        values = rowsOf(dialog, kValues);
    });
    EXPECT_EQ(rfCrosstabDLG(window), 0);
    ASSERT_TRUE(dog.Wait());
    EXPECT_EQ(dog.Caption(), "Crosstab Definition");
    EXPECT_EQ(source, (std::vector<std::string>{"region", "dept", "amount", "qty"}));
    EXPECT_EQ(columns, (std::vector<std::string>{"region"}));
    EXPECT_EQ(rows, (std::vector<std::string>{"dept"}));
    EXPECT_EQ(values, (std::vector<std::string>{"sum(amount for crosstab)", "count(qty for crosstab)"}));
    EXPECT_TRUE(dog.Control(kDynamic).checked);
    EXPECT_FALSE(dog.Control(kDynamic).enabled);
    EXPECT_TRUE(dog.Control(IDOK).enabled);
    EXPECT_EQ(describe(grid, "rowframe.crosstab.values"), "sum(amount for crosstab), count(qty for crosstab)");
    EXPECT_EQ(rfOpRowCount(grid), 3);
}

// Into Values a text column is counted; out of Values a value gives its argument; dragged off the
// lists an item goes, a source column does not; with a list empty OK is off and ignored. OK then
// defines the crosstab anew (the count of qty keeps its old column's name) and computes it.
TEST_F(CrosstabDialog, DragsRewriteTheListsAndOkDefinesTheCrosstabAnew)
{
    std::vector<std::string> values_after_in, rows_after_out, values_after_out, rows_after_off, source_after;
    std::string marker_values, marker_rows, marker_moved;
    bool ok_when_empty = true;
    qwt::DialogWatchdog dog({}, IDOK, [&](HWND dialog) {
        RECT whole{};
        GetClientRect(dialog, &whole);
        const LPARAM nowhere = MAKELPARAM(whole.right - 3, whole.bottom - 3);
        /* while dragging, the marker stands at the row boundary under the pointer, in that list only */
        {
            HWND list = GetDlgItem(dialog, kSource);
            SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
            SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, pointIn(dialog, kValues, -3));
            marker_values = describe(rfInstanceOfWindow(GetDlgItem(dialog, kValues)), "r1.visible r1.y r2.y");
            marker_rows = describe(rfInstanceOfWindow(GetDlgItem(dialog, kRows)), "r1.visible");
            SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, pointIn(dialog, kRows, 2));
            marker_moved = describe(rfInstanceOfWindow(GetDlgItem(dialog, kValues)), "r1.visible") +
                           describe(rfInstanceOfWindow(GetDlgItem(dialog, kRows)), "r1.visible r1.y");
            SendMessageA(dialog, WM_LBUTTONUP, 0, pointIn(dialog, kSource, 5)); /* back on the source: nothing */
        }
        drag(dialog, kSource, 2, pointIn(dialog, kValues, -3));  /* dept, a text, below the values */
        values_after_in = rowsOf(dialog, kValues);
        drag(dialog, kValues, 1, pointIn(dialog, kRows, 2));     /* sum(amount ...) before dept */
        rows_after_out = rowsOf(dialog, kRows);
        values_after_out = rowsOf(dialog, kValues);
        drag(dialog, kRows, 2, nowhere);                         /* dept goes */
        rows_after_off = rowsOf(dialog, kRows);
        drag(dialog, kSource, 1, nowhere);                       /* nothing happens */
        source_after = rowsOf(dialog, kSource);
        drag(dialog, kColumns, 1, nowhere);                      /* region goes: Columns is empty */
        ok_when_empty = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0;
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kRows, 0x904), reinterpret_cast<LPARAM>(GetDlgItem(dialog, kRows)));
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); /* ignored */
        drag(dialog, kSource, 1, pointIn(dialog, kColumns, 2));  /* region back */
    });
    EXPECT_EQ(rfCrosstabDLG(window), 1);
    ASSERT_TRUE(dog.Wait());
    // two values: below them the marker is at k = 2 (332), its arrows 52 above
    EXPECT_EQ(marker_values, "1\n332\n280");
    EXPECT_EQ(marker_rows, "0");
    EXPECT_EQ(marker_moved, "01\n0");
    EXPECT_EQ(values_after_in, (std::vector<std::string>{"sum(amount for crosstab)", "count(qty for crosstab)",
                                                         "count(dept for crosstab)"}));
    EXPECT_EQ(rows_after_out, (std::vector<std::string>{"amount", "dept"}));
    EXPECT_EQ(values_after_out, (std::vector<std::string>{"count(qty for crosstab)", "count(dept for crosstab)"}));
    EXPECT_EQ(rows_after_off, (std::vector<std::string>{"amount"}));
    EXPECT_EQ(source_after, (std::vector<std::string>{"region", "dept", "amount", "qty"}));
    EXPECT_FALSE(ok_when_empty);
    EXPECT_TRUE(boxes().empty()) << boxes().front();
    EXPECT_EQ(describe(grid, "rowframe.crosstab.columns rowframe.crosstab.rows rowframe.crosstab.values "
                             "rowframe.crosstab.dynamic"),
              "region\namount\ncount(qty for crosstab), count(dept for crosstab)\nyes");
    // a row per amount (1, 2, 3, 4, 5, 7, 10), per region East, North, West the two counts
    ASSERT_EQ(rfOpRowCount(grid), 7);
    RF_DEFINITION* def = grid->definition;
    std::vector<std::string> names;
    for (int c = 1; c < def->column_limit; ++c)
        names.push_back(def->columns[c].name);
    EXPECT_EQ(names, (std::vector<std::string>{"amount", "cnt", "dept", "cnt_1", "dept_1", "cnt_2", "dept_2"}));
    const std::vector<std::string> rows = table();
    EXPECT_EQ(rows[0], "1: <null> <null> 1 1 <null> <null>");
    EXPECT_EQ(rows[1], "2: <null> <null> <null> <null> 1 1");
    EXPECT_EQ(rows[6], "10: 1 1 <null> <null> <null> <null>");
}

// A double-click in a list edits the item in the expression dialog; its OK puts the new text in.
TEST_F(CrosstabDialog, ADoubleClickEditsTheItemInTheExpressionDialog)
{
    std::vector<std::string> columns;
    bool edited = false;
    qwt::DialogWatchdog dog({}, IDCANCEL, [&](HWND dialog) {
        /* the list grid's own double-click on its first row (region) */
        PostMessageA(GetDlgItem(dialog, kColumns), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 5));
        HWND expression = nullptr;
        if (!qwt::WaitUntil([&] { return (expression = FindWindowA("#32770", "Modify Expression")) != nullptr; }))
            return;
        SendMessageA(GetDlgItem(expression, 110), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("dept"));
        PostMessageA(expression, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        edited = qwt::WaitUntil([&] { return !IsWindow(expression); });
        /* the list takes the text once the expression dialog has returned: a message sent to the
         * crosstab dialog is answered only when its thread is back in the dialog's own loop */
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, qwt::kWaitBound, &ignored);
        columns = rowsOf(dialog, kColumns);
    });
    EXPECT_EQ(rfCrosstabDLG(window), 0);
    ASSERT_TRUE(dog.Wait());
    EXPECT_TRUE(edited);
    EXPECT_EQ(columns, (std::vector<std::string>{"dept"}));
}

TEST_F(CrosstabDialog, RefusedWithoutACrosstabOrWhenTheListsNameNoSourceColumn)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* plain = rfCompile("release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=number "
                                   "name=a dbname=\"a\"))\n",
                                   error, nullptr, 0);
    ASSERT_TRUE(plain) << error;
    HWND other = rfCreateWindow("qwrf90", "", WS_CHILD, 0, 0, 100, 100, host, nullptr, nullptr, plain);
    EXPECT_EQ(rfCrosstabDLG(other), 0);
    EXPECT_EQ(rfCrosstabDLG(host), 0);
    RF_GOB* object = rfCurrentCrosstab(grid);
    ASSERT_TRUE(object);
    auto* xt = static_cast<RF_GOB_CROSSTAB*>(object->part);
    qwstg_fee(grid->stg, xt->rows);
    xt->rows = qwstg_strdup(grid->stg, "nosuch", grid->stg_pool);
    EXPECT_EQ(rfCrosstabDLG(window), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], "Cannot recreate the base environment.\r\nPlease synchronize source names with expressions.");
}

}  // namespace
