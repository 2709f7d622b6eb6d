/* The prompt for criteria "Specify Retrieval Criteria" over a grid window against the recording
 * driver: the criteria grid in query mode with a column per grid column (those that do not ask
 * for criteria hidden), OK merging the criteria typed into the select and keeping them for the
 * next run, Cancel leaving both alone, and the retrieve of a grid whose columns ask for the
 * prompt preparing the select with the criteria. The modal dialog is driven by a timer of the
 * test's own thread, which acts in the dialog and presses its button. */
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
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

} // namespace
