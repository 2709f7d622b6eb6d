// Controls placed on an open window while the application runs and removed again, called as the
// interpreter calls OpenUserObject, OpenUserObjectWithParm and CloseUserObject: the argument
// forms and refusals, the control ids from 2000, the window's control array, the constructor
// after the link and the destructor before the window goes, external user objects (the class from
// its library, or the framed stand-in), and the VBX and event-parameter functions.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/values/builtins.h"
#include "builtins/windows/window_builtins.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/support/message_recorder.h"
#include "tests/windows/window_fixture.h"
#include "windows/records/layer_state.h"

namespace {

using Builtin = long(QWAPI*)(obthis*, unsigned long);
using windowstest::kButtonClassId;
using windowstest::seen;

// Goes into the high 16 bits of a class handle, with the system group id in the low 16 bits, when
// a test creates a user object directly.
constexpr unsigned short kUserObjectClass = 16491;
constexpr unsigned long kControlArrayField = 22;

// Expected window positions go through the same conversion call the tests rely on elsewhere, so
// they hold at any screen resolution.
long px(long units) { return FN_ConvertUnits(units, FN_PIXELS_FROM_UNITS_X); }
long py(long units) { return FN_ConvertUnits(units, FN_PIXELS_FROM_UNITS_Y); }

// Gives each test an open window and the means to call a builtin on it. Arguments are built as
// data nodes, handed over by call(), and the answer is read with int_of() or as a null flag.
class UserObjects : public windowstest::ErrorRecordingWindowTest {
protected:
    void SetUp() override
    {
        ErrorRecordingWindowTest::SetUp();
        window = window_object();
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        hwnd = window_of(window);
        // Events recorded while the window opened are dropped, so a test sees only those it causes
        // itself.
        seen().clear();
    }

    // Runs a builtin the way a script call would: the current object and argument list are set
    // first, then the builtin gets the argument count. The builtin's own return of 1 only says
    // that it ran; the script's result is the node taken at the end. args is a copy, so its
    // storage lasts for the whole call. The check does not abort, so the current object is put
    // back even when it fails.
    OT_DATA_NODE call(Builtin builtin, OB_RTINST* current, std::vector<OT_DATA_NODE> args)
    {
        ob_set_curr_rtinst_and_return(s, current);
        ot_set_arglist(s, args.data(), nullptr);
        EXPECT_EQ(builtin(s, static_cast<unsigned long>(args.size())), 1);
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group;
        return ot_take_return_val(s, &group)->node;
    }
    // Going through short restores the sign of a 16-bit result: 0xFFFF in the low half reads as
    // -1, not 65535.
    static long int_of(const OT_DATA_NODE& n) { return static_cast<short>(n.data & 0xFFFF); }
    // A variable of the declared class, passed by reference.
    struct Variable {
        OT_DATA_NODE node;
        // The null flag is tested before the pointer is read, so a variable that nothing was put
        // into gives nullptr.
        OB_RTINST* held() const { return ot_node_is_null(&node) ? nullptr : static_cast<OB_RTINST*>(ot_node_ptr(&node)); }
    };
    // Starts out null, so only the declared class tells the builtin what to create when no class
    // name is passed.
    Variable variable(unsigned short declared = kButtonClassId) { return {{0, OT_FLAGS_APART | OT_FLAG_NULL, declared}}; }
    // The reference leads back to v.node, and that is how held() sees the new object afterwards.
    // The variable must therefore outlive the call.
    OT_DATA_NODE by_reference(Variable& v)
    {
        OT_REFPAK* pack = ot_build_simple_refpak(s, &v.node, static_cast<unsigned short>(session.app_class & 0xFFFF));
        return {reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, v.node.type};
    }
    // The mask keeps the value within 16 bits, so -1 is stored as 0xFFFF; int_of() is the reverse.
    static OT_DATA_NODE integer(long v) { return {static_cast<unsigned long>(v) & 0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_INT}; }
    static OT_DATA_NODE object(OB_RTINST* o) { return {reinterpret_cast<unsigned long>(o), OT_FLAGS_APART, 16480}; }
    // The text is copied into the interpreter's storage, terminator included, so the node never
    // points at the caller's literal.
    OT_DATA_NODE text(const char* t)
    {
        char* copy = static_cast<char*>(qwstg_alc(s->storage, std::strlen(t) + 1, nullptr));
        std::strcpy(copy, t);
        return {reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, OT_TYPE_STRING};
    }
    // The objects of the window's control array, in order.
    std::vector<OB_RTINST*> control_array()
    {
        // A null element becomes nullptr instead of being skipped, so indexes here match those of
        // the array. Without an array the result is empty.
        std::vector<OB_RTINST*> out;
        unsigned long count = 0;
        OB_NARRAY* a = ob_get_array_field(s, window, kControlArrayField, &count);
        for (unsigned long k = 0; a && k < count; ++k) {
            auto* n = static_cast<OT_DATA_NODE*>(ob_narray_item(s, a, k, false));
            out.push_back(n && !ot_node_is_null(n) ? static_cast<OB_RTINST*>(ot_node_ptr(n)) : nullptr);
        }
        return out;
    }
    OB_RTINST* window = nullptr;
    HWND hwnd = nullptr;
};

// All three controls stay open on the same window, which is why the expected ids rise by one from
// case to case: 2000, 2001, 2002.
TEST_F(UserObjects, ArgumentFormsPlaceTheControlAndNumberItFrom2000)
{
    struct Case {
        const char* form;
        bool with_class;
        long x, y;  // -1: no position passed
        UINT id;
    };
    const Case cases[] = {
        {"(u)", false, -1, -1, 2000},
        {"(u, 10, 20)", false, 10, 20, 2001},
        {"(u, class, 30, 40)", true, 30, 40, 2002},
    };
    std::vector<OB_RTINST*> opened;
    for (const Case& c : cases) {
        Variable v = variable();
        std::vector<OT_DATA_NODE> args = {by_reference(v)};
        if (c.with_class)
            args.push_back(text("cb_ok"));
        // x alone decides whether a position is passed; both coordinates are then added, as the
        // form takes them in pairs.
        if (c.x >= 0) {
            args.push_back(integer(c.x));
            args.push_back(integer(c.y));
        }
        EXPECT_EQ(int_of(call(fnOpenUserObject, window, args)), 1) << c.form;
        OB_RTINST* u = v.held();
        ASSERT_NE(u, nullptr) << c.form;
        // Kept in opening order for the comparison with the control array at the end.
        opened.push_back(u);
        CTLDATA* r = FN_CtlFromObInst(s, u);
        ASSERT_NE(r, nullptr) << c.form;
        EXPECT_EQ(GetParent(r->hwnd), hwnd);
        EXPECT_EQ(static_cast<UINT>(GetDlgCtrlID(r->hwnd)), c.id) << c.form;
        // With no position passed the control is expected at 0, 0.
        const long x = c.x < 0 ? 0 : c.x, y = c.y < 0 ? 0 : c.y;
        RECT at;
        GetWindowRect(r->hwnd, &at);
        // GetWindowRect answers in screen coordinates, while the control was placed relative to
        // its parent. A RECT is laid out as two POINTs, hence the count of 2.
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&at), 2);
        EXPECT_EQ(at.left, px(x)) << c.form;
        EXPECT_EQ(at.top, py(y)) << c.form;
        // The object's fields keep the units that were passed in; only the window itself is placed
        // in pixels.
        EXPECT_EQ(ob_get_int_field(s, u, 4), x);
        EXPECT_EQ(ob_get_int_field(s, u, 5), y);
        EXPECT_EQ(IsWindowVisible(r->hwnd) != 0, ob_get_int_field(s, u, 2) != 0) << "as its Visible field says";
    }
    // The constructor ran on each once it was linked.
    EXPECT_EQ(seen(), (std::vector<std::string>{"cb_ok.constructor", "cb_ok.constructor", "cb_ok.constructor"}));
    // The control array holds the window's three controls, then the new ones in order.
    const std::vector<OB_RTINST*> array = control_array();
    ASSERT_EQ(array.size(), 6u);
    // Indexes 0 to 2 are the window's own controls, so the comparison starts at index 3.
    EXPECT_EQ(std::vector<OB_RTINST*>(array.begin() + 3, array.end()), opened);
}

// Each refusal uses a fresh variable, except the first, which needs one that already holds an open
// control.
TEST_F(UserObjects, RefusalsLeaveWhatTheyFound)
{
    // A variable that holds an open control opens nothing more.
    Variable v = variable();
    ASSERT_EQ(int_of(call(fnOpenUserObject, window, {by_reference(v)})), 1);
    OB_RTINST* first = v.held();
    // Drops the first opening's constructor event, so the empty list below proves that the refused
    // call fired none.
    seen().clear();
    EXPECT_EQ(int_of(call(fnOpenUserObject, window, {by_reference(v), integer(50), integer(50)})), -1);
    EXPECT_EQ(v.held(), first);
    EXPECT_TRUE(seen().empty());

    // A class that is no control: -1, and the instance made stays in the variable.
    Variable menu = variable(windowstest::kMenuClassId);
    EXPECT_EQ(int_of(call(fnOpenUserObject, window, {by_reference(menu)})), -1);
    EXPECT_NE(menu.held(), nullptr);
    // The instance exists but has no control record, so no window was made for it.
    EXPECT_EQ(FN_CtlFromObInst(s, menu.held()), nullptr);

    // Called on a window that is not open.
    Variable other = variable();
    EXPECT_EQ(int_of(call(fnOpenUserObject, window_object(0, false), {by_reference(other)})), -1);

    // A null position is a null result, with nothing made.
    Variable nulled = variable();
    // The data is 0 as well, so only the flag tells this null from a real position of 0.
    const OT_DATA_NODE null_int = {0, OT_FLAGS_INLINE16 | OT_FLAG_NULL, OT_TYPE_INT};
    // One null coordinate is enough: the first is a valid 1, yet the whole call answers null.
    const OT_DATA_NODE r = call(fnOpenUserObject, window, {by_reference(nulled), integer(1), null_int});
    EXPECT_TRUE(ot_node_is_null(&r));
    EXPECT_EQ(nulled.held(), nullptr);

    // WithParm stores its parameter; a null parameter still opens, with a null result.
    Variable with = variable();
    OT_DATA_NODE r2 = call(fnOpenUserObjectWithParm, window, {by_reference(with), text("hello")});
    EXPECT_EQ(int_of(r2), 1);
    OT_DATA_NODE* parm = ob_get_field_data(s, rec->message_object, FN_MSG_FIELD_STRING_PARM);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(parm)), "hello");
    Variable with_null = variable();
    const OT_DATA_NODE null_text = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING};
    // The parameter comes right after the variable, and the position follows it.
    r2 = call(fnOpenUserObjectWithParm, window, {by_reference(with_null), null_text, integer(5), integer(5)});
    EXPECT_TRUE(ot_node_is_null(&r2));
    EXPECT_NE(FN_CtlFromObInst(s, with_null.held()), nullptr) << "opened all the same";

    // Without a Message object WithParm does nothing.
    OB_RTINST* message = rec->message_object;
    // The record is shared by the fixture, so the pointer is put back below. The checks in between
    // do not abort the test and cannot skip that.
    rec->message_object = nullptr;
    Variable without = variable();
    EXPECT_EQ(int_of(call(fnOpenUserObjectWithParm, window, {by_reference(without), text("x")})), -1);
    EXPECT_EQ(without.held(), nullptr);
    rec->message_object = message;
}

TEST_F(UserObjects, CloseFiresTheDestructorBeforeTheWindowGoesAndLeavesTheArray)
{
    Variable v = variable();
    ASSERT_EQ(int_of(call(fnOpenUserObject, window, {by_reference(v), integer(5), integer(5)})), 1);
    OB_RTINST* u = v.held();
    // The handle is read while the control is still open; it is needed after the close, to show
    // that the window is gone.
    HWND control = FN_CtlFromObInst(s, u)->hwnd;
    const long before = FN_ActObjCount(s);
    {
        // The inner block ends the recording before the later checks run.
        qwt::MessageRecorder recorder;
        recorder.Watch(control, "button");
        EXPECT_EQ(int_of(call(fnCloseUserObject, window, {object(u)})), 1);
        // The order matters: the destructor script runs while the control's window still exists,
        // and WM_DESTROY comes only after it.
        EXPECT_TRUE(recorder.Matches({qwt::Event("cb_ok", "destructor"), {"button", WM_DESTROY}}));
    }
    EXPECT_FALSE(IsWindow(control));
    EXPECT_EQ(FN_ActObjCount(s), before - 1);
    EXPECT_EQ(control_array().size(), 3u) << "the window's own controls are left";
    // Follows the sibling links to the last record, which must not carry the closed control's
    // handle.
    CTLDATA* last = FN_CtlFromHwnd(hwnd)->first_child;
    while (last && last->next_sibling)
        last = last->next_sibling;
    EXPECT_NE(last->hwnd, control);
    // Closing it again, or something never opened: -1.
    EXPECT_EQ(int_of(call(fnCloseUserObject, window, {object(window_object(0, false))})), -1);
}

// A class the test program registers stands for an external user object's class; its library is
// the test program itself, found along the system's search.
LRESULT CALLBACK external_procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

TEST_F(UserObjects, ExternalUserObjectsTakeTheirLibrarysClassOrAFramedStandIn)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = external_procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwExternalTest";
    RegisterClassA(&wc);
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    // Only the file name is kept, so "C:\dir\t.exe" becomes "t.exe"; a path without a backslash is
    // used whole.
    const char* exe = std::strrchr(module, '\\') ? std::strrchr(module, '\\') + 1 : module;
    struct Case {
        const char* library;
        const char* window_class;
        const char* expected_class;
        bool stand_in;
    };
    const Case cases[] = {
        {exe, "QwExternalTest", "QwExternalTest", false},
        {"qw_no_such_library.dll", "QwExternalTest", "Static", true},
        {"kernel32.dll", "QwNoSuchClass", "Static", true},
    };
    for (const Case& c : cases) {
        OB_RTINST* u = ob_create_obinst(s, (static_cast<unsigned long>(kUserObjectClass) << 16) | s->system_group_id);
        ASSERT_NE(u, nullptr);
        set(u, 2, 1);
        set(u, 12, 1);
        set(u, 6, 60);
        set(u, 7, 30);
        set(u, 16, 1);  // external
        set(u, 23, static_cast<long>(WS_BORDER));
        set_text(u, 20, c.window_class);
        set_text(u, 21, c.library);
        Variable v = variable(kUserObjectClass);
        // The variable already holds an instance, but one without a window, so the call opens that
        // instance instead of refusing as it does for an open control.
        ot_assign_lvalue_obinst(s, &v.node, u, 0);
        ASSERT_EQ(int_of(call(fnOpenUserObject, window, {by_reference(v)})), 1) << c.library;
        CTLDATA* r = FN_CtlFromObInst(s, u);
        ASSERT_NE(r, nullptr);
        char name[64] = "";
        GetClassNameA(r->hwnd, name, sizeof name);
        // Window class names are not case-sensitive in Windows, so neither is the comparison.
        EXPECT_EQ(lstrcmpiA(name, c.expected_class), 0) << c.library << ": " << name;
        const DWORD style = static_cast<DWORD>(GetWindowLongA(r->hwnd, GWL_STYLE));
        EXPECT_TRUE(style & WS_CHILD);
        EXPECT_TRUE(style & WS_VISIBLE) << "the visible bit is kept";
        if (c.stand_in) {
            // The low 16 bits hold the styles particular to a control class; for Static, 6 is
            // SS_WHITERECT. Comparing the whole half also rules out other static styles.
            EXPECT_EQ(style & 0xFFFFu, 0x0006u) << "a white rectangle";
        }
        EXPECT_EQ(int_of(call(fnCloseUserObject, window, {object(u)})), 1);
    }
}

TEST_F(UserObjects, VbxAndEventParameterFunctionsAnswerMinusOne)
{
    const OT_DATA_NODE null_int = {0, OT_FLAGS_INLINE16 | OT_FLAG_NULL, OT_TYPE_INT};
    const OT_DATA_NODE null_text = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING};
    // Begins null and is shared by the EventParm cases through one reference, so a single check
    // after the loop covers them all.
    OT_DATA_NODE target = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING};
    OT_REFPAK* pack = ot_build_simple_refpak(s, &target, static_cast<unsigned short>(session.app_class & 0xFFFF));
    const OT_DATA_NODE ref = {reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, OT_TYPE_STRING};
    struct Case {
        const char* name;
        Builtin builtin;
        std::vector<OT_DATA_NODE> args;
        bool null;
    };
    // The builtins run with an ordinary control of the window as their current object.
    CTLDATA* edit = FN_CtlFromHwnd(hwnd)->first_child;
    const std::vector<Case> cases = {
        {"AddItem", fnVBXAddItem, {text("a")}, false},
        {"AddItem null", fnVBXAddItem, {null_text}, true},
        {"DeleteItem", fnVBXDeleteItem, {integer(1)}, false},
        {"DeleteItem null", fnVBXDeleteItem, {null_int}, true},
        {"InsertItem", fnVBXInsertItem, {text("a"), integer(1)}, false},
        {"InsertItem null", fnVBXInsertItem, {text("a"), null_int}, true},
        {"EventParmDouble", fnEventParmDouble, {integer(1), ref}, false},
        {"EventParmString", fnEventParmString, {integer(1), ref}, false},
        {"EventParmString null", fnEventParmString, {null_int, ref}, true},
    };
    for (const Case& c : cases) {
        const OT_DATA_NODE r = call(c.builtin, edit->object, c.args);
        // A null argument makes the result null; otherwise the answer is -1, which is read only
        // when there is a value.
        EXPECT_EQ(ot_node_is_null(&r), c.null) << c.name;
        if (!c.null) {
            EXPECT_EQ(int_of(r), -1) << c.name;
        }
    }
    EXPECT_TRUE(ot_node_is_null(&target)) << "nothing is written back";
}

}  // namespace
