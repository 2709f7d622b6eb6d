// The two-column grid (id number key, name char) of the exchange tests, and its rows as retrieved.
#ifndef QW_TESTS_GRID_UPDATE_TWO_COLUMNS_H
#define QW_TESTS_GRID_UPDATE_TWO_COLUMNS_H

#include <gtest/gtest.h>
#include "grid/data/data.h"

namespace gutest {

constexpr char kTwoColumns[] =
    "release 9;\ndetail(height=20)\ntable(column=(type=number name=id dbname=\"t.id\" key=yes) "
    "column=(type=char(10) name=name dbname=\"t.name\" update=yes) retrieve=\"SELECT id, name FROM t\" "
    "update=\"t\")\n";

/* Appends a retrieved row (id, name) to the primary buffer. */
inline void retrievedRow(RF_INSTANCE* g, double id, const char* name)
{
    int32_t index = g->definition->buffers[RF_PRIMARY].count;
    ASSERT_TRUE(rfBufferStoreItem(g, RF_PRIMARY, index, 1, rfItemValueCopy(g, 1, &id)));
    ASSERT_TRUE(rfBufferStoreItem(g, RF_PRIMARY, index, 2, qwstg_strdup(g->stg, name, g->stg_pool)));
}

}  // namespace gutest

#endif
