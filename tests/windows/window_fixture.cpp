// The window tests' session: the test classes with their native event routines.
#include "tests/windows/window_fixture.h"

#include <cstring>

#include "builtins/controls/control_builtins.h"
#include "diagnostics/ide/ide.h"
#include "dlls/qwcore/wiring.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/system_types.h"
#include "values/editmask.h"
#include "windows/records/layer_state.h"

namespace windowstest {

// The list is a function-local static, so it exists from first use and the exported event routines
// can reach it without a fixture. Entries outlive a test until the next SetUp clears them.
std::vector<std::string>& seen()
{
    static std::vector<std::string> events;
    return events;
}
std::vector<TreeSortCall>& tree_sort_calls()
{
    static std::vector<TreeSortCall> calls;
    return calls;
}
long g_closequery_answer = 0;
bool g_close_in_open = false;

namespace {

// Serves each wev_ routine: notes the event, may close the window from inside its own open event,
// then answers. The note comes first, so "open" is listed before the events that the nested close
// brings.
long record_event(obthis* s, unsigned long count, const char* event)
{
    note_event(s, count, event, seen());
    if (g_close_in_open && std::strcmp(event, "open") == 0) {
        // The flag is cleared before sending because SendMessageA returns only after the close has
        // been handled; an open event arriving meanwhile must not send a second close.
        g_close_in_open = false;
        SendMessageA(reinterpret_cast<HWND>(qw::windows::object_long_field(s->instance, 0)), WM_CLOSE, 0, 0);
    }
    // Only closequery answers g_closequery_answer; the other events answer 0. The result is set
    // after the nested close, as event routines run by that close set return values on the same
    // session.
    OT_DATA_NODE result = {static_cast<unsigned long>(std::strcmp(event, "closequery") == 0 ? g_closequery_answer : 0),
                           OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &result);
    return 1;
}

// Menu events go into seen() alone. An item whose text is "Open" gives "Open.clicked"; a null text
// field gives "?.clicked".
long record_menu_event(obthis* s, unsigned long count, const char* event)
{
    // The arguments are fetched only to consume them, since their values play no part in the
    // record.
    for (unsigned long i = 0; i < count; ++i)
        ot_get_next_evaled_arg_no_convert(s);
    const char* text = static_cast<const char*>(ob_get_ptr_field(s, s->instance, 4));
    seen().push_back(std::string(text ? text : "?") + "." + event);
    OT_DATA_NODE result = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &result);
    return 1;
}

// Replaces the layer's unit conversion for the fixture's life. The second argument, the kind of
// conversion, is ignored, so both directions return the value unchanged.
long identity_units(long value, long) { return value; }

// The events of the window and control classes, each served by its own routine.
struct EventRow {
    const char* event;    // the system event
    const char* routine;  // the export serving it
};
// Each routine name must match an export made by QW_WINDOW_EVENT below. The @8 suffix is the
// 32-bit stdcall decoration for 8 bytes of arguments: the session pointer and the count.
constexpr EventRow kWindowEvents[] = {
    {"qwm_constructor", "wev_constructor@8"}, {"qwm_open", "wev_open@8"},
    {"qwm_closequery", "wev_closequery@8"},   {"qwm_close", "wev_close@8"},
    {"qwm_destructor", "wev_destructor@8"},   {"qwm_custom75", "wev_custom75@8"},
};
// Sheets also tell their activation.
constexpr EventRow kSheetEvents[] = {
    {"qwm_constructor", "wev_constructor@8"}, {"qwm_open", "wev_open@8"},       {"qwm_activate", "wev_activate@8"},
    {"qwm_deactivate", "wev_deactivate@8"},   {"qwm_close", "wev_close@8"},     {"qwm_destructor", "wev_destructor@8"},
};
constexpr EventRow kButtonEvents[] = {
    {"qwm_constructor", "wev_constructor@8"}, {"qwm_bnclicked", "wev_clicked@8"},
    {"qwm_destructor", "wev_destructor@8"},
};

}  // namespace

// Builds a one-application executable in memory and starts a session on it. Classes are declared
// first, then vtables assigned, then the group and library serialized, because each stage reads
// what the one before produced.
void WindowTest::SetUp()
{
    seen().clear();
    g_closequery_answer = 0;
    g_close_in_open = false;
    qw::qwcore::install_wiring();
    // Starts from a copy of the current hooks so that only convert_units changes; the exchange
    // hands back the previous set, which TearDown reinstalls.
    FN_LAYER_HOOKS mine = fn_layer_hooks();
    mine.convert_units = identity_units;
    hooks_ = fn_exchange_layer_hooks(mine);

    char module[MAX_PATH];
    // The menu and tree routines are exported by the test program itself, so its own path is the
    // library name their declarations carry.
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    qwlib::Typedef t;
    t.cls("wapp", 0x8000).super(qwlib::kSysApplication);
    // An event the system class declares is handled under its name.
    auto declare = [&](qwlib::ClassBuilder cls, uint16_t super, const auto& rows) {
        cls.super(super);
        for (const EventRow& row : rows) {
            // The event id is looked up by its system name. Adding 4 to that name skips "qwm_", so
            // "qwm_open" passes "open" on.
            const long id = FN_SysEvtSrch(row.event);
            declare_event(cls, qwlib::system_event_name(super, static_cast<uint16_t>(id), row.event + 4), id, row.routine);
        }
    };
    declare(t.cls("w_test", kWindowClassId), qwlib::kSysWindow, kWindowEvents);
    declare(t.cls("cb_ok", kButtonClassId), 16520, kButtonEvents);
    declare(t.cls("w_sheet", kSheetClassId), qwlib::kSysWindow, kSheetEvents);
    t.cls("m_test", kMenuClassId)
        .super(16536)
        .event("clicked", qwlib::kNoEvent)
        .sysdll(module, "mev_clicked@8")
        .event("selected", qwlib::kNoEvent)
        .sysdll(module, "mev_selected@8");
    {
        // The sort event's two arguments are declared with the names and types the runtime's own
        // event declaration reports, so the test class cannot drift from it.
        const long id = FN_SysEvtSrch("qwm_tvnsort");
        auto tree = t.cls("tv_sorted", kSortedTreeClassId).super(16553).event("sort", static_cast<uint16_t>(id));
        for (long a = 0; a < 2; ++a) {
            unsigned short type = 0;
            const char* arg = nullptr;
            FN_LookupEventDecl(id, nullptr, &type, nullptr, &arg, a);
            tree.arg(arg, type);
        }
        tree.sysdll(module, "tvev_sort@8");
    }
    tree_sort_calls().clear();
    const auto more = more_classes(t);
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    qwlib::Group g("wapp");
    // The test's own classes enter as declarations with their ids; the system names further down
    // are references with id 0.
    g.glbsyms.push_back({"wapp", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
    g.glbsyms.push_back({"w_test", 0xFFFF, 0, kWindowClassId, qwlib::kDeclClass});
    g.glbsyms.push_back({"cb_ok", 0xFFFF, 0, kButtonClassId, qwlib::kDeclClass});
    g.glbsyms.push_back({"w_sheet", 0xFFFF, 0, kSheetClassId, qwlib::kDeclClass});
    g.glbsyms.push_back({"m_test", 0xFFFF, 0, kMenuClassId, qwlib::kDeclClass});
    g.glbsyms.push_back({"tv_sorted", 0xFFFF, 0, kSortedTreeClassId, qwlib::kDeclClass});
    g.glbsyms.push_back({"application", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({"window", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({"commandbutton", 0xFFFF, 0, 0, qwlib::kRefClass});
    for (const auto& [name, id] : more)
        g.glbsyms.push_back({name, 0xFFFF, 0, id, qwlib::kDeclClass});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("wapp.apl", g.serialize());
    lib.add(qwlib::kObExeEntry, qwlib::ObExe("wapp.apl").serialize());
    // A failed start leaves SetUp here with s and rec still null. GoogleTest then skips the test
    // body but still runs TearDown.
    ASSERT_TRUE(session.start(lib, "wndopen"));
    s = session.s;
    rec = session.rec;
}

// The slots of hold() are freed only after the session has stopped, because their addresses were
// handed to the objects as references. The layer hooks go back last.
void WindowTest::TearDown()
{
    session.destroy_windows();
    session.stop();
    for (void** hold : holds_)
        delete hold;
    holds_.clear();
    fn_exchange_layer_hooks(hooks_);
}

// A class handle has the class id in its high word and the group in its low word: id 0x8001 in a
// group whose low word is 3 gives 0x80010003.
unsigned long WindowTest::class_handle(unsigned short id) const
{
    return (static_cast<unsigned long>(id) << 16) | (session.app_class & 0xFFFF);
}

void WindowTest::set(OB_RTINST* o, unsigned long field, long value) { qw::windows::set_object_long_field(o, field, value); }

void WindowTest::set_text(OB_RTINST* o, unsigned long field, const char* text)
{
    // The field receives a copy from the session's storage, not the caller's pointer, so a literal
    // can be passed. The text must not be null, as its length is taken here.
    char* copy = static_cast<char*>(qwstg_alc(s->storage, std::strlen(text) + 1, s->lvalue_pool));
    std::strcpy(copy, text);
    qw::windows::set_object_text_field(s, o, field, copy);
}

void WindowTest::hold(OB_RTINST* o)
{
    // Each slot is allocated on its own because the reference is given its address; slots stored
    // directly in the vector would move when it grows.
    holds_.push_back(new void*(o));
    o->addReference(holds_.back(), 0, "window_fixture", __LINE__);
}

HWND WindowTest::window_of(OB_RTINST* o) { return reinterpret_cast<HWND>(qw::windows::object_long_field(o, 0)); }

OB_RTINST* WindowTest::window_with(long type, const std::vector<ControlShape>& shapes, unsigned short window_class)
{
    // A failed creation is reported without ending the test, and the caller gets null. Otherwise
    // the object is returned filled in but not yet opened.
    OB_RTINST* w = ob_create_obinst(s, class_handle(window_class));
    EXPECT_NE(w, nullptr);
    if (!w)
        return nullptr;
    set(w, 2, 1);   // visible
    set(w, 6, 400); // width
    set(w, 7, 240); // height
    set(w, 8, 1);   // enabled
    set(w, 9, 1);   // title bar
    set(w, 20, type);
    set_text(w, 10, "Window under test");
    // Any call that ends at call depth 0 (a control class's create routine, a response window's
    // events) may collect, and a collection takes a window nothing refers to.
    hold(w);
    if (shapes.empty())
        return w;
    // The control array is built apart and put into field 22 only once it is filled. A window
    // without shapes returns earlier and keeps that field untouched.
    OB_NARRAY* controls = ob_narray_create_dynamic(s, nullptr, (16488ul << 16) | s->system_group_id,
                                                   sizeof(OT_DATA_NODE), OT_FLAGS_APART, 0, 0, nullptr);
    unsigned k = 0;
    for (const ControlShape& shape : shapes) {
        // A non-zero test_class wins and is resolved in the application's group; otherwise
        // system_class is resolved in the system group.
        OB_RTINST* c = ob_create_obinst(s, shape.test_class ? class_handle(shape.test_class)
                                                           : (static_cast<unsigned long>(shape.system_class) << 16) |
                                                                 s->system_group_id);
        EXPECT_NE(c, nullptr);
        if (!c)
            continue;
        set(c, 2, 1);  // visible
        set(c, 4, shape.x);
        set(c, 5, shape.y);
        set(c, 6, shape.width);
        set(c, 7, shape.height);
        set(c, 8, shape.tab_order);
        set(c, shape.enabled_field, 1);
        if (shape.text)
            set_text(c, shape.text_field, shape.text);
        // The further fields are written last, so they override a value set above for the same
        // index.
        for (const auto& [field, value] : shape.fields)
            set(c, field, value);
        // Each item refers to its control as a script's assignment does (an object nobody refers
        // to goes at the next collection).
        auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, controls, k++, true));
        *item = {0, OT_FLAGS_APART | OT_FLAG_NULL, 16488};
        // The item was just made a null of class 16488, so the assignment starts from a defined
        // node. k advances only for controls that were created, which leaves no gap in the array.
        ot_assign_lvalue_obinst(s, item, c, 0);
    }
    OT_DATA_NODE* field = ob_get_field_data(s, w, 22);
    EXPECT_NE(field, nullptr);
    // The node keeps its declared type; only its data and flags change to make it refer to the
    // array.
    if (field)
        *field = {reinterpret_cast<unsigned long>(controls), OT_FLAGS_ARRAY, field->type};
    return w;
}

OB_RTINST* WindowTest::window_object(long type, bool with_controls, bool default_button)
{
    if (!with_controls)
        return window_with(type, {});
    // After the class ids and geometry come tab order, enabled field and text field. Order 10 puts
    // the edit ahead of the button at 20, although the button is created first.
    return window_with(type, {
                                 // the test's command button (enabled 21, text 22, default 24)
                                 {kButtonClassId, 0, 10, 10, 80, 24, 20, 21, 22, "OK", {{24, default_button ? 1 : 0}}},
                                 // a single-line edit (enabled 24)
                                 {0, 16549, 10, 50, 80, 24, 10, 24, 25, nullptr, {}},
                                 // a static text (enabled 23, text 24), not in the tab order
                                 {0, 16518, 10, 90, 80, 24, 0, 23, 24, "Hello world", {}},
                             });
}

bool register_own_edit_mask_classes()
{
    // A class is unregistered with the module that registered it, hence the DLL's handle. The
    // results are ignored, as the classes may not be registered; only the registration that
    // follows decides the answer.
    if (HMODULE runtime = GetModuleHandleA("qwcore.dll")) {
        UnregisterClassA(QWE_CLASS_NAME, runtime);
        UnregisterClassA(QWE_SPIN_CLASS_NAME, runtime);
    }
    return QWE_RegisterClasses(GetModuleHandleA(nullptr)) == 1;
}

void unregister_own_edit_mask_classes() { QWE_UnregisterClasses(GetModuleHandleA(nullptr)); }

struct ErrorRecordingWindowTest::Hooks {
    RT_HOOKS rt = {};
};

// Static because the hook in SetUp is a lambda without captures and so cannot reach a fixture
// object.
std::vector<long>& ErrorRecordingWindowTest::errors()
{
    static std::vector<long> numbers;
    return numbers;
}

void ErrorRecordingWindowTest::SetUp()
{
    WindowTest::SetUp();
    RT_HOOKS hooks = rt_hooks();
    // Records the error number and returns null, so no exception object is made for the error.
    hooks.create_error_exception = [](obthis*, RT_ERROR_STRUCT* record, const char*) -> OB_RTINST* {
        errors().push_back(static_cast<long>(record->number));
        return nullptr;
    };
    // The exchange returns the hooks in force before, which are kept for TearDown. Clearing the
    // numbers afterwards drops those of an earlier test.
    saved_ = new Hooks{rt_exchange_hooks(hooks)};
    errors().clear();
}

void ErrorRecordingWindowTest::TearDown()
{
    // The hooks are restored before the base class stops the session, so errors during that stop
    // are no longer recorded. A null saved_ means nothing was exchanged.
    if (saved_) {
        rt_exchange_hooks(saved_->rt);
        delete saved_;
        saved_ = nullptr;
    }
    WindowTest::TearDown();
}

}  // namespace windowstest

// The native routines behind the test classes' events.
#define QW_WINDOW_EVENT(name)                                                                  \
    extern "C" __declspec(dllexport) long __stdcall wev_##name(obthis* s, unsigned long count) \
    {                                                                                          \
        return windowstest::record_event(s, count, #name);                                     \
    }
// The macro argument gives both the export's name and the recorded event: open makes wev_open,
// which records "open".
QW_WINDOW_EVENT(constructor)
QW_WINDOW_EVENT(open)
QW_WINDOW_EVENT(closequery)
QW_WINDOW_EVENT(close)
QW_WINDOW_EVENT(destructor)
QW_WINDOW_EVENT(custom75)
QW_WINDOW_EVENT(activate)
QW_WINDOW_EVENT(deactivate)
QW_WINDOW_EVENT(clicked)

extern "C" __declspec(dllexport) long __stdcall mev_clicked(obthis* s, unsigned long count)
{
    return windowstest::record_menu_event(s, count, "clicked");
}
extern "C" __declspec(dllexport) long __stdcall mev_selected(obthis* s, unsigned long count)
{
    return windowstest::record_menu_event(s, count, "selected");
}

// The sort event of the test tree view class: the two handles, and handle2 - handle1.
extern "C" __declspec(dllexport) long __stdcall tvev_sort(obthis* s, unsigned long count)
{
    // Both start at 0, so a missing argument counts as 0. Arguments past the second are still
    // fetched but not kept.
    long handles[2] = {};
    for (unsigned long i = 0; i < count; ++i) {
        const OT_DATA_NODE* n = ot_get_next_evaled_arg_no_convert(s);
        if (n && i < 2)
            handles[i] = static_cast<long>(n->data);
    }
    // The sorting state is asked for here, while the event runs; an instance without a control
    // record counts as not sorting.
    const CTLDATA* tree = FN_CtlFromObInst(s, s->instance);
    windowstest::tree_sort_calls().push_back(
        {handles[0], handles[1], tree && qw::builtins::controls::tv_sorting(tree->hwnd)});
    // Handles 5 and 9 answer 4; handles 9 and 5 answer -4, which the unsigned cast carries bit for
    // bit in the 32-bit node.
    OT_DATA_NODE result = {static_cast<unsigned long>(handles[1] - handles[0]), OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &result);
    return 1;
}
