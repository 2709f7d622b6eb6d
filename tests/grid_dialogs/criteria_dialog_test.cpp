/* The prompt for criteria "Specify Retrieval Criteria" over a grid window against the recording
 * driver: the criteria grid in query mode with a column per grid column (those that do not ask
 * for criteria hidden), OK merging the criteria typed into the select and keeping them for the
 * next run, Cancel leaving both alone, and the retrieve of a grid whose columns ask for the
 * prompt preparing the select with the criteria. The modal dialog is driven by a timer of the
 * test's own thread, which acts in the dialog and presses its button. The criteria page of a
 * host's property sheet, driven by the sheet's notifications. */
#include <windows.h>
#include <prsht.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "controls/controls.h"
#include "grid/view/view.h"
#include "tests/database/fixture.h"

namespace {

std::function<void(HWND)> g_act;
bool g_seen = false;

BOOL CALLBACK findDialog(HWND window, LPARAM found)
{
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog)
        return;
    KillTimer(nullptr, id);
    g_seen = true;
    g_act(dialog);
}

/* Runs the step inside the next dialog of this thread (it presses a button itself). */
struct InDialog {
    explicit InDialog(std::function<void(HWND)> act)
    {
        g_act = std::move(act);
        g_seen = false;
        timer = SetTimer(nullptr, 0, 50, onTimer);
    }
    ~InDialog() { KillTimer(nullptr, timer); }
    UINT_PTR timer;
};

void press(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

std::string describe(RF_INSTANCE* grid, const char* request)
{
    char* answer = rfDescribeCore(grid, request);
    std::string out = answer ? answer : "";
    rfPoolFree(grid, answer);
    return out;
}

/* n asks for criteria, t does not. */
const char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=number name=n dbname=\"n\" criteria.dialog=yes) column=(type=char(10) name=t dbname=\"t\")"
    " retrieve=\"SELECT n, t FROM q\")\n"
    "column(band=detail id=1 name=n x=1 y=1 width=50 height=18 tabsequence=10)\n"
    "column(band=detail id=2 name=t x=60 y=1 width=50 height=18 tabsequence=20)\n";

class CriteriaDialog : public dbtest::ConnectedDbiTest {
protected:
    void SetUp() override
    {
        ConnectedDbiTest::SetUp();
        tst.answer(DBIREQ_FETCH_NEXT, 1, DBI_RC_NOT_FOUND, 0, "");
        previous_box = osSetMessageBoxHook(recordBox);
        boxes().clear();
        host = CreateWindowA("STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        makeGrid(kSyntax);
    }
    void makeGrid(const char* syntax)
    {
        if (window)
            DestroyWindow(window);
        char error[RF_COMPILE_ERROR_SIZE] = {};
        RF_INSTANCE* compiled = rfCompile(syntax, error, nullptr, 0);
        ASSERT_TRUE(compiled) << error;
        window = rfCreateWindow("qwrf90", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, host, nullptr, nullptr, compiled);
        ASSERT_TRUE(window);
        grid = rfInstanceOfWindow(window);
        rfSetTransWorker(grid, session);
    }
    void TearDown() override
    {
        if (host)
            DestroyWindow(host);
        osSetMessageBoxHook(previous_box);
        ConnectedDbiTest::TearDown();
    }
    static std::vector<std::string>& boxes()
    {
        static std::vector<std::string> list;
        return list;
    }
    static int QWAPI recordBox(const char* text, const char*, unsigned)
    {
        boxes().push_back(text);
        return IDOK;
    }
    char* select() { return qwstg_strdup(grid->stg, "SELECT n, t FROM q", grid->stg_pool); }
    /* Types into the criteria cell (row 1-based, column) of the dialog's criteria grid. */
    static void type(HWND dialog, long row, int column, const char* text)
    {
        RF_INSTANCE* criteria = rfInstanceOfWindow(GetDlgItem(dialog, 111));
        ASSERT_TRUE(criteria);
        EXPECT_EQ(rfSetCurrentRowColWorker(criteria, row, column), RF_OK);
        EXPECT_EQ(rfSetCurrentTextWorker(criteria, text), RF_OK);
        rfAcceptTextCore(criteria, 0, 0);
    }

    OS_MESSAGEBOX_HOOK previous_box = nullptr;
    HWND host = nullptr;
    HWND window = nullptr;
    RF_INSTANCE* grid = nullptr;
};

TEST_F(CriteriaDialog, OkMergesTheCriteriaAndKeepsThemForTheNextRun)
{
    std::string hidden, shown, mode, caption;
    char* answer = nullptr;
    {
        InDialog act([&](HWND dialog) {
            char text[64] = "";
            GetWindowTextA(dialog, text, sizeof text);
            caption = text;
            RF_INSTANCE* criteria = rfInstanceOfWindow(GetDlgItem(dialog, 111));
            if (criteria) {
                hidden = describe(criteria, "#2.visible");
                shown = describe(criteria, "#1.visible");
                mode = (criteria->state_flags & RF_STATE_QUERY_MODE) ? "query" : "data";
                type(dialog, 1, 1, "> 5");
                type(dialog, 3, 1, "2");
            }
            press(dialog, IDOK);
        });
        answer = rfQryDialog(window, select(), nullptr, nullptr, nullptr);
        EXPECT_TRUE(g_seen);
    }
    EXPECT_EQ(caption, "Specify Retrieval Criteria");
    EXPECT_EQ(mode, "query");
    EXPECT_EQ(hidden, "0") << "t does not ask for criteria";
    EXPECT_NE(shown, "0");
    ASSERT_TRUE(answer);
    EXPECT_STREQ(answer, "SELECT n, t FROM q where (((n >  5)) or ((n =  2)))");
    qwstg_fee(grid->stg, answer);
    ASSERT_TRUE(grid->criteria_data);
    const std::string kept = grid->criteria_data;
    EXPECT_EQ(kept, "> 5\t\r\n\t\r\n2\t") << "three criteria rows, up to the last one used";

    std::string again;
    {
        InDialog act([&](HWND dialog) {
            RF_INSTANCE* criteria = rfInstanceOfWindow(GetDlgItem(dialog, 111));
            if (criteria)
                for (int32_t r : {0, 1, 2})
                    if (char* text = rfItemFormattedText(criteria, r, criteria->definition->columns[1].object)) {
                        again += std::string(text) + "|";
                        rfPoolFree(criteria, text);
                    }
            press(dialog, IDCANCEL);
        });
        EXPECT_EQ(rfQryDialog(window, select(), nullptr, nullptr, nullptr), nullptr) << "cancelled";
        EXPECT_TRUE(g_seen);
    }
    EXPECT_EQ(again, "> 5||2|") << "the criteria of the last OK are shown again";
    ASSERT_TRUE(grid->criteria_data);
    EXPECT_EQ(std::string(grid->criteria_data), kept) << "Cancel keeps them";
    EXPECT_TRUE(boxes().empty());
}

TEST_F(CriteriaDialog, TheRetrieveOfAGridThatAsksForCriteriaPreparesThem)
{
    {
        InDialog act([&](HWND dialog) {
            type(dialog, 1, 1, "< 3");
            press(dialog, IDOK);
        });
        EXPECT_EQ(rfOpRetrieve(grid, 0, nullptr), 0);
        EXPECT_TRUE(g_seen);
    }
    EXPECT_EQ(tst.texts(DBIREQ_PREPARE), std::vector<std::string>{"SELECT n, t FROM q where (((n <  3)))"});
    tst.reset();
    tst.answer(DBIREQ_FETCH_NEXT, 1, DBI_RC_NOT_FOUND, 0, "");
    {
        InDialog act([&](HWND dialog) { press(dialog, IDCANCEL); });
        rfOpRetrieve(grid, 0, nullptr);
        EXPECT_TRUE(g_seen);
    }
    EXPECT_TRUE(tst.texts(DBIREQ_PREPARE).empty()) << "a cancelled prompt retrieves nothing";
}

TEST_F(CriteriaDialog, ARequiredColumnWantsEqualities)
{
    std::string syntax = kSyntax;
    syntax.replace(syntax.find("tabsequence=10"), 14, "tabsequence=10 criteria.required=yes");
    makeGrid(syntax.c_str());
    bool stayed = false;
    std::vector<std::string> seen;
    InDialog act([&](HWND dialog) {
        seen = boxes();
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        stayed = IsWindow(dialog) && IsWindowVisible(dialog);
        press(dialog, IDCANCEL);
    });
    EXPECT_EQ(rfQryDialog(window, select(), nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(g_seen);
    EXPECT_TRUE(stayed) << "OK stays in the dialog";
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes().back(), "One or more values for 'n' must be provided.  Only equality (=) is allowed.")
        << "the heading of the column";
    EXPECT_TRUE(seen.empty());
}

/* A design tool's criteria of a nested report: the criteria text given is shown, every column
 * takes criteria, and the answer is the criteria accepted. */
TEST_F(CriteriaDialog, ANestedReportsCriteriaComeBackAsText)
{
    int parent_names = 0;
    std::string shown, hidden;
    char* answer = nullptr;
    {
        InDialog act([&](HWND dialog) {
            RF_INSTANCE* criteria = rfInstanceOfWindow(GetDlgItem(dialog, 111));
            if (criteria) {
                if (char* text = rfItemFormattedText(criteria, 0, criteria->definition->columns[1].object)) {
                    shown = text;
                    rfPoolFree(criteria, text);
                }
                hidden = describe(criteria, "#2.visible");
                type(dialog, 2, 2, "'x'");
            }
            press(dialog, IDOK);
        });
        answer = rfQryDialog(window, select(), &parent_names, "> 7\t", nullptr);
        EXPECT_TRUE(g_seen);
    }
    EXPECT_EQ(shown, "> 7");
    EXPECT_NE(hidden, "0") << "every column takes criteria";
    ASSERT_TRUE(answer);
    EXPECT_STREQ(answer, "> 7\t\r\n\t'x'");
    qwstg_fee(grid->stg, answer);
}

TEST_F(CriteriaDialog, ASelectThatCannotTakeCriteriaIsRefused)
{
    std::string syntax = kSyntax;
    syntax.replace(syntax.find("FROM q\""), 7, "FROM q UNION SELECT n, t FROM r\"");
    makeGrid(syntax.c_str());
    InDialog act([&](HWND dialog) { press(dialog, IDCANCEL); });
    EXPECT_EQ(rfQryDialog(window, select(), nullptr, nullptr, nullptr), nullptr);
    EXPECT_FALSE(g_seen) << "no dialog";
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], "Cannot apply criteria to a select statement with a union or nested select or nested report.");
}

/* A host's property sheet standing in for the platform's: OK, Cancel and Apply buttons, and what
 * the page tells it (PSM_UNCHANGED) or posts it (OK). */
struct Sheet {
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == WM_USER + 109)
            ++current->unchanged;
        if (message == WM_COMMAND && LOWORD(wparam) == IDOK && !lparam)
            ++current->ok_posted;
        return DefWindowProcA(window, message, wparam, lparam);
    }
    Sheet()
    {
        current = this;
        WNDCLASSA wc{};
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "criteria_test_sheet";
        RegisterClassA(&wc);
        window = CreateWindowA("criteria_test_sheet", "sheet", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 560, 300,
                               nullptr, nullptr, nullptr, nullptr);
        CreateWindowA("BUTTON", "OK", WS_CHILD | WS_VISIBLE, 300, 250, 60, 20, window,
                      reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
        apply = CreateWindowA("BUTTON", "Apply", WS_CHILD | WS_VISIBLE, 440, 250, 60, 20, window,
                              reinterpret_cast<HMENU>(QWPS_APPLY_ID), nullptr, nullptr);
    }
    ~Sheet()
    {
        DestroyWindow(window);
        current = nullptr;
    }
    /* The page's answer to a notification of the sheet. */
    LONG notify(HWND page, UINT code) const
    {
        NMHDR header{window, 0, code};
        SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        return GetWindowLongA(page, DWLP_MSGRESULT);
    }
    static inline Sheet* current = nullptr;
    HWND window = nullptr;
    HWND apply = nullptr;
    int unchanged = 0;
    int ok_posted = 0;
};

int g_applied = 0;
void QWAPI applyCriteria(RF_CRIT_PAGE* page)
{
    ++g_applied;
    rfInvokeCriteriaUpdate(page);
}

/* The page over the sheet for the host's record. */
HWND makePage(Sheet& sheet, RF_CRIT_PAGE& record, QWPROPSHEETPAGE& psp)
{
    psp = QWPROPSHEETPAGE{};
    psp.dwSize = sizeof psp;
    psp.lParam = reinterpret_cast<LPARAM>(&record);
    return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(3016), sheet.window, RF_MTXcritDlgProc,
                              reinterpret_cast<LPARAM>(&psp));
}

TEST_F(CriteriaDialog, ThePageTakesTheCriteriaWhenTheSheetAppliesThem)
{
    Sheet sheet;
    char* host_text = nullptr;
    RF_CRIT_PAGE record{};
    record.grid = window;
    record.stg = grid->stg;
    record.pool = grid->stg_pool;
    record.apply = applyCriteria;
    record.select = select();
    record.criteria = &host_text;
    QWPROPSHEETPAGE psp;
    g_applied = 0;
    HWND page = makePage(sheet, record, psp);
    ASSERT_TRUE(page);
    RF_INSTANCE* criteria = rfInstanceOfWindow(GetDlgItem(page, 111));
    ASSERT_TRUE(criteria) << "the criteria grid is on the page";
    EXPECT_TRUE(criteria->state_flags & RF_STATE_QUERY_MODE);
    EXPECT_EQ(record.flags, RF_CRIT_PAGE_BUILT);
    EXPECT_EQ(sheet.unchanged, 1);

    type(page, 1, 1, "> 5");
    EXPECT_EQ(sheet.notify(page, PSN_APPLY), 0);
    EXPECT_EQ(g_applied, 1);
    ASSERT_TRUE(host_text);
    EXPECT_STREQ(host_text, "> 5\t") << "the host's criteria text";
    EXPECT_EQ(record.flags, RF_CRIT_PAGE_BUILT | RF_CRIT_PAGE_APPLIED);
    EXPECT_EQ(sheet.unchanged, 2);

    /* applied, with Apply disabled: leaving the page takes nothing */
    EnableWindow(sheet.apply, FALSE);
    type(page, 1, 1, "< 2");
    EXPECT_EQ(sheet.notify(page, PSN_KILLACTIVE), 0);
    EXPECT_STREQ(grid->criteria_data, "> 5\t");
    EXPECT_EQ(sheet.notify(page, PSN_SETACTIVE), 0);
    EXPECT_EQ(sheet.unchanged, 3) << "told unchanged while Apply is disabled";
    EnableWindow(sheet.apply, TRUE);
    EXPECT_EQ(sheet.notify(page, PSN_KILLACTIVE), 0);
    EXPECT_STREQ(grid->criteria_data, "< 2\t") << "taken, but only an apply hands them over";
    EXPECT_STREQ(host_text, "> 5\t");
    EXPECT_EQ(g_applied, 1);

    /* the criteria grid's accept is the sheet's OK */
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(111, 0x904), reinterpret_cast<LPARAM>(GetDlgItem(page, 111)));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(sheet.ok_posted, 1);

    DestroyWindow(page);
    EXPECT_EQ(record.dialog, nullptr) << "the page's run goes with it";
    RF_CRIT_PAGE stray = record;
    stray.grid = sheet.window;
    stray.flags = 0;
    rfInvokeCriteriaUpdate(&stray);
    EXPECT_STREQ(host_text, "> 5\t") << "no grid, nothing handed";
    EXPECT_EQ(stray.flags, 0);
    qwstg_fee(grid->stg, host_text);
    qwstg_fee(grid->stg, record.select);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(CriteriaDialog, APageWhoseCriteriaBreakTheEqualityRuleIsKept)
{
    std::string syntax = kSyntax;
    syntax.replace(syntax.find("tabsequence=10"), 14, "tabsequence=10 criteria.required=yes");
    makeGrid(syntax.c_str());
    Sheet sheet;
    RF_CRIT_PAGE record{};
    record.grid = window;
    record.stg = grid->stg;
    record.pool = grid->stg_pool;
    record.select = select();
    QWPROPSHEETPAGE psp;
    HWND page = makePage(sheet, record, psp);
    ASSERT_TRUE(page);
    HWND first = GetDlgItem(page, 111);
    EXPECT_EQ(sheet.notify(page, PSN_KILLACTIVE), 1) << "the required column is empty: the page stays";
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], "One or more values for 'n' must be provided.  Only equality (=) is allowed.");
    type(page, 1, 1, "= 5");
    EXPECT_EQ(sheet.notify(page, PSN_KILLACTIVE), 0);
    EXPECT_STREQ(grid->criteria_data, "= 5\t");

    /* the host asks for the page again: a new criteria grid showing the kept criteria */
    record.flags |= RF_CRIT_PAGE_REBUILD;
    EXPECT_EQ(sheet.notify(page, PSN_SETACTIVE), 0);
    HWND again = GetDlgItem(page, 111);
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(record.flags & RF_CRIT_PAGE_REBUILD, 0);
    RF_INSTANCE* criteria = rfInstanceOfWindow(again);
    ASSERT_TRUE(criteria);
    char* text = rfItemFormattedText(criteria, 0, criteria->definition->columns[1].object);
    EXPECT_STREQ(text ? text : "", "= 5");
    rfPoolFree(criteria, text);
    DestroyWindow(page);
    qwstg_fee(grid->stg, record.select);
}

} // namespace
