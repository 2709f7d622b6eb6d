// The SSL callback pseudo-component: its skeleton registers the six operations; each handler reads
// its request from a stream of the ORB stand-in, finds the callback class that the provider's
// "userData" names, calls the script routine of the operation's name and writes the reply: the
// script's text, bytes or number, NO_IMPLEMENT for a routine the class lacks, UserAbortedException
// for one that fails or without a registration (trustVerify then answers 2).
#include "tests/ide/fixture.h"

#include <map>
#include <string>
#include <vector>

#include "remote/remote.h"
#include "remote/ssl_callback.h"
#include "sessions/sessions.h"
#include "standins/orb/orb_standin.h"
#include "tests/foundation/child_run.h"

namespace {

constexpr uint16_t kSslCallback = 0x4000 + (16626 - 16384);
constexpr uint16_t kOrbObject = 0x4000 + (16624 - 16384);

std::string take(ZorStream* s)
{
    char* text = nullptr;
    unsigned long length = 0;
    s->ops->read_string(s, &text, &length);
    std::string copy = text ? text : "";
    ZorMemory__free(text, 1);
    return copy;
}

// The provider: "userData" is what the test put there; settings are recorded.
struct Provider {
    std::string user_data = "none";
    std::vector<std::string> settings;
    static void serve(void* context, const char* operation, ZorStream* s)
    {
        auto* self = static_cast<Provider*>(context);
        const std::string name = take(s);
        if (std::string(operation) == "setGlobalProperty") {
            const std::string value = take(s);
            self->settings.push_back(name + "=" + value);
            if (name == "userData")
                self->user_data = value;
            s->ops->write_string(s, "done", 0);
            return;
        }
        s->ops->write_ulong(s, 1);
        s->ops->write_string(s, name == "userData" ? self->user_data.c_str() : "", 0);
    }
};

std::vector<std::string> g_registered;
ZorSkeletonHandler g_handlers[6] = {};
long __cdecl add_operation(ZOR_SKELETON_REGISTRAR*, const char* name, ZorSkeletonHandler handler)
{
    g_handlers[g_registered.size() % 6] = handler;
    g_registered.push_back(name);
    return static_cast<long>(g_registered.size());
}

class SslCallback : public idetest::QueryTest {
protected:
    // The callback classes, each in a group of its own: n_sslcb answers a PIN, a trust decision
    // (the reason it was given) and, for three names, an attribute, but no certificate label;
    // n_sslcb_fail's PIN routine fails.
    void more_entries(std::vector<std::pair<std::string, qwlib::Bytes>>& entries) override
    {
        auto add = [&](const char* name, auto define) {
            qwlib::Typedef t;
            auto c = t.cls(name, 0x8000);
            c.super(kSslCallback);
            define(c);
            qwlib::assign_vtables(t, &qwlib::system_typedef());
            qwlib::Group g(name);
            g.glbsyms.push_back({name, 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
            g.tail = qwlib::tables(qwlib::SymBlock(), t);
            entries.push_back({std::string(name) + ".udo", g.serialize()});
        };
        add("n_sslcb", [](auto& c) {
            c.function("getpin", qwlib::T_STRING)
                .arg("ao_info", kOrbObject)
                .arg("ab_flag", qwlib::T_BOOL)
                .code("SM_PUSH_CONST_STRING string(1234)\n SM_RETURN 1 0")
                .function("trustverify", qwlib::T_LONG)
                .arg("ao_info", kOrbObject)
                .arg("al_reason", qwlib::T_LONG)
                .code("SM_PUSH_LOCAL_VAR 1\n SM_RETURN 1 0")
                .function("getcredentialattribute", qwlib::T_STRING)
                .arg("ao_info", kOrbObject)
                .arg("al_attribute", qwlib::T_LONG)
                .arg("as_names", qwlib::T_STRING, 1)
                .code("SM_PUSH_LOCAL_VAR 2\n SM_UPPERBOUND 1\n SM_PUSH_CONST_LONG 3L\n SM_EQ_LONG\n SM_JUMPTRUE "
                      "three\n"
                      " SM_PUSH_CONST_STRING string(other)\n SM_RETURN 1 0\n three:\n"
                      " SM_PUSH_CONST_STRING string(three)\n SM_RETURN 1 0");
        });
        add("n_sslcb_fail", [](auto& c) {
            c.function("getpin", qwlib::T_STRING)
                .arg("ao_info", kOrbObject)
                .arg("ab_flag", qwlib::T_BOOL)
                .code("SM_PUSH_CONST_DOUBLE double(1)\n SM_PUSH_CONST_DOUBLE double(0)\n SM_DIV_DOUBLE\n "
                      "SM_POP_POP\n"
                      " SM_PUSH_CONST_STRING string(x)\n SM_RETURN 1 0");
        });
    }
    void SetUp() override
    {
        QueryTest::SetUp();
        s()->mode = OB_MODE_RUNTIME;
        s()->gc_time_limit = 0x7FFFFFFF;
        ZorTest_Reset();
        ZorTest_Activate("SSLServiceProvider", "IDL:ZvkSecurity/SSLServiceProvider:1.0", Provider::serve,
                         &provider_);
        g_registered.clear();
        ZOR_SKELETON_REGISTRAR registrar = {nullptr, nullptr, add_operation};
        ASSERT_EQ(_sk_qwsslcbpkg_qwsslcbpseudocomp(&registrar), 6);
    }
    void TearDown() override
    {
        for (qw::remote::SslRegistration* r : records_)
            qw::remote::ssl_release_registration(r);
        ZorTest_Reset();
        QueryTest::TearDown();
    }
    void register_class(const char* name)
    {
        unsigned short group_id = 0;
        const unsigned long handle = ob_global_reference(s(), name, &group_id);
        ASSERT_NE(handle, 0u);
        qw::remote::SslRegistration* r = qw::remote::ssl_register_callback(s(), handle, name);
        records_.push_back(r);
        provider_.user_data = qw::remote::ssl_registration_handle(r);
    }
    // Runs an operation's handler on a request (the session information first, then what
    // write_rest writes); the reply's items after the end of the arguments, and its status.
    template <class Write>
    std::string handle(int operation, Write write_rest, long* status)
    {
        ZorStream* st = ZorTest_NewLoopbackStream(1);
        long code = 0;
        ZorObjectRef* info = new_ZorObjectRef(&code, "ssl-session");
        st->ops->write_object(st, info);
        delete_ZorObjectRef(info);
        write_rest(st);
        g_handlers[operation](st, nullptr);
        char text[1024] = {};
        ZorTest_Dump(st, 0, text, sizeof text);
        *status = st->status;
        st->ops->finish(st);
        const std::string all = text;
        const size_t end = all.find("end-arguments");
        std::string reply = end == std::string::npos ? all : all.substr(end + 13);
        return reply.rfind("; ", 0) == 0 ? reply.substr(2) : reply;
    }
    void write_names(ZorStream* st, std::vector<const char*> names)
    {
        st->ops->write_ulong(st, static_cast<unsigned long>(names.size()));
        for (const char* n : names)
            st->ops->write_string(st, n, 0);
    }

    Provider provider_;
    std::vector<qw::remote::SslRegistration*> records_;
};

enum { kLabel, kTrust, kPin, kAttribute, kCreate, kDestroy };

TEST_F(SslCallback, TheSkeletonRegistersTheSixOperationsInOrder)
{
    EXPECT_EQ(g_registered, (std::vector<std::string>{"getCertificateLabel", "trustVerify", "getPin",
                                                      "getCredentialAttribute", "_create", "_destroy"}));
}

TEST_F(SslCallback, TheScriptsRoutinesAnswerAndAMissingOneIsNotImplemented)
{
    register_class("n_sslcb");
    long status = -1;
    EXPECT_EQ(handle(
                  kPin, [](ZorStream* st) { st->ops->write_boolean(st, 1); }, &status),
              "binary 4:31323334");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(handle(
                  kTrust, [](ZorStream* st) { st->ops->write_long(st, 7); }, &status),
              "long 7");
    EXPECT_EQ(handle(
                  kAttribute,
                  [&](ZorStream* st) {
                      st->ops->write_long(st, 5);
                      write_names(st, {"a", "b", "c"});
                  },
                  &status),
              "string 'three'");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(handle(
                  kLabel, [&](ZorStream* st) { write_names(st, {"one"}); }, &status),
              "");
    EXPECT_EQ(status, ZOR_NO_IMPLEMENT);
    EXPECT_EQ(ZorTest_Live(2), 0) << "every reference went";
}

// The routine's frame lets go of the session proxy and frees the names array it was handed; the
// servant destroyed the proxy and freed the array again after the call, where the fill switch
// shows what was freed.
TEST(SslCallbackUnderTheFillSwitch, TheProxyAndTheArgumentsGoOnce)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "SslCallback.TheScriptsRoutinesAnswerAndAMissingOneIsNotImplemented"),
              0u);
}

TEST_F(SslCallback, AFailingRoutineOrNoRegistrationIsAnAbortedCall)
{
    long status = -1;
    const std::string aborted = "user-exception; string 'IDL:ZvkSecurity/UserAbortedException:1.0'";
    // Without a registration: no trust decision, the rest aborted.
    EXPECT_EQ(handle(
                  kTrust, [](ZorStream* st) { st->ops->write_long(st, 7); }, &status),
              "long 2");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(handle(
                  kPin, [](ZorStream* st) { st->ops->write_boolean(st, 0); }, &status),
              aborted);
    EXPECT_EQ(status, ZOR_USER_EXCEPTION);

    register_class("n_sslcb_fail");
    EXPECT_EQ(handle(
                  kPin, [](ZorStream* st) { st->ops->write_boolean(st, 0); }, &status),
              aborted);
    EXPECT_EQ(status, ZOR_USER_EXCEPTION);
    EXPECT_EQ(s()->pending_exception, nullptr);
}

TEST_F(SslCallback, TheServantsEndReleasesTheRegistration)
{
    register_class("n_sslcb");
    const std::string handle_text = provider_.user_data;
    void* servant = nullptr;
    ZorStream* st = ZorTest_NewLoopbackStream(1);
    g_handlers[kCreate](st, &servant);
    EXPECT_EQ(st->status, 0);
    EXPECT_NE(servant, nullptr);
    g_handlers[kDestroy](st, servant);
    st->ops->finish(st);
    EXPECT_EQ(provider_.settings, (std::vector<std::string>{"userData=qwsslcbimpl::dtor"}));
    EXPECT_EQ(qw::remote::ssl_find_registration(handle_text.c_str()), nullptr);
    records_.clear();  // released
}

}  // namespace
