// Conversion between OLE Automation values (VARIANT, BSTR, VARIANT_BOOL, DATE, plain numbers)
// and the component values of the runtime (strings, decimals, dates, times, date-times, and the
// numbers and 32-bit boolean of the typed accessors). Every operation takes its destination
// first and answers a status: 0, a QWCOM_E_* code, E_FAIL, a failure of the component value API,
// or the failure of VariantChangeType unchanged. A writer into a by-reference VARIANT stores only
// through a reference of its own type (or into the VARIANT a reference to a VARIANT designates,
// as into a plain one) and refuses any other with DISP_E_TYPEMISMATCH, writing nothing.
#ifndef QW_WEBGRID_CONVERT_TYPE_CONVERTER_H
#define QW_WEBGRID_CONVERT_TYPE_CONVERTER_H

#include <windows.h>
#include <oaidl.h>

#include "sessions/component/component.h"

namespace qw::webgrid {

// Statuses of the converter and the method call shape.
constexpr long QWCOM_E_OUTOFMEMORY = -8301;
constexpr long QWCOM_E_NOINSTANCE = -8302;
constexpr long QWCOM_E_NULLARG = -8303;
constexpr long QWCOM_E_NEWSESSION = -8304;
constexpr long QWCOM_E_NEWINSTANCE = -8305;
constexpr long QWCOM_E_METHODNAME = -8308;
constexpr long QWCOM_E_ARGVALUE = -8310;
constexpr long QWCOM_E_NOSESSION = -8312;
constexpr long QWCOM_E_ARGUMENT = -8318;
constexpr long QWCOM_E_INVOKE = -8319;
constexpr long QWCOM_E_RESULT = -8320;
constexpr long QWCOM_E_ARGSET = -8321;
constexpr long QWCOM_E_ARGCONVERT = -8403;
constexpr long QWCOM_E_RESULTCONVERT = -8405;
constexpr long QWCOM_E_MAKEDATE = -8406;
constexpr long QWCOM_E_READDATETIME = -8407;
constexpr long QWCOM_E_MAKETIME = -8408;
constexpr long QWCOM_E_MAKEDATETIME = -8410;
constexpr long QWCOM_E_ELEMENTTYPE = -8326;
constexpr long QWCOM_E_ELEMENTACCESS = -8327;
constexpr long QWCOM_E_TYPELIB = -8201;
constexpr long QWCOM_E_REGISTERSESSION = -8205;
constexpr long QWCOM_E_SESSIONUSE = -8206;

class QWCOMTypeConverter {
public:
    // The session is not referenced; no scalar operation reads it.
    explicit QWCOMTypeConverter(QWISession* session) : session_(session) {}
    QWISession* session() const { return session_; }

    // numbers
    long VariantToDouble(double* out, const VARIANT& v);
    long VariantToReal(float* out, const VARIANT& v);
    long VariantToInteger(short* out, const VARIANT& v);
    long VariantToUnsignedInteger(unsigned short* out, const VARIANT& v);
    long VariantToLong(long* out, const VARIANT& v);
    long VariantToUnsignedLong(unsigned long* out, const VARIANT& v);
    long DoubleToVariant(VARIANT* out, double value);
    long RealToVariant(VARIANT* out, float value);
    long IntegerToVariant(VARIANT* out, short value);
    long UnsignedIntegerToVariant(VARIANT* out, unsigned short value);
    long LongToVariant(VARIANT* out, long value);
    long UnsignedLongToVariant(VARIANT* out, unsigned long value);

    // text
    long BSTRToString(QWIString** out, BSTR text);
    long BSTRRefToString(QWIString** out, const BSTR* text);
    long StringToBSTR(BSTR* out, QWIString* text);
    long VariantToString(QWIString** out, const VARIANT& v);
    long StringToVariant(VARIANT* out, QWIString* text);
    long WideToString(QWIString** out, const wchar_t* text);
    long StringToWideBuffer(wchar_t* out, QWIString* text);
    long StringToWide(wchar_t** out, QWIString* text);

    // characters
    long ByteToCharacter(unsigned char* out, unsigned char value);
    long CharacterToByte(unsigned char* out, unsigned char value);
    long ByteRefToCharacter(unsigned char* out, const unsigned char* value);
    long VariantToCharacter(unsigned char* out, const VARIANT& v);
    long CharacterToVariant(VARIANT* out, unsigned char value);

    // decimals (through a double)
    long DoubleToDecimal(QWIDecimal** out, double value);
    long DoubleRefToDecimal(QWIDecimal** out, const double* value);
    long DecimalToDouble(double* out, QWIDecimal* value);
    long VariantToDecimal(QWIDecimal** out, const VARIANT& v);
    long DecimalToVariant(VARIANT* out, QWIDecimal* value);

    // dates, times and date-times
    long DATEToDate(QWIDate** out, DATE value);
    long DATERefToDate(QWIDate** out, const DATE* value);
    long DATEToTime(QWITime** out, DATE value);
    long DATERefToTime(QWITime** out, const DATE* value);
    long DATEToDateTime(QWIDateTime** out, DATE value);
    long DATERefToDateTime(QWIDateTime** out, const DATE* value);
    long DateToDATE(DATE* out, QWIDate* value);
    long TimeToDATE(DATE* out, QWITime* value);
    long DateTimeToDATE(DATE* out, QWIDateTime* value);
    long VariantToDate(QWIDate** out, const VARIANT& v);
    long VariantToTime(QWITime** out, const VARIANT& v);
    long VariantToDateTime(QWIDateTime** out, const VARIANT& v);
    long DateToVariant(VARIANT* out, QWIDate* value);
    long TimeToVariant(VARIANT* out, QWITime* value);
    long DateTimeToVariant(VARIANT* out, QWIDateTime* value);

    // booleans: the component boolean is 1 or 0; VARIANT_BOOL -1 or 0
    long VariantBoolToBoolean(long* out, VARIANT_BOOL value);
    long VariantBoolRefToBoolean(long* out, const VARIANT_BOOL* value);
    long BooleanToVariantBool(VARIANT_BOOL* out, long value);
    long VariantToBoolean(long* out, const VARIANT& v);
    long BooleanToVariant(VARIANT* out, long value);

    // arrays: a SAFEARRAY of any number of dimensions and a component array of elements of the
    // value kind; a zero-based SAFEARRAY dimension is a one-based script dimension. bounded: a
    // fixed-size script array (non-zero) or an unbounded one.
    long SafeArrayToArray(QWIArray** out, SAFEARRAY* source, long kind, long bounded);
    long SafeArrayRefToArray(QWIArray** out, SAFEARRAY** source, long kind, long bounded);
    long SafeArrayToArrayWithSession(QWIArray** out, QWISession* session, SAFEARRAY* source, long kind,
                                     long bounded);
    long VariantToArray(QWIArray** out, const VARIANT* source, long kind, long bounded);
    long ArrayToSafeArray(SAFEARRAY** target, QWIArray* source, long kind, long bounded);
    long ArrayToVariant(VARIANT* target, QWIArray* source, long kind, long bounded);

    // blobs: a one-dimensional SAFEARRAY of one-byte elements
    long SafeArrayRefToBlob(QWIBlob** out, SAFEARRAY** source);
    long VariantToBlob(QWIBlob** out, const VARIANT* source);
    long BlobToSafeArray(SAFEARRAY** target, QWIBlob* source);
    long BlobToVariant(VARIANT* target, QWIBlob* source);

    // result sets: the IDispatch of an ADO recordset and a new result-set instance of the
    // converter's session around it, and back. A null recordset, a session without a runtime or
    // a source that is not a result set fails with *out null; a failure of VariantChangeType or
    // of the instance's query is answered unchanged.
    long DispatchToResultSet(QWIInstance** out, IDispatch* source);
    long DispatchRefToResultSet(QWIInstance** out, IDispatch* const* source);
    long VariantToResultSet(QWIInstance** out, const VARIANT* source);
    long ResultSetToDispatch(IDispatch** out, QWIUnknown* source);
    // VT_DISPATCH owning the reference, or stored through a reference to an object slot
    // (VT_BYREF with VT_DISPATCH or VT_UNKNOWN); any other reference is refused with E_FAIL.
    long ResultSetToVariant(VARIANT* target, QWIUnknown* source);

    // the SAFEARRAY element type of a value kind
    static VARTYPE ElementVarType(long kind);

private:
    QWISession* session_;
};

// The script types with their C and automation types (QWCOMTypeTable), searched from the first
// row, names compared without regard to ASCII case; the texts handed out are the table's own.
HRESULT GetCTypeName(const char* script_type, const char** c_type);
HRESULT GetAutomationType(const char* script_type, const char** automation_type, VARTYPE* vt);
HRESULT GetTypeNameOfCType(const char* c_type, const char** script_type);
HRESULT GetTypeNameOfAutomationType(const char* automation_type, VARTYPE vt, const char** script_type);
HRESULT GetTypeFlag(const char* script_type, const long* selector, long* flag);

// An object that reports two modes and takes one further value; CombineModes folds the two into
// one (0 both 0, 2 both 2 or 0 and 2, else 1), stores the three and hands the value on.
struct QWCOMModeObject {
    virtual long __stdcall GetFirstMode(long* mode) = 0;
    virtual long __stdcall GetSecondMode(long* mode) = 0;
    virtual long __stdcall SetValue(long value) = 0;
};
long CombineModes(QWCOMModeObject* object, long* combined, long* first, long* second, long value);

}  // namespace qw::webgrid

#endif
