// The date, time and datetime objects: each owns one date/time record (or none: null) with its
// field values as stored (the year field is the year minus 1900, the month field the month minus
// 1), a binary face (the 12 record bytes as a blob), a text face and a runtime face that gives
// the record itself.
#include <stdio.h>
#include <string.h>

#include "sessions/component/data_objects.h"
#include "values/values.h"

namespace qw::component {
namespace {

// Turns date/time records into objects a caller can query, compare, shift and convert, and gives
// the records back. One shared base holds the record with its null flag, and three final classes
// put their own set of faces over it. The exported create functions fill or take a record and pass
// it to hand_out, whose new object copies it. A method that takes another object reads that
// object's record through its runtime face, and methods that yield a value make a new object
// instead of changing their own. Only the FromBlob and FromString paths replace a record in place.
constexpr unsigned long kTimeRecordBytes = sizeof(PSH_TIME);
constexpr long kSecondsPerDay = 86400;
constexpr char kNullDateTimeText[] = "(Null)";

// The record a null object gets before FromBlob or FromString: zero, year field 1900.
PSH_TIME blank_record()
{
    PSH_TIME record = {};
    record.year = PSH_TIME_YEAR_BASE;
    return record;
}

// What the three objects share: the record, the null test, the blob conversions.
class TimeRecord {
public:
    // A null pointer makes a null object, and any other record is copied, so the caller's record
    // need not outlive the call.
    explicit TimeRecord(const PSH_TIME* record) : has_(record != nullptr)
    {
        if (record)
            record_ = *record;
    }
    // Gives null for a null object, which is why Clone of a null object yields another null object
    // instead of a zero date.
    const PSH_TIME* record() const { return has_ ? &record_ : nullptr; }

protected:
    QWRESULT is_null(long* out) const
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = has_ ? 0 : 1;
        return QWRESULT_OK;
    }
    // A null object becomes an empty blob of length 0, not a null blob. from_blob refuses such a
    // blob as too short, so a null value does not survive the round trip.
    QWRESULT to_blob(QWIBlob** out) const { return new_blob(has_ ? kTimeRecordBytes : 0, record(), out); }
    QWRESULT from_blob(QWIBlob* blob)
    {
        const unsigned char* bytes = nullptr;
        // blob_record succeeds for a null blob and leaves the pointer null, so the pointer needs
        // its own test.
        if (!blob_record(blob, &bytes) || !bytes)
            return QWRESULT_FAIL;
        unsigned long length;
        memcpy(&length, bytes, sizeof length);
        // A longer blob is accepted and only its first kTimeRecordBytes are used. The test comes
        // before the copy, so a refused blob leaves the old record and null flag as they were.
        if (length < kTimeRecordBytes)
            return QWRESULT_FAIL;
        memcpy(&record_, bytes + sizeof length, kTimeRecordBytes);
        has_ = true;
        return QWRESULT_OK;
    }
    // Parses the text in a shdtParse mode into the record.
    QWRESULT parse(QWIString* text, int mode)
    {
        const char* chars = text_of(text);
        if (!chars)
            return QWRESULT_FAIL;
        // Parsing works on a copy that starts from the current value, or from the blank record for
        // a null object. If shdtParse returns anything but 0, the object keeps its old value and
        // null state.
        PSH_TIME parsed = has_ ? record_ : blank_record();
        if (shdtParse(&parsed, chars, mode) != 0)
            return QWRESULT_FAIL;
        record_ = parsed;
        has_ = true;
        return QWRESULT_OK;
    }
    // The pointer leads into the object itself, so it is good only while the object lives, and
    // writing through it changes the object. A null object is a success with a null pointer.
    QWRESULT get_record(PSH_TIME** out)
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = has_ ? &record_ : nullptr;
        return QWRESULT_OK;
    }
    // Shared body of the simple getters. The value argument is evaluated before has_ is tested, so
    // a null object's record_ is read as well, and then discarded in favour of a failure.
    template <class T, class Field>
    QWRESULT field(T* out, Field value) const
    {
        if (!out || !has_)
            return QWRESULT_FAIL;
        *out = static_cast<T>(value);
        return QWRESULT_OK;
    }

    // False means a null object, whatever record_ holds. It is set by the constructor, from_blob
    // and parse, and no method turns it back to false.
    bool has_;
    // Zeroed at the start because the getters read it even when the object is null.
    PSH_TIME record_ = {};
};

// Holds a full record although its methods show only the date part. A Date made by
// DateTime::GetDate still carries the time fields, which Compare ignores but ToBlob and Clone pass
// on.
class Date final : public Object<Date, Count::Plain, QWIDate, QWIDateBinary, QWIDateText, QWIDateRuntime>,
                   public TimeRecord {
public:
    explicit Date(const PSH_TIME* record) : TimeRecord(record) {}
    // Each static_cast moves the pointer to the base that implements the asked interface. With
    // several bases these addresses differ, so a plain this would give the caller the wrong method
    // table. An unknown id gives null.
    void* face(const QWIID& id)
    {
        if (same_id(&id, QWIID_QWIDate))
            return primary();
        if (same_id(&id, QWIID_QWIDateBinary))
            return static_cast<QWIDateBinary*>(this);
        if (same_id(&id, QWIID_QWIDateText))
            return static_cast<QWIDateText*>(this);
        if (same_id(&id, QWIID_QWIDateRuntime))
            return static_cast<QWIDateRuntime*>(this);
        return nullptr;
    }
    // The year and month come back exactly as stored, with no base added.
    QWRESULT QWAPI GetYear(short* year) override { return field(year, record_.year); }
    QWRESULT QWAPI GetMonth(long* month) override { return field(month, record_.month); }
    QWRESULT QWAPI GetDay(long* day) override { return field(day, record_.day); }
    QWRESULT QWAPI GetDayOfWeek(long* weekday) override { return field(weekday, shdtDayOfWeek(&record_)); }
    QWRESULT QWAPI DaysAfter(QWIDate* other, long* days) override
    {
        const PSH_TIME* theirs = nullptr;
        // Both dates must have a value. date_record returns true for a null object, so the last
        // test is what stops a null pointer from reaching shdtDiffDate.
        if (!days || !has_ || !date_record(other, &theirs) || !theirs)
            return QWRESULT_FAIL;
        *days = shdtDiffDate(&record_, theirs);
        return QWRESULT_OK;
    }
    QWRESULT QWAPI RelativeDate(long days, QWIDate** out) override
    {
        if (!out || !has_)
            return QWRESULT_FAIL;
        // The result goes into a separate record, so this date stays unchanged whether the shift
        // succeeds or fails.
        PSH_TIME moved;
        if (!shdtRelativeDate(&moved, &record_, days))
            return QWRESULT_FAIL;
        return new_date(&moved, out);
    }
    QWRESULT QWAPI Clone(QWIDate** out) override { return new_date(record(), out); }
    QWRESULT QWAPI IsNull(long* out) override { return is_null(out); }
    QWRESULT QWAPI Compare(QWIDate* other, long* result) override
    {
        const PSH_TIME* theirs = nullptr;
        if (!result || !has_ || !date_record(other, &theirs) || !theirs)
            return QWRESULT_FAIL;
        // The first differing field decides, and its difference is the result, so callers may rely
        // on the sign but not read it as a number of days. Year 124, month 2, day 1 against year
        // 124, month 0, day 31 gives 2, and the days are not looked at.
        long order = record_.year - theirs->year;
        if (!order)
            order = record_.month - theirs->month;
        if (!order)
            order = record_.day - theirs->day;
        *result = order;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI ToBlob(QWIBlob** out) override { return to_blob(out); }
    QWRESULT QWAPI FromBlob(QWIBlob* blob) override { return from_blob(blob); }
    QWRESULT QWAPI ToString(QWIString** out) override
    {
        if (out)
            *out = nullptr;
        return QWRESULT_FAIL;
    }
    QWRESULT QWAPI FromString(QWIString* text) override { return parse(text, SHDT_MODE_DATE); }
    QWRESULT QWAPI DayName(QWIString** out) override
    {
        long weekday;
        char name[32];
        // The order matters: GetDayOfWeek fails for a null date and then leaves weekday unset, and
        // the short circuit keeps shdtDayName from reading it.
        if (!out || GetDayOfWeek(&weekday) < 0 || !shdtDayName(static_cast<int>(weekday), name))
            return QWRESULT_FAIL;
        return new_string(name, out);
    }
    QWRESULT QWAPI GetRecord(PSH_TIME** out) override { return get_record(out); }
};

// Like Date it keeps the whole record. Date fields that came in with it stay there unseen by the
// getters and by Compare, yet they go out through ToBlob, Clone and GetRecord.
class Time final : public Object<Time, Count::Plain, QWITime, QWITimeBinary, QWITimeText, QWITimeRuntime>,
                   public TimeRecord {
public:
    explicit Time(const PSH_TIME* record) : TimeRecord(record) {}
    void* face(const QWIID& id)
    {
        if (same_id(&id, QWIID_QWITime))
            return primary();
        if (same_id(&id, QWIID_QWITimeBinary))
            return static_cast<QWITimeBinary*>(this);
        if (same_id(&id, QWIID_QWITimeText))
            return static_cast<QWITimeText*>(this);
        if (same_id(&id, QWIID_QWITimeRuntime))
            return static_cast<QWITimeRuntime*>(this);
        return nullptr;
    }
    QWRESULT QWAPI GetHour(long* hour) override { return field(hour, record_.hour); }
    QWRESULT QWAPI GetMinute(long* minute) override { return field(minute, record_.minute); }
    QWRESULT QWAPI GetSecond(long* second) override { return field(second, record_.second); }
    QWRESULT QWAPI SecondsAfter(QWITime* other, long* seconds) override
    {
        const PSH_TIME* theirs = nullptr;
        // Fails if either time is null, and *seconds is then left unwritten.
        if (!seconds || !has_ || !time_record(other, &theirs) || !theirs)
            return QWRESULT_FAIL;
        *seconds = shdtDiffTime(&record_, theirs);
        return QWRESULT_OK;
    }
    // The time `seconds` later (earlier when negative), held within the day: 23:59:59 above,
    // 00:00:00 below; the other fields of the new record are zero.
    QWRESULT QWAPI RelativeTime(long seconds, QWITime** out) override
    {
        if (!out || !has_)
            return QWRESULT_FAIL;
        // The LL constants make the sum 64-bit, so an offset near the limit of long cannot
        // overflow before it is clamped. From 23:30:00, 3600 seconds later is 84600 + 3600 =
        // 88200, which is held at 86399.
        long long total = record_.second + 60LL * record_.minute + 3600LL * record_.hour + seconds;
        if (total >= kSecondsPerDay)
            total = kSecondsPerDay - 1;
        if (total < 0)
            total = 0;
        // The usec field is not carried over, so even an offset of 0 can give a time that compares
        // as earlier than this one.
        PSH_TIME moved = {};
        // Splits the clamped total, which is from 0 to 86399, so every part fits its field: 86399
        // gives 23, then 3599 / 60 = 59, then 59.
        moved.hour = static_cast<uint8_t>(total / 3600);
        moved.minute = static_cast<uint8_t>(total % 3600 / 60);
        moved.second = static_cast<uint8_t>(total % 60);
        return new_time(&moved, out);
    }
    QWRESULT QWAPI Clone(QWITime** out) override { return new_time(record(), out); }
    QWRESULT QWAPI IsNull(long* out) override { return is_null(out); }
    QWRESULT QWAPI Compare(QWITime* other, long* result) override
    {
        const PSH_TIME* theirs = nullptr;
        if (!result || !has_ || !time_record(other, &theirs) || !theirs)
            return QWRESULT_FAIL;
        // Same scheme as Date::Compare, with usec as the last tie-breaker: 10:05:00 against
        // 9:50:00 gives 1 from the hours alone.
        long order = record_.hour - theirs->hour;
        if (!order)
            order = record_.minute - theirs->minute;
        if (!order)
            order = record_.second - theirs->second;
        if (!order)
            order = record_.usec - theirs->usec;
        *result = order;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI ToBlob(QWIBlob** out) override { return to_blob(out); }
    QWRESULT QWAPI FromBlob(QWIBlob* blob) override { return from_blob(blob); }
    QWRESULT QWAPI ToString(QWIString** out) override
    {
        if (out)
            *out = nullptr;
        return QWRESULT_FAIL;
    }
    QWRESULT QWAPI FromString(QWIString* text) override { return parse(text, SHDT_MODE_TIME); }
    QWRESULT QWAPI GetRecord(PSH_TIME** out) override { return get_record(out); }
};

// Adds no state of its own. It splits into Date and Time objects and lets them do the comparing,
// so a change to their order changes this one too.
class DateTime final
    : public Object<DateTime, Count::Plain, QWIDateTime, QWIDateTimeBinary, QWIDateTimeText, QWIDateTimeRuntime>,
      public TimeRecord {
public:
    explicit DateTime(const PSH_TIME* record) : TimeRecord(record) {}
    void* face(const QWIID& id)
    {
        if (same_id(&id, QWIID_QWIDateTime))
            return primary();
        if (same_id(&id, QWIID_QWIDateTimeBinary))
            return static_cast<QWIDateTimeBinary*>(this);
        if (same_id(&id, QWIID_QWIDateTimeText))
            return static_cast<QWIDateTimeText*>(this);
        if (same_id(&id, QWIID_QWIDateTimeRuntime))
            return static_cast<QWIDateTimeRuntime*>(this);
        return nullptr;
    }
    QWRESULT QWAPI GetDate(QWIDate** out) override
    {
        if (!out || !has_)
            return QWRESULT_FAIL;
        // The whole record is passed on, time fields included. Date simply does not show them.
        return new_date(&record_, out);
    }
    QWRESULT QWAPI GetTime(QWITime** out) override
    {
        if (!out || !has_)
            return QWRESULT_FAIL;
        return new_time(&record_, out);
    }
    QWRESULT QWAPI Clone(QWIDateTime** out) override { return new_datetime(record(), out); }
    QWRESULT QWAPI IsNull(long* out) override { return is_null(out); }
    QWRESULT QWAPI Compare(QWIDateTime* other, long* result) override
    {
        const PSH_TIME* theirs = nullptr;
        if (!result || !has_ || !datetime_record(other, &theirs) || !theirs)
            return QWRESULT_FAIL;
        // The temporary objects are held by Ref, which releases them on each way out.
        Ref<QWIDate> my_date, their_date;
        Ref<QWITime> my_time, their_time;
        if (new_date(&record_, my_date.put()) < 0 || new_date(theirs, their_date.put()) < 0 ||
            my_date->Compare(their_date.get(), result) < 0)
            return QWRESULT_FAIL;
        // A difference in the date settles the order, and the times are built only for equal
        // dates. By then *result is already 0, so after a later failure the return code must be
        // checked, not the value.
        if (*result)
            return QWRESULT_OK;
        if (new_time(&record_, my_time.put()) < 0 || new_time(theirs, their_time.put()) < 0)
            return QWRESULT_FAIL;
        return my_time->Compare(their_time.get(), result);
    }
    QWRESULT QWAPI ToBlob(QWIBlob** out) override { return to_blob(out); }
    QWRESULT QWAPI FromBlob(QWIBlob* blob) override { return from_blob(blob); }
    QWRESULT QWAPI ToString(QWIString** out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        // A null datetime is not an error here: it gives the fixed text with a success code.
        if (!has_)
            return new_string(kNullDateTimeText, out);
        char text[64];
        // Fields are written as stored and without padding: year field 124, month field 0, day 5
        // and 9:07:03 give "124/0/5 9:7:3". The longest possible text is 26 characters, well
        // within the buffer.
        snprintf(text, sizeof text, "%hd/%d/%d %d:%d:%d", record_.year, record_.month, record_.day, record_.hour,
                 record_.minute, record_.second);
        return new_string(text, out);
    }
    QWRESULT QWAPI FromString(QWIString*) override { return QWRESULT_FAIL; }
    QWRESULT QWAPI GetRecord(PSH_TIME** out) override { return get_record(out); }
};

// Common body of the three record lookups. True means only that the face was found and answered,
// so callers must also test the pointer, which is null for a null object.
template <class Face>
bool record_through(QWIUnknown* object, const QWIID& id, const PSH_TIME** record)
{
    // This reference ends with the function, while the returned pointer leads into the object. The
    // pointer is therefore good only as long as the caller keeps the object alive.
    Ref<Face> face = query<Face>(object, id);
    PSH_TIME* found = nullptr;
    if (!face || face->GetRecord(&found) < 0)
        return false;
    *record = found;
    return true;
}

// A zero record with the year field 1900, and the given fields.
PSH_TIME fields_record(int year, int month, int day, int hour, int minute, int second)
{
    PSH_TIME record = {};
    // Stored as given, with no base subtracted. The casts keep the low bits, so the month, day and
    // clock values must lie from 0 to 255 to arrive unchanged.
    record.year = static_cast<int16_t>(year);
    record.month = static_cast<uint8_t>(month);
    record.day = static_cast<uint8_t>(day);
    record.hour = static_cast<uint8_t>(hour);
    record.minute = static_cast<uint8_t>(minute);
    record.second = static_cast<uint8_t>(second);
    return record;
}

}  // namespace

QWRESULT new_date(const PSH_TIME* record, QWIDate** out) { return hand_out<Date>(out, record); }
QWRESULT new_time(const PSH_TIME* record, QWITime** out) { return hand_out<Time>(out, record); }
QWRESULT new_datetime(const PSH_TIME* record, QWIDateTime** out) { return hand_out<DateTime>(out, record); }

bool date_record(QWIUnknown* object, const PSH_TIME** record)
{
    return record_through<QWIDateRuntime>(object, QWIID_QWIDateRuntime, record);
}
bool time_record(QWIUnknown* object, const PSH_TIME** record)
{
    return record_through<QWITimeRuntime>(object, QWIID_QWITimeRuntime, record);
}
bool datetime_record(QWIUnknown* object, const PSH_TIME** record)
{
    return record_through<QWIDateTimeRuntime>(object, QWIID_QWIDateTimeRuntime, record);
}

}  // namespace qw::component

using namespace qw::component;

extern "C" {

QWRESULT QWAPI CreateQWIDate(short year, long month, long day, QWIDate** out)
{
    PSH_TIME record = fields_record(year, month, day, 0, 0, 0);
    return new_date(&record, out);
}

QWRESULT QWAPI CreateQWIDateToday(QWIDate** out)
{
    PSH_TIME now;
    // shdtNow's return value is what becomes the record. The constructor copies it before the
    // local goes away, along with any time fields it holds.
    return new_date(shdtNow(&now), out);
}

QWRESULT QWAPI CreateQWIDateRuntime(const PSH_TIME* record, QWIDateRuntime** out)
{
    // Builds the same object as new_date but hands it out as the runtime interface. A null record
    // gives a null object.
    return hand_out<Date>(out, record);
}

QWRESULT QWAPI CreateQWITime(long hour, long minute, long second, QWITime** out)
{
    // The date fields are zero, year included, unlike the base year that blank_record sets.
    PSH_TIME record = fields_record(0, 0, 0, hour, minute, second);
    return new_time(&record, out);
}

QWRESULT QWAPI CreateQWITimeNow(QWITime** out)
{
    PSH_TIME now;
    return new_time(shdtNow(&now), out);
}

QWRESULT QWAPI CreateQWITimeRuntime(const PSH_TIME* record, QWITimeRuntime** out)
{
    return hand_out<Time>(out, record);
}

// The date part from the date and the time part from the time, each only when that object is
// not null, over a zero record whose year field is 1900.
QWRESULT QWAPI CreateQWIDateTime(QWIDate* date, QWITime* time, QWIDateTime** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    const PSH_TIME* day = nullptr;
    const PSH_TIME* clock = nullptr;
    // Both objects are required, but either may hold null. *out was cleared above, so a caller who
    // ignores this failure finds null there.
    if (!date || !time || !date_record(date, &day) || !time_record(time, &clock))
        return QWRESULT_FAIL;
    PSH_TIME record = blank_record();
    // Fields are copied one by one because a Date may carry time fields and a Time may carry date
    // fields. Copying the whole record would let those leak into the result.
    if (day) {
        record.year = day->year;
        record.month = day->month;
        record.day = day->day;
    }
    if (clock) {
        record.hour = clock->hour;
        record.minute = clock->minute;
        record.second = clock->second;
        record.usec = clock->usec;
    }
    // With a null date and a time of 08:30:00, the record has the base year, month 0, day 0 and
    // 08:30:00.
    return new_datetime(&record, out);
}

QWRESULT QWAPI CreateQWIDateTimeRuntime(const PSH_TIME* record, QWIDateTimeRuntime** out)
{
    return hand_out<DateTime>(out, record);
}

}  // extern "C"
