// The method call shape. A guarded step runs only while the status is not negative, so the first
// failure's code stands; the call level raised before the invocation is lowered after the result
// was read, on every path past the argument arrays, so that the session's level-0 work never runs
// inside the invocation.
#include "webgrid/methods/call_shape.h"

#include <wctype.h>

#include <memory>
#include <new>

#include "webgrid/convert/type_converter.h"

namespace qw::webgrid {
namespace {

// What a null script result gives the caller, by result type.
constexpr short kNullShort = 32767;
constexpr long kNullLong = 2147483647L;
constexpr double kNullDouble = 1e37;

template <class T>
void release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

long value_kind(char letter)
{
    switch (letter) {
    case 'S':
        return QWI_TYPE_STRING;
    case 'B':
        return QWI_TYPE_BOOLEAN;
    case 'L':
        return QWI_TYPE_LONG;
    case 'I':
        return QWI_TYPE_SHORT;
    default:
        return QWI_TYPE_DOUBLE;
    }
}

// Step 10: reads the result into the caller's short, long or double, or hands out its string.
long read_result(QWIValue* value, char letter, void* out, QWIString** text)
{
    if (!value)
        return QWCOM_E_RESULT;
    long is_null = 0;
    value->IsNull(&is_null);
    switch (letter) {
    case 'I': {
        short v = 0;
        if (!out || value->GetShort(&v) < 0)
            return QWCOM_E_RESULT;
        *static_cast<short*>(out) = is_null ? kNullShort : v;
        return 0;
    }
    case 'L': {
        long v = 0;
        if (!out || value->GetLong(&v) < 0)
            return QWCOM_E_RESULT;
        *static_cast<long*>(out) = is_null ? kNullLong : v;
        return 0;
    }
    case 'D': {
        double v = 0;
        if (!out || value->GetDouble(&v) < 0)
            return QWCOM_E_RESULT;
        *static_cast<double*>(out) = is_null ? kNullDouble : v;
        return 0;
    }
    default:
        return value->GetString(text) < 0 || !*text ? QWCOM_E_RESULT : 0;
    }
}

}  // namespace

long run_method(QWIInstance* instance, const MethodRow& row, const ComArg* args, void* result)
{
    if (!instance)
        return QWCOM_E_NOINSTANCE;
    QWISession* session = nullptr;
    if (instance->GetSession(&session) < 0)
        return QWCOM_E_NOSESSION;
    const size_t n = row.params.size();
    std::unique_ptr<QWIArgument*[]> arguments;
    std::unique_ptr<QWIValue*[]> values;
    if (n > 0) {
        arguments.reset(new (std::nothrow) QWIArgument*[n]());
        values.reset(new (std::nothrow) QWIValue*[n]());
        if (!arguments || !values) {
            release(session);
            return QWCOM_E_OUTOFMEMORY;
        }
    }
    QWCOMTypeConverter converter(session);
    long status = 0;

    // Step 5: the texts and flags, converted first, in parameter order.
    QWIString* texts[8] = {};
    long flags[8] = {};
    for (size_t i = 0; i < n && status >= 0; ++i) {
        if (row.params[i] == 'S' && converter.BSTRToString(&texts[i], args[i].s) != 0)
            status = QWCOM_E_ARGCONVERT;
        else if (row.params[i] == 'B' && converter.VariantBoolToBoolean(&flags[i], args[i].b) != 0)
            status = QWCOM_E_ARGCONVERT;
    }
    // Step 6: the routine's name.
    QWIString* name = nullptr;
    if (status >= 0 && CreateQWIString(std::string(row.name).c_str(), &name) < 0)
        status = QWCOM_E_METHODNAME;
    // Step 7: a value and a read-only argument per parameter.
    for (size_t i = 0; i < n && status >= 0; ++i) {
        if (CreateQWIValue(value_kind(row.params[i]), session, &values[i]) < 0) {
            status = QWCOM_E_ARGVALUE;
            break;
        }
        QWIValue* v = values[i];
        long set = 0;
        switch (row.params[i]) {
        case 'S':
            set = v->SetString(texts[i]);
            release(texts[i]);  // once stored, whether the setter took it or not
            break;
        case 'B':
            set = v->SetBoolean(flags[i]);
            break;
        case 'L':
            set = v->SetLong(args[i].l);
            break;
        case 'I':
            set = v->SetShort(args[i].i);
            break;
        default:
            set = v->SetDouble(args[i].d);
            break;
        }
        if (set < 0) {
            status = QWCOM_E_ARGSET;
            break;
        }
        if (CreateQWIArgument(v, QWI_PASS_BY_VALUE, &arguments[i]) < 0)
            status = QWCOM_E_ARGUMENT;
    }
    // Steps 8 to 11.
    instance->EnterCallLevel();
    QWIValue* answer = nullptr;
    QWIException* exception = nullptr;
    unsigned long failed_argument = 0;
    if (status >= 0 && instance->InvokeByName(name, n ? arguments.get() : nullptr, static_cast<unsigned long>(n),
                                              &answer, &exception, &failed_argument) < 0)
        status = QWCOM_E_INVOKE;
    QWIString* text = nullptr;
    if (status >= 0)
        status = read_result(answer, row.result, result, &text);
    if (status >= 0 && row.result == 'S' && converter.StringToBSTR(static_cast<BSTR*>(result), text) != 0)
        status = QWCOM_E_RESULTCONVERT;
    // Step 12: everything the call obtained.
    release(text);
    release(answer);
    release(name);
    release(exception);
    for (QWIString*& t : texts)
        release(t);
    for (size_t i = 0; i < n; ++i) {
        release(values[i]);
        release(arguments[i]);
    }
    instance->LeaveCallLevel();
    release(session);
    return status;
}

const MethodRow* method_by_dispid(long dispid)
{
    return dispid >= 1 && dispid <= static_cast<long>(kMethodCount) ? &kMethods[dispid - 1] : nullptr;
}

const MethodRow* method_by_name(const wchar_t* name)
{
    if (!name)
        return nullptr;
    for (const MethodRow& m : kMethods) {
        size_t i = 0;
        while (i < m.name.size() && name[i] && towlower(name[i]) == static_cast<wchar_t>(m.name[i]))
            ++i;
        if (i == m.name.size() && name[i] == 0)
            return &m;
    }
    return nullptr;
}

}  // namespace qw::webgrid
