// The result-set bridges: a COM result set over a native accessor (what a script's "ResultSet"
// gets from native code) and an accessor over a COM result set (what native code reads of a
// script's). Items travel through value receivers in the byte formats of the front door. Nothing
// here lets a C++ exception out; calls into native accessors run inside the foreign guard.
#include "sessions/extensions/result_sets.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "sessions/extensions/foreign_guard.h"

namespace qw::ext {
namespace {

// The column type codes steer everything below. ComOverAccessor lets a typed getter run only when
// the column's code fits it, then hands the accessor a receiver that decodes the matching byte
// format. AccessorOverCom goes the other way: the code picks which COM getter to call and which
// bytes the caller's receiver is given. Code 0 is not in the list and stands for a column whose
// type is unknown or out of range.
enum : short {
    T_INT = 1, T_LONG = 2, T_REAL = 3, T_DOUBLE = 4, T_DECIMAL = 5, T_STRING = 6, T_BOOLEAN = 7, T_ANY = 8,
    T_UINT = 9, T_ULONG = 10, T_BLOB = 11, T_DATE = 12, T_TIME = 13, T_DATETIME = 14
};
// Exact byte counts on the wire: four 2-byte fields make a date (8), four 2-byte fields and a
// 4-byte count make a time (12), and a datetime is the two end to end (20).
constexpr long kDateBytes = 8, kTimeBytes = 12, kDateTimeBytes = 20;

#pragma pack(push, 2)
struct DateBytes {
    unsigned short year, month, day, filler;
};
struct TimeBytes {
    unsigned short hour, minute, second, filler;
    unsigned long usec;
};
struct DateTimeBytes {
    DateBytes date;
    TimeBytes time;
};
#pragma pack(pop)
// These records are copied to and from raw bytes with memcpy, so a padding byte or a wider field
// would shift the data silently; the build stops instead.
static_assert(sizeof(DateBytes) == kDateBytes && sizeof(TimeBytes) == kTimeBytes &&
                  sizeof(DateTimeBytes) == kDateTimeBytes,
              "the receivers' date and time formats");

// Types whose value travels as a double. Integers here have at most 32 bits, which a double holds
// exactly. T_DECIMAL is left out because it travels as text and has its own getter.
bool is_number_type(short t)
{
    return t == T_INT || t == T_LONG || t == T_REAL || t == T_DOUBLE || t == T_BOOLEAN || t == T_UINT || t == T_ULONG;
}

// ---- receivers
struct TextReceiver : IQW_ExtValueReceiver {
    // Starts true, so an accessor that reports success without calling the receiver yields a null
    // item.
    bool null = true;
    std::string text;
    void QWAPI SetNull() override { null = true; }
    // Accepts text with or without its terminator in the length: "abc" sent as 3 or 4 bytes gives
    // the same three characters. A null pointer means a null item, while a valid pointer with
    // length 0 is an empty string, not null.
    void QWAPI SetData(long length, const void* data) override
    {
        null = !data;
        if (data && length > 0)
            text.assign(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), length));
    }
};

// Decodes a number according to the column type given at construction. The incoming length is used
// only to check that enough bytes arrived.
struct NumberReceiver : IQW_ExtValueReceiver {
    explicit NumberReceiver(short t) : type(t) {}
    short type;
    bool null = true;
    double value = 0;
    void QWAPI SetNull() override
    {
        null = true;
        value = 0;
    }
    void QWAPI SetData(long length, const void* data) override
    {
        // Reset first, so data that is missing or too short for the type leaves the item null
        // rather than keeping an earlier value.
        null = true;
        value = 0;
        if (!data)
            return;
        // A minimum, not an exact match as for dates: longer data is accepted and its first bytes
        // are read.
        const auto fits = [&](long n) { return length >= n; };
        switch (type) {
        case T_INT:
            // memcpy is used because the data pointer need not be aligned. Signedness matters when
            // widening: the bytes FF FF become -1 here but 65535 as T_UINT.
            if (fits(2)) { short v; std::memcpy(&v, data, 2); value = v; null = false; }
            break;
        case T_UINT:
            if (fits(2)) { unsigned short v; std::memcpy(&v, data, 2); value = v; null = false; }
            break;
        case T_LONG:
        // A boolean arrives as a 4-byte integer, the same format number_data writes.
        case T_BOOLEAN:
            if (fits(4)) { long v; std::memcpy(&v, data, 4); value = v; null = false; }
            break;
        case T_ULONG:
            if (fits(4)) { unsigned long v; std::memcpy(&v, data, 4); value = v; null = false; }
            break;
        case T_REAL:
            if (fits(4)) { float v; std::memcpy(&v, data, 4); value = v; null = false; }
            break;
        case T_DOUBLE:
            if (fits(8)) { std::memcpy(&value, data, 8); null = false; }
            break;
        default:
            break;
        }
    }
};

// A date, time or datetime: the record is filled only for data of its exact length.
struct TimeReceiver : IQW_ExtValueReceiver {
    explicit TimeReceiver(short t) : type(t) {}
    short type;
    // Stays false for a null item and for data of the wrong length; time_item turns both into a
    // null object.
    bool filled = false;
    PSH_TIME record = {};
    void QWAPI SetNull() override { filled = false; }
    void QWAPI SetData(long length, const void* data) override
    {
        filled = false;
        if (!data)
            return;
        // Cleared before filling, so the fields a lone date or a lone time does not carry are
        // zero, apart from the marker set below.
        record = {};
        if (type == T_DATE && length == kDateBytes) {
            DateBytes d;
            std::memcpy(&d, data, sizeof d);
            set_date(d);
            // Marks the record as having no time part; a T_TIME item sets the corresponding marker
            // in the year.
            record.hour = PSH_TIME_NO_TIME;
            filled = true;
        } else if (type == T_TIME && length == kTimeBytes) {
            TimeBytes t;
            std::memcpy(&t, data, sizeof t);
            record.year = PSH_TIME_NO_DATE;
            set_time(t);
            filled = true;
        } else if (type == T_DATETIME && length == kDateTimeBytes) {
            DateTimeBytes dt;
            std::memcpy(&dt, data, sizeof dt);
            set_date(dt.date);
            set_time(dt.time);
            filled = true;
        }
    }
    void set_date(const DateBytes& d)
    {
        // The record keeps the year as an offset from PSH_TIME_YEAR_BASE and counts months from 0,
        // so March arrives as 3 and is stored as 2. time_data applies the reverse, and the two
        // must change together.
        record.year = static_cast<int16_t>(d.year - PSH_TIME_YEAR_BASE);
        record.month = static_cast<uint8_t>(d.month - 1);
        record.day = static_cast<uint8_t>(d.day);
    }
    void set_time(const TimeBytes& t)
    {
        record.hour = static_cast<uint8_t>(t.hour);
        record.minute = static_cast<uint8_t>(t.minute);
        record.second = static_cast<uint8_t>(t.second);
        record.usec = static_cast<int32_t>(t.usec);
    }
};

// ---- the COM result set over an accessor
class ComOverAccessor final : public QwResultSet {
public:
    // Takes the reference on the accessor, then caches the column types. Slot 0 is unused so that
    // a column number indexes directly: three columns make four slots. If the count cannot be read
    // or is negative, the set has one slot and no columns.
    explicit ComOverAccessor(IQW_ExtResultSetAccessor* accessor) : accessor_(accessor)
    {
        guarded([this] { accessor_->AddRef(); });
        long columns = 0;
        guarded([&] { columns = accessor_->GetColumnCount(); });
        types_.assign(static_cast<size_t>(columns > 0 ? columns : 0) + 1, 0);
        for (long c = 1; c <= columns; ++c) {
            short type = 0;
            // Guarded column by column: a call that fails before writing leaves that column at
            // type 0, so its getters answer E_INVALIDARG while other columns still work.
            guarded([&] { accessor_->GetColumnMetaData(c, nullptr, &type, 0); });
            types_[static_cast<size_t>(c)] = type;
        }
    }

    HRESULT __stdcall QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_QwResultSet)) {
            *out = static_cast<QwResultSet*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    // The accessor is released before the object that holds its pointer is deleted. The remaining
    // count is kept in a local because no member may be touched after the delete.
    ULONG __stdcall Release() override
    {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0) {
            IQW_ExtResultSetAccessor* accessor = accessor_;
            guarded([accessor] { accessor->Release(); });
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    HRESULT __stdcall GetRowCount(long* count) override
    {
        if (!count)
            return E_POINTER;
        long n = 0;
        // If the guarded call does not complete, n keeps its 0 and the caller sees an empty set
        // with S_OK.
        guarded([&] { n = accessor_->GetRowCount(); });
        *count = n;
        return S_OK;
    }
    // Answered from the cached types, so the count stays as it was at construction even if the
    // accessor's changes later.
    HRESULT __stdcall GetColumnCount(long* count) override
    {
        if (!count)
            return E_POINTER;
        *count = static_cast<long>(types_.size()) - 1;
        return S_OK;
    }
    HRESULT __stdcall GetColumnMetaData(long column, StringValue** name, long* second, long* type, long* width,
                                        long* third) override
    {
        // Starts as an empty name with type 0, so an accessor that writes nothing still gives
        // defined outputs.
        char buffer[QWX_RESULTSET_NAME_SIZE] = "";
        short t = 0;
        long answer = 0;
        // The accessor knows no width: its reserved input gets 0 and the width output 0.
        guarded([&] { answer = accessor_->GetColumnMetaData(column, buffer, &t, 0); });
        // Forces a terminator in case the accessor filled the whole buffer, since CreateString is
        // given no length.
        buffer[sizeof buffer - 1] = 0;
        if (second)
            *second = 0;
        if (third)
            *third = 0;
        if (width)
            *width = 0;
        if (type)
            *type = t;
        (void)answer;
        return name ? CreateString(buffer, name) : S_OK;
    }
    // The type check comes before the accessor is asked, so a column of another type costs no
    // native call. Success with a null object means a null item; an empty string still gets an
    // object of its own.
    HRESULT __stdcall GetItemString(long row, long column, StringValue** value) override
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        if (type_of(column) != T_STRING)
            return E_INVALIDARG;
        TextReceiver r;
        if (!item(row, column, r))
            return E_FAIL;
        return r.null ? S_OK : CreateString(r.text.c_str(), value);
    }
    HRESULT __stdcall GetItemDateTime(long row, long column, DateTimeValue** value) override
    {
        return time_item(row, column, T_DATETIME, value);
    }
    HRESULT __stdcall GetItemDate(long row, long column, DateTimeValue** value) override
    {
        return time_item(row, column, T_DATE, value);
    }
    HRESULT __stdcall GetItemTime(long row, long column, DateTimeValue** value) override
    {
        return time_item(row, column, T_TIME, value);
    }
    // The outputs are set to 0 and null before the checks, so a caller that ignores an error code
    // reads a null item rather than stale values.
    HRESULT __stdcall GetItemNumber(long row, long column, double* value, long* is_null) override
    {
        if (!value || !is_null)
            return E_POINTER;
        *value = 0;
        *is_null = 1;
        const short t = type_of(column);
        if (!is_number_type(t))
            return E_INVALIDARG;
        // The receiver needs the column's own type, as the same bytes mean different numbers for
        // different types.
        NumberReceiver r(t);
        if (!item(row, column, r))
            return E_FAIL;
        *is_null = r.null ? 1 : 0;
        *value = r.null ? 0 : r.value;
        return S_OK;
    }
    HRESULT __stdcall GetItemDecimal(long row, long column, DecimalValue** value) override
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        if (type_of(column) != T_DECIMAL)
            return E_INVALIDARG;
        // Accessors deliver decimals as text, so the item is received like a string and then
        // parsed into the decimal record.
        TextReceiver r;
        if (!item(row, column, r))
            return E_FAIL;
        if (r.null)
            return S_OK;
        PSH_DEC d = {};
        ZeroDecimal(&d);
        ConvAsciiToDecimal(&d, r.text.c_str());
        return CreateDecimalFromPSH_DEC(&d, value);
    }
    HRESULT __stdcall Reserved12(void*) override { return S_OK; }
    HRESULT __stdcall Reserved13() override { return S_OK; }

private:
    // Gives 0 for column 0, negative numbers and columns past the end. The lower bound is tested
    // first because a negative number cast to size_t would become huge.
    short type_of(long column) const
    {
        return column >= 1 && static_cast<size_t>(column) < types_.size() ? types_[static_cast<size_t>(column)] : 0;
    }
    // Succeeds only if the guarded call completed and the accessor answered nonzero. The receiver
    // lives on the caller's stack, so it is valid only until GetItemData returns.
    bool item(long row, long column, IQW_ExtValueReceiver& receiver)
    {
        long given = 0;
        if (guarded([&] { given = accessor_->GetItemData(row, column, &receiver); }) != 0)
            return false;
        return given != 0;
    }
    // Shared by the three date and time getters. The column type must equal the kind exactly: a
    // T_DATETIME column cannot be read through GetItemDate, for example.
    HRESULT time_item(long row, long column, short kind, DateTimeValue** value)
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        if (type_of(column) != kind)
            return E_INVALIDARG;
        TimeReceiver r(kind);
        if (!item(row, column, r))
            return E_FAIL;
        if (!r.filled)
            return S_OK;
        return kind == T_DATE   ? CreateDateFromPSH_TIME(&r.record, value)
               : kind == T_TIME ? CreateTimeFromPSH_TIME(&r.record, value)
                                : CreateDateTimeFromPSH_TIME(&r.record, value);
    }

    // Starts at 1, the reference owned by whoever receives the new bridge.
    volatile LONG refs_ = 1;
    IQW_ExtResultSetAccessor* accessor_;
    std::vector<short> types_;  // by column number (0 unused)
};

// ---- the accessor over a COM result set
class AccessorOverCom final : public IQW_ExtResultSetAccessor {
public:
    // Mirrors ComOverAccessor: one reference on the set, then the types cached by column number
    // with slot 0 unused.
    explicit AccessorOverCom(QwResultSet* set) : set_(set)
    {
        set_->AddRef();
        long columns = 0;
        set_->GetColumnCount(&columns);
        types_.assign(static_cast<size_t>(columns > 0 ? columns : 0) + 1, 0);
        for (long c = 1; c <= columns; ++c) {
            long type = 0, second = 0, width = 0, third = 0;
            // The type is put back to 0 on failure because the set may already have written to it.
            if (FAILED(set_->GetColumnMetaData(c, nullptr, &second, &type, &width, &third)))
                type = 0;
            types_[static_cast<size_t>(c)] = static_cast<short>(type);
        }
    }

    unsigned long QWAPI AddRef() override { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }
    // The wrapped set goes first, then the bridge. The count is returned from a local, as the
    // object may be gone by then.
    unsigned long QWAPI Release() override
    {
        try {
            const LONG left = InterlockedDecrement(&refs_);
            if (left == 0) {
                set_->Release();
                delete this;
            }
            return static_cast<unsigned long>(left);
        } catch (...) {
            return 0;
        }
    }
    long QWAPI GetRowCount() override
    {
        long n = 0;
        return SUCCEEDED(set_->GetRowCount(&n)) ? n : 0;
    }
    long QWAPI GetColumnCount() override { return static_cast<long>(types_.size()) - 1; }
    long QWAPI GetColumnMetaData(long column, char* name, short* type, long reserved) override
    {
        try {
            StringValue* text = nullptr;
            long second = 0, t = 0, width = 0, third = 0;
            (void)reserved;
            // The name object is requested only when the caller wants a name, so otherwise there
            // is nothing to release.
            const HRESULT hr = set_->GetColumnMetaData(column, name ? &text : nullptr, &second, &t, &width, &third);
            if (name) {
                const char* chars = nullptr;
                if (text)
                    text->GetText(&chars);
                // At most the buffer's size less its terminator, however long the name.
                const size_t n = chars ? strnlen(chars, QWX_RESULTSET_NAME_SIZE - 1) : 0;
                if (n)
                    std::memcpy(name, chars, n);
                // The name is terminated even when the lookup failed or gave no text, so the
                // caller then gets an empty string. The caller's buffer must hold
                // QWX_RESULTSET_NAME_SIZE bytes.
                name[n] = 0;
            }
            if (text)
                text->Release();
            if (type)
                *type = static_cast<short>(t);
            return FAILED(hr) ? -1 : 0;
        } catch (...) {
            return -1;
        }
    }
    // A nonzero answer means the item was read, and that includes a null item, which reaches the
    // receiver through SetNull. 0 means no receiver, a failed getter, an unsupported type or an
    // exception.
    long QWAPI GetItemData(long row, long column, IQW_ExtValueReceiver* receiver) override
    {
        try {
            if (!receiver)
                return 0;
            return item_data(row, column, receiver);
        } catch (...) {
            return 0;
        }
    }

private:
    short type_of(long column) const
    {
        return column >= 1 && static_cast<size_t>(column) < types_.size() ? types_[static_cast<size_t>(column)] : 0;
    }

    // Receivers are native code: they run inside the guard.
    static void give(IQW_ExtValueReceiver* r, long length, const void* data)
    {
        guarded([&] { r->SetData(length, data); });
    }
    static void give_null(IQW_ExtValueReceiver* r)
    {
        guarded([&] { r->SetNull(); });
    }

    long item_data(long row, long column, IQW_ExtValueReceiver* r)
    {
        const short t = type_of(column);
        switch (t) {
        case T_STRING: {
            StringValue* v = nullptr;
            if (FAILED(set_->GetItemString(row, column, &v)))
                return 0;
            const char* text = nullptr;
            if (v && SUCCEEDED(v->GetText(&text)) && text)
                give(r, static_cast<long>(std::strlen(text) + 1), text);
            else
                give_null(r);
            // Released only after the receiver has run, because the text pointer was obtained from
            // this object.
            if (v)
                v->Release();
            return 1;
        }
        case T_DECIMAL: {
            DecimalValue* v = nullptr;
            if (FAILED(set_->GetItemDecimal(row, column, &v)))
                return 0;
            PSH_DEC d = {};
            if (v && SUCCEEDED(v->GetRecord(&d))) {
                char text[QW_DEC_TEXT_SIZE] = "";
                // Decimals go out as text with the terminator counted, the form GetItemDecimal
                // parses on the other side.
                ConvDecimalToAscii(text, &d);
                give(r, static_cast<long>(std::strlen(text) + 1), text);
            } else {
                give_null(r);
            }
            if (v)
                v->Release();
            return 1;
        }
        case T_DATE:
        case T_TIME:
        case T_DATETIME:
            return time_data(row, column, t, r);
        case T_INT: case T_UINT: case T_LONG: case T_BOOLEAN: case T_ULONG: case T_REAL: case T_DOUBLE: {
            double value = 0;
            long is_null = 0;
            if (FAILED(set_->GetItemNumber(row, column, &value, &is_null)))
                return 0;
            if (is_null) {
                give_null(r);
                return 1;
            }
            number_data(t, value, r);
            return 1;
        }
        case T_BLOB:
            return 1;
        // Covers T_ANY and type 0, which also means an invalid column number; the receiver is not
        // called.
        default:
            return 0;
        }
    }

    // Narrows the double back to the column's own width, the reverse of NumberReceiver. Integer
    // casts drop the fraction, so 2.7 in a T_INT column goes out as 2.
    static void number_data(short t, double value, IQW_ExtValueReceiver* r)
    {
        switch (t) {
        case T_INT: { const short v = static_cast<short>(value); give(r, 2, &v); break; }
        case T_UINT: { const unsigned short v = static_cast<unsigned short>(value); give(r, 2, &v); break; }
        case T_LONG:
        case T_BOOLEAN: { const long v = static_cast<long>(value); give(r, 4, &v); break; }
        case T_ULONG: { const unsigned long v = static_cast<unsigned long>(value); give(r, 4, &v); break; }
        case T_REAL: { const float v = static_cast<float>(value); give(r, 4, &v); break; }
        // Reached for T_DOUBLE alone, since item_data passes only number types here.
        default: give(r, 8, &value); break;
        }
    }

    long time_data(long row, long column, short t, IQW_ExtValueReceiver* r)
    {
        DateTimeValue* v = nullptr;
        const HRESULT hr = t == T_DATE   ? set_->GetItemDate(row, column, &v)
                           : t == T_TIME ? set_->GetItemTime(row, column, &v)
                                         : set_->GetItemDateTime(row, column, &v);
        if (FAILED(hr))
            return 0;
        PSH_TIME p = {};
        if (!v || FAILED(v->GetRecord(&p))) {
            if (v)
                v->Release();
            give_null(r);
            return 1;
        }
        // The record has been copied into p, so the value object is no longer needed.
        v->Release();
        // Undoes set_date: the year base is added back and the month counts from 1 again, so a
        // stored 2 goes out as 3.
        const DateBytes date = {static_cast<unsigned short>(p.year + PSH_TIME_YEAR_BASE),
                                static_cast<unsigned short>(p.month + 1), p.day, 0};
        const TimeBytes time = {p.hour, p.minute, p.second, 0, static_cast<unsigned long>(p.usec)};
        // Both halves were built above, but a lone date or time sends only its own. The other half
        // can hold the markers for a missing part, which are not real hours or years.
        if (t == T_DATE) {
            give(r, kDateBytes, &date);
        } else if (t == T_TIME) {
            give(r, kTimeBytes, &time);
        } else {
            const DateTimeBytes both = {date, time};
            give(r, kDateTimeBytes, &both);
        }
        return 1;
    }

    volatile LONG refs_ = 1;
    QwResultSet* set_;
    std::vector<short> types_;
};

}  // namespace

QwResultSet* result_set_over(IQW_ExtResultSetAccessor* accessor)
{
    // The nothrow form covers only the bridge's own allocation; the constructor's type vector can
    // still throw, and that becomes null here.
    try {
        return accessor ? new (std::nothrow) ComOverAccessor(accessor) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// On success the caller owns the bridge's first reference and ends it with Release, which also
// gives up the reference on the set.
IQW_ExtResultSetAccessor* accessor_over(QwResultSet* set)
{
    try {
        return set ? new (std::nothrow) AccessorOverCom(set) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace qw::ext
