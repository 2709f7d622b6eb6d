/* Data sharing: a grid showing another grid's rows through its own line record in every row,
 * refused pairs, sorting in the owner reaching every grid while selection stays per grid, and the
 * end of the sharing with the line records taken out and the indexes renumbered; an owner in query
 * mode shares the data rows behind its criteria rows, and a sharer leaves query mode. */
#include <gtest/gtest.h>
#include <string>
#include "dlls/qwrfeng/wiring.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"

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

/* Rows a-b-c under a select that takes criteria, with one criterion typed in query mode. */
struct QueryGrid {
    QueryGrid()
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        inst = rfCompile("release 9;\ndetail(height=20)\ntable(column=(type=char(10) name=k dbname=\"k\") "
                         "column=(type=long name=x dbname=\"x\") column=(type=datetime name=d dbname=\"d\") "
                         "retrieve=\"SELECT k, x, d FROM q\")\n"
                         "column(band=detail id=1 name=k x=1 y=1 width=50 height=18 tabsequence=10)\n"
                         "column(band=detail id=2 name=x x=60 y=1 width=50 height=18 tabsequence=20)\n"
                         "data(\"a\" 1 null \"b\" 2 null \"c\" 3 null)\n",
                         error, nullptr, 0);
        EXPECT_TRUE(inst) << error;
        if (inst)
            rfSetupInstance(inst);
    }
    ~QueryGrid() { rfFree(inst); }
    void query(bool on, const char* criterion = nullptr)
    {
        char* answer = rfModifyCore(inst, on ? "rowframe.querymode=yes" : "rowframe.querymode=no");
        EXPECT_STREQ(answer ? answer : "", "");
        rfPoolFree(inst, answer);
        if (criterion) {
            EXPECT_EQ(rfSetCurrentRowColWorker(inst, 1, 2), RF_OK);
            EXPECT_EQ(rfSetCurrentTextWorker(inst, criterion), RF_OK);
            EXPECT_EQ(rfAcceptTextCore(inst, 0, 0), 1);
        }
    }
    bool inQuery() const { return inst->state_flags & RF_STATE_QUERY_MODE; }
    RF_BUFFER& primary() const { return inst->definition->buffers[RF_PRIMARY]; }
    /* The k items shown, or the x items (criteria rows hold texts there). */
    std::string keys() const
    {
        std::string out;
        for (int32_t r = 0; r < primary().count; ++r)
            out += primary().rows[r]->items[1] ? reinterpret_cast<const char*>(primary().rows[r]->items[1]) : "-";
        return out;
    }
    RF_INSTANCE* inst;
};

TEST(Sharing, AnOwnerInQueryModeSharesTheDataRowsBehindItsCriteria)
{
    QueryGrid owner, sharer;
    ASSERT_TRUE(owner.inst && sharer.inst);
    owner.query(true, "> 1");
    ASSERT_TRUE(owner.inQuery());
    ASSERT_EQ(rfShareDataWorker(owner.inst, sharer.inst), 0);
    EXPECT_EQ(sharer.keys(), "abc") << "the sharer shows the data rows, not the criteria rows";
    EXPECT_TRUE(owner.inQuery()) << "the owner is in query mode again";
    EXPECT_EQ(owner.primary().count, RF_CRITERIA_ROWS);
    EXPECT_STREQ(reinterpret_cast<const char*>(owner.primary().rows[0]->items[2]), "> 1");
    /* the rows shown after the owner left query mode hold both grids' line records */
    owner.query(false);
    ASSERT_EQ(owner.primary().count, 3);
    for (int32_t r = 0; r < 3; ++r) {
        RF_ROW_HEADER* h = rfRowHeader(owner.primary().rows[r]);
        ASSERT_TRUE(h->lines[0] && h->lines[1]);
        EXPECT_EQ(h->lines[0]->owner, owner.inst);
        EXPECT_EQ(h->lines[1]->owner, sharer.inst);
    }
    /* the criteria rows, shown again, go with the criteria they hold */
    owner.query(true);
    char* answer = rfModifyCore(owner.inst, "rowframe.queryclear=yes");
    EXPECT_STREQ(answer ? answer : "", "");
    rfPoolFree(owner.inst, answer);
    EXPECT_EQ(rfShareDataOffWorker(sharer.inst), 0);
    EXPECT_EQ(sharer.primary().count, 0);
    EXPECT_TRUE(owner.inQuery());
    owner.query(false);
    EXPECT_EQ(owner.keys(), "abc");
    EXPECT_EQ(owner.inst->definition->line_record_count, 1);
    EXPECT_EQ(rfRowHeader(owner.primary().rows[0])->lines[1], nullptr) << "the sharer's line record is gone";
}

/* The typed item entries of a grid in query mode read and write its data rows behind the criteria
 * rows (the criteria stay, and the grid is in query mode again after each call), through the grid
 * and through a grid that shares its rows; a nested child whose rows cannot be bound answers "no
 * grid" and changes nothing. */
TEST(Sharing, ItemEntriesInQueryModeReachTheDataRows)
{
    QueryGrid owner, sharer;
    ASSERT_TRUE(owner.inst && sharer.inst);
    ASSERT_EQ(rfShareDataWorker(owner.inst, sharer.inst), 0);
    owner.query(true, "> 1");
    ASSERT_TRUE(owner.inQuery());
    double d = 0;
    EXPECT_EQ(rfGetItemDoubleWorker(owner.inst, 3, 2, &d, RF_PRIMARY, 0), RF_OK);
    EXPECT_EQ(d, 3.0);
    const long seven = 7, eight = 8;
    EXPECT_EQ(rfSetItemLongWorker(owner.inst, 2, 2, &seven), RF_OK);
    EXPECT_TRUE(owner.inQuery());
    EXPECT_EQ(owner.primary().count, RF_CRITERIA_ROWS);
    EXPECT_STREQ(reinterpret_cast<const char*>(owner.primary().rows[0]->items[2]), "> 1") << "the criterion stays";
    EXPECT_EQ(rfGetItemDoubleWorker(sharer.inst, 2, 2, &d, RF_PRIMARY, 0), RF_OK);
    EXPECT_EQ(d, 7.0) << "the sharer reads the owner's data rows";
    char key[8] = {};
    EXPECT_EQ(rfGetItemTextWorker(sharer.inst, 2, 1, key, sizeof key - 1, RF_PRIMARY, 0), RF_OK);
    EXPECT_STREQ(key, "b");
    EXPECT_EQ(rfSetItemLongWorker(sharer.inst, 1, 2, &eight), RF_OK);
    EXPECT_EQ(rfGetItemDoubleWorker(owner.inst, 1, 2, &d, RF_PRIMARY, 0), RF_OK);
    EXPECT_EQ(d, 8.0);
    EXPECT_EQ(rfGetItemDoubleWorker(owner.inst, 1, 2, &d, RF_PRIMARY, 1), RF_OK);
    EXPECT_EQ(d, 1.0) << "the first original";
    EXPECT_EQ(rfGetItemDoubleWorker(owner.inst, 4, 2, &d, RF_PRIMARY, 0), RF_E_ROW) << "three data rows";
    owner.query(false);
    EXPECT_EQ(rfGetItemStatusWorker(owner.inst, 2, 2, RF_PRIMARY), 1);
    EXPECT_EQ(rfGetItemStatusWorker(owner.inst, 3, 2, RF_PRIMARY), 0);

    /* a nested child without its row's data */
    sharer.inst->view_flags2 |= RF_VIEW2_NESTED_CHILD;
    d = -1;
    EXPECT_EQ(rfGetItemDoubleWorker(sharer.inst, 1, 2, &d, RF_PRIMARY, 0), RF_E_NO_GRID);
    EXPECT_EQ(d, -1.0);
    sharer.inst->view_flags2 &= ~RF_VIEW2_NESTED_CHILD;
    owner.inst->view_flags2 |= RF_VIEW2_NESTED_CHILD;
    EXPECT_EQ(rfSetItemLongWorker(sharer.inst, 3, 2, &seven), RF_E_NO_GRID) << "the data owner is the nested child";
    owner.inst->view_flags2 &= ~RF_VIEW2_NESTED_CHILD;
    EXPECT_EQ(rfGetItemDoubleWorker(owner.inst, 3, 2, &d, RF_PRIMARY, 0), RF_OK);
    EXPECT_EQ(d, 3.0);
    EXPECT_EQ(rfShareDataOffWorker(sharer.inst), 0);
}

/* A grid whose sets of its long column had become quiet (each row set three times) and that then
 * goes into query mode writes the next sets into its data rows behind the criteria rows, bounded
 * by the data rows' count, and the criteria and the query mode stay; out of query mode the rows
 * hold the values with their first originals. */
TEST(Sharing, QuietSetsOfAGridThatGoesIntoQueryModeReachItsDataRows)
{
    QueryGrid g;
    ASSERT_TRUE(g.inst);
    const long values[3] = {10, 20, 30};
    for (long row = 1; row <= 3; ++row)
        for (int n = 0; n < 3; ++n)
            ASSERT_EQ(rfSetItemLongWorker(g.inst, row, 2, &values[n]), RF_OK);
    g.query(true, "> 1");
    ASSERT_TRUE(g.inQuery());
    const long seven = 7;
    EXPECT_EQ(rfSetItemLongWorker(g.inst, 2, 2, &seven), RF_OK);
    EXPECT_EQ(rfSetItemLongWorker(g.inst, 4, 2, &seven), RF_E_ROW) << "three data rows";
    EXPECT_EQ(rfSetItemLongWorker(g.inst, RF_CRITERIA_ROWS, 2, &seven), RF_E_ROW);
    EXPECT_TRUE(g.inQuery());
    EXPECT_EQ(g.primary().count, RF_CRITERIA_ROWS);
    EXPECT_STREQ(reinterpret_cast<const char*>(g.primary().rows[0]->items[2]), "> 1") << "the criterion stays";
    g.query(false);
    ASSERT_EQ(g.primary().count, 3);
    const double now[3] = {30, 7, 30};
    for (long row = 1; row <= 3; ++row) {
        double d = 0;
        EXPECT_EQ(rfGetItemDoubleWorker(g.inst, row, 2, &d, RF_PRIMARY, 0), RF_OK);
        EXPECT_EQ(d, now[row - 1]) << row;
        EXPECT_EQ(rfGetItemDoubleWorker(g.inst, row, 2, &d, RF_PRIMARY, 1), RF_OK);
        EXPECT_EQ(d, row) << "row " << row << "'s first original";
        EXPECT_EQ(rfGetItemStatusWorker(g.inst, row, 0, RF_PRIMARY), RF_DATA_MODIFIED);
    }
}

TEST(Sharing, ASharerLeavesQueryModeAndForgetsItsCriteria)
{
    QueryGrid owner, sharer;
    ASSERT_TRUE(owner.inst && sharer.inst);
    sharer.query(true, "> 2");
    ASSERT_EQ(rfShareDataWorker(owner.inst, sharer.inst), 0);
    EXPECT_FALSE(sharer.inQuery());
    EXPECT_EQ(sharer.keys(), "abc");
    EXPECT_EQ(sharer.primary().rows, owner.primary().rows) << "the owner's rows, not its own";
    EXPECT_EQ(rfCanChangeQryMode(sharer.inst), 0) << "no query mode while sharing";
    EXPECT_EQ(rfShareDataOffWorker(sharer.inst), 0);
    sharer.query(true);
    ASSERT_EQ(sharer.primary().count, RF_CRITERIA_ROWS);
    EXPECT_EQ(sharer.primary().rows[0]->items[2], 0u) << "the criterion typed before is forgotten";
}

TEST(Sharing, AnOwnerInQueryModeThatGoesAwayLeavesItsSharerEmpty)
{
    QueryGrid sharer;
    auto* owner = new QueryGrid;
    ASSERT_TRUE(owner->inst && sharer.inst);
    ASSERT_EQ(rfShareDataWorker(owner->inst, sharer.inst), 0);
    owner->query(true, "> 1");
    delete owner;
    EXPECT_EQ(sharer.inst->definition->share_owner, nullptr);
    EXPECT_EQ(sharer.primary().count, 0);
}

} // namespace

namespace {

// An item set in one grid of a family reaches the others without re-sharing their rows: each
// keeps its current row (a re-share would clear it), the new value is what all of them read.
TEST(Sharing, AnItemSetInOneGridLeavesTheOthersWhereTheyAre)
{
    Grid owner, other;
    ASSERT_NE(owner.inst, nullptr) << owner.error;
    owner.add("a", 1);
    owner.add("b", 2);
    ASSERT_EQ(rfShareDataWorker(owner.inst, other.inst), 0);
    other.inst->definition->current_row = 1;
    owner.inst->definition->current_row = 0;
    const long three = 3, four = 4;
    EXPECT_EQ(rfSetItemLongWorker(owner.inst, 2, 2, &three), 0);
    EXPECT_EQ(other.inst->definition->current_row, 1) << "the sharer stays on its row";
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(other.primary().rows[1]->items[2]), 3);
    EXPECT_EQ(rfSetItemLongWorker(other.inst, 1, 2, &four), 0);
    EXPECT_EQ(owner.inst->definition->current_row, 0) << "and so does the owner";
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(owner.primary().rows[0]->items[2]), 4);
    rfShareDataOffWorker(owner.inst);
}

/* First changes made through a grid that shares the owner's rows, over more rows than the row
 * store takes originals arrays for from the storage at once, keep each row's own original in the
 * owner's rows, as GetItem reads it through either grid; rows discarded with their originals and
 * the rest dropped leave the owner's storage holding the blocks it held before the rows. */
TEST(Sharing, FirstChangesThroughASharerKeepEachRowsOriginalInTheOwnersRows)
{
    Grid owner, other;
    ASSERT_NE(owner.inst, nullptr) << owner.error;
    auto blocks = [&owner] {
        qwstg_statistics s{};
        qwstg_stat(owner.inst->stg, &s);
        return s.used_blocks;
    };
    ASSERT_EQ(rfShareDataWorker(owner.inst, other.inst), 0);
    const long without_rows = blocks();
    constexpr long kRows = 2 * static_cast<long>(kRowRunBlocks) + 7;
    for (long r = 1; r <= kRows; ++r)
        owner.add("k", static_cast<int32_t>(r));
    for (long r = 1; r <= kRows; ++r) {
        const long v = 100 + r;
        ASSERT_EQ(rfSetItemLongWorker(other.inst, r, 2, &v), 0) << r;
    }
    for (RF_INSTANCE* g : {owner.inst, other.inst})
        for (long r = 1; r <= kRows; ++r) {
            double now = 0, original = 0;
            EXPECT_EQ(rfGetItemDoubleWorker(g, r, 2, &now, RF_PRIMARY, 0), 0);
            EXPECT_EQ(rfGetItemDoubleWorker(g, r, 2, &original, RF_PRIMARY, 1), 0);
            EXPECT_EQ(now, 100.0 + r) << r;
            EXPECT_EQ(original, static_cast<double>(r)) << r;
        }
    EXPECT_EQ(rfRowsDiscardWorker(other.inst, 1, kRowRunBlocks, RF_PRIMARY), 0);
    ASSERT_EQ(owner.primary().count, kRows - static_cast<long>(kRowRunBlocks));
    double first = 0;
    EXPECT_EQ(rfGetItemDoubleWorker(owner.inst, 1, 2, &first, RF_PRIMARY, 1), 0);
    EXPECT_EQ(first, kRowRunBlocks + 1.0) << "the first row left keeps its own original";
    rfDiscardAllRows(owner.inst, 0);
    EXPECT_EQ(blocks(), without_rows);
}

/* The calls a sharing grid makes up to the presentation while another grid changes an item:
 * "L" the page layout, "P" the row positions, "r<n>" row n's rectangle repainted. */
std::string g_calls;
RF_INSTANCE* g_watched = nullptr;

TEST(Sharing, AnItemChangeRepaintsSparseRowsAndLaysAutosizedRowsOutAgain)
{
    struct Case {
        const char* what;
        const char* rowframe_options;
        const char* column_options;
        const char* calls;
    };
    const Case cases[] = {
        {"a plain column", "", "", ""},
        {"a sparse column: the row and the next", " sparse=\"k\"", "", "r1 r2 "},
        {"a column sized to its text", "", " height.autosize=yes", "L r1 P "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string syntax = std::string("release 9;\nrowframe(units=1") + k.rowframe_options +
                                   ")\ndetail(height=20 height.autosize=yes)\n"
                                   "table(column=(type=char(10) name=k) column=(type=long name=x))\ncolumn(band=detail id=1 name=k x=1 y=1 width=50 height=18" + k.column_options +
                                   ")\ncolumn(band=detail id=2 name=x x=60 y=1 width=50 height=18)\n"
                                   "data(\"a\" 1 \"a\" 2 \"b\" 3)\n";
        char error[RF_COMPILE_ERROR_SIZE] = {};
        RF_INSTANCE* owner = rfCompile(syntax.c_str(), error, nullptr, 0);
        RF_INSTANCE* sharer = rfCompile(syntax.c_str(), error, nullptr, 0);
        ASSERT_NE(owner, nullptr) << error;
        ASSERT_NE(sharer, nullptr) << error;
        for (RF_INSTANCE* g : {owner, sharer})
            if (rfModelHooks().rebuild_name_index)
                rfModelHooks().rebuild_name_index(g);
        rfLoadInitialRows(owner);
        ASSERT_EQ(rfShareDataWorker(owner, sharer), 0);
        RF_DATA_HOOKS rows = rfDataHooks();
        rows.layout_pages = [](RF_INSTANCE* g, int) {
            if (g == g_watched)
                g_calls += "L ";
        };
        rows.update_row_positions = [](RF_INSTANCE* g) {
            if (g == g_watched)
                g_calls += "P ";
        };
        rows.row_rect = [](RF_INSTANCE*, int32_t row, RECT* rect) -> int {
            *rect = RECT{0, row * 20, 110, row * 20 + 20};
            return 1;
        };
        rows.screen_invalidate = [](RF_INSTANCE* g, const RECT* rect, int) {
            if (g == g_watched && rect)
                g_calls += "r" + std::to_string(rect->top / 20) + " ";
        };
        const RF_DATA_HOOKS old = rfDataExchangeHooks(rows);
        g_watched = sharer;
        g_calls.clear();
        EXPECT_EQ(rfSetItemStringWorker(owner, 2, 1, "z"), 0);
        g_watched = nullptr;
        rfDataExchangeHooks(old);
        EXPECT_EQ(g_calls, k.calls);
        EXPECT_STREQ(reinterpret_cast<const char*>(sharer->definition->buffers[RF_PRIMARY].rows[1]->items[1]), "z");
        rfShareDataOffWorker(owner);
        rfFree(sharer);
        rfFree(owner);
    }
}

} // namespace
