// The error events of OLE objects: builder-made classes below the language's OLE object declare
// error and externalexception, whose scripts answer an action by reference (and a value): ignore
// makes a failed read succeed with a null value, substitute gives the event's value instead,
// fail (the action left as it came) raises the error the event was told of, and a server's
// exception reaches externalexception with its texts.
#include "tests/builtins/builtin_call.h"
#include "tests/ide/fixture.h"

#include <windows.h>

#include "interpreter/values/errors.h"
#include "ole/dispatcher.h"
#include "ole/ole.h"
#include "standins/automation/automation_server.h"

namespace {

constexpr char kIgnoring[] = "n_ignoring", kSubstituting[] = "n_substituting", kRetrying[] = "n_retrying",
               kFailing[] = "n_failing";
OT_DATA_NODE g_retries = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
// What the failing class's event was told: its errornumber and errortext.
OT_DATA_NODE g_told_number = {0, OT_FLAGS_INLINE16, OT_TYPE_UINT};
OT_DATA_NODE g_told_text = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING};

std::string Ref(const OT_DATA_NODE* node) { return std::to_string(reinterpret_cast<unsigned long>(node)) + "L"; }
constexpr uint16_t kByRef = 1 << 1;

class ErrorEvents : public idetest::QueryTest, public qwt::ErrorRecorder {
protected:
    // Two groups of one class each, below the language's OLE object.
    void more_entries(std::vector<std::pair<std::string, qwlib::Bytes>>& entries) override
    {
        // error(errornumber, errortext, errorwindowmenu, errorobject, errorscript, errorline, action, returnvalue)
        auto error = [](qwlib::ClassBuilder& c, const std::string& code) -> qwlib::ClassBuilder& {
            return c.event("error", qwlib::kNoEvent)
                .arg("errornumber", qwlib::T_UINT).arg("errortext", qwlib::T_STRING)
                .arg("errorwindowmenu", qwlib::T_STRING).arg("errorobject", qwlib::T_STRING)
                .arg("errorscript", qwlib::T_STRING).arg("errorline", qwlib::T_UINT)
                .arg("action", qwlib::T_INT, kByRef).arg("returnvalue", qwlib::T_ANY, kByRef)
                .code(code);
        };
        auto group = [&](const char* name, qwlib::Typedef& t) {
            qwlib::assign_vtables(t, &qwlib::system_typedef());
            qwlib::Group g(name);
            g.glbsyms.push_back({name, 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
            g.tail = qwlib::tables(qwlib::SymBlock(), t);
            entries.push_back({std::string(name) + ".udo", g.serialize()});
        };
        qwlib::Typedef ignoring;
        error(ignoring.cls(kIgnoring, 0x8000).super(16512),
              "SM_PUSH_LOCAL_ARGREF_RP 6\n SM_PUSH_CONST_INT 1\n SM_ASSIGN_INT 1\n SM_RETURN 0 0");
        group(kIgnoring, ignoring);
        // externalexception(resultcode, exceptioncode, source, description, helpfile, helpcontext, action, returnvalue)
        qwlib::Typedef substituting;
        error(substituting.cls(kSubstituting, 0x8000).super(16512),
              "SM_PUSH_LOCAL_ARGREF_RP 6\n SM_PUSH_CONST_INT 3\n SM_ASSIGN_INT 1\n"
              " SM_PUSH_LOCAL_ARGREF_RP 7\n SM_PUSH_CONST_LONG 7L\n SM_ASSIGN_ANY 1 8\n SM_RETURN 0 0")
            .event("externalexception", qwlib::kNoEvent)
            .arg("resultcode", qwlib::T_ULONG).arg("exceptioncode", qwlib::T_ULONG)
            .arg("source", qwlib::T_STRING).arg("description", qwlib::T_STRING)
            .arg("helpfile", qwlib::T_STRING).arg("helpcontext", qwlib::T_ULONG)
            .arg("action", qwlib::T_INT, kByRef).arg("returnvalue", qwlib::T_ANY, kByRef)
            .code("SM_PUSH_LOCAL_ARGREF_RP 6\n SM_PUSH_CONST_INT 3\n SM_ASSIGN_INT 1\n"
                  " SM_PUSH_LOCAL_ARGREF_RP 7\n SM_PUSH_LOCAL_VAR 2\n SM_ASSIGN_ANY 1 8\n SM_RETURN 0 0");
        group(kSubstituting, substituting);
        qwlib::Typedef retrying;
        error(retrying.cls(kRetrying, 0x8000).super(16512),
              "SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(&g_retries)) +
                  "L\n SM_INCR_LONG 0 0\n SM_PUSH_LOCAL_ARGREF_RP 6\n SM_PUSH_CONST_INT 2\n SM_ASSIGN_INT 1\n SM_RETURN 0 0");
        group(kRetrying, retrying);
        qwlib::Typedef failing;
        error(failing.cls(kFailing, 0x8000).super(16512),
              "SM_PUSH_CONST_REF " + Ref(&g_told_number) + "\n SM_PUSH_LOCAL_VAR 0\n SM_ASSIGN_UINT 0\n"
              " SM_PUSH_CONST_REF " + Ref(&g_told_text) + "\n SM_PUSH_LOCAL_VAR 1\n SM_ASSIGN_STRING 0\n SM_RETURN 0 0");
        group(kFailing, failing);
    }
    void TearDown() override
    {
        for (OB_RTINST* o : made_)
            ob_destroy_obinst(s(), o);
        QueryTest::TearDown();
    }
    // An OLE object of the class with its automation client, connected to the class given; null
    // when it could not connect (a retrying error event would repeat a call to no server for ever).
    OB_RTINST* connected(const char* class_name, const char* server)
    {
        unsigned short group_id = 0;
        OB_RTINST* o = ob_create_obinst(s(), ob_global_reference(s(), class_name, &group_id));
        if (!o)
            return nullptr;
        made_.push_back(o);
        if (!ob_get_field_data(s(), o, 1)->data)
            qwt::call_builtin(s(), QWROI_Create_Object, {}, o);
        const OT_DATA_NODE name = {reinterpret_cast<unsigned long>(ob_dup_string(s(), server)), OT_FLAGS_APART, OT_TYPE_STRING};
        const short rc = static_cast<short>(qwt::call_builtin(s(), QWROI_New_Object, {name}, o).node.data);
        EXPECT_EQ(rc, 0) << server;
        return rc == 0 ? o : nullptr;
    }
    std::vector<OB_RTINST*> made_;
    OT_DATA_NODE text(const char* t) { return {reinterpret_cast<unsigned long>(ob_dup_string(s(), t)), OT_FLAGS_APART, OT_TYPE_STRING}; }
};

TEST_F(ErrorEvents, IgnoreAndSubstituteAnswerAFailedRead)
{
    OB_RTINST* ignoring = connected(kIgnoring, "Scripting.Dictionary");
    ASSERT_NE(ignoring, nullptr);
    auto* d = reinterpret_cast<qw::ole::Dispatcher*>(ob_get_field_data(s(), ignoring, 1)->data);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->error_event, 0xFFFF) << "the class's error event was found";
    long answer = 0;
    OT_RETURN_VAL r = qwt::call_builtin(s(), QWROI_Get_Property, {text("NoSuchProperty")}, ignoring, &answer);
    EXPECT_EQ(answer, 1) << "the event handled it";
    EXPECT_TRUE(r.node.flags & OT_FLAG_NULL);
    EXPECT_TRUE(take_errors().empty());

    OB_RTINST* substituting = connected(kSubstituting, "Scripting.Dictionary");
    ASSERT_NE(substituting, nullptr);
    r = qwt::call_builtin(s(), QWROI_Get_Property, {text("NoSuchProperty")}, substituting, &answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(r.node.type, OT_TYPE_LONG);
    EXPECT_EQ(r.node.data, 7u) << "the event's value";
    EXPECT_TRUE(take_errors().empty());
}

// An error event answering retry repeats the call until it works: the method call and its retry
// as a property read fail, the event answers retry, and the third call works.
TEST_F(ErrorEvents, RetryRepeatsTheCall)
{
    g_retries.data = 0;
    OB_RTINST* o = connected(kRetrying, QWS_AUTOMATION_PROGID);
    ASSERT_NE(o, nullptr);
    OB_NARRAY* none = ot_array_create_unbounded(s(), (static_cast<unsigned long>(OT_TYPE_ANY) << 16) | 0xFFFF, 0);
    const OT_DATA_NODE args = {reinterpret_cast<unsigned long>(none), OT_FLAGS_ARRAY, OT_TYPE_ANY};
    long answer = 0;
    const OT_RETURN_VAL r = qwt::call_builtin(s(), QWROI_Invoke_Method,
                                              {text("Flaky"), {0, OT_FLAGS_INLINE32, OT_TYPE_ULONG}, args}, o, &answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(g_retries.data, 1u) << "one failed call, one event";
    EXPECT_EQ(r.node.type, OT_TYPE_LONG);
    EXPECT_EQ(r.node.data, 3u) << "the third call worked";
    EXPECT_TRUE(take_errors().empty());
}

// An event that leaves the action at fail: it was told the runtime error's number (as scripts see
// it: the message id less 20500) and text, and that error is raised as the built-in's failure, for
// a property read and a method call alike.
TEST_F(ErrorEvents, FailRaisesTheErrorTheEventWasToldOf)
{
    OB_RTINST* o = connected(kFailing, "Scripting.Dictionary");
    ASSERT_NE(o, nullptr);
    OB_NARRAY* none = ot_array_create_unbounded(s(), (static_cast<unsigned long>(OT_TYPE_ANY) << 16) | 0xFFFF, 0);
    const OT_DATA_NODE args = {reinterpret_cast<unsigned long>(none), OT_FLAGS_ARRAY, OT_TYPE_ANY};
    struct Case {
        qwt::Builtin builtin;
        std::vector<OT_DATA_NODE> arguments;
        unsigned long number;
        std::string text;  // the message; the location follows it
    };
    const Case cases[] = {
        {QWROI_Get_Property, {text("NoSuchProperty")}, 36,
         "Name not found accessing external object property NoSuchProperty at line "},
        {QWROI_Invoke_Method, {text("NoSuchMethod"), {0, OT_FLAGS_INLINE32, OT_TYPE_ULONG}, args}, 32,
         "Name not found calling external object function NoSuchMethod at line "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.number);
        g_told_number.data = 0;
        g_told_text = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING};
        long answer = 1;
        qwt::call_builtin(s(), k.builtin, k.arguments, o, &answer);
        EXPECT_EQ(answer, 0) << "the error was raised";
        EXPECT_EQ(g_told_number.data, k.number);
        ASSERT_FALSE(g_told_text.flags & OT_FLAG_NULL);
        const std::string told = static_cast<const char*>(ot_node_ptr(&g_told_text));
        EXPECT_EQ(told.rfind(k.text, 0), 0u) << told;
        EXPECT_EQ(take_errors(), std::vector<long>{static_cast<long>(k.number)});
        EXPECT_EQ(last_error_text(), told) << "the error raised is the one the event was told of";
        rt_free_error_struct(s(), rt_take_pending_error(s()));  // as the script's end would
    }
}

TEST_F(ErrorEvents, ServerExceptionReachesExternalException)
{
    OB_RTINST* o = connected(kSubstituting, QWS_AUTOMATION_PROGID);
    ASSERT_NE(o, nullptr);
    OB_NARRAY* none = ot_array_create_unbounded(s(), (static_cast<unsigned long>(OT_TYPE_ANY) << 16) | 0xFFFF, 0);
    const OT_DATA_NODE args = {reinterpret_cast<unsigned long>(none), OT_FLAGS_ARRAY, OT_TYPE_ANY};
    long answer = 0;
    const OT_RETURN_VAL r = qwt::call_builtin(s(), QWROI_Invoke_Method,
                                              {text("Fail"), {0, OT_FLAGS_INLINE32, OT_TYPE_ULONG}, args}, o, &answer);
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(r.node.type, OT_TYPE_STRING) << "the event answered the exception's source";
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&r.node)), "QwStandin");
    EXPECT_TRUE(take_errors().empty());
}

} // namespace
