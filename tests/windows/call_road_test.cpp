// The call road's kept forms against what changes under them, in sessions loaded from
// builder-made executables with the window layer: a routine whose group leaves the library list
// between two calls (the routine looked up for the class's vtable row and its decoded form kept
// with its block), a routine that re-enters itself through an event the window layer fires from
// inside it while the outer run is in its decoded loop, tracing switched on in the middle of a
// run, and a triggered event whose class was replaced or whose routine was deleted between two
// triggers (what the window layer kept of the event's name, slot and arguments). The routines' loops turn 100 times, so every run of them runs hot.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "dlls/qwcore/wiring.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "foundation/process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/vtable.h"
#include "tests/windows/executable_session.h"
#include "windows/events/events.h"
#include "windows/messages.h"
#include "windows/records/layer_state.h"

namespace {

constexpr uint16_t kWindowClass = 0x8001;

// sum(n, s, i): s = start + 1 + 2 + ... + 100; on the turn i = 50, when n > 0, s also adds
// `inner` with n (a call listing that leaves one long). Its parameters are its locals.
std::string sum_listing(long start, const std::string& inner)
{
    std::string listing = R"(
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_CONST_LONG )" + std::to_string(start) + R"(L
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR_LV 2
        SM_PUSH_CONST_LONG 1L
        SM_ASSIGN_LONG 0
    loop:
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_LOCAL_VAR 1
        SM_PUSH_LOCAL_VAR 2
        SM_ADD_LONG
        SM_ASSIGN_LONG 0)";
    if (!inner.empty())
        listing += R"(
        SM_PUSH_LOCAL_VAR 2
        SM_PUSH_CONST_LONG 50L
        SM_EQ_LONG
        SM_JUMPFALSE next
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 0L
        SM_GT_LONG
        SM_JUMPFALSE next
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_LOCAL_VAR 1
        SM_PUSH_LOCAL_VAR 0
        )" + inner + R"(
        SM_ADD_LONG
        SM_ASSIGN_LONG 0)";
    listing += R"(
    next:
        SM_PUSH_LOCAL_VAR_LV 2
        SM_INCR_LONG 0 0
        SM_PUSH_LOCAL_VAR 2
        SM_PUSH_CONST_LONG 100L
        SM_LE_LONG
        SM_JUMPTRUE loop
        SM_PUSH_LOCAL_VAR 1
        SM_RETURN 1 0)";
    return listing;
}

OT_DATA_NODE long_value(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }

// The vtable id of the class's routine of that name ("+" first for an event).
uint16_t row_of(const qwlib::Typedef& t, uint16_t class_id, const std::string& name)
{
    const qwlib::ClassLayout layout = qwlib::class_layout(t, class_id, &qwlib::system_typedef());
    for (size_t k = 0; k < layout.rows.size(); ++k)
        if (layout.rows[k].name == name)
            return static_cast<uint16_t>(k);
    return 0xFFFF;
}

// The count the triggered events of trigger_library and w_child's event add to.
OT_DATA_NODE g_triggered = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};

// The listing that adds 10 to g_triggered.
std::string ten_more()
{
    std::string add;
    for (int k = 0; k < 10; ++k)
        add += "SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(&g_triggered)) +
               "L\n SM_INCR_LONG 0 0\n";
    return add;
}

constexpr uint16_t kChildClass = 0x8002;

// The window class w_calls:
//   down(n, s, i): sum with the inner call fire(n), the window's own routine;
//   fire(n): this program's cr_fire, which fires the window's qwm_custom75 event at the object
//            through the window layer with lparam n - 1 and answers the event's value;
//   ue_custom(wparam, lparam): down(lparam, 0, 0);
//   traced(): down(0, 0, 0), then this program's cr_trace_on (which switches routine tracing
//             on), then down(0, 0, 0) again; answers the sum of both;
// and its descendant w_child, whose ue_custom is its own.
struct WindowClass {
    uint16_t down = 0, fire = 0, trace_on = 0, traced = 0;
    qwlib::Library library;
};

WindowClass window_library()
{
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    const long custom_id = FN_SysEvtSrch("qwm_custom75");
    const long close_id = FN_SysEvtSrch("qwm_close");
    const std::string custom_name =
        qwlib::system_event_name(qwlib::kSysWindow, static_cast<uint16_t>(custom_id), "ue_custom");
    WindowClass w;
    // Built twice: the first build gives the rows that the second one's calls name.
    for (int pass = 0; pass < 2; ++pass) {
        const auto call = [&](uint16_t row, int count) {
            return "SM_EVENTCALL " + std::to_string(row) + " " + std::to_string(count) + " " +
                   std::to_string(kWindowClass) + " 0 0\n SM_POP_N_TIMES " + std::to_string(count);
        };
        qwlib::Group app = qwlib::application_group("crapp");
        qwlib::Typedef t;
        auto cls = t.cls("w_calls", kWindowClass).super(qwlib::kSysWindow);
        cls.function("down", qwlib::T_LONG)
            .arg("n", qwlib::T_LONG)
            .arg("s", qwlib::T_LONG)
            .arg("i", qwlib::T_LONG)
            .code(sum_listing(0, call(w.fire, 1)));
        cls.function("fire", qwlib::T_LONG).arg("n", qwlib::T_LONG).sysdll(module, "cr_fire@8");
        cls.function("trace_on", qwlib::T_LONG).sysdll(module, "cr_trace_on@8");
        cls.event(custom_name, static_cast<uint16_t>(custom_id))
            .arg("wparam", qwlib::T_ULONG)
            .arg("lparam", qwlib::T_LONG)
            .code("SM_PUSH_LOCAL_VAR 1\n SM_PUSH_CONST_LONG 0L\n SM_PUSH_CONST_LONG 0L\n " + call(w.down, 3) +
                  "\n SM_RETURN 1 0");
        const std::string zero_sum = "SM_PUSH_CONST_LONG 0L\n SM_PUSH_CONST_LONG 0L\n SM_PUSH_CONST_LONG 0L\n " +
                                     call(w.down, 3) + "\n";
        cls.function("traced", qwlib::T_LONG)
            .code(zero_sum + call(w.trace_on, 0) + "\n SM_ADD_LONG\n" + zero_sum + " SM_ADD_LONG\n SM_RETURN 1 0");
        // w_child: the event's script its own, the custom event answering lparam + 1000 after it
        // adds 10 to g_triggered; and a close event.
        t.cls("w_child", kChildClass)
            .super(kWindowClass)
            .event(custom_name, static_cast<uint16_t>(custom_id))
            .arg("wparam", qwlib::T_ULONG)
            .arg("lparam", qwlib::T_LONG)
            .code(ten_more() + "SM_PUSH_LOCAL_VAR 1\n SM_PUSH_CONST_LONG 1000L\n SM_ADD_LONG\n SM_RETURN 1 0")
            .event(qwlib::system_event_name(qwlib::kSysWindow, static_cast<uint16_t>(close_id), "close"),
                   static_cast<uint16_t>(close_id))
            .code("SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0");
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        w.down = row_of(t, kWindowClass, "down");
        w.fire = row_of(t, kWindowClass, "fire");
        w.trace_on = row_of(t, kWindowClass, "trace_on");
        w.traced = row_of(t, kWindowClass, "traced");
        if (pass == 0)
            continue;
        qwlib::Group g("w_calls");
        g.glbsyms.push_back({"w_calls", 0xFFFF, 0, kWindowClass, qwlib::kDeclClass});
        g.glbsyms.push_back({"w_child", 0xFFFF, 0, kChildClass, qwlib::kDeclClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        w.library.add("crapp.apl", app.serialize());
        w.library.add("w_calls.win", g.serialize());
        w.library.add(qwlib::kObExeEntry, qwlib::ObExe("crapp.apl").serialize());
    }
    return w;
}

// A library file of its own holding the non-visual class n_calc, whose f(n, s, i) is the sum from
// `start` (no inner call); the vtable id of f in *row.
std::string calc_library(const std::string& file, long start, uint16_t* row)
{
    constexpr uint16_t kCalc = 0x8000;
    qwlib::Typedef t;
    t.cls("n_calc", kCalc)
        .super(qwlib::kSysNonVisual)
        .function("f", qwlib::T_LONG)
        .arg("n", qwlib::T_LONG)
        .arg("s", qwlib::T_LONG)
        .arg("i", qwlib::T_LONG)
        .code(sum_listing(start, ""));
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    *row = row_of(t, kCalc, "f");
    qwlib::Group g("n_calc");
    g.glbsyms.push_back({"n_calc", 0xFFFF, 0, kCalc, qwlib::kDeclClass});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("n_calc.udo", g.serialize());
    char path[MAX_PATH];
    GetFullPathNameA((file + "_" + std::to_string(GetCurrentProcessId()) + ".qwd").c_str(), MAX_PATH, path, nullptr);
    return lib.write_file(path) ? path : "";
}

// A library file of its own holding the non-visual class n_trig, whose user event
// ue_count(a, b) adds `step` to g_triggered; with `before`, an event ue_other that adds 1000 is
// declared ahead of it (ue_count then has another slot).
std::string trigger_library(const std::string& file, int step, bool before)
{
    constexpr uint16_t kTrig = 0x8000;
    std::string add;
    for (int k = 0; k < step; ++k)
        add += "SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(&g_triggered)) +
               "L\n SM_INCR_LONG 0 0\n";
    std::string thousand;
    for (int k = 0; k < 1000; ++k)
        thousand += "SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(&g_triggered)) +
                    "L\n SM_INCR_LONG 0 0\n";
    qwlib::Typedef t;
    auto cls = t.cls("n_trig", kTrig).super(qwlib::kSysNonVisual);
    if (before)
        cls.event("ue_other", qwlib::kNoEvent).code(thousand + "SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0");
    cls.event("ue_count", qwlib::kNoEvent)
        .arg("a", qwlib::T_LONG)
        .arg("b", qwlib::T_STRING)
        .code(add + "SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0");
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    qwlib::Group g("n_trig");
    g.glbsyms.push_back({"n_trig", 0xFFFF, 0, kTrig, qwlib::kDeclClass});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("n_trig.udo", g.serialize());
    char path[MAX_PATH];
    GetFullPathNameA((file + "_" + std::to_string(GetCurrentProcessId()) + ".qwd").c_str(), MAX_PATH, path, nullptr);
    return lib.write_file(path) ? path : "";
}

// Message boxes are answered at once; their texts are kept for the test to show.
std::string& box_texts()
{
    static std::string texts;
    return texts;
}
int QWAPI answer_box(const char* text, const char* caption, unsigned int)
{
    box_texts() += std::string(caption ? caption : "") + ": " + (text ? text : "") + "\n";
    return IDOK;
}

class BoxTexts {
public:
    BoxTexts() : saved_(osSetMessageBoxHook(answer_box)) { box_texts().clear(); }
    ~BoxTexts() { osSetMessageBoxHook(saved_); }

private:
    OS_MESSAGEBOX_HOOK saved_;
};

class CallRoad : public ::testing::Test {
public:
    // An object of the class of the group w_calls, held by `to` (held by default).
    OB_RTINST* window_object(uint16_t class_id = kWindowClass, OB_RTINST** to = nullptr)
    {
        OB_RTINST*& reference = to ? *to : held;
        unsigned short group_id = 0;
        const OB_CLASS_HNDL window_class = ob_global_reference(s, "w_calls", &group_id);
        OB_RTINST* o = ob_create_obinst(s, (window_class & 0xFFFF) | (static_cast<OB_CLASS_HNDL>(class_id) << 16));
        if (o)
            ob_insert_instance_ref(s, o, &reference);
        reference = o;
        return o;
    }
    OB_RTINST* held = nullptr;

protected:
    void SetUp() override
    {
        qw::qwcore::install_wiring();
        w = window_library();
        ASSERT_TRUE(session.start(w.library, "callroad"));
        s = session.s;
        s->gc_time_limit = 0x7FFFFFFF;
        char dir[MAX_PATH], file[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        GetTempFileNameA(dir, "qwc", 0, file);
        trace_file = file;
        sh_dbg_outfile(session.channel, file);
        sh_dbg_header(session.channel, 0);
        sh_dbg_on(session.channel);
        unsigned long count = 0;
        char** names = ob_get_liblist(s, &count);
        for (unsigned long k = 0; k < count; ++k)
            base_list.push_back(names[k]);
        if (names)
            ob_free_memory(s, names);
    }
    void TearDown() override
    {
        EXPECT_EQ(box_texts(), "");
        session.destroy_windows();
        session.stop();
        DeleteFileA(trace_file.c_str());
        for (const std::string& path : libraries)
            DeleteFileA(path.c_str());
    }
    // The session's library list, with the library given behind it (none: the list alone).
    bool use(const std::string& library)
    {
        std::vector<const char*> names;
        for (const std::string& name : base_list)
            names.push_back(name.c_str());
        if (!library.empty())
            names.push_back(library.c_str());
        return ob_set_liblist(s, names.data(), static_cast<unsigned long>(names.size())) == 1;
    }
    OB_RTINST* create(const char* class_name)
    {
        OT_DATA_NODE node = {};
        return ob_create_object_using(s, &node, nullptr, class_name) == 0 ? static_cast<OB_RTINST*>(ot_node_ptr(&node))
                                                                          : nullptr;
    }
    // f(n, 0, 0) on the object (by instance) or the class (by its handle); the routine's value in
    // *value when it ran.
    long call(OB_RTINST* object, unsigned long handle, uint16_t row, long n, long* value)
    {
        OT_DATA_NODE args[] = {long_value(n), long_value(0), long_value(0)};
        const long result = rtRoutineExec(s, handle, object, object ? RT_BY_INSTANCE : RT_BY_CLASS, 0, args, 3, row, 0, 1);
        const rtData* returned = rtReturnValGet(s);
        if (result == RT_RAN && returned && value)
            *value = static_cast<long>(returned->data);
        return result;
    }

    // TriggerEvent(object, name) as a script calls the built-in, with the word and long
    // parameters where given: its answer (1 ran, -1 not).
    long trigger(OB_RTINST* object, const char* name, const long* parameters = nullptr)
    {
        OT_DATA_NODE args[] = {{reinterpret_cast<unsigned long>(name), OT_FLAGS_APART, OT_TYPE_STRING},
                               long_value(parameters ? parameters[0] : 0), long_value(parameters ? parameters[1] : 0)};
        ob_set_curr_rtinst_and_return(s, object);
        ot_set_arglist(s, args, nullptr);
        EXPECT_EQ(fnTriggerEvent(s, parameters ? 3 : 1), 1);
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group = 0;
        OT_RETURN_VAL* answer = ot_take_return_val(s, &group);
        return answer && !ot_node_is_null(&answer->node) ? static_cast<short>(answer->node.data & 0xFFFF) : 9999;
    }

    BoxTexts boxes;
    WindowClass w;
    windowstest::ExecutableSession session;
    obthis* s = nullptr;
    std::string trace_file;
    std::vector<std::string> base_list, libraries;
};

TEST_F(CallRoad, ARoutineWhoseGroupLeftBetweenTwoCallsIsNotRunFromWhatWasKept)
{
    uint16_t row1 = 0, row2 = 0;
    libraries = {calc_library("qwcalc_first", 0, &row1), calc_library("qwcalc_second", 7, &row2)};
    ASSERT_EQ(row1, row2);
    ASSERT_TRUE(use(libraries[0]));
    OB_RTINST* first = create("n_calc");
    ASSERT_NE(first, nullptr);
    unsigned short group_id = 0, class_id = 0;
    ASSERT_TRUE(ob_get_rtinst_class_id(s, first, &group_id, &class_id));
    const unsigned long old_handle = (static_cast<unsigned long>(class_id) << 16) | group_id;
    long value = 0;
    for (int turn = 0; turn < 2; ++turn) {
        ASSERT_EQ(call(first, 0, row1, 0, &value), RT_RAN);
        EXPECT_EQ(value, 5050) << "1 + ... + 100, turn " << turn;
    }

    // The first library leaves the list (its group is removed, its instances with it) and the
    // second one's n_calc takes its place: its f starts from 7.
    ASSERT_TRUE(use(libraries[1]));
    OB_RTINST* second = create("n_calc");
    ASSERT_NE(second, nullptr);
    for (int turn = 0; turn < 2; ++turn) {
        value = 0;
        ASSERT_EQ(call(second, 0, row1, 0, &value), RT_RAN);
        EXPECT_EQ(value, 5057) << "7 + 1 + ... + 100, turn " << turn;
    }

    // Neither library on the list: the class is gone, and its old handle runs nothing.
    ASSERT_TRUE(use(""));
    EXPECT_EQ(create("n_calc"), nullptr);
    if (ob_get_group(s, static_cast<unsigned short>(old_handle & 0xFFFF)) == nullptr) {
        EXPECT_EQ(call(nullptr, old_handle, row1, 0, &value), RT_NOTHING_RAN);
    }
}

TEST_F(CallRoad, ARoutineReenteredFromAnEventItFiresRunsItsSharedDecodedFormRight)
{
    OB_RTINST* window = window_object();
    ASSERT_NE(window, nullptr);
    const long custom = FN_SysEvtSrch("qwm_custom75");
    // The event runs down(n): 5050 plus, on its 50th turn, down(n - 1) through the event again;
    // down(n) = 5050 (n + 1). The deepest runs first, while every outer run is inside its loop.
    const struct {
        long n, sum;
    } cases[] = {{0, 5050}, {3, 20200}, {1, 10100}, {5, 30300}};
    for (const auto& c : cases) {
        ASSERT_EQ(FN_EvtFire(s, window, 0, c.n, custom), FN_EVT_RAN) << c.n;
        const rtData* returned = rtReturnValGet(s);
        ASSERT_NE(returned, nullptr);
        EXPECT_EQ(static_cast<long>(returned->data), c.sum) << c.n;
    }
    // The same routine called straight, between the events.
    long value = 0;
    ASSERT_EQ(call(window, 0, w.down, 2, &value), RT_RAN);
    EXPECT_EQ(value, 15150);
    EXPECT_EQ(s->call_depth, 0);
    ob_clear_instance_ref(s, &held);
}

// The window layer keeps what it found for a class's system event; an event whose routine is
// deleted after it ran is not fired again, and leaves the Message object's words as they were.
TEST_F(CallRoad, AnEventWhoseRoutineWasDeletedIsNotFiredAgain)
{
    OB_RTINST* window = window_object();
    ASSERT_NE(window, nullptr);
    const long custom = FN_SysEvtSrch("qwm_custom75");
    ASSERT_EQ(FN_EvtFire(s, window, 0, 0, custom), FN_EVT_RAN);
    ASSERT_EQ(FN_EvtFire(s, window, 0, 0, custom), FN_EVT_RAN);
    unsigned short group_id = OB_NO_GROUP, class_id = OB_NO_CLASS;
    ASSERT_TRUE(ob_get_rtinst_class_id(s, window, &group_id, &class_id));
    OB_GROUP* g = ob_get_group(s, group_id);
    OB_CLASS_ENTRY* entry = g ? ob_get_class_entry(s, &g, &class_id) : nullptr;
    ASSERT_TRUE(entry && entry->vtable);
    const unsigned short slot = ob_get_event_id_from_token(s, (static_cast<unsigned long>(class_id) << 16) | group_id,
                                                           static_cast<unsigned short>(custom));
    ASSERT_NE(slot, OB_NO_INDEX);
    OB_ROUTINE_REC* routine = ob_fetch_routine(entry, entry->vtable[slot].routine, nullptr);
    ASSERT_NE(routine, nullptr);
    ob_del_routine(s, routine);
    FN_SetMessageParms(s, 11, 22);
    EXPECT_EQ(FN_EvtFire(s, window, 33, 44, custom), FN_EVT_NO_SCRIPT);
    EXPECT_EQ(qw::windows::object_long_field(session.rec->message_object, FN_MSG_FIELD_WORD), 11);
    EXPECT_EQ(qw::windows::object_long_field(session.rec->message_object, FN_MSG_FIELD_LONG), 22);
    ob_clear_instance_ref(s, &held);
}

// The event fired (FN_EvtFire) and triggered by name (TriggerEvent) at objects of a class and of its
// descendant in turn, one variable holding each in turn: each runs the script of its own class,
// untraced and then with routines traced, which writes each run's lines.
TEST_F(CallRoad, AnEventRunsTheScriptOfItsObjectsOwnClass)
{
    OB_RTINST* child_held = nullptr;
    OB_RTINST* parent = window_object();
    OB_RTINST* child = window_object(kChildClass, &child_held);
    ASSERT_TRUE(parent && child);
    const long custom = FN_SysEvtSrch("qwm_custom75");
    const std::string name = qwlib::system_event_name(qwlib::kSysWindow, static_cast<uint16_t>(custom), "ue_custom");
    std::string upper = name;
    CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
    for (bool traced : {false, true}) {
        SCOPED_TRACE(traced ? "traced" : "untraced");
        if (traced)
            sh_dbg_set(session.channel, 30);
        for (int turn = 0; turn < 4; ++turn) {
            OB_RTINST* object = turn % 2 ? child : parent;
            g_triggered.data = 0;
            ASSERT_EQ(FN_EvtFire(s, object, 0, 3, custom), FN_EVT_RAN) << turn;
            const rtData* returned = rtReturnValGet(s);
            ASSERT_NE(returned, nullptr);
            // w_calls: down(3) = 5050 * 4; w_child: 3 + 1000, with 10 added to the count.
            EXPECT_EQ(static_cast<long>(returned->data), turn % 2 ? 1003 : 20200) << turn;
            EXPECT_EQ(g_triggered.data, turn % 2 ? 10u : 0u) << turn;
            const long parameters[] = {0, 5};
            EXPECT_EQ(trigger(object, name.c_str(), parameters), 1) << turn;
            EXPECT_EQ(g_triggered.data, turn % 2 ? 20u : 0u) << turn;
        }
        EXPECT_EQ(s->call_depth, 0);
    }
    const std::string trace = qwt::file_bytes(trace_file);
    EXPECT_NE(trace.find("Executing event " + upper + " for class W_CHILD"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Executing event " + upper + " for class W_CALLS"), std::string::npos) << trace;
    sh_dbg_del(session.channel, 30);
    ob_clear_instance_ref(s, &child_held);
    ob_clear_instance_ref(s, &held);
}

// The window layer keeps what it found for a class's event while the session's application class
// stays: the close event of a class made the application's, or no longer, is fired as the
// application's close event (which ends a halt in progress) only while its class is the application's.
TEST_F(CallRoad, ACloseEventEndsAHaltInProgressWhileItsClassIsTheApplications)
{
    OB_RTINST* child = window_object(kChildClass);
    ASSERT_NE(child, nullptr);
    unsigned short group_id = OB_NO_GROUP, class_id = OB_NO_CLASS;
    ASSERT_TRUE(ob_get_rtinst_class_id(s, child, &group_id, &class_id));
    const unsigned long child_class = (static_cast<unsigned long>(class_id) << 16) | group_id;
    const unsigned long saved = s->appl_class;
    const long close = FN_SysEvtSrch("qwm_close");
    for (const unsigned long appl_class : {saved, child_class, saved, child_class, saved}) {
        s->appl_class = appl_class;
        s->halt = s->halt_in_progress = 1;
        EXPECT_EQ(FN_EvtFire(s, child, 0, 0, close), FN_EVT_RAN);
        EXPECT_EQ(s->halt_in_progress, appl_class == child_class ? 0 : 1) << std::hex << appl_class;
        EXPECT_TRUE(s->halt);
        s->halt = s->halt_in_progress = 0;
    }
    s->appl_class = saved;
    ob_clear_instance_ref(s, &held);
}

TEST_F(CallRoad, ATriggeredEventRunsTheRoutineItsClassHasNowOrNone)
{
    libraries = {trigger_library("qwtrig_first", 1, false), trigger_library("qwtrig_second", 3, true)};
    ASSERT_TRUE(use(libraries[0]));
    OB_RTINST* first = create("n_trig");
    ASSERT_NE(first, nullptr);
    g_triggered.data = 0;
    EXPECT_EQ(trigger(first, "UE_Count"), 1);
    EXPECT_EQ(trigger(first, "ue_count"), 1);
    EXPECT_EQ(g_triggered.data, 2u);

    // The first library leaves the list and the second one's n_trig takes its place: ue_count
    // adds 3 there, and lies one slot further on behind ue_other.
    ASSERT_TRUE(use(libraries[1]));
    OB_RTINST* second = create("n_trig");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(trigger(second, "UE_Count"), 1);
    EXPECT_EQ(trigger(second, "ue_count"), 1);
    EXPECT_EQ(g_triggered.data, 8u) << "2 + 3 + 3";

    // Its routine deleted, the event runs nothing and the trigger answers -1; ue_other still runs.
    unsigned short group_id = OB_NO_GROUP, class_id = OB_NO_CLASS, slot = OB_NO_INDEX;
    ASSERT_TRUE(ob_get_rtinst_class_id(s, second, &group_id, &class_id));
    ob_get_event_token_id(s, (static_cast<unsigned long>(class_id) << 16) | group_id, "ue_count", &slot);
    ASSERT_NE(slot, OB_NO_INDEX);
    OB_GROUP* g = ob_get_group(s, group_id);
    OB_CLASS_ENTRY* entry = g ? ob_get_class_entry(s, &g, &class_id) : nullptr;
    ASSERT_TRUE(entry && entry->vtable);
    OB_ROUTINE_REC* routine = ob_fetch_routine(entry, entry->vtable[slot].routine, nullptr);
    ASSERT_NE(routine, nullptr);
    ob_del_routine(s, routine);
    EXPECT_EQ(trigger(second, "ue_count"), -1);
    EXPECT_EQ(g_triggered.data, 8u);
    EXPECT_EQ(trigger(second, "ue_other"), 1);
    EXPECT_EQ(g_triggered.data, 1008u);
    ASSERT_TRUE(use(""));
}

TEST_F(CallRoad, TracingSwitchedOnInTheMiddleOfARunShowsFromTheNextCall)
{
    OB_RTINST* window = window_object();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(rtRoutineExec(s, 0, window, RT_BY_INSTANCE, 0, nullptr, 0, w.traced, 0, 1), RT_RAN);
    const rtData* returned = rtReturnValGet(s);
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(static_cast<long>(returned->data), 10100);
    const std::string trace = qwt::file_bytes(trace_file);
    const auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = trace.find(what); at != std::string::npos; at = trace.find(what, at + 1))
            ++n;
        return n;
    };
    // traced() itself and its first down() started untraced (a call that started untraced ends
    // so); the second down() is traced from its start to its end.
    EXPECT_EQ(count("Executing function DOWN for class W_CALLS"), 1u) << trace;
    EXPECT_EQ(count("End function DOWN for class W_CALLS"), 1u) << trace;
    EXPECT_EQ(count("function TRACED"), 0u) << trace;
    sh_dbg_del(session.channel, 30);
    ob_clear_instance_ref(s, &held);
}

}  // namespace

// fire(n): the window's qwm_custom75 event fired at the executing object with lparam n - 1; the
// event's value is the answer.
extern "C" __declspec(dllexport) long __stdcall cr_fire(obthis* s, unsigned long)
{
    int null = 0;
    const long n = ot_get_longarg(s, &null);
    if (FN_EvtFire(s, s->instance, 0, n - 1, FN_SysEvtSrch("qwm_custom75")) != FN_EVT_RAN)
        return 0;
    const rtData* returned = rtReturnValGet(s);
    OT_DATA_NODE result = long_value(returned ? static_cast<long>(returned->data) : -1);
    ot_set_return_val(s, &result);
    return 1;
}

// trace_on(): routine tracing switched on in the session's trace channel.
extern "C" __declspec(dllexport) long __stdcall cr_trace_on(obthis* s, unsigned long)
{
    sh_dbg_set(s->trace, 30);
    OT_DATA_NODE result = long_value(0);
    ot_set_return_val(s, &result);
    return 1;
}
