/* Client stubs of the application server's security interfaces (the IDL module ZvkSecurity):
 * SSLSessionInfo, the information about an SSL session that the server hands the SSL callbacks,
 * and X509Certificate. Each operation writes its arguments into a request stream of the ORB client
 * library, invokes it and reads the result; the user exceptions an operation declares are raised
 * as their typed classes, an undeclared one is logged and raised as CORBA::UNKNOWN, and every
 * other failure as its CORBA system exception (NO_MEMORY included). Sequence results are
 * ZorSequence records in ORB memory, released with release_sequence. */
#ifndef QW_REMOTE_SECURITY_STUBS_H
#define QW_REMOTE_SECURITY_STUBS_H

#include "remote/corba.h"
#include "remote/tds_writer.h"

namespace qw::remote::ZvkSecurity {

/* The user exceptions: a name text, flag 1 and a message (a copy in ORB memory). */
#define QW_ZVK_USER_EXCEPTIONS(X)                                                                                 \
    X(CertificateEncodingException)                                                                               \
    X(CertificateExpiredException) X(CertificateNotYetValidException) X(CertificateParsingException)              \
        X(InvalidKeyException) X(InvalidPropertyException) X(InvalidValueException) X(NoCertificateException)     \
            X(NoExtensionException) X(NoSuchAlgorithmException) X(NoSuchExtensionException) X(NoValueException)   \
                X(SignatureException) X(UserAbortedException)

class SecurityException : public CORBA::UserException {
public:
    SecurityException(const char* name, const char* id, const char* message);
    SecurityException(const SecurityException& other);
    SecurityException& operator=(const SecurityException&) = delete;
    ~SecurityException() override;
    const char* id() const { return id_; }
    const char* message() const { return message_ ? message_ : ""; }

private:
    const char* id_;
    char* message_;
};

#define QW_ZVK_DECLARE(name)                                                                                      \
    class name : public SecurityException {                                                                       \
    public:                                                                                                       \
        explicit name(const char* message)                                                                        \
            : SecurityException("ZvkSecurity::" #name, "IDL:ZvkSecurity/" #name ":1.0", message)                  \
        {                                                                                                         \
        }                                                                                                         \
    };
QW_ZVK_USER_EXCEPTIONS(QW_ZVK_DECLARE)
#undef QW_ZVK_DECLARE

/* The 28 texts of a certificate's information, in the order they travel. */
struct CertInfo {
    char* texts[28];
};

/* Frees a sequence record and, when it owns its buffer, the buffer (and for string sequences each
 * text of the buffer's slots, for certificate chains each stub). */
enum class SequenceKind { octets, booleans, strings, certificates };
void release_sequence(ZorSequence* sequence, SequenceKind kind);
void release_cert_info(CertInfo* info);

class X509Certificate;

class SSLSessionInfo : public virtual StubBase {
public:
    static SSLSessionInfo* Make(ZorObjectRef* reference = nullptr);
    virtual X509Certificate* getCertificate();
    virtual ZorSequence* getCertificateChain();
    virtual X509Certificate* getPeerCertificate();
    virtual ZorSequence* getPeerCertificateChain();
    virtual char* getProperty(const char* name);
};

class X509Certificate : public virtual StubBase {
public:
    static X509Certificate* Make(ZorObjectRef* reference = nullptr);
    virtual void setCertificateData(const ZorSequence* data);
    virtual void setCertificate(ZorObjectRef* certificate);
    virtual void checkCurrentValidity();
    virtual void checkValidity(const long long* date);
    virtual long getVersion();
    virtual ZorSequence* getSerialNumber();
    virtual char* getIssuerDN();
    virtual char* getSubjectDN();
    virtual long long getNotBefore();
    virtual long long getNotAfter();
    virtual ZorSequence* getTBSCertificate();
    virtual ZorSequence* getSignature();
    virtual char* getSigAlgName();
    virtual char* getSigAlgOID();
    virtual ZorSequence* getSigAlgParams();
    virtual ZorSequence* getIssuerUniqueID();
    virtual ZorSequence* getSubjectUniqueID();
    virtual ZorSequence* getKeyUsage();
    virtual long getBasicConstraints();
    virtual unsigned char equals(ZorObjectRef* other);
    virtual long hashCode();
    virtual ZorSequence* getEncoded();
    virtual void verify(ZorObjectRef* key);
    virtual char* toString();
    virtual ZorSequence* getMD5Digest();
    virtual ZorSequence* getSHA1Digest();
    virtual ZorSequence* getModulus();
    virtual ZorSequence* getPublicExponent();
    virtual ZorSequence* getCriticalExtensionOIDs();
    virtual ZorSequence* getNonCriticalExtensionOIDs();
    virtual ZorSequence* getExtensionValue(const char* oid);
    virtual unsigned char hasUnsupportedCriticalExtension();
    virtual CertInfo* getCertInfo();
};

}  // namespace qw::remote::ZvkSecurity

#endif
