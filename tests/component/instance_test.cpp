// Instances of the fixture class: the member table and ids, properties, invocation with each
// pass mode and typed results, the invocation messages, and a runtime error answered as a
// failure with an exception and COM error information, never a message box.
#include <windows.h>

#include <oleauto.h>

#include <cstring>
#include <thread>

#include "diagnostics/ide/ide.h"
#include "foundation/threads.h"
#include "objects/objects.h"
#include "sessions/services/context_services.h"
#include "tests/component/fixture.h"
#include "tests/foundation/child_run.h"

using namespace comptest;

namespace {

// Adds an instance of comp to the base's session. Tests mostly invoke through call(), which passes
// one argument; those that need more arguments, none, or an id build the invocation themselves.
class ComponentInstance : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        Hold<QWIString> name;
        make_string(name, kFixtureClass);
        ASSERT_EQ(CreateQWIInstanceByName(name.get(), session.get(), instance.put()), QWRESULT_OK);
    }
    // The instance goes before its session. The base then releases the session and checks that no
    // message box was shown, so boxes from either release count.
    void TearDown() override
    {
        instance.reset();
        SessionTest::TearDown();
    }
    // Invokes a routine with one argument of a kind, set by `set`; the result value.
    template <class Set>
    QWRESULT call(const char* routine, long kind, long mode, Set set, Hold<QWIValue>& result,
                  Hold<QWIException>& exception, Hold<QWIValue>* keep = nullptr)
    {
        // Builds the chain that a host needs for one argument: a value of the kind, filled by
        // `set`, wrapped in an argument with its pass mode, in an array of one. The value is made
        // for the fixture's session, the same one the instance lives in.
        Hold<QWIString> name;
        make_string(name, routine);
        Hold<QWIValue> v;
        value(v, kind);
        set(v.get());
        Hold<QWIArgument> arg;
        EXPECT_EQ(CreateQWIArgument(v.get(), mode, arg.put()), QWRESULT_OK);
        QWIArgument* args[] = {arg.get()};
        unsigned long failed = 99;
        // Entering and leaving are paired around the invocation whatever it answers. Callers read
        // `result` and `exception` only after the level is left, so both must outlive it.
        instance->EnterCallLevel();
        QWRESULT r = instance->InvokeByName(name.get(), args, 1, result.put(), exception.put(), &failed);
        instance->LeaveCallLevel();
        // Hands the argument's value back so a test can see what the call did to it.
        if (keep) {
            keep->reset();
            *keep->put() = v.get();
            // The second reference is for `keep`: the local hold `v` gives up its own when this
            // function returns.
            v.get()->AddRef();
        }
        return r;
    }
    std::string message(QWIException* e)
    {
        // Has to start as null, because GetMessageText releases whatever its argument already
        // holds.
        QWIString* m = nullptr;
        if (!e || e->GetMessageText(&m) < 0)
            return "<none>";
        std::string t = text(m);
        m->Release();
        return t;
    }
    Hold<QWIInstance> instance;
};

// The kinds 8, 12 and 17 go with SetLong, SetDouble and SetString here. of_long adds 1, so 41
// comes back as 42, which an argument merely left in place would not show; the other two answer
// what they were given.
TEST_F(ComponentInstance, RoutinesOfEachKindAnswerTheirArgument)
{
    Hold<QWIValue> result;
    Hold<QWIException> exception;
    ASSERT_EQ(call("of_long", 8, 2, [](QWIValue* v) { v->SetLong(41); }, result, exception), QWRESULT_OK)
        << message(exception.get());
    long l = 0;
    ASSERT_TRUE(result);
    ASSERT_EQ(result->GetLong(&l), QWRESULT_OK);
    EXPECT_EQ(l, 42);

    // The same holds serve all three calls: put() releases the previous result before the next one
    // is stored.
    ASSERT_EQ(call("of_double", 12, 2, [](QWIValue* v) { v->SetDouble(2.5); }, result, exception), QWRESULT_OK);
    double d = 0;
    ASSERT_EQ(result->GetDouble(&d), QWRESULT_OK);
    EXPECT_EQ(d, 2.5);

    Hold<QWIString> hello;
    make_string(hello, "hello");
    ASSERT_EQ(call("of_string", 17, 2, [&](QWIValue* v) { v->SetString(hello.get()); }, result, exception),
              QWRESULT_OK);
    Hold<QWIString> back;
    ASSERT_EQ(result->GetString(back.put()), QWRESULT_OK);
    EXPECT_EQ(text(back.get()), "hello");
}

// The same argument value is looked at after two calls. With mode 0 it carries what the routine
// stored, with mode 2 it has been emptied.
TEST_F(ComponentInstance, ByValueArgumentsAreConsumedAndByReferenceOnesWrittenBack)
{
    Hold<QWIValue> result, kept;
    Hold<QWIException> exception;
    // The 1 passed in is never read by of_setref; finding 42 afterwards shows that the write
    // reached the host's own value.
    ASSERT_EQ(call("of_setref", 8, 0, [](QWIValue* v) { v->SetLong(1); }, result, exception, &kept), QWRESULT_OK)
        << message(exception.get());
    long l = 0;
    ASSERT_EQ(kept->GetLong(&l), QWRESULT_OK);
    EXPECT_EQ(l, kStoredByReference);
    ASSERT_EQ(call("of_long", 8, 2, [](QWIValue* v) { v->SetLong(1); }, result, exception, &kept), QWRESULT_OK);
    // Starts at 0, so the expected 1 has to come from IsNull.
    long is_null = 0;
    kept->IsNull(&is_null);
    EXPECT_EQ(is_null, 1) << "the call consumed the by-value argument";
}

// Walks the ways an invocation can fail before any routine runs, and the text that goes with each.
TEST_F(ComponentInstance, TheInvocationMessages)
{
    Hold<QWIValue> result;
    Hold<QWIException> exception;
    // The upper-case name finds nothing: member names are matched by exact case.
    EXPECT_EQ(call("OF_LONG", 8, 2, [](QWIValue* v) { v->SetLong(1); }, result, exception), QWRESULT_FAIL);
    EXPECT_EQ(message(exception.get()), "No method for member name");
    exception.reset();
    EXPECT_EQ(call("il_plain", 8, 2, [](QWIValue* v) { v->SetLong(1); }, result, exception), QWRESULT_FAIL);
    EXPECT_FALSE(exception) << "a property only: no message";
    // The name is known, but the only of_long takes a long and gets a value of kind 17, so the
    // choice by argument type fails.
    EXPECT_EQ(call("of_long", 17, 2, [](QWIValue*) {}, result, exception), QWRESULT_FAIL);
    EXPECT_EQ(message(exception.get()), "No matching method");
    exception.reset();
    Hold<QWIException> by_id;
    unsigned long failed = 0;
    // 9999 lies beyond the members of comp. Neither arguments nor a result are given, and the
    // exception is still made.
    EXPECT_EQ(instance->InvokeById(9999, nullptr, 0, nullptr, by_id.put(), &failed), QWRESULT_FAIL);
    EXPECT_EQ(message(by_id.get()), "No method for the member id");
    Hold<QWIException> bad;
    // A null name has a message of its own, different from that of an unknown name.
    EXPECT_EQ(instance->InvokeByName(nullptr, nullptr, 0, nullptr, bad.put(), &failed), QWRESULT_FAIL);
    EXPECT_EQ(message(bad.get()), "Badly formed member name value");
}

// Accessor properties read through their get routine and write through their set routine; one
// without a set routine takes a write and changes nothing. They are numbered down from the
// field count (the listing's: the inherited fields, il_plain, il_start and the two accessors).
TEST_F(ComponentInstance, AccessorPropertiesRunTheirRoutines)
{
    auto set = [&](const char* property, long number) {
        Hold<QWIString> name;
        make_string(name, property);
        Hold<QWIValue> v;
        value(v, 8);
        v->SetLong(number);
        return instance->SetProperty(name.get(), v.get());
    };
    // Answers -1 when the read or the conversion to a long fails, a number none of the expected
    // values uses.
    auto get = [&](const char* property) {
        Hold<QWIString> name;
        make_string(name, property);
        Hold<QWIValue> got;
        long l = -1;
        if (instance->GetProperty(name.get(), got.put()) != QWRESULT_OK || got->GetLong(&l) != QWRESULT_OK)
            return -1L;
        return l;
    };
    // 21 in the field reads as 42 through the accessor. Writing 5 through it then stores 5 itself,
    // not its half, so the accessor reads 10.
    ASSERT_EQ(set("il_plain", 21), QWRESULT_OK);
    EXPECT_EQ(get(kTwiceProperty), 42) << "the get routine's answer";
    ASSERT_EQ(set(kTwiceProperty, 5), QWRESULT_OK);
    EXPECT_EQ(get("il_plain"), 5) << "the set routine wrote the field";
    EXPECT_EQ(get(kTwiceProperty), 10);
    // The write is answered with QWRESULT_OK although nothing is stored; a host cannot tell from
    // the answer that the property is read-only.
    EXPECT_EQ(set(kReadOnlyProperty, 9), QWRESULT_OK);
    EXPECT_EQ(get("il_plain"), 5) << "nothing to write through";
    EXPECT_EQ(get(kReadOnlyProperty), 10);

    // With N inherited fields there are N + 4 in all. il_plain, in slot N, has the id N + 1; the
    // first accessor has N + 5 and the second N + 4, so accessor ids run downwards in the order of
    // declaration.
    const long inherited = static_cast<long>(inherited_field_count());
    Hold<QWIString> n1, n2, n3;
    make_string(n1, "il_plain");
    make_string(n2, kTwiceProperty);
    make_string(n3, kReadOnlyProperty);
    long ids[3] = {};
    // Asked for one at a time, because in one call only the first name is looked up as a member
    // and the others are taken as its arguments.
    for (int i = 0; i < 3; ++i) {
        QWIString* one[] = {(i == 0 ? n1 : i == 1 ? n2 : n3).get()};
        ASSERT_EQ(instance->GetIdsOfNames(one, 1, &ids[i]), QWRESULT_OK) << i;
    }
    EXPECT_EQ(ids[0], inherited + 1) << "a field's slot + 1";
    EXPECT_EQ(ids[1], inherited + 4 + 1) << "the first accessor: the field count + 1";
    EXPECT_EQ(ids[2], inherited + 4);
    Hold<QWIValue> got;
    // Reading by id runs the get routine as reading by name does: il_plain is still 5, so 10 comes
    // back.
    ASSERT_EQ(instance->GetPropertyById(ids[1], got.put()), QWRESULT_OK);
    long l = 0;
    got->GetLong(&l);
    EXPECT_EQ(l, 10);
}

TEST_F(ComponentInstance, IdsOfNamesAndPropertiesById)
{
    Hold<QWIString> method, p1, p2, prop;
    make_string(method, "of_long");
    make_string(p1, "a");
    make_string(p2, "b");
    make_string(prop, "il_plain");
    QWIString* names[] = {method.get(), p1.get(), p2.get()};
    long ids[3] = {};
    // The names after the method get ids by position, 3 for the second and 4 for the third.
    // of_long has only the argument "a", so "b" is numbered without naming one.
    ASSERT_EQ(instance->GetIdsOfNames(names, 3, ids), QWRESULT_OK);
    EXPECT_GT(ids[0], 0);
    EXPECT_EQ(ids[1], 3);
    EXPECT_EQ(ids[2], 4);
    QWIString* prop_name[] = {prop.get()};
    long prop_id = 0;
    ASSERT_EQ(instance->GetIdsOfNames(prop_name, 1, &prop_id), QWRESULT_OK);
    Hold<QWIValue> v, got;
    value(v, 8);
    v->SetLong(123);
    // Written by id and read back by name, so both ways must lead to the same field.
    ASSERT_EQ(instance->SetPropertyById(prop_id, v.get()), QWRESULT_OK);
    ASSERT_EQ(instance->GetProperty(prop.get(), got.put()), QWRESULT_OK);
    long l = 0;
    got->GetLong(&l);
    EXPECT_EQ(l, 123);
    // Methods and properties have separate uses of an id: one found for a method does not read as
    // a property.
    EXPECT_EQ(instance->GetPropertyById(ids[0], got.put()), QWRESULT_FAIL) << "a method is no property";

    Hold<QWIValue> result;
    Hold<QWIException> exception;
    Hold<QWIArgument> arg;
    // The value is reused after the property write; of_long adds 1, so 6 answers 7. The same
    // argument, made with mode 1, then serves a second call.
    v->SetLong(6);
    CreateQWIArgument(v.get(), 1, arg.put());
    QWIArgument* args[] = {arg.get()};
    unsigned long failed = 0;
    ASSERT_EQ(instance->InvokeById(ids[0], args, 1, result.put(), exception.put(), &failed), QWRESULT_OK);
    result->GetLong(&l);
    EXPECT_EQ(l, 7);
    ASSERT_EQ(instance->InvokeById(ids[0], args, 1, nullptr, exception.put(), &failed), QWRESULT_OK)
        << "a null result argument";
}

// of_fail divides its first argument by its second, here 1 by 0. The error must come back three
// ways: the failed result, the exception, and the COM error object of the calling thread.
TEST_F(ComponentInstance, ARuntimeErrorFailsTheCallWithErrorInformation)
{
    Hold<QWIString> name;
    make_string(name, "of_fail");
    Hold<QWIValue> a, b;
    value(a, 12);
    value(b, 12);
    a->SetDouble(1);
    b->SetDouble(0);
    Hold<QWIArgument> arg_a, arg_b;
    CreateQWIArgument(a.get(), 2, arg_a.put());
    CreateQWIArgument(b.get(), 2, arg_b.put());
    QWIArgument* args[] = {arg_a.get(), arg_b.get()};
    Hold<QWIValue> result;
    Hold<QWIException> exception;
    unsigned long failed = 0;
    // Clears the thread's error object, so that what GetErrorInfo finds below can only come from
    // this call.
    SetErrorInfo(0, nullptr);
    instance->EnterCallLevel();
    EXPECT_EQ(instance->InvokeByName(name.get(), args, 2, result.put(), exception.put(), &failed), QWRESULT_FAIL);
    instance->LeaveCallLevel();
    IErrorInfo* info = nullptr;
    // A successful GetErrorInfo passes the object to the caller, hence the Release at the end.
    // Without an error object it answers S_FALSE and the assertion stops the test.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    ASSERT_NE(info, nullptr);
    BSTR description = nullptr, source = nullptr;
    info->GetDescription(&description);
    info->GetSource(&source);
    const std::wstring tail = L" : " + std::to_wstring(kDivideByZero) + L" :";
    std::wstring d = description ? description : L"";
    // The description has to end in " : 1 :" and be longer than that, so some text must stand
    // before the number. Only the ending is compared.
    EXPECT_TRUE(d.size() > tail.size() && d.compare(d.size() - tail.size(), tail.size(), tail) == 0)
        << std::string(d.begin(), d.end());
    EXPECT_EQ(std::wstring(source ? source : L""), L"Quillenworks Generated Component");
    // GetDescription and GetSource give their strings to the caller; SysFreeString accepts a null
    // one.
    SysFreeString(description);
    SysFreeString(source);
    info->Release();
}

// Under the heap check, the error's record is read from the exception without freeing its texts,
// which go once, with the exception: the check shows no box.
TEST(ComponentInstanceUnderTheHeapCheck, ARuntimeErrorFreesTheExceptionsTextsOnce)
{
    // Names the suite and test above as text, so renaming either means changing this string. 0 is
    // the answer for a run that passed.
    EXPECT_EQ(qw_test::run_child("QW_HEAP_CHECK", "1", "ComponentInstance.ARuntimeErrorFailsTheCallWithErrorInformation"),
              0u);
}

// The reflection routine reached through its routine row from the library's own p-code: the
// definition it answers is asked for its name in turn, and handed to the host it outlives the
// call (the result holds it, and a wrapper made from the result keeps it after both are gone).
TEST_F(ComponentInstance, AClassDefinitionFromLibraryCodeStaysUsable)
{
    // Invokes without arguments, a null array and a count of 0, and answers true only if the call
    // succeeded and also produced a result.
    auto invoke = [&](const char* routine, Hold<QWIValue>& result) {
        Hold<QWIString> name;
        make_string(name, routine);
        Hold<QWIException> exception;
        unsigned long failed = 99;
        instance->EnterCallLevel();
        const QWRESULT r = instance->InvokeByName(name.get(), nullptr, 0, result.put(), exception.put(), &failed);
        instance->LeaveCallLevel();
        EXPECT_EQ(r, QWRESULT_OK) << message(exception.get());
        return r == QWRESULT_OK && result;
    };
    Hold<QWIValue> result;
    ASSERT_TRUE(invoke("of_defname", result));
    Hold<QWIString> back;
    ASSERT_EQ(result->GetString(back.put()), QWRESULT_OK);
    EXPECT_EQ(text(back.get()), kFixtureClass);

    // Reuses `result`: put() lets go of the name's value first.
    ASSERT_TRUE(invoke("of_definition", result));
    long kind = 0;
    ASSERT_EQ(result->GetType(&kind), QWRESULT_OK);
    EXPECT_EQ(kind, QWI_TYPE_OBJECT);
    Hold<QWIInstance> definition;
    ASSERT_EQ(result->GetObjectValue(definition.put()), QWRESULT_OK);
    // Releasing the value leaves the wrapper as the test's only hold on the definition, so the
    // checks below would fail if the wrapper did not keep the object itself.
    result.reset();
    Hold<QWIInstanceRuntime> face;
    ASSERT_EQ(definition->QueryInterface(&QWIID_QWIInstanceRuntime, reinterpret_cast<void**>(face.put())),
              QWRESULT_OK);
    OB_RTINST* held = nullptr;
    // The runtime instance is used as a plain pointer and not released here; `definition` must
    // stay held while `held` is used.
    ASSERT_EQ(face->GetInstance(&held), QWRESULT_OK);
    obthis* vm = nullptr;
    ASSERT_EQ(session->GetVMSession(&vm), QWRESULT_OK);
    EXPECT_EQ(ob_get_obinst_system_class(vm, held), 16568) << "ClassDefinition";
}

// An invocation has to bind the calling thread to the instance's session and put the thread's
// previous binding back. Two threads with different bindings share one instance, so a binding
// saved in the instance instead of per call could go back to the wrong thread.
TEST_F(ComponentInstance, TwoThreadsInvokingOneInstanceGetTheirOwnBindingBack)
{
    // The starting values are ones that neither thread should end with, so a slot that was never
    // written shows up as a failure.
    obthis* bound[2] = {reinterpret_cast<obthis*>(1), reinterpret_cast<obthis*>(1)};
    QWRESULT results[2] = {QWRESULT_FAIL, QWRESULT_FAIL};
    auto body = [&](int i) {
        // Addresses made up for the comparison: 0x1000 for the first thread and 0x1001 for the
        // second.
        void* mine = reinterpret_cast<void*>(0x1000 + i);  // a binding of this thread's own
        rt_move_thread(mine);
        for (int n = 0; n < 20; ++n) {
            Hold<QWIString> name;
            make_string(name, "of_long");
            // Plain pointers, so the value, argument, result and exception are released by hand in
            // each round.
            QWIValue* v = nullptr;
            CreateQWIValue(8, session.get(), &v);
            v->SetLong(n);
            QWIArgument* arg = nullptr;
            CreateQWIArgument(v, 1, &arg);
            QWIValue* result = nullptr;
            QWIException* e = nullptr;
            unsigned long failed = 0;
            results[i] = instance->InvokeByName(name.get(), &arg, 1, &result, &e, &failed);
            if (result)
                result->Release();
            if (e)
                e->Release();
            arg->Release();
            v->Release();
            // Checked after every call, not only at the end. Leaving at once keeps a failed result
            // from being overwritten by the next round's success.
            if (results[i] != QWRESULT_OK || rt_get_current_this() != mine)
                break;
        }
        // Read before the thread is cleared, which would drop the binding under test.
        bound[i] = static_cast<obthis*>(rt_get_current_this());
        rt_clear_thread();
    };
    std::thread a(body, 0), b(body, 1);
    // Both joins come before the checks: the threads write into arrays of this function, each into
    // its own slot.
    a.join();
    b.join();
    EXPECT_EQ(results[0], QWRESULT_OK);
    EXPECT_EQ(results[1], QWRESULT_OK);
    EXPECT_EQ(bound[0], reinterpret_cast<obthis*>(0x1000));
    EXPECT_EQ(bound[1], reinterpret_cast<obthis*>(0x1001));
}

// A date travels through a routine and back as the same fields; an object value holds an instance
// once set, and only an object value takes one.
TEST_F(ComponentInstance, DatesAndObjectsThroughValues)
{
    Hold<QWIValue> result;
    Hold<QWIException> exception;

    Hold<QWIDate> date;
    // Years count from 1900 and months from 0: 2024 - 1900 = 124, and February is 1. A leap day
    // also shows whether a conversion on the way keeps the year, as 29 February does not exist in
    // most years.
    ASSERT_EQ(CreateQWIDate(124, 1, 29, date.put()), QWRESULT_OK);  // 29 Feb 2024, as stored
    ASSERT_EQ(call("of_date", QWI_TYPE_DATE, QWI_PASS_BY_VALUE, [&](QWIValue* v) { v->SetDate(date.get()); }, result,
                   exception),
              QWRESULT_OK)
        << message(exception.get());
    Hold<QWIDate> date_back;
    ASSERT_EQ(result->GetDate(date_back.put()), QWRESULT_OK);
    short year = 0;
    long month = 0, day = 0;
    date_back->GetYear(&year);
    date_back->GetMonth(&month);
    date_back->GetDay(&day);
    EXPECT_EQ(year, 124);
    EXPECT_EQ(month, 1);
    EXPECT_EQ(day, 29);

    // An object value: null until set, then an instance over the same object.
    Hold<QWIValue> object;
    // A fresh object value is null, and asking it for its object is a failure, not a null instance
    // with QWRESULT_OK.
    value(object, QWI_TYPE_OBJECT);
    Hold<QWIInstance> got;
    EXPECT_EQ(object->GetObjectValue(got.put()), QWRESULT_FAIL) << "a null object";
    ASSERT_EQ(object->SetObject(instance.get()), QWRESULT_OK);
    // Starts at 1, so the 0 has to be written by IsNull.
    long is_null = 1;
    object->IsNull(&is_null);
    EXPECT_EQ(is_null, 0);
    ASSERT_EQ(object->GetObjectValue(got.put()), QWRESULT_OK);
    Hold<QWIValue> number;
    value(number, QWI_TYPE_LONG);
    // Setting an object does not change the kind of a value: the long refuses it.
    EXPECT_EQ(number->SetObject(instance.get()), QWRESULT_FAIL) << "a long holds no object";
}

// A decimal and a blob travel through a routine in every pass mode and come back whole, in
// either order.
TEST_F(ComponentInstance, DecimalsAndBlobsThroughRoutines)
{
    // Six rounds give the modes 0, 1, 2, 0, 1, 2. Within a round the blob follows the decimal, and
    // from the second round on the decimal follows a blob, so leftovers of either kind would meet
    // the other.
    for (int round = 0; round < 6; ++round) {
        const long mode = round % 3;
        Hold<QWIValue> result;
        Hold<QWIException> exception;
        Hold<QWIDecimal> decimal;
        ASSERT_EQ(CreateQWIDecimal(decimal.put()), QWRESULT_OK);
        // -12.25 is exact in binary, so the doubles can be compared for equality after the trip
        // through the decimal.
        decimal->FromDouble(-12.25);
        // An ASSERT inside the lambda leaves only the lambda: the failure is recorded, but the
        // call still goes ahead.
        ASSERT_EQ(call(
                      "of_decimal", QWI_TYPE_DECIMAL, mode,
                      [&](QWIValue* v) { ASSERT_EQ(v->SetDecimal(decimal.get()), QWRESULT_OK); }, result,
                      exception),
                  QWRESULT_OK)
            << message(exception.get());
        Hold<QWIDecimal> decimal_back;
        ASSERT_EQ(result->GetDecimal(decimal_back.put()), QWRESULT_OK);
        double d = 0;
        decimal_back->ToDouble(&d);
        EXPECT_EQ(d, -12.25) << "round " << round;

        Hold<QWIBlob> blob;
        // The zero in the middle would end a copy made as text after two bytes.
        const unsigned char bytes[5] = {1, 2, 0, 4, 5};
        ASSERT_EQ(CreateQWIBlob(sizeof bytes, bytes, blob.put()), QWRESULT_OK);
        ASSERT_EQ(call(
                      "of_blob", QWI_TYPE_BLOB, mode,
                      [&](QWIValue* v) { ASSERT_EQ(v->SetBlob(blob.get()), QWRESULT_OK); }, result, exception),
                  QWRESULT_OK)
            << message(exception.get());
        Hold<QWIBlob> blob_back;
        ASSERT_EQ(result->GetBlob(blob_back.put()), QWRESULT_OK);
        unsigned long size = 0;
        unsigned char* data = nullptr;
        blob_back->GetSize(&size);
        blob_back->GetData(&data);
        // Has to hold before the bytes are compared, since memcmp reads five of them. `data` is
        // used only while blob_back is held.
        ASSERT_EQ(size, sizeof bytes) << "round " << round;
        EXPECT_EQ(memcmp(data, bytes, sizeof bytes), 0);
    }
}

// Every wrapper of one object reaches the same object: a property set through one reads back
// through a wrapper made from the object's value or its runtime instance.
TEST_F(ComponentInstance, WrappersOfOneObjectShareItsFields)
{
    // Four wrappers of one object are compared: the fixture's own, one from an object value, one
    // from the runtime instance and one from Clone. 321 is written through the first and read
    // through the other three.
    Hold<QWIString> prop;
    make_string(prop, "il_plain");
    Hold<QWIValue> v;
    value(v, QWI_TYPE_LONG);
    v->SetLong(321);
    ASSERT_EQ(instance->SetProperty(prop.get(), v.get()), QWRESULT_OK);

    Hold<QWIValue> object;
    value(object, QWI_TYPE_OBJECT);
    ASSERT_EQ(object->SetObject(instance.get()), QWRESULT_OK);
    Hold<QWIInstance> through_value;
    ASSERT_EQ(object->GetObjectValue(through_value.put()), QWRESULT_OK);
    Hold<QWIInstanceRuntime> runtime;
    ASSERT_EQ(instance->QueryInterface(&QWIID_QWIInstanceRuntime, reinterpret_cast<void**>(runtime.put())),
              QWRESULT_OK);
    OB_RTINST* object_itself = nullptr;
    // The address of the object itself, against which each wrapper's is compared below.
    runtime->GetInstance(&object_itself);
    Hold<QWIInstance> by_id;
    ASSERT_EQ(CreateQWIInstanceByID(object_itself, session.get(), by_id.put()), QWRESULT_OK);
    Hold<QWIInstance> clone;
    // Clone makes another wrapper and not another object: it is expected to reach the same address
    // as the rest.
    ASSERT_EQ(instance->Clone(clone.put()), QWRESULT_OK);
    for (QWIInstance* wrapper : {through_value.get(), by_id.get(), clone.get()}) {
        Hold<QWIValue> got;
        ASSERT_EQ(wrapper->GetProperty(prop.get(), got.put()), QWRESULT_OK);
        long l = 0;
        EXPECT_EQ(got->GetLong(&l), QWRESULT_OK);
        EXPECT_EQ(l, 321);
        Hold<QWIInstanceRuntime> face;
        wrapper->QueryInterface(&QWIID_QWIInstanceRuntime, reinterpret_cast<void**>(face.put()));
        OB_RTINST* reached = nullptr;
        face->GetInstance(&reached);
        EXPECT_EQ(reached, object_itself);
    }
    v->SetLong(654);
    // The other direction: 654 written through a derived wrapper must show in the original one, so
    // no wrapper may keep field values of its own.
    ASSERT_EQ(by_id->SetProperty(prop.get(), v.get()), QWRESULT_OK);
    Hold<QWIValue> got;
    ASSERT_EQ(instance->GetProperty(prop.get(), got.put()), QWRESULT_OK);
    long l = 0;
    got->GetLong(&l);
    EXPECT_EQ(l, 654);
}

// An object of a class of another group, passed by value, finds the routine that takes it.
TEST_F(ComponentInstance, AnObjectOfAnotherGroupMatchesItsArgument)
{
    Hold<QWIString> other_name;
    make_string(other_name, kOtherClass);
    Hold<QWIInstance> other;
    // The class is found by name in the same library, although its group is not that of comp.
    ASSERT_EQ(CreateQWIInstanceByName(other_name.get(), session.get(), other.put()), QWRESULT_OK);
    Hold<QWIValue> result;
    Hold<QWIException> exception;
    // of_take never reads its argument and answers a constant, so the 7 shows only that the
    // object's type matched. That match has to see the id 0x8001 in comp's group and the id 0x8000
    // in compother's as one class.
    ASSERT_EQ(call(
                  "of_take", QWI_TYPE_OBJECT, QWI_PASS_BY_VALUE,
                  [&](QWIValue* v) { ASSERT_EQ(v->SetObject(other.get()), QWRESULT_OK); }, result, exception),
              QWRESULT_OK)
        << message(exception.get());
    long l = 0;
    ASSERT_EQ(result->GetLong(&l), QWRESULT_OK);
    EXPECT_EQ(l, kTakenOther);
}

// Services through the instance factory: a session given a context over the runtime's default
// factory hands it to its runtime, and its instances make service objects that the host calls.
TEST_F(ComponentInstance, ServicesMadeAndCalledThroughTheContext)
{
    Hold<QWIString> service_name;
    make_string(service_name, "ContextInformation");
    Hold<QWIInstance> service;
    // The fixture's session has no host context: its instance factory has no factory.
    Hold<QWIContext> bare;
    // GetContext succeeds even here; only the making of a service fails, with all arguments given.
    ASSERT_EQ(instance->GetContext(bare.put()), QWRESULT_OK);
    EXPECT_EQ(bare->CreateServiceInstance(session.get(), service_name.get(), instance.get(), service.put()),
              QWRESULT_FAIL);

    // This pointer is compared twice below, with the host context of the runtime and with what the
    // instance's context answers, to show that one factory goes all the way through.
    OB_SERVICE_FACTORY* factory = ob_default_service_factory(nullptr);
    Hold<QWIContextRuntime> made;
    ASSERT_EQ(CreateQWIContextRuntime(factory, made.put()), QWRESULT_OK);
    Hold<QWIContext> given;
    ASSERT_EQ(made->QueryInterface(&QWIID_QWIContext, reinterpret_cast<void**>(given.put())), QWRESULT_OK);
    Hold<QWIString> list, application, class_name;
    make_string(list, library_path().c_str());
    make_string(application, kFixtureApplication);
    make_string(class_name, kFixtureClass);
    Hold<QWISession> hosted;
    // The context is passed as the fourth argument, where the fixture's session has null. The
    // services below need instances of this session, not the fixture's `instance`.
    ASSERT_EQ(CreateQWISession(application.get(), list.get(), 1, given.get(), hosted.put()), QWRESULT_OK);
    Hold<QWIInstance> current;
    ASSERT_EQ(hosted->CreateInstanceByName(class_name.get(), current.put()), QWRESULT_OK);
    obthis* vm = nullptr;
    ASSERT_EQ(hosted->GetVMSession(&vm), QWRESULT_OK);
    EXPECT_EQ(vm->host_context, factory) << "the session's context became its runtime's host context";

    Hold<QWIContext> context;
    ASSERT_EQ(current->GetContext(context.put()), QWRESULT_OK);
    Hold<QWIContextRuntime> context_runtime;
    ASSERT_EQ(context->QueryInterface(&QWIID_QWIContextRuntime, reinterpret_cast<void**>(context_runtime.put())),
              QWRESULT_OK);
    OB_SERVICE_FACTORY* got = nullptr;
    ASSERT_EQ(context_runtime->GetFactory(&got), QWRESULT_OK);
    EXPECT_EQ(got, factory);
    // GetFactory hands out a reference, which is given back here; `factory` is only compared after
    // that.
    got->Release();

    // Every argument is required.
    EXPECT_EQ(context->CreateServiceInstance(nullptr, service_name.get(), current.get(), service.put()),
              QWRESULT_FAIL);
    EXPECT_EQ(context->CreateServiceInstance(hosted.get(), nullptr, current.get(), service.put()), QWRESULT_FAIL);
    EXPECT_EQ(context->CreateServiceInstance(hosted.get(), service_name.get(), nullptr, service.put()),
              QWRESULT_FAIL);

    ASSERT_EQ(context->CreateServiceInstance(hosted.get(), service_name.get(), current.get(), service.put()),
              QWRESULT_OK);
    Hold<QWIInstanceRuntime> service_runtime;
    ASSERT_EQ(service->QueryInterface(&QWIID_QWIInstanceRuntime, reinterpret_cast<void**>(service_runtime.put())),
              QWRESULT_OK);
    OB_RTINST* object = nullptr;
    ASSERT_EQ(service_runtime->GetInstance(&object), QWRESULT_OK);
    EXPECT_EQ(ob_get_obinst_system_class(vm, object), 16616) << "a ContextInformation object";
    long in_session = 0;
    service_runtime->IsInSession(vm, &in_session);
    EXPECT_EQ(in_session, 1);

    // Its major version, without a host: 9 into the by-reference argument, and 1 answered.
    Hold<QWIString> routine;
    make_string(routine, "getcimajver");
    Hold<QWIValue> major, result;
    // Made for the hosted session, in which the service lives, so the fixture's value() helper
    // does not fit.
    ASSERT_EQ(CreateQWIValue(QWI_TYPE_INT, hosted.get(), major.put()), QWRESULT_OK);
    major->SetInt(0);
    Hold<QWIArgument> arg;
    // By reference, because the version comes back in the argument; the result only says that the
    // call worked.
    ASSERT_EQ(CreateQWIArgument(major.get(), QWI_PASS_BY_REFERENCE, arg.put()), QWRESULT_OK);
    QWIArgument* args[] = {arg.get()};
    Hold<QWIException> exception;
    unsigned long failed = 0;
    ASSERT_EQ(service->InvokeByName(routine.get(), args, 1, result.put(), exception.put(), &failed), QWRESULT_OK)
        << message(exception.get());
    long answer = 0, version = 0;
    ASSERT_EQ(result->GetInt(&answer), QWRESULT_OK);
    EXPECT_EQ(answer, 1);
    // The 0 set before the call has become 9 in the host's own value.
    ASSERT_EQ(major->GetInt(&version), QWRESULT_OK);
    EXPECT_EQ(version, 9);

    // A session restricted from the Internet is refused that service.
    Hold<QWISessionOptions> options;
    ASSERT_EQ(hosted->QueryInterface(&QWIID_QWISessionOptions, reinterpret_cast<void**>(options.put())),
              QWRESULT_OK);
    // With option 3 at 1 the service "internet" is refused and the out argument stays null.
    ASSERT_EQ(options->SetOption(3, 1), QWRESULT_OK);
    Hold<QWIString> internet;
    make_string(internet, "internet");
    Hold<QWIInstance> refused;
    EXPECT_EQ(context->CreateServiceInstance(hosted.get(), internet.get(), current.get(), refused.put()),
              QWRESULT_FAIL);
    EXPECT_FALSE(refused);
    // Setting the option back is enough for the same context and session to make the service, so
    // the option is looked at on each request and not stored when the context is made.
    options->SetOption(3, 0);
    ASSERT_EQ(context->CreateServiceInstance(hosted.get(), internet.get(), current.get(), refused.put()),
              QWRESULT_OK);
}

TEST_F(ComponentInstance, ExceptionsAndTheRecordsetId)
{
    Hold<QWIException> e;
    ASSERT_EQ(CreateQWIException(nullptr, e.put()), QWRESULT_OK);
    Hold<QWIString> held, msg;
    make_string(held, "old");
    make_string(msg, "new");
    QWIString* in_out = held.get();
    // `held` and `in_out` now own one reference each. GetMessageText releases the one behind
    // `in_out`, so the release through `held` leaves 0; it would leave 1 if the old string had
    // only been overwritten.
    held.get()->AddRef();
    ASSERT_EQ(e->GetMessageText(&in_out), QWRESULT_OK);
    // A new exception has an empty text, not a null one, which text() would show as "<null>".
    EXPECT_EQ(text(in_out), "");
    in_out->Release();
    EXPECT_EQ(held.release(), 0u) << "GetMessageText released what its argument held";
    ASSERT_EQ(e->SetMessage(msg.get()), QWRESULT_OK);
    Hold<QWIException> copy;
    // The copy is made after the message was set and has to carry it.
    ASSERT_EQ(e->Clone(copy.put()), QWRESULT_OK);
    QWIString* m = nullptr;
    copy->GetMessageText(&m);
    EXPECT_EQ(text(m), "new");
    m->Release();

    void* dispatch = reinterpret_cast<void*>(0x1);
    // An instance does not answer to this interface id, even though `dispatch` comes in non-null.
    EXPECT_EQ(instance->QueryInterface(&QWIID_RecordSetDispatch, &dispatch), QWRESULT_FAIL);
    // Starts at 5, so the 0 checked below has to be written by the call.
    long zero = 5;
    EXPECT_EQ(instance->Reserved13(&zero), QWRESULT_OK);
    EXPECT_EQ(zero, 0);
}

}  // namespace
