// Result sets as the application server's tabular results: the type mapping, a conversion of
// another result set (names, widths, scales, nulls, values), the trip through a stream of the
// stand-in ORB client library and back, and what a peer's record of an unknown type answers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "remote/tabular_results.h"
#include "standins/orb/orb_standin.h"
#include "values/values.h"

using namespace qw::remote;

namespace {

// A source result set of three rows: an unnamed string column of width 300, an unsigned long, a
// decimal of scale 2, a blob, a date; row 2 is null everywhere.
class Source final : public qw::ext::QwResultSet {
public:
    // Hands out the object without counting a reference, in keeping with the fixed answers of
    // AddRef and Release below.
    HRESULT __stdcall QueryInterface(REFIID id, void** out) override
    {
        if (IsEqualGUID(id, IID_IUnknown) || IsEqualGUID(id, qw::ext::IID_QwResultSet)) {
            *out = static_cast<qw::ext::QwResultSet*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // AddRef and Release answer fixed numbers and free nothing, because the tests keep a Source on
    // the stack. It must therefore outlive whoever is given a pointer to it.
    ULONG __stdcall AddRef() override { return 2; }
    ULONG __stdcall Release() override { return 1; }
    // The comma expression stores the count first and then yields S_OK as the return value.
    HRESULT __stdcall GetRowCount(long* count) override { return *count = 3, S_OK; }
    HRESULT __stdcall GetColumnCount(long* count) override { return *count = 5, S_OK; }
    HRESULT __stdcall GetColumnMetaData(long column, StringValue** name, long* second, long* type, long* width,
                                        long* third) override
    {
        // Columns count from 1, so column must lie in 1 to 5. For the decimal in column 3 the
        // width entry, 2, is its scale. Each output pointer may be null and is then skipped.
        static const long types[] = {6, 10, 5, 11, 12}, widths[] = {300, 10, 2, 0, 0};
        static const char* names[] = {nullptr, "amount", "price", "photo", "due"};
        if (second)
            *second = 0;
        if (third)
            *third = 0;
        if (type)
            *type = types[column - 1];
        if (width)
            *width = widths[column - 1];
        if (name) {
            *name = nullptr;
            // Column 1 leaves the name null with S_OK; the conversion must then make up "col1".
            if (names[column - 1])
                CreateString(names[column - 1], name);
        }
        return S_OK;
    }
    // A null value is reported as S_OK with a null pointer, not as an error. The caller receives
    // the string and has to release it.
    HRESULT __stdcall GetItemString(long row, long, StringValue** value) override
    {
        *value = nullptr;
        return row == 2 ? S_OK : CreateString(row == 1 ? "first" : "third", value);
    }
    // The set has no column of type date-and-time or time, so this getter and GetItemTime fail if
    // the conversion picks them for a wrong column.
    HRESULT __stdcall GetItemDateTime(long, long, DateTimeValue** value) override { return *value = nullptr, E_INVALIDARG; }
    HRESULT __stdcall GetItemDate(long row, long, DateTimeValue** value) override
    {
        *value = nullptr;
        PSH_TIME when = {};
        when.year = 126;  // 2026
        when.month = 11;  // December
        // The day follows the row, so row 3 gives 3 December 2026 and a mix-up of rows would show.
        when.day = static_cast<uint8_t>(row);
        return row == 2 ? S_OK : CreateDateFromPSH_TIME(&when, value);
    }
    HRESULT __stdcall GetItemTime(long, long, DateTimeValue** value) override { return *value = nullptr, E_INVALIDARG; }
    // A double cannot be null, hence the separate flag. 4000000000 is above 2147483647, the
    // largest signed 32-bit number; read back as signed it would turn into -294967296.
    HRESULT __stdcall GetItemNumber(long row, long, double* value, long* is_null) override
    {
        *value = row == 2 ? 0 : 4000000000.0;
        *is_null = row == 2;
        return S_OK;
    }
    HRESULT __stdcall GetItemDecimal(long row, long, DecimalValue** value) override
    {
        *value = nullptr;
        if (row == 2)
            return S_OK;
        PSH_DEC number = {};
        // Both texts have two decimals, matching the scale of 2. "12.50" would show a lost
        // trailing zero and "-0.01" a lost sign or scale.
        ConvAsciiToDecimal(&number, row == 1 ? "12.50" : "-0.01");
        return CreateDecimalFromPSH_DEC(&number, value);
    }
    HRESULT __stdcall Reserved12(void*) override { return S_OK; }
    HRESULT __stdcall Reserved13() override { return S_OK; }
};

// Takes over the caller's reference: the text is copied before the release, since it belongs to
// the string object. The passed pointer is stale afterwards. Null gives "<null>".
std::string text_of(StringValue* s)
{
    const char* t = nullptr;
    if (s)
        s->GetText(&t);
    std::string copy = t ? t : "<null>";
    if (s)
        s->Release();
    return copy;
}

// Also takes over the reference. ToString makes a separate string object, so the decimal can be
// released before text_of reads and releases that string.
std::string decimal_of(DecimalValue* d)
{
    if (!d)
        return "<null>";
    StringValue* s = nullptr;
    d->ToString(&s);
    d->Release();
    return text_of(s);
}

class TabularResults : public ::testing::Test {
protected:
    void SetUp() override { ZorTest_Reset(); }
    // What every reader of a converted set must see.
    static void expect_converted(ZorResultSet* r)
    {
        long rows = 0, columns = 0;
        r->GetRowCount(&rows);
        r->GetColumnCount(&columns);
        EXPECT_EQ(rows, 3);
        EXPECT_EQ(columns, 5);
        // Differs from the source in one place: the unnamed first column is now "col1", after its
        // position counted from 1.
        const struct {
            const char* name;
            long type, width;
        } meta[] = {{"col1", 6, 300}, {"amount", 10, 10}, {"price", 5, 2}, {"photo", 11, 0}, {"due", 12, 0}};
        for (long c = 1; c <= 5; ++c) {
            StringValue* name = nullptr;
            long second = -1, type = 0, width = -1;
            // A failed ASSERT leaves this helper alone; the calling test goes on. The last
            // argument is null to show that an output the caller does not want may be left out.
            ASSERT_EQ(r->GetColumnMetaData(c, &name, &second, &type, &width, nullptr), S_OK);
            EXPECT_EQ(text_of(name), meta[c - 1].name);
            EXPECT_EQ(type, meta[c - 1].type) << c;
            EXPECT_EQ(width, meta[c - 1].width) << "a decimal reports its scale, column " << c;
        }
        StringValue* s = nullptr;
        EXPECT_EQ(r->GetItemString(1, 1, &s), S_OK);
        EXPECT_EQ(text_of(s), "first");
        // s still holds the pointer text_of has released, so the null check below proves that the
        // getter overwrites it.
        EXPECT_EQ(r->GetItemString(2, 1, &s), S_OK);
        EXPECT_EQ(s, nullptr) << "a null row";
        double n = 0;
        long null = -1;
        EXPECT_EQ(r->GetItemNumber(1, 2, &n, &null), S_OK);
        EXPECT_EQ(n, 4000000000.0) << "unsigned long read back unsigned";
        EXPECT_EQ(null, 0);
        EXPECT_EQ(r->GetItemNumber(2, 2, &n, &null), S_OK);
        EXPECT_EQ(null, 1);
        DecimalValue* d = nullptr;
        EXPECT_EQ(r->GetItemDecimal(1, 3, &d), S_OK);
        EXPECT_EQ(decimal_of(d), "12.50");
        EXPECT_EQ(r->GetItemDecimal(3, 3, &d), S_OK);
        EXPECT_EQ(decimal_of(d), "-0.01");
        DateTimeValue* when = nullptr;
        EXPECT_EQ(r->GetItemDate(3, 5, &when), S_OK);
        ASSERT_NE(when, nullptr);
        PSH_TIME record = {};
        when->GetRecord(&record);
        when->Release();
        EXPECT_EQ(record.year, 126);
        EXPECT_EQ(record.month, 11);
        EXPECT_EQ(record.day, 3);
        // The three refusals cover a getter that does not fit the column's type and an index one
        // past the end: column 6 of 5 and row 4 of 3.
        EXPECT_EQ(r->GetItemNumber(1, 1, &n, &null), E_INVALIDARG) << "a number of a string column";
        EXPECT_EQ(r->GetItemString(1, 6, &s), E_INVALIDARG) << "no column 6";
        EXPECT_EQ(r->GetItemString(4, 1, &s), E_INVALIDARG) << "no row 4";
    }
};

TEST(TabularTypes, ValueTypesAndSqlTypes)
{
    // The unsigned types 9 and 10 share the SQL types 5 and 4 with 1 and 2 and are told apart by
    // the flag 0x80. For strings the width decides: 255 still gives 12, 256 gives -1. Type 8 has
    // no SQL type and gives 0.
    const struct {
        long value, width, sql;
        unsigned long flags;
    } cases[] = {{1, 0, 5, 0}, {9, 0, 5, 0x80}, {2, 0, 4, 0}, {10, 0, 4, 0x80}, {3, 0, 7, 0}, {4, 0, 8, 0},
                 {5, 2, 3, 0}, {6, 255, 12, 0}, {6, 256, -1, 0}, {7, 0, -7, 0}, {11, 0, -4, 0},
                 {12, 0, 91, 0}, {13, 0, 92, 0}, {14, 0, 93, 0}, {8, 0, 0, 0}};
    for (const auto& c : cases) {
        // Starts at 7, a value no case expects, so a mapping that leaves the flags unset is
        // noticed.
        unsigned long flags = 7;
        EXPECT_EQ(sqlTypeForValueType(c.value, c.width, &flags), c.sql) << c.value << "/" << c.width;
        EXPECT_EQ(flags, c.flags) << c.value;
        if (c.sql != 0) {
            // The way back needs the flags: 5 with 0 is type 1, 5 with 0x80 is type 9. Both 12 and
            // -1 lead back to strings, so the width is not recovered.
            EXPECT_EQ(valueTypeForSqlType(c.sql, c.flags), c.value) << c.sql;
        }
    }
    // This direction alone knows -6: no value type in the table above maps to it.
    EXPECT_EQ(valueTypeForSqlType(-6, 0), 1) << "tiny integers read as int";
    EXPECT_EQ(valueTypeForSqlType(1111, 0), 0);
}

TEST_F(TabularResults, ConvertsAnotherResultSet)
{
    Source source;
    ZorResultSet* r = ZorResultSet::Make();
    // The set from Make gets its first reference here. QueryInterface below adds a second, which
    // is why two releases follow and the last one answers 0.
    r->AddRef();
    ASSERT_EQ(r->fillFrom(&source), S_OK);
    expect_converted(r);
    // A blob column arrives as empty, non-null binaries.
    const auto* record = r->record();
    // The record's buffer counts from 0, so index 3 is column 4, "photo".
    const auto* photo = &static_cast<const qw::remote::TabularResults::Column*>(record->columns.buffer)[3];
    EXPECT_EQ(photo->type, -4);
    EXPECT_EQ(static_cast<const unsigned char*>(photo->nulls.buffer)[0], 0);
    EXPECT_EQ(static_cast<const ZorSequence*>(photo->binaries.buffer)[0].length, 0u);
    void* own = nullptr;
    EXPECT_EQ(r->QueryInterface(kZorResultSetId, &own), S_OK);
    // The class is reached through its QwResultSet base, so the pointer is compared as that base;
    // another base could have another address.
    EXPECT_EQ(own, static_cast<qw::ext::QwResultSet*>(r));
    r->Release();
    EXPECT_EQ(r->Release(), 0u);
}

// Written through the hook to a loop-back stream and read back through the other hook: the same
// set, and no library memory left behind.
TEST_F(TabularResults, TravelsThroughAStream)
{
    // Taken before the stream exists and compared after both the set and the stream are gone, so a
    // block left by either hook shows as a difference.
    const long blocks = ZorTest_Live(0);
    Source source;
    ZorStream* stream = ZorTest_NewLoopbackStream(1);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(ZorResultSet_toStream(static_cast<qw::ext::QwResultSet*>(&source), stream, nullptr), 0);
    void* read = nullptr;
    ASSERT_EQ(ZorResultSet_fromStream(&read, stream), 0);
    EXPECT_EQ(stream->status, 0);
    // The hook hands the object over as a void pointer to its QwResultSet base. It must be cast
    // back to that base first and then down to the class; a direct cast could give a wrong
    // address.
    auto* back = static_cast<ZorResultSet*>(static_cast<qw::ext::QwResultSet*>(read));
    expect_converted(back);
    // Unlike a set from Make, one that was read already carries a reference, so a single release
    // ends it.
    EXPECT_EQ(back->Release(), 0u);
    stream->ops->finish(stream);
    EXPECT_EQ(ZorTest_Live(0), blocks);
}

// A peer's column of a type this system does not know: numbers answer E_FAIL and 0.
TEST_F(TabularResults, UnknownColumnTypeFromAPeer)
{
    ZorStream* s = ZorTest_NewLoopbackStream(1);
    const ZorStreamOps* o = s->ops;
    // The record is written by hand in the order the reader expects: a word, the column count 1
    // and three zero counts, then for the column two strings, its type and its number of values.
    o->write_ulong(s, 1);
    o->write_ulong(s, 1);
    o->write_ulong(s, 0);
    o->write_ulong(s, 0);
    o->write_ulong(s, 0);
    o->write_string(s, "odd", 0);
    o->write_string(s, "", 0);
    o->write_long(s, 1111);
    o->write_ulong(s, 0);
    void* read = nullptr;
    ASSERT_EQ(ZorResultSet_fromStream(&read, s), 0);
    auto* r = static_cast<ZorResultSet*>(static_cast<qw::ext::QwResultSet*>(read));
    // The start value 5 makes sure that the 0 expected below was stored by the failing getter.
    double n = 5;
    long null = 0;
    // E_FAIL sets an unknown type apart from a known one read with the wrong getter, which answers
    // E_INVALIDARG in expect_converted.
    EXPECT_EQ(r->GetItemNumber(1, 1, &n, &null), E_FAIL);
    EXPECT_EQ(n, 0);
    StringValue* text = nullptr;
    EXPECT_EQ(r->GetItemString(1, 1, &text), E_FAIL);
    r->Release();
    o->finish(s);
}

}  // namespace

namespace {

// Counts a peer announces that its stream does not hold: the read ends in MARSHAL, no buffer is
// sized by the count (18,512,791 columns were 216 bytes in 32 bits, 0x20000001 doubles 8 bytes),
// and nothing of the record is left behind.
TEST_F(TabularResults, CountsTheStreamDoesNotHoldEndInMarshal)
{
    // Both counts are chosen to wrap in 32 bits: 18,512,791 times 232 is 4,294,967,512, which
    // leaves 216 after taking off 4,294,967,296, and 0x20000001 times 8 is 0x100000008, which
    // leaves 8.
    struct Case {
        const char* what;
        unsigned long columns;
        unsigned long values;  // of the one double column, when there is one
    } cases[] = {
        {"a column count of 18,512,791", 18512791ul, 0},
        {"a double column of 0x20000001 values", 1, 0x20000001ul},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long blocks = ZorTest_Live(0);
        ZorStream* s = ZorTest_NewLoopbackStream(1);
        const ZorStreamOps* o = s->ops;
        o->write_ulong(s, 1);  // the record's word
        o->write_ulong(s, c.columns);
        o->write_ulong(s, 0);
        o->write_ulong(s, 0);
        o->write_ulong(s, 0);
        o->write_string(s, "d", 0);
        o->write_string(s, "", 0);
        o->write_long(s, 8);  // double
        o->write_ulong(s, c.values);
        const double one = 1.0;
        // A single double is all the data there is. In the first case the column announces 0
        // values, so these bytes come where a second column should start.
        o->write_double(s, &one);
        void* read = nullptr;
        // The hook answers 0 and hands over an object even though the data ran out. The failure
        // shows in the stream's status alone, and the object still has to be released.
        ASSERT_EQ(ZorResultSet_fromStream(&read, s), 0);
        EXPECT_EQ(s->status, ZOR_MARSHAL);
        auto* r = static_cast<ZorResultSet*>(static_cast<qw::ext::QwResultSet*>(read));
        long count = -1;
        EXPECT_EQ(r->GetColumnCount(&count), S_OK);
        EXPECT_EQ(count, 0) << "what was read of the record is gone";
        r->Release();
        o->finish(s);
        EXPECT_EQ(ZorTest_Live(0), blocks);
    }
}

}  // namespace
