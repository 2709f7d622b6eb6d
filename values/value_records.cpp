// Value objects that hold one record: a PSH_TIME of a given kind (date, time or datetime) or a
// PSH_DEC, copied whole in and out. Their text forms are those of shdtParseToString and
// ConvDecimalToAscii. Relies on value_base.h and the date and decimal entries of this folder.
#include "values/value_base.h"
#include "values/datetime.h"
#include "values/decimal.h"

namespace qwv {
namespace {

// The part every holder shares: one record, copied whole on the way out.
template <class Derived, class Interface, class Record>
class RecordHolder : public ValueBase<Derived, Interface> {
public:
    HRESULT __stdcall GetRecord(Record* record) override
    {
        if (record == nullptr)
            return E_POINTER;
        *record = record_;
        return S_OK;
    }

protected:
    explicit RecordHolder(const Record& record) : record_(record) {}

    Record record_;
};

class DateTimeImpl final : public RecordHolder<DateTimeImpl, DateTimeValue, PSH_TIME> {
public:
    DateTimeImpl(const PSH_TIME& record, long kind) : RecordHolder(record), kind_(kind) {}

    HRESULT __stdcall GetKind(long* kind) override
    {
        if (kind == nullptr)
            return E_POINTER;
        *kind = kind_;
        return S_OK;
    }

    HRESULT __stdcall ToString(StringValue** text) override
    {
        if (text == nullptr)
            return E_POINTER;
        char buf[SHDT_TEXT_SIZE];
        if (shdtParseToString(&record_, buf, static_cast<int>(kind_)) == 0) {
            *text = nullptr;
            return E_FAIL;
        }
        return CreateString(buf, text);
    }

private:
    long kind_;
};

class DecimalImpl final : public RecordHolder<DecimalImpl, DecimalValue, PSH_DEC> {
public:
    explicit DecimalImpl(const PSH_DEC& record) : RecordHolder(record) {}

    HRESULT __stdcall ToString(StringValue** text) override
    {
        if (text == nullptr)
            return E_POINTER;
        char buf[QW_DEC_TEXT_SIZE];
        ConvDecimalToAscii(buf, &record_);  // a malformed record reads "(null)"
        return CreateString(buf, text);
    }
};

// A new holder of a copy of *record (Impl takes the record and the extra arguments).
template <class Impl, class Interface, class Record, class... Extra>
HRESULT create_holder(const Record* record, Interface** out, Extra... extra)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (record == nullptr)
        return E_POINTER;
    return hand_out(new (std::nothrow) Impl(*record, extra...), out);
}

// The record of an object that answers the holder's interface.
template <class Holder, class Record>
HRESULT copy_record(IUnknown* object, Record* record)
{
    if (object == nullptr || record == nullptr)
        return E_POINTER;
    Holder* holder = nullptr;
    HRESULT hr = object->QueryInterface(InterfaceId<Holder>::value, reinterpret_cast<void**>(&holder));
    if (FAILED(hr) || holder == nullptr)
        return E_NOINTERFACE;
    hr = holder->GetRecord(record);
    holder->Release();
    return hr;
}

}  // namespace
}  // namespace qwv

using namespace qwv;

extern "C" {

HRESULT QWAPI CreateDateTimeFromPSH_TIME(const PSH_TIME* record, DateTimeValue** out)
{
    return create_holder<DateTimeImpl>(record, out, static_cast<long>(QWV_KIND_DATETIME));
}

HRESULT QWAPI CreateDateFromPSH_TIME(const PSH_TIME* record, DateTimeValue** out)
{
    return create_holder<DateTimeImpl>(record, out, static_cast<long>(QWV_KIND_DATE));
}

HRESULT QWAPI CreateTimeFromPSH_TIME(const PSH_TIME* record, DateTimeValue** out)
{
    return create_holder<DateTimeImpl>(record, out, static_cast<long>(QWV_KIND_TIME));
}

HRESULT QWAPI CreateDecimalFromPSH_DEC(const PSH_DEC* record, DecimalValue** out)
{
    return create_holder<DecimalImpl>(record, out);
}

HRESULT QWAPI CopyDateTimeToPSH_TIME(IUnknown* object, PSH_TIME* record)
{
    return copy_record<DateTimeValue>(object, record);
}

HRESULT QWAPI CopyDateToPSH_TIME(IUnknown* object, PSH_TIME* record)
{
    return copy_record<DateTimeValue>(object, record);
}

HRESULT QWAPI CopyTimeToPSH_TIME(IUnknown* object, PSH_TIME* record)
{
    return copy_record<DateTimeValue>(object, record);
}

HRESULT QWAPI CopyDecimalToPSH_DEC(IUnknown* object, PSH_DEC* record)
{
    return copy_record<DecimalValue>(object, record);
}

}  // extern "C"
