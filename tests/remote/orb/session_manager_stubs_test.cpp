// The session manager's stubs against a servant that plays the server: log-in, lookup and the
// factory's creation with the arguments and operation names on the wire, an undeclared user
// exception logged and raised as UNKNOWN, a system exception raised as its own class, memory
// running out, and no reference or block left behind.
#include <gtest/gtest.h>

#include <string>

#include "remote/session_manager_stubs.h"
#include "standins/orb/orb_standin.h"

namespace {

using namespace qw::remote;

// Side 1 of the dump holds the arguments that arrived. Calling this before any read_string is
// harmless: the reads in serve still find every argument afterwards, as the expected answers show.
std::string received(ZorStream* s)
{
    char text[1024];
    ZorTest_Dump(s, 1, text, sizeof text);
    return text;
}

// The server: "manager" logs in (the session's key names the user), "session:<user>" looks names
// up into "home:<name>", a home answers Factory::create with "component:<name>".
struct Server {
    std::string requests;
    // Tested before status, so it wins when both are set.
    bool user_exception = false;
    // Zero means a normal answer; any other value is copied into the stream as the reply's status,
    // and nothing is written after it.
    long status = 0;
};

// One function plays every object. It records the call first, then fails or answers by operation
// name alone, so the target's key has no influence on the reply.
void serve(void* context, const char* operation, ZorStream* s)
{
    auto* server = static_cast<Server*>(context);
    // Calls are appended with a trailing space, so one comparison covers their order, number and
    // arguments, as in "ping() lookup(string 'x') ".
    server->requests += std::string(operation) + "(" + received(s) + ") ";
    const ZorStreamOps* o = s->ops;
    if (server->user_exception) {
        // An exception reply is the begin call, the exception's id and the status; the return
        // keeps a result object from being written behind it.
        o->begin_user_exception(s);
        o->write_string(s, "IDL:SessionManager/Denied:1.0", 0);
        s->status = ZOR_USER_EXCEPTION;
        return;
    }
    if (server->status) {
        s->status = server->status;
        return;
    }
    std::string op = operation;
    std::string answer;
    char* text = nullptr;
    unsigned long length = 0;
    if (op == "createSession") {
        o->read_string(s, &text, &length);
        // read_string may leave no text, and a std::string cannot be built from a null pointer.
        answer = std::string("session:") + (text ? text : "");
        // The block that read_string hands out belongs to the reader. The text has been copied
        // into answer by now, and a block kept here would show in TearDown's count.
        ZorMemory__free(text, 1);
        // The second argument is read and dropped: the answer depends on the user name alone.
        o->read_string(s, &text, &length);
        ZorMemory__free(text, 1);
    } else if (op == "lookup") {
        o->read_string(s, &text, &length);
        answer = std::string("home:") + (text ? text : "");
        ZorMemory__free(text, 1);
    } else if (op == "create") {
        answer = "component";
    }
    // Everything but ping returns an object. A name not handled above, such as create__1, leaves
    // answer empty, so a null reference goes out and the stub still gets a complete reply.
    if (op != "ping") {
        long code = 0;
        ZorObjectRef* r = answer.empty() ? nullptr : new_ZorObjectRef(&code, answer.c_str());
        o->write_object(s, r);
        // Writing the object does not take over the servant's own reference, so it is given up
        // here; otherwise the live count would grow by one per call.
        delete_ZorObjectRef(r);
    }
}

class SessionManagerStubs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZorTest_Reset();
        const char* ids = "IDL:SessionManager/Manager:1.0;IDL:SessionManager/Session:1.0;"
                          "IDL:SessionManager/Factory:1.0";
        // "home:bank/Account" is what serve answers to a lookup of "bank/Account", so the
        // looked-up object has a servant as well. All three keys share one Server and so one list
        // of requests.
        for (const char* key : {"manager", "session:ann", "home:bank/Account"})
            ZorTest_Activate(key, ids, serve, &server_);
        // Counted after the activations, so that what these hold is part of the baseline and not
        // taken for a leak.
        blocks_ = ZorTest_Live(0);
        references_ = ZorTest_Live(2);
    }
    // Runs after the test's body, which must have released its proxies, holders and references by
    // then. Blocks and references are compared with the baseline, streams with zero, since none is
    // open between calls.
    void TearDown() override
    {
        EXPECT_EQ(ZorTest_Live(0), blocks_) << "blocks of ORB memory left";
        EXPECT_EQ(ZorTest_Live(1), 0) << "streams left";
        EXPECT_EQ(ZorTest_Live(2), references_) << "references left";
        ZorTest_Reset();
    }
    // Gives a new reference that the caller owns. Passing it to a proxy's Make hands it over, and
    // the proxy's Destroy drops it; passed as an operation's argument it stays with the caller.
    ZorObjectRef* ref(const char* key)
    {
        long code = 0;
        return new_ZorObjectRef(&code, key);
    }
    std::string log()
    {
        char text[1024];
        ZorTest_Log(text, sizeof text);
        return text;
    }
    Server server_;
    long blocks_ = 0;
    long references_ = 0;
};

TEST_F(SessionManagerStubs, LogInLookUpAndCreateAComponent)
{
    SessionManager::Manager* manager = SessionManager::Manager::Make(ref("manager"));
    SessionManager::Session* session = manager->createSession("ann", "secret");
    ASSERT_NE(session->reference, nullptr);
    EXPECT_STREQ(ZorObjectRef_str(session->reference), "session:ann");
    manager->ping();
    // The session holds a reference of its own, so it outlives the manager that made it.
    manager->Destroy();

    ObjectHolder* home = session->lookup("bank/Account");
    ASSERT_NE(home->reference, nullptr);
    long code = -1;
    // Narrowing gives a further reference, which the factory takes over. The one in home stays
    // there, which is why both Destroy and Release are called at the end.
    SessionManager::Factory* factory =
        SessionManager::Factory::Make(ZorObjectRef_narrow(&code, home->reference, SessionManager::kFactoryId));
    ASSERT_NE(factory->reference, nullptr);
    ObjectHolder* component = factory->create();
    EXPECT_STREQ(ZorObjectRef_str(component->reference), "component");
    // The narrowing does not appear in the list: the servant sees just the four operations.
    EXPECT_EQ(server_.requests, "createSession(string 'ann'; string 'secret') ping() "
                                "lookup(string 'bank/Account') create() ");
    component->Release();
    factory->Destroy();
    home->Release();
    session->Destroy();
}

TEST_F(SessionManagerStubs, TheOtherOperationsSendTheirArgumentsInOrder)
{
    SessionManager::Factory* factory = SessionManager::Factory::Make(ref("home:bank/Account"));
    ZorObjectRef* argument = ref("session:ann");
    // The overloads have wire names of their own. serve answers them with a null reference, yet
    // the stub still returns a holder that has to be released.
    factory->create__1(argument)->Release();
    factory->create__2("a", "b")->Release();
    // The call left the argument with its owner, so it is deleted here.
    delete_ZorObjectRef(argument);
    SessionManager::Session* session = SessionManager::Session::Make(ref("session:ann"));
    session->create("x")->Release();
    EXPECT_EQ(server_.requests, "create__1(object session:ann) create__2(string 'a'; string 'b') create(string 'x') ");
    session->Destroy();
    factory->Destroy();
}

TEST_F(SessionManagerStubs, AnUndeclaredUserExceptionIsLoggedAndRaisedAsUnknown)
{
    server_.user_exception = true;
    SessionManager::Session* session = SessionManager::Session::Make(ref("session:ann"));
    // The servant replies with an exception id the stub does not know. The caller sees UNKNOWN,
    // and the id survives just in the log line checked next.
    EXPECT_THROW(session->lookup("bank/Account"), CORBA::UNKNOWN);
    EXPECT_EQ(log(), "SessionManager::Session::lookup -- unknown user exception 'IDL:SessionManager/Denied:1.0'\n");
    session->Destroy();
}

TEST_F(SessionManagerStubs, ASystemExceptionOfTheServerIsRaisedAsItsClass)
{
    // Status 23 has to come out as the class whose name is compared below.
    server_.status = 23;
    SessionManager::Manager* manager = SessionManager::Manager::Make(ref("manager"));
    try {
        manager->createSession("ann", "");
        // Without this line a call that returned normally would pass unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const CORBA::SystemException& e) {
        EXPECT_STREQ(e.name(), "CORBA::NO_PERMISSION");
    }
    // A target that no server serves.
    SessionManager::Manager* lost = SessionManager::Manager::Make(ref("nobody"));
    EXPECT_THROW(lost->ping(), CORBA::OBJECT_NOT_EXIST);
    lost->Destroy();
    manager->Destroy();
}

TEST_F(SessionManagerStubs, MemoryRunningOutRaisesNoMemory)
{
    ZorObjectRef* target = ref("manager");
    // The count starts here: 1 makes the very next allocation fail.
    ZorTest_FailAllocation(1);
    // A Make that fails leaves the reference with the caller, so target can be used again for the
    // session below.
    EXPECT_THROW(SessionManager::Manager::Make(target), CORBA::NO_MEMORY);
    // The reply's holder cannot be made: the stream is finished all the same.
    SessionManager::Session* session = SessionManager::Session::Make(target);
    ZorTest_FailAllocation(2);  // the server's copy of the name is the first
    EXPECT_THROW(session->lookup("bank/Account"), CORBA::NO_MEMORY);
    session->Destroy();
}

}  // namespace
