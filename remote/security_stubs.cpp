// The security interfaces' client stubs: one request stream per operation, its in-arguments in
// order, the result read (sequences into records of ORB memory, certificates into empty stubs),
// then the user exceptions the operation declares compared by repository id, byte for byte.
#include "remote/security_stubs.h"

#include <string.h>

#include <initializer_list>
#include <string>

namespace qw::remote::ZvkSecurity {
namespace {

// Turns each certificate or session operation into one round trip on an ORB stream. A Call opens
// the stream, the operation writes its arguments and invokes, a read function takes the result,
// and settle then decides whether that result is returned or an exception leaves. The result is
// read before the outcome is checked, so settle_with is given a matching drop function that frees
// it when settle raises. Sequence records are built so that release_sequence can free them at any
// stage of filling. Operations without arguments go through simple; the others spell out the same
// steps around their writes.
const ZorAllocSite kSessionInfoSite = {0, "SSLSessionInfo*", "security_stubs", __LINE__};
const ZorAllocSite kCertificateSite = {0, "X509Certificate*", "security_stubs", __LINE__};
const ZorAllocSite kOctetSeqSite = {0, "OctetSeq*", "security_stubs", __LINE__};
const ZorAllocSite kOctetsSite = {0, "CORBA::Octet*", "security_stubs", __LINE__};
const ZorAllocSite kBooleanSeqSite = {0, "BooleanSeq*", "security_stubs", __LINE__};
const ZorAllocSite kBooleansSite = {0, "CORBA::Boolean*", "security_stubs", __LINE__};
const ZorAllocSite kStringSeqSite = {0, "StringSeq*", "security_stubs", __LINE__};
const ZorAllocSite kChainSite = {0, "X509CertificateChain*", "security_stubs", __LINE__};
const ZorAllocSite kChainItemsSite = {0, "X509Certificate_ptr*", "security_stubs", __LINE__};
const ZorAllocSite kCertInfoSite = {0, "CertInfo*", "security_stubs", __LINE__};

constexpr char kSessionInfo[] = "SSLSessionInfo";
constexpr char kCertificate[] = "X509Certificate";

/* A declared user exception: its repository id and how it is raised. */
struct Declared {
    // Compared in full with the id read from the stream, so it has to match the server's spelling
    // exactly.
    const char* id;
    // Must throw and not return: settle has already given up its stream when it calls this, and
    // its loop would otherwise go on with a null s.
    void (*raise)(const char* message);
};
// Makes one constant for each exception in the list. NoCertificateException, for example, gives
// kNoCertificateException with the id "IDL:ZvkSecurity/NoCertificateException:1.0" and a
// captureless lambda, which converts to the plain function pointer in Declared.
#define QW_ZVK_DECLARED(name)                                                                                     \
    const Declared k##name = {"IDL:ZvkSecurity/" #name ":1.0", [](const char* m) { throw name(m); }};
QW_ZVK_USER_EXCEPTIONS(QW_ZVK_DECLARED)
#undef QW_ZVK_DECLARED

void free_library(void* block)
{
    // Callers pass null freely, for empty slots and for reads that gave nothing, so the test is
    // made once here.
    if (block)
        orb_entries()->ZorMemory__free(block, 1);
}

/* One operation's stream: finished on every path. */
class Call {
public:
    // Only the two name pointers are kept, not copies, so they must outlive the call; the
    // operations here pass literals and constants.
    Call(ZorObjectRef* target, const char* interface_name, const char* operation)
        : s(open_call(target, operation)), interface_(interface_name), operation_(operation)
    {
    }
    // A copy would hold the same stream, and both destructors would finish it.
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call()
    {
        // settle sets s to null before it hands the stream to finish_call, so this runs only when
        // an exception left the operation before that point.
        if (s)
            s->ops->finish(s);
    }
    void invoke() { s->ops->invoke(s); }
    /* After the result was read: a declared user exception is raised with its message, an
     * undeclared one is logged and becomes UNKNOWN; then the stream's status raises. */
    void settle(std::initializer_list<Declared> declared)
    {
        if (s->status == ZOR_USER_EXCEPTION) {
            // The id and the message follow on the same stream, and a nonzero status marks a
            // failed read elsewhere in this code, so the status is cleared before they are read.
            s->status = 0;
            char* id = nullptr;
            unsigned long length = 0;
            s->ops->read_string(s, &id, &length);
            // A missing id becomes an empty text, which equals none of the declared ids and so
            // ends in the log as an unknown exception.
            const std::string text = id ? id : "";
            free_library(id);
            for (const Declared& d : declared) {
                if (text != d.id)
                    continue;
                char* message = nullptr;
                s->ops->read_string(s, &message, &length);
                // The message is copied so that the ORB block can be freed now; the copy lives
                // until the exception object has made its own duplicate.
                const std::string copy = message ? message : "";
                free_library(message);
                ZorStream* done = s;
                // Cleared before finish_call because that call may raise; the destructor then
                // finds null and does not finish the stream a second time.
                s = nullptr;
                finish_call(done);
                d.raise(copy.c_str());
            }
            // Only the interface and operation names are joined into the format. The id from the
            // server is passed as an argument, and %.100s cuts it to its first 100 characters.
            const std::string format = "ZvkSecurity::" + std::string(interface_) + "::" + operation_ +
                                       " -- unknown user exception '%.100s'";
            orb_entries()->ZorORB_log(format.c_str(), text.c_str());
            // finish_call turns this status into the exception, so an undeclared user exception
            // leaves through the same path as a system failure.
            s->status = ZOR_UNKNOWN;
        }
        ZorStream* done = s;
        s = nullptr;
        finish_call(done);
    }

    ZorStream* s;

private:
    const char* interface_;
    const char* operation_;
};

/* Releases a result when the operation raises after reading it. */
template <class T, class Release>
T settle_with(Call& c, T result, Release release, std::initializer_list<Declared> declared = {})
{
    try {
        // By now the result is complete and held only by this function, so whatever settle raises,
        // the release below is the one chance to free it. On success ownership passes to the
        // caller.
        c.settle(declared);
    } catch (...) {
        release(result);
        throw;
    }
    return result;
}

char* read_string(Call& c)
{
    // Stays null when the read delivers nothing; the drop functions accept that. The text is ORB
    // memory that the caller of the operation frees.
    char* text = nullptr;
    unsigned long length = 0;
    c.s->ops->read_string(c.s, &text, &length);
    return text;
}

ZorSequence* new_record(const ZorAllocSite* site)
{
    // The fields are written without a null test, so this relies on orb_alloc raising when memory
    // runs out.
    auto* record = static_cast<ZorSequence*>(orb_alloc(site, sizeof(ZorSequence)));
    *record = {nullptr, 0, 0, 0};
    return record;
}

/* OctetSeq and Digest: the bytes as the library read them. */
ZorSequence* read_octets(Call& c)
{
    ZorSequence* record = new_record(&kOctetSeqSite);
    try {
        // A one-byte buffer is set up first, so that a failed or empty read still returns a record
        // with a real buffer, length 0 and maximum 1.
        record->buffer = orb_alloc(&kOctetsSite, 1);
    } catch (...) {
        // Only the record exists at this point, as the buffer's allocation is what failed.
        free_library(record);
        throw;
    }
    record->maximum = 1;
    record->release = 1;
    void* data = nullptr;
    unsigned long length = 0;
    c.s->ops->read_binary(c.s, &data, &length);
    // The library's block replaces the placeholder without copying the bytes. On a bad status the
    // block is freed instead and the record stays empty.
    if (c.s->status == 0 && data) {
        free_library(record->buffer);
        record->buffer = data;
        record->length = length;
        // The capacity is the size of the whole block, which can be larger than the number of
        // bytes read.
        record->maximum = orb_entries()->ZorMemory_size(data);
    } else {
        free_library(data);
    }
    return record;
}

/* BooleanSeq, StringSeq and X509CertificateChain: the length, then each element. */
ZorSequence* read_elements(Call& c, SequenceKind kind)
{
    // The sites only label the allocations by kind, one for the record and one for its buffer; the
    // handling of the elements depends on kind and size.
    const ZorAllocSite* site = kind == SequenceKind::booleans  ? &kBooleanSeqSite
                               : kind == SequenceKind::strings ? &kStringSeqSite
                                                               : &kChainSite;
    const ZorAllocSite* items = kind == SequenceKind::booleans  ? &kBooleansSite
                                : kind == SequenceKind::strings ? &kStringSeqSite
                                                                : &kChainItemsSite;
    // Booleans take one byte each; strings and certificates are stored as pointers.
    const unsigned long size = kind == SequenceKind::booleans ? 1 : sizeof(void*);
    ZorSequence* record = new_record(site);
    try {
        record->buffer = orb_alloc(items, size);
        // Zeroed because release_sequence walks the slots of the block and frees each one that is
        // not null, including those that were never filled.
        memset(record->buffer, 0, size);
        record->maximum = 1;
        record->release = 1;
        const unsigned long n = c.s->ops->read_ulong(c.s);
        // The length is still 0 and the maximum 1, so the buffer grows only for two or more
        // elements. Three strings with 4-byte pointers need 12 bytes; a count of 0 or 1 keeps the
        // first buffer.
        if (c.s->status == 0 && n > record->length && n > record->maximum) {
            // The new block is allocated before the old one is freed. If the allocation raises,
            // the record still owns a valid buffer for the cleanup below.
            void* grown = orb_alloc(items, n * size);
            memset(grown, 0, n * size);
            free_library(record->buffer);
            record->buffer = grown;
            record->maximum = n;
        }
        // Set before the elements are read, since the loop runs up to it. If the count could not
        // be read, the length stays 0 and the loop does nothing.
        if (c.s->status == 0)
            record->length = n > record->maximum ? record->maximum : n;
        // Stops at the first element that fails. The slots after it stay null, and settle raises
        // the stream's status later, which drops the record.
        for (unsigned long i = 0; i < record->length && c.s->status == 0; ++i) {
            if (kind == SequenceKind::booleans) {
                static_cast<unsigned char*>(record->buffer)[i] = c.s->ops->read_boolean(c.s);
            } else if (kind == SequenceKind::strings) {
                unsigned long length = 0;
                // The text is read straight into its slot, so the sequence owns it from then on.
                c.s->ops->read_string(c.s, &static_cast<char**>(record->buffer)[i], &length);
            } else {
                X509Certificate* stub = X509Certificate::Make();
                // Stored before the reference is read, so that an exception from read_object finds
                // the stub in its slot and the cleanup destroys it.
                static_cast<X509Certificate**>(record->buffer)[i] = stub;
                stub->reference = c.s->ops->read_object(c.s);
            }
        }
    } catch (...) {
        // Valid at every stage: if the first buffer could not be allocated, buffer is null and
        // release is 0, and only the record is freed.
        release_sequence(record, kind);
        throw;
    }
    return record;
}

X509Certificate* read_certificate(Call& c)
{
    // Starts as an empty stub that then receives the reference, in the same way as the elements of
    // a chain.
    X509Certificate* stub = X509Certificate::Make();
    stub->reference = c.s->ops->read_object(c.s);
    return stub;
}

void drop_text(char* text) { free_library(text); }
// settle_with calls its release function with the result alone, so these small functions fix the
// kind that release_sequence needs.
void drop_octets(ZorSequence* s) { release_sequence(s, SequenceKind::octets); }
void drop_booleans(ZorSequence* s) { release_sequence(s, SequenceKind::booleans); }
void drop_strings(ZorSequence* s) { release_sequence(s, SequenceKind::strings); }
void drop_chain(ZorSequence* s) { release_sequence(s, SequenceKind::certificates); }
void drop_certificate(X509Certificate* stub)
{
    if (stub)
        stub->Destroy();
}
// For results returned by value, such as numbers and booleans, which own no memory.
template <class T>
void drop_nothing(T)
{
}

/* The operations with no in-arguments and a result of one kind. */
template <class Read, class Drop>
auto simple(ZorObjectRef* target, const char* interface_name, const char* operation, Read read, Drop drop,
            std::initializer_list<Declared> declared = {})
{
    Call c(target, interface_name, operation);
    c.invoke();
    // read(c) is an argument, so the result is read in full before settle_with starts to settle.
    // The stream is finished inside settle, ahead of the destructor of c.
    return settle_with(c, read(c), drop, declared);
}

}  // namespace

// The message is duplicated into ORB memory, with null taken as an empty text. The id is kept as a
// pointer only and must have static lifetime, as the literals of the exception classes have.
SecurityException::SecurityException(const char* name, const char* id, const char* message)
    : CORBA::UserException(name), id_(id), message_(orb_entries()->ZorString_dup(message ? message : ""))
{
}

// Copying needs a duplicate of its own because each destructor frees its message; a shared pointer
// would be freed twice when an exception is caught by value.
SecurityException::SecurityException(const SecurityException& other)
    : CORBA::UserException(other), id_(other.id_), message_(orb_entries()->ZorString_dup(other.message()))
{
}

SecurityException::~SecurityException()
{
    // A destructor is noexcept by default, so an exception escaping from the free would end the
    // process, and this one often runs during exception handling.
    try {
        free_library(message_);
    } catch (...) {
    }
}

void release_sequence(ZorSequence* sequence, SequenceKind kind)
{
    if (!sequence)
        return;
    // When release is 0 the buffer belongs to someone else: neither it nor its elements are
    // touched, and only the record is freed.
    if (sequence->release && sequence->buffer) {
        // Counts slots from the size of the memory block, not from length, so elements beyond a
        // shortened length are freed too. The 4 is the pointer size: a block of 12 bytes has 3
        // slots. Empty slots are null and are skipped.
        const unsigned long slots = orb_entries()->ZorMemory_size(sequence->buffer) / 4;
        if (kind == SequenceKind::strings)
            for (unsigned long i = 0; i < slots; ++i)
                free_library(static_cast<char**>(sequence->buffer)[i]);
        if (kind == SequenceKind::certificates)
            for (unsigned long i = 0; i < slots; ++i)
                drop_certificate(static_cast<X509Certificate**>(sequence->buffer)[i]);
        free_library(sequence->buffer);
    }
    free_library(sequence);
}

void release_cert_info(CertInfo* info)
{
    if (!info)
        return;
    // Covers indexes 27 down to 0, the 28 texts of the record. Texts that were never read are
    // null, which free_library accepts.
    for (int i = 27; i >= 0; --i)
        free_library(info->texts[i]);
    free_library(info);
}

// ---- SSLSessionInfo

SSLSessionInfo* SSLSessionInfo::Make(ZorObjectRef* reference)
{
    return MakeStub<SSLSessionInfo>(&kSessionInfoSite, reference);
}

X509Certificate* SSLSessionInfo::getCertificate()
{
    return simple(reference, kSessionInfo, "getCertificate", read_certificate, drop_certificate,
                  {kNoCertificateException});
}

ZorSequence* SSLSessionInfo::getCertificateChain()
{
    // The lambda fixes the element kind, because simple calls its reader with the Call alone.
    return simple(reference, kSessionInfo, "getCertificateChain",
                  [](Call& c) { return read_elements(c, SequenceKind::certificates); }, drop_chain,
                  {kNoCertificateException});
}

X509Certificate* SSLSessionInfo::getPeerCertificate()
{
    return simple(reference, kSessionInfo, "getPeerCertificate", read_certificate, drop_certificate,
                  {kNoCertificateException});
}

ZorSequence* SSLSessionInfo::getPeerCertificateChain()
{
    return simple(reference, kSessionInfo, "getPeerCertificateChain",
                  [](Call& c) { return read_elements(c, SequenceKind::certificates); }, drop_chain,
                  {kNoCertificateException});
}

char* SSLSessionInfo::getProperty(const char* name)
{
    Call c(reference, kSessionInfo, "getProperty");
    // Arguments go into the stream before invoke. A null name is sent as an empty string.
    c.s->ops->write_string(c.s, name ? name : "", 0);
    c.invoke();
    return settle_with(c, read_string(c), drop_text, {kInvalidPropertyException});
}

// ---- X509Certificate

X509Certificate* X509Certificate::Make(ZorObjectRef* reference)
{
    return MakeStub<X509Certificate>(&kCertificateSite, reference);
}

void X509Certificate::setCertificateData(const ZorSequence* data)
{
    Call c(reference, kCertificate, "setCertificateData");
    // Null data is sent as a null buffer with length 0; the caller keeps ownership of the record.
    c.s->ops->write_binary(c.s, data ? data->buffer : nullptr, data ? data->length : 0);
    c.invoke();
    // There is no result to read or drop, so settle is called directly; returning normally means
    // that the server accepted the data.
    c.settle({kCertificateParsingException, kCertificateEncodingException});
}

void X509Certificate::setCertificate(ZorObjectRef* certificate)
{
    Call c(reference, kCertificate, "setCertificate");
    c.s->ops->write_object(c.s, certificate);
    c.invoke();
    c.settle({kCertificateParsingException, kCertificateEncodingException});
}

void X509Certificate::checkCurrentValidity()
{
    Call c(reference, kCertificate, "checkCurrentValidity");
    c.invoke();
    c.settle({kCertificateExpiredException, kCertificateNotYetValidException});
}

void X509Certificate::checkValidity(const long long* date)
{
    // A null date is sent as 0. The value is copied to a local because write_longlong takes an
    // address.
    const long long value = date ? *date : 0;
    Call c(reference, kCertificate, "checkValidity");
    c.s->ops->write_longlong(c.s, &value);
    c.invoke();
    c.settle({kCertificateExpiredException, kCertificateNotYetValidException});
}

namespace {
// These give the stream's scalar reads and the two sequence kinds the one-argument form that
// simple expects.
long read_long(Call& c) { return c.s->ops->read_long(c.s); }
long long read_date(Call& c) { return c.s->ops->read_longlong(c.s); }
unsigned char read_boolean(Call& c) { return c.s->ops->read_boolean(c.s); }
ZorSequence* read_booleans(Call& c) { return read_elements(c, SequenceKind::booleans); }
ZorSequence* read_strings(Call& c) { return read_elements(c, SequenceKind::strings); }
}  // namespace

long X509Certificate::getVersion()
{
    return simple(reference, kCertificate, "getVersion", read_long, drop_nothing<long>);
}
ZorSequence* X509Certificate::getSerialNumber()
{
    return simple(reference, kCertificate, "getSerialNumber", read_octets, drop_octets);
}
char* X509Certificate::getIssuerDN()
{
    return simple(reference, kCertificate, "getIssuerDN", read_string, drop_text);
}
char* X509Certificate::getSubjectDN()
{
    return simple(reference, kCertificate, "getSubjectDN", read_string, drop_text);
}
long long X509Certificate::getNotBefore()
{
    return simple(reference, kCertificate, "getNotBefore", read_date, drop_nothing<long long>);
}
long long X509Certificate::getNotAfter()
{
    return simple(reference, kCertificate, "getNotAfter", read_date, drop_nothing<long long>);
}
ZorSequence* X509Certificate::getTBSCertificate()
{
    return simple(reference, kCertificate, "getTBSCertificate", read_octets, drop_octets,
                  {kCertificateEncodingException});
}
ZorSequence* X509Certificate::getSignature()
{
    return simple(reference, kCertificate, "getSignature", read_octets, drop_octets);
}
char* X509Certificate::getSigAlgName()
{
    return simple(reference, kCertificate, "getSigAlgName", read_string, drop_text);
}
char* X509Certificate::getSigAlgOID()
{
    return simple(reference, kCertificate, "getSigAlgOID", read_string, drop_text);
}
ZorSequence* X509Certificate::getSigAlgParams()
{
    return simple(reference, kCertificate, "getSigAlgParams", read_octets, drop_octets);
}
ZorSequence* X509Certificate::getIssuerUniqueID()
{
    return simple(reference, kCertificate, "getIssuerUniqueID", read_octets, drop_octets);
}
ZorSequence* X509Certificate::getSubjectUniqueID()
{
    return simple(reference, kCertificate, "getSubjectUniqueID", read_octets, drop_octets);
}
ZorSequence* X509Certificate::getKeyUsage()
{
    return simple(reference, kCertificate, "getKeyUsage", read_booleans, drop_booleans);
}
long X509Certificate::getBasicConstraints()
{
    return simple(reference, kCertificate, "getBasicConstraints", read_long, drop_nothing<long>);
}

unsigned char X509Certificate::equals(ZorObjectRef* other)
{
    Call c(reference, kCertificate, "equals");
    c.s->ops->write_object(c.s, other);
    c.invoke();
    // With an argument to write, simple does not fit, so its steps are written out here; a boolean
    // needs no release.
    return settle_with(c, read_boolean(c), drop_nothing<unsigned char>);
}

long X509Certificate::hashCode()
{
    return simple(reference, kCertificate, "hashCode", read_long, drop_nothing<long>);
}
ZorSequence* X509Certificate::getEncoded()
{
    return simple(reference, kCertificate, "getEncoded", read_octets, drop_octets,
                  {kCertificateEncodingException});
}

void X509Certificate::verify(ZorObjectRef* key)
{
    Call c(reference, kCertificate, "verify");
    c.s->ops->write_object(c.s, key);
    c.invoke();
    // Any id outside these six is logged and raised as UNKNOWN, so a new exception in the
    // interface has to be added here as well.
    c.settle({kCertificateExpiredException, kCertificateNotYetValidException, kCertificateEncodingException,
              kNoSuchAlgorithmException, kInvalidKeyException, kSignatureException});
}

char* X509Certificate::toString() { return simple(reference, kCertificate, "toString", read_string, drop_text); }
ZorSequence* X509Certificate::getMD5Digest()
{
    return simple(reference, kCertificate, "getMD5Digest", read_octets, drop_octets);
}
ZorSequence* X509Certificate::getSHA1Digest()
{
    return simple(reference, kCertificate, "getSHA1Digest", read_octets, drop_octets);
}
ZorSequence* X509Certificate::getModulus()
{
    return simple(reference, kCertificate, "getModulus", read_octets, drop_octets);
}
ZorSequence* X509Certificate::getPublicExponent()
{
    return simple(reference, kCertificate, "getPublicExponent", read_octets, drop_octets);
}
ZorSequence* X509Certificate::getCriticalExtensionOIDs()
{
    return simple(reference, kCertificate, "getCriticalExtensionOIDs", read_strings, drop_strings,
                  {kNoExtensionException});
}
ZorSequence* X509Certificate::getNonCriticalExtensionOIDs()
{
    return simple(reference, kCertificate, "getNonCriticalExtensionOIDs", read_strings, drop_strings,
                  {kNoExtensionException});
}

ZorSequence* X509Certificate::getExtensionValue(const char* oid)
{
    Call c(reference, kCertificate, "getExtensionValue");
    c.s->ops->write_string(c.s, oid ? oid : "", 0);
    c.invoke();
    // An oid that is not present is reported by an exception of its own, distinct from the
    // NoExtensionException that the two list operations declare.
    return settle_with(c, read_octets(c), drop_octets, {kNoSuchExtensionException});
}

unsigned char X509Certificate::hasUnsupportedCriticalExtension()
{
    return simple(reference, kCertificate, "hasUnsupportedCriticalExtension", read_boolean,
                  drop_nothing<unsigned char>);
}

CertInfo* X509Certificate::getCertInfo()
{
    Call c(reference, kCertificate, "getCertInfo");
    c.invoke();
    // Allocated after the call has been made. If this raises, the destructor of c still finishes
    // the stream.
    auto* info = static_cast<CertInfo*>(orb_alloc(&kCertInfoSite, sizeof(CertInfo)));
    // All texts start as null, so the record can be released even when the reads stop halfway.
    memset(info, 0, sizeof *info);
    // The texts arrive in array order. After the first failed read the rest are skipped and stay
    // null, and settle_with then releases the record as the status raises.
    for (char*& text : info->texts)
        if (c.s->status == 0)
            text = read_string(c);
    return settle_with(c, info, release_cert_info);
}

}  // namespace qw::remote::ZvkSecurity
