// Component calls through the marshaller: a serving-side marshaller run by a servant of our ORB
// stand-in reads the request a peer wrote (with and without the null-indicator section and a
// by-reference argument) and writes the reply the peer reads; runtime errors and exceptions
// travel as user exceptions or system-exception statuses and come back as error records.
#include "tests/ide/fixture.h"

#include <functional>
#include <string>

#include "remote/component_marshaller.h"
#include "remote/remote.h"
#include "standins/orb/orb_standin.h"

namespace qw::remote {
// Declared by hand here, so a change to the parameters of the real definitions shows up only when
// the test program is linked.
long CorbaExceptionCode(const char* class_name, long* code);
void ReportComponentRuntimeError(ZOR_MARSHALING* m, RT_ERROR_STRUCT* error, long* handled, long* reported);
void component_operation_name(const char* name, const char* explicit_name, const char* signature, char* out,
                              size_t size);
}  // namespace qw::remote

namespace {

// Lends the fixture's session to the marshaller without owning it, so it must be dropped before
// the session goes away.
class Holder final : public ZOR_SESSION_HOLDER {
public:
    explicit Holder(obthis* s) : s_(s) {}
    obthis* CurrentSession() override { return s_; }

private:
    obthis* s_;
};

// Counts references but never deletes itself, because the provider is a plain member of the
// fixture and is handed out by address.
class Provider final : public ZOR_INSTANCE_PROVIDER {
public:
    unsigned long AddRef() override { return ++refs; }
    unsigned long Release() override { return --refs; }
    unsigned long GetId() override { return 77; }
    // No component instance is needed: the test bodies play the part of the routine between
    // ReadRequest and WriteReply.
    OB_RTINST* GetInstance() override { return nullptr; }
    long refs = 0;
};

// Renders the items on one side of a stream as text joined by "; ". The tests pass 1 for the reply
// a peer gets back from call(), and 0 for what was written straight onto a loopback stream.
std::string dump(ZorStream* s, long which)
{
    char text[2048];
    ZorTest_Dump(s, which, text, sizeof text);
    return text;
}

class ComponentCalls : public idetest::QueryTest {
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        s()->gc_time_limit = 0x7FFFFFFF;
        s()->mode = OB_MODE_RUNTIME;
        // Made after the base SetUp because Holder copies the session pointer once and would keep
        // whatever s() gave earlier.
        holder_ = new Holder(s());
        ZorTest_Reset();
        // The fixture itself travels as the context, since serve is static and needs it to reach
        // body_, holder_ and provider_. The name must match the one the object reference below is
        // made with.
        ZorTest_Activate("component", "IDL:pkg/Component:1.0", serve, this);
        long code = 0;
        target_ = new_ZorObjectRef(&code, "component");
    }
    // Undoes SetUp in reverse: the reference, the ORB's registrations, then the holder, and the
    // base fixture last because the holder points at its session.
    void TearDown() override
    {
        delete_ZorObjectRef(target_);
        ZorTest_Reset();
        delete holder_;
        QueryTest::TearDown();
    }

    // The servant: a serving-side marshaller over the incoming stream, set up as the component
    // host sets it up, runs the test's body.
    static void serve(void* context, const char* operation, ZorStream* stream)
    {
        auto* self = static_cast<ComponentCalls*>(context);
        auto* m = new ZOR_MARSHALING(nullptr, self->holder_, &self->provider_, stream);
        // Brackets the body with its own reference. After the Release below m must not be touched,
        // so a body copies what a test wants to check into locals.
        m->AddRef();
        self->body_(m, operation);
        m->Release();
    }
    // A peer's request: write_request puts the items on the stream, invoke runs the servant.
    template <class Write>
    ZorStream* call(const char* operation, Write write_request)
    {
        long code = 0;
        ZorStream* st = new_ZorStream(&code, target_, 0, operation);
        write_request(st);
        // The servant runs inside this call, so results captured by body_ are ready when call()
        // returns, and locals captured by reference are still alive. A body must be assigned
        // beforehand: an empty std::function would throw.
        st->ops->invoke(st);
        // The stream passes to the caller, which reads the reply from it and then calls finish.
        return st;
    }

    Holder* holder_ = nullptr;
    Provider provider_;
    ZorObjectRef* target_ = nullptr;
    // What the servant does for the current test. An ASSERT_ failing in it leaves only the lambda:
    // serve still releases the marshaller and the test goes on after call().
    std::function<void(ZOR_MARSHALING*, const char*)> body_;
};

TEST_F(ComponentCalls, TheOperationNameOfARoutineCarriesItsConvertedSignature)
{
    struct Case {
        const char* name;
        const char* explicit_name;
        const char* signature;
        const char* operation;
    };
    // In the first row '.' turns into "__C", '[' into "__" and "]," into "___". A leading '+' is
    // dropped in favour of the QWEVT_ prefix, an explicit name wins over the signature, and an
    // empty signature still leaves the "__" separator.
    const Case cases[] = {
        {"f", nullptr, "a.b[c],d", "f__a__Cb__c___d"},
        {"+f", nullptr, "a.b[c],d", "QWEVT_f__a__Cb__c___d"},
        {"f", "getRate__N", "LL", "getRate__N"},
        {"of_count", nullptr, "", "of_count__"},
    };
    for (const Case& c : cases) {
        char out[256];
        qw::remote::component_operation_name(c.name, c.explicit_name, c.signature, out, sizeof out);
        EXPECT_STREQ(out, c.operation);
    }
}

TEST_F(ComponentCalls, ARequestWithNullIndicatorsIsReadAndItsReplyCarriesThem)
{
    long seen = -1;
    bool text_null = false;
    body_ = [&](ZOR_MARSHALING* m, const char* operation) {
        OT_DATA_NODE args[2] = {{0, OT_FLAGS_NULL_APART, OT_TYPE_LONG}, {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING}};
        // The marshaller works on these nodes in place: ReadRequest fills them, which is why the
        // body looks at args afterwards instead of asking m.
        m->SetArguments(2, args);
        ASSERT_EQ(m->ReadRequest(ZOR_REQUEST_INVOKE, &provider_, operation, nullptr), 0);
        seen = static_cast<long>(args[0].data);
        text_null = ot_node_is_null(&args[1]);
        EXPECT_FALSE(ot_node_is_null(&args[0]));
        ot_free_val_ptr(s(), &args[1]);
        // Has to be set before WriteReply for the result to go out; the by-reference tests leave
        // it alone and pass a null result.
        m->has_return_value = true;
        OT_DATA_NODE result = {9, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        EXPECT_EQ(m->WriteReply(&result, 0), 0);
    };
    // The values come first, then the indicator count and the indicators. The count is 3 for two
    // arguments because the first slot belongs to the return value; the last one marks the string
    // as null.
    ZorStream* st = call("f__LS__N", [](ZorStream* s) {
        s->ops->write_long(s, 5);
        s->ops->write_string(s, " ", 0);  // a null string's placeholder
        s->ops->write_ulong(s, 3);
        s->ops->write_boolean(s, 0);
        s->ops->write_boolean(s, 0);
        s->ops->write_boolean(s, 1);
    });
    EXPECT_EQ(seen, 5);
    EXPECT_TRUE(text_null);
    // The reply repeats the layout: return value 9, then three indicators. The string's is still
    // 1, although it was passed by value and its node has already been released.
    EXPECT_EQ(dump(st, 1), "end-arguments; long 9; ulong 3; bool 0; bool 0; bool 1");
    st->ops->finish(st);
}

TEST_F(ComponentCalls, AServedArrayArgumentTakesItsShapeFromItsDeclaration)
{
    // int[3], then an unbounded long array: the declaration as the library stores it (dimensions
    // with the bounded style, the items' flags, then a lower and an upper bound per dimension).
    const qwlib::Bytes bounded = qwlib::array_definition(0x0500, {{1, 3}});
    std::string items;
    body_ = [&](ZOR_MARSHALING* m, const char* operation) {
        // For an array argument the node's data holds the address of the declaration on entry, and
        // 0 stands for the unbounded one. After ReadRequest the same node leads to the array
        // itself.
        OT_DATA_NODE args[2] = {{reinterpret_cast<unsigned long>(bounded.data()), OT_FLAGS_ARRAY, OT_TYPE_INT},
                                {0, OT_FLAGS_ARRAY, OT_TYPE_LONG}};
        m->SetArguments(2, args);
        ASSERT_EQ(m->ReadRequest(ZOR_REQUEST_INVOKE, &provider_, operation, nullptr), 0);
        for (OT_DATA_NODE& a : args) {
            auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(&a));
            ASSERT_NE(array, nullptr);
            for (unsigned long i = 0; i < ot_array_num_items(s(), array); ++i)
                items += std::to_string(static_cast<long>(ot_get_long_value(s(), ot_array_index(s(), array, i)))) + " ";
            items += "| ";
            ob_narray_free_values(s(), array);
        }
    };
    // The bounded array sends no count, since its declaration already says three items; these go
    // as shorts. The unbounded one is preceded by its count, here 2. Reading a count for the first
    // array would shift everything after it.
    ZorStream* st = call("f__", [](ZorStream* s) {
        for (short v : {4, 5, 6})
            s->ops->write_short(s, v);
        s->ops->write_ulong(s, 2);
        s->ops->write_long(s, -1);
        s->ops->write_long(s, 9);
    });
    EXPECT_EQ(items, "4 5 6 | -1 9 | ");
    st->ops->finish(st);
}

TEST_F(ComponentCalls, APeerSendingNoIndicatorsSwitchesTheNestedOnesOff)
{
    struct Case {
        unsigned long n;
        bool nested_after;
    };
    for (const Case c : {Case{0, false}, Case{2, true}}) {
        // Starts as the opposite of the expected value, so a body that never ran cannot pass.
        bool nested = !c.nested_after;
        body_ = [&](ZOR_MARSHALING* m, const char* operation) {
            OT_DATA_NODE arg = {0, OT_FLAGS_NULL_APART, OT_TYPE_LONG};
            m->SetArguments(1, &arg);
            EXPECT_EQ(m->ReadRequest(ZOR_REQUEST_INVOKE, &provider_, operation, nullptr), 0);
            nested = m->nested_null;
        };
        ZorStream* st = call("g__L__N", [&](ZorStream* s) {
            s->ops->write_long(s, 1);
            // A count of 0 is followed by no indicators at all; 2 covers the return value and the
            // single argument.
            s->ops->write_ulong(s, c.n);
            for (unsigned long i = 0; i < c.n; ++i)
                s->ops->write_boolean(s, 0);
        });
        EXPECT_EQ(nested, c.nested_after) << "N = " << c.n;
        st->ops->finish(st);
    }
}

TEST_F(ComponentCalls, AByReferenceArgumentGoesBackWithTheReply)
{
    body_ = [&](ZOR_MARSHALING* m, const char* operation) {
        OT_DATA_NODE arg = {0, static_cast<unsigned short>(OT_FLAGS_INLINE32 | OT_PASS_BYREF), OT_TYPE_LONG};
        m->SetArguments(1, &arg);
        ASSERT_EQ(m->ReadRequest(ZOR_REQUEST_INVOKE, &provider_, operation, nullptr), 0);
        ASSERT_TRUE(ot_node_is_byref(&arg));
        // After reading, the node holds a reference and not the number, so the value is reached
        // through its target. Overwriting arg.data would lose the reference that WriteReply
        // follows.
        OT_DATA_NODE* value = ot_refpak_target(s(), static_cast<OT_REFPAK*>(ot_node_ptr(&arg)));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->data, 4u);
        value->data = 8;  // what the routine does to its argument
        // With no return value, the changed argument directly follows the end of the arguments: 4
        // came in, 8 goes back. The operation lacks the __N ending and the reply has no
        // indicators.
        EXPECT_EQ(m->WriteReply(nullptr, 0), 0);
    };
    ZorStream* st = call("twice__RL", [](ZorStream* s) { s->ops->write_long(s, 4); });
    EXPECT_EQ(dump(st, 1), "end-arguments; long 8");
    st->ops->finish(st);
}

TEST_F(ComponentCalls, AByReferenceArgumentMadeNullTravelsWithItsIndicator)
{
    body_ = [&](ZOR_MARSHALING* m, const char* operation) {
        OT_DATA_NODE arg = {0, static_cast<unsigned short>(OT_FLAGS_INLINE32 | OT_PASS_BYREF), OT_TYPE_LONG};
        m->SetArguments(1, &arg);
        ASSERT_EQ(m->ReadRequest(ZOR_REQUEST_INVOKE, &provider_, operation, nullptr), 0);
        OT_DATA_NODE* value = ot_refpak_target(s(), static_cast<OT_REFPAK*>(ot_node_ptr(&arg)));
        ASSERT_NE(value, nullptr);
        value->flags |= OT_FLAG_NULL;  // the routine sets its argument to null
        EXPECT_EQ(m->WriteReply(nullptr, 0), 0);
    };
    ZorStream* st = call("clear__RL__N", [](ZorStream* s) {
        s->ops->write_long(s, 4);
        s->ops->write_ulong(s, 2);
        s->ops->write_boolean(s, 0);
        s->ops->write_boolean(s, 0);
    });
    // The node's data was still 4 when it was flagged null, yet 0 is sent as a placeholder. Only
    // the second indicator, after the return value's, tells the peer that the argument is null.
    EXPECT_EQ(dump(st, 1), "end-arguments; long 0; ulong 2; bool 0; bool 1");
    st->ops->finish(st);
}

TEST_F(ComponentCalls, ARuntimeErrorOfAServedCallIsTheQwUserExceptionOfItsSixFields)
{
    for (long wait : {1L, 0L}) {
        body_ = [&](ZOR_MARSHALING* m, const char*) {
            m->wait = wait;
            // The null between the window and the routine becomes a single space in the message,
            // which keeps the semicolon-separated fields in their positions.
            RT_ERROR_STRUCT error = {s(), const_cast<char*>("Divide by zero"), 20501, 12,
                                     const_cast<char*>("w_main"), nullptr, const_cast<char*>("clicked")};
            long handled = 0;
            long reported = 0;
            qw::remote::ReportComponentRuntimeError(m, &error, &handled, &reported);
            // Both flags are set for the posted call too, even though nothing is written for it.
            EXPECT_EQ(handled, 1);
            EXPECT_EQ(reported, 1);
        };
        ZorStream* st = call("f__", [](ZorStream*) {});
        if (wait) {
            EXPECT_EQ(st->status, ZOR_USER_EXCEPTION);
            EXPECT_EQ(dump(st, 1), "user-exception; string 'IDL:ZVK/QWUserException:1.0'; "
                                   "string 'Divide by zero;20501;12;w_main; ;clicked;'");
        } else {
            // A posted call: nobody waits for an exception reply.
            EXPECT_EQ(st->status, 0);
            EXPECT_EQ(dump(st, 1), "");
        }
        st->ops->finish(st);
    }
}

TEST_F(ComponentCalls, TheCallingSideTurnsTheReplysStatusIntoAnErrorRecord)
{
    struct Case {
        long status;
        const char* id;
        const char* message;
        long number;
        const char* text;
        const char* exception_class;  // of the exception object, when the code names one
    };
    // Status 31 lies one past the code for CORBAUnknown and is reported as unknown as well. A null
    // exception_class means only that the object's class isn't checked, not that no object may
    // exist.
    const Case cases[] = {
        {1, "IDL:ZVK/QWUserException:1.0", "Divide by zero;20501;12;w_main; ;clicked;", 20501, "Divide by zero", nullptr},
        // The runtime's own records: the script's number (message id - 20500), the located text;
        // the object is of the system exception class of the code.
        {4, "", nullptr, 94, "CORBA System Exception: CORBA_BAD_PARAM at line 0", "CORBABadParam"},
        {31, "", nullptr, 94, "CORBA System Exception: CORBA_UNKNOWN at line 0", "CORBAUnknown"},
        {1, "IDL:pkg/ex_app_fault:1.0", nullptr, 93, "CORBA User Exception: IDL:pkg/ex_app_fault:1.0 at line 0", nullptr},
    };
    for (const Case& c : cases) {
        auto* m = new ZOR_MARSHALING(nullptr, holder_);
        m->AddRef();
        m->stream = ZorTest_NewLoopbackStream(1);
        // The reply is laid out by hand in the order ReadException takes it: the exception id,
        // then the message where there is one.
        m->stream->ops->write_string(m->stream, c.id, 0);
        if (c.message)
            m->stream->ops->write_string(m->stream, c.message, 0);
        m->stream->status = c.status;
        ASSERT_EQ(m->ReadException(), 0);
        ASSERT_NE(m->raised_error, nullptr) << c.status;
        EXPECT_EQ(m->raised_error->number, c.number);
        // Compares only the start of the text, so the record may say more after it.
        EXPECT_EQ(std::string(m->raised_error->text).rfind(c.text, 0), 0u) << m->raised_error->text;
        EXPECT_TRUE(m->reply_received);
        // Turning the reply into an error record also clears the stream's status, so the failure
        // isn't seen a second time there.
        EXPECT_EQ(m->stream->status, 0);
        if (c.number == 20501) {
            EXPECT_EQ(m->raised_error->line, 12);
            EXPECT_STREQ(m->raised_error->window, "w_main");
            EXPECT_STREQ(m->raised_error->routine, "clicked");
        }
        if (c.exception_class) {
            ASSERT_NE(m->raised_exception, nullptr) << c.exception_class;
            const char* name = nullptr;
            m->raised_exception->getClassName(&name);
            EXPECT_STRCASEEQ(name, c.exception_class);
        }
        // The raised object is the test's to destroy, whether or not its class was checked.
        if (m->raised_exception)
            ob_destroy_obinst(s(), m->raised_exception);
        m->Release();
    }
}

TEST_F(ComponentCalls, AnnouncedResultSetsReplaceTheReturnValue)
{
    EXPECT_EQ(obZorResultsetNotify(s()), E_FAIL);  // no pending reply
    struct Case {
        unsigned short type;
        const char* announced;
        long reply;
        long status;
    };
    // The second type announces nothing but still suppresses the return value. With a plain long,
    // the notification itself succeeds and the failure appears only in WriteReply, as E_FAIL and
    // status 18.
    for (const Case c : {Case{16622, "results(0)", 0, 0}, Case{16522, "", 0, 0}, Case{OT_TYPE_LONG, "", E_FAIL, 18}}) {
        ZorStream* stream = ZorTest_NewLoopbackStream(1);
        ZOR_PENDING_REPLY pending = {stream, 0xFFFF, c.type};
        s()->pending_reply = &pending;
        // Cleared on each pass, otherwise the flag left by the previous case would make the first
        // notification look like a repeated one.
        s()->flags &= ~OB_FLAG_RESULT_SETS;
        EXPECT_EQ(obZorResultsetNotify(s()), 0);
        EXPECT_EQ(obZorResultsetNotify(s()), 0);  // the second call touches nothing
        EXPECT_EQ(dump(stream, 0), c.announced);
        auto* m = new ZOR_MARSHALING(nullptr, holder_, &provider_, stream);
        m->AddRef();
        // A return value is offered on purpose, so its absence from the stream below is due to the
        // notification and not to a missing result.
        m->has_return_value = true;
        OT_DATA_NODE result = {9, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        EXPECT_EQ(m->WriteReply(&result, 0), c.reply) << c.type;
        EXPECT_EQ(stream->status, c.status);
        EXPECT_EQ(dump(stream, 0), c.announced);  // no return value written
        m->Release();
        stream->ops->finish(stream);
    }
    // The session was pointing at a local of the loop body, which is gone by now; the pointer and
    // the flag must not reach TearDown.
    s()->pending_reply = nullptr;
    s()->flags &= ~OB_FLAG_RESULT_SETS;
}

TEST_F(ComponentCalls, AnExceptionClassNameGivesItsStatusCode)
{
    struct Case {
        const char* name;
        long code;
    };
    // Names match without regard to case. An unrelated class name isn't an error: the call still
    // returns 0 and gives 30, the same code as CORBAUnknown.
    for (const Case c : {Case{"CORBAUserException", 1}, Case{"corbabadparam", 4}, Case{"CORBATransient", 29},
                         Case{"CORBAUnknown", 30}, Case{"n_not_corba", 30}}) {
        long code = 0;
        EXPECT_EQ(qw::remote::CorbaExceptionCode(c.name, &code), 0);
        EXPECT_EQ(code, c.code) << c.name;
    }
}

}  // namespace
