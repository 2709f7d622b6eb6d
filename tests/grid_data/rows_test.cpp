/* The row store: appending rows and the array's growth, row and item status with kept originals,
 * deleting into the delete buffer or freeing, row ids, the rows of the data section and the disk
 * storage of every column type. */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "foundation/storage_fail.h"
#include "grid/data/data.h"
#include "grid/model/model.h"
#include "tests/foundation/child_run.h"
#include "values/decimal.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

/* A test of the row store that runs body here and again in child runs of this program under
 * QW_HEAP_CHECK and under QW_HEAP_FILL, where the child suite's test runs it (it skips in a plain
 * run). */
#define ROW_STORE_TEST_UNDER_THE_HEAP_SWITCHES(name, child, body)                                  \
    TEST(RowStore, name)                                                                           \
    {                                                                                              \
        body();                                                                                    \
        EXPECT_EQ(qw_test::run_child("QW_HEAP_CHECK", "1", #child ".*"), 0u);                      \
        EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", #child ".*"), 0u);                       \
    }                                                                                              \
    TEST(child, UnderTheHeapSwitches)                                                              \
    {                                                                                              \
        if (!qw_test::switch_set("QW_HEAP_CHECK") && !qw_test::switch_set("QW_HEAP_FILL"))         \
            GTEST_SKIP();                                                                          \
        body();                                                                                    \
    }

/* Columns 1 to 10: char (key), long, number, decimal, date, real, ulong, timestamp, datetime, time. */
const char kColumns[] =
    "release 9;\ntable(column=(type=char(10) name=a key=yes update=yes) column=(type=long name=b update=yes)"
    " column=(type=number name=c) column=(type=decimal(2) name=d) column=(type=date name=e)"
    " column=(type=real name=f) column=(type=ulong name=g) column=(type=timestamp name=h)"
    " column=(type=datetime name=i) column=(type=time name=j)";

struct Grid {
    explicit Grid(const std::string& tail = ")\n", bool updatable = true)
        : inst(rfCompile((kColumns + std::string(updatable ? " update=\"t\"" : "") + tail).c_str(), error,
                         nullptr, 0))
    {
    }
    ~Grid() { rfFree(inst); }
    RF_DEFINITION* def() const { return inst->definition; }
    RF_BUFFER& buf(int b) const { return def()->buffers[b]; }
    template <class T> T* val(T v) const
    {
        T* p = static_cast<T*>(qwstg_alc(inst->stg, sizeof(T), inst->stg_pool));
        *p = v;
        return p;
    }
    char* text(const char* t) const { return qwstg_strdup(inst->stg, t, inst->stg_pool); }
    /* Appends a retrieved-looking row: a = text, b = number. */
    void append(const char* a, int32_t b) const
    {
        int32_t r = buf(RF_PRIMARY).count;
        rfRowStoreItem(inst, r, 1, text(a));
        rfRowStoreItem(inst, r, 2, val<int32_t>(b));
    }
    std::string textAt(int b, int32_t r, int c) const
    {
        RF_ROW* row = buf(b).rows[r];
        void* v = rfItemValueFetch(inst, c, def()->storage_mode, row->items[c]);
        std::string s = v ? static_cast<const char*>(v) : "<null>";
        rfItemValueRelease(inst, c, def()->storage_mode, v);
        return s;
    }
    int32_t longAt(int32_t r) const
    {
        void* v = rfItemValueFetch(inst, 2, def()->storage_mode, buf(RF_PRIMARY).rows[r]->items[2]);
        int32_t n = v ? *static_cast<int32_t*>(v) : -999;
        rfItemValueRelease(inst, 2, def()->storage_mode, v);
        return n;
    }
    RF_INSTANCE* inst;
    char error[RF_COMPILE_ERROR_SIZE];
};

TEST(RowStore, AppendGrowsTheArrayByATenthAtLeastAHundred)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    /* capacities after appending the given number of rows, worked by hand */
    const struct {
        int rows;
        int capacity;
    } kSteps[] = {{1, 100}, {100, 100}, {101, 200}, {1000, 1000}, {1001, 1100}, {1101, 1210}, {1211, 1331}};
    for (const auto& step : kSteps) {
        while (g.buf(RF_PRIMARY).count < step.rows)
            ASSERT_EQ(rfRowStoreItem(g.inst, g.buf(RF_PRIMARY).count, 2, g.val<int32_t>(7)), 1);
        EXPECT_EQ(g.buf(RF_PRIMARY).capacity, step.capacity) << step.rows << " rows";
    }
    EXPECT_EQ(g.buf(RF_PRIMARY).rows[g.buf(RF_PRIMARY).count], nullptr) << "slots beyond the count are zero";
    EXPECT_EQ(rfRowStoreItem(g.inst, g.buf(RF_PRIMARY).count + 1, 2, nullptr), 0) << "no gap of missing rows";
    EXPECT_EQ(rfRowStoreItem(g.inst, 0, 11, nullptr), 0) << "column beyond the count";
}

/* A row's block is asked for in the smallest size the storage makes small blocks in that holds
 * it (16, 32, 48, 56, 64, 96, 120, 128, 184, 192 and 256 bytes): the size the block reports is
 * what the next retrieve that takes the block may fill. Grids of 1 to 28 long columns make rows of
 * about 150 to 256 bytes. */
TEST(RowStore, ARowBlockIsAskedForInTheSizeTheStorageMakes)
{
    constexpr size_t kSmallSizes[] = {16, 32, 48, 56, 64, 96, 120, 128, 184, 192, 256};
    std::string columns;
    size_t needed = 0;
    for (int n = 1; needed < 256; ++n) {
        columns += " column=(type=long name=c" + std::to_string(n) + ")";
        char error[RF_COMPILE_ERROR_SIZE];
        RF_INSTANCE* inst = rfCompile(("release 9;\ntable(" + columns + ")\n").c_str(), error, nullptr, 0);
        ASSERT_NE(inst, nullptr) << error;
        ASSERT_EQ(rfRowStoreItem(inst, 0, 1, nullptr), 1);
        const RF_ROW* row = inst->definition->buffers[RF_PRIMARY].rows[0];
        const RF_ROW_HEADER* h = rfRowHeader(row);
        needed = static_cast<size_t>(reinterpret_cast<const char*>(h + 1) - reinterpret_cast<const char*>(row)) +
                 h->inner_bytes;
        size_t expected = 0;
        for (size_t size : kSmallSizes)
            if (!expected && size >= needed)
                expected = size;
        if (expected) {
            EXPECT_EQ(qwstg_sz(inst->stg, row), expected) << n << " columns, a row of " << needed << " bytes";
        }
        rfFree(inst);
    }
}

TEST(RowStore, RowAndItemStatusKeepTheFirstOriginal)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.append("k1", 10);
    EXPECT_EQ(rfRowStatus(g.inst, RF_PRIMARY, 0), RF_NOT_MODIFIED);
    EXPECT_EQ(rfRowHeader(g.buf(RF_PRIMARY).rows[0])->originals, nullptr);

    ASSERT_EQ(rfRowSetItem(g.inst, 0, 2, g.val<int32_t>(11)), 1);
    ASSERT_EQ(rfRowSetItem(g.inst, 0, 2, g.val<int32_t>(12)), 1);
    RF_ROW_HEADER* h = rfRowHeader(g.buf(RF_PRIMARY).rows[0]);
    EXPECT_EQ(rfRowStatus(g.inst, RF_PRIMARY, 0), RF_DATA_MODIFIED);
    EXPECT_EQ(rfItemStatus(g.inst, RF_PRIMARY, 0, 2), 1);
    EXPECT_EQ(rfItemStatus(g.inst, RF_PRIMARY, 0, 1), 0);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(h->originals[2]), 10) << "the first original stays";
    EXPECT_EQ(h->originals[1], RF_NO_ORIGINAL);
    EXPECT_EQ(g.longAt(0), 12);
    EXPECT_EQ(h->status() & RF_ROWF_KEY_CHANGED, 0u);
    ASSERT_EQ(rfRowSetItem(g.inst, 0, 1, g.text("k2")), 1);
    EXPECT_NE(h->status() & RF_ROWF_KEY_CHANGED, 0u) << "a key column of a retrieved row changed";

    /* a new row: 2, then 3 after an edit, item status only for non-null items, no originals */
    g.append("n", 1);
    RF_ROW_HEADER* n = rfRowHeader(g.buf(RF_PRIMARY).rows[1]);
    n->status() |= RF_ROWF_NEW;
    EXPECT_EQ(rfRowStatus(g.inst, RF_PRIMARY, 1), RF_NEW);
    EXPECT_EQ(rfItemStatus(g.inst, RF_PRIMARY, 1, 2), 0);
    ASSERT_EQ(rfRowSetItem(g.inst, 1, 1, g.text("m")), 1);
    EXPECT_EQ(rfRowStatus(g.inst, RF_PRIMARY, 1), RF_NEW_MODIFIED);
    EXPECT_EQ(rfItemStatus(g.inst, RF_PRIMARY, 1, 2), 1);
    EXPECT_EQ(rfItemStatus(g.inst, RF_PRIMARY, 1, 3), 0) << "a null item of a new row";
    EXPECT_EQ(n->originals, nullptr);
    EXPECT_EQ(n->status() & RF_ROWF_KEY_CHANGED, 0u);

    EXPECT_EQ(rfRowStatus(g.inst, 3, 0), -1);
    EXPECT_EQ(rfItemStatus(g.inst, RF_PRIMARY, 2, 1), -1);
    EXPECT_EQ(rfRowSetItem(g.inst, 2, 1, nullptr), 0) << "no row 2";
}

TEST(RowStore, BufferSetItemTakesTheCallersOriginal)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.append("a", 1);
    ASSERT_EQ(rfBufferSetItem(g.inst, RF_PRIMARY, 0, 2, g.val<int32_t>(5), g.val<int32_t>(4)), 1);
    RF_ROW_HEADER* h = rfRowHeader(g.buf(RF_PRIMARY).rows[0]);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(h->originals[2]), 4);
    EXPECT_EQ(g.longAt(0), 5);
    EXPECT_EQ(rfBufferSetItem(g.inst, 3, 0, 2, nullptr, nullptr), 0);
}

TEST(RowStore, DeleteMovesRetrievedRowsOfUpdatableGridsAndFreesTheRest)
{
    const struct {
        const char* name;
        bool updatable;
        bool is_new;
        int deleted;
    } kCases[] = {{"retrieved, updatable", true, false, 1},
                  {"new, updatable", true, true, 0},
                  {"retrieved, read-only", false, false, 0}};
    for (const auto& k : kCases) {
        Grid g(")\n", k.updatable);
        ASSERT_NE(g.inst, nullptr) << g.error;
        g.append("a", 1);
        g.append("b", 2);
        g.append("c", 3);
        if (k.is_new)
            rfRowHeader(g.buf(RF_PRIMARY).rows[1])->status() |= RF_ROWF_NEW;
        EXPECT_EQ(rfRowDelete(g.inst, 1, 0), 2) << k.name;
        EXPECT_EQ(g.buf(RF_DELETE).count, k.deleted) << k.name;
        EXPECT_EQ(g.textAt(RF_PRIMARY, 1, 1), "c") << k.name << ": the rows after it move down";
        EXPECT_EQ(g.buf(RF_PRIMARY).rows[2], nullptr) << k.name;
        if (k.deleted) {
            EXPECT_EQ(g.buf(RF_DELETE).capacity, 10);
            EXPECT_EQ(g.textAt(RF_DELETE, 0, 1), "b");
            EXPECT_NE(rfRowHeader(g.buf(RF_DELETE).rows[0])->status() & RF_ROWF_DELETED, 0u);
        }
    }
}

TEST(RowStore, RowIds)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    for (int i = 0; i < 5; ++i)
        g.append("r", i);
    ASSERT_EQ(rfRowDelete(g.inst, 0, 0), 4); /* id 1 goes to the delete buffer */
    const struct {
        long row_or_id;
        int buffer;
        long id, row;
    } kCases[] = {
        /* row 2 of the primary buffer is the third row made (id 3); id 5 is row 4 */
        {2, RF_PRIMARY, 3, 1},   {4, RF_PRIMARY, 5, 3},  {1, RF_DELETE, 1, 1},
        {0, RF_PRIMARY, -1, -1}, {5, RF_PRIMARY, -1, 4}, {6, RF_PRIMARY, -1, -1},
        {1, 3, -5, -5},          {1, RF_FILTER, -1, 0},
    };
    for (const auto& k : kCases) {
        EXPECT_EQ(rfRowIdFromRowInBuffer(g.inst, k.row_or_id, k.buffer), k.id) << k.row_or_id << "/" << k.buffer;
        EXPECT_EQ(rfRowFromRowIdInBuffer(g.inst, static_cast<unsigned long>(k.row_or_id), k.buffer), k.row)
            << k.row_or_id << "/" << k.buffer;
    }
    rfDiscardAllRows(g.inst, 0);
    EXPECT_EQ(g.buf(RF_PRIMARY).count, 0);
    EXPECT_EQ(g.buf(RF_DELETE).count, 0);
    g.append("again", 1);
    EXPECT_EQ(rfRowIdFromRowInBuffer(g.inst, 1, RF_PRIMARY), 1) << "discarding resets the row-id counter";
}

TEST(RowStore, DataSectionRowsBecomePrimaryRows)
{
    Grid g(")\ndata(\"x\", -12, 1.5, 12.50, 2000-02-29, 2.5, 7, \"2001-01-01 10:00:00\", 1999-12-31 23:59:58, "
           "10:20:30, null null null null null null null null null null)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    ASSERT_EQ(rfLoadInitialRows(g.inst), 1);
    ASSERT_EQ(g.buf(RF_PRIMARY).count, 2);
    EXPECT_EQ(g.textAt(RF_PRIMARY, 0, 1), "x");
    EXPECT_EQ(g.longAt(0), -12);
    EXPECT_EQ(*reinterpret_cast<double*>(g.buf(RF_PRIMARY).rows[0]->items[3]), 1.5);
    EXPECT_EQ(*reinterpret_cast<float*>(g.buf(RF_PRIMARY).rows[0]->items[6]), 2.5f);
    EXPECT_EQ(reinterpret_cast<PSH_TIME*>(g.buf(RF_PRIMARY).rows[0]->items[5])->day, 29);
    EXPECT_EQ(rfRowStatus(g.inst, RF_PRIMARY, 0), RF_NOT_MODIFIED);
    for (int c = 1; c <= 10; ++c)
        EXPECT_EQ(g.buf(RF_PRIMARY).rows[1]->items[c], 0u) << c;
}

/* Live blocks of the grid's storage. */
long storageBlocks(RF_INSTANCE* inst)
{
    qwstg_statistics s;
    qwstg_stat(inst->stg, &s);
    return s.used_blocks;
}

TEST(RowStore, ADataSectionRowWithoutMemoryLeavesNoValueBehind)
{
    Grid g(")\ndata(\"x\", -12, null null null null null null null null)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    const long before = storageBlocks(g.inst);
    qwstg_fail_switch(g.inst->stg, 0, 1); /* the row array cannot be made */
    EXPECT_EQ(rfLoadInitialRows(g.inst), 0);
    EXPECT_EQ(g.buf(RF_PRIMARY).count, 0);
    EXPECT_EQ(storageBlocks(g.inst), before) << "the first item's value goes with the failure";
    ASSERT_EQ(rfLoadInitialRows(g.inst), 1);
    EXPECT_EQ(g.textAt(RF_PRIMARY, 0, 1), "x");
    EXPECT_EQ(g.longAt(0), -12);
}

/* The first change of a retrieved row keeps its originals in an array taken from a run of blocks
 * (made at the first change after the last run's blocks went back): when the run, or the copy of
 * the value set, cannot be made, the set answers its error, and the row, its value and its status
 * stay as they were, with no block left behind; the same set without the failure then keeps the
 * original. A value of its own block (a text) and one in its place in the row (a long). */
TEST(RowStore, AFirstChangeWithoutMemoryLeavesTheRowAsItWas)
{
    struct Case {
        const char* name;
        long (*set)(RF_INSTANCE* grid, long row);
        int column;
        long failing; /* the request of the set that fails */
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"a text, its originals", [](RF_INSTANCE* g, long r) { return rfSetItemStringWorker(g, r, 1, "y"); }, 1, 2,
         "x", "y"},
        {"a text, its copy", [](RF_INSTANCE* g, long r) { return rfSetItemStringWorker(g, r, 1, "y"); }, 1, 1, "x",
         "y"},
        {"a long, its originals",
         [](RF_INSTANCE* g, long r) {
             const long v = 11;
             return rfSetItemLongWhole(g, r, 2, &v);
         },
         2, 1, "10", "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(
            ")\ndata(\"x\", 10, null null null null null null null null \"w\", 20, null null null null null null "
            "null null)");
        ASSERT_NE(g.inst, nullptr) << g.error;
        ASSERT_EQ(rfLoadInitialRows(g.inst), 1);
        auto value = [&](int original) {
            char text[16] = {};
            EXPECT_GE(rfGetItemTextWorker(g.inst, 1, c.column, text, sizeof text, RF_PRIMARY, original), 0);
            return std::string(text);
        };
        /* row 2 changed so and its change dropped: what the grid's first set makes once is made,
         * and the run of originals arrays is given back */
        ASSERT_EQ(c.set(g.inst, 2), RF_OK);
        ASSERT_EQ(rfResetUpdateFlags(g.inst), 0);
        ASSERT_EQ(value(0), c.before); /* and what the reads keep */
        const long before = storageBlocks(g.inst);
        qwstg_fail_switch(g.inst->stg, c.failing, 0);
        EXPECT_EQ(c.set(g.inst, 1), RF_E_ROW);
        qwstg_fail_switch(g.inst->stg, 0, 0);
        EXPECT_EQ(value(0), c.before);
        EXPECT_EQ(rfRowStatus(g.inst, RF_PRIMARY, 0), RF_NOT_MODIFIED);
        EXPECT_EQ(rfRowHeader(g.buf(RF_PRIMARY).rows[0])->originals, nullptr);
        EXPECT_EQ(storageBlocks(g.inst), before);
        EXPECT_EQ(c.set(g.inst, 1), RF_OK);
        EXPECT_EQ(value(0), c.after);
        EXPECT_EQ(value(1), c.before) << "the original kept";
        EXPECT_EQ(rfRowStatus(g.inst, RF_PRIMARY, 0), RF_DATA_MODIFIED);
    }
}

/* A value stored over another frees the one it replaces, a value in its block of its own (a text,
 * a fixed-size value beyond the columns that have a place in the row) as well as one that was
 * moved into its place; a kept original stays. */
TEST(RowStore, AValueStoredOverAnotherFreesIt)
{
    Grid g(" column=(type=long name=k) column=(type=long name=l) column=(type=long name=m)"
           " column=(type=long name=n) column=(type=long name=o) column=(type=long name=p)"
           " column=(type=long name=q))\n");
    ASSERT_NE(g.inst, nullptr) << g.error;
    ASSERT_GT(g.def()->column_limit, RF_SPOT_COLUMNS + 1) << "column 17 has no place in the row";
    g.append("a", 1);
    ASSERT_EQ(rfRowStoreItem(g.inst, 0, 17, g.val<int32_t>(5)), 1);
    const long stored = storageBlocks(g.inst);
    ASSERT_EQ(rfRowStoreItem(g.inst, 0, 1, g.text("b")), 1);
    ASSERT_EQ(rfRowStoreItem(g.inst, 0, 2, g.val<int32_t>(2)), 1);
    ASSERT_EQ(rfRowStoreItem(g.inst, 0, 17, g.val<int32_t>(6)), 1);
    EXPECT_EQ(storageBlocks(g.inst), stored);
    EXPECT_EQ(g.textAt(RF_PRIMARY, 0, 1), "b");
    EXPECT_EQ(g.longAt(0), 2);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(g.buf(RF_PRIMARY).rows[0]->items[17]), 6);

    ASSERT_EQ(rfRowSetItem(g.inst, 0, 1, g.text("c")), 1); /* "b" becomes the original */
    const long kept = storageBlocks(g.inst);
    ASSERT_EQ(rfRowStoreItem(g.inst, 0, 1, g.text("d")), 1);
    EXPECT_EQ(storageBlocks(g.inst), kept);
    EXPECT_EQ(g.textAt(RF_PRIMARY, 0, 1), "d");
    EXPECT_STREQ(reinterpret_cast<const char*>(rfRowHeader(g.buf(RF_PRIMARY).rows[0])->originals[1]), "b");
}

/* Every column's bytes, memory against disk. */
std::string bytesOf(Grid& g, int32_t r, int c)
{
    RF_DEFINITION* d = g.def();
    RF_ITEM_SLOT slot = g.buf(RF_PRIMARY).rows[r]->items[c];
    void* v = rfItemValueFetch(g.inst, c, d->storage_mode, slot);
    std::string s = v ? std::string(static_cast<const char*>(v), rfItemValueSize(g.inst, c, v)) : "<null>";
    rfItemValueRelease(g.inst, c, d->storage_mode, v);
    return s;
}

TEST(RowStore, DiskStorageKeepsEveryValue)
{
    Grid g(")\ndata(\"x\", -12, 1.5, 12.50, 2000-02-29, 2.5, 7, \"2001-01-01 10:00:00\", 1999-12-31 23:59:58, "
           "10:20:30, \"\" null null null null null null null null null)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    ASSERT_EQ(rfLoadInitialRows(g.inst), 1);
    ASSERT_EQ(rfRowSetItem(g.inst, 0, 2, g.val<int32_t>(99)), 1); /* a kept original too */
    std::string memory[2][11];
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c <= 10; ++c)
            memory[r][c] = bytesOf(g, r, c);
    ASSERT_EQ(memory[1][1], std::string("\0", 1)) << "an empty text";

    ASSERT_EQ(rfDiskStorageSetMode(g.inst, RF_STORAGE_DISK), 1);
    RF_DISK_STORAGE* disk = g.def()->disk_storage;
    ASSERT_NE(disk, nullptr);
    char signature[4] = {};
    ASSERT_EQ(rfDiskRead(disk, 0, 4, signature), 1);
    EXPECT_EQ(std::string(signature, 4), "RFTM");
    uint32_t length = 99;
    ASSERT_EQ(rfDiskRead(disk, static_cast<uint32_t>(g.buf(RF_PRIMARY).rows[1]->items[1]), 4, &length), 1);
    EXPECT_EQ(length, 0u) << "an empty text is a length of 0";
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c <= 10; ++c)
            EXPECT_EQ(bytesOf(g, r, c), memory[r][c]) << "disk, row " << r << " column " << c;
    EXPECT_EQ(rfItemStatus(g.inst, RF_PRIMARY, 0, 2), 1);

    /* edits and appends in disk mode, then back to memory */
    ASSERT_EQ(rfRowSetItem(g.inst, 1, 1, g.text("late")), 1);
    g.append("third", 3);
    ASSERT_EQ(rfDiskStorageSetMode(g.inst, RF_STORAGE_MEMORY), 1);
    EXPECT_EQ(g.def()->disk_storage, nullptr);
    for (int c = 2; c <= 10; ++c)
        EXPECT_EQ(bytesOf(g, 0, c), memory[0][c]) << "memory again, column " << c;
    EXPECT_EQ(g.textAt(RF_PRIMARY, 1, 1), "late");
    EXPECT_EQ(g.textAt(RF_PRIMARY, 2, 1), "third");
    EXPECT_EQ(*reinterpret_cast<int32_t*>(rfRowHeader(g.buf(RF_PRIMARY).rows[0])->originals[2]), -12);
}

/* The storage mode changed by Modify, as a script's Modify reaches it through the shipped rows:
   every value goes to the disk file and reads back the same, a value stored afterwards too, and
   back in memory all of it is there; the grid then leaves nothing on the heap. A disk file that
   cannot be made (TMP names no folder) fails the statement with a text naming the folder, and the
   rows stay in memory. */
struct ModeGrid {
    ModeGrid()
        : inst(rfCompile("release 9;\ntable(column=(type=char(10) name=a) column=(type=number name=n))\n"
                         "data(\"a\" 1.5 null 2.5 \"c\" null)\n",
                         error, nullptr, 0))
    {
        EXPECT_NE(inst, nullptr) << error;
        EXPECT_EQ(rfLoadInitialRows(inst), 1);
    }
    ~ModeGrid() { rfFree(inst); }
    std::string modify(const char* statement) const
    {
        char* text = rfModifyCore(inst, statement);
        std::string answer = text ? text : "<null>";
        rfPoolFree(inst, text);
        return answer;
    }
    /* The rows as "a/n" per row, "-" for a null. */
    std::string rows() const
    {
        RF_DEFINITION* def = inst->definition;
        std::string out;
        for (int32_t r = 0; r < def->buffers[RF_PRIMARY].count; ++r) {
            RF_ROW* row = def->buffers[RF_PRIMARY].rows[r];
            void* a = rfItemValueFetch(inst, 1, def->storage_mode, row->items[1]);
            void* n = rfItemValueFetch(inst, 2, def->storage_mode, row->items[2]);
            char number[32] = "-";
            if (n)
                snprintf(number, sizeof number, "%g", *static_cast<double*>(n));
            out += std::string(out.empty() ? "" : " ") + (a ? static_cast<const char*>(a) : "-") + "/" + number;
            rfItemValueRelease(inst, 1, def->storage_mode, a);
            rfItemValueRelease(inst, 2, def->storage_mode, n);
        }
        return out;
    }
    RF_INSTANCE* inst;
    char error[RF_COMPILE_ERROR_SIZE];
};

long processHeapBlocks()
{
    qwstg_statistics s;
    qwstg_stat(nullptr, &s);
    return s.used_blocks;
}

TEST(RowStore, ModifyToDiskStorageAndBackKeepsEveryRow)
{
    const long before = processHeapBlocks();
    {
        ModeGrid g;
        ASSERT_EQ(g.rows(), "a/1.5 -/2.5 c/-");
        EXPECT_EQ(g.modify("rowframe.table.data.storage=disk"), "<null>");
        EXPECT_EQ(g.inst->definition->storage_mode, RF_STORAGE_DISK);
        ASSERT_NE(g.inst->definition->disk_storage, nullptr);
        EXPECT_EQ(g.rows(), "a/1.5 -/2.5 c/-");
        ASSERT_EQ(rfRowStoreItem(g.inst, 3, 1, qwstg_strdup(g.inst->stg, "d", g.inst->stg_pool)), 1);
        EXPECT_EQ(g.rows(), "a/1.5 -/2.5 c/- d/-");
        EXPECT_EQ(g.modify("rowframe.table.data.storage=memory"), "<null>");
        EXPECT_EQ(g.inst->definition->storage_mode, RF_STORAGE_MEMORY);
        EXPECT_EQ(g.inst->definition->disk_storage, nullptr);
        EXPECT_EQ(g.rows(), "a/1.5 -/2.5 c/- d/-");
    }
    EXPECT_EQ(processHeapBlocks(), before);

    ModeGrid g;
    char tmp[MAX_PATH] = "";
    const DWORD had = GetEnvironmentVariableA("TMP", tmp, sizeof tmp);
    SetEnvironmentVariableA("TMP", "C:\\qw_no_such_folder");
    const std::string answer = g.modify("rowframe.table.data.storage=disk");
    SetEnvironmentVariableA("TMP", had ? tmp : nullptr);
    EXPECT_NE(answer.find("qw_no_such_folder"), std::string::npos) << answer;
    EXPECT_EQ(g.inst->definition->storage_mode, RF_STORAGE_MEMORY);
    EXPECT_EQ(g.rows(), "a/1.5 -/2.5 c/-");
}

/* A row made whole (as a retrieve makes its rows) holds its values, line-record array and line
 * record inside its own block: they go with it and are never freed on their own, through a first
 * original, a change, the disk storage and back, data sharing, the delete buffer and the end. The
 * heap's check switch reports a free of anything that is no block of its own; its fill switch
 * turns a value read after its block went into other bytes. */
std::string g_boxes;
int QWAPI recordBox(const char* text, const char*, unsigned)
{
    g_boxes += text;
    return IDIGNORE;
}

void wholeRowsLiveAndGoWithTheirBlock()
{
    g_boxes.clear();
    OS_MESSAGEBOX_HOOK old = osSetMessageBoxHook(recordBox);
    {
        Grid g;
        ASSERT_NE(g.inst, nullptr) << g.error;
        const int32_t b = -12;
        const double c = 1.5;
        const PSH_TIME e{0, 100, 1, 29, PSH_TIME_NO_TIME, 0, 0, 0};
        const RF_ROW_VALUE row[] = {{1, "abcdef", 3, true}, {2, &b, 4, false}, {3, &c, 8, false},
                                    {4, nullptr, 0, false}, {5, &e, sizeof e, false}};
        for (int r = 0; r < 2; ++r)
            ASSERT_EQ(rfBufferAppendRow(g.inst, RF_PRIMARY, row, 5), 1);
        EXPECT_EQ(rfBufferAppendRow(g.inst, RF_PRIMARY, row, 0), 0) << "no values";
        const RF_ROW_VALUE bad[] = {{11, &b, 4, false}};
        EXPECT_EQ(rfBufferAppendRow(g.inst, RF_PRIMARY, bad, 1), 0) << "column beyond the count";
        ASSERT_EQ(g.buf(RF_PRIMARY).count, 2);
        const std::string expected[] = {"", std::string("abc\0", 4), std::string("\xF4\xFF\xFF\xFF", 4),
                                        std::string(reinterpret_cast<const char*>(&c), 8), "<null>",
                                        std::string(reinterpret_cast<const char*>(&e), sizeof e)};
        RF_ROW* first = g.buf(RF_PRIMARY).rows[0];
        RF_ROW_HEADER* h = rfRowHeader(first);
        for (int col = 1; col <= 5; ++col) {
            EXPECT_EQ(bytesOf(g, 0, col), expected[col]) << "column " << col;
            EXPECT_EQ(rfRowHolds(h, first->items[col]), col != 4) << "column " << col;
        }
        EXPECT_TRUE(rfRowHolds(h, h->lines) && rfRowHolds(h, h->lines[0]));
        EXPECT_EQ(h->change_count(), 5) << "one change per value, as storing each item counts";
        EXPECT_EQ(rfRowHeader(g.buf(RF_PRIMARY).rows[1])->row_id, 2u);

        /* the value inside the row becomes the kept original; the next change frees only its own */
        ASSERT_EQ(rfRowSetItem(g.inst, 0, 2, g.val<int32_t>(99)), 1);
        ASSERT_EQ(rfRowSetItem(g.inst, 0, 2, g.val<int32_t>(98)), 1);
        EXPECT_EQ(*reinterpret_cast<int32_t*>(h->originals[2]), -12);
        EXPECT_EQ(g.longAt(0), 98);
        ASSERT_EQ(rfRowSetItem(g.inst, 0, 1, g.text("new")), 1);

        ASSERT_EQ(rfDiskStorageSetMode(g.inst, RF_STORAGE_DISK), 1);
        ASSERT_EQ(rfDiskStorageSetMode(g.inst, RF_STORAGE_MEMORY), 1);
        EXPECT_EQ(g.textAt(RF_PRIMARY, 0, 1), "new");
        EXPECT_EQ(g.longAt(0), 98);
        EXPECT_EQ(*reinterpret_cast<int32_t*>(rfRowHeader(first)->originals[2]), -12);
        for (int col = 1; col <= 5; ++col)
            EXPECT_EQ(bytesOf(g, 1, col), expected[col]) << "row 2 column " << col;

        /* a sharing grid's line record needs a longer array than the row was made with */
        Grid other;
        ASSERT_NE(other.inst, nullptr) << other.error;
        ASSERT_EQ(rfShareDataWorker(g.inst, other.inst), 0);
        RF_ROW_HEADER* second = rfRowHeader(g.buf(RF_PRIMARY).rows[1]);
        EXPECT_FALSE(rfRowHolds(second, second->lines)) << "the grown array is a block of its own";
        EXPECT_TRUE(rfRowHolds(second, second->lines[0]));
        ASSERT_NE(second->lines[1], nullptr);
        EXPECT_EQ(second->lines[1]->owner, other.inst);
        ASSERT_EQ(rfShareDataOffWorker(other.inst), 0);
        EXPECT_EQ(second->lines[1], nullptr);

        EXPECT_EQ(rfRowDelete(g.inst, 1, 0), 1);
        EXPECT_EQ(g.buf(RF_DELETE).count, 1);
        EXPECT_EQ(bytesOf(g, 0, 3), expected[3]);
    }
    osSetMessageBoxHook(old);
    EXPECT_EQ(g_boxes, "");
}

ROW_STORE_TEST_UNDER_THE_HEAP_SWITCHES(AWholeRowHoldsItsPartsUntilItGoes, WholeRowChild, wholeRowsLiveAndGoWithTheirBlock)

/* The kept original of an item as its bytes: "<none>" when none is kept, "<null>" for a null one. */
std::string originalOf(Grid& g, int32_t r, int c)
{
    const RF_ROW_HEADER* h = rfRowHeader(g.buf(RF_PRIMARY).rows[r]);
    if (!h->originals || h->originals[c] == RF_NO_ORIGINAL)
        return "<none>";
    void* v = rfItemValueFetch(g.inst, c, g.def()->storage_mode, h->originals[c]);
    std::string s = v ? std::string(static_cast<const char*>(v), rfItemValueSize(g.inst, c, v)) : "<null>";
    rfItemValueRelease(g.inst, c, g.def()->storage_mode, v);
    return s;
}

/* A fixed-size value set where no original is kept lies in the row's own block, for a row made
 * whole and one made item by item and every fixed-size type: the first original stays as it was
 * stored, the later changes are written over the value, a row put back to not modified keeps the
 * value of that moment at its next change, a copy into another grid outlives the row, the disk
 * storage and back, the delete buffer and the end. Run under the heap's switches too. */
void fixedValuesLieInTheirRow()
{
    g_boxes.clear();
    OS_MESSAGEBOX_HOOK old = osSetMessageBoxHook(recordBox);
    {
        Grid g;
        ASSERT_NE(g.inst, nullptr) << g.error;
        const int32_t b = -12;
        const double c = 1.5;
        const RF_ROW_VALUE whole[] = {{1, "k1", 2, true}, {2, &b, 4, false}, {3, &c, 8, false}};
        ASSERT_EQ(rfBufferAppendRow(g.inst, RF_PRIMARY, whole, 3), 1);
        g.append("k2", 5);
        /* the fixed-size columns and their sizes; what each row was made with */
        const struct {
            int column;
            size_t size;
        } kKinds[] = {{2, 4}, {3, 8}, {4, 16}, {5, 12}, {6, 4}, {7, 4}, {9, 12}, {10, 12}};
        auto made = [&](int32_t r, int column) {
            if (column == 2)
                return r == 0 ? std::string("\xF4\xFF\xFF\xFF", 4) : std::string("\x05\0\0\0", 4);
            if (column == 3 && r == 0)
                return std::string(reinterpret_cast<const char*>(&c), 8);
            return std::string("<null>");
        };
        /* size bytes of value n for the row and column */
        auto bytes = [](int32_t r, int column, int n, size_t size) {
            return std::string(size, static_cast<char>(0x10 * n + 2 * column + r));
        };
        auto set = [&](int32_t r, int column, int n, size_t size) {
            const std::string v = bytes(r, column, n, size);
            return rfRowSetFixedItem(g.inst, r, column, v.data(), size);
        };
        for (int32_t r = 0; r < 2; ++r)
            for (const auto& k : kKinds) {
                SCOPED_TRACE(testing::Message() << "row " << r << " column " << k.column);
                ASSERT_EQ(set(r, k.column, 1, k.size), 1);
                ASSERT_EQ(set(r, k.column, 2, k.size), 1);
                EXPECT_EQ(bytesOf(g, r, k.column), bytes(r, k.column, 2, k.size));
                EXPECT_EQ(originalOf(g, r, k.column), made(r, k.column));
                EXPECT_EQ(rfItemStatus(g.inst, RF_PRIMARY, r, k.column), 1);
                EXPECT_TRUE(rfRowHolds(rfRowHeader(g.buf(RF_PRIMARY).rows[r]), g.buf(RF_PRIMARY).rows[r]->items[k.column]));
            }
        EXPECT_EQ(rfRowStatus(g.inst, RF_PRIMARY, 0), RF_DATA_MODIFIED);
        EXPECT_EQ(g.textAt(RF_PRIMARY, 1, 1), "k2");

        /* not modified again: the value of now is the next original */
        ASSERT_EQ(rfSetItemStatusWorker(g.inst, 2, 0, RF_PRIMARY, RF_NOT_MODIFIED), RF_OK);
        EXPECT_EQ(originalOf(g, 1, 3), "<none>");
        ASSERT_EQ(set(1, 3, 3, 8), 1);
        ASSERT_EQ(set(1, 3, 4, 8), 1);
        EXPECT_EQ(bytesOf(g, 1, 3), bytes(1, 3, 4, 8));
        EXPECT_EQ(originalOf(g, 1, 3), bytes(1, 3, 2, 8));

        /* a copy in another grid is its own */
        {
            Grid other;
            ASSERT_NE(other.inst, nullptr) << other.error;
            ASSERT_EQ(rfRowsMoveWorker(g.inst, 1, 2, RF_PRIMARY, other.inst, 1, RF_PRIMARY, 2), RF_OK);
            ASSERT_EQ(set(0, 2, 5, 4), 1);
            EXPECT_EQ(bytesOf(other, 0, 2), bytes(0, 2, 2, 4)) << "the copy keeps the value it was made with";
            EXPECT_EQ(bytesOf(other, 1, 3), bytes(1, 3, 4, 8));
            ASSERT_EQ(set(0, 2, 6, 4), 1);
            rfDiscardAllRows(g.inst, 0);
            EXPECT_EQ(bytesOf(other, 0, 10), bytes(0, 10, 2, 12)) << "the copy outlives the rows it was made from";
            ASSERT_EQ(rfRowSetFixedItem(other.inst, 0, 10, bytes(0, 10, 7, 12).data(), 12), 1);
            EXPECT_EQ(bytesOf(other, 0, 10), bytes(0, 10, 7, 12));
        }

        /* the disk storage and back */
        ASSERT_EQ(rfBufferAppendRow(g.inst, RF_PRIMARY, whole, 3), 1);
        ASSERT_EQ(set(0, 2, 1, 4), 1);
        ASSERT_EQ(set(0, 6, 1, 4), 1);
        ASSERT_EQ(rfDiskStorageSetMode(g.inst, RF_STORAGE_DISK), 1);
        EXPECT_EQ(bytesOf(g, 0, 2), bytes(0, 2, 1, 4));
        EXPECT_EQ(originalOf(g, 0, 2), made(0, 2));
        ASSERT_EQ(set(0, 6, 2, 4), 1);
        ASSERT_EQ(rfDiskStorageSetMode(g.inst, RF_STORAGE_MEMORY), 1);
        EXPECT_EQ(bytesOf(g, 0, 6), bytes(0, 6, 2, 4));
        EXPECT_EQ(originalOf(g, 0, 6), "<null>");
        ASSERT_EQ(set(0, 2, 3, 4), 1);
        EXPECT_EQ(bytesOf(g, 0, 2), bytes(0, 2, 3, 4));
        EXPECT_EQ(originalOf(g, 0, 2), made(0, 2));
        EXPECT_EQ(bytesOf(g, 0, 3), made(0, 3));

        /* the delete buffer, and the end */
        EXPECT_EQ(rfRowDelete(g.inst, 0, 0), 0);
        EXPECT_EQ(g.buf(RF_DELETE).count, 1);
    }
    osSetMessageBoxHook(old);
    EXPECT_EQ(g_boxes, "");
}

ROW_STORE_TEST_UNDER_THE_HEAP_SWITCHES(FixedSizeValuesLieInTheirRow, FixedValuesChild, fixedValuesLieInTheirRow)

/* The first changes of every fixed-size column of a row made whole, its values in their places:
 * each original reads back as the row was made once all were kept, also after the disk storage
 * and back, and each way of dropping them (the update's reset, the row or the item made not
 * modified, the row freed from the delete buffer) leaves the grid's storage as it was before the
 * changes. Run under the heap's switches too. */
void firstChangesKeepEveryOriginal()
{
    const struct {
        int column;
        size_t size;
    } kKinds[] = {{2, 4}, {3, 8}, {4, 16}, {5, 12}, {6, 4}, {7, 4}, {9, 12}, {10, 12}};
    auto bytes = [](int column, int n, size_t size) { return std::string(size, static_cast<char>(0x10 * n + column)); };
    enum Drop { kReset, kRowNotModified, kItemsNotModified, kDiskAndReset, kDeletedAndReset };
    for (Drop drop : {kReset, kRowNotModified, kItemsNotModified, kDiskAndReset, kDeletedAndReset}) {
        SCOPED_TRACE(testing::Message() << "drop " << drop);
        Grid g;
        ASSERT_NE(g.inst, nullptr) << g.error;
        std::vector<std::string> made;
        std::vector<RF_ROW_VALUE> values;
        made.reserve(std::size(kKinds));
        for (const auto& k : kKinds) {
            made.push_back(bytes(k.column, 1, k.size));
            values.push_back({k.column, made.back().data(), static_cast<uint32_t>(k.size), false});
        }
        ASSERT_EQ(rfBufferAppendRow(g.inst, RF_PRIMARY, values.data(), static_cast<int>(values.size())), 1);
        const long before = storageBlocks(g.inst);
        for (const auto& k : kKinds) {
            const std::string v = bytes(k.column, 2, k.size);
            ASSERT_EQ(rfRowSetFixedItem(g.inst, 0, k.column, v.data(), k.size), 1) << k.column;
        }
        if (drop == kDiskAndReset) {
            ASSERT_EQ(rfDiskStorageSetMode(g.inst, RF_STORAGE_DISK), 1);
            ASSERT_EQ(rfDiskStorageSetMode(g.inst, RF_STORAGE_MEMORY), 1);
        }
        for (size_t i = 0; i < std::size(kKinds); ++i) {
            EXPECT_EQ(originalOf(g, 0, kKinds[i].column), made[i]) << kKinds[i].column;
            EXPECT_EQ(bytesOf(g, 0, kKinds[i].column), bytes(kKinds[i].column, 2, kKinds[i].size)) << kKinds[i].column;
        }
        switch (drop) {
        case kReset:
        case kDiskAndReset: rfResetUpdateFlags(g.inst); break;
        case kRowNotModified: ASSERT_EQ(rfSetItemStatusWorker(g.inst, 1, 0, RF_PRIMARY, RF_NOT_MODIFIED), RF_OK); break;
        case kItemsNotModified:
            for (const auto& k : kKinds)
                ASSERT_EQ(rfSetItemStatusWorker(g.inst, 1, k.column, RF_PRIMARY, RF_NOT_MODIFIED), RF_OK);
            break;
        case kDeletedAndReset:
            ASSERT_EQ(rfRowDelete(g.inst, 0, 0), 0);
            ASSERT_EQ(g.buf(RF_DELETE).count, 1);
            rfResetUpdateFlags(g.inst);
            EXPECT_EQ(g.buf(RF_DELETE).count, 0);
            break;
        }
        if (drop != kDeletedAndReset) {
            for (const auto& k : kKinds)
                EXPECT_EQ(originalOf(g, 0, k.column), "<none>") << k.column;
            /* the values of the changes stay */
            EXPECT_EQ(bytesOf(g, 0, 3), bytes(3, 2, 8));
            /* the values back from the disk lie in blocks of their own */
            const long back = drop == kDiskAndReset ? static_cast<long>(std::size(kKinds)) : 0;
            EXPECT_EQ(storageBlocks(g.inst), before + back) << "the originals go, and only they";
        } else {
            EXPECT_EQ(storageBlocks(g.inst), before - 1) << "the row block goes with its originals";
        }
    }
}

ROW_STORE_TEST_UNDER_THE_HEAP_SWITCHES(FirstChangesOfEveryFixedSizeColumnKeepTheirOriginals, FirstChangesChild,
                                       firstChangesKeepEveryOriginal)

/* Items stored one by one, as the data section, a crosstab or a saved grid's rows are: out of
 * query mode a fixed-size value moves into its place in the row block (its own block freed) and
 * a text stays in its block; the criteria rows of query mode hold texts in columns of any type,
 * which stay texts; a block shorter than the column's value stays as it is; a store into a row
 * whose kept original lies in the place leaves the original alone. */
void itemsStoredOneByOne()
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    auto block = [&](const std::string& bytes) {
        void* p = qwstg_alc(g.inst->stg, bytes.size(), g.inst->stg_pool);
        memcpy(p, bytes.data(), bytes.size());
        return p;
    };
    auto holds = [&](int32_t r, int c) {
        return rfRowHolds(rfRowHeader(g.buf(RF_PRIMARY).rows[r]), g.buf(RF_PRIMARY).rows[r]->items[c]);
    };
    /* every column of row 0: its size (0 a text) */
    const struct {
        int column;
        size_t size;
    } kColumnsOfRow[] = {{1, 0}, {2, 4}, {3, 8}, {4, 16}, {5, 12}, {6, 4}, {7, 4}, {8, 0}, {9, 12}, {10, 12}};
    auto bytes = [](int column, size_t size, char n) { return std::string(size, static_cast<char>(n + column)); };
    for (const auto& c : kColumnsOfRow) {
        SCOPED_TRACE(testing::Message() << "column " << c.column);
        const std::string v = c.size ? bytes(c.column, c.size, 0x20) : std::string("t") + char('0' + c.column) + '\0';
        ASSERT_EQ(rfRowStoreItem(g.inst, 0, c.column, block(v)), 1);
        EXPECT_EQ(bytesOf(g, 0, c.column), v);
        EXPECT_EQ(holds(0, c.column), c.size != 0);
    }
    ASSERT_EQ(rfRowStoreItem(g.inst, 0, 3, block(bytes(3, 8, 0x40))), 1);
    EXPECT_EQ(bytesOf(g, 0, 3), bytes(3, 8, 0x40)) << "stored again over the value in its place";
    EXPECT_TRUE(holds(0, 3));

    for (uint32_t flag : {RF_STATE_QUERY_MODE, RF_STATE_QUERY_ROWS}) {
        SCOPED_TRACE(testing::Message() << "state " << flag);
        const int32_t r = g.buf(RF_PRIMARY).count;
        g.inst->state_flags |= flag;
        ASSERT_EQ(rfRowStoreItem(g.inst, r, 2, g.text("> 5")), 1);
        ASSERT_EQ(rfRowStoreItem(g.inst, r, 4, g.text("<> 12.5")), 1);
        g.inst->state_flags &= ~flag;
        EXPECT_EQ(g.textAt(RF_PRIMARY, r, 2), "> 5");
        EXPECT_EQ(g.textAt(RF_PRIMARY, r, 4), "<> 12.5");
        EXPECT_FALSE(holds(r, 2));
    }
    ASSERT_EQ(rfRowStoreItem(g.inst, 1, 3, g.text("7")), 1);
    EXPECT_EQ(g.textAt(RF_PRIMARY, 1, 3), "7") << "two bytes are no number";
    EXPECT_FALSE(holds(1, 3));

    /* the first change keeps the value in the place as the original */
    ASSERT_EQ(rfRowSetItem(g.inst, 0, 2, block(bytes(2, 4, 0x50))), 1);
    ASSERT_EQ(originalOf(g, 0, 2), bytes(2, 4, 0x20));
    ASSERT_EQ(rfRowStoreItem(g.inst, 0, 2, block(bytes(2, 4, 0x60))), 1);
    EXPECT_EQ(bytesOf(g, 0, 2), bytes(2, 4, 0x60));
    EXPECT_EQ(originalOf(g, 0, 2), bytes(2, 4, 0x20));
}

ROW_STORE_TEST_UNDER_THE_HEAP_SWITCHES(FixedSizeItemsStoredOneByOneLieInTheirRowOutsideQueryMode, StoredOneByOneChild, itemsStoredOneByOne)

/* Rows stored item by item lie side by side in the grid's storage, not between the values
 * stored with them (outside the heap switches, which keep every block on its own); rows deleted
 * in any order, into the delete buffer or freed, and rows stored again after them keep their
 * values, and the freed grid leaves nothing behind. */
void rowsOneAfterAnother()
{
    const long before = processHeapBlocks();
    {
        Grid g(")\n", false); /* not updatable: a deleted row is freed */
        Grid kept;
        ASSERT_NE(g.inst, nullptr) << g.error;
        ASSERT_NE(kept.inst, nullptr) << kept.error;
        constexpr int32_t kRows = 300;
        auto name = [](int32_t i) { return std::string(1 + i % 9, static_cast<char>('a' + i % 26)); };
        for (int32_t i = 0; i < kRows; ++i) {
            g.append(name(i).c_str(), i);
            kept.append(name(i).c_str(), i);
        }
        if (!qw_test::switch_set("QW_HEAP_CHECK") && !qw_test::switch_set("QW_HEAP_FILL")) {
            int side_by_side = 0;
            const RF_BUFFER& rows = g.buf(RF_PRIMARY);
            const ptrdiff_t step = reinterpret_cast<char*>(rows.rows[1]) - reinterpret_cast<char*>(rows.rows[0]);
            for (int32_t r = 1; r < kRows; ++r)
                side_by_side += reinterpret_cast<char*>(rows.rows[r]) - reinterpret_cast<char*>(rows.rows[r - 1]) == step;
            EXPECT_GE(side_by_side, kRows - 5) << "rows one step apart but where a chunk begins";
            EXPECT_LE(static_cast<size_t>(step), qwstg_sz(g.inst->stg, rows.rows[0]) + 16)
                << "nothing but the storage's record lies between two rows";
        }
        /* every seventh row from the last to the first, then from the first every other one of
         * those left at each step; the same deletes of a list of the values say what stays */
        std::vector<int32_t> model;
        for (int32_t i = 0; i < kRows; ++i)
            model.push_back(i);
        std::vector<int32_t> deletes;
        for (int32_t r = kRows - 1; r >= 0; r -= 7)
            deletes.push_back(r);
        for (int32_t r : deletes)
            model.erase(model.begin() + r);
        for (int32_t r = 0; r < static_cast<int32_t>(model.size()); r += 2) {
            deletes.push_back(r);
            model.erase(model.begin() + r);
        }
        for (int32_t i = kRows; i < kRows + 50; ++i)
            model.push_back(i);
        for (Grid* grid : {&g, &kept}) {
            for (int32_t r : deletes)
                ASSERT_GE(rfRowDelete(grid->inst, r, 0), 0);
            for (int32_t i = kRows; i < kRows + 50; ++i)
                grid->append(name(i).c_str(), i);
        }
        EXPECT_EQ(g.buf(RF_DELETE).count, 0);
        EXPECT_EQ(kept.buf(RF_DELETE).count, static_cast<int32_t>(deletes.size()));
        std::string expected, left, stayed;
        for (int32_t i : model)
            expected += name(i) + "=" + std::to_string(i) + " ";
        for (int32_t r = 0; r < g.buf(RF_PRIMARY).count; ++r)
            left += g.textAt(RF_PRIMARY, r, 1) + "=" + std::to_string(g.longAt(r)) + " ";
        for (int32_t r = 0; r < kept.buf(RF_PRIMARY).count; ++r)
            stayed += kept.textAt(RF_PRIMARY, r, 1) + "=" + std::to_string(kept.longAt(r)) + " ";
        EXPECT_EQ(left, expected);
        EXPECT_EQ(stayed, expected);
    }
    EXPECT_EQ(processHeapBlocks(), before);
}

ROW_STORE_TEST_UNDER_THE_HEAP_SWITCHES(RowsStoredOneAfterAnotherLieSideBySide, OneAfterAnotherChild, rowsOneAfterAnother)

/* The whole program run under the fill switch, as a check for reads after a free runs it: the
 * layout check still skips after an earlier test's child runs under the switches. */
TEST(RowStore, TheLayoutCheckSkipsInAWholeRunUnderTheFillSwitch)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1",
                                 "RowStore.FixedSizeItemsStoredOneByOneLieInTheirRowOutsideQueryMode:"
                                 "RowStore.RowsStoredOneAfterAnotherLieSideBySide"),
              0u);
}

} // namespace

namespace {

std::string formatted(const char* text, ...)
{
    qwstg_context* stg = qwstg_begin(0);
    va_list args;
    va_start(args, text);
    char* t = rfFormatMessageText(stg, nullptr, text, args);
    va_end(args);
    std::string s = t ? t : "<null>";
    qwstg_end(stg);
    return s;
}

/* A decimal beyond the columns whose values have places in the row (the first 16) of a new row
 * is written over where it lies: a whole row refuses a decimal of another size or as a text, whose
 * eight bytes in the row block the setter's sixteen would pass into the text after them; a value
 * stored as the store takes a block (a text of four bytes) is written over only where its block
 * holds the decimal, else replaced. The values read back and the texts after them stay. Run under
 * the heap's switches too, where every block is a heap block of the size asked for. */
void shortBlocksOfFixedSizeColumns()
{
    std::string syntax = "release 9;\ntable(";
    for (int c = 1; c <= 16; ++c)
        syntax += "column=(type=long name=c" + std::to_string(c) + ") ";
    syntax += "column=(type=decimal(2) name=d) column=(type=char(10) name=t))\n";
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* g = rfCompile(syntax.c_str(), error, nullptr, 0);
    ASSERT_NE(g, nullptr) << error;
    rfSetupInstance(g);
    PSH_DEC dec{};
    ASSERT_TRUE(ConvAsciiToDecimal(&dec, "-98765.43"));
    const double eight = 1.5;
    const RF_ROW_VALUE narrow[] = {{17, &eight, sizeof eight, false}, {18, "abcdefgh", 8, true}};
    EXPECT_EQ(rfBufferAppendRow(g, RF_PRIMARY, narrow, 2), 0) << "a decimal of 8 bytes";
    const RF_ROW_VALUE text[] = {{17, "1234567890123456", 16, true}};
    EXPECT_EQ(rfBufferAppendRow(g, RF_PRIMARY, text, 1), 0) << "a decimal given as a text";
    EXPECT_EQ(g->definition->buffers[RF_PRIMARY].count, 0);
    const RF_ROW_VALUE whole[] = {{17, &dec, sizeof dec, false}, {18, "abcdefgh", 8, true}};
    ASSERT_EQ(rfBufferAppendRow(g, RF_PRIMARY, whole, 2), 1);
    ASSERT_EQ(rfRowStoreItem(g, 1, 17, qwstg_strdup(g->stg, "1.5", g->stg_pool)), 1);
    ASSERT_EQ(rfRowStoreItem(g, 1, 18, qwstg_strdup(g->stg, "ijklmnop", g->stg_pool)), 1);
    for (long row : {1, 2}) {
        SCOPED_TRACE(row);
        ASSERT_EQ(rfSetItemStatusWorker(g, row, 0, RF_PRIMARY, RF_NEW), 0);
        PSH_DEC values[2] = {};
        ASSERT_TRUE(ConvAsciiToDecimal(&values[0], "12345678901.25"));
        ASSERT_TRUE(ConvAsciiToDecimal(&values[1], "-0.75"));
        for (const PSH_DEC& v : values) {
            ASSERT_EQ(rfSetItemDecimalWorker(g, row, 17, &v), 0);
            PSH_DEC back{};
            ASSERT_EQ(rfGetItemDecimalWorker(g, row, 17, &back, RF_PRIMARY, 0), 0);
            char digits[64] = {};
            ConvDecimalToAscii(digits, &back);
            char wanted[64] = {};
            ConvDecimalToAscii(wanted, &v);
            EXPECT_STREQ(digits, wanted);
        }
        char t[16] = {};
        ASSERT_EQ(rfGetItemTextWorker(g, row, 18, t, sizeof t, RF_PRIMARY, 0), 0);
        EXPECT_STREQ(t, row == 1 ? "abcdefgh" : "ijklmnop");
    }
    rfFree(g);
}

ROW_STORE_TEST_UNDER_THE_HEAP_SWITCHES(AFixedSizeValueIsWrittenOverOnlyABlockThatHoldsIt, ShortBlocksChild,
                                       shortBlocksOfFixedSizeColumns)

TEST(MessageTexts, DirectivesTakeTheirArgumentsInOrder)
{
    EXPECT_EQ(formatted("Expecting %d retrieval arguments but got %d.", 2, 3),
              "Expecting 2 retrieval arguments but got 3.");
    EXPECT_EQ(formatted("%d", 70000), "4464") << "the low 16 bits only";
    EXPECT_EQ(formatted("%ld rows of %s", 70000, "emp"), "70000 rows of emp");
    EXPECT_EQ(formatted("100% sure %lx %d", 5), "100% sure %lx 5") << "other directives take nothing";
    EXPECT_EQ(formatted("at the end %"), "at the end %");
}

TEST(MessageTexts, LoadingByNumber)
{
    qwstg_context* stg = qwstg_begin(0);
    EXPECT_EQ(rfLoadMessageText(stg, nullptr, 1, nullptr), nullptr) << "out of memory loads nothing";
    char* t = rfLoadMessageText(stg, nullptr, 9999, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "Message 9999 not in resource file.");
    qwstg_end(stg);
}

} // namespace

namespace {

TEST(RowStore, DescribeDataWritesEveryTypeTabSeparatedWithCrLfRows)
{
    Grid g(")\ndata(\"x y\" -12 1.5 12.50 2000-02-29 2.5 7 \"ts\" 1999-12-31 23:59:58 10:20:30 "
           "null null null null null null null null null null)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    rfLoadInitialRows(g.inst);
    char* text = rfDescribeGrid(g.inst, "rowframe.data");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "x y\t-12\t1.5\t12.50\t2000-02-29\t2.5\t7\tts\t1999-12-31 23:59:58:000000\t10:20:30:000000\r\n"
                       "\t\t\t\t\t\t\t\t\t");
    rfPoolFree(g.inst, text);
    rfDiscardAllRows(g.inst, 0);
    text = rfDescribeGrid(g.inst, "rowframe.data");
    EXPECT_STREQ(text, "");
    rfPoolFree(g.inst, text);
}

} // namespace
