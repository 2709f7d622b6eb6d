// Blob items of the update tests: a blob value in the grid's storage, and a primary row's blob
// item set as an edit would set it.
#ifndef QW_TESTS_GRID_UPDATE_BLOB_ITEMS_H
#define QW_TESTS_GRID_UPDATE_BLOB_ITEMS_H

#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "grid/data/data.h"

namespace gutest {

/* A blob value in the grid's storage: its length, then its bytes. */
inline RF_ITEM_SLOT blobValue(RF_INSTANCE* g, const std::string& bytes)
{
    auto* block = static_cast<char*>(qwstg_alc(g->stg, bytes.size() + 4, g->stg_pool));
    uint32_t n = static_cast<uint32_t>(bytes.size());
    memcpy(block, &n, 4);
    memcpy(block + 4, bytes.data(), bytes.size());
    return reinterpret_cast<RF_ITEM_SLOT>(block);
}

/* Sets the blob item of column of a primary row (1-based): the old value kept as the original of
 * a retrieved row, a new row marked modified. */
inline void setBlob(RF_INSTANCE* g, int32_t row, int column, const std::string& bytes)
{
    RF_ROW* r = g->definition->buffers[RF_PRIMARY].rows[row - 1];
    if (rfRowHeader(r)->status() & RF_ROWF_NEW)
        rfRowHeader(r)->status() |= RF_ROWF_MODIFIED;
    else
        ASSERT_EQ(rfSetItemStatusWorker(g, row, column, RF_PRIMARY, 1), 0);
    r->items[column] = blobValue(g, bytes);
}

}  // namespace gutest

#endif
