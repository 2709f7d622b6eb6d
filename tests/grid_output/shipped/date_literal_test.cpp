// A date retrieval argument written into the SELECT of the shipped engine's retrieve as the
// database's own literal: the driver's literal is taken when it answers success and when it answers
// success with information, and a refusal leaves the place of the value empty rather than taking
// the answer it left behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "grid/data/data.h"
#include "tests/database/fixture.h"
#include "tests/support/shipped_grid.h"

namespace {

constexpr char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=char(10) name=a dbname=\"t.a\") retrieve=\"SELECT a FROM t WHERE d = :day\""
    " arguments=((\"day\", date)))\n";

constexpr char kLiteral[] = "{d '2024-03-06'}";

class ShippedDateLiteral : public dbtest::ConnectedDbiTest {
protected:
    void SetUp() override
    {
        ConnectedDbiTest::SetUp();
        grid_ = shipped::GridWindow(host_.window, kSyntax, 300, 200);
        ASSERT_NE(grid_, nullptr);
        ASSERT_EQ(rfSetTrans(grid_, session), 0);
    }
    void TearDown() override
    {
        if (grid_)
            DestroyWindow(grid_);
        ConnectedDbiTest::TearDown();
    }
    // The SELECT the retrieve prepared when the driver answers the literal with this status.
    std::string prepared(long status)
    {
        tst.reset();
        tst.answer(DBIREQ_FETCH_NEXT, 1, DBI_RC_NOT_FOUND, 0, "");
        tst.answer(DBIREQ_DATE_LITERAL, status, 0, reinterpret_cast<uintptr_t>(kLiteral), "");
        PSH_TIME day{};
        day.year = 124;
        day.month = 2;
        day.day = 6;
        // one argument: its type, single value and the value
        unsigned char list[2 + sizeof(RF_RETRIEVE_ARG)] = {1, 0};
        const RF_RETRIEVE_ARG argument{RF_ARG_TYPE_DATE, RF_RETRIEVE_SINGLE, &day};
        memcpy(list + 2, &argument, sizeof argument);
        rfRetrieve(grid_, list, 0);
        const TST_RECORD* r = tst.last(DBIREQ_PREPARE);
        return r ? r->text[TST_ARG_TEXT] : "<none>";
    }
    shipped::Host host_;
    HWND grid_ = nullptr;
};

TEST_F(ShippedDateLiteral, TheDriversLiteralIsTakenOnSuccessAndSuccessWithInformation)
{
    const std::string select = std::string("SELECT a FROM t WHERE d = ") + kLiteral;
    EXPECT_EQ(prepared(0), select);
    EXPECT_EQ(prepared(1), select) << "success with information";
    EXPECT_EQ(prepared(-1).find(kLiteral), std::string::npos) << "a refusal's answer is not taken";
}

} // namespace
