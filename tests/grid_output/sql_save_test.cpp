// SaveAs as SQL statements (type 10) of a grid whose rows come from the database: with a connected
// transaction the dates are the database's own literals (asked of the recording driver, which
// answers one text for every value), without one quoted ISO literals.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "grid/data/data.h"
#include "grid/export/saveas/saveas.h"
#include "grid/model/model.h"
#include "tests/database/fixture.h"
#include "tests/support/file_bytes.h"

namespace {

constexpr char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=datetime name=d dbname=\"d\") column=(type=time name=t dbname=\"t\") "
    "retrieve=\"SELECT d, t FROM q\" update=\"q\")\n"
    "data(2024-03-05 07:08:09 07:08:09)\n";

class SqlSave : public dbtest::ConnectedDbiTest {
protected:
    void SetUp() override
    {
        ConnectedDbiTest::SetUp();
        char error[RF_COMPILE_ERROR_SIZE] = {};
        grid_ = rfCompile(kSyntax, error, nullptr, 0);
        ASSERT_NE(grid_, nullptr) << error;
        rfSetupInstance(grid_);
        grid_->view_flags2 |= RF_VIEW2_NO_DIALOGS;
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        path_ = std::string(folder) + "qw_sql_save.sql";
    }
    void TearDown() override
    {
        rfFree(grid_);
        DeleteFileA(path_.c_str());
        ConnectedDbiTest::TearDown();
    }
    RF_INSTANCE* grid_ = nullptr;
    std::string path_;
};

TEST_F(SqlSave, DatesAreTheDatabasesLiteralsWithAConnectedTransactionAndFixedTextsWithout)
{
    ASSERT_EQ(rfSaveAsDispatch(grid_, path_.c_str(), 10), 1);
    const std::string fixed = qwt::file_bytes(path_);
    EXPECT_NE(fixed.find("\t'2024-03-05 07:08:09',\r\n\t'07:08:09');"), std::string::npos) << fixed;

    tst.answer(DBIREQ_DATE_LITERAL, 1, 0, reinterpret_cast<uintptr_t>("{ts the literal}"), "");
    ASSERT_EQ(rfSetTransWorker(grid_, session), 0);
    ASSERT_EQ(rfSaveAsDispatch(grid_, path_.c_str(), 10), 1);
    const std::string literal = qwt::file_bytes(path_);
    EXPECT_EQ(tst.texts(DBIREQ_DATE_LITERAL).size(), 2u) << "asked once per date item";
    EXPECT_EQ(literal.find("2024-03-05"), std::string::npos) << literal;
    EXPECT_NE(literal.find("{ts the literal}"), std::string::npos) << literal;
}

} // namespace
