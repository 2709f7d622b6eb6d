// The SQL save (SaveAs type 10) of the shipped engine's grid window connected to a session of the
// recording driver through the shipped qwcore.dll: a driver that refuses the date literal leaves
// whatever answer it had in the session, and the save writes the quoted form it writes without
// a connection instead of reading that answer.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "grid/data/data.h"
#include "tests/database/fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/shipped_grid.h"

namespace {

constexpr char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=datetime name=d dbname=\"d\") column=(type=time name=t dbname=\"t\")"
    " column=(type=date name=day dbname=\"day\") retrieve=\"SELECT d, t, day FROM q\" update=\"q\")\n"
    "data(2024-03-05 07:08:09 07:08:09 2024-03-06)\n";

constexpr UINT kSaveAs = 0x519;

/* A driver that refuses the literal and leaves an earlier answer behind. */
const char kLeftOver[] = "left over";
void QWAPI refuse(DBI_SESSION* s)
{
    s->status = -1;
    s->answer = reinterpret_cast<uintptr_t>(kLeftOver);
}

class ShippedSqlSave : public dbtest::ConnectedDbiTest {
protected:
    void SetUp() override
    {
        ConnectedDbiTest::SetUp();
        grid_ = shipped::GridWindow(host_.window, kSyntax, 300, 200);
        ASSERT_NE(grid_, nullptr);
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        path_ = std::string(folder) + "qw_shipped_sql_save_" + std::to_string(GetCurrentProcessId()) + ".sql";
    }
    void TearDown() override
    {
        tst.handler(DBIREQ_DATE_LITERAL, nullptr);
        if (grid_)
            DestroyWindow(grid_);
        DeleteFileA(path_.c_str());
        ConnectedDbiTest::TearDown();
    }
    std::string save()
    {
        EXPECT_EQ(SendMessageA(grid_, kSaveAs, 10, reinterpret_cast<LPARAM>(path_.c_str())), 1);
        return qwt::file_bytes(path_);
    }
    shipped::Host host_;
    HWND grid_ = nullptr;
    std::string path_;
};

TEST_F(ShippedSqlSave, ADriverThatRefusesTheDateLiteralGetsTheQuotedForm)
{
    const std::string unconnected = save();
    ASSERT_NE(unconnected.find("'2024-03-05 07:08:09'"), std::string::npos) << unconnected;

    ASSERT_EQ(rfSetTrans(grid_, session), 0);
    tst.handler(DBIREQ_DATE_LITERAL, refuse);
    const std::string refused = save();
    EXPECT_EQ(tst.times(DBIREQ_DATE_LITERAL), 3) << "asked once per date item";
    EXPECT_EQ(refused.find(kLeftOver), std::string::npos) << refused;
    EXPECT_EQ(refused, unconnected);
}

} // namespace
