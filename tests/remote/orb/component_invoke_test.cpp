// The calling side of a component call: a marshaller set up on a proxy whose remote handle is an
// ORB reference writes the invoke request under the routine's ORB name (with the null-indicator
// section for names ending "__N"), the servant of our ORB stand-in answers, and CompleteCall reads
// the return value; _is_a is answered locally and a call set up by name is refused.
#include "tests/ide/fixture.h"

#include <string>

#include "remote/component_marshaller.h"
#include "remote/dqw.h"
#include "sessions/sessions.h"
#include "standins/orb/orb_standin.h"

namespace {

// Renders what the servant has been sent as text such as "long 5; string 'x'", so that a test
// compares a whole request, order included, in one string. The value tests dump their own written
// stream with 0 as second argument; here, on the servant's side, it is 1.
std::string received(ZorStream* s)
{
    char text[2048];
    ZorTest_Dump(s, 1, text, sizeof text);
    return text;
}

// Lends the fixture's session to the marshaller without owning it. The holder has to outlive every
// marshaller built on it, which is why TearDown deletes it after the test body has released its
// own.
class Holder final : public ZOR_SESSION_HOLDER {
public:
    explicit Holder(obthis* s) : s_(s) {}
    obthis* CurrentSession() override { return s_; }

private:
    obthis* s_;
};

// The application-server connection of the call: synchronous streams.
class Connection final : public ZOR_CONNECTION {
public:
    // The comma expression clears the out pointer first and then yields the error code, so a
    // refused interface leaves null behind. The other one-line methods here use the same form.
    long QueryInterface(const GUID&, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    // The counts are constants because the object is a member of another object and its lifetime
    // does not depend on them; a Release must not delete it.
    unsigned long AddRef() override { return 2; }
    unsigned long Release() override { return 1; }
    // Lends the address of the member record, so a test can change the connection's mode before
    // the marshaller asks for it.
    long GetConnectionRecord(ZOR_CONNECTION_RECORD** out) override { return *out = &record, 0; }
    ZOR_CONNECTION_RECORD record = {0};
};

// Everything the marshaller learns about the component comes through here: the connection, the
// package name "pkg" and the remote reference. The package and the class n_comp together give the
// id "pkg/n_comp" that the _is_a and _narrow tests ask about.
class Context final : public ZOR_COMPONENT_CONTEXT {
public:
    long QueryInterface(const GUID& iid, void** out) override
    {
        if (IsEqualGUID(iid, IID_ZOR_CONNECTION))
            return *out = &connection, 0;
        return *out = nullptr, E_NOINTERFACE;
    }
    unsigned long AddRef() override { return 2; }
    unsigned long Release() override { return 1; }
    // Success with a null trace: the marshaller has to cope with a context that offers no trace
    // object.
    long GetTrace(SMI_TRACE** out) override { return *out = nullptr, 0; }
    long GetPackageName(const char** out) override { return *out = "pkg", 0; }
    OB_REMOTE_REFERENCE* GetRemoteReference() override { return reference; }
    Connection connection;
    OB_REMOTE_REFERENCE* reference = nullptr;
};

// The proxies' remote reference: it answers the connection interface; no request goes through it.
class Reference final : public OB_REMOTE_REFERENCE {
public:
    HRESULT __stdcall QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualGUID(iid, IID_ZOR_CONNECTION))
            return *out = &connection, 0;
        return *out = nullptr, E_NOINTERFACE;
    }
    // A connection separate from the context's own. The asynchronous test changes the mode in the
    // context's record and leaves this one at 0.
    Connection connection;
    ULONG __stdcall AddRef() override { return 2; }
    ULONG __stdcall Release() override { return 1; }
    void __stdcall destroy() override {}
    OB_REMOTE_REFERENCE* __stdcall identity() override { return this; }
    long __stdcall has_work() override { return 0; }
    void __stdcall unlink() override {}
    long __stdcall create_object_using(const char*, OB_RTINST** out) override { return *out = nullptr, E_FAIL; }
    long __stdcall add_request(OB_REQUEST*) override { return E_FAIL; }
    long __stdcall reserved9() override { return 0; }
    long __stdcall add_listener(IUnknown*) override { return 0; }
    long __stdcall remove_listener(IUnknown*) override { return 0; }
    void __stdcall session_gone() override {}
    void __stdcall reserved13() override {}
};

// Copies a literal into a block of the QwHeap allocator for the names handed to dqw_proxy_create.
// The extra byte holds the terminator, so "n_comp" takes 7 bytes.
char* heap_text(const char* t)
{
    char* copy = static_cast<char*>(QwHeap_malloc(strlen(t) + 1));
    strcpy(copy, t);
    return copy;
}

// A test sets up a marshaller with call(), writes the request and invokes its stream. That runs
// answer(), which records the request in request_ and writes the reply chosen by the three flags;
// CompleteCall then reads this reply.
class ComponentInvoke : public idetest::QueryTest {
protected:
    static constexpr uint16_t kByRef = 1 << 1;
    static constexpr uint16_t kComp = 0x8004;
    // Declares the component class the proxy stands for. A signature starts with the result and
    // goes on with the arguments: LLS is a long result, a long and a string. The operation name on
    // the wire is built from it, so changing one here changes the names the tests expect.
    void customise(qwlib::Typedef& t) override
    {
        t.cls("n_comp", kComp)
            .super(idetest::kUserObject)
            .field("il_rate", qwlib::T_LONG)
            .array_field("il_bounded", qwlib::T_LONG, qwlib::array_definition(qwlib::array_item_flags(qwlib::T_LONG), {{1, 3}}))
            .function("of_rate", qwlib::T_LONG).arg("al_a", qwlib::T_LONG).arg("as_b", qwlib::T_STRING).signature("LLS")
            .function("of_nulls", qwlib::T_LONG).arg("al_a", qwlib::T_LONG).arg("as_b", qwlib::T_STRING).signature("LLS]N")
            .function("_is_a", qwlib::T_BOOL).arg("as_id", qwlib::T_STRING).signature("BXS")
            .function("of_peer", kComp).arg("an_peer", kComp).signature("CC")
            .function("_narrow", qwlib::T_LONG).arg("an_obj", kComp, kByRef).arg("as_id", qwlib::T_STRING)
            .signature("LRCquillobject.XS");
    }
    void customise_group(qwlib::Group& g) override { g.glbsyms.push_back({"n_comp", 0xFFFF, 0, kComp, qwlib::kDeclClass}); }

    void SetUp() override
    {
        // The base class comes first because s() and the class lookup need the session it sets up.
        QueryTest::SetUp();
        // The largest signed 32-bit limit, meant to keep a timed collection from coming due while
        // objects are held in nothing but a test's local variables.
        s()->gc_time_limit = 0x7FFFFFFF;
        s()->mode = OB_MODE_RUNTIME;
        ZorTest_Reset();
        // Registers the servant under the name the reference below uses. Passing this as the
        // context lets the static callback find the fixture again.
        ZorTest_Activate("comp", "IDL:pkg/n_comp:1.0", answer, this);
        long code = 0;
        ZorObjectRef* reference = new_ZorObjectRef(&code, "comp");
        // A failing ASSERT leaves SetUp at once. holder_ is then still null, and deleting null in
        // TearDown does nothing.
        ASSERT_EQ(dqw_proxy_create(ob_get_session_object(s()), &reference_, reinterpret_cast<unsigned long>(reference),
                                   heap_text("n_comp"), heap_text("n_comp"), 1, &proxy_),
                  0);
        ASSERT_NE(proxy_, nullptr);
        holder_ = new Holder(s());
        // The context and the proxy share one remote reference, so the marshaller meets the same
        // connection owner from either side.
        context_.reference = &reference_;
    }
    void TearDown() override
    {
        delete holder_;
        ZorTest_Reset();
        QueryTest::TearDown();
    }
    // The servant answers the long 42 (and, for "__N" names, the indicators: return value null).
    static void answer(void* context, const char*, ZorStream* s)
    {
        auto* self = static_cast<ComponentInvoke*>(context);
        // The request is recorded before any reply is written, and before the early returns below,
        // so request_ is filled whichever answer is chosen.
        self->request_ = received(s);
        // Three bare longs without a count in front: the reader has to know from the property's
        // declaration that there are three.
        if (self->answer_array_) {
            for (long v : {10L, 20L, 30L})
                s->ops->write_long(s, v);
            return;
        }
        // The reference is deleted as soon as it is written. The test still reads "comp2" from the
        // reply later, so the stream may not depend on this object staying alive.
        if (self->answer_object_) {
            long code = 0;
            ZorObjectRef* other = new_ZorObjectRef(&code, "comp2");
            s->ops->write_object(s, other);
            delete_ZorObjectRef(other);
            return;
        }
        s->ops->write_long(s, 42);
        // Three indicators follow the value, for the result, al_a and as_b in that order, and 1
        // means null. The sequence 1, 0, 0 therefore makes the result null although 42 was written
        // for it.
        if (self->null_reply_) {
            s->ops->write_ulong(s, 3);
            s->ops->write_boolean(s, 1);
            s->ops->write_boolean(s, 0);
            s->ops->write_boolean(s, 0);
        }
    }
    // Finds a routine's id by trying the ids from 0 to 399 and comparing prototype names; the
    // first match wins, so overloads are not told apart. 0xFFFF means that no name matched.
    unsigned short vtable_of(const char* name)
    {
        OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(proxy_);
        for (unsigned short id = 0; id < 400; ++id) {
            // Group and class id are set afresh in each pass because ob_get_prototype receives
            // their addresses and may change them. The name is then looked up in the group they
            // hold after the call.
            OB_GROUP* g = cls->group;
            unsigned short class_id = cls->class_id;
            OB_PROTO_ROW* row = ob_get_prototype(s(), &g, &class_id, id);
            const char* text = row && row->proto ? ob_conpool_text(g->typedefs->conpool, row->proto->name) : nullptr;
            if (text && strcmp(text, name) == 0)
                return id;
        }
        return 0xFFFF;
    }
    // Prepares an invoke request on the proxy and hands the marshaller over with one reference,
    // which the caller gives back with Release. The marshaller keeps the pointer to args, so the
    // array must live until the request is written.
    ZOR_MARSHALING* call(const char* routine, OT_DATA_NODE* args, unsigned short count)
    {
        auto* m = new ZOR_MARSHALING(&context_, holder_);
        // A new marshaller starts with a count of 0; without this AddRef the first balanced AddRef
        // and Release made during the call would bring it back to 0.
        m->AddRef();
        m->SetRequestKind(ZOR_REQUEST_INVOKE);
        m->SetTarget(proxy_);
        // The 1 asks to wait for the reply, which the servant's side sees as oneway 0.
        m->SetRoutine(vtable_of(routine), 1);
        m->SetArguments(count, args);
        return m;
    }
    // The string is copied into the session's lvalue pool because the node carries an address into
    // session storage, not a pointer to the literal.
    OT_DATA_NODE text(const char* t)
    {
        return {reinterpret_cast<unsigned long>(qwstg_strdup(s()->storage, t, s()->lvalue_pool)), OT_FLAGS_APART,
                OT_TYPE_STRING};
    }

    Context context_;
    Reference reference_;
    Holder* holder_ = nullptr;
    OB_RTINST* proxy_ = nullptr;
    std::string request_;
    // The flags choose the servant's answer and must be set before invoke. With all of them false
    // the reply is the single long 42; the fixture is built anew for every test, so none carries
    // over.
    bool null_reply_ = false;
    bool answer_object_ = false;
    bool answer_array_ = false;
};

TEST_F(ComponentInvoke, ARoutineIsInvokedUnderItsNameAndSignatureAndItsReplyRead)
{
    OT_DATA_NODE args[2] = {{5, OT_FLAGS_INLINE32, OT_TYPE_LONG}, text("x")};
    ZOR_MARSHALING* m = call("of_rate", args, 2);
    ASSERT_EQ(m->WriteRequest(), 0);
    EXPECT_FALSE(m->null_indicator_mode);
    // WriteRequest has merely filled the stream; it is this call that runs the servant, so
    // request_ and the last request's name can be checked from here on.
    m->stream->ops->invoke(m->stream);
    char op[128];
    long oneway = -1;
    ZorTest_LastRequest(op, sizeof op, &oneway);
    // The operation name is the routine's name, two underscores and its signature, so overloads
    // with different arguments would get different names.
    EXPECT_STREQ(op, "of_rate__LLS");
    EXPECT_EQ(oneway, 0);
    EXPECT_EQ(request_, "long 5; string 'x'");
    m->reply_received = true;  // the connection driver's part after a successful invoke
    ASSERT_EQ(m->CompleteCall(0, nullptr), 0);
    OT_DATA_NODE result = {};
    m->GetReturnValue(&result);
    EXPECT_EQ(result.type, OT_TYPE_LONG);
    EXPECT_EQ(result.data, 42u);
    m->Release();
}

TEST_F(ComponentInvoke, ANameEndingInNullsCarriesTheIndicatorSectionBothWays)
{
    null_reply_ = true;
    OT_DATA_NODE args[2] = {{5, OT_FLAGS_INLINE32, OT_TYPE_LONG}, {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING}};
    ZOR_MARSHALING* m = call("of_nulls", args, 2);
    ASSERT_EQ(m->WriteRequest(), 0);
    EXPECT_TRUE(m->null_indicator_mode);
    m->stream->ops->invoke(m->stream);
    // The null string still travels, as a one-blank placeholder, which keeps the values in their
    // places. The section then has 3 entries: 0 for the result, 0 for the 5 and 1 for the null
    // string.
    EXPECT_EQ(request_, "long 5; string ' '; ulong 3; bool 0; bool 0; bool 1");
    m->reply_received = true;
    ASSERT_EQ(m->CompleteCall(0, nullptr), 0);
    OT_DATA_NODE result = {};
    m->GetReturnValue(&result);
    EXPECT_TRUE(ot_node_is_null(&result));  // indicator 0: the return value is null
    m->Release();
}

TEST_F(ComponentInvoke, ProxiesTravelAsTheirReferencesAndComeBackAsProxies)
{
    answer_object_ = true;
    // An object node carries the instance's address; the marshaller sends the name behind the
    // proxy's remote handle in its place.
    OT_DATA_NODE args[1] = {{reinterpret_cast<unsigned long>(proxy_), OT_FLAGS_APART, kComp}};
    ZOR_MARSHALING* m = call("of_peer", args, 1);
    ASSERT_EQ(m->WriteRequest(), 0);
    m->stream->ops->invoke(m->stream);
    EXPECT_EQ(request_, "object comp");
    m->reply_received = true;
    ASSERT_EQ(m->CompleteCall(0, nullptr), 0);
    OT_DATA_NODE result = {};
    m->GetReturnValue(&result);
    auto* other = static_cast<OB_RTINST*>(ot_node_ptr(&result));
    ASSERT_NE(other, nullptr);
    OB_REMOTE_PROXY* proxy = ob_as_remote_proxy(other);
    ASSERT_NE(proxy, nullptr);
    // The handle of the new proxy is the reference that came in the reply, so its text is comp2
    // and not the comp that was sent.
    EXPECT_STREQ(ZorObjectRef_str(reinterpret_cast<ZorObjectRef*>(proxy->getRemoteHandle())), "comp2");
    m->Release();

    // A local object has no reference to send.
    OB_RTINST* local = nullptr;
    ASSERT_EQ(ob_create_local_object(s(), group, kUser, nullptr, &local), 0);
    // The node claims the component's type but points to a plain local object. The refusal thus
    // comes from the object having no remote reference, not from its declared type.
    OT_DATA_NODE mine[1] = {{reinterpret_cast<unsigned long>(local), OT_FLAGS_APART, kComp}};
    m = call("of_peer", mine, 1);
    EXPECT_EQ(m->WriteRequest(), E_FAIL);
    m->Release();
    ob_destroy_obinst(s(), local);
}

TEST_F(ComponentInvoke, NarrowMakesAProxyOfTheVariablesClassLocally)
{
    // The routine's answer is 0 for success and 1 for failure, and it is set even when
    // WriteRequest returns E_FAIL.
    struct Case {
        const char* id;
        long rc;
        unsigned long answer;
    };
    for (const Case c : {Case{"pkg/n_comp", 0, 0}, Case{"pkg/other", E_FAIL, 1}}) {
        OT_DATA_NODE variable = {0, OT_FLAGS_NULL_APART, kComp};
        // By-reference passing: the argument points to a reference block for the local variable,
        // so the new proxy shows up in the variable itself. The block is freed at the end of the
        // pass, after the marshaller that used it.
        OT_DATA_NODE args[2] = {{reinterpret_cast<unsigned long>(ot_build_simple_refpak(s(), &variable, group->id)),
                                 OT_PASS_BYREF, kComp},
                                text(c.id)};
        ZOR_MARSHALING* m = call("_narrow", args, 2);
        EXPECT_EQ(m->WriteRequest(), c.rc) << c.id;
        EXPECT_EQ(m->stream, nullptr);
        EXPECT_EQ(m->return_value.data, c.answer);
        auto* made = static_cast<OB_RTINST*>(ot_node_ptr(&variable));
        EXPECT_EQ(made != nullptr, c.rc == 0);
        if (made) {
            EXPECT_NE(ob_as_remote_proxy(made), nullptr);
        }
        m->Release();
        ot_free_refpak(s(), static_cast<OT_REFPAK*>(ot_node_ptr(&args[0])));
    }
}

TEST_F(ComponentInvoke, AnAsynchronousConnectionsReplyArrivesInItsCarrier)
{
    // Mode 1 is set before the marshaller is built, so it finds an asynchronous connection from
    // the start.
    context_.connection.record.mode = 1;
    OT_DATA_NODE args[2] = {{5, OT_FLAGS_INLINE32, OT_TYPE_LONG}, text("x")};
    ZOR_MARSHALING* m = call("of_rate", args, 2);
    EXPECT_EQ(m->WriteRequest(), E_FAIL);  // no asynchronous stream creation is bound
    // The reply is written by hand because no request went out: a stream holding the long 42 takes
    // the place of the servant's answer.
    ZorStream* reply = ZorTest_NewLoopbackStream(1);
    reply->ops->write_long(reply, 42);
    auto* carrier = new ZOR_ASYNC_REPLY(reply);
    // A failed status comes back unchanged, and the 42 in the carrier stays unread for the
    // successful call further down.
    EXPECT_EQ(m->CompleteCall(-5, carrier), -5);
    EXPECT_EQ(m->CompleteCall(static_cast<long>(0x80040C70), carrier), E_FAIL);  // no stream to read
    EXPECT_EQ(m->CompleteCall(0, nullptr), 0);
    ASSERT_EQ(m->CompleteCall(0, carrier), 0);
    OT_DATA_NODE result = {};
    m->GetReturnValue(&result);
    EXPECT_EQ(result.data, 42u);
    EXPECT_EQ(m->ReplyArrived(static_cast<long>(0x80040C70), reply), static_cast<long>(0x80042008));
    EXPECT_EQ(m->ReplyArrived(-1, reply), static_cast<long>(0x80042001));
    carrier->Release();
    // Releasing the marshaller would finish the stream it still points to, and the last line of
    // the test finishes that same stream. Clearing the pointer keeps it to one finish.
    m->stream = nullptr;  // the reply stream is the carrier's
    m->Release();
    reply->ops->finish(reply);
}

TEST_F(ComponentInvoke, PropertiesAreSetAndGotThroughTheirAccessorOperations)
{
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(proxy_);
    unsigned long count = 0;
    unsigned long status = 0;
    OB_FIELD_INFO* fields = ob_get_type_field_info(s(), cls->group, cls->class_id, &count, &status, 1);
    // 0xFFFF stands for not found. A null field table skips the loop and is caught by the same
    // assertion as an absent name.
    unsigned short index = 0xFFFF;
    for (unsigned long i = 0; fields && i < count; ++i)
        if (fields[i].name && strcmp(fields[i].name, "il_rate") == 0)
            index = static_cast<unsigned short>(i);
    ob_free_memory(s(), fields);
    ASSERT_NE(index, 0xFFFF);

    OT_DATA_NODE value[1] = {{7, OT_FLAGS_INLINE16, OT_TYPE_INT}};  // takes the property's type
    ZOR_MARSHALING* m = call("of_rate", value, 1);
    // Replaces the invoke kind that call() has set. From here the property index decides the
    // operation name, so of_rate does not appear in it.
    m->SetRequestKind(ZOR_REQUEST_SET_PROPERTY);
    m->SetPropertyIndex(index);
    ASSERT_EQ(m->WriteRequest(), 0);
    m->stream->ops->invoke(m->stream);
    char op[128];
    ZorTest_LastRequest(op, sizeof op, nullptr);
    EXPECT_STREQ(op, "_set_il_rate");
    EXPECT_EQ(request_, "long 7");
    m->Release();

    m = call("of_rate", nullptr, 0);
    m->SetRequestKind(ZOR_REQUEST_GET_PROPERTY);
    m->SetPropertyIndex(index);
    ASSERT_EQ(m->WriteRequest(), 0);
    // The getter's result is known to be expected as soon as the request is written, before any
    // reply.
    EXPECT_TRUE(m->has_return_value);
    m->stream->ops->invoke(m->stream);
    ZorTest_LastRequest(op, sizeof op, nullptr);
    EXPECT_STREQ(op, "_get_il_rate");
    EXPECT_EQ(request_, "");
    m->reply_received = true;
    ASSERT_EQ(m->CompleteCall(0, nullptr), 0);
    OT_DATA_NODE result = {};
    m->GetReturnValue(&result);
    EXPECT_EQ(result.type, OT_TYPE_LONG);
    EXPECT_EQ(result.data, 42u);
    m->Release();
}

// A bounded array property travels without a count: it is read back in its declared bounds.
TEST_F(ComponentInvoke, ABoundedArrayPropertyComesBackInItsBounds)
{
    // The index is a position in the class's complete field table, so it is looked up by name and
    // not assumed from the order of declaration in n_comp.
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(proxy_);
    unsigned long count = 0;
    unsigned long status = 0;
    OB_FIELD_INFO* fields = ob_get_type_field_info(s(), cls->group, cls->class_id, &count, &status, 1);
    unsigned short index = 0xFFFF;
    for (unsigned long i = 0; fields && i < count; ++i)
        if (fields[i].name && strcmp(fields[i].name, "il_bounded") == 0)
            index = static_cast<unsigned short>(i);
    ob_free_memory(s(), fields);
    ASSERT_NE(index, 0xFFFF);

    answer_array_ = true;
    ZOR_MARSHALING* m = call("of_rate", nullptr, 0);
    m->SetRequestKind(ZOR_REQUEST_GET_PROPERTY);
    m->SetPropertyIndex(index);
    ASSERT_EQ(m->WriteRequest(), 0);
    m->stream->ops->invoke(m->stream);
    m->reply_received = true;
    ASSERT_EQ(m->CompleteCall(0, nullptr), 0);
    OT_DATA_NODE result = {};
    m->GetReturnValue(&result);
    auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(&result));
    ASSERT_NE(array, nullptr);
    // The array must keep its declared shape, 1 to 3. An unbounded array would have taken the
    // first long, 10, for its count.
    EXPECT_EQ(ot_is_array_unbounded(s(), array), 0);
    ASSERT_EQ(array->dimensions, 1);
    EXPECT_EQ(array->bounds[0].lower, 1);
    EXPECT_EQ(array->bounds[0].upper, 3);
    std::string items;
    // ot_array_index takes a storage position from 0, so positions 0 to 2 are the subscripts 1 to
    // 3.
    for (unsigned long i = 0; i < 3; ++i)
        items += std::to_string(ot_get_long_value(s(), ot_array_index(s(), array, i))) + " ";
    EXPECT_EQ(items, "10 20 30 ");
    ot_free_array(s(), &result);
    m->Release();
}

TEST_F(ComponentInvoke, DestroyAndReleaseGiveTheReferenceBackWithoutAStream)
{
    // The count is taken as a difference because the proxy from SetUp already holds a reference.
    const long references = ZorTest_Live(2);
    // Built without call(), as a destroy request has neither a routine nor arguments.
    auto* m = new ZOR_MARSHALING(&context_, holder_);
    m->AddRef();
    m->SetRequestKind(ZOR_REQUEST_DESTROY);
    m->SetTarget(proxy_);
    EXPECT_EQ(m->WriteRequest(), 0);
    EXPECT_EQ(m->stream, nullptr);
    EXPECT_TRUE(m->handled_locally);
    EXPECT_EQ(m->CompleteCall(0, nullptr), 0);
    EXPECT_EQ(ZorTest_Live(2), references - 1);
    m->Release();
}

TEST_F(ComponentInvoke, IsAIsAnsweredLocallyAndACallByNameIsRefused)
{
    struct Case {
        const char* id;
        unsigned long answer;
    };
    // The bare name and the full id mean the same class, and the IDL prefix is matched without
    // regard to case. Another name gives a plain 0, not an error.
    for (const Case c : {Case{"pkg/n_comp", 1}, Case{"IDL:pkg/n_comp:1.0", 1}, Case{"idl:pkg/n_comp:1.0", 1},
                         Case{"pkg/other", 0}}) {
        OT_DATA_NODE args[1] = {text(c.id)};
        ZOR_MARSHALING* m = call("_is_a", args, 1);
        ASSERT_EQ(m->WriteRequest(), 0);
        EXPECT_EQ(m->stream, nullptr);  // nothing on any stream
        EXPECT_EQ(m->CompleteCall(0, nullptr), 0);
        EXPECT_EQ(m->return_value.type, OT_TYPE_BOOL);
        EXPECT_EQ(m->return_value.data, c.answer) << c.id;
        m->Release();
    }
    auto* m = new ZOR_MARSHALING(&context_, holder_);
    m->AddRef();
    m->SetRequestKind(ZOR_REQUEST_INVOKE);
    m->SetTarget(proxy_);
    // Takes the place of SetRoutine: with a bare name there is no routine id from which a
    // signature could be found.
    m->SetOperationName("of_rate", 1);
    EXPECT_EQ(m->WriteRequest(), E_FAIL);
    m->Release();
    // Taking the error removes it from the session and makes the test its owner, hence the free at
    // the end.
    RT_ERROR_STRUCT* raised = rt_take_pending_error(s());
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->number, 65);  // 20565, "Dynamic function not found..."
    rt_free_error_struct(s(), raised);
}

}  // namespace
