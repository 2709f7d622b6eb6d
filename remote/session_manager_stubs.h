/* Client stubs of the application server's session manager (the IDL module SessionManager):
 * Manager (log-in), Session (name lookup) and Factory (component creation). Each operation writes
 * its arguments into a request stream of the ORB client library, invokes it and reads the result;
 * every failure leaves as a CORBA system exception (remote/corba.h), NO_MEMORY included. None of
 * the operations declares a user exception: one that arrives is logged and raised as UNKNOWN. */
#ifndef QW_REMOTE_SESSION_MANAGER_STUBS_H
#define QW_REMOTE_SESSION_MANAGER_STUBS_H

#include "remote/corba.h"

namespace qw::remote::SessionManager {

/* The repository ids the connection driver narrows to. */
inline constexpr const char kManagerId[] = "IDL:SessionManager/Manager:1.0";
inline constexpr const char kFactoryId[] = "IDL:SessionManager/Factory:1.0";
inline constexpr const char kSessionId[] = "IDL:SessionManager/Session:1.0";

class Session : public virtual StubBase {
public:
    /* An empty stub, or one around reference (whose ownership it takes); raises NO_MEMORY. */
    static Session* Make(ZorObjectRef* reference = nullptr);
    virtual ObjectHolder* create(const char* text);
    virtual ObjectHolder* lookup(const char* name);
};

class Manager : public virtual StubBase {
public:
    static Manager* Make(ZorObjectRef* reference = nullptr);
    /* The logged-in session's stub (its reference may be null when the server gave none). */
    virtual Session* createSession(const char* user_id, const char* password);
    virtual void ping();
};

class Factory : public virtual StubBase {
public:
    static Factory* Make(ZorObjectRef* reference = nullptr);
    virtual ObjectHolder* create__1(ZorObjectRef* reference);
    virtual ObjectHolder* create__2(const char* first, const char* second);
    virtual ObjectHolder* create();
};

}  // namespace qw::remote::SessionManager

#endif
