// The one shape of every method of the component's dual interface: the COM arguments become
// component values, the script routine of the same name runs on the component's script instance
// (InvokeByName), and its result comes back as the COM result, with a status as the HRESULT.
#ifndef QW_WEBGRID_METHODS_CALL_SHAPE_H
#define QW_WEBGRID_METHODS_CALL_SHAPE_H

#include <windows.h>
#include <oaidl.h>

#include <string_view>

#include "sessions/component/component.h"

namespace qw::webgrid {

struct MethodRow {
    long dispid;
    std::string_view name;         // the routine's name, lower case
    char result;                   // S text, I short, L long, D double
    std::string_view params;       // one letter per input parameter: S, I, L, D or B (flag)
    std::string_view param_names;  // comma-separated
};

inline constexpr MethodRow kMethods[] = {
#define WG_METHOD(id, name, result, params, names) {id, #name, #result[0], params, names},
#include "webgrid/methods/methods.def"
#undef WG_METHOD
};
inline constexpr size_t kMethodCount = sizeof kMethods / sizeof kMethods[0];
static_assert(kMethodCount == 110, "the interface has 110 methods");

// One input parameter as COM passed it (the letter of its row says which member).
union ComArg {
    BSTR s;
    long l;
    short i;
    double d;
    VARIANT_BOOL b;
};

// Runs the method of row `row` on the script instance (null: QWCOM_E_NOINSTANCE). `result`
// points at the caller's short, long, double or BSTR by the row's result letter.
long run_method(QWIInstance* instance, const MethodRow& row, const ComArg* args, void* result);

// The row of a dispatch id, or null.
const MethodRow* method_by_dispid(long dispid);
// The row whose name equals the text without regard to case, or null.
const MethodRow* method_by_name(const wchar_t* name);

}  // namespace qw::webgrid

#endif
