// Strings, dates, times, datetimes, decimals and blobs: the operations and their edge cases,
// checked against hand-computed values.
#include <string.h>

#include "tests/component/fixture.h"

using namespace comptest;

namespace {

// The bounds are a begin and an exclusive end: (1, 4) on "abcdef" takes indexes 1 to 3, "bcd". An
// empty range such as (2, 2) is refused instead of giving an empty string, and since the end must
// stay below 6 here, no Substring call reaches the final "f".
TEST(ComponentString, SubstringAndInsertBounds)
{
    Hold<QWIString> s, part;
    make_string(s, "abcdef");
    ASSERT_EQ(s->Substring(1, 4, part.put()), QWRESULT_OK);
    EXPECT_EQ(text(part.get()), "bcd");
    EXPECT_EQ(s->Substring(2, 2, part.put()), QWRESULT_FAIL);
    EXPECT_EQ(s->Substring(0, 6, part.put()), QWRESULT_FAIL);  // the end must lie below the length

    Hold<QWIString> abc, x;
    make_string(abc, "abc");
    make_string(x, "X");
    // Insert needs a position below the current length, so 3 on "abc" fails and leaves the text as
    // it was. Adding at the end is the work of Append. Position 0 is accepted and puts the new
    // text in front.
    EXPECT_EQ(abc->Insert(3, x.get()), QWRESULT_FAIL);
    EXPECT_EQ(text(abc.get()), "abc");
    ASSERT_EQ(abc->Insert(0, x.get()), QWRESULT_OK);
    EXPECT_EQ(text(abc.get()), "Xabc");
    char c = 0;
    EXPECT_EQ(abc->GetChar(1, &c), QWRESULT_OK);
    EXPECT_EQ(c, 'a');
    // "Xabc" has four characters, so index 4 is the first one past the end.
    EXPECT_EQ(abc->GetChar(4, &c), QWRESULT_FAIL);
}

// A null string reports length 0 and can be appended to, but it can't be compared. Append turns it
// into an ordinary string holding the added text.
TEST(ComponentString, NullStringAppendAndCompare)
{
    Hold<QWIString> empty, abc, abd;
    make_string(empty, nullptr);
    long is_null = 0;
    // Starts at 7 so that the 0 checked below must have been written by GetLength.
    unsigned long length = 7;
    empty->IsNull(&is_null);
    empty->GetLength(&length);
    EXPECT_EQ(is_null, 1);
    EXPECT_EQ(length, 0u);
    make_string(abc, "abc");
    make_string(abd, "abd");
    long order = 5;
    EXPECT_EQ(empty->Compare(abc.get(), &order), QWRESULT_FAIL);
    ASSERT_EQ(empty->Append(abc.get()), QWRESULT_OK);
    EXPECT_EQ(text(empty.get()), "abc");
    ASSERT_EQ(abc->Compare(abd.get(), &order), QWRESULT_OK);
    // Only the sign of the order is pinned for strings: -1 when the receiver sorts first, 1 when
    // the two are swapped.
    EXPECT_EQ(order, -1);
    ASSERT_EQ(abd->Compare(abc.get(), &order), QWRESULT_OK);
    EXPECT_EQ(order, 1);
}

// Copies the time record out of a date, time or datetime through the runtime face named by the id.
// When the object doesn't answer that id, or gives no record, the result is a record of zeros, so
// a caller proves most by expecting a field that is not zero.
PSH_TIME time_of(QWIUnknown* object, const QWIID& runtime_id)
{
    QWIDateRuntime* face = nullptr;  // the three runtime faces share one layout
    PSH_TIME* record = nullptr;
    PSH_TIME out = {};
    if (object->QueryInterface(&runtime_id, reinterpret_cast<void**>(&face)) == QWRESULT_OK) {
        face->GetRecord(&record);
        if (record)
            out = *record;
        // The record has been copied by value before this release, so the result stays usable
        // after the object is gone.
        face->Release();
    }
    return out;
}

// Compare gives the difference of the first field that differs, not a plain sign. 103/4/10 against
// 103/4/25 gives 10 - 25 = -15; against 104/4/1 the year decides with 103 - 104 = -1, although the
// day 10 is greater than 1.
TEST(ComponentDate, CompareByYearThenMonthThenDay)
{
    Hold<QWIDate> a, b, c;
    CreateQWIDate(103, 4, 10, a.put());
    CreateQWIDate(103, 4, 25, b.put());
    CreateQWIDate(104, 4, 1, c.put());
    long order = 0, days = 0;
    ASSERT_EQ(a->Compare(b.get(), &order), QWRESULT_OK);
    EXPECT_EQ(order, -15);
    ASSERT_EQ(a->Compare(c.get(), &order), QWRESULT_OK);
    EXPECT_EQ(order, -1);
    // The receiver is the later date: 25 - 10 = 15 days after.
    ASSERT_EQ(b->DaysAfter(a.get(), &days), QWRESULT_OK);
    EXPECT_EQ(days, 15);

    Hold<QWIDate> null_date;
    // A runtime creator given a null record makes a null date. Its getters fail, and so does a
    // comparison that has it as the argument.
    from_runtime(CreateQWIDateRuntime, static_cast<const PSH_TIME*>(nullptr), QWIID_QWIDate, null_date);
    short year;
    EXPECT_EQ(null_date->GetYear(&year), QWRESULT_FAIL);
    EXPECT_EQ(a->Compare(null_date.get(), &order), QWRESULT_FAIL);
}

TEST(ComponentDate, RecordFieldsAsStoredAndTheFaces)
{
    Hold<QWIDate> d;
    ASSERT_EQ(CreateQWIDate(103, 0, 15, d.put()), QWRESULT_OK);  // 2003-01-15, a Wednesday
    short year = 0;
    // Zero is a valid month, so these start at -1 to show that the getters really wrote.
    long month = -1, weekday = -1;
    d->GetYear(&year);
    d->GetMonth(&month);
    d->GetDayOfWeek(&weekday);
    EXPECT_EQ(year, 103);
    EXPECT_EQ(month, 0);
    EXPECT_EQ(weekday, 3);
    Hold<QWIDate> later;
    // Seventeen days after 15 January is 1 February, which the record holds as month 1 and day 1:
    // months count from 0, days from 1.
    ASSERT_EQ(d->RelativeDate(17, later.put()), QWRESULT_OK);
    PSH_TIME r = time_of(later.get(), QWIID_QWIDateRuntime);
    EXPECT_EQ(r.month, 1);
    EXPECT_EQ(r.day, 1);

    Hold<QWIDateBinary> binary;
    ASSERT_EQ(d->QueryInterface(&QWIID_QWIDateBinary, reinterpret_cast<void**>(binary.put())), QWRESULT_OK);
    Hold<QWIBlob> bytes;
    ASSERT_EQ(binary->ToBlob(bytes.put()), QWRESULT_OK);
    unsigned long size = 0;
    bytes->GetSize(&size);
    EXPECT_EQ(size, 12u);

    // A null date writes an empty blob with success, but reading that blob back is refused for its
    // size. Null therefore does not survive a round trip through the binary face.
    Hold<QWIDate> null_date;
    from_runtime(CreateQWIDateRuntime, static_cast<const PSH_TIME*>(nullptr), QWIID_QWIDate, null_date);
    Hold<QWIDateBinary> null_binary;
    null_date->QueryInterface(&QWIID_QWIDateBinary, reinterpret_cast<void**>(null_binary.put()));
    Hold<QWIBlob> empty;
    ASSERT_EQ(null_binary->ToBlob(empty.put()), QWRESULT_OK);
    empty->GetSize(&size);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(null_binary->FromBlob(empty.get()), QWRESULT_FAIL);  // fewer than 12 bytes
    // The binary face works on the object it was queried from, so filling it here makes null_date
    // itself a real date, equal to d.
    ASSERT_EQ(null_binary->FromBlob(bytes.get()), QWRESULT_OK);
    long is_null = 1;
    null_date->IsNull(&is_null);
    EXPECT_EQ(is_null, 0);
    long order = 1;
    EXPECT_EQ(null_date->Compare(d.get(), &order), QWRESULT_OK);
    EXPECT_EQ(order, 0);
}

// A start time, an offset in seconds that may be negative, and the time expected after the move.
struct RelativeTimeCase {
    long hour, minute, second, by;
    int want_hour, want_minute, want_second;
};

TEST(ComponentTime, RelativeTimeStaysWithinTheDay)
{
    // A move past either end of the day stops there instead of wrapping: 23:00:00 plus 7200
    // seconds gives 23:59:59, and 00:30:00 less 7200 gives 00:00:00. Inside the day the carry runs
    // through the fields: 56 + 65 = 121 seconds is 2 minutes and 1 second, so 12:34:56 becomes
    // 12:36:01.
    const RelativeTimeCase cases[] = {
        {23, 0, 0, 7200, 23, 59, 59},
        {10, 0, 0, -3600, 9, 0, 0},
        {0, 30, 0, -7200, 0, 0, 0},
        {12, 34, 56, 65, 12, 36, 1},
    };
    for (const RelativeTimeCase& c : cases) {
        Hold<QWITime> t, moved;
        CreateQWITime(c.hour, c.minute, c.second, t.put());
        ASSERT_EQ(t->RelativeTime(c.by, moved.put()), QWRESULT_OK);
        PSH_TIME r = time_of(moved.get(), QWIID_QWITimeRuntime);
        EXPECT_EQ(r.hour, c.want_hour) << c.by;
        EXPECT_EQ(r.minute, c.want_minute) << c.by;
        EXPECT_EQ(r.second, c.want_second) << c.by;
    }
    Hold<QWITime> a, b;
    CreateQWITime(10, 0, 0, a.put());
    CreateQWITime(9, 58, 30, b.put());
    long seconds = 0;
    ASSERT_EQ(a->SecondsAfter(b.get(), &seconds), QWRESULT_OK);
    // From 9:58:30 to 10:00:00 is 90 seconds, positive because the receiver is the later time.
    EXPECT_EQ(seconds, 90);
}

// Parsing fills the existing object, here one that starts as null, and a refused text does not
// keep a later good one from being read. ToString fails even when the object holds a time.
TEST(ComponentTime, TextFaceParsesATime)
{
    Hold<QWITime> t;
    from_runtime(CreateQWITimeRuntime, static_cast<const PSH_TIME*>(nullptr), QWIID_QWITime, t);
    Hold<QWIString> good, bad, out;
    make_string(good, "14:05:09");
    make_string(bad, "25:61");
    EXPECT_EQ(t->FromString(bad.get()), QWRESULT_FAIL);
    ASSERT_EQ(t->FromString(good.get()), QWRESULT_OK);
    long hour = 0, second = 0;
    t->GetHour(&hour);
    t->GetSecond(&second);
    EXPECT_EQ(hour, 14);
    EXPECT_EQ(second, 9);
    EXPECT_EQ(t->ToString(out.put()), QWRESULT_FAIL);
}

TEST(ComponentDateTime, BuiltFromPartsAndShownAsText)
{
    Hold<QWIDate> null_date, d;
    Hold<QWITime> t;
    from_runtime(CreateQWIDateRuntime, static_cast<const PSH_TIME*>(nullptr), QWIID_QWIDate, null_date);
    CreateQWIDate(103, 0, 15, d.put());
    CreateQWITime(10, 20, 30, t.put());
    Hold<QWIDateTime> from_null, full;
    ASSERT_EQ(CreateQWIDateTime(null_date.get(), t.get(), from_null.put()), QWRESULT_OK);
    // A null date does not make the datetime null; its year field becomes 1900 as a whole number,
    // while a date built from 103 keeps 103 as given.
    EXPECT_EQ(time_of(from_null.get(), QWIID_QWIDateTimeRuntime).year, 1900);
    ASSERT_EQ(CreateQWIDateTime(d.get(), t.get(), full.put()), QWRESULT_OK);

    Hold<QWIDateTimeText> face;
    ASSERT_EQ(full->QueryInterface(&QWIID_QWIDateTimeText, reinterpret_cast<void**>(face.put())), QWRESULT_OK);
    Hold<QWIString> shown;
    ASSERT_EQ(face->ToString(shown.put()), QWRESULT_OK);
    // The text shows the stored fields unpadded and unadjusted, so January 2003 reads as 103/0.
    EXPECT_EQ(text(shown.get()), "103/0/15 10:20:30");

    Hold<QWIDateTime> null_dt;
    from_runtime(CreateQWIDateTimeRuntime, static_cast<const PSH_TIME*>(nullptr), QWIID_QWIDateTime, null_dt);
    Hold<QWIDateTimeText> null_face;
    null_dt->QueryInterface(&QWIID_QWIDateTimeText, reinterpret_cast<void**>(null_face.put()));
    // Unlike Compare below, ToString accepts a null datetime and succeeds with a fixed text.
    ASSERT_EQ(null_face->ToString(shown.put()), QWRESULT_OK);
    EXPECT_EQ(text(shown.get()), "(Null)");

    long order = 0;
    ASSERT_EQ(full->Compare(from_null.get(), &order), QWRESULT_OK);
    EXPECT_EQ(order, 103 - 1900);  // the year fields differ first
    EXPECT_EQ(full->Compare(null_dt.get(), &order), QWRESULT_FAIL);
    Hold<QWITime> part;
    ASSERT_EQ(full->GetTime(part.put()), QWRESULT_OK);
    long minute = 0;
    part->GetMinute(&minute);
    EXPECT_EQ(minute, 20);
}

double as_double(QWIDecimal* d)
{
    double v = -1;
    EXPECT_EQ(d->ToDouble(&v), QWRESULT_OK);
    return v;
}

TEST(ComponentDecimal, FromStringAlwaysSucceedsOnReadableText)
{
    struct {
        const char* text;
        double value;
    } const cases[] = {{"12.50", 12.5}, {"abc", 0.0}, {"-3", -3.0}};
    for (const auto& c : cases) {
        Hold<QWIDecimal> d;
        CreateQWIDecimal(d.put());
        Hold<QWIDecimalText> face;
        ASSERT_EQ(d->QueryInterface(&QWIID_QWIDecimalText, reinterpret_cast<void**>(face.put())), QWRESULT_OK);
        Hold<QWIString> s;
        make_string(s, c.text);
        ASSERT_EQ(face->FromString(s.get()), QWRESULT_OK) << c.text;
        EXPECT_DOUBLE_EQ(as_double(d.get()), c.value) << c.text;
    }
    std::string long_text(100, '1');  // 100 bytes or more are not parsed
    Hold<QWIDecimal> d;
    CreateQWIDecimal(d.put());
    Hold<QWIDecimalText> face;
    d->QueryInterface(&QWIID_QWIDecimalText, reinterpret_cast<void**>(face.put()));
    Hold<QWIString> s;
    make_string(s, long_text.c_str());
    ASSERT_EQ(face->FromString(s.get()), QWRESULT_OK);
    EXPECT_DOUBLE_EQ(as_double(d.get()), 0.0);
}

TEST(ComponentDecimal, DoublesAndComparison)
{
    Hold<QWIDecimal> a, b;
    CreateQWIDecimal(a.put());
    CreateQWIDecimal(b.put());
    double v;
    EXPECT_EQ(a->ToDouble(&v), QWRESULT_FAIL);  // null
    ASSERT_EQ(a->FromDouble(2.25), QWRESULT_OK);
    ASSERT_EQ(b->FromDouble(-1.5), QWRESULT_OK);
    long order = 0;
    ASSERT_EQ(a->Compare(b.get(), &order), QWRESULT_OK);
    // Compare gives the sign here, not the difference, which would be 3.75.
    EXPECT_EQ(order, 1);
    Hold<QWIDecimal> copy;
    ASSERT_EQ(a->Clone(copy.put()), QWRESULT_OK);
    EXPECT_DOUBLE_EQ(as_double(copy.get()), 2.25);
}

TEST(ComponentBlob, OwnsLengthBytesAndAZero)
{
    Hold<QWIBlob> blob;
    ASSERT_EQ(CreateQWIBlob(3, "xyz", blob.put()), QWRESULT_OK);
    Hold<QWIBlobRuntime> face;
    ASSERT_EQ(blob->QueryInterface(&QWIID_QWIBlobRuntime, reinterpret_cast<void**>(face.put())), QWRESULT_OK);
    void* record = nullptr;
    face->GetRecord(&record);
    // The record is a four-byte length with the low byte first, then the data, then a zero byte
    // that the length of 3 does not count.
    unsigned char expected[] = {3, 0, 0, 0, 'x', 'y', 'z', 0};
    EXPECT_EQ(memcmp(record, expected, sizeof expected), 0);
}

struct CopyInCase {
    unsigned long offset;
    QWRESULT result;
};

TEST(ComponentBlob, CopyInAndSubBlobBoundsCannotWrap)
{
    // Two bytes fit into three at offsets 0 and 1 only, as 2 + 2 = 4 exceeds 3. The last offset
    // guards the addition: in 32 bits 0xFFFFFFFF + 2 wraps to 1, which a check on the plain sum
    // would let through.
    const CopyInCase cases[] = {{0, QWRESULT_OK}, {1, QWRESULT_OK}, {2, QWRESULT_FAIL}, {0xFFFFFFFFul, QWRESULT_FAIL}};
    for (const CopyInCase& c : cases) {
        Hold<QWIBlob> three, two;
        CreateQWIBlob(3, "abc", three.put());
        CreateQWIBlob(2, "XY", two.put());
        EXPECT_EQ(three->CopyIn(c.offset, two.get()), c.result) << c.offset;
        unsigned char* data = nullptr;
        three->GetData(&data);
        if (c.offset == 1) {
            EXPECT_EQ(memcmp(data, "aXY", 3), 0);
        }
        // A refused copy must change nothing, so no part of "XY" may reach the target.
        if (c.result != QWRESULT_OK) {
            EXPECT_EQ(memcmp(data, "abc", 3), 0);
        }
    }
    Hold<QWIBlob> three, part;
    CreateQWIBlob(3, "abc", three.put());
    // The arguments are an offset and a length, unlike the begin and end of Substring: (1, 2)
    // yields two bytes, where a begin and end would yield one.
    ASSERT_EQ(three->SubBlob(1, 2, part.put()), QWRESULT_OK);
    unsigned long size = 0;
    part->GetSize(&size);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(three->SubBlob(0xFFFFFFFFul, 2, part.put()), QWRESULT_FAIL);
    EXPECT_EQ(three->SubBlob(2, 2, part.put()), QWRESULT_FAIL);

    Hold<QWIBlob> null_blob;
    from_runtime(CreateQWIBlobRuntime, static_cast<const void*>(nullptr), QWIID_QWIBlob, null_blob);
    // A null blob has no size at all, whereas a null string reports length 0.
    EXPECT_EQ(null_blob->GetSize(&size), QWRESULT_FAIL);
    long is_null = 0;
    null_blob->IsNull(&is_null);
    EXPECT_EQ(is_null, 1);
}

}  // namespace
