/* The utility entries of a grid window: the expression check, a column fitted to its texts, the
 * window-style change, the storage dump and the grid behind a window, with their answers for bad
 * arguments. */
#include <windows.h>
#include <stdlib.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "tests/grid_data/grid_test_window.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

const char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=char(10) name=k) column=(type=long name=x))\n"
    "column(band=detail id=1 name=k x=1 y=1 width=50 height=18)\n"
    "data(\"a\" 1 \"b\" 2)\n";

std::vector<std::string> g_boxes;
void recordBox(const char* text, const char*) { g_boxes.push_back(text ? text : ""); }

struct Grid : qwt::CompiledGridWindow {
    Grid() : CompiledGridWindow(kSyntax)
    {
        g_boxes.clear();
        rfExprSetMessageBox(recordBox);
    }
    ~Grid() { rfExprSetMessageBox(nullptr); }
};

TEST(UtilityEntries, ExprValidateCompilesWithoutKeepingTheExpression)
{
    Grid g;
    EXPECT_EQ(rfExprValidate(g.w, "x * 2 + len(k)"), 0);
    EXPECT_EQ(rfExprValidate(g.w, "k"), 0) << "a root of any type";
    EXPECT_EQ(rfExprValidate(g.w, "x +"), -7);
    EXPECT_EQ(rfExprValidate(g.w, "nosuchcolumn + 1"), -7);
    EXPECT_EQ(rfExprValidate(g.w, nullptr), -5);
    EXPECT_EQ(rfExprValidate(GetDesktopWindow(), "1"), -5);
}

/* The expression dialogs run through the dialog row: OK gives 0 and the new text, Cancel and a
 * missing dialog -9 with the text untouched, a null text place -5 without a dialog. */
struct DialogCall {
    RF_INSTANCE* grid;
    HWND owner;
    std::string shown;
    int allow_empty, validation;
};
std::vector<DialogCall> g_dialogs;
int g_dialog_answer = 1;
int recordDialog(RF_INSTANCE* grid, HWND owner, const char*, char** text, int allow_empty, int validation)
{
    g_dialogs.push_back({grid, owner, *text ? *text : "(null)", allow_empty, validation});
    if (g_dialog_answer >= 1)
        *text = qwstg_strdup(grid->stg, "x * 3", grid->stg_pool);
    return g_dialog_answer;
}

TEST(UtilityEntries, ExpressionDialogsAnswerWhatTheDialogDid)
{
    Grid g;
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.expr_dialog = nullptr;
    RF_DATA_HOOKS old = rfDataExchangeHooks(rows);
    char original[] = "x + 1";
    char* text = original;
    EXPECT_EQ(rfExprDialog(g.w, nullptr, 0, &text, 0), -9) << "no dialog to run";
    EXPECT_EQ(text, original);

    rows.expr_dialog = recordDialog;
    rfDataExchangeHooks(rows);
    g_dialogs.clear();
    g_dialog_answer = 1;
    HWND owner = GetDesktopWindow();
    EXPECT_EQ(rfExprDialog(g.w, owner, 77, &text, 0), 0);
    ASSERT_NE(text, original);
    EXPECT_STREQ(text, "x * 3");
    rfStgFree(g.w, text);
    text = original;
    g_dialog_answer = 0;
    EXPECT_EQ(rfValidationExprDialog(g.w, owner, 0, &text, 1), -9);
    EXPECT_EQ(text, original) << "a cancelled dialog leaves the text";
    g_dialog_answer = -1;
    EXPECT_EQ(rfExprDialog(g.w, owner, 0, &text, 0), -9) << "a failed dialog";
    ASSERT_EQ(g_dialogs.size(), 3u);
    EXPECT_EQ(g_dialogs[0].grid, g.inst);
    EXPECT_EQ(g_dialogs[0].owner, owner);
    EXPECT_EQ(g_dialogs[0].shown, "x + 1");
    EXPECT_EQ(g_dialogs[0].validation, 0);
    EXPECT_EQ(g_dialogs[0].allow_empty, 0);
    EXPECT_EQ(g_dialogs[1].validation, 1);
    EXPECT_EQ(g_dialogs[1].allow_empty, 1);

    EXPECT_EQ(rfExprDialog(g.w, owner, 0, nullptr, 0), -5);
    EXPECT_EQ(rfValidationExprDialog(g.w, owner, 0, nullptr, 0), -5);
    EXPECT_EQ(g_dialogs.size(), 3u) << "no dialog without a text place";
    rfDataExchangeHooks(old);
}

TEST(UtilityEntries, StyleChangeStorageDumpAndTheGridOfAWindow)
{
    Grid g;
    g.inst->view_flags2 |= 0x80000000u;
    EXPECT_EQ(rfStyleChange(g.w, WS_HSCROLL), 0);
    EXPECT_EQ(g.inst->style_flags, static_cast<uint32_t>(WS_HSCROLL));
    EXPECT_EQ(g.inst->view_flags2 & 0x80000000u, 0u) << "no vertical bit: the mark goes";
    EXPECT_EQ(rfStyleChange(GetDesktopWindow(), 0), -5);

    char dir[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "qsd", 0, file);
    EXPECT_EQ(rfStorageDump(g.w, file), 0);
    HANDLE h = CreateFileA(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_GT(GetFileSize(h, nullptr), 0u) << "the pool statistics were written";
    CloseHandle(h);
    DeleteFileA(file);
    EXPECT_EQ(rfStorageDump(g.w, nullptr), -5);

    EXPECT_EQ(rfFromWindow(g.w), g.inst);
    EXPECT_EQ(rfFromWindow(GetDesktopWindow()), nullptr);
    EXPECT_EQ(rfFromWindow(reinterpret_cast<HWND>(0x1234)), nullptr) << "not a window";
}

TEST(UtilityEntries, ClientToObjectMakesThePointRelativeToTheObjectOnTheRow)
{
    Grid g;
    if (rfDataHooks().layout_pages)
        rfDataHooks().layout_pages(g.inst, 0);
    if (rfDataHooks().update_row_positions)
        rfDataHooks().update_row_positions(g.inst);
    POINT first{100, 100}, second{100, 100};
    long row = 1, beyond = 99;
    ASSERT_EQ(rfClientToObject(g.w, "K", &first, &row), 0) << "names in any case";
    ASSERT_EQ(rfClientToObject(g.w, "k", &second, &beyond), 0);
    EXPECT_EQ(beyond, 2) << "the row is cut to the rows";
    EXPECT_EQ(first.x, 99) << "the object lies at x 1";
    EXPECT_EQ(first.y - second.y, 20) << "one detail height further down";
    POINT p{5, 5};
    EXPECT_EQ(rfClientToObject(g.w, "nosuch", &p, &row), -6);
    EXPECT_EQ(rfClientToObject(g.w, nullptr, &p, &row), -5);
    EXPECT_EQ(rfClientToObject(g.w, "k", nullptr, &row), -5);
    EXPECT_EQ(p.x, 5);
}

TEST(UtilityEntries, FitColumnTakesTheWidestTextOfTheRowsMeasuredPlusTheExtraText)
{
    // Pixels as units, so widths read back as measured. Row 2's text is row 1's twice over.
    qwt::CompiledGridWindow g(
        "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=char(10) name=k) column=(type=long name=x))\n"
        "column(band=detail id=1 name=k x=1 y=1 width=50 height=18)\n"
        "data(\"WWW\" 1 \"WWWWWW\" 2)\n");
    auto width = [&]() {
        char* text = rfDescribeGrid(g.inst, "#1.width");
        const long w = text ? atol(text) : -1;
        rfPoolFree(g.inst, text);
        return w;
    };
    // No rows measured and no extra text: the starting 4 units.
    ASSERT_EQ(rfFitColumn(g.w, 1, 0, 0, nullptr), 0);
    EXPECT_EQ(width(), 4);
    // The extra text alone adds its width E to the 4.
    ASSERT_EQ(rfFitColumn(g.w, 1, 0, 0, "WWWWWW"), 0);
    const long e = width() - 4;
    ASSERT_GT(e, 4);
    // Both rows: the wider one, whose text is the extra text's, is E; one row: less.
    ASSERT_EQ(rfFitColumn(g.w, 1, 2, 0, nullptr), 0);
    EXPECT_EQ(width(), e);
    ASSERT_EQ(rfFitColumn(g.w, 1, 1, 0, nullptr), 0);
    EXPECT_LT(width(), e);
    EXPECT_GT(width(), 4);
    // More rows than the grid has measure what there is; the extra text is added to the widest.
    ASSERT_EQ(rfFitColumn(g.w, 1, 50, 0, "WWWWWW"), 0);
    EXPECT_EQ(width(), 2 * e);
    // A column without a control object, or none at all.
    EXPECT_EQ(rfFitColumn(g.w, 2, 2, 0, nullptr), -2);
    EXPECT_EQ(rfFitColumn(g.w, 0, 2, 0, nullptr), -2);
    EXPECT_EQ(rfFitColumn(g.w, 3, 2, 0, nullptr), -2);
    EXPECT_EQ(rfFitColumn(GetDesktopWindow(), 1, 2, 0, nullptr), -5);
}

} // namespace
