/* Data sharing: a grid showing another grid's rows through its own line record in every row,
 * refused pairs, sorting in the owner reaching every grid while selection stays per grid, and the
 * end of the sharing with the line records taken out and the indexes renumbered. */
#include <gtest/gtest.h>
#include <string>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

struct Grid {
    explicit Grid(const char* columns = "column=(type=char(10) name=k) column=(type=long name=x) column=(type=datetime name=d)")
        : inst(rfCompile((std::string("release 9;\ntable(") + columns + ")\n").c_str(), error, nullptr, 0))
    {
    }
    ~Grid() { rfFree(inst); }
    RF_BUFFER& primary() const { return rfDataOwner(inst)->definition->buffers[RF_PRIMARY]; }
    void add(const char* k, int32_t x) const
    {
        int32_t r = primary().count;
        rfRowStoreItem(inst, r, 1, qwstg_strdup(inst->stg, k, inst->stg_pool));
        auto* v = static_cast<int32_t*>(qwstg_alc(inst->stg, sizeof(int32_t), inst->stg_pool));
        *v = x;
        rfRowStoreItem(inst, r, 2, v);
    }
    std::string keys() const
    {
        std::string s;
        for (int32_t r = 0; r < primary().count; ++r)
            s += reinterpret_cast<const char*>(primary().rows[r]->items[1]);
        return s;
    }
    RF_INSTANCE* inst;
    char error[RF_COMPILE_ERROR_SIZE];
};

TEST(Sharing, RefusedPairsCompatibleTypesAndARepeat)
{
    Grid owner, other, dated("column=(type=char(10) name=k) column=(type=long name=x) column=(type=date name=d)");
    Grid narrow("column=(type=char(10) name=k) column=(type=long name=x)");
    ASSERT_NE(owner.inst, nullptr) << owner.error;
    EXPECT_EQ(rfShareDataWorker(owner.inst, owner.inst), RF_E_NO_GRID) << "a grid with itself";
    EXPECT_EQ(rfShareDataWorker(owner.inst, narrow.inst), RF_E_NO_GRID) << "another column layout";
    EXPECT_EQ(rfShareDataWorker(owner.inst, dated.inst), 0) << "date and datetime are compatible";
    EXPECT_EQ(rfShareDataWorker(owner.inst, dated.inst), 0) << "a repeat changes nothing";
    EXPECT_EQ(owner.inst->definition->line_record_count, 2);
    EXPECT_EQ(rfShareDataWorker(dated.inst, owner.inst), RF_E_NO_GRID) << "the owner cannot share its sharer's data";
    EXPECT_EQ(rfShareDataWorker(owner.inst, other.inst), 0);
    EXPECT_EQ(owner.inst->definition->line_record_count, 3);
    EXPECT_EQ(other.inst->definition->line_record_index, 2);
    EXPECT_EQ(rfShareDataOffWorker(dated.inst), 0);
    EXPECT_EQ(other.inst->definition->line_record_index, 1) << "renumbered";
    EXPECT_EQ(owner.inst->definition->line_record_count, 2);
    rfShareDataOffWorker(owner.inst);
    EXPECT_EQ(owner.inst->definition->share_list, nullptr);
    EXPECT_EQ(other.inst->definition->share_owner, nullptr);
}

TEST(Sharing, RowsSortForEveryGridSelectionStaysApartAndOffEmptiesTheSharer)
{
    Grid owner, sharer;
    ASSERT_NE(owner.inst, nullptr) << owner.error;
    sharer.add("z", 9); /* the sharer's own row goes when sharing starts */
    owner.add("b", 2);
    owner.add("c", 3);
    ASSERT_EQ(rfShareDataWorker(owner.inst, sharer.inst), 0);
    EXPECT_EQ(rfOpRowCount(sharer.inst), 2);
    owner.add("a", 1); /* a row appended while shared */
    rfShareRowsChanged(owner.inst, 1);
    EXPECT_EQ(sharer.inst->definition->buffers[RF_PRIMARY].count, 3);
    ASSERT_EQ(rfOpSetSort(owner.inst, "k A"), 1);
    ASSERT_EQ(rfOpSort(owner.inst), 1);
    EXPECT_EQ(sharer.keys(), "abc") << "the sharer shows the owner's order";
    EXPECT_EQ(sharer.inst->definition->buffers[RF_PRIMARY].rows[0], owner.inst->definition->buffers[RF_PRIMARY].rows[0]);

    EXPECT_EQ(rfSelectRowWorker(sharer.inst, 2, 1, 0), 0);
    EXPECT_EQ(rfOpIsSelected(sharer.inst, 2), 1);
    EXPECT_EQ(rfOpIsSelected(owner.inst, 2), 0) << "selection is per grid";

    /* a filter in the owner reaches the sharer too */
    ASSERT_EQ(rfOpSetFilter(owner.inst, "x > 1"), 0);
    rfOpFilter(owner.inst);
    EXPECT_EQ(sharer.inst->definition->buffers[RF_PRIMARY].count, 2);

    EXPECT_EQ(rfShareDataOffWorker(sharer.inst), 0);
    EXPECT_EQ(sharer.inst->definition->buffers[RF_PRIMARY].count, 0) << "the sharer is empty";
    EXPECT_EQ(rfOpRowCount(owner.inst), 2) << "the owner keeps its rows";
    EXPECT_EQ(rfOpFilteredCount(owner.inst), 1);
    EXPECT_EQ(rfRowHeader(owner.inst->definition->buffers[RF_PRIMARY].rows[0])->lines[1], nullptr)
        << "the sharer's line record is gone";
}

TEST(Sharing, ASharerThatGoesAwayLeavesTheOwnerWhole)
{
    Grid owner;
    ASSERT_NE(owner.inst, nullptr) << owner.error;
    owner.add("a", 1);
    {
        Grid sharer;
        ASSERT_EQ(rfShareDataWorker(owner.inst, sharer.inst), 0);
    }
    EXPECT_EQ(owner.inst->definition->share_list, nullptr);
    EXPECT_EQ(owner.inst->definition->line_record_count, 1);
    EXPECT_EQ(rfOpRowCount(owner.inst), 1);
    /* an owner that goes away first leaves its sharers empty */
    Grid* first = new Grid;
    Grid sharer;
    first->add("a", 1);
    ASSERT_EQ(rfShareDataWorker(first->inst, sharer.inst), 0);
    delete first;
    EXPECT_EQ(sharer.inst->definition->share_owner, nullptr);
    EXPECT_EQ(rfOpRowCount(sharer.inst), 0);
}

} // namespace
