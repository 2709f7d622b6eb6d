// The window built-ins called as the interpreter calls them: Open and OpenWithParm into a
// variable passed by reference (a new instance opened, an open one brought to the top, a parent
// that is not open refused with 20502), OpenSheet and OpenSheetWithParm into an MDI frame, the
// Message object's parameter fields, and Close and CloseWithReturn.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/windows/window_builtins.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/windows/window_fixture.h"
#include "windows/records/layer_state.h"

namespace {

using windowstest::g_closequery_answer;
using windowstest::seen;

using Builtin = long(QWAPI*)(obthis*, unsigned long);


// Each test builds an argument list by hand, runs a built-in through call() and checks where the
// call left its mark: the result node, `variable`, the Message object's fields and the event names
// in seen(). `variable` keeps its value between calls, so a second call in the same test meets the
// window the first one opened.
class WindowBuiltins : public windowstest::ErrorRecordingWindowTest {
protected:
    void SetUp() override
    {
        ErrorRecordingWindowTest::SetUp();
        // Starts as a null reference. The null flag makes held() answer nullptr, and the type
        // picks the class that gets opened: the sheet test switches it to kSheetClassId and then
        // sees w_sheet.constructor.
        variable = {0, OT_FLAGS_APART | OT_FLAG_NULL, windowstest::kWindowClassId};
    }

    // The call with its answer checked, and the result node.
    OT_DATA_NODE call(Builtin builtin, std::vector<OT_DATA_NODE> args)
    {
        ob_set_curr_rtinst_and_return(s, nullptr);
        // The list points into `args`, which lives only until this function returns, so every call
        // has to set its own list.
        ot_set_arglist(s, args.data(), nullptr);
        // This 1 is the built-in's own return, not its answer: a refused open also returns 1 here
        // and puts its -1 in the result node.
        EXPECT_EQ(builtin(s, static_cast<unsigned long>(args.size())), 1);
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group;
        return ot_take_return_val(s, &group)->node;
    }
    // The test's window variable passed by reference.
    OT_DATA_NODE by_reference()
    {
        // The pack refers to `variable` itself, not to a copy, which is how held() sees what a
        // built-in stored. The type is read here, so a test that changes it must do so before this
        // call.
        OT_REFPAK* pack = ot_build_simple_refpak(s, &variable, static_cast<unsigned short>(session.app_class & 0xFFFF));
        return {reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, variable.type};
    }
    OT_DATA_NODE text(const char* t)
    {
        // One byte more than strlen for the terminator: "hello" takes 6.
        char* copy = static_cast<char*>(qwstg_alc(s->storage, std::strlen(t) + 1, nullptr));
        std::strcpy(copy, t);
        return {reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, OT_TYPE_STRING};
    }
    // The null flag stays clear even for an object whose window is not open. That separates the
    // two refusals: such an object gives -1 and error 20502, a null node gives a null result.
    static OT_DATA_NODE object(OB_RTINST* o) { return {reinterpret_cast<unsigned long>(o), OT_FLAGS_APART, 16480}; }
    OB_RTINST* held() const
    {
        return ot_node_is_null(&variable) ? nullptr : static_cast<OB_RTINST*>(ot_node_ptr(&variable));
    }
    std::string string_parm()
    {
        OT_DATA_NODE* f = ob_get_field_data(s, rec->message_object, FN_MSG_FIELD_STRING_PARM);
        // "<null>" stands for a null field and differs from "", which is what Open leaves behind.
        return f && !ot_node_is_null(f) && f->data ? static_cast<const char*>(ot_node_ptr(f)) : "<null>";
    }
    double number_parm()
    {
        OT_DATA_NODE* f = ob_get_field_data(s, rec->message_object, FN_MSG_FIELD_NUMBER_PARM);
        // A null field reads as -1.0, so a test cannot tell it from a stored -1.
        return f && !ot_node_is_null(f) ? ot_get_double_value(s, f) : -1.0;
    }
    // Keeps the low 16 bits and sign-extends them: 0xFFFF reads as -1, 1 stays 1. The null flag is
    // not looked at, so tests that care check it separately.
    static long int_of(const OT_DATA_NODE& n) { return static_cast<short>(n.data & 0xFFFF); }

    OT_DATA_NODE variable = {};

private:
};

TEST_F(WindowBuiltins, OpenMakesTheInstanceInTheVariableAndASecondOpenBringsItToTheTop)
{
    // Without a stored text beforehand, the empty string expected after Open would not show that
    // Open cleared anything.
    OT_DATA_NODE left_over = text("left over");
    FN_MessageSetParm(s, &left_over);
    const OT_DATA_NODE r = call(fnOpenWnd, {by_reference()});
    EXPECT_EQ(int_of(r), 1);
    EXPECT_FALSE(ot_node_is_null(&r));
    OB_RTINST* first = held();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(IsWindow(window_of(first)));
    EXPECT_EQ(seen(), (std::vector<std::string>{"w_test.constructor", "w_test.open"}));
    EXPECT_EQ(string_parm(), "") << "Open clears the parameters";

    // Emptied so that the second call's record stands alone: still empty afterwards means neither
    // the constructor nor the open event ran again.
    seen().clear();
    EXPECT_EQ(int_of(call(fnOpenWnd, {by_reference()})), 1);
    EXPECT_EQ(held(), first) << "no new instance";
    EXPECT_TRUE(seen().empty());
}

TEST_F(WindowBuiltins, OpenWithParmStoresTheParameterByKind)
{
    EXPECT_EQ(int_of(call(fnOpenWithParm, {by_reference(), text("hello")})), 1);
    EXPECT_EQ(string_parm(), "hello");
    EXPECT_EQ(number_parm(), 0.0);

    // Each store sets both fields: the long 7 resets the text to "", just as "hello" set the
    // number to 0.0.
    OT_DATA_NODE number = {7, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    FN_MessageSetParm(s, &number);
    EXPECT_EQ(string_parm(), "");
    EXPECT_EQ(number_parm(), 7.0);

    // The null flag outweighs the type: although this is a long, the text field becomes null too.
    OT_DATA_NODE nothing = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG};
    FN_MessageSetParm(s, &nothing);
    EXPECT_EQ(string_parm(), "<null>");
    EXPECT_EQ(number_parm(), -1.0) << "null";
}

TEST_F(WindowBuiltins, ParentThatIsNotOpenRaisesNullObjectReference)
{
    OB_RTINST* closed = window_object(0, false);
    const OT_DATA_NODE r = call(fnOpenWnd, {by_reference(), object(closed)});
    EXPECT_EQ(int_of(r), -1);
    // The expected number goes through the same normalisation as the recorded ones, so the
    // comparison does not depend on the raw 20502.
    EXPECT_EQ(errors(), (std::vector<long>{rt_normalize_error_id(s, 20502)}));
    EXPECT_EQ(held(), nullptr) << "nothing was made";
    // No window ever owned this instance, so the test destroys it itself; an opened one goes when
    // its window closes.
    ob_destroy_obinst(s, closed);
}

TEST_F(WindowBuiltins, NullClassNameIsANullResultWithoutWork)
{
    OT_DATA_NODE name = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING};
    const OT_DATA_NODE r = call(fnOpenWnd, {by_reference(), name});
    // A null class name is told apart from a failure: the result is null, not -1.
    EXPECT_TRUE(ot_node_is_null(&r));
    EXPECT_EQ(held(), nullptr);
    EXPECT_TRUE(seen().empty());
}

TEST_F(WindowBuiltins, CloseAsksTheWindowAndAnswersWhetherItClosed)
{
    EXPECT_EQ(int_of(call(fnOpenWnd, {by_reference()})), 1);
    OB_RTINST* w = held();
    // Taken while the instance lives. After the successful close `w` is gone, and only this handle
    // can still be asked about.
    HWND window = window_of(w);
    seen().clear();
    g_closequery_answer = 1;
    EXPECT_EQ(int_of(call(fnCloseWnd, {object(w)})), -1) << "refused by the close query";
    EXPECT_TRUE(IsWindow(window));
    g_closequery_answer = 0;
    EXPECT_EQ(int_of(call(fnCloseWnd, {object(w)})), 1);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(held(), nullptr) << "the instance went with its window";
    // Two queries because the refused attempt asked as well; close and destructor follow only the
    // one that was allowed.
    EXPECT_EQ(seen(), (std::vector<std::string>{"w_test.closequery", "w_test.closequery", "w_test.close",
                                                "w_test.destructor"}));

    OB_RTINST* never_opened = window_object(0, false);
    EXPECT_EQ(int_of(call(fnCloseWnd, {object(never_opened)})), -1);
    ob_destroy_obinst(s, never_opened);
}

TEST_F(WindowBuiltins, CloseWithReturnClosesOnlyResponseWindows)
{
    EXPECT_EQ(int_of(call(fnOpenWnd, {by_reference()})), 1);
    OB_RTINST* w = held();
    EXPECT_EQ(int_of(call(fnCloseWithReturn, {object(w), text("result")})), -1) << "a main window";
    EXPECT_TRUE(IsWindow(window_of(w)));
    // Open had already cleared the text, so "" here means the refused call did not store "result".
    EXPECT_EQ(string_parm(), "") << "nothing stored";
}

TEST_F(WindowBuiltins, OpenSheetOpensInTheFrameAndActivatesAnOpenSheet)
{
    OB_RTINST* frame = window_with(4, {{0, 16535, 0, 0, 0, 0, 0, 10, 0, nullptr, {}}});
    ASSERT_EQ(FN_WndOpen(s, frame, nullptr), 1);
    // The control created with the frame is found as child 2000. It is the sheets' parent and the
    // window asked for the active sheet.
    HWND client = GetDlgItem(window_of(frame), 2000);
    ASSERT_TRUE(client);
    // Must precede by_reference(), which copies the type into the node.
    variable.type = windowstest::kSheetClassId;
    seen().clear();
    // Position 1 (the layer's 0) and arrangement 1: the sheet fills the client.
    const OT_DATA_NODE position = {1, OT_FLAGS_INLINE16, OT_TYPE_INT};
    const OT_DATA_NODE layered = {1, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    const OT_DATA_NODE r = call(fnOpenSheetWithParm, {by_reference(), text("hello"), object(frame), position, layered});
    EXPECT_EQ(int_of(r), 1);
    EXPECT_FALSE(ot_node_is_null(&r));
    OB_RTINST* first = held();
    ASSERT_NE(first, nullptr);
    HWND sheet = window_of(first);
    EXPECT_EQ(GetParent(sheet), client);
    EXPECT_EQ(string_parm(), "hello");
    RECT area, placed;
    GetClientRect(client, &area);
    GetWindowRect(sheet, &placed);
    // The client rectangle starts at 0, so its right edge is its width; the window rectangle is in
    // screen coordinates and needs the subtraction.
    EXPECT_EQ(placed.right - placed.left, area.right);
    EXPECT_EQ(seen().front(), "w_sheet.constructor");

    // (The class's defaults leave the window disabled, and the client activates enabled sheets
    // only.) Another sheet becomes the active one; OpenSheet on the first's variable activates it again
    // without a new instance, and leaves the parameters as they are.
    EnableWindow(sheet, TRUE);
    // Opened directly from an instance of its own, so `variable` still holds the first sheet for
    // the next call.
    ASSERT_EQ(FN_WndOpenSheet(s, window_with(0, {}, windowstest::kSheetClassId), window_of(frame), -1, 0), 1);
    EXPECT_NE(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), sheet);
    EXPECT_EQ(int_of(call(fnOpenSheet, {by_reference(), object(frame)})), 1);
    EXPECT_EQ(held(), first);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), sheet);
    EXPECT_EQ(string_parm(), "hello");

    // A frame that is not open raises 20502; a null frame is a null result without work.
    variable = {0, OT_FLAGS_APART | OT_FLAG_NULL, windowstest::kSheetClassId};
    OB_RTINST* closed = window_object(4, false);
    EXPECT_EQ(int_of(call(fnOpenSheet, {by_reference(), object(closed)})), -1);
    EXPECT_EQ(errors(), (std::vector<long>{rt_normalize_error_id(s, 20502)}));
    EXPECT_EQ(held(), nullptr);
    // Same type as object() gives, but with the null flag set: this alone turns the -1 and the
    // error into a null result.
    const OT_DATA_NODE no_frame = {0, OT_FLAGS_APART | OT_FLAG_NULL, 16480};
    const OT_DATA_NODE null_result = call(fnOpenSheet, {by_reference(), no_frame});
    EXPECT_TRUE(ot_node_is_null(&null_result));
    EXPECT_EQ(held(), nullptr);
    ob_destroy_obinst(s, closed);
}

}  // namespace
