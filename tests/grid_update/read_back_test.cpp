// The values an update reads back into its rows (an identity, a timestamp) beside the values they
// replace: the old value is put back as it was when the update fails, also when it lay in the
// row's own block and a setter wrote there while the update ran (as an event's script may).
#include <gtest/gtest.h>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/update.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

struct ReadBackGrid {
    ReadBackGrid()
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        g = rfCompile("release 9;\ntable(column=(type=long name=id) column=(type=char(8) name=name))\n", error,
                      nullptr, 0);
        EXPECT_NE(g, nullptr) << error;
        const int32_t id = 17;
        const RF_ROW_VALUE row[] = {{1, &id, 4, false}, {2, "abc", 3, true}};
        EXPECT_EQ(rfBufferAppendRow(g, RF_PRIMARY, row, 2), 1);
        u.grid = g;
        u.definition = g->definition;
        u.row = 1;
    }
    ~ReadBackGrid() { rfFree(g); }
    RF_ROW** rows() const { return g->definition->buffers[RF_PRIMARY].rows; }
    /* the long item of the row, or the getter's code */
    double id() const
    {
        double d = 0;
        long r = rfGetItemDoubleWorker(g, 1, 1, &d, RF_PRIMARY, 0);
        return r == RF_OK ? d : r;
    }
    /* reads back 99 over the long, then a setter writes 55 there */
    void readBackAndSet()
    {
        auto* value = static_cast<int32_t*>(qwstg_alc(g->stg, sizeof(int32_t), g->stg_pool));
        *value = 99;
        rfUpdateStoreReadBack(u, rows(), 0, 1, value);
        EXPECT_EQ(id(), 99.0);
        const long set = 55;
        EXPECT_EQ(rfSetItemLongWorker(g, 1, 1, &set), RF_OK);
        EXPECT_EQ(id(), 55.0);
    }
    RF_INSTANCE* g = nullptr;
    RF_UPDATE_CONTEXT u;
};

TEST(ReadBack, AFailedUpdatePutsBackTheOldValueThoughASetterWroteWhereItLay)
{
    ReadBackGrid r;
    ASSERT_TRUE(rfRowHolds(rfRowHeader(r.rows()[0]), r.rows()[0]->items[1])) << "the long lies in its row";
    r.readBackAndSet();
    rfUpdateReadBackSettle(r.u, false);
    EXPECT_EQ(r.id(), 17.0);
}

TEST(ReadBack, ASucceededUpdateKeepsWhatTheSetterWrote)
{
    ReadBackGrid r;
    r.readBackAndSet();
    rfUpdateReadBackSettle(r.u, true);
    EXPECT_EQ(r.id(), 55.0);
    EXPECT_TRUE(r.u.read_back.empty());
}

} // namespace
