// The bridges between the two forms of tabular data: the COM result set that an object of the
// system class "ResultSet" holds in its field 1, and the result-set accessor of native code. Each
// bridge keeps one reference on what it wraps and reads every column's type once when it is made.
#ifndef QW_SESSIONS_EXTENSIONS_RESULT_SETS_H
#define QW_SESSIONS_EXTENSIONS_RESULT_SETS_H

#include <windows.h>
#include <unknwn.h>

#include "sessions/extensions/extensions.h"
#include "values/values.h"

namespace qw::ext {

inline constexpr GUID IID_QwResultSet = {0xD8B27656, 0x393B, 0x11D2, {0x92, 0xD4, 0x08, 0x00, 0x09, 0xDC, 0x1C, 0x95}};

// The COM result set, in the order of its operations after IUnknown's. Items of the wrong column
// type answer E_INVALIDARG; a null item answers a null object (and the null flag for numbers).
struct QwResultSet : public IUnknown {
    virtual HRESULT __stdcall GetRowCount(long* count) = 0;                                       // 3
    virtual HRESULT __stdcall GetColumnCount(long* count) = 0;                                    // 4
    // The type is written as a 32-bit word and the fifth argument is the address of the column's
    // width, as every other implementer of the interface (the grid's result set among them)
    // reads and writes them; each output may be null.
    virtual HRESULT __stdcall GetColumnMetaData(long column, StringValue** name, long* second, long* type,
                                                long* width, long* third) = 0;                    // 5
    virtual HRESULT __stdcall GetItemString(long row, long column, StringValue** value) = 0;      // 6
    virtual HRESULT __stdcall GetItemDateTime(long row, long column, DateTimeValue** value) = 0;  // 7
    virtual HRESULT __stdcall GetItemDate(long row, long column, DateTimeValue** value) = 0;      // 8
    virtual HRESULT __stdcall GetItemTime(long row, long column, DateTimeValue** value) = 0;      // 9
    virtual HRESULT __stdcall GetItemNumber(long row, long column, double* value, long* is_null) = 0;  // 10
    virtual HRESULT __stdcall GetItemDecimal(long row, long column, DecimalValue** value) = 0;    // 11
    virtual HRESULT __stdcall Reserved12(void* unused) = 0;                                       // 12: 0
    virtual HRESULT __stdcall Reserved13() = 0;                                                   // 13: 0
};

// A COM result set over the accessor (one reference taken on it); null without memory or accessor.
QwResultSet* result_set_over(IQW_ExtResultSetAccessor* accessor);
// An accessor over the COM result set (one reference taken on it); null likewise.
IQW_ExtResultSetAccessor* accessor_over(QwResultSet* set);

}  // namespace qw::ext

#endif
