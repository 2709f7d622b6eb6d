// Context services: the process-wide slots and their default objects, service objects by name
// through the host's and the default factory, the ContextInformation and ContextKeyword
// built-ins with and without a host interface, and the Inet built-ins against a small HTTP server
// on a loopback socket of the test.
#include <winsock2.h>

#include "tests/ide/fixture.h"

#include <deque>
#include <cstdlib>
#include <string>
#include <thread>

#include "interpreter/interpreter.h"
#include "sessions/sessions.h"
#include "tests/support/routine_call.h"

namespace {

using Routine = qwt::NativeRoutine;

// Class codes of the system's typedef: the tests instantiate by them, compare the class of a made
// object with them, and name two of them as the ancestors of the fixture's own classes.
constexpr unsigned short kServiceClass = 16613, kInternet = 16615, kInformation = 16616, kKeyword = 16614,
                         kEnvironment = 16612, kNonVisual = 0x4063;

// A by-reference variable of the test: its node and the reference pack over it.
struct Variable {
    // The pack is built over this node's address, so a Variable must stay where it is once the
    // pack exists; variable() therefore makes it on the heap and hands out the owner.
    OT_DATA_NODE node;
    OT_REFPAK* pack = nullptr;
};

// ---- a host: its factory and its service interfaces

enum class Answer { value, not_implemented, failure };

// Turns the answer a test picked into the code a host method returns: 0 for value, E_NOTIMPL for
// not_implemented, E_FAIL for failure.
long answer_code(Answer a) { return a == Answer::value ? 0 : a == Answer::not_implemented ? E_NOTIMPL : E_FAIL; }

// A host whose methods share one switchable answer. The out value is written before the code is
// returned, so a routine that used it in spite of a failing code would show up as "host name"
// where the test expects a null.
class HostInformation final : public ContextInformationHost {
public:
    Answer answer = Answer::value;
    // Starts at 1 for the test's own hold. The object is a local of the test, so Release only
    // counts down and deletes nothing.
    long refs = 1;
    long __stdcall QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    unsigned long __stdcall AddRef() override { return ++refs; }
    unsigned long __stdcall Release() override { return --refs; }
    long __stdcall GetName(obthis*, const char** out) override { return text(out, "host name"); }
    long __stdcall GetShortName(obthis*, const char** out) override { return text(out, "short"); }
    long __stdcall GetCompanyName(obthis*, const char** out) override { return text(out, "company"); }
    long __stdcall GetVersionName(obthis*, const char** out) override { return text(out, "1.2.3"); }
    long __stdcall GetMajorVersion(obthis*, short* out) override { return number(out, 11); }
    long __stdcall GetMinorVersion(obthis*, short* out) override { return number(out, 12); }
    long __stdcall GetFixesVersion(obthis*, short* out) override { return number(out, 13); }
    // Hands out no object even when the answer is value; the tests set no expectation on an object
    // from here.
    long __stdcall GetHostObject(obthis*, OB_RTINST** out) override
    {
        *out = nullptr;
        return answer_code(answer);
    }

private:
    long text(const char** out, const char* value)
    {
        *out = value;
        return answer_code(answer);
    }
    // The numbers 11 to 13 differ from the defaults 9, 0 and 1, so a value read back tells who
    // supplied it.
    long number(short* out, short value)
    {
        *out = value;
        return answer_code(answer);
    }
};

// A keyword host that answers two strings made from the keyword: "key" gives "key=0" and "key=1".
// Seeing the keyword in the result proves that it reached the host.
class HostKeywords final : public ContextKeywordHost {
public:
    Answer answer = Answer::value;
    long refs = 1;
    long __stdcall QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    unsigned long __stdcall AddRef() override { return ++refs; }
    unsigned long __stdcall Release() override { return --refs; }
    long __stdcall GetContextKeywords(obthis* s, const char* keyword, OB_NARRAY** out) override
    {
        // Leaves the caller's out pointer untouched, unlike HostInformation, which writes its
        // value whatever the answer.
        if (answer != Answer::value)
            return answer_code(answer);
        // The item type sits in the high 16 bits of the handle and the group, here none, in the
        // low 16.
        const unsigned long handle = static_cast<unsigned long>(OT_TYPE_STRING) << 16 | OB_NO_GROUP;
        *out = ot_array_create_unbounded(s, handle, ot_get_array_item_style(s, handle));
        for (int i = 0; i < 2; ++i) {
            OT_DATA_NODE* item = ot_array_index(s, *out, static_cast<unsigned long>(i));
            const std::string value = std::string(keyword) + "=" + std::to_string(i);
            // The text is copied into the session's storage because the std::string it comes from
            // ends with this turn of the loop. Pointer, flags and type together make the item a
            // string that is not null.
            ot_node_set_ptr(item, qwstg_strdup(s->storage, value.c_str(), s->lvalue_pool));
            item->flags = OT_FLAGS_APART;
            item->type = OT_TYPE_STRING;
        }
        return 0;
    }
};

// Answers the mode's result; "create" makes a ContextInformation object with the given status.
class HostFactory final : public OB_SERVICE_FACTORY {
public:
    // Set by the test between calls: fail leaves the service to the default factory, create
    // supplies an object.
    enum Mode { fail, create } mode = fail;
    // Copied into the status field of the object made; any value but 0 plays an initialisation
    // that went wrong.
    short status = 0;
    long refs = 1;
    // Counts the requests, failing ones included, so the test can tell that the host was asked
    // each time.
    int calls = 0;
    long __stdcall QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    unsigned long __stdcall AddRef() override { return ++refs; }
    unsigned long __stdcall Release() override { return --refs; }
    long __stdcall CreateService(obthis* s, const char*, OB_RTINST*, OB_RTINST** out) override
    {
        ++calls;
        *out = nullptr;
        if (mode == fail)
            return E_FAIL;
        // The requested name is ignored and a ContextInformation object is made whatever was asked
        // for. A test that asks for "Keyword" can thus tell the host's object from the default
        // factory's by its class.
        ob_instantiate_system_object(s, kInformation, out);
        ob_set_int_field(s, *out, OB_SERVICE_FIELD_STATUS, status);
        return 0;
    }
    void __stdcall destroy(long) override {}
};

// Fixture for the service tests: it adds two classes to the library, wraps routine calls and
// by-reference variables, and holds a counted reference on the objects passed through keep() until
// TearDown releases and destroys them.
class ContextServices : public idetest::QueryTest {
protected:
    // Two more groups in the fixture's library: n_myservice : service, and n_result :
    // nonvisualobject, whose InternetData answers its blob argument.
    void more_entries(std::vector<std::pair<std::string, qwlib::Bytes>>& entries) override
    {
        // Serializes a group that declares a single class. The 0x8000 in the symbol is the handle
        // the typedef gives the class, so the two have to stay equal, and the vtables are assigned
        // against the system typedef before the tables are written.
        auto group_of = [](const char* name, qwlib::Typedef t) {
            qwlib::assign_vtables(t, &qwlib::system_typedef());
            qwlib::Group g(name);
            g.glbsyms.push_back({name, 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
            g.tail = qwlib::tables(qwlib::SymBlock(), t);
            return g.serialize();
        };
        qwlib::Typedef service;
        service.cls("n_myservice", 0x8000).super(kServiceClass);
        qwlib::Typedef result;
        // The function's code pushes its argument and returns it, so the blob delivered to the
        // object is also its answer.
        result.cls("n_result", 0x8000)
            .super(kNonVisual)
            .function("internetdata", qwlib::T_BLOB)
            .arg("data", qwlib::T_BLOB)
            .code("SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
        entries.push_back({"n_myservice.udo", group_of("n_myservice", service)});
        entries.push_back({"n_result.udo", group_of("n_result", result)});
    }
    OB_RTINST* create_result()
    {
        // Looked up by name on each call: the lookup yields the class handle and fills in the
        // group, and the new object is kept for the tear-down.
        unsigned short group = 0;
        const OB_CLASS_HNDL handle = ob_global_reference(s(), "n_result", &group);
        return keep(ob_create_obinst(s(), handle));
    }
    void TearDown() override
    {
        // The pointer is copied first, because the clear works on the slot itself; the object is
        // then destroyed through the copy. All this needs a live session, so the base class's
        // TearDown comes last.
        for (OB_RTINST*& i : made_) {
            OB_RTINST* o = i;
            ob_clear_instance_ref_no_del(s(), &i);
            ob_destroy_obinst(s(), o);
        }
        // Undoes what a test may have put into the session: a host factory and the secure mode
        // flag.
        ob_set_session_icontext(s(), nullptr);
        s()->security = 0;
        QueryTest::TearDown();
    }

    OT_RETURN_VAL call(Routine routine, OB_RTINST* on, std::vector<OT_DATA_NODE> args = {})
    {
        return qwt::call_routine(s(), routine, on, std::move(args));
    }
    // Only the low 16 bits count, read as signed: data of 0xFFFF gives -1. A result of another
    // type fails the expectation but is still converted.
    static long int_of(const OT_RETURN_VAL& r)
    {
        EXPECT_EQ(r.node.type, OT_TYPE_INT);
        return static_cast<short>(r.node.data);
    }
    // Looks at the flag alone; the number that comes with a null result is not checked.
    static bool is_null(const OT_RETURN_VAL& r) { return (r.node.flags & OT_FLAG_NULL) != 0; }

    // With the default flags the variable starts as null, so one that a routine never writes reads
    // as "<null>". The caller owns it and must keep it alive for as long as the routine may write
    // through the pack.
    std::unique_ptr<Variable> variable(unsigned short type, unsigned short flags = OT_FLAGS_NULL_APART)
    {
        auto v = std::make_unique<Variable>();
        v->node = {0, flags, type};
        v->pack = ot_build_simple_refpak(s(), &v->node, OB_NO_GROUP);
        return v;
    }
    // The argument carries the pack's address, not the value. Of the variable's own flags only the
    // array flag is passed on; its null flag stays behind, since the argument itself is not null.
    static OT_DATA_NODE by_ref(const Variable& v)
    {
        return {reinterpret_cast<unsigned long>(v.pack),
                static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF | (v.node.flags & OT_FLAG_ARRAY)),
                v.node.type};
    }
    // The text is copied into the session's storage, so a temporary such as
    // server.url("/page").c_str() may be passed.
    OT_DATA_NODE string(const char* text)
    {
        return {reinterpret_cast<unsigned long>(qwstg_strdup(s()->storage, text, s()->lvalue_pool)), OT_FLAGS_APART,
                OT_TYPE_STRING};
    }
    static OT_DATA_NODE object_node(OB_RTINST* o) { return {reinterpret_cast<unsigned long>(o), OT_FLAGS_APART, 16480}; }
    // Held by a counted reference until the tear-down, so that a collection after a routine ran
    // leaves it alone.
    OB_RTINST* keep(OB_RTINST* o)
    {
        // The slot is added before the reference is taken, because the reference records the
        // slot's address. A null object gets no slot and is passed through, which lets callers
        // test the result themselves.
        if (o) {
            made_.push_back(o);
            ob_insert_inst_ref_dbg(s(), o, &made_.back(), "test", 0);
        }
        return o;
    }
    OB_RTINST* system_object(unsigned short code)
    {
        // Starts as null, so a creation that stores nothing comes back as null and the tests can
        // assert on it.
        OB_RTINST* o = nullptr;
        ob_instantiate_system_object(s(), code, &o);
        return keep(o);
    }
    // ob_get_service of the name: its result, and the object stored (kept for the tear-down).
    long get_service(const char* name, OB_RTINST** made)
    {
        auto out = variable(16480);
        const long r = int_of(call(ob_get_service, nullptr, {string(name), by_ref(*out)}));
        *made = nullptr;
        // The object is looked for whatever the result was, so a test can check both: status 57
        // must come with no object.
        if (!ot_node_is_null(&out->node) && out->node.data) {
            // The test's reference takes over from the variable's, which goes with the variable.
            OB_RTINST* o = static_cast<OB_RTINST*>(ot_node_ptr(&out->node));
            ob_clear_instance_ref_no_del(s(), &out->node.data);
            *made = keep(o);
        }
        return r;
    }
    // A null becomes "<null>", which keeps it apart from an empty string in a comparison.
    std::string string_of(const Variable& v)
    {
        if (ot_node_is_null(&v.node))
            return "<null>";
        return static_cast<const char*>(ot_node_ptr(&v.node));
    }
    // A missing array and an array without items both give an empty vector; a test that must tell
    // them apart looks at the node's pointer too. Null items inside the array show as "<null>".
    std::vector<std::string> strings_of(const Variable& v)
    {
        std::vector<std::string> out;
        auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(&v.node));
        if (!array)
            return out;
        const unsigned long n = ot_array_num_items(s(), array);
        for (unsigned long i = 0; i < n; ++i)
            if (OT_DATA_NODE* item = ot_array_index(s(), array, i))
                out.push_back(ot_node_is_null(item) ? "<null>" : static_cast<const char*>(ot_node_ptr(item)));
        return out;
    }

private:
    std::deque<OB_RTINST*> made_;  // the slots of the references never move
};

// Slots 1 to 5 exist and start with a default object; 0 and 6 lie just outside on either side. The
// 1 passed as a service is no object, and the call is expected to answer null for a slot out of
// range.
TEST(ContextServiceSlots, DefaultsAndReplacement)
{
    EXPECT_EQ(QW_GetContextService(0), nullptr);
    EXPECT_EQ(QW_GetContextService(6), nullptr);
    EXPECT_EQ(QW_SetContextService(6, reinterpret_cast<ContextService*>(1)), nullptr);
    for (long kind = 1; kind <= 5; ++kind) {
        ASSERT_NE(QW_GetContextService(kind), nullptr) << kind;
        EXPECT_EQ(QW_GetContextService(kind)->server_code(), 0) << kind;
    }
    auto* t = static_cast<TransactionContextService*>(QW_GetContextService(QW_CONTEXT_TRANSACTION));
    // The five answers are or-ed together, so the sum is 0 only if each of them is 0.
    EXPECT_EQ(t->SetComplete() | t->SetAbort() | t->EnableCommit() | t->DisableCommit() | t->IsInTransaction(), 0);
    EXPECT_EQ(t->IsTransactionAborted(), 1);
    auto* security = static_cast<SecurityContextService*>(QW_GetContextService(QW_CONTEXT_SECURITY));
    // The calls in the braces run from left to right, so the answers line up with the expected
    // list: CreateInstance gives the 57 and Lookup the final -1.
    const long security_answers[] = {security->IsCallerInRole("role"), security->ImpersonateClient(),
                                     security->RevertToSelf(), security->IsImpersonating(),
                                     security->IsSecurityEnabled(), security->CreateInstance(nullptr, 0, "c"),
                                     security->Lookup(nullptr, 0, "c")};
    EXPECT_EQ(std::vector<long>(std::begin(security_answers), std::end(security_answers)),
              (std::vector<long>{0, -1, -1, 0, 0, 57, -1}));
    auto* cache = static_cast<ConnectionCacheContextService*>(QW_GetContextService(QW_CONTEXT_CONNECTION_CACHE));
    EXPECT_EQ(cache->GetCacheByName(nullptr, nullptr), 1001);
    EXPECT_EQ(cache->GetCacheByUser(nullptr, nullptr, nullptr, nullptr, nullptr), 1001);
    EXPECT_EQ(cache->GetConnection(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1001);
    EXPECT_EQ(cache->ReleaseConnection(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1001);
    EXPECT_EQ(cache->IsServerConnection(nullptr, 0), 0);

    // A host's service replaces the default and is handed back when the host restores it.
    ContextService* logging = QW_GetContextService(QW_CONTEXT_LOGGING);
    // Any other service object would do for the swap, as only pointers are compared. The slots are
    // process-wide, so the last step has to put the logging service back for the tests that
    // follow.
    ContextService* mine = QW_GetContextService(QW_CONTEXT_TRANSACTION);
    EXPECT_EQ(QW_SetContextService(QW_CONTEXT_LOGGING, mine), logging);
    EXPECT_EQ(QW_GetContextService(QW_CONTEXT_LOGGING), mine);
    EXPECT_EQ(QW_SetContextService(QW_CONTEXT_LOGGING, logging), mine);
}

TEST_F(ContextServices, ServicesByName)
{
    // The rows pin down how names match: case does not matter and text after the known name is
    // accepted, so "INTERNETxyz" makes an Internet object, while the shortened "Env" makes none
    // and answers 0.
    const struct {
        const char* name;
        long result;
        unsigned short made;  // the system class of the object made (0: none)
    } rows[] = {
        {"INTERNETxyz", 1, kInternet}, {"internet", 1, kInternet},           {"Env", 0, 0},
        {"EnvironmentFoo", 1, kEnvironment}, {"contextinformation", 1, kInformation}, {"Keyword", 1, kKeyword},
        {"NoSuchService", 0, 0},
    };
    for (const auto& row : rows) {
        OB_RTINST* made = nullptr;
        EXPECT_EQ(get_service(row.name, &made), row.result) << row.name;
        // No object counts as class 0, which is what the rows without a service expect.
        EXPECT_EQ(made ? ob_get_obinst_system_class(s(), made) : 0, row.made) << row.name;
    }
    // An application class derived from the service class, named as the service.
    OB_RTINST* mine = nullptr;
    EXPECT_EQ(get_service("n_myservice", &mine), 1);
    ASSERT_NE(mine, nullptr);
    EXPECT_STREQ(ob_get_obinst_class_name(s(), mine), "n_myservice");
    // Secure mode refuses the Internet service only.
    s()->security = 0x8;
    // Starts as null, and get_service also resets it, so the null check after the refused call
    // cannot see an object from an earlier one.
    OB_RTINST* refused = nullptr;
    EXPECT_EQ(get_service("Internet", &refused), 0);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(get_service("Keyword", &refused), 1);
    // A null name answers a null -1.
    auto out = variable(16480);
    // A string argument with the null flag and no data; string() cannot make one, as it always
    // copies a text.
    OT_DATA_NODE null_name = {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING};
    const OT_RETURN_VAL r = call(ob_get_service, nullptr, {null_name, by_ref(*out)});
    EXPECT_TRUE(is_null(r));
}

TEST_F(ContextServices, HostFactoryComesFirst)
{
    // A local object that the session refers to, so it has to be taken out again before the test
    // returns. The count follows this: 1 at first, 2 while the session holds it, 1 at the end.
    HostFactory host;
    ASSERT_EQ(ob_set_session_icontext(s(), &host), 1);
    EXPECT_EQ(host.refs, 2);
    // A failing host factory: the default one answers.
    OB_RTINST* made = nullptr;
    // The host starts in fail mode and answers E_FAIL, which must not end the search.
    EXPECT_EQ(get_service("Keyword", &made), 1);
    EXPECT_EQ(made ? ob_get_obinst_system_class(s(), made) : 0, kKeyword);
    // The host's object, ready.
    host.mode = HostFactory::create;
    EXPECT_EQ(get_service("Keyword", &made), 1);
    // "Keyword" was asked for, yet a ContextInformation object comes back: it can only be the
    // host's.
    EXPECT_EQ(made ? ob_get_obinst_system_class(s(), made) : 0, kInformation);
    // A status left by the host's initialisation: the object is destroyed, the status answered.
    host.status = 57;
    EXPECT_EQ(get_service("Keyword", &made), 57);
    EXPECT_EQ(made, nullptr);
    // One request for each of the three lookups above, the failed one included.
    EXPECT_EQ(host.calls, 3);
    ASSERT_EQ(ob_set_session_icontext(s(), nullptr), 1);
    EXPECT_EQ(host.refs, 1);
}

TEST_F(ContextServices, ContextInformation)
{
    // Each row gives a routine with the value expected from the default and from the host. For the
    // major version that is 9 without a host or with one that does not implement it, 11 from a
    // host that answers, and 0 with result -1 when the host fails.
    const struct {
        Routine routine;
        bool text;
        const char* default_text;
        long default_number;
        const char* host_text;
        long host_number;
    } rows[] = {
        {ob_get_ci_name, true, "Quillenworks Runtime", 0, "host name", 0},
        {ob_get_ci_short_name, true, "DEZid", 0, "short", 0},
        {ob_get_ci_co_name, true, "Corvane, Inc.", 0, "company", 0},
        {ob_get_ci_ver_name, true, "9.0.1", 0, "1.2.3", 0},
        {ob_get_ci_majver, false, nullptr, 9, nullptr, 11},
        {ob_get_ci_minver, false, nullptr, 0, nullptr, 12},
        {ob_get_ci_fixver, false, nullptr, 1, nullptr, 13},
    };
    OB_RTINST* info = system_object(kInformation);
    ASSERT_NE(info, nullptr);
    HostInformation host;
    // Calls one getter with a fresh variable and gives its value as text, so strings and numbers
    // share one comparison. The number variable starts as a 0 that is not null, so a failed call
    // reads "0" where a failed text reads "<null>".
    auto read = [&](Routine routine, bool text, long* result) {
        auto v = text ? variable(OT_TYPE_STRING) : variable(OT_TYPE_INT, OT_FLAGS_INLINE16);
        *result = int_of(call(routine, info, {by_ref(*v)}));
        return text ? string_of(*v) : std::to_string(static_cast<short>(v->node.data));
    };
    for (const Answer answer : {Answer::not_implemented, Answer::value, Answer::failure}) {
        host.answer = answer;
        for (bool with_host : {false, true}) {
            // The test writes the pointer itself, without AddRef, so the field holds no counted
            // reference during these rounds.
            ob_set_ulong_field(s(), info, OB_SERVICE_FIELD_HOST, with_host ? reinterpret_cast<unsigned long>(&host) : 0);
            // Without a host the answer makes no difference, so that case runs once: four rounds
            // of seven rows in all.
            if (!with_host && answer != Answer::value)
                continue;
            for (const auto& row : rows) {
                long result = 0;
                const std::string got = read(row.routine, row.text, &result);
                const bool default_answer = !with_host || answer == Answer::not_implemented;
                // Failure is decided first, and only with a host present. Otherwise the text or
                // the number comes from the default or the host column, as default_answer says.
                const std::string want = answer == Answer::failure && with_host
                                             ? (row.text ? "<null>" : "0")
                                         : row.text ? (default_answer ? row.default_text : row.host_text)
                                                    : std::to_string(default_answer ? row.default_number
                                                                                    : row.host_number);
                EXPECT_EQ(result, answer == Answer::failure && with_host ? -1 : 1) << want;
                EXPECT_EQ(got, want);
            }
        }
    }
    // The host object has no default.
    ob_set_ulong_field(s(), info, OB_SERVICE_FIELD_HOST, 0);
    auto object = variable(16480);
    EXPECT_EQ(int_of(call(ob_get_ci_host_object, info, {by_ref(*object)})), -1);
    // The destroy routine releases the host interface and clears the field.
    ob_set_ulong_field(s(), info, OB_SERVICE_FIELD_HOST, reinterpret_cast<unsigned long>(&host));
    // Gives the field a reference of its own to release: the destroy routine must bring the count
    // from 2 to 1, the test's own.
    host.refs = 2;
    call(ob_destroy_ci, info);
    EXPECT_EQ(host.refs, 1);
    EXPECT_EQ(ob_get_ulong_field(s(), info, OB_SERVICE_FIELD_HOST), 0u);
}

TEST_F(ContextServices, ContextKeywords)
{
    OB_RTINST* keywords = system_object(kKeyword);
    ASSERT_NE(keywords, nullptr);
    // The variable starts as a null array of strings; by_ref passes the array flag on to the
    // routine.
    const unsigned short array_flags = OT_FLAGS_NULL_APART | OT_FLAG_ARRAY;
    // Without a host the keywords come from the process's environment. The second call, with
    // nothing after the equals sign, removes its variable, so that name is surely unset.
    _putenv("QW_TEST_KEYWORD=set value");
    _putenv("QW_TEST_UNSET=");
    auto unset = variable(OT_TYPE_STRING, array_flags);
    EXPECT_EQ(int_of(call(ob_get_context_keywords, keywords, {string("QW_TEST_UNSET"), by_ref(*unset)})), -1);
    // An unset keyword answers -1 but still stores an array, an empty one. The host failure
    // further down also answers -1 and leaves no array at all, hence the check of the pointer in
    // both places.
    EXPECT_NE(ot_node_ptr(&unset->node), nullptr);
    EXPECT_EQ(strings_of(*unset), std::vector<std::string>{});
    auto set = variable(OT_TYPE_STRING, array_flags);
    EXPECT_EQ(int_of(call(ob_get_context_keywords, keywords, {string("QW_TEST_KEYWORD"), by_ref(*set)})), 1);
    EXPECT_EQ(strings_of(*set), std::vector<std::string>{"set value"});

    HostKeywords host;
    ob_set_ulong_field(s(), keywords, OB_SERVICE_FIELD_HOST, reinterpret_cast<unsigned long>(&host));
    auto hosted = variable(OT_TYPE_STRING, array_flags);
    EXPECT_EQ(int_of(call(ob_get_context_keywords, keywords, {string("key"), by_ref(*hosted)})), 1);
    EXPECT_EQ(strings_of(*hosted), (std::vector<std::string>{"key=0", "key=1"}));
    // E_NOTIMPL sends the routine back to the environment, so the value set above appears again.
    host.answer = Answer::not_implemented;
    auto fallback = variable(OT_TYPE_STRING, array_flags);
    EXPECT_EQ(int_of(call(ob_get_context_keywords, keywords, {string("QW_TEST_KEYWORD"), by_ref(*fallback)})), 1);
    EXPECT_EQ(strings_of(*fallback), std::vector<std::string>{"set value"});
    host.answer = Answer::failure;
    auto failed = variable(OT_TYPE_STRING, array_flags);
    // A real failure does not fall back, although the environment has a value for this keyword.
    EXPECT_EQ(int_of(call(ob_get_context_keywords, keywords, {string("QW_TEST_KEYWORD"), by_ref(*failed)})), -1);
    EXPECT_EQ(ot_node_ptr(&failed->node), nullptr);
    // The host is a local of this test and ends before the tear-down destroys the keyword object,
    // so the field must not point to it by then.
    ob_set_ulong_field(s(), keywords, OB_SERVICE_FIELD_HOST, 0);
}

// ---- the Internet service against a loopback server

// Serves one connection per reply in order: reads the request (head and, with a length, its
// body) and writes the reply; a reply that ends in "<close>" stops there and closes.
class LoopbackServer {
public:
    explicit LoopbackServer(std::vector<std::string> replies) : replies_(std::move(replies))
    {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        // The port is left at 0 in the address, so the system picks a free one, and getsockname
        // reads it back for url() and port(). Listening starts before the constructor returns, so
        // a client may connect at once, even before the thread reaches its accept.
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        int size = sizeof at;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
        listen(listener_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        // The thread is joined before its member is destroyed, as a std::thread still joinable
        // then would end the process. WSACleanup comes after that, once the thread has finished
        // with its sockets.
        closesocket(listener_);
        thread_.join();
        WSACleanup();
    }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    unsigned short port() const { return port_; }
    // A copy of what has come in so far. Each request is stored before its reply is sent, so a
    // call that has received its reply finds its request here.
    std::vector<std::string> requests() const { return requests_; }

private:
    void serve()
    {
        for (const std::string& reply : replies_) {
            // Bounded: a client that never comes leaves the accept after the select's time-out.
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(listener_, &ready);
            timeval wait = {10, 0};
            // Winsock ignores the first argument, so 0 will do. Any result but 1, a time-out or an
            // error, ends the thread with the remaining replies unsent.
            if (select(0, &ready, nullptr, nullptr, &wait) != 1)
                return;
            SOCKET c = accept(listener_, nullptr, nullptr);
            if (c == INVALID_SOCKET)
                return;
            requests_.push_back(read_request(c));
            std::string out = reply;
            const size_t close_at = out.find("<close>");
            if (close_at != std::string::npos)
                out.resize(close_at);
            send(c, out.data(), static_cast<int>(out.size()), 0);
            // Ends the sending side first, so the client sees the end of the data after the reply.
            shutdown(c, SD_SEND);
            closesocket(c);
        }
    }
    // Collects the request until it is complete. On a time-out, an error or an early close it
    // returns what it has, so the test fails on the text and does not hang.
    static std::string read_request(SOCKET c)
    {
        std::string in;
        char buffer[1024];
        timeval wait = {10, 0};
        for (;;) {
            const size_t head = in.find("\r\n\r\n");
            if (head != std::string::npos) {
                const size_t length_at = in.find("Content-Length: ");
                // The 16 is the length of "Content-Length: ", whose spelling and case must match
                // exactly. Without that header the body counts as empty and the request ends with
                // its head.
                const size_t length = length_at == std::string::npos ? 0 : strtoul(in.c_str() + length_at + 16, nullptr, 10);
                // The 4 covers the blank line's "\r\n\r\n". With a body of 7 bytes, reading goes
                // on until 7 bytes past it have arrived, since head and body may come in separate
                // pieces.
                if (in.size() >= head + 4 + length)
                    return in;
            }
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(c, &ready);
            if (select(0, &ready, nullptr, nullptr, &wait) != 1)
                return in;
            const int got = recv(c, buffer, sizeof buffer, 0);
            if (got <= 0)
                return in;
            in.append(buffer, static_cast<size_t>(got));
        }
    }

    std::vector<std::string> replies_;
    std::vector<std::string> requests_;
    SOCKET listener_ = INVALID_SOCKET;
    unsigned short port_ = 0;
    std::thread thread_;
};

class Internet : public ContextServices {
protected:
    OT_DATA_NODE blob(const std::string& bytes)
    {
        OT_DATA_NODE node = {};
        // The length is passed along with the data, so the blob does not depend on a terminating
        // zero.
        ob_inet_binary_arg(s(), &node, bytes.data(), 0, static_cast<unsigned long>(bytes.size()));
        return node;
    }
};

TEST_F(Internet, GetDeliversTheReply)
{
    // Two replies mean two connections, served in this order: the first answers /page, the second
    // /empty.
    LoopbackServer server({"HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\nhello world",
                           "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"});
    OB_RTINST* inet = system_object(kInternet);
    OB_RTINST* result = create_result();
    ASSERT_NE(inet, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(int_of(call(ob_get_url, inet, {string(server.url("/page").c_str()), object_node(result)})), 1);
    // An empty reply delivers nothing and answers -1.
    EXPECT_EQ(int_of(call(ob_get_url, inet, {string(server.url("/empty").c_str()), object_node(result)})), -1);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The minor version of HTTP is left open here, while the post test below demands 1.0.
    EXPECT_EQ(requests[0].rfind("GET /page HTTP/1.", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("User-Agent: Quillenworks\r\n"), std::string::npos) << requests[0];
}

TEST_F(Internet, PostSendsTheBlob)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\ndone"});
    OB_RTINST* inet = system_object(kInternet);
    OB_RTINST* result = create_result();
    ASSERT_NE(result, nullptr);
    // The URL below names no port, so this argument is the only way the call can find the server.
    const OT_DATA_NODE port = {server.port(), OT_FLAGS_INLINE32, OT_TYPE_LONG};
    const std::string url = "http://127.0.0.1/form?x=1";
    EXPECT_EQ(int_of(call(ob_put_url, inet,
                          {string(url.c_str()), blob("a=1&b=2"),
                           string("Content-Type: application/x-www-form-urlencoded\r\n"), port, object_node(result)})),
              1);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The path is expected without the "?x=1" of the URL.
    EXPECT_EQ(requests[0].rfind("POST /form HTTP/1.0\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    // The body is the last thing in the request, and "a=1&b=2" is 7 characters long.
    EXPECT_EQ(requests[0].substr(requests[0].size() - 7), "a=1&b=2");
    // Not HTTP: -5 without a connection.
    EXPECT_EQ(int_of(call(ob_put_url, inet, {string("ftp://127.0.0.1/x"), blob("x"), string(""), object_node(result)})),
              -5);
}

// A host that opens no connection: it notes each call as one line of text and returns the answer
// the test has set.
class HostInternet final : public InternetHost {
public:
    long answer = 0;
    std::string last;
    long __stdcall QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    // Fixed numbers, as the object is a local of the test and its lifetime does not hang on a
    // count.
    unsigned long __stdcall AddRef() override { return 2; }
    unsigned long __stdcall Release() override { return 1; }
    long __stdcall GetURL(obthis*, const char* url, OB_RTINST*) override { return note("get ", url); }
    long __stdcall PostURL(obthis*, const char* url, const void* data, unsigned long length, const char* header,
                           OB_RTINST*) override
    {
        // The data comes with a length and is copied by it. The joined text is a temporary that
        // lasts until note() has returned, and note() keeps its own copy.
        return note("post ", (std::string(url) + " " + std::string(static_cast<const char*>(data), length) + " " + header).c_str());
    }
    long __stdcall HyperlinkToURL(obthis*, const char* url) override { return note("link ", url); }

private:
    long note(const char* what, const char* text)
    {
        // Recorded whatever the answer is, so a call that the host fails can be checked as well.
        last = std::string(what) + text;
        return answer;
    }
};

TEST_F(Internet, HostTakesTheCallsOver)
{
    OB_RTINST* inet = system_object(kInternet);
    OB_RTINST* result = create_result();
    HostInternet host;
    // With this field set the calls go to the host, so the addresses used below need not exist.
    ob_set_ulong_field(s(), inet, OB_SERVICE_FIELD_INET_HOST, reinterpret_cast<unsigned long>(&host));
    EXPECT_EQ(int_of(call(ob_hlink_to_url, inet, {string("http://example.invalid/")})), 1);
    EXPECT_EQ(host.last, "link http://example.invalid/");
    EXPECT_EQ(int_of(call(ob_get_url, inet, {string("http://a/"), object_node(result)})), 1);
    EXPECT_EQ(host.last, "get http://a/");
    // Any host code but 0 is a failure: the routine is expected to answer -1, not the 5 itself.
    host.answer = 5;
    EXPECT_EQ(int_of(call(ob_put_url, inet, {string("http://a/"), blob("xy"), string("H"), object_node(result)})), -1);
    EXPECT_EQ(host.last, "post http://a/ xy H");
    // Null arguments answer a null -1.
    const OT_DATA_NODE null_text = {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING};
    EXPECT_TRUE(is_null(call(ob_hlink_to_url, inet, {null_text})));
    EXPECT_TRUE(is_null(call(ob_get_url, inet, {string("http://a/"), {0, OT_FLAGS_NULL_APART, 16480}})));
    // Cleared while the host still exists; the Internet object outlives it until the tear-down.
    ob_set_ulong_field(s(), inet, OB_SERVICE_FIELD_INET_HOST, 0);
}

}  // namespace
