/* The exported C entries that take a grid window: each answers its no-grid value, written here from
 * the entry descriptions, for a window that is no grid, for a grid window already destroyed and
 * for no window; and the entries this folder works itself on a grid window. */
#include <gtest/gtest.h>
#include <string>
#include "grid/data/data.h"
#include "tests/grid_data/grid_test_window.h"

namespace {

/* Calls an entry with the window and every other argument zero. */
template <class R, class... A>
long long callWithZeros(R(QWAPI* entry)(HWND, A...), HWND window)
{
    // Each argument after the window is value-initialized, so pointers become null and numbers 0.
    // The cast by way of intptr_t brings pointer and number results to one type: a null pointer
    // becomes 0 and a long -5 stays -5.
    return (long long)(intptr_t)entry(window, A{}...);
}

// One row of the table: the entry's name for the failure message, a call that needs only a window,
// and the expected answer.
struct NoGrid {
    const char* name;
    long long (*call)(HWND);
    long long answer;
};

// The lambda captures nothing and so converts to a plain function pointer, which lets entries with
// different signatures share one table. The name is taken from the argument itself and cannot
// drift from the entry called.
#define E(entry, answer) {#entry, [](HWND w) { return callWithZeros(entry, w); }, answer}
// The answer cannot be derived from what an entry returns: rfGetColumnNumber gives -5 and
// rfGetColumnType 0, though both return numbers. A new entry needs its own line with its own
// value.
const NoGrid kNoGrid[] = {
    E(rfClientToObject, -5), E(rfDragObjectCreate, -5), E(rfDragObjectDestroy, -5), E(rfExprDialog, -5),
    E(rfValidationExprDialog, -5), E(rfExprValidate, -5), E(rfFitColumn, -5), E(rfFindRequired, -5),
    E(rfRowsDiscard, -5), E(rfRowsMove, -5), E(rfSetDetailHeight, -5), E(rfStorageDump, -5),
    E(rfStyleChange, -5), E(rfDBCancel, -5), E(rfFind, -5), E(rfFindGroupChange, -5),
    E(rfGetBandUnderMouse, -5), E(rfGetRowColUnderPoint, 0), E(rfIsPointOutsideEditCol, 0),
    E(rfGetColumnFormat, 0), E(rfGetColumnFormatLength, 0), E(rfGetColumnNumber, -5), E(rfGetColumnType, 0),
    E(rfGetColumnValidation, 0), E(rfGetColumnValidationLength, 0), E(rfGetColumnValue, 0),
    E(rfGetColumnValueLength, 0), E(rfGetCurrentRowCol, 0), E(rfGetCurrentCol, 0), E(rfGetCurrentText, 0),
    E(rfGetCurrentTextLength, 0), E(rfGetDBdatabase, 0), E(rfGetDBdatabasepass, 0), E(rfGetDBlogid, 0),
    E(rfGetDBlogpass, 0), E(rfGetDBparm, 0), E(rfGetDBserver, 0), E(rfGetDBuserid, 0), E(rfGetDBvendor, 0),
    E(rfGetDBdatabaseLength, 0), E(rfGetDBdatabasepassLength, 0), E(rfGetDBlogidLength, 0),
    E(rfGetDBlogpassLength, 0), E(rfGetDBparmLength, 0), E(rfGetDBserverLength, 0), E(rfGetDBuseridLength, 0),
    E(rfGetDBvendorLength, 0), E(rfGetDBError, 0), E(rfGetDBErrorLength, 0), E(rfGetItemDateTime, 0),
    E(rfGetItemDecimal, 0), E(rfGetItemDouble, 0), E(rfGetItemString, 0), E(rfGetItemStringLong, 0),
    E(rfGetItemLength, 0), E(rfGetItemLengthLong, 0), E(rfGetItemStatus, 0), E(rfGetItemType, 0),
    E(rfGetNextModifiedRow, 0), E(rfGetObjectUnderMouse, -5), E(rfGetProgram, 0), E(rfGroupCalc, 0),
    E(rfOleActivateItem, 0), E(rfPosition, 0), E(rfResetColumnValues, -5), E(rfResetTrans, -5),
    E(rfRetrieve, -5), E(rfSetColumnFormat, 0), E(rfSetColumnValidation, 0), E(rfSetColumnValue, 0),
    E(rfSetCurrentRowCol, -5), E(rfSetCurrentText, 0), E(rfSetDBdatabase, 0), E(rfSetDBdatabasepass, 0),
    E(rfSetDBlogid, 0), E(rfSetDBlogpass, 0), E(rfSetDBparm, 0), E(rfSetDBserver, 0), E(rfSetDBuserid, 0),
    E(rfSetDBvendor, 0), E(rfSetEventFlags, -5), E(rfSetItemDateTime, 0), E(rfSetItemDecimal, 0),
    E(rfSetItemDouble, 0), E(rfSetItemLong, 0), E(rfSetItemReal, 0), E(rfSetItemString, 0),
    E(rfSetItemULong, 0), E(rfSetItemStatus, 0), E(rfSetWebLoadCallback, -5), E(rfSetRC, -5),
    E(rfSetTrans, 0), E(rfSQLGetSyntax, 0), E(rfSQLSetSyntax, 0), E(rfUpdateSQLGetQ, 0),
    E(rfUpdateSQLGetRow, 0), E(rfGetNotifyArgs, 0), E(rfSendMessage, 0), E(rfGetMessageText, 0),
    E(rfGetExceedPageMessage, 0),
};
#undef E

// Owns a compiled grid of four columns and the window showing it. The column types are chosen for
// the type test: text, timestamp, blob and decimal.
struct GridWindow {
    GridWindow()
    {
        char error[RF_COMPILE_ERROR_SIZE];
        inst = rfCompile("release 9;\ntable(column=(type=char(10) name=a) column=(type=timestamp name=t)"
                         " column=(type=blob name=b) column=(type=decimal(2) name=d))\n",
                         error, nullptr, 0);
        // A fatal assertion returns from the function and cannot be used in a constructor, so a
        // failed compile is only recorded here.
        EXPECT_TRUE(inst) << error;
        window = qwt::makeGridTestWindow(inst, nullptr, WS_OVERLAPPED, 0);
    }
    // Copes with a test that has already destroyed the window, and frees the instance only while
    // it is still known as one. The window handle is cleared first, so that rfFree does not work
    // on a window that is gone.
    ~GridWindow()
    {
        if (IsWindow(window))
            DestroyWindow(window);
        if (rfIsInstance(inst)) {
            inst->hwnd = nullptr;
            rfFree(inst);
        }
    }
    RF_INSTANCE* inst;
    HWND window;
};

TEST(CEntries, EveryEntryAnswersItsNoGridValue)
{
    // A real window of a system class: the handle is valid, but no grid belongs to it.
    HWND plain = CreateWindowA("STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND destroyed;
    {
        GridWindow grid;
        // The handle is copied out because it must outlast the GridWindow. The instance is still
        // used after DestroyWindow, so this relies on the window not taking it along.
        destroyed = grid.window;
        DestroyWindow(grid.window);
        grid.inst->hwnd = nullptr;
    }
    // Runs the whole table against each of the three windows, and a failure names the entry.
    for (HWND w : {plain, destroyed, static_cast<HWND>(nullptr)})
        for (const NoGrid& e : kNoGrid)
            EXPECT_EQ(e.call(w), e.answer) << e.name;
    DestroyWindow(plain);
}

TEST(CEntries, ColumnNumbersAndTypesOnAGridWindow)
{
    GridWindow grid;
    struct {
        const char* name;
        long column;
    } names[] = {{"a", 1}, {"T", 2}, {"#4", 4}, {"#5", 0}, {"d\textra", 4}, {"nosuch", 0}};
    // The cases show the rules: names match without regard to case, "#4" picks a column by number,
    // a tab ends the name, and an unknown name or a number past the fourth column gives 0. A null
    // name gives -5, the same as no grid.
    for (auto n : names)
        EXPECT_EQ(rfGetColumnNumber(grid.window, n.name), n.column) << n.name;
    EXPECT_EQ(rfGetColumnNumber(grid.window, nullptr), -5);
    struct {
        short column;
        long type;
    } types[] = {{1, 1}, {2, 1}, {3, -5}, {4, 10}, {5, -2}, {0, -2}};
    // Numbers outside 1 to 4 give -2. The -5 for column 3 is the answer for a blob and cannot be
    // confused with a missing grid, which is 0 for this entry.
    for (auto t : types)
        EXPECT_EQ(rfGetColumnType(grid.window, t.column), t.type) << t.column;
}

TEST(CEntries, MessageTextsOfAGridWindow)
{
    GridWindow grid;
    // no error being raised: an empty text
    const char* none = rfGetMessageText(grid.window);
    // With a grid the answer is an empty text, while a window without one gives null.
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none, "");
    char raised[] = "Item is invalid";
    grid.inst->error_text = raised;
    // Compares addresses, not characters: the entry hands out the instance's own pointer, which is
    // good only as long as error_text is.
    EXPECT_EQ(rfGetMessageText(grid.window), raised);
    // raised is a local declared after the grid and goes away before it, so the pointer must not
    // stay in the instance.
    grid.inst->error_text = nullptr;
    // the exceeded page: only once the layout found it, in the caller's storage
    qwstg_context* stg = qwstg_begin(0);
    ASSERT_NE(stg, nullptr);
    // Storage alone is not enough: null comes back until the exceeded mark is set, and also when
    // the mark is set but no storage is given.
    EXPECT_EQ(rfGetExceedPageMessage(grid.window, stg, nullptr), nullptr);
    grid.inst->bands_exceed_page = 1;
    char* text = rfGetExceedPageMessage(grid.window, stg, nullptr);
    EXPECT_STREQ(text, "Height of bands exceeds page, increase paper size");
    EXPECT_EQ(rfGetExceedPageMessage(grid.window, nullptr, nullptr), nullptr);
    // Ends the storage that holds text, so this has to come after its last use.
    qwstg_end(stg);
}

} // namespace

TEST(CEntries, AGridKeepsTheWebLoadCallbackItIsGiven)
{
    GridWindow grid;
    // Only the address of marker matters; the test checks that the very same pointer is kept.
    int marker = 0;
    EXPECT_EQ(rfSetWebLoadCallback(grid.window, &marker), 0);
    EXPECT_EQ(grid.inst->web_load_callback, &marker);
    // Null is accepted and removes the callback, again answering 0, where a window without a grid
    // gives -5.
    EXPECT_EQ(rfSetWebLoadCallback(grid.window, nullptr), 0);
    EXPECT_EQ(grid.inst->web_load_callback, nullptr);
}
