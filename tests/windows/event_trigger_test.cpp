// Posting and triggering events, as a script calls the built-ins on an object: TriggerEvent runs
// the event nested and answers its outcome, PostEvent queues it to run when the session's queue
// is served; the trigger record's parameters reach the event by its argument pattern; the modes
// that skip TriggerEvent; the private messages act only on what the session queued.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sessions/sessions.h"
#include "tests/foundation/child_run.h"
#include "tests/support/message_recorder.h"
#include "tests/windows/event_fire_fixture.h"

extern "C" long __stdcall evt_record(obthis* s, unsigned long count);

namespace windowstest {
namespace {

typedef long(QWAPI* Builtin)(obthis*, unsigned long);

OT_DATA_NODE text_arg(const char* text) { return {reinterpret_cast<unsigned long>(text), OT_FLAGS_APART, OT_TYPE_STRING}; }
OT_DATA_NODE long_arg(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
OT_DATA_NODE null_arg(unsigned short type) { return {0, OT_FLAGS_APART | OT_FLAG_NULL, type}; }

class Triggers : public EventFiring {
protected:
    // A failed case tells what the trigger's road finds for the application's close event, which
    // every session of the fixture has: a run in which every case failed (no event ran, -1
    // answered) left nothing else to tell where the road stopped.
    void TearDown() override
    {
        if (HasFailure() && s && rec && rec->application) {
            constexpr unsigned short kCloseSlot = 19;
            RT_ROUTINE_INFO info = {};
            const long found = rtRoutineInfo(s, 0, rec->application, RT_BY_INSTANCE, 0, kCloseSlot, &info);
            void* entry = found && info.library
                              ? ot_bind_dll_function(s, info.library, info.alias && *info.alias ? info.alias : info.name)
                              : nullptr;
            std::printf("the session: mode %ld, suspended %ld, halt %ld, machine code %ld; the close event: %s, "
                        "its native entry %s\n",
                        static_cast<long>(ob_get_mode(s)), static_cast<long>(rec->suspended), static_cast<long>(s->halt),
                        static_cast<long>(s->machine_code), found ? "found" : "not found",
                        !entry ? "not bound" : entry == reinterpret_cast<void*>(&evt_record) ? "bound" : "another");
            if (found)
                rt_free_call_info_values(s, &info);
        }
        EventFiring::TearDown();
    }
    // Calls the built-in on the object with the arguments after the object, as the interpreter
    // does; the result node (type 0 when the built-in set none).
    OT_DATA_NODE call(Builtin builtin, OB_RTINST* object, std::vector<OT_DATA_NODE> args)
    {
        std::vector<unsigned short> types;
        for (const OT_DATA_NODE& a : args)
            types.push_back(a.type);
        ob_set_curr_rtinst_and_return(s, object);
        ot_set_arglist(s, args.data(), types.data());
        EXPECT_EQ(builtin(s, static_cast<unsigned long>(args.size())), 1);
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group = 0;
        OT_RETURN_VAL* slot = ot_take_return_val(s, &group);
        return slot ? slot->node : OT_DATA_NODE{};
    }
    static long int_of(const OT_DATA_NODE& n) { return ot_node_is_null(&n) ? 9999 : static_cast<short>(n.data & 0xFFFF); }
    void serve_queue() { ob_run_dispatch_loop(s, 1, 1); }
    long message_field(unsigned long field)
    {
        OT_DATA_NODE* node = nullptr;
        rec->message_object->getFieldAddress(field, &node);
        return node ? static_cast<long>(node->data) : 0;
    }
};

TEST_F(Triggers, TriggerEventRunsNestedByNameWithItsParameters)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    // A name in mixed case resolves as its lower-case form; the parameters reach the event's
    // arguments by its pattern and the Message object's fields 3 and 4.
    OT_DATA_NODE r = call(fnTriggerEvent, ctl->object, {text_arg("EV_Custom01"), long_arg(7), long_arg(9)});
    EXPECT_EQ(r.type, OT_TYPE_INT);
    EXPECT_EQ(int_of(r), 1);
    ASSERT_EQ(recorder().calls, 1);
    ASSERT_EQ(recorder().args.size(), 2u);
    EXPECT_EQ(recorder().args[0].data, 7u);
    EXPECT_EQ(recorder().args[1].data, 9u);
    EXPECT_EQ(message_field(FN_MSG_FIELD_WORD), 7);
    EXPECT_EQ(message_field(FN_MSG_FIELD_LONG), 9);
    // A string long parameter reaches a text argument.
    call(fnTriggerEvent, ctl->object, {text_arg("ev_settext"), long_arg(0), text_arg("abc")});
    ASSERT_EQ(recorder().args.size(), 1u);
    EXPECT_EQ(recorder().args[0].text, "abc");
    // Without parameters the declared arguments start at their initial values; an event that is
    // no system event runs that way too, whatever the parameters.
    call(fnTriggerEvent, ctl->object, {text_arg("ev_custom01")});
    ASSERT_EQ(recorder().args.size(), 2u);
    EXPECT_EQ(recorder().args[0].data, 0u);
    call(fnTriggerEvent, ctl->object, {text_arg("ue_plain"), long_arg(5), long_arg(6)});
    ASSERT_EQ(recorder().args.size(), 2u);
    EXPECT_EQ(recorder().args[0].data, 0u);
    EXPECT_EQ(recorder().args[1].text, "");
    EXPECT_EQ(recorder().calls, 4);
}

// An event that triggers itself again by name from its own script: each level runs with its own
// parameters, inside the one that triggered it, answers 1, and leaves nothing of its trigger
// behind; the Message object keeps the innermost level's parameters.
TEST_F(Triggers, TriggerEventReenteredFromItsOwnEventRunsEachLevel)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    long depth = 0;
    std::vector<long> inner_answers;
    auto reenter = [&](obthis*) {
        if (depth == 3)
            return;
        ++depth;
        const long word = depth * 10;
        inner_answers.push_back(int_of(
            call(fnTriggerEvent, ctl->object, {text_arg("Ev_CUSTOM01"), long_arg(word), long_arg(word + 1)})));
    };
    // A first run: what the session keeps of calls four deep is not the triggers'.
    recorder().then = reenter;
    EXPECT_EQ(int_of(call(fnTriggerEvent, ctl->object, {text_arg("EV_Custom01"), long_arg(1), long_arg(2)})), 1);
    recorder() = Recorder();
    depth = 0;
    inner_answers.clear();
    qwstg_statistics before = {}, after = {};
    qwstg_stat(s->storage, &before);
    recorder().then = reenter;
    EXPECT_EQ(int_of(call(fnTriggerEvent, ctl->object, {text_arg("EV_Custom01"), long_arg(7), long_arg(8)})), 1);
    recorder().then = nullptr;
    EXPECT_EQ(recorder().calls, 4);
    EXPECT_EQ(recorder().first_words, (std::vector<unsigned long>{7, 10, 20, 30}));
    EXPECT_EQ(inner_answers, (std::vector<long>{1, 1, 1}));
    EXPECT_EQ(message_field(FN_MSG_FIELD_WORD), 30);
    EXPECT_EQ(message_field(FN_MSG_FIELD_LONG), 31);
    qwstg_stat(s->storage, &after);
    EXPECT_EQ(after.used_blocks, before.used_blocks);
}

// Under the heap's fill switch an object destroyed twice reads as filled bytes the second time:
// the fixture's end destroys each control's object once.
TEST(TriggersUnderTheFillSwitch, TheControlsObjectsGoOnce)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "Triggers.TriggerEventRunsNestedByNameWithItsParameters"), 0u);
}

// A user event with a by-reference argument runs through TriggerEvent and PostEvent: its value
// argument starts at 0, its reference designates a null string of its own, and what the event
// writes there is released after the call.
TEST_F(Triggers, AUserEventWithAReferenceArgumentRuns)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    recorder().new_text = "written by the event";
    auto expect_arguments = [&](const char* how) {
        ASSERT_EQ(recorder().args.size(), 2u) << how;
        EXPECT_EQ(recorder().args[0].data, 0u) << how;
        EXPECT_FALSE(recorder().args[0].by_reference) << how;
        EXPECT_TRUE(recorder().args[1].by_reference) << how;
        EXPECT_EQ(recorder().args[1].type, OT_TYPE_STRING) << how;
        EXPECT_TRUE(recorder().args[1].flags & OT_FLAG_NULL) << how;
    };
    // A first run: what the session keeps after its first call is not the trigger's.
    EXPECT_EQ(int_of(call(fnTriggerEvent, ctl->object, {text_arg("ue_x")})), 1);
    qwstg_statistics before = {}, after = {};
    qwstg_stat(s->storage, &before);
    EXPECT_EQ(int_of(call(fnTriggerEvent, ctl->object, {text_arg("ue_x")})), 1);
    EXPECT_EQ(recorder().calls, 2);
    expect_arguments("triggered");
    qwstg_stat(s->storage, &after);
    EXPECT_EQ(after.used_blocks, before.used_blocks) << "triggered";
    EXPECT_EQ(call(fnPostEvent, ctl->object, {text_arg("ue_x")}).data & 0xFFFF, 1u);
    serve_queue();
    EXPECT_EQ(recorder().calls, 3);
    expect_arguments("posted");
    qwstg_stat(s->storage, &after);
    EXPECT_EQ(after.used_blocks, before.used_blocks) << "posted";
}

TEST_F(Triggers, TriggerEventAnswersMinusOneOrNullOrNothing)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(int_of(call(fnTriggerEvent, ctl->object, {text_arg("ev_nosuchevent")})), -1);
    EXPECT_EQ(int_of(call(fnTriggerEvent, ctl->object, {long_arg(77)})), -1) << "no enumerated row";
    EXPECT_TRUE(ot_node_is_null(&(const OT_DATA_NODE&)call(fnTriggerEvent, ctl->object, {null_arg(OT_TYPE_STRING)})));
    OT_DATA_NODE null_word = call(fnTriggerEvent, ctl->object, {text_arg("ev_custom01"), null_arg(OT_TYPE_LONG), long_arg(1)});
    EXPECT_TRUE(ot_node_is_null(&null_word));
    EXPECT_EQ(recorder().calls, 0);
    // A suspended session answers 1 and runs nothing.
    rec->suspended = 1;
    EXPECT_EQ(int_of(call(fnTriggerEvent, ctl->object, {text_arg("ev_custom01")})), 1);
    rec->suspended = 0;
    EXPECT_EQ(recorder().calls, 0);
    // Modes 1, 5, 6, 8 and 9 return at once with no result; 2, 3, 4 and 7 run.
    for (long mode = 1; mode <= 9; ++mode) {
        recorder().calls = 0;
        ob_set_mode(s, mode);
        const OT_DATA_NODE r = call(fnTriggerEvent, ctl->object, {text_arg("ev_custom01")});
        ob_set_mode(s, OB_MODE_RUNTIME);
        const bool skipped = mode == 1 || mode == 5 || mode == 6 || mode == 8 || mode == 9;
        EXPECT_EQ(r.type == OT_TYPE_INT, !skipped) << mode;
        EXPECT_EQ(recorder().calls, skipped ? 0 : 1) << mode;
    }
}

// The name is read at every trigger, whatever the same text resolved to before: a buffer rewritten
// in place between triggers names, each time, the event it holds then (the prefix of a name no
// event).
TEST_F(Triggers, ANameRewrittenInPlaceResolvesAsItReadsNow)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    const struct {
        const char* text;
        long answer;
        size_t args;
    } cases[] = {
        {"EV_Custom01", 1, 2},   {"ev_lbuttondown", 1, 3}, {"ev_nosuchevent", -1, 0},
        {"ev_custom01", 1, 2},   {"EV_CUSTOM0", -1, 0},    {"Ev_LButtonDown", 1, 3},
    };
    char name[32];
    for (const auto& c : cases) {
        strcpy(name, c.text);
        recorder().args.clear();
        const long calls = recorder().calls;
        EXPECT_EQ(int_of(call(fnTriggerEvent, ctl->object, {text_arg(name), long_arg(7), long_arg(MAKELPARAM(4, 6))})),
                  c.answer)
            << c.text;
        EXPECT_EQ(recorder().calls - calls, c.answer == 1 ? 1 : 0) << c.text;
        EXPECT_EQ(recorder().args.size(), c.args) << c.text;
    }
}

// The same, with the text at each place of a word (the name row compares four bytes at a time once
// the text's address is a multiple of four): a name ends or differs at every place of a word, and
// a longer text or its prefix is no match.
TEST_F(Triggers, ANameMatchesItsKeptRowWhereverItsTextLies)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    const struct {
        const char* text;
        long answer;
    } cases[] = {
        {"ue_x", 1},     {"ue_", -1},      {"ue_xy", -1},      {"ue_plain", 1},     {"ue_plai", -1},
        {"ue_plaim", -1}, {"ue_plainx", -1}, {"UE_Plain", 1},    {"ev_custom01", 1},  {"ev_custom0", -1},
        {"ev_custom011", -1}, {"ev_custom02", -1}, {"Ev_LButtonDown", 1}, {"ev_lbuttondowm", -1},
    };
    alignas(4) char buffer[40];
    for (size_t at = 0; at < 4; ++at)
        for (const auto& c : cases) {
            char* name = buffer + at;
            strcpy(name, c.text);
            // The first trigger reads the text against the row the case before left, the second
            // against its own.
            for (int time = 0; time < 2; ++time) {
                const long calls = recorder().calls;
                EXPECT_EQ(int_of(call(fnTriggerEvent, ctl->object, {text_arg(name), long_arg(7), long_arg(8)})), c.answer)
                    << c.text << " at " << at << ", time " << time;
                EXPECT_EQ(recorder().calls - calls, c.answer == 1 ? 1 : 0) << c.text << " at " << at;
            }
        }
}

TEST_F(Triggers, EnumeratedEventsByTheSystemClassOfTheObject)
{
    // The application's value 5 is its close event (slot 19); a value the class has no row for
    // resolves nowhere.
    const OT_DATA_NODE close = {5, OT_FLAGS_INLINE16, OT_TYPE_INT};
    EXPECT_EQ(int_of(call(fnTriggerEvent, rec->application, {close})), 1);
    EXPECT_EQ(recorder().calls, 1);
    ASSERT_FALSE(recorder().order.empty()) << "the close event did not run";
    EXPECT_EQ(recorder().order.back(), "?") << "the application has no control record";
    const OT_DATA_NODE clicked = {4, OT_FLAGS_INLINE16, OT_TYPE_INT};
    EXPECT_EQ(int_of(call(fnTriggerEvent, rec->application, {clicked})), -1);
    EXPECT_EQ(call(fnPostEvent, rec->application, {clicked}).data & 0xFFFF, 0u);
    EXPECT_EQ(recorder().calls, 1);
}

// The enumerated-event table: each covered class's events in slot order with the values of their
// names among the script events (activate! 0 ... clicked! 4, close! 5, constructor! 8,
// destructor! 14, idle! 26, open! 49, selected! 82, systemerror! 88 ... viewchange! 94).
TEST(EnumeratedEvents, MapAClassAndValueToTheSlotOfItsEvent)
{
    EXPECT_EQ(qw::windows::enumerated_event_count(), 523);
    const struct {
        unsigned short cls;
        long value;
        unsigned short slot;
    } kRows[] = {
        {16492, 5, 19},    {16492, 26, 20},   {16492, 49, 21},   {16492, 88, 22},   // application
        {16492, 6, 23},    {16492, 7, 24},                                          // its connection events
        {16536, 4, 37},    {16536, 82, 38},   {16537, 4, 37},    {16537, 82, 38},   // the menus
        {16483, 8, 19},    {16501, 14, 20},   {16506, 8, 19},    {16522, 14, 20},   // small non-visual classes
        {16511, 58, 23},   {16511, 56, 25},                                         // pipeline start, end
        {16499, 8, 19},    {16499, 10, 23},   {16499, 93, 35},                      // data store, its grid events
        {16520, 4, 50},    {16520, 67, 60},   {16558, 4, 50},                       // command and picture button
        {16500, 0, 37},    {16500, 5, 39},    {16500, 49, 53},   {16500, 90, 61},   // window
        {16498, 4, 50},    {16498, 93, 83},                                         // grid control
        {16553, 1, 52},    {16553, 85, 78},   {16534, 24, 67},                      // tree view, list view
        {16547, 22, 109},  {16551, 84, 65},   {16555, 42, 58},   {16528, 40, 57},   // rich text, tab, scroll bars
        {16557, 44, 60},   {16543, 94, 67},   {16541, 50, 54},                      // edit mask, OLE controls
    };
    for (const auto& r : kRows)
        EXPECT_EQ(qw::windows::enumerated_event_slot(r.cls, r.value), r.slot) << r.cls << " " << r.value;
    // Values a class has no event for; classes without events (drawing objects, the MDI client,
    // the abstract bases) and values past the last.
    const struct {
        unsigned short cls;
        long value;
    } kNone[] = {{16492, 4}, {16520, 26}, {16536, 8}, {16530, 8}, {16535, 8}, {16486, 8}, {16500, 95}, {16500, -1}};
    for (const auto& r : kNone)
        EXPECT_EQ(qw::windows::enumerated_event_slot(r.cls, r.value), OB_NO_INDEX) << r.cls << " " << r.value;
}

TEST_F(Triggers, AButtonsEventByValueRunsTheScriptOfItsInheritedEvent)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    // clicked! is the button's clicked event, which the script class handles.
    const OT_DATA_NODE clicked = {4, OT_FLAGS_INLINE16, 16440};
    EXPECT_EQ(int_of(call(fnTriggerEvent, ctl->object, {clicked})), 1);
    ASSERT_EQ(recorder().calls, 1);
    EXPECT_EQ(call(fnPostEvent, ctl->object, {clicked}).data & 0xFFFF, 1u);
    EXPECT_EQ(recorder().calls, 1) << "posted: not yet";
    serve_queue();
    EXPECT_EQ(recorder().calls, 2);
    // idle! is no event of a button.
    const OT_DATA_NODE idle = {26, OT_FLAGS_INLINE16, 16440};
    EXPECT_EQ(int_of(call(fnTriggerEvent, ctl->object, {idle})), -1);
}

TEST_F(Triggers, TabFormsReachEveryPage)
{
    CTLDATA* tab = control(window(), 16551, "tab");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(int_of(call(fnTCTabTriggerEvent, tab->object, {text_arg("ev_custom01")})), -1) << "no pages";
    EXPECT_EQ(call(fnTCTabPostEvent, tab->object, {text_arg("ev_custom01")}).data & 0xFFFF, 0u);
    CTLDATA* first = control(nullptr, FN_CLASS_COMMAND_BUTTON, "page1");
    CTLDATA* second = control(nullptr, FN_CLASS_COMMAND_BUTTON, "page2");
    ASSERT_TRUE(first && second);
    tab->first_child = first;
    first->next_sibling = second;
    EXPECT_EQ(int_of(call(fnTCTabTriggerEvent, tab->object, {text_arg("ev_custom01")})), 1);
    EXPECT_EQ(recorder().order, (std::vector<std::string>{"page1", "page2"}));
    EXPECT_EQ(call(fnTCTabPostEvent, tab->object, {text_arg("ev_custom01")}).data & 0xFFFF, 1u);
    serve_queue();
    EXPECT_EQ(recorder().order, (std::vector<std::string>{"page1", "page2", "page1", "page2"}));
    EXPECT_EQ(int_of(call(fnTCTabTriggerEvent, tab->object, {text_arg("ev_nosuchevent")})), -1);
    tab->first_child = nullptr;
}

TEST_F(Triggers, PostedEventsRunInOrderWhenTheQueueIsServed)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    OT_DATA_NODE first = call(fnPostEvent, ctl->object, {text_arg("ev_custom01"), long_arg(1), long_arg(0)});
    OT_DATA_NODE second = call(fnPostEvent, ctl->object, {text_arg("ev_custom01"), long_arg(2), long_arg(0)});
    EXPECT_EQ(first.type, OT_TYPE_BOOL);
    EXPECT_EQ(first.data & 0xFFFF, 1u);
    EXPECT_EQ(second.data & 0xFFFF, 1u);
    EXPECT_EQ(recorder().calls, 0) << "nothing runs before the queue is served";
    OT_DATA_NODE refused = call(fnPostEvent, ctl->object, {text_arg("ev_nosuchevent")});
    EXPECT_EQ(refused.data & 0xFFFF, 0u);
    EXPECT_TRUE(ot_node_is_null(&(const OT_DATA_NODE&)call(fnPostEvent, nullptr, {text_arg("ev_custom01")})));
    serve_queue();
    EXPECT_EQ(recorder().first_words, (std::vector<unsigned long>{1, 2}));
    // Posted while suspended at the time it runs: dropped.
    call(fnPostEvent, ctl->object, {text_arg("ev_custom01"), long_arg(3), long_arg(0)});
    rec->suspended = 1;
    serve_queue();
    rec->suspended = 0;
    serve_queue();
    EXPECT_EQ(recorder().first_words.size(), 2u);
    // Once the queue is flushed, a posted event never runs.
    call(fnPostEvent, ctl->object, {text_arg("ev_custom01"), long_arg(4), long_arg(0)});
    ob_request_queue_flush(s);
    serve_queue();
    EXPECT_EQ(recorder().first_words.size(), 2u);
}

TEST_F(Triggers, PrivateMessagesActOnlyOnWhatTheSessionQueued)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    LRESULT result = -1;
    // A pointer nobody queued: handled as the message it is, and nothing is done with it.
    static char planted[64] = {};
    for (UINT message : {FN_WM_TRIGGER_EVENT, FN_WM_POSTED_ROUTINE, FN_WM_DESTROY_MENU}) {
        EXPECT_EQ(FN_HandlePrivateMessage(window(), message, 0, reinterpret_cast<LPARAM>(planted), &result), 1);
        EXPECT_EQ(result, 0) << message;
    }
    EXPECT_EQ(fnHandleTriggerEventMsg(reinterpret_cast<FN_TRIGGER_REC*>(planted)), 2);
    EXPECT_EQ(recorder().calls, 0);
    HMENU foreign = CreateMenu();
    FN_HandlePrivateMessage(window(), FN_WM_DESTROY_MENU, 0, reinterpret_cast<LPARAM>(foreign), &result);
    EXPECT_TRUE(IsMenu(foreign)) << "a menu the session did not queue stays";

    // What the session queued is acted on, once.
    ob_set_curr_rtinst_and_return(s, ctl->object);
    OT_DATA_NODE args[] = {text_arg("ev_custom01"), long_arg(5), long_arg(6)};
    unsigned short types[] = {OT_TYPE_STRING, OT_TYPE_LONG, OT_TYPE_LONG};
    ot_set_arglist(s, args, types);
    FN_TRIGGER_REC* record = FN_TrigParse(s, 3);
    ob_unset_curr_rtinst_and_return(s);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(FN_TrigResolve(s, record), 1);
    ASSERT_EQ(FN_TrigPost(s, window(), record), 1);
    EXPECT_EQ(FN_HandlePrivateMessage(window(), FN_WM_TRIGGER_EVENT, 0, reinterpret_cast<LPARAM>(record), &result), 1);
    EXPECT_EQ(result, 0) << "it ran";
    EXPECT_EQ(recorder().first_words, (std::vector<unsigned long>{5}));
    FN_HandlePrivateMessage(window(), FN_WM_TRIGGER_EVENT, 0, reinterpret_cast<LPARAM>(record), &result);
    EXPECT_EQ(recorder().calls, 1) << "the freed record is not run again";

    EXPECT_EQ(FN_MenuDestroyLater(s, window(), foreign), 1);
    FN_HandlePrivateMessage(window(), FN_WM_DESTROY_MENU, 0, reinterpret_cast<LPARAM>(foreign), &result);
    EXPECT_FALSE(IsMenu(foreign));

    EXPECT_EQ(FN_PostedRoutine(s, ctl->object, planted), 1);
    FN_HandlePrivateMessage(window(), FN_WM_POSTED_ROUTINE, 0, reinterpret_cast<LPARAM>(planted), &result);
    EXPECT_EQ(result, 2);
    MSG left;
    while (PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE))
        ;
}

TEST_F(Triggers, DeferredSendWaitsForTheQueue)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "win");
    ASSERT_NE(ctl, nullptr);
    qwt::MessageRecorder steps;
    steps.Watch(window(), "win");
    EXPECT_EQ(FN_DeferSendMessage(window(), WM_USER + 9, 1, 2), 1);
    EXPECT_TRUE(steps.Matches({})) << "nothing is sent before the queue is served";
    serve_queue();
    EXPECT_TRUE(steps.Matches({{"win", WM_USER + 9, 1}}));
}

}  // namespace
}  // namespace windowstest
