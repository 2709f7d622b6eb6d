// The values an update reads back into its rows (an identity, a timestamp) beside the values they
// replace: the old value is put back as it was when the update fails, also when it lay in the
// row's own block and a setter wrote there while the update ran (as an event's script may).
#include <gtest/gtest.h>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/update.h"
#include "tests/foundation/child_run.h"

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
    /* the long item of the row (or its original), or the getter's code */
    double id(long original = 0) const
    {
        double d = 0;
        long r = rfGetItemDoubleWorker(g, 1, 1, &d, RF_PRIMARY, original);
        return r == RF_OK ? d : r;
    }
    long blocks() const
    {
        qwstg_statistics s;
        qwstg_stat(g->stg, &s);
        return s.used_blocks;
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

/* A setter run while the update goes on keeps the value read back as the item's first original;
 * a failed update takes that original back with the value, since the item had none before it. An
 * original the item kept already stays. */
TEST(ReadBack, AFailedUpdateTakesBackTheValueReadBackAsAnOriginalToo)
{
    const struct {
        long set_before; /* 0: none */
        double id, original;
        int status;
    } kCases[] = {{0, 17, 17, 0}, {30, 30, 17, 1}};
    for (const auto& k : kCases) {
        ReadBackGrid r;
        if (k.set_before) {
            ASSERT_EQ(rfSetItemLongWorker(r.g, 1, 1, &k.set_before), RF_OK);
        }
        r.readBackAndSet();
        rfUpdateReadBackSettle(r.u, false);
        EXPECT_EQ(r.id(), k.id) << k.set_before;
        EXPECT_EQ(r.id(1), k.original) << k.set_before;
        EXPECT_EQ(rfItemStatus(r.g, RF_PRIMARY, 0, 1), k.status) << k.set_before;
    }
}

/* A row an event's script deletes (and so frees) while the update goes on takes the value it held
 * before the read-back with it, whether the update then fails or succeeds; nothing of it is used
 * after it went (the heap's fill switch turns such a use into other bytes). */
void aRowFreedWhileTheUpdateRuns()
{
    for (bool succeeded : {false, true}) {
        ReadBackGrid r;
        const long before = r.blocks(); /* the row block holds its values */
        auto* value = static_cast<int32_t*>(qwstg_alc(r.g->stg, sizeof(int32_t), r.g->stg_pool));
        *value = 99;
        rfUpdateStoreReadBack(r.u, r.rows(), 0, 1, value);
        ASSERT_EQ(rfRowDelete(r.g, 0, 0), 0) << "a grid without an update table frees the row";
        rfUpdateReadBackSettle(r.u, succeeded);
        EXPECT_EQ(r.blocks(), before - 1) << "only the row block went; succeeded " << succeeded;
        EXPECT_TRUE(r.u.read_back.empty());
        const int32_t id = 18;
        const RF_ROW_VALUE row[] = {{1, &id, 4, false}, {2, "d", 1, true}};
        ASSERT_EQ(rfBufferAppendRow(r.g, RF_PRIMARY, row, 2), 1);
        EXPECT_EQ(r.id(), 18.0);
    }
}

TEST(ReadBack, ARowFreedWhileTheUpdateRunsTakesItsOldValueWithIt)
{
    aRowFreedWhileTheUpdateRuns();
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "ReadBackChild.*"), 0u);
}

TEST(ReadBackChild, UnderTheHeapFill)
{
    if (!qw_test::switch_set("QW_HEAP_FILL"))
        GTEST_SKIP();
    aRowFreedWhileTheUpdateRuns();
}

} // namespace
