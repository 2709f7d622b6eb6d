// The scalar half of the converter. Dates are measured against the reference date (year field 0,
// month field 0, day 0: the day before 1900-01-01) and times against 00:00:00; DATE counts days
// from 1899-12-30 with the time of day as the absolute value of its fraction.
#include "webgrid/convert/type_converter.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace qw::webgrid {
namespace {

// Seconds added before a time of day is cut to whole seconds.
constexpr double kSecondAllowance = 5e-7;

template <class T>
void release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// Reading: the exact type, its by-reference form, else a coercion into a zeroed temporary.
template <class T, VARTYPE VT>
long read_number(T* out, const VARIANT& v, T* (*byref)(const VARIANT&), T (*plain)(const VARIANT&))
{
    if (!out)
        return QWCOM_E_NULLARG;
    if (V_VT(&v) == VT) {
        *out = plain(v);
        return 0;
    }
    if (V_VT(&v) == (VT | VT_BYREF)) {
        *out = *byref(v);
        return 0;
    }
    VARIANT t;
    memset(&t, 0, sizeof t);
    const HRESULT hr = VariantChangeType(&t, const_cast<VARIANT*>(&v), 0, VT);
    if (FAILED(hr))
        return hr;
    *out = plain(t);
    return 0;
}

// The VARIANT a writer of type vt stores into: a by-value one itself, the one a reference to a
// VARIANT designates (written as a plain one), or null for a reference to storage of the writer's
// own type (the value goes through the reference). Any other reference is refused: its storage
// may be smaller than the value.
long write_target(VARIANT* out, VARTYPE vt, VARIANT** plain)
{
    *plain = nullptr;
    if (V_VT(out) == (VT_BYREF | VT_VARIANT)) {
        if (!V_VARIANTREF(out))
            return QWCOM_E_NULLARG;
        *plain = V_VARIANTREF(out);
        return 0;
    }
    if (!(V_VT(out) & VT_BYREF)) {
        *plain = out;
        return 0;
    }
    if (V_VT(out) != (vt | VT_BYREF))
        return DISP_E_TYPEMISMATCH;
    return V_BYREF(out) ? 0 : QWCOM_E_NULLARG;
}

// Writing: into the cleared VARIANT, or through a reference of the writer's own type (which
// keeps its type and its reference).
template <class T>
long write_value(VARIANT* out, VARTYPE vt, const T& value)
{
    VARIANT* plain = nullptr;
    if (const long status = write_target(out, vt, &plain); status != 0)
        return status;
    if (!plain) {
        memcpy(V_BYREF(out), &value, sizeof value);
        return 0;
    }
    VariantClear(plain);
    V_VT(plain) = vt;
    memcpy(&V_UI1(plain), &value, sizeof value);
    return 0;
}

long coerce(VARIANT& t, const VARIANT& v, VARTYPE vt)
{
    memset(&t, 0, sizeof t);
    return VariantChangeType(&t, const_cast<VARIANT*>(&v), 0, vt);
}

#define QW_NUMBER_PAIR(Reader, Writer, T, VT, FIELD)                                                              \
    long QWCOMTypeConverter::Reader(T* out, const VARIANT& v)                                                     \
    {                                                                                                             \
        return read_number<T, VT>(                                                                                \
            out, v, [](const VARIANT& x) { return reinterpret_cast<T*>(V_BYREF(&x)); },                           \
            [](const VARIANT& x) { return static_cast<T>(x.FIELD); });                                            \
    }                                                                                                             \
    long QWCOMTypeConverter::Writer(VARIANT* out, T value)                                                        \
    {                                                                                                             \
        if (!out)                                                                                                 \
            return QWCOM_E_NULLARG;                                                                               \
        return write_value(out, VT, value);                                                                       \
    }

}  // namespace

QW_NUMBER_PAIR(VariantToDouble, DoubleToVariant, double, VT_R8, dblVal)
QW_NUMBER_PAIR(VariantToReal, RealToVariant, float, VT_R4, fltVal)
QW_NUMBER_PAIR(VariantToInteger, IntegerToVariant, short, VT_I2, iVal)
QW_NUMBER_PAIR(VariantToUnsignedInteger, UnsignedIntegerToVariant, unsigned short, VT_UI2, uiVal)
QW_NUMBER_PAIR(VariantToLong, LongToVariant, long, VT_I4, lVal)
QW_NUMBER_PAIR(VariantToUnsignedLong, UnsignedLongToVariant, unsigned long, VT_UI4, ulVal)

// ---- text

long QWCOMTypeConverter::BSTRToString(QWIString** out, BSTR text)
{
    if (out)
        *out = nullptr;
    if (!out || !text)
        return QWCOM_E_NULLARG;
    const int length = static_cast<int>(SysStringLen(text));
    const int n = length ? WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr) : 0;
    char* buffer = static_cast<char*>(calloc(static_cast<size_t>(n) + 1, 1));
    if (!buffer)
        return E_FAIL;
    if (n)
        WideCharToMultiByte(CP_ACP, 0, text, length, buffer, n, nullptr, nullptr);
    const long status = CreateQWIString(buffer, out);
    free(buffer);
    return status;
}

long QWCOMTypeConverter::BSTRRefToString(QWIString** out, const BSTR* text)
{
    if (!out || !text)
        return QWCOM_E_NULLARG;
    if (!*text) {
        *out = nullptr;
        return CreateQWIString("", out);
    }
    return BSTRToString(out, *text);
}

long QWCOMTypeConverter::StringToBSTR(BSTR* out, QWIString* text)
{
    if (!out || !text)
        return QWCOM_E_NULLARG;
    const char* t = nullptr;
    if (text->GetText(&t) < 0)
        return E_FAIL;
    if (!t)
        t = "";
    const int bytes = lstrlenA(t);
    const int n = bytes ? MultiByteToWideChar(CP_ACP, 0, t, bytes, nullptr, 0) : 0;
    wchar_t* buffer = static_cast<wchar_t*>(malloc((static_cast<size_t>(n) + 1) * sizeof(wchar_t)));
    if (!buffer)
        return QWCOM_E_OUTOFMEMORY;
    if (n)
        MultiByteToWideChar(CP_ACP, 0, t, bytes, buffer, n);
    buffer[n] = 0;
    *out = SysAllocString(buffer);
    free(buffer);
    return *out ? 0 : QWCOM_E_OUTOFMEMORY;
}

long QWCOMTypeConverter::VariantToString(QWIString** out, const VARIANT& v)
{
    if (!out)
        return QWCOM_E_NULLARG;
    VARIANT t;
    if (const long hr = coerce(t, v, VT_BSTR); FAILED(hr))
        return hr;
    const long status = BSTRRefToString(out, &V_BSTR(&t));
    VariantClear(&t);
    return status;
}

long QWCOMTypeConverter::StringToVariant(VARIANT* out, QWIString* text)
{
    if (!out)
        return QWCOM_E_NULLARG;
    BSTR b = nullptr;
    if (const long status = StringToBSTR(&b, text); status != 0)
        return status;
    const long status = write_value(out, VT_BSTR, b);
    if (status != 0)
        SysFreeString(b);
    return status;
}

long QWCOMTypeConverter::WideToString(QWIString** out, const wchar_t* text)
{
    if (out)
        *out = nullptr;
    if (!out || !text)
        return QWCOM_E_NULLARG;
    const size_t n = wcstombs(nullptr, text, 0);
    if (n == static_cast<size_t>(-1))
        return E_FAIL;
    std::vector<char> buffer(n + 1, '\0');
    wcstombs(buffer.data(), text, n + 1);
    return CreateQWIString(buffer.data(), out);
}

long QWCOMTypeConverter::StringToWideBuffer(wchar_t* out, QWIString* text)
{
    if (!out || !text)
        return QWCOM_E_NULLARG;
    const char* t = nullptr;
    if (text->GetText(&t) < 0)
        return E_FAIL;
    if (!t)
        t = "";
    const size_t bytes = strlen(t);
    const size_t n = mbstowcs(out, t, bytes);
    out[n == static_cast<size_t>(-1) ? 0 : n] = 0;
    return 0;
}

long QWCOMTypeConverter::StringToWide(wchar_t** out, QWIString* text)
{
    if (!out || !text)
        return QWCOM_E_NULLARG;
    const char* t = nullptr;
    if (text->GetText(&t) < 0)
        return E_FAIL;
    if (!*out) {
        *out = static_cast<wchar_t*>(malloc((strlen(t ? t : "") + 1) * sizeof(wchar_t)));
        if (!*out)
            return QWCOM_E_OUTOFMEMORY;
    }
    return StringToWideBuffer(*out, text);
}

// ---- characters

long QWCOMTypeConverter::ByteToCharacter(unsigned char* out, unsigned char value)
{
    if (!out)
        return QWCOM_E_NULLARG;
    *out = value;
    return 0;
}

long QWCOMTypeConverter::CharacterToByte(unsigned char* out, unsigned char value)
{
    return ByteToCharacter(out, value);
}

long QWCOMTypeConverter::ByteRefToCharacter(unsigned char* out, const unsigned char* value)
{
    if (!out || !value)
        return QWCOM_E_NULLARG;
    *out = *value;
    return 0;
}

long QWCOMTypeConverter::VariantToCharacter(unsigned char* out, const VARIANT& v)
{
    if (!out)
        return QWCOM_E_NULLARG;
    if (V_VT(&v) == VT_BSTR) {
        char buffer[4] = {};
        if (V_BSTR(&v)) {
            // The first character alone, as the library's conversion gives it (at most 2 bytes).
            const wchar_t first[2] = {V_BSTR(&v)[0], 0};
            wcstombs(buffer, first, 2);
        }
        *out = static_cast<unsigned char>(buffer[0]);
        return 0;
    }
    VARIANT t;
    if (const long hr = coerce(t, v, VT_UI1); FAILED(hr))
        return hr;
    *out = V_UI1(&t);
    return 0;
}

long QWCOMTypeConverter::CharacterToVariant(VARIANT* out, unsigned char value)
{
    if (!out)
        return QWCOM_E_NULLARG;
    return write_value(out, VT_UI1, value);
}

// ---- decimals

long QWCOMTypeConverter::DoubleToDecimal(QWIDecimal** out, double value)
{
    if (!out)
        return QWCOM_E_NULLARG;
    *out = nullptr;
    if (CreateQWIDecimal(out) < 0)
        return E_FAIL;
    const long status = (*out)->FromDouble(value);
    return status < 0 ? status : 0;
}

long QWCOMTypeConverter::DoubleRefToDecimal(QWIDecimal** out, const double* value)
{
    if (!value)
        return QWCOM_E_NULLARG;
    return DoubleToDecimal(out, *value);
}

long QWCOMTypeConverter::DecimalToDouble(double* out, QWIDecimal* value)
{
    if (!out || !value)
        return QWCOM_E_NULLARG;
    return value->ToDouble(out);
}

long QWCOMTypeConverter::VariantToDecimal(QWIDecimal** out, const VARIANT& v)
{
    if (!out)
        return QWCOM_E_NULLARG;
    VARIANT t;
    if (const long hr = coerce(t, v, VT_R8); FAILED(hr))
        return hr;
    return DoubleToDecimal(out, V_R8(&t));
}

long QWCOMTypeConverter::DecimalToVariant(VARIANT* out, QWIDecimal* value)
{
    if (!out)
        return QWCOM_E_NULLARG;
    double d = 0.0;
    if (const long status = DecimalToDouble(&d, value); status != 0)
        return status;
    // A reference to a double takes the double itself.
    if (V_VT(out) == (VT_R8 | VT_BYREF))
        return V_R8REF(out) ? (*V_R8REF(out) = d, 0) : QWCOM_E_NULLARG;
    VARIANT* plain = nullptr;
    if (const long status = write_target(out, VT_DECIMAL, &plain); status != 0)
        return status;
    DECIMAL dec;
    // A double outside the DECIMAL range (or not a number) is refused with the failure of the
    // conversion, the VARIANT untouched.
    if (const HRESULT hr = VarDecFromR8(d, &dec); FAILED(hr))
        return hr;
    if (!plain) {
        *V_DECIMALREF(out) = dec;
    } else {
        VariantClear(plain);
        V_DECIMAL(plain) = dec;  // overlaps the type word, which is set after it
        V_VT(plain) = VT_DECIMAL;
    }
    return 0;
}

// ---- dates and times

long QWCOMTypeConverter::DATEToDate(QWIDate** out, DATE value)
{
    if (!out)
        return QWCOM_E_NULLARG;
    *out = nullptr;
    const long days = static_cast<long>(trunc(value)) - 1;
    QWIDate* reference = nullptr;
    if (CreateQWIDate(0, 0, 0, &reference) < 0)
        return QWRESULT_FAIL;
    const long status = reference->RelativeDate(days, out) < 0 ? QWCOM_E_MAKEDATE : 0;
    reference->Release();
    if (status != 0)
        release(*out);
    return status;
}

long QWCOMTypeConverter::DATERefToDate(QWIDate** out, const DATE* value)
{
    if (!value)
        return QWCOM_E_NULLARG;
    return DATEToDate(out, *value);
}

long QWCOMTypeConverter::DATEToTime(QWITime** out, DATE value)
{
    if (!out)
        return QWCOM_E_NULLARG;
    *out = nullptr;
    const double fraction = fabs(value - trunc(value));
    const long s = static_cast<long>(fraction * 86400.0 + kSecondAllowance);
    if (CreateQWITime(s / 3600, (s % 3600) / 60, s % 60, out) < 0) {
        release(*out);
        return QWCOM_E_MAKETIME;
    }
    return 0;
}

long QWCOMTypeConverter::DATERefToTime(QWITime** out, const DATE* value)
{
    if (!value)
        return QWCOM_E_NULLARG;
    return DATEToTime(out, *value);
}

long QWCOMTypeConverter::DATEToDateTime(QWIDateTime** out, DATE value)
{
    if (!out)
        return QWCOM_E_NULLARG;
    *out = nullptr;
    QWIDate* date = nullptr;
    QWITime* time = nullptr;
    long status = DATEToDate(&date, value);
    if (status == 0)
        status = DATEToTime(&time, value);
    if (status == 0 && CreateQWIDateTime(date, time, out) < 0) {
        release(*out);
        status = QWCOM_E_MAKEDATETIME;
    }
    release(date);
    release(time);
    return status;
}

long QWCOMTypeConverter::DATERefToDateTime(QWIDateTime** out, const DATE* value)
{
    if (!value)
        return QWCOM_E_NULLARG;
    return DATEToDateTime(out, *value);
}

long QWCOMTypeConverter::DateToDATE(DATE* out, QWIDate* value)
{
    if (!out || !value)
        return QWCOM_E_NULLARG;
    *out = 0.0;
    QWIDate* reference = nullptr;
    if (const long status = CreateQWIDate(0, 0, 0, &reference); status < 0)
        return status;
    long days = 0;
    long status = 0;
    if (value->DaysAfter(reference, &days) < 0)
        status = QWCOM_E_READDATETIME;
    else
        VarDateFromR8(static_cast<double>(days + 1), out);
    reference->Release();
    return status;
}

long QWCOMTypeConverter::TimeToDATE(DATE* out, QWITime* value)
{
    if (!out || !value)
        return QWCOM_E_NULLARG;
    double date = 0.0;
    QWITime* reference = nullptr;
    long status = CreateQWITime(0, 0, 0, &reference);
    if (status >= 0) {
        long s = 0;
        if (value->SecondsAfter(reference, &s) < 0)
            status = QWCOM_E_READDATETIME;
        else {
            date = s / 86400.0;
            status = 0;
        }
        reference->Release();
    }
    VarDateFromR8(date, out);
    return status;
}

long QWCOMTypeConverter::DateTimeToDATE(DATE* out, QWIDateTime* value)
{
    if (!out || !value)
        return QWCOM_E_NULLARG;
    *out = 0.0;
    long days = 0;
    {
        QWIDate* reference = nullptr;
        if (const long status = CreateQWIDate(0, 0, 0, &reference); status < 0)
            return status;
        QWIDate* date = nullptr;
        const bool ok = value->GetDate(&date) >= 0 && date && date->DaysAfter(reference, &days) >= 0;
        release(date);
        reference->Release();
        if (!ok)
            return QWCOM_E_READDATETIME;
        ++days;
    }
    long seconds = 0;
    {
        QWITime* reference = nullptr;
        if (const long status = CreateQWITime(0, 0, 0, &reference); status < 0) {
            *out = days;
            return status;
        }
        QWITime* time = nullptr;
        const bool ok = value->GetTime(&time) >= 0 && time && time->SecondsAfter(reference, &seconds) >= 0;
        release(time);
        reference->Release();
        if (!ok) {
            *out = days;
            return QWCOM_E_READDATETIME;
        }
    }
    const double fraction = seconds / 86400.0;
    VarDateFromR8(days >= 0 ? days + fraction : days - fraction, out);
    return 0;
}

long QWCOMTypeConverter::VariantToDate(QWIDate** out, const VARIANT& v)
{
    if (!out)
        return QWCOM_E_NULLARG;
    VARIANT t;
    if (const long hr = coerce(t, v, VT_DATE); FAILED(hr))
        return hr;
    return DATEToDate(out, V_DATE(&t));
}

long QWCOMTypeConverter::VariantToTime(QWITime** out, const VARIANT& v)
{
    if (!out)
        return QWCOM_E_NULLARG;
    VARIANT t;
    if (const long hr = coerce(t, v, VT_DATE); FAILED(hr))
        return hr;
    return DATEToTime(out, V_DATE(&t));
}

long QWCOMTypeConverter::VariantToDateTime(QWIDateTime** out, const VARIANT& v)
{
    if (!out)
        return QWCOM_E_NULLARG;
    VARIANT t;
    if (const long hr = coerce(t, v, VT_DATE); FAILED(hr))
        return hr;
    return DATEToDateTime(out, V_DATE(&t));
}

#define QW_DATE_TO_VARIANT(Name, Plain, T)                                                                        \
    long QWCOMTypeConverter::Name(VARIANT* out, T* value)                                                         \
    {                                                                                                             \
        if (!out)                                                                                                 \
            return QWCOM_E_NULLARG;                                                                               \
        DATE d = 0.0;                                                                                             \
        if (const long status = Plain(&d, value); status != 0)                                                    \
            return status;                                                                                        \
        return write_value(out, VT_DATE, d);                                                                      \
    }
QW_DATE_TO_VARIANT(DateToVariant, DateToDATE, QWIDate)
QW_DATE_TO_VARIANT(TimeToVariant, TimeToDATE, QWITime)
QW_DATE_TO_VARIANT(DateTimeToVariant, DateTimeToDATE, QWIDateTime)

// ---- booleans

long QWCOMTypeConverter::VariantBoolToBoolean(long* out, VARIANT_BOOL value)
{
    if (!out)
        return QWCOM_E_NULLARG;
    *out = value == VARIANT_TRUE ? 1 : static_cast<short>(value);
    return 0;
}

long QWCOMTypeConverter::VariantBoolRefToBoolean(long* out, const VARIANT_BOOL* value)
{
    if (!value)
        return QWCOM_E_NULLARG;
    return VariantBoolToBoolean(out, *value);
}

long QWCOMTypeConverter::BooleanToVariantBool(VARIANT_BOOL* out, long value)
{
    if (!out)
        return QWCOM_E_NULLARG;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return 0;
}

long QWCOMTypeConverter::VariantToBoolean(long* out, const VARIANT& v)
{
    if (!out)
        return QWCOM_E_NULLARG;
    VARIANT t;
    if (const long hr = coerce(t, v, VT_BOOL); FAILED(hr))
        return hr;
    return VariantBoolToBoolean(out, V_BOOL(&t));
}

long QWCOMTypeConverter::BooleanToVariant(VARIANT* out, long value)
{
    if (!out)
        return QWCOM_E_NULLARG;
    VARIANT_BOOL b = 0;
    BooleanToVariantBool(&b, value);
    return write_value(out, VT_BOOL, b);
}

}  // namespace qw::webgrid
