// The application's global error object: the global variable "error" of a group written by the test
// library builder holds an object of the runtime's own error class; the unhandled-error path and
// the script's own errors fill it, and a session's current error is read back from it.
#include "tests/groups/fixture.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/foundation/child_run.h"
#include "tests/support/box_answer.h"

namespace {

constexpr unsigned short kErrorClass = 16504;

// Group "app": class app (0x8001 on its root 0x8000), the error class referred to through global
// symbol 1 (0x8002), and the global variable "error", shared variable 0, a null object of it.
class ErrorObject : private qwt::BoxAnswer, public grouptest::GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        qwlib::Typedef t;
        t.cls("app_root", 0x8000);
        t.cls("app", 0x8001).super(0x8000);
        t.indirect("error", 0x8002, 1);
        qwlib::SymBlock shared;
        qwlib::LookupEntry v;
        v.name = "error";
        v.flags = 0x0D01;  // a null object
        v.type = 0x8002;
        shared.entries.push_back(v);
        qwlib::Group g("app");
        g.glbsyms.push_back({"app", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
        g.glbsyms.push_back({"error", 0xFFFF, 0, 0, qwlib::kRefClass});
        g.glbsyms.push_back({"error", 0xFFFF, 0, 0, qwlib::kDeclVariable});
        g.tail = qwlib::tables(shared, t);
        path = library("app.qwd", {{"app.apl", g.serialize()}});
        const char* names[] = {path.c_str()};
        ASSERT_EQ(ob_set_liblist(session, names, 1), 1);
        ob_set_default_appl(session, path.c_str(), "app");
        char module[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(session, module, "_typedef.grp", 0), 1);
        ASSERT_NE(ob_loader_find_group(session, path.c_str(), "app.apl", OB_LOCK_NONE, 0), nullptr);
        variable = ob_get_global_var_data(s(), "error");
        ASSERT_NE(variable, nullptr);
    }
    void TearDown() override
    {
        if (object)
            ob_destroy_obinst(s(), object);
        GroupTest::TearDown();
    }
    obthis* s() { return session.get(); }
    // The application's error object made and stored in the variable, as the application's start
    // does.
    void make_object()
    {
        ASSERT_EQ(ob_instantiate_system_object(s(), kErrorClass, &object), 0);
        ASSERT_NE(object, nullptr);
        ot_assign_lvalue_obinst(s(), variable, object, 0);
    }
    std::string text(unsigned long field)
    {
        const char* t = static_cast<const char*>(ob_get_ptr_field(s(), object, field));
        return t ? t : "(null)";
    }

    std::string path;
    OT_DATA_NODE* variable = nullptr;
    OB_RTINST* object = nullptr;
};

TEST_F(ErrorObject, FilledByFieldAndReadBack)
{
    OB_ERROR_OBJECT_FIELDS in = {20501, "Divide by zero", "w_main", "cb_ok", "clicked", 12};
    OB_ERROR_OBJECT_FIELDS out = {};
    // The variable holds no object yet: nothing is filled, nothing read.
    EXPECT_EQ(ob_set_error_object(s(), &in), 0);
    EXPECT_EQ(ob_get_error_object(s(), &out), 0);
    EXPECT_EQ(_rt_get_current_error_struct(s(), s()), nullptr);

    make_object();
    ASSERT_EQ(ob_set_error_object(s(), &in), 1);
    EXPECT_EQ(ob_get_int_field(s(), object, 1), 20501);
    EXPECT_EQ(text(2), "Divide by zero");
    EXPECT_EQ(text(3), "w_main");
    EXPECT_EQ(text(4), "cb_ok");
    EXPECT_EQ(text(5), "clicked");
    EXPECT_EQ(ob_get_int_field(s(), object, 6), 12);
    EXPECT_NE(ob_get_ptr_field(s(), object, 2), static_cast<const void*>(in.text)) << "the object's own copy";

    ASSERT_EQ(ob_get_error_object(s(), &out), 1);
    EXPECT_EQ(out.number, 20501);
    EXPECT_STREQ(out.text, "Divide by zero");
    EXPECT_STREQ(out.window, "w_main");
    EXPECT_STREQ(out.object, "cb_ok");
    EXPECT_STREQ(out.routine, "clicked");
    EXPECT_EQ(out.line, 12);

    // A later error replaces every field; a missing name becomes an empty text.
    OB_ERROR_OBJECT_FIELDS next = {7, "mine", nullptr, nullptr, nullptr, 0};
    ASSERT_EQ(ob_set_error_object(s(), &next), 1);
    EXPECT_EQ(ob_get_int_field(s(), object, 1), 7);
    EXPECT_EQ(text(2), "mine");
    EXPECT_EQ(text(3), "");
    EXPECT_EQ(text(5), "");
    EXPECT_EQ(ob_get_int_field(s(), object, 6), 0);
}

TEST_F(ErrorObject, UserErrorFillsItAndTheCurrentErrorIsReadFromIt)
{
    make_object();
    s()->flags |= OB_FLAG_RAW_ERRORS;  // as the built-ins call it
    EXPECT_EQ(rt_user_error(s(), 1234, "my own text", 0), 1);
    s()->flags &= ~OB_FLAG_RAW_ERRORS;
    EXPECT_EQ(ob_get_int_field(s(), object, 1), 1234);
    EXPECT_EQ(text(2), "my own text");
    EXPECT_EQ(text(5), "<no rout>") << "raised outside any routine";

    RT_ERROR_STRUCT* current = _rt_get_current_error_struct(s(), s());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->number, 1234);
    EXPECT_STREQ(current->text, "my own text");
    EXPECT_STREQ(current->routine, "<no rout>");
    EXPECT_NE(current->text, ob_get_ptr_field(s(), object, 2)) << "a copy in the session's storage";
    rt_free_error_struct(s(), current);

    // Number 0 means no current error.
    ob_set_int_field(s(), object, 1, 0);
    EXPECT_EQ(_rt_get_current_error_struct(s(), s()), nullptr);
}

// A host's assignment of an object to a global variable of a class type (the start of an
// application stores its application object so): the variable's word becomes a referencing slot
// of the object (a local one, as a variable's is), a second assignment takes the first object's
// record away, and a script reads the object through the variable.
TEST_F(ErrorObject, AGlobalTakesAnObjectAndGivesTheOldOneUp)
{
    OB_RTINST* first = nullptr;
    OB_RTINST* second = nullptr;
    ASSERT_EQ(ob_instantiate_system_object(s(), kErrorClass, &first), 0);
    ASSERT_EQ(ob_instantiate_system_object(s(), kErrorClass, &second), 0);
    // The test's own counted holds keep both alive whatever the variable gives up.
    OB_RTINST* first_hold = first;
    OB_RTINST* second_hold = second;
    ob_insert_inst_ref_dbg(s(), first, &first_hold, "test", 1);
    ob_insert_inst_ref_dbg(s(), second, &second_hold, "test", 2);
    const unsigned long first_refs = first->ref_count, second_refs = second->ref_count;

    ASSERT_EQ(ot_assign_global_var_obinst(s(), "error", first), 1);
    EXPECT_EQ(ot_node_ptr(variable), first);
    EXPECT_FALSE(ot_node_is_null(variable));
    EXPECT_EQ(first->ref_count, first_refs + 1) << "the variable's word is one of its slots";

    ASSERT_EQ(ot_assign_global_var_obinst(s(), "error", second), 1);
    EXPECT_EQ(ot_node_ptr(variable), second);
    EXPECT_EQ(first->ref_count, first_refs) << "the old value's record is gone";
    EXPECT_EQ(second->ref_count, second_refs + 1);

    // A script of the group reads error.number (field 1) through the variable (shared variable 0).
    ob_set_int_field(s(), second, 1, 4321);
    OB_GROUP* app = ob_loader_find_group(session, path.c_str(), "app.apl", OB_LOCK_NONE, 0);
    ASSERT_NE(app, nullptr);
    OB_GROUP* const saved = s()->current_group;
    const unsigned short saved_id = s()->current_group_id;
    s()->current_group = app;
    s()->current_group_id = app->id;
    const unsigned long name = ob_set_const(s(), app, "number", OB_MAP_STRING, 1, sizeof "number");
    unsigned char record[8] = {};
    const unsigned short index = 1;
    memcpy(record, &name, 4);
    memcpy(record + 4, &index, 2);
    const unsigned long reference = ob_set_const(s(), app, record, OB_MAP_FIELD_NAMED_ID, 1, sizeof record);
    const qwt::RunResult r = qwt::run(s(), "SM_PUSH_SHARED_VAR 0\n SM_PUSH_CONST_LONG " + std::to_string(reference) +
                                               "L\n SM_DOT 0\n SM_RETURN 1 0");
    s()->current_group = saved;
    s()->current_group_id = saved_id;
    EXPECT_EQ(r.code, RT_EXEC_OK);
    EXPECT_EQ(static_cast<short>(r.as_long() & 0xFFFF), 4321);

    // A null object empties the variable and gives its record up.
    ASSERT_EQ(ot_assign_global_var_obinst(s(), "error", nullptr), 1);
    EXPECT_TRUE(ot_node_is_null(variable));
    EXPECT_EQ(second->ref_count, second_refs);
    ob_clear_instance_ref(s(), &first_hold);
    ob_clear_instance_ref(s(), &second_hold);
}

// The unhandled-error path reads a pending RuntimeError's fields into its record and leaves them
// to the object: a holder of the exception still reads its texts after the take, and the object's
// destroy frees each of them once (a second free is an assertion box under QW_HEAP_CHECK; a freed
// text reads as the fill under QW_HEAP_FILL).
int g_boxes = 0;
int QWAPI count_box(const char*, const char*, unsigned int)
{
    ++g_boxes;
    return IDIGNORE;
}

TEST_F(ErrorObject, TakingThePendingErrorLeavesTheExceptionItsTexts)
{
    OB_RTINST* exception = nullptr;
    ASSERT_EQ(ob_instantiate_system_object(s(), RT_RUNTIME_ERROR_CLASS_ID, &exception), 0);
    ASSERT_NE(exception, nullptr);
    OB_RTINST* held = exception;
    ob_insert_inst_ref_dbg(s(), exception, &held, "test", 1);
    const char* texts[] = {"Divide by zero", "w_main", "cb_ok", "clicked"};
    for (unsigned long f = 1; f <= 4; ++f)
        ob_set_ptr_field(s(), exception, f, ob_dup_string(s(), texts[f - 1]));
    ob_set_long_field(s(), exception, 6, 1234);
    ob_set_pending_exception(s(), exception);

    RT_ERROR_STRUCT* taken = rt_take_pending_error(s());
    ASSERT_NE(taken, nullptr);
    EXPECT_STREQ(taken->text, "Divide by zero");
    EXPECT_STREQ(taken->routine, "clicked");
    EXPECT_EQ(taken->number, 1234);
    rt_free_error_struct(s(), taken);
    EXPECT_EQ(s()->pending_exception, nullptr);
    for (unsigned long f = 1; f <= 4; ++f) {
        const char* t = static_cast<const char*>(ob_get_ptr_field(s(), exception, f));
        EXPECT_STREQ(t, texts[f - 1]) << "field " << f << ", read after the take";
    }
    g_boxes = 0;
    const OS_MESSAGEBOX_HOOK saved = osSetMessageBoxHook(count_box);
    ob_clear_instance_ref(s(), &held);
    osSetMessageBoxHook(saved);
    EXPECT_EQ(g_boxes, 0) << "the destroy freed a text a second time";
}

TEST(ErrorObjectUnderTheHeapSwitches, TakingThePendingErrorLeavesTheExceptionItsTexts)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "ErrorObject.TakingThePendingErrorLeavesTheExceptionItsTexts"), 0u);
    EXPECT_EQ(qw_test::run_child("QW_HEAP_CHECK", "1", "ErrorObject.TakingThePendingErrorLeavesTheExceptionItsTexts"),
              0u);
}

}  // namespace
