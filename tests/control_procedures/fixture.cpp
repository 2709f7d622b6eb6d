// The DLL session of the control procedure tests, its class library and the native routines
// behind the test classes' events.
#include "tests/control_procedures/fixture.h"

#include <cstring>

#include "builtins/values/builtins.h"
#include "diagnostics/ide/ide.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/windows/session_windows.h"

namespace cptest {

std::vector<std::string>& seen()
{
    // The list outlives each test because it is a function-local static, so SetUp empties it
    // before anything can be recorded.
    static std::vector<std::string> events;
    return events;
}

bool themed_program()
{
#ifdef QW_THEMED_PROGRAM
    return true;
#else
    return false;
#endif
}

namespace {

// The events of each test class, each served by the export of this program named "cpev_<event>".
struct TestClass {
    const char* name;
    unsigned short super;
    std::vector<const char*> events;  // system events
};
// The first four characters of an event name are cut off to form both its declared name and its
// routine's name, so each entry needs a four-character prefix and a matching CP_EVENT at the end
// of this file.
const TestClass kClasses[] = {
    {"cb_ok", kCommandButton, {"qwm_bnclicked"}},
    {"rb_test", kRadioButton, {"qwm_bnclicked"}},
    {"mle_test", kMultiLineEdit, {"qwm_keyup"}},
};

// The export serving a system event: "qwm_bnclicked" is served by cpev_bnclicked.
std::string routine_of(const std::string& event) { return "cpev_" + event.substr(4) + "@8"; }

// The test library: one group per class, each "<name>.udo" with its class at 0x8000.
std::string write_test_library()
{
    qwlib::Library lib;
    for (const TestClass& c : kClasses) {
        qwlib::Typedef t;
        qwlib::ClassBuilder cls = t.cls(c.name, 0x8000).super(c.super);
        for (const char* event : c.events) {
            const long id = FN_SysEvtSrch(event);
            windowstest::declare_event(cls,
                                       qwlib::system_event_name(c.super, static_cast<uint16_t>(id), event + 4), id,
                                       routine_of(event));
        }
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        qwlib::Group g(c.name);
        // The symbol's 0x8000 must equal the number the class was given above, as it ties the
        // group's name to that type.
        g.glbsyms.push_back({c.name, 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        lib.add(std::string(c.name) + ".udo", g.serialize());
    }
    char path[MAX_PATH];
    // The process id in the name keeps test programs running at the same time from overwriting
    // each other's library.
    GetFullPathNameA(("qwcp_" + std::to_string(GetCurrentProcessId()) + ".qwd").c_str(), MAX_PATH, path, nullptr);
    // An empty path reports a failed write: SetUp asserts on it, and TearDown then has no file to
    // delete.
    return lib.write_file(path) ? path : "";
}

long record_event(obthis* s, unsigned long count, const char* event)
{
    windowstest::note_event(s, count, event, seen());
    // The event returns a long 0 held in the node itself, so nothing has to be allocated for it.
    OT_DATA_NODE result = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &result);
    return 1;
}

long units_across(int pixels) { return FN_ConvertUnits(pixels, FN_UNITS_FROM_PIXELS_X); }
long units_down(int pixels) { return FN_ConvertUnits(pixels, FN_UNITS_FROM_PIXELS_Y); }

}  // namespace

// A failed ASSERT leaves SetUp early and the test body is skipped, but TearDown still runs, which
// is why it tests rec, s and library_ before using them.
void DllWindows::SetUp()
{
    seen().clear();
    session.run_with_runtime_library();
    ASSERT_TRUE(session.open_system_types());
    s = session.get();
    library_ = write_test_library();
    ASSERT_FALSE(library_.empty());
    ASSERT_TRUE(use_libraries({}));
    rec = FN_Init(s, s->storage, GetModuleHandleA(nullptr), 0);
    ASSERT_NE(rec, nullptr);
    rec->running = 1;
    // The Message object of a running application, which the events of messages read and write.
    constexpr unsigned short kMessage = 16506;
    OB_RTINST* message = nullptr;
    ASSERT_EQ(ob_instantiate_system_object(s, kMessage, &message), 0);
    rec->message_object = message;
    // The reference is registered with the address of the record's own field, and TearDown clears
    // it through that same field before FN_Uninit.
    ob_insert_instance_ref(s, message, &rec->message_object);
}

void DllWindows::TearDown()
{
    // Windows go first, while the objects behind them are still referred to by held_.
    windowstest::destroy_windows(s);
    // References are dropped in reverse order of making, so the controls of open() are let go
    // before their window object.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it)
        if (*it)
            ob_clear_instance_ref_no_del(s, &*it);
    held_.clear();
    if (rec && rec->message_object)
        ob_clear_instance_ref(s, &rec->message_object);
    if (s)
        FN_Uninit(s);
    if (!library_.empty())
        DeleteFileA(library_.c_str());
}

bool DllWindows::use_libraries(const std::vector<std::string>& more)
{
    // The pointers borrow from library_ and the caller's strings, which outlive the call. With one
    // extra library the list has three entries, the runtime's first.
    std::vector<const char*> names = {sctest::runtime_library(), library_.c_str()};
    for (const std::string& m : more)
        names.push_back(m.c_str());
    s->machine_code = 0;
    return ob_set_liblist(s, names.data(), static_cast<unsigned short>(names.size())) == 1;
}

OB_RTINST* DllWindows::hold(OB_RTINST* o)
{
    if (!o)
        return nullptr;
    // A collection takes an object nothing refers to: the test refers to it as a variable would.
    held_.push_back(o);
    // The session is given the address of the slot, so the slot must not move. A deque's push_back
    // leaves existing elements in place, where a vector could reallocate them.
    ob_insert_instance_ref(s, o, &held_.back());
    return o;
}

OB_RTINST* DllWindows::make(unsigned short code)
{
    OB_RTINST* o = nullptr;
    // EXPECT is used because ASSERT cannot return from a function that yields a value; a failure
    // is recorded and the caller must check for null.
    EXPECT_EQ(ob_instantiate_system_object(s, code, &o), 0) << code;
    return hold(o);
}

OB_RTINST* DllWindows::make(const std::string& class_name)
{
    OT_DATA_NODE node{};
    EXPECT_EQ(ob_create_object_using(s, &node, nullptr, class_name.c_str()), 0) << class_name;
    return hold(static_cast<OB_RTINST*>(ot_node_ptr(&node)));
}

void DllWindows::set_text(OB_RTINST* o, unsigned long field, const std::string& text)
{
    // The field gets a copy made in the session's storage, so the caller's string may be a
    // temporary.
    ob_set_ptr_field(s, o, field, qwstg_strdup(s->storage, text.c_str(), s->lvalue_pool));
}

HWND DllWindows::open(const std::vector<Control>& controls,
                      const std::vector<std::pair<unsigned long, long>>& fields)
{
    constexpr unsigned long kEnabled = 8, kTitleBar = 9, kTitle = 10, kControls = 22;
    OB_RTINST* w = make(kWindow);
    if (!w)
        return nullptr;
    ob_set_long_field(s, w, kVisibleField, 1);
    ob_set_long_field(s, w, kWidthField, units_across(400));
    ob_set_long_field(s, w, kHeightField, units_down(240));
    ob_set_long_field(s, w, kEnabled, 1);
    ob_set_long_field(s, w, kTitleBar, 1);
    set_text(w, kTitle, "Window under test");
    // The caller's fields come after the defaults and so override them. Their values are stored as
    // given: a width passed here must already be in units, unlike the 400 pixels converted above.
    for (const auto& [field, value] : fields)
        ob_set_long_field(s, w, field, value);
    OB_NARRAY* array = ob_narray_create_dynamic(s, nullptr, (16488ul << 16) | s->system_group_id,
                                                sizeof(OT_DATA_NODE), OT_FLAGS_APART, 0, 0, nullptr);
    EXPECT_NE(array, nullptr);
    unsigned long k = 0;
    for (const Control& c : controls) {
        // A non-empty test_class decides the class, and system_class is then ignored.
        OB_RTINST* o = c.test_class.empty() ? make(c.system_class) : make(c.test_class);
        // A control that could not be made is skipped before k advances, so the array has no gap,
        // but the controls after it take earlier items and ids than their place in the list
        // suggests.
        if (!o || !array)
            continue;
        ob_set_long_field(s, o, kVisibleField, 1);
        ob_set_long_field(s, o, kXField, units_across(c.x));
        ob_set_long_field(s, o, kYField, units_down(c.y));
        ob_set_long_field(s, o, kWidthField, units_across(c.width));
        ob_set_long_field(s, o, kHeightField, units_down(c.height));
        // As with the window, a control's own fields can replace the visibility and place set just
        // above.
        for (const auto& [field, value] : c.fields)
            ob_set_long_field(s, o, field, value);
        for (const auto& [field, text] : c.texts)
            set_text(o, field, text);
        // Each item refers to its control as a script's assignment does.
        OT_DATA_NODE* item = ob_array_item(s, array, ++k);
        // Items count from 1 while ids count from 1000, so the second control is item 2 and has id
        // 1001.
        EXPECT_NE(item, nullptr);
        if (!item)
            continue;
        *item = {0, OT_FLAGS_APART | OT_FLAG_NULL, 16488};
        ot_assign_lvalue_obinst(s, item, o, 0);
    }
    OT_DATA_NODE* field = ob_get_field_data(s, w, kControls);
    EXPECT_NE(field, nullptr);
    // The array is attached to the window object before FN_WndOpen, which makes the controls from
    // it. The field keeps its declared type, and only its value and flags change.
    if (field && array)
        *field = {reinterpret_cast<unsigned long>(array), OT_FLAGS_ARRAY, field->type};
    if (FN_WndOpen(s, w, nullptr) != 1)
        return nullptr;
    // Once the window is open, field 0 of its object holds the handle.
    HWND window = reinterpret_cast<HWND>(ob_get_long_field(s, w, 0));
    // Painting now gets the window's pending WM_PAINT out of the way before a test starts
    // recording messages.
    UpdateWindow(window);
    return window;
}

CTLDATA* DllWindows::record(HWND window, int id) { return FN_CtlFromHwnd(GetDlgItem(window, id)); }

}  // namespace cptest

// The native routines behind the test classes' events.
#define CP_EVENT(routine, name)                                                                                   \
    extern "C" __declspec(dllexport) long __stdcall cpev_##routine(obthis* s, unsigned long count)                \
    {                                                                                                             \
        return cptest::record_event(s, count, name);                                                              \
    }
// The routine takes two four-byte arguments, which gives the 8 in the "cpev_bnclicked@8" that
// routine_of builds; changing the parameters would break that match.
CP_EVENT(bnclicked, "clicked")
CP_EVENT(keyup, "keyup")
