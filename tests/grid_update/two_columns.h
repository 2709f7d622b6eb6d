// The two-column grid (id number key, name char) of the exchange tests, its rows as retrieved, and
// the grid window class for the tests of window entries.
#ifndef QW_TESTS_GRID_UPDATE_TWO_COLUMNS_H
#define QW_TESTS_GRID_UPDATE_TWO_COLUMNS_H

#include <gtest/gtest.h>
#include "grid/data/data.h"
#include "grid/view/view.h"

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

/* The grid window class for the window entries, and message boxes answered. */
struct WindowClasses {
    WindowClasses() : saved(osSetMessageBoxHook(&answer))
    {
        EXPECT_EQ(rfEngineInit(GetModuleHandleA(nullptr)), 1);
    }
    ~WindowClasses()
    {
        rfEngineTerm();
        osSetMessageBoxHook(saved);
    }
    static int QWAPI answer(const char*, const char*, unsigned int) { return IDOK; }
    OS_MESSAGEBOX_HOOK saved;
};

}  // namespace gutest

#endif
