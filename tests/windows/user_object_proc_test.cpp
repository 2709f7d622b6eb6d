// The class procedure of custom visual user objects on an open window: a command button inside
// the user object reaches its clicked event through the window, the object's position, size and
// visibility fields follow its window, its scroll bars are set up again on a resize and scroll it,
// a release fires the release event and then the click event, a custom message its custom event,
// and a press inside it closes an open drop-down list among its controls. External user objects
// have a procedure in front of their class's.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/windows/window_fixture.h"
#include "windows/records/layer_state.h"

namespace {

using windowstest::kButtonClassId;
using windowstest::seen;

constexpr unsigned short kUserObjectClassId = 0x8020;
constexpr unsigned short kDropDownClass = 16523;

long record(obthis* s, unsigned long count, const char* event)
{
    for (unsigned long i = 0; i < count; ++i)
        ot_get_next_evaled_arg_no_convert(s);
    seen().push_back(std::string("uo.") + event);
    OT_DATA_NODE result = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &result);
    return 1;
}

class UserObjectProcedure : public windowstest::WindowTest {
protected:
    std::vector<std::pair<std::string, unsigned short>> more_classes(qwlib::Typedef& t) override
    {
        auto cls = t.cls("uo_test", kUserObjectClassId).super(16491);
        for (const char* event : {"qwm_lbuttonup", "qwm_lbuttonclk", "qwm_custom01"})
            windowstest::declare_event(cls, event + 4, FN_SysEvtSrch(event), std::string("uoev_") + (event + 4) + "@8");
        return {{"uo_test", kUserObjectClassId}};
    }

    // A window holding the user object (with both scroll bars) and, inside it, the test's command
    // button and a drop-down list with two items; opened.
    void SetUp() override
    {
        WindowTest::SetUp();
        rec->running = 1;
        window = window_with(0, {{kUserObjectClassId, 0, 10, 10, 300, 200, 10, 12, 22, nullptr, {{13, 1}, {14, 1}}}});
        unsigned long count = 0;
        OB_NARRAY* controls = ob_get_array_field(s, window, 22, &count);
        uo_object = static_cast<OB_RTINST*>(ot_node_ptr(static_cast<OT_DATA_NODE*>(ob_narray_item(s, controls, 0, false))));
        OB_RTINST* button = control(ob_create_obinst(s, class_handle(kButtonClassId)), 10, 10, 80, 24, 21);
        set_text(button, 22, "Inside");
        OB_RTINST* drop = control(ob_create_obinst(s, (static_cast<unsigned long>(kDropDownClass) << 16) | s->system_group_id),
                                  10, 50, 120, 100, 24);
        set_items(drop, 34, {"one", "two"});
        set_objects(uo_object, 17, {button, drop});
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        uo = FN_CtlFromObInst(s, uo_object);
        ASSERT_NE(uo, nullptr);
        ASSERT_NE(uo->first_child, nullptr);
        seen().clear();
    }

    OB_RTINST* control(OB_RTINST* c, long x, long y, long width, long height, unsigned long enabled_field)
    {
        set(c, 2, 1);
        set(c, 4, x);
        set(c, 5, y);
        set(c, 6, width);
        set(c, 7, height);
        set(c, 8, 10);
        set(c, enabled_field, 1);
        return c;
    }
    void set_objects(OB_RTINST* o, unsigned long field, const std::vector<OB_RTINST*>& items)
    {
        OB_NARRAY* a = ob_narray_create_dynamic(s, nullptr, (16488ul << 16) | s->system_group_id, sizeof(OT_DATA_NODE),
                                                OT_FLAGS_APART, 0, 0, nullptr);
        for (unsigned k = 0; k < items.size(); ++k) {
            auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, a, k, true));
            *item = {0, OT_FLAGS_APART | OT_FLAG_NULL, 16488};
            ot_assign_lvalue_obinst(s, item, items[k], 0);
        }
        OT_DATA_NODE* node = ob_get_field_data(s, o, field);
        ASSERT_NE(node, nullptr);
        *node = {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, node->type};
    }
    void set_items(OB_RTINST* o, unsigned long field, const std::vector<const char*>& texts)
    {
        OB_NARRAY* a = ob_narray_create_dynamic(s, nullptr, static_cast<unsigned long>(OT_TYPE_STRING) << 16 | 0xFFFF,
                                                sizeof(OT_DATA_NODE), OT_FLAGS_APART, 0, 0, nullptr);
        for (unsigned k = 0; k < texts.size(); ++k) {
            auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, a, k, true));
            char* copy = qwstg_strdup(s->storage, texts[k], s->lvalue_pool);
            *item = {reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, OT_TYPE_STRING};
        }
        OT_DATA_NODE* node = ob_get_field_data(s, o, field);
        ASSERT_NE(node, nullptr);
        *node = {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, node->type};
    }
    long field(unsigned long f) { return qw::windows::object_long_field(uo_object, f); }

    OB_RTINST* window = nullptr;
    OB_RTINST* uo_object = nullptr;
    CTLDATA* uo = nullptr;
};

TEST_F(UserObjectProcedure, AButtonInsideReachesItsClickedEventThroughTheWindow)
{
    CTLDATA* button = uo->first_child;
    ASSERT_EQ(GetParent(button->hwnd), uo->hwnd);
    SendMessageA(button->hwnd, BM_CLICK, 0, 0);
    EXPECT_EQ(seen(), (std::vector<std::string>{"cb_ok.clicked"}));
}

TEST_F(UserObjectProcedure, ItsFieldsFollowItsWindowAndItsScrollBarsItsSize)
{
    MoveWindow(uo->hwnd, 20, 30, 280, 700, TRUE);
    EXPECT_EQ(field(4), 20);
    EXPECT_EQ(field(5), 30);
    EXPECT_EQ(field(6), 280);
    EXPECT_EQ(field(7), 700);
    // Without units per line a line is a hundredth of the client height the resize left.
    RECT client;
    GetClientRect(uo->hwnd, &client);
    ASSERT_GE(client.bottom / 100, 2);
    SendMessageA(uo->hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(GetScrollPos(uo->hwnd, SB_VERT), client.bottom / 100) << "its own scroll bar scrolls it";

    ShowWindow(uo->hwnd, SW_HIDE);
    EXPECT_EQ(field(2), 0);
    EXPECT_EQ(uo->style & WS_VISIBLE, 0u);
    ShowWindow(uo->hwnd, SW_SHOW);
    EXPECT_EQ(field(2), 1);
}

TEST_F(UserObjectProcedure, AReleaseFiresItsEventThenTheClickAndCustomMessagesTheirs)
{
    SendMessageA(uo->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    SendMessageA(uo->hwnd, WM_USER, 0, 0);
    SendMessageA(uo->hwnd, WM_USER + 75, 0, 0);
    EXPECT_EQ(seen(), (std::vector<std::string>{"uo.lbuttonup", "uo.lbuttonclk", "uo.custom01"}));
}

TEST_F(UserObjectProcedure, APressInsideClosesItsOpenDropDown)
{
    HWND drop = uo->first_child->next_sibling->hwnd;
    SendMessageA(drop, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageA(drop, CB_GETDROPPEDSTATE, 0, 0));
    SendMessageA(uo->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 150));
    EXPECT_FALSE(SendMessageA(drop, CB_GETDROPPEDSTATE, 0, 0));
}

// An external user object (a window of a class another library registers, here this program):
// its procedure writes its position into its object, passes Tab along the window's tab order and
// hands the rest, custom messages among them, to its class's procedure.
std::vector<UINT> g_external_messages;
LRESULT CALLBACK external_class_procedure(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m >= WM_USER)
        g_external_messages.push_back(m);
    return m == WM_USER + 5 ? 77 : DefWindowProcA(w, m, wp, lp);
}
constexpr char kExternalClass[] = "QwProcExternal";

class ExternalUserObject : public windowstest::ErrorRecordingWindowTest {
protected:
    void SetUp() override
    {
        ErrorRecordingWindowTest::SetUp();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = external_class_procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kExternalClass;
        RegisterClassA(&wc);
        // Without the external class loader the class name is taken as it stands.
        FN_LAYER_HOOKS hooks = fn_layer_hooks();
        hooks.load_external_class = nullptr;
        saved_hooks = fn_exchange_layer_hooks(hooks);
        window = window_with(0, {{0, 16491, 10, 10, 60, 40, 10, 12, 0, nullptr,
                                  {{16, 1}, {23, static_cast<long>(WS_CHILD | WS_VISIBLE | WS_TABSTOP)}}},
                                 {0, 16549, 10, 60, 80, 24, 20, 24, 25, nullptr, {}}});
        unsigned long count = 0;
        OB_NARRAY* controls = ob_get_array_field(s, window, 22, &count);
        set_text(static_cast<OB_RTINST*>(ot_node_ptr(static_cast<OT_DATA_NODE*>(ob_narray_item(s, controls, 0, false)))),
                 20, kExternalClass);
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        external = GetDlgItem(window_of(window), 1000);
        g_external_messages.clear();
    }
    void TearDown() override
    {
        fn_exchange_layer_hooks(saved_hooks);
        ErrorRecordingWindowTest::TearDown();
        UnregisterClassA(kExternalClass, GetModuleHandleA(nullptr));
    }

    FN_LAYER_HOOKS saved_hooks = {};
    OB_RTINST* window = nullptr;
    HWND external = nullptr;
};

TEST_F(ExternalUserObject, ItsProcedureKeepsItsFieldsAndPassesTheRestToItsClass)
{
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(external, GWLP_WNDPROC)), FN_UserExternalWnd);
    CTLDATA* r = FN_CtlFromHwnd(external);
    ASSERT_NE(r, nullptr);
    MoveWindow(external, 25, 35, 60, 40, FALSE);
    EXPECT_EQ(ob_get_int_field(s, r->object, 4), 25);
    EXPECT_EQ(ob_get_int_field(s, r->object, 5), 35);
    EXPECT_EQ(SendMessageA(external, WM_USER + 5, 0, 0), 77) << "the class's answer";
    EXPECT_EQ(g_external_messages, std::vector<UINT>{WM_USER + 5});
    SetFocus(external);
    SendMessageA(external, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(window_of(window), 1001));
}

}  // namespace

#define QW_UO_EVENT(name)                                                                        \
    extern "C" __declspec(dllexport) long __stdcall uoev_##name(obthis* s, unsigned long count) \
    {                                                                                            \
        return record(s, count, #name);                                                          \
    }
QW_UO_EVENT(lbuttonup)
QW_UO_EVENT(lbuttonclk)
QW_UO_EVENT(custom01)
