/* Item values of a grid window through the exported item entries: the conversions of the typed
 * setters and getters, lengths, texts and codes, item and row status, the next modified row, the
 * computed-field and formatted item texts, and InsertRow with the columns' initial values. Values
 * are written by hand from the entry descriptions. */
#include <gtest/gtest.h>
#include <atomic>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <thread>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "grid/data/item_text.h"
#include "grid/expr/eval/eval.h"
#include "values/values.h"
#include "tests/grid_data/grid_test_window.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

/* Columns: 1 char(5) a, 2 long b, 3 ulong c, 4 date d, 5 decimal(2) e, 6 number f, 7 char(10) g,
 * 8 datetime h, 9 time i, 10 real j, 11 blob k, 12 timestamp t; computed fields 1001 (number) and
 * 1002 (string). Three rows. */
const char kSyntax[] =
    "release 9;\ndetail(height=80)\n"
    "table(column=(type=char(5) name=a initial=\"spaces\") column=(type=long name=b)"
    " column=(type=ulong name=c) column=(type=date name=d initial=\"today\") column=(type=decimal(2) name=e initial=\"1.005\")"
    " column=(type=number name=f initial=\"Fill With Spaces\") column=(type=char(10) name=g initial=\"today\")"
    " column=(type=datetime name=h) column=(type=time name=i initial=\"Set To Today\") column=(type=real name=j)"
    " column=(type=blob name=k) column=(type=timestamp name=t) update=\"t\")\n"
    "column(band=detail id=1 name=a x=1 y=1 width=50 height=20 tabsequence=10 format=\"@@@-@@\")\n"
    "column(band=detail id=2 name=b x=60 y=1 width=50 height=20 tabsequence=20)\n"
    "compute(band=detail expression=\"b * 2\" name=twice x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n"
    "compute(band=detail expression=\"a + 'x'\" name=ax x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n"
    "data(\"abcde\" 1 1 2024-01-02 1.5 1 \"g1\" 2024-01-02 10:00:00 10:00:00 1 \"t1\""
    " \"r2\" 2 2 2024-01-02 2.5 2 \"g2\" 2024-01-02 10:00:00 10:00:00 2 \"t2\""
    " \"r3\" 3 3 2024-01-02 3.5 3 \"g3\" 2024-01-02 10:00:00 10:00:00 3 \"t3\")\n";

struct Window : qwt::CompiledGridWindow {
    Window() : CompiledGridWindow(kSyntax) {}
    int32_t rows() const { return inst->definition->buffers[RF_PRIMARY].count; }
    std::string text(long row, short column, long buffer = 0, long original = 0) const
    {
        char out[64] = {};
        long r = rfGetItemStringLong(w, row, column, out, sizeof out - 1, buffer, original);
        return r == 0 ? out : "<" + std::to_string(r) + ">";
    }
    /* row 2's item (its kept original with original 1) as a double, or the getter's code */
    double row2(short column, long original) const
    {
        double d = -1;
        long r = rfGetItemDouble(w, 2, column, &d, 0, original);
        return r == 0 ? d : r;
    }
    double number(long row, short column) const
    {
        double d = -999;
        EXPECT_EQ(rfGetItemDouble(w, row, column, &d, 0, 0), 0) << row << "," << column;
        return d;
    }
};

TEST(ItemAccess, SettersConvertExactlyToTheColumnType)
{
    Window g;
    ASSERT_EQ(g.rows(), 3);
    const double d29 = 2.9, dm29 = -2.9, d1005 = 1.005;
    const float f15 = 1.5f;
    const long lm1 = -1;
    const unsigned long umax = 0xFFFFFFFFul;
    /* the double setter truncates toward zero into long and ulong; the getter widens */
    EXPECT_EQ(rfSetItemDouble(g.w, 1, 2, &d29), 0);
    EXPECT_EQ(g.number(1, 2), 2.0);
    EXPECT_EQ(rfSetItemDouble(g.w, 1, 2, &dm29), 0);
    EXPECT_EQ(g.number(1, 2), -2.0);
    EXPECT_EQ(rfSetItemLong(g.w, 2, 2, &lm1), 0);
    EXPECT_EQ(g.number(2, 2), -1.0);
    EXPECT_EQ(rfSetItemULong(g.w, 1, 3, &umax), 0);
    EXPECT_EQ(g.number(1, 3), 4294967295.0);
    EXPECT_EQ(rfSetItemReal(g.w, 1, 10, &f15), 0);
    EXPECT_EQ(g.number(1, 10), 1.5);
    /* a decimal of scale 2: the decimal setter rounds, the double setter does not */
    PSH_DEC dec{}, back{};
    ConvAsciiToDecimal(&dec, "1.005");
    EXPECT_EQ(rfSetItemDecimal(g.w, 1, 5, &dec), 0);
    EXPECT_EQ(rfGetItemDecimal(g.w, 1, 5, &back, 0, 0), 0);
    char digits[40];
    ConvDecimalToAscii(digits, &back);
    EXPECT_STREQ(digits, "1.01");
    EXPECT_EQ(rfSetItemDouble(g.w, 2, 5, &d1005), 0);
    EXPECT_EQ(rfGetItemDecimal(g.w, 2, 5, &back, 0, 0), 0);
    ConvDecimalToAscii(digits, &back);
    EXPECT_STRNE(digits, "1.01");
    /* the date/time setter normalises by column type */
    PSH_TIME at{};
    shdtBuildTime(&at, 2024, 3, 4, 13, 14, 15, 16);
    PSH_TIME got{};
    EXPECT_EQ(rfSetItemDateTime(g.w, 1, 4, &at), 0);
    EXPECT_EQ(rfGetItemDateTime(g.w, 1, 4, &got, 0, 0), 0);
    EXPECT_EQ(got.hour, PSH_TIME_NO_TIME);
    EXPECT_EQ(got.day, 4);
    EXPECT_EQ(rfSetItemDateTime(g.w, 1, 9, &at), 0);
    EXPECT_EQ(rfGetItemDateTime(g.w, 1, 9, &got, 0, 0), 0);
    EXPECT_EQ(got.year, PSH_TIME_NO_DATE);
    EXPECT_EQ(got.minute, 14);
    /* a null pointer sets null */
    EXPECT_EQ(rfSetItemDouble(g.w, 3, 6, nullptr), 0);
    double d = 7;
    EXPECT_EQ(rfGetItemDouble(g.w, 3, 6, &d, 0, 0), RF_E_NULL);
}

TEST(ItemAccess, CodesOfTheEntries)
{
    Window g;
    const double one = 1;
    const struct {
        const char* what;
        long got;
        long answer;
    } kCases[] = {
        {"string into a number column", rfSetItemString(g.w, 1, 6, "x"), RF_E_TYPE},
        {"double into a char column", rfSetItemDouble(g.w, 1, 1, &one), RF_E_TYPE},
        {"row 0", rfSetItemDouble(g.w, 0, 6, &one), RF_E_ROW},
        {"row beyond the count", rfSetItemDouble(g.w, 4, 6, &one), RF_E_ROW},
        {"column 13", rfSetItemDouble(g.w, 1, 13, &one), RF_E_COLUMN},
        {"computed fields are not set", rfSetItemDouble(g.w, 1, 1001, &one), RF_E_COLUMN},
        {"buffer 3", rfGetItemLength(g.w, 1, 1, 3, 0), RF_E_NO_GRID},
        {"delete buffer is empty", rfGetItemLength(g.w, 1, 1, 1, 0), RF_E_ROW},
        {"length of a char", rfGetItemLength(g.w, 1, 1, 0, 0), 5},
        {"length of a number", rfGetItemLengthLong(g.w, 1, 6, 0, 0), 8},
        {"length of a blob", rfGetItemLength(g.w, 1, 11, 0, 0), RF_E_COLUMN},
        {"type of a timestamp", rfGetItemType(g.w, 12), RF_COLTYPE_TIMESTAMP},
        {"type of a computed number", rfGetItemType(g.w, 1001), RF_COLTYPE_NUMBER},
        {"type of a computed string", rfGetItemType(g.w, 1002), RF_COLTYPE_CHAR},
        {"no such computed field", rfGetItemType(g.w, 1003), RF_E_COLUMN},
        {"column type of a timestamp", rfGetColumnType(g.w, 12), RF_COLTYPE_CHAR},
        {"column type of a blob", rfGetColumnType(g.w, 11), RF_E_NO_GRID},
        {"computed field by name", rfGetColumnNumber(g.w, "ax"), 1002},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.got, c.answer) << c.what;
    /* null items: a number's length is its size, a char's is -6 */
    EXPECT_EQ(rfSetItemDouble(g.w, 1, 6, nullptr), 0);
    EXPECT_EQ(rfGetItemLength(g.w, 1, 6, 0, 0), 8);
    EXPECT_EQ(rfSetItemString(g.w, 1, 1, nullptr), 0);
    EXPECT_EQ(rfGetItemLength(g.w, 1, 1, 0, 0), RF_E_NULL);
    /* a null text is still a text: a time item keeps its value; the time setter makes it null */
    PSH_TIME t{};
    EXPECT_EQ(rfSetItemStringWorker(g.inst, 1, 9, nullptr), RF_E_TYPE);
    EXPECT_EQ(rfGetItemDateTime(g.w, 1, 9, &t, 0, 0), 0);
    EXPECT_EQ(t.hour, 10);
    EXPECT_EQ(rfSetItemDateTimeWorker(g.inst, 1, 9, nullptr), 0);
    EXPECT_EQ(rfGetItemDateTime(g.w, 1, 9, &t, 0, 0), RF_E_NULL);
    char out[8] = "zzzzzzz";
    EXPECT_EQ(rfGetItemString(g.w, 1, 1, out, 7, 0, 0), RF_E_NULL);
    EXPECT_EQ(out[0], 0);
}

TEST(ItemAccess, TextCopiesNeverPassTheLength)
{
    Window g;
    char out[16];
    memset(out, 'z', sizeof out);
    /* a 16-bit length of 0x8000 is negative: refused, nothing written */
    EXPECT_EQ(rfGetItemString(g.w, 1, 1, out, static_cast<short>(0x8000), 0, 0), RF_E_NO_GRID);
    EXPECT_EQ(out[0], 'z');
    /* strncpy: three bytes of "abcde", unterminated; the rest of the buffer untouched */
    EXPECT_EQ(rfGetItemString(g.w, 1, 1, out, 3, 0, 0), 0);
    EXPECT_EQ(std::string(out, 4), "abcz");
    EXPECT_EQ(g.text(1, 2), "1");
    EXPECT_EQ(g.text(1, 12), "t1");
}

TEST(ItemAccess, StatusOfItemsAndRowsAndTheNextModifiedRow)
{
    Window g;
    const double five = 5;
    EXPECT_EQ(rfGetItemStatus(g.w, 2, 0, 0), RF_NOT_MODIFIED);
    EXPECT_EQ(rfGetNextModifiedRow(g.w, 0, 0), 0);
    EXPECT_EQ(rfSetItemDouble(g.w, 2, 6, &five), 0);
    EXPECT_EQ(rfGetItemStatus(g.w, 2, 0, 0), RF_DATA_MODIFIED);
    EXPECT_EQ(rfGetItemStatus(g.w, 2, 6, 0), 1);
    EXPECT_EQ(rfGetItemStatus(g.w, 2, 2, 0), 0);
    /* the kept original reads with the original flag */
    double d = 0;
    EXPECT_EQ(rfGetItemDouble(g.w, 2, 6, &d, 0, 1), 0);
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(rfGetNextModifiedRow(g.w, 0, 0), 2);
    EXPECT_EQ(rfGetNextModifiedRow(g.w, 2, 0), 0);
    EXPECT_EQ(rfGetNextModifiedRow(g.w, -1, 0), RF_E_NO_GRID);
    /* item status 1 keeps the current value as the original */
    EXPECT_EQ(rfSetItemStatus(g.w, 1, 2, 0, 1), 0);
    EXPECT_EQ(rfGetItemStatus(g.w, 1, 2, 0), 1);
    EXPECT_EQ(rfGetItemStatus(g.w, 1, 0, 0), RF_DATA_MODIFIED);
    /* item status 0 drops it; the last one drops the modified bit */
    EXPECT_EQ(rfSetItemStatus(g.w, 1, 2, 0, 0), 0);
    EXPECT_EQ(rfGetItemStatus(g.w, 1, 0, 0), RF_NOT_MODIFIED);
    EXPECT_EQ(rfSetItemStatus(g.w, 1, 0, 0, 4), RF_E_NO_GRID);
    /* a new row that was edited is new-modified; row status 0 leaves it new */
    EXPECT_EQ(rfSendMessage(g.w, 0x520, 0, 0), 4);
    EXPECT_EQ(rfGetItemStatus(g.w, 4, 0, 0), RF_NEW);
    EXPECT_EQ(rfSetItemDouble(g.w, 4, 6, &five), 0);
    EXPECT_EQ(rfGetItemStatus(g.w, 4, 0, 0), RF_NEW_MODIFIED);
    EXPECT_EQ(rfGetItemStatus(g.w, 4, 6, 0), 1);
    EXPECT_EQ(rfSetItemStatus(g.w, 4, 0, 0, 0), 0);
    EXPECT_EQ(rfGetItemStatus(g.w, 4, 0, 0), RF_NEW);
}

/* A fixed-size item changed again is written where it lies; the first change of a retrieved row
 * still keeps the retrieved value as the original, through later changes and nulls, and a row put
 * back to not modified keeps the value of that moment at its next change. */
TEST(ItemAccess, LaterChangesOfFixedSizeItemsKeepTheFirstOriginal)
{
    Window g;
    const struct {
        short column;
        double retrieved; /* row 2 of the data */
    } kNumbers[] = {{2, 2}, {3, 2}, {5, 2.5}, {6, 2}, {10, 2}};
    auto current = [&](short column) { return g.row2(column, 0); };
    auto original = [&](short column) { return g.row2(column, 1); };
    for (const auto& c : kNumbers) {
        SCOPED_TRACE(c.column);
        const double seven = 7, nine = 9, eleven = 11;
        EXPECT_EQ(rfSetItemDouble(g.w, 2, c.column, &seven), 0);
        EXPECT_EQ(rfSetItemDouble(g.w, 2, c.column, &nine), 0);
        EXPECT_EQ(current(c.column), 9.0);
        EXPECT_EQ(original(c.column), c.retrieved);
        EXPECT_EQ(rfSetItemDouble(g.w, 2, c.column, nullptr), 0);
        EXPECT_EQ(current(c.column), RF_E_NULL);
        EXPECT_EQ(rfSetItemDouble(g.w, 2, c.column, &seven), 0);
        EXPECT_EQ(current(c.column), 7.0);
        EXPECT_EQ(original(c.column), c.retrieved);
        EXPECT_EQ(rfGetItemStatus(g.w, 2, c.column, 0), 1);
        EXPECT_EQ(rfGetItemStatus(g.w, 2, 0, 0), RF_DATA_MODIFIED);
        /* not modified again: the value of now is the next original */
        EXPECT_EQ(rfSetItemStatus(g.w, 2, 0, 0, RF_NOT_MODIFIED), 0);
        EXPECT_EQ(rfGetItemStatus(g.w, 2, c.column, 0), 0);
        EXPECT_EQ(rfSetItemDouble(g.w, 2, c.column, &eleven), 0);
        EXPECT_EQ(rfSetItemDouble(g.w, 2, c.column, &nine), 0);
        EXPECT_EQ(current(c.column), 9.0);
        EXPECT_EQ(original(c.column), 7.0);
        EXPECT_EQ(rfSetItemStatus(g.w, 2, 0, 0, RF_NOT_MODIFIED), 0);
    }
    /* the other rows' items are their own */
    EXPECT_EQ(g.number(1, 2), 1.0);
    EXPECT_EQ(g.number(3, 2), 3.0);

    /* the date kinds: 2024-01-02 10:00:00 retrieved */
    PSH_TIME first{}, second{};
    shdtBuildTime(&first, 2025, 5, 6, 7, 8, 9, 0);
    shdtBuildTime(&second, 2026, 7, 8, 9, 10, 11, 0);
    for (short column : {4, 8, 9}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(rfSetItemDateTime(g.w, 2, column, &first), 0);
        EXPECT_EQ(rfSetItemDateTime(g.w, 2, column, &second), 0);
        PSH_TIME now{}, kept{};
        EXPECT_EQ(rfGetItemDateTime(g.w, 2, column, &now, 0, 0), 0);
        EXPECT_EQ(rfGetItemDateTime(g.w, 2, column, &kept, 0, 1), 0);
        if (column == 9) { /* a time */
            EXPECT_EQ(now.hour, 9);
            EXPECT_EQ(now.minute, 10);
            EXPECT_EQ(kept.hour, 10);
            EXPECT_EQ(kept.minute, 0);
        } else {
            EXPECT_EQ(now.year + PSH_TIME_YEAR_BASE, 2026);
            EXPECT_EQ(now.day, 8);
            EXPECT_EQ(kept.year + PSH_TIME_YEAR_BASE, 2024);
            EXPECT_EQ(kept.day, 2);
        }
    }

    /* a new row keeps no original however often it changes */
    EXPECT_EQ(rfSendMessage(g.w, 0x520, 0, 0), 4);
    const long five = 5, six = 6;
    EXPECT_EQ(rfSetItemLong(g.w, 4, 2, &five), 0);
    EXPECT_EQ(rfSetItemLong(g.w, 4, 2, &six), 0);
    EXPECT_EQ(g.number(4, 2), 6.0);
    EXPECT_EQ(rfGetItemStatus(g.w, 4, 0, 0), RF_NEW_MODIFIED);
    double d = 0;
    EXPECT_EQ(rfGetItemDouble(g.w, 4, 2, &d, 0, 1), 0);
    EXPECT_EQ(d, 6.0) << "a new row's original is its current value";
}

/* SetItem of a long or ulong into a long or ulong column changed again writes over the value; the
 * original kept stays through it, and once it is dropped (the item's status, the row's status,
 * the update's reset) the value of that moment is kept at the next change, for one column and for
 * the last of the row. The 32 bits are stored as given; the errors, a null and the other column
 * types take the setters' answers; disk storage too. */
TEST(ItemAccess, LongsChangedAgainKeepTheOriginalUntilItIsDropped)
{
    Window g;
    auto current = [&](short column) { return g.row2(column, 0); };
    auto original = [&](short column) { return g.row2(column, 1); };
    const long seven = 7, nine = 9, minus5 = -5;
    const unsigned long all = 0xFFFFFFFFul;
    /* b (long) first: dropping its original drops the row's last; c (ulong) drops one of two */
    for (short column : {2, 3}) {
        SCOPED_TRACE(column);
        const bool is_long = column == 2;
        EXPECT_EQ(rfSetItemLong(g.w, 2, column, &seven), 0);
        EXPECT_EQ(rfSetItemLong(g.w, 2, column, &nine), 0);
        EXPECT_EQ(rfSetItemLong(g.w, 2, column, &minus5), 0);
        EXPECT_EQ(current(column), is_long ? -5.0 : 4294967291.0);
        EXPECT_EQ(rfSetItemULong(g.w, 2, column, &all), 0);
        EXPECT_EQ(current(column), is_long ? -1.0 : 4294967295.0);
        EXPECT_EQ(original(column), 2.0);
        EXPECT_EQ(rfGetItemStatus(g.w, 2, column, 0), 1);
        EXPECT_EQ(rfSetItemStatus(g.w, 2, column, 0, 0), 0);
        EXPECT_EQ(rfGetItemStatus(g.w, 2, column, 0), 0);
        EXPECT_EQ(rfSetItemLong(g.w, 2, column, &seven), 0);
        EXPECT_EQ(rfSetItemLong(g.w, 2, column, &nine), 0);
        EXPECT_EQ(rfSetItemLong(g.w, 2, column, &seven), 0);
        EXPECT_EQ(current(column), 7.0);
        EXPECT_EQ(original(column), is_long ? -1.0 : 4294967295.0);
        EXPECT_EQ(rfGetItemStatus(g.w, 2, column, 0), 1);
    }
    EXPECT_EQ(rfGetItemStatus(g.w, 2, 0, 0), RF_DATA_MODIFIED);

    /* every original of the row dropped at once: by its status, then by the update's reset */
    const struct {
        const char* how;
        long again;
    } kDrops[] = {{"row status", 9}, {"reset", 5}};
    double kept = 7;
    for (const auto& drop : kDrops) {
        SCOPED_TRACE(drop.how);
        if (drop.again == 9)
            EXPECT_EQ(rfSetItemStatus(g.w, 2, 0, 0, RF_NOT_MODIFIED), 0);
        else
            EXPECT_EQ(rfResetUpdateFlags(g.inst), 0);
        EXPECT_EQ(rfGetItemStatus(g.w, 2, 0, 0), RF_NOT_MODIFIED);
        for (short column : {2, 3}) {
            EXPECT_EQ(rfSetItemLong(g.w, 2, column, &minus5), 0);
            EXPECT_EQ(rfSetItemLong(g.w, 2, column, &drop.again), 0);
            EXPECT_EQ(rfSetItemLong(g.w, 2, column, &drop.again), 0);
            EXPECT_EQ(current(column), static_cast<double>(drop.again));
            EXPECT_EQ(original(column), kept) << column;
        }
        kept = static_cast<double>(drop.again);
    }

    /* the answers of the setters, with the values in place */
    const struct {
        long row;
        short column;
        const long* value;
        long answer;
        double read; /* row 2's item afterwards */
    } kCases[] = {
        {0, 2, &seven, RF_E_ROW, 5}, {4, 2, &seven, RF_E_ROW, 5},     {2, 0, &seven, RF_E_COLUMN, 5},
        {2, 13, &seven, RF_E_COLUMN, 5}, {2, 1, &seven, RF_E_TYPE, 5}, {2, 2, nullptr, 0, RF_E_NULL},
        {2, 2, &nine, 0, 9},             {2, 6, &minus5, 0, -5},         {2, 10, &minus5, 0, -5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        EXPECT_EQ(rfSetItemLong(g.w, c.row, c.column, c.value), c.answer);
        EXPECT_EQ(current(c.column >= 2 && c.column != 13 ? c.column : 2), c.read);
    }
    EXPECT_EQ(original(2), 9.0) << "the reset's value stays the original through a null";
    EXPECT_EQ(g.number(1, 2), 1.0);
    EXPECT_EQ(g.number(3, 2), 3.0);

    /* in disk storage */
    ASSERT_EQ(rfDiskStorageSetMode(g.inst, RF_STORAGE_DISK), 1);
    EXPECT_EQ(rfSetItemLong(g.w, 3, 2, &seven), 0);
    EXPECT_EQ(rfSetItemLong(g.w, 3, 2, &nine), 0);
    EXPECT_EQ(g.number(3, 2), 9.0);
    double d = 0;
    EXPECT_EQ(rfGetItemDouble(g.w, 3, 2, &d, 0, 1), 0);
    EXPECT_EQ(d, 3.0);
}

/* A long key column changed again marks the row's key changed; the other long does not. */
TEST(ItemAccess, ALongKeyChangedAgainMarksTheRowsKey)
{
    qwt::CompiledGridWindow g("release 9;\ndetail(height=20)\n"
                              "table(column=(type=long name=id key=yes) column=(type=long name=n) update=\"t\")\n"
                              "data(1 10 2 20)\n");
    const long five = 5, six = 6;
    auto keyChanged = [&](int32_t r) {
        return (rfRowHeader(g.inst->definition->buffers[RF_PRIMARY].rows[r])->status() & RF_ROWF_KEY_CHANGED) != 0;
    };
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(rfSetItemLong(g.w, 1, 2, n ? &six : &five), 0);
    EXPECT_FALSE(keyChanged(0));
    EXPECT_EQ(rfSetItemStatus(g.w, 1, 0, 0, RF_NOT_MODIFIED), 0);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(rfSetItemLong(g.w, 1, 1, n ? &six : &five), 0);
    EXPECT_TRUE(keyChanged(0));
    EXPECT_FALSE(keyChanged(1));
}

/* A windowless grid of a key column and another long, three retrieved rows and a new fourth one;
 * null (with the failure) where it could not be made. */
RF_INSTANCE* keyedRows()
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* g = rfCompile("release 9;\ntable(column=(type=long name=id key=yes) column=(type=long name=n) "
                               "update=\"t\")\ndata(1 10 2 20 3 30)\n",
                               error, nullptr, 0);
    EXPECT_TRUE(g) << error;
    if (g && (rfSetupInstance(g) != 1 || rfInsertRow(g, 0) != 4)) {
        ADD_FAILURE() << "the grid's rows were not made";
        rfFree(g);
        g = nullptr;
    }
    return g;
}

/* The marks a set leaves on its row, in a windowless grid whose later sets have nothing to do but
 * the store, set after set: a retrieved row is modified, and its key changed where the column is
 * the key; a new row is modified only, also one made new after it kept its originals; each set
 * counts one change. */
TEST(ItemAccess, SetsAgainMarkTheRowAsTheFirstSetDid)
{
    RF_INSTANCE* g = keyedRows();
    ASSERT_TRUE(g);
    const long five = 5;
    /* row 3 keeps the originals of both columns (its marks say so at the second set), then is made new */
    for (short column = 1; column <= 2; ++column)
        for (int n = 0; n < 2; ++n)
            ASSERT_EQ(rfSetItemLongWorker(g, 3, column, &five), 0);
    ASSERT_EQ(rfSetItemStatusWorker(g, 3, 0, 0, RF_NEW), 0);
    const struct {
        long row;
        short column;
        uint16_t status;
    } kCases[] = {{1, 2, RF_ROWF_MODIFIED},
                  {2, 1, RF_ROWF_MODIFIED | RF_ROWF_KEY_CHANGED},
                  {3, 1, RF_ROWF_NEW | RF_ROWF_MODIFIED},
                  {4, 1, RF_ROWF_NEW | RF_ROWF_MODIFIED},
                  {4, 2, RF_ROWF_NEW | RF_ROWF_MODIFIED}};
    for (const auto& c : kCases) {
        RF_ROW_HEADER* h = rfRowHeader(g->definition->buffers[RF_PRIMARY].rows[c.row - 1]);
        for (int n = 0; n < 4; ++n) {
            SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column << " set " << n);
            const int32_t changes = h->change_count();
            const long value = 100 * c.row + n;
            ASSERT_EQ(rfSetItemLongWorker(g, c.row, c.column, &value), 0);
            EXPECT_EQ(h->status() & (RF_ROWF_NEW | RF_ROWF_MODIFIED | RF_ROWF_KEY_CHANGED), c.status);
            EXPECT_EQ(h->change_count() - changes, 1);
            double d = 0;
            EXPECT_EQ(rfGetItemDoubleWorker(g, c.row, c.column, &d, RF_PRIMARY, 0), 0);
            EXPECT_EQ(d, value);
        }
        EXPECT_NE(g->quiet_definition, nullptr) << "the last sets had nothing to do but the store";
    }
    rfFree(g);
}

/* A set that finds its row without the marks it makes, the value in its place, marks it again:
 * a new row made not modified is modified; a retrieved row whose key kept its original, made new
 * and then modified (which drops its key's mark), has its key changed. Each set is made with the
 * grid's later sets having nothing to do but the store, after a set of another row. */
TEST(ItemAccess, SetsMarkARowAgainWhoseStatusLostTheMarks)
{
    const struct {
        const char* name;
        long row;
        short column;
        long statuses[2];
        uint16_t marks;
    } kCases[] = {
        {"a new row made not modified", 4, 2, {RF_NOT_MODIFIED, -1}, RF_ROWF_NEW | RF_ROWF_MODIFIED},
        {"a key made new, then modified", 2, 1, {RF_NEW, RF_DATA_MODIFIED}, RF_ROWF_MODIFIED | RF_ROWF_KEY_CHANGED},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RF_INSTANCE* g = keyedRows();
        ASSERT_TRUE(g);
        const long five = 5, six = 6;
        for (const long* v : {&five, &six})
            ASSERT_EQ(rfSetItemLongWorker(g, c.row, c.column, v), RF_OK);
        for (long status : c.statuses)
            if (status >= 0) {
                ASSERT_EQ(rfSetItemStatusWorker(g, c.row, 0, RF_PRIMARY, status), RF_OK);
            }
        RF_ROW_HEADER* h = rfRowHeader(g->definition->buffers[RF_PRIMARY].rows[c.row - 1]);
        ASSERT_NE(h->status() & c.marks, c.marks) << "the status took a mark away";
        for (const long* v : {&five, &six})
            ASSERT_EQ(rfSetItemLongWorker(g, 1, 2, v), RF_OK);
        ASSERT_NE(g->quiet_definition, nullptr);
        const int32_t changes = h->change_count();
        const long seven = 7;
        ASSERT_EQ(rfSetItemLongWorker(g, c.row, c.column, &seven), RF_OK);
        EXPECT_EQ(h->status() & (RF_ROWF_NEW | RF_ROWF_MODIFIED | RF_ROWF_KEY_CHANGED), c.marks);
        EXPECT_EQ(h->change_count() - changes, 1);
        double d = 0;
        EXPECT_EQ(rfGetItemDoubleWorker(g, c.row, c.column, &d, RF_PRIMARY, 0), RF_OK);
        EXPECT_EQ(d, 7.0);
        rfFree(g);
    }
}

/* A long changed again in the columns whose values have places in the row (the first 16) and
 * beyond them, in a retrieved row and in a new one: the value, the first original, the item and
 * row status; a row number far out of range is refused. */
TEST(ItemAccess, LongsInAndBeyondTheRowsPlacesChangedAgain)
{
    std::string syntax = "release 9;\ndetail(height=20)\ntable(";
    for (int c = 1; c <= 18; ++c)
        syntax += "column=(type=long name=c" + std::to_string(c) + ") ";
    syntax += "update=\"t\")\ndata(";
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 18; ++c)
            syntax += std::to_string(100 * r + c) + " ";
    syntax += ")\n";
    qwt::CompiledGridWindow g(syntax.c_str());
    ASSERT_EQ(rfInsertRow(g.inst, 0), 3);
    auto read = [&](long row, short column, long original) {
        double d = -1;
        long r = rfGetItemDouble(g.w, row, column, &d, 0, original);
        return r == 0 ? d : r;
    };
    const long seven = 7, nine = 9;
    for (short column : {1, 16, 17, 18}) {
        SCOPED_TRACE(column);
        for (long row : {1, 3}) {
            EXPECT_EQ(rfSetItemLong(g.w, row, column, &seven), 0);
            EXPECT_EQ(rfSetItemLong(g.w, row, column, &nine), 0);
            EXPECT_EQ(read(row, column, 0), 9.0);
            EXPECT_EQ(rfGetItemStatus(g.w, row, column, 0), 1);
        }
        EXPECT_EQ(read(1, column, 1), 100.0 + column) << "the retrieved value stays the original";
        EXPECT_EQ(read(3, column, 1), 9.0) << "a new row's original is its value";
    }
    EXPECT_EQ(rfGetItemStatus(g.w, 1, 0, 0), RF_DATA_MODIFIED);
    EXPECT_EQ(rfGetItemStatus(g.w, 2, 0, 0), RF_NOT_MODIFIED);
    EXPECT_EQ(rfGetItemStatus(g.w, 3, 0, 0), RF_NEW_MODIFIED);
    EXPECT_EQ(read(2, 17, 0), 217.0);
    for (long row : {LONG_MIN, LONG_MIN + 1, LONG_MAX, -1L})
        EXPECT_EQ(rfSetItemLong(g.w, row, 1, &seven), RF_E_ROW) << row;
}

/* An item of each fixed-size type set three times through the setter of its own type (the
 * second and third write over the value where it lies): the value as the column keeps it (the
 * decimal rounded to its scale, the date kinds trimmed to the column's kind), the retrieved value
 * kept as the original, the item and row status and the row's count of changes; in a new row the
 * original is the value; in a grid with a window and in one without. */
TEST(ItemAccess, EachFixedSizeTypeSetAgainThroughItsOwnSetter)
{
    auto at = [](int year, int month, int day, int hour, int minute, int second) {
        PSH_TIME t{};
        shdtBuildTime(&t, year, month, day, hour, minute, second, 0);
        return t;
    };
    /* the datetime column's third value has no time, which it keeps as midnight */
    PSH_TIME dateOnly = at(2027, 9, 10, 0, 0, 0);
    dateOnly.hour = PSH_TIME_NO_TIME;
    const PSH_TIME times[3] = {at(2025, 5, 6, 7, 8, 9), at(2026, 7, 8, 9, 10, 11), at(2027, 9, 10, 12, 13, 14)};
    const PSH_TIME datetimes[3] = {times[0], times[1], dateOnly};
    const char* const decimals[3] = {"1.005", "2.344", "3.126"};
    const long longs[3] = {7, 9, -5};
    const unsigned long ulongs[3] = {7, 9, 0xFFFFFFFFul};
    const double doubles[3] = {7.25, 9.5, -1e300};
    const float reals[3] = {1.5f, 2.25f, -3.75f};
    /* an item as text: numbers as %.17g, decimals in their digits, the date kinds as
     * yyyy-mm-dd hh:mm:ss with the part a value has not left out; or the getter's code */
    auto item = [](RF_INSTANCE* g, long row, short column, long original) -> std::string {
        const int type = g->definition->columns[column].coltype;
        char text[64];
        long r;
        if (type == RF_COLTYPE_DECIMAL) {
            PSH_DEC d{};
            if ((r = rfGetItemDecimalWorker(g, row, column, &d, 0, original)) == 0)
                ConvDecimalToAscii(text, &d);
        } else if (type == RF_COLTYPE_DATE || type == RF_COLTYPE_TIME || type == RF_COLTYPE_DATETIME) {
            PSH_TIME t{};
            if ((r = rfGetItemDateTimeWorker(g, row, column, &t, 0, original)) == 0) {
                std::string s;
                if (t.year != PSH_TIME_NO_DATE) {
                    snprintf(text, sizeof text, "%04d-%02d-%02d", t.year + PSH_TIME_YEAR_BASE, t.month + 1, t.day);
                    s = text;
                }
                if (t.hour != PSH_TIME_NO_TIME) {
                    snprintf(text, sizeof text, "%s%02d:%02d:%02d", s.empty() ? "" : " ", t.hour, t.minute,
                             t.second);
                    s += text;
                }
                snprintf(text, sizeof text, "%s", s.c_str());
            }
        } else {
            double d = 0;
            if ((r = rfGetItemDoubleWorker(g, row, column, &d, 0, original)) == 0)
                snprintf(text, sizeof text, "%.17g", d);
        }
        return r == 0 ? text : "<" + std::to_string(r) + ">";
    };
    /* the third value as each column keeps it, and row 2's retrieved value */
    const struct {
        short column;
        const char* third;
        const char* retrieved;
    } kCases[] = {
        {2, "-5", "2"},
        {3, "4294967295", "2"},
        {4, "2027-09-10", "2024-01-02"},
        {5, "3.13", "2.5"},
        {6, "-1.0000000000000001e+300", "2"},
        {8, "2027-09-10 00:00:00", "2024-01-02 10:00:00"},
        {9, "12:13:14", "10:00:00"},
        {10, "-3.75", "2"},
    };
    auto set = [&](RF_INSTANCE* g, long row, short column, int n) {
        PSH_DEC dec{};
        switch (g->definition->columns[column].coltype) {
        case RF_COLTYPE_LONG:
            return rfSetItemLongWorker(g, row, column, &longs[n]);
        case RF_COLTYPE_ULONG:
            return rfSetItemULongWorker(g, row, column, &ulongs[n]);
        case RF_COLTYPE_NUMBER:
            return rfSetItemDoubleWorker(g, row, column, &doubles[n]);
        case RF_COLTYPE_REAL:
            return rfSetItemRealWorker(g, row, column, &reals[n]);
        case RF_COLTYPE_DECIMAL:
            ConvAsciiToDecimal(&dec, decimals[n]);
            return rfSetItemDecimalWorker(g, row, column, &dec);
        case RF_COLTYPE_DATETIME:
            return rfSetItemDateTimeWorker(g, row, column, &datetimes[n]);
        default:
            return rfSetItemDateTimeWorker(g, row, column, &times[n]);
        }
    };
    auto run = [&](RF_INSTANCE* g) {
        ASSERT_EQ(rfInsertRow(g, 0), 4);
        RF_ROW_HEADER* h = rfRowHeader(g->definition->buffers[RF_PRIMARY].rows[1]);
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << "column " << c.column);
            const int32_t changes = h->change_count();
            for (long row : {2, 4})
                for (int n = 0; n < 3; ++n)
                    ASSERT_EQ(set(g, row, c.column, n), 0) << row << " " << n;
            EXPECT_EQ(h->change_count() - changes, 3) << "one change per set";
            EXPECT_EQ(item(g, 2, c.column, 0), c.third);
            EXPECT_EQ(item(g, 2, c.column, 1), c.retrieved);
            EXPECT_EQ(rfGetItemStatusWorker(g, 2, c.column, 0), 1);
            EXPECT_EQ(item(g, 4, c.column, 0), c.third);
            EXPECT_EQ(item(g, 4, c.column, 1), c.third) << "a new row's original is its value";
            EXPECT_EQ(item(g, 1, c.column, 0), item(g, 1, c.column, 1)) << "row 1 is not changed";
        }
        EXPECT_EQ(rfGetItemStatusWorker(g, 1, 0, 0), RF_NOT_MODIFIED);
        EXPECT_EQ(rfGetItemStatusWorker(g, 2, 0, 0), RF_DATA_MODIFIED);
        EXPECT_EQ(rfGetItemStatusWorker(g, 3, 0, 0), RF_NOT_MODIFIED);
        EXPECT_EQ(rfGetItemStatusWorker(g, 4, 0, 0), RF_NEW_MODIFIED);
        EXPECT_EQ(rfGetNextModifiedRowWorker(g, 0, 0), 2);
        EXPECT_EQ(rfGetNextModifiedRowWorker(g, 2, 0), 4);
        /* row 2's status dropped: its values of now are the next originals */
        EXPECT_EQ(rfSetItemStatusWorker(g, 2, 0, 0, RF_NOT_MODIFIED), 0);
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << "column " << c.column << " again");
            for (int n = 0; n < 3; ++n)
                ASSERT_EQ(set(g, 2, c.column, n), 0);
            EXPECT_EQ(item(g, 2, c.column, 1), c.third);
            EXPECT_EQ(rfGetItemStatusWorker(g, 2, c.column, 0), 1);
        }
    };
    {
        Window g;
        run(g.inst);
    }
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* windowless = rfCompile(kSyntax, error, nullptr, 0);
    ASSERT_TRUE(windowless) << error;
    rfSetupInstance(windowless);
    run(windowless);
    rfFree(windowless);
}

std::vector<int32_t> g_repainted;

/* Each set of a retrieved row's item, the first (which keeps the original), the second (which marks
 * it kept) and the third (the setters' direct road), marks the aggregates to be recomputed and
 * repaints the item on its row (0-based) where a display object shows it in a grid with a window:
 * b's column object and the computed field twice that reads b. */
TEST(ItemAccess, EverySetMarksTheAggregatesAndRepaintsWhereTheItemShows)
{
    RF_EVAL_HOOKS rows = rfEvalHooks();
    rows.invalidate_object = [](RF_INSTANCE*, RF_GOB*, int32_t row) { g_repainted.push_back(row); };
    const RF_EVAL_HOOKS saved = rfEvalExchangeHooks(rows);
    const long longs[3] = {7, 8, 9};
    const double doubles[3] = {7.5, 8.5, 9.5};
    /* b (column 2) has a display object and a computed field, f (column 6) neither */
    const struct {
        short column;
        long row;
        std::vector<int32_t> repainted;
    } kCases[] = {{2, 3, {2, 2}}, {6, 3, {}}, {2, 1, {0, 0}}, {6, 1, {}}};
    auto run = [&](RF_INSTANCE* g, bool windowed) {
        for (const auto& c : kCases)
            for (int n = 0; n < 3; ++n) {
                SCOPED_TRACE(testing::Message() << "column " << c.column << " row " << c.row << " set " << n);
                rfAggrDirtyClear(g);
                g_repainted.clear();
                ASSERT_EQ(c.column == 2 ? rfSetItemLongWorker(g, c.row, 2, &longs[n])
                                        : rfSetItemDoubleWorker(g, c.row, 6, &doubles[n]),
                          0);
                EXPECT_NE(g->state_flags & RF_STATE_AGGR_DIRTY, 0u);
                EXPECT_EQ(g_repainted, windowed ? c.repainted : std::vector<int32_t>{});
                double d = 0;
                EXPECT_EQ(rfGetItemDoubleWorker(g, c.row, c.column, &d, 0, 0), 0);
                EXPECT_EQ(d, c.column == 2 ? longs[n] : doubles[n]);
            }
    };
    {
        Window g;
        run(g.inst, true);
    }
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* windowless = rfCompile(kSyntax, error, nullptr, 0);
    ASSERT_TRUE(windowless) << error;
    rfSetupInstance(windowless);
    run(windowless, false);
    rfFree(windowless);
    rfEvalExchangeHooks(saved);
}

/* In a grid with a window whose aggregates are marked dirty already, where a set has nothing to do
 * after the store unless a display object shows the item, each set of a retrieved row repaints the
 * item on its row (0-based) where its column has a display object, also one made after the sets
 * before it, and nowhere else; the values are stored. */
TEST(ItemAccess, QuietSetsOfAGridWithAWindowRepaintWhereTheItemShows)
{
    RF_EVAL_HOOKS rows = rfEvalHooks();
    rows.invalidate_object = [](RF_INSTANCE*, RF_GOB*, int32_t row) { g_repainted.push_back(row); };
    const RF_EVAL_HOOKS saved = rfEvalExchangeHooks(rows);
    Window g;
    const long longs[3] = {7, 8, 9};
    const double doubles[3] = {7.5, 8.5, 9.5};
    /* b (column 2) has a display object and a computed field (twice), f (column 6) none until the
     * last cases */
    const struct {
        short column;
        long row;
        std::vector<int32_t> repainted;
        const char* before;
    } kCases[] = {{2, 3, {2, 2}, nullptr},
                  {6, 3, {}, nullptr},
                  {6, 2, {}, nullptr},
                  {2, 2, {1, 1}, nullptr},
                  {6, 3, {2}, "create column(band=detail id=6 name=f x=120 y=1 width=50 height=20)"},
                  {6, 2, {1}, nullptr}};
    for (const auto& c : kCases) {
        if (c.before) {
            char* answer = rfModifyCore(g.inst, c.before);
            EXPECT_EQ(answer, nullptr) << answer;
            rfPoolFree(g.inst, answer);
        }
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(testing::Message() << "column " << c.column << " row " << c.row << " set " << n);
            g.inst->state_flags |= RF_STATE_AGGR_DIRTY;
            g_repainted.clear();
            ASSERT_EQ(c.column == 2 ? rfSetItemLongWorker(g.inst, c.row, 2, &longs[n])
                                    : rfSetItemDoubleWorker(g.inst, c.row, 6, &doubles[n]),
                      0);
            EXPECT_EQ(g_repainted, c.repainted);
            EXPECT_EQ(g.number(c.row, c.column), c.column == 2 ? longs[n] : doubles[n]);
        }
    }
    rfEvalExchangeHooks(saved);
}

/* A windowless grid of retrieved rows whose sets have nothing to do after the store (the
 * aggregates marked dirty, the values in their places, the originals kept) still refuses what the
 * setters refuse, and a refused set changes no value and no row; the sets after them are stored
 * again. */
TEST(ItemAccess, QuietSetsRefuseWhatTheSettersRefuse)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* g = rfCompile(kSyntax, error, nullptr, 0);
    ASSERT_TRUE(g) << error;
    rfSetupInstance(g);
    ASSERT_EQ(g->definition->buffers[RF_PRIMARY].count, 3) << "the fixture's retrieved rows";
    const long seven = 7;
    const double half = 0.5;
    /* the first set keeps the original, the second marks it kept, the third is quiet */
    for (long row = 1; row <= 3; ++row)
        for (int n = 0; n < 3; ++n) {
            ASSERT_EQ(rfSetItemLongWorker(g, row, 2, &seven), 0);
            ASSERT_EQ(rfSetItemDoubleWorker(g, row, 6, &half), 0);
        }
    ASSERT_NE(g->state_flags & RF_STATE_AGGR_DIRTY, 0u);
    auto changes = [&] {
        int32_t n = 0;
        for (int32_t i = 0; i < 3; ++i)
            n += rfRowHeader(g->definition->buffers[RF_PRIMARY].rows[i])->change_count();
        return n;
    };
    const int32_t before = changes();
    const long nine = 9;
    const double other = 2.25;
    const struct {
        const char* what;
        long got;
        long answer;
    } kCases[] = {
        {"long, row 0", rfSetItemLongWorker(g, 0, 2, &nine), RF_E_ROW},
        {"long, row -1", rfSetItemLongWorker(g, -1, 2, &nine), RF_E_ROW},
        {"long, row beyond the count", rfSetItemLongWorker(g, 4, 2, &nine), RF_E_ROW},
        {"long, column 0", rfSetItemLongWorker(g, 1, 0, &nine), RF_E_COLUMN},
        {"long, column -1", rfSetItemLongWorker(g, 1, -1, &nine), RF_E_COLUMN},
        {"long, column 13", rfSetItemLongWorker(g, 1, 13, &nine), RF_E_COLUMN},
        {"long into a char column", rfSetItemLongWorker(g, 1, 1, &nine), RF_E_TYPE},
        {"double, row 0", rfSetItemDoubleWorker(g, 0, 6, &other), RF_E_ROW},
        {"double, row beyond the count", rfSetItemDoubleWorker(g, 4, 6, &other), RF_E_ROW},
        {"double, column 13", rfSetItemDoubleWorker(g, 1, 13, &other), RF_E_COLUMN},
        {"double into a char column", rfSetItemDoubleWorker(g, 1, 7, &other), RF_E_TYPE},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.got, c.answer) << c.what;
    EXPECT_EQ(changes(), before) << "a refused set changes no row";
    for (long row = 1; row <= 3; ++row) {
        double d = 0;
        EXPECT_EQ(rfGetItemDoubleWorker(g, row, 2, &d, 0, 0), 0);
        EXPECT_EQ(d, 7);
        EXPECT_EQ(rfGetItemDoubleWorker(g, row, 6, &d, 0, 0), 0);
        EXPECT_EQ(d, 0.5);
    }
    /* a null value sets null; the next set stores again, one change each */
    EXPECT_EQ(rfSetItemLongWorker(g, 3, 2, nullptr), 0);
    double d = 1;
    EXPECT_EQ(rfGetItemDoubleWorker(g, 3, 2, &d, 0, 0), RF_E_NULL);
    const int32_t at_null = changes();
    EXPECT_EQ(rfSetItemLongWorker(g, 3, 2, &nine), 0);
    EXPECT_EQ(rfSetItemDoubleWorker(g, 2, 6, &other), 0);
    EXPECT_EQ(changes() - at_null, 2);
    EXPECT_EQ(rfGetItemDoubleWorker(g, 3, 2, &d, 0, 0), 0);
    EXPECT_EQ(d, 9);
    EXPECT_EQ(rfGetItemDoubleWorker(g, 2, 6, &d, 0, 0), 0);
    EXPECT_EQ(d, 2.25);
    EXPECT_EQ(rfGetItemStatusWorker(g, 2, 0, 0), RF_DATA_MODIFIED);
    rfFree(g);
}

/* The current cell of a grid with a window (row 2's b, shown by its display object, the editor
 * open on it) takes every set of its item into the editor and repaints it (and the computed field
 * twice that reads b), also once the sets before it were quiet; a set of b on another row and of
 * f (no display object) on the current row leave the editor's text as it is. */
TEST(ItemAccess, SetsOfTheCurrentCellReachItsEditor)
{
    RF_EVAL_HOOKS rows = rfEvalHooks();
    rows.invalidate_object = [](RF_INSTANCE*, RF_GOB*, int32_t row) { g_repainted.push_back(row); };
    const RF_EVAL_HOOKS saved = rfEvalExchangeHooks(rows);
    Window g;
    ASSERT_EQ(rfSetCurrentRowColWorker(g.inst, 2, 2), RF_OK);
    ASSERT_TRUE(g.inst->edit_hwnd && IsWindow(g.inst->edit_hwnd)) << "the editor on the current cell";
    auto editor = [&] {
        char out[32] = {};
        GetWindowTextA(g.inst->edit_hwnd, out, sizeof out);
        return std::string(out);
    };
    const struct {
        short column;
        long row;
        long value;
        const char* editor;
        std::vector<int32_t> repainted;
    } kCases[] = {{2, 2, 7, "7", {1, 1}}, {2, 2, 8, "8", {1, 1}}, {2, 2, 9, "9", {1, 1}},
                  {2, 3, 4, "9", {2, 2}}, {2, 3, 5, "9", {2, 2}}, {2, 3, 6, "9", {2, 2}},
                  {6, 2, 3, "9", {}},     {6, 2, 4, "9", {}},     {6, 2, 5, "9", {}},
                  {2, 2, -12, "-12", {1, 1}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " row " << c.row << " value " << c.value);
        g_repainted.clear();
        if (c.column == 2) {
            ASSERT_EQ(rfSetItemLongWorker(g.inst, c.row, 2, &c.value), 0);
        } else {
            const double d = static_cast<double>(c.value);
            ASSERT_EQ(rfSetItemDoubleWorker(g.inst, c.row, 6, &d), 0);
        }
        EXPECT_NE(g.inst->state_flags & RF_STATE_AGGR_DIRTY, 0u);
        EXPECT_EQ(editor(), c.editor);
        EXPECT_EQ(g_repainted, c.repainted);
        EXPECT_EQ(g.number(c.row, c.column), c.value);
    }
    EXPECT_EQ(g.inst->definition->current_row, 1) << "the current row stays";
    rfEvalExchangeHooks(saved);
}

/* In a grid with a window, f (column 6), which no display object shows, is set on the current row
 * as on the others: after a row's first set (which keeps the original) and its second (which marks
 * it kept) its sets are quiet, and every set stores the value, counts one change and leaves the
 * editor on the current cell (b), its text and its mark of a change typed there alone and repaints
 * nothing; so again once the current row moved to another row, and back. */
TEST(ItemAccess, QuietSetsOnTheCurrentRowLeaveItsEditorAlone)
{
    RF_EVAL_HOOKS rows = rfEvalHooks();
    rows.invalidate_object = [](RF_INSTANCE*, RF_GOB*, int32_t row) { g_repainted.push_back(row); };
    const RF_EVAL_HOOKS saved = rfEvalExchangeHooks(rows);
    Window g;
    auto editor = [&] {
        char out[32] = {};
        GetWindowTextA(g.inst->edit_hwnd, out, sizeof out);
        return std::string(out);
    };
    for (long current : {2L, 3L, 2L}) {
        g.inst->state_flags &= ~RF_STATE_EDIT_CHANGED;
        ASSERT_EQ(rfSetCurrentRowColWorker(g.inst, current, 2), RF_OK);
        ASSERT_TRUE(g.inst->edit_hwnd && IsWindow(g.inst->edit_hwnd)) << "the editor on the current cell";
        const std::string text = editor();
        g.inst->state_flags |= RF_STATE_EDIT_CHANGED;
        for (long row : {current, current == 2 ? 3L : 2L})
            for (int n = 0; n < 4; ++n) {
                SCOPED_TRACE(testing::Message() << "current row " << current << " row " << row << " set " << n);
                RF_ROW_HEADER* h = rfRowHeader(g.inst->definition->buffers[RF_PRIMARY].rows[row - 1]);
                const int32_t changes = h->change_count();
                const double d = 100.0 * current + 10.0 * row + n;
                g_repainted.clear();
                ASSERT_EQ(rfSetItemDoubleWorker(g.inst, row, 6, &d), 0);
                EXPECT_EQ(g.number(row, 6), d);
                EXPECT_EQ(h->change_count() - changes, 1);
                EXPECT_EQ(h->status() & RF_ROWF_MODIFIED, RF_ROWF_MODIFIED);
                EXPECT_EQ(editor(), text);
                EXPECT_NE(g.inst->state_flags & RF_STATE_EDIT_CHANGED, 0u) << "the typed change is still to be taken";
                EXPECT_EQ(g_repainted, std::vector<int32_t>{});
            }
        EXPECT_EQ(g.inst->definition->current_row, current - 1) << "the current row stays";
        EXPECT_EQ(g.inst->quiet_road, g.inst->definition) << "the last sets had nothing to do but the store";
    }
    g.inst->state_flags &= ~RF_STATE_EDIT_CHANGED;
    rfEvalExchangeHooks(saved);
}

/* A grid whose sets of every kind the setters write inline had become quiet refuses the next set
 * once it is freed, by this thread or another, and changes nothing; before that, a set after some
 * other grid was freed (which makes every thread's record of a live grid stale) is stored. */
TEST(ItemAccess, QuietSetsOfAFreedGridAreRefused)
{
    const long seven = 7, nine = 9;
    const unsigned long useven = 7;
    const double dseven = 7.5;
    const float fseven = 7.25f;
    auto setAll = [&](RF_INSTANCE* g, long row, const long* l) {
        return std::vector<long>{rfSetItemLongWorker(g, row, 2, l), rfSetItemULongWorker(g, row, 3, &useven),
                                 rfSetItemDoubleWorker(g, row, 6, &dseven),
                                 rfSetItemRealWorker(g, row, 10, &fseven)};
    };
    const std::vector<long> stored(4, RF_OK), refused(4, RF_E_NO_GRID);
    for (bool by_this_thread : {true, false}) {
        SCOPED_TRACE(by_this_thread ? "freed by this thread" : "freed by another thread");
        char error[RF_COMPILE_ERROR_SIZE] = {};
        RF_INSTANCE* g = rfCompile(kSyntax, error, nullptr, 0);
        ASSERT_TRUE(g) << error;
        rfSetupInstance(g);
        /* the first set keeps the original, the second marks it kept, the third is quiet */
        for (long row = 1; row <= 3; ++row)
            for (int n = 0; n < 3; ++n)
                ASSERT_EQ(setAll(g, row, &seven), stored);
        RF_INSTANCE* other = rfCompile(kSyntax, error, nullptr, 0);
        ASSERT_TRUE(other) << error;
        ASSERT_EQ(rfFree(other), 1);
        EXPECT_EQ(setAll(g, 2, &nine), stored);
        double d = 0;
        EXPECT_EQ(rfGetItemDoubleWorker(g, 2, 2, &d, 0, 0), 0);
        EXPECT_EQ(d, 9);
        EXPECT_EQ(setAll(g, 2, &seven), stored) << "quiet again";
        if (by_this_thread)
            ASSERT_EQ(rfFree(g), 1);
        else
            std::thread([g] { EXPECT_EQ(rfFree(g), 1); }).join();
        EXPECT_EQ(setAll(g, 2, &nine), refused);
        EXPECT_EQ(setAll(g, 3, &nine), refused);
    }
}

/* A freed grid's handle stays refused while grids are made after it (none freed meanwhile), which
 * take the records of grids freed before it, or new ones: none of them is made at the freed grid's
 * address, and its quiet sets are refused throughout. */
TEST(ItemAccess, AFreedGridsHandleNamesNoGridMadeAfterIt)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    std::vector<RF_INSTANCE*> earlier;
    for (int i = 0; i < 40; ++i) {
        earlier.push_back(rfCompile(kSyntax, error, nullptr, 0));
        ASSERT_TRUE(earlier.back()) << error;
    }
    RF_INSTANCE* g = rfCompile(kSyntax, error, nullptr, 0);
    ASSERT_TRUE(g) << error;
    rfSetupInstance(g);
    const long seven = 7;
    for (long row = 1; row <= 3; ++row)
        for (int n = 0; n < 3; ++n)
            ASSERT_EQ(rfSetItemLongWorker(g, row, 2, &seven), RF_OK);
    for (RF_INSTANCE* e : earlier)
        ASSERT_EQ(rfFree(e), 1);
    ASSERT_EQ(rfFree(g), 1);
    std::vector<RF_INSTANCE*> later;
    for (int i = 0; i < 40; ++i) {
        later.push_back(rfCompile(kSyntax, error, nullptr, 0));
        ASSERT_TRUE(later.back()) << error;
        EXPECT_NE(later.back(), g) << "grid " << i;
        EXPECT_EQ(rfIsInstance(g), 0) << "grid " << i;
        EXPECT_EQ(rfSetItemLongWorker(g, 2, 2, &seven), RF_E_NO_GRID) << "grid " << i;
    }
    for (RF_INSTANCE* l : later)
        EXPECT_EQ(rfFree(l), 1);
}

/* A grid of 40 rows, x = r (the long set) and y = r + 0.5 (which says which row it is), made as
 * a retrieve makes them, whose sets of x have become quiet (the first set of a row keeps the
 * original, the second marks it kept, the third is quiet). */
RF_INSTANCE* quietGrid()
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* g = rfCompile("release 9;\ntable(column=(type=long name=x) column=(type=number name=y) update=\"t\")\n",
                               error, nullptr, 0);
    EXPECT_TRUE(g) << error;
    if (!g)
        return nullptr;
    rfSetupInstance(g);
    for (int32_t r = 1; r <= 40; ++r) {
        const double y = r + 0.5;
        const RF_ROW_VALUE values[2] = {{1, &r, sizeof r, false}, {2, &y, sizeof y, false}};
        EXPECT_EQ(rfBufferAppendRow(g, RF_PRIMARY, values, 2), 1);
    }
    for (long n = 1; n <= 3; ++n)
        for (long row = 1; row <= 40; ++row) {
            const long x = 100 * n + row;
            EXPECT_EQ(rfSetItemLongWorker(g, row, 1, &x), RF_OK);
        }
    EXPECT_NE(g->quiet_definition, nullptr);
    return g;
}

/* The grid's primary rows by their y (-1 for a null y), and whether the hot records the quiet sets read are those of
 * the rows where they say they are. */
std::vector<double> rowsByY(RF_INSTANCE* g)
{
    std::vector<double> ys;
    for (long row = 1; row <= g->definition->buffers[RF_PRIMARY].count; ++row) {
        double y = 0;
        ys.push_back(rfGetItemDoubleWorker(g, row, 2, &y, RF_PRIMARY, 0) == RF_OK ? y : -1); /* -1: null */
    }
    return ys;
}
bool hotInStep(const RF_BUFFER& b)
{
    for (int32_t i = 0; i < b.hot.count(); ++i)
        if (i >= b.count || b.hot[i] != rfRowHeader(b.rows[i])->hot)
            return false;
    return true;
}

/* The x of every row of a grid of quietGrid's shape, and each row's change count. */
std::vector<double> xs(RF_INSTANCE* g)
{
    std::vector<double> out;
    for (long row = 1; row <= g->definition->buffers[RF_PRIMARY].count; ++row) {
        double x = -1;
        EXPECT_EQ(rfGetItemDoubleWorker(g, row, 1, &x, RF_PRIMARY, 0), RF_OK);
        out.push_back(x);
    }
    return out;
}
std::vector<int32_t> changeCounts(const RF_INSTANCE* g)
{
    std::vector<int32_t> out;
    const RF_BUFFER& b = g->definition->buffers[RF_PRIMARY];
    for (int32_t i = 0; i < b.count; ++i)
        out.push_back(rfRowHeader(b.rows[i])->change_count());
    return out;
}
/* The grid this thread found live last, as the handle test records it. */
uintptr_t threadsLastGrid() { return rfThreadWord(rfCheckedGridSlot.load()); }

/* A grid another thread found live last, set from this thread, whose own last grid is another
 * one: its sets are quiet and stored where they belong, and after the other thread freed it the
 * sets through its handle are refused by the whole setter, leave the freed record as the free
 * left it and change no live grid. */
TEST(ItemAccess, QuietSetsOfTheGridAnotherThreadFoundLastFollowItsFree)
{
    RF_INSTANCE* mine = quietGrid();
    RF_INSTANCE* g = quietGrid();
    ASSERT_TRUE(mine && g);
    auto foundElsewhere = [&](bool and_freed) {
        ASSERT_EQ(rfIsInstance(mine), 1);
        std::thread([&] {
            EXPECT_EQ(rfIsInstance(g), 1);
            if (and_freed) {
                EXPECT_EQ(rfFree(g), 1);
            }
        }).join();
        ASSERT_EQ(rfGridFoundLast.grid.load(), g) << "the process found g last";
        ASSERT_EQ(threadsLastGrid(), reinterpret_cast<uintptr_t>(mine)) << "this thread found mine last";
    };
    ASSERT_NO_FATAL_FAILURE(foundElsewhere(false));
    const std::vector<int32_t> counts = changeCounts(g);
    for (long row = 1; row <= 40; ++row) {
        const long x = 700 + row;
        ASSERT_EQ(rfSetItemLongWorker(g, row, 1, &x), RF_OK);
    }
    EXPECT_EQ(threadsLastGrid(), reinterpret_cast<uintptr_t>(mine)) << "quiet sets, none probed";
    std::vector<double> expected, ys;
    for (long row = 1; row <= 40; ++row)
        expected.push_back(700 + row), ys.push_back(row + 0.5);
    EXPECT_EQ(xs(g), expected);
    EXPECT_EQ(rowsByY(g), ys);
    std::vector<int32_t> counted = counts;
    for (int32_t& c : counted)
        ++c;
    EXPECT_EQ(changeCounts(g), counted);

    ASSERT_NO_FATAL_FAILURE(foundElsewhere(true));
    std::vector<unsigned char> record(sizeof(RF_INSTANCE));
    memcpy(record.data(), g, record.size()); /* records stay readable after their grid's free */
    const long nine = 9;
    const unsigned long unine = 9;
    const double dnine = 9.5;
    const float fnine = 9.25f;
    for (long row : {1L, 20L, 40L}) {
        EXPECT_EQ(rfSetItemLongWorker(g, row, 1, &nine), RF_E_NO_GRID) << row;
        EXPECT_EQ(rfSetItemULongWorker(g, row, 1, &unine), RF_E_NO_GRID) << row;
        EXPECT_EQ(rfSetItemDoubleWorker(g, row, 2, &dnine), RF_E_NO_GRID) << row;
        EXPECT_EQ(rfSetItemRealWorker(g, row, 2, &fnine), RF_E_NO_GRID) << row;
    }
    EXPECT_EQ(memcmp(record.data(), g, record.size()), 0) << "the freed record is unchanged";
    expected.clear();
    for (long row = 1; row <= 40; ++row)
        expected.push_back(300 + row);
    EXPECT_EQ(xs(mine), expected) << "quietGrid's last pass";
    EXPECT_EQ(rowsByY(mine), ys);
    rfFree(mine);
}

/* Two threads setting a grid each at once, pass after pass, while a third makes and frees grids
 * (after each free the next entry of either thread probes the table, and the grid it finds
 * becomes the process's last, so each thread's sets go by the process's record or by its own):
 * each grid's rows hold the values of its thread's last pass, one change a set. */
TEST(ItemAccess, TwoThreadsSettingAGridEachAtOnceStoreTheirOwnValues)
{
    RF_INSTANCE* grids[2] = {quietGrid(), quietGrid()};
    ASSERT_TRUE(grids[0] && grids[1]);
    const std::vector<int32_t> counts[2] = {changeCounts(grids[0]), changeCounts(grids[1])};
    constexpr int kFrees = 40;
    std::atomic<int> started{0};
    std::atomic<bool> stop{false};
    std::atomic<long> wrong{0};
    long passes[2] = {};
    auto setter = [&](int k) {
        RF_INSTANCE* g = grids[k];
        started.fetch_add(1);
        for (int spins = 0; started.load() < 3 && spins < 100000000; ++spins)
            std::this_thread::yield();
        long pass = 0;
        while (!stop.load() && pass < 1000000) {
            ++pass;
            for (long row = 1; row <= 40; ++row) {
                const long x = 10000000 * (k + 1) + 10 * pass + row % 10;
                wrong += rfSetItemLongWorker(g, row, 1, &x) != RF_OK;
            }
            double first = 0; /* an entry that tests the handle: after a free, it probes */
            wrong += rfGetItemDoubleWorker(g, 1, 1, &first, RF_PRIMARY, 0) != RF_OK ||
                     first != 10000000 * (k + 1) + 10 * pass + 1;
        }
        passes[k] = pass;
    };
    std::thread a(setter, 0), b(setter, 1);
    started.fetch_add(1);
    for (int spins = 0; started.load() < 3 && spins < 100000000; ++spins)
        std::this_thread::yield();
    char error[RF_COMPILE_ERROR_SIZE] = {};
    for (int n = 0; n < kFrees; ++n) {
        RF_INSTANCE* passing = rfCompile("release 9;\ntable(column=(type=long name=x))\n", error, nullptr, 0);
        EXPECT_TRUE(passing) << error;
        EXPECT_EQ(rfFree(passing), passing ? 1 : 0);
    }
    stop = true;
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(testing::Message() << "grid " << k << ", " << passes[k] << " passes");
        std::vector<double> expected, ys;
        std::vector<int32_t> counted = counts[k];
        for (long row = 1; row <= 40; ++row) {
            expected.push_back(10000000 * (k + 1) + 10 * passes[k] + row % 10);
            ys.push_back(row + 0.5);
            counted[static_cast<size_t>(row - 1)] += passes[k];
        }
        EXPECT_EQ(xs(grids[k]), expected);
        EXPECT_EQ(rowsByY(grids[k]), ys);
        EXPECT_EQ(changeCounts(grids[k]), counted);
        rfFree(grids[k]);
    }
}

/* Pointers that name no grid, given to every setter the quiet case is inline in, from this
 * thread (whose last grid, as the process's, is a live one whose sets are quiet) and from a new
 * thread (whose record of a last grid is 0): refused, and nothing they point at is written. */
TEST(ItemAccess, QuietSetsRefuseAPointerThatIsNoGrid)
{
    RF_INSTANCE* g = quietGrid();
    ASSERT_TRUE(g);
    /* a block the size of a record of bytes that, read as pointers, point nowhere */
    std::vector<unsigned char> block(sizeof(RF_INSTANCE), 0x5A);
    const struct {
        const char* name;
        RF_INSTANCE* pointer;
        const void* kept; /* the bytes that must stay as they are (sizeof(RF_INSTANCE) of them) */
    } kCases[] = {
        {"null", nullptr, nullptr},
        {"a heap block", reinterpret_cast<RF_INSTANCE*>(block.data()), block.data()},
        {"inside a live grid's record", reinterpret_cast<RF_INSTANCE*>(reinterpret_cast<char*>(g) + 8), g},
        {"the thread's own block", reinterpret_cast<RF_INSTANCE*>(rfThreadWord(RF_THREAD_BLOCK_SELF)), nullptr},
    };
    const std::vector<double> before = xs(g);
    const std::vector<int32_t> counts = changeCounts(g);
    const long nine = 9;
    const unsigned long unine = 9;
    const double dnine = 9.5;
    const float fnine = 9.25f;
    auto setAll = [&](RF_INSTANCE* p) {
        return std::vector<long>{rfSetItemLongWorker(p, 2, 1, &nine), rfSetItemULongWorker(p, 2, 1, &unine),
                                 rfSetItemDoubleWorker(p, 2, 2, &dnine), rfSetItemRealWorker(p, 2, 2, &fnine)};
    };
    const std::vector<long> refused(4, RF_E_NO_GRID);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(rfIsInstance(g), 1);
        ASSERT_EQ(rfGridFoundLast.grid.load(), g);
        std::vector<unsigned char> kept(c.kept ? sizeof(RF_INSTANCE) : 0);
        if (c.kept)
            memcpy(kept.data(), c.kept, kept.size());
        EXPECT_EQ(setAll(c.pointer), refused) << "this thread";
        std::vector<long> answers;
        std::thread([&] { answers = setAll(c.pointer); }).join();
        EXPECT_EQ(answers, refused) << "a new thread";
        if (c.kept) {
            EXPECT_EQ(memcmp(kept.data(), c.kept, kept.size()), 0) << "what the pointer points at is unchanged";
        }
    }
    EXPECT_EQ(xs(g), before);
    EXPECT_EQ(changeCounts(g), counts);
    rfFree(g);
}

/* Quiet sets after each change of the rows of the primary buffer (their order, their count, rows
 * that came, went and came back): a set of the row beyond the count is refused; two passes setting
 * x = 1000 p + row at every row leave each row with its own value and the others' untouched (y,
 * which goes with its row, where it was after the change), one change a set, the row modified. */
TEST(ItemAccess, QuietSetsFollowTheRowsThroughEveryChangeOfTheirBuffer)
{
    const struct {
        const char* name;
        void (*change)(RF_INSTANCE*);
    } kCases[] = {
        {"sorted", [](RF_INSTANCE* g) { rfOpSetSort(g, "y D"), rfSortRows(g); }},
        {"filtered", [](RF_INSTANCE* g) { rfOpSetFilter(g, "mod(x, 3) = 0"), rfOpFilter(g); }},
        {"filtered and back",
         [](RF_INSTANCE* g) {
             rfOpSetFilter(g, "y < 10 or y > 30"), rfOpFilter(g);
             rfOpSetFilter(g, ""), rfOpFilter(g);
         }},
        {"a row inserted", [](RF_INSTANCE* g) { EXPECT_EQ(rfInsertRow(g, 5), 5); }},
        {"rows inserted at the end", [](RF_INSTANCE* g) { rfInsertRow(g, 0), rfInsertRow(g, 0); }},
        {"a row deleted", [](RF_INSTANCE* g) { EXPECT_EQ(rfRowDelete(g, 2, 0), 39); }},
        {"the last row deleted", [](RF_INSTANCE* g) { EXPECT_EQ(rfRowDelete(g, 39, 0), 39); }},
        {"the count lowered", [](RF_INSTANCE* g) { rfBufferSetRowCount(g->definition, RF_PRIMARY, 30); }},
        {"rows moved", [](RF_INSTANCE* g) { EXPECT_EQ(rfRowsMoveWorker(g, 30, 35, RF_PRIMARY, g, 2, RF_PRIMARY, 1), 0); }},
        {"rows copied", [](RF_INSTANCE* g) { EXPECT_EQ(rfRowsMoveWorker(g, 3, 8, RF_PRIMARY, g, 20, RF_PRIMARY, 0), 0); }},
        {"to the delete buffer and back",
         [](RF_INSTANCE* g) {
             EXPECT_EQ(rfRowsMoveWorker(g, 4, 9, RF_PRIMARY, g, 1, RF_DELETE, 1), 0);
             EXPECT_EQ(rfRowsMoveWorker(g, 2, 4, RF_DELETE, g, 12, RF_PRIMARY, 1), 0);
         }},
        {"sorted by a grid sharing them",
         [](RF_INSTANCE* g) {
             char error[RF_COMPILE_ERROR_SIZE] = {};
             RF_INSTANCE* s = rfCompile(
                 "release 9;\ntable(column=(type=long name=x) column=(type=number name=y) update=\"t\")\n", error,
                 nullptr, 0);
             ASSERT_TRUE(s) << error;
             rfSetupInstance(s);
             ASSERT_EQ(rfShareDataWorker(g, s), RF_OK);
             ASSERT_EQ(rfOpSetSort(s, "y D"), 1);
             ASSERT_EQ(rfOpSort(s), 1);
             ASSERT_EQ(rfShareDataOffWorker(s), RF_OK);
             rfFree(s);
             EXPECT_EQ(rowsByY(g).front(), 40.5) << "the owner's rows in the sharing grid's order";
         }},
        {"discarded and made again",
         [](RF_INSTANCE* g) {
             rfDiscardAllRows(g, 0);
             for (int32_t r = 61; r <= 100; ++r) {
                 const double y = r + 0.5;
                 const RF_ROW_VALUE values[2] = {{1, &r, sizeof r, false}, {2, &y, sizeof y, false}};
                 rfBufferAppendRow(g, RF_PRIMARY, values, 2);
             }
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RF_INSTANCE* g = quietGrid();
        ASSERT_TRUE(g);
        c.change(g);
        const std::vector<double> ys = rowsByY(g);
        const long rows = static_cast<long>(ys.size());
        const long beyond = 1;
        EXPECT_EQ(rfSetItemLongWorker(g, rows + 1, 1, &beyond), RF_E_ROW) << "the row beyond the count";
        std::vector<int32_t> before;
        for (long row = 1; row <= rows; ++row)
            before.push_back(rfRowHeader(g->definition->buffers[RF_PRIMARY].rows[row - 1])->change_count());
        for (long n = 1; n <= 2; ++n)
            for (long row = 1; row <= rows; ++row) {
                const long x = 1000 * n + row;
                ASSERT_EQ(rfSetItemLongWorker(g, row, 1, &x), RF_OK);
            }
        EXPECT_NE(g->quiet_definition, nullptr);
        EXPECT_EQ(rowsByY(g), ys);
        EXPECT_TRUE(hotInStep(g->definition->buffers[RF_PRIMARY]));
        for (long row = 1; row <= rows; ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            double x = 0;
            EXPECT_EQ(rfGetItemDoubleWorker(g, row, 1, &x, RF_PRIMARY, 0), RF_OK);
            EXPECT_EQ(x, 2000 + row);
            EXPECT_EQ(rfRowHeader(g->definition->buffers[RF_PRIMARY].rows[row - 1])->change_count() -
                          before[static_cast<size_t>(row - 1)],
                      2);
            EXPECT_NE(rfGetItemStatusWorker(g, row, 0, RF_PRIMARY), RF_NOT_MODIFIED);
        }
        rfFree(g);
    }
}

/* Blocks of the process's storage in use. */
long storageBlocksInUse()
{
    qwstg_statistics s;
    qwstg_stat(nullptr, &s);
    return s.used_blocks;
}

/* Appends rows x = r, y = r + 0.5 for r in [first, last]. */
void appendRows(RF_INSTANCE* g, int32_t first, int32_t last)
{
    for (int32_t r = first; r <= last; ++r) {
        const double y = r + 0.5;
        const RF_ROW_VALUE values[2] = {{1, &r, sizeof r, false}, {2, &y, sizeof y, false}};
        EXPECT_EQ(rfBufferAppendRow(g, RF_PRIMARY, values, 2), 1);
    }
}

/* The quiet case open (quietGrid), the block of hot records it writes through is made anew, freed
 * or leaves the primary buffer: the grid's quiet case then reads the buffer's block or none, never
 * the one that went. Sets of every row, the last row first (which makes the block anew where rows
 * came), then three times over in order, leave x = 3000 + row at each row, y (which names the
 * row) as the change left it, one change a set from the second pass on; no storage block is left
 * once the grids are freed. */
TEST(ItemAccess, QuietSetsNeverWriteThroughABlockOfHotRecordsThatWent)
{
    RF_INSTANCE* warm = quietGrid(); /* the process's first grid makes what every grid shares */
    rfFree(warm);
    RF_INSTANCE* sharing = nullptr;
    const struct {
        const char* name;
        void (*change)(RF_INSTANCE*, RF_INSTANCE**);
    } kCases[] = {
        {"rows appended past the block's room", [](RF_INSTANCE* g, RF_INSTANCE**) { appendRows(g, 41, 400); }},
        {"the update flags reset", [](RF_INSTANCE* g, RF_INSTANCE**) { EXPECT_EQ(rfResetUpdateFlags(g), 0); }},
        {"retrieved again into the last rows' blocks",
         [](RF_INSTANCE* g, RF_INSTANCE**) {
             rfDiscardRowsForRetrieve(g);
             appendRows(g, 61, 90);
             rfEndRowReuse(g);
         }},
        {"every row freed, rows appended",
         [](RF_INSTANCE* g, RF_INSTANCE**) {
             rfDiscardAllRows(g, 0);
             appendRows(g, 61, 90);
         }},
        {"the buffer copied out and back",
         [](RF_INSTANCE* g, RF_INSTANCE**) {
             RF_BUFFER& primary = g->definition->buffers[RF_PRIMARY];
             const RF_BUFFER saved = primary;
             primary = RF_BUFFER{};
             EXPECT_EQ(g->quiet_hot->count, 0) << "the block left the buffer";
             primary = saved;
         }},
        {"shared with another grid",
         [](RF_INSTANCE* g, RF_INSTANCE** s) {
             char error[RF_COMPILE_ERROR_SIZE] = {};
             *s = rfCompile(
                 "release 9;\ntable(column=(type=long name=x) column=(type=number name=y) update=\"t\")\n", error,
                 nullptr, 0);
             ASSERT_TRUE(*s) << error;
             rfSetupInstance(*s);
             ASSERT_EQ(rfShareDataWorker(g, *s), RF_OK);
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const long blocks = storageBlocksInUse();
        RF_INSTANCE* g = quietGrid();
        ASSERT_TRUE(g);
        const RF_HOT_ROWS* opened = g->quiet_hot;
        ASSERT_EQ(opened, g->definition->buffers[RF_PRIMARY].hot.block);
        c.change(g, &sharing);
        const RF_BUFFER& primary = g->definition->buffers[RF_PRIMARY];
        EXPECT_TRUE(g->quiet_hot == &rfHotRowsClosed || g->quiet_hot == primary.hot.block)
            << "the quiet case reads the buffer's block or none";
        const std::vector<double> ys = rowsByY(g);
        const long rows = static_cast<long>(ys.size());
        const long last = 9999;
        ASSERT_EQ(rfSetItemLongWorker(g, rows, 1, &last), RF_OK);
        std::vector<int32_t> before;
        for (long n = 1; n <= 3; ++n)
            for (long row = 1; row <= rows; ++row) {
                const long x = 1000 * n + row;
                ASSERT_EQ(rfSetItemLongWorker(g, row, 1, &x), RF_OK);
                if (n == 1)
                    before.push_back(rfRowHeader(primary.rows[row - 1])->change_count());
            }
        EXPECT_TRUE(g->quiet_hot == &rfHotRowsClosed || g->quiet_hot == primary.hot.block);
        EXPECT_EQ(rowsByY(g), ys) << "no row but the one set changes";
        for (long row = 1; row <= rows; ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            double x = 0;
            EXPECT_EQ(rfGetItemDoubleWorker(g, row, 1, &x, RF_PRIMARY, 0), RF_OK);
            EXPECT_EQ(x, 3000 + row);
            if (sharing) {
                x = 0;
                EXPECT_EQ(rfGetItemDoubleWorker(sharing, row, 1, &x, RF_PRIMARY, 0), RF_OK);
                EXPECT_EQ(x, 3000 + row) << "read through the sharing grid";
            }
            EXPECT_EQ(rfRowHeader(primary.rows[row - 1])->change_count() - before[static_cast<size_t>(row - 1)],
                      2);
            EXPECT_NE(rfGetItemStatusWorker(g, row, 0, RF_PRIMARY), RF_NOT_MODIFIED);
        }
        if (sharing) {
            EXPECT_EQ(rfShareDataOffWorker(sharing), RF_OK);
            rfFree(sharing);
            sharing = nullptr;
        }
        rfFree(g);
        EXPECT_EQ(storageBlocksInUse(), blocks) << "no block left";
    }
}

/* A value that left its place in the row (a null set, the rows' values on disk and back, a value
 * the item entry put in a block of its own) is set where the item holds it until a set puts it
 * back in its place: every row reads the last value set, and its first original. */
TEST(ItemAccess, QuietSetsAfterAValueLeftItsPlaceStoreWhereTheItemHoldsIt)
{
    const struct {
        const char* name;
        void (*change)(RF_INSTANCE*);
    } kCases[] = {
        {"set to null",
         [](RF_INSTANCE* g) {
             for (long row = 1; row <= 40; ++row)
                 EXPECT_EQ(rfSetItemLongWorker(g, row, 1, nullptr), RF_OK);
         }},
        {"on disk and back",
         [](RF_INSTANCE* g) {
             EXPECT_EQ(rfDiskStorageSetMode(g, RF_STORAGE_DISK), 1);
             EXPECT_EQ(rfDiskStorageSetMode(g, RF_STORAGE_MEMORY), 1);
         }},
        {"a block of its own",
         [](RF_INSTANCE* g) {
             for (int32_t row = 0; row < 40; ++row) {
                 auto* value = static_cast<int32_t*>(qwstg_alc(g->stg, sizeof(int32_t), g->stg_pool));
                 *value = -row;
                 EXPECT_EQ(rfBufferSetItem(g, RF_PRIMARY, row, 1, value, nullptr), 1);
             }
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RF_INSTANCE* g = quietGrid();
        ASSERT_TRUE(g);
        c.change(g);
        for (long n = 1; n <= 4; ++n)
            for (long row = 1; row <= 40; ++row) {
                const long x = 1000 * n + row;
                ASSERT_EQ(rfSetItemLongWorker(g, row, 1, &x), RF_OK);
                double d = 0;
                ASSERT_EQ(rfGetItemDoubleWorker(g, row, 1, &d, RF_PRIMARY, 0), RF_OK);
                ASSERT_EQ(d, x) << "row " << row << " set " << n;
            }
        for (long row = 1; row <= 40; ++row) {
            double d = 0;
            EXPECT_EQ(rfGetItemDoubleWorker(g, row, 1, &d, RF_PRIMARY, 1), RF_OK);
            EXPECT_EQ(d, row) << "row " << row << "'s original";
        }
        rfFree(g);
    }
}


/* Quiet sets over more rows than a set asks ahead for, after a sort has put the rows out of the
 * order they were made in: 40 retrieved rows of x = 1 .. 40 sorted descending hold 41 - r at row
 * r; each row set three times (the first keeps the original, the second marks it kept, the third
 * is quiet) ends with its last value, its original, one change a set and the row modified. */
TEST(ItemAccess, QuietSetsOverSortedRowsStoreEachRowsValue)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* g = rfCompile("release 9;\ntable(column=(type=long name=x) column=(type=number name=y))\n", error,
                               nullptr, 0);
    ASSERT_TRUE(g) << error;
    rfSetupInstance(g);
    constexpr long kRows = 40;
    for (int32_t r = 1; r <= kRows; ++r) {
        const double y = r * 0.5;
        const RF_ROW_VALUE values[2] = {{1, &r, sizeof r, false}, {2, &y, sizeof y, false}};
        ASSERT_EQ(rfBufferAppendRow(g, RF_PRIMARY, values, 2), 1);
    }
    ASSERT_EQ(rfOpSetSort(g, "x D"), 1);
    ASSERT_EQ(rfSortRows(g), 1);
    auto changes = [g](long row) {
        return rfRowHeader(g->definition->buffers[RF_PRIMARY].rows[row - 1])->change_count();
    };
    std::vector<int32_t> before;
    for (long row = 1; row <= kRows; ++row)
        before.push_back(changes(row));
    for (int n = 1; n <= 3; ++n)
        for (long row = 1; row <= kRows; ++row) {
            const long x = 100 * n + row;
            const double y = 100 * n + row + 0.25;
            ASSERT_EQ(rfSetItemLongWorker(g, row, 1, &x), RF_OK);
            ASSERT_EQ(rfSetItemDoubleWorker(g, row, 2, &y), RF_OK);
        }
    for (long row = 1; row <= kRows; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        double d = 0;
        EXPECT_EQ(rfGetItemDoubleWorker(g, row, 1, &d, RF_PRIMARY, 0), RF_OK);
        EXPECT_EQ(d, 300 + row);
        EXPECT_EQ(rfGetItemDoubleWorker(g, row, 1, &d, RF_PRIMARY, 1), RF_OK);
        EXPECT_EQ(d, 41 - row) << "the original";
        EXPECT_EQ(rfGetItemDoubleWorker(g, row, 2, &d, RF_PRIMARY, 0), RF_OK);
        EXPECT_EQ(d, 300 + row + 0.25);
        EXPECT_EQ(rfGetItemDoubleWorker(g, row, 2, &d, RF_PRIMARY, 1), RF_OK);
        EXPECT_EQ(d, (41 - row) * 0.5) << "the original";
        EXPECT_EQ(rfGetItemStatusWorker(g, row, 0, RF_PRIMARY), RF_DATA_MODIFIED);
        EXPECT_EQ(changes(row) - before[static_cast<size_t>(row - 1)], 6);
    }
    rfFree(g);
}

TEST(ItemText, ComputedAndFormattedTexts)
{
    Window g;
    char* text = nullptr;
    long length = 0;
    /* a char item through its column's format */
    EXPECT_EQ(rfFormattedItemText(g.inst, 1, 1, &text, 0, 0, 0, &length, g.inst->stg, g.inst->stg_pool), 0);
    EXPECT_STREQ(text, "abc-de");
    qwstg_fee(g.inst->stg, text);
    EXPECT_EQ(rfFormattedItemText(g.inst, 1, 2, &text, 0, 0, 0, &length, g.inst->stg, g.inst->stg_pool), RF_E_TYPE);
    /* a format set at run time is the one used next */
    EXPECT_EQ(rfSetColumnFormat(g.w, 1, "@@-@@@"), 0);
    EXPECT_EQ(rfFormattedItemText(g.inst, 1, 1, &text, 0, 0, 0, &length, g.inst->stg, g.inst->stg_pool), 0);
    EXPECT_STREQ(text, "ab-cde");
    qwstg_fee(g.inst->stg, text);
    /* a string expression renders, a number expression gives "" */
    EXPECT_EQ(rfComputedItemText(g.inst, 2, 1002, &text, 0, 0, 0, &length, g.inst->stg, g.inst->stg_pool), 0);
    EXPECT_STREQ(text, "r2x");
    EXPECT_EQ(length, 3);
    qwstg_fee(g.inst->stg, text);
    EXPECT_EQ(rfComputedItemText(g.inst, 2, 1001, &text, 0, 0, 0, &length, g.inst->stg, g.inst->stg_pool), 0);
    EXPECT_STREQ(text, "");
    qwstg_fee(g.inst->stg, text);
    EXPECT_EQ(rfComputedItemText(g.inst, 0, 1001, &text, 0, 0, 0, &length, g.inst->stg, g.inst->stg_pool), RF_E_ROW);
    EXPECT_EQ(rfComputedItemText(g.inst, 1, 1001, &text, 0, 3, 0, &length, g.inst->stg, g.inst->stg_pool), RF_E_NO_GRID);
    EXPECT_EQ(rfComputedItemText(g.inst, 1, 1001, nullptr, 5, 0, 0, &length, nullptr, nullptr), RF_E_NO_GRID);
    /* a computed number through the double and string getters */
    EXPECT_EQ(g.number(3, 1001), 6.0);
    EXPECT_EQ(g.text(3, 1001), "6");
}

/* Column names are found whatever their case, up to a tab, or by number after '#'. */
TEST(ItemText, ColumnNumbersByName)
{
    Window g;
    const struct {
        const char* name;
        int column;
    } kCases[] = {{"g", 7}, {"G", 7}, {"t", 12}, {"T\tx", 12}, {"t\t", 12}, {"#12", 12},
                  {"#13", 0}, {"#", 0}, {"nosuch", 0}, {"", 0}, {"g ", 0}};
    for (const auto& c : kCases)
        EXPECT_EQ(rfColumnNumberByName(g.inst, c.name), c.column) << c.name;
}

TEST(ItemText, ComputedFieldsByNameTakeTheirNumberInTheComputedFieldTable)
{
    Window g;
    EXPECT_EQ(rfColumnNumberByName(g.inst, "TWICE"), 1001);
    EXPECT_EQ(rfColumnNumberByName(g.inst, "ax\tignored"), 1002);
    /* a computed field that Modify creates takes the next number, which its items answer to */
    EXPECT_EQ(rfModifyCore(g.inst, "create compute(band=detail expression=\"b + 100\" name=more x=\"1\" y=\"1\""
                                   " height=\"1\" width=\"1\")"),
              nullptr);
    EXPECT_EQ(rfColumnNumberByName(g.inst, "more"), 1003);
    EXPECT_EQ(g.number(2, 1003), 102.0);
    /* a destroyed one keeps its number from the others and is no longer found */
    EXPECT_EQ(rfModifyCore(g.inst, "destroy twice"), nullptr);
    EXPECT_EQ(rfColumnNumberByName(g.inst, "twice"), 0);
    EXPECT_EQ(rfColumnNumberByName(g.inst, "more"), 1003);
    double d = 0;
    EXPECT_NE(rfGetItemDouble(g.w, 2, 1001, &d, 0, 0), 0);
}

TEST(RowInsert, NumbersOfTheNewRowAndTheMovedRows)
{
    Window g;
    double d = 0;
    const struct {
        long before;
        long answer;
    } kCases[] = {{0, 4}, {9, 5}, {6, 6}, {1, 1}};
    for (const auto& c : kCases)
        EXPECT_EQ(rfSendMessage(g.w, 0x520, 0, c.before), c.answer) << c.before;
    ASSERT_EQ(g.rows(), 7);
    /* the row inserted at 1 moved the first row to 2 */
    EXPECT_EQ(rfGetItemDouble(g.w, 2, 2, &d, 0, 0), 0);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(rfGetItemDouble(g.w, 1, 2, &d, 0, 0), RF_E_NULL);
}

TEST(RowInsert, InitialValuesByKeywordAndType)
{
    Window g;
    ASSERT_EQ(rfSendMessage(g.w, 0x520, 0, 0), 4);
    EXPECT_EQ(g.text(4, 1), "     ");
    PSH_TIME t{};
    EXPECT_EQ(rfGetItemDateTime(g.w, 4, 4, &t, 0, 0), 0);
    EXPECT_EQ(t.hour, PSH_TIME_NO_TIME);
    EXPECT_GT(t.year, 100);
    EXPECT_EQ(rfGetItemDateTime(g.w, 4, 9, &t, 0, 0), 0);
    EXPECT_EQ(t.year, PSH_TIME_NO_DATE);
    EXPECT_EQ(g.text(4, 7), "<-6>") << "today on a char column is null, not the text";
    EXPECT_EQ(g.text(4, 6), "<-6>") << "spaces on a number column is null";
    PSH_DEC dec{};
    EXPECT_EQ(rfGetItemDecimal(g.w, 4, 5, &dec, 0, 0), 0);
    char digits[40];
    ConvDecimalToAscii(digits, &dec);
    EXPECT_STREQ(digits, "1.01");
    EXPECT_EQ(g.text(4, 2), "<-6>");
    /* in query mode every item of a new row is null */
    g.inst->state_flags |= RF_STATE_QUERY_MODE;
    EXPECT_EQ(rfInsertRow(g.inst, 0), 5);
    g.inst->state_flags &= ~RF_STATE_QUERY_MODE;
    EXPECT_EQ(g.text(5, 1), "<-6>");
}

TEST(RowInsert, AGridOfComputedColumnsOnlyAppendsNothing)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* inst = rfCompile("release 9;\ntable(column=(type=long name=a compute=\"1\"))\n", error, nullptr, 0);
    ASSERT_TRUE(inst) << error;
    ASSERT_TRUE(inst->definition->columns[1].compute);
    EXPECT_EQ(rfInsertRow(inst, 0), -1);
    EXPECT_EQ(inst->definition->buffers[RF_PRIMARY].count, 0);
    rfFree(inst);
}

TEST(RowInsert, ALongNumericInitialTextIsReadWithinItsBound)
{
    /* 300 digits: the work copy keeps 255 characters, the leading number of them */
    std::string digits(300, '1');
    std::string syntax = "release 9;\ntable(column=(type=number name=n initial=\"" + digits + "\"))\n";
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* inst = rfCompile(syntax.c_str(), error, nullptr, 0);
    ASSERT_TRUE(inst) << error;
    EXPECT_EQ(rfInsertRow(inst, 0), 1);
    double d = 0;
    EXPECT_EQ(rfGetItemDoubleWorker(inst, 1, 1, &d, 0, 0), 0);
    EXPECT_GT(d, 1e250);
    rfFree(inst);
}

int g_layouts = 0;
std::vector<int32_t> g_invalidated;

TEST(RowInsert, TheDisplayIsLaidOutForLinesOfSeveralRowsAndRepaintedFromTheNewRow)
{
    Window g;
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.layout_pages = [](RF_INSTANCE*, int) { ++g_layouts; };
    rows.update_row_positions = nullptr; /* the test sets the visible range itself */
    rows.row_rect = [](RF_INSTANCE*, int32_t row, RECT* rect) {
        *rect = RECT{0, row * 10, 100, row * 10 + 10};
        return 1;
    };
    rows.screen_invalidate = [](RF_INSTANCE*, const RECT* rect, int) { g_invalidated.push_back(rect ? rect->top / 10 : -1); };
    RF_DATA_HOOKS saved = rfDataExchangeHooks(rows);
    g_layouts = 0;
    g_invalidated.clear();
    g.inst->definition->last_visible_row = 3;
    EXPECT_EQ(rfInsertRow(g.inst, 2), 2);
    EXPECT_EQ(g_layouts, 0);
    EXPECT_EQ(g_invalidated, (std::vector<int32_t>{1, 2, 3})) << "rows 2 to the last on the page";
    g.inst->rows_per_detail = 2;
    g_invalidated.clear();
    EXPECT_EQ(rfInsertRow(g.inst, 4), 4);
    EXPECT_EQ(g_layouts, 1);
    EXPECT_EQ(g_invalidated, (std::vector<int32_t>{3, 2, 3})) << "the area from the row down, then its line";
    rfDataExchangeHooks(saved);
}

} // namespace

