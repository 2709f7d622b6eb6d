// A script connection with the driver name "Zorvan" reaches an application server served by our
// ORB stand-in: it logs in to the session manager at its location, looks components up by their
// package, creates them through their factory and calls them through proxies; failed calls reach
// the connection's Error event. Also the in-server create and look-up with the dispatcher's
// credentials, and the names the driver builds (locations, component names, home ids).
#include "tests/ide/fixture.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "remote/appserver.h"
#include "remote/dqw.h"
#include "remote/remote.h"
#include "remote/zor_connection.h"
#include "sessions/services/context_services.h"
#include "sessions/sessions.h"
#include "standins/orb/orb_standin.h"

namespace {

using Routine = long(QWAPI*)(obthis*, unsigned long);
// As 16384 is 0x4000, this is 16573, and the next constant is 16483.
constexpr uint16_t kConnectionClass = 0x4000 + (16573 - 16384);
constexpr uint16_t kNonVisual = 0x4000 + (16483 - 16384);
constexpr uint16_t kByRef = 1 << 1;
constexpr char kManagerId[] = "IDL:SessionManager/Manager:1.0";
constexpr char kSessionId[] = "IDL:SessionManager/Session:1.0";
constexpr char kFactoryId[] = "IDL:SessionManager/Factory:1.0";

// The server: a session manager at a location, one session, the homes of bank/n_acct.
struct Server {
    std::vector<std::string> calls;  // "operation argument..." in the order they came
    // Maps a component name to the name its home is activated under. A name not listed makes the
    // session answer with a null reference.
    std::map<std::string, std::string> homes = {{"bank/n_acct", "home-acct"}};
    long fail_status = 0;  // the status the component's of_rate answers with, 0 for a reply
    // Matters while fail_status is set. It counts down from a positive number: with 2, two calls
    // fail and the third is answered. -1 is never counted down, and 0 means that no more calls
    // fail.
    long fail_times = -1;  // how many calls fail with it (-1: every one)

    // Serves the log-in. User and password are read in the order they were sent, and the reply is
    // a reference to "session-1", the name under which activate() installs the session servant.
    // Any user is accepted; the call list is what tests look at.
    static void manager(void* context, const char* operation, ZorStream* s)
    {
        auto* self = static_cast<Server*>(context);
        char* user = nullptr;
        char* password = nullptr;
        unsigned long n = 0;
        s->ops->read_string(s, &user, &n);
        s->ops->read_string(s, &password, &n);
        self->calls.push_back(std::string(operation) + " " + user + " " + password);
        ZorMemory__free(user, 1);
        ZorMemory__free(password, 1);
        long code = 0;
        ZorObjectRef* session = new_ZorObjectRef(&code, "session-1");
        s->ops->write_object(s, session);
        // The reference has been written to the stream by now, so the servant gives up its own.
        delete_ZorObjectRef(session);
    }
    // Serves the look-up of a component's home. An unknown name is not an exception: the reply is
    // a null reference, which the driver reports as E13.
    static void session(void* context, const char* operation, ZorStream* s)
    {
        auto* self = static_cast<Server*>(context);
        char* name = nullptr;
        unsigned long n = 0;
        s->ops->read_string(s, &name, &n);
        self->calls.push_back(std::string(operation) + " " + name);
        // The search needs the name, so it comes before the free on the next line. The result
        // points into the map and stays valid.
        auto found = self->homes.find(name);
        ZorMemory__free(name, 1);
        long code = 0;
        ZorObjectRef* home = found == self->homes.end() ? nullptr : new_ZorObjectRef(&code, found->second.c_str());
        s->ops->write_object(s, home);
        if (home)
            delete_ZorObjectRef(home);
    }
    // The create call brings no arguments. The reply is the same "acct-1" each time, so all
    // created proxies reach one component servant.
    static void home(void* context, const char* operation, ZorStream* s)
    {
        static_cast<Server*>(context)->calls.push_back(operation);
        long code = 0;
        ZorObjectRef* made = new_ZorObjectRef(&code, "acct-1");
        s->ops->write_object(s, made);
        delete_ZorObjectRef(made);
    }
    // Serves of_rate with its long and its string. The call is recorded before a failure is
    // decided, so a retried call appears once for each attempt. A successful reply is the long
    // plus 40: 2 gives 42.
    static void component(void* context, const char* operation, ZorStream* s)
    {
        auto* self = static_cast<Server*>(context);
        const long a = s->ops->read_long(s);
        char* b = nullptr;
        unsigned long n = 0;
        s->ops->read_string(s, &b, &n);
        self->calls.push_back(std::string(operation) + " " + std::to_string(a) + " " + b);
        ZorMemory__free(b, 1);
        if (self->fail_status && self->fail_times != 0) {
            if (self->fail_times > 0)
                --self->fail_times;
            // A failure consists of the status alone; no result is written.
            s->status = self->fail_status;
            return;
        }
        s->ops->write_long(s, a + 40);
    }
    // The manager's location varies, the other three names are fixed because the servants' replies
    // refer to them. The home is given two ids, separated by ";": the general factory and its own
    // home interface, which the look-up test depends on.
    void activate(const char* location)
    {
        ZorTest_Activate(location, kManagerId, manager, this);
        ZorTest_Activate("session-1", kSessionId, session, this);
        ZorTest_Activate("home-acct", (std::string(kFactoryId) + ";IDL:bank/n_acctHome:1.0").c_str(), home, this);
        ZorTest_Activate("acct-1", "IDL:bank/n_acct:1.0", component, this);
    }
};

class ZorvanConnection : public idetest::QueryTest {
protected:
    // customise declares the classes under these ids and customise_group publishes their names
    // under the same ones, so a new class needs an entry in both.
    enum : uint16_t {
        kConn = 0x8004,
        kConnIgnore = 0x8005,
        kAcct = 0x8006,
        kAcctHome = 0x8007,
        kConnRetry = 0x8008,
        kConnSubstitute = 0x8009
    };

    // The three classes with an Error event differ in what the event stores in its by-reference
    // arguments. Counted from 0, argument 6 is action and 7 is returnvalue. Action 1 ignores the
    // failure, 2 sends the call again, and 3 takes the 5 stored in returnvalue as the result.
    void customise(qwlib::Typedef& t) override
    {
        // Has no Error event of its own, so a failed call ends in an exception.
        t.cls("n_conn", kConn).super(kConnectionClass);
        // Its Error event ignores every failure.
        t.cls("n_conn_ignore", kConnIgnore)
            .super(kConnectionClass)
            .event("error", qwlib::kNoEvent)
            .arg("errornumber", qwlib::T_ULONG)
            .arg("errortext", qwlib::T_STRING)
            .arg("errorwindowmenu", qwlib::T_STRING)
            .arg("errorobject", qwlib::T_STRING)
            .arg("errorscript", qwlib::T_STRING)
            .arg("errorline", qwlib::T_ULONG)
            .arg("action", qwlib::T_LONG, kByRef)
            .arg("returnvalue", qwlib::T_ANY, kByRef)
            .code("SM_PUSH_LOCAL_ARGREF_RP 6\n SM_PUSH_CONST_LONG 1L\n SM_ASSIGN_LONG 1\n SM_RETURN 0 0")
            .vtable(52);
        // Its Error event retries every failure.
        t.cls("n_conn_retry", kConnRetry)
            .super(kConnectionClass)
            .event("error", qwlib::kNoEvent)
            .arg("errornumber", qwlib::T_ULONG)
            .arg("errortext", qwlib::T_STRING)
            .arg("errorwindowmenu", qwlib::T_STRING)
            .arg("errorobject", qwlib::T_STRING)
            .arg("errorscript", qwlib::T_STRING)
            .arg("errorline", qwlib::T_ULONG)
            .arg("action", qwlib::T_LONG, kByRef)
            .arg("returnvalue", qwlib::T_ANY, kByRef)
            .code("SM_PUSH_LOCAL_ARGREF_RP 6\n SM_PUSH_CONST_LONG 2L\n SM_ASSIGN_LONG 1\n SM_RETURN 0 0")
            .vtable(52);
        // Its Error event answers 5 in place of the call's result.
        t.cls("n_conn_substitute", kConnSubstitute)
            .super(kConnectionClass)
            .event("error", qwlib::kNoEvent)
            .arg("errornumber", qwlib::T_ULONG)
            .arg("errortext", qwlib::T_STRING)
            .arg("errorwindowmenu", qwlib::T_STRING)
            .arg("errorobject", qwlib::T_STRING)
            .arg("errorscript", qwlib::T_STRING)
            .arg("errorline", qwlib::T_ULONG)
            .arg("action", qwlib::T_LONG, kByRef)
            .arg("returnvalue", qwlib::T_ANY, kByRef)
            .code("SM_PUSH_LOCAL_ARGREF_RP 6\n SM_PUSH_CONST_LONG 3L\n SM_ASSIGN_LONG 1\n"
                  " SM_PUSH_LOCAL_ARGREF_RP 7\n SM_PUSH_CONST_LONG 5L\n SM_ASSIGN_ANY 1 8\n SM_RETURN 0 0")
            .vtable(52);
        // The signature "LLS" stands for the long result and the long and string arguments. It
        // becomes part of the operation's name on the wire, "of_rate__LLS".
        t.cls("n_acct", kAcct)
            .super(kNonVisual)
            .function("of_rate", qwlib::T_LONG)
            .arg("al_a", qwlib::T_LONG)
            .arg("as_b", qwlib::T_STRING)
            .signature("LLS");
        // The ending "home" matters: a look-up without a component name drops it and asks for
        // "n_acct".
        t.cls("n_accthome", kAcctHome).super(kNonVisual);
    }
    void customise_group(qwlib::Group& g) override
    {
        for (auto [name, id] : {std::pair{"n_conn", kConn},
                                {"n_conn_ignore", kConnIgnore},
                                {"n_conn_retry", kConnRetry},
                                {"n_conn_substitute", kConnSubstitute},
                                {"n_acct", kAcct},
                                {"n_accthome", kAcctHome}})
            g.glbsyms.push_back({name, 0xFFFF, 0, id, qwlib::kDeclClass});
    }

    // The base fixture comes first, since the lines after it need its session. The server is
    // activated after the library's reset.
    void SetUp() override
    {
        QueryTest::SetUp();
        s()->mode = OB_MODE_RUNTIME;
        s()->gc_time_limit = 0x7FFFFFFF;
        ASSERT_EQ(ob_register_session_thread(s()), 1);
        ZorTest_Reset();
        server_.activate("iiop://host:9000");
    }
    // Undoes the set-up from the inside out: proxies before the connections they were made by,
    // connections before the library's reset, and the base fixture last, because the session is in
    // use until then.
    void TearDown() override
    {
        for (OB_RTINST* p : proxies_)
            p->destroy(0, 1);
        for (OB_RTINST* c : connections_) {
            // The native object is destroyed through the script object, so this has to happen
            // before the script object itself goes.
            if (dqw_native_of(s(), c))
                call(c, DQWDestroyConnectObject);
            ob_destroy_obinst(s(), c);
        }
        ZorTest_Reset();
        ob_destroy_process_mgr();
        ob_free_process_mgr();
        s()->owner_thread = OB_NO_OWNER_THREAD;
        QueryTest::TearDown();
    }

    // Runs a built-in as a method of the object: the object is made current, the arguments are
    // set, and the return value is taken after the object is no longer current. The 1 expected
    // from the routine says that it ran; the script's own result is in the node. Without a return
    // value the node is all zero.
    OT_DATA_NODE call(OB_RTINST* object, Routine routine, std::vector<OT_DATA_NODE> args = {})
    {
        ob_set_curr_rtinst_and_return(s(), object);
        // The session is given the vector's own nodes, so args must live until the routine
        // returns.
        ot_set_arglist(s(), args.data(), nullptr);
        EXPECT_EQ(routine(s(), static_cast<unsigned long>(args.size())), 1);
        ob_unset_curr_rtinst_and_return(s());
        unsigned short g;
        OT_RETURN_VAL* r = ot_take_return_val(s(), &g);
        return r ? r->node : OT_DATA_NODE{};
    }
    // Reads the node's data as a long without looking at its type or null flag. A missing return
    // value also reads as 0, the same as success.
    long number(OB_RTINST* object, Routine routine, std::vector<OT_DATA_NODE> args = {})
    {
        return static_cast<long>(call(object, routine, std::move(args)).data);
    }
    std::string error_text(OB_RTINST* c)
    {
        const OT_DATA_NODE r = call(c, DQWDriverErrorStrGet);
        const char* t = static_cast<const char*>(ot_node_ptr(&r));
        return t ? t : "";
    }
    // The text is copied into the session's storage, so the node does not depend on the caller's
    // buffer.
    OT_DATA_NODE string(const char* text)
    {
        return {reinterpret_cast<unsigned long>(qwstg_strdup(s()->storage, text, s()->lvalue_pool)),
                OT_FLAGS_APART, OT_TYPE_STRING};
    }
    void set(OB_RTINST* c, Routine setter, const char* text) { call(c, setter, {string(text)}); }
    // A script connection with its properties (a null one is left unset).
    OB_RTINST* connection(uint16_t class_id, const char* driver = "Zorvan", const char* location = "host:9000",
                          const char* user = "alice", const char* password = "secret")
    {
        // The native connect object is created before the properties are set. The application name
        // set last, "bank", is the package the driver puts in front of component names without a
        // "/".
        OB_RTINST* c = nullptr;
        EXPECT_EQ(ob_create_local_object(s(), group, class_id, nullptr, &c), 0);
        call(c, DQWCreateConnectObject);
        // Registered before anything else can go wrong, so that TearDown destroys the connection
        // in each case.
        connections_.push_back(c);
        if (driver)
            set(c, DQWDriverNameSet, driver);
        if (location)
            set(c, DQWLocationNameSet, location);
        if (user)
            set(c, DQWUserIDSet, user);
        if (password)
            set(c, DQWPasswordSet, password);
        set(c, DQWApplicationNameSet, "bank");
        return c;
    }
    // A proxy made by a built-in that assigns through its first argument (CreateInstance, Lookup).
    OB_RTINST* made(OB_RTINST* c, Routine routine, uint16_t class_id, std::vector<OT_DATA_NODE> more, long* result)
    {
        // The variable starts null and lives in a deque, because the reference pack keeps its
        // address while later calls add more variables.
        nodes_.push_back({0, OT_FLAGS_NULL_APART, class_id});
        OT_DATA_NODE* variable = &nodes_.back();
        OT_REFPAK* pack = ot_build_simple_refpak(s(), variable, group->id);
        std::vector<OT_DATA_NODE> args = {
            {reinterpret_cast<unsigned long>(pack), OT_FLAGS_APART | OT_PASS_BYREF, class_id}};
        // The optional names follow the reference: the component for a creation, the component and
        // the home interface for a look-up.
        args.insert(args.end(), more.begin(), more.end());
        *result = number(c, routine, args);
        // The created object arrives in the variable, the return value is a code. Null here means
        // that nothing was assigned, and it is what the helper then returns.
        auto* proxy = static_cast<OB_RTINST*>(ot_node_ptr(variable));
        if (proxy) {
            proxies_.push_back(proxy);
            // proxies_ now keeps the instance for TearDown, so the variable lets go of it without
            // deleting it.
            ob_clear_instance_ref_no_del(s(), &variable->data);
        }
        return proxy;
    }
    // Searches the ids 0 to 399 for a prototype of exactly this name, with case, and answers the
    // first match. 0xFFFF means that none was found.
    unsigned short vtable_of(OB_RTINST* proxy, const char* name)
    {
        OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(proxy);
        for (unsigned short id = 0; id < 400; ++id) {
            // Both are set afresh for each id, because ob_get_prototype receives their addresses
            // and the name is then read from the constant pool of the group that g holds after the
            // call.
            OB_GROUP* g = cls->group;
            unsigned short class_id = cls->class_id;
            OB_PROTO_ROW* row = ob_get_prototype(s(), &g, &class_id, id);
            const char* text = row && row->proto ? ob_conpool_text(g->typedefs->conpool, row->proto->name)
                                                 : nullptr;
            if (text && strcmp(text, name) == 0)
                return id;
        }
        return 0xFFFF;
    }
    // Calls of_rate through the proxy with a and the text "x". The return value is the call's
    // outcome, 0 for success and negative for failure; the rate itself is in out.
    long rate(OB_RTINST* proxy, long a, OT_DATA_NODE* out)
    {
        OT_DATA_NODE args[2] = {{static_cast<unsigned long>(a), OT_FLAGS_INLINE32, OT_TYPE_LONG}, string("x")};
        return proxy->invokeStatic(nullptr, vtable_of(proxy, "of_rate"), 2, args, out);
    }
    // Tells which server object a proxy stands for, as the name it was activated under. An
    // instance that is no remote proxy gives the empty string.
    std::string reference_of(OB_RTINST* proxy)
    {
        OB_REMOTE_PROXY* p = ob_as_remote_proxy(proxy);
        const char* key = p ? ZorObjectRef_str(reinterpret_cast<ZorObjectRef*>(p->getRemoteHandle())) : nullptr;
        return key ? key : "";
    }

    Server server_;
    std::deque<OT_DATA_NODE> nodes_;
    std::vector<OB_RTINST*> connections_;
    std::vector<OB_RTINST*> proxies_;
};

TEST_F(ZorvanConnection, LogsInCreatesAComponentOfItsPackageAndCallsIt)
{
    OB_RTINST* c = connection(kConn);
    ASSERT_EQ(number(c, DQWConnectToRemote), 0) << error_text(c);
    // Fetched after the first connect, so that the check below can show the second connect keeping
    // the same native object.
    DQW_CONNECTION_IFACE* driver = dqw_native_of(s(), c);
    long connected = 0;
    driver->IsConnected(&connected);
    // A set flag alone would not prove the log-in; the "createSession" entry in the call list
    // further down does.
    EXPECT_EQ(connected, 1);
    const char* location = nullptr;
    driver->GetProperty("__Location", &location);
    EXPECT_STREQ(location, "host:9000") << "the property keeps the script's text";
    EXPECT_EQ(number(c, DQWConnectToRemote), 0) << "a second connect changes nothing";
    EXPECT_EQ(dqw_native_of(s(), c), driver);

    long rc = -1;
    // With no component name the class's own name is used, so "n_acct" is looked up as
    // "bank/n_acct".
    OB_RTINST* acct = made(c, DQWCreateInstance, kAcct, {}, &rc);
    ASSERT_EQ(rc, 0) << error_text(c);
    ASSERT_NE(acct, nullptr);
    EXPECT_EQ(reference_of(acct), "acct-1");
    OT_DATA_NODE out = {};
    ASSERT_EQ(rate(acct, 2, &out), 0);
    EXPECT_EQ(out.type, OT_TYPE_LONG);
    EXPECT_EQ(static_cast<long>(out.data), 42);
    // Four messages in all. The second connect has left no trace: "createSession" appears once.
    EXPECT_EQ(server_.calls, (std::vector<std::string>{"createSession alice secret", "lookup bank/n_acct",
                                                       "create", "of_rate__LLS 2 x"}));

    // A name with "/" ignores the package; one without gets it; an unknown one is E13.
    server_.calls.clear();
    made(c, DQWCreateInstance, kAcct, {string("bank/n_acct")}, &rc);
    EXPECT_EQ(rc, 0);
    made(c, DQWCreateInstance, kAcct, {string("n_acct")}, &rc);
    EXPECT_EQ(rc, 0);
    // The session answers with a null reference, so no "create" follows this look-up in the list
    // below.
    EXPECT_EQ(made(c, DQWCreateInstance, kAcct, {string("n_nowhere")}, &rc), nullptr);
    EXPECT_EQ(rc, 50);
    EXPECT_NE(error_text(c).find("E13 Could not create object of class 'n_nowhere'. (70C)"), std::string::npos)
        << error_text(c);
    // No further "createSession" appears, so the creations share the session of the first log-in.
    EXPECT_EQ(server_.calls, (std::vector<std::string>{"lookup bank/n_acct", "create", "lookup bank/n_acct",
                                                       "create", "lookup bank/n_nowhere"}));

    // Disconnected: not connected any more, and a second disconnect is refused.
    EXPECT_EQ(number(c, DQWDisconnectRemote), 0);
    driver->IsConnected(&connected);
    EXPECT_EQ(connected, 0);
    // 57 is the answer both to a second disconnect and to a creation on a connection that is no
    // longer connected.
    EXPECT_EQ(number(c, DQWDisconnectRemote), 57);
    EXPECT_EQ(made(c, DQWCreateInstance, kAcct, {}, &rc), nullptr);
    EXPECT_EQ(rc, 57);
    // The proxies keep their link: their calls still reach the server.
    ASSERT_EQ(rate(acct, 5, &out), 0);
    // 5 plus 40. The proxy is the one made before the disconnect.
    EXPECT_EQ(static_cast<long>(out.data), 45);
}

TEST_F(ZorvanConnection, ConnectRefusesWhatItCannotLogInWith)
{
    // The driver name is compared without regard to case but in full: "ZORVAN" connects,
    // "Zorvan_DQW" does not. A missing property gives 92 with its name in the text, an unreachable
    // manager gives 57.
    struct Case {
        const char* driver;
        const char* location;
        const char* user;  // null: not set
        long number;
        const char* text;
    } cases[] = {
        {"ZORVAN", "host:9000", "alice", 0, ""},
        {"Zorvan_DQW", "host:9000", "alice", 92, "DriverName"},
        {"Zorvan", nullptr, "alice", 92, "Location"},
        {"Zorvan", "host:9000", nullptr, 92, "UserId"},
        // Nothing serves the manager there: the session cannot be opened.
        {"Zorvan", "iiop://elsewhere:1", "alice", 57, "not connected"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.driver + std::string(" ") + (k.location ? k.location : "-") + " " +
                     (k.user ? k.user : "-"));
        OB_RTINST* c = connection(kConn, k.driver, k.location, k.user);
        // Remembered so that a refused connect can be shown to leave the native object in place.
        DQW_CONNECTION_IFACE* before = dqw_native_of(s(), c);
        EXPECT_EQ(number(c, DQWConnectToRemote), k.number);
        // The empty text of the successful case is found in any string, so this line checks the
        // refusals alone.
        EXPECT_NE(error_text(c).find(k.text), std::string::npos) << error_text(c);
        if (k.number != 0) {
            EXPECT_EQ(dqw_native_of(s(), c), before) << "the connect object stays";
        }
    }
    // Without a password the log-in sends the empty text.
    server_.calls.clear();
    OB_RTINST* c = connection(kConn, "Zorvan", "host:9000", "alice", nullptr);
    ASSERT_EQ(number(c, DQWConnectToRemote), 0);
    // The blank at the end is the separator the manager servant puts before the password, which is
    // empty.
    EXPECT_EQ(server_.calls, (std::vector<std::string>{"createSession alice "}));
}

TEST_F(ZorvanConnection, LookupFindsTheHomeByItsRepositoryId)
{
    OB_RTINST* c = connection(kConn);
    ASSERT_EQ(number(c, DQWConnectToRemote), 0);
    long rc = -1;
    // No name: the class's component in the package, without its "home".
    OB_RTINST* home = made(c, DQWLookup, kAcctHome, {}, &rc);
    ASSERT_EQ(rc, 0) << error_text(c);
    // The look-up hands out the home itself; no "create" is sent, which is why the look-up is the
    // last recorded call.
    EXPECT_EQ(reference_of(home), "home-acct");
    EXPECT_EQ(server_.calls.back(), "lookup bank/n_acct");
    // A home interface that the home is not: E10 with the class name.
    EXPECT_EQ(made(c, DQWLookup, kAcctHome, {string("bank/n_acct"), string("bank.AcctHome")}, &rc), nullptr);
    // "bank.AcctHome" stands for the id "IDL:bank/AcctHome:1.0", while this home was activated
    // with "IDL:bank/n_acctHome:1.0". The session does find the component, so the refusal comes
    // from the comparison of ids.
    EXPECT_EQ(rc, 50);
    EXPECT_NE(error_text(c).find("E10 Could not find class 'n_accthome'. (7D7)"), std::string::npos)
        << error_text(c);
    // A component the session does not know: E13 with the component name.
    EXPECT_EQ(made(c, DQWLookup, kAcctHome, {string("bank/n_other")}, &rc), nullptr);
    EXPECT_NE(error_text(c).find("E13 Could not create object of class 'bank/n_other'. (7E6)"), std::string::npos)
        << error_text(c);
}

TEST_F(ZorvanConnection, AFailedCallGoesToTheErrorEvent)
{
    // fail_times keeps its -1, so each call fails in both rounds.
    server_.fail_status = 4;  // BAD_PARAM
    // The ignoring class comes first and must leave no exception pending, so the one found in the
    // second round belongs to that round.
    for (uint16_t cls : {kConnIgnore, kConn}) {
        SCOPED_TRACE(cls);
        OB_RTINST* c = connection(cls);
        ASSERT_EQ(number(c, DQWConnectToRemote), 0);
        long rc = -1;
        OB_RTINST* acct = made(c, DQWCreateInstance, kAcct, {}, &rc);
        ASSERT_NE(acct, nullptr);
        OT_DATA_NODE out = {};
        const long result = rate(acct, 1, &out);
        if (cls == kConnIgnore) {
            // Ignored: the call succeeds with a null value.
            EXPECT_EQ(result, 0);
            // The servant wrote no result, so an ignored failure has no value to give but null.
            EXPECT_TRUE(ot_node_is_null(&out));
            EXPECT_EQ(s()->pending_exception, nullptr);
        } else {
            // Without an event the call fails with the system exception.
            EXPECT_LT(result, 0);
            ASSERT_NE(s()->pending_exception, nullptr);
            // Taken before it goes: a destruction ending at call depth 0 reports what is still
            // pending as unhandled.
            auto* exception = static_cast<OB_RTINST*>(s()->pending_exception);
            // The session's pointer is cleared before the object is destroyed, so that it does not
            // refer to a dead instance.
            s()->pending_exception = nullptr;
            ob_destroy_obinst(s(), exception);
            // The error record is held apart from the exception object and has to be taken and
            // freed as well.
            if (RT_ERROR_STRUCT* e = rt_take_pending_error(s()))
                rt_free_error_struct(s(), e);
        }
    }
}

TEST_F(ZorvanConnection, ARetriedCallIsSentAgain)
{
    server_.fail_status = 7;  // COMM_FAILURE, twice
    server_.fail_times = 2;
    OB_RTINST* c = connection(kConnRetry);
    ASSERT_EQ(number(c, DQWConnectToRemote), 0);
    long rc = -1;
    OB_RTINST* acct = made(c, DQWCreateInstance, kAcct, {}, &rc);
    ASSERT_NE(acct, nullptr);
    // Drops the log-in and the creation, so that the list below holds the attempts of one call.
    server_.calls.clear();
    OT_DATA_NODE out = {};
    ASSERT_EQ(rate(acct, 1, &out), 0);
    // 1 plus 40, the servant's reply to the third attempt. The event asked for a retry after each
    // of the two failures, and each attempt carried the same arguments.
    EXPECT_EQ(static_cast<long>(out.data), 41);
    EXPECT_EQ(server_.calls,
              (std::vector<std::string>{"of_rate__LLS 1 x", "of_rate__LLS 1 x", "of_rate__LLS 1 x"}));
}

TEST_F(ZorvanConnection, TheErrorEventsValueTakesTheFailedCallsPlace)
{
    server_.fail_status = 7;
    OB_RTINST* c = connection(kConnSubstitute);
    ASSERT_EQ(number(c, DQWConnectToRemote), 0);
    long rc = -1;
    OB_RTINST* acct = made(c, DQWCreateInstance, kAcct, {}, &rc);
    ASSERT_NE(acct, nullptr);
    OT_DATA_NODE out = {};
    ASSERT_EQ(rate(acct, 1, &out), 0);
    EXPECT_FALSE(ot_node_is_null(&out));
    // The servant would have answered 41 and fails each time here, so 5 can have come from the
    // Error event alone.
    EXPECT_EQ(ot_get_long_value(s(), &out), 5);
    EXPECT_EQ(s()->pending_exception, nullptr);
}

TEST_F(ZorvanConnection, InsideTheServerTheClientsCredentialsLogIn)
{
    // The dispatcher double (its test entries clash by name with the ORB stand-in's).
    HMODULE dispatcher = LoadLibraryA("libzordispatch.dll");
    ASSERT_NE(dispatcher, nullptr);
    using SetCredentials = void(QWAPI*)(const char*, const char*, long);
    auto set_credentials = reinterpret_cast<SetCredentials>(
        reinterpret_cast<void*>(GetProcAddress(dispatcher, "ZorTest_SetCredentials")));
    ASSERT_NE(set_credentials, nullptr);
    // Passed as the third argument to make the dispatcher answer with the given credentials; the 0
    // at the end of the test takes that back.
    constexpr long kSucceed = 1000;
    // The in-server calls look for the manager at this location, not at the one activated in
    // SetUp. Both lead to the same server_, so its call list covers them.
    server_.activate("iiop://0:0");
    OB_SESSION_OBJECT* so = ob_get_session_object(s());
    OB_RTINST* proxy = nullptr;
    // Without the dispatcher's answer nothing is reached.
    EXPECT_EQ(ZorInServerCreateInstance(so, "bank/n_acct", "n_acct", &proxy), static_cast<long>(0x80004005));
    EXPECT_EQ(proxy, nullptr);
    EXPECT_TRUE(server_.calls.empty());

    set_credentials("bob", "pw", kSucceed);
    ASSERT_EQ(ZorInServerCreateInstance(so, "bank/n_acct", "n_acct", &proxy), 0);
    ASSERT_NE(proxy, nullptr);
    // Kept for TearDown at once, because the look-up below stores its result in the same variable.
    proxies_.push_back(proxy);
    EXPECT_EQ(reference_of(proxy), "acct-1");
    OT_DATA_NODE out = {};
    ASSERT_EQ(rate(proxy, 3, &out), 0);
    EXPECT_EQ(static_cast<long>(out.data), 43);

    ASSERT_EQ(ZorInServerLookup(so, "n_accthome", "bank/n_acct", &proxy, nullptr), 0);
    proxies_.push_back(proxy);
    EXPECT_EQ(reference_of(proxy), "home-acct");
    // proxies_ gets no entry after this failure; it already holds the two that were made.
    EXPECT_EQ(ZorInServerLookup(so, "n_accthome", "bank/n_none", &proxy, nullptr), static_cast<long>(0x80004005));
    // "createSession" appears three times: the creation and each of the two look-ups log in anew,
    // whereas a script connection keeps one session. The refused first attempt does not appear at
    // all.
    EXPECT_EQ(server_.calls,
              (std::vector<std::string>{"createSession bob pw", "lookup bank/n_acct", "create", "of_rate__LLS 3 x",
                                        "createSession bob pw", "lookup bank/n_acct", "createSession bob pw",
                                        "lookup bank/n_none"}));
    // The function lives in the dispatcher's library, so the credentials are withdrawn before that
    // library is let go.
    set_credentials("", "", 0);
    FreeLibrary(dispatcher);
}

// What a served call's marshaller writes for an exception the routine threw: a user exception of
// the component's own class, scoped by the package of the component's connection; a runtime error
// as the runtime-error user exception, which the component log also gets; a system exception of
// the application server as its status code alone, logged.
TEST_F(ZorvanConnection, AThrownExceptionIsWrittenByItsKindAndLogged)
{
    struct Log final : LoggingContextService {
        std::vector<std::string> lines;
        long __stdcall server_code() override { return 1; }
        long __stdcall second() override { return 0; }
        void __stdcall destroy(long) override {}
        long __stdcall WriteLog(const char* text) override
        {
            lines.push_back(text);
            return 1;
        }
    } log;
    // The log is a local object, so the service found here has to be put back before the function
    // ends.
    ContextService* saved = QW_SetContextService(QW_CONTEXT_LOGGING, &log);
    // "bank" is the package that appears in the id of the first case, "IDL:bank/n_acct:1.0".
    ComponentConnection* connection = ComponentConnection::Create(ob_get_session_object(s()), "bank");
    ASSERT_NE(connection, nullptr);
    // Gives the marshaller its session; the holder lives on the stack for as long as the
    // marshallers made in the loop.
    struct Holder final : ZOR_SESSION_HOLDER {
        obthis* session = nullptr;
        obthis* CurrentSession() override { return session; }
    } holder;
    holder.session = s();

    OB_RTINST* user = nullptr;
    ASSERT_EQ(ob_create_local_object(s(), group, kAcct, nullptr, &user), 0);
    // The three runtime cases are built from this one record. It is freed once, after the loop.
    RT_ERROR_STRUCT* divide = _rt_build_error_struct(s(), 20535, "of_rate");
    // Status 1 marks a user exception and comes with an id in the stream. For a system exception
    // the class name picks the status: 4 for CORBABadParam, 29 for CORBATransient.
    // "corbatransient" is logged as "CORBATransient", so the name is matched without regard to
    // case.
    struct Case {
        OB_RTINST* thrown;
        long status;
        const char* written;  // in the stream's items; null: nothing is written
        const char* logged;   // the log's line, or null
    } cases[] = {
        {user, 1, "'IDL:bank/n_acct:1.0'", nullptr},
        {rt_create_error_exception(s(), divide, nullptr), 1, "'IDL:ZVK/QWUserException:1.0'",
         "Runtime Error in QW Component: Error calling external object function of_rate"},
        {rt_create_error_exception(s(), divide, "CORBABadParam"), 4, nullptr,
         "CORBA System Exception in QW Component: CORBABadParam"},
        {rt_create_error_exception(s(), divide, "corbatransient"), 29, nullptr,
         "CORBA System Exception in QW Component: CORBATransient"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.thrown, nullptr);
        log.lines.clear();
        // Each case gets its own stream, so neither status nor content can carry over from the one
        // before.
        ZorStream* stream = ZorTest_NewLoopbackStream(0);
        auto* m = new ZOR_MARSHALING(connection->context(), &holder, nullptr, stream);
        m->AddRef();
        // 0 means that the exception could be written. Which exception it was is told by the
        // stream's status, not by this result.
        ASSERT_EQ(m->WriteException(c.thrown), 0);
        char text[512] = {};
        ZorTest_Dump(stream, 0, text, sizeof text);
        EXPECT_EQ(stream->status, c.status) << c.status;
        if (c.written) {
            EXPECT_NE(std::string(text).find(c.written), std::string::npos) << text;
        } else {
            EXPECT_STREQ(text, "");
        }
        if (c.logged) {
            // Exactly one line is wanted. The next check compares its beginning, so more detail
            // may follow the expected text.
            ASSERT_EQ(log.lines.size(), 1u) << c.logged;
            EXPECT_EQ(log.lines[0].rfind(c.logged, 0), 0u) << log.lines[0];
        } else {
            EXPECT_TRUE(log.lines.empty());
        }
        // The marshaller refers to the stream, so it is released before the stream is finished.
        m->Release();
        stream->ops->finish(stream);
        // Writing an exception does not use it up; the test still has to destroy the instance.
        ob_destroy_obinst(s(), c.thrown);
    }
    rt_free_error_struct(s(), divide);
    connection->Release();
    QW_SetContextService(QW_CONTEXT_LOGGING, saved);
}

// The link's Send on a message it need not transmit, and its close, during which the proxies'
// call factory is refused.
TEST_F(ZorvanConnection, TheLinkQueuesTheReplyOfAnUntransmittedMessageAndRefusesCallsWhileClosing)
{
    ZorConnection* driver = nullptr;
    ZorSessionLink* link = nullptr;
    OB_SESSION_OBJECT* so = ob_get_session_object(s());
    ASSERT_EQ(ZorMakeUnconnectedLink(so, &driver, &link, nullptr), 0);

    // The message's second interface. It is a member of the message on the stack, so its reference
    // counts are fixed numbers.
    struct Face final : ZOR_REQUEST_MESSAGE {
        ZOR_REQUEST_RECORD record = {1, 0, 1};  // wants a reply, not to be transmitted
        unsigned long AddRef() override { return 2; }
        unsigned long Release() override { return 1; }
        // There is no stream to send. If the link tried to transmit the message after all, it
        // would run into this failure.
        long GetRequestStream(ZorStream** out) override { return *out = nullptr, E_FAIL; }
        long GetRequestRecord(ZOR_REQUEST_RECORD** out) override { return *out = &record, 0; }
    };
    struct Message final : OB_REQUEST {
        Face face;
        // Shows the face for this one id and refuses others. The cast fixes which base the void
        // pointer stands for.
        HRESULT __stdcall QueryInterface(REFIID iid, void** out) override
        {
            *out = IsEqualGUID(iid, IID_ZOR_REPLY_CALLBACK) ? static_cast<ZOR_REQUEST_MESSAGE*>(&face) : nullptr;
            return *out ? 0 : E_NOINTERFACE;
        }
        long __stdcall execute(obthis*) override { return 0; }
        long __stdcall abort(obthis*) override { return 0; }
        long __stdcall cancel(obthis*) override { return 0; }
        long __stdcall is_synchronous() override { return 1; }
        long __stdcall is_local() override { return 0; }
        long __stdcall is_reply() override { return 0; }
    } message;
    // The message's number is entered as a pending call before the message goes to the link, since
    // the wait below is for the reply to that call.
    ASSERT_EQ(ob_queue_push_pending_call(s(), message.get_sequence_number()), 0);
    EXPECT_EQ(link->add_request(&message), 0);
    // Set by the link during add_request, although nothing was transmitted.
    EXPECT_EQ(message.face.record.completed, 1);
    OB_REQUEST* reply = nullptr;
    ASSERT_GE(ob_wait_for_reply(s(), &reply), 0) << "the reply was queued";
    ASSERT_NE(reply, nullptr);
    // The matching number is what ties a reply to its request. The reply carries a reference that
    // the test releases.
    EXPECT_EQ(reply->get_sequence_number(), message.get_sequence_number());
    reply->Release();

    // A listener that asks for the call factory as the link lets it go.
    struct Listener final : IUnknown {
        ZorSessionLink* link = nullptr;
        // Starts at 0, which would mean success, so the error code expected later also proves that
        // Release was called during the close.
        long answer = 0;
        HRESULT __stdcall QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
        ULONG __stdcall AddRef() override { return 2; }
        // The link drops its listeners while it closes, so this runs in the middle of Close and
        // sees the state that is being tested. A factory handed out by mistake is released, so the
        // failed check would not leak it.
        ULONG __stdcall Release() override
        {
            void* factory = nullptr;
            answer = link->QueryInterface(IID_OB_INPROC_CALL_FACTORY, &factory);
            if (factory)
                static_cast<IUnknown*>(factory)->Release();
            return 1;
        }
    } listener;
    listener.link = link;
    ASSERT_EQ(link->add_listener(&listener), 0);
    link->Close();
    // 0x80004002 is E_NOINTERFACE: while closing, the link acts as if it had no call factory.
    EXPECT_EQ(listener.answer, static_cast<long>(0x80004002));
    void* factory = nullptr;
    EXPECT_EQ(link->QueryInterface(IID_OB_INPROC_CALL_FACTORY, &factory), 0) << "open again after the close";
    static_cast<IUnknown*>(factory)->Release();
    link->Release();
    driver->Release();
}

TEST(ZorvanNames, LocationsComponentNamesAndHomeIds)
{
    struct Location {
        const char* given;
        const char* used;
    } locations[] = {
        {"iiop://host:9000", "iiop://host:9000"}, {"host:9000", "iiop://host:9000"},    {"IOR:0001", "IOR:0001"},
        {"ior:0001", "iiop://ior:0001"},          {"corbaloc://h/x", "corbaloc://h/x"},
    };
    for (const Location& l : locations) {
        char out[255];
        ASSERT_TRUE(qw::remote::zor_normalise_location(l.given, out, sizeof out));
        EXPECT_STREQ(out, l.used);
    }
    char small[8];
    EXPECT_FALSE(qw::remote::zor_normalise_location("host:9000", small, sizeof small));

    using qw::remote::zor_component_name;
    // The arguments are the given name, the package, the class name and whether a home is wanted.
    // A name with "/" wins over the package.
    EXPECT_EQ(zor_component_name("a/b", "bank", "x", false), "a/b");
    EXPECT_EQ(zor_component_name("teller", "bank", "x", false), "bank/teller");
    EXPECT_EQ(zor_component_name("teller", nullptr, "x", false), "teller");
    // Without a package the class name is not used as a fallback; the result is empty.
    EXPECT_EQ(zor_component_name(nullptr, nullptr, "teller", false), "");
    // The ending "home" is removed when a home is wanted, and the next line shows the same class
    // name kept whole otherwise.
    EXPECT_EQ(zor_component_name(nullptr, "bank", "accounthome", true), "bank/account");
    EXPECT_EQ(zor_component_name(nullptr, "bank", "accounthome", false), "bank/accounthome");

    using Ids = std::vector<std::string>;
    EXPECT_EQ(qw::remote::zor_home_ids("bank/Account", "account"),
              (Ids{"IDL:bank/AccountHome:1.0", "IDL:bank/accHunt:1.0"}));
    // Of a longer path the last package part alone goes into the id: "a/b/C" gives "b/CHome".
    EXPECT_EQ(qw::remote::zor_home_ids("a/b/C", "c")[0], "IDL:b/CHome:1.0");
    // A component name ending in "Bean" adds a candidate without that ending, after the one that
    // keeps it. The last candidate is built from the class name.
    EXPECT_EQ(qw::remote::zor_home_ids("bank/AccountBean", "accounthome"),
              (Ids{"IDL:bank/AccountBeanHome:1.0", "IDL:bank/AccountHome:1.0", "IDL:bank/accountHome:1.0"}));
    // Dots become slashes, and the whole package path stays, unlike in the ids made from a
    // component name.
    EXPECT_EQ(qw::remote::zor_home_interface_id("com.bank.AccountHome"), "IDL:com/bank/AccountHome:1.0");
}

}  // namespace
