// The result-set bridges: a table of rows served by a native accessor is read through the COM
// result set made over it, and through the accessor made over that COM object again, whose
// receivers get the front door's byte formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sessions/extensions/result_sets.h"
#include "tests/support/value_receiver.h"

using namespace qw::ext;

namespace {

// One column of the table: its name, type and the bytes of rows 1 and 2 (empty: a null item).
struct Column {
    std::string name;
    short type;
    // Index 0 holds row 1 and index 1 row 2, since GetItemData looks up rows[row - 1].
    std::vector<unsigned char> rows[2];
};

// Copies the value as it lies in memory, low byte first: bytes_of<short>(-7) gives F9 FF.
template <class T>
std::vector<unsigned char> bytes_of(const T& v)
{
    std::vector<unsigned char> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}
// The terminator is counted in, so "Ann" makes four bytes and even an empty string would make one.
// An empty vector therefore stays free to mean null.
std::vector<unsigned char> text(const char* t) { return std::vector<unsigned char>(t, t + std::strlen(t) + 1); }
// Lays 16-bit words and then 32-bit words end to end without padding. A time of four words and one
// long takes 12 bytes, a datetime of eight words and one long 20.
std::vector<unsigned char> words(std::vector<unsigned short> w, std::vector<unsigned long> tail = {})
{
    std::vector<unsigned char> b(w.size() * 2 + tail.size() * 4);
    std::memcpy(b.data(), w.data(), w.size() * 2);
    if (!tail.empty())
        std::memcpy(b.data() + w.size() * 2, tail.data(), tail.size() * 4);
    return b;
}

// The native side: an accessor over the columns, counting its references.
class TableAccessor : public IQW_ExtResultSetAccessor {
public:
    explicit TableAccessor(std::vector<Column> c) : columns(std::move(c)) {}
    unsigned long QWAPI AddRef() override { return ++refs; }
    // Only counts and never deletes: the tests keep the accessor on the stack and read refs after
    // the bridges have let go.
    unsigned long QWAPI Release() override { return --refs; }
    long QWAPI GetRowCount() override { return 2; }
    long QWAPI GetColumnCount() override { return static_cast<long>(columns.size()); }
    // Columns count from 1, and a number outside the table makes at() throw. Either out pointer
    // may be null when the caller wants only the other value.
    long QWAPI GetColumnMetaData(long column, char* name, short* type, long) override
    {
        const Column& c = columns.at(static_cast<size_t>(column - 1));
        if (name) {
            // strncpy writes no terminator when the name fills the space it is given, so the last
            // byte is set separately.
            std::strncpy(name, c.name.c_str(), QWX_RESULTSET_NAME_SIZE - 1);
            name[QWX_RESULTSET_NAME_SIZE - 1] = 0;
        }
        if (type)
            *type = c.type;
        return 0;
    }
    long QWAPI GetItemData(long row, long column, IQW_ExtValueReceiver* receiver) override
    {
        const std::vector<unsigned char>& b = columns.at(static_cast<size_t>(column - 1)).rows[row - 1];
        if (b.empty())
            receiver->SetNull();
        else
            receiver->SetData(static_cast<long>(b.size()), b.data());
        // The answer is 1 for a null as well as for data; the receiver alone learns which of the
        // two it was.
        return 1;
    }
    std::vector<Column> columns;
    unsigned long refs = 1;
};

// What a receiver was given.
using Recorder = qwt::ValueRecorder;

// The values are the 1-based positions of the columns in table(), so both lists must keep the same
// order. C_ANY comes out as 9, the column count the tests expect.
enum { C_NAME = 1, C_AMOUNT, C_COUNT, C_WIDE, C_BORN, C_AT, C_STAMP, C_PICTURE, C_ANY };

// One column for each type number under test, mostly with a value in row 1 and a null in row 2.
// Two second rows differ: wide holds 1, and stamp holds three words, too short for the 20 bytes of
// a datetime.
std::vector<Column> table()
{
    return {
        {"name", 6, {text("Ann"), {}}},
        {"amount", 5, {text("-12.50"), {}}},
        {"count", 1, {bytes_of<short>(-7), {}}},
        {"wide", 10, {bytes_of<unsigned long>(4000000000ul), bytes_of<unsigned long>(1)}},
        {"born", 12, {words({2003, 7, 15, 0}), {}}},
        {"at", 13, {words({13, 45, 30, 0}, {250000}), {}}},
        {"stamp", 14, {words({1999, 12, 31, 0, 23, 59, 58, 0}, {1}), words({2000, 1, 1})}},
        {"picture", 11, {text("raw"), {}}},
        {"whatever", 8, {text("x"), {}}},
    };
}

TEST(ResultSets, TheComResultSetReadsTheNativeRows)
{
    TableAccessor native(table());
    QwResultSet* set = result_set_over(&native);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(native.refs, 2u) << "the bridge holds one reference";

    long n = 0;
    EXPECT_EQ(set->GetRowCount(&n), S_OK);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(set->GetColumnCount(&n), S_OK);
    EXPECT_EQ(n, 9);
    StringValue* name = nullptr;
    // The starting values differ from the expected ones, so each check proves a write. With type
    // at -1, writing only its low 16 bits would leave 0xFFFF0005 instead of 5.
    long second = 9, third = 9, width = 9, type = -1;
    ASSERT_EQ(set->GetColumnMetaData(C_AMOUNT, &name, &second, &type, &width, &third), S_OK);
    const char* chars = nullptr;
    name->GetText(&chars);
    EXPECT_STREQ(chars, "amount");
    name->Release();
    EXPECT_EQ(type, 5);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(width, 0) << "the accessor tells no width";

    StringValue* s = nullptr;
    ASSERT_EQ(set->GetItemString(1, C_NAME, &s), S_OK);
    s->GetText(&chars);
    EXPECT_STREQ(chars, "Ann");
    s->Release();
    double d = 1;
    long is_null = 5;
    EXPECT_EQ(set->GetItemNumber(1, C_NAME, &d, &is_null), E_INVALIDARG) << "a string column is no number";
    EXPECT_EQ(set->GetItemString(1, C_COUNT, &s), E_INVALIDARG);

    // A null item still answers S_OK, with the value 0 and the flag 1. The wide column must be
    // read as unsigned: 4000000000 taken as a signed 32-bit number would be -294967296.
    struct NumberCase {
        long row, column;
        double value;
        long null;
    } const numbers[] = {{1, C_COUNT, -7, 0}, {2, C_COUNT, 0, 1}, {1, C_WIDE, 4000000000.0, 0}, {2, C_WIDE, 1, 0}};
    for (const NumberCase& c : numbers) {
        ASSERT_EQ(set->GetItemNumber(c.row, c.column, &d, &is_null), S_OK);
        EXPECT_EQ(d, c.value) << c.row << "," << c.column;
        EXPECT_EQ(is_null, c.null);
    }

    DecimalValue* dec = nullptr;
    ASSERT_EQ(set->GetItemDecimal(1, C_AMOUNT, &dec), S_OK);
    PSH_DEC record = {};
    dec->GetRecord(&record);
    dec->Release();
    // Turning the record back into text shows that the scale survives too: the trailing zero of
    // -12.50 would be lost if only the numeric value were kept.
    char digits[QW_DEC_TEXT_SIZE];
    ConvDecimalToAscii(digits, &record);
    EXPECT_STREQ(digits, "-12.50");
    // A pointer value that is not null shows that the call itself clears the out parameter. The
    // same is done below for the datetime and for QueryInterface.
    dec = reinterpret_cast<DecimalValue*>(1);
    EXPECT_EQ(set->GetItemDecimal(2, C_AMOUNT, &dec), S_OK);
    EXPECT_EQ(dec, nullptr) << "a null decimal is a null object";

    // The receivers' year and month become the record's (year - 1900, month - 1).
    DateTimeValue* when = nullptr;
    PSH_TIME t = {};
    ASSERT_EQ(set->GetItemDate(1, C_BORN, &when), S_OK);
    when->GetRecord(&t);
    when->Release();
    EXPECT_EQ(t.year, 103);
    EXPECT_EQ(t.month, 6);
    EXPECT_EQ(t.day, 15);
    ASSERT_EQ(set->GetItemTime(1, C_AT, &when), S_OK);
    when->GetRecord(&t);
    when->Release();
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.minute, 45);
    EXPECT_EQ(t.second, 30);
    EXPECT_EQ(t.usec, 250000);
    ASSERT_EQ(set->GetItemDateTime(1, C_STAMP, &when), S_OK);
    when->GetRecord(&t);
    when->Release();
    EXPECT_EQ(t.year, 99);
    EXPECT_EQ(t.month, 11);
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.usec, 1);
    when = reinterpret_cast<DateTimeValue*>(1);
    // The short item is answered as a null with S_OK, not as an error, so a caller has to test the
    // pointer as well as the result.
    EXPECT_EQ(set->GetItemDateTime(2, C_STAMP, &when), S_OK);
    EXPECT_EQ(when, nullptr) << "six bytes are no datetime";
    // The getter must fit the column's type: a datetime column is refused here although its value
    // contains a date.
    EXPECT_EQ(set->GetItemDate(1, C_STAMP, &when), E_INVALIDARG);

    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(set->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    ASSERT_EQ(set->QueryInterface(IID_QwResultSet, &other), S_OK);
    // The successful QueryInterface added a reference, which must go before the Release below can
    // be the last one.
    static_cast<QwResultSet*>(other)->Release();
    set->Release();
    EXPECT_EQ(native.refs, 1u) << "given back with the last reference";
}

TEST(ResultSets, TheAccessorOverAComResultSetPassesTheFormats)
{
    TableAccessor native(table());
    QwResultSet* set = result_set_over(&native);
    IQW_ExtResultSetAccessor* accessor = accessor_over(set);
    ASSERT_NE(accessor, nullptr);
    // From here the accessor's own reference is all that keeps the COM result set, and through it
    // the bridge to native, alive for the reads below.
    set->Release();
    EXPECT_EQ(accessor->GetRowCount(), 2);
    EXPECT_EQ(accessor->GetColumnCount(), 9);

    // The expected outcome of one read: what GetItemData answers, whether SetNull was called and
    // which bytes arrived. Picture answers 1 and whatever answers 0, yet neither calls the
    // receiver.
    struct Case {
        long row, column;
        long answer;
        bool null;
        std::vector<unsigned char> data;
    } const cases[] = {
        {1, C_NAME, 1, false, text("Ann")},
        {2, C_NAME, 1, true, {}},
        {1, C_AMOUNT, 1, false, text("-12.50")},
        {2, C_AMOUNT, 1, true, {}},
        {1, C_COUNT, 1, false, bytes_of<short>(-7)},
        {2, C_COUNT, 1, true, {}},
        {1, C_WIDE, 1, false, bytes_of<unsigned long>(4000000000ul)},
        {1, C_BORN, 1, false, words({2003, 7, 15, 0})},
        {1, C_AT, 1, false, words({13, 45, 30, 0}, {250000})},
        {1, C_STAMP, 1, false, words({1999, 12, 31, 0, 23, 59, 58, 0}, {1})},
        {2, C_STAMP, 1, true, {}},
        {1, C_PICTURE, 1, false, {}},
        {1, C_ANY, 0, false, {}},
    };
    for (const Case& c : cases) {
        Recorder r;
        EXPECT_EQ(accessor->GetItemData(c.row, c.column, &r), c.answer) << c.row << "," << c.column;
        EXPECT_EQ(r.null, c.null) << c.row << "," << c.column;
        EXPECT_EQ(r.data, c.data) << c.row << "," << c.column;
        EXPECT_EQ(r.given, c.null || !c.data.empty()) << "blob and any columns pass nothing";
    }
    // The count reaching 0 runs down the chain: the accessor lets go of the result set, which
    // gives back its reference on native and leaves the test's own.
    EXPECT_EQ(accessor->Release(), 0u);
    EXPECT_EQ(native.refs, 1u);
}

// A COM result set of one long column whose name is longer than an accessor's buffer.
class LongNames : public QwResultSet {
public:
    HRESULT __stdcall QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return ++refs; }
    ULONG __stdcall Release() override { return --refs; }
    HRESULT __stdcall GetRowCount(long* n) override { return *n = 0, S_OK; }
    HRESULT __stdcall GetColumnCount(long* n) override { return *n = 1, S_OK; }
    // Writes its type as a whole 32-bit word, as the grid's result set does.
    HRESULT __stdcall GetColumnMetaData(long, StringValue** name, long*, long* type, long*, long*) override
    {
        if (type)
            *type = 2;
        // 300 characters exceed the 255 that fit before the terminator. The string is made only
        // when the caller asks for the name.
        return name ? CreateString(std::string(300, 'n').c_str(), name) : S_OK;
    }
    // This getter and the others below all fail, so GetItemData must answer 0 whichever of them
    // the accessor chooses.
    HRESULT __stdcall GetItemString(long, long, StringValue**) override { return E_NOTIMPL; }
    HRESULT __stdcall GetItemDateTime(long, long, DateTimeValue**) override { return E_NOTIMPL; }
    HRESULT __stdcall GetItemDate(long, long, DateTimeValue**) override { return E_NOTIMPL; }
    HRESULT __stdcall GetItemTime(long, long, DateTimeValue**) override { return E_NOTIMPL; }
    HRESULT __stdcall GetItemNumber(long, long, double*, long*) override { return E_FAIL; }
    HRESULT __stdcall GetItemDecimal(long, long, DecimalValue**) override { return E_NOTIMPL; }
    HRESULT __stdcall Reserved12(void*) override { return S_OK; }
    HRESULT __stdcall Reserved13() override { return S_OK; }
    ULONG refs = 1;
};

TEST(ResultSets, AColumnNameIsCutToTheAccessorsBuffer)
{
    LongNames set;
    IQW_ExtResultSetAccessor* accessor = accessor_over(&set);
    ASSERT_NE(accessor, nullptr);
    // The 16 extra bytes are a guard zone: filled with '#', they show whether the copy runs past
    // the size an accessor may assume.
    char buffer[QWX_RESULTSET_NAME_SIZE + 16];
    std::memset(buffer, '#', sizeof buffer);
    // The result set writes 32 bits for the type while this variable has 16, so the accessor has
    // to receive the type in a long of its own and narrow it.
    short type = 0;
    EXPECT_EQ(accessor->GetColumnMetaData(1, buffer, &type, 0), 0);
    EXPECT_EQ(std::strlen(buffer), 255u);
    EXPECT_EQ(buffer[QWX_RESULTSET_NAME_SIZE], '#') << "nothing written past the buffer";
    EXPECT_EQ(type, 2);
    Recorder r;
    EXPECT_EQ(accessor->GetItemData(1, 1, &r), 0) << "a failing COM call";
    EXPECT_FALSE(r.given);
    accessor->Release();
    // The set lives on the stack, so the count must be back at its starting 1 before the test
    // ends.
    EXPECT_EQ(set.refs, 1u);
}

}  // namespace
