// The security stubs against a servant that plays the server's SSL session and certificate: the
// arguments and operation names on the wire, each kind of result (texts, numbers, 8-byte dates,
// octet, boolean and string sequences, certificates and their chains, the 28 texts of the
// certificate information), the declared user exceptions raised with their message, an
// undeclared one logged and raised as UNKNOWN, and no reference or block left behind.
#include <gtest/gtest.h>

#include <string>

#include "remote/security_stubs.h"
#include "standins/orb/orb_standin.h"

namespace {

using namespace qw::remote;
using namespace qw::remote::ZvkSecurity;

// Side 1 inside a servant is the request, so this gives the arguments as text, or an empty string
// for an operation without any.
std::string received(ZorStream* s)
{
    char text[1024];
    ZorTest_Dump(s, 1, text, sizeof text);
    return text;
}

// The server: answers by operation; `fault` names a repository id to raise instead.
struct Server {
    // Grows with each call across all the activated objects, so it also records the order of the
    // calls.
    std::string requests;
    std::string fault;
};

// One function plays the session and both certificates. It logs the request before looking at the
// fault, so failing calls are recorded too. An operation without a branch, such as checkValidity,
// gets a reply with no result.
void serve(void* context, const char* operation, ZorStream* s)
{
    auto* server = static_cast<Server*>(context);
    server->requests += std::string(operation) + "(" + received(s) + ") ";
    const ZorStreamOps* o = s->ops;
    // A user exception travels as its repository id followed by its message, in the order the
    // stubs read them. Returning here keeps a normal result from being added behind it.
    if (!server->fault.empty()) {
        o->begin_user_exception(s);
        o->write_string(s, server->fault.c_str(), 0);
        o->write_string(s, "it is so", 0);
        s->status = ZOR_USER_EXCEPTION;
        return;
    }
    const std::string op = operation;
    long code = 0;
    if (op == "getCertificate" || op == "getPeerCertificate") {
        // The servant deletes its own reference after writing it. The reply does not depend on it,
        // and keeping it would fail the reference count in TearDown.
        ZorObjectRef* r = new_ZorObjectRef(&code, "cert-1");
        o->write_object(s, r);
        delete_ZorObjectRef(r);
    } else if (op == "getCertificateChain") {
        // The count goes first as an unsigned long and the elements follow it. The boolean and
        // string sequences below use the same layout.
        o->write_ulong(s, 2);
        for (const char* key : {"cert-1", "cert-2"}) {
            ZorObjectRef* r = new_ZorObjectRef(&code, key);
            o->write_object(s, r);
            delete_ZorObjectRef(r);
        }
    } else if (op == "getProperty" || op == "getIssuerDN") {
        o->write_string(s, "CN=bank", 0);
    } else if (op == "getVersion") {
        o->write_long(s, 3);
    } else if (op == "getNotAfter") {
        const long long date = 1234567890123LL;
        o->write_longlong(s, &date);
    } else if (op == "getSerialNumber") {
        // Octets are the exception among the sequences: they travel as one binary that carries its
        // own length, without a separate count.
        o->write_binary(s, "\x01\x02\x03", 3);
    } else if (op == "getKeyUsage") {
        o->write_ulong(s, 3);
        for (unsigned char b : {1, 0, 1})
            o->write_boolean(s, b);
    } else if (op == "getCriticalExtensionOIDs") {
        o->write_ulong(s, 2);
        o->write_string(s, "2.5.29.15", 0);
        o->write_string(s, "2.5.29.19", 0);
    } else if (op == "getCertInfo") {
        // No count is written, because the stub expects exactly 28 texts. Their numbers, t0 to
        // t27, reveal a text that is lost or out of place.
        for (int i = 0; i < 28; ++i)
            o->write_string(s, ("t" + std::to_string(i)).c_str(), 0);
    }
}

class SecurityStubs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZorTest_Reset();
        // Semicolons separate the repository ids. Each key answers to both interfaces, so one
        // registration loop is enough for sessions and certificates.
        const char* ids = "IDL:ZvkSecurity/SSLSessionInfo:1.0;IDL:ZvkSecurity/X509Certificate:1.0";
        for (const char* key : {"session", "cert-1", "cert-2"})
            ZorTest_Activate(key, ids, serve, &server_);
        // Counted after the servants are registered and before the stubs are made, so the
        // comparison in TearDown covers what the stubs and their results allocate.
        blocks_ = ZorTest_Live(0);
        long code = 0;
        // The stub takes over the new reference: nothing here deletes it, and Destroy must bring
        // the reference count back to 0.
        info_ = SSLSessionInfo::Make(new_ZorObjectRef(&code, "session"));
        certificate_ = X509Certificate::Make(new_ZorObjectRef(&code, "cert-1"));
    }
    void TearDown() override
    {
        // The stubs hold references themselves, so they go before the counts are compared. The
        // reset comes last, as it could hide what a test left behind.
        info_->Destroy();
        certificate_->Destroy();
        EXPECT_EQ(ZorTest_Live(0), blocks_) << "no ORB memory left";
        EXPECT_EQ(ZorTest_Live(2), 0) << "no reference left";
        ZorTest_Reset();
    }
    Server server_;
    long blocks_ = 0;
    SSLSessionInfo* info_ = nullptr;
    X509Certificate* certificate_ = nullptr;
};

TEST_F(SecurityStubs, EachKindOfResultIsRead)
{
    X509Certificate* peer = info_->getPeerCertificate();
    EXPECT_STREQ(ZorObjectRef_str(peer->reference), "cert-1");
    peer->Destroy();
    ZorSequence* chain = info_->getCertificateChain();
    ASSERT_EQ(chain->length, 2u);
    // The buffer is an array of stub pointers, one for each certificate; the second is checked to
    // show that the elements keep their order.
    EXPECT_STREQ(ZorObjectRef_str(static_cast<X509Certificate**>(chain->buffer)[1]->reference), "cert-2");
    // The kind must match how the sequence was read, because the sequence carries untyped elements
    // and the release has to know what each one owns.
    release_sequence(chain, SequenceKind::certificates);
    char* property = info_->getProperty("cipher");
    EXPECT_STREQ(property, "CN=bank");
    ZorMemory__free(property, 1);

    EXPECT_EQ(certificate_->getVersion(), 3);
    // The date does not fit in 32 bits, so a stub that cut it to a long would fail here.
    EXPECT_EQ(certificate_->getNotAfter(), 1234567890123LL);
    ZorSequence* serial = certificate_->getSerialNumber();
    ASSERT_EQ(serial->length, 3u);
    EXPECT_EQ(static_cast<unsigned char*>(serial->buffer)[2], 3);
    release_sequence(serial, SequenceKind::octets);
    ZorSequence* usage = certificate_->getKeyUsage();
    ASSERT_EQ(usage->length, 3u);
    // Both strings are built with a length of 3, because the middle byte is zero and a C string
    // would end after the first.
    EXPECT_EQ(std::string(static_cast<char*>(usage->buffer), 3), std::string("\x01\x00\x01", 3));
    release_sequence(usage, SequenceKind::booleans);
    ZorSequence* oids = certificate_->getCriticalExtensionOIDs();
    ASSERT_EQ(oids->length, 2u);
    EXPECT_STREQ(static_cast<char**>(oids->buffer)[1], "2.5.29.19");
    release_sequence(oids, SequenceKind::strings);
    CertInfo* cert_info = certificate_->getCertInfo();
    EXPECT_STREQ(cert_info->texts[0], "t0");
    // With the first and last text both right, the stub has read all 28 in their order.
    EXPECT_STREQ(cert_info->texts[27], "t27");
    release_cert_info(cert_info);
    // The date is passed by address but sent by value, as "longlong 42" in the log below.
    const long long date = 42;
    certificate_->checkValidity(&date);
    EXPECT_EQ(
        server_.requests,
        "getPeerCertificate() getCertificateChain() getProperty(string 'cipher') getVersion() getNotAfter() "
        "getSerialNumber() getKeyUsage() getCriticalExtensionOIDs() getCertInfo() checkValidity(longlong 42) ");
}

TEST_F(SecurityStubs, DeclaredUserExceptionsAreRaisedAndOthersAreUnknown)
{
    // The fault stays set until it is replaced, so the getVersion call below meets the same
    // exception that this operation declares.
    server_.fault = "IDL:ZvkSecurity/CertificateExpiredException:1.0";
    try {
        certificate_->checkCurrentValidity();
        ADD_FAILURE() << "no exception";
    } catch (const CertificateExpiredException& e) {
        EXPECT_STREQ(e.name(), "ZvkSecurity::CertificateExpiredException");
        EXPECT_STREQ(e.message(), "it is so");
    }
    // Declared by another operation only: unknown here.
    EXPECT_THROW(certificate_->getVersion(), CORBA::UNKNOWN);
    // UNKNOWN does not tell which exception arrived, so the log has to name both the operation and
    // the repository id.
    char log[512];
    ZorTest_Log(log, sizeof log);
    EXPECT_NE(std::string(log).find("ZvkSecurity::X509Certificate::getVersion -- unknown user exception "
                                    "'IDL:ZvkSecurity/CertificateExpiredException:1.0'"),
              std::string::npos)
        << log;
    // Both operations below declare this exception. They throw before returning anything, so there
    // is nothing to release, and TearDown checks that the failed calls left no block or reference.
    server_.fault = "IDL:ZvkSecurity/NoCertificateException:1.0";
    EXPECT_THROW(info_->getCertificate(), NoCertificateException);
    EXPECT_THROW(info_->getPeerCertificateChain(), NoCertificateException);
}

}  // namespace
