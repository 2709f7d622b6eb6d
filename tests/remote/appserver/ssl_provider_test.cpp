// The SSL service provider's global properties against a provider servant of the stand-in ORB
// client library: what reaches the provider, the registration of an SSL callback class (its handle
// in "userData", then the pseudo-component's name), the provider's refusals as codes, and the
// built-ins' argument checks.
#include "tests/builtins/builtin_call.h"

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "remote/remote.h"
#include "remote/ssl_callback.h"
#include "standins/orb/orb_standin.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/types_model.h"

using namespace qw::remote;

namespace {

constexpr char kLibrary[] = "ssl_fixture.qwl";
// 16384 is 0x4000, so the sum is simply 16626 (0x40F2), which fits uint16_t.
constexpr uint16_t kSslCallbackClass = 0x4000 + (16626 - 16384);

// Writes one group per class, named after the class with ".udo" appended, each with its own type
// table. Both classes can use the id 0x8000 because they live in different groups. They differ in
// name and ancestor alone, so a different answer for them in the registration test comes from the
// ancestry.
bool write_library()
{
    using namespace qwlib;
    Library lib;
    for (auto [name, super] : {std::pair{"n_sslcb", kSslCallbackClass}, {"n_plain", kSysNonVisual}}) {
        Typedef t;
        auto c = t.cls(name, 0x8000);
        c.super(super);
        assign_vtables(t, &system_typedef());
        Group g(name);
        // The symbol carries the same id 0x8000 that t.cls was given above; the two must stay
        // equal for the name to lead to the class.
        g.glbsyms.push_back({name, 0xFFFF, 0, 0x8000, kDeclClass});
        g.tail = tables(SymBlock(), t);
        lib.add(std::string(name) + ".udo", g.serialize());
    }
    return lib.write_file(kLibrary);
}

// Reading advances the stream, so calls must follow the order in which the arguments were written.
// A null text becomes the empty string.
std::string take(ZorStream* s)
{
    char* text = nullptr;
    unsigned long length = 0;
    s->ops->read_string(s, &text, &length);
    // The copy has to be complete before the buffer is freed on the next line.
    std::string copy = text ? text : "";
    ZorMemory__free(text, 1);
    return copy;
}

// The provider: it records every setting; names starting "unknown", "refused" and "badvalue" are
// refused with its user exceptions, "strange" with one it does not declare; a get of "none" has
// no values, of "missing" is refused, of anything else answers two.
struct Provider {
    // Holds "name=value" for a set and "get name" for a get, in order of arrival. The entry is
    // added before any refusal, so refused settings count too.
    std::vector<std::string> calls;
};

// Answers a call with a user exception: its id first, then two strings as its members. Callers
// return straight after it, so no ordinary result follows the exception in the stream.
void user_exception(ZorStream* s, const char* id, const char* reason)
{
    s->ops->begin_user_exception(s);
    s->ops->write_string(s, id, 0);
    s->ops->write_string(s, reason, 0);
    s->ops->write_string(s, "detail", 0);
    s->status = ZOR_USER_EXCEPTION;
}

// The context is the fixture's provider_, handed over at activation. The name is read for both
// operations, the value for a set alone. An operation with another name writes no answer.
void serve(void* context, const char* operation, ZorStream* s)
{
    auto* provider = static_cast<Provider*>(context);
    const std::string op = operation;
    const std::string name = take(s);
    if (op == "setGlobalProperty") {
        const std::string value = take(s);
        provider->calls.push_back(name + "=" + value);
        // rfind with position 0 can match at the very start alone, so this is a prefix test:
        // "unknownthing" matches, "an unknown" does not. This branch and the next raise the same
        // exception id and differ in the reason text, yet the settings test expects -1 for one and
        // -2 for the other.
        if (name.rfind("unknown", 0) == 0)
            return user_exception(s, "IDL:ZvkSecurity/InvalidPropertyException:1.0", "Unknown property");
        if (name.rfind("refused", 0) == 0)
            return user_exception(s, "IDL:ZvkSecurity/InvalidPropertyException:1.0", "Read only");
        if (name.rfind("badvalue", 0) == 0)
            return user_exception(s, "IDL:ZvkSecurity/InvalidValueException:1.0", "Out of range");
        if (name.rfind("strange", 0) == 0)
            return user_exception(s, "IDL:ZvkSecurity/Strange:1.0", "");
        s->ops->write_string(s, "done", 0);
    } else if (op == "getGlobalProperty") {
        provider->calls.push_back("get " + name);
        if (name == "missing")
            return user_exception(s, "IDL:ZvkSecurity/InvalidPropertyException:1.0", "Unknown property");
        // The count goes out before the strings, and exactly that many must follow. For "ciphers"
        // the answer is 2, "ciphers1", "ciphers2"; for "none" it is a bare 0.
        const unsigned long count = name == "none" ? 0 : 2;
        s->ops->write_ulong(s, count);
        for (unsigned long i = 0; i < count; ++i)
            s->ops->write_string(s, (name + std::to_string(i + 1)).c_str(), 0);
    }
}

class SslProvider : public qwt::BuiltinTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(write_library()); }
    void SetUp() override
    {
        char full[MAX_PATH];
        // This builds a path from the current directory and does not check that the file exists; a
        // missing file shows in the next assertion.
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(s(), full, "_typedef.grp", 0), 1);
        const char* libraries[] = {kLibrary};
        ob_set_liblist(s(), libraries, 1);
        ZorTest_Reset();
        ZorTest_Activate("SSLServiceProvider", "IDL:ZvkSecurity/SSLServiceProvider:1.0", serve, &provider_);
    }
    // The activated servant holds the address of provider_, so the library is reset before the
    // fixture and its members go away.
    void TearDown() override { ZorTest_Reset(); }
    long set(const char* name, const char* value) { return as_long(call(QWSSLSP_SetGlobalProperty, {string_(name), string_(value)})); }
    // A by-reference string array.
    OT_DATA_NODE array_ref()
    {
        // A deque keeps the addresses of its elements when more are pushed, and the reference pack
        // built next points at this one. Tests read the result from variables_.back(), so they
        // must do that before asking for another array.
        variables_.push_back({0, static_cast<unsigned short>(OT_FLAGS_NULL_APART | OT_FLAG_ARRAY), OT_TYPE_STRING});
        OT_REFPAK* pack = ot_build_simple_refpak(s(), &variables_.back(), OB_NO_GROUP);
        return {reinterpret_cast<unsigned long>(pack),
                static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF | OT_FLAG_ARRAY), OT_TYPE_STRING};
    }
    // A null array and an empty one both give an empty vector, so a test that cares about the
    // difference has to look at the pointer itself. A null item appears as "<null>".
    std::vector<std::string> strings_of(const OT_DATA_NODE& node)
    {
        std::vector<std::string> out;
        auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(&node));
        const unsigned long n = array ? ot_array_num_items(s(), array) : 0;
        for (unsigned long i = 0; i < n; ++i)
            if (OT_DATA_NODE* item = ot_array_index(s(), array, i))
                out.push_back(ot_node_is_null(item) ? "<null>" : static_cast<const char*>(ot_node_ptr(item)));
        return out;
    }

    Provider provider_;
    std::deque<OT_DATA_NODE> variables_;
};

TEST_F(SslProvider, SettingsAndTheProvidersRefusals)
{
    const struct {
        const char* name;
        long code;
    } cases[] = {{"cipher", 0}, {"unknownthing", -1}, {"refusedthing", -2}, {"badvaluething", -3}, {"strangething", -10}};
    for (const auto& c : cases)
        EXPECT_EQ(set(c.name, "v"), c.code) << c.name;
    // All five settings reached the provider, including the four it refused.
    EXPECT_EQ(provider_.calls.size(), 5u);
    EXPECT_EQ(provider_.calls[0], "cipher=v");
    // The exact comparison below shows that the undeclared exception alone is logged; the success
    // and the three declared refusals leave no line.
    char log[512] = {};
    ZorTest_Log(log, sizeof log);
    EXPECT_STREQ(log, "ZvkSecurity::SSLServiceProvider::setGlobalProperty -- unknown user exception "
                      "'IDL:ZvkSecurity/Strange:1.0'\n");

    // "cipher" answered 0 above, so the -10 that follows is due to the missing provider. It is the
    // same code as for the undeclared exception.
    ZorTest_Deactivate("SSLServiceProvider");
    EXPECT_EQ(set("cipher", "v"), -10) << "no provider";
}

// A class that is no SSL callback class is refused before anything is sent (the name in any
// case); a callback class sends its registration's handle first, then the pseudo-component.
TEST_F(SslProvider, CallbackClassRegistration)
{
    // n_plain exists but has another ancestor, while n_nosuchclass is not in the library; both
    // give -3. The provider's bad-value refusal also gives -3, and the empty call list below shows
    // that this one was decided before anything was sent.
    EXPECT_EQ(set("CallbackImpl", "n_plain"), -3);
    EXPECT_EQ(set("callbackimpl", "n_nosuchclass"), -3);
    EXPECT_TRUE(provider_.calls.empty());

    EXPECT_EQ(set("CALLBACKIMPL", "n_sslcb"), 0);
    ASSERT_EQ(provider_.calls.size(), 2u);
    const std::string handle = provider_.calls[0].substr(provider_.calls[0].find('=') + 1);
    EXPECT_EQ(provider_.calls[0].substr(0, 9), "userData=");
    // The prefix "QW80SSLCB:" takes 10 characters, which leaves 8 for the number.
    ASSERT_EQ(handle.size(), 18u);
    EXPECT_EQ(handle.substr(0, 10), "QW80SSLCB:");
    // The property name is passed on in the spelling the caller used.
    EXPECT_EQ(provider_.calls[1], "CALLBACKIMPL=qwcore.dll/qwsslcbpkg/qwsslcbpseudocomp");

    SslRegistration* record = ssl_find_registration(handle.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->class_name, "n_sslcb");
    EXPECT_EQ(record->session, s());
    // Each text spoils one thing: a well-formed number that has no record, seven digits, a
    // lower-case prefix, a character that is no hex digit, and nine digits.
    for (const char* bad : {"QW80SSLCB:ffffffff", "QW80SSLCB:0000000", "qw80sslcb:00000001", "QW80SSLCB:0000000g",
                            "QW80SSLCB:000000010"})
        EXPECT_EQ(ssl_find_registration(bad), nullptr) << bad;
    // After this call the record pointer must not be used again, so the last check goes through
    // the handle text.
    ssl_release_registration(record);
    EXPECT_EQ(ssl_find_registration(handle.c_str()), nullptr) << "a released record is no registration";
}

TEST_F(SslProvider, GettingValues)
{
    OT_DATA_NODE two = array_ref();
    EXPECT_EQ(as_long(call(QWSSLSP_GetGlobalProperty, {string_("ciphers"), two})), 0);
    EXPECT_EQ(strings_of(variables_.back()), (std::vector<std::string>{"ciphers1", "ciphers2"}));
    OT_DATA_NODE none = array_ref();
    // A get that succeeds with no values is told from a refused one by its code: -3 here, -1 for
    // "missing" below.
    EXPECT_EQ(as_long(call(QWSSLSP_GetGlobalProperty, {string_("none"), none})), -3);
    EXPECT_EQ(strings_of(variables_.back()), std::vector<std::string>{});
    // strings_of gives an empty vector for a null pointer as well, so the stored array needs this
    // separate check.
    EXPECT_NE(ot_node_ptr(&variables_.back()), nullptr) << "an empty array is stored";
    OT_DATA_NODE missing = array_ref();
    EXPECT_EQ(as_long(call(QWSSLSP_GetGlobalProperty, {string_("missing"), missing})), -1);
}

TEST_F(SslProvider, NullArguments)
{
    const OT_RETURN_VAL r = call(QWSSLSP_SetGlobalProperty, {null_of(OT_TYPE_STRING), string_("v")});
    EXPECT_TRUE(is_null(r)) << "a null -11";
    const OT_RETURN_VAL g = call(QWSSLSP_GetGlobalProperty, {null_of(OT_TYPE_STRING), array_ref()});
    EXPECT_TRUE(is_null(g));
    EXPECT_TRUE(provider_.calls.empty());
}

// The callback class's own routines stand in for methods a script class leaves out: each sets its
// default and refuses the call.
TEST_F(SslProvider, TheCallbackClassRoutinesRefuse)
{
    for (qwt::Builtin b : {QWSSLCB_GetCertLabels, QWSSLCB_GetPin, QWSSLCB_GetCredentialAttribute}) {
        // It starts at 1 so that the 0 expected below must have been written by the call.
        long answer = 1;
        EXPECT_EQ(text(call(b, {}, &answer)), "");
        EXPECT_EQ(answer, 0);
    }
    long answer = 1;
    // The text routines default to the empty string, this one to the number 2; the refusal
    // reported through answer is the same 0.
    EXPECT_EQ(as_long(call(QWSSLCB_TrustVerify, {}, &answer)), 2);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(as_int(call(QWSSLCB_Create, {})), 0);
}

}  // namespace
