/* The client side of the ORB client library as C++ sees it: the CORBA exceptions that its
 * completion codes become, the holders of ORBs and object references in ORB memory, the shared
 * base of the IDL client stubs, and the steps every stub operation shares (open a request stream,
 * finish it and raise its status). Every libzorc call goes through the process's entry table
 * (remote/orb_entries.h), bound statically unless a serving-side marshaller bound it by name. */
#ifndef QW_REMOTE_CORBA_H
#define QW_REMOTE_CORBA_H

#include <new>
#include "remote/orb_entries.h"

namespace qw::remote {

/* The process's entry table (made with static binding on first use); throws CORBA::INITIALIZE
 * when it cannot be made. */
ZOR_ORB_TABLE* orb_entries();

namespace CORBA {

/* The system exceptions by completion code, written once. */
#define QW_CORBA_SYSTEM_EXCEPTIONS(X)                                                                   \
    X(2, BAD_CONTEXT) X(3, BAD_INV_ORDER) X(4, BAD_PARAM) X(5, BAD_OPERATION) X(6, BAD_TYPECODE)      \
    X(7, COMM_FAILURE) X(8, DATA_CONVERSION) X(9, FREE_MEM) X(10, IMP_LIMIT) X(11, INTERNAL)          \
    X(12, INTF_REPOS) X(13, INV_FLAG) X(14, INV_IDENT) X(15, INV_OBJREF) X(16, INVALID_TRANSACTION)  \
    X(17, INITIALIZE) X(18, MARSHAL) X(19, NO_IMPLEMENT) X(20, NO_MEMORY) X(21, NO_RESOURCES)         \
    X(22, NO_RESPONSE) X(23, NO_PERMISSION) X(24, OBJ_ADAPTER) X(25, OBJECT_NOT_EXIST)                \
    X(26, PERSIST_STORE) X(27, TRANSACTION_REQUIRED) X(28, TRANSACTION_ROLLEDBACK) X(29, TRANSIENT)  \
    X(30, UNKNOWN)

class Exception {
public:
    virtual ~Exception() = default;
    /* "CORBA::" and the exception's name, or a user exception's name. */
    virtual const char* name() const = 0;
};

class SystemException : public Exception {
public:
    SystemException(const char* name, long code) : name_(name), code_(code) {}
    const char* name() const override { return name_; }
    long code() const { return code_; }
    long minor() const { return minor_; }
    /* 1: COMPLETED_NO. */
    long completed() const { return completed_; }

private:
    const char* name_;
    long code_;
    long minor_ = 0;
    long completed_ = 1;
};

#define QW_CORBA_DECLARE(code, id)                                     \
    class id : public SystemException {                                \
    public:                                                            \
        id() : SystemException("CORBA::" #id, code) {}                 \
    };
QW_CORBA_SYSTEM_EXCEPTIONS(QW_CORBA_DECLARE)
#undef QW_CORBA_DECLARE

class UserException : public Exception {
public:
    explicit UserException(const char* name) : name_(name) {}
    const char* name() const override { return name_; }
    long flag() const { return 1; }

private:
    const char* name_;
};

/* Raises the system exception of a completion code: 0 raises nothing; 1 and every code above 29
 * raise UNKNOWN. */
void raise_code(long code);
/* The exception's name text for a code ("CORBA::BAD_PARAM"; "CORBA::UNKNOWN" for 1 and above 29;
 * null for 0). */
const char* system_exception_name(long code);

}  // namespace CORBA

/* ORB memory for an object of the site's type; raises CORBA::NO_MEMORY when there is none. */
void* orb_alloc(const ZorAllocSite* site, unsigned long size);

/* Objects of ORB memory that are released through their first virtual operation. */
class OrbObject {
public:
    virtual void Release() = 0;

protected:
    ~OrbObject() = default;
};

/* An object reference holder (site "Object*"): releasing it deletes the reference. */
class ObjectHolder : public OrbObject {
public:
    /* A holder that takes ownership of reference (which may be null); raises NO_MEMORY. */
    static ObjectHolder* Make(ZorObjectRef* reference = nullptr);
    void Release() override;
    /* Deletes the held reference and takes the new one. */
    void Reset(ZorObjectRef* reference);
    /* Hands the reference out and forgets it. */
    ZorObjectRef* Take();
    ZorObjectRef* reference = nullptr;

private:
    ObjectHolder() = default;
};

/* An ORB holder: 12 bytes of ORB memory (its table, a word and the ORB handle). */
class OrbHolder : public OrbObject {
public:
    /* MakeOrb: an ORB made by new_ZorORB with the arguments; a non-zero completion code raises its
     * system exception (the code is also stored through code), a failed allocation NO_MEMORY. */
    static OrbHolder* Make(long* code, int* argc, char** argv);
    void Release() override;
    long word = 0;
    ZorORB* orb = nullptr;

private:
    OrbHolder() = default;
};
static_assert(sizeof(OrbHolder) == 12, "the ORB holder's layout");

/* The shared base of the IDL client stubs: the target reference, and Destroy, which deletes the
 * reference and frees the stub's ORB memory. */
class StubBase {
public:
    virtual void Destroy();
    ZorObjectRef* reference = nullptr;

protected:
    virtual ~StubBase() = default;
    void* memory_ = nullptr;
    template <class Stub>
    static Stub* MakeStub(const ZorAllocSite* site, ZorObjectRef* reference)
    {
        void* memory = orb_alloc(site, sizeof(Stub));
        Stub* stub = new (memory) Stub();
        stub->memory_ = memory;
        stub->reference = reference;
        return stub;
    }
};

/* A request stream on target for operation (oneway 0): the code raises at once. */
ZorStream* open_call(ZorObjectRef* target, const char* operation);
/* After the invoke and the reading of the result: a pending user exception, which the operation
 * does not declare, has its repository id read and logged with unknown_text (a format with one
 * %.100s) and becomes UNKNOWN (status 30). */
void settle_unknown_user_exception(ZorStream* stream, const char* unknown_text);
/* FinishCall: takes the stream's status, finishes the stream and raises the status. */
void finish_call(ZorStream* stream);

}  // namespace qw::remote

#endif
