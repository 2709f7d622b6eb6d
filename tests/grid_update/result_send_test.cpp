// Rows sent as the application server's result, against the test doubles of its dispatcher and
// client libraries: the exact calls and the values as they stood in the bound buffers.
#include <string.h>
#include "grid/data/data.h"
#include "standins/appserver/appserver_doubles.h"
#include "tests/grid_retrieve/fixture.h"
#include "values/values.h"

namespace {

using grtest::GridHost;

/* The dispatcher double's test entries. */
struct Dispatcher {
    Dispatcher()
    {
        // The module has to be loaded before any entry is looked up, since entry() asks this
        // handle. If loading fails, every pointer below becomes null and construction still
        // completes, which is why the tests assert on log before they call anything else.
        module = LoadLibraryA("libzordispatch.dll");
        reset = entry<decltype(reset)>("ZorTest_Reset");
        inside = entry<decltype(inside)>("ZorTest_SetInside");
        fail_send = entry<decltype(fail_send)>("ZorTest_FailSendAt");
        log = entry<decltype(log)>("ZorTest_Log");
        if (reset)
            reset();
    }
    ~Dispatcher()
    {
        if (module)
            FreeLibrary(module);
    }
    // Looks up one export by name and gives it the type of the member it will fill. A missing
    // module or a missing export both end as null. The step through void* keeps compilers from
    // warning about a cast between unlike function pointer types.
    template <class F>
    F entry(const char* name)
    {
        return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
    }
    HMODULE module;
    decltype(&ZorTest_Reset) reset;
    decltype(&ZorTest_SetInside) inside;
    decltype(&ZorTest_FailSendAt) fail_send;
    decltype(&ZorTest_Log) log;
};

// The order of the columns fixes the numbers used elsewhere: fill() addresses them as 1 to 7, and
// kHead and the send lines list them in this same order.
constexpr char kSyntax[] =
    "release 9;\ndetail(height=20)\ntable(column=(type=long name=id dbname=\"t.id\") "
    "column=(type=char(10) name=name dbname=\"t.name\") column=(type=number name=amount dbname=\"t.amount\") "
    "column=(type=datetime name=at dbname=\"t.at\") column=(type=decimal(2) name=price dbname=\"t.price\") "
    "column=(type=date name=d dbname=\"t.d\") column=(type=real name=r dbname=\"t.r\") "
    "retrieve=\"SELECT id, name, amount, at, price, d, r FROM t\")\n";

// Builds a time from calendar numbers. The record keeps the year as an offset from 1900 and the
// month from zero, so at(1900, 1, 2, ...) stores year 0, month 0, day 2, and a year of 1899 is
// stored as -1.
PSH_TIME at(int year, int month, int day, int hour, int minute, int second, int usec = 0)
{
    PSH_TIME t = {};
    t.usec = usec;
    t.year = static_cast<int16_t>(year - 1900);
    t.month = static_cast<uint8_t>(month - 1);
    t.day = static_cast<uint8_t>(day);
    t.hour = static_cast<uint8_t>(hour);
    t.minute = static_cast<uint8_t>(minute);
    t.second = static_cast<uint8_t>(second);
    return t;
}

/* Two rows: every kind of value, then nulls, an empty text and the first moment of 1900. */
void fill(RF_INSTANCE* g)
{
    long id = 7;
    ASSERT_EQ(rfInsertRow(g, 0), 1);
    ASSERT_EQ(rfSetItemLongWorker(g, 1, 1, &id), 0);
    ASSERT_EQ(rfSetItemStringWorker(g, 1, 2, "O'Brien"), 0);
    const double amount = 2.5;
    ASSERT_EQ(rfSetItemDoubleWorker(g, 1, 3, &amount), 0);
    // Noon on the second day gives both halves of the sent value something to show: day 1, and
    // 43200 seconds * 300 = 12960000. Column 6 gets the same value, yet as a date column it is
    // logged as ''.
    const PSH_TIME noon = at(1900, 1, 2, 12, 0, 0);
    ASSERT_EQ(rfSetItemDateTimeWorker(g, 1, 4, &noon), 0);
    PSH_DEC price;
    const double p = 1.25;
    ConvDoubleToDecimal(&price, &p);
    ASSERT_EQ(rfSetItemDecimalWorker(g, 1, 5, &price), 0);
    ASSERT_EQ(rfSetItemDateTimeWorker(g, 1, 6, &noon), 0);
    const float r = 0.5f;
    ASSERT_EQ(rfSetItemRealWorker(g, 1, 7, &r), 0);
    // The second row sets just columns 1, 2 and 4, so the others stay null. Its datetime is a real
    // value whose parts are both zero, and the log must show it as day 0 time 0 and not as null.
    id = 8;
    ASSERT_EQ(rfInsertRow(g, 0), 2);
    ASSERT_EQ(rfSetItemLongWorker(g, 2, 1, &id), 0);
    ASSERT_EQ(rfSetItemStringWorker(g, 2, 2, ""), 0);
    const PSH_TIME first = at(1900, 1, 1, 0, 0, 0);
    ASSERT_EQ(rfSetItemDateTimeWorker(g, 2, 4, &first), 0);
}

// What is logged before any row, also for an empty buffer: one describe and one bind for each of
// the seven columns. The char(10) column is described with length 10 but bound with 11, the
// decimal(2) column carries precision 16 and scale 2, and the date column has zero for both type
// and length.
constexpr char kHead[] = "inside\n"
                         "begin 7\n"
                         "describe 1 0 id 8 4 0 0 1\nbind 1 0 8 4\n"
                         "describe 2 0 name 0 10 0 0 1\nbind 2 0 0 11\n"
                         "describe 3 0 amount 10 8 0 0 1\nbind 3 0 10 8\n"
                         "describe 4 0 at 12 8 0 0 1\nbind 4 0 12 8\n"
                         "describe 5 0 price 17 35 16 2 1\nbind 5 0 17 35\n"
                         "describe 6 0 d 0 0 0 0 1\nbind 6 0 0 0\n"
                         "describe 7 0 r 9 4 0 0 1\nbind 7 0 9 4\n";
// The quote inside O'Brien arrives as it was stored, neither doubled nor escaped, because values
// travel in bound buffers and not as text of a statement.
constexpr char kFirstRow[] = "send 7 | 'O'Brien' | 2.5 | day 1 time 12960000 | dec 16,2:1.25 | '' | 0.5\n";

TEST(ResultSend, DescribesBindsAndSendsEveryRowOfTheBuffer)
{
    Dispatcher z;
    ASSERT_NE(z.log, nullptr);
    GridHost h(kSyntax);
    fill(h.grid);
    // Makes the double answer that the code runs inside the server. Without this call the send
    // ends with -10, as the next test shows.
    z.inside(1);
    EXPECT_EQ(rfSendResultSet(h.grid, RF_PRIMARY), 0);
    // an empty text and null items travel as null; date columns carry nothing
    EXPECT_EQ(z.log(), std::string(kHead) + kFirstRow +
                           "send 8 | null | null | day 0 time 0 | null | null | null\nend 2\n");

    // a failed send stops there; the end still counts what went
    z.reset();
    z.inside(1);
    // Makes the second send fail. The double still logs that attempt, so the log differs from the
    // full run just in its last line, where the end counts 1 row in place of 2.
    z.fail_send(2);
    EXPECT_EQ(rfSendResultSet(h.grid, RF_PRIMARY), -12);
    EXPECT_EQ(z.log(), std::string(kHead) + kFirstRow +
                           "send 8 | null | null | day 0 time 0 | null | null | null\nend 1\n");

    // an empty buffer, and a bad buffer code, open and close an empty result
    z.reset();
    z.inside(1);
    EXPECT_EQ(rfSendResultSet(h.grid, RF_FILTER), 0);
    EXPECT_EQ(z.log(), std::string(kHead) + "end 0\n");
    z.reset();
    z.inside(1);
    // The log equals that of the empty filter buffer, so the return value, -5 against 0, is the
    // one thing that tells a bad buffer code from an empty buffer.
    EXPECT_EQ(rfSendResultSet(h.grid, 3), -5);
    EXPECT_EQ(z.log(), std::string(kHead) + "end 0\n");
}

TEST(ResultSend, OutsideTheServerNothingIsSent)
{
    Dispatcher z;
    ASSERT_NE(z.log, nullptr);
    GridHost h(kSyntax);
    fill(h.grid);
    EXPECT_EQ(rfSendResultSet(h.grid, RF_PRIMARY), -10);
    // The lone line shows that the question is asked before anything is begun or described.
    EXPECT_STREQ(z.log(), "inside\n");
}

TEST(ResultSend, DateTimeRecords)
{
    // Both markers overwrite a field of an otherwise valid time. Without a date the day becomes 0
    // and the clock part still counts; without a time the day still counts and the clock part
    // becomes 0.
    PSH_TIME no_date = at(1900, 1, 1, 0, 0, 1, 500000);
    no_date.year = PSH_TIME_NO_DATE;
    PSH_TIME no_time = at(2000, 3, 1, 0, 0, 0);
    no_time.second = PSH_TIME_NO_TIME_SECOND;
    // Expected days count from 1 January 1900, and times are in 1/300 of a second, rounded from
    // milliseconds. In the 1899 case the rounding reaches 25920000, a whole day of 24 * 3600 *
    // 300, and the day still stays at -1: nothing is carried over.
    struct Case {
        PSH_TIME value;
        int32_t day;
        uint32_t time;
    } cases[] = {
        {at(1900, 1, 1, 0, 0, 0), 0, 0},
        {at(1900, 1, 2, 12, 0, 0), 1, 12960000},
        {at(1899, 12, 31, 23, 59, 59, 999000), -1, 25920000},  // (86399999 * 3 + 5) / 10
        {no_time, 36584, 0},  // 100 years with 24 leap days, then January and a leap February
        {no_date, 0, 450},    // 1.5 s: (1500 * 3 + 5) / 10
    };
    for (const Case& c : cases) {
        // The record is eight bytes: a signed day in the first four, so that dates before 1900
        // fit, then an unsigned time. Copying with memcpy reads them without relying on the
        // alignment of the byte array.
        unsigned char out[8];
        rfDateTimeToResult(&c.value, out);
        int32_t day;
        uint32_t time;
        memcpy(&day, out, 4);
        memcpy(&time, out + 4, 4);
        EXPECT_EQ(day, c.day) << c.value.year + 1900;
        EXPECT_EQ(time, c.time) << c.value.year + 1900;
    }
}

}  // namespace
