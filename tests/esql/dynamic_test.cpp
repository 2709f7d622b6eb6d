// Dynamic SQL and blobs on the recording driver (what is sent and what is refused before anything
// is sent), and the description area's built-ins over an area filled by hand.
#include "tests/esql/fixture.h"

#include "database/esql/description_area.h"

using namespace esqltest;
using namespace qw::esql;

namespace {

// Runtime errors are recorded by their number as shown.
constexpr long kNullObjectShown = 2, kNotPreparedShown = 20;

// Adds to the shared fixture a transaction that is already connected, so a test can compare the
// recorder's count with zero from its first statement on.
class Dynamic : public EsqlTest {
protected:
    // Connects through the SM_DBSTART instruction and checks that it succeeded. A failed connect
    // is reported but the transaction is still returned.
    OB_RTINST* connected()
    {
        OB_RTINST* t = transaction();
        statement("SM_DBSTART", t);
        EXPECT_EQ(code(t), 0);
        // The connect leaves its own records. Dropping them here is what lets a later count of 0
        // mean that the statement under test sent nothing.
        tst.reset();
        return t;
    }
};

TEST_F(Dynamic, ExecuteOfAStagingAreaChecksItsMarkersAndWritesLiterals)
{
    OB_RTINST* t = connected();
    Object* sa = staging();
    rtdb_prepare(s, sa, "UPDATE t SET a = ? WHERE b = '?' AND c = ?", t);
    // The text has three question marks, but the one inside quotes is data, so two markers are
    // counted.
    EXPECT_EQ(ob_get_int_field(s, sa, RTDB_SA_MARKERS), 2);
    // Preparing sends nothing: the text waits in the staging area until EXECUTE has values to
    // write into it.
    EXPECT_EQ(tst.count(), 0);
    OT_DATA_NODE one[1] = {str("x")};
    rtdb_executedyn(s, add({"EXECUTE"}), 1, one, sa);
    // One value for two markers is refused before the driver is called, so the count stays 0.
    EXPECT_EQ(code(t), -1);
    EXPECT_EQ(err(t), "Mismatch between prepared number of substitution variables and execute parameters");
    EXPECT_EQ(tst.count(), 0);
    OT_DATA_NODE two[2] = {str("it's"), lng(4)};
    rtdb_executedyn(s, add({"EXECUTE"}), 2, two, sa);
    EXPECT_EQ(code(t), 0);
    // The string is quoted and its apostrophe doubled, the long is written bare, and the quoted
    // question mark stays as it was: values go to the markers in order, "it's" to a and 4 to c.
    EXPECT_EQ(tst.texts(DBIREQ_RUNTIME_EXECUTE),
              std::vector<std::string>{"UPDATE t SET a = 'it''s' WHERE b = '?' AND c = 4"});
}

TEST_F(Dynamic, AStagingAreaWithoutATransactionIsNotPrepared)
{
    // staging() leaves the transaction field a null object, and that is what makes the area count
    // as not prepared.
    Object* sa = staging();
    rtdb_executedyn(s, add({"EXECUTE"}), 0, nullptr, sa);
    EXPECT_EQ(raised(), std::vector<long>{kNotPreparedShown});
    // The list of raised errors is one static vector. Without this clear the second comparison
    // would see both numbers.
    raised().clear();
    rtdb_executedyn(s, add({"EXECUTE"}), 0, nullptr, nullptr);
    EXPECT_EQ(raised(), std::vector<long>{kNullObjectShown});
}

TEST_F(Dynamic, BlobStatementsRefuseEmptyAndOtherValuesBeforeSending)
{
    OB_RTINST* t = connected();
    const unsigned long update = add({"UPDATEBLOB t SET b = :b WHERE k = :k"});
    OT_DATA_NODE key = lng(1);
    // A block of length 0 is a blob that is not null yet has no bytes. Together with the null blob
    // it covers both ways of being empty, and both get the same message.
    void* empty = ob_alloc_counted_block(s, 0, nullptr);
    OT_DATA_NODE blobs[] = {{reinterpret_cast<unsigned long>(empty), OT_FLAGS_APART, OT_TYPE_BLOB},
                            null_of(OT_TYPE_BLOB)};
    for (OT_DATA_NODE& b : blobs) {
        rtdb_updateblob(s, update, 1, &key, t, &b);
        EXPECT_EQ(err(t), "Blob variable for UPDATEBLOB cannot be empty");
    }
    OT_DATA_NODE text = str("not a blob");
    rtdb_updateblob(s, update, 1, &key, t, &text);
    EXPECT_EQ(err(t), "Database statement must refer to blob variable");
    // The reading side makes the same check on its output: a string variable is refused as the
    // target of SELECTBLOB.
    Out* into = out(OT_TYPE_STRING);
    rtdb_selectblob(s, add({"SELECTBLOB b FROM t WHERE k = :k"}), 1, 1, &key, &into->ref, t);
    EXPECT_EQ(err(t), "Database statement must refer to blob variable");
    // One count at the end covers the four refused calls above: two empty blobs, a string value
    // and a string target.
    EXPECT_EQ(tst.count(), 0);
}

TEST_F(Dynamic, BlobStatementsNameTheColumnTableAndKey)
{
    OB_RTINST* t = connected();
    OT_DATA_NODE key = str("O'Neil");
    void* blob = ob_alloc_counted_block(s, 3, nullptr);
    // Three bytes are copied without a terminator, since the block carries its own length.
    memcpy(ob_blob_bytes(blob), "abc", 3);
    OT_DATA_NODE value = {reinterpret_cast<unsigned long>(blob), OT_FLAGS_APART, OT_TYPE_BLOB};
    rtdb_updateblob(s, add({"UPDATEBLOB pics SET img = :b WHERE name = :k"}), 1, &key, t, &value);
    const TST_RECORD* w = tst.last(DBIREQ_WRITE_BLOB);
    ASSERT_NE(w, nullptr);
    // Words that are not part of the name or the key are overwritten with blanks, so the text
    // keeps its length. "UPDATEBLOB " is 11 characters and becomes "from" and 7 blanks; " SET img
    // = :b " becomes 14 blanks.
    EXPECT_STREQ(w->text[TST_ARG_TEXT], "from       pics              WHERE name = 'O''Neil'");
    Out* into = out(OT_TYPE_BLOB);
    rtdb_selectblob(s, add({"SELECTBLOB img FROM pics WHERE name = :k"}), 1, 1, &key, &into->ref, t);
    const TST_RECORD* r = tst.last(DBIREQ_READ_BLOB);
    ASSERT_NE(r, nullptr);
    // The 15 characters of "SELECTBLOB img " turn into blanks, and the statement's own FROM is
    // kept. The key is written as a literal with its apostrophe doubled.
    EXPECT_STREQ(r->text[TST_ARG_TEXT], "               FROM pics WHERE name = 'O''Neil'");
}

// A description area filled as a describe and a fetch leave it: three outputs.
class AreaBuiltins : public EsqlTest {
protected:
    void SetUp() override
    {
        EsqlTest::SetUp();
        area = EsqlTest::area();
        // The sizes set the valid positions for the tests below: 1 to 3 for outputs, 1 to 2 for
        // inputs.
        resize_outputs(s, area, 3);
        resize_inputs(s, area, 2);
        const long types[3] = {RTDB_PT_DECIMAL, RTDB_PT_BOOLEAN, RTDB_PT_DATETIME};
        for (unsigned long i = 0; i < 3; ++i) {
            // Area positions count from 1, hence i + 1.
            OT_DATA_NODE* t = area_item(s, area, RTDB_DA_OUTPUT_TYPES, i + 1);
            t->data = static_cast<unsigned long>(types[i]);
            // Storing the data is not enough: the item would still be read as null while its null
            // flag is set.
            t->flags &= static_cast<unsigned short>(~OT_FLAG_NULL);
        }
        PSH_DEC dec = {};
        ConvAsciiToDecimal(&dec, "2.75");
        // A value goes into the array of its own type at its column's position, so column 1 uses
        // item 1 of the decimal array and column 2 uses item 2 of the boolean array.
        set_item(RTDB_DA_OUTPUT_BASE + RTDB_PT_DECIMAL, 1, apart(dec, OT_TYPE_DEC));
        set_item(RTDB_DA_OUTPUT_BASE + RTDB_PT_BOOLEAN, 2, integer(1, OT_TYPE_BOOL));
        PSH_TIME stamp = {};
        // Years count from 1900, so 124 is 2024 and the 99 below is 1999.
        stamp.year = 124;
        stamp.month = 5;
        stamp.day = 7;
        stamp.hour = 8;
        set_item(RTDB_DA_OUTPUT_BASE + RTDB_PT_DATETIME, 3, apart(stamp, OT_TYPE_DATETIME));
        PSH_TIME day = {};
        day.year = 99;
        day.day = 2;
        // Column 3 gets a second value, in the date array, although its type says datetime. The
        // two differ in year and day, so a getter that reads the wrong array is noticed.
        set_item(RTDB_DA_OUTPUT_BASE + RTDB_PT_DATE, 3, apart(day, OT_TYPE_DATE));
    }
    // Replaces an item and hands it the new value's storage. The position must exist, because the
    // item is used without a null check.
    void set_item(unsigned long field, unsigned long i, OT_DATA_NODE v)
    {
        OT_DATA_NODE* item = area_item(s, area, field, i);
        // The old value is released first, as the assignment overwrites the pointer to it.
        ot_free_out_node(s, item);
        *item = v;
    }
    OT_RETURN_VAL call(long(QWAPI* builtin)(obthis*, unsigned long), std::vector<OT_DATA_NODE> args)
    {
        return call_builtin(builtin, area, std::move(args));
    }
    // Reads a column as a number. The result must not be null, as it is read as a double straight
    // away.
    double number(long position)
    {
        OT_RETURN_VAL r = call(fnGetDynamicNumber, {integer(position)});
        EXPECT_FALSE(ot_node_is_null(&r.node)) << position;
        return *static_cast<double*>(ot_node_ptr(&r.node));
    }
    OB_RTINST* area = nullptr;
};

TEST_F(AreaBuiltins, GetDynamicNumberByTheColumnsType)
{
    EXPECT_EQ(number(1), 2.75);
    EXPECT_EQ(number(2), 1.0);
    // The positions just below and above 1 to 3, and a negative one, give a plain 0 and not null.
    for (long out_of_range : {0L, -1L, 4L})
        EXPECT_EQ(number(out_of_range), 0.0) << out_of_range;
    OT_RETURN_VAL r = call(fnGetDynamicString, {integer(4)});
    EXPECT_FALSE(ot_node_is_null(&r.node));
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&r.node)), "");
}

TEST_F(AreaBuiltins, DateGettersReadTheirOwnArrayWhateverTheColumn)
{
    // Column 3 is a datetime; GetDynamicDate reads the date array there.
    OT_RETURN_VAL date = call(fnGetDynamicDate, {integer(3)});
    const auto* d = static_cast<const PSH_TIME*>(ot_node_ptr(&date.node));
    EXPECT_EQ(d->year, 99);
    EXPECT_EQ(d->day, 2);
    // The stored date has hour 0, but the getter answers with the mark for "no time", so a date
    // never looks like midnight.
    EXPECT_EQ(d->hour, PSH_TIME_NO_TIME);
    OT_RETURN_VAL stamp = call(fnGetDynamicDateTime, {integer(3)});
    EXPECT_EQ(static_cast<const PSH_TIME*>(ot_node_ptr(&stamp.node))->hour, 8);
    // Out of range: 1900-01-01 00:00:00, not null; a null stored value: null.
    for (long position : {0L, 4L}) {
        OT_RETURN_VAL r = call(fnGetDynamicDateTime, {integer(position)});
        EXPECT_FALSE(ot_node_is_null(&r.node));
        const auto* t = static_cast<const PSH_TIME*>(ot_node_ptr(&r.node));
        EXPECT_EQ(t->year, 0);
        EXPECT_EQ(t->day, 1);
        EXPECT_EQ(t->hour, 0);
    }
    // Column 1 is a decimal, yet the getter finds the null in the date array: the column's type
    // plays no part here either.
    set_item(RTDB_DA_OUTPUT_BASE + RTDB_PT_DATE, 1, null_of(OT_TYPE_DATE));
    OT_RETURN_VAL none = call(fnGetDynamicDate, {integer(1)});
    EXPECT_TRUE(ot_node_is_null(&none.node));
}

TEST_F(AreaBuiltins, SetDynamicParmStoresSupportedValuesOnly)
{
    // The answer is a 16-bit integer in a wider word. Masking and casting to short turns 0xFFFF
    // back into -1.
    auto answer = [&](std::vector<OT_DATA_NODE> args) {
        return static_cast<short>(call(fnSetDynamicParm, std::move(args)).node.data & 0xFFFF);
    };
    EXPECT_EQ(answer({integer(2), str("text")}), 1);
    // Storing a value also records its type, which starts at 0 for an input not yet set.
    EXPECT_EQ(area_item(s, area, RTDB_DA_INPUT_TYPES, 2)->data, static_cast<unsigned long>(RTDB_PT_STRING));
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(area_item(s, area, RTDB_DA_INPUT_BASE + RTDB_PT_STRING, 2))),
                 "text");
    void* blob = ob_alloc_counted_block(s, 1, nullptr);
    EXPECT_EQ(answer({integer(1), {reinterpret_cast<unsigned long>(blob), OT_FLAGS_APART, OT_TYPE_BLOB}}), -1);
    // A refused blob leaves the input's type at 0, so the area is not left half changed.
    EXPECT_EQ(area_item(s, area, RTDB_DA_INPUT_TYPES, 1)->data, 0u);
    EXPECT_EQ(answer({integer(0), lng(5)}), -1);
    // The refused position 0 has not resized the array: it still has the two items from SetUp.
    EXPECT_EQ(area_count(s, area, RTDB_DA_INPUT_BASE + RTDB_PT_INTEGER), 2u);
    // Position 3 is one past the two inputs. It is refused, and the area does not grow to hold it.
    EXPECT_EQ(answer({integer(3), lng(5)}), -1);
}

TEST_F(AreaBuiltins, ANullArrayIsMadeOnUseAndAFieldOfNoArrayIsLeftAlone)
{
    const unsigned long strings = RTDB_DA_OUTPUT_BASE + RTDB_PT_STRING;
    ob_set_array_field(s, area, strings, nullptr);
    // A null array counts as empty and is not an error.
    EXPECT_EQ(area_count(s, area, strings), 0u);
    // Resizing has to create the missing array, with the string item type that its field calls
    // for.
    resize_outputs(s, area, 2);
    unsigned long count = 0;
    OB_NARRAY* made = ob_get_array_field(s, area, strings, &count);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ob_narray_item_type(made), OT_TYPE_STRING);
    EXPECT_EQ(area_item(s, area, strings, 2)->type, OT_TYPE_STRING);

    // An object whose field is a plain string is no description area: nothing is written there.
    Object* other = object(29);
    set_text(other, strings, "kept");
    resize_outputs(s, other, 2);
    // The field holds a string and not an array, so the lookup gives null and the text survives
    // the resize.
    EXPECT_EQ(area_item(s, other, strings, 1), nullptr);
    EXPECT_EQ(text(other, strings), "kept");
}

}  // namespace
