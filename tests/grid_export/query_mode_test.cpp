/* A grid in query mode shows criteria rows in place of its data rows; saving and exporting work on
 * the data rows behind them and leave the grid in query mode with its criteria: the saved report
 * file and its row count, the data stream of a storage, the change blob and the save-as of the
 * operation layer (seen through its row); loading saved rows fills the data rows; Reset discards the
 * data rows and keeps the criteria. */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "foundation/heap.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "grid/data/item_text.h"
#include "grid/export/export.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

/* Three data rows under a select that takes criteria; the criteria typed: "> 1" in n. */
struct QueryGrid {
    QueryGrid()
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        grid = rfCompile("release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                         "table(column=(type=long name=n dbname=\"n\") column=(type=char(10) name=t dbname=\"t\") "
                         "retrieve=\"SELECT n, t FROM q\")\n"
                         "column(band=detail id=1 name=n x=1 y=1 width=50 height=18 tabsequence=10)\n"
                         "column(band=detail id=2 name=t x=60 y=1 width=50 height=18 tabsequence=20)\n"
                         "data(1 \"a\" 2 \"b\" 3 \"c\")\n",
                         error, nullptr, 0);
        EXPECT_TRUE(grid) << error;
        if (!grid)
            return;
        rfSetupInstance(grid);
        modify("rowframe.querymode=yes");
        EXPECT_EQ(rfSetCurrentRowColWorker(grid, 1, 1), RF_OK);
        EXPECT_EQ(rfSetCurrentTextWorker(grid, "> 1"), RF_OK);
        EXPECT_EQ(rfAcceptTextCore(grid, 0, 0), 1);
    }
    ~QueryGrid() { rfFree(grid); }
    void modify(const char* statements)
    {
        char* answer = rfModifyCore(grid, statements);
        EXPECT_STREQ(answer ? answer : "", "") << statements;
        rfPoolFree(grid, answer);
    }
    /* Still in query mode with its 24 criteria rows and the criterion typed. */
    void expectCriteriaShown() const
    {
        EXPECT_TRUE(grid->state_flags & RF_STATE_QUERY_MODE);
        EXPECT_EQ(grid->definition->buffers[RF_PRIMARY].count, RF_CRITERIA_ROWS);
        EXPECT_EQ(rfCriteriaRowsUsed(grid), 1);
        const RF_ROW* first = grid->definition->buffers[RF_PRIMARY].rows[0];
        ASSERT_TRUE(first && first->items[1]);
        EXPECT_STREQ(reinterpret_cast<const char*>(first->items[1]), "> 1");
    }
    RF_INSTANCE* grid = nullptr;
};

/* The n and t items of a grid's primary rows, "n:t;" each. */
std::string rows(RF_INSTANCE* g)
{
    std::string out;
    const RF_BUFFER& b = g->definition->buffers[RF_PRIMARY];
    for (int32_t r = 0; r < b.count; ++r) {
        char text[64] = {};
        rfGetItemTextWorker(g, r + 1, 1, text, sizeof text - 1, RF_PRIMARY, 0);
        out += std::string(text) + ":";
        rfGetItemTextWorker(g, r + 1, 2, text, sizeof text - 1, RF_PRIMARY, 0);
        out += std::string(text) + ";";
    }
    return out;
}

TEST(QueryModeExport, AReportFileHoldsTheDataRowsAndTheGridStaysInQueryMode)
{
    QueryGrid q;
    ASSERT_TRUE(q.grid);
    IStorage* stg = nullptr;
    ASSERT_EQ(rfStgCreateMemory(nullptr, 0, 0, &stg), 0);
    EXPECT_EQ(rfSaveReportFile(q.grid, stg, 1), 3) << "the data rows are counted, not the criteria rows";
    q.expectCriteriaShown();
    unsigned long size = 0;
    void* image = rfStgMemoryImage(stg, nullptr, nullptr, &size);
    stg->Release();
    IStorage* back = nullptr;
    ASSERT_EQ(rfStgOpenMemory(image, size, 0, 0, 0, 0, &back), 0);
    QwHeap_free(image);
    RF_INSTANCE* loaded = rfLoadFileBlob(nullptr, nullptr, 0, back);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(rfLoadDataStorage(back, loaded, 1), 0);
    EXPECT_EQ(rows(loaded), "1:a;2:b;3:c;");
    EXPECT_FALSE(loaded->state_flags & RF_STATE_QUERY_MODE);
    rfFree(loaded);
    back->Release();

    /* the data stream of a storage alone, read back into the same grid, still in query mode: the
     * rows loaded are its data rows again */
    ASSERT_EQ(rfStgCreateMemory(nullptr, 0, 0, &stg), 0);
    EXPECT_EQ(rfSaveAllBuffers(q.grid, stg, 0), 0);
    q.expectCriteriaShown();
    EXPECT_EQ(rfLoadDataStorage(stg, q.grid, 0), 0);
    q.expectCriteriaShown();
    q.modify("rowframe.querymode=no");
    EXPECT_EQ(rows(q.grid), "1:a;2:b;3:c;") << "what was saved and loaded were the data rows";
    stg->Release();
}

TEST(QueryModeExport, TheChangeBlobCarriesTheChangedDataRowOnly)
{
    QueryGrid q;
    ASSERT_TRUE(q.grid);
    q.modify("rowframe.querymode=no");
    EXPECT_EQ(rfSetItemStringWorker(q.grid, 2, 2, "z"), RF_OK);
    q.modify("rowframe.querymode=yes");
    char* bytes = nullptr;
    long count = -1;
    EXPECT_GT(rfGetChangesBlobWorker(q.grid, &bytes, nullptr, &count), 0);
    EXPECT_EQ(count, 1) << "the 24 criteria rows are new rows, but no data";
    rfPoolFree(q.grid, bytes);
    q.expectCriteriaShown();
}

/* What the save-as row saw of the grid. */
struct Seen {
    bool query_mode = true;
    std::string rows;
    long calls = 0;
} g_seen;

TEST(QueryModeExport, SaveAsWorksOnTheDataRowsAndComesBackToQueryMode)
{
    QueryGrid q;
    ASSERT_TRUE(q.grid);
    RF_DATA_HOOKS hooks = rfDataHooks();
    hooks.save_as = [](RF_INSTANCE* g, long type, const char*) -> long {
        g_seen = {(g->state_flags & RF_STATE_QUERY_MODE) != 0, rows(g), type};
        return g->definition->buffers[RF_PRIMARY].count;
    };
    hooks.save_as_text = nullptr;
    RF_DATA_HOOKS saved = rfDataExchangeHooks(hooks);
    g_seen = {};
    EXPECT_EQ(rfOpSaveAs(q.grid, 2, "rows.txt"), 3);
    rfDataExchangeHooks(saved);
    EXPECT_FALSE(g_seen.query_mode) << "the writer sees the grid out of query mode";
    EXPECT_EQ(g_seen.rows, "1:a;2:b;3:c;");
    EXPECT_EQ(g_seen.calls, 2);
    q.expectCriteriaShown();
}

TEST(QueryModeExport, ResetDiscardsTheDataRowsAndKeepsTheCriteria)
{
    QueryGrid q;
    ASSERT_TRUE(q.grid);
    EXPECT_EQ(rfOpReset(q.grid), 1);
    q.expectCriteriaShown();
    q.modify("rowframe.querymode=no");
    EXPECT_EQ(rows(q.grid), "") << "the data rows are gone";
    EXPECT_EQ(q.grid->definition->buffers[RF_PRIMARY].count, 0);
}

} // namespace
