// The unhandled-error path and the script's own errors: the error kept when no exception object can
// be made, the box (its caption, text and style, through the message-box hook), the no-box bits,
// the log entry, the host error hook's answer and action, the host-driven end, the quit message
// that waits through the box, rt_user_error and rt_raise_ext_error.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/interpreter/test_hooks.h"
#include "tests/support/test_instance.h"
#include "tests/support/class_protos.h"

static qwt::TestInstance g_instance_4000;  // stands where an object of its own is needed

using namespace qwt;

namespace {

struct Box {
    std::string text, caption;
    unsigned type;
    bool quit_waiting;  // a WM_QUIT was in the queue while the box was up
};
std::vector<Box> g_boxes;
std::vector<std::string> g_log;
std::vector<long> g_suspends;
long g_logging = 0;

int QWAPI record_box(const char* text, const char* caption, unsigned type)
{
    MSG m;
    const bool quit = PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
    g_boxes.push_back({text, caption, type, quit});
    return IDOK;
}

// The recording hooks of these tests on top of Recorder's (terminate, trace events) and of an
// exception maker that makes none.
class Unhandled {
public:
    Unhandled() : box_(osSetMessageBoxHook(record_box)), hooks_(rows())
    {
        g_boxes.clear();
        g_log.clear();
        g_suspends.clear();
        g_logging = 0;
    }
    ~Unhandled() { osSetMessageBoxHook(box_); }

private:
    static RT_HOOKS rows()
    {
        RT_HOOKS h = rt_hooks();
        h.create_error_exception = [](obthis*, RT_ERROR_STRUCT*, const char*) -> OB_RTINST* { return nullptr; };
        h.suspend = [](obthis*, long flag) { g_suspends.push_back(flag); };
        h.logging_state = [](obthis*) { return g_logging; };
        h.write_log = [](const char* caption, const char* text) { g_log.push_back(std::string(caption) + "|" + text); };
        return h;
    }
    Recorder recorder_;
    OS_MESSAGEBOX_HOOK box_;
    HookScope hooks_;
};

const char* const kDivideText = "Divide by zero at line 0 in function <no rout> of object <no class> of <no group>.";

TEST(UnhandledError, TheErrorIsKeptAndEndsInTheBox)
{
    TestSession s;
    Unhandled u;
    EXPECT_EQ(rt_error(s, 20501), 1);
    EXPECT_EQ(s.get()->pending_exception, nullptr);
    ASSERT_NE(s.get()->pending_error, nullptr);
    EXPECT_EQ(rt_error(s, 20503), 1);  // a later error does not replace the first
    EXPECT_EQ(s.get()->pending_error->number, 1);

    rt_unhandled_error(s);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "Quillenworks Application Execution Error (R0001)");
    EXPECT_EQ(g_boxes[0].text, std::string("Application terminated.\n\nError: ") + kDivideText);
    EXPECT_EQ(g_boxes[0].type & (MB_TASKMODAL | MB_ICONERROR), unsigned(MB_TASKMODAL | MB_ICONERROR));
    EXPECT_EQ(g_suspends, std::vector<long>{1});
    EXPECT_EQ(g_recorded.terminate_flags, std::vector<long>{1});
    EXPECT_EQ(s.get()->halt, 1);
    EXPECT_EQ(s.get()->pending_error, nullptr);

    // Nothing pending: nothing happens.
    rt_unhandled_error(s);
    EXPECT_EQ(g_boxes.size(), 1u);
}

TEST(UnhandledError, FatalCaptionNoBoxBitsAndLog)
{
    struct Case {
        long id;
        unsigned long security;
        long logging;
        const char* caption;  // of the box, "" for none
        const char* log;      // the log entry, "" for none
    } cases[] = {
        // Only a raw number of 25000 or more is fatal; 25010 raised as such is shown as R0011.
        {25010, 0, 0, "Quillenworks Application Execution Error (R0011)", ""},
        {-25010, 0, 0, "Quillenworks Fatal Execution Error (R25010)", ""},
        {20501, OB_SECURE_NO_ERROR_BOX_0, 0, "", ""},
        {20501, 0x4, 0, "", ""},
        {20501, 0, 1, "", "Quillenworks Application Execution Error (R0001)|"},
    };
    for (const Case& c : cases) {
        TestSession s;
        Unhandled u;
        ob_root_session(s)->security = c.security;
        g_logging = c.logging;
        if (c.id < 0)
            s.get()->flags |= OB_FLAG_RAW_ERRORS;
        rt_error(s, c.id < 0 ? -c.id : c.id);
        s.get()->flags &= ~OB_FLAG_RAW_ERRORS;
        rt_unhandled_error(s);
        EXPECT_EQ(g_boxes.empty() ? "" : g_boxes[0].caption, c.caption) << c.id;
        EXPECT_EQ(g_log.empty() ? "" : g_log[0].substr(0, strlen(c.log)), c.log) << c.id;
        EXPECT_EQ(g_recorded.terminate_flags, std::vector<long>{1}) << c.id;  // the application ends anyway
        ob_root_session(s)->security = 0;
    }
}

struct HostAnswer {
    long answer, action;
    int calls;
    unsigned short number;
};
HostAnswer g_host;

void QWAPI host_hook(RT_ERROR_STRUCT* record, long* answer, long* action)
{
    EXPECT_EQ(*answer, 0);
    EXPECT_EQ(*action, 0);
    ++g_host.calls;
    g_host.number = record->number;
    *answer = g_host.answer;
    *action = g_host.action;
}

TEST(UnhandledError, HostHookDecidesBoxAndHalt)
{
    struct Case {
        long answer, action;
        bool box;
        size_t terminations;  // the hook's halt terminates before the path's own end
    } cases[] = {
        {1, 1, true, 1},   // show, no halt by the hook
        {0, 1, false, 1},  // the host shows it itself
        {0, 2, false, 2},  // halt without the close event, then the end
        {0, 0, false, 2},  // any other action halts with the close event
    };
    for (const Case& c : cases) {
        TestSession s;
        Unhandled u;
        g_host = {c.answer, c.action, 0, 0};
        s.get()->host_error_hook = reinterpret_cast<void*>(host_hook);
        rt_error(s, 20502);
        rt_unhandled_error(s);
        EXPECT_EQ(g_host.calls, 1);
        EXPECT_EQ(g_host.number, 2);
        EXPECT_EQ(g_boxes.size(), c.box ? 1u : 0u) << c.answer << "," << c.action;
        EXPECT_EQ(g_recorded.terminate_flags.size(), c.terminations) << c.answer << "," << c.action;
    }
}

TEST(UnhandledError, HostDrivenEnd)
{
    // The host called in: the host's end, but in debugging and no-event modes nothing more.
    for (long mode : {OB_MODE_RUN, OB_MODE_DEBUG, OB_MODE_NO_EVENTS}) {
        TestSession s;
        Unhandled u;
        s.get()->host_call = 1;
        s.get()->mode = mode;
        rt_error(s, 20501);
        rt_unhandled_error(s);
        const bool ends = mode == OB_MODE_RUN;
        EXPECT_EQ(g_boxes.size(), ends ? 1u : 0u) << mode;
        EXPECT_EQ(g_recorded.terminate_flags.size(), ends ? 1u : 0u) << mode;
        EXPECT_TRUE(g_suspends.empty());
        EXPECT_EQ(s.get()->pending_error, nullptr);
        s.get()->host_call = 0;
        s.get()->mode = OB_MODE_DEVELOPMENT;
    }
}

TEST(UnhandledError, WaitingQuitKeepsItsExitCode)
{
    TestSession s;
    Unhandled u;
    PostQuitMessage(7);
    rt_error(s, 20501);
    rt_unhandled_error(s);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_FALSE(g_boxes[0].quit_waiting);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 7u);
}

TEST(UserError, HostHookAndErrorObject)
{
    TestSession s;
    Unhandled u;
    g_host = {1, 0, 0, 0};
    s.get()->host_error_hook = reinterpret_cast<void*>(host_hook);
    s.get()->flags |= OB_FLAG_RAW_ERRORS;  // as the built-ins call it
    // Without a SystemError script the run flag only tells the host; nothing halts, nothing shows.
    EXPECT_EQ(rt_user_error(s, 20501, "my own text", 1), 1);
    EXPECT_EQ(rt_user_error(s, 20501, "my own text", 0), 1);
    EXPECT_EQ(g_host.calls, 2);
    EXPECT_EQ(g_host.number, 20501);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_TRUE(g_recorded.terminate_flags.empty());
    // The global error object is not there yet: no record of it.
    EXPECT_EQ(_rt_get_current_error_struct(s, s), nullptr);
    s.get()->flags &= ~OB_FLAG_RAW_ERRORS;
}

std::vector<std::string> g_events;
long g_event_answer = 1;

}  // namespace

// The application's SystemError event: a routine of a system library, this executable, that
// records the object it runs on, and the guard.
extern "C" __declspec(dllexport) long __stdcall rt_test_system_error_event(obthis* s, unsigned long)
{
    g_events.push_back(std::to_string(reinterpret_cast<unsigned long>(s->instance)) + " " +
                       std::to_string(RT_SYSTEM_ERROR_EVENT) + (s->system_error_guard ? " guarded" : ""));
    return g_event_answer;
}

namespace {

// An application class whose SystemError event (vtable id 22) has a routine: the class is
// declared in the session's group, its prototypes and vtable built by the test support.
class ApplicationWithSystemError {
public:
    explicit ApplicationWithSystemError(TestSession& s) : s_(s)
    {
        unsigned long status = 0;
        const unsigned short id =
            ob_type_declare_class(s, s.group(), "a_app", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &status);
        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        std::vector<ProtoSpec> specs;
        for (int i = 0; i < RT_SYSTEM_ERROR_EVENT; ++i)
            specs.push_back({"f" + std::to_string(i)});
        specs.push_back({"systemerror", {}, 0, true, OB_IMPL_SYSDLL, 0, 0xFFFF, 0, exe, "rt_test_system_error_event@8"});
        give_protos(s, s.group(), id, specs);
        OB_GROUP* g = s.group();
        unsigned short cid = id;
        entry_ = ob_get_class_entry(s, &g, &cid);
        if (!entry_ || !entry_->record || entry_->protos[RT_SYSTEM_ERROR_EVENT].vtable_id != RT_SYSTEM_ERROR_EVENT)
            return;
        unsigned short rid = OB_NO_INDEX;
        ob_rout_declare(s, g, entry_, "systemerror", nullptr, 1, 0, RT_SYSTEM_ERROR_EVENT, RT_SYSTEM_ERROR_EVENT,
                        &rid, g->pool, 1, &status);
        entry_->protos[RT_SYSTEM_ERROR_EVENT].routine_id = rid;
        entry_->vtable[RT_SYSTEM_ERROR_EVENT].routine = rid;
        s.get()->appl_class = (static_cast<unsigned long>(id) << 16) | kTestGroupId;
        s.get()->appl_object = &object_;
    }
    // The application object's address as the event recorder writes it.
    std::string object_text() const { return std::to_string(word_of(&object_)); }
    ~ApplicationWithSystemError()
    {
        s_.get()->appl_object = nullptr;
        s_.get()->appl_class = static_cast<unsigned long>(OB_NO_CLASS) << 16;
    }
    bool ready() const { return entry_ && entry_->record && entry_->vtable[RT_SYSTEM_ERROR_EVENT].routine != OB_NO_INDEX; }

private:
    TestSession& s_;
    OB_CLASS_ENTRY* entry_ = nullptr;
    TestInstance object_;
};

TEST(UnhandledError, SystemErrorEventRunsInsteadOfTheBox)
{
    TestSession s;
    Unhandled u;
    ApplicationWithSystemError app(s);
    ASSERT_TRUE(app.ready());
    g_events.clear();
    g_host = {1, 1, 0, 0};  // the host does not halt
    s.get()->host_error_hook = reinterpret_cast<void*>(host_hook);
    rt_error(s, 20501);
    rt_unhandled_error(s);
    EXPECT_EQ(g_events, std::vector<std::string>{app.object_text() + " 22 guarded"});
    EXPECT_EQ(s.get()->system_error_guard, 0);
    EXPECT_EQ(g_host.calls, 1);  // told, its answer not used
    EXPECT_TRUE(g_boxes.empty());
    // A fatal (raw) number skips the event: the box and the end.
    s.get()->flags |= OB_FLAG_RAW_ERRORS;
    rt_error(s, 25010);
    s.get()->flags &= ~OB_FLAG_RAW_ERRORS;
    rt_unhandled_error(s);
    EXPECT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_recorded.terminate_flags.size(), 1u);
}

TEST(UserError, SystemErrorEventAnswers)
{
    TestSession s;
    Unhandled u;
    ApplicationWithSystemError app(s);
    ASSERT_TRUE(app.ready());
    g_events.clear();
    s.get()->flags |= OB_FLAG_RAW_ERRORS;
    g_event_answer = 1;
    EXPECT_EQ(rt_user_error(s, 7, "mine", 1), 1);
    g_event_answer = 0;
    EXPECT_EQ(rt_user_error(s, 7, "mine", 1), 0);  // the event failed
    EXPECT_EQ(rt_user_error(s, 7, "mine", 0), 1);  // no event asked for
    g_event_answer = 1;
    s.get()->flags &= ~OB_FLAG_RAW_ERRORS;
    EXPECT_EQ(g_events.size(), 2u);
}

TEST(ExtensionError, RaisedAsQwxRuntimeError)
{
    TestSession s;
    static RT_ERROR_STRUCT seen;
    static std::string seen_class, seen_text, seen_extension;
    static OB_RTINST* const kObject = static_cast<OB_RTINST*>(&g_instance_4000);
    RT_HOOKS h = rt_hooks();
    h.create_error_exception = [](obthis*, RT_ERROR_STRUCT* record, const char* name) {
        seen = *record;
        seen_class = name;
        seen_text = record->text;
        seen_extension = record->window;
        return kObject;
    };
    HookScope hooks(h);
    rt_raise_ext_error(s, 20599, "qwni_ext", "n_obj", "of_call");
    EXPECT_EQ(seen_class, "QWXRuntimeError");
    EXPECT_EQ(seen_text, "Error calling method of a QWNI object");
    EXPECT_EQ(seen_extension, "qwni_ext");
    EXPECT_EQ(s.get()->pending_exception, kObject);
    s.get()->pending_exception = nullptr;
}

}  // namespace
