// The session manager's client stubs: one request stream per operation, its in-arguments in
// order, the object result read into a holder (or, for createSession, into a Session stub).
#include "remote/session_manager_stubs.h"

namespace qw::remote::SessionManager {
namespace {

// Makes the log-in, lookup and creation calls of the session manager, each on a stream of its own.
// The operations that return an object share object_call and differ only in the lambda that writes
// their arguments. createSession follows the same steps but fills a Session stub, and ping has no
// result at all. In each, the stream ends exactly once on the paths after settling: through finish
// when an exception is already under way, or through finish_call, which may itself raise.
const ZorAllocSite kManagerSite = {0, "Manager*", "session_manager_stubs", __LINE__};
const ZorAllocSite kSessionSite = {0, "Session*", "session_manager_stubs", __LINE__};
const ZorAllocSite kFactorySite = {0, "Factory*", "session_manager_stubs", __LINE__};

/* One call whose result is an object reference: write the arguments, invoke, read the reference
 * into a fresh holder, settle an undeclared user exception, finish and raise. */
template <class WriteArguments>
ObjectHolder* object_call(ZorObjectRef* target, const char* operation, const char* unknown_text,
                          WriteArguments write_arguments)
{
    ZorStream* s = open_call(target, operation);
    // Null until the holder is made, so the handler can tell whether there is anything to release.
    ObjectHolder* result = nullptr;
    try {
        write_arguments(s);
        s->ops->invoke(s);
        // Made only after invoke returned, so a call that raises there allocates no holder.
        result = ObjectHolder::Make();
        result->Reset(s->ops->read_object(s));
        settle_unknown_user_exception(s, unknown_text);
    } catch (...) {
        if (result)
            result->Release();
        // Plain finish closes the stream without raising from its status, so the exception already
        // in flight is the one that leaves.
        s->ops->finish(s);
        throw;
    }
    try {
        // Kept in a try block of its own: finish_call takes the stream over even when it raises,
        // and inside the first block the handler would finish it again. Only the holder is left to
        // release.
        finish_call(s);
    } catch (...) {
        result->Release();
        throw;
    }
    return result;
}

}  // namespace

Session* Session::Make(ZorObjectRef* reference) { return MakeStub<Session>(&kSessionSite, reference); }

ObjectHolder* Session::create(const char* text)
{
    // Capturing by reference is fine because object_call runs the lambda before it returns. A null
    // text is sent as an empty string.
    return object_call(reference, "create", "SessionManager::Session::create -- unknown user exception '%.100s'",
                       [&](ZorStream* s) { s->ops->write_string(s, text ? text : "", 0); });
}

ObjectHolder* Session::lookup(const char* name)
{
    return object_call(reference, "lookup", "SessionManager::Session::lookup -- unknown user exception '%.100s'",
                       [&](ZorStream* s) { s->ops->write_string(s, name ? name : "", 0); });
}

Manager* Manager::Make(ZorObjectRef* reference) { return MakeStub<Manager>(&kManagerSite, reference); }

Session* Manager::createSession(const char* user_id, const char* password)
{
    ZorStream* s = open_call(reference, "createSession");
    Session* session = nullptr;
    try {
        s->ops->write_string(s, user_id ? user_id : "", 0);
        s->ops->write_string(s, password ? password : "", 0);
        s->ops->invoke(s);
        session = Session::Make();
        // The stub takes the reference directly, without a holder in between; destroying the stub
        // on failure is then the only cleanup of the result.
        session->reference = s->ops->read_object(s);
        settle_unknown_user_exception(
            s, "SessionManager::Manager::createSession -- unknown user exception '%.100s'");
    } catch (...) {
        if (session)
            session->Destroy();
        s->ops->finish(s);
        throw;
    }
    try {
        finish_call(s);
    } catch (...) {
        // The stream is already gone here, so only the stub is destroyed.
        session->Destroy();
        throw;
    }
    return session;
}

void Manager::ping()
{
    ZorStream* s = open_call(reference, "ping");
    s->ops->invoke(s);
    try {
        // Nothing is read after invoke, so the outcome lies in the stream's status alone;
        // returning normally means the server answered.
        settle_unknown_user_exception(s, "SessionManager::Manager::ping -- unknown user exception '%.100s'");
    } catch (...) {
        s->ops->finish(s);
        throw;
    }
    finish_call(s);
}

Factory* Factory::Make(ZorObjectRef* reference) { return MakeStub<Factory>(&kFactorySite, reference); }

ObjectHolder* Factory::create__1(ZorObjectRef* argument)
{
    return object_call(reference, "create__1", "SessionManager::Factory::create__1 -- unknown user exception '%.100s'",
                       [&](ZorStream* s) { s->ops->write_object(s, argument); });
}

ObjectHolder* Factory::create__2(const char* first, const char* second)
{
    return object_call(reference, "create__2", "SessionManager::Factory::create__2 -- unknown user exception '%.100s'",
                       [&](ZorStream* s) {
                           // The order of the writes is the order of the operation's parameters
                           // and must not change.
                           s->ops->write_string(s, first ? first : "", 0);
                           s->ops->write_string(s, second ? second : "", 0);
                       });
}

ObjectHolder* Factory::create()
{
    // The operation has no arguments, so the lambda writes nothing.
    return object_call(reference, "create", "SessionManager::Factory::create -- unknown user exception '%.100s'",
                       [](ZorStream*) {});
}

}  // namespace qw::remote::SessionManager
