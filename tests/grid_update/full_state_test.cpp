// The full state: a grid's report-file image with its rows, and grids built from it.
#include <objidl.h>
#include "grid/data/data.h"
#include "grid/export/saved/saved.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/grid_update/two_columns.h"

namespace {

using grtest::GridHost;
using gutest::retrievedRow;
constexpr const char* kSyntax = gutest::kTwoColumns;

/* A grid built from an image, freed with its storage. */
struct Clone {
    IStorage* storage = nullptr;
    RF_INSTANCE* grid = nullptr;
    ~Clone()
    {
        if (grid)
            rfFree(grid);
        if (storage)
            storage->Release();
    }
};

TEST(FullState, ACloneHoldsTheSameRowsStatusesAndOriginals)
{
    GridHost h(kSyntax);
    retrievedRow(h.grid, 7, "a");
    retrievedRow(h.grid, 8, "b");
    retrievedRow(h.grid, 9, "c");
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "z"), 0);
    ASSERT_EQ(rfOpDeleteRow(h.grid, 2), 1);
    char* bytes = nullptr;
    long rows = 0;
    long n = rfGetFullStateBlobWorker(h.grid, &bytes, &rows);
    ASSERT_GT(n, 0);
    EXPECT_EQ(rows, 2);
    {
        Clone clone;
        EXPECT_EQ(rfSetFullStateBlobWorker(nullptr, bytes, nullptr, n, &clone.storage, &clone.grid), 3);
        ASSERT_NE(clone.grid, nullptr);
        EXPECT_EQ(rfOpRowCount(clone.grid), 2);
        EXPECT_EQ(rfOpDeletedCount(clone.grid), 1);
        EXPECT_EQ(rfRowStatus(clone.grid, RF_PRIMARY, 0), RF_DATA_MODIFIED);
        EXPECT_EQ(rfRowStatus(clone.grid, RF_PRIMARY, 1), RF_NOT_MODIFIED);
        char text[16] = {};
        EXPECT_EQ(rfGetItemTextWorker(clone.grid, 1, 2, text, sizeof text - 1, RF_PRIMARY, 0), 0);
        EXPECT_STREQ(text, "z");
        EXPECT_EQ(rfGetItemTextWorker(clone.grid, 1, 2, text, sizeof text - 1, RF_PRIMARY, 1), 0);
        EXPECT_STREQ(text, "a");
    }
    {
        // onto a grid of the same presentation: the old grid's callback goes on
        Clone clone;
        EXPECT_EQ(rfSetFullStateBlobWorker(h.grid, bytes, nullptr, n, &clone.storage, &clone.grid), 1);
        ASSERT_NE(clone.grid, nullptr);
        EXPECT_EQ(clone.grid->notify_func, h.grid->notify_func);
    }
    // a damaged image gives no grid, whatever it is cut to
    for (long cut : {1L, n / 2, n - 1}) {
        SCOPED_TRACE(cut);
        Clone clone;
        EXPECT_EQ(rfSetFullStateBlobWorker(h.grid, bytes, nullptr, cut, &clone.storage, &clone.grid), -1);
        EXPECT_EQ(clone.grid, nullptr);
        EXPECT_EQ(clone.storage, nullptr);
    }
    EXPECT_EQ(rfOpRowCount(h.grid), 2);  // the old grid is untouched
    rfFreeBlobWorker(h.grid, bytes);
}

}  // namespace
