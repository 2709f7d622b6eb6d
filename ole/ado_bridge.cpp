// The ADO recordset bridge: the result-set interface over an ADO recordset, so that a recordset
// from any automation server reads wherever a result set is expected; the built-ins of the ADO
// result-set class (its destroy routine, shared with the result-set class, is the sessions layer's) and the entries through which other parts wrap a recordset. The recordset is
// reached late-bound through its dual interface (RecordCount, Move, Fields.Count, Fields.Item and
// each field's Name, Type, DefinedSize and Value), so any recordset of that family serves.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "ole/conversion.h"
#include "ole/dispatcher.h"
#include "ole/ole.h"
#include "ole/utility.h"
#include "values/values.h"

using namespace qw::ole;

// A result set as the bridge reads one (the interface's operations after IUnknown's). Declared
// outside an unnamed namespace: the compiler must not assume it knows every implementation.
namespace qw::ole::ado {
// Calls go by vtable slot, so the order of these methods is the contract: Bridge has no base class
// and repeats this order so that its pointers can be used as this type. Adding, removing or moving
// a method here breaks each implementation laid out the same way.
struct SourceResultSet : public IUnknown {
    virtual HRESULT __stdcall GetRowCount(long* count) = 0;
    virtual HRESULT __stdcall GetColumnCount(long* count) = 0;
    // The caller owns what comes back in name and second and must release both when they are not
    // null, as LoadFrom does. LoadFrom passes null for third, so an implementation has to accept
    // that.
    virtual HRESULT __stdcall GetColumnMetaData(long column, StringValue** name, IUnknown** second, long* type,
                                                long* width, long* third) = 0;
    virtual HRESULT __stdcall GetItemString(long row, long column, StringValue** value) = 0;
    virtual HRESULT __stdcall GetItemDateTime(long row, long column, DateTimeValue** value) = 0;
    virtual HRESULT __stdcall GetItemDate(long row, long column, DateTimeValue** value) = 0;
    virtual HRESULT __stdcall GetItemTime(long row, long column, DateTimeValue** value) = 0;
    virtual HRESULT __stdcall GetItemNumber(long row, long column, double* value, long* is_null) = 0;
    virtual HRESULT __stdcall GetItemDecimal(long row, long column, DecimalValue** value) = 0;
};
} // namespace qw::ole::ado

namespace {

using qw::ole::ado::SourceResultSet;
constexpr wchar_t kDataSpace[] = L"RDS.DataSpace";
constexpr wchar_t kDataFactory[] = L"RDSServer.DataFactory";
// LoadFrom asks for this interface but calls it through IDispatch, which works because it is a
// dual interface whose first slots are those of IDispatch.
const IID kDataSpaceId = {0xbd96c556, 0x65a3, 0x11d0, {0x98, 0x3a, 0x00, 0xc0, 0x4f, 0xc2, 0x9e, 0x34}};

const IID kResultSetId = {0xd8b27656, 0x393b, 0x11d2, {0x92, 0xd4, 0x08, 0x00, 0x09, 0xdc, 0x1c, 0x95}};
// QWADO_GetRecordSetDispatch uses this id to tell a bridge, which already has a recordset, from
// another result set whose rows must be copied.
const IID kAdoResultSetId = {0x1304cc7c, 0x3e8a, 0x11d2, {0x97, 0xe3, 0x00, 0x60, 0xb0, 0x1b, 0x83, 0xcf}};
// Used only as a probe: an object that answers this id is accepted as a recordset, while the calls
// themselves still go late-bound through IDispatch.
const IID kRecordset20Id = {0x0000054f, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x6d, 0x2e, 0xa4}};
constexpr unsigned short kAdoResultSetClass = 16627;
constexpr unsigned short kResultSetClass = 16522;
// Held and Hold both use this field number, so a pointer stored by one is found by the other.
constexpr unsigned long kBridgeField = 1;
// The start argument of Move: the offset counts from the first record and not from the current
// one.
constexpr long kBookmarkFirst = 1;
// The modified Julian day of 1899-12-30, which is day 0 of an OLE DATE. OLE day 2, which is
// 1900-01-01, is therefore day 15020.
constexpr double kOleDayOffset = 15018.0;

// ADO field types.
enum : long {
    adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6, adBoolean = 11, adDecimal = 14,
    adTinyInt = 16, adUnsignedTinyInt = 17, adUnsignedSmallInt = 18, adUnsignedInt = 19, adBinary = 128,
    adChar = 129, adWChar = 130, adNumeric = 131, adDBDate = 133, adDBTime = 134, adDBTimeStamp = 135,
    adVarChar = 200, adLongVarWChar = 203,
};

// The ADO type a column of a language type is made with (0 for the types without one).
long AdoType(long type)
{
    switch (type) {
    case OT_TYPE_INT: return adSmallInt;
    case OT_TYPE_LONG: return adInteger;
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE:
    case OT_TYPE_DEC: return adDouble;
    case OT_TYPE_STRING: return adChar;
    case OT_TYPE_BOOL: return adBoolean;
    case OT_TYPE_UINT: return adUnsignedSmallInt;
    case OT_TYPE_ULONG: return adUnsignedInt;
    case OT_TYPE_BLOB: return adBinary;
    case OT_TYPE_DATE: return adDBDate;
    case OT_TYPE_TIME: return adDBTime;
    case OT_TYPE_DATETIME: return adDBTimeStamp;
    default: return 0;
    }
}

// The language type read from an ADO type (0 for the types without one).
unsigned short LanguageType(long ado)
{
    switch (ado) {
    case adSmallInt:
    case adTinyInt: return OT_TYPE_INT;
    case adInteger: return OT_TYPE_LONG;
    case adSingle: return OT_TYPE_REAL;
    case adDouble: return OT_TYPE_DOUBLE;
    case adCurrency:
    case adDecimal:
    case adNumeric: return OT_TYPE_DEC;
    case adBoolean: return OT_TYPE_BOOL;
    case adUnsignedTinyInt:
    case adUnsignedSmallInt: return OT_TYPE_UINT;
    case adUnsignedInt: return OT_TYPE_ULONG;
    case adBinary: return OT_TYPE_BLOB;
    case adChar:
    case adWChar: return OT_TYPE_STRING;
    case adDBDate: return OT_TYPE_DATE;
    case adDBTime: return OT_TYPE_TIME;
    case adDBTimeStamp: return OT_TYPE_DATETIME;
    // The range takes in 200 to 203, so the two types between the named constants, 201 and 202,
    // read as strings too.
    default: return ado >= adVarChar && ado <= adLongVarWChar ? static_cast<unsigned short>(OT_TYPE_STRING) : 0;
    }
}

// Decides which columns GetItemNumber serves. Currency, decimal and numeric are left out because
// GetItemDecimal reads them without going through a double. The range covers the types 16 to 19.
bool Numeric(long ado)
{
    return ado == adSmallInt || ado == adInteger || ado == adSingle || ado == adDouble || ado == adBoolean ||
           (ado >= adTinyInt && ado <= adUnsignedInt);
}

// A late-bound member of an object: a property read (no arguments or some) or a method call.
HRESULT Member(IDispatch* object, const wchar_t* name, WORD kind, std::initializer_list<VARIANT> args, VARIANT* out)
{
    // A null object is an ordinary error here, so callers can pass a pointer from an earlier step
    // without testing it first.
    if (!object)
        return E_POINTER;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return hr;
    // Invoke expects its arguments last first. Move called with {row - 1, first} is sent as
    // {first, row - 1}. The copies are shallow and are not cleared here, so strings and arrays in
    // args stay the caller's to free.
    std::vector<VARIANT> reversed(args.begin(), args.end());
    std::reverse(reversed.begin(), reversed.end());
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    VARIANT ignored;
    VariantInit(&ignored);
    // No named arguments are passed, so property puts cannot go through this function; LoadFrom
    // builds its own call for them. A result in out belongs to the caller, who must clear it.
    // Without out the result lands in a local that is cleared below, so an object returned by the
    // call is not leaked.
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, out ? out : &ignored, nullptr, nullptr);
    VariantClear(&ignored);
    return hr;
}

VARIANT Long(long value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Converts in place, so the VARIANT loses its original type. An empty VARIANT, as left by a
// property read that failed, gives 0, which LanguageType maps to no type.
long AsLong(VARIANT* v)
{
    return SUCCEEDED(VariantChangeType(v, v, 0, VT_I4)) ? v->lVal : 0;
}

// OLE DATE and the linear day number of the value objects (modified Julian days).
double DayNumber(double date)
{
    // In a negative OLE DATE the whole part counts back but the fraction still counts forward from
    // midnight. For -1.25, which is 1899-12-29 06:00, the fraction is -0.25 and the date becomes
    // -0.75, giving day 15017.25. Without this step the time would come out as 18:00.
    if (date < 0) {
        const double fraction = date - ceil(date);  // negative
        date -= 2 * fraction;
    }
    return date + kOleDayOffset;
}

// IQW_ResultSet and IQW_ADOResultSet over a recordset.
class Bridge {
public:
    virtual HRESULT __stdcall QueryInterface(REFIID iid, void** out)
    {
        if (!out)
            return E_POINTER;
        // One vtable serves all three interfaces, so the same pointer answers each id. The result
        // set methods are a prefix of the ADO ones.
        if (iid == IID_IUnknown || iid == kResultSetId || iid == kAdoResultSetId) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    virtual ULONG __stdcall AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    virtual ULONG __stdcall Release()
    {
        // The count is kept in a local because Destroy frees the object, after which no member may
        // be read.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            Destroy(1);
        return static_cast<ULONG>(left);
    }
    virtual HRESULT __stdcall GetRowCount(long* count)
    {
        // With no recordset this reports 0 rows and success, so an unfilled bridge behaves as an
        // empty result set.
        return Count(recordset_, L"RecordCount", count);
    }
    virtual HRESULT __stdcall GetColumnCount(long* count)
    {
        if (count)
            *count = 0;
        if (!recordset_)
            return S_OK;
        VARIANT fields;
        VariantInit(&fields);
        // Fields is an object of its own, so the count takes two late-bound reads. The reference
        // in the VARIANT keeps the collection alive until Count has returned.
        HRESULT hr = Member(recordset_, L"Fields", DISPATCH_PROPERTYGET, {}, &fields);
        if (SUCCEEDED(hr) && fields.vt == VT_DISPATCH)
            hr = Count(fields.pdispVal, L"Count", count);
        VariantClear(&fields);
        return hr;
    }
    virtual HRESULT __stdcall GetColumnMetaData(long column, StringValue** name, long* second, long* type, long* width,
                                                long* third)
    {
        // These two outputs carry nothing for a recordset but must still be written. LoadFrom
        // receives second as an interface pointer and releases it when it is not null, so a value
        // left over there would be called as an object.
        for (long* zero : {second, third})
            if (zero)
                *zero = 0;
        if (name)
            *name = nullptr;
        // Columns count from 1. With no recordset, or when the count cannot be read, columns stays
        // 0 and every column number is rejected.
        long columns = 0;
        GetColumnCount(&columns);
        if (column < 1 || column > columns)
            return E_INVALIDARG;
        IDispatch* field = Field(column);
        if (!field)
            return E_FAIL;
        VARIANT v;
        VariantInit(&v);
        if (name && SUCCEEDED(Member(field, L"Name", DISPATCH_PROPERTYGET, {}, &v)) && v.vt == VT_BSTR)
            CreateString(AnsiText(v.bstrVal).c_str(), name);
        VariantClear(&v);
        // The same VARIANT serves three reads, so it is cleared between them; Invoke overwrites
        // its result without freeing what was there. The conversion also changes its type in
        // place.
        if (type && SUCCEEDED(Member(field, L"Type", DISPATCH_PROPERTYGET, {}, &v)))
            *type = LanguageType(AsLong(&v));
        VariantClear(&v);
        if (width && SUCCEEDED(Member(field, L"DefinedSize", DISPATCH_PROPERTYGET, {}, &v)))
            *width = static_cast<short>(AsLong(&v));
        VariantClear(&v);
        field->Release();
        return S_OK;
    }
    virtual HRESULT __stdcall GetItemString(long row, long column, StringValue** value)
    {
        if (value)
            *value = nullptr;
        VARIANT v;
        long ado = 0;
        HRESULT hr = Item(row, column, &v, &ado);
        if (FAILED(hr))
            return hr;
        // A column of another known type gives E_INVALIDARG, and one whose ADO type has no
        // language type gives E_FAIL. The other item readers make the same distinction.
        if (LanguageType(ado) != OT_TYPE_STRING) {
            VariantClear(&v);
            return LanguageType(ado) ? E_INVALIDARG : E_FAIL;
        }
        // A database null is not an error: the call succeeds and *value stays null, which
        // ItemVariant turns back into VT_NULL.
        if (v.vt != VT_NULL && value && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR)))
            hr = CreateString(AnsiText(v.bstrVal).c_str(), value);
        VariantClear(&v);
        return hr;
    }
    virtual HRESULT __stdcall GetItemDateTime(long row, long column, DateTimeValue** value)
    {
        return DateItem(row, column, adDBTimeStamp, value);
    }
    virtual HRESULT __stdcall GetItemDate(long row, long column, DateTimeValue** value)
    {
        return DateItem(row, column, adDBDate, value);
    }
    virtual HRESULT __stdcall GetItemTime(long row, long column, DateTimeValue** value)
    {
        return DateItem(row, column, adDBTime, value);
    }
    virtual HRESULT __stdcall GetItemNumber(long row, long column, double* value, long* is_null)
    {
        if (value)
            *value = 0;
        if (is_null)
            *is_null = 0;
        VARIANT v;
        long ado = 0;
        HRESULT hr = Item(row, column, &v, &ado);
        if (FAILED(hr))
            return hr;
        if (!Numeric(ado)) {
            VariantClear(&v);
            return LanguageType(ado) ? E_INVALIDARG : E_FAIL;
        }
        // Null is reported through is_null with *value left at 0, so a caller that passes no
        // is_null cannot tell null from zero.
        if (v.vt == VT_NULL) {
            if (is_null)
                *is_null = 1;
        } else if (v.vt == VT_BOOL) {
            // VARIANT_TRUE is -1, so a true boolean reads as -1 and not as 1. Callers should test
            // for nonzero, as ItemVariant does.
            if (value)
                *value = static_cast<short>(v.boolVal);
        } else if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_R8)) && value) {
            // Read by the VARIANT's own type: unsigned and narrow integers keep their values.
            *value = v.dblVal;
        }
        VariantClear(&v);
        return S_OK;
    }
    virtual HRESULT __stdcall GetItemDecimal(long row, long column, DecimalValue** value)
    {
        if (value)
            *value = nullptr;
        VARIANT v;
        long ado = 0;
        HRESULT hr = Item(row, column, &v, &ado);
        if (FAILED(hr))
            return hr;
        // Only the exact numeric types are served here; a double column gives E_INVALIDARG,
        // because its values are read by GetItemNumber.
        if (ado != adCurrency && ado != adDecimal && ado != adNumeric) {
            VariantClear(&v);
            return LanguageType(ado) ? E_INVALIDARG : E_FAIL;
        }
        // Currency and decimal VARIANTs become text first, in the C locale's form.
        if (v.vt != VT_NULL && value && SUCCEEDED(VariantChangeTypeEx(&v, &v, MAKELCID(LANG_ENGLISH, SORT_DEFAULT), 0, VT_BSTR))) {
            // The text is parsed into a decimal record, so the digits never pass through a double.
            // Text that cannot be parsed gives E_FAIL and leaves *value null.
            PSH_DEC number = {};
            if (ConvAsciiToDecimal(&number, AnsiText(v.bstrVal).c_str()))
                hr = CreateDecimalFromPSH_DEC(&number, value);
            else
                hr = E_FAIL;
        }
        VariantClear(&v);
        return hr;
    }
    virtual HRESULT __stdcall LoadFrom(void* from);
    // Bit 1 of flags decides whether the memory goes too: Destroy(1) lets go of the recordset and
    // deletes the object, Destroy(0) only lets go of the recordset. The pointer is nulled after
    // the release so that a later call does not release it again.
    virtual void __stdcall Destroy(long flags)
    {
        if (recordset_)
            recordset_->Release();
        recordset_ = nullptr;
        if (flags & 1)
            delete this;
    }
    virtual HRESULT __stdcall GetRecordSet(IDispatch** out)
    {
        if (!out)
            return E_POINTER;
        // What *out already holds is released before it is replaced, so the caller must set it to
        // null or to a reference it owns. GetRecordSetDispatch differs here: it overwrites *out
        // without reading it.
        if (*out)
            (*out)->Release();
        *out = recordset_;
        if (recordset_)
            recordset_->AddRef();
        return S_OK;
    }
    virtual HRESULT __stdcall SetRecordSet(IUnknown* object)
    {
        // The old recordset goes first, so after a failed query the bridge holds none.
        // QueryInterface gives the bridge its own reference and the caller keeps its own. A null
        // object just empties the bridge and succeeds.
        if (recordset_)
            recordset_->Release();
        recordset_ = nullptr;
        return object ? object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&recordset_)) : S_OK;
    }
    virtual HRESULT __stdcall GetRecordSetDispatch(IDispatch** out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // A bridge without a recordset is an error here, while GetRecordSet answers it with S_OK
        // and null. On success the caller owns the new reference.
        return recordset_ ? recordset_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out)) : E_POINTER;
    }

private:
    // Private, so that outside code cannot delete a bridge and must use Release or Destroy. It is
    // declared after the interface methods so that its vtable slot does not shift theirs.
    virtual ~Bridge() = default;
    static HRESULT Count(IDispatch* object, const wchar_t* name, long* count)
    {
        if (count)
            *count = 0;
        if (!object)
            return S_OK;
        VARIANT v;
        VariantInit(&v);
        const HRESULT hr = Member(object, name, DISPATCH_PROPERTYGET, {}, &v);
        if (SUCCEEDED(hr) && count)
            *count = AsLong(&v);
        VariantClear(&v);
        return hr;
    }
    // Returns the field object for a column counted from 1, or null on failure. The caller owns
    // the reference and must release it.
    IDispatch* Field(long column)
    {
        VARIANT fields, field;
        VariantInit(&fields);
        VariantInit(&field);
        if (FAILED(Member(recordset_, L"Fields", DISPATCH_PROPERTYGET, {}, &fields)) || fields.vt != VT_DISPATCH)
            return nullptr;
        // ADO counts fields from 0, so column 1 asks for Item(0). Both call kinds are allowed
        // because an automation server may expose Item as a property or as a method. If the call
        // fails, field stays empty and the type test below catches it.
        Member(fields.pdispVal, L"Item", DISPATCH_PROPERTYGET | DISPATCH_METHOD, {Long(column - 1)}, &field);
        VariantClear(&fields);
        if (field.vt != VT_DISPATCH) {
            VariantClear(&field);
            return nullptr;
        }
        // The VARIANT is deliberately not cleared on this path: its reference passes to the
        // caller.
        return field.pdispVal;
    }
    // The row and column checked against the counts, the recordset moved to the row, the field's
    // value and ADO type read.
    HRESULT Item(long row, long column, VARIANT* value, long* ado)
    {
        // Done before any check, so the caller's VARIANT is valid on every path out of this
        // function.
        VariantInit(value);
        long rows = 0, columns = 0;
        GetRowCount(&rows);
        GetColumnCount(&columns);
        // Both counts are read again for each item, so the limits follow a recordset that changes.
        // ADO reports a RecordCount of -1 when it cannot count the rows, and every row is then
        // refused as out of range.
        if (!recordset_ || row < 1 || row > rows || column < 1 || column > columns)
            return E_INVALIDARG;
        // The offset is taken from the first record, so row 3 moves 2 records on from it wherever
        // the cursor stood before. Reading an item therefore changes the current record of a
        // recordset that others may share.
        HRESULT hr = Member(recordset_, L"Move", DISPATCH_METHOD, {Long(row - 1), Long(kBookmarkFirst)}, nullptr);
        if (FAILED(hr))
            return hr;
        IDispatch* field = Field(column);
        if (!field)
            return E_FAIL;
        VARIANT type;
        VariantInit(&type);
        Member(field, L"Type", DISPATCH_PROPERTYGET, {}, &type);
        *ado = AsLong(&type);
        hr = Member(field, L"Value", DISPATCH_PROPERTYGET, {}, value);
        field->Release();
        return hr;
    }
    // The column type must be exactly the wanted one: a timestamp column cannot be read through
    // GetItemDate or GetItemTime. Null succeeds with *out left null.
    HRESULT DateItem(long row, long column, long wanted, DateTimeValue** out)
    {
        if (out)
            *out = nullptr;
        VARIANT v;
        long ado = 0;
        HRESULT hr = Item(row, column, &v, &ado);
        if (FAILED(hr))
            return hr;
        if (ado != wanted) {
            VariantClear(&v);
            return LanguageType(ado) ? E_INVALIDARG : E_FAIL;
        }
        if (v.vt != VT_NULL && out && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_R8))) {
            // The whole part is the day and the rest is the time of day. An OLE value of 2.75
            // becomes 15020.75, which splits into day 15020 and 0.75, or 18:00. Using floor after
            // DayNumber keeps the fraction from 0 up to 1 for dates before 1899-12-30 too.
            const double t = DayNumber(v.dblVal);
            const double day = floor(t);
            PSH_TIME record = {};
            if (wanted == adDBTimeStamp)
                shMJDTimestampTodt(&record, day, t - day);
            else if (wanted == adDBDate)
                shMJDDateTodt(&record, day);
            else
                shMJDTimeTodt(&record, t - day);
            hr = CreateDateTimeFromPSH_TIME(&record, out);
        }
        VariantClear(&v);
        return hr;
    }

    LONG references_ = 0;
    IDispatch* recordset_ = nullptr;
};

// A date/time record as an OLE DATE: its linear day number less the offset, negative values
// folded back (a day before 1899-12-30 counts its time backwards).
double OleDate(const PSH_TIME& record, bool with_date, bool with_time)
{
    double day = 0, fraction = 0;
    if (with_date)
        shdtToMJDDate(&record, &day);
    if (with_time)
        shdtToMJDTime(&record, &fraction);
    double x = (with_date ? day + fraction - kOleDayOffset : fraction);
    // The inverse of the step in DayNumber. Day 15017.25 gives -0.75 here; its distance above
    // floor is 0.25, and taking that off twice gives -1.25, the OLE form of 1899-12-29 06:00.
    if (x < 0)
        x -= 2 * (x - floor(x));
    return x;
}

// One item of the source as the VARIANT a field receives, by the column's language type.
HRESULT ItemVariant(SourceResultSet* source, long row, long column, long type, VARIANT* out)
{
    VariantInit(out);
    double number = 0;
    long is_null = 0;
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_LONG:
    case OT_TYPE_UINT:
    case OT_TYPE_ULONG:
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE:
    case OT_TYPE_BOOL: {
        const HRESULT hr = source->GetItemNumber(row, column, &number, &is_null);
        if (FAILED(hr))
            return hr;
        if (is_null) {
            out->vt = VT_NULL;
        } else if (type == OT_TYPE_REAL) {
            out->vt = VT_R4;
            out->fltVal = static_cast<float>(number);
        } else if (type == OT_TYPE_DOUBLE) {
            out->vt = VT_R8;
            out->dblVal = number;
        } else if (type == OT_TYPE_BOOL) {
            out->vt = VT_BOOL;
            out->boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        } else {
            // The four integer types travel as VT_I4, whatever the width of the column, and the
            // field converts the value when it is set.
            out->vt = VT_I4;
            out->lVal = static_cast<long>(number);
        }
        return S_OK;
    }
    case OT_TYPE_DEC: {
        DecimalValue* value = nullptr;
        const HRESULT hr = source->GetItemDecimal(row, column, &value);
        if (FAILED(hr))
            return hr;
        if (!value) {
            out->vt = VT_NULL;
            return S_OK;
        }
        // The decimal goes through its text form to a double, matching the adDouble column that
        // AdoType picks for it. The text is parsed while the string object is still held, because
        // t is borrowed from it.
        StringValue* text = nullptr;
        value->ToString(&text);
        const char* t = nullptr;
        out->vt = VT_R8;
        out->dblVal = text && SUCCEEDED(text->GetText(&t)) && t ? atof(t) : 0;
        if (text)
            text->Release();
        value->Release();
        return S_OK;
    }
    case OT_TYPE_STRING: {
        StringValue* value = nullptr;
        const HRESULT hr = source->GetItemString(row, column, &value);
        if (FAILED(hr))
            return hr;
        if (!value) {
            out->vt = VT_NULL;
            return S_OK;
        }
        const char* t = nullptr;
        value->GetText(&t);
        out->vt = VT_BSTR;
        // The VARIANT owns this copy, so the string object can be released straight after it.
        out->bstrVal = SysAllocString(WideText(t ? t : "").c_str());
        value->Release();
        return S_OK;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        DateTimeValue* value = nullptr;
        const HRESULT hr = type == OT_TYPE_DATE   ? source->GetItemDate(row, column, &value)
                           : type == OT_TYPE_TIME ? source->GetItemTime(row, column, &value)
                                                  : source->GetItemDateTime(row, column, &value);
        if (FAILED(hr))
            return hr;
        if (!value) {
            out->vt = VT_NULL;
            return S_OK;
        }
        PSH_TIME record = {};
        value->GetRecord(&record);
        value->Release();
        out->vt = VT_R8;
        // Dates drop the time and times drop the day, so 18:00 alone is sent as 0.75, while a
        // timestamp keeps both parts. The value goes out as a plain double in OLE DATE form.
        out->dblVal = OleDate(record, type != OT_TYPE_TIME, type != OT_TYPE_DATE);
        return S_OK;
    }
    case OT_TYPE_BLOB: return S_FALSE;  // nothing is written
    default: return E_FAIL;
    }
}

// Fills the bridge by copying another result set in three stages: describe the columns, have the
// RDS data factory make an empty recordset from that description, then add the rows one by one.
// The result is a copy, so later changes to the source do not reach it.
HRESULT __stdcall Bridge::LoadFrom(void* from)
{
    auto* source = static_cast<SourceResultSet*>(from);
    // The present recordset is dropped before the source is checked, so any failure from here on
    // loses it.
    if (recordset_)
        recordset_->Release();
    recordset_ = nullptr;
    if (!source)
        return E_POINTER;
    long columns = 0, rows = 0;
    source->GetColumnCount(&columns);
    source->GetRowCount(&rows);
    const HRESULT initialised = CoInitialize(nullptr);
    // The column types are kept from the first pass because the row loop needs them for each item.
    std::vector<long> types(static_cast<size_t>(columns), 0);
    SAFEARRAYBOUND all = {static_cast<ULONG>(columns), 0};
    // The array starts at index 0 while the columns count from 1, hence the c - 1 below. If it
    // cannot be created, the loop is skipped and hr becomes E_OUTOFMEMORY.
    SAFEARRAY* list = SafeArrayCreate(VT_VARIANT, 1, &all);
    for (long c = 1; list && c <= columns; ++c) {
        StringValue* name = nullptr;
        IUnknown* second = nullptr;
        long type = 0, width = 0;
        source->GetColumnMetaData(c, &name, &second, &type, &width, nullptr);
        types[static_cast<size_t>(c - 1)] = type;
        const char* text = nullptr;
        std::string column_name;
        // A column with no name or an empty one is named after its position, so the third column
        // becomes col3.
        if (name && SUCCEEDED(name->GetText(&text)) && text && *text)
            column_name = text;
        else
            column_name = "col" + std::to_string(c);
        if (name)
            name->Release();
        if (second)
            second->Release();
        // CreateRecordSet takes each column as an array of four: name, ADO type, size and whether
        // it may be null. The order is fixed.
        SAFEARRAYBOUND four = {4, 0};
        VARIANT column;
        VariantInit(&column);
        column.vt = VT_ARRAY | VT_VARIANT;
        column.parray = SafeArrayCreate(VT_VARIANT, 1, &four);
        VARIANT parts[4];
        for (VARIANT& p : parts)
            VariantInit(&p);
        parts[0].vt = VT_BSTR;
        parts[0].bstrVal = SysAllocString(WideText(column_name.c_str()).c_str());
        parts[1].vt = VT_I2;
        parts[1].iVal = static_cast<SHORT>(AdoType(type));
        parts[2].vt = VT_I2;
        parts[2].iVal = static_cast<SHORT>(width);
        parts[3].vt = VT_BOOL;
        parts[3].boolVal = VARIANT_TRUE;
        for (long k = 0; k < 4; ++k) {
            // SafeArrayPutElement stores a copy, so the local part is cleared at once; the same
            // holds for the column array when it goes into list.
            SafeArrayPutElement(column.parray, &k, &parts[k]);
            VariantClear(&parts[k]);
        }
        long at = c - 1;
        SafeArrayPutElement(list, &at, &column);
        VariantClear(&column);
    }
    HRESULT hr = list ? S_OK : E_OUTOFMEMORY;
    IDispatch* space = nullptr;
    CLSID space_class;
    if (SUCCEEDED(hr))
        hr = CLSIDFromProgID(kDataSpace, &space_class);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(space_class, nullptr, CLSCTX_INPROC_SERVER, kDataSpaceId, reinterpret_cast<void**>(&space));
    VARIANT factory, made;
    VariantInit(&factory);
    VariantInit(&made);
    if (SUCCEEDED(hr)) {
        VARIANT progid, server;
        VariantInit(&progid);
        VariantInit(&server);
        progid.vt = server.vt = VT_BSTR;
        progid.bstrVal = SysAllocString(kDataFactory);
        server.bstrVal = SysAllocString(L"");
        hr = Member(space, L"CreateObject", DISPATCH_METHOD, {progid, server}, &factory);
        VariantClear(&progid);
        VariantClear(&server);
    }
    if (SUCCEEDED(hr) && factory.vt != VT_DISPATCH)
        hr = E_NOINTERFACE;
    if (SUCCEEDED(hr)) {
        VARIANT columns_array;
        VariantInit(&columns_array);
        columns_array.vt = VT_ARRAY | VT_VARIANT;
        // The VARIANT only borrows list and is not cleared, because list is destroyed once at the
        // end of the function. Clearing both would free the array twice.
        columns_array.parray = list;
        hr = Member(factory.pdispVal, L"CreateRecordSet", DISPATCH_METHOD, {columns_array}, &made);
    }
    if (SUCCEEDED(hr) && made.vt == VT_DISPATCH && made.pdispVal) {
        IUnknown* typed = nullptr;
        // The query only proves that the object is a recordset, so the typed pointer is released
        // at once. The bridge needs its own reference to the IDispatch, since clearing made below
        // gives up the one it holds.
        if (SUCCEEDED(made.pdispVal->QueryInterface(kRecordset20Id, reinterpret_cast<void**>(&typed))) && typed) {
            typed->Release();
            recordset_ = made.pdispVal;
            recordset_->AddRef();
        }
    }
    for (long r = 1; SUCCEEDED(hr) && recordset_ && r <= rows; ++r) {
        hr = Member(recordset_, L"AddNew", DISPATCH_METHOD, {}, nullptr);
        for (long c = 1; SUCCEEDED(hr) && c <= columns; ++c) {
            VARIANT value;
            const HRESULT item = ItemVariant(source, r, c, types[static_cast<size_t>(c - 1)], &value);
            // Binary columns are skipped, so their fields keep what AddNew gave them. There is
            // nothing to clear, because the VARIANT is still empty.
            if (item == S_FALSE)
                continue;
            if (FAILED(item)) {
                hr = item;
                break;
            }
            if (IDispatch* field = Field(c)) {
                LPOLESTR names[] = {const_cast<LPOLESTR>(L"Value")};
                // A property put must pass its value as the named argument DISPID_PROPERTYPUT,
                // which Member does not support, so the call is built by hand.
                DISPID id = DISPID_UNKNOWN, put = DISPID_PROPERTYPUT;
                if (SUCCEEDED(hr = field->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
                    DISPPARAMS params = {&value, &put, 1, 1};
                    hr = field->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                                       nullptr, nullptr);
                }
                field->Release();
            }
            VariantClear(&value);
        }
    }
    VariantClear(&made);
    VariantClear(&factory);
    if (space)
        space->Release();
    if (list)
        SafeArrayDestroy(list);
    // Only a successful CoInitialize may be balanced. S_FALSE, meaning COM was already initialised
    // on this thread, counts as success; a refusal because of another threading model does not.
    if (SUCCEEDED(initialised))
        CoUninitialize();
    // If a row fails, its error is returned although the bridge still holds the part filled so
    // far; the callers then discard the bridge. Success without a recordset, as when the made
    // object is not one, becomes E_NOINTERFACE.
    return recordset_ ? hr : (FAILED(hr) ? hr : E_NOINTERFACE);
}

// The count starts at 0, so the AddRef here gives the caller the one reference, to be released or
// passed to Hold. Returns null when memory runs out.
Bridge* NewBridge()
{
    Bridge* b = new (std::nothrow) Bridge();
    if (b)
        b->AddRef();
    return b;
}

OB_RTINST* CurrentObject(obthis* s)
{
    OB_RTINST* object = nullptr;
    int null = 0;
    ot_get_curr_obinst_expr(s, &object, &null);
    return null ? nullptr : object;
}

// The interface held in an instance's field 1 (a plain pointer), and its replacement.
IUnknown* Held(obthis* s, OB_RTINST* instance)
{
    OT_DATA_NODE* f = instance ? ob_get_field_data(s, instance, kBridgeField) : nullptr;
    return f ? reinterpret_cast<IUnknown*>(f->data) : nullptr;
}

// Takes over the caller's reference in every case: it is stored in the field, or released if the
// field cannot be reached. The caller must not release the object afterwards.
void Hold(obthis* s, OB_RTINST* instance, IUnknown* object)
{
    if (OT_DATA_NODE* f = ob_get_field_data(s, instance, kBridgeField)) {
        // The instance owned the earlier interface, so that is released before the node is
        // overwritten. The pointer is stored inline as a 32-bit ULONG, so this relies on 32-bit
        // pointers.
        if (auto* previous = reinterpret_cast<IUnknown*>(f->data))
            previous->Release();
        *f = OT_DATA_NODE{reinterpret_cast<unsigned long>(object), static_cast<unsigned short>(OT_FLAGS_INLINE32),
                          OT_TYPE_ULONG};
    } else if (object) {
        object->Release();
    }
}

// The value is widened through unsigned short, so -1 is stored as 65535 in the 16-bit node and
// reads back as -1 by its INT type. The 1 returned to the interpreter says that a value was set;
// the built-ins return 0 when they set none.
long ReturnInt(obthis* s, short value)
{
    OT_DATA_NODE n = {static_cast<unsigned short>(value), static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_INT};
    ot_set_return_val(s, &n);
    return 1;
}

// The OLE object instance an argument designates (through a reference too), or null.
OB_RTINST* ObjectArgument(obthis* s, OT_DATA_NODE* n)
{
    // A reference argument is followed to the node it points at, and the null and array tests
    // below then apply to that target.
    if (n && ot_node_is_byref(n))
        if (auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(n)))
            n = ot_refpak_target(s, pack);
    if (!n || ot_node_is_null(n) || ot_node_is_array(n))
        return nullptr;
    return static_cast<OB_RTINST*>(ot_node_ptr(n));
}

} // namespace

extern "C" {

long QWAPI QWADO_SetRecordSet(obthis* s, unsigned long)
{
    try {
        OT_DATA_NODE* arg = s ? ot_get_next_evaled_arg(s) : nullptr;
        OB_RTINST* ole = ObjectArgument(s, arg);
        OB_RTINST* object = s ? CurrentObject(s) : nullptr;
        if (!ole || !object)
            return 0;
        Dispatcher* d = DispatcherOf(s, ole);
        IUnknown* recordset = nullptr;
        // Whether the object is a recordset is tested before a bridge is made. The script sees -1
        // for an object that is not connected or is something else.
        if (!d || !d->dispatch ||
            FAILED(d->dispatch->QueryInterface(kRecordset20Id, reinterpret_cast<void**>(&recordset))) || !recordset)
            return ReturnInt(s, -1);
        Bridge* bridge = NewBridge();
        const bool set = bridge && SUCCEEDED(bridge->SetRecordSet(recordset));
        recordset->Release();
        if (!set) {
            if (bridge)
                bridge->Release();
            return ReturnInt(s, -1);
        }
        // The new bridge goes in only after it has its recordset, so a failure above leaves the
        // object with its earlier one.
        Hold(s, object, reinterpret_cast<IUnknown*>(bridge));
        return ReturnInt(s, 1);
    } catch (...) {
        // Nothing may be thrown into the interpreter across the C interface, so each entry turns
        // an exception into its failure value.
        return 0;
    }
}

long QWAPI QWADO_GetRecordSet(obthis* s, unsigned long)
{
    try {
        // The argument is taken as an lvalue because the OLE object passed in is the target: the
        // recordset is assigned to it.
        OT_DATA_NODE* arg = s ? ot_get_next_lvalue_arg(s, nullptr) : nullptr;
        OB_RTINST* ole = ObjectArgument(s, arg);
        OB_RTINST* object = s ? CurrentObject(s) : nullptr;
        if (!ole || !object)
            return 0;
        Dispatcher* d = DispatcherOf(s, ole);
        // The field is cast without asking for the interface, so the current object must be one
        // whose field holds a Bridge.
        auto* bridge = reinterpret_cast<Bridge*>(Held(s, object));
        IDispatch* recordset = nullptr;
        if (!d || !bridge || FAILED(bridge->GetRecordSetDispatch(&recordset)) || !recordset)
            return ReturnInt(s, -1);
        // Assign answers 0 for success, which becomes 1 for the script; any other answer becomes
        // -1. The local reference is released either way.
        const long r = d->Assign(recordset);
        recordset->Release();
        return ReturnInt(s, r == 0 ? 1 : -1);
    } catch (...) {
        return 0;
    }
}

long QWAPI QWADO_SetResultSet(obthis* s, unsigned long)
{
    try {
        OT_DATA_NODE* arg = s ? ot_get_next_evaled_arg(s) : nullptr;
        OB_RTINST* source = ObjectArgument(s, arg);
        OB_RTINST* object = s ? CurrentObject(s) : nullptr;
        if (!source || !object)
            return 0;
        Bridge* bridge = NewBridge();
        // A source with nothing in its field gives LoadFrom a null pointer, which it refuses, so
        // the script sees -1 and the object keeps what it held.
        if (!bridge || FAILED(bridge->LoadFrom(Held(s, source)))) {
            if (bridge)
                bridge->Release();
            return ReturnInt(s, -1);
        }
        Hold(s, object, reinterpret_cast<IUnknown*>(bridge));
        return ReturnInt(s, 1);
    } catch (...) {
        return 0;
    }
}

OB_RTINST* QWAPI QWADO_CreateResultSetFromDISPATCH(obthis* s, IDispatch* recordset)
{
    try {
        OB_RTINST* made = nullptr;
        if (!s || ob_instantiate_system_object(s, kAdoResultSetClass, &made) < 0 || !made)
            return nullptr;
        Bridge* bridge = NewBridge();
        // The result is not checked: if the recordset is null or has no IDispatch, an instance is
        // still returned, and its bridge reads as an empty result set. The caller keeps its own
        // reference to the recordset.
        if (bridge)
            bridge->SetRecordSet(recordset);
        Hold(s, made, reinterpret_cast<IUnknown*>(bridge));
        return made;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI QWADO_GetRecordSetDispatch(obthis* s, OB_RTINST* instance, IDispatch** out)
{
    try {
        if (!out)
            return E_FAIL;
        *out = nullptr;
        const unsigned short code = s && instance ? SystemClassOf(s, instance) : 0;
        if (code != kResultSetClass && code != kAdoResultSetClass)
            return E_FAIL;
        // A result set that is a recordset bridge already answers its recordset; any other needs
        // a new recordset filled from it.
        IUnknown* held = Held(s, instance);
        IUnknown* ado = nullptr;
        if (held && SUCCEEDED(held->QueryInterface(kAdoResultSetId, reinterpret_cast<void**>(&ado))) && ado) {
            // The cast relies on the id just answered: whatever implements it must share the
            // vtable order of Bridge. The reference from the query is released once the recordset
            // has its own.
            const HRESULT hr = reinterpret_cast<Bridge*>(ado)->GetRecordSetDispatch(out);
            ado->Release();
            return SUCCEEDED(hr) && *out ? S_OK : E_FAIL;
        }
        Bridge* bridge = NewBridge();
        HRESULT hr = bridge ? bridge->LoadFrom(held) : E_FAIL;
        // The order matters: the recordset gets a reference for the caller before the temporary
        // bridge is released, since that release destroys the bridge and drops its own reference.
        if (SUCCEEDED(hr))
            hr = bridge->GetRecordSetDispatch(out);
        if (bridge)
            bridge->Release();
        return SUCCEEDED(hr) && *out ? S_OK : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

} // extern "C"
