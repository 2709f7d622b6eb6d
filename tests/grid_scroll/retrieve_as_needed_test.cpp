// A retrieve-as-needed grid window over SQLite (our ODBC driver, qwODB90.dll): the first retrieve
// fetches a page of rows, Bottom fetches every remaining row before it scrolls, and Enter on the
// last fetched row fetches more before it moves.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <memory>
#include <string>

#include "database/dbi/dbi.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/host_temp_file.h"

namespace {

// Both tests start from the same state: a newly filled SQLite table, a grid window bound to the
// database session, and one retrieve already done, its result kept in first_. Each then sends a
// single scroll message or key and checks how far the row count, the scroll position or the
// current row has moved. The session is opened with the storage context and the grid retrieves
// through the session, so setup builds them in that order and teardown undoes them in reverse.
constexpr int kRows = 200;

std::string DatabaseFile()
{
    return qwt::HostTempFile("scroll_asneeded", "db");
}

// Rows of 20 pixels under a 100-pixel window: a page of five rows.
constexpr char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=long name=id dbname=\"ra_t.id\") retrieve=\"SELECT id FROM ra_t ORDER BY id\" "
    "retrieve.asneeded=yes)\n"
    "column(band=detail id=1 name=id x=0 y=0 width=80 height=18 tabsequence=10)\n";

class RetrieveAsNeeded : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage_ = qwstg_begin(0);
        const std::string parm = "ConnectString='DRIVER=SQLite3;Database=" + DatabaseFile() + ";Timeout=2000'";
        DBI_LogIn(storage_, "ODBC", "", "", "", parm.c_str(), 0, &s_);
        ASSERT_NE(s_, nullptr);
        ASSERT_EQ(s_->status, 0) << s_->message;
        DBI_Connect(s_, "", "", "", "");
        ASSERT_EQ(s_->status, 0) << s_->message;
        // The drop clears a table left in the file by a run that never reached teardown. The 200
        // in the recursive query is a literal, so it has to change together with kRows.
        for (const char* sql : {"DROP TABLE IF EXISTS ra_t", "CREATE TABLE ra_t (id integer)",
                                "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200) "
                                "INSERT INTO ra_t SELECT x FROM c"}) {
            DBI_Step(s_, sql);
            ASSERT_EQ(s_->status, 0) << sql << ": " << s_->message;
        }
        DBI_Commit(s_);
        grid_ = std::make_unique<qwt::GridWindow>(host_, kSyntax, WS_CHILD | WS_VISIBLE | WS_VSCROLL, 200, 100);
        // The retrieve on the next line runs over this session, so it has to be set first.
        rfSetTransWorker(g(), s_);
        first_ = rfOpRetrieve(g(), 0, nullptr);
    }
    void TearDown() override
    {
        // Teardown also runs after a failed assertion in setup, so the grid may not exist yet and
        // the session may be null.
        grid_.reset();
        if (s_)
            DBI_Disconnect(s_);
        qwstg_end(storage_);
        DeleteFileA(("Z:" + DatabaseFile()).c_str());
    }
    RF_INSTANCE* g() const { return grid_->instance(); }
    long Rows() const { return rfPrimaryRowCount(g()); }

    qwstg_context* storage_ = nullptr;
    DBI_SESSION* s_ = nullptr;
    qwt::GridHost host_;
    std::unique_ptr<qwt::GridWindow> grid_;
    long first_ = 0;
};

TEST_F(RetrieveAsNeeded, BottomFetchesEveryRemainingRowFirst)
{
    ASSERT_GT(first_, 0) << g()->definition->db_error_text;
    ASSERT_LT(Rows(), kRows) << "a page, not the table";
    SendMessageA(grid_->window(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(Rows(), kRows);
    EXPECT_EQ(g()->definition->last_visible_row, kRows - 1) << "scrolled to the end of all rows";
    // Five rows fill the page, so the top row at the end is 195 and the offset 195 * 20 = 3900
    // pixels.
    EXPECT_EQ(g()->vscroll_y, (kRows - 5) * 20);
}

TEST_F(RetrieveAsNeeded, EnterOnTheLastFetchedRowFetchesMoreAndMoves)
{
    ASSERT_GT(first_, 0) << g()->definition->db_error_text;
    const long fetched = Rows();
    ASSERT_LT(fetched, kRows);
    rfSetFocusCell(g(), fetched - 1, 0, 0, 1);
    ASSERT_EQ(g()->definition->current_row, fetched - 1);
    EXPECT_EQ(rfOnNavigationKey(g(), VK_RETURN, 0, 0, 0, 0), 0);
    EXPECT_GT(Rows(), fetched) << "more rows came";
    // Rows count from zero here, so the old row count is the index of the first row just fetched.
    EXPECT_EQ(g()->definition->current_row, fetched) << "onto the first new row";
}

} // namespace
