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

namespace {

const IID kResultSetId = {0xd8b27656, 0x393b, 0x11d2, {0x92, 0xd4, 0x08, 0x00, 0x09, 0xdc, 0x1c, 0x95}};
const IID kAdoResultSetId = {0x1304cc7c, 0x3e8a, 0x11d2, {0x97, 0xe3, 0x00, 0x60, 0xb0, 0x1b, 0x83, 0xcf}};
const IID kRecordset20Id = {0x0000054f, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x6d, 0x2e, 0xa4}};
constexpr unsigned short kAdoResultSetClass = 16627;
constexpr unsigned short kResultSetClass = 16522;
constexpr unsigned long kBridgeField = 1;
constexpr long kBookmarkFirst = 1;
constexpr double kOleDayOffset = 15018.0;

// ADO field types.
enum : long {
    adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6, adBoolean = 11, adDecimal = 14,
    adTinyInt = 16, adUnsignedTinyInt = 17, adUnsignedSmallInt = 18, adUnsignedInt = 19, adBinary = 128,
    adChar = 129, adWChar = 130, adNumeric = 131, adDBDate = 133, adDBTime = 134, adDBTimeStamp = 135,
    adVarChar = 200, adLongVarWChar = 203,
};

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
    default: return ado >= adVarChar && ado <= adLongVarWChar ? static_cast<unsigned short>(OT_TYPE_STRING) : 0;
    }
}

bool Numeric(long ado)
{
    return ado == adSmallInt || ado == adInteger || ado == adSingle || ado == adDouble || ado == adBoolean ||
           (ado >= adTinyInt && ado <= adUnsignedInt);
}

// A late-bound member of an object: a property read (no arguments or some) or a method call.
HRESULT Member(IDispatch* object, const wchar_t* name, WORD kind, std::initializer_list<VARIANT> args, VARIANT* out)
{
    if (!object)
        return E_POINTER;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return hr;
    std::vector<VARIANT> reversed(args.begin(), args.end());
    std::reverse(reversed.begin(), reversed.end());
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    VARIANT ignored;
    VariantInit(&ignored);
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

long AsLong(VARIANT* v)
{
    return SUCCEEDED(VariantChangeType(v, v, 0, VT_I4)) ? v->lVal : 0;
}

// OLE DATE and the linear day number of the value objects (modified Julian days).
double DayNumber(double date)
{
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
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            Destroy(1);
        return static_cast<ULONG>(left);
    }
    virtual HRESULT __stdcall GetRowCount(long* count)
    {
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
        HRESULT hr = Member(recordset_, L"Fields", DISPATCH_PROPERTYGET, {}, &fields);
        if (SUCCEEDED(hr) && fields.vt == VT_DISPATCH)
            hr = Count(fields.pdispVal, L"Count", count);
        VariantClear(&fields);
        return hr;
    }
    virtual HRESULT __stdcall GetColumnMetaData(long column, StringValue** name, long* second, long* type, long* width,
                                                long* third)
    {
        for (long* zero : {second, third})
            if (zero)
                *zero = 0;
        if (name)
            *name = nullptr;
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
        if (LanguageType(ado) != OT_TYPE_STRING) {
            VariantClear(&v);
            return LanguageType(ado) ? E_INVALIDARG : E_FAIL;
        }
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
        if (v.vt == VT_NULL) {
            if (is_null)
                *is_null = 1;
        } else if (v.vt == VT_BOOL) {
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
        if (ado != adCurrency && ado != adDecimal && ado != adNumeric) {
            VariantClear(&v);
            return LanguageType(ado) ? E_INVALIDARG : E_FAIL;
        }
        // Currency and decimal VARIANTs become text first, in the C locale's form.
        if (v.vt != VT_NULL && value && SUCCEEDED(VariantChangeTypeEx(&v, &v, MAKELCID(LANG_ENGLISH, SORT_DEFAULT), 0, VT_BSTR))) {
            PSH_DEC number = {};
            if (ConvAsciiToDecimal(&number, AnsiText(v.bstrVal).c_str()))
                hr = CreateDecimalFromPSH_DEC(&number, value);
            else
                hr = E_FAIL;
        }
        VariantClear(&v);
        return hr;
    }
    // Filling a new recordset from a result set needs the RDS data factory, which is not here.
    virtual HRESULT __stdcall LoadFrom(void*) { return E_NOTIMPL; }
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
        if (*out)
            (*out)->Release();
        *out = recordset_;
        if (recordset_)
            recordset_->AddRef();
        return S_OK;
    }
    virtual HRESULT __stdcall SetRecordSet(IUnknown* object)
    {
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
        return recordset_ ? recordset_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out)) : E_POINTER;
    }

private:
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
    IDispatch* Field(long column)
    {
        VARIANT fields, field;
        VariantInit(&fields);
        VariantInit(&field);
        if (FAILED(Member(recordset_, L"Fields", DISPATCH_PROPERTYGET, {}, &fields)) || fields.vt != VT_DISPATCH)
            return nullptr;
        Member(fields.pdispVal, L"Item", DISPATCH_PROPERTYGET | DISPATCH_METHOD, {Long(column - 1)}, &field);
        VariantClear(&fields);
        if (field.vt != VT_DISPATCH) {
            VariantClear(&field);
            return nullptr;
        }
        return field.pdispVal;
    }
    // The row and column checked against the counts, the recordset moved to the row, the field's
    // value and ADO type read.
    HRESULT Item(long row, long column, VARIANT* value, long* ado)
    {
        VariantInit(value);
        long rows = 0, columns = 0;
        GetRowCount(&rows);
        GetColumnCount(&columns);
        if (!recordset_ || row < 1 || row > rows || column < 1 || column > columns)
            return E_INVALIDARG;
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

void Hold(obthis* s, OB_RTINST* instance, IUnknown* object)
{
    if (OT_DATA_NODE* f = ob_get_field_data(s, instance, kBridgeField)) {
        if (auto* previous = reinterpret_cast<IUnknown*>(f->data))
            previous->Release();
        *f = OT_DATA_NODE{reinterpret_cast<unsigned long>(object), static_cast<unsigned short>(OT_FLAGS_INLINE32),
                          OT_TYPE_ULONG};
    } else if (object) {
        object->Release();
    }
}

long ReturnInt(obthis* s, short value)
{
    OT_DATA_NODE n = {static_cast<unsigned short>(value), static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_INT};
    ot_set_return_val(s, &n);
    return 1;
}

// The OLE object instance an argument designates (through a reference too), or null.
OB_RTINST* ObjectArgument(obthis* s, OT_DATA_NODE* n)
{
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
        Hold(s, object, reinterpret_cast<IUnknown*>(bridge));
        return ReturnInt(s, 1);
    } catch (...) {
        return 0;
    }
}

long QWAPI QWADO_GetRecordSet(obthis* s, unsigned long)
{
    try {
        OT_DATA_NODE* arg = s ? ot_get_next_lvalue_arg(s, nullptr) : nullptr;
        OB_RTINST* ole = ObjectArgument(s, arg);
        OB_RTINST* object = s ? CurrentObject(s) : nullptr;
        if (!ole || !object)
            return 0;
        Dispatcher* d = DispatcherOf(s, ole);
        auto* bridge = reinterpret_cast<Bridge*>(Held(s, object));
        IDispatch* recordset = nullptr;
        if (!d || !bridge || FAILED(bridge->GetRecordSetDispatch(&recordset)) || !recordset)
            return ReturnInt(s, -1);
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
            const HRESULT hr = reinterpret_cast<Bridge*>(ado)->GetRecordSetDispatch(out);
            ado->Release();
            return SUCCEEDED(hr) && *out ? S_OK : E_FAIL;
        }
        Bridge* bridge = NewBridge();
        HRESULT hr = bridge ? bridge->LoadFrom(held) : E_FAIL;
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
