/* Moving, copying and discarding ranges of rows and fixing detail heights on grids compiled from
 * syntax with rows in data(...): the order afterwards within one grid and between two, the delete
 * buffer's mark, the status of copies, the change counter, the current row, the refused pairs and
 * ranges, discarded rows that no update sees, and the fixed heights of the line records. */
#include <gtest/gtest.h>
#include <string>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "tests/grid_data/grid_test_window.h"

namespace {

// The comma expression makes the call an initializer, so the wiring is installed during static
// initialization, before gtest runs a test and builds a grid.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

// Builds a three-column grid in which only the type of k and the rows vary. The values in data run
// row after row, three to a row in the order k, x, d, so their number must be a multiple of three.
std::string syntax(const char* key_type, const char* data)
{
    return std::string("release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=") + key_type +
           " name=k) column=(type=long name=x) column=(type=datetime name=d) update=\"t\")\n"
           "column(band=detail id=1 name=k x=1 y=1 width=50 height=18)\n"
           "column(band=detail id=2 name=x x=60 y=1 width=50 height=18)\n"
           "data(" + data + ")\n";
}
// In each row x holds the same number as the key, so a value can be checked against the row it
// came with. Single-character keys let a plain string such as "12345" show the order.
const std::string kFive = syntax("char(10)", "\"1\" 1 null \"2\" 2 null \"3\" 3 null \"4\" 4 null \"5\" 5 null");

// Answers at once, so that a message box cannot stop a test to wait for a user.
int QWAPI answerBox(const char*, const char*, unsigned int) { return IDOK; }

/* A grid window with the message boxes answered for its lifetime. */
struct Grid : qwt::CompiledGridWindow {
    // The base is constructed first, so the hook is set only once the window exists. When a test
    // holds several grids, they are destroyed in reverse order and each puts back the hook it
    // found, the first one restoring the original.
    explicit Grid(const std::string& text = kFive) : CompiledGridWindow(text.c_str()), saved_box(osSetMessageBoxHook(answerBox)) {}
    ~Grid() { osSetMessageBoxHook(saved_box); }
    RF_BUFFER& buffer(int b) const { return inst->definition->buffers[b]; }
    /* the keys of a buffer's rows in order */
    std::string keys(int b = RF_PRIMARY) const
    {
        std::string s;
        // Rows count from 0 but items from 1, so items[1] is k and items[2] is x. The item is read
        // as a C string, which fits grids with a char key and not the one with a number key.
        for (int32_t r = 0; r < buffer(b).count; ++r)
            s += reinterpret_cast<const char*>(buffer(b).rows[r]->items[1]);
        return s;
    }
    // The row is 0-based here, while the functions under test take 1-based rows: row 2 there is
    // index 1 here.
    uint16_t status(int b, int32_t row) const { return rfRowHeader(buffer(b).rows[row])->status(); }
    // Returns a reference so that a test can place the current row before it moves or discards
    // anything.
    int32_t& current() const { return inst->definition->current_row; }
    // Takes the hook's type from the setter's return type; decltype does not evaluate its operand,
    // so no hook is set here.
    decltype(osSetMessageBoxHook(nullptr)) saved_box;
};

TEST(RowsMove, WithinThePrimaryBuffer)
{
    struct Case {
        // All three are 1-based, and before names a row in the order as it was before the range
        // left.
        long first, last, before;
        long result;
        const char* order;
    };
    // With 1..2 before 5, rows 1 and 2 leave 345 and land in front of row 5, giving 34125. With
    // 2..3 before 99, the target is cut to one past the last row, giving 14523.
    const Case cases[] = {
        {3, 5, 4, 0, "12345"},        /* into its own range: nothing */
        {1, 2, 5, 0, "34125"},        /* down */
        {4, 5, 1, 0, "45123"},        /* up */
        {2, 3, 99, 0, "14523"},       /* before cut to the end */
        {4, 99, 1, 0, "45123"},       /* last cut to the count */
        {0, 2, 1, -5, "12345"},       /* first below 1 */
        {4, 2, 1, -5, "12345"},       /* first above last */
        {6, 9, 1, -5, "12345"},       /* a range beyond the rows */
        {1, 2, 0, -5, "12345"},       /* before below 1 */
    };
    for (const Case& c : cases) {
        // A fresh grid for each case, so every expected order starts from 12345.
        Grid g;
        int32_t counter = g.inst->definition->change_counter;
        EXPECT_EQ(rfRowsMoveWorker(g.inst, c.first, c.last, RF_PRIMARY, g.inst, c.before, RF_PRIMARY, 1), c.result)
            << c.first << ".." << c.last << " before " << c.before;
        EXPECT_EQ(g.keys(), c.order) << c.first << ".." << c.last << " before " << c.before;
        // The counter goes up once for a changed order, whatever the number of rows. A move into
        // its own range returns 0 like a success but leaves the counter alone, as the refused ones
        // do.
        EXPECT_EQ(g.inst->definition->change_counter - counter, std::string(c.order) != "12345" ? 1 : 0);
    }
}

TEST(RowsMove, IntoAndOutOfTheDeleteBufferMarksTheRows)
{
    Grid g;
    ASSERT_EQ(rfRowsMoveWorker(g.inst, 2, 3, RF_PRIMARY, g.inst, 1, RF_DELETE, 0), 0) << "mode 0 moves";
    EXPECT_EQ(g.keys(), "145");
    EXPECT_EQ(g.keys(RF_DELETE), "23");
    EXPECT_TRUE(g.status(RF_DELETE, 0) & RF_ROWF_DELETED);
    EXPECT_TRUE(g.status(RF_DELETE, 1) & RF_ROWF_DELETED);
    EXPECT_FALSE(g.status(RF_DELETE, 0) & RF_ROWF_NEW) << "moved rows keep their status";
    // The filter buffer is empty, so before 2 lies past its end and the row lands in slot 0.
    ASSERT_EQ(rfRowsMoveWorker(g.inst, 1, 1, RF_DELETE, g.inst, 2, RF_FILTER, 1), 0);
    EXPECT_FALSE(g.status(RF_FILTER, 0) & RF_ROWF_DELETED) << "out of the delete buffer";
    ASSERT_EQ(rfRowsMoveWorker(g.inst, 1, 1, RF_FILTER, g.inst, 1, RF_PRIMARY, 1), 0);
    EXPECT_EQ(g.keys(), "2145");
    EXPECT_EQ(g.buffer(RF_DELETE).count, 1);
    EXPECT_EQ(g.buffer(RF_FILTER).count, 0);
    EXPECT_EQ(g.buffer(RF_FILTER).rows[0], nullptr) << "freed slots are zeroed";
    // Three moves have succeeded, and a move between two buffers of one grid counts once, not once
    // for each buffer.
    EXPECT_EQ(g.inst->definition->change_counter, 3);
    EXPECT_EQ(rfRowsMoveWorker(g.inst, 1, 1, 3, g.inst, 1, RF_PRIMARY, 1), -5) << "bad buffer";
    EXPECT_EQ(rfRowsMoveWorker(g.inst, 1, 1, RF_PRIMARY, g.inst, 1, -1, 1), -5) << "bad target buffer";
}

TEST(RowsMove, SameGridCopyMakesNewRows)
{
    Grid g;
    // The target is the start of the copied range itself. The copies go in front, giving 12
    // followed by 12345.
    ASSERT_EQ(rfRowsMoveWorker(g.inst, 1, 2, RF_PRIMARY, g.inst, 1, RF_PRIMARY, 2), 0);
    EXPECT_EQ(g.keys(), "1212345");
    EXPECT_EQ(g.status(RF_PRIMARY, 0), RF_ROWF_NEW | RF_ROWF_MODIFIED);
    EXPECT_EQ(g.status(RF_PRIMARY, 2) & RF_ROWF_NEW, 0) << "the originals stay as they were";
    // Different pointers show that a copy is a row of its own and not a second reference to the
    // original.
    EXPECT_NE(g.buffer(RF_PRIMARY).rows[0], g.buffer(RF_PRIMARY).rows[2]);
}

TEST(RowsMove, BetweenTwoGrids)
{
    Grid source, target(syntax("char(10)", "\"a\" 10 null"));
    // The target has one row, so before 2 appends.
    ASSERT_EQ(rfRowsMove(source.w, 2, 3, RF_PRIMARY, target.w, 2, RF_PRIMARY, 2), 0);
    EXPECT_EQ(target.keys(), "a23");
    EXPECT_EQ(source.keys(), "12345") << "a copy leaves the source";
    EXPECT_EQ(target.status(RF_PRIMARY, 1), RF_ROWF_NEW | RF_ROWF_MODIFIED) << "an update inserts them";
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(target.buffer(RF_PRIMARY).rows[2]->items[2]), 3);
    EXPECT_EQ(rfOpModifiedCount(target.inst), 2);

    ASSERT_EQ(rfRowsMove(source.w, 4, 5, RF_PRIMARY, target.w, 1, RF_DELETE, 1), 0);
    EXPECT_EQ(source.keys(), "123") << "a move takes them out of the source";
    EXPECT_EQ(source.buffer(RF_PRIMARY).rows[3], nullptr);
    EXPECT_EQ(target.keys(RF_DELETE), "45");
    // Unlike a move within one grid, a move into another grid marks the rows new and modified, and
    // the delete buffer adds its own mark on top.
    EXPECT_EQ(target.status(RF_DELETE, 0), RF_ROWF_NEW | RF_ROWF_MODIFIED | RF_ROWF_DELETED)
        << "new rows in the delete buffer are not deleted from the database";
    // One copy and one move make 2 on both sides: the copy counts for the source too, although its
    // rows stay as they were.
    EXPECT_EQ(source.inst->definition->change_counter, 2);
    EXPECT_EQ(target.inst->definition->change_counter, 2);

    // Each of these targets differs from the source in one respect: the number of columns, the
    // type of k, or the type of d. Only the last difference is accepted.
    Grid narrow("release 9;\ntable(column=(type=char(10) name=k) column=(type=long name=x))\ndata(\"n\" 1)\n");
    Grid numbered(syntax("number", "7 7 null"));
    Grid dated("release 9;\ntable(column=(type=char(10) name=k) column=(type=long name=x) column=(type=date name=d))\n"
               "data(\"q\" 1 null)\n");
    EXPECT_EQ(rfRowsMove(source.w, 1, 1, RF_PRIMARY, narrow.w, 1, RF_PRIMARY, 2), -2) << "another column count";
    EXPECT_EQ(rfRowsMove(source.w, 1, 1, RF_PRIMARY, numbered.w, 1, RF_PRIMARY, 2), -5) << "char against number";
    EXPECT_EQ(rfRowsMove(source.w, 1, 1, RF_PRIMARY, dated.w, 1, RF_PRIMARY, 2), 0) << "datetime against date";
    EXPECT_EQ(dated.keys(), "1q");
    // The desktop is a valid window without a grid, a different case from the null handle below.
    EXPECT_EQ(rfRowsMove(source.w, 1, 1, RF_PRIMARY, GetDesktopWindow(), 1, RF_PRIMARY, 2), -5) << "no grid";
    EXPECT_EQ(rfRowsMove(nullptr, 1, 1, RF_PRIMARY, target.w, 1, RF_PRIMARY, 2), -5);
}

TEST(RowsMove, CurrentRowsFollowTheirRows)
{
    struct Case {
        long first, last, before;
        int32_t current; /* 0-based, before the move */
        int32_t after;
    };
    /* rows leave 2..3 (0-based 1..2) and land after row 5 */
    const Case within[] = {
        {2, 3, 6, 0, 0}, /* before the range: stays */
        {2, 3, 6, 2, 0}, /* inside: just before the range */
        {2, 3, 6, 3, 1}, /* after: back by the range's size */
        {4, 5, 1, 1, 3}, /* after the insertion point: on by the range's size */
    };
    for (const Case& c : within) {
        Grid g;
        g.current() = c.current;
        ASSERT_EQ(rfRowsMoveWorker(g.inst, c.first, c.last, RF_PRIMARY, g.inst, c.before, RF_PRIMARY, 1), 0);
        EXPECT_EQ(g.current(), c.after) << c.first << ".." << c.last << " before " << c.before << " from " << c.current;
    }
    Grid source, target;
    source.current() = 4;
    target.current() = 2;
    // Two rows leave in front of the source's current row, so 4 becomes 2, and two arrive in front
    // of the target's, so 2 becomes 4.
    ASSERT_EQ(rfRowsMoveWorker(source.inst, 1, 2, RF_PRIMARY, target.inst, 1, RF_PRIMARY, 1), 0);
    EXPECT_EQ(source.current(), 2);
    EXPECT_EQ(target.current(), 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(target.buffer(RF_PRIMARY).rows[4]->items[1]), "3")
        << "the target's current row is the row it was";
}

TEST(RowsDiscard, RowsGoWithoutAnUpdateSeeingThem)
{
    Grid g;
    g.current() = 3;
    EXPECT_EQ(rfRowsDiscardWorker(g.inst, 2, 3, RF_PRIMARY), 0);
    EXPECT_EQ(g.keys(), "145");
    // Index 3 held row 4, which is at index 1 once rows 2 and 3 are gone.
    EXPECT_EQ(g.current(), 1) << "back by the two rows";
    EXPECT_EQ(g.buffer(RF_DELETE).count, 0) << "not kept for the update";
    EXPECT_EQ(g.inst->definition->change_counter, 1);
    // The rows are now 145, so 2..99 is cut to 2..3 and only the first row stays.
    EXPECT_EQ(rfRowsDiscard(g.w, 2, 99, RF_PRIMARY), 0) << "last cut to the count";
    EXPECT_EQ(g.keys(), "1");
    EXPECT_EQ(g.buffer(RF_PRIMARY).rows[1], nullptr);

    /* rows deleted first, then discarded from the delete buffer: nothing left to delete */
    Grid d;
    ASSERT_EQ(rfOpDeleteRow(d.inst, 1), 1);
    ASSERT_EQ(d.buffer(RF_DELETE).count, 1);
    EXPECT_EQ(rfRowsDiscard(d.w, 1, 1, RF_DELETE), 0);
    EXPECT_EQ(d.buffer(RF_DELETE).count, 0);
    // The earlier delete left four rows, so this empties the primary buffer, and the counts below
    // must all be 0.
    EXPECT_EQ(rfRowsDiscardWorker(d.inst, 1, 4, RF_PRIMARY), 0);
    EXPECT_EQ(rfOpRowCount(d.inst), 0);
    EXPECT_EQ(rfOpDeletedCount(d.inst), 0);
    EXPECT_EQ(rfOpModifiedCount(d.inst), 0);

    // By now g has one primary row and an empty filter buffer, so 1..1 of the filter buffer is
    // refused as a range beyond its rows.
    const long bad[][3] = {{0, 1, RF_PRIMARY}, {3, 2, RF_PRIMARY}, {1, 1, 3}, {1, 1, RF_FILTER}};
    for (const auto& b : bad)
        EXPECT_EQ(rfRowsDiscard(g.w, b[0], b[1], b[2]), -5) << b[0] << ".." << b[1] << " of " << b[2];
    EXPECT_EQ(rfRowsDiscard(GetDesktopWindow(), 1, 1, RF_PRIMARY), -5);
}

TEST(SetDetailHeight, FixesTheHeightOfTheRows)
{
    Grid g;
    // The records are fetched once, before any height is set, so the checks below rely on the
    // heights being changed in these same records.
    RF_LINE_RECORD* line[5];
    for (int i = 0; i < 5; ++i)
        line[i] = rfRowHeader(g.buffer(RF_PRIMARY).rows[i])->lines[0];
    ASSERT_EQ(rfSetDetailHeight(g.w, 2, 3, 30), 0);
    EXPECT_TRUE(g.inst->view_flags2 & 0x00800000u) << "some rows have their own height";
    EXPECT_TRUE(line[1]->flags & RF_LINEF_OWN_HEIGHT);
    EXPECT_EQ(line[1]->own_height, 30);
    EXPECT_EQ(line[2]->height, 30) << "pixels: the device height is the height";
    EXPECT_FALSE(line[0]->flags & RF_LINEF_OWN_HEIGHT);
    EXPECT_FALSE(line[3]->flags & RF_LINEF_OWN_HEIGHT);
    // Has to be checked before the next call, which gives this row a height of its own.
    EXPECT_EQ(line[3]->height, 20);

    ASSERT_EQ(rfSetDetailHeight(g.w, 4, 99, -5), 0) << "last cut to the count";
    EXPECT_EQ(line[4]->height, 0) << "a negative height becomes 0";
    EXPECT_EQ(line[4]->own_height, 0);
    // The flag, not the value, tells that a row has its own height, since 0 is a valid one.
    EXPECT_TRUE(line[4]->flags & RF_LINEF_OWN_HEIGHT);

    const long bad[][2] = {{0, 1}, {6, 6}, {3, 2}, {1, 0}};
    for (const auto& b : bad)
        EXPECT_EQ(rfSetDetailHeight(g.w, b[0], b[1], 10), -5) << b[0] << ".." << b[1];
    Grid automatic("release 9;\nrowframe(units=1)\ndetail(height=20 height.autosize=yes)\n"
                   "table(column=(type=char(10) name=k))\ndata(\"a\")\n");
    EXPECT_EQ(rfSetDetailHeight(automatic.w, 1, 1, 10), -5) << "the band sizes itself";
}

} // namespace
