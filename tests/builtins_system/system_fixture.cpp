// The system built-in tests' fixture.
#include "tests/builtins_system/system_fixture.h"

namespace qwt {

void SystemBuiltins::SetUp() { ASSERT_NE(FN_Init(s(), s()->storage, GetModuleHandleA(nullptr), 1), nullptr); }

void SystemBuiltins::TearDown()
{
    FN_PostedTextsFree(s());
    FN_Uninit(s());
}

CTLDATA* SystemBuiltins::control(unsigned short class_code, HWND window, OB_RTINST* object)
{
    // Each record has its own allocation, so the address in the active list stays valid while the
    // vector grows. The vector outlives TearDown, so the records still exist during FN_Uninit.
    records_.push_back(std::make_unique<CTLDATA>());
    CTLDATA* r = records_.back().get();
    *r = CTLDATA{};
    r->class_code = class_code;
    r->hwnd = window;
    r->object = object;
    return FN_ActObjAdd(s(), r, nullptr);
}

std::unique_ptr<Variable> SystemBuiltins::variable(OT_DATA_NODE node)
{
    auto v = std::make_unique<Variable>();
    v->node = node;
    // The pack refers to this node by address, so the variable lives on the heap and must stay put
    // while the pack is in use.
    v->pack = ot_build_simple_refpak(s(), &v->node, OB_NO_GROUP);
    return v;
}

OT_DATA_NODE SystemBuiltins::by_ref(const Variable& v) const
{
    // The array bit is copied from the variable; its other flags, such as null, stay in the node
    // behind the pack.
    return {reinterpret_cast<unsigned long>(v.pack),
            static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF | (v.node.flags & OT_FLAG_ARRAY)), v.node.type};
}

std::string TestWindow::last_text;
int TestWindow::received = 0;

UINT TestWindow::message()
{
    static const UINT m = RegisterWindowMessageA("QwSystemBuiltinsTest");
    return m;
}

namespace {

LRESULT CALLBACK test_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == TestWindow::message()) {
        ++TestWindow::received;
        // Messages with other parameters still count as received. The text is copied because the
        // sender may release it afterwards.
        if (wparam == 1 && lparam)
            TestWindow::last_text = reinterpret_cast<const char*>(lparam);
        return 42;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

}  // namespace

TestWindow::TestWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = test_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwSystemBuiltinsTest";
    // From the second window on this fails because the class already exists, and CreateWindowA
    // uses the first registration.
    RegisterClassA(&wc);
    hwnd = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    // The statics are shared, so each new window also wipes what an earlier one recorded.
    last_text.clear();
    received = 0;
}

TestWindow::~TestWindow()
{
    if (hwnd && IsWindow(hwnd))
        DestroyWindow(hwnd);
}

}  // namespace qwt
