// The built-in tests' fixture: argument nodes, the call and the recorded runtime errors.
#include "tests/builtins/builtin_call.h"

#include <windows.h>

#include <cstring>

#include "values/values.h"

namespace qwt {

namespace {

struct Raised {
    long number;
    std::string text;
};
std::vector<Raised> g_raised;
std::string g_last_text;

OB_RTINST* record_error(obthis*, RT_ERROR_STRUCT* record, const char*)
{
    g_raised.push_back({static_cast<long>(record->number), record->text ? record->text : ""});
    g_last_text = g_raised.back().text;
    return nullptr;
}

RT_HOOKS recording_hooks()
{
    RT_HOOKS h = rt_hooks();
    h.create_error_exception = record_error;
    return h;
}

}  // namespace

ErrorRecorder::ErrorRecorder() : saved_hooks_(rt_exchange_hooks(recording_hooks())) { g_raised.clear(); }
ErrorRecorder::~ErrorRecorder() { rt_exchange_hooks(saved_hooks_); }

OT_RETURN_VAL call_builtin(obthis* s, Builtin builtin, std::vector<OT_DATA_NODE> args, OB_RTINST* object, long* answer,
                           long count)
{
    const size_t given = args.size();
    // A null node behind the arguments: a built-in that reads past what it was given reads and
    // releases this node rather than the memory behind the list, and the check below names it.
    args.push_back({0, OT_FLAG_NULL, OT_TYPE_VOID});
    const OT_ARGLIST outer = s->args;  // a built-in called from inside another's hook
    ob_set_curr_rtinst_and_return(s, object);
    ot_set_arglist(s, args.data(), nullptr);
    const long result = builtin(s, count < 0 ? static_cast<unsigned long>(given) : count);
    EXPECT_LE(s->args.cursor, given) << "the built-in read past the arguments it was given";
    s->args = outer;
    if (answer)
        *answer = result;
    else
        EXPECT_EQ(result, 1);
    ob_unset_curr_rtinst_and_return(s);
    unsigned short group;
    return *ot_take_return_val(s, &group);
}

OT_DATA_NODE BuiltinTest::null_of(unsigned short type) const
{
    return {0, static_cast<unsigned short>(qw::builtins::result_flags(type) | OT_FLAG_NULL), type};
}

OT_DATA_NODE BuiltinTest::real_(float v) const
{
    OT_DATA_NODE n = {0, OT_FLAGS_REAL, OT_TYPE_REAL};
    std::memcpy(&n.data, &v, sizeof v);
    return n;
}

namespace {

template <typename T>
OT_DATA_NODE apart(obthis* s, unsigned short type, const T& value)
{
    void* p = qwstg_alc(s->storage, sizeof value, nullptr);
    std::memcpy(p, &value, sizeof value);
    return {reinterpret_cast<unsigned long>(p), OT_FLAGS_APART, type};
}

}  // namespace

OT_DATA_NODE BuiltinTest::double_(double v) const { return apart(s(), OT_TYPE_DOUBLE, v); }
OT_DATA_NODE BuiltinTest::longlong_(long long v) const { return apart(s(), OT_TYPE_LONGLONG, v); }

OT_DATA_NODE BuiltinTest::dec_(const char* text) const
{
    PSH_DEC d = {};
    EXPECT_NE(ConvAsciiToDecimal(&d, text), 0) << text;
    return apart(s(), OT_TYPE_DEC, d);
}

OT_DATA_NODE BuiltinTest::string_(const std::string& text) const
{
    char* p = static_cast<char*>(qwstg_alc(s()->storage, text.size() + 1, nullptr));
    std::memcpy(p, text.c_str(), text.size() + 1);
    return {reinterpret_cast<unsigned long>(p), OT_FLAGS_APART, OT_TYPE_STRING};
}

OT_DATA_NODE BuiltinTest::blob_(const std::string& bytes) const
{
    const unsigned long size = static_cast<unsigned long>(bytes.size());
    auto* p = static_cast<unsigned char*>(qwstg_alc(s()->storage, sizeof size + size + 1, nullptr));
    std::memcpy(p, &size, sizeof size);
    std::memcpy(p + sizeof size, bytes.data(), size);
    return {reinterpret_cast<unsigned long>(p), OT_FLAGS_APART, OT_TYPE_BLOB};
}

OT_DATA_NODE BuiltinTest::time_(unsigned short type, int year, int month, int day, int hour, int minute, int second,
                                long usec) const
{
    PSH_TIME t = {};
    shdtBuildTime(&t, year, month, day, hour, minute, second, usec);
    return apart(s(), type, t);
}

OT_RETURN_VAL BuiltinTest::call(Builtin builtin, std::vector<OT_DATA_NODE> args, long* answer, long count)
{
    return call_builtin(s(), builtin, std::move(args), nullptr, answer, count);
}

std::string BuiltinTest::text(const OT_RETURN_VAL& r)
{
    EXPECT_EQ(r.node.type, OT_TYPE_STRING);
    const char* p = reinterpret_cast<const char*>(r.node.data);
    return p ? p : "";
}

std::string BuiltinTest::blob(const OT_RETURN_VAL& r)
{
    EXPECT_EQ(r.node.type, OT_TYPE_BLOB);
    const qw::builtins::BlobView v = qw::builtins::blob_view(reinterpret_cast<const void*>(r.node.data));
    return v.bytes ? std::string(reinterpret_cast<const char*>(v.bytes), v.size) : std::string();
}

double BuiltinTest::as_double(const OT_RETURN_VAL& r)
{
    double v = 0;
    std::memcpy(&v, r.buffer, sizeof v);
    return v;
}

long long BuiltinTest::as_longlong(const OT_RETURN_VAL& r)
{
    long long v = 0;
    std::memcpy(&v, r.buffer, sizeof v);
    return v;
}

float BuiltinTest::as_real(const OT_RETURN_VAL& r)
{
    float v = 0;
    std::memcpy(&v, &r.node.data, sizeof v);
    return v;
}

std::string BuiltinTest::dec_text(const OT_RETURN_VAL& r)
{
    PSH_DEC d;
    std::memcpy(&d, r.buffer, sizeof d);
    char text[QW_DEC_TEXT_SIZE];
    ConvDecimalToAscii(text, &d);
    return text;
}

PSH_TIME BuiltinTest::as_time(const OT_RETURN_VAL& r)
{
    PSH_TIME t = {};
    if (r.node.data)
        std::memcpy(&t, reinterpret_cast<const void*>(r.node.data), sizeof t);
    return t;
}

std::vector<long> ErrorRecorder::take_errors()
{
    std::vector<long> numbers;
    for (const Raised& r : g_raised)
        numbers.push_back(r.number);
    g_raised.clear();
    return numbers;
}

std::string ErrorRecorder::last_error_text() const { return g_last_text; }

}  // namespace qwt
